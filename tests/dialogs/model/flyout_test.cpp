// The fly-out groups without windows: event sequences (hover, timers
// firing, leaving, picking, customization mode) against the expected state
// and running timers, and the geometry worked out by hand.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/model/flyout.h"

namespace {

// The fake host reports group toolbars for kA and kB, so 3 is a button that has none. 0 is kept
// free to mean no button.
constexpr FlyoutButton kA = 1, kB = 2, kNoGroup = 3;

// Timers and windows as plain state; every call is logged.
struct FakeHost : FlyoutTimers, FlyoutWindows {
    std::map<int, int> running; // id -> period
    std::vector<std::string> log;
    FlyoutButton cursorOn = 0;
    bool cursorInFrame = false;
    bool frameVisible = false;
    FlyoutButton toolbarShown = 0;
    std::map<FlyoutButton, uint32_t> commands;

    // One entry per id: starting a running timer again replaces its period. Each start is logged,
    // so a restart shows in the log even where the set of running timers stays the same.
    void Start(int id, int ms) override
    {
        running[id] = ms;
        log.push_back("start " + std::to_string(id));
    }
    // Stopping a timer that is not running does nothing, and a stop leaves no log entry. Tests see
    // stops through `running`.
    void Stop(int id) override { running.erase(id); }
    // Button 0 is refused first, so cursorOn = 0 means the cursor is on no button rather than on a
    // button numbered 0.
    bool CursorInButton(FlyoutButton b) const override { return b != 0 && b == cursorOn; }
    bool CursorInFrame() const override { return cursorInFrame; }
    bool FrameVisible() const override { return frameVisible; }
    bool HasGroupToolbar(FlyoutButton b) const override { return b == kA || b == kB; }
    // Showing a group replaces the one shown before, so switching groups needs no hide in between.
    void ShowGroup(FlyoutButton b) override
    {
        toolbarShown = b;
        frameVisible = true;
        log.push_back("show " + std::to_string(b));
    }
    // Clears the toolbar only when it is the one shown. Hiding the old group after the new one has
    // been shown therefore does not lose the new one.
    void HideGroupToolbar(FlyoutButton b) override
    {
        if (toolbarShown == b)
            toolbarShown = 0;
    }
    // Leaves toolbarShown as it is. The model has to hide the group's toolbar as well, or the
    // check in run() that toolbarShown equals the current button fails after a close.
    void HideFrame(FlyoutButton) override
    {
        frameVisible = false;
        log.push_back("hide");
    }
    void SetButtonCommand(FlyoutButton b, uint32_t command) override
    {
        commands[b] = command;
        log.push_back("take " + std::to_string(b) + " " + std::to_string(command));
    }
    void PostCommand(uint32_t command) override
    {
        log.push_back("post " + std::to_string(command));
    }
};

enum class Ev {
    Hover,      // the mouse rests on a group button (toolbar hover check)
    CursorTo,   // the cursor moves to a button, or 0: elsewhere, no hover check
    FrameMove,  // the mouse moves over the pop-up frame
    Fire,       // a running timer fires
    RightClick, // opens at once
    Pick,       // a member of the shown group is clicked
    PickDisabled,
    Customize, // customization mode on
    HideAll,
};

// One event and everything expected after it. The timer ids are 100 for the open delay, 101 for
// the close delay and 102 for the watch on the cursor. FrameMove, Customize and HideAll ignore
// `arg`.
struct Step {
    Ev ev;
    uint64_t arg; // button, timer id or command
    FlyoutModel::State state;
    FlyoutButton current;
    std::set<int> running;
};

using S = FlyoutModel::State;

// Plays the steps in order on one model and one host, so each step starts from what the earlier
// ones left. After every event it compares the state, the current button, the frame, the toolbar
// and the exact set of running timers.
void run(const char* name, const std::vector<Step>& steps)
{
    FakeHost host;
    FlyoutModel model(host, host);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(std::string(name) + ", step " + std::to_string(i));
        switch (s.ev) {
        case Ev::Hover:
            host.cursorOn = s.arg;
            host.cursorInFrame = false;
            model.FlyoutHoverCheck(s.arg);
            break;
        // Moves the cursor without telling the model. The model can notice only when a timer fires
        // and it asks the host.
        case Ev::CursorTo:
            host.cursorOn = s.arg;
            host.cursorInFrame = false;
            break;
        case Ev::FrameMove:
            host.cursorOn = 0;
            host.cursorInFrame = true;
            model.OnFrameMouseMove();
            break;
        case Ev::Fire:
            // Firing does not remove the timer from `running`: it counts as repeating until the
            // model stops it or the test ends. An id that is still expected after its own Fire was
            // left running by the model. The assert leaves run() at once, so the remaining steps
            // are skipped.
            ASSERT_TRUE(host.running.contains(static_cast<int>(s.arg))) << "timer not running";
            model.OnTimer(static_cast<int>(s.arg));
            break;
        case Ev::RightClick:
            host.cursorOn = s.arg;
            model.ShowFlyout(s.arg, true, false);
            break;
        case Ev::Pick: EXPECT_TRUE(model.OnSendCommand(static_cast<uint32_t>(s.arg), false)); break;
        case Ev::PickDisabled:
            EXPECT_FALSE(model.OnSendCommand(static_cast<uint32_t>(s.arg), true));
            break;
        case Ev::Customize: model.SetCustomizing(true); break;
        case Ev::HideAll: model.HideAllFlyouts(); break;
        }
        EXPECT_EQ(model.GetState(), s.state);
        EXPECT_EQ(model.Current(), s.current);
        // The frame is visible exactly when there is a current button, in every state. While a
        // button is only pending, the current one is 0.
        EXPECT_EQ(host.frameVisible, s.current != 0);
        EXPECT_EQ(host.toolbarShown, s.current);
        std::set<int> running;
        for (const auto& [id, ms] : host.running)
            running.insert(id);
        EXPECT_EQ(running, s.running);
    }
}

