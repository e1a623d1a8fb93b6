// Stretches of a stroke that no reported result covers any more restored
// as lines; see r2v_pieces.h.
#include "r2vtool/r2v_tidy_core.h"

namespace r2v::tidy {

// A result covers a point within the wider half width and this; kAlong
// when it runs the point's way.
constexpr double kCover = 1.5;
constexpr double kTracedShortest = 2; // a traced piece shorter is not looked at
constexpr int kLookEvery = 3;         // pixels (samples) between looks for an uncovered stretch
constexpr int kLeastUncovered = 2;    // samples: a shorter uncovered run is a fit's wobble
// The tracer leaves gaps between the pieces of a ragged stroke: a stretch
// runs on along the ink by three half widths and four pixels at most.
constexpr double kRunOnHalves = 3;
constexpr double kRunOnMost = 4;
// A stretch within the wider half width and kWidenSide of another's line
// that reaches within kTouch of its span widens it; stretches whose ends
// lie within kTouch join.
constexpr double kWidenSide = 1;
constexpr double kTouch = 1.5;
// A restored line shorter than four pixels or a width and a half once
// joined is no stroke of its own.
constexpr double kRestoredShortest = 4;
constexpr double kRestoredShortestHalves = 3;
// The cells of a line's segment for covered() reach this beyond it, for
// the rounding of the distances it is asked at.
constexpr double kCoverSpansMargin = 1;

// Whether a reported line, arc or circle passes within the wider half
// width and kCover of p; within kAlong when it runs the way u does
// (within kSameWay): a stretch beside a result of its own stroke is that
// result, off by the fit of a ragged edge.
bool Tidy::covered(Vec p, Vec u, double half) const
{
    const auto reach = [&](double otherHalf, Vec v) {
        return std::max(half, otherHalf) + (std::fabs(dot(u, v)) >= kSameWay ? kAlong : kCover);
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
            return norm(p - o.end[0]) <= std::max(half, o.half) + kCover;
        // Beyond the line's ends only the plain reach counts.
        const Vec v = m.way;
        const double t = dot(p - o.end[0], v);
        const double plain = std::max(half, o.half) + kCover;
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
    // A line covers p only within the wider half width and kAlong of its
    // segment: with neither half wider than maxHalf_, the cells the
    // segments pass hold every line that could.
    const Grid& lines = coverAlong_ && half <= maxHalf_ ? coverSpans_ : spans_;
    return lines.any(p, maxHalf_ + kAlong, onLine) || rounds_.any(p, 0, onRound);
}

const Tidy::Measure& Tidy::measureOf(size_t j) const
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
            m.way = {(o.end[1].x - o.end[0].x) / m.length, (o.end[1].y - o.end[0].y) / m.length};
    }
    return m;
}

void Tidy::indexCoverSpans()
{
    coverAlong_ = false;
    coverSpans_ = Grid();
    const auto reported = [](const Line& o) { return o.r != nullptr; };
    for (const Line& o : lines_)
        if (o.alive && reported(o) && o.half > maxHalf_)
            return; // spans_ then, as covered() cannot bound its reach
    coverSpans_ = linesAlong(
        reported, [](const Line&) { return kCoverSpansMargin; }, 1);
    coverAlong_ = true;
}

Grid Tidy::linesAlong(const std::function<bool(const Line&)>& keep,
                      const std::function<double(const Line&)>& reach, int64_t pad) const
{
    Grid grid;
    bool any = false;
    Vec low{0, 0}, high{0, 0};
    for (const Line& o : lines_) {
        if (!o.alive || !keep(o))
            continue;
        for (const Vec e : o.end) {
            low = any ? Vec{std::min(low.x, e.x), std::min(low.y, e.y)} : e;
            high = any ? Vec{std::max(high.x, e.x), std::max(high.y, e.y)} : e;
            any = true;
        }
    }
    const auto cells = [](double v) { return int64_t(std::floor(v / kCell)); };
    if (any)
        grid.cover(cells(low.x) - pad, cells(low.y) - pad, cells(high.x) + pad,
                   cells(high.y) + pad);
    for (size_t j = 0; j < lines_.size(); ++j)
        if (lines_[j].alive && keep(lines_[j]))
            grid.addAlong(lines_[j].end[0], lines_[j].end[1], reach(lines_[j]), int32_t(j));
    return grid;
}

