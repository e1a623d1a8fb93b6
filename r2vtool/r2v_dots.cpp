// Filled dots as circles; see r2v_dots.h.
#include "r2vtool/r2v_dots.h"

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_error.h"
#include "r2vtool/r2v_ink_guard.h"
#include "r2vtool/r2v_plane.h"
#include "r2vtool/r2v_promote.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using namespace r2v;

constexpr int kRays = 32;
constexpr int kLeastRays = 20;
constexpr int kWireSamples = 5;  // cuts across a wire for its width
constexpr double kWireClear = 3; // pixels beyond a dot's rim to the first cut
constexpr double kStep = 0.5;    // pixels along a ray
constexpr double kLeastRadius = 3;
constexpr double kMostRadius = 48;
constexpr double kFirstReach = 16;       // pixels a ray is walked at first
constexpr double kRoundness = 0.75;      // RMS pixels
constexpr double kRoundnessShare = 0.15; // RMS, of the radius
constexpr double kNick = 1.5;            // pixels of white a ray steps over
// Pixels of white a ray steps over in a ring whose hole the strokes across
// it inked but for pockets, when the ring's hole is then found.
constexpr double kPocket = 4;
constexpr double kOutlier = 1.25;      // pixels off the first circle
constexpr double kRimSettle = 0.25;    // pixels a dot's rim is drawn in a step
constexpr double kMostRimSettle = 1.5; // pixels it may be drawn in at most
// A dot's radius is more than kDotWiderThanWires times the half width of
// every line reaching it, plus kDotBeyondWires pixels: a junction of plain
// strokes is no dot.
constexpr double kDotWiderThanWires = 1.5;
constexpr double kDotBeyondWires = 1;

struct Candidate {
    Vec centre;
    double radius; // pixels, as the fill records say
};

bool black(const R2vInk& p, double x, double y)
{
    return p.Black(x, y);
}

std::vector<Candidate> candidatesOf(VrDatabaseHandle* handle)
{
    std::vector<Candidate> out;
    vrIterateBegin(handle, uint16_t(1u << V_BLOB));
    while (V_record* r = vrIterateNext()) {
        for (const V_fill* f = r->blob.fillList; f; f = f->next) {
            const uint16_t* v = V_Fill_values(f);
            if (V_Fill_is_disc(f)) {
                out.push_back({{double(v[0]), double(v[1])}, double(v[2])});
            } else if (f->vertexCount > 0) {
                Vec c{0, 0};
                for (int i = 0; i < f->vertexCount; ++i) {
                    c.x += v[2 * i] / double(f->vertexCount);
                    c.y += v[2 * i + 1] / double(f->vertexCount);
                }
                double r2 = 0;
                for (int i = 0; i < f->vertexCount; ++i)
                    r2 = std::max(r2, std::hypot(v[2 * i] - c.x, v[2 * i + 1] - c.y));
                out.push_back({c, r2});
            }
        }
    }
    V_Iterate_end();
    return out;
}

// Kåsa's circle through the points that `use` keeps; false when too few.
bool fitCircle(const std::array<Vec, kRays>& points, const std::array<bool, kRays>& use, double& cx,
               double& cy, double& radius)
{
    LeastSquares3 fit;
    int used = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        if (!use[k])
            continue;
        const Vec e = points[k];
        fit.add({2 * e.x, 2 * e.y, 1}, e.x * e.x + e.y * e.y);
        ++used;
    }
    double x[3];
    if (used < kLeastRays || !fit.solve(x))
        return false;
    cx = x[0];
    cy = x[1];
    const double c2 = x[2] + cx * cx + cy * cy;
    if (c2 <= 0)
        return false;
    radius = std::sqrt(c2);
    return true;
}

// Unit vectors at k times `turn` radians, for k < N.
template <int N>
std::array<Vec, N> directions(double turn)
{
    std::array<Vec, N> out;
    for (int k = 0; k < N; ++k) {
        const double a = turn * k;
        out[size_t(k)] = {std::cos(a), std::sin(a)};
    }
    return out;
}

// How far the ink reaches from c along u, stepping over a pinhole or a
// nick; -1 when it reaches `cap` or beyond (then it reaches at least
// cap - kStep / 2).
double reachAlong(const R2vInk& p, Vec c, Vec u, double cap, double nick)
{
    // Half a pixel a step: most steps read the pixel the last one did.
    R2vInk::Probe probe(p);
    const auto inkAt = [&](double s) { return probe.Black(c.x + s * u.x, c.y + s * u.y); };
    double s = kStep / 2;
    for (;;) {
        while (s < kMostRadius && inkAt(s)) {
            s += kStep;
            if (s >= cap)
                return -1;
        }
        // Ink all the way to the widest dot's radius is a black area, no
        // dot's edge: every ray of a solid page reached the same radius
        // and drew a perfect circle of it.
        if (s >= kMostRadius)
            return -1;
        // A pinhole or a nick a pixel deep is no edge: ink goes on.
        double t = s + kStep;
        while (t < s + nick && !inkAt(t))
            t += kStep;
        if (t >= s + nick || s >= kMostRadius)
            break;
        s = t;
        if (s >= cap)
            return -1;
    }
    return s - kStep / 2;
}

// The dot at a candidate: its centre and outer radius, or false.
bool measureDot(const R2vInk& p, Vec c, double& cx, double& cy, double& radius, int& runOut,
                double nick = kNick)
{
    static const std::array<Vec, 8> kAround = directions<8>(std::numbers::pi / 4);
    static const std::array<Vec, kRays> kRayWays = directions<kRays>(2 * std::numbers::pi / kRays);
    // Most places are a thin stroke's end or crossing: ink all round at
    // most of the least radius, or no dot.
    int round = 0;
    for (const Vec u : kAround)
        round += black(p, c.x + (kLeastRadius - 1) * u.x, c.y + (kLeastRadius - 1) * u.y);
    // A pin-hole in the middle is no hole (the rays step over it): a ring
    // whose hole is under a pixel and a half wide is a filled dot's ink.
    if (round < 7 || (round < 8 && !black(p, c.x, c.y)))
        return false;
    // Rays that run out along a stroke are left out, whatever their length:
    // each is walked to kFirstReach first, and on to kMostRadius only when
    // the median of the others is not far enough short of that.
    std::array<double, kRays> reach;
    std::array<double, kRays> sorted;
    size_t count = 0;
    for (int k = 0; k < kRays; ++k) {
        reach[size_t(k)] = reachAlong(p, c, kRayWays[size_t(k)], kFirstReach, nick);
        if (reach[size_t(k)] >= 0)
            sorted[count++] = reach[size_t(k)];
    }
    double median = kMostRadius;
    bool settled = false;
    if (count > kRays / 2) {
        std::nth_element(sorted.begin(), sorted.begin() + kRays / 2, sorted.begin() + count);
        median = sorted[kRays / 2];
        settled = median + 1 < kFirstReach - kStep / 2;
    }
    if (!settled) {
        for (int k = 0; k < kRays; ++k)
            if (reach[size_t(k)] < 0)
                reach[size_t(k)] =
                    reachAlong(p, c, kRayWays[size_t(k)], kMostRadius + 2 * nick, nick);
        sorted = reach;
        std::nth_element(sorted.begin(), sorted.begin() + kRays / 2, sorted.end());
        median = sorted[kRays / 2];
    }
    std::array<Vec, kRays> ends{};
    for (int k = 0; k < kRays; ++k) {
        const Vec u = kRayWays[size_t(k)];
        if (reach[size_t(k)] >= 0)
            ends[size_t(k)] = {c.x + reach[size_t(k)] * u.x, c.y + reach[size_t(k)] * u.y};
    }
    // The rays that stay in the dot; then without those whose ends lie off
    // the first circle by more than a bump or a nick.
    std::array<bool, kRays> use{};
    runOut = 0;
    for (int k = 0; k < kRays; ++k) {
        use[size_t(k)] = reach[size_t(k)] >= 0 && reach[size_t(k)] <= median + 1;
        runOut += !use[size_t(k)];
    }
    if (!fitCircle(ends, use, cx, cy, radius))
        return false;
    for (int k = 0; k < kRays; ++k)
        use[size_t(k)] =
            use[size_t(k)] && std::fabs(std::hypot(ends[size_t(k)].x - cx, ends[size_t(k)].y - cy) -
                                        radius) <= kOutlier;
    if (!fitCircle(ends, use, cx, cy, radius))
        return false;
    double sum = 0;
    int used = 0;
    for (int k = 0; k < kRays; ++k) {
        if (!use[size_t(k)])
            continue;
        const double d = std::hypot(ends[size_t(k)].x - cx, ends[size_t(k)].y - cy);
        sum += (d - radius) * (d - radius);
        ++used;
    }
    // A small dot's edge keeps to its circle within 0.15 of its radius
    // (dots of five pixels and more within the fixed measure); the knot
    // where a few thin strokes merge (a narrow tip, a glyph's turn) strays
    // more.
    return std::sqrt(sum / used) <= std::min(kRoundness, kRoundnessShare * radius) &&
           radius >= kLeastRadius;
}

