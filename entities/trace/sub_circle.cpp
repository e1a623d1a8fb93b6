/*
 * Answers bounds, moves, crossings, picking and drawing for a circle held as a centre and a
 * radius. Both box methods end in GetExtent, and the crossing, inside and picking tests work from
 * the offset to the centre. The radius is no defining point, so Scale multiplies it apart from the
 * base call.
 */
#include "entities/trace/sub_circle.h"

#include <cmath>

#include "entities/draw/draw_context.h"
#include "entities/draw/line_types.h"
#include "geometry/angles.h"

int CMxSubCirc::GetBox(DBox& box) const
{
    const_cast<CMxSubCirc*>(this)->GetExtent(&box);
    return 1;
}

void CMxSubCirc::GetExtent(DBox* box, CKRsVtGrp*)
{
    if (box)
        CMxCirc::GetBox(*box);
}

int CMxSubCirc::GetBoundingBox(DBox& box) const
{
    return GetBox(box);
}

void CMxSubCirc::Scale(tagDVT2D b, double f)
{
    CKRsVt::Scale(b, f);
    radius *= f;
}

void CMxSubCirc::Rotate(tagDVT2D b, double c, double s)
{
    MapDefiningPointRuns([&](tagDVT2D* p, int n) { RotatePoints(n, p, b, s, c); });
}

std::unique_ptr<CKRsVt> CMxSubCirc::Clone() const
{
    auto c = std::make_unique<CMxSubCirc>();
    CopySubTo(*c);
    static_cast<tagMxCIRC&>(*c) = *this;
    return c;
}

int CMxSubCirc::ScanLineCrossings(double v, CKVt2DMNAr& list) const
{
    const double d = v - centre.y, r = radius;
    if (d > r + 1e-10 || d < -r - 1e-10)
        return 0;
    // The exact touching heights give one record instead of two that coincide, with -2 at the top
    // and 2 at the bottom.
    if (d == r) {
        SetCrossings(list, {{centre.x, v, 0, -2}});
        return 1;
    }
    if (d == -r) {
        SetCrossings(list, {{centre.x, v, 0, 2}});
        return 1;
    }
    double q = r * r - d * d, y = v;
    // A line up to 1e-10 beyond the circle makes q negative; clamping keeps the root real and
    // moves y onto the circle. With r = 5 and d = 3, q = 16 and the crossings lie 4 to either side
    // of the centre.
    if (q < 0) {
        q = 0;
        y = d < 0 ? centre.y - r : centre.y + r;
    }
    const double h = std::sqrt(q);
    SetCrossings(list, {{centre.x - h, y, 0, 1}, {centre.x + h, y, 0, -1}});
    return 2;
}

int CMxSubCirc::IsPointInside(tagDVT2D p, double tolerance) const
{
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    return dx * dx + dy * dy <= (radius + tolerance) * (radius + tolerance);
}

int CMxSubCirc::CountSegmentCrossings(const MxSegment& segment, int) const
{
    tagDVT2D x[2];
    return IntersectSegmentCurve(x, segment, centre, radius, 1);
}

int CMxSubCirc::DistanceTo(tagDVT2D p, double, double& dist2) const
{
    // A fixed margin of 2 mm, then within 1 mm of the circle.
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    if (dx * dx + dy * dy > (radius + 2) * (radius + 2))
        return 0;
    const double d = std::hypot(dx, dy) - radius;
    // dist2 is written even when the answer is 0: with radius 10, a point 11.5 from the centre
    // passes the margin, gives 2.25 and is refused.
    dist2 = d * d;
    return dist2 <= 1 ? 1 : 0;
}

int CMxSubCirc::Draw(CKDrawContext& ctx)
{
    if (ctx.SkipsEntities() || !ctx.dc)
        return 1;
    const DcRect sq = ctx.CircleSquare(centre, radius);
    // Equal start and end points stand for the whole circle; the sum is taken in 64 bits so that
    // large device coordinates cannot overflow.
    const DcPoint p{sq.right, static_cast<int32_t>((int64_t{sq.top} + sq.bottom) / 2)};
    DrawCurveWithLineType(ctx, 0, sq, p, p);
    return 1;
}
