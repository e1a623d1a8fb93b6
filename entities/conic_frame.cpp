#include "entities/conic_frame.h"

#include <cmath>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/curve_params.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "geometry/angles.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

namespace {

// The sweep direction to measure in: the arc's own flag decides whether
// the caller's flag is used as given or reversed. Unlike the arcs' own
// ParamDistance (curve_params.h) any far-off angle is reduced whole.
double ReducedArcDistance(int arcDirection, int flag, double t0, double t)
{
    const int f = arcDirection ? flag : (flag == 0 ? 1 : 0);
    double d = f == 1 ? t0 - t : t - t0;
    if (std::fabs(d) > 1e-6)
        d = WrapToTurn(d);
    return d;
}

} // namespace

int GetConicFrame(const CKRsVt& e, tagDVT2D& centre, tagDVT2D& start, tagDVT2D& end, double& a,
                  double& b, double& rot)
{
    switch (e.GetType()) {
    case kTypeArc: {
        auto& arc = static_cast<const CKRVArc&>(e);
        centre = arc.centre, start = arc.start, end = arc.end;
        a = b = arc.radius;
        rot = 0;
        return 1;
    }
    case kTypeCircle: {
        auto& c = static_cast<const CKRVCircle&>(e);
        centre = c.centre;
        start = end = c.centre + tagDVT2D{c.radius, 0};
        a = b = c.radius;
        rot = 0;
        return 1;
    }
    case kTypeOval: {
        auto& o = static_cast<const CKRVOval&>(e);
        centre = o.centre;
        a = o.a, b = o.b;
        rot = o.rot == 2 * kPi ? 0.0 : o.rot;
        return 1;
    }
    case kTypeEarc: {
        auto& arc = static_cast<const CKRVEarc&>(e);
        centre = arc.centre, start = arc.start, end = arc.end;
        a = arc.a, b = arc.b;
        rot = arc.rot == 2 * kPi ? 0.0 : arc.rot;
        return 1;
    }
    default: return 0;
    }
}

int EntityStartPoint(const CKRsVt& e, tagDVT2D& start)
{
    switch (e.GetType()) {
    case kTypeLine: start = static_cast<const CKRVLine&>(e).start; return 1;
    case kTypeArc: start = static_cast<const CKRVArc&>(e).start; return 1;
    case kTypeEarc: start = static_cast<const CKRVEarc&>(e).start; return 1;
    default: {
        // A spline's first end point.
        const std::optional<EndPoints> ends =
            e.GetType() == kTypeNurbs ? e.GetEndPoints() : std::nullopt;
        if (!ends)
            return 0;
        start = ends->start;
        return 1;
    }
    }
}

double PointParameterOnEntity(const CKRsVt& e, tagDVT2D p)
{
    switch (e.GetType()) {
    case kTypeLine: {
        auto& l = static_cast<const CKRVLine&>(e);
        return LineParam(l.start, l.end, p);
    }
    case kTypeCline: {
        auto& l = static_cast<const CKRVCline&>(e);
        return LineParam(l.first, l.second, p);
    }
    case kTypeArc: {
        auto& a = static_cast<const CKRVArc&>(e);
        return LineAngle(a.centre, p);
    }
    case kTypeCircle: {
        auto& c = static_cast<const CKRVCircle&>(e);
        return LineAngle(c.centre, p);
    }
    case kTypeOval: {
        auto& o = static_cast<const CKRVOval&>(e);
        return WrapToTurn(EccentricAngle(o.Shape(), p));
    }
    case kTypeEarc: {
        auto& a = static_cast<const CKRVEarc&>(e);
        return WrapToTurn(EccentricAngle(a.Shape(), p));
    }
    default: return 0.0;
    }
}

double ParameterDistanceOnEntity(const CKRsVt& e, int flag, double t0, const tagDVT2D* p)
{
    const int32_t type = e.GetType();
    switch (type) {
    case kTypeLine:
    case kTypeCline: {
        const double t = p ? PointParameterOnEntity(e, *p) : 0.0;
        return flag != 1 ? t - t0 : t0 - t;
    }
    case kTypeArc:
    case kTypeEarc: {
        const double t = p ? PointParameterOnEntity(e, *p) : 0.0;
        const int direction = type == kTypeArc ? static_cast<const CKRVArc&>(e).direction
                                               : static_cast<const CKRVEarc&>(e).direction;
        return ReducedArcDistance(direction, flag, t0, t);
    }
    case kTypeCircle:
    case kTypeOval: {
        if (!p)
            return 2 * kPi;
        const double t = PointParameterOnEntity(e, *p);
        return WrapToTurn(flag != 1 ? t - t0 : t0 - t);
    }
    default: return 0.0;
    }
}
