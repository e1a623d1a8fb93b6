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

namespace {

TEST(VrGeometryPlain, CircleIntersections)
{
    vrSetGeometryUnit(1);
    VrPoint p{};
    VrPoint q{};
    // Centres 10 apart, radii 5 and 5: tangent halfway.
    EXPECT_EQ(vrCircleCircleIntersect({0, 0}, 5, {10, 0}, 5, &p, &q), 1);
    EXPECT_EQ(p, (VrPoint{5, 0}));
    // Centres 6 apart, radii 5: x = 3, y = +-4 (a 3-4-5 triangle).
    EXPECT_EQ(vrCircleCircleIntersect({10, 10}, 5, {16, 10}, 5, &p, &q), 3);
    EXPECT_EQ((std::pair{p, q}), (std::pair{VrPoint{13, 14}, VrPoint{13, 6}}));
    EXPECT_EQ(vrCircleCircleIntersect({0, 0}, 5, {6, 0}, 5, &p, &q), 4);
    EXPECT_EQ(p, (VrPoint{3, 4})); // the one in range first
    EXPECT_EQ(vrCircleCircleIntersect({0, 0}, 5, {20, 0}, 5, &p, &q), 0);

    // Line y = 10 through the circle (10, 10) r 5.
    EXPECT_EQ(vrLineCircleIntersect({0, 10}, {32767, 0}, {10, 10}, 5, &p, &q), 3);
    EXPECT_EQ((std::pair{p, q}), (std::pair{VrPoint{5, 10}, VrPoint{15, 10}}));
    EXPECT_EQ(vrLine2PCircleIntersect({10, 10}, 5, {0, 10}, {20, 10}, &p, &q), 3);
    EXPECT_EQ((std::pair{p, q}), (std::pair{VrPoint{5, 10}, VrPoint{15, 10}}));
    // Tangent, and within u of tangent: the foot of the centre.
    struct Case {
        int32_t y;
        int code;
    };
    for (const Case& c : {Case{15, 1}, Case{16, 1}, Case{17, 0}}) {
        EXPECT_EQ(vrLineCircleIntersect({0, c.y}, {32767, 0}, {10, 10}, 5, &p, &q), c.code) << c.y;
        if (c.code == 1) {
            EXPECT_EQ(p, (VrPoint{10, c.y}));
        }
    }
    // In 1/1024 pixel the tolerance is 1024.
    vrSetGeometryUnit(1024);
    EXPECT_EQ(
        vrLineCircleIntersect({0, 15 * 1024 + 1000}, {32767, 0}, {10240, 10240}, 5 * 1024, &p, &q),
        1);
    vrSetGeometryUnit(1);
}

TEST(VrGeometryPlain, JunctionsOfTwoShapes)
{
    VrPoint j{};
    VrDirection d{};
    // Parallel lines: the midpoint of their points, the first direction.
    EXPECT_EQ(vrLineLineJunction({0, 0}, {32767, 0}, {0, 10}, {-32767, 0}, &j, &d), 1);
    EXPECT_EQ(j, (VrPoint{0, 5}));
    EXPECT_EQ(d, (VrDirection{32767, 0}));
    // Crossing lines whose feet meet at the crossing: no junction.
    EXPECT_EQ(vrLineLineJunction({0, 0}, {32767, 0}, {5, -5}, {0, 32767}, &j, &d), 0);
    // A 45-degree line through (-3, 10) touching the circle (2, 5) r 7: by
    // hand f = (-3, 10), n = (-3, 10) rounded, the junction trunc(-2.5) = -2,
    // out of range, slid along the line to x = 0: (0, 12).
    EXPECT_EQ(vrLineCircleJunction({-3, 10}, {23169, 23169}, {2, 5}, 7, &j, &d), 1);
    EXPECT_EQ(j, (VrPoint{0, 12}));
    EXPECT_EQ(d, (VrDirection{23169, 23169}));
    // Circles apart: halfway between their nearest points; tangent: the
    // tangent point; one inside the other: none.
    EXPECT_EQ(vrCircleCircleJunction({0, 0}, 5, {20, 0}, 5, &j, &d), 1);
    EXPECT_EQ(j, (VrPoint{10, 0}));
    EXPECT_EQ(d, (VrDirection{0, 32767}));
    EXPECT_EQ(vrCircleCircleJunction({10, 10}, 5, {16, 10}, 5, &j, &d), 1);
    EXPECT_EQ(j, (VrPoint{13, 10}));
    EXPECT_EQ(vrCircleCircleJunction({0, 0}, 20, {1, 0}, 5, &j, &d), 0);
}

} // namespace

