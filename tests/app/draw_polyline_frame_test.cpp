// Polyline input through the real main frame, offscreen, with the
// program's operations: the menu item starts it, three clicks in the view
// place the vertices and the command bar's "終了" button appends the open
// polyline through them.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "app/frame/command_bar.h"
#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "document/doc_operations.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "operations/program/program_factory.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

// Drives one polyline from command start to stored entity through mouse and widget events, without
// calling the operation directly. The test opens an empty sheet, starts the input, sets the
// command bar to an open line and feeds three vertices through the view's coordinate conversion.
// Each clicked pixel is turned back into sheet units, and that list is what the finished entity is
// compared with. The finish button has to be looked up after the clicks, because the bar does not
// offer it at the start.
class DrawPolylineFrameTest : public ProgramFrameFixture {};

TEST_F(DrawPolylineFrameTest, ThreeClicksAndTheFinishButton)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_INPUT_POLYLINE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"ポリライン入力(&W)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_POLYLINE});
    EXPECT_EQ(document.vectorMode, 1);
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"開始点を指定してください。"));

    CCommandBar* bar = mainFrame->CommandBar();
    ASSERT_NE(bar, nullptr);
    // The cast gives null for a missing widget and for one of another class, so the assertion
    // below catches both.
    auto* openClosed = qobject_cast<QComboBox*>(bar->OptionWidget(103));
    ASSERT_NE(openClosed, nullptr);
    EXPECT_EQ(openClosed->itemText(0), QString::fromUtf16(u"開"));
    openClosed->setCurrentIndex(0);
    QTest::qWait(0);
    EXPECT_EQ(bar->OptionWidget(112), nullptr) << "nothing to finish yet";

    CFsView& view = window->ViewWidget().View();
    const tagDVT2D vertices[] = {{20, 20}, {60, 20}, {60, 40}};
    QWidget* viewport = window->ViewWidget().viewport();
    std::vector<tagDVT2D> clicked;
    for (const tagDVT2D& v : vertices) {
        DcPoint at{};
        view.DrawingToDevice(v, at);
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
        // A click can only hit a whole pixel, so the vertex to expect is the one converted back
        // from that pixel, not the round value asked for.
        tagDVT2D back{};
        view.DeviceToDrawing(at, back);
        clicked.push_back(back);
    }
    // Three accepted points leave the step at 3 while the group is still empty: they belong to the
    // pending operation until it is finished.
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 3);
    EXPECT_EQ(document.RootGroup()->Count(), 0);

    auto* finish = qobject_cast<QPushButton*>(bar->OptionWidget(112));
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->text(), QString::fromUtf16(u"終了"));
    QTest::mouseClick(finish, Qt::LeftButton);
    QTest::qWait(0);

    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* poly = dynamic_cast<const CKRVPolyLine*>(document.RootGroup()->At(0));
    ASSERT_NE(poly, nullptr);
    // Compared without a tolerance, so the vertices must be the converted pixels in click order,
    // with no closing point added.
    EXPECT_EQ(poly->vertices, clicked);
    EXPECT_EQ(poly->open, 1);
    EXPECT_EQ(document.IsModified(), 1);
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_POLYLINE});
}

} // namespace