TEST(FlyoutModelTest, EventSequencesGiveStateAndTimers)
{
    // The cursor is looked up when the open timer fires, not when it starts. Having left by then,
    // it gets no group, and the timer stops.
    run("over and off within the open delay opens nothing",
        {
            {Ev::Hover, kA, S::Pending, 0, {100}},
            {Ev::CursorTo, 0, S::Pending, 0, {100}},
            {Ev::Fire, 100, S::Hidden, 0, {}},
        });
    // Closing takes two timers. The watch finds the cursor neither on the button nor in the frame
    // and starts 101, and 101 hides the group when it fires. The watch outlives the frame by one
    // firing and then stops itself.
    run("resting opens; leaving closes after the close delay",
        {
            {Ev::Hover, kA, S::Pending, 0, {100}},
            {Ev::Fire, 100, S::Shown, kA, {102}},
            {Ev::Fire, 102, S::Shown, kA, {102}}, // still on the button
            {Ev::FrameMove, 0, S::Shown, kA, {102}},
            {Ev::Fire, 102, S::Shown, kA, {102}}, // inside the frame
            {Ev::CursorTo, 0, S::Shown, kA, {102}},
            {Ev::Fire, 102, S::Shown, kA, {101, 102}},
            {Ev::Fire, 101, S::Hidden, 0, {102}},
            {Ev::Fire, 102, S::Hidden, 0, {}}, // the watch ends with the frame
        });
    // Hovering over the button of the group already shown cancels 101 and does not start 100, so
    // the next watch finds the cursor back and nothing closes.
    run("returning to the button within the close delay keeps the group",
        {
            {Ev::RightClick, kA, S::Shown, kA, {102}},
            {Ev::CursorTo, 0, S::Shown, kA, {102}},
            {Ev::Fire, 102, S::Shown, kA, {101, 102}},
            {Ev::Hover, kA, S::Shown, kA, {102}},
            {Ev::Fire, 102, S::Shown, kA, {102}},
        });
    // With a group open, the other one appears on the hover itself. The open timer is started all
    // the same, and when it fires it only stops, leaving kB shown.
    run("another group's button switches at once", {
                                                       {Ev::Hover, kA, S::Pending, 0, {100}},
                                                       {Ev::Fire, 100, S::Shown, kA, {102}},
                                                       {Ev::Hover, kB, S::Shown, kB, {100, 102}},
                                                       {Ev::Fire, 100, S::Shown, kB, {102}},
                                                   });
    // A disabled member is refused, returning false, and the group stays open; command 0 is tried
    // in the same way. The accepted pick hides the group but leaves the watch running until its
    // next firing.
    run("a pick closes the group", {
                                       {Ev::RightClick, kA, S::Shown, kA, {102}},
                                       {Ev::PickDisabled, 33523, S::Shown, kA, {102}},
                                       {Ev::PickDisabled, 0, S::Shown, kA, {102}},
                                       {Ev::Pick, 33523, S::Hidden, 0, {102}},
                                   });
    // While customizing, the watch finds the cursor gone but does not start 101. The last pick
    // hides kB while the open timer from its hover still runs, so the state falls back to Pending,
    // not Hidden.
    run("customization keeps a group open until another opens or a pick",
        {
            {Ev::Customize, 0, S::Hidden, 0, {}},
            {Ev::RightClick, kA, S::Shown, kA, {102}},
            {Ev::CursorTo, 0, S::Shown, kA, {102}},
            {Ev::Fire, 102, S::Shown, kA, {102}}, // no close delay
            {Ev::Fire, 102, S::Shown, kA, {102}},
            {Ev::Hover, kB, S::Shown, kB, {100, 102}},
            {Ev::Pick, 33541, S::Pending, 0, {100, 102}},
        });
    // Unlike a pick, hiding all also stops the open timer. The cursor coming back to kB then opens
    // nothing, and the watch stops at its next firing.
    run("hiding all forgets the pending button too", {
                                                         {Ev::RightClick, kA, S::Shown, kA, {102}},
                                                         {Ev::Hover, kB, S::Shown, kB, {100, 102}},
                                                         {Ev::HideAll, 0, S::Hidden, 0, {102}},
                                                         {Ev::CursorTo, kB, S::Hidden, 0, {102}},
                                                         {Ev::Fire, 102, S::Hidden, 0, {}},
                                                     });
    // The hover still starts the open delay, and the missing toolbar shows only when the timer
    // fires. A right-click has no delay, so it stays Hidden and starts no timer.
    run("a button without a group toolbar opens nothing",
        {
            {Ev::Hover, kNoGroup, S::Pending, 0, {100}},
            {Ev::Fire, 100, S::Hidden, 0, {}},
            {Ev::RightClick, kNoGroup, S::Hidden, 0, {}},
        });
}

