// Corner processing and join through the real main frame, offscreen, with
// the program's operations: the menu item starts the command, clicks in
// the view pick the lines, and the corner's dialog is answered by the
// fixture's scripted host.
#include <QAction>
#include <QLabel>
#include <QTest>

#include "app/fs_view_widget.h"
#include "dialogs/model/dialog_host.h"
#include "document/doc_operations.h"
#include "entities/arc.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

// Drives two line-editing commands from menu to finished geometry and checks the resulting
// entities. OpenWith fills a document with lines, starts selection and hands the document to the
// frame, keeping the window that Choose and ClickAt then work on, so it has to run first. Choose
// triggers the command, and ClickAt turns sheet millimetres into viewport pixels and sends real
// mouse events. Each test then reads the root group by index.
class ModifyFrameTest : public ProgramFrameFixture {
protected:
    // A 100 × 50 mm document holding the lines, with object selection.
    CFsDoc& OpenWith(std::initializer_list<std::pair<tagDVT2D, tagDVT2D>> lines)
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->vectorMode = 1;
        for (const auto& [a, b] : lines) {
            auto line = std::make_unique<CKRVLine>();
            line->start = a;
            line->end = b;
            // The ASSERT macros return without a value, so this function, which returns a
            // reference, checks with EXPECT.
            EXPECT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
        }
        doc->Operations().StartOperation(CMD_SELECT);
        window = mainFrame->AddDocumentWindow(std::move(doc));
        EXPECT_NE(window, nullptr);
        QTest::qWait(0);
        return window->Document();
    }
    void Choose(uint32_t command)
    {
        QAction* item = ShownMenuItem(command);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        QTest::qWait(0);
        EXPECT_EQ(window->Document().Operations().CurrentOperation(), command);
    }
    void ClickAt(tagDVT2D p)
    {
        DcPoint at{};
        window->ViewWidget().View().DrawingToDevice(p, at);
        QWidget* viewport = window->ViewWidget().viewport();
        // A point outside the viewport fails here, before a click is sent there. The ASSERT leaves
        // only this helper; the calling test runs on.
        ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
        QTest::mouseMove(viewport, QPoint(at.x, at.y));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
        QTest::qWait(0);
    }

    // Null until OpenWith sets it.
    DocumentWindow* window = nullptr;
};

TEST_F(ModifyFrameTest, CornerMenuRoundsTheCorner)
{
    CFsDoc& doc = OpenWith({{{20, 20}, {50, 20}}, {{50, 20}, {50, 45}}});
    // The answer is queued before the command starts, so it is waiting when the second line click
    // brings up the dialog.
    dialogs.Queue(DialogKind::AngPros, {{{"mode", 0.0}, {"length", 5.0}}, kIdOk});
    Choose(ID_MODIFY_ANG_PROCESS);
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"直線1を指定してください。"));
    ClickAt({35, 20});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"直線2を指定してください。"));
    ClickAt({50, 35});
    EXPECT_EQ(dialogs.ShownCount(DialogKind::AngPros), 1u);

    // The trimmed lines keep indices 0 and 1, and the arc follows at 2. With length 5 on the right
    // angle at (50, 20), the lines are cut 5 mm from the corner, at (45, 20) and (50, 25), which
    // puts the centre at (45, 25).
    ASSERT_EQ(doc.RootGroup()->Count(), 3);
    const auto* line1 = dynamic_cast<const CKRVLine*>(doc.RootGroup()->At(0));
    const auto* line2 = dynamic_cast<const CKRVLine*>(doc.RootGroup()->At(1));
    const auto* arc = dynamic_cast<const CKRVArc*>(doc.RootGroup()->At(2));
    ASSERT_TRUE(line1 && line2 && arc);
    EXPECT_NEAR(line1->end.x, 45, 1e-9);
    EXPECT_NEAR(line1->end.y, 20, 1e-9);
    EXPECT_NEAR(line2->start.x, 50, 1e-9);
    EXPECT_NEAR(line2->start.y, 25, 1e-9);
    EXPECT_NEAR(arc->centre.x, 45, 1e-9);
    EXPECT_NEAR(arc->centre.y, 25, 1e-9);
    EXPECT_NEAR(arc->radius, 5, 1e-9);
    EXPECT_EQ(doc.Operations().CurrentOperationStep(), 0);
}

TEST_F(ModifyFrameTest, JoinMenuMakesOneLine)
{
    // Set explicitly so the result does not depend on what Options() held before.
    Options().Convert.mode = 0;
    CFsDoc& doc = OpenWith({{{20, 20}, {50, 20}}, {{50, 20}, {80, 40}}});
    Choose(ID_MODIFY_POLYLINK);
    ClickAt({45, 20});
    // This point lies on the second line: 6 mm along x from (50, 20) at slope 2/3 gives y = 24.
    ClickAt({56, 24});
    // The joined line runs between the two far ends, and the shared point (50, 20) disappears.
    ASSERT_EQ(doc.RootGroup()->Count(), 1);
    const auto* line = dynamic_cast<const CKRVLine*>(doc.RootGroup()->At(0));
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->start.x, 20, 1e-9);
    EXPECT_NEAR(line->start.y, 20, 1e-9);
    EXPECT_NEAR(line->end.x, 80, 1e-9);
    EXPECT_NEAR(line->end.y, 40, 1e-9);
    // Unlike the corner command, which is back at step 0 after its result, the join stands at step
    // 1.
    EXPECT_EQ(doc.Operations().CurrentOperationStep(), 1);
}

} // namespace
