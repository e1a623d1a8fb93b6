/*
 * Builds a toolbar from a list of button records, and rebuilds it whenever that list is replaced.
 * LoadButtons makes the records from fixed descriptors and SetButtons takes them from the
 * customization; both go through build, which fills parallel lists of actions, choices and records
 * plus a map from command to control widget. Plain buttons, combo changes and the overflow menu's
 * command entries all report to the manager's onCommand. An event filter replaces the layout's end
 * button with that overflow menu and keeps Escape away from the controls.
 */
#include "app/frame/ck_ex_toolbar.h"

#include <optional>
#include <string>

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>

#include "app/controls/qt_jx_combo.h"
#include "app/frame/tm_toolbar_mgr.h"
#include "app/frame/toolbar_customize_dlg.h"
#include "app/frame/toolbar_customize_mode.h"
#include "app/frame/toolbar_popup.h"
#include "app/frame/toolbar_user_images.h"
#include "dialogs/model/layer_combo.h"
#include "environment/option_values.h"
#include "resources/command_table.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The text a button shows without an icon: the command's tip, or its menu
// text without the access key and the ellipsis, cut short.
QString shortText(uint32_t command)
{
    // A command without a row leaves the text empty and ends up shown as its number.
    const CommandRow* row = FindCommand(command);
    QString text;
    if (row)
        text = toQString(row->tip.empty() ? row->menuText : row->tip);
    // "保存(&S)..." is cut at the bracket to "保存", while "&Open..." has no bracket and loses its
    // ampersand and dots below, giving "Open".
    if (const qsizetype key = text.indexOf(QStringLiteral("(&")); key >= 0)
        text.truncate(key);
    text.remove(QChar(u'&'));
    text.remove(QStringLiteral("..."));
    if (text.isEmpty())
        text = QString::number(command);
    // The limit holds for the number as well: six characters at most, so "Properties" becomes
    // "Proper".
    return text.left(6);
}

// Unlike shortText this drops only the ampersand, so a menu text "開く(&O)" reads "開く(O)". An
// unknown command gives an empty text, not its number.
QString tipText(uint32_t command)
{
    const CommandRow* row = FindCommand(command);
    if (!row)
        return {};
    return toQString(row->tip.empty() ? row->menuText : row->tip).remove(QChar(u'&'));
}

// A menu item's text: the command's tip or menu text without its access
// key, shortcut and ellipsis.
QString itemText(uint32_t command)
{
    const CommandRow* row = FindCommand(command);
    if (!row)
        return QString::number(command);
    QString text = toQString(row->tip.empty() ? row->menuText : row->tip);
    // The shortcut goes first: "&Open...\tCtrl+O" becomes "&Open..." here and "Open" at the end.
    if (const qsizetype tab = text.indexOf(QChar(u'\t')); tab >= 0)
        text.truncate(tab);
    if (const qsizetype key = text.indexOf(QStringLiteral("(&")); key >= 0)
        text.truncate(key);
    text.remove(QChar(u'&'));
    text.remove(QStringLiteral("..."));
    return text;
}

std::unique_ptr<ComboBoxModel> comboModel(const ToolbarButtonChoice& choice)
{
    // The model's name is the command in decimal. OnComboSelChange parses it back, so the two must
    // change together.
    const std::string name = std::to_string(choice.command);
    switch (choice.combo) {
    case ComboButtonKind::LineWidth: {
        auto box = std::make_unique<CLWidthComboBox>(name);
        box->FillWidths(Options().MparamDrawSettings.widthClass);
        return box;
    }
    case ComboButtonKind::LineType: {
        auto box = std::make_unique<CLTypeComboBox>(name);
        box->FillLineTypes(Options().CurrentLineTypes.count, Options().MparamDrawSettings.lineType);
        // The height is a static member, so this sets it for the whole class and not just for this
        // box.
        CLTypeComboBox::itemHeight = 20; // the toolbar button sizes its items
        return box;
    }
    case ComboButtonKind::Layer: {
        auto box = std::make_unique<CLayerComboBox>(name, PrimaryMonitorScalePercent());
        box->FillLayers(nullptr); // the manager fills it for the active document
        CLayerComboBox::itemHeight = 20;
        return box;
    }
    default: break;
    }
    ComboStyle style;
    // The low two bits must be exactly 2: a style of 0x102 is editable and sorted, 0x3 is neither.
    style.editable = (choice.comboStyle & 0x3) == 0x2;
    style.sorted = (choice.comboStyle & 0x100) != 0;
    return std::make_unique<ComboBoxModel>(name, style);
}

} // namespace

