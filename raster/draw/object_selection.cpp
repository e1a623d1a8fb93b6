// Object selection by seed fill: see object_selection.h.
#include "raster/draw/object_selection.h"

#include "raster/draw/rectangle_fill.h"
#include "raster/draw/thin_line.h"
#include "raster/picture/picture_boolean.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/sline.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>

namespace {

struct PendingItem {
    int32_t first; // columns first..last of `row`, both included
    int32_t last;
    int32_t row;
    // The row the run was found from and its item's columns, which hold
    // nothing of the colour any more (none: `parentFirst` > `parentLast`).
    int32_t parentRow;
    int32_t parentFirst;
    int32_t parentLast;
    PendingItem* next;
};

// Pixels i..j (0 <= i <= j <= 31) of a pixel-order word.
inline uint32_t pixelRange(uint32_t i, uint32_t j)
{
    return (0xFFFFFFFFu >> i) & (0xFFFFFFFFu << (31 - j));
}

// Where a stretch of pixels of the colour that starts at x begins, going
// left no further than `limit`: a word at a time.
int32_t stretchStart(const TPicture* p, uint32_t y, int32_t x, int32_t limit, bool black)
{
    for (int32_t col = x - 1; col >= limit;) {
        const int32_t base = col & ~31;
        const uint32_t w = PixelOrderRowWord(p, y, uint32_t(base) >> 5);
        const uint32_t range =
            pixelRange(uint32_t(std::max(limit, base) - base), uint32_t(col - base));
        const uint32_t other = (black ? ~w : w) & range;
        if (other)
            return base + 31 - __builtin_ctz(other) + 1;
        col = base - 1;
    }
    return limit;
}

// Where a stretch of the colour that ends at x (exclusive) ends, going right
// no further than `limit` (exclusive).
int32_t stretchEnd(const TPicture* p, uint32_t y, int32_t x, int32_t limit, bool black)
{
    for (int32_t col = x; col < limit;) {
        const int32_t base = col & ~31;
        const uint32_t w = PixelOrderRowWord(p, y, uint32_t(base) >> 5);
        const uint32_t range =
            pixelRange(uint32_t(col - base), uint32_t(std::min(limit - 1, base + 31) - base));
        const uint32_t other = (black ? ~w : w) & range;
        if (other)
            return base + __builtin_clz(other);
        col = base + 32;
    }
    return limit;
}

// The tile of entry `e` to paint `colour` into: the entry's own, or a new
// one made from its uniform colour; null when the entry is of the colour
// already or no tile could be had (`failed` set).
uint32_t* paintableTile(TPicture* p, uint64_t& e, int32_t colour, bool& failed)
{
    if (TileEntryTile(e))
        return TileEntryPointer(e);
    if (colour == 1 ? TileEntryBlack(e) : TileEntryWhite(e))
        return nullptr;
    TileReserve reserve{};
    if (!ReserveTPictureTiles(p, 1, &reserve)) {
        rastReportError(RAST_OUT_OF_MEMORY, "AllocTPictureTile");
        failed = true;
        return nullptr;
    }
    uint32_t* tile = TakeReservedTile(&reserve);
    ReleaseReservedTiles(p, &reserve);
    FillTileWords(tile, colour == 1 ? 0 : -1);
    e = TileEntryFromPointer(tile) | (e & 1); // an entry recorded for undo stays recorded
    return tile;
}

// Paints pixels [s, e) of row y in `colour`, word by word; false when a
// tile could not be had (the words before it are painted).
bool paintRun(TPicture* p, uint32_t y, uint32_t s, uint32_t e, int32_t colour)
{
    NoteTPictureRows(p, y, y);
    uint64_t* row = p->rowTable[y >> 5];
    const uint32_t k = y & 31;
    bool failed = false;
    while (s < e) {
        const uint32_t c = s >> 5;
        const uint32_t stop = std::min<uint64_t>(e, (uint64_t(c) + 1) * 32);
        if (uint32_t* tile = paintableTile(p, row[c], colour, failed)) {
            const uint32_t mask = RunMask(s & 31, stop - s);
            tile[k] = colour == 1 ? tile[k] | mask : tile[k] & ~mask;
        } else if (failed) {
            return false;
        }
        s = stop;
    }
    return true;
}

// The first pixel of the colour in x..limit (both included) of row y, or
// -1: a word at a time.
int32_t nextOfColour(const TPicture* p, uint32_t y, int32_t x, int32_t limit, bool black)
{
    while (x <= limit) {
        const int32_t base = x & ~31;
        const uint32_t w = PixelOrderRowWord(p, y, uint32_t(base) >> 5);
        const uint32_t found =
            (black ? w : ~w) &
            pixelRange(uint32_t(x - base), uint32_t(std::min(limit, base + 31) - base));
        if (found)
            return base + __builtin_clz(found);
        x = base + 32;
    }
    return -1;
}

struct SeedFill {
    TPicture* source;
    TPicture* destination;
    int32_t x0, y0, x1, y1;
    bool black;
    BlockPool pool;
    PendingItem* stack;
    int32_t xmin, ymin, xmax, ymax;

