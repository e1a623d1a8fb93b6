// The tiled picture, its undo and the boolean operations, compared with the
// plain bit-array model.
#include "raster/picture/picture_boolean.h"
#include "raster/picture/sline.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/tpicture.h"
#include "raster/picture/tpicture_undo.h"

#include "bit_model.h"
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
    TPicture* p = AllocTPicture(100, 70);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->magic, TPICTURE_MAGIC);
    EXPECT_EQ(p->tileColumns, 3u);
    EXPECT_EQ(p->tileRows, 4u);
    EXPECT_EQ(p->tileCount, 12u);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(TPictureDirectory(p)[i], 0u);
    EXPECT_EQ(p->rowTable[2], TPictureDirectory(p) + 6);
    EXPECT_EQ(p->undoArray, nullptr);
    p->columnDPI = 400;
    p->rowDPI = 300;
    TPicture* q = AllocSameTPicture(p);
    EXPECT_EQ(q->columnDPI, 400.0f);
    EXPECT_EQ(q->rowDPI, 300.0f);
    EXPECT_EQ(PrintTileStatistics(q), 12);
    FreeTPicture(p);
    FreeTPicture(q);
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
        EXPECT_EQ(AllocTPicture(c.rows, c.columns), nullptr) << c.rows << " x " << c.columns;
        EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE);
    }
}

TEST_F(PictureTest, AllocationFailuresAreReported)
{
    for (long nth = 1; nth <= 3; ++nth) {
        rastClearLastError();
        heapFailNthAllocation(nth);
        EXPECT_EQ(AllocTPicture(50, 50), nullptr);
        heapFailNthAllocation(0);
        EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
        EXPECT_STREQ(rastLastErrorContext(), "AllocTPicture");
    }
}

TEST_F(PictureTest, CopyIsIndependentAndDropsUndoMarks)
{
    BitModel m = randomModel(90, 77, rng);
    TPicture* p = pictureFromModel(m);
    ASSERT_EQ(UndoProtectTPicture(p), 1);
    ClearTPicture(p);
    UndoToggleTPicture(p); // content back, every recorded entry marked
    TPicture* c = CopyTPicture(p);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(modelFromPicture(c), m);
    EXPECT_EQ(c->undoArray, nullptr);
    for (uint32_t i = 0; i < c->tileCount; ++i)
        EXPECT_EQ(TPictureDirectory(c)[i] & 1, 0u);
    ClearTPicture(c);
    EXPECT_EQ(modelFromPicture(p), m);
    FreeTPicture(c);

    heapFailEveryAllocationFrom(2); // the copy's heap, then nothing
    EXPECT_EQ(CopyTPicture(p), nullptr);
    heapFailNthAllocation(0);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
    FreeTPicture(p);
}

// A copy too large for the caches takes another way to its tiles; every
// entry is checked against the pattern it was made from.
TEST_F(PictureTest, LargeCopyMatchesItsSource)
{
    const uint32_t tiles = 230; // 52,900 entries, 39,675 of them tiles
    TPicture* p = AllocTPicture(32 * tiles - 9, 32 * tiles - 21);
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
            if (kind(r, c) == 1 && !TPictureEntryIsEdge(p, r, c)) {
                e = TILE_ENTRY_BLACK;
                continue;
            }
            uint32_t* tile = AllocTPictureTile(p, -1);
            ASSERT_NE(tile, nullptr);
            for (uint32_t k = 0; k < 32 && kind(r, c) != 1; ++k)
                tile[k] = word(r, c, k);
            ClipTileToTPicture(p, r, c, tile);
            e = TileEntryFromPointer(tile);
        }
    TPicture* copy = CopyTPicture(p);
    ASSERT_NE(copy, nullptr);
    ClearTPicture(p); // the copy shares nothing
    const uint32_t edgeMask = TPictureEdgeColumnMask(copy);
    for (uint32_t r = 0; r < tiles; ++r)
        for (uint32_t c = 0; c < tiles; ++c) {
            const uint64_t e = copy->rowTable[r][c];
            const bool edge = TPictureEntryIsEdge(copy, r, c);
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
    FreeTPicture(copy);
    FreeTPicture(p);
}

