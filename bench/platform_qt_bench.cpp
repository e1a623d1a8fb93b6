// Raster device context throughput: what a redraw of a dense vector layer costs.
#include "platform/qt_raster_dc.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// 10,000 random lines across a 2000 x 2000 surface; argument 0 is the pen
// width (0: cosmetic), argument 1 the mix mode.
static void BM_RasterDcRandomLines(benchmark::State& state)
{
    const int32_t width = static_cast<int32_t>(state.range(0));
    const auto rop = static_cast<Rop2>(state.range(1));
    std::mt19937 rng(1);
    std::uniform_int_distribution<int32_t> coord(0, 1999);
    std::vector<DcPoint> ends(20000);
    for (DcPoint& p : ends)
        p = {coord(rng), coord(rng)};
    QtRasterDC dc(2000, 2000);
    dc.selectPen(Pen::solid(rgb(20, 40, 200), width));
    dc.setRop2(rop);
    for (auto _ : state) {
        for (size_t i = 0; i < ends.size(); i += 2) {
            dc.moveTo(ends[i].x, ends[i].y);
            dc.lineTo(ends[i + 1].x, ends[i + 1].y);
        }
        benchmark::DoNotOptimize(dc.image().constBits());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_RasterDcRandomLines)
    ->Args({0, static_cast<int>(Rop2::CopyPen)})
    ->Args({0, static_cast<int>(Rop2::NotXorPen)})
    ->Args({3, static_cast<int>(Rop2::CopyPen)})
    ->Unit(benchmark::kMillisecond);
