// Angle and grid snapping against hand-computed results in 1/1024 pixel,
// each pass followed by the consistency checker where the database is whole.
#include "r2v_fixture.h"

#include "r2vtool/r2v_promote.h"
#include "r2vtool/r2v_snap.h"

#include "cr2vlib/vr_fit.h"

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>

namespace {

constexpr int32_t px(double pixels)
{
    return static_cast<int32_t>(pixels * 1024);
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// An extended blob at (x, y) in 1/1024 pixel holding `link`.
V_record* endBlob(int32_t x, int32_t y, V_record* link)
{
    V_record* b = R2vTest::blob({link});
    b->typeWord |= V_EXTENDED;
    b->blob.centreX = x;
    b->blob.centreY = y;
    return b;
}

// An extended line through `centre` (pixels) at `degrees` counter-clockwise
// (y up), `length` pixels long, its direction the image vector scaled by
// 32767, held by a blob at each end.
V_record* line(double cx, double cy, double degrees, int32_t length, uint16_t width = 10)
{
    V_record* r = R2vTest::record(V_LINE, true);
    const double c = std::cos(radians(degrees));
    const double s = -std::sin(radians(degrees));
    r->ext.centreX = px(cx);
    r->ext.centreY = px(cy);
    r->ext.dirX = static_cast<int16_t>(std::lround(c * 32767));
    r->ext.dirY = static_cast<int16_t>(std::lround(s * 32767));
    r->ext.startX = px(cx - c * length / 2);
    r->ext.startY = px(cy - s * length / 2);
    r->ext.endX = px(cx + c * length / 2);
    r->ext.endY = px(cy + s * length / 2);
    r->ext.regres = V_Create_regres();
    r->ext.regres->count = length;
    r->width = width;
    r->ext.startJunction = endBlob(r->ext.startX, r->ext.startY, r);
    r->ext.endJunction = endBlob(r->ext.endX, r->ext.endY, r);
    return r;
}

// The line and its two blobs.
void deleteLine(V_record* r)
{
    V_record* const start = r->ext.startJunction;
    V_record* const end = r->ext.endJunction;
    V_Delete_record(r);
    V_Delete_record(start);
    V_Delete_record(end);
}

bool fixed(const V_record* r)
{
    return (r->typeWord & R2V_FIXED_GEOMETRY) != 0;
}

using R2vSnap = R2vTest;

TEST_F(R2vSnap, GroupCountPairsPointsAndIgnoresAnUnpairedLastOne)
{
    std::vector<double> storage(2 * 70, 0.0);
    const struct {
        int32_t points;
        int groups;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 2}, {5, 2}, {63, 31}, {64, 32}, {65, 32}, {70, 32}};
    for (const auto& c : cases) {
        EXPECT_EQ(r2vAlignmentGroupCount({c.points, storage.data()}), c.groups) << c.points;
    }
    EXPECT_EQ(r2vAlignmentGroupCount({4, nullptr}), 0);
}

TEST_F(R2vSnap, AngleSnappingTable)
{
    const double kNone = 1e9;
    struct Case {
        double lineDegrees;
        int32_t length;
        double tolerance;
        int useWidth;
        uint16_t width;
        double group1Degrees; // kNone: one group only
        int expectedGroup;    // -1: not snapped
        VrDirection expected;
    };
    const Case cases[] = {
        // floor(sin 5° × 100) = 8 within min(100 / 3, 10)
        {5, 100, 10, 0, 10, kNone, 0, {32767, 0}},
        // 8 > 7
        {5, 100, 7, 0, 10, kNone, -1, {}},
        // 8° is past the angle limit whatever the tolerance
        {8, 100, 50, 0, 10, kNone, -1, {}},
        {7, 1000, 500, 0, 10, kNone, 0, {32767, 0}},
        // short line: t = min(24 / 3, 50) = 8 against floor(sin 5° × 24) = 2
        {5, 24, 50, 0, 10, kNone, 0, {32767, 0}},
        // t = min(9 / 3, 50) = 3: floor(sin 7° × 9) = 1
        {7, 9, 50, 0, 10, kNone, 0, {32767, 0}},
        // reverse directions snap to the same group
        {185, 100, 10, 0, 10, kNone, 0, {32767, 0}},
        {175, 100, 10, 0, 10, kNone, 0, {32767, 0}},
        {-4, 100, 10, 0, 10, kNone, 0, {32767, 0}},
        // the width gives the tolerance: 25 / 5 = 5 < 8, 50 / 5 = 10
        {5, 100, 99, 1, 25, kNone, -1, {}},
        {5, 100, 0, 1, 50, kNone, 0, {32767, 0}},
        // a fractional tolerance is truncated: 8.9 -> 8 still holds 8
        {5, 100, 8.9, 0, 10, kNone, 0, {32767, 0}},
        {5, 100, 7.9, 0, 10, kNone, -1, {}},
        // two groups: 0° deviates 5, 5° deviates 3
        {3, 100, 10, 0, 10, 5, 1, {32642, -2855}},
        // equal deviations: the first group wins
        {2.5, 100, 10, 0, 10, 5, 0, {32767, 0}},
        // a vertical group catches a line pointing down
        {272, 100, 10, 0, 10, 90, 1, {0, -32767}},
        {88, 100, 10, 0, 10, 90, 1, {0, -32767}},
    };
    for (const Case& c : cases) {
        V_record* r = line(500, 500, c.lineDegrees, c.length, c.width);
        const VrDirection before{r->ext.dirX, r->ext.dirY};
        std::vector<double> points = {-1, 0, 0, 0};
        if (c.group1Degrees != kNone)
            points.insert(points.end(), {-1, 0, radians(c.group1Degrees), 0});
        snapAlignments(c.tolerance, c.useWidth, 0, 0, {int32_t(points.size() / 2), points.data()},
                       0);
        const VrDirection after{r->ext.dirX, r->ext.dirY};
        SCOPED_TRACE(c.lineDegrees);
        if (c.expectedGroup < 0) {
            EXPECT_EQ(after, before);
            EXPECT_FALSE(fixed(r));
        } else {
            EXPECT_EQ(after, c.expected);
            EXPECT_TRUE(fixed(r));
        }
        EXPECT_EQ(r->ext.centreX, px(500)); // no pitch: no grid snapping
        EXPECT_EQ(r->ext.centreY, px(500));
        expectConsistent();
        deleteLine(r);
    }
}

TEST_F(R2vSnap, LinesThatMustKeepTheirGeometryAreLeftAlone)
{
    V_record* owned = line(100, 100, 3, 100);
    owned->ext.owner = line(100, 100, 3, 100);
    V_Change_type(owned->ext.owner, V_JOINED_LINE);
    V_record* replaced = line(100, 200, 3, 100);
    replaced->snapMark = 255;
    V_record* unfitted = line(100, 300, 3, 100);
    unfitted->ext.regres = nullptr; // the block goes with the OGMM heap
    V_record* joined = line(100, 400, 3, 100);
    V_Change_type(joined, V_JOINED_LINE);
    std::vector<double> points = {0, 0, 0, 0};
    snapAlignments(10, 0, 0, 0, {2, points.data()}, 0);
    EXPECT_FALSE(fixed(owned));
    EXPECT_FALSE(fixed(replaced));
    EXPECT_FALSE(fixed(unfitted));
    EXPECT_TRUE(fixed(joined));
    EXPECT_TRUE(fixed(owned->ext.owner));
    expectConsistent();
}

TEST_F(R2vSnap, EmptyAlignmentListSnapsNothing)
{
    V_record* r = line(100, 100, 1, 100);
    snapAlignments(10, 0, 10, 0, {0, nullptr}, 1);
    EXPECT_FALSE(fixed(r));
    EXPECT_EQ(r->ext.dirX, 32762);
}

TEST_F(R2vSnap, GridSnappingTable)
{
    struct Case {
        double centreX, centreY; // pixels
        double originX, originY; // pixels
        VrDirection direction;
        int32_t length;
        double tolerance;
        int useWidth;
        uint16_t width;
        int moved;
        int32_t expectedX, expectedY; // 1/1024 pixel
    };
    const VrDirection east{32767, 0};
    const VrDirection north{0, -32767};
    const Case cases[] = {
        // 4 px off: r = 4 < min(20, 5) -> onto the base line (the centre
        // slides to the foot of the origin)
        {100, 4, 0, 0, east, 60, 5, 0, 10, 1, 0, 0},
        // 46 px off: pitch - r = 4 < 5 -> the next grid line
        {100, 46, 0, 0, east, 60, 5, 0, 10, 1, 0, px(50)},
        {100, 10, 0, 0, east, 60, 5, 0, 10, 0, px(100), px(10)},
        {100, 54, 0, 0, east, 60, 5, 0, 10, 1, 0, px(50)},
        {100, 96, 0, 0, east, 60, 5, 0, 10, 1, 0, px(100)},
        {100, 104.5, 0, 0, east, 60, 5, 0, 10, 1, 0, px(100)},
        {100, 105, 0, 0, east, 60, 5, 0, 10, 0, px(100), px(105)},
        // centre above the origin: the other side
        {100, 96, 0, 100, east, 60, 5, 0, 10, 1, 0, px(100)},
        {100, 54, 0, 100, east, 60, 5, 0, 10, 1, 0, px(50)},
        {100, 4, 0, 100, east, 60, 5, 0, 10, 1, 0, px(0)},
        // a short line: l = min(12 / 3, 5) = 4 px
        {100, 4.5, 0, 0, east, 12, 5, 0, 10, 0, px(100), px(4.5)},
        {100, 3.5, 0, 0, east, 12, 5, 0, 10, 1, 0, 0},
        // width 30 gives 6 px, width 25 gives 5
        {100, 5.5, 0, 0, east, 60, 0, 1, 30, 1, 0, 0},
        {100, 5.5, 0, 0, east, 60, 99, 1, 25, 0, px(100), px(5.5)},
        // a vertical grid through x = 10
        {63, 40, 10, 0, north, 60, 5, 0, 10, 1, px(60), 0},
        {-37, 40, 10, 0, north, 60, 5, 0, 10, 1, px(-40), 0},
        {12, 40, 10, 7, north, 60, 5, 0, 10, 1, px(10), px(7)},
    };
    for (const Case& c : cases) {
        V_record* r = line(c.centreX, c.centreY, 0, c.length, c.width);
        SCOPED_TRACE(testing::Message() << c.centreX << "," << c.centreY);
        EXPECT_EQ(snapToGrid(r, px(50), c.tolerance, c.useWidth, px(c.originX), px(c.originY),
                             c.direction),
                  c.moved);
        EXPECT_EQ(r->ext.centreX, c.expectedX);
        EXPECT_EQ(r->ext.centreY, c.expectedY);
        deleteLine(r);
    }
}

TEST_F(R2vSnap, AnglesAndGridTogether)
{
    // Group 0: horizontal, pitch 50 from (0, 0.6); group 1: vertical, no grid.
    V_record* h = line(100, 46, 2, 60);
    V_record* v = line(300, 300, 91, 90);
    V_record* off = line(500, 500, 45, 90);
    std::vector<double> points = {0, 0.6, 0, 50, 0, 0, std::numbers::pi / 2, 0};
    snapAlignments(10, 0, 5, 0, {4, points.data()}, 0);
    EXPECT_EQ((VrDirection{h->ext.dirX, h->ext.dirY}), (VrDirection{32767, 0}));
    EXPECT_EQ(h->ext.centreX, 0);
    EXPECT_EQ(h->ext.centreY, 614 + px(50)); // round(0.6 × 1024) = 614
    EXPECT_EQ((VrDirection{v->ext.dirX, v->ext.dirY}), (VrDirection{0, -32767}));
    EXPECT_EQ(v->ext.centreX, px(300));
    EXPECT_FALSE(fixed(off));
    EXPECT_EQ(points[3], 50);
    expectConsistent();
}

// The rectify polygon of the application has five vertices: the last one
// has no partner and must not be read past (the list below is exactly as
// long as its vertices, so a read beyond it is caught).
TEST_F(R2vSnap, FiveVertexRectifyPolygonActsAsItsFirstFour)
{
    for (int32_t count : {4, 5}) {
        V_record* h = line(100, 46, 2, 60);
        V_record* v = line(208, 40, 91, 60);
        auto points = std::make_unique<double[]>(size_t(count) * 2);
        const double given[] = {0, 0, 0, 50, 10, 0, std::numbers::pi / 2, 50, 77, 77};
        std::copy(given, given + count * 2, points.get());
        snapAlignments(10, 0, 5, 0, {count, points.get()}, 1);
        SCOPED_TRACE(count);
        EXPECT_EQ(h->ext.centreY, px(50));
        EXPECT_EQ((VrDirection{v->ext.dirX, v->ext.dirY}), (VrDirection{0, -32767}));
        EXPECT_EQ(v->ext.centreX, px(210));
        EXPECT_EQ(points[3], 50);
        EXPECT_EQ(points[7], 50);
        expectConsistent();
        deleteLine(h);
        deleteLine(v);
    }
}

TEST_F(R2vSnap, PitchHistogramTable)
{
    struct Add {
        int32_t value;
        double tolerance;
    };
    struct Case {
        std::vector<Add> adds;
        int32_t mode;
    };
    std::vector<Add> full;
    for (int32_t v = 100; v <= 3000; v += 100)
        full.push_back({v, 1});
    std::vector<Add> fullThenMore = full;
    fullThenMore.insert(fullThenMore.end(), {{5000, 1}, {5000, 1}, {5000, 1}});
    std::vector<Add> fullThenKnown = fullThenMore;
    fullThenKnown.push_back({201, 1});
    const Case cases[] = {
        {{}, 0},
        {{{1000, 10}, {1005, 10}, {2000, 10}, {2003, 10}, {2010, 10}}, 2000},
        {{{1000, 10}, {2000, 10}}, 1000},
        // within the tolerance of the first stored value, not of a later one
        {{{1000, 10}, {1011, 10}, {1011, 10}, {1020, 10}}, 1011},
        {{{1000, 10}, {1000, 10}, {0, 0}, {2000, 10}}, 2000},
        {full, 100},
        // a 31st value finds no free pair and is dropped
        {fullThenMore, 100},
        {fullThenKnown, 200},
    };
    for (const Case& c : cases) {
        r2vPitchHistogramAdd(0, 0);
        for (const Add& a : c.adds)
            r2vPitchHistogramAdd(a.value, a.tolerance);
        EXPECT_EQ(r2vPitchHistogramMode(), c.mode) << c.adds.size();
    }
}

TEST_F(R2vSnap, PitchEstimatedFromParallelLines)
{
    // Three horizontal lines 50 px apart: the middle one has a line at one
    // pitch on either side. A fourth, far to the right, overlaps none.
    V_record* a = line(100, 100, 1, 60);
    V_record* b = line(100, 150, 0, 60);
    V_record* c = line(100, 200, -1, 60);
    V_record* lone = line(900, 250, 0, 60);
    std::vector<double> points = {-1, 0, 0, 0};
    snapAlignments(10, 0, 2, 0, {2, points.data()}, 1);
    EXPECT_EQ(points[3], 50);
    EXPECT_EQ(a->alignCount, 1);
    EXPECT_EQ(b->alignCount, 2);
    EXPECT_EQ(c->alignCount, 1);
    EXPECT_EQ(lone->alignCount, 0);
    // the estimating group is not moved onto a grid
    EXPECT_EQ(a->ext.centreY, px(100));
    EXPECT_TRUE(fixed(lone));
    expectConsistent();
}

TEST_F(R2vSnap, TwoLinesAtThePitchCountEachOther)
{
    V_record* a = line(100, 100, 0, 60);
    V_record* b = line(110, 137, 0, 60);
    std::vector<double> points = {-5, 0, 0, 0};
    snapAlignments(10, 0, 0, 0, {2, points.data()}, 1);
    EXPECT_EQ(points[3], 37);
    EXPECT_EQ(a->alignCount, 1);
    EXPECT_EQ(b->alignCount, 1);
}

TEST_F(R2vSnap, GivenPitchIsKeptAndCountsAtMostTwoNeighbours)
{
    // l = min(60 / 3, max(10, 0)) = 10 px around the pitch of 40
    V_record* a = line(100, 100, 0, 60);
    V_record* b = line(100, 140, 0, 60);
    V_record* c = line(100, 191, 0, 60); // 51 from b: 11 px off
    V_record* d = line(100, 60, 0, 60);
    std::vector<double> points = {-1, 0, 0, 40};
    snapAlignments(10, 0, 0, 0, {2, points.data()}, 1);
    EXPECT_EQ(points[3], 40);
    EXPECT_EQ(a->alignCount, 2);
    EXPECT_EQ(b->alignCount, 1);
    EXPECT_EQ(c->alignCount, 0);
    EXPECT_EQ(d->alignCount, 1);
    EXPECT_EQ(c->ext.centreY, px(191)); // estimating groups are not moved
    expectConsistent();
}

// The snap list grows by 100 entries at a time; a line met while it cannot
// grow takes no part in the estimation, the next line tries again.
TEST_F(R2vSnap, SnapListThatCannotGrowLeavesLinesOut)
{
    struct Case {
        const char* name;
        long fail;
        bool forever;
        int firstOut, lastOut; // positions in iteration order left out
    };
    const Case cases[] = {
        {"no failure", 0, false, -1, -1},
        {"first list refused once", 1, false, 0, 0},
        {"growth refused once", 2, false, 100, 100},
        {"growth refused", 2, true, 100, 119},
        {"no list", 1, true, 0, 119},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 120 parallel lines 10 px apart; iteration meets the newest first.
        std::vector<V_record*> lines;
        for (int i = 0; i < 120; ++i)
            lines.push_back(line(100, 100 + 10 * i, 0, 60));
        std::vector<double> points = {-1, 0, 0, 0};
        if (c.forever)
            heapFailEveryAllocationFrom(c.fail);
        else
            heapFailNthAllocation(c.fail);
        snapAlignments(10, 0, 2, 0, {2, points.data()}, 1);
        heapFailNthAllocation(0);
        const auto entered = [&](int k) {
            return k >= 0 && k < 120 && !(k >= c.firstOut && k <= c.lastOut);
        };
        EXPECT_EQ(points[3], c.firstOut == 0 && c.lastOut == 119 ? 0 : 10);
        for (int k = 0; k < 120; ++k) {
            // a line one pitch from each listed neighbour in the list
            const int expected = entered(k) ? int(entered(k - 1)) + int(entered(k + 1)) : 0;
            V_record* r = lines[size_t(119 - k)];
            EXPECT_EQ(r->alignCount, expected) << k;
            EXPECT_TRUE(fixed(r));
        }
        expectConsistent();
        for (V_record* r : lines)
            deleteLine(r);
    }
}

struct CornerCase {
    const char* name;
    int32_t cx, cy, radius;     // 1/1024 pixel
    int32_t sx, sy, ex, ey;     // 1/1024 pixel
    char atStart, atEnd;        // line at the junction: 'V', 'H' or 0
    int32_t startLine, endLine; // the line's centre x (V) or y (H)
    int32_t otherStart, otherEnd;
    bool moved;
    int32_t newX, newY, newRadius;
};

// A straight line of the corner; its junctions are set with the arc's.
V_record* straightAt(char kind, int32_t along, int32_t other)
{
    V_record* r = R2vTest::record(V_LINE, true);
    r->width = 10;
    if (kind == 'V') {
        r->ext.dirY = 32767;
        r->ext.centreX = along;
        r->ext.centreY = other;
    } else {
        r->ext.dirX = 32767;
        r->ext.centreY = along;
        r->ext.centreX = other;
    }
    return r;
}

// The sums of the points, each counted `weight` times by adding it that
// often, one point at a time.
V_regres sumsOf(const std::vector<std::array<uint32_t, 3>>& points)
{
    V_regres block{};
    for (const auto& [x, y, weight] : points)
        for (uint32_t i = 0; i < weight; ++i)
            V_Add_point_regres(&block, uint16_t(x), uint16_t(y));
    return block;
}

void expectSameSums(const V_regres& got, const V_regres& want)
{
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.sumX, want.sumX);
    EXPECT_EQ(got.sumY, want.sumY);
    EXPECT_EQ(got.sumXXLow, want.sumXXLow);
    EXPECT_EQ(got.sumYYLow, want.sumYYLow);
    EXPECT_EQ(got.sumXYLow, want.sumXYLow);
    EXPECT_EQ(got.sumXXHigh, want.sumXXHigh);
    EXPECT_EQ(got.sumYYHigh, want.sumYYHigh);
    EXPECT_EQ(got.sumXYHigh, want.sumXYHigh);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.sumXXX[i], want.sumXXX[i]);
        EXPECT_EQ(got.sumYYY[i], want.sumYYY[i]);
        EXPECT_EQ(got.sumXXY[i], want.sumXXY[i]);
        EXPECT_EQ(got.sumXYY[i], want.sumXYY[i]);
        EXPECT_EQ(got.sumXXXX[i], want.sumXXXX[i]);
        EXPECT_EQ(got.sumYYYY[i], want.sumYYYY[i]);
        EXPECT_EQ(got.sumXXYY[i], want.sumXXYY[i]);
    }
    EXPECT_EQ(got.sumXXXXHigh, want.sumXXXXHigh);
    EXPECT_EQ(got.sumYYYYHigh, want.sumYYYYHigh);
    EXPECT_EQ(got.sumXXYYHigh, want.sumXXYYHigh);
}

