// The pieces of ragged strokes tidied; see r2v_pieces.h.
#include "r2vtool/r2v_pieces.h"

#include "r2vtool/r2v_dots.h"

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_error.h"
#include "r2vtool/r2v_plane.h"
#include "r2vtool/r2v_promote.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using namespace r2v;

constexpr double kSameWay = 0.93969; // cos 20 degrees: pieces that do not fold back
constexpr double kCoincide = 0.25;   // pixels
constexpr double kCell = 16;         // pixels, of the end and line grids
constexpr double kAlong = 3;         // pixels: a restored stretch beside its stroke's result
constexpr double kFilletRms = 0.6;   // pixels: the most a fillet's ink may stray from its circle
constexpr double kCornerArcWidths = 2.5; // stroke widths: the largest arc a square corner rounds to
constexpr double kClearAngle = 0.819;    // sin 55 degrees: the sides of a corner, not a bend
constexpr double kCornerTurn = 0.866;    // sin 60 degrees: the least turn of a square's corner
constexpr double kPolygonTurn = 0.643;   // sin 40 degrees: the least turn of a polygon's corner
constexpr double kPolygonRadius = 24;    // pixels: the largest arc a polygon's sides merge into
constexpr double kPolygonFollow = 0.6;   // sides that follow the ink this much closer than a circle
constexpr double kApexAngle = 0.819;     // cos 35 degrees: strokes whose ink merges towards an apex
constexpr double kApexFan = 0.5;    // cos 60 degrees: an apex's lines as its branching bends them
constexpr double kApexStem = 0.978; // cos 12 degrees: a V's merged stem along its bisector

struct Line {
    V_record* r; // null: a stretch restored, no record yet
    Vec end[2];
    double half; // half the stroke width, pixels
    bool dashed;
    bool alive = true;
    bool changed = false;

    double length() const { return norm(end[1] - end[0]); }
};

void hide(V_record* r)
{
    r->snapMark = R2V_SNAP_REPLACED;
}

double halfOf(const V_record* r)
{
    return std::max(0.5, r->width / 10.0); // the width word is twice the centre distance
}

int64_t cellKey(int64_t cx, int64_t cy)
{
    return (cx << 32) ^ (cy & 0xffffffff);
}

// Entries by grid cell; an entry may be stale (its owner moved or died),
// so every lookup checks what it finds. The cells of the box given to
// cover() are found through a table, the others through a hash: the lines'
// spans fill many cells each, and a lookup per cell in a hash cost more
// than all the rest of the tidying. A cell's entries sit in a chain of
// small blocks from a few large pages, in the order they came: a list of
// its own per cell cost an allocation each, and the three passes' grids
// held tens of thousands of them.
class Grid {
public:
    void cover(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
    {
        if (x1 < x0 || y1 < y0 || (x1 - x0 + 1) * (y1 - y0 + 1) > (int64_t(1) << 22))
            return;
        x0_ = x0;
        y0_ = y0;
        columns_ = x1 - x0 + 1;
        rows_ = y1 - y0 + 1;
        index_.assign(size_t(columns_ * rows_), -1);
    }
    void add(Vec p, int32_t value) { push(cell(cellOf(p.x), cellOf(p.y)), value); }
    void addSpan(Vec a, Vec b, double margin, int32_t value)
    {
        const auto x0 = int64_t(std::floor((std::min(a.x, b.x) - margin) / kCell));
        const auto x1 = int64_t(std::floor((std::max(a.x, b.x) + margin) / kCell));
        const auto y0 = int64_t(std::floor((std::min(a.y, b.y) - margin) / kCell));
        const auto y1 = int64_t(std::floor((std::max(a.y, b.y) + margin) / kCell));
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x)
                push(cell(x, y), value);
    }
    template <class F>
    void near(Vec p, double radius, F&& f) const
    {
        (void)any(p, radius, [&](int32_t v) {
            f(v);
            return false;
        });
    }
    // Whether f holds for some entry of the cells within `radius` of p;
    // the walk stops at the first.
    template <class F>
    bool any(Vec p, double radius, F&& f) const
    {
        const auto x0 = int64_t(std::floor((p.x - radius) / kCell));
        const auto x1 = int64_t(std::floor((p.x + radius) / kCell));
        const auto y0 = int64_t(std::floor((p.y - radius) / kCell));
        const auto y1 = int64_t(std::floor((p.y + radius) / kCell));
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x)
                for (int32_t b = find(x, y); b >= 0; b = blockAt(b).next) {
                    const Block& block = blockAt(b);
                    for (int32_t k = 0; k < block.count; ++k)
                        if (f(block.values[k]))
                            return true;
                }
        return false;
    }

    // The entries of the cells within `radius` of p, gathered again only
    // when those cells change: a walk along a stroke stays in the same
    // cells for many steps.
    struct Cache {
        int64_t x0 = 1, x1 = 0, y0 = 0, y1 = 0;
        std::vector<int32_t> values;
    };
    const std::vector<int32_t>& nearCached(Vec p, double radius, Cache& cache) const
    {
        const auto x0 = int64_t(std::floor((p.x - radius) / kCell));
        const auto x1 = int64_t(std::floor((p.x + radius) / kCell));
        const auto y0 = int64_t(std::floor((p.y - radius) / kCell));
        const auto y1 = int64_t(std::floor((p.y + radius) / kCell));
        if (x0 != cache.x0 || x1 != cache.x1 || y0 != cache.y0 || y1 != cache.y1) {
            cache.x0 = x0;
            cache.x1 = x1;
            cache.y0 = y0;
            cache.y1 = y1;
            cache.values.clear();
            near(p, radius, [&](int32_t v) { cache.values.push_back(v); });
        }
        return cache.values;
    }

private:
    static constexpr int32_t kBlock = 6;
    struct Block { // set when taken: a page is left as allocated
        int32_t next, count;
        int32_t values[kBlock];
    };
    struct Chain {
        int32_t first = -1, last = -1;
    };

    static int64_t cellOf(double v) { return int64_t(std::floor(v / kCell)); }
    bool inside(int64_t x, int64_t y) const
    {
        return x >= x0_ && y >= y0_ && x - x0_ < columns_ && y - y0_ < rows_;
    }
    // The cell's chain, made when missing.
    int32_t cell(int64_t x, int64_t y)
    {
        int32_t& k = inside(x, y) ? index_[size_t((y - y0_) * columns_ + (x - x0_))]
                                  : outside_.try_emplace(cellKey(x, y), -1).first->second;
        if (k < 0) {
            k = int32_t(chains_.size());
            chains_.emplace_back();
        }
        return k;
    }
    void push(int32_t c, int32_t value)
    {
        Chain& chain = chains_[size_t(c)];
        if (chain.last < 0 || blockAt(chain.last).count == kBlock) {
            const int32_t b = blockCount_++;
            if (size_t(b) >> kPageBits == pages_.size())
                pages_.push_back(std::make_unique_for_overwrite<Block[]>(size_t(1) << kPageBits));
            blockAt(b).next = -1;
            blockAt(b).count = 0;
            (chain.last < 0 ? chain.first : blockAt(chain.last).next) = b;
            chain.last = b;
        }
        Block& block = blockAt(chain.last);
        block.values[block.count++] = value;
    }
    // The first block of the cell's chain, or -1.
    int32_t find(int64_t x, int64_t y) const
    {
        int32_t k = -1;
        if (inside(x, y)) {
            k = index_[size_t((y - y0_) * columns_ + (x - x0_))];
        } else if (!outside_.empty()) {
            const auto it = outside_.find(cellKey(x, y));
            k = it == outside_.end() ? -1 : it->second;
        }
        return k < 0 ? -1 : chains_[size_t(k)].first;
    }
    int64_t x0_ = 0, y0_ = 0, columns_ = 0, rows_ = 0;
    std::vector<int32_t> index_; // by cell of the covered box: into chains_, or -1
    std::vector<Chain> chains_;
    // The blocks in pages of 1024 (32 KB): one array grown by doubling
    // took fresh pages from the system at every step past the allocator's
    // mapping threshold, in each of the three passes.
    static constexpr int32_t kPageBits = 10;
    static constexpr size_t kInPage = (size_t(1) << kPageBits) - 1;
    Block& blockAt(int32_t b) { return pages_[size_t(b) >> kPageBits][size_t(b) & kInPage]; }
    const Block& blockAt(int32_t b) const
    {
        return pages_[size_t(b) >> kPageBits][size_t(b) & kInPage];
    }
    std::vector<std::unique_ptr<Block[]>> pages_;
    int32_t blockCount_ = 0;
    std::unordered_map<int64_t, int32_t> outside_; // into chains_
};

class Tidy {
public:
    Tidy(VrDatabaseHandle* handle, const R2vInk& ink, const std::vector<R2vTracedPiece>* traced)
        : handle_(handle), ink_(ink), traced_(traced)
    {
        vrIterateBegin(handle, V_MASK_LINES);
        while (V_record* r = vrIterateNext())
            if (reported(r))
                lines_.push_back({r,
                                  {{r->ext.startX / kUnit, r->ext.startY / kUnit},
                                   {r->ext.endX / kUnit, r->ext.endY / kUnit}},
                                  halfOf(r),
                                  r->snapMark != 0});
        V_Iterate_end();
        vrIterateBegin(handle, V_MASK_ARCS);
        while (V_record* r = vrIterateNext())
            if (reported(r))
                arcs_.push_back(r);
        V_Iterate_end();
        vrIterateBegin(handle, V_MASK_CIRCLES);
        while (V_record* r = vrIterateNext())
            if (reported(r))
                circles_.push_back(r);
        V_Iterate_end();
        roundRecords_ = arcs_;
        roundRecords_.insert(roundRecords_.end(), circles_.begin(), circles_.end());
        // The spans' table covers the lines' box and a few cells round it
        // (the ends and the rounds fill few cells: a hash holds them in
        // less memory, and a table of the box for each, made afresh by each
        // pass, cost more in fresh pages than the hash in lookups).
        if (!lines_.empty()) {
            Vec low = lines_[0].end[0], high = low;
            for (const Line& l : lines_)
                for (const Vec p : l.end) {
                    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
                    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
                }
            const auto cells = [](double v) { return int64_t(std::floor(v / kCell)); };
            spans_.cover(cells(low.x) - 4, cells(low.y) - 4, cells(high.x) + 4, cells(high.y) + 4);
        }
        for (size_t i = 0; i < lines_.size(); ++i) {
            maxHalf_ = std::max(maxHalf_, lines_[i].half);
            for (int e = 0; e < 2; ++e)
                ends_.add(lines_[i].end[e], endId(int32_t(i), e));
            spans_.addSpan(lines_[i].end[0], lines_[i].end[1], 0, int32_t(i));
        }
        for (const V_record* a : arcs_) {
            arcEnds_.push_back({a->ext.startX / kUnit, a->ext.startY / kUnit});
            arcEnds_.push_back({a->ext.endX / kUnit, a->ext.endY / kUnit});
        }
        for (size_t k = 0; k < arcEnds_.size(); ++k)
            ends_.add(arcEnds_[k], -1 - int32_t(k));
    }

    void run()
    {
        dropShortAndDuplicateLines();
        dropSpurs();
        dropLinesOnOthers();
        const size_t reported = lines_.size();
        restoreUncovered();
        joinRestored(reported);
        joinPieces();
        dropShortRestored(reported);
        closeBareEnds();
        closeCorners();
        dropShortAndDuplicateLines(); // ends moved onto others' may coincide
        dropDuplicateRounds(arcs_, true);
        dropDuplicateRounds(circles_, false);
        write();
    }

    void runFillets()
    {
        squareCornerArcs();
        splitCorneredArcs();
        splitPolygonArcs();
        roundFillets();
        meetAtInkCorners();
        write();
    }

    void runStrokeEnds()
    {
        indexRounds();
        reachApexes();
        reachStrokeEnds();
        write();
    }

private:
    void write()
    {
        for (Line& l : lines_) {
            if (!l.r) {
                if (l.alive)
                    makeRecord(l);
            } else if (!l.alive) {
                hide(l.r);
            } else if (l.changed) {
                V_Set_start(l.r, int32_t(std::lround(l.end[0].x * kUnit)),
                            int32_t(std::lround(l.end[0].y * kUnit)));
                V_Set_end(l.r, int32_t(std::lround(l.end[1].x * kUnit)),
                          int32_t(std::lround(l.end[1].y * kUnit)));
            }
        }
    }

    static int32_t endId(int32_t line, int e) { return 2 * line + e; }

    // The point of an end entry, or false when it is stale.
    bool endPoint(int32_t id, Vec& p) const
    {
        if (id < 0) {
            const size_t k = size_t(-1 - id);
            p = arcEnds_[k];
            return reported(arcs_[k / 2]);
        }
        const Line& l = lines_[size_t(id / 2)];
        if (!l.alive)
            return false;
        p = l.end[id % 2];
        return true;
    }

    // Ends within `radius` of p other than those of lines a and b.
    int endsNear(Vec p, double radius, int32_t a, int32_t b) const
    {
        int n = 0;
        std::vector<int32_t> seen;
        ends_.near(p, radius, [&](int32_t id) {
            Vec q;
            if ((id >= 0 && (id / 2 == a || id / 2 == b)) || !endPoint(id, q) ||
                norm(q - p) > radius)
                return;
            if (std::find(seen.begin(), seen.end(), id) != seen.end())
                return;
            seen.push_back(id);
            ++n;
        });
        return n;
    }

