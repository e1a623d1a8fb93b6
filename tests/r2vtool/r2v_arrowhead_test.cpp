// Whole conversions of dimension lines with filled arrowheads, drawn pixel
// by pixel from exact geometry, as the image layer converts them (drawing
// mode, arrowheads off): the shaft runs to each arrow's tip and the heads'
// sides are lines from the tip.

#include "r2v_fixture.h"
#include "r2v_found.h"
#include "r2vtool/r2v_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// Inside the triangle a, b, c (either turn).
bool inTriangle(P p, P a, P b, P c)
{
    const auto side = [&](P u, P v) {
        return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
    };
    const double s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

struct R2vArrowheadTest : R2vFoundTest {};

// A dimension line 30 mm long between two filled arrowheads (2.5 mm long,
// 0.85 mm across at the rear, drawn as a stroked and filled triangle), in
// pens of 0.35 to 0.7 mm, at 300 and 400 dpi, turned off the axes, clean
// and with a fifth of the edge pixels flipped: a line along the shaft runs
// from tip to tip (its ends within half the pen and a pixel of each tip),
// or chained lines along it do; and the heads' sides are lines from the tip
// (four of four on the clean scans but for the 0.7 mm pen at 400 dpi, whose
// sides nearest the axes the later passes drop; fewer on ragged 300 dpi
// scans, whose heads the thinning leaves without a fill or with a spur).
// Before, the shaft stopped where the head's thick part began, or where
// the thinning ended the head's narrow point, and no side was given.
TEST_F(R2vArrowheadTest, DimensionLineShaftReachesBothTips)
{
    constexpr double mm = 1 / 25.4;
    struct Case {
        int dpi;
        double pen;
        bool ragged;
        int sidesAtLeast; // of the four
    };
    const Case cases[] = {{300, 0.35, false, 4}, {300, 0.5, false, 4}, {300, 0.7, false, 4},
                          {400, 0.35, false, 4}, {400, 0.5, false, 4}, {400, 0.7, false, 2},
                          {300, 0.35, true, 2},  {300, 0.5, true, 3},  {300, 0.7, true, 1},
                          {400, 0.35, true, 4},  {400, 0.5, true, 4},  {400, 0.7, true, 4}};
    for (const Case& c : cases) {
        const int dpi = c.dpi;
        const double pen = c.pen;
        const bool ragged = c.ragged;
        gFound.clear();
        const double k = dpi * mm; // pixels a millimetre
        const double angle = 7 * std::numbers::pi / 180;
        const P u{std::cos(angle), std::sin(angle)}, n{-u.y, u.x};
        const double length = 30 * k, head = 2.5 * k, half = 0.425 * k, w = pen * k;
        const P a{20 + w, 20 + w};
        const P b{a.x + length * u.x, a.y + length * u.y};
        const int columns = int(b.x + 20 + w), rows = int(b.y + 20 + w + half);
        // The two heads: tip, and the rear corners.
        const P ra{a.x + head * u.x, a.y + head * u.y};
        const P rb{b.x - head * u.x, b.y - head * u.y};
        const P heads[2][3] = {
            {a, {ra.x + half * n.x, ra.y + half * n.y}, {ra.x - half * n.x, ra.y - half * n.y}},
            {b, {rb.x + half * n.x, rb.y + half * n.y}, {rb.x - half * n.x, rb.y - half * n.y}}};
        std::vector<uint8_t> ink(size_t(rows * columns));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                const P p{double(x), double(y)};
                bool black = segmentDistance(p, a, b) < w / 2;
                for (const auto& h : heads)
                    black = black || inTriangle(p, h[0], h[1], h[2]) ||
                            segmentDistance(p, h[0], h[1]) < w / 2 ||
                            segmentDistance(p, h[1], h[2]) < w / 2 ||
                            segmentDistance(p, h[2], h[0]) < w / 2;
                if (black)
                    ink[size_t(y * columns + x)] = 1;
            }
        if (ragged) {
            std::mt19937 rng(unsigned(dpi + pen * 100));
            const std::vector<uint8_t> before = ink;
            for (int y = 1; y + 1 < rows; ++y)
                for (int x = 1; x + 1 < columns; ++x) {
                    const size_t i = size_t(y * columns + x);
                    if ((before[i - 1] != before[i] || before[i + 1] != before[i] ||
                         before[i - columns] != before[i] || before[i + columns] != before[i]) &&
                        rng() % 5 == 0)
                        ink[i] ^= 1;
                }
        }
        TPicture* p = draw(rows, columns,
                           [&](double x, double y) { return ink[size_t(y * columns + x)] != 0; });
        (void)rastSetImageDPI(p, dpi, dpi);
        ASSERT_EQ(convertAsTheLayer(p), VR_STATUS_DONE);
        SCOPED_TRACE(std::to_string(dpi) + " dpi, pen " + std::to_string(pen) +
                     (ragged ? ", ragged\n" : "\n") + describe());
        // How far along the shaft from a the lines on it reach, each
        // way: the lines within two pixels of the shaft's line and
        // within 10 degrees of it, chained where they meet or overlap.
        double from = 1e9, to = -1e9;
        std::vector<std::pair<double, double>> spans;
        for (const Found& f : gFound) {
            if (f.kind != R2V_KIND_LINE)
                continue;
            const P s{f.v[0], f.v[1]}, e{f.v[2], f.v[3]};
            const double off1 = (s.x - a.x) * n.x + (s.y - a.y) * n.y;
            const double off2 = (e.x - a.x) * n.x + (e.y - a.y) * n.y;
            const double along = std::fabs((e.x - s.x) * u.x + (e.y - s.y) * u.y);
            const double l = std::hypot(e.x - s.x, e.y - s.y);
            if (std::fabs(off1) > 2 || std::fabs(off2) > 2 || l == 0 ||
                along < l * std::cos(10 * std::numbers::pi / 180))
                continue;
            const double t1 = (s.x - a.x) * u.x + (s.y - a.y) * u.y;
            const double t2 = (e.x - a.x) * u.x + (e.y - a.y) * u.y;
            spans.push_back({std::min(t1, t2), std::max(t1, t2)});
        }
        std::sort(spans.begin(), spans.end());
        for (const auto& [s, e] : spans) {
            if (from > 1e8) {
                from = s, to = e;
            } else if (s <= to + 1) {
                to = std::max(to, e);
            } else if (s < length / 2) {
                from = s, to = e; // a break before the middle: start over
            }
        }
        // Each head's sides: a line from near the tip along the side
        // (both ends within half the pen and a pixel of it) over
        // three quarters of its length at least.
        int sides = 0;
        for (const auto& h : heads)
            for (int side = 1; side <= 2; ++side) {
                const P tip = h[0], corner = h[side];
                const double l = std::hypot(corner.x - tip.x, corner.y - tip.y);
                bool found = false;
                for (const Found& f : gFound) {
                    if (f.kind != R2V_KIND_LINE)
                        continue;
                    const P s{f.v[0], f.v[1]}, e{f.v[2], f.v[3]};
                    const double ts =
                        ((s.x - tip.x) * (corner.x - tip.x) + (s.y - tip.y) * (corner.y - tip.y)) /
                        l;
                    const double te =
                        ((e.x - tip.x) * (corner.x - tip.x) + (e.y - tip.y) * (corner.y - tip.y)) /
                        l;
                    found = found || (segmentDistance(s, tip, corner) <= w / 2 + 1 &&
                                      segmentDistance(e, tip, corner) <= w / 2 + 1 &&
                                      std::fabs(te - ts) >= 0.75 * l);
                }
                sides += found ? 1 : 0;
            }
        EXPECT_GE(sides, c.sidesAtLeast);
        const double slack = w / 2 + 1;
        EXPECT_LE(from, slack) << "the shaft stops short of the first tip";
        EXPECT_GE(to, length - slack) << "the shaft stops short of the second tip";
        EXPECT_LT(to - from, length + 2 * slack);
    }
}

} // namespace
