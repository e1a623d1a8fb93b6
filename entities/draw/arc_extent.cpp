#include "entities/draw/arc_extent.h"

#include <algorithm>
#include <cmath>

#include "entities/arc.h"
#include "entities/curve_params.h"
#include "entities/earc.h"
#include "platform/math_constants.h"

namespace {

// Integrator context: one integration at a time on the interface thread.
struct Integrand {
    double (*f)(double, const EllipseSpeedParams&) = EllipseSpeed;
    EllipseSpeedParams params;
    long evaluations = 0;
} g_integrand;

// Quadrant of a point relative to the centre, counter-clockwise from +x;
// -1 for the centre itself.
int Quadrant(tagDVT2D p)
{
    if (p.y > 0)
        return p.x > 0 ? 0 : 1;
    if (p.y < 0)
        return p.x < 0 ? 2 : 3;
    if (p.x > 0)
        return 0;
    if (p.x < 0)
        return 2;
    return -1;
}

} // namespace

void ArcBoundingBox(const CKRVArc& arc, DBox& box)
{
    const tagDVT2D c = arc.centre;
    const double r = arc.radius;
    if (r < 1e-200) {
        box = {c.x, c.y, c.x, c.y};
        return;
    }
    if (std::fabs(arc.start.x - arc.end.x) < 1e-6 && std::fabs(arc.start.y - arc.end.y) < 1e-6) {
        box = {c.x - r, c.y - r, c.x + r, c.y + r};
        return;
    }
    box = {arc.start.x, arc.start.y, arc.start.x, arc.start.y};
    box.Add(arc.end);
    const tagDVT2D f = (arc.direction ? arc.start : arc.end) - c;
    const tagDVT2D t = (arc.direction ? arc.end : arc.start) - c;
    int qf = Quadrant(f), qt = Quadrant(t);
    if (qf < 0 || qt < 0)
        return;
    if (qt < qf) {
        qt += 4;
    } else if (qt == qf) {
        bool after = (qf == 0 || qf == 3) ? t.y > f.y : t.y < f.y;
        if (!after)
            qt += 4;
    }
    for (int k = qf + 1; k <= qt && k <= 7; ++k) {
        switch (k) {
        case 1:
        case 5: box.maxY = c.y + r; break;
        case 2:
        case 6: box.minX = c.x - r; break;
        case 3:
        case 7: box.minY = c.y - r; break;
        case 4: box.maxX = c.x + r; break;
        }
    }
}

void EllipticArcBoundingBox(const CKRVEarc& arc, DBox& box)
{
    box = {arc.start.x, arc.start.y, arc.start.x, arc.start.y};
    box.Add(arc.end);
    double lo, hi;
    arc.Sweep(lo, hi);
    const double c = std::cos(arc.rot), s = std::sin(arc.rot);
    const double A = arc.a, B = arc.b;
    const double extremes[4] = {std::atan2(B * s, -A * c), std::atan2(-B * s, A * c),
                                std::atan2(B * c, A * s), std::atan2(-B * c, -A * s)};
    for (double t : extremes) {
        t = TurnUpTo(t, lo);
        if (t < hi)
            box.Add(arc.PointAt(t));
    }
}

double EllipseSpeed(double t, const EllipseSpeedParams& p)
{
    return std::hypot(p.a * std::sin(t), p.b * std::cos(t));
}

double NewtonCotes9(double a, double b)
{
    static constexpr double kW[9] = {989, 5888, -928, 10496, -4540, 10496, -928, 5888, 989};
    const double h = (b - a) * 0.125;
    double sum = 0.0;
    for (int i = 0; i < 9; ++i)
        sum += kW[i] * g_integrand.f(a + i * h, g_integrand.params);
    g_integrand.evaluations += 9;
    return sum * (4.0 / 14175.0) * h;
}

double IntegrateAdaptive(double a, double b, double tol, double whole, int depth)
{
    // A non-finite estimate can never meet the tolerance.
    if (!std::isfinite(whole))
        return whole;
    const double m = (a + b) * 0.5;
    const double left = NewtonCotes9(a, m), right = NewtonCotes9(m, b);
    // The absolute tolerance cannot be met below the rounding of the sums
    // themselves (ellipses of kilometres in millimetres): there the
    // estimate is taken at thirteen significant digits. Past the depth
    // bound an interval is a 2^-40 part of its arc and is taken as it is.
    if (std::fabs(left + right - whole) <= std::max(tol, std::fabs(whole) * 1e-13) ||
        depth >= kMaxIntegrationDepth)
        return left + right;
    return IntegrateAdaptive(a, m, tol / 2, left, depth + 1) +
           IntegrateAdaptive(m, b, tol / 2, right, depth + 1);
}

void InstallIntegrand(double (*f)(double, const EllipseSpeedParams&),
                      const EllipseSpeedParams& params)
{
    g_integrand.f = f;
    g_integrand.params = params;
    g_integrand.evaluations = 1;
}

long IntegrandEvaluations()
{
    return g_integrand.evaluations;
}

double EllipticArcLength(const CKRVEarc& arc)
{
    InstallIntegrand(EllipseSpeed, {arc.centre, arc.a, arc.b});
    if (arc.start == arc.end)
        return 4 * std::fabs(IntegrateAdaptive(0, kPi / 2, 1e-6, NewtonCotes9(0, kPi / 2)));
    double lo, hi;
    arc.Sweep(lo, hi);
    return std::fabs(IntegrateAdaptive(lo, hi, 1e-6, NewtonCotes9(lo, hi)));
}
