// Snap to vector: the plane helpers against hand-computed values, the end
// point and junction rule on hand-made databases, snaps on small drawn
// pictures against where the figures were drawn, the edge search against
// a brute-force nearest-pixel model, and a failure at each allocation.
#include "r2v_fixture.h"

#include "r2vtool/r2v_snap_vector.h"

#include "platform/heap.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

void expectPoint(gPoint got, gPoint want, double tolerance = 1e-9)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
}

// ---------------------------------------------------------------------------
// Plane helpers

TEST(SnapPlane, SegmentDistance)
{
    const struct {
        gLine segment;
        gPoint p, nearest;
        double d2;
    } cases[] = {
        {{0, 0, 10, 0}, {5, 3}, {5, 0}, 9},       // foot inside, horizontal
        {{0, 0, 10, 0}, {-3, 4}, {0, 0}, 25},     // before the start
        {{0, 0, 10, 0}, {13, 4}, {10, 0}, 25},    // past the end
        {{2, 0, 2, 10}, {5, 5}, {2, 5}, 9},       // vertical
        {{2, 10, 2, 0}, {2, 12}, {2, 10}, 4},     // vertical, beyond
        {{0, 0, 10, 10}, {0, 10}, {5, 5}, 50},    // slanted, foot inside
        {{0, 0, 10, 10}, {12, 14}, {10, 10}, 20}, // slanted, beyond
        {{0, 0, 10, 10}, {4, 4}, {4, 4}, 0},      // on the segment
        {{3, 3, 3, 3}, {6, 7}, {3, 3}, 25},       // a point
    };
    for (const auto& c : cases) {
        gPoint nearest{};
        EXPECT_NEAR(SnapSegmentDistance2(c.segment, c.p, &nearest), c.d2, 1e-9);
        expectPoint(nearest, c.nearest);
    }
}

TEST(SnapPlane, CircleDistance)
{
    const gCirc circle{10, 10, 5};
    const struct {
        gPoint p, nearest;
        double d2;
    } cases[] = {
        {{10, 10}, {15, 10}, 25}, // at the centre: (cx + r, cy)
        {{20, 10}, {15, 10}, 25}, {{1, 10}, {5, 10}, 16},
        {{10, 13}, {10, 15}, 4}, // through the centre vertically
        {{13, 14}, {13, 14}, 0}, // on the circle
        {{16, 18}, {13, 14}, 25},
    };
    for (const auto& c : cases) {
        gPoint nearest{};
        EXPECT_NEAR(SnapCircleDistance2(circle, c.p, &nearest), c.d2, 1e-9);
        expectPoint(nearest, c.nearest);
    }
}

TEST(SnapPlane, ArcDistanceAndArcPoints)
{
    const double s = 10 / std::sqrt(2.0);
    const SnapArc quarter{0, 0, 10, 0, kPi / 2};             // angles 0 .. pi/2
    const SnapArc rightHalf{0, 0, 10, 3 * kPi / 2, kPi / 2}; // wraps through 0
    const struct {
        const char* name;
        SnapArc arc;
        gPoint p;
        int arcPoints;
        gPoint nearest;
        double d2;
    } cases[] = {
        {"towards the arc", quarter, {20, 20}, 1, {s, s}, 2 * (20 - s) * (20 - s)},
        {"on the arc", quarter, {0, 10}, 1, {0, 10}, 0},
        // The line through p and the centre misses the arc: both ends are
        // offered, and either can win.
        {"misses, start nearer", quarter, {-5, 1}, 0, {0, 10}, 106},
        {"misses, end nearer", quarter, {1, -5}, 0, {10, 0}, 106},
        // Opposite the arc: the ends are equally far, the start stays.
        {"opposite, tie", quarter, {-20, -20}, 1, {0, 10}, 1300},
        {"at the centre", quarter, {0, 0}, 0, {0, 10}, 100},
        {"wrapping arc", rightHalf, {20, 0}, 1, {10, 0}, 100},
        {"wrapping arc, behind", rightHalf, {-20, 1}, 1, {0, 10}, 481},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gPoint points[2];
        EXPECT_EQ(SnapArcPoints(c.arc, c.p, points), c.arcPoints);
        gPoint nearest{};
        EXPECT_NEAR(SnapArcDistance2(c.arc, c.p, &nearest), c.d2, 1e-9);
        expectPoint(nearest, c.nearest);
    }
    // A point beyond the arc on the line through both of its meetings.
    const SnapArc half{0, 0, 10, 0, kPi}; // the lower half on the screen
    gPoint points[2];
    ASSERT_EQ(SnapArcPoints(half, {0, 30}, points), 1);
    expectPoint(points[0], {0, 10});
    ASSERT_EQ(SnapArcPoints({0, 0, 10, 0, 2 * kPi - 1e-12}, {30, 0}, points), 2);
}

