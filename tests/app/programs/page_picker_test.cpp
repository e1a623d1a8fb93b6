// The page choice, driven offscreen with Qt Test events, and the PDF page
// chooser with the choice given in-process.
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/programs/vellpick.h"
#include "tests/app/programs/programs_fixture.h"

using namespace programs_test;

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this hook up by its exact C name and reads one `leak:` pattern per line;
    // a leak whose stack passes through a matching module is left out of its report.
    return "leak:libfontconfig.so\n";
}

namespace {

// Answers run from 1 to 3, so list row r stands for answer r + 1. Page 2 has a null picture, so
// the dialogs below also have to show and choose an entry without one.
std::vector<PageChoice> threePages()
{
    std::vector<PageChoice> choices;
    for (int p = 1; p <= 3; ++p) {
        QImage picture(40, 60, QImage::Format_RGB32);
        picture.fill(Qt::white);
        choices.push_back({p, PageLabel(p), p == 2 ? QImage() : picture});
    }
    return choices;
}

class PagePicker : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }
};

// The rectangle is in the viewport's coordinates, so a click at this point must be sent to
// `list()->viewport()`, not to the list itself. Rows count from 0, and the dialog has to be shown
// first for the layout to be settled.
QPoint centreOf(const PagePickerDialog& dialog, int row)
{
    return dialog.list()->visualItemRect(dialog.list()->item(row)).center();
}

TEST_F(PagePicker, ClickAndOkChoosesThePage)
{
    PagePickerDialog dialog(QStringLiteral("pick"), threePages());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Row 1 is page 2, the entry without a picture. The test events are delivered before each call
    // returns, so the result can be read without `exec()`.
    QTest::mouseClick(dialog.list()->viewport(), Qt::LeftButton, {}, centreOf(dialog, 1));
    QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenAnswer(), 2);
}

TEST_F(PagePicker, KeysChooseThePage)
{
    PagePickerDialog dialog(QStringLiteral("pick"), threePages());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.list()->setFocus();
    // End moves to the last row, page 3, and Return in the list has to accept the dialog without
    // the OK button.
    QTest::keyClick(dialog.list(), Qt::Key_End);
    QTest::keyClick(dialog.list(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenAnswer(), 3);
}

TEST_F(PagePicker, DoubleClickChoosesThePage)
{
    PagePickerDialog dialog(QStringLiteral("pick"), threePages());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint at = centreOf(dialog, 1);
    QTest::mouseClick(dialog.list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dialog.list()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenAnswer(), 2);
}

TEST_F(PagePicker, CancelAndEscapeChooseNothing)
{
    // Row 2 is selected before the dialog is left, so the 0 below shows that rejecting drops a
    // selection already made. Each pass builds its own dialog, so no result carries over.
    for (bool escape : {false, true}) {
        PagePickerDialog dialog(QStringLiteral("pick"), threePages());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.list()->viewport(), Qt::LeftButton, {}, centreOf(dialog, 2));
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << escape;
        EXPECT_EQ(dialog.chosenAnswer(), 0) << escape;
    }
}

// Runs the picker in-process with a chooser that records what it was offered. GoogleTest builds a
// new fixture per test, so `offered` and `asked` start fresh there, but they are not reset between
// calls within one test.
class Vellpick : public ProgramsTest {
protected:
    std::filesystem::path pdf;
    std::vector<PageChoice> offered;
    bool asked = false;

    void SetUp() override
    {
        ProgramsTest::SetUp();
        pdf = work / "drawing.pdf";
        ASSERT_TRUE(writePdf(pdf, {{4, 3, {{0.5, 0.5, 1.5, 1.5}}}, {3, 4, {}}}));
    }
    // The returned chooser captures `this`, so it must not outlive the fixture. It returns `page`
    // whether or not such a page was offered, which lets a test give an answer out of range.
    PageChooser answer(int page)
    {
        return [this, page](const std::vector<PageChoice>& choices) {
            asked = true;
            offered = choices;
            return page;
        };
    }
};

TEST_F(Vellpick, TheChosenPageIsTheAnswer)
{
    std::string error;
    EXPECT_EQ(RunVellpick({pdf.string()}, PopplerTools{}, answer(2), &error), 2) << error;
    ASSERT_EQ(offered.size(), 2u);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(offered[size_t(p)].answer, p + 1);
        EXPECT_EQ(offered[size_t(p)].text, PageLabel(p + 1));
        ASSERT_FALSE(offered[size_t(p)].picture.isNull()) << p;
        EXPECT_LE(std::max(offered[size_t(p)].picture.width(), offered[size_t(p)].picture.height()),
                  kThumbnailSize);
    }
    // Landscape page 1, portrait page 2, as the pictures show them.
    EXPECT_GT(offered[0].picture.width(), offered[0].picture.height());
    EXPECT_LT(offered[1].picture.width(), offered[1].picture.height());

    EXPECT_EQ(RunVellpick({pdf.string()}, PopplerTools{}, answer(0), &error), 0); // Cancel
    // Only answers 1 and 2 were offered, so a 3 from the chooser must become 0 instead of being
    // passed on.
    EXPECT_EQ(RunVellpick({pdf.string()}, PopplerTools{}, answer(3), &error), 0); // no such page
}

TEST_F(Vellpick, WithoutPicturesThePagesAreStillOffered)
{
    PopplerTools tools;
    // Only the renderer is replaced; pdfinfo stays the real one, so the page count is still known
    // and both pages can be offered with null pictures.
    tools.pdftoppm = fakeTool("ppm-fails", "exit 1");
    std::string error;
    EXPECT_EQ(RunVellpick({pdf.string()}, tools, answer(1), &error), 1) << error;
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_TRUE(offered[0].picture.isNull());
    EXPECT_TRUE(offered[1].picture.isNull());
}

TEST_F(Vellpick, WhatIsNoPdfIsRefusedWithoutAsking)
{
    putFileBytes(work / "garbage.pdf", "garbage");
    const std::vector<std::vector<std::string>> cases = {
        {(work / "garbage.pdf").string()}, {(work / "missing.pdf").string()}, {}, {"a", "b"}};
    for (const std::vector<std::string>& args : cases) {
        std::string error;
        // The chooser would answer 1, so a 0 can only come from a refusal made without it.
        EXPECT_EQ(RunVellpick(args, PopplerTools{}, answer(1), &error), 0);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(asked);
    }
    // The real program says so the same way, without a window.
    const ProgramRun r = run("Vellpick", {(work / "garbage.pdf").string()});
    // `runProgram` gives -1 for a program that did not exit by itself, so 0 also shows a normal
    // exit.
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.errors.empty());
}

} // namespace
