// The DXF output driver on a drawing of 1,000,000 lines, side by side with
// ezdxf (Debian's python3-ezdxf, a rival only, started by argument vector)
// writing the same lines. Each run is checked: both files must hold
// 1,000,000 LINE entities.
//
//   BM_DxfOutputCold   the first output of the process against ezdxf's
//                      first write in a fresh interpreter, with the growth
//                      of each side's peak resident memory over the output
//   BM_DxfOutputWarm   a later output against ezdxf's second write in one
//                      interpreter
//
// Ezdxf's time is what the script measures around building and writing
// the document (interpreter start and import left out); ours is the whole
// WriteDrawing, file included (the driver's passes, layer assignment,
// entity writer and writer library). One thread each. Peak memory is the
// process's peak resident set (VmHWM; getrusage's would carry ours over
// into the interpreter through exec) after the output less the one before
// it, the drawing already built and ezdxf already imported; a later run
// reuses the peak of the first, so only the cold row has one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "entities/group/group.h"
#include "entities/line.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "peak_memory.h"
#include "platform/process.h"
#include "platform/profile.h"

namespace {

constexpr int kEntities = 1000000;

// The same lines in both: 1,000 columns, pens and line types cycling.
const char* const kEzdxfScript = R"(
import sys, time
import ezdxf
def peak_kb():
    with open("/proc/self/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
out, report, count, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
before = peak_kb()
linetypes = ["CONTINUOUS", "HIDDEN", "DOT", "DASHDOT"]
colours = [7, 1, 3, 5, 2, 6, 4, 8]
times = []
for run in range(runs):
    t0 = time.perf_counter()
    doc = ezdxf.new("R2000", setup=True)
    msp = doc.modelspace()
    for i in range(count):
        x, y = i % 1000, 297 - i // 1000
        msp.add_line((x, y), (x + 0.75, y - 0.25),
                     dxfattribs={"layer": "1", "color": colours[(i % 16) // 2],
                                 "linetype": linetypes[i % 4]})
    doc.saveas(out)
    times.append(time.perf_counter() - t0)
    del doc, msp
peak = peak_kb() - before
with open(report, "w") as f:
    f.write(" ".join(repr(t) for t in times) + " " + repr(float(peak)))
)";

std::filesystem::path Scratch(const char* name)
{
    return std::filesystem::temp_directory_path() / name;
}

CKRsVtGrp& Drawing()
{
    static CKRsVtGrp* root = [] {
        auto* g = new CKRsVtGrp;
        for (int i = 0; i < kEntities; ++i) {
            auto l = std::make_unique<CKRVLine>();
            const double x = i % 1000, y = i / 1000;
            l->start = {x, y};
            l->end = {x + 0.75, y + 0.25};
            l->pen = i % 16;
            l->lineType = i % 4;
            l->layer = 1;
            if (g->AppendEntity(std::move(l), 1) == 0)
                std::abort();
        }
        return g;
    }();
    return *root;
}

size_t CountLines(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string code, value;
    size_t lines = 0;
    while (std::getline(in, code) && std::getline(in, value))
        lines += code.find_first_not_of(' ') != std::string::npos &&
                 code.substr(code.find_first_not_of(' ')) == "0" && value == "LINE";
    return lines;
}

// Seconds of one output of ours.
double Ours(const std::filesystem::path& file)
{
    DxfExporter out;
    out.settings.CNVTYPE = 1;
    out.documentLayerCount = 2;
    out.outputFile = std::fopen(file.c_str(), "wt");
    DxfOutputPath = file.u16string();
    const auto start = std::chrono::steady_clock::now();
    const int written = out.WriteDrawing({}, Drawing(), 1000, 297);
    const auto end = std::chrono::steady_clock::now();
    if (!written || CountLines(file) != kEntities)
        std::abort();
    return std::chrono::duration<double>(end - start).count();
}

// Seconds of each of ezdxf's `runs` writes in one interpreter, then the
// growth of its peak resident set in MB.
std::vector<double> Ezdxf(const std::filesystem::path& file, int runs)
{
    const auto report = Scratch("tm_dxf_output_bench_ezdxf.txt");
    const ProcessResult r =
        runProcess({"/usr/bin/python3", "-c", kEzdxfScript, file.string(), report.string(),
                    std::to_string(kEntities), std::to_string(runs)});
    if (!r.exitedWith(0) || CountLines(file) != kEntities)
        std::abort();
    std::ifstream in(report);
    std::vector<double> times;
    for (double t; in >> t;)
        times.push_back(t);
    if (times.size() != size_t(runs) + 1)
        std::abort();
    times.back() /= 1024.0;
    return times;
}

struct Setting {
    Setting()
    {
        setSettingsFolder(Scratch("tm_dxf_output_bench_settings")); // the default font maps
        std::filesystem::create_directories(Scratch("tm_dxf_output_bench_settings"));
    }
};

void BM_DxfOutputCold(benchmark::State& state)
{
    static Setting setting;
    const auto ours = Scratch("tm_dxf_output_bench_ours.dxf");
    const auto theirs = Scratch("tm_dxf_output_bench_ezdxf.dxf");
    (void)Drawing(); // the drawing is input, not output
    double oursTime = 0, ezdxfTime = 0, oursPeak = 0, ezdxfPeak = 0;
    for (auto _ : state) {
        const double peakBefore = PeakMegabytes();
        oursTime = Ours(ours);
        oursPeak = PeakMegabytes() - peakBefore;
        const std::vector<double> e = Ezdxf(theirs, 1);
        ezdxfTime = e[0];
        ezdxfPeak = e[1];
        state.SetIterationTime(oursTime);
    }
    state.counters["ours_ms"] = oursTime * 1e3;
    state.counters["ezdxf_ms"] = ezdxfTime * 1e3;
    state.counters["ours_peak_mb"] = oursPeak;
    state.counters["ezdxf_peak_mb"] = ezdxfPeak;
    state.counters["bytes_ours"] = double(std::filesystem::file_size(ours));
    state.counters["bytes_ezdxf"] = double(std::filesystem::file_size(theirs));
}
BENCHMARK(BM_DxfOutputCold)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DxfOutputWarm(benchmark::State& state)
{
    static Setting setting;
    const auto ours = Scratch("tm_dxf_output_bench_ours.dxf");
    const auto theirs = Scratch("tm_dxf_output_bench_ezdxf.dxf");
    (void)Ours(ours); // warm up
    double oursSum = 0, ezdxfSum = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const double o = Ours(ours);
        // Two writes in one interpreter: the second is the warm one.
        const double e = Ezdxf(theirs, 2)[1];
        state.SetIterationTime(o);
        oursSum += o;
        ezdxfSum += e;
        ++n;
    }
    state.counters["ours_ms"] = oursSum / double(n) * 1e3;
    state.counters["ezdxf_ms"] = ezdxfSum / double(n) * 1e3;
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_DxfOutputWarm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
