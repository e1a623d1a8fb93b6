// One line drawn through the real main frame, offscreen, with the
// program's operations: the menu item "単直線(&L)" starts the line input,
// a press, a move and a press in the view draw it, Save As writes the
// drawing as .rvk, and a drawing opened afresh from that file holds the
// one line between the two clicked points.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <cmath>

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

class DrawLineFrameTest : public ProgramFrameFixture {};

TEST_F(DrawLineFrameTest, TwoClicksDrawALineThatTheSavedFileKeeps)
{
    auto doc = std::make_unique<CFsDoc>();
    build(*doc, 787, 394); // 100 × 50 mm at 200 dpi
    doc->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(doc));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = ShownMenuItem(ID_INPUT_LINE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf16(u"単直線(&L)"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_LINE});
    EXPECT_EQ(document.vectorMode, 1) << "the line input works on vectors";
    const auto status = [&] { return mainFrame->StatusBar().Pane(0)->text(); };
    EXPECT_EQ(status(), QString::fromUtf16(u"始点を指定してください。"));

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    DcPoint from{}, to{};
    view.DrawingToDevice({20, 15}, from);
    view.DrawingToDevice({70, 35}, to);
    const QPoint a(from.x, from.y), b(to.x, to.y);
    ASSERT_TRUE(viewport->rect().contains(a));
    ASSERT_TRUE(viewport->rect().contains(b));
    QTest::mouseMove(viewport, a);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, a);
    QTest::qWait(0);
    EXPECT_EQ(status(), QString::fromUtf16(u"終点を指定してください。"));
    QTest::mouseMove(viewport, (a + b) / 2);
    QTest::mouseMove(viewport, b);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, b);
    QTest::qWait(0);
    ASSERT_EQ(document.RootGroup()->Count(), 1);
    EXPECT_EQ(status(), QString::fromUtf16(u"始点を指定してください。"));

    // Where the clicks land on the sheet, worked out from the view.
    tagDVT2D start{}, end{};
    view.DeviceToDrawing(from, start);
    view.DeviceToDrawing(to, end);

    dialogs.saveDialogAnswer = std::make_pair(dir / "line", 3); // TessmarlineV11 (*.rvk)
    ASSERT_TRUE(mainFrame->OnCommand(ID_FILE_SAVE_AS));
    ASSERT_TRUE(std::filesystem::exists(dir / "line.rvk"));

    // The window keeps its file in use: a copy is opened instead.
    std::filesystem::copy_file(dir / "line.rvk", dir / "copy.rvk");
    CFsDoc reread;
    ASSERT_EQ(reread.OnOpenDocument(dir / "copy.rvk"), 1);
    ASSERT_EQ(reread.RootGroup()->Count(), 1);
    const auto* line = dynamic_cast<const CKRVLine*>(reread.RootGroup()->At(0));
    ASSERT_NE(line, nullptr);
    // One screen pixel on the sheet, measured through the view.
    tagDVT2D next{};
    view.DeviceToDrawing({from.x + 1, from.y}, next);
    const double pixelMm = std::fabs(next.x - start.x);
    ASSERT_GT(pixelMm, 0);
    EXPECT_NEAR(line->start.x, start.x, pixelMm);
    EXPECT_NEAR(line->start.y, start.y, pixelMm);
    EXPECT_NEAR(line->end.x, end.x, pixelMm);
    EXPECT_NEAR(line->end.y, end.y, pixelMm);
    // And the points asked for, within a pixel of where the clicks went.
    const double reach = pixelMm;
    EXPECT_NEAR(line->start.x, 20, reach);
    EXPECT_NEAR(line->start.y, 15, reach);
    EXPECT_NEAR(line->end.x, 70, reach);
    EXPECT_NEAR(line->end.y, 35, reach);
}

} // namespace
