// Small drawing pieces the view, the survey overlay and the operations
// share.
//
//   DrawMarkerFigure  the 21-point marker figure (the survey origin mark)
#pragma once

#include <array>

#include "platform/dc.h"

// Draws the figure through p0 … p20 (device points) with `pen` in copy
// mode: the polyline p0 … p6, the segments p7–p8 and p9–p10, the polyline
// p0, p11 … p16, the polyline p17, p18, p19 and the segment p18–p20. The
// context's pen and mix mode are left as they were.
void DrawMarkerFigure(DeviceContext& dc, const std::array<DcPoint, 21>& p, const Pen& pen);
