// Scaling.
//
//   ScaleTPicture, ScaleTPictureWindow, DisplayTPictureAsLines,
//   EmitLineDrawRow, BuildByteShrinkTables, FreeScaleBuffers
//
// Every target row is made from a group of source rows (one row, or the OR
// of several when reducing vertically) by one of three horizontal rules:
//
//   enlarge  the row's runs are stretched: [b, e) -> [b F / 32768, e F / 32768),
//            F = trunc(32768 x sx), in 64-bit products so that no row width
//            overflows (a window: rounded, [a + (b - x0) A, a + (e - x0) A),
//            rows combined by a vertical reduction from column trunc(x0))
//   equal    the row's words are copied (moved to the target start column)
//   reduce   the row's bytes are ORed onto the target pixels they map to
//
// Horizontal reduction places each source byte k by the target interval
// [h_k, h_k + g) it covers: g = 8 span / columns with span = trunc((columns
// - 1) / step) + 1 and h summed from 0 in single precision: that sum, its
// rounding included, defines the positions. Beyond 131,072 source columns
// it drifts by whole pixels and at last stops advancing, so wider rows take
// h_k = 8k span / columns in 64-bit integers. The r bits of the byte land
// on the r target pixels that end at trunc(h_k + g) (see scale.h), which
// puts the first bytes of a row before its first pixel and may put a last
// pixel past the row: those pixels are clamped to the first and the last
// target column. Within a byte the pixels land on consecutive target
// pixels, each one step or none from the one before: a byte position is
// described by its first target pixel and a 7-bit pattern of those steps.
// A constant 128 x 256 table gives, per pattern and byte value, the OR-ed
// target bits (first target pixel in the top bit), which are ORed into the
// target row with one 16-bit placement. The per-byte tables are sized to
// the row; zero words are skipped. When every byte lands on one target
// pixel (reductions by about 8 or more), the bits of a word's four bytes are
// gathered in a register and placed with one 16-bit placement.
//
// Vertical rules: enlarging repeats source row trunc(i ry) (or, for a
// window, trunc(y0 + i hy)) for target row i; reducing ORs source rows
// trunc(p) .. trunc(p + step) with p = i step (y0 + i hy for a window),
// so neighbouring target rows share their boundary row. Positions are
// computed from i directly rather than accumulated, so they do not drift
// over long pictures.
//
// Fast paths of ScaleTPicture, same results. By exactly 2 both ways the
// result is made a target tile at a time, straight into its directory:
// reducing (when the byte tables place every pixel as the exact reduction
// would) makes a tile from 2 x 2 source tiles and the first row of the two
// below, enlarging makes 2 x 2 tiles from one source tile; uniform source
// entries are decided by value, and the pixel work is done on 16-byte
// vectors of tile words (three-row ORs, pairs ORed or pixels doubled across
// by shifts and masks). Reducing by exactly 4 or 8 both ways works a target
// tile row at a time, reading each source tile once; enlarging across by
// exactly 2, 4 or 8 widens bytes by table instead of stretching runs. Those
// and the general rule fill the new picture a tile row at a time
// (tile_row_writer.h).
//
// Cost on an A0 drawing at 400 dpi (13,200 x 18,700, 60% of the tiles
// mixed): below Leptonica's time for the OR reductions by 2 and 4 and for
// the replication by 2 (bench/README.md).
#include "raster/picture/scale.h"

#include "platform/vector_memory.h"
#include "raster/picture/bitmap_string.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/sline.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/tile_row_writer.h"
#include "raster/picture/toolbox_memory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Rows up to this width are placed with the single precision accumulation
// of the byte rule; wider ones exactly (see the notes).
constexpr uint32_t kSinglePrecisionColumns = 131072;

// kReducedBit[r][i]: which of the r bits a byte is reduced to takes its
// pixel i; bit j is the OR of pixels floor(8j / r) .. floor(8(j + 1) / r) - 1.
constexpr auto kReducedBit = [] {
    std::array<std::array<uint8_t, 8>, 9> t{};
    for (uint32_t r = 1; r <= 8; ++r)
        for (uint32_t j = 0; j < r; ++j)
            for (uint32_t i = 8 * j / r; i < 8 * (j + 1) / r; ++i)
                t[r][i] = uint8_t(j);
    return t;
}();

// reduce[pattern][byte]: bit j of the pattern says that pixel j + 1 of the
// byte lands one target pixel after pixel j.
constexpr std::array<std::array<uint8_t, 256>, 128> makeReduceTable()
{
    std::array<std::array<uint8_t, 256>, 128> t{};
    for (uint32_t pattern = 0; pattern < 128; ++pattern)
        for (uint32_t c = 0; c < 256; ++c) {
            uint32_t d = 0, v = 0;
            for (uint32_t j = 0; j < 8; ++j) {
                if (j > 0 && (pattern >> (j - 1) & 1))
                    ++d;
                if (c & (0x80u >> j))
                    v |= 0x80u >> d;
            }
            t[pattern][c] = static_cast<uint8_t>(v);
        }
    return t;
}

// Built at start-up: the table is too large for every compiler's constant evaluator.
const auto kReduce = makeReduceTable();

struct Scratch {
    void* block = nullptr;
    uint64_t bytes = 0;
};

// The scale scratch buffers: source words, target words, two slines and the
// two shrink tables (first target pixel and step pattern per source byte).
Scratch gSourceWords, gTargetWords, gSourceSline, gTargetSline, gShrinkFirst, gShrinkPattern,
    gRowLists, gReducedRow, gShrinkWordTable, gGroupWords;
// 1, 2 or 3 when the tables describe an exact reduction by 2, 4 or 8 (each
// source word then fills whole target bytes); 0 otherwise.
uint32_t gShrinkPower;
// Every byte lands on a single target pixel (reductions by 8 or more) and
// the pixels of each word's bytes lie within 16 of the byte boundary
// before its first: a word is then placed at once, by gShrinkWordTable:
// per source word, 16 entries of 16 bits, the target bits its four bytes
// set for each choice of bytes that are not zero (bit i of the index for
// byte i), the first bit at the byte boundary before the first byte's pixel.
bool gShrinkWordWise;

// A source byte reduced 2:1 (4 bits), 4:1 (2 bits) and 8:1 (1 bit).
const auto kBy2 = [] {
    std::array<uint8_t, 256> t{};
    for (uint32_t c = 0; c < 256; ++c)
        t[c] = uint8_t(kReduce[0x2A][c] >> 4);
    return t;
}();
const auto kBy4 = [] {
    std::array<uint8_t, 256> t{};
    for (uint32_t c = 0; c < 256; ++c)
        t[c] = uint8_t(kReduce[0x08][c] >> 6);
    return t;
}();

void* ensure(Scratch& s, uint64_t bytes, const char* context)
{
    if (s.bytes >= bytes)
        return s.block;
    ToolboxFree(s.block);
    s.block = ToolboxAlloc(bytes);
    s.bytes = s.block ? bytes : 0;
    if (!s.block)
        rastReportError(RAST_OUT_OF_MEMORY, context);
    return s.block;
}