TEST_F(R2vSnap, CornerArcsTable)
{
    const CornerCase cases[] = {
        // horizontal line below, vertical to the right: tangent to both
        {"24", px(168), px(173), px(30), px(168), px(203), px(198), px(173), 'H', 'V', px(200),
         px(200), px(50), px(50), true, px(170), px(170), px(30)},
        {"36", px(128), px(131), px(30), px(128), px(101), px(98), px(131), 'H', 'V', px(100),
         px(100), px(300), px(300), true, px(130), px(130), px(30)},
        {"65", px(100), px(100), px(20), px(120), px(100), px(100), px(80), 'V', 'H', px(121),
         px(79), px(200), px(40), true, px(101), px(99), px(20)},
        {"130", px(100), px(100), px(20), px(80), px(100), px(100), px(120), 'V', 'H', px(78),
         px(121), px(30), px(200), true, px(98), px(101), px(20)},
        // between two parallel lines: the midpoint, the half distance
        {"18", px(100), px(100), px(40), px(60), px(100), px(140), px(100), 'V', 'V', px(58) + 1,
         px(144), 0, 0, true, 103424, px(100), 44031},
        {"33", px(100), px(100), px(40), px(140), px(100), px(60), px(100), 'V', 'V', px(144),
         px(58) + 1, 0, 0, true, 103424, px(100), 44031},
        {"72", px(100), px(100), px(40), px(100), px(140), px(100), px(60), 'H', 'H', px(143),
         px(57) + 3, 0, 0, true, px(100), 102401, 44030},
        {"132", px(100), px(100), px(40), px(100), px(60), px(100), px(140), 'H', 'H', px(57) + 3,
         px(143), 0, 0, true, px(100), 102401, 44030},
        // no corner, or the lines are not there
        {"17", px(100), px(100), px(20), px(120), px(100), px(121), px(101), 'V', 'V', px(121),
         px(121), 0, 0, false, px(100), px(100), px(20)},
        {"24 without vertical", px(168), px(173), px(30), px(168), px(203), px(198), px(173), 'H',
         'H', px(200), px(170), px(50), px(50), false, px(168), px(173), px(30)},
        {"18 with one vertical", px(100), px(100), px(40), px(60), px(100), px(140), px(100), 'V',
         0, px(58), 0, 0, 0, false, px(100), px(100), px(40)},
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.name);
        V_record* arc = record(V_ARC, true);
        arc->ext.centreX = c.cx;
        arc->ext.centreY = c.cy;
        arc->ext.radius = c.radius;
        arc->ext.startX = c.sx;
        arc->ext.startY = c.sy;
        arc->ext.endX = c.ex;
        arc->ext.endY = c.ey;
        V_record* ls = c.atStart ? straightAt(c.atStart, c.startLine, c.otherStart) : nullptr;
        V_record* le = c.atEnd ? straightAt(c.atEnd, c.endLine, c.otherEnd) : nullptr;
        V_record* ss = ls ? blob({arc, ls}) : blob({arc});
        V_record* se = le ? blob({le, arc}) : blob({arc});
        arc->width = 10;
        arc->ext.startJunction = ss;
        arc->ext.endJunction = se;
        // each line runs from the arc's blob to one of its own
        V_record* lsEnd = ls ? blob({ls}) : nullptr;
        V_record* leEnd = le ? blob({le}) : nullptr;
        if (ls) {
            ls->ext.startJunction = ss;
            ls->ext.endJunction = lsEnd;
        }
        if (le) {
            le->ext.startJunction = se;
            le->ext.endJunction = leEnd;
        }
        recentreCornerArcs();
        expectConsistent();
        EXPECT_EQ(arc->ext.centreX, c.newX);
        EXPECT_EQ(arc->ext.centreY, c.newY);
        EXPECT_EQ(arc->ext.radius, c.newRadius);
        // a re-centred arc gets sums of 8191 + 8191 + 8191 + 8194 points
        ASSERT_EQ(arc->ext.regres != nullptr, c.moved);
        if (c.moved) {
            EXPECT_EQ(arc->ext.regres->count, 32767);
        }
        for (V_record* r : {arc, ls, le, ss, se, lsEnd, leEnd})
            if (r)
                V_Delete_record(r);
    }
}

