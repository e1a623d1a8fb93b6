// Tiled picture: allocation, clearing, resizing, copying and tile bounds.
//
//   AllocTPicture, AllocSameTPicture, FreeTPicture, TPictureHeap, TPictureSizeFits
//   AllocTileBlock, FreeTileBlock, AllocTPictureTile
//   ClearTPicture, ResizeTPicture, CopyTPicture, LayOutTPictureTiles
//   TPictureTileBounds, TPicturePixelBounds, PrintTileStatistics
//   TPictureEntryIsEdge, TPictureEdgeColumnMask, TPictureEdgeRowCount,
//   ClipTileToTPicture
//   ReserveTPictureTiles, TakeReservedTile, ReleaseReservedTiles
//   AllocGrowingTPicture, GrowTPictureDirectory, CompleteTPicture,
//   TPictureDirectoryBytes
//   WatchTPictureChanges, MarkTPictureTileRows, NoteTPictureNonWhiteRows
//
// A picture lives entirely in its private heap: header and row table in one
// block, the directory in another, tiles in 4096-byte pool blocks of 31.
// Freeing the picture is destroying the heap. A growing picture keeps its
// row table in a block of its own, since the table grows with the directory.
#include "raster/picture/tpicture.h"

#include "raster/picture/rast_error.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/tpicture_undo.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>

namespace {

struct TileLayout {
    uint64_t tileRows, tileColumns;
};

// The tile layout of a size, or false (rast error 9) for a size no picture
// can have.
bool tileLayout(uint32_t rows, uint32_t columns, const char* context, TileLayout* layout)
{
    if (rows == 0 || columns == 0 || rows > TPICTURE_MAX_SIDE || columns > TPICTURE_MAX_SIDE) {
        rastReportError(RAST_SIZE_OUT_OF_RANGE, context);
        return false;
    }
    layout->tileColumns = (uint64_t(columns) + 31) / 32;
    layout->tileRows = (uint64_t(rows) + 31) / 32;
    if (layout->tileColumns * layout->tileRows > TPICTURE_MAX_TILES) { // below 2^54: no overflow
        rastReportError(RAST_SIZE_OUT_OF_RANGE, context);
        return false;
    }
    return true;
}

// A new, empty picture in a heap of its own, its header filled in but for
// the row table, the directory rows and the magic. A fixed directory: the
// row table (max(tile rows, tile columns) slots) follows the header, and
// *block is the zeroed directory. A growing one: *block is the zeroed row
// table, one slot per tile column to start with. Null (rast error 9 or 1,
// reported as AllocTPicture's) when the size or the memory is not there.
TPicture* newPicture(uint32_t rows, uint32_t columns, bool growing, void** block)
{
    TileLayout layout;
    if (!tileLayout(rows, columns, "AllocTPicture", &layout))
        return nullptr;
    HeapHandle heap = CreatePrivateHeap(0, "AllocTPicture");
    if (!heap)
        return nullptr;
    const uint64_t headerSlots = growing ? 0 : std::max(layout.tileRows, layout.tileColumns);
    const uint64_t blockBytes = growing ? layout.tileColumns * sizeof(uint64_t*)
                                        : layout.tileRows * layout.tileColumns * sizeof(uint64_t);
    auto* p =
        static_cast<TPicture*>(heapAlloc(heap, sizeof(TPicture) + headerSlots * sizeof(uint64_t*)));
    *block = p ? heapAllocZeroed(heap, blockBytes) : nullptr;
    if (!*block) {
        DestroyPrivateHeap(heap);
        rastReportError(RAST_OUT_OF_MEMORY, "AllocTPicture");
        return nullptr;
    }
    p->magic = 0;
    p->rows = rows;
    p->columns = columns;
    p->tileColumns = static_cast<uint32_t>(layout.tileColumns);
    p->tileRows = static_cast<uint32_t>(layout.tileRows);
    p->tileCount = static_cast<uint32_t>(layout.tileColumns * layout.tileRows);
    p->columnDPI = 0;
    p->rowDPI = 0;
    InitBlockPool(&p->tilePool, TILE_BYTES);
    p->tilePool.heap = heap;
    p->undoRecording = 0;
    p->undoArray = nullptr;
    p->undoCount = 0;
    p->changes = nullptr;
    return p;
}

std::atomic<uint64_t> gWatchSerial{0};

} // namespace

