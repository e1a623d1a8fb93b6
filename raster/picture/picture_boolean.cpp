// Boolean picture operations.
//
//   TPictureOrTPicture, TPictureAndTPicture, TPictureXorTPicture,
//   TPictureAndNotTPicture, TPictureEqualsTPictureAndTPicture, NotTPicture,
//   PackWhiteTPicture, PackBlackTPicture, TPictureIsAllWhite,
//   TPictureIsAllBlack, CombineCopyTPicture, TPictureOrTPictureTwice
//
// Method: each operation is a 3 x 3 table over the classes of the target
// and source entries (white, black, tile) giving a cell: keep the target,
// store a uniform value, or build a tile. A first pass over the directories
// counts the tiles the cells will need, which are then reserved; the
// second pass applies the cells and cannot fail. A target tile is changed
// in place when the entry owns it (no undo, or already recorded in this
// step); otherwise the old tile stays with the undo record and the result
// goes into a fresh tile.
//
// The three-picture AND and the copy-then-combine form write into a
// picture that is white beforehand: one pass computes each result tile
// from the two operand tiles, so a's tiles are not first copied only to be
// read again (two reads and one write per mixed tile, not four and two).
//
// Edge entries: a black result at an edge becomes a tile whose pixels
// beyond the picture are white, and tile results there are clipped, so a
// wider source or an inversion never puts black outside the picture.
#include "raster/picture/picture_boolean.h"

#include "platform/vector_memory.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/tpicture_undo.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

enum Cell : uint8_t {
    KEEP,
    WHITE,
    BLACK,
    TILE_OP,         // t op s
    INVERT_T,        // t inverted
    COPY_S,          // copy of s
    COPY_S_INVERTED, // copy of s, inverted
    BLACK_AND_NOT_S, // new black tile AND NOT s
    COPY_T,          // copy of t (three-picture AND only)
};

enum Class : int { W = 0, B = 1, T = 2 };

inline int classOf(uint64_t v)
{
    return v < 2 ? W : v >= TILE_ENTRY_BLACK ? B : T;
}

using Table = Cell[3][3]; // [target class][source class]

constexpr Table kOr = {{KEEP, BLACK, COPY_S}, {KEEP, KEEP, KEEP}, {KEEP, BLACK, TILE_OP}};
constexpr Table kAnd = {{KEEP, KEEP, KEEP}, {WHITE, KEEP, COPY_S}, {WHITE, KEEP, TILE_OP}};
constexpr Table kXor = {
    {KEEP, BLACK, COPY_S}, {KEEP, WHITE, COPY_S_INVERTED}, {KEEP, INVERT_T, TILE_OP}};
constexpr Table kAndNot = {
    {KEEP, KEEP, KEEP}, {KEEP, WHITE, BLACK_AND_NOT_S}, {KEEP, WHITE, TILE_OP}};

constexpr bool cellMakesTile(Cell cell, bool edge)
{
    return cell >= TILE_OP || (cell == BLACK && edge);
}

// Applies one cell to a target entry; tiles it needs come from the reserve.
template <typename TileOp>
void applyCell(TPicture* target, uint64_t& entry, bool edge, uint32_t r, uint32_t c, Cell cell,
               uint64_t sv, TileOp tileOp, TileReserve* reserve)
{
    const bool undo = TPictureRecordsUndo(target);
    const uint64_t tv = entry & ~uint64_t(1);
    const bool recorded = RecordTPictureEntry(target, &entry);
    const bool owned = TileEntryTile(tv) && !recorded;
    if (cellMakesTile(cell, edge)) {
        uint32_t* tile = owned ? TileEntryPointer(tv) : TakeReservedTile(reserve);
        switch (cell) {
        case TILE_OP:
            if (!owned)
                CopyTileWords(TileEntryPointer(tv), tile);
            tileOp(tile, TileEntryPointer(sv));
            break;
        case INVERT_T:
            if (!owned)
                CopyTileWords(TileEntryPointer(tv), tile);
            InvertTile(tile);
            break;
        case COPY_S: CopyTileWords(TileEntryPointer(sv), tile); break;
        case COPY_S_INVERTED:
            CopyTileWords(TileEntryPointer(sv), tile);
            InvertTile(tile);
            break;
        case BLACK_AND_NOT_S:
            FillTileWords(tile, -1);
            AndNotTile(tile, TileEntryPointer(sv));
            break;
        default: // BLACK at an edge
            FillTileWords(tile, -1);
            break;
        }
        if (edge)
            ClipTileToTPicture(target, r, c, tile);
        entry = TileEntryFromPointer(tile);
    } else {
        if (owned)
            FreeTileBlock(target, TileEntryPointer(tv));
        entry = cell == BLACK ? TILE_ENTRY_BLACK : TILE_ENTRY_WHITE;
    }
    if (undo)
        entry |= 1;
}

constexpr uint32_t kAhead = 24;            // entries: about DRAM latency ahead of the work
constexpr uint64_t kStreamedTiles = 32768; // 4 MiB of results: larger ones stream past the caches

// Class of an entry, marked or not, without a branch: W 0, B 1, T 2.
inline int classOfMarked(uint64_t v)
{
    return 2 * int(v >= 2) - int(v >= TILE_ENTRY_BLACK);
}

// Asks for the two cache lines of an entry's tile; a uniform entry asks
// for its own line, which is at hand, rather than taking a branch.
inline void prefetchEntry(const uint64_t* e)
{
    const uint64_t v = *e;
    const char* p = TileEntryTile(v) ? reinterpret_cast<const char*>(TileEntryPointer(v))
                                     : reinterpret_cast<const char*>(e);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
}