TEST_F(R2vSnap, CornerArcGetsRegresPointsInWholePixels)
{
    V_record* arc = record(V_JOINED_CIRCLE, true);
    arc->ext.centreX = px(168);
    arc->ext.centreY = px(173);
    arc->ext.radius = px(30) + 700;
    arc->ext.startX = px(168);
    arc->ext.startY = px(203);
    arc->ext.endX = px(198);
    arc->ext.endY = px(173);
    V_record* h = straightAt('H', px(200), px(50));
    V_record* v = straightAt('V', px(200), px(50));
    arc->ext.startJunction = blob({h, arc});
    arc->ext.endJunction = blob({arc, v});
    // the old sums go, the block stays
    V_regres* const block = V_Create_regres();
    V_Set_point_regres(5, 7, 100, block);
    arc->ext.regres = block;
    recentreCornerArcs();
    // centre (200·1024 − 31420, 200·1024 − 31420) = (173380, 173380)
    ASSERT_EQ(arc->ext.centreX, 173380);
    ASSERT_EQ(arc->ext.centreY, 173380);
    ASSERT_EQ(arc->ext.regres, block);
    // (173380 − 31420) / 1024 = 138.6 and 173380 / 1024 = 169.3, truncated
    expectSameSums(
        *block, sumsOf({{138, 169, 8191}, {200, 169, 8191}, {169, 200, 8191}, {169, 200, 8194}}));
    // an owned arc or one without junctions stays
    V_record* owned = record(V_ARC, true);
    owned->ext.owner = arc;
    V_record* loose = record(V_ARC, true);
    for (V_record* r : {owned, loose}) {
        r->ext.centreX = px(168);
        r->ext.centreY = px(173);
        r->ext.radius = px(30);
        r->ext.startX = px(168);
        r->ext.startY = px(203);
        r->ext.endX = px(198);
        r->ext.endY = px(173);
    }
    owned->ext.startJunction = arc->ext.startJunction;
    owned->ext.endJunction = arc->ext.endJunction;
    recentreCornerArcs();
    EXPECT_EQ(owned->ext.centreX, px(168));
    EXPECT_EQ(loose->ext.centreX, px(168));
    EXPECT_EQ(owned->ext.regres, nullptr);
    EXPECT_EQ(loose->ext.regres, nullptr);
}

