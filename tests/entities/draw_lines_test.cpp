// Line types and the Draw of the line-like kinds, the construction line and
// the group, checked against hand-walked device points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "entities/arc.h"
#include "entities/arrow.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/draw/line_types.h"
#include "entities/earc.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"
#include "support/draw_fixture.h"
#include "support/entity_fixtures.h"

namespace {

using Segs = std::vector<std::array<int32_t, 4>>;

CKRVLine Line(tagDVT2D a, tagDVT2D b, int32_t lineType)
{
    CKRVLine l;
    l.start = a;
    l.end = b;
    l.lineType = lineType;
    return l;
}

// Each segment starts where the previous ended.
bool Chained(const Segs& s)
{
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i][0] != s[i - 1][2] || s[i][1] != s[i - 1][3])
            return false;
    return true;
}

} // namespace

TEST_F(DrawTest, DashedLinesWalkTheirPitchesInDeviceUnits)
{
    // At 1 unit per mm type 1 is dash 5.5, gap 2.5; type 2 dash and gap 1.5;
    // positions are truncated after adding a half.
    struct Case {
        int32_t type;
        double length;
        Segs expected;
    } cases[] = {
        {0, 20, {{0, 5, 20, 5}}},
        {1, 20, {{0, 5, 6, 5}, {8, 5, 14, 5}, {16, 5, 20, 5}}},
        {2, 6, {{0, 5, 2, 5}, {3, 5, 5, 5}}},
        // Type 3: 4.5, 1.5, 1.5, 1.5 → dashes 0–4.5, 6–7.5, 9–13.5.
        {3, 13, {{0, 5, 5, 5}, {6, 5, 8, 5}, {9, 5, 13, 5}}},
    };
    for (const auto& c : cases) {
        dc.clear();
        CKRVLine l = Line({0, 5}, {c.length, 5}, c.type);
        l.Draw(ctx);
        EXPECT_EQ(Lines(), c.expected) << "type " << c.type;
    }
}

TEST_F(DrawTest, LinesAreClippedToTheClipBoxFirst)
{
    dc.intersectClipRect(10, 0, 100, 100);
    CKRVLine l = Line({0, 5}, {30, 5}, 1);
    l.Draw(ctx);
    // The pattern starts where the line enters the box, clipped to the
    // column left of it (the first column of the box is drawable).
    EXPECT_EQ(Lines(), (Segs{{9, 5, 15, 5}, {17, 5, 23, 5}, {25, 5, 30, 5}}));
    dc.clear();
    CKRVLine outside = Line({0, 150}, {30, 150}, 0);
    outside.Draw(ctx);
    EXPECT_TRUE(dc.records().empty());
    // Lines along the first row or column of the box show; along the row
    // or column after its last do not.
    for (const auto& [line, shows] :
         {std::pair{Line({0, 0}, {50, 0}, 0), true}, std::pair{Line({10, 0}, {10, 50}, 0), true},
          std::pair{Line({0, 100}, {50, 100}, 0), false},
          std::pair{Line({100, 0}, {100, 50}, 0), false},
          std::pair{Line({9, 0}, {9, 50}, 0), false}}) {
        dc.clear();
        CKRVLine l2 = line;
        l2.Draw(ctx);
        EXPECT_EQ(!dc.records().empty(), shows) << line.start.x << "," << line.start.y;
    }
}

TEST_F(DrawTest, LinesInsideTheClipBoxAreDrawnAsMappedAndOthersAsClipped)
{
    dc.intersectClipRect(10, 0, 100, 100); // clipped to the frame (9, -1) .. (100, 100)
    struct Case {
        tagDVT2D a, b;
        Segs drawn;
    };
    const Case cases[] = {
        {{20, 20}, {30, 40}, {{20, 20, 30, 40}}},   {{30, 40}, {20, 20}, {{30, 40, 20, 20}}},
        {{10, 0}, {99, 99}, {{10, 0, 99, 99}}}, // on the box's first and last pixels
        {{9, 5}, {50, 5}, {{9, 5, 50, 5}}},     // on the frame: the clip keeps it
        {{0, 5}, {50, 5}, {{9, 5, 50, 5}}},     // across the frame
        {{50, 50}, {50, 180}, {{50, 50, 50, 100}}}, {{50, 150}, {60, 180}, {}},
    };
    for (const Case& c : cases) {
        dc.clear();
        CKRVLine l = Line(c.a, c.b, 0);
        l.Draw(ctx);
        EXPECT_EQ(Lines(), c.drawn) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    }
}

