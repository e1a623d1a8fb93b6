// The raster display through the Qt raster backend: the pixels of the view
// against the hand-scaled bit model, in the layer's colour and dimmed.
#include "platform/qt_raster_dc.h"
#include "tests/raster/edit/img_display_support.h"

#include <gtest/gtest.h>

namespace {

class ImgDisplayQt : public ImgDisplayTest {};

TEST_F(ImgDisplayQt, ViewPixelsAreTheScaledLayerInItsColour)
{
    struct Case {
        const char* name;
        uint32_t k, f;
        int32_t colorIndex;
        Color expected; // worked out by hand from the entries below
    };
    const Case cases[] = {
        {"one to one", 1, 1, 4, rgb(0, 200, 40)},
        {"enlarged 2, dimmed", 2, 1, -4, rgb(16, 92, 72)},
        {"reduced 2", 1, 2, 4, rgb(0, 200, 40)},
    };
    const Color white = rgb(255, 255, 255);
    const Color paper = rgb(20, 65, 80); // each channel counts in the dimmed colour
    const BitModel model = drawingModel(64, 48);
    const ImgLayerView base = layerOf(model, 4);
    Options().PenColorTable[4] = rgb(0, 200, 40);
    Options().PenColorTable[kEntryBackground] = paper;
    constexpr int32_t kWidth = 200, kHeight = 150, kLeft = 9, kTop = 13;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImgLayerView layer = base;
        layer.colorIndex = c.colorIndex;
        QtRasterDC dc(kWidth, kHeight, white);
        RasterDrawContext ctx;
        ctx.dc = &dc;
        ctx.sheet = {kLeft, kTop, kLeft + int32_t(64 * c.k / c.f), kTop + int32_t(48 * c.k / c.f)};
        ctx.pixelsPerDeviceX = ctx.pixelsPerDeviceY = double(c.f) / c.k;
        ASSERT_TRUE(DrawLayerVisiblePart(&layer, ctx, -1));
        const BitModel shown = scaleByHand(model, 0, 0, 64, 48, c.k, c.f);
        int wrong = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const bool inside = x >= kLeft && y >= kTop && x < kLeft + int32_t(shown.columns) &&
                                    y < kTop + int32_t(shown.rows);
                const bool black = inside && shown.at(uint32_t(x - kLeft), uint32_t(y - kTop));
                wrong += dc.pixel(x, y) != (black ? c.expected : white);
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
