// The view's input: mouse messages to the document's current operation
// with the pick tolerance set, the middle button's pan, the wheel (zoom
// about the cursor, or scrolling), zoom and scroll commands and the keys.
//
// A zoom step puts the chosen point (the cursor for the wheel, else the
// window's centre) at the window's centre: the point becomes the centre
// fraction of the virtual size before the scroll sizes are rebuilt. A step
// the scroll sizes refuse leaves the zoom factor as it was.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "environment/option_values.h"
#include "geometry/pick_tolerance.h"

namespace {

constexpr int32_t kScrollStep = 32;
constexpr int32_t kWheelDelta = 120;

} // namespace

// Eight device pixels in millimetres.
void CFsView::SetPickTolerance() const
{
    if (!(ctx_.scaleX > 0))
        return; // no sheet: nothing to pick on
    PickTolerance = 8.0 / ctx_.scaleX;
    PickToleranceSq = PickTolerance * PickTolerance;
}

void CFsView::OnMouse(const ViewMouseEvent& e)
{
    using In = DocumentFrame::ViewInput;
    DocumentFrame& frame = documentFrame();
    const auto toOperation = [&](In input) {
        SetPickTolerance();
        (void)frame.ToOperation(*this, input, e.keys, e.point.x,
                                e.point.y); // none: default handling
    };
    switch (e.kind) {
    case ViewMouse::LeftDown:
        // A press where the cursor snapping found nothing reaches no one.
        if (frame.LastSnapResult() != 0)
            toOperation(In::LeftDown);
        break;
    case ViewMouse::LeftUp: toOperation(In::LeftUp); break;
    case ViewMouse::LeftDoubleClick: toOperation(In::LeftDoubleClick); break;
    case ViewMouse::RightDown:
        (void)frame.ToOperation(*this, In::RightDown, e.keys, e.point.x,
                                e.point.y); // the manager's
        break;
    case ViewMouse::RightUp: toOperation(In::RightUp); break;
    case ViewMouse::RightDoubleClick: break;
    case ViewMouse::Move:
        if (e.keys & MK_MIDDLE) {
            panWithMiddleButton(e.point);
            break;
        }
        lastMouse = e.point;
        if (panning) {
            panning = 0;
            window_.SetPanCursor(false);
        }
        (void)frame.ToOperation(*this, In::Move, e.keys, e.point.x, e.point.y);
        break;
    case ViewMouse::MiddleDown:
        window_.SetPanCursor(true);
        panning = 1;
        // The pan starts from the press even when no move came before it.
        lastMouse = e.point;
        break;
    case ViewMouse::MiddleUp:
        window_.SetPanCursor(false);
        panning = 0;
        break;
    }
}

// The content follows the mouse: the scroll position moves against it,
// never below 0 nor beyond the scroll range.
void CFsView::panWithMiddleButton(DcPoint p)
{
    const int32_t dx = p.x - lastMouse.x, dy = p.y - lastMouse.y;
    const DcPoint limit = window_.ScrollLimit();
    DcPoint position = window_.ScrollPosition();
    const DcPoint before = position;
    if (window_.HasScrollBar(true) && dx != 0)
        position.x = std::clamp(position.x - dx, 0, std::max(0, limit.x));
    if (window_.HasScrollBar(false) && dy != 0)
        position.y = std::clamp(position.y - dy, 0, std::max(0, limit.y));
    if (position != before)
        window_.ScrollTo(position);
    lastMouse = p;
}

int CFsView::OnMouseWheel(const ViewWheelEvent& e)
{
    DocumentFrame& frame = documentFrame();
    if (Options().General.wheelScrolls != 1) {
        wheelPoint = e.screenPoint;
        zoomAboutPoint = 1;
        // The repeat entry keeps offering the command used before the wheel.
        const uint32_t last = frame.LastCommand();
        if (e.delta < 0)
            OnZoomOut();
        else
            OnZoomIn();
        frame.SetLastCommand(last);
        return 1;
    }
    const bool horizontal = window_.HasScrollBar(true), vertical = window_.HasScrollBar(false);
    if (!horizontal && !vertical)
        return 0;
    const bool down = vertical && !(e.keys & MK_SHIFT);
    if (!down && !horizontal)
        return 0;
    const int32_t lines = window_.WheelScrollLines();
    const int32_t page = down ? window_.PageSize().cy : window_.PageSize().cx;
    const int32_t line = down ? window_.LineSize().cy : window_.LineSize().cx;
    // MulDiv: rounded half away from zero.
    const auto n =
        static_cast<int32_t>(std::lround(double(-e.delta) * lines / double(kWheelDelta)));
    int32_t displacement = 0;
    if (n == -1 || lines == -1)
        displacement = e.delta > 0 ? -page : page;
    else
        displacement = std::clamp(n * line, -page, page);
    const DcPoint before = window_.ScrollPosition();
    DcPoint target = before;
    if (down)
        target.y += displacement;
    else
        target.x += displacement;
    window_.ScrollTo(target);
    if (window_.ScrollPosition() == before)
        return 0;
    window_.UpdateNow();
    return 1;
}

