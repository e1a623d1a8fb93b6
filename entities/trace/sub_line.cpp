/*
 * Handles a straight piece given by its start and end: bounds, turning, crossings, picking and
 * drawing. The box methods end in GetExtent, and DistanceTo uses the same box as a quick refusal
 * before measuring.
 */
#include "entities/trace/sub_line.h"

#include "entities/draw/draw_context.h"
#include "geometry/angles.h"
#include "geometry/point_search.h"

int CMxSubLine::GetBox(DBox& box) const
{
    const_cast<CMxSubLine*>(this)->GetExtent(&box);
    return 1;
}

void CMxSubLine::GetExtent(DBox* box, CKRsVtGrp*)
{
    if (box)
        CMxLine::GetBox(*box);
}

int CMxSubLine::GetBoundingBox(DBox& box) const
{
    return GetBox(box);
}

void CMxSubLine::Rotate(tagDVT2D b, double c, double s)
{
    MapDefiningPointRuns([&](tagDVT2D* p, int n) { RotatePoints(n, p, b, c, s); });
}

void CMxSubLine::MirrorAboutLine(tagDVT2D b, double, double)
{
    // The base is named because CMxSubEnt overrides Mirror with an empty body; an unqualified call
    // would leave the line unmoved.
    CKRsVt::Mirror(3, nullptr, b);
}

std::unique_ptr<CKRsVt> CMxSubLine::Clone() const
{
    auto c = std::make_unique<CMxSubLine>();
    CopySubTo(*c);
    static_cast<tagMxLINE&>(*c) = *this;
    return c;
}

int CMxSubLine::ScanLineCrossings(double v, CKVt2DMNAr& list) const
{
    const double y1 = start.y, y2 = end.y;
    // A horizontal line reports nothing, which also keeps the division by y2 - y1 below from being
    // by zero.
    if (y1 == y2)
        return 0;
    int dir;
    if (y1 < y2) {
        if (v < y1 || v > y2)
            return 0;
        dir = -1;
    } else {
        if (v < y2 || v > y1)
            return 0;
        dir = 1;
    }
    // From (0,0) to (10,5) with v = 2, x = 10 / 5 * 2 = 4 and dir is -1 because the line rises.
    // Both end heights count as crossings.
    const double x = start.x + (end.x - start.x) / (y2 - y1) * (v - y1);
    SetCrossings(list, {{x, v, 0, dir}});
    return 1;
}

int CMxSubLine::SetEndPoint(int i, tagDVT2D p)
{
    // Testing both ends keeps the segment from collapsing to a point when one end is set onto the
    // other.
    if (SameWithin(p, start, 1e-6) || SameWithin(p, end, 1e-6))
        return 0;
    (i == 0 ? start : end) = p;
    return 1;
}

int CMxSubLine::GetMidPoint(tagDVT2D* out) const
{
    if (out)
        *out = 0.5 * (start + end);
    return 1;
}

int CMxSubLine::CountSegmentCrossings(const MxSegment& segment, int) const
{
    tagDVT2D x;
    return IntersectLinesRec(x, segment, {start.x, start.y, end.x, end.y}, 1) ? 1 : 0;
}

int CMxSubLine::DistanceTo(tagDVT2D p, double tolerance, double& dist2) const
{
    DBox b;
    CMxLine::GetBox(b);
    // The box is a coarse test: a point in the corner beside a slanted segment passes it, so dist2
    // can exceed the square of the tolerance.
    if (p.x < b.minX - tolerance || p.x > b.maxX + tolerance || p.y < b.minY - tolerance ||
        p.y > b.maxY + tolerance)
        return 0;
    return PointSegmentDistance2(p, start, end, dist2);
}

int CMxSubLine::Draw(CKDrawContext& ctx)
{
    if (ctx.SkipsEntities() || !ctx.dc)
        return 1;
    const DcPoint a = ctx.ToDevice(start), b = ctx.ToDevice(end);
    ctx.dc->moveTo(a.x, a.y);
    ctx.dc->lineTo(b.x, b.y);
    return 1;
}
