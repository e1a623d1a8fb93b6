// Page layout analysis and final erase on drawn 8.5 x 11 inch pages at
// 100 dpi, against a naive bit model of what must stay: text rows, rules
// and frames stay, speckles of known size and position go; the margin-only
// and text modes; a photograph protecting what lies inside it; rules
// hugging the text beyond the margin; no margins on a narrow page.
#include "cleantool/sc_layout.h"

#include "cleantool/skewed_page.h"
#include "raster/picture/bit_model.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/toolbox_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Page {
    PictureHandle picture;
    BitModel keep; // what must stay
    BitModel drawn;
};

void fillBoth(Page& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool keep)
{
    for (int32_t y = y1; y <= y2; ++y) {
        ASSERT_EQ(FillSpanTPicture(p.picture.get(), uint32_t(y), uint32_t(x1), uint32_t(x2), 1), 1);
        for (int32_t x = x1; x <= x2; ++x) {
            p.drawn.at(uint32_t(x), uint32_t(y)) = 1;
            if (keep)
                p.keep.at(uint32_t(x), uint32_t(y)) = 1;
        }
    }
}

// Text rows of 8 x 12 letters in words, paragraphs 5 rows tall.
void drawText(Page& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    for (int32_t y = y1, row = 0; y + 11 <= y2; y += row % 5 == 4 ? 48 : 24, ++row)
        for (int32_t x = x1, k = 0; x + 7 <= x2; x += k % 5 == 4 ? 20 : 11, ++k)
            fillBoth(p, x, y, x + 7, y + 11, true);
}

Page blankPage()
{
    Page p{PictureHandle(AllocTPicture(1100, 850)), BitModel(1100, 850), BitModel(1100, 850)};
    (void)rastSetImageDPI(p.picture.get(), 100, 100);
    return p;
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

// The first few pixels where the page differs from the model.
std::string differences(const BitModel& a, const BitModel& b)
{
    std::string out;
    int n = 0;
    for (uint32_t y = 0; y < a.rows && n < 8; ++y)
        for (uint32_t x = 0; x < a.columns && n < 8; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                out += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                ++n;
            }
    return out;
}

int analyse(Page& p, int32_t mode)
{
    scPageLayout* l = scOpenPageLayout(p.picture.get(), mode);
    EXPECT_NE(l, nullptr);
    if (!l)
        return 0;
    const int result = scAnalysePage(l, p.picture.get(), 1);
    EXPECT_EQ(scClosePageLayout(l), 1);
    return result;
}

// Speckles: single pixels and 2 x 2 specks in the margins and between the
// paragraphs, and a cluster of 40 tiny specks in one cell.
void drawSpecks(Page& p, bool keep)
{
    const int32_t spots[][2] = {{20, 20},   {800, 40},  {30, 600},  {820, 900}, {400, 1080},
                                {300, 228}, {500, 348}, {650, 470}, {120, 950}, {700, 1050}};
    for (const auto& s : spots)
        fillBoth(p, s[0], s[1], s[0] + (s[0] % 2), s[1] + (s[0] % 2), keep);
    for (int32_t k = 0; k < 40; ++k)
        fillBoth(p, 40 + 4 * (k % 8), 1020 + 4 * (k / 8), 40 + 4 * (k % 8), 1020 + 4 * (k / 8),
                 keep);
}

} // namespace

class ScLayoutTest : public ToolboxTest {};

// Text and a rule stay; every speckle goes.
TEST_F(ScLayoutTest, SpecklesGoTextAndRulesStay)
{
    Page p = blankPage();
    drawText(p, 100, 100, 750, 900);
    fillBoth(p, 100, 222, 749, 223, true); // a rule between two paragraphs
    drawSpecks(p, false);
    ASSERT_EQ(analyse(p, 0), 1);
    const BitModel after = modelOf(p.picture.get());
    EXPECT_EQ(after, p.keep) << differences(after, p.keep);
}

// The modes, on the same page: margin-only keeps what lies inside the
// text's area; text extraction keeps only the letters; no-deskew erases the
// letters and keeps the rest.
TEST_F(ScLayoutTest, Modes)
{
    struct Case {
        const char* name;
        int32_t mode;
    };
    for (const Case c :
         {Case{"margin only", SC_MODE_MARGIN_ONLY}, Case{"text extraction", SC_MODE_TEXT_EXTRACT},
          Case{"no deskew", SC_MODE_NO_DESKEW}}) {
        Page p = blankPage();
        drawText(p, 100, 100, 750, 900);
        const BitModel letters = p.keep;
        fillBoth(p, 100, 222, 749, 223, true);
        drawSpecks(p, false);
        ASSERT_EQ(analyse(p, c.mode), 1) << c.name;
        const BitModel after = modelOf(p.picture.get());
        if (c.mode == SC_MODE_TEXT_EXTRACT) {
            EXPECT_EQ(after, letters) << c.name;
        } else if (c.mode == SC_MODE_NO_DESKEW) {
            BitModel rest = p.drawn;
            for (size_t i = 0; i < rest.px.size(); ++i)
                rest.px[i] = rest.px[i] && !letters.px[i];
            EXPECT_EQ(after, rest) << c.name;
        } else {
            // Inside the text's box padded by a fiftieth of an inch
            // everything stays; outside it the specks go.
            uint32_t x1 = 850, y1 = 1100, x2 = 0, y2 = 0;
            for (uint32_t y = 0; y < 1100; ++y)
                for (uint32_t x = 0; x < 850; ++x)
                    if (letters.at(x, y)) {
                        x1 = std::min(x1, x);
                        y1 = std::min(y1, y);
                        x2 = std::max(x2, x);
                        y2 = std::max(y2, y);
                    }
            for (uint32_t y = 0; y < 1100; ++y)
                for (uint32_t x = 0; x < 850; ++x) {
                    const bool inside = x + 2 >= x1 && x <= x2 + 2 && y + 2 >= y1 && y <= y2 + 2;
                    const uint8_t expected = inside ? p.drawn.at(x, y) : p.keep.at(x, y);
                    ASSERT_EQ(after.at(x, y), expected) << c.name << " at " << x << ", " << y;
                }
        }
    }
}

