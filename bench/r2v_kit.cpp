// The quality kit of the raster-to-vector conversion: real drawings (our
// own, written with ezdxf by three hands of their own conventions, and
// LibreCAD's installed sheets and parts, and OpenSCAD's installed
// drawings) of every kind (plans, parts, schematics, panels, site plans)
// with exact truth, rendered at 300 and 400 dpi, degraded as scanners do, run
// through the program's own path (File › Open of a Group 4 TIFF, then the
// single vector output in drawing mode) and through the potrace program,
// and scored against the truth (tests/support/r2v_kit.h: recall, precision
// and the count of each known fault, tolerance 0.25 mm).
//
// Quick use (release tree; the pages are made by bench/r2v_kit_pages.py on
// the first run, into build/release/bench/r2v_kit_pages):
//
//   build/release/bench/bench_r2v_kit --set tune                 the tune set
//   build/release/bench/bench_r2v_kit --set tune --page part-a   one page
//   build/release/bench/bench_r2v_kit --set check                the check set
//   bench/r2v_kit_run.sh [OUT]     everything, both sets and the odd pages
//
// Tables per set, per source (the hand that drew a page: own-0, own-a,
// own-b, librecad-tune, librecad-check, openscad) and per kind of drawing;
// the check set holds no hand and no source of the tune set. For the sets
// and the kinds of drawing a table puts each missed entity down to its
// cause (KitMissCause: kind swapped, past an end, cut, centre or radius,
// not traced); --misses names the cause of each.
//
// Options:
//   --set tune|check|all      which pages (default all); odd: the odd pages
//                             (runOdd: black, empty, 1x1, specks, dither),
//                             each against its stated answer
//   --jobs N                  scans converted side by side (1 to 6, default 1)
//   --page NAME[,NAME]        only these pages (and a table per page)
//   --source NAME[,NAME]      only the pages of these sources (own-0, own-a,
//                             own-b, librecad-tune, librecad-check, openscad)
//   --drawing KIND[,KIND]     only these kinds of drawing (plan, mech, schem,
//                             panel, site, dense, library, mixed)
//   --per-page                a table per page for every page run
//   --dpi 300|400|both        (default both)
//   --by-dpi                  a row per resolution (else both together)
//   --seed N                  another draw of the scans' noise (default 0)
//   --deskew                  the skew the program's deskew measures
//                             (scMeasureSkew, what REDIT_AUTODESKEW turns
//                             by) on the clean, ragged and turned scans of
//                             the chosen pages, read from their TIFF
//   --off-ink                 list ours' results more than 0.3 mm over blank
//                             paper (with --misses too)
//   --misses                  list ours' true entities not found (mm, y up,
//                             angles in degrees) with the share covered,
//                             and ours' results off the truth ("stray")
//   --crops DIR               with --misses: a picture of each miss (at
//                             most 40 a scan) into DIR, the scan's ink
//                             grey, the truth green, ours red, the miss
//                             blue (PPM, 6 screen pixels a pixel); with
//                             --off-ink or --misses also each result over
//                             blank paper, blue (NAME-off-ink-K.ppm)
//   --dither-mm R             dither-disc's radius (default 15)
//   --degrade LIST            of clean,ragged,blur,turned,dither (default
//                             these five), turned-far and dither-disc
//   --no-potrace              ours alone
//   --path single|area        which command converts ours (default
//                             single): the single vector output from the
//                             raster, or select all and the vectorize
//                             command (図形) with its own switches (gap
//                             joins, alignments), its entities then
//                             written by the single output
//   --contour                 also the contour mode's polyline faults
//   --smoothing N             contour mode's smoothing in pixels (1 to 10;
//                             default the options' 5)
//   --keep DIR                keep each page's TIFF, PBM and both DXF files
//                             (the odd pages' too)
//   --pages DIR               where the truth files are (made when missing)
//   --speed                   ours beside potrace on a clean and a ragged A3
//                             page at 400 dpi: whole processes in turn
//                             (cold), and in one process (warm); lc-kinetics
//                             and dense-a, or the pages of --page
//   --convert TIFF DXF [--contour [--smoothing N]] [--area]
//                             one conversion in this process, then exit
//                             (each conversion of a run, and what --speed
//                             times), its left-out count and messages in
//                             DXF.status; with TM_KIT_TRACE=x,y,r set
//                             (picture pixels from the upper left) the
//                             records with an end within r of (x, y) are
//                             listed after each pass of the conversion;
//                             with TM_KIT_PASS_TIMES set, each pass's CPU
//                             seconds (standard error)
//
// The degradations, each with its own seed per page:
//   clean   the rendering as it is
//   ragged  edge pixels flipped at 20 %, specks 3 and pin-holes 3 per cm²
//   blur    Gaussian blur of 0.8 px, grey noise 8 %, threshold at half
//   turned  the sheet turned 0.3° either way (the truth with it);
//           turned-far 0.2° to 2°
//   dither  the page made 65 mm taller, the band Floyd–Steinberg dithered
//           in a grey ramp (not scored: the conversion must finish and
//           find the drawing as on the clean page)
//   dither-disc  a dithered disc (15 mm radius) on the emptiest place
#include "tests/support/r2v_kit.h"
#include "cr2vlib/vr_db_record.h"
#include "r2vtool/r2v_entry.h"
#include "tests/support/r2v_kit_entities.h"
#include "tests/support/r2v_kit_program.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <spawn.h>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Args {
    std::string set = "all";
    std::set<std::string> pages, sources, drawings;
    std::vector<double> dpis{300, 400};
    std::vector<std::string> degrades{"clean", "ragged", "blur", "turned", "dither"};
    bool potrace = true;
    bool contour = false;
    KitPath path = KitPath::single;
    int smoothing = 0; // contour mode's; 0: the options'
    bool speed = false;
    bool byDpi = false;
    bool deskew = false;
    bool perPage = false;
    bool misses = false;
    bool offInk = false;
    int jobs = 1;
    std::string crops;
    double ditherMm = 15;
    std::string keep;
    std::string pagesDir;
};

std::vector<std::string> splitComma(const std::string& s)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            out.push_back(item);
    return out;
}

// --seed: another draw of every scan's noise (0: the standard one).
unsigned gSeed = 0;

unsigned seedOf(const std::string& name, const std::string& degrade, double dpi)
{
    unsigned h = 2166136261u ^ gSeed;
    for (char c : name + "/" + degrade + "/" + std::to_string(int(dpi)))
        h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

// The turn of a page: "turned" 0.3° either way, "turned-far" 0.2° to 2°
// either way, by page.
double turnOf(const std::string& name, const std::string& degrade)
{
    static const double turns[] = {0.2, -0.4, 0.7, -1.0, 1.1, -1.5, 2.0, -0.6, 1.3, -1.8};
    if (degrade == "turned-far")
        return turns[seedOf(name, "turn", 0) % 10];
    return seedOf(name, "turn", 0) % 2 ? 0.3 : -0.3;
}

// Runs a program by argument vector; its status, with its CPU seconds.
int runChild(const std::vector<std::string>& args, double* cpuSeconds = nullptr)
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return -1;
    if (cpuSeconds)
        *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    // A child ended by a signal reports 128 and the signal, as shells do.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<KitPage> loadPages(const Args& args)
{
    const fs::path dir = args.pagesDir;
    const fs::path script = TM_R2V_KIT_SCRIPT;
    const fs::path kinds = script.parent_path() / "r2v_kit_kinds.py";
    const bool stale = !fs::exists(dir / "tune") || !fs::exists(dir / "check") ||
                       fs::last_write_time(script) > fs::last_write_time(dir / "tune") ||
                       fs::last_write_time(kinds) > fs::last_write_time(dir / "tune");
    if (stale) {
        std::cerr << "making the kit's pages into " << dir << " ...\n";
        // Only what the script makes goes: --pages may name a folder that
        // holds other files.
        for (const char* made : {"tune", "check", "dxf"})
            fs::remove_all(dir / made);
        if (runChild({"/usr/bin/python3", script.string(), dir.string()}) != 0) {
            std::cerr << "bench_r2v_kit: " << script << " failed (python3-ezdxf, librecad?)\n";
            std::exit(2);
        }
    }
    std::vector<KitPage> pages;
    for (const char* set : {"tune", "check"}) {
        if (args.set != "all" && args.set != set)
            continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir / set))
            if (e.path().extension() == ".truth")
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            KitPage page;
            if (!ReadKitPage(f.string(), page)) {
                std::cerr << "bench_r2v_kit: cannot read " << f << "\n";
                std::exit(2);
            }
            if ((args.pages.empty() || args.pages.count(page.name)) &&
                (args.sources.empty() || args.sources.count(page.source)) &&
                (args.drawings.empty() || args.drawings.count(page.kind)))
                pages.push_back(std::move(page));
        }
    }
    return pages;
}

