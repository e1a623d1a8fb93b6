// The page cleaning beside unpaper (Debian's unpaper 7.0, a rival only:
// started by argument vector, never linked), whole programs against whole
// programs: clean_page, our small program of the same shape (reads a PBM,
// does one piece of work, writes a PBM), against unpaper with every filter
// but the one measured turned off. Both are started the same way, one
// process a run, timed from the spawn to the end of the child, so each
// time holds the start, reading the PBM, the work and writing the PBM.
//
// Rows, on pages drawn once per process at 300 dpi with the raster
// primitives (tests/cleantool/skewed_page.h) and written as PBM files
// beforehand, untimed:
//
//   deskew/A4, deskew/A3        text rows skewed by 0.02 rad
//       ours     clean_page deskew: Deskew measures the skew from the text
//                rows and turns the page
//       unpaper  -v -dn left --overwrite --no-noisefilter
//                --no-blackfilter --no-blurfilter --no-grayfilter
//                --no-border-scan --no-border-align --no-mask-center
//                (mask scan and deskew on with unpaper's defaults, +-5
//                degrees in steps of 0.1 degree, cubic interpolation, but
//                scanning the left edge only: the rows start at a straight
//                margin and end ragged, and with both edges averaged, its
//                default, it applies 9.6 mrad on A4 and 14.8 on A3; -v
//                only to read the angle it applied)
//       check    ours within 0.004 rad of the drawn skew, unpaper within
//                0.002 rad (its step is 1.75 mrad); both angles are
//                counters
//   despeckle/A4, despeckle/A3  straight text rows with single-pixel and
//                2 x 2 speckles on a lattice, away from the letters
//       ours     clean_page despeckle: Despeckle mode 0 (the skew is
//                measured too, and the layout analysed: more work than the
//                rival's, which the figures show)
//       unpaper  --overwrite --no-deskew --no-mask-scan --no-mask-center
//                --no-blackfilter --no-blurfilter --no-grayfilter
//                --no-border-scan --no-border-align
//                (its noise filter alone, at its default intensity 4:
//                clusters of at most 4 dark pixels go)
//       check    ours gives back exactly the letters; unpaper's result
//                differs from the letters in at most 1% of the speckle
//                pixels; the pixels each removed, and those where
//                unpaper's result differs from the letters, are counters
//
// Cold: before each timed run the input file is dropped from the page cache
// (posix_fadvise DONTNEED), so each program reads it from the disk; warm:
// it stays cached. The programs themselves stay cached in both. Each side's
// peak resident size is the child's own high-water mark, read at its exit
// (see runChild), and its CPU time (user and system, from wait4) is a
// counter beside the wall time: on a loaded machine the CPU times are the
// steadier figure. One thread each (unpaper runs in one thread, seen in
// /proc while it works).
#include "side_by_side.h"

#include "cleantool/skewed_page.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Bits {
    uint32_t rows = 0, columns = 0;
    std::vector<unsigned char> bytes; // PBM rows, black = 1, first pixel in the high bit
};

