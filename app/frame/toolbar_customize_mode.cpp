/*
 * While the mode is on, an application-wide event filter turns mouse and key events into edits of
 * the toolbar layout, so toolbar buttons do not run. A press stores its source in from_, or
 * BeginListDrag stores a list entry in listButton_; moves past the drag distance set dragging_ and
 * show the cursor and marker. The release works out the target with DropPlaceAt and queues the
 * edit, which goes to the manager once the event has returned. A right click instead builds a menu
 * whose actions change the button through the same manager.
 */
#include "app/frame/toolbar_customize_mode.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>

#include "app/frame/tm_toolbar_mgr.h"
#include "app/frame/toolbar_customize_dlg.h"
#include "app/frame/toolbar_popup.h"
#include "app/frame/toolbar_user_images.h"

namespace {

// The toolbar a widget belongs to, as the customization knows it.
struct Owner {
    // Callers read id 0 as "no toolbar to customize". With a found owner exactly one of bar and
    // group is set, so testing bar is enough to choose between them.
    uint32_t id = 0;
    CkExMFCToolBar* bar = nullptr;
    CkExMFCGroupToolBar* group = nullptr;
};

// Climbs from the widget to the nearest group or toolbar, so a hit on a button or on something
// inside it gives the same owner as a hit on the bar itself.
Owner ownerOf(const CkExToolBarManager& manager, QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (auto* group = dynamic_cast<CkExMFCGroupToolBar*>(w))
            return {group->GroupId(), nullptr, group};
        // A toolbar of another frame's manager, or one the manager does not let be customized,
        // ends the search with an empty owner; its parents are not tried.
        if (auto* bar = dynamic_cast<CkExMFCToolBar*>(w)) {
            if (CkExToolBarManager::FindManager(bar) != &manager ||
                !manager.IsCustomizable(bar->Id()))
                return {};
            return {bar->Id(), bar, nullptr};
        }
        // parentWidget() leads from a dialog or menu on to the window that owns it, so the climb
        // stops at a window. The fly-out frame is let through. The test comes after the two casts,
        // so a toolbar that is a window itself is still found.
        if (w->isWindow() && !dynamic_cast<CToolBarPopupFrame*>(w))
            return {};
    }
    return {};
}

// The fly-out frame floats above every other window of the program: what
// it covers is its own, whichever window the platform names first.
QWidget* widgetUnder(QPoint global)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !dynamic_cast<CToolBarPopupFrame*>(top) ||
            !top->frameGeometry().contains(global))
            continue;
        // childAt() gives null where no child lies, such as the frame's outline; the frame itself
        // is then the answer, not a window beneath it.
        QWidget* child = top->childAt(top->mapFromGlobal(global));
        return child ? child : top;
    }
    return QApplication::widgetAt(global);
}

// One widget per button of a toolbar or group, in order (separators too).
std::vector<QWidget*> itemWidgets(CkExMFCToolBar* bar, CkExMFCGroupToolBar* group)
{
    // The position in this list is the button's index in the layout. An action without a widget
    // therefore stays in as a null entry, and callers must test for it; leaving it out would shift
    // the indices behind it.
    std::vector<QWidget*> items;
    if (bar)
        for (size_t i = 0; QAction* a = bar->ButtonAction(i); ++i)
            items.push_back(bar->widgetForAction(a));
    else if (group)
        for (size_t i = 0; QWidget* item = group->ItemWidget(i); ++i)
            items.push_back(item);
    return items;
}

// Over a toolbar that takes no buttons (the command bar): nothing happens.
bool onOtherToolbar(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<QToolBar*>(w))
            return true;
    return false;
}

QRect globalRect(const QWidget& w)
{
    return {w.mapToGlobal(QPoint(0, 0)), w.size()};
}

QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

ToolbarCustomizeMode::ToolbarCustomizeMode(CkExToolBarManager& manager) : manager_(manager) {}

ToolbarCustomizeMode::~ToolbarCustomizeMode()
{
    // Takes the filter off the application, gives back the cursor and lowers the shared count; it
    // does nothing when the mode is already off. The marker has no parent widget to delete it, so
    // that is done here.
    SetOn(false);
    delete marker_;
}

namespace {
// A count rather than a flag, since there can be one mode for each manager: with two on it is 2,
// and turning one off leaves 1, so AnyOn() still holds.
int g_modesOn = 0;
} // namespace

