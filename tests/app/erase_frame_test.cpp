// Partial and section erase through the real main frame, offscreen, with
// the program's operations: the menu item starts the command and clicks in
// the view cut the line.
#include <QAction>
#include <QLabel>
#include <QTest>

#include <vector>

#include "app/fs_view_widget.h"
#include "document/doc_operations.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/line.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

// Cuts lines with two erase commands and inspects the pieces left in the root group. A test first
// opens a sheet holding known lines, then starts the command from its menu item, and only then
// clicks, since the clicks go to whichever operation is current. The click helper reports where
// the pixels really fell, which gives the expected cut positions. The pieces are read through the
// group's draw order.
class EraseFrameTest : public ProgramFrameFixture {
protected:
    // A 100 × 50 mm drawing with the lines given, shown in a window.
    DocumentWindow* Open(const std::vector<std::pair<tagDVT2D, tagDVT2D>>& lines)
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->vectorMode = 1;
        for (const auto& [a, b] : lines) {
            auto line = std::make_unique<CKRVLine>();
            line->start = a;
            line->end = b;
            // The group takes over the line, and a result above zero counts as success. A fatal
            // assertion is not possible in a function that returns a value, so a failure is
            // recorded and the setup goes on.
            EXPECT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
        }
        doc->Operations().StartOperation(CMD_SELECT);
        DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
        QTest::qWait(0);
        return window;
    }
    // Clicks at the sheet points; the sheet points the view made of them.
    std::vector<tagDVT2D> ClickAt(DocumentWindow& window, const std::vector<tagDVT2D>& points)
    {
        CFsView& view = window.ViewWidget().View();
        QWidget* viewport = window.ViewWidget().viewport();
        std::vector<tagDVT2D> taken;
        for (const tagDVT2D& p : points) {
            DcPoint at{};
            view.DrawingToDevice(p, at);
            EXPECT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
            QTest::mouseMove(viewport, QPoint(at.x, at.y));
            QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
            QTest::qWait(0);
            tagDVT2D sheet{};
            // Converted back from the whole pixel, because the cut follows the click as it landed
            // and may differ slightly from the point asked for.
            view.DeviceToDrawing(at, sheet);
            taken.push_back(sheet);
        }
        return taken;
    }
    // A fatal assertion here leaves only this helper; the calling test records the failure and
    // still runs on.
    void Trigger(uint32_t command, CFsDoc& document)
    {
        QAction* item = ShownMenuItem(command);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QTest::qWait(0);
        EXPECT_EQ(document.Operations().CurrentOperation(), command);
    }
};

TEST_F(EraseFrameTest, PartialEraseCutsTheLineBetweenTwoPoints)
{
    DocumentWindow* window = Open({{{20, 20}, {80, 20}}});
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    Trigger(ID_EDIT_CLIPENT_DEL, document);
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"始点を指定してください。"));

    // The outer clicks bound the gap and the middle one lies inside it, so the line from x = 20 to
    // 80 should become 20 to 35 and 65 to 80, give or take the pixel rounding.
    const std::vector<tagDVT2D> taken = ClickAt(*window, {{35, 20}, {50, 20}, {65, 20}});
    // The start and end points land on the line below the clicks.
    CKRsVtGrp& root = *document.RootGroup();
    ASSERT_EQ(root.Count(), 2);
    // The pieces are told apart by position alone: the one keeping the old start must come first
    // in the draw order.
    const auto* first = dynamic_cast<const CKRVLine*>(root.FindById(root.drawOrder[2][0]));
    const auto* second = dynamic_cast<const CKRVLine*>(root.FindById(root.drawOrder[2][1]));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->start, (tagDVT2D{20, 20}));
    EXPECT_NEAR(first->end.x, taken[0].x, 1e-9);
    // Exact, unlike x: the cut has to stay on the line even when the clicked pixel lies slightly
    // off it.
    EXPECT_EQ(first->end.y, 20);
    EXPECT_NEAR(second->start.x, taken[2].x, 1e-9);
    EXPECT_EQ(second->start.y, 20);
    EXPECT_EQ(second->end, (tagDVT2D{80, 20}));
    EXPECT_EQ(document.Operations().CurrentOperationStep(), 0);
    EXPECT_EQ(document.UndoManager().Current()->GetType(), 63);
}

TEST_F(EraseFrameTest, SectionEraseTakesThePartBetweenCrossings)
{
    // The verticals cross the horizontal line at x = 40 and x = 60, so the click at x = 50 falls
    // between the two crossings.
    DocumentWindow* window = Open({{{40, 5}, {40, 35}}, {{10, 20}, {90, 20}}, {{60, 5}, {60, 35}}});
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    Trigger(ID_EDIT_CLIPENT_SECTDEL, document);
    (void)ClickAt(*window, {{50, 20}});
    CKRsVtGrp& root = *document.RootGroup();
    // Three lines become four: both verticals remain, and the horizontal one is split into 10 to
    // 40 and 60 to 90.
    ASSERT_EQ(root.Count(), 4);
    std::vector<std::pair<tagDVT2D, tagDVT2D>> horizontal;
    for (const EntityId& id : root.drawOrder[2]) {
        const auto* line = dynamic_cast<const CKRVLine*>(root.FindById(id));
        ASSERT_NE(line, nullptr);
        // The verticals run from y = 5 to 35, so this test keeps just the horizontal pieces, in
        // draw order.
        if (line->start.y == 20 && line->end.y == 20)
            horizontal.emplace_back(line->start, line->end);
    }
    ASSERT_EQ(horizontal.size(), 2u);
    EXPECT_EQ(horizontal[0].first, (tagDVT2D{10, 20}));
    // The inner ends are computed crossings and get a tolerance; the outer ends must keep their
    // original coordinates exactly.
    EXPECT_NEAR(horizontal[0].second.x, 40, 1e-9);
    EXPECT_NEAR(horizontal[1].first.x, 60, 1e-9);
    EXPECT_EQ(horizontal[1].second, (tagDVT2D{90, 20}));
}

} // namespace