void release(Scratch& s)
{
    ToolboxFree(s.block);
    s = Scratch{};
}

// Bit i set for each byte i of the word (in memory order) that is not zero.
inline uint32_t nonZeroBytes(uint32_t x)
{
    if constexpr (std::endian::native == std::endian::little) {
        // The top bit of each byte set where the byte is not zero, then the
        // four top bits gathered by one product whose terms do not overlap.
        const uint32_t top = (((x & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | x) & 0x80808080u;
        return ((top >> 7) * 0x00204081u) >> 21 & 0xFu;
    } else {
        uint8_t b[4];
        std::memcpy(b, &x, 4);
        return uint32_t(b[0] != 0) | uint32_t(b[1] != 0) << 1 | uint32_t(b[2] != 0) << 2 |
               uint32_t(b[3] != 0) << 3;
    }
}

// Source bytes reduced into a target row of bytes (pixel order), which has
// one spare byte past the last target pixel.
void shrinkWords(const uint32_t* source, uint32_t words, uint8_t* target)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(source);
    if (gShrinkPower) {
        for (uint32_t w = 0; w < words; ++w) {
            if (source[w] == 0)
                continue;
            const uint8_t* b = bytes + 4 * w;
            if (gShrinkPower == 1) {
                target[2 * w] |= uint8_t(kBy2[b[0]] << 4 | kBy2[b[1]]);
                target[2 * w + 1] |= uint8_t(kBy2[b[2]] << 4 | kBy2[b[3]]);
            } else if (gShrinkPower == 2) {
                target[w] |=
                    uint8_t(kBy4[b[0]] << 6 | kBy4[b[1]] << 4 | kBy4[b[2]] << 2 | kBy4[b[3]]);
            } else {
                const uint32_t nibble =
                    (b[0] ? 8u : 0) | (b[1] ? 4u : 0) | (b[2] ? 2u : 0) | (b[3] ? 1u : 0);
                target[w >> 1] |= uint8_t(w & 1 ? nibble : nibble << 4);
            }
        }
        return;
    }
    const auto* first = static_cast<const uint32_t*>(gShrinkFirst.block);
    const auto* pattern = static_cast<const uint8_t*>(gShrinkPattern.block);
    if (gShrinkWordWise) {
        // The bits of the word's pixels looked up by which of its bytes are
        // not zero, and the two target bytes they fall in kept in a
        // register while the words that follow fall in them too: no test
        // per byte to guess wrong, and each byte is stored once instead of
        // once per word.
        const auto* table = static_cast<const uint16_t*>(gShrinkWordTable.block);
        uint32_t at = UINT32_MAX, held = 0; // held: target bytes at, at + 1
        const auto flush = [&] {
            if (at != UINT32_MAX) {
                target[at] |= static_cast<uint8_t>(held >> 8);
                target[at + 1] |= static_cast<uint8_t>(held);
            }
        };
        for (uint32_t w = 0; w < words; ++w) {
            const uint32_t x = source[w];
            if (x == 0)
                continue;
            const uint32_t v = table[16 * w + nonZeroBytes(x)];
            const uint32_t byte = first[4 * w] >> 3;
            if (byte == at) {
                held |= v;
            } else if (at != UINT32_MAX && byte == at + 1) {
                target[at] |= static_cast<uint8_t>(held >> 8);
                held = (held << 8 & 0xFF00u) | v;
                at = byte;
            } else {
                flush();
                held = v;
                at = byte;
            }
        }
        flush();
        return;
    }
    for (uint32_t w = 0; w < words; ++w) {
        if (source[w] == 0)
            continue;
        for (uint32_t k = 4 * w; k < 4 * w + 4; ++k) {
            const uint8_t c = bytes[k];
            if (c == 0)
                continue;
            const uint32_t t = first[k];
            const uint32_t v = uint32_t(kReduce[pattern[k]][c]) << (8 - (t & 7));
            target[t >> 3] |= static_cast<uint8_t>(v >> 8);
            target[(t >> 3) + 1] |= static_cast<uint8_t>(v);
        }
    }
}

// The OR of whole rows ya .. yb into cleared words, one per tile column.
// Row by row over the directory, visiting only the entries that are not
// white: the list of those is made once per tile row and kept for its 32
// rows (two lists, by the parity of the tile row, since a group of rows may
// cross a tile border). This is the hot loop of scaling a whole picture; it
// needs neither edge masks (pixels beyond the width are white) nor offset
// lists.
struct RowLists {
    uint32_t* columns[2]; // tile columns of the entries that are not white
    uint32_t count[2];
    uint32_t tileRow[2]; // UINT32_MAX: not made yet
};

void orRows(const TPicture* p, RowLists& lists, uint32_t ya, uint32_t yb, uint32_t* words)
{
    for (uint32_t y = ya; y <= yb; ++y) {
        const uint32_t r = y >> 5, slot = r & 1, k = y & 31;
        const uint64_t* row = p->rowTable[r];
        if (lists.tileRow[slot] != r) {
            uint32_t n = 0;
            for (uint32_t c = 0; c < p->tileColumns; ++c)
                if (row[c] >= 2)
                    lists.columns[slot][n++] = c;
            lists.count[slot] = n;
            lists.tileRow[slot] = r;
        }
        const uint32_t* columns = lists.columns[slot];
        for (uint32_t i = 0; i < lists.count[slot]; ++i) {
            const uint32_t c = columns[i];
            const uint64_t e = row[c];
            words[c] |= e >= TILE_ENTRY_BLACK ? 0xFFFFFFFFu : TileEntryPointer(e)[k];
        }
    }
}

// Each source byte widened 2, 4 or 8 times into the cleared target row
// (bytes in pixel order): the exact integer enlargements, without runs.
constexpr auto kWiden2 = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t c = 0; c < 256; ++c)
        for (uint32_t j = 0; j < 8; ++j)
            if (c & (0x80u >> j))
                t[c] |= uint16_t(0xC000u >> (2 * j));
    return t;
}();

// kWiden2 with its two bytes in memory order, for building whole words.
constexpr auto kWiden2Word = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t c = 0; c < 256; ++c)
        t[c] = uint32_t(kWiden2[c] >> 8) | uint32_t(kWiden2[c] & 0xFF) << 8;
    return t;
}();