    // The item being worked off: its row and columns are the parent of
    // the runs it finds.
    int32_t parentRow = -1, parentFirst = 1, parentLast = 0;

    bool push(int32_t first, int32_t last, int32_t row)
    {
        auto* item = static_cast<PendingItem*>(BlockPoolAlloc(&pool));
        if (!item) {
            rastReportError(RAST_OUT_OF_MEMORY, "SelectObjectTPicture");
            return false;
        }
        *item = {first, last, row, parentRow, parentFirst, parentLast, stack};
        stack = item;
        return true;
    }

    // Takes the run [s, e) of the colour, whole: painted into the
    // destination, recoloured in the source so that it is never taken
    // twice, and pushed widened by one column on each side. The
    // destination is painted first, so that a failure leaves every run
    // taken so far in the destination, whence it is given back.
    bool take(int32_t row, int32_t s, int32_t e)
    {
        xmin = std::min(xmin, s);
        xmax = std::max(xmax, e - 1);
        ymin = std::min(ymin, row);
        ymax = std::max(ymax, row);
        return paintRun(destination, uint32_t(row), uint32_t(s), uint32_t(e), 1) &&
               paintRun(source, uint32_t(row), uint32_t(s), uint32_t(e), black ? 0 : 1) &&
               push(std::max(s - 1, x0), std::min(e, x1), row);
    }

    // Takes every stretch of the colour in `row` that meets columns
    // c0..c1, each extended to its ends within the window.
    bool takeRow(int32_t row, int32_t c0, int32_t c1)
    {
        const uint32_t y = uint32_t(row);
        int32_t x = nextOfColour(source, y, c0, c1, black);
        if (x < 0)
            return true;
        int32_t s = stretchStart(source, y, x, x0, black);
        while (x >= 0) {
            const int32_t e = stretchEnd(source, y, x + 1, x1 + 1, black);
            if (!take(row, s, e))
                return false;
            // Pixel e is of the other colour (or past the window).
            x = e + 1 <= c1 ? nextOfColour(source, y, e + 1, c1, black) : -1;
            s = x;
        }
        return true;
    }

    bool isColour(int32_t x, int32_t y) const
    {
        const uint32_t w = PixelOrderRowWord(source, uint32_t(y), uint32_t(x) >> 5);
        return ((w >> (31 - (x & 31))) & 1) == (black ? 1u : 0u);
    }

    bool fillFrom(const SeedPoint& seed)
    {
        if (seed.x < x0 || seed.x > x1 || seed.y < y0 || seed.y > y1 || !isColour(seed.x, seed.y))
            return true;
        parentRow = -1;
        parentFirst = 1;
        parentLast = 0;
        if (!takeRow(seed.y, seed.x, seed.x))
            return false;
        while (stack) {
            PendingItem* item = stack;
            stack = item->next;
            const PendingItem it = *item;
            BlockPoolFree(&pool, item);
            parentRow = it.row;
            parentFirst = it.first;
            parentLast = it.last;
            for (const int32_t row : {it.row - 1, it.row + 1}) {
                if (row < y0 || row > y1)
                    continue;
                // The parent's own columns were taken whole with their
                // edges: only what the run reaches beyond them is scanned.
                if (row == it.parentRow && it.parentFirst <= it.parentLast) {
                    if (it.first < it.parentFirst &&
                        !takeRow(row, it.first, std::min(it.last, it.parentFirst - 1)))
                        return false;
                    if (it.last > it.parentLast &&
                        !takeRow(row, std::max(it.first, it.parentLast + 1), it.last))
                        return false;
                    continue;
                }
                if (!takeRow(row, it.first, it.last))
                    return false;
            }
        }
        return true;
    }
};

} // namespace

int SelectObjectTPicture(TPicture* source, TPicture* destination, int32_t x0, int32_t y0,
                         int32_t x1, int32_t y1, int32_t mode, SeedPointList* seeds)
{
    if (TPictureRecordsUndo(source) || TPictureRecordsUndo(destination))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "SelectObjectTPicture");
    SeedFill fill{};
    fill.source = source;
    fill.destination = destination;
    fill.black = mode == 1;
    fill.x0 = std::max(x0, 0);
    fill.y0 = std::max(y0, 0);
    fill.x1 = int32_t(
        std::min<int64_t>(x1, int64_t(std::min(source->columns, destination->columns)) - 1));
    fill.y1 =
        int32_t(std::min<int64_t>(y1, int64_t(std::min(source->rows, destination->rows)) - 1));
    fill.xmin = fill.x1 + 1;
    fill.ymin = fill.y1;
    fill.xmax = fill.x0;
    fill.ymax = fill.y0;
    auto writeBox = [&] {
        seeds->xmin = fill.xmin;
        seeds->ymin = fill.ymin;
        seeds->xmax = fill.xmax;
        seeds->ymax = fill.ymax;
    };
    if (fill.x0 > fill.x1 || fill.y0 > fill.y1) {
        writeBox();
        return 1;
    }

    InitBlockPool(&fill.pool, sizeof(PendingItem));

    bool done = true;
    for (int32_t k = 0; done && k < seeds->count; ++k)
        done = fill.fillFrom(seeds->points[k]);

    ResetBlockPool(&fill.pool);
    if (!done) {
        // Give the source back what was taken from it; the failure that
        // led here is what the caller hears of.
        if (fill.black)
            (void)TPictureOrTPicture(source, destination, 1);
        else
            (void)TPictureAndNotTPicture(source, destination, 1);
        return 0;
    }
    writeBox();
    return 1;
}