TEST(FlyoutModelTest, PickGivesTheCommandToTheButtonThenPostsItThenHides)
{
    FakeHost host;
    FlyoutModel model(host, host);
    model.ShowFlyout(kB, true, false);
    // Drops the entries from showing the group, so the log holds only what the picks cause.
    host.log.clear();
    // UINT32_MAX is refused even though it is not marked disabled, and no logged call reaches the
    // host.
    EXPECT_FALSE(model.OnSendCommand(UINT32_MAX, false));
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(model.OnSendCommand(33562, false));
    // The order matters here: the button has its new command before the command is posted, and the
    // frame goes last. The 2 is kB, the group that was open.
    EXPECT_EQ(host.log, (std::vector<std::string>{"take 2 33562", "post 33562", "hide"}));
}

TEST(FlyoutModelTest, FrameMoveRestartsTheWatchOnlyWhileShown)
{
    FakeHost host;
    FlyoutModel model(host, host);
    // Nothing is shown yet, so a move over the frame must not start a watch.
    model.OnFrameMouseMove();
    EXPECT_TRUE(host.running.empty());
    model.ShowFlyout(kA, true, false);
    host.log.clear();
    model.OnFrameMouseMove();
    // The watch was already running from the opening. The new log entry proves that it was started
    // again, so its 400 ms count from the last move.
    EXPECT_EQ(host.log, (std::vector<std::string>{"start 102"}));
    EXPECT_EQ(host.running.at(kFlyoutWatchTimer), 400);
}

TEST(FlyoutModelTest, TimerPeriods)
{
    FakeHost host;
    FlyoutModel model(host, host);
    model.FlyoutHoverCheck(kA);
    EXPECT_EQ(host.running.at(kFlyoutOpenTimer), 200);
    // Without the cursor on kA the open timer would give up and never start the watch. It is then
    // moved away so that the watch starts the close delay.
    host.cursorOn = kA;
    model.OnTimer(kFlyoutOpenTimer);
    EXPECT_EQ(host.running.at(kFlyoutWatchTimer), 400);
    host.cursorOn = 0;
    model.OnTimer(kFlyoutWatchTimer);
    // The close delay begins when the watch notices the cursor gone, not when it leaves. A group
    // can therefore stay up to about 400 + 300 = 700 ms after that.
    EXPECT_EQ(host.running.at(kFlyoutCloseTimer), 300);
}

