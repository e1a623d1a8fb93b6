#include "cr2vlib/vr_geom.h"
#include "vr_fixture.h"

#include <cmath>

namespace {

using VrGeometry = VrTest;
constexpr int32_t kTop = VR_COORDINATE_MAX;

TEST(VrGeometryPlain, UnitDirection)
{
    struct Case {
        int32_t dx, dy;
        VrDirection expected;
    };
    // By hand: (3, 4): e = 0.75, f = 1, g = 1.25; trunc(24575 / 1.25) = 19660,
    // trunc(32767 / 1.25) = 26213.
    const Case cases[] = {
        {5, 5, {23169, 23169}},
        {-3, 3, {-23169, 23169}},
        {0, 0, {0, 0}},
        {10, 0, {32767, 0}},
        {0, -7, {0, -32767}},
        {3, 4, {19660, 26213}},
        {-4, -3, {-26213, -19660}},
        {kTop, kTop - 1, {23169, 23169}},
    };
    for (const Case& c : cases) {
        const VrDirection d = vrUnitDirection(c.dx, c.dy);
        EXPECT_EQ(d.x, c.expected.x) << c.dx << "," << c.dy;
        EXPECT_EQ(d.y, c.expected.y) << c.dx << "," << c.dy;
    }
}

TEST(VrGeometryPlain, BinaryAngleQuadrants)
{
    const double turn = 2147483647.0;
    struct Case {
        VrPoint b;
        double fraction;
    };
    const Case cases[] = {
        {{7, 0}, 0}, {{0, 5}, 0.25}, {{-3, 0}, 0.5}, {{0, -4}, 0.75}, {{5, 5}, 0.125}};
    for (const Case& c : cases)
        EXPECT_NEAR(vrBinaryAngle({0, 0}, c.b), c.fraction * turn, 256.0) << c.b.x << "," << c.b.y;
}

TEST(VrGeometryPlain, SideOfLineUsesWideProducts)
{
    // (p - q) x (r - q) = px * ry - py * rx; at 50000 the 32-bit product wraps.
    EXPECT_EQ(vrSideOfLine({0, 50000}, {0, 0}, {50000, 1}), 0);
    EXPECT_EQ(vrSideOfLine({50000, 1}, {0, 0}, {0, 50000}), 1);
    EXPECT_EQ(vrSideOfLine({kTop, 0}, {0, 0}, {0, kTop}), 1);
    EXPECT_EQ(vrSideOfLine({3, 3}, {0, 0}, {6, 6}), 0);
    EXPECT_EQ(vrFartherPoint({0, 0}, {kTop, 0}, {0, kTop - 1}), 0);
    EXPECT_EQ(vrFartherPoint({0, 0}, {kTop - 1, 0}, {0, kTop}), 1);
}

TEST(VrGeometryPlain, FeetAndDistances)
{
    VrPoint foot{};
    EXPECT_EQ(vrFootOnLine({3, 4}, {0, 0}, {32767, 0}, &foot), 1);
    EXPECT_EQ(foot, (VrPoint{3, 0}));
    EXPECT_EQ(vrFootOnLine({-3, 4}, {0, 0}, {32767, 0}, &foot), 2);
    EXPECT_EQ(vrPointLineDistance2({3, 4}, {0, 0}, {32767, 0}), 16.0);
    // Chord from (0, 10) to (10, 0): distance of the origin is 50.
    EXPECT_NEAR(vrPointChordDistance2({0, 0}, {0, 10}, {10, 0}), 50.0, 1.0);
    EXPECT_EQ(vrPointDistance2({0, 0}, {kTop, kTop}), 2.0 * kTop * kTop);

    VrPoint nearest{};
    EXPECT_EQ(vrNearestCirclePoint({10, 0}, {0, 0}, 5, &nearest), 1);
    EXPECT_EQ(nearest, (VrPoint{5, 0}));
    EXPECT_EQ(vrNearestCirclePoint({0, 0}, {2, 0}, 5, &nearest), 2);
    EXPECT_EQ(nearest, (VrPoint{-3, 0}));
    EXPECT_EQ(vrNearestCirclePoint({2, 0}, {2, 0}, 5, &nearest), 0);
    EXPECT_EQ(vrPointCircleDistance2({2, 0}, {2, 0}, 5), 25.0);
    EXPECT_EQ(vrPointCircleDistance2({2, 9}, {2, 0}, 5), 16.0);
}

TEST(VrGeometryPlain, LineLineIntersections)
{
    VrPoint point{};
    EXPECT_EQ(vrLineLineIntersect({0, 0}, {32767, 0}, {3, 9}, {-32767, 0}, &point), 0);
    EXPECT_EQ(vrLineLineIntersect({0, 0}, {32767, 0}, {5, -5}, {0, 32767}, &point), 1);
    EXPECT_EQ(point, (VrPoint{5, 0}));
    EXPECT_EQ(vrLineLineIntersect({0, 0}, {32767, 0}, {-5, -5}, {0, 32767}, &point), 2);
    EXPECT_EQ(point, (VrPoint{-5, 0}));
    EXPECT_EQ(vrLineLineIntersect({0, kTop}, {32767, 0}, {kTop, 0}, {0, 32767}, &point), 1);
    EXPECT_EQ(point, (VrPoint{kTop, kTop}));
    // Diagonals of the square (0, 0) .. (kTop, kTop) meet at its middle.
    EXPECT_EQ(vrLine4PIntersect({0, 0}, {kTop, kTop}, {0, kTop}, {kTop, 0}, &point), 1);
    EXPECT_EQ(point, (VrPoint{kTop / 2, kTop / 2}));
    EXPECT_EQ(vrLine4PIntersect({0, 0}, {1, 1}, {0, 1}, {1, 2}, &point), 0);
}

TEST(VrGeometryPlain, CircleThroughThreePoints)
{
    struct Case {
        int32_t x0, y0, r;
    };
    // Points (x0 + r, y0), (x0, y0 + r), (x0 - r, y0) of a known circle; the
    // last two need more than 32 bits for their products.
    const Case cases[] = {{10, 10, 5}, {60000, 60000, 5000}, {33554432, 33554432, 30000000}};
    for (const Case& c : cases) {
        VrPoint centre{};
        int32_t radius = 0;
        ASSERT_EQ(vrCircleThrough3IntPoints({c.x0 + c.r, c.y0}, {c.x0, c.y0 + c.r},
                                            {c.x0 - c.r, c.y0}, &centre, &radius),
                  1);
        EXPECT_EQ(centre, (VrPoint{c.x0, c.y0})) << c.r;
        EXPECT_EQ(radius, c.r);
    }
    // (0, 0), (4, 0), (0, 3): exact centre (2, 1.5); by hand the truncated
    // divisions give (2, 2) and the radius isqrt(5) = 2.
    VrPoint centre{};
    int32_t radius = 0;
    ASSERT_EQ(vrCircleThrough3IntPoints({0, 0}, {4, 0}, {0, 3}, &centre, &radius), 1);
    EXPECT_EQ(centre, (VrPoint{2, 2}));
    EXPECT_EQ(radius, 2);
    EXPECT_EQ(vrCircleThrough3IntPoints({0, 0}, {5, 5}, {kTop, kTop}, &centre, &radius), 0);
}

TEST_F(VrGeometry, RecordDistancesByLayout)
{
    V_record* line = V_Create_record(V_LINE);
    line->link.centreX = 10;
    line->link.centreY = 10;
    line->link.dirX = 0;
    line->link.dirY = 32767;
    EXPECT_EQ(vrPointRecordDistance2({13, 50}, line), 9.0);
    V_record* arc = V_Create_record(V_ARC);
    arc->typeWord |= V_EXTENDED;
    arc->ext.centreX = kTop / 2;
    arc->ext.centreY = kTop / 2;
    arc->ext.radius = 1024 * 100;
    EXPECT_EQ(vrPointRecordDistance2({kTop / 2, kTop / 2 + 1024 * 103}, arc), 1024.0 * 1024 * 9);
    VrPoint nearest{};
    EXPECT_EQ(vrNearestPointOnRecord({kTop / 2 + 5 * 1024, kTop / 2}, arc, &nearest), 1);
    EXPECT_EQ(nearest, (VrPoint{kTop / 2 + 100 * 1024, kTop / 2}));
    V_record* blob = V_Create_record(V_BLOB);
    EXPECT_EQ(vrPointRecordDistance2({0, 0}, blob), 1.7976931348623157e308);
    EXPECT_EQ(vrNearestPointOnRecord({0, 0}, blob, &nearest), 0);
    line->link.regres = V_Create_regres();
    line->link.regres->count = 65535;
    EXPECT_EQ(vrRegresCount2(line), 65535ll * 65535);
    V_Free_record(line);
    V_Free_record(arc);
    V_Free_record(blob);
}

} // namespace
