// Pen sketch through the real main frame, offscreen, with the program's
// operations: the 描画 menu starts it, a press, a move and a release in
// the view make one sketch, the bar's pencil button switches the pen for
// the next stroke, and the detail button shows and hides the palette (the host
// keeps its visibility; its Qt face has a test of its own).
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/frame/command_bar.h"
#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "dialogs/model/dlg_sketch.h"
#include "dialogs/model/modeless_host.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "entities/pen_sketch.h"
#include "environment/option_values.h"
#include "operations/op_cmd_manager.h"
#include "operations/program/program_factory.h"
#include "operations/sketch/op_in_pen_sketch.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class SketchFrameTest : public ProgramFrameFixture {
protected:
    // A stroke in the viewport from `from` to `to` with the left button held.
    static void Stroke(QWidget* viewport, QPoint from, QPoint to)
    {
        QTest::mouseMove(viewport, from);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        const QPoint step = (to - from) / 4;
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(viewport, from + step * i);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        QTest::qWait(0);
    }
};

TEST_F(SketchFrameTest, DrawMenuSketchesAndTheBarSwitchesPens)
{
    Options().PenSketch = {{1, 2, 3}, {0, 0, 0}};
    HeadlessModelessHost palettes;
    struct HostScope {
        ModelessHost* previous;
        ~HostScope() { (void)installModelessHost(previous); }
    } hostScope{installModelessHost(&palettes)};

    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    // The item sits in the 描画 menu.
    QMenu* drawMenu = nullptr;
    for (QAction* top : mainFrame->MenuBar().actions())
        if (top->text() == QString::fromUtf16(u"描画(&D)"))
            drawMenu = top->menu();
    ASSERT_NE(drawMenu, nullptr);
    QAction* item = ShownMenuItem(ID_INPUT_PENSKETCH);
    ASSERT_NE(item, nullptr);
    bool inDrawMenu = false;
    for (QAction* a : drawMenu->actions())
        inDrawMenu = inDrawMenu || a == item || (a->menu() && a->menu()->actions().contains(item));
    EXPECT_TRUE(inDrawMenu);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"ペンスケッチ(&P)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    ASSERT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_PENSKETCH});
    auto* manager = dynamic_cast<COpCmdManager*>(&document.Operations());
    ASSERT_NE(manager, nullptr);
    auto* op = dynamic_cast<VCKOpInPenSketch*>(manager->CurrentOp());
    ASSERT_NE(op, nullptr);

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    DcPoint from{}, to{};
    view.DrawingToDevice({20, 20}, from);
    view.DrawingToDevice({60, 30}, to);
    ASSERT_TRUE(viewport->rect().contains(QPoint(to.x, to.y)));
    Stroke(viewport, {from.x, from.y}, {to.x, to.y});

    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* first = dynamic_cast<const CKRVPenSketch*>(document.RootGroup()->At(0));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->StrokeCount(), 1);
    EXPECT_GE(first->strokes[0].size(), size_t(3));
    tagDVT2D end{};
    view.DeviceToDrawing(to, end);
    EXPECT_EQ(first->strokes[0].back(), end);
    EXPECT_EQ(first->penKind, 0);
    EXPECT_EQ(first->penWidth, 1.0f);
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);

    // The pencil on the bar: the next stroke is the pencil's.
    auto* pencil = qobject_cast<QToolButton*>(mainFrame->CommandBar()->OptionWidget(120));
    auto* ballpoint = qobject_cast<QToolButton*>(mainFrame->CommandBar()->OptionWidget(119));
    ASSERT_NE(pencil, nullptr);
    ASSERT_NE(ballpoint, nullptr);
    EXPECT_TRUE(ballpoint->isChecked());
    QTest::mouseClick(pencil, Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_EQ(op->PenIndex(), 1);
    EXPECT_TRUE(pencil->isChecked());
    EXPECT_FALSE(ballpoint->isChecked());
    view.DrawingToDevice({20, 40}, from);
    view.DrawingToDevice({70, 40}, to);
    Stroke(viewport, {from.x, from.y}, {to.x, to.y});
    ASSERT_EQ(document.RootGroup()->Count(), 2);
    const auto* second = dynamic_cast<const CKRVPenSketch*>(document.RootGroup()->At(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->penKind, 1);
    EXPECT_EQ(second->penWidth, 2.0f);
    EXPECT_EQ(first->penKind, 0);

    // The bar's width and layer, as its boxes report a choice, reach the
    // pencil in use.
    mainFrame->CommandBar()->SetPenSketchWidth(4.5, true);
    mainFrame->CommandBar()->SetPenSketchLayer(1, true);
    EXPECT_EQ(Options().PenSketch.width[1], 4.5);
    EXPECT_EQ(Options().PenSketch.layer[1], 1);
    EXPECT_EQ(Options().PenSketch.layer[0], 0);
    EXPECT_EQ(op->Template().penWidth, 4.5f);
    EXPECT_EQ(op->Template().layer, 1);

    // 詳細 shows the palette beside the views and hides it again.
    auto* detail = qobject_cast<QPushButton*>(mainFrame->CommandBar()->OptionWidget(124));
    ASSERT_NE(detail, nullptr);
    QTest::mouseClick(detail, Qt::LeftButton);
    QTest::qWait(0);
    ASSERT_NE(op->SketchDialog(), nullptr);
    EXPECT_TRUE(detail->isChecked());
    EXPECT_TRUE(palettes.IsShown(*op->SketchDialog()));
    EXPECT_EQ(op->SketchDialog()->Document(), op);
    QTest::mouseClick(detail, Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_FALSE(detail->isChecked());
    EXPECT_FALSE(palettes.IsShown(*op->SketchDialog()));

    // The operation and its palette go while the host is installed.
    document.Operations().StartOperation(CMD_SELECT);
    QTest::qWait(0);
}

} // namespace
