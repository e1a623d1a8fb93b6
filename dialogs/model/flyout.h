// The fly-out groups without windows: when the process's pop-up frame opens
// a group, when it closes it again, what a pick does, and the geometry of
// the group button's arrow, the group toolbar and the frame.
//
//   FlyoutTimers           start(id, ms) / stop(id): the frame's timers
//   FlyoutWindows          what the state machine asks of the windows
//                          (cursor inside a button or the frame, group
//                          toolbar present) and does to them
//   FlyoutModel            the pop-up's state: hidden, pending (timer 100)
//                          or shown (timer 102 watching, 101 closing);
//                          ShowFlyout, HideAllFlyouts, the hover check, the
//                          timer handlers and the pick (OnSendCommand)
//   PopupButtonCommand     the command a group button takes (0: the group
//                          default number 3000)
//   PopupButtonTwins       the group buttons of one toolbar that follow a
//                          button whose command changed
//   RoutedGroupButtons     the group buttons a command that ran goes to
//   LayoutGroupToolbar     five buttons a row within 5.5 button widths
//   FlyoutPosition         below a horizontal toolbar's button, beside a
//                          vertical one's
//   LayoutFlyoutFrame      the group toolbar over its caption line
//   ClampFlyoutFrame       the frame kept inside the work area
//   FlyoutCaptionText      the caption line for the highlighted button
//   FlyoutArrowAllowance,  the room the group button's arrow takes and the
//   FlyoutButtonGrowth,    triangle drawn in its lower right corner
//   FlyoutArrowTriangle
//
// Rectangles are left, top, right, bottom with the right and bottom edges
// outside (a 24-pixel button at x 10 has right 34); the arrow corners and
// the frame positions are worked out in that convention.
//
// Method. A button the mouse rests on becomes pending and timer 100 starts;
// when it fires with the cursor still on that button its group opens.
// While a group is shown, timer 102 looks every 400 ms where the cursor is:
// inside the frame or on the group's button nothing changes, elsewhere the
// close delay (timer 101, 300 ms) starts, and coming back before it fires
// stops it. Hovering another group button while a group is open switches at
// once. In customization mode a closing group is shown again instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Taken by a group button that has no command of its own.
inline constexpr uint32_t kGroupDefaultCommand = 3000;

inline constexpr int kFlyoutOpenTimer = 100;
inline constexpr int kFlyoutCloseTimer = 101;
inline constexpr int kFlyoutWatchTimer = 102;
inline constexpr int kFlyoutOpenDelayMs = 200;
inline constexpr int kFlyoutCloseDelayMs = 300;
inline constexpr int kFlyoutWatchMs = 400;

struct FlyoutPoint {
    int32_t x = 0, y = 0;
    bool operator==(const FlyoutPoint&) const = default;
};

struct FlyoutSize {
    int32_t cx = 0, cy = 0;
    bool operator==(const FlyoutSize&) const = default;
};

struct FlyoutRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const FlyoutRect&) const = default;
};

// A group button as the model knows it; 0 is none.
using FlyoutButton = uintptr_t;

class FlyoutTimers {
public:
    virtual ~FlyoutTimers() = default;
    virtual void Start(int id, int ms) = 0;
    virtual void Stop(int id) = 0;
};

class FlyoutWindows {
public:
    virtual ~FlyoutWindows() = default;
    virtual bool CursorInButton(FlyoutButton button) const = 0;
    virtual bool CursorInFrame() const = 0;
    virtual bool FrameVisible() const = 0;
    virtual bool HasGroupToolbar(FlyoutButton button) const = 0;
    // Places the frame at the button, turns its toolbar's tips off, sets
    // the caption, shows the group toolbar, lays the frame out and shows it,
    // all without activation.
    virtual void ShowGroup(FlyoutButton button) = 0;
    virtual void HideGroupToolbar(FlyoutButton button) = 0;
    // Gives `current`'s toolbar its tips back (current may be 0) and hides
    // the frame.
    virtual void HideFrame(FlyoutButton current) = 0;
    // SetPopupButtonCommand on the group button.
    virtual void SetButtonCommand(FlyoutButton button, uint32_t command) = 0;
    // Posted to the group toolbar's owner: runs after the pick returns.
    virtual void PostCommand(uint32_t command) = 0;
};

class FlyoutModel {
public:
    enum class State { Hidden, Pending, Shown };

    FlyoutModel(FlyoutTimers& timers, FlyoutWindows& windows);

