#include "geometry/ellipses.h"

#include <cmath>

#include "geometry/lines.h"
#include "geometry/vectors.h"

namespace {

constexpr double kZero = 1e-200;
constexpr double kTol = 1e-6;

}  // namespace

tagDVT2D EllipseToLocal(const MxEllipse& e, tagDVT2D p)
{
    const double c = std::cos(e.rot), s = std::sin(e.rot);
    const double dx = p.x - e.c.x, dy = p.y - e.c.y;
    return {dx * c + dy * s, dy * c - dx * s};
}

tagDVT2D EllipseToSheet(const MxEllipse& e, tagDVT2D l)
{
    const double c = std::cos(e.rot), s = std::sin(e.rot);
    return {e.c.x + l.x * c - l.y * s, e.c.y + l.x * s + l.y * c};
}

void SolveMonicQuadratic(double a, double b, double* roots, uint16_t& count)
{
    if (std::fabs(a) < kTol)
        a = 0.0;
    if (std::fabs(b) < kTol)
        b = 0.0;
    double disc = a * a - 4 * b;
    if (std::fabs(disc) < kTol) {
        roots[count++] = -a / 2;
    } else if (disc > 0) {
        roots[count++] = -a / 2 + std::sqrt(disc) / 2;
        roots[count++] = -a / 2 - std::sqrt(disc) / 2;
    }
}

int IntersectLineDirEllipse(tagDVT2D p0, tagDVT2D u, const MxEllipse& el, tagDVT2D out[2])
{
    const double A = el.a, B = el.b;
    tagDVT2D dir = u, off = p0 - el.c;
    if (el.rot != 0.0) {
        dir = RotateVector(u, -el.rot);
        off = RotateVector(off, -el.rot);
    }
    const double g = dir.x, h = dir.y, e = off.x, f = off.y;
    double r = A * A * h * h + B * B * g * g;
    double t = g * f - h * e;
    double q = r - t * t;
    if (q < 0) {
        if (q > -kTol)
            q = 0;
        else
            return 0;
    }
    tagDVT2D pts[2];
    int n = 0;
    if (std::fabs(h) < kTol) {
        double s = B * B - f * f;
        if (s < -kTol) {
            n = 0;
        } else if (s < kTol) {
            pts[n++] = {0.0, f};
        } else {
            pts[n++] = {(A / B) * std::sqrt(s), f};
            pts[n++] = {-(A / B) * std::sqrt(s), f};
        }
    } else if (std::fabs(g) < kTol) {
        double s = A * A - e * e;
        if (s < -kTol) {
            n = 0;
        } else if (s < kTol) {
            pts[n++] = {e, 0.0};
        } else {
            pts[n++] = {e, (B / A) * std::sqrt(s)};
            pts[n++] = {e, -(B / A) * std::sqrt(s)};
        }
    } else {
        double m = -A * A * h * t / r;
        double k = std::sqrt(q) * A * B * g / r;
        if (std::fabs(k) < kTol) {
            pts[n++] = {m, (h * m + t) / g};
        } else {
            for (double x : {m - k, m + k})
                pts[n++] = {x, (h * x + t) / g};
        }
    }
    for (int i = 0; i < n; ++i) {
        tagDVT2D p = el.rot != 0.0 ? RotateVector(pts[i], el.rot) : pts[i];
        out[i] = p + el.c;
    }
    return n;
}

int IntersectSegmentEllipse(tagDVT2D s0, tagDVT2D s1, const MxEllipse& e, tagDVT2D out[2])
{
    double l = std::hypot(s1.x - s0.x, s1.y - s0.y);
    if (l < 1e-20)
        return 0;
    tagDVT2D pts[2];
    int n = IntersectLineDirEllipse(s0, (1.0 / l) * (s1 - s0), e, pts);
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (IsPointOnSegment(s0, s1, pts[i]))
            out[kept++] = pts[i];
    return kept;
}

int ProjectPointOnEllipse(tagDVT2D p, const MxEllipse& e, tagDVT2D& out)
{
    tagDVT2D l = EllipseToLocal(e, p);
    double len = std::hypot(l.x / e.a, l.y / e.b);
    if (len < 1e-20)
        return 0;
    out = EllipseToSheet(e, {l.x / len, l.y / len});
    return 1;
}

