#include "raster/draw/arc.h"
#include "raster/draw/circle.h"
#include "raster/draw/rectangle_fill.h"

#include "disc_model.h"

#include "platform/heap.h"
#include "raster/picture/bit_model.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/tpicture_undo.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A picture just large enough for a figure of radius r about its centre.
struct Drawn {
    BitModel pixels;
    int64_t centre;
};

Drawn drawCentred(int64_t r, const std::function<int(TPicture*, int32_t, int32_t)>& draw)
{
    const uint32_t side = uint32_t(2 * r + 5);
    PictureHandle picture(AllocTPicture(side, side));
    EXPECT_TRUE(picture);
    EXPECT_EQ(draw(picture.get(), int32_t(r + 2), int32_t(r + 2)), 1);
    EXPECT_EQ(blackOutsidePixels(picture.get()), 0u);
    return {modelFromPicture(picture.get()), r + 2};
}

BitModel discModel(uint32_t side, int64_t centre, int64_t r)
{
    const DiscModel disc(r);
    return figureModel(side, side, centre, centre,
                       [&](int64_t dx, int64_t dy) { return disc.contains(dx, dy); });
}

std::vector<int64_t> radiiToTry()
{
    std::vector<int64_t> radii;
    for (int64_t r = 0; r <= 130; ++r)
        radii.push_back(r);
    for (int64_t r : {181, 255, 256, 511, 700})
        radii.push_back(r);
    return radii;
}

BitModel window(const BitModel& m, uint32_t x0, uint32_t y0, uint32_t columns, uint32_t rows)
{
    BitModel w(rows, columns);
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < columns; ++x)
            w.at(x, y) = m.at(x0 + x, y0 + y);
    return w;
}

// One round figure of each kind, drawn about (x, y) with a radius.
struct Figure {
    const char* name;
    std::function<int(TPicture*, int32_t x, int32_t y, int32_t r, int32_t colour)> draw;
};

const std::vector<Figure>& figures()
{
    static const std::vector<Figure> all{
        {"disc", [](TPicture* p, int32_t x, int32_t y, int32_t r,
                    int32_t c) { return DrawFilledCircleTPicture(p, x, y, r, c); }},
        {"thin circle", [](TPicture* p, int32_t x, int32_t y, int32_t r,
                           int32_t c) { return DrawThinCircleTPicture(p, x, y, r, c); }},
        {"ring", [](TPicture* p, int32_t x, int32_t y, int32_t r,
                    int32_t c) { return DrawCircleTPicture(p, x, y, r, 2 + r / 3, c); }},
        {"arc", [](TPicture* p, int32_t x, int32_t y, int32_t r,
                   int32_t c) { return DrawArcTPicture(p, x, y, r, 1 + r / 4, 5.5, 2.2, c); }},
        {"arc in one octant",
         [](TPicture* p, int32_t x, int32_t y, int32_t r, int32_t c) {
             return DrawArcTPicture(p, x, y, r, 3, 1.0, 0.9, c);
         }},
    };
    return all;
}

} // namespace

TEST(Disc, HandCountedRowsOfSmallRadii)
{
    const std::vector<std::vector<int>> widths{
        {1}, {1, 3, 1}, {3, 5, 5, 5, 3}, {5, 7, 7, 7, 7, 7, 5}};
    for (size_t r = 0; r < widths.size(); ++r) {
        const Drawn d = drawCentred(int64_t(r), [&](TPicture* p, int32_t x, int32_t y) {
            return DrawFilledCircleTPicture(p, x, y, int32_t(r), 1);
        });
        BitModel expected(d.pixels.rows, d.pixels.columns);
        for (size_t k = 0; k < widths[r].size(); ++k) {
            const int64_t y = d.centre - int64_t(r) + int64_t(k), half = widths[r][k] / 2;
            for (int64_t x = d.centre - half; x <= d.centre + half; ++x)
                expected.at(uint32_t(x), uint32_t(y)) = 1;
        }
        EXPECT_EQ(d.pixels, expected) << "radius " << r;
    }
}

TEST(Disc, MatchesTheClosedFormAtEveryRadius)
{
    for (int64_t r : radiiToTry()) {
        const Drawn d = drawCentred(r, [&](TPicture* p, int32_t x, int32_t y) {
            return DrawFilledCircleTPicture(p, x, y, int32_t(r), 1);
        });
        ASSERT_EQ(d.pixels, discModel(d.pixels.rows, d.centre, r)) << "radius " << r;
    }
}

