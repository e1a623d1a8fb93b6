// The pieces of one straight stroke joined; see r2v_join.h.
#include "r2vtool/r2v_join.h"

#include "cr2vlib/vr_db_record.h"
#include "r2vtool/r2v_plane.h"
#include "r2vtool/r2v_promote.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace r2v;

constexpr double kCell = 16; // pixels, of the grid
// The white a bridged gap may hold: nicks of a pixel and a half each (edge
// pixels lost facing each other cut a thin pen's stroke), three pixels in
// all; a dashing's gap is one longer run.
constexpr double kNick = 1.5;
constexpr double kWhite = 3;
// On a ragged page a thin pen's stroke loses whole rows to its flipped
// edge pixels, a row or two at a time: nicks of kNickRagged pixels each,
// kWhiteRagged in all. A dashing's gap is longer still.
constexpr double kNickRagged = 2.5;
constexpr double kWhiteRagged = 5;
constexpr double kAlongside = 0.966; // cos 15 degrees: a neighbour, no crossing
constexpr double kAtTip = 0.5;       // pixels: an end this near a line's end is on it
// A hook at a free tip ends within the half width and kHookReach of the
// tip, in its round cap; on a ragged page within kHookReachRagged: a bump
// of the cap, which the thinning followed, stands out of it.
constexpr double kHookReach = kAtTip + 0.5;
constexpr double kHookReachRagged = 3;
// The joined line passes within kToleranceShare of the half width, and
// kLeastTolerance pixels at least, of every piece's middle: it never bends.
constexpr double kToleranceShare = 0.6;
constexpr double kLeastTolerance = 0.75;
// A piece shorter than kShortWidths half widths (the thinning of a ragged
// edge tilts it) need only keep its ends within the half width and kInside
// pixels; a longer one within the tolerance, and a pixel at least.
constexpr double kShortWidths = 10;
constexpr double kInside = 0.25;
// On a ragged page within the half width and kInsideRagged: the thinning
// of a bumpy edge tilts a short piece more.
constexpr double kInsideRagged = 1;
// On a ragged page the gap bridged may be kGapRaggedMore pixels longer:
// the piece between, bent off the stroke by its bumps, may fit no chain.
constexpr double kGapRaggedMore = 4;
// Only a piece longer than kSeedWidths half widths starts a chain: short
// pieces alone may follow a curve.
constexpr double kSeedWidths = 6;
// A piece longer than kLikeWidths half widths is of the chain's width
// within kLikeShare of it or a pixel: a thin line continuing a thick one is
// another stroke.
constexpr double kLikeWidths = 4;
constexpr double kLikeShare = 0.4;
// The stroke's band about the joined line: its half width and kBand pixels.
constexpr double kBand = 3;
// A free piece is covered by another result's stroke when every point of
// it lies within that stroke's half width and kCoverBeyond pixels, within
// its span: the ink it stands for is given already. On a ragged page
// kCoverBeyondRagged from a line: its record's half width, the distance to
// the nearest white, falls short of the edge's bumps, whose thinning left
// the piece.
constexpr double kCoverBeyond = 1.5;
constexpr double kCoverBeyondRagged = 2.5;
constexpr double kCoverStep = 0.5; // pixels between the points tried
// On a ragged page, a piece from an end that two other lines share to a
// free end, no longer than kJunctionSpurWidths widths of one of them and
// it kJunctionSpurLonger times as long at least, whose free end lies
// beside that line within its half width and kJunctionSpurBeyond pixels,
// is a bump of the edge the thinning followed: its ink is the line's.
constexpr double kJunctionSpurWidths = 2;
constexpr double kJunctionSpurBeyond = 1.5;
constexpr double kJunctionSpurLonger = 2;
// A chain of lines bent one way at each shared end, by at most kCurveTurn
// radians (a polygon's corner turns more), kCurveLeast members at least,
// is a curve the thinning cut into chords when the ink confirms one
// circle: its stroke's middle, found across the ring every kCurveStep
// pixels, within kCurveRms (or kCurveRmsShare of the half width) of it,
// and black at kCurveBlackShare of the places at least.
constexpr double kCurveTurn = 0.95;
// On a ragged page the thinning cuts a small bow (a letter's, a slot's
// end) into fewer, longer chords: three over a half turn turn by 60
// degrees each, and its jitter adds to that. There a chain turns by
// kCurveTurnRagged at most; a square's corner, a quarter turn, stays out,
// and the ink tells a polygon's sides from a ring as before. Chords
// turning more than kCurveTurn make an arc only next to a tangent line
// kBarChords times as long as the longest of them at least (a letter's
// bar): a small polygon's corners turn as much, and its next side, no
// longer than the others, touches the ring too.
constexpr double kCurveTurnRagged = 1.35;
constexpr double kBarChords = 1.5;
// A turn over kCurveTurnFree (a small polygon's corner, which a ragged
// edge hides from the ink) makes an arc only where a tangent line meets
// it next to its chords: a slot's end or a fillet.
constexpr double kCurveTurnFree = 0.6;
constexpr int kCurveLeast = 3;
constexpr double kCurveStep = 1;
constexpr double kCurveRms = 0.8;
constexpr double kCurveRmsShare = 0.5;
constexpr double kCurveBlackShare = 0.9;
constexpr int kCurveSettle = 4; // fits of the ink's circle at most
// A polygon's sides: the ink's middles along each chord (kCurveSideLeast
// of them at least) lie on a line of their own nearer than the ring, the
// lines' RMS distance under kCurveBetter of the ring's over all chords,
// or under kCurveSideBetter over one of kCurveSideLong middles (a rounded
// corner's straight side; a few middles of a ragged ring may lie on a line
// by chance).
constexpr double kCurveBetter = 0.85;
constexpr double kCurveSideBetter = 0.75;
constexpr size_t kCurveSideLeast = 5;
constexpr size_t kCurveSideLong = 10;
// The chain's ends lie within kCurveBand pixels (or its half width and a
// pixel) of the circle; the arc rises kCurveRise pixels at least over the
// chord of its ends (less is a straight stroke).
constexpr double kCurveBand = 1.5;
constexpr double kCurveRise = 1.5;
// On a ragged page kCurveBandRaggedMore pixels more: a chain may end
// where the thinning ran a bar on past its tangent point, off the ring.
constexpr double kCurveBandRaggedMore = 1.5;
// The spur search asks the lines at least this long by tiers, each twice
// the length of the one before: a spur's stroke is four times its length.
constexpr double kSpurTierFirst = 32;
// An arc takes in at most kArcChainMost chords beyond its end; its end
// moves to where a tangent line touches it by kTangentShift pixels along
// it at most.
constexpr size_t kArcChainMost = 32;
constexpr double kTangentShift = 8;
// An arc is taken as the ink's when the circle read along it lies within
// kArcFits pixels of it along its sweep, and when growing it the two
// circles' centres and radii differ by kArcFits together: a short arc's
// centre and radius are loosely fixed by its ragged ink (half a pixel off
// it at its middle may put them a pixel or two out). A line meets it on
// its tangent within kTangentBand pixels, where the ink's circle's centre
// and radius differ from the arc's by kArcNear together. Two pixels took a
// ragged page's arc to a line running past its true end.
constexpr double kArcFits = 3;
constexpr double kArcNear = 1;
constexpr double kTangentBand = 1;
// A line tangent to a ragged arc, each fitted a pixel or so out, lies
// inside the arc's ring rather than outside: within kTangentInside pixels
// inside it, kTangentBand outside.
constexpr double kTangentInside = 1.5;
// Nor does an arc grow past kArcSweepMost radians: a ring nearly closed
// is left to the circles' passes.
constexpr double kArcSweepMost = 1.5 * std::numbers::pi;
// An arc takes in a chord on its ring past a break of the thinning's
// lines of kArcBreakMost pixels at most.
constexpr double kArcBreakMost = 8;
// Arcs of a smaller radius (pixels) are left to the small rings' passes.
constexpr double kArcExtendLeast = 10;
// On a ragged page an arc sweeping kRingCloseSweep radians or more, or the
// arcs on one ring (centres and radii within kArcFits together) sweeping
// as much between them, their ends meeting nothing else, are a circle the
// edge broke when the ink runs on round the ring: black at
// kCurveBlackShare of the places across the gaps and all round, the
// stroke's middles within kCurveRms (or kCurveRmsShare of the half width)
// of one circle, within kArcFits of the arcs'. Their ends may meet lines
// lying on the ring, within the arcs' half width and kRingPieceBand
// pixels: chords the thinning left across a gap, bumps of the edge there;
// the circle takes them in.
constexpr double kRingCloseSweep = 5 * std::numbers::pi / 3;
constexpr double kRingPieceBand = 2;
// A short gap is read at nine places at least, too few for the share: it
// is inked with kGapWhitePlaces of them white, a hole the ragged edge ate
// through a thin pen.
constexpr int kGapWhitePlaces = 1;
// A page's ink is ragged when the edges of its rings, read across them
// every kCurveStep pixels, step by over kRaggedEdgeStep pixels on average
// from one place to the next: a clean ring's step by a third of a pixel,
// its pixels' stairs, a ragged one's by two thirds. One short arc's
// reading varies too much to tell; all the page's rings together do.
// Only on a ragged page does an arc take in chords or move its ends to
// tangent lines: a clean ring's thinning follows it already.
constexpr double kRaggedEdgeStep = 0.5;

Vec pointOf(int32_t x, int32_t y)
{
    return {x / kUnit, y / kUnit};
}

struct Piece {
    V_record* r;
    Vec end[2];
    double half;
    bool dashed;
    int chain = -1;    // the chain that took it (its seed's index), or -1
    bool gone = false; // not reported any more
    double length() const { return norm(end[1] - end[0]); }
};

struct Round {
    V_record* r;
    Vec centre;
    double radius, half;
    bool circle;
    Vec start, end; // an arc's: with y down its angles grow from end to start
    bool gone = false;

    // Points along it, ends included.
    std::vector<Vec> points(int count) const
    {
        const double e = std::atan2(end.y - centre.y, end.x - centre.x);
        double sweep = 2 * std::numbers::pi;
        if (!circle) {
            sweep = std::fmod(std::atan2(start.y - centre.y, start.x - centre.x) - e,
                              2 * std::numbers::pi);
            if (sweep < 0)
                sweep += 2 * std::numbers::pi;
        }
        std::vector<Vec> out;
        for (int k = 0; k <= count; ++k) {
            const double a = e + sweep * k / count;
            out.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
        }
        return out;
    }
};

