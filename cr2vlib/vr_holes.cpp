// Pinholes filled as ink; see vr_holes.h.
#include "cr2vlib/vr_holes.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// Holes up to this size are ink whatever surrounds them: what a ragged
// edge or a speck of white leaves; no drawn circle is that small.
constexpr int32_t kAlwaysInk = 2;

struct Group {
    int32_t minX = INT32_MAX, maxX = -1, minY = INT32_MAX, maxY = -1;
    bool open = false;
    int32_t middleGap = -1; // a gap of the group in its middle row
};

class Gaps {
public:
    explicit Gaps(const std::vector<std::vector<VrSpan>>& rows) : rows_(rows)
    {
        base_.reserve(rows.size() + 1);
        int32_t n = 0;
        for (const auto& row : rows) {
            base_.push_back(n);
            n += row.size() > 1 ? int32_t(row.size() - 1) : 0;
        }
        base_.push_back(n);
        parent_.resize(size_t(n));
        for (int32_t i = 0; i < n; ++i)
            parent_[size_t(i)] = i;
        open_.assign(size_t(n), false);
    }

    int32_t count() const { return base_.back(); }
    int32_t countIn(size_t r) const { return base_[r + 1] - base_[r]; }
    int32_t id(size_t r, int32_t k) const { return base_[r] + k; }
    int32_t first(size_t r, int32_t k) const { return rows_[r][size_t(k)].last + 1; }
    int32_t last(size_t r, int32_t k) const { return rows_[r][size_t(k) + 1].first - 1; }

    int32_t find(int32_t i)
    {
        while (parent_[size_t(i)] != i) {
            parent_[size_t(i)] = parent_[size_t(parent_[size_t(i)])];
            i = parent_[size_t(i)];
        }
        return i;
    }
    void join(int32_t a, int32_t b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            parent_[size_t(std::max(a, b))] = std::min(a, b);
    }
    void setOpen(int32_t i) { open_[size_t(i)] = true; }
    bool isOpen(int32_t i) const { return open_[size_t(i)]; }

    // The gaps of row r that reach outside row n's runs are open; those
    // that share a column with a gap of row n join it.
    void meet(size_t r, size_t n)
    {
        const auto& other = rows_[n];
        for (int32_t k = 0; k < countIn(r); ++k)
            if (other.empty() || first(r, k) < other.front().first ||
                last(r, k) > other.back().last)
                setOpen(id(r, k));
        int32_t j = 0;
        for (int32_t k = 0; k < countIn(r); ++k) {
            while (j < countIn(n) && last(n, j) < first(r, k))
                ++j;
            for (int32_t m = j; m < countIn(n) && first(n, m) <= last(r, k); ++m)
                join(id(r, k), id(n, m));
        }
    }

private:
    const std::vector<std::vector<VrSpan>>& rows_;
    std::vector<int32_t> base_;
    std::vector<int32_t> parent_;
    std::vector<bool> open_;
};

bool black(const std::vector<VrSpan>& row, int32_t x)
{
    auto it = std::upper_bound(row.begin(), row.end(), x,
                               [](int32_t v, const VrSpan& s) { return v < s.first; });
    return it != row.begin() && x <= std::prev(it)->last;
}

// Black pixels met going from (x, r) in steps of (dx, dy), after the white
// ones of the hole; counted up to `most` only (only the thinnest ink
// counts, and a hole in a wide black area would walk across all of it).
int32_t inkAlong(const std::vector<std::vector<VrSpan>>& rows, int32_t x, int32_t r, int32_t dx,
                 int32_t dy, int32_t most)
{
    const auto rowCount = int32_t(rows.size());
    const auto inside = [&] { return r >= 0 && r < rowCount && x >= 0 && x <= 65535; };
    while (inside() && !black(rows[size_t(r)], x)) {
        x += dx;
        r += dy;
    }
    int32_t n = 0;
    for (; n < most && inside() && black(rows[size_t(r)], x); x += dx, r += dy)
        ++n;
    return n;
}

} // namespace

