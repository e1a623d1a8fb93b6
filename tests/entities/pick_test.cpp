// Hit tests, nearest points and segment crossings of the kinds and of the
// group. Expected distances are worked out by hand from the figures below.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "entities/arc.h"
#include "entities/arrow.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/hit_test.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/pen_sketch.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "entities/vector_document.h"
#include "geometry/pick_tolerance.h"
#include "support/layered_document.h"
#include "tests/entities/entity_shapes.h"

namespace {

// Quarter of the circle of radius 10 about the origin, from (10, 0) to
// (0, −10): the points with x ≥ 0 and y ≤ 0.
std::unique_ptr<CKRVArc> QuarterArc()
{
    // No direction is set, so the cases rely on the sweep running clockwise from start to end by
    // default: (3, -4) must lie in it and (0, 10) must not.
    auto a = std::make_unique<CKRVArc>();
    a->centre = {0, 0};
    a->radius = 10;
    a->start = {10, 0};
    a->end = {0, -10};
    return a;
}

// Semi-axes 10 along x and 5 along y about the origin.
std::unique_ptr<CKRVOval> Ellipse()
{
    auto e = std::make_unique<CKRVOval>();
    e->a = 10;
    e->b = 5;
    return e;
}

// A nonzero open leaves out the side from (0, 10) back to (0, 0). Zero makes that side count
// although the vertex list holds no fifth point.
std::unique_ptr<CKRVPolyLine> Square(int open)
{
    auto p = std::make_unique<CKRVPolyLine>();
    p->vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    p->open = open;
    return p;
}

// Box (0, 0) … (20, −5): the text runs along +x and its lines stack
// toward −y.
std::unique_ptr<CKRVText> Text()
{
    // The insertion point is the upper left corner of the box, so points inside it have a negative
    // y.
    auto t = std::make_unique<CKRVText>();
    t->text = u"AB";
    t->insert = {0, 0};
    t->textWidth = 20;
    t->height = 5;
    return t;
}

// One point with the answers of both calls. measured is what DistanceTo returns, hit what HitTest
// returns, and dist2 is a squared distance in mm². The two flags differ for a point that passes
// the coarse range check but lies farther from the curve than the tolerance. When measured is 0,
// dist2 is just a filler.
struct DistanceCase {
    const char* what;
    tagDVT2D p;
    int measured;
    double dist2;
    int hit;
};

// Runs DistanceTo first and HitTest second on the same point. Both write into the same two
// variables, so the distance has to be compared before HitTest is called. The part index isn't
// compared here; kinds with several parts have tests of their own.
void CheckDistances(const CKRsVt& e, const std::vector<DistanceCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Neither start value can pass for a result: no part index is -7 and no squared distance
        // is negative.
        int32_t part = -7;
        double d = -1;
        EXPECT_EQ(e.DistanceTo(c.p, kDefaultPickTolerance, part, d), c.measured);
        // The distance is compared only after a successful measurement, so a kind is free to leave
        // anything in d when it returns 0.
        if (c.measured) {
            EXPECT_NEAR(d, c.dist2, 1e-9);
        }
        EXPECT_EQ(e.HitTest(c.p, kDefaultPickTolerance, part, d), c.hit);
    }
}

} // namespace

// The line's box grown by the 2 mm tolerance reaches from (-2, -2) to (12, 2), edges included. A
// point in its corner can still be too far from the end: (11.5, 1.5) gives 1.5² + 1.5² = 4.5, more
// than 2² = 4, so it is measured but not hit. (11, 1) gives 2 and is hit.
TEST(HitTest, LineWithinAndBeyondTheTolerance)
{
    auto l = Line(0, 0, 10, 0);
    CheckDistances(*l, {
                           {"above the middle, inside", {5, 1.99}, 1, 1.99 * 1.99, 1},
                           {"above the middle, box edge", {5, 2.0}, 1, 4.0, 1},
                           {"above the middle, outside the box", {5, 2.01}, 0, 0, 0},
                           {"on the line", {3, 0}, 1, 0, 1},
                           {"beyond the end, measured to it", {11.5, 1.5}, 1, 4.5, 0},
                           {"beyond the end, within", {11, 1}, 1, 2.0, 1},
                           {"past the box corner", {12.01, 0}, 0, 0, 0},
                       });
}

