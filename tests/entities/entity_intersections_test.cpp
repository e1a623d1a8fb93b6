// Intersections of every pair of curve kinds, against hand-computed points.
#include "entities/trace/entity_intersections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "entities/nurbs.h"
#include "entities/text.h"
#include "platform/math_constants.h"
#include "support/entity_makers.h"

namespace {

// Runs pairs of entities through GetEntityIntersections, which fills a point list and returns the
// number of points, and checks the result in three ways. The table compares count and coordinates,
// the random pairs put each point back into the curve equations, and the zigzag checks that a long
// result is not cut short. The short aliases keep a table row to one or two lines.
constexpr auto& L = MakeLine;
constexpr auto& CL = MakeCline;
constexpr auto& C = MakeCircle;
constexpr auto& A = MakeArc;
constexpr auto& E = MakeOval;
constexpr auto& EA = MakeEarc;
constexpr auto& P = MakePolyline;

// The polyline only carries the points and is gone when N returns, so the spline has to hold its
// own data.
Ent N(std::vector<tagDVT2D> v)
{
    CKRVPolyLine p;
    p.vertices = std::move(v);
    return Ent(CreateNurbsFromCurve(p));
}

// Orders by x, then y. x values within 1e-9 count as equal, or rounding noise could put (s, h) and
// (s, -h) in a different order in the two lists compared. New cases need x values that are either
// equal or clearly further apart than that.
std::vector<tagDVT2D> Sorted(std::vector<tagDVT2D> v)
{
    std::sort(v.begin(), v.end(), [](tagDVT2D a, tagDVT2D b) {
        return std::fabs(a.x - b.x) > 1e-9 ? a.x < b.x : a.y < b.y;
    });
    return v;
}

const tagDVT2D O{0, 0};

} // namespace

