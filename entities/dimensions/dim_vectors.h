// Plain vector helpers the dimension layouts share.
#pragma once

#include <cmath>

#include "geometry/dvt2d.h"

namespace dimvec {

inline double Length(tagDVT2D v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Unit vector of v, (1, 0) when shorter than `floor`.
inline tagDVT2D Unit(tagDVT2D v, double floor)
{
    const double l = Length(v);
    if (l < floor)
        return {1.0, 0.0};
    return {v.x / l, v.y / l};
}

// p turned about c by `angle`, counter-clockwise.
inline tagDVT2D Turned(tagDVT2D p, tagDVT2D c, double angle)
{
    const double cs = std::cos(angle), sn = std::sin(angle);
    const tagDVT2D v = p - c;
    return {c.x + v.x * cs - v.y * sn, c.y + v.x * sn + v.y * cs};
}

} // namespace dimvec
