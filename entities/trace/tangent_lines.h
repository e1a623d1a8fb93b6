// Common tangent lines of two whole elements (lines, construction lines,
// arcs, circles, ellipses, elliptic arcs, splines).
//
//   CommonTangentLines      the tangent touching both elements nearest to
//                           the picks, by alternating tangent-point
//                           searches: from each touching point the other
//                           element's point whose tangent runs along the
//                           chord between them
//   TangentAtTouchingPoint  where two conics touch, the common tangent there
#pragma once

#include "geometry/dvt2d.h"

class CKRsVt;

// 2 and the touching points (on E1, then on E2), or 0.
int CommonTangentLines(tagDVT2D k1, tagDVT2D k2, const CKRsVt& e1, const CKRsVt& e2,
                       tagDVT2D out[2]);
// 1 and the touching point with a second point of the common tangent, or 0.
int TangentAtTouchingPoint(const CKRsVt& e1, const CKRsVt& e2, tagDVT2D out[2]);
