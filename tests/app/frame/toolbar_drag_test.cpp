// The customization mode through the real CMainFrame, offscreen, driven by
// Qt Test mouse events: with the customise dialog open a button is dragged
// from one toolbar to another (moved), copied with Ctrl, dragged off every
// toolbar (removed); a group button is refused by a group toolbar; an entry
// of the command list lands on a user toolbar; the customization menu greys
// a group button's image items and changes a plain button's look; and the
// whole arrangement is there again after a restart.
#include <map>

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/frame/command_bar.h"
#include "app/frame/tm_toolbar_mgr.h"
#include "app/frame/toolbar_customize_dlg.h"
#include "app/frame/toolbar_customize_mode.h"
#include "app/frame/toolbar_popup.h"
#include "resources/command_ids.h"
#include "tests/app/frame/toolbar_frame_fixture.h"

namespace {

std::vector<uint32_t> commandsOf(const CkExMFCToolBar& bar)
{
    std::vector<uint32_t> out;
    for (const ToolbarButton& b : bar.ArrangedButtons())
        out.push_back(b.command);
    return out;
}

class ToolbarDragTest : public ToolbarFrameFixture {
protected:
    CToolbarCustomizeDlg* dialog = nullptr;

    void SetUp() override
    {
        ToolbarFrameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(start());
    }

    void start()
    {
        ASSERT_NO_FATAL_FAILURE(createFrame(paths));
        QTest::qWait(0);
        dialog = OpenToolbarCustomize(manager());
        ASSERT_NE(dialog, nullptr);
        // Off the screen (800 × 600), so that no drop lands on it.
        dialog->move(900, 0);
        QTest::qWait(0);
        ASSERT_TRUE(manager().CustomizeMode().On());
    }

    void restart()
    {
        dialog->close();
        QTest::qWait(0);
        mainFrame->close(); // writes the settings
        releaseFrame();
        ASSERT_NO_FATAL_FAILURE(start());
    }

    // The dialogs have no meta-object of their own: found by type.
    CButtonAppearanceDlg* appearanceDialog() const
    {
        for (QDialog* child : mainFrame->findChildren<QDialog*>())
            if (auto* look = dynamic_cast<CButtonAppearanceDlg*>(child))
                return look;
        return nullptr;
    }

    QWidget* buttonWidget(uint32_t id, size_t index)
    {
        return bar(id).widgetForAction(bar(id).ButtonAction(index));
    }

