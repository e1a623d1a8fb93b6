// The drawing-mode conversion of the dense A0 page at 400 dpi
// (dense_a0_page.h) side by side with Potrace (Debian's potrace, a rival
// only: started by argument vector, never linked).
//
//   ours     rastCadR2v of the page's picture with the options the image
//            layer's vectorize command sends by default (the halftone
//            discs: those of the single vector output); the entities are
//            counted as they are handed over
//   potrace  one run of the potrace program on the same pixels, written
//            beforehand (untimed) as a PBM file, with its DXF backend and
//            default tracing parameters; timed from the spawn to the end
//            of the child, so its time holds reading the PBM and writing
//            the DXF file as well as the trace
//
// Rows: the page's top left 1024 x 1024 corner, the whole page, a dithered
// disc of radius 400 and a 2048 x 2048 halftone page (made pieces), the
// quality kit's dithered disc of radius 15, 30, 60 and 105 mm (as wide as
// an A4 sheet) at 300 and 400 dpi, to see the time grow with the area; and
// the contour-mode conversion (rastMapR2v with the image layer's contour
// fields: 5 mm widest line, smoothing 5, the pen widths) of a map-like
// page of 400 x 280 mm (nested contour lines and wavy lines, drawn by
// tests/support/r2v_contour_truth.h) and of the whole dense page. Each row
// first converts its picture once with ours, untimed; when that fails the
// row times potrace alone and is reported as an error naming ours' status,
// time and peak memory with potrace's figures. Our conversion may map at most
// 6 GB more than the process holds before it, so that on a shared machine
// it fails with its out-of-memory status rather than waking the kernel's
// OOM killer.
//
// The two algorithms differ (centre lines against outlines), so the
// results cannot be equal: the check asks that each side produced
// entities and that they span the picture. Counters: each side's time
// (compareSides) and CPU time (ours its thread's, potrace the child's from
// wait4), ours' entity count, and each side's peak resident size:
// ours the benchmark process's high-water mark, reset at the start of the
// row once the allocator has given its free pages back (ours_base_MB is
// what the process holds then: the page, the piece and the binary);
// potrace the child's own high-water mark, read as it exits (see
// tracePotrace).
#include "dense_a0_page.h"
#include "side_by_side.h"

#include "cr2vlib/vr_error.h"
#include "r2vtool/r2v_entry.h"
#include "r2vtool/r2v_map_entry.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "tests/support/r2v_contour_truth.h"
#include "tests/support/r2v_kit.h"

#include <malloc.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

using dense_a0::peakMegabytes;

// Address space our conversion may add to what the process has mapped
// before it (relative, so that a sanitizer's shadow maps do not count).
constexpr rlim_t kOurAllowance = rlim_t(6) << 30;

// Whether pixel (x, y) of a made piece is black.
using Pixels = bool (*)(uint32_t x, uint32_t y);

struct Piece {
    std::string name;
    uint32_t columns, rows;
    Pixels made = nullptr;          // null: cut from the dense page
    TPicture* (*drawn)() = nullptr; // a whole picture of its own
    bool texture = false;           // drawn, a texture (see made)
    // Converted with the switches of the single vector output (no
    // alignment promotion, no join distance) rather than the vectorize
    // command's: a scanned halftone goes through the output.
    bool asOutput = false;
};

