// The drawing transform record: where a selection being dragged, moved or
// copied would go. The operations fill it in their feedback; while the
// Alt+Space switch is on, the document's drawing maps every point p to
// newOrigin + rotate((p − oldOrigin) × scale, angle) and draws with `rop`.
// One record and one switch for the program: the operations set both, the
// document's drawing reads them.
#pragma once

#include <cstdint>

#include "geometry/dvt2d.h"
#include "platform/dc.h"

struct DrawingTransform {
    tagDVT2D oldOrigin{}; // mm
    tagDVT2D newOrigin{};
    DcPoint oldOriginDevice{}; // the view's device pixels
    DcPoint newOriginDevice{};
    double scaleX = 1;
    double scaleY = 1;
    double angle = 0; // radians
    Rop2 rop = Rop2::CopyPen;
};

// The Alt+Space switch: while on, the document is drawn where the move or
// copy in progress puts it.
inline int32_t AltSpaceSwitch = 0;

inline DrawingTransform& drawingTransform()
{
    static DrawingTransform record;
    return record;
}
