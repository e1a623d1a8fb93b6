#include "cr2vlib/vr_dist.h"

#include "cr2vlib/vr_raster_status.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>

namespace {

constexpr int32_t kAxis = 10;
constexpr int32_t kDiagonal = 14;
constexpr int32_t kStaticEntries = 64;
constexpr int32_t kMaxDistance = 32767;

struct WorkEntry {
    int32_t first, last; // inclusive; first 65535 closes the list
    const int16_t* values;
};

WorkEntry gStaticList[kStaticEntries];

[[noreturn]] void noMemory(VrFrame* frame)
{
    vrFreeFrame(frame);
    vrStageFail(VR_STAGE_NO_MEMORY, "VrDistTransform - Insufficient memory");
}

// The neighbour row's slices as a closed work list, in reading order. A
// frame with rows of more slices than the static list holds gets one list
// from the pool, as long as its longest row, kept for every row: the pool's
// free keeps nothing, so a list a row would pile up with the frame's size.
struct WorkList {
    WorkEntry* entries = gStaticList;
    bool allocated = false;

    void reserve(VrFrame* frame)
    {
        int32_t most = 0;
        for (const VrFrameRow* row = frame->firstRow; row; row = row->next)
            most = std::max(most, row->sliceCount);
        const int32_t capacity = most + 1;
        if (capacity <= kStaticEntries)
            return;
        entries = static_cast<WorkEntry*>(OGMMPoolAlloc(sizeof(WorkEntry) * uint64_t(capacity)));
        if (!entries) {
            entries = gStaticList;
            noMemory(frame);
        }
        allocated = true;
    }

    void unpack(VrFrameRow* row, bool reverse)
    {
        int32_t n = 0;
        auto add = [&](const VrBlackSlice& slice) {
            entries[n++] = WorkEntry{slice.first, slice.first + slice.length - 1, slice.values};
        };
        if (row) {
            if (reverse)
                vrForEachSliceReverse(row, add);
            else
                vrForEachSlice(row, add);
        }
        entries[n] = WorkEntry{65535, 65535, nullptr};
    }

    void release()
    {
        if (allocated)
            (void)OGMMPoolFree(entries); // always 1
        entries = gStaticList;
        allocated = false;
    }
};

// Monotone reading of the neighbour row: columns asked for only grow
// (forward) or only shrink (backward).
struct ForwardCursor {
    const WorkEntry* at;
    int32_t value(int32_t x)
    {
        while (at->first != 65535 && at->last < x)
            ++at;
        return at->first != 65535 && at->first <= x ? at->values[x - at->first] : 0;
    }
};

struct BackwardCursor {
    const WorkEntry* at;
    int32_t value(int32_t x)
    {
        while (at->first != 65535 && at->first > x)
            ++at;
        return at->first != 65535 && at->last >= x ? at->values[x - at->first] : 0;
    }
};

int16_t stored(int32_t d)
{
    return static_cast<int16_t>(std::min(d, kMaxDistance));
}

void forwardRow(VrFrame* frame, VrFrameRow* row, WorkList& work)
{
    work.unpack(row->prev, false);
    ForwardCursor above{work.entries};
    vrForEachSlice(row, [&](VrBlackSlice& slice) {
        if (!slice.values) {
            slice.values = static_cast<int16_t*>(OGMMPoolAlloc(sizeof(int16_t) * slice.length));
            if (!slice.values) {
                work.release();
                noMemory(frame);
            }
        }
        const int32_t first = slice.first;
        int32_t upLeft = above.value(first - 1) + kDiagonal;
        int32_t up = above.value(first) + kAxis;
        int32_t left = kAxis;
        for (int32_t i = 0; i < slice.length; ++i) {
            const int32_t aboveRight = above.value(first + i + 1);
            const int32_t upRight = aboveRight + kDiagonal;
            const int32_t d = std::min({upLeft, up, upRight, left});
            slice.values[i] = stored(d);
            upLeft = up - kAxis + kDiagonal;
            up = aboveRight + kAxis;
            left = slice.values[i] + kAxis;
        }
    });
}

void backwardRow(VrFrameRow* row, WorkList& work)
{
    work.unpack(row->next, true);
    BackwardCursor below{work.entries};
    vrForEachSliceReverse(row, [&](VrBlackSlice& slice) {
        const int32_t last = slice.first + slice.length - 1;
        int32_t downRight = below.value(last + 1) + kDiagonal;
        int32_t down = below.value(last) + kAxis;
        int32_t right = kAxis;
        for (int32_t i = slice.length - 1; i >= 0; --i) {
            const int32_t belowLeft = below.value(slice.first + i - 1);
            const int32_t downLeft = belowLeft + kDiagonal;
            const int32_t d =
                std::min({downRight, down, downLeft, right, int32_t(slice.values[i])});
            slice.values[i] = stored(d);
            downRight = down - kAxis + kDiagonal;
            down = belowLeft + kAxis;
            right = slice.values[i] + kAxis;
        }
    });
}

} // namespace

VrFrame* VrDistTransform(VrFrame* frame)
{
    if (!frame)
        return nullptr;
    WorkList work;
    work.reserve(frame);
    for (VrFrameRow* row = frame->firstRow; row; row = row->next)
        forwardRow(frame, row, work);
    for (VrFrameRow* row = frame->lastRow; row; row = row->prev)
        backwardRow(row, work);
    work.release();
    return frame;
}
