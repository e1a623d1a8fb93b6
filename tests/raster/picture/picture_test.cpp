// The tiled picture, its undo and the boolean operations, compared with the
// plain bit-array model.
#include "platform/heap.h"
#include "raster/picture/picture_boolean.h"
#include "raster/picture/sline.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/tpicture.h"
#include "raster/picture/tpicture_undo.h"

#include "bit_model.h"
#include "picture_handle.h"
#include "toolbox_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct PictureTest : ToolboxTest {
    std::mt19937 rng{2024};
    uint32_t rnd(uint32_t n) { return n ? uint32_t(rng() % n) : 0u; }
    BitModel randomSized(uint32_t maxRows, uint32_t maxColumns)
    {
        return randomModel(1 + rnd(maxRows), 1 + rnd(maxColumns), rng);
    }
};

enum Op { OR, AND, XOR, ANDNOT };

int apply(Op op, TPicture* t, TPicture* s, int mode)
{
    switch (op) {
    case OR: return TPictureOrTPicture(t, s, mode);
    case AND: return TPictureAndTPicture(t, s, mode);
    case XOR: return TPictureXorTPicture(t, s, mode);
    default: return TPictureAndNotTPicture(t, s, mode);
    }
}

// Tile-wise combination over the common tile area: source pixels beyond the
// source's size count as white.
BitModel naive(Op op, const BitModel& t, const BitModel& s)
{
    BitModel out = t;
    const uint32_t tr = std::min((t.rows + 31) / 32, (s.rows + 31) / 32);
    const uint32_t tc = std::min((t.columns + 31) / 32, (s.columns + 31) / 32);
    for (uint32_t y = 0; y < t.rows; ++y)
        for (uint32_t x = 0; x < t.columns; ++x) {
            if (y / 32 >= tr || x / 32 >= tc)
                continue;
            const bool a = t.at(x, y), b = x < s.columns && y < s.rows && s.at(x, y);
            bool r = a;
            switch (op) {
            case OR: r = a || b; break;
            case AND: r = a && b; break;
            case XOR: r = a != b; break;
            case ANDNOT: r = a && !b; break;
            }
            out.at(x, y) = r;
        }
    return out;
}

BitModel inverted(BitModel m)
{
    for (auto& p : m.px)
        p ^= 1;
    return m;
}

TEST_F(PictureTest, LayoutOfANewPicture)
{
    PictureHandle p(AllocTPicture(100, 70));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->magic, TPICTURE_MAGIC);
    EXPECT_EQ(p->tileColumns, 3u);
    EXPECT_EQ(p->tileRows, 4u);
    EXPECT_EQ(p->tileCount, 12u);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(TPictureDirectory(p.get())[i], 0u);
    EXPECT_EQ(p->rowTable[2], TPictureDirectory(p.get()) + 6);
    EXPECT_EQ(p->undoArray, nullptr);
    p->columnDPI = 400;
    p->rowDPI = 300;
    PictureHandle q(AllocSameTPicture(p.get()));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->columnDPI, 400.0f);
    EXPECT_EQ(q->rowDPI, 300.0f);
    EXPECT_EQ(PrintTileStatistics(q.get()), 12);
}

TEST_F(PictureTest, SizesThatCannotBeAddressedAreRefused)
{
    struct Case {
        uint32_t rows, columns;
    };
    for (Case c : {Case{0, 10}, Case{10, 0}, Case{0x80000000u, 1}, Case{1, 0xFFFFFFFFu},
                   Case{0x7FFFFFFF, 0x7FFFFFFF}, Case{0x7FFFFFFF, 0x10000}, Case{0x7FFFFFFF, 1024},
                   // a file header may claim these; their directories alone would take gigabytes
                   Case{0x7FFFFFFF, 992}, Case{1u << 18, (1u << 18) + 32}}) {
        rastClearLastError();
        EXPECT_EQ(PictureHandle(AllocTPicture(c.rows, c.columns)), nullptr)
            << c.rows << " x " << c.columns;
        EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE);
    }
}

TEST_F(PictureTest, AllocationFailuresAreReported)
{
    for (long nth = 1; nth <= 3; ++nth) {
        rastClearLastError();
        heapFailNthAllocation(nth);
        EXPECT_EQ(PictureHandle(AllocTPicture(50, 50)), nullptr);
        heapFailNthAllocation(0);
        EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
        EXPECT_STREQ(rastLastErrorContext(), "AllocTPicture");
    }
}

