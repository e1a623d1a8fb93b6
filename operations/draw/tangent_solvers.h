// Circles that touch picked elements, for the arc and circle input
// operations that take an element to touch.
//
//   TouchingRadiusAboutCentre   about a given centre, touching one element
//   SolveRadiusTangentPoint     given radius, through a point, one element
//   SolveTwoPointsTangent       through two points, touching one element
//   SolveTwoTangentsPoint       through a point, touching two elements
//   SolveRadiusTwoTangents      given radius, touching two elements
//   SolveThreeTangents          touching three elements
//
// Each reduces the elements to what the kernel's tangent-circle routines
// take (entities/trace/tangent_arcs.h) and calls the matching one. A
// polyline never reaches the kernel: one of its segments stands in for it,
// as a temporary line. The segments run vertex to vertex, plus last to
// first when the polyline is closed; the one used is the segment whose
// line's perpendicular foot from a point X lies nearest to a point Y (the
// first of equals). Which X and Y a routine takes is said with it.
//
// The kernel refines from the pick points K (points on the elements,
// usually where the user picked), so of several solutions the one found is
// the one reached from there.
//
// Elements accepted: lines, construction lines, arcs and circles (as whole
// circles), polylines, ellipses and elliptic arcs (whole ellipses) and
// splines. Every other kind and a null element fail. All return non-zero
// on success; on failure the outputs may be partly written.
#pragma once

#include "geometry/dvt2d.h"

class CKRsVt;

// The circle about `centre` that touches `element`: the candidate touch
// points are the feet of the element seen from the centre (the near and
// far points of a circle or ellipse, the perpendicular foot on a line or on
// every segment line of a polyline, the nearest sample of a spline); the
// one nearest `click` wins. radius = |touch − centre|, which may be 0.
int TouchingRadiusAboutCentre(tagDVT2D centre, tagDVT2D click, const CKRsVt* element,
                              double& radius, tagDVT2D& touch);
// Radius r through `through`, touching `element` near `pick`. Polyline
// segment by X = pick, Y = through.
int SolveRadiusTangentPoint(double r, tagDVT2D pick, tagDVT2D through, const CKRsVt* element,
                            tagDVT2D& centre);
// Through p0 and p1, touching `element` near `pick`. Polyline segment by
// X = p0, Y = pick.
int SolveTwoPointsTangent(tagDVT2D p0, tagDVT2D p1, tagDVT2D pick, const CKRsVt* element,
                          tagDVT2D& centre, double& radius);
// For the three below each polyline is reduced to the segment whose line
// passes nearest its own pick point (X = Y = that pick).
int SolveTwoTangentsPoint(tagDVT2D pick1, tagDVT2D pick2, tagDVT2D through, const CKRsVt* e1,
                          const CKRsVt* e2, tagDVT2D& centre, double& radius);
int SolveRadiusTwoTangents(double r, tagDVT2D pick1, tagDVT2D pick2, const CKRsVt* e1,
                           const CKRsVt* e2, tagDVT2D& centre);
int SolveThreeTangents(tagDVT2D pick1, tagDVT2D pick2, tagDVT2D pick3, const CKRsVt* e1,
                       const CKRsVt* e2, const CKRsVt* e3, tagDVT2D& centre, double& radius);
