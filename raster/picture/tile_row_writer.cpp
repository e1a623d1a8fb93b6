// Tile row writer.
//
//   BeginTileRowWriter, TileRowWriterRow, EndTileRowWriter
//
// The buffer (32 x (tile columns + 2) words) comes from the toolbox heap.
// A finished tile row is stored column by column: the 32 words of a tile
// are gathered with the row stride, tested for uniform white or black and,
// when mixed, copied into a tile from the picture's pool.
#include "raster/picture/tile_row_writer.h"

#include "raster/picture/rast_error.h"
#include "raster/picture/toolbox_memory.h"

#include <cstring>

namespace {

int storeTileRow(TileRowWriter* w)
{
    TPicture* p = w->picture;
    const uint32_t r = w->tileRow;
    if (r >= p->tileRows)
        return 1;
    NoteTPictureTileRows(p, r, r);
    uint64_t* entries = p->rowTable[r];
    const uint32_t* rows = w->rows;
    const uint32_t stride = w->stride, n = p->tileColumns;
    // OR and AND of every tile's words, row by row so that the loops run
    // over contiguous words.
    uint32_t* any = w->rows + 32ull * stride;
    uint32_t* all = any + stride;
    for (uint32_t c = 0; c < n; ++c) {
        any[c] = rows[c];
        all[c] = rows[c];
    }
    for (uint32_t k = 1; k < 32; ++k) {
        const uint32_t* row = rows + uint64_t(k) * stride;
        for (uint32_t c = 0; c < n; ++c) {
            any[c] |= row[c];
            all[c] &= row[c];
        }
    }
    for (uint32_t c = 0; c < n; ++c) {
        if (any[c] == 0)
            continue;
        if (all[c] == 0xFFFFFFFFu && !TPictureEntryIsEdge(p, r, c)) {
            entries[c] = TILE_ENTRY_BLACK;
            continue;
        }
        uint32_t* tile = AllocTileBlock(p);
        if (!tile)
            return rastReportError(RAST_OUT_OF_MEMORY, "AllocTPictureTile");
        for (uint32_t k = 0; k < 32; ++k)
            tile[k] = rows[k * stride + c];
        ClipTileToTPicture(p, r, c, tile);
        entries[c] = TileEntryFromPointer(tile);
    }
    return 1;
}

} // namespace

int BeginTileRowWriter(TileRowWriter* writer, TPicture* picture)
{
    writer->picture = picture;
    writer->stride = picture->tileColumns + 2;
    writer->tileRow = UINT32_MAX;
    // 32 rows, then the OR and the AND of each tile column.
    writer->rows = static_cast<uint32_t*>(ToolboxCalloc(34ull * writer->stride, sizeof(uint32_t)));
    if (!writer->rows)
        return rastReportError(RAST_OUT_OF_MEMORY, "BeginTileRowWriter");
    return 1;
}

uint32_t* TileRowWriterRow(TileRowWriter* writer, uint32_t y)
{
    const uint32_t r = y >> 5;
    if (r != writer->tileRow) {
        if (writer->tileRow != UINT32_MAX) {
            if (!storeTileRow(writer))
                return nullptr;
            std::memset(writer->rows, 0, 32ull * writer->stride * sizeof(uint32_t));
        }
        writer->tileRow = r;
    }
    return writer->rows + uint64_t(y & 31) * writer->stride;
}

int EndTileRowWriter(TileRowWriter* writer)
{
    const int ok = writer->tileRow == UINT32_MAX || storeTileRow(writer);
    ToolboxFree(writer->rows);
    writer->rows = nullptr;
    return ok;
}