TEST_F(PictureTest, CopyIsIndependentAndDropsUndoMarks)
{
    BitModel m = randomModel(90, 77, rng);
    PictureHandle p(pictureFromModel(m));
    ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
    ClearTPicture(p.get());
    UndoToggleTPicture(p.get()); // content back, every recorded entry marked
    PictureHandle c(CopyTPicture(p.get()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(modelFromPicture(c.get()), m);
    EXPECT_EQ(c->undoArray, nullptr);
    for (uint32_t i = 0; i < c->tileCount; ++i)
        EXPECT_EQ(TPictureDirectory(c.get())[i] & 1, 0u);
    ClearTPicture(c.get());
    EXPECT_EQ(modelFromPicture(p.get()), m);
    c.reset();

    heapFailEveryAllocationFrom(2); // the copy's heap, then nothing
    EXPECT_EQ(PictureHandle(CopyTPicture(p.get())), nullptr);
    heapFailNthAllocation(0);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
}

// A copy too large for the caches takes another way to its tiles; every
// entry is checked against the pattern it was made from.
TEST_F(PictureTest, LargeCopyMatchesItsSource)
{
    const uint32_t tiles = 230; // 52,900 entries, 39,675 of them tiles
    PictureHandle p(AllocTPicture(32 * tiles - 9, 32 * tiles - 21));
    ASSERT_NE(p, nullptr);
    auto word = [](uint32_t r, uint32_t c, uint32_t k) {
        return (r * 2654435761u) ^ (c * 40503u) ^ (k * 0x9E3779B9u) ^ 0x5A5A0F0Fu;
    };
    auto kind = [](uint32_t r, uint32_t c) { return (r * 7 + c * 3) % 8; }; // 0 white, 1 black
    for (uint32_t r = 0; r < tiles; ++r)
        for (uint32_t c = 0; c < tiles; ++c) {
            uint64_t& e = p->rowTable[r][c];
            if (kind(r, c) == 0)
                continue;
            if (kind(r, c) == 1 && !TPictureEntryIsEdge(p.get(), r, c)) {
                e = TILE_ENTRY_BLACK;
                continue;
            }
            uint32_t* tile = AllocTPictureTile(p.get(), -1);
            ASSERT_NE(tile, nullptr);
            for (uint32_t k = 0; k < 32 && kind(r, c) != 1; ++k)
                tile[k] = word(r, c, k);
            ClipTileToTPicture(p.get(), r, c, tile);
            e = TileEntryFromPointer(tile);
        }
    PictureHandle copy(CopyTPicture(p.get()));
    ASSERT_NE(copy, nullptr);
    ClearTPicture(p.get()); // the copy shares nothing
    const uint32_t edgeMask = TPictureEdgeColumnMask(copy.get());
    for (uint32_t r = 0; r < tiles; ++r)
        for (uint32_t c = 0; c < tiles; ++c) {
            const uint64_t e = copy->rowTable[r][c];
            const bool edge = TPictureEntryIsEdge(copy.get(), r, c);
            if (kind(r, c) == 0) {
                ASSERT_EQ(e, TILE_ENTRY_WHITE);
                continue;
            }
            if (kind(r, c) == 1 && !edge) {
                ASSERT_EQ(e, TILE_ENTRY_BLACK);
                continue;
            }
            ASSERT_TRUE(TileEntryTile(e)) << r << ", " << c;
            for (uint32_t k = 0; k < 32; ++k) {
                uint32_t expected = kind(r, c) == 1 ? 0xFFFFFFFFu : word(r, c, k);
                if (c + 1 == tiles)
                    expected &= edgeMask;
                if (r + 1 == tiles && k >= 32 - 9)
                    expected = 0;
                ASSERT_EQ(TileEntryPointer(e)[k], expected) << r << ", " << c << " word " << k;
            }
        }
}

TEST_F(PictureTest, ResizeKeepsTheCommonAreaAndCutContentDoesNotComeBack)
{
    for (int round = 0; round < 25; ++round) {
        BitModel m = randomSized(120, 120);
        PictureHandle p(pictureFromModel(m));
        const uint32_t rows = 1 + rnd(130), columns = 1 + rnd(130);
        replacedBy(p, ResizeTPicture(p.get(), rows, columns));
        ASSERT_EQ(p->rows, rows);
        BitModel want(rows, columns);
        for (uint32_t y = 0; y < std::min(rows, m.rows); ++y)
            for (uint32_t x = 0; x < std::min(columns, m.columns); ++x)
                want.at(x, y) = m.at(x, y);
        ASSERT_EQ(modelFromPicture(p.get()), want);
        ASSERT_EQ(blackOutsidePixels(p.get()), 0u);
        // Growing back shows white where the cut was.
        replacedBy(p, ResizeTPicture(p.get(), m.rows, m.columns));
        BitModel back(m.rows, m.columns);
        for (uint32_t y = 0; y < std::min(rows, m.rows); ++y)
            for (uint32_t x = 0; x < std::min(columns, m.columns); ++x)
                back.at(x, y) = m.at(x, y);
        ASSERT_EQ(modelFromPicture(p.get()), back);
    }
}

TEST_F(PictureTest, ResizeOfAProtectedPictureAndFailedResize)
{
    BitModel m = randomModel(64, 64, rng);
    PictureHandle p(pictureFromModel(m));
    const TPicture* original = p.get();
    ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
    UndoDisableTPicture(p.get());
    replacedBy(p, ResizeTPicture(p.get(), 80, 80));
    ASSERT_NE(p.get(), original);
    EXPECT_NE(p->undoArray, nullptr);
    EXPECT_EQ(p->undoRecording, 0);
    EXPECT_EQ(p->undoCount, 0);

    const BitModel before = modelFromPicture(p.get());
    const TPicture* grown = p.get();
    heapFailEveryAllocationFrom(2);
    replacedBy(p, ResizeTPicture(p.get(), 50, 50));
    heapFailNthAllocation(0);
    EXPECT_EQ(p.get(), grown);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
    EXPECT_EQ(modelFromPicture(p.get()), before);
}

TEST_F(PictureTest, TileBounds)
{
    PictureHandle p(AllocTPicture(100, 100));
    uint32_t a, b, c, d;
    TPictureTileBounds(p.get(), &a, &b, &c, &d);
    EXPECT_EQ(a + b + c + d, 0u);
    ASSERT_EQ(FillSpanTPicture(p.get(), 5, 40, 40, 1), 1);
    TPictureTileBounds(p.get(), &a, &b, &c, &d);
    EXPECT_EQ(a, 32u);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(c, 63u);
    EXPECT_EQ(d, 31u);
}

// The black pixels' own box against the naive box of a bit array: sparse
// random pixels anywhere, in edge tiles of odd sizes, in all-black tiles
// and in tile blocks left white.
TEST_F(PictureTest, PixelBoundsAreTheBlackPixelsBox)
{
    for (int round = 0; round < 60; ++round) {
        const uint32_t rows = 1 + rng() % 130, columns = 1 + rng() % 170;
        BitModel m(rows, columns);
        const int n = round % 7 == 0 ? 0 : 1 + int(rng() % 5);
        for (int k = 0; k < n; ++k)
            m.at(rng() % columns, rng() % rows) = 1;
        const bool blackTile = round % 5 == 1 && rows >= 32 && columns >= 32;
        if (blackTile)
            for (uint32_t y = 0; y < 32; ++y)
                for (uint32_t x = 0; x < 32; ++x)
                    m.at(x, y) = 1;
        PictureHandle p(pictureFromModel(m));
        if (blackTile) {
            (void)PackBlackTPicture(p.get());
            ASSERT_TRUE(TileEntryBlack(TPictureDirectory(p.get())[0]));
        }
        if (round % 5 == 2 && !m.at(columns - 1, rows - 1)) {
            // A tile block whose only pixel was painted and cleared again.
            ASSERT_EQ(FillSpanTPicture(p.get(), rows - 1, columns - 1, columns - 1, 1), 1);
            ASSERT_EQ(FillSpanTPicture(p.get(), rows - 1, columns - 1, columns - 1, 0), 1);
        }
        uint32_t x0 = UINT32_MAX, y0 = UINT32_MAX, x1 = 0, y1 = 0;
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < columns; ++x)
                if (m.at(x, y)) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        uint32_t a = 7, b = 7, c = 7, d = 7;
        const bool any = TPicturePixelBounds(p.get(), &a, &b, &c, &d);
        ASSERT_EQ(any, x0 != UINT32_MAX) << "round " << round;
        const std::vector<uint32_t> want =
            any ? std::vector<uint32_t>({x0, y0, x1, y1}) : std::vector<uint32_t>({0, 0, 0, 0});
        EXPECT_EQ(std::vector<uint32_t>({a, b, c, d}), want) << "round " << round;
    }
}

TEST_F(PictureTest, BooleanOperationsMatchModel)
{
    for (int round = 0; round < 120; ++round) {
        const Op op = Op(round % 4);
        const int mode = int(rnd(2));
        const bool undo = rnd(3) == 0;
        BitModel mt = randomSized(110, 110), ms = randomSized(110, 110);
        if (rnd(4) == 0)
            ms = randomModel(mt.rows, mt.columns, rng);
        PictureHandle t(pictureFromModel(mt));
        PictureHandle s(pictureFromModel(ms));
        if (undo) {
            ASSERT_EQ(UndoProtectTPicture(t.get()), 1);
        }
        ASSERT_EQ(apply(op, t.get(), s.get(), mode), 1);
        ASSERT_EQ(modelFromPicture(t.get()), naive(op, mt, ms))
            << "round " << round << " op " << op;
        ASSERT_EQ(blackOutsidePixels(t.get()), 0u);
        const uint32_t tr = std::min(t->tileRows, s->tileRows),
                       tc = std::min(t->tileColumns, s->tileColumns);
        for (uint32_t r = 0; r < s->tileRows; ++r)
            for (uint32_t c = 0; c < s->tileColumns; ++c) {
                if (mode && r < tr && c < tc)
                    ASSERT_EQ(s->rowTable[r][c], 0u);
                else
                    ASSERT_EQ(entryPixel(s.get(), c * 32, r * 32),
                              c * 32 < ms.columns && r * 32 < ms.rows && ms.at(c * 32, r * 32));
            }
        if (undo) {
            UndoToggleTPicture(t.get());
            ASSERT_EQ(modelFromPicture(t.get()), mt) << "undo restores, round " << round;
        }
    }
}

// A freed picture's tile blocks go to the pictures made after it, holding
// whatever the old tiles held: the results must still match the model, and
// what is kept must stay within the blocks held at once before.
TEST_F(PictureTest, FreedPicturesLendTheirTileBlocksToTheNextOnes)
{
    heapReleaseReusedBlocks();
    uint64_t peak = 0;
    for (int round = 0; round < 40; ++round) {
        const Op op = Op(round % 4);
        const bool undo = round % 3 == 1;
        const size_t keptBefore = heapReusedBlockCount();
        BitModel mt = randomSized(400, 400), ms = randomModel(mt.rows, mt.columns, rng);
        PictureHandle t(pictureFromModel(mt));
        PictureHandle s(pictureFromModel(ms));
        if (undo) {
            ASSERT_EQ(UndoProtectTPicture(t.get()), 1);
        }
        ASSERT_EQ(apply(op, t.get(), s.get(), 0), 1);
        ASSERT_EQ(modelFromPicture(t.get()), naive(op, mt, ms)) << "round " << round;
        ASSERT_EQ(blackOutsidePixels(t.get()), 0u);
        const uint64_t held = t->tilePool.blockCount + s->tilePool.blockCount;
        EXPECT_EQ(heapReusedBlockCount(), keptBefore - std::min<uint64_t>(keptBefore, held))
            << "kept blocks are taken before new ones, round " << round;
        peak = std::max(peak, held);
        if (undo) {
            UndoToggleTPicture(t.get());
            ASSERT_EQ(modelFromPicture(t.get()), mt) << "undo restores, round " << round;
        }
        t.reset();
        s.reset();
        EXPECT_GE(heapReusedBlockCount(), held) << "round " << round;
        EXPECT_LE(heapReusedBlockCount(), peak) << "round " << round;
    }
    heapReleaseReusedBlocks();
    EXPECT_EQ(heapReusedBlockCount(), 0u);
}

// Pictures wide enough that the work runs ahead into the next tile row,
// of unequal widths so that the two directories' rows differ in length.
TEST_F(PictureTest, BooleanOperationsOnWidePicturesMatchModel)
{
    struct Case {
        uint32_t targetRows, targetColumns, sourceRows, sourceColumns;
    } cases[] = {
        {70, 900, 70, 900}, // 29 tile columns each
        {96, 1024, 100, 1000},
        {100, 1000, 96, 1024},
        {40, 420, 65, 1300}, // 14 tile columns in common
    };
    int round = 0;
    for (const Case& k : cases)
        for (int op = 0; op < 5; ++op)
            for (int undo = 0; undo < 2; ++undo, ++round) {
                BitModel mt = randomModel(k.targetRows, k.targetColumns, rng);
                BitModel ms = randomModel(k.sourceRows, k.sourceColumns, rng);
                PictureHandle t(pictureFromModel(mt));
                PictureHandle s(pictureFromModel(ms));
                if (undo) {
                    ASSERT_EQ(UndoProtectTPicture(t.get()), 1);
                }
                if (op == 4) {
                    ASSERT_EQ(NotTPicture(t.get()), 1);
                    ASSERT_EQ(modelFromPicture(t.get()), inverted(mt)) << "round " << round;
                } else {
                    ASSERT_EQ(apply(Op(op), t.get(), s.get(), round % 3 == 0), 1);
                    ASSERT_EQ(modelFromPicture(t.get()), naive(Op(op), mt, ms))
                        << "round " << round;
                }
                ASSERT_EQ(blackOutsidePixels(t.get()), 0u);
                if (undo) {
                    UndoToggleTPicture(t.get());
                    ASSERT_EQ(modelFromPicture(t.get()), mt) << "undo restores, round " << round;
                }
            }
}

// Content of the copy-then-combine cases: random drawings, and pictures
// made tile by tile of white, black and mixed tiles, so that every pair of
// entry kinds meets, edges included.
BitModel tileKindModel(uint32_t rows, uint32_t columns, uint32_t seed)
{
    BitModel m(rows, columns);
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < columns; ++x) {
            const uint32_t kind = (x / 32 * 5 + y / 32 * 3 + seed) % 3; // white, black, mixed
            m.at(x, y) = kind == 1 || (kind == 2 && ((x * 7 + y * 13 + seed) % 5 < 2));
        }
    return m;
}

