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
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Pixel-order words: pixel 0 of a tile row in the top bit.
constexpr uint32_t FIRST_PIXEL = 0x80000000u;
constexpr uint32_t LAST_PIXEL = 1u;

// Pixels i..j (0 <= i <= j <= 31) of a pixel-order word.
inline uint32_t pixelRange(uint32_t i, uint32_t j)
{
    return (0xFFFFFFFFu >> i) & (0xFFFFFFFFu << (31 - j));
}

// A word's pixels with their neighbours along the row (or, for a column
// word, along the column).
inline uint32_t widen(uint32_t v)
{
    return v | (v << 1) | (v >> 1);
}

// The runs of `m` that hold a pixel of `s` (s within m), whole. Towards
// pixel 0 the addition's carry runs from a run's first seed through the
// rest of the run and clears it; towards pixel 31 the seeds are smeared in
// five doubling steps, each through stretches of m twice as long as the last.
inline uint32_t joinRuns(uint32_t s, uint32_t m)
{
    const uint32_t left = (m & ~(m + s)) | s;
    uint32_t g = s, p = m;
    g |= p & (g >> 1);
    p &= p >> 1;
    g |= p & (g >> 2);
    p &= p >> 2;
    g |= p & (g >> 4);
    p &= p >> 4;
    g |= p & (g >> 8);
    p &= p >> 8;
    g |= p & (g >> 16);
    return left | g;
}

// A tile's rows are held with a zero row before and after (row k at
// index k + 1), so that every row has two neighbours and the loops over
// them need no test at the tile's edges.
constexpr int ROWS = 34;

// Bit k set: row k of a tile in a 32-bit row set (a tile column).
constexpr std::array<uint32_t, 32> ROW_BIT = [] {
    std::array<uint32_t, 32> bits{};
    for (uint32_t k = 0; k < 32; ++k)
        bits[k] = 1u << k;
    return bits;
}();

// The loops over a tile's 32 words below are written so that the compiler
// can run them four words at a time: fixed counts, no early exit, shifts
// by constants. Where a loop does little besides byte swaps they stay word
// by word: without byte shuffles a vector swap costs more than the scalar
// one.

// One pass over the rows from index `from` in the direction `Step` (1
// down, -1 up): each row takes what touches the row before it, then its
// runs whole. Past index `last`, where no seed waits, the pass ends at the
// first row it leaves empty. A row's own pixels are within `m`, so the
// row gains sideways exactly when its widened pixels within `m` are more
// than its pixels. Both loops run four rows a step: the counting is a
// sixth of a row's work.
template <int Step>
void closePass(uint32_t* f, const uint32_t* m, int from, int last)
{
    uint32_t reach = 0; // the row before, widened
    int k = from;
    const int seededEnd = Step > 0 ? std::min(last, 32) + 1 : std::max(last, 1) - 1;
#pragma GCC unroll 4
    for (; Step > 0 ? k < seededEnd : k > seededEnd; k += Step) {
        uint32_t s = f[k] | (reach & m[k]);
        uint32_t wide = widen(s);
        if ((wide & m[k]) != s) {
            s = joinRuns(s, m[k]);
            wide = widen(s);
        }
        f[k] = s;
        reach = wide;
    }
    const int end = Step > 0 ? 33 : 0;
#pragma GCC unroll 4
    for (; k != end; k += Step) {
        uint32_t s = f[k] | (reach & m[k]);
        if (!s)
            return;
        uint32_t wide = widen(s);
        if ((wide & m[k]) != s) {
            s = joinRuns(s, m[k]);
            wide = widen(s);
        }
        f[k] = s;
        reach = wide;
    }
}

// The rows (bit k for row k) where a pixel of `m` outside `f` touches `f`
// in the row below (`Below` 1, what a pass up takes after a pass down) or
// above (-1).
template <int Below>
uint32_t openRows(const uint32_t* f, const uint32_t* m)
{
    uint32_t open = 0;
    for (int k = 0; k < 32; ++k)
        open |= (0u - uint32_t((widen(f[k + 1 + Below]) & m[k + 1] & ~f[k + 1]) != 0)) & ROW_BIT[k];
    return open;
}