TEST(ThinCircle, IsTheDiscsFourConnectedOutline)
{
    for (int64_t r : radiiToTry()) {
        const Drawn d = drawCentred(r, [&](TPicture* p, int32_t x, int32_t y) {
            return DrawThinCircleTPicture(p, x, y, int32_t(r), 1);
        });
        const DiscModel disc(r);
        const BitModel expected = figureModel(
            d.pixels.rows, d.pixels.columns, d.centre, d.centre, [&](int64_t dx, int64_t dy) {
                return disc.contains(dx, dy) &&
                       (!disc.contains(dx - 1, dy) || !disc.contains(dx + 1, dy) ||
                        !disc.contains(dx, dy - 1) || !disc.contains(dx, dy + 1));
            });
        ASSERT_EQ(d.pixels, expected) << "radius " << r;
    }
}

TEST(Ring, WidthOfTwiceTheRadiusOrMoreGivesTheOuterDisc)
{
    // (radius, width): the outer radius is radius - width / 2 + width - 1.
    const std::vector<std::pair<int64_t, int64_t>> cases{
        {0, 2}, {1, 2}, {1, 3}, {2, 4}, {3, 7}, {5, 10}, {5, 11}, {20, 40}, {64, 131}};
    for (const auto& [r, w] : cases) {
        const int64_t outer = r - w / 2 + w - 1;
        const auto radius = int32_t(r), width = int32_t(w);
        const Drawn d = drawCentred(outer, [&](TPicture* p, int32_t x, int32_t y) {
            return DrawCircleTPicture(p, x, y, radius, width, 1);
        });
        EXPECT_EQ(d.pixels, discModel(d.pixels.rows, d.centre, outer)) << r << " width " << w;
    }
}

TEST(Ring, HoleOfRadiusOneIsASquare)
{
    // Radius 3, width 2: edges at 2 and 3, hole radius 1.
    const Drawn d = drawCentred(
        3, [](TPicture* p, int32_t x, int32_t y) { return DrawCircleTPicture(p, x, y, 3, 2, 1); });
    BitModel expected = discModel(d.pixels.rows, d.centre, 3);
    for (int64_t y = d.centre - 1; y <= d.centre + 1; ++y)
        for (int64_t x = d.centre - 1; x <= d.centre + 1; ++x)
            expected.at(uint32_t(x), uint32_t(y)) = 0;
    EXPECT_EQ(d.pixels, expected);
}

// Where the two walkers of a ring turn, the ring may differ from the outer
// disc less the hole's disc, but only in pixels on one of the two outlines
// and only in a pixel or two of each quarter.
TEST(Ring, DiffersFromTheDiscLessTheHoleOnlyInAFewOutlinePixels)
{
    std::mt19937 rng(11);
    std::vector<std::pair<int64_t, int64_t>> cases{{1, 1},  {2, 1},  {2, 2},  {3, 1},   {10, 1},
                                                   {10, 2}, {10, 3}, {40, 7}, {300, 25}};
    for (int k = 0; k < 200; ++k) {
        const int64_t r = 1 + int64_t(rng() % 200);
        cases.emplace_back(r, 1 + int64_t(rng() % uint32_t(2 * r)));
    }
    for (const auto& [r, w] : cases) {
        const int64_t ri = r - w / 2, outer = ri + w - 1, hole = ri - 1;
        if (hole < 0)
            continue;
        const auto radius = int32_t(r), width = int32_t(w);
        const Drawn d = drawCentred(outer, [&](TPicture* p, int32_t x, int32_t y) {
            return DrawCircleTPicture(p, x, y, radius, width, 1);
        });
        const DiscModel outerDisc(outer), holeDisc(hole);
        int differing = 0;
        for (uint32_t y = 0; y < d.pixels.rows; ++y)
            for (uint32_t x = 0; x < d.pixels.columns; ++x) {
                const int64_t dx = int64_t(x) - d.centre, dy = int64_t(y) - d.centre;
                const bool expected = outerDisc.contains(dx, dy) && !holeDisc.contains(dx, dy);
                if (bool(d.pixels.at(x, y)) == expected)
                    continue;
                ++differing;
                EXPECT_TRUE(nearOutline(outerDisc, dx, dy) || nearOutline(holeDisc, dx, dy))
                    << "radius " << r << " width " << w << " pixel " << dx << "," << dy;
            }
        EXPECT_LE(differing, 8) << "radius " << r << " width " << w;
    }
}

