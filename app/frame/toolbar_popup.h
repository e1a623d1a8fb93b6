// Fly-out button groups: a group button on an ordinary toolbar shows and
// runs the command last used from its group; resting the mouse on it, or
// right-clicking it, opens the process's pop-up frame below (or beside) it
// with the whole group and a caption line.
//
//   CToolBarPopupGroupButton  the group button: its current command's icon
//                             and a small triangle in the lower right corner
//   CkExMFCGroupToolBar       one group: its buttons five a row, created
//                             hidden in the pop-up frame
//   CToolBarPopupFrame        the one pop-up frame of the process: a
//                             frameless tool window that never takes
//                             activation; timers 100, 101 and 102 drive the
//                             FlyoutModel (dialogs/model/flyout.h)
//   GetFlyoutFrame            the frame, made on first use
//   AddGroupToolbar           a group from its commands (0: a separator)
//   CreateGroupButton         the toolbar manager's factory for a group
//                             button descriptor; null without the group
//   SetPopupButtonCommand     the command a group button shows; its twins
//                             on the same toolbar follow
//   NotePopupCommandRun       a command ran: every group button whose group
//                             holds it takes it
//   ShowFlyout, HideAllFlyouts, FlyoutHoverCheck
//   SetFlyoutIconSource       the icons of commands
//   SetFlyoutCommandSink      where a command is run (the frame's OnCommand)
//
// A pick is posted to the sink, so it runs after the pop-up has closed.
// The groups live in the frame, which is a child of the window it was made
// for; when that window goes the groups go with it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/frame/ck_mini_frame_wnd.h"
#include "dialogs/model/flyout.h"

class QLabel;
class CkExMFCGroupToolBar;

class CToolBarPopupGroupButton : public QToolButton {
public:
    CToolBarPopupGroupButton(uint32_t command, uint32_t groupId, QWidget* parent = nullptr);
    ~CToolBarPopupGroupButton() override;

    uint32_t Command() const { return command_; }
    uint32_t GroupId() const { return groupId_; }
    // The group text the button carries; without one, the group's title,
    // or "Group" and the command without a group.
    std::u16string GroupText() const;
    void SetGroupText(std::u16string text) { groupText_ = std::move(text); }
    // The toolbar the button sits on (in its actions), or null.
    QToolBar* OwnerToolBar() const;
    bool LargeIcons() const;

    QSize sizeHint() const override;

    // Icon and tip of `command`, with no further rule (SetPopupButtonCommand).
    void ShowCommand(uint32_t command);
    // A command that may not run is shown greyed and a click does nothing;
    // the button itself stays live, so that its group still opens.
    void SetCommandEnabled(bool enabled);
    bool CommandEnabled() const { return commandEnabled_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    uint32_t command_;
    uint32_t groupId_;
    std::u16string groupText_;
    bool commandEnabled_ = true;
};

class CkExMFCGroupToolBar : public QToolBar {
public:
    CkExMFCGroupToolBar(uint32_t groupId, std::u16string_view title, QWidget* parent);
    ~CkExMFCGroupToolBar() override;

    const PopupGroup& Group() const { return group_; }
    uint32_t GroupId() const { return group_.id; }
    void SetTitle(std::u16string_view title);
    // The first entry's command; 0 for an empty group.
    uint32_t FirstCommand() const;

    // Makes the buttons anew; 0 is a separator.
    void LoadButtons(std::span<const uint32_t> commands);
    // The entry whose widget is or holds `w`; -1 for none.
    int IndexOfWidget(const QWidget* w) const;
    // The widget of entry `index` (a button or a separator line), or null.
    QWidget* ItemWidget(size_t index) const
    {
        return index < items_.size() ? items_[index] : nullptr;
    }
    // The member button of a command, or null.
    QToolButton* ButtonOf(uint32_t command) const;
    // Lays the buttons out five a row and takes the window size.
    void RecalcLayout();
    void RefreshIcons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showCaption(int hot);
    void onClicked(uint32_t command);

