// Points on the page in pixels, and the few measures the passes that tidy
// a conversion's results share.
//
//   Vec, dot, cross, norm   a point or direction and its products
//   toSegment, toLine       distance of a point from a segment, a line
//   leastSquaresLine, leastSquaresCircle, LeastSquares3
//                           the line and the circle nearest a few points
//   strokeWidthOf, halfOf   a record's stroke width, and half of it
//   widthWordOfHalf         the width word of a half width
//   reported                whether a record is read out (not replaced)
//   newPageRecord, linkPageRecord
//                           a new extended record of a page's objects, and
//                           its linking there
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_error.h"
#include "r2vtool/r2v_promote.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace r2v {

inline constexpr double kUnit = 1024; // extended records' coordinates per pixel
// A record's width word is five times its stroke's width in pixels.
inline constexpr double kWidthWordPerPixel = 5;
// The half width of the thinnest stroke, one pixel wide.
inline constexpr double kLeastHalf = 0.5;

struct Vec {
    double x, y;
};

inline Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Vec operator*(double s, Vec a)
{
    return {s * a.x, s * a.y};
}
inline double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y;
}
inline double cross(Vec a, Vec b)
{
    return a.x * b.y - a.y * b.x;
}
inline double norm(Vec a)
{
    return std::hypot(a.x, a.y);
}
// norm(d) <= reach and norm(d) > reach, the same answers without the
// square root for a point beyond the reach along either axis (the norm is
// no less than either): the grids' cells hold many ends far off.
inline bool within(Vec d, double reach)
{
    return !(std::fabs(d.x) > reach || std::fabs(d.y) > reach) && norm(d) <= reach;
}
inline bool beyond(Vec d, double reach)
{
    return std::fabs(d.x) > reach || std::fabs(d.y) > reach || norm(d) > reach;
}

// Distance of p from the segment ab.
inline double toSegment(Vec p, Vec a, Vec b)
{
    const Vec d = b - a;
    const double l2 = dot(d, d);
    const double t = l2 > 0 ? std::clamp(dot(p - a, d) / l2, 0.0, 1.0) : 0;
    return norm({p.x - a.x - t * d.x, p.y - a.y - t * d.y});
}

// Distance of p from the line through a and b (a != b).
inline double toLine(Vec p, Vec a, Vec b)
{
    const Vec d = b - a;
    return std::fabs((p.x - a.x) * d.y - (p.y - a.y) * d.x) / norm(d);
}

// The least-squares line through points (the principal axis of their
// scatter): a point on it and its way.
inline void leastSquaresLine(const std::vector<Vec>& points, Vec& at, Vec& way)
{
    Vec mean{0, 0};
    for (const Vec p : points)
        mean = mean + p;
    mean = (1.0 / double(points.size())) * mean;
    double sxx = 0, syy = 0, sxy = 0;
    for (const Vec p : points) {
        sxx += (p.x - mean.x) * (p.x - mean.x);
        syy += (p.y - mean.y) * (p.y - mean.y);
        sxy += (p.x - mean.x) * (p.y - mean.y);
    }
    const double a = 0.5 * std::atan2(2 * sxy, sxx - syy);
    at = mean;
    way = {std::cos(a), std::sin(a)};
}

// The normal equations of a least-squares fit in three unknowns, rows added
// one at a time and solved by Gauss-Jordan (the fits' matrices are near
// diagonal): false when a pivot is nearly zero.
struct LeastSquares3 {
    double m[3][4] = {};

    void add(const double (&row)[3], double rhs)
    {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                m[i][j] += row[i] * row[j];
            m[i][3] += row[i] * rhs;
        }
    }
    bool solve(double (&x)[3])
    {
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(m[i][i]) < 1e-9)
                return false;
            for (int j = 0; j < 3; ++j) {
                if (j == i)
                    continue;
                const double f = m[j][i] / m[i][i];
                for (int k = i; k < 4; ++k)
                    m[j][k] -= f * m[i][k];
            }
        }
        for (int i = 0; i < 3; ++i)
            x[i] = m[i][3] / m[i][i];
        return true;
    }
};

// The least-squares circle of points by Kasa's fit about their mean (it
// minimises the squared differences of squared distances, linear in the
// centre): false when they lie on a line. `rms` is their RMS distance from
// it.
inline bool leastSquaresCircle(const std::vector<Vec>& points, Vec& centre, double& radius,
                               double& rms)
{
    if (points.size() < 3)
        return false;
    Vec mean{0, 0};
    for (const Vec p : points)
        mean = mean + p;
    mean = (1.0 / double(points.size())) * mean;
    double sxx = 0, syy = 0, sxy = 0, sxz = 0, syz = 0, sz = 0;
    for (const Vec q : points) {
        const Vec p = q - mean;
        const double z = dot(p, p);
        sxx += p.x * p.x;
        syy += p.y * p.y;
        sxy += p.x * p.y;
        sxz += p.x * z;
        syz += p.y * z;
        sz += z;
    }
    const double det = sxx * syy - sxy * sxy;
    if (std::fabs(det) < 1e-9)
        return false;
    const double n = double(points.size());
    const Vec c{(sxz * syy - syz * sxy) / (2 * det), (syz * sxx - sxz * sxy) / (2 * det)};
    radius = std::sqrt(std::max(0.0, dot(c, c) + sz / n));
    centre = mean + c;
    double sq = 0;
    for (const Vec q : points) {
        const double d = norm(q - centre) - radius;
        sq += d * d;
    }
    rms = std::sqrt(sq / n);
    return true;
}

// A result the read-out reports: an extended record the snapping did not
// replace.
// The stroke width a record's width word tells, pixels.
inline double strokeWidthOf(const V_record* r)
{
    return r->width / kWidthWordPerPixel;
}

// Half the stroke width a record tells, and at least `least` pixels.
inline double halfOf(const V_record* r, double least = kLeastHalf)
{
    return std::max(least, strokeWidthOf(r) / 2);
}

// The width word telling a stroke `half` pixels half wide, as much as the
// word holds.
inline uint16_t widthWordOfHalf(double half)
{
    return uint16_t(std::lround(std::min(6553.0, 2 * half * kWidthWordPerPixel)));
}

inline bool reported(const V_record* r)
{
    return V_Is_extended(r) && r->snapMark != R2V_SNAP_REPLACED;
}

// A new extended record of the page's objects, not yet linked; the current
// object stays. Running out of memory unwinds, also where the error hook
// returned.
inline V_record* newPageRecord(VrDatabaseHandle* handle, int type)
{
    V_record* saved = V_Get_current_object();
    V_Set_current_object(handle->objects);
    V_record* record = V_Create_record(type);
    V_Set_current_object(saved);
    if (!record)
        throw VrFatalError(VR_LOG_FATAL, VR_CODE_NO_MEMORY);
    record->typeWord |= V_EXTENDED;
    return record;
}

// Links a record into the page's objects; the current object stays.
inline void linkPageRecord(VrDatabaseHandle* handle, V_record* record)
{
    V_record* saved = V_Get_current_object();
    V_Set_current_object(handle->objects);
    V_Link_record(record);
    V_Set_current_object(saved);
}

} // namespace r2v