TEST_F(R2vSnap, FinishComposedSegmentsTable)
{
    struct Item {
        int type;
        bool marked;
    };
    const Item items[] = {{V_LINE, false},        {V_LINE, true},
                          {V_JOINED_LINE, false}, {V_JOINED_LINE, true},
                          {V_JOINED_ARC, false},  {V_JOINED_CIRCLE, true},
                          {V_FLAT_ARC, false},    {V_JOINED_STRAIGHT_RUN, false},
                          {V_ARC, true},          {V_CIRCLE, false}};
    // base type each one ends up in when it survives
    const int merged[] = {V_LINE,   V_LINE, V_LINE, V_LINE, V_ARC,
                          V_CIRCLE, V_LINE, V_LINE, V_ARC,  V_CIRCLE};
    for (int composed : {1}) {
        SCOPED_TRACE(composed);
        std::vector<V_record*> made;
        for (const Item& item : items) {
            V_record* r = record(item.type, true);
            if (item.marked)
                r->typeWord |= 0x0800;
            made.push_back(r);
        }
        V_record* keptBlob = record(V_BLOB);
        finishComposedSegments(composed);
        std::set<V_record*> expected[16];
        for (size_t i = 0; i < std::size(items); ++i)
            if (items[i].marked != (composed != 0))
                expected[merged[i]].insert(made[i]);
        for (int type : {V_LINE, V_FLAT_ARC, V_ARC, V_JOINED_LINE, V_CIRCLE, V_JOINED_STRAIGHT_RUN,
                         V_JOINED_ARC, V_JOINED_CIRCLE}) {
            const auto got = recordsOf(type);
            EXPECT_EQ(std::set<V_record*>(got.begin(), got.end()), expected[type]) << type;
        }
        EXPECT_EQ(recordsOf(V_BLOB).size(), 1u);
        V_Delete_record(keptBlob);
        for (int type : {V_LINE, V_ARC, V_CIRCLE})
            for (V_record* r : recordsOf(type))
                V_Delete_record(r);
    }
}

