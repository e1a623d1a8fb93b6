// A frame of the view: the dense A0 drawing at 400 dpi on the active layer
// and 100,000 entities over the sheet, redrawn by the view into a
// 1920 × 1080 window through the Qt raster device context, as the view
// widget paints: a fresh surface of the window's size, the sheet outline,
// the raster layer, the entities in their two passes. At fit-to-window
// (zoom 1) and at one image pixel per device unit (the sheet's middle).
// Beside them a second document of 1,000,000 entities over an A0 sheet
// without raster, at a deep zoom where the window shows some 1,300, also
// after an edit of one line before each frame and after its undo or redo;
// the fit frame after a change of the pictures (the layer's kept runs go)
// and after a small edit through the commands (a stroke over a few tiles);
// half the sheet in view, scrolled down or across before each frame; and
// the same drawing on an A3 page at 400 dpi with 100,000 entities, at
// fit-to-window. Each row gives the memory speed measured after its frames
// (memory_speed.h).
#include "dense_a0_page.h"
#include "line_point_move.h"
#include "memory_speed.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "platform/qt_raster_dc.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_image.h"

namespace {

constexpr int32_t kViewWidth = 1920, kViewHeight = 1080;
constexpr int kEntities = 100000;
constexpr int kManyEntities = 1000000;
constexpr double kSheetWidth = 841, kSheetHeight = 1189; // A0 portrait, mm

// Mostly lines, as vectorised scans are, with arcs, circles and polylines,
// on a grid of `columns` over the whole sheet (250 × 400 for 100,000); the
// grid's pitch scaled by `spread` for a sheet smaller than A0.
void addEntities(CFsDoc& doc, int count, int columns, double spread = 1)
{
    const double pitch = spread * 3.3 * 250 / columns, rowPitch = spread * 2.9 * 250 / columns;
    for (int i = 0; i < count; ++i) {
        const double x = 10 + (i % columns) * pitch, y = 10 + (i / columns) * rowPitch;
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
        case 2: {
            auto p = std::make_unique<CKRVPolyLine>();
            p->vertices = {{x, y}, {x + 1, y + 1}, {x + 2, y}, {x + 3, y + 1}};
            e = std::move(p);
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
        if (doc.Root().AppendEntity(std::move(e), 1) == 0)
            std::abort();
    }
}

// One layer only: the other 254 of a real document stay blank and are
// passed over by the drawing.
CFsDoc& document()
{
    static CFsDoc* doc = [] {
        TPicture* page = dense_a0::page().picture;
        auto* d = new CFsDoc; // lives as long as the process
        if (!d->AllocLayerTable() ||
            d->Layer(0).CreateBlankImage(dense_a0::kColumns, dense_a0::kRows, 400, 400) != 1)
            std::abort();
        d->MakeEngineLayerCurrent(0);
        // A blank layer's picture is made when first needed: here.
        if (reditMakeDeferredImage() != REDIT_OK || !rastOrImage(reditState().curImage, page, 0))
            std::abort();
        reditNotePicturesChanged(); // written past the interpreter's commands
        d->Layer(0).blank = 0;
        d->resolutionX = d->resolutionY = 400;
        d->pixelsPerMmX = d->pixelsPerMmY = 400 / 25.4;
        addEntities(*d, kEntities, 250);
        SetActiveDocument(d);
        return d;
    }();
    return *doc;
}

// A3 portrait at 400 dpi, the same drawing generator and 100,000 entities
// on a 250 × 400 grid about 1.1 by 1 mm apart.
CFsDoc& denseA3()
{
    static CFsDoc* doc = [] {
        constexpr uint32_t columns = 4677, rows = 6614; // 297 × 420 mm
        static dense_a0::Page page(rows, columns);
        auto* d = new CFsDoc; // lives as long as the process
        if (!d->AllocLayerTable() || d->Layer(0).CreateBlankImage(columns, rows, 400, 400) != 1)
            std::abort();
        d->MakeEngineLayerCurrent(0);
        if (reditMakeDeferredImage() != REDIT_OK ||
            !rastOrImage(reditState().curImage, page.picture, 0))
            std::abort();
        reditNotePicturesChanged();
        d->Layer(0).blank = 0;
        d->resolutionX = d->resolutionY = 400;
        d->pixelsPerMmX = d->pixelsPerMmY = 400 / 25.4;
        addEntities(*d, kEntities, 250, 0.34);
        return d;
    }();
    return *doc;
}

// A0 at 400 dpi with a blank layer, 1,000,000 entities on a 790 × 1266 grid.
CFsDoc& manyEntities()
{
    static CFsDoc* doc = [] {
        auto* d = new CFsDoc; // lives as long as the process
        if (!d->AllocLayerTable() ||
            d->Layer(0).CreateBlankImage(dense_a0::kColumns, dense_a0::kRows, 400, 400) != 1)
            std::abort();
        d->MakeEngineLayerCurrent(0);
        d->resolutionX = d->resolutionY = 400;
        d->pixelsPerMmX = d->pixelsPerMmY = 400 / 25.4;
        addEntities(*d, kManyEntities, 790);
        return d;
    }();
    return *doc;
}

// With TM_VIEW_FRAME_DIR set, a frame drawn after each row's timing is
// written there as its raw pixel bytes, to compare two builds' frames byte
// for byte.
void saveFrame(const QtRasterDC& dc, const char* row)
{
    const char* dir = std::getenv("TM_VIEW_FRAME_DIR");
    const QImage& image = dc.image();
    std::ofstream out(std::string(dir) + "/" + row + ".raw", std::ios::binary);
    for (int y = 0; y < image.height(); ++y)
        out.write(reinterpret_cast<const char*>(image.constScanLine(y)),
                  static_cast<std::streamsize>(image.width()) * image.depth() / 8);
}

// Done before a frame, untimed, with the frame's number (from 0).
using BeforeFrame = std::function<void(RecordingViewWindow&, int64_t)>;

void frames(benchmark::State& state, CFsDoc& doc, double zoom, const char* row,
            bool rasterChanged = false, const BeforeFrame& before = {},
            const BeforeFrame& restore = {})
{
    SetActiveDocument(&doc);
    RecordingViewWindow window;
    window.client = {kViewWidth, kViewHeight};
    CFsView view(doc, window);
    view.OnInitialUpdate();
    view.zoom = zoom;
    if (!view.UpdateScrollSizes())
        std::abort();
    int64_t frame = 0;
    double beforeSeconds = 0;
    for (auto _ : state) {
        if (before) {
            state.PauseTiming();
            const auto t0 = std::chrono::steady_clock::now();
            before(window, frame++);
            beforeSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.ResumeTiming();
        }
        if (rasterChanged)
            reditNotePicturesChanged(); // the kept runs of the layer go
        QtRasterDC dc(kViewWidth, kViewHeight);
        view.OnPrepareDC(dc);
        view.OnDraw(dc);
        benchmark::DoNotOptimize(dc.image().constBits());
    }
    // Back as before the first frame, so every build saves the same frame.
    if (restore)
        restore(window, frame);
    if (std::getenv("TM_VIEW_FRAME_DIR")) {
        QtRasterDC dc(kViewWidth, kViewHeight);
        view.OnPrepareDC(dc);
        view.OnDraw(dc);
        saveFrame(dc, row);
    }
    state.counters["scale"] = view.Context().scaleX;
    if (frame > 0)
        state.counters["before_ms"] = 1000 * beforeSeconds / double(frame);
    addMemorySpeed(state);
}

void BM_ViewFrameFitToWindow(benchmark::State& state)
{
    frames(state, document(), 1.0, "fit");
}

void BM_ViewFrameFitToWindowAfterRasterChange(benchmark::State& state)
{
    // The same frame after a change of the pictures: the layer is read
    // and reduced again.
    frames(state, document(), 1.0, "fit_after_raster_change", true);
}

// A stroke 3 pixels wide across a few tiles of the page's middle, drawn
// through the commands an edit sends: black on even frames, white on odd
// ones, so the page stays as it was.
void strokeEdit(RecordingViewWindow&, int64_t frame)
{
    int32_t colour = frame % 2 == 0 ? 1 : 0;
    reditLine line{{6000, 9000, 6090, 9040}, {}, 3};
    if (RasterEdit(REDIT_BEGIN_RASTERIZE, &colour) != REDIT_OK ||
        RasterEdit(REDIT_LINE, &line) != REDIT_OK ||
        RasterEdit(REDIT_END_RASTERIZE, nullptr) != REDIT_OK)
        std::abort();
}

void BM_ViewFrameFitToWindowAfterSmallEdit(benchmark::State& state)
{
    // The frame after a typical edit: only the rows over the tile rows the
    // stroke changed are read and reduced again.
    frames(state, document(), 1.0, "fit_after_small_edit", false, strokeEdit,
           [](RecordingViewWindow& window, int64_t frames) {
               if (frames % 2 != 0)
                   strokeEdit(window, 1); // the last stroke was black
           });
}

void BM_ViewFrameZoom2Scrolled(benchmark::State& state)
{
    // Half the sheet's height in view, scrolled down 16 device rows before
    // each frame, from the top over 60 positions and again: every frame is
    // the first at its position (the display keeps four), the rows still
    // in view taken from the frame before where the same source rows make
    // them.
    static DcPoint start;
    frames(
        state, document(), 2.0, "zoom2_scrolled", false,
        [](RecordingViewWindow& window, int64_t frame) {
            if (frame == 0)
                start = window.ScrollPosition();
            window.ScrollTo({start.x, int32_t(16 * (1 + frame % 60))});
        },
        [](RecordingViewWindow& window, int64_t) { window.ScrollTo(start); });
}

void BM_ViewFrameZoom4ScrolledAcross(benchmark::State& state)
{
    // At zoom 4 (at zoom 2 the sheet's width fits the window), scrolled
    // right 16 device columns before each frame over 30 positions and
    // again: no row is kept across a change of columns, so every frame
    // reads and reduces its whole window.
    static DcPoint start;
    frames(
        state, document(), 4.0, "zoom4_scrolled_across", false,
        [](RecordingViewWindow& window, int64_t frame) {
            if (frame == 0)
                start = window.ScrollPosition();
            window.ScrollTo({int32_t(16 * (frame % 30)), start.y});
        },
        [](RecordingViewWindow& window, int64_t) { window.ScrollTo(start); });
}

void BM_ViewFrameFitToWindowA3(benchmark::State& state)
{
    frames(state, denseA3(), 1.0, "fit_a3");
}

void BM_ViewFrameOneToOne(benchmark::State& state)
{
    // Zoom 1 fits the sheet's height; one image pixel per device unit is
    // 400 / 25.4 units per mm.
    const double fit = std::min(kViewWidth / kSheetWidth, kViewHeight / kSheetHeight);
    frames(state, document(), (400 / 25.4) / fit, "one_to_one");
}

void BM_ViewFrameDeepZoomMillion(benchmark::State& state)
{
    // 40 device units per mm: the window shows 48 × 27 mm of the sheet's
    // middle, some 1,300 of the entities.
    const double fit = std::min(kViewWidth / kSheetWidth, kViewHeight / kSheetHeight);
    frames(state, manyEntities(), 40 / fit, "deep_zoom_million");
}

// A line in the window's middle (column 393, row 636 of the grid) drawn
// longer on even frames and back on odd ones, changed in place and noted
// by its index, as an edit of its points is.
void lineEdit(RecordingViewWindow&, int64_t frame)
{
    constexpr int32_t kLine = 636 * 790 + 393;
    CKRsVtGrp& root = manyEntities().Root();
    auto* line = dynamic_cast<CKRVLine*>(root.At(kLine));
    if (!line)
        std::abort();
    line->end.x += frame % 2 == 0 ? 0.5 : -0.5;
    root.NoteEdited(kLine);
}

void BM_ViewFrameDeepZoomMillionAfterEdit(benchmark::State& state)
{
    // The same frame after an edit of one entity: its place in the group's
    // box index moves.
    const double fit = std::min(kViewWidth / kSheetWidth, kViewHeight / kSheetHeight);
    frames(state, manyEntities(), 40 / fit, "deep_zoom_million_after_edit", false, lineEdit,
           [](RecordingViewWindow& window, int64_t frames) {
               if (frames % 2 != 0)
                   lineEdit(window, 1); // the last edit drew it longer
           });
}

// The same frame after the undo or the redo of a point move of that line
// (record 26, as the point move keeps it), alternately: the step trades
// the line for its kept copy in place, and its place in the box index
// moves as after the edit. `builds` counts the index's builds a step.
void BM_ViewFrameDeepZoomMillionAfterUndo(benchmark::State& state)
{
    constexpr int32_t kLine = 636 * 790 + 393;
    CFsDoc& doc = manyEntities();
    CKRsVtGrp& root = doc.Root();
    CKUndoMgr& undo = doc.UndoManager();
    recordLinePointMove(doc, kLine);
    const uint64_t builds = root.DrawIndexBuilds();
    int64_t steps = 0;
    const double fit = std::min(kViewWidth / kSheetWidth, kViewHeight / kSheetHeight);
    frames(
        state, doc, 40 / fit, "deep_zoom_million_after_undo", false,
        [&](RecordingViewWindow&, int64_t frame) {
            if ((frame % 2 == 0 ? undo.Undo() : undo.Redo()) == 0)
                std::abort();
            ++steps;
        },
        [&](RecordingViewWindow&, int64_t frames) {
            if (frames % 2 == 0 && undo.Undo() == 0) // the last step redid the move
                std::abort();
        });
    if (steps > 0)
        state.counters["builds"] = double(root.DrawIndexBuilds() - builds) / double(steps);
    undo.Clear();
}

BENCHMARK(BM_ViewFrameFitToWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFrameFitToWindowAfterRasterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFrameFitToWindowAfterSmallEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFrameZoom2Scrolled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFrameZoom4ScrolledAcross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFrameFitToWindowA3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFrameOneToOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFrameDeepZoomMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFrameDeepZoomMillionAfterEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFrameDeepZoomMillionAfterUndo)->Unit(benchmark::kMillisecond);

} // namespace