TEST(FlyoutGroupButtonTest, CommandZeroTakesTheGroupDefault)
{
    // A stored command of 0 gives the default: 3000, or the second argument when there is one. Any
    // other command is kept.
    EXPECT_EQ(PopupButtonCommand(0), 3000u);
    EXPECT_EQ(PopupButtonCommand(0, 77), 77u);
    EXPECT_EQ(PopupButtonCommand(33522), 33522u);
}

TEST(FlyoutGroupButtonTest, TwinsOnTheToolbarFollowAChangedCommand)
{
    // Slots 1, 3 and 5 are the group buttons of 161. Slot 6 has the same command and group but its
    // flag is false, so it must never be listed as a twin.
    const ToolbarButtonSlot toolbar[] = {
        {57600, 0, false}, {33522, 161, true}, {33541, 163, true},  {33522, 161, true},
        {0, 0, false},     {33521, 161, true}, {33522, 161, false}, // a plain button of a command of the group
    };
    // Twins are found by group, not by command: changing slot 1 to 33521 lists slot 5, which
    // already has that command, as well as slot 3. The changed slot itself is left out. Index 9
    // lies past the seven slots and gives an empty list.
    struct Case {
        size_t index;
        uint32_t command;
        std::vector<size_t> twins;
    } cases[] = {
        {1, 33521, {3, 5}}, {5, 33522, {1, 3}}, {1, 33522, {}}, // unchanged
        {2, 33542, {}},                                         // alone in its group
        {9, 33521, {}},                                         // no such button
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopupButtonTwins(toolbar, c.index, c.command), c.twins)
            << c.index << " " << c.command;
}

TEST(FlyoutGroupButtonTest, RoutingReachesButtonsWhoseGroupHoldsTheCommand)
{
    // The 0 inside group 172 must not end the search, since 33394 comes after it and still has to
    // be found.
    const std::vector<PopupGroup> groups = {
        {161, u"直線", {33522, 33521, 33523}},
        {172, u"寸法要素", {33620, 33621, 0, 33394}},
    };
    // The group of each button, by position. 161 appears twice, so one command can reach two
    // buttons; 999 matches no group and is passed over.
    const uint32_t buttons[] = {161, 172, 161, 999};
    EXPECT_EQ(RoutedGroupButtons(buttons, groups, 33521), (std::vector<size_t>{0, 2}));
    EXPECT_EQ(RoutedGroupButtons(buttons, groups, 33394), (std::vector<size_t>{1}));
    // Group 172 does contain a 0, yet 0 is no command to route and reaches no button.
    EXPECT_TRUE(RoutedGroupButtons(buttons, groups, 0).empty());
    EXPECT_TRUE(RoutedGroupButtons(buttons, groups, 57600).empty());
    // The result points into `groups` itself, so it is good only as long as that vector lives
    // unchanged.
    EXPECT_EQ(FindPopupGroup(groups, 172), &groups[1]);
    EXPECT_EQ(FindPopupGroup(groups, 173), nullptr);
}

