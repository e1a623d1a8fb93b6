// Painting a raster layer into the view: the dense A0 drawing at 400 dpi
// drawn into a 1920 x 1080 view on the Qt raster backend, at fit-to-window
// and at one image pixel per device pixel (a window in the middle of the
// sheet), recording the runs as a drawing with fills does. One frame per
// iteration; the view is not cleared between frames (a run costs the same
// on any background). A frame with nothing changed draws the runs kept
// from the one before; the fit frame after a change reads and reduces the
// whole page. Each row gives the memory speed measured after its frames
// (memory_speed.h).
#include "dense_a0_page.h"
#include "memory_speed.h"

#include "platform/qt_raster_dc.h"
#include "raster/edit/img_display.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_image.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int32_t kViewWidth = 1920, kViewHeight = 1080;

ImgLayerView& pageLayer()
{
    static ImgLayerView layer = [] {
        TPicture* page = dense_a0::page().picture;
        reditCurRastLayer current{0};
        reditCreate create{double(dense_a0::kColumns), double(dense_a0::kRows), 400, 400};
        reditLayerVisible visible{1, 0};
        if (RasterEdit(REDIT_SET_CUR_RAST_LAYER, &current) != REDIT_OK ||
            RasterEdit(REDIT_CREATE, &create) != REDIT_OK ||
            RasterEdit(REDIT_SET_LAYER_VISIBLE, &visible) != REDIT_OK ||
            !rastOrImage(reditState().curImage, page, 0))
            std::abort();
        ImgLayerView v;
        v.engineLayer = 0;
        v.colorIndex = 0;
        return v;
    }();
    return layer;
}

// With `changed`, the pictures are noted changed before every frame, so the
// frame reads and reduces the page again instead of drawing the runs kept
// from the frame before.
void paintFrames(benchmark::State& state, const RasterDrawContext& base, bool changed = false)
{
    const ImgLayerView& layer = pageLayer();
    QtRasterDC dc(kViewWidth, kViewHeight);
    RasterDrawContext ctx = base;
    ctx.dc = &dc;
    for (auto _ : state) {
        if (changed)
            reditNotePicturesChanged();
        if (!DrawLayerVisiblePart(&layer, ctx, 1))
            std::abort();
        benchmark::DoNotOptimize(rasterDisplayState().segments.count);
    }
    state.counters["runs"] = rasterDisplayState().segments.count;
    addMemorySpeed(state);
}

RasterDrawContext fitToWindow()
{
    RasterDrawContext ctx;
    const double scale = double(dense_a0::kRows) / kViewHeight; // pixels per device unit
    const auto width = int32_t(dense_a0::kColumns / scale);
    ctx.sheet = {(kViewWidth - width) / 2, 0, (kViewWidth - width) / 2 + width, kViewHeight};
    ctx.pixelsPerDeviceX = ctx.pixelsPerDeviceY = scale;
    return ctx;
}

void BM_FitToWindow(benchmark::State& state)
{
    paintFrames(state, fitToWindow());
}

void BM_FitToWindowAfterChange(benchmark::State& state)
{
    paintFrames(state, fitToWindow(), true);
}

void BM_OneToOne(benchmark::State& state)
{
    RasterDrawContext ctx;
    // The sheet's middle in the middle of the view.
    const int32_t left = kViewWidth / 2 - int32_t(dense_a0::kColumns / 2);
    const int32_t top = kViewHeight / 2 - int32_t(dense_a0::kRows / 2);
    ctx.sheet = {left, top, left + int32_t(dense_a0::kColumns), top + int32_t(dense_a0::kRows)};
    paintFrames(state, ctx);
}

BENCHMARK(BM_FitToWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitToWindowAfterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneToOne)->Unit(benchmark::kMillisecond);

} // namespace