// Edge flags of a picture: the last tile column and row are edges when the
// size is not a multiple of 32 there.
struct Edges {
    uint32_t lastRow, lastColumn;
    bool rowEdge, columnEdge;
    explicit Edges(const TPicture* p)
        : lastRow(p->tileRows - 1), lastColumn(p->tileColumns - 1), rowEdge(p->rows & 31),
          columnEdge(p->columns & 31)
    {}
    bool at(uint32_t r, uint32_t c) const
    {
        return (rowEdge && r == lastRow) || (columnEdge && c == lastColumn);
    }
    // The column that is an edge in every row, or none.
    uint32_t edgeColumn() const { return columnEdge ? lastColumn : UINT32_MAX; }
};

// Tiles a table's cells take, [target class][source class]: bit 0 away
// from the edges, bit 1 at an edge; an owned target tile takes none.
struct TileNeeds {
    uint8_t bits[3][3];
    explicit constexpr TileNeeds(const Table& table) : bits{}
    {
        for (int t = 0; t < 3; ++t)
            for (int s = 0; s < 3; ++s)
                bits[t][s] =
                    uint8_t((table[t][s] != KEEP && cellMakesTile(table[t][s], false)) |
                            (table[t][s] != KEEP && cellMakesTile(table[t][s], true)) << 1);
    }
};

// Walks the common area kAhead entries in front of the work, across rows,
// so that the tiles of the next row's first entries are on their way too.
struct Lookahead {
    uint64_t* const* trows;
    uint64_t* const* srows; // null: one picture
    uint32_t rows, cols;
    void at(uint32_t r, uint32_t c) const
    {
        c += kAhead;
        if (c >= cols) {
            c -= cols;
            if (++r >= rows || c >= cols)
                return;
        }
        prefetchEntry(trows[r] + c);
        if (srows)
            prefetchEntry(srows[r] + c);
    }
};

// Marks the tile rows of a watched target where some cell is not KEEP, and
// those of a watched source handed over (mode 1) where it is not white.
void noteCombinedRows(const TPicture* target, const TPicture* source, int32_t mode,
                      const Table& table, uint32_t rows, uint32_t cols)
{
    if (mode != 0)
        NoteTPictureNonWhiteRows(source);
    if (!target->changes)
        return;
    // Where a white source keeps every target (OR, XOR, AND-NOT), only the
    // source is looked at; white on both sides keeps in every table. Four
    // such entries, a sparse source's common case, are passed over at once.
    const uint64_t any = table[B][W] == KEEP && table[T][W] == KEEP ? 0 : ~uint64_t(0);
    for (uint32_t r = 0; r < rows; ++r) {
        const uint64_t* trow = target->rowTable[r];
        const uint64_t* srow = source->rowTable[r];
        for (uint32_t c = 0; c < cols; ++c) {
            if (c + 4 <= cols && (((trow[c] | trow[c + 1] | trow[c + 2] | trow[c + 3]) & any) |
                                  srow[c] | srow[c + 1] | srow[c + 2] | srow[c + 3]) < 2) {
                c += 3;
                continue;
            }
            if (table[classOfMarked(trow[c])][classOfMarked(srow[c])] != KEEP) {
                NoteTPictureTileRows(target, r, r);
                break;
            }
        }
    }
}

// Cells of a table as a mask, bit 3 * target class + source class.
template <typename Pick>
constexpr uint32_t cellsWhere(const Table& table, Pick pick)
{
    uint32_t mask = 0;
    for (int t = 0; t < 3; ++t)
        for (int s = 0; s < 3; ++s)
            mask |= uint32_t(pick(table[t][s], t, s)) << (3 * t + s);
    return mask;
}

// Writes x OP y into a fresh tile, with streaming stores when the result
// is larger than the caches (its lines are written whole, so reading them
// in first would only cost bandwidth).
template <typename Logic>
inline void combineTileInto(uint32_t* out, const uint32_t* x, const uint32_t* y, Logic logic,
                            bool stream)
{
    using tile_detail::load;
#if defined(__SSE2__)
    if (stream) {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            const tile_detail::Vec v = logic(load(x, i), load(y, i));
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + 4 * i), __m128i(v));
        }
        return;
    }
#endif
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        tile_detail::store(out, i, logic(load(x, i), load(y, i)));
}

// The cells of a table that make a tile away from the edges, and those that
// store a uniform value there, as masks (bit 3 * target class + source
// class). Every tile cell is logic(words of t, words of s) with a uniform
// entry read as a constant tile: white OR s is a copy of s, black XOR s
// its inversion, black AND NOT s the inversion too, and so on.
template <const Table& kTable>
struct InsideCells {
    static constexpr uint32_t tiles =
        cellsWhere(kTable, [](Cell c, int, int) { return c != KEEP && cellMakesTile(c, false); });
    static constexpr uint32_t uniforms =
        cellsWhere(kTable, [](Cell c, int, int) { return c != KEEP && !cellMakesTile(c, false); });
    static constexpr uint32_t fresh = cellsWhere(
        kTable, [](Cell c, int t, int) { return c != KEEP && cellMakesTile(c, false) && t != T; });
};

// The classes of up to 64 entries of a directory row as bit sets (bit i
// for entry i), marked or not: white, black, and tile where neither.
// Entries past the count read as white. Four entries a step, without a
// branch: dense drawings mix the classes too finely for prediction.
struct ClassPlanes {
    uint64_t white, black;
    uint64_t tile() const { return ~(white | black); }
};

