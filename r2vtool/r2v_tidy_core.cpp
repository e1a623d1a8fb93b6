// The records read into lines and written back, and the measures of ends
// and ink the passes share; see r2v_tidy_core.h.
#include "r2vtool/r2v_tidy_core.h"

#include "cr2vlib/vr_error.h"
#include "r2vtool/r2v_dots.h"

#include <array>

namespace r2v::tidy {

namespace {

// A round this wide (with the grid's margin) is nearly straight: its disc
// would fill a quarter of a million cells, and no ink follows it.
constexpr double kStraightRadius = 4096;
constexpr int kSolid = 4; // of the five points solidAt asks: a pinhole forgiven
// inkLine measures the ink from 5% to 85% of a line's length from its far
// end (clear of the corners at both), a middle every 80th of it; a line
// under 6 pixels shows its way too poorly.
constexpr double kInkLineShortest = 6;
constexpr double kInkLineFrom = 0.05, kInkLineTo = 0.85;
constexpr double kInkLineMiddles = 80;
// inkLineBetween looks for the middle within the half width and 2 pixels,
// and needs 4 middles and three found in every five places tried.
constexpr double kInkLineAcross = 2;
constexpr int kInkLineLeast = 4;
constexpr int kInkLineFound = 3, kInkLineTried = 5;

} // namespace

Tidy::Tidy(VrDatabaseHandle* handle, const R2vInk& ink, const std::vector<R2vTracedPiece>* traced)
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
    // The spans' and the ends' tables cover the lines' box and a few
    // cells round it (the rounds fill few cells: a hash holds them in less
    // memory, and a table of the box, made afresh by each pass, cost more
    // in fresh pages than the hash in lookups; the ends of a dithered
    // area are asked for in every cell, each pass).
    if (!lines_.empty()) {
        Vec low = lines_[0].end[0], high = low;
        for (const Line& l : lines_)
            for (const Vec p : l.end) {
                low = {std::min(low.x, p.x), std::min(low.y, p.y)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y)};
            }
        const auto cells = [](double v) { return int64_t(std::floor(v / kCell)); };
        spans_.cover(cells(low.x) - 4, cells(low.y) - 4, cells(high.x) + 4, cells(high.y) + 4);
        ends_.cover(cells(low.x) - 4, cells(low.y) - 4, cells(high.x) + 4, cells(high.y) + 4);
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

void Tidy::write()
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

void Tidy::makeRecord(Line& l)
{
    V_record* r = newPageRecord(handle_, V_LINE);
    r->width = widthWordOfHalf(l.half);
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
    linkPageRecord(handle_, r);
    l.r = r;
}

bool Tidy::endPoint(int32_t id, Vec& p) const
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

int Tidy::endsNear(Vec p, double radius, int32_t a, int32_t b, int most) const
{
    // An end may stand in the grid twice (moved away and back): each
    // counts once.
    std::array<int32_t, 2> seen{};
    int n = 0;
    most = std::clamp(most, 1, int(seen.size()));
    (void)ends_.any(p, radius, [&](int32_t id) {
        Vec q;
        if ((id >= 0 && (id / 2 == a || id / 2 == b)) || !endPoint(id, q) || beyond(q - p, radius))
            return false;
        if (std::find(seen.begin(), seen.begin() + n, id) != seen.begin() + n)
            return false;
        seen[size_t(n++)] = id;
        return n == most;
    });
    return n;
}

int32_t Tidy::nearestEnd(Vec p, double radius, int32_t skipA, int32_t skipB, int32_t skipArc) const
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
        if (within(q - p, bestDistance) && id != best) {
            best = id;
            at = q;
            bestDistance = norm(q - p);
        }
    });
    if (best == kNoEnd)
        return kNoEnd;
    bool shared = false;
    ends_.near(at, kJoint, [&](int32_t id) {
        Vec q;
        if (id == best || skipped(id) || !endPoint(id, q) || beyond(q - at, kJoint))
            return;
        // The other end of a short piece may lie within the pixel.
        if (id >= 0 && best >= 0 && id / 2 == best / 2)
            return;
        shared = true;
    });
    return shared ? kSharedEnd : best;
}