// --- Short dashes -----------------------------------------------------------

constexpr int kDashReach = 48; // pixels the ink of a dash may reach from where it is looked at
constexpr double kDashLeastWidth = 3; // pixels: a thinner stroke keeps its skeleton's line
constexpr double kCapShare = 1 - std::numbers::pi / 4; // what round ends take from a box
// A dash's centre line is at least half its width long, and this (pixels):
// shorter, it is a round dot's knot.
constexpr double kDashLeastLength = 2;
// A dash's centre line is at most this many widths and kDashMostSlack
// pixels long: longer, it is a stroke the skeleton traces well.
constexpr double kDashMostWidths = 3;
constexpr double kDashMostSlack = 2;
// Every pixel of a dash lies within half its width and this (pixels) of its
// centre line: the ink is one straight stroke.
constexpr double kDashOffLine = 1;

// A short straight stroke standing alone: its centre line and full width.
struct Dash {
    Vec a, b;
    double width;
};

// What the dash search keeps from one place to the next, so that the
// thousands of places of a page allocate nothing: the rows of the square
// about the place as read (a row when first asked), the pixels reached as
// marks and as a list in the order reached.
class DashScratch {
public:
    static constexpr int kSide = 2 * kDashReach + 1;
    // A fresh search about the pixel (x0, y0): nothing read or reached.
    void start(const R2vInk& ink, int64_t x0, int64_t y0)
    {
        ink_ = &ink;
        x0_ = x0;
        y0_ = y0;
        read_.fill(false);
        seen_.fill(0);
        pixels.clear();
        joined_ = -1;
    }
    // The pixels (x0 + i + d, y0 + j) for d = -1, 0, 1 that are black and
    // not yet reached, d = -1 at bit 2; |i| < kDashReach, |j| <= kDashReach.
    unsigned fresh(int i, int j)
    {
        const auto row = size_t(j + kDashReach);
        if (!read_[row]) {
            rows_[row] = ink_->Row128(x0_ - kDashReach, y0_ + j);
            read_[row] = true;
        }
        return unsigned((rows_[row] & ~seen_[row]) >> (bit(i) - 1)) & 7;
    }
    void see(int i, int j) { seen_[size_t(j + kDashReach)] |= R2vInk::Row(1) << bit(i); }
    std::vector<std::pair<int, int>> pixels;

    // Ink whose whole 8-connected piece was measured and is no dash: the
    // measure depends on the piece alone, not on where it was looked at,
    // so the piece's other places (a glyph's every line end) are answered
    // without filling it again. Pixels as bits of 64 x 64 blocks.
    bool refused(int64_t x, int64_t y) const
    {
        const auto it = refused_.find(blockKey(x, y));
        return it != refused_.end() && (it->second[size_t(y & 63)] >> (x & 63) & 1);
    }
    void refuse()
    {
        int64_t key = 0;
        Block* block = nullptr;
        for (const auto& [i, j] : pixels) {
            const int64_t x = x0_ + i, y = y0_ + j;
            if (!block || blockKey(x, y) != key) {
                key = blockKey(x, y);
                block = &refused_[key];
            }
            (*block)[size_t(y & 63)] |= uint64_t(1) << (x & 63);
        }
    }

    // Ink whose piece runs beyond the square about some place: a
    // dithered area is one maze of ink, and a fill from each of its
    // thousands of places reached thousands of pixels before the edge.
    // The pixels a fill reached before it ran out are marked with what the
    // piece is known to span (the box of all that the fills of the piece
    // reached). The piece runs beyond the square about (x, y) when that
    // box reaches the square's edge from there: every path from (x, y) to
    // the box's far side crosses the edge.
    bool runsBeyond(int64_t x, int64_t y) const
    {
        const int32_t k = spanOf(x, y);
        return k >= 0 && beyond(spans_[size_t(k)], x, y);
    }
    // Whether the pixel at offset (i, j), reached by the fill, is of a
    // piece already known to run beyond the current square; what the fill
    // reached is of that piece too.
    bool reachesKnownBeyond(int i, int j)
    {
        const int32_t k = spanOf(x0_ + i, y0_ + j);
        if (k < 0 || k == joined_)
            return false;
        if (joined_ < 0) {
            for (const auto& [pi, pj] : pixels)
                spans_[size_t(k)].add(x0_ + pi, y0_ + pj);
            joined_ = k;
        } else {
            spans_[size_t(joined_)].add(spans_[size_t(k)]);
            spans_[size_t(k)].add(spans_[size_t(joined_)]);
        }
        if (!beyond(spans_[size_t(joined_)], x0_, y0_))
            return false;
        mark(joined_);
        return true;
    }
    // The fill ran out at offset (i, j): the pixels reached are marked as
    // of a piece that spans at least their box and that pixel.
    void ranOut(int i, int j)
    {
        if (joined_ < 0) {
            joined_ = int32_t(spans_.size());
            spans_.emplace_back();
        }
        Span& span = spans_[size_t(joined_)];
        span.add(x0_ + i, y0_ + j);
        for (const auto& [pi, pj] : pixels)
            span.add(x0_ + pi, y0_ + pj);
        mark(joined_);
    }

private:
    static int bit(int i) { return 127 - (i + kDashReach); }
    const R2vInk* ink_ = nullptr;
    int64_t x0_ = 0, y0_ = 0;
    std::array<bool, kSide> read_{};
    std::array<R2vInk::Row, kSide> rows_{}, seen_{};
    using Block = std::array<uint64_t, 64>;
    static int64_t blockKey(int64_t x, int64_t y)
    {
        return ((x >> 6) << 32) ^ ((y >> 6) & 0xffffffff);
    }
    std::unordered_map<int64_t, Block> refused_;

