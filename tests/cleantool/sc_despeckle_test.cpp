// The cleaning entry on drawn scans: a 17 x 12 inch spread with a gutter
// shadow, pages skewed each its own way and speckles, comes back split at
// the gutter, each page straight (measured again by the skew finder), the
// shadow and the speckles gone and the text kept; the second picture holds
// the deskewed page before cleaning; mode 8 neither deskews nor splits and
// takes the text rows away. Two straight pages go back pixel for pixel;
// from 13 inches in the 10 to 15 inch class a spread is one page; a stray
// parameter file in the working folder changes nothing.
#include "cleantool/sc_despeckle.h"

#include "cleantool/sc_deskew.h"
#include "cleantool/skewed_page.h"
#include "cr2vlib/vr_error.h"
#include "raster/picture/bit_model.h"
#include "raster/picture/picture_handle.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/toolbox_fixture.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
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

// A spread of two pages of text at 100 dpi, each `page` columns wide and
// rows - 100 tall, skewed each its own way, with a gutter shadow 20 wide
// between them; the page is 2 page + 100 wide. `letters` receives the
// spread's drawn letters.
struct Spread {
    uint32_t rows;
    int32_t page;
    double leftSkew, rightSkew;
};

PictureHandle spreadOf(const Spread& s, BitModel* letters)
{
    const uint32_t columns = uint32_t(2 * s.page + 100);
    PictureHandle p(AllocTPicture(s.rows, columns));
    (void)rastSetImageDPI(p.get(), 100, 100);
    const SkewedPage left{s.rows - 100, uint32_t(s.page), 100, s.leftSkew, 12, true, false, 0, 54};
    const SkewedPage right{
        s.rows - 100, uint32_t(s.page), 100, s.rightSkew, 12, true, false, 0, 55};
    PictureHandle a(makeSkewedPage(left)), b(makeSkewedPage(right));
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    *letters = BitModel(s.rows, columns);
    const std::vector<int32_t> ra = pictureRuns(a.get()), rb = pictureRuns(b.get());
    const auto put = [&](const std::vector<int32_t>& runs, int32_t dx) {
        for (size_t i = 0; i < runs.size(); i += 3) {
            fill(p.get(), runs[i + 1] + dx, runs[i] + 50, runs[i + 2] - 1 + dx, runs[i] + 50);
            for (int32_t x = runs[i + 1]; x < runs[i + 2]; ++x)
                letters->at(uint32_t(x + dx), uint32_t(runs[i] + 50)) = 1;
        }
    };
    put(ra, 20);
    put(rb, s.page + 80);
    fill(p.get(), s.page + 40, 40, s.page + 59, int32_t(s.rows) - 41); // the gutter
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

// Two straight pages are split and put back exactly where they were: every
// pixel kept is a letter at its drawn place (a page moved by one pixel
// would leave most of its letters beside their places), the gutter goes,
// and the second picture holds every letter in place.
TEST_F(ScDespeckleTest, StraightPagesGoBackAtTheirPlaces)
{
    BitModel letters(1, 1);
    PictureHandle page = spreadOf({1200, 800, 0.0, 0.0}, &letters);
    PictureHandle second(AllocSameTPicture(page.get()));
    ASSERT_NE(second, nullptr);
    TPicture* result = Despeckle(page.get(), second.get(), 0);
    ASSERT_EQ(result, page.get());
    const BitModel kept = modelOf(page.get()), before = modelOf(second.get());
    int64_t drawn = 0, held = 0, stray = 0, inSecond = 0;
    for (size_t i = 0; i < kept.px.size(); ++i) {
        drawn += letters.px[i];
        held += kept.px[i] & letters.px[i];
        stray += kept.px[i] & !letters.px[i];
        inSecond += before.px[i] & letters.px[i];
    }
    EXPECT_EQ(stray, 0);
    EXPECT_GT(double(held), 0.97 * double(drawn));
    EXPECT_EQ(inSecond, drawn);
    EXPECT_EQ(black(page.get(), 845, 0, 854, 1199), 0);
}

// The two-page search in the 10 to 15 inch class runs only below 13 inches:
// a 12.9 inch spread is split and each page straightened on its own; a
// 14 inch one is turned as one page, so one of its pages stays skewed.
TEST_F(ScDespeckleTest, SpreadOfThirteenInchesAndMoreIsOnePage)
{
    struct Case {
        const char* name;
        int32_t page;
        bool split;
    };
    const Case cases[] = {{"12.9 inches", 595, true}, {"14 inches", 650, false}};
    for (const Case& c : cases) {
        BitModel letters(1, 1);
        PictureHandle page = spreadOf({1100, c.page, 0.02, -0.015}, &letters);
        TPicture* result = Despeckle(page.get(), nullptr, 0);
        ASSERT_NE(result, nullptr) << c.name;
        replacedBy(page, result); // a new picture from 14 inches on
        const int32_t gutter = c.page + 40;
        const double left = skewOf(page.get(), 0, 0, gutter - 1, 1099);
        const double right = skewOf(page.get(), gutter + 20, 0, 2 * c.page + 99, 1099);
        if (c.split) {
            EXPECT_NEAR(left, 0.0, 0.004) << c.name;
            EXPECT_NEAR(right, 0.0, 0.004) << c.name;
        } else {
            EXPECT_GT(std::max(std::fabs(left), std::fabs(right)), 0.01) << c.name;
        }
    }
}

// The cleaning reads no parameters from the working folder and writes
// nothing there: a stray parameter file beside the page changes nothing,
// and no picture or trace is left behind.
TEST_F(ScDespeckleTest, WorkingFolderIsNeitherReadNorWritten)
{
    const std::filesystem::path home = std::filesystem::current_path();
    BitModel results[2];
    for (int stray = 0; stray < 2; ++stray) {
        ScratchFolder work;
        if (stray) {
            std::ofstream cfg(work / "~odel.cfg");
            cfg << "lthresh 0\nlinetol 0\nminside 1\nmpratio 1000\nnoise 1\n0 0 0 0 0 0\n";
        }
        PictureHandle page(makeSkewedPage({600, 500, 100, 0.02, 12, true, false, 2, 56}));
        ASSERT_NE(page, nullptr);
        for (int32_t k = 0; k < 8; ++k)
            fill(page.get(), 20 + 55 * k, 10, 21 + 55 * k, 11);
        std::filesystem::current_path(work.path());
        TPicture* result = Despeckle(page.get(), nullptr, 0);
        std::filesystem::current_path(home);
        ASSERT_EQ(result, page.get());
        results[stray] = modelOf(page.get());
        EXPECT_EQ(black(page.get(), 0, 0, 499, 20), 0); // the specks went
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(work.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, stray ? std::vector<std::string>{"~odel.cfg"} : std::vector<std::string>{});
    }
    EXPECT_EQ(results[0], results[1]);
}