TEST(SnapPlane, LineCircleIntersections)
{
    const double r2 = std::sqrt(2.0);
    const struct {
        gPoint p1, p2;
        gCirc circle;
        int count;
        gPoint first, second;
    } cases[] = {
        {{3, -9}, {3, 9}, {0, 0, 5}, 2, {3, -4}, {3, 4}}, // vertical
        {{5, 0}, {5, 1}, {0, 0, 5}, 1, {5, 0}, {}},       // vertical tangent
        {{6, 0}, {6, 1}, {0, 0, 5}, 0, {}, {}},
        {{3, 3}, {-2, -2}, {0, 0, r2}, 2, {-1, -1}, {1, 1}}, // smaller x first
        {{0, 2}, {2, 0}, {0, 0, r2}, 1, {1, 1}, {}},         // tangent
        {{0, 10}, {1, 11}, {0, 0, r2}, 0, {}, {}},
        {{-9, 4}, {9, 4}, {0, 0, 5}, 2, {-3, 4}, {3, 4}}, // horizontal
    };
    for (const auto& c : cases) {
        gPoint out[2];
        ASSERT_EQ(SnapLineCircleIntersect(c.p1, c.p2, c.circle, out), c.count);
        if (c.count >= 1)
            expectPoint(out[0], c.first, 1e-7);
        if (c.count == 2)
            expectPoint(out[1], c.second, 1e-7);
    }
}

TEST(SnapPlane, Angles)
{
    const struct {
        double in, out;
    } normalized[] = {
        {0, 0},         {-kPi / 2, 3 * kPi / 2}, {5 * kPi / 2, kPi / 2},
        {2 * kPi, 0},   {-2 * kPi, 0},           {-1e-9, 1e-9},
        {7 * kPi, kPi}, {-3 * kPi, kPi},         {kPi / 3, kPi / 3},
    };
    for (const auto& c : normalized)
        EXPECT_NEAR(SnapNormalizeAngle(c.in), c.out, 1e-12) << c.in;
    const gPoint centre{1, 1};
    const struct {
        gPoint p;
        double angle;
    } angles[] = {{{1, 1}, 0},         {{2, 1}, 0},       {{1, 2}, kPi / 2}, {{0, 1}, kPi},
                  {{1, 0}, 1.5 * kPi}, {{2, 2}, kPi / 4}, {{1 + 5e-9, 1}, 0}};
    for (const auto& c : angles)
        EXPECT_NEAR(SnapPointAngle(centre, c.p), c.angle, 1e-12) << c.p.x << "," << c.p.y;
}

TEST(SnapPlane, CircleThroughThreePoints)
{
    const struct {
        gPoint a, b, c;
        int result;
        double cx, cy, r;
    } cases[] = {
        {{0, 0}, {2, 0}, {0, 2}, 1, 1, 1, std::sqrt(2.0)},
        {{1, 0}, {0, 1}, {-1, 0}, 1, 0, 0, 1},
        {{10, 5}, {14, 7}, {5, 10}, 1, 10, 10, 5}, // (10, 10) r 5
        {{0, 0}, {1, 1}, {2, 2}, 0, 0, 0, 0},      // collinear
        {{4, 4}, {4, 4}, {7, 1}, 0, 0, 0, 0},      // two alike
    };
    for (const auto& c : cases) {
        double cx = -7, cy = -7, r = -7;
        ASSERT_EQ(CircleThrough3Points(c.a, c.b, c.c, &cx, &cy, &r), c.result);
        if (c.result) {
            EXPECT_NEAR(cx, c.cx, 1e-9);
            EXPECT_NEAR(cy, c.cy, 1e-9);
            EXPECT_NEAR(r, c.r, 1e-9);
        } else {
            EXPECT_EQ(cx, -7); // left untouched
            EXPECT_EQ(cy, -7);
            EXPECT_EQ(r, -7);
        }
    }
}

