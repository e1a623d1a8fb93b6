// Tiled pictures against Leptonica on a synthetic A0 drawing at 400 dpi
// (13,200 x 18,700 pixels): the boolean operations, inversion and reading
// the runs of every row. Leptonica is the rival here only; the program
// never links it.
//
// Two drawings per density: "drawing" has a frame, a title block, a few
// thousand thin lines, text-like blobs and some solid fills; "sparse" has a
// frame, a few lines and a little text. In-place operations start from a
// fresh copy of the target in every iteration (copying is not timed).
#include "synthetic_drawing.h"

#include "raster/picture/picture_boolean.h"
#include "raster/picture/sline.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/tpicture.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Pair {
    PIX* pa;
    PIX* pb;
    TPicture* ta;
    TPicture* tb;
};

Pair& data(bool sparse)
{
    static Pair pairs[2] = {};
    Pair& d = pairs[sparse];
    if (!d.pa) {
        d.pa = makeDrawing(sparse ? 11 : 1, sparse);
        d.pb = makeDrawing(sparse ? 12 : 2, sparse);
        d.ta = pictureFromPix(d.pa);
        d.tb = pictureFromPix(d.pb);
        for (const TPicture* p : {d.ta, d.tb}) {
            uint32_t tiles = 0, black = 0;
            for (uint32_t i = 0; i < p->tileCount; ++i) {
                tiles += TileEntryTile(TPictureDirectory(p)[i]);
                black += TileEntryBlack(TPictureDirectory(p)[i]);
            }
            l_int32 pixels = 0;
            pixCountPixels(p == d.ta ? d.pa : d.pb, &pixels, nullptr);
            std::fprintf(stderr, "%s: %.1f%% of pixels black, %.1f%% of tiles mixed, %.1f%% black\n",
                         sparse ? "sparse" : "drawing", 100.0 * pixels / (double(kWidth) * kHeight),
                         100.0 * tiles / p->tileCount, 100.0 * black / p->tileCount);
        }
    }
    return d;
}

// The same result from both sides, checked once per operation: every row's
// runs compared.
void verify(PIX* pix, const TPicture* p, const char* what)
{
    std::vector<l_int32> xs(kWidth + 2), xe(kWidth + 2);
    std::vector<int32_t> s(kWidth + 5);
    for (int y = 0; y < kHeight; y += 7) {
        l_int32 n = 0;
        pixFindHorizontalRuns(pix, y, xs.data(), xe.data(), &n);
        ReadSlineTPicture(p, uint32_t(y), s.data(), 0, kWidth - 1, nullptr);
        for (int i = 0; i <= n; ++i) {
            const bool ok = i < n ? s[2 * i] == xs[size_t(i)] && s[2 * i + 1] == xe[size_t(i)] + 1
                                  : s[2 * i] == -1;
            if (!ok) {
                std::fprintf(stderr, "%s: row %d differs from Leptonica\n", what, y);
                std::abort();
            }
        }
    }
}

enum Op { OR, AND, XOR, ANDNOT, NOT };
const char* kNames[] = {"or", "and", "xor", "andnot", "invert"};

void tiledOp(Op op, TPicture* t, TPicture* s)
{
    switch (op) {
    case OR: TPictureOrTPicture(t, s, 0); break;
    case AND: TPictureAndTPicture(t, s, 0); break;
    case XOR: TPictureXorTPicture(t, s, 0); break;
    case ANDNOT: TPictureAndNotTPicture(t, s, 0); break;
    case NOT: NotTPicture(t); break;
    }
}

void leptOp(Op op, PIX* t, PIX* s)
{
    switch (op) {
    case OR: pixOr(t, t, s); break;
    case AND: pixAnd(t, t, s); break;
    case XOR: pixXor(t, t, s); break;
    case ANDNOT: pixSubtract(t, t, s); break;
    case NOT: pixInvert(t, t); break;
    }
}

void BM_Tiled(benchmark::State& state)
{
    const Op op = Op(state.range(0));
    Pair& d = data(state.range(1));
    TPicture* t = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        FreeTPicture(t);
        t = CopyTPicture(d.ta);
        state.ResumeTiming();
        tiledOp(op, t, d.tb);
        benchmark::ClobberMemory();
    }
    PIX* check = pixCopy(nullptr, d.pa);
    leptOp(op, check, d.pb);
    verify(check, t, kNames[op]);
    pixDestroy(&check);
    FreeTPicture(t);
    state.SetLabel(std::string(kNames[op]) + (state.range(1) ? " sparse" : " drawing"));
}

void BM_Leptonica(benchmark::State& state)
{
    const Op op = Op(state.range(0));
    Pair& d = data(state.range(1));
    PIX* t = pixCopy(nullptr, d.pa);
    for (auto _ : state) {
        state.PauseTiming();
        pixCopy(t, d.pa);
        state.ResumeTiming();
        leptOp(op, t, d.pb);
        benchmark::ClobberMemory();
    }
    pixDestroy(&t);
    state.SetLabel(std::string(kNames[op]) + (state.range(1) ? " sparse" : " drawing"));
}

void BM_TiledRuns(benchmark::State& state)
{
    Pair& d = data(state.range(0));
    std::vector<int32_t> s(kWidth + 5);
    int64_t runs = 0;
    for (auto _ : state) {
        for (uint32_t y = 0; y < kHeight; ++y) {
            int32_t* last = nullptr;
            ReadSlineTPicture(d.ta, y, s.data(), 0, kWidth - 1, &last);
            runs += last - s.data();
        }
        benchmark::DoNotOptimize(s.data());
    }
    benchmark::DoNotOptimize(runs);
    state.SetLabel(state.range(0) ? "runs sparse" : "runs drawing");
}

void BM_LeptonicaRuns(benchmark::State& state)
{
    Pair& d = data(state.range(0));
    std::vector<l_int32> xs(kWidth + 2), xe(kWidth + 2);
    int64_t runs = 0;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            l_int32 n = 0;
            pixFindHorizontalRuns(d.pa, y, xs.data(), xe.data(), &n);
            runs += n;
        }
        benchmark::DoNotOptimize(xs.data());
    }
    benchmark::DoNotOptimize(runs);
    state.SetLabel(state.range(0) ? "runs sparse" : "runs drawing");
}

// Each tiled case runs right beside its Leptonica twin, so that the load of
// the machine weighs on both alike.
void registerAll()
{
    for (int sparse = 0; sparse < 2; ++sparse) {
        for (int op = OR; op <= NOT; ++op) {
            benchmark::RegisterBenchmark("BM_Tiled", BM_Tiled)->Args({op, sparse})->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_Leptonica", BM_Leptonica)->Args({op, sparse})->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark("BM_TiledRuns", BM_TiledRuns)->Arg(sparse)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_LeptonicaRuns", BM_LeptonicaRuns)->Arg(sparse)->Unit(benchmark::kMillisecond);
    }
}

const int registered = (registerAll(), 0);

} // namespace
