/*
 * Carries the shared machinery of the side-by-side benchmarks and their main(). main() sets the
 * allocator up, takes its own options out of the command line and then runs the stored registrars,
 * whose rows the benchmark library calls back. A row's body fetches its input through page(),
 * which builds it once and caches it, and hands two sides to compareSides(), which checks and
 * times them. The rows share file-level state: the scan's path, the temporary folder with its file
 * names, and the name of the running row, which decides whether a result check is still due.
 */
#include "side_by_side.h"

#include "synthetic_drawing.h"

#include "platform/heap.h"

#include <tiffio.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

namespace {

std::string gTiffPath;
std::string gTempDir;
std::vector<std::string> gTempFiles; // every name handed out, for the signal path
std::string gCurrentRow;             // the benchmark running, named at registration
std::set<std::string> gCheckedRows;  // rows whose results were compared already

std::vector<void (*)()>& registrars()
{
    // A local static exists from the first call on, so a registrar may be added during static
    // initialisation, before main() starts.
    static std::vector<void (*)()> list;
    return list;
}

void removeTempDir()
{
    if (gTempDir.empty())
        return;
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing, which would end the process
    // when this runs as an exit handler. Clearing the name afterwards turns a second call into a
    // no-op.
    std::filesystem::remove_all(gTempDir, ignored);
    gTempDir.clear();
}

// Interrupted runs remove what they wrote with calls that are safe in a
// signal handler.
void onSignal(int signal)
{
    for (const std::string& f : gTempFiles)
        unlink(f.c_str());
    if (!gTempDir.empty())
        rmdir(gTempDir.c_str());
    // _exit skips the exit handlers and static destructors, so removeTempDir does not run on this
    // path. The status follows the shell convention: SIGINT, signal 2, gives 130.
    _exit(128 + signal);
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Times one run of a side; in cold mode the allocator first hands every
// free page back, so that whatever the run allocates is touched for the
// first time.
long minorFaults()
{
    // RUSAGE_SELF covers all threads of the process, so faults taken by worker threads count as
    // well. The figure only grows, and callers use the difference of two readings.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double timeSide(const Side& side, Memory memory, long* faults)
{
    // Set-up comes before the trimming, so free pages it leaves behind go back to the kernel too
    // and cannot serve the timed run.
    if (side.setUp)
        side.setUp();
    if (memory == Memory::Cold) {
        heapReleaseReusedBlocks(); // our pools' kept blocks are fresh memory too
        malloc_trim(0);
    }
    // The fault counter is read outside the two clock readings, so its system call is not part of
    // the measured time.
    const long faultsBefore = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    side.run();
    const auto stop = std::chrono::steady_clock::now();
    *faults += minorFaults() - faultsBefore;
    if (side.tearDown)
        side.tearDown();
    return seconds(stop - start);
}

void printStatistics(const Page& p)
{
    uint64_t tiles = 0, black = 0, adjacent = 0;
    const uint32_t count = p.picture->tileCount;
    // Pointer of the last mixed tile seen. Entries without a tile leave it alone, so two mixed
    // tiles separated by uniform ones still count as adjacent when the second lies 32 words (128
    // bytes) after the first. The first mixed tile has no predecessor, hence the divisor tiles -
    // 1: of 5 mixed tiles, 3 adjacent ones print as 75%.
    const uint32_t* previous = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t e = TPictureDirectory(p.picture)[i];
        tiles += TileEntryTile(e);
        black += TileEntryBlack(e);
        if (TileEntryTile(e)) {
            adjacent += previous && TileEntryPointer(e) == previous + 32;
            previous = TileEntryPointer(e);
        }
    }
    l_int32 pixels = 0;
    pixCountPixels(p.pix, &pixels, nullptr);
    // Goes to stderr so that the benchmark report on stdout stays unmixed.
    std::fprintf(stderr,
                 "%s: %d x %d, %.1f%% of pixels black, %.1f%% of tiles mixed, %.1f%% black; "
                 "%.1f%% of mixed tiles right after the one before in memory\n",
                 p.name.c_str(), int(pixGetWidth(p.pix)), int(pixGetHeight(p.pix)),
                 100.0 * pixels / (double(pixGetWidth(p.pix)) * pixGetHeight(p.pix)),
                 100.0 * double(tiles) / count, 100.0 * double(black) / count,
                 tiles > 1 ? 100.0 * double(adjacent) / double(tiles - 1) : 0.0);
}

} // namespace

// The caller owns the returned PIX. Any failure ends the process through checkFailed, so the
// result is never null.
PIX* readTiff(const std::string& path)
{
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t)
        checkFailed("cannot open " + path);
    // A missing size tag leaves the zero in place and is refused below; a missing photometric tag
    // leaves the file read as 0 = white, the sense that needs no inversion.
    uint32_t w = 0, h = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    if (bits != 1 || samples != 1 || TIFFIsTiled(t) || w == 0 || h == 0 || w > INT_MAX ||
        h > INT_MAX ||
        (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK))
        checkFailed(path + ": not a 1-bit, one-sample, stripped TIFF");
    PIX* pix = pixCreate(int(w), int(h), 1);
    const int wpl = pixGetWpl(pix);
    // The loop below reads whole 4-byte words, which can run up to 3 bytes past the scanline. At a
    // width of 33 pixels the scanline has 5 bytes, but wpl is 2 and 8 bytes are read; the 4 spare
    // bytes cover this and start as zero.
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(t)) + 4, 0);
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(t, row.data(), y, 0) < 0)
            checkFailed(path + ": cannot decode row " + std::to_string(y));
        l_uint32* line = pixGetData(pix) + size_t(y) * wpl;
        for (int k = 0; k < wpl; ++k) {
            const uint8_t* b = row.data() + 4 * k;
            // Leptonica keeps the leftmost pixel in a word's highest bit, and TIFF rows have it in
            // the first byte. Shifting the bytes together gives that on either host byte order: 80
            // 00 00 01 becomes 0x80000001.
            line[k] = l_uint32(b[0]) << 24 | l_uint32(b[1]) << 16 | l_uint32(b[2]) << 8 | b[3];
        }
    }
    TIFFClose(t);
    // Inverting also flips the padding to the right of the image, so the pad bits are cleared
    // after it, not before.
    if (photometric == PHOTOMETRIC_MINISBLACK)
        pixInvert(pix, pix);
    pixSetPadBits(pix, 0);
    return pix;
}