    void dropShortAndDuplicateLines()
    {
        std::unordered_map<int64_t, std::vector<int32_t>> byEnds;
        const auto q = [](double v) { return int64_t(std::lround(v / kCoincide)); };
        for (size_t i = 0; i < lines_.size(); ++i) {
            Line& l = lines_[i];
            if (l.length() < kCoincide) {
                l.alive = false;
                continue;
            }
            // Keyed by the ends in a fixed order, so either direction meets.
            Vec a = l.end[0], b = l.end[1];
            if (a.x > b.x || (a.x == b.x && a.y > b.y))
                std::swap(a, b);
            const int64_t key = cellKey(q(a.x) * 65599 + q(a.y), q(b.x) * 65599 + q(b.y));
            auto& same = byEnds[key];
            const bool twice = std::any_of(same.begin(), same.end(), [&](int32_t j) {
                const Line& m = lines_[size_t(j)];
                return m.dashed == l.dashed && ((norm(m.end[0] - l.end[0]) <= kCoincide &&
                                                 norm(m.end[1] - l.end[1]) <= kCoincide) ||
                                                (norm(m.end[0] - l.end[1]) <= kCoincide &&
                                                 norm(m.end[1] - l.end[0]) <= kCoincide));
            });
            if (twice)
                l.alive = false;
            else
                same.push_back(int32_t(i));
        }
    }

    void dropSpurs()
    {
        for (size_t i = 0; i < lines_.size(); ++i) {
            Line& s = lines_[i];
            if (!s.alive || s.dashed)
                continue;
            const double length = s.length();
            int freeEnd = -1;
            for (int e = 0; e < 2; ++e)
                if (endsNear(s.end[e], 1, int32_t(i), int32_t(i)) == 0)
                    freeEnd = e;
            if (freeEnd < 0)
                continue;
            bool spur = false;
            // A line whose stroke holds s passes near s's first end, so it
            // is listed in the cells there.
            spans_.near(s.end[0], std::min(kCell, maxHalf_ + 1.5), [&](int32_t j) {
                const Line& o = lines_[size_t(j)];
                if (spur || size_t(j) == i || !o.alive || o.length() <= length)
                    return;
                const double reach = o.half + 1.5;
                spur = toSegment(s.end[0], o.end[0], o.end[1]) <= reach &&
                       toSegment(s.end[1], o.end[0], o.end[1]) <= reach;
            });
            if (spur)
                s.alive = false;
        }
    }

    void dropLinesOnOthers()
    {
        for (size_t i = 0; i < lines_.size(); ++i) {
            Line& s = lines_[i];
            if (!s.alive)
                continue;
            const double length = s.length();
            bool on = false;
            spans_.near(s.end[0], std::min(kCell, maxHalf_ + 1.5), [&](int32_t j) {
                const Line& o = lines_[size_t(j)];
                if (on || size_t(j) == i || !o.alive || o.dashed != s.dashed)
                    return;
                const double ol = o.length();
                if (ol < length || (ol == length && size_t(j) > i))
                    return;
                const double tolerance = std::max(1.0, 2 * o.half / 3);
                const Vec u{(o.end[1].x - o.end[0].x) / ol, (o.end[1].y - o.end[0].y) / ol};
                on = true;
                for (const Vec p : s.end) {
                    const double t = dot(p - o.end[0], u);
                    on = on && toLine(p, o.end[0], o.end[1]) <= tolerance && t >= -tolerance &&
                         t <= ol + tolerance;
                }
            });
            if (on)
                s.alive = false;
        }
    }

    // How far apart the near ends of two pieces of a stroke may lie: a nick
    // through a thin stroke leaves a gap of a few widths.
    static double reachOf(double half) { return 6 * half + 3; }

    bool black(double x, double y) const { return ink_.Black(x, y); }

    // Black all along from a to b, each step within a pixel of the line (a
    // nick may take one side of a thin stroke), but for white of at most
    // `white` pixels in all: two nicks facing each other cut a thin stroke,
    // and no dashing leaves a gap that short.
    bool inkAlong(Vec a, Vec b, double white) const
    {
        if (!ink_)
            return false;
        const double length = norm(b - a);
        const Vec n{-(b.y - a.y) / length, (b.x - a.x) / length};
        const int steps = std::max(1, int(std::ceil(length / 0.5)));
        for (int k = 0; k <= steps; ++k) {
            const double t = double(k) / steps;
            const Vec p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            bool found = false;
            for (const double o : {0.0, 0.5, -0.5, 1.0, -1.0})
                found = found || black(p.x + o * n.x, p.y + o * n.y);
            if (!found && (white -= length / steps) < 0)
                return false;
        }
        return true;
    }

    // Joins line i's end e with a piece of the same stroke; true when it did.
    bool joinAt(int32_t i, int e)
    {
        Line& l = lines_[size_t(i)];
        const Vec near = l.end[e], far = l.end[1 - e];
        const double li = norm(near - far);
        if (li < kCoincide)
            return false;
        const Vec u{(near.x - far.x) / li, (near.y - far.y) / li};
        int32_t best = -1;
        // Pieces of one stroke have like widths.
        ends_.near(near, reachOf(std::min(maxHalf_, 2 * l.half + 2)), [&](int32_t id) {
            if (best >= 0 || id < 0 || id / 2 == i)
                return;
            Line& o = lines_[size_t(id / 2)];
            if (!o.alive || o.dashed != l.dashed)
                return;
            const int f = id % 2;
            const Vec other = o.end[f], otherFar = o.end[1 - f];
            const double lo = norm(other - otherFar);
            if (lo < kCoincide)
                return;
            const Vec v{(other.x - otherFar.x) / lo, (other.y - otherFar.y) / lo};
            if (dot(u, v) > -kSameWay)
                return;
            const double half = std::max(l.half, o.half);
            const double reach = reachOf(half);
            const double gap = dot(other - near, u);
            if (norm(other - near) > reach && gap > reach)
                return;
            if (gap > reach || gap < -lo)
                return;
            const double tolerance = std::max(1.0, 2 * half / 3);
            // Both near ends on the line the two pieces would make.
            if (toLine(other, far, otherFar) > tolerance || toLine(near, far, otherFar) > tolerance)
                return;
            if (endsNear(near, reach, i, id / 2) || endsNear(other, reach, i, id / 2))
                return;
            if (gap > kCoincide && !inkAlong(near, other, std::max(3.0, 2 * half)))
                return;
            best = id;
        });
        if (best < 0)
            return false;
        Line& o = lines_[size_t(best / 2)];
        l.end[e] = o.end[1 - best % 2];
        l.half = std::max(l.half, o.half);
        l.changed = true;
        o.alive = false;
        ends_.add(l.end[e], endId(i, e));
        spans_.addSpan(l.end[0], l.end[1], 0, i);
        return true;
    }

    void joinPieces()
    {
        for (size_t i = 0; i < lines_.size(); ++i)
            for (int e = 0; e < 2; ++e)
                while (lines_[i].alive && joinAt(int32_t(i), e)) {}
    }

    // A line end that nothing shares, stopped short of another line it
    // runs into (a corner or a T whose joint a ragged edge broke): the end
    // goes on to where it crosses the other, when that lies ahead within a
    // width and three pixels, on the other line (within a pixel of its
    // span: a corner whose two lines both stop short is left, since the
    // ink cannot tell it from a chamfer), the lines meet at 35 degrees or
    // more and ink runs there. The other line's end goes there too when it
    // is as bare and as near; a line met in its middle keeps its ends.
    void closeBareEnds()
    {
        for (size_t i = 0; i < lines_.size(); ++i)
            for (int e = 0; e < 2; ++e) {
                Line& l = lines_[i];
                if (!l.alive || l.dashed)
                    continue;
                const Vec end = l.end[e], far = l.end[1 - e];
                const double length = norm(end - far);
                if (length < kCoincide || endsNear(end, 1, int32_t(i), int32_t(i)) > 0)
                    continue;
                const Vec u{(end.x - far.x) / length, (end.y - far.y) / length};
                const double reach = 2 * l.half + 3;
                int32_t best = -1;
                Vec bestAt{0, 0};
                double bestGap = reach;
                spans_.near(end, reach, [&](int32_t j) {
                    const Line& o = lines_[size_t(j)];
                    if (size_t(j) == i || !o.alive || o.dashed)
                        return;
                    const Vec d = o.end[1] - o.end[0];
                    const double lo = norm(d);
                    if (lo < kCoincide)
                        return;
                    const Vec v{d.x / lo, d.y / lo};
                    const double cross = u.x * v.y - u.y * v.x;
                    if (std::fabs(cross) < 0.574) // 35 degrees
                        return;
                    // end + t u = o.end[0] + s v
                    const Vec w = o.end[0] - end;
                    const double t = (w.x * v.y - w.y * v.x) / cross;
                    const double sOn = (w.x * u.y - w.y * u.x) / cross;
                    const double slack = 1;
                    if (t < 0.5 || t > bestGap || sOn < -slack || sOn > lo + slack)
                        return;
                    const Vec at{end.x + t * u.x, end.y + t * u.y};
                    if (!inkAlong(end, at, 1))
                        return;
                    best = j;
                    bestAt = at;
                    bestGap = t;
                });
                if (best < 0)
                    continue;
                Line& o = lines_[size_t(best)];
                const double lo = norm(o.end[1] - o.end[0]);
                for (int f = 0; f < 2; ++f) {
                    // The other line's end nearest the crossing follows when
                    // bare and within reach; inside its span it stays.
                    const Vec oe = o.end[f];
                    if (norm(oe - bestAt) <= 2 * o.half + 3 && norm(o.end[1 - f] - bestAt) > lo &&
                        endsNear(oe, 1, best, best) == 0 && inkAlong(oe, bestAt, 1)) {
                        o.end[f] = bestAt;
                        o.changed = true;
                        ends_.add(bestAt, endId(best, f));
                    }
                }
                l.end[e] = bestAt;
                l.changed = true;
                ends_.add(bestAt, endId(int32_t(i), e));
            }
    }

    // Whether a reported line, arc or circle passes within the wider half
    // width and a pixel and a half of p; within three pixels when it runs
    // the way u does (within 20 degrees): a stretch beside a result of its
    // own stroke is that result, off by the fit of a ragged edge.
    bool covered(Vec p, Vec u, double half) const
    {
        const auto reach = [&](double otherHalf, Vec v) {
            return std::max(half, otherHalf) + (std::fabs(dot(u, v)) >= kSameWay ? kAlong : 1.5);
        };
        // The cells are walked in place and left at the first result that
        // covers p: the points asked for jump from piece to piece, so
        // gathering the cells' entries first was mostly done afresh.
        const auto onLine = [&](int32_t j) {
            const Line& o = lines_[size_t(j)];
            if (!o.alive || !o.r)
                return false;
            const Measure& m = measureOf(size_t(j));
            const double lo = m.length;
            if (lo <= 0)
                return norm(p - o.end[0]) <= std::max(half, o.half) + 1.5;
            // Beyond the line's ends only the plain reach counts.
            const Vec v = m.way;
            const double t = dot(p - o.end[0], v);
            const double plain = std::max(half, o.half) + 1.5;
            if (t < -plain || t > lo + plain)
                return false;
            if (t < 0 || t > lo)
                return toSegment(p, o.end[0], o.end[1]) <= plain;
            // toLine, its norm the length kept.
            const Vec d = o.end[1] - o.end[0];
            const double off = std::fabs((p.x - o.end[0].x) * d.y - (p.y - o.end[0].y) * d.x) / lo;
            return off <= reach(o.half, v);
        };
        const auto onRound = [&](int32_t k) {
            const V_record* a = roundRecords_[size_t(k)];
            const Vec c{a->ext.centreX / kUnit, a->ext.centreY / kUnit};
            const double r = a->ext.radius / kUnit;
            const double d = norm(p - c);
            const Vec tangent = d > 0 ? Vec{-(p.y - c.y) / d, (p.x - c.x) / d} : Vec{0, 0};
            const double near = reach(halfOf(a), tangent);
            if (std::fabs(d - r) > near)
                return false;
            if (V_Get_type(a) == V_CIRCLE || V_Get_type(a) == V_JOINED_CIRCLE)
                return true;
            // Within the arc's sweep: with y down, its angles grow from its
            // end to its start (it turns counter-clockwise with y up).
            const Vec s{a->ext.startX / kUnit, a->ext.startY / kUnit};
            const Vec e{a->ext.endX / kUnit, a->ext.endY / kUnit};
            const double g1 = std::atan2(e.y - c.y, e.x - c.x);
            const auto fromEnd = [&](Vec q) {
                const double t = std::fmod(std::atan2(q.y - c.y, q.x - c.x) - g1, 2 * M_PI);
                return t < 0 ? t + 2 * M_PI : t;
            };
            return fromEnd(p) <= fromEnd(s) || norm(p - s) <= near || norm(p - e) <= near;
        };
        return spans_.any(p, maxHalf_ + kAlong, onLine) || rounds_.any(p, 0, onRound);
    }

    // A line's length and way as covered() reads them, kept with the ends
    // they were taken from (and taken again when those moved): the points
    // along one piece meet the same few lines, each a square root or two.
    struct Measure {
        Vec a{NAN, NAN}, b{NAN, NAN};
        double length = 0;
        Vec way{0, 0};
    };
    const Measure& measureOf(size_t j) const
    {
        if (measures_.size() < lines_.size())
            measures_.resize(lines_.size());
        Measure& m = measures_[j];
        const Line& o = lines_[j];
        if (!(m.a.x == o.end[0].x && m.a.y == o.end[0].y && m.b.x == o.end[1].x &&
              m.b.y == o.end[1].y)) {
            m.a = o.end[0];
            m.b = o.end[1];
            m.length = o.length();
            if (m.length > 0)
                m.way = {(o.end[1].x - o.end[0].x) / m.length,
                         (o.end[1].y - o.end[0].y) / m.length};
        }
        return m;
    }

