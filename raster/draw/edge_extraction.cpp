// Edge extraction: see edge_extraction.h.
//
// Method: tile by tile over the directories, never pixel by pixel. A white
// source tile has no outline; a black one whose four neighbours are black
// (or lie beyond the grid) has none either. Any other tile is taken a row
// word at a time in pixel order (byte-swapped, pixel 0 in the top bit): a
// pixel stays black inside the outline when its word shifted right by one
// (the left neighbour, with the left tile's column 31 shifted in), shifted
// left by one (the right neighbour, with the right tile's column 0), the
// row above and the row below are all black there; the rows above the first
// and below the last come from the neighbouring tiles. Beyond the grid a
// neighbour counts as black. The outline is what is black and not inside:
// word & ~(left & right & above & below). A result tile is made only when
// the outline reaches into it.
//
// Cost: one look at the entry for every uniform tile with uniform
// neighbours, about ten word operations per row of every other tile; the
// source is read in place and never written.
#include "raster/draw/edge_extraction.h"

#include "raster/picture/rast_error.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/tile_ops.h"

namespace {

// The outline words of one tile, in tile byte order; false when empty.
bool tileOutline(uint64_t entry, uint64_t left, uint64_t right, uint64_t above, uint64_t below,
                 uint32_t* out)
{
    const uint32_t* w = TileEntryWords(entry);
    const uint32_t* l = TileEntryWords(left);
    const uint32_t* r = TileEntryWords(right);
    uint32_t previous = SwapBytes32(TileEntryWords(above)[31]);
    const uint32_t last = SwapBytes32(TileEntryWords(below)[0]);
    uint32_t current = SwapBytes32(w[0]);
    uint32_t any = 0;
    for (int k = 0; k < 32; ++k) {
        const uint32_t next = k < 31 ? SwapBytes32(w[k + 1]) : last;
        // Column 31 of the left tile is the lowest bit of its pixel-order
        // word, the top bit of byte 3 in memory; column 0 of the right tile
        // is the top bit of byte 0.
        const uint32_t leftPixels = (current >> 1) | (((l[k] >> 24) & 1u) << 31);
        const uint32_t rightPixels = (current << 1) | ((r[k] >> 7) & 1u);
        const uint32_t outline = current & ~(leftPixels & rightPixels & previous & next);
        out[k] = SwapBytes32(outline);
        any |= outline;
        previous = current;
        current = next;
    }
    return any != 0;
}

} // namespace

int ExtractEdgeTPicture(TPicture* image, TPicture* source, TPicture* result)
{
    if (!image || !source || !result || source->rows != result->rows ||
        source->columns != result->columns)
        return 0;
    if (TPictureRecordsUndo(result))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "ExtractEdgeTPicture");
    rastClearImage(result);

    const uint32_t tileRows = source->tileRows, tileColumns = source->tileColumns;
    for (uint32_t i = 0; i < tileRows; ++i) {
        const uint64_t* row = source->rowTable[i];
        const uint64_t* rowAbove = i > 0 ? source->rowTable[i - 1] : nullptr;
        const uint64_t* rowBelow = i + 1 < tileRows ? source->rowTable[i + 1] : nullptr;
        uint64_t* target = result->rowTable[i];
        for (uint32_t j = 0; j < tileColumns; ++j) {
            const uint64_t entry = row[j];
            if (TileEntryWhite(entry))
                continue;
            // Beyond the grid nothing is white.
            const uint64_t left = j > 0 ? row[j - 1] : TILE_ENTRY_BLACK;
            const uint64_t right = j + 1 < tileColumns ? row[j + 1] : TILE_ENTRY_BLACK;
            const uint64_t above = rowAbove ? rowAbove[j] : TILE_ENTRY_BLACK;
            const uint64_t below = rowBelow ? rowBelow[j] : TILE_ENTRY_BLACK;
            if (TileEntryBlack(entry) && TileEntryBlack(left) && TileEntryBlack(right) &&
                TileEntryBlack(above) && TileEntryBlack(below))
                continue;
            uint32_t words[32];
            if (!tileOutline(entry, left, right, above, below, words))
                continue;
            uint32_t* tile = AllocTileBlock(result);
            if (!tile) {
                rastReportError(RAST_OUT_OF_MEMORY, "ExtractEdgeTPicture");
                // The image gets the source back as far as memory allows;
                // the failure reported is the missing tile.
                (void)rastOrImage(image, source, 0);
                ClearTPicture(source);
                ClearTPicture(result);
                return 0;
            }
            for (int k = 0; k < 32; ++k)
                tile[k] = words[k];
            target[j] = TileEntryFromPointer(tile);
            NoteTPictureTileRows(result, i, i);
        }
    }
    return 1;
}