void replicateWords(const uint32_t* source, uint32_t words, uint32_t factor, uint8_t* target)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(source);
    if (factor == 2) {
        auto* t = reinterpret_cast<uint32_t*>(target);
        for (uint32_t w = 0; w < words; ++w) {
            const uint32_t v = source[w];
            if (v == 0)
                continue;
            if (v == 0xFFFFFFFFu) {
                t[2 * w] = t[2 * w + 1] = v;
                continue;
            }
            const uint8_t* b = bytes + 4 * w;
            t[2 * w] = kWiden2Word[b[0]] | kWiden2Word[b[1]] << 16;
            t[2 * w + 1] = kWiden2Word[b[2]] | kWiden2Word[b[3]] << 16;
        }
        return;
    }
    for (uint32_t w = 0; w < words; ++w) {
        if (source[w] == 0)
            continue;
        for (uint32_t j = 0; j < 4; ++j) {
            const uint8_t c = bytes[4 * w + j];
            if (c == 0)
                continue;
            uint8_t* t = target + uint64_t(4 * w + j) * factor;
            const uint16_t v = kWiden2[c];
            if (factor == 2) {
                t[0] = uint8_t(v >> 8);
                t[1] = uint8_t(v);
            } else if (factor == 4) {
                const uint16_t hi = kWiden2[v >> 8], lo = kWiden2[v & 0xFF];
                t[0] = uint8_t(hi >> 8);
                t[1] = uint8_t(hi);
                t[2] = uint8_t(lo >> 8);
                t[3] = uint8_t(lo);
            } else {
                for (uint32_t k = 0; k < 8; ++k)
                    t[k] = c & (0x80u >> k) ? 0xFF : 0;
            }
        }
    }
}

// Runs [b, e) stretched to [b F / 32768, e F / 32768), cut to `limit`. The
// products are 64-bit: below 2^47 for any target row a picture can have.
void stretchRuns(const int32_t* source, int32_t* target, uint64_t F, int64_t limit)
{
    for (; source[0] != -1; source += 2) {
        const auto b = int64_t(uint64_t(source[0]) * F >> 15);
        const int64_t e = std::min(int64_t(uint64_t(source[1]) * F >> 15), limit);
        if (b >= e)
            continue;
        *target++ = int32_t(b);
        *target++ = int32_t(e);
    }
    target[0] = target[1] = -1;
}

LineSegmentCallback gSegmentCallback;
int32_t gSegmentRow;
std::vector<int32_t> gRunBuffer; // kept between calls

typedef uint32_t Words4 __attribute__((vector_size(16)));

// 32 words reduced 4:1 across, four at a time in 16-byte vectors: the words
// are put in pixel order (pixel 0 in the top bit), each group of 4 pixels
// ORed into its first bit, and those bits packed into the top 8 bits of the
// result, in pixel order.
void packPixelQuads(const uint32_t* words, uint32_t* packed)
{
    for (int i = 0; i < 32; i += 4) {
        const Words4 v = loadVector<Words4>(words + i);
        const Words4 t = ((v << 8) & 0xFF00FF00u) | ((v >> 8) & 0x00FF00FFu);
        Words4 y = (t << 16) | (t >> 16); // byte swap: pixel order
        y = (y | (y << 1) | (y << 2) | (y << 3)) & 0x88888888u;
        y = (y | (y << 3)) & 0xC0C0C0C0u;
        y = (y | (y << 6)) & 0xF000F000u;
        y = (y | (y << 12)) & 0xFF000000u;
        storeVector(packed + i, y);
    }
}

// Reduction by F = 4 or 8 in both directions, a target tile row at a time
// and, within it, a source tile column at a time: the 32 F + 1 source words
// of the column (F tile rows and the first row below them) are gathered,
// target row t ORs words F t .. F t + F (the vertical rule), and the OR is
// reduced across into target byte c (F = 4) or half of byte c / 2 (F = 8). Columns whose entries are all
// white cost one test each; each tile is read once, in one piece. Same
// result as the row by row rule.
template <uint32_t F>
bool reduceByPowerOfTwo(const TPicture* p, TPicture* result)
{
    TileRowWriter writer;
    if (!BeginTileRowWriter(&writer, result))
        return false;
    const uint32_t H = p->rows, tileRows = p->tileRows;
    uint32_t column[32 * F + 1];
    bool ok = true;
    for (uint32_t R = 0; R < result->tileRows; ++R) {
        const uint32_t firstTarget = 32 * R;
        const uint64_t r0 = uint64_t(R) * F; // first source tile row
        if (uint64_t(firstTarget) * F >= H)
            break;
        uint32_t* rows = TileRowWriterRow(&writer, firstTarget); // the whole tile row
        if (!(ok = rows != nullptr))
            break;
        const uint32_t stride = writer.stride;
        for (uint32_t c = 0; c < p->tileColumns; ++c) {
            if (c + 4 < p->tileColumns) // tiles come from memory a few columns ahead
                for (uint32_t j = 0; j < F && r0 + j < tileRows; ++j) {
                    const uint64_t e = p->rowTable[r0 + j][c + 4];
                    if (TileEntryTile(e)) {
                        __builtin_prefetch(TileEntryPointer(e));
                        __builtin_prefetch(TileEntryPointer(e) + 16);
                    }
                }
            uint64_t entries[F + 1];
            uint64_t any = 0;
            for (uint32_t j = 0; j <= F; ++j) {
                entries[j] = r0 + j < tileRows ? p->rowTable[r0 + j][c] : 0;
                any |= entries[j] >= 2;
            }
            if (!any)
                continue;
            for (uint32_t j = 0; j < F; ++j) {
                const uint64_t e = entries[j];
                uint32_t* to = column + 32 * j;
                if (e < 2)
                    std::memset(to, 0, 32 * sizeof(uint32_t));
                else if (e >= TILE_ENTRY_BLACK)
                    std::memset(to, 0xFF, 32 * sizeof(uint32_t));
                else
                    std::memcpy(to, TileEntryPointer(e), 32 * sizeof(uint32_t));
            }
            const uint64_t below = entries[F];
            column[32 * F] = below < 2                   ? 0
                             : below >= TILE_ENTRY_BLACK ? 0xFFFFFFFFu
                                                         : *TileEntryPointer(below);
            alignas(16) uint32_t ored[32];
            for (uint32_t t = 0; t < 32; ++t) {
                uint32_t v = column[F * t];
#pragma GCC unroll 8
                for (uint32_t k = 1; k <= F; ++k)
                    v |= column[F * t + k];
                ored[t] = v;
            }
            if constexpr (F == 4) {
                alignas(16) uint32_t packed[32];
                packPixelQuads(ored, packed);
                for (uint32_t t = 0; t < 32; ++t)
                    if (ored[t])
                        reinterpret_cast<uint8_t*>(rows + uint64_t(t) * stride)[c] =
                            uint8_t(packed[t] >> 24);
                continue;
            }
            for (uint32_t t = 0; t < 32; ++t) {
                const uint32_t v = ored[t];
                if (v == 0)
                    continue;
                const auto* b = reinterpret_cast<const uint8_t*>(&v);
                auto* row = reinterpret_cast<uint8_t*>(rows + uint64_t(t) * stride);
                const uint32_t nibble =
                    (b[0] ? 8u : 0) | (b[1] ? 4u : 0) | (b[2] ? 2u : 0) | (b[3] ? 1u : 0);
                row[c >> 1] |= uint8_t(c & 1 ? nibble : nibble << 4); // F = 8
            }
        }
    }
    return EndTileRowWriter(&writer) && ok;
}

