/*
 * Works out boxes, sweeps and horizontal crossings for plain lines, circles and arcs. An arc is
 * treated as a run of increasing atan2 angle, the direction flag telling which end begins it. Its
 * box comes from counting the quadrants that run passes, while the point test and the scan-line
 * crossings share the angle range of GetArcAngles.
 */
#include "entities/shape_records.h"

#include <algorithm>
#include <cmath>

#include "entities/curve_params.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

namespace {

// Quadrant of an offset: 0 x > 0, y ≥ 0; 1 x ≤ 0, y > 0; 2 x < 0, y ≤ 0;
// 3 x ≥ 0, y < 0; −1 at the centre.
int Quadrant(tagDVT2D d)
{
    // Each quadrant owns the axis it begins on, so an axis direction has one answer: (0, 5) gives
    // 1, not 0.
    if (d.x > 0 && d.y >= 0)
        return 0;
    if (d.x <= 0 && d.y > 0)
        return 1;
    if (d.x < 0 && d.y <= 0)
        return 2;
    if (d.x >= 0 && d.y < 0)
        return 3;
    return -1;
}

} // namespace

int CMxLine::GetBox(DBox& box) const
{
    box = {std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x),
           std::max(start.y, end.y)};
    return 1;
}

int CMxCirc::GetBox(DBox& box) const
{
    box = {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
    return 1;
}

int CMxArc::GetBox(DBox& box) const
{
    if (radius < 1e-200) {
        box = {centre.x, centre.y, centre.x, centre.y};
        return 1;
    }
    // Coinciding ends stand for the whole circle, not for an empty arc.
    if (SameWithin(start, end, 1e-6)) {
        box = {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
        return 1;
    }
    box = {std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x),
           std::max(start.y, end.y)};
    // F begins the counter-clockwise walk, G ends it.
    const tagDVT2D f = direction ? start : end, g = direction ? end : start;
    const int o = Quadrant(f - centre);
    int r = Quadrant(g - centre);
    if (o < 0 || r < 0)
        return 1;
    // Unwraps the end's quadrant so that it counts on from o: a run from quadrant 3 into 0 becomes
    // 3 to 4 and takes in only the maxX extreme below.
    if (r < o) {
        r += 4;
    } else if (r == o) {
        // Within one quadrant y tells which end comes later, as it grows with the angle in 0 and 3
        // and falls in 1 and 2. If g is not later, the run goes round through all four extremes.
        const bool after = (o == 0 || o == 3) ? g.y > f.y : g.y < f.y;
        if (!after)
            r += 4;
    }
    if ((o < 1 && r > 0) || r > 4)
        box.maxY = centre.y + radius;
    if ((o < 2 && r > 1) || r > 5)
        box.minX = centre.x - radius;
    if ((o < 3 && r > 2) || r > 6)
        box.minY = centre.y - radius;
    if (r > 3)
        box.maxX = centre.x + radius;
    return 1;
}

int GetArcAngles(const tagMxARC& arc, double& s, double& e)
{
    // Measured by LineAngle, which puts near-axis directions on the axis.
    s = LineAngle(arc.centre, arc.start);
    e = LineAngle(arc.centre, arc.end);
    return OrderArcAngles(arc.direction, s, e);
}

int IsPointNearArc(const tagMxARC& arc, tagDVT2D p, double tolerance)
{
    const double dx = p.x - arc.centre.x, dy = p.y - arc.centre.y;
    // Distance only rules out points beyond the outer edge; nearer ones are judged by angle, so
    // the answer covers the sector the arc spans.
    if (dx * dx + dy * dy > (tolerance + arc.radius) * (tolerance + arc.radius))
        return 0;
    double s, e;
    if (GetArcAngles(arc, s, e))
        return 1;
    return AngleInSweep(LineAngle(arc.centre, p), s - 1e-6, e + 1e-6);
}

int CMxArc::ScanCrossings(double v, CKVt2DMNAr& list) const
{
    double d = v - centre.y;
    if (std::fabs(d) > radius) {
        // A line missing the circle by less than 1e-6 is moved onto the tangent.
        if (std::fabs(std::fabs(d) - radius) >= 1e-6)
            return 0;
        d = d > 0 ? radius : -radius;
        v = centre.y + d;
    }
    const double h = std::sqrt(std::max(radius * radius - d * d, 0.0));
    // The sign is 1 where the arc, followed in its own direction, runs towards smaller y, and -1
    // where y grows.
    tagDVT2DMN rec[2] = {{centre.x - h, v, 0, direction ? 1 : -1},
                         {centre.x + h, v, 0, direction ? -1 : 1}};
    double s, e;
    int count;
    if (GetArcAngles(*this, s, e)) {
        count = 2;
    } else {
        // Both angles are lifted by full turns until they reach s, because e may exceed 2π. With s
        // = 350° and e = 370°, a crossing at 5° becomes 365° and counts, while its twin at 175°
        // becomes 535° and drops out.
        double a0 = std::atan2(d, -h), a1 = std::atan2(d, h);
        for (int i = 0; i < 4 && a0 < s - 1e-10; ++i)
            a0 += 2 * kPi;
        for (int i = 0; i < 4 && a1 < s - 1e-10; ++i)
            a1 += 2 * kPi;
        auto atEnd = [&](const tagDVT2DMN& r) {
            return SameWithin({r.x, r.y}, start, 1e-5) || SameWithin({r.x, r.y}, end, 1e-5);
        };
        const bool take0 = a0 <= e + 1e-10 || atEnd(rec[0]);
        if (a1 <= e + 1e-10) {
            if (take0) {
                count = 2;
            } else {
                rec[0] = rec[1];
                count = 1;
            }
        } else if (atEnd(rec[1])) {
            if (!take0)
                rec[0] = rec[1];
            count = 1;
        } else {
            count = take0 ? 1 : 0;
        }
    }
    if (count == 2 && std::hypot(rec[0].x - rec[1].x, rec[0].y - rec[1].y) < 1e-6)
        count = 1;
    // Without a crossing the list keeps its old contents, so callers must go by the returned
    // count.
    if (count > 0)
        list.assign(rec, rec + count);
    return count;
}
