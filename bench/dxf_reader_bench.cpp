// The DXF reader on a file of 100,000 model-space entities, side by side
// with ezdxf (Debian's python3-ezdxf, a rival only, started by argument
// vector) reading the same file. ezdxf writes the file once, untimed: an
// R2000 drawing of lines, circles, arcs, lightweight polylines with bulges
// and texts in equal shares.
//
//   BM_DxfReadCold   our first read of the process against ezdxf's first
//                    read in a fresh interpreter
//   BM_DxfReadWarm   per iteration one read of ours and ezdxf's second
//                    read in one interpreter, the order of the two sides
//                    alternating between iterations
//
// A read is the whole of it: the file parsed, then every entity's record
// taken and its coordinates summed (ezdxf: readfile, then the model space
// walked and summed the same way). Each run is checked: the entity counts
// by kind and the coordinate sum must agree with ezdxf's. One thread each;
// ezdxf's time is what the script measures around its read (interpreter
// start and import left out).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "exchange/dxfin/dxf_reader.h"
#include "platform/process.h"

namespace {

constexpr int kEntities = 100000;

const char* const kWriteScript = R"(
import sys, ezdxf
doc = ezdxf.new("R2000")
msp = doc.modelspace()
n = int(sys.argv[2])
for i in range(n):
    x, y = (i % 400) * 2.5, (i // 400) * 2.5
    k = i % 5
    a = {"layer": "L%d" % (i % 7), "color": 1 + i % 7}
    if k == 0:
        msp.add_line((x, y), (x + 1.75, y + 0.5), dxfattribs=a)
    elif k == 1:
        msp.add_circle((x, y), 0.8 + (i % 3) * 0.1, dxfattribs=a)
    elif k == 2:
        msp.add_arc((x, y), 0.9, 10 + i % 90, 200, dxfattribs=a)
    elif k == 3:
        msp.add_lwpolyline([(x, y, 0, 0, 0.25), (x + 1, y, 0, 0, 0), (x + 1, y + 1, 0, 0, -0.5),
                            (x, y + 1, 0, 0, 0)], format="xyseb", close=True, dxfattribs=a)
    else:
        msp.add_text("T%d" % i, dxfattribs=dict(a, insert=(x, y), height=0.5))
doc.saveas(sys.argv[1])
)";

// Times each read and its walk; prints the counts and the sum of the last.
const char* const kReadScript = R"(
import sys, time, ezdxf
path, report, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
times = []
for run in range(runs):
    t0 = time.perf_counter()
    doc = ezdxf.readfile(path)
    counts = {}
    total = 0.0
    for e in doc.modelspace():
        t = e.dxftype()
        counts[t] = counts.get(t, 0) + 1
        d = e.dxf
        if t == "LINE":
            total += d.start[0] + d.start[1] + d.end[0] + d.end[1]
        elif t in ("CIRCLE", "ARC"):
            total += d.center[0] + d.center[1] + d.radius
        elif t == "LWPOLYLINE":
            for x, y, b in e.get_points("xyb"):
                total += x + y + b
        elif t == "TEXT":
            total += d.insert[0] + d.insert[1] + d.height
    times.append(time.perf_counter() - t0)
    del doc
with open(report, "w") as f:
    f.write(" ".join(repr(t) for t in times) + "\n")
    for t in ("LINE", "CIRCLE", "ARC", "LWPOLYLINE", "TEXT"):
        f.write("%d " % counts.get(t, 0))
    f.write(repr(total) + "\n")
)";

struct Summary {
    std::array<long, 5> counts{}; // lines, circles, arcs, polylines, texts
    double sum = 0;
};