// An arc runs from its start to its end with decreasing image angle
// (y grows downwards), the way the vectorizer orients arcs. Points 9 pixels
// to either side of each end, and further round, against a table worked out
// by hand from the angles θ = atan2(y − 100, x − 100).
TEST_F(VrGeometry, PointInArcRangeOnEitherSideOfTheEnds)
{
    const auto arc = [](VrPoint s, VrPoint e, int type = V_ARC) {
        V_record* r = V_Create_record(type);
        r->link.centreX = 100;
        r->link.centreY = 100;
        r->link.radius = 50;
        r->link.startX = uint16_t(s.x);
        r->link.startY = uint16_t(s.y);
        r->link.endX = uint16_t(e.x);
        r->link.endY = uint16_t(e.y);
        return r;
    };
    // θ from 0° down to −90°, from −90° down to −360°, from 0° down to −180°
    V_record* const quarter = arc({150, 100}, {100, 50});
    V_record* const threeQuarters = arc({100, 50}, {150, 100});
    V_record* const half = arc({150, 100}, {50, 100});
    V_record* const joined = arc({150, 100}, {100, 50}, V_JOINED_ARC);
    struct Case {
        VrPoint p;
        int theta; // degrees, for the reader
        int inQuarter, inThreeQuarters, inHalf;
    };
    const Case cases[] = {
        {{149, 109}, 10, 0, 1, 0}, {{150, 100}, 0, 1, 1, 1},  {{149, 91}, -10, 1, 0, 1},
        {{135, 65}, -45, 1, 0, 1}, {{109, 51}, -80, 1, 0, 1}, {{100, 50}, -90, 1, 1, 1},
        {{91, 51}, -100, 0, 1, 1}, {{51, 91}, -170, 0, 1, 1}, {{50, 100}, 180, 0, 1, 1},
        {{51, 109}, 170, 0, 1, 0}, {{65, 135}, 135, 0, 1, 0}, {{100, 150}, 90, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theta);
        EXPECT_EQ(vrPointInArcRange(c.p, quarter), c.inQuarter);
        EXPECT_EQ(vrPointInArcRange(c.p, threeQuarters), c.inThreeQuarters);
        EXPECT_EQ(vrPointInArcRange(c.p, half), c.inHalf);
        EXPECT_EQ(vrPointOnLink(c.p, joined), c.inQuarter);
    }
}

TEST_F(VrGeometry, LinkExtentsArcRangesAndChoices)
{
    // Arcs about the origin run with decreasing image angle: from (0, 10)
    // to (10, 0) a quarter, from (10, 0) to (0, 10) the long way round.
    V_record* quarter = V_Create_record(V_ARC);
    quarter->link.startY = 10;
    quarter->link.endX = 10;
    V_record* longWay = V_Create_record(V_ARC);
    longWay->link.startX = 10;
    longWay->link.endY = 10;
    struct Case {
        VrPoint p;
        int inQuarter, inLongWay;
    };
    // Signed points through a shifted centre would leave the compact range,
    // so the arcs are tested about the origin with signed test points.
    const Case cases[] = {{{7, 7}, 1, 0}, {{7, -7}, 0, 1}, {{-7, 7}, 0, 1}, {{-7, -7}, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(vrPointInArcRange(c.p, quarter), c.inQuarter) << c.p.x << "," << c.p.y;
        EXPECT_EQ(vrPointInArcRange(c.p, longWay), c.inLongWay) << c.p.x << "," << c.p.y;
    }

    // R: line y = 10 from (0, 10) to (20, 10); B: circle (10, 10) r 5.
    V_record* start = V_Create_record(V_BLOB);
    V_record* end = V_Create_record(V_NODE);
    V_record* elsewhere = V_Create_record(V_BLOB);
    start->blob.centreX = 0;
    start->blob.centreY = 10;
    end->blob.centreX = 20;
    end->blob.centreY = 10;
    elsewhere->blob.centreX = 30;
    elsewhere->blob.centreY = 10;
    V_record* r = V_Create_record(V_LINE);
    r->link.startJunction = start;
    r->link.endJunction = end;
    r->link.startX = 0;
    r->link.startY = 10;
    r->link.endX = 20;
    r->link.endY = 10;
    r->link.centreX = 10;
    r->link.centreY = 10;
    r->link.dirX = 32767;
    V_record* circle = V_Create_record(V_CIRCLE);
    circle->link.centreX = 10;
    circle->link.centreY = 10;
    circle->link.radius = 5;
    VrPoint p{};
    EXPECT_EQ(vrIntersectLinks(start, r, circle, &p), 1);
    EXPECT_EQ(p, (VrPoint{5, 10}));
    EXPECT_EQ(vrIntersectLinks(end, circle, r, &p), 1);
    EXPECT_EQ(p, (VrPoint{15, 10}));
    EXPECT_EQ(vrIntersectLinks(elsewhere, r, circle, &p), 1);
    EXPECT_EQ(p, (VrPoint{15, 10}));
    // One point: 1 for two straight records.
    V_record* v = V_Create_record(V_LINE);
    v->link.centreX = 4;
    v->link.centreY = 0;
    v->link.dirY = 32767;
    v->link.startX = 4;
    v->link.endX = 4;
    v->link.endY = 5;
    EXPECT_EQ(vrIntersectLinks(start, r, v, &p), 1);
    EXPECT_EQ(p, (VrPoint{4, 10}));
    EXPECT_EQ(vrPointOnLink(p, r), 1);
    EXPECT_EQ(vrPointOnLink(p, v), 0); // v stops at y = 5
    EXPECT_EQ(vrPointOnLink({3, 3}, circle), 1);
    EXPECT_EQ(vrLinesOverlap(r, v), 1); // v's start projects onto r at (4, 10)
    V_record* far = V_Create_record(V_LINE);
    far->link.startX = 30;
    far->link.startY = 10;
    far->link.endX = 40;
    far->link.endY = 10;
    far->link.centreX = 35;
    far->link.centreY = 10;
    far->link.dirX = 32767;
    EXPECT_EQ(vrLinesOverlap(r, far), 0);
    EXPECT_EQ(vrNearestJunction({19, 9}, r), end);
    EXPECT_EQ(vrNearestEnd({1, 9}, r), (VrPoint{0, 10}));
    EXPECT_EQ(vrEndDistance2({1, 9}, r), 2.0);
    EXPECT_EQ(vrEndAtJunctionDistance2({1, 9}, r, end), 362.0);
}
