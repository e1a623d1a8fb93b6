// Circle (type 3).
#include "entities/circle.h"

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

int CKRVCircle::Write(ByteStream& file, uint32_t) const
{
    RecordWriter w(file);
    w.U32(status);
    w.I32(lineType);
    w.I32(widthClass);
    w.Point(centre);
    w.F64(radius);
    w.F64(width);
    return w.Ok();
}

int CKRVCircle::Read(ByteStream& file, uint32_t)
{
    RecordReader r(file);
    r.U32(status);
    r.I32(lineType);
    r.I32(widthClass);
    r.Point(centre);
    r.F64(radius);
    r.F64(width);
    return r.Ok();
}

std::unique_ptr<CKRsVt> CKRVCircle::Clone() const
{
    auto copy = std::make_unique<CKRVCircle>();
    CopyCommonTo(*copy);
    static_cast<tagRVCIRCLE&>(*copy) = *this;
    return copy;
}

int CKRVCircle::GetBoundingBox(DBox& box) const
{
    box = {centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius};
    return 1;
}

void CKRVCircle::GetExtent(DBox* box, CKRsVtGrp*)
{
    if (box)
        GetBoundingBox(*box);
}

int CKRVCircle::IsInSweep(tagDVT2D p, double e) const
{
    tagDVT2D d = p - centre;
    return (radius + e) * (radius + e) >= Dot(d, d);
}

int CKRVCircle::GetKeyPoints(tagDVT2D* points) const
{
    if (points) {
        points[0] = centre;
        points[1] = centre + tagDVT2D{-radius, 0};
        points[2] = centre + tagDVT2D{0, radius};
        points[3] = centre + tagDVT2D{radius, 0};
        points[4] = centre + tagDVT2D{0, -radius};
    }
    return 5;
}

int CKRVCircle::IntersectSegment(tagDVT2D s0, tagDVT2D s1, tagDVT2D* out, int bounded) const
{
    return IntersectSegmentCurve(out, Segment(s0, s1), centre, radius, bounded);
}

int CKRVCircle::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, PenWidthOfClass(widthClass, ctx.scaleX)))
        return 1;
    const DcRect square = ctx.CircleSquare(GhostOrSelf(ctx, centre), radius);
    const DcPoint p =
        ctx.GhostDrawState.active
            ? MapEntityPoint(ctx, {centre.x + radius, centre.y})
            : DcPoint{square.right,
                      static_cast<int32_t>((int64_t{square.top} + square.bottom) / 2)};
    DrawCurveWithLineType(ctx, lineType, square, p, p);
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVCircle::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, centre);
    Add(grips, {centre.x + radius, centre.y}, 1, 1);
    Add(grips, {centre.x, centre.y + radius}, 1, 2);
    Add(grips, {centre.x - radius, centre.y}, 1, 3);
    Add(grips, {centre.x, centre.y - radius}, 1, 4);
    return 5;
}

int CKRVCircle::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    if (n == 0) {
        Move(p.x - centre.x, p.y - centre.y);
        return 1;
    }
    if (n < 1 || n > 4)
        return 0;
    double d = std::hypot(p.x - centre.x, p.y - centre.y);
    if (d < kTol)
        return 0;
    radius = d;
    return 1;
}

int CKRVCircle::NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                             double& dist2) const
{
    PointBeforeEnd(centre, p, radius, nearest);
    entity = this;
    dist2 = Dist2(p, nearest);
    return 1;
}

int CKRVCircle::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    tagDVT2D x[2];
    const int n = IntersectLineCircle(p, q, centre, radius, x[0], x[1]);
    const DBox segment = BoxOf(p, q);
    for (int i = 0; i < n && i < 2; ++i)
        if (InBox(segment, x[i]))
            return 1;
    return 0;
}

int CKRVCircle::SetFromVectorizer(CKRsVtGrp*, const void* data, const VectorizerScale& scale)
{
    const auto* v = static_cast<const int32_t*>(data);
    SetStatus(0);
    lineType = 0;
    centre = scaled(v, scale);
    radius = v[2] / scale.x;
    width = v[3] / scale.x;
    widthClass = widthClassOf(width);
    return putOnActiveLayer(*this);
}
