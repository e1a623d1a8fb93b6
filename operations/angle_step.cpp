/*
 * Turns points onto the angle step while Ctrl is held and brings the mouse cursor after them;
 * nearness is judged in device pixels, so a drawing point goes through the view first.
 */
#include "operations/angle_step.h"

#include "geometry/angles.h"
#include "operations/operate.h"

bool CtrlHeld(uint32_t flags)
{
    return (flags & MK_CONTROL) != 0;
}

tagDVT2D AngleStepped(uint32_t flags, tagDVT2D anchor, tagDVT2D p)
{
    if (CtrlHeld(flags) && (p.x != anchor.x || p.y != anchor.y))
        SnapPointToAngleStep(anchor, p);
    return p;
}

bool FarFromCursor(DcPoint p, DcPoint cursor)
{
    // Each axis is tested alone, and exactly 5 still counts as near: an offset of (5, 5) gives
    // false, (6, 0) true.
    return p.x - cursor.x > kStepWarpPixels || cursor.x - p.x > kStepWarpPixels ||
           p.y - cursor.y > kStepWarpPixels || cursor.y - p.y > kStepWarpPixels;
}

bool FarFromCursor(const CFsView* view, tagDVT2D p, DcPoint cursor)
{
    if (!view)
        return false;
    DcPoint device;
    view->DrawingToDevice(p, device);
    return FarFromCursor(device, cursor);
}

void PullCursorTo(CFsView* view, tagDVT2D p, DcPoint cursor)
{
    if (!view || !FarFromCursor(view, p, cursor))
        return;
    DcPoint device;
    view->DrawingToDevice(p, device);
    WarpCursor(view->Window(), device);
}
