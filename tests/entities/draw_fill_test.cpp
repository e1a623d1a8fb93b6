// Fill and hatch drawing: line positions of the hatches, the random
// patterns, regions and clipping, translucency, and hostile parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "entities/draw/draw_fill.h"
#include "entities/fill.h"
#include "environment/option_values.h"
#include "support/draw_fixture.h"

namespace {

using Segs = std::vector<std::array<int32_t, 4>>;

std::unique_ptr<CKRVFillSub> Boundary(DBox b, int32_t type, std::vector<double> params)
{
    auto s = std::make_unique<CKRVFillSub>();
    s->patternType = type;
    s->params = std::move(params);
    s->vertices = {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}};
    return s;
}

CKRVFill Fill(DBox b, int32_t type, std::vector<double> params)
{
    CKRVFill f;
    f.boundaries.push_back(Boundary(b, type, std::move(params)));
    return f;
}

// The y of every horizontal line, top to bottom order as drawn.
std::vector<int32_t> Heights(const Segs& s)
{
    std::vector<int32_t> y;
    for (const auto& l : s)
        y.push_back(l[1]);
    return y;
}

} // namespace

TEST_F(DrawTest, ParallelHatchStartsOneSpacingFromItsCorner)
{
    // 9 mm high, angle 0, spacing 2: 2, 4, 6 and 8 mm above the bottom.
    CKRVFill f = Fill({10, 10, 30, 19}, 1, {0, 2});
    f.Draw(ctx);
    EXPECT_EQ(Lines(),
              (Segs{{10, 17, 30, 17}, {10, 15, 30, 15}, {10, 13, 30, 13}, {10, 11, 30, 11}}));
    for (const auto& r : Records(DcRecord::Kind::Line))
        EXPECT_EQ(r.clipBox, (DcRect{10, 10, 30, 19}));
    // The clip region is gone afterwards.
    EXPECT_FALSE(dc.clipRegion().has_value());
    EXPECT_FALSE(dc.clipRect().has_value());
}

TEST_F(DrawTest, HatchAnglesReduceIntoAHalfTurn)
{
    auto draw = [&](double angle) {
        dc.clear();
        CKRVFill f = Fill({100, 100, 160, 140}, 1, {angle, 3});
        f.Draw(ctx);
        return Lines();
    };
    const Segs a10 = draw(10), a150 = draw(150), a180 = draw(180);
    EXPECT_FALSE(a10.empty());
    EXPECT_EQ(draw(190), a10);
    EXPECT_EQ(draw(-30), a150);
    EXPECT_EQ(draw(360), a180);
    EXPECT_EQ(draw(1e300 * 0.0 + 190 + 180 * 1e6), a10);
    EXPECT_NE(a10, a150);
}

