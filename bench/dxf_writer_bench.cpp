// The DXF writer on 100,000 records, a third each lines, arcs and
// multi-line texts (some with characters that need escaping): handing the
// records over, and writing the file (serialising, the temporary file and
// its rename). Ours alone for now.
//
//   BM_DxfWriterPeak/N   the growth of the process's peak resident set
//                        (VmHWM) over handing N records over and writing
//                        them, beside the file's size; only the first row
//                        a process runs can show it, so each runs alone
//                        (--benchmark_filter=BM_DxfWriterPeak/100000).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "exchange/dxfout/dxf_writer.h"
#include "peak_memory.h"

namespace {

constexpr int kRecords = 100000;

void HandOver(int records = kRecords)
{
    if (!odWriteDxfInit())
        std::abort();
    tagDXFLAYER layer;
    layer.name = u"1";
    layer.lineType = u"CONTINUOUS";
    (void)odWriteDxfTableLayerData(layer); // cannot be refused: a valid name
    for (int i = 0; i < records; ++i) {
        const double x = i % 1000, y = i / 1000;
        int ok = 0;
        switch (i % 3) {
        case 0: {
            tagDXFLINE r;
            r.layer = u"1";
            r.colour = 7;
            r.start = {x, y, 0};
            r.end = {x + 0.75, y + 0.25, 0};
            ok = odWriteDxfLineData(r);
            break;
        }
        case 1: {
            tagDXFARC r;
            r.layer = u"1";
            r.colour = 3;
            r.centre = {x, y, 0};
            r.radius = 0.4;
            r.startAngle = 15;
            r.endAngle = 200;
            ok = odWriteDxfArcData(r);
            break;
        }
        default: {
            tagDXFMTEXT r;
            r.layer = u"1";
            r.colour = 7;
            r.insertion = {x, y, 0};
            r.height = 2.5;
            r.directionX = 1;
            r.styleName = u"STANDARD";
            r.contents = i % 30 == 2 ? u"{\\fMS Mincho|b0|i0|c128|p49;\\W1.0;寸法 ±0.1 caf\u00E9}"
                                     : u"{\\fArial|b0|i0|c0|p34;\\W1.0;PART-" +
                                           std::u16string(1, char16_t(u'A' + i % 26)) + u"}";
            ok = odWriteDxfMtextData(r);
            break;
        }
        }
        if (!ok)
            std::abort();
    }
}

void BM_DxfHandOver(benchmark::State& state)
{
    for (auto _ : state)
        HandOver();
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DxfHandOver)->Unit(benchmark::kMillisecond);

void BM_DxfWriteFile(benchmark::State& state)
{
    HandOver();
    const auto path = std::filesystem::temp_directory_path() / "tm_dxf_writer_bench.dxf";
    for (auto _ : state)
        if (!odWriteDxfFile(path.u16string(), u"", u"", 0, 3))
            std::abort();
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_DxfWriteFile)->Unit(benchmark::kMillisecond);

void BM_DxfWriterPeak(benchmark::State& state)
{
    const int records = int(state.range(0));
    const auto path = std::filesystem::temp_directory_path() / "tm_dxf_writer_peak.dxf";
    double peak = 0;
    for (auto _ : state) {
        const double before = PeakMegabytes();
        HandOver(records);
        if (!odWriteDxfFile(path.u16string(), u"", u"", 0, 3))
            std::abort();
        peak = PeakMegabytes() - before;
        (void)odWriteDxfInit(); // the records go
    }
    state.counters["peak_mb"] = peak;
    state.counters["file_mb"] = double(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    std::filesystem::remove(path);
}
BENCHMARK(BM_DxfWriterPeak)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