inline ClassPlanes classPlanes(const uint64_t* e, uint32_t n)
{
    ClassPlanes p{0, 0};
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi32(1), ones = _mm_set1_epi32(-1);
    for (; i + 4 <= n; i += 4) {
        const __m128 x = _mm_castsi128_ps(loadVector<__m128i>(e + i));
        const __m128 y = _mm_castsi128_ps(loadVector<__m128i>(e + i + 2));
        // The low and the high halves of the four entries.
        const __m128i lo = _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i hi = _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i white =
            _mm_cmpeq_epi32(_mm_or_si128(_mm_andnot_si128(one, lo), hi), _mm_setzero_si128());
        const __m128i black =
            _mm_and_si128(_mm_cmpeq_epi32(hi, ones), _mm_cmpeq_epi32(_mm_or_si128(lo, one), ones));
        p.white |= uint64_t(_mm_movemask_ps(_mm_castsi128_ps(white))) << i;
        p.black |= uint64_t(_mm_movemask_ps(_mm_castsi128_ps(black))) << i;
    }
#endif
    for (; i < n; ++i) {
        p.white |= uint64_t(e[i] < 2) << i;
        p.black |= uint64_t(e[i] >= TILE_ENTRY_BLACK) << i;
    }
    if (n < 64)
        p.white |= ~uint64_t(0) << n;
    return p;
}

// The entries whose pair of classes is among `cells` (bit 3 * target class
// + source class); white on both sides is in no table's cells.
inline uint64_t pairsIn(uint32_t cells, const ClassPlanes& t, const ClassPlanes& s)
{
    const uint64_t tc[3] = {t.white, t.black, t.tile()}, sc[3] = {s.white, s.black, s.tile()};
    uint64_t in = 0;
#pragma GCC unroll 9
    for (int i = 0; i < 9; ++i)
        if ((cells >> i) & 1)
            in |= tc[i / 3] & sc[i % 3];
    return in;
}

// Tiles the cells of entries from .. to - 1 of a row take: bit 3 * target
// class + source class of `mask` says whether a cell takes one.
inline uint64_t countRowNeeds(const uint64_t* trow, const uint64_t* srow, uint32_t from,
                              uint32_t to, uint32_t mask)
{
    uint64_t needed = 0;
    for (uint32_t c = from; c < to; c += 64) {
        const uint32_t n = std::min(64u, to - c);
        needed += uint64_t(
            std::popcount(pairsIn(mask, classPlanes(trow + c, n), classPlanes(srow + c, n))));
    }
    return needed;
}

// The inside cells of up to 64 entries of a row, for a target without
// undo, as bit sets: those that make a tile, those of them on a uniform
// target (which take a fresh tile: a tile of the target's own is changed in
// place), and those that store a uniform value.
struct WordCells {
    uint64_t tiles, fresh, uniforms;
};

template <const Table& kTable>
inline WordCells insideCells(const uint64_t* trow, const uint64_t* srow, uint32_t n)
{
    using Cells = InsideCells<kTable>;
    const ClassPlanes t = classPlanes(trow, n), s = classPlanes(srow, n);
    return {pairsIn(Cells::tiles, t, s), pairsIn(Cells::fresh, t, s),
            pairsIn(Cells::uniforms, t, s)};
}

// One row of an operation on a target without undo that leaves its source
// alone, away from the bottom edge, 64 entries at a time: their tile cells
// on the target's own tiles, changed in place, then those that take a fresh
// tile (written past the caches when `stream`: its lines are written whole,
// so reading them in first would only cost bandwidth), each in one loop
// without a branch per entry; then their uniform cells. The tiles of every
// entry up to kAheadEntries in front of the work are asked for, those the
// work skips included, so that the target's and the source's tiles come in
// as two whole streams: read with gaps, they came more slowly than whole.
// The edge column, if the row has one, goes through applyCell, which clips.
template <const Table& kTable, typename Logic, typename TileOp>
void combinePlainRow(TPicture* target, uint32_t r, uint64_t* trow, const uint64_t* srow,
                     uint32_t within, uint32_t cols, Logic logic, TileOp tileOp, bool stream,
                     TileReserve* reserve)
{
    constexpr uint32_t kAheadEntries = 24;
    uint32_t asked = 0;
    auto askUpTo = [&](uint32_t c) {
        for (const uint32_t end = std::min(within, c + kAheadEntries); asked < end; ++asked) {
            prefetchEntry(trow + asked);
            prefetchEntry(srow + asked);
        }
    };
    for (uint32_t from = 0; from < within; from += 64) {
        const WordCells cells =
            insideCells<kTable>(trow + from, srow + from, std::min(64u, within - from));
        // An owned tile keeps its entry, undo mark included.
        for (uint64_t b = cells.tiles & ~cells.fresh; b; b &= b - 1) {
            const uint32_t c = from + uint32_t(std::countr_zero(b));
            askUpTo(c);
            uint32_t* tile = TileEntryPointer(trow[c]);
            combineTileInto(tile, tile, TileEntryWords(srow[c]), logic, false);
        }
        for (uint64_t b = cells.fresh; b; b &= b - 1) {
            const uint32_t c = from + uint32_t(std::countr_zero(b));
            askUpTo(c);
            uint32_t* tile = TakeReservedTile(reserve);
            combineTileInto(tile, TileEntryWords(trow[c]), TileEntryWords(srow[c]), logic, stream);
            trow[c] = TileEntryFromPointer(tile);
        }
        for (uint64_t b = cells.uniforms; b; b &= b - 1) {
            const uint32_t c = from + uint32_t(std::countr_zero(b));
            const Cell cell = kTable[classOf(trow[c])][classOf(srow[c])];
            if (TileEntryTile(trow[c]))
                FreeTileBlock(target, TileEntryPointer(trow[c]));
            trow[c] = cell == BLACK ? TILE_ENTRY_BLACK : TILE_ENTRY_WHITE;
        }
    }
    for (uint32_t c = within; c < cols; ++c) {
        const uint64_t sv = srow[c] & ~uint64_t(1);
        const Cell cell = kTable[classOf(trow[c] & ~uint64_t(1))][classOf(sv)];
        if (cell != KEEP)
            applyCell(target, trow[c], true, r, c, cell, sv, tileOp, reserve);
    }
}

