// Scan-line run lists and row access.
//
//   alloc_sline, free_sline, CopySline, OffsetSline, ScaleSlineFixed,
//   ScaleSlineClipped, NormalizeSline
//   ReadSlineTPicture, WriteSlineTPicture, WriteSlineColumnTPicture,
//   FillSpanTPicture
//   GetRowWordsTPicture, GetRowsOrWordsTPicture, OrTileRowGroupsTPicture,
//   GetRowWordsShiftedTPicture, GetRowWordsShiftedLeftTPicture,
//   GetRowWordsShiftedRightTPicture, PutRowWordsTPicture, OrRowWordsTPicture,
//   MaskRowWordsTPicture, MaskRowWordTPicture, ListNonZeroWordOffsets
//   FindClosestBlackPixelTPicture, TPicturePixelIsWhite
//
// Reading runs: a row is taken 64 pixels (two tile words) at a time, in
// pixel order, and XORed with itself shifted by one pixel (the first bit
// compared with the open state), so each set bit of the result is a run
// boundary. The boundaries of a step are counted first and written from the
// last one back, clearing the lowest bit each time, which keeps the
// dependent work per boundary short; steps without a boundary cost one test.
// Which columns are worth reading is planned once per tile row: a
// thread-local plan (20 KB) keeps a copy of the directory entries it was
// made from, the words of every column (uniform entries read from constant
// rows, so no branch per entry) and the spans of columns that hold ink,
// runs of eight or more white columns left out. Every read compares the
// entries with the copy, so any change to the directory makes a new plan
// and a stale one is never used; the next 31 rows of a tile row reuse it.
// A plan covers 1,024 columns (32,768 pixels); wider rows are read a plan
// at a time. Rows are mostly read from the top down, so each read also asks
// the cache for a 32nd of the tiles of the tile row below.
//
// Writing: every writer first counts the tiles it will have to create (a
// uniform entry that the write changes), takes them all, and only then
// paints, so a writer that runs out of memory changes nothing.
#include "raster/picture/sline.h"

#include "raster/picture/rast_error.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline uint32_t entryWord(uint64_t e, uint32_t k)
{
    if (e < 2)
        return 0;
    if (e >= TILE_ENTRY_BLACK)
        return 0xFFFFFFFFu;
    return TileEntryPointer(e)[k];
}

// Mask of the pixels of word c that lie in x0..x1.
inline uint32_t rangeMask(uint32_t c, uint32_t x0, uint32_t x1)
{
    uint32_t m = 0xFFFFFFFFu;
    if (c == (x0 >> 5))
        m &= TailMask(x0 & 31);
    if (c == (x1 >> 5))
        m &= ~TailMask((x1 & 31) + 1);
    return m;
}

// Does painting `colour` into this entry need a new tile?
inline bool paintNeedsTile(uint64_t e, int32_t colour)
{
    return colour == 1 ? TileEntryWhite(e) : TileEntryBlack(e);
}

// The tile to paint `colour` into, creating a uniform one from the reserve;
// null when the entry already has the colour.
inline uint32_t* paintTile(uint64_t& e, int32_t colour, TileReserve* reserve)
{
    if (TileEntryTile(e))
        return TileEntryPointer(e);
    if (!paintNeedsTile(e, colour))
        return nullptr;
    uint32_t* tile = TakeReservedTile(reserve);
    FillTileWords(tile, colour == 1 ? 0 : -1);
    e = TileEntryFromPointer(tile) | (e & 1); // an entry recorded for undo stays recorded
    return tile;
}

// Counts the tiles a span [s, e) of row y needs; `lastColumn` keeps a tile
// column from being counted twice by consecutive runs.
uint64_t countSpanTiles(const TPicture* p, uint32_t y, uint32_t s, uint32_t e, int32_t colour,
                        uint64_t& lastColumn)
{
    const uint64_t* row = p->rowTable[y >> 5];
    uint64_t n = 0;
    for (uint32_t c = s >> 5; c <= (e - 1) >> 5; ++c) {
        if (c == lastColumn)
            continue;
        lastColumn = c;
        n += paintNeedsTile(row[c], colour);
    }
    return n;
}

