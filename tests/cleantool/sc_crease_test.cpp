// Crease detection on drawn scans: a two-page spread with a shadowed
// gutter splits at the gutter, a page with a shadow along one edge keeps
// its outline 3 pixels inside the shadow (not when the shadow stops well
// short of both ends), and small or solid objects are never examined; the
// content box and the gutter limit against hand-made values. The page comes back whole when the context is closed.
#include "cleantool/sc_crease.h"

#include "cleantool/skewed_page.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/toolbox_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void fill(TPicture* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    for (int32_t y = y1; y <= y2; ++y)
        ASSERT_EQ(FillSpanTPicture(p, uint32_t(y), uint32_t(x1), uint32_t(x2), 1), 1);
}

// Letters 8 x 12 in rows, filling [x1, x2] x [y1, y2] exactly at its edges.
void text(TPicture* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    for (int32_t y = y1; y + 11 <= y2; y += 24)
        for (int32_t x = x1; x + 7 <= x2; x += 12)
            fill(p, x, y, x + 7, y + 11);
    fill(p, x2 - 7, y2 - 11, x2, y2); // the far corner
}

std::vector<std::pair<double, double>> corners(const scCrease* c, int k)
{
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < 4; ++i)
        out.emplace_back(c->corners[k][i].x, c->corners[k][i].y);
    return out;
}

} // namespace

class ScCreaseTest : public ToolboxTest {};

TEST_F(ScCreaseTest, GutterLimit)
{
    struct Case {
        int32_t dpi, columns, rows, expected;
    };
    const Case cases[] = {
        {100, 1100, 850, 15},  // 11 x 8.5 inches
        {400, 4400, 3400, 20}, // dpi / 20 from 320 dpi
        {100, 600, 850, 30},   // shorter side under 7 inches: doubled
        {100, 800, 850, 30},   // longer side under 9 inches: doubled
    };
    for (const Case& c : cases)
        EXPECT_EQ(scCreaseGutterLimit(c.dpi, c.columns, c.rows), c.expected) << c.columns;
}

TEST_F(ScCreaseTest, ContentBoxOfTheLargerObjects)
{
    scObject objects[3]{};
    const int32_t boxes[3][4] = {{10, 20, 12, 21}, {50, 60, 70, 80}, {5, 90, 6, 150}};
    scObject* array[3];
    for (int i = 0; i < 3; ++i) {
        scObject& o = objects[i];
        o.xmin = boxes[i][0];
        o.ymin = boxes[i][1];
        o.xmax = boxes[i][2];
        o.ymax = boxes[i][3];
        o.width = o.xmax - o.xmin + 1;
        o.height = o.ymax - o.ymin + 1;
        array[i] = &o;
    }
    double box[4];
    EXPECT_EQ(content_box(array, 3, 200, 300, 4, 4, box), 2); // the 3 x 2 one is too small
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{5, 60, 70, 150}));
    EXPECT_EQ(content_box(array, 3, 200, 300, 100, 100, box), 0);
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{200, 300, 0, 0}));
}

