#include "cr2vlib/vr_centre.h"

#include "cr2vlib/vr_lanes.h"
#include "cr2vlib/vr_raster_status.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace {

constexpr int32_t E = 0, NE = 1, N = 2, NW = 3, W = 4, SW = 5, S = 6, SE = 7;
constexpr int32_t kWeights[8] = {1, 3, 9, 27, 81, 243, 729, 2187};
constexpr int32_t kPatterns = 6561;

using namespace vrlanes; // eight distances side by side

// Whether none of the eight cells from p holds a mark: most pixels are
// not centres, and connection skips them eight at a time (marks appear
// only beside a marked pixel, never ahead among unmarked ones).
bool noneMarked(const int16_t* p)
{
    uint64_t w[2];
    std::memcpy(w, p, sizeof w);
    return ((w[0] | w[1]) & 0x8000800080008000u) == 0;
}

int32_t distanceOf(int16_t v)
{
    return uint16_t(v) & 0x7FFF;
}

bool marked(int16_t v)
{
    return (uint16_t(v) & VR_CENTRE_MARK) != 0;
}

void mark(int16_t* v)
{
    *v = int16_t(uint16_t(*v) | VR_CENTRE_MARK);
}

void unmark(int16_t* v)
{
    *v = int16_t(uint16_t(*v) & 0x7FFF);
}

// Blocks: maximal groups of consecutive 2s in a digit string.
int32_t blocksOf(const int32_t* digits, int32_t n)
{
    int32_t blocks = 0;
    for (int32_t i = 0; i < n; ++i)
        if (digits[i] == 2 && (i == 0 || digits[i - 1] != 2))
            ++blocks;
    return blocks;
}

bool isCentre(int32_t pattern)
{
    int32_t d[8], notSmaller = 0, larger = 0;
    for (int32_t i = 0; i < 8; ++i) {
        d[i] = pattern / kWeights[i] % 3;
        notSmaller += d[i] != 0;
        larger += d[i] == 2;
    }
    if (notSmaller == 0)
        return true;
    if (notSmaller == 8) {
        if (larger <= 2)
            return true;
        if (larger != 3)
            return false;
        // Three larger: one block around the ring when one of them is
        // followed by the other two.
        for (int32_t i = 0; i < 8; ++i)
            if (d[i] == 2 && d[(i + 1) % 8] == 2 && d[(i + 2) % 8] == 2)
                return false;
        return true;
    }
    // Runs of not-smaller neighbours around the ring; a run begins where
    // its predecessor is smaller.
    int32_t runs = 0, start = -1;
    for (int32_t i = 0; i < 8; ++i)
        if (d[i] != 0 && d[(i + 7) % 8] == 0) {
            ++runs;
            start = i;
        }
    if (runs >= 2)
        return true;
    int32_t s[8];
    const int32_t n = notSmaller;
    for (int32_t k = 0; k < n; ++k)
        s[k] = d[(start + k) % 8];
    const int32_t blocks = blocksOf(s, n);
    switch (n) {
    case 1:
    case 2: return true;
    case 3: return larger != 3;
    case 4: return blocks == 2;
    case 5: {
        if ((larger == 2 || larger == 3) && blocks >= 2)
            return true;
        if (start != W && start != S)
            return false;
        static constexpr int32_t kExceptions[8][5] = {
            {1, 1, 1, 1, 1}, {1, 1, 1, 1, 2}, {1, 1, 1, 2, 1}, {1, 1, 1, 2, 2},
            {1, 2, 1, 1, 1}, {2, 1, 1, 1, 1}, {2, 2, 1, 1, 1}, {2, 2, 1, 2, 2},
        };
        for (const auto& e : kExceptions)
            if (std::equal(e, e + 5, s))
                return true;
        return false;
    }
    default: return larger <= 2 || (larger == 3 && blocks >= 2);
    }
}

bool tableSays(const uint16_t* table, int32_t pattern)
{
    return (table[pattern / 8] >> (7 - pattern % 8)) & 1;
}

// The columns the frame's slices with values cover; false when none.
bool coveredColumns(const VrFrame* frame, int32_t& left, int32_t& right)
{
    left = INT32_MAX;
    right = -1;
    for (VrFrameRow* row = frame->firstRow; row; row = row->next)
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            left = std::min<int32_t>(left, s.first);
            right = std::max<int32_t>(right, s.first + s.length - 1);
        });
    return right >= left;
}

