// Foot points and tangent points on whole curve elements: lines and
// construction lines (infinite), arcs and circles (the whole circle),
// ellipses and elliptic arcs (the whole ellipse), splines.
//
//   NearFootOnCurve, FarFootOnCurve   the element's point on the normal
//                     through A, near or far, chosen by a hint B
//   PerpendicularFeetOnEllipse        both feet of an ellipse
//   TangentPointsFromPoint, TangentPointFromStart
//                     where a line from a point touches a conic element
//   NurbsFootPoint    where a line from a point touches a spline
//
// The tangent searches iterate a fixed point: from A = Q + 1000·turn90(P − Q)
// far out along the normal of the chord, the foot on the element is the
// point whose normal is perpendicular to P − Q; repeated, Q settles where
// the line from P touches. turn90(x, y) = (−y, x).
#pragma once

#include <optional>
#include <vector>

#include "geometry/dvt2d.h"

class CKRsVt;
class CKRVNurbs;

// F and p (the distance from A to F) written by kind; returns |B − F|, or
// 0 for straight elements and kinds without a curve.
double NearFootOnCurve(const CKRsVt& e, tagDVT2D a, tagDVT2D b, tagDVT2D& foot, double& dist);
double FarFootOnCurve(const CKRsVt& e, tagDVT2D a, tagDVT2D b, tagDVT2D& foot, double& dist);
// The near/far choice of the constructions: of the near and the far foot
// from a point, the one whose returned distance is smaller (the near one
// only when strictly smaller) is kept for every later step on the element.
struct FootChoice {
    int far = 0;
    tagDVT2D Choose(const CKRsVt& e, tagDVT2D a, tagDVT2D hint);
    // The chosen kind of foot; returns 0 when a spline's search failed.
    int Next(const CKRsVt& e, tagDVT2D a, tagDVT2D hint, tagDVT2D& foot) const;
};

// The near foot, then the far foot; none for an element that is not a
// circle, an ellipse or an arc of one.
std::vector<tagDVT2D> PerpendicularFeetOnEllipse(tagDVT2D a, tagDVT2D b, const CKRsVt& ellipse);
// The tangent point of a line from P, or a second point of the tangent at
// P when P lies on the element; none when the search fails.
std::optional<tagDVT2D> TangentPointsFromPoint(tagDVT2D p, tagDVT2D pick, const CKRsVt& e);
[[nodiscard]] int TangentPointFromStart(tagDVT2D t, tagDVT2D start, const CKRsVt& e, tagDVT2D& out);
// As TangentPointsFromPoint, for a spline.
std::optional<tagDVT2D> NurbsFootPoint(tagDVT2D p, tagDVT2D pick, const CKRVNurbs& curve);