// An 11 x 8.5 inch spread at 100 dpi: text on both pages and a gutter
// shadow 20 pixels wide between them, from the top of the content to its
// bottom. A landscape page of this size is analysed transposed, so in the
// context's frame the gutter runs across the middle (side 1) and splits the
// content box into an upper and a lower page sharing its corners.
TEST_F(ScCreaseTest, SpreadSplitsAtTheGutter)
{
    PictureHandle page(AllocTPicture(850, 1100));
    (void)rastSetImageDPI(page.get(), 100, 100);
    text(page.get(), 100, 60, 480, 790);
    text(page.get(), 620, 60, 1000, 790);
    fill(page.get(), 540, 30, 559, 819);
    const std::vector<int32_t> before = pictureRuns(page.get());
    scPageLayout* l = scOpenPageLayout(page.get(), 0);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->transposed, 1);
    ASSERT_EQ(detect_crease(l, 1), 1);
    EXPECT_EQ(std::vector<double>(l->contentBox, l->contentBox + 4),
              (std::vector<double>{30, 100, 819, 1000}));
    ASSERT_NE(l->crease, nullptr);
    ASSERT_NE(l->crease->objects, nullptr);
    EXPECT_EQ(l->crease->objects->next, nullptr); // only the shadow was examined
    EXPECT_EQ(l->crease->objects->object->type, SC_TYPE_CREASE);
    ASSERT_NE(l->crease->gutter, nullptr);
    EXPECT_EQ(l->crease->gutter->side, 1);
    EXPECT_EQ(l->crease->gutter->kind, SC_BAND_CREASE);
    EXPECT_EQ(l->crease->gutter->thickness, 21); // end - first + 1 of a 20 pixel run
    EXPECT_EQ(l->crease->mode, SC_CREASE_HORIZONTAL_GUTTER);
    // Gutter y: the middle of the shadow's sections, (540 + 560) / 2.
    using C = std::vector<std::pair<double, double>>;
    EXPECT_EQ(corners(l->crease, 0), (C{{30, 100}, {819, 100}, {819, 550}, {30, 550}}));
    EXPECT_EQ(corners(l->crease, 1), (C{{30, 550}, {819, 550}, {819, 1000}, {30, 1000}}));
    EXPECT_EQ(l->crease->outlines[0].flags, SC_OUTLINE_FLAGS);
    EXPECT_EQ(l->crease->outlines[1].vertices, l->crease->corners[1]);

    // The same spread twice as large (17 x 11 inches) is analysed as it
    // lies: the gutter runs down the middle (side 4).
    PictureHandle big(AllocTPicture(1100, 1700));
    (void)rastSetImageDPI(big.get(), 100, 100);
    text(big.get(), 100, 60, 780, 1040);
    text(big.get(), 920, 60, 1600, 1040);
    fill(big.get(), 840, 30, 859, 1069);
    scPageLayout* l2 = scOpenPageLayout(big.get(), 0);
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(l2->transposed, 0);
    ASSERT_EQ(detect_crease(l2, 1), 1);
    ASSERT_NE(l2->crease, nullptr);
    EXPECT_EQ(l2->crease->mode, SC_CREASE_VERTICAL_GUTTER);
    EXPECT_EQ(corners(l2->crease, 0), (C{{100, 30}, {850, 30}, {850, 1069}, {100, 1069}}));
    EXPECT_EQ(corners(l2->crease, 1), (C{{850, 30}, {1600, 30}, {1600, 1069}, {850, 1069}}));
    EXPECT_EQ(scClosePageLayout(l2), 1);

    // The shadow is out of the page while the context holds it.
    EXPECT_NE(pictureRuns(page.get()), before);
    EXPECT_EQ(scClosePageLayout(l), 1);
    EXPECT_EQ(pictureRuns(page.get()), before);
}

// A shadow down the left edge of a single page: no gutter, and the outline's
// left edge 3 pixels inside the shadow.
TEST_F(ScCreaseTest, EdgeShadowMovesTheOutlineInside)
{
    PictureHandle page(AllocTPicture(1100, 850));
    (void)rastSetImageDPI(page.get(), 100, 100);
    fill(page.get(), 10, 20, 29, 1079);
    text(page.get(), 100, 60, 780, 1000);
    const std::vector<int32_t> before = pictureRuns(page.get());
    scPageLayout* l = scOpenPageLayout(page.get(), 0);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(detect_crease(l, 1), 1);
    ASSERT_NE(l->crease, nullptr);
    EXPECT_EQ(l->crease->gutter, nullptr);
    EXPECT_EQ(l->crease->mode, SC_CREASE_ONE_PAGE);
    using C = std::vector<std::pair<double, double>>;
    // Content box (10, 20, 780, 1079); the shadow ends at 30 (exclusive).
    EXPECT_EQ(corners(l->crease, 0), (C{{33, 20}, {780, 20}, {780, 1079}, {33, 1079}}));
    EXPECT_EQ(scClosePageLayout(l), 1);
    EXPECT_EQ(pictureRuns(page.get()), before);
}

