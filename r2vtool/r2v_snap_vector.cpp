// Snap to vector and the plane helpers; see r2v_snap_vector.h.
#include "r2vtool/r2v_snap_vector.h"

#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_driver.h"
#include "cr2vlib/vr_error.h"
#include "cr2vlib/vr_geom.h"
#include "cr2vlib/vr_junction.h"
#include "cr2vlib/vr_param.h"
#include "platform/math_constants.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_image.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double kTwoPi = 2 * kPi;
constexpr double kEps = SNAP_TOLERANCE;

double distance2(gPoint a, gPoint b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool samePoint(gPoint a, gPoint b)
{
    return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps;
}

// |foot p1| + |foot p2| = |p1 p2|: the foot lies between the ends.
bool SnapPointOnSegment(gPoint q, gPoint p1, gPoint p2)
{
    return std::fabs(std::sqrt(distance2(q, p1)) + std::sqrt(distance2(q, p2)) -
                     std::sqrt(distance2(p1, p2))) < kEps;
}

// Whether angle a lies on the arc: the sweep from the end angle up to a is
// no longer than the sweep up to the start angle (ends within tolerance).
bool angleOnArc(const SnapArc& arc, double a)
{
    auto sweep = [](double from, double to) {
        const double s = std::fmod(to - from, kTwoPi);
        return s < 0 ? s + kTwoPi : s;
    };
    const double span = sweep(arc.endAngle, arc.startAngle);
    const double at = sweep(arc.endAngle, a);
    return at <= span + kEps || at >= kTwoPi - kEps;
}

gPoint pointAtAngle(const SnapArc& arc, double a)
{
    return {arc.cx + arc.radius * std::cos(a), arc.cy + arc.radius * std::sin(a)};
}

SnapQuery& queryOf(void* context)
{
    return *static_cast<SnapQuery*>(context);
}

// A candidate at distance `d` replaces the best when strictly nearer.
void offer(SnapQuery& q, gPoint p, double d, int32_t type)
{
    if (d < q.best) {
        q.best = d;
        q.found = p;
        q.type = type;
    }
}

// Any record of the handle's database is extended once junction processing
// has run; its coordinates are in 1/1024 pixel.
gPoint pixels(int32_t x, int32_t y)
{
    return {x / 1024.0, y / 1024.0};
}

// Records with a link body: the only ones that carry owners.
bool hasLinkBody(const V_record* r)
{
    return V_Type_in_mask(r, V_MASK_NODE_LINKS) && V_Get_type(r) != V_CURVE;
}

V_record* ownerOf(const V_record* link)
{
    return V_Is_extended(link) ? link->ext.owner : link->link.owners[0];
}

// A link ends at the junction for the snap when it has no owner, or when
// its owner starts or ends there without being closed there.
bool endsFreely(const V_record* junction)
{
    for (int i = 0; i < V_Topo_ref_count(junction); ++i) {
        const V_record* link = V_Get_topo_ref(junction, i);
        if (!link || !hasLinkBody(link))
            continue;
        const V_record* owner = ownerOf(link);
        if (!owner)
            return true;
        const bool atStart = V_Start_junction(owner) == junction;
        const bool atEnd = V_End_junction(owner) == junction;
        if ((atStart || atEnd) && !(atStart && atEnd))
            return true;
    }
    return false;
}

void offerJunction(SnapQuery& q, const V_record* junction, int32_t type)
{
    if (!endsFreely(junction))
        return;
    const bool blob = V_Get_type(junction) == V_BLOB;
    const gPoint p = blob ? pixels(junction->blob.centreX, junction->blob.centreY)
                          : pixels(junction->node.centreX, junction->node.centreY);
    const double c = p.x - q.query.x, d = p.y - q.query.y;
    if (q.aperture > std::max(std::fabs(c), std::fabs(d)))
        offer(q, p, std::sqrt(c * c + d * d), type);
}

void endPointHandler(VrDatabaseHandle* handle, SnapQuery& q)
{
    vrIterateBegin(handle, V_MASK_JUNCTIONS);
    while (V_record* j = vrIterateNext())
        offerJunction(q, j, SNAP_END_POINT);
    V_Iterate_end();
}

void junctionHandler(VrDatabaseHandle* handle, SnapQuery& q)
{
    vrIterateBegin(handle, V_MASK_JUNCTIONS);
    while (V_record* j = vrIterateNext())
        if (V_Get_type(j) == V_NODE || j->blob.linkCount >= 2)
            offerJunction(q, j, SNAP_JUNCTION);
    V_Iterate_end();
}

void offerCurvePoint(SnapQuery& q, gPoint p, double d2)
{
    const double d = std::sqrt(d2);
    if (d < q.aperture)
        offer(q, p, d, SNAP_CURVE);
}

void curveHandler(VrDatabaseHandle* handle, SnapQuery& q)
{
    constexpr uint16_t segments =
        (1u << V_LINE) | (1u << V_FLAT_ARC) | (1u << V_JOINED_LINE) | (1u << V_JOINED_STRAIGHT_RUN);
    int32_t sx, sy, ex, ey;
    gPoint nearest{};
    vrIterateBegin(handle, segments);
    while (V_record* r = vrIterateNext()) {
        V_Get_ends(r, &sx, &sy, &ex, &ey);
        const gLine s{sx / 1024.0, sy / 1024.0, ex / 1024.0, ey / 1024.0};
        const double d2 = SnapSegmentDistance2(s, q.query, &nearest);
        offerCurvePoint(q, nearest, d2);
    }
    V_Iterate_end();
    vrIterateBegin(handle, V_MASK_ARCS);
    while (V_record* r = vrIterateNext()) {
        V_Get_ends(r, &sx, &sy, &ex, &ey);
        const gPoint c = pixels(r->ext.centreX, r->ext.centreY);
        const SnapArc arc{c.x, c.y, r->ext.radius / 1024.0, SnapPointAngle(c, pixels(ex, ey)),
                          SnapPointAngle(c, pixels(sx, sy))};
        const double d2 = SnapArcDistance2(arc, q.query, &nearest);
        offerCurvePoint(q, nearest, d2);
    }
    V_Iterate_end();
    vrIterateBegin(handle, V_MASK_CIRCLES);
    while (V_record* r = vrIterateNext()) {
        const gPoint c = pixels(r->ext.centreX, r->ext.centreY);
        const double d2 =
            SnapCircleDistance2({c.x, c.y, r->ext.radius / 1024.0}, q.query, &nearest);
        offerCurvePoint(q, nearest, d2);
    }
    V_Iterate_end();
}

// The nearest black pixel's square: its nearest point to the query when
// that is nearer than the best and within the aperture. 0 when memory ran
// out.
int edgeSearch(TPicture* picture, SnapQuery& q)
{
    if (rastPixelIsBlack(picture, &q.query) && !rastNotImage(picture)) {
        rastClearLastError();
        return 0; // not inverted: the edge of the wrong colour would be found
    }
    // A memory failure left over from the conversion, or from before the
    // call, must not pass for one of this search.
    rastClearLastError();
    gPoint pixel{};
    if (!rastFindClosestBlackPixel(picture, &q.query, &pixel)) {
        if (rastTestLastError(RAST_OUT_OF_MEMORY)) {
            rastClearLastError();
            return 0;
        }
        return 1;
    }
    const double x = pixel.x, y = pixel.y;
    const gLine sides[4] = {
        {x, y, x + 1, y}, {x, y, x, y + 1}, {x + 1, y, x + 1, y + 1}, {x, y + 1, x + 1, y + 1}};
    double best = DBL_MAX;
    gPoint bestPoint{};
    for (const gLine& side : sides) {
        gPoint p{};
        const double d = SnapSegmentDistance2(side, q.query, &p);
        if (d < best) {
            best = d;
            bestPoint = p;
        }
    }
    const double d = std::sqrt(best);
    if (d < q.best && d < q.aperture) {
        q.best = d;
        q.found = bestPoint;
        q.type = SNAP_EDGE;
    }
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Snap to vector

void vrSnapDispatch(VrDatabaseHandle* handle, void* context)
{
    using Handler = void (*)(VrDatabaseHandle*, SnapQuery&);
    static constexpr struct {
        int32_t bit;
        Handler handler;
    } table[] = {
        {SNAP_END_POINT, endPointHandler},
        {SNAP_JUNCTION, junctionHandler},
        {SNAP_CURVE, curveHandler},
    };
    SnapQuery& q = queryOf(context);
    for (const auto& entry : table)
        if (q.mode & entry.bit)
            entry.handler(handle, q);
}

int vrSnapConvert(TPicture* picture, VrSnapHandler handler, void* context)
{
    if (!picture || !handler)
        return 0;
    vrRecogParam* param = nullptr;
    try {
        param = vrCreateVrRecogParam(1);
    } catch (const VrFatalError&) {
        // Logged; no parameters, no conversion.
    }
    if (!param)
        return 0;
    vrClearCheckErrorSlot();
    vrJunctionWork().newJunctions = nullptr;
    const int converted = vrRunTrapped(
        [&] {
            param->dpi = static_cast<int16_t>(rastGetImageRowDPI(picture));
            param->speckMinSize = 0;
            param->speckSize = 4;
            param->findArrowheads = 0;
            param->smallObjectMinSize = 0;
            param->smallObjectSize = 0;
            vrSetGeometryUnit(1);
            VrDatabasePair* pair = vrCadR2v(picture, param, nullptr);
            if (!pair)
                return 0;
            if (pair->first && pair->first->objects) {
                // Small loops, topological desegmentation, flat arcs,
                // arrowheads (off), spatial desegmentation.
                vrCadPostProcess(pair->first, param, nullptr);
                (void)VrProcessJunctions(pair->first);
                handler(pair->first, context);
            }
            vrCadFreeWorkState(); // the pair with both handles
            return 1;
        },
        [] {
            V_Iterate_end();
            vrCadFreeWorkState();
        },
        0, 0);
    V_Iterate_end();
    V_Set_current_database(nullptr);
    V_Set_current_object(nullptr);
    vrFreeVrRecogParam(param);
    return converted;
}

int rastSnapToVector(TPicture* picture, const gPoint* point, double aperture, int32_t mode,
                     gPoint* found, int32_t* type)
{
    if (!picture || !point || !found || !type)
        return rastReportError(picture ? RAST_ARGUMENT_MISSING : RAST_IMAGE_MISSING,
                               "rastSnapToVector");
    SnapQuery q{*point, {}, mode, 0, DBL_MAX, std::trunc(aperture)};
    if (mode & (SNAP_END_POINT | SNAP_JUNCTION | SNAP_CURVE))
        (void)vrSnapConvert(picture, vrSnapDispatch, &q); // a failure only loses candidates
    *type = q.type;
    if (q.type != 0)
        *found = q.found;
    if (mode & SNAP_EDGE) {
        if (!edgeSearch(picture, q))
            return 0;
        *type = q.type;
        if (q.type != 0)
            *found = q.found;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Plane helpers

int CircleThrough3Points(gPoint p1, gPoint p2, gPoint p3, double* cx, double* cy, double* radius)
{
    const double b = 2 * ((p3.x - p1.x) * (p2.y - p1.y) - (p3.y - p1.y) * (p2.x - p1.x));
    if (std::fabs(b) < kEps)
        return 0;
    const double c = distance2(p2, p1), d = distance2(p3, p1);
    const gPoint centre{p1.x + (d * (p2.y - p1.y) - c * (p3.y - p1.y)) / b,
                        p1.y + (c * (p3.x - p1.x) - d * (p2.x - p1.x)) / b};
    *cx = centre.x;
    *cy = centre.y;
    *radius = std::sqrt(distance2(p1, centre));
    return 1;
}

int PointSideOfLine(gPoint p1, gPoint p2, gPoint q)
{
    const double v = (q.x - p1.x) * (p2.y - p1.y) - (p2.x - p1.x) * (q.y - p1.y);
    if (std::fabs(v) < kEps)
        return 1;
    return v > 0 ? 2 : 3;
}

double SnapSegmentDistance2(const gLine& s, gPoint p, gPoint* nearest)
{
    const gPoint p1{s.x1, s.y1}, p2{s.x2, s.y2};
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    gPoint foot;
    if (std::fabs(dx) < kEps) {
        foot = {s.x1, p.y};
    } else if (std::fabs(dy) < kEps) {
        foot = {p.x, s.y1};
    } else {
        // The line y = y1 + a (x - x1) against its normal through p.
        const double a = dy / dx;
        const double x = (p.y - s.y1 + a * s.x1 + p.x / a) / (a + 1 / a);
        foot = {x, s.y1 + a * (x - s.x1)};
    }
    if (SnapPointOnSegment(foot, p1, p2)) {
        *nearest = foot;
    } else {
        const double d1 = std::sqrt(distance2(p, p1)), d2 = std::sqrt(distance2(p, p2));
        *nearest = d2 < d1 - kEps ? p2 : p1;
    }
    return distance2(p, *nearest);
}

int SnapLineCircleIntersect(gPoint p1, gPoint p2, const gCirc& circle, gPoint out[2])
{
    const double cx = circle.xcenter, cy = circle.ycenter, r = circle.radius;
    if (std::fabs(p2.x - p1.x) < kEps) {
        const double f = (p1.x - cx) * (p1.x - cx);
        const double rest = r * r - f;
        if (std::fabs(rest) < kEps) {
            out[0] = {p1.x, cy};
            return 1;
        }
        if (rest < 0)
            return 0;
        out[0] = {p1.x, cy - std::sqrt(rest)};
        out[1] = {p1.x, cy + std::sqrt(rest)};
        return 2;
    }
    // y = a x + b; with u = x - cx the line is y - cy = a u + f, and
    // (1 + a^2) u^2 + 2 a f u + f^2 - r^2 = 0 has the reduced
    // discriminant r^2 (1 + a^2) - f^2.
    const double a = (p2.y - p1.y) / (p2.x - p1.x);
    const double b = p1.y - a * p1.x;
    const double g = a * a + 1;
    const double f = a * cx + b - cy;
    const double disc = r * r * g - f * f;
    auto at = [&](double u) {
        const double x = cx + u;
        return gPoint{x, a * x + b};
    };
    if (std::fabs(disc) < kEps) {
        out[0] = at(-a * f / g);
        return 1;
    }
    if (disc < 0)
        return 0;
    const double root = std::sqrt(disc);
    out[0] = at((-a * f - root) / g);
    out[1] = at((-a * f + root) / g);
    return 2;
}

double SnapCircleDistance2(const gCirc& circle, gPoint p, gPoint* nearest)
{
    const gPoint c{circle.xcenter, circle.ycenter};
    if (samePoint(p, c)) {
        *nearest = {c.x + circle.radius, c.y};
        return circle.radius * circle.radius;
    }
    gPoint points[2];
    const int n = SnapLineCircleIntersect(p, c, circle, points);
    if (n == 0) {
        // Only rounding misses a line through the centre: the point on the
        // ray towards p.
        const double d = std::sqrt(distance2(p, c));
        *nearest = {c.x + (p.x - c.x) * circle.radius / d, c.y + (p.y - c.y) * circle.radius / d};
    } else if (n == 1 || distance2(p, points[0]) < distance2(p, points[1])) {
        *nearest = points[0];
    } else {
        *nearest = points[1]; // the second on a tie
    }
    return distance2(p, *nearest);
}

int SnapArcPoints(const SnapArc& arc, gPoint p, gPoint out[2])
{
    const gPoint c{arc.cx, arc.cy};
    if (samePoint(p, c))
        return 0;
    gPoint points[2];
    const int n = SnapLineCircleIntersect(p, c, {arc.cx, arc.cy, arc.radius}, points);
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (std::fabs(std::sqrt(distance2(points[i], c)) - arc.radius) < kEps &&
            angleOnArc(arc, SnapPointAngle(c, points[i])))
            out[kept++] = points[i];
    return kept;
}

double SnapArcDistance2(const SnapArc& arc, gPoint p, gPoint* nearest)
{
    gPoint candidates[4];
    int n = SnapArcPoints(arc, p, candidates);
    if (n != 2) {
        candidates[n++] = pointAtAngle(arc, arc.startAngle);
        candidates[n++] = pointAtAngle(arc, arc.endAngle);
    }
    double best = distance2(p, candidates[0]);
    *nearest = candidates[0];
    for (int i = 1; i < n; ++i) {
        const double d = distance2(p, candidates[i]);
        if (d < best) {
            best = d;
            *nearest = candidates[i];
        }
    }
    return best;
}

double SnapNormalizeAngle(double angle)
{
    double r = std::fabs(angle);
    if (r >= kTwoPi - kEps)
        r = std::fmod(r, kTwoPi);
    if (angle > -kEps)
        return r;
    r = kTwoPi - r;
    return r >= kTwoPi ? r - kTwoPi : r; // -2 pi comes back as 0
}

double SnapPointAngle(gPoint centre, gPoint p)
{
    if (samePoint(p, centre))
        return 0;
    return SnapNormalizeAngle(std::atan2(p.y - centre.y, p.x - centre.x));
}
