// The pieces of ragged strokes tidied; see r2v_pieces.h.
#include "r2vtool/r2v_pieces.h"

#include "cr2vlib/vr_db_record.h"
#include "r2vtool/r2v_promote.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kUnit = 1024;
constexpr double kSameWay = 0.93969; // cos 20 degrees: pieces that do not fold back
constexpr double kCoincide = 0.25;   // pixels
constexpr double kCell = 16;         // pixels, of the end and line grids

struct Vec {
    double x, y;
};

Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}
double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y;
}
double norm(Vec a)
{
    return std::hypot(a.x, a.y);
}

// Distance of p from the segment ab.
double toSegment(Vec p, Vec a, Vec b)
{
    const Vec d = b - a;
    const double l2 = dot(d, d);
    const double t = l2 > 0 ? std::clamp(dot(p - a, d) / l2, 0.0, 1.0) : 0;
    return norm({p.x - a.x - t * d.x, p.y - a.y - t * d.y});
}

// Distance of p from the line through a and b (a != b).
double toLine(Vec p, Vec a, Vec b)
{
    const Vec d = b - a;
    return std::fabs((p.x - a.x) * d.y - (p.y - a.y) * d.x) / norm(d);
}

struct Line {
    V_record* r;
    Vec end[2];
    double half; // half the stroke width, pixels
    bool dashed;
    bool alive = true;
    bool changed = false;

    double length() const { return norm(end[1] - end[0]); }
};

bool reported(const V_record* r)
{
    return V_Is_extended(r) && r->snapMark != R2V_SNAP_REPLACED;
}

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
// so every lookup checks what it finds.
class Grid {
public:
    void add(Vec p, int32_t value) { cells_[keyOf(p)].push_back(value); }
    void addSpan(Vec a, Vec b, double margin, int32_t value)
    {
        const auto x0 = int64_t(std::floor((std::min(a.x, b.x) - margin) / kCell));
        const auto x1 = int64_t(std::floor((std::max(a.x, b.x) + margin) / kCell));
        const auto y0 = int64_t(std::floor((std::min(a.y, b.y) - margin) / kCell));
        const auto y1 = int64_t(std::floor((std::max(a.y, b.y) + margin) / kCell));
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x)
                cells_[cellKey(x, y)].push_back(value);
    }
    template <class F>
    void near(Vec p, double radius, F&& f) const
    {
        const auto x0 = int64_t(std::floor((p.x - radius) / kCell));
        const auto x1 = int64_t(std::floor((p.x + radius) / kCell));
        const auto y0 = int64_t(std::floor((p.y - radius) / kCell));
        const auto y1 = int64_t(std::floor((p.y + radius) / kCell));
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x)
                if (auto it = cells_.find(cellKey(x, y)); it != cells_.end())
                    for (int32_t v : it->second)
                        f(v);
    }

private:
    static int64_t keyOf(Vec p)
    {
        return cellKey(int64_t(std::floor(p.x / kCell)), int64_t(std::floor(p.y / kCell)));
    }
    std::unordered_map<int64_t, std::vector<int32_t>> cells_;
};

class Tidy {
public:
    Tidy(VrDatabaseHandle* handle, const R2vInk& ink) : ink_(ink)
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
        for (size_t i = 0; i < lines_.size(); ++i) {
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
        for (const Line& l : lines_)
            maxHalf_ = std::max(maxHalf_, l.half);
        dropShortAndDuplicateLines();
        dropSpurs();
        dropLinesOnOthers();
        joinPieces();
        closeBareEnds();
        dropShortAndDuplicateLines(); // ends moved onto others' may coincide
        dropDuplicateRounds(arcs_, true);
        dropDuplicateRounds(circles_, false);
        for (Line& l : lines_) {
            if (!l.alive) {
                hide(l.r);
            } else if (l.changed) {
                V_Set_start(l.r, int32_t(std::lround(l.end[0].x * kUnit)),
                            int32_t(std::lround(l.end[0].y * kUnit)));
                V_Set_end(l.r, int32_t(std::lround(l.end[1].x * kUnit)),
                          int32_t(std::lround(l.end[1].y * kUnit)));
            }
        }
    }

private:
    static int32_t endId(int32_t line, int e) { return 2 * line + e; }

    // The point of an end entry, or false when it is stale.
    bool endPoint(int32_t id, Vec& p) const
    {
        if (id < 0) {
            p = arcEnds_[size_t(-1 - id)];
            return true;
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

    const R2vInk& ink_;
    std::vector<Line> lines_;
    std::vector<V_record*> arcs_, circles_;
    std::vector<Vec> arcEnds_;
    Grid ends_, spans_;
    double maxHalf_ = 0;
};

} // namespace

void r2vTidyStrokePieces(VrDatabaseHandle* handle, const R2vInk& ink)
{
    if (!handle)
        return;
    Tidy tidy(handle, ink);
    tidy.run();
}
