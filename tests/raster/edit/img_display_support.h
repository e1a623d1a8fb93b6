// Helpers of the raster display tests: a fixture that starts from a fresh
// interpreter, fresh option values and an empty run list, a drawing of
// lines and crosses on one engine layer, and the naive model of what the
// view should show: the bit model scaled by hand.
#pragma once

#include "environment/option_values.h"
#include "raster/edit/img_display.h"
#include "tests/raster/edit/redit_test_support.h"

#include <algorithm>
#include <cstdint>

class ImgDisplayTest : public ReditTest {
protected:
    void SetUp() override
    {
        ReditTest::SetUp();
        ResetOptionValues();
        FreeRasterSegmentList();
        rasterDisplayState() = RasterDisplayState{};
    }
    void TearDown() override
    {
        FreeRasterSegmentList();
        rasterDisplayState() = RasterDisplayState{};
        ResetOptionValues();
        ReditTest::TearDown();
    }

    // A layer on engine layer 0 holding the model, visible to the engine.
    static ImgLayerView layerOf(const BitModel& m, int32_t colorIndex)
    {
        EXPECT_EQ(setLayer(0), REDIT_OK);
        EXPECT_EQ(create(m.columns, m.rows), REDIT_OK);
        paint(m);
        reditLayerVisible visible{1, 0};
        EXPECT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &visible), REDIT_OK);
        ImgLayerView v;
        v.engineLayer = 0;
        v.colorIndex = colorIndex;
        return v;
    }
};

// Horizontal and vertical strokes, a diagonal and scattered dots: runs of
// every length, ends on and off byte boundaries.
inline BitModel drawingModel(uint32_t columns, uint32_t rows)
{
    BitModel m(rows, columns);
    for (uint32_t x = 3; x < columns - 5; ++x)
        m.at(x, 2) = 1;
    for (uint32_t y = 0; y < rows; ++y) {
        m.at(11, y) = 1;
        m.at(std::min(columns - 1, y * columns / rows), y) = 1;
    }
    for (uint32_t x = 17; x < 44 && x < columns; ++x)
        m.at(x, rows - 9) = 1;
    std::mt19937 rng(7);
    for (int i = 0; i < 60; ++i)
        m.at(rng() % columns, rng() % rows) = 1;
    return m;
}

// Source window (x0, y0, x1, y1) of `m` shown enlarged k times (f = 1) or
// reduced f times (k = 1). Enlarging repeats each pixel k x k times;
// reducing ORs f source columns and the f + 1 source rows from y0 + f Y to
// y0 + f Y + f (neighbouring target rows share their boundary row).
inline BitModel scaleByHand(const BitModel& m, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                            uint32_t k, uint32_t f)
{
    BitModel t((y1 - y0) * k / f, (x1 - x0) * k / f);
    for (uint32_t Y = 0; Y < t.rows; ++Y)
        for (uint32_t X = 0; X < t.columns; ++X) {
            if (f == 1) {
                t.at(X, Y) = m.at(x0 + X / k, y0 + Y / k);
                continue;
            }
            const uint32_t lastRow = std::min(y0 + f * Y + f, m.rows - 1);
            for (uint32_t y = y0 + f * Y; y <= lastRow; ++y)
                for (uint32_t x = x0 + f * X; x < x0 + f * X + f; ++x)
                    t.at(X, Y) |= m.at(x, y);
        }
    return t;
}
