/*
 * Builds a main window's toolbars and fly-out groups, docks them, and keeps their icon sizes,
 * command states, customized buttons and stored positions. Button customization goes through one
 * path: CaptureLayout copies what the bars hold, the copy is edited, and ApplyLayout rebuilds the
 * toolbars whose ids changed. ApplyLayout ends in afterRebuild, where CTmToolBarMgr sets its line
 * and layer combos again. CreateBars must come before DockCommandBar and LoadBarState, since both
 * work on a frame whose toolbars are in place. Live managers are kept in a shared list in order of
 * construction, whose first entry answers lookups that name no bar or an unknown frame.
 */
#include "app/frame/tm_toolbar_mgr.h"

#include "app/frame/toolbar_customize_mode.h"
#include "app/frame/toolbar_popup.h"
#include "app/icons/command_icons.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "app/controls/qt_jx_combo.h"
#include "dialogs/model/layer_combo.h"
#include "document/fs_doc.h"
#include "environment/option_values.h"
#include "platform/profile.h"

namespace {

// Null: the program's own icons and fly-out groups.
std::function<QIcon(uint32_t)>& iconSource()
{
    // A local static is made at the first call, so the source can be set or read even while other
    // globals are still being initialized.
    static std::function<QIcon(uint32_t)> source;
    return source;
}

GroupButtonFactory& groupFactory()
{
    static GroupButtonFactory factory;
    return factory;
}

const GroupButtonFactory& ownGroupFactory()
{
    // GetGroupButtonFactory returns a reference, so CreateGroupButton has to sit in a factory
    // object that lives on after the call.
    static const GroupButtonFactory factory = CreateGroupButton;
    return factory;
}

std::vector<CkExToolBarManager*>& managers()
{
    static std::vector<CkExToolBarManager*> list;
    return list;
}

// Gives the side for the initial docking; a side other than Left goes to the top.
Qt::ToolBarArea areaOf(ToolbarSide side)
{
    return side == ToolbarSide::Left ? Qt::LeftToolBarArea : Qt::TopToolBarArea;
}

// Adds one area for each bit that is set and ignores other bits: 0x3000 gives top and left, and 0
// gives no area.
Qt::ToolBarAreas areasOf(uint32_t dockingSides)
{
    // CBRS_ALIGN_TOP 0x1000, LEFT 0x2000, BOTTOM 0x4000, RIGHT 0x8000.
    Qt::ToolBarAreas areas;
    if (dockingSides & 0x1000)
        areas |= Qt::TopToolBarArea;
    if (dockingSides & 0x2000)
        areas |= Qt::LeftToolBarArea;
    if (dockingSides & 0x4000)
        areas |= Qt::BottomToolBarArea;
    if (dockingSides & 0x8000)
        areas |= Qt::RightToolBarArea;
    return areas;
}

// The frame's monitor, as its effective DPI / 96 × 100, truncated.
int32_t monitorScalePercent(const QWidget& frame)
{
    const QScreen* screen = frame.screen();
    // At 120 dpi the result is 125, and at 100 dpi it is 104, as 104.17 loses its fraction. A
    // frame without a screen counts as 100.
    return screen ? int32_t(screen->logicalDotsPerInchX() / 96.0 * 100.0) : 100;
}

QSize toQSize(ToolbarSize s)
{
    return {s.width, s.height};
}

} // namespace

void SetToolbarIconSource(std::function<QIcon(uint32_t command)> source)
{
    iconSource() = std::move(source);
}

QIcon ToolbarIcon(uint32_t command)
{
    // An empty source falls back to CommandIcon. The source is asked at each call, so a new one
    // affects only icons fetched after it was set.
    return iconSource() ? iconSource()(command) : CommandIcon(command);
}

void SetGroupButtonFactory(GroupButtonFactory factory)
{
    groupFactory() = std::move(factory);
}

const GroupButtonFactory& GetGroupButtonFactory()
{
    // The reference is to the shared factory itself, so a caller that keeps it sees a later
    // SetGroupButtonFactory; copy it to hold on to the present one.
    return groupFactory() ? groupFactory() : ownGroupFactory();
}

// --- CkExToolBarManager ---------------------------------------------------------

