// Circles by tangency, checked geometrically: the centre lies at the
// radius from every element it must touch (and from every point it must
// pass through), plus the hand-computed cases.
#include "entities/trace/tangent_arcs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "entities/circle.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "geometry/ellipse_feet.h"

namespace {

double Len(tagDVT2D v)
{
    return std::hypot(v.x, v.y);
}

CKRVLine Line(tagDVT2D a, tagDVT2D b)
{
    CKRVLine l;
    l.start = a;
    l.end = b;
    return l;
}

CKRVCircle Circle(tagDVT2D c, double r)
{
    CKRVCircle e;
    e.centre = c;
    e.radius = r;
    return e;
}

double LineDistance(const CKRVLine& l, tagDVT2D c)
{
    const tagDVT2D d = l.end - l.start;
    return std::fabs(d.x * (c.y - l.start.y) - d.y * (c.x - l.start.x)) / Len(d);
}

} // namespace

TEST(TangentArcs, FilletsOfLines)
{
    const CKRVLine x = Line({0, 0}, {1, 0}), y = Line({0, 0}, {0, 1});
    tagDVT2D c;
    ASSERT_EQ(FilletLineLine(x, y, {3, 0}, {0, 5}, 1, c), 1);
    EXPECT_NEAR(c.x, 1, 1e-12);
    EXPECT_NEAR(c.y, 1, 1e-12);
    ASSERT_EQ(FilletLineLine(x, y, {-3, 0}, {0, 5}, 1, c), 1);
    EXPECT_NEAR(c.x, -1, 1e-12);
    EXPECT_NEAR(c.y, 1, 1e-12);
    EXPECT_EQ(FilletLineLine(x, Line({0, 2}, {5, 2}), {3, 0}, {0, 2}, 1, c), 0); // parallel
    ASSERT_EQ(ArcRadiusTangentTwoCurves(1, {3, 0}, {0, 5}, x, y, c), 1);
    EXPECT_NEAR(c.x, 1, 1e-12);
}

TEST(TangentArcs, RadiusThroughAPointTangentToALine)
{
    const CKRVLine x = Line({0, 0}, {1, 0});
    tagDVT2D c;
    ASSERT_EQ(ArcRadiusPointTangentLine(3, {1, 0}, {0, 4}, {1, 0}, x, c), 1);
    EXPECT_NEAR(c.x, std::sqrt(8.0), 1e-5);
    EXPECT_NEAR(c.y, 3, 1e-5);
    // Radius 2: the single centre (0, 2), reached from the chord's midpoint.
    ASSERT_EQ(ArcRadiusPointTangentLine(2, {1, 0}, {0, 4}, {1, 0}, x, c), 1);
    EXPECT_NEAR(c.x, 0, 1e-4);
    EXPECT_NEAR(c.y, 2, 1e-4);
}

TEST(TangentArcs, RadiusThroughAPointTangentToConics)
{
    const CKRVCircle k = Circle({0, 0}, 5);
    tagDVT2D c;
    ASSERT_EQ(ArcRadiusPointTangentCircle(2, {6, 2}, {8, 1}, {5, 0}, k, c), 1);
    EXPECT_NEAR(Len(c - tagDVT2D{8, 1}), 2, 1e-4);
    EXPECT_NEAR(std::fabs(Len(c) - 5), 2, 1e-4); // touching from outside or inside

    CKRVOval e;
    e.a = 8;
    e.b = 4;
    e.rot = 0.3;
    ASSERT_EQ(ArcRadiusPointTangentEllipse(2, {0, 6}, {1, 7}, {-1.2, 4.1}, e, c), 1);
    EXPECT_NEAR(Len(c - tagDVT2D{1, 7}), 2, 1e-4);
    tagDVT2D f;
    const double d = EllipseFootPoint({e.centre, e.a, e.b, e.rot}, {}, c, c, f, 0);
    EXPECT_NEAR(d, 2, 1e-4);
}

