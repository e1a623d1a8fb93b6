// Saving and opening a document file: an A0 drawing at 400 dpi with the
// dense page on three raster layers and 100,000 entities, written as .rvk
// (three raster pages, G4-coded) and read back into a document; and one
// undo and redo of a full-layer raster edit of it.
#include "dense_a0_page.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_image.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

constexpr int32_t kRasterLayers = 3;
constexpr int32_t kEntities = 100'000;

std::filesystem::path benchFile()
{
    static const std::filesystem::path p =
        std::filesystem::temp_directory_path() /
        ("tm_document_bench_" + std::to_string(::getpid()) + ".rvk");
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

void BM_SaveA0Document(benchmark::State& state)
{
    CFsDoc& doc = a0Document();
    for (auto _ : state) {
        if (!doc.WriteDocumentFile(benchFile()))
            std::abort();
    }
    state.counters["MB"] = double(std::filesystem::file_size(benchFile())) / 1e6;
    state.counters["peak_MB"] = dense_a0::peakMegabytes();
}
BENCHMARK(BM_SaveA0Document)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenA0Document(benchmark::State& state)
{
    CFsDoc& source = a0Document();
    if (!std::filesystem::exists(benchFile()) && !source.WriteDocumentFile(benchFile()))
        std::abort();
    for (auto _ : state) {
        CFsDoc doc;
        if (!doc.ReadDocumentFile(benchFile()) || doc.RootGroup()->Count() != kEntities)
            std::abort();
    }
    state.counters["peak_MB"] = dense_a0::peakMegabytes();
    std::filesystem::remove(benchFile());
}
BENCHMARK(BM_OpenA0Document)->Unit(benchmark::kMillisecond)->Iterations(3);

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

} // namespace

BENCHMARK_MAIN();
