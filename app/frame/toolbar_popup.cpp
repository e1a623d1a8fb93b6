/*
 * Provides toolbar buttons that open a floating frame with a group of related commands. A single
 * frame, held by theFrame(), is the parent of the groups, and a button finds its group there by
 * id. Buttons and frame pass hovers, clicks and timer ticks to model_, which acts through the
 * frame's overrides such as Start, ShowGroup and PostCommand. Chosen commands end in the sink set
 * by SetFlyoutCommandSink. A group must be added before CreateGroupButton can make a button for
 * it.
 */
#include "app/frame/toolbar_popup.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

#include "resources/command_table.h"

namespace {

// The QPointer becomes null when the window that owns the frame deletes it, so users must test it
// on each call, and GetFlyoutFrame can then make a new one.
QPointer<CToolBarPopupFrame>& theFrame()
{
    static QPointer<CToolBarPopupFrame> frame;
    return frame;
}

// Every group button alive, so that the model's ids are only ever turned
// back into buttons that still exist.
std::vector<CToolBarPopupGroupButton*>& liveButtons()
{
    static std::vector<CToolBarPopupGroupButton*> buttons;
    return buttons;
}

std::function<QIcon(uint32_t)>& iconSource()
{
    static std::function<QIcon(uint32_t)> source;
    return source;
}

std::function<void(uint32_t)>& commandSink()
{
    static std::function<void(uint32_t)> sink;
    return sink;
}

// Until an icon source is set the icon is empty; SetFlyoutIconSource later refreshes the buttons
// that already exist.
QIcon iconOf(uint32_t command)
{
    return iconSource() ? iconSource()(command) : QIcon();
}

std::u16string_view tipOf(uint32_t command)
{
    const CommandRow* row = FindCommand(command);
    return row ? row->tip : std::u16string_view();
}

QString qs(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Does nothing while no sink is set.
void runCommand(uint32_t command)
{
    if (commandSink())
        commandSink()(command);
}

// The model gets a button's address as an opaque id, and buttonOf turns it back.
FlyoutButton idOf(const CToolBarPopupGroupButton* button)
{
    return reinterpret_cast<FlyoutButton>(button);
}

// Compares the id with the live buttons and does not dereference it, so the id of a destroyed
// button gives null. The callers test for that.
CToolBarPopupGroupButton* buttonOf(FlyoutButton id)
{
    for (CToolBarPopupGroupButton* b : liveButtons()) {
        if (idOf(b) == id)
            return b;
    }
    return nullptr;
}

// FlyoutRect ends one past the last pixel, unlike QRect::right(): a QRect at (10, 20) of size 24 x
// 22 becomes 10, 20, 34, 42, where right() would say 33.
FlyoutRect rectOf(const QRect& r)
{
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// The owner for a frame made without a parent. It is null when there is no main window yet, and
// the frame then has no owner.
QWidget* applicationMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w))
            return w;
    }
    return nullptr;
}

// The frame draws a one-pixel outline inside its edge.
constexpr FlyoutSize kFrameBorder{2, 2};

} // namespace

// --- CToolBarPopupGroupButton -------------------------------------------------

CToolBarPopupGroupButton::CToolBarPopupGroupButton(uint32_t command, uint32_t groupId,
                                                   QWidget* parent)
    : QToolButton(parent), command_(PopupButtonCommand(command)), groupId_(groupId)
{
    setAutoRaise(true);
    // A click leaves the keyboard focus where it was, for instance in the document.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setMouseTracking(true); // every move restarts the open delay
    // A button whose parent is a toolbar takes over its icon size now and follows later changes.
    if (auto* bar = qobject_cast<QToolBar*>(parent)) {
        setIconSize(bar->iconSize());
        connect(bar, &QToolBar::iconSizeChanged, this, &QToolButton::setIconSize);
    }
    // The widget stays enabled even when its command is not, because a disabled widget gets no
    // mouse events and could not open its group. The state is therefore tested here, at the click.
    connect(this, &QToolButton::clicked, this, [this] {
        if (commandEnabled_)
            runCommand(command_);
    });
    liveButtons().push_back(this);
    ShowCommand(command_);
}