void paintSpan(TPicture* p, uint32_t y, uint32_t s, uint32_t e, int32_t colour,
               TileReserve* reserve)
{
    NoteTPictureRows(p, y, y);
    uint64_t* row = p->rowTable[y >> 5];
    const uint32_t k = y & 31;
    while (s < e) {
        const uint32_t c = s >> 5;
        const uint32_t stop = std::min<uint64_t>(e, (uint64_t(c) + 1) * 32);
        uint32_t* tile = paintTile(row[c], colour, reserve);
        if (tile) {
            const uint32_t mask = RunMask(s & 31, stop - s);
            if (colour == 1)
                tile[k] |= mask;
            else
                tile[k] &= ~mask;
        }
        s = stop;
    }
}

// Source word c of a row in pixel order, cut to x0..x1; 0 outside.
inline uint32_t pixelOrderWord(const uint64_t* row, uint32_t k, int64_t c, uint32_t x0, uint32_t x1)
{
    if (c < (x0 >> 5) || c > (x1 >> 5))
        return 0;
    const auto uc = static_cast<uint32_t>(c);
    return SwapBytes32(entryWord(row[uc], k) & rangeMask(uc, x0, x1));
}

// ---------------------------------------------------------------------------
// Row reading plans

constexpr uint32_t ROW_PLAN_COLUMNS = 1024; // 32,768 pixels
constexpr uint32_t ROW_PLAN_GAP = 8;        // white columns that split a span
static_assert(ROW_PLAN_GAP >= 2, "a span may take in a white column next to it");

struct RowPlanSpan {
    uint32_t first, end; // columns [first, end), an even count
};

// The reading plan of columns first..last of a directory row.
struct RowPlan {
    uint32_t first = 1, last = 0; // last < first: no plan yet
    uint32_t spanCount = 0;
    uint64_t entries[ROW_PLAN_COLUMNS];
    // Words of column c at words[c - first], and of one white column after
    // `last`, so that a span may end half a step past the row.
    const uint32_t* words[ROW_PLAN_COLUMNS + 1];
    RowPlanSpan spans[ROW_PLAN_COLUMNS / 2 + 1];
};

thread_local RowPlan gRowPlan;

const RowPlan& rowPlan(const uint64_t* row, uint32_t first, uint32_t last)
{
    RowPlan& plan = gRowPlan;
    const uint32_t n = last - first + 1;
    if (plan.first == first && plan.last == last &&
        std::memcmp(plan.entries, row + first, n * sizeof(uint64_t)) == 0)
        return plan;
    std::memcpy(plan.entries, row + first, n * sizeof(uint64_t));
    plan.first = first;
    plan.last = last;
    for (uint32_t i = 0; i < n; ++i)
        plan.words[i] = TileEntryWords(plan.entries[i]);
    plan.words[n] = WHITE_TILE_WORDS;
    plan.spanCount = 0;
    uint32_t i = 0;
    while (i < n) {
        while (i < n && TileEntryWhite(plan.entries[i]))
            ++i;
        if (i == n)
            break;
        // A span goes on until ROW_PLAN_GAP white columns in a row or the
        // end of the plan; it ends after its last column with ink.
        const uint32_t start = i;
        uint32_t end = i;
        for (uint32_t whites = 0; i < n && whites < ROW_PLAN_GAP; ++i) {
            if (TileEntryWhite(plan.entries[i])) {
                ++whites;
            } else {
                whites = 0;
                end = i + 1;
            }
        }
        // Whole steps: an odd span takes in one white column, the one after
        // it or, when it ends with the plan (the row may go on in the next
        // one), the one before it. Only a span that fills a plan of odd
        // width has neither; that plan ends the row, and the span takes the
        // white column past it.
        const uint32_t odd = (end - start) & 1;
        const bool before = odd && end == n && start > 0;
        plan.spans[plan.spanCount++] = {first + start - before, first + end + (odd && !before)};
    }
    return plan;
}

