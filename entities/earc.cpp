// Elliptic arc (type 8). Its direction flag has the arc's sense; judged
// with eccentric angles t = atan2(Y·a, X·b) of local coordinates, flag
// non-zero runs from start to end through increasing t. As for the arc,
// the flag is not stored: Write exchanges the ends of a flag-1 arc.
#include "entities/earc.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "entities/curve_params.h"
#include "entities/draw/arc_extent.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/draw_lines.h"
#include "entities/draw/draw_text.h"
#include "entities/draw/line_types.h"
#include "entities/grips.h"
#include "entities/hit_test.h"
#include "entities/oval.h"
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

// Gives the elliptic arc its storage, mirroring, drawing, grips and hit tests. Sweep turns the two
// ends and the direction flag into one increasing interval of eccentric angle; IsInSweep,
// IntersectSegment and DistanceTo lift an angle to that interval's start with TurnUpTo and then
// compare it with the far end. Ends and flag have meaning only together: exchanging the ends
// without touching the flag selects the complementary arc, which Write and the mirror methods use
// to keep the right piece of the ellipse.
tagDVT2D CKRVEarc::PointAt(double t) const
{
    return EllipseToSheet(Shape(), {a * std::cos(t), b * std::sin(t)});
}

void CKRVEarc::Sweep(double& t0, double& t1) const
{
    // With the flag clear the increasing walk runs from end to start. For start at 350° and end at
    // 30° that gives 30° to 350°; with the flag set it gives 350° to 390°, so t1 may exceed a full
    // turn.
    const tagDVT2D& f = direction ? start : end;
    const tagDVT2D& t = direction ? end : start;
    t0 = WrapToTurn(EccentricAngle(Shape(), f));
    t1 = TurnUpTo(EccentricAngle(Shape(), t), t0);
}

int CKRVEarc::Write(ByteStream& file, uint32_t) const
{
    // See CKRVArc::Write: flag-1 arcs are stored with exchanged ends.
    const tagDVT2D& first = direction ? end : start;
    // Read always clears the flag, and a clear flag sweeps from the stored end to the stored
    // start. The exchange makes that the same walk as the flagged original, start to end.
    const tagDVT2D& second = direction ? start : end;
    RecordWriter w(file);
    w.U32(status);
    w.I32(lineType);
    w.I32(widthClass);
    w.Point(centre);
    w.F64(width);
    w.Point(first);
    w.Point(second);
    w.F64(a);
    w.F64(b);
    w.F64(rot);
    return w.Ok();
}

int CKRVEarc::Read(ByteStream& file, uint32_t)
{
    // The field order must match Write exactly, as the record carries no field tags here.
    RecordReader r(file);
    r.U32(status);
    r.I32(lineType);
    r.I32(widthClass);
    r.Point(centre);
    r.F64(width);
    r.Point(start);
    r.Point(end);
    r.F64(a);
    r.F64(b);
    r.F64(rot);
    direction = 0;
    return r.Ok();
}

std::unique_ptr<CKRsVt> CKRVEarc::Clone() const
{
    auto copy = std::make_unique<CKRVEarc>();
    CopyCommonTo(*copy);
    // The slice copies just the record fields; direction and extent lie outside tagRVEARC and need
    // their own lines.
    static_cast<tagRVEARC&>(*copy) = *this;
    copy->direction = direction;
    copy->extent = extent;
    return copy;
}

int CKRVEarc::GetBoundingBox(DBox& box) const
{
    EllipticArcBoundingBox(*this, box);
    return 1;
}

void CKRVEarc::Mirror(int mode, const int32_t* page, tagDVT2D m)
{
    // Leaving early matters: exchanging the ends without a reflection would turn the arc into its
    // complement.
    if (!MirrorsX(mode) && !MirrorsY(mode))
        return;
    CKRsVt::Mirror(mode, page, m);
    // A reflection reverses the sense of travel while the flag stays as it is, so the ends change
    // places instead.
    std::swap(start, end);
    rot = WrapToTurn(MirrorsX(mode) ? kPi - rot : 2 * kPi - rot);
}

void CKRVEarc::MirrorY(double y)
{
    CKRsVtElliptic::MirrorY(y);
    std::swap(start, end);
}

void CKRVEarc::GetExtent(DBox* box, CKRsVtGrp*)
{
    EllipticArcBoundingBox(*this, extent);
    if (box)
        *box = extent;
}

int CKRVEarc::IsInSweep(tagDVT2D p, double e) const
{
    tagDVT2D l = EllipseToLocal(Shape(), p);
    if (OutsideGrownEllipse(l, a, b, e))
        return 0;
    // The centre has no eccentric angle, so it counts as outside the sweep.
    if (std::hypot(l.x / a, l.y / b) < 1e-200)
        return 0;
    double t0, t1;
    Sweep(t0, t1);
    return TurnUpTo(EccentricAngle(l, a, b), t0) <= t1;
}