CToolBarPopupGroupButton::~CToolBarPopupGroupButton()
{
    // The flyouts are hidden while the button is still in liveButtons(): CurrentButton() and
    // PendingButton() look it up there, and with the erase first they would give null and the
    // group would stay open.
    CToolBarPopupFrame* frame = theFrame();
    if (frame && (frame->CurrentButton() == this || frame->PendingButton() == this))
        frame->HideAllFlyouts();
    std::erase(liveButtons(), this);
}

// Takes the button's own text, else the title of its group, else "Group" followed by the command
// number: command 12 without a group gives "Group12".
std::u16string CToolBarPopupGroupButton::GroupText() const
{
    if (!groupText_.empty())
        return groupText_;
    if (const CkExMFCGroupToolBar* group = GetGroupToolBar(*this))
        return group->Group().title;
    return u"Group" + QString::number(command_).toStdU16String();
}

// Being a child of the toolbar is not enough: the button must also belong to one of its actions.
// One that was created but not yet added has no owner.
QToolBar* CToolBarPopupGroupButton::OwnerToolBar() const
{
    auto* bar = qobject_cast<QToolBar*>(parentWidget());
    if (!bar)
        return nullptr;
    for (QAction* a : bar->actions()) {
        if (bar->widgetForAction(a) == this)
            return bar;
    }
    return nullptr;
}

bool CToolBarPopupGroupButton::LargeIcons() const
{
    // The limit is the icon height alone: 24 counts as small, 32 as large.
    return iconSize().height() >= 32;
}

QSize CToolBarPopupGroupButton::sizeHint() const
{
    QSize size = QToolButton::sizeHint();
    // Makes the button wider for the arrow. paintEvent passes the same allowance and icon size to
    // the triangle, so the two must be changed together.
    size.rwidth() += FlyoutButtonGrowth(FlyoutArrowAllowance(1.0), LargeIcons());
    return size;
}

void CToolBarPopupGroupButton::ShowCommand(uint32_t command)
{
    command_ = command;
    const QIcon icon = iconOf(command);
    if (commandEnabled_) {
        setIcon(icon);
    } else {
        // As the widget itself stays enabled, the style would paint the icon in its normal
        // colours. The greyed pixmap is therefore made here and set as the normal icon.
        setIcon(QIcon(icon.pixmap(iconSize(), devicePixelRatioF(), QIcon::Disabled)));
    }
    setText(QString());
    setToolTip(qs(tipOf(command)));
    update();
}

bool CToolBarPopupGroupButton::event(QEvent* event)
{
    // The tip would cover the open group.
    if (event->type() == QEvent::ToolTip) {
        const CToolBarPopupFrame* frame = theFrame();
        // Returning true marks the tip event as handled, so nothing is shown.
        if (frame && frame->CurrentButton() == this)
            return true;
    }
    return QToolButton::event(event);
}

void CToolBarPopupGroupButton::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so that the triangle ends up on top of the button's face and
    // icon.
    QToolButton::paintEvent(event);
    const auto corners =
        FlyoutArrowTriangle(rectOf(rect()), FlyoutArrowAllowance(1.0), LargeIcons(), isDown());
    QPolygon triangle;
    for (const FlyoutPoint& p : corners)
        triangle << QPoint(p.x, p.y);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::ButtonText));
    painter.drawPolygon(triangle);
}

// Entering and moving both report the hover to the model, which the frame asks to open, switch or
// leave the groups. Without a frame there are no groups, and nothing happens.
void CToolBarPopupGroupButton::enterEvent(QEnterEvent* event)
{
    QToolButton::enterEvent(event);
    if (CToolBarPopupFrame* frame = theFrame())
        frame->FlyoutHoverCheck(this);
}

void CToolBarPopupGroupButton::mouseMoveEvent(QMouseEvent* event)
{
    QToolButton::mouseMoveEvent(event);
    if (CToolBarPopupFrame* frame = theFrame())
        frame->FlyoutHoverCheck(this);
}

void CToolBarPopupGroupButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The right button asks for the group without delay and does not reach QToolButton, so it
        // does not press the button down.
        ShowFlyout(this, true, false);
        event->accept();
        return;
    }
    // The left button counts as a hover too, and then goes on to the normal press that leads to
    // clicked().
    if (CToolBarPopupFrame* frame = theFrame())
        frame->FlyoutHoverCheck(this);
    QToolButton::mousePressEvent(event);
}

void CToolBarPopupGroupButton::contextMenuEvent(QContextMenuEvent* event)
{
    // The toolbar's own context menu does not open over a group button.
    ShowFlyout(this, true, false);
    event->accept();
}

// --- CkExMFCGroupToolBar ------------------------------------------------------

CkExMFCGroupToolBar::CkExMFCGroupToolBar(uint32_t groupId, std::u16string_view title,
                                         QWidget* parent)
    : QToolBar(qs(title), parent)
{
    // The group is built hidden. ShowGroup shows it; without the explicit hide() at the end it
    // would appear together with the frame.
    group_.id = groupId;
    group_.title = std::u16string(title);
    setMovable(false);
    setFloatable(false);
    setMouseTracking(true);
    setIconSize(QSize(16, 16));
    // The buttons are placed by hand and not added as actions, so the toolbar does not resize
    // their icons. This does it and then lays out again, because the size hints have changed.
    connect(this, &QToolBar::iconSizeChanged, this, [this](const QSize& size) {
        for (QWidget* item : items_) {
            if (auto* b = qobject_cast<QToolButton*>(item))
                b->setIconSize(size);
        }
        RecalcLayout();
    });
    hide();
}

CkExMFCGroupToolBar::~CkExMFCGroupToolBar()
{
    // The items go while this object, which is the event filter of the buttons, is still whole.
    for (QWidget* item : items_)
        delete item;
}

void CkExMFCGroupToolBar::SetTitle(std::u16string_view title)
{
    group_.title = std::u16string(title);
    setWindowTitle(qs(title));
}

// Gives 0 for an empty group, and also when the group begins with a separator, whose command is 0.
uint32_t CkExMFCGroupToolBar::FirstCommand() const
{
    return group_.commands.empty() ? 0 : group_.commands.front();
}

void CkExMFCGroupToolBar::LoadButtons(std::span<const uint32_t> commands)
{
    // Deleted at once, not later: this must not be called from inside an event of one of these
    // buttons.
    for (QWidget* item : items_)
        delete item;
    items_.clear();
    // From here on items_[i] belongs to group_.commands[i], with 0 for a separator line. ButtonOf,
    // RefreshIcons and RecalcLayout rely on this pairing. The span must not view group_.commands
    // itself, which this line overwrites.
    group_.commands.assign(commands.begin(), commands.end());
    for (const uint32_t command : commands) {
        if (command == 0) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            items_.push_back(line);
            continue;
        }
        // No tips: the caption line below says what a button does.
        auto* b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(iconSize());
        b->setIcon(iconOf(command));
        b->setMouseTracking(true);
        // Enter and move events go to the button and not to the group, so the group watches them
        // here to update the caption.
        b->installEventFilter(this);
        connect(b, &QToolButton::clicked, this, [this, command] { onClicked(command); });
        items_.push_back(b);
    }
    RecalcLayout();
}

// A widget nested inside an item counts as that item; a null widget or a strange one gives -1.
int CkExMFCGroupToolBar::IndexOfWidget(const QWidget* w) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (w && (items_[i] == w || items_[i]->isAncestorOf(w)))
            return int(i);
    return -1;
}

QToolButton* CkExMFCGroupToolBar::ButtonOf(uint32_t command) const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        // Command 0 is excluded because it marks separators. If a command occurs twice, the first
        // button is returned.
        if (group_.commands[i] == command && command != 0)
            return qobject_cast<QToolButton*>(items_[i]);
    }
    return nullptr;
}

