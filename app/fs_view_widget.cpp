#include "app/fs_view_widget.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "environment/option_values.h"
#include "platform/qt_raster_dc.h"
#include "platform/ui.h"

namespace {

uint32_t keysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    uint32_t keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MK_LEFT;
    if (buttons & Qt::RightButton)
        keys |= MK_RIGHT;
    if (buttons & Qt::MiddleButton)
        keys |= MK_MIDDLE;
    if (modifiers & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}

DcPoint pointOf(const QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    return {p.x(), p.y()};
}

} // namespace

FsViewWidget::FsViewWidget(CFsDoc& doc, QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setMouseTracking(true);
    // The view paints every pixel of the viewport itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    view_ = std::make_unique<CFsView>(doc, *this);
    for (const bool horizontal : {true, false}) {
        QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this,
                         [this, horizontal](int action) { scrollAction(horizontal, action); });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this, horizontal, bar] {
            view_->OnScroll(horizontal, SB_THUMBPOSITION, bar->sliderPosition());
            view_->OnScroll(horizontal, SB_ENDSCROLL, 0);
        });
    }
}

// The bar has moved its slider already and sets its value to the slider
// once this returns; the view scrolls (value and slider) first, so both
// agree.
void FsViewWidget::scrollAction(bool horizontal, int action)
{
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    int32_t code = SB_ENDSCROLL;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove:
        view_->OnScroll(horizontal, SB_THUMBTRACK, bar->sliderPosition());
        return;
    default: return;
    }
    view_->OnScroll(horizontal, code, 0);
    // A click or key on the bar is over at once.
    view_->OnScroll(horizontal, SB_ENDSCROLL, 0);
    bar->setSliderPosition(bar->value());
}

FsViewWidget::~FsViewWidget() = default;

// ------------------------------------------------------------ ViewWindow

DcSize FsViewWidget::ClientSize() const
{
    return {viewport()->width(), viewport()->height()};
}

DcPoint FsViewWidget::ScrollPosition() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void FsViewWidget::SetScrollSizes(DcSize total, DcSize page, DcSize line)
{
    total_ = total;
    page_ = page;
    line_ = line;
    applyScrollRanges();
}

void FsViewWidget::applyScrollRanges()
{
    const DcSize client = ClientSize();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, total_.cx > 0 ? std::max(0, total_.cx - client.cx) : 0);
    v->setRange(0, total_.cy > 0 ? std::max(0, total_.cy - client.cy) : 0);
    h->setPageStep(std::max(1, page_.cx > 0 ? page_.cx : client.cx));
    v->setPageStep(std::max(1, page_.cy > 0 ? page_.cy : client.cy));
    h->setSingleStep(std::max(1, line_.cx));
    v->setSingleStep(std::max(1, line_.cy));
}

DcPoint FsViewWidget::ScrollLimit() const
{
    return {horizontalScrollBar()->maximum(), verticalScrollBar()->maximum()};
}

void FsViewWidget::ScrollTo(DcPoint position)
{
    horizontalScrollBar()->setValue(position.x); // the bars keep it in range
    verticalScrollBar()->setValue(position.y);
}

bool FsViewWidget::HasScrollBar(bool horizontal) const
{
    return horizontal ? total_.cx > 0 : total_.cy > 0;
}

void FsViewWidget::Invalidate(const DcRect* rect, bool)
{
    if (rect)
        viewport()->update(QRect(rect->left, rect->top, rect->width(), rect->height()));
    else
        viewport()->update();
}

void FsViewWidget::UpdateNow()
{
    viewport()->repaint();
}

DeviceCaps FsViewWidget::ScreenCaps() const
{
    const DcSize client = ClientSize();
    return DeviceCaps::forPixels(std::max(1, client.cx), std::max(1, client.cy), logicalDpiX());
}

int32_t FsViewWidget::WindowDpi() const
{
    return logicalDpiX();
}

DcPoint FsViewWidget::ScreenToClient(DcPoint screen) const
{
    const QPoint p = viewport()->mapFromGlobal(QPoint(screen.x, screen.y));
    return {p.x(), p.y()};
}

int32_t FsViewWidget::WheelScrollLines() const
{
    return QApplication::wheelScrollLines();
}

void FsViewWidget::SetPanCursor(bool on)
{
    SetViewCursor(on ? ViewCursor::Pan : ViewCursor::Default);
}

void FsViewWidget::SetViewCursor(ViewCursor cursor)
{
    cursor_ = cursor;
    switch (cursor) {
    case ViewCursor::Default: viewport()->unsetCursor(); break;
    case ViewCursor::Pan: viewport()->setCursor(Qt::ClosedHandCursor); break;
    case ViewCursor::Arrow: viewport()->setCursor(Qt::ArrowCursor); break;
    }
}

void FsViewWidget::WarpCursor(DcPoint client)
{
    // The window system answers the warp with a move to the same point,
    // which is no input of the user's.
    warpedTo_ = QPoint(client.x, client.y);
    QCursor::setPos(viewport()->mapToGlobal(*warpedTo_));
}

// Measuring needs the screen's fonts, not its pixels.
std::unique_ptr<DeviceContext> FsViewWidget::ClientDC() const
{
    return std::make_unique<QtRasterDC>(1, 1, Options().PenColorTable[kEntryBackground],
                                        logicalDpiX());
}

