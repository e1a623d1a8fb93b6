// The ghost of a move during a drag, one frame per mouse move: the old
// feedback erased and the new one drawn at the next position, two
// DrawFeedback passes of the base-point move (VCKOpMvCp) onto the view's
// 1920 × 1080 surface through the Qt raster device context, with the
// target moved between them as a drag moves it.
//
//   BM_MoveGhostVector  10,000 selected entities (lines, arcs, circles,
//                       polylines, texts) over an A3 landscape sheet;
//                       argument 1 with the live preview (a ghost of every
//                       entity), 0 with the box alone
//   BM_MoveGhostRaster  a 2,000 × 2,000 pixel selection of a drawing on the
//                       active layer (A3 at 400 dpi) in raster mode;
//                       argument 1 under Alt+Space (the document drawn
//                       through the transform record), 0 the box alone
//
// The document, view and operation manager are the program's, stood up
// headless by the operation bench of the tests; only the surface is real.
#include "dense_a0_page.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "document/drawing_transform.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/draw/draw_context.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/transform/transform_makers.h"
#include "platform/qt_raster_dc.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_image.h"
#include "resources/command_ids.h"
#include "support/operation_bench.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr double kSheetWidth = 420, kSheetHeight = 297; // A3 landscape, mm
constexpr int kEntities = 10000;
constexpr uint32_t kSelectionPixels = 2000;
constexpr double kPixelsPerMm = 400 / 25.4;

// Texts need the font database.
QGuiApplication& application()
{
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_move_ghost";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv); // lives as long as the process
    }();
    return *app;
}

// The operation bench on an A3 landscape sheet in a full-HD window, zoomed
// to fit.
std::unique_ptr<OperationBench> makeBench()
{
    auto bench = std::make_unique<OperationBench>();
    CFsDoc& doc = bench->Document();
    doc.userWidth = kSheetWidth;
    doc.userHeight = kSheetHeight;
    doc.UpdateSheetSize();
    bench->Window().client = {kWidth, kHeight};
    bench->View().OnInitialUpdate();
    if (!doc.AllocLayerTable())
        std::abort();
    doc.layerCount = 1;
    doc.Layer(0).visible = 1;
    bench->Manager().UseFactoryTable(TransformFactoryTable());
    return bench;
}

// Half lines, a fifth polylines, a tenth each arcs, circles and texts, on a
// 125 × 80 grid over the sheet.
void addEntities(CFsDoc& doc)
{
    for (int i = 0; i < kEntities; ++i) {
        const double x = 10 + (i % 125) * 3.2, y = 10 + (i / 125) * 3.5;
        std::unique_ptr<CKRsVt> e;
        switch (i % 10) {
        case 0: {
            auto a = std::make_unique<CKRVArc>();
            a->centre = {x, y};
            a->radius = 1.0;
            a->start = {x + 1.0, y};
            a->end = {x, y - 1.0};
            e = std::move(a);
            break;
        }
        case 1: {
            auto c = std::make_unique<CKRVCircle>();
            c->centre = {x, y};
            c->radius = 0.8;
            e = std::move(c);
            break;
        }
        case 2:
        case 3: {
            auto p = std::make_unique<CKRVPolyLine>();
            p->vertices = {{x, y}, {x + 0.7, y + 1}, {x + 1.4, y}, {x + 2.1, y + 1}};
            e = std::move(p);
            break;
        }
        case 4: {
            auto t = std::make_unique<CKRVText>();
            t->insert = {x, y};
            t->height = 1.5;
            t->text = u"A12";
            e = std::move(t);
            break;
        }
        default: {
            auto l = std::make_unique<CKRVLine>();
            l->start = {x, y};
            l->end = {x + 2.5, y + (i % 3) * 0.8};
            e = std::move(l);
            break;
        }
        }
        if (doc.RootGroup()->AppendEntity(std::move(e), 1) == 0)
            std::abort();
    }
}

