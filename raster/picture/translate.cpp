// Translation and shifting.
//
//   TranslateTPicture, TranslateLeftTPicture, TranslateRightTPicture,
//   TranslateUpTPicture, TranslateDownTPicture
//   ShiftLeftTPicture, ShiftRightTPicture, ShiftUpTPicture, ShiftDownTPicture
//   ShiftTileLeftInto, ShiftTileRightInto, ShiftTileUpInto, ShiftTileDownInto
//   CropTPicture, CropCopyTPicture
//
// A move by n pixels is a move of whole directory entries by n / 32 tiles,
// which touches no pixel, and a shift by the remaining n % 32 pixels, which
// moves the pixels of every tile into its neighbour word by word.
//
// The shift visits each line of entries starting at the receiving end. An
// entry passes the pixels it pushes over its edge to the neighbour visited
// before it (N) and is fed by the one visited after it (F). A uniform entry
// becomes a tile exactly when its content stops being uniform, which is when
// F differs from it (or, for black, when there is no F and white comes in
// from beyond the grid); so whenever an entry passes pixels to N, N is
// already a tile. Since that rule looks only at entries not yet visited, the
// number of new tiles is known before the shift starts, and a whole
// translation (horizontal shift, vertical shift, entry moves, edge clipping)
// takes its tiles first and then cannot fail.
//
// Pixels beyond the picture's width and height in its edge tiles are kept
// white: a move right or down clips the last tile column or row afterwards,
// so content that leaves the picture is gone for good.
//
// Cost: one pass over the directory to count, then only the non-uniform
// tiles are touched, a word at a time; whole-tile moves are memmoves of
// directory rows.
#include "raster/picture/translate.h"

#include "platform/vector_memory.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/tile_ops.h"

#include <cstdlib>
#include <cstring>

