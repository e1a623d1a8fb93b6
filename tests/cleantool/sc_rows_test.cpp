// Text rows: pages of drawn rows across and down the page against the
// lines they were drawn in (letters grouped by their top edge, or left edge
// for columns), the character-size thresholds and the area shapes against
// hand-computed tables, grid queries against a brute-force filter, and the
// failure paths.
#include "cleantool/sc_rows.h"

#include "cleantool/skewed_page.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace {

struct DrawnLine {
    int32_t count = 0;
    int32_t xmin = INT32_MAX, ymin = INT32_MAX, xmax = INT32_MIN, ymax = INT32_MIN;
};

// The letters of the page grouped by the coordinate they share (top edge
// for rows across, left edge for columns down the page).
std::map<int32_t, DrawnLine> drawnLines(const scPageLayout* l, bool down)
{
    std::map<int32_t, DrawnLine> lines;
    for (int32_t i = 0; i < l->objectCount; ++i) {
        const scObject* o = l->objectArray[i];
        DrawnLine& d = lines[down ? o->xmin : o->ymin];
        ++d.count;
        d.xmin = std::min(d.xmin, o->xmin);
        d.ymin = std::min(d.ymin, o->ymin);
        d.xmax = std::max(d.xmax, o->xmax);
        d.ymax = std::max(d.ymax, o->ymax);
    }
    return lines;
}

// Opens the context and bins every object, as the layout analysis does.
scPageLayout* openAndBin(TPicture* page)
{
    scPageLayout* l = scOpenPageLayout(page, 0);
    if (!l)
        return nullptr;
    if (!scBinObjects(l->levels, 0, 0, INT32_MAX, &l->grid)) {
        (void)scClosePageLayout(l);
        return nullptr;
    }
    return l;
}

} // namespace

class ScRowsTest : public ToolboxTest {};

TEST_F(ScRowsTest, CharacterSizeThresholds)
{
    struct Case {
        int32_t c, g;
        scCharSizes expected;
    };
    const Case cases[] = {
        // c + 15 < 30: t = 2, u = 0.
        {10, 12, {10, 8, 12, 30, 28, 32, 3, 3, 3, 5, 5, 5}},
        // t = 30 / 10 = 3, u = 2.
        {15, 15, {15, 12, 18, 45, 42, 48, 5, 3, 7, 7, 5, 9}},
        // The larger estimate wins the big size when above 3c.
        {20, 70, {20, 17, 23, 70, 67, 73, 6, 4, 8, 10, 8, 12}},
    };
    for (const Case& c : cases) {
        const scCharSizes s = scCharSizesFor(c.c, c.g);
        const auto tie = [](const scCharSizes& x) {
            return std::make_tuple(x.charSize, x.charSizeMin, x.charSizeMax, x.bigSize, x.bigMin,
                                   x.bigMax, x.third, x.thirdMin, x.thirdMax, x.half, x.halfMin,
                                   x.halfMax);
        };
        EXPECT_EQ(tie(s), tie(c.expected)) << c.c;
    }
}

TEST_F(ScRowsTest, AreaShapes)
{
    scPageLayout l{};
    l.sizes = scCharSizesFor(15, 15); // bigMax 48, charSizeMin 12, thirdMax 7
    struct Case {
        const char* name;
        int32_t width, height, mass, expected;
    };
    const Case cases[] = {
        {"sparse frame", 200, 60, 1000, SC_AREA_FRAME},
        {"a word", 40, 15, 600, SC_AREA_TEXT},
        {"a line of text", 290, 15, 4000, SC_AREA_TEXT},
        {"a thin rule", 300, 10, 3000, SC_AREA_OTHER},
        {"a solid block", 60, 60, 3600, SC_AREA_TEXT},
        {"a long solid bar", 400, 12, 4800, SC_AREA_OTHER},
        {"a sparse long bar", 400, 14, 2000, SC_AREA_TEXT},
    };
    for (const Case& c : cases) {
        scObject o{};
        o.width = c.width;
        o.height = c.height;
        o.mass = c.mass;
        EXPECT_EQ(classify_area(&l, &o), c.expected) << c.name;
    }
}

