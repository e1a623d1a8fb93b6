#include "cr2vlib/vr_dist.h"

#include "cr2vlib/vr_raster_status.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int32_t kAxis = 10;
constexpr int32_t kDiagonal = 14;
constexpr int32_t kMaxDistance = 32767;

// Eight pixels side by side.
constexpr int32_t kLanes = 8;

[[noreturn]] void noMemory(VrFrame* frame)
{
    vrFreeFrame(frame);
    vrStageFail(VR_STAGE_NO_MEMORY, "VrDistTransform - Insufficient memory");
}

// Two dense rows of distances over the columns the frame's slices cover
// and one more each side (0 where white): the neighbour row of a pass and
// the row being written. Column x is at index x - left + 1.
struct DenseRows {
    int16_t* memory = nullptr;
    int16_t* neighbour = nullptr;
    int16_t* written = nullptr;
    int32_t left = 0;

    bool open(const VrFrame* frame)
    {
        int32_t right = -1;
        left = INT32_MAX;
        for (VrFrameRow* row = frame->firstRow; row; row = row->next)
            vrForEachSlice(row, [&](VrBlackSlice& slice) {
                left = std::min<int32_t>(left, slice.first);
                right = std::max<int32_t>(right, slice.first + slice.length - 1);
            });
        if (right < left)
            return true;
        // Reads of eight pixels from a row's last run go up to seven past
        // the column beside it.
        const uint64_t columns = uint64_t(right - left + 3 + kLanes);
        memory = static_cast<int16_t*>(OGMMPoolAlloc(sizeof(int16_t) * 2 * columns));
        if (!memory)
            return false;
        std::fill(memory, memory + 2 * columns, int16_t(0));
        neighbour = memory;
        written = memory + columns;
        return true;
    }
    void close()
    {
        if (memory)
            (void)OGMMPoolFree(memory); // always 1
        memory = nullptr;
    }
    int16_t* at(int16_t* dense, int32_t x) const { return dense + (x - left + 1); }
    // The row just done (its values written beside its lists as they were
    // made) becomes the neighbour of the next; the old neighbour row's are
    // cleared.
    void advance(VrFrameRow* old)
    {
        if (old)
            vrForEachSlice(old, [&](VrBlackSlice& slice) {
                vrClearDenseSlice(at(neighbour, slice.first), slice.length);
            });
        std::swap(neighbour, written);
    }
    void clear(VrFrameRow* row)
    {
        if (row)
            vrForEachSlice(row, [&](VrBlackSlice& slice) {
                vrClearDenseSlice(at(neighbour, slice.first), slice.length);
            });
    }
};

int16_t stored(int32_t d)
{
    return static_cast<int16_t>(std::min(d, kMaxDistance));
}

// Distances held as distance - 32768 (bit 15 flipped): their signed order
// is the distances' order, the processor has a signed 16-bit minimum, and
// a step of up to 14 plus a run of eight (70) still fits above 32767.
typedef int16_t Flipped __attribute__((vector_size(16)));
constexpr int16_t kFlip = INT16_MIN;

Flipped flippedAt(const int16_t* p)
{
    Flipped v;
    std::memcpy(&v, p, sizeof v);
    return v ^ kFlip;
}

Flipped least(Flipped a, Flipped b)
{
    return a < b ? a : b;
}

// For pixels i .. i + 7 of a run whose neighbour row is `near` (dense, at
// the run's first column): the least step from the three pixels beside
// each in that row.
Flipped fromRow(const int16_t* near, int32_t i)
{
    return least(least(flippedAt(near + i - 1) + kDiagonal, flippedAt(near + i) + kAxis),
                 flippedAt(near + i + 1) + kDiagonal);
}

// Along a run each pixel takes the least of its own candidate and the
// value of the pixel before + 10: over eight pixels at once, value k is
// the least of candidate j + 10 |k - j| for the pixels j before it, and of
// the carry from the pixels before the eight. Three shifted minima give it
// (reaches of one, two, four) instead of a chain of eight. Lanes shifted
// in hold kFar, above any distance and short of overflow with 40 added.
constexpr int16_t kFar = 0x7F00;

// Left to right, `carry` what the pixel before lane 0 hands on (its value
// + 10).
Flipped runForward(Flipped c, int32_t carry)
{
    constexpr Flipped kRamp = {0, 10, 20, 30, 40, 50, 60, 70};
    constexpr Flipped kNone{};
    constexpr Flipped kFill1 = {kFar, 0, 0, 0, 0, 0, 0, 0};
    constexpr Flipped kFill2 = {kFar, kFar, 0, 0, 0, 0, 0, 0};
    constexpr Flipped kFill4 = {kFar, kFar, kFar, kFar, 0, 0, 0, 0};
    c = least(c, int16_t(carry + kFlip) + kRamp);
    c = least(c, (__builtin_shufflevector(c, kNone, 8, 0, 1, 2, 3, 4, 5, 6) | kFill1) + kAxis);
    c = least(c, (__builtin_shufflevector(c, kNone, 8, 8, 0, 1, 2, 3, 4, 5) | kFill2) + 2 * kAxis);
    return least(c,
                 (__builtin_shufflevector(c, kNone, 8, 8, 8, 8, 0, 1, 2, 3) | kFill4) + 4 * kAxis);
}

