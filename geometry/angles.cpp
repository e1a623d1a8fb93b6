#include "geometry/angles.h"

#include <cmath>
#include <numbers>

#include "environment/option_values.h"
#include "geometry/corners.h"
#include "geometry/lines.h"
#include "geometry/vectors.h"

namespace {
constexpr double kPi = std::numbers::pi;
}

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

double GetLineAngle(tagDVT2D a, tagDVT2D b) { return LineAngle(a, b); }

double VectorAngle(tagDVT2D v)
{
    if (std::fabs(v.x) < 1e-200)
        return v.y >= 0 ? kPi / 2 : 3 * kPi / 2;
    if (v.x >= 0) {
        double a = std::atan(v.y / v.x);
        return v.y < 0 ? a + 2 * kPi : a;
    }
    return std::atan(v.y / v.x) + kPi;
}

double ArcSweepAngle(tagDVT2D centre, tagDVT2D start, tagDVT2D end)
{
    double a1 = std::atan2(start.y - centre.y, start.x - centre.x);
    double a2 = std::atan2(end.y - centre.y, end.x - centre.x);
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

void RotateVectorBy(tagDVT2D& out, double angle, tagDVT2D v) { out = RotateVector(v, angle); }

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
    if (r == 0.0)
        return;
    double d = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / kPi;
    double k = d >= 0 ? std::trunc(d / Options().AngleStep + 0.5) : std::trunc(d / Options().AngleStep - 0.5);
    double angle = k * Options().AngleStep * kPi / 180.0;
    b = {a.x + r * std::cos(angle), a.y + r * std::sin(angle)};
}

double LineFootDistance(tagDVT2D a, tagDVT2D b, tagDVT2D p, tagDVT2D& foot) { return DistanceToLine(a, b, p, foot); }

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

int CalcCircleCenter3P(tagDVT2D p1, tagDVT2D p2, tagDVT2D p3, tagDVT2D& centre, double& radius)
{
    double c = (p3.y - p2.y) * (p2.x - p1.x) - (p3.x - p2.x) * (p2.y - p1.y);
    if (c == 0.0)
        return 0;
    tagDVT2D m12 = 0.5 * (p1 + p2), m23 = 0.5 * (p2 + p3);
    double g = -Dot(m12, p2 - p1), h = -Dot(m23, p3 - p2);
    centre = {(h * (p2.y - p1.y) - g * (p3.y - p2.y)) / c, (g * (p3.x - p2.x) - h * (p2.x - p1.x)) / c};
    radius = VectorLength(centre - p1);
    return 1;
}

int CircleByThreePoints(tagDVT2D p0, tagDVT2D p1, tagDVT2D p2, double& radius, tagDVT2D& centre)
{
    tagDVT2D a = p1 - p0, e = p2 - p0;
    double q = e.y * a.x - e.x * a.y;
    if (std::fabs(q) < 1e-10)
        return 0;
    double a2 = Dot(a, a), e2 = Dot(e, e);
    tagDVT2D off = {(a2 * e.y - e2 * a.y) / (2 * q), (e2 * a.x - a2 * e.x) / (2 * q)};
    centre = p0 + off;
    radius = VectorLength(off);
    return 1;
}

void CircleFrom3Points(tagDVT2D p1, tagDVT2D p2, tagDVT2D p3, tagDVT2D& centre, double& radius, int& status,
                       int& clockwise)
{
    clockwise = 0;
    if (p1 == p3) {
        radius = VectorLength(p1 - p2);
        centre = p3;
        status = radius == 0.0 ? 16 : 0;
        return;
    }
    double c = (p3.y - p2.y) * (p2.x - p1.x) - (p3.x - p2.x) * (p2.y - p1.y);
    if (c >= -1e-20 && c <= 1e-20) {
        status = 32;
        return;
    }
    if (c < 0)
        clockwise = 1;
    tagDVT2D m12 = 0.5 * (p1 + p2), m23 = 0.5 * (p2 + p3);
    double g = -Dot(m12, p2 - p1), h = -Dot(m23, p3 - p2);
    centre = {(h * (p2.y - p1.y) - g * (p3.y - p2.y)) / c, (g * (p3.x - p2.x) - h * (p2.x - p1.x)) / c};
    radius = VectorLength(centre - p1);
    status = 0;
}

int CircleCenterFrom2PointsRadius(double r, tagDVT2D p1, tagDVT2D p2, tagDVT2D& centre)
{
    double chord = VectorLength(p2 - p1);
    if (chord < 1e-6)
        return 0;
    double f = r * r - chord * chord / 4;
    if (f < 0)
        return 0;
    tagDVT2D h = 0.5 * (p2 - p1);
    tagDVT2D n = {-h.y / (chord / 2), h.x / (chord / 2)};
    centre = p1 + h + std::sqrt(f) * n;
    return 1;
}

int ChordCircleCenter(tagDVT2D p1, tagDVT2D p2, double r, tagDVT2D& centre)
{
    tagDVT2D h = 0.5 * (p2 - p1);
    double h2 = Dot(h, h);
    if (h2 < 1e-200)
        return 0;
    double f = r * r - h2;
    if (f < -1e-6)
        return 0;
    if (f < 1e-6)
        f = 0;
    double l = VectorLength(h);
    tagDVT2D n = l < 1e-200 ? tagDVT2D{1, 0} : tagDVT2D{-h.y / l, h.x / l};
    centre = p1 + h + std::sqrt(f) * n;
    return 1;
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

void RotatePoints(int n, tagDVT2D* points, tagDVT2D c, double s, double k)
{
    for (int i = 0; i < n; ++i) {
        double x = points[i].x - c.x, y = points[i].y - c.y;
        points[i] = {x * k - y * s + c.x, x * s + y * k + c.y};
    }
}

void MirrorPoints(int n, tagDVT2D* points, tagDVT2D q, double s, double k)
{
    RotatePoints(n, points, q, -s, k);
    for (int i = 0; i < n; ++i)
        points[i].y = 2 * q.y - points[i].y;
    RotatePoints(n, points, q, s, k);
}

void MirrorPointAboutLine(tagDVT2D& p, tagDVT2D a, tagDVT2D b)
{
    if (a.y != b.y) {
        double l = std::hypot(b.x - a.x, b.y - a.y);
        MirrorPoints(1, &p, a, (b.y - a.y) / l, (b.x - a.x) / l);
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
