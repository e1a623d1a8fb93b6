// Circles drawn through the real main frame, offscreen, with the program's
// operations: the items of the circle input menu start them, and presses
// in the view (and the radius dialog, answered by the scripted host) add
// the circle, compared with where the clicks land on the sheet.
#include <QAction>
#include <QLabel>
#include <QTest>

#include <cmath>

#include "app/fs_view_widget.h"
#include "document/doc_operations.h"
#include "entities/circle.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class DrawCircleFrameTest : public ProgramFrameFixture {
protected:
    // A drawing of 100 × 50 mm at 200 dpi in a window of the frame.
    DocumentWindow* OpenWindow()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->Operations().StartOperation(CMD_SELECT);
        DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
        QTest::qWait(0);
        return window;
    }
    // A press at the sheet point; the sheet point it landed on.
    tagDVT2D ClickAt(DocumentWindow& window, tagDVT2D p)
    {
        CFsView& view = window.ViewWidget().View();
        QWidget* viewport = window.ViewWidget().viewport();
        DcPoint device{};
        view.DrawingToDevice(p, device);
        const QPoint at(device.x, device.y);
        EXPECT_TRUE(viewport->rect().contains(at));
        QTest::mouseMove(viewport, at);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::qWait(0);
        tagDVT2D landed{};
        view.DeviceToDrawing(device, landed);
        return landed;
    }
    // One screen pixel on the sheet.
    double PixelMm(DocumentWindow& window)
    {
        CFsView& view = window.ViewWidget().View();
        tagDVT2D a{}, b{};
        view.DeviceToDrawing({10, 10}, a);
        view.DeviceToDrawing({11, 10}, b);
        return std::fabs(b.x - a.x);
    }
    QString Status() { return mainFrame->StatusBar().Pane(0)->text(); }
};

TEST_F(DrawCircleFrameTest, CentreAndPointFromTheMenu)
{
    DocumentWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();

    QAction* item = ShownMenuItem(ID_INPUT_CIRCLE_PNT);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"中心と点(&C)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_CIRCLE_PNT});
    EXPECT_EQ(Status(), QString::fromUtf16(u"中心点を指定してください。"));

    const tagDVT2D centre = ClickAt(*window, {40, 25});
    EXPECT_EQ(Status(), QString::fromUtf16(u"円周上の点を指定してください。"));
    const tagDVT2D rim = ClickAt(*window, {55, 33});
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* circle = dynamic_cast<const CKRVCircle*>(document.RootGroup()->At(0));
    ASSERT_NE(circle, nullptr);
    EXPECT_NEAR(circle->centre.x, centre.x, 1e-9);
    EXPECT_NEAR(circle->centre.y, centre.y, 1e-9);
    EXPECT_NEAR(circle->radius, std::hypot(rim.x - centre.x, rim.y - centre.y), 1e-9);
    // And the circle asked for, within a pixel or two of the clicks.
    const double reach = 2 * PixelMm(*window);
    EXPECT_NEAR(circle->centre.x, 40, reach);
    EXPECT_NEAR(circle->centre.y, 25, reach);
    EXPECT_NEAR(circle->radius, 17, 2 * reach);
    EXPECT_EQ(Status(), QString::fromUtf16(u"中心点を指定してください。"));
}

// The radius item opens the radius dialog at once; OK with 8 mm and one
// press add a circle of radius 8 about it.
TEST_F(DrawCircleFrameTest, RadiusAndCentreThroughTheRadiusDialog)
{
    DocumentWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();

    QAction* item = ShownMenuItem(ID_INPUT_CIRCLE_RAD);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"半径と中心(&R)"));
    ASSERT_TRUE(item->isEnabled());
    dialogs.Queue(DialogKind::InputRad, {{{"radius", 8.0}}, kIdOk});
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_CIRCLE_RAD});
    EXPECT_EQ(dialogs.ShownCount(DialogKind::InputRad), 1u);
    EXPECT_EQ(Status(), QString::fromUtf16(u"中心点を指定してください。"));

    const tagDVT2D centre = ClickAt(*window, {30, 20});
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    const auto* circle = dynamic_cast<const CKRVCircle*>(document.RootGroup()->At(0));
    ASSERT_NE(circle, nullptr);
    EXPECT_NEAR(circle->centre.x, centre.x, 1e-9);
    EXPECT_NEAR(circle->centre.y, centre.y, 1e-9);
    EXPECT_NEAR(circle->radius, 8, 1e-9);
}

} // namespace