// Three dense rows of values over the covered columns and one more each
// side (0 where white or where a slice has no values), for the rows above,
// at and below the one being worked on: each row is written once when it
// comes into reach and cleared once when it leaves. Column x of a dense row
// is at index x - left + 1.
struct DenseRing {
    int16_t* rows[3] = {}; // above, at, below
    int16_t* memory = nullptr;
    int32_t left = 0;

    // `spare` more cells after each row, for reads a few lanes wide.
    bool open(int32_t first, int32_t last, int32_t spare)
    {
        left = first;
        const uint64_t columns = uint64_t(last - first + 3 + spare);
        memory = static_cast<int16_t*>(OGMMPoolAlloc(sizeof(int16_t) * 3 * columns));
        if (!memory)
            return false;
        std::fill(memory, memory + 3 * columns, int16_t(0));
        for (int32_t k = 0; k < 3; ++k)
            rows[k] = memory + k * columns;
        return true;
    }
    void close()
    {
        if (memory)
            (void)OGMMPoolFree(memory); // always 1
        memory = nullptr;
    }
    int16_t* at(int32_t k, int32_t x) const { return rows[k] + (x - left + 1); }
    template <class Do>
    static void each(VrFrameRow* row, Do&& f)
    {
        if (row)
            vrForEachSlice(row, [&](VrBlackSlice& s) {
                if (s.values)
                    f(s);
            });
    }
    // The row's values as they are (`keep` 0xFFFF), or its distances
    // (0x7FFF).
    void paint(VrFrameRow* row, int32_t k, uint16_t keep) const
    {
        each(row, [&](VrBlackSlice& s) {
            int16_t* to = at(k, s.first);
            if (keep == 0xFFFF) {
                std::copy(s.values, s.values + s.length, to);
                return;
            }
            int32_t i = 0;
            for (; i + kLanes <= s.length; i += kLanes)
                storeLanes(to + i, lanesAt(s.values + i) & int16_t(keep));
            for (; i < s.length; ++i)
                to[i] = int16_t(uint16_t(s.values[i]) & keep);
        });
    }
    // Every slice, with values or not: `leaving` may have dropped a list.
    void clear(VrFrameRow* row, int32_t k) const
    {
        if (row)
            vrForEachSlice(row,
                           [&](VrBlackSlice& s) { vrClearDenseSlice(at(k, s.first), s.length); });
    }
    // The rows move up by one: `gone` leaves (cleared, after `leaving` has
    // seen it) and `coming` is written below.
    template <class Leaving>
    void advance(VrFrameRow* gone, VrFrameRow* coming, uint16_t keep, Leaving&& leaving)
    {
        leaving(gone, 0);
        clear(gone, 0);
        int16_t* freed = rows[0];
        rows[0] = rows[1];
        rows[1] = rows[2];
        rows[2] = freed;
        paint(coming, 2, keep);
    }
};

// Connection works on the dense rows, which hold the marks while their
// rows are in reach: a white neighbour reads as value 0, never marked, and
// is never marked itself (it is taken only when it holds the highest value
// around, which is above the pixel's own). The eight neighbour cells of
// column x: E, NE, N, NW, W, SW, S, SE, each read straight from its row.
struct Around {
    int16_t* up;
    int16_t* here;
    int16_t* down;

    int16_t* operator[](int32_t k) const
    {
        switch (k) {
        case E: return here + 1;
        case NE: return up + 1;
        case N: return up;
        case NW: return up - 1;
        case W: return here - 1;
        case SW: return down - 1;
        case S: return down;
        default: return down + 1; // SE
        }
    }
    // The highest distance among the eight, and how many are marked.
    int32_t highest(int32_t& marks) const
    {
        const int16_t v[8] = {here[1], up[1], up[0], up[-1], here[-1], down[-1], down[0], down[1]};
        int32_t d = 0, u = 0;
        for (const int16_t x : v) {
            u += x < 0; // the mark is bit 15
            d = std::max(d, distanceOf(x));
        }
        marks = u;
        return d;
    }
};

int32_t valueAt(const int16_t* cell)
{
    return distanceOf(*cell);
}

// The pixel at `here`; returns the step to the next pixel (-1: W is
// handled next, then this pixel again).
int32_t connectDownPixel(int16_t* here, const Around& c)
{
    int32_t u = 0;
    const int32_t d = c.highest(u);
    const int32_t v = distanceOf(*here);
    if (u == 0 && v == 10) {
        unmark(here);
        return 1;
    }
    if (v >= d)
        return 1;
    if (valueAt(c[W]) == d && !marked(*c[W])) {
        mark(c[W]);
        return -1;
    }
    const bool sTaken = valueAt(c[S]) == d;
    if (sTaken)
        mark(c[S]);
    if (valueAt(c[E]) == d) {
        mark(c[E]);
    } else if (!(marked(*c[W]) && valueAt(c[W]) == d) && !sTaken) {
        for (int32_t k : {SW, SE})
            if (valueAt(c[k]) == d && !marked(*c[k]))
                mark(c[k]);
    }
    return 1;
}

