// Filled rectangles: see rectangle_fill.h.
#include "raster/draw/rectangle_fill.h"

#include "raster/picture/rast_error.h"
#include "raster/picture/tile_ops.h"

namespace {

// The colour of the FillRectangleTPicture call in progress. The fill keeps
// it for the call so that PaintTileEntryRect keeps the signature of a plain
// per-tile callback; like the rest of the toolbox it is not re-entrant.
struct RectangleColour {
    uint64_t uniform;  // the entry of the colour
    uint64_t opposite; // the entry a new tile replaces
    int32_t newFill;   // fill of that tile: the opposite colour
    void (*paint)(uint32_t* tile, uint32_t x, uint32_t n, uint32_t firstRow, uint32_t rowCount);
};

RectangleColour gColour;

RectangleColour ColourFor(int32_t colour)
{
    if (colour == 0)
        return {TILE_ENTRY_WHITE, TILE_ENTRY_BLACK, -1, ClearTileRect};
    return {TILE_ENTRY_BLACK, TILE_ENTRY_WHITE, 0, SetTileRect};
}

} // namespace

int PaintTileEntryRect(TPicture* picture, uint64_t* entry, uint32_t x, uint32_t width,
                       uint32_t firstRow, uint32_t rowCount)
{
    if (*entry == gColour.uniform)
        return 1;
    const auto row = uint32_t(uint64_t(entry - TPictureDirectory(picture)) / picture->tileColumns);
    NoteTPictureTileRows(picture, row, row);
    if (*entry == gColour.opposite) {
        uint32_t* tile = AllocTPictureTile(picture, gColour.newFill);
        if (!tile)
            return 0;
        *entry = TileEntryFromPointer(tile);
    }
    gColour.paint(TileEntryPointer(*entry), x, width, firstRow, rowCount);
    return 1;
}

int FillRectangleTPicture(TPicture* picture, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                          int32_t colour)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "FillRectangleTPicture");
    gColour = ColourFor(colour);

    const uint32_t tc0 = x0 / 32, tc1 = x1 / 32, tr0 = y0 / 32, tr1 = y1 / 32;
    // The part of tile column c (row r) that the rectangle covers.
    auto columnPart = [&](uint32_t c, uint32_t& x, uint32_t& n) {
        const uint32_t first = c == tc0 ? x0 % 32 : 0;
        const uint32_t last = c == tc1 ? x1 % 32 : 31;
        x = first;
        n = last - first + 1;
    };
    auto rowPart = [&](uint32_t r, uint32_t& y, uint32_t& n) {
        const uint32_t first = r == tr0 ? y0 % 32 : 0;
        const uint32_t last = r == tr1 ? y1 % 32 : 31;
        y = first;
        n = last - first + 1;
    };
    auto paint = [&](uint32_t r, uint32_t c) {
        uint32_t x, w, y, h;
        columnPart(c, x, w);
        rowPart(r, y, h);
        return PaintTileEntryRect(picture, &picture->rowTable[r][c], x, w, y, h);
    };

    // The ring: corners, then the inner tiles of the first and last tile
    // columns, then those of the first and last tile rows.
    if (!paint(tr0, tc0))
        return 0;
    if (tc1 != tc0 && !paint(tr0, tc1))
        return 0;
    if (tr1 != tr0) {
        if (!paint(tr1, tc0))
            return 0;
        if (tc1 != tc0 && !paint(tr1, tc1))
            return 0;
    }
    for (uint32_t r = tr0 + 1; r < tr1; ++r) {
        if (!paint(r, tc0))
            return 0;
        if (tc1 != tc0 && !paint(r, tc1))
            return 0;
    }
    for (uint32_t c = tc0 + 1; c < tc1; ++c) {
        if (!paint(tr0, c))
            return 0;
        if (tr1 != tr0 && !paint(tr1, c))
            return 0;
    }

    // Inside the ring whole tiles become the uniform entry.
    if (tr1 > tr0 + 1)
        NoteTPictureTileRows(picture, tr0 + 1, tr1 - 1);
    for (uint32_t r = tr0 + 1; r < tr1; ++r) {
        uint64_t* row = picture->rowTable[r];
        for (uint32_t c = tc0 + 1; c < tc1; ++c) {
            if (row[c] == gColour.uniform)
                continue;
            if (TileEntryTile(row[c]))
                FreeTileBlock(picture, TileEntryPointer(row[c]));
            row[c] = gColour.uniform;
        }
    }
    return 1;
}
