// The tangent-circle solvers of the arc and circle input against
// independent checks: the distance from the solved centre to each element,
// measured here (point–line distance; |d − (R ± r)| for circles; the
// stationary distances of an ellipse found by dense sampling and
// bisection), equals the radius, and the through points lie on the circle.
// Random cases are built in a canonical frame and moved by a random rigid
// motion with a fixed seed; hand-computed cases pin the choice among
// several solutions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "entities/arc.h"
#include "entities/arrow.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "operations/draw/tangent_solvers.h"

namespace {

constexpr double kTight = 1e-9;
// Ellipse tangency: the kernel iterates and the check samples, so both
// settle a little looser.
constexpr double kEllipse = 1e-6;

double Len(tagDVT2D v)
{
    return std::hypot(v.x, v.y);
}

double LineDistance(tagDVT2D p, tagDVT2D a, tagDVT2D b)
{
    const tagDVT2D d = b - a, w = p - a;
    return std::fabs(d.x * w.y - d.y * w.x) / Len(d);
}

// How far the circle (c, r) is from touching the circle (C, R), outside or
// inside.
double CircleTouchError(tagDVT2D c, double r, tagDVT2D centre, double radius)
{
    const double d = Len(c - centre);
    return std::min(std::fabs(d - (radius + r)), std::fabs(d - std::fabs(radius - r)));
}

tagDVT2D EllipsePoint(tagDVT2D centre, double a, double b, double rot, double t)
{
    const double x = a * std::cos(t), y = b * std::sin(t);
    return {centre.x + x * std::cos(rot) - y * std::sin(rot),
            centre.y + x * std::sin(rot) + y * std::cos(rot)};
}

// The distances from p at which the ellipse's normal passes through p (the
// stationary points of |E(t) − p|); the one nearest r is compared.
double EllipseTouchError(tagDVT2D p, double r, tagDVT2D centre, double a, double b, double rot)
{
    auto slope = [&](double t) {
        const tagDVT2D e = EllipsePoint(centre, a, b, rot, t);
        const double h = 1e-7;
        const tagDVT2D de = (1 / (2 * h)) * (EllipsePoint(centre, a, b, rot, t + h) -
                                             EllipsePoint(centre, a, b, rot, t - h));
        return (e.x - p.x) * de.x + (e.y - p.y) * de.y;
    };
    const int n = 4096;
    double best = 1e300;
    for (int i = 0; i < n; ++i) {
        double t0 = 2 * M_PI * i / n, t1 = 2 * M_PI * (i + 1) / n;
        double g0 = slope(t0), g1 = slope(t1);
        if ((g0 > 0) == (g1 > 0))
            continue;
        for (int k = 0; k < 80; ++k) {
            const double tm = 0.5 * (t0 + t1), gm = slope(tm);
            if ((gm > 0) == (g0 > 0))
                t0 = tm, g0 = gm;
            else
                t1 = tm;
        }
        const double d = Len(EllipsePoint(centre, a, b, rot, 0.5 * (t0 + t1)) - p);
        best = std::min(best, std::fabs(d - r));
    }
    return best;
}

// A rigid motion of the canonical frame.
struct Motion {
    double angle = 0;
    tagDVT2D shift;
    tagDVT2D operator()(tagDVT2D p) const
    {
        return {shift.x + p.x * std::cos(angle) - p.y * std::sin(angle),
                shift.y + p.x * std::sin(angle) + p.y * std::cos(angle)};
    }
};

class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}
    double operator()(double lo, double hi)
    {
        return std::uniform_real_distribution<double>(lo, hi)(engine_);
    }
    Motion NextMotion() { return {(*this)(0, 2 * M_PI), {(*this)(-50, 50), (*this)(-50, 50)}}; }

private:
    std::mt19937 engine_;
};

std::unique_ptr<CKRVLine> MakeLine(tagDVT2D a, tagDVT2D b)
{
    auto l = std::make_unique<CKRVLine>();
    l->start = a, l->end = b;
    return l;
}

std::unique_ptr<CKRVCline> MakeCline(tagDVT2D a, tagDVT2D b)
{
    auto l = std::make_unique<CKRVCline>();
    l->first = a, l->second = b;
    return l;
}

