/*
 * Checks operations on 32 by 32 pixel tiles, held as 32 words of one row each, and on cursors that
 * address single pixels of a picture. Masks, boolean operations and shifts are compared with a
 * slow model that reads one pixel at a time through px, while rectangles, pixel setting and cursor
 * order use worked values. Two bit orders are in play: tile words follow modelBit, whereas cursor
 * masks count from the top bit down.
 */
#include "raster/picture/tile_ops.h"

#include "bit_model.h"
#include "picture_handle.h"
#include "toolbox_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Pixel-wise model of one tile row.
bool px(uint32_t word, uint32_t x)
{
    return word & modelBit(x);
}

TEST(RunMask, MatchesPixelByPixelDefinition)
{
    // Pixel 0 is bit 7 of the lowest byte: pixels run from high to low bit within a byte, and
    // bytes from low to high. Pixels 8 to 15 therefore give 0x0000FF00.
    EXPECT_EQ(RunMask(0, 1), 0x00000080u);
    EXPECT_EQ(RunMask(0, 32), 0xFFFFFFFFu);
    EXPECT_EQ(RunMask(1, 31), 0xFFFFFF7Fu);
    EXPECT_EQ(RunMask(8, 8), 0x0000FF00u);
    // Covers each non-empty run that stays inside the word; at i = 31 only n = 1 is left.
    for (uint32_t i = 0; i < 32; ++i)
        for (uint32_t n = 1; n <= 32 - i; ++n)
            for (uint32_t x = 0; x < 32; ++x)
                ASSERT_EQ(px(RunMask(i, n), x), x >= i && x < i + n) << i << " " << n;
    EXPECT_EQ(TailMask(32), 0u);
    EXPECT_EQ(TailMask(0), 0xFFFFFFFFu);
}

TEST(TileHelpers, SmallConversions)
{
    EXPECT_EQ(MaskToBitIndex(0x80000000u), 0u);
    EXPECT_EQ(MaskToBitIndex(1u), 31u);
    // The index wraps at 32, so 33 gives the mask of index 1.
    EXPECT_EQ(BitIndexToMask(33), 0x40000000u);
    EXPECT_EQ(CeilToUnsigned(2.0), 2u);
    EXPECT_EQ(CeilToUnsigned(2.25), 3u);
    EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
    rastClearLastError();
    EXPECT_EQ(TileEntryIsColor(1, 0), 1);
    // An all-ones entry counts as color 1 and entry 1 as color 0, while 0x1000 does not match
    // color 1.
    EXPECT_EQ(TileEntryIsColor(0xFFFFFFFFFFFFFFFFull, 1), 1);
    EXPECT_EQ(TileEntryIsColor(0x1000, 1), 0);
    EXPECT_EQ(TileEntryIsColor(0, 2), 0);
    EXPECT_EQ(rastGetLastError(), RAST_COLOR_OUT_OF_RANGE);
}

TEST(TileOps, BooleansAndShiftsAgainstPixelModel)
{
    // The fixed seed repeats the same tiles on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        uint32_t a[32], b[32];
        for (int k = 0; k < 32; ++k) {
            // Every fifth round makes rows 0, 3, 6 and so on fully black; other words are the AND
            // of two draws, which leaves about a quarter of the pixels set.
            a[k] = round % 5 == 0 && k % 3 == 0 ? 0xFFFFFFFFu : uint32_t(rng()) & uint32_t(rng());
            b[k] = k % 4 == 0 ? 0 : uint32_t(rng());
        }
        const uint32_t n = rng() % 32;
        // The operation overwrites its first argument, so it runs on a copy and a stays intact for
        // the expected value. A failed ASSERT_EQ leaves only this lambda, not the test.
        auto check = [&](void (*op)(uint32_t*, const uint32_t*), auto f) {
            uint32_t t[32];
            std::memcpy(t, a, sizeof t);
            op(t, b);
            for (int k = 0; k < 32; ++k)
                for (uint32_t x = 0; x < 32; ++x)
                    ASSERT_EQ(px(t[k], x), f(px(a[k], x), px(b[k], x)));
        };
        check(OrTile, [](bool p, bool q) { return p || q; });
        check(AndTile, [](bool p, bool q) { return p && q; });
        check(XorTile, [](bool p, bool q) { return p != q; });
        check(AndNotTile, [](bool p, bool q) { return p && !q; });

        uint32_t l[32], r[32], u[32], d[32];
        std::memcpy(l, a, sizeof l);
        std::memcpy(r, a, sizeof r);
        std::memcpy(u, a, sizeof u);
        std::memcpy(d, a, sizeof d);
        ShiftTileLeft(l, n);
        ShiftTileRight(r, n);
        ShiftTileUp(u, n);
        ShiftTileDown(d, n);
        for (uint32_t k = 0; k < 32; ++k)
            for (uint32_t x = 0; x < 32; ++x) {
                // The range check comes first because pixels shifted in from outside must be
                // white. With n = 5, pixel 26 takes pixel 31, and 27 to 31 become white.
                ASSERT_EQ(px(l[k], x), x + n < 32 && px(a[k], x + n));
                ASSERT_EQ(px(r[k], x), x >= n && px(a[k], x - n));
                ASSERT_EQ(px(u[k], x), k + n < 32 && px(a[k + n], x));
                // k >= n must be tested before the read, since the unsigned k - n would wrap and
                // index far outside a.
                ASSERT_EQ(px(d[k], x), k >= n && px(a[k - n], x));
            }
    }
}