TEST_F(DrawTest, PolylinesRestartThePatternAtEveryVertex)
{
    CKRVPolyLine p;
    p.lineType = 1;
    p.vertices = {{10, 10}, {13, 10}, {13, 13}};
    p.open = 1;
    p.Draw(ctx);
    // Each 3 mm segment is shorter than the 5.5 dash: one whole dash each.
    EXPECT_EQ(Lines(), (Segs{{10, 10, 13, 10}, {13, 10, 13, 13}}));
    dc.clear();
    p.open = 0;
    p.Draw(ctx);
    EXPECT_EQ(Lines().size(), 3u);
    dc.clear();
    p.open = 1;
    p.vertices = {{10, 10}};
    p.Draw(ctx);
    EXPECT_TRUE(dc.records().empty());
}

TEST_F(DrawTest, ArcsRunCounterClockwiseOnTheScreenForFlagZero)
{
    CKRVArc a;
    a.centre = {500, 500};
    a.radius = 100;
    a.start = {600, 500};
    a.end = {500, 400}; // above the centre on the screen
    a.Draw(ctx);
    Segs s = Lines();
    ASSERT_FALSE(s.empty());
    EXPECT_TRUE(Chained(s));
    // From the top round to the right: the quarter above and right.
    EXPECT_EQ((std::array<int32_t, 2>{s.front()[0], s.front()[1]}),
              (std::array<int32_t, 2>{500, 400}));
    EXPECT_EQ((std::array<int32_t, 2>{s.back()[2], s.back()[3]}),
              (std::array<int32_t, 2>{600, 500}));
    for (const auto& l : s) {
        EXPECT_LE(l[1], 500);
        EXPECT_GE(l[0], 500);
    }
    // Flag 1 draws the complementary three quarters.
    dc.clear();
    a.direction = 1;
    a.Draw(ctx);
    s = Lines();
    int below = 0;
    for (const auto& l : s)
        below += l[1] > 500;
    EXPECT_GT(below, 0);
    // Ends on one device point: the sweep of a hair draws nothing, its
    // complement of almost a whole turn the whole circle.
    dc.clear();
    a.start = {600, 500};
    a.end = {600.2, 499.9};
    a.direction = 0;
    a.Draw(ctx);
    EXPECT_TRUE(Lines().empty());
    dc.clear();
    a.direction = 1;
    a.Draw(ctx);
    s = Lines();
    ASSERT_FALSE(s.empty());
    EXPECT_TRUE(Chained(s));
    EXPECT_EQ((std::array<int32_t, 2>{s.front()[0], s.front()[1]}),
              (std::array<int32_t, 2>{s.back()[2], s.back()[3]}));
    int32_t left = 600, top = 500, bottom = 500;
    for (const auto& l : s) {
        left = std::min(left, l[0]);
        top = std::min(top, l[1]);
        bottom = std::max(bottom, l[1]);
    }
    EXPECT_EQ(left, 400);
    EXPECT_EQ(top, 400);
    EXPECT_EQ(bottom, 600);
}