    // Presses `from` in its middle, moves in two steps and lets go at
    // `to` (in `target`'s coordinates), as the mouse does.
    static void drag(QWidget* from, QWidget* target, QPoint to,
                     Qt::KeyboardModifiers release = Qt::NoModifier)
    {
        ASSERT_NE(from, nullptr);
        ASSERT_NE(target, nullptr);
        const QPoint start = from->rect().center();
        const QPoint end = from->mapFromGlobal(target->mapToGlobal(to));
        QTest::mousePress(from, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(from, start + QPoint(12, 12));
        QTest::mouseMove(from, end);
        QTest::mouseRelease(from, Qt::LeftButton, release, end);
        QTest::qWait(0); // the drop runs once the press is over
    }
};

TEST_F(ToolbarDragTest, DragMovesCopiesWithCtrlAndRemovesOffTheToolbars)
{
    std::vector<uint32_t> view = commandsOf(bar(141));
    std::vector<uint32_t> select = commandsOf(bar(145));
    ASSERT_EQ(view[0], uint32_t(ID_ZOOM_ALL));

    // Zoom-all onto the left half of the selection toolbar's first button:
    // it goes first there and leaves the view toolbar; it did not run.
    QWidget* first = buttonWidget(145, 0);
    drag(buttonWidget(141, 0), first, QPoint(2, first->height() / 2));
    select.insert(select.begin(), view[0]);
    view.erase(view.begin());
    EXPECT_EQ(commandsOf(bar(141)), view);
    EXPECT_EQ(commandsOf(bar(145)), select);
    ASSERT_NE(bar(145).CommandAction(ID_ZOOM_ALL), nullptr);

    // Ctrl at the release copies: zoom-in on the right half of the edit
    // toolbar's first button, so after it.
    QWidget* edit = buttonWidget(140, 0);
    std::vector<uint32_t> edits = commandsOf(bar(140));
    drag(buttonWidget(141, 0), edit, QPoint(edit->width() - 2, edit->height() / 2),
         Qt::ControlModifier);
    edits.insert(edits.begin() + 1, uint32_t(ID_ZOOM_IN));
    EXPECT_EQ(commandsOf(bar(140)), edits);
    EXPECT_EQ(commandsOf(bar(141)), view);

    // Off every toolbar (the frame's empty middle): gone.
    QWidget* middle = mainFrame->centralWidget();
    drag(buttonWidget(141, 0), middle, middle->rect().center());
    view.erase(view.begin());
    EXPECT_EQ(commandsOf(bar(141)), view);

    // Over the command bar, which takes no buttons, nothing happens.
    QWidget* commandBar = mainFrame->CommandBar();
    ASSERT_NE(commandBar, nullptr);
    drag(buttonWidget(141, 0), commandBar, QPoint(commandBar->width() / 2, 4));
    EXPECT_EQ(commandsOf(bar(141)), view);

    // While the button is carried a bar marks the gap it would go into.
    ToolbarCustomizeMode& mode = manager().CustomizeMode();
    QWidget* from = buttonWidget(141, 0);
    first = buttonWidget(145, 0);
    const QPoint end = from->mapFromGlobal(first->mapToGlobal(QPoint(2, 3)));
    QTest::mousePress(from, Qt::LeftButton, Qt::NoModifier, from->rect().center());
    QTest::mouseMove(from, from->rect().center() + QPoint(12, 12));
    QTest::mouseMove(from, end);
    EXPECT_TRUE(mode.MarkerShown());
    const QRect marker = mode.MarkerGeometry();
    EXPECT_EQ(marker, mode.MarkerRect({145, 0}));
    EXPECT_EQ(marker.left(), first->mapToGlobal(QPoint(0, 0)).x() - 1);
    EXPECT_EQ(marker.height(), first->height());
    QTest::mouseRelease(from, Qt::LeftButton, Qt::NoModifier, end);
    QTest::qWait(0);
    EXPECT_FALSE(mode.MarkerShown());
    view.erase(view.begin());
    EXPECT_EQ(commandsOf(bar(141)), view);

    // Escape before the release puts the button back.
    from = buttonWidget(141, 0);
    QTest::mousePress(from, Qt::LeftButton, Qt::NoModifier, from->rect().center());
    QTest::mouseMove(from, end);
    EXPECT_TRUE(mode.MarkerShown());
    QTest::keyClick(mainFrame.get(), Qt::Key_Escape);
    EXPECT_FALSE(mode.MarkerShown());
    QTest::mouseRelease(from, Qt::LeftButton, Qt::NoModifier, end);
    QTest::qWait(0);
    EXPECT_EQ(commandsOf(bar(141)), view);

    // The fixed position holds outside the customization only.
    dialog->close();
    QTest::qWait(0);
    SetToolbarFixPos(1);
    manager().ApplyFixedPosition();
    EXPECT_FALSE(bar(141).isMovable());
    dialog = OpenToolbarCustomize(manager());
    dialog->move(900, 0);
    EXPECT_TRUE(bar(141).isMovable());

    // A plain click runs nothing and changes nothing while customizing.
    QTest::mouseClick(buttonWidget(141, 0), Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_EQ(commandsOf(bar(141)), view);
    dialog->close();
    QTest::qWait(0);
    EXPECT_FALSE(bar(141).isMovable());
}

TEST_F(ToolbarDragTest, GroupButtonClosesTheGroupsKeepsItsGroupAndNeverNests)
{
    auto* group = dynamic_cast<CToolBarPopupGroupButton*>(buttonWidget(150, 0));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GroupId(), 161u);
    // Open its group; in the customization mode it stays open until the
    // group button is picked up.
    ShowFlyout(group, true, false);
    CkExMFCGroupToolBar* members = GetGroupToolBar(*group);
    ASSERT_NE(members, nullptr);
    ASSERT_TRUE(members->isVisible());
    const std::vector<uint32_t> drawBefore = commandsOf(bar(150));
    const QPoint start = group->rect().center();
    QTest::mousePress(group, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(group, start + QPoint(12, 12));
    EXPECT_FALSE(members->isVisible());
    // Let go on its own upper half: it stays where it was.
    QTest::mouseRelease(group, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::qWait(0);
    EXPECT_EQ(commandsOf(bar(150)), drawBefore);

    // A group toolbar refuses it.
    const std::vector<uint32_t> groupBefore = members->Group().commands;
    EXPECT_EQ(manager().DropButton(150, 0, 161, 0, false).result, DropResult::Refused);
    EXPECT_EQ(manager().DropButton(150, 0, 163, 0, true).result, DropResult::Refused);
    EXPECT_EQ(commandsOf(bar(150)), drawBefore);
    EXPECT_EQ(members->Group().commands, groupBefore);

    // Onto the selection toolbar it keeps its group and its text.
    QWidget* first = buttonWidget(145, 0);
    drag(buttonWidget(150, 0), first, QPoint(2, first->height() / 2));
    auto* moved = dynamic_cast<CToolBarPopupGroupButton*>(buttonWidget(145, 0));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GroupId(), 161u);
    EXPECT_EQ(moved->GroupText(), u"直線");
    EXPECT_EQ(commandsOf(bar(150)).size(), drawBefore.size() - 1);

    // A plain button dragged into the open group becomes a member.
    ShowFlyout(moved, true, false);
    members = GetGroupToolBar(*moved);
    ASSERT_TRUE(members && members->isVisible());
    drag(buttonWidget(141, 0), members, members->rect().bottomRight() - QPoint(2, 2));
    EXPECT_EQ(members->Group().commands.back(), uint32_t(ID_ZOOM_ALL));
    EXPECT_TRUE(members->isVisible());
    EXPECT_GE(GetFlyoutFrame()->height(), members->height());

    // Resetting every toolbar resets the groups too.
    dialog->ResetAll().click();
    dialog->Buttons().button(QDialogButtonBox::Ok)->click();
    QTest::qWait(0);
    const FlyoutGroup* lines = FindFlyoutGroup(161);
    ASSERT_NE(lines, nullptr);
    std::vector<uint32_t> defaults;
    for (const ToolbarDescriptor& d : lines->buttons)
        defaults.push_back(d.command);
    EXPECT_EQ(members->Group().commands, defaults);
    EXPECT_EQ(commandsOf(bar(150)), drawBefore);
}

TEST_F(ToolbarDragTest, CommandListGoesOntoAUserToolbar)
{
    dialog->ToolbarName().setText(QStringLiteral("mine"));
    dialog->NewToolbar().click();
    QTest::qWait(0);
    CkExMFCToolBar* user = manager().GetToolBar(kFirstUserToolbarId);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->windowTitle(), QStringLiteral("mine"));
    user->show();
    QTest::qWait(0);

    // The circle group by its text, with the arrow; dragged onto the
    // empty toolbar.
    QListWidget& list = dialog->Commands();
    QListWidgetItem* circle = nullptr;
    for (int row = 0; row < list.count(); ++row) {
        const auto& entry =
            dialog->CommandEntries()[size_t(list.item(row)->data(Qt::UserRole).toInt())];
        if (entry.arrow && entry.button.groupId == 163)
            circle = list.item(row);
    }
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->text(), QString::fromUtf16(u"円"));
    list.scrollToItem(circle);
    const QPoint at = list.visualItemRect(circle).center();
    QWidget* viewport = list.viewport();
    const QPoint end = viewport->mapFromGlobal(user->mapToGlobal(user->rect().center()));
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(viewport, at + QPoint(12, 12));
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
    QTest::qWait(0);
    ASSERT_EQ(user->ArrangedButtons().size(), 1u);
    EXPECT_EQ(user->ArrangedButtons()[0].groupId, 163u);
    EXPECT_NE(dynamic_cast<CToolBarPopupGroupButton*>(user->widgetForAction(user->ButtonAction(0))),
              nullptr);