void CFsView::OnKey(const ViewKeyEvent& e)
{
    switch (e.key) {
    case ViewKey::Up: (void)OnCommand(e.control ? CMD_CTRL_UP : CMD_SCROLL_UP); break;
    case ViewKey::Down: (void)OnCommand(e.control ? CMD_CTRL_DOWN : CMD_SCROLL_DOWN); break;
    case ViewKey::Left: (void)OnCommand(e.control ? CMD_CTRL_LEFT : CMD_SCROLL_LEFT); break;
    case ViewKey::Right: (void)OnCommand(e.control ? CMD_CTRL_RIGHT : CMD_SCROLL_RIGHT); break;
    case ViewKey::PageUp: OnZoomIn(); break;
    case ViewKey::PageDown: OnZoomOut(); break;
    case ViewKey::Home: OnZoomAll(); break;
    case ViewKey::Enter: (void)OnCommand(CMD_ENTER_KEY); break;
    case ViewKey::Other: break;
    }
}

bool CFsView::OnCommand(uint32_t command)
{
    switch (command) {
    case CMD_ZOOM_RESET: OnZoomReset(); return true;
    case CMD_ZOOM_ALL_VIEW: OnZoomAll(); return true;
    case CMD_ZOOM_IN: OnZoomIn(); return true;
    case CMD_ZOOM_OUT: OnZoomOut(); return true;
    case CMD_SCROLL_UP: scrollBy(0, -kScrollStep); return true;
    case CMD_SCROLL_DOWN: scrollBy(0, kScrollStep); return true;
    case CMD_SCROLL_LEFT: scrollBy(-kScrollStep, 0); return true;
    case CMD_SCROLL_RIGHT: scrollBy(kScrollStep, 0); return true;
    case CMD_CTRL_LEFT:
    case CMD_CTRL_RIGHT:
    case CMD_CTRL_UP:
    case CMD_CTRL_DOWN:
    case CMD_ENTER_KEY:
        (void)documentFrame().KeyToOperation(*this, command); // no operation: nothing to do
        return true;
    default: return false;
    }
}

void CFsView::scrollBy(int32_t dx, int32_t dy)
{
    const DcPoint p = window_.ScrollPosition();
    window_.ScrollTo({p.x + dx, p.y + dy}); // the window keeps it in range
}

void CFsView::OnZoomReset()
{
    zoom = 1.0;
    centerX = 0.5;
    centerY = 0.5;
    (void)UpdateScrollSizes(); // a whole sheet always fits unless it is degenerate
    documentFrame().UpdateAllViews(doc_, 0, nullptr);
}

void CFsView::OnZoomAll()
{
    documentFrame().SetLastCommand(CMD_ZOOM_ALL_VIEW);
    OnZoomReset();
}

void CFsView::OnZoomIn()
{
    zoomStep(CMD_ZOOM_IN, true);
}

void CFsView::OnZoomOut()
{
    zoomStep(CMD_ZOOM_OUT, false);
}

void CFsView::zoomStep(uint32_t command, bool in)
{
    if (preview)
        return;
    documentFrame().SetLastCommand(command);
    const double previous = zoom;
    const double step = Options().General.panZoomFactor;
    zoom = in ? zoom * step : zoom / step;
    DcPoint centre;
    if (zoomAboutPoint) {
        DeviceToLogical(window_.ScreenToClient(wheelPoint), centre);
        zoomAboutPoint = 0;
    } else {
        const DcSize client = window_.ClientSize();
        const DcPoint scroll = window_.ScrollPosition();
        centre = {static_cast<int32_t>((2 * int64_t{scroll.x} + client.cx) / 2),
                  static_cast<int32_t>((2 * int64_t{scroll.y} + client.cy) / 2)};
    }
    if (virtualWidth > 0 && virtualHeight > 0) {
        centerX = centre.x / virtualWidth;
        centerY = centre.y / virtualHeight;
    }
    if (!UpdateScrollSizes())
        zoom = previous;
    window_.Invalidate(nullptr, true);
    window_.UpdateNow();
}

void CFsView::ZoomToRect(tagDVT2D lower, tagDVT2D upper)
{
    int32_t w = 0, h = 0;
    doc_.GetSheetSize(w, h);
    const double dx = std::fabs(lower.x - upper.x), dy = std::fabs(lower.y - upper.y);
    // A click without a drag gives no rectangle to fit.
    if (!(dx > 0) || !(dy > 0) || w <= 0 || h <= 0)
        return;
    const double previousZoom = zoom, previousX = centerX, previousY = centerY;
    centerX = (dx * 0.5 + std::min(lower.x, upper.x)) / w;
    centerY = (dy * 0.5 + std::min(lower.y, upper.y)) / h;
    zoom = std::min(w / dx, h / dy);
    if (!UpdateScrollSizes()) {
        zoom = previousZoom;
        centerX = previousX;
        centerY = previousY;
    }
    window_.Invalidate(nullptr, true);
    window_.UpdateNow();
}

void CFsView::CenterOnRect(tagDVT2D lower, tagDVT2D upper)
{
    int32_t w = 0, h = 0;
    doc_.GetSheetSize(w, h);
    if (w <= 0 || h <= 0)
        return;
    const double dx = std::fabs(lower.x - upper.x), dy = std::fabs(lower.y - upper.y);
    const double previousX = centerX, previousY = centerY;
    centerX = (dx * 0.5 + std::min(lower.x, upper.x)) / w;
    centerY = (dy * 0.5 + std::min(lower.y, upper.y)) / h;
    if (!UpdateScrollSizes()) {
        centerX = previousX;
        centerY = previousY;
    }
    window_.Invalidate(nullptr, true);
    window_.UpdateNow();
}
