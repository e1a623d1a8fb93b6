// Vectors and angles on sheet points.
//
//   PointDistance, VectorLength     lengths by the distance rule below
//   NormalizeVector, UnitVectorBetween, RotateVector, TurnOf, Turned
//   LineAngle                       direction of a line in [0, 2π)
//   SweepAngle                      counter-clockwise sweep about a centre
//   Cos10Deg, Sin10Deg, Sin45Deg    fixed sines of the terminator shapes
//
// Conventions of the plane geometry files (vectors.h, lines.h, boxes.h,
// corners.h, ellipses.h): the sheet is x right, y up, so counter-clockwise
// means increasing atan2 (it looks clockwise on the y-down screen).
// Functions return 1 (or a count) on success and 0 when there is no result;
// outputs are untouched when a function gives up before computing them.
// Nothing here allocates.
// Lengths use the distance rule: 0 when both coordinate differences are
// below 1e-200, else sqrt(dx² + dy²).
#pragma once

#include "geometry/dvt2d.h"

// Fixed sines and cosines of the terminator shapes.
extern const double Cos10Deg;
extern const double Sin10Deg;
extern const double Sin45Deg;

double PointDistance(tagDVT2D p, tagDVT2D q);
double VectorLength(tagDVT2D v);

tagDVT2D NormalizeVector(tagDVT2D v);
tagDVT2D UnitVectorBetween(tagDVT2D p, tagDVT2D q);
tagDVT2D RotateVector(tagDVT2D v, double angle);
// The same turn worked out once for many vectors: Turned(v, TurnOf(a)) is
// RotateVector(v, a) to the last bit.
struct VectorTurn {
    double c = 1, s = 0;
    int quarter = 0; // exact quarter turns: 1 counter-clockwise, -1 clockwise
};
VectorTurn TurnOf(double angle);
tagDVT2D Turned(tagDVT2D v, const VectorTurn& turn);
double LineAngle(tagDVT2D p, tagDVT2D q);
double SweepAngle(tagDVT2D c, tagDVT2D s, tagDVT2D e);