    struct Span {
        int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
        void add(int64_t x, int64_t y)
        {
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        void add(const Span& o)
        {
            x0 = std::min(x0, o.x0);
            y0 = std::min(y0, o.y0);
            x1 = std::max(x1, o.x1);
            y1 = std::max(y1, o.y1);
        }
    };
    static bool beyond(const Span& s, int64_t x, int64_t y)
    {
        return x - s.x0 >= kDashReach || s.x1 - x >= kDashReach || y - s.y0 >= kDashReach ||
               s.y1 - y >= kDashReach;
    }
    // The span a pixel is marked with, or -1; by 64 x 64 blocks.
    using SpanBlock = std::array<int32_t, 64 * 64>;
    int32_t spanOf(int64_t x, int64_t y) const
    {
        const auto it = spanned_.find(blockKey(x, y));
        return it == spanned_.end() ? -1 : (*it->second)[size_t((y & 63) * 64 + (x & 63))];
    }
    void mark(int32_t k)
    {
        int64_t key = 0;
        SpanBlock* block = nullptr;
        for (const auto& [i, j] : pixels) {
            const int64_t x = x0_ + i, y = y0_ + j;
            if (!block || blockKey(x, y) != key) {
                key = blockKey(x, y);
                auto& slot = spanned_[key];
                if (!slot) {
                    slot = std::make_unique<SpanBlock>();
                    slot->fill(-1);
                }
                block = slot.get();
            }
            (*block)[size_t((y & 63) * 64 + (x & 63))] = k;
        }
    }
    std::vector<Span> spans_;
    int32_t joined_ = -1; // the known piece the current fill reached
    std::unordered_map<int64_t, std::unique_ptr<SpanBlock>> spanned_;
};

// Whether an 8-connected path of black pixels runs from the pixel (x0, y0)
// to the edge of the search's square, found along one of 32 ways: then the
// ink there runs on, as the search would find after reaching every pixel
// of the stroke within the square (the end of a long line, most places on
// a page). Each way steps a pixel along its larger axis and keeps to its
// line across, or a pixel beside where that is white, so that the path
// follows a slanted or bending stroke; each pixel touches the last, and
// none reaches the edge before the last step.
bool runsOut(const R2vInk& p, int64_t x0, int64_t y0)
{
    constexpr int kWays = 32;
    struct Way {
        bool alongX;                   // the larger axis
        int sign;                      // along it
        int8_t across[kDashReach + 1]; // the line's offset across at each step
    };
    static const std::array<Way, kWays> kWayTable = [] {
        std::array<Way, kWays> out{};
        const std::array<Vec, kWays> u = directions<kWays>(2 * std::numbers::pi / kWays);
        for (int k = 0; k < kWays; ++k) {
            Way& w = out[size_t(k)];
            w.alongX = std::fabs(u[size_t(k)].x) >= std::fabs(u[size_t(k)].y);
            const double along = w.alongX ? u[size_t(k)].x : u[size_t(k)].y;
            const double side = w.alongX ? u[size_t(k)].y : u[size_t(k)].x;
            w.sign = along > 0 ? 1 : -1;
            for (int s = 0; s <= kDashReach; ++s)
                w.across[s] = int8_t(std::lround(s * side / std::fabs(along)));
        }
        return out;
    }();
    for (const Way& w : kWayTable) {
        const auto at = [&](int s, int m) {
            const int a = w.sign * s;
            return w.alongX ? p.BlackPixel(x0 + a, y0 + m) : p.BlackPixel(x0 + m, y0 + a);
        };
        int m = 0; // across, where the path is
        int s = 1;
        for (; s <= kDashReach; ++s) {
            // The line's own pixel first, then a step nearer it, then away.
            const int target = std::clamp(int(w.across[s]), m - 1, m + 1);
            if (at(s, target)) {
                m = target;
                continue;
            }
            const int other = target == m ? (w.across[s] > m ? m + 1 : m - 1) : m;
            if (at(s, other)) {
                m = other;
                continue;
            }
            break;
        }
        if (s > kDashReach)
            return true;
    }
    return false;
}

// Whether a whole piece of ink (`pixels`, offsets from the pixel (x0, y0))
// is a dash, as measureDash below tells it.
bool dashOfPiece(const R2vInk& p, int64_t x0, int64_t y0,
                 const std::vector<std::pair<int, int>>& pixels, Dash& out)
{
    // Sums from the piece's own corner, in integers: the same piece gives
    // the same answer in every order and from every place it was reached.
    int lo = INT_MAX, top = INT_MAX;
    for (const auto& [i, j] : pixels) {
        lo = std::min(lo, i);
        top = std::min(top, j);
    }
    int64_t si = 0, sj = 0, sii = 0, sjj = 0, sij = 0;
    for (const auto& [i, j] : pixels) {
        const int64_t a = i - lo, b = j - top;
        si += a;
        sj += b;
        sii += a * a;
        sjj += b * b;
        sij += a * b;
    }
    const auto count = int64_t(pixels.size());
    const double n = double(count);
    const double mx = double(si) / n, my = double(sj) / n;
    // The second moments times n, exact.
    const auto xx = double(count * sii - si * si), yy = double(count * sjj - sj * sj),
               xy = double(count * sij - si * sj);
    const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
    const Vec u{std::cos(angle), std::sin(angle)};
    double t0 = 1e9, t1 = -1e9;
    for (const auto& [i, j] : pixels) {
        const double t = (i - lo - mx) * u.x + (j - top - my) * u.y;
        t0 = std::min(t0, t);
        t1 = std::max(t1, t);
    }
    // The ink's ends lie half a pixel beyond its last pixels' centres.
    const double extent = t1 - t0 + 1;
    const double discriminant = extent * extent - 4 * kCapShare * n;
    if (discriminant < 0)
        return false;
    const double width = (extent - std::sqrt(discriminant)) / (2 * kCapShare);
    const double length = extent - width;
    if (width < kDashLeastWidth || length < std::max(kDashLeastLength, width / 2) ||
        length > kDashMostWidths * width + kDashMostSlack)
        return false;
    const double cornerX = double(x0 + lo), cornerY = double(y0 + top);
    const Vec m{cornerX + mx + (t0 + t1) / 2 * u.x, cornerY + my + (t0 + t1) / 2 * u.y};
    const Vec a = m - (length / 2) * u, b = m + (length / 2) * u;
    for (const auto& [i, j] : pixels)
        if (toSegment({double(x0 + i), double(y0 + j)}, a, b) > width / 2 + kDashOffLine)
            return false;
    int white = 0;
    for (double s = 0; s <= length; s += kStep)
        white += !black(p, a.x + s * u.x, a.y + s * u.y);
    if (white * kStep > 1)
        return false;
    out = {a, b, width};
    return true;
}

// The ink 8-connected to the pixel at c, when all of it lies within
// kDashReach of that pixel and it is a short thick stroke: longer along
// its main axis than across by half its width (two pixels at least), no longer
// than three widths and two pixels (a longer stroke's skeleton is a fair
// line), every pixel within half the width and a pixel of the centre line
// and that line black all along but for a pinhole. The width follows from
// the extent along and the area, as of a stroke with round ends (a box
// of the width less what the round ends leave out), so the blunt corners
// of a square end change it little.
bool measureDash(const R2vInk& p, Vec c, Dash& out, DashScratch& scratch)
{
    const auto x0 = int64_t(std::floor(c.x + 0.5)), y0 = int64_t(std::floor(c.y + 0.5));
    if (!p.BlackPixel(x0, y0) || scratch.refused(x0, y0) || scratch.runsBeyond(x0, y0) ||
        runsOut(p, x0, y0))
        return false;
    scratch.start(p, x0, y0);
    std::vector<std::pair<int, int>>& pixels = scratch.pixels;
    pixels.emplace_back(0, 0);
    scratch.see(0, 0);
    for (size_t k = 0; k < pixels.size(); ++k) {
        const auto [i, j] = pixels[k];
        // The eight neighbours in turn, a row of three at a time: the
        // pixels of one row are not among the others' neighbours here.
        for (int dj = -1; dj <= 1; ++dj) {
            const int nj = j + dj;
            const unsigned fresh = scratch.fresh(i, nj);
            if (!fresh)
                continue;
            for (int di = -1; di <= 1; ++di) {
                if (!(fresh & (4u >> (di + 1))))
                    continue;
                const int ni = i + di;
                if (std::abs(ni) == kDashReach || std::abs(nj) == kDashReach) {
                    scratch.ranOut(ni, nj);
                    return false; // it runs on: no small piece of ink
                }
                if (scratch.reachesKnownBeyond(ni, nj))
                    return false;
                scratch.see(ni, nj);
                pixels.emplace_back(ni, nj);
            }
        }
    }
    if (!dashOfPiece(p, x0, y0, pixels, out)) {
        scratch.refuse();
        return false;
    }
    return true;
}

struct Line {
    V_record* r;
    Vec a, b;
};

class Lines {
public:
    explicit Lines(VrDatabaseHandle* handle)
    {
        vrIterateBegin(handle, V_MASK_LINES | V_MASK_ARCS);
        while (V_record* r = vrIterateNext()) {
            if (!V_Is_extended(r) || r->snapMark == R2V_SNAP_REPLACED)
                continue;
            const Line l{r,
                         {r->ext.startX / kUnit, r->ext.startY / kUnit},
                         {r->ext.endX / kUnit, r->ext.endY / kUnit}};
            // Every cell the line's box covers.
            const auto x0 = int64_t(std::floor(std::min(l.a.x, l.b.x) / kCell)),
                       x1 = int64_t(std::floor(std::max(l.a.x, l.b.x) / kCell));
            const auto y0 = int64_t(std::floor(std::min(l.a.y, l.b.y) / kCell)),
                       y1 = int64_t(std::floor(std::max(l.a.y, l.b.y) / kCell));
            for (int64_t y = y0; y <= y1; ++y)
                for (int64_t x = x0; x <= x1; ++x)
                    cells_[cellKey(x, y)].push_back(int32_t(lines_.size()));
            lines_.push_back(l);
        }
        V_Iterate_end();
    }
    const std::vector<Line>& all() const { return lines_; }

