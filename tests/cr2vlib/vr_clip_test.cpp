/*
 * Checks the clip library's orientation, point-in-polygon, segment, polygon and box calls against
 * hand-worked tables and small independent models. Random star-shaped polygons are compared with
 * an exact 128-bit signed area, a winding-number classification and a clipper in doubles. The
 * library keeps state between calls: the clip window, the side numbering left by a polygon clip,
 * and the box of the last polygon. So a test that clips sets its window first, and the segment and
 * box tests clip a polygon before they look at what it left behind. Polygons handed to the library
 * carry one spare point beyond their count, as room for closing.
 */
#include "cr2vlib/vr_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Wide = __int128;
using Poly = std::vector<VrClipPoint>;

constexpr int32_t kMax = INT32_MAX;

struct VrClip : ::testing::Test {
    // The window belongs to the library, not the fixture, so it is opened again here; otherwise
    // one test's window would still hold in the next.
    void TearDown() override { vrSetClipWindow(0, 0, kMax, kMax); }
};

// Twice the signed area; negative for a polygon running counter-clockwise
// on the screen (y down).
Wide doubleArea(const Poly& p)
{
    // One product of two coordinates can reach 2^62 and their difference 2^63, so a 64-bit sum
    // could overflow. For the square (0,0), (0,10), (10,10), (10,0) the terms are 0, −100, −100
    // and 0: twice the area 100, negative for counter-clockwise.
    Wide sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const VrClipPoint a = p[i], b = p[(i + 1) % p.size()];
        sum += Wide(a.x) * b.y - Wide(b.x) * a.y;
    }
    return sum;
}

// Star-shaped simple polygon: vertices at increasing angles around a centre.
Poly starPolygon(std::mt19937& rng, double cx, double cy, double rmin, double rmax, int vertices,
                 bool reverse)
{
    std::uniform_real_distribution<double> radius(rmin, rmax);
    Poly p;
    for (int i = 0; i < vertices; ++i) {
        // Steps are at most 120 degrees (three vertices lie at 60, 180 and 300), so the centre
        // stays within the polygon and the edges do not cross before rounding. With y down,
        // growing angles run clockwise on the screen, which gives a positive doubleArea; reverse
        // makes it negative.
        const double a = 6.283185307179586 * (i + 0.5) / vertices;
        const double r = radius(rng);
        p.push_back({int32_t(std::lround(cx + r * std::cos(a))),
                     int32_t(std::lround(cy + r * std::sin(a)))});
    }
    if (reverse)
        std::reverse(p.begin(), p.end());
    return p;
}

int orientationOf(const Poly& p)
{
    return vrPolygonOrientation(p.data(), int32_t(p.size()));
}

// Takes the polygon by value because a slot is appended to it. The count is read before that, so
// the spare point is not taken for a vertex.
int pointIn(int32_t x, int32_t y, Poly p, int hint)
{
    const int32_t count = int32_t(p.size());
    p.push_back({0, 0}); // room for closing
    return vrPointInPolygon(x, y, p.data(), count, hint);
}

// Plain classification: on a vertex or an edge, else by the winding
// number (crossings of the ray to the right, signed by direction).
enum class Where { Vertex, DiagonalEdge, StraightEdge, Inside, Outside };

Where classify(int64_t x, int64_t y, const Poly& p)
{
    int winding = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const VrClipPoint a = p[i], b = p[(i + 1) % p.size()];
        if (a.x == x && a.y == y)
            return Where::Vertex;
        // Zero when the point is on the line through a and b. For an edge running down the screen
        // a positive value puts the point to its left, where the ray to the right meets the edge;
        // for an edge running up it is a negative one.
        const Wide cross =
            (Wide(b.x) - a.x) * (Wide(y) - a.y) - (Wide(b.y) - a.y) * (Wide(x) - a.x);
        // A zero cross product only proves the point is on the infinite line; the two ranges
        // confine it to the edge itself.
        if (cross == 0 && std::min<int64_t>(a.x, b.x) <= x && x <= std::max<int64_t>(a.x, b.x) &&
            std::min<int64_t>(a.y, b.y) <= y && y <= std::max<int64_t>(a.y, b.y))
            return (a.x == b.x || a.y == b.y) ? Where::StraightEdge : Where::DiagonalEdge;
        // Each edge owns its upper end but not its lower one, so a vertex level with the ray is
        // not counted twice where two edges pass through it. For (5,5) in the counter-clockwise
        // square only the right-hand edge counts, and winding ends at −1.
        if (a.y <= y && b.y > y && cross > 0)
            ++winding;
        else if (a.y > y && b.y <= y && cross < 0)
            --winding;
    }
    return winding != 0 ? Where::Inside : Where::Outside;
}