// The words a directory entry stands for: its tile, or a constant tile of
// its colour.
alignas(64) constexpr uint32_t kWhiteWords[32] = {};
alignas(64) constexpr auto kBlackWords = [] {
    std::array<uint32_t, 32> t{};
    t.fill(0xFFFFFFFFu);
    return t;
}();

const uint32_t* entryWords(uint64_t e)
{
    return TileEntryTile(e)    ? TileEntryPointer(e)
           : TileEntryBlack(e) ? kBlackWords.data()
                               : kWhiteWords;
}

// Gives entry (R, C) of a new, all-white picture the 32 words: all white
// leaves the entry white, all black makes it black, anything else is copied
// into a tile. 0 with rast error 1 when no tile can be had.
//
// The tile by tile paths below need no clipping: the pixels of a source
// beyond its size are white (tpicture.h), and every target pixel beyond the
// result's size is made from those alone (by 2: target rows from trunc(H /
// 2) + 1 on read source rows from H + 1 on, and the same across; by 2 up:
// target rows from 2H and columns from 2W). So an edge tile is never all
// black either: it holds such a pixel.
int putTile(TPicture* p, uint32_t R, uint32_t C, const uint32_t* words)
{
    Words4 any = loadVector<Words4>(words), all = any;
    for (int i = 1; i < 8; ++i) {
        const Words4 v = loadVector<Words4>(words + 4 * i);
        any |= v;
        all &= v;
    }
    typedef uint64_t Lanes2 __attribute__((vector_size(16)));
    const Lanes2 a = Lanes2(any), b = Lanes2(all);
    if ((a[0] | a[1]) == 0)
        return 1;
    if ((b[0] & b[1]) == ~uint64_t(0)) {
        p->rowTable[R][C] = TILE_ENTRY_BLACK;
        return 1;
    }
    uint32_t* tile = AllocTileBlock(p);
    if (!tile)
        return rastReportError(RAST_OUT_OF_MEMORY, "ScaleTPicture");
    CopyTileWords(words, tile);
    p->rowTable[R][C] = TileEntryFromPointer(tile);
    return 1;
}

// Rows 2t .. 2t + 2 ORed for t = 0 .. 15 of one tile column: a tile, then
// `next` for row 32. Read as 64-bit lanes, each holding rows 2k and 2k + 1,
// a lane ORed with its own upper half and with the lane two rows on (an
// unaligned load) has target row k in its lower half.
void orRowTriples(const uint32_t* tile, uint32_t next, uint32_t* ored)
{
    typedef uint64_t Lanes2 __attribute__((vector_size(16)));
    Lanes2 v[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        Lanes2 q, on;
        std::memcpy(&q, tile + 4 * j, sizeof q);
        if (j < 7)
            std::memcpy(&on, tile + 4 * j + 2, sizeof on);
        else
            on = __builtin_shufflevector(q, Lanes2{next, 0}, 1, 2);
        v[j] = q | q >> 32 | on;
    }
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
        storeVector(ored + 4 * j,
                    __builtin_shufflevector(Words4(v[2 * j]), Words4(v[2 * j + 1]), 0, 2, 4, 6));
}

// Each pair of pixels of four words ORed into one pixel: the 16 results of
// a word in its low half, in tile-word order. Within each byte the pairs
// are ORed onto the pair's first pixel and the four bits gathered into the
// byte's high nibble; byte 1's nibble then joins byte 0's, byte 3's
// byte 2's, and bytes 0 and 2 are the two bytes of the result.
inline Words4 orPixelPairs(Words4 x)
{
    x = (x | x << 1) & 0xAAAAAAAAu;
    x = (x | x << 1) & 0xCCCCCCCCu;
    x = (x | x << 2) & 0xF0F0F0F0u;
    x |= x >> 12;
    return (x & 0xFFu) | ((x >> 8) & 0xFF00u);
}

// Target rows 0 .. 15 of a tile reduced by 2 from the source tiles `left`
// and `right` (source rows 0 .. 31) and the first words of the tiles below
// them (source row 32).
void reduceTileHalf(uint32_t* target, const uint32_t* left, const uint32_t* right,
                    uint32_t leftNext, uint32_t rightNext)
{
    alignas(16) uint32_t l[16], r[16];
    orRowTriples(left, leftNext, l);
    orRowTriples(right, rightNext, r);
    for (int m = 0; m < 4; ++m)
        storeVector(target + 4 * m, orPixelPairs(loadVector<Words4>(l + 4 * m)) |
                                        orPixelPairs(loadVector<Words4>(r + 4 * m)) << 16);
}

// Reduction by 2 both ways, a target tile at a time. Target tile (R, C)
// takes source tile rows 2R and 2R + 1 and the first row of 2R + 2 (the
// boundary row that its last row shares with the next tile row), in source
// tile columns 2C and 2C + 1. Six white entries make a white tile without
// reading memory, four black ones a black tile (inside the result, see
// putTile); the directory of the result
// is filled in order, so its tiles lie in memory as a tile row writer would
// put them.
bool reduceByTwo(const TPicture* p, TPicture* result)
{
    const uint32_t rows = p->tileRows, columns = p->tileColumns;
    for (uint32_t R = 0; R < result->tileRows && 2 * uint64_t(R) < rows; ++R) {
        const uint32_t r = 2 * R;
        const uint64_t* top = p->rowTable[r];
        const uint64_t* middle = r + 1 < rows ? p->rowTable[r + 1] : nullptr;
        const uint64_t* below = r + 2 < rows ? p->rowTable[r + 2] : nullptr;
        for (uint32_t C = 0; C < result->tileColumns && 2 * uint64_t(C) < columns; ++C) {
            const uint32_t c = 2 * C;
            const bool pair = c + 1 < columns;
            const uint64_t e[6] = {top[c],
                                   pair ? top[c + 1] : TILE_ENTRY_WHITE,
                                   middle ? middle[c] : TILE_ENTRY_WHITE,
                                   middle && pair ? middle[c + 1] : TILE_ENTRY_WHITE,
                                   below ? below[c] : TILE_ENTRY_WHITE,
                                   below && pair ? below[c + 1] : TILE_ENTRY_WHITE};
            if (TileEntryWhite(e[0]) && TileEntryWhite(e[1]) && TileEntryWhite(e[2]) &&
                TileEntryWhite(e[3]) && TileEntryWhite(e[4]) && TileEntryWhite(e[5]))
                continue;
            if (TileEntryBlack(e[0]) && TileEntryBlack(e[1]) && TileEntryBlack(e[2]) &&
                TileEntryBlack(e[3])) {
                result->rowTable[R][C] = TILE_ENTRY_BLACK;
                continue;
            }
            const uint32_t* w[6];
            for (int k = 0; k < 6; ++k)
                w[k] = entryWords(e[k]);
            alignas(16) uint32_t words[32];
            reduceTileHalf(words, w[0], w[1], w[2][0], w[3][0]);
            reduceTileHalf(words + 16, w[2], w[3], w[4][0], w[5][0]);
            if (!putTile(result, R, C, words))
                return false;
        }
    }
    return true;
}

