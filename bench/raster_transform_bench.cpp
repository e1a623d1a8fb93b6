// Transforms of tiled pictures against Leptonica on the synthetic A0 drawing
// at 400 dpi: flips, quarter turns, rotation by 1.3 degrees (three shears),
// 2x and 4x OR reduction, 2x replication and translation by a distance that
// is not a multiple of 32.
//
// In-place operations start from a fresh copy in every iteration (the copy
// is not timed), on both sides. Leptonica's rivals: pixFlipLR/TB in place,
// pixRotate90, pixRotate3Shear about the centre, pixReduceRankBinaryCascade
// at level 1 (OR), pixExpandReplicate and pixRasteropIP. Each operation's
// result is checked once against Leptonica's by its black pixel count
// (rotation and reduction differ in their sampling, so there only the
// order of magnitude is compared).
#include "synthetic_drawing.h"

#include "raster/picture/mirror.h"
#include "raster/picture/rotate.h"
#include "raster/picture/scale.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/translate.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

namespace {

enum Op { FlipLR, FlipTB, Turn90, Turn270, Rotate, Reduce2, Reduce4, Expand2, Translate };
const char* kOpNames[] = {"flip left-right", "flip top-bottom", "turn 90", "turn 270",
                          "rotate 1.3 deg",  "reduce 2x OR",    "reduce 4x OR", "replicate 2x",
                          "translate 45,-27"};
constexpr double kAngle = 1.3 * std::numbers::pi / 180;
constexpr int kDx = 45, kDy = -27;

bool inPlace(Op op)
{
    return op == FlipLR || op == FlipTB || op == Turn90 || op == Turn270 || op == Translate;
}

uint64_t blackPixels(const TPicture* p)
{
    uint64_t n = 0;
    const uint64_t* e = TPictureDirectory(p);
    for (uint32_t i = 0; i < p->tileCount; ++i) {
        if (TileEntryBlack(e[i]))
            n += 1024;
        else if (TileEntryTile(e[i]))
            for (int k = 0; k < 32; ++k)
                n += uint64_t(__builtin_popcount(TileEntryPointer(e[i])[k]));
    }
    return n;
}

// Runs the operation; in-place ones change p and return it.
TPicture* tiledOp(Op op, TPicture* p)
{
    switch (op) {
    case FlipLR: MirrorVerticalTPicture(p); return p;
    case FlipTB: MirrorHorizontalTPicture(p); return p;
    case Turn90: Rotate90TPicture(p); return p;
    case Turn270: Rotate270TPicture(p); return p;
    case Rotate: return RotateTPicture(p, kAngle, 1);
    case Reduce2: return ScaleTPicture(p, 0.5, 0.5, 1);
    case Reduce4: return ScaleTPicture(p, 0.25, 0.25, 1);
    case Expand2: return ScaleTPicture(p, 2, 2, 1);
    case Translate: TranslateTPicture(p, kDx, kDy); return p;
    }
    return nullptr;
}

PIX* leptOp(Op op, PIX* p)
{
    switch (op) {
    case FlipLR: return pixFlipLR(p, p);
    case FlipTB: return pixFlipTB(p, p);
    case Turn90: return pixRotate90(p, 1);
    case Turn270: return pixRotate90(p, -1);
    case Rotate:
        return pixRotate3Shear(p, pixGetWidth(p) / 2, pixGetHeight(p) / 2, float(kAngle),
                               L_BRING_IN_WHITE);
    case Reduce2: return pixReduceRankBinaryCascade(p, 1, 0, 0, 0);
    case Reduce4: return pixReduceRankBinaryCascade(p, 1, 1, 0, 0);
    case Expand2: return pixExpandReplicate(p, 2);
    case Translate: pixRasteropIP(p, kDx, kDy, L_BRING_IN_WHITE); return p;
    }
    return nullptr;
}

void check(Op op, const TPicture* t, PIX* l)
{
    l_int32 n = 0;
    pixCountPixels(l, &n, nullptr);
    const double ours = double(blackPixels(t)), theirs = double(n);
    // Exact transforms must agree to the pixel; the samplings differ a
    // little (the reductions also OR the shared boundary row).
    const bool exact = op != Rotate && op != Reduce2 && op != Reduce4;
    if (exact ? ours != theirs : std::fabs(ours - theirs) > 0.5 * theirs) {
        std::fprintf(stderr, "%s: %.0f black pixels here, %.0f in Leptonica\n", kOpNames[op], ours,
                     theirs);
        std::abort();
    }
}

void BM_TiledTransform(benchmark::State& state)
{
    const Op op = Op(state.range(0));
    const SyntheticDrawing& d = syntheticDrawing(false);
    ToolboxHeapBegin();
    TPicture* result = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        if (result && result != d.picture)
            FreeTPicture(result);
        TPicture* source = inPlace(op) ? CopyTPicture(d.picture) : d.picture;
        state.ResumeTiming();
        result = tiledOp(op, source);
        benchmark::ClobberMemory();
    }
    PIX* l = pixCopy(nullptr, d.pix);
    PIX* lr = leptOp(op, l);
    check(op, result, lr);
    if (lr != l)
        pixDestroy(&lr);
    pixDestroy(&l);
    if (result != d.picture)
        FreeTPicture(result);
    ToolboxHeapEnd();
    state.SetLabel(kOpNames[op]);
}

void BM_LeptonicaTransform(benchmark::State& state)
{
    const Op op = Op(state.range(0));
    const SyntheticDrawing& d = syntheticDrawing(false);
    PIX* work = pixCopy(nullptr, d.pix);
    for (auto _ : state) {
        state.PauseTiming();
        if (inPlace(op))
            pixCopy(work, d.pix);
        state.ResumeTiming();
        PIX* r = leptOp(op, work);
        benchmark::ClobberMemory();
        state.PauseTiming();
        if (r != work)
            pixDestroy(&r);
        state.ResumeTiming();
    }
    pixDestroy(&work);
    state.SetLabel(kOpNames[op]);
}

// Each tiled case right beside its Leptonica twin, so that the load of the
// machine weighs on both alike.
void registerAll()
{
    for (int op = FlipLR; op <= Translate; ++op) {
        benchmark::RegisterBenchmark("BM_TiledTransform", BM_TiledTransform)->Arg(op)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_LeptonicaTransform", BM_LeptonicaTransform)->Arg(op)->Unit(benchmark::kMillisecond);
    }
}

const int registered = (registerAll(), 0);

} // namespace