Bits bitsOf(const TPicture* p)
{
    Bits b{p->rows, p->columns,
           std::vector<unsigned char>(size_t(p->rows) * ((p->columns + 7) / 8))};
    const size_t stride = (p->columns + 7) / 8;
    std::vector<int32_t> sline(size_t(p->columns) + 5);
    for (uint32_t y = 0; y < p->rows; ++y) {
        ReadSlineTPicture(p, y, sline.data(), 0, p->columns - 1, nullptr);
        for (const int32_t* r = sline.data(); r[0] >= 0; r += 2)
            for (int32_t x = r[0]; x < r[1]; ++x)
                b.bytes[y * stride + size_t(x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
    return b;
}

void writePbm(const Bits& b, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << b.columns << ' ' << b.rows << '\n';
    out.write(reinterpret_cast<const char*>(b.bytes.data()), std::streamsize(b.bytes.size()));
    if (!out)
        checkFailed("cannot write " + path);
}

// A P4 file as written by either side (no comments in the header).
Bits readPbm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Bits b;
    in >> magic >> b.columns >> b.rows;
    in.get();
    if (!in || magic != "P4")
        checkFailed("not a P4 file: " + path);
    b.bytes.resize(size_t(b.rows) * ((b.columns + 7) / 8));
    in.read(reinterpret_cast<char*>(b.bytes.data()), std::streamsize(b.bytes.size()));
    if (!in)
        checkFailed("short P4 file: " + path);
    return b;
}

int64_t blackCount(const Bits& b)
{
    int64_t n = 0;
    for (const unsigned char c : b.bytes)
        n += __builtin_popcount(c);
    return n;
}

// Pixels set in one and not the other; the sizes must agree.
int64_t differing(const Bits& a, const Bits& b, const std::string& what)
{
    if (a.rows != b.rows || a.columns != b.columns)
        checkFailed(what + ": the sizes differ");
    int64_t n = 0;
    for (size_t i = 0; i < a.bytes.size(); ++i)
        n += __builtin_popcount(unsigned(a.bytes[i] ^ b.bytes[i]));
    return n;
}

struct Input {
    std::string pbm;
    double skew = 0;
    Bits letters;         // despeckle rows: the page without its speckles
    int64_t speckles = 0; // their pixels
};

const Input& input(const std::string& work, const std::string& sheet)
{
    static std::map<std::string, Input> held;
    const std::string key = work + "/" + sheet;
    const auto found = held.find(key);
    if (found != held.end())
        return found->second;
    Input in;
    SkewedPage drawn = sheet == "A4" ? SkewedPage{3508, 2480, 300, 0.02, 30, true, false, 0, 31}
                                     : SkewedPage{4961, 3508, 300, 0.02, 30, true, false, 0, 32};
    if (work == "despeckle") {
        drawn.skew = 0;
        drawn.seed += 3;
    }
    in.skew = drawn.skew;
    (void)ToolboxHeapBegin();
    TPicture* page = makeSkewedPage(drawn);
    ToolboxHeapEnd();
    if (!page)
        checkFailed(key + ": the page could not be drawn");
    Bits bits = bitsOf(page);
    if (work == "despeckle") {
        in.letters = bits;
        // Speckles on a 97-pixel lattice where the page is white for 60
        // pixels around them.
        for (uint32_t y = 100; y + 100 < page->rows; y += 97)
            for (uint32_t x = 100; x + 100 < page->columns; x += 97) {
                bool clear = true;
                for (uint32_t yy = y - 60; yy <= y + 61 && clear; ++yy)
                    for (uint32_t xx = x - 60; xx <= x + 61 && clear; ++xx)
                        clear = TPicturePixelIsWhite(page, xx, yy) != 0;
                if (!clear)
                    continue;
                const uint32_t size = (x / 97 + y / 97) % 2 ? 2 : 1;
                const size_t stride = (page->columns + 7) / 8;
                for (uint32_t k = 0; k < size; ++k)
                    for (uint32_t j = 0; j < size; ++j)
                        bits.bytes[(y + k) * stride + ((x + j) >> 3)] |=
                            static_cast<unsigned char>(0x80 >> ((x + j) & 7));
                in.speckles += size * size;
            }
    }
    FreeTPicture(page);
    in.pbm = benchTempPath(work + "-" + sheet + ".pbm");
    writePbm(bits, in.pbm);
    return held.emplace(key, std::move(in)).first->second;
}

std::string cleanPageProgram()
{
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        checkFailed("cannot find this program's folder");
    std::string path(self, size_t(n));
    return path.substr(0, path.rfind('/') + 1) + "clean_page";
}

// The peak resident size of a child stopped at its exit, from /proc, or -1.
double stoppedChildPeak(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

struct ChildUse {
    double peakMegabytes = 0, cpuSeconds = 0; // cpu: user and system
};

// Runs a program to its end with its standard output in `out`.
//
// posix_spawn runs the child in our address space until its exec, and the
// kernel carries that space's high-water mark into the child's ru_maxrss.
// So the child is seized with only its exit traced, and at that stop its
// own high-water mark is read from /proc; wait4's figure is the fallback
// for a child that ended before it could be seized.
ChildUse runChild(std::vector<std::string> args, const std::string& out)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        checkFailed("cannot start " + args[0] + ": " + std::strerror(spawned));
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
            checkFailed("lost the child " + args[0]);
        if (!WIFSTOPPED(status))
            break;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            peak = stoppedChildPeak(pid);
            (void)ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        } else {
            (void)ptrace(PTRACE_CONT, pid, nullptr,
                         reinterpret_cast<void*>(intptr_t(WSTOPSIG(status))));
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        checkFailed(args[0] + " failed on " + args[args.size() - 2]);
    if (!seized || peak < 0)
        peak = double(usage.ru_maxrss) / 1024.0;
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return {peak, cpu};
}

// What the check found, per row; the check runs only the first time a row
// runs, the counters are reported by every repetition.
struct Found {
    double oursAngle = 0, theirsAngle = 0;
    int64_t oursRemoved = 0, theirsRemoved = 0, theirsOff = 0;
};

std::map<std::string, Found>& found()
{
    static std::map<std::string, Found> held;
    return held;
}

void dropFromPageCache(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        checkFailed("cannot open " + path);
    (void)fdatasync(fd);
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// unpaper's -v line "rotate (x,y): angle" (radians), or NaN.
double unpaperAngle(const std::string& log)
{
    const size_t at = log.rfind("rotate (");
    if (at == std::string::npos)
        return std::nan("");
    const size_t colon = log.find("): ", at);
    return colon == std::string::npos ? std::nan("") : std::atof(log.c_str() + colon + 3);
}

void row(benchmark::State& state, const std::string& work, const std::string& sheet, Memory memory)
{
    const Input& in = input(work, sheet);
    const std::string ours = benchTempPath(work + "-" + sheet + "-ours.pbm");
    const std::string theirs = benchTempPath(work + "-" + sheet + "-unpaper.pbm");
    const std::string oursLog = benchTempPath(work + "-" + sheet + "-ours.txt");
    const std::string theirsLog = benchTempPath(work + "-" + sheet + "-unpaper.txt");
    std::vector<std::string> oursArgs{cleanPageProgram(), work, in.pbm, ours};
    std::vector<std::string> unpaperArgs{"unpaper"};
    const std::vector<std::string> options =
        work == "deskew"
            ? std::vector<std::string>{"-v",
                                       "-dn",
                                       "left",
                                       "--overwrite",
                                       "--no-noisefilter",
                                       "--no-blackfilter",
                                       "--no-blurfilter",
                                       "--no-grayfilter",
                                       "--no-border-scan",
                                       "--no-border-align",
                                       "--no-mask-center"}
            : std::vector<std::string>{"--overwrite",      "--no-deskew",      "--no-mask-scan",
                                       "--no-mask-center", "--no-blackfilter", "--no-blurfilter",
                                       "--no-grayfilter",  "--no-border-scan", "--no-border-align"};
    unpaperArgs.insert(unpaperArgs.end(), options.begin(), options.end());
    unpaperArgs.push_back(in.pbm);
    unpaperArgs.push_back(theirs);
    ChildUse oursUse, theirsUse; // peaks: the largest; cpu: summed
    int runs = 0;
    const auto account = [](ChildUse& total, const ChildUse& one) {
        total.peakMegabytes = std::max(total.peakMegabytes, one.peakMegabytes);
        total.cpuSeconds += one.cpuSeconds;
    };
    const auto setUp = [&](const std::string& output) {
        return [&in, output, memory] {
            std::remove(output.c_str());
            if (memory == Memory::Cold)
                dropFromPageCache(in.pbm);
        };
    };
    const Side oursSide{setUp(ours),
                        [&] {
                            account(oursUse, runChild(oursArgs, oursLog));
                            ++runs;
                        },
                        [] {}};
    const Side rivalSide{setUp(theirs),
                         [&] { account(theirsUse, runChild(unpaperArgs, theirsLog)); }, [] {}};
    Found& f = found()[work + "/" + sheet];
    compareSides(state, memory, oursSide, rivalSide, [&] {
        const std::string what = work + "/" + sheet;
        const Bits a = readPbm(ours), b = readPbm(theirs);
        if (work == "deskew") {
            f.oursAngle = std::atof(fileText(oursLog).c_str());
            f.theirsAngle = unpaperAngle(fileText(theirsLog));
            if (!(std::fabs(f.oursAngle - in.skew) <= 0.004) ||
                !(std::fabs(f.theirsAngle - in.skew) <= 0.002))
                checkFailed(what + ": drawn " + std::to_string(in.skew) + ", ours " +
                            std::to_string(f.oursAngle) + ", unpaper " +
                            std::to_string(f.theirsAngle));
            return;
        }
        const int64_t page = blackCount(in.letters) + in.speckles;
        f.oursRemoved = page - blackCount(a);
        f.theirsRemoved = page - blackCount(b);
        if (differing(a, in.letters, what) != 0)
            checkFailed(what + ": ours does not give back exactly the letters");
        f.theirsOff = differing(b, in.letters, what);
        if (f.theirsOff * 100 > in.speckles)
            checkFailed(what + ": unpaper's result differs from the letters in " +
                        std::to_string(f.theirsOff) + " pixels");
    });
    if (work == "deskew") {
        state.counters["ours_mrad"] = f.oursAngle * 1000;
        state.counters["unpaper_mrad"] = f.theirsAngle * 1000;
    } else {
        state.counters["speckle_px"] = double(in.speckles);
        state.counters["ours_removed_px"] = double(f.oursRemoved);
        state.counters["unpaper_removed_px"] = double(f.theirsRemoved);
        state.counters["unpaper_off_px"] = double(f.theirsOff);
    }
    // Per run, the untimed first run included.
    state.counters["ours_cpu_ms"] = 1000 * oursUse.cpuSeconds / std::max(runs, 1);
    state.counters["unpaper_cpu_ms"] = 1000 * theirsUse.cpuSeconds / std::max(runs, 1);
    state.counters["ours_peak_MB"] = oursUse.peakMegabytes;
    state.counters["unpaper_peak_MB"] = theirsUse.peakMegabytes;
    state.SetLabel("unpaper");
}

void registerAll()
{
    for (const char* work : {"deskew", "despeckle"})
        for (const char* sheet : {"A4", "A3"}) {
            const std::string w = work, s = sheet;
            registerBothModes(w + "/" + s,
                              [w, s](benchmark::State& st, Memory m) { row(st, w, s, m); });
        }
}

const int registered = (registerBenchmarks(registerAll), 0);

} // namespace