// Every pixel of two bytes doubled, on words in tile-word order whose
// bytes 0 and 1 hold the same source byte, as do bytes 2 and 3: the first
// copy keeps the byte's high nibble, the second its low one moved up, and
// each nibble's four bits are spread apart and doubled.
inline Words4 doublePixels(Words4 v)
{
    v = (v & 0x00F000F0u) | ((v << 4) & 0xF000F000u);
    v = (v | v >> 2) & 0xCCCCCCCCu;
    v = (v | v >> 1) & 0xAAAAAAAAu;
    return v | v >> 1;
}

// Replication by 2 both ways, a target tile row at a time: the upper or
// lower half of source tile (r, c) becomes target tiles (2r + i, 2c) and
// (2r + i, 2c + 1), each source row twice. Every byte of a source word is
// duplicated (the word's bytes 0 and 1 make the left target word, 2 and 3
// the right one), then its pixels are doubled in place. White entries need
// nothing (the new directory is white), black ones give black entries (a
// black source tile lies inside its picture, so its targets do too).
bool replicateByTwo(const TPicture* p, TPicture* result)
{
    typedef uint8_t Bytes16 __attribute__((vector_size(16)));
    for (uint32_t r = 0; r < p->tileRows; ++r) {
        const uint64_t* row = p->rowTable[r];
        for (uint32_t i = 0; i < 2 && 2 * r + i < result->tileRows; ++i) {
            const uint32_t R = 2 * r + i;
            for (uint32_t c = 0; c < p->tileColumns; ++c) {
                const uint64_t e = row[c];
                if (TileEntryWhite(e))
                    continue;
                const uint32_t C = 2 * c;
                const bool pair = C + 1 < result->tileColumns;
                if (TileEntryBlack(e)) {
                    result->rowTable[R][C] = TILE_ENTRY_BLACK;
                    if (pair)
                        result->rowTable[R][C + 1] = TILE_ENTRY_BLACK;
                    continue;
                }
                const uint32_t* source = entryWords(e) + 16 * i;
                alignas(16) uint32_t left[32], right[32];
                for (int m = 0; m < 4; ++m) {
                    const auto x = Bytes16(loadVector<Words4>(source + 4 * m));
                    // Words 0 and 1, then 2 and 3, as left, right, left, right.
                    const auto u = doublePixels(Words4(__builtin_shufflevector(
                        x, x, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7)));
                    const auto w = doublePixels(Words4(__builtin_shufflevector(
                        x, x, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15)));
                    storeVector(left + 8 * m, __builtin_shufflevector(u, u, 0, 0, 2, 2));
                    storeVector(left + 8 * m + 4, __builtin_shufflevector(w, w, 0, 0, 2, 2));
                    storeVector(right + 8 * m, __builtin_shufflevector(u, u, 1, 1, 3, 3));
                    storeVector(right + 8 * m + 4, __builtin_shufflevector(w, w, 1, 1, 3, 3));
                }
                if (!putTile(result, R, C, left) || (pair && !putTile(result, R, C + 1, right)))
                    return false;
            }
        }
    }
    return true;
}

TPicture* finishScale(TPicture* picture, TPicture* result, bool ok, int32_t keep);

} // namespace

void FreeScaleBuffers()
{
    for (Scratch* s : {&gSourceWords, &gTargetWords, &gSourceSline, &gTargetSline, &gShrinkFirst,
                       &gShrinkPattern, &gRowLists, &gReducedRow, &gShrinkWordTable, &gGroupWords})
        release(*s);
}

int BuildByteShrinkTables(uint32_t columns, uint32_t t1, uint32_t pixels, uint32_t lastTarget)
{
    const uint64_t bytes = uint64_t(BitmapStringWords(pixels)) * 4;
    auto* first = static_cast<uint32_t*>(ensure(gShrinkFirst, bytes * 4, "BuildByteShrinkTables"));
    auto* pattern = static_cast<uint8_t*>(ensure(gShrinkPattern, bytes, "BuildByteShrinkTables"));
    gShrinkPower = 0;
    gShrinkWordWise = false;
    if (!first || !pattern)
        return 0;
    const uint64_t span = uint64_t(t1) + 1;
    const float g = 8 * (float(span) / float(columns));
    const bool single = columns <= kSinglePrecisionColumns;
    // Whether every byte that holds one of the pixels lands where an exact
    // reduction by 2, 4 or 8 (power 1, 2, 3) would put it, inside the row.
    uint32_t power = 0;
    bool exact = true;
    float h = 0;
    int64_t previousEnd = 0;
    for (uint64_t k = 0; k < bytes; ++k) {
        int64_t end;
        if (single) {
            const float o = h + g;
            end = int64_t(o);
            h = o;
        } else {
            end = int64_t(8 * (k + 1) * span / columns);
        }
        const int64_t r = std::clamp<int64_t>(end - previousEnd, 1, 8);
        previousEnd = end;
        if (k == 0)
            power = end == 4 ? 1 : end == 2 ? 2 : end == 1 ? 3 : 0;
        if (8 * k < pixels)
            exact = exact && power && end == int64_t((k + 1) << (3 - power));
        uint32_t previous = 0, steps = 0;
        for (uint32_t i = 0; i < 8; ++i) {
            const int64_t t = std::clamp<int64_t>(end - r + kReducedBit[r][i], 0, lastTarget);
            if (i == 0)
                first[k] = uint32_t(t);
            else if (uint32_t(t) != previous)
                steps |= 1u << (i - 1);
            previous = uint32_t(t);
        }
        pattern[k] = uint8_t(steps);
    }
    gShrinkPower = exact && power && ((pixels - 1) >> power) <= lastTarget ? power : 0;
    bool wordWise = true;
    for (uint64_t k = 0; k < bytes && wordWise; k += 4)
        wordWise = (pattern[k] | pattern[k + 1] | pattern[k + 2] | pattern[k + 3]) == 0 &&
                   first[k + 3] - (first[k] & ~7u) <= 15;
    if (wordWise) {
        auto* table = static_cast<uint16_t*>(
            ensure(gShrinkWordTable, bytes / 4 * 16 * sizeof(uint16_t), "BuildByteShrinkTables"));
        if (!table)
            return 0;
        for (uint64_t k = 0; k < bytes; k += 4) {
            const uint32_t base = first[k] & ~7u;
            uint16_t* entries = table + 4 * k;
            for (uint32_t nonZero = 0; nonZero < 16; ++nonZero) {
                uint32_t v = 0;
                for (uint32_t i = 0; i < 4; ++i)
                    if (nonZero >> i & 1)
                        v |= 1u << (15 - (first[k + i] - base));
                entries[nonZero] = static_cast<uint16_t>(v);
            }
        }
    }
    gShrinkWordWise = wordWise;
    return 1;
}