TPicture* AllocTPicture(uint32_t rows, uint32_t columns)
{
    void* block;
    TPicture* p = newPicture(rows, columns, false, &block);
    if (!p)
        return nullptr;
    auto* directory = static_cast<uint64_t*>(block);
    p->rowTable = reinterpret_cast<uint64_t**>(p + 1);
    const uint32_t slots = std::max(p->tileRows, p->tileColumns);
    for (uint32_t r = 0; r < slots; ++r)
        p->rowTable[r] = r < p->tileRows ? directory + uint64_t(r) * p->tileColumns : nullptr;
    p->directoryRows = p->tileRows;
    p->magic = TPICTURE_MAGIC;
    return p;
}

TPicture* AllocSameTPicture(const TPicture* picture)
{
    TPicture* p = AllocTPicture(picture->rows, picture->columns);
    if (p) {
        p->columnDPI = picture->columnDPI;
        p->rowDPI = picture->rowDPI;
    }
    return p;
}

bool TPictureSizeFits(uint32_t rows, uint32_t columns)
{
    TileLayout layout;
    return tileLayout(rows, columns, "AllocTPicture", &layout);
}

void FreeTPicture(TPicture* picture)
{
    if (!picture)
        return;
    picture->magic = 0;
    DestroyPrivateHeap(picture->tilePool.heap);
}

HeapHandle TPictureHeap(const TPicture* picture)
{
    return picture->tilePool.heap;
}

uint32_t* AllocTileBlock(TPicture* picture)
{
    return static_cast<uint32_t*>(BlockPoolAlloc(&picture->tilePool));
}

void FreeTileBlock(TPicture* picture, uint32_t* tile)
{
    BlockPoolFree(&picture->tilePool, tile);
}

uint32_t* AllocTPictureTile(TPicture* picture, int32_t fill)
{
    uint32_t* tile = AllocTileBlock(picture);
    if (!tile) {
        rastReportError(RAST_OUT_OF_MEMORY, "AllocTPictureTile");
        return nullptr;
    }
    FillTileWords(tile, fill);
    return tile;
}

void NoteTPictureNonWhiteRows(const TPicture* picture)
{
    if (!picture->changes)
        return;
    for (uint32_t r = 0; r < picture->tileRows; ++r) {
        const uint64_t* row = picture->rowTable[r];
        for (uint32_t c = 0; c < picture->tileColumns; ++c)
            if (row[c] >= 2) {
                NoteTPictureTileRows(picture, r, r);
                break;
            }
    }
}

void ClearTPicture(TPicture* picture)
{
    NoteTPictureNonWhiteRows(picture);
    uint64_t* e = TPictureDirectory(picture);
    const uint32_t n = picture->tileCount;
    if (TPictureRecordsUndo(picture)) {
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t v = e[i];
            if (v < 2)
                continue;
            if (!(v & 1)) {
                picture->undoArray[picture->undoCount++] = {&e[i], v};
            } else if (TileEntryTile(v)) {
                FreeTileBlock(picture, TileEntryPointer(v)); // the step's own copy
            }
            e[i] = TILE_ENTRY_SAVED;
        }
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (TileEntryTile(e[i]))
            FreeTileBlock(picture, TileEntryPointer(e[i]));
        e[i] = TILE_ENTRY_WHITE;
    }
}

