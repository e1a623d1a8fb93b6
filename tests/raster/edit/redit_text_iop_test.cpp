// The text pick: the page cleaning splits the text rows off the image and
// they become the pick, while long ruled lines stay in the image. The
// letters and the lines are drawn apart, so each is its own model.
#include "tests/raster/edit/redit_edit_support.h"

#include "raster/picture/toolbox_memory.h"
#include "tests/cleantool/skewed_page.h"

namespace {

struct TextPage {
    BitModel letters, lines, page;
};

// Rows of letters at 100 dpi with a rule across the top margin and one
// down the left margin, clear of the letters.
TextPage drawTextPage(uint32_t rows, uint32_t columns, uint32_t seed)
{
    TextPage t{BitModel(rows, columns), BitModel(rows, columns), BitModel(rows, columns)};
    EXPECT_EQ(ToolboxHeapBegin(), 1);
    PictureHandle text(makeSkewedPage({rows, columns, 100, 0.0, 12, true, false, 0, seed}));
    ToolboxHeapEnd();
    EXPECT_NE(text, nullptr);
    t.letters = modelFromPicture(text.get());
    fillRect(t.lines, 40, 30, columns - 40, 32);
    fillRect(t.lines, 30, 60, 32, rows - 40);
    t.page = orModels(t.letters, t.lines);
    return t;
}

class ReditTextIop : public ReditEditTest {
protected:
    TextPage t;
    void SetUp() override
    {
        ReditEditTest::SetUp();
        ASSERT_EQ(setLayer(0), REDIT_OK);
        ASSERT_EQ(create(850, 1100, 100, 100), REDIT_OK);
        t = drawTextPage(1100, 850, 71);
        paint(t.page);
    }
};

// Both kinds of pick take the letters and leave the lines; the pick can be
// undone and done again.
TEST_F(ReditTextIop, TakesTheLettersAndLeavesTheLines)
{
    for (const int kind : {REDIT_PICK_SELECT, REDIT_PICK_CUT}) {
        SCOPED_TRACE(kind);
        openPicking(kind);
        ASSERT_EQ(run(REDIT_TEXTIOP), REDIT_OK);
        EXPECT_EQ(current(), t.lines);
        EXPECT_EQ(selection(), t.letters);
        EXPECT_EQ(reditState().pickCount, 1);
        EXPECT_EQ(reditState().lastPick, REDIT_TEXTIOP);
        ASSERT_EQ(run(REDIT_UNPICK), REDIT_OK);
        EXPECT_EQ(current(), t.page);
        EXPECT_EQ(selection(), BitModel(1100, 850));
        ASSERT_EQ(run(REDIT_UNPICK), REDIT_OK);
        EXPECT_EQ(current(), t.lines);
        EXPECT_EQ(selection(), t.letters);
        ASSERT_EQ(run(REDIT_CANCEL), REDIT_OK);
        EXPECT_EQ(current(), t.page);
    }
}

// An entity pick keeps the letters in the pick picture, not the selection.
TEST_F(ReditTextIop, EntityPickKeepsTheLettersApart)
{
    openPicking(REDIT_PICK_SHOW_ENT);
    ASSERT_EQ(run(REDIT_TEXTIOP), REDIT_OK);
    EXPECT_EQ(modelFromPicture(reditState().pickImage), t.letters);
    EXPECT_EQ(selection(), BitModel(1100, 850));
    EXPECT_EQ(current(), t.lines);
}

// Outside picking the command takes nothing.
TEST_F(ReditTextIop, DoesNothingOutsidePicking)
{
    EXPECT_EQ(run(REDIT_TEXTIOP), REDIT_OK);
    EXPECT_EQ(current(), t.page);
    EXPECT_EQ(selection(), BitModel(1100, 850));
}

// Every allocation fails in turn: a failed pick answers REDIT_E_MEMORY with
// image and selection as they were; a pick that goes through moves pixels
// from the image to the selection and makes or loses none.
TEST_F(ReditEditTest, TextPickAllocationFailuresLoseNothing)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(400, 350, 100, 100), REDIT_OK);
    const TextPage t = drawTextPage(350, 400, 72);
    paint(t.page);
    const BitModel empty(350, 400);
    int failures = 0;
    bool done = false;
    for (long n = 1; n < 1000 && !done; ++n) {
        SCOPED_TRACE(n);
        openPicking(REDIT_PICK_CUT);
        heapFailNthAllocation(n);
        const int status = run(REDIT_TEXTIOP);
        heapFailNthAllocation(0);
        const BitModel image = current(), sel = selection();
        if (status == REDIT_OK) {
            done = image == t.lines;
            for (size_t i = 0; i < image.px.size(); ++i) {
                ASSERT_EQ(image.px[i] | sel.px[i], t.page.px[i]);
                ASSERT_EQ(image.px[i] & sel.px[i], 0);
            }
        } else {
            ++failures;
            ASSERT_EQ(status, REDIT_E_MEMORY);
            ASSERT_EQ(image, t.page);
            ASSERT_EQ(sel, empty);
        }
        ASSERT_EQ(run(REDIT_CANCEL), REDIT_OK);
        ASSERT_EQ(current(), t.page);
    }
    EXPECT_TRUE(done);
    EXPECT_GT(failures, 0);
}

} // namespace
