/*
 * Keeps each dockable pane's caption in step with a plain list of buttons and gathers panes into
 * tabbed groups. The title bar widget is rebuilt from the list when the list changes, and its
 * clicks, tooltips and right clicks come back to the pane, the first two by hit code. A tabbed
 * group is itself a pane: on a tab change it puts the active tab's own buttons into its caption,
 * then hands their presses and tooltip requests on to that tab. AddTab records the group in the
 * pane, which is how a later AttachToTabWnd finds a group that already exists.
 */
#include "app/frame/ck_ex_panes.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>

#include "app/frame/ck_ex_frame_wnd.h"

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

constexpr char kHitCodeProperty[] = "hitCode";

} // namespace

// Decides both who handles a press and which buttons a tabbed group keeps or borrows. Codes 22 and
// 28 are already a pane's own; 23 and 27 are standard.
bool IsStandardCaptionButton(uint32_t hitCode)
{
    return hitCode == kHitMinimize || hitCode == kHitPin || hitCode == kHitClose ||
           (hitCode >= 23 && hitCode <= 27);
}

// The title bar: the title, then the buttons with the first one rightmost.
// Tooltips are asked of the pane each time, so a lent button shows the
// text of the pane that lent it.
class CkExDockablePane::Caption : public QWidget {
public:
    explicit Caption(CkExDockablePane& pane) : QWidget(&pane), pane_(pane)
    {
        layout_ = new QHBoxLayout(this);
        layout_->setContentsMargins(4, 1, 1, 1);
        layout_->setSpacing(1);
        title_ = new QLabel(pane.windowTitle(), this);
        layout_->addWidget(title_, 1);
        QObject::connect(&pane, &QWidget::windowTitleChanged, title_, &QLabel::setText);
    }

    // The old buttons are deleted and new ones made, so no pointer to a caption button may be kept
    // across a call.
    void Rebuild()
    {
        for (QToolButton* button : buttons_)
            delete button;
        buttons_.clear();
        const std::vector<CaptionButton>& list = pane_.CaptionButtons();
        // Walking backwards adds the first entry last, which puts it at the right end: {close,
        // pin} is laid out as title, pin, close.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            auto* button = new QToolButton(this);
            button->setAutoRaise(true);
            button->setText(toQString(it->glyph));
            // Only a pushed button is checkable, so a click cannot leave an ordinary one latched
            // down.
            button->setCheckable(it->pushed);
            button->setChecked(it->pushed);
            button->setEnabled(it->enabled);
            button->setProperty(kHitCodeProperty, it->hitCode);
            button->installEventFilter(this);
            // The click handler keeps a copy of the code, because the list entry goes away when
            // SetCaptionButtons replaces the list.
            const uint32_t hitCode = it->hitCode;
            CkExDockablePane* pane = &pane_;
            QObject::connect(button, &QToolButton::clicked, this,
                             [pane, hitCode] { pane->PressCaptionButton(hitCode); });
            layout_->addWidget(button);
            buttons_.push_back(button);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QWidget::eventFilter(watched, event);
        // The cast holds because Rebuild installs this filter on nothing but its tool buttons.
        auto* button = static_cast<QToolButton*>(watched);
        const uint32_t hitCode = button->property(kHitCodeProperty).toUInt();
        if (const std::optional<std::u16string> tip = pane_.OnNeedCaptionText(hitCode))
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toQString(*tip),
                               button);
        else
            QToolTip::hideText();
        // The event counts as handled with or without a text, so Qt does not go on to show a
        // tooltip of its own.
        return true;
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        pane_.BuildPaneMenu(menu);
        // The hook can edit the menu or refuse it by returning false; a menu it has emptied is not
        // opened either.
        if (pane_.OnBeforeShowPaneMenu(menu) && !menu.isEmpty())
            menu.exec(event->globalPos());
    }

private:
    CkExDockablePane& pane_;
    QHBoxLayout* layout_ = nullptr;
    QLabel* title_ = nullptr;
    std::vector<QToolButton*> buttons_;
};

// ---------------------------------------------------------------------------

CkExDockablePane::CkExDockablePane(uint32_t id, const QString& title, QWidget* parent)
    : QDockWidget(title, parent), id_(id)
{
    // QMainWindow saves and restores its layout by object name, here for example "pane12" for id
    // 12.
    setObjectName(QStringLiteral("pane%1").arg(id));
    setProperty("paneId", id);
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
    // The list has to be filled before Rebuild reads it below.
    buttons_ = {{kHitClose, u"×"}, {kHitPin, u"□"}};
    caption_ = new Caption(*this);
    setTitleBarWidget(caption_);
    caption_->Rebuild();
}

