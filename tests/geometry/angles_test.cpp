#include "geometry/angles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "environment/option_values.h"
#include "geometry/circle_intersections.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"
#include "support/expect_point.h"

TEST(Angles, SnapToTheAngleStep)
{
    const double saved = Options().AngleStep;
    Options().AngleStep = 45;
    const struct {
        double deg;
        double snapped;
    } cases[] = {{22.5, 45}, {-22.5, -45}, {22.4, 0}, {100, 90}, {170, 180}};
    for (const auto& c : cases) {
        tagDVT2D b{2 * std::cos(c.deg * kPi / 180), 2 * std::sin(c.deg * kPi / 180)};
        SnapPointToAngleStep({0, 0}, b);
        ExpectNear(b, {2 * std::cos(c.snapped * kPi / 180), 2 * std::sin(c.snapped * kPi / 180)});
    }
    tagDVT2D same{1, 1};
    SnapPointToAngleStep({1, 1}, same);
    EXPECT_EQ(same, (tagDVT2D{1, 1}));
    // A step of 0, below 0 or not a number leaves the point where it is.
    for (const double step : {0.0, -45.0, std::nan(""), HUGE_VAL}) {
        Options().AngleStep = step;
        tagDVT2D b{3, 1};
        SnapPointToAngleStep({0, 0}, b);
        EXPECT_EQ(b, (tagDVT2D{3, 1})) << step;
    }
    Options().AngleStep = saved;
}

TEST(Angles, DirectionsAndSweeps)
{
    EXPECT_NEAR(LineAngle({0, 0}, {-1, -1}), 1.25 * kPi, 1e-12);
    EXPECT_NEAR(LineAngle({0, 0}, {1, -1}), 1.75 * kPi, 1e-12);
    EXPECT_EQ(LineAngle({0, 0}, {0, -2}), 1.5 * kPi);
    EXPECT_NEAR(ArcSweepAngle({0, 0}, {0, 1}, {1, 0}), 1.5 * kPi, 1e-12);
    EXPECT_EQ(ArcSweepAngle({0, 0}, {1, 0}, {2, 0}), 0.0);
    tagDVT2D u;
    EXPECT_EQ(GetUnitDirection({1, 1}, {1, 1}, u), 0);
    EXPECT_EQ(u, (tagDVT2D{1, 0}));
    ASSERT_EQ(GetUnitNormal({3, 0}, {0, 0}, u), 1);
    ExpectNear(u, {0, 1});
    ASSERT_EQ(EllipseUnitTangent({2, 0}, {0, 0}, 2, 1, 0, u), 1);
    ExpectNear(u, {0, 1});
}

TEST(Circles, Constructions)
{
    tagDVT2D c;
    double r;
    int status, cw;
    CircleFrom3Points({1, 0}, {4, 4}, {1, 0}, c, r, status, cw);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(c, (tagDVT2D{1, 0}));
    EXPECT_DOUBLE_EQ(r, 5);
    CircleFrom3Points({1, 1}, {1, 1}, {1, 1}, c, r, status, cw);
    EXPECT_EQ(status, 16);
    CircleFrom3Points({0, 0}, {1, 1}, {2, 2}, c, r, status, cw);
    EXPECT_EQ(status, 32);
    CircleFrom3Points({2, 0}, {1, 1}, {0, 0}, c, r, status, cw);
    EXPECT_EQ(status, 0);
    ExpectNear(c, {1, 0});
    EXPECT_EQ(cw, 0);
    CircleFrom3Points({0, 0}, {1, 1}, {2, 0}, c, r, status, cw);
    EXPECT_EQ(status, 0);
    ExpectNear(c, {1, 0});
    EXPECT_EQ(cw, 1);

    ASSERT_EQ(CalcCircleCenter3P({1, 0}, {0, 1}, {-1, 0}, c, r), 1);
    ExpectNear(c, {0, 0});
    EXPECT_EQ(CalcCircleCenter3P({0, 0}, {1, 1e-12}, {2, 0}, c, r),
              1); // nearly collinear is accepted
    EXPECT_EQ(CalcCircleCenter3P({0, 0}, {1, 1e-12}, {2, 0}, c, r, 1e-10), 0);
    ASSERT_EQ(CalcCircleCenter3P({1, 0}, {0, 1}, {-1, 0}, c, r, 1e-10), 1);
    EXPECT_NEAR(r, 1, 1e-12);

    ASSERT_EQ(CircleCenterFrom2PointsRadius(1, {0, 0}, {2, 0}, c), 1);
    ExpectNear(c, {1, 0});
    EXPECT_EQ(CircleCenterFrom2PointsRadius(0.999, {0, 0}, {2, 0}, c), 0);
    ASSERT_EQ(ChordCircleCenter({0, 0}, {2, 0}, std::sqrt(1 - 5e-7), c), 1);
    ExpectNear(c, {1, 0});
    ASSERT_EQ(ChordCircleCenter({0, 0}, {2, 0}, std::sqrt(2.0), c), 1);
    ExpectNear(c, {1, 1}); // left of the chord
}

