// Common tangents: the hand-computed cases, and a geometric check that the
// line touches both elements.
#include "entities/trace/tangent_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "entities/circle.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "platform/math_constants.h"

namespace {

CKRVCircle Circle(tagDVT2D c, double r)
{
    CKRVCircle e;
    e.centre = c;
    e.radius = r;
    return e;
}

double Len(tagDVT2D v)
{
    return std::hypot(v.x, v.y);
}

// Distance from c to the line through a and b.
double LineDistance(tagDVT2D a, tagDVT2D b, tagDVT2D c)
{
    const tagDVT2D d = b - a;
    return std::fabs(d.x * (c.y - a.y) - d.y * (c.x - a.x)) / Len(d);
}

} // namespace

TEST(TangentLines, TwoCircles)
{
    const CKRVCircle a = Circle({0, 0}, 1), b = Circle({10, 0}, 1);
    tagDVT2D t[2];
    // Picked at their tops: the outer tangent y = 1.
    ASSERT_EQ(CommonTangentLines({0, 1}, {10, 1}, a, b, t), 2);
    EXPECT_NEAR(t[0].x, 0, 1e-6);
    EXPECT_NEAR(t[0].y, 1, 1e-6);
    EXPECT_NEAR(t[1].x, 10, 1e-6);
    EXPECT_NEAR(t[1].y, 1, 1e-6);
    // On opposite sides: the inner tangent through (5, 0).
    ASSERT_EQ(CommonTangentLines({0, 1}, {10, -1}, a, b, t), 2);
    EXPECT_NEAR(t[0].x, 0.2, 1e-6);
    EXPECT_NEAR(t[0].y, std::sqrt(0.96), 1e-6);
    EXPECT_NEAR(t[1].x, 9.8, 1e-6);
    EXPECT_NEAR(t[1].y, -std::sqrt(0.96), 1e-6);
    // Concentric: none.
    const CKRVCircle c = Circle({0, 0}, 3);
    EXPECT_EQ(CommonTangentLines({0, 1}, {0, 3}, a, c, t), 0);
}

TEST(TangentLines, TouchingCirclesGiveTheirCommonTangent)
{
    const CKRVCircle a = Circle({0, 0}, 1), b = Circle({2, 0}, 1);
    tagDVT2D t[2];
    ASSERT_EQ(CommonTangentLines({0.9, 0.3}, {1.1, -0.3}, a, b, t), 2);
    EXPECT_NEAR(t[0].x, 1, 1e-6);
    EXPECT_NEAR(t[0].y, 0, 1e-6);
    EXPECT_NEAR(t[1].x, 1, 1e-6); // the vertical tangent x = 1
    EXPECT_GT(std::fabs(t[1].y), 0.5);
}

TEST(TangentLines, EllipseAndSplineTouchTheLine)
{
    CKRVOval e;
    e.centre = {0, 0};
    e.a = 6;
    e.b = 3;
    e.rot = 0.2;
    const CKRVCircle c = Circle({20, 2}, 2);
    tagDVT2D t[2];
    ASSERT_EQ(CommonTangentLines({0, 4}, {20, 4}, e, c, t), 2);
    // The line through both points is at distance r from the circle's
    // centre and touches the ellipse (one crossing, double).
    EXPECT_NEAR(LineDistance(t[0], t[1], c.centre), 2, 1e-6);
    const double cs = std::cos(0.2), sn = std::sin(0.2);
    const tagDVT2D d = t[1] - t[0];
    // Tangent of the ellipse at t[0] is parallel to the line: the gradient is normal to it.
    const double u = t[0].x * cs + t[0].y * sn, w = t[0].y * cs - t[0].x * sn;
    const tagDVT2D g{u / 36 * cs - w / 9 * sn, u / 36 * sn + w / 9 * cs};
    EXPECT_NEAR(Dot(g, d) / (Len(g) * Len(d)), 0, 1e-6);

    CKRVPolyLine arch;
    for (int i = 0; i <= 8; ++i)
        arch.vertices.push_back({30 + 5 * std::cos(i * kPi / 8), 5 * std::sin(i * kPi / 8)});
    std::unique_ptr<CKRVNurbs> s(CreateNurbsFromCurve(arch));
    ASSERT_EQ(CommonTangentLines({20, 4}, {30, 5}, c, *s, t), 2);
    EXPECT_NEAR(LineDistance(t[0], t[1], c.centre), 2, 1e-3);
    EXPECT_NEAR(t[1].y, 5, 0.05); // near the arch's top
}