TPicture* applyCopy(Op op, const TPicture* a, const TPicture* b)
{
    const TPictureOperation operations[] = {TPictureOperation::OR, TPictureOperation::AND,
                                            TPictureOperation::XOR, TPictureOperation::AND_NOT};
    return CombineCopyTPicture(a, b, operations[op]);
}

// Every operation in place, with and without undo, and the three-picture
// AND, on pictures made of whole white, black and mixed tiles with sizes
// that are and are not multiples of 32, so that every pair of entry kinds
// meets inside and at the edges.
TEST_F(PictureTest, OperationsOnTileKindPicturesMatchModel)
{
    const uint32_t sizes[][2] = {{64, 96}, {70, 45}, {95, 97}, {33, 31}, {128, 160}};
    int round = 0;
    for (const auto& ta : sizes)
        for (const auto& tb : sizes)
            for (int op = 0; op < 6; ++op, ++round) {
                const BitModel mt = tileKindModel(ta[0], ta[1], uint32_t(round));
                const BitModel ms = tileKindModel(tb[0], tb[1], uint32_t(round / 3));
                PictureHandle t(pictureFromModel(mt));
                PictureHandle s(pictureFromModel(ms));
                const bool undo = round % 2;
                if (op == 5) { // into a smaller picture, whose edges cut black entries
                    const uint32_t rows = std::min(ta[0], tb[0]) - 5;
                    const uint32_t columns = std::min(ta[1], tb[1]) - 3;
                    PictureHandle r(AllocTPicture(rows, columns));
                    ASSERT_EQ(TPictureEqualsTPictureAndTPicture(r.get(), t.get(), s.get()), 1);
                    BitModel want(rows, columns); // white beyond the common area
                    for (uint32_t y = 0; y < want.rows; ++y)
                        for (uint32_t x = 0; x < want.columns; ++x)
                            want.at(x, y) = y / 32 < t->tileRows && x / 32 < t->tileColumns &&
                                            x < mt.columns && y < mt.rows && mt.at(x, y) &&
                                            ms.at(x, y);
                    ASSERT_EQ(modelFromPicture(r.get()), want) << "round " << round;
                    ASSERT_EQ(blackOutsidePixels(r.get()), 0u);
                    continue;
                }
                if (undo) {
                    ASSERT_EQ(UndoProtectTPicture(t.get()), 1);
                }
                if (op == 4) {
                    ASSERT_EQ(NotTPicture(t.get()), 1);
                    ASSERT_EQ(modelFromPicture(t.get()), inverted(mt)) << "round " << round;
                } else {
                    ASSERT_EQ(apply(Op(op), t.get(), s.get(), 0), 1);
                    ASSERT_EQ(modelFromPicture(t.get()), naive(Op(op), mt, ms))
                        << "round " << round;
                }
                ASSERT_EQ(blackOutsidePixels(t.get()), 0u);
                if (undo) {
                    UndoToggleTPicture(t.get());
                    ASSERT_EQ(modelFromPicture(t.get()), mt) << "undo restores, round " << round;
                }
            }
}

// Rows of more than 256 tiles, longer than the slices an operation sorts a
// row into, with every pair of entry kinds, the edge column and the bottom
// edge row inside; and a picture combined with itself, whose cells read and
// write the same entries.
TEST_F(PictureTest, LongRowsAndAPictureWithItselfMatchModel)
{
    const uint32_t sizes[][2] = {{70, 8200}, {64, 8256}, {95, 9000}};
    int round = 0;
    for (const auto& ta : sizes)
        for (const auto& tb : sizes)
            for (int op = 0; op < 4; ++op, ++round) {
                const BitModel mt = tileKindModel(ta[0], ta[1], uint32_t(round));
                const BitModel ms = round % 2 ? tileKindModel(tb[0], tb[1], uint32_t(round + 1))
                                              : randomModel(tb[0], tb[1], rng);
                PictureHandle t(pictureFromModel(mt));
                PictureHandle s(pictureFromModel(ms));
                ASSERT_EQ(apply(Op(op), t.get(), s.get(), 0), 1);
                ASSERT_EQ(modelFromPicture(t.get()), naive(Op(op), mt, ms)) << "round " << round;
                ASSERT_EQ(modelFromPicture(s.get()), ms) << "the source stays, round " << round;
                ASSERT_EQ(blackOutsidePixels(t.get()), 0u);
            }
    for (int op = 0; op < 4; ++op) {
        const BitModel m = tileKindModel(70, 8200, uint32_t(op));
        PictureHandle p(pictureFromModel(m));
        ASSERT_EQ(apply(Op(op), p.get(), p.get(), 0), 1);
        ASSERT_EQ(modelFromPicture(p.get()), naive(Op(op), m, m)) << "op " << op;
        ASSERT_EQ(blackOutsidePixels(p.get()), 0u);
    }
}

// An operation takes the tiles it needs before it changes anything; too
// few would fail halfway, too many are given back at once. OR and XOR free
// no tile while they run, so an exact count leaves none of the blocks
// taken for it unused, with or without undo and at the edges.
TEST_F(PictureTest, TheTilesCountedAreTheTilesTaken)
{
    const uint32_t sizes[][2] = {{70, 8200}, {64, 1024}, {95, 97}, {33, 2000}};
    int round = 0;
    for (const auto& ta : sizes)
        for (const auto& tb : sizes)
            for (Op op : {OR, XOR})
                for (int undo = 0; undo < 2; ++undo, ++round) {
                    const BitModel mt = tileKindModel(ta[0], ta[1], uint32_t(round));
                    const BitModel ms = tileKindModel(tb[0], tb[1], uint32_t(round + 1));
                    PictureHandle t(pictureFromModel(mt));
                    PictureHandle s(pictureFromModel(ms));
                    if (undo) {
                        ASSERT_EQ(UndoProtectTPicture(t.get()), 1);
                    }
                    heapReleaseReusedBlocks();
                    ASSERT_EQ(apply(op, t.get(), s.get(), 0), 1);
                    EXPECT_EQ(heapReusedBlockCount(), 0u) << "round " << round;
                    ASSERT_EQ(modelFromPicture(t.get()), naive(op, mt, ms)) << "round " << round;
                }
}

