// The diagonal rectangle through the real main frame, offscreen, with the
// program's operations: the menu item "対角点矩形" starts it, two clicks
// in the view give the corners, and the drawing holds the four sides.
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

// Draws one rectangle with two clicks and checks that it is stored as four separate lines, not as
// a single shape. The first corner comes from a sheet point and the second from a pixel offset to
// it. Both pixels are converted back to the sheet, the other two corners are derived from them,
// and each stored side is compared with a pair of neighbouring corners, so the order and direction
// of the sides matter too.
class DrawRectFrameTest : public ProgramFrameFixture {};

TEST_F(DrawRectFrameTest, TwoClicksDrawTheFourSides)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_INPUT_RECT);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->text().startsWith(QString::fromUtf16(u"対角点矩形")));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_RECT});
    EXPECT_EQ(document.vectorMode, 1) << "drawing switches to vector mode";
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"１点目を指定してください。"));

    CFsView& view = window->ViewWidget().View();
    DcPoint first{};
    view.DrawingToDevice({20, 10}, first);
    // The offset is in pixels, 120 right and 60 down, so the size on screen does not depend on the
    // view's scale.
    const DcPoint clicks[] = {first, {first.x + 120, first.y + 60}};
    QWidget* viewport = window->ViewWidget().viewport();
    for (const DcPoint& at : clicks) {
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }

    // The corners where the clicks landed, read back through the view.
    tagDVT2D a{}, b{};
    view.DeviceToDrawing(clicks[0], a);
    view.DeviceToDrawing(clicks[1], b);
    // With a zero width or height some corners would coincide, and the comparison of sides could
    // no longer tell them apart.
    ASSERT_NE(a.x, b.x);
    ASSERT_NE(a.y, b.y);
    // The first side runs along x: a = (20, 10) and b = (50, 25) would give (20, 10), (50, 10),
    // (50, 25), (20, 25).
    const tagDVT2D corners[4] = {a, {b.x, a.y}, b, {a.x, b.y}};
    ASSERT_EQ(document.RootGroup()->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto* side = dynamic_cast<const CKRVLine*>(document.RootGroup()->At(i));
        ASSERT_NE(side, nullptr);
        EXPECT_NEAR(side->start.x, corners[i].x, 1e-9);
        EXPECT_NEAR(side->start.y, corners[i].y, 1e-9);
        // The modulo closes the outline: side 3 starts at corner 3 and ends at corner 0.
        EXPECT_NEAR(side->end.x, corners[(i + 1) % 4].x, 1e-9);
        EXPECT_NEAR(side->end.y, corners[(i + 1) % 4].y, 1e-9);
    }
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
    EXPECT_EQ(document.IsModified(), 1);
}

} // namespace
