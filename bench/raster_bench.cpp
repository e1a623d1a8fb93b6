// Tiled pictures against Leptonica on A0 pages at 400 dpi (13,200 x 18,700
// pixels): the boolean operations, inversion and reading the runs of every
// row. Leptonica is the rival here only; the program never links it.
//
// Boolean rows make a new result from two pages, a op b, on both sides:
// ours with the copy-then-combine form (CombineCopyTPicture, one pass that
// makes each result tile from the two operand tiles); Leptonica's pixOr /
// pixAnd / pixXor / pixSubtract get a null destination when cold and a
// destination made once when warm (their copy of a into it is part of the
// call). The invert row copies (CopyTPicture) and inverts the copy, against
// pixInvert. In-place rows combine b into a copy of a made beforehand,
// untimed, on both sides, with the caches swept after it: TPictureOrTPicture
// etc. in mode 0 against pixOr (d, d, b) etc. Results are compared pixel for
// pixel.
//
// The flat-or row is the memory speed beside them: a plain loop ORs the two
// packed pages into a third, 16 bytes a step, warm (the output made once).
//
// Runs rows read every row as an sline on both sides into a buffer made
// once: ours from the tiles (ReadSlineTPicture), the rival from the packed
// rows of the same page, a word scan 64 pixels a step that skips steps
// without an edge (rowRuns), or Leptonica's pixFindHorizontalRuns. Every
// row's runs are compared.
#include "side_by_side.h"
#include "synthetic_drawing.h"

#include "raster/picture/picture_boolean.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <string>
#include <vector>

