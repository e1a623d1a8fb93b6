/*
 * Gives an arc its box, transforms, middle points, crossing count, pick distance and drawing. The
 * methods share one record of centre, radius, two ends and a direction flag; the middle point and
 * crossing methods ask GetArcAngles for the sweep and treat a nonzero answer as a full circle.
 */
#include "entities/trace/sub_arc.h"

#include <cmath>
#include <utility>

#include "entities/draw/draw_context.h"
#include "entities/draw/draw_lines.h"
#include "entities/draw/line_types.h"
#include "geometry/angles.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

int CMxSubArc::GetBox(DBox& box) const
{
    const_cast<CMxSubArc*>(this)->GetExtent(&box);
    return 1;
}

void CMxSubArc::GetExtent(DBox* box, CKRsVtGrp*)
{
    // The call must name the base class: a plain GetBox would come back to this method and recurse
    // without end.
    if (box)
        CMxArc::GetBox(*box);
}

int CMxSubArc::GetBoundingBox(DBox& box) const
{
    return GetBox(box);
}

void CMxSubArc::Scale(tagDVT2D b, double f)
{
    CKRsVt::Scale(b, f);
    radius *= f;
}

void CMxSubArc::Rotate(tagDVT2D b, double c, double s)
{
    MapDefiningPointRuns([&](tagDVT2D* p, int n) { RotatePoints(n, p, b, s, c); });
}

void CMxSubArc::MirrorAboutLine(tagDVT2D b, double, double)
{
    CKRsVt::Mirror(3, nullptr, b);
    direction = direction ? 0 : 1;
}

std::unique_ptr<CKRsVt> CMxSubArc::Clone() const
{
    auto c = std::make_unique<CMxSubArc>();
    CopySubTo(*c);
    static_cast<tagMxARC&>(*c) = *this;
    return c;
}

int CMxSubArc::SetEndPoint(int i, tagDVT2D p)
{
    // Refusing a point on either present end keeps the two ends from being made to coincide.
    // Centre and radius stay as they are, so p should already lie on the circle.
    if (SameWithin(p, start, 1e-6) || SameWithin(p, end, 1e-6))
        return 0;
    (i == 0 ? start : end) = p;
    return 1;
}

int CMxSubArc::GetMidPoint(tagDVT2D* out) const
{
    // The result is the number of points, and a null out asks for that number alone.
    if (radius < 1e-200) {
        if (out)
            *out = centre;
        return 1;
    }
    double s, e;
    if (GetArcAngles(*this, s, e)) {
        if (out) {
            out[0] = {centre.x + radius, centre.y};
            out[1] = {centre.x, centre.y + radius};
            out[2] = {centre.x - radius, centre.y};
            out[3] = {centre.x, centre.y - radius};
        }
        return 4;
    }
    if (out) {
        const double m = (s + e) / 2;
        *out = {centre.x + radius * std::cos(m), centre.y + radius * std::sin(m)};
    }
    return 1;
}

int CMxSubArc::CountSegmentCrossings(const MxSegment& segment, int) const
{
    tagDVT2D x[2];
    const int n = IntersectSegmentCurve(x, segment, centre, radius, 1);
    if (n == 0)
        return 0;
    double s, e;
    if (GetArcAngles(*this, s, e))
        return n;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const double a = LineAngle(centre, x[i]);
        // The second test catches sweeps that run past 2π: with limits of 350° and 370°, a
        // crossing at 10° fails as 10° but counts as 370°.
        count += (s <= a && a <= e) || (s <= a + 2 * kPi && a + 2 * kPi <= e);
    }
    return count;
}

int CMxSubArc::DistanceTo(tagDVT2D p, double, double& dist2) const
{
    if (IsPointNearArc(*this, p, 2)) {
        const double d = std::hypot(p.x - centre.x, p.y - centre.y) - radius;
        dist2 = d * d;
        return 1;
    }
    // Beyond the arc itself, a point within 2 units of an end still counts; 4 is that reach
    // squared, and the caller's tolerance is not used.
    for (const tagDVT2D& q : {start, end}) {
        const double d2 = Dot(p - q, p - q);
        if (d2 <= 4) {
            dist2 = d2;
            return 1;
        }
    }
    return 0;
}

int CMxSubArc::Draw(CKDrawContext& ctx)
{
    if (ctx.SkipsEntities() || !ctx.dc)
        return 1;
    // The ends are exchanged for direction 1, so the drawing call receives them in one running
    // sense.
    ArcWithLineType(ctx, 0, ctx.CircleSquare(centre, radius), centre, direction ? end : start,
                    direction ? start : end);
    return 1;
}