// Bits set in v; the baseline instruction set has no population count.
inline uint32_t countBits(uint64_t v)
{
    v -= (v >> 1) & 0x5555555555555555ull;
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    return uint32_t((((v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full) * 0x0101010101010101ull) >> 56);
}

// Turns the spans of a row, in order, into its run edges.
struct RowRunReader {
    uint32_t k;      // word of the tile: y % 32
    uint32_t x0, x1; // pixels read
    uint32_t c0;     // x0's column
    int32_t* out;
    uint64_t open; // bit 63 set while a run is open
    uint32_t end;  // column where the last span ended

    // An open run ends where the last span did, unless the next span goes
    // on from there (only across plans: within one, spans have white
    // columns between them).
    void closeAt(uint32_t next)
    {
        if (open && next != end) {
            *out++ = static_cast<int32_t>(end << 5);
            open = 0;
        }
    }

    // Pixels 32 c .. 32 c + 63 in pixel order, c the column of words[0].
    uint64_t step(const uint32_t* const* words) const
    {
        return __builtin_bswap64(uint64_t(words[1][k]) << 32 | words[0][k]);
    }

    void edgesOf(uint64_t v, uint32_t c)
    {
        uint64_t edges = v ^ ((v >> 1) | open);
        open = v << 63;
        if (edges) {
            const uint32_t n = countBits(edges);
            const uint32_t x = (c << 5) + 63; // the pixel of bit 0
            int32_t* e = out + n;
            do {
                *--e = static_cast<int32_t>(x - uint32_t(__builtin_ctzll(edges)));
                edges &= edges - 1;
            } while (edges);
            out += n;
        }
    }

    void readSpan(const RowPlan& plan, uint32_t first, uint32_t last)
    {
        closeAt(first);
        // The next step's words are loaded before this step's branches, so
        // a mispredicted boundary loop does not wait for them.
        const uint32_t* const* words = plan.words + (first - plan.first);
        uint64_t v = step(words);
        if (first == c0)
            v &= ~uint64_t(0) >> (x0 & 31);
        uint32_t c = first;
        for (; c + 2 < last; c += 2) {
            words += 2;
            const uint64_t next = step(words);
            edgesOf(v, c);
            v = next;
        }
        if (uint64_t(c) * 32 + 63 > x1)
            v &= ~uint64_t(0) << (uint64_t(c) * 32 + 63 - x1);
        edgesOf(v, c);
        end = last;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Sline helpers

int32_t* alloc_sline(int32_t n)
{
    if (n < 0) {
        rastReportError(RAST_SIZE_OUT_OF_RANGE, "alloc_sline");
        return nullptr;
    }
    auto* s = static_cast<int32_t*>(ToolboxAlloc((uint64_t(n) + 5) * sizeof(int32_t)));
    if (!s)
        rastReportError(RAST_OUT_OF_MEMORY, "alloc_sline");
    return s;
}

void free_sline(int32_t* sline)
{
    ToolboxFree(sline);
}

int32_t* CopySline(const int32_t* source, int32_t* destination)
{
    while (source[0] != -1) {
        destination[0] = source[0];
        destination[1] = source[1];
        source += 2;
        destination += 2;
    }
    destination[0] = -1;
    destination[1] = -1;
    return destination + 1;
}

int32_t* OffsetSline(int32_t* sline, int32_t d)
{
    for (; sline[0] != -1; sline += 2) {
        sline[0] += d;
        sline[1] += d;
    }
    return sline;
}

int32_t* ScaleSlineFixed(int32_t* sline, uint32_t k)
{
    // 64-bit products: rows wider than 131072 pixels overflow 32 bits.
    for (; sline[0] != -1; sline += 2) {
        sline[0] = static_cast<int32_t>((static_cast<uint64_t>(sline[0]) * k) / 32768);
        sline[1] = static_cast<int32_t>((static_cast<uint64_t>(sline[1]) * k) / 32768);
    }
    return sline;
}

void ScaleSlineClipped(const int32_t* source, int32_t* destination, double scale, double offset,
                       int32_t limit)
{
    for (; source[0] != -1; source += 2) {
        const double end = source[1] * scale - offset;
        if (end <= 0)
            continue;
        const double start = source[0] * scale - offset;
        const int32_t s = start <= 0 ? 0 : static_cast<int32_t>(start + 0.5);
        if (s >= limit)
            break;
        const auto e = static_cast<int32_t>(end + 0.5);
        *destination++ = s;
        if (e >= limit) {
            *destination++ = limit;
            break;
        }
        *destination++ = e;
    }
    destination[0] = -1;
    destination[1] = -1;
}

int32_t* NormalizeSline(const int32_t* source, int32_t* destination)
{
    int32_t c = -1;
    bool any = false;
    for (; source[0] != -1; source += 2) {
        const int32_t s = source[0], e = source[1];
        if (c < s) {
            if (any)
                *destination++ = c;
            *destination++ = s;
            c = s == e ? e + 1 : e;
            any = true;
        } else if (e > c) {
            c = e;
        }
    }
    if (any)
        *destination++ = c;
    destination[0] = -1;
    destination[1] = -1;
    return destination + 1;
}

// ---------------------------------------------------------------------------
// Runs of a picture row

void ReadSlineTPicture(const TPicture* picture, uint32_t y, int32_t* sline, uint32_t x0,
                       uint32_t x1, int32_t** lastEntry)
{
    int32_t* out = sline;
    if (x0 <= x1) {
        const uint64_t* row = picture->rowTable[y >> 5];
        const uint32_t c0 = x0 >> 5, c1 = x1 >> 5;
        // Rows are mostly read from the top down: each read asks the cache
        // for every 32nd tile of the tile row below, so that the tiles of
        // that tile row are at hand when the reads get there.
        if ((y >> 5) + 1 < picture->tileRows) {
            const uint64_t* below = picture->rowTable[(y >> 5) + 1];
            for (uint32_t c = c0 + (y & 31); c <= c1; c += 32)
                if (TileEntryTile(below[c])) {
                    __builtin_prefetch(TileEntryPointer(below[c]));
                    __builtin_prefetch(TileEntryPointer(below[c]) + 16);
                }
        }
        RowRunReader reader{y & 31, x0, x1, c0, out, 0, c0};
        for (uint32_t from = c0; from <= c1; from += ROW_PLAN_COLUMNS) {
            const RowPlan& plan = rowPlan(row, from, std::min(c1, from + (ROW_PLAN_COLUMNS - 1)));
            for (uint32_t i = 0; i < plan.spanCount; ++i)
                reader.readSpan(plan, plan.spans[i].first, plan.spans[i].end);
        }
        reader.closeAt(UINT32_MAX);
        out = reader.out;
    }
    if (lastEntry)
        *lastEntry = out > sline ? out - 1 : out + 1;
    out[0] = -1;
    out[1] = -1;
}

int WriteSlineTPicture(TPicture* picture, uint32_t y, const int32_t* sline, int32_t colour)
{
    if (colour != 1)
        colour = 0;
    const uint32_t width = picture->columns;
    uint64_t needed = 0, lastColumn = UINT64_MAX;
    for (const int32_t* r = sline; r[0] != -1; r += 2) {
        const auto s = static_cast<uint32_t>(r[0]);
        if (s >= width)
            break;
        const uint32_t e = r[1] < 0 ? 0 : std::min(static_cast<uint32_t>(r[1]), width);
        if (e > s)
            needed += countSpanTiles(picture, y, s, e, colour, lastColumn);
    }
    TileReserve reserve;
    if (!ReserveTPictureTiles(picture, needed, &reserve))
        return rastReportError(RAST_OUT_OF_MEMORY, "AllocTPictureTile");
    for (const int32_t* r = sline; r[0] != -1; r += 2) {
        const auto s = static_cast<uint32_t>(r[0]);
        if (s >= width)
            break;
        const uint32_t e = r[1] < 0 ? 0 : std::min(static_cast<uint32_t>(r[1]), width);
        if (e > s)
            paintSpan(picture, y, s, e, colour, &reserve);
    }
    ReleaseReservedTiles(picture, &reserve);
    return 1;
}

int FillSpanTPicture(TPicture* picture, uint32_t y, uint32_t x0, uint32_t x1, int32_t colour)
{
    if (colour != 1)
        colour = 0;
    // The span is the caller's to keep inside the row; a span running past
    // the width is cut there so that no pixel lands outside the picture.
    if (x0 >= picture->columns)
        return 1;
    x1 = std::min(x1, picture->columns - 1);
    if (x0 > x1)
        return 1;
    uint64_t lastColumn = UINT64_MAX;
    const uint64_t needed = countSpanTiles(picture, y, x0, x1 + 1, colour, lastColumn);
    TileReserve reserve;
    if (!ReserveTPictureTiles(picture, needed, &reserve))
        return rastReportError(RAST_OUT_OF_MEMORY, "AllocTPictureTile");
    paintSpan(picture, y, x0, x1 + 1, colour, &reserve);
    ReleaseReservedTiles(picture, &reserve);
    return 1;
}

int WriteSlineColumnTPicture(TPicture* picture, uint32_t x, const int32_t* sline, int32_t colour)
{
    if ((colour != 0 && colour != 1) || x >= picture->columns)
        return 1;
    const uint32_t c = x >> 5;
    const uint32_t height = picture->rows;
    // Runs are cut to the picture: rows beyond it belong to no position and
    // must stay white.
    uint64_t needed = 0, lastRow = UINT64_MAX;
    for (const int32_t* r = sline; r[0] != -1; r += 2) {
        const uint32_t s = r[0] < 0 ? 0 : static_cast<uint32_t>(r[0]);
        const uint32_t e = r[1] < 0 ? 0 : std::min(static_cast<uint32_t>(r[1]), height);
        for (uint32_t tr = s >> 5; s < e && tr <= (e - 1) >> 5; ++tr) {
            if (tr == lastRow)
                continue;
            lastRow = tr;
            needed += paintNeedsTile(picture->rowTable[tr][c], colour);
        }
    }
    TileReserve reserve;
    if (!ReserveTPictureTiles(picture, needed, &reserve))
        return rastReportError(RAST_OUT_OF_MEMORY, "AllocTPictureTile");
    const uint32_t mask = RunMask(x & 31, 1);
    for (const int32_t* r = sline; r[0] != -1; r += 2) {
        uint32_t s = r[0] < 0 ? 0 : static_cast<uint32_t>(r[0]);
        const uint32_t e = r[1] < 0 ? 0 : std::min(static_cast<uint32_t>(r[1]), height);
        if (s < e)
            NoteTPictureRows(picture, s, e - 1);
        while (s < e) {
            const uint32_t tr = s >> 5;
            const uint32_t stop = std::min<uint64_t>(e, (uint64_t(tr) + 1) * 32);
            uint32_t* tile = paintTile(picture->rowTable[tr][c], colour, &reserve);
            if (tile) {
                for (uint32_t k = s & 31, kEnd = k + (stop - s); k < kEnd; ++k)
                    tile[k] = colour == 1 ? tile[k] | mask : tile[k] & ~mask;
            }
            s = stop;
        }
    }
    ReleaseReservedTiles(picture, &reserve);
    return 1;
}

// ---------------------------------------------------------------------------
// Row words

void GetRowWordsTPicture(const TPicture* picture, uint32_t y, uint32_t x0, uint32_t x1,
                         int16_t* offsets, uint32_t* words)
{
    if (x0 > x1) {
        if (offsets)
            *offsets = -1;
        return;
    }
    const uint64_t* row = picture->rowTable[y >> 5];
    const uint32_t k = y & 31;
    const uint32_t c0 = x0 >> 5, c1 = x1 >> 5;
    for (uint32_t c = c0; c <= c1; ++c) {
        const uint64_t e = row[c];
        if (e < 2)
            continue;
        words[c - c0] = entryWord(e, k);
        if (offsets)
            *offsets++ = static_cast<int16_t>(4 * (c - c0));
    }
    if (offsets)
        *offsets = -1;
    if (x0 & 31)
        words[0] &= TailMask(x0 & 31);
    if ((x1 & 31) != 31)
        words[c1 - c0] &= ~TailMask((x1 & 31) + 1);
}

// The OR of a tile's words k0 .. k1: four at a time, in two 64-bit
// accumulators so that the ORs do not wait on one another, or with SSE2
// four to a register, the last four of a range of four or more words read
// overlapping the ones before (an OR takes a word twice without harm).
static inline uint32_t orTileWords(const uint32_t* tile, uint32_t k0, uint32_t k1)
{
#if defined(__SSE2__)
    if (k1 >= k0 + 3) {
        const auto at = [tile](uint32_t k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + k));
        };
        __m128i v = at(k1 - 3);
        for (uint32_t k = k0; k + 3 < k1; k += 4)
            v = _mm_or_si128(v, at(k));
        v = _mm_or_si128(v, _mm_shuffle_epi32(v, 0x4E));
        v = _mm_or_si128(v, _mm_shuffle_epi32(v, 0xB1));
        return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    }
#endif
    uint64_t a = 0, b = 0;
    uint32_t k = k0;
    for (; k + 3 <= k1; k += 4) {
        uint64_t x, y;
        std::memcpy(&x, tile + k, sizeof x);
        std::memcpy(&y, tile + k + 2, sizeof y);
        a |= x;
        b |= y;
    }
    a |= b;
    uint32_t w = static_cast<uint32_t>(a) | static_cast<uint32_t>(a >> 32);
    for (; k <= k1; ++k)
        w |= tile[k];
    return w;
}

void GetRowsOrWordsTPicture(const TPicture* picture, uint32_t y0, uint32_t y1, uint32_t x0,
                            uint32_t x1, int16_t* offsets, uint32_t* words)
{
    if (x0 > x1 || y0 > y1) {
        if (offsets)
            *offsets = -1;
        return;
    }
    const uint32_t c0 = x0 >> 5, c1 = x1 >> 5;
    const uint32_t t0 = y0 >> 5, t1 = y1 >> 5;
    const bool oneTileRow = t0 == t1;
    int16_t* list = offsets;
    // The tiles lie anywhere in memory, and a reduced display's first read
    // of a tile row waits for each tile in turn: the tiles a few columns
    // ahead are fetched while this one is ORed.
    constexpr uint32_t kAhead = 8;
    const auto fetch = [&](uint32_t c) {
        for (uint32_t t = t0; t <= t1; ++t) {
            const uint64_t e = picture->rowTable[t][c];
            if (e < 2 || e >= TILE_ENTRY_BLACK)
                continue;
            const uint32_t* tile = TileEntryPointer(e);
            __builtin_prefetch(tile + (t == t0 ? y0 & 31 : 0));
            __builtin_prefetch(tile + (t == t1 ? y1 & 31 : 31));
        }
    };
    for (uint32_t c = c0; c <= c1 && c < c0 + kAhead; ++c)
        fetch(c);
    // Each entry once per tile row, its rows ORed straight from the tile:
    // a reduced display ORs tens of rows per target row.
    for (uint32_t c = c0; c <= c1; ++c) {
        if (c + kAhead <= c1)
            fetch(c + kAhead);
        uint32_t w = words[c - c0];
        for (uint32_t t = t0; t <= t1 && w != 0xFFFFFFFFu; ++t) {
            const uint64_t e = picture->rowTable[t][c];
            if (e < 2)
                continue;
            if (list && oneTileRow && w == 0)
                *list++ = static_cast<int16_t>(4 * (c - c0));
            if (e >= TILE_ENTRY_BLACK) {
                w = 0xFFFFFFFFu;
                break;
            }
            const uint32_t* tile = TileEntryPointer(e);
            w |= orTileWords(tile, t == t0 ? y0 & 31 : 0, t == t1 ? y1 & 31 : 31);
        }
        words[c - c0] = w;
    }
    if (offsets) {
        if (oneTileRow)
            *list = -1;
        else
            ListNonZeroWordOffsets(words, offsets, c1 - c0 + 1);
    }
    if (x0 & 31)
        words[0] &= TailMask(x0 & 31);
    if ((x1 & 31) != 31)
        words[c1 - c0] &= ~TailMask((x1 & 31) + 1);
}

void OrTileRowGroupsTPicture(const TPicture* picture, uint32_t t, uint32_t n, const uint32_t* first,
                             const uint32_t* last, uint32_t x0, uint32_t x1, uint32_t* const* words)
{
    if (x0 > x1 || n == 0)
        return;
    const uint32_t c0 = x0 >> 5, c1 = x1 >> 5;
    const uint64_t* row = picture->rowTable[t];
    // Both cache lines of the tiles a few columns ahead are asked for while
    // this one is ORed; the hardware follows the tiles made one after
    // another, this covers those that are not.
    constexpr uint32_t kAhead = 8;
    const auto fetch = [row](uint32_t c) {
        const uint64_t e = row[c];
        if (e < 2 || e >= TILE_ENTRY_BLACK)
            return;
        const uint32_t* tile = TileEntryPointer(e);
        __builtin_prefetch(tile);
        __builtin_prefetch(tile + 16);
    };
    for (uint32_t c = c0; c <= c1 && c < c0 + kAhead; ++c)
        fetch(c);
    for (uint32_t c = c0; c <= c1; ++c) {
        if (c + kAhead <= c1)
            fetch(c + kAhead);
        const uint64_t e = row[c];
        if (e < 2)
            continue;
        if (e >= TILE_ENTRY_BLACK) {
            for (uint32_t g = 0; g < n; ++g)
                words[g][c - c0] = 0xFFFFFFFFu;
            continue;
        }
        const uint32_t* tile = TileEntryPointer(e);
        for (uint32_t g = 0; g < n; ++g)
            words[g][c - c0] |= orTileWords(tile, first[g], last[g]);
    }
    const uint32_t head = (x0 & 31) ? TailMask(x0 & 31) : 0xFFFFFFFFu;
    const uint32_t tail = (x1 & 31) != 31 ? ~TailMask((x1 & 31) + 1) : 0xFFFFFFFFu;
    for (uint32_t g = 0; g < n; ++g) {
        words[g][0] &= head;
        words[g][c1 - c0] &= tail;
    }
}

void GetRowWordsShiftedTPicture(const TPicture* picture, uint32_t y, uint32_t x0, uint32_t x1,
                                int16_t* offsets, uint32_t* words, int32_t shift)
{
    if (shift < 0)
        GetRowWordsShiftedLeftTPicture(picture, y, x0, x1, offsets, words,
                                       static_cast<uint32_t>(-shift));
    else if (shift > 0)
        GetRowWordsShiftedRightTPicture(picture, y, x0, x1, offsets, words,
                                        static_cast<uint32_t>(shift));
    else
        GetRowWordsTPicture(picture, y, x0, x1, offsets, words);
}

void GetRowWordsShiftedRightTPicture(const TPicture* picture, uint32_t y, uint32_t x0, uint32_t x1,
                                     int16_t* offsets, uint32_t* words, uint32_t d)
{
    if (x0 > x1 || d == 0 || d > 31) {
        if (offsets)
            *offsets = -1;
        return;
    }
    const uint64_t* row = picture->rowTable[y >> 5];
    const uint32_t k = y & 31;
    const int64_t c0 = x0 >> 5;
    const uint32_t n = static_cast<uint32_t>(((uint64_t(x1) + d) >> 5) - c0 + 1);
    uint32_t carry = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = pixelOrderWord(row, k, c0 + i, x0, x1);
        words[i] = SwapBytes32((v >> d) | carry);
        carry = v << (32 - d);
    }
    if (offsets)
        ListNonZeroWordOffsets(words, offsets, n);
}

