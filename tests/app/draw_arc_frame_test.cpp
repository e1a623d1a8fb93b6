// Arcs drawn through the real main frame, offscreen, with the program's
// operations: the menu items start the three-point arc and the three-point
// elliptic arc, and clicks in the view add them where the clicks went.
#include <QAction>
#include <QTest>

#include <cmath>

#include "app/fs_view_widget.h"
#include "document/doc_operations.h"
#include "entities/arc.h"
#include "entities/earc.h"
#include "environment/option_values.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class DrawArcFrameTest : public ProgramFrameFixture {
protected:
    // A 100 × 50 mm drawing in its window; the operation of `command`
    // started from its menu item, whose text is `text`.
    DocumentWindow* StartFromMenu(uint32_t command, const char16_t* text)
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394); // 100 × 50 mm at 200 dpi
        doc->Operations().StartOperation(CMD_SELECT);
        DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
        if (!window)
            return nullptr;
        QTest::qWait(0);
        QAction* item = ShownMenuItem(command);
        EXPECT_NE(item, nullptr);
        if (!item)
            return nullptr;
        EXPECT_EQ(item->text(), QString::fromUtf16(text));
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        QTest::qWait(0);
        EXPECT_EQ(window->Document().Operations().CurrentOperation(), command);
        return window;
    }

    // Clicks at sheet points; the sheet points the clicks landed on.
    std::vector<tagDVT2D> ClickAt(DocumentWindow& window, std::initializer_list<tagDVT2D> points)
    {
        CFsView& view = window.ViewWidget().View();
        QWidget* viewport = window.ViewWidget().viewport();
        std::vector<tagDVT2D> landed;
        for (tagDVT2D p : points) {
            DcPoint device{};
            view.DrawingToDevice(p, device);
            const QPoint at(device.x, device.y);
            EXPECT_TRUE(viewport->rect().contains(at));
            QTest::mouseMove(viewport, at);
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            QTest::qWait(0);
            tagDVT2D sheet{};
            view.DeviceToDrawing(device, sheet);
            landed.push_back(sheet);
        }
        return landed;
    }
};

// Through (30, 25), (50, 10), (70, 25), from the bottom round to the
// right: the arc's circle passes the three points as they landed.
TEST_F(DrawArcFrameTest, ThreePointArcFromTheMenu)
{
    Options().PointMode.on = 0;
    DocumentWindow* window = StartFromMenu(ID_INPUT_ARC_3P, u"３点弧(&U）");
    ASSERT_NE(window, nullptr);
    const auto landed = ClickAt(*window, {{30, 25}, {50, 10}, {70, 25}, {50, 45}, {90, 25}});
    CFsDoc& document = window->Document();
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* arc = dynamic_cast<const CKRVArc*>(document.RootGroup()->At(0));
    ASSERT_NE(arc, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(std::hypot(landed[i].x - arc->centre.x, landed[i].y - arc->centre.y),
                    arc->radius, 1e-9);
    EXPECT_GT(arc->start.y, arc->centre.y) << "starts below the centre";
    EXPECT_GT(arc->end.x, arc->centre.x + arc->radius * 0.9) << "ends to the right";
    EXPECT_EQ(arc->direction, 0);
}

// Axis (30, 25)–(70, 25), shape point 10 mm above the centre: a = 20,
// b = 10; the start toward the top, the end toward the left.
TEST_F(DrawArcFrameTest, ThreePointEllipticArcFromTheMenu)
{
    Options().PointMode.on = 0;
    DocumentWindow* window = StartFromMenu(ID_INPUT_EARC_3P, u"３点楕円弧入力(&N)");
    ASSERT_NE(window, nullptr);
    const auto landed = ClickAt(*window, {{30, 25}, {70, 25}, {50, 15}, {50, 5}, {10, 25}});
    CFsDoc& document = window->Document();
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* arc = dynamic_cast<const CKRVEarc*>(document.RootGroup()->At(0));
    ASSERT_NE(arc, nullptr);
    const double pixel = 0.2; // a little more than one 200 dpi pixel
    EXPECT_NEAR(arc->a, 20, pixel);
    EXPECT_NEAR(arc->b, 10, pixel);
    EXPECT_NEAR(arc->centre.x, (landed[0].x + landed[1].x) / 2, 1e-9);
    EXPECT_NEAR(arc->start.x, arc->centre.x, pixel);
    EXPECT_NEAR(arc->start.y, arc->centre.y - arc->b, pixel);
    EXPECT_NEAR(arc->end.x, arc->centre.x - arc->a, pixel);
    EXPECT_EQ(arc->direction, 0);
}

} // namespace