// The one-pass copy-then-combine form against the bit-array model, and
// entry for entry against the two steps it replaces (a tile result stays a
// tile, a uniform one a uniform entry).
TEST_F(PictureTest, CombineCopyMatchesModelAndTheTwoStepForm)
{
    struct Case {
        uint32_t aRows, aColumns, bRows, bColumns;
        int content; // 0 random, 1 tile kinds, 2 a white, 3 a black, 4 b black
    } cases[] = {
        {64, 96, 64, 96, 1},      {70, 45, 70, 45, 1},     {70, 45, 70, 45, 0},
        {100, 100, 33, 31, 0},    {33, 31, 100, 100, 1},   {40, 420, 65, 1300, 1},
        {96, 1024, 100, 1000, 0}, {95, 97, 95, 97, 2},     {95, 97, 95, 97, 3},
        {64, 64, 64, 64, 3},      {95, 97, 64, 128, 4},    {1, 1, 1, 1, 0},
        {31, 33, 17, 70, 1},      {128, 128, 128, 128, 1},
    };
    int round = 0;
    for (const Case& k : cases)
        for (int op = 0; op < 4; ++op, ++round) {
            BitModel ma = k.content == 1 ? tileKindModel(k.aRows, k.aColumns, uint32_t(round))
                                         : randomModel(k.aRows, k.aColumns, rng);
            BitModel mb = k.content == 1 ? tileKindModel(k.bRows, k.bColumns, uint32_t(round) + 1)
                                         : randomModel(k.bRows, k.bColumns, rng);
            if (k.content == 2)
                ma = BitModel(k.aRows, k.aColumns);
            if (k.content == 3)
                ma.px.assign(ma.px.size(), 1);
            if (k.content == 4)
                mb.px.assign(mb.px.size(), 1);
            PictureHandle a(pictureFromModel(ma));
            PictureHandle b(pictureFromModel(mb));
            a->columnDPI = 300;
            a->rowDPI = 400;
            if (round % 3 == 0) {
                ASSERT_EQ(UndoProtectTPicture(a.get()), 1); // marks in a's entries
                ASSERT_EQ(NotTPicture(a.get()), 1);
                ASSERT_EQ(NotTPicture(a.get()), 1);
            }
            PictureHandle result(applyCopy(Op(op), a.get(), b.get()));
            ASSERT_NE(result, nullptr);
            ASSERT_EQ(modelFromPicture(result.get()), naive(Op(op), ma, mb))
                << "round " << round << " op " << op;
            ASSERT_EQ(blackOutsidePixels(result.get()), 0u) << "round " << round;
            EXPECT_EQ(result->columnDPI, 300);
            EXPECT_EQ(result->rowDPI, 400);
            EXPECT_EQ(result->undoArray, nullptr);
            EXPECT_EQ(modelFromPicture(a.get()), ma);
            EXPECT_EQ(modelFromPicture(b.get()), mb);

            PictureHandle twoStep(CopyTPicture(a.get()));
            ASSERT_NE(twoStep, nullptr);
            ASSERT_EQ(apply(Op(op), twoStep.get(), b.get(), 0), 1);
            for (uint32_t i = 0; i < result->tileCount; ++i) {
                const uint64_t e = TPictureDirectory(result.get())[i];
                const uint64_t f = TPictureDirectory(twoStep.get())[i];
                ASSERT_EQ(TileEntryTile(e) ? 2u : e, TileEntryTile(f) ? 2u : f)
                    << "round " << round << " entry " << i;
            }
        }
}

// One source ORed into two targets against two ORs of the bit-array model:
// tiles of random kinds (white, black, mixed) in all three pictures, so
// that every triple of entry kinds meets, inside and at the edges; rows
// longer than 64 entries; a result too large for the caches; and the
// targets that take the two ORs one after the other (undo, unequal sizes,
// one picture twice); and white targets, as a pick into an empty selection
// meets them, in rows of many 64-entry stretches, also streamed.
BitModel randomTileKinds(uint32_t rows, uint32_t columns, std::mt19937& rng)
{
    BitModel m(rows, columns);
    for (uint32_t ty = 0; ty < (rows + 31) / 32; ++ty)
        for (uint32_t tx = 0; tx < (columns + 31) / 32; ++tx) {
            const uint32_t kind = rng() % 3, salt = rng();
            for (uint32_t y = ty * 32; y < std::min(rows, ty * 32 + 32); ++y)
                for (uint32_t x = tx * 32; x < std::min(columns, tx * 32 + 32); ++x)
                    m.at(x, y) = kind == 1 || (kind == 2 && ((x * 7 + y * 13 + salt) % 5 < 2));
        }
    return m;
}

TEST_F(PictureTest, OrIntoTwoTargetsMatchesModel)
{
    struct Case {
        uint32_t rows, columns, sourceRows, sourceColumns;
        int targets; // 0 plain, 1 first records undo, 2 second a row shorter, 3 one picture,
                     // 4 both white
    } cases[] = {
        {64, 96, 64, 96, 0},     {70, 45, 70, 45, 0},         {95, 97, 64, 128, 0},
        {33, 31, 100, 100, 0},   {100, 100, 33, 31, 0},       {96, 2100, 96, 2100, 0},
        {70, 2100, 65, 1300, 0}, {33, 524800, 33, 524800, 0}, {70, 45, 70, 45, 1},
        {95, 97, 95, 97, 2},     {95, 97, 95, 97, 3},         {95, 97, 95, 97, 4},
        {70, 4130, 65, 4100, 4}, {33, 524800, 33, 524800, 4},
    };
    int round = 0;
    for (const Case& k : cases)
        for (int content = 0; content < 2; ++content, ++round) {
            auto model = [&](uint32_t rows, uint32_t columns) {
                return content ? randomModel(rows, columns, rng)
                               : randomTileKinds(rows, columns, rng);
            };
            const BitModel m1 =
                k.targets == 4 ? BitModel(k.rows, k.columns) : model(k.rows, k.columns);
            const BitModel m2 = k.targets == 4 ? BitModel(k.rows, k.columns)
                                               : model(k.rows - (k.targets == 2), k.columns);
            const BitModel ms = model(k.sourceRows, k.sourceColumns);
            PictureHandle first(pictureFromModel(m1));
            PictureHandle second(pictureFromModel(m2));
            PictureHandle source(pictureFromModel(ms));
            if (k.targets == 1) {
                ASSERT_EQ(UndoProtectTPicture(first.get()), 1);
            }
            TPicture* other = k.targets == 3 ? first.get() : second.get();
            ASSERT_EQ(TPictureOrTPictureTwice(first.get(), other, source.get()), 1);
            ASSERT_EQ(modelFromPicture(first.get()), naive(OR, m1, ms)) << "round " << round;
            ASSERT_EQ(blackOutsidePixels(first.get()), 0u) << "round " << round;
            if (k.targets != 3) {
                ASSERT_EQ(modelFromPicture(second.get()), naive(OR, m2, ms)) << "round " << round;
                ASSERT_EQ(blackOutsidePixels(second.get()), 0u) << "round " << round;
            }
            ASSERT_EQ(modelFromPicture(source.get()), ms) << "the source stays, round " << round;
            if (k.targets == 1) {
                UndoToggleTPicture(first.get());
                ASSERT_EQ(modelFromPicture(first.get()), m1) << "undo restores, round " << round;
            }
        }
}

// A result too large for the caches is written another way; every word is
// checked against x OP y of the patterns the operands were made from.
TEST_F(PictureTest, LargeCombineCopyMatchesItsOperands)
{
    const uint32_t tiles = 230; // 52,900 entries; each result has over 40,000 tiles
    auto word = [](uint32_t r, uint32_t c, uint32_t k, uint32_t seed) {
        return (r * 2654435761u) ^ (c * 40503u) ^ (k * 0x9E3779B9u) ^ seed;
    };
    auto kind = [](uint32_t r, uint32_t c, uint32_t seed) {
        return ((r * 73856093u) ^ (c * 19349663u) ^ seed) % 9; // every pair of kinds meets
    };
    auto make = [&](uint32_t seed) {
        TPicture* p = AllocTPicture(32 * tiles - 9, 32 * tiles - 21);
        for (uint32_t r = 0; p && r < tiles; ++r)
            for (uint32_t c = 0; c < tiles; ++c) {
                const uint32_t kd = kind(r, c, seed); // 0 white, 1 black, else mixed
                if (kd == 0)
                    continue;
                if (kd == 1 && !TPictureEntryIsEdge(p, r, c)) {
                    p->rowTable[r][c] = TILE_ENTRY_BLACK;
                    continue;
                }
                uint32_t* tile = AllocTPictureTile(p, -1);
                for (uint32_t k = 0; tile && k < 32 && kd != 1; ++k)
                    tile[k] = word(r, c, k, seed);
                if (tile)
                    ClipTileToTPicture(p, r, c, tile);
                p->rowTable[r][c] = tile ? TileEntryFromPointer(tile) : TILE_ENTRY_WHITE;
            }
        return p;
    };
    PictureHandle a(make(0x5A5A0F0Fu));
    PictureHandle b(make(0x0F0F5A5Au));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const uint32_t edgeMask = TPictureEdgeColumnMask(a.get());
    auto value = [&](uint32_t r, uint32_t c, uint32_t k, uint32_t seed) {
        const uint32_t kd = kind(r, c, seed);
        uint32_t w = kd == 0 ? 0u : kd == 1 ? 0xFFFFFFFFu : word(r, c, k, seed);
        if (c + 1 == tiles)
            w &= edgeMask;
        return r + 1 == tiles && k >= 32 - 9 ? 0u : w;
    };
    for (int op = 0; op < 4; ++op) {
        PictureHandle result(applyCopy(Op(op), a.get(), b.get()));
        ASSERT_NE(result, nullptr);
        for (uint32_t r = 0; r < tiles; ++r)
            for (uint32_t c = 0; c < tiles; ++c) {
                const uint32_t* words = TileEntryWords(result->rowTable[r][c]);
                for (uint32_t k = 0; k < 32; ++k) {
                    const uint32_t x = value(r, c, k, 0x5A5A0F0Fu);
                    const uint32_t y = value(r, c, k, 0x0F0F5A5Au);
                    uint32_t want = op == OR    ? x | y
                                    : op == AND ? x & y
                                    : op == XOR ? x ^ y
                                                : x & ~y;
                    if (c + 1 == tiles)
                        want &= edgeMask;
                    if (r + 1 == tiles && k >= 32 - 9)
                        want = 0;
                    ASSERT_EQ(words[k], want) << "op " << op << " at " << r << ", " << c;
                }
            }
    }
}

