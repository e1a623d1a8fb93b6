// Geometry on vector records; see vr_geom.h.
#include "cr2vlib/vr_geom.h"

#include "platform/math_constants.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Process-wide tolerance read by vrLineCircleIntersect and vrCircleCircleIntersect. It has to
// change together with the coordinates of the records: a unit of 1 applied to coordinates in
// 1/1024 pixel would shrink the touching band to a thousandth of a pixel.
int32_t gUnit = 1;

constexpr float kTwoPi = 2 * kPiFloat;

bool inRange(int64_t c)
{
    // The unsigned cast folds both limits into one comparison: -1 becomes 2^64 - 1 and fails just
    // as a value above the maximum does.
    return static_cast<uint64_t>(c) <= static_cast<uint64_t>(VR_COORDINATE_MAX);
}

int rangeCode(VrPoint p)
{
    // The result is 1 or 2 and never 0, so callers can keep 0 for "no point".
    return inRange(p.x) && inRange(p.y) ? 1 : 2;
}

int32_t rounded(double v)
{
    // Halves move away from zero, 2.5 to 3 and -2.5 to -3. The value must fit 32 bits before the
    // cast, which is why the line intersections test the magnitude first.
    return static_cast<int32_t>(v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
}

int64_t cross(int64_t ux, int64_t uy, int64_t vx, int64_t vy)
{
    // Positive when v lies at a greater image angle than u within half a turn, zero when the two
    // are collinear. Differences of in-range coordinates stay below 2^26 in magnitude, so the
    // products are far from the 64-bit limit.
    return ux * vy - uy * vx;
}

// Floor of the square root, exact over the whole 64-bit range.
uint64_t isqrt(uint64_t n)
{
    // The double estimate can miss the true root, because a double cannot hold every 64-bit
    // integer; the two loops below correct it in whole steps.
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    // For n near 2^64 the estimate rounds up to 2^32, whose square would wrap to 0. The clamp
    // keeps r * r within 64 bits, and the bound in the second loop does the same for r + 1.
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
    // This mask and the one in curved() share no bit. A record that matches neither is refused by
    // the functions that dispatch on the two tests.
    return V_Type_in_mask(r, 0x40A6);
}

bool curved(const V_record* r)
{
    return V_Type_in_mask(r, 0x0548);
}

VrPoint centreOf(const V_record* r)
{
    // Extended and compact records keep their geometry in different members, so the form has to be
    // tested before either is read. directionOf and radiusOf follow the same rule.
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
    // The components of a direction are truncated to integers, so its length is not exactly 32767.
    // Dividing by the real squared length removes that error; a zero direction has no line and
    // yields linePoint itself.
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
    // Widened to 64 bits because the magnitude of the smallest 32-bit integer does not fit 32
    // bits.
    const int64_t a = std::llabs(dx);
    const int64_t b = std::llabs(dy);
    // Equal magnitudes cover the diagonals, where each component is 32767/√2 truncated to 23169,
    // and the zero vector, which would otherwise divide by zero below.
    if (a == b) {
        if (dx == 0)
            return {0, 0};
        return {static_cast<int16_t>(dx < 0 ? -23169 : 23169),
                static_cast<int16_t>(dy < 0 ? -23169 : 23169)};
    }
    double e;
    double f;
    // Scaling by the larger component makes it ±1, so the length g lies between 1 and √2. For (3,
    // 4): e = 0.75, f = 1, g = 1.25, which gives (19660, 26213) after truncation.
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
    // Vertical directions return constants, 3π/2 when b has the smaller y and π/2 otherwise. Two
    // identical points therefore give π/2.
    if (a.x == b.x)
        return b.y < a.y ? 4.712389f : 1.5707964f;
    float angle = std::atan2(static_cast<float>(static_cast<int64_t>(b.y) - a.y),
                             static_cast<float>(static_cast<int64_t>(b.x) - a.x));
    // Moves the atan2 range of -π to π onto 0 to 2π. A tiny negative angle can round up to 2π
    // itself in float.
    if (angle < 0)
        angle += kTwoPi;
    return angle;
}

int32_t vrBinaryAngle(VrPoint a, VrPoint b)
{
    // A full turn maps to 2147483647, so even an angle that rounded up to 2π still fits the 32-bit
    // result. A quarter turn gives 536870911.
    return static_cast<int32_t>(std::floor(vrAngle(a, b) / kTwoPi * 2147483647.0));
}

float vrSweepAngle(VrPoint apex, VrPoint c, VrPoint e)
{
    // An arm of zero length has no angle, so the sweep is 0.
    if (c == apex || e == apex)
        return 0;
    const float alpha = std::atan2(static_cast<float>(static_cast<int64_t>(c.y) - apex.y),
                                   static_cast<float>(static_cast<int64_t>(c.x) - apex.x));
    const float beta = std::atan2(static_cast<float>(static_cast<int64_t>(e.y) - apex.y),
                                  static_cast<float>(static_cast<int64_t>(e.x) - apex.x));
    // The sweep goes from c to e with decreasing angle: c at π/2 and e at 0 give π/2, and
    // exchanging them gives 3π/2. Equal angles count as a full turn, not as 0.
    return alpha > beta ? alpha - beta : kTwoPi - (beta - alpha);
}

int vrSideOfLine(VrPoint p, VrPoint q, VrPoint r)
{
    // With q = (0, 0) and p = (1, 0), r = (0, 1) gives 1 and r = (0, -1) gives 0. A point r on the
    // line also gives 0, so the two sides are not symmetric.
    return cross(static_cast<int64_t>(p.x) - q.x, static_cast<int64_t>(p.y) - q.y,
                 static_cast<int64_t>(r.x) - q.x, static_cast<int64_t>(r.y) - q.y) > 0
               ? 1
               : 0;
}

int vrFartherPoint(VrPoint p, VrPoint q, VrPoint r)
{
    // The comparison is strict: when q and r are equally far from p the answer is 0.
    return vrPointDistance2(p, r) > vrPointDistance2(p, q) ? 1 : 0;
}

double vrPointDistance2(VrPoint p, VrPoint q)
{
    // Subtracting in 64 bits avoids overflow. For in-range coordinates each square is below 2^52
    // and the sum below 2^53, so the result is exact and can be compared for equality.
    const double dx = static_cast<double>(static_cast<int64_t>(p.x) - q.x);
    const double dy = static_cast<double>(static_cast<int64_t>(p.y) - q.y);
    return dx * dx + dy * dy;
}

int vrFootOnLine(VrPoint p, VrPoint linePoint, VrDirection direction, VrPoint* out)
{
    *out = foot(p, linePoint, direction);
    // The foot is stored even when it is out of range; the code 2 is what tells the caller.
    return rangeCode(*out);
}

double vrPointLineDistance2(VrPoint p, VrPoint linePoint, VrDirection direction)
{
    // Measured to the truncated whole-unit foot, not by the perpendicular formula, so the result
    // can differ a little from the true squared distance.
    return vrPointDistance2(p, foot(p, linePoint, direction));
}

double vrPointChordDistance2(VrPoint p, VrPoint q1, VrPoint q2)
{
    const VrPoint middle{static_cast<int32_t>((static_cast<int64_t>(q1.x) + q2.x) / 2),
                         static_cast<int32_t>((static_cast<int64_t>(q1.y) + q2.y) / 2)};
    // This is the distance to the unbounded line through q1 and q2, not to the segment between
    // them. When the two coincide the direction is zero, foot() returns the middle, and the result
    // is the distance to that point.
    return vrPointLineDistance2(p, middle, vrUnitDirection(q1.x - q2.x, q1.y - q2.y));
}

int vrNearestCirclePoint(VrPoint p, VrPoint c, int32_t r, VrPoint* nearest)
{
    // From the centre all circle points are equally near, so none is chosen and *nearest stays
    // unwritten.
    if (p == c)
        return 0;
    const double dx = static_cast<double>(static_cast<int64_t>(p.x) - c.x);
    const double dy = static_cast<double>(static_cast<int64_t>(p.y) - c.y);
    const double length = std::sqrt(dx * dx + dy * dy);
    // The line through p and c meets the circle on both sides of c; both points are rounded and
    // the nearer is kept, a tie giving plus. For p = (10, 0), c = (0, 0), r = 4 the candidates are
    // (4, 0) and (-4, 0), and (4, 0) wins.
    const VrPoint plus{rounded(c.x + r * dx / length), rounded(c.y + r * dy / length)};
    const VrPoint minus{rounded(c.x - r * dx / length), rounded(c.y - r * dy / length)};
    *nearest = vrPointDistance2(p, minus) < vrPointDistance2(p, plus) ? minus : plus;
    return rangeCode(*nearest);
}

double vrPointCircleDistance2(VrPoint p, VrPoint centre, int32_t radius)
{
    VrPoint nearest;
    // A return of 0 means p is the centre, which lies one radius away from the whole circle.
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
    // A record that is neither straight nor curved is as far away as a double can say, so it loses
    // any search for the smallest distance.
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
    // Solves p + t·d = q + s·e for t by eliminating s. The determinant is zero for parallel lines
    // and also when either direction is zero.
    const double det = static_cast<double>(e.x) * d.y - static_cast<double>(e.y) * d.x;
    if (det == 0)
        return 0;
    const double t = (static_cast<double>(static_cast<int64_t>(q.y) - p.y) * e.x -
                      static_cast<double>(static_cast<int64_t>(q.x) - p.x) * e.y) /
                     det;
    const double x = p.x + d.x * t;
    const double y = p.y + d.y * t;
    // Nearly parallel lines can meet beyond the 32-bit range, where the cast in rounded() would be
    // undefined. They are reported like parallel ones, with *point unwritten.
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
    // Both pairs define unbounded lines, so the point may lie outside the segments. For (0, 0)-(4,
    // 4) and (0, 4)-(4, 0): den = -32, ab = 0, cd = -16, and both numerators are -64, giving (2,
    // 2). den is zero for parallel lines or when a pair coincides.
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
    // Working relative to p3 turns the circle into two linear equations for the centre. g is their
    // determinant, zero when the three points are collinear or two of them coincide.
    const __int128 g = 2 * (static_cast<__int128>(ay) * bx - static_cast<__int128>(by) * ax);
    if (g == 0)
        return 0;
    const __int128 h = static_cast<__int128>(bx) * bx + static_cast<__int128>(by) * by;
    const __int128 l = static_cast<__int128>(ax) * ax + static_cast<__int128>(ay) * ay;
    // The division truncates the offset from p3 toward zero. For p1 = (4, 0), p2 = (0, 4), p3 =
    // (0, 0): g = -32, h = l = 16, both numerators are -64, and the centre is (2, 2).
    const __int128 cx = p3.x + (ay * h - by * l) / g;
    const __int128 cy = p3.y + (bx * l - ax * h) / g;
    centre->x = static_cast<int32_t>(cx);
    centre->y = static_cast<int32_t>(cy);
    const __int128 dx = cx - p3.x;
    const __int128 dy = cy - p3.y;
    // The radius is measured from the truncated centre to p3 and then floored, so p1 and p2 may
    // lie slightly off the circle. In the example above d2 = 8 gives radius 2.
    const __int128 d2 = dx * dx + dy * dy;
    // Capped before narrowing, since a 128-bit value above the 64-bit maximum would lose its high
    // bits and yield a small radius.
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
    // Widened before multiplying: 65535 squared is 4294836225, beyond a signed 32-bit integer.
    return static_cast<int64_t>(regres->count) * regres->count;
}

// --- Ends, circles, junctions and links -------------------------------------

namespace {

VrPoint junctionCentre(const V_record* j)
{
    return {j->blob.centreX, j->blob.centreY};
}

// Two points: code 3 both in range, 4 one (put first), 5 none.
int twoPoints(VrPoint p, VrPoint q, VrPoint* first, VrPoint* second)
{
    // The points change places when q alone is in range; in all other cases the caller's order p,
    // q is kept.
    const bool pIn = rangeCode(p) == 1;
    const bool qIn = rangeCode(q) == 1;
    *first = !pIn && qIn ? q : p;
    *second = !pIn && qIn ? p : q;
    return pIn && qIn ? 3 : (pIn || qIn ? 4 : 5);
}

bool isCircle(const V_record* r)
{
    return V_Get_type(r) == V_CIRCLE || V_Get_type(r) == V_JOINED_CIRCLE;
}

} // namespace

VrPoint vrStartOf(const V_record* r)
{
    int32_t sx, sy, ex, ey;
    V_Get_ends(r, &sx, &sy, &ex, &ey);
    return {sx, sy};
}

VrPoint vrEndOf(const V_record* r)
{
    int32_t sx, sy, ex, ey;
    V_Get_ends(r, &sx, &sy, &ex, &ey);
    return {ex, ey};
}

VrPoint vrEndOfSide(const V_record* r, int atStart)
{
    return atStart ? vrStartOf(r) : vrEndOf(r);
}

double vrEndDistance2(VrPoint p, const V_record* record)
{
    const double s = vrPointDistance2(p, vrStartOf(record));
    const double e = vrPointDistance2(p, vrEndOf(record));
    return s < e ? s : e;
}

double vrEndAtJunctionDistance2(VrPoint p, const V_record* record, const V_record* junction)
{
    // Any junction other than the start one selects the end point. A record with both ends at the
    // junction is measured from its start.
    return vrPointDistance2(p, record->link.startJunction == junction ? vrStartOf(record)
                                                                      : vrEndOf(record));
}

VrPoint vrNearestEnd(VrPoint p, const V_record* record)
{
    // A tie goes to the start. vrNearestJunction makes the same comparison, so for the same p the
    // two always pick the same side.
    return vrPointDistance2(p, vrEndOf(record)) < vrPointDistance2(p, vrStartOf(record))
               ? vrEndOf(record)
               : vrStartOf(record);
}

V_record* vrNearestJunction(VrPoint p, const V_record* record)
{
    return vrPointDistance2(p, vrEndOf(record)) < vrPointDistance2(p, vrStartOf(record))
               ? record->link.endJunction
               : record->link.startJunction;
}

int vrLineCircleIntersect(VrPoint a, VrDirection d, VrPoint c, int32_t r, VrPoint* first,
                          VrPoint* second)
{
    const double cx = static_cast<double>(c.x) - a.x;
    const double cy = static_cast<double>(c.y) - a.y;
    const double m = d.x * cx + d.y * cy;
    const double o = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y;
    if (o == 0)
        return 0;
    // f is the truncated foot of the centre on the line. Its distance w from the centre decides
    // the case: with unit 1 and r = 100, w = 98.5 gives two points, w = 100.5 a touch at f, and w
    // = 102 nothing.
    const VrPoint f{static_cast<int32_t>(std::trunc(a.x + d.x * m / o)),
                    static_cast<int32_t>(std::trunc(a.y + d.y * m / o))};
    const double w = std::sqrt(vrPointDistance2(f, c));
    if (w - r < -gUnit) {
        const double crossed = cx * d.y - cy * d.x;
        // r²·o - crossed² is o times the squared half chord. The case was chosen from the
        // truncated foot, so this difference may come out slightly negative; fabs keeps the root
        // real.
        const double root =
            std::sqrt(std::fabs(static_cast<double>(r) * r * o - crossed * crossed));
        // p comes before q along d, and twoPoints keeps that order unless q alone is in range.
        const VrPoint p{rounded(a.x + d.x * (m - root) / o), rounded(a.y + d.y * (m - root) / o)};
        const VrPoint q{rounded(a.x + d.x * (m + root) / o), rounded(a.y + d.y * (m + root) / o)};
        return twoPoints(p, q, first, second);
    }
    if (w - r <= gUnit) {
        *first = f;
        return rangeCode(f);
    }
    return 0;
}

int vrLine2PCircleIntersect(VrPoint c, int32_t r, VrPoint p0, VrPoint p1, VrPoint* first,
                            VrPoint* second)
{
    // p0 and p1 only fix the line, so results may lie outside the segment. Identical points give a
    // zero direction and no intersection.
    const VrDirection d = vrUnitDirection(p1.x - p0.x, p1.y - p0.y);
    const double o = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y;
    if (o == 0)
        return 0;
    const double cx = static_cast<double>(c.x) - p0.x;
    const double cy = static_cast<double>(c.y) - p0.y;
    const double crossed = cx * d.y - cy * d.x;
    const double disc = static_cast<double>(r) * r * o - crossed * crossed;
    const double dot = cx * d.x + cy * d.y;
    // Unlike vrLineCircleIntersect, this test ignores the geometry unit. disc is the squared half
    // chord times o, about 32767², so the band from -1 to 1 absorbs little more than rounding
    // noise around exact tangency.
    if (disc < -1)
        return 0;
    if (disc < 1) {
        *first = {rounded(p0.x + d.x * dot / o), rounded(p0.y + d.y * dot / o)};
        return rangeCode(*first);
    }
    const double root = std::sqrt(disc);
    const VrPoint p{rounded(p0.x + d.x * (dot - root) / o), rounded(p0.y + d.y * (dot - root) / o)};
    const VrPoint q{rounded(p0.x + d.x * (dot + root) / o), rounded(p0.y + d.y * (dot + root) / o)};
    return twoPoints(p, q, first, second);
}

int vrCircleCircleIntersect(VrPoint c1, int32_t r1, VrPoint c2, int32_t r2, VrPoint* first,
                            VrPoint* second)
{
    // h is the distance from c1 to circle 2 and l that from c2 to circle 1. The circles cross when
    // each reaches inside the other by more than the unit; requiring both rules out a small circle
    // lying well inside a large one.
    const double h = std::sqrt(vrPointCircleDistance2(c1, c2, r2));
    const double l = std::sqrt(vrPointCircleDistance2(c2, c1, r1));
    if (h - r1 < -gUnit && l - r2 < -gUnit) {
        const double v = vrPointDistance2(c1, c2);
        if (v == 0)
            return 0;
        const double dx = static_cast<double>(c2.x) - c1.x;
        const double dy = static_cast<double>(c2.y) - c1.y;
        const double k = static_cast<double>(r1) * r1 - static_cast<double>(r2) * r2;
        // s is four times the area of the triangle formed by the centres and a crossing point, by
        // Heron's formula. For radii 5 and centres (0, 0) and (8, 0): v = 64, k = 0, s = 48.
        const double s = std::sqrt(std::fabs(
            2 * (static_cast<double>(r1) * r1 + static_cast<double>(r2) * r2) * v - v * v - k * k));
        // (mx, my) is where the common chord cuts the line of centres; k shifts it from the middle
        // toward the smaller circle. In the example it is (4, 0), and the half chord of 3 gives
        // (4, 3) and (4, -3).
        const double mx = (static_cast<double>(c1.x) + c2.x) / 2 + k * dx / (2 * v);
        const double my = (static_cast<double>(c1.y) + c2.y) / 2 + k * dy / (2 * v);
        const VrPoint p{rounded(mx - dy * s / (2 * v)), rounded(my + dx * s / (2 * v))};
        const VrPoint q{rounded(mx + dy * s / (2 * v)), rounded(my - dx * s / (2 * v))};
        return twoPoints(p, q, first, second);
    }
    // A touch yields one point on the smaller circle, or on circle 1 for equal radii, and leaves
    // *second unwritten. Concentric circles with radii within one unit also arrive here and get 0,
    // as no nearest point exists.
    if (h - r1 <= gUnit && l - r2 <= gUnit) {
        if (r2 < r1)
            return vrNearestCirclePoint(c1, c2, r2, first);
        return vrNearestCirclePoint(c2, c1, r1, first);
    }
    return 0;
}

int vrLineLineJunction(VrPoint a, VrDirection d, VrPoint e, VrDirection g, VrPoint* junction,
                       VrDirection* direction)
{
    VrPoint i{};
    // No intersection means parallel lines or a meeting point beyond 32 bits. The junction is then
    // halfway between the two reference points and takes the first line's direction.
    if (vrLineLineIntersect(a, d, e, g, &i) == 0) {
        *junction = {static_cast<int32_t>((static_cast<int64_t>(a.x) + e.x) / 2),
                     static_cast<int32_t>((static_cast<int64_t>(a.y) + e.y) / 2)};
        *direction = d;
        return 1;
    }
    // Each line's reference point is projected onto the other line. The direction runs from the
    // middle of the two feet to the intersection; when these coincide there is no direction, and 0
    // is returned with both outputs unwritten.
    const VrPoint fa = foot(a, e, g);
    const VrPoint fe = foot(e, a, d);
    const VrPoint m{static_cast<int32_t>((static_cast<int64_t>(fa.x) + fe.x + 1) / 2),
                    static_cast<int32_t>((static_cast<int64_t>(fa.y) + fe.y + 1) / 2)};
    if (i == m)
        return 0;
    *junction = i;
    *direction = vrUnitDirection(i.x - m.x, i.y - m.y);
    return 1;
}

int vrLineCircleJunction(VrPoint a, VrDirection d, VrPoint c, int32_t r, VrPoint* junction,
                         VrDirection* direction)
{
    const double o = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y;
    const double t =
        o == 0
            ? 0
            : ((static_cast<double>(c.x) - a.x) * d.x + (static_cast<double>(c.y) - a.y) * d.y) / o;
    const double fx = a.x + d.x * t;
    const double fy = a.y + d.y * t;
    const double length = std::hypot(fx - c.x, fy - c.y);
    // n is the circle point nearest the foot of the centre, and the junction is halfway between
    // the two. A circle of radius 10 at the origin and the line y = 14 give 10 and 14, hence y =
    // 12 after truncation. A line through the centre uses the foot itself.
    const double nx =
        length == 0 ? fx : static_cast<double>(rounded(c.x + r * (fx - c.x) / length));
    const double ny =
        length == 0 ? fy : static_cast<double>(rounded(c.y + r * (fy - c.y) / length));
    VrPoint j{static_cast<int32_t>(std::trunc((nx + fx + 1) / 2)),
              static_cast<int32_t>(std::trunc((ny + fy + 1) / 2))};
    // Out of range: slide along the line onto the border of the range.
    const VrPoint ahead{static_cast<int32_t>(j.x + d.x), static_cast<int32_t>(j.y + d.y)};
    if (!inRange(j.x)) {
        const int32_t border = j.x < 0 ? 0 : VR_COORDINATE_MAX;
        VrPoint moved{};
        // Sliding along d keeps the junction on its line: (-5, 20) with a diagonal direction moves
        // to (0, 25). A line parallel to the border has no such point and j stays as it is.
        if (vrLine4PIntersect(j, ahead, {border, 0}, {border, 1}, &moved) != 0)
            j = moved;
    }
    if (!inRange(j.y)) {
        const int32_t border = j.y < 0 ? 0 : VR_COORDINATE_MAX;
        // The second point is rebuilt from j, which the x step may have moved.
        const VrPoint again{static_cast<int32_t>(j.x + d.x), static_cast<int32_t>(j.y + d.y)};
        VrPoint moved{};
        if (vrLine4PIntersect(j, again, {0, border}, {1, border}, &moved) != 0)
            j = moved;
    }
    *junction = j;
    *direction = d;
    return 1;
}

int vrCircleCircleJunction(VrPoint c1, int32_t r1, VrPoint c2, int32_t r2, VrPoint* junction,
                           VrDirection* direction)
{
    *direction = vrUnitDirection(c2.y - c1.y, c2.x - c1.x);
    VrPoint p{};
    VrPoint q{};
    const int code = vrCircleCircleIntersect(c1, r1, c2, r2, &p, &q);
    if (code >= 3) {
        // The junction is where the common chord crosses the line of centres. If the two crossing
        // points rounded to the same point there is no chord line, and their middle is used.
        if (vrLine4PIntersect(p, q, c1, c2, junction) == 0)
            *junction = {static_cast<int32_t>((static_cast<int64_t>(p.x) + q.x) / 2),
                         static_cast<int32_t>((static_cast<int64_t>(p.y) + q.y) / 2)};
        return 1;
    }
    if (code >= 1) {
        *junction = p;
        return 1;
    }
    // For separate circles the junction is the middle of the gap: radii 3 at (0, 0) and (10, 0)
    // face each other at 3 and 7, giving x = 5. A circle lying inside the other without touching
    // falls through to 0.
    if (std::sqrt(vrPointDistance2(c1, c2)) > static_cast<double>(r1) + r2) {
        VrPoint q1{};
        VrPoint q2{};
        if (vrNearestCirclePoint(c1, c2, r2, &q1) == 0 ||
            vrNearestCirclePoint(c2, c1, r1, &q2) == 0)
            return 0;
        *junction = {static_cast<int32_t>((static_cast<int64_t>(q1.x) + q2.x + 1) / 2),
                     static_cast<int32_t>((static_cast<int64_t>(q1.y) + q2.y + 1) / 2)};
        return 1;
    }
    return 0;
}

int vrJunctionOfLinks(const V_record* a, const V_record* b, VrPoint* junction,
                      VrDirection* direction)
{
    if (straight(a) && straight(b))
        return vrLineLineJunction(centreOf(a), directionOf(a), centreOf(b), directionOf(b),
                                  junction, direction);
    if (straight(a) && curved(b))
        return vrLineCircleJunction(centreOf(a), directionOf(a), centreOf(b), radiusOf(b), junction,
                                    direction);
    // The line must come first in vrLineCircleJunction, so the records are exchanged here; the
    // result does not depend on their order.
    if (curved(a) && straight(b))
        return vrLineCircleJunction(centreOf(b), directionOf(b), centreOf(a), radiusOf(a), junction,
                                    direction);
    if (curved(a) && curved(b))
        return vrCircleCircleJunction(centreOf(a), radiusOf(a), centreOf(b), radiusOf(b), junction,
                                      direction);
    return 0;
}

int vrPointInLineExtent(VrPoint p, const V_record* record)
{
    // The stored ends need not lie on the fitted line, so they are projected first. What follows
    // is a test against the box they span, ends included, and it means something only for a p
    // already on the line: (5, 3) passes for a line from (0, 0) to (10, 10).
    const VrPoint s = foot(vrStartOf(record), centreOf(record), directionOf(record));
    const VrPoint e = foot(vrEndOf(record), centreOf(record), directionOf(record));
    const bool inX = (s.x <= p.x && p.x <= e.x) || (e.x <= p.x && p.x <= s.x);
    const bool inY = (s.y <= p.y && p.y <= e.y) || (e.y <= p.y && p.y <= s.y);
    return inX && inY ? 1 : 0;
}

int vrPointInArcRange(VrPoint p, const V_record* arc)
{
    // Arcs run from start to end with decreasing image angle (y down), as
    // the vectorizer orients them and the arc joins grow them: turn(u, v) > 0
    // means v lies at a greater image angle than u, within half a turn.
    // o > 0: p lies before the start; r > 0: p lies past the end.
    const VrPoint s = vrStartOf(arc);
    const VrPoint e = vrEndOf(arc);
    const VrPoint c = centreOf(arc);
    const auto turn = [&](VrPoint u, VrPoint v) {
        return cross(static_cast<int64_t>(u.x) - c.x, static_cast<int64_t>(u.y) - c.y,
                     static_cast<int64_t>(v.x) - c.x, static_cast<int64_t>(v.y) - c.y);
    };
    const int64_t o = turn(s, p);
    const int64_t r = turn(p, e);
    // For a long arc p is outside only in the gap, where both signs are positive; for a short one
    // either sign excludes it. With centre (0, 0), start (0, 10) and end (10, 0), (7, 7) is inside
    // and (-7, 7) is not; exchanging the ends puts (7, 7) in the gap.
    if (turn(s, e) > 0) // more than half a circle
        return o > 0 && r > 0 ? 0 : 1;
    return o > 0 || r > 0 ? 0 : 1;
}

int vrPointOnLink(VrPoint p, const V_record* record)
{
    if (straight(record))
        return vrPointInLineExtent(p, record);
    // A full circle has no limits, so p is accepted unseen; p must already be a point of the
    // circle, such as an intersection.
    if (isCircle(record))
        return 1;
    if (V_Get_type(record) == V_ARC || V_Get_type(record) == V_JOINED_ARC)
        return vrPointInArcRange(p, record);
    return 0;
}

int vrIntersectLinks(const V_record* junction, const V_record* a, const V_record* b, VrPoint* point)
{
    VrPoint first{};
    VrPoint second{};
    int code;
    if (straight(a) && straight(b))
        code =
            vrLineLineIntersect(centreOf(a), directionOf(a), centreOf(b), directionOf(b), &first);
    else if (straight(a) && curved(b))
        code = vrLineCircleIntersect(centreOf(a), directionOf(a), centreOf(b), radiusOf(b), &first,
                                     &second);
    else if (curved(a) && straight(b))
        code = vrLineCircleIntersect(centreOf(b), directionOf(b), centreOf(a), radiusOf(a), &first,
                                     &second);
    else if (curved(a) && curved(b))
        code = vrCircleCircleIntersect(centreOf(a), radiusOf(a), centreOf(b), radiusOf(b), &first,
                                       &second);
    else
        return 0;
    if (code == 1 || code == 2) {
        *point = first;
        // The range code is dropped here: a point outside the valid range is returned like any
        // other, and the result only tells two straight records from a touch.
        return straight(a) && straight(b) ? 1 : 2;
    }
    if (code < 3 || code > 5)
        return 0;
    // The nearer of the two to q; a tie gives the second.
    const auto nearer = [&](VrPoint q) {
        return vrPointDistance2(first, q) < vrPointDistance2(second, q) ? first : second;
    };
    const VrPoint centre = junctionCentre(junction);
    // Two circles have no ends to go by, so the junction's centre makes the choice.
    if (isCircle(a) && isCircle(b)) {
        *point = nearer(centre);
        return 1;
    }
    // The record that has ends decides, a when both do: the crossing nearer the end attached to
    // the junction is taken.
    const V_record* r = isCircle(a) ? b : a;
    const bool atStart = r->link.startJunction == junction;
    const bool atEnd = r->link.endJunction == junction;
    if (!atStart && !atEnd) {
        *point = nearer(centre);
    } else if (atEnd && !atStart) {
        *point = nearer(vrEndOf(r));
    } else if (atStart && !atEnd) {
        *point = nearer(vrStartOf(r));
    } else {
        // Both ends meet at this junction. If they favour the same crossing it is taken, otherwise
        // the junction's centre decides.
        const VrPoint byStart = nearer(vrStartOf(r));
        const VrPoint byEnd = nearer(vrEndOf(r));
        *point = byStart == byEnd ? byStart : nearer(centre);
    }
    return 1;
}

V_record* vrCrossoverLinkIntersection(const V_record* record, const V_record* crossover,
                                      VrPoint* point)
{
    for (V_record* link :
         {crossover->crossover.intvec, crossover->crossover.link1, crossover->crossover.link2}) {
        if (!link)
            continue;
        VrPoint p{};
        // Only the crossover's own link is checked for containing p, so the crossing may lie
        // beyond the ends of record. The first link that passes wins.
        if (vrIntersectLinks(crossover->crossover.blob, record, link, &p) != 0 &&
            vrPointOnLink(p, link)) {
            *point = p;
            return link;
        }
    }
    return nullptr;
}

int vrCrossoverPairIntersection(const V_record* c1, const V_record* c2, V_record** first,
                                V_record** second, VrPoint* point)
{
    V_record* const i1 = c1->crossover.intvec;
    V_record* const a1 = c1->crossover.link1;
    V_record* const b1 = c1->crossover.link2;
    V_record* const i2 = c2->crossover.intvec;
    V_record* const a2 = c2->crossover.link1;
    V_record* const b2 = c2->crossover.link2;
    // The order is a priority: the two intvec links first, then each intvec with the other
    // crossover's links, then the remaining pairs. The search stops at the first pair whose
    // crossing lies on both links, and the outputs are written only then.
    const std::pair<V_record*, V_record*> pairs[] = {
        {i1, i2}, {i1, a2}, {i1, b2}, {a1, i2}, {b1, i2}, {a1, a2}, {a1, b2}, {b1, a2}, {b1, b2}};
    for (const auto& [x, y] : pairs) {
        if (!x || !y)
            continue;
        VrPoint p{};
        // The blob of c1 serves as the junction for all pairs, so exchanging c1 and c2 can change
        // which crossing is chosen.
        const int result = vrIntersectLinks(c1->crossover.blob, x, y, &p);
        if (result != 0 && vrPointOnLink(p, x) && vrPointOnLink(p, y)) {
            *first = x;
            *second = y;
            *point = p;
            return result;
        }
    }
    return 0;
}

int vrLinesOverlap(const V_record* a, const V_record* b)
{
    const auto between = [](VrPoint p, VrPoint s, VrPoint e) {
        return ((s.x <= p.x && p.x <= e.x) || (e.x <= p.x && p.x <= s.x)) &&
               ((s.y <= p.y && p.y <= e.y) || (e.y <= p.y && p.y <= s.y));
    };
    const auto projects = [&](VrPoint p, const V_record* onto) {
        VrPoint f{};
        // The foot must fall in the box spanned by the stored ends of onto; the distance from p to
        // its foot plays no part. Parallel lines far apart therefore overlap when their extents
        // do, as (0, 0)-(10, 0) and (5, 50)-(20, 50).
        return vrNearestPointOnRecord(p, onto, &f) != 0 &&
               between(f, vrStartOf(onto), vrEndOf(onto));
    };
    // Both directions are needed: when a covers b completely, the ends of a project outside b and
    // only those of b land inside a.
    return projects(vrStartOf(a), b) || projects(vrEndOf(a), b) || projects(vrStartOf(b), a) ||
                   projects(vrEndOf(b), a)
               ? 1
               : 0;
}