template <const Table& table, typename Logic>
int combine(TPicture* target, TPicture* source, int32_t mode, Logic logic, const char* context)
{
    auto tileOp = [logic](uint32_t* t, const uint32_t* s) {
        combineTileInto(t, t, s, logic, false);
    };
    if (mode != 0 && TPictureRecordsUndo(source))
        return rastReportError(RAST_OPERAND_RECORDS_UNDO, context);
    if (mode != 0 && target == source)
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, context); // would empty its own result
    const uint32_t rows = std::min(target->tileRows, source->tileRows);
    const uint32_t cols = std::min(target->tileColumns, source->tileColumns);
    const bool undo = TPictureRecordsUndo(target);
    const Edges edges(target);
    const TileNeeds needs(table);
    const uint32_t edgeColumn = edges.edgeColumn();

    // Without undo a target tile is owned and takes none, so a cell's need
    // is one bit of a mask (fixed when compiling away from the edges); under
    // undo it depends on the entry's mark too.
    uint32_t atEdge = 0;
    for (int t = 0; t < 3; ++t)
        for (int s = 0; s < 3; ++s) {
            const bool owned = t == T && !undo;
            atEdge |= uint32_t((needs.bits[t][s] >> 1) && !owned) << (3 * t + s);
        }
    // Rows away from the bottom edge of a target without undo, whose source
    // stays, the common case: combinePlainRow.
    const uint32_t plainRows = undo || mode != 0 ? 0
                               : edges.rowEdge   ? std::min(rows, edges.lastRow)
                                                 : rows;
    const uint32_t within = std::min(cols, edgeColumn);
    uint64_t needed = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint64_t* trow = target->rowTable[r];
        const uint64_t* srow = source->rowTable[r];
        const bool rowEdge = edges.rowEdge && r == edges.lastRow;
        if (!undo) {
            needed += rowEdge ? countRowNeeds(trow, srow, 0, within, atEdge)
                              : countRowNeeds(trow, srow, 0, within, InsideCells<table>::fresh);
            needed += countRowNeeds(trow, srow, within, cols, atEdge);
            continue;
        }
        for (uint32_t c = 0; c < cols; ++c) {
            const uint64_t t = trow[c];
            const int ct = classOfMarked(t);
            const bool edge = rowEdge | (c == edgeColumn);
            const bool owned = ct == T && (t & 1);
            needed += ((needs.bits[ct][classOfMarked(srow[c])] >> edge) & 1) & !owned;
        }
    }
    TileReserve reserve;
    if (!ReserveTPictureTiles(target, needed, &reserve))
        return rastReportError(RAST_OUT_OF_MEMORY, context);
    if (target->changes || (mode != 0 && source->changes)) [[unlikely]]
        noteCombinedRows(target, source, mode, table, rows, cols);

    // Over more entries than the caches hold tiles, fresh tiles would not
    // stay in them anyway.
    const bool stream = uint64_t(rows) * cols > kStreamedTiles;
    for (uint32_t r = 0; r < plainRows; ++r)
        combinePlainRow<table>(target, r, target->rowTable[r], source->rowTable[r], within, cols,
                               logic, tileOp, stream, &reserve);
    if (stream)
        StreamedTileWordsDone();
    for (uint32_t r = plainRows; r < rows; ++r) {
        uint64_t* trow = target->rowTable[r];
        uint64_t* srow = source->rowTable[r];
        for (uint32_t c = 0; c < cols; ++c) {
            const uint64_t t = trow[c];
            if ((t | srow[c]) < 2 && mode == 0)
                continue; // both white: nothing to do
            const uint64_t sv = srow[c] & ~uint64_t(1);
            const Cell cell = table[classOf(t & ~uint64_t(1))][classOf(sv)];
            const bool edge = edges.at(r, c);
            if (cell == TILE_OP && !edge && (!undo || (t & 1))) {
                tileOp(TileEntryPointer(t), TileEntryPointer(sv)); // in place
            } else if (cell == COPY_S && !edge && !undo) {
                uint32_t* tile = TakeReservedTile(&reserve);
                CopyTileWords(TileEntryPointer(sv), tile);
                trow[c] = TileEntryFromPointer(tile);
            } else if (cell != KEEP) {
                applyCell(target, trow[c], edge, r, c, cell, sv, tileOp, &reserve);
            }
            if (mode != 0) {
                if (TileEntryTile(sv))
                    FreeTileBlock(source, TileEntryPointer(sv));
                srow[c] = TILE_ENTRY_WHITE;
            }
        }
    }
    ReleaseReservedTiles(target, &reserve);
    return 1;
}

