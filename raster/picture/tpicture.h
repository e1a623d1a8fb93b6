// Tiled picture: the toolbox's 1-bit raster picture, a directory of 32 x 32
// pixel tiles in which all-white and all-black tiles cost no memory.
//
//   AllocTPicture, AllocSameTPicture, FreeTPicture, TPictureSizeFits
//   AllocTileBlock, FreeTileBlock, AllocTPictureTile
//   ClearTPicture, ResizeTPicture, CopyTPicture, LayOutTPictureTiles
//   TPictureTileBounds, TPicturePixelBounds, PrintTileStatistics
//   TPictureEntryIsEdge, TPictureEdgeColumnMask, TPictureEdgeRowCount,
//   ClipTileToTPicture
//   ReserveTPictureTiles, TakeReservedTile, ReleaseReservedTiles
//   AllocGrowingTPicture, GrowTPictureDirectory, CompleteTPicture,
//   TPictureDirectoryBytes
//   WatchTPictureChanges, NoteTPictureTileRows, NoteTPictureRows,
//   NoteTPictureChanged, NoteTPictureNonWhiteRows
//
// Directory entries are 64-bit values: 0 all white, 0xFFFFFFFFFFFFFFFE all
// black, anything else the address of a 128-byte tile from the picture's
// pool. Bit 0 marks an entry whose value before the current undo step is
// already recorded (1 = white saved, 0xFF..FF = black saved, address | 1).
//
// A tile is 32 words of 32 bits, word k holding pixel row k; byte j of a
// word holds pixels 8j..8j+7 with the first pixel in its most significant
// bit; black = 1.
//
// Edge tiles: pixels of the last tile row or column that lie beyond the
// picture's rows or columns are always white, so that tile-wise operations
// (resize, OR into a wider picture, mirror) never bring back content that
// was cut off. An edge entry is therefore never the uniform black value
// unless the picture's size is a multiple of 32 on that side; a black edge
// becomes a tile whose outside pixels are white.
//
// Size limits: rows and columns are 1 .. 2^31 - 1 and the tile count at
// most 2^26 (below); anything else is refused with rast error 9 before any
// allocation.
//
// Growing directory: a picture filled row by row from a file takes its
// directory as the rows arrive instead of zeroing it for the size the file
// claims. Until CompleteTPicture it holds `directoryRows` tile rows (row
// table slots beyond them are null) and has no magic; only row writes into
// the rows it holds and FreeTPicture may be used on it. Each growth at
// least doubles the rows held, so the copying adds up to less than two
// directories; while growing, the old and the new directory are both held.
#pragma once

#include "raster/picture/toolbox_memory.h"

#include <cstdint>

constexpr uint32_t TPICTURE_MAGIC = 0x17ce398d;
constexpr uint64_t TILE_ENTRY_WHITE = 0;
constexpr uint64_t TILE_ENTRY_BLACK = 0xFFFFFFFFFFFFFFFEull;
constexpr uint64_t TILE_ENTRY_SAVED = 1;
constexpr int32_t TILE_BYTES = 128;
constexpr uint32_t TPICTURE_MAX_SIDE = 0x7FFFFFFF;
// 2^26 tiles (about 68 gigapixels, an A0 sheet at 2400 dpi needs 8.6 million)
// keeps the zeroed directory of a picture whose size came from a file header
// within 512 MiB; undo counts, being 32-bit signed, need no more either.
constexpr uint64_t TPICTURE_MAX_TILES = uint64_t(1) << 26;

// Change marks of a watched picture: a count of changes and, per tile row,
// the count when that row last changed. A reader that keeps something made
// from the picture (the display's reduced rows) notes the count and later
// re-reads only the rows marked since. Every writer of pixels marks the
// tile rows it changes; while nobody watches, marking is a test of a null
// pointer. The serial tells a picture from one allocated later at the same
// address.
struct TPictureChanges {
    uint64_t serial;
    uint64_t count;
    uint64_t rows[]; // max(tileRows, tileColumns) entries
};

struct TPictureUndoRecord {
    uint64_t* entry;     // changed directory entry; null = none
    uint64_t savedValue; // its value before the step first changed it, bit 0 clear
};

struct TPicture {
    uint32_t magic;       // written last, when the picture is complete
    uint32_t rows;        // height in pixels
    uint32_t columns;     // width in pixels
    uint32_t tileColumns; // ceil(columns / 32)
    uint32_t tileRows;    // ceil(rows / 32)
    uint32_t tileCount;
    float columnDPI;
    float rowDPI;
    BlockPool tilePool; // 128-byte tiles; its heap is the picture's private heap
    int32_t undoRecording;
    TPictureUndoRecord* undoArray; // tileCount records, or null when unprotected
    int32_t undoCount;
    uint64_t** rowTable;      // max(tileRows, tileColumns) slots; slot r = directory row r
    uint32_t directoryRows;   // tile rows the directory holds: tileRows once complete
    TPictureChanges* changes; // null until a reader watches the picture
};

inline bool TileEntryWhite(uint64_t e)
{
    return e < 2;
}
inline bool TileEntryBlack(uint64_t e)
{
    return e >= TILE_ENTRY_BLACK;
}
inline bool TileEntryTile(uint64_t e)
{
    return e >= 2 && e < TILE_ENTRY_BLACK;
}
inline uint32_t* TileEntryPointer(uint64_t e)
{
    return reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(e & ~uint64_t(1)));
}
inline uint64_t TileEntryFromPointer(const uint32_t* tile)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(tile));
}
inline uint64_t* TPictureDirectory(const TPicture* p)
{
    return p->rowTable[0];
}
inline bool TPictureRecordsUndo(const TPicture* p)
{
    return p->undoArray && p->undoRecording == 1;
}

