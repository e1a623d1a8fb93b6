#include "platform/dc_scan.h"

#include <cmath>

#include "platform/math_constants.h"

namespace {

using Wide = __int128;

constexpr int32_t dashPattern[] = {18, 6};
constexpr int32_t dotPattern[] = {3, 3};
constexpr int32_t dashDotPattern[] = {9, 6, 3, 6};
constexpr int32_t dashDotDotPattern[] = {9, 3, 3, 3, 3, 3};

int64_t ceilDiv(Wide n, Wide d) // d > 0
{
    return static_cast<int64_t>(n >= 0 ? (n + d - 1) / d : -((-n) / d));
}

// [lo, hi] of x with lo <= c * x + k <= hi; empty (lo > hi) when none.
void solveLinear(double c, double k, double lo, double hi, double& xLo, double& xHi)
{
    if (std::abs(c) < 1e-300) {
        if (k >= lo && k <= hi) {
            xLo = -1e300;
            xHi = 1e300;
        } else {
            xLo = 1;
            xHi = 0;
        }
        return;
    }
    double p = (lo - k) / c, q = (hi - k) / c;
    if (p > q)
        std::swap(p, q);
    xLo = std::max(xLo, p);
    xHi = std::min(xHi, q);
}

// Samples of (cx + rx cos t, cy + ry sin t) for t = t0 + sweep * k / n,
// rounded half away from zero, repeated points dropped.
std::vector<DcPoint> sampleEllipse(double cx, double cy, double rx, double ry, double t0,
                                   double sweep, int64_t n)
{
    std::vector<DcPoint> pts;
    pts.reserve(static_cast<size_t>(n + 1));
    for (int64_t k = 0; k <= n; ++k) {
        const double t = t0 + sweep * static_cast<double>(k) / static_cast<double>(n);
        const DcPoint p{static_cast<int32_t>(std::lround(cx + rx * std::cos(t))),
                        static_cast<int32_t>(std::lround(cy + ry * std::sin(t)))};
        if (pts.empty() || !(pts.back() == p))
            pts.push_back(p);
    }
    return pts;
}

int64_t sampleCount(double sweep, double rx, double ry)
{
    const double n = std::ceil(std::abs(sweep) * std::max({rx, ry, 1.0}));
    return static_cast<int64_t>(std::clamp(n, 8.0, 65536.0));
}

// The wide-pen test, deciding in doubles when the distance is clearly off
// the boundary and falling back to the exact test near it.
bool wideCovers(DcPoint a, DcPoint b, int32_t width, double r2, int32_t x, int32_t y)
{
    const double vx = double(b.x) - a.x, vy = double(b.y) - a.y;
    const double ux = double(x) - a.x, uy = double(y) - a.y;
    const double vv = vx * vx + vy * vy, uv = ux * vx + uy * vy;
    double d2;
    if (vv == 0 || uv <= 0)
        d2 = ux * ux + uy * uy;
    else if (uv >= vv)
        d2 = (ux - vx) * (ux - vx) + (uy - vy) * (uy - vy);
    else {
        const double c = ux * vy - uy * vx;
        d2 = c * c / vv;
    }
    const double tolerance = 1e-9 * (r2 + d2 + 1);
    if (d2 < r2 - tolerance)
        return true;
    if (d2 > r2 + tolerance)
        return false;
    return wideSegmentCovers(a, b, width, x, y);
}

} // namespace

void normalizeSpans(Spans& s)
{
    if (s.size() < 2)
        return;
    std::sort(s.begin(), s.end(),
              [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    size_t out = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i].y == s[out].y && s[i].x0 <= s[out].x1)
            s[out].x1 = std::max(s[out].x1, s[i].x1);
        else
            s[++out] = s[i];
    }
    s.resize(out + 1);
}

Spans subtractSpans(const Spans& a, const Spans& b)
{
    Spans out;
    size_t j = 0;
    for (const Span& s : a) {
        while (j < b.size() && (b[j].y < s.y || (b[j].y == s.y && b[j].x1 <= s.x0)))
            ++j;
        int32_t x = s.x0;
        for (size_t k = j; k < b.size() && b[k].y == s.y && b[k].x0 < s.x1; ++k) {
            if (b[k].x0 > x)
                out.push_back({s.y, x, b[k].x0});
            x = std::max(x, b[k].x1);
        }
        if (x < s.x1)
            out.push_back({s.y, x, s.x1});
    }
    return out;
}