void FsViewWidget::refreshCursor()
{
    // The window's own cursor where neither the view nor the operation sets one.
    if (!view_->OnSetCursor(true) && cursor_ != ViewCursor::Default)
        SetViewCursor(ViewCursor::Default);
}

void FsViewWidget::ShowStopMessage(uint32_t, std::u16string_view text)
{
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Error); // only OK
}

// ------------------------------------------------------------ events

void FsViewWidget::paintEvent(QPaintEvent* event)
{
    const DcSize client = ClientSize();
    if (client.cx <= 0 || client.cy <= 0)
        return;
    QtRasterDC dc(client.cx, client.cy, Options().PenColorTable[kEntryBackground], logicalDpiX());
    view_->OnPrepareDC(dc);
    // Only what needs painting is drawn; the clip is in logical units.
    const QRect r = event->rect();
    const DcPoint scroll = ScrollPosition();
    (void)dc.intersectClipRect(r.left() + scroll.x, r.top() + scroll.y, r.right() + 1 + scroll.x,
                               r.bottom() + 1 + scroll.y);
    view_->OnDraw(dc);
    QPainter painter(viewport());
    painter.drawImage(r.topLeft(), dc.image(), r);
}

void FsViewWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Zoom 1 fits the window: the scale follows the client size.
    if (!view_->UpdateScrollSizes())
        applyScrollRanges(); // the sizes stand; the ranges follow the client
    viewport()->update();
}

void FsViewWidget::scrollContentsBy(int, int)
{
    viewport()->update();
}

void FsViewWidget::mousePressEvent(QMouseEvent* e)
{
    ViewMouse kind;
    switch (e->button()) {
    case Qt::LeftButton: kind = ViewMouse::LeftDown; break;
    case Qt::RightButton: kind = ViewMouse::RightDown; break;
    case Qt::MiddleButton: kind = ViewMouse::MiddleDown; break;
    default: return;
    }
    view_->OnMouse({kind, keysOf(e->buttons(), e->modifiers()), pointOf(e)});
}

void FsViewWidget::mouseReleaseEvent(QMouseEvent* e)
{
    ViewMouse kind;
    switch (e->button()) {
    case Qt::LeftButton: kind = ViewMouse::LeftUp; break;
    case Qt::RightButton: kind = ViewMouse::RightUp; break;
    case Qt::MiddleButton: kind = ViewMouse::MiddleUp; break;
    default: return;
    }
    view_->OnMouse({kind, keysOf(e->buttons(), e->modifiers()), pointOf(e)});
}

void FsViewWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        view_->OnMouse(
            {ViewMouse::LeftDoubleClick, keysOf(e->buttons(), e->modifiers()), pointOf(e)});
    else if (e->button() == Qt::RightButton)
        view_->OnMouse(
            {ViewMouse::RightDoubleClick, keysOf(e->buttons(), e->modifiers()), pointOf(e)});
    else
        mousePressEvent(e); // a middle double click is a press
}

void FsViewWidget::enterEvent(QEnterEvent* event)
{
    QAbstractScrollArea::enterEvent(event);
    refreshCursor();
}

void FsViewWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (warpedTo_) {
        // Where the window system refused the warp, the first real move
        // ends the wait.
        const bool fromWarp = e->position().toPoint() == *warpedTo_;
        warpedTo_.reset();
        if (fromWarp)
            return;
    }
    refreshCursor();
    view_->OnMouse({ViewMouse::Move, keysOf(e->buttons(), e->modifiers()), pointOf(e)});
}

void FsViewWidget::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    if (delta == 0) {
        e->ignore();
        return;
    }
    const QPoint global = e->globalPosition().toPoint();
    const int taken = view_->OnMouseWheel(
        {delta, keysOf(e->buttons(), e->modifiers()), {global.x(), global.y()}});
    e->setAccepted(taken != 0);
}

void FsViewWidget::keyPressEvent(QKeyEvent* e)
{
    ViewKey key = ViewKey::Other;
    switch (e->key()) {
    case Qt::Key_Up: key = ViewKey::Up; break;
    case Qt::Key_Down: key = ViewKey::Down; break;
    case Qt::Key_Left: key = ViewKey::Left; break;
    case Qt::Key_Right: key = ViewKey::Right; break;
    case Qt::Key_PageUp: key = ViewKey::PageUp; break;
    case Qt::Key_PageDown: key = ViewKey::PageDown; break;
    case Qt::Key_Home: key = ViewKey::Home; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: key = ViewKey::Enter; break;
    case Qt::Key_Shift:
        if (!e->isAutoRepeat())
            (void)view_->OnShiftKey(keysOf(QApplication::mouseButtons(), e->modifiers()), 1);
        return;
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    view_->OnKey({key, (e->modifiers() & Qt::ControlModifier) != 0});
}

void FsViewWidget::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Shift && !e->isAutoRepeat()) {
        (void)view_->OnShiftKey(keysOf(QApplication::mouseButtons(), e->modifiers()), 0);
        return;
    }
    QAbstractScrollArea::keyReleaseEvent(e);
}