// The two chord constructions differ only in how short a chord and how
// short a radius they accept: hand-computed centres, left of P1 → P2.
TEST(Circles, ChordCentresAndTheirTolerances)
{
    const struct {
        tagDVT2D p1, p2;
        double r;
        bool strict, tolerant; // CircleCenterFrom2PointsRadius, ChordCircleCenter
        tagDVT2D centre;
    } cases[] = {
        {{0, 0}, {0, 6}, 5, true, true, {-4, 3}},
        {{0, 6}, {0, 0}, 5, true, true, {4, 3}},
        {{1, 1}, {3, 1}, 1, true, true, {2, 1}},                    // r half the chord
        {{1, 1}, {3, 1}, std::sqrt(1 - 5e-7), false, true, {2, 1}}, // short within 1e-6 in r²
        {{1, 1}, {3, 1}, std::sqrt(1 - 2e-6), false, false, {}},    // short beyond it
        {{0, 0}, {1e-7, 0}, 1, false, true, {5e-8, 1}},             // a chord below 1e-6
        {{2, 2}, {2, 2}, 1, false, false, {}},                      // no chord at all
    };
    for (const auto& k : cases) {
        tagDVT2D strict{-99, -99}, tolerant{-99, -99};
        EXPECT_EQ(CircleCenterFrom2PointsRadius(k.r, k.p1, k.p2, strict), k.strict)
            << k.p2.x << " " << k.r;
        EXPECT_EQ(ChordCircleCenter(k.p1, k.p2, k.r, tolerant), k.tolerant) << k.p2.x << " " << k.r;
        ExpectNear(strict, k.strict ? k.centre : tagDVT2D{-99, -99});
        ExpectNear(tolerant, k.tolerant ? k.centre : tagDVT2D{-99, -99});
    }
    // Without slack and with the strict shortest chord, the tolerant form
    // refuses what the strict one refuses.
    tagDVT2D c;
    EXPECT_EQ(ChordCircleCenter({1, 1}, {3, 1}, std::sqrt(1 - 5e-7), c, 0.0, 1e-6), 0);
    EXPECT_EQ(ChordCircleCenter({0, 0}, {1e-7, 0}, 1, c, 0.0, 1e-6), 0);
}

// The polar range of a quarter arc from angle 0 to pi / 2 about the origin,
// exact and widened by 1e-6 rad at both ends.
TEST(Circles, PolarRangeAndItsTolerance)
{
    const tagDVT2D c{0, 0}, from{1, 0}, to{0, 3};
    const struct {
        double angle;
        bool exact, widened;
    } cases[] = {
        {0.5, true, true},
        {0.0, true, true},
        {3e-7, true, true},
        {kPi / 2, true, true},
        {-5e-7, false, true},
        {-2e-6, false, false},
        {kPi / 2 + 5e-7, false, true},
        {kPi / 2 + 2e-6, false, false},
        {kPi, false, false},
    };
    for (const auto& k : cases) {
        const tagDVT2D p{2 * std::cos(k.angle), 2 * std::sin(k.angle)};
        EXPECT_EQ(InPolarRange(c, from, to, p), k.exact) << k.angle;
        EXPECT_EQ(InPolarRange(c, from, to, p, 1e-6), k.widened) << k.angle;
    }
    // An end up to 1e-6 rad past the start in direction: a whole turn.
    for (const tagDVT2D end : {tagDVT2D{2, 5e-7}, tagDVT2D{4, 0}})
        for (double angle : {0.1, 2.0, 4.0, 6.2}) {
            const tagDVT2D p{std::cos(angle), std::sin(angle)};
            EXPECT_TRUE(InPolarRange(c, from, end, p)) << end.y << " " << angle;
            EXPECT_TRUE(InPolarRange(c, from, end, p, 1e-6)) << end.y << " " << angle;
        }
}

TEST(PointSets, Transforms)
{
    tagDVT2D pts[2] = {{30, 10}, {0, 0}};
    const int32_t size[2] = {100, 50};
    FlipPoints(1, pts, 0, size, {});
    EXPECT_EQ(pts[0], (tagDVT2D{70, 10}));
    FlipPoints(1, pts, 1, size, {});
    EXPECT_EQ(pts[0], (tagDVT2D{70, 40}));
    FlipPoints(1, pts, 7, size, {});
    EXPECT_EQ(pts[0], (tagDVT2D{70, 40}));

    tagDVT2D p[1] = {{2, 0}};
    RotatePoints(1, p, {1, 0}, 0, 1); // a quarter turn, increasing angle
    ExpectNear(p[0], {1, 1});
    ScalePoints(1, p, {1, 0}, 3);
    ExpectNear(p[0], {1, 3});
    MovePoints(1, p, -1, -3);
    ExpectNear(p[0], {0, 0});

    tagDVT2D m{3, 0};
    MirrorPointAboutLine(m, {0, 0}, {1, 1});
    ExpectNear(m, {0, 3});
    m = {3, 5};
    MirrorPointAboutLine(m, {0, 1}, {4, 1});
    ExpectNear(m, {3, -3});

    const tagDVT2D poly[3] = {{0, 0}, {10, 0}, {10, 10}};
    const std::vector<tagDVT2D> feet = PerpendicularFeetOnLines({5, 5}, poly, 2);
    ASSERT_EQ(feet.size(), 2u);
    ExpectNear(feet[0], {5, 0});
    ExpectNear(feet[1], {10, 5});

    // The line from a point through the centre meets the circle twice.
    const std::vector<tagDVT2D> nearFar = CircleNearFarPoints({10, 0}, 5, {1, 0});
    ASSERT_EQ(nearFar.size(), 2u);
    EXPECT_NEAR(std::fabs(nearFar[0].x - 1), 5, 1e-12);
    EXPECT_NEAR(nearFar[0].x + nearFar[1].x, 2, 1e-12);
    EXPECT_NEAR(nearFar[0].y, 0, 1e-12);
    EXPECT_NEAR(nearFar[1].y, 0, 1e-12);
}