// Stores a copy of a source entry at a position of the new picture, with the
// outside pixels of the new edge tiles white. Needs a reserved tile for a
// tile, or for black at a new edge.
static void copyEntryInto(TPicture* target, uint32_t r, uint32_t c, uint64_t value,
                          TileReserve* reserve)
{
    value &= ~uint64_t(1);
    const bool edge = TPictureEntryIsEdge(target, r, c);
    if (TileEntryWhite(value) || (TileEntryBlack(value) && !edge)) {
        target->rowTable[r][c] = value;
        return;
    }
    uint32_t* tile = TakeReservedTile(reserve);
    if (TileEntryBlack(value))
        FillTileWords(tile, -1);
    else
        CopyTileWords(TileEntryPointer(value), tile);
    if (edge)
        ClipTileToTPicture(target, r, c, tile);
    target->rowTable[r][c] = TileEntryFromPointer(tile);
}

static bool entryNeedsTile(const TPicture* target, uint32_t r, uint32_t c, uint64_t value)
{
    value &= ~uint64_t(1);
    return TileEntryTile(value) || (TileEntryBlack(value) && TPictureEntryIsEdge(target, r, c));
}

constexpr uint64_t kStreamedCopyTiles = 32768; // 4 MiB of tiles

// Copies the common area entry by entry; 0 (rast error 1) when the tiles
// cannot all be had, leaving the target as it was.
static int copyCommonArea(TPicture* target, const TPicture* source, const char* context)
{
    const uint32_t tr = std::min(target->tileRows, source->tileRows);
    const uint32_t tc = std::min(target->tileColumns, source->tileColumns);
    uint64_t needed = 0;
    for (uint32_t r = 0; r < tr; ++r)
        for (uint32_t c = 0; c < tc; ++c)
            needed += entryNeedsTile(target, r, c, source->rowTable[r][c]);
    TileReserve reserve;
    if (!ReserveTPictureTiles(target, needed, &reserve)) {
        rastReportError(RAST_OUT_OF_MEMORY, context);
        return 0;
    }
    // A copy larger than the caches writes its tiles around them: they are
    // whole cache lines, so reading their old contents in would only cost
    // bandwidth. A small copy stays in the cache for whoever uses it next.
    const bool stream = needed > kStreamedCopyTiles;
    const bool columnEdge = target->columns & 31;
    const uint32_t edgeColumn = columnEdge ? target->tileColumns - 1 : UINT32_MAX;
    for (uint32_t r = 0; r < tr; ++r) {
        const uint64_t* from = source->rowTable[r];
        uint64_t* to = target->rowTable[r];
        const bool rowEdge = (target->rows & 31) && r + 1 == target->tileRows;
        for (uint32_t c = 0; c < tc; ++c) {
            const uint64_t value = from[c] & ~uint64_t(1);
            if (rowEdge || c == edgeColumn) {
                copyEntryInto(target, r, c, value, &reserve);
            } else if (!TileEntryTile(value)) {
                to[c] = value;
            } else {
                uint32_t* tile = TakeReservedTile(&reserve);
                if (stream)
                    StreamTileWords(TileEntryPointer(value), tile);
                else
                    CopyTileWords(TileEntryPointer(value), tile);
                to[c] = TileEntryFromPointer(tile);
            }
        }
    }
    if (stream)
        StreamedTileWordsDone();
    ReleaseReservedTiles(target, &reserve);
    return 1;
}

TPicture* ResizeTPicture(TPicture* picture, uint32_t rows, uint32_t columns)
{
    TPicture* fresh = AllocTPicture(rows, columns);
    if (!fresh)
        return picture;
    fresh->columnDPI = picture->columnDPI;
    fresh->rowDPI = picture->rowDPI;
    if (picture->undoArray) {
        if (!UndoProtectTPicture(fresh)) {
            FreeTPicture(fresh);
            return picture;
        }
        fresh->undoRecording = picture->undoRecording;
    }
    if (!copyCommonArea(fresh, picture, "ResizeTPicture")) {
        FreeTPicture(fresh);
        return picture;
    }
    FreeTPicture(picture); // its undo step goes with it
    return fresh;
}