CkExToolBarManager::CkExToolBarManager(QMainWindow& frame) : frame_(frame)
{
    // Construction order matters here: the earliest manager still alive is the one
    // FindManager(nullptr) returns.
    if (std::ranges::find(managers(), this) == managers().end())
        managers().push_back(this);
    // The buttons follow the update rule while the program idles; the
    // menus are asked as they open, toolbars are always in view.
    idleUpdate_.setInterval(200);
    // Both the timer and the frame end this connection when they go. A hidden frame skips its
    // turn, so its buttons catch up at the first tick after it is shown, at most about 200 ms
    // later.
    QObject::connect(&idleUpdate_, &QTimer::timeout, &frame_, [this] {
        if (frame_.isVisible())
            UpdateCommandStates();
    });
    idleUpdate_.start();
}

CkExToolBarManager::~CkExToolBarManager()
{
    // The timer stops and the manager leaves the list before its members are destroyed, so neither
    // a tick nor a lookup can reach a half-destroyed manager.
    idleUpdate_.stop();
    std::erase(managers(), this);
}

bool CkExToolBarManager::IsRegistered(const CkExToolBarManager* manager)
{
    // Only the address is compared and nothing is read through the pointer, so a caller can ask
    // about a manager that may be gone already.
    return std::ranges::find(managers(), manager) != managers().end();
}

CkExToolBarManager* CkExToolBarManager::FindManager(const QToolBar* bar)
{
    // No bar means the default manager, which is null when none is alive. A bar that no manager
    // lists also gives null, without falling back to the default.
    if (!bar)
        return managers().empty() ? nullptr : managers().front();
    for (CkExToolBarManager* m : managers())
        for (const QPointer<CkExMFCToolBar>& t : m->toolbars_)
            if (t.data() == bar)
                return m;
    return nullptr;
}

CkExToolBarManager* CkExToolBarManager::ManagerOfFrame(const QWidget* frame)
{
    for (CkExToolBarManager* m : managers())
        if (&m->frame_ == frame)
            return m;
    // An unknown frame gets the default manager, so a result that is not null does not prove that
    // the manager belongs to this frame.
    return FindManager(nullptr);
}

CkExMFCToolBar* CkExToolBarManager::GetToolBar(uint32_t id) const
{
    for (const QPointer<CkExMFCToolBar>& t : toolbars_)
        if (t && t->Id() == id)
            return t.data();
    return nullptr;
}

void CkExToolBarManager::AddToolbar(CkExMFCToolBar& bar)
{
    // The list holds QPointers and does not own the bars: a bar destroyed elsewhere leaves a null
    // entry, which is dropped here at the next addition. Adding a listed bar again only renews its
    // icon size.
    std::erase_if(toolbars_, [](const QPointer<CkExMFCToolBar>& t) { return t.isNull(); });
    if (std::ranges::none_of(toolbars_, [&bar](const auto& t) { return t.data() == &bar; }))
        toolbars_.emplace_back(&bar);
    bar.setIconSize(ImageSize());
}

std::vector<CkExMFCToolBar*> CkExToolBarManager::Toolbars() const
{
    // The result is a copy without the destroyed bars, so a caller may add or delete toolbars
    // while looping over it. Its plain pointers do not notice a bar deleted later.
    std::vector<CkExMFCToolBar*> list;
    for (const QPointer<CkExMFCToolBar>& t : toolbars_)
        if (t)
            list.push_back(t.data());
    return list;
}

std::span<const ToolbarDescriptor> CkExToolBarManager::GroupDescriptors(uint32_t groupId) const
{
    const FlyoutGroup* group = FindFlyoutGroup(groupId);
    // An unknown group gives an empty span, so callers can loop over the result without a test.
    return group ? group->buttons : std::span<const ToolbarDescriptor>();
}

void CkExToolBarManager::SetupImages()
{
    // The screen's scale is read only here; after a move to a screen with another scale this has
    // to run again. Button minimum sizes are left alone and follow in RefreshImages.
    sizes_ = ToolbarSizesFor(monitorScalePercent(frame_));
    for (CkExMFCToolBar* bar : Toolbars())
        bar->setIconSize(ImageSize());
}

void CkExToolBarManager::RefreshImages(int32_t kind)
{
    // Out-of-range kinds are pulled in, so 5 becomes 2 and -1 becomes 0. ImageSize and ButtonSize
    // read this value, so it is set before the loop.
    imageKind_ = std::clamp(kind, 0, 2);
    for (CkExMFCToolBar* bar : Toolbars()) {
        bar->setIconSize(ImageSize());
        for (QAction* action : bar->actions())
            if (!action->isSeparator() && action->data().isValid())
                if (QWidget* button = bar->widgetForAction(action))
                    button->setMinimumSize(ButtonSize());
    }
}