TEST_F(VrClip, OrientationMatchesTheSignedArea)
{
    const Poly square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    EXPECT_EQ(orientationOf(square), -1);
    EXPECT_EQ(orientationOf({{10, 0}, {10, 10}, {0, 10}, {0, 0}}), 1);
    // Concave: an arrowhead pointing left, and the leftmost vertex shared
    // by two edges running the same way from it.
    EXPECT_EQ(orientationOf({{0, 5}, {8, 10}, {4, 5}, {8, 0}}), -1);
    EXPECT_EQ(orientationOf({{8, 0}, {4, 5}, {8, 10}, {0, 5}}), 1);
    // The edge terms are 0, 27 − 6 = 21, 12 − 27 = −15 and 0, so twice the area is 6 and the
    // orientation 1.
    EXPECT_EQ(orientationOf({{0, 0}, {9, 2}, {3, 3}, {9, 4}}), 1);
    EXPECT_EQ(orientationOf({{0, 0}, {9, 4}, {3, 3}, {9, 2}}), -1);
    // Differences of 2^32 whose products pass 2^63.
    EXPECT_EQ(orientationOf({{INT32_MIN, 0}, {kMax, kMax}, {kMax - 1, INT32_MIN}}), -1);
    EXPECT_EQ(orientationOf({{INT32_MIN, 0}, {kMax - 1, INT32_MIN}, {kMax, kMax}}), 1);

    std::mt19937 rng(5);
    for (int i = 0; i < 300; ++i) {
        const Poly p = starPolygon(rng, 500, 500, 50, 400, 3 + i % 9, i % 2 == 1);
        // Rounding to whole pixels could flatten a polygon; without area it has no direction to
        // compare.
        if (doubleArea(p) == 0)
            continue;
        EXPECT_EQ(orientationOf(p), doubleArea(p) < 0 ? -1 : 1) << i;
    }
}