namespace {

Page makePage(Content content, Sheet sheet, int variant)
{
    // Sides are halved for A2 and quartered for A4, so an A4 page has a sixteenth of the A0
    // pixels.
    const int w = sheet == Sheet::A0 ? kA0Width : sheet == Sheet::A2 ? kA0Width / 2 : kA0Width / 4;
    const int h = sheet == Sheet::A0   ? kA0Height
                  : sheet == Sheet::A2 ? kA0Height / 2
                                       : kA0Height / 4;
    // The A0 drawings keep the seeds they always had: 1 and 2 dense, 11 and
    // 12 sparse.
    const unsigned seed = 1 + unsigned(variant) +
                          (sheet == Sheet::A0   ? 0
                           : sheet == Sheet::A2 ? 100
                                                : 200);
    PIX* pix = nullptr;
    switch (content) {
    case Content::Dense: pix = makeDrawing(seed, false, w, h); break;
    // The content's offset is added to the sheet's and the variant's: the second sparse A4 operand
    // gets 1 + 1 + 200 + 10 = 212.
    case Content::Sparse: pix = makeDrawing(seed + 10, true, w, h); break;
    case Content::Noisy: pix = makeNoisyScan(seed + 20, w, h); break;
    case Content::Empty: pix = pixCreate(w, h, 1); break;
    case Content::Scan:
        if (variant == 0) {
            pix = readTiff(gTiffPath);
        } else {
            // Goes back through page() so that the file is decoded once and both operands share
            // it. The template starts out white, so the shift leaves white strips 37 pixels wide
            // at the left and 23 high at the top; what passes the right and bottom edges is
            // clipped.
            PIX* s = page(Content::Scan, sheet, 0).pix;
            pix = pixCreateTemplate(s);
            pixRasterop(pix, 37, 23, int(pixGetWidth(s)), int(pixGetHeight(s)), PIX_SRC, s, 0, 0);
        }
        break;
    }
    Page p{pageName(content, sheet) + (variant ? " (second operand)" : ""), pix,
           pictureFromPix(pix)};
    printStatistics(p);
    return p;
}

} // namespace

