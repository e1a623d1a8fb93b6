/*
 * Registers program-wide commands with the frame as pairs of a run function and an enabling rule,
 * and keeps menu check marks and toolbar combos in step with the state behind them. Check marks
 * are worked out from the options, the shared document and view settings and the bars as a menu is
 * about to show, so a change made elsewhere appears too. The layer combo is refreshed on window
 * activation, on request, and from the toolbar manager's update hook if its list is still empty.
 * Menus and toolbars have to exist before registration, because the code connects to the menus it
 * finds and wraps the hook it finds.
 */
#include "app/main_frame_commands.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QAction>
#include <QMdiArea>
#include <QMenu>

#include "app/controls/qt_jx_combo.h"
#include "app/frame/command_bar.h"
#include "app/frame/tm_toolbar_mgr.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/rsvt.h"
#include "environment/option_values.h"
#include "platform/ui.h"

namespace {

// The toolbars' toggles and the pane ids of their toolbars.
struct BarToggle {
    uint32_t command;
    uint32_t pane;
};

// Both the check marks and the toggle commands are driven by this table, so one row gives a
// toolbar its command, its rule and its mark.
constexpr BarToggle kBarToggles[] = {
    {ID_VIEW_TOOLBAR, 140},      {ID_VIEW_SHOWBAR, 141},   {ID_VIEW_IMGED_BAR, 142},
    {ID_VIEW_LINE_OPT_BAR, 143}, {ID_VIEW_LAYER_BAR, 144}, {ID_VIEW_SELECTBAR, 145},
    {ID_VIEW_CALC_BAR, 146},     {ID_VIEW_CONV_BAR, 147},  {ID_VIEW_MODIFYBAR, 148},
    {ID_VIEW_MOVEBAR, 149},      {ID_VIEW_DRAWBAR, 150},
};

// Null when the frame has no such pane; callers test for it.
QWidget* barOf(CMainFrame& frame, uint32_t pane)
{
    return CkExMDIFrameWnd::GetFramePane(frame, pane);
}

// A unit that changed redraws the active drawing: its rulers and values
// show in the unit.
void setDisplayUnit(CMainFrame& frame, int32_t unit)
{
    if (Options().DisplayUnit == unit)
        return;
    Options().DisplayUnit = unit;
    if (DocumentWindow* window = frame.ActiveDocumentWindow())
        documentFrame().UpdateAllViews(window->Document(), 0, nullptr);
}

// The check mark of a frame command's item; none for another command.
std::optional<bool> checkedState(CMainFrame& frame, uint32_t command)
{
    // Relies on the unit commands being consecutive and in the order of the DisplayUnit values:
    // the command two above CMD_UNIT_MM is checked while DisplayUnit is 2.
    if (command >= CMD_UNIT_MM && command <= CMD_UNIT_PIXEL)
        return Options().DisplayUnit == int32_t(command - CMD_UNIT_MM);
    // The point mode is held as a bit, not an index: the third command, offset 2, is checked when
    // pointMode is 1 << 2 = 4. A value with several bits set checks none of them.
    if (command >= CMD_SET_POINT_FREE && command <= CMD_SET_POINT_ON_ELEMENT)
        return docApp().pointMode == 1u << (command - CMD_SET_POINT_FREE);
    if (command == ID_OPTION_PMODEONOFF)
        return Options().PointMode.on != 0;
    if (command == ID_OPTION_PRINTMODE)
        return viewApp().actualSize;
    // isHidden rather than !isVisible: a bar that is merely out of sight because its parent window
    // is not shown still counts as on.
    if (command == ID_VIEW_CMDBAR)
        return frame.CommandBar() && !frame.CommandBar()->isHidden();
    for (const BarToggle& bar : kBarToggles)
        if (bar.command == command) {
            const QWidget* pane = barOf(frame, bar.pane);
            return pane && !pane->isHidden();
        }
    // Not the same as false, which would turn an ordinary item into an unchecked checkable one.
    return std::nullopt;
}

void checkItems(CMainFrame& frame, QMenu& menu)
{
    for (QAction* action : menu.actions()) {
        const uint32_t command = CommandOf(*action);
        if (command == 0)
            continue;
        if (const std::optional<bool> checked = checkedState(frame, command)) {
            // Comes first because Qt checks only checkable actions. Setting the mark emits
            // toggled, not triggered, so it is not taken for a click.
            action->setCheckable(true);
            action->setChecked(*checked);
        }
    }
}

// The combos' update rule and the command bar's controls'.
constexpr uint32_t kComboCommands[] = {kLineWidthCombo, kLineTypeCombo, kLayerCombo};
constexpr uint32_t kCommandBarControls[] = {251, 252, 253};

bool documentActive(const CMainFrame& frame)
{
    return frame.ActiveDocumentWindow() != nullptr;
}

// The combos follow the update rule; the layer combo stays disabled while
// it lists nothing. A document filled after its window came up lists its
// layers now.
void enableCombos(CMainFrame& frame)
{
    CTmToolBarMgr* manager = frame.ToolBarManager();
    if (!manager)
        return;
    // The empty list is the condition, so that a list with entries is not rebuilt at every update.
    if (DocumentWindow* window = frame.ActiveDocumentWindow())
        if (QtComboBox* layers = manager->Combo(kLayerCombo);
            layers && layers->count() == 0 && window->Document().HasLayerTable())
            frame.RefreshLayerCombo();
    const bool enabled = documentActive(frame);
    for (const uint32_t command : kComboCommands)
        if (QtComboBox* box = manager->Combo(command)) {
            // With a document active but no layers listed, width and type are enabled and the
            // layer combo is not.
            const bool on = enabled && (command != kLayerCombo || box->Model().GetCount() > 0);
            // This runs with every action update, so a box already in the right state is left
            // alone.
            if (box->Model().Enabled() != on)
                box->Model().EnableWindow(on);
        }
}

} // namespace