// The page as scanned with one degradation: its truth and its bitmap.
struct Scan {
    KitPage truth;
    KitBitmap bitmap;
};

Scan scan(const KitPage& page, const std::string& degrade, double dpi, double ditherMm = 15)
{
    const unsigned seed = seedOf(page.name, degrade, dpi);
    const bool turned = degrade == "turned" || degrade == "turned-far";
    Scan s{turned ? TurnKitPage(page, turnOf(page.name, degrade)) : page, {}};
    s.bitmap = RenderKitPage(s.truth, dpi);
    if (degrade == "ragged") {
        Ragged(s.bitmap, 0.2, seed);
        Speckle(s.bitmap, 3, 3, seed + 1);
    } else if (degrade == "blur") {
        BlurThreshold(s.bitmap, 0.8, 0.08, seed);
    } else if (degrade == "dither-disc") {
        (void)DitherDisc(s.bitmap, s.truth, ditherMm);
    } else if (degrade == "dither") {
        // The page made taller by the band, the drawing where it was.
        s.truth.heightMm += 65;
        s.bitmap = RenderKitPage(s.truth, dpi);
        (void)DitherBand(s.bitmap, s.truth, 65);
    }
    return s;
}

struct Row {
    std::string set, degrade, converter;
    double dpi;
    KitScore score;
    KitEntityScore entities;
    int failures = 0;
    double seconds = 0;
};

