// Mirror and quarter-turn rotation.
//
//   MirrorTPicture, MirrorHorizontalDirectory, MirrorVerticalDirectory,
//   MirrorDiagonalDirectory, FlipTileRows, FlipTileColumns, TransposeTile
//   MirrorHorizontalTPicture, MirrorVerticalTPicture, MirrorDiagonalTPicture
//   Rotate90TPicture, Rotate180TPicture, Rotate270TPicture
//   MirrorDiagonaTPicturePanic, MirrorPPicture, RoundedISqrt
//
// Method: the directory entries move first, by value, so uniform tiles cost
// nothing; then every tile is transformed in place (the tile steps read
// their whole source before writing, so source and target may be the same
// block), which needs no allocation and touches each tile once. The
// top-bottom mirror does both in one pass over pairs of tile rows, flipping
// a tile (eight 16-byte moves and shuffles) when its entry moves: on a
// dense A0 drawing that reads and writes the 60% of the page held in mixed
// tiles, where a flat bitmap's flip moves every row.
//
// Tile steps write all 32 target words. The transpose is the recursive
// block swap (16 x 16 blocks, then 8 x 8, ... 1 x 1) on the tile's words in
// pixel order: 5 x 16 masked exchanges per tile, whatever its content.
//
// The quarter turns are two mirrors: 90 = top-bottom then transpose,
// 270 = transpose then top-bottom, 180 = top-bottom then left-right.
#include "raster/picture/mirror.h"

#include "raster/picture/rast_error.h"
#include "raster/picture/tile_ops.h"

#include <cstring>

namespace {

inline uint32_t reverseBitsInBytes(uint32_t w)
{
    w = ((w >> 1) & 0x55555555u) | ((w & 0x55555555u) << 1);
    w = ((w >> 2) & 0x33333333u) | ((w & 0x33333333u) << 2);
    return ((w >> 4) & 0x0F0F0F0Fu) | ((w & 0x0F0F0F0Fu) << 4);
}

} // namespace

void FlipTileRows(const uint32_t* source, uint32_t* target)
{
    // Eight 16-byte vectors in reverse order, each with its four rows
    // reversed by one shuffle; the whole tile is loaded first.
    typedef uint32_t Rows4 __attribute__((vector_size(16)));
    Rows4 v[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k)
        __builtin_memcpy(&v[k], source + 4 * k, sizeof(Rows4));
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        const Rows4 w = __builtin_shufflevector(v[7 - k], v[7 - k], 3, 2, 1, 0);
        __builtin_memcpy(target + 4 * k, &w, sizeof w);
    }
}

void FlipTileColumns(const uint32_t* source, uint32_t* target)
{
    // Pixel x of byte j goes to pixel 7 - x of byte 3 - j.
    for (int k = 0; k < 32; ++k)
        target[k] = SwapBytes32(reverseBitsInBytes(source[k]));
}

void TransposeTile(const uint32_t* source, uint32_t* target)
{
    uint32_t a[32];
    for (int k = 0; k < 32; ++k)
        a[k] = SwapBytes32(source[k]); // pixel 0 in the most significant bit
    uint32_t m = 0x0000FFFFu;
    for (int j = 16; j != 0; j >>= 1, m ^= m << j)
        for (int k = 0; k < 32; k = (k + j + 1) & ~j) {
            const uint32_t t = (a[k] ^ (a[k + j] >> j)) & m;
            a[k] ^= t;
            a[k + j] ^= t << j;
        }
    for (int k = 0; k < 32; ++k)
        target[k] = SwapBytes32(a[k]);
}

int MirrorHorizontalDirectory(TPicture* picture)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "MirrorHorizontalDirectory");
    NoteTPictureChanged(picture); // every row, the geometry too
    const uint32_t n = picture->tileRows, tc = picture->tileColumns;
    for (uint32_t i = 0; i < n / 2; ++i) {
        uint64_t* a = picture->rowTable[i];
        uint64_t* b = picture->rowTable[n - 1 - i];
        for (uint32_t c = 0; c < tc; ++c) {
            const uint64_t t = a[c];
            a[c] = b[c];
            b[c] = t;
        }
    }
    return 1;
}

int MirrorVerticalDirectory(TPicture* picture)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "MirrorVerticalDirectory");
    NoteTPictureChanged(picture); // every row, the geometry too
    const uint32_t n = picture->tileColumns;
    for (uint32_t r = 0; r < picture->tileRows; ++r) {
        uint64_t* e = picture->rowTable[r];
        for (uint32_t j = 0; j < n / 2; ++j) {
            const uint64_t t = e[j];
            e[j] = e[n - 1 - j];
            e[n - 1 - j] = t;
        }
    }
    return 1;
}

