// Arrow (type 4): drawn as the segments tip–first and tip–third.
#include "entities/arrow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "entities/draw/draw_context.h"
#include "entities/draw/draw_text.h"
#include "entities/draw/line_types.h"
#include "entities/hit_test.h"
#include "entities/record_io.h"
#include "entities/vector_document.h"
#include "entities/vectorizer_fill.h"
#include "environment/option_values.h"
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

int CKRVArrow::Write(ByteStream& file, uint32_t) const
{
    RecordWriter w(file);
    w.U32(status);
    w.I32(lineType);
    w.I32(widthClass);
    w.Point(first);
    w.Point(tip);
    w.Point(third);
    return w.Ok();
}

int CKRVArrow::Read(ByteStream& file, uint32_t)
{
    RecordReader r(file);
    r.U32(status);
    r.I32(lineType);
    r.I32(widthClass);
    r.Point(first);
    r.Point(tip);
    r.Point(third);
    return r.Ok();
}

std::unique_ptr<CKRsVt> CKRVArrow::Clone() const
{
    auto copy = std::make_unique<CKRVArrow>();
    CopyCommonTo(*copy);
    static_cast<tagRVARROW&>(*copy) = *this;
    return copy;
}

int CKRVArrow::GetBoundingBox(DBox& box) const
{
    const tagDVT2D pts[3] = {first, tip, third};
    CalcPointsBox(3, pts, box);
    return 1;
}

void CKRVArrow::MapDefiningPoints(const PointMap& map)
{
    map(first);
    map(tip);
    map(third);
}

int CKRVArrow::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, -1))
        return 1;
    // The arrow alone draws its line type with the platform's pen styles.
    if (!externalPen)
        SelectLineTypePen(ctx, lineType, PenWidthOfClass(widthClass, ctx.scaleX));
    const DcPoint p0 = MapEntityPoint(ctx, first), p1 = MapEntityPoint(ctx, tip),
                  p2 = MapEntityPoint(ctx, third);
    ctx.dc->moveTo(p1.x, p1.y);
    ctx.dc->lineTo(p0.x, p0.y);
    ctx.dc->moveTo(p1.x, p1.y);
    ctx.dc->lineTo(p2.x, p2.y);
    EndEntityDraw(*this, ctx);
    return 1;
}

// Arrow: the two strokes B–A (part 0) and B–C (part 1).

int CKRVArrow::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    if (!IsInPickBox(*this, p, tolerance))
        return 0;
    double d0, d1;
    const int m0 = PointSegmentDistance2(p, tip, first, d0);
    const int m1 = PointSegmentDistance2(p, tip, third, d1);
    if (m0 && (!m1 || d0 <= d1)) {
        part = 0;
        dist2 = d0;
        return 1;
    }
    if (m1) {
        part = 1;
        dist2 = d1;
        return 1;
    }
    return 0;
}

int CKRVArrow::SetFromVectorizer(CKRsVtGrp*, const void* data, const VectorizerScale& scale)
{
    const auto* v = static_cast<const int32_t*>(data);
    SetStatus(0);
    lineType = 0;
    // The result's second and third points are the arrow's third and second.
    first = scaled(v, scale);
    third = scaled(v + 2, scale);
    tip = scaled(v + 4, scale);
    return putOnActiveLayer(*this);
}