void CkExMFCGroupToolBar::RecalcLayout()
{
    // The buttons share one size, the largest width and height among their hints: 22 x 24 and 26 x
    // 22 give 26 x 24. Separator lines do not count.
    QSize buttonSize;
    for (QWidget* item : items_) {
        if (qobject_cast<QToolButton*>(item))
            buttonSize = buttonSize.expandedTo(item->sizeHint());
    }
    if (!buttonSize.isValid())
        buttonSize = QSize(0, 0); // separators only, or nothing
    const int separator = style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, this);
    const GroupToolbarLayout layout =
        LayoutGroupToolbar(group_.commands, {buttonSize.width(), buttonSize.height()}, separator);
    for (size_t i = 0; i < items_.size(); ++i) {
        // The layout has to return one rectangle per command, in the same order. Its coordinates
        // are shifted by one pixel, so left 0 becomes x = 1, and an item given no width is hidden.
        const FlyoutRect& r = layout.items[i];
        items_[i]->setGeometry(r.left + 1, r.top + 1, r.Width(), r.Height());
        items_[i]->setVisible(r.Width() > 0);
    }
    // The group is as large as its layout needs, and the frame reads this size to build itself
    // around it.
    setFixedSize(layout.window.cx, layout.window.cy);
}

void CkExMFCGroupToolBar::RefreshIcons()
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (auto* b = qobject_cast<QToolButton*>(items_[i]))
            b->setIcon(iconOf(group_.commands[i]));
    }
}

bool CkExMFCGroupToolBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        // Watched objects are looked up by position, because the caption text is chosen by index.
        // The event then goes on as usual, so the button still gets it.
        const auto it = std::ranges::find(items_, watched);
        if (it != items_.end())
            showCaption(static_cast<int>(it - items_.begin()));
    }
    return QToolBar::eventFilter(watched, event);
}

void CkExMFCGroupToolBar::mouseMoveEvent(QMouseEvent* event)
{
    QToolBar::mouseMoveEvent(event);
    // Moves a member ignores arrive here too.
    QWidget* hit = childAt(event->position().toPoint());
    const auto it = std::ranges::find(items_, hit);
    // A separator or an empty spot gives -1, which means that no button is under the mouse.
    const bool onButton = it != items_.end() && qobject_cast<QToolButton*>(hit);
    showCaption(onButton ? static_cast<int>(it - items_.begin()) : -1);
}

void CkExMFCGroupToolBar::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept(); // a group has no context menu
}

void CkExMFCGroupToolBar::showCaption(int hot)
{
    CToolBarPopupFrame* frame = theFrame();
    if (!frame)
        return;
    std::vector<FlyoutCaptionButton> buttons;
    // Separators are put in as well, with an empty text, so that the index in hot fits this list.
    for (const uint32_t command : group_.commands)
        buttons.push_back({std::u16string_view(), command == 0 ? u"" : tipOf(command)});
    frame->SetCaption(FlyoutCaptionText(hot, buttons, group_.title));
}

void CkExMFCGroupToolBar::onClicked(uint32_t command)
{
    // The command is not run here: the frame's model decides what follows, and is told whether the
    // button was disabled.
    const QToolButton* b = ButtonOf(command);
    if (CToolBarPopupFrame* frame = theFrame())
        frame->SendCommand(command, b && !b->isEnabled());
}

// --- CToolBarPopupFrame -------------------------------------------------------

