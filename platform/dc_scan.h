// Scan conversion for raster device contexts: lines, wide strokes, polygons,
// ellipses and arcs turned into runs of device pixels. No toolkit involved;
// the raster backends apply the runs with their own raster operations.
//
// Functions:
//   walkLine             pixels of a one-pixel line, start in, end out
//   scanThinPolyline     a styled cosmetic polyline as drawn and gap pixels
//   scanWidePolyline     a geometric pen of width w: union of round-capped strokes
//   scanPolygon          interior of a polygon (alternate or winding)
//   scanRegionMask       a clip region as a mask over its bounds
//   ellipseOutline       integer vertices of the ellipse inscribed in a box
//   arcOutline           the same for an arc between two rays
//   normalizeSpans, subtractSpans
//
// Method and conventions (those of dc.h):
//   - One-pixel lines step along the major axis; the minor offset after k
//     steps is ceil(k * minor / major - 1/2), so exact halves round toward
//     the start point. The end point is not drawn.
//   - Styled cosmetic pens use the dash patterns below in pixels along the
//     major axis; the pattern starts with the first dash at every call and
//     runs on across the vertices of a polyline.
//   - A wide pen covers the integer points whose distance to a segment is
//     below w/2, and those at exactly w/2 on the top or left side, so a pen
//     of width w covers w rows of a horizontal line. The test is exact in
//     128-bit integers; round caps and joins come from the union.
//   - Polygons cover integer points inside, left and top edges included,
//     right and bottom edges excluded (exact crossings, ceil per edge).
//   - The ellipse inscribed in [left, right) x [top, bottom) has its centre
//     at ((left + right - 1) / 2, (top + bottom - 1) / 2) and semi-axes
//     (right - left - 1) / 2 and (bottom - top - 1) / 2, so its outline
//     touches the first and last pixel columns and rows. It is sampled at
//     about one point per pixel of circumference and rounded to integers.
//   - An arc runs from the ray through its start point counter-clockwise as
//     seen on the device (decreasing atan2 in y-down coordinates) to the ray
//     through its end point; equal rays give the whole ellipse.
#pragma once

#include "platform/dc.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

// Pixels [x0, x1) of row y.
struct Span {
    int32_t y;
    int32_t x0;
    int32_t x1;
    friend bool operator==(const Span&, const Span&) = default;
};
using Spans = std::vector<Span>;

// Sorts by row and column and merges overlapping or touching runs, so each
// pixel appears once.
void normalizeSpans(Spans& spans);
// The pixels of `a` that are not in `b`; both normalised, result normalised.
Spans subtractSpans(const Spans& a, const Spans& b);
// Appends pixel (x, y), extending the last run when it continues it.
inline void addPixel(Spans& s, int32_t x, int32_t y)
{
    if (!s.empty()) {
        Span& l = s.back();
        if (l.y == y && l.x1 == x) {
            ++l.x1;
            return;
        }
        if (l.y == y && l.x0 == x + 1) {
            --l.x0;
            return;
        }
    }
    s.push_back({y, x, x + 1});
}