// A disc of radius 400, grey from a third black at its centre to two
// thirds at its rim, dithered by error diffusion (Floyd and Steinberg):
// strokes a pixel or two wide meeting around thousands of small holes.
bool ditheredDisc(uint32_t x, uint32_t y)
{
    constexpr int n = 801;
    static const std::vector<uint8_t> bits = [] {
        std::vector<double> grey(size_t(n) * n, 0);
        for (int v = 0; v < n; ++v)
            for (int u = 0; u < n; ++u) {
                const double r = std::hypot(u - 400.0, v - 400.0) / 400;
                grey[size_t(v) * n + size_t(u)] = r <= 1 ? 0.35 + 0.3 * r : 0;
            }
        std::vector<uint8_t> out(size_t(n) * n, 0);
        for (int v = 0; v < n; ++v)
            for (int u = 0; u < n; ++u) {
                const double g = grey[size_t(v) * n + size_t(u)];
                const uint8_t black = g >= 0.5 ? 1 : 0;
                out[size_t(v) * n + size_t(u)] = black;
                const double e = g - black;
                const auto spread = [&](int du, int dv, double w) {
                    if (u + du >= 0 && u + du < n && v + dv < n)
                        grey[size_t(v + dv) * n + size_t(u + du)] += e * w;
                };
                spread(1, 0, 7.0 / 16);
                spread(-1, 1, 3.0 / 16);
                spread(0, 1, 5.0 / 16);
                spread(1, 1, 1.0 / 16);
            }
        return out;
    }();
    return bits[size_t(y) * n + x] != 0;
}

// A halftone photograph over a page: clustered dots on a 6-pixel screen
// (a 66 lpi screen at 400 dpi), their size following a smooth tone that
// runs from light to nearly solid, so dots stand alone, touch in
// chains and close around white holes.
bool halftonePage(uint32_t x, uint32_t y)
{
    const double tone = 0.5 + 0.5 * std::sin(double(x) / 170) * std::cos(double(y) / 230);
    const double dx = double(x % 6) - 2.5, dy = double(y % 6) - 2.5;
    return std::hypot(dx, dy) <= 0.8 + 3.0 * tone;
}

// The map-like page: 400 x 280 mm at 400 dpi.
const ContourTruth& mapTruth()
{
    static const ContourTruth truth = MakeContourMap(400, 280, 400);
    return truth;
}

TPicture* mapPage()
{
    return DrawContours(mapTruth());
}

const uint32_t kMapColumns = uint32_t(std::ceil(400 * 400 / 25.4));
const uint32_t kMapRows = uint32_t(std::ceil(280 * 400 / 25.4));

// The halftone discs: a disc of radius R mm, grey shading from light to
// dark across it, Floyd-Steinberg dithered (the quality kit's dithered
// disc), on a square sheet 3 mm wider than the disc each way, at D dpi.
// The largest is as wide as an A4 sheet.
constexpr double discSideMm(int radiusMm)
{
    return 2 * radiusMm + 6;
}

uint32_t discPixels(int radiusMm, int dpi)
{
    return uint32_t(std::lround(discSideMm(radiusMm) * dpi / 25.4));
}

template <int RadiusMm, int Dpi>
TPicture* halftoneDisc()
{
    KitPage sheet;
    sheet.widthMm = sheet.heightMm = discSideMm(RadiusMm);
    KitBitmap bm = RenderKitPage(sheet, Dpi);
    (void)DitherDisc(bm, sheet, RadiusMm);
    TPicture* picture = AllocTPicture(uint32_t(bm.height), uint32_t(bm.width));
    if (!picture)
        checkFailed("r2v-potrace: no picture for a halftone disc");
    (void)rastSetImageDPI(picture, Dpi, Dpi);
    std::vector<int32_t> sline(size_t(bm.width) + 3);
    for (int y = 0; y < bm.height; ++y) {
        int32_t* run = sline.data();
        for (int x = 0; x < bm.width;) {
            if (!bm.At(x, y)) {
                ++x;
                continue;
            }
            run[0] = x;
            while (x < bm.width && bm.At(x, y))
                ++x;
            run[1] = x;
            run += 2;
        }
        run[0] = run[1] = -1;
        if (!WriteSlineTPicture(picture, uint32_t(y), sline.data(), 1))
            checkFailed("r2v-potrace: cannot draw a halftone disc");
    }
    return picture;
}

template <int RadiusMm, int Dpi>
Piece discPiece(const char* name)
{
    const uint32_t side = discPixels(RadiusMm, Dpi);
    return {name, side, side, nullptr, halftoneDisc<RadiusMm, Dpi>, true, true};
}

