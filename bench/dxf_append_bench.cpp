// The DXF append's conversion pass by file layer on a drawing of N lines,
// each on a layer of its own that the layer table declares (N = 2,500 to
// 40,000): the pass's cost per entity must not grow with the table. The
// file is written and read once per size, untimed; each iteration converts
// every line into the ghost as the operation does (layer assignment off,
// hidden layers skipped), without a view to measure texts by.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "entities/rsvt.h"
#include "exchange/dxfin/dxf_reader_library.h"
#include "operations/dxfin/dxf_text_convert.h"
#include "operations/dxfin/op_in_dxf.h"

namespace {

std::filesystem::path WriteDrawing(int n)
{
    std::string text = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n" + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i)
        text += "0\nLAYER\n2\nL" + std::to_string(i) + "\n70\n0\n62\n7\n6\nCONTINUOUS\n";
    text += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < n; ++i) {
        const std::string y = std::to_string(i % 1000);
        text +=
            "0\nLINE\n8\nL" + std::to_string(i) + "\n10\n0\n20\n" + y + "\n11\n10\n21\n" + y + "\n";
    }
    text += "0\nENDSEC\n0\nEOF\n";
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("dxf-append-bench-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".dxf");
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void BM_DxfAppendByFileLayer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::filesystem::path path = WriteDrawing(n);
    if (!odReadDxfFileFast(path.u16string(), u"", u"", 0, 0, 1, 1, nullptr)) {
        state.SkipWithError("the drawing could not be read");
        return;
    }
    std::filesystem::remove(path);
    const DxfReaderSource source;
    DxfTextMeasure measure(nullptr);
    std::vector<std::unique_ptr<CKRsVt>> ghost;
    for (auto _ : state) {
        DxfConversion conversion;
        conversion.target.layerAssignment = 0;
        conversion.target.skipHidden = 1;
        conversion.target.layerPens.assign(255, 0);
        const int32_t converted = ConvertDxfEntities(source, conversion, measure, ghost);
        if (converted != n)
            state.SkipWithError("not every line was converted");
        benchmark::DoNotOptimize(ghost.data());
    }
    state.counters["lines"] = n;
    // Seconds per line, shown with its SI prefix.
    state.counters["per_line"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DxfAppendByFileLayer)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

} // namespace