TEST_F(PictureTest, ResizeKeepsTheCommonAreaAndCutContentDoesNotComeBack)
{
    for (int round = 0; round < 25; ++round) {
        BitModel m = randomSized(120, 120);
        TPicture* p = pictureFromModel(m);
        const uint32_t rows = 1 + rnd(130), columns = 1 + rnd(130);
        p = ResizeTPicture(p, rows, columns);
        ASSERT_EQ(p->rows, rows);
        BitModel want(rows, columns);
        for (uint32_t y = 0; y < std::min(rows, m.rows); ++y)
            for (uint32_t x = 0; x < std::min(columns, m.columns); ++x)
                want.at(x, y) = m.at(x, y);
        ASSERT_EQ(modelFromPicture(p), want);
        ASSERT_EQ(blackOutsidePixels(p), 0u);
        // Growing back shows white where the cut was.
        p = ResizeTPicture(p, m.rows, m.columns);
        BitModel back(m.rows, m.columns);
        for (uint32_t y = 0; y < std::min(rows, m.rows); ++y)
            for (uint32_t x = 0; x < std::min(columns, m.columns); ++x)
                back.at(x, y) = m.at(x, y);
        ASSERT_EQ(modelFromPicture(p), back);
        FreeTPicture(p);
    }
}

TEST_F(PictureTest, ResizeOfAProtectedPictureAndFailedResize)
{
    BitModel m = randomModel(64, 64, rng);
    TPicture* p = pictureFromModel(m);
    ASSERT_EQ(UndoProtectTPicture(p), 1);
    UndoDisableTPicture(p);
    TPicture* q = ResizeTPicture(p, 80, 80);
    ASSERT_NE(q, p);
    EXPECT_NE(q->undoArray, nullptr);
    EXPECT_EQ(q->undoRecording, 0);
    EXPECT_EQ(q->undoCount, 0);

    const BitModel before = modelFromPicture(q);
    heapFailEveryAllocationFrom(2);
    TPicture* r = ResizeTPicture(q, 50, 50);
    heapFailNthAllocation(0);
    EXPECT_EQ(r, q);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
    EXPECT_EQ(modelFromPicture(q), before);
    FreeTPicture(q);
}

TEST_F(PictureTest, TileBounds)
{
    TPicture* p = AllocTPicture(100, 100);
    uint32_t a, b, c, d;
    TPictureTileBounds(p, &a, &b, &c, &d);
    EXPECT_EQ(a + b + c + d, 0u);
    ASSERT_EQ(FillSpanTPicture(p, 5, 40, 40, 1), 1);
    TPictureTileBounds(p, &a, &b, &c, &d);
    EXPECT_EQ(a, 32u);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(c, 63u);
    EXPECT_EQ(d, 31u);
    FreeTPicture(p);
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
        TPicture* t = pictureFromModel(mt);
        TPicture* s = pictureFromModel(ms);
        if (undo) {
            ASSERT_EQ(UndoProtectTPicture(t), 1);
        }
        ASSERT_EQ(apply(op, t, s, mode), 1);
        ASSERT_EQ(modelFromPicture(t), naive(op, mt, ms)) << "round " << round << " op " << op;
        ASSERT_EQ(blackOutsidePixels(t), 0u);
        const uint32_t tr = std::min(t->tileRows, s->tileRows), tc = std::min(t->tileColumns, s->tileColumns);
        for (uint32_t r = 0; r < s->tileRows; ++r)
            for (uint32_t c = 0; c < s->tileColumns; ++c) {
                if (mode && r < tr && c < tc)
                    ASSERT_EQ(s->rowTable[r][c], 0u);
                else
                    ASSERT_EQ(entryPixel(s, c * 32, r * 32), c * 32 < ms.columns && r * 32 < ms.rows && ms.at(c * 32, r * 32));
            }
        if (undo) {
            UndoToggleTPicture(t);
            ASSERT_EQ(modelFromPicture(t), mt) << "undo restores, round " << round;
        }
        FreeTPicture(t);
        FreeTPicture(s);
    }
}