TEST(FlyoutGeometryTest, GroupToolbarWrapsFiveButtonsARow)
{
    // 132 is 5.5 × 24. Five buttons take 120, and a sixth would need 144 and wraps.
    const FlyoutSize button{24, 22}; // wrap width 132
    const std::vector<uint32_t> eleven(11, 1);
    GroupToolbarLayout l = LayoutGroupToolbar(eleven, button, 8);
    // The wrap height is not the height of the rows. Eleven buttons fill three rows and the window
    // is 3 × 22 + 2 = 68 high, while the wrap height is 55. The window's width is that of the
    // widest row plus 3: 5 × 24 + 3 = 123.
    EXPECT_EQ(l.wrap, (FlyoutSize{132, 2 * 22 + 11}));
    EXPECT_EQ(l.items[4], (FlyoutRect{96, 0, 120, 22}));
    EXPECT_EQ(l.items[5], (FlyoutRect{0, 22, 24, 44}));
    EXPECT_EQ(l.items[10], (FlyoutRect{0, 44, 24, 66}));
    EXPECT_EQ(l.window, (FlyoutSize{123, 68}));

    // Seven buttons, a separator, one button: the second row holds two
    // buttons, the separator and the last button.
    const std::vector<uint32_t> dims = {1, 2, 3, 4, 5, 6, 7, 0, 9};
    l = LayoutGroupToolbar(dims, button, 8);
    EXPECT_EQ(l.wrap, (FlyoutSize{132, 22 + 11}));
    EXPECT_EQ(l.items[6], (FlyoutRect{24, 22, 48, 44}));
    // The separator takes the 8 passed in, from 48 to 56, and the last button follows at 56. The
    // second row ends at 80, well inside 132.
    EXPECT_EQ(l.items[7], (FlyoutRect{48, 22, 56, 44}));
    EXPECT_EQ(l.items[8], (FlyoutRect{56, 22, 80, 44}));
    EXPECT_EQ(l.window, (FlyoutSize{123, 46}));

    // A separator that does not fit opens the next row and takes no room.
    const std::vector<uint32_t> wide = {1, 2, 3, 4, 5, 0, 7};
    // The separator is 16 wide here because 120 + 16 = 136 passes the limit of 132; at 8 it would
    // reach 128 and still fit.
    l = LayoutGroupToolbar(wide, button, 16);
    EXPECT_EQ(l.items[5], (FlyoutRect{0, 22, 0, 44}));
    EXPECT_EQ(l.items[6], (FlyoutRect{0, 22, 24, 44}));

    // 5.5 × 23 = 126.5: five buttons (115) fit, six (138) do not.
    const std::vector<uint32_t> six(6, 1);
    l = LayoutGroupToolbar(six, FlyoutSize{23, 22}, 8);
    // The half pixel of 126.5 is dropped.
    EXPECT_EQ(l.wrap.cx, 126);
    EXPECT_EQ(l.items[5], (FlyoutRect{0, 22, 23, 44}));

    const std::vector<uint32_t> three(3, 1);
    l = LayoutGroupToolbar(three, button, 8);
    // With a single row the window shrinks to its buttons, 3 × 24 + 3 = 75, while the wrap size
    // stays that of the two-row case above.
    EXPECT_EQ(l.window, (FlyoutSize{75, 24}));
    EXPECT_EQ(l.wrap, (FlyoutSize{132, 33}));
}

TEST(FlyoutGeometryTest, PopupOpensBelowOrBesideTheButton)
{
    const FlyoutRect button{10, 5, 34, 27};
    // Below: one pixel left of the button (10 - 1) and level with its bottom edge, 27. Beside: one
    // pixel past its right edge (34 + 1) and level with its top, 5.
    EXPECT_EQ(FlyoutPosition(button, false), (FlyoutPoint{9, 27}));
    EXPECT_EQ(FlyoutPosition(button, true), (FlyoutPoint{35, 5}));
}

TEST(FlyoutGeometryTest, FrameStacksToolbarOverCaption)
{
    // The caption starts 2 below the toolbar, at 48, and is 12 + 2 × 2 = 16 high, ending at 64.
    // The last argument is added to the whole: 123 + 6 by 64 + 6.
    const FlyoutFrameLayout l = LayoutFlyoutFrame({123, 46}, 12, 2, {6, 6});
    EXPECT_EQ(l.toolbar, (FlyoutRect{0, 0, 123, 46}));
    EXPECT_EQ(l.caption, (FlyoutRect{0, 48, 123, 64}));
    EXPECT_EQ(l.frame, (FlyoutSize{129, 70}));
}