TPicture* CopyTPicture(const TPicture* picture)
{
    TPicture* copy = AllocSameTPicture(picture);
    if (!copy)
        return nullptr;
    if (!copyCommonArea(copy, picture, "CopyTPicture")) {
        FreeTPicture(copy);
        return nullptr;
    }
    return copy;
}

int LayOutTPictureTiles(TPicture* picture)
{
    BlockPool& pool = picture->tilePool;
    uint64_t tiles = 0;
    for (uint32_t r = 0; r < picture->directoryRows; ++r) {
        const uint64_t* row = picture->rowTable[r];
        for (uint32_t c = 0; c < picture->tileColumns; ++c)
            tiles += TileEntryTile(row[c]);
    }
    for (int32_t i = 0; i < picture->undoCount; ++i)
        tiles += TileEntryTile(picture->undoArray[i].savedValue);
    // The fresh blocks are taken before anything moves: when they are not
    // there, nothing has changed.
    BlockPool fresh;
    InitBlockPool(&fresh, TILE_BYTES);
    fresh.heap = pool.heap;
    BlockPoolReservation spare;
    if (!BlockPoolReserve(&fresh, tiles, &spare))
        return 0;
    const bool stream = tiles > kStreamedCopyTiles;
    auto move = [&](uint64_t& value) {
        if (!TileEntryTile(value))
            return;
        uint32_t* tile = static_cast<uint32_t*>(BlockPoolTakeReserved(&fresh, &spare));
        if (stream)
            StreamTileWords(TileEntryPointer(value), tile);
        else
            CopyTileWords(TileEntryPointer(value), tile);
        value = TileEntryFromPointer(tile) | (value & 1);
    };
    for (uint32_t r = 0; r < picture->directoryRows; ++r) {
        uint64_t* row = picture->rowTable[r];
        for (uint32_t c = 0; c < picture->tileColumns; ++c)
            move(row[c]);
    }
    for (int32_t i = 0; i < picture->undoCount; ++i)
        move(picture->undoArray[i].savedValue);
    if (stream)
        StreamedTileWordsDone();
    BlockPoolReleaseReserve(&fresh, &spare); // none is left: exactly the tiles were reserved
    // Every old tile has moved; the old blocks hold nothing but free items.
    for (void* block = pool.firstBlock; block;) {
        void* next;
        std::memcpy(&next, block, sizeof next);
        heapFree(pool.heap, block);
        block = next;
    }
    pool = fresh;
    return 1;
}

void TPictureTileBounds(const TPicture* picture, uint32_t* xmin, uint32_t* ymin, uint32_t* xmax,
                        uint32_t* ymax)
{
    uint32_t c0 = UINT32_MAX, r0 = UINT32_MAX, c1 = 0, r1 = 0;
    for (uint32_t r = 0; r < picture->tileRows; ++r) {
        const uint64_t* row = picture->rowTable[r];
        for (uint32_t c = 0; c < picture->tileColumns; ++c) {
            if (row[c] < 2)
                continue;
            c0 = std::min(c0, c);
            r0 = std::min(r0, r);
            c1 = std::max(c1, c);
            r1 = std::max(r1, r);
        }
    }
    if (c0 == UINT32_MAX) {
        *xmin = *ymin = *xmax = *ymax = 0;
        return;
    }
    *xmin = 32 * c0;
    *ymin = 32 * r0;
    *xmax = 32 * c1 + 31;
    *ymax = 32 * r1 + 31;
}

namespace {

// First and last black pixel (0 .. 31) of a tile word; the word must not be
// 0. Byte j holds pixels 8j .. 8j + 7, the first in its top bit.
void wordPixelRange(uint32_t word, uint32_t* first, uint32_t* last)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    int j = 0;
    while (bytes[j] == 0)
        ++j;
    *first = uint32_t(8 * j + std::countl_zero(bytes[j]));
    j = 3;
    while (bytes[j] == 0)
        --j;
    *last = uint32_t(8 * j + 7 - std::countr_zero(bytes[j]));
}

} // namespace

