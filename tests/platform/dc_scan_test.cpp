#include "platform/dc_scan.h"
#include "tests/platform/wide_pen_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

using PixelSet = std::set<std::pair<int32_t, int32_t>>;

PixelSet pixelsOf(const Spans& spans)
{
    PixelSet s;
    for (const Span& sp : spans)
        for (int32_t x = sp.x0; x < sp.x1; ++x)
            EXPECT_TRUE(s.insert({x, sp.y}).second) << "pixel " << x << "," << sp.y << " twice";
    return s;
}

TEST(ScanConversion, PolygonSpansAgreeWithThePointTestOfRegions)
{
    std::mt19937 rng(21);
    std::uniform_int_distribution<int32_t> c(-5, 35);
    const DcRect clip{-10, -10, 45, 45};
    for (int round = 0; round < 60; ++round) {
        std::vector<DcPoint> pts(3 + round % 6);
        for (DcPoint& p : pts)
            p = {c(rng), c(rng)};
        for (PolyFillMode mode : {PolyFillMode::Alternate, PolyFillMode::Winding}) {
            Spans spans;
            scanPolygon(pts, mode, clip, spans);
            const PixelSet got = pixelsOf(spans);
            PixelSet want;
            for (int32_t y = clip.top; y < clip.bottom; ++y)
                for (int32_t x = clip.left; x < clip.right; ++x)
                    if (polygonCovers(pts, mode, x, y))
                        want.insert({x, y});
            EXPECT_EQ(got, want) << "round " << round << " mode " << static_cast<int>(mode);
        }
    }
}

TEST(ScanConversion, ClippedLineWalkVisitsExactlyTheVisiblePixelsOfTheFullWalk)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> c(-60, 60);
    const DcRect all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    for (int round = 0; round < 300; ++round) {
        const DcPoint a{c(rng), c(rng)}, b{c(rng), c(rng)};
        DcRect clip = DcRect{c(rng), c(rng), c(rng), c(rng)}.normalized();
        std::vector<std::tuple<int32_t, int32_t, int64_t>> full, clipped;
        walkLine(a, b, all, [&](int32_t x, int32_t y, int64_t k) {
            if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
                full.push_back({x, y, k});
        });
        walkLine(a, b, clip, [&](int32_t x, int32_t y, int64_t k) {
            clipped.push_back({x, y, k});
        });
        EXPECT_EQ(clipped, full) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    }
}

// The rule itself, pixel by pixel: step k of the major axis moves the minor
// axis by ceil((2km - M) / 2M); the end point is left out.
std::vector<std::tuple<int32_t, int32_t, int64_t>> ruleWalk(DcPoint a, DcPoint b,
                                                            const DcRect& clip)
{
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t M = std::max(std::llabs(dx), std::llabs(dy));
    const int64_t m = std::min(std::llabs(dx), std::llabs(dy));
    const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    std::vector<std::tuple<int32_t, int32_t, int64_t>> out;
    for (int64_t k = 0; k < M; ++k) {
        const int64_t n = 2 * k * m - M, d = 2 * M;
        const int64_t off = n >= 0 ? (n + d - 1) / d : -((-n) / d);
        const int64_t x = a.x + (xMajor ? sx * k : sx * off);
        const int64_t y = a.y + (xMajor ? sy * off : sy * k);
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
            out.push_back({int32_t(x), int32_t(y), k});
    }
    return out;
}

TEST(ScanConversion, LineWalkFollowsTheRoundingRuleInsideAndAcrossTheClip)
{
    const DcRect clip{-20, -15, 25, 30};
    struct Case {
        DcPoint a, b;
    };
    // Inside, crossing, outside; rows, columns, diagonals and exact halves.
    std::vector<Case> cases = {
        {{0, 0}, {5, 2}},       {{5, 2}, {0, 0}},       {{-3, 4}, {-3, -9}}, {{-19, 7}, {24, 7}},
        {{24, 7}, {-19, 7}},    {{-40, 7}, {60, 7}},    {{60, 7}, {-40, 7}}, {{-40, -20}, {60, 7}},
        {{3, -50}, {4, 90}},    {{0, 0}, {4, 2}},       {{4, 2}, {0, 0}},    {{-30, 40}, {-25, 45}},
        {{-20, -15}, {24, 29}}, {{24, 29}, {-20, -15}}, {{0, 40}, {10, 40}}, {{7, 7}, {7, 7}},
    };
    std::mt19937 rng(17);
    std::uniform_int_distribution<int32_t> c(-45, 50);
    for (int i = 0; i < 400; ++i)
        cases.push_back({{c(rng), c(rng)}, {c(rng), c(rng)}});
    for (const Case& t : cases) {
        std::vector<std::tuple<int32_t, int32_t, int64_t>> got;
        walkLine(t.a, t.b, clip, [&](int32_t x, int32_t y, int64_t k) {
            got.push_back({x, y, k});
        });
        EXPECT_EQ(got, ruleWalk(t.a, t.b, clip))
            << t.a.x << "," << t.a.y << " -> " << t.b.x << "," << t.b.y;
    }
}

