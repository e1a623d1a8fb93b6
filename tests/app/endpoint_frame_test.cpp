// The end-point move through the real main frame, offscreen, with the
// program's operations: 変形 › 端点移動 › its free-point item starts it,
// a click near a line's end picks that end and a second click puts it
// where the click falls.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "document/doc_operations.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/program/program_factory.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class EndpointFrameTest : public ProgramFrameFixture {
protected:
    // The submenu of the menu bar's menu titled `top` whose title starts
    // with `sub`, shown so that its items' update rules have run.
    static QMenu* Submenu(QMenuBar& bar, const QString& top, const QString& sub)
    {
        for (QAction* heading : bar.actions()) {
            if (!heading->menu() || !heading->text().startsWith(top))
                continue;
            emit heading->menu()->aboutToShow();
            for (QAction* item : heading->menu()->actions())
                if (item->menu() && item->text().startsWith(sub)) {
                    emit item->menu()->aboutToShow();
                    return item->menu();
                }
        }
        return nullptr;
    }
};

TEST_F(EndpointFrameTest, TwoClicksMoveTheEndOfALine)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    auto line = std::make_unique<CKRVLine>();
    line->start = {20, 20};
    line->end = {60, 20};
    ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QMenu* menu =
        Submenu(mainFrame->MenuBar(), QString::fromUtf16(u"変形"), QString::fromUtf16(u"端点移動"));
    ASSERT_NE(menu, nullptr);
    QAction* item = nullptr;
    for (QAction* action : menu->actions())
        if (CommandOf(*action) == ID_MODIFY_POINT_MOVE)
            item = action;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_MODIFY_POINT_MOVE});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"移動元点を指定してください。"));

    // Near the end (60, 20), then 60 pixels right of and 40 below it.
    CFsView& view = window->ViewWidget().View();
    DcPoint end{};
    view.DrawingToDevice({60, 20}, end);
    const DcPoint pick{end.x - 2, end.y + 2};
    const DcPoint destination{end.x + 60, end.y + 40};
    QWidget* viewport = window->ViewWidget().viewport();
    for (const DcPoint& at : {pick, destination}) {
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }

    tagDVT2D expected{};
    view.DeviceToDrawing(destination, expected);
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* after = dynamic_cast<const CKRVLine*>(document.RootGroup()->At(0));
    ASSERT_NE(after, nullptr);
    EXPECT_NEAR(after->start.x, 20, 1e-9);
    EXPECT_NEAR(after->start.y, 20, 1e-9);
    EXPECT_NEAR(after->end.x, expected.x, 1e-9);
    EXPECT_NEAR(after->end.y, expected.y, 1e-9);
    EXPECT_GT(after->end.x, 60);
    EXPECT_GT(after->end.y, 20);
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
    EXPECT_EQ(document.UndoManager().Current()->GetType(), 26);
}

} // namespace