TEST_F(DrawTest, GridHatchesTurnThroughTheWholeCircle)
{
    // Tiles 6 wide and 4 high with gaps 0 and 2 over the box (100, 100)–
    // (110, 110): in the frame centred on (105, 105) rows at v = −5 and 1,
    // columns at u = −5 and 1. A frame point (u, v) lies at
    // (105 + u cos a + v sin a, 105 + v cos a − u sin a): a = 180 is the
    // point reflection of a = 0, and a = 270 that of a = 90.
    using Outline = std::vector<DcPoint>;
    struct Case {
        double angle;
        std::vector<Outline> tiles;
    } cases[] = {
        {0,
         {{{100, 100}, {100, 104}, {106, 104}, {106, 100}, {100, 100}},
          {{106, 100}, {106, 104}, {112, 104}, {112, 100}, {106, 100}},
          {{100, 106}, {100, 110}, {106, 110}, {106, 106}, {100, 106}},
          {{106, 106}, {106, 110}, {112, 110}, {112, 106}, {106, 106}}}},
        {90,
         {{{100, 110}, {104, 110}, {104, 104}, {100, 104}, {100, 110}},
          {{100, 104}, {104, 104}, {104, 98}, {100, 98}, {100, 104}},
          {{106, 110}, {110, 110}, {110, 104}, {106, 104}, {106, 110}},
          {{106, 104}, {110, 104}, {110, 98}, {106, 98}, {106, 104}}}},
        {180,
         {{{110, 110}, {110, 106}, {104, 106}, {104, 110}, {110, 110}},
          {{104, 110}, {104, 106}, {98, 106}, {98, 110}, {104, 110}},
          {{110, 104}, {110, 100}, {104, 100}, {104, 104}, {110, 104}},
          {{104, 104}, {104, 100}, {98, 100}, {98, 104}, {104, 104}}}},
        {270,
         {{{110, 100}, {106, 100}, {106, 106}, {110, 106}, {110, 100}},
          {{110, 106}, {106, 106}, {106, 112}, {110, 112}, {110, 106}},
          {{104, 100}, {100, 100}, {100, 106}, {104, 106}, {104, 100}},
          {{104, 106}, {100, 106}, {100, 112}, {104, 112}, {104, 106}}}},
    };
    for (const auto& c : cases) {
        for (double turn : {0.0, -360.0, 360.0}) {
            dc.clear();
            CKRVFill f = Fill({100, 100, 110, 110}, 12, {c.angle + turn, 4, 6, 0, 2});
            f.Draw(ctx);
            std::vector<Outline> drawn;
            for (const auto& r : Records(DcRecord::Kind::Polyline))
                drawn.push_back(r.points);
            EXPECT_EQ(drawn, c.tiles) << "angle " << c.angle + turn;
        }
    }

    // Bricks at 270: the block width is added to the frame's width (16),
    // rows start at u = −8 and, shifted by half a block, at −5; each block's
    // first corner (u, v) and opposite corner (u + 6, v + 4).
    CKRVFill bricks = Fill({100, 100, 110, 110}, 13, {270, 4, 6, 0, 2});
    dc.clear();
    bricks.Draw(ctx);
    const auto blocks = Records(DcRecord::Kind::Polyline);
    const DcPoint corners[][2] = {{{110, 97}, {106, 103}},  {{110, 103}, {106, 109}},
                                  {{110, 109}, {106, 115}}, {{104, 100}, {100, 106}},
                                  {{104, 106}, {100, 112}}, {{104, 112}, {100, 118}}};
    ASSERT_EQ(blocks.size(), std::size(corners));
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].points[0], corners[i][0]) << i;
        EXPECT_EQ(blocks[i].points[2], corners[i][1]) << i;
    }

    // Basket weave, cell 4 over the same box: 3 rows of 3 cells of four
    // strokes; the first cell (u = −5, v = 5) is vertical: strokes from
    // (u + i, 5) to (u + i, 2).
    for (const auto& [angle, first] : {std::pair{90.0, Segs{{110, 110, 107, 110},
                                                            {110, 109, 107, 109},
                                                            {110, 108, 107, 108},
                                                            {110, 107, 107, 107}}},
                                       std::pair{270.0, Segs{{100, 100, 103, 100},
                                                             {100, 101, 103, 101},
                                                             {100, 102, 103, 102},
                                                             {100, 103, 103, 103}}}}) {
        dc.clear();
        CKRVFill weave = Fill({100, 100, 110, 110}, 8, {angle, 4});
        weave.Draw(ctx);
        const Segs lines = Lines();
        ASSERT_EQ(lines.size(), 36u) << angle;
        EXPECT_EQ(Segs(lines.begin(), lines.begin() + 4), first) << angle;
    }
}

TEST_F(DrawTest, DoubleTripleAndGradedHatchSpacings)
{
    struct Case {
        int32_t type;
        std::vector<double> params;
        std::vector<int32_t> above; // mm above the bottom edge at 1 unit per mm
    } cases[] = {
        {3, {0, 4, 1}, {4, 5, 9, 10, 14, 15}},
        {14, {0, 4, 1}, {4, 5, 6, 10, 11, 12, 16}},
        {10, {0, 1, 2}, {1, 3, 7, 15}},
    };
    for (const auto& c : cases) {
        dc.clear();
        CKRVFill f = Fill({0, 0, 50, 16.5}, c.type, c.params);
        f.Draw(ctx);
        std::vector<int32_t> expected;
        for (int32_t a : c.above)
            expected.push_back(static_cast<int32_t>(16.5 - a + 0.5));
        EXPECT_EQ(Heights(Lines()), expected) << "type " << c.type;
    }
}

