// Saving and opening a document file: an A0 drawing at 400 dpi with the
// dense page on three raster layers and 100,000 entities, written as .rvk
// (three raster pages, G4-coded) and read back into a document; a drawing
// of 1,000,000 mixed entities without raster, saved and opened the same
// way; one undo and redo of a full-layer raster edit of the A0 one, and
// of a point move of one line in the million.
#include "dense_a0_page.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/draw/font_table.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "line_point_move.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

namespace {

constexpr int32_t kRasterLayers = 3;
constexpr int32_t kEntities = 100'000;

// A file of this process in the temporary folder.
std::filesystem::path tempDocument(const std::string& stem)
{
    return std::filesystem::temp_directory_path() / (stem + std::to_string(::getpid()) + ".rvk");
}

std::filesystem::path benchFile()
{
    static const std::filesystem::path p = tempDocument("tm_document_bench_");
    return p;
}

CFsDoc& a0Document()
{
    static CFsDoc* doc = [] {
        auto* d = new CFsDoc;
        d->resolutionX = d->resolutionY = 400;
        d->pixelsPerMmX = d->pixelsPerMmY = 400 / 25.4;
        if (!d->AllocLayerTable() ||
            !d->Layer(0).CreateBlankImage(dense_a0::kColumns, dense_a0::kRows, 400, 400) ||
            !d->CreateMissingLayers())
            std::abort();
        TPicture* page = dense_a0::page().picture;
        for (int32_t i = 0; i < kRasterLayers; ++i) {
            d->MakeEngineLayerCurrent(i);
            // A blank layer's picture is made when first needed: here.
            if (reditMakeDeferredImage() != REDIT_OK ||
                !rastOrImage(reditState().curImage, page, 0))
                std::abort();
            d->Layer(i).blank = 0;
        }
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(0, 840), y(0, 1188);
        CKRsVtGrp& root = *d->RootGroup();
        for (int32_t i = 0; i < kEntities; ++i) {
            std::unique_ptr<CKRsVt> e;
            if (i % 10 == 0) {
                auto c = std::make_unique<CKRVCircle>();
                c->centre = {x(random), y(random)};
                c->radius = 2 + i % 7;
                e = std::move(c);
            } else {
                auto l = std::make_unique<CKRVLine>();
                l->start = {x(random), y(random)};
                l->end = {l->start.x + 5 + i % 11, l->start.y + i % 13};
                e = std::move(l);
            }
            e->layer = i % kRasterLayers;
            if (!root.AppendEntity(std::move(e), 1))
                std::abort();
        }
        root.header.version = stamp::kCurrent;
        return d;
    }();
    return *doc;
}

// The rows save `doc` to `file` again and again, or open it from there into a
// fresh document and check its count; closing an opened document is timed
// only where `timeClose` says so (the A0 rows always timed it).
void saveRows(benchmark::State& state, CFsDoc& doc, const std::filesystem::path& file)
{
    for (auto _ : state) {
        if (!doc.WriteDocumentFile(file))
            std::abort();
    }
    state.counters["MB"] = double(std::filesystem::file_size(file)) / 1e6;
    state.counters["peak_MB"] = dense_a0::peakMegabytes();
}

void openRows(benchmark::State& state, CFsDoc& source, const std::filesystem::path& file,
              int32_t count, bool timeClose)
{
    if (!std::filesystem::exists(file) && !source.WriteDocumentFile(file))
        std::abort();
    for (auto _ : state) {
        auto doc = std::make_unique<CFsDoc>();
        if (!doc->ReadDocumentFile(file) || doc->RootGroup()->Count() != count)
            std::abort();
        if (!timeClose)
            state.PauseTiming();
        doc.reset();
        if (!timeClose)
            state.ResumeTiming();
    }
    state.counters["peak_MB"] = dense_a0::peakMegabytes();
}

void BM_SaveA0Document(benchmark::State& state)
{
    saveRows(state, a0Document(), benchFile());
}
BENCHMARK(BM_SaveA0Document)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenA0Document(benchmark::State& state)
{
    openRows(state, a0Document(), benchFile(), kEntities, true);
    std::filesystem::remove(benchFile());
}
BENCHMARK(BM_OpenA0Document)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int32_t kManyEntities = 1'000'000;

std::filesystem::path manyFile()
{
    static const std::filesystem::path p = tempDocument("tm_document_bench_many_");
    return p;
}

// A vectorised sheet as a large drawing holds it: of every hundred
// entities 60 lines, 10 arcs, 8 circles, 12 polylines of 3 to 8 vertices,
// 8 texts and 2 linear dimensions, over 16 layers and 8 pens; no raster.
CFsDoc& manyDocument()
{
    static CFsDoc* doc = [] {
        if (!RegisterDimensionKinds())
            std::abort();
        if (GlobalFontTable.Count() == 0) {
            FontTableEntry f;
            f.weight = 400;
            f.faceName[0] = u'A';
            GlobalFontTable.entries.push_back(f);
        }
        auto* d = new CFsDoc;
        d->resolutionX = d->resolutionY = 400;
        d->pixelsPerMmX = d->pixelsPerMmY = 400 / 25.4;
        if (!d->AllocLayerTable() ||
            !d->Layer(0).CreateBlankImage(dense_a0::kColumns, dense_a0::kRows, 400, 400) ||
            !d->CreateMissingLayers())
            std::abort();
        std::mt19937 random(11);
        std::uniform_real_distribution<double> x(0, 840), y(0, 1188), unit(0, 1);
        static const char16_t* const words[] = {u"A12", u"φ12 H7", u"SECTION B-B", u"R5",
                                                u"2×M6 深10"};
        CKRsVtGrp& root = *d->RootGroup();
        for (int32_t i = 0; i < kManyEntities; ++i) {
            const tagDVT2D at{x(random), y(random)};
            std::unique_ptr<CKRsVt> e;
            const int32_t kind = i % 100;
            if (kind < 10) {
                auto a = std::make_unique<CKRVArc>();
                a->centre = at;
                a->radius = 1 + 9 * unit(random);
                a->start = {at.x + a->radius, at.y};
                a->end = {at.x, at.y + a->radius};
                e = std::move(a);
            } else if (kind < 18) {
                auto c = std::make_unique<CKRVCircle>();
                c->centre = at;
                c->radius = 0.5 + 5 * unit(random);
                e = std::move(c);
            } else if (kind < 30) {
                auto p = std::make_unique<CKRVPolyLine>();
                for (int32_t k = 0, n = 3 + i % 6; k < n; ++k)
                    p->vertices.push_back({at.x + k * 2.0, at.y + (k & 1) * 1.5});
                p->open = i & 1;
                e = std::move(p);
            } else if (kind < 38) {
                auto t = std::make_unique<CKRVText>();
                t->insert = at;
                t->height = 2.5;
                t->textWidth = 12;
                t->text = words[i % 5];
                e = std::move(t);
            } else if (kind < 40) {
                auto dim = std::make_unique<CKRVDiml>();
                const double length = 5 + 50 * unit(random);
                dim->m_nDecimals = 1;
                dim->m_ptDef1 = dim->m_ptFoot1 = dim->m_ptOrigin = at;
                dim->m_ptDef2 = dim->m_ptFoot2 = {at.x + length, at.y};
                e = std::move(dim);
            } else {
                auto l = std::make_unique<CKRVLine>();
                l->start = at;
                l->end = {at.x + 20 * unit(random) - 10, at.y + 20 * unit(random) - 10};
                l->width = 0.25 * (i % 3);
                e = std::move(l);
            }
            e->layer = i % 16;
            e->pen = i % 8;
            if (!root.AppendEntity(std::move(e), 1))
                std::abort();
        }
        root.header.version = stamp::kCurrent;
        return d;
    }();
    return *doc;
}

void BM_SaveMillionEntityDocument(benchmark::State& state)
{
    saveRows(state, manyDocument(), manyFile());
}
BENCHMARK(BM_SaveMillionEntityDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenMillionEntityDocument(benchmark::State& state)
{
    openRows(state, manyDocument(), manyFile(), kManyEntities, false);
    // TM_BENCH_KEEP names a copy of the file for comparing builds.
    if (const char* keep = std::getenv("TM_BENCH_KEEP"))
        std::filesystem::copy_file(manyFile(), keep,
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(manyFile());
}
BENCHMARK(BM_OpenMillionEntityDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// One undo and one redo of a full-layer raster edit (inverting layer 0 of
// the A0 page): each restores the whole layer from its Group 4 state file.
void BM_UndoRedoFullLayerEdit(benchmark::State& state)
{
    CFsDoc& doc = a0Document();
    const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                       ("tm_document_bench_work_" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    Options().WorkFolder = work;
    doc.activeLayer = 0;
    CKUndoMgr& undo = doc.UndoManager();
    if (!undo.BeginRecord(2, {}, 0))
        std::abort();
    undo.EndRecord(doc.Layer(0).InvertImage());
    for (auto _ : state) {
        if (!undo.Undo() || !undo.Redo())
            std::abort();
    }
    state.counters["peak_MB"] = dense_a0::peakMegabytes();
    // Put the page back for the other benchmarks and drop the record's files.
    if (!undo.Undo())
        std::abort();
    undo.Clear();
    std::filesystem::remove_all(work);
}
BENCHMARK(BM_UndoRedoFullLayerEdit)->Unit(benchmark::kMillisecond)->Iterations(3);

// One undo and one redo of a point move of one line in the drawing of a
// million entities: the step's cost should follow the edit, not the
// drawing. `record_ms`: the edit's record opened and closed (wall time),
// the document's first; `next_record_ms`: the same for a second point move
// after it, whose record finds the draw order as the first left it.
void BM_UndoRedoPointMoveMillion(benchmark::State& state)
{
    constexpr int32_t kLine = kManyEntities / 2 + 41; // a line: kinds 40 … 99 of each hundred
    CFsDoc& doc = manyDocument();
    CKUndoMgr& undo = doc.UndoManager();
    // The edits' own records, untimed by the rows: wall time.
    const auto timed = [&](int32_t line) {
        const auto t0 = std::chrono::steady_clock::now();
        recordLinePointMove(doc, line);
        return 1000 * std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    state.counters["record_ms"] = timed(kLine);
    state.counters["next_record_ms"] = timed(kLine + 100);
    for (auto _ : state) {
        if (!undo.Undo() || !undo.Redo())
            std::abort();
    }
    if (!undo.Undo() || !undo.Undo())
        std::abort();
    undo.Clear();
}
BENCHMARK(BM_UndoRedoPointMoveMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