std::unique_ptr<CKRVCircle> MakeCircle(tagDVT2D c, double r)
{
    auto e = std::make_unique<CKRVCircle>();
    e->centre = c, e->radius = r;
    return e;
}

// A quarter of the circle: the solvers take it whole.
std::unique_ptr<CKRVArc> MakeArc(tagDVT2D c, double r)
{
    auto e = std::make_unique<CKRVArc>();
    e->centre = c, e->radius = r;
    e->start = {c.x + r, c.y};
    e->end = {c.x, c.y + r};
    return e;
}

std::unique_ptr<CKRVOval> MakeOval(tagDVT2D c, double a, double b, double rot)
{
    auto e = std::make_unique<CKRVOval>();
    e->centre = c, e->a = a, e->b = b, e->rot = rot;
    return e;
}

std::unique_ptr<CKRVEarc> MakeEarc(tagDVT2D c, double a, double b, double rot)
{
    auto e = std::make_unique<CKRVEarc>();
    e->centre = c, e->a = a, e->b = b, e->rot = rot;
    e->start = EllipsePoint(c, a, b, rot, 0.2);
    e->end = EllipsePoint(c, a, b, rot, 1.2);
    return e;
}

std::unique_ptr<CKRVPolyLine> MakePoly(std::vector<tagDVT2D> v, int open)
{
    auto e = std::make_unique<CKRVPolyLine>();
    e->vertices = std::move(v);
    e->open = open;
    return e;
}

// An element of the canonical frame with the touch error of a circle
// against it.
struct Element {
    std::unique_ptr<CKRsVt> entity;
    std::function<double(tagDVT2D, double)> touchError;
};

enum class Kind { Line, Cline, Circle, Arc, Polyline, Oval, Earc };
constexpr Kind kAllKinds[] = {Kind::Line,     Kind::Cline, Kind::Circle, Kind::Arc,
                              Kind::Polyline, Kind::Oval,  Kind::Earc};

const char* KindName(Kind k)
{
    static const char* const names[] = {"line",     "cline", "circle", "arc",
                                        "polyline", "oval",  "earc"};
    return names[static_cast<int>(k)];
}

// The element of kind k in the canonical frame, lying along the x axis
// near (0, 0) with its outside toward +y, moved by m; `pick` is its point
// at x (moved too).
Element MakeAlongX(Kind k, const Motion& m, Random& rnd, double x, tagDVT2D& pick)
{
    switch (k) {
    case Kind::Line:
    case Kind::Cline: {
        const tagDVT2D a = m({-30, 0}), b = m({30, 0});
        pick = m({x, 0});
        Element e;
        if (k == Kind::Line)
            e.entity = MakeLine(a, b);
        else
            e.entity = MakeCline(a, b);
        e.touchError = [a, b](tagDVT2D c, double r) {
            return std::fabs(LineDistance(c, a, b) - r);
        };
        return e;
    }
    case Kind::Polyline: {
        // The picked run along the x axis; its neighbours turn away below.
        const tagDVT2D a = m({-30, 0}), b = m({30, 0});
        pick = m({x, 0});
        Element e;
        e.entity = MakePoly({m({-40, -30}), a, b, m({40, -30})}, 1);
        e.touchError = [a, b](tagDVT2D c, double r) {
            return std::fabs(LineDistance(c, a, b) - r);
        };
        return e;
    }
    case Kind::Circle:
    case Kind::Arc: {
        const double radius = rnd(20, 40);
        const tagDVT2D c = m({0, -radius});
        const double t = x / radius;
        pick = m({radius * std::sin(t), -radius + radius * std::cos(t)});
        Element e;
        if (k == Kind::Circle)
            e.entity = MakeCircle(c, radius);
        else
            e.entity = MakeArc(c, radius);
        e.touchError = [c, radius](tagDVT2D p, double r) {
            return CircleTouchError(p, r, c, radius);
        };
        return e;
    }
    case Kind::Oval:
    case Kind::Earc: {
        const double a = rnd(25, 40), b = rnd(12, 20);
        const tagDVT2D c = m({0, -b});
        const double rot = m.angle;
        const double t = M_PI / 2 - x / a;
        pick = EllipsePoint(c, a, b, rot, t);
        Element e;
        if (k == Kind::Oval)
            e.entity = MakeOval(c, a, b, rot);
        else
            e.entity = MakeEarc(c, a, b, rot);
        e.touchError = [c, a, b, rot](tagDVT2D p, double r) {
            return EllipseTouchError(p, r, c, a, b, rot);
        };
        return e;
    }
    }
    return {};
}