TEST_F(DrawTest, GradedHatchWithAFactorBelowOneConverges)
{
    // Spacing 4 and factor 0.5: lines at 4, 6, 7, 7.5, 7.75, … mm above the
    // bottom edge, approaching 8 mm without reaching it. They never leave
    // the box, so the stroke cap ends the hatching.
    ctx.scaleX = ctx.scaleY = 10;
    CKRVFill f = Fill({0, 0, 50, 16.5}, 10, {0, 4, 0.5});
    f.Draw(ctx);
    const std::vector<int32_t> y = Heights(Lines());
    ASSERT_EQ(y.size(), static_cast<size_t>(kMaxFillLines));
    // Device y = T(10 · (16.5 − S) + 0.5).
    EXPECT_EQ(std::vector<int32_t>(y.begin(), y.begin() + 7),
              (std::vector<int32_t>{125, 105, 95, 90, 88, 86, 86}));
    for (size_t i = 1; i < y.size(); ++i) {
        ASSERT_LE(y[i], y[i - 1]) << i;
        ASSERT_GE(y[i], 85) << i; // 8 mm above the bottom is 85
    }
}

TEST_F(DrawTest, RandomPatternsUseTheFixedGenerator)
{
    FillRandom r;
    EXPECT_EQ(r.Next(), 38);
    EXPECT_EQ(r.Next(), 7719);
    EXPECT_EQ(r.Next(), 21238);
    // Type 4 over 10 × 10 mm: 5·√100 = 50 dots, the same at every redraw.
    ctx.scaleX = ctx.scaleY = 10;
    CKRVFill f = Fill({0, 0, 10, 10}, 4, {});
    f.Draw(ctx);
    const Segs first = Lines();
    ASSERT_EQ(first.size(), 50u);
    // The first dot: (38·10/32767, 7719·10/32767) mm = (0.01, 2.36), half
    // a millimetre long on each axis.
    EXPECT_EQ(first[0], (Segs::value_type{0, 24, 5, 29}));
    dc.clear();
    f.Draw(ctx);
    EXPECT_EQ(Lines(), first);
    // Type 6: 4·10 strokes, then 4 squares of four sides.
    dc.clear();
    f.boundaries[0]->patternType = 6;
    f.Draw(ctx);
    EXPECT_EQ(Lines().size(), 40u + 4u * 4u);
}

TEST_F(DrawTest, WavyLinesHalveTheirSpacingUntilALineFits)
{
    // 20 × 8 mm: no line 10 mm above the bottom fits; at 5 mm one line of
    // a single segment (20 / 12.5 gives 1).
    CKRVFill f = Fill({0, 0, 20, 8}, 9, {});
    f.Draw(ctx);
    const auto polys = Records(DcRecord::Kind::Polyline);
    ASSERT_EQ(polys.size(), 1u);
    ASSERT_EQ(polys[0].points.size(), 2u);
    EXPECT_EQ(polys[0].points[0].x, 0);
    EXPECT_EQ(polys[0].points[1].x, 20);
    for (const auto& p : polys[0].points) {
        EXPECT_GE(p.y, 3); // 3 mm above the bottom, pushed down by up to 6 mm
        EXPECT_LE(p.y, 9);
    }
}

TEST_F(DrawTest, NestedBoundariesOfOneTypeLeaveAHole)
{
    CKRVFill f = Fill({0, 0, 100, 100}, 0, {});
    f.boundaries.push_back(Boundary({40, 40, 60, 60}, 0, {}));
    f.Draw(ctx);
    auto fills = Records(DcRecord::Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u); // one pattern under the combined region
    dc.clear();
    // Different types: each boundary by itself, the inner one over the outer.
    f.boundaries[1]->patternType = 1;
    f.boundaries[1]->params = {0, 5};
    f.Draw(ctx);
    fills = Records(DcRecord::Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].clipBox, (DcRect{0, 0, 100, 100}));
    for (const auto& l : Records(DcRecord::Kind::Line))
        EXPECT_EQ(l.clipBox, (DcRect{40, 40, 60, 60}));
}