// The grid query against a brute-force filter of every object, with the
// cell range of the window (less the margin) in the grid.
TEST_F(ScRowsTest, GridQueryMatchesABruteForceFilter)
{
    PictureHandle page(AllocTPicture(300, 400));
    (void)rastSetImageDPI(page.get(), 150, 150);
    std::mt19937 rng(5);
    for (int i = 0; i < 80; ++i) {
        const uint32_t x = rng() % 380, y = rng() % 280, w = 1 + rng() % 15, h = 1 + rng() % 15;
        for (uint32_t r = y; r < std::min(y + h, 300u); ++r)
            ASSERT_EQ(FillSpanTPicture(page.get(), r, x, std::min(x + w, 399u), 1), 1);
    }
    scPageLayout* l = openAndBin(page.get());
    ASSERT_NE(l, nullptr);
    for (int32_t i = 0; i < l->objectCount; i += 3)
        l->objectArray[i]->type = SC_TYPE_BROKEN_LINE;
    const int32_t cell = l->grid.cellWidth;
    for (int round = 0; round < 40; ++round) {
        const int32_t x1 = int32_t(rng() % 400), y1 = int32_t(rng() % 300);
        const int32_t x2 = x1 + int32_t(rng() % 150), y2 = y1 + int32_t(rng() % 150);
        const int32_t margin = int32_t(rng() % 40), inside = int32_t(rng() % 2);
        const int32_t typemask = round % 2 ? SC_TYPE_BROKEN_LINE : 0;
        scResultList* list = get_result_list(l);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(query_object_grid(&l->grid, x1, y1, x2, y2, margin, list, inside, typemask), 1);
        std::vector<const scObject*> got(list->objects, list->objects + list->count);
        release_result_list(list);
        std::vector<const scObject*> expected;
        const auto clampCell = [](int32_t v, int32_t n) { return std::clamp(v, 0, n - 1); };
        for (int32_t i = 0; i < l->objectCount; ++i) {
            const scObject* o = l->objectArray[i];
            const int32_t cx = clampCell(o->xmin / cell, l->grid.across);
            const int32_t cy = clampCell(o->ymin / cell, l->grid.down);
            if (cx < clampCell((x1 - margin) / cell, l->grid.across) ||
                cx > clampCell(x2 / cell, l->grid.across) ||
                cy < clampCell((y1 - margin) / cell, l->grid.down) ||
                cy > clampCell(y2 / cell, l->grid.down))
                continue;
            if ((o->type | typemask) != typemask)
                continue;
            const bool in = inside
                                ? o->xmin >= x1 && o->xmax <= x2 && o->ymin >= y1 && o->ymax <= y2
                                : !(o->xmin > x2 || o->xmax < x1 || o->ymin > y2 || o->ymax < y1);
            if (in)
                expected.push_back(o);
        }
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << round;
    }
    EXPECT_EQ(scClosePageLayout(l), 1);
}