QSize CkExToolBarManager::ButtonSize() const
{
    switch (imageKind_) {
    case 1: return toQSize(sizes_.largeButton);
    case 2: return toQSize(sizes_.extraButton);
    default: return toQSize(sizes_.smallButton);
    }
}

QSize CkExToolBarManager::ImageSize() const
{
    switch (imageKind_) {
    case 1: return toQSize(sizes_.largeImage);
    case 2: return toQSize(sizes_.extraImage);
    default: return toQSize(sizes_.smallImage);
    }
}

void CkExToolBarManager::dockOnOwnSide(CkExMFCToolBar& bar, bool areaHasBars)
{
    // The table decides the side by the bar's id; a bar without an entry goes to the top.
    const DefaultToolbar* table = FindDefaultToolbar(bar.Id());
    const Qt::ToolBarArea area = areaOf(table ? table->side : ToolbarSide::Top);
    // A new row (column) of its own, as a toolbar docked without an anchor.
    if (areaHasBars)
        frame_.addToolBarBreak(area);
    frame_.addToolBar(area, &bar);
}

void CkExToolBarManager::dockAfter(CkExMFCToolBar& bar, CkExMFCToolBar& anchor)
{
    // The anchor ends the last row of its area while the layout is built
    // in order: appending puts the toolbar right after it.
    frame_.addToolBar(frame_.toolBarArea(&anchor), &bar);
}

void CkExToolBarManager::DockAllBars()
{
    std::vector<CkExMFCToolBar*> docked;
    std::vector<Qt::ToolBarArea> used;
    for (CkExMFCToolBar* bar : Toolbars()) {
        // The fly-out groups live in their own frame; the command bar has
        // its own place (DockCommandBar).
        if (bar->parentWidget() != &frame_ || !FindDefaultToolbar(bar->Id()))
            continue;
        // An anchor counts only when this loop has docked it already, so it must come earlier in
        // the list. Take A, then B docked after A, then C without an anchor, the last two on A's
        // side: A and B share a row and C starts the next. Were B listed before A, B would get a
        // row of its own.
        CkExMFCToolBar* anchor = bar->dockAfterId != 0 ? GetToolBar(bar->dockAfterId) : nullptr;
        if (anchor && std::ranges::find(docked, anchor) != docked.end()) {
            dockAfter(*bar, *anchor);
        } else {
            const DefaultToolbar* table = FindDefaultToolbar(bar->Id());
            const Qt::ToolBarArea area = areaOf(table ? table->side : ToolbarSide::Top);
            dockOnOwnSide(*bar, std::ranges::find(used, area) != used.end());
        }
        // The area is asked of the frame, not the table, because a bar docked after an anchor
        // lands on the anchor's side whatever its own entry says.
        used.push_back(Frame().toolBarArea(bar));
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        docked.push_back(bar);
    }
}

// --- Customization ------------------------------------------------------------

bool CkExToolBarManager::IsCustomizable(uint32_t id) const
{
    if (FindFlyoutGroup(id) || FindDefaultToolbar(id))
        return true;
    // User ids form a half-open range and count only while their toolbar exists; ids of groups and
    // default toolbars pass without that test.
    return id >= kFirstUserToolbarId && id < kFirstUserToolbarId + kMaxUserToolbars &&
           GetToolBar(id);
}

ToolbarButtonLayout CkExToolBarManager::CaptureLayout() const
{
    // The layout is a copy, so editing it changes nothing on screen until ApplyLayout. Groups come
    // first and give only their commands, with flags 0; the other bars give their full button
    // data.
    ToolbarButtonLayout layout;
    for (const CkExMFCGroupToolBar* group : AllGroupToolBars()) {
        ToolbarContents t{group->GroupId(), ToolbarKind::Group, group->Group().title, {}};
        for (const uint32_t command : group->Group().commands)
            t.buttons.push_back(ButtonOf({command, 0}));
        layout.toolbars.push_back(std::move(t));
    }
    for (const CkExMFCToolBar* bar : Toolbars()) {
        const uint32_t id = bar->Id();
        if (bar->parentWidget() != &frame_ || !IsCustomizable(id))
            continue;
        const ToolbarKind kind = FindDefaultToolbar(id) ? ToolbarKind::Ordinary : ToolbarKind::User;
        layout.toolbars.push_back(
            {id, kind, bar->windowTitle().toStdU16String(), bar->ArrangedButtons()});
    }
    return layout;
}

