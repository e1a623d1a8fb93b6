// Intersection points of two vector entities, for every pair of the curve
// kinds: line, arc, circle, polyline, ellipse, elliptic arc, spline and
// construction line.
//
//   GetEntityIntersections   the entry point: a spline on either side goes
//                            first to IntersectNurbsCurve; a polyline as
//                            second operand is walked segment by segment
//   IntersectEntities, IntersectCurveEntities    the dispatcher
//   IntersectEntityPolyline
//   IntersectLineLine, IntersectLineArc, IntersectArcArc,
//   IntersectLineEllipticArc, IntersectArcEllipticArc,
//   IntersectEllipticArcs                        the pair routines
//
// The dispatcher turns a construction line into a line, a circle into a
// whole arc (start = end = (cx + r, cy), flag 1) and an ellipse into a
// whole elliptic arc, so every pair meets one of six routines; the line
// comes first in the line pairs and the circular arc in the mixed pairs.
// bounded ≠ 0 keeps only points on both entities (segments, arc ranges);
// 0 intersects the carriers. Results are appended; counts are unbounded
// (no fixed buffer).
#pragma once

#include <vector>

#include "geometry/dvt2d.h"

class CKRsVt;
class CKRVLine;
class CKRVArc;
class CKRVEarc;
class CKRVPolyLine;

using MxPoints = std::vector<tagDVT2D>;

int GetEntityIntersections(const CKRsVt& a, const CKRsVt& b, CKTVt2Ds& out, int bounded);
int IntersectEntities(const CKRsVt& a, const CKRsVt& b, MxPoints& out, int bounded);
int IntersectCurveEntities(const CKRsVt& a, const CKRsVt& b, MxPoints& out, int bounded);
int IntersectEntityPolyline(const CKRsVt& a, const CKRVPolyLine& b, MxPoints& out, int bounded);

// Each returns 1 when it appended at least one point.
int IntersectLineLine(const CKRVLine& a, const CKRVLine& b, MxPoints& out, int bounded);
int IntersectLineArc(const CKRVLine& l, const CKRVArc& k, MxPoints& out, int bounded);
int IntersectArcArc(const CKRVArc& a, const CKRVArc& b, MxPoints& out, int bounded);
int IntersectLineEllipticArc(const CKRVLine& l, const CKRVEarc& e, MxPoints& out, int bounded);
int IntersectArcEllipticArc(const CKRVArc& k, const CKRVEarc& e, MxPoints& out, int bounded);
// Two arcs of one ellipse give nothing, overlapping or not.
int IntersectEllipticArcs(const CKRVEarc& a, const CKRVEarc& b, MxPoints& out, int bounded);