TEST_F(PictureTest, CombineCopyWithoutMemoryChangesNothing)
{
    BitModel ma = randomModel(300, 300, rng), mb = randomModel(300, 300, rng);
    PictureHandle a(pictureFromModel(ma));
    PictureHandle b(pictureFromModel(mb));
    int failures = 0;
    for (long nth = 1; nth < 12; ++nth) {
        heapFailEveryAllocationFrom(nth);
        PictureHandle result(applyCopy(Op(nth % 4), a.get(), b.get()));
        heapFailNthAllocation(0);
        if (!result) {
            ++failures;
            EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
        }
        EXPECT_EQ(modelFromPicture(a.get()), ma);
        EXPECT_EQ(modelFromPicture(b.get()), mb);
    }
    EXPECT_GE(failures, 2);
}

TEST_F(PictureTest, UniformSharingRules)
{
    // OR of a black source entry into a target tile: the entry becomes black
    // and the tile goes back to the pool for the next tile.
    PictureHandle t(AllocTPicture(64, 64));
    PictureHandle s(AllocTPicture(64, 64));
    ASSERT_EQ(FillSpanTPicture(t.get(), 0, 0, 0, 1), 1);
    uint32_t* tile = TileEntryPointer(t->rowTable[0][0]);
    s->rowTable[0][0] = TILE_ENTRY_BLACK;
    ASSERT_EQ(TPictureOrTPicture(t.get(), s.get(), 0), 1);
    EXPECT_EQ(t->rowTable[0][0], TILE_ENTRY_BLACK);
    EXPECT_EQ(t->tilePool.freeList, tile);

    // With undo the tile stays with the record.
    ASSERT_EQ(FillSpanTPicture(t.get(), 0, 32, 32, 1), 1);
    uint32_t* kept = TileEntryPointer(t->rowTable[0][1]);
    s->rowTable[0][1] = TILE_ENTRY_BLACK;
    ASSERT_EQ(UndoProtectTPicture(t.get()), 1);
    ASSERT_EQ(TPictureOrTPicture(t.get(), s.get(), 0), 1);
    EXPECT_EQ(t->rowTable[0][1], TILE_ENTRY_BLACK | 1);
    ASSERT_EQ(t->undoCount, 1);
    EXPECT_EQ(t->undoArray[0].savedValue, TileEntryFromPointer(kept));

    // XOR of black with black is white; with a tile, the inverted tile.
    PictureHandle x(AllocTPicture(64, 64));
    PictureHandle y(AllocTPicture(64, 64));
    x->rowTable[0][0] = x->rowTable[0][1] = TILE_ENTRY_BLACK;
    y->rowTable[0][0] = TILE_ENTRY_BLACK;
    ASSERT_EQ(FillSpanTPicture(y.get(), 3, 33, 34, 1), 1);
    ASSERT_EQ(TPictureXorTPicture(x.get(), y.get(), 0), 1);
    EXPECT_EQ(x->rowTable[0][0], TILE_ENTRY_WHITE);
    ASSERT_TRUE(TileEntryTile(x->rowTable[0][1]));
    EXPECT_EQ(TileEntryPointer(x->rowTable[0][1])[3], ~RunMask(1, 2));

    // A tile result is not packed by the operation itself.
    PictureHandle a(AllocTPicture(32, 32));
    PictureHandle b(AllocTPicture(32, 32));
    for (uint32_t r = 0; r < 32; ++r) {
        EXPECT_EQ(FillSpanTPicture(a.get(), r, 0, 15, 1), 1);
        EXPECT_EQ(FillSpanTPicture(b.get(), r, 16, 31, 1), 1);
    }
    ASSERT_EQ(TPictureOrTPicture(a.get(), b.get(), 0), 1);
    EXPECT_TRUE(TileEntryTile(a->rowTable[0][0]));
    EXPECT_EQ(PackBlackTPicture(a.get()), 1u);
    EXPECT_EQ(a->rowTable[0][0], TILE_ENTRY_BLACK);

    // ORing a 64 x 64 source into a 100 x 100 target touches the four
    // top-left tiles only.
    PictureHandle big(AllocTPicture(100, 100));
    PictureHandle small(AllocTPicture(64, 64));
    EXPECT_EQ(NotTPicture(small.get()), 1);
    ASSERT_EQ(TPictureOrTPicture(big.get(), small.get(), 0), 1);
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(big->rowTable[r][c], r < 2 && c < 2 ? TILE_ENTRY_BLACK : TILE_ENTRY_WHITE);
}

TEST_F(PictureTest, ConsumingASourceUnderUndoIsRefusedAndChangesNothing)
{
    BitModel mt = randomModel(70, 70, rng), ms = randomModel(70, 70, rng);
    PictureHandle t(pictureFromModel(mt));
    PictureHandle s(pictureFromModel(ms));
    ASSERT_EQ(UndoProtectTPicture(s.get()), 1);
    for (Op op : {OR, AND, XOR, ANDNOT}) {
        EXPECT_EQ(apply(op, t.get(), s.get(), 1), 0);
        EXPECT_EQ(rastGetLastError(), RAST_OPERAND_RECORDS_UNDO);
    }
    EXPECT_EQ(modelFromPicture(t.get()), mt);
    EXPECT_EQ(modelFromPicture(s.get()), ms);
    EXPECT_EQ(TPictureOrTPicture(t.get(), t.get(), 1), 0); // consuming its own result
}

TEST_F(PictureTest, FailedOperationsLeaveBothPicturesAsTheyWere)
{
    int failures = 0;
    for (int round = 0; round < 40; ++round) {
        const Op op = Op(round % 4);
        const bool undo = round % 3 == 0;
        BitModel mt = randomModel(300, 300, rng), ms = randomModel(300, 300, rng);
        PictureHandle t(pictureFromModel(mt));
        PictureHandle s(pictureFromModel(ms));
        if (undo) {
            EXPECT_EQ(UndoProtectTPicture(t.get()), 1);
        }
        bool failed = false;
        for (long nth = 1; nth < 30 && !failed; ++nth) {
            heapFailEveryAllocationFrom(nth);
            const int mode = round % 2;
            const int r = round % 8 == 7 ? NotTPicture(t.get()) : apply(op, t.get(), s.get(), mode);
            heapFailNthAllocation(0);
            if (r == 0) {
                failed = true;
                ++failures;
                EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
                ASSERT_EQ(modelFromPicture(t.get()), mt);
                ASSERT_EQ(modelFromPicture(s.get()), ms);
                if (undo) {
                    EXPECT_EQ(t->undoCount, 0);
                }
            } else {
                mt = modelFromPicture(t.get());
                ms = modelFromPicture(s.get());
            }
        }
    }
    EXPECT_GE(failures, 15); // the failure paths were really taken (AND needs no tiles)
}

TEST_F(PictureTest, InversionPackingAndUniformityTests)
{
    for (int round = 0; round < 30; ++round) {
        BitModel m = randomSized(100, 100);
        PictureHandle p(pictureFromModel(m));
        const bool undo = round % 2;
        if (undo) {
            EXPECT_EQ(UndoProtectTPicture(p.get()), 1);
        }
        ASSERT_EQ(NotTPicture(p.get()), 1);
        ASSERT_EQ(modelFromPicture(p.get()), inverted(m));
        ASSERT_EQ(blackOutsidePixels(p.get()), 0u);
        for (uint32_t i = 0; undo && i < p->tileCount; ++i)
            ASSERT_EQ(TPictureDirectory(p.get())[i] & 1, 1u);
        ASSERT_EQ(NotTPicture(p.get()), 1);
        ASSERT_EQ(modelFromPicture(p.get()), m);
    }
    // A picture whose size is not a multiple of 32 inverted from white is
    // all black, though its edge tiles keep white pixels outside.
    PictureHandle p(AllocTPicture(40, 40));
    EXPECT_EQ(TPictureIsAllWhite(p.get()), 1);
    EXPECT_EQ(NotTPicture(p.get()), 1);
    EXPECT_EQ(TPictureIsAllBlack(p.get()), 1);
    EXPECT_EQ(p->rowTable[0][0], TILE_ENTRY_BLACK);
    EXPECT_EQ(TPictureIsAllWhite(p.get()), 0);
    ASSERT_EQ(FillSpanTPicture(p.get(), 39, 39, 39, 0), 1);
    EXPECT_EQ(TPictureIsAllBlack(p.get()), 0);

    // Tiles that hold only white pixels are packed by the test.
    PictureHandle q(AllocTPicture(64, 64));
    EXPECT_EQ(FillSpanTPicture(q.get(), 3, 3, 40, 1), 1);
    EXPECT_EQ(FillSpanTPicture(q.get(), 3, 3, 40, 0), 1);
    EXPECT_TRUE(TileEntryTile(q->rowTable[0][0]));
    EXPECT_EQ(TPictureIsAllWhite(q.get()), 1);
    EXPECT_EQ(q->rowTable[0][0], TILE_ENTRY_WHITE);
    EXPECT_EQ(q->rowTable[0][1], TILE_ENTRY_WHITE);

    // Packing keeps the saved mark.
    EXPECT_EQ(UndoProtectTPicture(q.get()), 1);
    EXPECT_EQ(FillSpanTPicture(q.get(), 0, 0, 0, 1), 1);
    ClearTPicture(q.get());
    UndoToggleTPicture(q.get()); // a marked tile entry with one pixel
    EXPECT_EQ(FillSpanTPicture(q.get(), 0, 0, 0, 0), 1);
    PackWhiteTPicture(q.get());
    EXPECT_EQ(q->rowTable[0][0], TILE_ENTRY_SAVED);
}