TEST(FlyoutGeometryTest, FrameStaysInTheWorkArea)
{
    const FlyoutRect work{0, 0, 1920, 1040};
    const FlyoutSize frame{129, 70};
    // An anchor holds the button, its toolbar and whether that toolbar is vertical. At a vertical
    // one the frame jumps across the toolbar, to 1878 - 129 = 1749; at a horizontal one it slides
    // left, to 1919 - 129 = 1790.
    const FlyoutAnchor horizontal{{1850, 100, 1874, 122}, {0, 100, 1920, 126}, false};
    const FlyoutAnchor vertical{{1880, 300, 1904, 322}, {1878, 100, 1908, 600}, true};
    // Close to the bottom: 1002 + 70 passes 1040, so the frame goes above the button, at 980 - 4 -
    // 70 = 906. With no anchor it is raised by its own height instead, 1002 - 70 = 932.
    const FlyoutAnchor low{{500, 980, 524, 1002}, {0, 978, 900, 1004}, false};
    struct Case {
        FlyoutPoint at;
        const FlyoutAnchor* anchor;
        FlyoutPoint expected;
    } cases[] = {
        {{100, 100}, &horizontal, {100, 100}},
        {{1849, 122}, &horizontal, {1790, 122}}, // right edge at 1919
        {{1905, 300}, &vertical, {1749, 300}},   // left of the toolbar
        {{1905, 300}, nullptr, {1790, 300}},
        {{499, 1002}, &low, {499, 906}}, // 4 pixels above the button
        {{499, 1002}, nullptr, {499, 932}},
        {{10, 1000}, nullptr, {10, 930}},
        {{1900, 1002}, &low, {1790, 906}},
    };
    // The last case overflows on both sides, and each axis is corrected on its own: x to 1790, y
    // to 906.
    for (const Case& c : cases)
        EXPECT_EQ(ClampFlyoutFrame(c.at, frame, work, c.anchor), c.expected)
            << c.at.x << "," << c.at.y;
    // Never above the work area's top without a button.
    EXPECT_EQ(ClampFlyoutFrame({10, 30}, frame, {0, 0, 800, 50}, nullptr), (FlyoutPoint{10, 0}));
}

TEST(FlyoutGeometryTest, CaptionShowsTextElseTipElseTitle)
{
    // The first button has no text, so its tip is shown; the second has both, and the text wins.
    // Index -1 means no button is hot and gives an empty caption, while 2 lies past the last
    // button and gives the title.
    const FlyoutCaptionButton buttons[] = {{u"", u"2点指定の直線"}, {u"連続線", u"連続線の入力"}};
    struct Case {
        int hot;
        std::u16string expected;
    } cases[] = {{-1, u""}, {0, u"2点指定の直線"}, {1, u"連続線"}, {2, u"直線"}};
    for (const Case& c : cases)
        EXPECT_EQ(FlyoutCaptionText(c.hot, buttons, u"直線"), c.expected) << c.hot;
}

TEST(FlyoutGeometryTest, ArrowAllowanceAndTriangle)
{
    EXPECT_EQ(FlyoutArrowAllowance(1.0), 7);
    EXPECT_EQ(FlyoutArrowAllowance(0.0), 7); // scaling off
    // 7 × 1.5 = 10.5 is cut to 10, not rounded up. A scale of 0 counts as 1.
    EXPECT_EQ(FlyoutArrowAllowance(1.5), 10);
    EXPECT_EQ(FlyoutArrowAllowance(2.0), 14);
    // The growth is less than the allowance without the flag and 2 more than it with the flag: 4
    // and 9 for an allowance of 7.
    EXPECT_EQ(FlyoutButtonGrowth(7, false), 4);
    EXPECT_EQ(FlyoutButtonGrowth(7, true), 9);
    EXPECT_EQ(FlyoutButtonGrowth(10, false), 6);

    const FlyoutRect button{0, 0, 31, 22};
    using T = std::array<FlyoutPoint, 3>;
    // The points run from the left tip to the right-angled corner, then up. The corner lies 3
    // inside the button's right and bottom edges, (31 - 3, 22 - 3), and both legs are 5 long. With
    // the last flag set, the same triangle moves by one pixel right and down.
    EXPECT_EQ(FlyoutArrowTriangle(button, 7, false, false), (T{{{23, 19}, {28, 19}, {28, 14}}}));
    EXPECT_EQ(FlyoutArrowTriangle(button, 7, false, true), (T{{{24, 20}, {29, 20}, {29, 15}}}));
    // With the first flag set the triangle is larger and lies further in: its corner is 6 from
    // both edges and its legs are 9.
    EXPECT_EQ(FlyoutArrowTriangle(button, 7, true, false), (T{{{16, 16}, {25, 16}, {25, 7}}}));
    // A button away from the origin shows that the triangle is placed from its right and bottom
    // edges: the corner is at 45 - 5 = 40 on both axes, with legs of 6.
    EXPECT_EQ(FlyoutArrowTriangle({5, 5, 45, 45}, 10, false, false),
              (T{{{34, 40}, {40, 40}, {40, 34}}}));
}

} // namespace