    // Where two lines cross, each crossing once per cell the two share.
    template <class F>
    void crossings(F&& f) const
    {
        for (const auto& [cell, list] : cells_)
            for (size_t i = 0; i < list.size(); ++i)
                for (size_t j = i + 1; j < list.size(); ++j) {
                    const Line& p = lines_[size_t(list[i])];
                    const Line& q = lines_[size_t(list[j])];
                    const double rx = p.b.x - p.a.x, ry = p.b.y - p.a.y;
                    const double sx = q.b.x - q.a.x, sy = q.b.y - q.a.y;
                    const double d = rx * sy - ry * sx;
                    if (std::fabs(d) < 1e-9)
                        continue;
                    const double t = ((q.a.x - p.a.x) * sy - (q.a.y - p.a.y) * sx) / d;
                    const double u = ((q.a.x - p.a.x) * ry - (q.a.y - p.a.y) * rx) / d;
                    if (t > 0 && t < 1 && u > 0 && u < 1)
                        f(Vec{p.a.x + t * rx, p.a.y + t * ry});
                }
    }
    // The lines passing within `radius` of c.
    std::vector<int32_t> near(Vec c, double radius) const
    {
        std::vector<int32_t> out;
        const auto x0 = int64_t(std::floor((c.x - radius) / kCell)),
                   x1 = int64_t(std::floor((c.x + radius) / kCell));
        const auto y0 = int64_t(std::floor((c.y - radius) / kCell)),
                   y1 = int64_t(std::floor((c.y + radius) / kCell));
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x)
                if (auto it = cells_.find(cellKey(x, y)); it != cells_.end())
                    for (int32_t i : it->second) {
                        const Line& l = lines_[size_t(i)];
                        if (toSegment(c, l.a, l.b) <= radius &&
                            std::find(out.begin(), out.end(), i) == out.end())
                            out.push_back(i);
                    }
        return out;
    }

private:
    static constexpr double kCell = 32;
    static int64_t cellKey(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); }
    std::vector<Line> lines_;
    std::unordered_map<int64_t, std::vector<int32_t>> cells_;
};

// A line whose axis passes within its half width of a dot's centre, or
// within this (pixels) for a thin pen, runs to it.
constexpr double kOnDotCentre = 1.5;

// Lines that end inside the dot and run towards its centre end there: a
// wire ending in a dot (a terminal) stopped at its edge.
void endAtCentre(const Line& l, double cx, double cy, double radius)
{
    V_record* r = l.r;
    if (V_Get_type(r) != V_LINE && V_Get_type(r) != V_JOINED_LINE)
        return;
    const double length = std::hypot(l.b.x - l.a.x, l.b.y - l.a.y);
    const double off =
        std::fabs((cx - l.a.x) * (l.b.y - l.a.y) - (cy - l.a.y) * (l.b.x - l.a.x)) / length;
    if (off > halfOf(r, kOnDotCentre))
        return;
    const auto x = int32_t(std::lround(cx * kUnit)), y = int32_t(std::lround(cy * kUnit));
    if (std::hypot(l.a.x - cx, l.a.y - cy) < radius)
        V_Set_start(r, x, y);
    else
        V_Set_end(r, x, y);
}

// --- Small rings ------------------------------------------------------------

constexpr int kRingRays = 64;
constexpr double kRingStep = 0.25;      // pixels along a ray
constexpr double kRingRoundness = 0.75; // RMS pixels off the circle
constexpr double kRingHarmonic = 0.45;  // pixels of an oval's, a triangle's or a square's wave
constexpr double kRingWidest = 1.4;     // radius in stroke thicknesses
// A ring's knot: results whose ends meet within kKnotMeet pixels, the group
// no larger than kKnotMostWidths times their stroke's width (a pixel at
// least) and kKnotSlack pixels; larger, it is a drawing, not a ring's
// skeleton.
constexpr double kKnotMeet = 1.5;
constexpr double kKnotMostWidths = 4;
constexpr double kKnotSlack = 2;
// A ring's hole inked over by the strokes across it: its radius is
// kHoleLeast at least (less is a pin-hole of a dot), its ink kHoleLeastRing
// thick at least, and the pockets' edges keep to its circle within
// kHoleSpread (RMS).
constexpr double kHoleLeast = 1.5;
constexpr double kHoleLeastRing = 2;
constexpr double kHoleSpread = 0.75;
constexpr int kHolePockets = 2;
// Points of a line with white both sides in a ring's hole for the line to
// run across it (a centre mark), not be the ring's skeleton.
constexpr int kAcrossLeast = 4;

