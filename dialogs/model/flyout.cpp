/*
 * Decides when a toolbar button's group opens and closes, and computes where its parts lie. The
 * model keeps the open group in current_ and the button waiting for the open delay in pending_; it
 * acts on the screen and the clock only through the two interfaces it is given. ShowFlyout either
 * acts at once through showNow and hideNow or starts a timer, and OnTimer finishes the delayed
 * requests. The free functions below the model share none of its state: they match buttons to
 * groups and lay out toolbar, frame, caption and arrow from the numbers passed in.
 */
#include "dialogs/model/flyout.h"

#include <algorithm>

FlyoutModel::FlyoutModel(FlyoutTimers& timers, FlyoutWindows& windows)
    : timers_(timers), windows_(windows)
{}

FlyoutModel::State FlyoutModel::GetState() const
{
    // An open group wins over a waiting one, since both can be set after a move from one open
    // group to another.
    if (current_ != 0)
        return State::Shown;
    return pending_ != 0 ? State::Pending : State::Hidden;
}

void FlyoutModel::ShowFlyout(FlyoutButton button, bool show, bool delayed)
{
    if (!delayed) {
        if (show)
            showNow(button);
        else
            hideNow(button);
        return;
    }
    if (show) {
        if (button == current_) {
            timers_.Stop(kFlyoutCloseTimer); // back on the open group's button
            return;
        }
        // From one open group to another there is no delay.
        if (current_ != 0)
            showNow(button);
        // The delay restarts for the newest button, and the earlier one loses its turn.
        if (pending_ != 0)
            timers_.Stop(kFlyoutOpenTimer);
        pending_ = button;
        timers_.Start(kFlyoutOpenTimer, kFlyoutOpenDelayMs);
        return;
    }
    // Leaving a button before its delay ends cancels the opening.
    if (button != 0 && button == pending_) {
        timers_.Stop(kFlyoutOpenTimer);
        pending_ = 0;
    }
    if (button == 0 || button != current_)
        return;
    if (customizing_)
        showNow(button); // a group being customized stays open
    else
        timers_.Start(kFlyoutCloseTimer, kFlyoutCloseDelayMs);
}

void FlyoutModel::showNow(FlyoutButton button)
{
    // Button 0 closes the open group. A button without a group toolbar that is not the current one
    // leaves the open group alone, because hideNow then returns early.
    if (button == 0 || !windows_.HasGroupToolbar(button)) {
        hideNow(button);
        return;
    }
    // Only the old group's toolbar is hidden on a switch; the frame stays and ShowGroup gives it
    // the new group.
    if (current_ != 0 && current_ != button)
        windows_.HideGroupToolbar(current_);
    current_ = button;
    windows_.ShowGroup(button);
    timers_.Stop(kFlyoutCloseTimer);
    // Asked after ShowGroup, which may have changed whether the frame is visible.
    if (windows_.FrameVisible())
        timers_.Start(kFlyoutWatchTimer, kFlyoutWatchMs);
}

void FlyoutModel::hideNow(FlyoutButton button)
{
    const FlyoutButton target = button != 0 ? button : current_;
    if (target != 0)
        windows_.HideGroupToolbar(target);
    // Another group's toolbar may be hidden without closing the frame or forgetting the open
    // group.
    if (button != 0 && button != current_)
        return;
    windows_.HideFrame(current_);
    current_ = 0;
}

// Unlike hideNow, this also drops the waiting button, so no later tick can open it. The watch
// timer stops itself at its next tick once the frame is no longer visible.
void FlyoutModel::HideAllFlyouts()
{
    timers_.Stop(kFlyoutOpenTimer);
    timers_.Stop(kFlyoutCloseTimer);
    if (current_ != 0)
        windows_.HideGroupToolbar(current_);
    windows_.HideFrame(current_);
    current_ = 0;
    pending_ = 0;
}

void FlyoutModel::FlyoutHoverCheck(FlyoutButton hit)
{
    // Resting on no button starts nothing here; the watch tick notices when the cursor has left an
    // open group.
    if (hit != 0)
        ShowFlyout(hit, true, true);
}

