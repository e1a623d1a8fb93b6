// Row dot cleaning: the dot mass limit against hand-computed values, the
// speck density against a brute-force count, and a row of letters with
// specks of known size among them, cleaned only when its surroundings are
// specked enough.
#include "cleantool/sc_rowdots.h"

#include "cleantool/sc_lang.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/toolbox_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

void fill(TPicture* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    for (int32_t y = y1; y <= y2; ++y)
        ASSERT_EQ(FillSpanTPicture(p, uint32_t(y), uint32_t(x1), uint32_t(x2), 1), 1);
}

struct Speck {
    const char* name;
    int32_t dx, y1, w, h;
    bool deleted; // when the row is cleaned
};

// Letters 20 x 20 (mass 400: the limit is min(0.04 x 400, 400 / 5) = 16)
// with a speck after each of the first five.
const std::vector<Speck> kSpecks = {
    {"1 x 2", 23, 108, 1, 2, true},
    {"2 x 2", 23, 108, 2, 2, true},
    {"solid 3 x 3 (ratio 75)", 23, 108, 3, 3, false},
    {"1 x 5 (a quarter of the height)", 23, 106, 1, 5, false},
    {"1 x 4", 23, 106, 1, 4, true},
};

PictureHandle specklePage()
{
    PictureHandle p(AllocTPicture(300, 500));
    (void)rastSetImageDPI(p.get(), 150, 150);
    for (int32_t k = 0; k < 12; ++k)
        fill(p.get(), 40 + 30 * k, 100, 59 + 30 * k, 119);
    for (size_t k = 0; k < kSpecks.size(); ++k) {
        const Speck& s = kSpecks[k];
        const int32_t x = 40 + 30 * int32_t(k) + s.dx;
        fill(p.get(), x, s.y1, x + s.w - 1, s.y1 + s.h - 1);
    }
    // Free specks around the row, too far from it to join it.
    for (int32_t k = 0; k < 10; ++k)
        fill(p.get(), 50 + 35 * k, 88, 50 + 35 * k, 88);
    return p;
}

scPageLayout* rowPage(TPicture* page, scRegion* region)
{
    scPageLayout* l = scOpenPageLayout(page, 0);
    if (!l)
        return nullptr;
    EXPECT_EQ(scBinObjects(l->levels, 0, 0, INT32_MAX, &l->grid), 1);
    EXPECT_EQ(find_rows(l), 1);
    EXPECT_EQ(l->rowCount, 1);
    *region = scRegion{};
    region->members = l->rowArray[0];
    region->rowCount = 1;
    l->regions = region;
    l->regionCount = 1;
    return l;
}

} // namespace

class ScRowDotsTest : public ToolboxTest {};

TEST_F(ScRowDotsTest, DotMassLimit)
{
    struct Case {
        int32_t charMass, dots;
        int64_t dotSum;
        int32_t largest;
        bool english;
        int32_t dpi, expected;
    };
    const Case cases[] = {
        {200, 0, 0, 0, false, 300, 8},
        // (8 + ((60 - 30) / 2) / 2) / 2 = (8 + 7) / 2 = 7.
        {200, 3, 60, 30, true, 300, 7},
        {200, 3, 60, 30, false, 300, 8}, // not Latin: 0.04 C alone
        {200, 1, 30, 30, true, 300, 8},  // fewer than 2 dots
        {10000, 0, 0, 0, false, 300, 78},
        {10000, 0, 0, 0, false, 600, 156},
        {10000, 0, 0, 0, false, 50, 78},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scDotMassLimit(c.charMass, c.dots, c.dotSum, c.largest, c.english, c.dpi),
                  c.expected)
            << c.charMass << " " << c.dots << " " << c.dpi;
}

// The density counts the free objects under 12 pixels wholly inside the
// row's box widened by two thirds of its smaller side, per 100,000 pixels
// of the widening (coordinate differences), and is kept in the row.
TEST_F(ScRowDotsTest, SpeckDensityAgainstABruteForceCount)
{
    PictureHandle page = specklePage();
    scRegion region;
    scPageLayout* l = rowPage(page.get(), &region);
    ASSERT_NE(l, nullptr);
    scRow* row = l->rowArray[0];
    const scObject b = row->box;
    const int32_t m = 2 * std::min(b.ymax - b.ymin, b.xmax - b.xmin) / 3;
    const int32_t wx1 = std::max(b.xmin - m, 0), wx2 = std::min(b.xmax + m, l->columns - 1);
    const int32_t wy1 = std::max(b.ymin - m, 0), wy2 = std::min(b.ymax + m, l->rows - 1);
    int32_t count = 0;
    for (int32_t i = 0; i < l->objectCount; ++i) {
        const scObject* o = l->objectArray[i];
        count += o->type == 0 && o->xmin >= wx1 && o->xmax <= wx2 && o->ymin >= wy1 &&
                 o->ymax <= wy2 && o->mass < 12;
    }
    EXPECT_EQ(count, 10);
    const int32_t area = (wy2 - wy1) * (wx2 - wx1) - (b.xmax - b.xmin) * (b.ymax - b.ymin);
    int32_t small = -1, a = -1;
    EXPECT_EQ(row_rho(l, row, &small, &a), count * 100000 / area);
    EXPECT_EQ(small, count);
    EXPECT_EQ(a, area);
    EXPECT_EQ(row->speckDensity, count * 100000 / area + 1);
    small = -1;
    EXPECT_EQ(row_rho(l, row, &small, &a), count * 100000 / area); // from the cache
    EXPECT_EQ(small, -1);
    EXPECT_EQ(scClosePageLayout(l), 1);
}

// A row of density 29 is left alone; at 30 its light specks go, but not a
// solid speck (ratio 75) nor one a quarter of the character height tall.
TEST_F(ScRowDotsTest, SpeckedRowsLoseTheirSpecks)
{
    for (const int32_t rho : {29, 30}) {
        PictureHandle page = specklePage();
        scRegion region;
        scPageLayout* l = rowPage(page.get(), &region);
        ASSERT_NE(l, nullptr);
        scRow* row = l->rowArray[0];
        ASSERT_EQ(row->memberCount, 12 + int32_t(kSpecks.size()));
        ASSERT_EQ(row->charHeight, 20);
        row->speckDensity = rho + 1;
        clean_rows(l);
        EXPECT_EQ(row->memberCount, 12 + int32_t(kSpecks.size())); // the count stays
        std::vector<const scObject*> listed;
        for (const scObject* o = row->members; o; o = o->next)
            listed.push_back(o);
        for (size_t k = 0; k < kSpecks.size(); ++k) {
            const Speck& s = kSpecks[k];
            const int32_t x = 40 + 30 * int32_t(k) + s.dx;
            const scObject* found = nullptr;
            for (int32_t i = 0; i < l->objectCount; ++i)
                if (l->objectArray[i]->xmin == x && l->objectArray[i]->ymin == s.y1)
                    found = l->objectArray[i];
            ASSERT_NE(found, nullptr) << s.name;
            const bool deleted = rho >= SC_ROW_SPECKED && s.deleted;
            EXPECT_EQ(found->type, deleted ? SC_TYPE_DELETED : SC_TYPE_ROW) << s.name << rho;
            EXPECT_EQ(std::count(listed.begin(), listed.end(), found), deleted ? 0 : 1)
                << s.name << rho;
        }
        EXPECT_EQ(scClosePageLayout(l), 1);
    }
}