// Rows across and down the page: one row per drawn line, with all its
// letters in reading order, its box, the character height and the lines.
TEST_F(ScRowsTest, RowsAreTheDrawnLines)
{
    struct Case {
        const char* name;
        SkewedPage page;
    };
    const Case cases[] = {
        {"across", {700, 900, 150, 0.0, 15, true, false, 0, 41}},
        {"down", {900, 700, 150, 0.0, 15, true, true, 0, 42}},
    };
    for (const Case& c : cases) {
        PictureHandle page(makeSkewedPage(c.page));
        ASSERT_NE(page, nullptr);
        scPageLayout* l = openAndBin(page.get());
        ASSERT_NE(l, nullptr);
        const std::map<int32_t, DrawnLine> lines = drawnLines(l, c.page.down);
        ASSERT_EQ(find_rows(l), 1) << c.name;
        // The letters' size across their lines (the fill covers 16 rows).
        const DrawnLine& first = lines.begin()->second;
        EXPECT_EQ(l->sizes.charSize,
                  c.page.down ? first.xmax - first.xmin + 1 : first.ymax - first.ymin + 1)
            << c.name;
        ASSERT_EQ(l->rowCount, int32_t(lines.size())) << c.name;
        for (int32_t i = 0; i < l->rowCount; ++i) {
            const scRow* row = l->rowArray[i];
            EXPECT_EQ(row->direction, c.page.down ? 0 : 1) << c.name;
            EXPECT_EQ(row->box.transposed, c.page.down ? 1 : 0) << c.name;
            // In the row's frame the drawn line is horizontal.
            const int32_t key = row->box.ymin;
            ASSERT_TRUE(lines.count(key)) << c.name << " row at " << key;
            const DrawnLine& d = lines.at(key);
            EXPECT_EQ(row->memberCount, d.count) << c.name;
            const auto box = c.page.down ? std::make_tuple(d.ymin, d.xmin, d.ymax, d.xmax)
                                         : std::make_tuple(d.xmin, d.ymin, d.xmax, d.ymax);
            EXPECT_EQ(std::make_tuple(row->box.xmin, row->box.ymin, row->box.xmax, row->box.ymax),
                      box)
                << c.name;
            EXPECT_EQ(row->charHeight, row->box.height) << c.name; // letters of one height
            EXPECT_EQ(row->topLine, row->box.ymin) << c.name;
            EXPECT_EQ(row->baseLine, row->box.ymax) << c.name;
            int32_t members = 0, lastX = -1;
            for (const scObject* o = row->members; o; o = o->next, ++members) {
                EXPECT_EQ(o->type, SC_TYPE_ROW);
                EXPECT_EQ(o->transposed, row->box.transposed);
                EXPECT_GT(o->xmin, lastX) << c.name;
                lastX = o->xmin;
            }
            EXPECT_EQ(members, row->memberCount);
        }
        // Every letter was taken out of the grid.
        for (int32_t cell = 0; cell < l->grid.total; ++cell)
            EXPECT_EQ(l->grid.cells[cell].head, nullptr) << c.name;
        EXPECT_EQ(scClosePageLayout(l), 1);
    }
}

TEST_F(ScRowsTest, SmallPages)
{
    // Nothing character-sized: no rows, and that is success.
    PictureHandle blank(AllocTPicture(300, 300));
    (void)rastSetImageDPI(blank.get(), 150, 150);
    ASSERT_EQ(FillSpanTPicture(blank.get(), 20, 20, 21, 1), 1);
    scPageLayout* l = openAndBin(blank.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(find_rows(l), 1);
    EXPECT_EQ(l->rowCount, 0);
    EXPECT_EQ(l->rowArray, nullptr);
    EXPECT_EQ(scClosePageLayout(l), 1);

    // A lone letter makes a row of one; grown both ways with one full member
    // each, it keeps its first direction (across: it is wider than tall).
    PictureHandle lone(AllocTPicture(300, 300));
    (void)rastSetImageDPI(lone.get(), 150, 150);
    for (uint32_t y = 100; y < 115; ++y)
        ASSERT_EQ(FillSpanTPicture(lone.get(), y, 100, 119, 1), 1);
    l = openAndBin(lone.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(find_rows(l), 1);
    ASSERT_EQ(l->rowCount, 1);
    EXPECT_EQ(l->rowArray[0]->memberCount, 1);
    EXPECT_EQ(l->rowArray[0]->direction, 1);
    EXPECT_EQ(l->rowArray[0]->box.transposed, 0);
    EXPECT_EQ(scClosePageLayout(l), 1);
}

// Letters of 25 pixels give a size above 20, which is taken as 20.
TEST_F(ScRowsTest, LargeCharacterSizeIsCapped)
{
    PictureHandle page(makeSkewedPage({700, 900, 150, 0.0, 25, true, false, 0, 43}));
    ASSERT_NE(page, nullptr);
    scPageLayout* l = openAndBin(page.get());
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(make_row_mask(l), 1);
    ASSERT_EQ(estimate_char_size(l), 1);
    EXPECT_EQ(l->sizes.charSize, 20);
    EXPECT_EQ(scClosePageLayout(l), 1);
}

// A bar far taller than the letters beside a row is not text and never a
// member.
TEST_F(ScRowsTest, TallObjectBesideARowIsNotText)
{
    PictureHandle page(AllocTPicture(400, 600));
    (void)rastSetImageDPI(page.get(), 150, 150);
    int32_t x = 60;
    for (int k = 0; k < 12; ++k, x += 14)
        for (uint32_t y = 150; y < 165; ++y)
            ASSERT_EQ(FillSpanTPicture(page.get(), y, uint32_t(x), uint32_t(x + 9), 1), 1);
    for (uint32_t y = 100; y < 200; ++y) // 100 high, 3 wide, 6 pixels after the last letter
        ASSERT_EQ(FillSpanTPicture(page.get(), y, uint32_t(x), uint32_t(x + 2), 1), 1);
    scPageLayout* l = openAndBin(page.get());
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(find_rows(l), 1);
    ASSERT_EQ(l->rowCount, 1);
    EXPECT_EQ(l->rowArray[0]->memberCount, 12);
    for (int32_t i = 0; i < l->objectCount; ++i)
        if (l->objectArray[i]->height == 100)
            EXPECT_EQ(l->objectArray[i]->type, SC_TYPE_NOT_TEXT);
    EXPECT_EQ(scClosePageLayout(l), 1);
}

// Every allocation fails in turn: the finder answers 0 or finds the rows,
// never leaves anything on the toolbox heap and never changes the page.
TEST_F(ScRowsTest, EveryAllocationFailureIsAnsweredCleanly)
{
    PictureHandle page(makeSkewedPage({400, 500, 150, 0.0, 15, true, false, 0, 44}));
    ASSERT_NE(page, nullptr);
    const std::vector<int32_t> before = pictureRuns(page.get());
    const size_t blocks = heapBlockCount(ToolboxHeapHandle());
    int32_t rows = -1;
    {
        scPageLayout* l = openAndBin(page.get());
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(find_rows(l), 1);
        rows = l->rowCount;
        EXPECT_EQ(scClosePageLayout(l), 1);
    }
    bool done = false;
    int failures = 0;
    for (long n = 1; n < 3000 && !done; ++n) {
        scPageLayout* l = openAndBin(page.get());
        ASSERT_NE(l, nullptr);
        heapFailNthAllocation(n);
        const int ok = find_rows(l);
        heapFailNthAllocation(0);
        if (ok && l->rowCount == rows)
            done = true;
        else
            ++failures;
        EXPECT_EQ(scClosePageLayout(l), 1);
        EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), blocks) << n;
        EXPECT_EQ(pictureRuns(page.get()), before) << n;
    }
    EXPECT_TRUE(done);
    EXPECT_GT(failures, 5);
}