// The factors 0.6 and -0.8 form a unit vector inside the quarter, so the number after them is the
// distance from the centre. (3, -4) is 5 from the centre, hence 5 from the curve and 25 squared.
// There is no allowance around the ends: once the angle is past the sweep, nothing is measured,
// however near the end point is.
TEST(HitTest, ArcMeasuresRadiallyInsideItsSweepOnly)
{
    auto a = QuarterArc();
    CheckDistances(*a,
                   {
                       {"outside the radius in the sweep", {0.6 * 11, -0.8 * 11}, 1, 1.0, 1},
                       {"deep inside the disc", {3, -4}, 1, 25.0, 0},
                       {"beyond the radius plus tolerance", {0.6 * 12.01, -0.8 * 12.01}, 0, 0, 0},
                       // within 0.71 mm of the end, but past its angle
                       {"just past the end angle", {-0.5, -10.5}, 0, 0, 0},
                       {"the other half", {0, 10}, 0, 0, 0},
                   });
}

// The disc has no inner limit for measuring. The centre gives the full radius squared, 100, and
// fails the hit test just because that exceeds 4.
TEST(HitTest, CircleIsMeasuredFromAnywhereInItsDisc)
{
    auto c = Circle(0, 0, 10);
    CheckDistances(*c, {
                           {"centre", {0, 0}, 1, 100.0, 0},
                           {"just inside the tolerance", {0, -11.99}, 1, 1.99 * 1.99, 1},
                           {"just outside the tolerance", {12.01, 0}, 0, 0, 0},
                       });
}

// The distance runs to the point where the ray from the centre meets the curve, which off the axes
// isn't the nearest point of the ellipse. For (6, 3) the scaled length is hypot(6/10, 3/5) ≈
// 0.849, the foot is about (7.07, 3.54) and the squared distance about 1.43. The centre has no ray
// of its own and gives the shorter semi-axis squared, 25. The outer limit on the minor axis is 5 +
// 2 = 7.
TEST(HitTest, EllipseAlongTheRayFromItsCentre)
{
    auto e = Ellipse();
    CheckDistances(*e, {
                           {"on the major axis outside", {12, 0}, 1, 4.0, 1},
                           {"on the minor axis inside", {0, 4}, 1, 1.0, 1},
                           {"outside the grown ellipse", {0, 7.01}, 0, 0, 0},
                           {"centre", {0, 0}, 1, 25.0, 0},
                           // local (6, 3): r = hypot(0.6, 0.6), foot (6/r, 3/r)
                           {"diagonal",
                            {6, 3},
                            1,
                            std::pow(6 / std::hypot(0.6, 0.6) - 6, 2) +
                                std::pow(3 / std::hypot(0.6, 0.6) - 3, 2),
                            1},
                       });
}

// Unlike the circular arc, this kind accepts a point whose angle is past the sweep when it is
// close to an end point: (-0.5, 5.5) lies 0.5 off in x and y from the end (0, 5), which gives 0.5.
TEST(HitTest, EllipticArcInRangeOrNearAnEnd)
{
    auto e = QuarterEllipse();
    CheckDistances(*e, {
                           {"on the start ray", {12, 0}, 1, 4.0, 1},
                           {"on the end ray", {0, 6}, 1, 1.0, 1},
                           {"past the end, near the end point", {-0.5, 5.5}, 1, 0.5, 1},
                           {"opposite quarter", {0, -6}, 0, 0, 0},
                           {"opposite side on the major axis", {-11, 0}, 0, 0, 0},
                       });
    // Reversing the flag takes the other three quarters.
    e->direction = 0;
    // Both points were refused above. They lie 1 mm outside (0, -5) and (-10, 0), on the part of
    // the ellipse that the other direction covers.
    CheckDistances(*e, {
                           {"now in range", {0, -6}, 1, 1.0, 1},
                           {"now in range too", {-11, 0}, 1, 1.0, 1},
                       });
}