int32_t vrFillSmallHoles(std::vector<std::vector<VrSpan>>& rows)
{
    if (rows.size() < 3)
        return 0;
    Gaps gaps(rows);
    if (gaps.count() == 0)
        return 0;
    const size_t last = rows.size() - 1;
    for (int32_t k = 0; k < gaps.countIn(0); ++k)
        gaps.setOpen(gaps.id(0, k));
    for (int32_t k = 0; k < gaps.countIn(last); ++k)
        gaps.setOpen(gaps.id(last, k));
    for (size_t r = 0; r < last; ++r) {
        gaps.meet(r, r + 1);
        gaps.meet(r + 1, r);
    }

    std::vector<Group> groups(size_t(gaps.count()));
    for (size_t r = 0; r <= last; ++r)
        for (int32_t k = 0; k < gaps.countIn(r); ++k) {
            Group& g = groups[size_t(gaps.find(gaps.id(r, k)))];
            g.minX = std::min(g.minX, gaps.first(r, k));
            g.maxX = std::max(g.maxX, gaps.last(r, k));
            g.minY = std::min(g.minY, int32_t(r));
            g.maxY = std::max(g.maxY, int32_t(r));
            g.open = g.open || gaps.isOpen(gaps.id(r, k));
        }
    for (size_t r = 0; r <= last; ++r)
        for (int32_t k = 0; k < gaps.countIn(r); ++k) {
            Group& g = groups[size_t(gaps.find(gaps.id(r, k)))];
            if (g.middleGap < 0 && int32_t(r) == (g.minY + g.maxY) / 2)
                g.middleGap = k;
        }

    std::vector<bool> fill(size_t(gaps.count()), false);
    int32_t filled = 0;
    for (int32_t i = 0; i < gaps.count(); ++i) {
        Group& g = groups[size_t(i)];
        if (g.maxY < 0 || g.open || gaps.find(i) != i)
            continue;
        const int32_t size = std::max(g.maxX - g.minX, g.maxY - g.minY) + 1;
        const auto r = size_t((g.minY + g.maxY) / 2);
        const int32_t k = g.middleGap;
        const VrSpan left = rows[r][size_t(k)], right = rows[r][size_t(k) + 1];
        const int32_t x = (gaps.first(r, k) + gaps.last(r, k)) / 2;
        int32_t thinnest = std::min(left.last - left.first + 1, right.last - right.first + 1);
        for (const auto& [dx, dy] : {std::pair{0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
            thinnest = std::min(thinnest, inkAlong(rows, x, int32_t(r), dx, dy, thinnest));
        if (size > std::max(kAlwaysInk, thinnest / 2))
            continue;
        fill[size_t(i)] = true;
        filled = 1;
    }
    if (!filled)
        return 0;
    int32_t pixels = 0;
    for (size_t r = 0; r <= last; ++r) {
        std::vector<VrSpan>& row = rows[r];
        size_t kept = 0;
        for (size_t s = 1; s < row.size(); ++s) {
            if (fill[size_t(gaps.find(gaps.id(r, int32_t(s) - 1)))]) {
                pixels += row[s].first - row[kept].last - 1;
                row[kept].last = row[s].last;
            } else
                row[++kept] = row[s];
        }
        if (!row.empty())
            row.resize(kept + 1);
    }
    return pixels;
}

namespace {

VrBlackSlice& sliceAt(VrFrameRow* row, int32_t k)
{
    if (k < VR_FRAME_ROW_SLICES)
        return row->slices[k];
    VrSliceBlock* block = row->more;
    for (int32_t b = (k - VR_FRAME_ROW_SLICES) / VR_SLICE_BLOCK_SLICES; b > 0; --b)
        block = block->next;
    return block->slices[(k - VR_FRAME_ROW_SLICES) % VR_SLICE_BLOCK_SLICES];
}

} // namespace

void vrFillFrameHoles(VrFrame* frame)
{
    if (!frame || !frame->firstRow)
        return;
    // The rows of the frames converted one after another keep their room:
    // a list per row taken afresh for every frame cost more than the rest.
    thread_local std::vector<std::vector<VrSpan>> rows;
    size_t count = 0;
    for (VrFrameRow* r = frame->firstRow; r; r = r->next)
        ++count;
    rows.resize(count);
    size_t at = 0;
    for (VrFrameRow* r = frame->firstRow; r; r = r->next, ++at) {
        std::vector<VrSpan>& runs = rows[at];
        runs.clear();
        vrForEachSlice(r, [&](VrBlackSlice& s) {
            runs.push_back({s.first, uint16_t(s.first + s.length - 1)});
        });
    }
    const int32_t filled = vrFillSmallHoles(rows);
    if (!filled)
        return;
    frame->pixelCount += filled;
    size_t y = 0;
    for (VrFrameRow* r = frame->firstRow; r; r = r->next, ++y) {
        const std::vector<VrSpan>& spans = rows[y];
        if (int32_t(spans.size()) == r->sliceCount)
            continue;
        // Empty places among the slices are skipped everywhere, so the
        // merged runs go first and the row's count ends after them.
        for (int32_t k = 0; k < r->sliceCount; ++k) {
            VrBlackSlice& slice = sliceAt(r, k);
            if (size_t(k) < spans.size()) {
                slice.first = spans[size_t(k)].first;
                slice.length = uint16_t(spans[size_t(k)].last - spans[size_t(k)].first + 1);
            } else {
                slice.length = 0;
            }
        }
        r->sliceCount = int32_t(spans.size());
    }
}