double Tolerance(Kind k)
{
    return k == Kind::Oval || k == Kind::Earc ? kEllipse : kTight;
}

// ------------------------------------------------------------------ random

TEST(TangentSolversRandom, RadiusThroughPointTouchesEveryKind)
{
    Random rnd(1201);
    for (const Kind kind : kAllKinds)
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(testing::Message() << KindName(kind) << " case " << i);
            const Motion m = rnd.NextMotion();
            tagDVT2D pick{};
            const Element e = MakeAlongX(kind, m, rnd, rnd(-2, 2), pick);
            const double r = rnd(3, 8);
            const tagDVT2D through = m({rnd(-2, 2), rnd(0.5, 1.5) * r});
            tagDVT2D centre{};
            ASSERT_TRUE(SolveRadiusTangentPoint(r, pick, through, e.entity.get(), centre));
            EXPECT_NEAR(Len(centre - through), r, kTight);
            EXPECT_LT(e.touchError(centre, r), Tolerance(kind));
        }
}

TEST(TangentSolversRandom, TwoPointsTouchEveryKind)
{
    Random rnd(1202);
    for (const Kind kind : kAllKinds)
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(testing::Message() << KindName(kind) << " case " << i);
            const Motion m = rnd.NextMotion();
            tagDVT2D pick{};
            const Element e = MakeAlongX(kind, m, rnd, rnd(-1, 1), pick);
            const tagDVT2D p0 = m({rnd(-6, -3), rnd(2, 6)}), p1 = m({rnd(3, 6), rnd(2, 6)});
            tagDVT2D centre{};
            double r = 0;
            ASSERT_TRUE(SolveTwoPointsTangent(p0, p1, pick, e.entity.get(), centre, r));
            EXPECT_NEAR(Len(centre - p0), r, kTight);
            EXPECT_NEAR(Len(centre - p1), r, kTight);
            EXPECT_LT(e.touchError(centre, r), Tolerance(kind));
        }
}

// Two elements: the first along the x axis, the second along a line
// turned by 70° … 110° through (0, 0); the circle sits in the wedge
// between them.
struct Pair {
    Element first, second;
    tagDVT2D pick1, pick2;
};

Pair MakeWedge(Kind k1, Kind k2, const Motion& m, Random& rnd, double along)
{
    Pair p;
    p.first = MakeAlongX(k1, m, rnd, along, p.pick1);
    const double turn = rnd(70, 110) * M_PI / 180;
    // The second frame: turned about (0, 0) so that its outside faces the
    // first element's +x side.
    const Motion inner{turn - M_PI, {0, 0}};
    const Motion second{m.angle + inner.angle, m(inner({0, 0}))};
    p.second = MakeAlongX(k2, second, rnd, -along, p.pick2);
    return p;
}

TEST(TangentSolversRandom, RadiusTwoElementsInTheWedge)
{
    Random rnd(1203);
    for (const Kind k1 : kAllKinds)
        for (const Kind k2 : {Kind::Line, Kind::Circle, Kind::Polyline, Kind::Oval}) {
            SCOPED_TRACE(testing::Message() << KindName(k1) << " + " << KindName(k2));
            const Motion m = rnd.NextMotion();
            const Pair w = MakeWedge(k1, k2, m, rnd, 4);
            const double r = rnd(2, 3);
            tagDVT2D centre{};
            ASSERT_TRUE(SolveRadiusTwoTangents(r, w.pick1, w.pick2, w.first.entity.get(),
                                               w.second.entity.get(), centre));
            EXPECT_LT(w.first.touchError(centre, r), Tolerance(k1));
            EXPECT_LT(w.second.touchError(centre, r), Tolerance(k2));
        }
}