void CkExToolBarManager::ApplyLayout(const ToolbarButtonLayout& layout,
                                     std::span<const uint32_t> changed)
{
    // The groups first: a group button finds its group's commands.
    for (const bool groups : {true, false}) {
        for (const uint32_t id : changed) {
            // An id the layout does not hold is skipped. Both passes walk the same ids and each
            // takes only its own kind, so the order of the ids does not matter between groups and
            // toolbars.
            const ToolbarContents* t = layout.Find(id);
            if (!t || (t->kind == ToolbarKind::Group) != groups)
                continue;
            if (groups) {
                std::vector<uint32_t> commands;
                for (const ToolbarButton& b : t->buttons)
                    commands.push_back(b.command);
                (void)AddGroupToolbar(id, t->title, commands, &frame_);
                // An open group takes its new size.
                GetFlyoutFrame(&frame_)->RecalcLayout();
                continue;
            }
            CkExMFCToolBar* bar = GetToolBar(id);
            // Only a user toolbar is created on demand, as after AddUserToolbar or when a stored
            // layout brings one back. It needs its id and its place in the list so that GetToolBar
            // finds it next time instead of a second one being made.
            if (!bar && t->kind == ToolbarKind::User) {
                bar = new CkExMFCToolBar(QString::fromStdU16String(t->title), &frame_);
                bar->SetId(id);
                AddToolbar(*bar);
                bar->setAllowedAreas(Qt::AllToolBarAreas);
                bar->setFloatable(true);
                bar->setMinimumSize(ButtonSize());
                frame_.addToolBarBreak(Qt::TopToolBarArea);
                frame_.addToolBar(Qt::TopToolBarArea, bar);
                bar->ApplyFixedPosition();
                bar->show();
            }
            if (bar)
                bar->SetButtons(t->buttons);
        }
    }
    // Runs even when no id changed, so the combos are refreshed after each apply.
    afterRebuild();
}

DropOutcome CkExToolBarManager::DropButton(uint32_t from, size_t index, uint32_t to,
                                           size_t insertAt, bool copy)
{
    ToolbarButtonLayout layout = CaptureLayout();
    // The source is examined before Drop edits the layout, because afterwards the pointer and the
    // index may no longer mean the button picked up.
    const ToolbarContents* source = layout.Find(from);
    if (source && index < source->buttons.size() && source->buttons[index].IsGroup())
        HideAllFlyouts(); // a group button picked up closes the groups
    DropOutcome out = layout.Drop(from, index, to, insertAt, copy);
    ApplyLayout(layout, out.changed);
    return out;
}

DropOutcome CkExToolBarManager::InsertButton(const ToolbarButton& button, uint32_t to,
                                             size_t insertAt)
{
    ToolbarButtonLayout layout = CaptureLayout();
    DropOutcome out = layout.Insert(button, to, insertAt);
    ApplyLayout(layout, out.changed);
    return out;
}

bool CkExToolBarManager::ChangeButton(uint32_t id, size_t index, const ToolbarButton& button)
{
    ToolbarButtonLayout layout = CaptureLayout();
    ToolbarContents* t = layout.Find(id);
    // Groups are refused because ApplyLayout hands on only their commands, so a change to the
    // button's other data would be lost.
    if (!t || t->kind == ToolbarKind::Group || index >= t->buttons.size())
        return false;
    ToolbarButton& b = t->buttons[index];
    // The command and flags must match the button found at the index; this catches an index that
    // has gone stale and leaves only the button's other data to change.
    if (b.command != button.command || b.flags != button.flags)
        return false;
    b = button;
    const uint32_t changed[] = {id};
    ApplyLayout(layout, changed);
    return true;
}

bool CkExToolBarManager::StartGroup(uint32_t id, size_t index, bool on)
{
    ToolbarButtonLayout layout = CaptureLayout();
    ToolbarContents* t = layout.Find(id);
    if (!t || index >= t->buttons.size())
        return false;
    // A group start is a separator just before the button. With A, B, C, switching it on at index
    // 1 gives A, separator, B, C; B is then at index 2, and switching it off there erases index 1.
    // A caller must allow for this shift.
    const bool has = index > 0 && t->buttons[index - 1].IsSeparator();
    if (has == on)
        return true;
    if (on)
        t->buttons.insert(t->buttons.begin() + std::ptrdiff_t(index), ToolbarButton{});
    else
        t->buttons.erase(t->buttons.begin() + std::ptrdiff_t(index - 1));
    const uint32_t changed[] = {id};
    ApplyLayout(layout, changed);
    return true;
}

