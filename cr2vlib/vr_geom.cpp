// Geometry on vector records; see vr_geom.h.
#include "cr2vlib/vr_geom.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

int32_t gUnit = 1;

constexpr float kTwoPi = 6.2831855f;

bool inRange(int64_t c)
{
    return static_cast<uint64_t>(c) <= static_cast<uint64_t>(VR_COORDINATE_MAX);
}

int rangeCode(VrPoint p)
{
    return inRange(p.x) && inRange(p.y) ? 1 : 2;
}

int32_t rounded(double v)
{
    return static_cast<int32_t>(v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
}

int64_t cross(int64_t ux, int64_t uy, int64_t vx, int64_t vy)
{
    return ux * vy - uy * vx;
}

// Floor of the square root, exact over the whole 64-bit range.
uint64_t isqrt(uint64_t n)
{
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    if (r > 0xFFFFFFFFu)
        r = 0xFFFFFFFFu;
    while (r > 0 && r * r > n)
        --r;
    while (r < 0xFFFFFFFFu && (r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

bool straight(const V_record* r)
{
    return V_Type_in_mask(r, 0x40A6);
}

bool curved(const V_record* r)
{
    return V_Type_in_mask(r, 0x0548);
}

VrPoint centreOf(const V_record* r)
{
    return V_Is_extended(r) ? VrPoint{r->ext.centreX, r->ext.centreY}
                            : VrPoint{r->link.centreX, r->link.centreY};
}

VrDirection directionOf(const V_record* r)
{
    return V_Is_extended(r) ? VrDirection{r->ext.dirX, r->ext.dirY}
                            : VrDirection{r->link.dirX, r->link.dirY};
}

int32_t radiusOf(const V_record* r)
{
    return V_Is_extended(r) ? r->ext.radius : r->link.radius;
}

// The foot of p on the line, each coordinate truncated.
VrPoint foot(VrPoint p, VrPoint linePoint, VrDirection d)
{
    const double length2 = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y;
    if (length2 == 0)
        return linePoint;
    const double t = (static_cast<double>(p.x - static_cast<int64_t>(linePoint.x)) * d.x +
                      static_cast<double>(p.y - static_cast<int64_t>(linePoint.y)) * d.y) /
                     length2;
    return {static_cast<int32_t>(std::trunc(linePoint.x + d.x * t)),
            static_cast<int32_t>(std::trunc(linePoint.y + d.y * t))};
}

} // namespace

void vrSetGeometryUnit(int32_t unit)
{
    gUnit = unit;
}

int32_t vrGeometryUnit()
{
    return gUnit;
}

VrDirection vrUnitDirection(int32_t dx, int32_t dy)
{
    const int64_t a = std::llabs(dx);
    const int64_t b = std::llabs(dy);
    if (a == b) {
        if (dx == 0)
            return {0, 0};
        return {static_cast<int16_t>(dx < 0 ? -23169 : 23169),
                static_cast<int16_t>(dy < 0 ? -23169 : 23169)};
    }
    double e;
    double f;
    if (a < b) {
        e = static_cast<double>(dx) / static_cast<double>(b);
        f = dy < 0 ? -1.0 : 1.0;
    } else {
        e = dx < 0 ? -1.0 : 1.0;
        f = static_cast<double>(dy) / static_cast<double>(a);
    }
    const double g = std::sqrt(e * e + f * f);
    return {static_cast<int16_t>(std::trunc(std::trunc(e * 32767) / g)),
            static_cast<int16_t>(std::trunc(std::trunc(f * 32767) / g))};
}

float vrAngle(VrPoint a, VrPoint b)
{
    if (a.x == b.x)
        return b.y < a.y ? 4.712389f : 1.5707964f;
    float angle = std::atan2(static_cast<float>(static_cast<int64_t>(b.y) - a.y),
                             static_cast<float>(static_cast<int64_t>(b.x) - a.x));
    if (angle < 0)
        angle += kTwoPi;
    return angle;
}

int32_t vrBinaryAngle(VrPoint a, VrPoint b)
{
    return static_cast<int32_t>(std::floor(vrAngle(a, b) / kTwoPi * 2147483647.0));
}

float vrSweepAngle(VrPoint apex, VrPoint c, VrPoint e)
{
    if (c == apex || e == apex)
        return 0;
    const float alpha = std::atan2(static_cast<float>(static_cast<int64_t>(c.y) - apex.y),
                                   static_cast<float>(static_cast<int64_t>(c.x) - apex.x));
    const float beta = std::atan2(static_cast<float>(static_cast<int64_t>(e.y) - apex.y),
                                  static_cast<float>(static_cast<int64_t>(e.x) - apex.x));
    return alpha > beta ? alpha - beta : kTwoPi - (beta - alpha);
}

int vrSideOfLine(VrPoint p, VrPoint q, VrPoint r)
{
    return cross(static_cast<int64_t>(p.x) - q.x, static_cast<int64_t>(p.y) - q.y,
                 static_cast<int64_t>(r.x) - q.x, static_cast<int64_t>(r.y) - q.y) > 0
               ? 1
               : 0;
}

int vrFartherPoint(VrPoint p, VrPoint q, VrPoint r)
{
    return vrPointDistance2(p, r) > vrPointDistance2(p, q) ? 1 : 0;
}

double vrPointDistance2(VrPoint p, VrPoint q)
{
    const double dx = static_cast<double>(static_cast<int64_t>(p.x) - q.x);
    const double dy = static_cast<double>(static_cast<int64_t>(p.y) - q.y);
    return dx * dx + dy * dy;
}

int vrFootOnLine(VrPoint p, VrPoint linePoint, VrDirection direction, VrPoint* out)
{
    *out = foot(p, linePoint, direction);
    return rangeCode(*out);
}

double vrPointLineDistance2(VrPoint p, VrPoint linePoint, VrDirection direction)
{
    return vrPointDistance2(p, foot(p, linePoint, direction));
}

double vrPointChordDistance2(VrPoint p, VrPoint q1, VrPoint q2)
{
    const VrPoint middle{static_cast<int32_t>((static_cast<int64_t>(q1.x) + q2.x) / 2),
                         static_cast<int32_t>((static_cast<int64_t>(q1.y) + q2.y) / 2)};
    return vrPointLineDistance2(p, middle, vrUnitDirection(q1.x - q2.x, q1.y - q2.y));
}

int vrNearestCirclePoint(VrPoint p, VrPoint c, int32_t r, VrPoint* nearest)
{
    if (p == c)
        return 0;
    const double dx = static_cast<double>(static_cast<int64_t>(p.x) - c.x);
    const double dy = static_cast<double>(static_cast<int64_t>(p.y) - c.y);
    const double length = std::sqrt(dx * dx + dy * dy);
    const VrPoint plus{rounded(c.x + r * dx / length), rounded(c.y + r * dy / length)};
    const VrPoint minus{rounded(c.x - r * dx / length), rounded(c.y - r * dy / length)};
    *nearest = vrPointDistance2(p, minus) < vrPointDistance2(p, plus) ? minus : plus;
    return rangeCode(*nearest);
}

double vrPointCircleDistance2(VrPoint p, VrPoint centre, int32_t radius)
{
    VrPoint nearest;
    if (vrNearestCirclePoint(p, centre, radius, &nearest) == 0)
        return static_cast<double>(radius) * radius;
    return vrPointDistance2(p, nearest);
}

double vrPointRecordDistance2(VrPoint p, const V_record* record)
{
    if (straight(record))
        return vrPointLineDistance2(p, centreOf(record), directionOf(record));
    if (curved(record))
        return vrPointCircleDistance2(p, centreOf(record), radiusOf(record));
    return DBL_MAX;
}

int vrNearestPointOnRecord(VrPoint p, const V_record* record, VrPoint* nearest)
{
    if (straight(record))
        return vrFootOnLine(p, centreOf(record), directionOf(record), nearest);
    if (curved(record))
        return vrNearestCirclePoint(p, centreOf(record), radiusOf(record), nearest);
    return 0;
}

int vrLineLineIntersect(VrPoint p, VrDirection d, VrPoint q, VrDirection e, VrPoint* point)
{
    const double det = static_cast<double>(e.x) * d.y - static_cast<double>(e.y) * d.x;
    if (det == 0)
        return 0;
    const double t = (static_cast<double>(static_cast<int64_t>(q.y) - p.y) * e.x -
                      static_cast<double>(static_cast<int64_t>(q.x) - p.x) * e.y) /
                     det;
    const double x = p.x + d.x * t;
    const double y = p.y + d.y * t;
    if (std::fabs(x) > 2147483647.0 || std::fabs(y) > 2147483647.0)
        return 0;
    *point = {rounded(x), rounded(y)};
    return rangeCode(*point);
}

int vrLine4PIntersect(VrPoint a, VrPoint b, VrPoint c, VrPoint d, VrPoint* point)
{
    const double abx = static_cast<double>(a.x) - b.x;
    const double aby = static_cast<double>(a.y) - b.y;
    const double cdx = static_cast<double>(c.x) - d.x;
    const double cdy = static_cast<double>(c.y) - d.y;
    const double den = abx * cdy - aby * cdx;
    if (den == 0)
        return 0;
    const double ab = static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    const double cd = static_cast<double>(c.x) * d.y - static_cast<double>(c.y) * d.x;
    const double x = (ab * cdx - abx * cd) / den;
    const double y = (ab * cdy - aby * cd) / den;
    if (std::fabs(x) > 2147483647.0 || std::fabs(y) > 2147483647.0)
        return 0;
    *point = {rounded(x), rounded(y)};
    return rangeCode(*point);
}

int vrCircleThrough3IntPoints(VrPoint p1, VrPoint p2, VrPoint p3, VrPoint* centre, int32_t* radius)
{
    // Squares of coordinate differences times coordinate differences reach
    // 2^80 at extended coordinates: the numerators are formed in 128 bits.
    const int64_t ax = static_cast<int64_t>(p1.x) - p3.x;
    const int64_t ay = static_cast<int64_t>(p1.y) - p3.y;
    const int64_t bx = static_cast<int64_t>(p2.x) - p3.x;
    const int64_t by = static_cast<int64_t>(p2.y) - p3.y;
    const __int128 g = 2 * (static_cast<__int128>(ay) * bx - static_cast<__int128>(by) * ax);
    if (g == 0)
        return 0;
    const __int128 h = static_cast<__int128>(bx) * bx + static_cast<__int128>(by) * by;
    const __int128 l = static_cast<__int128>(ax) * ax + static_cast<__int128>(ay) * ay;
    const __int128 cx = p3.x + (ay * h - by * l) / g;
    const __int128 cy = p3.y + (bx * l - ax * h) / g;
    centre->x = static_cast<int32_t>(cx);
    centre->y = static_cast<int32_t>(cy);
    const __int128 dx = cx - p3.x;
    const __int128 dy = cy - p3.y;
    const __int128 d2 = dx * dx + dy * dy;
    const uint64_t capped =
        d2 > static_cast<__int128>(UINT64_MAX) ? UINT64_MAX : static_cast<uint64_t>(d2);
    const uint64_t root = isqrt(capped);
    *radius = root > INT32_MAX ? INT32_MAX : static_cast<int32_t>(root);
    return 1;
}

int64_t vrRegresCount2(const V_record* record)
{
    const V_regres* regres = V_Is_extended(record) ? record->ext.regres : record->link.regres;
    if (!regres)
        return 0;
    return static_cast<int64_t>(regres->count) * regres->count;
}
