#include "geometry/vectors.h"

#include <cmath>

#include "platform/math_constants.h"

const double Cos10Deg = std::cos(0.17453292519943295);
const double Sin10Deg = std::sin(0.17453292519943295);
const double Sin45Deg = std::sin(kPi / 4);

namespace {

constexpr double kZero = 1e-200;
constexpr double kTol = 1e-6;

} // namespace

double VectorLength(tagDVT2D v)
{
    if (std::fabs(v.x) < kZero && std::fabs(v.y) < kZero)
        return 0.0;
    return std::sqrt(v.x * v.x + v.y * v.y);
}

double PointDistance(tagDVT2D p, tagDVT2D q)
{
    return VectorLength(q - p);
}

tagDVT2D NormalizeVector(tagDVT2D v)
{
    double l = VectorLength(v);
    if (l < kZero)
        return {1.0, 0.0};
    return {v.x / l, v.y / l};
}

tagDVT2D UnitVectorBetween(tagDVT2D p, tagDVT2D q)
{
    return NormalizeVector(q - p);
}

VectorTurn TurnOf(double a)
{
    // Exact quarter turns keep axis-parallel results free of rounding.
    if (std::fabs(a - kPi / 2) < 1e-10)
        return {0, 1, 1};
    if (std::fabs(a + kPi / 2) < 1e-10)
        return {0, -1, -1};
    return {std::cos(a), std::sin(a), 0};
}

tagDVT2D Turned(tagDVT2D v, const VectorTurn& t)
{
    if (t.quarter > 0)
        return {-v.y, v.x};
    if (t.quarter < 0)
        return {v.y, -v.x};
    return {v.x * t.c - v.y * t.s, v.x * t.s + v.y * t.c};
}

tagDVT2D RotateVector(tagDVT2D v, double a)
{
    return Turned(v, TurnOf(a));
}

double LineAngle(tagDVT2D p, tagDVT2D q)
{
    double dx = q.x - p.x, dy = q.y - p.y;
    int quadrant = dx >= 0 ? (dy >= 0 ? 1 : 4) : (dy >= 0 ? 2 : 3);
    if (std::fabs(dx) <= kZero)
        return quadrant <= 2 ? kPi / 2 : 3 * kPi / 2;
    if (std::fabs(dy) <= kZero)
        return (quadrant == 2 || quadrant == 3) ? kPi : 0.0;
    double t = std::atan(std::fabs(dy / dx));
    switch (quadrant) {
    case 1: return t;
    case 2: return kPi - t;
    case 3: return kPi + t;
    default: return 2 * kPi - t;
    }
}

double SweepAngle(tagDVT2D c, tagDVT2D s, tagDVT2D e)
{
    if (s.x == e.x && s.y == e.y) // both angles would come out the same: a whole circle
        return 2 * kPi;
    double a = LineAngle(c, s), b = LineAngle(c, e);
    if (a > b)
        return b - a + 2 * kPi;
    if (std::fabs(a - b) < kTol)
        return 2 * kPi;
    return b - a;
}