// Frames of the drag: from the base point the target walks 1 mm right and
// 0.5 mm down a move, 64 moves, and back to the start.
void drag(benchmark::State& state, OperationBench& bench)
{
    VCKOperate& op = *bench.Manager().MainOperation();
    if (op.GetStep() != 1)
        std::abort();
    QtRasterDC dc(kWidth, kHeight);
    CKDrawContext ctx;
    (void)bench.View().BuildDrawContext(dc, ctx);
    ctx.dc = &dc;
    const tagDVT2D base{100, 100};
    int move = 0;
    (void)op.DrawFeedback(ctx);
    for (auto _ : state) {
        ++move;
        const tagDVT2D target{base.x + move % 64, base.y + 0.5 * (move % 64)};
        DcPoint point;
        bench.View().DrawingToDevice(target, point);
        (void)op.DrawFeedback(ctx);
        (void)op.OnDrag(MK_LEFT, point, target, target);
        (void)op.DrawFeedback(ctx);
        benchmark::DoNotOptimize(dc.image().constBits());
    }
    (void)op.DrawFeedback(ctx);
    state.counters["scale"] = bench.View().Context().scaleX;
}

void BM_MoveGhostVector(benchmark::State& state)
{
    (void)application();
    ResetOptionValues();
    Options().PointMode.on = 0;
    auto bench = makeBench();
    CFsDoc& doc = bench->Document();
    doc.vectorMode = 1;
    addEntities(doc);
    for (int32_t i = 0; i < kEntities; ++i)
        if (doc.SelectEntity(i) != 1)
            std::abort();
    if (bench->Manager().CreateOperation(ID_EDIT_MOVE_NEW, 0) != 1)
        std::abort();
    operationSwitches().movePreview = state.range(0) != 0 ? 1 : 0;
    bench->Run(std::vector<BenchRow>{{.input = BenchInput::LeftDown, .at = Mm(100, 100)},
                                     {.input = BenchInput::Move, .at = Mm(101, 101)}});
    drag(state, *bench);
    state.counters["entities"] = kEntities;
    operationSwitches().movePreview = 0;
    ResetOptionValues();
}

void BM_MoveGhostRaster(benchmark::State& state)
{
    (void)application();
    ResetOptionValues();
    Options().PointMode.on = 0;
    reditResetState();
    auto bench = makeBench();
    CFsDoc& doc = bench->Document();
    doc.vectorMode = 0;
    doc.resolutionX = doc.resolutionY = 400;
    doc.pixelsPerMmX = doc.pixelsPerMmY = kPixelsPerMm;
    const auto columns = static_cast<uint32_t>(kSheetWidth * kPixelsPerMm);
    const auto rows = static_cast<uint32_t>(kSheetHeight * kPixelsPerMm);
    if (doc.Layer(0).CreateBlankImage(columns, rows, 400, 400) != 1)
        std::abort();
    doc.MakeEngineLayerCurrent(0);
    // A drawing in the top-left 2,000 × 2,000 pixels, selected whole.
    static dense_a0::Page page(kSelectionPixels, kSelectionPixels);
    if (reditMakeDeferredImage() != REDIT_OK ||
        !rastOrImage(reditState().curImage, page.picture, 0))
        std::abort();
    doc.Layer(0).blank = 0;
    if (!bench->View().UpdateScrollSizes())
        std::abort();
    const gPoint a{-1, -1}, b{kSelectionPixels + 1.0, kSelectionPixels + 1.0};
    if (doc.Layer(0).SelectWindow(&a, &b, 0) != 1)
        std::abort();
    if (bench->Manager().CreateOperation(ID_EDIT_MOVE_NEW, 0) != 1)
        std::abort();
    bench->Run(std::vector<BenchRow>{{.input = BenchInput::LeftDown, .at = Mm(100, 100)},
                                     {.input = BenchInput::Move, .at = Mm(101, 101)}});
    AltSpaceSwitch = state.range(0) != 0 ? 1 : 0;
    drag(state, *bench);
    AltSpaceSwitch = 0;
    state.counters["selection_px"] = double(kSelectionPixels) * kSelectionPixels;
    bench.reset();
    reditResetState();
    ResetOptionValues();
}

BENCHMARK(BM_MoveGhostVector)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveGhostRaster)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
