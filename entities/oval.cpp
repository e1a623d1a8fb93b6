// Ellipse (type 7): centre, semi-axis a along its own x axis, b along its
// y axis, rotation of that axis in radians (not reduced into [0, 2π)).
#include "entities/oval.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "entities/curve_params.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/draw_lines.h"
#include "entities/draw/draw_text.h"
#include "entities/draw/line_types.h"
#include "entities/grips.h"
#include "entities/hit_test.h"
#include "entities/pick_helpers.h"
#include "entities/record_io.h"
#include "entities/sort_along.h"
#include "entities/trace/trace_path.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "geometry/boxes.h"
#include "geometry/corners.h"
#include "geometry/ellipse_feet.h"
#include "geometry/ellipses.h"
#include "geometry/lines.h"
#include "geometry/pick_tolerance.h"
#include "geometry/point_search.h"
#include "geometry/segment_intersections.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

void EllipseHalfExtents(double a, double b, double rot, double& hx, double& hy)
{
    double c = std::cos(rot), s = std::sin(rot);
    hx = std::sqrt(a * a * c * c + b * b * s * s);
    hy = std::sqrt(a * a * s * s + b * b * c * c);
}

int CKRVOval::Write(ByteStream& file, uint32_t) const
{
    RecordWriter w(file);
    w.U32(status);
    w.I32(lineType);
    w.I32(widthClass);
    w.Point(centre);
    w.F64(width);
    w.F64(a);
    w.F64(b);
    w.F64(rot);
    return w.Ok();
}

int CKRVOval::Read(ByteStream& file, uint32_t)
{
    RecordReader r(file);
    r.U32(status);
    r.I32(lineType);
    r.I32(widthClass);
    r.Point(centre);
    r.F64(width);
    r.F64(a);
    r.F64(b);
    r.F64(rot);
    return r.Ok();
}

std::unique_ptr<CKRsVt> CKRVOval::Clone() const
{
    auto copy = std::make_unique<CKRVOval>();
    CopyCommonTo(*copy);
    static_cast<tagRVOVAL&>(*copy) = *this;
    copy->extent = extent;
    return copy;
}

int CKRVOval::GetBoundingBox(DBox& box) const
{
    double hx, hy;
    EllipseHalfExtents(a, b, rot, hx, hy);
    box = {centre.x - hx, centre.y - hy, centre.x + hx, centre.y + hy};
    return 1;
}

void CKRVOval::Mirror(int mode, const int32_t* page, tagDVT2D m)
{
    CKRsVt::Mirror(mode, page, m);
    if (MirrorsX(mode))
        rot = 2 * kPi - rot;
    else if (MirrorsY(mode))
        rot = 4 * kPi - rot;
}

void CKRVOval::GetExtent(DBox* box, CKRsVtGrp*)
{
    GetBoundingBox(extent);
    if (box)
        *box = extent;
}

int CKRVOval::IsInSweep(tagDVT2D p, double e) const
{
    tagDVT2D l = EllipseToLocal(Shape(), p);
    double y = l.y / (b + e), x = l.x / (a + e);
    return y * y + x * x <= 1.0;
}

int CKRVOval::GetKeyPoints(tagDVT2D* points) const
{
    if (points) {
        tagDVT2D u{std::cos(rot), std::sin(rot)}, v{-std::sin(rot), std::cos(rot)};
        points[0] = centre;
        if (rot != 0.0) {
            points[1] = centre + a * u;
            points[2] = centre + b * v;
            points[3] = centre - a * u;
            points[4] = centre - b * v;
        } else {
            points[1] = centre - a * u;
            points[2] = centre + b * v;
            points[3] = centre + a * u;
            points[4] = centre - b * v;
        }
    }
    return 5;
}

int CKRVOval::IntersectSegment(tagDVT2D s0, tagDVT2D s1, tagDVT2D* out, int bounded) const
{
    return IntersectSegmentEllipse2(out, Segment(s0, s1), MxEllipse{centre, a, b, rot}, bounded);
}

int CKRVOval::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, PenWidthOfClass(widthClass, ctx.scaleX)))
        return 1;
    const DcPoint c = MapEntityPoint(ctx, centre),
                  q = MapEntityPoint(ctx, {centre.x + a, centre.y});
    const double s = ctx.GhostDrawState.active ? GhostScale(ctx) : 1.0;
    const double phi = ctx.GhostDrawState.active ? rot + ctx.GhostDrawState.angle : rot;
    const tagDVT2D qd{double(q.x), double(q.y)};
    DrawEllipticArcWithLineType(ctx, lineType, {double(c.x), double(c.y)}, qd, qd,
                                a * s * ctx.scaleX + 0.5, b * s * ctx.scaleX + 0.5, phi);
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVOval::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, centre);
    tagDVT2D ends[4] = {{centre.x + a, centre.y},
                        {centre.x, centre.y + b},
                        {centre.x - a, centre.y},
                        {centre.x, centre.y - b}};
    RotatePoints(4, ends, centre, std::cos(rot), std::sin(rot));
    for (int i = 0; i < 4; ++i)
        Add(grips, ends[i], 1, i + 1);
    return 5;
}

int CKRVOval::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    if (n == 0) {
        // Only the centre moves: the axes and the rotation are relative to it.
        centre = p;
        return 1;
    }
    if (n < 1 || n > 4)
        return 0;
    double d = std::hypot(p.x - centre.x, p.y - centre.y);
    if (d < kTol)
        return 0;
    (n % 2 == 1 ? a : b) = d;
    return 1;
}

// Ellipse.

int CKRVOval::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    const tagDVT2D local = EllipseToLocal(EllipseOf(centre, a, b, rot), p);
    if (OutsideGrownEllipse(local, a, b, tolerance))
        return 0;
    part = 0;
    dist2 = RadialDist2(local, a, b);
    return 1;
}

int CKRVOval::NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                           double& dist2) const
{
    const MxEllipse e = EllipseOf(centre, a, b, rot);
    tagDVT2D x[2];
    tagDVT2D g{0, 0};
    if (IntersectSegmentEllipse(centre, {centre.x + a, centre.y}, e, x) > 0)
        g = x[0];
    NearestPointOnEllipse(e, g, p, nearest);
    entity = this;
    dist2 = Dist2(p, nearest);
    return 1;
}

int CKRVOval::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    tagDVT2D x[2];
    return IntersectSegmentEllipse(p, q, EllipseOf(centre, a, b, rot), x) > 0;
}