TEST(SnapPlane, SideOfLine)
{
    const gPoint a{0, 0}, b{10, 0};
    const struct {
        gPoint q;
        int side;
    } cases[] = {
        {{5, 0}, 1}, {{20, 0}, 1}, {{-3, 0}, 1}, // on the line, also beyond the ends
        {{5, 1}, 3}, {{5, -1}, 2}, {{-50, 2}, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PointSideOfLine(a, b, c.q), c.side) << c.q.x << "," << c.q.y;
        const int swapped = c.side == 1 ? 1 : 5 - c.side;
        EXPECT_EQ(PointSideOfLine(b, a, c.q), swapped) << c.q.x << "," << c.q.y;
    }
    EXPECT_EQ(PointSideOfLine({1, 1}, {3, 3}, {7, 7}), 1);
}

// ---------------------------------------------------------------------------
// The handlers on hand-made databases

struct SnapHandlers : R2vTest {
    VrDatabaseHandle handle{};
    void SetUp() override
    {
        R2vTest::SetUp();
        handle.objects = object;
    }
    // An extended link between two junctions.
    static V_record* link(V_record* from, V_record* to, int type = V_LINE)
    {
        V_record* r = record(type, true);
        r->ext.startJunction = from;
        r->ext.endJunction = to;
        return r;
    }
    static V_record* junction(double x, double y)
    {
        V_record* b = record(V_BLOB, true);
        b->blob.centreX = int32_t(x * 1024);
        b->blob.centreY = int32_t(y * 1024);
        return b;
    }
    SnapQuery snap(gPoint at, int32_t mode, double aperture)
    {
        SnapQuery q{at, {}, mode, 0, DBL_MAX, aperture};
        vrSnapDispatch(&handle, &q);
        return q;
    }
};