TEST_F(PictureTest, ThreePictureAndMatchesModel)
{
    for (int round = 0; round < 30; ++round) {
        BitModel ma = randomSized(100, 100), mb = randomSized(100, 100);
        const uint32_t rows = 1 + rnd(100), columns = 1 + rnd(100);
        PictureHandle a(pictureFromModel(ma));
        PictureHandle b(pictureFromModel(mb));
        PictureHandle r(AllocTPicture(rows, columns));
        ASSERT_EQ(TPictureEqualsTPictureAndTPicture(r.get(), a.get(), b.get()), 1);
        BitModel want(rows, columns);
        const uint32_t tr = std::min({(rows + 31) / 32, a->tileRows, b->tileRows});
        const uint32_t tc = std::min({(columns + 31) / 32, a->tileColumns, b->tileColumns});
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < columns; ++x)
                if (y / 32 < tr && x / 32 < tc)
                    want.at(x, y) = x < ma.columns && y < ma.rows && ma.at(x, y) &&
                                    x < mb.columns && y < mb.rows && mb.at(x, y);
        ASSERT_EQ(modelFromPicture(r.get()), want);
        ASSERT_EQ(blackOutsidePixels(r.get()), 0u);
        PictureHandle fresh(AllocTPicture(rows, columns));
        heapFailEveryAllocationFrom(1);
        const int ok = TPictureEqualsTPictureAndTPicture(fresh.get(), a.get(), b.get());
        heapFailNthAllocation(0);
        if (!ok) {
            EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
            EXPECT_EQ(modelFromPicture(fresh.get()), BitModel(rows, columns));
        }
        EXPECT_EQ(UndoProtectTPicture(r.get()), 1);
        EXPECT_EQ(TPictureEqualsTPictureAndTPicture(r.get(), a.get(), b.get()), 0);
        EXPECT_EQ(rastGetLastError(), RAST_OPERAND_RECORDS_UNDO);
    }
}

TEST_F(PictureTest, UndoStateMachine)
{
    PictureHandle p(AllocTPicture(64, 64));
    EXPECT_EQ(UndoEnableTPicture(p.get()), 0);
    EXPECT_EQ(UndoDisableTPicture(p.get()), 0);
    ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
    UndoDisableTPicture(p.get());
    p->rowTable[0][0] = TILE_ENTRY_BLACK;
    EXPECT_EQ(FillSpanTPicture(p.get(), 1, 33, 40, 1), 1);
    ASSERT_EQ(UndoEnableTPicture(p.get()), 1);
    TPictureUndoRecord* array = p->undoArray;
    ASSERT_EQ(UndoProtectTPicture(p.get()), 1); // twice keeps the first array
    EXPECT_EQ(p->undoArray, array);

    // Clearing a recording picture with one black and one tile entry.
    const BitModel before = modelFromPicture(p.get());
    ClearTPicture(p.get());
    EXPECT_EQ(p->undoCount, 2);
    EXPECT_EQ(p->rowTable[0][0], 1u);
    EXPECT_EQ(p->rowTable[0][1], 1u);
    EXPECT_EQ(UndoToggleTPicture(p.get()), 2);
    EXPECT_EQ(modelFromPicture(p.get()), before);
    EXPECT_EQ(p->rowTable[0][0], TILE_ENTRY_BLACK | 1);
    EXPECT_EQ(p->rowTable[0][1] & 1, 1u);
    UndoToggleTPicture(p.get());
    EXPECT_EQ(modelFromPicture(p.get()), BitModel(64, 64));
    UndoToggleTPicture(p.get());

    // Disabling commits: records gone, marks cleared, content kept.
    ASSERT_EQ(UndoDisableTPicture(p.get()), 1);
    EXPECT_EQ(p->undoCount, 0);
    for (uint32_t i = 0; i < p->tileCount; ++i)
        EXPECT_EQ(TPictureDirectory(p.get())[i] & 1, 0u);
    EXPECT_EQ(modelFromPicture(p.get()), before);
    UndoAbandonTPicture(p.get());
    EXPECT_EQ(p->undoArray, nullptr);

    heapFailNthAllocation(1);
    EXPECT_EQ(UndoProtectTPicture(p.get()), 0);
    heapFailNthAllocation(0);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
    EXPECT_EQ(p->undoArray, nullptr);
}

TEST_F(PictureTest, UndoTogglesRestoreExactPicturesAfterMixedSteps)
{
    // Multiples of 32, edge tiles on either side or both, one pixel, thin;
    // the largest need more tiles than a pool block holds, so that a step
    // can run out of memory.
    const struct {
        uint32_t rows, columns;
    } sizes[] = {{96, 130}, {96, 128}, {100, 130}, {33, 31}, {31, 33},   {1, 1},     {32, 32},
                 {1, 200},  {200, 1},  {65, 97},   {64, 33}, {256, 288}, {250, 161}, {300, 300}};
    int failedSteps = 0;
    for (const auto& size : sizes)
        for (int round = 0; round < 8; ++round) {
            const BitModel start = randomModel(size.rows, size.columns, rng);
            PictureHandle p(pictureFromModel(start));
            ASSERT_EQ(UndoProtectTPicture(p.get()), 1);
            BitModel now = start;
            const int steps = 1 + int(rnd(6));
            for (int i = 0; i < steps; ++i) {
                // A source of the same size or of any other, larger ones included.
                const BitModel other = rnd(2) ? randomModel(size.rows, size.columns, rng)
                                              : randomSized(size.rows + 40, size.columns + 40);
                PictureHandle s(pictureFromModel(other));
                const int32_t recorded = p->undoCount;
                const bool failing = rnd(2) == 0;
                if (failing)
                    heapFailEveryAllocationFrom(1 + long(rnd(2)));
                const int mode = int(rnd(2));
                BitModel want = now;
                int r = 1;
                switch (rnd(7)) {
                case 0:
                    r = TPictureOrTPicture(p.get(), s.get(), mode), want = naive(OR, now, other);
                    break;
                case 1:
                    r = TPictureAndTPicture(p.get(), s.get(), mode), want = naive(AND, now, other);
                    break;
                case 2:
                    r = TPictureXorTPicture(p.get(), s.get(), mode), want = naive(XOR, now, other);
                    break;
                case 3:
                    r = TPictureAndNotTPicture(p.get(), s.get(), mode),
                    want = naive(ANDNOT, now, other);
                    break;
                case 4: r = NotTPicture(p.get()), want = inverted(now); break;
                case 5: ClearTPicture(p.get()), want = BitModel(size.rows, size.columns); break;
                default: PackWhiteTPicture(p.get()); break;
                }
                heapFailNthAllocation(0);
                if (r == 0) { // out of tiles part-way through the steps: this one changed nothing
                    ASSERT_TRUE(failing);
                    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
                    EXPECT_EQ(p->undoCount, recorded);
                    ++failedSteps;
                    want = now;
                }
                ASSERT_EQ(modelFromPicture(p.get()), want)
                    << size.rows << " x " << size.columns << ", round " << round << ", step " << i;
                ASSERT_EQ(blackOutsidePixels(p.get()), 0u);
                now = want;
                if (rnd(3) == 0)
                    PackBlackTPicture(p.get());
                if (rnd(3) == 0)
                    PackWhiteTPicture(p.get());
            }
            const BitModel end = modelFromPicture(p.get());
            ASSERT_EQ(end, now);

            PictureHandle diff(AllocSameTPicture(p.get()));
            ASSERT_EQ(UndoDiffTPicture(p.get(), diff.get()), 1);
            BitModel changed = start;
            for (size_t i = 0; i < changed.px.size(); ++i)
                changed.px[i] = start.px[i] != end.px[i];
            ASSERT_EQ(modelFromPicture(diff.get()), changed);
            ASSERT_EQ(blackOutsidePixels(diff.get()), 0u);

            UndoToggleTPicture(p.get());
            ASSERT_EQ(modelFromPicture(p.get()), start)
                << size.rows << " x " << size.columns << ", round " << round;
            UndoToggleTPicture(p.get());
            ASSERT_EQ(modelFromPicture(p.get()), end);
            // A change after the toggle still works on the step's own tiles.
            ASSERT_EQ(NotTPicture(p.get()), 1);
            UndoToggleTPicture(p.get());
            ASSERT_EQ(modelFromPicture(p.get()), start);
            ASSERT_EQ(blackOutsidePixels(p.get()), 0u);
        }
    EXPECT_GE(failedSteps, 8); // the failure paths were really taken
}

