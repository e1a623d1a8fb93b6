// The fly-out groups on screen (offscreen): a group button on a main
// window's toolbar opens its group below itself after the open delay or at
// once on a right-click, a pick runs the command and becomes the button's
// command (and its twins'), the document's routing moves every button of
// the group, and hiding all closes the pop-up. The timers are fired by hand.
#include <memory>
#include <vector>

#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "app/frame/toolbar_popup.h"
#include "resources/command_table.h"
#include "support/qt_application.h"

// The program's fontconfig suppression is in toolbar_manager_test.cpp.

namespace {

// Two groups of commands that have tips in the command table.
constexpr uint32_t kGroup = 161;
const std::vector<uint32_t> kCommands = {33306, 33732, 33386};
constexpr uint32_t kOtherGroup = 163;
const std::vector<uint32_t> kOtherCommands = {33387, 33480};

// Each command's icon is a square of a colour made from its id.
QColor colourOf(uint32_t command)
{
    // The multiplication wraps in 32 bits and the mask keeps the low 24 as the colour, under a
    // full alpha byte. The multiplier is odd, so two ids below 2^24 never get the same colour and
    // an icon tells which command it belongs to.
    return QColor::fromRgb(QRgb(0xFF000000u | (command * 2654435761u & 0xFFFFFFu)));
}

QColor iconColour(const QToolButton& button)
{
    // The test icons are filled with one colour, so the centre pixel of the 16 x 16 rendering
    // stands for the whole icon. It is read from the button's icon and not from the screen, so the
    // window need not be shown.
    return button.icon().pixmap(16, 16).toImage().pixelColor(8, 8);
}

// Builds a main window with both groups and one button of the first group. The sink and the icon
// source are installed through free functions and not owned by the window, so TearDown has to
// clear them for the next test.
class FlyoutFace : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)TestApplication();
        // Both hooks are in place before any button is made, so that the button created at the end
        // of SetUp can already find its icon. This one captures the fixture and must not outlive
        // it.
        SetFlyoutCommandSink([this](uint32_t command) { ran.push_back(command); });
        SetFlyoutIconSource([](uint32_t command) {
            QPixmap square(16, 16);
            square.fill(colourOf(command));
            return QIcon(square);
        });
        window = std::make_unique<QMainWindow>();
        window->setGeometry(40, 40, 400, 200);
        // The groups are registered before a button asks for them: CreateGroupButton gives null
        // for a group number that it does not know.
        AddGroupToolbar(kGroup, u"直線", kCommands, window.get());
        AddGroupToolbar(kOtherGroup, u"円", kOtherCommands, window.get());
        // At the bottom, so that the pop-up opens below the window.
        bar = new QToolBar(QStringLiteral("bar"), window.get());
        window->addToolBar(Qt::BottomToolBarArea, bar);
        bar->addAction(QStringLiteral("plain"));
        button = add(*bar, kCommands[0], kGroup);
    }

    void TearDown() override
    {
        // The pop-up is closed while its buttons still exist. The window then deletes its toolbars
        // and their buttons, and the sink that points into this fixture goes after that.
        HideAllFlyouts();
        window.reset();
        SetFlyoutCommandSink({});
        SetFlyoutIconSource({});
    }

    static CToolBarPopupGroupButton* add(QToolBar& toolbar, uint32_t command, uint32_t group)
    {
        QWidget* made = CreateGroupButton(toolbar, command, group);
        // A non-fatal check, because the fatal gtest macros only work in functions that return
        // void. The cast below relies on CreateGroupButton making this button class.
        EXPECT_NE(made, nullptr);
        toolbar.addWidget(made);
        return static_cast<CToolBarPopupGroupButton*>(made);
    }

    void showWindow()
    {
        window->show();
        // A failed ASSERT leaves only this helper and not the test that called it; the test goes
        // on with the failure recorded.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    static CToolBarPopupFrame& frame() { return *GetFlyoutFrame(); }

    // Calls the timer's handler directly instead of waiting for the delay. The check beforehand
    // keeps a test from firing a timer that the code under test never started.
    static void fire(int id)
    {
        ASSERT_TRUE(frame().TimerRunning(id)) << id;
        frame().OnTimer(id);
    }

    // Owns the toolbar and the buttons through Qt's parent links; the two raw pointers below are
    // valid until TearDown resets it.
    std::unique_ptr<QMainWindow> window;
    QToolBar* bar = nullptr;
    CToolBarPopupGroupButton* button = nullptr;
    std::vector<uint32_t> ran;
};