void GetRowWordsShiftedLeftTPicture(const TPicture* picture, uint32_t y, uint32_t x0, uint32_t x1,
                                    int16_t* offsets, uint32_t* words, uint32_t d)
{
    if (x0 > x1 || d == 0 || d > 31 || d > x0) {
        if (offsets)
            *offsets = -1;
        return;
    }
    const uint64_t* row = picture->rowTable[y >> 5];
    const uint32_t k = y & 31;
    const int64_t c0 = x0 >> 5;
    const uint32_t n = static_cast<uint32_t>(((x1 - d) >> 5) - c0 + 1);
    uint32_t next = pixelOrderWord(row, k, c0, x0, x1);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = next;
        next = pixelOrderWord(row, k, c0 + i + 1, x0, x1);
        words[i] = SwapBytes32((v << d) | (next >> (32 - d)));
    }
    if (offsets)
        ListNonZeroWordOffsets(words, offsets, n);
}

// Stores or ORs row words; the word of the last tile column is cut to the
// picture's width so that no pixel lands outside it.
static int storeRowWords(TPicture* picture, uint32_t y, uint32_t t, const uint32_t* words,
                         uint32_t n, bool orInto)
{
    uint64_t* row = picture->rowTable[y >> 5];
    const uint32_t k = y & 31;
    const uint32_t edgeMask = TPictureEdgeColumnMask(picture);
    auto wordAt = [&](uint32_t i) {
        return t + i + 1 == picture->tileColumns ? words[i] & edgeMask : words[i];
    };
    auto needsTile = [&](uint64_t e, uint32_t w) {
        if (TileEntryTile(e))
            return false;
        if (orInto)
            return w != 0 && TileEntryWhite(e);
        return w != (TileEntryBlack(e) ? 0xFFFFFFFFu : 0u);
    };
    uint64_t needed = 0;
    for (uint32_t i = 0; i < n; ++i)
        needed += needsTile(row[t + i], wordAt(i));
    TileReserve reserve;
    if (!ReserveTPictureTiles(picture, needed, &reserve))
        return rastReportError(RAST_OUT_OF_MEMORY, "AllocTPictureTile");
    NoteTPictureRows(picture, y, y);
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t& e = row[t + i];
        const uint32_t w = wordAt(i);
        if (needsTile(e, w)) {
            uint32_t* tile = TakeReservedTile(&reserve);
            FillTileWords(tile, TileEntryBlack(e) ? -1 : 0);
            e = TileEntryFromPointer(tile) | (e & 1);
        }
        if (!TileEntryTile(e))
            continue;
        uint32_t* tile = TileEntryPointer(e);
        tile[k] = orInto ? tile[k] | w : w;
    }
    ReleaseReservedTiles(picture, &reserve);
    return 1;
}