void FlyoutModel::OnTimer(int id)
{
    switch (id) {
    case kFlyoutOpenTimer: {
        // Stopped first, so one delay leads to one attempt to open.
        timers_.Stop(kFlyoutOpenTimer);
        const FlyoutButton pending = pending_;
        // Only a button the cursor still rests on opens.
        if (pending != 0 && windows_.CursorInButton(pending))
            showNow(pending);
        pending_ = 0;
        break;
    }
    case kFlyoutCloseTimer:
        timers_.Stop(kFlyoutCloseTimer);
        hideNow(current_);
        break;
    case kFlyoutWatchTimer:
        if (!windows_.FrameVisible()) {
            timers_.Stop(kFlyoutWatchTimer);
            break;
        }
        if (windows_.CursorInFrame())
            break;
        if (current_ != 0 && windows_.CursorInButton(current_)) {
            timers_.Stop(kFlyoutCloseTimer);
            break;
        }
        // After a switch between open groups the waiting button is the one already shown; its open
        // tick is dropped so that it does not show the group again while the cursor is leaving.
        if (pending_ != 0 && pending_ == current_) {
            timers_.Stop(kFlyoutOpenTimer);
            pending_ = 0;
        }
        ShowFlyout(current_, false, true);
        break;
    default: break;
    }
}

void FlyoutModel::OnFrameMouseMove()
{
    if (windows_.FrameVisible())
        timers_.Start(kFlyoutWatchTimer, kFlyoutWatchMs);
}

bool FlyoutModel::OnSendCommand(uint32_t command, bool disabled)
{
    if (disabled || command == 0 || command == UINT32_MAX)
        return false;
    // The group button takes over the chosen command, which must happen before hideNow clears
    // current_. A refused command returns false above and leaves the group open.
    if (current_ != 0)
        windows_.SetButtonCommand(current_, command);
    windows_.PostCommand(command);
    hideNow(current_);
    return true;
}

// --- Group buttons ------------------------------------------------------------

uint32_t PopupButtonCommand(uint32_t command, uint32_t groupDefault)
{
    return command == 0 ? groupDefault : command;
}

std::vector<size_t> PopupButtonTwins(std::span<const ToolbarButtonSlot> toolbar, size_t index,
                                     uint32_t command)
{
    std::vector<size_t> twins;
    // An unchanged command needs no update elsewhere, so no twins are reported.
    if (index >= toolbar.size() || toolbar[index].command == command)
        return twins;
    const uint32_t group = toolbar[index].groupId;
    for (size_t i = 0; i < toolbar.size(); ++i) {
        if (i != index && toolbar[i].groupButton && toolbar[i].groupId == group)
            twins.push_back(i);
    }
    return twins;
}

const PopupGroup* FindPopupGroup(std::span<const PopupGroup> groups, uint32_t id)
{
    const auto it = std::ranges::find(groups, id, &PopupGroup::id);
    // The pointer refers into the caller's groups and is valid only as long as they are.
    return it == groups.end() ? nullptr : &*it;
}

std::vector<size_t> RoutedGroupButtons(std::span<const uint32_t> buttonGroups,
                                       std::span<const PopupGroup> groups, uint32_t command)
{
    std::vector<size_t> routed;
    if (command == 0)
        return routed; // a separator is no command
    for (size_t i = 0; i < buttonGroups.size(); ++i) {
        const PopupGroup* group = FindPopupGroup(groups, buttonGroups[i]);
        if (group && std::ranges::find(group->commands, command) != group->commands.end())
            routed.push_back(i);
    }
    return routed;
}

// --- Geometry -----------------------------------------------------------------

GroupToolbarLayout LayoutGroupToolbar(std::span<const uint32_t> commands, FlyoutSize button,
                                      int32_t separatorWidth)
{
    // With 24 × 22 buttons the wrap width is 132: five end at 120, a sixth would reach 144 and
    // starts a second row. Six buttons thus give a window of 123 × 46.
    GroupToolbarLayout layout;
    const auto count = static_cast<int32_t>(commands.size());
    // Five buttons fit in 5.5 widths, a sixth does not.
    layout.wrap = {button.cx * 11 / 2, std::max(1, count / 5) * button.cy + button.cy / 2};
    int32_t x = 0, row = 0, rows = 0, extent = 0;
    for (const uint32_t command : commands) {
        const bool separator = command == 0;
        const int32_t width = separator ? separatorWidth : button.cx;
        if (x > 0 && x + width > layout.wrap.cx) {
            x = 0;
            ++row;
        }
        const int32_t top = row * button.cy;
        // A separator at the start of a row gets an empty rectangle, which keeps items in step
        // with commands. It does not raise rows, so a trailing one adds no height.
        if (separator && x == 0) {
            layout.items.push_back({0, top, 0, top + button.cy});
            continue;
        }
        layout.items.push_back({x, top, x + width, top + button.cy});
        x += width;
        extent = std::max(extent, x);
        rows = row + 1;
    }
    layout.window = {extent + 3, rows * button.cy + 2};
    return layout;
}