// Pictures wide enough that the work runs ahead into the next tile row,
// of unequal widths so that the two directories' rows differ in length.
TEST_F(PictureTest, BooleanOperationsOnWidePicturesMatchModel)
{
    struct Case {
        uint32_t targetRows, targetColumns, sourceRows, sourceColumns;
    } cases[] = {
        {70, 900, 70, 900},  // 29 tile columns each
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
                TPicture* t = pictureFromModel(mt);
                TPicture* s = pictureFromModel(ms);
                if (undo) {
                    ASSERT_EQ(UndoProtectTPicture(t), 1);
                }
                if (op == 4) {
                    ASSERT_EQ(NotTPicture(t), 1);
                    ASSERT_EQ(modelFromPicture(t), inverted(mt)) << "round " << round;
                } else {
                    ASSERT_EQ(apply(Op(op), t, s, round % 3 == 0), 1);
                    ASSERT_EQ(modelFromPicture(t), naive(Op(op), mt, ms)) << "round " << round;
                }
                ASSERT_EQ(blackOutsidePixels(t), 0u);
                if (undo) {
                    UndoToggleTPicture(t);
                    ASSERT_EQ(modelFromPicture(t), mt) << "undo restores, round " << round;
                }
                FreeTPicture(t);
                FreeTPicture(s);
            }
}

TEST_F(PictureTest, UniformSharingRules)
{
    // OR of a black source entry into a target tile: the entry becomes black
    // and the tile goes back to the pool for the next tile.
    TPicture* t = AllocTPicture(64, 64);
    TPicture* s = AllocTPicture(64, 64);
    ASSERT_EQ(FillSpanTPicture(t, 0, 0, 0, 1), 1);
    uint32_t* tile = TileEntryPointer(t->rowTable[0][0]);
    s->rowTable[0][0] = TILE_ENTRY_BLACK;
    ASSERT_EQ(TPictureOrTPicture(t, s, 0), 1);
    EXPECT_EQ(t->rowTable[0][0], TILE_ENTRY_BLACK);
    EXPECT_EQ(t->tilePool.freeList, tile);

    // With undo the tile stays with the record.
    ASSERT_EQ(FillSpanTPicture(t, 0, 32, 32, 1), 1);
    uint32_t* kept = TileEntryPointer(t->rowTable[0][1]);
    s->rowTable[0][1] = TILE_ENTRY_BLACK;
    ASSERT_EQ(UndoProtectTPicture(t), 1);
    ASSERT_EQ(TPictureOrTPicture(t, s, 0), 1);
    EXPECT_EQ(t->rowTable[0][1], TILE_ENTRY_BLACK | 1);
    ASSERT_EQ(t->undoCount, 1);
    EXPECT_EQ(t->undoArray[0].savedValue, TileEntryFromPointer(kept));

    // XOR of black with black is white; with a tile, the inverted tile.
    TPicture* x = AllocTPicture(64, 64);
    TPicture* y = AllocTPicture(64, 64);
    x->rowTable[0][0] = x->rowTable[0][1] = TILE_ENTRY_BLACK;
    y->rowTable[0][0] = TILE_ENTRY_BLACK;
    ASSERT_EQ(FillSpanTPicture(y, 3, 33, 34, 1), 1);
    ASSERT_EQ(TPictureXorTPicture(x, y, 0), 1);
    EXPECT_EQ(x->rowTable[0][0], TILE_ENTRY_WHITE);
    ASSERT_TRUE(TileEntryTile(x->rowTable[0][1]));
    EXPECT_EQ(TileEntryPointer(x->rowTable[0][1])[3], ~RunMask(1, 2));

    // A tile result is not packed by the operation itself.
    TPicture* a = AllocTPicture(32, 32);
    TPicture* b = AllocTPicture(32, 32);
    for (uint32_t r = 0; r < 32; ++r) {
        FillSpanTPicture(a, r, 0, 15, 1);
        FillSpanTPicture(b, r, 16, 31, 1);
    }
    ASSERT_EQ(TPictureOrTPicture(a, b, 0), 1);
    EXPECT_TRUE(TileEntryTile(a->rowTable[0][0]));
    EXPECT_EQ(PackBlackTPicture(a), 1u);
    EXPECT_EQ(a->rowTable[0][0], TILE_ENTRY_BLACK);

    // ORing a 64 x 64 source into a 100 x 100 target touches the four
    // top-left tiles only.
    TPicture* big = AllocTPicture(100, 100);
    TPicture* small = AllocTPicture(64, 64);
    NotTPicture(small);
    ASSERT_EQ(TPictureOrTPicture(big, small, 0), 1);
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(big->rowTable[r][c], r < 2 && c < 2 ? TILE_ENTRY_BLACK : TILE_ENTRY_WHITE);
    for (TPicture* p : {t, s, x, y, a, b, big, small})
        FreeTPicture(p);
}