// The toolbar joins its manager while still being constructed, when it has no object name yet and
// Id() gives 0; SetId comes later.
CkExMFCToolBar::CkExMFCToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    setAllowedAreas(Qt::TopToolBarArea);
    setFloatable(false);
    ApplyFixedPosition();
    // The layout's own end button would widen the toolbar over the others;
    // ours lists what is out of sight as a menu.
    extension_ = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    // Qt may have no button of that name; the toolbar then does without the overflow menu.
    if (extension_)
        extension_->installEventFilter(this);
    // Listed from the start, as every toolbar of a frame (the command bar
    // and the fly-out groups too).
    if (CkExToolBarManager* manager = CkExToolBarManager::ManagerOfFrame(parent))
        manager->AddToolbar(*this);
}

// Qt deletes the child widgets only after this body has run and the members are gone, so the owner
// has to be cleared here.
CkExMFCToolBar::~CkExMFCToolBar()
{
    // The combo models would tell this owner of their going.
    for (auto& [command, control] : controls_)
        if (auto* box = dynamic_cast<QtComboBox*>(control))
            box->Model().SetOwner(nullptr);
}

// The id lives in the object name as decimal text: "120" gives 120, and a name that is no number
// gives 0.
uint32_t CkExMFCToolBar::Id() const
{
    bool ok = false;
    const uint32_t id = objectName().toUInt(&ok);
    return ok ? id : 0;
}

void CkExMFCToolBar::SetId(uint32_t id)
{
    setObjectName(QString::number(id)); // the frame's state names it so
    setProperty("paneId", id);          // the frame's pane helpers find it so
}

CkExToolBarManager* CkExMFCToolBar::Manager()
{
    // The kept pointer is checked against the registry before each use, and looked up anew once
    // its manager is no longer listed. The result can still be null, so callers test it.
    if (!manager_ || !CkExToolBarManager::IsRegistered(manager_)) {
        manager_ = CkExToolBarManager::FindManager(this);
        if (!manager_)
            return CkExToolBarManager::FindManager(nullptr); // not kept: it may list us later
    }
    return manager_;
}

// Leaving the mode gives a toolbar back what it was, so that one that is
// never movable (the command bar) stays so.
void CkExMFCToolBar::ApplyFixedPosition()
{
    // While customizing, toolbars move whatever the flag says.
    const bool fix = ToolbarFixPos() != 0 && !ToolbarCustomizeMode::AnyOn();
    // Acts only when the state changes. A second call while fixed would otherwise save the already
    // cleared flag: a movable toolbar saves true, is fixed, and gets true back when released.
    if (fix && !fixed_) {
        movableBeforeFix_ = isMovable();
        setMovable(false);
    } else if (!fix && fixed_) {
        setMovable(movableBeforeFix_);
    }
    fixed_ = fix;
}

void CkExMFCToolBar::clearButtons()
{
    for (auto& [command, control] : controls_)
        if (auto* box = dynamic_cast<QtComboBox*>(control))
            box->Model().SetOwner(nullptr);
    // The lists are emptied before the actions and widgets they point to are deleted, so they hold
    // no dangling pointers.
    controls_.clear();
    actions_.clear();
    choices_.clear();
    buttons_.clear();
    // Removing keeps the actions alive: they go with the widgets they carry.
    const QList<QAction*> old = actions();
    // The actions were copied out first because clear() leaves actions() empty.
    clear();
    qDeleteAll(old);
}

bool CkExMFCToolBar::LoadButtons(std::span<const ToolbarDescriptor> descriptors)
{
    // An empty list changes nothing: the present buttons and the remembered descriptors stay.
    if (descriptors.empty())
        return false;
    // Only a view is kept, for RestoreOriginalState, so the descriptor array must outlive the
    // toolbar.
    descriptors_ = descriptors;
    std::vector<ToolbarButton> buttons;
    buttons.reserve(descriptors.size());
    for (const ToolbarDescriptor& d : descriptors) {
        const FlyoutGroup* group = FindFlyoutGroup(GroupToolbarId(d.flags));
        buttons.push_back(ButtonOf(d, group ? group->title : std::u16string_view()));
    }
    build(std::move(buttons), false);
    return true;
}

// Leaves the remembered descriptors alone, which is why the original buttons can be restored after
// any arrangement.
void CkExMFCToolBar::SetButtons(std::vector<ToolbarButton> buttons)
{
    build(std::move(buttons), true);
    adjustSize();
    updateGeometry();
    update();
}