// Entries by the cells they pass through: lines (0 and up) and arcs and
// circles (-1 and down). A row of cells keeps only its cells that hold
// something, sorted, so a query over a wide box of a sparse page costs a
// search per row rather than a lookup per cell.
class Grid {
public:
    void reserve(size_t lines, size_t rounds)
    {
        seenLines_.assign(lines, 0);
        seenRounds_.assign(rounds, 0);
    }
    // Room for one more arc or circle.
    void addRoundSlot() { seenRounds_.push_back(0); }
    // The cells along the segment ab.
    void add(Vec a, Vec b, int32_t value)
    {
        const double length = norm(b - a);
        const int steps = std::max(1, int(std::ceil(length / (kCell / 2))));
        std::vector<std::pair<int64_t, int64_t>> cells;
        for (int k = 0; k <= steps; ++k) {
            const Vec p = a + (double(k) / steps) * (b - a);
            cells.push_back({cellOf(p.y), cellOf(p.x)});
        }
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        for (const auto& [y, x] : cells) {
            Row& row = rowOf(y);
            const auto at = std::lower_bound(row.xs.begin(), row.xs.end(), x);
            const auto k = size_t(at - row.xs.begin());
            if (at == row.xs.end() || *at != x) {
                row.xs.insert(at, x);
                row.lists.insert(row.lists.begin() + std::ptrdiff_t(k), std::vector<int32_t>{});
            }
            row.lists[k].push_back(value);
        }
    }
    // Each entry that passes through the box around p, once.
    std::vector<int32_t> near(Vec p, double radius) const
    {
        ++stamp_;
        std::vector<int32_t> out;
        const int64_t x0 = cellOf(p.x - radius), x1 = cellOf(p.x + radius);
        const int64_t y0 = std::max(cellOf(p.y - radius), firstRow_);
        const int64_t y1 = std::min(cellOf(p.y + radius), firstRow_ + int64_t(rows_.size()) - 1);
        for (int64_t y = y0; y <= y1; ++y) {
            const Row& row = rows_[size_t(y - firstRow_)];
            for (auto k =
                     size_t(std::lower_bound(row.xs.begin(), row.xs.end(), x0) - row.xs.begin());
                 k < row.xs.size() && row.xs[k] <= x1; ++k)
                for (const int32_t v : row.lists[k]) {
                    uint32_t& seen = v >= 0 ? seenLines_[size_t(v)] : seenRounds_[size_t(-1 - v)];
                    if (seen != stamp_) {
                        seen = stamp_;
                        out.push_back(v);
                    }
                }
        }
        return out;
    }

private:
    struct Row {
        std::vector<int64_t> xs;                 // the cells that hold entries, ascending
        std::vector<std::vector<int32_t>> lists; // their entries, in the order added
    };
    static int64_t cellOf(double v) { return int64_t(std::floor(v / kCell)); }
    Row& rowOf(int64_t y)
    {
        if (rows_.empty())
            firstRow_ = y;
        if (y < firstRow_) {
            rows_.insert(rows_.begin(), size_t(firstRow_ - y), Row{});
            firstRow_ = y;
        }
        if (y - firstRow_ >= int64_t(rows_.size()))
            rows_.resize(size_t(y - firstRow_ + 1));
        return rows_[size_t(y - firstRow_)];
    }
    std::vector<Row> rows_; // from firstRow_ on
    int64_t firstRow_ = 0;
    mutable std::vector<uint32_t> seenLines_, seenRounds_;
    mutable uint32_t stamp_ = 0;
};

// Sums of points spread evenly along segments, each weighted by its
// length: their least-squares line.
struct Moments {
    double w = 0, x = 0, y = 0, xx = 0, xy = 0, yy = 0;

    void add(Vec a, Vec b, double sign = 1)
    {
        const double l = std::max(norm(b - a), 1e-6) * sign;
        const Vec m = 0.5 * (a + b), d = b - a;
        w += l;
        x += l * m.x;
        y += l * m.y;
        // A segment's own spread about its middle: d d^T / 12.
        xx += l * (m.x * m.x + d.x * d.x / 12);
        xy += l * (m.x * m.y + d.x * d.y / 12);
        yy += l * (m.y * m.y + d.y * d.y / 12);
    }
    // A point of the line and its unit direction.
    void line(Vec& at, Vec& dir) const
    {
        at = {x / w, y / w};
        const double cxx = xx / w - at.x * at.x, cxy = xy / w - at.x * at.y,
                     cyy = yy / w - at.y * at.y;
        const double a = 0.5 * std::atan2(2 * cxy, cxx - cyy);
        dir = {std::cos(a), std::sin(a)};
    }
};

class Join {
public:
    Join(VrDatabaseHandle* handle, const R2vInk& ink) : handle_(handle), ink_(ink)
    {
        vrIterateBegin(handle, V_MASK_LINES);
        while (V_record* r = vrIterateNext())
            if (reported(r))
                pieces_.push_back(
                    {r,
                     {pointOf(r->ext.startX, r->ext.startY), pointOf(r->ext.endX, r->ext.endY)},
                     halfOf(r),
                     r->snapMark != 0});
        V_Iterate_end();
        for (const uint16_t mask : {V_MASK_ARCS, V_MASK_CIRCLES}) {
            vrIterateBegin(handle, mask);
            while (V_record* r = vrIterateNext()) {
                if (!reported(r))
                    continue;
                const Round a{r,
                              pointOf(r->ext.centreX, r->ext.centreY),
                              r->ext.radius / kUnit,
                              halfOf(r),
                              mask == V_MASK_CIRCLES,
                              pointOf(r->ext.startX, r->ext.startY),
                              pointOf(r->ext.endX, r->ext.endY)};
                rounds_.push_back(a);
                if (!a.circle) {
                    arcEnds_.insert({r->ext.startX, r->ext.startY});
                    arcEnds_.insert({r->ext.endX, r->ext.endY});
                }
            }
            V_Iterate_end();
        }
        grid_.reserve(pieces_.size(), rounds_.size());
        for (size_t i = 0; i < pieces_.size(); ++i) {
            const Piece& p = pieces_[i];
            maxHalf_ = std::max(maxHalf_, p.half);
            addToGrid(p.end[0], p.end[1], int32_t(i));
            for (int e = 0; e < 2; ++e)
                lineEnds_[keyOf(p.r, e)].push_back({int32_t(i), e});
        }
        for (size_t k = 0; k < rounds_.size(); ++k) {
            // Along the ring, a chord of at most a cell at a time.
            const Round& a = rounds_[k];
            const int count = std::clamp(int(2 * std::numbers::pi * a.radius / kCell) + 8, 8, 4096);
            const std::vector<Vec> ring = a.points(count);
            for (size_t q = 0; q + 1 < ring.size(); ++q)
                addToGrid(ring[q], ring[q + 1], -1 - int32_t(k));
        }
    }

    int run()
    {
        halves_.assign(pieces_.size(), -1);
        std::vector<int32_t> order(pieces_.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int32_t(i);
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return pieces_[size_t(a)].length() > pieces_[size_t(b)].length();
        });
        raggedInk_ = ink_ && raggedPage();
        int joined = 0;
        for (const int32_t seed : order) {
            Piece& s = pieces_[size_t(seed)];
            if (s.chain >= 0 || s.dashed || s.length() <= 0)
                continue;
            joined += chainFrom(seed) ? 1 : 0;
        }
        refitCurves();
        ragged_ = ink_ && raggedPage();
        extendArcs();
        closeBrokenRings();
        dropSpurs();
        dropJunctionSpurs();
        dropCoveredFreePieces();
        return joined;
    }