TEST_F(ScLayoutTest, PageWithoutRowsLosesItsSpecks)
{
    Page p = blankPage();
    drawSpecks(p, false);
    ASSERT_EQ(analyse(p, 0), 1);
    EXPECT_EQ(modelOf(p.picture.get()), p.keep);
}

// A solid photograph of 3 x 2 inches among the text protects the specks in
// its white holes; a large open frame stays.
TEST_F(ScLayoutTest, PhotographAndFrameStay)
{
    Page p = blankPage();
    drawText(p, 100, 100, 750, 400);
    drawText(p, 100, 700, 750, 900);
    // The photograph, with two white holes holding a speck each.
    fillBoth(p, 120, 440, 419, 639, true);
    for (int32_t y = 480; y < 520; ++y)
        for (int32_t x = 150; x < 190; ++x) {
            (void)FillSpanTPicture(p.picture.get(), uint32_t(y), uint32_t(x), uint32_t(x), 0);
            p.keep.at(uint32_t(x), uint32_t(y)) = p.drawn.at(uint32_t(x), uint32_t(y)) = 0;
        }
    fillBoth(p, 170, 500, 171, 501, true);
    // An open frame 300 x 200 beside it.
    fillBoth(p, 450, 440, 749, 441, true);
    fillBoth(p, 450, 638, 749, 639, true);
    fillBoth(p, 450, 440, 451, 639, true);
    fillBoth(p, 748, 440, 749, 639, true);
    drawSpecks(p, false);
    ASSERT_EQ(analyse(p, 0), 1);
    EXPECT_EQ(modelOf(p.picture.get()), p.keep);
}

// Beyond the margin a rule 2 inches long within a sixth of an inch of the
// text stays (a header rule); the same rule farther up goes.
TEST_F(ScLayoutTest, RulesBeyondTheMargin)
{
    for (const int32_t gap : {8, 60}) {
        Page p = blankPage();
        drawText(p, 100, 200, 750, 1000);
        // The active area's top is the text's top less 2.
        const int32_t y = 200 - 2 - gap - 2;
        fillBoth(p, 300, y, 499, y + 1, gap < 100 / 6);
        ASSERT_EQ(analyse(p, 0), 1) << gap;
        EXPECT_EQ(modelOf(p.picture.get()), p.keep) << gap;
    }
}

// Every allocation fails in turn: the analysis either ends with 0 and the
// page untouched, or completes with the same result as with memory.
TEST_F(ScLayoutTest, EveryAllocationFailureLeavesThePageOrCleansIt)
{
    Page p = blankPage();
    drawText(p, 100, 100, 750, 500);
    fillBoth(p, 100, 222, 749, 223, true);
    drawSpecks(p, false);
    const size_t blocks = heapBlockCount(ToolboxHeapHandle());
    bool completed = false;
    int failures = 0;
    // Degraded passes may still complete, so every count up to the limit runs.
    for (long n = 1; n < 300; ++n) {
        PictureHandle copy(CopyTPicture(p.picture.get()));
        scPageLayout* l = scOpenPageLayout(copy.get(), 0);
        ASSERT_NE(l, nullptr);
        heapFailNthAllocation(n);
        const int result = scAnalysePage(l, copy.get(), 1);
        heapFailNthAllocation(0);
        EXPECT_EQ(scClosePageLayout(l), 1);
        const BitModel after = modelOf(copy.get());
        if (result) {
            EXPECT_EQ(after, p.keep) << n << differences(after, p.keep);
            completed = completed || after == p.keep;
        } else {
            ++failures;
            EXPECT_EQ(after, p.drawn) << n;
        }
        EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), blocks) << n;
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 5);
}

// The margins are looked for only on pages at least 7 inches on the shorter
// side: on a page of 700 columns at 100 dpi the active area shrinks to the
// text and a rule 60 pixels above the text goes; on one of 699 the area
// stays the whole page and the rule stays with it.
TEST_F(ScLayoutTest, PageNarrowerThanSevenInchesKeepsItsActiveArea)
{
    for (const uint32_t columns : {700u, 699u}) {
        Page p{PictureHandle(AllocTPicture(1100, columns)), BitModel(1100, columns),
               BitModel(1100, columns)};
        (void)rastSetImageDPI(p.picture.get(), 100, 100);
        drawText(p, 100, 200, 600, 1000);
        const bool narrow = columns < 700;
        fillBoth(p, 300, 136, 499, 137, narrow);
        ASSERT_EQ(analyse(p, 0), 1) << columns;
        const BitModel after = modelOf(p.picture.get());
        EXPECT_EQ(after, p.keep) << columns << differences(after, p.keep);
    }
}