std::span<const int32_t> penDashPattern(PenStyle style)
{
    switch (style) {
    case PenStyle::Dash: return dashPattern;
    case PenStyle::Dot: return dotPattern;
    case PenStyle::DashDot: return dashDotPattern;
    case PenStyle::DashDotDot: return dashDotDotPattern;
    default: return {};
    }
}

void scanThinPolyline(std::span<const DcPoint> points, PenStyle style, const DcRect& clip,
                      Spans& on, Spans* off)
{
    const std::span<const int32_t> pattern = penDashPattern(style);
    int64_t period = 0;
    for (int32_t v : pattern)
        period += v;
    int64_t done = 0; // pixels walked before this segment, for the pattern phase
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const DcPoint a = points[i], b = points[i + 1];
        walkLine(a, b, clip, [&](int32_t x, int32_t y, int64_t k) {
            if (period == 0) {
                addPixel(on, x, y);
                return;
            }
            int64_t phase = (done + k) % period;
            size_t e = 0;
            while (phase >= pattern[e]) {
                phase -= pattern[e];
                ++e;
            }
            if ((e & 1) == 0)
                addPixel(on, x, y);
            else if (off)
                addPixel(*off, x, y);
        });
        done += std::max(std::llabs(int64_t(b.x) - a.x), std::llabs(int64_t(b.y) - a.y));
    }
}

bool wideSegmentCovers(DcPoint a, DcPoint b, int32_t width, int32_t x, int32_t y)
{
    const Wide vx = Wide(b.x) - a.x, vy = Wide(b.y) - a.y;
    const Wide ux = Wide(x) - a.x, uy = Wide(y) - a.y;
    const Wide vv = vx * vx + vy * vy;
    const Wide uv = ux * vx + uy * vy;
    const Wide w2 = Wide(width) * width;
    Wide lhs, rhs, nx,
        ny; // compare 4 d^2 with w^2 as lhs against rhs; n: from the stroke to the point
    if (vv == 0 || uv <= 0) {
        lhs = 4 * (ux * ux + uy * uy);
        rhs = w2;
        nx = ux;
        ny = uy;
    } else if (uv >= vv) {
        const Wide px = Wide(x) - b.x, py = Wide(y) - b.y;
        lhs = 4 * (px * px + py * py);
        rhs = w2;
        nx = px;
        ny = py;
    } else {
        const Wide cross = ux * vy - uy * vx;
        lhs = 4 * cross * cross;
        rhs = w2 * vv;
        nx = ux * vv - uv * vx;
        ny = uy * vv - uv * vy;
    }
    if (lhs < rhs)
        return true;
    return lhs == rhs && (ny < 0 || (ny == 0 && nx < 0));
}

