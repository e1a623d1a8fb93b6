// Object snapping as a mouse move runs it: one SnapPoint per move over the
// root group of an A3 sheet, the moves spread over the sheet in a fixed
// pseudo-random walk (a hand on the mouse: each move a few millimetres on
// from the last), all layers shown, guides shown.
//
//   BM_SnapA3Entities      100,000 entities (lines mostly, with arcs,
//                          circles and polylines) on a 250 × 400 grid
//                          about 1.1 by 1 mm apart, as the view benchmark's
//                          A3 page
//   BM_SnapVectorizedScan  the dense 400-dpi page (dense_a0_page.h) cut to
//                          A3 and converted by the drawing-mode conversion
//                          into lines, arcs and circles
//
// Arguments: the point-mode mask (0x2F, the built-in one; 0x3F adds the
// point on the element) and the zoom in device pixels per millimetre,
// which gives the pick tolerance of 8 pixels: 2.57 is the whole A3 sheet
// in a 1080-pixel high window (3.1 mm), 15.75 one image pixel per device
// pixel at 400 dpi (0.51 mm). The search area is "中".
#include "dense_a0_page.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "cr2vlib/vr_error.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "operations/snap.h"
#include "r2vtool/r2v_entry.h"
#include "raster/picture/toolbox_memory.h"

namespace {

constexpr double kSheetWidth = 297, kSheetHeight = 420; // A3 portrait, mm
constexpr uint32_t kColumns = 4677, kRows = 6614;       // A3 at 400 dpi
constexpr double kPxPerMm = 400 / 25.4;
constexpr int kMoves = 4096;

void append(CKRsVtGrp& group, std::unique_ptr<CKRsVt> e)
{
    if (group.AppendEntity(std::move(e), 1) == 0)
        std::abort();
}

CKRsVtGrp& a3Entities()
{
    static CKRsVtGrp* group = [] {
        auto* g = new CKRsVtGrp; // lives as long as the process
        constexpr int columns = 250;
        const double pitch = 0.34 * 3.3, rowPitch = 0.34 * 2.9;
        for (int i = 0; i < 100000; ++i) {
            const double x = 10 + (i % columns) * pitch, y = 10 + (i / columns) * rowPitch;
            switch (i % 10) {
            case 0: {
                auto a = std::make_unique<CKRVArc>();
                a->centre = {x, y};
                a->radius = 1.0;
                a->start = {x + 1.0, y};
                a->end = {x, y - 1.0};
                append(*g, std::move(a));
                break;
            }
            case 1: {
                auto c = std::make_unique<CKRVCircle>();
                c->centre = {x, y};
                c->radius = 0.8;
                append(*g, std::move(c));
                break;
            }
            case 2: {
                auto p = std::make_unique<CKRVPolyLine>();
                p->vertices = {{x, y}, {x + 1, y + 1}, {x + 2, y}, {x + 3, y + 1}};
                append(*g, std::move(p));
                break;
            }
            default: {
                auto l = std::make_unique<CKRVLine>();
                l->start = {x, y};
                l->end = {x + 2.5, y + (i % 3) * 0.8};
                append(*g, std::move(l));
                break;
            }
            }
        }
        return g;
    }();
    return *group;
}

CKRsVtGrp* gScan = nullptr;

double mm(int32_t v)
{
    return v / 1024.0 / kPxPerMm;
}

void collect(int32_t kind, const int32_t* d, V_record*)
{
    switch (kind & 15) {
    case R2V_KIND_LINE: {
        auto l = std::make_unique<CKRVLine>();
        l->start = {mm(d[0]), mm(d[1])};
        l->end = {mm(d[2]), mm(d[3])};
        append(*gScan, std::move(l));
        break;
    }
    case R2V_KIND_ARC: {
        auto a = std::make_unique<CKRVArc>();
        a->centre = {mm(d[0]), mm(d[1])};
        a->radius = mm(d[2]);
        a->start = {mm(d[3]), mm(d[4])};
        a->end = {mm(d[5]), mm(d[6])};
        append(*gScan, std::move(a));
        break;
    }
    case R2V_KIND_CIRCLE: {
        auto c = std::make_unique<CKRVCircle>();
        c->centre = {mm(d[0]), mm(d[1])};
        c->radius = mm(d[2]);
        append(*gScan, std::move(c));
        break;
    }
    default: break;
    }
}

CKRsVtGrp& vectorizedScan()
{
    static CKRsVtGrp* group = [] {
        gScan = new CKRsVtGrp; // lives as long as the process
        static dense_a0::Page page(kRows, kColumns);
        if (QOV_initOGMMPool() != 1)
            std::abort();
        gPoint vertices[5] = {};
        gPgon rectify{};
        rectify.vertexCount = 5;
        rectify.vertices = vertices;
        if (rastCadR2v(page.picture, 5.0, 1, 5.0, 1, 1, 1, collect, &rectify, 0, 0, 0, 50) !=
            VR_STATUS_DONE)
            std::abort();
        OGMMDestroyHeap();
        return gScan;
    }();
    return *group;
}

// A walk over the sheet: each move up to 4 mm on from the last, kept on it.
const std::vector<tagDVT2D>& moves()
{
    static const std::vector<tagDVT2D> walk = [] {
        std::mt19937 rng(1234);
        std::uniform_real_distribution<double> step(-4, 4);
        std::vector<tagDVT2D> w;
        tagDVT2D p{kSheetWidth / 2, kSheetHeight / 2};
        for (int i = 0; i < kMoves; ++i) {
            p.x = std::min(std::max(p.x + step(rng), 0.0), kSheetWidth);
            p.y = std::min(std::max(p.y + step(rng), 0.0), kSheetHeight);
            w.push_back(p);
        }
        return w;
    }();
    return walk;
}

// afterEdit: every move follows an edit of the drawing, so each snap
// first builds the group's snap index again (the first move after a
// change).
void snapMoves(benchmark::State& state, CKRsVtGrp& group, bool afterEdit = false)
{
    std::array<uint8_t, kSnapLayerTableSize> layers;
    layers.fill(1);
    Options().PointMode.area = 1;
    const auto mask = static_cast<uint32_t>(state.range(0));
    const double tolerance = 8.0 / (static_cast<double>(state.range(1)) / 100.0);
    const std::vector<tagDVT2D>& walk = moves();
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        if (afterEdit)
            group.NoteEdited();
        tagDVT2D snapped;
        const int kind =
            SnapPoint(group, mask, walk[i], snapped, layers.data(), 1, nullptr, tolerance);
        found += kind > 1;
        benchmark::DoNotOptimize(snapped);
        i = (i + 1) % walk.size();
    }
    state.counters["entities"] = group.Count();
    state.counters["snapped_share"] =
        static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_SnapA3Entities(benchmark::State& state)
{
    snapMoves(state, a3Entities());
}

void BM_SnapVectorizedScan(benchmark::State& state)
{
    snapMoves(state, vectorizedScan());
}

void BM_SnapA3EntitiesAfterEdit(benchmark::State& state)
{
    snapMoves(state, a3Entities(), true);
}

// Mask, then the zoom in hundredths of a device pixel per millimetre.
void Arguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"mask", "zoom100"});
    for (int64_t mask : {0x2F, 0x3F})
        for (int64_t zoom : {257, 1575})
            b->Args({mask, zoom});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_SnapA3Entities)->Apply(Arguments);
BENCHMARK(BM_SnapVectorizedScan)->Apply(Arguments);
BENCHMARK(BM_SnapA3EntitiesAfterEdit)->Args({0x2F, 257})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