TEST_F(PictureTest, ConsumingASourceUnderUndoIsRefusedAndChangesNothing)
{
    BitModel mt = randomModel(70, 70, rng), ms = randomModel(70, 70, rng);
    TPicture* t = pictureFromModel(mt);
    TPicture* s = pictureFromModel(ms);
    ASSERT_EQ(UndoProtectTPicture(s), 1);
    for (Op op : {OR, AND, XOR, ANDNOT}) {
        EXPECT_EQ(apply(op, t, s, 1), 0);
        EXPECT_EQ(rastGetLastError(), RAST_OPERAND_RECORDS_UNDO);
    }
    EXPECT_EQ(modelFromPicture(t), mt);
    EXPECT_EQ(modelFromPicture(s), ms);
    EXPECT_EQ(TPictureOrTPicture(t, t, 1), 0); // consuming its own result
    FreeTPicture(t);
    FreeTPicture(s);
}

TEST_F(PictureTest, FailedOperationsLeaveBothPicturesAsTheyWere)
{
    int failures = 0;
    for (int round = 0; round < 40; ++round) {
        const Op op = Op(round % 4);
        const bool undo = round % 3 == 0;
        BitModel mt = randomModel(300, 300, rng), ms = randomModel(300, 300, rng);
        TPicture* t = pictureFromModel(mt);
        TPicture* s = pictureFromModel(ms);
        if (undo)
            UndoProtectTPicture(t);
        bool failed = false;
        for (long nth = 1; nth < 30 && !failed; ++nth) {
            heapFailEveryAllocationFrom(nth);
            const int mode = round % 2;
            const int r = round % 8 == 7 ? NotTPicture(t) : apply(op, t, s, mode);
            heapFailNthAllocation(0);
            if (r == 0) {
                failed = true;
                ++failures;
                EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
                ASSERT_EQ(modelFromPicture(t), mt);
                ASSERT_EQ(modelFromPicture(s), ms);
                if (undo) {
                    EXPECT_EQ(t->undoCount, 0);
                }
            } else {
                mt = modelFromPicture(t);
                ms = modelFromPicture(s);
            }
        }
        FreeTPicture(t);
        FreeTPicture(s);
    }
    EXPECT_GE(failures, 15); // the failure paths were really taken (AND needs no tiles)
}

TEST_F(PictureTest, InversionPackingAndUniformityTests)
{
    for (int round = 0; round < 30; ++round) {
        BitModel m = randomSized(100, 100);
        TPicture* p = pictureFromModel(m);
        const bool undo = round % 2;
        if (undo)
            UndoProtectTPicture(p);
        ASSERT_EQ(NotTPicture(p), 1);
        ASSERT_EQ(modelFromPicture(p), inverted(m));
        ASSERT_EQ(blackOutsidePixels(p), 0u);
        for (uint32_t i = 0; undo && i < p->tileCount; ++i)
            ASSERT_EQ(TPictureDirectory(p)[i] & 1, 1u);
        ASSERT_EQ(NotTPicture(p), 1);
        ASSERT_EQ(modelFromPicture(p), m);
        FreeTPicture(p);
    }
    // A picture whose size is not a multiple of 32 inverted from white is
    // all black, though its edge tiles keep white pixels outside.
    TPicture* p = AllocTPicture(40, 40);
    EXPECT_EQ(TPictureIsAllWhite(p), 1);
    NotTPicture(p);
    EXPECT_EQ(TPictureIsAllBlack(p), 1);
    EXPECT_EQ(p->rowTable[0][0], TILE_ENTRY_BLACK);
    EXPECT_EQ(TPictureIsAllWhite(p), 0);
    ASSERT_EQ(FillSpanTPicture(p, 39, 39, 39, 0), 1);
    EXPECT_EQ(TPictureIsAllBlack(p), 0);
    FreeTPicture(p);

    // Tiles that hold only white pixels are packed by the test.
    TPicture* q = AllocTPicture(64, 64);
    FillSpanTPicture(q, 3, 3, 40, 1);
    FillSpanTPicture(q, 3, 3, 40, 0);
    EXPECT_TRUE(TileEntryTile(q->rowTable[0][0]));
    EXPECT_EQ(TPictureIsAllWhite(q), 1);
    EXPECT_EQ(q->rowTable[0][0], TILE_ENTRY_WHITE);
    EXPECT_EQ(q->rowTable[0][1], TILE_ENTRY_WHITE);

    // Packing keeps the saved mark.
    UndoProtectTPicture(q);
    FillSpanTPicture(q, 0, 0, 0, 1);
    ClearTPicture(q);
    UndoToggleTPicture(q); // a marked tile entry with one pixel
    FillSpanTPicture(q, 0, 0, 0, 0);
    PackWhiteTPicture(q);
    EXPECT_EQ(q->rowTable[0][0], TILE_ENTRY_SAVED);
    FreeTPicture(q);
}

