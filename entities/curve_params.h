// Curve parameters and sweeps shared by the plain curve kinds'
// ParamOfPoint, ParamDistance, IntersectSegment and sweep tests
// (curve_params.cpp).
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

// Sweeps. A sweep runs from lo in [0, 2π) up to hi ≥ lo, less than a turn
// beyond; an angle in [0, 2π) lies in it as itself or one turn on.

// t raised by whole turns until it reaches from. Four at the most: an
// atan2 angle needs two against any start above −π, and a non-finite t
// cannot loop.
double TurnUpTo(double t, double from);

// a or a + 2π within [lo, hi].
bool AngleInSweep(double a, double lo, double hi);

// A circular arc's end angles s (of its start) and e (of its end), taken
// in its direction (flag 0 reverses them) so that s ≤ e ≤ s + 2π. Ends
// within 1e-6 of a turn apart make a full circle: e = s + 2π, and 1.
int OrderArcAngles(int direction, double& s, double& e);