TEST_F(ScCreaseTest, PagesWithoutCreases)
{
    // Content 0.9 inch tall: nothing to do, no crease record.
    PictureHandle low(AllocTPicture(850, 1100));
    (void)rastSetImageDPI(low.get(), 100, 100);
    text(low.get(), 100, 100, 900, 189);
    scPageLayout* l = scOpenPageLayout(low.get(), 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(detect_crease(l, 1), 0);
    EXPECT_EQ(l->crease, nullptr);
    EXPECT_EQ(scClosePageLayout(l), 1);

    // A frame 39 percent of the content both ways, and a solid inch square
    // at the content's edge: neither is examined.
    PictureHandle page(AllocTPicture(1100, 850));
    (void)rastSetImageDPI(page.get(), 100, 100);
    text(page.get(), 100, 100, 700, 1000);
    fill(page.get(), 300, 300, 300 + 233, 301);     // 39 % of 601 wide
    fill(page.get(), 300, 300, 301, 300 + 351);     // 39 % of 901 tall
    fill(page.get(), 100 - 30, 500, 100 + 69, 599); // solid, 100 x 100
    const std::vector<int32_t> before = pictureRuns(page.get());
    l = scOpenPageLayout(page.get(), 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(detect_crease(l, 1), 1);
    EXPECT_EQ(l->crease, nullptr);
    EXPECT_EQ(pictureRuns(page.get()), before);
    EXPECT_EQ(scClosePageLayout(l), 1);
}

// A shadow down the left edge is a border band only when it reaches within
// a tenth of the content's length (940 rows of text, so 94) of its top or
// bottom: the outline then lies 3 pixels inside it. One that stops 140
// rows short of both ends is passed over however thick: no crease line,
// and the outline stays the whole page.
TEST_F(ScCreaseTest, EdgeShadowStoppingShortOfBothEndsIsNoBand)
{
    struct Case {
        const char* name;
        int32_t y1, y2, thickness;
        double outlineX;
    };
    const Case cases[] = {
        {"end to end", 60, 1000, 20, 33},
        {"short of both ends", 200, 860, 20, 0},
        {"short of both ends, thick", 200, 860, 40, 0},
    };
    for (const Case& c : cases) {
        PictureHandle page(AllocTPicture(1100, 850));
        (void)rastSetImageDPI(page.get(), 100, 100);
        fill(page.get(), 10, c.y1, 9 + c.thickness, c.y2);
        text(page.get(), 100, 60, 780, 1000);
        const std::vector<int32_t> before = pictureRuns(page.get());
        scPageLayout* l = scOpenPageLayout(page.get(), 0);
        ASSERT_NE(l, nullptr) << c.name;
        ASSERT_EQ(detect_crease(l, 1), 1) << c.name;
        ASSERT_NE(l->crease, nullptr) << c.name;
        EXPECT_EQ(l->crease->mode, SC_CREASE_ONE_PAGE) << c.name;
        EXPECT_EQ(l->crease->corners[0][0].x, c.outlineX) << c.name;
        EXPECT_EQ(l->crease->corners[0][3].x, c.outlineX) << c.name;
        EXPECT_EQ(scClosePageLayout(l), 1) << c.name;
        EXPECT_EQ(pictureRuns(page.get()), before) << c.name;
    }
}

// Every allocation of the detection fails in turn: whatever it took out of
// the page is back once the context is closed, and the toolbox heap holds
// nothing more.
TEST_F(ScCreaseTest, EveryAllocationFailureGivesThePageBack)
{
    PictureHandle page(AllocTPicture(1100, 850));
    (void)rastSetImageDPI(page.get(), 100, 100);
    fill(page.get(), 10, 20, 29, 1079);
    text(page.get(), 100, 60, 780, 1000);
    const std::vector<int32_t> before = pictureRuns(page.get());
    const size_t blocks = heapBlockCount(ToolboxHeapHandle());
    bool found = false;
    int failures = 0;
    for (long n = 1; n < 2000 && !found; ++n) {
        scPageLayout* l = scOpenPageLayout(page.get(), 0);
        ASSERT_NE(l, nullptr);
        heapFailNthAllocation(n);
        const int result = detect_crease(l, 1);
        heapFailNthAllocation(0);
        found = result == 1 && l->crease && l->crease->objects && l->crease->objects->candidates &&
                l->crease->corners[0][0].x == 33;
        failures += found ? 0 : 1;
        EXPECT_EQ(scClosePageLayout(l), 1) << n;
        EXPECT_EQ(pictureRuns(page.get()), before) << n;
        EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), blocks) << n;
    }
    EXPECT_TRUE(found);
    EXPECT_GT(failures, 3);
}
