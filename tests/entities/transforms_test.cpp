// Transforms, boxes, extents, sweeps, key points and line attributes of the
// kinds, against hand-computed results.
#include <gtest/gtest.h>

#include <cmath>

#include "entities/arc.h"
#include "entities/arrow.h"
#include "entities/circle.h"
#include "entities/draw/arc_extent.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/pen_sketch.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "environment/pen_tables.h"
#include "platform/math_constants.h"
#include "support/expect_point.h"

namespace {

void ExpectBox(const DBox& got, const DBox& want, double tol = 1e-9)
{
    EXPECT_NEAR(got.minX, want.minX, tol);
    EXPECT_NEAR(got.minY, want.minY, tol);
    EXPECT_NEAR(got.maxX, want.maxX, tol);
    EXPECT_NEAR(got.maxY, want.maxY, tol);
}

// A unit arc about the origin between two math angles (degrees).
CKRVArc UnitArc(double fromDeg, double toDeg, int direction)
{
    CKRVArc a;
    a.radius = 1;
    a.start = {std::cos(fromDeg * kPi / 180), std::sin(fromDeg * kPi / 180)};
    a.end = {std::cos(toDeg * kPi / 180), std::sin(toDeg * kPi / 180)};
    a.direction = direction;
    return a;
}

} // namespace