// Right to left, `carry` what the pixel after lane 7 hands on.
Flipped runBackward(Flipped c, int32_t carry)
{
    constexpr Flipped kRamp = {70, 60, 50, 40, 30, 20, 10, 0};
    constexpr Flipped kNone{};
    constexpr Flipped kFill1 = {0, 0, 0, 0, 0, 0, 0, kFar};
    constexpr Flipped kFill2 = {0, 0, 0, 0, 0, 0, kFar, kFar};
    constexpr Flipped kFill4 = {0, 0, 0, 0, kFar, kFar, kFar, kFar};
    c = least(c, int16_t(carry + kFlip) + kRamp);
    c = least(c, (__builtin_shufflevector(c, kNone, 1, 2, 3, 4, 5, 6, 7, 8) | kFill1) + kAxis);
    c = least(c, (__builtin_shufflevector(c, kNone, 2, 3, 4, 5, 6, 7, 8, 8) | kFill2) + 2 * kAxis);
    return least(c,
                 (__builtin_shufflevector(c, kNone, 4, 5, 6, 7, 8, 8, 8, 8) | kFill4) + 4 * kAxis);
}

void forwardRow(VrFrame* frame, VrFrameRow* row, DenseRows& dense)
{
    constexpr int16_t kMost = kMaxDistance + kFlip;
    vrForEachSlice(row, [&](VrBlackSlice& slice) {
        if (!slice.values) {
            slice.values = static_cast<int16_t*>(OGMMPoolAlloc(sizeof(int16_t) * slice.length));
            if (!slice.values) {
                dense.close();
                noMemory(frame);
            }
        }
        const int16_t* above = dense.at(dense.neighbour, slice.first);
        int16_t* out = dense.at(dense.written, slice.first);
        int32_t left = kAxis;
        // The lanes past a run's end (its last eight may be fewer) hand
        // nothing to the lanes before them and are not stored.
        for (int32_t i = 0; i < slice.length; i += kLanes) {
            const Flipped d = least(runForward(fromRow(above, i), left), Flipped{} + kMost) ^ kFlip;
            const int32_t n = std::min(kLanes, slice.length - i);
            if (n == kLanes) {
                std::memcpy(slice.values + i, &d, sizeof d);
                std::memcpy(out + i, &d, sizeof d);
            } else {
                for (int32_t k = 0; k < n; ++k)
                    slice.values[i + k] = out[i + k] = d[k];
            }
            left = d[n - 1] + kAxis;
        }
    });
}

void backwardRow(VrFrameRow* row, DenseRows& dense)
{
    vrForEachSliceReverse(row, [&](VrBlackSlice& slice) {
        const int16_t* below = dense.at(dense.neighbour, slice.first);
        int16_t* out = dense.at(dense.written, slice.first);
        int32_t right = kAxis;
        int32_t end = slice.length;
        // Whole eights from the right: a pixel's forward value is one more
        // candidate, and none comes out above it (so none above 32767).
        for (; end >= kLanes; end -= kLanes) {
            const int32_t start = end - kLanes;
            const Flipped c = least(fromRow(below, start), flippedAt(slice.values + start));
            const Flipped d = runBackward(c, right) ^ kFlip;
            std::memcpy(slice.values + start, &d, sizeof d);
            std::memcpy(out + start, &d, sizeof d);
            right = d[0] + kAxis;
        }
        // The run's first few, one by one.
        if (end > 0) {
            const Flipped down = fromRow(below, 0) ^ kFlip;
            for (int32_t i = end - 1; i >= 0; --i) {
                const int32_t d = std::min(int32_t(uint16_t(down[i])), right);
                const int16_t v = stored(std::min(d, int32_t(slice.values[i])));
                slice.values[i] = v;
                out[i] = v;
                right = v + kAxis;
            }
        }
    });
}

} // namespace

VrFrame* VrDistTransform(VrFrame* frame)
{
    if (!frame)
        return nullptr;
    DenseRows dense;
    if (!dense.open(frame))
        noMemory(frame);
    if (!dense.memory)
        return frame; // no slices
    for (VrFrameRow* row = frame->firstRow; row; row = row->next) {
        forwardRow(frame, row, dense);
        dense.advance(row->prev);
    }
    dense.clear(frame->lastRow);
    for (VrFrameRow* row = frame->lastRow; row; row = row->prev) {
        backwardRow(row, dense);
        dense.advance(row->next);
    }
    dense.close();
    return frame;
}
