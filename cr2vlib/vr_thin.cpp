#include "cr2vlib/vr_thin.h"

#include "cr2vlib/vr_raster_status.h"
#include "raster/picture/toolbox_memory.h"

#include <initializer_list>

namespace {

constexpr int32_t kStaticEntries = 64;
constexpr int32_t E = 0, NE = 1, N = 2, NW = 3, W = 4, SW = 5, S = 6, SE = 7;

struct WorkEntry {
    int32_t first, last; // first 65535 closes the list
    int16_t* values;
};

WorkEntry gStatic[3][kStaticEntries];
bool gChanged = false;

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

// Reads a neighbour row at growing columns.
struct RowCursor {
    const WorkEntry* at;
    int32_t value(int32_t x)
    {
        while (at->first != 65535 && at->last < x)
            ++at;
        return at->first != 65535 && at->first <= x ? at->values[x - at->first] : 0;
    }
};

// Whether the pixel stays: every rule but the last makes it stay.
bool stays(int32_t* nb)
{
    if (nb[E] && nb[N] && nb[W] && nb[S])
        return true;
    int32_t present = 0;
    bool anyPositive = false;
    for (int32_t i = 0; i < 8; ++i) {
        present += nb[i] != 0;
        anyPositive = anyPositive || nb[i] > 0;
    }
    if (present < 2 || !anyPositive)
        return true;
    if (vrCrossingNumber(nb) != 1)
        return true;
    for (int32_t side : {N, W}) {
        if (nb[side] > 0)
            continue;
        const int32_t saved = nb[side];
        nb[side] = 0;
        const bool simple = vrCrossingNumber(nb) == 1;
        nb[side] = saved;
        if (!simple)
            return true;
    }
    return false;
}

void thinRow(VrFrameRow* row, WorkEntry* lists[3])
{
    unpack(row->prev, lists[0]);
    unpack(row->next, lists[2]);
    RowCursor above{lists[0]}, below{lists[2]};
    vrForEachSlice(row, [&](VrBlackSlice& s) {
        if (!s.values)
            return;
        // The neighbour rows' values are carried from pixel to pixel: each
        // is read once, at the pixel's right.
        int32_t nw = above.value(s.first - 1), n = above.value(s.first);
        int32_t sw = below.value(s.first - 1), so = below.value(s.first);
        for (int32_t i = 0; i < s.length; ++i) {
            const int32_t x = s.first + i;
            int32_t nb[8];
            nb[NW] = nw;
            nb[N] = n;
            nb[NE] = above.value(x + 1);
            nb[SW] = sw;
            nb[S] = so;
            nb[SE] = below.value(x + 1);
            nw = n;
            n = nb[NE];
            sw = so;
            so = nb[SE];
            if (s.values[i] <= 0)
                continue;
            nb[W] = i > 0 ? s.values[i - 1] : 0;
            nb[E] = i + 1 < s.length ? s.values[i + 1] : 0;
            if (!stays(nb))
                s.values[i] = static_cast<int16_t>(-s.values[i]);
        }
    });
}

} // namespace

int32_t vrCrossingNumber(const int32_t neighbours[8])
{
    int32_t count = 0;
    for (int32_t axis = 0; axis < 8; axis += 2)
        if (!neighbours[axis] && (neighbours[axis + 1] || neighbours[(axis + 2) % 8]))
            ++count;
    return count;
}

void vrThinCleanRow(VrFrameRow* row)
{
    vrForEachSlice(row, [](VrBlackSlice& s) {
        if (!s.values)
            return;
        bool positive = false;
        for (int32_t i = 0; i < s.length; ++i) {
            if (s.values[i] < 0) {
                s.values[i] = 0;
                gChanged = true;
            }
            positive = positive || s.values[i] > 0;
        }
        if (!positive) {
            (void)OGMMPoolFree(s.values); // always 1
            s.values = nullptr;
        }
    });
}

VrFrame* VrThinning(VrFrame* frame)
{
    if (!frame || !frame->firstRow)
        return frame;
    const int32_t entries = int32_t(frame->xmax) - int32_t(frame->xmin) + 2;
    WorkEntry* lists[3] = {gStatic[0], gStatic[1], gStatic[2]};
    WorkEntry* allocated = nullptr;
    if (entries > kStaticEntries) {
        allocated =
            static_cast<WorkEntry*>(OGMMPoolAlloc(sizeof(WorkEntry) * 3 * uint64_t(entries)));
        if (!allocated)
            vrStageFail(VR_STAGE_NO_MEMORY, "VrThinning - Insufficient memory");
        for (int32_t k = 0; k < 3; ++k)
            lists[k] = allocated + k * entries;
    }
    do {
        gChanged = false;
        for (VrFrameRow* row = frame->firstRow; row; row = row->next) {
            thinRow(row, lists);
            if (row->prev)
                vrThinCleanRow(row->prev);
        }
        vrThinCleanRow(frame->lastRow);
    } while (gChanged);
    if (allocated)
        (void)OGMMPoolFree(allocated); // always 1
    return frame;
}
