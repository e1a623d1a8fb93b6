#include "cr2vlib/vr_centre.h"

#include "cr2vlib/vr_raster_status.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

constexpr int32_t kStaticEntries = 64;
constexpr int32_t E = 0, NE = 1, N = 2, NW = 3, W = 4, SW = 5, S = 6, SE = 7;
constexpr int32_t kWeights[8] = {1, 3, 9, 27, 81, 243, 729, 2187};
constexpr int32_t kPatterns = 6561;

struct WorkEntry {
    int32_t first, last; // first 65535 closes the list
    int16_t* values;
};

WorkEntry gStatic[3][kStaticEntries];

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

// Three rows of slices with value lists, read through cursors that step one
// entry at a time in either direction.
struct Lists {
    WorkEntry* rows[3] = {gStatic[0], gStatic[1], gStatic[2]};
    WorkEntry* allocated = nullptr;

    void open(const VrFrame* frame, const char* message)
    {
        const int32_t entries = int32_t(frame->xmax) - int32_t(frame->xmin) + 2;
        if (entries <= kStaticEntries)
            return;
        allocated =
            static_cast<WorkEntry*>(OGMMPoolAlloc(sizeof(WorkEntry) * 3 * uint64_t(entries)));
        if (!allocated)
            vrStageFail(VR_STAGE_NO_MEMORY, message);
        for (int32_t k = 0; k < 3; ++k)
            rows[k] = allocated + k * entries;
    }
    void close()
    {
        if (allocated)
            (void)OGMMPoolFree(allocated); // always 1
        allocated = nullptr;
    }
};

void unpack(VrFrameRow* row, WorkEntry* list)
{
    int32_t n = 0;
    if (row)
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            if (s.values)
                list[n++] = WorkEntry{s.first, s.first + s.length - 1, s.values};
        });
    list[n] = WorkEntry{65535, 65535, nullptr};
}

struct Cursor {
    WorkEntry* begin;
    WorkEntry* at;
    explicit Cursor(WorkEntry* list) : begin(list), at(list) {}
    // The value cell of column x, or null where x is white.
    int16_t* cell(int32_t x)
    {
        if (x < 0)
            return nullptr;
        while (at->first != 65535 && at->last < x)
            ++at;
        while (at != begin && (at - 1)->last >= x)
            --at;
        return at->first != 65535 && at->first <= x ? at->values + (x - at->first) : nullptr;
    }
};

// The eight neighbour cells of pixel i of a slice (null where white).
void neighbours(Cursor& above, Cursor& below, VrBlackSlice& s, int32_t i, int16_t* cells[8])
{
    const int32_t x = s.first + i;
    cells[NW] = above.cell(x - 1);
    cells[N] = above.cell(x);
    cells[NE] = above.cell(x + 1);
    cells[SW] = below.cell(x - 1);
    cells[S] = below.cell(x);
    cells[SE] = below.cell(x + 1);
    cells[W] = i > 0 ? &s.values[i - 1] : nullptr;
    cells[E] = i + 1 < s.length ? &s.values[i + 1] : nullptr;
}

int32_t valueAt(const int16_t* cell)
{
    return cell ? distanceOf(*cell) : 0;
}

void connectDownPixel(VrBlackSlice& s, int32_t& i, int16_t* c[8])
{
    int32_t u = 0, d = 0;
    for (int32_t k = 0; k < 8; ++k) {
        u += c[k] && marked(*c[k]);
        d = std::max(d, valueAt(c[k]));
    }
    const int32_t v = distanceOf(s.values[i]);
    if (u == 0 && v == 10) {
        unmark(&s.values[i]);
        return;
    }
    if (v >= d)
        return;
    if (c[W] && valueAt(c[W]) == d && !marked(*c[W])) {
        mark(c[W]);
        i -= 2; // W is handled next, then this pixel again
        return;
    }
    const bool sTaken = c[S] && valueAt(c[S]) == d;
    if (sTaken)
        mark(c[S]);
    if (c[E] && valueAt(c[E]) == d) {
        mark(c[E]);
    } else if (!(c[W] && marked(*c[W]) && valueAt(c[W]) == d) && !sTaken) {
        for (int32_t k : {SW, SE})
            if (c[k] && valueAt(c[k]) == d && !marked(*c[k]))
                mark(c[k]);
    }
}

void connectUpPixel(VrBlackSlice& s, int32_t& i, int16_t* c[8])
{
    int32_t w = 0;
    for (int32_t k = 0; k < 8; ++k)
        w = std::max(w, valueAt(c[k]));
    if (distanceOf(s.values[i]) >= w)
        return;
    if (c[E] && valueAt(c[E]) == w && !marked(*c[E])) {
        mark(c[E]);
        i += 2; // E is handled next, then this pixel again
        return;
    }
    const bool nTaken = c[N] && valueAt(c[N]) == w;
    if (nTaken)
        mark(c[N]);
    if (c[W] && valueAt(c[W]) == w) {
        mark(c[W]);
    } else if (!(c[E] && marked(*c[E]) && valueAt(c[E]) == w) && !nTaken) {
        for (int32_t k : {NE, NW})
            if (c[k] && valueAt(c[k]) == w && !marked(*c[k]))
                mark(c[k]);
    }
}

VrFrameRow* connectDown(VrFrameRow* first, Lists& lists)
{
    VrFrameRow* last = first;
    for (VrFrameRow* row = first; row; row = row->next) {
        last = row;
        unpack(row->prev, lists.rows[0]);
        unpack(row->next, lists.rows[2]);
        Cursor above(lists.rows[0]), below(lists.rows[2]);
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            if (!s.values)
                return;
            for (int32_t i = 0; i < s.length; ++i) {
                if (!marked(s.values[i]))
                    continue;
                int16_t* c[8];
                neighbours(above, below, s, i, c);
                connectDownPixel(s, i, c);
            }
        });
    }
    return last;
}