// Three-picture form: result := a OP b in one pass, reading each operand
// tile once and writing each result tile once, instead of copying a and
// combining b into the copy. The table is read as [a class][b class]; KEEP
// stores a's entry. Every tile cell is x OP y over the entries' words (a
// uniform entry reads as a constant tile), which gives the copies and
// inversions of the two-picture tables too: white OR y = y, black XOR y =
// NOT y, x XOR black = NOT x. Rows and columns run over the common area of
// result and a; beyond b, a's entries are copied (copyBeyondB) or the
// area is left alone. Cells whose result is white leave the result's entry
// as it is: the result is all white beforehand. Tile results at the
// result's edges are clipped, as the two-picture operations clip theirs.
template <typename Logic>
int combineInto(TPicture* result, const TPicture* a, const TPicture* b, const Table& table,
                Logic logic, bool copyBeyondB, const char* context)
{
    uint32_t rows = std::min(result->tileRows, a->tileRows);
    uint32_t cols = std::min(result->tileColumns, a->tileColumns);
    const uint32_t bRows = std::min(rows, b->tileRows), bCols = std::min(cols, b->tileColumns);
    if (!copyBeyondB) {
        rows = bRows;
        cols = bCols;
    }
    const Edges edges(result);
    const uint32_t edgeColumn = edges.edgeColumn();

    // Tiles each cell takes, [a class][b class]: bit 0 away from the edges,
    // bit 1 at an edge; keeping a's entry takes one for a tile, and for
    // black at an edge.
    constexpr uint8_t kKeepNeeds[3] = {0, 2, 3};
    uint8_t needs[3][3];
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            const Cell cell = table[x][y];
            needs[x][y] =
                cell == KEEP ? kKeepNeeds[x]
                             : uint8_t(cellMakesTile(cell, false) | cellMakesTile(cell, true) << 1);
        }
    uint64_t needed = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint64_t* arow = a->rowTable[r];
        const uint64_t* brow = r < bRows ? b->rowTable[r] : nullptr;
        const uint32_t within = brow ? bCols : 0;
        const bool rowEdge = edges.rowEdge && r == edges.lastRow;
        for (uint32_t c = 0; c < cols; ++c) {
            const int ca = classOfMarked(arow[c]);
            const uint8_t n = c < within ? needs[ca][classOfMarked(brow[c])] : kKeepNeeds[ca];
            needed += (n >> (rowEdge | (c == edgeColumn))) & 1;
        }
    }
    TileReserve reserve;
    if (!ReserveTPictureTiles(result, needed, &reserve))
        return rastReportError(RAST_OUT_OF_MEMORY, context);
    if (rows > 0)
        NoteTPictureTileRows(result, 0, rows - 1);

    const bool stream = needed > kStreamedTiles;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint64_t* arow = a->rowTable[r];
        const uint64_t* brow = r < bRows ? b->rowTable[r] : nullptr;
        const uint32_t within = brow ? bCols : 0;
        uint64_t* out = result->rowTable[r];
        const bool rowEdge = edges.rowEdge && r == edges.lastRow;
        // Tiles are asked for ahead along the row and into the next one.
        const uint64_t* nextA = r + 1 < rows ? a->rowTable[r + 1] : nullptr;
        const uint64_t* nextB = r + 1 < bRows ? b->rowTable[r + 1] : nullptr;
        for (uint32_t c = 0; c < cols; ++c) {
            const uint32_t ahead = c + kAhead;
            if (ahead < cols) {
                prefetchEntry(arow + ahead);
                if (ahead < within)
                    prefetchEntry(brow + ahead);
            } else if (nextA && ahead - cols < cols) {
                prefetchEntry(nextA + (ahead - cols));
                if (nextB && ahead - cols < bCols)
                    prefetchEntry(nextB + (ahead - cols));
            }
            const uint64_t x = arow[c] & ~uint64_t(1);
            const uint64_t y = c < within ? brow[c] & ~uint64_t(1) : TILE_ENTRY_WHITE;
            const Cell cell = c < within ? table[classOf(x)][classOf(y)] : KEEP;
            const bool edge = rowEdge | (c == edgeColumn);
            uint64_t value = TILE_ENTRY_BLACK;
            uint32_t* tile = nullptr;
            if (cell == KEEP ? TileEntryWhite(x) : cell == WHITE) {
                continue;
            } else if (cell == KEEP ? TileEntryBlack(x) : cell == BLACK) {
                if (edge) {
                    tile = TakeReservedTile(&reserve);
                    FillTileWords(tile, -1);
                }
            } else {
                tile = TakeReservedTile(&reserve);
                if (cell == KEEP) {
                    if (stream)
                        StreamTileWords(TileEntryPointer(x), tile);
                    else
                        CopyTileWords(TileEntryPointer(x), tile);
                } else {
                    combineTileInto(tile, TileEntryWords(x), TileEntryWords(y), logic, stream);
                }
            }
            if (tile) {
                if (edge) {
                    if (stream)
                        StreamedTileWordsDone(); // the clip reads what was streamed
                    ClipTileToTPicture(result, r, c, tile);
                }
                value = TileEntryFromPointer(tile);
            }
            if (TileEntryTile(out[c]))
                FreeTileBlock(result, TileEntryPointer(out[c]));
            out[c] = value;
        }
    }
    if (stream)
        StreamedTileWordsDone();
    ReleaseReservedTiles(result, &reserve);
    return 1;
}

using Vec = tile_detail::Vec;
constexpr auto kOrLogic = [](Vec x, Vec y) { return x | y; };
constexpr auto kAndLogic = [](Vec x, Vec y) { return x & y; };
constexpr auto kXorLogic = [](Vec x, Vec y) { return x ^ y; };
constexpr auto kAndNotLogic = [](Vec x, Vec y) { return x & ~y; };