TEST_F(VrClip, PointInPolygonAgainstWindingOnAGrid)
{
    std::mt19937 rng(17);
    for (int shape = 0; shape < 40; ++shape) {
        const bool reverse = shape % 2 == 1;
        const Poly p = starPolygon(rng, 20, 20, 4, 19, 3 + shape % 8, reverse);
        if (doubleArea(p) == 0)
            continue;
        const int orientation = doubleArea(p) < 0 ? -1 : 1;
        // A hint that agrees with the polygon's orientation must give the same answers as 0. Using
        // 5 instead of 1 shows that only its sign matters.
        for (int hint : {0, orientation * 5}) {
            // The shapes stay within 1 to 39 (centre 20, radius below 19), so the grid has a
            // margin of outside points on each side.
            for (int32_t y = -2; y <= 42; ++y)
                for (int32_t x = -2; x <= 42; ++x) {
                    const Where w = classify(x, y, p);
                    if (w == Where::StraightEdge)
                        continue; // decided by the region sum alone
                    const int expected = (w == Where::Vertex || w == Where::DiagonalEdge) ? -1
                                         : w == Where::Inside                             ? 1
                                                                                          : 0;
                    ASSERT_EQ(pointIn(x, y, p, hint), expected)
                        << "shape " << shape << " hint " << hint << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(VrClip, PointInPolygonCases)
{
    const Poly square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // INT32_MIN + 1 is −kMax, so the diagonal passes exactly through the origin, and points with x
    // greater than y are inside.
    const Poly huge = {{INT32_MIN + 1, INT32_MIN + 1}, {kMax, kMax}, {kMax, INT32_MIN + 1}};
    struct Case {
        const Poly* poly;
        int32_t x, y;
        int hint, expected;
    };
    const Case cases[] = {
        {&square, 5, 5, 0, 1},
        {&square, 15, 5, 0, 0},
        {&square, 0, 0, 0, -1},
        {&square, 10, 10, -1, -1},
        {&square, 5, 5, 1, 0}, // told the wrong way round, it winds backwards
        {&square, 0, 5, 0, 1}, // on a straight edge: the region sum says inside
        // The diagonal edge through the origin; products of 2^32 differences.
        {&huge, 0, 0, 0, -1},
        {&huge, 1, 0, 0, 1},
        {&huge, 0, 1, 0, 0},
        {&huge, kMax - 1, INT32_MIN + 3, 0, 1},
        {&huge, kMax - 3, kMax - 1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pointIn(c.x, c.y, *c.poly, c.hint), c.expected) << c.x << "," << c.y;
        // The model confirms the hand-written answers where coordinates are extreme. The point on
        // the diagonal is left out, as it is neither inside nor outside.
        if (c.poly == &huge && c.expected != -1) {
            const Where w = classify(c.x, c.y, huge);
            EXPECT_EQ(c.expected, w == Where::Inside ? 1 : 0) << "model " << c.x << "," << c.y;
        }
    }
}

TEST_F(VrClip, SegmentCases)
{
    vrSetClipWindow(0, 0, 100, 100);
    // A counter-clockwise clip fixes the y side numbers: 2 y max, 4 y min.
    Poly ccw = {{-1, -1}, {-1, 200}, {200, 200}, {200, -1}, {}};
    std::vector<VrClipPoint> out(size_t(vrClipOutputRoom(4)));
    int32_t outCount;
    // Must come before the segment calls, whose expected side numbers depend on the direction of
    // this polygon; hence an assertion that ends the test.
    ASSERT_EQ(vrClipPolygon(ccw.data(), 4, -1, out.data(), &outCount), VR_CLIP_AROUND);

    // A result of 0 returns the segment unchanged, −1 means an end was moved to the window, and a
    // positive outcode means nothing is left. For the first two, a and b name the side each end
    // was cut on, with 0 for an end left alone.
    struct Case {
        VrClipPoint s[2];
        int result;
        VrClipPoint o[2];
        int a, b;
    };
    const Case cases[] = {
        {{{10, 10}, {20, 30}}, 0, {{10, 10}, {20, 30}}, 0, 0},
        {{{-20, 50}, {50, 50}}, -1, {{0, 50}, {50, 50}}, 1, 0},
        // y = 50 + 10·10/120 = 50.83; then from (0, 51): 51 + 9·100/110 = 59.2.
        {{{-10, 50}, {110, 60}}, -1, {{0, 51}, {100, 59}}, 1, 3},
        {{{50, 120}, {50, -5}}, -1, {{50, 100}, {50, 0}}, 2, 4},
        // 19.5 rounds away from zero.
        {{{-1, 20}, {1, 19}}, -1, {{0, 20}, {1, 19}}, 1, 0},
        // Both left: the start's outcode 5; regions 8 and 1.
        {{{-10, -10}, {-5, 50}}, 5, {{-10, -10}, {-5, 50}}, 8, 1},
    };
    for (const Case& c : cases) {
        VrClipPoint o[2] = {};
        // No case expects −9, so a call that leaves either number unwritten fails.
        int a = -9, b = -9;
        EXPECT_EQ(vrClipSegment(c.s, o, &a, &b), c.result) << c.s[0].x << "," << c.s[0].y;
        // A rejected segment has no defined output here; its points in the table are only filler.
        if (c.result <= 0) {
            EXPECT_EQ(o[0].x, c.o[0].x);
            EXPECT_EQ(o[0].y, c.o[0].y);
            EXPECT_EQ(o[1].x, c.o[1].x);
            EXPECT_EQ(o[1].y, c.o[1].y);
        }
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }

    // Past the corner: the start is moved onto x = 10 at y = 0, above the
    // window like the end; gives up with outcode 4.
    vrSetClipWindow(10, 10, 100, 100);
    // The segment lies on x + y = 10 and misses the window, which begins at (10, 10). Moving the
    // start 20 of the 30 pixels across gives y = 20 − 30·20/30 = 0.
    const VrClipPoint corner[2] = {{-10, 20}, {20, -10}};
    VrClipPoint o[2];
    int a, b;
    EXPECT_EQ(vrClipSegment(corner, o, &a, &b), 4);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 7);
}

TEST_F(VrClip, PolygonCases)
{
    vrSetClipWindow(0, 0, 65535, 65535);
    struct Case {
        Poly in;
        int result;
        Poly out;
    };
    // Vertices are compared in order, so the tables also fix the starting vertex and the
    // direction: the two surrounding rectangles give the same four corners, listed in opposite
    // directions.
    const Case cases[] = {
        {{{5, 5}, {5, 60}, {70, 60}}, VR_CLIP_INSIDE, {{5, 5}, {5, 60}, {70, 60}}},
        // Cut at x = 0, entering and leaving on the left side: no corner.
        // y = 50 − 40·20/60 = 36.7 and 90 − 40·40/60 = 63.3.
        {{{-20, 50}, {40, 10}, {40, 90}}, VR_CLIP_CLIPPED, {{0, 37}, {40, 10}, {40, 90}, {0, 63}}},
        {{{-10, -10}, {-10, 70000}, {70000, 70000}, {70000, -10}},
         VR_CLIP_AROUND,
         {{0, 65535}, {65535, 65535}, {65535, 0}, {0, 0}}},
        {{{-10, -10}, {70000, -10}, {70000, 70000}, {-10, 70000}},
         VR_CLIP_AROUND,
         {{0, 0}, {65535, 0}, {65535, 65535}, {0, 65535}}},
        {{{-50, 10}, {-50, 90}, {-5, 50}}, VR_CLIP_MISSED, {}},
        // A band across the top-left corner keeps that corner.
        {{{-10, 100}, {100, -10}, {-10, -10}}, VR_CLIP_CLIPPED, {{0, 90}, {90, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        Poly in = c.in;
        in.push_back({});
        // Filled with 7 so that the −1 checked after the last vertex must have been written by the
        // call.
        std::vector<VrClipPoint> out(size_t(vrClipOutputRoom(int32_t(c.in.size()))),
                                     VrClipPoint{7, 7});
        int32_t count = -1;
        EXPECT_EQ(vrClipPolygon(in.data(), int32_t(c.in.size()), 0, out.data(), &count), c.result);
        // Ends the test on a mismatch, since the loop below indexes both lists by this count.
        ASSERT_EQ(count, int32_t(c.out.size()));
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(out[size_t(i)].x, c.out[size_t(i)].x) << i;
            EXPECT_EQ(out[size_t(i)].y, c.out[size_t(i)].y) << i;
        }
        // The mark follows the last vertex, and for a missed polygon it stands in the first slot.
        EXPECT_EQ(out[size_t(count)].x, -1);
    }
}

// Sutherland-Hodgman in doubles: the clipped polygon, with bridges along
// the window edges for concave inputs, whose signed area is exact.
std::vector<std::pair<double, double>> clipModel(const Poly& p, double x0, double y0, double x1,
                                                 double y1)
{
    std::vector<std::pair<double, double>> poly;
    for (const VrClipPoint& v : p)
        poly.push_back({v.x, v.y});
    // Each pass cuts by one window side and feeds the next. A polygon that has become empty passes
    // through the rest untouched.
    for (int edge = 0; edge < 4; ++edge) {
        const auto inside = [&](std::pair<double, double> q) {
            switch (edge) {
            case 0: return q.first >= x0;
            case 1: return q.first <= x1;
            case 2: return q.second >= y0;
            default: return q.second <= y1;
            }
        };
        const auto meet = [&](std::pair<double, double> a, std::pair<double, double> b) {
            // Called only when one end is inside and the other is not, so the divisor is not zero.
            // With x0 = 5000, the edge from (2000, 7000) to (8000, 10000) gives t = 3000/6000 =
            // 0.5 and the point (5000, 8500).
            const double t = edge < 2 ? ((edge == 0 ? x0 : x1) - a.first) / (b.first - a.first)
                                      : ((edge == 2 ? y0 : y1) - a.second) / (b.second - a.second);
            return std::pair<double, double>{a.first + t * (b.first - a.first),
                                             a.second + t * (b.second - a.second)};
        };
        std::vector<std::pair<double, double>> next;
        for (size_t i = 0; i < poly.size(); ++i) {
            const auto a = poly[i], b = poly[(i + 1) % poly.size()];
            // An edge adds its end point, never its start, so a kept vertex appears once; the
            // entry point has to go in before it.
            if (inside(b)) {
                if (!inside(a))
                    next.push_back(meet(a, b));
                next.push_back(b);
            } else if (inside(a)) {
                next.push_back(meet(a, b));
            }
        }
        poly = next;
    }
    return poly;
}

double modelArea(const std::vector<std::pair<double, double>>& p)
{
    // Signed in the same sense as doubleArea, so the two can be compared directly.
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto a = p[i], b = p[(i + 1) % p.size()];
        sum += a.first * b.second - b.first * a.second;
    }
    return sum / 2;
}

TEST_F(VrClip, ClippedAreaMatchesSutherlandHodgman)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> centre(-2000, 22000);
    const int32_t x0 = 5000, y0 = 6000, x1 = 15000, y1 = 14000;
    vrSetClipWindow(x0, y0, x1, y1);
    // Indexed by the low eight bits of the result, which keeps a negative code within the array.
    int results[256] = {};
    for (int i = 0; i < 600; ++i) {
        // Every fifth polygon has radius 1500 about (10000, 10000) and so lies wholly inside the
        // window. The radius of 20000 lets others surround it, and the wide range of centres lets
        // some miss it.
        const double rmax = i % 5 == 4 ? 1500 : i % 3 == 0 ? 20000 : 8000;
        const double cx = i % 5 == 4 ? 10000 : centre(rng), cy = i % 5 == 4 ? 10000 : centre(rng);
        Poly p = starPolygon(rng, cx, cy, rmax / 4, rmax, 3 + i % 14, i % 2 == 1);
        if (doubleArea(p) == 0)
            continue;
        const double expected = modelArea(clipModel(p, x0, y0, x1, y1));
        const int32_t count = int32_t(p.size());
        Poly in = p;
        in.push_back({});
        std::vector<VrClipPoint> out(size_t(vrClipOutputRoom(count)));
        int32_t outCount = 0;
        const int result = vrClipPolygon(in.data(), count, 0, out.data(), &outCount);
        ++results[result & 255];
        Poly got(out.begin(), out.begin() + outCount);
        for (const VrClipPoint& q : got) {
            EXPECT_GE(q.x, x0);
            EXPECT_LE(q.x, x1);
            EXPECT_GE(q.y, y0);
            EXPECT_LE(q.y, y1);
        }
        const double area = got.empty() ? 0.0 : double(doubleArea(got)) / 2;
        // Each clipped vertex is rounded by at most half a pixel.
        EXPECT_NEAR(area, expected, 10000.0 * (outCount + 1))
            << "polygon " << i << " result " << result;
    }
    // The table of shapes reached every outcome.
    EXPECT_GT(results[VR_CLIP_INSIDE], 0);
    EXPECT_GT(results[VR_CLIP_CLIPPED], 0);
    EXPECT_GT(results[VR_CLIP_AROUND], 0);
    EXPECT_GT(results[VR_CLIP_MISSED], 0);
}

TEST_F(VrClip, BoxOfTheLastPolygon)
{
    vrSetClipWindow(10, 10, 100, 100);
    struct Case {
        Poly in;
        int32_t xmin, ymin, xmax, ymax;
    };
    // In the second case xmin stays 5 although the window starts at 10, while ymax comes down from
    // 250 to 100.
    const Case cases[] = {
        {{{20, 20}, {20, 50}, {60, 40}}, 20, 20, 60, 50},
        // Clipped: minima to 0 (not to the window's), maxima to the window's.
        {{{5, 20}, {5, 250}, {60, 40}}, 5, 20, 60, 100},
        {{{-30, -5}, {-30, 250}, {300, 40}}, 0, 0, 100, 100},
    };
    for (const Case& c : cases) {
        Poly in = c.in;
        in.push_back({});
        std::vector<VrClipPoint> out(size_t(vrClipOutputRoom(3)));
        int32_t count;
        (void)vrClipPolygon(in.data(), 3, 0, out.data(), &count); // only the box is looked at
        int32_t b[4];
        // Reports on the most recent vrClipPolygon call, so no other clip may come between the
        // two.
        vrClippedPolygonBox(&b[0], &b[1], &b[2], &b[3]);
        EXPECT_EQ(b[0], c.xmin);
        EXPECT_EQ(b[1], c.ymin);
        EXPECT_EQ(b[2], c.xmax);
        EXPECT_EQ(b[3], c.ymax);
    }
}

} // namespace