TEST(ScanConversion, WideStrokesAgreeWithTheExactDistanceTest)
{
    std::mt19937 rng(8);
    std::uniform_int_distribution<int32_t> c(0, 40);
    const DcRect clip{-10, -10, 55, 55};
    for (int round = 0; round < 40; ++round) {
        const DcPoint a{c(rng), c(rng)}, b{c(rng), c(rng)};
        const int32_t width = 2 + round % 7;
        Spans spans;
        const DcPoint pts[] = {a, b};
        scanWidePolyline(pts, width, clip, spans);
        PixelSet want;
        for (int32_t y = clip.top; y < clip.bottom; ++y)
            for (int32_t x = clip.left; x < clip.right; ++x) {
                // independent model: squared distance to the segment in doubles, exact enough off the boundary
                const double vx = b.x - a.x, vy = b.y - a.y, ux = x - a.x, uy = y - a.y;
                const double vv = vx * vx + vy * vy;
                double t = vv > 0 ? (ux * vx + uy * vy) / vv : 0;
                t = std::clamp(t, 0.0, 1.0);
                const double dx = ux - t * vx, dy = uy - t * vy, d2 = dx * dx + dy * dy,
                             r2 = width * width / 4.0;
                if (std::abs(d2 - r2) < 1e-9)
                    continue; // boundary points: decided by the tie rule, checked below
                if (d2 < r2)
                    want.insert({x, y});
            }
        PixelSet got = pixelsOf(spans);
        for (auto it = got.begin(); it != got.end();) {
            const double vx = b.x - a.x, vy = b.y - a.y, ux = it->first - a.x,
                         uy = it->second - a.y;
            const double vv = vx * vx + vy * vy;
            double t = vv > 0 ? std::clamp((ux * vx + uy * vy) / vv, 0.0, 1.0) : 0;
            const double dx = ux - t * vx, dy = uy - t * vy;
            if (std::abs(dx * dx + dy * dy - width * width / 4.0) < 1e-9) {
                EXPECT_TRUE(dy < 0 || (std::abs(dy) < 1e-12 && dx < 0))
                    << "boundary pixel on the far side";
                it = got.erase(it);
            } else {
                ++it;
            }
        }
        EXPECT_EQ(got, want) << "round " << round;
    }
}

PixelSet modelWidePolyline(const std::vector<DcPoint>& pts, int32_t w, const DcRect& clip)
{
    PixelSet s;
    for (int32_t y = clip.top; y < clip.bottom; ++y)
        for (int32_t x = clip.left; x < clip.right; ++x)
            if (modelWidePolylineCovers(pts, w, x, y))
                s.insert({x, y});
    return s;
}

void expectNormalised(const Spans& spans)
{
    for (size_t i = 0; i < spans.size(); ++i) {
        EXPECT_LT(spans[i].x0, spans[i].x1);
        if (i == 0)
            continue;
        EXPECT_TRUE(spans[i - 1].y < spans[i].y ||
                    (spans[i - 1].y == spans[i].y && spans[i - 1].x1 < spans[i].x0))
            << "run " << i << " not after the one before";
    }
}

