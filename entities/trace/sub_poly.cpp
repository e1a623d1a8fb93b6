/*
 * Treats the leader as a chain of edges between neighbouring points, without a closing edge from
 * last to first. Bounds, crossings, picking and drawing all read the same point list, which may be
 * empty or hold a single point. NearestOutlinePoint gives the place on the chain, while DistanceTo
 * gives a squared distance alone.
 */
#include "entities/trace/sub_poly.h"

#include <algorithm>
#include <cmath>

#include "entities/draw/draw_context.h"
#include "geometry/angles.h"
#include "geometry/boxes.h"
#include "geometry/lines.h"
#include "geometry/point_search.h"

int CKMxSubPoly::GetBoundingBox(DBox& box) const
{
    const_cast<CKMxSubPoly*>(this)->GetExtent(&box);
    return 1;
}

void CKMxSubPoly::GetExtent(DBox* box, CKRsVtGrp*)
{
    if (!box)
        return;
    // An empty list has no first point to start a box from, so it gets the empty box.
    if (points.empty())
        *box = DBox::Empty();
    else
        CalcPointsBox(static_cast<int>(points.size()), points.data(), *box);
}

void CKMxSubPoly::Rotate(tagDVT2D b, double c, double s)
{
    MapDefiningPointRuns([&](tagDVT2D* p, int n) { RotatePoints(n, p, b, s, c); });
}

int CKMxSubPoly::NearestOutlinePoint(tagDVT2D p, tagDVT2D& out) const
{
    if (points.size() < 2)
        return 0;
    double best = 0;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const tagDVT2D a = points[k], b = points[k + 1];
        tagDVT2D foot;
        ProjectPointOnLine(p, a, b, foot);
        const double l2 = Dot(b - a, b - a);
        tagDVT2D q;
        double t = 0;
        // The foot on the edge's endless line is held to the edge by t. For a = (0,0), b = (10,0)
        // and p = (12,3), t is 1.2 and b is taken. A zero-length edge is tested first, before t
        // divides by l2.
        if (l2 == 0 || (t = Dot(foot - a, b - a) / l2) <= 0)
            q = a;
        else if (t >= 1)
            q = b;
        else
            q = foot;
        const double d = std::hypot(p.x - q.x, p.y - q.y);
        // The first edge sets the starting value, and of equally near edges the earlier one stays.
        if (k == 0 || d < best) {
            best = d;
            out = q;
        }
    }
    return 1;
}

int CKMxSubPoly::CountSegmentCrossings(const MxSegment& segment, int maximum) const
{
    tagDVT2D x[2];
    // The cap of 2 matches the size of x, whatever larger maximum is asked for.
    return IntersectSegmentPolyline(x, segment, static_cast<int>(points.size()), points.data(),
                                    std::min(maximum, 2));
}

int64_t CKMxSubPoly::SegmentCrossings(const MxSegment& segment, CKTVt2Ds& out, int bounded) const
{
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        tagDVT2D x;
        if (IntersectLinesRec(
                x, segment, {points[k].x, points[k].y, points[k + 1].x, points[k + 1].y}, bounded))
            out.Add(x);
    }
    return out.GetSize();
}

int CKMxSubPoly::DistanceTo(tagDVT2D p, double, double& dist2) const
{
    int index = -1;
    double d2 = 0;
    if (!FindNearestSegment(static_cast<int>(points.size()), points.data(), sizeof(tagDVT2D), p,
                            index, d2))
        return 0;
    // Written before the 1 mm test, so a refused point still changes dist2 once a nearest segment
    // was found.
    dist2 = d2;
    return d2 <= 1 ? 1 : 0;
}

int CKMxSubPoly::Draw(CKDrawContext& ctx)
{
    if (ctx.SkipsEntities() || !ctx.dc)
        return 1;
    ctx.DrawPolylineCtx(static_cast<int>(points.size()), points.data());
    return 1;
}