// Four words of a tile at a time. The byte swap is spelt out in shifts and
// masks, which SSE2 has for four words, so that painting runs four words a
// step: word by word, its loads, ORs and stores cost more than the swaps.
typedef uint32_t Words4 __attribute__((vector_size(16)));

inline Words4 load4(const uint32_t* p)
{
    Words4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(uint32_t* p, Words4 v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// Whether the 32 rows `f` hold all of `m`: most visits take all of the
// colour in the tile with their first pass, and this costs a third of a
// look for rows left open.
bool allTaken(const uint32_t* f, const uint32_t* m)
{
    Words4 missing = {};
    for (int k = 0; k < 32; k += 4)
        missing |= load4(f + k) ^ load4(m + k);
    return !(missing[0] | missing[1] | missing[2] | missing[3]);
}

// Grows `f` (within `m`) to all of `m` 8-connected to it inside the tile:
// passes down and up the rows until no pixel of `m` outside `f` touches
// it. The first pass runs from the first seeded row, up from the last when
// the seeds came from below; `seeded` holds the rows seeds may be on (bit
// k for row k). A later pass starts next to the first row it can change.
// True when the first pass took all of `m`. Inlined, as the edges below:
// the visit, made once per mode, would otherwise call them.
[[gnu::always_inline]] inline bool closeTile(uint32_t* f, const uint32_t* m, bool upFirst,
                                             uint32_t seeded)
{
    if (!seeded)
        return false;
    const int first = __builtin_ctz(seeded) + 1, last = 32 - __builtin_clz(seeded);
    if (upFirst) {
        closePass<-1>(f, m, last, first);
        if (allTaken(f + 1, m + 1))
            return true;
        const uint32_t open = openRows<-1>(f, m);
        if (!open)
            return false;
        closePass<1>(f, m, __builtin_ctz(open), 33); // the row above the first open one
    } else {
        closePass<1>(f, m, first, last);
        if (allTaken(f + 1, m + 1))
            return true;
    }
    for (;;) {
        uint32_t open = openRows<1>(f, m);
        if (!open)
            return false;
        closePass<-1>(f, m, 33 - __builtin_clz(open), 0); // the row below the last
        open = openRows<-1>(f, m);
        if (!open)
            return false;
        closePass<1>(f, m, __builtin_ctz(open), 33);
    }
}

// A tile column of stored words: bit k for row k when the word's bit
// `Bit` (pixel 0 is bit 7, pixel 31 bit 24) is set.
template <int Bit>
uint32_t storedColumn(const uint32_t* words)
{
    uint32_t column = 0;
    for (int k = 0; k < 32; ++k)
        column |= uint32_t(int32_t(words[k] << (31 - Bit)) >> 31) & ROW_BIT[k];
    return column;
}

inline Words4 swapBytes4(Words4 v)
{
    v = (v << 16) | (v >> 16);
    return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu);
}

// Four words painted black into a destination tile; a fresh one (`Fresh`)
// has nothing in it yet and is written whole.
template <bool Fresh>
inline void paint4(uint32_t* to, Words4 w)
{
    store4(to, Fresh ? w : load4(to) | w);
}

// The taken rows `f` (pixel order) painted black into `to` and, in the
// source `from`, white (black mode) or black. Black mode answers whether
// `from` is left white.
template <bool Fresh>
bool paintRows(uint32_t* __restrict to, uint32_t* __restrict from, const uint32_t* f, bool black)
{
    if (black) {
        Words4 left = {};
        for (int k = 0; k < 32; k += 4) {
            const Words4 w = swapBytes4(load4(f + k));
            paint4<Fresh>(to + k, w);
            const Words4 rest = load4(from + k) & ~w;
            store4(from + k, rest);
            left |= rest;
        }
        return !(left[0] | left[1] | left[2] | left[3]);
    }
    for (int k = 0; k < 32; k += 4) {
        const Words4 w = swapBytes4(load4(f + k));
        paint4<Fresh>(to + k, w);
        store4(from + k, load4(from + k) | w);
    }
    return false;
}

// A source tile whose black pixels were all taken: its stored words
// painted into `to` as they are, without going through pixel order.
template <bool Fresh>
void paintStoredRows(uint32_t* __restrict to, const uint32_t* from)
{
    if (Fresh) { // of known size, written out inline; as a loop it became a call
        __builtin_memcpy(to, from, 32 * sizeof(uint32_t));
        return;
    }
    for (int k = 0; k < 32; k += 4)
        paint4<Fresh>(to + k, load4(from + k));
}

// What a tile's taken pixels show its neighbours and the box: their
// pixels' union over the rows and its first and last columns (bit k for
// row k).
struct TakenEdges {
    uint32_t any, firstColumn, lastColumn;
};

[[gnu::always_inline]] inline TakenEdges takenEdges(const uint32_t* f)
{
#if defined(__SSE2__)
    // A word's first and last pixels as sign bits, four rows to a mask.
    Words4 any = {};
    uint32_t first = 0, last = 0;
    for (int k = 0; k < 32; k += 4) {
        const Words4 w = load4(f + k);
        any |= w;
        first |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(__m128i(w)))) << k;
        last |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(__m128i(w << 31)))) << k;
    }
    return {any[0] | any[1] | any[2] | any[3], first, last};
