#include "geometry/ellipse_feet.h"

#include <cmath>

#include "geometry/conic_intersections.h"

namespace {

double Dist(tagDVT2D a, tagDVT2D b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Where the two faces of the solver draw their lines: the nearest point of
// the plane primitives decides at 1e-6 throughout; the feet of the tangent
// constructions take wider bands round the axes and the curve.
struct FootBands {
    double axis;    // |u| or |v| below it: A lies on that axis
    double onCurve; // |u²/a² + v²/b² − 1| below it: A lies on the ellipse
    double centre;  // A this close to the centre in x and y: no ray through it
};

constexpr FootBands kNearestBands{1e-6, 1e-6, 1e-6};
constexpr FootBands kConstructionBands{1e-4, 1e-5, 1e-5};

// A candidate foot moved onto the exact foot near it by Newton's method on
// the eccentric angle t of the point (a cos t, b sin t): the vector from
// (u, v) to it is normal to the ellipse where
//   g(t) = (b² − a²)·sin t·cos t + a·u·sin t − b·v·cos t = 0,
//   g'(t) = (b² − a²)·cos 2t + a·u·cos t + b·v·sin t.
// The quartic's roots come from a solver that stops at 1e-6 and y from a
// formula that loses digits near the axes, so a candidate can miss its foot
// by more than that; two or three steps recover the digits. A step is kept
// only while it shrinks |g| and stays within kFootStepLimit of the start,
// so a candidate never moves over to another foot. True when the result is
// a foot (g vanishes to rounding).
constexpr double kFootStepLimit = 0.05; // radians

bool PolishFoot(double a, double b, double u, double v, tagDVT2D& candidate)
{
    const double t0 = std::atan2(candidate.y / b, candidate.x / a);
    const double k = b * b - a * a;
    const auto g = [&](double t) {
        return k * std::sin(t) * std::cos(t) + a * u * std::sin(t) - b * v * std::cos(t);
    };
    double t = t0, gt = g(t);
    for (int i = 0; i < 8 && gt != 0; ++i) {
        const double slope = k * std::cos(2 * t) + a * u * std::cos(t) + b * v * std::sin(t);
        if (slope == 0)
            break;
        const double next = t - gt / slope;
        const double gNext = g(next);
        if (!(std::fabs(gNext) < std::fabs(gt)) || std::fabs(next - t0) > kFootStepLimit)
            break;
        t = next;
        gt = gNext;
    }
    candidate = {a * std::cos(t), b * std::sin(t)};
    return std::fabs(gt) <= 1e-10 * (std::fabs(k) + a * std::fabs(u) + b * std::fabs(v));
}

double FootOnEllipse(const MxEllipse& e, tagDVT2D start, tagDVT2D pa, tagDVT2D hint, tagDVT2D& foot,
                     int mode, const FootBands& bands)
{
    const double a = e.a, b = e.b;
    if (std::fabs(a - b) < 1e-6) {
        const double d = Dist(pa, e.c);
        if (d < 1e-200) {
            foot = start;
            return 0;
        }
        const tagDVT2D u = (1.0 / d) * (pa - e.c);
        foot = mode == 0 ? e.c + a * u : e.c - a * u;
        return mode == 0 ? std::fabs(d - a) : d + a;
    }
    const tagDVT2D l = EllipseToLocal(e, pa), h = EllipseToLocal(e, hint);
    const double u = l.x, v = l.y;
    if (std::fabs(v * v / (b * b) + u * u / (a * a) - 1) < bands.onCurve) {
        foot = mode == 0 ? pa : 2.0 * e.c - pa;
        return 0;
    }
    const double D = b * b - a * a, K = b * b / (a * a) - 1, s = a * a * u;
    const double c2 = u * u + (b * b * v * v - D * D) / (a * a);
    tagDVT2D cand[8]; // two per root where two feet share an x
    int n = 0;
    if (std::fabs(u) >= bands.axis && std::fabs(v) >= bands.axis) {
        const double q[5] = {1, 2 * K * u / (K * K), c2 / (K * K), -2 * D * u / (K * K),
                             -a * a * u * u / (K * K)};
        double roots[4];
        const int r = SolveQuarticBairstow(q, roots);
        if (r == 0) {
            // The point of the ellipse on the ray from the centre through A.
            tagDVT2D f = l;
            const double k = std::hypot(l.x / a, l.y / b);
            if (std::fabs(pa.x - e.c.x) < bands.centre && std::fabs(pa.y - e.c.y) < bands.centre)
                f = l;
            else if (k > 1e-200)
                f = (1.0 / k) * l;
            if (mode == 1)
                f = -1.0 * f;
            foot = EllipseToSheet(e, f);
            return 0;
        }
        if (r == 1 && std::fabs(roots[0]) < 1e-200) {
            cand[n++] = {0, b};
            cand[n++] = {0, -b};
        } else {
            for (int i = 0; i < r; ++i) {
                // Two feet can share an x, one above and one below the
                // local x axis (A near an axis), and the solver may merge
                // their roots into one; the formula's y then has no digits
                // left. Both points of the ellipse at x are taken to their
                // feet instead, the formula serving when neither gets there.
                const double x = roots[i];
                const double y = b * std::sqrt(std::fmax(0.0, 1 - x * x / (a * a)));
                const int before = n;
                for (const double side : {y, -y}) {
                    tagDVT2D f{x, side};
                    if (PolishFoot(a, b, u, v, f))
                        cand[n++] = f;
                }
                if (n == before)
                    cand[n++] = {x, b * b * x * v / (x * D + s)};
            }
        }
    } else if (std::fabs(u) < bands.axis && std::fabs(v) >= bands.axis) {
        cand[n++] = {0, h.y > 0 ? b : -b};
        if (c2 < 0) {
            const double y = b * b * v / D;
            const double x = a * std::sqrt(std::fmax(0.0, 1 - y * y / (b * b)));
            cand[n++] = {h.x > 0 ? x : -x, y};
        }
    } else if (std::fabs(u) >= bands.axis) {
        cand[n++] = {h.x > 0 ? a : -a, 0};
        const double x = -u / K;
        if (1 - x * x / (a * a) > 0) {
            const double y = b * std::sqrt(1 - x * x / (a * a));
            cand[n++] = {x, h.y > 0 ? y : -y};
        }
    } else {
        // A at the centre: the axis end nearest the hint.
        const tagDVT2D ends[4] = {{a, 0}, {-a, 0}, {0, b}, {0, -b}};
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (Dist(ends[i], h) < Dist(ends[best], h))
                best = i;
        cand[n++] = ends[best];
    }
    for (int i = 0; i < n; ++i)
        (void)PolishFoot(a, b, u, v, cand[i]); // one that is no foot stays near where it was
    int pick = 0;
    for (int i = 1; i < n; ++i) {
        const double di = Dist(cand[i], h), dp = Dist(cand[pick], h);
        if (mode == 0 ? di < dp : di > dp)
            pick = i;
    }
    foot = EllipseToSheet(e, cand[pick]);
    return Dist(l, cand[pick]);
}

} // namespace

double EllipseFootPoint(const MxEllipse& e, tagDVT2D start, tagDVT2D pa, tagDVT2D hint,
                        tagDVT2D& foot, int mode)
{
    return FootOnEllipse(e, start, pa, hint, foot, mode, kConstructionBands);
}

double NearestPointOnEllipse(const MxEllipse& e, tagDVT2D g, tagDVT2D q, tagDVT2D& n)
{
    return FootOnEllipse(e, g, q, q, n, 0, kNearestBands);
}