TEST_F(PictureTest, AWriterKeepsTheSavedMarkSoAnEntryIsRecordedOnce)
{
    PictureHandle p(AllocTPicture(32, 32));
    EXPECT_EQ(UndoProtectTPicture(p.get()), 1);
    ClearTPicture(p.get()); // nothing to record: the entry stays 0
    PictureHandle s(AllocTPicture(32, 32));
    s->rowTable[0][0] = TILE_ENTRY_BLACK;
    ASSERT_EQ(TPictureOrTPicture(p.get(), s.get(), 0), 1); // recorded, marked black
    ASSERT_EQ(p->undoCount, 1);
    ASSERT_EQ(FillSpanTPicture(p.get(), 0, 0, 3, 0), 1);
    EXPECT_EQ(p->rowTable[0][0] & 1, 1u);
    ASSERT_EQ(TPictureXorTPicture(p.get(), s.get(), 0), 1);
    EXPECT_EQ(p->undoCount, 1);
    UndoToggleTPicture(p.get());
    EXPECT_TRUE(TPictureIsAllWhite(p.get()));
}

TEST_F(PictureTest, DifferenceOfOneWhiteTileTurnedBlack)
{
    PictureHandle p(AllocTPicture(64, 64));
    EXPECT_EQ(UndoProtectTPicture(p.get()), 1);
    PictureHandle s(AllocTPicture(64, 64));
    s->rowTable[1][0] = TILE_ENTRY_BLACK;
    ASSERT_EQ(TPictureOrTPicture(p.get(), s.get(), 0), 1);
    PictureHandle d(AllocSameTPicture(p.get()));
    ASSERT_EQ(UndoDiffTPicture(p.get(), d.get()), 1);
    EXPECT_EQ(d->rowTable[1][0], TILE_ENTRY_BLACK);
    EXPECT_EQ(d->rowTable[0][0] + d->rowTable[0][1] + d->rowTable[1][1], 0u);
}

// A picture filled row by row while its directory grows: after completion
// it is the model, laid out as any picture, and other operations work on
// it. The directory never holds fewer rows than were written and never
// more than twice as many (or the whole picture).
TEST_F(PictureTest, GrowingDirectoryFilledRowByRowMatchesModel)
{
    const struct {
        uint32_t rows, columns;
    } sizes[] = {{1, 1},    {31, 33},  {32, 32},  {33, 1},  {97, 70},
                 {1000, 3}, {3, 1000}, {257, 65}, {640, 40}};
    for (const auto& size : sizes)
        for (const bool sparse : {false, true}) {
            SCOPED_TRACE(std::to_string(size.rows) + " x " + std::to_string(size.columns) +
                         (sparse ? " sparse" : ""));
            BitModel model = randomModel(size.rows, size.columns, rng);
            PictureHandle p(AllocGrowingTPicture(size.rows, size.columns));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->magic, 0u);
            EXPECT_EQ(p->directoryRows, 0u);
            for (uint32_t y = 0; y < size.rows; ++y) {
                if (sparse && rnd(4) != 0) { // rows never written stay white
                    for (uint32_t x = 0; x < size.columns; ++x)
                        model.at(x, y) = 0;
                    continue;
                }
                ASSERT_TRUE(GrowTPictureDirectory(p.get(), y / 32 + 1));
                EXPECT_GE(p->directoryRows, y / 32 + 1);
                EXPECT_LE(p->directoryRows, std::max(2 * (y / 32 + 1), 1u));
                EXPECT_EQ(p->rowTable[std::max(p->directoryRows, p->tileColumns) - 1] != nullptr,
                          p->directoryRows >= p->tileColumns);
                const std::vector<int32_t> runs = modelRuns(model, y, 0, size.columns - 1);
                ASSERT_TRUE(WriteSlineTPicture(p.get(), y, runs.data(), 1));
            }
            ASSERT_TRUE(CompleteTPicture(p.get()));
            EXPECT_EQ(p->magic, TPICTURE_MAGIC);
            EXPECT_EQ(p->directoryRows, p->tileRows);
            uint64_t tiles = 0; // all taken in turn, none given back: 31 to a block
            for (uint32_t i = 0; i < p->tileCount; ++i)
                tiles += TileEntryTile(TPictureDirectory(p.get())[i]);
            EXPECT_EQ(p->tilePool.blockCount, (tiles + 30) / 31);
            for (uint32_t r = 0; r < p->tileRows; ++r)
                EXPECT_EQ(p->rowTable[r],
                          TPictureDirectory(p.get()) + uint64_t(r) * p->tileColumns);
            for (uint32_t r = p->tileRows; r < p->tileColumns; ++r)
                EXPECT_EQ(p->rowTable[r], nullptr);
            EXPECT_EQ(modelFromPicture(p.get()), model);
            EXPECT_EQ(blackOutsidePixels(p.get()), 0u);
            PictureHandle copy(CopyTPicture(p.get()));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(modelFromPicture(copy.get()), model);
            replacedBy(p, ResizeTPicture(p.get(), size.rows + 40, size.columns + 40));
            BitModel grown(size.rows + 40, size.columns + 40);
            for (uint32_t y = 0; y < size.rows; ++y)
                for (uint32_t x = 0; x < size.columns; ++x)
                    grown.at(x, y) = model.at(x, y);
            EXPECT_EQ(modelFromPicture(p.get()), grown);
        }
}

// Growth that cannot have its memory leaves the picture as it was, able to
// grow later; a failed allocation of the picture itself leaves nothing.
TEST_F(PictureTest, GrowingDirectoryFailuresChangeNothing)
{
    BitModel model = randomModel(300, 90, rng);
    PictureHandle p(AllocGrowingTPicture(300, 90));
    ASSERT_NE(p, nullptr);
    uint32_t failures = 0;
    for (uint32_t y = 0; y < 200; ++y) { // 7 tile rows; the directory holds 8 of 10
        const std::vector<int32_t> runs = modelRuns(model, y, 0, 89);
        for (long nth = 1; nth <= 2 && y / 32 + 1 > p->directoryRows; ++nth) {
            const uint32_t held = p->directoryRows;
            uint64_t** table = p->rowTable;
            heapFailNthAllocation(nth);
            EXPECT_EQ(GrowTPictureDirectory(p.get(), y / 32 + 1), 0);
            heapFailNthAllocation(0);
            ++failures;
            EXPECT_EQ(p->directoryRows, held);
            EXPECT_EQ(p->rowTable, table);
        }
        ASSERT_TRUE(GrowTPictureDirectory(p.get(), y / 32 + 1));
        ASSERT_TRUE(WriteSlineTPicture(p.get(), y, runs.data(), 1));
    }
    EXPECT_GT(failures, 0u);
    EXPECT_EQ(p->directoryRows, 8u);
    heapFailNthAllocation(1);
    EXPECT_EQ(CompleteTPicture(p.get()), 0);
    heapFailNthAllocation(0);
    EXPECT_EQ(p->magic, 0u);
    EXPECT_EQ(p->directoryRows, 8u);
    ASSERT_TRUE(CompleteTPicture(p.get()));
    for (uint32_t y = 200; y < 300; ++y)
        for (uint32_t x = 0; x < 90; ++x)
            model.at(x, y) = 0;
    EXPECT_EQ(modelFromPicture(p.get()), model);

    for (long nth = 1; nth <= 2; ++nth) {
        rastClearLastError();
        heapFailNthAllocation(nth);
        EXPECT_EQ(PictureHandle(AllocGrowingTPicture(50, 50)), nullptr);
        heapFailNthAllocation(0);
        EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
    }
    rastClearLastError();
    EXPECT_EQ(PictureHandle(AllocGrowingTPicture(0x7FFFFFFF, 992)), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE);
}

} // namespace