#else
    uint32_t any = 0, first = 0, last = 0;
    for (int k = 0; k < 32; ++k) {
        any |= f[k];
        first |= uint32_t(int32_t(f[k]) >> 31) & ROW_BIT[k];
        last |= uint32_t(int32_t(f[k] << 31) >> 31) & ROW_BIT[k];
    }
    return {any, first, last};
#endif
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
    uint32_t* tile = AllocTPictureTile(p, colour == 1 ? 0 : -1);
    if (!tile) {
        failed = true;
        return nullptr;
    }
    e = TileEntryFromPointer(tile) | (e & 1); // an entry recorded for undo stays recorded
    return tile;
}

// Seeds waiting for a tile: pixels of its first and last row (pixel
// order) and of its first and last column (bit k = row k). A tile is on
// the stack exactly while its seeds are not all zero.
struct TileSeeds {
    uint32_t top, bottom, left, right;
};

struct SeedFill {
    TPicture* source;
    TPicture* destination;
    int32_t x0, y0, x1, y1;
    bool black;
    int32_t xmin, ymin, xmax, ymax;

    // The window's tiles: rows tr0..tr1, columns tc0..tc1.
    uint32_t tr0, tr1, tc0, tc1;
    // Seeds per tile row of the window, made when a row first gets one.
    TileSeeds** pending;
    // Tiles with seeds waiting: their tile row and column, so that taking
    // one needs no division.
    struct Waiting {
        uint32_t r, c;
    };
    Waiting* stack;
    uint32_t depth;

    uint32_t width() const { return tc1 - tc0 + 1; }

    // Pixels of tile column c inside the window.
    uint32_t columnMask(uint32_t c) const
    {
        const int32_t base = int32_t(c) * 32;
        return pixelRange(uint32_t(std::max(x0 - base, 0)), uint32_t(std::min(x1 - base, 31)));
    }

    // Rows of tile row r inside the window: bit k for row k.
    uint32_t rowMask(uint32_t r) const
    {
        const int64_t top = int64_t(r) * 32;
        const uint32_t k0 = uint32_t(std::max<int64_t>(y0 - top, 0));
        const uint32_t k1 = uint32_t(std::min<int64_t>(y1 - top, 31));
        return (0xFFFFFFFFu << k0) & (0xFFFFFFFFu >> (31 - k1));
    }

    // Row k of source entry e with the object's colour as 1, pixel order.
    template <bool Black>
    uint32_t colourWord(uint64_t e, uint32_t k) const
    {
        const uint32_t w = SwapBytes32(TileEntryWords(e)[k]);
        return Black ? w : ~w;
    }

    template <bool Black>
    bool otherColour(uint64_t e) const
    {
        return Black ? TileEntryWhite(e) : TileEntryBlack(e);
    }