int PutRowWordsTPicture(TPicture* picture, uint32_t y, uint32_t t, const uint32_t* words,
                        uint32_t n)
{
    return storeRowWords(picture, y, t, words, n, false);
}

int OrRowWordsTPicture(TPicture* picture, uint32_t y, uint32_t t, const uint32_t* words, uint32_t n)
{
    return storeRowWords(picture, y, t, words, n, true);
}

const uint32_t* MaskRowWordsTPicture(const TPicture* picture, uint32_t y, uint32_t t,
                                     const uint32_t* masks, uint32_t* accumulators)
{
    const uint64_t* row = picture->rowTable[y >> 5];
    const uint32_t k = y & 31;
    for (; *masks; ++masks, ++accumulators, ++t)
        *accumulators |= *masks & entryWord(row[t], k);
    return masks;
}

uint32_t MaskRowWordTPicture(const TPicture* picture, uint32_t y, uint32_t t, uint32_t mask,
                             uint32_t* accumulator)
{
    const uint32_t w = entryWord(picture->rowTable[y >> 5][t], y & 31);
    if (w == 0)
        return 0;
    *accumulator |= mask & w;
    return *accumulator;
}

void ListNonZeroWordOffsets(const uint32_t* words, int16_t* offsets, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        if (words[i])
            *offsets++ = static_cast<int16_t>(4 * i);
    *offsets = -1;
}