namespace {

// The first pass of a wide stroke, kept for coordinates so far out that the
// doubles of the row-end scan below could no longer be trusted: every
// candidate pixel is tested.
void scanWideSegmentPerPixel(DcPoint a, DcPoint b, int32_t width, const DcRect& clip, Spans& out)
{
    const double r = width / 2.0;
    const int64_t yLo = std::max<int64_t>(clip.top, std::min<int64_t>(a.y, b.y) - width);
    const int64_t yHi = std::min<int64_t>(clip.bottom - 1, std::max<int64_t>(a.y, b.y) + width);
    const double vx = double(b.x) - a.x, vy = double(b.y) - a.y;
    const double len = std::hypot(vx, vy);
    for (int64_t y = yLo; y <= yHi; ++y) {
        // The stroke's extent on this row in doubles, then the exact test
        // on the candidates one pixel beyond it.
        double lo = 1e300, hi = -1e300;
        for (const DcPoint& p : {a, b}) {
            const double dy = double(y) - p.y;
            if (std::abs(dy) <= r) {
                const double h = std::sqrt(r * r - dy * dy);
                lo = std::min(lo, p.x - h);
                hi = std::max(hi, p.x + h);
            }
        }
        if (len > 0) {
            double bl = -1e300, bh = 1e300;
            const double ry = double(y) - a.y;
            solveLinear(vy, -ry * vx - a.x * vy, -r * len, r * len, bl, bh); // cross
            solveLinear(vx, ry * vy - a.x * vx, 0, len * len, bl, bh);       // along
            if (bl <= bh) {
                lo = std::min(lo, bl);
                hi = std::max(hi, bh);
            }
        }
        if (lo > hi)
            continue;
        const int64_t x0 = std::max<int64_t>(
            clip.left, static_cast<int64_t>(std::floor(std::max(lo, -4e18 / 2))) - 1);
        const int64_t x1 = std::min<int64_t>(
            clip.right - 1, static_cast<int64_t>(std::ceil(std::min(hi, 4e18 / 2))) + 1);
        for (int64_t x = x0; x <= x1; ++x)
            if (wideCovers(a, b, width, r * r, static_cast<int32_t>(x), static_cast<int32_t>(y)))
                addPixel(out, static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
}

// Within these bounds every product of the row-end scan is exact or off by
// far less than its margin, and wideCovers decides as the exact test does.
constexpr int64_t kScanCoordLimit = int64_t(1) << 24;
constexpr int32_t kScanWidthLimit = 1 << 12;
// The row ends in doubles are within 2^-16 of the true ones inside those
// bounds; an integer closer than this to an end is tested exactly.
constexpr double kEndMargin = 1.0 / 1024;

// One run per row: a segment's stroke is convex, so the pixels it covers on
// a row are one run, and the tie rule adds at most the run's two end points.
// The row's real extent is found in doubles; only an integer within the
// margin of an end needs the exact test, the others inside are covered.
void scanWideSegment(DcPoint a, DcPoint b, int32_t width, const DcRect& clip, Spans& out)
{
    const double r = width / 2.0, r2 = r * r;
    const int64_t reach = width / 2 + 1; // rows beyond the ends' rows a pen can touch
    const int64_t yLo = std::max<int64_t>(clip.top, std::min<int64_t>(a.y, b.y) - reach);
    const int64_t yHi = std::min<int64_t>(clip.bottom - 1, std::max<int64_t>(a.y, b.y) + reach);
    const double ax = a.x, bx = b.x;
    const int64_t ivx = int64_t(b.x) - a.x, ivy = int64_t(b.y) - a.y;
    const double vx = double(ivx), vy = double(ivy);
    const double vv = vx * vx + vy * vy;  // exact
    const double rl = std::sqrt(r2 * vv); // half the band's width times the length
    const double invVx = ivx != 0 ? 1 / vx : 0, invVy = ivy != 0 ? 1 / vy : 0;
    for (int64_t y = yLo; y <= yHi; ++y) {
        const int64_t dya = y - a.y, dyb = y - b.y;
        // A horizontal stroke's bottom edge row: every point lies at exactly
        // w/2 below the stroke, on the side the tie rule leaves out.
        if (ivy == 0 && 2 * dya == width)
            continue;
        double lo = 1e300, hi = -1e300;
        if (2 * std::llabs(dya) <= width) {
            const double h = std::sqrt(r2 - double(dya) * double(dya));
            lo = ax - h;
            hi = ax + h;
        }
        if (2 * std::llabs(dyb) <= width) {
            const double h = std::sqrt(r2 - double(dyb) * double(dyb));
            lo = std::min(lo, bx - h);
            hi = std::max(hi, bx + h);
        }
        if (vv > 0) {
            // |(x - ax) vy - dya vx| <= r len and 0 <= (x - ax) vx + dya vy <= vv
            double bl = -1e300, bh = 1e300;
            const double c = double(dya) * vx;
            if (ivy != 0) {
                double p = (c - rl) * invVy, q = (c + rl) * invVy;
                if (p > q)
                    std::swap(p, q);
                bl = ax + p;
                bh = ax + q;
            } else if (std::abs(c) > rl) {
                bl = 1;
                bh = 0;
            }
            const double s = -double(dya) * vy;
            if (ivx != 0) {
                double p = s * invVx, q = (s + vv) * invVx;
                if (p > q)
                    std::swap(p, q);
                bl = std::max(bl, ax + p);
                bh = std::min(bh, ax + q);
            } else if (s > 0 || s < -vv) {
                bl = 1;
                bh = 0;
            }
            if (bl <= bh) {
                lo = std::min(lo, bl);
                hi = std::max(hi, bh);
            }
        }
        if (lo > hi)
            continue;
        int64_t x0 = std::max<int64_t>(clip.left, static_cast<int64_t>(std::ceil(lo - kEndMargin)));
        int64_t x1 =
            std::min<int64_t>(clip.right - 1, static_cast<int64_t>(std::floor(hi + kEndMargin)));
        if (x0 > x1)
            continue;
        const auto yy = static_cast<int32_t>(y);
        if (x0 < lo + kEndMargin && !wideCovers(a, b, width, r2, static_cast<int32_t>(x0), yy))
            ++x0;
        if (x1 > hi - kEndMargin && x1 >= x0 &&
            !wideCovers(a, b, width, r2, static_cast<int32_t>(x1), yy))
            --x1;
        if (x0 <= x1)
            out.push_back({yy, static_cast<int32_t>(x0), static_cast<int32_t>(x1 + 1)});
    }
}

bool withinScanLimits(DcPoint p)
{
    return std::llabs(p.x) <= kScanCoordLimit && std::llabs(p.y) <= kScanCoordLimit;
}

} // namespace

void scanWidePolyline(std::span<const DcPoint> points, int32_t width, const DcRect& clip,
                      Spans& out)
{
    if (points.empty() || clip.isEmpty())
        return;
    const size_t first = out.size();
    const size_t segments = points.size() == 1 ? 1 : points.size() - 1;
    const bool clipNear =
        std::llabs(clip.left) <= kScanCoordLimit && std::llabs(clip.right) <= kScanCoordLimit &&
        std::llabs(clip.top) <= kScanCoordLimit && std::llabs(clip.bottom) <= kScanCoordLimit;
    for (size_t i = 0; i < segments; ++i) {
        const DcPoint a = points[i];
        const DcPoint b = points.size() == 1 ? a : points[i + 1];
        if (clipNear && width <= kScanWidthLimit && withinScanLimits(a) && withinScanLimits(b))
            scanWideSegment(a, b, width, clip, out);
        else
            scanWideSegmentPerPixel(a, b, width, clip, out);
    }
    // One segment gives one run per row, in row order: already normalised.
    if ((segments == 1 && clipNear && width <= kScanWidthLimit) || out.size() - first < 2)
        return;
    // The union of the segments, sorted and merged in place.
    const auto tail = out.begin() + static_cast<std::ptrdiff_t>(first);
    std::sort(tail, out.end(),
              [](const Span& l, const Span& r) { return l.y != r.y ? l.y < r.y : l.x0 < r.x0; });
    size_t o = first;
    for (size_t i = first + 1; i < out.size(); ++i) {
        if (out[i].y == out[o].y && out[i].x0 <= out[o].x1)
            out[o].x1 = std::max(out[o].x1, out[i].x1);
        else
            out[++o] = out[i];
    }
    out.resize(o + 1);
}

void scanPolygon(std::span<const DcPoint> pts, PolyFillMode mode, const DcRect& clip, Spans& out)
{
    const size_t n = pts.size();
    if (n < 3 || clip.isEmpty())
        return;
    struct Edge {
        DcPoint a, b; // a.y < b.y
        int dir;
    };
    std::vector<Edge> edges;
    int64_t minY = INT64_MAX, maxY = INT64_MIN;
    for (size_t i = 0; i < n; ++i) {
        DcPoint a = pts[i], b = pts[(i + 1) % n];
        if (a.y == b.y)
            continue;
        int dir = 1;
        if (a.y > b.y) {
            std::swap(a, b);
            dir = -1;
        }
        edges.push_back({a, b, dir});
        minY = std::min<int64_t>(minY, a.y);
        maxY = std::max<int64_t>(maxY, b.y);
    }
    if (edges.empty())
        return;
    minY = std::max<int64_t>(minY, clip.top);
    maxY = std::min<int64_t>(maxY, clip.bottom);
    std::vector<std::pair<int64_t, int>> xs;
    for (int64_t y = minY; y < maxY; ++y) {
        xs.clear();
        for (const Edge& e : edges) {
            if (y < e.a.y || y >= e.b.y)
                continue;
            // first pixel at or right of the crossing
            const Wide dy = Wide(e.b.y) - e.a.y;
            const Wide num = Wide(e.a.x) * dy + (Wide(y) - e.a.y) * (Wide(e.b.x) - e.a.x);
            xs.push_back({ceilDiv(num, dy), e.dir});
        }
        std::sort(xs.begin(), xs.end());
        auto emit = [&](int64_t x0, int64_t x1) {
            x0 = std::max<int64_t>(x0, clip.left);
            x1 = std::min<int64_t>(x1, clip.right);
            if (x0 < x1)
                out.push_back(
                    {static_cast<int32_t>(y), static_cast<int32_t>(x0), static_cast<int32_t>(x1)});
        };
        if (mode == PolyFillMode::Alternate) {
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                emit(xs[i].first, xs[i + 1].first);
        } else {
            int winding = 0;
            int64_t start = 0;
            for (const auto& [x, dir] : xs) {
                const int before = winding;
                winding += dir;
                if (before == 0 && winding != 0)
                    start = x;
                else if (before != 0 && winding == 0)
                    emit(start, x);
            }
        }
    }
}

std::vector<DcPoint> ellipseOutline(const DcRect& box0)
{
    const DcRect box = box0.normalized();
    const double cx = (double(box.left) + box.right - 1) / 2,
                 cy = (double(box.top) + box.bottom - 1) / 2;
    const double rx = std::max(0.0, (double(box.right) - box.left - 1) / 2);
    const double ry = std::max(0.0, (double(box.bottom) - box.top - 1) / 2);
    const double turn = 2 * kPi;
    std::vector<DcPoint> pts = sampleEllipse(cx, cy, rx, ry, 0, turn, sampleCount(turn, rx, ry));
    if (pts.size() > 1 && pts.back() == pts.front())
        pts.pop_back();
    pts.push_back(pts.front());
    return pts;
}

std::vector<DcPoint> arcOutline(const DcRect& box0, DcPoint start, DcPoint end)
{
    const DcRect box = box0.normalized();
    const double cx = (double(box.left) + box.right - 1) / 2,
                 cy = (double(box.top) + box.bottom - 1) / 2;
    const double rx = std::max(0.0, (double(box.right) - box.left - 1) / 2);
    const double ry = std::max(0.0, (double(box.bottom) - box.top - 1) / 2);
    // Parameter of the point where a ray meets the ellipse: tan t = rx sin a / (ry cos a).
    const double t1 = std::atan2(rx * (start.y - cy), ry * (start.x - cx));
    const double t2 = std::atan2(rx * (end.y - cy), ry * (end.x - cx));
    const double turn = 2 * kPi;
    double sweep = t1 - t2; // decreasing parameter: counter-clockwise on the device
    while (sweep <= 1e-12)
        sweep += turn;
    while (sweep > turn)
        sweep -= turn;
    return sampleEllipse(cx, cy, rx, ry, t1, -sweep, sampleCount(sweep, rx, ry));
}

std::vector<uint8_t> scanRegionMask(const Region& region, const DcRect& bounds)
{
    // The mask covers the bounds only: a small region on a large surface
    // costs its own size.
    const auto w = static_cast<size_t>(bounds.width());
    std::vector<uint8_t> mask(w * static_cast<size_t>(bounds.height()), 0);
    Spans spans;
    for (const Region::Polygon& p : region.polygons()) {
        spans.clear();
        scanPolygon(p.points, p.mode, bounds, spans);
        for (const Span& s : spans)
            for (int32_t x = s.x0; x < s.x1; ++x)
                mask[static_cast<size_t>(s.y - bounds.top) * w +
                     static_cast<size_t>(x - bounds.left)] ^= 1;
    }
    return mask;
}