// The mirror image going up; returns the step to the next pixel leftwards
// (-1: E is handled next, then this pixel again).
int32_t connectUpPixel(const int16_t* here, const Around& c)
{
    int32_t u = 0;
    const int32_t w = c.highest(u);
    if (distanceOf(*here) >= w)
        return 1;
    if (valueAt(c[E]) == w && !marked(*c[E])) {
        mark(c[E]);
        return -1;
    }
    const bool nTaken = valueAt(c[N]) == w;
    if (nTaken)
        mark(c[N]);
    if (valueAt(c[W]) == w) {
        mark(c[W]);
    } else if (!(marked(*c[E]) && valueAt(c[E]) == w) && !nTaken) {
        for (int32_t k : {NE, NW})
            if (valueAt(c[k]) == w && !marked(*c[k]))
                mark(c[k]);
    }
    return 1;
}

// The marks of a row leaving the dense rows go back to its value lists.
void storeMarks(DenseRing& ring, VrFrameRow* row, int32_t k)
{
    DenseRing::each(row, [&](VrBlackSlice& s) {
        std::copy(ring.at(k, s.first), ring.at(k, s.first) + s.length, s.values);
    });
}

// A row done with: distances kept only at marked pixels, and value lists
// without any dropped.
void keepMarked(DenseRing& ring, VrFrameRow* row, int32_t k)
{
    DenseRing::each(row, [&](VrBlackSlice& s) {
        const int16_t* from = ring.at(k, s.first);
        Lanes any{};
        int32_t i = 0;
        for (; i + kLanes <= s.length; i += kLanes) {
            const Lanes v = lanesAt(from + i);
            const Lanes mark = v >> 15; // all ones where marked
            storeLanes(s.values + i, v & 0x7FFF & mark);
            any |= mark;
        }
        uint64_t anyWords[2];
        std::memcpy(anyWords, &any, sizeof anyWords);
        bool kept = (anyWords[0] | anyWords[1]) != 0;
        for (; i < s.length; ++i) {
            kept = kept || marked(from[i]);
            s.values[i] = marked(from[i]) ? int16_t(distanceOf(from[i])) : int16_t(0);
        }
        if (!kept) {
            (void)OGMMPoolFree(s.values); // always 1
            s.values = nullptr;
        }
    });
}

VrFrameRow* connectDown(VrFrameRow* first, DenseRing& ring)
{
    const auto store = [&](VrFrameRow* row, int32_t k) { storeMarks(ring, row, k); };
    ring.paint(first, 1, 0xFFFF);
    ring.paint(first->next, 2, 0xFFFF);
    VrFrameRow* last = first;
    for (VrFrameRow* row = first; row; row = row->next) {
        last = row;
        DenseRing::each(row, [&](VrBlackSlice& s) {
            int16_t* up = ring.at(0, s.first);
            int16_t* here = ring.at(1, s.first);
            int16_t* down = ring.at(2, s.first);
            for (int32_t i = 0; i < s.length;) {
                if (!marked(here[i])) {
                    i += noneMarked(here + i) ? kLanes : 1;
                    continue;
                }
                i += connectDownPixel(here + i, {up + i, here + i, down + i});
            }
        });
        ring.advance(row->prev, row->next ? row->next->next : nullptr, 0xFFFF, store);
    }
    // The last row is left in reach (now above).
    store(last, 0);
    ring.clear(last, 0);
    return last;
}

void connectUp(VrFrameRow* last, DenseRing& ring)
{
    const auto keep = [&](VrFrameRow* row, int32_t k) { keepMarked(ring, row, k); };
    // Going up, "above" in the ring is the row below and the other way.
    ring.paint(last, 1, 0xFFFF);
    ring.paint(last->prev, 2, 0xFFFF);
    VrFrameRow* first = last;
    for (VrFrameRow* row = last; row; row = row->prev) {
        first = row;
        vrForEachSliceReverse(row, [&](VrBlackSlice& s) {
            if (!s.values)
                return;
            int16_t* up = ring.at(2, s.first);
            int16_t* here = ring.at(1, s.first);
            int16_t* down = ring.at(0, s.first);
            for (int32_t i = s.length - 1; i >= 0;) {
                if (!marked(here[i])) {
                    i -= i >= kLanes - 1 && noneMarked(here + i - (kLanes - 1)) ? kLanes : 1;
                    continue;
                }
                i -= connectUpPixel(here + i, {up + i, here + i, down + i});
            }
        });
        ring.advance(row->next, row->prev ? row->prev->prev : nullptr, 0xFFFF, keep);
    }
    keep(first, 0);
    ring.clear(first, 0);
}

} // namespace

