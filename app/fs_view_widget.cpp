/*
 * Puts a CFsView on screen as a Qt scroll area: mouse, wheel, key and scroll bar events become
 * calls on the view, and the view calls back for scroll ranges, cursor, repaints and drawing
 * contexts. The picture is kept in screen_, an image of the viewport's size, and stale_ is the
 * region of it to be drawn anew. Invalidating, scrolling and resizing mark it stale; paintEvent
 * draws that part through the view and copies the image to the viewport. ClientDC lends the same
 * image out between paints, and painting waits while screenLent_ is set.
 */
#include "app/fs_view_widget.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/context_menus.h"
#include "app/main_frame.h"
#include "app/main_menu.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "environment/option_values.h"
#include "operations/operate.h"
#include "platform/qt_raster_dc.h"
#include "platform/ui.h"

namespace {

DcPoint pointOf(const QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    return {p.x(), p.y()};
}

// The shapes standing for the operations' cursor resources; the others
// show the arrow.
Qt::CursorShape shapeOfResource(int32_t resource)
{
    switch (resource) {
    case kGripCursor: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

// Buttons and modifiers are packed into one mask, so a left drag with Control held gives MK_LEFT |
// MK_CONTROL. Alt and the extra mouse buttons have no bit here and are dropped.
uint32_t MouseKeysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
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

// A client context on the viewport's image: it draws on what the screen
// shows and hands the image back, shown, when it goes.
class ScreenDC : public QtRasterDC {
public:
    ScreenDC(const FsViewWidget& widget, const QImage& screen)
        : QtRasterDC(screen, widget.logicalDpiX()), widget_(widget)
    {
        setKeepThinStrokes(true);
    }
    // Nothing is added to stale_, so the next paint copies the image as it is and what the context
    // drew stays visible until that area is invalidated. The context writes to the widget here, so
    // it must be gone before the widget is.
    ~ScreenDC() override
    {
        widget_.screen_ = image();
        widget_.screenLent_ = false;
        widget_.viewport()->update();
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;

private:
    const FsViewWidget& widget_;
};

FsViewWidget::FsViewWidget(CFsDoc& doc, QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setMouseTracking(true);
    // The view paints every pixel of the viewport itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // The event handlers use view_ without a null check, so it is made here, before any event can
    // arrive. The bars and the viewport already exist at this point, as the base class is built.
    view_ = std::make_unique<CFsView>(doc, *this);
    for (const bool horizontal : {true, false}) {
        QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this,
                         [this, horizontal](int action) { scrollAction(horizontal, action); });
        // While the slider is dragged, scrollAction sends only SB_THUMBTRACK; the end of the drag
        // is reported here, with the final position first and SB_ENDSCROLL after it.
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
    // Qt takes the slider position as the new value after this handler. If the value was 100 and
    // Qt moved the slider to 110 while the view scrolled to 120, leaving the slider at 110 would
    // pull the view back.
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

// All three sizes are stored before the ranges are set: a changed range can show or hide a bar,
// which resizes the viewport, and resizeEvent may then work with these sizes again.
void FsViewWidget::SetScrollSizes(DcSize total, DcSize page, DcSize line)
{
    total_ = total;
    page_ = page;
    line_ = line;
    applyScrollRanges();
}

// A range ends where the last part of the content reaches the client's edge: a total of 1000 in a
// client of 400 scrolls from 0 to 600. A total of 0 or one that fits gives an empty range. A page
// size of 0 means a whole client, and steps are at least 1. A value beyond the new range is pulled
// in by Qt, which leads to scrollContentsBy.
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

// Goes by the total size, not by what is visible: content that fits the client still counts as
// having a bar.
bool FsViewWidget::HasScrollBar(bool horizontal) const
{
    return horizontal ? total_.cx > 0 : total_.cy > 0;
}

// The rectangle is in viewport pixels, and null means the whole viewport. Both steps are needed:
// update alone would only copy the old image again, while stale_ alone would not bring about a
// paint.
void FsViewWidget::Invalidate(const DcRect* rect, bool)
{
    const QRect r =
        rect ? QRect(rect->left, rect->top, rect->width(), rect->height()) : viewport()->rect();
    stale_ += r;
    viewport()->update(r);
}

// Paints before returning, but only stale parts go through the view's drawing. While a ScreenDC is
// out this draws nothing; its destructor asks for the paint.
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
    applyCursor();
}

void FsViewWidget::SetCursorResource(int32_t resource)
{
    cursor_ = ViewCursor::Resource;
    cursorResource_ = resource;
    applyCursor();
}

// During a mouse move the choice is only recorded in cursor_, and mouseMoveEvent applies the last
// one at the end, so the cursor does not flicker between the default and the operation's shape.
void FsViewWidget::applyCursor()
{
    if (holdCursor_)
        return;
    switch (cursor_) {
    case ViewCursor::Default: viewport()->unsetCursor(); break;
    case ViewCursor::Pan: viewport()->setCursor(Qt::ClosedHandCursor); break;
    case ViewCursor::Arrow: viewport()->setCursor(Qt::ArrowCursor); break;
    case ViewCursor::Resource: viewport()->setCursor(shapeOfResource(cursorResource_)); break;
    }
}

void FsViewWidget::WarpCursor(DcPoint client)
{
    // The window system answers the warp with a move to the same point,
    // which is no input of the user's.
    warpedTo_ = QPoint(client.x, client.y);
    // warpedTo_ is set first, because the answering move may arrive as soon as the cursor is set.
    // After a warp to (200, 150) a first move to that point is swallowed; a first move to (203,
    // 150) is handled as usual and also ends the wait.
    QCursor::setPos(viewport()->mapToGlobal(*warpedTo_));
}

// The returned context owns the viewport's image until it is destroyed, so it should be held
// briefly: paintEvent returns at once meanwhile. A second context asked for in that time, or one
// for an empty client, gets a 1 by 1 image of its own.
std::unique_ptr<DeviceContext> FsViewWidget::ClientDC() const
{
    const DcSize client = ClientSize();
    if (screenLent_ || client.cx <= 0 || client.cy <= 0) {
        // One context draws on the screen at a time; another one only
        // measures, and what it would have drawn is drawn again.
        stale_ += viewport()->rect();
        viewport()->update();
        return std::make_unique<QtRasterDC>(1, 1, Options().PenColorTable[kEntryBackground],
                                            logicalDpiX());
    }
    if (screen_.size() != QSize(client.cx, client.cy)) {
        screen_ = QImage(client.cx, client.cy, QImage::Format_RGB32);
        screen_.fill(QColor(0, 0, 0));
        stale_ = QRegion(viewport()->rect());
    }
    // Handed over whole, so the context draws without copying it.
    QImage lent = std::exchange(screen_, QImage());
    screenLent_ = true;
    return std::make_unique<ScreenDC>(*this, lent);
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
    if (client.cx <= 0 || client.cy <= 0 || screenLent_)
        return;
    if (screen_.size() != QSize(client.cx, client.cy)) {
        screen_ = QImage(client.cx, client.cy, QImage::Format_RGB32);
        stale_ = QRegion(viewport()->rect());
    }
    // Only what is both stale and exposed is drawn; an exposed area that is up to date is just
    // copied. Two separate stale patches are drawn as the one rectangle around them.
    const QRect redraw = (stale_ & event->region()).boundingRect();
    if (!redraw.isEmpty()) {
        QImage lent = std::exchange(screen_, QImage());
        QtRasterDC dc(lent, logicalDpiX());
        lent = QImage(); // the context's copy is the only one: drawn in place
        // Texts here are read by the eye: no thin stroke is lost.
        dc.setKeepThinStrokes(true);
        (void)dc.fillRect({redraw.left(), redraw.top(), redraw.right() + 1, redraw.bottom() + 1},
                          Brush::solid(Options().PenColorTable[kEntryBackground]));
        // The order matters: the background is filled in viewport pixels, before the view sets up
        // its coordinates, and the clip comes after. QRect's right() is inclusive, hence the + 1:
        // a redraw from x = 10 with width 20 has right() = 29, is filled from 10 to 30 and,
        // scrolled by 100, clipped from 110 to 130.
        view_->OnPrepareDC(dc);
        // Only what needs painting is drawn; the clip is in logical units.
        const DcPoint scroll = ScrollPosition();
        (void)dc.intersectClipRect(redraw.left() + scroll.x, redraw.top() + scroll.y,
                                   redraw.right() + 1 + scroll.x, redraw.bottom() + 1 + scroll.y);
        view_->OnDraw(dc);
        screen_ = dc.image();
        // Stale parts outside this event's region stay marked for a later paint.
        stale_ -= redraw;
    }
    QPainter painter(viewport());
    const QRect r = event->rect();
    painter.drawImage(r.topLeft(), screen_, r);
}

void FsViewWidget::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    stale_ = QRegion(viewport()->rect());
    // Zoom 1 fits the window: the scale follows the client size.
    if (!view_->UpdateScrollSizes())
        applyScrollRanges(); // the sizes stand; the ranges follow the client
    viewport()->update();
}

// The image is not shifted; any scroll draws the whole viewport anew. ScrollTo may land here once
// for each bar, but update() merges the requests into one paint.
void FsViewWidget::scrollContentsBy(int, int)
{
    stale_ = QRegion(viewport()->rect());
    viewport()->update();
}

void FsViewWidget::ShowContextMenu(int32_t menu, uint32_t repeat, std::u16string_view repeatText,
                                   DcPoint client)
{
    auto* popup = new QMenu(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // Posted: the command may close this view while the menu is still in
    // its signal.
    const auto post = [](uint32_t command) { documentFrame().PostCommand(command); };
    if (!BuildContextMenu(*popup, menu, repeat, repeatText, post)) {
        delete popup;
        return;
    }
    // The items follow the same rules as the main menu's.
    if (auto* frame = dynamic_cast<CMainFrame*>(window())) {
        for (QAction* action : popup->findChildren<QAction*>()) {
            if (const uint32_t command = CommandOf(*action); command != 0)
                action->setEnabled(frame->IsCommandEnabled(command));
        }
    }
    // An operation's own menu shows the marks its rules give.
    if (IsOperationMenu(menu)) {
        for (QAction* action : popup->findChildren<QAction*>()) {
            const uint32_t command = CommandOf(*action);
            // A command without a state from the operation, or one that is not checked, keeps the
            // item as it was built.
            const auto update = view_->Document().Operations().UpdateCommand(command);
            if (command != 0 && update && update->checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }
    popup->popup(viewport()->mapToGlobal(QPoint(client.x, client.y)));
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
    view_->OnMouse({kind, MouseKeysOf(e->buttons(), e->modifiers()), pointOf(e)});
}

// Qt leaves the released button out of buttons(), so LeftUp arrives without MK_LEFT, whereas
// LeftDown carries it.
void FsViewWidget::mouseReleaseEvent(QMouseEvent* e)
{
    ViewMouse kind;
    switch (e->button()) {
    case Qt::LeftButton: kind = ViewMouse::LeftUp; break;
    case Qt::RightButton: kind = ViewMouse::RightUp; break;
    case Qt::MiddleButton: kind = ViewMouse::MiddleUp; break;
    default: return;
    }
    view_->OnMouse({kind, MouseKeysOf(e->buttons(), e->modifiers()), pointOf(e)});
}

// Qt sends this in place of the second press, so a double click reaches the view as down, up,
// double click, up.
void FsViewWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        view_->OnMouse(
            {ViewMouse::LeftDoubleClick, MouseKeysOf(e->buttons(), e->modifiers()), pointOf(e)});
    else if (e->button() == Qt::RightButton)
        view_->OnMouse(
            {ViewMouse::RightDoubleClick, MouseKeysOf(e->buttons(), e->modifiers()), pointOf(e)});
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
    holdCursor_ = true;
    refreshCursor();
    // Handling the move may destroy this widget, so no member may be touched afterwards until the
    // pointer has been checked.
    QPointer<QWidget> alive(this);
    view_->OnMouse({ViewMouse::Move, MouseKeysOf(e->buttons(), e->modifiers()), pointOf(e)});
    if (!alive)
        return;
    holdCursor_ = false;
    applyCursor();
}

void FsViewWidget::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    // Purely horizontal wheel movement is left to the parent widget.
    if (delta == 0) {
        e->ignore();
        return;
    }
    // Unlike the other mouse events, the wheel passes screen coordinates; ScreenToClient converts
    // them.
    const QPoint global = e->globalPosition().toPoint();
    const int taken = view_->OnMouseWheel(
        {delta, MouseKeysOf(e->buttons(), e->modifiers()), {global.x(), global.y()}});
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
        // Shift is reported once when pressed (1) and once when released (0), without key repeats.
        // A key event carries no mouse buttons, so they are asked of the application.
        if (!e->isAutoRepeat())
            (void)view_->OnShiftKey(MouseKeysOf(QApplication::mouseButtons(), e->modifiers()), 1);
        return;
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    view_->OnKey({key, (e->modifiers() & Qt::ControlModifier) != 0});
}

void FsViewWidget::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Shift && !e->isAutoRepeat()) {
        (void)view_->OnShiftKey(MouseKeysOf(QApplication::mouseButtons(), e->modifiers()), 0);
        return;
    }
    QAbstractScrollArea::keyReleaseEvent(e);
}