VrFrameRow* connectUp(VrFrameRow* last, Lists& lists)
{
    VrFrameRow* first = last;
    for (VrFrameRow* row = last; row; row = row->prev) {
        first = row;
        unpack(row->prev, lists.rows[0]);
        unpack(row->next, lists.rows[2]);
        Cursor above(lists.rows[0]), below(lists.rows[2]);
        vrForEachSliceReverse(row, [&](VrBlackSlice& s) {
            if (!s.values)
                return;
            for (int32_t i = s.length - 1; i >= 0; --i) {
                if (!marked(s.values[i]))
                    continue;
                int16_t* c[8];
                neighbours(above, below, s, i, c);
                connectUpPixel(s, i, c);
            }
        });
    }
    return first;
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

// The distances of a row's slices with values, written into a dense row
// (index 0 is the column left of `left`), or cleared there again.
void paintRow(const VrFrameRow* row, int16_t* dense, int32_t left, bool clear)
{
    if (!row)
        return;
    vrForEachSlice(const_cast<VrFrameRow*>(row), [&](VrBlackSlice& s) {
        if (!s.values)
            return;
        int16_t* at = dense + (s.first - left + 1);
        for (int32_t i = 0; i < s.length; ++i)
            at[i] = clear ? int16_t(0) : int16_t(distanceOf(s.values[i]));
    });
}

VrFrame* VrCenterLocate(VrFrame* frame)
{
    if (!frame || !frame->firstRow)
        return frame;
    auto* table = static_cast<uint16_t*>(OGMMPoolAlloc(sizeof(uint16_t) * VR_CENTER_TABLE_WORDS));
    if (!table)
        vrStageFail(VR_STAGE_NO_MEMORY, "VrCenterLocate - Insufficient memory");
    // The table depends on nothing: built once, copied for every frame.
    static const std::array<uint16_t, VR_CENTER_TABLE_WORDS> built = [] {
        std::array<uint16_t, VR_CENTER_TABLE_WORDS> words{};
        vrInitCenterTable(words.data());
        return words;
    }();
    std::copy(built.begin(), built.end(), table);
    // The rows above and below as dense distances over the columns the
    // slices cover and one on each side (0 where white): a mostly white
    // frame pays for its ink only, and each neighbour is one load.
    int32_t left = INT32_MAX, right = -1;
    for (VrFrameRow* row = frame->firstRow; row; row = row->next)
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            left = std::min<int32_t>(left, s.first);
            right = std::max<int32_t>(right, s.first + s.length - 1);
        });
    if (right < left) {
        (void)OGMMPoolFree(table); // always 1
        return frame;
    }
    const uint64_t columns = uint64_t(right - left + 3);
    auto* dense = static_cast<int16_t*>(OGMMPoolAlloc(sizeof(int16_t) * 2 * columns));
    if (!dense) {
        (void)OGMMPoolFree(table); // always 1
        vrStageFail(VR_STAGE_NO_MEMORY, "vrCenterLocate - Insufficient memory");
    }
    std::fill(dense, dense + 2 * columns, int16_t(0));
    int16_t* above = dense;
    int16_t* below = dense + columns;
    for (VrFrameRow* row = frame->firstRow; row; row = row->next) {
        paintRow(row->prev, above, left, false);
        paintRow(row->next, below, left, false);
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            if (!s.values)
                return;
            // Column x of a dense row is at index x - left + 1.
            const int16_t* up = above + (s.first - left + 1);
            const int16_t* down = below + (s.first - left + 1);
            for (int32_t i = 0; i < s.length; ++i) {
                int32_t n[8];
                n[NW] = up[i - 1];
                n[N] = up[i];
                n[NE] = up[i + 1];
                n[SW] = down[i - 1];
                n[S] = down[i];
                n[SE] = down[i + 1];
                n[W] = i > 0 ? distanceOf(s.values[i - 1]) : 0;
                n[E] = i + 1 < s.length ? distanceOf(s.values[i + 1]) : 0;
                const int32_t v = distanceOf(s.values[i]);
                int32_t pattern = 0;
                for (int32_t k = 0; k < 8; ++k)
                    pattern += (n[k] < v ? 0 : n[k] == v ? 1 : 2) * kWeights[k];
                if (tableSays(table, pattern))
                    mark(&s.values[i]);
            }
        });
        paintRow(row->prev, above, left, true);
        paintRow(row->next, below, left, true);
    }
    (void)OGMMPoolFree(dense); // always 1
    (void)OGMMPoolFree(table); // always 1
    return frame;
}

VrFrame* vrConnect(VrFrame* frame)
{
    if (!frame || !frame->firstRow)
        return frame;
    Lists lists;
    lists.open(frame, "vrConnect - Insufficient memory");
    VrFrameRow* last = connectDown(frame->firstRow, lists);
    (void)connectUp(last, lists); // ends on the first row
    lists.close();
    for (VrFrameRow* row = frame->firstRow; row; row = row->next)
        vrForEachSlice(row, [](VrBlackSlice& s) {
            if (!s.values)
                return;
            bool any = false;
            for (int32_t i = 0; i < s.length; ++i) {
                any = any || marked(s.values[i]);
                s.values[i] = marked(s.values[i]) ? int16_t(distanceOf(s.values[i])) : int16_t(0);
            }
            if (!any) {
                (void)OGMMPoolFree(s.values); // always 1
                s.values = nullptr;
            }
        });
    return frame;
}