bool ToolbarCustomizeMode::AnyOn()
{
    return g_modesOn > 0;
}

void ToolbarCustomizeMode::SetOn(bool on)
{
    // A repeated call must not get past here, or the count in g_modesOn would no longer match the
    // modes that are on.
    if (on == on_)
        return;
    // The flag and the count change before the calls below, so that code reached from them that
    // asks On() or AnyOn() gets the new state.
    on_ = on;
    g_modesOn += on ? 1 : -1;
    manager_.ApplyFixedPosition();
    SetFlyoutCustomizing(on);
    if (on) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        // Turning the mode off in the middle of a drag forgets the press, so the release that
        // follows drops nothing.
        from_.reset();
        listButton_.reset();
        dragging_ = false;
        setDragCursor(false);
        hideMarker();
        HideAllFlyouts();
    }
}

// Qt keeps override cursors on a stack. cursorSet_ pairs one push with one pop however often this
// is called; in between, the move handler exchanges the top entry with changeOverrideCursor.
void ToolbarCustomizeMode::setDragCursor(bool on)
{
    if (on && !cursorSet_)
        QApplication::setOverrideCursor(Qt::DragMoveCursor);
    else if (!on && cursorSet_)
        QApplication::restoreOverrideCursor();
    cursorSet_ = on;
}

std::optional<ToolbarCustomizeMode::Place> ToolbarCustomizeMode::ButtonAt(QPoint global) const
{
    QWidget* w = widgetUnder(global);
    const Owner owner = ownerOf(manager_, w);
    const int index = owner.bar     ? owner.bar->IndexOfWidget(w)
                      : owner.group ? owner.group->IndexOfWidget(w)
                                    : -1;
    // The index is -1 when the point is on no toolbar, and also when it is on a toolbar but beside
    // its buttons.
    if (index < 0)
        return std::nullopt;
    return Place{owner.id, size_t(index)};
}

ToolbarCustomizeMode::Place ToolbarCustomizeMode::DropPlaceAt(QPoint global) const
{
    QWidget* under = widgetUnder(global);
    const Owner owner = ownerOf(manager_, under);
    // Without an owner there are two cases: over a toolbar that may not be changed the drop is
    // refused, anywhere else toolbar 0 asks for the button's removal.
    if (owner.id == 0)
        return {onOtherToolbar(under) ? kNoPlace : 0, 0};
    const std::vector<QWidget*> items = itemWidgets(owner.bar, owner.group);
    const bool vertical = owner.bar && owner.bar->orientation() == Qt::Vertical;
    // Reading order: rows top to bottom (columns left to right when
    // vertical); within one, before the first button whose middle lies
    // beyond the point.
    for (size_t i = 0; i < items.size(); ++i) {
        // Hidden buttons are passed over but still count in i, so the index returned fits the full
        // layout.
        if (!items[i] || !items[i]->isVisible())
            continue;
        const QRect r = globalRect(*items[i]);
        // With two 24 pixel wide buttons from x = 0, the middles are 11 and 35: x = 10 gives index
        // 0, x = 30 gives 1 and x = 40 gives 2, the end. A point above a row counts as before that
        // row's first button.
        if (!vertical) {
            if (global.y() < r.top() || (global.y() <= r.bottom() && global.x() < r.center().x()))
                return {owner.id, i};
        } else if (global.x() < r.left() ||
                   (global.x() <= r.right() && global.y() < r.center().y())) {
            return {owner.id, i};
        }
    }
    // An index equal to the number of buttons means "append".
    return {owner.id, items.size()};
}