TEST(TangentSolversRandom, PointAndTwoElementsInTheWedge)
{
    Random rnd(1204);
    for (const Kind k1 : kAllKinds)
        for (const Kind k2 : {Kind::Line, Kind::Circle, Kind::Polyline, Kind::Oval}) {
            SCOPED_TRACE(testing::Message() << KindName(k1) << " + " << KindName(k2));
            const Motion m = rnd.NextMotion();
            const Pair w = MakeWedge(k1, k2, m, rnd, 4);
            // Inside the wedge, off both elements.
            const tagDVT2D through = m({rnd(3, 5), rnd(3, 5)});
            tagDVT2D centre{};
            double r = 0;
            ASSERT_TRUE(SolveTwoTangentsPoint(w.pick1, w.pick2, through, w.first.entity.get(),
                                              w.second.entity.get(), centre, r));
            EXPECT_NEAR(Len(centre - through), r, kTight);
            EXPECT_LT(w.first.touchError(centre, r), Tolerance(k1));
            EXPECT_LT(w.second.touchError(centre, r), Tolerance(k2));
        }
}

TEST(TangentSolversRandom, ThreeLinesGiveTheIncircle)
{
    Random rnd(1205);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const Motion m = rnd.NextMotion();
        const tagDVT2D a = m({0, 0}), b = m({rnd(15, 25), 0}), c = m({rnd(2, 12), rnd(10, 20)});
        // The incircle by its weighted-vertex formula.
        const double la = Len(b - c), lb = Len(c - a), lc = Len(a - b), s = la + lb + lc;
        const tagDVT2D in = (1 / s) * (la * a + lb * b + lc * c);
        const double area = std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        const double rin = 2 * area / s;
        // Each side a line, a construction line or a one-segment polyline
        // in turn; the picks where the incircle touches.
        auto foot = [&](tagDVT2D p, tagDVT2D q) {
            const tagDVT2D d = q - p;
            const double t = ((in.x - p.x) * d.x + (in.y - p.y) * d.y) / (d.x * d.x + d.y * d.y);
            return p + t * d;
        };
        const tagDVT2D k1 = foot(a, b), k2 = foot(b, c), k3 = foot(c, a);
        std::unique_ptr<CKRsVt> e1 = MakeLine(a, b), e2 = MakeCline(b, c), e3 = MakePoly({c, a}, 1);
        tagDVT2D centre{};
        double r = 0;
        ASSERT_TRUE(SolveThreeTangents(k1 + 0.3 * (a - k1), k2, k3, e1.get(), e2.get(), e3.get(),
                                       centre, r));
        EXPECT_NEAR(centre.x, in.x, 1e-6);
        EXPECT_NEAR(centre.y, in.y, 1e-6);
        EXPECT_NEAR(r, rin, 1e-6);
    }
}

TEST(TangentSolversRandom, ThreeCirclesTouchEachOne)
{
    Random rnd(1206);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const Motion m = rnd.NextMotion();
        tagDVT2D c[3];
        double rr[3];
        std::unique_ptr<CKRsVt> e[3];
        tagDVT2D pick[3];
        for (int j = 0; j < 3; ++j) {
            const double t = 2 * M_PI * j / 3 + rnd(-0.2, 0.2);
            rr[j] = rnd(2, 4);
            c[j] = m({12 * std::cos(t), 12 * std::sin(t)});
            const tagDVT2D toward = m({0, 0}) - c[j];
            pick[j] = c[j] + (rr[j] / Len(toward)) * toward;
            e[j] = j == 1 ? std::unique_ptr<CKRsVt>(MakeArc(c[j], rr[j]))
                          : std::unique_ptr<CKRsVt>(MakeCircle(c[j], rr[j]));
        }
        tagDVT2D centre{};
        double r = 0;
        ASSERT_TRUE(SolveThreeTangents(pick[0], pick[1], pick[2], e[0].get(), e[1].get(),
                                       e[2].get(), centre, r));
        for (int j = 0; j < 3; ++j)
            EXPECT_LT(CircleTouchError(centre, r, c[j], rr[j]), kTight) << "circle " << j;
    }
}

