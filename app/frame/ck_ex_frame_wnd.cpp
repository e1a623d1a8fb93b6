#include "app/frame/ck_ex_frame_wnd.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QVariant>

#include "platform/profile.h"

namespace {

constexpr std::u16string_view kLastState = u"LastState";
constexpr std::u16string_view kAppLook = u"AppLook";

} // namespace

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
}

CkExMDIFrameWnd::~CkExMDIFrameWnd() = default;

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

QWidget* CkExMDIFrameWnd::GetFramePane(QMainWindow& frame, uint32_t id)
{
    for (QWidget* child : frame.findChildren<QWidget*>()) {
        const QVariant pane = child->property("paneId");
        if (pane.isValid() && pane.toUInt() == id && child->parentWidget() == &frame)
            return child;
    }
    return nullptr;
}

void CkExMDIFrameWnd::ToggleFramePane(QMainWindow& frame, uint32_t id)
{
    if (QWidget* pane = GetFramePane(frame, id))
        pane->setVisible(pane->isHidden());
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

// ---------------------------------------------------------------------------

CkExMDIChildWnd::CkExMDIChildWnd(QWidget* parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void CkExMDIChildWnd::resizeEvent(QResizeEvent* event)
{
    if (destroying_)
        return;
    QMdiSubWindow::resizeEvent(event);
}
