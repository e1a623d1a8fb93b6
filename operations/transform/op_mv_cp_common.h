// What the move and copy operations share: the end of a completed
// transform, the box outlines, the drawing transform record
// and the live-preview test.
#pragma once

#include <array>
#include <cstdint>

#include "document/doc_frame.h"
#include "document/drawing_transform.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "operations/angle_step.h"
#include "operations/operate.h"
#include "operations/xor_draw.h"
#include "platform/dc.h"

namespace mvcp {

// After a completed transform: the extents read again, the Alt+Space and
// live preview switches off, every view redrawn, the document modified.
inline void FinishTransform(CFsDoc& doc)
{
    DBox extents;
    (void)doc.GetSelectionExtents(extents);
    AltSpaceSwitch = 0;
    documentFrame().UpdateAllViews(doc, 0, nullptr);
    doc.SetModifiedFlag(1);
    operationSwitches().movePreview = 0;
}

// Four corners as a closed five-point polyline with the rubber-band pen.
inline void DrawCorners(DeviceContext& dc, const CKDrawContext& v, const tagDVT2D c[4])
{
    const std::array<DcPoint, 5> outline{v.ToDevice(c[0]), v.ToDevice(c[1]), v.ToDevice(c[2]),
                                         v.ToDevice(c[3]), v.ToDevice(c[0])};
    DrawPolylineRop(dc, outline, Rop2::NotXorPen, RubberBandPen());
}

inline void DrawBox(DeviceContext& dc, const CKDrawContext& v, const DBox& b)
{
    const tagDVT2D c[4] = {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}};
    DrawCorners(dc, v, c);
}

// The drawing transform record for the document drawn where the transform
// puts it, and that drawing under the Alt+Space switch.
inline void DrawTransformed(DeviceContext& dc, const CKDrawContext& v, CFsDoc* doc,
                            tagDVT2D oldOrigin, tagDVT2D newOrigin, double scaleX, double scaleY,
                            double angle)
{
    DrawingTransform& record = drawingTransform();
    record.oldOrigin = oldOrigin;
    record.newOrigin = newOrigin;
    record.oldOriginDevice = v.ToDevice(oldOrigin);
    record.newOriginDevice = v.ToDevice(newOrigin);
    record.scaleX = scaleX;
    record.scaleY = scaleY;
    record.angle = angle;
    record.rop = Rop2::NotXorPen;
    if (AltSpaceSwitch && doc)
        doc->DrawOnDC(dc);
}

// The record back at rest: no turn, no scale.
inline void ResetTransformRecord()
{
    DrawingTransform& record = drawingTransform();
    record.angle = 0;
    record.scaleX = record.scaleY = 1.0;
}

} // namespace mvcp
