// Spline crossings with every kind, against hand-computed points.
#include "entities/nurbs_intersections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "tests/entities/entity_shapes.h"

namespace {

// Returns the spline owned by the caller. An empty list would give null, and the tests dereference
// the result unchecked, so pass at least one point.
std::unique_ptr<CKRVNurbs> Through(std::vector<tagDVT2D> v)
{
    CKRVPolyLine p;
    p.vertices = std::move(v);
    return std::unique_ptr<CKRVNurbs>(CreateNurbsFromCurve(p));
}

// The upper half (y > 0) of the circle of radius r about the origin, run
// from (r, 0) through increasing angle to (−r, 0).
std::unique_ptr<CKRsVt> UpperArc(double r)
{
    auto a = std::make_unique<CKRVArc>();
    a->radius = r;
    a->start = {r, 0};
    a->end = {-r, 0};
    a->direction = 1;
    return a;
}

std::unique_ptr<CKRsVt> Ellipse(double a, double b)
{
    auto e = std::make_unique<CKRVOval>();
    e->a = a;
    e->b = b;
    return e;
}

// The arc runs from (0, −b) through increasing angle to (0, b), so it passes through (a, 0) and
// leaves (−a, 0) to its carrier.
std::unique_ptr<CKRsVt> RightHalfEllipse(double a, double b)
{
    auto e = std::make_unique<CKRVEarc>();
    e->a = a;
    e->b = b;
    e->start = {0, -b};
    e->end = {0, b};
    e->direction = 1;
    return e;
}

std::unique_ptr<CKRsVt> Square(double h)
{
    auto p = std::make_unique<CKRVPolyLine>();
    p->vertices = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    // Zero adds the side from (−h, h) back to (−h, −h). The "closed polyline" row needs it: that
    // side gives the crossing at (−5, 1).
    p->open = 0;
    return p;
}

} // namespace

// With bounded 1 a crossing must lie on the drawn part of the other entity; with 0 its carrier
// counts too. Expected points stand in the order of the spline's direction, here rising x, because
// they are compared index by index.
TEST(NurbsEntityIntersections, TableOfKinds)
{
    // A straight spline along y = 0 from x = −10 to 10 (built from two points).
    auto axis = Through({{-10, 0}, {10, 0}});
    // At height 5 this touches the circle of radius 5 at one point, which must be reported once,
    // and cuts the circle of radius 6 at x = ±√(36 − 25) = ±√11.
    auto upper = Through({{-10, 5}, {10, 5}});
    struct Case {
        const char* name;
        const CKRVNurbs* curve;
        std::unique_ptr<CKRsVt> other;
        int bounded;
        std::vector<tagDVT2D> want;
    };
    Case cases[] = {
        {"line", axis.get(), Line({3, -4}, {3, 4}), 1, {{3, 0}}},
        {"line apart", axis.get(), Line({3, 1}, {3, 4}), 1, {}},
        {"line carrier", axis.get(), Line({3, 1}, {3, 4}), 0, {{3, 0}}},
        {"parallel line", axis.get(), Line({-5, 1}, {5, 1}), 0, {}},
        {"circle", axis.get(), Circle({0, 0}, 5), 1, {{-5, 0}, {5, 0}}},
        {"circle tangent", upper.get(), Circle({0, 0}, 5), 1, {{0, 5}}},
        {"circle apart", axis.get(), Circle({0, 20}, 5), 1, {}},
        {"arc bounded", upper.get(), UpperArc(6), 1, {{-std::sqrt(11.0), 5}, {std::sqrt(11.0), 5}}},
        {"arc missed", Through({{-10, -5}, {10, -5}}).release(), UpperArc(6), 1, {}},
        {"arc carrier",
         Through({{-10, -5}, {10, -5}}).release(),
         UpperArc(6),
         0,
         {{-std::sqrt(11.0), -5}, {std::sqrt(11.0), -5}}},
        {"ellipse", axis.get(), Ellipse(8, 4), 1, {{-8, 0}, {8, 0}}},
        {"elliptic arc bounded", axis.get(), RightHalfEllipse(8, 4), 1, {{8, 0}}},
        {"elliptic arc carrier", axis.get(), RightHalfEllipse(8, 4), 0, {{-8, 0}, {8, 0}}},
        {"closed polyline",
         Through({{-10, 1}, {10, 1}}).release(),
         Square(5),
         1,
         {{-5, 1}, {5, 1}}},
        {"construction line", axis.get(), Cline({2, 1}, {2, 2}), 0, {{2, 0}}},
        {"text", axis.get(), std::make_unique<CKRVText>(), 1, {}},
    };
    for (auto& c : cases) {
        CKTVt2Ds out;
        // The count must hold before the loop below indexes out, so this check ends the test on a
        // mismatch.
        ASSERT_EQ(IntersectNurbsCurve(*c.curve, *c.other, out, c.bounded),
                  static_cast<int>(c.want.size()))
            << c.name;
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_NEAR(out[static_cast<int64_t>(i)].x, c.want[i].x, 1e-9) << c.name;
            EXPECT_NEAR(out[static_cast<int64_t>(i)].y, c.want[i].y, 1e-9) << c.name;
        }
        // Rows that called release() own their spline through the raw pointer; axis and upper
        // still belong to their unique_ptr and must not be deleted here.
        if (c.curve != axis.get() && c.curve != upper.get())
            delete c.curve;
    }
}

TEST(NurbsEntityIntersections, StraightFormAndCurvePairs)
{
    // The two-point form against a circle: at most two points, parameters in [0, 1].
    CKRVNurbs straight;
    // Knots and control points stay empty, which selects the two-point form. fitCount is kept
    // apart from the vector and must be set with it.
    straight.fitPoints = {{-10, 0}, {10, 0}};
    straight.fitCount = 2;
    auto circle = Circle({0, 0}, 5);
    CMxCrsAr x;
    ASSERT_EQ(IntersectNurbsEntity(straight, *circle, x, 1), 2);
    // The parameter is the fraction of the way from x = −10 to 10: (−5 + 10) / 20 = 0.25 and (5 +
    // 10) / 20 = 0.75.
    EXPECT_NEAR(x[0].t1, 0.25, 1e-12);
    EXPECT_NEAR(x[1].t1, 0.75, 1e-12);

    // Two splines crossing: each point lies on the second one's line.
    auto wave = Through({{0, 0}, {10, 10}, {20, 0}, {30, 10}});
    CKTVt2Ds out;
    // The wave returns to y = 0 at (20, 0), but the straight form ends at x = 10, so the bounded
    // call leaves that point out.
    ASSERT_EQ(IntersectNurbsCurve(*wave, straight, out, 1), 1); // the wave starts on it
    EXPECT_NEAR(out[0].x, 0, 1e-12);
    EXPECT_NEAR(out[0].y, 0, 1e-12);
    auto across = Through({{-5, 5}, {35, 5}});
    // The wave climbs, falls and climbs between 0 and 10, crossing y = 5 once on each leg. out
    // still holds (0, 0) from the call before, so the checks need this call to replace it.
    ASSERT_EQ(IntersectNurbsCurve(*wave, *across, out, 1), 3);
    for (int64_t i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i].y, 5, 1e-9);
    EXPECT_LT(out[0].x, out[1].x);
    EXPECT_LT(out[1].x, out[2].x);
}