TEST_F(PictureTest, ThreePictureAndMatchesModel)
{
    for (int round = 0; round < 30; ++round) {
        BitModel ma = randomSized(100, 100), mb = randomSized(100, 100);
        const uint32_t rows = 1 + rnd(100), columns = 1 + rnd(100);
        TPicture* a = pictureFromModel(ma);
        TPicture* b = pictureFromModel(mb);
        TPicture* r = AllocTPicture(rows, columns);
        ASSERT_EQ(TPictureEqualsTPictureAndTPicture(r, a, b), 1);
        BitModel want(rows, columns);
        const uint32_t tr = std::min({(rows + 31) / 32, a->tileRows, b->tileRows});
        const uint32_t tc = std::min({(columns + 31) / 32, a->tileColumns, b->tileColumns});
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < columns; ++x)
                if (y / 32 < tr && x / 32 < tc)
                    want.at(x, y) = x < ma.columns && y < ma.rows && ma.at(x, y) && x < mb.columns &&
                                    y < mb.rows && mb.at(x, y);
        ASSERT_EQ(modelFromPicture(r), want);
        ASSERT_EQ(blackOutsidePixels(r), 0u);
        TPicture* fresh = AllocTPicture(rows, columns);
        heapFailEveryAllocationFrom(1);
        const int ok = TPictureEqualsTPictureAndTPicture(fresh, a, b);
        heapFailNthAllocation(0);
        if (!ok) {
            EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
            EXPECT_EQ(modelFromPicture(fresh), BitModel(rows, columns));
        }
        FreeTPicture(fresh);
        UndoProtectTPicture(r);
        EXPECT_EQ(TPictureEqualsTPictureAndTPicture(r, a, b), 0);
        EXPECT_EQ(rastGetLastError(), RAST_OPERAND_RECORDS_UNDO);
        for (TPicture* p : {a, b, r})
            FreeTPicture(p);
    }
}

TEST_F(PictureTest, UndoStateMachine)
{
    TPicture* p = AllocTPicture(64, 64);
    EXPECT_EQ(UndoEnableTPicture(p), 0);
    EXPECT_EQ(UndoDisableTPicture(p), 0);
    ASSERT_EQ(UndoProtectTPicture(p), 1);
    UndoDisableTPicture(p);
    p->rowTable[0][0] = TILE_ENTRY_BLACK;
    FillSpanTPicture(p, 1, 33, 40, 1);
    ASSERT_EQ(UndoEnableTPicture(p), 1);
    TPictureUndoRecord* array = p->undoArray;
    ASSERT_EQ(UndoProtectTPicture(p), 1); // twice keeps the first array
    EXPECT_EQ(p->undoArray, array);

    // Clearing a recording picture with one black and one tile entry.
    const BitModel before = modelFromPicture(p);
    ClearTPicture(p);
    EXPECT_EQ(p->undoCount, 2);
    EXPECT_EQ(p->rowTable[0][0], 1u);
    EXPECT_EQ(p->rowTable[0][1], 1u);
    EXPECT_EQ(UndoToggleTPicture(p), 2);
    EXPECT_EQ(modelFromPicture(p), before);
    EXPECT_EQ(p->rowTable[0][0], TILE_ENTRY_BLACK | 1);
    EXPECT_EQ(p->rowTable[0][1] & 1, 1u);
    UndoToggleTPicture(p);
    EXPECT_EQ(modelFromPicture(p), BitModel(64, 64));
    UndoToggleTPicture(p);

    // Disabling commits: records gone, marks cleared, content kept.
    ASSERT_EQ(UndoDisableTPicture(p), 1);
    EXPECT_EQ(p->undoCount, 0);
    for (uint32_t i = 0; i < p->tileCount; ++i)
        EXPECT_EQ(TPictureDirectory(p)[i] & 1, 0u);
    EXPECT_EQ(modelFromPicture(p), before);
    UndoAbandonTPicture(p);
    EXPECT_EQ(p->undoArray, nullptr);

    heapFailNthAllocation(1);
    EXPECT_EQ(UndoProtectTPicture(p), 0);
    heapFailNthAllocation(0);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
    EXPECT_EQ(p->undoArray, nullptr);
    FreeTPicture(p);
}

