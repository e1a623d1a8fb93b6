// Shape-line dimensions through the real main frame, offscreen: the menu
// item starts a horizontal dimension, two clicks give the measured points,
// the third the dimension line, and the text dialog is answered with a
// text; the balloon's menu item starts a numbered run whose second balloon
// needs no dialog.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cstdio>

#include "app/fs_view_widget.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_in_dimn_text.h"
#include "dialogs/model/dlg_maker_text_new.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "entities/circle.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

// Places dimensions and balloons with real mouse and key events on a 100 × 50 mm drawing, and then
// reads the entities appended to the root group. The path is the same throughout: trigger the menu
// item, feed points to the running operation, let the scripted host answer the dialog, then check
// the entities by their index. An answer has to be queued before the input that opens its dialog.
// The host and the text sizes outlive a single test, so both are put back afterwards.
class InDimnFrameTest : public ProgramFrameFixture {
protected:
    void SetUp() override
    {
        ProgramFrameFixture::SetUp();
        // The sizes are reset on both sides of a test, so neither an earlier test nor this one can
        // leave its values to the next.
        ResetDimnTextSizes();
        previousHost = installDialogHost(&host);
    }
    void TearDown() override
    {
        // The scripted host is a member of this fixture, so the earlier host must be back in place
        // before the member is destroyed; otherwise the installed pointer would dangle.
        installDialogHost(previousHost);
        ResetDimnTextSizes();
        ProgramFrameFixture::TearDown();
    }
    // A drawing of 100 × 50 mm in vector mode, in a window of the frame.
    DocumentWindow* openDrawing()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->vectorMode = 1;
        DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
        // Lets the pending events run, so that the window has its layout before a test converts
        // drawing points to device points.
        QTest::qWait(0);
        return window;
    }
    ScriptedDialogHost host;
    DialogHost* previousHost = nullptr;
};

TEST_F(InDimnFrameTest, ThreeClicksAndTheTextDialogPlaceADimension)
{
    DocumentWindow* window = openDrawing();
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();

    QAction* item = ShownMenuItem(ID_INPUT_DIMN);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    QAction* arcLength = ShownMenuItem(ID_INPUT_DIMK);
    ASSERT_NE(arcLength, nullptr);
    EXPECT_TRUE(arcLength->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_DIMN});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"測定点１を指定してください。"));

    CFsView& view = window->ViewWidget().View();
    DcPoint first{}, second{}, line{};
    view.DrawingToDevice({20, 20}, first);
    view.DrawingToDevice({60, 20}, second);
    view.DrawingToDevice({40, 30}, line);
    // A click lands on whole pixels, so 20 mm may come back as a slightly different value. The
    // points are converted back to millimetres, and the checks compare with these values; only so
    // can the tolerance be as small as 1e-9.
    tagDVT2D a{}, b{}, d{};
    view.DeviceToDrawing(first, a);
    view.DeviceToDrawing(second, b);
    view.DeviceToDrawing(line, d);
    QWidget* viewport = window->ViewWidget().viewport();

    const auto click = [&](DcPoint at) {
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    };
    click(first);
    click(second);
    // The step counts the points taken: 2 after two clicks, and 0 again once the third has
    // finished the dimension.
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 2);

    // The third click asks for the text.
    host.Queue(DialogKind::InDimnText,
               ScriptedDialogHost::Answer({{"text", std::u16string(u"W40")}}));
    // The dialog opens while this click is being handled, so its answer must be in the queue by
    // now.
    click(line);

    ASSERT_EQ(host.ShownCount(DialogKind::InDimnText), 1u);
    EXPECT_EQ(host.Shown<CDlgInDimnText>(DialogKind::InDimnText).title, u"寸法文字入力");
    char measured[32];
    // The dialog comes up with the measured length already filled in: the x distance alone, with
    // six decimals. For points near x = 20 and x = 60 that is about 40. The queued answer W40 then
    // replaces it.
    std::snprintf(measured, sizeof measured, "%.6f", b.x - a.x);
    const auto loaded = host.Loaded(DialogKind::InDimnText);
    ASSERT_EQ(loaded.size(), 1u);
    const std::u16string shown = std::get<std::u16string>(loaded[0].at("text"));
    // Narrowing unit by unit is enough here, as the expected text holds only digits and a decimal
    // point.
    EXPECT_EQ(std::string(shown.begin(), shown.end()), measured);
    // Two extension lines, the dimension line, two arrows of two lines
    // and the text.
    CKRsVtGrp& root = *document.RootGroup();
    ASSERT_EQ(root.Count(), 8);
    const auto* dimensionLine = dynamic_cast<const CKRVLine*>(root.At(2));
    ASSERT_NE(dimensionLine, nullptr);
    EXPECT_NEAR(dimensionLine->start.x, a.x, 1e-9);
    EXPECT_NEAR(dimensionLine->end.x, b.x, 1e-9);
    // The first two clicks give the line its x range, while the third gives only its height.
    EXPECT_NEAR(dimensionLine->start.y, d.y, 1e-9);
    const auto* text = dynamic_cast<const CKRVText*>(root.At(7));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, u"W40");
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
    // One undo step takes back all eight entities together.
    ASSERT_EQ(document.UndoManager().Undo(), 1);
    EXPECT_EQ(root.Count(), 0);
}

