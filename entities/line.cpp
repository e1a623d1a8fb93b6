// Line (type 1): a segment with line type, width class and width in mm.
#include "entities/line.h"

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

int CKRVLine::Write(ByteStream& file, uint32_t) const
{
    RecordWriter w(file);
    w.U32(status);
    w.I32(lineType);
    w.I32(widthClass);
    w.Point(start);
    w.Point(end);
    w.F64(width);
    return w.Ok();
}

int CKRVLine::Read(ByteStream& file, uint32_t)
{
    RecordReader r(file);
    r.U32(status);
    r.I32(lineType);
    r.I32(widthClass);
    r.Point(start);
    r.Point(end);
    r.F64(width);
    return r.Ok();
}

std::unique_ptr<CKRsVt> CKRVLine::Clone() const
{
    auto copy = std::make_unique<CKRVLine>();
    CopyCommonTo(*copy);
    static_cast<tagRVLINE&>(*copy) = *this;
    return copy;
}

int CKRVLine::GetBoundingBox(DBox& box) const
{
    const tagDVT2D ends[2] = {start, end};
    CalcPointsBox(2, ends, box);
    return 1;
}

void CKRVLine::MapDefiningPoints(const PointMap& map)
{
    map(start);
    map(end);
}

void CKRVLine::GetExtent(DBox* box, CKRsVtGrp*)
{
    if (box)
        *box = {std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x),
                std::max(start.y, end.y)};
}

int CKRVLine::GetKeyPoints(tagDVT2D* points) const
{
    if (points) {
        points[0] = start;
        points[1] = end;
    }
    return 2;
}

int CKRVLine::ProjectPoint(tagDVT2D p, tagDVT2D& foot) const
{
    return ProjectPointOnLine(p, start, end, foot);
}

double CKRVLine::ParamOfPoint(tagDVT2D q) const
{
    return LineParam(start, end, q);
}

double CKRVLine::ParamDistance(int sense, double from, const tagDVT2D* q) const
{
    return q ? Difference(sense, from, ParamOfPoint(*q)) : 0.0;
}

int CKRVLine::IntersectSegment(tagDVT2D s0, tagDVT2D s1, tagDVT2D* out, int bounded) const
{
    return IntersectLinesRec(out[0], Segment(s0, s1), Segment(start, end), bounded);
}

int CKRVLine::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, PenWidthOfClass(widthClass, ctx.scaleX)))
        return 1;
    DcPoint p1 = MapEntityPoint(ctx, start), p2 = MapEntityPoint(ctx, end);
    bool visible = true;
    if (!ctx.GhostDrawState.active) {
        DcRect box;
        ctx.dc->clipBox(box);
        // Ends strictly inside the clipping frame (and the range the
        // device coordinates saturate to) come back from the clip as they
        // are; most lines of a drawing have them.
        const auto inside = [&box](DcPoint p) {
            constexpr int64_t kLimit = 2'000'000'000;
            const auto within = [](int64_t v, int64_t lo, int64_t hi) {
                return v > lo && v < hi && v >= -kLimit && v <= kLimit;
            };
            return within(p.x, int64_t(box.left) - 1, box.right) &&
                   within(p.y, int64_t(box.top) - 1, box.bottom);
        };
        if (!inside(p1) || !inside(p2)) {
            tagDVT2D a{double(p1.x), double(p1.y)}, b{double(p2.x), double(p2.y)};
            visible = ClipToClipBox(box, a, b);
            p1 = {TruncToInt(a.x), TruncToInt(a.y)};
            p2 = {TruncToInt(b.x), TruncToInt(b.y)};
        }
    }
    if (visible)
        SegmentWithLineType(ctx, lineType, p1, p2);
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVLine::GetGrips(CKVt2DMNAr& grips) const
{
    Start(grips, 0.5 * (start + end));
    Add(grips, start, 1, 1);
    Add(grips, end, 1, 2);
    return 3;
}

int CKRVLine::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    return MoveSegmentGrip(*this, start, end, p, n);
}

// Line.

int CKRVLine::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    if (!IsInPickBox(*this, p, tolerance))
        return 0;
    part = 0;
    return PointSegmentDistance2(p, start, end, dist2);
}

int CKRVLine::NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                           double& dist2) const
{
    return NearestOnSegment(this, start, end, p, entity, nearest, dist2);
}

int CKRVLine::NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                              double& dist2) const
{
    return NearerEnd(this, start, end, p, entity, nearest, dist2);
}

int CKRVLine::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    return SegmentsMeet(p, q, start, end);
}

int CKRVLine::SortPointsAlong(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                              const tagDVT2D* points) const
{
    if (n < 1)
        return 0;
    std::vector<double> key(static_cast<size_t>(n));
    std::vector<tagDVT2D> feet(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const tagDVT2D d = points[i] - start;
        key[static_cast<size_t>(i)] = Dot(d, d);
        tagDVT2D foot = points[i];
        if (ProjectPoint(points[i], foot))
            feet[static_cast<size_t>(i)] = foot;
        else
            feet[static_cast<size_t>(i)] = points[i];
    }
    return AddOpenCurvePieces(path, group, index, {start, end}, feet, OrderByKey(key), false);
}

int CKRVLine::SetFromVectorizer(CKRsVtGrp*, const void* data, const VectorizerScale& scale)
{
    const auto* v = static_cast<const int32_t*>(data);
    SetStatus(0);
    lineType = 0;
    // The ends lie on the stroke's centre line, as arcs and circles do.
    start = scaled(v, scale);
    end = scaled(v + 2, scale);
    width = v[4] / scale.x;
    widthClass = widthClassOf(width);
    return putOnActiveLayer(*this);
}

int CKRVLine::SetFromVectorizerReal(CKRsVtGrp*, tagDVT2D from, tagDVT2D to, double pixels,
                                    const VectorizerScale& scale)
{
    SetStatus(0);
    lineType = 0;
    start = {from.x / scale.x, from.y / scale.y};
    end = {to.x / scale.x, to.y / scale.y};
    width = pixels / scale.x;
    widthClass = widthClassOf(width);
    return putOnActiveLayer(*this);
}
