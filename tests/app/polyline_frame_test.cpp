// Polyline vertex editing through the real main frame, offscreen, with the
// program's operations: the menu item starts it, a click in the view
// chooses the polyline, a drag moves a vertex, and the right button on the
// polyline opens the operation's own menu, whose vertex command adds a
// vertex where the button was pressed.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "document/doc_operations.h"
#include "entities/polyline.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

// The extra teardown is needed because a failed ASSERT leaves the test body at once, possibly with
// the operation's menu still open.
class PolylineFrameTest : public ProgramFrameFixture {
protected:
    // Popups can be stacked, so the loop closes the active one until none is left. This comes
    // before the base teardown, while the fixture's windows still exist.
    void TearDown() override
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QTest::qWait(0);
        ProgramFrameFixture::TearDown();
    }
};

// Searches only the menu's own entries, not its submenus, and returns null when none carries the
// command, so callers check before use.
QAction* actionOf(QMenu& menu, uint32_t command)
{
    for (QAction* action : menu.actions())
        if (CommandOf(*action) == command)
            return action;
    return nullptr;
}

TEST_F(PolylineFrameTest, ChooseDragAndAddAVertexFromTheMenu)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm
    auto polyline = std::make_unique<CKRVPolyLine>();
    polyline->vertices = {{20, 20}, {60, 20}, {60, 40}};
    ASSERT_GT(doc->RootGroup()->AppendEntity(std::move(polyline), 1), 0);
    doc->Operations().StartOperation(CMD_SELECT);
    // The window takes ownership here and `doc` is left null, so the document is reached through
    // the window from now on.
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_MODIFY_POLYLINE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"ポリライン編集(&0)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    ASSERT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_MODIFY_POLYLINE});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"ポリラインを選択してください。"));

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    // Uses EXPECT because ASSERT macros cannot be used in a lambda that returns a value.
    const auto device = [&](tagDVT2D p) {
        DcPoint at{};
        view.DrawingToDevice(p, at);
        EXPECT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        return QPoint(at.x, at.y);
    };
    // Expected positions go back through the view from whole pixels, so they carry the same
    // rounding as the clicks and can be compared exactly.
    const auto sheet = [&](QPoint at) {
        tagDVT2D p{};
        view.DeviceToDrawing({at.x(), at.y()}, p);
        return p;
    };
    // Later checks read through this non-owning pointer, which relies on the operation editing the
    // polyline in place.
    const auto* edited = dynamic_cast<const CKRVPolyLine*>(document.RootGroup()->At(0));
    ASSERT_NE(edited, nullptr);
    const std::vector<tagDVT2D> original = edited->vertices;

    // Choose it.
    const QPoint onSegment = device({40, 20});
    // (40, 20) is halfway along the first side, from (20, 20) to (60, 20), well away from either
    // vertex.
    QTest::mouseMove(viewport, onSegment);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, onSegment);
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 1);
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(
                  u"点をドラッグして移動してください。右クリックでメニューが表示されます。"));

    // Drag the end vertex to (80, 30).
    const QPoint from = device(original[2]), to = device({80, 30});
    QTest::mouseMove(viewport, from);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A stop halfway, near (70, 35) on the sheet, makes the drag pass through more than one move.
    QTest::mouseMove(viewport, QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    QTest::qWait(0);
    ASSERT_EQ(edited->vertices.size(), 3u);
    EXPECT_EQ(edited->vertices[0], original[0]);
    EXPECT_EQ(edited->vertices[1], original[1]);
    // The vertex lands on the sheet point of the release pixel, which may differ slightly from
    // (80, 30).
    EXPECT_EQ(edited->vertices[2], sheet(to));
    EXPECT_EQ(document.IsModified(), 1);

    // The right button on the polyline: the operation's menu, the open
    // polyline checked as such.
    QTest::mouseMove(viewport, onSegment);
    QTest::mouseClick(viewport, Qt::RightButton, {}, onSegment);
    QTest::qWait(0);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title(), QString::fromUtf16(u"ポリライン編集メニュー"));
    QAction* open = actionOf(*popup, ID_POLY_OPEN);
    QAction* close = actionOf(*popup, ID_POLY_CLOSE);
    QAction* add = actionOf(*popup, ID_POLY_VERTEX_ADD);
    ASSERT_TRUE(open && close && add);
    EXPECT_EQ(add->text(), QString::fromUtf16(u"頂点追加(&A)"));
    EXPECT_TRUE(open->isChecked());
    EXPECT_FALSE(close->isChecked());
    EXPECT_TRUE(add->isEnabled());
    add->trigger();
    popup->close();
    // Waits up to 50 × 10 ms for the vertex to appear; on a timeout the size check below fails.
    for (int i = 0; i < 50 && edited->vertices.size() == 3; ++i)
        QTest::qWait(10);
    ASSERT_EQ(edited->vertices.size(), 4u);
    // The pressed side joins vertices 0 and 1, so the new one takes index 1 and the later ones
    // move up.
    EXPECT_EQ(edited->vertices[1], sheet(onSegment));
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 1);
}

} // namespace
