#include "geometry/ellipse_feet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/conic_intersections.h"
#include "platform/math_constants.h"

TEST(EllipseFeet, QuarticRoots)
{
    const double four[5] = {1, -10, 35, -50, 24}; // (x − 1)(x − 2)(x − 3)(x − 4)
    double r[4];
    ASSERT_EQ(SolveQuarticBairstow(four, r), 4);
    std::sort(r, r + 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r[i], i + 1, 1e-9);
    const double none[5] = {1, 0, 0, 0, 1}; // x⁴ + 1
    EXPECT_EQ(SolveQuarticBairstow(none, r), 0);
    const double two[5] = {1, 0, -5, 0, 4 - 0.0}; // (x² − 1)(x² − 4)
    EXPECT_EQ(SolveQuarticBairstow(two, r), 4);
}

TEST(EllipseFeet, HandComputedFeet)
{
    const MxEllipse e{{0, 0}, 4, 2, 0};
    tagDVT2D f;
    // From (0, 0.1) with the hint above: (0, 2) is nearest the hint, the
    // side foot (4·sqrt(1 − y²/4), y = 4·0.1/(4 − 16)) farthest.
    EllipseFootPoint(e, {4, 0}, {0, 0.1}, {0.5, 3}, f, 0);
    EXPECT_NEAR(f.x, 0, 1e-12);
    EXPECT_NEAR(f.y, 2, 1e-12);
    EllipseFootPoint(e, {4, 0}, {0, 0.1}, {0.5, 3}, f, 1);
    const double y = 0.4 / -12;
    EXPECT_NEAR(f.y, y, 1e-12);
    EXPECT_NEAR(f.x, 4 * std::sqrt(1 - y * y / 4), 1e-12);
    // A point on the ellipse: itself, or the opposite point.
    const tagDVT2D on{4 * std::cos(0.7), 2 * std::sin(0.7)};
    EXPECT_EQ(EllipseFootPoint(e, {4, 0}, on, on, f, 0), 0);
    EXPECT_EQ(f, on);
    EllipseFootPoint(e, {4, 0}, on, on, f, 1);
    EXPECT_NEAR(f.x, -on.x, 1e-12);
    // A circle: along the ray through A.
    const MxEllipse c{{1, 1}, 5, 5, 0.4};
    EXPECT_NEAR(EllipseFootPoint(c, {6, 1}, {9, 1}, {9, 1}, f, 0), 3, 1e-12);
    EXPECT_NEAR(f.x, 6, 1e-12);
    EXPECT_NEAR(EllipseFootPoint(c, {6, 1}, {9, 1}, {9, 1}, f, 1), 13, 1e-12);
    EXPECT_NEAR(f.x, -4, 1e-12);
}

TEST(EllipseFeet, NearestFootIsTheClosestPoint)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> p(-15, 15), ax(1, 10), rot(-3, 3);
    for (int trial = 0; trial < 200; ++trial) {
        const MxEllipse e{{p(rng) / 3, p(rng) / 3}, ax(rng), ax(rng), rot(rng)};
        if (std::fabs(e.a - e.b) < 0.1)
            continue;
        const tagDVT2D a{p(rng), p(rng)};
        tagDVT2D f;
        const double d = EllipseFootPoint(e, e.c, a, a, f, 0);
        // Independent model: the closest of 100000 points of the ellipse.
        double best = 1e300;
        for (int i = 0; i < 100000; ++i) {
            const double t = 2 * kPi * i / 100000, c = std::cos(e.rot), s = std::sin(e.rot);
            const double u = e.a * std::cos(t), w = e.b * std::sin(t);
            best = std::min(best,
                            std::hypot(e.c.x + u * c - w * s - a.x, e.c.y + u * s + w * c - a.y));
        }
        EXPECT_NEAR(d, best, 1e-3) << trial;
        EXPECT_NEAR(std::hypot(f.x - a.x, f.y - a.y), d, 1e-9);
    }
}

namespace {

// Independent model of the nearest point: the ellipse sampled at n
// eccentric angles, every local minimum of the samples refined by golden
// section on its two neighbouring intervals, the least distance kept.
double ModelNearestDistance(const MxEllipse& e, tagDVT2D q)
{
    const double c = std::cos(e.rot), s = std::sin(e.rot);
    const auto dist = [&](double t) {
        const double u = e.a * std::cos(t), w = e.b * std::sin(t);
        return std::hypot(e.c.x + u * c - w * s - q.x, e.c.y + u * s + w * c - q.y);
    };
    constexpr int n = 4000;
    const double step = 2 * kPi / n;
    double sampled[n];
    for (int i = 0; i < n; ++i)
        sampled[i] = dist(step * i);
    double best = 1e300;
    for (int i = 0; i < n; ++i) {
        const double here = sampled[i];
        if (here > sampled[(i + n - 1) % n] || here > sampled[(i + 1) % n])
            continue;
        double lo = step * (i - 1), hi = step * (i + 1);
        const double g = (std::sqrt(5.0) - 1) / 2;
        for (int k = 0; k < 200 && hi - lo > 1e-15; ++k) {
            const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
            if (dist(m1) < dist(m2))
                hi = m2;
            else
                lo = m1;
        }
        best = std::min({best, here, dist((lo + hi) / 2)});
    }
    return best;
}

} // namespace

// Random ellipses and points, inside and outside, against the sampled
// model: the nearest foot is found to 1e-9, lies on the ellipse, and the
// distance returned is its own.
TEST(EllipseFeet, NearestFootMatchesTheSampledModelClosely)
{
    std::mt19937 rng(20240717);
    std::uniform_real_distribution<double> p(-12, 12), ax(0.5, 10), rot(-4, 4);
    int checked = 0;
    for (int trial = 0; trial < 60000; ++trial) {
        const MxEllipse e{{p(rng) / 4, p(rng) / 4}, ax(rng), ax(rng), rot(rng)};
        const tagDVT2D q{p(rng), p(rng)};
        if (std::fabs(e.a - e.b) < 1e-3)
            continue; // the circle branch, exact by construction
        const double model = ModelNearestDistance(e, q);
        tagDVT2D n, f;
        const double d = NearestPointOnEllipse(e, e.c, q, n);
        const double dFoot = EllipseFootPoint(e, e.c, q, q, f, 0);
        const double tolerance = 1e-9 * std::max(1.0, model);
        EXPECT_NEAR(d, model, tolerance) << "nearest, trial " << trial;
        EXPECT_NEAR(dFoot, model, tolerance) << "foot, trial " << trial;
        for (const auto& [point, distance] : {std::pair{n, d}, std::pair{f, dFoot}}) {
            const tagDVT2D l = EllipseToLocal(e, point);
            EXPECT_NEAR(l.x * l.x / (e.a * e.a) + l.y * l.y / (e.b * e.b), 1, 1e-12) << trial;
            EXPECT_NEAR(std::hypot(point.x - q.x, point.y - q.y), distance, 1e-12) << trial;
        }
        ++checked;
    }
    EXPECT_GT(checked, 4900);
}