void CMainFrame::RefreshLayerCombo()
{
    CTmToolBarMgr* manager = ToolBarManager();
    if (!manager)
        return;
    DocumentWindow* window = ActiveDocumentWindow();
    const CFsDoc* doc = window ? &window->Document() : nullptr;
    // The list is rebuilt before the selection is set, since the selection is an index into it. A
    // null document is passed on too, so that the old layers do not stay listed.
    manager->RefreshLayerList(doc);
    if (doc && doc->HasLayerTable())
        if (QtComboBox* box = manager->Combo(kLayerCombo)) {
            (void)box->Model().SetCurSel(doc->activeLayer);
            if (CkExMFCToolBar* bar = manager->GetToolBar(144))
                bar->update();
        }
}

void AddToolbarComboCommands(CMainFrame& frame)
{
    const auto rule = [&frame] { return documentActive(frame); };
    frame.AddCommand(
        kLineWidthCombo,
        [&frame] {
            CTmToolBarMgr* manager = frame.ToolBarManager();
            const int selected = manager ? manager->ComboSelection(kLineWidthCombo) : -1;
            // Negative means no toolbars or no choice; the current width then stays as it was.
            if (selected < 0)
                return;
            // Stored even with no window active; the selection is changed only when there is one.
            Options().MparamDrawSettings.widthClass = selected;
            if (DocumentWindow* window = frame.ActiveDocumentWindow())
                window->Document().ApplyPenToSelection(2);
        },
        rule);
    frame.AddCommand(
        kLineTypeCombo,
        [&frame] {
            CTmToolBarMgr* manager = frame.ToolBarManager();
            const int selected = manager ? manager->ComboSelection(kLineTypeCombo) : -1;
            if (selected < 0)
                return;
            Options().MparamDrawSettings.lineType = selected;
            if (DocumentWindow* window = frame.ActiveDocumentWindow())
                window->Document().ApplyPenToSelection(1);
        },
        rule);
    frame.AddCommand(
        kLayerCombo,
        [&frame] {
            CTmToolBarMgr* manager = frame.ToolBarManager();
            const int selected = manager ? manager->ComboSelection(kLayerCombo) : -1;
            // Unlike width and type, the layer belongs to the document, so without an active
            // window there is nothing to store.
            if (DocumentWindow* window = frame.ActiveDocumentWindow(); window && selected >= 0)
                window->Document().SetActiveLayer(selected, 1);
        },
        rule);
    // The controls run nothing of their own.
    for (const uint32_t command : kCommandBarControls)
        frame.AddCommand(command, nullptr, rule);

    frame.refreshLayerCombo = [&frame] { frame.RefreshLayerCombo(); };
    // Activation covers open and close too: the window opened becomes the
    // active one, the last one closed leaves none.
    QObject::connect(&frame.MdiArea(), &QMdiArea::subWindowActivated, &frame,
                     [&frame] { frame.RefreshLayerCombo(); });
    if (CTmToolBarMgr* manager = frame.ToolBarManager()) {
        // The handler already installed is kept and called first, then the combos follow. Running
        // this function twice would wrap the hook twice and update the combos twice.
        auto buttons = std::move(manager->updateActions);
        manager->updateActions = [&frame, buttons](const QList<QAction*>& actions) {
            if (buttons)
                buttons(actions);
            enableCombos(frame);
        };
    }
    // A window that is already active sends no activation signal, so the first fill is done here.
    frame.RefreshLayerCombo();
}

