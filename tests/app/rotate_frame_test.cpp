// Free rotation through the real main frame, offscreen, with the program's
// operations: the menu item starts it, three clicks in the view give the
// centre and the two directions, and the selected line turns a quarter
// turn clockwise on the screen.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "document/doc_operations.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/program/program_factory.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class RotateFrameTest : public ProgramFrameFixture {};

TEST_F(RotateFrameTest, ThreeClicksTurnTheSelectedLine)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->vectorMode = 1;
    auto line = std::make_unique<CKRVLine>();
    line->start = {20, 20};
    line->end = {80, 20};
    ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    ASSERT_EQ(document.SelectEntity(0), 1);
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_EDIT_ROTATE);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_EDIT_ROTATE});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"中心点を指定してください。"));

    // The centre at (50, 20), the start direction 100 pixels right of it
    // and the end direction 100 pixels below: a turn of −π/2.
    CFsView& view = window->ViewWidget().View();
    DcPoint centre{};
    view.DrawingToDevice({50, 20}, centre);
    const DcPoint clicks[] = {centre, {centre.x + 100, centre.y}, {centre.x, centre.y + 100}};
    QWidget* viewport = window->ViewWidget().viewport();
    for (const DcPoint& at : clicks) {
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }

    // A point d from the centre c goes to c + (−d.y, d.x).
    tagDVT2D c{};
    view.DeviceToDrawing(centre, c);
    const auto turned = [&](tagDVT2D p) { return tagDVT2D{c.x - (p.y - c.y), c.y + (p.x - c.x)}; };
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* after = dynamic_cast<const CKRVLine*>(document.RootGroup()->At(0));
    ASSERT_NE(after, nullptr);
    const tagDVT2D start = turned({20, 20}), end = turned({80, 20});
    EXPECT_NEAR(after->start.x, start.x, 1e-9);
    EXPECT_NEAR(after->start.y, start.y, 1e-9);
    EXPECT_NEAR(after->end.x, end.x, 1e-9);
    EXPECT_NEAR(after->end.y, end.y, 1e-9);
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
}

} // namespace
