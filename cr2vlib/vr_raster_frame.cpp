/*
 * Finds a slice by its place in a row and releases whole frames, in both cases taking the inline
 * places before the chained blocks.
 */
#include "cr2vlib/vr_raster_frame.h"

#include "raster/picture/toolbox_memory.h"

VrBlackSlice* vrFrameRowSlice(VrFrameRow* row, int32_t k)
{
    if (k < 0 || k >= row->sliceCount)
        return nullptr;
    if (k < VR_FRAME_ROW_SLICES)
        return &row->slices[k];
    // Place 20 becomes 13 past the inline seven, then 4 in the second block; a chain that ends
    // early gives null.
    k -= VR_FRAME_ROW_SLICES;
    VrSliceBlock* block = row->more;
    while (block && k >= VR_SLICE_BLOCK_SLICES) {
        block = block->next;
        k -= VR_SLICE_BLOCK_SLICES;
    }
    return block ? &block->slices[k] : nullptr;
}

namespace {
void freeValues(VrBlackSlice* slices, int32_t count)
{
    for (int32_t k = 0; k < count; ++k)
        if (slices[k].length && slices[k].values) {
            (void)OGMMPoolFree(slices[k].values); // always 1
            slices[k].values = nullptr;
        }
}
} // namespace

void vrFreeFrame(VrFrame* frame)
{
    if (!frame)
        return;
    for (VrFrameRow* row = frame->firstRow; row;) {
        // Read before the row, which holds the link, is freed.
        VrFrameRow* next = row->next;
        // Visits all seven places whatever sliceCount says, so unused ones must have length 0 or
        // null values.
        freeValues(row->slices, VR_FRAME_ROW_SLICES);
        for (VrSliceBlock* block = row->more; block;) {
            VrSliceBlock* following = block->next;
            freeValues(block->slices, VR_SLICE_BLOCK_SLICES);
            (void)OGMMPoolFree(block); // always 1
            block = following;
        }
        (void)OGMMPoolFree(row); // always 1
        row = next;
    }
    (void)OGMMPoolFree(frame); // always 1
}
