// Plane geometry primitives on sheet points.
//
//   Vectors and angles   NormalizeVector, UnitVectorBetween, RotateVector,
//                        LineAngle, AngleOfPointFrom, SweepAngle
//   Lines and segments   IntersectLines, IntersectSegments, DistanceToSegment,
//                        DistanceToLine, ProjectPointOnLine, PointBeforeEnd,
//                        PointTowardAtDistance, PerpendicularOffsetPoint,
//                        FindCommonEndPoint, IsPointOnSegment
//   Boxes and clipping   CalcPointsBox, ExtendBoxByPoints, IsPointInBox,
//                        ClipSegmentToRect
//   Circles and corners  IntersectLineCircle, CircleTangentPoints,
//                        FilletCentre, CornerLineLine, ChamferLineLine,
//                        PointTowardNearestOnSegment
//   Ellipses             SolveMonicQuadratic, IntersectLineDirEllipse,
//                        IntersectSegmentEllipse, ProjectPointOnEllipse,
//                        NearestPointOnEllipse
//
// The formulas treat the sheet as x right, y up: counter-clockwise means
// increasing atan2 (it looks clockwise on the y-down screen). Functions
// return 1 (or a count) on success and 0 when there is no result; outputs
// are untouched when a function gives up before computing them. Nothing
// here allocates. Lengths use the distance rule: 0 when both coordinate
// differences are below 1e-200, else sqrt(dx² + dy²).
#pragma once

#include <cstdint>

#include "geometry/dvt2d.h"

// Fixed sines and cosines of the terminator shapes.
extern const double Cos10Deg;
extern const double Sin10Deg;
extern const double Sin45Deg;

// Centre, semi-axis a along the ellipse's own x axis, b along its y axis,
// and the rotation of its x axis against the sheet's.
struct MxEllipse {
    tagDVT2D c;
    double a = 0.0;
    double b = 0.0;
    double rot = 0.0;
};

// A sheet point along an ellipse's own axes (u, w), and back.
tagDVT2D EllipseToLocal(const MxEllipse& e, tagDVT2D p);
tagDVT2D EllipseToSheet(const MxEllipse& e, tagDVT2D l);

double PointDistance(tagDVT2D p, tagDVT2D q);
double VectorLength(tagDVT2D v);

tagDVT2D NormalizeVector(tagDVT2D v);
tagDVT2D UnitVectorBetween(tagDVT2D p, tagDVT2D q);
tagDVT2D RotateVector(tagDVT2D v, double angle);
double LineAngle(tagDVT2D p, tagDVT2D q);
inline double AngleOfPointFrom(tagDVT2D base, tagDVT2D p) { return LineAngle(base, p); }
double SweepAngle(tagDVT2D c, tagDVT2D s, tagDVT2D e);

int IntersectLines(tagDVT2D a0, tagDVT2D a1, tagDVT2D b0, tagDVT2D b1, tagDVT2D& x);
int IntersectSegments(tagDVT2D p0, tagDVT2D p1, tagDVT2D q0, tagDVT2D q1, tagDVT2D& x);
double DistanceToSegment(tagDVT2D a, tagDVT2D b, tagDVT2D p, tagDVT2D& nearest);
double DistanceToLine(tagDVT2D a, tagDVT2D b, tagDVT2D p, tagDVT2D& foot);
int ProjectPointOnLine(tagDVT2D p, tagDVT2D a, tagDVT2D b, tagDVT2D& foot);
double PointBeforeEnd(tagDVT2D a, tagDVT2D b, double d, tagDVT2D& x);
int PointTowardAtDistance(tagDVT2D target, tagDVT2D start, double d, tagDVT2D& out);
tagDVT2D PerpendicularOffsetPoint(tagDVT2D a, tagDVT2D b, double d);
int FindCommonEndPoint(tagDVT2D a0, tagDVT2D a1, tagDVT2D b0, tagDVT2D b1, tagDVT2D& common);
int IsPointOnSegment(tagDVT2D a, tagDVT2D b, tagDVT2D p);

void CalcPointsBox(int n, const tagDVT2D* pts, DBox& box);
void ExtendBoxByPoints(DBox& box, int n, const tagDVT2D* pts);
int IsPointInBox(const DBox& box, tagDVT2D p, double tol);
// Clips A B in place to the device rectangle; 17 when something lies
// strictly inside, 0 otherwise.
int ClipSegmentToRect(int32_t left, int32_t top, int32_t right, int32_t bottom, tagDVT2D& a, tagDVT2D& b);

int IntersectLineCircle(tagDVT2D a, tagDVT2D b, tagDVT2D c, double r, tagDVT2D& x1, tagDVT2D& x2);
int CircleTangentPoints(tagDVT2D c, double r, tagDVT2D p, tagDVT2D& t1, tagDVT2D& t2);
int FilletCentre(tagDVT2D p1, tagDVT2D p2, tagDVT2D q1, tagDVT2D q2, double r, tagDVT2D& centre);
int CornerLineLine(tagDVT2D a0, tagDVT2D a1, tagDVT2D b0, tagDVT2D b1, double r,
                   tagDVT2D& k, tagDVT2D& o, tagDVT2D& t1, tagDVT2D& t2);
int ChamferLineLine(tagDVT2D a0, tagDVT2D a1, tagDVT2D b0, tagDVT2D b1, double d,
                    tagDVT2D& k, tagDVT2D& d1, tagDVT2D& d2);
tagDVT2D PointTowardNearestOnSegment(tagDVT2D a, tagDVT2D b, tagDVT2D k, tagDVT2D f, double d);

// Real roots of t² + a·t + b appended at roots[count]; count advances.
void SolveMonicQuadratic(double a, double b, double* roots, uint16_t& count);
int IntersectLineDirEllipse(tagDVT2D p0, tagDVT2D u, const MxEllipse& e, tagDVT2D out[2]);
int IntersectSegmentEllipse(tagDVT2D s0, tagDVT2D s1, const MxEllipse& e, tagDVT2D out[2]);
int ProjectPointOnEllipse(tagDVT2D p, const MxEllipse& e, tagDVT2D& out);
// Foot of the perpendicular from q nearest to q; g is a point of the
// ellipse used when there is no answer. Returns |q - n|.
double NearestPointOnEllipse(const MxEllipse& e, tagDVT2D g, tagDVT2D q, tagDVT2D& n);
