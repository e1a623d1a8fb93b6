// Circular arc (type 2). Direction flag 0: from start to end counter-
// clockwise on the screen (decreasing atan2 on the y-down sheet); non-zero:
// the other way. The flag is not stored in files: Write normalises a
// flag-1 arc by exchanging its ends, so every stored arc reads back as a
// flag-0 arc over the same curve.
#include "entities/arc.h"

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
#include "entities/pick_helpers.h"
#include "entities/record_io.h"
#include "entities/sort_along.h"
#include "entities/trace/trace_path.h"
#include "entities/vector_document.h"
#include "entities/vectorizer_fill.h"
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
    s1 = TurnUpTo(ScreenAngle(centre, t), s0);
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
        // Strictly inside: an axis point at an end is that end, already in.
        bool inside =
            (s0 < a.angle && a.angle < s1) || (s0 < a.angle + 2 * kPi && a.angle + 2 * kPi < s1);
        if (inside)
            box.Add(centre + a.offset);
    }
    return 1;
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
    return AngleInSweep(ScreenAngle(centre, p), s0, s1);
}

int CKRVArc::IntersectSegment(tagDVT2D s0, tagDVT2D s1, tagDVT2D* out, int bounded) const
{
    int n = IntersectSegmentCurve(out, Segment(s0, s1), centre, radius, bounded);
    if (!bounded)
        return n;
    double lo = PolarAngle(centre, start), hi = PolarAngle(centre, end);
    if (!direction)
        std::swap(lo, hi);
    hi = TurnUpTo(hi, lo);
    if (hi - lo < 1e-6)
        return n;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (AngleInSweep(PolarAngle(centre, out[i]), lo, hi))
            out[kept++] = out[i];
    }
    return kept;
}

int CKRVArc::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, PenWidthOfClass(widthClass, ctx.scaleX)))
        return 1;
    const tagDVT2D c = GhostOrSelf(ctx, centre);
    tagDVT2D from = GhostOrSelf(ctx, start), to = GhostOrSelf(ctx, end);
    if (direction != 0)
        std::swap(from, to);
    ArcWithLineType(ctx, lineType, ctx.CircleSquare(c, radius), c, from, to);
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVArc::GetAngles(double& s, double& e) const
{
    s = PolarAngle(centre, start);
    e = PolarAngle(centre, end);
    return OrderArcAngles(direction, s, e);
}

int CKRVArc::IsAngleInSweep(tagDVT2D p) const
{
    double s = 0.0, e = 0.0;
    if (GetAngles(s, e))
        return 1;
    return AngleInSweep(PolarAngle(centre, p), s - kTol, e + kTol) ? 1 : 0;
}

int CKRVArc::IsPointInSector(tagDVT2D p, double t) const
{
    double dx = p.x - centre.x, dy = p.y - centre.y;
    if (dx * dx + dy * dy > (t + radius) * (t + radius))
        return 0;
    return IsAngleInSweep(p);
}

int CKRVArc::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, centre);
    Add(grips, start, 1, 1);
    Add(grips, end, 1, 2);
    tagDVT2D m = 0.5 * (start + end);
    double d = std::hypot(m.x - centre.x, m.y - centre.y);
    tagDVT2D middle;
    if (d >= kTol) {
        tagDVT2D u = (radius / d) * (m - centre);
        middle = centre + u;
        if (!IsPointInSector(middle, kTol))
            middle = centre - u;
    } else {
        // A half circle: the chord passes through the centre.
        tagDVT2D r = start - centre;
        middle = centre + tagDVT2D{-r.y, r.x};
        if (!IsPointInSector(middle, kTol))
            middle = centre + tagDVT2D{r.y, -r.x};
    }
    Add(grips, middle, 1, 3);
    return 4;
}

int CKRVArc::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    if (n == 0) {
        Move(p.x - centre.x, p.y - centre.y);
        return 1;
    }
    double d = std::hypot(p.x - centre.x, p.y - centre.y);
    if (n == 1 || n == 2) {
        if (Same(p, centre) || d < kTol)
            return 0;
        return SetEndPoint(n - 1, centre + (radius / d) * (p - centre));
    }
    if (n == 3 || n == 4) {
        if (d < kTol)
            return 0;
        radius = d;
        // Both ends slide along their rays to the new radius; an end already
        // there is refused by SetEndPoint and simply stays.
        tagDVT2D ends[2] = {start, end};
        for (int which = 0; which < 2; ++which) {
            tagDVT2D r = ends[which] - centre;
            double l = std::hypot(r.x, r.y);
            if (l >= kTol)
                (void)SetEndPoint(which, centre + (radius / l) * r);
        }
        return 1;
    }
    return 0;
}

int CKRVArc::NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest, double& dist2) const
{
    tagDVT2D n;
    PointBeforeEnd(centre, p, radius, n);
    if (!IsInSweep(n, 2.0))
        return 0;
    entity = this;
    nearest = n;
    dist2 = Dist2(p, n);
    return 1;
}

int CKRVArc::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    tagDVT2D x[2];
    const int n = IntersectLineCircle(p, q, centre, radius, x[0], x[1]);
    const DBox segment = BoxOf(p, q);
    DBox own;
    GetBoundingBox(own);
    for (int i = 0; i < n && i < 2; ++i)
        if (InBox(segment, x[i]) && InBox(own, x[i]))
            return 1;
    return 0;
}

int CKRVArc::SetFromVectorizer(CKRsVtGrp*, const void* data, const VectorizerScale& scale)
{
    const auto* v = static_cast<const int32_t*>(data);
    SetStatus(0);
    lineType = 0;
    centre = scaled(v, scale);
    radius = v[2] / scale.x;
    start = scaled(v + 3, scale);
    end = scaled(v + 5, scale);
    width = v[7] / scale.x;
    widthClass = widthClassOf(width);
    return putOnActiveLayer(*this);
}