namespace {

// Releases the scratch buffers; on failure frees the result (19 when the
// source was to be handed over), on success frees a handed-over source.
TPicture* finishScale(TPicture* picture, TPicture* result, bool ok, int32_t keep)
{
    FreeScaleBuffers();
    if (!ok) {
        if (!keep) {
            rastClearLastError();
            rastReportError(RAST_COMPOUND_FAILED, "ScaleTPicture");
        }
        FreeTPicture(result);
        return nullptr;
    }
    if (!keep)
        FreeTPicture(picture);
    return result;
}

} // namespace

TPicture* ScaleTPicture(TPicture* picture, double sy, double sx, int32_t keep)
{
    if (!(sy > 0) || !(sx > 0)) {
        rastReportError(RAST_VALUE_OUT_OF_RANGE, "ScaleTPicture");
        return nullptr;
    }
    const uint32_t H = picture->rows, W = picture->columns;
    const double ry = 1 / sy, rx = 1 / sx;
    const double rowsD = std::trunc(H / ry + 1), columnsD = std::trunc(W / rx + 1);
    if (!(rowsD <= TPICTURE_MAX_SIDE) || !(columnsD <= TPICTURE_MAX_SIDE)) {
        rastReportError(RAST_SIZE_OUT_OF_RANGE, "ScaleTPicture");
        return nullptr;
    }
    const auto rows = uint32_t(rowsD), columns = uint32_t(columnsD);
    TPicture* result = AllocTPicture(rows, columns);
    if (!result)
        return nullptr;
    result->columnDPI = picture->columnDPI;
    result->rowDPI = picture->rowDPI;

    if (rx > 1 && !BuildByteShrinkTables(W, uint32_t((W - 1) / rx), W, columns - 1)) {
        FreeScaleBuffers();
        FreeTPicture(result);
        return nullptr;
    }
    // Reducing by 2, 4 or 8 both ways, where the byte rule places every
    // pixel exactly so, goes a tile at a time.
    const uint32_t power = sx != sy ? 0 : sx == 0.5 ? 2 : sx == 0.25 ? 4 : sx == 0.125 ? 8 : 0;
    if (power && gShrinkPower == uint32_t(std::countr_zero(power))) {
        const bool ok = power == 2   ? reduceByTwo(picture, result)
                        : power == 4 ? reduceByPowerOfTwo<4>(picture, result)
                                     : reduceByPowerOfTwo<8>(picture, result);
        return finishScale(picture, result, ok, keep);
    }
    if (sy == 2 && sx == 2)
        return finishScale(picture, result, replicateByTwo(picture, result), keep);

    const uint32_t nS = BitmapStringWords(W) + 1, nT = BitmapStringWords(columns) + 2;
    auto* src = static_cast<uint32_t*>(ensure(gSourceWords, nS * 4ull, "ScaleTPicture"));
    auto* tgt = static_cast<uint32_t*>(ensure(gTargetWords, nT * 4ull, "ScaleTPicture"));
    auto* sl = static_cast<int32_t*>(ensure(gSourceSline, (W + 5ull) * 4, "ScaleTPicture"));
    auto* tl = static_cast<int32_t*>(ensure(gTargetSline, (W + 5ull) * 4, "ScaleTPicture"));
    auto* lists = static_cast<uint32_t*>(
        ensure(gRowLists, 2ull * picture->tileColumns * sizeof(uint32_t), "ScaleTPicture"));
    RowLists rowLists{
        {lists, lists ? lists + picture->tileColumns : nullptr}, {0, 0}, {UINT32_MAX, UINT32_MAX}};
    if (!src || !tgt || !sl || !tl || !lists) {
        FreeScaleBuffers();
        FreeTPicture(result);
        return nullptr;
    }
    const auto F = uint64_t(32768 * sx); // target pixels per source pixel, in 1/32768

    // Exact factors 2, 4 and 8 across replicate bytes by table.
    const uint32_t replicate = sx == 2 ? 2 : sx == 4 ? 4 : sx == 8 ? 8 : 0;
    // Builds the target row of source rows ya .. yb into tgt.
    auto build = [&](uint32_t ya, uint32_t yb) {
        FillBitmapString(tgt, int32_t(nT), 0);
        if (rx == 1) {
            orRows(picture, rowLists, ya, yb, tgt);
            return;
        }
        if (rx > 1 || ya != yb || replicate) {
            FillBitmapString(src, int32_t(nS), 0);
            orRows(picture, rowLists, ya, yb, src);
        }
        if (rx > 1) {
            shrinkWords(src, nS - 1, reinterpret_cast<uint8_t*>(tgt));
            return;
        }
        if (replicate) {
            replicateWords(src, nS - 1, replicate, reinterpret_cast<uint8_t*>(tgt));
            return;
        }
        if (ya == yb)
            ReadSlineTPicture(picture, ya, sl, 0, W - 1, nullptr);
        else
            BitmapStringToSline(src, sl, 0, W - 1);
        stretchRuns(sl, tl, F, columns);
        SlineToBitmapString(tgt, tl, 1);
    };
    const uint32_t rowWords = BitmapStringWords(columns);
    TileRowWriter writer;
    bool ok = BeginTileRowWriter(&writer, result);
    int64_t built = -1;
    for (uint32_t i = 0; i < rows && ok; ++i) {
        uint32_t ya, yb;
        if (ry < 1) {
            ya = yb = uint32_t(double(i) * ry);
        } else if (ry == 1) {
            ya = yb = i;
        } else {
            const double p = double(i) * ry;
            ya = uint32_t(p);
            yb = uint32_t(std::min<double>(p + ry, H - 1));
        }
        if (ya >= H)
            break;
        if (ya != built || ya != yb) { // an enlarged row is built once
            build(ya, yb);
            built = ya == yb ? int64_t(ya) : -1;
        }
        uint32_t* row = TileRowWriterRow(&writer, i);
        if ((ok = row != nullptr))
            std::memcpy(row, tgt, rowWords * sizeof(uint32_t));
    }
    if (writer.rows)
        ok = EndTileRowWriter(&writer) && ok;
    return finishScale(picture, result, ok, keep);
}

namespace {

// The groups of source rows of a window reduced down, read a tile row at a
// time: every group that meets a tile row is ORed from it at once
// (OrTileRowGroupsTPicture), so each tile is read once and in the order the
// tiles lie in memory, where reading group by group took the lines of two
// tile rows at a time and most of them twice. The groups after the one
// asked for are made ahead as far as its last tile row reaches; a group is
// complete once the tile row of its last source row is read. Groups are
// asked for in increasing order; one passed over (a row the caller drew
// itself) is dropped.
struct GroupReader {
    static constexpr uint32_t kMost = 36; // groups that meet the tile rows of one group
    const TPicture* picture;
    uint32_t first, last; // the window's source columns
    uint32_t stride;      // words a group: the window's words and two spare zeros
    uint32_t slots;       // groups kept at once, 4 + 32 / rows a group
    uint32_t* words;      // `slots` groups, group i at i % slots
    // The rows of group i (false past the window), as the scaling computes them.
    double y0, hy, y1r;
    int32_t R;
    uint32_t H;
    int32_t end = 0;   // groups before it, from the one last asked for, hold the tile rows read
    int64_t read = -1; // the last tile row read into them