// A junction is an end point when one of its links has no owner, or an
// owner that starts or ends there without being closed there.
TEST_F(SnapHandlers, EndPointRule)
{
    const struct {
        const char* name;
        int ownerKind; // 0 none, 1 passes through, 2 starts here, 3 closed here
        bool qualifies;
    } cases[] = {
        {"free link", 0, true},
        {"owner passes through", 1, false},
        {"owner starts here", 2, true},
        {"owner closed here", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        V_record* j = junction(50, 50);
        V_record* far1 = junction(10, 10);
        V_record* far2 = junction(90, 90);
        V_record* a = link(far1, j);
        V_record* b = link(j, far2);
        ASSERT_EQ(V_Add_topo_ref(j, a), 1);
        ASSERT_EQ(V_Add_topo_ref(j, b), 1);
        V_record* owner = nullptr;
        if (c.ownerKind == 1)
            owner = link(far1, far2, V_JOINED_LINE);
        else if (c.ownerKind == 2)
            owner = link(j, far2, V_JOINED_LINE);
        else if (c.ownerKind == 3)
            owner = link(j, j, V_JOINED_CIRCLE);
        a->ext.owner = owner;
        b->ext.owner = owner;
        const SnapQuery q = snap({52, 49}, SNAP_END_POINT, 10);
        EXPECT_EQ(q.type, c.qualifies ? SNAP_END_POINT : 0);
        if (c.qualifies) {
            expectPoint(q.found, {50, 50});
            EXPECT_NEAR(q.best, std::sqrt(5.0), 1e-12);
        }
        for (V_record* r : {j, far1, far2, a, b, owner})
            if (r)
                V_Delete_record(r);
    }
}

TEST_F(SnapHandlers, JunctionsNeedTwoLinksAndMarkedOnesAreSkipped)
{
    V_record* lone = junction(20, 20);
    V_record* other = junction(80, 80);
    V_record* l = link(lone, other);
    ASSERT_EQ(V_Add_topo_ref(lone, l), 1);
    ASSERT_EQ(V_Add_topo_ref(other, l), 1);
    // One link: an end point, no junction.
    EXPECT_EQ(snap({21, 21}, SNAP_JUNCTION, 5).type, 0);
    EXPECT_EQ(snap({21, 21}, SNAP_END_POINT, 5).type, SNAP_END_POINT);
    V_record* l2 = link(lone, other);
    ASSERT_EQ(V_Add_topo_ref(lone, l2), 1);
    SnapQuery q = snap({21, 21}, SNAP_JUNCTION, 5);
    EXPECT_EQ(q.type, SNAP_JUNCTION);
    expectPoint(q.found, {20, 20});
    // Both bits: the end point is found first and keeps the equal distance.
    EXPECT_EQ(snap({21, 21}, SNAP_END_POINT | SNAP_JUNCTION, 5).type, SNAP_END_POINT);
    lone->typeWord |= 0x0400; // marked
    EXPECT_EQ(snap({21, 21}, SNAP_END_POINT | SNAP_JUNCTION, 5).type, 0);
}

// The junction at exactly the aperture along x is not taken.
TEST_F(SnapHandlers, ApertureIsStrict)
{
    V_record* j = junction(40, 40);
    V_record* other = junction(90, 40);
    V_record* l = link(j, other);
    ASSERT_EQ(V_Add_topo_ref(j, l), 1);
    EXPECT_EQ(snap({33, 40}, SNAP_END_POINT, 7).type, 0);
    EXPECT_EQ(snap({33, 40}, SNAP_END_POINT, 8).type, SNAP_END_POINT);
    // The square, not the disc: (6, 6) away is within an aperture of 7.
    EXPECT_EQ(snap({34, 34}, SNAP_END_POINT, 7).type, SNAP_END_POINT);
}

// ---------------------------------------------------------------------------
// Snaps on drawn pictures

struct SnapPictures : R2vPictureTest {
    // The pixels whose centres lie between the radii and, when `from` <
    // `to`, at an angle atan2(dy, dx) in [from, to].
    static void ring(TPicture* p, double cx, double cy, double inner, double outer, double from = 0,
                     double to = 0)
    {
        const auto w = int32_t(rastGetImageWidth(p)), h = int32_t(rastGetImageHeight(p));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                const double d = std::hypot(dx, dy);
                double a = std::atan2(dy, dx);
                if (a < 0)
                    a += 2 * kPi;
                if (d >= inner && d <= outer && (from >= to || (a >= from && a <= to)))
                    fillRect(p, x, y, x, y);
            }
    }
    struct Result {
        int status;
        int32_t type;
        gPoint found;
    };
    static Result snap(TPicture* p, gPoint at, double aperture, int32_t mode)
    {
        Result r{0, -1, {-1, -1}};
        r.status = rastSnapToVector(p, &at, aperture, mode, &r.found, &r.type);
        return r;
    }
};

