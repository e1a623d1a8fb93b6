// The DXF append's conversion pass by file layer on a drawing of N lines,
// each on a layer of its own that the layer table declares (N = 2,500 to
// 40,000): the pass's cost per entity must not grow with the table. The
// file is written and read once per size, untimed; each iteration converts
// every line into the ghost as the operation does (layer assignment off,
// hidden layers skipped), without a view to measure texts by. Below it,
// the wrapping of a long MTEXT at its column width on a headless view.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/rsvt.h"
#include "entities/text.h"
#include "environment/paper_sizes.h"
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

// An MTEXT of N words (1 to 7 letters, one paragraph) wrapped at its column
// width as the append measures it: on a headless view's client context,
// 2 pixels a millimetre and the arithmetic font model, 2.5 mm high, so a
// character is 1 mm wide. Column 100 mm (about 25 words a line), and one
// wider than the text (one line of every word). The time per word must
// stay flat as N doubles.
void BM_DxfMtextWrap(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CFsDoc doc;
    doc.paperIndex = kPaperUser;
    doc.userWidth = 200;
    doc.userHeight = 100;
    doc.orientation = 1;
    for (auto& margin : doc.margins)
        margin = 0;
    doc.UpdateSheetSize();
    RecordingViewWindow window;
    window.client = {400, 300};
    CFsView view(doc, window);
    view.OnInitialUpdate();
    tagDXFMTEXT record;
    for (int i = 0; i < n; ++i)
        record.contents += (i ? u" " : u"") + std::u16string(size_t(i % 7 + 1), u'a' + i % 26);
    record.height = 2.5;
    record.columnWidth = state.range(1) ? 1e9 : 100;
    for (auto _ : state) {
        DxfConversion conversion;
        conversion.target.layerPens.assign(255, 0);
        DxfTextMeasure measure(&view);
        const std::unique_ptr<CKRVText> text = ConvertDxfMtext(record, conversion, measure);
        if (!text || !(measure.PixelsPerMm() > 0))
            state.SkipWithError("the text was not converted on a view");
        benchmark::DoNotOptimize(text.get());
    }
    state.counters["words"] = n;
    state.counters["per_word"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DxfMtextWrap)
    ->ArgsProduct({{25000, 50000, 100000}, {0, 1}})
    ->ArgNames({"words", "one_line"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

} // namespace