struct RingCut {
    double middle, thickness;
};

// Along u from c: the middle and thickness of the first black run after
// the white of the hole, or false when the ray meets no ink within reach
// or the ink runs on beyond it.
bool ringCut(const R2vInk& p, Vec c, Vec u, double reach, RingCut& out)
{
    R2vInk::Probe probe(p); // a quarter pixel a step
    const auto inkAt = [&](double s) { return probe.Black(c.x + s * u.x, c.y + s * u.y); };
    double s = 0;
    while (s < reach && !inkAt(s))
        s += kRingStep;
    if (s >= reach)
        return false;
    const double inner = s;
    while (s < reach && inkAt(s))
        s += kRingStep;
    if (s >= reach)
        return false;
    out = {(inner + s) / 2 - kRingStep / 2, s - inner};
    return true;
}

struct RingFit {
    Vec centre;
    double radius, thickness, rms, harmonic;
};

// The ring about c measured along 64 rays from the white of its hole (the
// white nearest c within a pixel and a half, a ragged edge may ink c
// itself): the middles' distances as a wave about the angle, whose mean
// is the radius and whose first harmonic moves the centre; what the
// circle leaves (RMS) and the largest of the second to fourth harmonics
// (an oval, a triangle, a square). False when a ray finds no ring.
bool measureRing(const R2vInk& p, Vec c, double reach, RingFit& out)
{
    static const std::array<Vec, kRingRays> kWays =
        directions<kRingRays>(2 * std::numbers::pi / kRingRays);
    if (black(p, c.x, c.y)) {
        double nearest = 2;
        Vec white{};
        for (double dy = -1.5; dy <= 1.5; dy += 0.5)
            for (double dx = -1.5; dx <= 1.5; dx += 0.5)
                if (std::hypot(dx, dy) < nearest && !black(p, c.x + dx, c.y + dy)) {
                    nearest = std::hypot(dx, dy);
                    white = {c.x + dx, c.y + dy};
                }
        if (nearest >= 2)
            return false;
        c = white;
    }
    std::array<double, kRingRays> rho{};
    std::vector<double> thick;
    thick.reserve(kRingRays);
    for (int k = 0; k < kRingRays; ++k) {
        RingCut cut{};
        if (!ringCut(p, c, kWays[size_t(k)], reach, cut))
            return false;
        rho[size_t(k)] = cut.middle;
        thick.push_back(cut.thickness);
    }
    double h[5][2] = {};
    for (int k = 0; k < kRingRays; ++k)
        for (int n = 0; n < 5; ++n) {
            const double a = 2 * std::numbers::pi * n * k / kRingRays;
            h[n][0] += rho[size_t(k)] * std::cos(a) / kRingRays;
            h[n][1] += rho[size_t(k)] * std::sin(a) / kRingRays;
        }
    const double radius = h[0][0];
    const Vec shift{2 * h[1][0], 2 * h[1][1]};
    double sum = 0;
    for (int k = 0; k < kRingRays; ++k) {
        const double d = rho[size_t(k)] - radius - dot(shift, kWays[size_t(k)]);
        sum += d * d;
    }
    double harmonic = 0;
    for (int n = 2; n < 5; ++n)
        harmonic = std::max(harmonic, 2 * std::hypot(h[n][0], h[n][1]));
    std::nth_element(thick.begin(), thick.begin() + kRingRays / 2, thick.end());
    out = {c + shift, radius, thick[kRingRays / 2], std::sqrt(sum / kRingRays), harmonic};
    return true;
}

// The hole of a ring that the strokes across it (centre marks, a bolt
// circle) have inked but for its pockets, about c inside an ink of outer
// `radius`: along kRingRays rays, the last white short of kHoleLeastRing
// from the rim is the hole's edge there (a pocket ends at the hole's
// circle, never at the side of a stroke across it). The hole's radius is
// the median of those edges; -1 unless the white rays fall in
// kHolePockets runs at least (a ragged pin-hole is one), the edges keep to
// their median within kHoleSpread (RMS), the radius is kHoleLeast at least
// and no white reaches the rim's band (a notch).
double holeOf(const R2vInk& p, Vec c, double radius)
{
    static const std::array<Vec, kRingRays> kWays =
        directions<kRingRays>(2 * std::numbers::pi / kRingRays);
    const double limit = radius - kHoleLeastRing;
    if (limit < kHoleLeast)
        return -1;
    std::array<double, kRingRays> edge{};
    std::vector<double> edges;
    for (int k = 0; k < kRingRays; ++k) {
        R2vInk::Probe probe(p);
        const Vec u = kWays[size_t(k)];
        double last = -1;
        for (double s = 0; s < limit; s += kRingStep)
            if (!probe.Black(c.x + s * u.x, c.y + s * u.y))
                last = s;
        if (last + kRingStep >= limit)
            return -1; // white into the rim's band: no ring's ink
        edge[size_t(k)] = last < 0 ? -1 : last + kRingStep / 2;
        if (last >= 0)
            edges.push_back(edge[size_t(k)]);
    }
    if (edges.empty())
        return -1;
    // The runs of white rays: one is a pin-hole, or a ring no longer told
    // from a dot with one.
    int pockets = 0;
    for (int k = 0; k < kRingRays; ++k)
        pockets += edge[size_t(k)] >= 0 && edge[size_t((k + kRingRays - 1) % kRingRays)] < 0;
    if (pockets < kHolePockets)
        return -1;
    std::nth_element(edges.begin(), edges.begin() + ptrdiff_t(edges.size() / 2), edges.end());
    const double hole = edges[edges.size() / 2];
    double sum = 0;
    for (double e : edges)
        sum += (e - hole) * (e - hole);
    if (std::sqrt(sum / double(edges.size())) > kHoleSpread || hole < kHoleLeast)
        return -1;
    return hole;
}

// A reported record as the ring search sees it.
struct Piece {
    V_record* r;
    Vec lo, hi;  // its box
    Vec a, b;    // its ends
    bool closed; // a circle
};

std::vector<Piece> piecesOf(VrDatabaseHandle* handle)
{
    std::vector<Piece> out;
    vrIterateBegin(handle, V_MASK_LINES | V_MASK_ARCS | V_MASK_CIRCLES);
    while (V_record* r = vrIterateNext()) {
        if (!reported(r))
            continue;
        const unsigned type = 1u << V_Get_type(r);
        const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
        const double radius = r->ext.radius / kUnit;
        Piece p{r, {c.x - radius, c.y - radius}, {c.x + radius, c.y + radius}, c, c, true};
        if (!(type & V_MASK_CIRCLES)) {
            p.closed = false;
            p.a = {r->ext.startX / kUnit, r->ext.startY / kUnit};
            p.b = {r->ext.endX / kUnit, r->ext.endY / kUnit};
        }
        if (type & V_MASK_LINES) {
            p.lo = {std::min(p.a.x, p.b.x), std::min(p.a.y, p.b.y)};
            p.hi = {std::max(p.a.x, p.b.x), std::max(p.a.y, p.b.y)};
        }
        out.push_back(p);
    }
    V_Iterate_end();
    return out;
}

int rootOf(std::vector<int>& parent, int i)
{
    while (parent[size_t(i)] != i)
        i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    return i;
}