std::string fixed(double v, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string dpiText(double dpi)
{
    return dpi > 0 ? fixed(dpi, 0) : "both";
}

std::string percent(int part, int whole)
{
    return whole ? fixed(100.0 * part / whole, 1) : "-";
}

// The signed radius error of the chosen true arcs against the result arcs
// matched to them, per cent: "median / mean (unmatched of all)".
template <class Chosen>
std::string radiusErrors(const std::vector<KitArcRadius>& arcs, Chosen chosen)
{
    std::vector<double> errors;
    int all = 0;
    double sum = 0;
    for (const KitArcRadius& a : arcs)
        if (chosen(a)) {
            ++all;
            if (a.matched) {
                errors.push_back(a.error);
                sum += a.error;
            }
        }
    if (!all)
        return "-";
    const int none = all - int(errors.size());
    if (errors.empty())
        return "- (" + std::to_string(none) + " of " + std::to_string(all) + ")";
    return fixed(100 * KitMedian(errors), 1) + " / " + fixed(100 * sum / double(errors.size()), 1) +
           " (" + std::to_string(none) + " of " + std::to_string(all) + ")";
}

void printTables(const std::string& title, const std::vector<Row>& rows)
{
    std::printf("\n### %s\n\n", title.c_str());
    std::printf("| set | scan | dpi | converter | truth | results | recall %% | precision %% | "
                "hidden (found) | recall of the shown %% | "
                "lines %% | arcs %% | circles %% | dots %% | pieces per found | same kind %% | "
                "length ratio | failed | s |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows) {
        const KitScore& s = r.score;
        std::printf(
            "| %s | %s | %s | %s | %d | %d | %.1f | %.1f | %d (%d) | %.1f | %s | %s | %s | %s | %s "
            "| %s | %s | %d | %.1f |\n",
            r.set.c_str(), r.degrade.c_str(), dpiText(r.dpi).c_str(), r.converter.c_str(),
            s.Truth(), s.results, s.Recall(), s.Precision(), s.Hidden(), s.HiddenFound(),
            s.ShownRecall(), percent(s.found[0], s.truth[0]).c_str(),
            percent(s.found[1], s.truth[1]).c_str(), percent(s.found[2], s.truth[2]).c_str(),
            percent(s.found[3], s.truth[3]).c_str(),
            s.Found() ? fixed(double(s.coveringPieces) / s.Found(), 2).c_str() : "-",
            percent(s.foundSameKind, s.Found()).c_str(),
            s.truthLength > 0 ? fixed(s.resultLength / s.truthLength, 2).c_str() : "-", r.failures,
            r.seconds);
    }
    std::printf("\n| set | scan | dpi | converter | circles < 0.5 mm (truth) | lines < 0.3 mm | "
                "duplicates | zero length | left out | ends bare > 0.3 mm %% | line offset down px "
                "| line offset right px | "
                "arc radius error %% (abs) | fillet radius error %% median / mean (none of) |");
    std::printf(" polyline segments | zero segments | segments < 0.3 mm %% | repeated vertices "
                "|\n|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows) {
        const KitScore& s = r.score;
        std::printf(
            "| %s | %s | %s | %s | %d (%d) | %d | %d | %d | %d | %s | %s | %s | %s | %s | %d | %d "
            "| %s | %d |\n",
            r.set.c_str(), r.degrade.c_str(), dpiText(r.dpi).c_str(), r.converter.c_str(),
            s.smallCircles, s.truthSmallCircles, s.fragments, s.duplicates, s.zeroLength, s.leftOut,
            percent(s.shortEnds, s.ends).c_str(),
            s.offsetDownCount ? fixed(s.offsetDownSum / s.offsetDownCount, 2).c_str() : "-",
            s.offsetRightCount ? fixed(s.offsetRightSum / s.offsetRightCount, 2).c_str() : "-",
            s.radiusErrorCount ? (fixed(100 * s.radiusErrorSum / s.radiusErrorCount, 1) + " (" +
                                  fixed(100 * s.radiusErrorAbsSum / s.radiusErrorCount, 1) + ")")
                                     .c_str()
                               : "-",
            radiusErrors(s.arcRadii, [](const KitArcRadius& a) { return a.fillet; }).c_str(),
            s.polylineSegments, s.zeroSegments,
            percent(s.shortSegments, s.polylineSegments).c_str(), s.repeatedVertices);
    }
    // Where the arcs' radius error lies: by the true radius and by what
    // the arc is.
    constexpr double bands[] = {0, 1, 3, 10, 1e300};
    const char* bandNames[] = {"< 1", "1-3", "3-10", "> 10"};
    const char* sourceNames[] = {"lettering", "fillets", "free arcs"};
    std::printf("\nArc radius error %% by true radius (mm) and what the arc is: median / mean "
                "(none of); fillets: tangent to a line at both ends, not lettering\n\n| set | "
                "scan | dpi | converter |");
    for (const char* source : sourceNames)
        for (const char* band : bandNames)
            std::printf(" %s %s |", source, band);
    std::printf("\n|---|---|---|---|");
    for (int k = 0; k < 12; ++k)
        std::printf("---|");
    std::printf("\n");
    for (const Row& r : rows) {
        std::printf("| %s | %s | %s | %s |", r.set.c_str(), r.degrade.c_str(),
                    dpiText(r.dpi).c_str(), r.converter.c_str());
        for (int source = 0; source < 3; ++source)
            for (int band = 0; band < 4; ++band)
                std::printf(" %s |", radiusErrors(r.score.arcRadii, [&](const KitArcRadius& a) {
                                         const int of = a.lettering ? 0 : a.fillet ? 1 : 2;
                                         return of == source && a.r >= bands[band] &&
                                                a.r < bands[band + 1];
                                     }).c_str());
        std::printf("\n");
    }
    // Recall by what the entities are.
    std::set<std::string> tags;
    for (const Row& r : rows)
        for (const auto& [tag, counts] : r.score.byTag)
            tags.insert(tag);
    std::printf("\nRecall %% by what the entities are (in brackets: found by pieces of their own "
                "kind; at the head the most in one row but the sums):\n\n| set | scan | dpi | "
                "converter |");
    std::string rule = "|---|---|---|---|";
    for (const std::string& tag : tags) {
        int count = 0;
        for (const Row& r : rows)
            if (const auto it = r.score.byTag.find(tag);
                it != r.score.byTag.end() && r.degrade != "all")
                count = std::max(count, it->second[0]);
        std::printf(" %s (%d) |", tag.c_str(), count);
        rule += "---|";
    }
    std::printf("\n%s\n", rule.c_str());
    for (const Row& r : rows) {
        std::printf("| %s | %s | %s | %s |", r.set.c_str(), r.degrade.c_str(),
                    dpiText(r.dpi).c_str(), r.converter.c_str());
        for (const std::string& tag : tags) {
            const auto it = r.score.byTag.find(tag);
            std::printf(" %s |", it == r.score.byTag.end()
                                     ? "-"
                                     : (percent(it->second[1], it->second[0]) + " (" +
                                        percent(it->second[2], it->second[0]) + ")")
                                           .c_str());
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Whether the program's open refuses the page's sheet (beyond 364 x 515
// mm): such pages take the open's steps without its sheet check.
bool beyondSheet(const KitPage& page)
{
    return std::min(page.widthMm, page.heightMm) > 364 ||
           std::max(page.widthMm, page.heightMm) > 515;
}

// One conversion of ours in a child process (this program with
// --convert), so that a conversion that corrupts memory or crashes costs
// its row, not the run. The child leaves the count of entities the output
// left out and the program's messages in <dxf>.status.
std::string convertInChild(const char* self, const std::string& tif, const std::string& dxf,
                           bool contour, int smoothing, bool beyondSheet, int& leftOut,
                           KitPath path = KitPath::single)
{
    std::vector<std::string> command{self, "--convert", tif, dxf};
    if (contour)
        command.push_back("--contour");
    if (contour && smoothing > 0) {
        command.push_back("--smoothing");
        command.push_back(std::to_string(smoothing));
    }
    if (path == KitPath::area)
        command.push_back("--area");
    if (beyondSheet)
        command.push_back("--beyond-sheet");
    const int status = runChild(command);
    leftOut = 0;
    std::string problem;
    std::ifstream in(dxf + ".status");
    if (in >> leftOut) {
        in.ignore();
        std::getline(in, problem, '\0');
    }
    if (status > 128)
        problem = "the conversion crashed (signal " + std::to_string(status - 128) + ")" +
                  (problem.empty() ? "" : "; ") + problem;
    else if (status != 0 && problem.empty())
        problem = "the conversion failed (exit " + std::to_string(status) + ")";
    return problem;
}

// A picture of the page around a missed entity: the scan's ink grey, the
// truth's centre lines green, ours' pieces red, the missed entity blue.
void writeCrop(const std::string& path, const KitBitmap& bm, const KitPage& truth,
               const KitDxf& dxf, const KitShape& miss, const KitPoint* focus = nullptr)
{
    constexpr int zoom = 6;
    const double s = bm.PxPerMm();
    // About the focus when given (6 mm each way), else from the shape's
    // lower left corner.
    KitBox box =
        focus ? KitBox{focus->x - 6, focus->y - 6, focus->x + 6, focus->y + 6} : miss.Box();
    const double margin = 1.0, most = 12;
    box.maxX = std::min(box.maxX, box.minX + most);
    box.maxY = std::min(box.maxY, box.minY + most);
    const int i0 = std::max(0, int((box.minX - margin) * s));
    const int i1 = std::min(bm.width - 1, int((box.maxX + margin) * s));
    const int j0 = std::max(0, int(bm.height - (box.maxY + margin) * s));
    const int j1 = std::min(bm.height - 1, int(bm.height - (box.minY - margin) * s));
    if (i1 <= i0 || j1 <= j0)
        return;
    const int w = (i1 - i0 + 1) * zoom, h = (j1 - j0 + 1) * zoom;
    std::vector<uint8_t> rgb(size_t(w) * h * 3, 255);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
            if (bm.At(i, j))
                for (int y = 0; y < zoom; ++y)
                    for (int x = 0; x < zoom; ++x) {
                        uint8_t* c =
                            &rgb[(size_t((j - j0) * zoom + y) * w + (i - i0) * zoom + x) * 3];
                        c[0] = c[1] = c[2] = 190;
                    }
    const auto plot = [&](const KitShape& shape, uint8_t r, uint8_t g, uint8_t b) {
        const int n = std::max(2, int(shape.Length() * s * zoom * 2));
        for (int k = 0; k < n; ++k) {
            const KitPoint p = shape.At(double(k) / (n - 1));
            // Pixel centres are at (i + 0.5) / s.
            const int x = int(std::floor((p.x * s - i0) * zoom));
            const int y = int(std::floor(((bm.height - p.y * s) - j0) * zoom));
            if (x >= 0 && y >= 0 && x < w && y < h) {
                uint8_t* c = &rgb[(size_t(y) * w + x) * 3];
                c[0] = r;
                c[1] = g;
                c[2] = b;
            }
        }
    };
    const KitBox view{i0 / s - 1, (bm.height - j1) / s - 1, i1 / s + 1, (bm.height - j0) / s + 1};
    for (const KitShape& t : truth.shapes)
        if (t.Box().Touches(view))
            plot(t, 0, 160, 0);
    plot(miss, 0, 0, 255);
    for (const KitShape& p : dxf.pieces)
        if (p.Box().Touches(view)) {
            plot(p, 220, 0, 0);
            // Ends marked with a small cross.
            if (p.kind != KitShape::Circle)
                for (const KitPoint e : {p.At(0), p.At(1)}) {
                    const int x = int((e.x * s - i0) * zoom),
                              y = int(((bm.height - e.y * s) - j0) * zoom);
                    for (int d = -3; d <= 3; ++d)
                        for (const auto& [xx, yy] : {std::pair{x + d, y}, std::pair{x, y + d}})
                            if (xx >= 0 && yy >= 0 && xx < w && yy < h) {
                                uint8_t* c = &rgb[(size_t(yy) * w + xx) * 3];
                                c[0] = 120;
                                c[1] = 0;
                                c[2] = 120;
                            }
                }
        }
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

// What one scan of one page gave: its rows (by key) and the lines it
// prints, kept apart so that scans run side by side print in order.
struct ScanResult {
    std::vector<std::pair<std::string, Row>> rows;
    std::string text, progress;
    bool writeFailed = false;
};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    char buffer[1024];
    va_list list;
    va_start(list, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, list);
    va_end(list);
    return buffer;
}

// The measure by entity, the headline: recall and precision over all
// entities, recall by kind, the dots and small circles at their radius,
// and the coverage figures beside them (found within the tolerance along
// 95 %, of all and of the shown).
void printEntities(const std::string& title, const std::vector<Row>& rows)
{
    std::printf("\n### %s: entities matched (strict or chained), recall / precision %%\n\n"
                "| %s | scan | dpi | converter | entities | lines | arcs | circles | dots at "
                "their radius | small circles < 0.6 mm | strict alone | truth | results | "
                "coverage: all / shown recall, precision |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n",
                title.c_str(),
                title.rfind("source", 0) == 0    ? "source"
                : title.rfind("drawing", 0) == 0 ? "drawing"
                                                 : "set");
    for (const Row& r : rows) {
        const KitEntityScore& e = r.entities;
        const auto kind = [&](int k) {
            return (e.truth[size_t(k)] ? fixed(e.RecallOf(k), 1) : std::string("-")) + " / " +
                   (e.results[size_t(k)] ? fixed(e.PrecisionOf(k), 1) : std::string("-"));
        };
        std::printf("| %s | %s | %s | %s | **%.1f / %.1f** | %s | %s | %s | %s | %s | %s | %d | "
                    "%d | %.1f / %.1f, %.1f |\n",
                    r.set.c_str(), r.degrade.c_str(), dpiText(r.dpi).c_str(), r.converter.c_str(),
                    e.Recall(), e.Precision(), kind(0).c_str(), kind(1).c_str(), kind(2).c_str(),
                    percent(e.dotsMatched, e.dots).c_str(),
                    percent(e.smallCirclesMatched, e.smallCircles).c_str(),
                    percent(e.Strict(), e.Truth()).c_str(), e.Truth(), e.Results(),
                    r.score.Recall(), r.score.ShownRecall(), r.score.Precision());
    }
    std::fflush(stdout);
}

// The true entities missed, by cause (KitMissCause), as shares of the
// misses: what stands between a row and its targets.
void printMissCauses(const std::string& title, const std::vector<Row>& rows)
{
    std::printf("\n### %s: true entities missed, by cause, %% of the misses\n\n| %s | scan | dpi | "
                "converter | missed",
                title.c_str(),
                title.rfind("page ", 0) == 0 ? "page"
                : title == "drawings"        ? "drawing"
                                             : "set");
    for (int c = 0; c < kKitMissCauses; ++c)
        std::printf(" | %s", KitMissCauseName(c));
    std::printf(" |\n|---|---|---|---|---");
    for (int c = 0; c < kKitMissCauses; ++c)
        std::printf("|---");
    std::printf("|\n");
    for (const Row& r : rows) {
        const KitEntityScore& e = r.entities;
        const int missed = e.Truth() - e.Matched();
        std::printf("| %s | %s | %s | %s | %d", r.set.c_str(), r.degrade.c_str(),
                    dpiText(r.dpi).c_str(), r.converter.c_str(), missed);
        for (int c = 0; c < kKitMissCauses; ++c)
            std::printf(" | %s", percent(e.missedBy[size_t(c)], missed).c_str());
        std::printf(" |\n");
    }
    std::fflush(stdout);
}

// The true entities the measure by entity left unmatched and the results
// it matched to none ("entity-miss", "entity-stray" lines).
std::string entityMisses(const std::string& where, const std::vector<KitShape>& truth,
                         const KitDxf& dxf, const KitEntityMatch& match)
{
    constexpr double degree = 180 / std::numbers::pi;
    const auto describe = [&](const KitShape& t) {
        if (t.kind == KitShape::Line)
            return format("line (%.2f %.2f)-(%.2f %.2f)", t.a.x, t.a.y, t.b.x, t.b.y);
        return format("%s centre (%.2f %.2f) r %.3f %.0f-%.0f",
                      t.kind == KitShape::Arc ? "arc" : "circle", t.c.x, t.c.y, t.r, t.a0 * degree,
                      t.a1 * degree);
    };
    std::string text;
    for (size_t i = 0; i < truth.size(); ++i)
        if (match.strictResult[i] < 0 && match.chainedBy[i].empty())
            text += format("entity-miss %s %s %s pen %.2f: %s\n", where.c_str(),
                           truth[i].tag.c_str(), describe(truth[i]).c_str(), truth[i].pen,
                           KitMissCauseName(match.missCause[i]));
    for (size_t j = 0; j < dxf.pieces.size(); ++j)
        if (!match.resultMatched[j])
            text += format("entity-stray %s %s\n", where.c_str(), describe(dxf.pieces[j]).c_str());
    return text;
}

ScanResult runScan(const Args& args, const char* self, const fs::path& tmp, const KitPage& page,
                   const std::string& degrade, double dpi,
                   const std::vector<std::string>& converters)
{
    ScanResult out;
    const Scan s = scan(page, degrade, dpi, args.ditherMm);
    const std::string base =
        (tmp / (page.name + "-" + degrade + "-" + std::to_string(int(dpi)))).string();
    if (!WriteKitTiff(s.bitmap, base + ".tif") ||
        (args.potrace && !WriteKitPbm(s.bitmap, base + ".pbm"))) {
        out.writeFailed = true;
        out.progress = "bench_r2v_kit: cannot write " + base + "\n";
        return out;
    }
    constexpr double degree = 180 / std::numbers::pi;
    const std::vector<KitShape> entityTruth = KitEntityTruth(s.truth);
    if (!args.keep.empty())
        (void)WriteKitTruthJson(base + ".truth.json", s.truth, entityTruth, dpi, s.bitmap.width,
                                s.bitmap.height);
    for (const std::string& converter : converters) {
        Row r{page.set, degrade, converter, dpi, {}, {}, 0, 0};
        const Clock::time_point start = Clock::now();
        KitDxf dxf;
        int leftOut = 0;
        if (converter == "potrace") {
            const std::string file = base + "-potrace.dxf";
            if (runChild({"potrace", "-b", "dxf", "-o", file, "--", base + ".pbm"}) == 0)
                dxf = ReadDxfPieces(file, 25.4 / dpi);
        } else {
            const bool contour = converter != "ours";
            const std::string file = base + (contour ? "-contour.dxf" : "-ours.dxf");
            const std::string problem =
                convertInChild(self, base + ".tif", file, contour, args.smoothing,
                               beyondSheet(s.truth), leftOut, args.path);
            if (!problem.empty())
                out.progress += page.name + " " + degrade + " " + fixed(dpi, 0) + " " + converter +
                                ": " + problem + "\n";
            if (fs::exists(file))
                dxf = ReadDxfPieces(file, 1);
        }
        r.seconds = secondsSince(start);
        r.failures = dxf.read ? 0 : 1;
        std::vector<KitMiss> misses;
        std::vector<const KitShape*> strays;
        std::vector<KitOffInk> offInk;
        const bool listed = args.misses && converter == "ours";
        r.score =
            ScoreKit(s.truth, dxf, dpi, listed ? &misses : nullptr, listed ? &strays : nullptr);
        r.score.leftOut = leftOut;
        KitEntityMatch match;
        r.entities = ScoreKitEntities(s.truth, entityTruth, dxf, dpi, &match);
        if (args.misses && converter == "ours")
            out.text += entityMisses(page.name + " " + degrade + " " + fixed(dpi, 0), entityTruth,
                                     dxf, match);
        ScoreKitOnInk(r.score, s.truth, s.bitmap, dxf,
                      (args.misses || args.offInk) && converter == "ours" ? &offInk : nullptr);
        if (!args.crops.empty()) {
            fs::create_directories(args.crops);
            for (size_t k = 0; k < misses.size() && k < 40; ++k)
                writeCrop(args.crops + "/" + page.name + "-" + degrade + "-" +
                              std::to_string(int(dpi)) + "-" + std::to_string(k) + "-" +
                              misses[k].shape->tag + ".ppm",
                          s.bitmap, s.truth, dxf, *misses[k].shape);
            for (size_t k = 0; k < offInk.size() && k < 40; ++k)
                writeCrop(args.crops + "/" + page.name + "-" + degrade + "-" +
                              std::to_string(int(dpi)) + "-off-ink-" + std::to_string(k) + ".ppm",
                          s.bitmap, s.truth, dxf, *offInk[k].piece, &offInk[k].longestAt);
        }
        const std::string where = page.name + " " + degrade + " " + fixed(dpi, 0);
        for (const KitMiss& m : misses) {
            const KitShape& t = *m.shape;
            if (t.kind == KitShape::Line)
                out.text +=
                    format("miss %s line %s (%.2f %.2f)-(%.2f %.2f) pen %.2f: %.0f %% "
                           "covered, ends bare %.2f %.2f%s\n",
                           where.c_str(), t.tag.c_str(), t.a.x, t.a.y, t.b.x, t.b.y, t.pen,
                           100 * m.covered, m.bareStart, m.bareEnd, m.hidden ? ", hidden" : "");
            else
                out.text +=
                    format("miss %s %s %s centre (%.2f %.2f) r %.2f %.0f-%.0f pen %.2f: %.0f %% "
                           "covered, ends bare %.2f %.2f%s\n",
                           where.c_str(),
                           t.kind == KitShape::Arc      ? "arc"
                           : t.kind == KitShape::Circle ? "circle"
                                                        : "dot",
                           t.tag.c_str(), t.c.x, t.c.y, t.r, t.a0 * degree, t.a1 * degree, t.pen,
                           100 * m.covered, m.bareStart, m.bareEnd, m.hidden ? ", hidden" : "");
        }
        for (const KitShape* p : strays) {
            if (p->kind == KitShape::Line)
                out.text += format("stray %s line (%.2f %.2f)-(%.2f %.2f)\n", where.c_str(), p->a.x,
                                   p->a.y, p->b.x, p->b.y);
            else
                out.text +=
                    format("stray %s %s centre (%.2f %.2f) r %.2f\n", where.c_str(),
                           p->kind == KitShape::Arc ? "arc" : "circle", p->c.x, p->c.y, p->r);
        }
        for (const KitOffInk& o : offInk) {
            const KitShape& p = *o.piece;
            const std::string shape = p.kind == KitShape::Line
                                          ? format("line (%.2f %.2f)-(%.2f %.2f) length %.2f",
                                                   p.a.x, p.a.y, p.b.x, p.b.y, p.Length())
                                          : format("%s centre (%.2f %.2f) r %.2f %.0f-%.0f",
                                                   p.kind == KitShape::Arc ? "arc" : "circle",
                                                   p.c.x, p.c.y, p.r, p.a0 * degree, p.a1 * degree);
            out.text += format("off-ink %s %s: %.2f mm over blank paper (longest run %.2f)\n",
                               where.c_str(), shape.c_str(), o.offLength, o.longestRun);
        }
        if (!args.byDpi)
            r.dpi = 0;
        const std::string tail = degrade + "|" + dpiText(r.dpi) + "|" + converter;
        out.rows.emplace_back(page.set + "|" + tail, r);
        Row byOther = r;
        byOther.set = page.source;
        out.rows.emplace_back("source " + page.source + "|" + tail, byOther);
        byOther.set = page.kind;
        out.rows.emplace_back("drawing " + page.kind + "|" + tail, byOther);
        if (!args.pages.empty() || args.perPage) {
            Row pr = r;
            pr.set = page.name;
            out.rows.emplace_back("page " + page.name + "|" + tail, pr);
        }
        out.progress +=
            format("%s %s %.0f %s: entities %.1f / %.1f (%d of %d matched, %d "
                   "strict; %d of %d results), coverage %.1f / %.1f, off ink %d "
                   "(%.1f s)\n",
                   page.name.c_str(), degrade.c_str(), dpi, converter.c_str(), r.entities.Recall(),
                   r.entities.Precision(), r.entities.Matched(), r.entities.Truth(),
                   r.entities.Strict(), r.entities.ResultsMatched(), r.entities.Results(),
                   r.score.Recall(), r.score.Precision(), r.score.offInk, r.seconds);
    }
    if (args.keep.empty()) {
        std::error_code ec;
        for (const char* suffix : {".truth.json", ".tif", ".pbm", "-potrace.dxf", "-contour.dxf",
                                   "-ours.dxf", "-ours.dxf.status", "-contour.dxf.status"})
            fs::remove(base + suffix, ec);
    }
    return out;
}

// Recall and precision by kind and the check without truth, a row each;
// at the end recall over the entities a stroke can show (the hidden ones
// apart: a zigzag tree's sides, a hatch drawn solid).
void printKinds(const std::string& title, const std::vector<Row>& rows)
{
    std::printf("\n### %s: by kind, recall / precision %%, and results over blank paper\n\n"
                "| %s | scan | dpi | converter | all | lines | arcs | circles | dots | results "
                "| > 0.3 mm over blank | length over blank %% | most over blank mm | radius 0 | "
                "failed | shown: all / lines / arcs / circles recall |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n",
                title.c_str(),
                title.rfind("source", 0) == 0    ? "source"
                : title.rfind("drawing", 0) == 0 ? "drawing"
                                                 : "set");
    for (const Row& r : rows) {
        const KitScore& s = r.score;
        const auto pair = [&](KitShape::Kind k) {
            return (s.truth[size_t(k)] ? fixed(s.RecallOf(k), 1) : std::string("-")) + " / " +
                   (s.resultsByKind[size_t(k)] ? fixed(s.PrecisionOf(k), 1) : std::string("-"));
        };
        std::printf("| %s | %s | %s | %s | %.1f / %.1f | %s | %s | %s | %s | %d | %d | %.2f | "
                    "%.2f | %d | %d | %.1f / %.1f / %.1f / %.1f |\n",
                    r.set.c_str(), r.degrade.c_str(), dpiText(r.dpi).c_str(), r.converter.c_str(),
                    s.Recall(), s.Precision(), pair(KitShape::Line).c_str(),
                    pair(KitShape::Arc).c_str(), pair(KitShape::Circle).c_str(),
                    pair(KitShape::Dot).c_str(), s.results, s.offInk, s.OffInkShare(), s.offInkMost,
                    s.zeroRadius, r.failures, s.ShownRecall(), s.ShownRecallOf(KitShape::Line),
                    s.ShownRecallOf(KitShape::Arc), s.ShownRecallOf(KitShape::Circle));
    }
    std::fflush(stdout);
}

int runQuality(const Args& args, const char* self)
{
    const std::vector<KitPage> pages = loadPages(args);
    if (pages.empty()) {
        std::cerr << "bench_r2v_kit: no page chosen\n";
        return 2;
    }
    const fs::path tmp =
        args.keep.empty() ? fs::temp_directory_path() / ("r2v_kit_run_" + std::to_string(getpid()))
                          : fs::path(args.keep);
    fs::create_directories(tmp);
    if (args.path == KitPath::area)
        std::printf("ours: select all, then the vectorize command (図形)\n\n");
    std::vector<std::string> converters{"ours"};
    if (args.contour)
        converters.push_back("ours contour");
    if (args.potrace)
        converters.push_back("potrace");
    // Every scan of every page, run by --jobs workers; their results are
    // taken in order.
    struct Task {
        const KitPage* page;
        std::string degrade;
        double dpi;
    };
    std::vector<Task> tasks;
    for (const KitPage& page : pages)
        for (const std::string& degrade : args.degrades)
            for (double dpi : args.dpis)
                tasks.push_back({&page, degrade, dpi});
    std::vector<ScanResult> results(tasks.size());
    std::vector<bool> done(tasks.size(), false);
    std::mutex lock;
    std::condition_variable finished;
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < std::max(1, args.jobs); ++w)
        workers.emplace_back([&] {
            for (size_t k; (k = next++) < tasks.size();) {
                ScanResult r = runScan(args, self, tmp, *tasks[k].page, tasks[k].degrade,
                                       tasks[k].dpi, converters);
                std::lock_guard<std::mutex> hold(lock);
                std::fputs(r.progress.c_str(), stderr);
                results[k] = std::move(r);
                done[k] = true;
                finished.notify_all();
            }
        });
    // Rows by set, degradation, dpi and converter; by source and kind of
    // drawing; per page when asked for pages.
    std::map<std::string, Row> rows;
    std::vector<std::string> order;
    bool failed = false;
    for (size_t k = 0; k < tasks.size(); ++k) {
        {
            std::unique_lock<std::mutex> hold(lock);
            finished.wait(hold, [&] { return bool(done[k]); });
        }
        const ScanResult& r = results[k];
        failed = failed || r.writeFailed;
        std::fputs(r.text.c_str(), stdout);
        for (const auto& [key, row] : r.rows) {
            auto [it, fresh] = rows.emplace(key, row);
            if (fresh) {
                order.push_back(key);
                continue;
            }
            it->second.score += row.score;
            it->second.entities += row.entities;
            it->second.failures += row.failures;
            it->second.seconds += row.seconds;
        }
        results[k] = {};
    }
    for (std::thread& t : workers)
        t.join();
    if (failed)
        return 2;
    if (args.keep.empty())
        fs::remove_all(tmp);
    // Tables: each set's rows, then each page's; by kind for the sets, the
    // sources and the kinds of drawing.
    std::vector<std::string> groups;
    for (const std::string& key : order) {
        const std::string group = key.substr(0, key.find('|'));
        if (std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    }
    const auto withTotals = [&](const std::string& group) {
        std::vector<Row> list;
        for (const std::string& key : order)
            if (key.substr(0, key.find('|')) == group)
                list.push_back(rows[key]);
        // All degradations of the group together, per converter and dpi.
        std::map<std::string, Row> total;
        std::vector<std::string> totalOrder;
        for (const Row& r : list) {
            const std::string k = dpiText(r.dpi) + r.converter;
            if (!total.count(k)) {
                totalOrder.push_back(k);
                total[k] = r;
                total[k].degrade = "all";
            } else {
                total[k].score += r.score;
                total[k].entities += r.entities;
                total[k].failures += r.failures;
                total[k].seconds += r.seconds;
            }
        }
        for (const std::string& k : totalOrder)
            list.push_back(total[k]);
        return list;
    };
    for (const std::string& group : groups) {
        if (group.rfind("source ", 0) == 0 || group.rfind("drawing ", 0) == 0)
            continue;
        const std::vector<Row> list = withTotals(group);
        printEntities(group.rfind("page ", 0) == 0 ? group : "set " + group, list);
        printTables(group.rfind("page ", 0) == 0 ? group : "set " + group, list);
        printKinds(group.rfind("page ", 0) == 0 ? group : "set " + group, list);
        printMissCauses(group.rfind("page ", 0) == 0 ? group : "set " + group, list);
    }
    for (const char* prefix : {"source ", "drawing "}) {
        std::vector<Row> list;
        for (const std::string& group : groups)
            if (group.rfind(prefix, 0) == 0)
                for (const Row& r : withTotals(group))
                    list.push_back(r);
        if (!list.empty()) {
            printEntities(std::string(prefix) == "source " ? "sources" : "drawings", list);
            printKinds(std::string(prefix) == "source " ? "sources" : "drawings", list);
            if (std::string(prefix) == "drawing ")
                printMissCauses("drawings", list);
        }
    }
    return 0;
}

// --- speed -------------------------------------------------------------------

double cpuOf(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Ours and potrace on the same pixels (our TIFF, potrace's PBM), one
// thread each, whole processes started in turn (the first pair only warms
// the page cache), each side's wall and CPU time; then ours again and
// again in this process (warm: the memory of the first run reused).
int runSpeed(const Args& args, const char* self)
{
    Args chosen = args;
    chosen.set = "all";
    if (chosen.pages.empty())
        chosen.pages = {"lc-kinetics", "dense-a"};
    const std::vector<KitPage> pages = loadPages(chosen);
    if (pages.empty())
        return 2;
    const fs::path tmp = fs::temp_directory_path() / ("r2v_kit_speed_" + std::to_string(getpid()));
    fs::create_directories(tmp);
    constexpr int kRuns = 7;
    std::printf("| page, A3 at 400 dpi | ours cold: wall / CPU s | potrace: wall / CPU s | "
                "ours ÷ potrace, CPU | ours warm: wall / CPU s | warm ÷ potrace, CPU | peak MB: "
                "ours / potrace |\n|---|---|---|---|---|---|---|\n");
    for (const KitPage& page : pages)
        for (const char* degrade : {"clean", "ragged"}) {
            const Scan s = scan(page, degrade, 400);
            const std::string base = (tmp / (page.name + "-" + degrade)).string();
            if (!WriteKitTiff(s.bitmap, base + ".tif") || !WriteKitPbm(s.bitmap, base + ".pbm"))
                return 2;
            std::vector<double> oursWall, oursCpu, theirWall, theirCpu, ratios, oursPeak, theirPeak;
            for (int run = 0; run <= kRuns; ++run) {
                double oursSeconds = 0, theirSeconds = 0, a = 0, b = 0;
                // Each side under /usr/bin/time for its peak: a child spawned
                // from this process would report this process's own peak.
                const std::string peakFile = base + ".peak";
                const auto peakMB = [&] {
                    std::ifstream in(peakFile);
                    double kb = 0;
                    in >> kb;
                    return kb / 1024;
                };
                const auto runOurs = [&] {
                    const Clock::time_point t = Clock::now();
                    const int status = runChild({"/usr/bin/time", "-f", "%M", "-o", peakFile, self,
                                                 "--convert", base + ".tif", base + "-ours.dxf"},
                                                &a);
                    oursSeconds = secondsSince(t);
                    oursPeak.push_back(peakMB());
                    return status;
                };
                const auto runTheirs = [&] {
                    const Clock::time_point t = Clock::now();
                    const int status =
                        runChild({"/usr/bin/time", "-f", "%M", "-o", peakFile, "potrace", "-b",
                                  "dxf", "-o", base + "-p.dxf", "--", base + ".pbm"},
                                 &b);
                    theirSeconds = secondsSince(t);
                    theirPeak.push_back(peakMB());
                    return status;
                };
                const bool ok = run % 2 ? (runTheirs() == 0 && runOurs() == 0)
                                        : (runOurs() == 0 && runTheirs() == 0);
                if (!ok) {
                    std::cerr << "bench_r2v_kit: a conversion of " << base << " failed\n";
                    return 1;
                }
                if (run == 0)
                    continue;
                oursWall.push_back(oursSeconds);
                oursCpu.push_back(a);
                theirWall.push_back(theirSeconds);
                theirCpu.push_back(b);
                ratios.push_back(a / b);
            }
            KitProgram program;
            std::vector<double> warmWall, warmCpu, warmRatios;
            for (int run = 0; run <= 4; ++run) {
                rusage before{}, after{};
                getrusage(RUSAGE_SELF, &before);
                const Clock::time_point t = Clock::now();
                if (!program.Convert(base + ".tif", base + "-ours.dxf", false).empty())
                    return 1;
                const double wall = secondsSince(t);
                getrusage(RUSAGE_SELF, &after);
                if (run == 0)
                    continue;
                warmWall.push_back(wall);
                warmCpu.push_back(cpuOf(after) - cpuOf(before));
                warmRatios.push_back(warmCpu.back() / median(theirCpu));
            }
            std::printf("| %s %s | %.3f / %.3f | %.3f / %.3f | %.2f | %.3f / %.3f | %.2f | %.1f / "
                        "%.1f |\n",
                        page.name.c_str(), degrade, median(oursWall), median(oursCpu),
                        median(theirWall), median(theirCpu), median(ratios), median(warmWall),
                        median(warmCpu), median(warmRatios), median(oursPeak), median(theirPeak));
            std::fflush(stdout);
        }
    fs::remove_all(tmp);
    return 0;
}

// The skew the page cleaning's deskew finds on each page's clean, ragged
// and turned scans, against the turn given (its convention: positive when
// rows descend to the right, so a sheet turned counter-clockwise by t
// measures -t). A skew of 0.0005 rad (0.029°) or more is applied.
int runDeskew(const Args& args)
{
    const std::vector<KitPage> pages = loadPages(args);
    const fs::path tmp = fs::temp_directory_path() / ("r2v_kit_skew_" + std::to_string(getpid()));
    fs::create_directories(tmp);
    std::printf("| page | scan | dpi | turned ° | measured ° | error ° | turned by it |\n"
                "|---|---|---|---|---|---|---|\n");
    int wrong = 0, total = 0;
    for (const KitPage& page : pages)
        for (double dpi : args.dpis)
            for (const char* degrade : {"clean", "ragged", "turned"}) {
                const Scan s = scan(page, degrade, dpi);
                const std::string tif = (tmp / "page.tif").string();
                if (!WriteKitTiff(s.bitmap, tif))
                    return 2;
                const double turned =
                    std::string(degrade) == "turned" ? turnOf(page.name, degrade) : 0;
                double angle = 0;
                const bool measured = MeasureKitSkew(tif, angle);
                const double degrees = angle * 180 / std::numbers::pi;
                const double error = degrees + turned;
                const bool applied = std::fabs(angle) >= 0.0005;
                // Wrong: off by more than 0.05° (0.37 mm over 420 mm).
                wrong += std::fabs(error) > 0.05 ? 1 : 0;
                ++total;
                std::printf("| %s | %s | %.0f | %.2f | %s | %.3f | %s |\n", page.name.c_str(),
                            degrade, dpi, turned, measured ? fixed(degrees, 3).c_str() : "failed",
                            error, applied ? "yes" : "no");
            }
    std::printf("\n%d of %d scans measured more than 0.05° off\n", wrong, total);
    fs::remove_all(tmp);
    return 0;
}

// --- the odd pages -------------------------------------------------------------

// Pages no drawing is on, each with the answer a sound conversion gives:
//   black    an all-black A4 page: no arc or circle, at most its four edges
//   empty    an empty A4 page: no entity, and the user told that nothing
//            was found to convert (not that the file cannot be saved)
//   1x1      a page of one white pixel: as the empty page
//   specks   an A4 page of single-pixel specks, 3 per cm²: as the empty
//            page (a speck is no pen's stroke)
//   dither   an A4 page, its middle 150 x 200 mm a Floyd–Steinberg dithered
//            grey ramp: finishes, at most twice Potrace's CPU time on the
//            same pixels
// None may give an arc or circle of radius 0. Each row says what came.
int runOdd(const Args& args, const char* self)
{
    const fs::path tmp =
        args.keep.empty() ? fs::temp_directory_path() / ("r2v_kit_odd_" + std::to_string(getpid()))
                          : fs::path(args.keep);
    fs::create_directories(tmp);
    const std::string cannotSave = "ファイルを保存することができません";
    std::printf("| page | dpi | expected | entities | lines / arcs / circles | radius 0 | what "
                "the user is told | ours CPU s | potrace CPU s | ours ÷ potrace | sound |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|\n");
    int unsound = 0;
    for (double dpi : args.dpis)
        for (const char* name : {"black", "empty", "1x1", "specks", "dither"}) {
            const std::string what = name;
            KitPage page;
            page.name = what;
            page.widthMm = what == "1x1" ? 25.4 / dpi : 210;
            page.heightMm = what == "1x1" ? 25.4 / dpi : 297;
            KitBitmap bm = RenderKitPage(page, dpi);
            if (what == "black")
                std::fill(bm.ink.begin(), bm.ink.end(), uint8_t(1));
            else if (what == "specks")
                Speckle(bm, 3, 0, seedOf(what, "odd", dpi));
            else if (what == "dither") {
                // The grey ramp over the middle of the page.
                KitPage bandPage;
                bandPage.widthMm = 160;
                bandPage.heightMm = 205;
                KitBitmap band = RenderKitPage(bandPage, dpi);
                (void)DitherBand(band, bandPage, 205);
                const int dx = (bm.width - band.width) / 2, dy = (bm.height - band.height) / 2;
                for (int j = 0; j < band.height; ++j)
                    for (int i = 0; i < band.width; ++i)
                        bm.At(dx + i, dy + j) = band.At(i, j);
            }
            const std::string base = (tmp / (what + "-" + fixed(dpi, 0))).string();
            if (!WriteKitTiff(bm, base + ".tif") || !WriteKitPbm(bm, base + ".pbm"))
                return 2;
            double ours = 0, theirs = 0;
            const std::string dxf = base + "-ours.dxf";
            const int status = runChild({self, "--convert", base + ".tif", dxf}, &ours);
            (void)runChild({"potrace", "-b", "dxf", "-o", base + "-p.dxf", "--", base + ".pbm"},
                           &theirs);
            std::string told;
            {
                std::ifstream in(dxf + ".status");
                int leftOut = 0;
                if (in >> leftOut) {
                    in.ignore();
                    std::getline(in, told, '\0');
                }
            }
            if (status > 128)
                told = "crashed (signal " + std::to_string(status - 128) + ") " + told;
            for (char& c : told)
                if (c == '\n' || c == '|')
                    c = ' ';
            const KitDxf out = fs::exists(dxf) ? ReadDxfPieces(dxf, 1) : KitDxf{};
            int kinds[3] = {0, 0, 0}, zero = 0;
            for (const KitShape& p : out.pieces) {
                ++kinds[std::min(2, int(p.kind))];
                zero += p.kind != KitShape::Line && p.r * dpi / 25.4 < 0.5 ? 1 : 0;
            }
            const int entities = int(out.pieces.size());
            std::string expected;
            bool sound = zero == 0 && status <= 128;
            if (what == "black") {
                expected = "no arc or circle, at most 4 lines";
                sound = sound && kinds[1] + kinds[2] == 0 && entities <= 4;
            } else if (what == "dither") {
                expected = "at most 2x potrace's CPU";
                sound = sound && ours <= 2 * theirs;
            } else {
                expected = "nothing, told so";
                sound = sound && entities == 0 && !told.empty() &&
                        told.find(cannotSave) == std::string::npos;
            }
            unsound += sound ? 0 : 1;
            std::printf("| %s | %.0f | %s | %d | %d / %d / %d | %d | %s | %.2f | %.2f | %.2f | %s "
                        "|\n",
                        what.c_str(), dpi, expected.c_str(), entities, kinds[0], kinds[1], kinds[2],
                        zero, told.empty() ? "-" : told.c_str(), ours, theirs,
                        theirs > 0 ? ours / theirs : 0.0, sound ? "yes" : "no");
            std::fflush(stdout);
        }
    std::printf("\n%d odd pages answered unsoundly\n", unsound);
    if (args.keep.empty())
        fs::remove_all(tmp);
    return 0;
}

// TM_KIT_TRACE: the records near a point after each pass, for a look at
// what each pass makes of one place of a page.
double gTraceX = 0, gTraceY = 0, gTraceR = -1;

void traceRecords(const char* pass, VrDatabaseHandle* handle)
{
    if (!handle)
        return;
    std::printf("-- %s\n", pass);
    vrIterateBegin(handle, uint16_t(V_MASK_LINES | V_MASK_ARCS | V_MASK_CIRCLES | V_MASK_JOINED |
                                    (1u << V_FLAT_ARC)));
    while (V_record* r = vrIterateNext()) {
        int32_t sx, sy, ex, ey;
        V_Get_ends(r, &sx, &sy, &ex, &ey);
        const double k = V_Is_extended(r) ? 1 / 1024.0 : 1;
        const auto near = [&](double x, double y) {
            return std::hypot(x * k - gTraceX, y * k - gTraceY) <= gTraceR;
        };
        // Ends near the point, or the chord passing near it.
        const double ax = sx * k, ay = sy * k, bx = ex * k, by = ey * k;
        const double l2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
        const double t =
            l2 > 0 ? std::clamp(((gTraceX - ax) * (bx - ax) + (gTraceY - ay) * (by - ay)) / l2, 0.0,
                                1.0)
                   : 0;
        if (!near(sx, sy) && !near(ex, ey) &&
            std::hypot(ax + t * (bx - ax) - gTraceX, ay + t * (by - ay) - gTraceY) > gTraceR)
            continue;
        std::printf("  type %d mark %d width %.1f (%.2f %.2f)-(%.2f %.2f)", V_Get_type(r),
                    int(r->snapMark), r->width / 10.0, sx * k, sy * k, ex * k, ey * k);
        if (V_Type_in_mask(r, V_MASK_RADIUS_FORM)) {
            const bool x = V_Is_extended(r);
            std::printf(" centre (%.2f %.2f) r %.2f", (x ? r->ext.centreX : r->link.centreX) * k,
                        (x ? r->ext.centreY : r->link.centreY) * k,
                        (x ? r->ext.radius : r->link.radius) * k);
        }
        std::printf(" %p\n", static_cast<void*>(r));
    }
    V_Iterate_end();
}

// TM_KIT_PASS_TIMES: the CPU seconds each pass took, on standard error.
bool gPassTimes = false;

double cpuSeconds()
{
    rusage usage{};
    (void)getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void observePass(const char* pass, VrDatabaseHandle* handle)
{
    static double last = 0;
    if (gPassTimes) {
        const double now = cpuSeconds();
        std::fprintf(stderr, "pass %-24s %8.3f s\n", pass, now - last);
        last = now;
    }
    if (gTraceR >= 0)
        traceRecords(pass, handle);
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* trace = std::getenv("TM_KIT_TRACE");
        trace && std::sscanf(trace, "%lf,%lf,%lf", &gTraceX, &gTraceY, &gTraceR) == 3)
        r2vSetPassObserver(observePass);
    if (std::getenv("TM_KIT_PASS_TIMES")) {
        gPassTimes = true;
        r2vSetPassObserver(observePass);
    }
    Args args;
    args.pagesDir = (fs::path(argv[0]).parent_path() / "r2v_kit_pages").string();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "bench_r2v_kit: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--convert" && i + 2 < argc) {
            // "--beyond-sheet" last: a page beyond the program's sheet limit;
            // "--area" before it: the vectorize command's path.
            const bool beyondSheet = std::strcmp(argv[argc - 1], "--beyond-sheet") == 0;
            if (beyondSheet)
                --argc;
            const bool area = std::strcmp(argv[argc - 1], "--area") == 0;
            if (area)
                --argc;
            const bool contour = i + 3 < argc && std::strcmp(argv[i + 3], "--contour") == 0;
            const int smoothing =
                contour && i + 5 < argc && std::strcmp(argv[i + 4], "--smoothing") == 0
                    ? std::atoi(argv[i + 5])
                    : 0;
            KitProgram program;
            const std::string problem =
                program.Convert(argv[i + 1], argv[i + 2], contour, smoothing, beyondSheet,
                                area ? KitPath::area : KitPath::single);
            std::ofstream(std::string(argv[i + 2]) + ".status") << program.LeftOut() << "\n"
                                                                << problem;
            return problem.empty() ? 0 : 1;
        }
        if (a == "--set") {
            args.set = value();
        } else if (a == "--page") {
            for (const std::string& p : splitComma(value()))
                args.pages.insert(p);
        } else if (a == "--source") {
            for (const std::string& p : splitComma(value()))
                args.sources.insert(p);
        } else if (a == "--drawing") {
            for (const std::string& p : splitComma(value()))
                args.drawings.insert(p);
        } else if (a == "--dpi") {
            const std::string v = value();
            args.dpis = v == "both" ? std::vector<double>{300, 400}
                                    : std::vector<double>{std::atof(v.c_str())};
        } else if (a == "--degrade") {
            args.degrades = splitComma(value());
        } else if (a == "--no-potrace") {
            args.potrace = false;
        } else if (a == "--path") {
            const std::string v = value();
            if (v != "single" && v != "area") {
                std::cerr << "bench_r2v_kit: --path takes single or area\n";
                return 2;
            }
            args.path = v == "area" ? KitPath::area : KitPath::single;
        } else if (a == "--contour") {
            args.contour = true;
        } else if (a == "--smoothing") {
            args.smoothing = std::atoi(value().c_str());
            if (args.smoothing < 1 || args.smoothing > 10) {
                std::cerr << "bench_r2v_kit: --smoothing takes 1 to 10\n";
                return 2;
            }
        } else if (a == "--keep") {
            args.keep = value();
        } else if (a == "--pages") {
            args.pagesDir = value();
        } else if (a == "--dither-mm") {
            args.ditherMm = std::atof(value().c_str());
        } else if (a == "--misses") {
            args.misses = true;
        } else if (a == "--off-ink") {
            args.offInk = true;
        } else if (a == "--jobs") {
            args.jobs = std::clamp(std::atoi(value().c_str()), 1, 6);
        } else if (a == "--crops") {
            args.crops = value();
        } else if (a == "--per-page") {
            args.perPage = true;
        } else if (a == "--deskew") {
            args.deskew = true;
        } else if (a == "--seed") {
            gSeed = unsigned(std::atol(value().c_str()));
        } else if (a == "--by-dpi") {
            args.byDpi = true;
        } else if (a == "--speed") {
            args.speed = true;
        } else {
            std::cerr << "bench_r2v_kit: unknown option " << a << " (see bench/r2v_kit.cpp)\n";
            return 2;
        }
    }
    if (args.deskew)
        return runDeskew(args);
    if (args.set == "odd")
        return runOdd(args, argv[0]);
    return args.speed ? runSpeed(args, argv[0]) : runQuality(args, argv[0]);
}
