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

// Whether p lies on the ink of a reported line other than i, or of an
// arc or circle (within its half width and kOnInk), or at a circle's
// centre (where the wires of a junction dot end): an end there is a
// junction's, not the stroke's own.
bool Tidy::onOtherStroke(Vec p, int32_t i) const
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
        on = std::fabs(d - r) <= halfOf(a) + kOnInk || d <= kAtCentre;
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
    for (size_t i = 0; i < lines_.size(); ++i)
        for (int e = 0; e < 2; ++e) {
            Line& l = lines_[i];
            if (!l.alive || l.dashed)
                continue;
            const Vec end = l.end[e], far = l.end[1 - e];
            const double length = norm(end - far);
            const double shortest = 2 * l.half + kEndShortest;
            if (length < shortest || endsNear(end, kJoint, int32_t(i), int32_t(i)) > 0 ||
                onOtherStroke(end, int32_t(i)))
                continue;
            const Vec u{(end.x - far.x) / length, (end.y - far.y) / length};
            const double back = std::min(l.half + kEndBack, length / 2);
            const Vec from{end.x - back * u.x, end.y - back * u.y};
            double last = 0;
            if (!black(from.x, from.y) ||
                !inkEnds(from, u, back + kEndAheadHalves * l.half + kEndAhead, last))
                continue;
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
            const bool square = across(from) + 1 >= kSquareEndWidth &&
                                across(tip) + kSquareEndNarrower >= across(from);
            const double ahead = last - back + kEdgeBeyond - (square ? 0 : l.half);
            if (std::fabs(ahead) < kLeastMove || length + ahead < shortest)
                continue;
            l.end[e] = {end.x + ahead * u.x, end.y + ahead * u.y};
            l.changed = true;
            ends_.add(l.end[e], endId(int32_t(i), e));
            spans_.addSpan(l.end[0], l.end[1], 0, int32_t(i));
        }
}

} // namespace r2v::tidy