// How far from p along u (at most `most` pixels) the ink runs, within
// half a pixel of the ray, with nothing reported covering it.
Vec Tidy::runOn(Vec p, Vec u, Vec way, double half, double most) const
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
void Tidy::restoreUncovered()
{
    if (!traced_ || !handle_)
        return;
    indexRounds();
    const size_t reported = lines_.size();
    indexCoverSpans();
    Restored restored;
    for (const R2vTracedPiece& t : *traced_) {
        const Vec a{t.x0, t.y0}, b{t.x1, t.y1};
        const double length = norm(b - a);
        if (length < kTracedShortest)
            continue;
        const int steps = int(std::ceil(length));
        const Vec way{(b.x - a.x) / length, (b.y - a.y) / length};
        // Most pieces lie on their own result: a look every kLookEvery
        // pixels (ends included) finds the rest, a stretch kept being
        // longer than that.
        bool open = false;
        for (int k = 0; k <= steps && !open;
             k = k == steps ? steps + 1 : std::min(k + kLookEvery, steps)) {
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
        if (first < 0 || last - first < kLeastUncovered)
            continue;
        Vec p{a.x + (b.x - a.x) * first / steps, a.y + (b.y - a.y) * first / steps};
        Vec q{a.x + (b.x - a.x) * last / steps, a.y + (b.y - a.y) * last / steps};
        // The stretch runs on along its line while the ink does and
        // nothing covers it.
        const double most = kRunOnHalves * t.half + kRunOnMost;
        p = runOn(p, {-way.x, -way.y}, way, t.half, most);
        q = runOn(q, way, way, t.half, most);
        if (!widenRestored(restored, p, q, way, t.half)) {
            lines_.push_back({nullptr, {p, q}, std::max(kLeastHalf, t.half), false});
            restored.spans.addSpan(p, q, 0, int32_t(lines_.size() - 1));
            restored.widestHalf = std::max(restored.widestHalf, lines_.back().half);
        }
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
bool Tidy::widenRestored(Restored& restored, Vec p, Vec q, Vec way, double half)
{
    // A stretch that widens a line comes within its side and kTouch of
    // that line's span: only the lines in the cells round it are asked,
    // earliest first as if all were (a dithered area restores thousands).
    const double reach = std::max(half, restored.widestHalf) + kWidenSide + kTouch;
    const Vec middle{(p.x + q.x) / 2, (p.y + q.y) / 2};
    std::vector<int32_t>& candidates = restored.candidates;
    candidates.clear();
    restored.spans.near(middle, std::max(std::fabs(q.x - p.x), std::fabs(q.y - p.y)) / 2 + reach,
                        [&](int32_t i) { candidates.push_back(i); });
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const int32_t i : candidates) {
        Line& o = lines_[size_t(i)];
        const double lo = o.length();
        if (!o.alive || o.r || lo <= 0)
            continue;
        const Vec v{(o.end[1].x - o.end[0].x) / lo, (o.end[1].y - o.end[0].y) / lo};
        const double side = std::max(half, o.half) + kWidenSide;
        if (std::fabs(dot(v, way)) < kSameWay || toLine(p, o.end[0], o.end[1]) > side ||
            toLine(q, o.end[0], o.end[1]) > side)
            continue;
        const double tp = dot(p - o.end[0], v), tq = dot(q - o.end[0], v);
        if (std::max(tp, tq) < -kTouch || std::min(tp, tq) > lo + kTouch)
            continue;
        const double from = std::min({0.0, tp, tq}), to = std::max({lo, tp, tq});
        const Vec start = o.end[0];
        o.end[0] = {start.x + from * v.x, start.y + from * v.y};
        o.end[1] = {start.x + to * v.x, start.y + to * v.y};
        o.half = std::max(o.half, half);
        // The line only grows along itself: its old cells stay true.
        restored.spans.addSpan(o.end[0], o.end[1], 0, i);
        restored.widestHalf = std::max(restored.widestHalf, o.half);
        return true;
    }
    return false;
}

// Restored stretches that touch end to end and run the same way are one
// stretch: the tracer's pieces of one stroke meet at its nodes.
void Tidy::joinRestored(size_t reported)
{
    for (size_t i = reported; i < lines_.size(); ++i)
        for (int e = 0; e < 2; ++e)
            for (bool joined = true; joined && lines_[i].alive;) {
                joined = false;
                Line& l = lines_[i];
                const Vec near = l.end[e], far = l.end[1 - e];
                const double li = norm(near - far);
                ends_.near(near, kTouch, [&](int32_t id) {
                    if (joined || id < 0 || size_t(id / 2) < reported || size_t(id / 2) == i)
                        return;
                    Line& o = lines_[size_t(id / 2)];
                    const Vec other = o.end[id % 2], otherFar = o.end[1 - id % 2];
                    const double lo = norm(other - otherFar);
                    if (!o.alive || o.r || norm(other - near) > kTouch || lo <= 0 || li <= 0)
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
void Tidy::dropShortRestored(size_t reported)
{
    for (size_t i = reported; i < lines_.size(); ++i) {
        Line& l = lines_[i];
        if (l.alive && !l.r &&
            l.length() < std::max(kRestoredShortest, kRestoredShortestHalves * l.half))
            l.alive = false;
    }
    // A reported line that took a restored stretch in stays; one that a
    // restored line took in is its record now.
}

} // namespace r2v::tidy
