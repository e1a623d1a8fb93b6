// The array copy through the real main frame, offscreen: a click selects a
// line, the menu item "配列(&A)..." (enabled only with a selection) opens
// the array dialog's face, which is typed into, and the copies lie on the
// grid typed.
#include <cmath>
#include <set>
#include <utility>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "app/controls/qt_jx_edit.h"
#include "app/fs_view_widget.h"
#include "app/main_menu.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_operations.h"
#include "document/undo_mgr.h"
#include "entities/line.h"
#include "operations/program/program_factory.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/support/modal_dialog.h"

namespace {

// Copies a clicked line as a grid through the real menu and the real dialog. The fixture installs
// the program's operation factory and a Qt dialog host parented to the frame; the test then
// selects the line, triggers the menu item, fills in the dialog from a handler and compares the
// start points of all lines with the expected grid. The item's enabled state is current only after
// its menu has been told that it is about to show.
class ArrayCopyFrameTest : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        (void)installOperationFactory(MakeProgramOperationManager);
        ASSERT_NO_FATAL_FAILURE(createFrame(SettingsPaths{}));
        faces = std::make_unique<QtDialogHost>(mainFrame.get());
        previousHost = installDialogHost(faces.get());
    }
    void TearDown() override
    {
        (void)installDialogHost(previousHost);
        // The teardown runs in the reverse order of SetUp: first the dialog host, then the frame,
        // then the operation factory.
        releaseFrame();
        (void)installOperationFactory(nullptr);
        MainFrameFixture::TearDown();
    }

    // The menu item of the command, its menu refreshed as it opens.
    QAction* menuItem(uint32_t command)
    {
        std::vector<QMenu*> menus;
        for (QAction* top : mainFrame->MenuBar().actions())
            if (QMenu* menu = top->menu())
                menus.push_back(menu);
        // Walks the menus and submenus with a stack instead of recursion and returns the first
        // action that carries the command, or null when no menu has it.
        while (!menus.empty()) {
            QMenu* menu = menus.back();
            menus.pop_back();
            for (QAction* action : menu->actions()) {
                if (QMenu* sub = action->menu()) {
                    menus.push_back(sub);
                } else if (CommandOf(*action) == command) {
                    emit menu->aboutToShow();
                    return action;
                }
            }
        }
        return nullptr;
    }

    std::unique_ptr<QtDialogHost> faces;
    DialogHost* previousHost = nullptr;
};

// Replaces the content of a field found by its object name. The old text is selected and deleted
// first, since the keys would otherwise be added to the value the dialog opened with.
void type(QDialog& dialog, const char* field, const QString& keys)
{
    auto* edit = dialog.findChild<JxLineEdit*>(QString::fromLatin1(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, keys);
}

} // namespace

TEST_F(ArrayCopyFrameTest, ThreeByTwoCopiesOfAClickedLine)
{
    // 100 × 50 mm in vector mode, one line from (20, 20) to (80, 20).
    auto drawing = std::make_unique<CFsDoc>();
    build(*drawing, 787, 394);
    drawing->vectorMode = 1;
    auto line = std::make_unique<CKRVLine>();
    line->start = {20, 20};
    line->end = {80, 20};
    ASSERT_GT(drawing->RootGroup()->AppendEntity(std::move(line), 1), 0);
    // The select operation has to be running, so that the later click picks the line.
    drawing->Operations().StartOperation(CMD_SELECT);
    DocumentWindow* window = mainFrame->AddDocumentWindow(std::move(drawing));
    ASSERT_NE(window, nullptr);
    CFsDoc& document = window->Document();
    QTest::qWait(0);

    QAction* item = menuItem(ID_EDIT_COPY_ARRAY);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("配列(&A)..."));
    EXPECT_FALSE(item->isEnabled()) << "nothing selected";

    DcPoint at{};
    // This is the middle of the line, which runs from x = 20 to x = 80, well away from both ends.
    window->ViewWidget().View().DrawingToDevice({50, 20}, at);
    QTest::mouseClick(window->ViewWidget().viewport(), Qt::LeftButton, {}, QPoint(at.x, at.y));
    QTest::qWait(0);
    ASSERT_EQ(document.selection.total, 1);
    // Looked up again because the lookup also refreshes the menu; the selection has changed since
    // the first one.
    item = menuItem(ID_EDIT_COPY_ARRAY);
    ASSERT_TRUE(item->isEnabled());

    QString caption;
    // The handler is set before the trigger, because the dialog is modal and has to be filled in
    // and closed while the trigger is still running.
    onDialog([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        type(dialog, "columns", QStringLiteral("3"));
        type(dialog, "rows", QStringLiteral("2"));
        type(dialog, "spacingX", QStringLiteral("15"));
        type(dialog, "spacingY", QStringLiteral("10"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    item->trigger();
    QTest::qWait(0);

    EXPECT_EQ(caption, QStringLiteral("配列コピー"));
    std::set<std::pair<long, long>> starts;
    for (int32_t i = 0; i < document.RootGroup()->Count(); ++i) {
        const auto& copy = static_cast<const CKRVLine&>(*document.RootGroup()->At(i));
        EXPECT_NEAR(copy.end.x - copy.start.x, 60, 1e-9);
        // Rounding to thousandths turns the coordinates into whole numbers that a set can compare
        // exactly: 20 + 15 becomes 35000.
        starts.emplace(std::lround(copy.start.x * 1000), std::lround(copy.start.y * 1000));
    }
    // Three columns 15 apart give x = 20, 35 and 50. The second row lies at y = 20 - 10 = 10, so a
    // positive row spacing leads to smaller y.
    const std::set<std::pair<long, long>> expected = {{20000, 20000}, {35000, 20000},
                                                      {50000, 20000}, {20000, 10000},
                                                      {35000, 10000}, {50000, 10000}};
    EXPECT_EQ(starts, expected);
    // The grid of 3 × 2 counts the original as one of its six places, which leaves five copies.
    EXPECT_EQ(document.selection.total, 5) << "the copies are selected";
    EXPECT_EQ(document.UndoManager().RecordCount(), 1);
    EXPECT_EQ(mainFrame->lastCommand, uint32_t(ID_EDIT_COPY_ARRAY));
}