namespace {

enum Direction { kLeft, kRight, kUp, kDown };
enum EntryClass { kWhite, kBlack, kTile };

inline int entryClass(uint64_t e)
{
    return TileEntryWhite(e) ? kWhite : TileEntryBlack(e) ? kBlack : kTile;
}

// The entry that feeds (r, c) in a shift in direction d; false at the far
// end of the line, where white comes in from beyond the grid.
inline bool feeder(const TPicture* p, Direction d, uint32_t r, uint32_t c, uint32_t& fr,
                   uint32_t& fc)
{
    fr = r;
    fc = c;
    switch (d) {
    case kLeft: fc = c + 1; return fc < p->tileColumns;
    case kRight: fc = c - 1; return c > 0;
    case kUp: fr = r + 1; return fr < p->tileRows;
    case kDown: fr = r - 1; return r > 0;
    }
    return false;
}

// Class of entry (r, c) once the picture is shifted in direction d.
int classAfterShift(const TPicture* p, Direction d, uint32_t r, uint32_t c)
{
    const int u = entryClass(p->rowTable[r][c]);
    if (u == kTile)
        return kTile;
    uint32_t fr, fc;
    if (!feeder(p, d, r, c, fr, fc))
        return u == kBlack ? kTile : kWhite;
    return entryClass(p->rowTable[fr][fc]) == u ? u : kTile;
}

// New tiles a shift in direction d needs; when `after` is set, counted on
// the picture as it will be after a first shift in direction `first`.
uint64_t shiftTileCount(const TPicture* p, Direction d, bool after, Direction first)
{
    auto cls = [&](uint32_t r, uint32_t c) {
        return after ? classAfterShift(p, first, r, c) : entryClass(p->rowTable[r][c]);
    };
    uint64_t n = 0;
    for (uint32_t r = 0; r < p->tileRows; ++r)
        for (uint32_t c = 0; c < p->tileColumns; ++c) {
            const int u = cls(r, c);
            if (u == kTile)
                continue;
            uint32_t fr, fc;
            if (!feeder(p, d, r, c, fr, fc))
                n += u == kBlack;
            else
                n += cls(fr, fc) != u;
        }
    return n;
}

uint32_t* takeFilledTile(TileReserve* reserve, uint32_t word)
{
    uint32_t* t = TakeReservedTile(reserve);
    for (int k = 0; k < 32; ++k)
        t[k] = word;
    return t;
}

void shiftHorizontal(TPicture* p, bool left, uint32_t k, TileReserve* reserve)
{
    const uint32_t n = p->tileColumns;
    const uint32_t blackWord = left ? RunMask(0, 32 - k) : RunMask(k, 32 - k);
    const uint32_t edgeMask = left ? RunMask(32 - k, k) : RunMask(0, k); // what N receives
    for (uint32_t r = 0; r < p->tileRows; ++r) {
        uint64_t* e = p->rowTable[r];
        for (uint32_t s = 0; s < n; ++s) {
            const uint32_t i = left ? s : n - 1 - s;
            const bool hasN = s > 0, hasF = s + 1 < n;
            const uint32_t ni = left ? i - 1 : i + 1, fi = left ? i + 1 : i - 1;
            const uint64_t v = e[i];
            if (TileEntryTile(v)) {
                uint32_t* t = TileEntryPointer(v);
                if (hasN)
                    (left ? ShiftTileLeftInto : ShiftTileRightInto)(t, TileEntryPointer(e[ni]), k);
                else
                    (left ? ShiftTileLeft : ShiftTileRight)(t, k);
            } else if (TileEntryBlack(v)) {
                if (hasN && !TileEntryBlack(e[ni])) {
                    uint32_t* nt = TileEntryPointer(e[ni]);
                    for (int w = 0; w < 32; ++w)
                        nt[w] |= edgeMask;
                }
                if (!(hasF && TileEntryBlack(e[fi])))
                    e[i] = TileEntryFromPointer(takeFilledTile(reserve, blackWord));
            } else if (hasF && !TileEntryWhite(e[fi])) {
                e[i] = TileEntryFromPointer(takeFilledTile(reserve, 0));
            }
        }
    }
}

void shiftVertical(TPicture* p, bool up, uint32_t k, TileReserve* reserve)
{
    const uint32_t n = p->tileRows;
    for (uint32_t s = 0; s < n; ++s) {
        const uint32_t i = up ? s : n - 1 - s;
        const bool hasN = s > 0, hasF = s + 1 < n;
        uint64_t* e = p->rowTable[i];
        uint64_t* en = hasN ? p->rowTable[up ? i - 1 : i + 1] : nullptr;
        const uint64_t* ef = hasF ? p->rowTable[up ? i + 1 : i - 1] : nullptr;
        for (uint32_t c = 0; c < p->tileColumns; ++c) {
            const uint64_t v = e[c];
            if (TileEntryTile(v)) {
                uint32_t* t = TileEntryPointer(v);
                if (hasN)
                    (up ? ShiftTileUpInto : ShiftTileDownInto)(t, TileEntryPointer(en[c]), k);
                else
                    (up ? ShiftTileUp : ShiftTileDown)(t, k);
            } else if (TileEntryBlack(v)) {
                if (hasN && !TileEntryBlack(en[c])) {
                    uint32_t* nt = TileEntryPointer(en[c]);
                    std::memset(nt + (up ? 32 - k : 0), 0xFF, k * sizeof(uint32_t));
                }
                if (!(hasF && TileEntryBlack(ef[c]))) {
                    uint32_t* t = takeFilledTile(reserve, 0xFFFFFFFFu);
                    std::memset(t + (up ? 32 - k : 0), 0, k * sizeof(uint32_t));
                    e[c] = TileEntryFromPointer(t);
                }
            } else if (hasF && !TileEntryWhite(ef[c])) {
                e[c] = TileEntryFromPointer(takeFilledTile(reserve, 0));
            }
        }
    }
}

inline void freeEntryTile(TPicture* p, uint64_t e)
{
    if (TileEntryTile(e))
        FreeTileBlock(p, TileEntryPointer(e));
}

// Moves every directory row's entries by k < tileColumns places.
void moveEntriesHorizontal(TPicture* p, bool left, uint32_t k)
{
    const uint32_t n = p->tileColumns;
    for (uint32_t r = 0; r < p->tileRows; ++r) {
        uint64_t* e = p->rowTable[r];
        if (left) {
            for (uint32_t c = 0; c < k; ++c)
                freeEntryTile(p, e[c]);
            std::memmove(e, e + k, (n - k) * sizeof(uint64_t));
            std::memset(e + n - k, 0, k * sizeof(uint64_t));
        } else {
            for (uint32_t c = n - k; c < n; ++c)
                freeEntryTile(p, e[c]);
            std::memmove(e + k, e, (n - k) * sizeof(uint64_t));
            std::memset(e, 0, k * sizeof(uint64_t));
        }
    }
}

// Moves whole directory rows by k < tileRows rows; the rows are contiguous.
void moveEntriesVertical(TPicture* p, bool up, uint32_t k)
{
    uint64_t* d = TPictureDirectory(p);
    const uint64_t tc = p->tileColumns, n = p->tileRows;
    const uint64_t moved = (n - k) * tc, dropped = uint64_t(k) * tc;
    uint64_t* gone = up ? d : d + moved;
    for (uint64_t i = 0; i < dropped; ++i)
        freeEntryTile(p, gone[i]);
    if (up) {
        std::memmove(d, d + dropped, moved * sizeof(uint64_t));
        std::memset(d + moved, 0, dropped * sizeof(uint64_t));
    } else {
        std::memmove(d + dropped, d, moved * sizeof(uint64_t));
        std::memset(d, 0, dropped * sizeof(uint64_t));
    }
}

// Tiles the edge clipping may need: one per partial edge entry that can
// hold uniform black after a move right or down.
uint64_t edgeTileBound(const TPicture* p, bool right, bool down)
{
    return (right && (p->columns & 31) ? p->tileRows : 0) +
           (down && (p->rows & 31) ? p->tileColumns : 0);
}

void clipEdgeEntry(TPicture* p, uint32_t r, uint32_t c, TileReserve* reserve)
{
    uint64_t& e = p->rowTable[r][c];
    if (TileEntryWhite(e))
        return;
    if (TileEntryBlack(e))
        e = TileEntryFromPointer(takeFilledTile(reserve, 0xFFFFFFFFu));
    ClipTileToTPicture(p, r, c, TileEntryPointer(e));
}

void clipEdges(TPicture* p, TileReserve* reserve)
{
    if (p->columns & 31)
        for (uint32_t r = 0; r < p->tileRows; ++r)
            clipEdgeEntry(p, r, p->tileColumns - 1, reserve);
    if (p->rows & 31)
        for (uint32_t c = 0; c < p->tileColumns; ++c)
            clipEdgeEntry(p, p->tileRows - 1, c, reserve);
}

int translate(TPicture* p, int64_t dx, int64_t dy, const char* context)
{
    if (TPictureRecordsUndo(p))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, context);
    const uint64_t ax = uint64_t(std::llabs(dx)), ay = uint64_t(std::llabs(dy));
    if (ax >= p->columns || ay >= p->rows) {
        ClearTPicture(p);
        return 1;
    }
    NoteTPictureChanged(p);
    const auto rh = uint32_t(ax % 32), kh = uint32_t(ax / 32);
    const auto rv = uint32_t(ay % 32), kv = uint32_t(ay / 32);
    const Direction h = dx < 0 ? kLeft : kRight, v = dy < 0 ? kUp : kDown;

