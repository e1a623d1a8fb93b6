// The freehand eraser through the real main frame, offscreen, with the
// program's operations: "消去" from the ラスタ menu, a press held past half
// the double-click time, a drag and the release; the pixels along the
// drag are gone and the run ends as one undo step.
#include <QAction>
#include <QLabel>
#include <QTest>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "app/qt_accelerators.h"
#include "document/doc_operations.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "environment/keyboard_map.h"
#include "platform/ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

constexpr double kPpm = 200 / 25.4;

class RsEraseFrameTest : public ProgramFrameFixture {
protected:
    // A 100 × 50 mm drawing at 200 dpi whose one raster layer is all black,
    // in its window under the select operation, the eraser 8 pixels wide.
    DocumentWindow* openBlackDrawing()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->pixelsPerMmX = doc->pixelsPerMmY = kPpm;
        BitModel black(394, 787);
        std::fill(black.px.begin(), black.px.end(), uint8_t{1});
        writeTiff(path("black.tif"), black, 200, 200);
        if (doc->Layer(0).PasteFileFloating(u16("black.tif")) != 1 ||
            doc->Layer(0).CancelSelection() != 1)
            return nullptr;
        doc->Layer(0).blank = 0;
        doc->eraser.mainSize = 8;
        doc->Operations().StartOperation(CMD_SELECT);
        return mainFrame->AddDocumentWindow(std::move(doc));
    }
};

TEST_F(RsEraseFrameTest, DragFromTheRasterMenuErases)
{
    DocumentWindow* window = openBlackDrawing();
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);
    document.MakeEngineLayerCurrent(0);

    QAction* item = ShownMenuItem(ID_EDIT_RS_ERASE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"消去(&E)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_EDIT_RS_ERASE});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"ラスタ図形上をドラッグしてください。"));

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    const auto client = [&view](double x, double y) {
        DcPoint at{};
        view.DrawingToDevice({x, y}, at);
        return QPoint(at.x, at.y);
    };
    const QPoint from = client(20, 20), to = client(40, 30);
    ASSERT_TRUE(viewport->rect().contains(from));
    ASSERT_TRUE(viewport->rect().contains(to));
    QTest::mouseMove(viewport, from);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::qWait(int(ui().doubleClickTime().count()) / 2 + 150);
    QTest::mouseMove(viewport, to);
    QTest::qWait(0);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    QTest::qWait(0);

    BitModel now = whole(document.Layer(0));
    document.MakeEngineLayerCurrent(0);
    const auto pixel = [&now](double x, double y) {
        return now.at(uint32_t(x * kPpm), uint32_t(y * kPpm));
    };
    EXPECT_EQ(pixel(20, 20), 0) << "the press";
    EXPECT_EQ(pixel(30, 25), 0) << "half way";
    EXPECT_EQ(pixel(40, 30), 0) << "the release";
    EXPECT_EQ(pixel(30, 35), 1) << "beside the drag";
    EXPECT_EQ(pixel(80, 10), 1) << "far away";

    // Another operation ends the run: one undo step of the eraser.
    document.Operations().StartOperation(CMD_SELECT);
    QTest::qWait(0);
    ASSERT_EQ(document.UndoManager().RecordCount(), 1);
    EXPECT_EQ(document.UndoManager().Current()->GetType(), 10);
}

// Draw a stroke, Undo it, start the eraser and leave it with Escape: the
// run without a stroke records nothing, and Redo still brings the stroke
// back.
TEST_F(RsEraseFrameTest, EraserLeftWithoutAStrokeKeepsTheRedoStep)
{
    DocumentWindow* window = openBlackDrawing();
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    (void)InstallAccelerators(*mainFrame, CjxKeyManager::BuiltInShortcuts(),
                              [this](uint16_t command) { (void)mainFrame->OnKeyCommand(command); });
    mainFrame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainFrame.get()));
    QTest::qWait(0);
    document.MakeEngineLayerCurrent(0);

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    DcPoint at{};
    view.DrawingToDevice({20, 20}, at);
    const QPoint press(at.x, at.y);
    const auto pixel = [&document] {
        BitModel now = whole(document.Layer(0));
        document.MakeEngineLayerCurrent(0);
        return now.at(uint32_t(20 * kPpm), uint32_t(20 * kPpm));
    };
    const auto run = [this](uint32_t command) {
        QAction* item = ShownMenuItem(command);
        ASSERT_NE(item, nullptr) << command;
        ASSERT_TRUE(item->isEnabled()) << command;
        item->trigger();
        QTest::qWait(0);
    };
    const auto escape = [&] {
        QTest::keyClick(&window->ViewWidget(), Qt::Key_Escape);
        QTest::qWait(0);
        EXPECT_NE(document.Operations().CurrentOperation(), uint32_t{ID_EDIT_RS_ERASE})
            << "Escape ends the eraser";
    };

    ASSERT_NO_FATAL_FAILURE(run(ID_EDIT_RS_ERASE));
    QTest::mouseMove(viewport, press);
    QTest::mousePress(viewport, Qt::LeftButton, {}, press);
    QTest::qWait(int(ui().doubleClickTime().count()) / 2 + 150);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, press);
    QTest::qWait(0);
    escape();
    ASSERT_EQ(document.UndoManager().RecordCount(), 1);
    ASSERT_EQ(pixel(), 0) << "the stroke";

    ASSERT_NO_FATAL_FAILURE(run(ID_EDIT_UNDO));
    ASSERT_EQ(pixel(), 1) << "undone";

    ASSERT_NO_FATAL_FAILURE(run(ID_EDIT_RS_ERASE));
    escape();
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
    ASSERT_NO_FATAL_FAILURE(run(ID_EDIT_REDO));
    EXPECT_EQ(pixel(), 0) << "redone";
}

} // namespace