std::string pageName(Content content, Sheet sheet)
{
    // Must come before the lookup: kinds has no entry for Scan. Both arrays follow the order of
    // their enums and have to change with them.
    if (content == Content::Scan)
        return "scan";
    const char* sheets[] = {"A4", "A2", "A0"};
    const char* kinds[] = {"dense", "sparse", "noisy", "empty"};
    return std::string(sheets[int(sheet)]) + "-" + kinds[int(content)];
}

const Page& page(Content content, Sheet sheet, int variant)
{
    // Owns the pages until the process ends.
    struct Pages : std::map<std::tuple<int, int, int>, Page> {
        ~Pages()
        {
            for (auto& [key, p] : *this) {
                pixDestroy(&p.pix);
                FreeTPicture(p.picture);
            }
        }
    };
    static Pages pages;
    // The scan ignores the sheet, so one fixed value makes requests for different sheets share a
    // single cache entry.
    if (content == Content::Scan)
        sheet = Sheet::A0;
    const auto key = std::make_tuple(int(content), int(sheet), variant);
    auto found = pages.find(key);
    // makePage finishes before emplace touches the map, so its nested call for the scan's first
    // operand may insert an entry of its own. Map nodes do not move, which keeps references handed
    // out earlier valid.
    if (found == pages.end())
        found = pages.emplace(key, makePage(content, sheet, variant)).first;
    return found->second;
}

// Depends on the path main() reads from the command line or environment, so call it from a
// registrar or later; before that the scan would be left out.
std::vector<Content> measuredContents()
{
    std::vector<Content> c{Content::Dense, Content::Sparse, Content::Noisy};
    if (!gTiffPath.empty())
        c.push_back(Content::Scan);
    return c;
}

void checkFailed(const std::string& what)
{
    std::fprintf(stderr, "check failed: %s\n", what.c_str());
    // exit, unlike _exit, runs the handler that removes the temporary folder.
    std::exit(1);
}

void expectPlaced(const TPicture* ours, PIX* theirs, int dx, int dy, const std::string& what)
{
    PIX* mine = pixFromPicture(ours);
    PIX* expected = pixCreateTemplate(mine);
    const int tw = int(pixGetWidth(theirs)), th = int(pixGetHeight(theirs));
    // The copy is clipped to our picture's size, so black pixels of the rival's that fall outside
    // vanish from the expected image. The counts reveal that: 100 black pixels with 3 clipped
    // leave 97, and the check fails even if ours equals the clipped image. White margins may hang
    // over the edge.
    pixRasterop(expected, dx, dy, tw, th, PIX_SRC, theirs, 0, 0);
    pixSetPadBits(expected, 0);
    l_int32 placed = 0, all = 0, same = 0;
    pixCountPixels(expected, &placed, nullptr);
    pixCountPixels(theirs, &all, nullptr);
    pixEqual(mine, expected, &same);
    pixDestroy(&mine);
    pixDestroy(&expected);
    if (placed != all)
        checkFailed(what + ": the rival's result does not fit inside ours");
    if (!same)
        checkFailed(what + ": results differ");
}

void compareSides(benchmark::State& state, Memory memory, const Side& ours, const Side& rival,
                  const std::function<void()>& check)
{
    // One run of each before anything is timed, checked the first time the
    // framework calls the row (it calls it again as it settles the number
    // of iterations, and for every repetition).
    if (ours.setUp)
        ours.setUp();
    ours.run();
    if (rival.run) {
        if (rival.setUp)
            rival.setUp();
        rival.run();
    }
    // Runs before either tear-down, while both sides' outputs still exist. The insertion succeeds
    // only on the first call for a row name, so the cold and warm rows are each checked once.
    if (check && gCheckedRows.insert(gCurrentRow).second)
        check();
    if (ours.tearDown)
        ours.tearDown();
    if (rival.run && rival.tearDown)
        rival.tearDown();

    double totalOurs = 0, totalRival = 0;
    long faultsOurs = 0, faultsRival = 0;
    int64_t n = 0;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (!rival.run) {
            a = timeSide(ours, memory, &faultsOurs);
        } else if (n % 2 == 0) {
            // Swapping the order with each iteration evens out what the first run leaves behind
            // for the second, such as warm caches or freed memory.
            a = timeSide(ours, memory, &faultsOurs);
            b = timeSide(rival, memory, &faultsRival);
        } else {
            b = timeSide(rival, memory, &faultsRival);
            a = timeSide(ours, memory, &faultsOurs);
        }
        // Reports the measured runs alone, without set-up, tear-down and trimming. The rows must
        // be registered with UseManualTime for this to take effect.
        state.SetIterationTime(a + b);
        totalOurs += a;
        totalRival += b;
        ++n;
    }
    // Guards the divisions below when the loop made no iteration.
    if (n == 0)
        return;
    state.counters["ours_ms"] = 1e3 * totalOurs / double(n);
    state.counters["ours_faults"] = double(faultsOurs) / double(n);
    if (rival.run) {
        state.counters["rival_ms"] = 1e3 * totalRival / double(n);
        state.counters["rival_faults"] = double(faultsRival) / double(n);
        // A ratio of totals, not a mean of ratios, so a single very short run cannot dominate it.
        // Below 1 our side was faster.
        state.counters["ours/rival"] = totalOurs / totalRival;
    }
}