// Calls fn(x, y, k) for the pixels k = 0, 1, ... of the line from a (in) to
// b (out), in order, skipping those outside `clip` without visiting them:
// the first visible step is found by bisection, so a line of any length
// costs only its visible pixels.
template <class F>
void walkLine(DcPoint a, DcPoint b, const DcRect& clip, F&& fn)
{
    using Wide = __int128;
    const int64_t dx = int64_t(b.x) - a.x;
    const int64_t dy = int64_t(b.y) - a.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t M = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t m = xMajor ? std::llabs(dy) : std::llabs(dx);
    if (M == 0 || clip.isEmpty())
        return;
    const int64_t sMaj = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t sMin = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t aMaj = xMajor ? a.x : a.y, aMin = xMajor ? a.y : a.x;
    const int64_t loMaj = xMajor ? clip.left : clip.top,
                  hiMaj = (xMajor ? clip.right : clip.bottom) - 1;
    const int64_t loMin = xMajor ? clip.top : clip.left,
                  hiMin = (xMajor ? clip.bottom : clip.right) - 1;
    // offset(k) = ceil((2km - M) / 2M), non-decreasing in k
    auto offset = [&](int64_t k) -> int64_t {
        const Wide n = 2 * Wide(k) * m - M, d = 2 * Wide(M);
        return static_cast<int64_t>(n >= 0 ? (n + d - 1) / d : -((-n) / d));
    };
    int64_t k0 = 0, k1 = M - 1;
    // Every pixel lies in the box of the two ends, so with both ends in the
    // clip none needs the searches below (short lines are the common case).
    const auto inside = [&clip](DcPoint p) {
        return p.x >= clip.left && p.x < clip.right && p.y >= clip.top && p.y < clip.bottom;
    };
    if (!inside(a) || !inside(b)) {
        // steps whose major coordinate lies in the clip
        if (sMaj > 0) {
            k0 = std::max(k0, loMaj - aMaj);
            k1 = std::min(k1, hiMaj - aMaj);
        } else {
            k0 = std::max(k0, aMaj - hiMaj);
            k1 = std::min(k1, aMaj - loMaj);
        }
        if (k0 > k1)
            return;
        // steps whose minor coordinate lies in the clip: offsets in [oLo, oHi]
        const int64_t oLo = sMin > 0 ? loMin - aMin : aMin - hiMin;
        const int64_t oHi = sMin > 0 ? hiMin - aMin : aMin - loMin;
        auto firstAtLeast = [&](int64_t lo, int64_t hi,
                                int64_t v) { // first k in [lo, hi] with offset >= v, else hi + 1
            while (lo <= hi) {
                const int64_t mid = lo + (hi - lo) / 2;
                if (offset(mid) >= v)
                    hi = mid - 1;
                else
                    lo = mid + 1;
            }
            return lo;
        };
        if (m == 0) { // every offset is 0
            if (oLo > 0 || oHi < 0)
                return;
        } else {
            k0 = firstAtLeast(k0, k1, oLo);
            k1 = firstAtLeast(k0, k1, oHi + 1) - 1;
        }
        if (k0 > k1)
            return;
    }
    int64_t off = k0 == 0 ? 0 : offset(k0); // offset(0) = 0, without a division
    int64_t err = static_cast<int64_t>(2 * Wide(k0) * m - M - 2 * Wide(M) * off);
    int64_t maj = aMaj + sMaj * k0;
    for (int64_t k = k0; k <= k1; ++k) {
        const int64_t mn = aMin + sMin * off;
        if (xMajor)
            fn(static_cast<int32_t>(maj), static_cast<int32_t>(mn), k);
        else
            fn(static_cast<int32_t>(mn), static_cast<int32_t>(maj), k);
        maj += sMaj;
        err += 2 * m;
        if (err > 0) {
            ++off;
            err -= 2 * M;
        }
    }
}

// Dash and gap lengths in pixels of the cosmetic pen styles: dash 18/6,
// dot 3/3, dash-dot 9/6/3/6, dash-dot-dot 9/3/3/3/3/3; empty for solid.
std::span<const int32_t> penDashPattern(PenStyle style);

// Appends the drawn pixels inside `clip` to `on` and, when `off` is given,
// the gap pixels to `off` (neither normalised). The last point is not drawn.
void scanThinPolyline(std::span<const DcPoint> points, PenStyle style, const DcRect& clip,
                      Spans& on, Spans* off);
// Appends the pixels inside `clip` of a pen of `width` (>= 2) along the
// polyline (one point: a dot), normalised.
void scanWidePolyline(std::span<const DcPoint> points, int32_t width, const DcRect& clip,
                      Spans& out);
// Exact wide-pen test for one segment (see the notes above).
bool wideSegmentCovers(DcPoint a, DcPoint b, int32_t width, int32_t x, int32_t y);
// Appends the interior of the polygon (closed implicitly) inside `clip`,
// row by row in order.
void scanPolygon(std::span<const DcPoint> points, PolyFillMode mode, const DcRect& clip,
                 Spans& out);
// A clip region's mask over `bounds` (not empty), row by row from its
// top-left corner: 1 where the region's polygons, each scanned with its own
// fill mode, cover a pixel an odd number of times.
std::vector<uint8_t> scanRegionMask(const Region& region, const DcRect& bounds);

// Closed outline (first point repeated at the end) of the inscribed ellipse;
// at most 65536 points, so a huge ellipse becomes a coarse polygon.
std::vector<DcPoint> ellipseOutline(const DcRect& box);
// Open outline of the arc, first point on the start ray.
std::vector<DcPoint> arcOutline(const DcRect& box, DcPoint start, DcPoint end);