    // A command without an image asks for one: cancelled, the button goes;
    // given a user image, it stays with it.
    QListWidgetItem* bare = nullptr;
    for (int row = 0; row < list.count() && !bare; ++row) {
        const auto& entry =
            dialog->CommandEntries()[size_t(list.item(row)->data(Qt::UserRole).toInt())];
        if (entry.button.userDefined && !entry.button.IsGroup())
            bare = list.item(row);
    }
    ASSERT_NE(bare, nullptr);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        list.scrollToItem(bare);
        const QPoint from = list.visualItemRect(bare).center();
        const QPoint to = viewport->mapFromGlobal(user->mapToGlobal(user->rect().center()));
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(viewport, from + QPoint(12, 12));
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
        QTest::qWait(0);
        CButtonAppearanceDlg* look = appearanceDialog();
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(user->ArrangedButtons().size(), 2u);
        if (cancel) {
            look->Buttons().button(QDialogButtonBox::Cancel)->click();
        } else {
            look->Images().setCurrentRow(3);
            look->Buttons().button(QDialogButtonBox::Ok)->click();
        }
        QTest::qWait(0);
        EXPECT_EQ(appearanceDialog(), nullptr);
    }
    const std::vector<ToolbarButton> buttons = user->ArrangedButtons();
    ASSERT_EQ(buttons.size(), 2u);
    const ToolbarButton& made = buttons[0].IsGroup() ? buttons[1] : buttons[0];
    EXPECT_TRUE(made.userDefined);
    EXPECT_EQ(made.userImage, 2);
}