TEST_F(FlyoutFace, RestingOnTheButtonOpensTheGroupBelowIt)
{
    showWindow();
    QTest::mouseMove(button);
    // Hovering only marks the button as pending. It becomes the current button, and the frame
    // visible, when the open timer fires.
    EXPECT_EQ(frame().PendingButton(), button);
    EXPECT_FALSE(frame().isVisible());

    fire(kFlyoutOpenTimer);
    ASSERT_TRUE(frame().isVisible());
    EXPECT_EQ(frame().CurrentButton(), button);
    EXPECT_TRUE(frame().TimerRunning(kFlyoutWatchTimer));
    const QRect b = button->geometry();
    // The button's geometry is in toolbar coordinates, so the toolbar maps it. QRect::bottom() is
    // the last row inside the button, so adding 1 gives the first row under it; the frame also
    // starts one pixel to the left.
    EXPECT_EQ(frame().geometry().topLeft(), bar->mapToGlobal(QPoint(b.left() - 1, b.bottom() + 1)));

    CkExMFCGroupToolBar* group = GetGroupToolBar(*button);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isVisible());
    EXPECT_EQ(frame().Caption().text(), QString::fromStdU16String(u"直線"));
    // One row: the three buttons side by side, the caption underneath.
    const QToolButton* first = group->ButtonOf(kCommands[0]);
    const QToolButton* third = group->ButtonOf(kCommands[2]);
    ASSERT_TRUE(first && third);
    EXPECT_TRUE(third->isVisible());
    EXPECT_EQ(third->y(), first->y());
    // Equal widths and no gap between members: with buttons 24 wide and the first at x = 3, the
    // third must be at 3 + 2 * 24 = 51.
    EXPECT_EQ(third->x(), first->x() + 2 * first->width());
    EXPECT_GE(frame().Caption().y(), group->geometry().bottom());
    EXPECT_EQ(iconColour(*third), colourOf(kCommands[2]));
}

TEST_F(FlyoutFace, LeavingBeforeTheOpenDelayOpensNothing)
{
    showWindow();
    QTest::mouseMove(button);
    // The cursor leaves while the open timer is still running. When the timer fires, the pop-up
    // must stay closed and the button must no longer be pending.
    QCursor::setPos(window->mapToGlobal(QPoint(5, 5)));
    fire(kFlyoutOpenTimer);
    EXPECT_FALSE(frame().isVisible());
    EXPECT_EQ(frame().PendingButton(), nullptr);
}

TEST_F(FlyoutFace, PickRunsTheCommandAndTheGroupButtonsTakeIt)
{
    bar->addAction(QStringLiteral("between"));
    CToolBarPopupGroupButton* twin = add(*bar, kCommands[0], kGroup);
    CToolBarPopupGroupButton* other = add(*bar, kOtherCommands[0], kOtherGroup);
    showWindow();
    QTest::mouseClick(button, Qt::RightButton);
    ASSERT_TRUE(frame().isVisible());

    QTest::mouseClick(GetGroupToolBar(*button)->ButtonOf(kCommands[1]), Qt::LeftButton);
    EXPECT_FALSE(frame().isVisible());
    EXPECT_EQ(frame().CurrentButton(), nullptr);
    // Waits with the event loop running, so the picked command may reach the sink after the click
    // has returned. The frame, in contrast, is expected to be closed at once.
    QTRY_COMPARE(ran, std::vector<uint32_t>{kCommands[1]});
    // Both buttons belong to the group of the picked command, so both take it with its icon,
    // although only one of them opened the pop-up. The button of the other group keeps its own.
    for (const CToolBarPopupGroupButton* b : {button, twin}) {
        EXPECT_EQ(b->Command(), kCommands[1]);
        EXPECT_EQ(iconColour(*b), colourOf(kCommands[1]));
    }
    EXPECT_EQ(other->Command(), kOtherCommands[0]);

    // The group buttons now run what was picked.
    ran.clear();
    QTest::mouseClick(twin, Qt::LeftButton);
    QTest::mouseClick(other, Qt::LeftButton);
    // Compared without waiting: a left click on a group button delivers its command before the
    // click returns, and the order of the clicks is kept.
    EXPECT_EQ(ran, (std::vector<uint32_t>{kCommands[1], kOtherCommands[0]}));
}

TEST_F(FlyoutFace, RoutingGivesARunCommandToEveryButtonOfItsGroup)
{
    auto* side = new QToolBar(QStringLiteral("side"), window.get());
    window->addToolBar(Qt::LeftToolBarArea, side);
    CToolBarPopupGroupButton* left = add(*side, kCommands[0], kGroup);
    CToolBarPopupGroupButton* other = add(*side, kOtherCommands[0], kOtherGroup);
    showWindow();

    // No pop-up is open here. The command alone decides which group is meant, so buttons on
    // different toolbars change together.
    NotePopupCommandRun(kCommands[2]);
    EXPECT_EQ(button->Command(), kCommands[2]);
    EXPECT_EQ(left->Command(), kCommands[2]);
    EXPECT_EQ(other->Command(), kOtherCommands[0]);

    NotePopupCommandRun(57600); // in no group
    NotePopupCommandRun(kOtherCommands[1]);
    // Checked after both calls: neither the ungrouped command nor the other group's command may
    // move this button.
    EXPECT_EQ(button->Command(), kCommands[2]);
    EXPECT_EQ(other->Command(), kOtherCommands[1]);
    EXPECT_EQ(iconColour(*other), colourOf(kOtherCommands[1]));
}