namespace {

enum Op { OR, AND, XOR, ANDNOT, NOT };
const char* kNames[] = {"or", "and", "xor", "andnot", "invert"};
const char* kRivals[] = {"pixOr", "pixAnd", "pixXor", "pixSubtract", "pixInvert"};

TPicture* tiledCopyOp(Op op, const TPicture* a, const TPicture* b)
{
    const TPictureOperation operations[] = {TPictureOperation::OR, TPictureOperation::AND,
                                            TPictureOperation::XOR, TPictureOperation::AND_NOT};
    if (op == NOT) {
        TPicture* copy = CopyTPicture(a);
        if (copy)
            (void)NotTPicture(copy); // timed work only
        return copy;
    }
    return CombineCopyTPicture(a, b, operations[op]);
}

void tiledOp(Op op, TPicture* t, TPicture* s)
{
    switch (op) {
    case OR: (void)TPictureOrTPicture(t, s, 0); break;         // timed work only
    case AND: (void)TPictureAndTPicture(t, s, 0); break;       // timed work only
    case XOR: (void)TPictureXorTPicture(t, s, 0); break;       // timed work only
    case ANDNOT: (void)TPictureAndNotTPicture(t, s, 0); break; // timed work only
    case NOT: (void)NotTPicture(t); break;                     // timed work only
    }
}

PIX* leptOp(Op op, PIX* d, PIX* a, PIX* b)
{
    switch (op) {
    case OR: return pixOr(d, a, b);
    case AND: return pixAnd(d, a, b);
    case XOR: return pixXor(d, a, b);
    case ANDNOT: return pixSubtract(d, a, b);
    case NOT: return pixInvert(d, a);
    }
    return nullptr;
}

void logicRow(benchmark::State& state, Op op, Content content, Memory memory)
{
    const Page& a = page(content, Sheet::A0, 0);
    const Page& b = page(content, Sheet::A0, 1);
    PIX* kept = memory == Memory::Warm ? pixCreateTemplate(a.pix) : nullptr;
    TPicture* ours = nullptr;
    PIX* theirs = nullptr;
    const Side tiled{nullptr,
                     [&] {
                         (void)ToolboxHeapBegin(); // set-up; a failure shows in what follows
                         ours = tiledCopyOp(op, a.picture, b.picture);
                         ToolboxHeapEnd();
                     },
                     [&] {
                         FreeTPicture(ours);
                         ours = nullptr;
                     }};
    const Side lept{nullptr, [&] { theirs = leptOp(op, kept, a.pix, b.pix); },
                    [&] {
                        if (theirs != kept)
                            pixDestroy(&theirs);
                        theirs = nullptr;
                    }};
    compareSides(state, memory, tiled, lept, [&] {
        pixSetPadBits(theirs, 0);
        expectPlaced(ours, theirs, 0, 0, std::string(kNames[op]) + " " + a.name);
    });
    pixDestroy(&kept);
    state.SetLabel(kRivals[op]);
}

// Reads 256 MiB, more than the caches hold, so that what a set-up made is
// not left in them for one side only (our copy streams its tiles past the
// caches, pixCopy leaves the end of its page in them; a 64 MiB sweep still
// left the rival 10 to 15% faster on this machine).
void evictCaches()
{
    static std::vector<uint64_t> sweep(size_t(32) << 20, 1);
    uint64_t sum = 0;
    for (size_t i = 0; i < sweep.size(); i += 8)
        sum += sweep[i];
    benchmark::DoNotOptimize(sum);
}

// b combined into a copy of a made beforehand, on both sides.
void inPlaceRow(benchmark::State& state, Op op, Content content, Memory memory)
{
    const Page& a = page(content, Sheet::A0, 0);
    const Page& b = page(content, Sheet::A0, 1);
    PIX* kept = memory == Memory::Warm ? pixCreateTemplate(a.pix) : nullptr;
    TPicture* ours = nullptr;
    PIX* theirs = nullptr;
    const Side tiled{[&] {
                         ours = CopyTPicture(a.picture);
                         evictCaches();
                     },
                     [&] {
                         (void)ToolboxHeapBegin(); // set-up; a failure shows in what follows
                         tiledOp(op, ours, b.picture);
                         ToolboxHeapEnd();
                     },
                     [&] {
                         FreeTPicture(ours);
                         ours = nullptr;
                     }};
    const Side lept{[&] {
                        theirs = pixCopy(kept, a.pix);
                        evictCaches();
                    },
                    [&] { (void)leptOp(op, theirs, theirs, b.pix); },
                    [&] {
                        if (theirs != kept)
                            pixDestroy(&theirs);
                        theirs = nullptr;
                    }};
    compareSides(state, memory, tiled, lept, [&] {
        pixSetPadBits(theirs, 0);
        expectPlaced(ours, theirs, 0, 0, std::string(kNames[op]) + " in place " + a.name);
    });
    pixDestroy(&kept);
    state.SetLabel(std::string(kRivals[op]) + " in place");
}

// A plain OR of the two packed pages into a third, 16 bytes a step.
void flatOrRow(benchmark::State& state, Content content)
{
    const Page& a = page(content, Sheet::A0, 0);
    const Page& b = page(content, Sheet::A0, 1);
    PIX* out = pixCreateTemplate(a.pix);
    const size_t bytes = size_t(pixGetWpl(a.pix)) * 4 * pixGetHeight(a.pix);
    typedef uint64_t Vec __attribute__((vector_size(16)));
    const Side flat{nullptr,
                    [&] {
                        const char* x = reinterpret_cast<const char*>(pixGetData(a.pix));
                        const char* y = reinterpret_cast<const char*>(pixGetData(b.pix));
                        char* d = reinterpret_cast<char*>(pixGetData(out));
                        for (size_t i = 0; i + 16 <= bytes; i += 16) {
                            Vec u, v;
                            __builtin_memcpy(&u, x + i, 16);
                            __builtin_memcpy(&v, y + i, 16);
                            u |= v;
                            __builtin_memcpy(d + i, &u, 16);
                        }
                        benchmark::DoNotOptimize(d);
                    },
                    nullptr};
    compareSides(state, Memory::Warm, flat, Side{}, [&] {
        PIX* expected = pixOr(nullptr, a.pix, b.pix);
        l_int32 same = 0;
        pixEqual(out, expected, &same);
        pixDestroy(&expected);
        if (!same)
            checkFailed("flat OR of " + a.name + " differs from pixOr");
    });
    state.counters["GB/s"] = 3.0 * double(bytes) / (state.counters["ours_ms"] * 1e6);
    pixDestroy(&out);
    state.SetLabel("flat 16-byte OR loop, three packed pages");
}

void runsRow(benchmark::State& state, Content content, bool leptonica)
{
    const Page& p = page(content, Sheet::A0);
    const int w = int(pixGetWidth(p.pix)), h = int(pixGetHeight(p.pix)), wpl = pixGetWpl(p.pix);
    std::vector<int32_t> ours(size_t(w) + 5), theirs(size_t(w) + 5);
    std::vector<l_int32> xs(size_t(w) + 2), xe(size_t(w) + 2);
    int64_t oursRuns = 0, theirRuns = 0;
    auto readOurs = [&](int y) {
        int32_t* last = nullptr;
        ReadSlineTPicture(p.picture, uint32_t(y), ours.data(), 0, uint32_t(w - 1), &last);
        return last;
    };
    auto scan = [&](int y) {
        return rowRuns(pixGetData(p.pix) + size_t(y) * wpl, wpl, w, theirs.data());
    };
    const Side tiled{nullptr,
                     [&] {
                         for (int y = 0; y < h; ++y)
                             oursRuns += readOurs(y) - ours.data();
                         benchmark::DoNotOptimize(ours.data());
                     },
                     nullptr};
    const Side rival{nullptr,
                     [&] {
                         if (leptonica) {
                             for (int y = 0; y < h; ++y) {
                                 l_int32 n = 0;
                                 pixFindHorizontalRuns(p.pix, y, xs.data(), xe.data(), &n);
                                 theirRuns += n;
                             }
                             benchmark::DoNotOptimize(xs.data());
                         } else {
                             for (int y = 0; y < h; ++y)
                                 theirRuns += scan(y) - theirs.data();
                             benchmark::DoNotOptimize(theirs.data());
                         }
                     },
                     nullptr};
    compareSides(state, Memory::Warm, tiled, rival, [&] {
        for (int y = 0; y < h; ++y) {
            readOurs(y);
            l_int32 n = 0;
            if (leptonica) {
                pixFindHorizontalRuns(p.pix, y, xs.data(), xe.data(), &n);
                for (int i = 0; i < n; ++i) {
                    theirs[2 * size_t(i)] = xs[size_t(i)];
                    theirs[2 * size_t(i) + 1] = xe[size_t(i)] + 1;
                }
                theirs[2 * size_t(n)] = -1;
            } else {
                scan(y);
            }
            for (size_t i = 0;; i += 2) {
                if (ours[i] != theirs[i] || (ours[i] != -1 && ours[i + 1] != theirs[i + 1]))
                    checkFailed("runs of row " + std::to_string(y) + " of " + p.name + " differ");
                if (ours[i] == -1)
                    break;
            }
        }
    });
    benchmark::DoNotOptimize(oursRuns + theirRuns);
    state.SetLabel(leptonica ? "pixFindHorizontalRuns" : "64-bit word scan");
}

void registerAll()
{
    for (Content c : measuredContents()) {
        const std::string name = pageName(c, Sheet::A0);
        for (int op = OR; op <= NOT; ++op)
            registerBothModes(
                std::string(kNames[op]) + "/" + name,
                [op, c](benchmark::State& s, Memory m) { logicRow(s, Op(op), c, m); });
        for (int op = OR; op <= ANDNOT; ++op)
            registerBothModes(
                std::string(kNames[op]) + "-in-place/" + name,
                [op, c](benchmark::State& s, Memory m) { inPlaceRow(s, Op(op), c, m); });
        if (c == Content::Dense)
            registerOnce("flat-or/" + name, [c](benchmark::State& s) { flatOrRow(s, c); });
        registerOnce("runs/" + name, [c](benchmark::State& s) { runsRow(s, c, false); });
        registerOnce("runs-leptonica/" + name, [c](benchmark::State& s) { runsRow(s, c, true); });
    }
}

const int registered = (registerBenchmarks(registerAll), 0);

} // namespace
