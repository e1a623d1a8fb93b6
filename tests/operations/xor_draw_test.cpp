// The ghost primitives as a recording context sees them: the vertices of
// ellipse chords worked out by hand, which dimension shapes show at which
// stage, and the pen and mix mode put back after each figure.
#include <gtest/gtest.h>

#include <vector>

#include "environment/option_values.h"
#include "operations/xor_draw.h"
#include "platform/recording_dc.h"

namespace {

const DcPoint kP[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

} // namespace

// Centres sit on half pixels, so truncation is clear of rounding noise.
TEST(XorDraw, EllipseChordsStepFiveDegreesFromStartToEnd)
{
    struct Case {
        const char* name;
        tagDVT2D start, end;
        double rotation;
        std::vector<std::pair<size_t, DcPoint>> vertices; // index, point
        DcPoint last;
    };
    const tagDVT2D c{50.5, 40.5};
    const Case cases[] = {
        // 0° → 270° through 90° (down the screen) and 180°.
        {"three quarters",
         {70.5, 40.5},
         {50.5, 30.5},
         0.0,
         {{0, {70, 40}}, {18, {50, 50}}, {36, {30, 40}}},
         {50, 30}},
        // Start and end on one angle: the whole ellipse, turned a quarter.
        {"whole, turned",
         {50.5, 60.5},
         {50.5, 60.5},
         1.5707963267948966,
         {{0, {50, 60}}, {18, {40, 40}}, {36, {50, 20}}, {54, {60, 40}}},
         {50, 60}},
        // 90° → 270°: the end's angle, below the start's, wraps round.
        {"wrapping", {50.5, 50.5}, {50.5, 30.5}, 0.0, {{0, {50, 50}}, {18, {30, 40}}}, {50, 30}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingDC dc;
        DrawEllipseArcRop(dc, c, k.start, k.end, 20, 10, k.rotation, Rop2::NotXorPen, Pen::black());
        ASSERT_EQ(dc.records().size(), 1u);
        const std::vector<DcPoint>& pts = dc.records()[0].points;
        for (const auto& [i, p] : k.vertices) {
            ASSERT_LT(i, pts.size());
            EXPECT_EQ(pts[i], p) << "vertex " << i;
        }
        EXPECT_EQ(pts.back(), k.last);
    }
}

TEST(XorDraw, DimensionShapesShowTheirPointsByStage)
{
    struct Case {
        int32_t type, stage;
        size_t points; // 0: nothing drawn
    };
    const Case cases[] = {
        {0, 2, 4},  {0, 3, 2}, {0, 1, 2}, {5, 2, 4}, {6, 4, 2},  {1, 2, 2},  {2, 3, 2},  {10, 2, 2},
        {3, 2, 3},  {3, 3, 2}, {3, 0, 2}, {4, 2, 2}, {11, 2, 4}, {11, 3, 3}, {12, 3, 3}, {13, 2, 4},
        {13, 5, 2}, {7, 2, 0}, {8, 3, 0}, {9, 1, 0}, {14, 2, 0}, {-1, 2, 0},
    };
    const Pen pen{PenStyle::Dash, 0, rgb(1, 2, 3)};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " stage " << k.stage);
        RecordingDC dc;
        DrawXorDimensionShape(dc, k.type, k.stage, kP, pen);
        if (k.points == 0) {
            EXPECT_TRUE(dc.records().empty());
            continue;
        }
        ASSERT_EQ(dc.records().size(), 1u);
        const DcRecord& r = dc.records()[0];
        EXPECT_EQ(r.rop2, Rop2::NotXorPen);
        EXPECT_EQ(r.pen, pen);
        EXPECT_EQ(r.points, std::vector<DcPoint>(kP, kP + k.points));
    }
}

TEST(XorDraw, EachPrimitiveDrawsWithItsPenAndPutsThePreviousBack)
{
    ResetOptionValues();
    Options().PenColorTable[kEntryRubberBand] = rgb(200, 10, 20);
    RecordingDC dc;
    const Pen before = Pen::solid(rgb(9, 9, 9), 2);
    (void)dc.selectPen(before);
    (void)dc.setRop2(Rop2::MergePen);
    const Pen band = RubberBandPen();
    EXPECT_EQ(band, (Pen{PenStyle::Dot, 0, rgb(200, 10, 20)}));
    EXPECT_EQ(GripPen(), Pen::solid(rgb(200, 10, 20), 0));

    DrawLineRop(dc, {1, 2}, {3, 4}, Rop2::NotXorPen, band);
    DrawRectRop(dc, {1, 2}, {5, 7}, Rop2::XorPen, band);
    const DcPoint pts[] = {{0, 0}, {4, 4}, {8, 0}};
    DrawPolylineRop(dc, pts, Rop2::NotXorPen, band);
    ASSERT_EQ(dc.records().size(), 3u);
    EXPECT_EQ(dc.records()[0].points, (std::vector<DcPoint>{{1, 2}, {3, 4}}));
    EXPECT_EQ(dc.records()[1].points,
              (std::vector<DcPoint>{{1, 2}, {5, 2}, {5, 7}, {1, 7}, {1, 2}}));
    EXPECT_EQ(dc.records()[1].rop2, Rop2::XorPen);
    EXPECT_EQ(dc.records()[2].points, (std::vector<DcPoint>{{0, 0}, {4, 4}, {8, 0}}));
    for (const DcRecord& r : dc.records())
        EXPECT_EQ(r.pen.style, PenStyle::Dot);
    EXPECT_EQ(dc.pen(), before);
    EXPECT_EQ(dc.rop2(), Rop2::MergePen);
    ResetOptionValues();
}
