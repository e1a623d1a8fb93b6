// Feet and tangent points, checked geometrically: a foot lies on the
// element with A − F along its normal; a tangent point T lies on the
// element with P − T along its tangent.
#include "entities/trace/foot_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "entities/circle.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "platform/math_constants.h"

namespace {

double Len(tagDVT2D v)
{
    return std::hypot(v.x, v.y);
}

CKRVCircle Circle(tagDVT2D c, double r)
{
    CKRVCircle e;
    e.centre = c;
    e.radius = r;
    return e;
}

CKRVOval Ellipse(tagDVT2D c, double a, double b, double rot)
{
    CKRVOval e;
    e.centre = c;
    e.a = a;
    e.b = b;
    e.rot = rot;
    return e;
}

// Gradient direction (the normal) of the ellipse at p, and its implicit value.
tagDVT2D Normal(const CKRVOval& e, tagDVT2D p, double& f)
{
    const double c = std::cos(e.rot), s = std::sin(e.rot);
    const double u = (p.x - e.centre.x) * c + (p.y - e.centre.y) * s,
                 w = (p.y - e.centre.y) * c - (p.x - e.centre.x) * s;
    f = u * u / (e.a * e.a) + w * w / (e.b * e.b) - 1;
    const double gu = u / (e.a * e.a), gw = w / (e.b * e.b);
    return {gu * c - gw * s, gu * s + gw * c};
}

double Cross(tagDVT2D a, tagDVT2D b)
{
    return (a.x * b.y - a.y * b.x) / (Len(a) * Len(b));
}

} // namespace

TEST(FootPoints, CircleAndLineFeet)
{
    const CKRVCircle c = Circle({1, 2}, 5);
    tagDVT2D f;
    double p = 0;
    // From A at distance 8 of the centre: near at 5 towards A (p = 3), far opposite (p = 13).
    EXPECT_NEAR(NearFootOnCurve(c, {9, 2}, {9, 2}, f, p), 3, 1e-12);
    EXPECT_NEAR(f.x, 6, 1e-12);
    EXPECT_NEAR(p, 3, 1e-12);
    EXPECT_NEAR(FarFootOnCurve(c, {9, 2}, {9, 2}, f, p), 13, 1e-12);
    EXPECT_NEAR(f.x, -4, 1e-12);
    EXPECT_NEAR(p, 13, 1e-12);
    // A at the centre, hint on the circle: the hint.
    NearFootOnCurve(c, {1, 2}, {1, 7}, f, p);
    EXPECT_EQ(f, (tagDVT2D{1, 7}));
    // A line: the perpendicular foot on the infinite line, return value 0.
    CKRVLine l;
    l.start = {0, 0};
    l.end = {1, 0};
    EXPECT_EQ(NearFootOnCurve(l, {7, 3}, {0, 0}, f, p), 0);
    EXPECT_EQ(f, (tagDVT2D{7, 0}));
    EXPECT_EQ(p, 3);
}

TEST(FootPoints, EllipseFeetAreNormal)
{
    const CKRVOval e = Ellipse({2, -1}, 8, 3, 0.4);
    const std::vector<tagDVT2D> feet = PerpendicularFeetOnEllipse({12, 6}, {12, 6}, e);
    ASSERT_EQ(feet.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        double f;
        const tagDVT2D n = Normal(e, feet[i], f);
        EXPECT_NEAR(f, 0, 1e-9);
        EXPECT_NEAR(Cross(n, tagDVT2D{12, 6} - feet[i]), 0, 1e-9);
    }
    EXPECT_LT(Len(tagDVT2D{12, 6} - feet[0]), Len(tagDVT2D{12, 6} - feet[1]));
    EXPECT_TRUE(PerpendicularFeetOnEllipse({12, 6}, {12, 6}, CKRVLine{}).empty());
}

TEST(FootPoints, TangentPointsOnConics)
{
    const CKRVCircle c = Circle({0, 0}, 5);
    const std::optional<tagDVT2D> t = TangentPointsFromPoint({10, 0}, {3, 4}, c);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->x, 2.5, 1e-6);
    EXPECT_NEAR(t->y, std::sqrt(18.75), 1e-6);

    const CKRVOval e = Ellipse({1, 1}, 8, 4, 0.3);
    for (tagDVT2D pick : {tagDVT2D{1, 6}, tagDVT2D{1, -4}}) {
        const tagDVT2D p{15, 5};
        const std::optional<tagDVT2D> q = TangentPointsFromPoint(p, pick, e);
        ASSERT_TRUE(q);
        double f;
        const tagDVT2D n = Normal(e, *q, f);
        EXPECT_NEAR(f, 0, 1e-6);
        EXPECT_NEAR(Dot(n, p - *q) / (Len(n) * Len(p - *q)), 0, 1e-6); // P − T along the tangent
    }
    // From inside: no tangent.
    EXPECT_FALSE(TangentPointsFromPoint({0.5, 0}, {3, 4}, c));
    // On the circle: a second point of the tangent there.
    const std::optional<tagDVT2D> s = TangentPointsFromPoint({3, 4}, {3, 4}, c);
    ASSERT_TRUE(s);
    EXPECT_NEAR(Dot(*s - tagDVT2D{3, 4}, tagDVT2D{3, 4}), 0, 1e-9);
    EXPECT_GT(Len(*s - tagDVT2D{3, 4}), 1e-3);

    tagDVT2D out;
    ASSERT_EQ(TangentPointFromStart({10, 0}, {3, -4}, c, out), 1);
    EXPECT_NEAR(out.y, -std::sqrt(18.75), 1e-6);
    CKRVLine l;
    l.end = {1, 1};
    ASSERT_EQ(TangentPointFromStart({4, 0}, {0, 0}, l, out), 1);
    EXPECT_NEAR(out.x, 2, 1e-12);
    EXPECT_EQ(TangentPointFromStart({3, 3}, {0, 0}, l, out), 0);
}

TEST(FootPoints, TangentPointOnASpline)
{
    CKRVPolyLine poly;
    for (int i = 0; i <= 8; ++i)
        poly.vertices.push_back({10 * std::cos(i * kPi / 8), 10 * std::sin(i * kPi / 8)});
    std::unique_ptr<CKRVNurbs> c(CreateNurbsFromCurve(poly));
    const tagDVT2D p{30, 5};
    const std::optional<tagDVT2D> q = NurbsFootPoint(p, {0, 10}, *c);
    ASSERT_TRUE(q);
    // Near a half circle of radius 10: the tangent point sees P at a right angle from the centre.
    EXPECT_NEAR(Len(*q), 10, 0.05);
    EXPECT_NEAR(Dot(*q, p - *q) / (Len(*q) * Len(p - *q)), 0, 0.02);
    tagDVT2D foot;
    ASSERT_EQ(c->FootPointFrom({0, 20}, {0, 10}, foot), 1);
    EXPECT_NEAR(foot.x, 0, 0.05);
}
