// Reduced levels, page classification, grid binning, the histogram helpers
// and the page-layout context, against hand-computed values and a naive bit
// array of the page.
#include "cleantool/sc_levels.h"
#include "cleantool/sc_page_layout.h"

#include "raster/picture/bit_model.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/rast_transform.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

namespace {

struct Rect {
    int32_t x0, y0, x1, y1; // inclusive
};

PictureHandle pageWith(uint32_t rows, uint32_t columns, double dpi, const std::vector<Rect>& rects)
{
    PictureHandle p(AllocTPicture(rows, columns));
    (void)rastSetImageDPI(p.get(), dpi, dpi);
    for (const Rect& r : rects)
        for (int32_t y = r.y0; y <= r.y1; ++y)
            EXPECT_EQ(FillSpanTPicture(p.get(), uint32_t(y), uint32_t(r.x0), uint32_t(r.x1), 1), 1);
    return p;
}

BitModel modelOf(const TPicture* p)
{
    BitModel m(p->rows, p->columns);
    std::vector<int32_t> sline(size_t(p->columns) + 5);
    for (uint32_t y = 0; y < p->rows; ++y) {
        ReadSlineTPicture(p, y, sline.data(), 0, p->columns - 1, nullptr);
        for (const int32_t* r = sline.data(); r[0] >= 0; r += 2)
            for (int32_t x = r[0]; x < r[1]; ++x)
                m.at(uint32_t(x), y) = 1;
    }
    return m;
}

std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>> boxes(const scObjectLevel* l)
{
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>> out;
    for (int32_t i = 0; i < l->count; ++i) {
        const scObject* o = l->array[i];
        out.emplace_back(o->xmin, o->ymin, o->xmax, o->ymax, o->mass);
        EXPECT_EQ(o->width, o->xmax - o->xmin + 1);
        EXPECT_EQ(o->height, o->ymax - o->ymin + 1);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A solid block reduced by k = 2^level and scaled back. Across, reduced
// pixel j covers pixels kj .. kj + k - 1; down, reduced row i covers rows
// ki .. ki + k (the reduction's rows overlap by one). The mass is the
// reduced block's times k^2.
std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t> reducedBox(const Rect& r, int32_t level)
{
    const int32_t k = 1 << level;
    const int32_t j0 = r.x0 / k, j1 = r.x1 / k;
    const int32_t i0 = std::max(0, (r.y0 - k + k - 1) / k), i1 = r.y1 / k;
    return {j0 * k, i0 * k, (j1 + 1) * k - 1, (i1 + 1) * k - 1,
            k * k * (j1 - j0 + 1) * (i1 - i0 + 1)};
}

} // namespace

class ScLevelsTest : public ToolboxTest {};

// Smoothing by a box of 2r + 1 and marking the middle of each plateau that
// a fall ends; the expected marks worked out by hand.
TEST_F(ScLevelsTest, SmoothingMarksPlateauMiddles)
{
    struct Case {
        const char* name;
        std::vector<int32_t> spikes; // index, value pairs
        int32_t n, r;
        std::vector<std::pair<int32_t, int32_t>> marks;
    };
    const Case cases[] = {
        // Plateau 98..102 of 7, falling at 103: 103 - 3 = 100.
        {"single spike", {100, 7}, 512, 2, {{100, 7}}},
        // Two neighbours 3 and 5 with r = 1: sums 3,8,8,5 at 9..12: the
        // plateau 10..11 (length 2) falls at 12: 12 - 1 = 11, the later middle.
        {"even plateau", {10, 3, 11, 5}, 40, 1, {{11, 8}}},
        // Two separate spikes give two peaks.
        {"two peaks", {20, 4, 60, 9}, 100, 2, {{20, 4}, {60, 9}}},
        // A plateau that runs into the end marks nothing: with r = 0 the
        // last entry rises and never falls.
        {"rise at the end", {9, 5}, 10, 0, {}},
        // The first r sums are 0: a spike at the start peaks at r.
        {"spike at the start", {0, 6}, 20, 2, {{2, 6}}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> hist(size_t(c.n), 0), work(size_t(c.n), -1);
        for (size_t i = 0; i < c.spikes.size(); i += 2)
            hist[size_t(c.spikes[i])] = c.spikes[i + 1];
        scSmoothAndMarkPeaks(hist.data(), work.data(), c.n, c.r);
        std::vector<std::pair<int32_t, int32_t>> marks;
        for (int32_t i = 0; i < c.n; ++i)
            if (hist[size_t(i)])
                marks.emplace_back(i, hist[size_t(i)]);
        EXPECT_EQ(marks, c.marks) << c.name;
    }
}

TEST_F(ScLevelsTest, TakingTheMaximumTakesTheLastOfEqualsOut)
{
    int32_t a[] = {0, 4, 9, 2, 9, 1};
    int32_t value = -1;
    EXPECT_EQ(scTakeMaximum(a, 6, 0, &value), 4);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(a[4], 0);
    EXPECT_EQ(scTakeMaximum(a, 6, 0, &value), 2);
    EXPECT_EQ(scTakeMaximum(a, 6, 0, &value), 1);
    int32_t zeros[] = {0, 0, 0};
    EXPECT_EQ(scTakeMaximum(zeros, 3, 0, &value), 0);
    EXPECT_EQ(value, 0);
}

TEST_F(ScLevelsTest, SizeClassByTheLargerSideInInches)
{
    struct Case {
        uint32_t rows, columns;
        int32_t dpi, expected;
    };
    const Case cases[] = {
        {2000, 1600, 200, 1}, // 8 x 10 inches: 10 <= 15
        {1600, 2000, 200, 1}, // the same in landscape
        {1800, 1000, 200, 0}, // 9 inches
        {3000, 200, 200, 1},  // 15 inches
        {3200, 200, 200, 2},  // 16
        {6200, 200, 200, 3},  // 31
        {8000, 200, 200, 4},  // 40
        {8400, 200, 200, 5},  // 42
    };
    for (const Case& c : cases)
        EXPECT_EQ(scSizeClass(c.rows, c.columns, c.dpi), c.expected) << c.rows << "x" << c.columns;
}

TEST_F(ScLevelsTest, ResolutionMissingIsTakenAsNominal)
{
    PictureHandle p(AllocTPicture(10, 10));
    struct Case {
        double dpi;
        int32_t expected;
    };
    for (const Case c :
         {Case{0, SC_NOMINAL_DPI}, Case{0.5, SC_NOMINAL_DPI}, Case{200.7, 200}, Case{1e9, 65535}}) {
        (void)rastSetImageDPI(p.get(), c.dpi, c.dpi);
        EXPECT_EQ(scPageDpi(p.get()), c.expected) << c.dpi;
    }
}

// Level 1 halves both axes; its boxes come back in page coordinates, the
// reduced pixel being black when any source pixel is.
TEST_F(ScLevelsTest, LevelOneBoxesScaleBackToThePage)
{
    const std::vector<Rect> rects = {{10, 11, 19, 30}, {41, 40, 41, 40}, {100, 7, 160, 9}};
    PictureHandle page = pageWith(200, 300, 300, rects);
    scObjectLevel* chain = scBuildLevels(page.get(), 1, 0);
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(chain->next, nullptr);
    const scObjectLevel* l1 = chain->next;
    EXPECT_EQ(l1->level, 1);
    EXPECT_EQ(l1->prev, chain);
    EXPECT_EQ(scFindLevel(chain, 1), l1);
    EXPECT_EQ(scFindLevel(chain, 5), l1); // the last one reached
    EXPECT_EQ(scFindLevel(const_cast<scObjectLevel*>(l1), 0), chain);
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>> expected;
    for (const Rect& r : rects)
        expected.push_back(reducedBox(r, 1));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(boxes(l1), expected);
    scFreeLevels(const_cast<scObjectLevel*>(l1)); // from any member
}

// Level 2 is made of the boxes of text-size objects only: a letter and a
// ring (its box filled) are kept, a speck and a large frame are not.
TEST_F(ScLevelsTest, LevelTwoKeepsTextSizeBoxes)
{
    std::vector<Rect> rects = {{40, 40, 55, 71}, {200, 200, 203, 203}};
    // A ring 40 x 40 (its box is filled at level 2): four sides.
    rects.push_back({100, 40, 139, 41});
    rects.push_back({100, 78, 139, 79});
    rects.push_back({100, 40, 101, 79});
    rects.push_back({138, 40, 139, 79});
    // A frame larger than half an inch (150 pixels at 300 dpi).
    rects.push_back({20, 300, 219, 301});
    PictureHandle page = pageWith(400, 400, 300, rects);
    scObjectLevel* chain = scBuildLevels(page.get(), 2, 0);
    ASSERT_NE(chain, nullptr);
    const scObjectLevel* l2 = scFindLevel(chain, 2);
    ASSERT_EQ(l2->level, 2);
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>> expected = {
        reducedBox({40, 40, 55, 71}, 2), reducedBox({100, 40, 139, 79}, 2)};
    EXPECT_EQ(boxes(l2), expected);
    EXPECT_EQ(chain->count, 7 - 4 + 1);
    scFreeLevels(chain);
}

// Level 2 paints the text-size boxes straight into the reduced page; it is
// the scaler's reduction by 4 of the same boxes painted at full size (its
// bottom row of overlap included), on pages of odd and even sizes.
TEST_F(ScLevelsTest, ReducedBoxLevelIsTheScalersReductionOfTheBoxes)
{
    struct Size {
        uint32_t rows, columns;
    };
    std::mt19937 rng(17);
    for (const Size size : {Size{400, 400}, Size{517, 301}, Size{37, 9}, Size{2050, 33},
                            Size{64, 2301}, Size{1754, 1241}}) {
        std::vector<Rect> rects;
        for (int i = 0; i < 300; ++i) {
            const auto x0 = int32_t(rng() % size.columns), y0 = int32_t(rng() % size.rows);
            const auto x1 = std::min<int32_t>(x0 + int32_t(rng() % 60), int32_t(size.columns) - 1);
            const auto y1 = std::min<int32_t>(y0 + int32_t(rng() % 60), int32_t(size.rows) - 1);
            rects.push_back({x0, y0, x1, y1});
        }
        PictureHandle page = pageWith(size.rows, size.columns, 300, rects);
        scObjectLevel* chain = scBuildLevels(page.get(), 2, 0);
        ASSERT_NE(chain, nullptr);
        // The boxes of the text-size objects (a side above 9 and below half
        // an inch) at full size, reduced by the scaler.
        PictureHandle full(AllocTPicture(size.rows, size.columns));
        for (int32_t i = 0; i < chain->count; ++i) {
            const scObject* o = chain->array[i];
            if ((o->height > 9 && o->height < 150) || (o->width > 9 && o->width < 150))
                for (int32_t y = o->ymin; y <= o->ymax; ++y)
                    ASSERT_EQ(FillSpanTPicture(full.get(), uint32_t(y), uint32_t(o->xmin),
                                               uint32_t(o->xmax), 1),
                              1);
        }
        PictureHandle reduced(rastScaleImage(full.get(), 0.25, 0.25, 1));
        ASSERT_NE(reduced, nullptr);
        const scObjectLevel* l2 = scFindLevel(chain, 2);
        ASSERT_EQ(l2->level, 2);
        EXPECT_EQ(modelOf(l2->picture), modelOf(reduced.get()))
            << size.rows << " x " << size.columns;
        scFreeLevels(chain);
    }
}

TEST_F(ScLevelsTest, ClassificationOfPages)
{
    struct Case {
        const char* name;
        std::vector<Rect> rects;
        int32_t chosen, tall, graphics;
    };
    // At 300 dpi: text-size sides from 15, square unless a side is below 30.
    auto grid = [](int32_t w, int32_t h, int n) {
        std::vector<Rect> r;
        for (int i = 0; i < n; ++i) {
            const int32_t x = 40 + (i % 8) * 80, y = 40 + (i / 8) * 80;
            r.push_back({x, y, x + w - 1, y + h - 1});
        }
        return r;
    };
    std::vector<Rect> withLine = grid(32, 32, 4);
    withLine.push_back({20, 600, 779, 611}); // 760 x 12 carries more than text
    const Case cases[] = {
        {"empty", {}, 1, 0, 0},
        {"square letters", grid(32, 32, 16), 2, 0, 0},
        {"tall letters", grid(16, 40, 16), 1, 1, 0},
        {"wide letters", grid(40, 16, 16), 1, 0, 0},
        {"a heavy line", withLine, 2, 0, 1},
    };
    for (const Case& c : cases) {
        PictureHandle page = pageWith(800, 800, 300, c.rects);
        scObjectLevel* chain = scBuildLevels(page.get(), 2, 0);
        ASSERT_NE(chain, nullptr) << c.name;
        EXPECT_EQ(scClassifyPage(chain, 2), c.chosen) << c.name;
        EXPECT_EQ(chain->chosenLevel, c.chosen) << c.name;
        EXPECT_EQ(chain->tall, c.tall) << c.name;
        EXPECT_EQ(chain->graphics, c.graphics) << c.name;
        scFreeLevels(chain);
    }
}

// Cells of dpi / 5; objects go by their top-left corner, low ones are left
// out, large ones listed apart. A page without a resolution bins as a
// 300 dpi page instead of dividing by zero.
TEST_F(ScLevelsTest, BinningByCellsOfAFifthInch)
{
    const std::vector<Rect> rects = {
        {5, 5, 14, 24},     // cell (0, 0)
        {130, 70, 139, 89}, // cell (2, 1) at 300 dpi (cell 60)
        {200, 10, 205, 13}, // 4 high: left out (min height 5)
        {10, 100, 389, 109} // 380 wide: large
    };
    for (const double dpi : {300.0, 0.0}) {
        PictureHandle page = pageWith(250, 410, dpi, rects);
        scObjectLevel* l0 = scBuildLevels(page.get(), 0, 0);
        ASSERT_NE(l0, nullptr);
        scObjectGrid grid{};
        ASSERT_EQ(scBinObjects(l0, 0, 5, 300, &grid), 1);
        EXPECT_EQ(grid.cellWidth, 60);
        EXPECT_EQ(grid.across, 7); // ceil(410 / 60)
        EXPECT_EQ(grid.down, 5);   // ceil(250 / 60)
        EXPECT_EQ(l0->list, nullptr);
        ASSERT_NE(grid.cells[0].head, nullptr);
        EXPECT_EQ(grid.cells[0].head->xmin, 5);
        ASSERT_NE(grid.cells[1 * 7 + 2].head, nullptr);
        EXPECT_EQ(grid.cells[1 * 7 + 2].head->xmin, 130);
        int32_t binned = 0;
        for (int32_t c = 0; c < grid.total; ++c)
            for (scObject* o = grid.cells[c].head; o; o = o->next)
                ++binned;
        EXPECT_EQ(binned, 2);
        ASSERT_NE(l0->large, nullptr);
        EXPECT_EQ(l0->large->width, 380);
        EXPECT_EQ(l0->large->next, nullptr);
        // The transposed frame exchanges the page's sides.
        scFreeGrid(&grid);
        scRelinkLevel(l0);
        ASSERT_EQ(scBinObjects(l0, 1, 5, 300, &grid), 1);
        EXPECT_EQ(grid.across, 5);
        EXPECT_EQ(grid.down, 7);
        scFreeGrid(&grid);
        scFreeLevels(l0);
    }
}

TEST_F(ScLevelsTest, LayoutContextFieldsFromTheMode)
{
    struct Case {
        int32_t mode;
        double dpi;
        int32_t minObject, lineGap, threeQuarter, fifth, levels;
        int32_t margin, border, text, noDeskew;
    };
    const Case cases[] = {
        {0, 300, 10, 3, 225, 60, 2, 0, 0, 0, 0},
        {SC_MODE_SMALL_FLOOR, 150, 10, 2, 112, 30, 2, 0, 0, 0, 0},
        {0, 150, 5, 2, 112, 30, 2, 0, 0, 0, 0},
        {SC_MODE_MARGIN_ONLY, 600, 20, 6, 450, 120, 2, 1, 0, 0, 0},
        {SC_MODE_BORDER_ONLY | SC_MODE_SMALL_FLOOR, 150, 5, 2, 112, 30, 1, 1, 1, 0, 0},
        {SC_MODE_NO_DESKEW | SC_MODE_TEXT_EXTRACT, 0, 10, 3, 225, 60, 2, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        PictureHandle page = pageWith(300, 200, c.dpi, {{20, 20, 39, 49}});
        scPageLayout* layout = scOpenPageLayout(page.get(), c.mode);
        ASSERT_NE(layout, nullptr) << c.mode;
        EXPECT_EQ(layout->minObjectSize, c.minObject) << c.mode;
        EXPECT_EQ(layout->lineGap, c.lineGap) << c.mode;
        EXPECT_EQ(layout->threeQuarterInch, c.threeQuarter) << c.mode;
        EXPECT_EQ(layout->fifthInch, c.fifth) << c.mode;
        int32_t levels = 0;
        for (scObjectLevel* l = layout->levels; l; l = l->next)
            ++levels;
        EXPECT_EQ(levels, c.levels) << c.mode;
        EXPECT_EQ(scMarginOnly, c.margin) << c.mode;
        EXPECT_EQ(scBorderOnly, c.border) << c.mode;
        EXPECT_EQ(layout->textExtract, c.text) << c.mode;
        EXPECT_EQ(layout->noDeskew, c.noDeskew) << c.mode;
        EXPECT_EQ(layout->objectCount, 1);
        EXPECT_EQ(layout->objectArray[0]->mass, 20 * 30);
        EXPECT_EQ(std::make_tuple(layout->xmin, layout->ymin, layout->xmax, layout->ymax),
                  std::make_tuple(0, 0, 199, 299));
        EXPECT_EQ(layout->mpRatioKeep, 75);
        EXPECT_EQ(layout->sizeClass, 0);
        EXPECT_EQ(layout->transposed, 0);
        EXPECT_EQ(scClosePageLayout(layout), 1);
    }
}

// A landscape page of the 10 to 15 inch class is analysed transposed and
// given back as it was; a portrait one is not turned.
TEST_F(ScLevelsTest, LandscapePageIsTransposedForTheAnalysisAndBack)
{
    // 10 x 8 inches at 100 dpi.
    PictureHandle page = pageWith(800, 1000, 100, {{900, 10, 949, 29}});
    const BitModel before = modelOf(page.get());
    scPageLayout* layout = scOpenPageLayout(page.get(), 0);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->sizeClass, 1);
    EXPECT_EQ(layout->transposed, 1);
    EXPECT_EQ(std::make_pair(layout->columns, layout->rows), std::make_pair(800, 1000));
    ASSERT_EQ(layout->objectCount, 1);
    const scObject* o = layout->objectArray[0];
    EXPECT_EQ(std::make_tuple(o->xmin, o->ymin, o->xmax, o->ymax),
              std::make_tuple(10, 900, 29, 949));
    EXPECT_EQ(scClosePageLayout(layout), 1);
    EXPECT_EQ(modelOf(page.get()), before);

    PictureHandle portrait = pageWith(1000, 800, 100, {{10, 900, 29, 949}});
    layout = scOpenPageLayout(portrait.get(), 0);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->transposed, 0);
    EXPECT_EQ(scClosePageLayout(layout), 1);
}

// Every allocation of opening a context fails in turn: no context, the page
// as it was (in its own frame) and nothing left on the toolbox heap.
TEST_F(ScLevelsTest, EveryAllocationFailureOfOpeningLeavesThePage)
{
    std::vector<Rect> rects;
    std::mt19937 rng(3);
    for (int i = 0; i < 60; ++i) {
        const int32_t x = int32_t(rng() % 950), y = int32_t(rng() % 750);
        rects.push_back({x, y, x + 5 + int32_t(rng() % 40), y + 5 + int32_t(rng() % 40)});
    }
    PictureHandle page = pageWith(800, 1000, 100, rects);
    const BitModel before = modelOf(page.get());
    const size_t blocks = heapBlockCount(ToolboxHeapHandle());
    bool opened = false;
    int failures = 0;
    for (long n = 1; n < 300 && !opened; ++n) {
        heapFailNthAllocation(n);
        scPageLayout* layout = scOpenPageLayout(page.get(), 0);
        heapFailNthAllocation(0);
        if (layout) {
            opened = true;
            EXPECT_EQ(layout->transposed, 1);
            EXPECT_EQ(scClosePageLayout(layout), 1);
        } else {
            ++failures;
        }
        EXPECT_EQ(modelOf(page.get()), before) << n;
        EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), blocks) << n;
    }
    EXPECT_TRUE(opened);
    EXPECT_GT(failures, 4);
}

// Every allocation of closing a context fails in turn: the page of a
// landscape spread analysed transposed is still given back in its own
// frame, whatever it costs.
TEST_F(ScLevelsTest, EveryAllocationFailureOfClosingGivesThePageBack)
{
    PictureHandle page = pageWith(800, 1000, 100, {{900, 10, 949, 29}, {5, 700, 40, 790}});
    const BitModel before = modelOf(page.get());
    for (long n = 1; n < 20; ++n) {
        scPageLayout* layout = scOpenPageLayout(page.get(), 0);
        ASSERT_NE(layout, nullptr);
        ASSERT_EQ(layout->transposed, 1);
        heapFailNthAllocation(n);
        (void)scClosePageLayout(layout);
        heapFailNthAllocation(0);
        ASSERT_EQ(std::make_pair(page->rows, page->columns), std::make_pair(800u, 1000u)) << n;
        EXPECT_EQ(modelOf(page.get()), before) << n;
    }
}
