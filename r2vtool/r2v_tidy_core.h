// The state that the passes tidying the stroke pieces share: the records
// read into lines, the grids that find their ends and spans, and the
// measures of the ink that more than one pass takes. The rules are in
// r2v_pieces.h; each pass stands in a file of its own:
//
//   r2v_pieces.cpp            the passes in their order, the entry points
//   r2v_tidy_core.cpp         the records read and written; ends, crossings
//                             and the ink's middle, shared by the passes
//   r2v_tidy_duplicates.cpp   lines, arcs and circles reported twice
//   r2v_tidy_spurs.cpp        spurs, and lines on another's stroke
//   r2v_tidy_restore.cpp      lost stretches of a stroke restored
//   r2v_tidy_join.cpp         collinear pieces joined over a nick
//   r2v_tidy_runon.cpp        a bare end run on to the line it meets
//   r2v_tidy_corners.cpp      corners met: broken, and cut by the skeleton
//   r2v_tidy_squares.cpp      small squares and polygons a circle rounded
//   r2v_tidy_fillets.cpp      fillets made arcs on their tangents
//   r2v_tidy_apex.cpp         the arms of a narrow V met at its apex
//   r2v_tidy_ends.cpp         free ends taken to where their ink ends
//
// Coordinates are pixels (the records' 1/1024 read through kUnit). Used
// only inside r2vtool.
#pragma once

#include "r2vtool/r2v_pieces.h"

#include "cr2vlib/vr_db_record.h"
#include "r2vtool/r2v_plane.h"
#include "r2vtool/r2v_promote.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace r2v::tidy {

// The measures that more than one pass judges by, in pixels unless told.
//
// Ends this near are one point, and a line this short is none:
constexpr double kCoincide = 0.25;
// Ends this near meet at a joint; an end with no other so near is free:
constexpr double kJoint = 1;
// The white that the ink between two points may hold in all (a pinhole):
constexpr double kPinhole = 1;
// Pieces that run the same way within 20 degrees (cos): short pieces lean.
constexpr double kSameWay = 0.93969;
// Lines that meet at 35 degrees or more (sin, cos) make a corner, a T or a
// crossing; at less their strokes' ink merges towards an apex.
constexpr double kMeetSine = 0.574;
constexpr double kMeetCosine = 0.819;
// A point within a line's span and kOnLine of it, or a kOnLineWidthShare'th
// of the stroke's width, lies on the line: pieces of one stroke, a piece
// lying on another.
constexpr double kOnLine = 1;
constexpr double kOnLineWidthShare = 3;
// Beyond a half width: a point this near a stroke lies on its ink.
constexpr double kOnInk = 1;
// Beyond the half width: a piece cutting a corner lies this near its legs.
constexpr double kOnLegs = 1.5;
// The most a crossing lies behind an end that goes on to it.
constexpr double kBehind = 1;
// An end that would move less stays where it is.
constexpr double kLeastMove = 0.5;
// The ink's edge lies this beyond the last black step, on average.
constexpr double kEdgeBeyond = 0.25;
// Beyond the half width: a smaller round has no hole.
constexpr double kLeastRadius = 1;
// A restored stretch beside a result of its own stroke's way lies within
// this of it (the fit of a ragged edge); the rounds' grid keeps it too.
constexpr double kAlong = 3;
// The cells of the end and line grids.
constexpr double kCell = 16;

struct Line {
    V_record* r; // null: a stretch restored, no record yet
    Vec end[2];
    double half; // half the stroke width, pixels
    bool dashed;
    bool alive = true;
    bool changed = false;

    double length() const { return norm(end[1] - end[0]); }
};

inline void hide(V_record* r)
{
    r->snapMark = R2V_SNAP_REPLACED;
}

