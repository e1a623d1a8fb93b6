// The frame: one object's black pixels as rows of black slices, the form
// in which the raster stages (distance transform, centre location,
// thinning) read and write an object.
//
//   vrFrameRowSlice      the k-th slice of a frame row (inline or in a
//                        continuation block)
//   vrFreeFrame          frees rows, blocks, value lists and the frame
//
// A frame row holds its first 7 slices inline and the rest in continuation
// blocks of 9, chained both ways. The slices of a row are in increasing
// column order and never touch; slices of length 0 (empty places of a
// block) are skipped everywhere. A slice's value list holds one signed
// 16-bit value per pixel, left to right; bit 15 is kept free for the marks
// of the later stages, so distances stop at 32767.
//
// Everything comes from the OGMM pool.
#pragma once

#include <cstdint>
#include <cstring>

struct VrBlackSlice {
    uint16_t first; // image column
    uint16_t length;
    int16_t* values; // null until the distance transform
};

constexpr int32_t VR_FRAME_ROW_SLICES = 7;
constexpr int32_t VR_SLICE_BLOCK_SLICES = 9;

struct VrSliceBlock {
    VrBlackSlice slices[VR_SLICE_BLOCK_SLICES];
    VrSliceBlock* prev;
    VrSliceBlock* next;
};

struct VrFrameRow {
    VrFrameRow* prev;
    VrFrameRow* next;
    int32_t sliceCount;
    VrBlackSlice slices[VR_FRAME_ROW_SLICES];
    VrSliceBlock* more;
};

struct VrFrame {
    VrFrameRow* firstRow;
    VrFrameRow* lastRow;
    int32_t pixelCount;
    uint16_t xmin, xmax, ymin, ymax;
};

// Calls f(slice) for the non-empty slices among the row's first sliceCount
// places, left to right, or right to left.
template <class F>
void vrForEachSlice(VrFrameRow* row, F&& f)
{
    int32_t left = row->sliceCount;
    for (int32_t k = 0; k < VR_FRAME_ROW_SLICES && left > 0; ++k, --left)
        if (row->slices[k].length)
            f(row->slices[k]);
    for (VrSliceBlock* block = row->more; block && left > 0; block = block->next)
        for (int32_t k = 0; k < VR_SLICE_BLOCK_SLICES && left > 0; ++k, --left)
            if (block->slices[k].length)
                f(block->slices[k]);
}

template <class F>
void vrForEachSliceReverse(VrFrameRow* row, F&& f)
{
    const int32_t count = row->sliceCount;
    if (count > VR_FRAME_ROW_SLICES && row->more) {
        // Places used in the last block; the blocks before it are full.
        int32_t inLast = (count - VR_FRAME_ROW_SLICES) % VR_SLICE_BLOCK_SLICES;
        if (inLast == 0)
            inLast = VR_SLICE_BLOCK_SLICES;
        VrSliceBlock* block = row->more;
        int32_t blocks = (count - VR_FRAME_ROW_SLICES - 1) / VR_SLICE_BLOCK_SLICES;
        while (blocks > 0 && block->next) {
            block = block->next;
            --blocks;
        }
        if (blocks > 0)
            inLast = VR_SLICE_BLOCK_SLICES; // chain shorter than the count
        for (; block; block = block->prev, inLast = VR_SLICE_BLOCK_SLICES)
            for (int32_t k = inLast - 1; k >= 0; --k)
                if (block->slices[k].length)
                    f(block->slices[k]);
    }
    for (int32_t k = (count < VR_FRAME_ROW_SLICES ? count : VR_FRAME_ROW_SLICES) - 1; k >= 0; --k)
        if (row->slices[k].length)
            f(row->slices[k]);
}

// Zeroes a slice's place in a dense row (one of the stages' rows of values
// over a frame's columns) when the row it holds is cleared whole: eight
// columns at a time, so up to seven past the slice's end, where the columns
// are white or belong to the same row. A dense row keeps that much room
// after its last column. Most slices are a few pixels long, shorter than a
// library call's own cost.
inline void vrClearDenseSlice(int16_t* at, int32_t length)
{
    for (int32_t i = 0; i < length; i += 8)
        std::memset(at + i, 0, 16);
}

// Slice k (0 .. sliceCount - 1) of a row, or null beyond the blocks.
VrBlackSlice* vrFrameRowSlice(VrFrameRow* row, int32_t k);
void vrFreeFrame(VrFrame* frame);
