// How well and how fast the drawing-mode conversion finds the shapes of the
// measuring sheet (tests/support/r2v_truth.h) at 400 dpi, clean and with
// speckle and ragged edges: the whole conversion entry with the options the
// image layer's vectorize command sends by default, timed, with recall and
// the spurious rate as counters (the same figures the quality test holds
// to its thresholds) and the process's peak resident size.

#include "cr2vlib/vr_error.h"
#include "r2vtool/r2v_entry.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/toolbox_memory.h"
#include "tests/support/r2v_truth.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<R2vShape> gFound;
double gPxPerMm = 1;

double mm(int32_t v)
{
    return v / 1024.0 / gPxPerMm;
}

void collect(int32_t kind, const int32_t* d, V_record*)
{
    R2vShape s;
    switch (kind & 15) {
    case R2V_KIND_LINE:
        s.kind = R2vShape::Line;
        s.a = {mm(d[0]), mm(d[1])};
        s.b = {mm(d[2]), mm(d[3])};
        break;
    case R2V_KIND_ARC:
        s.kind = R2vShape::Arc;
        s.centre = {mm(d[0]), mm(d[1])};
        s.radius = mm(d[2]);
        s.a = {mm(d[3]), mm(d[4])};
        s.b = {mm(d[5]), mm(d[6])};
        break;
    case R2V_KIND_CIRCLE:
        s.kind = R2vShape::Circle;
        s.centre = {mm(d[0]), mm(d[1])};
        s.radius = mm(d[2]);
        break;
    default: return;
    }
    gFound.push_back(s);
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Argument 0: the clean sheet; 1: with speckle and ragged edges.
void BM_SheetQuality(benchmark::State& state)
{
    if (ToolboxHeapBegin() != 1)
        std::abort();
    const R2vTruth truth = MakeTruthSheet(400);
    const R2vNoise noise = state.range(0) ? R2vNoise{40, 0.2, 7} : R2vNoise{};
    TPicture* picture = DrawTruth(truth, noise);
    if (!picture)
        std::abort();
    gPxPerMm = truth.PxPerMm();
    R2vScore score;
    for (auto _ : state) {
        state.PauseTiming();
        gFound.clear();
        if (QOV_initOGMMPool() != 1)
            std::abort();
        gPoint vertices[5] = {};
        gPgon rectify{};
        rectify.vertexCount = 5;
        rectify.vertices = vertices;
        state.ResumeTiming();
        const int status =
            rastCadR2v(picture, 5.0, 1, 5.0, 1, 1, 1, collect, &rectify, 0, 0, 0, 50);
        state.PauseTiming();
        if (status != VR_STATUS_DONE)
            state.SkipWithError("the conversion failed");
        OGMMDestroyHeap();
        score = ScoreVectors(truth, gFound);
        state.ResumeTiming();
    }
    state.counters["recall"] = score.Recall();
    state.counters["spurious"] = score.SpuriousRate();
    state.counters["found"] = score.found;
    state.counters["peak_rss_MB"] = peakMegabytes();
    (void)rastFreeImage(picture); // made here, so freeing cannot fail
    ToolboxHeapEnd();
}
BENCHMARK(BM_SheetQuality)->ArgName("noisy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
