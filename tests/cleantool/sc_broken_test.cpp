// Broken-line protection: the parameters at several resolutions, the
// feature table against hand-computed coverage (saturating, never
// wrapping), and pages of dashed, dotted and jagged lines whose pieces are
// marked or left as the line test says.
#include "cleantool/sc_broken.h"

#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_fixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

scObject box(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    scObject o{};
    o.xmin = x1;
    o.ymin = y1;
    o.xmax = x2;
    o.ymax = y2;
    o.width = x2 - x1 + 1;
    o.height = y2 - y1 + 1;
    o.mass = o.width * o.height;
    return o;
}

// A context holding only a page size and an object array.
struct ObjectPage {
    scPageLayout layout{};
    std::vector<scObject> objects;
    std::vector<scObject*> array;

    ObjectPage(int32_t columns, int32_t rows, std::vector<scObject> o) : objects(std::move(o))
    {
        for (scObject& x : objects)
            array.push_back(&x);
        layout.columns = columns;
        layout.rows = rows;
        layout.dpi = 300;
        layout.objectArray = array.data();
        layout.objectCount = int32_t(array.size());
    }
};

int16_t tableAt(int32_t column, int32_t row)
{
    int32_t columns = 0, rows = 0;
    const int16_t* t = scFeatureTable(&columns, &rows);
    EXPECT_NE(t, nullptr);
    return t[size_t(row) * size_t(columns) + size_t(column)];
}

void fill(TPicture* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    for (int32_t y = y1; y <= y2; ++y)
        ASSERT_EQ(FillSpanTPicture(p, uint32_t(y), uint32_t(x1), uint32_t(x2), 1), 1);
}

} // namespace

class ScBrokenTest : public ToolboxTest {
protected:
    void TearDown() override
    {
        scFreeFeatureTable();
        ToolboxTest::TearDown();
    }
};

TEST_F(ScBrokenTest, ParametersScaleWithTheResolution)
{
    struct Case {
        int32_t dpi;
        bool horizontal;
        scBrokenParams expected;
    };
    const Case cases[] = {
        {300, true, {320, 8, 80, 3, 0, 32, 12.2, 2, 2}},
        {300, false, {8, 320, 80, 3, 0, 32, 12.2, 2, 2}},
        // 200 (12.2 x 200 / 300) / 300; minmeanmass 200 (400 / 300) / 300 = 0.
        {200, true, {213, 5, 53, 2, 0, 32, 200 * (12.2 * 200 / 300) / 300, 1, 0}},
        {600, false, {16, 640, 160, 6, 0, 32, 48.8, 4, 8}},
        {50, true, {320, 8, 80, 3, 0, 32, 12.2, 2, 2}}, // below 100 dpi: unscaled
    };
    for (const Case& c : cases) {
        const scBrokenParams p = scBrokenParamsFor(c.dpi, c.horizontal);
        const auto tie = [](const scBrokenParams& x) {
            return std::make_tuple(x.xsize, x.ysize, x.ext, x.minsize, x.countsave, x.lthresh,
                                   x.linetol, x.minmeanmass);
        };
        EXPECT_EQ(tie(p), tie(c.expected)) << c.dpi;
        EXPECT_DOUBLE_EQ(p.varthresh, c.expected.varthresh) << c.dpi;
    }
}

// Coverage by hand at 300 dpi (cells 320 x 8): an object across three cells
// gives its first cell up to the cell's end, the middle one whole and the
// last from its start; an object 9 tall never feeds the table. Rows 3 to
// rows - 4 are filtered by the mean of the rows 2 and 3 away.
TEST_F(ScBrokenTest, TableCoverageAndFilter)
{
    ObjectPage page(1280, 56,
                    {
                        box(300, 16, 700, 17),   // row 2: 20, 320, 60
                        box(1000, 20, 1019, 28), // 9 tall: left out
                        box(1100, 24, 1109, 31), // 8 tall: row 3, column 3: 10
                        // Column 1, rows 0, 1, 3, 5, 6: 40, 40, 100, 40, 40.
                        box(320, 0, 359, 0),
                        box(320, 8, 359, 8),
                        box(320, 24, 419, 24),
                        box(320, 40, 359, 40),
                        box(320, 48, 359, 48),
                    });
    make_ftab_h(&page.layout, 320, 8, 80, 3, 0);
    int32_t columns = 0, rows = 0;
    ASSERT_NE(scFeatureTable(&columns, &rows), nullptr);
    EXPECT_EQ(std::make_pair(columns, rows), std::make_pair(5, 8));
    EXPECT_EQ(tableAt(0, 2), 20);
    EXPECT_EQ(tableAt(1, 2), 320); // rows below 3 are not filtered
    EXPECT_EQ(tableAt(2, 2), 60);
    EXPECT_EQ(tableAt(1, 3), 100 - (40 + 40 + 40 + 40) / 4);
    EXPECT_EQ(tableAt(1, 4), 0); // 0 - (40 + 0 + 40 + 0) / 4, not below 0
    EXPECT_EQ(tableAt(1, 5), 40);
    EXPECT_EQ(tableAt(3, 3), 10);
}