TEST(TileOps, RectanglesUniformityAndInversion)
{
    uint32_t t[32];
    FillTileWords(t, 0);
    EXPECT_TRUE(TileIsWhite(t));
    // Arguments are first pixel, width, first row, row count: here the last two pixels of the last
    // row.
    SetTileRect(t, 30, 2, 31, 1);
    for (int k = 0; k < 31; ++k)
        EXPECT_EQ(t[k], 0u);
    EXPECT_EQ(t[31], RunMask(30, 2));
    SetTileRect(t, 0, 32, 0, 33); // a row count above 32 changes nothing
    EXPECT_EQ(t[0], 0u);
    SetTileRect(t, 0, 32, 0, 32);
    EXPECT_TRUE(TileIsBlack(t));
    // Clears pixels 4 to 6 in rows 2 to 6, so row 7 must stay black.
    ClearTileRect(t, 4, 3, 2, 5);
    EXPECT_EQ(t[2], ~RunMask(4, 3));
    EXPECT_EQ(t[6], ~RunMask(4, 3));
    EXPECT_EQ(t[7], 0xFFFFFFFFu);
    InvertTile(t);
    EXPECT_EQ(t[3], RunMask(4, 3));
    EXPECT_FALSE(TileIsWhite(t));
    EXPECT_FALSE(TileIsBlack(t));
}

struct PixelTest : ToolboxTest {};

TEST_F(PixelTest, CursorSetterUsesThePicturesOwnPoolAndAllocatesOnlyWhenNeeded)
{
    PictureHandle p(AllocTPicture(64, 64));
    ASSERT_NE(p.get(), nullptr);
    // Counted after the picture exists, so a tile wrongly taken from the toolbox heap would raise
    // the number.
    const size_t toolboxBlocks = heapBlockCount(ToolboxHeapHandle());
    PixelCursor c{1, 1, 5, BitIndexToMask(3)}; // pixel (35, 37)
    EXPECT_EQ(SetPixelAtCursor(p.get(), &c, 0), 1);
    EXPECT_EQ(p->rowTable[1][1], TILE_ENTRY_WHITE); // white on white: nothing
    EXPECT_EQ(SetPixelAtCursor(p.get(), &c, 1), 1);
    EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), toolboxBlocks);
    EXPECT_EQ(PixelCursorIsBlack(p.get(), &c), 1);
    // Coordinates are truncated, not rounded: 35.9 still falls in pixel 35.
    EXPECT_EQ(TPicturePixelIsBlack(p.get(), gPoint{35.9, 37.2}), 1);
    EXPECT_EQ(TPicturePixelIsBlack(p.get(), gPoint{34, 37}), 0);
    EXPECT_EQ(SetPixelAtCursor(p.get(), &c, 2), 0);
    EXPECT_EQ(rastGetLastError(), RAST_COLOR_OUT_OF_RANGE);

    p.reset(); // the tile goes with the picture's heap

    // Black entry, one pixel cleared: a black tile with one white pixel.
    PictureHandle q(AllocTPicture(64, 64));
    q->rowTable[0][0] = TILE_ENTRY_BLACK;
    PixelCursor z{0, 0, 0, BitIndexToMask(0)};
    // A uniform entry has no room for a single differing pixel, so this call needs a new tile.
    // When that allocation fails, the entry must remain black.
    heapFailEveryAllocationFrom(1);
    EXPECT_EQ(SetPixelAtCursor(q.get(), &z, 0), 0);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
    EXPECT_EQ(q->rowTable[0][0], TILE_ENTRY_BLACK);
    heapFailNthAllocation(0);
    EXPECT_EQ(SetPixelAtCursor(q.get(), &z, 0), 1);
    EXPECT_EQ(PixelCursorIsBlack(q.get(), &z), 0);
    // The neighbor shows that the new tile started out black, as the entry it replaced.
    z.bit = BitIndexToMask(1);
    EXPECT_EQ(PixelCursorIsBlack(q.get(), &z), 1);
}

TEST(PixelCursors, CompareAndTest)
{
    PixelCursor a{1, 0, 0, BitIndexToMask(0)}, b{0, 0, 0, BitIndexToMask(5)};
    EXPECT_EQ(ComparePixelCursors(&a, &b), 1);
    EXPECT_EQ(ComparePixelCursors(&b, &a), 0);
    // Index 6 comes after index 5 although its mask is the smaller number, so masks cannot be
    // compared as plain values in ascending order.
    PixelCursor c{0, 0, 0, BitIndexToMask(6)};
    EXPECT_EQ(ComparePixelCursors(&c, &b), 1);
    PixelCursor d{0, 0, 1, BitIndexToMask(0)};
    EXPECT_EQ(ComparePixelCursors(&d, &b), 1);
    EXPECT_EQ(TestPixelCursor(&b, nullptr, 0), 1);
    EXPECT_EQ(TestPixelCursor(&d, nullptr, 0), 0);
    // Mode 1 accepts b, which lies before c, and rejects d, which lies after it; mode 3 rejects b
    // against c but accepts equal cursors.
    EXPECT_EQ(TestPixelCursor(&b, &c, 1), 1);
    EXPECT_EQ(TestPixelCursor(&d, &c, 1), 0);
    EXPECT_EQ(TestPixelCursor(&d, nullptr, 2), 1);
    EXPECT_EQ(TestPixelCursor(&b, &c, 3), 0);
    EXPECT_EQ(TestPixelCursor(&a, &a, 3), 1);
    EXPECT_EQ(TestPixelCursor(&a, &b, 9), 1);
}

} // namespace
