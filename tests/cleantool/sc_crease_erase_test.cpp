// Crease band erasing on drawn scans, against the pixels drawn: a straight
// uniform edge band and a thin frame go back unchanged, a book's gutter is
// erased whole, a block touching a shadow for long enough survives while a
// short touch is erased with it, and when memory runs out at any point the
// page keeps the object rather than losing it.
#include "cleantool/sc_crease_erase.h"

#include "cleantool/skewed_page.h"
#include "raster/picture/bit_model.h"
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

void text(TPicture* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    for (int32_t y = y1; y + 11 <= y2; y += 24)
        for (int32_t x = x1; x + 7 <= x2; x += 12)
            fill(p, x, y, x + 7, y + 11);
}

BitModel modelOf(const TPicture* p)
{
    BitModel m(p->rows, p->columns);
    const std::vector<int32_t> runs = pictureRuns(p);
    for (size_t i = 0; i < runs.size(); i += 3)
        for (int32_t x = runs[i + 1]; x < runs[i + 2]; ++x)
            m.at(uint32_t(x), uint32_t(runs[i])) = 1;
    return m;
}

int64_t blackIn(const BitModel& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    int64_t n = 0;
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x)
            n += m.at(uint32_t(x), uint32_t(y));
    return n;
}

// Opens the context of a page, detects its creases and erases them.
struct Cleaned {
    scPageLayout* l = nullptr;
    scCreaseObject* object = nullptr;
};

Cleaned detectAndClean(TPicture* page)
{
    Cleaned c;
    c.l = scOpenPageLayout(page, 0);
    EXPECT_NE(c.l, nullptr);
    if (!c.l)
        return c;
    EXPECT_EQ(detect_crease(c.l, 1), 1);
    EXPECT_NE(c.l->crease, nullptr);
    if (!c.l->crease)
        return c;
    c.object = c.l->crease->objects;
    EXPECT_EQ(clean_crease_objects(c.l), 1);
    return c;
}

} // namespace

class ScCreaseEraseTest : public ToolboxTest {};

TEST_F(ScCreaseEraseTest, ObjectsThatGoBackUnchanged)
{
    struct Case {
        const char* name;
        int32_t band[4];
        uint8_t type;
    };
    const Case cases[] = {
        // A shadow of even width down the whole left edge, from the page's
        // top to its bottom: straight and uniform, framing the content.
        {"straight edge band", {10, 0, 29, 1099}, SC_TYPE_FRAMING},
        // A frame of 1 pixel lines: no crease line at all.
        {"thin frame", {0, 0, 0, 0}, SC_TYPE_NOT_TEXT},
    };
    for (const Case& c : cases) {
        PictureHandle page(AllocTPicture(1100, 850));
        (void)rastSetImageDPI(page.get(), 100, 100);
        if (c.band[2] > 0) {
            fill(page.get(), c.band[0], c.band[1], c.band[2], c.band[3]);
        } else {
            fill(page.get(), 20, 20, 829, 20);
            fill(page.get(), 20, 1079, 829, 1079);
            fill(page.get(), 20, 20, 20, 1079);
            fill(page.get(), 829, 20, 829, 1079);
        }
        text(page.get(), 100, 60, 780, 1000);
        const BitModel before = modelOf(page.get());
        Cleaned r = detectAndClean(page.get());
        ASSERT_NE(r.object, nullptr) << c.name;
        EXPECT_EQ(r.object->object->type, c.type) << c.name;
        EXPECT_EQ(modelOf(page.get()), before) << c.name;
        EXPECT_EQ(scClosePageLayout(r.l), 1);
        EXPECT_EQ(modelOf(page.get()), before) << c.name;
    }
}

