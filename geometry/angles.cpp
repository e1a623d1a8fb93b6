#include "geometry/angles.h"

#include <cmath>

#include "environment/option_values.h"
#include "geometry/corners.h"
#include "geometry/lines.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

double WrapToTurn(double a)
{
    constexpr double kTurn = 2 * kPi;
    if (!std::isfinite(a))
        return a;
    if (std::fabs(a) > 64 * kTurn)
        a = std::fmod(a, kTurn);
    while (a >= kTurn)
        a -= kTurn;
    while (a < 0)
        a += kTurn;
    return a;
}

double ArcSweepAngle(tagDVT2D centre, tagDVT2D start, tagDVT2D end)
{
    double a1 = LineAngle(centre, start);
    double a2 = LineAngle(centre, end);
    double d = a2 - a1;
    return a1 > a2 ? d + 2 * kPi : d;
}

int GetUnitDirection(tagDVT2D a, tagDVT2D b, tagDVT2D& out)
{
    double l = VectorLength(a - b);
    if (l < 1e-200) {
        out = {1, 0};
        return 0;
    }
    out = {(a.x - b.x) / l, (a.y - b.y) / l};
    return 1;
}

int GetUnitNormal(tagDVT2D a, tagDVT2D b, tagDVT2D& out)
{
    double l = VectorLength(a - b);
    if (l < 1e-200) {
        out = {1, 0};
        return 0;
    }
    out = {-(a.y - b.y) / l, (a.x - b.x) / l};
    return 1;
}

int EllipseUnitTangent(tagDVT2D p, tagDVT2D centre, double a, double b, double rot, tagDVT2D& out)
{
    tagDVT2D l = RotateVector(p - centre, -rot);
    if (std::hypot(l.x / a, l.y / b) < 1e-20) {
        out = {1, 0};
        return 0;
    }
    tagDVT2D t = {-l.y * a * a, l.x * b * b};
    double len = std::hypot(t.x, t.y);
    if (len < 1e-20) {
        out = {1, 0};
        return 0;
    }
    out = RotateVector({t.x / len, t.y / len}, rot);
    return 1;
}

double EllipseTangentSecondPoint(tagDVT2D l, double a, double b, tagDVT2D& out)
{
    if (std::fabs(l.x) < 1e-6) {
        out = {a, l.y > 0 ? b : -b};
        return 0;
    }
    if (std::fabs(l.y) < 1e-6) {
        out = {l.x > 0 ? a : -a, b};
        return 0;
    }
    double k = (b / a) * (b / a);
    double x = l.x + 10;
    out = {x, (a * a - x * l.x) * k / l.y};
    return k;
}

void SnapPointToAngleStep(tagDVT2D a, tagDVT2D& b)
{
    double r = std::hypot(b.x - a.x, b.y - a.y);
    const double step = Options().AngleStep;
    // A step that is no positive number (set by hand, not read from a file)
    // gives no direction to snap to.
    if (r == 0.0 || !(step > 0) || !std::isfinite(step))
        return;
    double d = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / kPi;
    double k = d >= 0 ? std::trunc(d / step + 0.5) : std::trunc(d / step - 0.5);
    double angle = k * step * kPi / 180.0;
    b = {a.x + r * std::cos(angle), a.y + r * std::sin(angle)};
}

std::vector<tagDVT2D> PerpendicularFeetOnLines(tagDVT2D p, const tagDVT2D* points, int n)
{
    std::vector<tagDVT2D> feet(static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i)
        DistanceToLine(points[i], points[i + 1], p, feet[static_cast<size_t>(i)]);
    return feet;
}

std::vector<tagDVT2D> CircleNearFarPoints(tagDVT2D p, double radius, tagDVT2D centre)
{
    tagDVT2D x[2];
    const int count = IntersectLineCircle(p, centre, centre, radius, x[0], x[1]);
    return std::vector<tagDVT2D>(x, x + (count > 0 ? count : 0));
}

