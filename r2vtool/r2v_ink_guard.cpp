// Results cut where they leave the ink; see r2v_ink_guard.h.
#include "r2vtool/r2v_ink_guard.h"

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_error.h"
#include "r2vtool/r2v_plane.h"
#include "r2vtool/r2v_promote.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

using namespace r2v;

constexpr double kTurn = 2 * std::numbers::pi;

// A stretch [from, to] of a path, in pixels along it.
using Stretch = std::pair<double, double>;

// Whether a value lies within the window of a pattern's typical one: half
// of it either way, at most kDashWindow.
bool withinWindow(double value, double typical)
{
    const double window = std::min(typical / 2, kDashWindow);
    return value >= typical - window && value <= typical + window;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

using Along = std::function<void(double, double&, double&)>;

// The point at distance s along a path and the unit normal there; false
// where the path does not move.
bool pointAndNormal(const Along& at, double s, Vec& p, Vec& n)
{
    Vec before, after;
    at(s, p.x, p.y);
    at(s - 0.5, before.x, before.y);
    at(s + 0.5, after.x, after.y);
    const Vec d = after - before;
    if (norm(d) <= 0)
        return false;
    n = {-d.y / norm(d), d.x / norm(d)};
    return true;
}

// Whether the ink at distance s along a path is a stroke that runs the
// path's way, no wider across it than kMostDashWidth widths: a stroke that
// crosses the path runs on across it.
bool runsAlong(const R2vInk& ink, const Along& at, double s, double width)
{
    Vec p, n;
    if (!pointAndNormal(at, s, p, n))
        return false;
    const double reach = kMostDashWidth * width + kLeastPieceMargin;
    // The middle of the ink may lie a pixel off the path.
    double from = 0;
    bool found = false;
    for (const double o : {0.0, 1.0, -1.0})
        if (!found && ink.Black(p.x + o * n.x, p.y + o * n.y)) {
            from = o;
            found = true;
        }
    if (!found)
        return false;
    for (const double side : {1.0, -1.0}) {
        double t = from;
        while (ink.Black(p.x + t * n.x, p.y + t * n.y))
            if (std::fabs(t += side * 0.5) > reach)
                return false;
    }
    return true;
}

// Whether the paper across a path at distance s along it is blank for
// `reach` either side: a dashing's gap is, while a chord that a bowed
// stroke leaves and meets again has that stroke beside it.
bool blankAcross(const R2vInk& ink, const Along& at, double s, double reach)
{
    Vec p, n;
    if (!pointAndNormal(at, s, p, n))
        return false;
    for (double t = -reach; t <= reach; t += 0.5)
        if (ink.Black(p.x + t * n.x, p.y + t * n.y))
            return false;
    return true;
}

// Whether the ink between the cuts of a path comes as a dashed line's
// dashes: the spatial joining of pieces makes one result of a dashed line
// by design. The dashes (but the first and last of an open path, which may
// be cut short) and the gaps each lie within the window of their median,
// and the pattern is one a dashing draws, as the promotion's dash analysis
// reads it. Ink between two cuts no longer than `least` is a speck in a
// gap.
bool dashPattern(const std::vector<Stretch>& cutRuns, double length, bool closed, double least,
                 const R2vInk& ink, const Along& at, double width)
{
    // A speck in a gap is no dash: the gap runs on over it.
    std::vector<Stretch> cuts;
    for (const Stretch& c : cutRuns)
        if (!cuts.empty() && c.first - cuts.back().second <= least)
            cuts.back().second = c.second;
        else
            cuts.push_back(c);
    std::vector<double> dashes, gaps;
    for (size_t i = 0; i < cuts.size(); ++i) {
        gaps.push_back(cuts[i].second - cuts[i].first);
        if (i + 1 < cuts.size())
            dashes.push_back(cuts[i + 1].first - cuts[i].second);
    }
    std::vector<double> whole = dashes; // the dashes drawn whole
    if (closed) {
        whole.push_back(cuts.front().first + length - cuts.back().second);
    } else {
        // An open path's cuts at its ends are no gaps of the pattern.
        if (cuts.front().first <= 0)
            gaps.erase(gaps.begin());
        if (!gaps.empty() && cuts.back().second >= length)
            gaps.pop_back();
    }
    if (whole.size() < size_t(kLeastDashes - (closed ? 0 : 2)) || gaps.empty())
        return false;
    // Every dash, in its middle, is a stroke along the path, and every gap
    // is blank paper across it.
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        if (!runsAlong(ink, at, (cuts[i].second + cuts[i + 1].first) / 2, width))
            return false;
    for (const Stretch& c : cuts)
        if (c.first > 0 && c.second < length &&
            !blankAcross(ink, at, (c.first + c.second) / 2, width + kGapClear))
            return false;
    const double dash = median(whole), gap = median(gaps);
    if (dash < kLeastDash || dash > kMostDash || gap < kLeastGap || gap > kMostGap ||
        dash > kMostDashPerGap * gap || gap > kMostGapPerDash * dash)
        return false;
    return std::all_of(whole.begin(), whole.end(),
                       [&](double d) { return withinWindow(d, dash); }) &&
           std::all_of(gaps.begin(), gaps.end(), [&](double g) { return withinWindow(g, gap); });
}

// The pieces of a path `length` long to keep, or none to keep it as it
// is (`changed` false). A closed path's pieces may run past `length`,
// round to its start.
std::vector<Stretch> piecesOnInk(const R2vInk& ink, const Along& at, double length, bool closed,
                                 double width, bool& changed)
{
    changed = false;
    std::vector<Stretch> runs = r2vBlankStretches(ink, length, at);
    // A closed path's first and last runs are one run across its start.
    if (closed && runs.size() >= 2 && runs.front().first <= 0 && runs.back().second >= length) {
        runs.front().first = runs.back().first - length;
        runs.pop_back();
    }
    if (closed && runs.size() == 1 && runs[0].second - runs[0].first >= length)
        runs.clear(); // no ink anywhere: left to the measures before
    const auto longer = [](const Stretch& r) { return r.second - r.first > kMostBlankRun; };
    if (runs.empty())
        return {};
    // The runs to cut: the long ones, then every run of a piece whose short
    // runs add up to more than the total allowed.
    std::vector<bool> cut(runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        cut[i] = longer(runs[i]);
    for (size_t i = 0; i < runs.size();) {
        size_t j = i;
        double total = 0;
        while (j < runs.size() && !cut[j]) {
            total += runs[j].second - runs[j].first;
            ++j;
        }
        if (total > kMostBlankTotal)
            for (size_t k = i; k < j; ++k)
                cut[k] = true;
        i = j + 1;
    }
    if (std::none_of(cut.begin(), cut.end(), [](bool c) { return c; }))
        return {};
    std::vector<Stretch> cuts;
    for (size_t i = 0; i < runs.size(); ++i)
        if (cut[i])
            cuts.push_back(runs[i]);
    const double least = width + kLeastPieceMargin;
    if (dashPattern(cuts, length, closed, least, ink, at, width))
        return {};
    changed = true;
    std::vector<Stretch> kept;
    if (closed) {
        // From the end of each cut to the start of the next, round the path.
        for (size_t i = 0; i < cuts.size(); ++i) {
            const double from = cuts[i].second;
            double to = cuts[(i + 1) % cuts.size()].first;
            while (to <= from)
                to += length;
            if (to - from > least)
                kept.push_back({from, to});
        }
        return kept;
    }
    double from = 0;
    for (const Stretch& c : cuts) {
        if (c.first - from > least)
            kept.push_back({from, c.first});
        from = c.second;
    }
    if (length - from > least)
        kept.push_back({from, length});
    return kept;
}

V_record* newRecord(VrDatabaseHandle* handle, int type, const V_record* like)
{
    V_record* record = newPageRecord(handle, type);
    record->width = like->width;
    record->alignCount = like->alignCount;
    linkPageRecord(handle, record);
    return record;
}

int32_t fixed(double v)
{
    return int32_t(std::lround(v * kUnit));
}

bool cutLine(VrDatabaseHandle* handle, const R2vInk& ink, V_record* r)
{
    const Vec a{r->ext.startX / kUnit, r->ext.startY / kUnit};
    const Vec b{r->ext.endX / kUnit, r->ext.endY / kUnit};
    const double length = norm(b - a);
    if (length <= 0)
        return false;
    const Vec u = (1 / length) * (b - a);
    const auto at = [&](double s, double& x, double& y) {
        x = a.x + s * u.x;
        y = a.y + s * u.y;
    };
    bool changed = false;
    const std::vector<Stretch> pieces =
        piecesOnInk(ink, at, length, false, strokeWidthOf(r), changed);
    if (!changed)
        return false;
    if (pieces.empty()) {
        r->snapMark = R2V_SNAP_REPLACED;
        return true;
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        V_record* line = i == 0 ? r : newRecord(handle, V_LINE, r);
        const Vec p = a + pieces[i].first * u, q = a + pieces[i].second * u;
        line->ext.startX = fixed(p.x);
        line->ext.startY = fixed(p.y);
        line->ext.endX = fixed(q.x);
        line->ext.endY = fixed(q.y);
        line->ext.centreX = fixed((p.x + q.x) / 2);
        line->ext.centreY = fixed((p.y + q.y) / 2);
        line->ext.dirX = r->ext.dirX;
        line->ext.dirY = r->ext.dirY;
        line->weight = uint16_t(std::min(65535.0, norm(q - p)));
    }
    return true;
}

// An arc about c of the given radius from angle `end` (y down) on through
// `sweep`: the records keep the angles growing from the end to the start.
void setArc(V_record* r, Vec c, double radius, double end, double sweep)
{
    r->ext.centreX = fixed(c.x);
    r->ext.centreY = fixed(c.y);
    r->ext.radius = fixed(radius);
    r->ext.endX = fixed(c.x + radius * std::cos(end));
    r->ext.endY = fixed(c.y + radius * std::sin(end));
    r->ext.startX = fixed(c.x + radius * std::cos(end + sweep));
    r->ext.startY = fixed(c.y + radius * std::sin(end + sweep));
    r->weight = uint16_t(std::min(65535.0, radius));
}

bool cutRound(VrDatabaseHandle* handle, const R2vInk& ink, V_record* r, bool circle)
{
    const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
    const double radius = r->ext.radius / kUnit;
    if (radius <= 0)
        return false;
    double first = 0, sweep = kTurn;
    if (!circle) {
        first = std::atan2(r->ext.endY / kUnit - c.y, r->ext.endX / kUnit - c.x);
        const double last = std::atan2(r->ext.startY / kUnit - c.y, r->ext.startX / kUnit - c.x);
        sweep = std::fmod(last - first + 2 * kTurn, kTurn);
        if (sweep <= 0)
            return false;
    }
    const double length = sweep * radius;
    const Along at = [&](double s, double& x, double& y) {
        x = c.x + radius * std::cos(first + s / radius);
        y = c.y + radius * std::sin(first + s / radius);
    };
    bool changed = false;
    const std::vector<Stretch> pieces =
        piecesOnInk(ink, at, length, circle, strokeWidthOf(r), changed);
    if (!changed)
        return false;
    if (circle || pieces.empty())
        r->snapMark = R2V_SNAP_REPLACED;
    for (size_t i = 0; i < pieces.size(); ++i) {
        V_record* arc = i == 0 && !circle ? r : newRecord(handle, V_ARC, r);
        setArc(arc, c, radius, first + pieces[i].first / radius,
               (pieces[i].second - pieces[i].first) / radius);
    }
    return true;
}

bool solid(const V_record* r)
{
    // A dashed result (any other snap mark) spans its gaps.
    return reported(r) && r->snapMark == 0;
}

std::vector<V_record*> recordsOf(VrDatabaseHandle* handle, uint16_t mask)
{
    std::vector<V_record*> out;
    vrIterateBegin(handle, mask);
    while (V_record* r = vrIterateNext())
        if (solid(r))
            out.push_back(r);
    V_Iterate_end();
    return out;
}

} // namespace

bool r2vOnDilatedInk(const R2vInk& ink, double x, double y)
{
    if (ink.Black(x, y))
        return true;
    if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9))
        return false;
    const auto column = int64_t(std::floor(x + 0.5)), row = int64_t(std::floor(y + 0.5));
    for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx)
            if (ink.BlackPixel(column + dx, row + dy))
                return true;
    return false;
}

