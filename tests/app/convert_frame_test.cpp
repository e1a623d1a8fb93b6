// Arc to circle through the real main frame, offscreen, with the program's
// operations: the menu item starts it, a click in the view picks the arc,
// the confirmation is answered with OK, and the arc has become its circle.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "environment/option_values.h"
#include "operations/program/program_factory.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class ConvertFrameTest : public ProgramFrameFixture {};

TEST_F(ConvertFrameTest, ClickedArcBecomesItsCircle)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    auto arc = std::make_unique<CKRVArc>();
    arc->centre = {50, 25};
    arc->radius = 10;
    arc->start = {60, 25};
    arc->end = {40, 25}; // the upper half on the screen
    ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(arc), 1), 0);
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_MODIFY_ARC2CIRC);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"円弧を円に変更(&A)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_MODIFY_ARC2CIRC});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"円弧を選択してください。"));

    // The question shows while the press is handled: OK once it is up.
    QString asked;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&asked, &answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        answer.stop();
        asked = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    CFsView& view = window->ViewWidget().View();
    DcPoint top{};
    view.DrawingToDevice({50, 15}, top);
    QWidget* viewport = window->ViewWidget().viewport();
    ASSERT_TRUE(viewport->rect().contains(QPoint(top.x, top.y)));
    QTest::mouseMove(viewport, QPoint(top.x, top.y));
    answer.start();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(top.x, top.y));
    QTest::qWait(0);
    answer.stop();

    EXPECT_EQ(asked, QString::fromUtf16(u"選択した円弧を円に変更します。\nよろしいですか？"));
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* circle = dynamic_cast<const CKRVCircle*>(document.RootGroup()->At(0));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->centre, (tagDVT2D{50, 25}));
    EXPECT_EQ(circle->radius, 10);
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_MODIFY_ARC2CIRC});
}

} // namespace