    // The one entry that opens and closes groups; `button` 0 with an
    // immediate hide closes whatever is open.
    void ShowFlyout(FlyoutButton button, bool show, bool delayed);
    // Stops the open and close delays, hides the group and the frame and
    // forgets both buttons.
    void HideAllFlyouts();
    // A toolbar's mouse move or left press; `hit` is the group button under
    // the point, 0 when there is none.
    void FlyoutHoverCheck(FlyoutButton hit);
    void OnTimer(int id);
    // The mouse moved over the frame.
    void OnFrameMouseMove();
    // A click on a member of the shown group; false when not handled.
    bool OnSendCommand(uint32_t command, bool disabled);

    void SetCustomizing(bool on) { customizing_ = on; }
    bool Customizing() const { return customizing_; }

    FlyoutButton Current() const { return current_; }
    FlyoutButton Pending() const { return pending_; }
    State GetState() const;

private:
    void showNow(FlyoutButton button);
    void hideNow(FlyoutButton button);

    FlyoutTimers& timers_;
    FlyoutWindows& windows_;
    FlyoutButton current_ = 0;
    FlyoutButton pending_ = 0;
    bool customizing_ = false;
};

// --- Group buttons ------------------------------------------------------------

// 0 becomes the group default number.
uint32_t PopupButtonCommand(uint32_t command, uint32_t groupDefault = kGroupDefaultCommand);

struct ToolbarButtonSlot {
    uint32_t command = 0;
    uint32_t groupId = 0; // group buttons only
    bool groupButton = false;
};

// The other group buttons of `toolbar` with the group of the button at
// `index`, which take `command` with it; none when the button already has
// that command.
std::vector<size_t> PopupButtonTwins(std::span<const ToolbarButtonSlot> toolbar, size_t index,
                                     uint32_t command);

struct PopupGroup {
    uint32_t id = 0;
    std::u16string title;
    std::vector<uint32_t> commands; // 0: a separator
};

// The group of an id, or null.
const PopupGroup* FindPopupGroup(std::span<const PopupGroup> groups, uint32_t id);

// The indices of the group buttons (given by their group ids) whose group
// holds `command`: they take it when it runs.
std::vector<size_t> RoutedGroupButtons(std::span<const uint32_t> buttonGroups,
                                       std::span<const PopupGroup> groups, uint32_t command);

// --- Geometry -----------------------------------------------------------------

struct GroupToolbarLayout {
    std::vector<FlyoutRect> items; // one per command; a separator that
                                   // would open a row takes no room
    FlyoutSize wrap;               // 5.5 button widths by (n / 5, at least 1)
                                   // button heights plus half a button height
    FlyoutSize window;             // the rows' extent plus 3 by 2
};

// Buttons and separators left to right, a new row when the next one would
// pass 5.5 button widths.
GroupToolbarLayout LayoutGroupToolbar(std::span<const uint32_t> commands, FlyoutSize button,
                                      int32_t separatorWidth);

// The frame's top-left corner for a button rectangle: (left - 1, bottom) on
// a horizontal toolbar, (right + 1, top) on a vertical one.
FlyoutPoint FlyoutPosition(FlyoutRect button, bool verticalToolbar);

struct FlyoutFrameLayout {
    FlyoutRect toolbar; // in the frame's client area
    FlyoutRect caption;
    FlyoutSize frame; // with the frame's borders
};

// `textHeight`: of "国" in the caption's font.
FlyoutFrameLayout LayoutFlyoutFrame(FlyoutSize toolbarWindow, int32_t textHeight,
                                    int32_t captionBorderHeight, FlyoutSize frameBorder);

// Where the current button sits, in screen coordinates.
struct FlyoutAnchor {
    FlyoutRect button;
    FlyoutRect toolbar;
    bool vertical = false;
};

// The frame's top-left corner kept inside `workArea`; `anchor` null: no
// current button.
FlyoutPoint ClampFlyoutFrame(FlyoutPoint topLeft, FlyoutSize frame, FlyoutRect workArea,
                             const FlyoutAnchor* anchor);

struct FlyoutCaptionButton {
    std::u16string_view text;
    std::u16string_view tip; // the command's tip (its string after the line break)
};

// `hot` -1: no highlighted button; beyond the buttons: the group's title.
std::u16string FlyoutCaptionText(int hot, std::span<const FlyoutCaptionButton> buttons,
                                 std::u16string_view title);

// 7 pixels, or 7 × the image scale when images are scaled by other than 1.
int32_t FlyoutArrowAllowance(double imageScale);
int32_t FlyoutButtonGrowth(int32_t allowance, bool largeIcons);
std::array<FlyoutPoint, 3> FlyoutArrowTriangle(FlyoutRect button, int32_t allowance,
                                               bool largeIcons, bool pressed);