TEST_F(SnapPictures, EndPointJunctionAndCurvesOfDrawnFigures)
{
    // A T: bar y 57..62 from x 20 to 139, stem x 77..82 down to y 119.
    TPicture* tee = picture(140, 160);
    fillRect(tee, 20, 57, 139, 62);
    fillRect(tee, 77, 63, 82, 119);
    // An end point: the bar's left end, the stem's lower end.
    Result r = snap(tee, {24, 61}, 20, SNAP_END_POINT);
    ASSERT_EQ(r.status, 1);
    ASSERT_EQ(r.type, SNAP_END_POINT) << logText();
    EXPECT_NEAR(r.found.x, 20, 4);
    EXPECT_NEAR(r.found.y, 59.5, 1.5);
    r = snap(tee, {81, 116}, 20, SNAP_END_POINT);
    ASSERT_EQ(r.type, SNAP_END_POINT);
    EXPECT_NEAR(r.found.x, 79.5, 1.5);
    EXPECT_NEAR(r.found.y, 119, 4);
    // The junction where the stem meets the bar.
    r = snap(tee, {75, 66}, 20, SNAP_JUNCTION);
    ASSERT_EQ(r.type, SNAP_JUNCTION);
    EXPECT_NEAR(r.found.x, 79.5, 4);
    EXPECT_NEAR(r.found.y, 59.5, 4);
    // A point on the bar: straight above the query, on the bar's axis.
    r = snap(tee, {110, 50}, 20, SNAP_CURVE);
    ASSERT_EQ(r.type, SNAP_CURVE);
    EXPECT_NEAR(r.found.x, 110, 0.5);
    EXPECT_NEAR(r.found.y, 59.5, 1);
    // Nothing within a small aperture.
    r = snap(tee, {110, 30}, 10, SNAP_END_POINT | SNAP_JUNCTION | SNAP_CURVE);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.type, 0);
    expectPoint(r.found, {-1, -1}); // left alone

    // A circle of radius 25 about (60, 60).
    TPicture* circle = picture(120, 120);
    ring(circle, 60, 60, 23, 27);
    r = snap(circle, {70, 60}, 30, SNAP_CURVE);
    ASSERT_EQ(r.type, SNAP_CURVE);
    EXPECT_NEAR(r.found.x, 85, 1.5);
    EXPECT_NEAR(r.found.y, 60, 1.5);
    r = snap(circle, {60, 90}, 30, SNAP_CURVE);
    ASSERT_EQ(r.type, SNAP_CURVE);
    EXPECT_NEAR(r.found.x, 60, 1.5);
    EXPECT_NEAR(r.found.y, 85, 1.5);

    // A quarter arc of radius 40 about (20, 20), angles 0 .. pi/2 (the
    // lower right on the screen); snapped along the diagonal.
    TPicture* arc = picture(100, 100);
    ring(arc, 20, 20, 38, 42, 0, kPi / 2);
    r = snap(arc, {55, 55}, 30, SNAP_CURVE);
    ASSERT_EQ(r.type, SNAP_CURVE);
    const double s = 20 + 40 / std::sqrt(2.0);
    EXPECT_NEAR(r.found.x, s, 2);
    EXPECT_NEAR(r.found.y, s, 2);
    EXPECT_NEAR(r.found.x, r.found.y, 0.5); // on the line through the centre
}

// Mode 5: an end point at the same distance as the curve point of its own
// line wins (found first); a nearer point on another line wins over it.
TEST_F(SnapPictures, EndPointsAgainstCurvePoints)
{
    TPicture* p = picture(120, 140);
    fillRect(p, 40, 57, 119, 62); // bar, axis y 59.5, left end near x 40
    const Result end = snap(p, {30, 59.5}, 30, SNAP_END_POINT);
    ASSERT_EQ(end.type, SNAP_END_POINT);
    Result r = snap(p, {30, 59.5}, 30, SNAP_END_POINT | SNAP_CURVE);
    EXPECT_EQ(r.type, SNAP_END_POINT);
    expectPoint(r.found, end.found);
    // A post at x 22..25: its axis is 6.5 pixels from the query, nearer
    // than the bar's end.
    fillRect(p, 22, 20, 25, 100);
    r = snap(p, {30, 59.5}, 30, SNAP_END_POINT | SNAP_CURVE);
    EXPECT_EQ(r.type, SNAP_CURVE);
    EXPECT_NEAR(r.found.x, 23.5, 1);
    EXPECT_NEAR(r.found.y, 59.5, 0.5);
}

