// An independent reading of a free curve's spline data: the naive
// Cox–de Boor recursion over its knots, control points and weights, and
// the distance from a point to the curve found by sampling and a golden-
// section refinement. Slow and plain, for tests only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "geometry/nurbs.h"

namespace nurbs_model {

inline double Basis(const std::vector<double>& U, size_t i, int k, double u)
{
    if (k == 0)
        return U[i] <= u && u < U[i + 1] ? 1.0 : 0.0;
    double left = 0, right = 0;
    if (const double d = U[i + size_t(k)] - U[i]; d != 0)
        left = (u - U[i]) / d * Basis(U, i, k - 1, u);
    if (const double d = U[i + size_t(k) + 1] - U[i + 1]; d != 0)
        right = (U[i + size_t(k) + 1] - u) / d * Basis(U, i + 1, k - 1, u);
    return left + right;
}

// The curve's parameter domain [U[p], U[n]].
inline void Domain(const tagRVSPLINE& c, double& lo, double& hi)
{
    lo = c.knots[c.degree];
    hi = c.knots[c.controlPoints.size()];
}

inline tagDVT2D Point(const tagRVSPLINE& c, double u)
{
    double lo, hi;
    Domain(c, lo, hi);
    // The last span is half open: its end is reached from just inside.
    u = std::min(u, hi - (hi - lo) * 1e-13);
    double x = 0, y = 0, w = 0;
    for (size_t i = 0; i < c.controlPoints.size(); ++i) {
        const double n = Basis(c.knots, i, c.degree, u);
        const double wi = c.weights.empty() ? 1.0 : c.weights[i];
        x += n * wi * c.controlPoints[i].x;
        y += n * wi * c.controlPoints[i].y;
        w += n * wi;
    }
    return {x / w, y / w};
}

inline double Distance(const tagRVSPLINE& c, tagDVT2D p)
{
    double lo, hi;
    Domain(c, lo, hi);
    const auto d = [&](double u) {
        const tagDVT2D q = Point(c, u);
        return std::hypot(q.x - p.x, q.y - p.y);
    };
    constexpr int kSamples = 4000;
    const double step = (hi - lo) / kSamples;
    double best = std::numeric_limits<double>::max(), at = lo;
    for (int k = 0; k <= kSamples; ++k)
        if (const double v = d(lo + k * step); v < best) {
            best = v;
            at = lo + k * step;
        }
    double a = std::max(lo, at - step), b = std::min(hi, at + step);
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int k = 0; k < 100; ++k) {
        const double m1 = b - g * (b - a), m2 = a + g * (b - a);
        if (d(m1) < d(m2))
            b = m2;
        else
            a = m1;
    }
    return std::min(best, d((a + b) / 2));
}

} // namespace nurbs_model