    bool rows(int32_t i, uint32_t& ya, uint32_t& yb) const
    {
        const double p = y0 + i * hy;
        if (i >= R || p > y1r)
            return false;
        ya = uint32_t(p);
        yb = std::min(uint32_t(p + hy), H - 1);
        return true;
    }

    // The OR of group i's rows (source rows ya .. yb), or null when more
    // groups meet a tile row than there are slots.
    uint32_t* group(int32_t i, uint32_t ya, uint32_t yb)
    {
        if (i >= end) { // no tile row read so far reaches it
            end = i;
            read = int64_t(ya >> 5) - 1;
        }
        uint32_t firstRow[kMost], lastRow[kMost];
        uint32_t* into[kMost];
        while (read < int64_t(yb >> 5)) {
            const auto t = uint32_t(++read);
            const uint32_t top = 32 * t, bottom = top + 31;
            uint32_t n = 0, a, b;
            for (int32_t j = i; rows(j, a, b) && a <= bottom; ++j) {
                if (b < top)
                    continue;
                if (uint32_t(j - i) >= slots)
                    return nullptr;
                uint32_t* w = words + uint64_t(uint32_t(j) % slots) * stride;
                if (j >= end) {
                    FillBitmapString(w, int32_t(stride), 0);
                    end = j + 1;
                }
                firstRow[n] = std::max(a, top) - top;
                lastRow[n] = std::min(b, bottom) - top;
                into[n++] = w;
            }
            OrTileRowGroupsTPicture(picture, t, n, firstRow, lastRow, first, last, into);
        }
        return words + uint64_t(uint32_t(i) % slots) * stride;
    }
};

// The window scaling; `wanted`, when given, is asked before each target row
// and a row it declines is neither made nor handed out.
int scaleWindow(const TPicture* picture, void* context, int32_t* slineBuffer,
                ScaleSlineCallback slineCallback, uint32_t* wordBuffer,
                ScaleWordCallback wordCallback, int32_t a, int32_t R, int32_t C, double y0,
                double x0, double y1, double x1, DisplayRowFilter wanted, void* wantedContext,
                const ReducedRows* reduced)
{
    const char* context0 = "ScaleTPictureWindow";
    const uint32_t H = picture->rows, W = picture->columns;
    if (R <= 0 || C <= 0 || !(x0 >= 0) || !(y0 >= 0) || !(x1 > x0) || !(y1 > y0) || x1 > W ||
        y1 > H || int64_t(a) + C > TPICTURE_MAX_SIDE)
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, context0);
    if (!slineCallback && !wordCallback)
        return rastReportError(RAST_ARGUMENT_MISSING, context0);
    const double hx = (x1 - x0) / C, hy = (y1 - y0) / R;
    bool words;
    if (wordCallback && (a < 0 || a > 31)) {
        if (!slineCallback)
            return rastReportError(RAST_NOT_AVAILABLE, context0);
        words = false;
    } else {
        words = hx >= 1 ? wordCallback != nullptr : slineCallback == nullptr;
    }

    const auto first = uint32_t(x0);
    const uint32_t last = std::min(uint32_t(x1) - (x1 == std::floor(x1) ? 1 : 0), W - 1);
    const uint32_t C0 = first & 31, span = last - first + 1;
    const uint32_t L = (last >> 5) - (first >> 5) + 1;
    const uint32_t nT = BitmapStringWords(uint32_t(std::max(a, 0) + C)); // words: 0 <= a <= 31
    const uint32_t nTarget = std::max(nT, L + 1) + 2;
    const uint32_t nReduced = BitmapStringWords(uint32_t(C)) + 1;
    const double A = 1 / hx;

    auto* src = static_cast<uint32_t*>(ensure(gSourceWords, (L + 2ull) * 4, context0));
    auto* tgt = static_cast<uint32_t*>(ensure(gTargetWords, nTarget * 4ull, context0));
    auto* sl = static_cast<int32_t*>(ensure(gSourceSline, (span + 5ull) * 4, context0));
    auto* sl2 = static_cast<int32_t*>(
        ensure(gTargetSline, (uint64_t(std::max(a, 0)) + C + 5) * 4, context0));
    uint32_t* reducedRow = nullptr;
    if (reduced && hx > 1) {
        reducedRow = static_cast<uint32_t*>(ensure(gReducedRow, nTarget * 4ull, context0));
        if (!reducedRow)
            reduced = nullptr; // the rows are made from the picture alone
    } else {
        reduced = nullptr;
    }
    if (!src || !tgt || !sl || !sl2 ||
        (hx > 1 && !BuildByteShrinkTables(W, uint32_t((W - 1) / hx), span, uint32_t(C) - 1))) {
        FreeScaleBuffers();
        return 0;
    }