std::vector<std::pair<double, double>>
r2vBlankStretches(const R2vInk& ink, double length,
                  const std::function<void(double, double&, double&)>& at)
{
    std::vector<std::pair<double, double>> out;
    if (!(length > 0) || !ink)
        return out;
    const auto steps = int64_t(std::ceil(length / kInkGuardStep));
    double from = -1; // the start of the run under way, or -1
    double last = 0;  // the last place off the ink
    for (int64_t k = 0; k <= steps; ++k) {
        const double s = std::min(length, double(k) * kInkGuardStep);
        double x, y;
        at(s, x, y);
        if (!r2vOnDilatedInk(ink, x, y)) {
            if (from < 0)
                from = s;
            last = s;
        } else if (from >= 0) {
            // The run reaches halfway to the places on ink either side.
            out.push_back({std::max(0.0, from - kInkGuardStep / 2), last + kInkGuardStep / 2});
            from = -1;
        }
    }
    if (from >= 0)
        out.push_back({std::max(0.0, from - kInkGuardStep / 2), length});
    return out;
}

bool r2vCircleStaysOnInk(const R2vInk& ink, double cx, double cy, double radius, double width)
{
    if (!(radius > 0))
        return false;
    const Along at = [&](double s, double& x, double& y) {
        x = cx + radius * std::cos(s / radius);
        y = cy + radius * std::sin(s / radius);
    };
    bool changed = false;
    (void)piecesOnInk(ink, at, kTurn * radius, true, width, changed);
    return !changed;
}

int r2vKeepResultsOnInk(VrDatabaseHandle* handle, const R2vInk& ink)
{
    if (!ink || !handle || !handle->objects)
        return 0;
    int cut = 0;
    for (V_record* r : recordsOf(handle, V_MASK_LINES))
        cut += cutLine(handle, ink, r);
    for (V_record* r : recordsOf(handle, V_MASK_ARCS))
        cut += cutRound(handle, ink, r, false);
    for (V_record* r : recordsOf(handle, V_MASK_CIRCLES))
        cut += cutRound(handle, ink, r, true);
    return cut;
}
