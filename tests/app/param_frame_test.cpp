// Change by measurement through the real main frame, offscreen, with the
// program's operations: "水平(&H)" of the 測定変更 submenu starts it, three
// clicks make the mark, the dialog (answered by script) asks for influence
// points, a window of two clicks takes a line's start, and "実行" with the
// value 20 moves that start right by 20 less the measured distance.
#include <QAction>
#include <QLabel>
#include <QTest>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_param.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "entities/line.h"
#include "operations/op_cmd_manager.h"
#include "operations/param/op_mparam.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class ParamFrameTest : public ProgramFrameFixture {};

TEST_F(ParamFrameTest, HorizontalChangeMovesTheChosenPoint)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    auto line = std::make_unique<CKRVLine>();
    line->start = {60, 30};
    line->end = {80, 40};
    ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_MODIFY_PARAM);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"水平(&H)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_MODIFY_PARAM});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"測定点１を指定してください。"));

    ScriptedDialogHost& host = dialogs; // the fixture's scripted host
    host.shown.clear();
    host.Queue(DialogKind::Param, {{}, kIdOk, {"influencePoints"}});

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    auto click = [&](tagDVT2D p) {
        DcPoint at{};
        view.DrawingToDevice(p, at);
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    };
    click({10, 10});
    click({20, 10});
    click({15, 5});
    ASSERT_EQ(host.ShownCount(DialogKind::Param), 1u);
    const double measured = host.Shown<CDlgParam>(DialogKind::Param).value;
    EXPECT_NEAR(measured, 10, 0.5); // whole pixels of the view
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"影響範囲(1点目)を指定してください。"));

    // The host keeps one answer at a time: the next is for the next showing.
    host.Queue(DialogKind::Param, {{{"value", 20.0}}, kIdOk});
    click({55, 25});
    click({65, 35});
    ASSERT_EQ(host.ShownCount(DialogKind::Param), 2u);
    EXPECT_EQ(host.Shown<CDlgParam>(DialogKind::Param, 1).executeEnabled, 1);

    auto* manager = dynamic_cast<COpCmdManager*>(&document.Operations());
    ASSERT_NE(manager, nullptr);
    auto* op = dynamic_cast<VCKOpMParam*>(manager->MainOperation());
    ASSERT_NE(op, nullptr);
    EXPECT_NEAR(op->Shift().x, 20 - measured, 1e-9); // the distance grows to 20
    EXPECT_EQ(op->Shift().y, 0);
    const auto& moved = static_cast<const CKRVLine&>(*document.RootGroup()->At(0));
    EXPECT_EQ(document.RootGroup()->Count(), 1);
    EXPECT_NEAR(moved.start.x, 80 - measured, 1e-9);
    EXPECT_EQ(moved.start.y, 30);
    EXPECT_EQ(moved.end, (tagDVT2D{80, 40}));
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
    EXPECT_EQ(op->GetStep(), 0);
}

} // namespace