const Piece kPieces[] = {
    {"A0-dense-1024", 1024, 1024},
    {"A0-dense", dense_a0::kColumns, dense_a0::kRows},
    {"dithered-disc-400", 801, 801, ditheredDisc},
    {"halftone-2048", 2048, 2048, halftonePage},
    discPiece<15, 300>("halftone-disc-r15mm-300dpi"),
    discPiece<30, 300>("halftone-disc-r30mm-300dpi"),
    discPiece<60, 300>("halftone-disc-r60mm-300dpi"),
    discPiece<105, 300>("halftone-disc-A4-300dpi"),
    discPiece<15, 400>("halftone-disc-r15mm-400dpi"),
    discPiece<30, 400>("halftone-disc-r30mm-400dpi"),
    discPiece<60, 400>("halftone-disc-r60mm-400dpi"),
    discPiece<105, 400>("halftone-disc-A4-400dpi"),
};

// The contour mode's rows.
const Piece kContourPieces[] = {
    {"map-400x280mm", kMapColumns, kMapRows, nullptr, mapPage},
    {"A0-dense", dense_a0::kColumns, dense_a0::kRows},
};

// What a side's output spans, in pixels.
struct Extent {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;

    void add(double x, double y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool inside(const Piece& piece) const
    {
        return x0 >= 0 && y0 >= 0 && x1 <= piece.columns && y1 <= piece.rows;
    }
    // Lines run across the whole drawing: its output reaches within 2% of
    // every edge.
    bool spans(const Piece& piece) const
    {
        const double mx = 0.02 * piece.columns, my = 0.02 * piece.rows;
        return x0 <= mx && y0 <= my && x1 >= piece.columns - 1 - mx && y1 >= piece.rows - 1 - my;
    }
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// CPU seconds of each run of a side within one call of a row, the untimed
// first run included: on a loaded machine wall time runs far ahead of it.
std::vector<double> gOurCpu, gRivalCpu;

// The mean of the timed runs (all but the first), in milliseconds.
double timedMeanMs(const std::vector<double>& runs)
{
    if (runs.size() < 2)
        return 0;
    double sum = 0;
    for (size_t i = 1; i < runs.size(); ++i)
        sum += runs[i];
    return 1e3 * sum / double(runs.size() - 1);
}

// The piece's picture and its PBM file (P4: rows packed from the high bit,
// 1 = black), made once per process.
struct Input {
    TPicture* picture = nullptr;
    std::string pbm;
};

const Input& input(const Piece& piece)
{
    static std::map<std::string, Input> made;
    Input& in = made[piece.name];
    if (in.picture)
        return in;
    static const bool heap = ToolboxHeapBegin() == 1; // as the dense page begins it
    if (!heap)
        checkFailed("r2v-potrace: no toolbox heap");
    TPicture* page = piece.drawn ? piece.drawn() : piece.made ? nullptr : dense_a0::page().picture;
    const bool whole = piece.drawn || (page && piece.columns == dense_a0::kColumns &&
                                       piece.rows == dense_a0::kRows);
    in.picture = whole ? page : AllocTPicture(piece.rows, piece.columns);
    if (!in.picture)
        checkFailed("r2v-potrace: no picture for " + piece.name);
    in.pbm = benchTempPath(piece.name + ".pbm");
    std::ofstream out(in.pbm, std::ios::binary);
    out << "P4\n" << piece.columns << ' ' << piece.rows << '\n';
    std::vector<int32_t> sline(size_t(dense_a0::kColumns) + 5);
    std::vector<unsigned char> row((piece.columns + 7) / 8);
    for (uint32_t y = 0; y < piece.rows; ++y) {
        if (page) {
            ReadSlineTPicture(page, y, sline.data(), 0, piece.columns - 1, nullptr);
        } else {
            int32_t* run = sline.data();
            for (uint32_t x = 0; x < piece.columns;) {
                if (!piece.made(x, y)) {
                    ++x;
                    continue;
                }
                run[0] = int32_t(x);
                while (x < piece.columns && piece.made(x, y))
                    ++x;
                run[1] = int32_t(x);
                run += 2;
            }
            run[0] = run[1] = -1;
        }
        if (!whole && !WriteSlineTPicture(in.picture, y, sline.data(), 1))
            checkFailed("r2v-potrace: cannot cut " + piece.name);
        std::fill(row.begin(), row.end(), 0);
        for (const int32_t* r = sline.data(); r[0] >= 0; r += 2)
            for (int32_t x = r[0]; x < r[1]; ++x)
                row[size_t(x) >> 3] |= (unsigned char)(0x80u >> (x & 7));
        out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
    }
    if (!out.flush())
        checkFailed("r2v-potrace: cannot write " + in.pbm);
    return in;
}

struct OurResult {
    int status = VR_STATUS_DONE;
    int64_t entities = 0;
    int64_t vertices = 0; // of the contour mode's polylines
    Extent extent;
};
OurResult gOurs;

void collect(int32_t kind, const int32_t* d, V_record*)
{
    const auto px = [](int32_t v) { return v / 1024.0; };
    switch (kind & 15) {
    case R2V_KIND_LINE:
        gOurs.extent.add(px(d[0]), px(d[1]));
        gOurs.extent.add(px(d[2]), px(d[3]));
        break;
    case R2V_KIND_ARC:
        gOurs.extent.add(px(d[3]), px(d[4]));
        gOurs.extent.add(px(d[5]), px(d[6]));
        break;
    case R2V_KIND_TRIANGLE:
        for (int i = 0; i < 6; i += 2)
            gOurs.extent.add(px(d[i]), px(d[i + 1]));
        break;
    case R2V_KIND_CIRCLE:
        gOurs.extent.add(px(d[0] - d[2]), px(d[1] - d[2]));
        gOurs.extent.add(px(d[0] + d[2]), px(d[1] + d[2]));
        break;
    default: break;
    }
    ++gOurs.entities;
}

// Contour results: lines (1/1024 pixel) and polylines (pixels).
void collectMap(int32_t kind, const void* data)
{
    if (kind == R2V_KIND_LINE) {
        const auto* d = static_cast<const int32_t*>(data);
        gOurs.extent.add(d[0] / 1024.0, d[1] / 1024.0);
        gOurs.extent.add(d[2] / 1024.0, d[3] / 1024.0);
    } else {
        const auto* d = static_cast<const double*>(data);
        for (int32_t i = 0; i < int32_t(d[1]); ++i)
            gOurs.extent.add(d[2 + 2 * i], d[3 + 2 * i]);
        gOurs.vertices += int64_t(d[1]);
    }
    ++gOurs.entities;
}

// What the image layer's vectorize command sends in contour mode: its
// widest line and smoothing options and the pen widths in millimetres.
const double kPenWidths[8] = {0.13, 0.18, 0.25, 0.35, 0.5, 0.7, 1.0, 1.4};

// The process's mapped address space.
rlim_t mappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * rlim_t(sysconf(_SC_PAGESIZE));
}

// One conversion under the ceiling; the pool lives from set-up to
// tear-down.
void convertOurs(TPicture* picture, bool contour, bool asOutput = false)
{
    rlimit saved{};
    getrlimit(RLIMIT_AS, &saved);
    rlimit capped = saved;
    capped.rlim_cur = std::min(saved.rlim_max, mappedBytes() + kOurAllowance);
    setrlimit(RLIMIT_AS, &capped);
    gOurs = {};
    gPoint vertices[5] = {};
    gPgon rectify{};
    rectify.vertexCount = 5;
    rectify.vertices = vertices;
    const double cpu = threadCpuSeconds();
    gOurs.status = contour ? rastMapR2v(picture, 5.0, kPenWidths, 5, 1, 1, 1, 0, 'M', collectMap)
                   : asOutput
                       ? rastCadR2v(picture, 5.0, 1, 5.0, 1, 1, 0, collect, &rectify, 0, 0, 0, 0)
                       : rastCadR2v(picture, 5.0, 1, 5.0, 1, 1, 1, collect, &rectify, 0, 0, 0, 50);
    gOurCpu.push_back(threadCpuSeconds() - cpu);
    setrlimit(RLIMIT_AS, &saved);
}

void openPool()
{
    if (QOV_initOGMMPool() != 1)
        checkFailed("r2v-potrace: no pool");
}

double gRivalPeak = 0; // MB, the largest child of the row

// The peak resident size of a child stopped at its exit, from /proc, or -1.
double stoppedChildPeak(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// One potrace run; the caller times it.
//
// posix_spawn runs the child in our address space until its exec, and the
// kernel carries that space's high-water mark into the child's ru_maxrss:
// wait4 would report our own peak for any trace smaller than it. So the
// child is seized with only its exit traced, and at that stop, its memory
// still mapped, its own high-water mark is read from /proc. wait4's figure
// stays the fallback for a child that ended before it could be seized.
void tracePotrace(const std::string& pbm, const std::string& dxf)
{
    std::vector<std::string> args{"potrace", "-b", "dxf", "-o", dxf, "--", pbm};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "potrace", nullptr, nullptr, argv.data(), environ);
    if (spawned != 0)
        checkFailed("r2v-potrace: cannot start potrace: " + std::string(std::strerror(spawned)));
    const bool seized =
        ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT)) == 0;
    double peak = -1;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t ended = wait4(pid, &status, __WALL, &usage);
        if (ended < 0 && errno == EINTR)
            continue;
        if (ended != pid)
            checkFailed("r2v-potrace: lost the potrace child");
        if (!WIFSTOPPED(status))
            break;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            peak = stoppedChildPeak(pid);
            (void)ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        } else {
            // Any other stop is a signal for the child: hand it on.
            (void)ptrace(PTRACE_CONT, pid, nullptr,
                         reinterpret_cast<void*>(intptr_t(WSTOPSIG(status))));
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        checkFailed("r2v-potrace: potrace failed on " + pbm);
    if (!seized || peak < 0)
        peak = double(usage.ru_maxrss) / 1024.0;
    gRivalPeak = std::max(gRivalPeak, peak);
    gRivalCpu.push_back(double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec));
}