TEST(EntityIntersections, TableOfPairs)
{
    // Both arcs run through increasing angles, so lower starts where upper ends and the two share
    // just (5, 0) and (-5, 0).
    const Ent upper = A(O, 5, {5, 0}, {-5, 0}, 1); // y ≥ 0
    const Ent lower = A(O, 5, {-5, 0}, {5, 0}, 1); // y ≤ 0
    const Ent square = P({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, true);
    // Circle x² + y² = 25 and ellipse x²/64 + y²/16 = 1 give y² = 13 and x² = 12, so h is about
    // 3.606 and s about 3.464. The crossed 10 × 4 ellipses meet where x = y, so v²(1/100 + 1/16) =
    // 1 and v is about 3.714.
    const double s = 8 * std::sqrt(9.0 / 48), h = 4 * std::sqrt(39.0 / 48),
                 v = 40 / std::sqrt(116.0);
    struct Case {
        const char* name;
        Ent a, b;
        // 1 keeps only points on the drawn pieces, 0 works on the full carriers. The segment from
        // (0, 0) to (1, 1) meets the falling line at (5, 5) only with 0.
        int bounded;
        std::vector<tagDVT2D> want;
        bool ordered = false; // the routine's order is part of the contract
    };
    // Rows that fix less obvious rules: a line touching a circle gives its point twice, but two
    // touching circles give theirs once. Overlapping collinear lines and equal partial arcs give
    // nothing, while equal full circles give (5, 0) twice. A polyline is met side by side as the
    // second entity and gives nothing as the first. A construction line gives nothing when bounded
    // is 1.
    const Case cases[] = {
        {"line crossing", L(O, {10, 10}), L({0, 10}, {10, 0}), 1, {{5, 5}}},
        {"lines apart", L(O, {1, 1}), L({0, 10}, {10, 0}), 1, {}},
        {"their carriers", L(O, {1, 1}), L({0, 10}, {10, 0}), 0, {{5, 5}}},
        {"collinear continuing", L(O, {5, 0}), L({5, 0}, {9, 0}), 1, {{5, 0}}},
        {"collinear overlapping", L(O, {5, 0}), L({3, 0}, {9, 0}), 0, {}},
        {"parallel", L(O, {5, 0}), L({0, 1}, {5, 1}), 0, {}},
        {"line circle", L({-10, 3}, {10, 3}), C(O, 5), 1, {{-4, 3}, {4, 3}}, true},
        {"circle line", C(O, 5), L({-10, 3}, {10, 3}), 1, {{-4, 3}, {4, 3}}, true},
        {"line tangent", L({-10, 5}, {10, 5}), C(O, 5), 1, {{0, 5}, {0, 5}}, true},
        {"line misses circle", L({-10, 6}, {10, 6}), C(O, 5), 0, {}},
        {"line arc", L({-10, 3}, {10, 3}), upper, 1, {{-4, 3}, {4, 3}}},
        {"line off the arc", L({-10, -3}, {10, -3}), upper, 1, {}},
        {"line arc carrier", L({-10, -3}, {10, -3}), upper, 0, {{-4, -3}, {4, -3}}},
        {"line touching the arc's end", L({5, -1}, {5, 1}), upper, 1, {{5, 0}, {5, 0}}},
        {"circles", C(O, 5), C({8, 0}, 5), 1, {{4, 3}, {4, -3}}, true},
        {"touching circles", C(O, 5), C({10, 0}, 5), 1, {{5, 0}}},
        {"circle inside", C(O, 5), C({1, 0}, 2), 1, {}},
        {"equal circles", C(O, 5), C(O, 5), 1, {{5, 0}, {5, 0}}},
        {"arcs closing a circle", upper, lower, 1, {{5, 0}, {-5, 0}}, true},
        {"equal partial arcs", upper, upper, 1, {}},
        {"arc and circle", upper, C({8, 0}, 5), 1, {{4, 3}}},
        {"line ellipse", L({-20, 0}, {20, 0}), E(O, 8, 4, 0), 1, {{-8, 0}, {8, 0}}},
        {"ellipse line", E(O, 8, 4, 0), L({-20, 0}, {20, 0}), 1, {{-8, 0}, {8, 0}}},
        {"line short of ellipse", L({-20, 0}, {-10, 0}), E(O, 8, 4, 0), 1, {}},
        {"line elliptic arc",
         L({-20, 0}, {20, 0}),
         EA(O, 8, 4, 0, {0, -4}, {0, 4}, 1),
         1,
         {{8, 0}}},
        {"line elliptic arc carrier",
         L({-20, 0}, {20, 0}),
         EA(O, 8, 4, 0, {0, -4}, {0, 4}, 1),
         0,
         {{-8, 0}, {8, 0}}},
        {"circle ellipse", C(O, 5), E(O, 8, 4, 0), 1, {{s, h}, {s, -h}, {-s, h}, {-s, -h}}},
        {"ellipse circle", E(O, 8, 4, 0), C(O, 5), 1, {{s, h}, {s, -h}, {-s, h}, {-s, -h}}},
        {"arc ellipse", upper, E(O, 8, 4, 0), 1, {{s, h}, {-s, h}}},
        {"circle elliptic arc", C(O, 5), EA(O, 8, 4, 0, {0, -4}, {0, 4}, 1), 1, {{s, h}, {s, -h}}},
        {"ellipses", E(O, 10, 4, 0), E(O, 10, 4, kPi / 2), 1, {{v, v}, {v, -v}, {-v, v}, {-v, -v}}},
        {"elliptic arcs",
         EA(O, 10, 4, 0, {0, -4}, {0, 4}, 1),
         E(O, 10, 4, kPi / 2),
         1,
         {{v, v}, {v, -v}}},
        {"one ellipse twice", E(O, 10, 4, 0), E(O, 10, 4, kPi), 1, {}},
        {"ellipses apart", E(O, 10, 4, 0), E({30, 0}, 10, 4, 0), 1, {}},
        {"line square", L({-10, 1}, {10, 1}), square, 1, {{5, 1}, {-5, 1}}, true},
        {"line open square",
         L({-10, 1}, {10, 1}),
         P({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, false),
         1,
         {{5, 1}}},
        {"circle in a square",
         C(O, 5),
         square,
         1,
         {{0, -5}, {0, -5}, {5, 0}, {5, 0}, {0, 5}, {0, 5}, {-5, 0}, {-5, 0}}},
        {"ellipse polyline", E(O, 8, 4, 0), P({{-20, 0}, {20, 0}}, false), 1, {{-8, 0}, {8, 0}}},
        {"polyline first", square, L({-10, 1}, {10, 1}), 1, {}},
        {"construction line polyline", CL({-10, 1}, {10, 1}), square, 1, {}},
        {"polylines", square, P({{-10, 1}, {10, 1}}, false), 1, {}},
        {"construction line bounded", CL(O, {1, 1}), L({0, 10}, {10, 0}), 1, {}},
        {"construction line carrier", CL(O, {1, 1}), L({0, 10}, {10, 0}), 0, {{5, 5}}},
        {"circle spline", C(O, 5), N({{-10, 0}, {10, 0}}), 1, {{-5, 0}, {5, 0}}, true},
        {"spline line", N({{-10, 0}, {10, 0}}), L({2, -1}, {2, 1}), 1, {{2, 0}}},
        {"text", std::make_shared<CKRVText>(), C(O, 5), 0, {}},
    };
    for (const auto& c : cases) {
        CKTVt2Ds out;
        out.Add({99, 99}); // emptied first
        // The count must match first, because the loop below indexes got up to want.size(). A
        // failure here leaves the whole test, so later rows do not run.
        ASSERT_EQ(GetEntityIntersections(*c.a, *c.b, out, c.bounded),
                  static_cast<int>(c.want.size()))
            << c.name;
        std::vector<tagDVT2D> got(out.GetData(), out.GetData() + out.GetSize());
        std::vector<tagDVT2D> want = c.want;
        // Sorting keeps duplicates, so a point expected twice must still be found twice.
        if (!c.ordered) {
            got = Sorted(got);
            want = Sorted(want);
        }
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << c.name << ' ' << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << c.name << ' ' << i;
        }
    }
}

TEST(EntityIntersections, RandomPairsLieOnBothCurves)
{
    // Circles and ellipses in general position: every point found lies on
    // both carriers, and bounded results are a subset of unbounded ones.
    uint32_t seed = 12345;
    // A linear congruential generator that relies on 32-bit wraparound; its upper 24 bits divided
    // by 2^24 give a fraction below 1. The fixed seed repeats the sequence, but the order in which
    // the arguments of one call draw from it is up to the compiler.
    auto rnd = [&](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (seed >> 8) / double(1 << 24);
    };
    // Turns the point into the ellipse's own axes and returns the residual of its equation: 0 on
    // the curve, negative inside, positive outside. With a = 10, b = 4 and no turn, (10, 0) gives
    // 0 and (5, 0) gives -0.75.
    auto onEllipse = [](const CKRVOval& e, tagDVT2D p) {
        const double c = std::cos(e.rot), s = std::sin(e.rot);
        const double u = (p.x - e.centre.x) * c + (p.y - e.centre.y) * s;
        const double w = (p.y - e.centre.y) * c - (p.x - e.centre.x) * s;
        return u * u / (e.a * e.a) + w * w / (e.b * e.b) - 1;
    };
    for (int i = 0; i < 200; ++i) {
        auto e = std::static_pointer_cast<CKRVOval>(
            E({rnd(-5, 5), rnd(-5, 5)}, rnd(2, 10), rnd(2, 10), rnd(-3, 3)));
        auto l = std::static_pointer_cast<CKRVLine>(
            L({rnd(-15, 15), rnd(-15, 15)}, {rnd(-15, 15), rnd(-15, 15)}));
        auto c = std::static_pointer_cast<CKRVCircle>(C({rnd(-5, 5), rnd(-5, 5)}, rnd(1, 10)));
        for (const Ent& other : {Ent(l), Ent(c)}) {
            CKTVt2Ds bounded, all;
            GetEntityIntersections(*other, *e, bounded, 1);
            GetEntityIntersections(*other, *e, all, 0);
            EXPECT_LE(bounded.GetSize(), all.GetSize());
            for (int64_t j = 0; j < all.GetSize(); ++j) {
                EXPECT_NEAR(onEllipse(*e, all[j]), 0, 1e-6);
                // Shared pointers compare by address, so this picks out the pass in which other is
                // the circle.
                if (other == Ent(c)) {
                    EXPECT_NEAR(std::hypot(all[j].x - c->centre.x, all[j].y - c->centre.y),
                                c->radius, 1e-6);
                }
            }
        }
    }
}

TEST(EntityIntersections, ManyPointsAreAllKept)
{
    // More crossings than any fixed buffer held: a polyline zigzag of 150
    // segments across a line, and a spline through the same points.
    std::vector<tagDVT2D> zig;
    // 151 vertices make 150 segments. Segment i runs from x = 2i to 2i + 2 and changes sign
    // halfway, so it crosses y = 0 at 2i + 1, from 1 up to 299.
    for (int i = 0; i <= 150; ++i)
        zig.push_back({i * 2.0, i % 2 ? 1.0 : -1.0});
    const Ent line = L({-1, 0}, {301, 0});
    CKTVt2Ds out;
    ASSERT_EQ(GetEntityIntersections(*line, *P(zig, false), out, 1), 150);
    for (int64_t i = 0; i < 150; ++i)
        EXPECT_NEAR(out[i].x, 2 * i + 1, 1e-9);
    ASSERT_EQ(GetEntityIntersections(*line, *N(zig), out, 1), 150);
    // The first and last spans have a neighbour on one side only and need not cross at their
    // middle, so for them only the count is checked.
    for (int64_t i = 1; i < 149; ++i)
        EXPECT_NEAR(out[i].x, 2 * i + 1, 1e-9); // inner spans are symmetric about their middles
}