// A private folder for the files, removed with them at exit.
struct PrivateFolder {
    PrivateFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tm_dxfin_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~PrivateFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

const std::filesystem::path& Folder()
{
    static const PrivateFolder folder;
    return folder.path;
}

const std::filesystem::path& File()
{
    static const std::filesystem::path file = [] {
        const auto path = Folder() / "drawing.dxf";
        if (!runProcess(
                 {"/usr/bin/python3", "-c", kWriteScript, path.string(), std::to_string(kEntities)})
                 .exitedWith(0))
            std::abort();
        return path;
    }();
    return file;
}

Summary ReadOurs(double& seconds)
{
    const auto start = std::chrono::steady_clock::now();
    DxfInputDatabase db;
    if (!db.Read(File()))
        std::abort();
    Summary s;
    tagDXFLINE line;
    tagDXFCIRCLE circle;
    tagDXFARC arc;
    tagDXFPOLYLINE poly;
    tagDXFTEXT text;
    for (size_t i = 0; i < db.EntityCount(); ++i) {
        switch (db.EntityKind(i)) {
        case kDxfLine:
            db.Get(i, line);
            s.sum += line.start.x + line.start.y + line.end.x + line.end.y;
            ++s.counts[0];
            break;
        case kDxfCircle:
            db.Get(i, circle);
            s.sum += circle.centre.x + circle.centre.y + circle.radius;
            ++s.counts[1];
            break;
        case kDxfArc:
            db.Get(i, arc);
            s.sum += arc.centre.x + arc.centre.y + arc.radius;
            ++s.counts[2];
            break;
        case kDxfPolyline:
            db.Get(i, poly);
            for (const tagDXFVERTEX& v : poly.vertices)
                s.sum += v.position.x + v.position.y + v.bulge;
            ++s.counts[3];
            break;
        case kDxfText:
            db.Get(i, text);
            s.sum += text.insertion.x + text.insertion.y + text.height;
            ++s.counts[4];
            break;
        default: break;
        }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return s;
}

// ezdxf's `runs` reads in one interpreter: their seconds and the summary
// of the last.
std::vector<double> ReadEzdxf(int runs, Summary& s)
{
    const auto report = Folder() / "ezdxf.txt";
    if (!runProcess({"/usr/bin/python3", "-c", kReadScript, File().string(), report.string(),
                     std::to_string(runs)})
             .exitedWith(0))
        std::abort();
    std::ifstream in(report);
    std::vector<double> times(size_t(runs), 0.0);
    for (double& t : times)
        in >> t;
    for (long& c : s.counts)
        in >> c;
    in >> s.sum;
    if (!in)
        std::abort();
    return times;
}

void Check(const Summary& ours, const Summary& theirs)
{
    long total = 0;
    for (long c : ours.counts)
        total += c;
    if (ours.counts != theirs.counts || total != kEntities ||
        std::fabs(ours.sum - theirs.sum) > 1e-9 * std::fabs(theirs.sum)) {
        std::fprintf(stderr, "the two reads differ: sums %.17g and %.17g\n", ours.sum, theirs.sum);
        std::abort();
    }
}

void BM_DxfReadCold(benchmark::State& state)
{
    (void)File(); // the file is input, not reading
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        Summary o, e;
        o = ReadOurs(ours);
        theirs = ReadEzdxf(1, e)[0];
        Check(o, e);
        state.SetIterationTime(ours);
    }
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["ezdxf_ms"] = theirs * 1e3;
    state.counters["ezdxf_over_ours"] = theirs / ours;
    state.counters["bytes"] = double(std::filesystem::file_size(File()));
}
BENCHMARK(BM_DxfReadCold)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DxfReadWarm(benchmark::State& state)
{
    double warmUp = 0;
    (void)ReadOurs(warmUp);
    double oursSum = 0, theirsSum = 0;
    int64_t n = 0;
    for (auto _ : state) {
        double o = 0, e = 0;
        Summary so, se;
        if (n % 2 == 0) {
            so = ReadOurs(o);
            e = ReadEzdxf(2, se)[1];
        } else {
            e = ReadEzdxf(2, se)[1];
            so = ReadOurs(o);
        }
        Check(so, se);
        state.SetIterationTime(o);
        oursSum += o;
        theirsSum += e;
        ++n;
    }
    state.counters["ours_ms"] = oursSum / double(n) * 1e3;
    state.counters["ezdxf_ms"] = theirsSum / double(n) * 1e3;
    state.counters["ezdxf_over_ours"] = theirsSum / oursSum;
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_DxfReadWarm)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