FlyoutPoint FlyoutPosition(FlyoutRect button, bool verticalToolbar)
{
    if (verticalToolbar)
        return {button.right + 1, button.top};
    return {button.left - 1, button.bottom};
}

FlyoutFrameLayout LayoutFlyoutFrame(FlyoutSize toolbarWindow, int32_t textHeight,
                                    int32_t captionBorderHeight, FlyoutSize frameBorder)
{
    // The 2 above the caption is counted again in the frame height. A toolbar 46 high with a
    // caption of 16 puts the caption at 48 to 64, and the frame is 64 plus its border.
    const int32_t captionHeight = textHeight + captionBorderHeight + 2;
    const int32_t captionTop = toolbarWindow.cy + 2;
    FlyoutFrameLayout layout;
    layout.toolbar = {0, 0, toolbarWindow.cx, toolbarWindow.cy};
    layout.caption = {0, captionTop, toolbarWindow.cx, captionTop + captionHeight};
    layout.frame = {toolbarWindow.cx + frameBorder.cx,
                    toolbarWindow.cy + captionHeight + 2 + frameBorder.cy};
    return layout;
}

FlyoutPoint ClampFlyoutFrame(FlyoutPoint topLeft, FlyoutSize frame, FlyoutRect workArea,
                             const FlyoutAnchor* anchor)
{
    FlyoutPoint at = topLeft;
    if (at.x + frame.cx > workArea.right) {
        if (anchor && anchor->vertical)
            at.x = anchor->toolbar.left - frame.cx; // the other side of the toolbar
        else
            at.x = workArea.right - frame.cx - 1;
    }
    if (at.y + frame.cy > workArea.bottom) {
        // For a flyout placed at the button's bottom edge, 700, with frame height 64 and button
        // height 22, this gives 610: the frame ends at 674, 4 above the button's top at 678.
        if (anchor)
            at.y = at.y - frame.cy - anchor->button.Height() - 4; // above the button
        else
            at.y = std::max(0, at.y - frame.cy);
    }
    return at;
}

std::u16string FlyoutCaptionText(int hot, std::span<const FlyoutCaptionButton> buttons,
                                 std::u16string_view title)
{
    if (hot < 0)
        return {};
    // An index past the last button shows the group's title, a negative one no text.
    if (static_cast<size_t>(hot) >= buttons.size())
        return std::u16string(title);
    const FlyoutCaptionButton& b = buttons[static_cast<size_t>(hot)];
    return std::u16string(b.text.empty() ? b.tip : b.text);
}

int32_t FlyoutArrowAllowance(double imageScale)
{
    // A scale of 1.5 gives 10, the fraction of 10.5 being dropped; zero or a negative scale falls
    // back to 7.
    if (imageScale > 0 && imageScale != 1.0)
        return static_cast<int32_t>(7 * imageScale);
    return 7;
}

int32_t FlyoutButtonGrowth(int32_t allowance, bool largeIcons)
{
    return largeIcons ? allowance + 2 : allowance / 2 + 1;
}

std::array<FlyoutPoint, 3> FlyoutArrowTriangle(FlyoutRect button, int32_t allowance,
                                               bool largeIcons, bool pressed)
{
    // With allowance 7, small icons and a button ending at 30, 30, a is 7 and b is 4. The corners
    // are (22, 27), (27, 27) and (27, 22), a right angle towards the button's lower right corner;
    // pressing moves all three by 1.
    const int32_t a = largeIcons ? 2 * allowance : allowance;
    const int32_t b = largeIcons ? allowance : allowance / 2 + 1;
    const int32_t p = pressed ? 1 : 0;
    const int32_t r = button.right, btm = button.bottom;
    return {{
        {r - 1 - a + p, btm + 1 - b + p},
        {r + 1 - b + p, btm + 1 - b + p},
        {r + 1 - b + p, btm - 1 - a + p},
    }};
}