    // The arcs by the cells of their own box, the circles by those of their
    // discs, with a margin of the widest stroke and a few pixels. (By its
    // disc, each nearly straight arc of a ragged thick stroke, thousands
    // of pixels in radius, filled a quarter of a million cells.)
    void indexRounds()
    {
        for (size_t k = 0; k < roundRecords_.size(); ++k) {
            const V_record* a = roundRecords_[k];
            const double margin = maxHalf_ + kAlong + 1;
            const double r = a->ext.radius / kUnit;
            const Vec c{a->ext.centreX / kUnit, a->ext.centreY / kUnit};
            if (r <= 0 || r + margin >= 4096)
                continue; // no size (no ink follows it), or nearly straight
            Vec lo{c.x - r, c.y - r}, hi{c.x + r, c.y + r};
            if (V_Get_type(a) != V_CIRCLE && V_Get_type(a) != V_JOINED_CIRCLE) {
                r2vArcBox(a, lo, hi);
                rounds_.addSpan(c, c, margin, int32_t(k)); // its centre is asked too
            }
            rounds_.addSpan(lo, hi, margin, int32_t(k));
        }
    }

    // How far from p along u (at most `most` pixels) the ink runs, within
    // half a pixel of the ray, with nothing reported covering it.
    Vec runOn(Vec p, Vec u, Vec way, double half, double most) const
    {
        if (!ink_)
            return p;
        const Vec n{-u.y, u.x};
        Vec last = p;
        for (double t = 0.5; t <= most; t += 0.5) {
            const Vec at{p.x + t * u.x, p.y + t * u.y};
            bool found = false;
            for (const double o : {0.0, 0.5, -0.5})
                found = found || black(at.x + o * n.x, at.y + o * n.y);
            if (!found || covered(at, way, half))
                break;
            last = at;
        }
        return last;
    }

