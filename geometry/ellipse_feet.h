// Feet of the normals of an ellipse through a point.
//
//   EllipseFootPoint   the foot nearest to (mode 0) or farthest from
//                      (mode 1) a hint, among the points where the
//                      ellipse's normal passes through A
//
// The feet solve K²x⁴ + 2Kux³ + (u² + (b²v² − D²)/a²)x² − 2Dux − a²u² = 0
// in the ellipse's frame, (u, v) = A, D = b² − a², K = b²/a² − 1, with
// y = b²xv/(xD + a²u); near the axes closed forms take over.
#pragma once

#include "geometry/dvt2d.h"
#include "geometry/ellipses.h"

// Returns |A − F|. `start` is the foot for a circle seen from its centre.
double EllipseFootPoint(const MxEllipse& e, tagDVT2D start, tagDVT2D a, tagDVT2D hint, tagDVT2D& foot, int mode);
