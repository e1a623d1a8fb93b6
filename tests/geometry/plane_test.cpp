#include <gtest/gtest.h>

#include "geometry/boxes.h"
#include "geometry/corners.h"
#include "geometry/ellipse_feet.h"
#include "geometry/ellipses.h"
#include "geometry/lines.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"
#include "support/expect_point.h"

TEST(Plane, VectorsAndAngles)
{
    EXPECT_EQ(NormalizeVector({0, 0}), (tagDVT2D{1, 0}));
    EXPECT_EQ(UnitVectorBetween({3, 3}, {3, 3}), (tagDVT2D{1, 0}));
    EXPECT_EQ(LineAngle({3, 3}, {3, 3}), kPi / 2);
    EXPECT_EQ(RotateVector({1, 0}, kPi / 2), (tagDVT2D{0, 1}));
    EXPECT_EQ(RotateVector({1, 0}, -kPi / 2), (tagDVT2D{0, -1}));
    EXPECT_EQ(SweepAngle({0, 0}, {1, 1}, {2, 2}), 2 * kPi);
    EXPECT_NEAR(SweepAngle({0, 0}, {0, 1}, {1, 0}), 1.5 * kPi, 1e-12);
    // One point for both ends is the whole circle, wherever it lies.
    for (const tagDVT2D p : {tagDVT2D{5, 0}, tagDVT2D{-2, -7}, tagDVT2D{0, 0}, tagDVT2D{1e-300, 0}})
        EXPECT_EQ(SweepAngle({0, 0}, p, p), 2 * kPi) << p.x << "," << p.y;

    struct Case {
        tagDVT2D q;
        double angle;
    };
    const Case cases[] = {
        {{1, 0}, 0},       {{0, 1}, kPi / 2},     {{-1, 0}, kPi},         {{0, -1}, 1.5 * kPi},
        {{1, 1}, kPi / 4}, {{-1, 1}, 0.75 * kPi}, {{-1, -1}, 1.25 * kPi}, {{1, -1}, 1.75 * kPi},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(LineAngle({0, 0}, c.q), c.angle, 1e-12) << c.q.x << "," << c.q.y;
}

TEST(Plane, IntersectLines)
{
    tagDVT2D x{-9, -9};
    ASSERT_EQ(IntersectLines({0, 0}, {10, 10}, {0, 10}, {10, 0}, x), 1);
    ExpectNear(x, {5, 5});
    // Components below 1e-6 make the line exactly vertical.
    ASSERT_EQ(IntersectLines({0, 0}, {1e-7, 10}, {-5, 5}, {5, 5}, x), 1);
    EXPECT_EQ(x, (tagDVT2D{0, 5}));

    // Collinear: opposite directions from a shared end meet there.
    ASSERT_EQ(IntersectLines({0, 0}, {5, 0}, {5, 0}, {9, 0}, x), 1);
    EXPECT_EQ(x, (tagDVT2D{5, 0}));
    x = {-9, -9};
    EXPECT_EQ(IntersectLines({0, 0}, {5, 0}, {0, 0}, {3, 0}, x), 0); // same side
    EXPECT_EQ(IntersectLines({0, 0}, {5, 0}, {2, 0}, {8, 0}, x), 0); // overlap
    EXPECT_EQ(IntersectLines({0, 0}, {5, 0}, {0, 0}, {5, 0}, x), 0); // identical
    EXPECT_EQ(IntersectLines({0, 0}, {5, 0}, {0, 1}, {5, 1}, x), 0); // parallel
    EXPECT_EQ(x, (tagDVT2D{-9, -9}));
}

TEST(Plane, IntersectSegmentsAcceptsEndsWithinTolerance)
{
    tagDVT2D x;
    EXPECT_EQ(IntersectSegments({0, 0}, {10, 0}, {10, -5}, {10, 5}, x), 1);
    EXPECT_EQ(IntersectSegments({0, 0}, {10, 0}, {10 + 5e-8, -5}, {10 + 5e-8, 5}, x), 1);
    EXPECT_EQ(IntersectSegments({0, 0}, {10, 0}, {10.1, -5}, {10.1, 5}, x), 0);
}

TEST(Plane, DistancesAndFeet)
{
    tagDVT2D n;
    EXPECT_DOUBLE_EQ(DistanceToSegment({0, 0}, {10, 0}, {13, 4}, n), 5.0);
    EXPECT_EQ(n, (tagDVT2D{10, 0}));
    EXPECT_DOUBLE_EQ(DistanceToSegment({0, 0}, {10, 0}, {4, -3}, n), 3.0);
    EXPECT_EQ(n, (tagDVT2D{4, 0}));
    EXPECT_DOUBLE_EQ(DistanceToLine({0, 0}, {10, 0}, {13, 4}, n), 4.0);
    EXPECT_EQ(n, (tagDVT2D{13, 0}));

    ProjectPointOnLine({3, 4}, {0, 0}, {2, 2}, n);
    ExpectNear(n, {3.5, 3.5});

    EXPECT_DOUBLE_EQ(PointBeforeEnd({0, 0}, {10, 0}, 3, n), 7.0);
    EXPECT_EQ(n, (tagDVT2D{3, 0}));
    EXPECT_EQ(PointTowardAtDistance({1, 1}, {1, 1}, 2, n), 0);
    EXPECT_EQ(n, (tagDVT2D{3, 1}));
    // Right of the direction A -> B in the formula's frame.
    ExpectNear(PerpendicularOffsetPoint({0, 0}, {10, 0}, 2), {10, -2});
}

TEST(Plane, CommonEndsAndPointOnSegment)
{
    tagDVT2D k;
    EXPECT_EQ(FindCommonEndPoint({0, 0}, {1, 0}, {1, 0}, {1, 5}, k), 1);
    EXPECT_EQ(k, (tagDVT2D{1, 0}));
    EXPECT_EQ(FindCommonEndPoint({0, 0}, {1, 0}, {1, 0}, {0, 0}, k), 2);
    EXPECT_EQ(IsPointOnSegment({0, 0}, {10, 0}, {5, 1e-9}), 0);
    EXPECT_EQ(IsPointOnSegment({0, 0}, {10, 0}, {0, 0}), 1);
    EXPECT_EQ(IsPointOnSegment({0, 0}, {10, 0}, {10, 0}), 1);
    EXPECT_EQ(IsPointOnSegment({0, 0}, {10, 0}, {11, 0}), 0);
    EXPECT_EQ(IsPointOnSegment({2, 2}, {2, 2}, {2, 2}), 0);
}

TEST(Plane, Boxes)
{
    const tagDVT2D pts[] = {{1, 5}, {-2, 3}, {4, -1}};
    DBox box;
    CalcPointsBox(3, pts, box);
    EXPECT_EQ(box, (DBox{-2, -1, 4, 5}));
    ExtendBoxByPoints(box, 0, nullptr);
    EXPECT_EQ(box, (DBox{-2, -1, 4, 5}));
    EXPECT_EQ(IsPointInBox(box, {4, 5}, 0), 1);
    EXPECT_EQ(IsPointInBox(box, {4.5, 5}, 0.4), 0);
    EXPECT_EQ(IsPointInBox(box, {4.5, 5}, 0.5), 1);
}

TEST(Plane, ClipSegmentToRect)
{
    struct Case {
        tagDVT2D a, b;
        int result;
        tagDVT2D ca, cb;
    };
    const Case cases[] = {
        {{-10, 5}, {20, 5}, 17, {0, 5}, {10, 5}}, // crosses left and right
        {{5, -10}, {5, 20}, 17, {5, 0}, {5, 10}}, // crosses top and bottom
        {{2, 2}, {8, 8}, 17, {2, 2}, {8, 8}},     // inside
        {{-5, 0}, {20, 0}, 0, {}, {}},            // on the top edge line
        {{-5, 5}, {0, 5}, 0, {}, {}},             // ends on the left edge from outside
        {{20, 20}, {30, 30}, 0, {}, {}},          // outside
    };
    for (const auto& c : cases) {
        tagDVT2D a = c.a, b = c.b;
        ASSERT_EQ(ClipSegmentToRect(0, 0, 10, 10, a, b), c.result) << c.a.x << "," << c.a.y;
        if (c.result) {
            ExpectNear(a, c.ca);
            ExpectNear(b, c.cb);
        }
    }
}

TEST(Plane, Circles)
{
    tagDVT2D x1, x2;
    ASSERT_EQ(IntersectLineCircle({-10, 0}, {10, 0}, {0, 0}, 2, x1, x2), 2);
    ExpectNear(x1, {-2, 0}); // toward the line's first point
    ExpectNear(x2, {2, 0});
    ASSERT_EQ(IntersectLineCircle({-10, 2}, {10, 2}, {0, 0}, 2, x1, x2), 2);
    ExpectNear(x1, {0, 2});
    ExpectNear(x2, {0, 2});
    ASSERT_EQ(IntersectLineCircle({-10, 1}, {10, 1}, {0, 0}, 2, x1, x2), 2);
    EXPECT_NEAR(std::fabs(x1.x), std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(x1.x, -x2.x, 1e-12);
    EXPECT_EQ(IntersectLineCircle({-10, 3}, {10, 3}, {0, 0}, 2, x1, x2), 0);

    tagDVT2D t1, t2;
    EXPECT_EQ(CircleTangentPoints({0, 0}, 1, {1, 0}, t1, t2), 0);
    ASSERT_EQ(CircleTangentPoints({0, 0}, 1, {2, 0}, t1, t2), 1); // dy = 0: swapped frame
    ExpectNear(t1, {0.5, std::sqrt(0.75)});
    ExpectNear(t2, {0.5, -std::sqrt(0.75)});
}

TEST(Plane, CornersAndChamfers)
{
    tagDVT2D k, o, t1, t2;
    ASSERT_EQ(CornerLineLine({0, 0}, {10, 0}, {0, 0}, {0, 10}, 2, k, o, t1, t2), 1);
    ExpectNear(k, {0, 0});
    ExpectNear(o, {2, 2});
    ExpectNear(t1, {2, 0});
    ExpectNear(t2, {0, 2});
    EXPECT_EQ(CornerLineLine({0, 0}, {10, 0}, {0, 0}, {-10, 0}, 2, k, o, t1, t2), 0);
    EXPECT_EQ(CornerLineLine({0, 0}, {10, 0}, {10, 0}, {0, 0}, 2, k, o, t1, t2), 0);
    EXPECT_EQ(CornerLineLine({0, 0}, {10, 0}, {1, 1}, {1, 10}, 2, k, o, t1, t2), 0);

    tagDVT2D d1, d2;
    ASSERT_EQ(ChamferLineLine({0, 0}, {10, 0}, {0, 10}, {0, 0}, 3, k, d1, d2), 1);
    ExpectNear(d1, {3, 0});
    ExpectNear(d2, {0, 3});
    EXPECT_EQ(ChamferLineLine({0, 0}, {10, 0}, {0, 2}, {0, 0}, 3, k, d1, d2), 0);
}

TEST(Plane, QuadraticRoots)
{
    double roots[4];
    uint16_t n = 0;
    SolveMonicQuadratic(-3, 2, roots, n); // (t - 1)(t - 2)
    ASSERT_EQ(n, 2);
    EXPECT_DOUBLE_EQ(roots[0], 2);
    EXPECT_DOUBLE_EQ(roots[1], 1);
    SolveMonicQuadratic(-2, 1, roots, n);
    ASSERT_EQ(n, 3);
    EXPECT_DOUBLE_EQ(roots[2], 1);
    SolveMonicQuadratic(0, 1, roots, n);
    EXPECT_EQ(n, 3);
}

TEST(Plane, SegmentsAndEllipses)
{
    MxEllipse e{{10, 10}, 2, 1, kPi / 2}; // A lies along the sheet's y axis
    tagDVT2D out[2];
    ASSERT_EQ(IntersectSegmentEllipse({10, 0}, {10, 20}, e, out), 2);
    EXPECT_NEAR(std::fabs(out[0].y - 10), 2, 1e-9);
    EXPECT_NEAR(out[0].x, 10, 1e-9);
    ASSERT_EQ(IntersectSegmentEllipse({10, 10}, {10, 20}, e, out), 1);
    ExpectNear(out[0], {10, 12});
    EXPECT_EQ(IntersectSegmentEllipse({0, 0}, {1, 0}, e, out), 0);

    MxEllipse tilted{{0, 0}, 2, 1, 0};
    ASSERT_EQ(IntersectLineDirEllipse({0, 0}, NormalizeVector({1, 1}), tilted, out), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(out[i].x * out[i].x / 4 + out[i].y * out[i].y, 1.0, 1e-12);

    tagDVT2D p;
    ASSERT_EQ(ProjectPointOnEllipse({14, 10}, e, p), 1);
    ExpectNear(p, {11, 10});
    EXPECT_EQ(ProjectPointOnEllipse({10, 10}, e, p), 0);
}

TEST(Plane, NearestPointOnEllipse)
{
    const MxEllipse e{{0, 0}, 2, 1, 0};
    struct Case {
        tagDVT2D q;
        tagDVT2D n;
        double d;
    };
    const Case cases[] = {
        {{3, 0}, {2, 0}, 1.0},
        {{0.5, 0}, {2.0 / 3, -std::sqrt(8.0) / 3}, std::hypot(2.0 / 3 - 0.5, std::sqrt(8.0) / 3)},
        {{0, 0}, {0, 1}, 1.0},
        {{0, 3}, {0, 1}, 2.0},
        {{2, 0}, {2, 0}, 0.0},
    };
    for (const auto& c : cases) {
        tagDVT2D n;
        EXPECT_NEAR(NearestPointOnEllipse(e, {2, 0}, c.q, n), c.d, 1e-9) << c.q.x << "," << c.q.y;
        ExpectNear(n, c.n);
    }
    EXPECT_NEAR(cases[1].d, 0.957, 1e-3);

    // General position: the answer is a foot of a perpendicular, nearer
    // than a dense sampling of the ellipse can find. On the tall ellipses
    // the quartic's factor search stalls from its fixed start and the
    // roots are bracketed instead.
    const MxEllipse tall{{0, 0}, 1, 2, 0}, taller{{0, 0}, 1, 3, 0};
    const struct {
        MxEllipse e;
        tagDVT2D q;
    } general[] = {
        {e, {3, 2}},
        {tall, {0.75, 0.75}},
        {tall, {1.75, -0.25}},
        {taller, {2, 1.25}},
    };
    tagDVT2D n;
    for (const auto& g : general) {
        const double d = NearestPointOnEllipse(g.e, {g.e.a, 0}, g.q, n);
        EXPECT_NEAR(n.x * n.x / (g.e.a * g.e.a) + n.y * n.y / (g.e.b * g.e.b), 1.0, 1e-6);
        double best = 1e9;
        for (int i = 0; i < 100000; ++i) {
            double t = 2 * kPi * i / 100000;
            best = std::min(best,
                            std::hypot(g.e.a * std::cos(t) - g.q.x, g.e.b * std::sin(t) - g.q.y));
        }
        EXPECT_NEAR(d, best, 1e-6) << g.q.x << "," << g.q.y;
    }

    const MxEllipse circle{{0, 0}, 1, 1, 0};
    EXPECT_DOUBLE_EQ(NearestPointOnEllipse(circle, {1, 0}, {3, 4}, n), 4.0);
    ExpectNear(n, {0.6, 0.8});
}