// The command line has the focus after each clicked point: the dimension
// line's place typed at once goes there, and the first Enter takes it.
TEST_F(InDimnFrameTest, PlaceTypedAfterClickedPointsTakesTheFirstEnter)
{
    ASSERT_NO_FATAL_FAILURE(InstallBuiltInKeys());
    DocumentWindow* window = openDrawing();
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QAction* item = ShownMenuItem(ID_INPUT_DIMN);
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    QTest::qWait(0);

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    for (const tagDVT2D mm : {tagDVT2D{20, 20}, tagDVT2D{60, 20}}) {
        DcPoint at{};
        view.DrawingToDevice(mm, at);
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }
    ASSERT_EQ(document.Operations().CurrentOperationStep(), 2);

    host.Queue(DialogKind::InDimnText,
               ScriptedDialogHost::Answer({{"text", std::u16string(u"W40")}}));
    // The focus is read and not set: the test is about where it stands after the clicks. If it had
    // stayed on a widget that does not take the coordinates, no dimension would follow.
    QWidget* typing = QApplication::focusWidget();
    ASSERT_NE(typing, nullptr);
    QTest::keyClicks(typing, QStringLiteral("40,30"));
    // A single Enter has to do. Had it only moved the focus or confirmed something else, the
    // dialog would not have been shown and the group would still be empty.
    QTest::keyClick(typing, Qt::Key_Return);
    QTest::qWait(0);
    EXPECT_EQ(host.ShownCount(DialogKind::InDimnText), 1u);
    CKRsVtGrp& root = *document.RootGroup();
    ASSERT_EQ(root.Count(), 8);
    // Typed y counts up from the sheet's bottom edge.
    const auto* dimensionLine = dynamic_cast<const CKRVLine*>(root.At(2));
    ASSERT_NE(dimensionLine, nullptr);
    // The typed 30 is turned over against the sheet height, which gives about 20 on this 50 mm
    // sheet. No pixel rounding is involved, so the typed number itself can be compared.
    EXPECT_NEAR(dimensionLine->start.y, document.SheetHeightMm() - 30, 1e-6);
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
}

TEST_F(InDimnFrameTest, BalloonRunThroughTheMenu)
{
    DocumentWindow* window = openDrawing();
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();

    QAction* item = ShownMenuItem(ID_INPUT_DIMB);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_DIMB});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"始点を指定してください。"));

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    const auto click = [&](tagDVT2D mm) {
        DcPoint at{};
        view.DrawingToDevice(mm, at);
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    };
    // Only one answer is queued, for two balloons. The run starts at 4 from this answer, and the
    // second balloon takes 5 by counting on without asking again.
    host.Queue(
        DialogKind::MakerTextNew,
        ScriptedDialogHost::Answer({{"mode", 1.0}, {"labelType", 0.0}, {"numberStart", 4.0}}));
    // Two clicks make one balloon, so the four clicks form the pairs (20, 20) to (50, 30) and (20,
    // 30) to (50, 40).
    click({20, 20});
    click({50, 30});
    click({20, 30});
    click({50, 40});
    EXPECT_EQ(host.ShownCount(DialogKind::MakerTextNew), 1u);
    // Each balloon: leader, two arrow lines, circle, text.
    CKRsVtGrp& root = *document.RootGroup();
    // Two balloons of five entities each make 10. The texts close each group of five, at indexes 4
    // and 9, and the second circle comes just before its text, at 8.
    ASSERT_EQ(root.Count(), 10);
    const auto* first = dynamic_cast<const CKRVText*>(root.At(4));
    const auto* second = dynamic_cast<const CKRVText*>(root.At(9));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->text, u"4");
    EXPECT_EQ(second->text, u"5");
    EXPECT_NE(dynamic_cast<const CKRVCircle*>(root.At(8)), nullptr);
    // Each balloon is an undo step of its own, so one undo removes the second and leaves the five
    // entities of the first.
    ASSERT_EQ(document.UndoManager().Undo(), 1);
    EXPECT_EQ(root.Count(), 5);
}

} // namespace