struct PotraceResult {
    int64_t polylines = 0, vertices = 0, bulges = 0;
    Extent extent;
};

// The POLYLINE entities of potrace's DXF file and the extent of their
// vertices (potrace's y axis points up; the extent check does not care).
PotraceResult readPotraceDxf(const std::string& path)
{
    PotraceResult r;
    std::ifstream in(path);
    std::string code, value;
    double x = 0;
    while (std::getline(in, code) && std::getline(in, value)) {
        const int c = std::atoi(code.c_str());
        if (c == 0 && value == "POLYLINE")
            ++r.polylines;
        else if (c == 0 && value == "VERTEX")
            ++r.vertices;
        else if (c == 10)
            x = std::atof(value.c_str());
        else if (c == 20)
            r.extent.add(x, std::atof(value.c_str()));
        else if (c == 42 && std::atof(value.c_str()) != 0)
            ++r.bulges;
    }
    return r;
}

// Clears the process's resident high-water mark, so that the peak read
// after a row is the row's own; without /proc it stays the process's.
void resetPeak()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Ours once, untimed, before the row: a failure is remembered per piece.
struct Probe {
    int status = VR_STATUS_DONE;
    double seconds = 0, cpuSeconds = 0, peakMegabytes = 0;
};

const Probe& probe(const Piece& piece, TPicture* picture, bool contour)
{
    static std::map<std::string, Probe> probed;
    const std::string key = (contour ? "contour/" : "drawing/") + piece.name;
    const auto found = probed.find(key);
    if (found != probed.end())
        return found->second;
    malloc_trim(0);
    resetPeak();
    openPool();
    const auto start = std::chrono::steady_clock::now();
    convertOurs(picture, contour, piece.asOutput);
    Probe p{gOurs.status, seconds(start), gOurCpu.back(), peakMegabytes()};
    OGMMDestroyHeap();
    malloc_trim(0); // a failed probe may leave gigabytes with the allocator
    return probed.emplace(key, p).first->second;
}