TEST(RoundFigures, ClippedEqualsUnclippedInsideThePicture)
{
    std::mt19937 rng(5);
    const uint32_t rows = 77, columns = 101, margin = 150;
    for (const Figure& f : figures())
        for (int k = 0; k < 40; ++k) {
            const int32_t r = int32_t(rng() % 120);
            const int32_t x = int32_t(rng() % 400) - 150, y = int32_t(rng() % 380) - 150;
            PictureHandle small(AllocTPicture(rows, columns));
            PictureHandle large(AllocTPicture(rows + 2 * margin, columns + 2 * margin));
            ASSERT_EQ(f.draw(small.get(), x, y, r, 1), 1);
            ASSERT_EQ(f.draw(large.get(), x + int32_t(margin), y + int32_t(margin), r, 1), 1);
            ASSERT_EQ(modelFromPicture(small.get()),
                      window(modelFromPicture(large.get()), margin, margin, columns, rows))
                << f.name << " at " << x << "," << y << " radius " << r;
            ASSERT_EQ(blackOutsidePixels(small.get()), 0u) << f.name;
        }
}

TEST(RoundFigures, WhiteFiguresClearWhatBlackOnesSet)
{
    for (const Figure& f : figures())
        for (int32_t white : {0, 2}) {
            PictureHandle black(AllocTPicture(90, 70));
            PictureHandle drawn(AllocTPicture(90, 70));
            ASSERT_EQ(FillRectangleTPicture(black.get(), 0, 0, 69, 89, 1), 1);
            ASSERT_EQ(f.draw(black.get(), 30, 40, 33, white), 1);
            ASSERT_EQ(f.draw(drawn.get(), 30, 40, 33, 1), 1);
            BitModel expected = modelFromPicture(drawn.get());
            for (uint8_t& p : expected.px)
                p ^= 1;
            EXPECT_EQ(modelFromPicture(black.get()), expected) << f.name << " colour " << white;
        }
}

TEST(RoundFigures, FigureOutsideThePictureDrawsNothingAndSucceeds)
{
    for (const Figure& f : figures())
        for (auto [x, y] :
             std::vector<std::pair<int32_t, int32_t>>{{-36, 20}, {20, -36}, {86, 20}, {20, 106}}) {
            PictureHandle picture(AllocTPicture(70, 50)); // figures reach at most 35 from (x, y)
            EXPECT_EQ(f.draw(picture.get(), x, y, 30, 1), 1) << f.name;
            EXPECT_EQ(modelFromPicture(picture.get()), BitModel(70, 50))
                << f.name << " " << x << "," << y;
        }
}

TEST(RoundFigures, RefusedWhileUndoIsRecorded)
{
    const std::vector<const char*> names{"DrawFilledCircleTPicture", "DrawThinCircleTPicture",
                                         "DrawCircleTPicture", "DrawArcTPicture",
                                         "DrawArcTPicture"};
    ASSERT_EQ(names.size(), figures().size());
    for (size_t k = 0; k < names.size(); ++k) {
        PictureHandle picture(AllocTPicture(64, 64));
        ASSERT_EQ(UndoProtectTPicture(picture.get()), 1);
        ASSERT_EQ(UndoEnableTPicture(picture.get()), 1);
        rastClearLastError();
        EXPECT_EQ(figures()[k].draw(picture.get(), 30, 30, 20, 1), 0);
        EXPECT_EQ(rastGetLastError(), RAST_PICTURE_RECORDS_UNDO);
        EXPECT_STREQ(rastLastErrorContext(), names[k]);
        ASSERT_EQ(UndoDisableTPicture(picture.get()), 1);
        EXPECT_EQ(modelFromPicture(picture.get()), BitModel(64, 64)) << names[k];
    }
}

TEST(RoundFigures, TileThatCannotBeMadeFails)
{
    for (const Figure& f : figures()) {
        PictureHandle picture(AllocTPicture(100, 100));
        heapFailNthAllocation(1); // the tile pool cannot take its first block
        rastClearLastError();
        const int result = f.draw(picture.get(), 50, 50, 30, 1);
        heapFailNthAllocation(0);
        EXPECT_EQ(result, 0) << f.name;
        EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY) << f.name;
    }
}
