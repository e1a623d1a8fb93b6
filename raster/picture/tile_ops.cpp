// Pixel access and tile operations.
//
//   WHITE_TILE_WORDS, BLACK_TILE_WORDS, CeilToUnsigned, TileEntryIsColor
//   CopyTile, InvertTile, OrTile, AndTile, XorTile, AndNotTile,
//   TileIsWhite, TileIsBlack, SetTileRect, ClearTileRect,
//   ShiftTileLeft, ShiftTileRight, ShiftTileUp, ShiftTileDown
//   TPicturePixelIsBlack, PixelCursorIsBlack, SetPixelAtCursor,
//   ComparePixelCursors, TestPixelCursor
//
// The whole-tile tests read the tile as 16 64-bit words; the whole-tile
// logic is inline in the header.
#include "raster/picture/tile_ops.h"

#include "raster/picture/rast_error.h"

#include <cstring>

namespace {

// A tile as 16 64-bit words, read and written through memcpy so that the
// aliasing rules hold; the loops still compile to plain vector moves.
struct Tile64 {
    uint64_t w[16];
};

inline Tile64 load(const uint32_t* tile)
{
    Tile64 t;
    std::memcpy(t.w, tile, sizeof t.w);
    return t;
}

inline uint32_t shiftPixels(uint32_t word, uint32_t n, bool left)
{
    const uint32_t v = SwapBytes32(word);
    return SwapBytes32(left ? v << n : v >> n);
}

} // namespace

alignas(64) const uint32_t WHITE_TILE_WORDS[32] = {};
alignas(64) const uint32_t BLACK_TILE_WORDS[32] = {
    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};

uint32_t CeilToUnsigned(double d)
{
    const auto t = static_cast<uint32_t>(d);
    return d > static_cast<double>(t) ? t + 1 : t;
}

int TileEntryIsColor(uint64_t entry, int32_t colour)
{
    if (colour == 0)
        return TileEntryWhite(entry) ? 1 : 0;
    if (colour == 1)
        return TileEntryBlack(entry) ? 1 : 0;
    return rastReportError(RAST_COLOR_OUT_OF_RANGE, "ERROR: Color value out of range");
}

uint32_t* CopyTile(TPicture* picture, const uint32_t* source)
{
    uint32_t* tile = AllocTileBlock(picture);
    if (!tile) {
        rastReportError(RAST_OUT_OF_MEMORY, "CopyTile");
        return nullptr;
    }
    CopyTileWords(source, tile);
    return tile;
}

int TileIsWhite(const uint32_t* tile)
{
    const Tile64 t = load(tile);
    uint64_t any = 0;
    for (uint64_t w : t.w)
        any |= w;
    return any == 0;
}

int TileIsBlack(const uint32_t* tile)
{
    const Tile64 t = load(tile);
    uint64_t all = ~uint64_t(0);
    for (uint64_t w : t.w)
        all &= w;
    return all == ~uint64_t(0);
}

void SetTileRect(uint32_t* tile, uint32_t x, uint32_t n, uint32_t firstRow, uint32_t rowCount)
{
    if (rowCount == 0 || rowCount > 32 || firstRow > 32 - rowCount)
        return;
    const uint32_t mask = RunMask(x, n);
    for (uint32_t k = firstRow; k < firstRow + rowCount; ++k)
        tile[k] |= mask;
}

void ClearTileRect(uint32_t* tile, uint32_t x, uint32_t n, uint32_t firstRow, uint32_t rowCount)
{
    if (rowCount == 0 || rowCount > 32 || firstRow > 32 - rowCount)
        return;
    const uint32_t mask = ~RunMask(x, n);
    for (uint32_t k = firstRow; k < firstRow + rowCount; ++k)
        tile[k] &= mask;
}

void ShiftTileLeft(uint32_t* tile, uint32_t n)
{
    if (n == 0 || n > 31)
        return;
    const uint32_t black = RunMask(0, 32 - n);
    for (int k = 0; k < 32; ++k) {
        const uint32_t w = tile[k];
        if (w == 0)
            continue;
        tile[k] = w == 0xFFFFFFFFu ? black : shiftPixels(w, n, true);
    }
}