CkExDockablePane::~CkExDockablePane() = default;

void CkExDockablePane::SetCaptionButtons(std::vector<CaptionButton> buttons)
{
    buttons_ = std::move(buttons);
    RefreshCaption();
}

// The new button comes last in the list and so stands leftmost, next to the title.
void CkExDockablePane::AddCaptionButton(CaptionButton button)
{
    buttons_.push_back(std::move(button));
    RefreshCaption();
}

void CkExDockablePane::RefreshCaption()
{
    caption_->Rebuild();
}

// Standard codes other than close and pin end here without effect; they do not reach
// OnPressButtons.
void CkExDockablePane::PressCaptionButton(uint32_t hitCode)
{
    switch (hitCode) {
    case kHitClose: close(); return;
    case kHitPin:
        // A pane that is a tab has a widget of the QTabWidget as its parent, not the main window,
        // so the pin does nothing there.
        if (qobject_cast<QMainWindow*>(parentWidget()))
            setFloating(!isFloating());
        return;
    default:
        if (!IsStandardCaptionButton(hitCode))
            OnPressButtons(hitCode);
        return;
    }
}

void CkExDockablePane::OnPressButtons(uint32_t) {}

std::optional<std::u16string> CkExDockablePane::OnNeedCaptionText(uint32_t hitCode) const
{
    switch (hitCode) {
    case kHitClose: return u"閉じる";
    case kHitPin: return u"フローティング";
    // No text makes the caption hide its tooltip, and makes a tabbed group ask its active tab
    // instead.
    default: return std::nullopt;
    }
}

// Climbs the parent chain to the nearest frame, through any tab widgets between. The context is
// the base plus the id: id 5 gives 0x20005. The answer is true even when no frame is found.
bool CkExDockablePane::OnCommandHelp()
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CkExMDIFrameWnd*>(w)) {
            frame->WinHelpInternal(OnHelpHitTest(), kHelpCommandContext);
            break;
        }
    return true;
}

void CkExDockablePane::BuildPaneMenu(QMenu& menu)
{
    QAction* floating = menu.addAction(QStringLiteral("フローティング(&F)"));
    floating->setCheckable(true);
    floating->setChecked(isFloating());
    // Both entries set a definite state instead of toggling, so picking the one already checked
    // leaves the pane as it is.
    QObject::connect(floating, &QAction::triggered, this, [this] { setFloating(true); });
    QAction* docked = menu.addAction(QStringLiteral("ドッキング(&K)"));
    docked->setCheckable(true);
    docked->setChecked(!isFloating());
    QObject::connect(docked, &QAction::triggered, this, [this] { setFloating(false); });
    QAction* tabbed = menu.addAction(QStringLiteral("タブ付きドキュメント(&T)"));
    // The number marks the entry so that OnBeforeShowPaneMenu can find it without comparing texts.
    tabbed->setData(kPaneMenuTabbedDocument);
    menu.addSeparator();
    QAction* hide = menu.addAction(QStringLiteral("非表示(&H)"));
    QObject::connect(hide, &QAction::triggered, this, [this] { close(); });
}

bool CkExDockablePane::OnBeforeShowPaneMenu(QMenu& menu)
{
    if (!CanBeTabbedDocument())
        for (QAction* action : menu.actions()) {
            bool ok = false;
            // An entry without data fails the conversion, so `ok` keeps it from being taken for a
            // match.
            if (action->data().toInt(&ok) == kPaneMenuTabbedDocument && ok) {
                menu.removeAction(action);
                delete action;
                break;
            }
        }
    return true;
}

CkExTabbedPane* CkExDockablePane::CreateTabbedPane()
{
    auto* group = new CkExTabbedPane(0, windowTitle(), parentWidget());
    group->alignment = alignment;
    // A widget that has not been shown yet also reports itself hidden. Only an explicit hide
    // counts here, so a pane grouped before its frame appears still gives a visible group.
    const bool shown = !(isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide));
    if (auto* frame = qobject_cast<QMainWindow*>(parentWidget())) {
        // The area is read before removeDockWidget, after which the frame no longer knows the
        // pane.
        const Qt::DockWidgetArea area = frame->dockWidgetArea(this);
        frame->addDockWidget(area == Qt::NoDockWidgetArea ? alignment : area, group);
        frame->removeDockWidget(this);
    }
    group->setVisible(shown);
    // removeDockWidget has hidden the pane; AddTab shows it again inside the group.
    group->AddTab(*this, true);
    return group;
}

