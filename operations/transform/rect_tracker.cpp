/*
 * Does the geometry, the hit test and the drag of a rectangle in device units. BeginTrack saves
 * the rectangle and the press, TrackTo computes each new rectangle from those two, and EndTrack or
 * CancelTrack finishes; without a BeginTrack before them, these last three have no effect. During
 * a drag the edges may cross, so handles and hit test work on a normalised copy. drawn_ keeps the
 * drawing and erasing of the band in pairs.
 */
#include "operations/transform/rect_tracker.h"

#include <cstdlib>

namespace {

// Right and bottom edges do not belong to the rectangle, so one without width or height contains
// no point.
bool contains(const DcRect& r, DcPoint p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

uint32_t CRectTracker::GetHandleMask() const
{
    uint32_t mask = 0x0F; // the corners always
    const DcRect r = rect_.normalized();
    const int32_t size = GetHandleSize();
    // Unless the handles lie outside, the two corner squares take room from the side. With size 4,
    // a width of 24 leaves 16 and hides the top and bottom handles; 25 shows them. With outside
    // handles 17 is enough.
    const int32_t inside = (style_ & resizeOutside) ? 0 : 2 * size;
    if (r.width() - inside > 4 * size)
        mask |= 0x50; // top and bottom
    if (r.height() - inside > 4 * size)
        mask |= 0xA0; // right and left
    return mask;
}

DcRect CRectTracker::GetHandleRect(int handle) const
{
    const DcRect r = rect_.normalized();
    const int32_t size = GetHandleSize();
    const bool outside = (style_ & resizeOutside) != 0;
    // The left or top edge of a handle square on each side.
    const int32_t left = outside ? r.left - size : r.left;
    const int32_t right = outside ? r.right : r.right - size;
    const int32_t top = outside ? r.top - size : r.top;
    const int32_t bottom = outside ? r.bottom : r.bottom - size;
    const int32_t midX = r.left + (r.width() - size) / 2;
    const int32_t midY = r.top + (r.height() - size) / 2;
    DcPoint at{};
    switch (handle) {
    case hitTopLeft: at = {left, top}; break;
    case hitTopRight: at = {right, top}; break;
    case hitBottomRight: at = {right, bottom}; break;
    case hitBottomLeft: at = {left, bottom}; break;
    case hitTop: at = {midX, top}; break;
    case hitRight: at = {right, midY}; break;
    case hitBottom: at = {midX, bottom}; break;
    case hitLeft: at = {left, midY}; break;
    default: return {};
    }
    return {at.x, at.y, at.x + size, at.y + size};
}

DcRect CRectTracker::GetTrueRect() const
{
    const DcRect r = rect_.normalized();
    if (!(style_ & resizeOutside))
        return r;
    const int32_t size = GetHandleSize();
    return r.inflated(size, size);
}

int CRectTracker::HitTest(DcPoint point) const
{
    if (style_ & (resizeInside | resizeOutside)) {
        const uint32_t mask = GetHandleMask();
        // Corners have the lower numbers and are tried first, so where squares overlap the corner
        // wins, and a handle wins over the middle.
        for (int handle = hitTopLeft; handle <= hitLeft; ++handle)
            if ((mask & (1u << handle)) && contains(GetHandleRect(handle), point))
                return handle;
    }
    // The outline counts as the rectangle's, so that one without width or
    // height can still be moved.
    DcRect r = rect_.normalized();
    if (style_ & (solidLine | dottedLine))
        r = r.inflated(1, 1);
    return contains(r, point) ? hitMiddle : hitNothing;
}

bool CRectTracker::BeginTrack(int handle, DcPoint point, DeviceContext* dc)
{
    (void)dc;
    if (handle < hitNothing || handle > hitMiddle)
        return false;
    if (handle == hitNothing) {
        rect_ = {point.x, point.y, point.x, point.y};
        handle = hitBottomRight;
    }
    // Put in order before the edges are remembered, so that a left handle holds the left edge and
    // EndTrack compares like with like.
    rect_ = rect_.normalized();
    tracking_ = true;
    dragged_ = false;
    drawn_ = false;
    handle_ = handle;
    start_ = rect_;
    pressed_ = point;
    return true;
}

void CRectTracker::TrackTo(DcPoint point, DeviceContext* dc)
{
    if (!tracking_)
        return;
    const int32_t dx = point.x - pressed_.x, dy = point.y - pressed_.y;
    if (dx != 0 || dy != 0)
        dragged_ = true;
    // Starts from the remembered rectangle, so travel and corrections do not add up: a press at 10
    // followed by moves to 15 and 30 shifts by 20 in all, not 25.
    DcRect r = start_;
    const int h = handle_;
    if (h == hitMiddle) {
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    } else {
        if (h == hitTopLeft || h == hitBottomLeft || h == hitLeft)
            r.left += dx;
        if (h == hitTopRight || h == hitBottomRight || h == hitRight)
            r.right += dx;
        if (h == hitTopLeft || h == hitTopRight || h == hitTop)
            r.top += dy;
        if (h == hitBottomLeft || h == hitBottomRight || h == hitBottom)
            r.bottom += dy;
    }
    AdjustRect(h, r);
    if (drawn_ && r == band_)
        return;
    if (dc && drawn_)
        DrawTrackerRect(band_, *dc, true);
    const DcRect old = rect_;
    rect_ = r;
    OnChangedRect(old);
    band_ = r;
    // Without a device context no band was drawn, so the next call must not try to erase one.
    drawn_ = dc != nullptr;
    if (dc)
        DrawTrackerRect(band_, *dc, false);
}

bool CRectTracker::EndTrack(DcPoint point, DeviceContext* dc)
{
    if (!tracking_)
        return false;
    TrackTo(point, dc);
    if (dc && drawn_)
        DrawTrackerRect(band_, *dc, true);
    drawn_ = false;
    tracking_ = false;
    rect_ = rect_.normalized();
    return rect_ != start_;
}

void CRectTracker::CancelTrack(DeviceContext* dc)
{
    if (!tracking_)
        return;
    if (dc && drawn_)
        DrawTrackerRect(band_, *dc, true);
    drawn_ = false;
    tracking_ = false;
    // OnChangedRect is not called for this return, so a derived class does not learn of it there.
    rect_ = start_;
}

void CRectTracker::DrawTrackerRect(const DcRect& rect, DeviceContext& dc, bool)
{
    const DcRect r = rect.normalized();
    const Pen pen = dc.selectPen({PenStyle::Dot, 0, rgb(0, 0, 0)});
    const Brush brush = dc.selectBrush(Brush::null());
    const Rop2 rop = dc.setRop2(Rop2::NotXorPen);
    (void)dc.rectangle(r.left, r.top, r.right + 1, r.bottom + 1);
    (void)dc.setRop2(rop);
    (void)dc.selectBrush(brush);
    (void)dc.selectPen(pen);
}

void CRectTracker::AdjustRect(int, DcRect&) {}