// `arranged`: the buttons come from the customization, where a group button
// whose group is gone stays a group button of its own command; from the
// descriptors it is a separator.
void CkExMFCToolBar::build(std::vector<ToolbarButton> buttons, bool arranged)
{
    clearButtons();
    CkExToolBarManager* manager = Manager();
    const bool groups = static_cast<bool>(GetGroupButtonFactory());
    for (ToolbarButton& b : buttons) {
        const ToolbarDescriptor d{b.command, b.flags};
        // A customized button may do without a picture: with no icon, a text look counts as having
        // one when the list is arranged, but not when it comes from the descriptors.
        const bool image = CommandImageIndex(b.command) >= 0 || b.userImage >= 0 ||
                           (arranged && (b.look != ButtonLook::Image || b.userDefined));
        ToolbarButtonChoice choice = CreateToolbarButton(d, image, groups);
        QAction* action = nullptr;
        switch (choice.type) {
        case ToolbarButtonType::Separator: action = addSeparator(); break;
        case ToolbarButtonType::Plain: {
            const uint32_t command = choice.command;
            // A picture chosen by the user goes before the command's own icon.
            const QIcon icon =
                b.userImage >= 0 ? ToolbarUserImage(b.userImage) : ToolbarIcon(command);
            QString text = b.text.empty() ? QString() : toQString(b.text);
            // The record's own text wins. Otherwise a button that shows its text gets the short
            // form, and one that shows just an icon gets the full tip.
            if (text.isEmpty())
                text = icon.isNull() || b.look != ButtonLook::Image ? shortText(command)
                                                                    : tipText(command);
            action = addAction(icon, text);
            action->setData(command);
            action->setToolTip(tipText(command));
            // The manager is looked up at the click, not kept from the build, since it may have
            // changed in between.
            QObject::connect(action, &QAction::triggered, this, [this, command] {
                if (CkExToolBarManager* m = Manager(); m && m->onCommand)
                    m->onCommand(command);
            });
            if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
                if (manager)
                    button->setMinimumSize(manager->ButtonSize());
                if (b.look == ButtonLook::Text)
                    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
                else if (b.look == ButtonLook::ImageAndText)
                    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            }
            break;
        }
        case ToolbarButtonType::Group: {
            // An arranged button with group id 0 has no group toolbar to open, so the factory is
            // not asked and the button is made below.
            QWidget* button = b.groupId != 0 || !arranged
                                  ? GetGroupButtonFactory()(*this, choice.command, choice.groupId)
                                  : nullptr;
            // This also catches an arranged button the factory refused, so a customized group
            // button does not turn into a separator.
            if (!button && arranged)
                button = new CToolBarPopupGroupButton(b.command, 0, this);
            if (!button) {
                // The factory could not make it: as a missing group toolbar.
                choice = CreateToolbarButton(d, false, false);
                action = addSeparator();
                break;
            }
            // The factory may return another kind of widget, which then gets neither the group
            // text nor the command to show.
            if (auto* group = dynamic_cast<CToolBarPopupGroupButton*>(button)) {
                group->SetGroupText(b.groupText);
                if (arranged)
                    group->ShowCommand(PopupButtonCommand(b.command));
            }
            button->setObjectName(QString::number(choice.command));
            controls_[choice.command] = button;
            action = addWidget(button);
            break;
        }
        default: {
            QWidget* control = makeControl(choice);
            controls_[choice.command] = control;
            action = addWidget(control);
            break;
        }
        }
        // The three lists grow together, one entry per button, separators included. Index i must
        // mean the same button in all of them, as ArrangedButtons, CommandAction and OverflowMenu
        // rely on it.
        actions_.push_back(action);
        choices_.push_back(choice);
        // The record is moved away here; what follows may use `choice` but not `b`.
        buttons_.push_back(std::move(b));
        const bool notice =
            choice.type == ToolbarButtonType::Combo || choice.type == ToolbarButtonType::Edit ||
            choice.type == ToolbarButtonType::Label || choice.type == ToolbarButtonType::Control;
        // Sent after the control is in the map and the lists, so the receiver can already find it
        // with ControlWidget or Combo.
        if (notice && manager && manager->controlNotice)
            manager->controlNotice(*this, choice.command);
    }
}

std::vector<ToolbarButton> CkExMFCToolBar::ArrangedButtons() const
{
    // A group button can show another command than it was built with, so the copy takes the
    // command from the widget. The stored records stay as they were.
    std::vector<ToolbarButton> buttons = buttons_;
    for (size_t i = 0; i < buttons.size() && i < actions_.size(); ++i)
        if (auto* group = dynamic_cast<CToolBarPopupGroupButton*>(widgetForAction(actions_[i])))
            buttons[i].command = group->Command();
    return buttons;
}