inline int64_t cellKey(int64_t cx, int64_t cy)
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
    // Into the cells within `margin` of the segment a b alone: addSpan
    // fills the segment's whole box, and a long slanting line of a
    // dithered area sat in the square of its length in cells.
    void addAlong(Vec a, Vec b, double margin, int32_t value)
    {
        if (a.y > b.y)
            std::swap(a, b);
        const double rise = b.y - a.y;
        const auto xAt = [&](double y) {
            return rise > 0 ? a.x + (b.x - a.x) * (y - a.y) / rise : b.x;
        };
        for (int64_t y = cellOf(a.y - margin), last = cellOf(b.y + margin); y <= last; ++y) {
            // The part of the segment in the row's band, the band widened
            // by the margin.
            const double x0 = rise > 0 ? xAt(std::max(a.y, double(y) * kCell - margin)) : a.x;
            const double x1 = xAt(std::min(b.y, double(y + 1) * kCell + margin));
            for (int64_t x = cellOf(std::min(x0, x1) - margin),
                         end = cellOf(std::max(x0, x1) + margin);
                 x <= end; ++x)
                push(cell(x, y), value);
        }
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

// The ends of lines apart by their stroke's half width, for a question
// whose reach grows with the wider of two strokes: the join over a nick
// looks for a piece within the gap of the wider stroke, and one grid of
// every end made each thin piece of a dithered area read the cells of the
// page's widest stroke round it (the cells grew with the page, and with
// them the ends read a question). Each tier's grid is asked within the
// reach of its own widest end. An end filed again forgets its old place,
// so every answer stands where its end is now, once.
class EndsByHalf {
public:
    // Halves up to each bound share a tier; the last tier holds the rest.
    // Most pieces of a dithered area are of the thinnest.
    static constexpr double kTierBounds[] = {1.5, 2.5, 4};
    static constexpr size_t kTiers = std::size(kTierBounds) + 1;

    // The box of cells given to the grids' tables.
    void cover(int64_t x0, int64_t y0, int64_t x1, int64_t y1) { box_ = {x0, y0, x1, y1}; }
    void file(int32_t id, Vec p, double half)
    {
        const size_t t = tierOf(half);
        Tier& tier = tiers_[t];
        if (!tier.used) {
            tier.grid.cover(box_[0], box_[1], box_[2], box_[3]);
            tier.used = true;
        }
        tier.widest = std::max(tier.widest, half);
        if (size_t(id) >= current_.size())
            current_.resize(size_t(id) + 1, -1);
        current_[size_t(id)] = int32_t(entries_.size());
        tier.grid.add(p, int32_t(entries_.size()));
        entries_.push_back({p, half, id});
    }
    void drop(int32_t id)
    {
        if (size_t(id) < current_.size())
            current_[size_t(id)] = -1;
    }
    // Calls f(id, p) for each end at p of half width h within
    // reach(min(most, max(half, h))) of `at`; reach grows with the half.
    template <class Reach, class F>
    void near(Vec at, double half, double most, Reach&& reach, F&& f) const
    {
        for (const Tier& tier : tiers_) {
            if (!tier.used)
                continue;
            const double radius = reach(std::min(most, std::max(half, tier.widest)));
            tier.grid.near(at, radius, [&](int32_t k) {
                const Entry& entry = entries_[size_t(k)];
                if (current_[size_t(entry.id)] == k &&
                    within(entry.p - at, reach(std::min(most, std::max(half, entry.half)))))
                    f(entry.id, entry.p);
            });
        }
    }

private:
    static size_t tierOf(double half)
    {
        size_t t = 0;
        while (t < std::size(kTierBounds) && half > kTierBounds[t])
            ++t;
        return t;
    }
    struct Entry {
        Vec p;
        double half;
        int32_t id;
    };
    struct Tier {
        Grid grid;
        double widest = 0;
        bool used = false;
    };
    std::array<int64_t, 4> box_{0, 0, -1, -1};
    std::array<Tier, kTiers> tiers_;
    std::vector<Entry> entries_;
    std::vector<int32_t> current_; // by id: its entry, or -1
};

// Each in the file of the pass that uses it.
struct Fillet;
struct Cornering;
struct Follow;
struct ApexArm;

// The lines, arcs and circles of one database that the read-out reports,
// and the passes over them. A pass moves ends and marks lines dead in
// lines_; write() hands the outcome back to the records.
class Tidy {
public:
    Tidy(VrDatabaseHandle* handle, const R2vInk& ink, const std::vector<R2vTracedPiece>* traced);

    // The passes of r2vTidyStrokePieces, r2vRoundFillets and
    // r2vReachStrokeEnds, in their order (r2v_pieces.cpp).
    void run();
    void runFillets();
    void runStrokeEnds();

private:
    // r2v_tidy_core.cpp

    // The lines' outcome handed back: dead lines' records hidden, moved
    // ends set, restored and new lines given records.
    void write();
    void makeRecord(Line& l);

    static int32_t endId(int32_t line, int e) { return 2 * line + e; }

    // The point of an end entry, or false when it is stale.
    bool endPoint(int32_t id, Vec& p) const;

    // Whether an end lies within `radius` of p other than those of lines a
    // and b; the walk stops at the first.
    bool endNear(Vec p, double radius, int32_t a, int32_t b) const
    {
        return endsNear(p, radius, a, b, 1) > 0;
    }
    // How many such ends there are, counted up to `most` (1 or 2): a dense
    // halftone puts hundreds of ends in a cell, and every pass asks.
    int endsNear(Vec p, double radius, int32_t a, int32_t b, int most) const;

    // The nearest end within `radius` of p, not of lines `skipA` or
    // `skipB` nor of arc `skipArc`; kSharedEnd when another end shares its
    // point (a junction), kNoEnd when there is none.
    static constexpr int32_t kNoEnd = INT32_MIN, kSharedEnd = INT32_MIN + 1;
    int32_t nearestEnd(Vec p, double radius, int32_t skipA, int32_t skipB,
                       int32_t skipArc = -1) const;

    // A line that has no record yet, its ends in the grid.
    void addLine(Vec a, Vec b, double half);

    // Calls f(i, e) for each end e of each line i that is alive and no
    // dashing when its turn comes, over the lines there are when the walk
    // starts (f may add lines, kills and moves them).
    template <class F>
    void forEachSolidEnd(F&& f)
    {
        const size_t count = lines_.size();
        for (size_t i = 0; i < count; ++i)
            for (int e = 0; e < 2; ++e)
                if (lines_[i].alive && !lines_[i].dashed)
                    f(i, e);
    }

    // The arcs by the cells of their own box, the circles by those of their
    // discs, with a margin of the widest stroke and a few pixels. (By its
    // disc, each nearly straight arc of a ragged thick stroke, thousands
    // of pixels in radius, filled a quarter of a million cells.)
    void indexRounds();

    bool black(double x, double y) const { return ink_.Black(x, y); }

    // Black all along from a to b, each step within a pixel of the line (a
    // nick may take one side of a thin stroke), but for white of at most
    // `white` pixels in all: two nicks facing each other cut a thin stroke,
    // and no dashing leaves a gap that short.
    bool inkAlong(Vec a, Vec b, double white) const;

    // Where lines i and j cross: the parameters along each from its end
    // ei, ej outwards; false when they run within 35 degrees of each other.
    bool crossing(int32_t i, int ei, int32_t j, int ej, double& ti, double& tj, Vec& at) const;

    // Whether the ink is solid around p, half a half width each way (a
    // pinhole forgiven): the middle of a corner's ink, not its rim.
    bool solidAt(Vec p, double half) const;

    // Whether p lies within `reach` of the polyline a, b, c.
    static bool nearLegs(Vec p, Vec a, Vec b, Vec c, double reach)
    {
        return std::min(toSegment(p, a, b), toSegment(p, b, c)) <= reach;
    }

    // The middle of the black run along p + s d, lo <= s <= hi, whose
    // middle lies nearest `want`; false when the ray meets no ink.
    bool runMiddle(Vec p, Vec d, double lo, double hi, double want, double& middle) const;

    // Line l's stroke as the ink has it on the part of l away from its end
    // e: a point and the way towards e. False when the ink is missing.
    bool inkLine(const Line& l, int e, Vec& point, Vec& way) const;

    // The same from the ink between `from` and `to` pixels along l from
    // its far end, a middle every `step` pixels.
    bool inkLineBetween(const Line& l, int e, double from, double to, double step, Vec& point,
                        Vec& way) const;

    // How far the ink runs from p along u (within half a pixel of the
    // ray), up to `most` pixels; false when it runs that far.
    bool inkEnds(Vec p, Vec u, double most, double& last) const;

    // r2v_tidy_duplicates.cpp
    void dropShortAndDuplicateLines();
    void dropDuplicateRounds(const std::vector<V_record*>& rounds, bool arcs);

    // r2v_tidy_spurs.cpp
    void dropSpurs();
    void dropLinesOnOthers();

    // r2v_tidy_restore.cpp
    bool covered(Vec p, Vec u, double half) const;
    // A line's length and way as covered() reads them, kept with the ends
    // they were taken from (and taken again when those moved): the points
    // along one piece meet the same few lines, each a square root or two.
    struct Measure {
        Vec a{NAN, NAN}, b{NAN, NAN};
        double length = 0;
        Vec way{0, 0};
    };
    const Measure& measureOf(size_t j) const;
    Vec runOn(Vec p, Vec u, Vec way, double half, double most) const;
    void restoreUncovered();
    // The reported lines by the cells their segments pass, for covered():
    // a question within the widest half width of them all finds in these
    // cells every line that could cover it, and its answer does not depend
    // on which cells hold a line beyond that. Empty: spans_ is asked.
    Grid coverSpans_;
    bool coverAlong_ = false;
    void indexCoverSpans();
    // The live lines `keep` takes, each in the cells its segment passes
    // widened by `reach` of it, over the box of their ends and `pad` cells
    // round it.
    Grid linesAlong(const std::function<bool(const Line&)>& keep,
                    const std::function<double(const Line&)>& reach, int64_t pad) const;
    // The lines restored so far, by the cells of their spans.
    struct Restored {
        Grid spans;
        double widestHalf = 0;
        std::vector<int32_t> candidates; // scratch of widenRestored
    };
    bool widenRestored(Restored& restored, Vec p, Vec q, Vec way, double half);
    void joinRestored(size_t reported);
    void dropShortRestored(size_t reported);

    // r2v_tidy_join.cpp
    bool joinAt(int32_t i, int e);
    void joinPieces();
    EndsByHalf joinEnds_; // the live lines' ends while the pieces are joined
    std::vector<std::pair<double, int32_t>> joinCandidates_; // scratch of joinAt

    // r2v_tidy_runon.cpp
    void closeBareEnds();

    // r2v_tidy_corners.cpp
    void closeCorners();
    bool chamferAcross(int32_t i, int ei, int32_t j, int ej, Vec at, double half, Vec& ci,
                       Vec& cj) const;
    void meetAtInkCorners();

    // r2v_tidy_squares.cpp
    void squareCornerArcs();
    bool corneredSides(Vec c, double radius, double half, double from, double sweep, bool closed,
                       std::vector<Vec>& vertices, const Cornering& rule,
                       Follow* follow = nullptr) const;
    void arcTurn(size_t k, Vec c, double& from, double& sweep) const;
    // Arc k, reported and an arc proper, of `radius` at most `most` pixels
    // and kLeastRadius past its half width `half`.
    bool smallArc(size_t k, double most, double& radius, double& half) const;
    // The ink's middles across the ring about c of `radius` (a stroke of
    // half width `half`) on `count` rays fanned from angle from + share0
    // turn to from + (share0 + shares) turn, appended to `middles`; false
    // when a ray met no ink (the middles then stop there).
    bool fanMiddles(Vec c, double radius, double half, double from, double turn, double share0,
                    double shares, int count, std::vector<Vec>& middles) const;
    // The ink's middles across arc k's ring about c, from its end (`from`)
    // round its `sweep` to its start, a ray a kBarredRays-th of a pixel
    // along it; false when a ray met no ink (the middles then stop there).
    bool arcMiddles(size_t k, Vec c, double radius, double half, double& from, double& sweep,
                    std::vector<Vec>& middles) const;
    bool corneredArc(size_t k, double (*most)(double half), const Cornering& rule,
                     std::vector<Vec>& corners, double& half, Follow* follow = nullptr) const;
    void splitCorneredArcs();
    void arcToSides(size_t k, const std::vector<Vec>& corners, double half);
    void splitPolygonArcs();

    // r2v_tidy_fillets.cpp
    bool fitFillet(Vec at, Vec u, Vec v, double half, Fillet& f) const;
    void makeArcRecord(const Fillet& f, double half);
    void splitBarredArcs();
    void splitOvalEnds();
    bool filletAt(size_t i, int e);
    bool filletIntoArc(size_t i, int e);
    void roundFillets();

    // r2v_tidy_apex.cpp
    void reachApexes();
    std::vector<ApexArm> armsAt(int32_t i, int e) const;
    bool stoppedShort(const Line& a, Vec ua, Vec node, Vec inked, const Line& b, int g) const;
    bool onThirdStroke(Vec p, int32_t i, int32_t j) const;
    void reachJunctionApex(int32_t i, int e);
    void dropStemToJunction(int32_t i, int e);
    bool meetAtApex(int32_t i, int e);

    // r2v_tidy_ends.cpp
    bool onOtherStroke(Vec p, int32_t i, bool centres = true) const;
    void reachStrokeEnds();
    void restoreStemBases();
    std::vector<int32_t> stemEnds_; // scratch of restoreStemBases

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

} // namespace r2v::tidy