    uint64_t need = edgeTileBound(p, dx > 0, dy > 0);
    if (rh)
        need += shiftTileCount(p, h, false, h);
    if (rv)
        need += shiftTileCount(p, v, rh != 0, h);
    TileReserve reserve;
    if (!ReserveTPictureTiles(p, need, &reserve))
        return rastReportError(RAST_OUT_OF_MEMORY, "AllocTPictureTile");

    // Moves in one direction per axis commute, so the shifts go first and
    // are counted on the directory as it stands.
    if (rh)
        shiftHorizontal(p, h == kLeft, rh, &reserve);
    if (rv)
        shiftVertical(p, v == kUp, rv, &reserve);
    if (kh)
        moveEntriesHorizontal(p, h == kLeft, kh);
    if (kv)
        moveEntriesVertical(p, v == kUp, kv);
    if (dx > 0 || dy > 0)
        clipEdges(p, &reserve);
    ReleaseReservedTiles(p, &reserve);
    return 1;
}

int shift(TPicture* p, int32_t dx, int32_t dy, uint32_t k, const char* context)
{
    if (k == 0 || k > 31)
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, context);
    return translate(p, dx, dy, context);
}

} // namespace

int TranslateTPicture(TPicture* picture, int32_t dx, int32_t dy)
{
    return translate(picture, dx, dy, "TranslateLeftTPicture");
}

int TranslateLeftTPicture(TPicture* picture, int32_t n)
{
    return translate(picture, -int64_t(n), 0, "TranslateLeftTPicture");
}

int TranslateRightTPicture(TPicture* picture, int32_t n)
{
    return translate(picture, n, 0, "TranslateRightTPicture");
}

int TranslateUpTPicture(TPicture* picture, int32_t n)
{
    return translate(picture, 0, -int64_t(n), "TranslateUpTPicture");
}

int TranslateDownTPicture(TPicture* picture, int32_t n)
{
    return translate(picture, 0, n, "TranslateDownTPicture");
}

int ShiftLeftTPicture(TPicture* picture, uint32_t k)
{
    return shift(picture, -int32_t(k & 31), 0, k, "ShiftLeftTPicture");
}

int ShiftRightTPicture(TPicture* picture, uint32_t k)
{
    return shift(picture, int32_t(k & 31), 0, k, "ShiftLeftTPicture");
}

int ShiftUpTPicture(TPicture* picture, uint32_t k)
{
    return shift(picture, 0, -int32_t(k & 31), k, "ShiftUpTPicture");
}