// Without composed segments the segments stay and are reported: their
// composed owners go, their marks are cleared; plain lines stay, and a
// composed record whose segments are gone stays too.
TEST_F(R2vSnap, WithoutComposedSegmentsTheSegmentsStay)
{
    V_record* joinedLine = record(V_JOINED_LINE, true);
    V_record* joinedArc = record(V_JOINED_ARC, true);
    V_record* lonelyJoined = record(V_JOINED_CIRCLE, true);
    V_record* plain = record(V_LINE, true);
    std::vector<V_record*> lineSegments, arcSegments;
    for (int i = 0; i < 3; ++i) {
        V_record* s = record(i == 1 ? V_FLAT_ARC : V_LINE, true);
        s->typeWord |= 0x0400;
        s->ext.owner = joinedLine;
        lineSegments.push_back(s);
        V_record* a = record(V_ARC, true);
        a->typeWord |= 0x0800;
        a->ext.owner = joinedArc;
        arcSegments.push_back(a);
    }
    finishComposedSegments(0);

    std::set<V_record*> lines(lineSegments.begin(), lineSegments.end());
    lines.insert(plain);
    const auto gotLines = recordsOf(V_LINE);
    EXPECT_EQ(std::set<V_record*>(gotLines.begin(), gotLines.end()), lines);
    const auto gotArcs = recordsOf(V_ARC);
    EXPECT_EQ(std::set<V_record*>(gotArcs.begin(), gotArcs.end()),
              std::set<V_record*>(arcSegments.begin(), arcSegments.end()));
    EXPECT_EQ(recordsOf(V_CIRCLE), std::vector<V_record*>{lonelyJoined});
    for (int type : {V_JOINED_LINE, V_JOINED_ARC, V_JOINED_CIRCLE, V_FLAT_ARC})
        EXPECT_TRUE(recordsOf(type).empty()) << type;
    for (int type : {V_LINE, V_ARC, V_CIRCLE})
        for (V_record* r : recordsOf(type)) {
            EXPECT_EQ(r->typeWord & V_MARK_MASK, 0) << type;
            EXPECT_EQ(r->ext.owner, nullptr) << type;
            V_Delete_record(r);
        }
}

// Normal runs print nothing: addresses and traces belong to the debug log.
TEST_F(R2vSnap, PassesWriteNothingToStandardOutput)
{
    V_record* h = line(100, 46, 2, 60);
    V_record* v = line(203, 40, 91, 60);
    V_record* arc = record(V_ARC, true);
    arc->ext.centreX = px(168);
    arc->ext.centreY = px(173);
    arc->ext.radius = px(30);
    arc->ext.startX = px(168);
    arc->ext.startY = px(203);
    arc->ext.endX = px(198);
    arc->ext.endY = px(173);
    arc->ext.startJunction = blob({arc, h});
    arc->ext.endJunction = blob({v, arc});
    std::vector<double> points = {-1, 0, 0, 0, 0, 0, std::numbers::pi / 2, 50, 3};
    ::testing::internal::CaptureStdout();
    snapAlignments(10, 0, 5, 0, {5, points.data()}, 1);
    recentreCornerArcs();
    finishComposedSegments(1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

} // namespace
