// The toolbar managers of the frames.
//
//   CkExToolBarManager    the toolbars of one frame: the managed list,
//                         GetToolBar by id, FindManager, docking in the
//                         default places, button and image sizes, the
//                         fly-out group descriptor lists, the command
//                         route and the idle update of the buttons
//   CTmToolBarMgr         the main frame's: CreateBars builds the default
//                         layout (toolbars 140 … 147 of toolbar_layout.h),
//                         keeps the line-width, line-type and layer combos
//                         and stores the toolbar state
//   SetToolbarIconSource  where the buttons' icons come from
//   SetGroupButtonFactory who makes the fly-out group buttons
//
// Docking: a toolbar without a dock-after id starts a new row (column) on
// its own side, top or left; one with a dock-after id goes into the
// anchor's area directly after it, whatever its own side. Rows are built in
// creation order, so "after the anchor" is the end of the anchor's row.
//
// Stored state: the buttons of every toolbar as arranged (user toolbars
// too), the frame's saveState bytes with the layout version and the
// fixed-position flag (toolbar_layout.h, toolbar_buttons.h); a state of
// another layout version is ignored and the default layout stays. The
// buttons are restored first, so that the user toolbars exist when the
// frame places them.
//
// Every manager is listed process-wide from construction to destruction;
// the first in the list is the first manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include "app/frame/ck_ex_toolbar.h"
#include "dialogs/model/toolbar_buttons.h"
#include "dialogs/model/toolbar_layout.h"

class CFsDoc;
class ProfileStore;
class QAction;
class QMainWindow;
class QToolBar;
class QWidget;
class ToolbarCustomizeMode;

// The icon of a command's button; a null icon shows a short text instead.
// No source set: the program's own icons.
void SetToolbarIconSource(std::function<QIcon(uint32_t command)> source);
QIcon ToolbarIcon(uint32_t command);

// Makes the button of a fly-out group on `owner`; null leaves a separator
// in its place. No factory set: the program's own group buttons.
using GroupButtonFactory =
    std::function<QWidget*(QToolBar& owner, uint32_t command, uint32_t groupId)>;
void SetGroupButtonFactory(GroupButtonFactory factory);
const GroupButtonFactory& GetGroupButtonFactory();

// The message number of the control notice (combo, edit, label and
// hosted-control buttons).
inline constexpr uint32_t kToolbarControlNotice = 1124;

class CkExToolBarManager {
public:
    explicit CkExToolBarManager(QMainWindow& frame);
    virtual ~CkExToolBarManager();
    CkExToolBarManager(const CkExToolBarManager&) = delete;
    CkExToolBarManager& operator=(const CkExToolBarManager&) = delete;

    QMainWindow& Frame() const { return frame_; }

    // A toolbar button's command (plain buttons and combo selections).
    std::function<void(uint32_t command)> onCommand;
    // The frame's update rule over the toolbars' button actions.
    std::function<void(const QList<QAction*>& actions)> updateActions;
    // The same rule for one command: the fly-out groups' buttons.
    std::function<bool(uint32_t command)> commandEnabled;
    // The control notice of a combo, edit, label or hosted-control button.
    std::function<void(CkExMFCToolBar& bar, uint32_t command)> controlNotice;

    // The first managed toolbar whose id is `id`; null for none.
    CkExMFCToolBar* GetToolBar(uint32_t id) const;
    // No toolbar: the first manager; otherwise the manager listing it.
    static CkExToolBarManager* FindManager(const QToolBar* bar = nullptr);
    static bool IsRegistered(const CkExToolBarManager* manager);
    // The manager of `frame`, else the first manager; null when none.
    static CkExToolBarManager* ManagerOfFrame(const QWidget* frame);

    void AddToolbar(CkExMFCToolBar& bar);
    std::vector<CkExMFCToolBar*> Toolbars() const;
    // Docks the managed toolbars of the default layout in their default
    // places, in list order.
    void DockAllBars();

    // The descriptors of a fly-out group; empty for an unknown group.
    std::span<const ToolbarDescriptor> GroupDescriptors(uint32_t groupId) const;