int ShiftDownTPicture(TPicture* picture, uint32_t k)
{
    return shift(picture, 0, int32_t(k & 31), k, "ShiftDownTPicture");
}

// Four words at a time in 16-byte vectors. The byte swap into pixel order
// is done with shifts and masks (two rounds), which plain SSE2 has, so the
// loops need no byte-shuffle instruction.
typedef uint32_t TileVector __attribute__((vector_size(16)));

inline TileVector swapBytes(TileVector v)
{
    const TileVector t = ((v << 8) & 0xFF00FF00u) | ((v >> 8) & 0x00FF00FFu);
    return (t << 16) | (t >> 16);
}

void ShiftTileLeftInto(uint32_t* tile, uint32_t* left, uint32_t k)
{
    for (int i = 0; i < 32; i += 4) {
        const TileVector v = swapBytes(loadVector<TileVector>(tile + i));
        storeVector(left + i, loadVector<TileVector>(left + i) | swapBytes(v >> (32 - k)));
        storeVector(tile + i, swapBytes(v << k));
    }
}

void ShiftTileRightInto(uint32_t* tile, uint32_t* right, uint32_t k)
{
    for (int i = 0; i < 32; i += 4) {
        const TileVector v = swapBytes(loadVector<TileVector>(tile + i));
        storeVector(right + i, loadVector<TileVector>(right + i) | swapBytes(v << (32 - k)));
        storeVector(tile + i, swapBytes(v >> k));
    }
}

void ShiftTileUpInto(uint32_t* tile, uint32_t* above, uint32_t k)
{
    std::memcpy(above + 32 - k, tile, k * sizeof(uint32_t));
    ShiftTileUp(tile, k);
}

void ShiftTileDownInto(uint32_t* tile, uint32_t* below, uint32_t k)
{
    std::memcpy(below, tile + 32 - k, k * sizeof(uint32_t));
    ShiftTileDown(tile, k);
}

TPicture* CropCopyTPicture(const TPicture* picture, uint32_t* xOffset, uint32_t* yOffset)
{
    uint32_t c0 = UINT32_MAX, r0 = UINT32_MAX, c1 = 0, r1 = 0;
    for (uint32_t r = 0; r < picture->tileRows; ++r)
        for (uint32_t c = 0; c < picture->tileColumns; ++c)
            if (!TileEntryWhite(picture->rowTable[r][c])) {
                c0 = c < c0 ? c : c0;
                r0 = r < r0 ? r : r0;
                c1 = c > c1 ? c : c1;
                r1 = r > r1 ? r : r1;
            }
    if (c0 == UINT32_MAX) {
        c0 = r0 = c1 = r1 = 0; // all white: one white tile
    }
    TPicture* cropped = AllocTPicture((r1 - r0 + 1) * 32, (c1 - c0 + 1) * 32);
    if (!cropped)
        return nullptr;
    cropped->columnDPI = picture->columnDPI;
    cropped->rowDPI = picture->rowDPI;
    uint64_t tiles = 0;
    for (uint32_t r = r0; r <= r1; ++r)
        for (uint32_t c = c0; c <= c1; ++c)
            tiles += TileEntryTile(picture->rowTable[r][c]);
    TileReserve reserve;
    if (!ReserveTPictureTiles(cropped, tiles, &reserve)) {
        FreeTPicture(cropped);
        rastReportError(RAST_OUT_OF_MEMORY, "CropTPicture");
        return nullptr;
    }
    for (uint32_t r = r0; r <= r1; ++r)
        for (uint32_t c = c0; c <= c1; ++c) {
            const uint64_t e = picture->rowTable[r][c];
            uint64_t& out = cropped->rowTable[r - r0][c - c0];
            if (TileEntryTile(e)) {
                uint32_t* t = TakeReservedTile(&reserve);
                CopyTileWords(TileEntryPointer(e), t);
                out = TileEntryFromPointer(t);
            } else {
                out = TileEntryWhite(e) ? TILE_ENTRY_WHITE : TILE_ENTRY_BLACK;
            }
        }
    ReleaseReservedTiles(cropped, &reserve);
    *xOffset = c0 * 32;
    *yOffset = r0 * 32;
    return cropped;
}

TPicture* CropTPicture(TPicture* picture, uint32_t* xOffset, uint32_t* yOffset)
{
    *xOffset = *yOffset = 0;
    if (picture->undoArray)
        return picture;
    // The kept tiles are copied into a new picture before the old one goes,
    // so a failure leaves the caller's picture as it was.
    uint32_t ox, oy;
    TPicture* cropped = CropCopyTPicture(picture, &ox, &oy);
    if (!cropped)
        return picture;
    *xOffset = ox;
    *yOffset = oy;
    FreeTPicture(picture);
    return cropped;
}
