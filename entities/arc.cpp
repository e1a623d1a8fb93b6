// Circular arc (type 2). Direction flag 0: from start to end counter-
// clockwise on the screen (decreasing atan2 on the y-down sheet); non-zero:
// the other way. The flag is not stored in files: Write normalises a
// flag-1 arc by exchanging its ends, so every stored arc reads back as a
// flag-0 arc over the same curve.
#include "entities/arc.h"

#include <cmath>
#include <utility>

#include "entities/curve_params.h"
#include "entities/draw/arc_extent.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/draw_lines.h"
#include "entities/draw/line_types.h"
#include "entities/record_io.h"
#include "environment/option_values.h"
#include "geometry/boxes.h"
#include "geometry/ellipses.h"
#include "geometry/lines.h"
#include "geometry/segment_intersections.h"
#include "platform/math_constants.h"

double ScreenAngle(tagDVT2D c, tagDVT2D p)
{
    double a = std::atan2(-(p.y - c.y), p.x - c.x);
    return a < 0 ? a + 2 * kPi : a;
}

int CKRVArc::Write(ByteStream& file, uint32_t) const
{
    // The stored record has no direction flag; a flag-1 arc is the flag-0
    // arc between the exchanged ends.
    const tagDVT2D& first = direction ? end : start;
    const tagDVT2D& second = direction ? start : end;
    RecordWriter w(file);
    w.U32(status);
    w.I32(lineType);
    w.I32(widthClass);
    w.Point(centre);
    w.F64(radius);
    w.Point(first);
    w.Point(second);
    w.F64(width);
    return w.Ok();
}

int CKRVArc::Read(ByteStream& file, uint32_t)
{
    RecordReader r(file);
    r.U32(status);
    r.I32(lineType);
    r.I32(widthClass);
    r.Point(centre);
    r.F64(radius);
    r.Point(start);
    r.Point(end);
    r.F64(width);
    direction = 0;
    return r.Ok();
}

std::unique_ptr<CKRsVt> CKRVArc::Clone() const
{
    auto copy = std::make_unique<CKRVArc>();
    CopyCommonTo(*copy);
    static_cast<tagRVARC&>(*copy) = *this;
    copy->direction = direction;
    copy->extent = extent;
    return copy;
}

void CKRVArc::Sweep(double& s0, double& s1) const
{
    const tagDVT2D& f = direction ? end : start;
    const tagDVT2D& t = direction ? start : end;
    s0 = ScreenAngle(centre, f);
    s1 = ScreenAngle(centre, t);
    if (s1 < s0)
        s1 += 2 * kPi;
}

int CKRVArc::GetBoundingBox(DBox& box) const
{
    const tagDVT2D ends[2] = {start, end};
    CalcPointsBox(2, ends, box);
    double s0, s1;
    Sweep(s0, s1);
    const struct {
        double angle;
        tagDVT2D offset;
    } axes[] = {
        {kPi / 2, {0, -radius}},
        {kPi, {-radius, 0}},
        {3 * kPi / 2, {0, radius}},
        {2 * kPi, {radius, 0}},
    };
    for (const auto& a : axes) {
        bool inside =
            (s0 < a.angle && a.angle < s1) || (s0 < a.angle + 2 * kPi && a.angle + 2 * kPi < s1);
        if (inside)
            box.Add(centre + a.offset);
    }
    return 1;
}

void CKRVArc::MapDefiningPoints(const PointMap& map)
{
    map(centre);
    map(start);
    map(end);
}

void CKRVArc::Scale(tagDVT2D b, double f)
{
    CKRsVt::Scale(b, f);
    radius *= f;
}

void CKRVArc::Mirror(int mode, const int32_t* page, tagDVT2D m)
{
    CKRsVt::Mirror(mode, page, m);
    // A mirror reverses the sense of travel; exchanging the ends keeps the
    // direction flag meaningful.
    std::swap(start, end);
}

void CKRVArc::GetExtent(DBox* box, CKRsVtGrp*)
{
    ArcBoundingBox(*this, extent);
    if (box)
        *box = extent;
}

int CKRVArc::IsInSweep(tagDVT2D p, double e) const
{
    tagDVT2D d = p - centre;
    if (Dot(d, d) > (radius + e) * (radius + e))
        return 0;
    double s0, s1;
    Sweep(s0, s1);
    double a = ScreenAngle(centre, p);
    return (s0 <= a && a <= s1) || (s0 <= a + 2 * kPi && a + 2 * kPi <= s1);
}

int CKRVArc::GetKeyPoints(tagDVT2D* points) const
{
    if (points) {
        points[0] = centre;
        points[1] = start;
        points[2] = end;
    }
    return 3;
}

int CKRVArc::ProjectPoint(tagDVT2D p, tagDVT2D& foot) const
{
    return PointTowardAtDistance(p, centre, radius, foot);
}

double CKRVArc::ParamRange() const
{
    return 2 * kPi;
}

double CKRVArc::ParamOfPoint(tagDVT2D q) const
{
    return PolarAngle(centre, q);
}

double CKRVArc::ParamDistance(int sense, double from, const tagDVT2D* q) const
{
    return q ? ArcDistance(direction, sense, from, ParamOfPoint(*q)) : 0.0;
}

int CKRVArc::IntersectSegment(tagDVT2D s0, tagDVT2D s1, tagDVT2D* out, int bounded) const
{
    int n = IntersectSegmentCurve(out, Segment(s0, s1), centre, radius, bounded);
    if (!bounded)
        return n;
    double lo = PolarAngle(centre, start), hi = PolarAngle(centre, end);
    if (!direction)
        std::swap(lo, hi);
    if (hi < lo)
        hi += 2 * kPi;
    if (hi - lo < 1e-6)
        return n;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const double t = PolarAngle(centre, out[i]);
        if ((lo <= t && t <= hi) || (lo <= t + 2 * kPi && t + 2 * kPi <= hi))
            out[kept++] = out[i];
    }
    return kept;
}

int CKRVArc::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, PenWidthOfClass(widthClass, ctx.scaleX)))
        return 1;
    const DcRect square = ctx.CircleSquare(GhostOrSelf(ctx, centre), radius);
    DcPoint p1 = MapEntityPoint(ctx, start), p2 = MapEntityPoint(ctx, end);
    if (direction != 0)
        std::swap(p1, p2);
    if (!(p1 == p2))
        DrawCurveWithLineType(ctx, lineType, square, p1, p2);
    EndEntityDraw(*this, ctx);
    return 1;
}
