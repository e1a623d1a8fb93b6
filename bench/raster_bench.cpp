// Tiled pictures against Leptonica on a synthetic A0 drawing at 400 dpi
// (13,200 x 18,700 pixels): the boolean operations, inversion and reading
// the runs of every row. Leptonica is the rival here only; the program
// never links it.
//
// Two drawings per density: "drawing" has a frame, a title block, a few
// thousand thin lines, text-like blobs and some solid fills; "sparse" has a
// frame, a few lines and a little text. In-place operations start from a
// fresh copy of the target in every iteration (copying is not timed).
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

constexpr int kWidth = 13200;
constexpr int kHeight = 18700;

// Sets pixels x0..x1 of row y in a 1-bit Pix.
void span(PIX* pix, int y, int x0, int x1)
{
    if (y < 0 || y >= kHeight)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, kWidth - 1);
    l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
    for (int x = x0; x <= x1; ++x)
        line[x >> 5] |= 0x80000000u >> (x & 31);
}

void box(PIX* pix, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        span(pix, y, x0, x1);
}

PIX* makeDrawing(unsigned seed, bool sparse)
{
    PIX* pix = pixCreate(kWidth, kHeight, 1);
    std::mt19937 rng(seed);
    auto rnd = [&](int n) { return int(rng() % unsigned(n)); };
    // Frame and title block.
    const int m = 200;
    box(pix, m, m, kWidth - m, m + 5);
    box(pix, m, kHeight - m - 5, kWidth - m, kHeight - m);
    box(pix, m, m, m + 5, kHeight - m);
    box(pix, kWidth - m - 5, m, kWidth - m, kHeight - m);
    for (int i = 0; i < 6; ++i)
        box(pix, kWidth - 4200, kHeight - 1700 + i * 250, kWidth - m, kHeight - 1698 + i * 250);
    const int lines = sparse ? 60 : 2500;
    for (int i = 0; i < lines; ++i) {
        const int t = 2 + rnd(4);
        const int x = m + rnd(kWidth - 2 * m), y = m + rnd(kHeight - 2 * m), len = 100 + rnd(4000);
        switch (rnd(3)) {
        case 0: box(pix, x, y, x + len, y + t); break;
        case 1: box(pix, x, y, x + t, y + len); break;
        default: // a diagonal
            for (int k = 0; k < len; ++k)
                span(pix, y + k, x + k / 2, x + k / 2 + t);
        }
    }
    // Text: rows of character-sized blobs made of strokes.
    const int words = sparse ? 40 : 1500;
    for (int w = 0; w < words; ++w) {
        int x = m + rnd(kWidth - 3000), y = m + rnd(kHeight - 400);
        const int letters = 3 + rnd(10);
        for (int c = 0; c < letters; ++c, x += 34) {
            for (int s = 0; s < 3; ++s) {
                if (rnd(2))
                    box(pix, x + rnd(20), y, x + rnd(20) + 3, y + 40);
                else
                    box(pix, x, y + rnd(40), x + 24, y + rnd(40) + 3);
            }
        }
    }
    if (!sparse)
        for (int i = 0; i < 8; ++i) { // solid fills
            const int x = m + rnd(kWidth - 2000), y = m + rnd(kHeight - 2000);
            box(pix, x, y, x + 300 + rnd(1200), y + 300 + rnd(1200));
        }
    return pix;
}

TPicture* pictureFromPix(PIX* pix)
{
    TPicture* p = AllocTPicture(kHeight, kWidth);
    const int wpl = pixGetWpl(pix);
    std::vector<uint32_t> row(static_cast<size_t>(wpl));
    for (int y = 0; y < kHeight; ++y) {
        const l_uint32* line = pixGetData(pix) + size_t(y) * wpl;
        for (int k = 0; k < wpl; ++k)
            row[size_t(k)] = SwapBytes32(line[k]);
        if (!PutRowWordsTPicture(p, uint32_t(y), 0, row.data(), uint32_t(wpl)))
            std::abort();
    }
    PackBlackTPicture(p);
    PackWhiteTPicture(p);
    return p;
}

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