TEST_F(PictureTest, UndoTogglesRestoreExactPicturesAfterMixedSteps)
{
    // Multiples of 32, edge tiles on either side or both, one pixel, thin;
    // the largest need more tiles than a pool block holds, so that a step
    // can run out of memory.
    const struct {
        uint32_t rows, columns;
    } sizes[] = {{96, 130}, {96, 128}, {100, 130}, {33, 31},  {31, 33},  {1, 1},
                 {32, 32},  {1, 200},  {200, 1},   {65, 97},  {64, 33},  {256, 288},
                 {250, 161}, {300, 300}};
    int failedSteps = 0;
    for (const auto& size : sizes)
        for (int round = 0; round < 8; ++round) {
            const BitModel start = randomModel(size.rows, size.columns, rng);
            TPicture* p = pictureFromModel(start);
            ASSERT_EQ(UndoProtectTPicture(p), 1);
            BitModel now = start;
            const int steps = 1 + int(rnd(6));
            for (int i = 0; i < steps; ++i) {
                // A source of the same size or of any other, larger ones included.
                const BitModel other = rnd(2) ? randomModel(size.rows, size.columns, rng)
                                              : randomSized(size.rows + 40, size.columns + 40);
                TPicture* s = pictureFromModel(other);
                const int32_t recorded = p->undoCount;
                const bool failing = rnd(2) == 0;
                if (failing)
                    heapFailEveryAllocationFrom(1 + long(rnd(2)));
                const int mode = int(rnd(2));
                BitModel want = now;
                int r = 1;
                switch (rnd(7)) {
                case 0: r = TPictureOrTPicture(p, s, mode), want = naive(OR, now, other); break;
                case 1: r = TPictureAndTPicture(p, s, mode), want = naive(AND, now, other); break;
                case 2: r = TPictureXorTPicture(p, s, mode), want = naive(XOR, now, other); break;
                case 3: r = TPictureAndNotTPicture(p, s, mode), want = naive(ANDNOT, now, other); break;
                case 4: r = NotTPicture(p), want = inverted(now); break;
                case 5: ClearTPicture(p), want = BitModel(size.rows, size.columns); break;
                default: PackWhiteTPicture(p); break;
                }
                heapFailNthAllocation(0);
                if (r == 0) { // out of tiles part-way through the steps: this one changed nothing
                    ASSERT_TRUE(failing);
                    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
                    EXPECT_EQ(p->undoCount, recorded);
                    ++failedSteps;
                    want = now;
                }
                ASSERT_EQ(modelFromPicture(p), want)
                    << size.rows << " x " << size.columns << ", round " << round << ", step " << i;
                ASSERT_EQ(blackOutsidePixels(p), 0u);
                now = want;
                if (rnd(3) == 0)
                    PackBlackTPicture(p);
                if (rnd(3) == 0)
                    PackWhiteTPicture(p);
                FreeTPicture(s);
            }
            const BitModel end = modelFromPicture(p);
            ASSERT_EQ(end, now);

            TPicture* diff = AllocSameTPicture(p);
            ASSERT_EQ(UndoDiffTPicture(p, diff), 1);
            BitModel changed = start;
            for (size_t i = 0; i < changed.px.size(); ++i)
                changed.px[i] = start.px[i] != end.px[i];
            ASSERT_EQ(modelFromPicture(diff), changed);
            ASSERT_EQ(blackOutsidePixels(diff), 0u);
            FreeTPicture(diff);

            UndoToggleTPicture(p);
            ASSERT_EQ(modelFromPicture(p), start)
                << size.rows << " x " << size.columns << ", round " << round;
            UndoToggleTPicture(p);
            ASSERT_EQ(modelFromPicture(p), end);
            // A change after the toggle still works on the step's own tiles.
            ASSERT_EQ(NotTPicture(p), 1);
            UndoToggleTPicture(p);
            ASSERT_EQ(modelFromPicture(p), start);
            ASSERT_EQ(blackOutsidePixels(p), 0u);
            FreeTPicture(p);
        }
    EXPECT_GE(failedSteps, 8); // the failure paths were really taken
}