TEST_F(DrawTest, CirclesAreClosedAndCurvesWithPatternsRunOn)
{
    CKRVCircle c;
    c.centre = {500, 500};
    c.radius = 50;
    c.Draw(ctx);
    Segs s = Lines();
    ASSERT_GT(s.size(), 10u);
    EXPECT_TRUE(Chained(s));
    EXPECT_EQ(s.front()[0], s.back()[2]);
    EXPECT_EQ(s.front()[1], s.back()[3]);
    EXPECT_EQ(s.front()[0], 550);

    // Dashed: the dashes are not cut at tessellation points. With r = 50 the
    // step is 6° (≈ 5.2 units), so a 5.5 dash always spans a vertex; every
    // dash but the last therefore is two chained lines.
    dc.clear();
    c.lineType = 1;
    c.Draw(ctx);
    s = Lines();
    ASSERT_GT(s.size(), 20u);
    int joined = 0;
    for (size_t i = 1; i < s.size(); ++i)
        joined += s[i][0] == s[i - 1][2] && s[i][1] == s[i - 1][3];
    EXPECT_GT(joined, 10);
}

TEST_F(DrawTest, CurvesOfDifferentSizesInTurnCutTheirChordsByTheirOwnStep)
{
    // Radius (device units) and its chord step from the screen's table.
    struct Case {
        double radius, degrees;
    };
    const Case cases[] = {{200, 6}, {3, 22.5}, {200, 6}, {450, 4.5}, {40, 10}, {200, 6}};
    const auto t5 = [](double v) { return static_cast<int32_t>(std::floor(v + 0.5)); };
    for (const Case& c : cases) {
        dc.clear();
        CKRVCircle circle;
        circle.centre = {500.3, 499.6};
        circle.radius = c.radius;
        circle.Draw(ctx);
        // From the right end of the square's middle row, turned by whole steps.
        const DcRect sq = ctx.CircleSquare(circle.centre, circle.radius);
        const int32_t r = (sq.right - sq.left) / 2;
        const tagDVT2D centre{double(sq.left + r), double(sq.top + r)};
        const tagDVT2D start{double(sq.right), double((sq.top + sq.bottom) / 2)};
        const double step = c.degrees * (kPi / 180.0);
        std::vector<tagDVT2D> pts{start};
        for (int k = 1; k < static_cast<int>(2 * kPi / step); ++k) {
            const tagDVT2D p = centre + RotateVector(start - centre, k * step);
            if (!(p == pts.back()))
                pts.push_back(p);
        }
        pts.push_back(start);
        Segs want;
        for (size_t k = 0; k + 1 < pts.size(); ++k)
            want.push_back({t5(pts[k].x), t5(pts[k].y), t5(pts[k + 1].x), t5(pts[k + 1].y)});
        EXPECT_EQ(Lines(), want) << "radius " << c.radius;
    }
}