void registerBothModes(const std::string& name,
                       const std::function<void(benchmark::State&, Memory)>& body)
{
    for (Memory m : {Memory::Cold, Memory::Warm}) {
        const std::string row = name + (m == Memory::Cold ? "/cold" : "/warm");
        // The lambda holds copies of body and row, since it is called from RunSpecifiedBenchmarks,
        // long after this function has returned. It sets the row name on every call because
        // compareSides looks it up there.
        benchmark::RegisterBenchmark(row.c_str(),
                                     [body, m, row](benchmark::State& s) {
                                         gCurrentRow = row;
                                         body(s, m);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

void registerOnce(const std::string& name, const std::function<void(benchmark::State&)>& body)
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [body, name](benchmark::State& s) {
                                     gCurrentRow = name;
                                     body(s);
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// The folder is made at the first request, and the same name gives the same path again. Files in
// the folder should get their names here: on a signal, rmdir removes only an empty folder, so a
// file missing from gTempFiles would keep it alive.
std::string benchTempPath(const std::string& name)
{
    if (gTempDir.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tm-bench-XXXXXX";
        // mkdtemp writes the chosen name over the six X in place, so pattern then holds the real
        // folder name.
        if (!mkdtemp(pattern.data()))
            checkFailed("cannot make a temporary folder from " + pattern);
        gTempDir = pattern;
    }
    std::string path = gTempDir + "/" + name;
    if (std::find(gTempFiles.begin(), gTempFiles.end(), path) == gTempFiles.end())
        gTempFiles.push_back(path);
    return path;
}

const std::string& externalTiff()
{
    return gTiffPath;
}

void registerBenchmarks(void (*registrar)())
{
    registrars().push_back(registrar);
}

int main(int argc, char** argv)
{
    // Large blocks come from the heap too (not from mmap, whose pages are
    // returned at every free), and the heap is trimmed only when a cold run
    // asks for it; GLIBC_TUNABLES=glibc.malloc.mmap_max=0:
    // glibc.malloc.trim_threshold=... does the same from outside.
    // --program-allocator leaves glibc's allocator at its default
    // thresholds (mmap from 128 KiB, trimming past 128 KiB free at the top),
    // the engine's memory as the library and the program run it. They are
    // set, not left alone, because glibc raises both after the free of a
    // large mapped block, and the rival's 31 MB pages would otherwise tune
    // the allocator for our side too.
    bool programAllocator = false;
    // Looked up ahead of the main option loop so that the allocator is configured before this
    // function allocates anything.
    for (int i = 1; i < argc; ++i)
        programAllocator |= std::strcmp(argv[i], "--program-allocator") == 0;
    if (programAllocator) {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    } else {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
    }
    // Registered after the globals were constructed, so it runs before gTempDir is destroyed.
    std::atexit(removeTempDir);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    std::vector<char*> args;
    // Our own options are left out of args, since the library would report them as unrecognised
    // and the program would stop. The 7 is the length of "--tiff=", and with several the last one
    // wins.
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--tiff=", 7) == 0)
            gTiffPath = argv[i] + 7;
        else if (i > 0 && std::strcmp(argv[i], "--program-allocator") == 0)
            continue;
        else
            args.push_back(argv[i]);
    }
    if (gTiffPath.empty())
        if (const char* e = std::getenv("TM_BENCH_TIFF"))
            gTiffPath = e;
    // n leaves out the closing null pointer, as argc does. Initialize removes the options it knows
    // and lowers n to match.
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;
    // Registration waits until here because registrars may ask for measuredContents() or
    // externalTiff(), which need the final path.
    for (void (*r)() : registrars())
        r();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