// A dense row of coverage saturates at 32767 instead of wrapping to a
// negative value that would hide the line.
TEST_F(ScBrokenTest, DenseCoverageSaturates)
{
    std::vector<scObject> objects;
    for (int k = 0; k < 200; ++k)
        objects.push_back(box(0, 24, 319, 24)); // 200 x 320 = 64000 in one cell
    for (int k = 0; k < 200; ++k)
        objects.push_back(box(1, 400, 8, 400 + 319)); // 200 x 240 in one cell down a column
    ObjectPage page(640, 800, objects);
    make_ftab_h(&page.layout, 320, 8, 80, 3, 0);
    EXPECT_EQ(tableAt(0, 3), 32767);
    make_ftab_v(&page.layout, 8, 320, 80, 3, 0);
    EXPECT_EQ(tableAt(0, 1), 32767);
}

namespace {

struct Dash {
    const char* name;
    int32_t x1, y1, x2, y2;
    bool marked;
};

} // namespace

// A page at 300 dpi: a dashed line across and one down (marked), a dotted
// line of 2 x 2 dots (on its line, but too small), a jagged line whose
// pieces alternate 8 pixels apart, a short run of four dashes (coverage 32,
// not above the threshold) and letters. The jagged line's upper cells see
// both kinds of piece (offsets 1 and 9: variance 16, above 12.2) and fail;
// its lower cells see only the lower pieces, on one line, and mark them.
TEST_F(ScBrokenTest, DashedLinesAreMarkedAndOthersAreNot)
{
    PictureHandle page(AllocTPicture(1300, 1300));
    (void)rastSetImageDPI(page.get(), 300, 300);
    std::vector<Dash> pieces;
    for (int32_t x = 100; x <= 1100; x += 10)
        pieces.push_back({"dash across", x, 400, x + 5, 402, true});
    for (int32_t y = 100; y <= 1100; y += 10)
        pieces.push_back({"dash down", 1200, y, 1202, y + 5, true});
    for (int32_t x = 100; x <= 1100; x += 5)
        pieces.push_back({"dot", x, 600, x + 1, 601, false});
    for (int32_t x = 100, k = 0; x <= 1100; x += 10, ++k)
        pieces.push_back({"jagged", x, 800 + 8 * (k % 2), x + 5, 802 + 8 * (k % 2), k % 2 == 1});
    for (int32_t x = 10; x <= 70; x += 20)
        pieces.push_back({"short run", x, 1000, x + 7, 1002, false});
    for (int32_t x = 300; x <= 700; x += 30)
        pieces.push_back({"letter", x, 1100, x + 19, 1119, false});
    for (const Dash& p : pieces)
        fill(page.get(), p.x1, p.y1, p.x2, p.y2);
    scPageLayout* l = scOpenPageLayout(page.get(), 0);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(scBinObjects(l->levels, 0, 0, INT32_MAX, &l->grid), 1);
    EXPECT_EQ(broken_line_pass_h(l), 1);
    EXPECT_EQ(broken_line_pass_v(l), 1);
    ASSERT_EQ(l->objectCount, int32_t(pieces.size()));
    for (const Dash& p : pieces) {
        const scObject* found = nullptr;
        for (int32_t i = 0; i < l->objectCount; ++i)
            if (l->objectArray[i]->xmin == p.x1 && l->objectArray[i]->ymin == p.y1)
                found = l->objectArray[i];
        ASSERT_NE(found, nullptr) << p.name;
        EXPECT_EQ(found->type == SC_TYPE_BROKEN_LINE, p.marked)
            << p.name << " at " << p.x1 << ", " << p.y1;
    }
    EXPECT_EQ(scClosePageLayout(l), 1);
}

// Every allocation of a pass fails in turn: the pass answers, marks a
// subset of what it marks with memory, and leaves nothing behind.
TEST_F(ScBrokenTest, EveryAllocationFailureMarksASubset)
{
    PictureHandle page(AllocTPicture(600, 900));
    (void)rastSetImageDPI(page.get(), 300, 300);
    for (int32_t x = 100; x <= 800; x += 10)
        fill(page.get(), x, 300, x + 5, 302);
    const size_t blocks = heapBlockCount(ToolboxHeapHandle());
    bool whole = false;
    for (long n = 1; n < 200 && !whole; ++n) {
        scPageLayout* l = scOpenPageLayout(page.get(), 0);
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(scBinObjects(l->levels, 0, 0, INT32_MAX, &l->grid), 1);
        heapFailNthAllocation(n);
        EXPECT_EQ(broken_line_pass_h(l), 1);
        heapFailNthAllocation(0);
        int32_t marked = 0;
        for (int32_t i = 0; i < l->objectCount; ++i)
            marked += l->objectArray[i]->type == SC_TYPE_BROKEN_LINE;
        whole = marked == l->objectCount;
        EXPECT_EQ(scClosePageLayout(l), 1);
        EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), blocks) << n;
    }
    EXPECT_TRUE(whole);
}