bool TPicturePixelBounds(const TPicture* picture, uint32_t* xmin, uint32_t* ymin, uint32_t* xmax,
                         uint32_t* ymax)
{
    uint32_t x0 = UINT32_MAX, y0 = UINT32_MAX, x1 = 0, y1 = 0;
    for (uint32_t r = 0; r < picture->tileRows; ++r) {
        const uint64_t* row = picture->rowTable[r];
        for (uint32_t c = 0; c < picture->tileColumns; ++c) {
            const uint64_t e = row[c];
            if (TileEntryWhite(e))
                continue;
            const uint32_t tx = 32 * c, ty = 32 * r;
            // A tile inside the bounds found so far cannot widen them.
            if (x0 != UINT32_MAX && tx >= x0 && tx + 31 <= x1 && ty >= y0 && ty + 31 <= y1)
                continue;
            uint32_t a = 0, b = 31, top = 0, bottom = 31; // a black tile: all of it
            if (TileEntryTile(e)) {
                const uint32_t* words = TileEntryPointer(e);
                uint32_t any = 0;
                int first = -1, last = -1;
                for (int k = 0; k < 32; ++k)
                    if (words[k] != 0) {
                        any |= words[k];
                        last = k;
                        if (first < 0)
                            first = k;
                    }
                if (first < 0)
                    continue; // a tile block left all white
                wordPixelRange(any, &a, &b);
                top = uint32_t(first);
                bottom = uint32_t(last);
            }
            x0 = std::min(x0, tx + a);
            x1 = std::max(x1, tx + b);
            y0 = std::min(y0, ty + top);
            y1 = std::max(y1, ty + bottom);
        }
    }
    if (x0 == UINT32_MAX) {
        *xmin = *ymin = *xmax = *ymax = 0;
        return false;
    }
    *xmin = x0;
    *ymin = y0;
    *xmax = x1;
    *ymax = y1;
    return true;
}

int32_t PrintTileStatistics(const TPicture* picture)
{
    int32_t white = 0, black = 0, tiles = 0, whiteSaved = 0, blackSaved = 0, tilesSaved = 0;
    const uint64_t* e = TPictureDirectory(picture);
    for (uint32_t i = 0; i < picture->tileCount; ++i) {
        const bool saved = e[i] & 1;
        if (TileEntryWhite(e[i])) {
            ++white;
            whiteSaved += saved;
        } else if (TileEntryBlack(e[i])) {
            ++black;
            blackSaved += saved;
        } else {
            ++tiles;
            tilesSaved += saved;
        }
    }
    std::printf("W = %d, B = %d, G = %d WP= %d, BP=%d, GP=%d\n", white, black, tiles, whiteSaved,
                blackSaved, tilesSaved);
    return white + black + tiles;
}

// ---------------------------------------------------------------------------
// Edge tiles

uint32_t TPictureEdgeColumnMask(const TPicture* picture)
{
    const uint32_t n = picture->columns & 31;
    return n ? RunMask(0, n) : 0xFFFFFFFFu;
}

uint32_t TPictureEdgeRowCount(const TPicture* picture)
{
    const uint32_t n = picture->rows & 31;
    return n ? n : 32;
}

bool TPictureEntryIsEdge(const TPicture* picture, uint32_t tileRow, uint32_t tileColumn)
{
    return (tileColumn + 1 == picture->tileColumns && (picture->columns & 31)) ||
           (tileRow + 1 == picture->tileRows && (picture->rows & 31));
}

void ClipTileToTPicture(const TPicture* picture, uint32_t tileRow, uint32_t tileColumn,
                        uint32_t* tile)
{
    if (tileColumn + 1 == picture->tileColumns && (picture->columns & 31)) {
        const uint32_t mask = TPictureEdgeColumnMask(picture);
        for (int k = 0; k < 32; ++k)
            tile[k] &= mask;
    }
    if (tileRow + 1 == picture->tileRows && (picture->rows & 31))
        for (uint32_t k = picture->rows & 31; k < 32; ++k)
            tile[k] = 0;
}