CToolBarPopupFrame::CToolBarPopupFrame(QWidget* parent)
    : CKMiniFrameWnd(parent, Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      model_(*this, *this), caption_(new QLabel(this))
{
    // Together with the window flags this keeps the frame from becoming the active window, so the
    // document does not lose the focus when a group opens.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Popup"));
    setAutoFillBackground(true); // the bar face
    setMouseTracking(true);
    caption_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents); // moves reach the frame
    // A placeholder until RecalcLayout gives the caption its real place.
    caption_->setGeometry(0, 0, 10, 10);
    for (size_t i = 0; i < timers_.size(); ++i) {
        // Timer ids are consecutive: timers_[0] has kFlyoutOpenTimer, timers_[1] the next number;
        // timer() does the reverse. They are not single-shot, so a started timer goes on ticking
        // until Stop is called.
        const int id = kFlyoutOpenTimer + static_cast<int>(i);
        timers_[i] = new QTimer(this);
        connect(timers_[i], &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
}

CToolBarPopupFrame::~CToolBarPopupFrame()
{
    // Buttons that go with the same window must not reach a frame half gone.
    if (theFrame() == this)
        theFrame() = nullptr;
}

// This and the next few methods hand events to the model, with buttons turned into ids. The model
// answers through the overrides further down, from Start to PostCommand.
void CToolBarPopupFrame::ShowFlyout(CToolBarPopupGroupButton* button, bool show, bool delayed)
{
    model_.ShowFlyout(idOf(button), show, delayed);
}

void CToolBarPopupFrame::HideAllFlyouts()
{
    model_.HideAllFlyouts();
}

void CToolBarPopupFrame::FlyoutHoverCheck(CToolBarPopupGroupButton* hit)
{
    model_.FlyoutHoverCheck(idOf(hit));
}

bool CToolBarPopupFrame::SendCommand(uint32_t command, bool disabled)
{
    return model_.OnSendCommand(command, disabled);
}

void CToolBarPopupFrame::OnTimer(int id)
{
    model_.OnTimer(id);
}

QTimer* CToolBarPopupFrame::timer(int id) const
{
    // An id outside the range gives null, which Start, Stop and TimerRunning accept and ignore.
    const int index = id - kFlyoutOpenTimer;
    if (index < 0 || index >= static_cast<int>(timers_.size()))
        return nullptr;
    return timers_[static_cast<size_t>(index)];
}

bool CToolBarPopupFrame::TimerRunning(int id) const
{
    const QTimer* t = timer(id);
    return t && t->isActive();
}

CToolBarPopupGroupButton* CToolBarPopupFrame::CurrentButton() const
{
    // Looked up again on each call, so a button destroyed in the meantime comes back as null.
    return buttonOf(model_.Current());
}

CToolBarPopupGroupButton* CToolBarPopupFrame::PendingButton() const
{
    return buttonOf(model_.Pending());
}

CkExMFCGroupToolBar* CToolBarPopupFrame::GroupToolBar(uint32_t groupId) const
{
    for (CkExMFCGroupToolBar* group : GroupToolBars()) {
        if (group->GroupId() == groupId)
            return group;
    }
    return nullptr;
}

std::vector<CkExMFCGroupToolBar*> CToolBarPopupFrame::GroupToolBars() const
{
    // The frame's direct children serve as the list of groups, so there is no second list to keep
    // in step when a group is created or deleted.
    const QList<CkExMFCGroupToolBar*> groups =
        findChildren<CkExMFCGroupToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    return {groups.begin(), groups.end()};
}

void CToolBarPopupFrame::SetCaption(const std::u16string& text)
{
    caption_->setText(qs(text));
}

void CToolBarPopupFrame::RecalcLayout()
{
    // Works on the model's current button, not on an argument: without one, or without its group,
    // nothing is laid out.
    CToolBarPopupGroupButton* current = CurrentButton();
    CkExMFCGroupToolBar* group = current ? GetGroupToolBar(*current) : nullptr;
    if (layoutSuppressed_ || !group)
        return;
    // The group comes first, since the frame's size is built from the group's width and height.
    group->RecalcLayout();
    const QFontMetrics metrics(caption_->font());
    const FlyoutFrameLayout layout =
        LayoutFlyoutFrame({group->width(), group->height()}, metrics.height(),
                          2 * caption_->frameWidth(), kFrameBorder);
    // The border counts both sides together, so half of 2 moves the contents in by one pixel and
    // leaves the outline free.
    const QPoint client(kFrameBorder.cx / 2, kFrameBorder.cy / 2);
    group->move(client);
    caption_->setGeometry(client.x() + layout.caption.left, client.y() + layout.caption.top,
                          layout.caption.Width(), layout.caption.Height());

    QWidget* bar = current->parentWidget();
    const auto* toolbar = qobject_cast<const QToolBar*>(bar);
    // Button and toolbar in screen coordinates, the same as the frame's position, so that the
    // clamping can take them into account when it has to move the frame.
    FlyoutAnchor anchor;
    anchor.button = rectOf(QRect(current->mapToGlobal(QPoint(0, 0)), current->size()));
    if (bar)
        anchor.toolbar = rectOf(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()));
    anchor.vertical = toolbar && toolbar->orientation() == Qt::Vertical;
    // Chosen by the frame's present position, which ShowGroup has just set. A position on no
    // screen falls back to the primary one, and with no screen at all the frame stays where it is.
    const QScreen* screen = QGuiApplication::screenAt(pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const FlyoutRect work = screen ? rectOf(screen->availableGeometry()) : FlyoutRect{};
    const FlyoutPoint at =
        screen ? ClampFlyoutFrame({x(), y()}, layout.frame, work, &anchor) : FlyoutPoint{x(), y()};
    setFixedSize(layout.frame.cx, layout.frame.cy);
    move(at.x, at.y);
}

void CToolBarPopupFrame::mouseMoveEvent(QMouseEvent* event)
{
    CKMiniFrameWnd::mouseMoveEvent(event);
    model_.OnFrameMouseMove();
}

void CToolBarPopupFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel pen draws one pixel past the rectangle's size: for a frame of 100 x 50 the
    // rectangle must be 99 x 49, or the right and bottom lines would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CToolBarPopupFrame::Start(int id, int ms)
{
    if (QTimer* t = timer(id))
        t->start(ms);
}

void CToolBarPopupFrame::Stop(int id)
{
    if (QTimer* t = timer(id))
        t->stop();
}

bool CToolBarPopupFrame::CursorInButton(FlyoutButton id) const
{
    const CToolBarPopupGroupButton* b = buttonOf(id);
    // Tests the real cursor position at the moment of the call, not the last event. A hidden
    // button does not count.
    return b && b->isVisible() && b->rect().contains(b->mapFromGlobal(QCursor::pos()));
}

bool CToolBarPopupFrame::CursorInFrame() const
{
    // A hidden window keeps its geometry, so without the visibility test the cursor could be found
    // in a closed frame.
    return isVisible() && frameGeometry().contains(QCursor::pos());
}

bool CToolBarPopupFrame::FrameVisible() const
{
    return isVisible();
}

bool CToolBarPopupFrame::HasGroupToolbar(FlyoutButton id) const
{
    const CToolBarPopupGroupButton* b = buttonOf(id);
    return b && GetGroupToolBar(*b);
}

void CToolBarPopupFrame::ShowGroup(FlyoutButton id)
{
    CToolBarPopupGroupButton* b = buttonOf(id);
    CkExMFCGroupToolBar* group = b ? GetGroupToolBar(*b) : nullptr;
    if (!group)
        return;
    // Holds back a RecalcLayout that the changes below might set off; the single call after them
    // sees the final state.
    layoutSuppressed_ = true;
    QWidget* bar = b->parentWidget();
    const auto* toolbar = qobject_cast<const QToolBar*>(bar);
    const bool vertical = toolbar && toolbar->orientation() == Qt::Vertical;
    // The position is worked out in the toolbar's coordinates and then mapped to the screen. The
    // move has to come before RecalcLayout, which picks the screen and clamps from where the frame
    // stands.
    const FlyoutPoint at = FlyoutPosition(rectOf(b->geometry()), vertical);
    move(bar ? bar->mapToGlobal(QPoint(at.x, at.y)) : QPoint(at.x, at.y));
    QToolTip::hideText();
    caption_->setText(qs(group->Group().title));
    // The group takes the icon size of the toolbar it opens from, before its size is measured.
    if (toolbar)
        group->setIconSize(toolbar->iconSize());
    group->show();
    layoutSuppressed_ = false;
    RecalcLayout();
    // Shown last, so that the frame appears with its final size and place.
    show();
}

void CToolBarPopupFrame::HideGroupToolbar(FlyoutButton id)
{
    const CToolBarPopupGroupButton* b = buttonOf(id);
    if (CkExMFCGroupToolBar* group = b ? GetGroupToolBar(*b) : nullptr)
        group->hide();
}

// There is one frame for all buttons, so the id is not needed.
void CToolBarPopupFrame::HideFrame(FlyoutButton)
{
    hide();
}

void CToolBarPopupFrame::SetButtonCommand(FlyoutButton id, uint32_t command)
{
    // Goes through the free function rather than ShowCommand, so that the button's twins on the
    // same toolbar change too.
    if (CToolBarPopupGroupButton* b = buttonOf(id))
        SetPopupButtonCommand(*b, command);
}

void CToolBarPopupFrame::PostCommand(uint32_t command)
{
    // Queued, so the command runs after the click has returned and may delete or rebuild the very
    // buttons it came from. If the frame is destroyed first, the call is dropped.
    QMetaObject::invokeMethod(
        this, [command] { runCommand(command); }, Qt::QueuedConnection);
}

// --- Free functions -----------------------------------------------------------

CToolBarPopupFrame* GetFlyoutFrame(QWidget* parent)
{
    QPointer<CToolBarPopupFrame>& frame = theFrame();
    // The parent matters only when the frame is created. Later callers get the existing one,
    // whichever window owns it.
    if (!frame)
        frame = new CToolBarPopupFrame(parent ? parent->window() : applicationMainWindow());
    return frame;
}

CkExMFCGroupToolBar* AddGroupToolbar(uint32_t groupId, std::u16string_view title,
                                     std::span<const uint32_t> commands, QWidget* owner)
{
    CToolBarPopupFrame* frame = GetFlyoutFrame(owner);
    // Adding an id a second time keeps the group object and replaces its title and buttons, so
    // pointers to the group stay valid, but those to its buttons do not.
    CkExMFCGroupToolBar* group = frame->GroupToolBar(groupId);
    if (!group) {
        group = new CkExMFCGroupToolBar(groupId, title, frame);
    } else {
        group->SetTitle(title);
    }
    group->LoadButtons(commands);
    return group;
}

std::vector<CkExMFCGroupToolBar*> AllGroupToolBars()
{
    const CToolBarPopupFrame* frame = theFrame();
    return frame ? frame->GroupToolBars() : std::vector<CkExMFCGroupToolBar*>();
}

CkExMFCGroupToolBar* GetGroupToolBar(const CToolBarPopupGroupButton& button)
{
    const CToolBarPopupFrame* frame = theFrame();
    return frame ? frame->GroupToolBar(button.GroupId()) : nullptr;
}

QWidget* CreateGroupButton(QToolBar& owner, uint32_t command, uint32_t groupId)
{
    const CToolBarPopupFrame* frame = theFrame();
    const CkExMFCGroupToolBar* group = frame ? frame->GroupToolBar(groupId) : nullptr;
    // Null tells the caller that the group, or the frame itself, does not exist yet.
    if (!group)
        return nullptr;
    auto* button = new CToolBarPopupGroupButton(command, groupId, &owner);
    // The button is not among the toolbar's actions at this point, so OwnerToolBar() is null and
    // this sets the new button alone, without twins.
    SetPopupButtonCommand(*button, group->FirstCommand());
    return button;
}

void SetPopupButtonCommand(CToolBarPopupGroupButton& button, uint32_t command)
{
    const uint32_t shown = PopupButtonCommand(command);
    QToolBar* bar = button.OwnerToolBar();
    // places and groupButtons get one entry per action, so an index into one fits the other.
    // Actions that are not group buttons add an empty slot and a null pointer to keep the count.
    std::vector<ToolbarButtonSlot> places;
    std::vector<CToolBarPopupGroupButton*> groupButtons;
    // With a toolbar, the loop is sure to set this, because OwnerToolBar() has found the button
    // among the actions; without one it is not used.
    size_t index = 0;
    if (bar) {
        for (QAction* a : bar->actions()) {
            auto* b = dynamic_cast<CToolBarPopupGroupButton*>(bar->widgetForAction(a));
            if (b == &button)
                index = places.size();
            places.push_back(b ? ToolbarButtonSlot{b->Command(), b->GroupId(), true}
                               : ToolbarButtonSlot{});
            groupButtons.push_back(b);
        }
    }
    const std::vector<size_t> twins =
        bar ? PopupButtonTwins(places, index, shown) : std::vector<size_t>();
    button.ShowCommand(shown);
    // The indices are used without a null test, so PopupButtonTwins must name group buttons only.
    for (const size_t twin : twins)
        groupButtons[twin]->ShowCommand(shown);
}

void CToolBarPopupGroupButton::SetCommandEnabled(bool enabled)
{
    // An unchanged state returns early, which spares making the icon anew on each state update.
    if (enabled == commandEnabled_)
        return;
    commandEnabled_ = enabled;
    ShowCommand(command_);
}

void UpdateFlyoutStates(const std::function<bool(uint32_t command)>& enabled)
{
    // A group button is greyed by its icon alone and can still open its group, while the members
    // of a group below are really disabled. A command of 0 is a separator and is skipped.
    for (CToolBarPopupGroupButton* b : liveButtons())
        b->SetCommandEnabled(enabled(b->Command()));
    const CToolBarPopupFrame* frame = theFrame();
    if (!frame)
        return;
    for (const CkExMFCGroupToolBar* group : frame->GroupToolBars())
        for (const uint32_t command : group->Group().commands)
            if (QToolButton* b = command ? group->ButtonOf(command) : nullptr)
                b->setEnabled(enabled(command));
}

void NotePopupCommandRun(uint32_t command)
{
    const CToolBarPopupFrame* frame = theFrame();
    if (!frame)
        return;
    std::vector<PopupGroup> groups;
    for (const CkExMFCGroupToolBar* group : frame->GroupToolBars())
        groups.push_back(group->Group());
    // The indices returned below refer to buttonGroups, which is built from this copy in the same
    // order; the copy keeps them valid whatever happens to the live list.
    const std::vector<CToolBarPopupGroupButton*> buttons = liveButtons();
    std::vector<uint32_t> buttonGroups;
    for (const CToolBarPopupGroupButton* b : buttons)
        buttonGroups.push_back(b->GroupId());
    for (const size_t i : RoutedGroupButtons(buttonGroups, groups, command))
        SetPopupButtonCommand(*buttons[i], command);
}

void ShowFlyout(CToolBarPopupGroupButton* button, bool show, bool delayed)
{
    // Without a frame the request is dropped; this does not create one.
    if (CToolBarPopupFrame* frame = theFrame())
        frame->ShowFlyout(button, show, delayed);
}

void SetFlyoutCustomizing(bool on)
{
    if (CToolBarPopupFrame* frame = theFrame())
        frame->SetCustomizing(on);
}

void HideAllFlyouts()
{
    if (CToolBarPopupFrame* frame = theFrame())
        frame->HideAllFlyouts();
}

void FlyoutHoverCheck(QToolBar& toolbar, QPoint point)
{
    CToolBarPopupFrame* frame = theFrame();
    if (!frame)
        return;
    // The child at the point may lie inside a group button, so the parents are tried up to the
    // toolbar. Over an empty spot childAt() gives null and the loop does not run.
    for (QWidget* w = toolbar.childAt(point); w && w != &toolbar; w = w->parentWidget()) {
        if (auto* b = dynamic_cast<CToolBarPopupGroupButton*>(w)) {
            frame->FlyoutHoverCheck(b);
            return;
        }
    }
}

void SetFlyoutIconSource(std::function<QIcon(uint32_t)> source)
{
    iconSource() = std::move(source);
    // Showing the same command again fetches its icon from the new source; the members of the
    // groups follow below.
    for (CToolBarPopupGroupButton* b : liveButtons())
        b->ShowCommand(b->Command());
    if (const CToolBarPopupFrame* frame = theFrame()) {
        for (CkExMFCGroupToolBar* group : frame->GroupToolBars())
            group->RefreshIcons();
    }
}

void SetFlyoutCommandSink(std::function<void(uint32_t)> sink)
{
    // Replaces the previous sink. An empty function makes later commands do nothing.
    commandSink() = std::move(sink);
}
