// Curve parameters shared by the plain curve kinds' ParamOfPoint,
// ParamDistance and IntersectSegment (curve_params.cpp).
#pragma once

#include "geometry/dvt2d.h"
#include "geometry/segment_intersections.h"

double Turn(double a);

double PolarAngle(tagDVT2D c, tagDVT2D q);

double LineParam(tagDVT2D s, tagDVT2D e, tagDVT2D q);

double Difference(int sense, double from, double t);

// Into [0, 2π); bounded so that a non-finite value cannot loop.
double Wrap(double d);

// Arcs: the flag decides which sense is their own; a result just below
// zero (within 1e-6) is kept as it is rather than wrapped a full turn.
double ArcDistance(int direction, int sense, double from, double t);

MxSegment Segment(tagDVT2D a, tagDVT2D b);