TEST(ScanConversion, WidePolylinesCoverExactlyThePixelsOfTheDistanceRule)
{
    // A 120 x 90 surface: strokes that cross its edges are clipped there.
    const DcRect surface{0, 0, 120, 90};
    struct Case {
        std::vector<DcPoint> pts;
        DcRect clip;
    };
    const DcRect inner{13, 7, 101, 77}; // a clip inside the surface
    std::vector<Case> cases = {
        // rows, columns, diagonals and shallow and steep slopes, both ways
        {{{20, 40}, {100, 40}}, surface},
        {{{100, 41}, {20, 41}}, surface},
        {{{60, 10}, {60, 80}}, surface},
        {{{61, 80}, {61, 10}}, surface},
        {{{20, 10}, {90, 80}}, surface},
        {{{90, 10}, {20, 80}}, surface},
        {{{10, 30}, {110, 44}}, surface},
        {{{110, 60}, {10, 47}}, surface},
        {{{50, 5}, {63, 85}}, surface},
        {{{71, 85}, {58, 5}}, surface},
        {{{17, 23}, {88, 61}}, surface},
        // very short and zero-length segments, a single point
        {{{40, 40}, {41, 40}}, surface},
        {{{40, 40}, {41, 42}}, surface},
        {{{40, 40}, {40, 40}}, surface},
        {{{33, 44}}, surface},
        // crossing the surface's edges and corners, and lying wholly beyond
        {{{-30, 45}, {150, 45}}, surface},
        {{{60, -40}, {60, 130}}, surface},
        {{{-20, -20}, {140, 110}}, surface},
        {{{2, 2}, {-1, 88}}, surface},
        {{{118, 1}, {119, 89}}, surface},
        {{{-60, -10}, {-5, -30}}, surface},
        {{{200, 40}, {300, 41}}, surface},
        // ends so far out that the scan tests every candidate pixel
        {{{-40000000, 30}, {40000000, 61}}, surface},
        {{{50, -30000000}, {52, 30000000}}, surface},
        // polylines: joins at every angle, a spike, repeated and closing points
        {{{10, 80}, {40, 20}, {70, 80}, {100, 20}}, surface},
        {{{20, 20}, {100, 22}, {21, 24}}, surface},
        {{{30, 30}, {90, 30}, {90, 60}, {30, 60}, {30, 30}}, surface},
        {{{50, 45}, {50, 45}, {70, 50}, {70, 50}, {71, 50}}, surface},
        {{{5, 85}, {60, 3}, {115, 85}, {5, 85}}, surface},
        {{{40, 40}, {44, 41}, {47, 44}, {48, 48}, {47, 52}, {44, 55}, {40, 56}}, surface},
        // the same inside a clip that is not the surface
        {{{10, 80}, {40, 20}, {70, 80}, {100, 20}}, inner},
        {{{-30, 45}, {150, 45}}, inner},
        {{{60, -40}, {60, 130}}, inner},
        {{{20, 10}, {90, 80}}, inner},
    };
    std::mt19937 rng(69);
    std::uniform_int_distribution<int32_t> cx(-20, 140), cy(-20, 110), n(1, 6);
    for (int i = 0; i < 40; ++i) {
        std::vector<DcPoint> pts(static_cast<size_t>(n(rng)));
        for (DcPoint& p : pts)
            p = {cx(rng), cy(rng)};
        cases.push_back({pts, i % 2 ? inner : surface});
    }
    const int32_t widths[] = {2, 3, 4, 5, 6, 7, 8, 10, 13, 16, 21, 25, 32, 40};
    for (size_t c = 0; c < cases.size(); ++c)
        for (int32_t w : widths) {
            if (c >= 34 && (w + static_cast<int32_t>(c)) % 3 != 0)
                continue;               // the random polylines at a third of the widths
            Spans spans = {{-5, 0, 1}}; // what the caller had stays first
            scanWidePolyline(cases[c].pts, w, cases[c].clip, spans);
            ASSERT_FALSE(spans.empty());
            EXPECT_EQ(spans.front(), (Span{-5, 0, 1}));
            const Spans mine(spans.begin() + 1, spans.end());
            expectNormalised(mine);
            EXPECT_EQ(pixelsOf(mine), modelWidePolyline(cases[c].pts, w, cases[c].clip))
                << "case " << c << " width " << w;
        }
}

TEST(ScanConversion, SubtractingSpansLeavesThePixelDifference)
{
    Spans a = {{0, 0, 10}, {1, 2, 4}, {2, 0, 3}};
    Spans b = {{0, 2, 3}, {0, 5, 12}, {1, 0, 3}, {3, 0, 9}};
    normalizeSpans(a);
    normalizeSpans(b);
    EXPECT_EQ(subtractSpans(a, b), (Spans{{0, 0, 2}, {0, 3, 5}, {1, 3, 4}, {2, 0, 3}}));
}

} // namespace