// The aperture is truncated and strict: a junction exactly the aperture
// away along x is not taken.
TEST_F(SnapPictures, ApertureOfTheConversionSnaps)
{
    TPicture* p = picture(120, 140);
    fillRect(p, 40, 57, 119, 62);
    const Result end = snap(p, {42, 60}, 20, SNAP_END_POINT);
    ASSERT_EQ(end.type, SNAP_END_POINT);
    const gPoint at{end.found.x - 9, end.found.y};
    EXPECT_EQ(snap(p, at, 9, SNAP_END_POINT).type, 0);
    EXPECT_EQ(snap(p, at, 9.99, SNAP_END_POINT).type, 0);
    const Result r = snap(p, at, 10, SNAP_END_POINT);
    EXPECT_EQ(r.type, SNAP_END_POINT);
    expectPoint(r.found, end.found);
}

// Mode 8 against a brute-force model: the black pixel nearest the query's
// pixel (the white one when that pixel is black), first in row order on a
// tie, and the point of its square nearest the query.
TEST_F(SnapPictures, EdgeSearchMatchesANaiveModel)
{
    constexpr int32_t W = 48, H = 40;
    std::mt19937 rng(11);
    std::vector<uint8_t> model(size_t(W) * H, 0);
    TPicture* p = picture(H, W);
    for (int k = 0; k < 12; ++k) {
        const int32_t x = int32_t(rng() % (W - 4)), y = int32_t(rng() % (H - 4));
        const int32_t w = 1 + int32_t(rng() % 4), h = 1 + int32_t(rng() % 4);
        fillRect(p, x, y, x + w - 1, y + h - 1);
        for (int32_t yy = y; yy < y + h; ++yy)
            for (int32_t xx = x; xx < x + w; ++xx)
                model[size_t(yy) * W + xx] = 1;
    }
    std::uniform_real_distribution<double> ux(0, W), uy(0, H);
    int found = 0, inside = 0;
    for (int i = 0; i < 300; ++i) {
        const gPoint q{ux(rng), uy(rng)};
        const double aperture = 1 + double(rng() % 8);
        const auto qx = int32_t(q.x), qy = int32_t(q.y);
        const uint8_t target = model[size_t(qy) * W + qx] ? 0 : 1;
        inside += !target;
        int64_t best = INT64_MAX;
        int32_t bx = -1, by = -1;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const int64_t d = int64_t(x - qx) * (x - qx) + int64_t(y - qy) * (y - qy);
                if (model[size_t(y) * W + x] == target && d < best) {
                    best = d;
                    bx = x;
                    by = y;
                }
            }
        TPicture* copy = rastCopyImage(p);
        ASSERT_NE(copy, nullptr);
        const Result r = snap(copy, q, aperture, SNAP_EDGE);
        (void)rastFreeImage(copy);
        ASSERT_EQ(r.status, 1);
        if (bx < 0) {
            EXPECT_EQ(r.type, 0);
            continue;
        }
        const gPoint edge{std::clamp(q.x, double(bx), double(bx + 1)),
                          std::clamp(q.y, double(by), double(by + 1))};
        if (std::hypot(edge.x - q.x, edge.y - q.y) < std::trunc(aperture)) {
            ++found;
            ASSERT_EQ(r.type, SNAP_EDGE) << q.x << "," << q.y;
            expectPoint(r.found, edge, 1e-9);
        } else {
            EXPECT_EQ(r.type, 0) << q.x << "," << q.y;
        }
    }
    EXPECT_GT(found, 100);
    EXPECT_GT(inside, 5);
}

// With the vector bits the edge point competes with the vector candidates:
// the nearer one wins.
TEST_F(SnapPictures, EdgeAfterTheVectorSearch)
{
    TPicture* p = picture(120, 140);
    fillRect(p, 40, 57, 119, 62);
    // Above the bar: its top edge (y 57) is nearer than its axis.
    Result r = snap(p, {80, 50}, 20, SNAP_CURVE | SNAP_EDGE);
    EXPECT_EQ(r.type, SNAP_EDGE);
    expectPoint(r.found, {80, 57});
    r = snap(p, {80, 50}, 20, SNAP_CURVE);
    EXPECT_EQ(r.type, SNAP_CURVE);
    // An empty picture: nothing at all, and still done, whatever memory
    // failure an earlier call left in the last error.
    TPicture* white = picture(60, 60);
    (void)rastReportError(RAST_OUT_OF_MEMORY, "earlier");
    r = snap(white, {30, 30}, 20, SNAP_END_POINT | SNAP_JUNCTION | SNAP_CURVE | SNAP_EDGE);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.type, 0);
}