// The part index is the number of the segment, counted from 0. For (-1, 5) the open square has (0,
// 0) and (0, 10) as its nearest points, each 1² + 5² = 26 away, while the closed one has the side
// x = 0 at 1. Measuring isn't cut off at the tolerance: 26 is returned because the point is inside
// the grown box.
TEST(HitTest, PolylineGivesTheNearestSegment)
{
    auto open = Square(1);
    auto closed = Square(0);
    struct Case {
        const char* what;
        tagDVT2D p;
        int openMeasured, openPart;
        double openDist2;
        int closedMeasured;
        double closedDist2;
    } const cases[] = {
        {"near the second segment", {11, 5}, 1, 1, 1.0, 1, 1.0},
        // Open, the first and the third segment end 26 mm² away; the first
        // of equals wins.
        {"near the closing segment", {-1, 5}, 1, 0, 26.0, 1, 1.0},
        {"outside the box", {-2.5, 5}, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t part = -1;
        double d = -1;
        // A wrong return value ends the test here, since part and d mean nothing to compare
        // without a measurement.
        ASSERT_EQ(open->DistanceTo(c.p, kDefaultPickTolerance, part, d), c.openMeasured);
        if (c.openMeasured) {
            EXPECT_EQ(part, c.openPart);
            EXPECT_NEAR(d, c.openDist2, 1e-9);
        }
        ASSERT_EQ(closed->DistanceTo(c.p, kDefaultPickTolerance, part, d), c.closedMeasured);
        if (c.closedMeasured) {
            EXPECT_NEAR(d, c.closedDist2, 1e-9);
        }
    }
}

// The pick tolerance doesn't widen the text box: 0.01 mm outside is already a miss. Inside and on
// the border the distance is 0, so a text hit can't be beaten by a nearer curve.
TEST(HitTest, TextIsHitInsideItsBoxOnly)
{
    auto t = Text();
    CheckDistances(*t, {
                           {"middle", {10, -2.5}, 1, 0, 1},
                           {"corner", {20, -5}, 1, 0, 1},
                           {"just outside an edge", {10, 0.01}, 0, 0, 0},
                           {"just beyond the end", {20.01, -2}, 0, 0, 0},
                       });
}

TEST(HitTest, ArrowTakesTheNearerStroke)
{
    // Part 0 is the stroke from the tip to first, part 1 the one from the tip to third. (0.5, 6)
    // is 0.5 from the second stroke, hence 0.25, and (13, 0) is 3 mm beyond the end of the first,
    // outside the grown box.
    CKRVArrow a;
    a.tip = {0, 0};
    a.first = {10, 0};
    a.third = {0, 10};
    int32_t part = -1;
    double d = 0;
    ASSERT_EQ(a.DistanceTo({5, 1}, kDefaultPickTolerance, part, d), 1);
    EXPECT_EQ(part, 0);
    EXPECT_NEAR(d, 1.0, 1e-12);
    ASSERT_EQ(a.DistanceTo({0.5, 6}, kDefaultPickTolerance, part, d), 1);
    EXPECT_EQ(part, 1);
    EXPECT_NEAR(d, 0.25, 1e-12);
    // Equally near both: the first stroke.
    ASSERT_EQ(a.DistanceTo({1, 1}, kDefaultPickTolerance, part, d), 1);
    EXPECT_EQ(part, 0);
    EXPECT_EQ(a.DistanceTo({13, 0}, kDefaultPickTolerance, part, d), 0);
}

// Two squares with a gap of 20 mm between them; the part index tells which loop answered. A point
// inside a loop has distance 0, one outside is measured to the nearest edge, and (20, 5) is 10 mm
// from both.
TEST(HitTest, FillMeasuresItsLoopsAndCountsInsideAsOn)
{
    CKRVFill f;
    for (double x0 : {0.0, 30.0}) {
        auto loop = std::make_unique<CKRVFillSub>();
        loop->vertices = {{x0, 0}, {x0 + 10, 0}, {x0 + 10, 10}, {x0, 10}, {x0, 0}};
        f.boundaries.push_back(std::move(loop));
    }
    int32_t part = -1;
    double d = -1;
    ASSERT_EQ(f.DistanceTo({35, 5}, kDefaultPickTolerance, part, d), 1);
    EXPECT_EQ(part, 1);
    EXPECT_EQ(d, 0);
    ASSERT_EQ(f.DistanceTo({11, 5}, kDefaultPickTolerance, part, d), 1);
    EXPECT_EQ(part, 0);
    EXPECT_NEAR(d, 1.0, 1e-12);
    EXPECT_EQ(f.DistanceTo({20, 5}, kDefaultPickTolerance, part, d), 0);
}

TEST(HitTest, ConstructionLineAndPenSketch)
{
    // A construction line reports slightly more than the true squared distance, 1.1 instead of 1
    // at 1 mm. That makes an ordinary line at the same distance win when a group compares them.
    auto c = Cline(0, 0, 10, 0);
    int32_t part = -1;
    double d = -1;
    ASSERT_EQ(c->DistanceTo({5, 1}, kDefaultPickTolerance, part, d), 1);
    EXPECT_NEAR(d, 1.1, 1e-12);
    // With both points equal there is no direction to measure against, so even the point itself
    // gives no result.
    auto dot = Cline(3, 3, 3, 3);
    EXPECT_EQ(dot->DistanceTo({3, 3}, kDefaultPickTolerance, part, d), 0);

    // The sketch's box (its points and half the pen width) grows by the
    // trace tolerance, 1 mm, not by the pick tolerance.
    CKRVPenSketch s;
    // The part index is the number of the stroke, not of a segment within it: (7, 19) lies under
    // the second segment of the second stroke and gives 1. The last case, 1.6 mm below the first
    // stroke, is outside as long as half the default pen width stays under 0.6 mm.
    s.strokes = {{{0, 0}, {10, 0}}, {{0, 20}, {5, 20}, {10, 20}}};
    ASSERT_EQ(s.DistanceTo({7, 19}, kDefaultPickTolerance, part, d), 1);
    EXPECT_NEAR(d, 1.0, 1e-12);
    EXPECT_EQ(part, 1);
    ASSERT_EQ(s.DistanceTo({5, -0.9}, kDefaultPickTolerance, part, d), 1);
    EXPECT_NEAR(d, 0.81, 1e-12);
    EXPECT_EQ(s.DistanceTo({5, -1.6}, kDefaultPickTolerance, part, d), 0);
}

// The same line and point give a hit at the default tolerance and a miss at 1 mm, so nothing may
// be kept from one call to the next.
TEST(HitTest, ToleranceIsReadAtTheTimeOfTheCall)
{
    auto l = Line(0, 0, 10, 0);
    int32_t part;
    double d;
    EXPECT_EQ(l->HitTest({5, 1.5}, kDefaultPickTolerance, part, d), 1);
    EXPECT_EQ(l->HitTest({5, 1.5}, 1.0, part, d), 0);
    EXPECT_EQ(l->HitTest({5, 0.9}, 1.0, part, d), 1);
}

// Parts 0 to 3 are the edges in corner order, and 4 stands for the inside. Near an edge the edge
// wins from either side, as at (19.7, 5) with 0.3² = 0.09. Deep inside, a fixed 0.25 is returned
// in place of a real distance: (10, 5) is 5 mm from the nearest edge. Outside, the limit is 1 mm,
// inclusive.
TEST(TextBoxDistance, EdgesInsideAndTheBandBelowOneMillimetre)
{
    const tagDVT2D box[4] = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    struct Case {
        const char* what;
        tagDVT2D p;
        int hit;
        int32_t part;
        double dist2;
    } cases[] = {
        {"0.3 below the first edge", {10, -0.3}, 1, 0, 0.09},
        {"0.3 inside the second edge", {19.7, 5}, 1, 1, 0.09},
        {"0.4 outside the last edge", {-0.4, 5}, 1, 3, 0.16},
        {"deep inside", {10, 5}, 1, 4, 0.25},
        {"0.97 outside the third edge", {10, 10.97}, 1, 2, 0.97 * 0.97},
        {"exactly 1 outside", {10, -1}, 1, 0, 1.0},
        {"1.01 outside", {10, -1.01}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t part = -9;
        double d = -9;
        ASSERT_EQ(TextBoxDistance(box, c.p, part, d), c.hit);
        if (c.hit) {
            EXPECT_EQ(part, c.part);
            EXPECT_NEAR(d, c.dist2, 1e-9);
        }
    }
}

// No tolerance takes part here, so far points are answered too. The arc scales (3, -4) from length
// 5 to its radius 10, giving (6, -8). (0, 5) would land on (0, 10), outside the sweep, and the arc
// doesn't fall back to an end point. From its exact centre a circle answers with the point in the
// +x direction, (1 + 2, 1).
TEST(NearestPoint, PerKind)
{
    struct Case {
        const char* what;
        std::unique_ptr<CKRsVt> e;
        tagDVT2D p;
        int found;
        tagDVT2D nearest;
    };
    std::vector<Case> cases;
    cases.push_back({"line middle", Line(0, 0, 10, 0), {4, 3}, 1, {4, 0}});
    cases.push_back({"line past the end", Line(0, 0, 10, 0), {13, 4}, 1, {10, 0}});
    cases.push_back({"arc in its sweep", QuarterArc(), {3, -4}, 1, {6, -8}});
    cases.push_back({"arc, projection outside the sweep", QuarterArc(), {0, 5}, 0, {}});
    cases.push_back({"circle from its centre", Circle(1, 1, 2), {1, 1}, 1, {3, 1}});
    cases.push_back({"circle", Circle(0, 0, 5), {0, -9}, 1, {0, -5}});
    cases.push_back({"ellipse on the minor axis", Ellipse(), {0, 8}, 1, {0, 5}});
    cases.push_back({"ellipse on the major axis", Ellipse(), {-13, 0}, 1, {-10, 0}});
    cases.push_back({"closed polyline, closing side", Square(0), {-3, 4}, 1, {0, 4}});
    // Without the closing side the nearest point is the corner (0, 0), at 3² + 4² = 25; the corner
    // (0, 10) is at 45.
    cases.push_back({"open polyline lacks it", Square(1), {-3, 4}, 1, {0, 0}});
    cases.push_back({"construction line", Cline(0, 0, 0, 10), {2, 5}, 1, {0, 5}});
    cases.push_back({"text has none", Text(), {1, -1}, 0, {}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CKRsVt* who = nullptr;
        tagDVT2D n{};
        double d = -1;
        ASSERT_EQ(c.e->NearestPoint(c.p, who, n, d), c.found);
        if (!c.found)
            continue;
        // A single entity names itself as the owner of the point. A group passes on the member
        // instead, which the group tests check.
        EXPECT_EQ(who, c.e.get());
        EXPECT_NEAR(n.x, c.nearest.x, 1e-6);
        EXPECT_NEAR(n.y, c.nearest.y, 1e-6);
        EXPECT_NEAR(d,
                    (c.p.x - c.nearest.x) * (c.p.x - c.nearest.x) +
                        (c.p.y - c.nearest.y) * (c.p.y - c.nearest.y),
                    1e-6);
    }
}

// The candidates aren't just the ends: arcs and circles offer their centre as well, so (1, 1)
// gives (0, 0) for the arc although that isn't on the curve. In the first case both ends are at 5²
// + 3² = 34, and the start stays because a later point has to be strictly nearer.
TEST(NearestEndPoint, PerKind)
{
    struct Case {
        const char* what;
        std::unique_ptr<CKRsVt> e;
        tagDVT2D p;
        int found;
        tagDVT2D nearest;
    };
    std::vector<Case> cases;
    cases.push_back({"line, tie keeps the start", Line(0, 0, 10, 0), {5, 3}, 1, {0, 0}});
    cases.push_back({"line end", Line(0, 0, 10, 0), {9, 3}, 1, {10, 0}});
    cases.push_back({"arc centre", QuarterArc(), {1, 1}, 1, {0, 0}});
    cases.push_back({"arc end", QuarterArc(), {1, -9}, 1, {0, -10}});
    cases.push_back({"circle centre", Circle(4, 4, 1), {9, 9}, 1, {4, 4}});
    cases.push_back({"polyline vertex", Square(1), {9, 11}, 1, {10, 10}});
    cases.push_back({"elliptic arc start", QuarterEllipse(), {9, -1}, 1, {10, 0}});
    cases.push_back({"construction line", Cline(0, 0, 0, 10), {1, 8}, 1, {0, 10}});
    cases.push_back({"text has none", Text(), {0, 0}, 0, {}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CKRsVt* who = nullptr;
        tagDVT2D n{};
        double d = -1;
        ASSERT_EQ(c.e->NearestEndPoint(c.p, who, n, d), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(n.x, c.nearest.x);
        EXPECT_EQ(n.y, c.nearest.y);
    }
}

// The crossing with the full curve is found first in mind, then checked against segment and sweep:
// x = 5 meets the circle of radius 10 at y ≈ ±8.66, and only the lower point is on the quarter
// arc. The segment from (5, 0.5) to (5, 20) meets the upper one, so it crosses the circle but not
// the arc. For the elliptic arc, x = 5 gives y ≈ 4.33.
TEST(CrossesSegment, PerKind)
{
    struct Case {
        const char* what;
        std::unique_ptr<CKRsVt> e;
        tagDVT2D p, q;
        int crosses;
    };
    std::vector<Case> cases;
    cases.push_back({"line across", Line(0, 0, 10, 0), {5, -1}, {5, 1}, 1});
    cases.push_back({"line short of it", Line(0, 0, 10, 0), {5, 1}, {5, 3}, 0});
    cases.push_back({"arc through its quarter", QuarterArc(), {5, -20}, {5, 20}, 1});
    cases.push_back({"arc, circle met outside the quarter", QuarterArc(), {-5, -20}, {-5, 20}, 0});
    cases.push_back({"arc, segment ends before it", QuarterArc(), {5, 0.5}, {5, 20}, 0});
    cases.push_back({"circle", Circle(0, 0, 10), {5, 0.5}, {5, 20}, 1});
    cases.push_back({"circle, segment inside", Circle(0, 0, 10), {1, 1}, {2, 2}, 0});
    cases.push_back({"ellipse", Ellipse(), {0, 0}, {0, 9}, 1});
    cases.push_back({"ellipse missed", Ellipse(), {11, -9}, {11, 9}, 0});
    cases.push_back({"elliptic arc in range", QuarterEllipse(), {5, 0}, {5, 9}, 1});
    cases.push_back({"elliptic arc out of range", QuarterEllipse(), {-5, 0}, {-5, 9}, 0});
    cases.push_back({"open polyline, missing side", Square(1), {-1, 5}, {1, 5}, 0});
    cases.push_back({"closed polyline, closing side", Square(0), {-1, 5}, {1, 5}, 1});
    cases.push_back({"text, end inside its box", Text(), {5, -2}, {5, -30}, 1});
    cases.push_back({"text, through its box", Text(), {-5, -2}, {30, -2}, 1});
    cases.push_back({"text missed", Text(), {-5, 2}, {30, 2}, 0});
    cases.push_back({"construction line", Cline(0, 0, 0, 10), {-1, 5}, {1, 5}, 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.e->CrossesSegment(c.p, c.q), c.crosses);
    }
}

TEST(CrossesSegment, FillAndPenSketch)
{
    CKRVFill f;
    auto loop = std::make_unique<CKRVFillSub>();
    loop->vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    f.boundaries.push_back(std::move(loop));
    EXPECT_EQ(f.CrossesSegment({-5, 5}, {5, 5}), 1);
    EXPECT_EQ(f.CrossesSegment({-5, 5}, {-1, 5}), 0);
    // The closing edge from (0, 10) to (0, 0) counts though the list
    // does not repeat its first point.
    EXPECT_EQ(f.CrossesSegment({-1, 5}, {0.5, 5}), 1);

    CKRVPenSketch s;
    // Half of this width, 1 mm, is the reach around a stroke. The second stroke is a single point
    // with no segment to cross, so (20, 20) is tested by distance: y = 20.5 passes 0.5 mm away, y
    // = 21.5 passes 1.5 mm away.
    s.penWidth = 2.0f;
    s.strokes = {{{0, 0}, {10, 0}}, {{20, 20}}};
    EXPECT_EQ(s.CrossesSegment({5, -1}, {5, 1}), 1);
    // Within half the pen width of a lone point.
    EXPECT_EQ(s.CrossesSegment({15, 20.5}, {25, 20.5}), 1);
    EXPECT_EQ(s.CrossesSegment({15, 21.5}, {25, 21.5}), 0);
}

using GroupPick = ActiveLayeredDocument;

// The part index of a group is the index of the member, hidden ones counted. At (1, 0) members 1
// and 3 tie at 1.0, and the earlier one is kept. The construction line loses with 1.1, and the
// line through the point is on a hidden layer.
TEST_F(GroupPick, DistanceToTakesTheFirstNearestShownEntity)
{
    Add(Cline(0, -5, 0, 5));     // 0: at 1 mm, counted as 1.1 mm²
    Add(Line(2, -5, 2, 5));      // 1: at 1 mm
    Add(Line(1, 10, 1, -10), 2); // 2: through the point, hidden layer
    Add(Line(2, -6, 2, 6));      // 3: as near as 1
    int32_t part = -1;
    double d = -1;
    ASSERT_EQ(doc.root.DistanceTo({1, 0}, kDefaultPickTolerance, part, d), 1);
    EXPECT_EQ(part, 1);
    EXPECT_NEAR(d, 1.0, 1e-12);

    // Hidden construction lines leave the line alone at 1 mm either way.
    doc.root.constructionShown = 0;
    ASSERT_EQ(doc.root.DistanceTo({0, 0}, kDefaultPickTolerance, part, d), 1);
    EXPECT_EQ(part, 1);
    EXPECT_NEAR(d, 4.0, 1e-12);

    // Whether a member is shown depends on the active document. Without one, no member is found,
    // not even the line at 1 mm.
    ActiveLayered() = nullptr;
    EXPECT_EQ(doc.root.DistanceTo({1, 0}, kDefaultPickTolerance, part, d), 0);
}

// Three lines are nearer than the expected one, and each is passed over for a different layer
// state. Among the rest the ellipse gives 3² = 9 and the line at x = 15 gives 2² = 4, so the first
// member must give way to a later, nearer one.
TEST_F(GroupPick, NearestPointComparesAllKindsAndSkipsHiddenLayers)
{
    Add(Ellipse());                  // (13, 0) is 3 mm from it
    Add(Line(15, -5, 15, 5));        // 2 mm
    Add(Line(13, -5, 13, 5), 2);     // 0 mm, hidden
    Add(Line(13.5, -5, 13.5, 5), 3); // 0.5 mm, word set only above its low byte
    Add(Line(13.5, -5, 13.5, 5), 7); // beyond the layer count
    const CKRsVt* who = nullptr;
    tagDVT2D n;
    double d;
    ASSERT_EQ(doc.root.NearestPoint({13, 0}, who, n, d), 1);
    EXPECT_EQ(who, doc.root.At(1));
    EXPECT_NEAR(d, 4.0, 1e-9);
    EXPECT_EQ(n.x, 15);

    // The ellipse answers with its centre, (0, 0), at squared distance 2. The ends of the line at
    // x = 15 are far behind.
    ASSERT_EQ(doc.root.NearestEndPoint({1, 1}, who, n, d), 1);
    EXPECT_EQ(who, doc.root.At(0));
    EXPECT_EQ(n.x, 0);
}

// The arc comes first and returns no point. The search has to go on past it and must not use its
// unset distance: the line at y = 9 then gives 4² = 16.
TEST_F(GroupPick, NearestPointFallsBackWhenAnArcHasNone)
{
    Add(QuarterArc());        // (0, 5) projects outside its sweep
    Add(Line(-20, 9, 20, 9)); // 4 mm
    const CKRsVt* who = nullptr;
    tagDVT2D n;
    double d;
    ASSERT_EQ(doc.root.NearestPoint({0, 5}, who, n, d), 1);
    EXPECT_EQ(who, doc.root.At(1));
    EXPECT_NEAR(d, 16.0, 1e-12);
}

// Filters 0 and 2 accept the construction line although its layer is hidden. Filter 1 passes over
// both members on the hidden layer, at 1 and 2 mm, and takes the line at 3 mm.
TEST_F(GroupPick, NearestMemberPointFilters)
{
    Add(Line(3, -5, 3, 5));     // 3 mm
    Add(Cline(1, -5, 1, 5), 2); // 1 mm, on a hidden layer
    Add(Line(2, -5, 2, 5), 2);  // 2 mm, hidden
    struct Case {
        int filter;
        int found;
        int index;
    } cases[] = {{0, 1, 1}, {1, 1, 0}, {2, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const CKRsVt* who = nullptr;
        tagDVT2D n;
        double d;
        ASSERT_EQ(doc.root.NearestMemberPoint({0, 0}, c.filter, who, n, d), c.found);
        EXPECT_EQ(who, doc.root.At(c.index));
    }
    CKRsVtGrp empty;
    // Starting from a real member shows that a failed search clears the pointer rather than
    // leaving the old one in place.
    const CKRsVt* who = doc.root.At(0);
    tagDVT2D n;
    double d;
    EXPECT_EQ(empty.NearestMemberPoint({0, 0}, 0, who, n, d), 0);
    EXPECT_EQ(who, nullptr);
}

// The second argument is how many pieces, from the first on, form the outline. A circle is an
// outline by itself: (6, 6) is about 1.41 from its centre and inside the radius 3, (9, 5) is 4
// away.
TEST(IsPointInsideGroup, PiecesJoinedEndToStart)
{
    CKRsVtGrp g;
    EXPECT_EQ(g.IsPointInsideGroup({5, 5}, 0), 0);
    ASSERT_GT(g.AppendEntity(Circle(5, 5, 3), 1), 0);
    EXPECT_EQ(g.IsPointInsideGroup({6, 6}, 1), 1);
    EXPECT_EQ(g.IsPointInsideGroup({9, 5}, 1), 0);

    // The square (0, 0) … (10, 10), built from its four sides.
    CKRsVtGrp square;
    // Each side starts where the one before ends. The order of the calls matters, because the
    // pieces are taken in the order they were added.
    ASSERT_GT(square.AppendEntity(Line(0, 0, 10, 0), 1), 0);
    ASSERT_GT(square.AppendEntity(Line(10, 0, 10, 10), 1), 0);
    ASSERT_GT(square.AppendEntity(Line(10, 10, 0, 10), 1), 0);
    ASSERT_GT(square.AppendEntity(Line(0, 10, 0, 0), 1), 0);
    // Points on a side, such as (0, 5) and (10, 5), count as inside. With n = 2 the outline is the
    // triangle (0, 0), (10, 0), (10, 10): (8, 2) is below its diagonal and inside, (2, 8) is above
    // it and outside.
    struct Case {
        tagDVT2D p;
        int32_t n;
        int inside;
    } const cases[] = {
        {{5, 5}, 4, 1},
        {{2, 8}, 4, 1},
        {{0, 5}, 4, 1},
        {{10, 5}, 4, 1},
        {{-1, 5}, 4, 0},
        {{11, 5}, 4, 0},
        {{5, 11}, 4, 0},
        // The first two sides closed by the diagonal back to (0, 0).
        {{8, 2}, 2, 1},
        {{2, 8}, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y << " of " << c.n);
        EXPECT_EQ(square.IsPointInsideGroup(c.p, c.n), c.inside);
    }
}

TEST(HitTest, FillInsideOnEitherSideOfTheOrigin)
{
    // The same square at several places; inside its middle, outside beside it.
    for (double x0 : {-50.0, -5.0, 0.0, 20.0}) {
        // The places put the square wholly left of x = 0, across it, touching it and right of it,
        // so a result that depends on the sign of x shows up. The outer points are 5 mm beyond
        // each side.
        SCOPED_TRACE(x0);
        CKRVFill f;
        auto loop = std::make_unique<CKRVFillSub>();
        loop->vertices = {{x0, 0}, {x0 + 10, 0}, {x0 + 10, 10}, {x0, 10}, {x0, 0}};
        f.boundaries.push_back(std::move(loop));
        EXPECT_EQ(f.IsInSweep({x0 + 5, 5}, 0), 1);
        EXPECT_EQ(f.IsInSweep({x0 + 15, 5}, 0), 0);
        EXPECT_EQ(f.IsInSweep({x0 - 5, 5}, 0), 0);
        int32_t part = -1;
        double d = -1;
        ASSERT_EQ(f.DistanceTo({x0 + 5, 5}, kDefaultPickTolerance, part, d), 1);
        EXPECT_EQ(d, 0);
    }
}

// A fill's loop is closed whether or not its list repeats the first
// point: a grid of points against the even-odd rule of a plain crossing
// count over every edge, the closing one included.
TEST(HitTest, FillInsideCountsTheClosingEdge)
{
    // Counts the edges crossed by a ray toward +x; an odd count is inside. The comparison with >
    // puts a corner at the ray's height on one side only, so two edges meeting there aren't
    // miscounted. It also skips horizontal edges, which keeps the divisor from being zero.
    const auto model = [](const std::vector<tagDVT2D>& v, tagDVT2D p) {
        bool inside = false;
        // j trails i by one and starts at the last vertex, so the first round handles the closing
        // edge. An empty list would make v.size() - 1 wrap, but the loop body then never runs.
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
            if ((v[i].y > p.y) != (v[j].y > p.y) &&
                p.x < v[j].x + (p.y - v[j].y) * (v[i].x - v[j].x) / (v[i].y - v[j].y))
                inside = !inside;
        return inside ? 1 : 0;
    };
    struct Case {
        const char* name;
        std::vector<tagDVT2D> loop; // without the repeated first point
    } const cases[] = {
        {"triangle", {{0, 0}, {10, 0}, {0, 10}}},
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"L shape", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}},
        {"slanted quadrilateral", {{1, 1}, {9, 2}, {8, 9}, {-1, 7}}},
    };
    for (const Case& c : cases) {
        // The repeated point adds an edge of zero length that must not change the count. The model
        // gets the plain list both times, so both forms are held to the same answer.
        for (const bool repeated : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (repeated ? ", repeated" : ""));
            CKRVFill f;
            auto loop = std::make_unique<CKRVFillSub>();
            loop->vertices = c.loop;
            if (repeated)
                loop->vertices.push_back(c.loop.front());
            f.boundaries.push_back(std::move(loop));
            int inside = 0;
            for (int i = 0; i < 20; ++i)
                for (int j = 0; j < 20; ++j) {
                    // The grid runs from -2.3 to 11.19 in x and from -1.9 to 11.97 in y, which
                    // reaches past each shape on all sides. The uneven steps keep the points off
                    // the sides of the square and the L shape, where inside and outside would be a
                    // matter of convention.
                    const tagDVT2D p{-2.3 + 0.71 * i, -1.9 + 0.73 * j};
                    const int expected = model(c.loop, p);
                    inside += expected;
                    EXPECT_EQ(f.IsInSweep(p, 0), expected) << p.x << ", " << p.y;
                }
            // Guards against a grid that misses the shape and agrees on nothing but outside
            // points. The smallest shape, the triangle with area 50, should hold about 50 / (0.71
            // · 0.73) ≈ 96 of them.
            EXPECT_GT(inside, 20);
        }
    }
    // Just inside the closing edge of the triangle.
    CKRVFill f;
    auto loop = std::make_unique<CKRVFillSub>();
    // The closing edge runs along x = 0 from (0, 10) to (0, 0). If it were left out of the count,
    // one of the two points beside it would come out on the wrong side.
    loop->vertices = {{0, 0}, {10, 0}, {0, 10}};
    f.boundaries.push_back(std::move(loop));
    EXPECT_EQ(f.IsInSweep({0.01, 5}, 0), 1);
    EXPECT_EQ(f.IsInSweep({-0.01, 5}, 0), 0);
}

// The default spline has no points to measure to and stands first in the group. It must neither
// end the search nor supply a distance; the line at y = 3 answers with 3² = 9.
TEST_F(GroupPick, ASplineWithoutSamplesIsNoCandidate)
{
    Add(std::make_unique<CKRVNurbs>());
    Add(Line(0, 3, 10, 3));
    const CKRsVt* who = nullptr;
    tagDVT2D n;
    double d;
    ASSERT_EQ(doc.root.NearestPoint({5, 0}, who, n, d), 1);
    EXPECT_EQ(who, doc.root.At(1));
    EXPECT_NEAR(d, 9.0, 1e-12);
}
