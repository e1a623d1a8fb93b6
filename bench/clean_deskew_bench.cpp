// Skew finding of the page cleaning side by side with Leptonica's
// pixFindSkew (a rival for the benchmark only) on the same pages.
//
//   ours    scMeasureSkew: objects, text-row chains through the fifth-inch
//           grid in both frames, long lines through the vectorizer when the
//           rows do not decide; the page is not turned
//   rival   pixFindSkew: the sweep and binary search of differential
//           square sums over 2x and 4x reductions (its defaults)
//
// Pages, drawn once per process at 300 dpi with the raster primitives
// (tests/cleantool/skewed_page.h): A4 and A3 portrait pages of text rows
// skewed by 0.02 rad, and an A3 drawing sheet of ruled lines with a little
// text skewed by -0.015 rad. Each side reads the same pixels: the PIX is
// read from the picture beforehand, untimed. One thread each, interleaved
// by compareSides; cold and warm memory.
//
// Check: both sides find the drawn skew to within 0.004 rad (Leptonica's
// angle turned into ours: radians, rows descending to the right positive).
// Counters: each side's time, ours' angle and Leptonica's in milliradians,
// and the process's peak resident size (both sides and the pages).
//
// Speckle removal (rows "speckles/A4", "speckles/A3"): the cleaning entry
// (Despeckle, mode 0: skew measured, layout analysed, dirt erased) against
// pixSelectBySize keeping the 8-connected components of at least 3 pixels
// either way, on a straight text page with single-pixel and 2 x 2 speckles;
// both must give back exactly the letters. Ours does far more work than
// the rival (it finds the text rows and the margins), which the figures
// show.
#define TM_HAVE_LEPTONICA 1
#include "side_by_side.h"

#include "cleantool/sc_deskew.h"
#include "cleantool/sc_despeckle.h"
#include "cleantool/skewed_page.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"

#include <sys/resource.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

struct SkewPage {
    SkewedPage drawn;
    TPicture* picture = nullptr;
    PIX* pix = nullptr;
};

// The pages live until the process ends.
struct SkewPages {
    std::map<std::string, SkewPage> pages;
    ~SkewPages()
    {
        for (auto& [name, p] : pages) {
            FreeTPicture(p.picture);
            pixDestroy(&p.pix);
        }
    }
};