    TileSeeds* seedsOf(uint32_t r, uint32_t c)
    {
        TileSeeds*& row = pending[r - tr0];
        if (!row) {
            row = static_cast<TileSeeds*>(ToolboxCalloc(width(), sizeof(TileSeeds)));
            if (!row) {
                rastReportError(RAST_OUT_OF_MEMORY, "SelectObjectTPicture");
                return nullptr;
            }
        }
        return &row[c - tc0];
    }

    // Adds seeds to tile (r, c); the tile goes on the stack if it had none.
    bool addSeeds(uint32_t r, uint32_t c, uint32_t TileSeeds::*side, uint32_t bits)
    {
        if (!bits)
            return true;
        TileSeeds* s = seedsOf(r, c);
        if (!s)
            return false;
        const bool waiting = s->top | s->bottom | s->left | s->right;
        s->*side |= bits;
        if (!waiting)
            stack[depth++] = {r, c};
        return true;
    }

    // Seeds `bits` (inside the window) for row k (0 or 31) of tile (r, c),
    // one of the window's tiles: those of the object's colour. Rows next
    // to the window's tiles lie inside it. This and the column's seeding
    // are inlined into the visit, which calls them with constant sides:
    // out of line, their calls and sides chosen while running cost 4 % of
    // the pick.
    template <bool Black>
    [[gnu::always_inline]] bool seedRow(uint32_t r, uint32_t c, uint32_t k, uint32_t bits)
    {
        const uint64_t e = source->rowTable[r][c];
        if (otherColour<Black>(e))
            return true;
        return addSeeds(r, c, k == 0 ? &TileSeeds::top : &TileSeeds::bottom,
                        bits & colourWord<Black>(e, k));
    }

    // Seeds for the first (`pixel` FIRST_PIXEL) or last column of tile
    // (r, c), one of the window's tiles, bit k for row k, `rows` those
    // inside the window. The column next to one of the window's tiles lies
    // inside it.
    template <bool Black>
    [[gnu::always_inline]] bool seedColumn(uint32_t r, uint32_t c, uint32_t pixel,
                                           uint32_t rowsBits, uint32_t rows)
    {
        rowsBits &= rows;
        if (!rowsBits)
            return true;
        const uint64_t e = source->rowTable[r][c];
        if (otherColour<Black>(e))
            return true;
        uint32_t hit = rowsBits;
        if (TileEntryTile(e)) {
            const uint32_t* words = TileEntryPointer(e);
            const uint32_t column =
                pixel == FIRST_PIXEL ? storedColumn<7>(words) : storedColumn<24>(words);
            hit &= Black ? column : ~column;
        }
        return addSeeds(r, c, pixel == FIRST_PIXEL ? &TileSeeds::left : &TileSeeds::right, hit);
    }