TEST_F(FlyoutFace, VerticalToolbarOpensBesideTheButton)
{
    auto* side = new QToolBar(QStringLiteral("side"), window.get());
    window->addToolBar(Qt::LeftToolBarArea, side);
    CToolBarPopupGroupButton* left = add(*side, kCommands[0], kGroup);
    showWindow();
    ASSERT_EQ(side->orientation(), Qt::Vertical);
    ShowFlyout(left, true, false);
    ASSERT_TRUE(frame().isVisible());
    const QRect b = left->geometry();
    // x + width is the first column right of the button, so the extra 1 leaves a gap of one pixel:
    // a button at x = 2 and 20 wide puts the frame at toolbar x = 23. The tops are level.
    EXPECT_EQ(frame().geometry().topLeft(),
              side->mapToGlobal(QPoint(b.x() + b.width() + 1, b.y())));
}

TEST_F(FlyoutFace, RightClickOpensAtOnceAndHideAllCloses)
{
    CToolBarPopupGroupButton* other = add(*bar, kOtherCommands[0], kOtherGroup);
    showWindow();
    QTest::mouseClick(button, Qt::RightButton);
    EXPECT_TRUE(frame().isVisible());
    EXPECT_EQ(frame().CurrentButton(), button);
    EXPECT_FALSE(frame().TimerRunning(kFlyoutOpenTimer));

    // From one open group to another without the delay.
    QTest::mouseMove(other);
    // One frame serves all groups, so moving to another group's button swaps the toolbar and the
    // caption inside it.
    EXPECT_EQ(frame().CurrentButton(), other);
    EXPECT_FALSE(GetGroupToolBar(*button)->isVisible());
    EXPECT_TRUE(GetGroupToolBar(*other)->isVisible());
    EXPECT_EQ(frame().Caption().text(), QString::fromStdU16String(u"円"));

    HideAllFlyouts();
    EXPECT_FALSE(frame().isVisible());
    EXPECT_EQ(frame().CurrentButton(), nullptr);
    // Hiding all also forgets a pending button and stops the open timer, otherwise a hover begun
    // earlier could open the pop-up again.
    EXPECT_EQ(frame().PendingButton(), nullptr);
    EXPECT_FALSE(frame().TimerRunning(kFlyoutOpenTimer));
    EXPECT_FALSE(GetGroupToolBar(*other)->isVisible());
}

TEST_F(FlyoutFace, CaptionShowsTheHoveredMembersTip)
{
    showWindow();
    ShowFlyout(button, true, false);
    CkExMFCGroupToolBar* group = GetGroupToolBar(*button);
    const CommandRow* row = FindCommand(kCommands[1]);
    // The tip must exist and not be empty, or the caption comparison below could pass with no text
    // shown at all.
    ASSERT_TRUE(row && !row->tip.empty());
    QTest::mouseMove(group->ButtonOf(kCommands[1]));
    EXPECT_EQ(frame().Caption().text().toStdU16String(), std::u16string(row->tip));
    // Off the buttons, in the toolbar's margin: no text.
    QTest::mouseMove(group, QPoint(group->width() - 1, group->height() / 2));
    EXPECT_EQ(frame().Caption().text(), QString());
}

TEST_F(FlyoutFace, ClosesWhenTheCursorLeavesAndNotWhenItComesBack)
{
    showWindow();
    QTest::mouseMove(button);
    fire(kFlyoutOpenTimer);
    QCursor::setPos(window->mapToGlobal(QPoint(5, 5)));
    fire(kFlyoutWatchTimer);
    // Finding the cursor outside does not close the pop-up yet, it only starts the close timer;
    // that leaves time to come back.
    EXPECT_TRUE(frame().TimerRunning(kFlyoutCloseTimer));
    QTest::mouseMove(button);
    EXPECT_FALSE(frame().TimerRunning(kFlyoutCloseTimer));
    EXPECT_TRUE(frame().isVisible());

    QCursor::setPos(window->mapToGlobal(QPoint(5, 5)));
    fire(kFlyoutWatchTimer);
    // This time the cursor stays away between the two timers, so the close goes through.
    fire(kFlyoutCloseTimer);
    EXPECT_FALSE(frame().isVisible());
}