int CKRVEarc::IntersectSegment(tagDVT2D s0, tagDVT2D s1, tagDVT2D* out, int bounded) const
{
    const int n =
        IntersectSegmentEllipse2(out, Segment(s0, s1), MxEllipse{centre, a, b, rot}, bounded);
    // Unbounded callers get the hits on the whole ellipse, not only those on the arc.
    if (!bounded)
        return n;
    double lo, hi;
    Sweep(lo, hi);
    // The slack is taken off lo before TurnUpTo uses it. A hit 5e-11 before the start then stays
    // there instead of being lifted by a full turn past hi.
    lo -= 1e-10;
    hi += 1e-10;
    int kept = 0;
    for (int i = 0; i < n && i < 2; ++i)
        if (TurnUpTo(EccentricAngle(Shape(), out[i]), lo) <= hi)
            out[kept++] = out[i];
    return kept;
}

int CKRVEarc::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, PenWidthOfClass(widthClass, ctx.scaleX)))
        return 1;
    // Swapping these copies, not the members, leaves the entity unchanged by drawing.
    tagDVT2D from = GhostOrSelf(ctx, start), to = GhostOrSelf(ctx, end);
    if (direction != 0)
        std::swap(from, to);
    const double s = ctx.GhostDrawState.active ? GhostScale(ctx) : 1.0;
    const double phi = ctx.GhostDrawState.active ? rot + ctx.GhostDrawState.angle : rot;
    EllipticArcWithLineType(ctx, lineType, GhostOrSelf(ctx, centre), from, to,
                            a * s * ctx.scaleX + 0.5, b * s * ctx.scaleX + 0.5, phi);
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVEarc::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, centre);
    Add(grips, start, 1, 1);
    Add(grips, end, 1, 2);
    return 3;
}

int CKRVEarc::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    if (n == 0) {
        Move(p.x - centre.x, p.y - centre.y);
        return 1;
    }
    if (n == 1 || n == 2) {
        tagDVT2D on;
        // A point on the centre gives no direction to project along. Projecting keeps the end on
        // the ellipse, so a, b and rot survive the drag.
        if (Same(p, centre) || !ProjectPointOnEllipse(p, Shape(), on))
            return 0;
        // Grip 1 is the start and grip 2 the end, in the order GetGrips adds them; SetEndPoint
        // counts from 0.
        return SetEndPoint(n - 1, on);
    }
    // Grips 3 and 4 are never offered, yet a drag naming them is harmless.
    return n == 3 || n == 4 ? 1 : 0;
}

// Elliptic arc: inside its range measured as the ellipse; beyond it only
// within the pick tolerance of an end.

int CKRVEarc::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    const MxEllipse e = EllipseOf(centre, a, b, rot);
    const tagDVT2D local = EllipseToLocal(e, p);
    if (OutsideGrownEllipse(local, a, b, tolerance))
        return 0;
    // This is 1 on the ellipse, 0.5 halfway out from the centre; dividing by it below brings the
    // point onto the ellipse without changing its eccentric angle.
    const double r = std::hypot(local.x / a, local.y / b);
    if (r < 1e-200)
        return 0;
    double tF, tG;
    Sweep(tF, tG);
    part = 0;
    // For a sweep under about 0.005° the angle test is skipped and the point is measured against
    // the ellipse all the way round.
    if (tG - tF < 8.726646259971648e-5) {
        dist2 = RadialDist2(local, a, b);
        return 1;
    }
    const double tP = TurnUpTo(EccentricAngle({local.x / r, local.y / r}, a, b), tF - 1e-10);
    if (tP >= tF - 1e-10 && !(tP > tG + 1e-10)) {
        dist2 = RadialDist2(local, a, b);
        return 1;
    }
    // Beyond the sweep the plain distance to an end counts, the start being tried first.
    const double ds = Dist2(p, start), de = Dist2(p, end);
    if (ds <= tolerance * tolerance) {
        dist2 = ds;
        return 1;
    }
    if (de <= tolerance * tolerance) {
        dist2 = de;
        return 1;
    }
    return 0;
}

int CKRVEarc::NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                           double& dist2) const
{
    // The sweep takes no part here, so the nearest point may lie on the ellipse beyond the arc's
    // ends.
    NearestPointOnEllipse(EllipseOf(centre, a, b, rot), start, p, nearest);
    entity = this;
    dist2 = Dist2(p, nearest);
    return 1;
}

int CKRVEarc::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    tagDVT2D x[2];
    const int n = IntersectSegmentEllipse(p, q, EllipseOf(centre, a, b, rot), x);
    const double s = LineAngle(centre, start), e = LineAngle(centre, end);
    const double lo = std::min(s, e), hi = std::max(s, e);
    for (int i = 0; i < n && i < 2; ++i) {
        const double t = LineAngle(centre, x[i]);
        if (t >= lo && t <= hi)
            return 1;
    }
    return 0;
}