TEST(TangentSolversRandom, AboutACentreTouchesEveryKind)
{
    Random rnd(1207);
    for (const Kind kind : kAllKinds)
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(testing::Message() << KindName(kind) << " case " << i);
            const Motion m = rnd.NextMotion();
            tagDVT2D pick{};
            const Element e = MakeAlongX(kind, m, rnd, rnd(-2, 2), pick);
            const tagDVT2D centre = m({rnd(-3, 3), rnd(2, 8)});
            double r = 0;
            tagDVT2D touch{};
            ASSERT_TRUE(TouchingRadiusAboutCentre(centre, pick, e.entity.get(), r, touch));
            EXPECT_NEAR(Len(touch - centre), r, kTight);
            EXPECT_LT(e.touchError(centre, r), Tolerance(kind));
            // The candidate nearest the click: the near side (the far one
            // lies 24 mm or more away).
            EXPECT_LT(Len(touch - pick), 12);
        }
}

// ----------------------------------------------------------- hand-computed

TEST(TangentSolversHand, RadiusFiveThroughZeroTenTouchingTheXAxis)
{
    const auto axis = MakeLine({-20, 0}, {20, 0});
    tagDVT2D centre{};
    ASSERT_TRUE(SolveRadiusTangentPoint(5, {0, 0}, {0, 10}, axis.get(), centre));
    EXPECT_NEAR(centre.x, 0, kTight);
    EXPECT_NEAR(centre.y, 5, kTight);
}

TEST(TangentSolversHand, ThroughTwoPointsTouchingTheXAxis)
{
    // (0, k) with 16 + (k − 2)² = k²: k = 5.
    const auto axis = MakeCline({-20, 0}, {20, 0});
    tagDVT2D centre{};
    double r = 0;
    ASSERT_TRUE(SolveTwoPointsTangent({-4, 2}, {4, 2}, {0, 0}, axis.get(), centre, r));
    EXPECT_NEAR(centre.x, 0, 1e-9);
    EXPECT_NEAR(centre.y, 5, 1e-9);
    EXPECT_NEAR(r, 5, 1e-9);
}

TEST(TangentSolversHand, RadiusTwoInTheCornerOfTheAxes)
{
    const auto x = MakeLine({-20, 0}, {20, 0}), y = MakeLine({0, -20}, {0, 20});
    tagDVT2D centre{};
    ASSERT_TRUE(SolveRadiusTwoTangents(2, {3, 0}, {0, 3}, x.get(), y.get(), centre));
    EXPECT_NEAR(centre.x, 2, kTight);
    EXPECT_NEAR(centre.y, 2, kTight);
}

TEST(TangentSolversHand, ThroughAPointInTheCornerPicksDecide)
{
    // (k, k) through (1, 2): k² − 6k + 5 = 0, k = 1 or 5.
    const auto x = MakeLine({-20, 0}, {20, 0}), y = MakeLine({0, -20}, {0, 20});
    const struct {
        tagDVT2D k1, k2;
        double expected;
    } cases[] = {{{1, 0}, {0, 1}, 1}, {{5, 0}, {0, 5}, 5}};
    for (const auto& c : cases) {
        tagDVT2D centre{};
        double r = 0;
        ASSERT_TRUE(SolveTwoTangentsPoint(c.k1, c.k2, {1, 2}, x.get(), y.get(), centre, r));
        EXPECT_NEAR(centre.x, c.expected, 1e-9);
        EXPECT_NEAR(centre.y, c.expected, 1e-9);
        EXPECT_NEAR(r, c.expected, 1e-9);
    }
}

TEST(TangentSolversHand, ThreeSidesOfTheThreeFourFiveTriangle)
{
    const auto a = MakeLine({0, 0}, {4, 0}), b = MakeLine({0, 0}, {0, 3}),
               c = MakeLine({4, 0}, {0, 3});
    tagDVT2D centre{};
    double r = 0;
    ASSERT_TRUE(
        SolveThreeTangents({1, 0}, {0, 1}, {2.4, 1.2}, a.get(), b.get(), c.get(), centre, r));
    EXPECT_NEAR(centre.x, 1, 1e-9);
    EXPECT_NEAR(centre.y, 1, 1e-9);
    EXPECT_NEAR(r, 1, 1e-9);
}