void ShiftTileRight(uint32_t* tile, uint32_t n)
{
    if (n == 0 || n > 31)
        return;
    const uint32_t black = RunMask(n, 32 - n);
    for (int k = 0; k < 32; ++k) {
        const uint32_t w = tile[k];
        if (w == 0)
            continue;
        tile[k] = w == 0xFFFFFFFFu ? black : shiftPixels(w, n, false);
    }
}

void ShiftTileUp(uint32_t* tile, uint32_t n)
{
    if (n == 0 || n > 31)
        return;
    std::memmove(tile, tile + n, (32 - n) * sizeof(uint32_t));
    std::memset(tile + 32 - n, 0, n * sizeof(uint32_t));
}

void ShiftTileDown(uint32_t* tile, uint32_t n)
{
    if (n == 0 || n > 31)
        return;
    std::memmove(tile + n, tile, (32 - n) * sizeof(uint32_t));
    std::memset(tile, 0, n * sizeof(uint32_t));
}

// ---------------------------------------------------------------------------
// Pixel access

int TPicturePixelIsBlack(const TPicture* picture, gPoint point)
{
    const auto x = static_cast<uint32_t>(point.x);
    const auto y = static_cast<uint32_t>(point.y);
    const uint64_t e = picture->rowTable[y >> 5][x >> 5];
    if (TileEntryWhite(e))
        return 0;
    if (TileEntryBlack(e))
        return 1;
    return (TileEntryPointer(e)[y & 31] & RunMask(x & 31, 1)) ? 1 : 0;
}

int PixelCursorIsBlack(const TPicture* picture, const PixelCursor* cursor)
{
    const uint64_t e = picture->rowTable[cursor->tileRow][cursor->tileColumn];
    if (TileEntryWhite(e))
        return 0;
    if (TileEntryBlack(e))
        return 1;
    return (TileEntryPointer(e)[cursor->word] & SwapBytes32(cursor->bit)) ? 1 : 0;
}

int SetPixelAtCursor(TPicture* picture, const PixelCursor* cursor, int32_t colour)
{
    if (colour != 0 && colour != 1)
        return rastReportError(RAST_COLOR_OUT_OF_RANGE, "ERROR: Color value out of range");
    uint64_t& e = picture->rowTable[cursor->tileRow][cursor->tileColumn];
    if (colour == 1 ? TileEntryBlack(e) : TileEntryWhite(e))
        return 1;
    NoteTPictureTileRows(picture, cursor->tileRow, cursor->tileRow);
    uint32_t* tile;
    if (TileEntryTile(e)) {
        tile = TileEntryPointer(e);
    } else {
        // The tile comes from the picture's own pool: a picture must never
        // point into memory that outlives it or that it does not own.
        tile = AllocTileBlock(picture);
        if (!tile)
            return rastReportError(RAST_OUT_OF_MEMORY, "ERROR: Can't allocate new image tile");
        FillTileWords(tile, colour == 1 ? 0 : -1);
        e = TileEntryFromPointer(tile) | (e & 1);
    }
    const uint32_t mask = SwapBytes32(cursor->bit);
    if (colour == 1)
        tile[cursor->word] |= mask;
    else
        tile[cursor->word] &= ~mask;
    return 1;
}

int ComparePixelCursors(const PixelCursor* a, const PixelCursor* b)
{
    if (a->tileColumn > b->tileColumn || (a->tileColumn == b->tileColumn && a->bit < b->bit))
        return 1;
    if (a->tileRow > b->tileRow || (a->tileRow == b->tileRow && a->word > b->word))
        return 1;
    return 0;
}

int TestPixelCursor(const PixelCursor* a, const PixelCursor* b, int32_t kind)
{
    switch (kind) {
    case 0: return a->tileRow == 0 && a->word == 0;
    case 1: return a->tileRow == b->tileRow && a->word == b->word;
    case 2: return a->tileColumn == 0 && a->bit == 0x80000000u;
    case 3: return a->tileColumn == b->tileColumn && a->bit == b->bit;
    default: return 1;
    }
}
