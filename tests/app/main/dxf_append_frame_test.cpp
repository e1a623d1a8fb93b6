// The DXF append through the real main frame, offscreen: the menu item
// opens the file dialog (answered by script), a click in the view places
// the file's line there, and Undo takes it away.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <string>

#include "app/frame/command_bar.h"
#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "app/qt_accelerators.h"
#include "document/doc_operations.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "environment/keyboard_map.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"

namespace {

class DxfAppendFrameTest : public ProgramFrameFixture {
protected:
    // A drawing of 100 × 50 mm selecting objects, in a window of the frame.
    DocumentWindow* openDrawing()
    {
        auto drawing = std::make_unique<CFsDoc>();
        build(*drawing, 787, 394);
        drawing->Operations().StartOperation(CMD_SELECT);
        DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(drawing));
        QTest::qWait(0);
        return window;
    }
};

// Base point (5, 3); one line from there 10 units to the right.
constexpr char kDxf[] = "0\nSECTION\n2\nHEADER\n9\n$INSBASE\n10\n5\n20\n3\n"
                        "9\n$EXTMIN\n10\n5\n20\n3\n9\n$EXTMAX\n10\n15\n20\n8\n0\nENDSEC\n"
                        "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n5\n20\n3\n11\n15\n21\n3\n"
                        "0\nENDSEC\n0\nEOF\n";

} // namespace

TEST_F(DxfAppendFrameTest, MenuItemFileDialogClickAndUndo)
{
    const std::filesystem::path file = dir / "plan.dxf";
    std::ofstream(file) << kDxf;
    dialogs.saveDialogAnswer = {{file, 1}};

    DocumentWindow* window = openDrawing();
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();

    QAction* item = ShownMenuItem(ID_INPUT_DXF);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    ASSERT_EQ(dialogs.saveDialogs.size(), 1u) << "the file dialog opens with the command";
    EXPECT_TRUE(dialogs.saveDialogs[0].open);
    ASSERT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_DXF});
    EXPECT_EQ(mainFrame->StatusBar().Pane(0)->text(),
              QString::fromUtf16(u"配置点を指定してください。"));

    CFsView& view = window->ViewWidget().View();
    QWidget* viewport = window->ViewWidget().viewport();
    DcPoint at{};
    view.DrawingToDevice({30, 20}, at);
    tagDVT2D clicked{};
    view.DeviceToDrawing(at, clicked);
    ASSERT_TRUE(viewport->rect().contains(QPoint(at.x, at.y)));
    QTest::mouseMove(viewport, QPoint(at.x, at.y));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(at.x, at.y));
    QTest::qWait(0);

    CKRsVtGrp& root = *document.RootGroup();
    ASSERT_EQ(root.Count(), 1);
    const auto* line = dynamic_cast<const CKRVLine*>(root.At(0));
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->start.x, clicked.x, 1e-9);
    EXPECT_NEAR(line->start.y, clicked.y, 1e-9);
    EXPECT_NEAR(line->end.x, clicked.x + 10, 1e-9);
    EXPECT_NEAR(line->end.y, clicked.y, 1e-9);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_DXF})
        << "the append stays for the next copy";

    QAction* undo = ShownMenuItem(ID_EDIT_UNDO);
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    QTest::qWait(0);
    EXPECT_EQ(root.Count(), 0);
}

// A point typed in the command bar places the file as a click there does:
// "30,20" and Enter, as in every operation whose step is a point.
TEST_F(DxfAppendFrameTest, TypedPointPlacesTheFile)
{
    const std::filesystem::path file = dir / "plan.dxf";
    std::ofstream(file) << kDxf;
    dialogs.saveDialogAnswer = {{file, 1}};
    // The program's built-in keys: Enter is ID_ENTERKEY_DOWN.
    CkProfileMenuKey map;
    CjxKeyManager keys;
    const auto table = keys.BuildAccelTable(map);
    ASSERT_TRUE(table);
    CMainFrame* main = mainFrame.get();
    (void)InstallAccelerators(*main, *table,
                              [main](uint16_t command) { (void)main->OnKeyCommand(command); });

    DocumentWindow* window = openDrawing();
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();

    QAction* item = ShownMenuItem(ID_INPUT_DXF);
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    ASSERT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_DXF});

    CCommandBar* bar = mainFrame->CommandBar();
    ASSERT_NE(bar, nullptr);
    QLineEdit& line = bar->CommandLine();
    ASSERT_TRUE(line.isEnabled());
    line.setFocus();
    QTest::keyClicks(&line, QStringLiteral("30,20"));
    QTest::keyClick(&line, Qt::Key_Return);
    QTest::qWait(0);

    // The typed point is the base point's place, in the drawing's y-up
    // coordinates as typed; the sheet keeps y down.
    CKRsVtGrp& root = *document.RootGroup();
    ASSERT_EQ(root.Count(), 1);
    const auto* placed = dynamic_cast<const CKRVLine*>(root.At(0));
    ASSERT_NE(placed, nullptr);
    EXPECT_NEAR(placed->end.x - placed->start.x, 10, 1e-9);
    EXPECT_NEAR(placed->start.x, 30, 1e-6);
    EXPECT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_DXF});
}

// After the message naming what the file holds beyond the drawing's kinds
// the command line has the focus again: the placement point typed at once
// places the file.
TEST_F(DxfAppendFrameTest, PointTypedAfterTheNotConvertedMessagePlacesTheFile)
{
    const std::filesystem::path file = dir / "plan.dxf";
    std::string withPoint = kDxf;
    const std::string point = "0\nPOINT\n8\n0\n10\n6\n20\n4\n";
    withPoint.insert(withPoint.find("0\nENDSEC\n0\nEOF"), point);
    std::ofstream(file) << withPoint;
    dialogs.saveDialogAnswer = {{file, 1}};
    ASSERT_NO_FATAL_FAILURE(InstallBuiltInKeys());

    DocumentWindow* window = openDrawing();
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();

    QString told;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        told = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    answer.start();
    QAction* item = ShownMenuItem(ID_INPUT_DXF);
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    QTest::qWait(0);
    answer.stop();
    ASSERT_TRUE(told.contains(QStringLiteral("POINT"))) << told.toStdString();
    ASSERT_EQ(document.Operations().CurrentOperation(), uint32_t{ID_INPUT_DXF});

    // The window system gives the frame back its activation.
    mainFrame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainFrame.get()));
    QWidget* typing = QApplication::focusWidget();
    ASSERT_NE(typing, nullptr);
    QTest::keyClicks(typing, QStringLiteral("30,20"));
    QTest::keyClick(typing, Qt::Key_Return);
    QTest::qWait(0);
    CKRsVtGrp& root = *document.RootGroup();
    ASSERT_EQ(root.Count(), 1);
    const auto* placed = dynamic_cast<const CKRVLine*>(root.At(0));
    ASSERT_NE(placed, nullptr);
    EXPECT_NEAR(placed->start.x, 30, 1e-6);
}