namespace {

// The first pixel of `picture` within the window, in row order: false when
// there is none or no buffer for a row.
bool firstPixel(const TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                SeedPoint* seed)
{
    int32_t* runs = alloc_sline(x1 - x0 + 1);
    if (!runs)
        return false;
    bool found = false;
    for (int32_t y = y0; y <= y1 && !found; ++y) {
        // A tile row white across the window is passed over whole.
        const uint64_t* entries = picture->rowTable[y >> 5];
        bool white = true;
        for (int32_t c = x0 >> 5; white && c <= x1 >> 5; ++c)
            white = TileEntryWhite(entries[c]);
        if (white) {
            y |= 31;
            continue;
        }
        ReadSlineTPicture(picture, uint32_t(y), runs, uint32_t(x0), uint32_t(x1), nullptr);
        if (runs[0] != -1) {
            *seed = {runs[0], y};
            found = true;
        }
    }
    free_sline(runs);
    return found;
}

// The polyline's own pixels, `line`, are joined to the objects (black
// mode) or cut out of the black between regions (white mode) so that one
// fill from the polyline reaches all it crosses; afterwards they are taken
// out of the result and the source gets its own pixels back. On failure
// the source is given back what the destination took and its own pixels,
// and the destination emptied. `line` is emptied by its last use.
bool selectAlongLine(TPicture* source, TPicture* destination, TPicture* line, int32_t x0,
                     int32_t y0, int32_t x1, int32_t y1, bool black, SeedPointList* list)
{
    if (black) {
        if (!TPictureAndNotTPicture(line, source, 0) || !TPictureOrTPicture(source, line, 0))
            return false;
        if (!SelectObjectTPicture(source, destination, x0, y0, x1, y1, 1, list)) {
            (void)TPictureAndNotTPicture(source, line, 1);
            return false;
        }
        if (TPictureAndNotTPicture(source, line, 0) && TPictureAndNotTPicture(destination, line, 1))
            return true;
        (void)TPictureOrTPicture(source, destination, 1);
        (void)TPictureAndNotTPicture(source, line, 1);
        return false;
    }
    if (!TPictureAndTPicture(line, source, 0) || !TPictureAndNotTPicture(source, line, 0))
        return false;
    if (!SelectObjectTPicture(source, destination, x0, y0, x1, y1, 0, list)) {
        (void)TPictureOrTPicture(source, line, 1);
        return false;
    }
    if (TPictureOrTPicture(source, line, 0) && TPictureAndNotTPicture(destination, line, 1))
        return true;
    (void)TPictureAndNotTPicture(source, destination, 1);
    (void)TPictureOrTPicture(source, line, 1);
    return false;
}

} // namespace

int SelectObjectPolyLinesTPicture(TPicture* source, TPicture* destination, int32_t x0, int32_t y0,
                                  int32_t x1, int32_t y1, int32_t mode, SeedPointList* polyline)
{
    if (TPictureRecordsUndo(source) || TPictureRecordsUndo(destination))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "SelectObjectPolyLinesTPicture");
    TPicture* line = AllocSameTPicture(source);
    if (!line)
        return 0;
    for (int32_t k = 1; k < polyline->count; ++k) {
        const SeedPoint &a = polyline->points[k - 1], &b = polyline->points[k];
        if (!DrawThinLineTPicture(line, a.x, a.y, b.x, b.y, 1)) {
            FreeTPicture(line);
            return 0;
        }
    }

    // The destination's window turns black and is ANDed into the polyline
    // picture with the destination's tiles handed over: the polyline is cut
    // to the window and the destination left white.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = int32_t(
        std::min<int64_t>(x1, int64_t(std::min(source->columns, destination->columns)) - 1));
    y1 = int32_t(std::min<int64_t>(y1, int64_t(std::min(source->rows, destination->rows)) - 1));
    if (x0 > x1 || y0 > y1 ||
        !FillRectangleTPicture(destination, uint32_t(x0), uint32_t(y0), uint32_t(x1), uint32_t(y1),
                               1) ||
        !TPictureAndTPicture(line, destination, 1)) {
        ClearTPicture(destination);
        FreeTPicture(line);
        return 0;
    }

    SeedPoint seed;
    if (!firstPixel(line, x0, y0, x1, y1, &seed)) {
        FreeTPicture(line);
        return 0;
    }
    const int32_t count = polyline->count;
    const SeedPoint first = polyline->points[0];
    polyline->count = 1;
    polyline->points[0] = seed;
    const bool done =
        selectAlongLine(source, destination, line, x0, y0, x1, y1, mode == 1, polyline);
    polyline->count = count;
    polyline->points[0] = first;
    FreeTPicture(line);
    return done && !TPictureIsAllWhite(destination) ? 1 : 0;
}