// ORs a source tile into two targets' tiles at once: the source's words
// are loaded once for both. Streaming is asked for fresh tiles only, whose
// targets were white: the source's words are written as they are.
inline void orTileTwiceInto(uint32_t* out1, const uint32_t* x1, uint32_t* out2, const uint32_t* x2,
                            const uint32_t* y, bool stream)
{
    using tile_detail::load;
#if defined(__SSE2__)
    if (stream) {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            const __m128i v = __m128i(load(y, i));
            _mm_stream_si128(reinterpret_cast<__m128i*>(out1 + 4 * i), v);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out2 + 4 * i), v);
        }
        return;
    }
#endif
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        const tile_detail::Vec v = load(y, i);
        tile_detail::store(out1, i, load(x1, i) | v);
        tile_detail::store(out2, i, load(x2, i) | v);
    }
}

// One target of the two-target OR: its picture, directory row, reserve.
struct OrTarget {
    TPicture* picture;
    uint64_t* row;
    TileReserve* reserve;

    // The tile an OR cell at entry c writes: a fresh one on a white entry,
    // the entry's own otherwise.
    uint32_t* out(uint32_t c, bool fresh) const
    {
        return fresh ? TakeReservedTile(reserve) : TileEntryPointer(row[c]);
    }

    // Entries `uniforms` turn black, giving their tiles back.
    void blacken(uint64_t uniforms, uint32_t from) const
    {
        for (uint64_t b = uniforms; b; b &= b - 1) {
            const uint32_t c = from + uint32_t(std::countr_zero(b));
            if (TileEntryTile(row[c]))
                FreeTileBlock(picture, TileEntryPointer(row[c]));
            row[c] = TILE_ENTRY_BLACK;
        }
    }
};

// A row of the two-target OR away from the bottom edge, 64 entries at a
// time as combinePlainRow does one target's: entries where both targets
// take the source tile read it once; then those where only one does; then
// the black ones. The edge column goes through applyCell, which clips.
void orTwiceRow(const OrTarget& t1, const OrTarget& t2, uint32_t r, const uint64_t* srow,
                uint32_t within, uint32_t cols, bool stream)
{
    using Cells = InsideCells<kOr>;
    constexpr uint32_t kAheadEntries = 24;
    uint32_t asked = 0;
    auto askUpTo = [&](uint32_t c, bool targets) {
        for (const uint32_t end = std::min(within, c + kAheadEntries); asked < end; ++asked) {
            if (targets) {
                prefetchEntry(t1.row + asked);
                prefetchEntry(t2.row + asked);
            }
            prefetchEntry(srow + asked);
        }
    };
    for (uint32_t from = 0; from < within; from += 64) {
        const uint32_t n = std::min(64u, within - from);
        const ClassPlanes s = classPlanes(srow + from, n);
        const ClassPlanes p1 = classPlanes(t1.row + from, n), p2 = classPlanes(t2.row + from, n);
        if (!~(p1.white & p2.white)) {
            // Both targets white across these entries (what the pick of an
            // object into an empty selection meets): each source tile goes
            // into two fresh tiles, with only its own words asked for
            // ahead, and each black entry is copied.
            for (uint64_t b = s.tile(); b; b &= b - 1) {
                const uint32_t c = from + uint32_t(std::countr_zero(b));
                askUpTo(c, false);
                uint32_t *o1 = t1.out(c, true), *o2 = t2.out(c, true);
                orTileTwiceInto(o1, TileEntryWords(t1.row[c]), o2, TileEntryWords(t2.row[c]),
                                TileEntryWords(srow[c]), stream);
                t1.row[c] = TileEntryFromPointer(o1);
                t2.row[c] = TileEntryFromPointer(o2);
            }
            t1.blacken(s.black, from);
            t2.blacken(s.black, from);
            continue;
        }
        const uint64_t tiles1 = pairsIn(Cells::tiles, p1, s), tiles2 = pairsIn(Cells::tiles, p2, s);
        const uint64_t fresh1 = pairsIn(Cells::fresh, p1, s), fresh2 = pairsIn(Cells::fresh, p2, s);
        for (uint64_t b = tiles1 & tiles2; b; b &= b - 1) {
            const uint32_t i = uint32_t(std::countr_zero(b)), c = from + i;
            askUpTo(c, true);
            const bool f1 = (fresh1 >> i) & 1, f2 = (fresh2 >> i) & 1;
            uint32_t *o1 = t1.out(c, f1), *o2 = t2.out(c, f2);
            orTileTwiceInto(o1, TileEntryWords(t1.row[c]), o2, TileEntryWords(t2.row[c]),
                            TileEntryWords(srow[c]), stream && f1 && f2);
            if (f1)
                t1.row[c] = TileEntryFromPointer(o1);
            if (f2)
                t2.row[c] = TileEntryFromPointer(o2);
        }
        for (const OrTarget* t : {&t1, &t2}) {
            const uint64_t tiles = t == &t1 ? tiles1 & ~tiles2 : tiles2 & ~tiles1;
            const uint64_t fresh = t == &t1 ? fresh1 : fresh2;
            for (uint64_t b = tiles; b; b &= b - 1) {
                const uint32_t i = uint32_t(std::countr_zero(b)), c = from + i;
                askUpTo(c, true);
                const bool f = (fresh >> i) & 1;
                uint32_t* o = t->out(c, f);
                combineTileInto(o, TileEntryWords(t->row[c]), TileEntryWords(srow[c]), kOrLogic,
                                stream && f);
                if (f)
                    t->row[c] = TileEntryFromPointer(o);
            }
        }
        t1.blacken(pairsIn(Cells::uniforms, p1, s), from);
        t2.blacken(pairsIn(Cells::uniforms, p2, s), from);
    }
    auto orTile = [](uint32_t* t, const uint32_t* s) { combineTileInto(t, t, s, kOrLogic, false); };
    for (uint32_t c = within; c < cols; ++c) {
        const uint64_t sv = srow[c] & ~uint64_t(1);
        for (const OrTarget* t : {&t1, &t2}) {
            const Cell cell = kOr[classOf(t->row[c] & ~uint64_t(1))][classOf(sv)];
            if (cell != KEEP)
                applyCell(t->picture, t->row[c], true, r, c, cell, sv, orTile, t->reserve);
        }
    }
}

} // namespace