uint16_t* vrInitCenterTable(uint16_t* work)
{
    std::fill(work, work + VR_CENTER_TABLE_WORDS, uint16_t(0));
    for (int32_t f = 0; f < kPatterns; ++f)
        if (isCentre(f))
            work[f / 8] = uint16_t(work[f / 8] | (1u << (7 - f % 8)));
    return work;
}

VrFrame* VrCenterLocate(VrFrame* frame)
{
    if (!frame || !frame->firstRow)
        return frame;
    // The stage's work area for its table, taken (and failing) as it always
    // was; the table depends on nothing, so the lookups read one expanded
    // once to a byte a pattern (no shift and mask per pixel).
    auto* table = static_cast<uint16_t*>(OGMMPoolAlloc(sizeof(uint16_t) * VR_CENTER_TABLE_WORDS));
    if (!table)
        vrStageFail(VR_STAGE_NO_MEMORY, "VrCenterLocate - Insufficient memory");
    static const std::array<uint8_t, kPatterns> centres = [] {
        std::array<uint16_t, VR_CENTER_TABLE_WORDS> words{};
        vrInitCenterTable(words.data());
        std::array<uint8_t, kPatterns> bytes{};
        for (int32_t f = 0; f < kPatterns; ++f)
            bytes[size_t(f)] = tableSays(words.data(), f) ? 1 : 0;
        return bytes;
    }();
    // The rows above, at and below as dense distances (0 where white): a
    // mostly white frame pays for its ink only, and each neighbour is one
    // load.
    int32_t left, right;
    if (!coveredColumns(frame, left, right)) {
        (void)OGMMPoolFree(table); // always 1
        return frame;
    }
    DenseRing ring;
    if (!ring.open(left, right, kLanes)) {
        (void)OGMMPoolFree(table); // always 1
        vrStageFail(VR_STAGE_NO_MEMORY, "vrCenterLocate - Insufficient memory");
    }
    ring.paint(frame->firstRow, 1, 0x7FFF);
    ring.paint(frame->firstRow->next, 2, 0x7FFF);
    for (VrFrameRow* row = frame->firstRow; row; row = row->next) {
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            if (!s.values)
                return;
            const int32_t offset = s.first - left + 1;
            const int16_t* up = ring.rows[0] + offset;
            const int16_t* at = ring.rows[1] + offset;
            const int16_t* down = ring.rows[2] + offset;
            // The patterns of eight pixels at once; W and E come from the
            // dense row too, where the columns beside a slice are white.
            for (int32_t i = 0; i < s.length; i += kLanes) {
                const Lanes v = lanesAt(at + i);
                Lanes pattern{};
                const auto add = [&](const int16_t* n, int16_t weight) {
                    const Lanes m = lanesAt(n);
                    pattern += ((m >= v) & weight) + ((m > v) & weight);
                };
                add(at + i + 1, 1);      // E
                add(up + i + 1, 3);      // NE
                add(up + i, 9);          // N
                add(up + i - 1, 27);     // NW
                add(at + i - 1, 81);     // W
                add(down + i - 1, 243);  // SW
                add(down + i, 729);      // S
                add(down + i + 1, 2187); // SE
                const int32_t n = std::min(kLanes, s.length - i);
                for (int32_t k = 0; k < n; ++k)
                    if (centres[size_t(pattern[k])])
                        mark(&s.values[i + k]);
            }
        });
        ring.advance(row->prev, row->next ? row->next->next : nullptr, 0x7FFF,
                     [](VrFrameRow*, int32_t) {});
    }
    ring.close();
    (void)OGMMPoolFree(table); // always 1
    return frame;
}

VrFrame* vrConnect(VrFrame* frame)
{
    if (!frame || !frame->firstRow)
        return frame;
    int32_t left, right;
    if (!coveredColumns(frame, left, right))
        return frame;
    DenseRing ring;
    if (!ring.open(left, right, kLanes))
        vrStageFail(VR_STAGE_NO_MEMORY, "vrConnect - Insufficient memory");
    VrFrameRow* last = connectDown(frame->firstRow, ring);
    connectUp(last, ring); // keeps the distances of the marked pixels only
    ring.close();
    return frame;
}