namespace {

// The circumcircle, solved about P1 so that where the points lie on the
// sheet does not matter. Returns cross(P2 − P1, P3 − P1), or 0 (nothing
// written) when its magnitude is at most `collinear`.
double Circumcircle(tagDVT2D p1, tagDVT2D p2, tagDVT2D p3, double collinear, tagDVT2D& centre,
                    double& radius)
{
    const tagDVT2D a = p2 - p1, e = p3 - p1;
    const double q = e.y * a.x - e.x * a.y;
    if (std::fabs(q) <= collinear)
        return 0;
    const double a2 = Dot(a, a), e2 = Dot(e, e);
    const tagDVT2D off = {(a2 * e.y - e2 * a.y) / (2 * q), (e2 * a.x - a2 * e.x) / (2 * q)};
    centre = p1 + off;
    radius = VectorLength(off);
    return q;
}

} // namespace

int CalcCircleCenter3P(tagDVT2D p1, tagDVT2D p2, tagDVT2D p3, tagDVT2D& centre, double& radius,
                       double collinear)
{
    return Circumcircle(p1, p2, p3, collinear, centre, radius) != 0;
}

void CircleFrom3Points(tagDVT2D p1, tagDVT2D p2, tagDVT2D p3, tagDVT2D& centre, double& radius,
                       int& status, int& clockwise)
{
    clockwise = 0;
    if (p1 == p3) {
        radius = VectorLength(p1 - p2);
        centre = p3;
        status = radius == 0.0 ? 16 : 0;
        return;
    }
    const double turn = Circumcircle(p1, p2, p3, 1e-20, centre, radius);
    if (turn == 0) {
        status = 32;
        return;
    }
    clockwise = turn < 0;
    status = 0;
}

int ChordCircleCenter(tagDVT2D p1, tagDVT2D p2, double r, tagDVT2D& centre, double slack,
                      double minChord)
{
    const tagDVT2D h = 0.5 * (p2 - p1);
    const double l = VectorLength(h);
    if (2 * l < minChord || l == 0.0)
        return 0;
    double f = r * r - l * l;
    if (f < -slack)
        return 0;
    if (f < slack)
        f = 0;
    const tagDVT2D n = {-h.y / l, h.x / l};
    centre = p1 + h + std::sqrt(f) * n;
    return 1;
}

int CircleCenterFrom2PointsRadius(double r, tagDVT2D p1, tagDVT2D p2, tagDVT2D& centre)
{
    return ChordCircleCenter(p1, p2, r, centre, 0.0, 1e-6);
}

void MovePoints(int n, tagDVT2D* points, double dx, double dy)
{
    for (int i = 0; i < n; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
}

void ScalePoints(int n, tagDVT2D* points, tagDVT2D c, double f)
{
    for (int i = 0; i < n; ++i)
        points[i] = {(points[i].x - c.x) * f + c.x, (points[i].y - c.y) * f + c.y};
}

void RotatePoints(int n, tagDVT2D* points, tagDVT2D centre, double c, double s)
{
    for (int i = 0; i < n; ++i) {
        double x = points[i].x - centre.x, y = points[i].y - centre.y;
        points[i] = {x * c - y * s + centre.x, x * s + y * c + centre.y};
    }
}

void MirrorPoints(int n, tagDVT2D* points, tagDVT2D q, double c, double s)
{
    RotatePoints(n, points, q, c, -s);
    for (int i = 0; i < n; ++i)
        points[i].y = 2 * q.y - points[i].y;
    RotatePoints(n, points, q, c, s);
}

void MirrorPointAboutLine(tagDVT2D& p, tagDVT2D a, tagDVT2D b)
{
    if (a.y != b.y) {
        double l = std::hypot(b.x - a.x, b.y - a.y);
        MirrorPoints(1, &p, a, (b.x - a.x) / l, (b.y - a.y) / l);
    } else {
        p.y = 2 * a.y - p.y;
    }
}

void FlipPoints(int n, tagDVT2D* points, int kind, const int32_t size[2], tagDVT2D q)
{
    for (int i = 0; i < n; ++i) {
        switch (kind) {
        case 0: points[i].x = size[0] - points[i].x; break;
        case 1: points[i].y = size[1] - points[i].y; break;
        case 2: points[i].x = 2 * q.x - points[i].x; break;
        case 3: points[i].y = 2 * q.y - points[i].y; break;
        default: return;
        }
    }
}