CkExTabbedPane* CkExDockablePane::AttachToTabWnd(CkExDockablePane& target)
{
    if (&target == this)
        return nullptr;
    // The group is looked for in three steps: the one the target is a tab of, the target itself if
    // it is a group, or a new one. Attaching A to a plain B gives a group with B as tab 0 and A as
    // active tab 1; attaching C to B later finds that same group.
    CkExTabbedPane* group = target.tabbedParent_;
    if (!group)
        group = dynamic_cast<CkExTabbedPane*>(&target);
    if (!group)
        group = target.CreateTabbedPane();
    // The pane leaves the frame's dock layout before the tab widget takes it over as a page.
    if (auto* frame = qobject_cast<QMainWindow*>(parentWidget()))
        frame->removeDockWidget(this);
    group->AddTab(*this, true);
    return group;
}

// ---------------------------------------------------------------------------

CkExTabbedPane::CkExTabbedPane(uint32_t id, const QString& title, QWidget* parent)
    : CkExDockablePane(id, title, parent)
{
    tabs_ = new QTabWidget(this);
    tabs_->setTabPosition(QTabWidget::South);
    tabs_->setDocumentMode(true);
    setWidget(tabs_);
    // Covers clicks on a tab as well as changes made by code, including the first tab added, which
    // becomes current by itself.
    QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int) { OnActivateTab(); });
}

int CkExTabbedPane::TabCount() const
{
    return tabs_->count();
}

CkExDockablePane* CkExTabbedPane::TabPane(int index) const
{
    // An index out of range gives null, as QTabWidget then returns no widget.
    return dynamic_cast<CkExDockablePane*>(tabs_->widget(index));
}

CkExDockablePane* CkExTabbedPane::ActivePane() const
{
    return dynamic_cast<CkExDockablePane*>(tabs_->currentWidget());
}

void CkExTabbedPane::AddTab(CkExDockablePane& pane, bool activate)
{
    pane.tabbedParent_ = this;
    // The group's caption stands for the tab's own.
    pane.setTitleBarWidget(new QWidget(&pane));
    // The caption stays a child of the pane, so changing the pane's buttons while it is a tab
    // still has a widget to rebuild.
    pane.caption_->hide();
    const int index = tabs_->addTab(&pane, pane.windowTitle());
    pane.show();
    if (activate)
        SetActiveTab(index);
}

void CkExTabbedPane::SetActiveTab(int index)
{
    // QTabWidget signals only a change of index, so activating the current tab must refresh the
    // caption directly.
    if (tabs_->currentIndex() == index)
        OnActivateTab(); // the first tab is current already
    else
        tabs_->setCurrentIndex(index);
}

void CkExTabbedPane::ShowTab(CkExDockablePane& pane, bool shown)
{
    const int index = tabs_->indexOf(&pane);
    if (index >= 0)
        tabs_->setTabVisible(index, shown);
}

bool CkExTabbedPane::IsTabShown(const CkExDockablePane& pane) const
{
    const int index = tabs_->indexOf(const_cast<CkExDockablePane*>(&pane));
    return index >= 0 && tabs_->isTabVisible(index);
}

void CkExTabbedPane::OnActivateTab()
{
    CkExDockablePane* active = ActivePane();
    if (!active)
        return;
    setWindowTitle(active->windowTitle());
    // Keeping just the standard buttons drops what the previous tab lent. With {19, 9, 40} in the
    // caption and a new tab holding {19, 9, 41}, the result is {19, 9, 41}.
    std::vector<CaptionButton> buttons;
    for (const CaptionButton& own : CaptionButtons())
        if (IsStandardCaptionButton(own.hitCode))
            buttons.push_back(own);
    const std::vector<CaptionButton>& lent = active->CaptionButtons();
    // Entry 0 is not lent, whatever its code; in the list a pane starts with, it is the close
    // button.
    for (size_t i = 1; i < lent.size(); ++i)
        if (!IsStandardCaptionButton(lent[i].hitCode))
            buttons.push_back(lent[i]);
    SetCaptionButtons(std::move(buttons));
}

void CkExTabbedPane::OnPressButtons(uint32_t hitCode)
{
    if (IsStandardCaptionButton(hitCode))
        return;
    // If the active tab is itself a group, its override passes the press on to its own active tab.
    if (CkExDockablePane* pane = ActivePane())
        pane->OnPressButtons(hitCode);
}

std::optional<std::u16string> CkExTabbedPane::OnNeedCaptionText(uint32_t hitCode) const
{
    // The group's own texts come first, so a tab is asked only about codes the base class has no
    // text for.
    if (std::optional<std::u16string> text = CkExDockablePane::OnNeedCaptionText(hitCode))
        return text;
    if (const CkExDockablePane* pane = ActivePane())
        return pane->OnNeedCaptionText(hitCode);
    return std::nullopt;
}