void Tidy::addLine(Vec a, Vec b, double half)
{
    const auto id = int32_t(lines_.size());
    lines_.push_back({nullptr, {a, b}, half, false});
    ends_.add(a, endId(id, 0));
    ends_.add(b, endId(id, 1));
}

void Tidy::indexRounds()
{
    for (size_t k = 0; k < roundRecords_.size(); ++k) {
        const V_record* a = roundRecords_[k];
        const double margin = maxHalf_ + kAlong + 1;
        const double r = a->ext.radius / kUnit;
        const Vec c{a->ext.centreX / kUnit, a->ext.centreY / kUnit};
        if (r <= 0 || r + margin >= kStraightRadius)
            continue; // no size (no ink follows it), or nearly straight
        Vec lo{c.x - r, c.y - r}, hi{c.x + r, c.y + r};
        if (V_Get_type(a) != V_CIRCLE && V_Get_type(a) != V_JOINED_CIRCLE) {
            r2vArcBox(a, lo, hi);
            rounds_.addSpan(c, c, margin, int32_t(k)); // its centre is asked too
        }
        rounds_.addSpan(lo, hi, margin, int32_t(k));
    }
}

bool Tidy::inkAlong(Vec a, Vec b, double white) const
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

bool Tidy::crossing(int32_t i, int ei, int32_t j, int ej, double& ti, double& tj, Vec& at) const
{
    const Line& a = lines_[size_t(i)];
    const Line& b = lines_[size_t(j)];
    const double la = a.length(), lb = b.length();
    if (la < kCoincide || lb < kCoincide)
        return false;
    const Vec u{(a.end[ei].x - a.end[1 - ei].x) / la, (a.end[ei].y - a.end[1 - ei].y) / la};
    const Vec v{(b.end[ej].x - b.end[1 - ej].x) / lb, (b.end[ej].y - b.end[1 - ej].y) / lb};
    const double cross = u.x * v.y - u.y * v.x;
    if (std::fabs(cross) < kMeetSine)
        return false;
    // a.end[ei] + ti u = b.end[ej] + tj v
    const Vec w = b.end[ej] - a.end[ei];
    ti = (w.x * v.y - w.y * v.x) / cross;
    tj = (w.x * u.y - w.y * u.x) / cross;
    at = {a.end[ei].x + ti * u.x, a.end[ei].y + ti * u.y};
    return true;
}

bool Tidy::solidAt(Vec p, double half) const
{
    const double d = half / 2;
    int black = 0;
    for (const Vec q :
         {p, Vec{p.x - d, p.y}, Vec{p.x + d, p.y}, Vec{p.x, p.y - d}, Vec{p.x, p.y + d}})
        black += ink_.Black(q.x, q.y) ? 1 : 0;
    return black >= kSolid;
}

bool Tidy::runMiddle(Vec p, Vec d, double lo, double hi, double want, double& middle) const
{
    constexpr double kStep = 0.25;
    // Four steps a pixel: most ask the pixel the step before asked.
    R2vInk::Probe probe(ink_);
    const auto at = [&](double s) { return s <= hi && probe.Black(p.x + s * d.x, p.y + s * d.y); };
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

bool Tidy::inkLine(const Line& l, int e, Vec& point, Vec& way) const
{
    const double length = l.length();
    return length >= kInkLineShortest &&
           inkLineBetween(l, e, kInkLineFrom * length, kInkLineTo * length,
                          std::max(1.0, length / kInkLineMiddles), point, way);
}

bool Tidy::inkLineBetween(const Line& l, int e, double from, double to, double step, Vec& point,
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
        if (!runMiddle(p, n, -(l.half + kInkLineAcross), l.half + kInkLineAcross, 0, o))
            continue;
        ++count;
        st += t;
        so += o;
        stt += t * t;
        sto += t * o;
    }
    if (count < kInkLineLeast || kInkLineTried * count < kInkLineFound * tried)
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

bool Tidy::inkEnds(Vec p, Vec u, double most, double& last) const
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

} // namespace r2v::tidy