TEST_F(ToolbarDragTest, CustomizeMenuGreysGroupItemsAndSetsTheLook)
{
    ToolbarCustomizeMode& mode = manager().CustomizeMode();
    const auto actionOf = [](QMenu& menu, uint32_t id) {
        for (QAction* a : menu.actions())
            if (a->data().toUInt() == id && !a->isSeparator())
                return a;
        return static_cast<QAction*>(nullptr);
    };
    using namespace CustomizeMenu;
    QMenu* groupMenu = mode.CustomizeMenu(150, 0, mainFrame.get());
    ASSERT_NE(groupMenu, nullptr);
    for (const uint32_t id : {kCopyImage, kChangeImage, kImageOnly, kTextOnly, kImageAndText})
        EXPECT_FALSE(actionOf(*groupMenu, id)->isEnabled()) << id;
    EXPECT_TRUE(actionOf(*groupMenu, kDelete)->isEnabled());
    delete groupMenu;

    QMenu* menu = mode.CustomizeMenu(141, 1, mainFrame.get());
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            EXPECT_TRUE(a->isEnabled()) << a->data().toUInt();
    actionOf(*menu, kTextOnly)->trigger();
    delete menu;
    auto* zoomIn = qobject_cast<QToolButton*>(buttonWidget(141, 1));
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_EQ(zoomIn->toolButtonStyle(), Qt::ToolButtonTextOnly);

    // The appearance dialog: a user image beside the text.
    CButtonAppearanceDlg* look = OpenButtonAppearance(manager(), 141, 2);
    ASSERT_NE(look, nullptr);
    look->ImageAndText().setChecked(true);
    look->Images().setCurrentRow(4);
    look->Text().setText(QStringLiteral("zoom"));
    look->Buttons().button(QDialogButtonBox::Ok)->click();
    QTest::qWait(0);
    const ToolbarButton b = bar(141).ArrangedButtons()[2];
    EXPECT_EQ(b.look, ButtonLook::ImageAndText);
    EXPECT_EQ(b.userImage, 3);
    EXPECT_EQ(b.text, u"zoom");
    auto* out = qobject_cast<QToolButton*>(buttonWidget(141, 2));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(out->text(), QStringLiteral("zoom"));
    // Begin a group: a separator before the button, and away again.
    const std::vector<uint32_t> view = commandsOf(bar(141));
    for (const bool on : {true, false}) {
        QMenu* groupStart = mode.CustomizeMenu(141, on ? 2 : 3, mainFrame.get());
        ASSERT_NE(groupStart, nullptr);
        QAction* start = actionOf(*groupStart, kStartGroup);
        EXPECT_EQ(start->isChecked(), !on);
        start->trigger();
        delete groupStart;
        std::vector<uint32_t> expected = view;
        if (on)
            expected.insert(expected.begin() + 2, 0);
        EXPECT_EQ(commandsOf(bar(141)), expected);
    }

    // No appearance for a group button.
    EXPECT_EQ(OpenButtonAppearance(manager(), 150, 0), nullptr);
}