// Small solid curves are drawn from shapes kept between curves: they must
// draw the chords of the walk by whole steps, rounded where the curve lies,
// at every place, near the surface's corner, past it and far out, for full
// circles and for arcs with ends on and off the circle.
TEST_F(DrawTest, KeptCurvesDrawTheChordsOfTheirStepWhereverTheyLie)
{
    const auto t5 = [](double v) { return TruncToInt(v + 0.5); };
    // The chord walk from `start` around to `end`, written out.
    const auto chords = [&](const DcRect& sq, DcPoint p1, DcPoint p2) {
        const int64_t r = (int64_t{sq.right} - sq.left) / 2;
        const tagDVT2D centre{double(sq.left + r), double(sq.top + r)};
        const tagDVT2D start{double(p2.x), double(p2.y)}, end{double(p1.x), double(p1.y)};
        const double step = ChooseDashStepAngle(ctx, double(r));
        std::vector<tagDVT2D> pts{start};
        const int n = static_cast<int>(SweepAngle(centre, start, end) / step);
        for (int k = 1; k < n; ++k) {
            const tagDVT2D p = centre + RotateVector(start - centre, k * step);
            if (!(p == pts.back()))
                pts.push_back(p);
        }
        if (!(end == pts.back()))
            pts.push_back(end);
        Segs want;
        for (size_t k = 0; k + 1 < pts.size(); ++k)
            want.push_back({t5(pts[k].x), t5(pts[k].y), t5(pts[k + 1].x), t5(pts[k + 1].y)});
        return want;
    };
    const int32_t radii[] = {0,  1,  2,  3,  5,  7,  8,   9,   15,  16,  17,
                             19, 21, 23, 31, 33, 64, 101, 127, 128, 129, 300};
    const DcPoint centres[] = {{500, 500}, {3, 4},        {-7, 12},        {129, 129},
                               {40, 0},    {16777150, 9}, {16777300, 900}, {1000000000, -1000}};
    int drawn = 0;
    for (const int32_t r : radii)
        for (const DcPoint c : centres)
            for (int shape = 0; shape < 6; ++shape) {
                // Squares of even and odd width; the odd one as CircleSquare
                // gives when rounding widens one side.
                const int32_t extra = shape % 2;
                const DcRect sq{c.x - r, c.y - r, c.x + r + extra, c.y + r + extra};
                const DcPoint mid{sq.right,
                                  static_cast<int32_t>((int64_t{sq.top} + sq.bottom) / 2)};
                DcPoint p1 = mid, p2 = mid;     // the whole circle
                if (shape == 2 || shape == 3) { // a quarter, ends on the circle
                    p1 = {c.x + r, c.y};
                    p2 = {c.x, c.y - r};
                } else if (shape == 4) { // ends off the circle, one at the centre
                    p1 = {c.x + r / 2 + 1, c.y + 3};
                    p2 = c;
                } else if (shape == 5) { // ends on one ray: a whole turn
                    p1 = {c.x + r, c.y + r};
                    p2 = {c.x + 2 * r, c.y + 2 * r};
                }
                dc.clear();
                DrawCurveWithLineType(ctx, 0, sq, p1, p2);
                const Segs want = chords(sq, p1, p2);
                EXPECT_EQ(Lines(), want)
                    << "radius " << r << ", centre (" << c.x << ", " << c.y << "), shape " << shape;
                drawn += static_cast<int>(want.size());
            }
    EXPECT_GT(drawn, 10000);
    // On a printer the step is half a degree: many points a shape.
    RecordingDC printer(DeviceCaps::forPixels(1000, 1000, 600, Technology::RasterPrinter));
    ctx.dc = &printer;
    for (const int32_t r : {3, 17, 60, 128})
        for (const DcPoint c : {DcPoint{500, 500}, DcPoint{2, 700}}) {
            const DcRect sq{c.x - r, c.y - r, c.x + r, c.y + r};
            const DcPoint p1{c.x + r, c.y}, p2{c.x, c.y - r};
            printer.clear();
            DrawCurveWithLineType(ctx, 0, sq, p1, p2);
            Segs got;
            for (const auto& rec : printer.records())
                got.push_back({rec.points[0].x, rec.points[0].y, rec.points[1].x, rec.points[1].y});
            EXPECT_EQ(got, chords(sq, p1, p2)) << "printer, radius " << r;
            EXPECT_GT(got.size(), 100u);
        }
    ctx.dc = &dc;
}

// More steps in turn than the turns kept for them: each arc still has the
// points of its own step.
TEST_F(DrawTest, ArcsOfManyStepsInTurnTakeThePointsOfTheirOwnStep)
{
    const tagDVT2D centre{10.25, -3.5}, start{410.25, -3.5}, end{10.25, 396.5};
    for (int round = 0; round < 3; ++round)
        for (int j = 0; j < 21; ++j) {
            const int i = round == 1 ? 20 - j : j; // the second round backwards
            const double step = (1.3 + 0.7 * i) * (kPi / 180.0);
            const std::vector<tagDVT2D> got =
                TessellateArcByStep(ctx, centre, start, end, 400, step);
            std::vector<tagDVT2D> want{start};
            for (int k = 1; k < static_cast<int>(SweepAngle(centre, start, end) / step); ++k)
                want.push_back(centre + RotateVector(start - centre, k * step));
            want.push_back(end);
            EXPECT_EQ(got, want) << "round " << round << ", step " << i;
        }
}

