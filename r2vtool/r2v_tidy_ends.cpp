// Free line ends taken to where their stroke's ink ends; see r2v_pieces.h.
#include "r2vtool/r2v_tidy_core.h"

namespace r2v::tidy {

// A point this near a circle's centre is where a junction dot's wires end.
constexpr double kAtCentre = 1.5;
// A line at least a width and kEndShortest long, before and after, whose
// ink (measured from the half width and kEndBack back) ends within
// kEndAheadHalves half widths and kEndAhead ahead; its ink is looked
// across for kAcrossHalves half widths and kAcrossMore. A square end's
// stroke is kSquareEndWidth wide or more and its tip's ink as wide within
// kSquareEndNarrower.
constexpr double kEndShortest = 2;
constexpr double kEndBack = 1;
constexpr double kEndAheadHalves = 3, kEndAhead = 4;
constexpr double kAcrossHalves = 3, kAcrossMore = 3;
constexpr double kSquareEndWidth = 5;
constexpr double kSquareEndNarrower = 0.5;
// restoreStemBases: the ink across a free end's way runs kBaseLeastHalves
// of its own half widths and kBaseLeast at least (no blob, no dot), and
// kBaseLongest at most; it is no wider than the widest line found and
// kBaseWider; no line that runs its way, arc or circle lies within its
// half width and kOnInk of it.
constexpr double kBaseLeastHalves = 6, kBaseLeast = 4;
constexpr double kBaseLongest = 400;
constexpr double kBaseWider = 1;
// Lines of kBaseLeastStems at least stop on it across its way (one end
// alone with ink across it is a ragged tip's speck as often).
constexpr int kBaseLeastStems = 2;
// Beside it on the stems' side, kBaseBeside beyond its half width, at
// least kBasePaperShare of its run is paper.
constexpr double kBaseBeside = 1.5;
constexpr double kBasePaperShare = 0.4;

// Whether p lies on the ink of a reported line other than i, or of an
// arc or circle (within its half width and kOnInk), or, with `centres`,
// at a circle's centre (where the wires of a junction dot end): an end
// there is a junction's, not the stroke's own.
bool Tidy::onOtherStroke(Vec p, int32_t i, bool centres) const
{
    bool on = false;
    spans_.near(p, maxHalf_ + kOnInk, [&](int32_t j) {
        const Line& o = lines_[size_t(j)];
        on = on || (j != i && o.alive && toSegment(p, o.end[0], o.end[1]) <= o.half + kOnInk);
    });
    for (const int32_t k : rounds_.nearCached(p, 0, roundCache_)) {
        if (on)
            break;
        const V_record* a = roundRecords_[size_t(k)];
        const Vec c{a->ext.centreX / kUnit, a->ext.centreY / kUnit};
        const double r = a->ext.radius / kUnit, d = norm(p - c);
        on = std::fabs(d - r) <= halfOf(a) + kOnInk || (centres && d <= kAtCentre);
    }
    return on;
}

// The end of a stroke where its ink ends: a line end that nothing
// shares and that lies on no other stroke goes to half its width before
// the ink's end along its line (to the end itself when the ink of a
// stroke kSquareEndWidth wide or more is as wide there: a square end),
// measured from half a width and kEndBack back: on when thinning and a
// ragged edge took the end back, back when a one-pixel bump at the
// stroke's tip drew it out. Only when the ink ends within kEndAheadHalves
// half widths and kEndAhead ahead (a stroke that goes on further does not
// end there) and the line is at least a width and kEndShortest long,
// before and after (a shorter one tells its way too poorly).
void Tidy::reachStrokeEnds()
{
    if (!ink_)
        return;
    forEachSolidEnd([&](size_t i, int e) {
        Line& l = lines_[i];
        const Vec end = l.end[e], far = l.end[1 - e];
        const double length = norm(end - far);
        const double shortest = 2 * l.half + kEndShortest;
        if (length < shortest || endNear(end, kJoint, int32_t(i), int32_t(i)) ||
            onOtherStroke(end, int32_t(i)))
            return;
        const Vec u{(end.x - far.x) / length, (end.y - far.y) / length};
        const double back = std::min(l.half + kEndBack, length / 2);
        const Vec from{end.x - back * u.x, end.y - back * u.y};
        double last = 0;
        if (!black(from.x, from.y) ||
            !inkEnds(from, u, back + kEndAheadHalves * l.half + kEndAhead, last))
            return;
        // The ink's edge lies kEdgeBeyond beyond the last black step,
        // on average. A round end's last ink is narrower than the
        // stroke, a square end's as wide; a narrower stroke than
        // kSquareEndWidth cannot tell them apart, nor can a slanted
        // square end: taken as round, a pen's.
        const Vec tip{from.x + last * u.x, from.y + last * u.y};
        const auto across = [&](Vec p) {
            const Vec n{-u.y, u.x};
            double left = 0, right = 0;
            (void)inkEnds(p, n, kAcrossHalves * l.half + kAcrossMore, left);
            (void)inkEnds(p, {-n.x, -n.y}, kAcrossHalves * l.half + kAcrossMore, right);
            return left + right;
        };
        const bool square =
            across(from) + 1 >= kSquareEndWidth && across(tip) + kSquareEndNarrower >= across(from);
        const double ahead = last - back + kEdgeBeyond - (square ? 0 : l.half);
        if (std::fabs(ahead) < kLeastMove || length + ahead < shortest)
            return;
        l.end[e] = {end.x + ahead * u.x, end.y + ahead * u.y};
        l.changed = true;
        ends_.add(l.end[e], endId(int32_t(i), e));
        spans_.addSpan(l.end[0], l.end[1], 0, int32_t(i));
    });
}

// The stroke at the base of lines that stop on it (a wall's end between
// the hatch lines that meet it, 4 pixels apart) can vanish whole: each
// stretch of it between two stems is shorter than a junction's reach, and
// junction processing took them all. Where a free end lies on ink that
// runs across its line's way, longer than a blob and as thin as a stroke,
// and nothing found runs along that ink, the stroke is restored as a line
// from ink end to ink end, through the middle of its narrowest station (a
// station beside a stem reads the stem's ink too), and the ends that stop
// on it go to its middle.
void Tidy::restoreStemBases()
{
    if (!ink_)
        return;
    forEachSolidEnd([&](size_t i, int e) {
        const Line& l = lines_[i];
        const Vec end = l.end[e], far = l.end[1 - e];
        const double length = norm(end - far);
        if (length < 2 * l.half + kEndShortest || !black(end.x, end.y) ||
            endNear(end, kJoint, int32_t(i), int32_t(i)) ||
            onOtherStroke(end, int32_t(i), false)) // a door's swing is centred at its jamb
            return;
        const Vec u{(end.x - far.x) / length, (end.y - far.y) / length};
        const Vec n{-u.y, u.x};
        double ahead = 0, behind = 0;
        if (!inkEnds(end, n, kBaseLongest, ahead) ||
            !inkEnds(end, {-n.x, -n.y}, kBaseLongest, behind))
            return;
        // The narrowest station across the run: the base's own width
        // and middle.
        const double widest = 2 * maxHalf_ + kBaseWider;
        double narrowest = 1e300, middle = 0;
        for (double t = -behind; t <= ahead; t += 1) {
            const Vec p{end.x + t * n.x, end.y + t * n.y};
            double fore = 0, back = 0;
            if (!inkEnds(p, u, widest + 1, fore) || !inkEnds(p, {-u.x, -u.y}, widest + 1, back))
                continue;
            if (fore + back < narrowest) {
                narrowest = fore + back;
                middle = (fore - back) / 2;
            }
        }
        if (narrowest > widest)
            return;
        const double half = std::max(kLeastHalf, narrowest / 2 + kEdgeBeyond);
        if (ahead + behind < std::max(kBaseLeastHalves * half, kBaseLeast))
            return;
        const Vec mid{end.x + middle * u.x, end.y + middle * u.y};
        // The stems' side is paper between the stems (a filled
        // arrowhead's back is no base of its sides).
        int paper = 0, stations = 0;
        const double beside = half + kBaseBeside;
        for (double t = -behind; t <= ahead; t += 1, ++stations)
            paper += black(mid.x - beside * u.x + t * n.x, mid.y - beside * u.y + t * n.y) ? 0 : 1;
        if (double(paper) < kBasePaperShare * stations)
            return;
        const double back = kEdgeBeyond - half;
        const Vec a{mid.x - (behind + back) * n.x, mid.y - (behind + back) * n.y};
        const Vec b{mid.x + (ahead + back) * n.x, mid.y + (ahead + back) * n.y};
        // What was found along it: nothing, or one line on its middle
        // that stops short of this end (at a junction: a free end went
        // to its ink's end already) and goes on to the base's end.
        int32_t along = -1, alongEnd = 0, lines = 0;
        bool alongAhead = false;
        spans_.near(mid, norm(b - a) / 2 + maxHalf_ + half + kOnInk, [&](int32_t j) {
            const Line& o = lines_[size_t(j)];
            const double lo = o.length();
            if (j == along || !o.alive || lo <= 0)
                return;
            const Vec v{(o.end[1].x - o.end[0].x) / lo, (o.end[1].y - o.end[0].y) / lo};
            if (std::fabs(dot(v, n)) < kSameWay ||
                std::min({toSegment(a, o.end[0], o.end[1]), toSegment(b, o.end[0], o.end[1]),
                          toSegment(o.end[0], a, b), toSegment(o.end[1], a, b)}) >
                    std::max(half, o.half) + kOnInk)
                return;
            ++lines;
            along = j;
        });
        if (lines > 1)
            return;
        // The stretch to restore, from `from` to `to` along n (from
        // the trigger's end), and the line that takes it on, if any.
        Vec from = a, to = b;
        if (along >= 0) {
            const Line& o = lines_[size_t(along)];
            const double t0 = dot(o.end[0] - end, n), t1 = dot(o.end[1] - end, n);
            if (std::fabs(toLine(end, o.end[0], o.end[1])) > o.half + half + kOnInk)
                return;
            alongAhead = std::min(t0, t1) > kBaseLeast;
            if (alongAhead) { // o lies ahead: it goes on back to a
                alongEnd = t0 < t1 ? 0 : 1;
                from = a;
                to = o.end[alongEnd];
            } else if (std::max(t0, t1) < -kBaseLeast) { // o lies behind: on to b
                alongEnd = t0 > t1 ? 0 : 1;
                from = o.end[alongEnd];
                to = b;
            } else {
                return;
            }
        }
        // No arc or circle runs along the stretch (a door's swing
        // may meet the line carried on, far from it).
        bool round = false;
        for (double t = 0; t <= 1 && !round; t += 0.25) {
            const Vec p{from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)};
            round = rounds_.any(p, 0, [&](int32_t k) {
                const V_record* r = roundRecords_[size_t(k)];
                const Vec c{r->ext.centreX / kUnit, r->ext.centreY / kUnit};
                return std::fabs(norm(p - c) - r->ext.radius / kUnit) <= halfOf(r) + half + kOnInk;
            });
        }
        if (round)
            return;
        // The ends that stop on it, across its way: its stems.
        std::vector<int32_t>& stems = stemEnds_;
        stems.clear();
        const Vec centre{(from.x + to.x) / 2, (from.y + to.y) / 2};
        ends_.near(centre, norm(to - from) / 2 + half + kOnInk, [&](int32_t k) {
            if (k < 0 || std::find(stems.begin(), stems.end(), k) != stems.end())
                return;
            const Line& o = lines_[size_t(k / 2)];
            const Vec p = o.end[k % 2], q = o.end[1 - k % 2];
            const double lo = norm(p - q);
            if (o.alive && lo > 0 && toSegment(p, from, to) <= half + kOnInk &&
                std::fabs(dot(p - q, u)) >= kMeetSine * lo)
                stems.push_back(k);
        });
        if (int(stems.size()) < kBaseLeastStems)
            return;
        // The line the stems go to: the one carried on, or a new one.
        int32_t id = along;
        Vec lineA = a, lineB = b;
        if (along >= 0) {
            Line& o = lines_[size_t(along)];
            // Along o's own line: it stays where it was found.
            const Vec w = o.end[1 - alongEnd];
            const double lo = o.length();
            const Vec d{(o.end[alongEnd].x - w.x) / lo, (o.end[alongEnd].y - w.y) / lo};
            const double reach = dot((alongAhead ? a : b) - w, d);
            o.end[alongEnd] = {w.x + reach * d.x, w.y + reach * d.y};
            o.changed = true;
            ends_.add(o.end[alongEnd], endId(along, alongEnd));
            spans_.addSpan(o.end[0], o.end[1], 0, along);
            lineA = o.end[0];
            lineB = o.end[1];
        } else {
            id = int32_t(lines_.size());
            addLine(a, b, half);
            spans_.addSpan(a, b, 0, id);
            maxHalf_ = std::max(maxHalf_, half);
        }
        // The ends that stop on it go to its middle.
        const Vec m = lineB - lineA;
        const double lm = norm(m);
        for (const int32_t k : stems) {
            Line& o = lines_[size_t(k / 2)];
            const Vec p = o.end[k % 2], q = o.end[1 - k % 2];
            const double lo = norm(p - q);
            const Vec v{(p.x - q.x) / lo, (p.y - q.y) / lo};
            // Along v to the line through lineA and lineB.
            const double cross = (v.x * m.y - v.y * m.x) / lm;
            const double off = ((p.x - lineA.x) * m.y - (p.y - lineA.y) * m.x) / lm;
            const double step = -off / cross;
            if (std::fabs(step) < kLeastMove || endNear(p, kJoint, k / 2, id))
                continue;
            o.end[k % 2] = {p.x + step * v.x, p.y + step * v.y};
            o.changed = true;
            ends_.add(o.end[k % 2], k);
            spans_.addSpan(o.end[0], o.end[1], 0, k / 2);
        }
    });
}

} // namespace r2v::tidy
