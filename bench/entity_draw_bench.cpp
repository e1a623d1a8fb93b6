// Drawing 100,000 mixed entities into the raster backend at a typical
// screen size (1920 × 1080), the whole sheet in view; and the same into the
// recording backend, which measures the drawing code without the pixels.
// The mixed texts are turned; upright small texts, whose thin strokes the
// view keeps, are measured on their own.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/font_table.h"
#include "entities/fill.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "platform/qt_raster_dc.h"
#include "platform/recording_dc.h"

namespace {

constexpr int kEntities = 100000;
constexpr int32_t kWidth = 1920, kHeight = 1080;

// An A3 sheet (420 × 297 mm) of small entities on a 400 × 250 grid: mostly
// lines as in vectorised scans, some dashed, with arcs, circles, polylines,
// ellipses, hatched fills and texts.
std::unique_ptr<CKRsVtGrp> MakeDrawing()
{
    auto g = std::make_unique<CKRsVtGrp>();
    for (int i = 0; i < kEntities; ++i) {
        const double x = 10 + (i % 400) * 1.0, y = 10 + (i / 400) * 1.1;
        CKRsVt* e;
        switch (i % 20) {
        case 0:
        case 1: {
            auto* a = new CKRVArc;
            a->centre = {x, y};
            a->radius = 0.6;
            a->start = {x + 0.6, y};
            a->end = {x, y - 0.6};
            e = a;
            break;
        }
        case 2:
        case 3: {
            auto* c = new CKRVCircle;
            c->centre = {x, y};
            c->radius = 0.4;
            c->lineType = i % 40 == 2 ? 2 : 0;
            e = c;
            break;
        }
        case 4:
        case 5:
        case 6: {
            auto* p = new CKRVPolyLine;
            p->vertices = {{x, y}, {x + 0.5, y + 0.3}, {x + 0.9, y}, {x + 0.5, y - 0.4}};
            p->open = i % 2;
            e = p;
            break;
        }
        case 7: {
            auto* o = new CKRVOval;
            o->centre = {x, y};
            o->a = 0.5;
            o->b = 0.3;
            o->rot = 0.3;
            e = o;
            break;
        }
        case 8: {
            auto* f = new CKRVFill;
            auto s = std::make_unique<CKRVFillSub>();
            s->patternType = 1;
            s->params = {45, 0.3};
            s->vertices = {{x, y}, {x + 0.9, y}, {x + 0.9, y + 0.9}, {x, y + 0.9}};
            f->boundaries.push_back(std::move(s));
            e = f;
            break;
        }
        case 9: {
            auto* t = new CKRVText;
            t->insert = {x, y};
            t->height = 0.8;
            t->text = u"A1";
            e = t;
            break;
        }
        default: {
            auto* l = new CKRVLine;
            l->start = {x, y};
            l->end = {x + 0.9, y + (i % 3) * 0.3};
            l->lineType = i % 20 == 10 ? 1 : 0;
            e = l;
            break;
        }
        }
        e->pen = i % 16;
        (void)g->AppendEntity(std::unique_ptr<CKRsVt>(e), 1); // set-up
    }
    return g;
}

void PrepareContext(CKDrawContext& ctx, DrawView& view, DeviceContext& dc)
{
    view.clientRect = {0, 0, kWidth, kHeight};
    view.visibleSheet = {0, 0, 420, 297};
    ctx.view = &view;
    ctx.dc = &dc;
    // 297 mm high into 1080 rows.
    ctx.scaleX = ctx.scaleY = kHeight / 297.0;
    ctx.page = {0, 0, kWidth, kHeight};
    ctx.vectorMode = 1;
    ctx.drawPass = 3;
}

// Texts need the font database; the application lives for one benchmark,
// so it is gone before static destruction.
std::unique_ptr<QGuiApplication> MakeGuiApplication()
{
    if (QGuiApplication::instance())
        return nullptr;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_entity_draw";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Draws the group into a raster context, white each time, the thin strokes
// of texts kept or dropped.
void DrawRasterRows(benchmark::State& state, CKRsVtGrp& g, bool keepThinStrokes, int64_t entities)
{
    QtRasterDC dc(kWidth, kHeight);
    dc.setKeepThinStrokes(keepThinStrokes);
    DrawView view;
    CKDrawContext ctx;
    PrepareContext(ctx, view, dc);
    for (auto _ : state) {
        ResetPenState(ctx, 0);
        dc.fill(rgb(255, 255, 255));
        g.Draw(ctx);
        benchmark::DoNotOptimize(dc.image().constBits());
    }
    state.SetItemsProcessed(state.iterations() * entities);
}

void BM_DrawMixedEntitiesRaster(benchmark::State& state)
{
    const auto app = MakeGuiApplication();
    auto g = MakeDrawing();
    DrawRasterRows(state, *g, true, kEntities); // as the view draws
}
BENCHMARK(BM_DrawMixedEntitiesRaster)->Unit(benchmark::kMillisecond);

// 10,000 upright texts of the fixed-pitch face, 4 to 9 pixels high, with
// their thin strokes dropped (0) or kept as the view keeps them (1).
void BM_DrawUprightTextsRaster(benchmark::State& state)
{
    const auto app = MakeGuiApplication();
    const FontTable saved = GlobalFontTable;
    FontTableEntry face;
    face.weight = 400;
    face.charSet = 1;
    face.pitchAndFamily = 1;
    const std::u16string_view name = u"ＭＳ ゴシック";
    std::copy(name.begin(), name.end(), face.faceName);
    GlobalFontTable.entries = {face};
    auto g = std::make_unique<CKRsVtGrp>();
    for (int i = 0; i < 10000; ++i) {
        auto t = std::make_unique<CKRVText>();
        t->insert = {10 + (i % 40) * 10.0, 10 + (i / 40) * 1.1};
        t->height = 1.1 + 0.2 * (i % 7);
        t->text = u"MIDDLE_CENTER";
        (void)g->AppendEntity(std::move(t), 1); // set-up
    }
    DrawRasterRows(state, *g, state.range(0) != 0, 10000);
    GlobalFontTable = saved;
}
BENCHMARK(BM_DrawUprightTextsRaster)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrawMixedEntitiesRecording(benchmark::State& state)
{
    auto g = MakeDrawing();
    RecordingDC dc(DeviceCaps::forPixels(kWidth, kHeight));
    DrawView view;
    CKDrawContext ctx;
    PrepareContext(ctx, view, dc);
    for (auto _ : state) {
        ResetPenState(ctx, 0);
        dc.clear();
        g->Draw(ctx);
        benchmark::DoNotOptimize(dc.records().data());
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_DrawMixedEntitiesRecording)->Unit(benchmark::kMillisecond);

} // namespace