TEST_F(PictureTest, AWriterKeepsTheSavedMarkSoAnEntryIsRecordedOnce)
{
    TPicture* p = AllocTPicture(32, 32);
    UndoProtectTPicture(p);
    ClearTPicture(p);                  // nothing to record: the entry stays 0
    TPicture* s = AllocTPicture(32, 32);
    s->rowTable[0][0] = TILE_ENTRY_BLACK;
    ASSERT_EQ(TPictureOrTPicture(p, s, 0), 1); // recorded, marked black
    ASSERT_EQ(p->undoCount, 1);
    ASSERT_EQ(FillSpanTPicture(p, 0, 0, 3, 0), 1);
    EXPECT_EQ(p->rowTable[0][0] & 1, 1u);
    ASSERT_EQ(TPictureXorTPicture(p, s, 0), 1);
    EXPECT_EQ(p->undoCount, 1);
    UndoToggleTPicture(p);
    EXPECT_TRUE(TPictureIsAllWhite(p));
    FreeTPicture(p);
    FreeTPicture(s);
}

TEST_F(PictureTest, DifferenceOfOneWhiteTileTurnedBlack)
{
    TPicture* p = AllocTPicture(64, 64);
    UndoProtectTPicture(p);
    TPicture* s = AllocTPicture(64, 64);
    s->rowTable[1][0] = TILE_ENTRY_BLACK;
    ASSERT_EQ(TPictureOrTPicture(p, s, 0), 1);
    TPicture* d = AllocSameTPicture(p);
    ASSERT_EQ(UndoDiffTPicture(p, d), 1);
    EXPECT_EQ(d->rowTable[1][0], TILE_ENTRY_BLACK);
    EXPECT_EQ(d->rowTable[0][0] + d->rowTable[0][1] + d->rowTable[1][1], 0u);
    for (TPicture* q : {p, s, d})
        FreeTPicture(q);
}