TEST(TangentSolversHand, AboutACentreOutsideACircleNearOrFar)
{
    // Centre (0, 0), circle about (10, 0) of radius 3: touch at x = 7 or 13.
    const auto circle = MakeCircle({10, 0}, 3);
    const auto arc = MakeArc({10, 0}, 3);
    const struct {
        const CKRsVt* element;
        tagDVT2D click;
        double radius;
    } cases[] = {{circle.get(), {7, 1}, 7},
                 {circle.get(), {13, 1}, 13},
                 {arc.get(), {12.5, -2}, 13},
                 {arc.get(), {8, 2}, 7}};
    for (const auto& c : cases) {
        double r = 0;
        tagDVT2D touch{};
        ASSERT_TRUE(TouchingRadiusAboutCentre({0, 0}, c.click, c.element, r, touch));
        EXPECT_NEAR(r, c.radius, kTight);
        EXPECT_NEAR(touch.x, c.radius, kTight);
        EXPECT_NEAR(touch.y, 0, kTight);
    }
}

TEST(TangentSolversHand, AboutACentreOnLinesAndAStraightSpline)
{
    const auto line = MakeLine({0, 10}, {1, 10});
    const auto cline = MakeCline({3, -1}, {3, 1});
    auto spline = std::make_unique<CKRVNurbs>();
    spline->fitPoints = {{-5, -4}, {5, -4}};
    spline->fitCount = 2;
    // Lines count whole, beyond their ends.
    const struct {
        const CKRsVt* element;
        double radius;
        tagDVT2D touch;
    } cases[] = {{line.get(), 10, {0, 10}}, {cline.get(), 3, {3, 0}}, {spline.get(), 4, {0, -4}}};
    for (const auto& c : cases) {
        double r = 0;
        tagDVT2D touch{};
        ASSERT_TRUE(TouchingRadiusAboutCentre({0, 0}, {50, 50}, c.element, r, touch));
        EXPECT_NEAR(r, c.radius, kTight);
        EXPECT_NEAR(touch.x, c.touch.x, kTight);
        EXPECT_NEAR(touch.y, c.touch.y, kTight);
    }
}

// ------------------------------------------------------------- edge cases

TEST(TangentSolversPolyline, ClosedUsesItsClosingSegmentOpenNever)
{
    // The square's closing segment runs down x = 0. Radius 2 through
    // (3, 3), picked at (0, 5): the foot on the closing segment's line lies
    // nearest (3, 3), so the circle touches x = 0 (centre x = 2). Open, the
    // first of the equally near bottom and top lines wins: y = 0, centre
    // y = 2.
    const std::vector<tagDVT2D> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const auto closed = MakePoly(square, 0), open = MakePoly(square, 1);
    tagDVT2D centre{};
    ASSERT_TRUE(SolveRadiusTangentPoint(2, {0, 5}, {3, 3}, closed.get(), centre));
    EXPECT_NEAR(centre.x, 2, kTight);
    EXPECT_NEAR(Len(centre - tagDVT2D{3, 3}), 2, kTight);
    ASSERT_TRUE(SolveRadiusTangentPoint(2, {0, 5}, {3, 3}, open.get(), centre));
    EXPECT_NEAR(centre.y, 2, kTight);
    EXPECT_NEAR(Len(centre - tagDVT2D{3, 3}), 2, kTight);

    // About a centre: the closing segment's foot is a candidate only when
    // closed.
    double r = 0;
    tagDVT2D touch{};
    ASSERT_TRUE(TouchingRadiusAboutCentre({2, 5}, {0, 5}, closed.get(), r, touch));
    EXPECT_NEAR(r, 2, kTight);
    ASSERT_TRUE(TouchingRadiusAboutCentre({2, 5}, {0, 5}, open.get(), r, touch));
    EXPECT_NEAR(r, 5, kTight); // the foot (2, 0) or (2, 10)
}

TEST(TangentSolversPolyline, TwoPointsChooseBySegmentFootNearThePick)
{
    // Through (4, 2) and (−4, 2), the pick on the bottom segment (y = 0)
    // of a closed square about the origin: the circle of the hand case.
    const auto square = MakePoly({{-10, 0}, {10, 0}, {10, 20}, {-10, 20}}, 0);
    tagDVT2D centre{};
    double r = 0;
    ASSERT_TRUE(SolveTwoPointsTangent({-4, 2}, {4, 2}, {0, 0}, square.get(), centre, r));
    EXPECT_NEAR(centre.x, 0, 1e-9);
    EXPECT_NEAR(centre.y, 5, 1e-9);
    EXPECT_NEAR(r, 5, 1e-9);
}

