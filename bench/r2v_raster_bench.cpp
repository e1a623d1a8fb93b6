// The raster stages of the vectorizer on a dense A0 drawing at 400 dpi
// (dense_a0_page.h).
//
// Each stage is timed on its own input: the run-length raster filled with
// every run of the page and written back, and the distance transform,
// centre location with connection, thinning, tracing and analysis on the
// whole page as one frame. The counters give the OGMM pool's blocks after the stage (its
// peak, since the pool never gives memory back before it is released) and
// the process's peak resident size.

#include "cr2vlib/vr_analyze.h"
#include "cr2vlib/vr_centre.h"
#include "cr2vlib/vr_dist.h"
#include "cr2vlib/vr_param.h"
#include "cr2vlib/vr_raster.h"
#include "cr2vlib/vr_thin.h"
#include "cr2vlib/vr_trace.h"
#include "dense_a0_page.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace dense_a0;

// The whole page as one frame: a row per picture row, its runs as slices.
VrFrame* pageFrame(const TPicture* picture)
{
    int32_t* sline = alloc_sline(int32_t(kColumns));
    auto* frame = static_cast<VrFrame*>(OGMMPoolCalloc(1, sizeof(VrFrame)));
    if (!sline || !frame)
        std::abort();
    frame->xmax = uint16_t(kColumns - 1);
    frame->ymax = uint16_t(kRows - 1);
    VrFrameRow* prev = nullptr;
    for (uint32_t y = 0; y < kRows; ++y) {
        ReadSlineTPicture(picture, y, sline, 0, kColumns - 1, nullptr);
        auto* row = static_cast<VrFrameRow*>(OGMMPoolCalloc(1, sizeof(VrFrameRow)));
        if (!row)
            std::abort();
        row->prev = prev;
        (prev ? prev->next : frame->firstRow) = row;
        prev = row;
        VrSliceBlock* block = nullptr;
        for (int32_t* r = sline; r[0] >= 0; r += 2) {
            const int32_t k = row->sliceCount++;
            VrBlackSlice* slice;
            if (k < VR_FRAME_ROW_SLICES) {
                slice = &row->slices[k];
            } else {
                const int32_t place = (k - VR_FRAME_ROW_SLICES) % VR_SLICE_BLOCK_SLICES;
                if (place == 0) {
                    auto* b = static_cast<VrSliceBlock*>(OGMMPoolCalloc(1, sizeof(VrSliceBlock)));
                    if (!b)
                        std::abort();
                    b->prev = block;
                    (block ? block->next : row->more) = b;
                    block = b;
                }
                slice = &block->slices[place];
            }
            slice->first = uint16_t(r[0]);
            slice->length = uint16_t(r[1] - r[0]);
            frame->pixelCount += r[1] - r[0];
        }
    }
    frame->lastRow = prev;
    free_sline(sline);
    return frame;
}

void report(benchmark::State& state)
{
    state.counters["ogmm_MB"] = double(OGMMBlockCount()) * OGMM_BLOCK_SIZE / 1e6;
    state.counters["peak_rss_MB"] = peakMegabytes();
}

void BM_VrRasterFillAndWrite(benchmark::State& state)
{
    TPicture* picture = page().picture;
    TPicture* out = AllocTPicture(kRows, kColumns);
    int32_t* sline = alloc_sline(int32_t(kColumns));
    for (auto _ : state) {
        if (QOV_initOGMMPool() != 1)
            std::abort();
        VrRaster* raster = VrRasterCreate(int32_t(kRows), int32_t(kColumns));
        for (uint32_t y = 0; y < kRows; ++y) {
            ReadSlineTPicture(picture, y, sline, 0, kColumns - 1, nullptr);
            for (int32_t* r = sline; r[0] >= 0; r += 2)
                (void)VrRasterAddRun(raster, uint16_t(r[0]), uint16_t(y), uint16_t(r[1] - r[0]));
        }
        benchmark::DoNotOptimize(VrRasterToTPicture(out, raster, 0));
        report(state);
        VrRasterFree(raster);
        OGMMDestroyHeap();
    }
    free_sline(sline);
    FreeTPicture(out);
}
BENCHMARK(BM_VrRasterFillAndWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DistTransform(benchmark::State& state)
{
    TPicture* picture = page().picture;
    for (auto _ : state) {
        state.PauseTiming();
        if (QOV_initOGMMPool() != 1)
            std::abort();
        VrFrame* frame = pageFrame(picture);
        state.ResumeTiming();
        benchmark::DoNotOptimize(VrDistTransform(frame));
        state.PauseTiming();
        report(state);
        state.counters["pixels"] = frame->pixelCount;
        OGMMDestroyHeap();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DistTransform)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CentreLocateAndConnect(benchmark::State& state)
{
    TPicture* picture = page().picture;
    for (auto _ : state) {
        state.PauseTiming();
        if (QOV_initOGMMPool() != 1)
            std::abort();
        VrFrame* frame = VrDistTransform(pageFrame(picture));
        state.ResumeTiming();
        benchmark::DoNotOptimize(vrConnect(VrCenterLocate(frame)));
        state.PauseTiming();
        report(state);
        OGMMDestroyHeap();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CentreLocateAndConnect)->Unit(benchmark::kMillisecond)->Iterations(3);

// Thinning as the pipeline runs it, on the connected centre set; and on
// the whole black set, its worst case.
void BM_Thinning(benchmark::State& state)
{
    TPicture* picture = page().picture;
    const bool centres = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (QOV_initOGMMPool() != 1)
            std::abort();
        VrFrame* frame = VrDistTransform(pageFrame(picture));
        if (centres)
            frame = vrConnect(VrCenterLocate(frame));
        state.ResumeTiming();
        benchmark::DoNotOptimize(VrThinning(frame));
        state.PauseTiming();
        report(state);
        OGMMDestroyHeap();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Thinning)
    ->ArgName("centres")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Tracing the thinned centre set, and analysing what it traced, as the
// pipeline runs them.
void BM_TraceAndAnalyze(benchmark::State& state)
{
    TPicture* picture = page().picture;
    const bool analyze = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (QOV_initOGMMPool() != 1)
            std::abort();
        vrRecogParam* param = vrCreateVrRecogParam(0);
        if (!param)
            std::abort();
        VrFrame* frame = VrThinning(vrConnect(VrCenterLocate(VrDistTransform(pageFrame(picture)))));
        VrAnalysedObject* object = nullptr;
        if (analyze)
            object = VrTracer(frame);
        state.ResumeTiming();
        if (analyze)
            benchmark::DoNotOptimize(VrAnalyzer(object, param));
        else
            benchmark::DoNotOptimize(VrTracer(frame));
        state.PauseTiming();
        report(state);
        vrFreeVrRecogParam(param);
        OGMMDestroyHeap();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TraceAndAnalyze)
    ->ArgName("analyze")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
