// A bare line end run on to the line it runs into; see r2v_pieces.h.
#include "r2vtool/r2v_tidy_core.h"

namespace r2v::tidy {

constexpr double kRunOnReach = 3; // beyond a width: the farthest an end runs on to a crossing
constexpr double kRunOnSpan = 1;  // beyond the other line's ends, where the crossing may lie

// A line end that nothing shares, stopped short of another line it
// runs into (a corner or a T whose joint a ragged edge broke): the end
// goes on to where it crosses the other, when that lies ahead within a
// width and kRunOnReach, on the other line (within kRunOnSpan of its
// span: a corner whose two lines both stop short is left, since the
// ink cannot tell it from a chamfer), the lines meet at kMeetSine or
// more and ink runs there. The other line's end goes there too when it
// is as bare and as near; a line met in its middle keeps its ends.
void Tidy::closeBareEnds()
{
    forEachSolidEnd([&](size_t i, int e) {
        Line& l = lines_[i];
        const Vec end = l.end[e], far = l.end[1 - e];
        const double length = norm(end - far);
        if (length < kCoincide || endNear(end, kJoint, int32_t(i), int32_t(i)))
            return;
        const Vec u{(end.x - far.x) / length, (end.y - far.y) / length};
        const double reach = 2 * l.half + kRunOnReach;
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
            if (std::fabs(cross) < kMeetSine)
                return;
            // end + t u = o.end[0] + s v
            const Vec w = o.end[0] - end;
            const double t = (w.x * v.y - w.y * v.x) / cross;
            const double sOn = (w.x * u.y - w.y * u.x) / cross;
            if (t < kLeastMove || t > bestGap || sOn < -kRunOnSpan || sOn > lo + kRunOnSpan)
                return;
            const Vec at{end.x + t * u.x, end.y + t * u.y};
            if (!inkAlong(end, at, kPinhole))
                return;
            best = j;
            bestAt = at;
            bestGap = t;
        });
        if (best < 0)
            return;
        Line& o = lines_[size_t(best)];
        const double lo = norm(o.end[1] - o.end[0]);
        for (int f = 0; f < 2; ++f) {
            // The other line's end nearest the crossing follows when
            // bare and within reach; inside its span it stays.
            const Vec oe = o.end[f];
            if (norm(oe - bestAt) <= 2 * o.half + kRunOnReach && norm(o.end[1 - f] - bestAt) > lo &&
                !endNear(oe, kJoint, best, best) && inkAlong(oe, bestAt, kPinhole)) {
                o.end[f] = bestAt;
                o.changed = true;
                ends_.add(bestAt, endId(best, f));
            }
        }
        l.end[e] = bestAt;
        l.changed = true;
        ends_.add(bestAt, endId(int32_t(i), e));
    });
}

} // namespace r2v::tidy
