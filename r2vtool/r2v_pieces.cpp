// The pieces of ragged strokes tidied; see r2v_pieces.h.
#include "r2vtool/r2v_pieces.h"

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_error.h"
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
constexpr double kAlong = 3;         // pixels: a restored stretch beside its stroke's result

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
    V_record* r; // null: a stretch restored, no record yet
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
            cache = {x0, x1, y0, y1, {}};
            near(p, radius, [&](int32_t v) { cache.values.push_back(v); });
        }
        return cache.values;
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
        for (const Line& l : lines_)
            maxHalf_ = std::max(maxHalf_, l.half);
        roundFillets();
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

    // Whether a reported line, arc or circle passes within the wider half
    // width and a pixel and a half of p; within three pixels when it runs
    // the way u does (within 20 degrees): a stretch beside a result of its
    // own stroke is that result, off by the fit of a ragged edge.
    bool covered(Vec p, Vec u, double half) const
    {
        const auto reach = [&](double otherHalf, Vec v) {
            return std::max(half, otherHalf) + (std::fabs(dot(u, v)) >= kSameWay ? kAlong : 1.5);
        };
        bool on = false;
        for (const int32_t j : spans_.nearCached(p, maxHalf_ + kAlong, spanCache_)) {
            const Line& o = lines_[size_t(j)];
            if (on)
                break;
            if (!o.alive || !o.r)
                continue;
            const double lo = o.length();
            if (lo <= 0) {
                on = norm(p - o.end[0]) <= std::max(half, o.half) + 1.5;
                continue;
            }
            // Beyond the line's ends only the plain reach counts.
            const Vec v{(o.end[1].x - o.end[0].x) / lo, (o.end[1].y - o.end[0].y) / lo};
            const double t = dot(p - o.end[0], v);
            const double plain = std::max(half, o.half) + 1.5;
            on = t >= -plain && t <= lo + plain &&
                 (t < 0 || t > lo ? toSegment(p, o.end[0], o.end[1]) <= plain
                                  : toLine(p, o.end[0], o.end[1]) <= reach(o.half, v));
        }
        for (const int32_t k : rounds_.nearCached(p, 0, roundCache_)) {
            if (on)
                break;
            const V_record* a = roundRecords_[size_t(k)];
            const Vec c{a->ext.centreX / kUnit, a->ext.centreY / kUnit};
            const double r = a->ext.radius / kUnit;
            const double d = norm(p - c);
            const Vec tangent = d > 0 ? Vec{-(p.y - c.y) / d, (p.x - c.x) / d} : Vec{0, 0};
            const double near = reach(halfOf(a), tangent);
            if (std::fabs(d - r) > near)
                continue;
            if (V_Get_type(a) == V_CIRCLE || V_Get_type(a) == V_JOINED_CIRCLE) {
                on = true;
                continue;
            }
            // Within the arc's sweep: with y down, its angles grow from its
            // end to its start (it turns counter-clockwise with y up).
            const Vec s{a->ext.startX / kUnit, a->ext.startY / kUnit};
            const Vec e{a->ext.endX / kUnit, a->ext.endY / kUnit};
            const double g1 = std::atan2(e.y - c.y, e.x - c.x);
            const auto fromEnd = [&](Vec q) {
                const double t = std::fmod(std::atan2(q.y - c.y, q.x - c.x) - g1, 2 * M_PI);
                return t < 0 ? t + 2 * M_PI : t;
            };
            on = fromEnd(p) <= fromEnd(s) || norm(p - s) <= near || norm(p - e) <= near;
        }
        return on;
    }

    // Stretches of the traced pieces that nothing reported covers become
    // lines without records; joinPieces joins them with their stroke.
    void restoreUncovered()
    {
        if (!traced_ || !handle_)
            return;
        for (size_t k = 0; k < roundRecords_.size(); ++k) {
            const V_record* a = roundRecords_[k];
            const double r = a->ext.radius / kUnit + maxHalf_ + kAlong + 1;
            const Vec c{a->ext.centreX / kUnit, a->ext.centreY / kUnit};
            if (r < 4096)
                rounds_.addSpan({c.x - r, c.y - r}, {c.x + r, c.y + r}, 0, int32_t(k));
        }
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
            const Vec p{a.x + (b.x - a.x) * first / steps, a.y + (b.y - a.y) * first / steps};
            const Vec q{a.x + (b.x - a.x) * last / steps, a.y + (b.y - a.y) * last / steps};
            lines_.push_back({nullptr, {p, q}, std::max(0.5, t.half), false});
        }
        for (size_t i = reported; i < lines_.size(); ++i) {
            for (int e = 0; e < 2; ++e)
                ends_.add(lines_[i].end[e], endId(int32_t(i), e));
            spans_.addSpan(lines_[i].end[0], lines_[i].end[1], 0, int32_t(i));
        }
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
        const auto at = [&](double s) { return s <= hi && black(p.x + s * d.x, p.y + s * d.y); };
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
            }
            in = b;
        }
        return found;
    }

    // A fillet's corner: two lines running at 35 degrees or more towards
    // where they would cross, u and v their ways there, and the ink bending
    // round that point on a circle tangent to both. Its radius is the one
    // whose circle the middle of the ink follows best; false when ink is
    // missing. `rms` is how far the ink's middle lies from that circle,
    // `points` where it lies.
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
        const auto rays = [&](double r, std::vector<double>& offsets, std::vector<Vec>& points) {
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
            offsets.clear();
            points.clear();
            for (int k = 0; k < count; ++k) {
                const double a = a0 + span * (0.1 + 0.8 * k / (count - 1));
                const Vec d{std::cos(a), std::sin(a)};
                double mid = 0;
                if (!runMiddle(c, d, std::max(0.0, r - half - 3), r + half + 3, r, mid))
                    return false;
                offsets.push_back(mid - r);
                points.push_back({c.x + d.x * mid, c.y + d.y * mid});
            }
            return true;
        };
        std::vector<double> offsets;
        std::vector<Vec> points;
        double best = -1;
        const double step = std::max(0.1, r0 / 100);
        for (double r = std::max(half + 1, 0.7 * r0); r <= 1.4 * r0; r += step) {
            if (!rays(r, offsets, points))
                continue;
            double sq = 0;
            for (const double o : offsets)
                sq += o * o;
            sq /= double(offsets.size());
            if (best < 0 || sq < best) {
                best = sq;
                f.radius = r;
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
        const Vec far = l.end[1 - e];
        const double length = l.length();
        if (length < 6)
            return false;
        const Vec u{(l.end[e].x - far.x) / length, (l.end[e].y - far.y) / length};
        const Vec n{-u.y, u.x};
        double st = 0, so = 0, stt = 0, sto = 0;
        int count = 0, tried = 0;
        for (double t = 0.05 * length; t <= 0.85 * length; t += std::max(1.0, length / 80)) {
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
                // A fillet leaves the corner white a pixel round, and the
                // crossing of the lines as found too, which lies near: a
                // ragged stroke's fit must not make a square corner white.
                double ti = 0, tj = 0;
                Vec found;
                if (!crossing(int32_t(i), e, j, ej, ti, tj, found) || norm(found - corner) > 1.5)
                    continue;
                bool white = true;
                for (const Vec p : {corner, found})
                    for (const Vec q : {p, Vec{p.x - 1, p.y}, Vec{p.x + 1, p.y}, Vec{p.x, p.y - 1},
                                        Vec{p.x, p.y + 1}})
                        white = white && !black(q.x, q.y);
                if (!white)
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
                if (f.rms > 0.6 || f.rms + (arc >= 0 ? 0 : 0.25) > foundRms)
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
    mutable Grid::Cache spanCache_, roundCache_;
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