    PopupGroup group_;
    std::vector<QWidget*> items_; // one per entry; separators are lines
};

class CToolBarPopupFrame : public CKMiniFrameWnd, private FlyoutTimers, private FlyoutWindows {
public:
    explicit CToolBarPopupFrame(QWidget* parent);
    ~CToolBarPopupFrame() override;

    void ShowFlyout(CToolBarPopupGroupButton* button, bool show, bool delayed);
    void HideAllFlyouts();
    void FlyoutHoverCheck(CToolBarPopupGroupButton* hit);
    // A click on a member of the shown group; false when not handled.
    bool SendCommand(uint32_t command, bool disabled);
    // The frame's timers land here; tests call it to fire one.
    void OnTimer(int id);
    bool TimerRunning(int id) const;

    // In customization mode a shown group stays open.
    void SetCustomizing(bool on) { model_.SetCustomizing(on); }
    CToolBarPopupGroupButton* CurrentButton() const;
    CToolBarPopupGroupButton* PendingButton() const;
    CkExMFCGroupToolBar* GroupToolBar(uint32_t groupId) const;
    std::vector<CkExMFCGroupToolBar*> GroupToolBars() const;
    QLabel& Caption() const { return *caption_; }
    void SetCaption(const std::u16string& text);
    void RecalcLayout();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // FlyoutTimers
    void Start(int id, int ms) override;
    void Stop(int id) override;
    // FlyoutWindows
    bool CursorInButton(FlyoutButton button) const override;
    bool CursorInFrame() const override;
    bool FrameVisible() const override;
    bool HasGroupToolbar(FlyoutButton button) const override;
    void ShowGroup(FlyoutButton button) override;
    void HideGroupToolbar(FlyoutButton button) override;
    void HideFrame(FlyoutButton current) override;
    void SetButtonCommand(FlyoutButton button, uint32_t command) override;
    void PostCommand(uint32_t command) override;

    QTimer* timer(int id) const;

    FlyoutModel model_;
    QLabel* caption_;
    std::array<QTimer*, 3> timers_{};
    bool layoutSuppressed_ = false;
};

// The process's pop-up frame; made on first use as a child of `parent`,
// else of the application's main window.
CToolBarPopupFrame* GetFlyoutFrame(QWidget* parent = nullptr);

// The group toolbars: one per group, created hidden in the pop-up frame
// made for `owner`. A group added again takes the new title and commands.
CkExMFCGroupToolBar* AddGroupToolbar(uint32_t groupId, std::u16string_view title,
                                     std::span<const uint32_t> commands, QWidget* owner);
// Every group toolbar of the pop-up frame; none before it is made.
std::vector<CkExMFCGroupToolBar*> AllGroupToolBars();
// The group toolbar of a button, or null.
CkExMFCGroupToolBar* GetGroupToolBar(const CToolBarPopupGroupButton& button);

// A group button for `owner` showing the group's first command; null when
// the group does not exist.
QWidget* CreateGroupButton(QToolBar& owner, uint32_t command, uint32_t groupId);
void SetPopupButtonCommand(CToolBarPopupGroupButton& button, uint32_t command);
void NotePopupCommandRun(uint32_t command);
// The frame's update rule over every group button and group member.
void UpdateFlyoutStates(const std::function<bool(uint32_t command)>& enabled);

void ShowFlyout(CToolBarPopupGroupButton* button, bool show, bool delayed);
void HideAllFlyouts();
void SetFlyoutCustomizing(bool on);
// A toolbar's mouse move or left press at `point` (toolbar coordinates).
void FlyoutHoverCheck(QToolBar& toolbar, QPoint point);

void SetFlyoutIconSource(std::function<QIcon(uint32_t)> source);
void SetFlyoutCommandSink(std::function<void(uint32_t)> sink);