// A 17 x 11 inch spread whose gutter shadow is its only crease line: the
// whole shadow goes, the text stays.
TEST_F(ScCreaseEraseTest, GutterShadowIsErasedWhole)
{
    PictureHandle page(AllocTPicture(1100, 1700));
    (void)rastSetImageDPI(page.get(), 100, 100);
    text(page.get(), 100, 60, 780, 1040);
    text(page.get(), 920, 60, 1600, 1040);
    BitModel expected = modelOf(page.get());
    fill(page.get(), 840, 30, 859, 1069);
    Cleaned r = detectAndClean(page.get());
    ASSERT_NE(r.object, nullptr);
    EXPECT_EQ(r.object->object->type, SC_TYPE_ROW);
    EXPECT_EQ(modelOf(page.get()), expected);
    EXPECT_EQ(scClosePageLayout(r.l), 1);
    EXPECT_EQ(modelOf(page.get()), expected);
}

// A shadow down the left edge, ragged enough to be a crease line, with a
// block attached to its inner side over 100 rows (ten strips: it survives)
// and another over 40 rows (four strips: erased with the shadow).
TEST_F(ScCreaseEraseTest, LongTouchSurvivesShortTouchIsErased)
{
    PictureHandle page(AllocTPicture(1100, 850));
    (void)rastSetImageDPI(page.get(), 100, 100);
    for (int32_t y = 0; y < 1100; y += 50) // ragged: 20 wide, every other 50 rows 26
        fill(page.get(), 10, y, (y / 50) % 2 ? 35 : 29, std::min(y + 49, 1099));
    fill(page.get(), 30, 300, 79, 399); // the long touch
    fill(page.get(), 30, 700, 79, 739); // the short one
    text(page.get(), 150, 60, 780, 1000);
    const BitModel before = modelOf(page.get());
    Cleaned r = detectAndClean(page.get());
    ASSERT_NE(r.object, nullptr);
    ASSERT_EQ(r.object->object->type, SC_TYPE_ROW);
    const BitModel after = modelOf(page.get());
    EXPECT_GE(blackIn(after, 36, 300, 79, 399), blackIn(before, 36, 300, 79, 399) * 9 / 10);
    EXPECT_EQ(blackIn(after, 30, 700, 79, 739), 0);
    EXPECT_EQ(blackIn(after, 0, 0, 35, 250), 0); // the shadow away from the block
    EXPECT_EQ(blackIn(after, 150, 60, 780, 1000), blackIn(before, 150, 60, 780, 1000));
    EXPECT_EQ(scClosePageLayout(r.l), 1);
}

// Every allocation of the erasing fails in turn: the page is either the
// cleaned one or, the erasing not completed, the one it was; never one
// without the shadow's object and without its content.
TEST_F(ScCreaseEraseTest, EveryAllocationFailureKeepsTheObject)
{
    PictureHandle page(AllocTPicture(1100, 1700));
    (void)rastSetImageDPI(page.get(), 100, 100);
    text(page.get(), 100, 60, 780, 1040);
    text(page.get(), 920, 60, 1600, 1040);
    const BitModel cleaned = modelOf(page.get());
    fill(page.get(), 840, 30, 859, 1069);
    const BitModel before = modelOf(page.get());
    const size_t blocks = heapBlockCount(ToolboxHeapHandle());
    bool completed = false;
    int failures = 0;
    for (long n = 1; n < 400 && !completed; ++n) {
        PictureHandle copy(CopyTPicture(page.get()));
        scPageLayout* l = scOpenPageLayout(copy.get(), 0);
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(detect_crease(l, 1), 1);
        heapFailNthAllocation(n);
        (void)clean_crease_objects(l);
        heapFailNthAllocation(0);
        const BitModel now = modelOf(copy.get());
        if (now == cleaned) {
            completed = true;
        } else {
            ++failures;
            EXPECT_EQ(now, before) << n;
        }
        EXPECT_EQ(scClosePageLayout(l), 1);
        EXPECT_EQ(modelOf(copy.get()), completed ? cleaned : before) << n;
        EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), blocks) << n;
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 2);
}