TEST_F(DrawTest, EllipsesGoThroughTheWalkerAlsoWhenContinuous)
{
    CKRVOval o;
    o.centre = {500, 500};
    o.a = 100;
    o.b = 50;
    o.Draw(ctx);
    Segs s = Lines();
    // Steps of pitch[0][0] + 0.5 = 1.5 units round a perimeter of ≈ 484.
    EXPECT_GT(s.size(), 250u);
    EXPECT_TRUE(Chained(s));
    // The device semi-axes are A·sx + 0.5 = 100.5 and 50.5.
    EXPECT_EQ((std::array<int32_t, 2>{s.front()[0], s.front()[1]}),
              (std::array<int32_t, 2>{601, 500}));
    EXPECT_EQ((std::array<int32_t, 2>{s.back()[2], s.back()[3]}),
              (std::array<int32_t, 2>{601, 500}));
    int32_t minY = 1000, maxY = 0;
    for (const auto& l : s) {
        minY = std::min(minY, l[1]);
        maxY = std::max(maxY, l[1]);
    }
    EXPECT_NEAR(minY, 450, 1);
    EXPECT_NEAR(maxY, 550, 1);
}

TEST_F(DrawTest, ArrowsUseThePlatformPenStyle)
{
    CKRVArrow a;
    a.lineType = 2;
    a.widthClass = 15;
    a.first = {10, 10};
    a.tip = {20, 15};
    a.third = {10, 20};
    a.Draw(ctx);
    EXPECT_EQ(Lines(), (Segs{{20, 15, 10, 10}, {20, 15, 10, 20}}));
    EXPECT_EQ(dc.records()[0].pen.style, PenStyle::Dot);
    EXPECT_EQ(dc.records()[0].pen.width, 0);
}

TEST_F(DrawTest, ConstructionLinesKeepTheirOwnColourAndStyle)
{
    Options().PenColorTable[12] = rgb(0, 200, 0);
    Options().PenColorTable[4] = rgb(0, 0, 200);
    const Pen before = dc.pen();
    CKRVCline c;
    c.first = {1, 2};
    c.second = {30, 40};
    c.pen = 3;
    ctx.externalPen = 1;
    c.Draw(ctx);
    ASSERT_EQ(Lines(), (Segs{{1, 2, 30, 40}}));
    EXPECT_EQ(dc.records()[0].pen, (Pen{PenStyle::DashDot, 0, rgb(0, 200, 0)}));
    EXPECT_EQ(dc.pen(), before);
    EXPECT_EQ(ctx.PenState.style, 3);
    c.status = kStatusSelected;
    c.Draw(ctx);
    EXPECT_EQ(dc.records()[1].pen.color, rgb(0, 0, 200));
}

TEST_F(DrawTest, DashStepUsesTheScaleOnce)
{
    // Device radius 8 at 10 units per mm: 22.5°, not the 10° that scaling
    // the radius a second time would give.
    ctx.scaleX = ctx.scaleY = 10;
    EXPECT_NEAR(ChooseDashStepAngle(ctx, 7.5), 22.5 * kPi / 180, 1e-12);
    RecordingDC printer(DeviceCaps::forPixels(4000, 6000, 600, Technology::RasterPrinter));
    ctx.dc = &printer;
    EXPECT_NEAR(ChooseDashStepAngle(ctx, 100), 0.5 * kPi / 180, 1e-12);
    EXPECT_NEAR(ChooseDashStepAngle(ctx, 0), 0.5 * kPi / 180, 1e-12);
}

TEST_F(DrawTest, DashPatternsAreNormalisedToTheirPeriod)
{
    double period = 0, f[6] = {};
    EXPECT_EQ(BuildDashPattern(0, period, f), 0);
    ASSERT_EQ(BuildDashPattern(3, period, f), 4);
    EXPECT_DOUBLE_EQ(period, 7.0);
    EXPECT_DOUBLE_EQ(f[0], 4.0 / 7);
    EXPECT_DOUBLE_EQ(f[1], -1.0 / 7);
}

