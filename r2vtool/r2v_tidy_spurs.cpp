// Spurs, and lines that lie on another's stroke, dropped; see r2v_pieces.h.
#include "r2vtool/r2v_tidy_core.h"

namespace r2v::tidy {

// A spur lies wholly within this beyond the half width of a longer line's
// stroke: a bump on the edge, from inside the stroke to just outside it.
constexpr double kSpurReach = 1.5;

void Tidy::dropSpurs()
{
    // A line that holds s passes within its half width and kSpurReach of
    // s's first end. With every half within maxHalf_ and that reach within
    // a cell, spans_'s question about that end finds every such line, and so
    // does the cell of the end itself among the cells each line passes
    // widened by its own reach: spans_ holds each line in every cell of its
    // box, and a dithered area's long slanting lines filled the square of
    // their length.
    const double holdReach = maxHalf_ + kSpurReach;
    bool along = holdReach <= kCell;
    for (const Line& o : lines_)
        along = along && (!o.alive || o.half <= maxHalf_);
    Grid holders;
    if (along)
        holders = linesAlong([](const Line&) { return true; },
                             [](const Line& o) { return o.half + kSpurReach; }, 2);
    for (size_t i = 0; i < lines_.size(); ++i) {
        Line& s = lines_[i];
        if (!s.alive || s.dashed)
            continue;
        const double length = s.length();
        int freeEnd = -1;
        for (int e = 0; e < 2; ++e)
            if (!endNear(s.end[e], kJoint, int32_t(i), int32_t(i)))
                freeEnd = e;
        if (freeEnd < 0)
            continue;
        bool spur = false;
        const auto holds = [&](int32_t j) {
            const Line& o = lines_[size_t(j)];
            if (spur || size_t(j) == i || !o.alive || measureOf(size_t(j)).length <= length)
                return;
            const double reach = o.half + kSpurReach;
            spur = toSegment(s.end[0], o.end[0], o.end[1]) <= reach &&
                   toSegment(s.end[1], o.end[0], o.end[1]) <= reach;
        };
        // A line whose stroke holds s passes near s's first end, so it
        // is listed in the cells there.
        if (along)
            holders.near(s.end[0], 0, holds);
        else
            spans_.near(s.end[0], std::min(kCell, maxHalf_ + kSpurReach), holds);
        if (spur)
            s.alive = false;
    }
}

void Tidy::dropLinesOnOthers()
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        Line& s = lines_[i];
        if (!s.alive)
            continue;
        const double length = s.length();
        bool on = false;
        spans_.near(s.end[0], std::min(kCell, maxHalf_ + kSpurReach), [&](int32_t j) {
            const Line& o = lines_[size_t(j)];
            if (on || size_t(j) == i || !o.alive || o.dashed != s.dashed)
                return;
            const double ol = o.length();
            if (ol < length || (ol == length && size_t(j) > i))
                return;
            const double tolerance = std::max(kOnLine, 2 * o.half / kOnLineWidthShare);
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

} // namespace r2v::tidy