int TPictureOrTPicture(TPicture* target, TPicture* source, int32_t mode)
{
    return combine<kOr>(target, source, mode, kOrLogic, "TPictureOrTPicture");
}

int TPictureAndTPicture(TPicture* target, TPicture* source, int32_t mode)
{
    return combine<kAnd>(target, source, mode, kAndLogic, "TPictureAndTPicture");
}

int TPictureXorTPicture(TPicture* target, TPicture* source, int32_t mode)
{
    return combine<kXor>(target, source, mode, kXorLogic, "TPictureXorTPicture");
}

int TPictureAndNotTPicture(TPicture* target, TPicture* source, int32_t mode)
{
    return combine<kAndNot>(target, source, mode, kAndNotLogic, "TPictureAndNotTPicture");
}

int TPictureOrTPictureTwice(TPicture* first, TPicture* second, TPicture* source)
{
    static constexpr const char* kContext = "TPictureOrTPictureTwice";
    if (first == second || TPictureRecordsUndo(first) || TPictureRecordsUndo(second) ||
        first->rows != second->rows || first->columns != second->columns)
        return TPictureOrTPicture(first, source, 0) && TPictureOrTPicture(second, source, 0);
    const uint32_t rows = std::min(first->tileRows, source->tileRows);
    const uint32_t cols = std::min(first->tileColumns, source->tileColumns);
    const Edges edges(first);
    const uint32_t within = std::min(cols, edges.edgeColumn());
    const uint32_t plainRows = edges.rowEdge ? std::min(rows, edges.lastRow) : rows;

    // The tiles each target takes, as TPictureOrTPicture counts them
    // without undo; both are reserved before anything changes.
    const TileNeeds needs(kOr);
    uint32_t atEdge = 0;
    for (int t = 0; t < 3; ++t)
        for (int s = 0; s < 3; ++s)
            atEdge |= uint32_t((needs.bits[t][s] >> 1) && t != T) << (3 * t + s);
    uint64_t needed1 = 0, needed2 = 0;
    auto count = [&](const uint64_t* row1, const uint64_t* row2, const uint64_t* srow,
                     uint32_t from, uint32_t to, uint32_t mask) {
        for (uint32_t c = from; c < to; c += 64) { // the source's classes read once for both
            const uint32_t n = std::min(64u, to - c);
            const ClassPlanes s = classPlanes(srow + c, n);
            needed1 += uint64_t(std::popcount(pairsIn(mask, classPlanes(row1 + c, n), s)));
            needed2 += uint64_t(std::popcount(pairsIn(mask, classPlanes(row2 + c, n), s)));
        }
    };
    for (uint32_t r = 0; r < rows; ++r) {
        const uint64_t *row1 = first->rowTable[r], *row2 = second->rowTable[r];
        const uint64_t* srow = source->rowTable[r];
        count(row1, row2, srow, 0, within, r < plainRows ? InsideCells<kOr>::fresh : atEdge);
        count(row1, row2, srow, within, cols, atEdge);
    }
    TileReserve reserve1, reserve2;
    if (!ReserveTPictureTiles(first, needed1, &reserve1))
        return rastReportError(RAST_OUT_OF_MEMORY, kContext);
    if (!ReserveTPictureTiles(second, needed2, &reserve2)) {
        ReleaseReservedTiles(first, &reserve1);
        return rastReportError(RAST_OUT_OF_MEMORY, kContext);
    }
    for (TPicture* target : {first, second})
        if (target->changes) [[unlikely]]
            noteCombinedRows(target, source, 0, kOr, rows, cols);

    const bool stream = uint64_t(rows) * cols > kStreamedTiles;
    for (uint32_t r = 0; r < plainRows; ++r)
        orTwiceRow({first, first->rowTable[r], &reserve1}, {second, second->rowTable[r], &reserve2},
                   r, source->rowTable[r], within, cols, stream);
    if (stream)
        StreamedTileWordsDone();
    auto orTile = [](uint32_t* t, const uint32_t* s) { combineTileInto(t, t, s, kOrLogic, false); };
    for (uint32_t r = plainRows; r < rows; ++r) // the bottom edge row
        for (uint32_t c = 0; c < cols; ++c) {
            const uint64_t sv = source->rowTable[r][c] & ~uint64_t(1);
            for (auto [target, reserve] :
                 {std::pair{first, &reserve1}, std::pair{second, &reserve2}}) {
                uint64_t& entry = target->rowTable[r][c];
                const Cell cell = kOr[classOf(entry & ~uint64_t(1))][classOf(sv)];
                if (cell != KEEP)
                    applyCell(target, entry, edges.at(r, c), r, c, cell, sv, orTile, reserve);
            }
        }
    ReleaseReservedTiles(first, &reserve1);
    ReleaseReservedTiles(second, &reserve2);
    return 1;
}