TEST_F(DrawTest, HostilePitchesAndCoordinatesFinish)
{
    for (auto& row : Options().CurrentLineTypePitches.pitch)
        for (double& v : row)
            v = -3.0;
    CKRVPolyLine p;
    p.lineType = 1;
    p.vertices = {{-1e12, 5}, {1e12, 7}, {3, 1e15}};
    p.Draw(ctx);
    CKRVCircle c;
    c.lineType = 4;
    c.centre = {1e7, 1e7};
    c.radius = 1e8;
    c.Draw(ctx);
    CKRVLine l = Line({0, 5}, {1000, 5}, 1);
    l.lineType = 77; // no such row: continuous short dashes
    dc.clear();
    l.Draw(ctx);
    EXPECT_TRUE(Chained(Lines()));
    EXPECT_EQ(Lines().back()[2], 1000);
}

TEST_F(DrawTest, GroupDrawsInListOrderByPassAndSkipsUnknownIds)
{
    CKRsVtGrp g;
    auto* a = AppendTo(g, std::make_unique<CKRVLine>(Line({0, 1}, {10, 1}, 0)));
    auto* b = AppendTo(g, std::make_unique<CKRVLine>(Line({0, 2}, {10, 2}, 0)));
    auto* off = AppendTo(g, std::make_unique<CKRVLine>(Line({2000, 3}, {2010, 3}, 0)));
    auto* cl = AppendTo(g, std::make_unique<CKRVCline>());
    cl->second = {5, 5};
    b->status = kStatusSelected;
    g.drawOrder[2].insert(g.drawOrder[2].begin(), NewEntityId()); // names nothing
    g.Draw(ctx);
    // Construction lines (list 1) come first, then a; b is selected and the
    // off-view line is culled.
    EXPECT_EQ(Lines(), (Segs{{0, 0, 5, 5}, {0, 1, 10, 1}}));
    EXPECT_EQ(a->drawn, 1);
    EXPECT_EQ(off->drawn, 0);
    dc.clear();
    ctx.drawPass = 1;
    g.Draw(ctx);
    EXPECT_EQ(Lines(), (Segs{{0, 2, 10, 2}}));
    // Hidden layers hide all but construction lines.
    dc.clear();
    ctx.drawPass = 3;
    ctx.layerVisible = {0};
    g.Draw(ctx);
    EXPECT_EQ(Lines(), (Segs{{0, 0, 5, 5}}));
    // Printers never get construction lines.
    dc.clear();
    ctx.layerVisible.clear();
    RecordingDC printer(DeviceCaps::forPixels(1000, 1000, 300, Technology::RasterPrinter));
    ctx.dc = &printer;
    g.Draw(ctx);
    ASSERT_EQ(printer.records().size(), 2u); // the off-page line falls to the clip box
    for (const auto& r : printer.records())
        EXPECT_EQ(r.pen.style, PenStyle::Solid);
}

// The drag preview lives in the context of its feedback drawing: a frame
// drawn meanwhile in another context is the frame drawn without it, culling
// included.
TEST_F(DrawTest, AGhostInOneContextLeavesAnotherContextAlone)
{
    CKRsVtGrp g;
    (void)AppendTo(g, std::make_unique<CKRVLine>(Line({0, 1}, {10, 1}, 0)));
    (void)AppendTo(g, std::make_unique<CKRVLine>(Line({2000, 3}, {2010, 3}, 0))); // culled
    (void)g.Draw(ctx);
    const std::vector<DcRecord> alone = dc.records();
    ASSERT_EQ(Lines(), (Segs{{0, 1, 10, 1}}));
    RecordingDC feedbackDc(DeviceCaps::forPixels(1000, 1000));
    CKDrawContext feedback = ctx;
    feedback.dc = &feedbackDc;
    feedback.GhostDrawState.active = 1;
    feedback.GhostDrawState.target = {100, 100};
    feedback.GhostDrawState.rop2 = static_cast<int32_t>(Rop2::NotXorPen);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        dc.clear();
        feedbackDc.clear();
        (void)g.Draw(feedback);
        (void)g.Draw(ctx);
        const std::vector<DcRecord>& drawn = dc.records();
        ASSERT_EQ(drawn.size(), alone.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].kind, alone[i].kind);
            EXPECT_EQ(drawn[i].points, alone[i].points);
            EXPECT_EQ(drawn[i].pen, alone[i].pen);
            EXPECT_EQ(drawn[i].rop2, alone[i].rop2);
        }
        // The feedback itself is moved by (100, 100) and not culled.
        std::vector<std::array<int32_t, 4>> moved;
        for (const auto& r : feedbackDc.records())
            if (r.kind == DcRecord::Kind::Line) {
                moved.push_back({r.points[0].x, r.points[0].y, r.points[1].x, r.points[1].y});
                EXPECT_EQ(r.rop2, Rop2::NotXorPen);
            }
        EXPECT_EQ(moved.size(), 2u);
        ASSERT_FALSE(moved.empty());
        EXPECT_EQ(moved[0], (std::array<int32_t, 4>{100, 101, 110, 101}));
    }
}