TEST_F(ToolbarDragTest, ArrangementSurvivesARestart)
{
    QWidget* first = buttonWidget(145, 0);
    drag(buttonWidget(141, 0), first, QPoint(2, first->height() / 2));
    first = buttonWidget(145, 0); // the toolbar was made anew
    drag(buttonWidget(149, 0), first, QPoint(2, first->height() / 2), Qt::ControlModifier);
    dialog->ToolbarName().setText(QStringLiteral("mine"));
    dialog->NewToolbar().click();
    QTest::qWait(0);
    CkExMFCToolBar* user = manager().GetToolBar(kFirstUserToolbarId);
    ASSERT_NE(user, nullptr);
    user->show();
    QTest::qWait(0);
    drag(buttonWidget(141, 0), user, user->rect().center());
    QMenu* menu = manager().CustomizeMode().CustomizeMenu(140, 0, mainFrame.get());
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
        if (a->data().toUInt() == CustomizeMenu::kImageAndText)
            a->trigger();
    delete menu;

    std::map<uint32_t, std::vector<ToolbarButton>> before;
    for (const uint32_t id : {140u, 141u, 145u, 149u, kFirstUserToolbarId})
        before[id] = bar(id).ArrangedButtons();
    ASSERT_EQ(before[kFirstUserToolbarId].size(), 1u);
    ASSERT_EQ(before[145][0].groupId, 167u);
    EXPECT_EQ(before[140][0].look, ButtonLook::ImageAndText);

    ASSERT_NO_FATAL_FAILURE(restart());
    for (const auto& [id, buttons] : before)
        EXPECT_EQ(bar(id).ArrangedButtons(), buttons) << id;
    EXPECT_EQ(bar(kFirstUserToolbarId).windowTitle(), QStringLiteral("mine"));
    EXPECT_FALSE(bar(kFirstUserToolbarId).isHidden());
    auto* styled = qobject_cast<QToolButton*>(buttonWidget(140, 0));
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The group button copied to the selection toolbar is a group button.
    EXPECT_NE(dynamic_cast<CToolBarPopupGroupButton*>(buttonWidget(145, 0)), nullptr);

    // Deleting the user toolbar, and a reset, are kept too.
    for (int row = 0; row < dialog->Toolbars().count(); ++row)
        if (dialog->Toolbars().item(row)->data(Qt::UserRole).toUInt() == kFirstUserToolbarId)
            dialog->Toolbars().setCurrentRow(row);
    ASSERT_TRUE(dialog->DeleteToolbar().isEnabled());
    dialog->DeleteToolbar().click();
    EXPECT_EQ(manager().GetToolBar(kFirstUserToolbarId), nullptr);
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(manager().GetToolBar(kFirstUserToolbarId), nullptr);
    EXPECT_EQ(bar(145).ArrangedButtons(), before[145]);
}

TEST_F(ToolbarDragTest, OverflowMenuListsHiddenButtonsAndExportsAGroup)
{
    dialog->close();
    mainFrame->resize(400, 600);
    QTest::qWait(50);
    QMenu* menu = bar(140).OverflowMenu();
    ASSERT_NE(menu, nullptr);
    // The display-order group, last but one on the edit toolbar, is out of
    // sight: a submenu of its four commands under its group text.
    QMenu* order = menu->findChild<QMenu*>(QStringLiteral("173"));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->title(), QString::fromUtf16(u"表示順"));
    std::vector<uint32_t> commands;
    for (QAction* a : order->actions()) {
        commands.push_back(a->data().toUInt());
        EXPECT_FALSE(a->text().isEmpty());
    }
    EXPECT_EQ(commands, (std::vector<uint32_t>{34030, 34031, 34032, 34033}));
    EXPECT_EQ(menu->actions()[menu->actions().size() - 2]->data().toUInt(),
              kToolbarCustomizeCommand);
    // Plain buttons by their names, without access keys or shortcuts.
    ASSERT_GT(menu->actions().size(), 4);
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->menu())
            EXPECT_FALSE(a->text().isEmpty() || a->text().contains(QChar(u'&')) ||
                         a->text().contains(QChar(u'\t')) ||
                         a->text().contains(QStringLiteral("(")))
                << a->text().toStdString();
    delete menu;
    // A toolbar whose buttons all show has no such menu.
    mainFrame->resize(1600, 1000);
    QTest::qWait(50);
    EXPECT_EQ(bar(141).OverflowMenu(), nullptr);
}

} // namespace