TEST(TangentSolversPolyline, ThreeTangentsReduceEachPolylineToItsPickedSegment)
{
    // The 3-4-5 triangle's sides, each inside a polyline whose other
    // segments run far away; its incircle is (1, 1), radius 1.
    const auto p1 = MakePoly({{-20, 30}, {-20, 0}, {4, 0}}, 1); // picked on y = 0
    const auto p2 = MakePoly({{0, 3}, {0, -30}, {40, -30}}, 1); // picked on x = 0
    const auto p3 = MakePoly({{30, 30}, {4, 0}, {0, 3}}, 1);    // picked on the slope
    const auto line2 = MakeLine({0, -5}, {0, 5});
    const struct {
        const CKRsVt* second;
    } cases[] = {{p2.get()}, {line2.get()}};
    for (const auto& c : cases) {
        tagDVT2D centre{};
        double r = 0;
        ASSERT_TRUE(SolveThreeTangents({1, 0}, {0, 1}, {2.4, 1.2}, p1.get(), c.second, p3.get(),
                                       centre, r));
        EXPECT_NEAR(centre.x, 1, 1e-9);
        EXPECT_NEAR(centre.y, 1, 1e-9);
        EXPECT_NEAR(r, 1, 1e-9);
    }
}

TEST(TangentSolversFailure, KindsThatCannotBeTouchedAndNullFailEveryRoutine)
{
    auto text = std::make_unique<CKRVText>();
    auto fill = std::make_unique<CKRVFill>();
    auto arrow = std::make_unique<CKRVArrow>();
    arrow->first = {0, 0};
    auto dim = std::make_unique<CKRVDiml>();
    const auto line = MakeLine({-20, 0}, {20, 0});
    const CKRsVt* const bad[] = {text.get(), fill.get(), arrow.get(), dim.get(), nullptr};
    for (const CKRsVt* e : bad) {
        SCOPED_TRACE(e ? e->GetType() : 0);
        tagDVT2D centre{}, touch{};
        double r = 0;
        EXPECT_FALSE(TouchingRadiusAboutCentre({0, 5}, {0, 0}, e, r, touch));
        EXPECT_FALSE(SolveRadiusTangentPoint(5, {0, 0}, {0, 10}, e, centre));
        EXPECT_FALSE(SolveTwoPointsTangent({-4, 2}, {4, 2}, {0, 0}, e, centre, r));
        EXPECT_FALSE(SolveTwoTangentsPoint({0, 0}, {0, 0}, {1, 2}, line.get(), e, centre, r));
        EXPECT_FALSE(SolveTwoTangentsPoint({0, 0}, {0, 0}, {1, 2}, e, line.get(), centre, r));
        EXPECT_FALSE(SolveRadiusTwoTangents(2, {3, 0}, {0, 0}, line.get(), e, centre));
        EXPECT_FALSE(
            SolveThreeTangents({1, 0}, {0, 1}, {2, 1}, line.get(), line.get(), e, centre, r));
    }
}

TEST(TangentSolversFailure, NoCircleFoundFails)
{
    // Radius 2 cannot touch two circles 100 apart.
    const auto c1 = MakeCircle({0, 0}, 1), c2 = MakeCircle({100, 0}, 1);
    tagDVT2D centre{};
    EXPECT_FALSE(SolveRadiusTwoTangents(2, {1, 0}, {99, 0}, c1.get(), c2.get(), centre));
    // Both through points on the line: no circle touches it elsewhere.
    const auto axis = MakeLine({-20, 0}, {20, 0});
    double r = 0;
    EXPECT_FALSE(SolveTwoPointsTangent({-4, 0}, {4, 0}, {0, 0}, axis.get(), centre, r));
    // A polyline without a segment.
    const auto dot = MakePoly({{1, 1}}, 1);
    tagDVT2D touch{};
    EXPECT_FALSE(TouchingRadiusAboutCentre({0, 0}, {1, 1}, dot.get(), r, touch));
    EXPECT_FALSE(SolveRadiusTangentPoint(1, {1, 1}, {0, 0}, dot.get(), centre));
}

} // namespace
