#include "geometry/plane.h"

#include <algorithm>
#include <cmath>
#include <numbers>

const double Cos10Deg = std::cos(0.17453292519943295);
const double Sin10Deg = std::sin(0.17453292519943295);
const double Sin45Deg = std::sin(0.7853981633974483);

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kZero = 1e-200;
constexpr double kTol = 1e-6;

bool SameWithin(tagDVT2D a, tagDVT2D b, double tol)
{
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

}  // namespace

double VectorLength(tagDVT2D v)
{
    if (std::fabs(v.x) < kZero && std::fabs(v.y) < kZero)
        return 0.0;
    return std::sqrt(v.x * v.x + v.y * v.y);
}

double PointDistance(tagDVT2D p, tagDVT2D q) { return VectorLength(q - p); }

tagDVT2D NormalizeVector(tagDVT2D v)
{
    double l = VectorLength(v);
    if (l < kZero)
        return {1.0, 0.0};
    return {v.x / l, v.y / l};
}

tagDVT2D UnitVectorBetween(tagDVT2D p, tagDVT2D q) { return NormalizeVector(q - p); }

tagDVT2D RotateVector(tagDVT2D v, double a)
{
    // Exact quarter turns keep axis-parallel results free of rounding.
    if (std::fabs(a - kPi / 2) < 1e-10)
        return {-v.y, v.x};
    if (std::fabs(a + kPi / 2) < 1e-10)
        return {v.y, -v.x};
    double c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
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
    double a = LineAngle(c, s), b = LineAngle(c, e);
    if (a > b)
        return b - a + 2 * kPi;
    if (std::fabs(a - b) < kTol)
        return 2 * kPi;
    return b - a;
}

int IntersectLines(tagDVT2D a0, tagDVT2D a1, tagDVT2D b0, tagDVT2D b1, tagDVT2D& x)
{
    auto clean = [](double v, double tol) { return std::fabs(v) < tol ? 0.0 : v; };
    double dxa = clean(a1.x - a0.x, kTol), dya = clean(a1.y - a0.y, kTol);
    double dxb = clean(b1.x - b0.x, kTol), dyb = clean(b1.y - b0.y, kTol);
    double t = dxa * dyb - dya * dxb;
    if (std::fabs(t) < kTol) {
        // Parallel: only collinear segments that leave a shared end in
        // opposite directions meet, at that end.
        const tagDVT2D as[2] = {a0, a1}, bs[2] = {b0, b1};
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                if (PointDistance(as[i], bs[j]) >= kTol)
                    continue;
                tagDVT2D ao = as[1 - i], bo = bs[1 - j];
                if (PointDistance(ao, bo) < kTol)
                    return 0;
                if (Dot(ao - as[i], bo - as[i]) < 0) {
                    x = as[i];
                    return 1;
                }
                return 0;
            }
        }
        return 0;
    }
    double ca = a1.x * a0.y - a0.x * a1.y;
    double cb = b1.x * b0.y - b0.x * b1.y;
    dxa = clean(dxa, 1e-10);
    dya = clean(dya, 1e-10);
    dxb = clean(dxb, 1e-10);
    dyb = clean(dyb, 1e-10);
    ca = clean(ca, 1e-10);
    cb = clean(cb, 1e-10);
    x = {(ca * dxb - cb * dxa) / t, (dyb * ca - cb * dya) / t};
    return 1;
}

int IntersectSegments(tagDVT2D p0, tagDVT2D p1, tagDVT2D q0, tagDVT2D q1, tagDVT2D& x)
{
    tagDVT2D r;
    if (!IntersectLines(p0, p1, q0, q1, r))
        return 0;
    if (Dot(p0 - r, p1 - r) > kTol || Dot(q0 - r, q1 - r) > kTol)
        return 0;
    x = r;
    return 1;
}

double DistanceToLine(tagDVT2D a, tagDVT2D b, tagDVT2D p, tagDVT2D& foot)
{
    double l = PointDistance(a, b);
    if (l < kZero) {
        foot = a;
        return PointDistance(a, p);
    }
    double t = Dot(p - a, b - a) / (l * l);
    foot.x = std::fabs(b.x - a.x) < kTol ? a.x : a.x + t * (b.x - a.x);
    foot.y = std::fabs(b.y - a.y) < kTol ? a.y : a.y + t * (b.y - a.y);
    return std::fabs(a.y * b.x - a.x * b.y + (b.y - a.y) * p.x - (b.x - a.x) * p.y) / l;
}

double DistanceToSegment(tagDVT2D a, tagDVT2D b, tagDVT2D p, tagDVT2D& nearest)
{
    double l = PointDistance(a, b);
    if (l < kZero) {
        nearest = a;
        return PointDistance(p, a);
    }
    tagDVT2D f;
    double d = DistanceToLine(a, b, p, f);
    if (Dot(b - f, a - f) <= kTol) {
        nearest = f;
        return d;
    }
    nearest = PointDistance(a, f) < PointDistance(b, f) ? a : b;
    return PointDistance(p, nearest);
}