int CkExMFCToolBar::IndexOfWidget(const QWidget* w) const
{
    for (size_t i = 0; i < actions_.size(); ++i) {
        const QWidget* item = widgetForAction(actions_[i]);
        // A widget inside a button counts too: the line edit of a combo gives the combo's index.
        if (item && w && (item == w || item->isAncestorOf(w)))
            return int(i);
    }
    return -1;
}

QWidget* CkExMFCToolBar::makeControl(const ToolbarButtonChoice& choice)
{
    QWidget* control = nullptr;
    switch (choice.type) {
    case ToolbarButtonType::Combo: {
        auto* box = new QtComboBox(comboModel(choice), this);
        box->Model().SetOwner(this);
        // Only whether a height is given matters, not its size: 200 gives 25 rows, 0 gives 10.
        box->setMaxVisibleItems(choice.dropDownHeight > 0 ? 25 : 10);
        if (choice.width > 0)
            box->setFixedWidth(choice.width);
        // The line edit of an editable combo is a widget of its own, so a filter on the combo
        // alone would miss the events sent to it.
        if (QLineEdit* edit = box->lineEdit())
            watchKeys(edit);
        control = box;
        break;
    }
    case ToolbarButtonType::Edit: {
        auto* edit = new QLineEdit(this);
        if (choice.width > 0)
            edit->setFixedWidth(choice.width);
        control = edit;
        break;
    }
    case ToolbarButtonType::Label: {
        auto* label = new QLabel(toQString(choice.label), this);
        if (choice.width > 0)
            label->setFixedWidth(choice.width);
        control = label;
        break;
    }
    default: {
        // The owner puts its control in (the control notice).
        control = new QWidget(this);
        // Without margins the control put in later fills the whole place.
        auto* layout = new QHBoxLayout(control);
        layout->setContentsMargins(0, 0, 0, 0);
        break;
    }
    }
    control->setObjectName(QString::number(choice.command));
    watchKeys(control);
    return control;
}

void CkExMFCToolBar::watchKeys(QWidget* control)
{
    control->installEventFilter(this);
}

bool CkExMFCToolBar::RestoreOriginalState()
{
    // A toolbar filled only through SetButtons has no descriptors to go back to and is left as it
    // is.
    if (descriptors_.empty())
        return false;
    const bool loaded = LoadButtons(descriptors_);
    adjustSize();
    updateGeometry();
    update();
    return loaded;
}

QAction* CkExMFCToolBar::ButtonAction(size_t index) const
{
    return index < actions_.size() ? actions_[index] : nullptr;
}

QAction* CkExMFCToolBar::CommandAction(uint32_t command) const
{
    // Combos, groups and other controls are passed over even when their command matches;
    // ControlWidget finds those.
    for (size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i].type == ToolbarButtonType::Plain && choices_[i].command == command)
            return actions_[i];
    return nullptr;
}

QWidget* CkExMFCToolBar::ControlWidget(uint32_t command) const
{
    const auto it = controls_.find(command);
    return it != controls_.end() ? it->second : nullptr;
}

QtComboBox* CkExMFCToolBar::Combo(uint32_t command) const
{
    return dynamic_cast<QtComboBox*>(ControlWidget(command));
}

void CkExMFCToolBar::OnComboSelChange(ComboBoxModel& box)
{
    // std::stoul throws on text that is no number, so a model owned by this toolbar must keep the
    // name comboModel gave it.
    const uint32_t command = uint32_t(std::stoul(box.Name()));
    if (CkExToolBarManager* m = Manager(); m && m->onCommand)
        m->onCommand(command);
}

// Escape belongs to the frame: no control of the toolbar may claim it
// before the frame's accelerator sees it.
bool CkExMFCToolBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == extension_ && extension_) {
        const QEvent::Type type = event->type();
        // The press is consumed even when there is no menu to show, so Qt's own expansion does not
        // open. A quick second press arrives as a double click and is treated alike.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            if (QMenu* menu = OverflowMenu()) {
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(extension_->mapToGlobal(QPoint(0, extension_->height())));
            }
            return true;
        }
        if (type == QEvent::MouseButtonRelease)
            return true;
    }
    // Ignoring the event tells Qt that no widget wants the key, so shortcut handling goes on;
    // returning true keeps the control from seeing the event and accepting it.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->ignore();
        return true;
    }
    return QToolBar::eventFilter(watched, event);
}

