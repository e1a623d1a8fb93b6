// Lines, arcs and circles reported twice, and lines of no length, dropped;
// see r2v_pieces.h.
#include "r2vtool/r2v_tidy_core.h"

#include <cstdlib>

namespace r2v::tidy {

// Of lines that match, the one with the lowest index stays. The others are only marked dead, never
// erased, so indices into lines_ still hold.
void Tidy::dropShortAndDuplicateLines()
{
    std::unordered_map<int64_t, std::vector<int32_t>> byEnds;
    const auto q = [](double v) { return int64_t(std::lround(v / kCoincide)); };
    for (size_t i = 0; i < lines_.size(); ++i) {
        Line& l = lines_[i];
        // Skipped before it is keyed, so a line of no length never stands as the kept copy of
        // another.
        if (l.length() < kCoincide) {
            l.alive = false;
            continue;
        }
        // Keyed by the ends in a fixed order, so either direction meets.
        Vec a = l.end[0], b = l.end[1];
        if (a.x > b.x || (a.x == b.x && a.y > b.y))
            std::swap(a, b);
        // The key only picks a bucket, which different lines may share, so the ends themselves are
        // compared below, both ways round. A dashed line never matches a solid one.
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

// Sorting by centreX lets the inner loop stop early: with centres at 10, 12 and 40 and a tolerance
// of 5, the first is compared with the second and the walk ends at the third.
void Tidy::dropDuplicateRounds(const std::vector<V_record*>& rounds, bool arcs)
{
    // Only the pointers are copied: the caller's order stays, while hide acts on the caller's own
    // records.
    std::vector<V_record*> sorted = rounds;
    std::sort(sorted.begin(), sorted.end(),
              [](const V_record* a, const V_record* b) { return a->ext.centreX < b->ext.centreX; });
    const double near = kCoincide * kUnit;
    for (size_t i = 0; i < sorted.size(); ++i) {
        V_record* a = sorted[i];
        if (!reported(a))
            continue;
        for (size_t j = i + 1; j < sorted.size() && sorted[j]->ext.centreX - a->ext.centreX <= near;
             ++j) {
            V_record* b = sorted[j];
            const auto close = [&](int32_t p, int32_t q) { return std::abs(p - q) <= near; };
            bool same = reported(b) && close(a->ext.centreY, b->ext.centreY) &&
                        close(a->ext.radius, b->ext.radius);
            // Arcs of one circle are duplicates only if start matches start and end matches end.
            if (same && arcs)
                same = close(a->ext.startX, b->ext.startX) && close(a->ext.startY, b->ext.startY) &&
                       close(a->ext.endX, b->ext.endX) && close(a->ext.endY, b->ext.endY);
            if (same)
                hide(b);
        }
    }
}

} // namespace r2v::tidy