TEST_F(FlyoutFace, ButtonIsWiderByTheArrowAndUnknownGroupsMakeNone)
{
    // A reference button with the toolbar's icon size, the same style and the same icon, so that
    // the space for the arrow is the only difference in the size hints. It leaves the toolbar
    // again when it goes out of scope.
    QToolButton plain(bar);
    plain.setAutoRaise(true);
    plain.setToolButtonStyle(Qt::ToolButtonIconOnly);
    plain.setIconSize(bar->iconSize());
    plain.setIcon(button->icon());
    EXPECT_EQ(button->sizeHint().width(), plain.sizeHint().width() + 4); // 7 / 2 + 1
    EXPECT_EQ(button->sizeHint().height(), plain.sizeHint().height());
    EXPECT_EQ(CreateGroupButton(*bar, kCommands[0], 999), nullptr);
    EXPECT_EQ(button->GroupText(), u"直線");
    // An empty group's button shows the group default number.
    AddGroupToolbar(170, u"空", {}, window.get());
    EXPECT_EQ(add(*bar, 0, 170)->Command(), 3000u);
}

TEST_F(FlyoutFace, ArrowSitsInTheLowerRightCornerAndMovesWhenPressed)
{
    showWindow();
    const QColor dark = button->palette().color(QPalette::ButtonText);
    const int w = button->width(), h = button->height();
    // Small icons: corners (w - 8, h - 3), (w - 3, h - 3), (w - 3, h - 8);
    // pressed, one pixel right and down.
    QImage shot = button->grab().toImage();
    // The slanted edge runs where x + y = w + h - 11. This pixel has w + h - 10 and lies just
    // inside, while the corner pixel (w - 3, h - 3) itself is not painted.
    EXPECT_EQ(shot.pixelColor(w - 5, h - 5), dark);
    EXPECT_NE(shot.pixelColor(w - 3, h - 3), dark);
    button->setDown(true);
    shot = button->grab().toImage();
    // Pressed, the corner moves to (w - 2, h - 2), so the pixel that was left out before now lies
    // inside the arrow.
    EXPECT_EQ(shot.pixelColor(w - 3, h - 3), dark);
    button->setDown(false);
}

TEST_F(FlyoutFace, ToolbarHoverCheckFindsTheGroupButtonUnderThePoint)
{
    showWindow();
    // The ordinary action added first in SetUp. Its geometry is relative to the toolbar, which is
    // the coordinate system FlyoutHoverCheck takes its point in.
    const QPoint plain = bar->widgetForAction(bar->actions().front())->geometry().center();
    FlyoutHoverCheck(*bar, plain);
    EXPECT_EQ(frame().PendingButton(), nullptr);
    FlyoutHoverCheck(*bar, button->geometry().center());
    EXPECT_EQ(frame().PendingButton(), button);
    EXPECT_TRUE(frame().TimerRunning(kFlyoutOpenTimer));
}

} // namespace

// The frame's update rule: a group button whose command may not run is
// greyed and its click runs nothing, yet its group still opens; the group's
// members that may not run are disabled there, so picking them runs nothing.
TEST_F(FlyoutFace, CommandsThatMayNotRunAreGreyedButTheGroupStillOpens)
{
    showWindow();
    // Only the third member may run. The button starts with the first one, so it is greyed until
    // the third is picked.
    const auto allowed = [](uint32_t command) { return command == kCommands[2]; };
    UpdateFlyoutStates(allowed);
    EXPECT_FALSE(button->CommandEnabled());
    // The widget itself stays enabled, because Qt gives no mouse clicks to a disabled widget and
    // the right click could not open the group.
    EXPECT_TRUE(button->isEnabled());
    // The icon is read in its normal mode, so the greying must be in the icon the button holds and
    // not in how Qt paints a disabled button.
    EXPECT_NE(iconColour(*button), colourOf(kCommands[0]));
    QTest::mouseClick(button, Qt::LeftButton);
    // Lets queued events run first, so that a command sent late would also be caught by the next
    // check.
    QTest::qWait(0);
    EXPECT_TRUE(ran.empty());

    QTest::mouseClick(button, Qt::RightButton);
    ASSERT_TRUE(frame().isVisible());
    CkExMFCGroupToolBar& group = *GetGroupToolBar(*button);
    EXPECT_FALSE(group.ButtonOf(kCommands[1])->isEnabled());
    EXPECT_TRUE(group.ButtonOf(kCommands[2])->isEnabled());
    QTest::mouseClick(group.ButtonOf(kCommands[1]), Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_TRUE(ran.empty());
    QTest::mouseClick(group.ButtonOf(kCommands[2]), Qt::LeftButton);
    QTRY_COMPARE(ran, std::vector<uint32_t>{kCommands[2]});
    UpdateFlyoutStates(allowed); // the frame's next update
    EXPECT_TRUE(button->CommandEnabled());
    EXPECT_EQ(iconColour(*button), colourOf(kCommands[2]));
    UpdateFlyoutStates([](uint32_t) { return true; });
}