struct HandlerCalls {
    int calls = 0;
    bool extended = false, junctions = false;
};

void recordCall(VrDatabaseHandle* handle, void* context)
{
    auto* c = static_cast<HandlerCalls*>(context);
    ++c->calls;
    c->extended = handle->extendedDone != 0;
    c->junctions = handle->junctionsDone != 0;
}

TEST_F(SnapPictures, ConversionRunsTheHandlerOnAProcessedDatabase)
{
    TPicture* white = picture(60, 60);
    HandlerCalls none;
    EXPECT_EQ(vrSnapConvert(white, recordCall, &none), 0);
    EXPECT_EQ(none.calls, 0);
    TPicture* p = picture(120, 140);
    fillRect(p, 40, 57, 119, 62);
    HandlerCalls calls;
    EXPECT_EQ(vrSnapConvert(p, recordCall, &calls), 1);
    EXPECT_EQ(calls.calls, 1);
    EXPECT_TRUE(calls.extended);
    EXPECT_TRUE(calls.junctions);
    EXPECT_EQ(V_Get_current_database(), nullptr);
}

// A failure at each allocation in turn: the vector candidates may be lost
// and the edge search may fail, but nothing else goes wrong, and once the
// allocations suffice the result is the undisturbed one. (The query lies on
// the black junction, so the edge search inverts its picture: every snap
// gets a copy.)
TEST_F(SnapPictures, FailureAtEveryAllocation)
{
    TPicture* p = picture(120, 140);
    fillRect(p, 40, 57, 119, 62);
    fillRect(p, 77, 63, 82, 110);
    ring(p, 30, 95, 10, 14);
    const int32_t all = SNAP_END_POINT | SNAP_JUNCTION | SNAP_CURVE | SNAP_EDGE;
    auto snapCopy = [&](gPoint at, int32_t mode) {
        TPicture* copy = rastCopyImage(p);
        EXPECT_NE(copy, nullptr);
        const Result r = snap(copy, at, 20, mode);
        (void)rastFreeImage(copy);
        return r;
    };
    const Result junction = snapCopy({80, 64}, SNAP_JUNCTION);
    ASSERT_EQ(junction.type, SNAP_JUNCTION);
    const gPoint at = junction.found;
    const Result expected = snapCopy(at, all);
    ASSERT_EQ(expected.status, 1);
    ASSERT_TRUE(expected.type == SNAP_END_POINT || expected.type == SNAP_JUNCTION);
    const Result edge = snapCopy(at, SNAP_EDGE);
    ASSERT_EQ(edge.type, SNAP_EDGE);
    int failures = 0, undisturbed = 0;
    // The copy takes allocations too: start past them.
    for (long n = 1; undisturbed < 50; ++n) {
        ASSERT_LT(n, 20000);
        TPicture* copy = rastCopyImage(p);
        ASSERT_NE(copy, nullptr);
        rastClearLastError();
        heapFailNthAllocation(n);
        const Result r = snap(copy, at, 20, all);
        heapFailNthAllocation(0);
        (void)rastFreeImage(copy);
        EXPECT_EQ(V_Get_current_database(), nullptr);
        if (r.status == 1 && r.type == expected.type) {
            expectPoint(r.found, expected.found);
            ++undisturbed;
            continue;
        }
        undisturbed = 0;
        ++failures;
        if (r.status == 0) {
            EXPECT_EQ(rastGetLastError(), 0) << n; // the memory failure is cleared
        } else {
            // Vector candidates lost: the edge point is what remains.
            EXPECT_EQ(r.type, SNAP_EDGE) << n;
            expectPoint(r.found, edge.found);
        }
    }
    EXPECT_GT(failures, 0);
}

} // namespace