// A row extended over ascenders and descenders (a quarter of its character
// height when its lines are its edges) or sized to a height takes the free
// objects it then touches, in reading order.
TEST_F(ScRowsTest, AdjustedRowTakesTheObjectsItTouches)
{
    struct Case {
        int32_t target;
        int32_t grow; // rows added above and below
    };
    for (const Case c : {Case{0, 4}, Case{40, 12}}) {
        PictureHandle page(AllocTPicture(400, 600));
        (void)rastSetImageDPI(page.get(), 150, 150);
        for (uint32_t k = 0; k < 12; ++k)
            for (uint32_t y = 150; y < 166; ++y)
                ASSERT_EQ(FillSpanTPicture(page.get(), y, 60 + 14 * k, 69 + 14 * k, 1), 1);
        for (uint32_t y = 146; y < 148; ++y) // a dot over the fifth letter
            ASSERT_EQ(FillSpanTPicture(page.get(), y, 118, 119, 1), 1);
        scPageLayout* l = openAndBin(page.get());
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(find_rows(l), 1);
        ASSERT_EQ(l->rowCount, 1);
        scRow* row = l->rowArray[0];
        ASSERT_EQ(row->memberCount, 12);
        EXPECT_EQ(std::make_pair(row->topLine, row->baseLine), std::make_pair(150, 165));
        ASSERT_EQ(adjust_row(l, row, c.target), 1);
        EXPECT_EQ(row->adjustKind, 3) << c.target;
        EXPECT_EQ(std::make_pair(row->box.ymin, row->box.ymax),
                  std::make_pair(150 - c.grow, 165 + c.grow))
            << c.target;
        EXPECT_EQ(row->memberCount, 13) << c.target;
        int32_t index = 0, lastX = -1;
        for (const scObject* o = row->members; o; o = o->next, ++index) {
            EXPECT_GE(o->xmin, lastX);
            lastX = o->xmin;
            EXPECT_EQ(o->type, SC_TYPE_ROW);
            if (o->height == 2)
                EXPECT_EQ(index, 5) << c.target; // after the letter at 116
        }
        EXPECT_EQ(scClosePageLayout(l), 1);
    }
}
