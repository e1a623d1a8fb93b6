#include "cr2vlib/vr_thin.h"

#include "cr2vlib/vr_raster_status.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

namespace {

constexpr int32_t E = 0, NE = 1, N = 2, NW = 3, W = 4, SW = 5, S = 6, SE = 7;

bool gChanged = false;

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

// Dense rows of raw values over the columns the frame's slices cover and
// one on each side (0 where white), for the rows above and below the one
// being thinned: a pixel's neighbour is one load, and a pixel already
// gone costs nothing.
struct DenseRows {
    int32_t left = 0; // the first column covered
    int16_t* above = nullptr;
    int16_t* below = nullptr;

    static void paint(VrFrameRow* row, int16_t* dense, int32_t left)
    {
        if (!row)
            return;
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            if (s.values)
                std::copy(s.values, s.values + s.length, dense + (s.first - left + 1));
        });
    }
    static void clear(VrFrameRow* row, int16_t* dense, int32_t left)
    {
        if (!row)
            return;
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            std::fill(dense + (s.first - left + 1), dense + (s.first - left + 1 + s.length),
                      int16_t(0));
        });
    }
};

void thinRow(VrFrameRow* row, const DenseRows& dense)
{
    DenseRows::paint(row->prev, dense.above, dense.left);
    DenseRows::paint(row->next, dense.below, dense.left);
    vrForEachSlice(row, [&](VrBlackSlice& s) {
        if (!s.values)
            return;
        // Column x of a dense row is at index x - left + 1.
        const int16_t* up = dense.above + (s.first - dense.left + 1);
        const int16_t* down = dense.below + (s.first - dense.left + 1);
        for (int32_t i = 0; i < s.length; ++i) {
            if (s.values[i] <= 0)
                continue;
            int32_t nb[8];
            nb[NW] = up[i - 1];
            nb[N] = up[i];
            nb[NE] = up[i + 1];
            nb[SW] = down[i - 1];
            nb[S] = down[i];
            nb[SE] = down[i + 1];
            nb[W] = i > 0 ? s.values[i - 1] : 0;
            nb[E] = i + 1 < s.length ? s.values[i + 1] : 0;
            if (!stays(nb))
                s.values[i] = static_cast<int16_t>(-s.values[i]);
        }
    });
    DenseRows::clear(row->prev, dense.above, dense.left);
    DenseRows::clear(row->next, dense.below, dense.left);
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
    int32_t left = INT32_MAX, right = -1;
    for (VrFrameRow* row = frame->firstRow; row; row = row->next)
        vrForEachSlice(row, [&](VrBlackSlice& s) {
            left = std::min<int32_t>(left, s.first);
            right = std::max<int32_t>(right, s.first + s.length - 1);
        });
    if (right < left)
        return frame;
    const uint64_t columns = uint64_t(right - left + 3);
    auto* rows = static_cast<int16_t*>(OGMMPoolAlloc(sizeof(int16_t) * 2 * columns));
    if (!rows)
        vrStageFail(VR_STAGE_NO_MEMORY, "VrThinning - Insufficient memory");
    std::fill(rows, rows + 2 * columns, int16_t(0));
    const DenseRows dense{left, rows, rows + columns};
    do {
        gChanged = false;
        for (VrFrameRow* row = frame->firstRow; row; row = row->next) {
            thinRow(row, dense);
            if (row->prev)
                vrThinCleanRow(row->prev);
        }
        vrThinCleanRow(frame->lastRow);
    } while (gChanged);
    (void)OGMMPoolFree(rows); // always 1
    return frame;
}