int ProjectPointOnLine(tagDVT2D p, tagDVT2D a, tagDVT2D b, tagDVT2D& foot)
{
    if (std::fabs(b.x - a.x) < kTol) {
        foot = {a.x, p.y};
    } else if (std::fabs(b.y - a.y) < kTol) {
        foot = {p.x, a.y};
    } else {
        double l = std::hypot(b.x - a.x, b.y - a.y);
        tagDVT2D u = {(b.x - a.x) / l, (b.y - a.y) / l};
        foot = a + Dot(p - a, u) * u;
    }
    return 1;
}

double PointBeforeEnd(tagDVT2D a, tagDVT2D b, double d, tagDVT2D& x)
{
    double l = PointDistance(a, b);
    if (l == 0.0) {
        x = {a.x + d, a.y};
        return d;
    }
    x = b + ((l - d) / l) * (a - b);
    return PointDistance(x, b);
}

int PointTowardAtDistance(tagDVT2D target, tagDVT2D start, double d, tagDVT2D& out)
{
    double l = std::hypot(target.x - start.x, target.y - start.y);
    if (l < 1e-20) {
        out = {start.x + d, start.y};
        return 0;
    }
    out = start + (d / l) * (target - start);
    return 1;
}

tagDVT2D PerpendicularOffsetPoint(tagDVT2D a, tagDVT2D b, double d)
{
    double l = PointDistance(a, b);
    return {b.x + d * (b.y - a.y) / l, b.y + d * (a.x - b.x) / l};
}

int FindCommonEndPoint(tagDVT2D a0, tagDVT2D a1, tagDVT2D b0, tagDVT2D b1, tagDVT2D& common)
{
    const tagDVT2D pairs[4][2] = {{a0, b0}, {a0, b1}, {a1, b0}, {a1, b1}};
    int count = 0;
    for (const auto& pair : pairs) {
        if (SameWithin(pair[0], pair[1], 1e-10)) {
            ++count;
            common = pair[0];
        }
    }
    return count;
}

int IsPointOnSegment(tagDVT2D a, tagDVT2D b, tagDVT2D p)
{
    double e = PointDistance(p, a), h = PointDistance(p, b);
    if (e + h == 0.0)
        return 0;
    return std::fabs(p.x - (a.x * h + b.x * e) / (e + h)) < 1e-10 &&
           std::fabs(p.y - (a.y * h + b.y * e) / (e + h)) < 1e-10;
}

void CalcPointsBox(int n, const tagDVT2D* pts, DBox& box)
{
    box = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int i = 1; i < n; ++i)
        box.Add(pts[i]);
}

void ExtendBoxByPoints(DBox& box, int n, const tagDVT2D* pts)
{
    for (int i = 0; i < n; ++i)
        box.Add(pts[i]);
}

int IsPointInBox(const DBox& box, tagDVT2D p, double tol)
{
    return box.minX - tol <= p.x && p.x <= box.maxX + tol && box.minY - tol <= p.y && p.y <= box.maxY + tol;
}

int ClipSegmentToRect(int32_t left, int32_t top, int32_t right, int32_t bottom, tagDVT2D& a, tagDVT2D& b)
{
    const double l = left, t = top, r = right, bo = bottom;
    tagDVT2D x;
    double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    if (lo < t && t < hi) {
        if (IntersectLines({l, t}, {r, t}, a, b, x))
            (a.y < b.y ? a : b) = x;
        lo = t;
    } else if (hi <= t) {
        return 0;
    }
    if (lo < bo && bo < hi) {
        if (IntersectLines({r, bo}, {l, bo}, a, b, x))
            (b.y > a.y ? b : a) = x;
    } else if (lo >= bo) {
        return 0;
    }
    lo = std::min(a.x, b.x);
    hi = std::max(a.x, b.x);
    if (lo < r && r < hi) {
        if (IntersectLines({r, t}, {r, bo}, a, b, x))
            (b.x > a.x ? b : a) = x;
        hi = r;
    } else if (lo >= r) {
        return 0;
    }
    if (lo < l && l < hi) {
        if (IntersectLines({l, bo}, {l, t}, a, b, x))
            (b.x > a.x ? a : b) = x;
    } else if (hi <= l) {
        return 0;
    }
    return 17;
}

int IntersectLineCircle(tagDVT2D a, tagDVT2D b, tagDVT2D c, double r, tagDVT2D& x1, tagDVT2D& x2)
{
    tagDVT2D f;
    double d = DistanceToLine(a, b, c, f);
    if (d < kTol) {
        tagDVT2D v = a - c;
        if (VectorLength(v) < kTol)
            v = b - c;
        double lv = VectorLength(v);
        if (lv < kTol)
            return 0;
        x1 = c + (r / lv) * v;
        x2 = 2.0 * c - x1;
        return 2;
    }
    if (std::fabs(d - r) < kTol) {
        x1 = x2 = f;
        return 2;
    }
    if (r < d)
        return 0;
    double h = std::sqrt(r * r - d * d);
    x1 = f + (h / d) * RotateVector(f - c, kPi / 2);
    x2 = 2.0 * f - x1;
    return 2;
}