// Gathers the buttons whose widgets are not visible, in toolbar order. The result is null when
// none of them gives an entry; otherwise the caller shows the menu and sees to its deletion.
QMenu* CkExMFCToolBar::OverflowMenu()
{
    CkExToolBarManager* manager = Manager();
    const auto run = [this](uint32_t command) {
        if (CkExToolBarManager* m = Manager(); m && m->onCommand)
            m->onCommand(command);
    };
    auto* menu = new QMenu(this);
    std::optional<ToolbarButtonLayout> layout;
    bool any = false;
    for (size_t i = 0; i < actions_.size() && i < buttons_.size(); ++i) {
        const QWidget* item = widgetForAction(actions_[i]);
        if (item && item->isVisible())
            continue;
        const ToolbarButton& b = buttons_[i];
        if (b.IsSeparator()) {
            // A separator is added only after a real entry, so the list neither begins with one
            // nor gets two in a row from the buttons.
            if (!menu->isEmpty() && !menu->actions().back()->isSeparator())
                menu->addSeparator();
            continue;
        }
        if (b.IsGroup()) {
            // The layout is captured at the first hidden group and reused for the others, and not
            // at all when no group is hidden.
            if (!layout)
                layout = manager ? manager->CaptureLayout() : ToolbarButtonLayout();
            const std::optional<MenuExport> exported = ExportToMenuButton(*layout, b);
            if (!exported)
                continue;
            QMenu* sub = menu->addMenu(toQString(exported->text));
            sub->setObjectName(QString::number(b.groupId));
            for (const MenuExportItem& entry : exported->items) {
                // Command 0 in an exported group stands for a separator.
                if (entry.command == 0) {
                    sub->addSeparator();
                    continue;
                }
                QAction* a = sub->addAction(ToolbarIcon(entry.command), toQString(entry.text));
                a->setData(entry.command);
                const uint32_t command = entry.command;
                QObject::connect(a, &QAction::triggered, this, [run, command] { run(command); });
            }
            any = true;
            continue;
        }
        // Controls get no entry. If a combo is all that is out of sight, `any` stays false and no
        // menu opens.
        if (b.IsControl())
            continue;
        QAction* a = menu->addAction(actions_[i]->icon(), itemText(b.command));
        a->setData(b.command);
        // The state is copied as the menu is built; a later change of the button does not reach
        // the entry.
        a->setEnabled(actions_[i]->isEnabled());
        const uint32_t command = b.command;
        QObject::connect(a, &QAction::triggered, this, [run, command] { run(command); });
        any = true;
    }
    // Checked before the customizing entries are added, as those alone are no reason to open the
    // menu.
    if (!any) {
        delete menu;
        return nullptr;
    }
    menu->addSeparator();
    QAction* defaults = menu->addAction(toQString(kToolbarCustomizeText));
    defaults->setData(kToolbarCustomizeCommand);
    QObject::connect(defaults, &QAction::triggered, this, [run] { run(kToolbarCustomizeCommand); });
    // This entry opens the customization directly and needs a manager; the one above goes through
    // onCommand, which looks the manager up when chosen.
    if (manager) {
        QAction* customize = menu->addAction(QString::fromUtf16(u"カスタマイズ..."));
        QObject::connect(customize, &QAction::triggered, this,
                         [manager] { (void)OpenToolbarCustomize(*manager); });
    }
    return menu;
}

void CkExMFCToolBar::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = nullptr;
    if (auto* frame = qobject_cast<QMainWindow*>(parentWidget()))
        menu = frame->createPopupMenu(); // the toolbars to show or hide
    // createPopupMenu returns null when the frame has nothing to list, and a toolbar outside a
    // main window has no such menu at all.
    if (!menu)
        menu = new QMenu(this);
    if (CanBeRestored()) {
        menu->addSeparator();
        QAction* reset = menu->addAction(QString::fromUtf16(u"リセット"));
        QObject::connect(reset, &QAction::triggered, this,
                         [this] { (void)RestoreOriginalState(); });
    }
    if (CkExToolBarManager* manager = Manager()) {
        QAction* customize = menu->addAction(QString::fromUtf16(u"カスタマイズ..."));
        QObject::connect(customize, &QAction::triggered, this,
                         [manager] { (void)OpenToolbarCustomize(*manager); });
    }
    // popup() returns at once and the pointer is not kept, so the menu has to delete itself when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    // Accepting keeps the event from going on to the frame, which would answer with a context menu
    // of its own.
    event->accept();
}
