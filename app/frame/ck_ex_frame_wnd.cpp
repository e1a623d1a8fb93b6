/*
 * Runs the main window's frame: stored look and title, pane lookup and docking, delayed bar
 * redraw, the panes list in popups, and help. An event filter on the whole application feeds the
 * help part, passing widget events to helpModeEvent while help mode is on. Help requests go
 * through WinHelpInternal to HtmlHelp, which calls the sink or opens the help file. helpMode_ and
 * contextHelp_ are set together but cleared apart, and that gap lets a click without help restart
 * the mode. The child window skips resize handling once it is marked as going away.
 */
#include "app/frame/ck_ex_frame_wnd.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>
#include <QUrl>
#include <QVariant>

#include "app/frame/ck_ex_panes.h"
#include "app/frame/ck_ex_windows_dlg.h"
#include "platform/profile.h"
#include "platform/ui.h"

namespace {

constexpr std::u16string_view kLastState = u"LastState";
constexpr std::u16string_view kAppLook = u"AppLook";
constexpr std::u16string_view kHelpModePrompt = u"ヘルプを表示する項目をクリックしてください";
constexpr std::u16string_view kIdlePrompt = u"レディ";
constexpr std::u16string_view kHelpFailed = u"ヘルプの起動に失敗しました。";
constexpr char kWatchedProperty[] = "panesListWatched";

// The help context of a menu or toolbar entry: its command's.
uint32_t commandContext(const QAction* action)
{
    if (!action || action->isSeparator() || QMenu::menuInAction(action))
        return 0;
    bool ok = false;
    const uint32_t command = action->data().toUInt(&ok);
    // Command 100 gives 0x10000 + 100 = 65636. Data that is no number, or is 0, gives 0, which
    // callers read as no help here.
    return ok && command != 0 ? kHelpCommandBase + command : 0;
}

// The menu bar or a widget on it; its menus are windows of their own.
bool withinMenuBar(const QWidget* widget)
{
    // The menu bar test comes before the window test, and the walk ends at the first window. A
    // dropped-down menu is itself a window, so it does not count as part of the bar even when the
    // bar is its parent.
    for (; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const QMenuBar*>(widget))
            return true;
        if (widget->isWindow())
            break;
    }
    return false;
}

void closePopups()
{
    // Closing the active popup makes the one beneath it active, so the loop takes down a chain of
    // submenus from the innermost outwards.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

} // namespace

// Finder (11) becomes 0, contents (3) becomes 1 and context (1) becomes 15; other values pass
// through unchanged.
uint32_t HtmlHelpCommandOf(uint32_t winHelpCommand)
{
    switch (winHelpCommand) {
    case kHelpCommandContext: return kHtmlHelpContext;
    case kHelpCommandContents: return kHtmlHelpTableOfContents;
    case kHelpCommandFinder: return kHtmlHelpDisplayTopic;
    default: return winHelpCommand;
    }
}

CkExMDIFrameWnd::CkExMDIFrameWnd(QWidget* parent) : QMainWindow(parent)
{
    menuBar_ = new CkExMFCMenuBar(this);
    mdiArea_ = new QMdiArea(this);
    // One child window at a time fills the area, as a single view does.
    mdiArea_->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(mdiArea_);
    barRedraw_.setSingleShot(true);
    barRedraw_.setInterval(100);
    QObject::connect(&barRedraw_, &QTimer::timeout, this, [this] { redrawBars(); });
    // Popups grab the keyboard and help mode takes the next click anywhere:
    // both are seen only from the application.
    qApp->installEventFilter(this);
}

CkExMDIFrameWnd::~CkExMDIFrameWnd()
{
    qApp->removeEventFilter(this);
    // Override cursors form a stack shared by the application, so a frame destroyed in help mode
    // must take its own off or the help cursor would stay.
    if (helpMode_)
        QGuiApplication::restoreOverrideCursor();
}

std::u16string CkExMDIFrameWnd::FrameTitle(std::u16string_view productTitle)
{
    std::u16string title(productTitle);
    title += u" LT";
    title += u" Ver";
    title += u"11";
    title += u" Rev1";
    return title;
}

bool CkExMDIFrameWnd::LoadFrame(std::u16string_view productTitle)
{
    SetAppLook(LoadAppLook(), 0);
    if (menuBarFlag != 0)
        setMenuBar(menuBar_);
    const std::u16string title = FrameTitle(productTitle);
    setWindowTitle(QString::fromUtf16(title.data(), qsizetype(title.size())));
    return true;
}