TEST(TangentArcs, FilletsWithCircles)
{
    // A line tangent to the circle: centre at height R, 2·sqrt(R·r) along.
    const CKRVLine x = Line({-10, 0}, {10, 0});
    const CKRVCircle k = Circle({0, 3}, 3);
    tagDVT2D c;
    ASSERT_EQ(FilletLineCircle(x, k, {5, 0}, {2, 3 - std::sqrt(5.0)}, 1, c), 1);
    EXPECT_NEAR(c.x, 2 * std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(c.y, 1, 1e-9);
    // A line apart from the circle.
    const CKRVCircle far = Circle({0, 6}, 3);
    EXPECT_EQ(FilletLineCircle(x, far, {4, 0}, {2.5, 4.3}, 1, c), 0); // the gap of 3 is too wide
    ASSERT_EQ(FilletLineCircle(x, far, {4, 0}, {2.5, 4.3}, 2, c), 1);
    EXPECT_NEAR(LineDistance(x, c), 2, 1e-9);
    EXPECT_NEAR(Len(c - far.centre), 5, 1e-9);
    EXPECT_NEAR(c.x, 3, 1e-9);
    // Two circles: outside both at radius 4 from each.
    const CKRVCircle a = Circle({0, 0}, 2), b = Circle({10, 0}, 2);
    ASSERT_EQ(FilletCircleCircle(a, b, {0, 2}, {10, 2}, 4, c), 1);
    EXPECT_NEAR(Len(c), 6, 1e-9);
    EXPECT_NEAR(Len(c - b.centre), 6, 1e-9);
    EXPECT_GT(c.y, 0);
}

// An element that is no conic where a circle is expected gives no arc and
// leaves the outputs alone.
TEST(TangentArcs, CircleRoutinesRefuseElementsThatAreNoConics)
{
    const CKRVLine x = Line({-10, 0}, {10, 0}), y = Line({0, -10}, {0, 10});
    const CKRVCircle k = Circle({0, 3}, 3);
    tagDVT2D c{7, 7};
    double r = 7;
    EXPECT_EQ(FilletLineCircle(x, y, {5, 0}, {0, 5}, 1, c), 0);
    EXPECT_EQ(FilletCircleCircle(x, k, {5, 0}, {2, 3}, 1, c), 0);
    EXPECT_EQ(FilletCircleCircle(k, y, {2, 3}, {0, 5}, 1, c), 0);
    EXPECT_EQ(TouchingCirclesArc({1, 1}, k, x, r, c), 0);
    EXPECT_EQ(c, (tagDVT2D{7, 7}));
    EXPECT_EQ(r, 7);
}

TEST(TangentArcs, FilletOfAnEllipseAndALine)
{
    CKRVOval e;
    e.a = 8;
    e.b = 4;
    const CKRVLine l = Line({-10, -6}, {10, -6});
    tagDVT2D c;
    ASSERT_EQ(ArcRadiusTangentTwoCurves(1.5, {2, -3.9}, {2, -6}, e, l, c), 1);
    EXPECT_NEAR(LineDistance(l, c), 1.5, 1e-5);
    tagDVT2D f;
    EXPECT_NEAR(EllipseFootPoint({e.centre, e.a, e.b, e.rot}, {}, c, c, f, 0), 1.5, 1e-5);
}

TEST(TangentArcs, ThroughPointsTangentToElements)
{
    const CKRVCircle k = Circle({0, 0}, 3);
    tagDVT2D c;
    double r;
    ASSERT_EQ(ArcTwoPointsTangentCircle({6, 1}, {6, -2}, {3, 0}, k, c, r), 1);
    EXPECT_NEAR(Len(c - tagDVT2D{6, 1}), r, 1e-9);
    EXPECT_NEAR(Len(c - tagDVT2D{6, -2}), r, 1e-9);
    EXPECT_NEAR(std::fabs(Len(c) - r), 3, 1e-3);
    // Two points on the line itself: no circle.
    const CKRVLine x = Line({0, 0}, {1, 0});
    EXPECT_EQ(ArcTwoPointsTangentLine({0, 0}, {5, 0}, {2, 0}, x, c, r), 0);
    ASSERT_EQ(ArcTwoPointsTangentLine({0, 2}, {4, 2}, {2, 0}, x, c, r), 1);
    EXPECT_NEAR(c.x, 2, 1e-4);
    EXPECT_NEAR(c.y, r, 1e-4);

    // Through (2, 3) tangent to both axes: centre (a, a) with a² − 10a + 13 = 0.
    const CKRVLine y = Line({0, 0}, {0, 1});
    ASSERT_EQ(ArcPointTangentTwoCurves({1.5, 0}, {0, 1.5}, {2, 3}, x, y, c, r), 1);
    EXPECT_NEAR(c.x, 5 - std::sqrt(12.0), 1e-5);
    EXPECT_NEAR(c.y, c.x, 1e-5);
    EXPECT_NEAR(r, c.x, 1e-5);

    // Tangent to three lines: the incircle of the right triangle of legs 10.
    const CKRVLine h = Line({10, 0}, {0, 10});
    ASSERT_EQ(ArcTangentThreeCurves({4, 0}, {0, 4}, {5, 5}, x, y, h, c, r), 1);
    const double in = 10 - 5 * std::sqrt(2.0);
    EXPECT_NEAR(r, in, 1e-5);
    EXPECT_NEAR(c.x, in, 1e-5);
    EXPECT_NEAR(c.y, in, 1e-5);
}

TEST(TangentArcs, TouchingCircles)
{
    const CKRVCircle a = Circle({0, 0}, 1), b = Circle({2, 0}, 1);
    tagDVT2D c;
    double r;
    ASSERT_EQ(TouchingCirclesArc({1, 3}, a, b, r, c), 1);
    EXPECT_NEAR(c.x, 1, 1e-12);
    EXPECT_NEAR(c.y, 1.5, 1e-12);
    EXPECT_NEAR(r, 1.5, 1e-12);
    EXPECT_EQ(TouchingCirclesArc({5, 0}, a, b, r, c), -1);                 // on the centre line
    EXPECT_EQ(TouchingCirclesArc({1, 3}, a, Circle({5, 0}, 1), r, c), -1); // apart
    // P on one of the circles: no circle through P touches both there.
    EXPECT_EQ(TouchingCirclesArc({0, 1}, a, b, r, c), 0);
}
