// The document's group and line type commands through the real main
// frame, offscreen: "グループ(&G)" chosen with the mouse from its menu makes
// the two selected lines one group, and the line type dialog's face,
// answered as a user would, gives both lines the chosen pattern.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "app/main_menu.h"
#include "dialogs/qt_dialog_host.h"
#include "document/doc_operations.h"
#include "entities/line.h"
#include "operations/program/program_factory.h"
#include "platform/qt_ui.h"
#include "resources/command_ids.h"
#include "tests/app/main_frame_fixture.h"
#include "tests/support/modal_dialog.h"

namespace {

// Runs the real frame with the program's operations, message services and dialog host installed.
// Each service replaced is remembered, because the installations are shared by the whole process
// and have to be put back for the next test.
class DocCommandsTest : public MainFrameFixture {
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        (void)installOperationFactory(MakeProgramOperationManager);
        // The operation factory is installed before this call, and a fatal failure ends the set-up
        // here because the next lines use mainFrame.
        ASSERT_NO_FATAL_FAILURE(createFrame(SettingsPaths{}));
        qtUi.parentWindow = mainFrame.get();
        previousUi = installUiServices(&qtUi);
        dialogs = std::make_unique<QtDialogHost>(mainFrame.get());
        previousDialogs = installDialogHost(dialogs.get());
    }
    void TearDown() override
    {
        (void)installDialogHost(previousDialogs);
        (void)installUiServices(previousUi);
        // The dialog host and the services that refer to the frame are taken out first, so nothing
        // installed still points at it when it goes.
        releaseFrame();
        (void)installOperationFactory(nullptr);
        MainFrameFixture::TearDown();
    }

    // A 100 × 50 mm drawing in vector mode with two lines, both selected,
    // under object selection.
    DocumentWindow* openTwoLines()
    {
        auto doc = std::make_unique<CFsDoc>();
        build(*doc, 787, 394);
        doc->vectorMode = 1;
        for (double y : {20.0, 30.0}) {
            auto line = std::make_unique<CKRVLine>();
            line->start = {20, y};
            line->end = {80, y};
            EXPECT_GT(doc->RootGroup()->AppendEntity(std::move(line), 1), 0);
        }
        // Nothing here selects the lines; the test does so itself after checking the group command
        // with no selection.
        doc->Operations().StartOperation(CMD_SELECT);
        return mainFrame->AddDocumentWindow(std::move(doc));
    }
    // The menu of the bar holding the command's item, and the item.
    std::pair<QMenu*, QAction*> menuItem(uint32_t command)
    {
        // The search goes level by level: the bar's menus are queued first and each submenu found
        // joins the end. The loop over the queue uses an index because push_back may move the
        // vector's storage and would invalidate iterators.
        std::vector<QMenu*> menus;
        for (QAction* top : mainFrame->MenuBar().actions())
            if (QMenu* menu = top->menu())
                menus.push_back(menu);
        for (size_t i = 0; i < menus.size(); ++i)
            for (QAction* action : menus[i]->actions()) {
                // An action that opens a submenu is only queued, so its own id is never compared
                // with the command.
                if (QMenu* sub = action->menu())
                    menus.push_back(sub);
                else if (CommandOf(*action) == command)
                    return {menus[i], action};
            }
        return {nullptr, nullptr};
    }

    QtUi qtUi;
    UiServices* previousUi = nullptr;
    std::unique_ptr<QtDialogHost> dialogs;
    DialogHost* previousDialogs = nullptr;
};

} // namespace

TEST_F(DocCommandsTest, GroupFromTheMenuThenLineTypeThroughItsDialog)
{
    DocumentWindow* window = openTwoLines();
    ASSERT_NE(window, nullptr);
    CFsDoc& doc = window->Document();
    CKRsVtGrp& root = *doc.RootGroup();
    QTest::qWait(0);

    auto [menu, group] = menuItem(ID_EDIT_GROUP);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(), QString::fromUtf16(u"グループ(&G)"));
    menu->popup(mainFrame->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_FALSE(group->isEnabled()) << "nothing selected";
    // Hiding and showing the menu again around the selection makes each check of the enabled state
    // read a freshly shown menu.
    menu->hide();

    ASSERT_EQ(doc.SelectEntity(0), 1);
    ASSERT_EQ(doc.SelectEntity(1), 1);
    menu->popup(mainFrame->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    ASSERT_TRUE(group->isEnabled());
    // The click lands on the middle of the item's rectangle, so the menu has to be exposed and
    // laid out before it.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(group).center());
    QTest::qWait(0);

    // Grouping adds no entity of its own: the count stays 2, and status bits mark the first line
    // as head and the second as member.
    ASSERT_EQ(root.Count(), 2);
    EXPECT_NE(root.At(0)->GetStatus() & kStatusGroupHead, 0u);
    EXPECT_NE(root.At(1)->GetStatus() & kStatusGroupMember, 0u);
    // Grouping leaves nothing selected, which is why both lines are selected again before the line
    // type command.
    EXPECT_EQ(doc.selection.total, 0);
    EXPECT_NE(doc.IsModified(), 0);

    // The line type dialog: pattern 3 and class 4 chosen, then OK.
    ASSERT_EQ(doc.SelectEntity(0), 1);
    ASSERT_EQ(doc.SelectEntity(1), 1);
    ASSERT_TRUE(mainFrame->IsCommandEnabled(33742));
    // A failed ASSERT inside the handler returns from the lambda only; this flag, set on its last
    // line, shows that the handler ran to its end.
    bool answered = false;
    onDialog([&answered](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf16(u"線種変更"));
        auto* pattern = dialog.findChild<QComboBox*>(QStringLiteral("lineType"));
        auto* classes = dialog.findChild<QComboBox*>(QStringLiteral("widthClass"));
        auto* maximum = dialog.findChild<QLineEdit*>(QStringLiteral("maximum"));
        ASSERT_NE(pattern, nullptr);
        ASSERT_NE(classes, nullptr);
        ASSERT_NE(maximum, nullptr);
        EXPECT_EQ(pattern->count(), 5);
        EXPECT_EQ(classes->count(), 16);
        EXPECT_EQ(classes->itemText(15), QStringLiteral("15"));
        // The index counts from 0, so the third pattern is index 2, and that is the value the
        // lines hold as lineType afterwards.
        pattern->setCurrentIndex(2);
        // Class 15 is chosen only to see the maximum field follow the class; class 4, chosen next,
        // is the one OK takes.
        classes->setCurrentIndex(15);
        EXPECT_EQ(maximum->text(), QStringLiteral("10000"));
        classes->setCurrentIndex(4);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        answered = true;
    });
    ASSERT_TRUE(mainFrame->OnCommand(33742));
    EXPECT_TRUE(answered);
    for (int32_t i = 0; i < 2; ++i) {
        // The cast holds because both entities were appended as CKRVLine and grouping left them at
        // positions 0 and 1.
        const auto& line = static_cast<const CKRVLine&>(*root.At(i));
        EXPECT_EQ(line.lineType, 2) << i;
        EXPECT_EQ(line.widthClass, 4) << i;
    }
    // A single undo must take back the line type change, so the first line returns to type 0.
    doc.OnEditUndo();
    EXPECT_EQ(static_cast<const CKRVLine&>(*root.At(0)).lineType, 0);
    // The edits left the document marked as modified; the mark is cleared before TearDown releases
    // the frame.
    doc.SetModifiedFlag(0);
}
