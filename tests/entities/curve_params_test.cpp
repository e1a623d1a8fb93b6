// Curve parameters, the trim side test and segment crossings of the
// plain curve kinds, against angles and ratios worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "tests/entities/entity_shapes.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi_ = 2 * kHalfPi;

std::unique_ptr<CKRVCircle> Circle(double r)
{
    auto c = std::make_unique<CKRVCircle>();
    c->radius = r;
    return c;
}

// Radius 10 about the origin. Flag 0: from (10, 0) clockwise to (0, −10);
// flag 1: from (10, 0) counter-clockwise to (0, 10).
std::unique_ptr<CKRVArc> QuarterArc(int direction)
{
    auto a = std::make_unique<CKRVArc>();
    a->radius = 10;
    a->start = {10, 0};
    a->end = direction ? tagDVT2D{0, 10} : tagDVT2D{0, -10};
    a->direction = direction;
    return a;
}

std::unique_ptr<CKRVOval> Ellipse(double rot)
{
    auto e = std::make_unique<CKRVOval>();
    e->a = 10;
    e->b = 5;
    e->rot = rot;
    return e;
}

std::unique_ptr<CKRVPolyLine> Poly(std::vector<tagDVT2D> v, int open)
{
    auto p = std::make_unique<CKRVPolyLine>();
    p->vertices = std::move(v);
    p->open = open;
    return p;
}

} // namespace