    const uint32_t lastEnlargedRow = std::min(uint32_t(std::ceil(y1)) - 1, H - 1);
    const double y1r = uint32_t(y1) >= H ? double(H - 1) : y1;
    // Rows reduced both ways from the picture alone are read by groups of a
    // tile row (without its buffers, row by row as before).
    const uint32_t slots = 4 + uint32_t(32 / std::max(hy, 1.0));
    GroupReader groups{picture, first, last, L + 2, slots, nullptr, y0, hy, y1r, R, H};
    if (hx > 1 && hy > 1 && !reduced && groups.slots <= GroupReader::kMost)
        groups.words = static_cast<uint32_t*>(
            ensure(gGroupWords, uint64_t(groups.slots) * groups.stride * 4, context0));
    const uint32_t firstMask = TailMask(uint32_t(a) & 31);
    const uint32_t lastBits = (uint32_t(a) + uint32_t(C)) & 31;
    int result = 1;
    for (int32_t i = 0; i < R; ++i) {
        uint32_t ya, yb;
        if (hy < 1) {
            ya = yb = uint32_t(y0 + i * hy);
            if (ya > lastEnlargedRow)
                break;
        } else if (hy == 1) {
            ya = yb = uint32_t(y0) + uint32_t(i);
            if (ya > lastEnlargedRow)
                break;
        } else {
            const double p = y0 + i * hy;
            if (p > y1r)
                break;
            ya = uint32_t(p);
            yb = std::min(uint32_t(p + hy), H - 1);
        }
        if (wanted && !wanted(wantedContext, i, ya, yb))
            continue;

        int32_t* out = words ? sl2 : slineBuffer; // the row as runs, when it is made as runs
        if (hx < 1) {
            if (ya == yb) {
                ReadSlineTPicture(picture, ya, sl, first, last, nullptr);
                ScaleSlineClipped(sl, out, A, x0 * A - a, a + C);
            } else { // combined rows are placed from the window's first whole column
                FillBitmapString(src, int32_t(L + 1), 0);
                GetRowsOrWordsTPicture(picture, ya, yb, first, last, nullptr, src);
                BitmapStringToSline(src, sl, C0, C0 + span - 1);
                OffsetSline(sl, -int32_t(C0));
                ScaleSlineClipped(sl, out, A, -a, a + C);
            }
            if (words) {
                FillBitmapString(tgt, int32_t(nTarget), 0);
                SlineToBitmapString(tgt, out, 1);
            }
        } else if (hx == 1) {
            if (words) {
                FillBitmapString(tgt, int32_t(nTarget), 0);
                if (ya == yb) {
                    GetRowWordsShiftedTPicture(picture, ya, first, last, nullptr, tgt,
                                               a - int32_t(C0));
                } else {
                    GetRowsOrWordsTPicture(picture, ya, yb, first, last, nullptr, tgt);
                    ShiftBitmapString(tgt, int32_t(L + 1), int16_t(a - int32_t(C0)));
                }
            } else if (ya == yb) {
                ReadSlineTPicture(picture, ya, out, first, last, nullptr);
                OffsetSline(out, a - int32_t(first));
            } else {
                FillBitmapString(src, int32_t(L + 1), 0);
                GetRowsOrWordsTPicture(picture, ya, yb, first, last, nullptr, src);
                BitmapStringToSline(src, out, C0, C0 + span - 1);
                OffsetSline(out, a - int32_t(C0));
            }
        } else if (reduced && ya != yb) {
            // The OR of the source rows reduced one by one, those the caller
            // holds taken from it. A reduced row is the C target pixels and
            // the spare byte: the caller keeps that much of each, not the
            // width of the source words the buffers are sized for, which at
            // a reduction by 8 would take it seven times the room.
            FillBitmapString(tgt, int32_t(nTarget), 0);
            for (uint32_t y = ya; y <= yb; ++y) {
                const uint32_t* kept = reduced->find(reduced->context, y, nReduced);
                if (!kept) {
                    FillBitmapString(src, int32_t(L + 1), 0);
                    GetRowWordsShiftedTPicture(picture, y, first, last, nullptr, src, -int32_t(C0));
                    FillBitmapString(reducedRow, int32_t(nReduced), 0);
                    shrinkWords(src, BitmapStringWords(span),
                                reinterpret_cast<uint8_t*>(reducedRow));
                    reduced->keep(reduced->context, y, reducedRow, nReduced);
                    kept = reducedRow;
                }
                OrBitmapString(tgt, kept, int32_t(nReduced));
            }
            if (words) {
                ShiftBitmapStringRight(tgt, int32_t(nT), uint32_t(a));
            } else {
                BitmapStringToSline(tgt, out, 0, uint32_t(C) - 1);
                OffsetSline(out, a);
            }
        } else {
            uint32_t* row = ya != yb && groups.words ? groups.group(i, ya, yb) : nullptr;
            if (row) {
                ShiftBitmapStringLeft(row, int32_t(L), C0);
            } else {
                if (ya != yb)
                    groups.words = nullptr; // the groups made ahead are incomplete
                row = src;
                FillBitmapString(src, int32_t(L + 1), 0);
                if (ya == yb) {
                    GetRowWordsShiftedTPicture(picture, ya, first, last, nullptr, src,
                                               -int32_t(C0));
                } else {
                    GetRowsOrWordsTPicture(picture, ya, yb, first, last, nullptr, src);
                    ShiftBitmapStringLeft(src, int32_t(L), C0);
                }
            }
            FillBitmapString(tgt, int32_t(nTarget), 0);
            shrinkWords(row, BitmapStringWords(span), reinterpret_cast<uint8_t*>(tgt));
            if (words) {
                ShiftBitmapStringRight(tgt, int32_t(nT), uint32_t(a));
            } else {
                BitmapStringToSline(tgt, out, 0, uint32_t(C) - 1);
                OffsetSline(out, a);
            }
        }

        if (words) {
            tgt[0] &= firstMask;
            if (lastBits)
                tgt[nT - 1] &= ~TailMask(lastBits);
            OrBitmapString(wordBuffer, tgt, int32_t(nT));
            wordBuffer = wordCallback(context, tgt, int32_t(nT));
            if (!wordBuffer) {
                result = 0;
                break;
            }
        } else {
            slineBuffer = slineCallback(context);
            if (!slineBuffer) {
                result = 0;
                break;
            }
        }
    }
    FreeScaleBuffers();
    return result;
}

DisplayRowFilter gRowFilter;
void* gRowFilterContext;

// A row the caller draws itself still takes its place in the numbering.
bool lineRowWanted(void*, int32_t, uint32_t ya, uint32_t yb)
{
    if (gRowFilter(gRowFilterContext, gSegmentRow, ya, yb))
        return true;
    ++gSegmentRow;
    return false;
}

} // namespace

int ScaleTPictureWindow(const TPicture* picture, void* context, int32_t* slineBuffer,
                        ScaleSlineCallback slineCallback, uint32_t* wordBuffer,
                        ScaleWordCallback wordCallback, int32_t startRow, int32_t a, int32_t R,
                        int32_t C, double y0, double x0, double y1, double x1)
{
    (void)startRow; // the callbacks keep their own row
    return scaleWindow(picture, context, slineBuffer, slineCallback, wordBuffer, wordCallback, a, R,
                       C, y0, x0, y1, x1, nullptr, nullptr, nullptr);
}

int32_t* EmitLineDrawRow(void*)
{
    for (const int32_t* s = gRunBuffer.data(); s[0] != -1; s += 2)
        gSegmentCallback(s[0], s[1] - 1, gSegmentRow);
    ++gSegmentRow;
    return gRunBuffer.data();
}

int DisplayTPictureAsLines(const TPicture* picture, LineSegmentCallback segmentCallback,
                           int32_t firstRow, int32_t a, int32_t R, int32_t C, double y0, double x0,
                           double y1, double x1, DisplayRowFilter filter, void* filterContext,
                           const ReducedRows* reduced)
{
    if (!segmentCallback)
        return rastReportError(RAST_ARGUMENT_MISSING, "DisplayTPictureAsLines");
    const uint64_t need = uint64_t(std::max(a, 0)) + uint64_t(std::max(C, 0)) + 5;
    if (need > gRunBuffer.size()) {
        std::vector<int32_t>().swap(gRunBuffer); // nothing in it is kept
        try {
            gRunBuffer.resize(need);
        } catch (const std::bad_alloc&) {
            return rastReportError(RAST_OUT_OF_MEMORY, "DisplayTPictureAsLines");
        }
    }
    gSegmentCallback = segmentCallback;
    gSegmentRow = firstRow;
    gRowFilter = filter;
    gRowFilterContext = filterContext;
    return scaleWindow(picture, nullptr, gRunBuffer.data(), EmitLineDrawRow, nullptr, nullptr, a, R,
                       C, y0, x0, y1, x1, filter ? lineRowWanted : nullptr, nullptr, reduced);
}