int TPictureEqualsTPictureAndTPicture(TPicture* result, const TPicture* a, const TPicture* b)
{
    static constexpr const char* kContext = "TPictureEqualsTPictureAndTPicture";
    if (TPictureRecordsUndo(result))
        return rastReportError(RAST_OPERAND_RECORDS_UNDO, kContext);
    return combineInto(result, a, b, kAnd, kAndLogic, false, kContext);
}

TPicture* CombineCopyTPicture(const TPicture* a, const TPicture* b, TPictureOperation operation)
{
    static constexpr const char* kContext = "CombineCopyTPicture";
    TPicture* result = AllocSameTPicture(a);
    if (!result)
        return nullptr;
    int done = 0;
    switch (operation) {
    case TPictureOperation::OR:
        done = combineInto(result, a, b, kOr, kOrLogic, true, kContext);
        break;
    case TPictureOperation::AND:
        done = combineInto(result, a, b, kAnd, kAndLogic, true, kContext);
        break;
    case TPictureOperation::XOR:
        done = combineInto(result, a, b, kXor, kXorLogic, true, kContext);
        break;
    case TPictureOperation::AND_NOT:
        done = combineInto(result, a, b, kAndNot, kAndNotLogic, true, kContext);
        break;
    }
    if (!done) {
        FreeTPicture(result);
        return nullptr;
    }
    return result;
}

int NotTPicture(TPicture* picture)
{
    const bool undo = TPictureRecordsUndo(picture);
    const Edges edges(picture);
    uint64_t needed = 0;
    for (uint32_t r = 0; r < picture->tileRows; ++r)
        for (uint32_t c = 0; c < picture->tileColumns; ++c) {
            const uint64_t e = picture->rowTable[r][c];
            if (TileEntryWhite(e))
                needed += edges.at(r, c);
            else if (TileEntryTile(e))
                needed += undo && !(e & 1);
        }
    TileReserve reserve;
    if (!ReserveTPictureTiles(picture, needed, &reserve))
        return rastReportError(RAST_OUT_OF_MEMORY, "NotTPicture");
    NoteTPictureChanged(picture);
    auto noOp = [](uint32_t*, const uint32_t*) {};
    const Lookahead ahead{picture->rowTable, nullptr, picture->tileRows, picture->tileColumns};
    for (uint32_t r = 0; r < picture->tileRows; ++r) {
        uint64_t* row = picture->rowTable[r];
        for (uint32_t c = 0; c < picture->tileColumns; ++c) {
            const uint64_t e = row[c];
            ahead.at(r, c);
            const bool edge = edges.at(r, c);
            if (!undo && !edge) { // the common case: by value, or in place
                if (TileEntryWhite(e))
                    row[c] = TILE_ENTRY_BLACK;
                else if (TileEntryBlack(e))
                    row[c] = TILE_ENTRY_WHITE;
                else
                    InvertTile(TileEntryPointer(e));
                continue;
            }
            const Cell cell = TileEntryWhite(e) ? BLACK : TileEntryBlack(e) ? WHITE : INVERT_T;
            applyCell(picture, row[c], edge, r, c, cell, 0, noOp, &reserve);
        }
    }
    ReleaseReservedTiles(picture, &reserve);
    return 1;
}

static uint32_t pack(TPicture* picture, bool black)
{
    uint64_t* e = TPictureDirectory(picture);
    for (uint32_t i = 0; i < picture->tileCount; ++i) {
        if (!TileEntryTile(e[i]))
            continue;
        uint32_t* tile = TileEntryPointer(e[i]);
        if (black ? !TileIsBlack(tile) : !TileIsWhite(tile))
            continue;
        const uint64_t mark = e[i] & 1;
        FreeTileBlock(picture, tile);
        e[i] = (black ? TILE_ENTRY_BLACK : TILE_ENTRY_WHITE) | mark;
    }
    return picture->tileCount;
}

uint32_t PackWhiteTPicture(TPicture* picture)
{
    return pack(picture, false);
}

uint32_t PackBlackTPicture(TPicture* picture)
{
    return pack(picture, true);
}

int TPictureIsAllWhite(TPicture* picture)
{
    PackWhiteTPicture(picture);
    const uint64_t* e = TPictureDirectory(picture);
    for (uint32_t i = 0; i < picture->tileCount; ++i)
        if (!TileEntryWhite(e[i]))
            return 0;
    return 1;
}

int TPictureIsAllBlack(TPicture* picture)
{
    PackBlackTPicture(picture);
    const uint32_t edgeMask = TPictureEdgeColumnMask(picture);
    for (uint32_t r = 0; r < picture->tileRows; ++r)
        for (uint32_t c = 0; c < picture->tileColumns; ++c) {
            const uint64_t e = picture->rowTable[r][c];
            if (TileEntryBlack(e))
                continue;
            // An edge tile is black when every pixel inside the picture is.
            if (!TileEntryTile(e) || !TPictureEntryIsEdge(picture, r, c))
                return 0;
            const uint32_t mask = c + 1 == picture->tileColumns ? edgeMask : 0xFFFFFFFFu;
            const uint32_t words = r + 1 == picture->tileRows ? TPictureEdgeRowCount(picture) : 32;
            const uint32_t* tile = TileEntryPointer(e);
            for (uint32_t k = 0; k < words; ++k)
                if ((tile[k] & mask) != mask)
                    return 0;
        }
    return 1;
}
