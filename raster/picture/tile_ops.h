// Pixel access and tile operations: word-level primitives on one 128-byte
// tile, run masks, single-pixel access and the pixel cursor.
//
//   RunMask, TailMask, SwapBytes32, BitIndexToMask, MaskToBitIndex,
//   AppendWordEdges, TileEntryWords, PixelOrderRowWord, CeilToUnsigned,
//   TileEntryIsColor
//   CopyTile, InvertTile, OrTile, AndTile, XorTile, AndNotTile,
//   TileIsWhite, TileIsBlack, SetTileRect, ClearTileRect,
//   ShiftTileLeft, ShiftTileRight, ShiftTileUp, ShiftTileDown
//   TPicturePixelIsBlack, PixelCursorIsBlack, SetPixelAtCursor,
//   ComparePixelCursors, TestPixelCursor
//
// Tile words are read as little-endian numbers: pixel x of a word is bit
// 8 * (x / 8) + 7 - x % 8, so byte-swapping a word gives a number whose
// most significant bit is pixel 0 ("pixel order"), in which shifts move
// pixels along the row.
#pragma once

#include "raster/picture/rast_geometry.h"
#include "raster/picture/tpicture.h"

#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "tile words assume a little-endian host");

constexpr uint32_t SwapBytes32(uint32_t v)
{
    return __builtin_bswap32(v);
}

// Pixels i .. i + n - 1 of a tile word (0 <= i <= 31, 1 <= n <= 32 - i).
constexpr uint32_t RunMask(uint32_t i, uint32_t n)
{
    const uint32_t pixelOrder = n >= 32 ? 0xFFFFFFFFu : (((1u << n) - 1) << (32 - i - n));
    return SwapBytes32(pixelOrder);
}

// Pixels e .. 31 of a tile word; TailMask(32) = 0.
constexpr uint32_t TailMask(uint32_t e)
{
    return e >= 32 ? 0u : SwapBytes32(0xFFFFFFFFu >> e);
}

constexpr uint32_t BitIndexToMask(uint32_t x)
{
    return 1u << (31 - (x & 31));
}

constexpr uint32_t MaskToBitIndex(uint32_t mask)
{
    return static_cast<uint32_t>(__builtin_clz(mask));
}

// Appends to `out` the run edges within one tile word whose first pixel is
// column x: `open` says whether a black run is open on entry and on exit.
// Row readers call it word after word to turn bits into run lists.
inline int32_t* AppendWordEdges(uint32_t w, int32_t x, bool& open, int32_t* out)
{
    if (w == 0) {
        if (open) {
            *out++ = x;
            open = false;
        }
    } else if (w == 0xFFFFFFFFu) {
        if (!open) {
            *out++ = x;
            open = true;
        }
    } else {
        const uint32_t v = SwapBytes32(w);
        uint32_t edges = v ^ ((v >> 1) | (open ? 0x80000000u : 0));
        while (edges) {
            const int b = __builtin_clz(edges);
            *out++ = x + b;
            edges ^= 0x80000000u >> b;
        }
        open = v & 1;
    }
    return out;
}

// The 32 words of a directory entry: a tile's own, or a constant all-white
// or all-black tile for a uniform entry. Loops over entries read words
// through it without a branch per entry kind.
extern const uint32_t WHITE_TILE_WORDS[32];
extern const uint32_t BLACK_TILE_WORDS[32];
inline const uint32_t* TileEntryWords(uint64_t e)
{
    const uint32_t* words = TileEntryPointer(e);
    words = TileEntryWhite(e) ? WHITE_TILE_WORDS : words;
    return TileEntryBlack(e) ? BLACK_TILE_WORDS : words;
}

// Word c (pixels 32c .. 32c + 31) of row y in pixel order.
inline uint32_t PixelOrderRowWord(const TPicture* p, uint32_t y, uint32_t c)
{
    return SwapBytes32(TileEntryWords(p->rowTable[y >> 5][c])[y & 31]);
}

uint32_t CeilToUnsigned(double d);
int TileEntryIsColor(uint64_t entry, int32_t colour);

[[nodiscard]] uint32_t* CopyTile(TPicture* picture, const uint32_t* source);

// Whole-tile logic, inline so that the picture operations get it without a
// call per tile: eight 16-byte vectors per tile (tiles are 8-byte aligned,
// so the loads are unaligned ones).
namespace tile_detail {
typedef uint64_t Vec __attribute__((vector_size(16)));
inline Vec load(const uint32_t* p, int i)
{
    Vec v;
    __builtin_memcpy(&v, p + 4 * i, sizeof v);
    return v;
}
inline void store(uint32_t* p, int i, Vec v)
{
    __builtin_memcpy(p + 4 * i, &v, sizeof v);
}
} // namespace tile_detail

inline void InvertTile(uint32_t* tile)
{
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        tile_detail::store(tile, i, ~tile_detail::load(tile, i));
}

inline void OrTile(uint32_t* target, const uint32_t* source)
{
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        tile_detail::store(target, i, tile_detail::load(target, i) | tile_detail::load(source, i));
}

inline void AndTile(uint32_t* target, const uint32_t* source)
{
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        tile_detail::store(target, i, tile_detail::load(target, i) & tile_detail::load(source, i));
}

inline void XorTile(uint32_t* target, const uint32_t* source)
{
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        tile_detail::store(target, i, tile_detail::load(target, i) ^ tile_detail::load(source, i));
}

inline void AndNotTile(uint32_t* target, const uint32_t* source)
{
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        tile_detail::store(target, i, tile_detail::load(target, i) & ~tile_detail::load(source, i));
}

int TileIsWhite(const uint32_t* tile);
int TileIsBlack(const uint32_t* tile);
void SetTileRect(uint32_t* tile, uint32_t x, uint32_t n, uint32_t firstRow, uint32_t rowCount);
void ClearTileRect(uint32_t* tile, uint32_t x, uint32_t n, uint32_t firstRow, uint32_t rowCount);
void ShiftTileLeft(uint32_t* tile, uint32_t n);
void ShiftTileRight(uint32_t* tile, uint32_t n);
void ShiftTileUp(uint32_t* tile, uint32_t n);
void ShiftTileDown(uint32_t* tile, uint32_t n);

struct PixelCursor {
    uint32_t tileColumn; // x / 32
    uint32_t tileRow;    // y / 32
    uint32_t word;       // y % 32
    uint32_t bit;        // 1 << (31 - x % 32): pixel order
};

int TPicturePixelIsBlack(const TPicture* picture, gPoint point);
int PixelCursorIsBlack(const TPicture* picture, const PixelCursor* cursor);
int SetPixelAtCursor(TPicture* picture, const PixelCursor* cursor, int32_t colour);
int ComparePixelCursors(const PixelCursor* a, const PixelCursor* b);
int TestPixelCursor(const PixelCursor* a, const PixelCursor* b, int32_t kind);