[[nodiscard]] TPicture* AllocTPicture(uint32_t rows, uint32_t columns);
[[nodiscard]] TPicture* AllocSameTPicture(const TPicture* picture);
// Whether AllocTPicture takes this size; reports rast error 9 as it would,
// without allocating anything.
[[nodiscard]] bool TPictureSizeFits(uint32_t rows, uint32_t columns);
void FreeTPicture(TPicture* picture);
HeapHandle TPictureHeap(const TPicture* picture);

[[nodiscard]] uint32_t* AllocTileBlock(TPicture* picture);
void FreeTileBlock(TPicture* picture, uint32_t* tile);
[[nodiscard]] uint32_t* AllocTPictureTile(TPicture* picture, int32_t fill);

void ClearTPicture(TPicture* picture);
[[nodiscard]] TPicture* ResizeTPicture(TPicture* picture, uint32_t rows, uint32_t columns);
[[nodiscard]] TPicture* CopyTPicture(const TPicture* picture);
// Moves every tile (the directory's, then those kept by undo records) into
// fresh pool blocks in directory order and gives the old blocks back, so
// that a pass over the picture reads its tiles as one stream. Pictures
// painted row by row or tile by tile take their tiles in the order the
// pixels arrived, scattered over the pool; this lays them out as a copy
// would. Pixels, marks and undo records keep their meaning; only tile
// addresses change, so nothing may hold one across the call. 0 when the
// fresh blocks cannot be had (no rast error): the picture stays as it was.
[[nodiscard]] int LayOutTPictureTiles(TPicture* picture);
void TPictureTileBounds(const TPicture* picture, uint32_t* xmin, uint32_t* ymin, uint32_t* xmax,
                        uint32_t* ymax);
// The box of the black pixels themselves (TPictureTileBounds gives that of
// the tiles holding them); false and zeros for a picture without one.
bool TPicturePixelBounds(const TPicture* picture, uint32_t* xmin, uint32_t* ymin, uint32_t* xmax,
                         uint32_t* ymax);
int32_t PrintTileStatistics(const TPicture* picture);

// Edge tiles.
bool TPictureEntryIsEdge(const TPicture* picture, uint32_t tileRow, uint32_t tileColumn);
uint32_t TPictureEdgeColumnMask(const TPicture* picture); // pixels inside, last tile column
uint32_t TPictureEdgeRowCount(const TPicture* picture);   // rows inside, last tile row
void ClipTileToTPicture(const TPicture* picture, uint32_t tileRow, uint32_t tileColumn,
                        uint32_t* tile);

// Tile reservation: an operation that may need many tiles takes them all
// before it changes anything, so that running out of memory leaves the
// picture as it was.
struct TileReserve {
    BlockPool* pool;
    BlockPoolReservation blocks;
};
[[nodiscard]] int ReserveTPictureTiles(TPicture* picture, uint64_t count, TileReserve* reserve);
[[nodiscard]] inline uint32_t* TakeReservedTile(TileReserve* reserve)
{
    return static_cast<uint32_t*>(BlockPoolTakeReserved(reserve->pool, &reserve->blocks));
}
void ReleaseReservedTiles(TPicture* picture, TileReserve* reserve);

// Growing directory. AllocGrowingTPicture checks the size as AllocTPicture
// does and takes the header and a row table of tileColumns slots only.
// GrowTPictureDirectory makes the directory hold at least `tileRows` rows
// (at most the picture's), new entries white; 0 when memory runs out, the
// picture then being as it was (no rast error: the caller reports).
// CompleteTPicture grows it to the whole picture and writes the magic; 0
// (no rast error) when it cannot.
[[nodiscard]] TPicture* AllocGrowingTPicture(uint32_t rows, uint32_t columns);
[[nodiscard]] int GrowTPictureDirectory(TPicture* picture, uint32_t tileRows);
[[nodiscard]] int CompleteTPicture(TPicture* picture);
// Bytes of directory and row table a picture of this many tile rows and
// columns holds when complete.
uint64_t TPictureDirectoryBytes(uint64_t tileRows, uint64_t tileColumns);

// Change marks. WatchTPictureChanges makes them on first use (from the
// picture's heap; null when memory runs out, and then nothing can be kept).
TPictureChanges* WatchTPictureChanges(const TPicture* picture);
void MarkTPictureTileRows(TPictureChanges* changes, uint32_t tileRows, uint32_t first,
                          uint32_t last);
// Tile rows first .. last (inclusive, clipped to the picture) changed.
inline void NoteTPictureTileRows(const TPicture* p, uint32_t first, uint32_t last)
{
    if (p->changes) [[unlikely]]
        MarkTPictureTileRows(p->changes, p->tileRows, first, last);
}
// Pixel rows y0 .. y1 (inclusive) changed.
inline void NoteTPictureRows(const TPicture* p, uint32_t y0, uint32_t y1)
{
    NoteTPictureTileRows(p, y0 >> 5, y1 >> 5);
}
inline void NoteTPictureChanged(const TPicture* p)
{
    NoteTPictureTileRows(p, 0, UINT32_MAX);
}
// The tile rows that hold anything but white (what clearing or moving the
// whole picture changes).
void NoteTPictureNonWhiteRows(const TPicture* picture);