int32_t CkExMDIFrameWnd::LoadAppLook()
{
    return applicationProfile().getInt(kLastState, kAppLook, 0);
}

bool CkExMDIFrameWnd::SaveAppLook(const CkExMDIFrameWnd& frame)
{
    return applicationProfile().writeInt(kLastState, kAppLook, frame.look_);
}

void CkExMDIFrameWnd::SetAppLook(int32_t look, int redraw)
{
    // Negative numbers fall back to 0 as well: -1 and 12 both give 0, while 11 is kept.
    look_ = look < 0 || look > kLastLook ? 0 : look;
    if (redraw != 0)
        update();
}

void CkExMDIFrameWnd::SetLargeIcons(bool large)
{
    largeIcons_ = large;
    const int side = large ? 32 : 16;
    setIconSize(QSize(side, side));
}

// A pane is a child of the frame, or a tab of a tabbed pane.
QWidget* CkExMDIFrameWnd::GetFramePane(QMainWindow& frame, uint32_t id)
{
    // The search covers all descendants, so the parent test below matters: status bar labels carry
    // a paneId too, but they are children of the bar and are passed over.
    for (QWidget* child : frame.findChildren<QWidget*>()) {
        const QVariant pane = child->property("paneId");
        // A widget without the property yields an invalid value that would convert to 0, so
        // validity is tested before the id is compared.
        if (!pane.isValid() || pane.toUInt() != id)
            continue;
        const auto* dockable = dynamic_cast<const CkExDockablePane*>(child);
        if (child->parentWidget() == &frame || (dockable && dockable->TabbedParent()))
            return child;
    }
    return nullptr;
}

void CkExMDIFrameWnd::ToggleFramePane(QMainWindow& frame, uint32_t id)
{
    QWidget* pane = GetFramePane(frame, id);
    if (!pane)
        return;
    auto* dockable = dynamic_cast<CkExDockablePane*>(pane);
    // A pane inside a tabbed group is switched through its group, which shows or hides the tab;
    // the pane's own visibility is left alone here.
    if (CkExTabbedPane* group = dockable ? dockable->TabbedParent() : nullptr) {
        group->ShowTab(*dockable, !group->IsTabShown(*dockable));
        return;
    }
    // isHidden reads the pane's own state, so a shown pane in a frame that is not on screen still
    // counts as shown and gets hidden.
    pane->setVisible(pane->isHidden());
}

bool CkExMDIFrameWnd::EnableFrameDocking(QWidget* frame)
{
    auto* window = qobject_cast<QMainWindow*>(frame);
    if (!window)
        return false;
    window->setDockOptions(window->dockOptions() | QMainWindow::AllowNestedDocks |
                           QMainWindow::AllowTabbedDocks);
    return true;
}

void CkExMDIFrameWnd::DockFramePane(QWidget* frame, QWidget* pane)
{
    auto* window = qobject_cast<QMainWindow*>(frame);
    if (!window || !pane)
        return;
    // A pane not hidden on purpose shows once docked, as one made visible.
    const bool shown = !(pane->isHidden() && pane->testAttribute(Qt::WA_WState_ExplicitShowHide));
    if (auto* bar = qobject_cast<QToolBar*>(pane)) {
        window->addToolBar(Qt::TopToolBarArea, bar);
        bar->setVisible(shown);
        return;
    }
    auto* dock = qobject_cast<QDockWidget*>(pane);
    if (!dock)
        return;
    // NoDockWidgetArea marks that no side has been chosen yet. A pane aligned right that allows
    // just top and bottom fails the alignment test, and the loop then settles on top.
    Qt::DockWidgetArea area = Qt::NoDockWidgetArea;
    if (auto* own = dynamic_cast<CkExDockablePane*>(dock);
        own && dock->isAreaAllowed(own->alignment))
        area = own->alignment;
    for (Qt::DockWidgetArea side : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea,
                                    Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea})
        if (area == Qt::NoDockWidgetArea && dock->isAreaAllowed(side))
            area = side;
    // A dock widget that allows none of the four sides is left as it was, neither docked nor
    // shown.
    if (area == Qt::NoDockWidgetArea)
        return;
    window->addDockWidget(area, dock);
    dock->setVisible(shown);
}

void CkExMDIFrameWnd::OnViewFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void CkExMDIFrameWnd::closeEvent(QCloseEvent* event)
{
    if (OnClose())
        event->accept();
    else
        event->ignore();
}

// Bars laid out for the old size are drawn again once the size settles.
void CkExMDIFrameWnd::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    restartBarRedraw();
}

void CkExMDIFrameWnd::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        restartBarRedraw();
}