// Swaps the picture's geometry (sizes, resolutions, row table) without
// touching the directory contents.
static void swapGeometry(TPicture* p)
{
    const uint32_t rows = p->rows, tileRows = p->tileRows;
    p->rows = p->columns;
    p->columns = rows;
    p->tileRows = p->tileColumns;
    p->tileColumns = tileRows;
    const float dpi = p->rowDPI;
    p->rowDPI = p->columnDPI;
    p->columnDPI = dpi;
    // The row table has max(tile rows, tile columns) slots from the
    // picture's creation, so it holds either orientation.
    uint64_t* d = TPictureDirectory(p);
    const uint32_t slots = p->tileRows > p->tileColumns ? p->tileRows : p->tileColumns;
    for (uint32_t r = 0; r < slots; ++r)
        p->rowTable[r] = r < p->tileRows ? d + uint64_t(r) * p->tileColumns : nullptr;
}

int MirrorDiagonalDirectory(TPicture* picture)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "MirrorDiagonalDirectory");
    NoteTPictureChanged(picture); // every row, the geometry too
    const uint32_t tr = picture->tileRows, tc = picture->tileColumns;
    uint64_t* d = TPictureDirectory(picture);
    if (tr == tc) {
        for (uint32_t r = 0; r < tr; ++r)
            for (uint32_t c = r + 1; c < tc; ++c) {
                const uint64_t t = d[uint64_t(r) * tc + c];
                d[uint64_t(r) * tc + c] = d[uint64_t(c) * tr + r];
                d[uint64_t(c) * tr + r] = t;
            }
    } else {
        const uint64_t count = picture->tileCount;
        auto* moved =
            static_cast<uint64_t*>(heapAlloc(TPictureHeap(picture), count * sizeof(uint64_t)));
        if (!moved)
            return rastReportError(RAST_OUT_OF_MEMORY, "MirrorDiagonalDirectory");
        for (uint32_t r = 0; r < tr; ++r)
            for (uint32_t c = 0; c < tc; ++c)
                moved[uint64_t(c) * tr + r] = d[uint64_t(r) * tc + c];
        std::memcpy(d, moved, count * sizeof(uint64_t));
        heapFree(TPictureHeap(picture), moved);
    }
    swapGeometry(picture);
    return 1;
}

int MirrorTPicture(TPicture* picture, MirrorDirectoryStep directoryStep, MirrorTileStep tileStep)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "MirrorTPicture");
    NoteTPictureChanged(picture); // every row, the geometry too
    if (!directoryStep(picture))
        return 0;
    const uint64_t* e = TPictureDirectory(picture);
    const uint32_t n = picture->tileCount;
    constexpr uint32_t ahead = 16; // entries: about a memory latency ahead of the work
    for (uint32_t i = 0; i < n; ++i) {
        if (i + ahead < n && TileEntryTile(e[i + ahead])) {
            const uint32_t* next = TileEntryPointer(e[i + ahead]);
            __builtin_prefetch(next, 1);
            __builtin_prefetch(next + 16, 1);
        }
        if (TileEntryTile(e[i])) {
            uint32_t* tile = TileEntryPointer(e[i]);
            tileStep(tile, tile);
        }
    }
    return 1;
}

// One pass over pairs of tile rows, top and bottom: each pair's entries are
// exchanged and their tiles flipped in place while the entries are at hand
// (the directory step and the tile step of MirrorTPicture in one). Where
// tiles are many, both entries of a column are flipped, a uniform one
// through a spare block, rather than tested: the test would be as
// unpredictable as a dense drawing's alternation of white and mixed tiles.
// Where they are few (judged by the pair of tile rows before), columns with
// two uniform entries are only exchanged. Tiles are prefetched some columns
// ahead in both rows.
int MirrorHorizontalTPicture(TPicture* picture)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "MirrorHorizontalTPicture");
    NoteTPictureChanged(picture); // every row, the geometry too
    alignas(64) uint32_t spare[32] = {};
    auto tileOf = [&spare](uint64_t e) { return TileEntryTile(e) ? TileEntryPointer(e) : spare; };
    constexpr uint32_t ahead = 16; // columns: about a memory latency ahead of the work
    const uint32_t n = picture->tileRows, tc = picture->tileColumns;
    uint32_t tiles = 2 * tc; // in the pair before
    for (uint32_t i = 0; i < n / 2; ++i) {
        uint64_t* a = picture->rowTable[i];
        uint64_t* b = picture->rowTable[n - 1 - i];
        const bool few = 4 * uint64_t(tiles) < 2 * uint64_t(tc); // under a quarter of the entries
        tiles = 0;
        for (uint32_t c = 0; c < tc; ++c) {
            const uint64_t top = a[c], bottom = b[c];
            a[c] = bottom;
            b[c] = top;
            const uint32_t here = TileEntryTile(top) + TileEntryTile(bottom);
            tiles += here;
            if (few && !here)
                continue;
            if (c + ahead < tc) {
                const uint32_t* next = tileOf(a[c + ahead]);
                const uint32_t* nextBelow = tileOf(b[c + ahead]);
                __builtin_prefetch(next, 1);
                __builtin_prefetch(next + 16, 1);
                __builtin_prefetch(nextBelow, 1);
                __builtin_prefetch(nextBelow + 16, 1);
            }
            uint32_t* t = tileOf(top);
            uint32_t* u = tileOf(bottom);
            FlipTileRows(t, t);
            FlipTileRows(u, u);
        }
    }
    if (n % 2) { // the middle tile row stays where it is
        uint64_t* m = picture->rowTable[n / 2];
        for (uint32_t c = 0; c < tc; ++c)
            if (TileEntryTile(m[c]))
                FlipTileRows(TileEntryPointer(m[c]), TileEntryPointer(m[c]));
    }
    picture->rows = n * 32;
    return 1;
}