    // Stretches of the traced pieces that nothing reported covers become
    // lines without records; joinPieces joins them with their stroke.
    void restoreUncovered()
    {
        if (!traced_ || !handle_)
            return;
        indexRounds();
        const size_t reported = lines_.size();
        for (const R2vTracedPiece& t : *traced_) {
            const Vec a{t.x0, t.y0}, b{t.x1, t.y1};
            const double length = norm(b - a);
            if (length < 2)
                continue;
            const int steps = int(std::ceil(length));
            const Vec way{(b.x - a.x) / length, (b.y - a.y) / length};
            // Most pieces lie on their own result: a look every three
            // pixels (ends included) finds the rest, a stretch kept being
            // longer than that.
            bool open = false;
            for (int k = 0; k <= steps && !open;
                 k = k == steps ? steps + 1 : std::min(k + 3, steps)) {
                const double u = double(k) / steps;
                open = !covered({a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)}, way, t.half);
            }
            if (!open)
                continue;
            // The uncovered run of samples, first to last.
            int first = -1, last = -1;
            for (int k = 0; k <= steps; ++k) {
                const double u = double(k) / steps;
                if (!covered({a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)}, way, t.half)) {
                    if (first < 0)
                        first = k;
                    last = k;
                }
            }
            if (first < 0 || last - first < 2)
                continue;
            Vec p{a.x + (b.x - a.x) * first / steps, a.y + (b.y - a.y) * first / steps};
            Vec q{a.x + (b.x - a.x) * last / steps, a.y + (b.y - a.y) * last / steps};
            // The tracer leaves gaps between the pieces of a ragged stroke:
            // the stretch runs on along its line while the ink does and
            // nothing covers it.
            const double most = 3 * t.half + 4;
            p = runOn(p, {-way.x, -way.y}, way, t.half, most);
            q = runOn(q, way, way, t.half, most);
            if (!widenRestored(reported, p, q, way, t.half))
                lines_.push_back({nullptr, {p, q}, std::max(0.5, t.half), false});
        }
        for (size_t i = reported; i < lines_.size(); ++i) {
            for (int e = 0; e < 2; ++e)
                ends_.add(lines_[i].end[e], endId(int32_t(i), e));
            spans_.addSpan(lines_[i].end[0], lines_[i].end[1], 0, int32_t(i));
        }
    }

    // The tracer's pieces of a ragged stroke may overlap, and each ran on
    // along the ink over the other's stretch: a stretch on an earlier
    // one's line that overlaps or touches it widens that one instead, or
    // the two would stand side by side as two lines of one stroke.
    bool widenRestored(size_t reported, Vec p, Vec q, Vec way, double half)
    {
        for (size_t i = reported; i < lines_.size(); ++i) {
            Line& o = lines_[i];
            const double lo = o.length();
            if (!o.alive || o.r || lo <= 0)
                continue;
            const Vec v{(o.end[1].x - o.end[0].x) / lo, (o.end[1].y - o.end[0].y) / lo};
            const double side = std::max(half, o.half) + 1;
            if (std::fabs(dot(v, way)) < kSameWay || toLine(p, o.end[0], o.end[1]) > side ||
                toLine(q, o.end[0], o.end[1]) > side)
                continue;
            const double tp = dot(p - o.end[0], v), tq = dot(q - o.end[0], v);
            if (std::max(tp, tq) < -1.5 || std::min(tp, tq) > lo + 1.5)
                continue;
            const double from = std::min({0.0, tp, tq}), to = std::max({lo, tp, tq});
            const Vec start = o.end[0];
            o.end[0] = {start.x + from * v.x, start.y + from * v.y};
            o.end[1] = {start.x + to * v.x, start.y + to * v.y};
            o.half = std::max(o.half, half);
            return true;
        }
        return false;
    }

    // Restored stretches that touch end to end and run the same way are one
    // stretch: the tracer's pieces of one stroke meet at its nodes.
    void joinRestored(size_t reported)
    {
        for (size_t i = reported; i < lines_.size(); ++i)
            for (int e = 0; e < 2; ++e)
                for (bool joined = true; joined && lines_[i].alive;) {
                    joined = false;
                    Line& l = lines_[i];
                    const Vec near = l.end[e], far = l.end[1 - e];
                    const double li = norm(near - far);
                    ends_.near(near, 1.5, [&](int32_t id) {
                        if (joined || id < 0 || size_t(id / 2) < reported || size_t(id / 2) == i)
                            return;
                        Line& o = lines_[size_t(id / 2)];
                        const Vec other = o.end[id % 2], otherFar = o.end[1 - id % 2];
                        const double lo = norm(other - otherFar);
                        if (!o.alive || o.r || norm(other - near) > 1.5 || lo <= 0 || li <= 0)
                            return;
                        if (dot(near - far, other - otherFar) / (li * lo) > -kSameWay)
                            return;
                        l.end[e] = otherFar;
                        l.half = std::max(l.half, o.half);
                        o.alive = false;
                        joined = true;
                    });
                    if (joined) {
                        ends_.add(l.end[e], endId(int32_t(i), e));
                        spans_.addSpan(l.end[0], l.end[1], 0, int32_t(i));
                    }
                }
    }

    // Restored stretches too short to be a stroke of their own once joined.
    void dropShortRestored(size_t reported)
    {
        for (size_t i = reported; i < lines_.size(); ++i) {
            Line& l = lines_[i];
            if (l.alive && !l.r && l.length() < std::max(4.0, 3 * l.half))
                l.alive = false;
        }
        // A reported line that took a restored stretch in stays; one that a
        // restored line took in is its record now.
    }

    void makeRecord(Line& l)
    {
        V_record* saved = V_Get_current_object();
        V_Set_current_object(handle_->objects);
        V_record* r = V_Create_record(V_LINE);
        if (!r) { // the error hook returned instead of unwinding
            V_Set_current_object(saved);
            throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY);
        }
        r->typeWord |= V_EXTENDED;
        r->width = uint16_t(std::lround(std::min(6553.0, l.half * 10)));
        r->weight = uint16_t(std::min(65535.0, l.length()));
        r->ext.startX = int32_t(std::lround(l.end[0].x * kUnit));
        r->ext.startY = int32_t(std::lround(l.end[0].y * kUnit));
        r->ext.endX = int32_t(std::lround(l.end[1].x * kUnit));
        r->ext.endY = int32_t(std::lround(l.end[1].y * kUnit));
        r->ext.centreX = (r->ext.startX + r->ext.endX) / 2;
        r->ext.centreY = (r->ext.startY + r->ext.endY) / 2;
        const double length = std::max(1e-9, l.length());
        r->ext.dirX = int16_t(std::lround((l.end[0].x - l.end[1].x) / length * 32767));
        r->ext.dirY = int16_t(std::lround((l.end[0].y - l.end[1].y) / length * 32767));
        V_Link_record(r);
        V_Set_current_object(saved);
        l.r = r;
    }

    // Where lines i and j cross: the parameters along each from its end
    // ei, ej outwards; false when they run within 35 degrees of each other.
    bool crossing(int32_t i, int ei, int32_t j, int ej, double& ti, double& tj, Vec& at) const
    {
        const Line& a = lines_[size_t(i)];
        const Line& b = lines_[size_t(j)];
        const double la = a.length(), lb = b.length();
        if (la < kCoincide || lb < kCoincide)
            return false;
        const Vec u{(a.end[ei].x - a.end[1 - ei].x) / la, (a.end[ei].y - a.end[1 - ei].y) / la};
        const Vec v{(b.end[ej].x - b.end[1 - ej].x) / lb, (b.end[ej].y - b.end[1 - ej].y) / lb};
        const double cross = u.x * v.y - u.y * v.x;
        if (std::fabs(cross) < 0.574) // 35 degrees
            return false;
        // a.end[ei] + ti u = b.end[ej] + tj v
        const Vec w = b.end[ej] - a.end[ei];
        ti = (w.x * v.y - w.y * v.x) / cross;
        tj = (w.x * u.y - w.y * u.x) / cross;
        at = {a.end[ei].x + ti * u.x, a.end[ei].y + ti * u.y};
        return true;
    }

    // Whether the ink is solid around p, half a half width each way (a
    // pinhole forgiven): the middle of a corner's ink, not its rim.
    bool solidAt(Vec p, double half) const
    {
        const double d = half / 2;
        int black = 0;
        for (const Vec q :
             {p, Vec{p.x - d, p.y}, Vec{p.x + d, p.y}, Vec{p.x, p.y - d}, Vec{p.x, p.y + d}})
            black += ink_.Black(q.x, q.y) ? 1 : 0;
        return black >= 4;
    }

    // Whether p lies within `reach` of the polyline a, b, c.
    static bool nearLegs(Vec p, Vec a, Vec b, Vec c, double reach)
    {
        return std::min(toSegment(p, a, b), toSegment(p, b, c)) <= reach;
    }

    // A corner that a ragged edge broke: two lines whose ends both stop
    // short of where they would meet (bare, within two widths and three
    // pixels of the meeting point and of each other, at 35 degrees or
    // more, ink all the way) meet there; so do two lines between whose
    // ends a short piece cuts the corner, the piece dropped. A chamfer
    // wider than the stroke leaves the meeting point white and stays.
    void closeCorners()
    {
        for (size_t i = 0; i < lines_.size(); ++i)
            for (int e = 0; e < 2; ++e) {
                if (!lines_[i].alive || lines_[i].dashed)
                    continue;
                const Vec end = lines_[i].end[e];
                if (endsNear(end, 1, int32_t(i), int32_t(i)) > 0)
                    continue;
                const double reach = 4 * std::max(lines_[i].half, 1.0) + 3;
                bool done = false;
                std::pair<int32_t, int> moved{0, 0};
                ends_.near(end, reach, [&](int32_t id) {
                    if (done || id < 0 || size_t(id / 2) == i)
                        return;
                    const int32_t j = id / 2;
                    const int ej = id % 2;
                    Line& b = lines_[size_t(j)];
                    if (!b.alive || b.dashed || norm(b.end[ej] - end) > reach ||
                        endsNear(b.end[ej], 1, j, j) > 0)
                        return;
                    const double wide = 4 * std::max(lines_[i].half, b.half) + 3;
                    // A short piece whose other end one line shares: the
                    // corner is that line's and i's.
                    int32_t k = -1;
                    int ek = 0;
                    if (b.length() <= wide) {
                        const Vec other = b.end[1 - ej];
                        ends_.near(other, 1, [&](int32_t kd) {
                            if (kd < 0 || kd / 2 == j || kd / 2 == int32_t(i))
                                return;
                            const Line& l = lines_[size_t(kd / 2)];
                            if (l.alive && !l.dashed && norm(l.end[kd % 2] - other) <= 1 &&
                                endsNear(other, 1, j, kd / 2) == 0) {
                                k = kd / 2;
                                ek = kd % 2;
                            }
                        });
                    }
                    const int32_t partner = k >= 0 ? k : j;
                    const int ep = k >= 0 ? ek : ej;
                    double ti = 0, tp = 0;
                    Vec at;
                    if (!crossing(int32_t(i), e, partner, ep, ti, tp, at))
                        return;
                    if (ti < -1 || ti > wide || tp < -1 || tp > wide)
                        return;
                    Line& p = lines_[size_t(partner)];
                    const double half = std::max(lines_[i].half, p.half);
                    if (k >= 0 && (!nearLegs(b.end[0], end, at, p.end[ep], half + 1.5) ||
                                   !nearLegs(b.end[1], end, at, p.end[ep], half + 1.5)))
                        return;
                    if (!ink_ || !solidAt(at, half) || !inkAlong(end, at, 1) ||
                        !inkAlong(p.end[ep], at, 1))
                        return;
                    if (k >= 0)
                        b.alive = false;
                    lines_[i].end[e] = at;
                    lines_[i].changed = true;
                    p.end[ep] = at;
                    p.changed = true;
                    moved = {partner, ep};
                    done = true;
                });
                // The grid takes the new ends once its walk is over.
                if (done) {
                    ends_.add(lines_[i].end[e], endId(int32_t(i), e));
                    ends_.add(lines_[i].end[e], endId(moved.first, moved.second));
                }
            }
    }

    // The middle of the black run along p + s d, lo <= s <= hi, whose
    // middle lies nearest `want`; false when the ray meets no ink.
    bool runMiddle(Vec p, Vec d, double lo, double hi, double want, double& middle) const
    {
        constexpr double kStep = 0.25;
        // Four steps a pixel: most ask the pixel the step before asked.
        R2vInk::Probe probe(ink_);
        const auto at = [&](double s) {
            return s <= hi && probe.Black(p.x + s * d.x, p.y + s * d.y);
        };
        // Where the ink changes between s - kStep and s, to 1/64 pixel.
        const auto edge = [&](double s) {
            double x0 = s - kStep, x1 = s;
            const bool b0 = at(x0);
            for (int k = 0; k < 4; ++k) {
                const double m = (x0 + x1) / 2;
                (at(m) == b0 ? x0 : x1) = m;
            }
            return (x0 + x1) / 2;
        };
        bool found = false, in = at(lo);
        double start = lo;
        for (double s = lo + kStep; s <= hi + kStep; s += kStep) {
            const bool b = at(s);
            if (b && !in)
                start = edge(s);
            if (!b && in) {
                const double m = (start + edge(s)) / 2;
                if (!found || std::fabs(m - want) < std::fabs(middle - want))
                    middle = m;
                found = true;
                // The runs after lie further along, their middles too: once
                // one is at or past `want`, none comes nearer.
                if (m >= want)
                    return true;
            }
            in = b;
        }
        return found;
    }

    // A fillet's corner: two lines running at 35 degrees or more towards
    // where they would cross, u and v their ways there, and the ink bending
    // round that point on a circle tangent to both. Its radius is the one
    // whose circle the middle of the ink follows best; false when ink is
    // missing or strays from every circle by more than kFilletRms. `rms`
    // is how far the ink's middle lies from that circle, `points` where it
    // lies.
    struct Fillet {
        Vec centre, tangentU, tangentV;
        double radius = 0, rms = 0;
        std::vector<Vec> points;
    };
    bool fitFillet(Vec at, Vec u, Vec v, double half, Fillet& f) const
    {
        const double sinHalf = std::sqrt(std::max(0.0, (1 - dot(u, v)) / 2));
        const double cosHalf = std::sqrt(std::max(0.0, (1 + dot(u, v)) / 2));
        const Vec sum{-u.x - v.x, -u.y - v.y};
        const double n = norm(sum);
        if (sinHalf < 0.1 || cosHalf < 0.1 || n <= 0)
            return false;
        const Vec b{sum.x / n, sum.y / n};
        // The ink's middle along the bisector, the first run from the
        // corner, is the fillet's middle: a first guess of the radius.
        double m = 0;
        if (!runMiddle(at, b, 0, 100, 0, m))
            return false;
        const double r0 = m * sinHalf / (1 - sinHalf);
        if (r0 < half + 1)
            return false;
        // The fan of rays for radius r: the mean square of the ink's
        // middle off the circle, or false when a ray meets no ink or when
        // the squares so far already lose to `best`, or exceed what a
        // fillet may have (sums of squares only grow; the margin covers
        // the rounding of summing in another order). Most corners tried
        // are no fillet, and a ray that ruled out one radius mostly rules
        // out the next: it goes first.
        const double worst = 1.01 * kFilletRms * kFilletRms;
        double best = -1;
        size_t bestK = 0;
        double failedAt = -1; // where along the fan (0 to 1) the last radius was ruled out
        std::vector<double> offsets;
        const auto rays = [&](double r, double& sq, std::vector<Vec>& points) {
            const Vec c{at.x + b.x * r / sinHalf, at.y + b.y * r / sinHalf};
            const Vec tu{at.x - u.x * r * sinHalf / cosHalf, at.y - u.y * r * sinHalf / cosHalf};
            const Vec tv{at.x - v.x * r * sinHalf / cosHalf, at.y - v.y * r * sinHalf / cosHalf};
            const double a0 = std::atan2(tu.y - c.y, tu.x - c.x);
            double span = std::atan2(tv.y - c.y, tv.x - c.x) - a0;
            while (span > M_PI)
                span -= 2 * M_PI;
            while (span < -M_PI)
                span += 2 * M_PI;
            const int count = std::max(5, int(std::fabs(span) * r / 2));
            const int first =
                failedAt < 0 ? 0
                             : std::clamp(int(std::lround(failedAt * (count - 1))), 0, count - 1);
            offsets.assign(size_t(count), 0);
            points.assign(size_t(count), {});
            double some = 0;
            for (int t = 0; t < count; ++t) {
                const int q = t == 0 ? first : t <= first ? t - 1 : t;
                const double a = a0 + span * (0.1 + 0.8 * q / (count - 1));
                const Vec d{std::cos(a), std::sin(a)};
                double mid = 0;
                if (!runMiddle(c, d, std::max(0.0, r - half - 3), r + half + 3, r, mid)) {
                    failedAt = double(q) / (count - 1);
                    return false;
                }
                const double o = mid - r;
                offsets[size_t(q)] = o;
                points[size_t(q)] = {c.x + d.x * mid, c.y + d.y * mid};
                some += o * o;
                if (some / double(count) > (best >= 0 ? best : worst) * (1 + 1e-9)) {
                    failedAt = double(q) / (count - 1);
                    return false;
                }
            }
            sq = 0;
            for (const double o : offsets)
                sq += o * o;
            sq /= double(count);
            return true;
        };
        std::vector<double> radii;
        const double step = std::max(0.1, r0 / 100);
        for (double r = std::max(half + 1, 0.7 * r0); r <= 1.4 * r0; r += step)
            radii.push_back(r);
        if (radii.empty())
            return false;
        // From the first guess outwards, so that the best is met early and
        // most other radii are given up after a few rays.
        const auto guess =
            size_t(std::clamp(std::lround((r0 - radii[0]) / step), 0L, long(radii.size()) - 1));
        std::vector<Vec> points;
        for (size_t tried = 0; tried < 2 * radii.size(); ++tried) {
            const size_t k = tried % 2 ? guess + (tried + 1) / 2 : guess - tried / 2;
            if (k >= radii.size() || (tried % 2 == 0 && tried / 2 > guess))
                continue;
            double sq = 0;
            if (!rays(radii[k], sq, points))
                continue;
            if (best < 0 || sq < best || (sq == best && k < bestK)) {
                best = sq;
                bestK = k;
                f.radius = radii[k];
                f.points = points;
            }
        }
        if (best < 0)
            return false;
        const double r = f.radius;
        f.rms = std::sqrt(best);
        f.centre = {at.x + b.x * r / sinHalf, at.y + b.y * r / sinHalf};
        f.tangentU = {at.x - u.x * r * sinHalf / cosHalf, at.y - u.y * r * sinHalf / cosHalf};
        f.tangentV = {at.x - v.x * r * sinHalf / cosHalf, at.y - v.y * r * sinHalf / cosHalf};
        return true;
    }

    // The start and end of an arc from p to q about c the short way round,
    // as the records keep them: with y down, the angles grow from the end
    // to the start.
    static void arcEnds(Vec c, Vec p, Vec q, Vec& start, Vec& end)
    {
        double t = std::atan2(p.y - c.y, p.x - c.x) - std::atan2(q.y - c.y, q.x - c.x);
        while (t < 0)
            t += 2 * M_PI;
        while (t >= 2 * M_PI)
            t -= 2 * M_PI;
        start = t < M_PI ? p : q;
        end = t < M_PI ? q : p;
    }

    void makeArcRecord(const Fillet& f, double half)
    {
        V_record* saved = V_Get_current_object();
        V_Set_current_object(handle_->objects);
        V_record* r = V_Create_record(V_ARC);
        if (!r) {
            V_Set_current_object(saved);
            throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY);
        }
        r->typeWord |= V_EXTENDED;
        r->width = uint16_t(std::lround(std::min(6553.0, half * 10)));
        setArc(r, f);
        V_Link_record(r);
        V_Set_current_object(saved);
    }

    static void setArc(V_record* r, const Fillet& f)
    {
        Vec start, end;
        arcEnds(f.centre, f.tangentU, f.tangentV, start, end);
        r->ext.startX = int32_t(std::lround(start.x * kUnit));
        r->ext.startY = int32_t(std::lround(start.y * kUnit));
        r->ext.endX = int32_t(std::lround(end.x * kUnit));
        r->ext.endY = int32_t(std::lround(end.y * kUnit));
        r->ext.centreX = int32_t(std::lround(f.centre.x * kUnit));
        r->ext.centreY = int32_t(std::lround(f.centre.y * kUnit));
        r->ext.radius = int32_t(std::lround(f.radius * kUnit));
        r->weight = uint16_t(std::min(65535.0, f.radius));
    }

    // Distance of p from the polyline through `points`.
    static double toPolyline(Vec p, const std::vector<Vec>& points)
    {
        double d = 1e300;
        for (size_t k = 1; k < points.size(); ++k)
            d = std::min(d, toSegment(p, points[k - 1], points[k]));
        return d;
    }

    // The nearest end within `radius` of p, not of lines `skipA` or
    // `skipB` nor of arc `skipArc`; kSharedEnd when another end shares its
    // point (a junction), kNoEnd when there is none.
    static constexpr int32_t kNoEnd = INT32_MIN, kSharedEnd = INT32_MIN + 1;
    int32_t nearestEnd(Vec p, double radius, int32_t skipA, int32_t skipB,
                       int32_t skipArc = -1) const
    {
        const auto skipped = [&](int32_t id) {
            return id >= 0 ? id / 2 == skipA || id / 2 == skipB : (-1 - id) / 2 == skipArc;
        };
        int32_t best = kNoEnd;
        Vec at{0, 0};
        double bestDistance = radius;
        ends_.near(p, radius, [&](int32_t id) {
            Vec q;
            if (skipped(id) || !endPoint(id, q))
                return;
            if (norm(q - p) <= bestDistance && id != best) {
                best = id;
                at = q;
                bestDistance = norm(q - p);
            }
        });
        if (best == kNoEnd)
            return kNoEnd;
        bool shared = false;
        ends_.near(at, 1, [&](int32_t id) {
            Vec q;
            if (id == best || skipped(id) || !endPoint(id, q) || norm(q - at) > 1)
                return;
            // The other end of a short piece may lie within the pixel.
            if (id >= 0 && best >= 0 && id / 2 == best / 2)
                return;
            shared = true;
        });
        return shared ? kSharedEnd : best;
    }

    // Line l's stroke as the ink has it on the part of l away from its end
    // e: a point and the way towards e. False when the ink is missing.
    bool inkLine(const Line& l, int e, Vec& point, Vec& way) const
    {
        const double length = l.length();
        return length >= 6 && inkLineBetween(l, e, 0.05 * length, 0.85 * length,
                                             std::max(1.0, length / 80), point, way);
    }

    // The same from the ink between `from` and `to` pixels along l from
    // its far end, a middle every `step` pixels.
    bool inkLineBetween(const Line& l, int e, double from, double to, double step, Vec& point,
                        Vec& way) const
    {
        const Vec far = l.end[1 - e];
        const double length = l.length();
        if (length < kCoincide)
            return false;
        const Vec u{(l.end[e].x - far.x) / length, (l.end[e].y - far.y) / length};
        const Vec n{-u.y, u.x};
        double st = 0, so = 0, stt = 0, sto = 0;
        int count = 0, tried = 0;
        for (double t = from; t <= to; t += step) {
            ++tried;
            const Vec p{far.x + t * u.x, far.y + t * u.y};
            double o = 0;
            if (!runMiddle(p, n, -(l.half + 2), l.half + 2, 0, o))
                continue;
            ++count;
            st += t;
            so += o;
            stt += t * t;
            sto += t * o;
        }
        if (count < 4 || 5 * count < 3 * tried)
            return false;
        const double d = count * stt - st * st;
        if (d <= 0)
            return false;
        const double slope = (count * sto - st * so) / d;
        const double offset = (so - slope * st) / count;
        point = {far.x + offset * n.x, far.y + offset * n.y};
        const double k = std::hypot(1.0, slope);
        way = {(u.x + slope * n.x) / k, (u.y + slope * n.y) / k};
        return true;
    }

    // A small arc between two lines that run at a clear angle into a point
    // where the ink is solid is the corner of a ragged square, which the
    // skeleton cut and the vectorizer rounded: the lines go on to that
    // point along ink, and the arc goes. A fillet's circle is wider than
    // its stroke, and leaves the point where its lines would cross white.
    void squareCornerArcs()
    {
        for (size_t k = 0; k < arcs_.size(); ++k) {
            V_record* r = arcs_[k];
            if (!reported(r))
                continue;
            const double arcHalf = halfOf(r);
            const double reach = arcHalf + 1.5;
            int32_t ma = nearestEnd(arcEnds_[2 * k], reach, -1, -1, int32_t(k));
            int32_t mb = nearestEnd(arcEnds_[2 * k + 1], reach, -1, -1, int32_t(k));
            // A piece too short to show its side's way, between the arc and
            // a line that alone goes on from it: that line is the side.
            int32_t cut[2] = {-1, -1};
            for (int side = 0; side < 2; ++side) {
                int32_t& m = side ? mb : ma;
                if (m < 0)
                    continue;
                const Line& l = lines_[size_t(m / 2)];
                if (l.length() >= std::max(2 * l.half, 3.0))
                    continue;
                const int32_t next = nearestEnd(l.end[1 - m % 2], 1, m / 2, m / 2, int32_t(k));
                if (next < 0)
                    continue;
                cut[side] = m / 2;
                m = next;
            }
            if (ma < 0 || mb < 0 || ma / 2 == mb / 2 || cut[0] == mb / 2 || cut[1] == ma / 2)
                continue;
            const int32_t i = ma / 2, j = mb / 2;
            const int ei = ma % 2, ej = mb % 2;
            Line& a = lines_[size_t(i)];
            Line& b = lines_[size_t(j)];
            if (!a.alive || !b.alive || a.dashed || b.dashed)
                continue;
            const double half = std::max({a.half, b.half, arcHalf});
            if (r->ext.radius / kUnit > kCornerArcWidths * 2 * half ||
                std::min(a.length(), b.length()) < std::max(2 * half, 3.0))
                continue;
            double ta = 0, tb = 0;
            Vec at;
            if (!crossing(i, ei, j, ej, ta, tb, at))
                continue;
            const Vec u = a.end[ei] - a.end[1 - ei], v = b.end[ej] - b.end[1 - ej];
            if (std::fabs(u.x * v.y - u.y * v.x) < kClearAngle * a.length() * b.length())
                continue;
            double most = norm(arcEnds_[2 * k] - arcEnds_[2 * k + 1]) + half + 1;
            for (const int32_t piece : cut)
                if (piece >= 0)
                    most += lines_[size_t(piece)].length();
            if (ta < -1 || tb < -1 || ta > most || tb > most)
                continue;
            // The ink's middle on the way from that point to the arc's
            // centre: at the point for a corner, on the arc for a fillet.
            const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
            const double toCentre = norm(c - at);
            if (toCentre < kCoincide)
                continue;
            const Vec in{(c.x - at.x) / toCentre, (c.y - at.y) / toCentre};
            const double bulge = toCentre - r->ext.radius / kUnit;
            double middle = 0;
            if (!runMiddle(at, in, -(2 * half + 2), std::max(bulge, 0.0) + 2 * half + 2, 0,
                           middle) ||
                middle > std::max(bulge / 2, 1.0))
                continue;
            if (!inkAlong(a.end[ei], at, 1) || !inkAlong(b.end[ej], at, 1))
                continue;
            bool onLegs = true;
            for (const int32_t piece : cut)
                if (piece >= 0)
                    for (const Vec p : lines_[size_t(piece)].end)
                        onLegs = onLegs && nearLegs(p, a.end[ei], at, b.end[ej], half + 1.5);
            if (!onLegs)
                continue;
            for (const int32_t piece : cut)
                if (piece >= 0)
                    lines_[size_t(piece)].alive = false;
            hide(r);
            a.end[ei] = at;
            a.changed = true;
            b.end[ej] = at;
            b.changed = true;
            ends_.add(at, endId(i, ei));
            ends_.add(at, endId(j, ej));
        }
    }

    // The least-squares line through points: a point on it and its way.
    static void fitLine(const std::vector<Vec>& points, Vec& at, Vec& way)
    {
        Vec mean{0, 0};
        for (const Vec p : points)
            mean = mean + p;
        mean = (1.0 / double(points.size())) * mean;
        double sxx = 0, syy = 0, sxy = 0;
        for (const Vec p : points) {
            sxx += (p.x - mean.x) * (p.x - mean.x);
            syy += (p.y - mean.y) * (p.y - mean.y);
            sxy += (p.x - mean.x) * (p.y - mean.y);
        }
        const double a = 0.5 * std::atan2(2 * sxy, sxx - syy);
        at = mean;
        way = {std::cos(a), std::sin(a)};
    }

    // What corneredSides takes for a corner: the least turn of the sides
    // there (the sine of it), the rays per turn that look for it, and how
    // far out of the sides' middles about it the ink must lie (pixels).
    struct Cornering {
        double leastTurn;
        int rays;
        double window; // degrees either way within which a corner lies out farthest
        double rise;
        bool trimEnds;  // a corner near an open sweep's end ends it
        bool mergeFlat; // a corner the sides turn less at goes (else no sides)
        double outward; // the farthest the rays look, in radii (and two widths)
    };
    static constexpr Cornering kSquareCorners{kCornerTurn, 64, 34, 0.5, false, false, 1.5};

    // How closely the ink's middles follow the sides that corneredSides
    // found and the least-squares circle through them (RMS, pixels).
    struct Follow {
        double sides = 0;
        double circle = 0;
    };

    // The corners of the ink round c on the way from angle `from` through
    // `sweep` (with y down; the whole turn when `closed`), and the
    // crossings of the straight sides between them: false unless the ink's
    // middle, seen from c, lies farther out at each corner by half a pixel
    // or more than anywhere within 34 degrees either way, runs straight
    // between the corners (and the ends of an open sweep) within one and a
    // half pixels or three eighths of the pen (RMS half a pixel or an
    // eighth of the pen), and turns by 60 degrees or more at each corner.
    // A closed ring takes four corners a quarter turn apart instead, and
    // sides half as straight again.
    bool corneredSides(Vec c, double radius, double half, double from, double sweep, bool closed,
                       std::vector<Vec>& vertices, const Cornering& rule = kSquareCorners,
                       Follow* follow = nullptr) const
    {
        const double kStep = 2 * M_PI / rule.rays;
        const int kWindow = int(rule.window * rule.rays / 360);
        const int clear = 2 * rule.rays / 64;
        const int count = closed ? rule.rays : int(sweep / kStep) + 1;
        if (count < 2 * kWindow)
            return false;
        const auto angleOf = [&](int i) {
            return from + (closed ? kStep * i : sweep * i / (count - 1));
        };
        const auto wrap = [&](int i) { return size_t((i % count + count) % count); };
        std::vector<double> raw(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const Vec u{std::cos(angleOf(i)), std::sin(angleOf(i))};
            if (!runMiddle(c, u, std::max(0.0, radius - 2 * half - 2),
                           rule.outward * radius + 2 * half + 2, radius, raw[size_t(i)]))
                return false;
        }
        // A notch or a pinhole moves one ray's middle by a pixel or two:
        // the middle of three neighbours stands for each ray.
        std::vector<double> rho = raw;
        std::vector<Vec> points(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            if (closed || (i > 0 && i + 1 < count)) {
                double three[3] = {raw[wrap(i - 1)], raw[wrap(i)], raw[wrap(i + 1)]};
                std::sort(three, three + 3);
                rho[size_t(i)] = three[1];
            }
            points[size_t(i)] = {c.x + rho[size_t(i)] * std::cos(angleOf(i)),
                                 c.y + rho[size_t(i)] * std::sin(angleOf(i))};
        }
        std::vector<int> corners;
        if (closed) {
            // A ring has a hole: no disc, no stack of rings.
            for (const Vec q : {c, Vec{c.x - half, c.y}, Vec{c.x + half, c.y}, Vec{c.x, c.y - half},
                                Vec{c.x, c.y + half}})
                if (black(q.x, q.y))
                    return false;
            // A closed ring is a square's when, at some turn, the ink lies
            // out at four corners a quarter turn apart beyond the sides'
            // middles between them as a square's corners do (by 0.4 of
            // the half side), not as a ragged circle's bumps do.
            int best = 0;
            double out = -1e9;
            for (int b = 0; b < count / 4; ++b) {
                double sum = 0;
                for (int q = 0; q < 4; ++q)
                    sum += rho[wrap(b + q * count / 4)] - rho[wrap(b + q * count / 4 + count / 8)];
                if (sum > out) {
                    out = sum;
                    best = b;
                }
            }
            if (out / 4 < std::max(0.8, 0.2 * radius))
                return false;
            // Each corner on its own: a stroke that leaves a small circle
            // lies out on its ray too.
            for (int q = 0; q < 4; ++q)
                for (const int side : {-1, 1})
                    if (rho[wrap(best + q * count / 4)] -
                            rho[wrap(best + q * count / 4 + side * count / 8)] <
                        std::max(0.5, 0.1 * radius))
                        return false;
            for (int q = 0; q < 4; ++q)
                corners.push_back(best + q * count / 4);
        } else {
            for (int i = 2; i < count - 2; ++i) {
                bool top = true;
                double low = rho[size_t(i)];
                for (int d = -kWindow; d <= kWindow && top; ++d) {
                    if (i + d < 0 || i + d >= count)
                        continue;
                    const double v = rho[size_t(i + d)];
                    top = d == 0 || v < rho[size_t(i)] || (v == rho[size_t(i)] && d > 0);
                    low = std::min(low, v);
                }
                if (top && rho[size_t(i)] - low >= rule.rise)
                    corners.push_back(i);
            }
        }
        // A corner too near an open sweep's end to fit a side beyond it
        // ends the sweep there (the arc stopped a little past its corner).
        int firstRay = 0, lastRay = count - 1;
        if (!closed && rule.trimEnds) {
            while (!corners.empty() && corners.front() < 2 * clear + 2) {
                firstRay = corners.front() + clear;
                corners.erase(corners.begin());
            }
            while (!corners.empty() && corners.back() > count - 3 - 2 * clear) {
                lastRay = corners.back() - clear;
                corners.pop_back();
            }
        }
        if (corners.empty())
            return false;
        // Side s runs from corner s - 1 (or the sweep's start) to corner s
        // (or its end), its points two rays clear of each corner.
        const auto sideRun = [&](int side, int sides) {
            int lo = 0, hi = count - 1;
            if (closed) {
                lo = corners[size_t(side)] + clear;
                hi = corners[size_t((side + 1) % sides)] - clear;
                if (hi < lo - clear)
                    hi += count;
            } else {
                lo = side == 0 ? firstRay : corners[size_t(side - 1)] + clear;
                hi = side == sides - 1 ? lastRay : corners[size_t(side)] - clear;
            }
            std::vector<Vec> run;
            for (int q = lo; q <= hi; ++q)
                run.push_back(points[wrap(q)]);
            return run;
        };
        // A ragged bump in the middle of a side passes for a corner where
        // the sides hardly turn: it goes, the flattest first.
        while (rule.mergeFlat && !closed && !corners.empty()) {
            const int sides = int(corners.size()) + 1;
            std::vector<Vec> ways;
            for (int side = 0; side < sides; ++side) {
                const std::vector<Vec> run = sideRun(side, sides);
                Vec a, u{1, 0}; // a side this short fails below
                if (run.size() >= 3)
                    fitLine(run, a, u);
                ways.push_back(u);
            }
            size_t flattest = corners.size();
            double least = rule.leastTurn;
            for (size_t i = 0; i < corners.size(); ++i)
                if (std::fabs(cross(ways[i], ways[i + 1])) < least) {
                    least = std::fabs(cross(ways[i], ways[i + 1]));
                    flattest = i;
                }
            if (flattest == corners.size())
                break;
            corners.erase(corners.begin() + std::ptrdiff_t(flattest));
        }
        if (corners.empty())
            return false;
        const int n = int(corners.size()) + (closed ? 0 : 1);
        std::vector<Vec> at(static_cast<size_t>(n)), way(static_cast<size_t>(n));
        const double tolerance = std::max(1.0, half / 2);
        for (int side = 0; side < n; ++side) {
            const std::vector<Vec> run = sideRun(side, n);
            if (run.size() < 3)
                return false;
            fitLine(run, at[size_t(side)], way[size_t(side)]);
            double sq = 0, most = 0;
            for (const Vec p : run) {
                const double d = toLine(p, at[size_t(side)], at[size_t(side)] + way[size_t(side)]);
                sq += d * d;
                most = std::max(most, d);
            }
            const double loose = closed ? 1.5 : 1; // four regular corners tell already
            if (most > 1.5 * loose * tolerance ||
                std::sqrt(sq / double(run.size())) > loose * tolerance / 2)
                return false;
        }
        // The vertex at each corner, where its two sides cross.
        vertices.clear();
        const int first = closed ? 0 : 1;
        for (int i = first; i < n; ++i) {
            const size_t before = size_t((i + n - 1) % n), after = size_t(i);
            const Vec u = way[before], v = way[after];
            const double d = cross(u, v);
            if (std::fabs(d) < rule.leastTurn)
                return false;
            const double t = cross(at[after] - at[before], v) / d;
            const Vec vertex = at[before] + t * u;
            const int corner = corners[size_t(closed ? i : i - 1)];
            if (norm(vertex - points[size_t(corner)]) > 2 * half + 2)
                return false;
            vertices.push_back(vertex);
        }
        if (follow) {
            // The sides as a chain: an open sweep's first and last sides
            // run from the middles at its ends, projected on them.
            points = std::vector<Vec>(points.begin() + firstRay, points.begin() + lastRay + 1);
            std::vector<Vec> chain;
            const auto onSide = [&](Vec p, int side) {
                const Vec u = way[size_t(side)];
                return at[size_t(side)] + dot(p - at[size_t(side)], u) * u;
            };
            if (!closed)
                chain.push_back(onSide(points.front(), 0));
            chain.insert(chain.end(), vertices.begin(), vertices.end());
            if (closed)
                chain.push_back(vertices.front());
            else
                chain.push_back(onSide(points.back(), n - 1));
            double sq = 0;
            for (const Vec p : points) {
                double d = 1e9;
                for (size_t i = 1; i < chain.size(); ++i)
                    d = std::min(d, toSegment(p, chain[i - 1], chain[i]));
                sq += d * d;
            }
            follow->sides = std::sqrt(sq / double(points.size()));
            follow->circle = circleRms(points);
        }
        return true;
    }

    // The RMS distance of points from their least-squares circle (Kasa's
    // fit about their mean), or a large value when they are collinear.
    static double circleRms(const std::vector<Vec>& points)
    {
        Vec mean{0, 0};
        for (const Vec p : points)
            mean = mean + p;
        mean = (1.0 / double(points.size())) * mean;
        // x² + y² + a x + b y + e = 0 about the mean, by the normal equations.
        double sxx = 0, syy = 0, sxy = 0, sxz = 0, syz = 0, sz = 0;
        for (const Vec q : points) {
            const Vec p = q - mean;
            const double z = dot(p, p);
            sxx += p.x * p.x;
            syy += p.y * p.y;
            sxy += p.x * p.y;
            sxz += p.x * z;
            syz += p.y * z;
            sz += z;
        }
        const double det = sxx * syy - sxy * sxy;
        if (std::fabs(det) < 1e-9)
            return 1e9;
        const double a = -(sxz * syy - syz * sxy) / det, b = -(syz * sxx - sxz * sxy) / det;
        const double n = double(points.size());
        const Vec centre{-a / 2, -b / 2};
        const double r = std::sqrt(std::max(0.0, dot(centre, centre) + sz / n));
        double sq = 0;
        for (const Vec q : points) {
            const double d = norm(q - mean - centre) - r;
            sq += d * d;
        }
        return std::sqrt(sq / n);
    }

    // An arc of no more than two stroke widths' radius whose ink turns at
    // corners (corneredSides) is two or three sides of a small square that
    // the vectorizer fitted with one circle (the skeleton of so small a
    // ring cannot tell); a circle so small whose ink has four corners a
    // quarter turn apart is a square whose ring closed. They become the
    // lines through the sides' crossings.
    // The turn of arc k about its centre c, from its end to its start: with
    // y down the angles grow that way.
    void arcTurn(size_t k, Vec c, double& from, double& sweep) const
    {
        const Vec start = arcEnds_[2 * k], end = arcEnds_[2 * k + 1];
        from = std::atan2(end.y - c.y, end.x - c.x);
        sweep = std::atan2(start.y - c.y, start.x - c.x) - from;
        while (sweep <= 0)
            sweep += 2 * M_PI;
    }

    void splitCorneredArcs()
    {
        for (size_t k = 0; k < arcs_.size(); ++k) {
            V_record* r = arcs_[k];
            if (!reported(r) || V_Get_type(r) != V_ARC)
                continue;
            const double half = halfOf(r);
            const double radius = r->ext.radius / kUnit;
            if (radius > 4 * half || radius < half + 1)
                continue;
            const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
            double from, sweep;
            arcTurn(k, c, from, sweep);
            std::vector<Vec> corners;
            if (!corneredSides(c, radius, half, from, sweep, false, corners))
                continue;
            arcToSides(k, corners, half);
        }
        for (V_record* r : circles_) {
            if (!reported(r) || V_Get_type(r) != V_CIRCLE)
                continue;
            const double half = halfOf(r);
            const double radius = r->ext.radius / kUnit;
            if (radius > 4 * half || radius < half + 1)
                continue;
            std::vector<Vec> vertices;
            if (!corneredSides({r->ext.centreX / kUnit, r->ext.centreY / kUnit}, radius, half, 0,
                               2 * M_PI, true, vertices))
                continue;
            hide(r);
            for (size_t i = 0; i < vertices.size(); ++i)
                addLine(vertices[i], vertices[(i + 1) % vertices.size()], half);
        }
    }

    // Arc k hidden, and the sides through `corners` from its end to its
    // start made in its place. A line that alone meets the arc's end and
    // runs on the way of the side there goes on to the side's far corner
    // instead.
    void arcToSides(size_t k, const std::vector<Vec>& corners, double half)
    {
        std::vector<Vec> vertices{arcEnds_[2 * k + 1]};
        vertices.insert(vertices.end(), corners.begin(), corners.end());
        vertices.push_back(arcEnds_[2 * k]);
        hide(arcs_[k]);
        const size_t last = vertices.size() - 1;
        bool extended[2] = {false, false};
        for (int side = 0; side < 2; ++side) {
            const Vec p = side ? vertices[last] : vertices[0];
            const Vec q = side ? vertices[last - 1] : vertices[1];
            const int32_t m = nearestEnd(p, kCoincide, -1, -1, int32_t(k));
            if (m < 0)
                continue;
            Line& l = lines_[size_t(m / 2)];
            const Vec along = l.end[m % 2] - l.end[1 - m % 2];
            if (!l.alive || l.dashed || norm(q - p) < kCoincide ||
                dot(along, q - p) < kSameWay * norm(along) * norm(q - p))
                continue;
            l.end[m % 2] = q;
            l.changed = true;
            ends_.add(q, m);
            extended[side] = true;
        }
        for (size_t i = 1; i < vertices.size(); ++i)
            if (!(i == 1 && extended[0]) && !(i == last && extended[1]))
                addLine(vertices[i - 1], vertices[i], half);
    }

    // An arc whose ink turns at corners by 40 degrees or more between
    // straight sides, and follows those sides clearly better than any
    // circle, is a run of a polygon's sides (an open hexagon or octagon, a
    // symbol's outline) that the vectorizer fitted with one circle: sides
    // of a few stroke widths bend the skeleton no more than a ragged arc
    // does. Arc joining accepts chords within half a pixel RMS, which a
    // polygon turning 40 degrees at its corners stays within only up to
    // some 24 pixels' radius. The arc becomes the sides. A true arc's ink
    // follows its circle: a ragged edge's bumps may pass for corners, but
    // sides through them follow the ink no better than the circle.
    void splitPolygonArcs()
    {
        static constexpr Cornering kPolygonCorners{kPolygonTurn, 128, 20, 0.3, true, true, 1};
        for (size_t k = 0; k < arcs_.size(); ++k) {
            V_record* r = arcs_[k];
            if (!reported(r) || V_Get_type(r) != V_ARC)
                continue;
            const double half = halfOf(r);
            const double radius = r->ext.radius / kUnit;
            if (radius > kPolygonRadius || radius < half + 1)
                continue;
            const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
            double from, sweep;
            arcTurn(k, c, from, sweep);
            std::vector<Vec> corners;
            Follow follow;
            if (!corneredSides(c, radius, half, from, sweep, false, corners, kPolygonCorners,
                               &follow))
                continue;
            if (follow.sides > kPolygonFollow * follow.circle)
                continue;
            arcToSides(k, corners, half);
        }
    }

    // Two lines that alone share an end at a corner of 35 to 145 degrees
    // meet where their strokes' middles cross: the skeleton of a corner
    // cuts it, the more the sharper it is (a small triangle's sides stopped
    // a pixel or two inside each corner). Each line's middle is measured on
    // the ink away from both its corners, and must run the line's way; the
    // crossing must lie in the corner's solid ink, within half a width and
    // two pixels of both ends. A third end near the corner (a junction)
    // leaves it.
    void meetAtInkCorners()
    {
        for (size_t i = 0; i < lines_.size(); ++i)
            for (int e = 0; e < 2; ++e) {
                Line& a = lines_[i];
                if (!a.alive || a.dashed)
                    continue;
                const Vec end = a.end[e];
                const int32_t m = nearestEnd(end, a.half + 2, int32_t(i), int32_t(i));
                if (m < 0 || size_t(m / 2) < i)
                    continue;
                const int32_t j = m / 2;
                const int ej = m % 2;
                Line& b = lines_[size_t(j)];
                if (!b.alive || b.dashed || endsNear(end, 2.5, int32_t(i), j) > 0 ||
                    endsNear(b.end[ej], 2.5, int32_t(i), j) > 0)
                    continue;
                // 35 degrees each way, by the lines and by their ink.
                const auto clearAngle = [](Vec p, Vec q) {
                    return std::fabs(cross(p, q)) >= 0.574 && dot(p, q) <= 0.819;
                };
                const double la = a.length(), lb = b.length();
                const Vec ua = (1 / la) * (a.end[e] - a.end[1 - e]);
                const Vec vb = (1 / lb) * (b.end[ej] - b.end[1 - ej]);
                // The ink of the other stroke runs into a line's within
                // some two widths of a corner, at either end; some eight
                // widths of ink beyond that show the way.
                const double half = std::max(a.half, b.half);
                const double clear = 2 * half + 1, span = 16 * half;
                Vec pa, u, pb, v;
                if (la < 2 * clear + 2 || lb < 2 * clear + 2 || !clearAngle(ua, vb) ||
                    !inkLineBetween(a, e, std::max(clear, la - clear - span), la - clear, 1, pa,
                                    u) ||
                    !inkLineBetween(b, ej, std::max(clear, lb - clear - span), lb - clear, 1, pb,
                                    v))
                    continue;
                // The ink's ways and the lines' own agree within 8 degrees.
                const double d = cross(u, v);
                if (!clearAngle(u, v) || dot(u, ua) < 0.99 || dot(v, vb) < 0.99)
                    continue;
                const Vec at = pa + (cross(pb - pa, v) / d) * u;
                if (norm(at - end) < kCoincide || norm(at - end) > half + 2 ||
                    norm(at - b.end[ej]) > half + 2 || !solidAt(at, half) ||
                    !inkAlong(end, at, 0) || !inkAlong(b.end[ej], at, 0))
                    continue;
                a.end[e] = at;
                a.changed = true;
                b.end[ej] = at;
                b.changed = true;
                ends_.add(at, endId(int32_t(i), e));
                ends_.add(at, m);
            }
    }

    // A line that has no record yet, its ends in the grid.
    void addLine(Vec a, Vec b, double half)
    {
        const auto id = int32_t(lines_.size());
        lines_.push_back({nullptr, {a, b}, half, false});
        ends_.add(a, endId(id, 0));
        ends_.add(b, endId(id, 1));
    }

    // A fillet that came out as a corner, a chord or an arc off its
    // tangents; see r2vRoundFillets.
    void roundFillets()
    {
        for (size_t i = 0; i < lines_.size(); ++i)
            for (int e = 0; e < 2; ++e) {
                Line& a = lines_[i];
                if (!a.alive || a.dashed)
                    continue;
                const Vec end = a.end[e];
                const double reach = 2 * a.half + 3;
                const int32_t met = nearestEnd(end, reach, int32_t(i), int32_t(i));
                if (met == kNoEnd || met == kSharedEnd)
                    continue;
                int32_t j = -1, chord = -1, arc = -1;
                int ej = 0;
                if (met >= 0) {
                    const Line& b = lines_[size_t(met / 2)];
                    const int32_t beyond =
                        b.length() < std::min(a.length(), 48.0)
                            ? nearestEnd(b.end[1 - met % 2], reach, met / 2, int32_t(i))
                            : kNoEnd;
                    if (beyond >= 0) {
                        chord = met / 2;
                        j = beyond / 2;
                        ej = beyond % 2;
                    } else {
                        j = met / 2;
                        ej = met % 2;
                    }
                } else {
                    const size_t k = size_t(-1 - met);
                    arc = int32_t(k / 2);
                    const int32_t beyond =
                        nearestEnd(arcEnds_[k ^ 1], reach, int32_t(i), int32_t(i), arc);
                    if (beyond < 0)
                        continue;
                    j = beyond / 2;
                    ej = beyond % 2;
                }
                Line& b = lines_[size_t(j)];
                if (b.dashed || !b.alive || (chord >= 0 && lines_[size_t(chord)].dashed))
                    continue;
                // A fillet leaves the corner white a pixel round, and the
                // crossing of the lines as found too, which lies near: a
                // ragged stroke's fit must not make a square corner white.
                // The crossing as found is tested first: most corners are
                // square, and measuring the lines' ink costs far more.
                const auto whiteRound = [&](Vec p) {
                    for (const Vec q : {p, Vec{p.x - 1, p.y}, Vec{p.x + 1, p.y}, Vec{p.x, p.y - 1},
                                        Vec{p.x, p.y + 1}})
                        if (black(q.x, q.y))
                            return false;
                    return true;
                };
                double ti = 0, tj = 0;
                Vec found;
                if (!crossing(int32_t(i), e, j, ej, ti, tj, found) || !whiteRound(found))
                    continue;
                Vec pa, u, pb, v;
                if (!inkLine(a, e, pa, u) || !inkLine(b, ej, pb, v))
                    continue;
                const double cross = u.x * v.y - u.y * v.x;
                if (std::fabs(cross) < 0.574) // 35 degrees
                    continue;
                const Vec w = pb - pa;
                const double sa = (w.x * v.y - w.y * v.x) / cross;
                const Vec corner{pa.x + sa * u.x, pa.y + sa * u.y};
                const double ta = dot(corner - a.end[e], u), tb = dot(corner - b.end[ej], v);
                if (ta < -reach || tb < -reach || ta > 100 || tb > 100)
                    continue;
                if (norm(found - corner) > 1.5 || !whiteRound(corner))
                    continue;
                const double half = std::max(a.half, b.half);
                Fillet f;
                if (!fitFillet(corner, u, v, half, f) || f.radius < std::max(3 * half, 5.0))
                    continue;
                // Both lines go on beyond their tangent points by the
                // radius at least (the sides of a small ring drawn as a
                // polygon do not), and stay where they were within a
                // pixel.
                const double keep = std::max(f.radius, 8.0);
                if (norm(f.tangentU - corner) + keep > norm(a.end[1 - e] - corner) ||
                    norm(f.tangentV - corner) + keep > norm(b.end[1 - ej] - corner) ||
                    toLine(f.tangentU, a.end[0], a.end[1]) > 1 ||
                    toLine(f.tangentV, b.end[0], b.end[1]) > 1 ||
                    toLine(a.end[1 - e], pa, {pa.x + u.x, pa.y + u.y}) > 1 ||
                    toLine(b.end[1 - ej], pb, {pb.x + v.x, pb.y + v.y}) > 1)
                    continue;
                // A line that stopped short goes on to its tangent point
                // only along ink.
                if ((dot(f.tangentU - a.end[e], u) > 0.5 && !inkAlong(a.end[e], f.tangentU, 1)) ||
                    (dot(f.tangentV - b.end[ej], v) > 0.5 && !inkAlong(b.end[ej], f.tangentV, 1)))
                    continue;
                // What was found, from far end to far end.
                std::vector<Vec> was{a.end[1 - e], a.end[e]};
                if (chord >= 0)
                    for (const Vec p : lines_[size_t(chord)].end)
                        if (norm(p - a.end[e]) > kCoincide && norm(p - b.end[ej]) > kCoincide)
                            was.push_back(p);
                if (arc >= 0) {
                    const V_record* r = arcs_[size_t(arc)];
                    const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
                    const Vec s0{r->ext.startX / kUnit, r->ext.startY / kUnit};
                    const Vec s1{r->ext.endX / kUnit, r->ext.endY / kUnit};
                    const Vec p0 = norm(s0 - a.end[e]) < norm(s1 - a.end[e]) ? s0 : s1;
                    const Vec p1 = norm(s0 - a.end[e]) < norm(s1 - a.end[e]) ? s1 : s0;
                    const double a0 = std::atan2(p0.y - c.y, p0.x - c.x);
                    double span = std::atan2(p1.y - c.y, p1.x - c.x) - a0;
                    while (span > M_PI)
                        span -= 2 * M_PI;
                    while (span < -M_PI)
                        span += 2 * M_PI;
                    const double rad = r->ext.radius / kUnit;
                    for (int k = 0; k <= 16; ++k)
                        was.push_back({c.x + rad * std::cos(a0 + span * k / 16),
                                       c.y + rad * std::sin(a0 + span * k / 16)});
                }
                was.push_back(b.end[ej]);
                was.push_back(b.end[1 - ej]);
                double sq = 0;
                for (const Vec p : f.points) {
                    const double d = toPolyline(p, was);
                    sq += d * d;
                }
                const double foundRms = std::sqrt(sq / double(f.points.size()));
                if (f.rms > kFilletRms || f.rms + (arc >= 0 ? 0 : 0.25) > foundRms)
                    continue;
                if (chord >= 0)
                    lines_[size_t(chord)].alive = false;
                if (arc >= 0) {
                    V_record* r = arcs_[size_t(arc)];
                    setArc(r, f);
                    for (int k = 0; k < 2; ++k) {
                        Vec& p = arcEnds_[size_t(2 * arc + k)];
                        p = k == 0 ? Vec{r->ext.startX / kUnit, r->ext.startY / kUnit}
                                   : Vec{r->ext.endX / kUnit, r->ext.endY / kUnit};
                        ends_.add(p, -1 - (2 * arc + k));
                    }
                } else {
                    makeArcRecord(f, half);
                }
                a.end[e] = f.tangentU;
                a.changed = true;
                b.end[ej] = f.tangentV;
                b.changed = true;
                ends_.add(a.end[e], endId(int32_t(i), e));
                ends_.add(b.end[ej], endId(j, ej));
            }
    }

    // How far the ink runs from p along u (within half a pixel of the
    // ray), up to `most` pixels; false when it runs that far.
    bool inkEnds(Vec p, Vec u, double most, double& last) const
    {
        const Vec n{-u.y, u.x};
        last = 0;
        for (double t = 0.5; t <= most; t += 0.5) {
            bool found = false;
            for (const double o : {0.0, 0.5, -0.5})
                found = found || black(p.x + t * u.x + o * n.x, p.y + t * u.y + o * n.y);
            if (!found)
                return true;
            last = t;
        }
        return false;
    }

    // Whether p lies on the ink of a reported line other than i, or of an
    // arc or circle (within its half width and a pixel), or at a circle's
    // centre (where the wires of a junction dot end): an end there is a
    // junction's, not the stroke's own.
    bool onOtherStroke(Vec p, int32_t i) const
    {
        bool on = false;
        spans_.near(p, maxHalf_ + 1, [&](int32_t j) {
            const Line& o = lines_[size_t(j)];
            on = on || (j != i && o.alive && toSegment(p, o.end[0], o.end[1]) <= o.half + 1);
        });
        for (const int32_t k : rounds_.nearCached(p, 0, roundCache_)) {
            if (on)
                break;
            const V_record* a = roundRecords_[size_t(k)];
            const Vec c{a->ext.centreX / kUnit, a->ext.centreY / kUnit};
            const double r = a->ext.radius / kUnit, d = norm(p - c);
            on = std::fabs(d - r) <= halfOf(a) + 1 || d <= 1.5;
        }
        return on;
    }

    // Line l's unit way from its end 1 - e to its end e; false when it is
    // too short to tell one.
    static bool wayTo(const Line& l, int e, Vec& u)
    {
        const double length = l.length();
        if (length < kCoincide)
            return false;
        u = {(l.end[e].x - l.end[1 - e].x) / length, (l.end[e].y - l.end[1 - e].y) / length};
        return true;
    }

    // The apex of a narrow V (an arrow's tip, a glyph's point, a fan of
    // strokes meeting at a point): where strokes meet at under 35 degrees
    // their ink merges and its middle is one stem, so the lines stop where
    // it branches, short of the apex: together, a few pixels apart, one arm
    // running through the stem with the other stopped on its stroke, or a
    // short line of its own along the stem. The arms all meet at half a
    // width before where the ink ends ahead of them, and a line along the
    // merged stem is none of theirs.
    void reachApexes()
    {
        if (!ink_)
            return;
        for (size_t i = 0; i < lines_.size(); ++i)
            for (int e = 0; e < 2; ++e)
                meetAtApex(int32_t(i), e);
        for (size_t i = 0; i < lines_.size(); ++i)
            for (int e = 0; e < 2; ++e) {
                reachJunctionApex(int32_t(i), e);
                dropStemToJunction(int32_t(i), e);
            }
    }

    // An arm of a narrow apex: a line and its end towards the apex.
    struct ApexArm {
        int32_t line;
        int end;
        Vec way; // unit, towards the apex
        bool stem = false;
        bool hook = false;     // a ragged tip's spur beside the arms
        bool crossing = false; // met where its line crosses the first arm's, ahead of both
        Vec meet{0, 0};
    };

    // The lines that meet at a narrow apex with line i's end e: those that
    // share the end and run its way within 60 degrees (an arrowhead's sides
    // cut short leave its shaft's line at up to 30 degrees either way), a
    // line that leaves it ahead (the merged stem), lines running its way
    // within 35 degrees whose free end stopped short of it, within the
    // reach of the merged ink, with ink between and their way passing
    // through it, and, when the end is free too, lines whose free end
    // stops short of where their line crosses line i's, ahead of both
    // within the ink. Empty when another stroke or an arc ends there too: a
    // junction, no apex.
    std::vector<ApexArm> armsAt(int32_t i, int e) const
    {
        const Line& a = lines_[size_t(i)];
        Vec ua;
        if (!a.alive || a.dashed || !wayTo(a, e, ua))
            return {};
        const Vec node = a.end[e];
        std::vector<ApexArm> arms{{i, e, ua}};
        bool refused = false;
        ends_.near(node, 1, [&](int32_t id) {
            Vec q;
            if (refused || !endPoint(id, q) || norm(q - node) > 1 || (id >= 0 && id / 2 == i))
                return;
            if (id < 0) {
                refused = true;
                return;
            }
            const int32_t j = id / 2;
            const int f = id % 2;
            for (const ApexArm& m : arms)
                if (m.line == j)
                    return;
            const Line& b = lines_[size_t(j)];
            Vec ub;
            if (b.dashed || !wayTo(b, f, ub)) {
                refused = true;
                return;
            }
            if (dot(ub, ua) >= kApexFan)
                arms.push_back({j, f, ub});
            else if (dot(ub, ua) <= -kApexAngle)
                arms.push_back({j, 1 - f, {-ub.x, -ub.y}}); // leaves ahead: a stem
            else
                refused = true;
        });
        if (refused)
            return {};
        const bool freeNode = arms.size() == 1 && endsNear(node, 1, i, i) == 0;
        const double reach = 12 * a.half + 6;
        // Where the ink is, when a bump at the tip drew the end out.
        Vec inked = node;
        for (double back = 0.5; !black(inked.x, inked.y) && back <= a.half + 2; back += 0.5)
            inked = inked - 0.5 * ua;
        ends_.near(node, reach + a.half + 1, [&](int32_t id) {
            Vec p;
            if (id < 0 || !endPoint(id, p))
                return;
            const int32_t j = id / 2;
            const int g = id % 2;
            for (const ApexArm& m : arms)
                if (m.line == j)
                    return;
            const Line& b = lines_[size_t(j)];
            Vec ub;
            if (b.dashed || !wayTo(b, g, ub) || dot(ub, ua) < kApexAngle)
                return;
            if (endsNear(p, 1, j, j) > 0)
                return;
            if (stoppedShort(a, ua, node, inked, b, g)) {
                arms.push_back({j, g, ub});
                return;
            }
            // Both ends free and short of where the lines cross, ahead of
            // both within the merged ink: the branches of a stem that the
            // thinning lost.
            const double sign = cross(ua, ub);
            if (!freeNode || std::fabs(sign) < 0.087)
                return;
            const double s = cross(p - node, ub) / sign, t = cross(p - node, ua) / sign;
            const double far = 12 * std::max(a.half, b.half) + 6;
            const Vec x = node + s * ua;
            if (s < -1 || t < 0.5 || s > far || t > far || !black(x.x, x.y) || !inkAlong(p, x, 1) ||
                (s > 0.5 && !inkAlong(node, x, 1)))
                return;
            arms.push_back({j, g, ub, false, false, true, x});
        });
        return arms;
    }

    // Whether line b's end g stopped short of line a's end `node` (way ua,
    // `inked` the ink's end there) within the merged ink of their strokes:
    // b runs a's way within 35 degrees, towards the node, within the reach
    // of the merged ink, with ink between and its way passing through it.
    bool stoppedShort(const Line& a, Vec ua, Vec node, Vec inked, const Line& b, int g) const
    {
        Vec ub;
        if (b.dashed || !wayTo(b, g, ub) || dot(ub, ua) < kApexAngle)
            return false;
        const Vec p = b.end[g];
        // The merged ink of two strokes at angle t runs (ha + hb) / sin t
        // back from the apex.
        const double sine = std::max(std::fabs(cross(ua, ub)), 0.087); // 5 degrees
        const double most =
            std::min((a.half + b.half + 2) / sine, 12 * std::max(a.half, b.half) + 6);
        return dot(node - p, ub) >= 0.5 && norm(node - p) <= most &&
               toLine(node, p, p + ub) <= std::max(a.half, b.half) + 1.5 && inkAlong(p, inked, 1);
    }

    // Whether p lies on the ink of a reported line other than i and j, or
    // of an arc or circle: an end there meets that stroke.
    bool onThirdStroke(Vec p, int32_t i, int32_t j) const
    {
        bool on = false;
        spans_.near(p, maxHalf_ + 1, [&](int32_t k) {
            const Line& o = lines_[size_t(k)];
            on = on ||
                 (k != i && k != j && o.alive && toSegment(p, o.end[0], o.end[1]) <= o.half + 1);
        });
        for (const int32_t k : rounds_.nearCached(p, 0, roundCache_)) {
            const V_record* a = roundRecords_[size_t(k)];
            const Vec c{a->ext.centreX / kUnit, a->ext.centreY / kUnit};
            on = on || std::fabs(norm(p - c) - a->ext.radius / kUnit) <= halfOf(a) + 1;
        }
        return on;
    }

    // A narrow V's arm stopped short on the merged ink of the other, whose
    // end is a junction with other strokes (a V's tip touching a line), and
    // which meets no third stroke itself: the arm goes on to that junction.
    void reachJunctionApex(int32_t i, int e)
    {
        const Line& a = lines_[size_t(i)];
        Vec ua;
        if (!a.alive || a.dashed || !wayTo(a, e, ua) || endsNear(a.end[e], 1, i, i) == 0)
            return;
        const Vec node = a.end[e];
        if (!black(node.x, node.y))
            return;
        std::vector<int32_t> arms;
        ends_.near(node, 12 * a.half + 7, [&](int32_t id) {
            Vec p;
            if (id < 0 || id / 2 == i || !endPoint(id, p) || norm(p - node) <= 1)
                return;
            const Line& b = lines_[size_t(id / 2)];
            if (endsNear(p, 1, id / 2, id / 2) == 0 && stoppedShort(a, ua, node, node, b, id % 2) &&
                toLine(b.end[1 - id % 2], a.end[0], a.end[1]) > 2 * std::max(a.half, b.half) + 1 &&
                !onThirdStroke(p, i, id / 2))
                arms.push_back(id);
        });
        for (const int32_t id : arms) {
            Line& b = lines_[size_t(id / 2)];
            b.end[id % 2] = node;
            b.changed = true;
            ends_.add(node, id);
            spans_.addSpan(b.end[0], b.end[1], 0, id / 2);
        }
    }

    // A short piece that carries line i on from its end e, within 35
    // degrees, to a junction of other strokes, lying on another stroke's
    // ink: the merged stem between where the arm's ink leaves that stroke
    // and the tip (an arrowhead's side short of the tip where its shaft
    // and a line meet). The arm goes on to the junction; the piece goes.
    void dropStemToJunction(int32_t i, int e)
    {
        Line& a = lines_[size_t(i)];
        Vec ua;
        if (!a.alive || a.dashed || !wayTo(a, e, ua))
            return;
        const Vec p = a.end[e];
        int32_t only = -1;
        int count = 0;
        ends_.near(p, 1, [&](int32_t id) {
            Vec q;
            if (id >= 0 && id / 2 != i && id != only && endPoint(id, q) && norm(q - p) <= 1) {
                only = id;
                ++count;
            }
        });
        if (count != 1 || only < 0)
            return;
        const int32_t j = only / 2;
        Line& c = lines_[size_t(j)];
        Vec uc;
        if (c.dashed || c.length() > 2 * a.half + 6 || !wayTo(c, 1 - only % 2, uc) ||
            dot(uc, ua) < kApexAngle)
            return;
        const Vec q = c.end[1 - only % 2];
        if (endsNear(q, 1, i, j) < 2)
            return;
        bool covered = false;
        spans_.near(p, maxHalf_ + 1, [&](int32_t k) {
            const Line& o = lines_[size_t(k)];
            covered = covered || (k != i && k != j && o.alive &&
                                  toSegment(p, o.end[0], o.end[1]) <= o.half + 1 &&
                                  toSegment(q, o.end[0], o.end[1]) <= o.half + 1);
        });
        if (!covered)
            return;
        c.alive = false;
        a.end[e] = q;
        a.changed = true;
        ends_.add(q, endId(i, e));
        spans_.addSpan(a.end[0], a.end[1], 0, i);
    }

    // Line i's end e and the arms that meet it (see armsAt) end at the
    // apex; a stem is dropped. True when anything moved.
    bool meetAtApex(int32_t i, int e)
    {
        std::vector<ApexArm> arms = armsAt(i, e);
        if (arms.size() < 2)
            return false;
        // A stem: a line from where the others' ends lie, no longer than
        // their merged ink, to ahead of them.
        double half = 0;
        for (const ApexArm& m : arms)
            half = std::max(half, lines_[size_t(m.line)].half);
        bool mended = false;
        for (ApexArm& m : arms) {
            const Line& l = lines_[size_t(m.line)];
            const Vec tail = l.end[1 - m.end];
            for (const ApexArm& o : arms)
                if (&o != &m && norm(lines_[size_t(o.line)].end[o.end] - tail) <= half + 1.5 &&
                    l.length() <= 12 * half + 6)
                    m.stem = true;
        }
        // A hook: a short line from the apex with a free end beside another
        // arm's line, what a ragged edge leaves at a narrow tip.
        for (ApexArm& m : arms) {
            const Line& l = lines_[size_t(m.line)];
            const Vec tail = l.end[1 - m.end];
            if (m.stem || l.length() > 2 * half + 6 || endsNear(tail, 1, m.line, m.line) > 0)
                continue;
            for (const ApexArm& o : arms) {
                const Line& k = lines_[size_t(o.line)];
                if (&o != &m && !o.stem && k.length() > l.length() &&
                    toLine(tail, k.end[0], k.end[1]) <= 2 * std::max(l.half, k.half) + 1)
                    m.hook = true;
            }
        }
        // The arms' own width: a stem's is the merged ink's.
        Vec sum{0, 0};
        int count = 0;
        bool stem = false;
        half = 0;
        for (const ApexArm& m : arms) {
            stem = stem || m.stem;
            if (!m.stem && !m.hook) {
                sum = sum + m.way;
                half = std::max(half, lines_[size_t(m.line)].half);
                ++count;
            }
        }
        if (count < 2 || norm(sum) < 1e-9)
            return false;
        const Vec d = (1 / norm(sum)) * sum;
        // An arrow's shaft that runs on through where its sides end to the
        // tip is a stem too.
        const Vec node = lines_[size_t(i)].end[e];
        spans_.near(node, maxHalf_ + 1, [&](int32_t j) {
            const Line& o = lines_[size_t(j)];
            const double length = o.length();
            if (stem || !o.alive || o.dashed || length < kCoincide ||
                std::any_of(arms.begin(), arms.end(),
                            [&](const ApexArm& m) { return m.line == j; }))
                return;
            const Vec u = (1 / length) * (o.end[1] - o.end[0]);
            stem = toSegment(node, o.end[0], o.end[1]) <= o.half + 1 &&
                   std::fabs(dot(u, d)) >= kApexAngle &&
                   std::max(dot(o.end[0] - node, d), dot(o.end[1] - node, d)) > o.half + 1;
        });
        // Every arm runs the apex's way, each two within 35 degrees (60
        // when the stem ends them where it branches, which bends them), and
        // each two are two strokes: each far end off the other's line by
        // more than a width (pieces of one stroke overlap, they are no V).
        for (const ApexArm& m : arms) {
            if (m.stem || m.hook)
                continue;
            if (dot(m.way, d) < kApexAngle)
                return false;
            const Line& l = lines_[size_t(m.line)];
            for (const ApexArm& o : arms) {
                if (o.stem || o.hook || &o == &m)
                    continue;
                const Line& k = lines_[size_t(o.line)];
                if (dot(m.way, o.way) < (stem ? kApexFan : kApexAngle) ||
                    toLine(l.end[1 - m.end], k.end[0], k.end[1]) <= 2 * half + 1)
                    return false;
            }
        }
        // A stem runs the apex's way, within the merged ink of two of the
        // arms: as long as it may be where they meet at their angle.
        double merged = 0;
        for (const ApexArm& m : arms)
            for (const ApexArm& o : arms)
                if (!m.stem && !o.stem && !m.hook && !o.hook && &o != &m)
                    merged = std::max(
                        merged, (lines_[size_t(m.line)].half + lines_[size_t(o.line)].half + 2) /
                                    std::max(std::fabs(cross(m.way, o.way)), 0.087));
        // Between two arms it runs their bisector's way (a line that goes on
        // one arm's way past where the other ends is that arm's own), among
        // more within 35 degrees.
        for (const ApexArm& m : arms)
            if (m.stem && (dot(m.way, d) < (count == 2 ? kApexStem : kApexAngle) ||
                           lines_[size_t(m.line)].length() > merged + 1))
                return false;
        // From the end furthest ahead, where the ink ends along the way.
        Vec from = lines_[size_t(i)].end[e];
        for (const ApexArm& m : arms) {
            const Vec p = m.crossing ? m.meet : lines_[size_t(m.line)].end[m.end];
            if (!m.hook && dot(p - from, d) > 0)
                from = p;
        }
        // Back onto the ink when a bump at the tip drew an end out.
        for (double back = 0.5; !black(from.x, from.y) && back <= half + 2; back += 0.5)
            from = from - 0.5 * d;
        double last = 0;
        if (!black(from.x, from.y) || !inkEnds(from, d, 8 * half + 4, last))
            return false;
        const double ahead = last + 0.25 - half;
        const Vec apex = std::fabs(ahead) >= 0.5 ? from + ahead * d : from;
        // A line of the apex's way that already ends there meets it too.
        ends_.near(apex, half + 1, [&](int32_t id) {
            Vec q, u;
            if (id < 0 || !endPoint(id, q) || norm(q - apex) > half + 1)
                return;
            for (const ApexArm& m : arms)
                if (m.line == id / 2)
                    return;
            if (wayTo(lines_[size_t(id / 2)], id % 2, u) && dot(u, d) >= kApexAngle)
                arms.push_back({id / 2, id % 2, u});
        });
        for (const ApexArm& m : arms)
            mended =
                mended || m.stem || m.hook || norm(lines_[size_t(m.line)].end[m.end] - apex) > 0.5;
        if (!mended)
            return false;
        for (const ApexArm& m : arms) {
            Line& l = lines_[size_t(m.line)];
            if (m.stem || m.hook) {
                l.alive = false;
                continue;
            }
            l.end[m.end] = apex;
            l.changed = true;
            ends_.add(apex, endId(m.line, m.end));
            spans_.addSpan(l.end[0], l.end[1], 0, m.line);
        }
        return true;
    }

    // The end of a stroke where its ink ends: a line end that nothing
    // shares and that lies on no other stroke goes to half its width before
    // the ink's end along its line (to the end itself when the ink of a
    // stroke five pixels wide or more is as wide there: a square end),
    // measured from half a width and a pixel back: on when thinning and a
    // ragged edge took the end back, back when a one-pixel bump at the
    // stroke's tip drew it out. Only when the ink ends within three half
    // widths and four pixels ahead (a stroke that goes on further does not
    // end there) and the line is at least a width and two pixels long,
    // before and after (a shorter one tells its way too poorly).
    void reachStrokeEnds()
    {
        if (!ink_)
            return;
        for (size_t i = 0; i < lines_.size(); ++i)
            for (int e = 0; e < 2; ++e) {
                Line& l = lines_[i];
                if (!l.alive || l.dashed)
                    continue;
                const Vec end = l.end[e], far = l.end[1 - e];
                const double length = norm(end - far);
                const double shortest = 2 * l.half + 2;
                if (length < shortest || endsNear(end, 1, int32_t(i), int32_t(i)) > 0 ||
                    onOtherStroke(end, int32_t(i)))
                    continue;
                const Vec u{(end.x - far.x) / length, (end.y - far.y) / length};
                const double back = std::min(l.half + 1, length / 2);
                const Vec from{end.x - back * u.x, end.y - back * u.y};
                double last = 0;
                if (!black(from.x, from.y) || !inkEnds(from, u, back + 3 * l.half + 4, last))
                    continue;
                // The ink's edge lies a quarter pixel beyond the last black
                // step, on average. A round end's last ink is narrower than
                // the stroke, a square end's as wide; a stroke under five
                // pixels wide cannot tell them apart, nor can a slanted
                // square end: taken as round, a pen's.
                const Vec tip{from.x + last * u.x, from.y + last * u.y};
                const auto across = [&](Vec p) {
                    const Vec n{-u.y, u.x};
                    double left = 0, right = 0;
                    (void)inkEnds(p, n, 3 * l.half + 3, left);
                    (void)inkEnds(p, {-n.x, -n.y}, 3 * l.half + 3, right);
                    return left + right;
                };
                const bool square = across(from) + 1 >= 5 && across(tip) + 0.5 >= across(from);
                const double ahead = last - back + 0.25 - (square ? 0 : l.half);
                if (std::fabs(ahead) < 0.5 || length + ahead < shortest)
                    continue;
                l.end[e] = {end.x + ahead * u.x, end.y + ahead * u.y};
                l.changed = true;
                ends_.add(l.end[e], endId(int32_t(i), e));
                spans_.addSpan(l.end[0], l.end[1], 0, int32_t(i));
            }
    }

    void dropDuplicateRounds(const std::vector<V_record*>& rounds, bool arcs)
    {
        std::vector<V_record*> sorted = rounds;
        std::sort(sorted.begin(), sorted.end(), [](const V_record* a, const V_record* b) {
            return a->ext.centreX < b->ext.centreX;
        });
        const double near = kCoincide * kUnit;
        for (size_t i = 0; i < sorted.size(); ++i) {
            V_record* a = sorted[i];
            if (!reported(a))
                continue;
            for (size_t j = i + 1;
                 j < sorted.size() && sorted[j]->ext.centreX - a->ext.centreX <= near; ++j) {
                V_record* b = sorted[j];
                const auto close = [&](int32_t p, int32_t q) { return std::abs(p - q) <= near; };
                bool same = reported(b) && close(a->ext.centreY, b->ext.centreY) &&
                            close(a->ext.radius, b->ext.radius);
                if (same && arcs)
                    same = close(a->ext.startX, b->ext.startX) &&
                           close(a->ext.startY, b->ext.startY) && close(a->ext.endX, b->ext.endX) &&
                           close(a->ext.endY, b->ext.endY);
                if (same)
                    hide(b);
            }
        }
    }

    VrDatabaseHandle* handle_;
    const R2vInk& ink_;
    const std::vector<R2vTracedPiece>* traced_;
    std::vector<Line> lines_;
    std::vector<V_record*> roundRecords_; // arcs, then circles
    Grid rounds_;
    mutable Grid::Cache roundCache_;
    mutable std::vector<Measure> measures_; // by line, for covered()
    std::vector<V_record*> arcs_, circles_;
    std::vector<Vec> arcEnds_;
    Grid ends_, spans_;
    double maxHalf_ = 0;
};

} // namespace