void CkExMDIFrameWnd::restartBarRedraw()
{
    // Each call starts the wait afresh, so a burst of size changes ends in one redraw: resizes at
    // 0, 40 and 80 ms give a redraw at about 180 ms. Minimizing cancels a pending redraw, and the
    // state change on restoring starts a new wait.
    barRedraw_.stop();
    if (!isMinimized())
        barRedraw_.start();
}

void CkExMDIFrameWnd::redrawBars()
{
    for (QWidget* child : findChildren<QWidget*>())
        if (child->parentWidget() == this && child->isVisible() && child != centralWidget())
            child->update();
    if (isVisible())
        update();
}

bool CkExMDIFrameWnd::ownsWidget(const QWidget* widget) const
{
    // Unlike withinMenuBar, this walk does not stop at windows, so a popup menu belongs to the
    // frame when its chain of parents leads here.
    for (; widget; widget = widget->parentWidget())
        if (widget == this)
            return true;
    return false;
}

bool CkExMDIFrameWnd::OnFrameCommand(uint32_t command)
{
    switch (command) {
    case ID_HELP: OnHelp(); return true;
    case ID_CONTEXT_HELP: OnContextHelp(); return true;
    case ID_DEFAULT_HELP: WinHelpInternal(0, kHelpCommandFinder); return true;
    case CMD_WINDOW_MANAGER: (void)OnWindowManager(); return true;
    default: return false;
    }
}

// --- Popup menus -----------------------------------------------------------------

void CkExMDIFrameWnd::WatchPopupMenu(QMenu& menu)
{
    // The property keeps a menu from being connected twice. The loop below runs even for a menu
    // already watched, so submenus it has gained since are picked up.
    if (!menu.property(kWatchedProperty).toBool()) {
        menu.setProperty(kWatchedProperty, true);
        QMenu* watched = &menu;
        QObject::connect(watched, &QMenu::aboutToShow, this,
                         [this, watched] { OnInitMenuPopup(*watched); });
    }
    for (QAction* action : menu.actions())
        if (QMenu* sub = QMenu::menuInAction(action))
            WatchPopupMenu(*sub);
}

// The panes list replaces the whole popup each time it opens, so that it
// follows panes added or removed since.
void CkExMDIFrameWnd::OnInitMenuPopup(QMenu& menu)
{
    if (menuBarFlag != 0)
        return;
    const QList<QAction*> items = menu.actions();
    // Filling the menu removes the toolbars entry that first qualified it, so the menu is
    // remembered and recognized by its address from then on. The pointer clears itself if the menu
    // is deleted.
    bool qualifies = &menu == panesMenu_.data();
    // The toolbars entry of the view menu stands for the panes list.
    for (const QAction* action : items) {
        bool ok = false;
        if (action->data().toUInt(&ok) == ID_VIEW_TOOLBAR && ok)
            qualifies = true;
    }
    if (!qualifies)
        return;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        menu.removeAction(*it);
        // Only actions the menu owns are deleted. The toggle actions added below belong to their
        // toolbars and dock widgets and must outlive the list.
        if ((*it)->parent() == &menu)
            delete *it;
    }
    for (QObject* child : children()) {
        if (auto* bar = qobject_cast<QToolBar*>(child)) {
            if (!bar->windowTitle().isEmpty())
                menu.addAction(bar->toggleViewAction());
        } else if (auto* dock = qobject_cast<QDockWidget*>(child)) {
            if (!viewMenuShowsToolbarsOnly && !dock->windowTitle().isEmpty())
                menu.addAction(dock->toggleViewAction());
        }
    }
    panesMenu_ = &menu;
}

QDialog* CkExMDIFrameWnd::OnWindowManager()
{
    // open() returns at once, so the caller's pointer is good only until the dialog closes.
    auto* dialog = new CkExWindowsDialog(*mdiArea_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// --- Help ------------------------------------------------------------------------

std::filesystem::path CkExMDIFrameWnd::HelpFilePath()
{
    // With the program in /opt/app/bin the help file is looked for in /opt/app/Help.
    const std::filesystem::path program(QCoreApplication::applicationDirPath().toStdU16String());
    return program.parent_path() / "Help" / "TessmarlineLT.chm";
}

// Walks outwards and takes the first non-zero answer, so a toolbar button is found through its
// toolbar and the nearest pane wins. In a menu the highlighted item stands in when no item lies
// under the point.
uint32_t CkExMDIFrameWnd::HelpHitTest(QWidget* widget, QPoint globalPos)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        uint32_t context = 0;
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            QAction* item = menu->actionAt(menu->mapFromGlobal(globalPos));
            context = commandContext(item ? item : menu->activeAction());
        } else if (auto* bar = qobject_cast<QToolBar*>(w)) {
            context = commandContext(bar->actionAt(bar->mapFromGlobal(globalPos)));
        } else if (auto* pane = dynamic_cast<CkExDockablePane*>(w)) {
            context = pane->OnHelpHitTest();
        }
        if (context != 0)
            return context;
        if (w->isWindow())
            break;
    }
    return kNoHelpContext;
}