TEST_F(DrawTest, GroupDrawsAReorderedListInItsOwnOrder)
{
    CKRsVtGrp g;
    std::vector<CKRsVt*> lines;
    for (int i = 0; i < 4; ++i)
        lines.push_back(
            AppendTo(g, std::make_unique<CKRVLine>(Line({0, double(i)}, {10, double(i)}, 0))));
    // The list that holds them, reordered: 2, 0, 3, 1; an id twice draws twice.
    std::vector<EntityId>* list = nullptr;
    for (auto& l : g.drawOrder)
        if (!l.empty())
            list = &l;
    ASSERT_NE(list, nullptr);
    *list = {lines[2]->id, lines[0]->id, lines[3]->id, lines[1]->id, lines[2]->id};
    g.Draw(ctx);
    EXPECT_EQ(Lines(),
              (Segs{{0, 2, 10, 2}, {0, 0, 10, 0}, {0, 3, 10, 3}, {0, 1, 10, 1}, {0, 2, 10, 2}}));
}

TEST_F(DrawTest, DrawAllRendersInArrayOrderWithTheCallersColours)
{
    CKRsVtGrp g;
    auto* t = AppendTo(g, std::make_unique<CKRVText>());
    t->insert = {20, 20};
    t->height = 5;
    t->text = u"T";
    auto* a = AppendTo(g, std::make_unique<CKRVLine>(Line({0, 1}, {10, 1}, 0)));
    auto* cl = AppendTo(g, std::make_unique<CKRVCline>());
    cl->second = {5, 5};
    auto* b = AppendTo(g, std::make_unique<CKRVLine>(Line({0, 2}, {10, 2}, 0)));
    a->pen = 3;
    Options().PenColorTable[3] = rgb(200, 0, 0);
    b->status = kStatusSelected;
    auto kinds = [&] {
        std::vector<DcRecord::Kind> k;
        for (const auto& r : dc.records())
            k.push_back(r.kind);
        return k;
    };
    using K = DcRecord::Kind;
    // No layer filter: texts wait for the text pass; construction lines never come.
    g.DrawAll(ctx, 0, 0, 0);
    EXPECT_EQ(kinds(), (std::vector<K>{K::Line, K::Line}));
    // Every line in the caller's colour 0 with the width-1 solid pen.
    for (const auto& r : dc.records())
        EXPECT_EQ(r.pen.color, rgb(0, 0, 0));
    EXPECT_EQ(ctx.externalPen, 0);
    EXPECT_EQ(dc.pen(), Pen::black());
    dc.clear();
    g.DrawAll(ctx, 0, 0, 1);
    EXPECT_EQ(kinds(), (std::vector<K>{K::Text, K::Line, K::Line}));
    dc.clear();
    g.DrawAll(ctx, 0, 1, 0);
    EXPECT_EQ(kinds(), (std::vector<K>{K::Text}));
    dc.clear();
    g.DrawAll(ctx, 1, 0, 0);
    EXPECT_EQ(Lines(), (Segs{{0, 2, 10, 2}}));
}

