/*
 * Keeps a selection's box in millimetres while a rectangle in device units is dragged, and draws
 * the selection as a ghost that follows it. Start and Reset set the box, AdjustRect derives a new
 * box from each dragged rectangle, and PlaceOnView converts the box back to device units, so the
 * millimetre box stays the master. DrawTrackerRect remembers the last rectangle and scale, because
 * erasing a ghost means drawing it again in the same place. Draw paints the frame and handles from
 * rect_ and the style bits.
 */
#include "operations/transform/k_rect_tracker.h"

#include <cmath>

#include "document/drawing_transform.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "environment/option_values.h"

namespace {

constexpr int kTrackerColour = 2; // the colour table's entry

Color trackerColour()
{
    return Options().PenColorTable[kTrackerColour];
}

} // namespace

void CKRectTracker::Start(CFsView* trackView, const DBox& selection)
{
    view = trackView;
    const double width = selection.maxX - selection.minX;
    // Height over width: a box 40 wide and 30 high gives 0.75. A box without width gets 0 instead
    // of a division by zero.
    aspectRatio = width > 0 ? (selection.maxY - selection.minY) / width : 0;
    moving = 0;
    Reset(selection);
}

// aspectRatio stays as Start computed it. The view must be set beforehand for the device rectangle
// to be updated.
void CKRectTracker::Reset(const DBox& selection)
{
    start = box = selection;
    anchor = {selection.minX, selection.minY};
    PlaceOnView();
}

void CKRectTracker::PlaceOnView()
{
    if (view)
        view->DrawingRectToDevice(box.minX, box.minY, box.maxX, box.maxY, rect_);
}

void CKRectTracker::AdjustRect(int handle, DcRect& rect)
{
    if (!view)
        return;
    const double scale = view->Context().scaleX;
    // Written as a negation so that a NaN scale is turned away along with zero and negative ones,
    // before the divisions below.
    if (!(scale > 0))
        return;
    const double b = (rect.right - rect.left) / scale;
    const double a = (rect.bottom - rect.top) / scale;
    const double k = aspectRatio;
    // Without a width the box has no ratio to keep, and the top and bottom
    // handles divide by the ratio.
    const bool resizable =
        start.maxX - start.minX > 0 && ((handle != hitTop && handle != hitBottom) || k > 0);
    double& x0 = box.minX;
    double& y0 = box.minY;
    double& x1 = box.maxX;
    double& y1 = box.maxY;
    // Copies taken before any side moves; the box sides are references, so computing the centre
    // later would use a side already changed.
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    moving = 0;
    // A box that cannot keep its ratio is sent to the default case. The middle handle is let
    // through regardless, since moving needs no ratio.
    switch (resizable || handle == hitMiddle ? handle : hitNothing) {
    // At a corner only the dragged width counts. With a box from (0, 0) to (40, 30), k 0.75 and b
    // 20, the corner (40, 30) stays and the top left becomes (20, 15).
    case hitTopLeft:
        anchor = {x1, y1};
        x0 = x1 - b;
        y0 = y1 - b * k;
        break;
    case hitTopRight:
        anchor = {x0, y1};
        x1 = x0 + b;
        y0 = y1 - b * k;
        break;
    case hitBottomRight:
        anchor = {x0, y0};
        x1 = x0 + b;
        y1 = y0 + b * k;
        break;
    case hitBottomLeft:
        anchor = {x1, y0};
        x0 = x1 - b;
        y1 = y0 + b * k;
        break;
    // Here the height leads. For the same box, a 15 gives a half width of 15 / 1.5 = 10, so x runs
    // from 10 to 30 around the centre 20 and y0 becomes 15.
    case hitTop:
        anchor = {cx, y1};
        y0 = y1 - a;
        x0 = cx - a / (2 * k);
        x1 = cx + a / (2 * k);
        break;
    case hitRight:
        anchor = {x0, cy};
        x1 = x0 + b;
        y0 = cy - b * k / 2;
        y1 = cy + b * k / 2;
        break;
    case hitBottom:
        anchor = {cx, y0};
        y1 = y0 + a;
        x0 = cx - a / (2 * k);
        x1 = cx + a / (2 * k);
        break;
    case hitLeft:
        anchor = {x1, cy};
        x0 = x1 - b;
        y0 = cy - b * k / 2;
        y1 = cy + b * k / 2;
        break;
    // Only the rectangle's top left is converted and both corners shift by the same amount, so
    // rounding in its right and bottom cannot change the box's size.
    case hitMiddle: {
        moving = 1;
        tagDVT2D topLeft{};
        view->DeviceToDrawing({rect.left, rect.top}, topLeft);
        const double dx = topLeft.x - x0, dy = topLeft.y - y0;
        x0 += dx;
        x1 += dx;
        y0 += dy;
        y1 += dy;
        break;
    }
    default: break; // nothing to resize: the box stays
    }
    PlaceOnView();
    rect = rect_;
}

