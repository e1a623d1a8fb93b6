// Feet of the normals of an ellipse through a point: one solver with two
// faces that differ only in how wide they draw the bands round the axes,
// the curve and the centre.
//
//   NearestPointOnEllipse  the foot nearest to the point itself (bands 1e-6)
//   EllipseFootPoint       the foot nearest to (mode 0) or farthest from
//                          (mode 1) a hint, among the points where the
//                          ellipse's normal passes through A (bands 1e-4 round
//                          the axes, 1e-5 round the curve and the centre)
//
// The feet solve K²x⁴ + 2Kux³ + (u² + (b²v² − D²)/a²)x² − 2Dux − a²u² = 0
// in the ellipse's frame, (u, v) = A, D = b² − a², K = b²/a² − 1, with
// y = b²xv/(xD + a²u), roots by SolveQuarticBairstow; near the axes closed
// forms take over. Every candidate is then polished by Newton's method on
// its eccentric angle, which brings the feet from the solver's 1e-6 to
// rounding. Without a real root the foot is the point of the ellipse on
// the ray from the centre through A.
#pragma once

#include "geometry/dvt2d.h"
#include "geometry/ellipses.h"

// Foot of the perpendicular from q nearest to q; g is a point of the
// ellipse used when there is no answer. Returns |q - n|.
double NearestPointOnEllipse(const MxEllipse& e, tagDVT2D g, tagDVT2D q, tagDVT2D& n);
// Returns |A − F|. `start` is the foot for a circle seen from its centre.
double EllipseFootPoint(const MxEllipse& e, tagDVT2D start, tagDVT2D a, tagDVT2D hint,
                        tagDVT2D& foot, int mode);