void CkExToolBarManager::ResetGroups()
{
    ToolbarButtonLayout layout = CaptureLayout();
    std::vector<uint32_t> changed;
    for (const FlyoutGroup& group : FlyoutGroups()) {
        ToolbarContents* t = layout.Find(group.id);
        if (!t)
            continue;
        std::vector<ToolbarButton> buttons;
        for (const ToolbarDescriptor& d : group.buttons)
            buttons.push_back(ButtonOf(d));
        // Groups that already match their defaults are left out, so they are not rebuilt.
        if (buttons == t->buttons)
            continue;
        t->buttons = std::move(buttons);
        changed.push_back(group.id);
    }
    // Runs after the groups have their default buttons back, so it works on the restored lists. An
    // id listed twice is merely applied twice.
    for (const uint32_t id : layout.AdjustGroupButtons())
        changed.push_back(id);
    ApplyLayout(layout, changed);
}

uint32_t CkExToolBarManager::AddUserToolbar(std::u16string_view title)
{
    ToolbarButtonLayout layout = CaptureLayout();
    const uint32_t id = layout.AddUserToolbar(title);
    // Id 0 means the layout gave no new toolbar, and nothing is applied; otherwise ApplyLayout
    // creates the bar.
    if (id != 0) {
        const uint32_t changed[] = {id};
        ApplyLayout(layout, changed);
    }
    return id;
}

bool CkExToolBarManager::DeleteUserToolbar(uint32_t id)
{
    CkExMFCToolBar* bar = GetToolBar(id);
    if (!bar || FindDefaultToolbar(id) || !IsCustomizable(id))
        return false;
    // The bar leaves the frame's layout first and is then deleted. Deleting it nulls its QPointer,
    // which is what the erase looks for, so the erase has to come last.
    frame_.removeToolBar(bar);
    delete bar;
    std::erase_if(toolbars_, [](const QPointer<CkExMFCToolBar>& t) { return t.isNull(); });
    return true;
}

ToolbarCustomizeMode& CkExToolBarManager::CustomizeMode()
{
    // Made at the first request and kept by the manager, so later calls return the same object.
    if (!customizeMode_)
        customizeMode_ = std::make_unique<ToolbarCustomizeMode>(*this);
    return *customizeMode_;
}

void CkExToolBarManager::ApplyFixedPosition()
{
    for (CkExMFCToolBar* bar : Toolbars())
        bar->ApplyFixedPosition();
}

void CkExToolBarManager::UpdateCommandStates()
{
    // The two callbacks are independent: fly-outs need commandEnabled and toolbars need
    // updateActions, and an unset one skips its part.
    if (commandEnabled)
        UpdateFlyoutStates(commandEnabled);
    if (!updateActions)
        return;
    // The actions of all bars are gathered first so that updateActions is called once per update.
    // Separators and actions without data are left out.
    QList<QAction*> buttons;
    for (CkExMFCToolBar* bar : Toolbars())
        for (QAction* action : bar->actions())
            if (!action->isSeparator() && action->data().isValid())
                buttons.append(action);
    updateActions(buttons);
}

// --- CTmToolBarMgr ------------------------------------------------------------------

bool CTmToolBarMgr::CreateBars()
{
    QMainWindow& frame = Frame();
    if (!frame.statusBar())
        return false;
    // Sizes come first, because AddToolbar gives each bar its icon size from them.
    SetupImages();
    // The groups first: a group button finds its group toolbar when its
    // toolbar is filled.
    for (const FlyoutGroup& group : FlyoutGroups()) {
        std::vector<uint32_t> commands;
        commands.reserve(group.buttons.size());
        for (const ToolbarDescriptor& d : group.buttons)
            commands.push_back(d.command);
        (void)AddGroupToolbar(group.id, group.title, commands, &frame);
    }
    for (const DefaultToolbar& table : DefaultToolbars()) {
        auto* bar = new CkExMFCToolBar(
            QString::fromUtf16(table.title.data(), qsizetype(table.title.size())), &frame);
        bar->SetId(table.id);
        // Only noted here; DockAllBars reads it once all bars are listed.
        bar->dockAfterId = table.dockAfter;
        AddToolbar(*bar);
        (void)bar->LoadButtons(table.buttons);
        bar->setAllowedAreas(areasOf(table.dockingSides));
        bar->setFloatable(true);
    }
    DockAllBars();
    ApplyFixedPosition();
    // The selections look the combos up on the toolbars, so they wait until the bars are filled.
    SelectCurrentLineWidth();
    SelectCurrentLineType();
    return true;
}

