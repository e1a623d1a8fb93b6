// The automatic deskew command on the interpreter's current image: a page
// drawn at a known skew comes back straight (measured again by the
// cleaning library), an open selection is turned with the page, and a
// failure at any allocation keeps the image as it was.
#include "tests/raster/edit/redit_test_support.h"

#include "cleantool/sc_deskew.h"
#include "platform/heap.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"
#include "tests/cleantool/skewed_page.h"

#include <cmath>

namespace {

const SkewedPage kPage{600, 800, 150, 0.03, 15, true, false, 0, 21};

class ReditClean : public ReditTest {
protected:
    static void drawPage()
    {
        ASSERT_EQ(setLayer(0), REDIT_OK);
        ASSERT_EQ(create(kPage.columns, kPage.rows, kPage.dpi, kPage.dpi), REDIT_OK);
        // Drawn apart and ORed in: the current image records undo.
        ASSERT_EQ(ToolboxHeapBegin(), 1);
        PictureHandle page(makeSkewedPage(kPage));
        ToolboxHeapEnd();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(rastOrImage(reditState().curImage, page.get(), 0));
    }
};

// The skew left in the current image, measured on a copy.
double residualSkew()
{
    EXPECT_EQ(ToolboxHeapBegin(), 1);
    PictureHandle copy(CopyTPicture(reditState().curImage));
    double angle = 1;
    EXPECT_NE(Deskew(copy.get(), &angle), nullptr);
    ToolboxHeapEnd();
    return angle;
}

int64_t blackPixels(const BitModel& m)
{
    int64_t n = 0;
    for (const uint8_t p : m.px)
        n += p;
    return n;
}

TEST_F(ReditClean, AutoDeskewStraightensTheImage)
{
    drawPage();
    const int64_t before = blackPixels(current());
    EXPECT_GT(std::fabs(residualSkew()), 0.02);
    ASSERT_EQ(RasterEdit(REDIT_AUTODESKEW, nullptr), REDIT_OK);
    EXPECT_NEAR(residualSkew(), 0.0, 0.004);
    const RasterEditState& st = reditState();
    EXPECT_TRUE(TPictureRecordsUndo(st.curImage));
    EXPECT_EQ(st.selMode, REDIT_SELMODE_ADD);
    EXPECT_EQ(st.pickCount, 1);
    EXPECT_EQ(blackPixels(modelFromPicture(st.selImage)), 0);
    // A turn by 0.03 rad moves pixels, it does not make or lose ink.
    EXPECT_NEAR(double(blackPixels(current())), double(before), 0.02 * double(before));
    const reditStatus s = status();
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
}

// Pixels picked into the selection go back to the image and are turned with
// it: the result is the one of the same page without a pick.
TEST_F(ReditClean, AutoDeskewTurnsAnOpenSelectionWithThePage)
{
    drawPage();
    ASSERT_EQ(RasterEdit(REDIT_AUTODESKEW, nullptr), REDIT_OK);
    const BitModel plain = current();
    reditResetState();
    drawPage();
    pickWindow(100, 100, 400, 300, 0);
    ASSERT_EQ(RasterEdit(REDIT_AUTODESKEW, nullptr), REDIT_OK);
    EXPECT_EQ(reditState().picking, 0);
    EXPECT_EQ(current(), plain);
    EXPECT_EQ(blackPixels(modelFromPicture(reditState().selImage)), 0);
}

TEST_F(ReditClean, AutoDeskewWithoutAnImageDoesNothing)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    EXPECT_EQ(reditState().curImage, nullptr);
    EXPECT_EQ(RasterEdit(REDIT_AUTODESKEW, nullptr), REDIT_OK);
    EXPECT_EQ(reditState().curImage, nullptr);
}

// Without a current image every cleaning command answers 0 and makes no
// image and no selection.
TEST_F(ReditClean, EveryCleaningWithoutAnImageDoesNothing)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    reditClean clean{0};
    const struct {
        int command;
        void* handle;
    } cases[] = {{REDIT_AUTODESKEW, nullptr},
                 {REDIT_AUTOCLEAN, &clean},
                 {REDIT_AUTOCLEANIOP, &clean},
                 {REDIT_TEXT_EXTRACT, nullptr}};
    for (const auto& c : cases) {
        EXPECT_EQ(RasterEdit(c.command, c.handle), REDIT_OK) << c.command;
        EXPECT_EQ(reditState().curImage, nullptr) << c.command;
        EXPECT_EQ(reditState().pickCount, 0) << c.command;
    }
}

// Every allocation fails in turn: the command either succeeds or answers
// REDIT_E_MEMORY with the image kept as it was; the interpreter is never
// released and the image never dropped.
TEST_F(ReditClean, EveryAllocationFailureKeepsTheImage)
{
    drawPage();
    const BitModel before = current();
    bool done = false;
    int failures = 0;
    for (long n = 1; n < 2000 && !done; ++n) {
        heapFailNthAllocation(n);
        const int status = RasterEdit(REDIT_AUTODESKEW, nullptr);
        heapFailNthAllocation(0);
        ASSERT_NE(reditState().curImage, nullptr) << n;
        EXPECT_FALSE(reditState().released) << n;
        if (status == REDIT_OK) {
            done = true;
        } else {
            ++failures;
            EXPECT_EQ(status, REDIT_E_MEMORY) << n;
            EXPECT_EQ(current(), before) << n;
        }
    }
    EXPECT_TRUE(done);
    EXPECT_GT(failures, 10);
    EXPECT_NEAR(residualSkew(), 0.0, 0.004);
}