private:
    using Point = std::pair<int32_t, int32_t>;

    static Point keyOf(const V_record* r, int e)
    {
        return e ? Point{r->ext.endX, r->ext.endY} : Point{r->ext.startX, r->ext.startY};
    }

    struct Chain {
        int32_t seed;
        double half;
        std::vector<int32_t> members;  // pieces of the stroke, the seed first
        std::vector<int32_t> absorbed; // spurs and notches on it
        Moments sums;
        Vec at{0, 0}, dir{1, 0};
    };

    static double toleranceOf(double half)
    {
        return std::max(kLeastTolerance, kToleranceShare * half);
    }
    static double bandOf(double half) { return half + kBand; }
    static double longestGap(double half) { return 4 * half + 6; }
    static double longestSpur(double half) { return 4 * half + 6; }

    bool has(const Chain& c, int32_t j) const
    {
        return std::find(c.members.begin(), c.members.end(), j) != c.members.end() ||
               std::find(c.absorbed.begin(), c.absorbed.end(), j) != c.absorbed.end();
    }

    // Whether every member's ends lie within the tolerance of the line.
    bool fits(const Chain& c, Vec at, Vec dir) const
    {
        // A piece's middle lies on the line. Its ends, where the thinning
        // of a ragged edge wanders, within the tolerance when it is long,
        // and well inside the stroke when it is short (a short piece
        // between nicks leans).
        const double tolerance = toleranceOf(c.half);
        const double inside = std::max(tolerance, c.half + (raggedInk_ ? kInsideRagged : kInside));
        for (const int32_t j : c.members) {
            const Piece& o = pieces_[size_t(j)];
            const double allowed =
                o.length() < kShortWidths * c.half ? inside : std::max(1.0, tolerance);
            if (std::fabs(cross(dir, 0.5 * (o.end[0] + o.end[1]) - at)) > tolerance)
                return false;
            for (const Vec p : o.end)
                if (std::fabs(cross(dir, p - at)) > allowed)
                    return false;
        }
        return true;
    }

    // The members' ends' least and greatest places along the chain's line.
    void span(const Chain& c, double& t0, double& t1) const
    {
        t0 = 1e300;
        t1 = -1e300;
        for (const int32_t j : c.members)
            for (const Vec p : pieces_[size_t(j)].end) {
                const double t = dot(p - c.at, c.dir);
                t0 = std::min(t0, t);
                t1 = std::max(t1, t);
            }
    }

    // The piece's half width: its record's, or the ink's when that is
    // wider.
    double halfWidth(int32_t j)
    {
        double& known = halves_[size_t(j)];
        if (known < 0)
            known = std::max(pieces_[size_t(j)].half, measuredHalf(pieces_[size_t(j)]));
        return known;
    }

    // Whether no other line or arc ends within a pixel of p, but lines i
    // and j.
    bool freeEnd(Vec p, int32_t i, int32_t j) const
    {
        for (const int32_t id : grid_.near(p, 1)) {
            if (id == i || id == j)
                continue;
            if (id < 0) {
                const Round& a = rounds_[size_t(-1 - id)];
                if (!a.gone && !a.circle && (norm(a.start - p) <= 1 || norm(a.end - p) <= 1))
                    return false;
                continue;
            }
            const Piece& o = pieces_[size_t(id)];
            if (!o.gone && (norm(o.end[0] - p) <= 1 || norm(o.end[1] - p) <= 1))
                return false;
        }
        return true;
    }

    void addToGrid(Vec a, Vec b, int32_t value)
    {
        grid_.add(a, b, value);
        added_.push_back({a, b, value});
    }

    // Tier t holds what grid_ holds of the lines at least kSpurTierFirst
    // times 2^t long now, in the same cells, and all the arcs and circles.
    std::vector<Grid> spurTiers() const
    {
        double longest = 0;
        for (const Piece& p : pieces_)
            longest = std::max(longest, p.length());
        std::vector<Grid> tiers(1);
        while (kSpurTierFirst * double(int64_t(1) << tiers.size()) <= longest)
            tiers.emplace_back();
        for (Grid& tier : tiers)
            tier.reserve(pieces_.size(), rounds_.size());
        for (const Added& s : added_) {
            const double length = s.value < 0 ? HUGE_VAL : pieces_[size_t(s.value)].length();
            for (size_t t = 0;
                 t < tiers.size() && kSpurTierFirst * double(int64_t(1) << t) <= length; ++t)
                tiers[t].add(s.a, s.b, s.value);
        }
        return tiers;
    }

    // A short line lying on a longer line's stroke (within its half width
    // and three pixels, beside it with its middle a half width and a pixel
    // from the ends, or across its end at 60 degrees or more with its
    // middle there and its ends either side), no longer than two of its widths and four
    // pixels and a quarter of its length, and sharing its ends with nothing
    // else: a bump or a speck on the edge, or the cap of the stroke's end,
    // which the thinning made a line of. A short line at a corner is no
    // spur: it may be a small fillet's chord. A short line on the ring of a
    // reported arc or circle (within its half width and two pixels, within
    // its sweep, no longer than its radius) goes too: what a ragged ring
    // left beside its circle.
    void dropSpurs()
    {
        // A line is asked about only when it is four times the piece's
        // length: a long piece asks a wide box, and in a dithered area
        // that held most of the short pieces around it, none of them a
        // candidate. Which pieces go depends on no order of the asking.
        const std::vector<Grid> tiers = spurTiers();
        const auto candidates = [&](Vec middle, double ls, double radius) {
            if (4 * ls < kSpurTierFirst)
                return grid_.near(middle, radius);
            auto t =
                std::min(size_t(std::floor(std::log2(4 * ls / kSpurTierFirst))), tiers.size() - 1);
            while (t > 0 && kSpurTierFirst * double(int64_t(1) << t) > 4 * ls)
                --t; // the logarithm rounded up
            return tiers[t].near(middle, radius);
        };
        for (size_t i = 0; i < pieces_.size(); ++i) {
            Piece& s = pieces_[i];
            const double ls = s.length();
            if (s.gone || s.dashed || ls <= 0)
                continue;
            const Vec middle = 0.5 * (s.end[0] + s.end[1]);
            bool spur = false;
            for (const int32_t j : candidates(middle, ls, ls + 4 * maxHalf_ + 8)) {
                if (j < 0) {
                    const Round& a = rounds_[size_t(-1 - j)];
                    const double band = std::max(a.half, 1.0) + 2;
                    if (a.gone || ls > 2 * std::max(a.half, 1.0) + 4 || ls > a.radius)
                        continue;
                    if (onRing(a, s.end[0], band) && onRing(a, s.end[1], band) &&
                        onRing(a, middle, band) && freeEnd(s.end[0], int32_t(i), j) &&
                        freeEnd(s.end[1], int32_t(i), j)) {
                        spur = true;
                        break;
                    }
                    continue;
                }
                if (size_t(j) == i)
                    continue;
                const Piece& o = pieces_[size_t(j)];
                const double lo = o.length();
                if (o.gone || o.dashed || lo < 4 * ls)
                    continue;
                const double half = halfWidth(j);
                if (ls > 2 * half + 4)
                    continue;
                const double band = bandOf(half);
                const double hookReach = ragged_ ? kHookReachRagged : kHookReach;
                // A hook at its tip: from its end to within its round cap,
                // the two alone there.
                bool hook = false;
                for (int e = 0; e < 2; ++e)
                    for (const Vec tip : o.end)
                        hook = hook || (norm(s.end[e] - tip) <= kAtTip &&
                                        norm(s.end[1 - e] - tip) <= half + hookReach &&
                                        freeEnd(s.end[0], int32_t(i), j) &&
                                        freeEnd(s.end[1], int32_t(i), j));
                if (hook) {
                    spur = true;
                    break;
                }
                const Vec u = (1 / lo) * (o.end[1] - o.end[0]);
                // Beside the stroke; or across its end, square to it, its
                // middle at the end.
                // A cap straddles the line; a leg of a corner leaves it.
                const double tm = dot(middle - o.end[0], u);
                const bool cap = std::fabs(dot(s.end[1] - s.end[0], u)) <= 0.5 * ls &&
                                 (std::fabs(tm) <= 1.5 || std::fabs(tm - lo) <= 1.5) &&
                                 cross(u, s.end[0] - o.end[0]) * cross(u, s.end[1] - o.end[0]) < 0;
                // Beside it away from its ends, where a leg of a corner starts.
                const bool beside = tm >= half + 1 && tm <= lo - half - 1;
                bool on = cap || beside;
                for (const Vec p : s.end) {
                    const double t = dot(p - o.end[0], u);
                    on = on && std::fabs(cross(u, p - o.end[0])) <= band &&
                         (cap || (t >= -1 && t <= lo + 1));
                }
                if (on && freeEnd(s.end[0], int32_t(i), j) && freeEnd(s.end[1], int32_t(i), j)) {
                    spur = true;
                    break;
                }
            }
            if (spur) {
                s.r->snapMark = R2V_SNAP_REPLACED;
                s.gone = true;
            }
        }
    }

    // The short pieces from a junction whose ink a line there carries
    // (kJunctionSpurWidths). Only on a ragged page: a clean edge leaves no
    // such bumps, and a short tick there may be drawn.
    void dropJunctionSpurs()
    {
        if (!ragged_)
            return;
        for (size_t i = 0; i < pieces_.size(); ++i) {
            Piece& s = pieces_[i];
            const double ls = s.length();
            if (s.gone || s.dashed || ls <= 0)
                continue;
            bool spur = false;
            for (int e = 0; e < 2 && !spur; ++e) {
                const Vec tip = s.end[e];
                if (!freeEnd(tip, int32_t(i), int32_t(i)))
                    continue;
                const std::vector<std::pair<int32_t, int>> there = liveEnds(keyOf(s.r, 1 - e));
                if (there.size() < 3)
                    continue;
                for (const auto& [j, f] : there) {
                    const Piece& o = pieces_[size_t(j)];
                    const double lo = o.length();
                    if (size_t(j) == i || o.dashed || lo < kJunctionSpurLonger * ls)
                        continue;
                    const double half = halfWidth(j);
                    const Vec u = (1 / lo) * (o.end[1] - o.end[0]);
                    const double t = dot(tip - o.end[0], u);
                    if (ls <= kJunctionSpurWidths * 2 * half && t >= 0 && t <= lo &&
                        std::fabs(cross(u, tip - o.end[0])) <= half + kJunctionSpurBeyond) {
                        spur = true;
                        break;
                    }
                }
            }
            if (spur) {
                s.r->snapMark = R2V_SNAP_REPLACED;
                s.gone = true;
            }
        }
    }

    // Whether p lies on the stroke of a reported line longer than `length`
    // (within its half width and kCoverBeyond, kCoverBeyondRagged on a
    // ragged page, within its span; any way: a
    // burr in a crossing's ink lies across both strokes) or on the ring of
    // a reported circle no smaller in radius, other than line i. An arc may
    // be a ragged straight stroke's, bent a little, and a circle a small
    // square's rounded.
    bool coveredByOther(Vec p, int32_t i, double length)
    {
        const double beyond = ragged_ ? kCoverBeyondRagged : kCoverBeyond;
        for (const int32_t j : grid_.near(p, maxHalf_ + beyond + 1)) {
            if (j < 0) {
                const Round& a = rounds_[size_t(-1 - j)];
                if (!a.gone && a.circle && length <= a.radius &&
                    onRing(a, p, a.half + kCoverBeyond))
                    return true;
                continue;
            }
            const Piece& o = pieces_[size_t(j)];
            const double lo = o.length();
            if (j == i || o.gone || o.dashed || lo <= length)
                continue;
            const Vec u = (1 / lo) * (o.end[1] - o.end[0]);
            const double t = dot(p - o.end[0], u);
            if (t >= 0 && t <= lo && std::fabs(cross(u, p - o.end[0])) <= o.half + beyond)
                return true;
        }
        return false;
    }

    // A piece no longer than a spur whose ends meet nothing and all of
    // whose length lies on the strokes of longer results is a burr of a
    // ragged edge, or a remnant of a stroke that another piece carries
    // whole: it adds no ink of its own. A longer one may be a stroke of a
    // close hatching whose ink merged with its neighbours'.
    // Longest first: the longer lines that cover a piece are judged before
    // it, so what is dropped lies on lines that stay.
    void dropCoveredFreePieces()
    {
        std::vector<int32_t> order(pieces_.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int32_t(i);
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return pieces_[size_t(a)].length() > pieces_[size_t(b)].length();
        });
        for (const int32_t i : order) {
            Piece& s = pieces_[size_t(i)];
            const double ls = s.length();
            if (s.gone || s.dashed || ls <= 0 || ls > longestSpur(s.half) ||
                !freeEnd(s.end[0], i, i) || !freeEnd(s.end[1], i, i))
                continue;
            const int steps = std::max(1, int(std::ceil(ls / kCoverStep)));
            bool covered = true;
            for (int k = 0; k <= steps && covered; ++k)
                covered =
                    coveredByOther(s.end[0] + (double(k) / steps) * (s.end[1] - s.end[0]), i, ls);
            if (covered) {
                s.r->snapMark = R2V_SNAP_REPLACED;
                s.gone = true;
            }
        }
    }

    // ---- Curves the thinning cut into chords ----

    // The reported lines that end at p, each once.
    std::vector<std::pair<int32_t, int>> liveEnds(Point p) const
    {
        std::vector<std::pair<int32_t, int>> out;
        const auto found = lineEnds_.find(p);
        if (found == lineEnds_.end())
            return out;
        for (const auto& [j, e] : found->second) {
            const Piece& o = pieces_[size_t(j)];
            if (!o.gone && keyOf(o.r, e) == p &&
                std::find(out.begin(), out.end(), std::pair{j, e}) == out.end())
                out.push_back({j, e});
        }
        return out;
    }

    // A chain of lines end to end: its members in order and its ends'
    // points, members.size() + 1 of them.
    struct Curve {
        std::vector<int32_t> members;
        std::vector<Point> points;
        bool closed = false;
    };

    // The turn from the way a to the way b, in -pi .. pi.
    static double turnOf(Vec a, Vec b) { return std::atan2(cross(a, b), dot(a, b)); }

    // The chain through line i, grown at both ends across ends that two
    // lines alone share (no arc), each turn the same way and within
    // kCurveTurn.
    Curve curveThrough(int32_t i) const
    {
        Curve c;
        const Piece& s = pieces_[size_t(i)];
        c.members = {i};
        c.points = {keyOf(s.r, 0), keyOf(s.r, 1)};
        double sense = 0;
        const auto way = [&](Point a, Point b) {
            const Vec d = pointOf(b.first, b.second) - pointOf(a.first, a.second);
            return (1 / std::max(1e-9, norm(d))) * d;
        };
        for (int k = 0; k < 2; ++k) {
            while (!c.closed) {
                const Point at = k ? c.points.back() : c.points.front();
                const int32_t last = k ? c.members.back() : c.members.front();
                const std::vector<std::pair<int32_t, int>> ends = liveEnds(at);
                if (ends.size() != 2 || arcEnds_.count(at))
                    break;
                const auto [j, e] = ends[0].first == last ? ends[1] : ends[0];
                const Piece& o = pieces_[size_t(j)];
                if (j == last || o.dashed || o.length() <= 0)
                    break;
                const Point beyond = keyOf(o.r, 1 - e);
                // The turn along the chain's way from its start to its end.
                const Point before = k ? c.points[c.points.size() - 2] : c.points[1];
                const double turn = k ? turnOf(way(before, at), way(at, beyond))
                                      : turnOf(way(beyond, at), way(at, before));
                if (std::fabs(turn) > (raggedInk_ ? kCurveTurnRagged : kCurveTurn) ||
                    turn * sense < 0)
                    break;
                if (sense == 0 && std::fabs(turn) > 0.02)
                    sense = turn;
                if (j == (k ? c.members.front() : c.members.back())) {
                    c.closed = true;
                    break;
                }
                if (std::find(c.members.begin(), c.members.end(), j) != c.members.end())
                    break;
                if (k) {
                    c.members.push_back(j);
                    c.points.push_back(beyond);
                } else {
                    c.members.insert(c.members.begin(), j);
                    c.points.insert(c.points.begin(), beyond);
                }
            }
        }
        return c;
    }

    struct Ring {
        Vec centre{0, 0};
        double radius = 0, rms = 0, half = 0;
        double black = 0;         // the share of places with ink
        std::vector<Vec> middles; // the stroke's middles found
        double edgeSteps = 0;     // the edges' steps from place to place, summed
        int edgeCount = 0;        // and counted
    };

    // The ring's stroke found across it every kCurveStep pixels from the
    // angle a0 through `sweep`, and the circle through its middles.
    bool refine(Ring& ring, double a0, double sweep, double reach) const
    {
        const int count =
            std::clamp(int(std::ceil(std::fabs(sweep) * ring.radius / kCurveStep)), 8, 4096);
        std::vector<Vec> middles;
        std::vector<double> widths;
        std::vector<std::pair<double, double>> edges;
        int black = 0;
        for (int k = 0; k <= count; ++k) {
            const double a = a0 + sweep * k / count;
            const Vec u{std::cos(a), std::sin(a)};
            const Vec on = ring.centre + ring.radius * u;
            // The run of black across the ring nearest its line.
            double bestFrom = 0, bestTo = 0, bestGap = 1e300;
            bool any = false, bounded = false;
            double from = 0;
            bool inRun = false;
            R2vInk::Probe probe(ink_);
            for (double t = -reach; t <= reach + 1e-9; t += 0.25) {
                const bool b = probe.Black(on.x + t * u.x, on.y + t * u.y);
                if (b && !inRun) {
                    inRun = true;
                    from = t;
                }
                const bool closes = inRun && (!b || t + 0.25 > reach + 1e-9);
                if (closes) {
                    const double to = b ? t : t - 0.25;
                    const double gap = to < 0 ? -to : from > 0 ? from : 0;
                    any = true;
                    if (gap < bestGap) {
                        bestGap = gap;
                        bestFrom = from;
                        bestTo = to;
                        bounded = b ? false : from > -reach;
                    }
                    inRun = false;
                }
            }
            if (!any)
                continue;
            ++black;
            if (!bounded)
                continue;
            middles.push_back(on + (0.5 * (bestFrom + bestTo)) * u);
            widths.push_back(bestTo - bestFrom + 0.25);
            edges.push_back({bestFrom, bestTo});
        }
        ring.black = double(black) / (count + 1);
        double steps = 0;
        for (size_t k = 1; k < edges.size(); ++k)
            steps += std::fabs(edges[k].first - edges[k - 1].first) +
                     std::fabs(edges[k].second - edges[k - 1].second);
        ring.edgeSteps = steps;
        ring.edgeCount = edges.size() > 1 ? 2 * int(edges.size() - 1) : 0;
        if (middles.size() < 8 || 2 * middles.size() < size_t(count + 1))
            return false;
        std::nth_element(widths.begin(), widths.begin() + std::ptrdiff_t(widths.size() / 2),
                         widths.end());
        ring.half = std::max(kLeastHalf, widths[widths.size() / 2] / 2);
        ring.middles = middles;
        return leastSquaresCircle(middles, ring.centre, ring.radius, ring.rms);
    }

    static double angleOf(Vec c, Vec p) { return std::atan2(p.y - c.y, p.x - c.x); }

    // The turn about c from the first point to the last, through the
    // others in order; 0 when it turns back somewhere.
    static double sweepOf(Vec c, const std::vector<Vec>& points)
    {
        double sweep = 0;
        for (size_t k = 0; k + 1 < points.size(); ++k) {
            const double step = turnOf(points[k] - c, points[k + 1] - c);
            if (sweep * step < 0)
                return 0;
            sweep += step;
        }
        return sweep;
    }

    // Moves every reported line's end at `was` to `to`, but the lines of
    // `skip`.
    void moveEnds(Point was, Point to, const std::vector<int32_t>& skip)
    {
        if (was == to)
            return;
        for (const auto& [j, e] : liveEnds(was)) {
            if (std::find(skip.begin(), skip.end(), j) != skip.end())
                continue;
            Piece& o = pieces_[size_t(j)];
            if (e)
                V_Set_end(o.r, to.first, to.second);
            else
                V_Set_start(o.r, to.first, to.second);
            o.end[e] = pointOf(to.first, to.second);
            lineEnds_[to].push_back({j, e});
        }
    }

    static Point keyOfPoint(Vec p)
    {
        return {int32_t(std::lround(p.x * kUnit)), int32_t(std::lround(p.y * kUnit))};
    }

    // A chain of short lines each turning a little the same way, lying on
    // one circle that the ink confirms, is an arc (or, closed, a circle) a
    // ragged edge cut into chords: the arc takes their place. Its end meets
    // a line tangent to it beyond a chord or two that left the circle (the
    // thinning's cut across a corner of the ink), or else stays at the
    // chain's end, which the lines there follow.
    void refitCurves()
    {
        if (!ink_)
            return;
        std::vector<char> tried(pieces_.size(), 0);
        std::vector<int32_t> order(pieces_.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int32_t(i);
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return pieces_[size_t(a)].length() < pieces_[size_t(b)].length();
        });
        for (const int32_t i : order) {
            if (tried[size_t(i)] || pieces_[size_t(i)].gone || pieces_[size_t(i)].dashed)
                continue;
            Curve c = curveThrough(i);
            for (const int32_t j : c.members)
                tried[size_t(j)] = 1;
            if (int(c.members.size()) < kCurveLeast)
                continue;
            refitCurve(c);
        }
    }

    // A stretch of a chain on one ring: its members [first, last).
    struct Stretch {
        size_t first = 0, last = 0;
        Ring ring;
        double sweep = 0; // about the ring from points[first] to points[last]
    };

    // Whether the members [first, last) of the chain lie on one ring of
    // its ink: from the circle through their ends, the ink's circle read
    // along them and a short chord either side (a short stretch of a ring
    // fixes its radius poorly), passing within kCurveBand (or the ink's
    // half width and a pixel) of their ends, nearer the ink's middles than
    // the chords themselves (a polygon's chords follow its ink) and rising
    // kCurveRise over their chord (less is a straight stroke).
    bool fitStretch(const Curve& c, const std::vector<Vec>& points, size_t first, size_t last,
                    double reach, Stretch& out) const
    {
        const size_t n = c.members.size();
        Ring ring;
        const std::vector<Vec> seeds =
            c.closed ? std::vector<Vec>(points.begin(), points.end() - 1)
                     : std::vector<Vec>(points.begin() + std::ptrdiff_t(first),
                                        points.begin() + std::ptrdiff_t(last) + 1);
        if (!leastSquaresCircle(seeds, ring.centre, ring.radius, ring.rms) || ring.radius < 2)
            return false;
        double sweep = 0;
        size_t from = first, to = last;
        for (int settle = 0; settle < kCurveSettle; ++settle) {
            from = first;
            to = last;
            if (!c.closed) {
                if (from > 0 && pieces_[size_t(c.members[from - 1])].length() <= 1.5 * ring.radius)
                    --from;
                if (to < n && pieces_[size_t(c.members[to])].length() <= 1.5 * ring.radius)
                    ++to;
            }
            const std::vector<Vec> read(points.begin() + std::ptrdiff_t(from),
                                        points.begin() + std::ptrdiff_t(to) + 1);
            sweep = c.closed ? 2 * std::numbers::pi * (sweepOf(ring.centre, read) < 0 ? -1 : 1)
                             : sweepOf(ring.centre, read);
            if (sweep == 0 || std::fabs(sweep) > 2 * std::numbers::pi + 0.5)
                return false;
            const Ring was = ring;
            if (!refine(ring, angleOf(ring.centre, read.front()), sweep, reach) || ring.radius < 2)
                return false;
            if (norm(ring.centre - was.centre) + std::fabs(ring.radius - was.radius) < 0.25)
                break;
        }
        const double band =
            std::max(kCurveBand, ring.half + 1 + (raggedInk_ ? kCurveBandRaggedMore : 0));
        if (ring.rms > std::max(kCurveRms, kCurveRmsShare * ring.half) ||
            ring.black < kCurveBlackShare)
            return false;
        for (size_t k = first; k <= last; ++k)
            if (std::fabs(norm(points[k] - ring.centre) - ring.radius) > band)
                return false;
        double chordSquares = 0;
        for (const Vec m : ring.middles) {
            double d = 1e300;
            for (size_t k = from; k < to; ++k)
                d = std::min(d, toSegment(m, points[k], points[k + 1]));
            chordSquares += d * d;
        }
        if (ring.rms >= std::sqrt(chordSquares / double(ring.middles.size())))
            return false;
        // Nor do the ink's middles along each chord lie on a line of their
        // own clearly nearer than the ring: a polygon's side.
        {
            std::vector<std::vector<Vec>> bySide(to - from);
            for (const Vec m : ring.middles) {
                size_t best = 0;
                double d = 1e300;
                for (size_t k = from; k < to; ++k) {
                    const double dk = toSegment(m, points[k], points[k + 1]);
                    if (dk < d) {
                        d = dk;
                        best = k - from;
                    }
                }
                bySide[best].push_back(m);
            }
            double lineSquares = 0, ringSquares = 0;
            for (const std::vector<Vec>& side : bySide) {
                double lineSide = 0, ringSide = 0;
                Vec at{0, 0}, way{1, 0};
                if (side.size() >= kCurveSideLeast)
                    leastSquaresLine(side, at, way);
                for (const Vec m : side) {
                    const double dr = norm(m - ring.centre) - ring.radius;
                    const double dl = side.size() >= kCurveSideLeast ? cross(way, m - at) : dr;
                    ringSide += dr * dr;
                    lineSide += dl * dl;
                }
                // One long straight side alone tells a rounded corner's.
                if (side.size() >= kCurveSideLong &&
                    lineSide < kCurveSideBetter * kCurveSideBetter * ringSide)
                    return false;
                lineSquares += lineSide;
                ringSquares += ringSide;
            }
            if (lineSquares < kCurveBetter * kCurveBetter * ringSquares)
                return false;
        }
        const std::vector<Vec> kept(points.begin() + std::ptrdiff_t(first),
                                    points.begin() + std::ptrdiff_t(last) + 1);
        out.sweep = c.closed ? sweep : sweepOf(ring.centre, kept);
        if (out.sweep == 0 ||
            (!c.closed &&
             ring.radius * (1 - std::cos(std::min(std::fabs(out.sweep), std::numbers::pi) / 2)) <
                 kCurveRise))
            return false;
        out.first = first;
        out.last = last;
        out.ring = ring;
        return true;
    }

    // Whether the line from `from` runs on ink for its first `length`
    // pixels (the ink's half width and a pixel about it).
    bool onInk(Vec from, Vec way, double length, double half) const
    {
        const Vec n{-way.y, way.x};
        for (double t = 0; t <= length; t += 1) {
            const Vec p = from + t * way;
            bool found = false;
            for (double o = 0; o <= half + 1 && !found; o += 0.5)
                found = ink_.Black(p.x + o * n.x, p.y + o * n.y) ||
                        ink_.Black(p.x - o * n.x, p.y - o * n.y);
            if (!found)
                return false;
        }
        return true;
    }

    // Where two rings that share the chain's point p meet nearest it; the
    // middle of p's places on each when they do not meet there.
    static Vec meeting(const Ring& a, const Ring& b, Vec p)
    {
        const auto onto = [&](const Ring& r) {
            const Vec d = p - r.centre;
            return r.centre + (r.radius / std::max(1e-9, norm(d))) * d;
        };
        const Vec d = b.centre - a.centre;
        const double l = norm(d);
        if (l > 0 && l < a.radius + b.radius && l > std::fabs(a.radius - b.radius)) {
            const double x = (l * l + a.radius * a.radius - b.radius * b.radius) / (2 * l);
            const double y = std::sqrt(std::max(0.0, a.radius * a.radius - x * x));
            const Vec u = (1 / l) * d, n{-u.y, u.x};
            const Vec m = a.centre + x * u;
            const Vec q1 = m + y * n, q2 = m - y * n;
            const Vec q = norm(q1 - p) <= norm(q2 - p) ? q1 : q2;
            if (norm(q - p) <= std::max(kCurveBand, std::max(a.half, b.half) + 1))
                return q;
        }
        return 0.5 * (onto(a) + onto(b));
    }

    void refitCurve(Curve& c)
    {
        std::vector<Vec> points;
        for (const Point& p : c.points)
            points.push_back(pointOf(p.first, p.second));
        double half = 0;
        for (const int32_t j : c.members)
            half = std::max(half, pieces_[size_t(j)].half);
        const double reach = half + 3;
        const size_t n = c.members.size();
        if (c.closed) {
            // No tangent line meets a ring: a polygon's corners turn more
            // (the thinning's jitter turns a ring's chords unevenly, by
            // the full turn over their number on average).
            Stretch s;
            if (2 * std::numbers::pi / double(n) <= kCurveTurnFree &&
                fitStretch(c, points, 0, n, reach, s))
                makeRound(s.ring, true, {}, {}, c.members);
            return;
        }
        // The stretches on one ring, each from two members grown along
        // the chain while the ink's ring holds.
        std::vector<Stretch> found;
        for (size_t start = 0; start + 2 <= n;) {
            Stretch s;
            if (!fitStretch(c, points, start, start + 2, reach, s)) {
                ++start;
                continue;
            }
            for (Stretch longer;
                 s.last < n && fitStretch(c, points, start, s.last + 1, reach, longer);)
                s = longer;
            found.push_back(s);
            start = s.last;
        }
        // Each stretch's ends: where the neighbouring stretch's ring meets
        // its own; where a line tangent to it, among the chords beyond or
        // just past them, touches it; or the chain's point moved onto it.
        struct End {
            Vec at;
            int32_t line = -1; // the tangent line, whose end `e` goes to `at`
            int e = 0;
            std::vector<int32_t> dropped; // chords short of it
            bool shared = false;
        };
        std::vector<std::array<End, 2>> ends(found.size());
        std::vector<char> arcOk(found.size(), 1);
        for (size_t f = 0; f < found.size(); ++f) {
            const Stretch& s = found[f];
            const Ring& ring = s.ring;
            const double band = std::max(kCurveBand, ring.half + 1);
            for (int k = 0; k < 2; ++k) {
                End& end = ends[f][size_t(k)];
                const size_t at = k ? s.last : s.first;
                const Vec d = points[at] - ring.centre;
                end.at = ring.centre + (ring.radius / std::max(1e-9, norm(d))) * d;
                if (k == 0 && f > 0 && found[f - 1].last == s.first) {
                    end.at = meeting(found[f - 1].ring, ring, points[at]);
                    end.shared = true;
                    continue;
                }
                if (k == 1 && f + 1 < found.size() && found[f + 1].first == s.last) {
                    end.at = meeting(ring, found[f + 1].ring, points[at]);
                    end.shared = true;
                    continue;
                }
                // The members beyond outward, up to the next stretch, then
                // the line past the chain's end.
                std::vector<std::pair<int32_t, int>> outward; // line, its inner end
                const size_t limitBack = f + 1 < found.size() ? found[f + 1].first : n;
                const size_t limitFront = f > 0 ? found[f - 1].last : 0;
                if (k)
                    for (size_t m = s.last; m < limitBack; ++m)
                        outward.push_back(
                            {c.members[m],
                             keyOf(pieces_[size_t(c.members[m])].r, 0) == c.points[m] ? 0 : 1});
                else
                    for (size_t m = s.first; m-- > limitFront;)
                        outward.push_back(
                            {c.members[m],
                             keyOf(pieces_[size_t(c.members[m])].r, 0) == c.points[m + 1] ? 0 : 1});
                if (k ? limitBack == n : limitFront == 0) {
                    const std::vector<std::pair<int32_t, int>> there =
                        liveEnds(k ? c.points.back() : c.points.front());
                    if (there.size() == 2)
                        for (const auto& [j, e] : there)
                            if (std::find(c.members.begin(), c.members.end(), j) == c.members.end())
                                outward.push_back({j, e});
                }
                std::vector<int32_t> passed;
                for (const auto& [j, e] : outward) {
                    const Piece& t = pieces_[size_t(j)];
                    const double lt = t.length();
                    if (t.dashed || lt <= 0)
                        break;
                    const Vec u = (1 / lt) * (t.end[1 - e] - t.end[e]);
                    const Vec foot = t.end[e] + dot(ring.centre - t.end[e], u) * u;
                    const double along = dot(foot - t.end[e], u);
                    const double dist = norm(foot - ring.centre);
                    if (std::fabs(dist - ring.radius) <= band && along >= -band &&
                        along <= lt - 1 && dist > 0) {
                        const Vec touch = ring.centre + (ring.radius / dist) * (foot - ring.centre);
                        std::vector<Vec> trial(points.begin() + std::ptrdiff_t(s.first),
                                               points.begin() + std::ptrdiff_t(s.last) + 1);
                        if (k)
                            trial.push_back(touch);
                        else
                            trial.insert(trial.begin(), touch);
                        const double turned = sweepOf(ring.centre, trial);
                        // Its way round kept, and the line's ink beyond the
                        // touch its own (a chord cut across the ring leaves
                        // the ink).
                        if (turned * s.sweep > 0 && std::fabs(turned) < 2 * std::numbers::pi &&
                            onInk(touch, u, std::min(lt - along, 2 * ring.radius), ring.half)) {
                            end.line = j;
                            end.e = e;
                            end.at = touch;
                            end.dropped = passed;
                            break;
                        }
                    }
                    passed.push_back(j);
                }
            }
            std::vector<Vec> round{ends[f][0].at};
            round.insert(round.end(), points.begin() + std::ptrdiff_t(s.first + 1),
                         points.begin() + std::ptrdiff_t(s.last));
            round.push_back(ends[f][1].at);
            const double total = sweepOf(ring.centre, round);
            Ring check = ring;
            // The ink along the whole arc, to its new ends.
            arcOk[f] = total * s.sweep > 0 &&
                       refine(check, angleOf(ring.centre, ends[f][0].at), total, reach) &&
                       check.black >= kCurveBlackShare;
        }
        for (size_t f = 0; f < found.size(); ++f) {
            double sharpest = 0;
            for (size_t k = found[f].first + 1; k < found[f].last; ++k)
                sharpest = std::max(sharpest, std::fabs(turnOf(points[k] - points[k - 1],
                                                               points[k + 1] - points[k])));
            const auto nextTo = [&](const End& end) {
                return end.line >= 0 && end.dropped.empty();
            };
            if (sharpest > kCurveTurnFree && !nextTo(ends[f][0]) && !nextTo(ends[f][1]))
                arcOk[f] = 0;
            // Chords turning as a ragged bow's only (kCurveTurnRagged) need
            // a bar next to them, a polygon's side being as long as they.
            double longest = 0;
            for (size_t k = found[f].first; k < found[f].last; ++k)
                longest = std::max(longest, pieces_[size_t(c.members[k])].length());
            const auto bar = [&](const End& end) {
                return nextTo(end) && pieces_[size_t(end.line)].length() >= kBarChords * longest;
            };
            if (sharpest > kCurveTurn && !bar(ends[f][0]) && !bar(ends[f][1]))
                arcOk[f] = 0;
        }
        for (size_t f = 0; f < found.size(); ++f) {
            if (!arcOk[f])
                continue;
            const Stretch& s = found[f];
            const std::vector<int32_t> kept(c.members.begin() + std::ptrdiff_t(s.first),
                                            c.members.begin() + std::ptrdiff_t(s.last));
            std::vector<int32_t> gone = kept;
            for (int k = 0; k < 2; ++k) {
                End& end = ends[f][size_t(k)];
                const size_t at = k ? s.last : s.first;
                if (end.shared) {
                    const size_t g = k ? f + 1 : f - 1;
                    if (!arcOk[g])
                        moveEnds(c.points[at], keyOfPoint(end.at), kept);
                    continue;
                }
                if (end.line < 0) {
                    moveEnds(c.points[at], keyOfPoint(end.at), kept);
                    continue;
                }
                Piece& t = pieces_[size_t(end.line)];
                const Point to = keyOfPoint(end.at);
                if (end.e)
                    V_Set_end(t.r, to.first, to.second);
                else
                    V_Set_start(t.r, to.first, to.second);
                t.end[end.e] = end.at;
                lineEnds_[to].push_back({end.line, end.e});
                gone.insert(gone.end(), end.dropped.begin(), end.dropped.end());
            }
            // With y down an arc's angles grow from its end to its start.
            makeRound(s.ring, false, s.sweep > 0 ? ends[f][1].at : ends[f][0].at,
                      s.sweep > 0 ? ends[f][0].at : ends[f][1].at, gone);
        }
    }

    // An arc whose end a lone chain of chords (and of short arcs on its
    // ring) continues on its ring, the rest of a ragged arc the thinning
    // cut apart, takes them in: the ink's circle read along the arc and
    // the chords, its stroke's middles within kCurveRms of it, black at
    // kCurveBlackShare of the places and the chords' ends within its band,
    // as for a chain alone.
    void extendArcs()
    {
        if (!ragged_)
            return;
        const size_t count = rounds_.size();
        arcAt_.clear();
        for (size_t k = 0; k < count; ++k)
            if (!rounds_[k].circle && !rounds_[k].gone) {
                arcAt_[{rounds_[k].r->ext.startX, rounds_[k].r->ext.startY}].push_back(k);
                arcAt_[{rounds_[k].r->ext.endX, rounds_[k].r->ext.endY}].push_back(k);
            }
        for (size_t k = 0; k < count; ++k)
            for (int side = 0; side < 2; ++side)
                if (!rounds_[k].circle && !rounds_[k].gone && !rounds_[k].r->snapMark)
                    extendArc(k, side);
        for (size_t k = 0; k < rounds_.size(); ++k)
            for (int side = 0; side < 2; ++side)
                if (!rounds_[k].circle && !rounds_[k].gone && !rounds_[k].r->snapMark)
                    endOnTangent(k, side);
    }

    // The sweep of an arc, from its end round to its start.
    static double sweepOfArc(const Round& a)
    {
        const double sweep =
            std::fmod(angleOf(a.centre, a.start) - angleOf(a.centre, a.end), 2 * std::numbers::pi);
        return sweep < 0 ? sweep + 2 * std::numbers::pi : sweep;
    }

    // Whether the ring's ink runs on from `from` through `sweep` radians
    // (kGapWhitePlaces).
    bool inkRoundGap(const Round& a, double from, double sweep) const
    {
        Ring gap;
        gap.centre = a.centre;
        gap.radius = a.radius;
        (void)refine(gap, from, sweep, a.half + 1);
        const int places =
            std::clamp(int(std::ceil(std::fabs(sweep) * a.radius / kCurveStep)), 8, 4096) + 1;
        return gap.black >= kCurveBlackShare ||
               std::lround((1 - gap.black) * places) <= kGapWhitePlaces;
    }

    // Arcs nearly closed round a ring of ink (kRingCloseSweep), alone or
    // with the others on its ring, made its circle. A clean ring's
    // thinning closes it already.
    void closeBrokenRings()
    {
        if (!ragged_)
            return;
        const size_t count = rounds_.size();
        const auto open = [&](size_t k) {
            const Round& a = rounds_[k];
            return !a.circle && !a.gone && !a.r->snapMark && a.radius >= 3;
        };
        const auto ccw = [](double from, double to) {
            const double d = std::fmod(to - from, 2 * std::numbers::pi);
            return d < 0 ? d + 2 * std::numbers::pi : d;
        };
        for (size_t k = 0; k < count; ++k) {
            if (!open(k))
                continue;
            const Round a = rounds_[k];
            const int32_t self = -1 - int32_t(k);
            // The arc alone, or with every other arc on its ring.
            std::vector<int32_t> ids{self};
            double total = sweepOfArc(a);
            if (total < kRingCloseSweep) {
                for (const int32_t id : grid_.near(a.centre, a.radius + 1)) {
                    if (id >= 0 || std::find(ids.begin(), ids.end(), id) != ids.end() ||
                        !open(size_t(-1 - id)))
                        continue;
                    const Round& b = rounds_[size_t(-1 - id)];
                    if (norm(b.centre - a.centre) + std::fabs(b.radius - a.radius) <= kArcFits) {
                        ids.push_back(id);
                        total += sweepOfArc(b);
                    }
                }
                if (total < kRingCloseSweep)
                    continue;
            }
            if (total > 2 * std::numbers::pi + 0.5)
                continue;
            // Round the ring from each arc's end, where it begins.
            std::vector<std::pair<double, int32_t>> round;
            for (const int32_t id : ids)
                round.emplace_back(angleOf(a.centre, rounds_[size_t(-1 - id)].end), id);
            std::sort(round.begin(), round.end());
            // Their ends meet nothing but pieces on the ring: chords the
            // thinning left across a gap, or its bumps there.
            const double band = std::max(a.half, 1.0) + kRingPieceBand;
            const auto onCircle = [&](Vec p) {
                return std::fabs(norm(p - a.centre) - a.radius) <= band;
            };
            std::vector<int32_t> taken = ids;
            std::vector<Vec> ends;
            for (const int32_t id : ids) {
                ends.push_back(rounds_[size_t(-1 - id)].start);
                ends.push_back(rounds_[size_t(-1 - id)].end);
            }
            bool free = true;
            for (size_t e = 0; e < ends.size() && free; ++e) {
                const Vec p = ends[e];
                for (const int32_t id : grid_.near(p, 1)) {
                    if (std::find(taken.begin(), taken.end(), id) != taken.end())
                        continue;
                    if (id < 0) {
                        const Round& o = rounds_[size_t(-1 - id)];
                        if (!o.gone && !o.circle &&
                            (norm(o.start - p) <= 1 || norm(o.end - p) <= 1))
                            free = false;
                        continue;
                    }
                    const Piece& o = pieces_[size_t(id)];
                    if (o.gone || (norm(o.end[0] - p) > 1 && norm(o.end[1] - p) > 1))
                        continue;
                    if (o.dashed || o.length() > a.radius || !onCircle(o.end[0]) ||
                        !onCircle(o.end[1]) || !onCircle(0.5 * (o.end[0] + o.end[1]))) {
                        free = false;
                        continue;
                    }
                    taken.push_back(id);
                    ends.push_back(o.end[0]);
                    ends.push_back(o.end[1]);
                }
            }
            if (!free)
                continue;
            // The gaps' ink: from each arc's start on to the next arc's end.
            bool inked = true;
            for (size_t i = 0; i < round.size() && inked; ++i) {
                const Round& b = rounds_[size_t(-1 - round[i].second)];
                const double from = angleOf(a.centre, b.start);
                const double to = round[(i + 1) % round.size()].first;
                inked = round.size() == 1 ? inkRoundGap(a, from, 2 * std::numbers::pi - total)
                                          : inkRoundGap(a, from, ccw(from, to));
            }
            if (!inked)
                continue;
            Ring ring;
            ring.centre = a.centre;
            ring.radius = a.radius;
            if (!refine(ring, angleOf(a.centre, a.end), 2 * std::numbers::pi, a.half + 1) ||
                ring.black < kCurveBlackShare ||
                ring.rms > std::max(kCurveRms, kCurveRmsShare * ring.half))
                continue;
            bool fits = true;
            for (const int32_t id : ids) {
                const Round& b = rounds_[size_t(-1 - id)];
                fits = fits &&
                       norm(ring.centre - b.centre) + std::fabs(ring.radius - b.radius) <= kArcFits;
            }
            if (!fits)
                continue;
            for (const int32_t id : taken) {
                if (id < 0) {
                    rounds_[size_t(-1 - id)].r->snapMark = R2V_SNAP_REPLACED;
                    rounds_[size_t(-1 - id)].gone = true;
                } else {
                    pieces_[size_t(id)].r->snapMark = R2V_SNAP_REPLACED;
                    pieces_[size_t(id)].gone = true;
                }
            }
            makeRound(ring, true, a.centre, a.centre, {});
        }
    }

    // Whether the page's ink is ragged (kRaggedEdgeStep), read along all
    // its arcs and circles.
    bool raggedPage() const
    {
        double steps = 0;
        int count = 0;
        for (const Round& a : rounds_) {
            if (a.gone)
                continue;
            const std::vector<Vec> route = a.points(
                std::clamp(int(2 * std::numbers::pi * a.radius / kCurveStep) + 8, 8, 4096));
            const double sweep = a.circle ? 2 * std::numbers::pi : sweepOf(a.centre, route);
            Ring ring;
            ring.centre = a.centre;
            ring.radius = a.radius;
            if (sweep != 0 && refine(ring, angleOf(a.centre, route.front()), sweep, a.half + 3)) {
                steps += ring.edgeSteps;
                count += ring.edgeCount;
            }
        }
        return count > 0 && steps > kRaggedEdgeStep * count;
    }

    // Whether the ink's middles along the chords taken lie on lines of
    // their own clearly nearer than the ring (a polygon's sides), by the
    // rules for a chain alone.
    bool sidesStraighter(const Ring& ring, const std::vector<Point>& points,
                         const std::vector<int32_t>& members, size_t m) const
    {
        double lineSquares = 0, ringSquares = 0;
        for (size_t q = 1; q <= m; ++q) {
            if (members[q] < 0)
                continue;
            const Vec p = pointOf(points[q - 1].first, points[q - 1].second) - ring.centre;
            const Vec r = pointOf(points[q].first, points[q].second) - ring.centre;
            const double span = turnOf(p, r);
            std::vector<Vec> side;
            for (const Vec mid : ring.middles) {
                const double a = turnOf(p, mid - ring.centre), b = turnOf(mid - ring.centre, r);
                if (a * span >= 0 && b * span >= 0)
                    side.push_back(mid);
            }
            if (side.size() < kCurveSideLeast)
                continue;
            Vec at{0, 0}, way{1, 0};
            leastSquaresLine(side, at, way);
            double lineSide = 0, ringSide = 0;
            for (const Vec mid : side) {
                const double dr = norm(mid - ring.centre) - ring.radius, dl = cross(way, mid - at);
                ringSide += dr * dr;
                lineSide += dl * dl;
            }
            if (side.size() >= kCurveSideLong &&
                lineSide < kCurveSideBetter * kCurveSideBetter * ringSide)
                return true;
            lineSquares += lineSide;
            ringSquares += ringSide;
        }
        return ringSquares > 0 && lineSquares < kCurveBetter * kCurveBetter * ringSquares;
    }

    // How far the places lie from the ring, at most.
    static double apart(const std::vector<Vec>& places, const Ring& ring)
    {
        double most = 0;
        for (const Vec p : places)
            most = std::max(most, std::fabs(norm(p - ring.centre) - ring.radius));
        return most;
    }

    // Whether the ink confirms the arc: its stroke's middles along it on
    // a circle within kArcFits of the arc along its sweep, within
    // kCurveRms of it.
    // `strict`: its centre and radius too, together within kArcNear
    // (where a line meets it is found on the arc's own circle).
    bool confirmed(const Round& a, bool strict = false) const
    {
        const Point from{a.r->ext.endX, a.r->ext.endY};
        const std::vector<Vec> route = placesFrom(a, from);
        const double sweep = sweepOf(a.centre, route);
        Ring ring;
        ring.centre = a.centre;
        ring.radius = a.radius;
        return sweep != 0 && refine(ring, angleOf(a.centre, route.front()), sweep, a.half + 3) &&
               apart(route, ring) <= kArcFits &&
               (!strict ||
                norm(ring.centre - a.centre) + std::fabs(ring.radius - a.radius) <= kArcNear) &&
               ring.rms <= std::max(kCurveRms, kCurveRmsShare * ring.half) &&
               ring.black >= kCurveBlackShare;
    }

    // An arc's end that a lone line continues, the line tangent to its
    // ring within its band: the arc and the line meet where the line
    // touches the ring (a chain's point, projected, falls short of it or
    // past it), if the ink holds along the arc's new sweep.
    void endOnTangent(size_t k, int side)
    {
        Round& a = rounds_[k];
        const Point at =
            side ? Point{a.r->ext.endX, a.r->ext.endY} : Point{a.r->ext.startX, a.r->ext.startY};
        const std::vector<std::pair<int32_t, int>> ends = liveEnds(at);
        if (ends.size() != 1)
            return;
        const auto found = arcAt_.find(at);
        if (found != arcAt_.end())
            for (const size_t g : found->second)
                if (g != k && !rounds_[g].gone)
                    return;
        const auto [j, e] = ends[0];
        Piece& t = pieces_[size_t(j)];
        const double lt = t.length();
        if (t.dashed || lt <= 0)
            return;
        const double band = kTangentBand;
        const Vec u = (1 / lt) * (t.end[1 - e] - t.end[e]);
        const Vec foot = t.end[e] + dot(a.centre - t.end[e], u) * u;
        const double along = dot(foot - t.end[e], u);
        const double dist = norm(foot - a.centre);
        if (dist <= 0 || dist - a.radius < -kTangentInside || dist - a.radius > band ||
            along < -band || along > lt - 1)
            return;
        const Vec touch = a.centre + (a.radius / dist) * (foot - a.centre);
        if (norm(touch - t.end[e]) < 0.25)
            return;
        // The arc from its far end through its old end to the touch keeps
        // its way round; the touch lies beyond it or within it.
        const Vec far = side ? a.start : a.end;
        std::vector<Vec> route = placesFrom(a, side ? Point{a.r->ext.startX, a.r->ext.startY}
                                                    : Point{a.r->ext.endX, a.r->ext.endY});
        const double was = sweepOf(a.centre, route);
        const double turned = sweepOf(a.centre, {far, route[route.size() / 2], touch});
        if (was == 0 || turned * was <= 0 || std::fabs(turned) >= 2 * std::numbers::pi ||
            std::fabs(turned - was) > kTangentShift / a.radius * std::numbers::pi ||
            !confirmed(a, true))
            return;
        Ring check;
        check.centre = a.centre;
        check.radius = a.radius;
        if (!refine(check, angleOf(a.centre, far), turned, a.half + 3) ||
            check.black < kCurveBlackShare)
            return;
        const Point to = keyOfPoint(touch);
        if (e)
            V_Set_end(t.r, to.first, to.second);
        else
            V_Set_start(t.r, to.first, to.second);
        t.end[e] = touch;
        lineEnds_[to].push_back({j, e});
        if (side) {
            a.r->ext.endX = to.first;
            a.r->ext.endY = to.second;
            a.end = touch;
        } else {
            a.r->ext.startX = to.first;
            a.r->ext.startY = to.second;
            a.start = touch;
        }
        arcEnds_.insert(to);
        arcAt_[to].push_back(k);
    }

    // The arc's places every kCurveStep pixels, from its end at p.
    static std::vector<Vec> placesFrom(const Round& a, Point p)
    {
        const int samples =
            std::clamp(int(2 * std::numbers::pi * a.radius / kCurveStep) + 8, 8, 4096);
        std::vector<Vec> along = a.points(samples);
        if (Point{a.r->ext.startX, a.r->ext.startY} == p)
            std::reverse(along.begin(), along.end());
        return along;
    }

    // The live line, not among `members`, one of whose ends (`nearKey`)
    // lies within kArcBreakMost of the arc's end p, past it round the ring
    // the arc's way (`sense`) and on the ring within `band`, no other line
    // or arc ending there, the ring's ink unbroken between; or -1.
    int32_t chordPastBreak(const Round& a, Point p, double sense, double band,
                           const std::vector<int32_t>& members, Point& nearKey) const
    {
        const Vec at = pointOf(p.first, p.second);
        int32_t found = -1;
        for (const int32_t j : grid_.near(at, kArcBreakMost)) {
            if (j < 0 || std::find(members.begin(), members.end(), j) != members.end())
                continue;
            const Piece& o = pieces_[size_t(j)];
            if (o.gone || o.dashed)
                continue;
            for (int e = 0; e < 2; ++e) {
                const Point key = keyOf(o.r, e);
                if (key == p || norm(o.end[e] - at) > kArcBreakMost ||
                    std::fabs(norm(o.end[e] - a.centre) - a.radius) > band ||
                    turnOf(at - a.centre, o.end[e] - a.centre) * sense <= 0 ||
                    liveEnds(key).size() != 1 || arcEnds_.count(key) ||
                    !inkAlongRing(a, at, o.end[e]))
                    continue;
                if (found >= 0 && found != j)
                    return -1; // two candidates: no lone chord
                found = j;
                nearKey = key;
            }
        }
        return found;
    }

    // Whether the ring of a runs on ink from p to q (points on it or near
    // it), a pixel a step: black within its half width and a pixel of it.
    bool inkAlongRing(const Round& a, Vec p, Vec q) const
    {
        const double from = angleOf(a.centre, p);
        const double turn = turnOf(p - a.centre, q - a.centre);
        const int steps = std::max(1, int(std::ceil(std::fabs(turn) * a.radius)));
        for (int k = 0; k <= steps; ++k) {
            const double t = from + turn * k / steps;
            const Vec u{std::cos(t), std::sin(t)};
            bool found = false;
            for (double o = 0; o <= a.half + 1 && !found; o += 0.5)
                found = ink_.Black(a.centre.x + (a.radius + o) * u.x,
                                   a.centre.y + (a.radius + o) * u.y) ||
                        ink_.Black(a.centre.x + (a.radius - o) * u.x,
                                   a.centre.y + (a.radius - o) * u.y);
            if (!found)
                return false;
        }
        return true;
    }

    // Extends the arc k at its start (side 0) or end (1); true when done.
    bool extendArc(size_t k, int side)
    {
        const Round a = rounds_[k];
        const Point at =
            side ? Point{a.r->ext.endX, a.r->ext.endY} : Point{a.r->ext.startX, a.r->ext.startY};
        const Point farKey =
            side ? Point{a.r->ext.startX, a.r->ext.startY} : Point{a.r->ext.endX, a.r->ext.endY};
        // The arc's places in order towards `at`.
        std::vector<Vec> along = placesFrom(a, farKey);
        // The lone chain beyond `at`: lines (0 and up) and arcs on the
        // ring (-1 and down), each member's places from its near end on.
        std::vector<int32_t> members{-1 - int32_t(k)};
        std::vector<Point> points{at};
        std::vector<std::vector<Vec>> places;
        const double band0 = std::max(kCurveBand, a.half + 1);
        const double sense = sweepOf(a.centre, along);
        for (Point p = at; members.size() <= kArcChainMost;) {
            // Round to its own far end: a ring, which the circles' passes
            // take whole.
            if (p == farKey)
                return false;
            std::vector<int32_t> next;
            for (const auto& [j, e] : liveEnds(p))
                if (std::find(members.begin(), members.end(), j) == members.end())
                    next.push_back(j);
            const auto found = arcAt_.find(p);
            if (found != arcAt_.end())
                for (const size_t g : found->second)
                    if (!rounds_[g].gone &&
                        std::find(members.begin(), members.end(), -1 - int32_t(g)) == members.end())
                        next.push_back(-1 - int32_t(g));
            // Or a lone chord on the ring past a short break of the lines
            // (a piece an earlier pass took into the arc or dropped):
            // the ink across the break is read with the rest.
            Point nearKey = p;
            if (next.empty()) {
                const int32_t g = chordPastBreak(a, p, sense, band0, members, nearKey);
                if (g >= 0)
                    next.push_back(g);
            }
            if (next.size() != 1)
                break;
            const int32_t j = next[0];
            if (j < 0) {
                const Round& o = rounds_[size_t(-1 - j)];
                if (o.r->snapMark || norm(o.centre - a.centre) > band0 ||
                    std::fabs(o.radius - a.radius) > band0)
                    break;
                const Point other = Point{o.r->ext.startX, o.r->ext.startY} == p
                                        ? Point{o.r->ext.endX, o.r->ext.endY}
                                        : Point{o.r->ext.startX, o.r->ext.startY};
                std::vector<Vec> on = placesFrom(o, p);
                places.push_back(std::vector<Vec>(on.begin() + 1, on.end()));
                members.push_back(j);
                p = other;
                points.push_back(p);
                continue;
            }
            const Piece& o = pieces_[size_t(j)];
            if (o.dashed || o.length() <= 0 || o.length() > 1.5 * a.radius)
                break;
            const int e = keyOf(o.r, 0) == nearKey ? 0 : 1;
            // Each chord turns the arc's way, by kCurveTurn at most, from
            // the way in (the arc's tangent, or the chord before).
            const Vec in =
                places.empty() || places.back().size() > 1
                    ? (places.empty() ? along : places.back()).back() -
                          (places.empty() ? along : places.back()).end()[-2]
                    : o.end[e] - pointOf(points.end()[-2].first, points.end()[-2].second);
            const double turn = turnOf(in, o.end[1 - e] - o.end[e]);
            if (std::fabs(turn) > kCurveTurn || turn * sense < 0)
                break;
            members.push_back(j);
            p = keyOf(o.r, 1 - e);
            points.push_back(p);
            places.push_back({pointOf(p.first, p.second)});
        }
        if (members.size() < 2 || a.radius < kArcExtendLeast || !confirmed(a))
            return false;
        double half = a.half;
        for (const int32_t j : members)
            if (j >= 0)
                half = std::max(half, pieces_[size_t(j)].half);
        const double reach = half + 3;
        // The most members that fit, tried from all of them down.
        for (size_t m = members.size() - 1; m >= 1; --m) {
            std::vector<Vec> route = along;
            for (size_t q = 0; q < m; ++q)
                route.insert(route.end(), places[q].begin(), places[q].end());
            Ring ring;
            ring.centre = a.centre;
            ring.radius = a.radius;
            double sweep = 0;
            bool fits = true;
            for (int settle = 0; settle < kCurveSettle && fits; ++settle) {
                sweep = sweepOf(ring.centre, route);
                const Ring was = ring;
                fits = sweep != 0 && std::fabs(sweep) < 2 * std::numbers::pi &&
                       refine(ring, angleOf(ring.centre, route.front()), sweep, reach) &&
                       ring.radius >= 2;
                if (fits &&
                    norm(ring.centre - was.centre) + std::fabs(ring.radius - was.radius) < 0.25)
                    break;
            }
            if (!fits)
                continue;
            sweep = sweepOf(ring.centre, route);
            const double band = std::max(kCurveBand, ring.half + 1);
            if (sweep == 0 || std::fabs(sweep) > kArcSweepMost ||
                norm(ring.centre - a.centre) + std::fabs(ring.radius - a.radius) > kArcFits ||
                ring.rms > std::max(kCurveRms, kCurveRmsShare * ring.half) ||
                ring.black < kCurveBlackShare)
                continue;
            if (sidesStraighter(ring, points, members, m))
                continue;
            bool near = true;
            for (size_t q = 0; q <= m && near; ++q)
                near = std::fabs(norm(pointOf(points[q].first, points[q].second) - ring.centre) -
                                 ring.radius) <= band;
            const Vec far = along.front();
            near = near && std::fabs(norm(far - ring.centre) - ring.radius) <= band;
            if (!near)
                continue;
            const auto onto = [&](Vec p) {
                const Vec d = p - ring.centre;
                return ring.centre + (ring.radius / std::max(1e-9, norm(d))) * d;
            };
            const Vec from = onto(far);
            const Vec to = onto(pointOf(points[m].first, points[m].second));
            std::vector<int32_t> taken;
            for (size_t q = 1; q <= m; ++q)
                if (members[q] >= 0)
                    taken.push_back(members[q]);
            moveEnds(points[m], keyOfPoint(to), taken);
            moveEnds(farKey, keyOfPoint(from), {});
            for (size_t q = 0; q <= m; ++q)
                if (members[q] < 0) {
                    Round& o = rounds_[size_t(-1 - members[q])];
                    o.gone = true;
                    o.r->snapMark = R2V_SNAP_REPLACED;
                }
            makeRound(ring, false, sweep > 0 ? to : from, sweep > 0 ? from : to, taken);
            return true;
        }
        return false;
    }

    void makeRound(const Ring& ring, bool circle, Vec start, Vec end,
                   const std::vector<int32_t>& replaced)
    {
        V_record* r = newPageRecord(handle_, circle ? V_CIRCLE : V_ARC);
        r->width = widthWordOfHalf(ring.half);
        const Point c = keyOfPoint(ring.centre), a = keyOfPoint(start), b = keyOfPoint(end);
        r->ext.centreX = c.first;
        r->ext.centreY = c.second;
        r->ext.radius = int32_t(std::lround(ring.radius * kUnit));
        if (!circle) {
            r->ext.startX = a.first;
            r->ext.startY = a.second;
            r->ext.endX = b.first;
            r->ext.endY = b.second;
            arcEnds_.insert(a);
            arcEnds_.insert(b);
        }
        r->weight = uint16_t(std::min(65535.0, ring.radius));
        linkPageRecord(handle_, r);
        for (const int32_t j : replaced) {
            pieces_[size_t(j)].r->snapMark = R2V_SNAP_REPLACED;
            pieces_[size_t(j)].gone = true;
        }
        rounds_.push_back({r, pointOf(c.first, c.second), ring.radius, ring.half, circle,
                           pointOf(a.first, a.second), pointOf(b.first, b.second)});
        grid_.addRoundSlot();
        const Round& added = rounds_.back();
        const int count = std::clamp(int(2 * std::numbers::pi * added.radius / kCell) + 8, 8, 4096);
        const std::vector<Vec> points = added.points(count);
        for (size_t q = 0; q + 1 < points.size(); ++q)
            addToGrid(points[q], points[q + 1], -1 - int32_t(rounds_.size() - 1));
    }

    // Whether p lies within `band` of the arc's or circle's centre line,
    // within its sweep.
    static bool onRing(const Round& a, Vec p, double band)
    {
        const double d = norm(p - a.centre);
        if (std::fabs(d - a.radius) > band)
            return false;
        if (a.circle || norm(p - a.start) <= band || norm(p - a.end) <= band)
            return true;
        const auto fromEnd = [&](Vec q) {
            const double t = std::fmod(std::atan2(q.y - a.centre.y, q.x - a.centre.x) -
                                           std::atan2(a.end.y - a.centre.y, a.end.x - a.centre.x),
                                       2 * std::numbers::pi);
            return t < 0 ? t + 2 * std::numbers::pi : t;
        };
        return fromEnd(p) <= fromEnd(a.start);
    }

    // Half the ink's thickness across the piece, the median of up to nine
    // places along it; 0 when too few places are black. The width word is
    // the distance to the nearest white, which a ragged edge shortens.
    double measuredHalf(const Piece& o) const
    {
        const double length = o.length();
        if (!ink_ || length <= 0)
            return 0;
        const Vec u = (1 / length) * (o.end[1] - o.end[0]);
        const Vec n{-u.y, u.x};
        const double reach = 4 * maxHalf_ + 6;
        std::vector<double> thickness;
        const int places = std::clamp(int(length / 2), 1, 9);
        for (int k = 0; k < places; ++k) {
            const Vec p = o.end[0] + ((k + 0.5) / places * length) * u;
            if (!ink_.Black(p.x, p.y))
                continue;
            double across = 0;
            for (const double sign : {1.0, -1.0}) {
                // A quarter pixel a step: most steps stay in a pixel.
                R2vInk::Probe probe(ink_);
                double t = 0;
                while (t < reach &&
                       probe.Black(p.x + sign * (t + 0.25) * n.x, p.y + sign * (t + 0.25) * n.y))
                    t += 0.25;
                across += t;
            }
            thickness.push_back(across);
        }
        if (thickness.size() < 3)
            return 0;
        std::nth_element(thickness.begin(), thickness.begin() + thickness.size() / 2,
                         thickness.end());
        return thickness[thickness.size() / 2] / 2;
    }

    // Black every half pixel from a to b, within a pixel of the line, but
    // for nicks of kNick pixels each and kWhite pixels in all.
    bool inkAlong(Vec a, Vec b) const
    {
        if (!ink_)
            return false;
        const double length = norm(b - a);
        if (length <= 0)
            return true;
        const Vec n{-(b.y - a.y) / length, (b.x - a.x) / length};
        const int steps = std::max(1, int(std::ceil(length / 0.5)));
        const double most = raggedInk_ ? kWhiteRagged : kWhite,
                     longest = raggedInk_ ? kNickRagged : kNick;
        double white = 0, nick = 0;
        for (int k = 0; k <= steps; ++k) {
            const Vec p = a + (double(k) / steps) * (b - a);
            bool found = false;
            for (const double o : {0.0, 0.5, -0.5, 1.0, -1.0})
                found = found || ink_.Black(p.x + o * n.x, p.y + o * n.y);
            if (found) {
                nick = 0;
                continue;
            }
            white += length / steps;
            nick += length / steps;
            if (white > most || nick > longest)
                return false;
        }
        return true;
    }

    // Whether piece o lies wholly within the stroke of the chain's line
    // (at, dir) between t0 and t1 (a band's width beyond each): a spur or
    // a notch.
    bool onStroke(const Chain& c, Vec at, Vec dir, double t0, double t1, const Piece& o) const
    {
        if (o.dashed || o.length() > longestSpur(c.half))
            return false;
        const double band = bandOf(c.half);
        for (const Vec p : o.end) {
            const double t = dot(p - at, dir);
            if (std::fabs(cross(dir, p - at)) > band || t < t0 - band || t > t1 + band)
                return false;
        }
        return true;
    }

    // Whether an arc or a circle lies wholly within the stroke there: a
    // small loop the ragged edge made. A dot is three pixels at least.
    bool onStroke(const Chain& c, Vec at, Vec dir, double t0, double t1, const Round& a) const
    {
        if (a.radius >= 3 && a.circle)
            return false;
        if (a.radius > bandOf(c.half) + 1)
            return false;
        const double band = bandOf(c.half);
        for (const Vec p : a.points(16)) {
            const double t = dot(p - at, dir);
            if (std::fabs(cross(dir, p - at)) > band || t < t0 - band || t > t1 + band)
                return false;
        }
        return true;
    }

    // Whether a third stroke leaves the chain's line (at, dir) between
    // its places t0 and t1; the spurs met there are added to `spurs`.
    bool junctionAt(const Chain& c, int32_t candidate, Vec at, Vec dir, double tA, double tB,
                    std::vector<int32_t>& spurs) const
    {
        const Vec mid = at + (0.5 * (tA + tB)) * dir;
        const double radius = 0.5 * (tB - tA) + 4 * maxHalf_ + 8;
        int stemSides = 0; // bits 1 and 2: stems seen on either side
        const bool longBeyond = pieces_[size_t(candidate)].length() > longestSpur(c.half);
        for (const int32_t id : grid_.near(mid, radius)) {
            if (id < 0) {
                const Round& a = rounds_[size_t(-1 - id)];
                if (a.gone || has(c, id))
                    continue;
                if (onStroke(c, at, dir, tA, tB, a)) {
                    spurs.push_back(id);
                    continue;
                }
                // Any of it within its own half width and a pixel and a
                // half of the break, and on the stroke.
                const double along = a.half + 1.5, lateral = c.half + a.half + 2;
                const int count = std::clamp(int(2 * std::numbers::pi * a.radius), 16, 4096);
                for (const Vec p : a.points(count)) {
                    const double t = dot(p - at, dir);
                    if (t >= tA - along && t <= tB + along &&
                        std::fabs(cross(dir, p - at)) <= lateral)
                        return true;
                }
                continue;
            }
            if (id == candidate || has(c, id))
                continue;
            const Piece& o = pieces_[size_t(id)];
            const double lo = o.length();
            if (o.gone || lo <= 0)
                continue;
            if (o.chain < 0 && onStroke(c, at, dir, tA, tB, o)) {
                spurs.push_back(id);
                continue;
            }
            const double along = o.half + 1.5, lateral = c.half + o.half + 2;
            const Vec u = (1 / lo) * (o.end[1] - o.end[0]);
            const double sine = cross(dir, u);
            bool here = false;
            if (std::fabs(dot(u, dir)) >= kAlongside) {
                // A stroke alongside meets this one only where it ends.
                for (const Vec p : o.end) {
                    const double t = dot(p - at, dir);
                    here = here || (t >= tA - along && t <= tB + along &&
                                    std::fabs(cross(dir, p - at)) <= lateral);
                }
            } else {
                // Where its line crosses the chain's: there, and reaching
                // the stroke (a stem stopped short of its bar).
                const double lambda = -cross(dir, o.end[0] - at) / sine;
                const Vec x = o.end[0] + lambda * u;
                const double t = dot(x - at, dir);
                const double slack = along / std::fabs(sine);
                here = t >= tA - slack && t <= tB + slack &&
                       toSegment(x, o.end[0], o.end[1]) * std::fabs(sine) <= lateral;
                // On a ragged page a stem ending on the stroke from one
                // side is a T's: its bar goes on through. The thinning of
                // a ragged bar leaves a break at every stem, which a clean
                // bar's does not. A piece no longer than a spur past a
                // corner may be a drawn tick.
                if (here && raggedInk_ && longBeyond) {
                    const double c0 = cross(dir, o.end[0] - at), c1 = cross(dir, o.end[1] - at);
                    const bool in0 = std::fabs(c0) <= lateral, in1 = std::fabs(c1) <= lateral;
                    if (in0 != in1) {
                        stemSides |= (in0 ? c1 : c0) > 0 ? 1 : 2;
                        continue;
                    }
                }
            }
            if (here)
                return true;
        }
        // Stems from both sides: a crossing, which keeps its break.
        return stemSides == 3;
    }

    // Grows the chain at its end k (0: the start, against dir); true when
    // a piece was added.
    bool grow(Chain& c, int k)
    {
        double t0, t1;
        span(c, t0, t1);
        const Vec out = k ? c.dir : -1.0 * c.dir;
        const Vec end = c.at + (k ? t1 : t0) * c.dir;
        const double reach = longestGap(c.half) + (raggedInk_ ? kGapRaggedMore : 0);
        const double tolerance = toleranceOf(c.half);
        struct Option {
            double gap;
            int32_t j;
        };
        std::vector<Option> options;
        for (const int32_t j : grid_.near(end, reach + c.half)) {
            if (j < 0 || has(c, j))
                continue;
            const Piece& o = pieces_[size_t(j)];
            if (o.gone || o.dashed)
                continue;
            const double s0 = dot(o.end[0] - end, out), s1 = dot(o.end[1] - end, out);
            const double nearS = std::min(s0, s1), farS = std::max(s0, s1);
            if (farS <= 0.5 || nearS > reach)
                continue;
            // Near the chain's line now (it turns a little at most).
            if (std::fabs(cross(c.dir, o.end[0] - c.at)) > 2 * tolerance + 1 ||
                std::fabs(cross(c.dir, o.end[1] - c.at)) > 2 * tolerance + 1)
                continue;
            if (o.length() > kLikeWidths * c.half) {
                const double half = halfWidth(j);
                if (std::fabs(half - c.half) > std::max(1.0, kLikeShare * c.half))
                    continue;
            }
            options.push_back({nearS, j});
        }
        std::sort(options.begin(), options.end(), [](const Option& a, const Option& b) {
            return a.gap < b.gap || (a.gap == b.gap && a.j < b.j);
        });
        for (const Option& option : options) {
            const Piece& o = pieces_[size_t(option.j)];
            Chain trial = c;
            trial.members.push_back(option.j);
            trial.sums.add(o.end[0], o.end[1]);
            trial.sums.line(trial.at, trial.dir);
            // The fit's way round is arbitrary (a vertical stroke's flips
            // with the sign of a rounding error); the chain's ends are
            // told apart along its own way.
            if (dot(trial.dir, c.dir) < 0)
                trial.dir = -1.0 * trial.dir;
            if (!fits(trial, trial.at, trial.dir))
                continue;
            // The break on the new line: from the chain's end to the piece's
            // near end (or the other way round when they overlap).
            const double tEnd = dot(end - trial.at, trial.dir);
            const double ta = dot(o.end[0] - trial.at, trial.dir);
            const double tb = dot(o.end[1] - trial.at, trial.dir);
            const double tNear = k ? std::min(ta, tb) : std::max(ta, tb);
            const double gap = k ? tNear - tEnd : tEnd - tNear;
            if (gap > 0.5 && !inkAlong(trial.at + tEnd * trial.dir, trial.at + tNear * trial.dir))
                continue;
            std::vector<int32_t> spurs;
            if (junctionAt(trial, option.j, trial.at, trial.dir, std::min(tEnd, tNear),
                           std::max(tEnd, tNear), spurs))
                continue;
            for (const int32_t s : spurs)
                if (!has(trial, s))
                    trial.absorbed.push_back(s);
            c = std::move(trial);
            return true;
        }
        return false;
    }

    bool chainFrom(int32_t seed)
    {
        Piece& s = pieces_[size_t(seed)];
        s.chain = seed;
        // A chain starts from a piece straight for five widths: short
        // pieces alone may follow a curve. The ink's width is only ever
        // wider than the record's, so a piece too short for the one needs
        // no measure.
        if (s.length() < kSeedWidths * s.half)
            return false;
        Chain c{seed, std::max(s.half, measuredHalf(s)), {seed}, {}, {}, {}, {}};
        if (s.length() < kSeedWidths * c.half)
            return false;
        c.sums.add(s.end[0], s.end[1]);
        c.sums.line(c.at, c.dir);
        for (int k = 0; k < 2; ++k)
            while (grow(c, k)) {}
        if (c.members.size() < 2)
            return false;
        if (!finish(c))
            return false;
        for (const int32_t j : c.members)
            pieces_[size_t(j)].chain = seed;
        for (const int32_t j : c.absorbed)
            if (j >= 0)
                pieces_[size_t(j)].chain = seed;
        return true;
    }

    // The joined line written into the seed's record; false (nothing
    // changed) when an end an arc holds leaves a piece off the line.
    bool finish(Chain& c)
    {
        // The members' ends farthest along each way, as recorded.
        struct Extreme {
            int32_t piece = -1;
            int e = 0;
            double t = 0;
        } ends[2];
        for (const int32_t j : c.members)
            for (int e = 0; e < 2; ++e) {
                const double t = dot(pieces_[size_t(j)].end[e] - c.at, c.dir);
                if (ends[0].piece < 0 || t < ends[0].t)
                    ends[0] = {j, e, t};
                if (ends[1].piece < 0 || t > ends[1].t)
                    ends[1] = {j, e, t};
            }
        Point to[2];
        for (int k = 0; k < 2; ++k) {
            const V_record* r = pieces_[size_t(ends[k].piece)].r;
            const Point was = keyOf(r, ends[k].e);
            if (arcEnds_.count(was)) {
                to[k] = was;
            } else {
                const Vec p = c.at + ends[k].t * c.dir;
                to[k] = {int32_t(std::lround(p.x * kUnit)), int32_t(std::lround(p.y * kUnit))};
            }
        }
        const Vec a = pointOf(to[0].first, to[0].second), b = pointOf(to[1].first, to[1].second);
        const double length = norm(b - a);
        if (length <= 0 || !fits(c, a, (1 / length) * (b - a)))
            return false;
        // Lines that shared a moved end go with it.
        for (int k = 0; k < 2; ++k) {
            const Point was = keyOf(pieces_[size_t(ends[k].piece)].r, ends[k].e);
            if (was == to[k])
                continue;
            for (const auto& [j, e] : lineEnds_[was]) {
                Piece& o = pieces_[size_t(j)];
                if (has(c, j) || o.gone)
                    continue;
                if (e)
                    V_Set_end(o.r, to[k].first, to[k].second);
                else
                    V_Set_start(o.r, to[k].first, to[k].second);
                o.end[e] = pointOf(to[k].first, to[k].second);
                lineEnds_[to[k]].push_back({j, e});
            }
        }
        V_record* r = pieces_[size_t(c.seed)].r;
        // The seed keeps its way round.
        const bool forward =
            dot(pieces_[size_t(c.seed)].end[1] - pieces_[size_t(c.seed)].end[0], c.dir) >= 0;
        const Point& start = forward ? to[0] : to[1];
        const Point& finish = forward ? to[1] : to[0];
        V_Set_start(r, start.first, start.second);
        V_Set_end(r, finish.first, finish.second);
        r->ext.centreX = int32_t((int64_t(start.first) + finish.first) / 2);
        r->ext.centreY = int32_t((int64_t(start.second) + finish.second) / 2);
        const double dx = double(start.first) - finish.first,
                     dy = double(start.second) - finish.second;
        const double d = std::max(1e-9, std::hypot(dx, dy));
        r->ext.dirX = int16_t(std::lround(dx / d * 32767));
        r->ext.dirY = int16_t(std::lround(dy / d * 32767));
        Piece& s = pieces_[size_t(c.seed)];
        s.end[0] = pointOf(start.first, start.second);
        s.end[1] = pointOf(finish.first, finish.second);
        lineEnds_[start].push_back({c.seed, 0});
        lineEnds_[finish].push_back({c.seed, 1});
        addToGrid(a, b, c.seed);
        for (const std::vector<int32_t>* list : {&c.members, &c.absorbed})
            for (const int32_t j : *list)
                if (j < 0) {
                    Round& round = rounds_[size_t(-1 - j)];
                    round.r->snapMark = R2V_SNAP_REPLACED;
                    round.gone = true;
                } else if (j != c.seed) {
                    pieces_[size_t(j)].r->snapMark = R2V_SNAP_REPLACED;
                    pieces_[size_t(j)].gone = true;
                }
        return true;
    }

    VrDatabaseHandle* handle_;
    const R2vInk& ink_;
    std::vector<Piece> pieces_;
    std::vector<double> halves_; // by piece, measured when first asked (-1)
    std::vector<Round> rounds_;
    std::map<Point, std::vector<std::pair<int32_t, int>>> lineEnds_;
    std::set<Point> arcEnds_;
    std::map<Point, std::vector<size_t>> arcAt_; // live arcs by their ends
    Grid grid_;
    // Every segment given to grid_, in order: a piece stays in the cells
    // of the segments it had before a chain moved its ends.
    struct Added {
        Vec a, b;
        int32_t value;
    };
    std::vector<Added> added_;
    double maxHalf_ = 0;
    bool ragged_ = false; // raggedPage(), once the curves are refitted
    // raggedPage() before any piece is joined: the joining's own measure.
    bool raggedInk_ = false;
};

} // namespace

int r2vJoinStrokePieces(VrDatabaseHandle* handle, const R2vInk& ink)
{
    if (!handle || !handle->objects)
        return 0;
    return Join(handle, ink).run();
}