namespace {

// Tiles of a picture in directory order that lie right after the one
// before them in memory; at most one break per pool block is expected of
// a picture laid out in that order.
uint64_t adjacentTiles(const TPicture* p, uint64_t* tiles)
{
    uint64_t adjacent = 0;
    const uint32_t* previous = nullptr;
    *tiles = 0;
    for (uint32_t i = 0; i < p->tileCount; ++i) {
        const uint64_t e = TPictureDirectory(p)[i];
        if (!TileEntryTile(e))
            continue;
        const uint32_t* tile = TileEntryPointer(e);
        adjacent += previous && tile == previous + 32;
        previous = tile;
        ++*tiles;
    }
    return adjacent;
}

// Paints a model into a picture row by row, rows in a scattered order, and
// whitens some rows again, so that tiles are taken in the order pixels
// arrive and freed tiles come back from the pool's free list.
void paintRowByRow(TPicture* p, const BitModel& m, std::mt19937& rng)
{
    std::vector<uint32_t> order(m.rows);
    for (uint32_t y = 0; y < m.rows; ++y)
        order[y] = y;
    std::shuffle(order.begin(), order.end(), rng);
    const uint32_t words = (m.columns + 31) / 32;
    std::vector<uint32_t> row(words), white(words, 0u), black(words, 0xFFFFFFFFu);
    auto put = [&](uint32_t y, const uint32_t* w) {
        ASSERT_EQ(PutRowWordsTPicture(p, y, 0, w, words), 1);
    };
    for (uint32_t y : order) {
        std::fill(row.begin(), row.end(), 0u);
        for (uint32_t x = 0; x < m.columns; ++x)
            if (m.at(x, y))
                row[x / 32] |= modelBit(x % 32);
        if (y % 7 == 3) { // black first, then the real row: tiles that were black come and go
            put(y, black.data());
            put(y, white.data());
        }
        put(y, row.data());
    }
    PackWhiteTPicture(p); // tiles whitened again go back to the free list
    PackBlackTPicture(p);
}

} // namespace

// A picture painted row by row takes its tiles in the order the pixels
// came and reuses freed ones; laid out, its tiles follow the directory
// one after another, its pixels, marks and undo step unchanged, and every
// operation on it still matches the model. White, black and mixed tiles,
// edges, a picture still growing and saved tiles of an undo step are in it.
TEST_F(PictureTest, LaidOutTilesFollowTheDirectoryAndKeepEveryPixel)
{
    const uint32_t sizes[][2] = {{70, 1300}, {64, 64}, {95, 97}, {200, 33}, {33, 2000}};
    int round = 0;
    for (const auto& size : sizes)
        for (int op = 0; op < 4; ++op, ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const BitModel mt = round % 2 ? tileKindModel(size[0], size[1], uint32_t(round))
                                          : randomModel(size[0], size[1], rng);
            const BitModel ms = tileKindModel(size[0], size[1], uint32_t(round + 1));
            PictureHandle t(AllocTPicture(mt.rows, mt.columns));
            ASSERT_NE(t, nullptr);
            paintRowByRow(t.get(), mt, rng);
            ASSERT_EQ(modelFromPicture(t.get()), mt);
            const bool undo = round % 3 != 0;
            BitModel before = mt;
            if (undo) { // a step that changes tiles, so records keep saved tiles
                ASSERT_EQ(UndoProtectTPicture(t.get()), 1);
                PictureHandle other(pictureFromModel(ms));
                ASSERT_EQ(apply(Op((op + 1) % 4), t.get(), other.get(), 0), 1);
                before = naive(Op((op + 1) % 4), mt, ms);
                ASSERT_EQ(modelFromPicture(t.get()), before);
            }
            std::vector<uint64_t> marks(t->tileCount);
            for (uint32_t i = 0; i < t->tileCount; ++i)
                marks[i] = TPictureDirectory(t.get())[i] & 1;

            ASSERT_EQ(LayOutTPictureTiles(t.get()), 1);
            EXPECT_EQ(modelFromPicture(t.get()), before);
            EXPECT_EQ(blackOutsidePixels(t.get()), 0u);
            for (uint32_t i = 0; i < t->tileCount; ++i)
                ASSERT_EQ(TPictureDirectory(t.get())[i] & 1, marks[i]) << "entry " << i;
            uint64_t tiles = 0;
            const uint64_t adjacent = adjacentTiles(t.get(), &tiles);
            uint64_t saved = 0;
            for (int32_t i = 0; i < t->undoCount; ++i)
                saved += TileEntryTile(t->undoArray[i].savedValue);
            EXPECT_EQ(t->tilePool.blockCount, (tiles + saved + 30) / 31)
                << "the old blocks are given back";
            if (tiles > 0) {
                EXPECT_GE(adjacent + (tiles + 30) / 31, tiles);
            }

            if (undo) {
                UndoToggleTPicture(t.get());
                ASSERT_EQ(modelFromPicture(t.get()), mt) << "the saved tiles moved with it";
                UndoToggleTPicture(t.get());
                ASSERT_EQ(modelFromPicture(t.get()), before);
                UndoResetTPicture(t.get());
            }
            // Laid out, as target and as source, and freed tiles reused after it.
            PictureHandle s(pictureFromModel(ms));
            ASSERT_EQ(apply(Op(op), s.get(), t.get(), 0), 1);
            EXPECT_EQ(modelFromPicture(s.get()), naive(Op(op), ms, before));
            ASSERT_EQ(apply(Op(op), t.get(), s.get(), 0), 1);
            const BitModel combined = naive(Op(op), before, modelFromPicture(s.get()));
            EXPECT_EQ(modelFromPicture(t.get()), combined);
            paintRowByRow(t.get(), mt, rng);
            EXPECT_EQ(modelFromPicture(t.get()), mt);
            EXPECT_EQ(blackOutsidePixels(t.get()), 0u);
        }
}

// A picture still growing is laid out over the rows its directory holds;
// without memory for the fresh blocks nothing changes.
TEST_F(PictureTest, LayingOutAGrowingPictureAndWithoutMemory)
{
    BitModel model = randomModel(300, 200, rng);
    PictureHandle p(AllocGrowingTPicture(model.rows, model.columns));
    ASSERT_NE(p, nullptr);
    for (uint32_t y = 0; y < 150; ++y) {
        ASSERT_TRUE(GrowTPictureDirectory(p.get(), y / 32 + 1));
        const std::vector<int32_t> runs = modelRuns(model, y, 0, model.columns - 1);
        ASSERT_TRUE(WriteSlineTPicture(p.get(), y, runs.data(), 1));
    }
    ASSERT_EQ(LayOutTPictureTiles(p.get()), 1);
    for (uint32_t y = 150; y < model.rows; ++y) {
        ASSERT_TRUE(GrowTPictureDirectory(p.get(), y / 32 + 1));
        const std::vector<int32_t> runs = modelRuns(model, y, 0, model.columns - 1);
        ASSERT_TRUE(WriteSlineTPicture(p.get(), y, runs.data(), 1));
    }
    ASSERT_TRUE(CompleteTPicture(p.get()));
    EXPECT_EQ(modelFromPicture(p.get()), model);

    std::vector<uint64_t> entries(TPictureDirectory(p.get()),
                                  TPictureDirectory(p.get()) + p->tileCount);
    const uint64_t blocks = p->tilePool.blockCount;
    heapReleaseReusedBlocks(); // so that the fresh blocks must come from the heap
    heapFailNthAllocation(1);
    EXPECT_EQ(LayOutTPictureTiles(p.get()), 0);
    heapFailNthAllocation(0);
    EXPECT_EQ(std::vector<uint64_t>(TPictureDirectory(p.get()),
                                    TPictureDirectory(p.get()) + p->tileCount),
              entries);
    EXPECT_EQ(p->tilePool.blockCount, blocks);
    EXPECT_EQ(modelFromPicture(p.get()), model);
}

// In place on a target without undo, the cells of a row are classified 64
// entries at a time, four at a step: long rows, rows that end inside such a
// step, edges, and entries that carry the saved mark (as a step's own
// writes leave them) must all give the model's pixels.
TEST_F(PictureTest, InPlaceOperationsOnLongRowsAndMarkedEntriesMatchModel)
{
    const uint32_t sizes[][2] = {{70, 8200}, {95, 97}, {64, 1024}, {33, 31}, {200, 2000}};
    int round = 0;
    for (const auto& size : sizes)
        for (int op = 0; op < 4; ++op)
            for (int marked = 0; marked < 2; ++marked, ++round) {
                SCOPED_TRACE("round " + std::to_string(round));
                const BitModel mt = round / 2 % 2 ? tileKindModel(size[0], size[1], uint32_t(round))
                                                  : randomModel(size[0], size[1], rng);
                const BitModel ms = tileKindModel(size[0], size[1], uint32_t(round + 1));
                PictureHandle t(pictureFromModel(mt));
                PictureHandle s(pictureFromModel(ms));
                if (marked)
                    for (TPicture* p : {t.get(), s.get()})
                        for (uint32_t i = 0; i < p->tileCount; ++i)
                            TPictureDirectory(p)[i] |= TILE_ENTRY_SAVED;
                const int done = apply(Op(op), t.get(), s.get(), 0);
                ASSERT_EQ(done, 1);
                EXPECT_EQ(modelFromPicture(t.get()), naive(Op(op), mt, ms));
                EXPECT_EQ(modelFromPicture(s.get()), ms);
                EXPECT_EQ(blackOutsidePixels(t.get()), 0u);
            }
}