// A picture filled row by row while its directory grows: after completion
// it is the model, laid out as any picture, and other operations work on
// it. The directory never holds fewer rows than were written and never
// more than twice as many (or the whole picture).
TEST_F(PictureTest, GrowingDirectoryFilledRowByRowMatchesModel)
{
    const struct {
        uint32_t rows, columns;
    } sizes[] = {{1, 1}, {31, 33}, {32, 32}, {33, 1}, {97, 70}, {1000, 3}, {3, 1000}, {257, 65}, {640, 40}};
    for (const auto& size : sizes)
        for (const bool sparse : {false, true}) {
            SCOPED_TRACE(std::to_string(size.rows) + " x " + std::to_string(size.columns) +
                         (sparse ? " sparse" : ""));
            BitModel model = randomModel(size.rows, size.columns, rng);
            TPicture* p = AllocGrowingTPicture(size.rows, size.columns);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->magic, 0u);
            EXPECT_EQ(p->directoryRows, 0u);
            for (uint32_t y = 0; y < size.rows; ++y) {
                if (sparse && rnd(4) != 0) { // rows never written stay white
                    for (uint32_t x = 0; x < size.columns; ++x)
                        model.at(x, y) = 0;
                    continue;
                }
                ASSERT_TRUE(GrowTPictureDirectory(p, y / 32 + 1));
                EXPECT_GE(p->directoryRows, y / 32 + 1);
                EXPECT_LE(p->directoryRows, std::max(2 * (y / 32 + 1), 1u));
                EXPECT_EQ(p->rowTable[std::max(p->directoryRows, p->tileColumns) - 1] != nullptr,
                          p->directoryRows >= p->tileColumns);
                const std::vector<int32_t> runs = modelRuns(model, y, 0, size.columns - 1);
                ASSERT_TRUE(WriteSlineTPicture(p, y, runs.data(), 1));
            }
            ASSERT_TRUE(CompleteTPicture(p));
            EXPECT_EQ(p->magic, TPICTURE_MAGIC);
            EXPECT_EQ(p->directoryRows, p->tileRows);
            uint64_t tiles = 0; // all taken in turn, none given back: 31 to a block
            for (uint32_t i = 0; i < p->tileCount; ++i)
                tiles += TileEntryTile(TPictureDirectory(p)[i]);
            EXPECT_EQ(p->tilePool.blockCount, (tiles + 30) / 31);
            for (uint32_t r = 0; r < p->tileRows; ++r)
                EXPECT_EQ(p->rowTable[r], TPictureDirectory(p) + uint64_t(r) * p->tileColumns);
            for (uint32_t r = p->tileRows; r < p->tileColumns; ++r)
                EXPECT_EQ(p->rowTable[r], nullptr);
            EXPECT_EQ(modelFromPicture(p), model);
            EXPECT_EQ(blackOutsidePixels(p), 0u);
            TPicture* copy = CopyTPicture(p);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(modelFromPicture(copy), model);
            p = ResizeTPicture(p, size.rows + 40, size.columns + 40);
            BitModel grown(size.rows + 40, size.columns + 40);
            for (uint32_t y = 0; y < size.rows; ++y)
                for (uint32_t x = 0; x < size.columns; ++x)
                    grown.at(x, y) = model.at(x, y);
            EXPECT_EQ(modelFromPicture(p), grown);
            FreeTPicture(copy);
            FreeTPicture(p);
        }
}

// Growth that cannot have its memory leaves the picture as it was, able to
// grow later; a failed allocation of the picture itself leaves nothing.
TEST_F(PictureTest, GrowingDirectoryFailuresChangeNothing)
{
    BitModel model = randomModel(300, 90, rng);
    TPicture* p = AllocGrowingTPicture(300, 90);
    ASSERT_NE(p, nullptr);
    uint32_t failures = 0;
    for (uint32_t y = 0; y < 200; ++y) { // 7 tile rows; the directory holds 8 of 10
        const std::vector<int32_t> runs = modelRuns(model, y, 0, 89);
        for (long nth = 1; nth <= 2 && y / 32 + 1 > p->directoryRows; ++nth) {
            const uint32_t held = p->directoryRows;
            uint64_t** table = p->rowTable;
            heapFailNthAllocation(nth);
            EXPECT_EQ(GrowTPictureDirectory(p, y / 32 + 1), 0);
            heapFailNthAllocation(0);
            ++failures;
            EXPECT_EQ(p->directoryRows, held);
            EXPECT_EQ(p->rowTable, table);
        }
        ASSERT_TRUE(GrowTPictureDirectory(p, y / 32 + 1));
        ASSERT_TRUE(WriteSlineTPicture(p, y, runs.data(), 1));
    }
    EXPECT_GT(failures, 0u);
    EXPECT_EQ(p->directoryRows, 8u);
    heapFailNthAllocation(1);
    EXPECT_EQ(CompleteTPicture(p), 0);
    heapFailNthAllocation(0);
    EXPECT_EQ(p->magic, 0u);
    EXPECT_EQ(p->directoryRows, 8u);
    ASSERT_TRUE(CompleteTPicture(p));
    for (uint32_t y = 200; y < 300; ++y)
        for (uint32_t x = 0; x < 90; ++x)
            model.at(x, y) = 0;
    EXPECT_EQ(modelFromPicture(p), model);
    FreeTPicture(p);

    for (long nth = 1; nth <= 2; ++nth) {
        rastClearLastError();
        heapFailNthAllocation(nth);
        EXPECT_EQ(AllocGrowingTPicture(50, 50), nullptr);
        heapFailNthAllocation(0);
        EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
    }
    rastClearLastError();
    EXPECT_EQ(AllocGrowingTPicture(0x7FFFFFFF, 992), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE);
}

} // namespace