void CkExMDIFrameWnd::OnHelp()
{
    // An open message box skips the popup search, and defaultHelp then answers with the box's
    // context. Otherwise the first of the four candidates that is a menu is used; if its item has
    // no help, the request also falls through to defaultHelp.
    if (promptContext == 0) {
        QMenu* popup = nullptr;
        for (QWidget* w : {QWidget::mouseGrabber(), QApplication::activePopupWidget(),
                           QApplication::focusWidget(), QApplication::widgetAt(QCursor::pos())})
            if ((popup = qobject_cast<QMenu*>(w)) != nullptr)
                break;
        if (popup) {
            const uint32_t context = HelpHitTest(popup, QCursor::pos());
            if (context != 0 && context != kNoHelpContext) {
                WinHelpInternal(context, kHelpCommandContext);
                // Tells the help notice following the key that this request is done. The flag is
                // static, so frames share it.
                helpInfo_ = true;
                return;
            }
        }
    }
    defaultHelp();
}

// Without a popup item: the open message box's context, else the pane that
// holds the focus, else the help contents.
void CkExMDIFrameWnd::defaultHelp()
{
    // With kNoHelpContext the box has no help, and nothing opens, not even the contents.
    if (promptContext != 0) {
        if (promptContext != kNoHelpContext)
            WinHelpInternal(promptContext, kHelpCommandContext);
        return;
    }
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* pane = dynamic_cast<CkExDockablePane*>(w); pane && pane->OnCommandHelp())
            return;
    (void)OnFrameCommand(ID_DEFAULT_HELP);
}

bool CkExMDIFrameWnd::OnHelpInfo()
{
    // Reading the flag also clears it, so one answered request silences one notice.
    if (!helpInfo_)
        return false;
    helpInfo_ = false;
    return true;
}

void CkExMDIFrameWnd::OnContextHelp()
{
    // A second start would save the prompt as the message to restore and push another cursor that
    // nothing takes off.
    if (helpMode_)
        return;
    contextHelp_ = true;
    helpMode_ = true;
    savedMessage_ = messageText();
    setMessageText(kHelpModePrompt);
    QGuiApplication::setOverrideCursor(Qt::WhatsThisCursor);
}

// A context of kNoHelpContext asks for the help contents, which in help
// mode (the flag still set) starts the mode again: a click on what has no
// help of its own lets the user pick again.
void CkExMDIFrameWnd::endHelpMode(uint32_t context)
{
    // The order matters for a restart from the contents request below: helpMode_ must be off to
    // get past the guard in OnContextHelp, and the old message must be back in the pane, or the
    // prompt would be saved in its place.
    helpMode_ = false;
    QGuiApplication::restoreOverrideCursor();
    setMessageText(savedMessage_.empty() ? kIdlePrompt : std::u16string_view(savedMessage_));
    if (context == kNoHelpContext)
        (void)OnFrameCommand(ID_DEFAULT_HELP);
    else if (context != 0)
        WinHelpInternal(context, kHelpCommandContext);
    // A restart has set helpMode_ again, and then contextHelp_ has to stay set for the next click
    // without help.
    if (!helpMode_)
        contextHelp_ = false;
}

// True swallows the event; false lets the widget handle it as usual, which keeps menus usable
// while the mode is on.
bool CkExMDIFrameWnd::helpModeEvent(QWidget* target, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            endHelpMode(0);
            return true;
        }
        auto* menu = qobject_cast<QMenu*>(target);
        if (menu && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            const uint32_t context = commandContext(menu->activeAction());
            if (context == 0)
                return false; // a submenu opens
            // The popups close first because they hold the mouse and keyboard that the help window
            // or a message box needs.
            closePopups();
            endHelpMode(context);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        // The menu bar opens its menus; a menu answers on the release.
        if (withinMenuBar(target) || qobject_cast<QMenu*>(target))
            return false;
        // A hit without help gives kNoHelpContext, so endHelpMode starts the mode again instead of
        // leaving it.
        endHelpMode(HelpHitTest(target, mouse->globalPosition().toPoint()));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (withinMenuBar(target))
            return false;
        auto* menu = qobject_cast<QMenu*>(target);
        // Releases outside menus are swallowed, among them the one that follows a press which has
        // just restarted the mode.
        if (!menu || mouse->button() != Qt::LeftButton)
            return true;
        const QAction* item = menu->actionAt(mouse->position().toPoint());
        const uint32_t context = commandContext(item);
        // An entry with a submenu gets its release so that it can open; a separator, an entry
        // without a command or an empty spot swallows it, and the mode goes on.
        if (context == 0)
            return item != nullptr && QMenu::menuInAction(item) ? false : true;
        closePopups();
        endHelpMode(context);
        return true;
    }
    default: return false;
    }
}