int MirrorVerticalTPicture(TPicture* picture)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "MirrorVerticalTPicture");
    if (!MirrorTPicture(picture, MirrorVerticalDirectory, FlipTileColumns))
        return 0;
    picture->columns = picture->tileColumns * 32;
    return 1;
}

int MirrorDiagonalTPicture(TPicture* picture)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "MirrorDiagonalTPicture");
    return MirrorTPicture(picture, MirrorDiagonalDirectory, TransposeTile);
}

int Rotate90TPicture(TPicture* picture)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "Rotate90TPicture");
    const uint32_t rows = picture->rows;
    (void)MirrorHorizontalTPicture(picture); // records no undo: cannot fail
    if (!MirrorDiagonalTPicture(picture)) {
        (void)MirrorHorizontalTPicture(picture); // back as it was
        picture->rows = rows;
        rastClearLastError();
        return rastReportError(RAST_COMPOUND_FAILED, "Rotate90TPicture");
    }
    return 1;
}

int Rotate180TPicture(TPicture* picture)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "Rotate180TPicture");
    // Neither records undo, so neither can fail.
    (void)MirrorHorizontalTPicture(picture);
    (void)MirrorVerticalTPicture(picture);
    return 1;
}

int Rotate270TPicture(TPicture* picture)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "Rotate270TPicture");
    if (!MirrorDiagonalTPicture(picture)) {
        rastClearLastError();
        return rastReportError(RAST_COMPOUND_FAILED, "Rotate270TPicture");
    }
    (void)MirrorHorizontalTPicture(picture); // records no undo: cannot fail
    return 1;
}

int MirrorDiagonaTPicturePanic(TPicture* picture)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "MirrorDiagonaTPicturePanic");
    NoteTPictureChanged(picture); // every row, the geometry too
    swapGeometry(picture);
    return 1;
}

// Source rows are visited from the last to the first, so the pixels arrive
// in each target row from right to left: only the row's first run is ever
// extended, or a new run put in front of it.
int MirrorPPicture(const PPicture* source, PPicture* target)
{
    if (source->empty) {
        target->empty = 1;
        return 1;
    }
    target->empty = 0;
    for (int32_t i = source->rows - 1; i >= 0; --i) {
        if (i >= target->columns)
            continue;
        for (const PSlice* s = source->rowHeads[i]; s; s = s->next)
            for (int32_t j = s->start; j <= s->end && j < target->rows; ++j) {
                PSlice*& head = target->rowHeads[j];
                if (head && i >= head->start - 1) {
                    head->start = int16_t(i);
                    continue;
                }
                auto* node = static_cast<PSlice*>(BlockPoolAlloc(&target->runPool));
                if (!node)
                    return rastReportError(RAST_OUT_OF_MEMORY, "MirrorPPicture");
                node->start = node->end = int16_t(i);
                node->next = head;
                head = node;
            }
    }
    return 1;
}

int32_t RoundedISqrt(int32_t n)
{
    // 64-bit throughout: abs(INT32_MIN) and the rounding test's squares do
    // not fit 32 bits.
    const int64_t a = n < 0 ? -int64_t(n) : int64_t(n);
    if (a < 2)
        return int32_t(a);
    int64_t b = (a + 1) / 2;
    for (int64_t c = (b + a / b) / 2; c < b; c = (b + a / b) / 2)
        b = c;
    // Round up when sqrt(a) >= b + 0.5, that is 4a >= (2b + 1)^2.
    return int32_t(4 * a >= (2 * b + 1) * (2 * b + 1) ? b + 1 : b);
}