void AddMainFrameCommands(CMainFrame& frame)
{
    for (uint32_t command = CMD_UNIT_MM; command <= CMD_UNIT_PIXEL; ++command)
        frame.AddCommand(
            command, [&frame, command] { setDisplayUnit(frame, int32_t(command - CMD_UNIT_MM)); },
            nullptr);
    // The same value the document's point-mode commands switch.
    for (uint32_t command = CMD_SET_POINT_FREE; command <= CMD_SET_POINT_ON_ELEMENT; ++command)
        frame.AddCommand(
            command,
            [command] { docApp().pointMode = uint16_t(1u << (command - CMD_SET_POINT_FREE)); },
            nullptr);
    frame.AddCommand(
        ID_OPTION_PMODEONOFF,
        [&frame] {
            frame.lastCommand = ID_OPTION_PMODEONOFF;
            int32_t& on = Options().PointMode.on;
            // Any nonzero value counts as on and becomes 0.
            on = on ? 0 : 1;
        },
        nullptr);
    // Fit to the page at every start; the setting is not stored.
    frame.AddCommand(
        ID_OPTION_PRINTMODE,
        [&frame] {
            frame.lastCommand = ID_OPTION_PRINTMODE;
            viewApp().actualSize = !viewApp().actualSize;
        },
        nullptr);
    for (const BarToggle& bar : kBarToggles) {
        const uint32_t pane = bar.pane;
        frame.AddCommand(
            bar.command, [&frame, pane] { CkExMDIFrameWnd::ToggleFramePane(frame, pane); },
            [&frame, pane] { return barOf(frame, pane) != nullptr; });
    }
    frame.AddCommand(
        ID_VIEW_CMDBAR,
        [&frame] {
            if (CCommandBar* bar = frame.CommandBar())
                bar->setVisible(bar->isHidden());
        },
        [&frame] { return frame.CommandBar() != nullptr; });
    // findChildren also descends into submenus, but finds only the menus present now; one created
    // later gets no check marks from here.
    for (QMenu* menu : frame.MenuBar().findChildren<QMenu*>())
        QObject::connect(menu, &QMenu::aboutToShow, &frame,
                         [&frame, menu] { checkItems(frame, *menu); });
}

// Answers by group: the frame's commands always, the application's while one is set, the view's
// and document's while the caller reports a document open. A command missing from the list yields
// false, so a new one without a rule needs a case here.
bool TakenWithoutRule(const CMainFrame& frame, uint32_t command, bool documentOpen)
{
    switch (command) {
    // The frame's own.
    case ID_APP_EXIT:
    case CMD_STARTUP:
    case ID_VIEW_STATUS_BAR:
    case CMD_VIEW_FULL_SCREEN:
    case ID_HELP:
    case ID_CONTEXT_HELP:
    case ID_DEFAULT_HELP:
    case CMD_WINDOW_MANAGER: return true;
    // The application's.
    case ID_APP_ABOUT:
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_FILE_PRINT_SETUP:
    case CMD_PAGE_SETUP:
    case ID_WEB_UPDATE:
    case ID_WEB_BRELLOW: return frame.application != nullptr;
    // The view's keys and the document's handlers without a rule.
    case ID_SCROLL_UP:
    case ID_SCROLL_DOWN:
    case ID_SCROLL_LEFT:
    case ID_SCROLL_RIGHT:
    case CMD_CTRL_LEFT:
    case CMD_CTRL_RIGHT:
    case CMD_CTRL_UP:
    case CMD_CTRL_DOWN:
    case ID_ENTERKEY_DOWN:
    case CMD_ALT_SPACE:
    case CMD_COMMAND_BAR_OPTION:
    case ID_SELECT_FILTERSET:
    case CMD_TOGGLE_COLOR_R:
    case CMD_DESELECT_MODIFIED:
    case CMD_VECTORIZE_SIMPLE: return documentOpen;
    default: return false;
    }
}

// The help index, like F1 and Shift+F1, ends in the frame's help call:
// without a help viewer that says help could not be started.
void AddHelpCommands(CMainFrame& frame)
{
    frame.AddCommand(
        ID_HELP_INDEX, [&frame] { frame.WinHelpInternal(0, kHelpCommandContents); }, nullptr);
}
