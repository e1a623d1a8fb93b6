// The cleaning entry on drawn scans: a 17 x 12 inch spread with a gutter
// shadow, pages skewed each its own way and speckles, comes back split at
// the gutter, each page straight (measured again by the skew finder), the
// shadow and the speckles gone and the text kept; the second picture holds
// the deskewed page before cleaning; mode 8 neither deskews nor splits and
// takes the text rows away.
#include "cleantool/sc_despeckle.h"

#include "cleantool/sc_deskew.h"
#include "cleantool/skewed_page.h"
#include "cr2vlib/vr_error.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/toolbox_fixture.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

void fill(TPicture* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    for (int32_t y = y1; y <= y2; ++y)
        ASSERT_EQ(FillSpanTPicture(p, uint32_t(y), uint32_t(x1), uint32_t(x2), 1), 1);
}

int64_t black(const TPicture* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    int64_t n = 0;
    const std::vector<int32_t> runs = pictureRuns(p);
    for (size_t i = 0; i < runs.size(); i += 3) {
        if (runs[i] < y1 || runs[i] > y2)
            continue;
        n += std::max(0, std::min(runs[i + 2] - 1, x2) - std::max(runs[i + 1], x1) + 1);
    }
    return n;
}

// The skew of a window of a picture.
double skewOf(const TPicture* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    PictureHandle w(AllocTPicture(uint32_t(y2 - y1 + 1), uint32_t(x2 - x1 + 1)));
    (void)rastSetImageDPI(w.get(), 100, 100);
    const std::vector<int32_t> runs = pictureRuns(p);
    for (size_t i = 0; i < runs.size(); i += 3) {
        if (runs[i] < y1 || runs[i] > y2)
            continue;
        const int32_t a = std::max(runs[i + 1], x1), b = std::min(runs[i + 2] - 1, x2);
        if (a <= b)
            EXPECT_EQ(FillSpanTPicture(w.get(), uint32_t(runs[i] - y1), uint32_t(a - x1),
                                       uint32_t(b - x1), 1),
                      1);
    }
    double angle = 1;
    EXPECT_EQ(scMeasureSkew(w.get(), &angle), 1);
    return angle;
}

// The spread: two 800 x 1100 pages of text at 100 dpi, the left one skewed
// by 0.02, the right one by -0.015, a gutter shadow between them and
// speckles in both margins.
PictureHandle spread(int64_t* letters)
{
    PictureHandle p(AllocTPicture(1200, 1700));
    (void)rastSetImageDPI(p.get(), 100, 100);
    const SkewedPage left{1100, 800, 100, 0.02, 12, true, false, 0, 51};
    const SkewedPage right{1100, 800, 100, -0.015, 12, true, false, 0, 52};
    PictureHandle a(makeSkewedPage(left)), b(makeSkewedPage(right));
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    *letters = black(a.get(), 0, 0, 799, 1099) + black(b.get(), 0, 0, 799, 1099);
    const std::vector<int32_t> ra = pictureRuns(a.get()), rb = pictureRuns(b.get());
    for (size_t i = 0; i < ra.size(); i += 3)
        fill(p.get(), ra[i + 1] + 20, ra[i] + 50, ra[i + 2] - 1 + 20, ra[i] + 50);
    for (size_t i = 0; i < rb.size(); i += 3)
        fill(p.get(), rb[i + 1] + 880, rb[i] + 50, rb[i + 2] - 1 + 880, rb[i] + 50);
    fill(p.get(), 840, 40, 859, 1159); // the gutter
    for (int32_t k = 0; k < 12; ++k) {
        fill(p.get(), 30 + 60 * k, 15, 30 + 60 * k, 15);
        fill(p.get(), 900 + 60 * k, 1185, 901 + 60 * k, 1186);
    }
    return p;
}

} // namespace

class ScDespeckleTest : public ToolboxTest {
protected:
    ScratchFolder logs;
    void SetUp() override
    {
        ToolboxTest::SetUp();
        vrSetErrorLogFolder(logs.path());
    }
    void TearDown() override
    {
        vrSetErrorLogFolder({});
        ToolboxTest::TearDown();
    }
};

TEST_F(ScDespeckleTest, SpreadIsSplitAtTheGutterAndEachPageStraightened)
{
    int64_t letters = 0;
    PictureHandle page = spread(&letters);
    PictureHandle second(AllocSameTPicture(page.get()));
    ASSERT_NE(second, nullptr);
    TPicture* result = Despeckle(page.get(), second.get(), 0);
    ASSERT_NE(result, nullptr);
    replacedBy(page, result);
    // The shadow and the speckles are gone, the text is kept.
    EXPECT_EQ(black(page.get(), 845, 0, 854, 1199), 0);
    EXPECT_EQ(black(page.get(), 0, 0, 1699, 25), 0);
    EXPECT_EQ(black(page.get(), 0, 1175, 1699, 1199), 0);
    const int64_t kept = black(page.get(), 0, 0, 1699, 1199);
    EXPECT_NEAR(double(kept), double(letters), 0.03 * double(letters));
    // Each page on its own is straight.
    EXPECT_NEAR(skewOf(page.get(), 0, 0, 839, 1199), 0.0, 0.004);
    EXPECT_NEAR(skewOf(page.get(), 860, 0, 1699, 1199), 0.0, 0.004);
    // The second picture holds the pages deskewed but not cleaned: the
    // speckles are still there.
    EXPECT_GT(black(second.get(), 0, 0, 1699, 1199), kept);
}

// Mode 8: no deskew, no split; the final step takes the rows' letters away.
TEST_F(ScDespeckleTest, NoDeskewModeErasesTheTextRows)
{
    PictureHandle page(makeSkewedPage({1100, 850, 100, 0.0, 12, true, false, 0, 53}));
    ASSERT_NE(page, nullptr);
    fill(page.get(), 100, 1050, 699, 1051); // a rule, not a row
    TPicture* result = Despeckle(page.get(), nullptr, SC_MODE_NO_DESKEW);
    ASSERT_EQ(result, page.get());
    EXPECT_EQ(black(page.get(), 0, 0, 849, 1040), 0);
    EXPECT_EQ(black(page.get(), 100, 1050, 699, 1051), 1200);
    EXPECT_EQ(Despeckle(nullptr, nullptr, 0), nullptr);
}
