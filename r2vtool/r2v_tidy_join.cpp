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

// How far apart along the stroke the near ends of two pieces may lie.
double reachOf(double half)
{
    return kJoinWidths * 2 * half + kJoinGap;
}

// How far off the line the two pieces would make their near ends may lie.
double toleranceOf(double half)
{
    return std::max(kOnLine, 2 * half / kOnLineWidthShare);
}

// Within the reach along the stroke and the tolerance across it, the near
// ends lie no further apart than the two together: the ends asked.
double boundOf(double half)
{
    return reachOf(half) + toleranceOf(half);
}

} // namespace

// Joins line i's end e with a piece of the same stroke: of the pieces that
// qualify, the one whose near end lies nearest (the lower end id of two as
// near), so the choice does not hang on the order of a grid's cells. True
// when it joined.
bool Tidy::joinAt(int32_t i, int e)
{
    Line& l = lines_[size_t(i)];
    const Vec near = l.end[e], far = l.end[1 - e];
    const double li = norm(near - far);
    if (li < kCoincide)
        return false;
    const Vec u{(near.x - far.x) / li, (near.y - far.y) / li};
    // Pieces of one stroke have like widths.
    const double like = std::min(maxHalf_, kLikeWidths * l.half + kLikeHalfMore);
    joinCandidates_.clear();
    joinEnds_.near(near, l.half, like, boundOf, [&](int32_t id, Vec other) {
        if (id / 2 == i)
            return;
        const Line& o = lines_[size_t(id / 2)];
        if (!o.alive || o.dashed != l.dashed)
            return;
        const Vec otherFar = o.end[1 - id % 2];
        const double lo = norm(other - otherFar);
        if (lo < kCoincide)
            return;
        const Vec v{(other.x - otherFar.x) / lo, (other.y - otherFar.y) / lo};
        if (dot(u, v) > -kSameWay)
            return;
        const double half = std::max(l.half, o.half);
        const double gap = dot(other - near, u);
        if (gap > reachOf(half) || gap < -lo)
            return;
        const double tolerance = toleranceOf(half);
        // Both near ends on the line the two pieces would make.
        if (toLine(other, far, otherFar) > tolerance || toLine(near, far, otherFar) > tolerance)
            return;
        joinCandidates_.emplace_back(norm(other - near), id);
    });
    std::sort(joinCandidates_.begin(), joinCandidates_.end());
    int32_t best = -1;
    for (const auto& [distance, id] : joinCandidates_) {
        const Line& o = lines_[size_t(id / 2)];
        const Vec other = o.end[id % 2];
        const double half = std::max(l.half, o.half);
        const double reach = reachOf(half);
        if (endNear(near, reach, i, id / 2) || endNear(other, reach, i, id / 2))
            continue;
        if (dot(other - near, u) > kCoincide &&
            !inkAlong(near, other, std::max(kNickWhite, 2 * half)))
            continue;
        best = id;
        break;
    }
    if (best < 0)
        return false;
    Line& o = lines_[size_t(best / 2)];
    const double wider = std::max(l.half, o.half);
    l.end[e] = o.end[1 - best % 2];
    l.changed = true;
    o.alive = false;
    joinEnds_.drop(endId(best / 2, 0));
    joinEnds_.drop(endId(best / 2, 1));
    joinEnds_.file(endId(i, e), l.end[e], wider);
    if (wider != l.half)
        joinEnds_.file(endId(i, 1 - e), l.end[1 - e], wider);
    l.half = wider;
    ends_.add(l.end[e], endId(i, e));
    spans_.addSpan(l.end[0], l.end[1], 0, i);
    return true;
}

void Tidy::joinPieces()
{
    joinEnds_ = EndsByHalf();
    bool any = false;
    Vec low{0, 0}, high{0, 0};
    for (const Line& l : lines_)
        if (l.alive)
            for (const Vec p : l.end) {
                low = any ? Vec{std::min(low.x, p.x), std::min(low.y, p.y)} : p;
                high = any ? Vec{std::max(high.x, p.x), std::max(high.y, p.y)} : p;
                any = true;
            }
    const auto cells = [](double v) { return int64_t(std::floor(v / kCell)); };
    if (any)
        joinEnds_.cover(cells(low.x) - 1, cells(low.y) - 1, cells(high.x) + 1, cells(high.y) + 1);
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].alive)
            for (int e = 0; e < 2; ++e)
                joinEnds_.file(endId(int32_t(i), e), lines_[i].end[e], lines_[i].half);
    for (size_t i = 0; i < lines_.size(); ++i)
        for (int e = 0; e < 2; ++e)
            while (lines_[i].alive && joinAt(int32_t(i), e)) {}
    joinEnds_ = EndsByHalf();
}

} // namespace r2v::tidy