double NearestPointOnEllipse(const MxEllipse& e, tagDVT2D g, tagDVT2D qpt, tagDVT2D& n)
{
    const double A = e.a, B = e.b;
    if (std::fabs(A - B) < kTol) {
        double v = std::hypot(qpt.x - e.c.x, qpt.y - e.c.y);
        if (v < kZero) {
            n = g;
            return 0.0;
        }
        n = e.c + (A / v) * (qpt - e.c);
        return std::fabs(v - A);
    }
    const tagDVT2D local = EllipseToLocal(e, qpt);
    const double p = local.x, q = local.y;
    if (std::fabs(q * q / (B * B) + p * p / (A * A) - 1.0) < kTol) {
        n = qpt;
        return 0.0;
    }
    const double s = B * B - A * A;
    const double H = B * B / (A * A) - 1.0;
    const double J = (B * B * q * q + A * A * p * p - s * s) / (A * A);
    // Y of the foot for a given X.
    auto footY = [&](double x) { return x * B * B * q / (s * x + A * A * p); };

    tagDVT2D cand[4];
    int nc = 0;
    bool fallback = false;
    if (std::fabs(p) < kTol && std::fabs(q) < kTol) {
        cand[nc++] = {A, 0};
        cand[nc++] = {-A, 0};
        cand[nc++] = {0, B};
        cand[nc++] = {0, -B};
    } else if (std::fabs(p) < kTol) {
        cand[nc++] = {0, q > 0 ? B : -B};
        if (J < 0) {
            double x = std::sqrt(-J) / std::fabs(H);
            if (!(p > 0))
                x = -x;
            cand[nc++] = {x, std::fabs(x) < kTol ? B : footY(x)};
        }
    } else if (std::fabs(q) < kTol) {
        cand[nc++] = {p > 0 ? A : -A, 0};
        double x = -p / H;
        double rest = 1.0 - x * x / (A * A);
        if (rest > 0) {
            double y = B * std::sqrt(rest);
            cand[nc++] = {x, q > 0 ? y : -y};
        }
    } else {
        // Bairstow: split the monic quartic into two quadratic factors.
        const double h2 = H * H;
        const double a[5] = {1.0, 2 * p * H / h2, J / h2, -2 * p * s / h2, -A * A * p * p / h2};
        double rho = 1.0, sigma = 1.0;
        double b[5], c[4];
        bool converged = false;
        for (int step = 0; step < 100; ++step) {
            b[0] = 1.0;
            b[1] = a[1] - rho;
            for (int j = 2; j <= 4; ++j)
                b[j] = a[j] - rho * b[j - 1] - sigma * b[j - 2];
            c[0] = 1.0;
            c[1] = b[1] - rho;
            for (int j = 2; j <= 3; ++j)
                c[j] = b[j] - rho * c[j - 1] - sigma * c[j - 2];
            double R = c[2] * c[2] - c[1] * (c[3] - b[3]);
            double dr = 0.0, ds = 0.0;
            if (std::fabs(R) >= kTol) {
                dr = (c[2] * b[3] - b[4] * c[1]) / R;
                ds = (b[4] * c[2] - b[3] * (c[3] - b[3])) / R;
            }
            rho += dr;
            sigma += ds;
            if (std::fabs(dr) + std::fabs(ds) < kTol) {
                converged = true;
                break;
            }
        }
        if (!converged) {
            fallback = true;
        } else {
            double roots[4];
            uint16_t nr = 0;
            SolveMonicQuadratic(rho, sigma, roots, nr);
            SolveMonicQuadratic(b[1], b[2], roots, nr);
            if (nr == 0) {
                fallback = true;
            } else if (nr == 1 && std::fabs(roots[0]) < kZero) {
                cand[nc++] = {0, B};
                cand[nc++] = {0, -B};
            } else {
                for (int i = 0; i < nr; ++i)
                    cand[nc++] = {roots[i], footY(roots[i])};
            }
        }
    }
    if (!fallback && nc > 0) {
        int best = 0;
        double bestDist = std::hypot(cand[0].x - p, cand[0].y - q);
        for (int i = 1; i < nc; ++i) {
            double d = std::hypot(cand[i].x - p, cand[i].y - q);
            if (d < bestDist) {
                bestDist = d;
                best = i;
            }
        }
        n = EllipseToSheet(e, cand[best]);
        return bestDist;
    }
    if (SameWithin(qpt, e.c, kTol)) {
        n = qpt;
    } else {
        double l = std::hypot(p / A, q / B);
        n = l > kZero ? EllipseToSheet(e, {p / l, q / l}) : qpt;
    }
    return 0.0;
}
