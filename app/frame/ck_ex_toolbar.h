// The program's toolbar: a QToolBar filled from button descriptors
// (dialogs/model/toolbar_layout.h) through one button factory.
//
//   CkExMFCToolBar  the toolbar base of the main frame's toolbars, the
//                   fly-out group toolbars and the command bar: id (its
//                   object name), dock-after id, the descriptor list it was
//                   filled from and restores on reset, its manager
//
// Button kinds: a plain button is an action carrying its command in its
// data (CommandOf reads it) that hands the command to the manager when
// triggered; a combo box is a QtComboBox over the line-width, line-type or
// layer picker (33801, 33803, 33804) or a plain combo model; an edit box a
// QLineEdit; a label a QLabel of fixed width; a hosted control an empty
// slot whose control the owner puts in (the manager's control notice); a
// fly-out group button whatever the group button factory makes. Every
// control widget's object name is its command id. A button that cannot be
// made (no image, no group toolbar) is a separator.
//
// Escape in any of the toolbar's controls is never taken by them or the
// toolbar: the frame's accelerator sees it. With the fixed-position flag
// (ToolbarFixPos) the toolbar cannot be moved by its gripper. The context
// menu lists the frame's toolbars to show or hide and resets this one to
// its descriptors. The end button of a toolbar too short for its buttons
// opens a menu of the buttons out of sight (OverflowMenu).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include <QToolBar>

#include "dialogs/model/jx_combo.h"
#include "dialogs/model/toolbar_buttons.h"
#include "dialogs/model/toolbar_layout.h"

class CkExToolBarManager;
class QMenu;
class QToolButton;
class QtComboBox;

class CkExMFCToolBar : public QToolBar, private ComboBoxOwner {
public:
    CkExMFCToolBar(const QString& title, QWidget* parent);
    ~CkExMFCToolBar() override;

    // While the bar is not shown, a child cannot take the focus: the bar's
    // owner hands it the focus later instead.
    bool DefersFocus() const { return !isVisible(); }

    // The control id: the object name as a number; 0 without one. It is
    // also the toolbar's pane id (GetFramePane, ToggleFramePane).
    uint32_t Id() const;
    void SetId(uint32_t id);
    // The toolbar after which the manager docks this one; 0: its own place.
    uint32_t dockAfterId = 0;

    // Fills the toolbar from `descriptors` (a static table: kept, not
    // copied). False, changing nothing, for an empty list.
    bool LoadButtons(std::span<const ToolbarDescriptor> descriptors);
    // Fills the toolbar from arranged buttons (the customization); the
    // kept descriptor list stays for a reset. A group button shows the
    // command it carries.
    void SetButtons(std::vector<ToolbarButton> buttons);
    // The buttons as arranged now, group buttons with the command they show.
    std::vector<ToolbarButton> ArrangedButtons() const;
    bool CanBeRestored() const { return !descriptors_.empty(); }
    // Refills from the kept list; false without one.
    bool RestoreOriginalState();
    std::span<const ToolbarDescriptor> Descriptors() const { return descriptors_; }

    // The index of the button whose widget is or holds `w`; -1 for none.
    int IndexOfWidget(const QWidget* w) const;
    // What the factory made of each descriptor, in order.
    const std::vector<ToolbarButtonChoice>& Buttons() const { return choices_; }
    // The action of descriptor `index` (separators too).
    QAction* ButtonAction(size_t index) const;
    // The first plain button's action of a command; null when none.
    QAction* CommandAction(uint32_t command) const;
    // The control of a combo, edit, label, hosted-control or group button.
    QWidget* ControlWidget(uint32_t command) const;
    // Null when `command` is no combo button of this toolbar.
    QtComboBox* Combo(uint32_t command) const;

    // The manager that lists this toolbar, else the first manager; looked
    // up on first need and kept.
    CkExToolBarManager* Manager();

    // The menu of the toolbar's end button when buttons do not fit: every
    // button out of sight, a fly-out group as a submenu of its commands
    // (ExportToMenuButton), then the customize entries. Null while all fit.
    QMenu* OverflowMenu();

    // Follows the process-wide fixed-position flag, which the customization
    // mode suspends.
    void ApplyFixedPosition();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(std::vector<ToolbarButton> buttons, bool arranged);
    void clearButtons();
    QWidget* makeControl(const ToolbarButtonChoice& choice);
    void OnComboSelChange(ComboBoxModel& box) override;
    void watchKeys(QWidget* control);

    std::span<const ToolbarDescriptor> descriptors_;
    std::vector<ToolbarButtonChoice> choices_;
    std::vector<ToolbarButton> buttons_;
    std::vector<QAction*> actions_;         // one per descriptor
    std::map<uint32_t, QWidget*> controls_; // by command id
    CkExToolBarManager* manager_ = nullptr;
    QToolButton* extension_ = nullptr; // the end button of a toolbar too short
    bool fixed_ = false;               // held in place by the fixed-position flag
    bool movableBeforeFix_ = true;
};