    // Sizes for the frame's monitor; kind 0 small, 1 large, 2 extra large.
    const ToolbarSizes& Sizes() const { return sizes_; }
    void SetupImages();
    void RefreshImages(int32_t kind);
    int32_t ImageKind() const { return imageKind_; }
    QSize ButtonSize() const;
    QSize ImageSize() const;

    // --- Customization ---
    // The buttons of the default toolbars, the user toolbars and the
    // fly-out groups as they stand.
    ToolbarButtonLayout CaptureLayout() const;
    // Rebuilds the toolbars `changed` names from `layout`, making the user
    // toolbars it has and the frame lacks.
    void ApplyLayout(const ToolbarButtonLayout& layout, std::span<const uint32_t> changed);
    // ToolbarButtonLayout::Drop and Insert on the frame's toolbars.
    DropOutcome DropButton(uint32_t from, size_t index, uint32_t to, size_t insertAt, bool copy);
    DropOutcome InsertButton(const ToolbarButton& button, uint32_t to, size_t insertAt);
    // Replaces button `index` of toolbar `id` (its look, image, text, or a
    // separator before it with `startGroup`); false when there is none.
    bool ChangeButton(uint32_t id, size_t index, const ToolbarButton& button);
    bool StartGroup(uint32_t id, size_t index, bool on);
    // The fly-out groups back to their default commands.
    void ResetGroups();
    // A user toolbar, docked at the top on a row of its own; 0 when every
    // user id is taken.
    uint32_t AddUserToolbar(std::u16string_view title);
    bool DeleteUserToolbar(uint32_t id);
    // The customization mode: on while the customise dialog is open.
    ToolbarCustomizeMode& CustomizeMode();
    // A toolbar a button may be dragged from or to: the default and user
    // toolbars and the fly-out groups.
    bool IsCustomizable(uint32_t id) const;

    // Every toolbar follows the fixed-position flag.
    void ApplyFixedPosition();
    // Enables and checks the buttons by the update rule now (also run on
    // an idle timer while the frame is shown).
    void UpdateCommandStates();

protected:
    // After toolbars were rebuilt: their controls show the current values.
    virtual void afterRebuild() {}
    void dockAfter(CkExMFCToolBar& bar, CkExMFCToolBar& anchor);
    void dockOnOwnSide(CkExMFCToolBar& bar, bool areaHasBars);

private:
    QMainWindow& frame_;
    std::vector<QPointer<CkExMFCToolBar>> toolbars_;
    ToolbarSizes sizes_ = ToolbarSizesFor(100);
    int32_t imageKind_ = 0;
    QTimer idleUpdate_;
    std::unique_ptr<ToolbarCustomizeMode> customizeMode_;
};

class CTmToolBarMgr : public CkExToolBarManager {
public:
    using CkExToolBarManager::CkExToolBarManager;

    // The eleven toolbars in their default places; false when the frame's
    // status bar is missing (a toolbar that cannot be made is left out).
    bool CreateBars();
    // The command bar (id 308) on a row of its own at the top, after the
    // toolbars.
    static constexpr uint32_t kCommandBarId = 308;
    void DockCommandBar(CkExMFCToolBar& commandBar);

    // Toolbar 143's combos show the current line width and line type
    // (LWidthDef, LTypeDef); toolbar 144's lists the document's layers
    // (none: empty and disabled).
    void SelectCurrentLineWidth();
    void SelectCurrentLineType();
    void RefreshLayerList(const CFsDoc* document);
    // The selection of combo 33801, 33803 or 33804; -1 without one.
    int ComboSelection(uint32_t id) const;
    QtComboBox* Combo(uint32_t id) const;

    // The saved toolbar state of this layout version, if any, with the
    // fixed-position flag; false when none was applied.
    bool LoadBarState(const ProfileStore& profile);
    // The buttons, the docking state and the flag in one write of the file.
    [[nodiscard]] bool SaveBarState(const ProfileStore& profile) const;

protected:
    void afterRebuild() override;

private:
    const CFsDoc* layerDocument_ = nullptr;
};
