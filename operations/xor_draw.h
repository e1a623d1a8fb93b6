// Ghost drawing: the rubber bands that operations draw straight onto a
// client context of the view and take away again by drawing the same
// figure a second time.
//
//   DrawLineRop            a segment
//   DrawRectRop            a rectangle's outline as one closed polyline
//   DrawPolylineRop        a polyline
//   DrawEllipseArcRop      an elliptic arc in 5° chords
//   DrawXorDimensionShape  the ghost of a dimension being placed
//   RubberBandPen, GripPen the pens of the colour table's highlight entry
//
// Each primitive selects the pen and mix mode it is given, draws in the
// context's logical units and puts the previous pen and mix mode back.
// A ghost vanishes on its second drawing only with a mix mode that is its
// own inverse: XorPen (entity outlines) and NotXorPen (rubber bands); a
// pixel that one drawing covers twice simply cancels out within it. Copy
// modes (the grip boxes) are never erased this way.
//
// Pixel rules are the device context's: a line covers its first point and
// not its last, a polyline every vertex but its last.
#pragma once

#include <cstdint>
#include <span>

#include "geometry/dvt2d.h"
#include "platform/dc.h"

// Colour-table entry of the highlight and rubber-band colour.
inline constexpr int kEntryRubberBand = 301;

// Dotted, cosmetic, in the rubber-band colour.
Pen RubberBandPen();
// Solid, cosmetic, in the rubber-band colour.
Pen GripPen();

void DrawLineRop(DeviceContext& dc, DcPoint a, DcPoint b, Rop2 rop, const Pen& pen);
// The closed polyline a, (b.x, a.y), b, (a.x, b.y), a.
void DrawRectRop(DeviceContext& dc, DcPoint a, DcPoint b, Rop2 rop, const Pen& pen);
void DrawPolylineRop(DeviceContext& dc, std::span<const DcPoint> points, Rop2 rop, const Pen& pen);
// The arc of the ellipse about `centre` with radii rx and ry (logical
// units) turned by `rotation` (radians, y down), from the parametric angle
// of `start` through increasing angles to that of `end`; equal angles give
// the whole ellipse. Vertices are truncated toward zero.
void DrawEllipseArcRop(DeviceContext& dc, tagDVT2D centre, tagDVT2D start, tagDVT2D end, double rx,
                       double ry, double rotation, Rop2 rop, const Pen& pen);
// The ghost of dimension shape `type` at input `stage` through p0 … p3
// with NotXorPen: the base p0 → p1, continued to p2 (and p3) where the
// shape's stage shows them; nothing for the shapes without a ghost.
void DrawXorDimensionShape(DeviceContext& dc, int32_t type, int32_t stage, const DcPoint p[4],
                           const Pen& pen);
