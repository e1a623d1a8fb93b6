#include "app/fs_view_widget.h"

#include <algorithm>

#include <QApplication>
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
    if (on)
        viewport()->setCursor(Qt::ClosedHandCursor);
    else
        viewport()->unsetCursor();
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

void FsViewWidget::mouseMoveEvent(QMouseEvent* e)
{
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
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    view_->OnKey({key, (e->modifiers() & Qt::ControlModifier) != 0});
}