TEST_F(DrawTest, AnIdentityGhostDrawsWhatTheEntityDraws)
{
    CKRVArc arc;
    arc.centre = {300, 300};
    arc.radius = 80;
    arc.start = {380, 300};
    arc.end = {300, 220};
    arc.direction = 1;
    CKRVCircle circle;
    circle.centre = {500, 500};
    circle.radius = 30;
    circle.lineType = 3;
    CKRVEarc earc;
    earc.centre = {600, 300};
    earc.a = 90;
    earc.b = 40;
    earc.rot = 0.4;
    earc.start = earc.PointAt(0.3);
    earc.end = earc.PointAt(2.5);
    CKRVPolyLine poly;
    poly.lineType = 4;
    poly.open = 0;
    poly.vertices = {{10, 10}, {200, 40}, {120, 180}};
    for (CKRsVt* e : std::initializer_list<CKRsVt*>{&arc, &circle, &earc, &poly}) {
        dc.clear();
        ctx.GhostDrawState = {};
        e->Draw(ctx);
        const Segs normal = Lines();
        dc.clear();
        ctx.GhostDrawState.active = 1;
        e->Draw(ctx);
        EXPECT_FALSE(normal.empty()) << e->GetType();
        EXPECT_EQ(Lines(), normal) << e->GetType();
        for (const auto& r : dc.records())
            EXPECT_EQ(r.rop2, Rop2::NotXorPen);
        dc.setRop2(Rop2::CopyPen);
    }
}

TEST_F(DrawTest, EllipticArcFlagsDrawComplementaryArcs)
{
    CKRVEarc e;
    e.centre = {500, 500};
    e.a = 100;
    e.b = 50;
    e.start = e.PointAt(0);     // (600, 500)
    e.end = e.PointAt(kPi / 2); // (500, 550), below on the screen
    auto below = [&] {
        int n = 0;
        for (const auto& l : Lines())
            n += l[1] > 505;
        return n;
    };
    // Flag 0 runs counter-clockwise on the screen from start to end: over
    // the top and the left, three quarters.
    e.Draw(ctx);
    const size_t longWay = Lines().size();
    EXPECT_GT(below(), 0);
    int32_t minY = 1000;
    for (const auto& l : Lines())
        minY = std::min(minY, l[1]);
    EXPECT_NEAR(minY, 450, 1);
    dc.clear();
    e.direction = 1;
    e.Draw(ctx);
    const size_t shortWay = Lines().size();
    for (const auto& l : Lines())
        EXPECT_GE(l[1], 499);
    EXPECT_NEAR(double(longWay) / double(shortWay), 3.0, 0.6);

    // The context primitive: flag 0 from the start through increasing
    // angles, the rotation negated.
    dc.clear();
    ctx.DrawEllipticArcCtx({{500, 500}, {600, 500}, {500, 550}, 100, 50, 0.0, 0});
    const auto polys = Records(DcRecord::Kind::Polyline);
    ASSERT_EQ(polys.size(), 1u);
    for (const auto& p : polys[0].points)
        EXPECT_GE(p.y, 500);
}

TEST_F(DrawTest, CurvePatternsAdvanceAtAVertexAndCarryAnOvershoot)
{
    // Type 1 at 1 unit per mm: dash 5.5, gap 2.5.
    const tagDVT2D exact[] = {{0, 0}, {5.5, 0}, {20, 0}};
    DrawDashedPolyline(ctx, 1, exact, 3);
    EXPECT_EQ(Lines(), (Segs{{0, 0, 6, 0}, {8, 0, 14, 0}, {16, 0, 20, 0}}));
    dc.clear();
    // The first dash overshoots the vertex at 4 by 1.5 and runs on.
    const tagDVT2D over[] = {{0, 0}, {4, 0}, {20, 0}};
    DrawDashedPolyline(ctx, 1, over, 3);
    EXPECT_EQ(Lines(), (Segs{{0, 0, 4, 0}, {4, 0, 6, 0}, {8, 0, 14, 0}, {16, 0, 20, 0}}));
}
