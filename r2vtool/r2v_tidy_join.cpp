// The collinear pieces of one stroke joined over a nick; see r2v_pieces.h.
#include "r2vtool/r2v_tidy_core.h"

namespace r2v::tidy {

// The near ends of two pieces of a stroke lie within three widths of the
// wider stroke and three pixels of each other: a nick through a thin stroke
// leaves a gap of a few widths.
constexpr double kJoinWidths = 3;
constexpr double kJoinGap = 3;
// Pieces of one stroke have like widths: a piece is looked for within the
// gap of a stroke twice as wide and two pixels more in half width.
constexpr double kLikeWidths = 2;
constexpr double kLikeHalfMore = 2;
// White the gap between them may hold in all, or a stroke width: two nicks
// facing each other cut a thin stroke, and no dashing leaves a gap that short.
constexpr double kNickWhite = 3;

namespace {

// How far apart the near ends of two pieces of a stroke may lie.
double reachOf(double half)
{
    return kJoinWidths * 2 * half + kJoinGap;
}

} // namespace

// Joins line i's end e with a piece of the same stroke; true when it did.
bool Tidy::joinAt(int32_t i, int e)
{
    Line& l = lines_[size_t(i)];
    const Vec near = l.end[e], far = l.end[1 - e];
    const double li = norm(near - far);
    if (li < kCoincide)
        return false;
    const Vec u{(near.x - far.x) / li, (near.y - far.y) / li};
    int32_t best = -1;
    // Pieces of one stroke have like widths.
    const double look = reachOf(std::min(maxHalf_, kLikeWidths * l.half + kLikeHalfMore));
    ends_.near(near, look, [&](int32_t id) {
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
        const double tolerance = std::max(kOnLine, 2 * half / kOnLineWidthShare);
        // Both near ends on the line the two pieces would make.
        if (toLine(other, far, otherFar) > tolerance || toLine(near, far, otherFar) > tolerance)
            return;
        if (endNear(near, reach, i, id / 2) || endNear(other, reach, i, id / 2))
            return;
        if (gap > kCoincide && !inkAlong(near, other, std::max(kNickWhite, 2 * half)))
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

void Tidy::joinPieces()
{
    for (size_t i = 0; i < lines_.size(); ++i)
        for (int e = 0; e < 2; ++e)
            while (lines_[i].alive && joinAt(int32_t(i), e)) {}
}

} // namespace r2v::tidy