const SkewPage& skewPage(const std::string& name)
{
    static SkewPages held;
    std::map<std::string, SkewPage>& pages = held.pages;
    auto it = pages.find(name);
    if (it != pages.end())
        return it->second;
    SkewPage p;
    // A4 2480 x 3508, A3 3508 x 4961 at 300 dpi; letters of 2.5 mm.
    if (name == "A4-straight")
        p.drawn = {3508, 2480, 300, 0.0, 30, true, false, 0, 34};
    else if (name == "A3-straight")
        p.drawn = {4961, 3508, 300, 0.0, 30, true, false, 0, 35};
    else if (name == "A4-text")
        p.drawn = {3508, 2480, 300, 0.02, 30, true, false, 0, 31};
    else if (name == "A3-text")
        p.drawn = {4961, 3508, 300, 0.02, 30, true, false, 0, 32};
    else
        p.drawn = {4961, 3508, 300, -0.015, 30, false, false, 12, 33};
    (void)ToolboxHeapBegin();
    p.picture = makeSkewedPage(p.drawn);
    if (name == "A3-drawing" && p.picture) {
        // A title block's worth of text in the lower right corner.
        SkewedPage text = p.drawn;
        text.text = true;
        text.lines = 0;
        TPicture* block = makeSkewedPage(text);
        if (block) {
            // Keep the rows of the lowest eighth of the sheet only.
            for (uint32_t y = 0; y < text.rows * 7 / 8; ++y)
                (void)FillSpanTPicture(block, y, 0, text.columns - 1, 0);
            (void)rastOrImage(p.picture, block, 0);
            FreeTPicture(block);
        }
    }
    ToolboxHeapEnd();
    if (!p.picture)
        checkFailed(name + ": the page could not be drawn");
    p.pix = pixFromPicture(p.picture);
    if (!p.pix)
        checkFailed(name + ": no PIX");
    return pages.emplace(name, p).first->second;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void skewRow(benchmark::State& state, const std::string& name, Memory memory)
{
    const SkewPage& p = skewPage(name);
    double ours = 0;
    int oursOk = 0;
    l_float32 theirs = 0, confidence = 0;
    l_ok theirsFailed = 1;
    const Side tiled{[] {},
                     [&] {
                         (void)ToolboxHeapBegin(); // set-up; a failure shows in the check
                         oursOk = scMeasureSkew(p.picture, &ours);
                         ToolboxHeapEnd();
                     },
                     [] {}};
    const Side lept{[] {}, [&] { theirsFailed = pixFindSkew(p.pix, &theirs, &confidence); }, [] {}};
    compareSides(state, memory, tiled, lept, [&] {
        if (!oursOk)
            checkFailed(name + ": ours ran out of memory");
        if (theirsFailed)
            checkFailed(name + ": pixFindSkew failed");
        const double lept = -double(theirs) * M_PI / 180.0;
        if (std::fabs(ours - p.drawn.skew) > 0.004 || std::fabs(lept - p.drawn.skew) > 0.004)
            checkFailed(name + ": drawn " + std::to_string(p.drawn.skew) + ", ours " +
                        std::to_string(ours) + ", Leptonica " + std::to_string(lept));
    });
    state.counters["ours_mrad"] = ours * 1000;
    state.counters["lept_mrad"] = -double(theirs) * M_PI / 180.0 * 1000;
    state.counters["peak_rss_MB"] = peakMegabytes();
    state.SetLabel("pixFindSkew");
}

// Speckle removal: our page cleaning against Leptonica's removal of the
// components of at most 2 x 2 pixels, on the text page with speckles added
// (single pixels and 2 x 2 specks, away from the letters). Both must give
// back exactly the letters.
struct SpecklePage {
    TPicture* picture = nullptr; // letters and speckles
    PIX* pix = nullptr;
    std::vector<int32_t> letters; // the runs of the letters alone
};

const SpecklePage& specklePage(const std::string& name)
{
    static std::map<std::string, SpecklePage> pages;
    struct Free {
        std::map<std::string, SpecklePage>* held;
        ~Free()
        {
            for (auto& [n, p] : *held) {
                FreeTPicture(p.picture);
                pixDestroy(&p.pix);
            }
        }
    };
    static Free freeAtExit{&pages};
    auto it = pages.find(name);
    if (it != pages.end())
        return it->second;
    const SkewPage& text = skewPage(name + "-straight");
    SpecklePage p;
    p.picture = CopyTPicture(text.picture);
    if (!p.picture)
        checkFailed(name + ": no copy");
    p.letters = pictureRuns(p.picture);
    // Speckles on a 97-pixel lattice where the page is white for 60 pixels
    // around them: nearer the letters (within a row's gap) the cleaning takes
    // a speck for part of the row, which a size filter cannot tell.
    for (uint32_t y = 40; y + 40 < p.picture->rows; y += 97)
        for (uint32_t x = 40; x + 40 < p.picture->columns; x += 97) {
            bool clear = true;
            for (uint32_t yy = y - 60; yy <= y + 61 && clear; ++yy)
                for (uint32_t xx = x - 60; xx <= x + 61 && clear; ++xx)
                    clear = TPicturePixelIsWhite(p.picture, xx, yy) != 0;
            if (!clear)
                continue;
            const uint32_t size = (x / 97 + y / 97) % 2 ? 2 : 1;
            for (uint32_t k = 0; k < size; ++k)
                (void)FillSpanTPicture(p.picture, y + k, x, x + size - 1, 1);
        }
    p.pix = pixFromPicture(p.picture);
    return pages.emplace(name, std::move(p)).first->second;
}

void speckleRow(benchmark::State& state, const std::string& name, Memory memory)
{
    const SpecklePage& p = specklePage(name);
    TPicture* ours = nullptr;
    PIX* theirs = nullptr;
    const Side tiled{[&] { ours = CopyTPicture(p.picture); },
                     [&] {
                         (void)ToolboxHeapBegin(); // set-up; a failure shows in the check
                         ours = Despeckle(ours, nullptr, 0);
                         ToolboxHeapEnd();
                     },
                     [&] {
                         FreeTPicture(ours);
                         ours = nullptr;
                     }};
    const Side lept{[] {},
                    [&] {
                        theirs = pixSelectBySize(p.pix, 3, 3, 8, L_SELECT_IF_EITHER,
                                                 L_SELECT_IF_GTE, nullptr);
                    },
                    [&] { pixDestroy(&theirs); }};
    compareSides(state, memory, tiled, lept, [&] {
        if (!ours || !theirs)
            checkFailed(name + ": no result");
        if (pictureRuns(ours) != p.letters)
            checkFailed(name + ": ours does not give back exactly the letters");
        PIX* letters = pixFromPicture(ours);
        l_int32 same = 0;
        pixEqual(letters, theirs, &same);
        pixDestroy(&letters);
        if (!same)
            checkFailed(name + ": Leptonica does not give back exactly the letters");
    });
    state.counters["peak_rss_MB"] = peakMegabytes();
    state.SetLabel("pixSelectBySize");
}

void registerAll()
{
    for (const char* name : {"A4", "A3"}) {
        const std::string n = name;
        registerBothModes("speckles/" + n,
                          [n](benchmark::State& st, Memory m) { speckleRow(st, n, m); });
    }
    for (const char* name : {"A4-text", "A3-text", "A3-drawing"}) {
        const std::string n = name;
        registerBothModes("skew/" + n, [n](benchmark::State& st, Memory m) { skewRow(st, n, m); });
    }
}

const int registered = (registerBenchmarks(registerAll), 0);

} // namespace
