// Writing and reading a vector section of 1,000,000 mixed entities.
#include <benchmark/benchmark.h>

#include <memory>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/draw/font_table.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "platform/bytestream.h"

namespace {

constexpr int kEntities = 1000000;
// The writer's group and the reader's group both get this one version, so the section is read back
// under the stamp it was written with.
constexpr uint32_t kStamp = stamp::kCurrent;

// Mostly lines, as vectorised scans are, with arcs, circles, polylines
// and texts among them.
std::unique_ptr<CKRsVtGrp> MakeDrawing()
{
    // The font table is global and both benchmarks build a drawing, so the entry is added only
    // while the table is empty.
    if (GlobalFontTable.Count() == 0) {
        FontTableEntry f;
        f.weight = 400;
        f.faceName[0] = u'A';
        GlobalFontTable.entries.push_back(f);
    }
    auto g = std::make_unique<CKRsVtGrp>();
    g->header.version = kStamp;
    for (int i = 0; i < kEntities; ++i) {
        // Entities fill a grid 1,000 wide, row by row: i = 12345 lands at x = 345, y = 12, the
        // integer division dropping the rest.
        const double x = i % 1000, y = i / 1000;
        CKRsVt* e;
        // Remainders 0 to 3 take one entity in ten each, so a million gives 100,000 of each of
        // those kinds and 600,000 lines.
        switch (i % 10) {
        case 0: {
            auto* a = new CKRVArc;
            a->centre = {x, y};
            a->radius = 0.5;
            // Both ends lie on the radius of 0.5, to the right of the centre and below it.
            a->start = {x + 0.5, y};
            a->end = {x, y - 0.5};
            e = a;
            break;
        }
        case 1: {
            auto* c = new CKRVCircle;
            c->centre = {x, y};
            c->radius = 0.25;
            e = c;
            break;
        }
        case 2: {
            auto* p = new CKRVPolyLine;
            p->vertices = {{x, y}, {x + 0.3, y}, {x + 0.3, y + 0.3}, {x, y + 0.3}};
            e = p;
            break;
        }
        case 3: {
            auto* t = new CKRVText;
            t->insert = {x, y};
            t->height = 2.5;
            t->textWidth = 10;
            t->text = u"φ12 H7";
            e = t;
            break;
        }
        default: {
            auto* l = new CKRVLine;
            l->start = {x, y};
            l->end = {x + 0.9, y + 0.1};
            l->width = 0.3;
            e = l;
            break;
        }
        }
        e->layer = i % 8;
        (void)g->AppendEntity(std::unique_ptr<CKRsVt>(e), 1); // set-up
    }
    return g;
}

void BM_WriteVectorSection(benchmark::State& state)
{
    auto g = MakeDrawing();
    size_t bytes = 0;
    for (auto _ : state) {
        MemoryStream s;
        // 64 MiB set aside at once keeps repeated regrowth and copying of the buffer out of the
        // measured write.
        s.data().reserve(64u << 20);
        (void)g->WriteGroup(s); // timed work only
        bytes = s.data().size();
        benchmark::DoNotOptimize(s.data().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["entities"] = kEntities;
}
BENCHMARK(BM_WriteVectorSection)->Unit(benchmark::kMillisecond);

void BM_ReadVectorSection(benchmark::State& state)
{
    MemoryStream section;
    {
        auto g = MakeDrawing();
        (void)g->WriteGroup(section); // timed work only
    }
    const size_t bytes = section.data().size();
    for (auto _ : state) {
        // Each iteration reads into an empty group, and the stream must be rewound because the
        // write and every read move its position.
        auto g = std::make_unique<CKRsVtGrp>();
        g->header.version = kStamp;
        (void)section.seek(0); // timed work only
        if (!g->ReadGroup(section))
            state.SkipWithError("section did not read");
        state.PauseTiming();
        // Freeing a million entities is costly, so the group is dropped here while the clock is
        // stopped, not at the end of the loop body.
        g.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["entities"] = kEntities;
}
BENCHMARK(BM_ReadVectorSection)->Unit(benchmark::kMillisecond);

} // namespace