    // Takes what the seeds reach inside tile (r, c): painted into the
    // destination, recoloured in the source, and the pixels it touches in
    // the eight neighbouring tiles seeded. A start pixel (row `startRow`)
    // may come with the seeds. `Black` is the mode, made a constant so that
    // the colour's tests and the painting cost nothing to choose.
    template <bool Black>
    bool visit(uint32_t r, uint32_t c, const TileSeeds& seeds, int32_t startRow = -1,
               uint32_t startPixel = 0)
    {
        // Only the window's first and last tile rows and columns are cut.
        const uint32_t cm = c == tc0 || c == tc1 ? columnMask(c) : 0xFFFFFFFFu;
        const uint32_t rows = r == tr0 || r == tr1 ? rowMask(r) : 0xFFFFFFFFu;
        const bool whole = cm == 0xFFFFFFFFu && rows == 0xFFFFFFFFu;
        const uint64_t e = source->rowTable[r][c];
        // Zeroed by nine vector stores (two words of padding): as an
        // initialiser it became a string store, whose start costs more.
        uint32_t f[ROWS + 2];
#pragma GCC unroll 9
        for (int k = 0; k < ROWS + 2; k += 4)
            store4(f + k, Words4{});
        bool full = false, tookTile = false;
        if (whole && !TileEntryTile(e)) {
            // All of the colour (seeds only come where the colour is): any
            // seed takes the whole tile.
            full = true;
            std::fill(f + 1, f + 33, 0xFFFFFFFFu);
        } else {
            uint32_t m[ROWS];
            m[0] = m[33] = 0;
            const uint32_t* words = TileEntryWords(e);
            // Unrolled: the loop's counting cost as much as its swaps; white
            // mode inverts afterwards, four words a step.
#pragma GCC unroll 32
            for (int k = 0; k < 32; ++k)
                m[k + 1] = SwapBytes32(words[k]);
            if (!Black)
                for (int k = 1; k < 33; ++k)
                    m[k] = ~m[k];
            if (!whole) {
                for (int k = 0; k < 32; ++k)
                    m[k + 1] &= cm & (0u - uint32_t((rows & ROW_BIT[k]) != 0));
            }
            if (startRow >= 0)
                f[startRow + 1] = startPixel & m[startRow + 1];
            f[1] |= seeds.top & m[1];
            f[32] |= seeds.bottom & m[32];
            for (uint32_t b = seeds.left; b; b &= b - 1) {
                const uint32_t k = uint32_t(__builtin_ctz(b)) + 1;
                f[k] |= FIRST_PIXEL & m[k];
            }
            for (uint32_t b = seeds.right; b; b &= b - 1) {
                const uint32_t k = uint32_t(__builtin_ctz(b)) + 1;
                f[k] |= LAST_PIXEL & m[k];
            }
            const uint32_t seeded = (startRow >= 0 ? ROW_BIT[uint32_t(startRow)] : 0) |
                                    (seeds.top ? ROW_BIT[0] : 0) |
                                    (seeds.bottom ? ROW_BIT[31] : 0) | seeds.left | seeds.right;
            tookTile = closeTile(f, m, startRow < 0 && seeds.bottom && !seeds.top, seeded) && whole;
        }
        const TakenEdges taken = takenEdges(f + 1);
        if (!taken.any)
            return true;

        // Both tiles are had before anything is painted, the source's
        // first (a uniform entry made a tile of its colour): a failure
        // leaves every pixel as it was, and the destination's tile, when
        // fresh, is written whole below. A whole tile of the colour takes
        // no tile at all.
        uint32_t *to = nullptr, *from = nullptr, spareTo[32], spareFrom[32];
        bool failed = false, fresh = false;
        uint64_t& se = source->rowTable[r][c];
        uint64_t& d = destination->rowTable[r][c];
        if (full && !TileEntryTile(se)) {
            se = (Black ? TILE_ENTRY_WHITE : TILE_ENTRY_BLACK) | (se & 1);
        } else {
            from = paintableTile(source, se, Black ? 0 : 1, failed);
            if (failed)
                return false;
        }
        if (full && !TileEntryTile(d)) {
            d = TILE_ENTRY_BLACK | (d & 1);
        } else if (TileEntryWhite(d)) {
            to = AllocTileBlock(destination);
            if (!to) {
                rastReportError(RAST_OUT_OF_MEMORY, "SelectObjectTPicture");
                return false;
            }
            d = TileEntryFromPointer(to) | (d & 1);
            fresh = true;
        } else {
            to = paintableTile(destination, d, 1, failed);
            if (failed)
                return false;
        }
        NoteTPictureTileRows(source, r, r);
        NoteTPictureTileRows(destination, r, r);

        bool emptied;
        if (tookTile && Black && from) {
            if (fresh)
                paintStoredRows<true>(to, from);
            else
                paintStoredRows<false>(to ? to : spareTo, from);
            emptied = true;
        } else if (fresh) {
            emptied = paintRows<true>(to, from ? from : spareFrom, f + 1, Black);
        } else {
            emptied = paintRows<false>(to ? to : spareTo, from ? from : spareFrom, f + 1, Black);
        }
        if (emptied && from) {
            // A source tile the object emptied goes back to the pool now,
            // so that no pass over the whole picture is needed for it.
            FreeTileBlock(source, from);
            se = TILE_ENTRY_WHITE | (se & 1);
        }

        const int32_t bx = int32_t(c) * 32, by = int32_t(r) * 32;
        xmin = std::min(xmin, bx + __builtin_clz(taken.any));
        xmax = std::max(xmax, bx + 31 - __builtin_ctz(taken.any));
        if (by < ymin) { // rows looked for only where the box can grow
            int32_t k = 1;
            while (!f[k])
                ++k;
            ymin = std::min(ymin, by + k - 1);
        }
        if (by + 31 > ymax) {
            int32_t k = 32;
            while (!f[k])
                --k;
            ymax = std::max(ymax, by + k - 1);
        }

        // The neighbours inside the window's tiles, each looked at only
        // when the taken pixels touch it.
        const bool left = c > tc0, right = c < tc1;
        const uint32_t up = f[1], down = f[32];
        if (up && r > tr0 &&
            (!seedRow<Black>(r - 1, c, 31, widen(up) & cm) ||
             (left && (up & FIRST_PIXEL) && !seedRow<Black>(r - 1, c - 1, 31, LAST_PIXEL)) ||
             (right && (up & LAST_PIXEL) && !seedRow<Black>(r - 1, c + 1, 31, FIRST_PIXEL))))
            return false;
        if (down && r < tr1 &&
            (!seedRow<Black>(r + 1, c, 0, widen(down) & cm) ||
             (left && (down & FIRST_PIXEL) && !seedRow<Black>(r + 1, c - 1, 0, LAST_PIXEL)) ||
             (right && (down & LAST_PIXEL) && !seedRow<Black>(r + 1, c + 1, 0, FIRST_PIXEL))))
            return false;
        return (!left || seedColumn<Black>(r, c - 1, LAST_PIXEL, widen(taken.firstColumn), rows)) &&
               (!right || seedColumn<Black>(r, c + 1, FIRST_PIXEL, widen(taken.lastColumn), rows));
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
        if (!(black ? visit<true>(uint32_t(seed.y) >> 5, uint32_t(seed.x) >> 5, TileSeeds{},
                                  seed.y & 31, FIRST_PIXEL >> (seed.x & 31))
                    : visit<false>(uint32_t(seed.y) >> 5, uint32_t(seed.x) >> 5, TileSeeds{},
                                   seed.y & 31, FIRST_PIXEL >> (seed.x & 31))))
            return false;
        while (depth) {
            const Waiting at = stack[--depth];
            TileSeeds& waiting = pending[at.r - tr0][at.c - tc0];
            const TileSeeds seeds = waiting;
            waiting = {};
            if (!(black ? visit<true>(at.r, at.c, seeds) : visit<false>(at.r, at.c, seeds)))
                return false;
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
    fill.tr0 = uint32_t(fill.y0) >> 5;
    fill.tr1 = uint32_t(fill.y1) >> 5;
    fill.tc0 = uint32_t(fill.x0) >> 5;
    fill.tc1 = uint32_t(fill.x1) >> 5;

    // Every tile is on the stack at most once at a time.
    const uint64_t tiles = uint64_t(fill.tr1 - fill.tr0 + 1) * fill.width();
    fill.pending =
        static_cast<TileSeeds**>(ToolboxCalloc(fill.tr1 - fill.tr0 + 1, sizeof(TileSeeds*)));
    fill.stack = static_cast<SeedFill::Waiting*>(ToolboxAlloc(tiles * sizeof(SeedFill::Waiting)));
    bool done = fill.pending && fill.stack;
    if (!done)
        rastReportError(RAST_OUT_OF_MEMORY, "SelectObjectTPicture");
    for (int32_t k = 0; done && k < seeds->count; ++k)
        done = fill.fillFrom(seeds->points[k]);

    if (fill.pending)
        for (uint32_t r = 0; r <= fill.tr1 - fill.tr0; ++r)
            ToolboxFree(fill.pending[r]);
    ToolboxFree(fill.pending);
    ToolboxFree(fill.stack);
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