// ---------------------------------------------------------------------------
// Tile reservation

int ReserveTPictureTiles(TPicture* picture, uint64_t count, TileReserve* reserve)
{
    reserve->pool = &picture->tilePool;
    return BlockPoolReserve(&picture->tilePool, count, &reserve->blocks);
}

void ReleaseReservedTiles(TPicture* picture, TileReserve* reserve)
{
    BlockPoolReleaseReserve(&picture->tilePool, &reserve->blocks);
}

// ---------------------------------------------------------------------------
// Growing directory

uint64_t TPictureDirectoryBytes(uint64_t tileRows, uint64_t tileColumns)
{
    return tileRows * tileColumns * sizeof(uint64_t) +
           std::max(tileRows, tileColumns) * sizeof(uint64_t*);
}

TPicture* AllocGrowingTPicture(uint32_t rows, uint32_t columns)
{
    void* block;
    TPicture* p = newPicture(rows, columns, true, &block);
    if (!p)
        return nullptr;
    p->rowTable = static_cast<uint64_t**>(block);
    p->directoryRows = 0;
    return p;
}

int GrowTPictureDirectory(TPicture* p, uint32_t tileRows)
{
    tileRows = std::min(tileRows, p->tileRows);
    if (tileRows <= p->directoryRows)
        return 1;
    const uint64_t have = p->directoryRows, columns = p->tileColumns;
    const uint64_t want = std::min<uint64_t>(p->tileRows, std::max<uint64_t>(tileRows, 2 * have));
    HeapHandle heap = TPictureHeap(p);
    auto* directory = static_cast<uint64_t*>(heapAlloc(heap, want * columns * sizeof(uint64_t)));
    const uint64_t slots = std::max(want, columns);
    auto* table =
        directory ? static_cast<uint64_t**>(heapAlloc(heap, slots * sizeof(uint64_t*))) : nullptr;
    if (!table) {
        heapFree(heap, directory);
        return 0;
    }
    uint64_t* old = have ? p->rowTable[0] : nullptr;
    if (old)
        std::memcpy(directory, old, have * columns * sizeof(uint64_t));
    std::memset(directory + have * columns, 0, (want - have) * columns * sizeof(uint64_t));
    for (uint64_t r = 0; r < slots; ++r)
        table[r] = r < want ? directory + r * columns : nullptr;
    heapFree(heap, old);
    heapFree(heap, p->rowTable);
    p->rowTable = table;
    p->directoryRows = static_cast<uint32_t>(want);
    return 1;
}

int CompleteTPicture(TPicture* p)
{
    if (!GrowTPictureDirectory(p, p->tileRows))
        return 0;
    p->magic = TPICTURE_MAGIC;
    return 1;
}

TPictureChanges* WatchTPictureChanges(const TPicture* picture)
{
    if (picture->changes)
        return picture->changes;
    // As many rows as the row table has slots: a diagonal mirror turns the
    // picture's columns into its rows in place.
    const uint64_t slots = std::max(picture->tileRows, picture->tileColumns);
    const uint64_t bytes = sizeof(TPictureChanges) + slots * sizeof(uint64_t);
    auto* changes = static_cast<TPictureChanges*>(heapAllocZeroed(TPictureHeap(picture), bytes));
    if (!changes)
        return nullptr;
    changes->serial = gWatchSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    // The marks live with the picture and go with its heap; a reader holds
    // no other claim on it.
    const_cast<TPicture*>(picture)->changes = changes;
    return changes;
}

void MarkTPictureTileRows(TPictureChanges* changes, uint32_t tileRows, uint32_t first,
                          uint32_t last)
{
    last = std::min(last, tileRows - 1);
    const uint64_t count = ++changes->count;
    for (uint32_t r = first; r <= last; ++r)
        changes->rows[r] = count;
}