TEST(LineAttributes, WidthClasses)
{
    const LineWidthTable& t = Options().CurrentLineWidths;
    const struct {
        double mm;
        int32_t cls;
    } cases[] = {
        {0.1, 0}, {0.224, 0}, {0.225, 1}, {0.3, 1}, {0.4, 2}, {7.4, 14}, {7.5, 15}, {25, 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.ClassOf(c.mm), c.cls) << c.mm;
    EXPECT_DOUBLE_EQ(t.thresholds[0], 0.225);
    EXPECT_DOUBLE_EQ(t.thresholds[12], 5.5);
    EXPECT_DOUBLE_EQ(t.thresholds[15], 20.0);
}

TEST(LineAttributes, SetOnlyWhatIsAsked)
{
    CKRVLine l;
    l.lineType = 1;
    l.widthClass = 2;
    l.SetLineAttr(3, 7, 1);
    EXPECT_EQ(l.lineType, 3);
    EXPECT_EQ(l.widthClass, 2);
    l.SetLineAttr(4, 7, 2);
    EXPECT_EQ(l.lineType, 3);
    EXPECT_EQ(l.widthClass, 7);
    l.SetLineAttr(0, 9, 0);
    int32_t lt, wc;
    EXPECT_EQ(l.GetLineAttr(lt, wc), 1);
    EXPECT_EQ(lt, 0);
    EXPECT_EQ(wc, 9);
}

TEST(Transforms, ArcMirrorKeepsDirectionAndSwapsEnds)
{
    CKRVArc a;
    a.radius = 1;
    a.start = {1, 0};
    a.end = {0, -1};
    a.direction = 1;
    a.Mirror(2, nullptr, {0, 0});
    ExpectNear(a.start, {0, -1});
    ExpectNear(a.end, {-1, 0});
    EXPECT_EQ(a.direction, 1);
}

TEST(Transforms, ScaleRotateMirrorByKind)
{
    CKRVCircle c;
    c.centre = {2, 0};
    c.radius = 1;
    c.Scale({0, 0}, 2);
    ExpectNear(c.centre, {4, 0});
    EXPECT_DOUBLE_EQ(c.radius, 2);

    CKRVOval o;
    o.centre = {1, 1};
    o.a = 5;
    o.b = 2;
    o.rot = 0.25;
    o.Rotate({1, 1}, std::cos(0.5), std::sin(0.5));
    EXPECT_NEAR(o.rot, 0.25 - 0.5 + 2 * kPi, 1e-12);
    o.rot = 0.25;
    o.Mirror(2, nullptr, {0, 0});
    EXPECT_NEAR(o.rot, 2 * kPi - 0.25, 1e-12);
    ExpectNear(o.centre, {-1, 1});
    o.rot = 0.25;
    o.Mirror(3, nullptr, {0, 0});
    EXPECT_NEAR(o.rot, 4 * kPi - 0.25, 1e-12); // left unreduced

    // A rotation far off the turn, as a damaged file may hold, ends up in
    // [0, 2π) without stepping a turn at a time.
    o.rot = -1e300;
    o.Rotate({0, 0}, 1, 0);
    EXPECT_GE(o.rot, 0);
    EXPECT_LT(o.rot, 2 * kPi);
    CKRVEarc far;
    far.rot = -1e300;
    far.Rotate({0, 0}, 1, 0);
    EXPECT_LT(far.rot, 2 * kPi);

    CKRVEarc e;
    e.a = 2;
    e.b = 1;
    e.rot = 0.25;
    e.start = {2, 0};
    e.end = {0, 1};
    e.Mirror(2, nullptr, {0, 0});
    EXPECT_NEAR(e.rot, kPi - 0.25, 1e-12);
    ExpectNear(e.start, {0, 1});
    ExpectNear(e.end, {-2, 0});

    const int32_t page[2] = {100, 50};
    CKRVArrow ar;
    ar.first = {30, 10};
    ar.tip = {40, 10};
    ar.third = {30, 20};
    ar.Mirror(0, page, {});
    ExpectNear(ar.first, {70, 10});
    ar.Mirror(1, page, {});
    ExpectNear(ar.first, {70, 40});
    ar.MirrorY(0);
    ExpectNear(ar.first, {70, -40});

    CKRVPenSketch k;
    k.strokes = {{{30, 5}, {40, 6}}};
    k.penWidth = 1;
    k.Mirror(0, page, {});
    ExpectNear(k.strokes[0][0], {70, 5});
    k.Rotate({0, 0}, 0, 1); // a quarter turn counter-clockwise on the screen
    ExpectNear(k.strokes[0][0], {5, -70});
    k.Scale({0, 0}, 2);
    EXPECT_FLOAT_EQ(k.penWidth, 1);
    ExpectNear(k.strokes[0][0], {10, -140});
}

TEST(Transforms, TextsStayReadableWhenMirrored)
{
    CKRVText t;
    t.insert = {2, 5};
    t.textWidth = 4;
    t.dir = {1, 0};
    t.Mirror(2, nullptr, {10, 0});
    ExpectNear(t.insert, {14, 5});
    ExpectNear(t.dir, {1, 0});

    t.insert = {2, 5};
    t.dir = {0.6, 0.8};
    t.Mirror(2, nullptr, {10, 0});
    ExpectNear(t.insert, {15.6, 8.2});
    ExpectNear(t.dir, {0.6, -0.8});

    t.insert = {2, 5};
    t.dir = {1, 0};
    t.Rotate({2, 5}, 0, 1);
    ExpectNear(t.dir, {0, -1});
}

TEST(Boxes, CircularArcs)
{
    // Quarter arc, direction 0 (counter-clockwise on the screen) from
    // C + (r, 0) to C + (0, −r): just its end points.
    CKRVArc a;
    a.centre = {10, 10};
    a.radius = 2;
    a.start = {12, 10};
    a.end = {10, 8};
    DBox box;
    a.GetBoundingBox(box);
    ExpectBox(box, {10, 8, 12, 10});
    a.GetExtent(&box, nullptr);
    ExpectBox(box, {10, 8, 12, 10});
    // Direction 1: the three-quarter arc.
    a.direction = 1;
    a.GetBoundingBox(box);
    ExpectBox(box, {8, 8, 12, 12});
    a.GetExtent(&box, nullptr);
    ExpectBox(box, {8, 8, 12, 12});
    EXPECT_EQ(a.extent, box);
}

TEST(Boxes, ArcBoundingBoxCases)
{
    const double s10 = std::sin(10 * kPi / 180), c10 = std::cos(10 * kPi / 180);
    const struct {
        double from, to;
        int dir;
        DBox box;
    } cases[] = {
        // direction 1 runs through increasing math angle
        {10, 80, 1, {std::cos(80 * kPi / 180), s10, c10, std::sin(80 * kPi / 180)}},
        {80,
         100,
         1,
         {std::cos(100 * kPi / 180), std::sin(80 * kPi / 180), std::cos(80 * kPi / 180), 1}},
        {170, 190, 1, {-1, -s10, -c10, s10}},
        // direction 0 from 80 to 100 goes the long way round
        {80, 100, 0, {-1, -1, 1, std::sin(80 * kPi / 180)}},
        // from the positive x axis to just below it: the whole circle
        {0, -1, 1, {-1, -1, 1, 1}},
        {30, 30 + 1e-8, 1, {-1, -1, 1, 1}},
    };
    for (const auto& c : cases) {
        CKRVArc a = UnitArc(c.from, c.to, c.dir);
        if (c.from == 0)
            a.start = {1, 0};
        DBox box;
        ArcBoundingBox(a, box);
        ExpectBox(box, c.box);
    }
}

TEST(Boxes, EllipsesAndEllipticArcs)
{
    CKRVOval o;
    o.centre = {1, 2};
    o.a = 5;
    o.b = 2;
    o.rot = kPi / 2;
    DBox box;
    o.GetBoundingBox(box);
    ExpectBox(box, {-1, -3, 3, 7});

    // From eccentric angle 0 to π/2, counter-clockwise in math terms.
    CKRVEarc e;
    e.centre = {10, 10};
    e.a = 2;
    e.b = 1;
    e.start = {12, 10};
    e.end = {10, 11};
    e.direction = 1;
    EllipticArcBoundingBox(e, box);
    ExpectBox(box, {10, 10, 12, 11});
    e.direction = 0; // the other three quarters
    EllipticArcBoundingBox(e, box);
    ExpectBox(box, {8, 9, 12, 11});
    e.GetBoundingBox(box);
    ExpectBox(box, {8, 9, 12, 11});
}

TEST(Lengths, EllipticArcs)
{
    CKRVEarc e;
    e.a = e.b = 1;
    e.start = e.end = {1, 0};
    EXPECT_NEAR(EllipticArcLength(e), 2 * kPi, 1e-6);
    e.a = 2;
    e.b = 1;
    e.start = {2, 0};
    e.end = {0, 1};
    e.direction = 1;
    EXPECT_NEAR(EllipticArcLength(e), 2.42211, 5e-6);

    // Far beyond what the absolute tolerance can resolve: still finishes.
    e.a = 2e12;
    e.b = 1e12;
    e.start = e.end = {2e12, 0};
    EXPECT_NEAR(EllipticArcLength(e) / 1e12, 4 * 2.42211, 1e-4);
}

// A jump never meets the tolerance however fine the halving: the depth
// bound ends the subdivision along the jump, the rest converges.
TEST(Lengths, IntegrationOfAJumpStopsAtTheDepthBound)
{
    InstallIntegrand([](double t, const EllipseSpeedParams&) { return t < 0.3 ? 1.0 : 3.0; }, {});
    const double value = IntegrateAdaptive(0, 1, 1e-6, NewtonCotes9(0, 1));
    EXPECT_NEAR(value, 0.3 * 1 + 0.7 * 3, 1e-9);
    // Only the interval holding the jump halves again: two 9-point rules
    // for each of its halves per level, below the first estimate.
    EXPECT_LE(IntegrandEvaluations(), 1 + 9 + 36L * (kMaxIntegrationDepth + 1));
}

TEST(Boxes, TextsAndFills)
{
    CKRVText t;
    t.insert = {0, 0};
    t.textWidth = 10;
    t.height = 3;
    t.dir = {1, 0};
    t.text = u"A\uE084B";
    DBox box;
    t.GetBoundingBox(box);
    ExpectBox(box, {0, -6, 10, 0}); // two lines, upwards on the screen
    t.text = u"A\r\nB\rC\nD";
    EXPECT_EQ(t.LineCount(), 3);
    t.text.clear();
    t.GetBoundingBox(box);
    ExpectBox(box, {0, 0, 10, 0});

    CKRVFill f;
    box = {7, 7, 7, 7};
    f.GetBoundingBox(box);
    ExpectBox(box, {7, 7, 7, 7}); // no boundaries: untouched
}

TEST(Sweeps, ArcsEllipsesAndFills)
{
    CKRVArc a;
    a.radius = 1;
    a.start = {1, 0};
    a.end = {0, -1}; // screen angles 0 … π/2
    EXPECT_EQ(a.IsInSweep({0.5, -0.5}, 0), 1);
    EXPECT_EQ(a.IsInSweep({0.5, 0.5}, 0), 0);
    EXPECT_EQ(a.IsInSweep({2, -2}, 0.1), 0);
    EXPECT_EQ(a.IsInSweep({0, 0}, 0), 1); // the centre counts as angle 0

    CKRVEarc e;
    e.a = 2;
    e.b = 1;
    e.start = {2, 0};
    e.end = {0, 1};
    e.direction = 1;
    EXPECT_EQ(e.IsInSweep({0.5, 0.5}, 0), 1);
    EXPECT_EQ(e.IsInSweep({0.5, -0.5}, 0), 0);
    EXPECT_EQ(e.IsInSweep({0, 0}, 0), 0);

    CKRVOval o;
    o.a = 2;
    o.b = 1;
    EXPECT_EQ(o.IsInSweep({1.9, 0}, 0), 1);
    EXPECT_EQ(o.IsInSweep({2.1, 0}, 0), 0);
    EXPECT_EQ(o.IsInSweep({2.1, 0}, 0.2), 1);

    CKRVFill f;
    auto sub = std::make_unique<CKRVFillSub>();
    sub->vertices = {{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}};
    f.boundaries.push_back(std::move(sub));
    EXPECT_EQ(f.IsInSweep({5, 5}, 0), 1);
    EXPECT_EQ(f.IsInSweep({15, 5}, 0), 0);
    EXPECT_EQ(f.IsInSweep({0.5, 5}, 0), 0);
}

TEST(KeyPoints, ByKind)
{
    CKRVOval o;
    o.centre = {0, 0};
    o.a = 3;
    o.b = 1;
    tagDVT2D pts[5];
    ASSERT_EQ(o.GetKeyPoints(pts), 5);
    ExpectNear(pts[1], {-3, 0}); // θ exactly 0 starts on the left
    o.rot = 0.1;
    o.GetKeyPoints(pts);
    ExpectNear(pts[1], {3 * std::cos(0.1), 3 * std::sin(0.1)});

    CKRVPolyLine p;
    EXPECT_EQ(p.GetKeyPoints(nullptr), 0);
    p.vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    ASSERT_EQ(p.GetKeyPoints(pts), 2);
    ExpectNear(pts[1], {0, 10});

    CKRVCircle c;
    c.radius = 2;
    EXPECT_EQ(c.GetKeyPoints(pts), 5);
    ExpectNear(pts[4], {0, -2});
}

TEST(Projection, ByKind)
{
    CKRVPolyLine p;
    p.vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    p.open = 0;
    tagDVT2D foot;
    ASSERT_EQ(p.ProjectPoint({-1, 5}, foot), 1);
    ExpectNear(foot, {0, 5}); // the closing segment
    p.open = 1;
    ASSERT_EQ(p.ProjectPoint({-1, 5}, foot), 1);
    ExpectNear(foot, {-1, 0});

    CKRVCircle c;
    c.radius = 2;
    ASSERT_EQ(c.ProjectPoint({3, 4}, foot), 1);
    ExpectNear(foot, {1.2, 1.6});
    EXPECT_EQ(c.ProjectPoint({0, 0}, foot), 0);

    CKRVLine l;
    l.start = {0, 0};
    l.end = {10, 0};
    (void)l.ProjectPoint({3, 7}, foot); // not under test here
    ExpectNear(foot, {3, 0});
    EXPECT_DOUBLE_EQ(l.ParamRange(), 1.0);
    EXPECT_DOUBLE_EQ(c.ParamRange(), 2 * kPi);
}

TEST(PolyLines, DeleteVertex)
{
    CKRVPolyLine p;
    p.vertices = {{0, 0}, {1, 0}, {2, 0}};
    EXPECT_EQ(p.DeleteVertex(3), 3);
    EXPECT_EQ(p.DeleteVertex(1), 2);
    ExpectNear(p.vertices[1], {2, 0});
    EXPECT_EQ(p.DeleteVertex(0), 2); // two vertices stay
}
