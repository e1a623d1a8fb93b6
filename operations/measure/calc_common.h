// What the measuring operations share: the Ctrl angle step and the mouse
// cursor that follows a stepped point.
#pragma once

#include <cstdint>

#include "document/fs_view.h"
#include "geometry/angles.h"
#include "geometry/dvt2d.h"

namespace calc {

// A stepped point moves the mouse cursor when it lies further than this
// from it in x or in y.
inline constexpr int32_t kWarpPixels = 5;

inline bool CtrlHeld(uint32_t flags)
{
    return (flags & MK_CONTROL) != 0;
}

// `p` turned about `anchor` onto the angle step when Ctrl is held.
inline tagDVT2D AngleStepped(uint32_t flags, tagDVT2D anchor, tagDVT2D p)
{
    if (CtrlHeld(flags))
        SnapPointToAngleStep(anchor, p);
    return p;
}

// Whether the device point `p` lies beyond kWarpPixels of the cursor in x
// or in y.
inline bool FarFromCursor(DcPoint p, DcPoint cursor)
{
    return p.x - cursor.x > kWarpPixels || cursor.x - p.x > kWarpPixels ||
           p.y - cursor.y > kWarpPixels || cursor.y - p.y > kWarpPixels;
}

inline bool FarFromCursor(const CFsView* view, tagDVT2D p, DcPoint cursor)
{
    if (!view)
        return false;
    DcPoint device;
    view->DrawingToDevice(p, device);
    return FarFromCursor(device, cursor);
}

} // namespace calc