// The pieces in groups of those whose ends meet within a pixel and a half.
std::vector<std::vector<int>> meetingGroups(const std::vector<Piece>& pieces)
{
    std::vector<int> parent(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
        parent[i] = int(i);
    constexpr double kCell = 4;
    const auto key = [](int64_t x, int64_t y) { return (x << 32) ^ (y & 0xffffffff); };
    std::unordered_map<int64_t, std::vector<std::pair<Vec, int>>> ends;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (!pieces[i].closed)
            for (const Vec e : {pieces[i].a, pieces[i].b})
                ends[key(int64_t(std::floor(e.x / kCell)), int64_t(std::floor(e.y / kCell)))]
                    .push_back({e, int(i)});
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].closed)
            continue;
        for (const Vec e : {pieces[i].a, pieces[i].b}) {
            const auto cx = int64_t(std::floor(e.x / kCell)), cy = int64_t(std::floor(e.y / kCell));
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dx = -1; dx <= 1; ++dx) {
                    const auto it = ends.find(key(cx + dx, cy + dy));
                    if (it == ends.end())
                        continue;
                    for (const auto& [f, j] : it->second)
                        if (j != int(i) && norm(e - f) <= kKnotMeet)
                            parent[size_t(rootOf(parent, int(i)))] = rootOf(parent, j);
                }
        }
    }
    std::unordered_map<int, std::vector<int>> byRoot;
    for (size_t i = 0; i < pieces.size(); ++i)
        byRoot[rootOf(parent, int(i))].push_back(int(i));
    std::vector<std::vector<int>> out;
    out.reserve(byRoot.size());
    for (auto& [root, members] : byRoot)
        out.push_back(std::move(members));
    // In the order of the records, whatever the hashing.
    std::sort(out.begin(), out.end());
    return out;
}

// A new extended record of the page's objects, of a pen `width` pixels
// wide, not yet linked; the current object stays.
V_record* newRecord(VrDatabaseHandle* handle, int type, double width)
{
    V_record* record = newPageRecord(handle, type);
    record->width = uint16_t(std::lround(std::min(width, 13000.0) * kWidthWordPerPixel));
    return record;
}

V_record* newCircle(VrDatabaseHandle* handle, const RingFit& fit)
{
    V_record* circle = newRecord(handle, V_CIRCLE, fit.thickness);
    linkPageRecord(handle, circle);
    return circle;
}

// Half the width of a wire's ink where it has left a dot of `radius`
// about c: the median of kWireSamples cuts across it, a pixel apart from
// kWireClear pixels beyond the rim on, each the mean of the white found
// either side. A ragged edge thins a line's record below its stroke, and
// the knot where thick strokes meet then passes for a dot as wide as
// they are; 0 where the wire is too short to cut.
double wireHalfWidth(const R2vInk& p, const Line& l, Vec c, double radius)
{
    const bool fromA = norm(l.a - c) <= norm(l.b - c);
    const Vec far = fromA ? l.b : l.a;
    const double length = norm(far - c);
    if (length <= 0)
        return 0;
    const Vec u = (1 / length) * (far - c), across{-u.y, u.x};
    std::array<double, kWireSamples> cuts{};
    int made = 0;
    for (int k = 0; k < kWireSamples; ++k) {
        const double along = radius + kWireClear + k;
        if (along >= length - 1)
            break;
        const Vec at = c + along * u;
        const auto side = [&](Vec way) {
            double t = 0;
            while (t < kMostRadius && black(p, at.x + t * way.x, at.y + t * way.y))
                t += kStep;
            return t;
        };
        cuts[size_t(made++)] = (side(across) + side(-1 * across)) / 2;
    }
    if (made < kWireSamples)
        return 0;
    std::sort(cuts.begin(), cuts.end());
    return cuts[kWireSamples / 2];
}

// The pen most of the page's ink is drawn with, pixels: the width at half
// the length of its strokes (lines, arcs and circles) taken by width, or
// kLeastRadius when there are none. A stroke is longer than twice its
// width: the skeleton's knots in a blob, a speck or a ragged edge are not.
double pagePen(VrDatabaseHandle* handle, const Lines& lines)
{
    std::vector<std::pair<double, double>> widths; // width, length
    widths.reserve(lines.all().size());
    double total = 0;
    const auto add = [&](const V_record* r, double length) {
        if (length <= 2 * strokeWidthOf(r))
            return;
        widths.push_back({strokeWidthOf(r), length});
        total += length;
    };
    for (const Line& l : lines.all())
        add(l.r, norm(l.b - l.a));
    vrIterateBegin(handle, V_MASK_CIRCLES);
    while (V_record* r = vrIterateNext())
        if (reported(r))
            add(r, 2 * std::numbers::pi * r->ext.radius / kUnit);
    V_Iterate_end();
    if (!(total > 0))
        return kLeastRadius;
    std::sort(widths.begin(), widths.end());
    double reached = 0;
    for (const auto& [width, length] : widths)
        if ((reached += length) >= total / 2)
            return width;
    return widths.back().first;
}

// Whether a line inside a ring runs across its hole, between its pockets:
// at kAcrossLeast points of it within the hole, a quarter pixel apart,
// white lies within the hole on both sides. A ring's own skeleton lies in
// its ink; a ragged dot's knot between pin-holes seldom has white both
// sides.
bool acrossHole(const R2vInk& p, const Line& l, Vec c, double hole)
{
    const double length = norm(l.b - l.a);
    if (!(length > 0) || toSegment(c, l.a, l.b) >= hole)
        return false;
    const Vec u = (1 / length) * (l.b - l.a), n{-u.y, u.x};
    const auto whiteBeside = [&](Vec q, Vec way) {
        for (double s = kRingStep; norm(q + s * way - c) < hole; s += kRingStep)
            if (!black(p, q.x + s * way.x, q.y + s * way.y))
                return true;
        return false;
    };
    int flanked = 0;
    for (double t = 0; t <= length; t += kRingStep) {
        const Vec q = l.a + t * u;
        if (norm(q - c) < hole && whiteBeside(q, n) && whiteBeside(q, -1 * n))
            ++flanked;
    }
    return flanked >= kAcrossLeast;
}

// The circles lying wholly within `reach` of c are a ring's own skeleton
// (the vectorizer's circle about its pockets): not reported.
void replaceCirclesWithin(VrDatabaseHandle* handle, Vec c, double reach)
{
    vrIterateBegin(handle, V_MASK_CIRCLES);
    while (V_record* r = vrIterateNext())
        if (reported(r) &&
            norm(Vec{r->ext.centreX / kUnit, r->ext.centreY / kUnit} - c) + r->ext.radius / kUnit <=
                reach)
            r->snapMark = R2V_SNAP_REPLACED;
    V_Iterate_end();
}

// Where a line crosses a circle: a bolt hole on its bolt circle, with a
// centre mark across, has no line end or crossing of lines at its centre.
template <class F>
void circleCrossings(VrDatabaseHandle* handle, const Lines& lines, F&& f)
{
    vrIterateBegin(handle, V_MASK_CIRCLES);
    while (V_record* r = vrIterateNext()) {
        if (!reported(r))
            continue;
        const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
        const double radius = r->ext.radius / kUnit;
        for (int32_t i : lines.near(c, radius)) {
            const Line& l = lines.all()[size_t(i)];
            // |a + t (b - a) - c| = radius for t in (0, 1).
            const Vec d = l.b - l.a, e = l.a - c;
            const double dd = dot(d, d), de = dot(d, e), ee = dot(e, e) - radius * radius;
            const double disc = de * de - dd * ee;
            if (!(dd > 0) || disc < 0)
                continue;
            for (const double t : {(-de - std::sqrt(disc)) / dd, (-de + std::sqrt(disc)) / dd})
                if (t > 0 && t < 1)
                    f(l.a + t * d);
        }
    }
    V_Iterate_end();
}