TEST(CurveParams, ParamOfPoint)
{
    const double r = std::sqrt(0.5) * 10;
    struct Case {
        const char* what;
        std::unique_ptr<CKRsVt> e;
        tagDVT2D q;
        double t;
    } const cases[] = {
        {"line, off the line", Line(0, 0, 10, 0), {2.5, 7}, 0.25},
        {"line, beyond the end", Line(0, 0, 10, 0), {15, 0}, 1.5},
        {"line, before the start", Line(0, 0, 10, 0), {-5, 3}, -0.5},
        {"line, degenerate", Line(1, 1, 1, 1), {5, 5}, 0},
        {"circle, up", Circle(5), {0, 5}, kHalfPi},
        {"circle, down", Circle(5), {0, -5}, 3 * kHalfPi},
        {"arc, lower right", QuarterArc(0), {r, -r}, 7 * kPi_ / 4},
        {"ellipse, minor axis", Ellipse(0), {0, 5}, kHalfPi},
        {"ellipse, off the curve", Ellipse(0), {-30, 0}, kPi_},
        // local (4, 4): atan2(4·10, 4·5)
        {"ellipse, eccentric not polar", Ellipse(0), {4, 4}, std::atan2(40.0, 20.0)},
        {"ellipse turned a quarter", Ellipse(kHalfPi), {0, 10}, 0},
        {"polyline of two vertices", Poly({{0, 0}, {0, 4}}, 1), {3, 1}, 0.25},
        {"polyline of three", Poly({{0, 0}, {0, 4}, {4, 4}}, 1), {3, 1}, 0},
        {"text", std::make_unique<CKRVText>(), {3, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.e->ParamOfPoint(c.q), c.t, 1e-12);
    }
}

TEST(CurveParams, ParamDistanceRunsTheKindsOwnWay)
{
    const tagDVT2D up{0, 10}, down{0, -10}, right{10, 0};
    auto line = Line(0, 0, 10, 0);
    const tagDVT2D q{7.5, 3};
    EXPECT_NEAR(line->ParamDistance(0, 0.25, &q), 0.5, 1e-12);
    EXPECT_NEAR(line->ParamDistance(1, 0.25, &q), -0.5, 1e-12);

    auto circle = Circle(10);
    EXPECT_NEAR(circle->ParamDistance(0, 3 * kHalfPi, &right), kHalfPi, 1e-12);
    EXPECT_NEAR(circle->ParamDistance(1, 3 * kHalfPi, &right), 3 * kHalfPi, 1e-12);
    EXPECT_NEAR(circle->ParamDistance(0, 0, nullptr), 2 * kPi_, 1e-12);

    // Forward is from the start to the end for either flag.
    auto cw = QuarterArc(0);
    EXPECT_NEAR(cw->ParamDistance(0, 0, &down), kHalfPi, 1e-12);
    EXPECT_NEAR(cw->ParamDistance(1, 0, &down), 3 * kHalfPi, 1e-12);
    auto ccw = QuarterArc(1);
    EXPECT_NEAR(ccw->ParamDistance(0, 0, &up), kHalfPi, 1e-12);
    // Just short of the start stays just below zero rather than a turn.
    const tagDVT2D nearlyStart{10 * std::cos(-5e-7), 10 * std::sin(-5e-7)};
    EXPECT_NEAR(ccw->ParamDistance(0, 0, &nearlyStart) - 2 * kPi_, -5e-7, 1e-9);
    const tagDVT2D behind{10 * std::cos(-1e-3), 10 * std::sin(-1e-3)};
    EXPECT_NEAR(ccw->ParamDistance(0, 0, &behind), 2 * kPi_ - 1e-3, 1e-9);
}

TEST(CurveParams, TrimSideTest)
{
    struct Case {
        const char* what;
        std::unique_ptr<CKRsVt> e;
        tagDVT2D p, q;
        int inside, reverse;
    } const cases[] = {
        {"line, forward inside", Line(0, 0, 10, 0), {2, 0}, {6, 0}, 1, 0},
        {"line, backward inside", Line(0, 0, 10, 0), {8, 0}, {6, 0}, 1, 1},
        {"line, beyond the end", Line(0, 0, 10, 0), {2, 0}, {12, 0}, 0, 0},
        {"line, at the end", Line(0, 0, 10, 0), {2, 0}, {10, 0}, 0, 0},
        {"arc, forward inside", QuarterArc(0), {10, 0}, {7, -7}, 1, 0},
        {"arc, outside its sweep", QuarterArc(0), {10, 0}, {0, 10}, 0, 0},
        {"arc, backward", QuarterArc(0), {1, -9}, {9, -1}, 1, 1},
        {"circle, short way forward", Circle(5), {5, 0}, {0, 5}, 1, 0},
        {"circle, short way backward", Circle(5), {5, 0}, {0, -5}, 1, 1},
        {"ellipse, short way backward", Ellipse(0), {-10, 0}, {0, 5}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int reverse = -1;
        EXPECT_EQ(c.e->TrimSideTest(c.p, c.q, reverse), c.inside);
        EXPECT_EQ(reverse, c.reverse);
    }
}

TEST(CurveParams, IntersectSegment)
{
    struct Case {
        const char* what;
        std::unique_ptr<CKRsVt> e;
        tagDVT2D s0, s1;
        int bounded, count;
        tagDVT2D first;
    } const cases[] = {
        {"line across", Line(0, 0, 10, 0), {5, -1}, {5, 1}, 1, 1, {5, 0}},
        {"line, beyond its end", Line(0, 0, 10, 0), {12, -1}, {12, 1}, 1, 0, {}},
        {"line's carrier", Line(0, 0, 10, 0), {12, -1}, {12, 1}, 0, 1, {12, 0}},
        {"line, parallel", Line(0, 0, 10, 0), {0, 1}, {10, 1}, 0, 0, {}},
        {"circle, both", Circle(5), {-10, 0}, {10, 0}, 1, 2, {}},
        {"circle, one on the segment", Circle(5), {0, 0}, {10, 0}, 1, 1, {5, 0}},
        {"arc, only its start", QuarterArc(0), {-20, 0}, {20, 0}, 1, 1, {10, 0}},
        {"arc, only its end", QuarterArc(0), {0, 20}, {0, -20}, 1, 1, {0, -10}},
        {"arc's circle", QuarterArc(0), {0, 20}, {0, -20}, 0, 2, {}},
        {"ellipse", Ellipse(0), {0, -20}, {0, 20}, 1, 2, {}},
        {"elliptic arc, its end only", QuarterEllipse(), {0, -20}, {0, 20}, 1, 1, {0, 5}},
        {"elliptic arc, inside its range", QuarterEllipse(), {6, 0}, {6, 20}, 1, 1, {6, 4}},
        {"elliptic arc, opposite quarter", QuarterEllipse(), {-6, 0}, {-6, -20}, 1, 0, {}},
        {"open polyline",
         Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1),
         {-5, 5},
         {15, 5},
         1,
         1,
         {10, 5}},
        {"closed polyline",
         Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0),
         {-5, 5},
         {15, 5},
         1,
         2,
         {10, 5}},
        {"text", std::make_unique<CKRVText>(), {-5, 5}, {15, 5}, 1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tagDVT2D out[4] = {};
        ASSERT_EQ(c.e->IntersectSegment(c.s0, c.s1, out, c.bounded), c.count);
        if (c.count == 1 || c.first.x != 0 || c.first.y != 0) {
            EXPECT_NEAR(out[0].x, c.first.x, 1e-9);
            EXPECT_NEAR(out[0].y, c.first.y, 1e-9);
        }
    }
}