QRect ToolbarCustomizeMode::MarkerRect(Place place) const
{
    CkExMFCToolBar* bar = manager_.GetToolBar(place.toolbar);
    CkExMFCGroupToolBar* group = nullptr;
    // The id may name a toolbar of the manager or a fly-out group; a toolbar found by the manager
    // is preferred below.
    for (CkExMFCGroupToolBar* g : AllGroupToolBars())
        if (g->GroupId() == place.toolbar)
            group = g;
    QWidget* target = bar ? static_cast<QWidget*>(bar) : group;
    if (!target)
        return {};
    const std::vector<QWidget*> items = itemWidgets(bar, group);
    const bool vertical = bar && bar->orientation() == Qt::Vertical;
    // Before the item the drop goes in front of, else after the last shown.
    const QWidget* at = place.index < items.size() ? items[place.index] : nullptr;
    // Holds the last visible item once the loop is done. It places the mark when the drop appends,
    // and also when the item at the index is hidden.
    const QWidget* last = nullptr;
    for (const QWidget* item : items)
        if (item && item->isVisible())
            last = item;
    // Worked out in the toolbar's own coordinates and mapped to the screen at the end. The mark is
    // two pixels thick: before an item at x = 24 it covers 23 and 24, after one that ends at 47 it
    // covers 47 and 48. A toolbar with nothing visible gets a strip two pixels in from its edge.
    QRect r;
    if (at && at->isVisible())
        r = vertical ? QRect(at->x(), at->y() - 1, at->width(), 2)
                     : QRect(at->x() - 1, at->y(), 2, at->height());
    else if (last)
        r = vertical ? QRect(last->x(), last->geometry().bottom(), last->width(), 2)
                     : QRect(last->geometry().right(), last->y(), 2, last->height());
    else
        r = vertical ? QRect(2, 2, target->width() - 4, 2) : QRect(2, 2, 2, target->height() - 4);
    return {target->mapToGlobal(r.topLeft()), r.size()};
}

void ToolbarCustomizeMode::showMarker(QPoint global)
{
    const Place place = DropPlaceAt(global);
    // Toolbar 0 and kNoPlace have no insertion point. They leave the rectangle empty, as does an
    // id that MarkerRect cannot find, and the marker is then hidden.
    const QRect r = place.toolbar != 0 && place.toolbar != kNoPlace ? MarkerRect(place) : QRect();
    if (r.isEmpty()) {
        hideMarker();
        return;
    }
    if (!marker_) {
        // A window of its own: it shows over any toolbar, the fly-out's too.
        marker_ = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        // The marker lies right under the moving mouse, so it must not take mouse events, nor
        // activate when shown.
        marker_->setAttribute(Qt::WA_TransparentForMouseEvents);
        marker_->setAttribute(Qt::WA_ShowWithoutActivating);
        marker_->setAutoFillBackground(true);
        QPalette palette = marker_->palette();
        // Filled with the text colour, so that it stands out from the toolbar's face in light and
        // dark palettes alike.
        palette.setColor(QPalette::Window, palette.color(QPalette::WindowText));
        marker_->setPalette(palette);
    }
    marker_->setGeometry(r);
    marker_->show();
}

void ToolbarCustomizeMode::hideMarker()
{
    if (marker_)
        marker_->hide();
}

bool ToolbarCustomizeMode::MarkerShown() const
{
    return marker_ && marker_->isVisible();
}

QRect ToolbarCustomizeMode::MarkerGeometry() const
{
    return marker_ ? marker_->geometry() : QRect();
}

void ToolbarCustomizeMode::BeginListDrag(const ToolbarButton& button, QWidget*, QPoint globalPress)
{
    if (!on_)
        return;
    // from_ and listButton_ exclude each other: starting one kind of drag clears the other, and
    // the release tells them apart by whether from_ is set.
    from_.reset();
    listButton_ = button;
    pressAt_ = globalPress;
    dragging_ = false;
}

void ToolbarCustomizeMode::dropListed(const ToolbarButton& button, Place to)
{
    // The layout is captured before the insertion, so its button count is the old one. In a
    // toolbar of 5 buttons an append has index 5, which is where the new button then stands; the
    // std::min caps a larger index at that place.
    const ToolbarButtonLayout before = manager_.CaptureLayout();
    const ToolbarContents* target = before.Find(to.toolbar);
    if (!target || manager_.InsertButton(button, to.toolbar, to.index).result != DropResult::Copied)
        return;
    // A command without an image of its own needs one, or a text: the
    // appearance dialog asks, and its cancel takes the button away again.
    if (button.userDefined && button.userImage < 0 && button.text.empty() &&
        CommandImageIndex(button.command) < 0)
        (void)OpenButtonAppearance(manager_, to.toolbar, std::min(to.index, target->buttons.size()),
                                   true);
}

// Returning true swallows the press. That also holds on a toolbar's empty area, where from_ stays
// unset and no drag can begin.
bool ToolbarCustomizeMode::onPress(QWidget* w, QPoint global)
{
    const Owner owner = ownerOf(manager_, w);
    if (owner.id == 0)
        return false;
    listButton_.reset();
    // The pressed widget itself: the point may lie on another window.
    const int index = owner.bar ? owner.bar->IndexOfWidget(w) : owner.group->IndexOfWidget(w);
    from_.reset();
    if (index >= 0)
        from_ = Place{owner.id, size_t(index)};
    pressAt_ = global;
    dragging_ = false;
    return true; // a button is not run while customizing
}