void CKRectTracker::DrawTrackerRect(const DcRect& rect, DeviceContext& dc, bool erasing)
{
    // Kept because drawing the ghost can change both; they are put back before the base class
    // draws its rectangle.
    const Pen pen = dc.pen();
    const Rop2 rop = dc.rop2();
    if (view) {
        CFsDoc& doc = view->Document();
        DBox extents;
        // When the selection reports no extents, the previous start box is kept.
        if (doc.GetSelectionExtents(extents))
            start = extents;
        const CKDrawContext& ctx = view->Context();
        DrawingTransform& ghost = drawingTransform();
        ghost.oldOrigin = {start.minX, start.minY};
        // NotXorPen drawing is undone by repeating it, so erasing aims at the rectangle of the
        // last ghost, not at the new one passed in.
        const DcRect& target = erasing ? lastDrawn_ : rect;
        const DcPoint targetLogical = dc.deviceToLogical({target.left, target.top});
        ghost.newOriginDevice = targetLogical;
        view->DeviceToDrawing({target.left, target.top}, ghost.newOrigin);
        const double startWidth = start.maxX - start.minX;
        // A rectangle 120 units wide at scale 2 is 60 mm; over a start width of 40 mm the ghost is
        // drawn at 1.5. While erasing, this scale is not derived from rect, which may already be
        // the next rectangle.
        if (!erasing)
            ghostScale_ = startWidth > 0 && ctx.scaleX > 0
                              ? std::abs(rect.right - rect.left) / ctx.scaleX / startWidth
                              : 1;
        if (moving)
            ghostScale_ = 1;
        ghost.scaleX = ghost.scaleY = ghostScale_;
        ghost.angle = 0;
        // The cast cuts off the fraction, so adding 0.5 first rounds positive values to the
        // nearest unit: 12.6 becomes 13.
        ghost.oldOriginDevice = {ctx.page.left + int32_t(ctx.scaleX * start.minX + 0.5),
                                 ctx.page.top + int32_t(ctx.scaleY * start.minY + 0.5)};
        ghost.rop = Rop2::NotXorPen;
        // Switched on just for DrawOnDC and then returned to its former value, so a switch that
        // was already on stays on.
        const int32_t switched = AltSpaceSwitch;
        AltSpaceSwitch = 1;
        doc.DrawOnDC(dc);
        AltSpaceSwitch = switched;
    }
    if (!erasing)
        lastDrawn_ = rect;
    (void)dc.selectPen(pen);
    (void)dc.setRop2(rop);
    CRectTracker::DrawTrackerRect(rect, dc, erasing);
}

void CKRectTracker::Draw(DeviceContext& dc) const
{
    // rect_ is in device units, so mapping mode and origins are reset for the drawing;
    // restoreState brings the caller's back.
    const int saved = dc.saveState();
    (void)dc.setMapMode(MapMode::Text);
    (void)dc.setViewportOrg(0, 0);
    (void)dc.setWindowOrg(0, 0);
    const DcRect r = rect_.normalized();
    const Pen pen = dc.pen();
    const Brush brush = dc.brush();
    if (style_ & (solidLine | dottedLine)) {
        (void)dc.setRop2(Rop2::CopyPen);
        (void)dc.selectBrush(Brush::null());
        (void)dc.selectPen((style_ & dottedLine) ? Pen{PenStyle::Dot, 0, trackerColour()}
                                                 : Pen::black());
        const DcRect grown = r.inflated(1, 1);
        (void)dc.rectangle(grown.left, grown.top, grown.right, grown.bottom);
    }
    const Brush shared = Brush::solid(trackerColour());
    if (style_ & hatchInside) {
        (void)dc.selectPen(Pen::null());
        (void)dc.selectBrush(shared);
        (void)dc.setBkMode(BkMode::Transparent);
        (void)dc.setRop2(Rop2::MaskNotPen);
        (void)dc.rectangle(r.left + 1, r.top + 1, r.right, r.bottom);
    }
    if (style_ & hatchedBorder) {
        (void)dc.selectBrush(shared);
        (void)dc.setBkMode(BkMode::Opaque);
        // The border is the ring between r and the true rectangle, filled as four strips. The left
        // and right ones span only the height of r, so the corners are not painted twice.
        const DcRect t = GetTrueRect();
        (void)dc.patBlt(t.left, t.top, t.width(), r.top - t.top, RasterOp::PatCopy);
        (void)dc.patBlt(t.left, r.bottom, t.width(), t.bottom - r.bottom, RasterOp::PatCopy);
        (void)dc.patBlt(t.left, r.top, r.left - t.left, r.height(), RasterOp::PatCopy);
        (void)dc.patBlt(r.right, r.top, t.right - r.right, r.height(), RasterOp::PatCopy);
    }
    if (style_ & (resizeInside | resizeOutside)) {
        // Bit n of the mask stands for handle n, so the loop depends on the handle constants from
        // hitTopLeft to hitLeft being consecutive.
        const uint32_t mask = GetHandleMask();
        for (int handle = hitTopLeft; handle <= hitLeft; ++handle)
            if (mask & (1u << handle))
                (void)dc.fillRect(GetHandleRect(handle), shared);
    }
    (void)dc.selectPen(pen);
    (void)dc.selectBrush(brush);
    (void)dc.restoreState(saved);
}