void CkExMDIFrameWnd::WinHelp(uint32_t helpData, uint32_t command)
{
    if (helpData == 0 && contextHelp_)
        OnContextHelp();
    else
        WinHelpInternal(helpData, command);
}

void CkExMDIFrameWnd::WinHelpInternal(uintptr_t helpData, uint32_t command)
{
    HtmlHelp(helpData, HtmlHelpCommandOf(command));
}

// The viewer is handed the file only: a desktop viewer takes no topic.
void CkExMDIFrameWnd::HtmlHelp(uintptr_t helpData, uint32_t command)
{
    // This test comes before the sink, so a contents request that restarts help mode is not passed
    // on to it.
    if (helpData == 0 && contextHelp_) {
        OnContextHelp();
        return;
    }
    if (helpSink) {
        helpSink(helpData, command);
        return;
    }
    WaitCursor wait;
    const std::filesystem::path file = HelpFilePath();
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing,
    // which leads to the message below.
    if (std::filesystem::is_regular_file(file, error) &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(file.u16string()))))
        return;
    (void)ui().messageBox(kHelpFailed, u"", MessageButtons::Ok, MessageIcon::Warning);
}

std::u16string CkExMDIFrameWnd::messageText() const
{
    // Without a status bar or its panes the text is empty, and endHelpMode then shows the idle
    // prompt.
    const auto* bar = findChild<CkExStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    const QLabel* pane = bar ? bar->Pane(0) : nullptr;
    return pane ? pane->text().toStdU16String() : std::u16string();
}

void CkExMDIFrameWnd::setMessageText(std::u16string_view text)
{
    if (auto* bar = findChild<CkExStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->SetPaneText(0, text);
}

bool CkExMDIFrameWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Accepting the override makes Qt deliver Escape as an ordinary key press, which helpModeEvent
    // uses to end the mode.
    if (helpMode_ && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept(); // Escape leaves help mode before any shortcut takes it
        return true;
    }
    // Shortcuts arrive at the action itself, which is no widget, so they have to be handled before
    // the widget test below.
    if (helpMode_ && event->type() == QEvent::Shortcut) {
        // A command chosen by its keys in help mode asks for its help; the
        // help commands themselves run.
        const uint32_t context = commandContext(qobject_cast<QAction*>(watched));
        if (context == 0 || context == kHelpCommandBase + ID_HELP ||
            context == kHelpCommandBase + ID_CONTEXT_HELP)
            return false;
        endHelpMode(context);
        return true;
    }
    if (!watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (helpMode_ && helpModeEvent(target, event))
        return true;
    switch (event->type()) {
    // Submenus added to this frame's menu bar or menus get watched as they arrive, without a call
    // from the code that adds them.
    case QEvent::ActionAdded:
        if ((qobject_cast<QMenuBar*>(target) || qobject_cast<QMenu*>(target)) && ownsWidget(target))
            if (QMenu* sub = QMenu::menuInAction(static_cast<QActionEvent*>(event)->action()))
                WatchPopupMenu(*sub);
        return false;
    case QEvent::KeyPress: {
        // F1 over an open popup of this frame: the help of its item. The
        // help notice that follows the key has then been answered.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier ||
            !qobject_cast<QMenu*>(target) || !ownsWidget(target))
            return false;
        // OnHelp may set the answered flag; the call after it clears the flag, so that it cannot
        // swallow a later notice.
        OnHelp();
        (void)OnHelpInfo();
        return true;
    }
    default: return false;
    }
}

// ---------------------------------------------------------------------------

CkExMDIChildWnd::CkExMDIChildWnd(QWidget* parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void CkExMDIChildWnd::resizeEvent(QResizeEvent* event)
{
    // The base class is skipped too, so the MDI window does no layout work for its content while
    // it goes away.
    if (destroying_)
        return;
    QMdiSubWindow::resizeEvent(event);
}