// ---------------------------------------------------------------------------
// Pixel search

int FindClosestBlackPixelTPicture(const TPicture* picture, int32_t x, int32_t y, int32_t* outX,
                                  int32_t* outY)
{
    int32_t* sline = alloc_sline(static_cast<int32_t>(picture->columns));
    if (!sline)
        return 0;
    // Squared distances exceed 32 bits past about 46,000 pixels and, for a
    // point far outside a large picture, 64 bits: they are kept in 128.
    using Distance = unsigned __int128;
    Distance best = ~Distance(0);
    bool found = false;
    const int64_t px = x, py = y;
    for (uint32_t row = 0; row < picture->rows; ++row) {
        const int64_t dy = int64_t(row) - py;
        const Distance dy2 = Distance(dy < 0 ? -dy : dy) * Distance(dy < 0 ? -dy : dy);
        if (dy2 >= best) {
            if (dy > 0)
                break; // every later row is further still
            continue;
        }
        ReadSlineTPicture(picture, row, sline, 0, picture->columns - 1, nullptr);
        for (const int32_t* r = sline; r[0] != -1; r += 2) {
            int64_t cx;
            if (r[0] >= px)
                cx = r[0];
            else if (r[1] - 1 <= px)
                cx = r[1] - 1;
            else
                cx = px;
            const int64_t dx = cx - px;
            const Distance adx = Distance(dx < 0 ? -dx : dx);
            const Distance d = dy2 + adx * adx;
            if (d < best) {
                best = d;
                *outX = static_cast<int32_t>(cx);
                *outY = static_cast<int32_t>(row);
                found = true;
            }
            if (r[0] >= px)
                break;
        }
    }
    free_sline(sline);
    return found ? 1 : 0;
}

int TPicturePixelIsWhite(const TPicture* picture, uint32_t x, uint32_t y)
{
    return (entryWord(picture->rowTable[y >> 5][x >> 5], y & 31) & RunMask(x & 31, 1)) ? 0 : 1;
}
