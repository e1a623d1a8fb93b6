// The ink's pixel tests against the picture's own (TPicturePixelIsWhite at
// the pixel whose square holds the point, found with std::floor): a
// picture of white, black and mixed tiles placed off the page origin, read
// at whole, half and quarter points inside, on and beyond its edges, and at
// points no picture holds.

#include "r2v_fixture.h"
#include "r2vtool/r2v_ink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

struct R2vInkTest : R2vTest {};

bool pictureSays(const TPicture* p, int32_t x0, int32_t y0, double x, double y)
{
    const double cx = std::floor(x + 0.5) - x0, cy = std::floor(y + 0.5) - y0;
    return cx >= 0 && cy >= 0 && cx < p->columns && cy < p->rows &&
           !TPicturePixelIsWhite(p, uint32_t(cx), uint32_t(cy));
}

constexpr uint32_t kRows = 75, kColumns = 100;

// Tile rows of 32: the first all black from column 32 to 63, the second
// spans at random, the third white but for a diagonal. Null when a span
// could not be drawn.
TPicture* threeTileRows()
{
    TPicture* p = AllocTPicture(kRows, kColumns);
    if (!p)
        return nullptr;
    std::mt19937 rng(31);
    bool drawn = true;
    for (uint32_t y = 0; y < 32; ++y)
        drawn = drawn && FillSpanTPicture(p, y, 32, 63, 1) == 1;
    for (uint32_t y = 32; y < 64; ++y)
        for (int k = 0; k < 4; ++k) {
            const uint32_t a = rng() % kColumns, b = rng() % kColumns;
            drawn = drawn && FillSpanTPicture(p, y, std::min(a, b), std::max(a, b), 1) == 1;
        }
    for (uint32_t y = 64; y < kRows; ++y)
        drawn = drawn && FillSpanTPicture(p, y, y, y, 1) == 1;
    if (!drawn) {
        FreeTPicture(p);
        return nullptr;
    }
    return p;
}

TEST_F(R2vInkTest, PixelTestsMatchThePicturesOwn)
{
    TPicture* p = threeTileRows();
    ASSERT_NE(p, nullptr);
    for (const auto& [x0, y0] : {std::pair{0, 0}, {-37, 15}, {1200, -8}}) {
        const R2vInk ink{p, x0, y0};
        int black = 0;
        for (double y = y0 - 3; y <= y0 + double(kRows) + 3; y += 0.25)
            for (double x = x0 - 3; x <= x0 + double(kColumns) + 3; x += 0.25) {
                const bool want = pictureSays(p, x0, y0, x, y);
                ASSERT_EQ(ink.Black(x, y), want) << x << "," << y << " at " << x0 << "," << y0;
                if (x == std::floor(x) && y == std::floor(y)) {
                    ASSERT_EQ(ink.BlackPixel(int64_t(x), int64_t(y)), want) << x << "," << y;
                }
                black += want;
            }
        EXPECT_GT(black, 32 * 32 * 16); // the black tile, sixteen points a pixel
    }
    const R2vInk ink{p, 0, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& [x, y] : {std::pair{nan, 40.0},
                               {40.0, nan},
                               {inf, 10.0},
                               {-inf, 10.0},
                               {1e300, 10.0},
                               {40.0, -1e300},
                               {4294967296.0 + 40, 10.0}})
        EXPECT_FALSE(ink.Black(x, y)) << x << "," << y;
    EXPECT_FALSE(ink.BlackPixel(int64_t(1) << 40, 10));
    EXPECT_FALSE(ink.BlackPixel(40, -(int64_t(1) << 40)));
    EXPECT_FALSE(R2vInk{}.Black(40, 10));
    FreeTPicture(p);
}

// The probe keeps the last pixel's answer: along rays stepped by a
// fraction of a pixel (as the passes walk them), on steps that land on
// pixel edges, back and forth, and between points off any page, it must
// answer as the picture does at every point.
TEST_F(R2vInkTest, ProbeAnswersAsThePictureAlongRays)
{
    TPicture* p = threeTileRows();
    ASSERT_NE(p, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const auto& [x0, y0] : {std::pair{0, 0}, {-37, 15}}) {
        const R2vInk ink{p, x0, y0};
        R2vInk::Probe probe(ink);
        int asked = 0;
        for (int ray = 0; ray < 400; ++ray) {
            // From anywhere round the picture, some rays axial, steps of a
            // quarter (edges met exactly) or of any size, some backwards.
            const double sx = x0 - 5 + unit(rng) * (kColumns + 10);
            const double sy = y0 - 5 + unit(rng) * (kRows + 10);
            const double a = ray % 4 == 0 ? (ray % 8) * M_PI / 4 : unit(rng) * 2 * M_PI;
            const double step = ray % 3 == 0 ? 0.25 : 0.05 + unit(rng) * 1.5;
            for (double s = -20; s <= 20; s += step) {
                const double x = sx + s * std::cos(a), y = sy + s * std::sin(a);
                ASSERT_EQ(probe.Black(x, y), pictureSays(p, x0, y0, x, y))
                    << x << "," << y << " ray " << ray;
                ++asked;
            }
            if (ray % 50 == 0) {
                EXPECT_FALSE(probe.Black(nan, sy));
                EXPECT_FALSE(probe.Black(sx, 1e300));
            }
        }
        EXPECT_GT(asked, 10000);
    }
    R2vInk none;
    R2vInk::Probe nothing(none);
    EXPECT_FALSE(nothing.Black(40, 10));
    FreeTPicture(p);
}

// A row of 128 pixels read a tile word at a time must hold, pixel k at bit
// 127 - k, what the picture says at each pixel: from every column before,
// across and after the picture (word edges, the part-filled last tile, the
// uniform black tile), in every row and in rows off it.
TEST_F(R2vInkTest, RowsOf128PixelsAsThePictureSays)
{
    TPicture* p = threeTileRows();
    ASSERT_NE(p, nullptr);
    for (const auto& [x0, y0] : {std::pair{0, 0}, {-37, 15}, {1200, -8}}) {
        const R2vInk ink{p, x0, y0};
        int black = 0;
        for (int64_t row = y0 - 2; row < y0 + int64_t(kRows) + 2; ++row)
            for (int64_t column = x0 - 130; column < x0 + int64_t(kColumns) + 3; ++column) {
                const R2vInk::Row bits = ink.Row128(column, row);
                for (int k = 0; k < 128; ++k) {
                    const bool want = pictureSays(p, x0, y0, double(column + k), double(row));
                    ASSERT_EQ(bool((bits >> (127 - k)) & 1), want)
                        << "column " << column << " + " << k << ", row " << row;
                    black += want;
                }
            }
        EXPECT_GT(black, 32 * 32);
    }
    const R2vInk ink{p, 0, 0};
    EXPECT_EQ(ink.Row128(int64_t(1) << 40, 10), R2vInk::Row(0));
    EXPECT_EQ(ink.Row128(-(int64_t(1) << 40), 10), R2vInk::Row(0));
    EXPECT_EQ(ink.Row128(0, -(int64_t(1) << 40)), R2vInk::Row(0));
    EXPECT_EQ(R2vInk{}.Row128(0, 10), R2vInk::Row(0));
    FreeTPicture(p);
}

} // namespace