// The blobs' places, then every line's ends.
std::vector<Candidate> candidatesWithEnds(VrDatabaseHandle* handle, const Lines& lines)
{
    std::vector<Candidate> candidates = candidatesOf(handle);
    for (const Line& l : lines.all())
        for (const Vec e : {l.a, l.b})
            candidates.push_back({e, 0});
    return candidates;
}

// The radius at which the dot's rim, `width` wide, stays on its ink, from
// `radius` in by kRimSettle a step, or -1. The fit goes through the mean
// of the rays' ends, so a blob that is round but for notches (merged
// symbols, a star drawn in a thick pen) has stretches of that circle over
// paper; the rim is drawn in until the last guard keeps it whole. A blob
// whose notches go deeper is no dot.
double settleRim(const R2vInk& p, double cx, double cy, double radius, double width)
{
    for (double r = radius; r >= radius - kMostRimSettle && r >= kLeastRadius; r -= kRimSettle)
        if (r2vCircleStaysOnInk(p, cx, cy, r, width))
            return r;
    return -1;
}

} // namespace

int r2vReportDots(VrDatabaseHandle* handle, const R2vInk& picture)
{
    if (!handle || !handle->objects || !picture)
        return 0;
    const Lines lines(handle);
    std::vector<Candidate> candidates = candidatesWithEnds(handle, lines);
    lines.crossings([&](Vec p) { candidates.push_back({p, 0}); });
    circleCrossings(handle, lines, [&](Vec p) { candidates.push_back({p, 0}); });
    // A lone dot may thin to a short line with no blob: its ends lie near
    // the rim, too near for all round ink, and only its middle is the
    // dot's centre. Such a line meets no other (a small ring's pieces
    // meet end to end).
    const auto meets = [&](int32_t i, Vec e) {
        for (int32_t j : lines.near(e, kNick))
            if (j != i && (norm(lines.all()[size_t(j)].a - e) <= kNick ||
                           norm(lines.all()[size_t(j)].b - e) <= kNick))
                return true;
        return false;
    };
    for (size_t i = 0; i < lines.all().size(); ++i) {
        const Line& l = lines.all()[i];
        if (norm(l.b - l.a) <= kFirstReach && !meets(int32_t(i), l.a) && !meets(int32_t(i), l.b))
            candidates.push_back({0.5 * (l.a + l.b), 0});
    }
    const double lonePen = pagePen(handle, lines);
    std::vector<Vec> found;
    DashScratch scratch;
    std::unordered_map<int64_t, bool> tried;
    for (const Candidate& c : candidates) {
        const int64_t place = (int64_t(std::lround(c.centre.x / 2)) << 32) ^
                              (int64_t(std::lround(c.centre.y / 2)) & 0xffffffff);
        if (!tried.emplace(place, true).second)
            continue;
        double cx, cy, radius;
        int runOut;
        // Measured again from the centre found, where rays are even; over
        // a ring's pockets when its hole is found.
        const auto measured = [&](double nick) {
            return measureDot(picture, c.centre, cx, cy, radius, runOut, nick) &&
                   measureDot(picture, {cx, cy}, cx, cy, radius, runOut, nick);
        };
        const bool pocketed = !measured(kNick);
        if (pocketed && !measured(kPocket))
            continue;
        Dash dash;
        if (measureDash(picture, {cx, cy}, dash, scratch))
            continue; // a short thick dash is no dot
        const bool twice = std::any_of(found.begin(), found.end(), [&](Vec f) {
            return std::hypot(f.x - cx, f.y - cy) < radius;
        });
        if (twice)
            continue;
        // Lines wholly inside the dot are its own skeleton; those leaving
        // it are wires, which must be thinner than it, and only wires may
        // take rays out of it.
        std::vector<int32_t> inside, wires;
        std::vector<double> pens; // the wires' ink widths, pixels
        double widest = 0;
        bool passing = false;
        for (int32_t i : lines.near({cx, cy}, radius + 1)) {
            const Line& l = lines.all()[size_t(i)];
            const bool a = std::hypot(l.a.x - cx, l.a.y - cy) <= radius + 1;
            const bool b = std::hypot(l.b.x - cx, l.b.y - cy) <= radius + 1;
            if (l.r->snapMark == R2V_SNAP_REPLACED)
                continue;
            if (a && b) {
                inside.push_back(i);
            } else {
                // A wire's record may take in the dot's ink where it ends
                // in it; its ink beyond the rim tells its pen, where it
                // runs on far enough to be cut (a ragged edge's spur does
                // not).
                const double half = wireHalfWidth(picture, l, {cx, cy}, radius);
                widest = std::max({widest, strokeWidthOf(l.r) / 2, half});
                if (half > 0)
                    pens.push_back(2 * half);
                if (a || b)
                    wires.push_back(i); // ends in the dot; a line through it stays
                else
                    passing = true;
            }
        }
        if (radius < kDotWiderThanWires * widest + kDotBeyondWires ||
            (wires.empty() && !passing && runOut > 2))
            continue;
        // The wires' pen; a dot alone was drawn with the page's pen.
        double width = lonePen;
        if (!pens.empty()) {
            std::nth_element(pens.begin(), pens.begin() + pens.size() / 2, pens.end());
            width = pens[pens.size() / 2];
        }
        // A ring whose hole the strokes across it inked (a bolt hole with
        // its centre marks) lies between its hole and its rim.
        const double hole = holeOf(picture, {cx, cy}, radius);
        const bool ring =
            hole > 0 && r2vCircleStaysOnInk(picture, cx, cy, (radius + hole) / 2, radius - hole);
        if (pocketed && !ring)
            continue;
        const double rim = ring ? radius : settleRim(picture, cx, cy, radius, width);
        if (rim < 0)
            continue;
        if (ring)
            width = radius - hole;
        found.push_back({cx, cy});
        for (int32_t i : inside)
            if (!ring || !acrossHole(picture, lines.all()[size_t(i)], {cx, cy}, hole))
                lines.all()[size_t(i)].r->snapMark = R2V_SNAP_REPLACED;
        if (ring)
            replaceCirclesWithin(handle, {cx, cy}, radius + 1);
        for (int32_t i : wires)
            endAtCentre(lines.all()[size_t(i)], cx, cy, radius + 1);
        V_record* circle = newRecord(handle, V_CIRCLE, width);
        circle->ext.centreX = int32_t(std::lround(cx * kUnit));
        circle->ext.centreY = int32_t(std::lround(cy * kUnit));
        // A filled dot is a circle drawn in its pen and filled: its ink
        // reaches half the pen beyond the circle, which lies on the
        // outline's centre line like every other stroke's.
        const double centreLine = ring ? (radius + hole) / 2 : std::max(rim - width / 2, rim / 2);
        circle->ext.radius = int32_t(std::lround(centreLine * kUnit));
        linkPageRecord(handle, circle);
    }
    return int(found.size());
}