// A straight text page at 100 dpi with speckles in its margins and between
// its paragraphs, drawn into the current image; the letters and the
// speckles as models.
struct SpeckledPage {
    BitModel letters, specks;
};

SpeckledPage drawSpeckledPage()
{
    SpeckledPage s{BitModel(1100, 850), BitModel(1100, 850)};
    EXPECT_EQ(ToolboxHeapBegin(), 1);
    PictureHandle page(makeSkewedPage({1100, 850, 100, 0.0, 12, true, false, 0, 61}));
    ToolboxHeapEnd();
    EXPECT_NE(page, nullptr);
    s.letters = modelFromPicture(page.get());
    const uint32_t spots[][2] = {{20, 20}, {800, 40}, {30, 600}, {820, 900}, {400, 1080}};
    for (const auto& p : spots)
        s.specks.at(p[0], p[1]) = 1;
    PictureHandle specks(pictureFromModel(s.specks));
    EXPECT_TRUE(rastOrImage(reditState().curImage, page.get(), 0));
    EXPECT_TRUE(rastOrImage(reditState().curImage, specks.get(), 0));
    return s;
}

} // namespace

class ReditCleanPage : public ReditTest {
protected:
    SpeckledPage page;
    void SetUp() override
    {
        ReditTest::SetUp();
        ASSERT_EQ(setLayer(0), REDIT_OK);
        ASSERT_EQ(create(850, 1100, 100, 100), REDIT_OK);
        page = drawSpeckledPage();
    }
    BitModel selection() const { return modelFromPicture(reditState().selImage); }
};

// The speckles go, the text stays, nothing is left selected.
TEST_F(ReditCleanPage, AutoCleanRemovesTheSpeckles)
{
    reditClean clean{0};
    ASSERT_EQ(RasterEdit(REDIT_AUTOCLEAN, &clean), REDIT_OK);
    EXPECT_EQ(current(), page.letters);
    EXPECT_EQ(selection(), BitModel(1100, 850));
    EXPECT_EQ(reditState().pickCount, 1);
    EXPECT_EQ(reditState().selMode, REDIT_SELMODE_ADD);
}

// The removed pixels are the selection: a cancel puts them back, an erase
// deletes them for good.
TEST_F(ReditCleanPage, AutoCleanIopLeavesTheSpecklesSelected)
{
    BitModel original = page.letters;
    for (size_t i = 0; i < original.px.size(); ++i)
        original.px[i] |= page.specks.px[i];
    reditClean clean{0};
    ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), REDIT_OK);
    ASSERT_EQ(RasterEdit(REDIT_AUTOCLEANIOP, &clean), REDIT_OK);
    EXPECT_EQ(current(), page.letters);
    EXPECT_EQ(selection(), page.specks);
    ASSERT_EQ(RasterEdit(REDIT_CANCEL, nullptr), REDIT_OK);
    EXPECT_EQ(current(), original);

    ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), REDIT_OK);
    ASSERT_EQ(RasterEdit(REDIT_AUTOCLEANIOP, &clean), REDIT_OK);
    ASSERT_EQ(RasterEdit(REDIT_ERASE, nullptr), REDIT_OK);
    EXPECT_EQ(current(), page.letters);
}

// Text extraction keeps the letters whatever mode is asked for; the rest is
// selected.
TEST_F(ReditCleanPage, TextExtractKeepsOnlyTheLetters)
{
    ASSERT_EQ(RasterEdit(REDIT_TEXT_EXTRACT, nullptr), REDIT_OK);
    EXPECT_EQ(current(), page.letters);
    EXPECT_EQ(selection(), page.specks);
}

// Every allocation of a cleaning fails in turn: the image keeps every letter
// and gains nothing, whatever the cleaning managed to remove.
TEST_F(ReditClean, EveryAllocationFailureOfACleaningKeepsTheLetters)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(400, 350, 100, 100), REDIT_OK);
    ASSERT_EQ(ToolboxHeapBegin(), 1);
    PictureHandle text(makeSkewedPage({350, 400, 100, 0.0, 12, true, false, 0, 62}));
    ToolboxHeapEnd();
    ASSERT_NE(text, nullptr);
    const BitModel letters = modelFromPicture(text.get());
    BitModel specks(350, 400);
    for (uint32_t k = 0; k < 6; ++k)
        specks.at(10 + 60 * k, 8) = 1;
    PictureHandle s(pictureFromModel(specks));
    ASSERT_TRUE(rastOrImage(reditState().curImage, text.get(), 0));
    ASSERT_TRUE(rastOrImage(reditState().curImage, s.get(), 0));
    const BitModel original = current();
    reditClean clean{0};
    int failures = 0;
    for (long n = 1; n < 400; ++n) {
        PictureHandle before(CopyTPicture(reditState().curImage));
        heapFailNthAllocation(n);
        const int status = RasterEdit(REDIT_AUTOCLEAN, &clean);
        heapFailNthAllocation(0);
        failures += status != REDIT_OK;
        ASSERT_NE(reditState().curImage, nullptr) << n;
        const BitModel now = current();
        for (size_t i = 0; i < now.px.size(); ++i) {
            ASSERT_GE(now.px[i], letters.px[i]) << n;  // no letter lost
            ASSERT_LE(now.px[i], original.px[i]) << n; // nothing gained
        }
        // Back to the speckled page for the next count.
        (void)rastClearImage(reditState().curImage);
        ASSERT_TRUE(rastOrImage(reditState().curImage, before.get(), 0));
    }
    EXPECT_GT(failures, 0);
}