void convertPiece(benchmark::State& state, Memory memory, const Piece& piece, bool contour)
{
    const Input& in = input(piece);
    const std::string dxf = benchTempPath(piece.name + ".dxf");
    gRivalPeak = 0;

    const Probe& p = probe(piece, in.picture, contour);
    gOurCpu.clear();
    gRivalCpu.clear();
    if (p.status != VR_STATUS_DONE) {
        std::remove(dxf.c_str());
        const auto start = std::chrono::steady_clock::now();
        tracePotrace(in.pbm, dxf);
        const double rival = seconds(start);
        char message[400];
        std::snprintf(message, sizeof message,
                      "ours failed with status %d after %.1f s (%.1f s CPU) at %.0f MB peak; "
                      "potrace: %.1f s (%.1f s CPU), %.0f MB peak, %lld polylines",
                      p.status, p.seconds, p.cpuSeconds, p.peakMegabytes, rival, gRivalCpu.back(),
                      gRivalPeak, (long long)readPotraceDxf(dxf).polylines);
        state.SkipWithError(message);
        return;
    }

    malloc_trim(0);
    resetPeak();
    const double base = peakMegabytes();
    Side ours;
    ours.setUp = openPool;
    ours.run = [&in, contour, &piece] { convertOurs(in.picture, contour, piece.asOutput); };
    ours.tearDown = [] {
        if (gOurs.status != VR_STATUS_DONE)
            checkFailed("r2v-potrace: our conversion gave status " + std::to_string(gOurs.status));
        OGMMDestroyHeap();
    };
    Side rival;
    rival.setUp = [&dxf] { std::remove(dxf.c_str()); };
    rival.run = [&in, &dxf] { tracePotrace(in.pbm, dxf); };

    compareSides(state, memory, ours, rival, [&piece, &dxf] {
        const PotraceResult theirs = readPotraceDxf(dxf);
        // A texture keeps most of its area as blobs and fills, which are
        // not entities: ours need only give some, inside the picture. A
        // halftone disc leaves a margin: Potrace's paths lie inside too.
        const bool texture = piece.made || piece.texture;
        const bool spans = texture ? gOurs.extent.inside(piece) : gOurs.extent.spans(piece);
        if (gOurs.entities == 0 || !spans)
            checkFailed("r2v-potrace: our entities do not span " + piece.name);
        const bool theirsSpan =
            piece.texture ? theirs.extent.inside(piece) : theirs.extent.spans(piece);
        if (theirs.polylines == 0 || !theirsSpan)
            checkFailed("r2v-potrace: potrace's paths do not span " + piece.name);
        std::fprintf(stderr,
                     "%s: ours %lld entities; potrace %lld polylines, %lld vertices, %lld of "
                     "them with a bulge\n",
                     piece.name.c_str(), (long long)gOurs.entities, (long long)theirs.polylines,
                     (long long)theirs.vertices, (long long)theirs.bulges);
    });
    state.counters["ours_entities"] = double(gOurs.entities);
    if (contour)
        state.counters["ours_vertices"] = double(gOurs.vertices);
    state.counters["ours_base_MB"] = base;
    state.counters["ours_peak_MB"] = peakMegabytes();
    state.counters["rival_peak_MB"] = gRivalPeak;
    state.counters["ours_cpu_ms"] = timedMeanMs(gOurCpu);
    state.counters["rival_cpu_ms"] = timedMeanMs(gRivalCpu);
}

void registerAll()
{
    for (const Piece& piece : kPieces)
        registerBothModes("r2v-potrace/" + piece.name, [&piece](benchmark::State& s, Memory m) {
            convertPiece(s, m, piece, false);
        });
    for (const Piece& piece : kContourPieces)
        registerBothModes(
            "r2v-potrace-contour/" + piece.name,
            [&piece](benchmark::State& s, Memory m) { convertPiece(s, m, piece, true); });
}

const int registered = (registerBenchmarks(registerAll), 0);

} // namespace