int r2vReportSmallRings(VrDatabaseHandle* handle, const R2vInk& picture)
{
    if (!handle || !handle->objects || !picture)
        return 0;
    const std::vector<Piece> pieces = piecesOf(handle);
    int made = 0;
    for (const std::vector<int>& members : meetingGroups(pieces)) {
        Vec lo = pieces[size_t(members[0])].lo, hi = pieces[size_t(members[0])].hi;
        double width = 0; // pixels, the pieces' mean
        for (int i : members) {
            const Piece& p = pieces[size_t(i)];
            lo = {std::min(lo.x, p.lo.x), std::min(lo.y, p.lo.y)};
            hi = {std::max(hi.x, p.hi.x), std::max(hi.y, p.hi.y)};
            width += strokeWidthOf(p.r) / double(members.size());
        }
        const double size = std::max(hi.x - lo.x, hi.y - lo.y);
        if (size > kKnotMostWidths * std::max(width, 1.0) + kKnotSlack)
            continue;
        // From the box's middle, then again from the centre found.
        const double reach = size + 2 * width + 4;
        RingFit fit{};
        if (!measureRing(picture, 0.5 * (lo + hi), reach, fit) ||
            !measureRing(picture, fit.centre, reach, fit))
            continue;
        // The pieces go round the ring, not along one side of it; the ink
        // is round, no polygon, and its radius small against its stroke.
        if (std::min(hi.x - lo.x, hi.y - lo.y) < 1.2 * fit.radius || fit.rms > kRingRoundness ||
            fit.harmonic > kRingHarmonic || fit.radius > kRingWidest * fit.thickness ||
            fit.radius < fit.thickness / 2)
            continue;
        V_record* circle = nullptr;
        if (members.size() == 1 && pieces[size_t(members[0])].closed) {
            circle = pieces[size_t(members[0])].r;
            // A lone circle is set right on its own ring, never moved onto
            // another one inside it (the inner of two close concentric
            // circles).
            if (std::fabs(circle->ext.radius / kUnit - fit.radius) > fit.thickness / 2 + 1)
                continue;
        } else {
            for (int i : members)
                pieces[size_t(i)].r->snapMark = R2V_SNAP_REPLACED;
            circle = newCircle(handle, fit);
            ++made;
        }
        circle->ext.centreX = int32_t(std::lround(fit.centre.x * kUnit));
        circle->ext.centreY = int32_t(std::lround(fit.centre.y * kUnit));
        circle->ext.radius = int32_t(std::lround(fit.radius * kUnit));
    }
    return made;
}

int r2vReportDashes(VrDatabaseHandle* handle, const R2vInk& picture)
{
    if (!handle || !handle->objects || !picture)
        return 0;
    const Lines lines(handle);
    std::vector<Candidate> candidates = candidatesWithEnds(handle, lines);
    std::vector<Dash> found;
    DashScratch scratch;
    const auto known = [&](Vec p) {
        return std::any_of(found.begin(), found.end(), [&](const Dash& d) {
            return toSegment(p, d.a, d.b) <= d.width / 2 + 1;
        });
    };
    for (const Candidate& c : candidates) {
        Dash dash;
        if (known(c.centre) || !measureDash(picture, c.centre, dash, scratch))
            continue;
        // A candidate beyond a dash's end (a hook of its skeleton) measures
        // the same ink again.
        if (known(0.5 * (dash.a + dash.b)))
            continue;
        // What the skeleton made of it lies wholly on it; where that bends
        // (an arc), or a result crosses its ink and leaves it (another
        // stroke's), the place stays as it is.
        const double reach = dash.width / 2 + 2;
        std::vector<int32_t> skeleton;
        bool other = false;
        const Vec mid = 0.5 * (dash.a + dash.b);
        for (int32_t i : lines.near(mid, norm(dash.b - dash.a) / 2 + reach)) {
            const Line& l = lines.all()[size_t(i)];
            if (l.r->snapMark == R2V_SNAP_REPLACED)
                continue;
            const bool a = toSegment(l.a, dash.a, dash.b) <= reach;
            const bool b = toSegment(l.b, dash.a, dash.b) <= reach;
            const bool straight = V_Get_type(l.r) == V_LINE || V_Get_type(l.r) == V_JOINED_LINE;
            if (a && b && straight)
                skeleton.push_back(i);
            else if (a && b)
                other = true; // the skeleton bends: a short arc's ink
            else if (toSegment(dash.a, l.a, l.b) <= dash.width / 2 ||
                     toSegment(dash.b, l.a, l.b) <= dash.width / 2 ||
                     toSegment(mid, l.a, l.b) <= dash.width / 2)
                other = true;
        }
        if (other)
            continue;
        for (int32_t i : skeleton)
            lines.all()[size_t(i)].r->snapMark = R2V_SNAP_REPLACED;
        found.push_back(dash);
        V_record* line = newRecord(handle, V_LINE, dash.width);
        const double length = norm(dash.b - dash.a);
        line->weight = uint16_t(std::min(65535.0, length));
        line->ext.centreX = int32_t(std::lround(mid.x * kUnit));
        line->ext.centreY = int32_t(std::lround(mid.y * kUnit));
        line->ext.dirX = int16_t(std::lround((dash.a.x - dash.b.x) / length * 32767));
        line->ext.dirY = int16_t(std::lround((dash.a.y - dash.b.y) / length * 32767));
        V_Set_start(line, int32_t(std::lround(dash.a.x * kUnit)),
                    int32_t(std::lround(dash.a.y * kUnit)));
        V_Set_end(line, int32_t(std::lround(dash.b.x * kUnit)),
                  int32_t(std::lround(dash.b.y * kUnit)));
        linkPageRecord(handle, line);
    }
    return int(found.size());
}

void r2vHandRound(R2vResultCallback callback, int32_t kind, const int32_t* data, V_record* r)
{
    if (data[2] >= kR2vLeastRadius) {
        callback(kind, data, r);
        return;
    }
    if ((kind & 15) != R2V_KIND_ARC)
        return;
    // The line between the arc's ends, if they lie apart.
    const int32_t line[5] = {data[3], data[4], data[5], data[6], data[7]};
    if (std::hypot(double(line[2] - line[0]), double(line[3] - line[1])) >= kUnit)
        callback(R2V_KIND_LINE | (kind & ~15), line, r);
}

void r2vArcBox(const V_record* arc, Vec& lo, Vec& hi)
{
    const Vec c{arc->ext.centreX / kUnit, arc->ext.centreY / kUnit};
    const double r = arc->ext.radius / kUnit;
    const Vec s{arc->ext.startX / kUnit, arc->ext.startY / kUnit};
    const Vec e{arc->ext.endX / kUnit, arc->ext.endY / kUnit};
    lo = {std::min(s.x, e.x), std::min(s.y, e.y)};
    hi = {std::max(s.x, e.x), std::max(s.y, e.y)};
    // With y down, the angles grow from the end to the start.
    const double g1 = std::atan2(e.y - c.y, e.x - c.x);
    const auto fromEnd = [&](double g) {
        const double t = std::fmod(g - g1, 2 * std::numbers::pi);
        return t < 0 ? t + 2 * std::numbers::pi : t;
    };
    const double sweep = fromEnd(std::atan2(s.y - c.y, s.x - c.x));
    for (int q = 0; q < 4; ++q) {
        const double g = q * std::numbers::pi / 2;
        if (fromEnd(g) > sweep)
            continue;
        const Vec p{c.x + r * std::cos(g), c.y + r * std::sin(g)};
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
}
