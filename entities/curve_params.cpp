// Curve parameters and segment crossings of the plain curve kinds. Arcs
// and circles measure polar angles atan2(dy, dx) in [0, 2π); ellipses and
// elliptic arcs eccentric angles in the same range. An arc runs
// counter-clockwise in these angles when its direction flag is set.
#include "entities/curve_params.h"

#include <cmath>
#include <utility>

#include "geometry/ellipses.h"
#include "geometry/segment_intersections.h"
#include "platform/math_constants.h"

double Turn(double a)
{
    return a < 0 ? a + 2 * kPi : a;
}

double PolarAngle(tagDVT2D c, tagDVT2D q)
{
    return Turn(std::atan2(q.y - c.y, q.x - c.x));
}

double LineParam(tagDVT2D s, tagDVT2D e, tagDVT2D q)
{
    const double len2 = (e.x - s.x) * (e.x - s.x) + (e.y - s.y) * (e.y - s.y);
    if (len2 == 0.0)
        return 0.0;
    return ((q.x - s.x) * (e.x - s.x) + (q.y - s.y) * (e.y - s.y)) / len2;
}

double Difference(int sense, double from, double t)
{
    return sense == 1 ? from - t : t - from;
}

// Into [0, 2π); bounded so that a non-finite value cannot loop.
double Wrap(double d)
{
    for (int i = 0; i < 8 && d < 0; ++i)
        d += 2 * kPi;
    for (int i = 0; i < 8 && d >= 2 * kPi; ++i)
        d -= 2 * kPi;
    return d;
}

// Arcs: the flag decides which sense is their own; a result just below
// zero (within 1e-6) is kept as it is rather than wrapped a full turn.
double ArcDistance(int direction, int sense, double from, double t)
{
    const int own = direction ? sense : (sense == 0);
    double d = Difference(own, from, t);
    if (d < 0 && std::fabs(d) > 1e-6)
        for (int i = 0; i < 8 && d < 0; ++i)
            d += 2 * kPi;
    for (int i = 0; i < 8 && d >= 2 * kPi; ++i)
        d -= 2 * kPi;
    return d;
}

MxSegment Segment(tagDVT2D a, tagDVT2D b)
{
    return {a.x, a.y, b.x, b.y};
}

double TurnUpTo(double t, double from)
{
    for (int i = 0; i < 4 && t < from; ++i)
        t += 2 * kPi;
    return t;
}

bool AngleInSweep(double a, double lo, double hi)
{
    return (lo <= a && a <= hi) || (lo <= a + 2 * kPi && a + 2 * kPi <= hi);
}

int OrderArcAngles(int direction, double& s, double& e)
{
    if (direction == 0)
        std::swap(s, e);
    if (e < s)
        e += 2 * kPi;
    if (e - s < 1e-6) {
        e = s + 2 * kPi;
        return 1;
    }
    return 0;
}
