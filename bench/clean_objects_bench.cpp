// The object grabber of the page cleaning over a dense A0 drawing at
// 400 dpi (dense_a0_page.h): every 8-connected object with its measures.

#include "cleantool/sc_object.h"
#include "dense_a0_page.h"

#include <benchmark/benchmark.h>

namespace {

using namespace dense_a0;

void BM_ObjectGrabber(benchmark::State& state)
{
    TPicture* picture = page().picture;
    for (auto _ : state) {
        scObjectSet* set = scGrabPicture(picture);
        if (!set)
            std::abort();
        state.counters["objects"] = set->count;
        state.counters["peak_rss_MB"] = peakMegabytes();
        scFreeObjectSet(set);
    }
}
BENCHMARK(BM_ObjectGrabber)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