void ToolbarCustomizeMode::finishDrag(QPoint global, bool copy)
{
    // The place is found now, while the toolbars still stand as the user sees them. The members
    // are copied because the caller clears them as soon as this returns; with this as the timer's
    // context, the call is dropped if the mode is destroyed first.
    const Place to = DropPlaceAt(global);
    const std::optional<Place> from = from_;
    const std::optional<ToolbarButton> listed = listButton_;
    // The pressed button goes with its toolbar's rebuild: not inside its
    // own event.
    QTimer::singleShot(0, this, [this, from, listed, to, copy] {
        if (from)
            (void)manager_.DropButton(from->toolbar, from->index, to.toolbar, to.index, copy);
        else if (listed && to.toolbar != 0)
            dropListed(*listed, to);
    });
}

bool ToolbarCustomizeMode::eventFilter(QObject* watched, QEvent* event)
{
    // The filter also sees events sent to objects that are not widgets, such as the native window
    // objects; those are left alone.
    auto* w = qobject_cast<QWidget*>(watched);
    if (!on_ || !w)
        return false;
    switch (event->type()) {
    // Qt sends a double click in place of the second press, so it has to be swallowed like a press
    // or it would reach the button.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        return onPress(w, mouse->globalPosition().toPoint());
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Moves count only after a recorded press and while the left button is still down.
        if ((!from_ && !listButton_) || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint at = mouse->globalPosition().toPoint();
        // The distance is the sum of both offsets: with a drag distance of 10, a move by (5, 4) is
        // still a click and one by (6, 4) starts the drag. Once started, coming back near the
        // press does not end it.
        if (!dragging_ && (at - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
            setDragCursor(true);
            // A group button closes every open group as it is picked up.
            if (dynamic_cast<CToolBarPopupGroupButton*>(w))
                HideAllFlyouts();
        }
        if (dragging_) {
            showMarker(at);
            // The cursor tells a move from a copy, and a place that takes
            // nothing.
            const bool refused = DropPlaceAt(at).toolbar == kNoPlace;
            // An entry from the command list is shown as a copy even without Ctrl, since dropping
            // it takes nothing away from a toolbar.
            const bool copy = mouse->modifiers().testFlag(Qt::ControlModifier) || listButton_;
            QApplication::changeOverrideCursor(refused ? Qt::ForbiddenCursor
                                               : copy  ? Qt::DragCopyCursor
                                                       : Qt::DragMoveCursor);
        }
        // A list under a dragged entry would scroll and select.
        return from_.has_value() || dragging_;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((!from_ && !listButton_) || mouse->button() != Qt::LeftButton)
            return false;
        // Read before the reset below. The release of a toolbar press is swallowed like the press
        // was, while the list gets its release, having seen the press too.
        const bool wasList = !from_;
        // Without a drag the press was a plain click, and nothing is changed.
        if (dragging_)
            finishDrag(mouse->globalPosition().toPoint(),
                       mouse->modifiers().testFlag(Qt::ControlModifier));
        from_.reset();
        listButton_.reset();
        dragging_ = false;
        setDragCursor(false);
        hideMarker();
        return !wasList;
    }
    case QEvent::KeyPress: {
        // Escape puts the carried button back: the release drops nothing.
        if (!dragging_ || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        // With both sources cleared, the later release fails the test in its own case and is
        // passed on.
        from_.reset();
        listButton_.reset();
        dragging_ = false;
        setDragCursor(false);
        hideMarker();
        return true;
    }
    case QEvent::ContextMenu: {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (ownerOf(manager_, w).id == 0)
            return false;
        // On a toolbar the event is swallowed even if no button is hit or no menu results, so the
        // toolbar's own context menu stays away.
        const std::optional<Place> place = ButtonAt(menuEvent->globalPos());
        QMenu* menu = place ? CustomizeMenu(place->toolbar, place->index, w->window()) : nullptr;
        if (menu) {
            // popup() returns at once, so nobody here can delete the menu; it deletes itself when
            // closed.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(menuEvent->globalPos());
        }
        return true;
    }
    default: return false;
    }
}

QMenu* ToolbarCustomizeMode::CustomizeMenu(uint32_t id, size_t index, QWidget* parent)
{
    const ToolbarButtonLayout layout = manager_.CaptureLayout();
    const ToolbarContents* t = layout.Find(id);
    // A separator has an index of its own in the layout but gets no menu.
    if (!t || index >= t->buttons.size() || t->buttons[index].IsSeparator())
        return nullptr;
    // A copy, because the layout is local to this call while the menu's actions run later. They
    // address the button by id and index, so these must still name the same button when an action
    // is triggered.
    const ToolbarButton b = t->buttons[index];
    const bool inGroup = t->kind == ToolbarKind::Group;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("customizeMenu"));
    CkExToolBarManager* manager = &manager_;
    // The command number is kept as the action's data, by which the greying loop at the end finds
    // it again.
    const auto add = [menu](uint32_t command, std::u16string_view text) {
        QAction* a = menu->addAction(q(text));
        a->setObjectName(QString::number(command));
        a->setData(command);
        return a;
    };
    // Sends the whole button back, built from the copy taken when the menu was made. A reset also
    // empties the text and sets userImage to -1, which stands for no image of its own.
    const auto change = [manager, id, index, b](ButtonLook look, bool reset) {
        ToolbarButton changed = b;
        changed.look = look;
        if (reset) {
            changed.text.clear();
            changed.userImage = -1;
        }
        (void)manager->ChangeButton(id, index, changed);
    };
    using namespace CustomizeMenu;
    QObject::connect(add(kReset, u"ボタンのリセット"), &QAction::triggered, menu,
                     [change] { change(ButtonLook::Image, true); });
    // A drop onto toolbar 0 is the removal, the same as dragging the button off the toolbars.
    QObject::connect(add(kDelete, u"削除"), &QAction::triggered, menu,
                     [manager, id, index] { (void)manager->DropButton(id, index, 0, 0, false); });
    menu->addSeparator();
    QObject::connect(add(kCopyImage, u"ボタン イメージのコピー"), &QAction::triggered, menu,
                     [manager, b] {
                         const QIcon icon = b.userImage >= 0 ? ToolbarUserImage(b.userImage)
                                                             : ToolbarIcon(b.command);
                         QApplication::clipboard()->setPixmap(icon.pixmap(manager->ImageSize()));
                     });
    QObject::connect(add(kChangeImage, u"ボタン イメージの変更..."), &QAction::triggered, menu,
                     [manager, id, index] { (void)OpenButtonAppearance(*manager, id, index); });
    menu->addSeparator();
    const std::pair<uint32_t, ButtonLook> looks[] = {{kImageOnly, ButtonLook::Image},
                                                     {kTextOnly, ButtonLook::Text},
                                                     {kImageAndText, ButtonLook::ImageAndText}};
    // Paired with looks by position, so the two arrays must keep the same order and length.
    const std::u16string_view lookTexts[] = {u"既定のスタイル", u"テキストのみ",
                                             u"イメージとテキスト"};
    for (size_t i = 0; i < 3; ++i) {
        QAction* a = add(looks[i].first, lookTexts[i]);
        a->setCheckable(true);
        a->setChecked(b.look == looks[i].second);
        const ButtonLook look = looks[i].second;
        QObject::connect(a, &QAction::triggered, menu, [change, look] { change(look, false); });
    }
    menu->addSeparator();
    QAction* group = add(kStartGroup, u"グループの開始");
    group->setCheckable(true);
    // A group start is not stored in the button: it shows as a separator right before it. The
    // first button therefore appears unchecked.
    group->setChecked(index > 0 && t->buttons[index - 1].IsSeparator());
    QObject::connect(group, &QAction::triggered, menu,
                     [manager, id, index](bool on) { (void)manager->StartGroup(id, index, on); });

    std::vector<uint32_t> greyed = CustomizeMenuGreyed(b);
    if (inGroup) // a group holds commands only: it may lose one, nothing more
        greyed = {kReset,    kCopyImage,    kChangeImage, kImageOnly,
                  kTextOnly, kImageAndText, kStartGroup};
    // Runs last, when the actions it may grey have all been added.
    for (QAction* a : menu->actions())
        if (std::ranges::find(greyed, a->data().toUInt()) != greyed.end())
            a->setEnabled(false);
    return menu;
}