int CircleTangentPoints(tagDVT2D c, double r, tagDVT2D p, tagDVT2D& t1, tagDVT2D& t2)
{
    double dx = p.x - c.x, dy = p.y - c.y;
    double d2 = dx * dx + dy * dy, r2 = r * r;
    if (r2 >= d2)
        return 0;
    // Solve in the frame where dy is not near zero; swap back afterwards.
    bool swapped = std::fabs(dy) < kTol;
    if (swapped)
        std::swap(dx, dy);
    double s = std::sqrt(dx * dx * r2 * r2 - (r2 * r2 - dy * dy * r2) * d2);
    double u1 = (dx * r2 + s) / d2, u2 = (dx * r2 - s) / d2;
    double w1 = (r2 - u1 * dx) / dy, w2 = (r2 - u2 * dx) / dy;
    if (swapped) {
        std::swap(u1, w1);
        std::swap(u2, w2);
    }
    t1 = {c.x + u1, c.y + w1};
    t2 = {c.x + u2, c.y + w2};
    return 1;
}

int FilletCentre(tagDVT2D p1, tagDVT2D p2, tagDVT2D q1, tagDVT2D q2, double r, tagDVT2D& centre)
{
    double lp = PointDistance(p1, p2), lq = PointDistance(q1, q2);
    if (lp == 0.0 || lq == 0.0)
        return 0;
    double cosine = Dot(p1 - p2, q1 - q2) / (lp * lq);
    if (std::fabs(std::fabs(cosine) - 1.0) < kTol)
        return 0;
    tagDVT2D k;
    if (FindCommonEndPoint(p1, p2, q1, q2, k) != 1)
        return 0;
    tagDVT2D u = (SameWithin(p1, k, 1e-10) ? p2 : p1) - k;
    tagDVT2D w = (SameWithin(q1, k, 1e-10) ? q2 : q1) - k;
    double v = VectorLength(u), lw = VectorLength(w);
    tagDVT2D dir = u + (v / lw) * w;
    double ld = VectorLength(dir);
    if (ld < kTol)
        return 0;
    double sine = std::fabs(dir.y * u.x - dir.x * u.y) / (ld * v);
    centre = k + (r / sine / ld) * dir;
    return 1;
}

int CornerLineLine(tagDVT2D a0, tagDVT2D a1, tagDVT2D b0, tagDVT2D b1, double r,
                   tagDVT2D& k, tagDVT2D& o, tagDVT2D& t1, tagDVT2D& t2)
{
    tagDVT2D corner, centre, p1, p2;
    if (FindCommonEndPoint(a0, a1, b0, b1, corner) != 1)
        return 0;
    if (!FilletCentre(a0, a1, b0, b1, r, centre))
        return 0;
    if (!CircleTangentPoints(centre, r, corner, p1, p2))
        return 0;
    auto onEither = [&](tagDVT2D p) { return IsPointOnSegment(a0, a1, p) || IsPointOnSegment(b0, b1, p); };
    if (!onEither(p1) || !onEither(p2))
        return 0;
    if (SweepAngle(corner, p1, p2) > kPi)
        std::swap(p1, p2);
    k = corner;
    o = centre;
    t1 = p1;
    t2 = p2;
    return 1;
}

tagDVT2D PointTowardNearestOnSegment(tagDVT2D a, tagDVT2D b, tagDVT2D k, tagDVT2D f, double d)
{
    tagDVT2D n;
    DistanceToSegment(a, b, f, n);
    return k + d * NormalizeVector(n - k);
}

int ChamferLineLine(tagDVT2D a0, tagDVT2D a1, tagDVT2D b0, tagDVT2D b1, double d,
                    tagDVT2D& k, tagDVT2D& d1, tagDVT2D& d2)
{
    tagDVT2D corner;
    if (FindCommonEndPoint(a0, a1, b0, b1, corner) != 1)
        return 0;
    tagDVT2D fa = SameWithin(a0, corner, 1e-10) ? a1 : a0;
    tagDVT2D fb = SameWithin(b0, corner, 1e-10) ? b1 : b0;
    tagDVT2D p1 = PointTowardNearestOnSegment(a0, a1, corner, fa, d);
    tagDVT2D p2 = PointTowardNearestOnSegment(b0, b1, corner, fb, d);
    auto onEither = [&](tagDVT2D p) { return IsPointOnSegment(a0, a1, p) || IsPointOnSegment(b0, b1, p); };
    if (!onEither(p1) || !onEither(p2))
        return 0;
    k = corner;
    d1 = p1;
    d2 = p2;
    return 1;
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