std::vector<R2vTracedPiece> r2vTracedPieces(VrDatabaseHandle* handle)
{
    std::vector<R2vTracedPiece> out;
    if (!handle)
        return out;
    vrIterateBegin(handle, uint16_t((1u << V_LINE) | (1u << V_FLAT_ARC)));
    while (V_record* r = vrIterateNext()) {
        int32_t sx, sy, ex, ey;
        V_Get_ends(r, &sx, &sy, &ex, &ey);
        const bool extended = V_Is_extended(r);
        const double k = extended ? 1 / kUnit : 1;
        Vec a{sx * k, sy * k}, b{ex * k, ey * k};
        // The ends are the tracer's nodes, off a ragged stroke's middle by
        // a pixel or two: they are taken onto the piece's own fit.
        const Vec c{(extended ? r->ext.centreX : r->link.centreX) * k,
                    (extended ? r->ext.centreY : r->link.centreY) * k};
        if (V_Get_type(r) == V_LINE) {
            const double dx = extended ? r->ext.dirX : r->link.dirX;
            const double dy = extended ? r->ext.dirY : r->link.dirY;
            const double n = std::hypot(dx, dy);
            if (n > 0) {
                const Vec u{dx / n, dy / n};
                for (Vec* p : {&a, &b}) {
                    const double t = dot(*p - c, u);
                    *p = {c.x + t * u.x, c.y + t * u.y};
                }
            }
        } else {
            const double radius = (extended ? r->ext.radius : r->link.radius) * k;
            for (Vec* p : {&a, &b}) {
                const double d = norm(*p - c);
                if (d > 0)
                    *p = {c.x + (p->x - c.x) * radius / d, c.y + (p->y - c.y) * radius / d};
            }
        }
        out.push_back({a.x, a.y, b.x, b.y, halfOf(r)});
    }
    V_Iterate_end();
    return out;
}

void r2vTidyStrokePieces(VrDatabaseHandle* handle, const R2vInk& ink,
                         const std::vector<R2vTracedPiece>* traced)
{
    if (!handle)
        return;
    Tidy tidy(handle, ink, traced);
    tidy.run();
}

void r2vRoundFillets(VrDatabaseHandle* handle, const R2vInk& ink)
{
    if (!handle || !ink)
        return;
    Tidy tidy(handle, ink, nullptr);
    tidy.runFillets();
}

void r2vReachStrokeEnds(VrDatabaseHandle* handle, const R2vInk& ink)
{
    if (!handle || !ink)
        return;
    Tidy tidy(handle, ink, nullptr);
    tidy.runStrokeEnds();
}