TEST_F(DrawTest, TranslucentFillsTintTowardsTheBackground)
{
    Options().PenColorTable[3] = rgb(255, 0, 0);
    Options().PenColorTable[kEntryBackground] = rgb(255, 255, 255);
    struct Case {
        double transparency;
        Color tint;
    } cases[] = {{50, rgb(255, 127, 127)}, {100, rgb(255, 254, 254)}, {0, rgb(255, 0, 0)}};
    for (const auto& c : cases) {
        dc.clear();
        CKRVFill f = Fill({0, 0, 10, 10}, 15, {c.transparency});
        f.pen = 3;
        f.Draw(ctx);
        const auto fills = Records(DcRecord::Kind::FillRect);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].brush, Brush::solid(c.tint)) << c.transparency;
        EXPECT_EQ(fills[0].points[0], (DcPoint{-2, -2}));
        EXPECT_EQ(fills[0].points[1], (DcPoint{12, 12}));
    }
    // Selected, it shows opaque in the selection colour.
    dc.clear();
    CKRVFill f = Fill({0, 0, 10, 10}, 15, {50});
    f.status = kStatusSelected;
    f.Draw(ctx);
    EXPECT_EQ(Records(DcRecord::Kind::FillRect)[0].brush, Brush::solid(SelectionColor()));
    // Raster runs show through, mixed with the pen colour.
    dc.clear();
    const RasterRun runs[] = {{{1, 2}, 5, rgb(0, 0, 0)}, {{1, 3}, 4, rgb(0, 255, 0)}};
    ctx.rasterPresent = 1;
    ctx.rasterRuns = runs;
    f.status = 0;
    f.pen = 3;
    f.Draw(ctx);
    const auto lines = Records(DcRecord::Kind::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points[1], (DcPoint{6, 2}));
    EXPECT_EQ(lines[0].pen.color, rgb(127, 0, 0));
    EXPECT_EQ(lines[1].pen.color, rgb(0, 255, 0));
}

TEST_F(DrawTest, GhostFillsShowTheirOutlines)
{
    ctx.GhostDrawState.active = 1;
    ctx.GhostDrawState.target = {5, 0};
    CKRVFill f = Fill({0, 0, 10, 10}, 0, {});
    f.Draw(ctx);
    const auto polys = Records(DcRecord::Kind::Polyline);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].points, (std::vector<DcPoint>{{5, 0}, {15, 0}, {15, 10}, {5, 10}}));
    EXPECT_EQ(polys[0].rop2, Rop2::NotXorPen);
    EXPECT_TRUE(Records(DcRecord::Kind::FillRect).empty());
}

TEST_F(DrawTest, HostileHatchParametersFinish)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int32_t type;
        std::vector<double> params;
    } cases[] = {
        {1, {0, 0}},
        {1, {45, -3}},
        {1, {nan, nan}},
        {2, {0, 90, 0, -1}},
        {3, {0, 0, 0}},
        {14, {30, -1, 0}},
        {8, {0, 0}},
        {8, {10, -5}},
        {10, {0, 0, 0}},
        {10, {0, 1, nan}},
        {12, {0, 0, -1, 0, 0}},
        {13, {0, 2, 3, -3, -2}},
        {12, {0, inf, 1, 1, 1}},
        {4, {}},
        {9, {}},
        {11, {}},
        {6, {}},
    };
    ctx.scaleX = ctx.scaleY = 0.1;
    for (const auto& c : cases) {
        dc.clear();
        CKRVFill f = Fill({0, 0, 1000, 1000}, c.type, c.params);
        f.Draw(ctx);
        EXPECT_LE(dc.records().size(), static_cast<size_t>(kMaxFillLines) + 1) << "type " << c.type;
    }
    // Graded lines whose spacing shrinks by half converge 2 mm from their
    // start, inside the box: only the stroke cap ends them.
    dc.clear();
    CKRVFill graded = Fill({0, 0, 1000, 1000}, 10, {0, 1, 0.5});
    graded.Draw(ctx);
    EXPECT_EQ(Lines().size(), static_cast<size_t>(kMaxFillLines));
    // A boundary with no area makes no clip region and draws nothing; one
    // with vast coordinates, beside which the spacings vanish, stays within
    // the stroke cap.
    for (int32_t type : {1, 9, 11, 13}) {
        dc.clear();
        CKRVFill f = Fill({5, 5, 5, 5}, type, {0, 1, 1, 1, 1});
        f.Draw(ctx);
        EXPECT_TRUE(dc.records().empty()) << "type " << type;
        dc.clear();
        CKRVFill g = Fill({-1e200, -1e200, 1e200, 1e200}, type, {0, 1, 2, 1, 1});
        g.Draw(ctx);
        EXPECT_LE(dc.records().size(), static_cast<size_t>(kMaxFillLines) + 1) << "type " << type;
    }
}

TEST_F(DrawTest, FillRegionsFollowTheContextMapping)
{
    // A view scrolled by (50, 30) through the viewport origin.
    dc.setViewportOrg(-50, -30);
    CKRVFill f = Fill({60, 40, 80, 70}, 1, {0, 5});
    f.Draw(ctx);
    const auto lines = Records(DcRecord::Kind::Line);
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) {
        EXPECT_EQ(l.clipBox, (DcRect{10, 10, 30, 40}));
        EXPECT_EQ(std::min(l.points[0].x, l.points[1].x), 10);
    }
}