void CTmToolBarMgr::DockCommandBar(CkExMFCToolBar& commandBar)
{
    // Call this after CreateBars. DockAllBars does not count the command bar's row as used, so
    // with the command bar docked first, the first top toolbar would join its row.
    commandBar.SetId(kCommandBarId);
    AddToolbar(commandBar); // listed already when made on this frame
    Frame().addToolBarBreak(Qt::TopToolBarArea);
    Frame().addToolBar(Qt::TopToolBarArea, &commandBar);
}

QtComboBox* CTmToolBarMgr::Combo(uint32_t id) const
{
    // The combos may have been dragged to another toolbar.
    for (CkExMFCToolBar* bar : Toolbars())
        if (QtComboBox* box = bar->Combo(id))
            return box;
    return nullptr;
}

void CTmToolBarMgr::afterRebuild()
{
    // A rebuild may have moved or replaced the combos, so their state is set again from the
    // options and from the document last given to RefreshLayerList.
    SelectCurrentLineWidth();
    SelectCurrentLineType();
    RefreshLayerList(layerDocument_);
}

int CTmToolBarMgr::ComboSelection(uint32_t id) const
{
    QtComboBox* box = Combo(id);
    // -1 also stands for a combo that is on no toolbar.
    return box ? box->Model().GetCurSel() : -1;
}

void CTmToolBarMgr::SelectCurrentLineWidth()
{
    // The stored width class serves directly as the list index. Without the combo on a toolbar
    // nothing happens, and afterRebuild tries again after the next layout change.
    if (QtComboBox* box = Combo(kLineWidthCombo)) {
        (void)box->Model().SetCurSel(Options().MparamDrawSettings.widthClass);
        box->update();
    }
}

void CTmToolBarMgr::SelectCurrentLineType()
{
    if (QtComboBox* box = Combo(kLineTypeCombo)) {
        (void)box->Model().SetCurSel(Options().MparamDrawSettings.lineType);
        box->update();
    }
}

void CTmToolBarMgr::RefreshLayerList(const CFsDoc* document)
{
    // Kept before the combo is looked up, so that a combo brought back later by customization is
    // filled from the right document. The pointer is not owned and is read again at each rebuild:
    // pass another document or null before this one is destroyed.
    layerDocument_ = document;
    QtComboBox* box = Combo(kLayerCombo);
    if (!box)
        return;
    auto& layers = box->ModelAs<CLayerComboBox>();
    if (!document || !document->HasLayerTable()) {
        // Null stands for no document or no layer table; a table with no layers gives an empty
        // list instead.
        layers.FillLayers(nullptr);
    } else {
        std::vector<LayerEntry> entries;
        for (int32_t i = 0; i < document->layerCount; ++i) {
            const CKImgLayer& layer = document->Layer(i);
            entries.push_back({std::u16string(layer.name), uint32_t(layer.colorIndex)});
        }
        layers.FillLayers(&entries);
    }
    box->update();
}

bool CTmToolBarMgr::LoadBarState(const ProfileStore& profile)
{
    (void)LoadFixPos(profile); // missing: the flag stays as it is
    // Buttons are restored before positions, because this step creates the stored user toolbars
    // and restoreState can only place toolbars that exist, matching them by object name.
    if (const std::optional<ToolbarButtonLayout> stored = LoadToolbarButtons(profile)) {
        ToolbarButtonLayout layout = CaptureLayout();
        const std::vector<uint32_t> changed = layout.Apply(*stored);
        ApplyLayout(layout, changed);
    }
    ApplyFixedPosition();
    const std::optional<std::vector<uint8_t>> state = LoadToolbarState(profile);
    // False speaks only of the positions: the fixed-position flag and the buttons may have been
    // loaded all the same.
    if (!state)
        return false;
    const QByteArray bytes(reinterpret_cast<const char*>(state->data()), qsizetype(state->size()));
    return Frame().restoreState(bytes);
}

bool CTmToolBarMgr::SaveBarState(const ProfileStore& profile) const
{
    // The span passed on points into this array, so the array has to outlive the call.
    const QByteArray bytes = Frame().saveState();
    return SaveToolbarSettings(
        profile, CaptureLayout(),
        std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
}
