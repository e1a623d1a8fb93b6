// Polyline (type 6): n vertices, open (n − 1 segments) or closed (n, the
// last back to the first), with an optional contour height.
#include "entities/polyline.h"

#include <algorithm>
#include <cmath>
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

int CKRVPolyLine::Write(ByteStream& file, uint32_t) const
{
    RecordWriter w(file);
    w.U32(status);
    w.I32(lineType);
    w.I32(widthClass);
    w.I32(VertexCount());
    w.I32(0);
    w.F64(width);
    w.I32(open);
    w.F64(heightValue);
    w.I32(heightFlag);
    w.Points(vertices.data(), VertexCount());
    return w.Ok();
}

int CKRVPolyLine::Read(ByteStream& file, uint32_t)
{
    RecordReader r(file);
    int32_t n = 0;
    r.U32(status);
    r.I32(lineType);
    r.I32(widthClass);
    r.I32(n);
    r.Skip(4);
    r.F64(width);
    r.I32(open);
    r.F64(heightValue);
    r.I32(heightFlag);
    if (!r.Ok() || n < 0 || int64_t{n} * 16 > file.remaining())
        return 0;
    std::vector<tagDVT2D> pts(static_cast<size_t>(n));
    r.Points(pts.data(), n);
    if (!r.Ok())
        return 0;
    vertices = std::move(pts);
    return 1;
}

std::unique_ptr<CKRsVt> CKRVPolyLine::Clone() const
{
    auto copy = std::make_unique<CKRVPolyLine>();
    CopyCommonTo(*copy);
    static_cast<tagRVPOLY&>(*copy) = *this;
    copy->extent = extent;
    return copy;
}

int CKRVPolyLine::GetBoundingBox(DBox& box) const
{
    if (!vertices.empty())
        CalcPointsBox(VertexCount(), vertices.data(), box);
    return 1;
}

void CKRVPolyLine::GetExtent(DBox* box, CKRsVtGrp*)
{
    if (!vertices.empty())
        CalcPointsBox(VertexCount(), vertices.data(), extent);
    if (box)
        *box = extent;
}

int CKRVPolyLine::GetKeyPoints(tagDVT2D* points) const
{
    if (vertices.empty())
        return 0;
    if (points) {
        points[0] = vertices.front();
        points[1] = vertices.back();
    }
    return 2;
}

const tagDVT2D* CKRVPolyLine::GetVertices(int32_t& count) const
{
    count = VertexCount();
    return vertices.empty() ? nullptr : vertices.data();
}

int CKRVPolyLine::ProjectPoint(tagDVT2D p, tagDVT2D& foot) const
{
    int index;
    double dist2;
    if (!FindNearestSegmentEx(VertexCount(), vertices.data(), sizeof(tagDVT2D), p, index, dist2,
                              !open))
        return 0;
    const int n = VertexCount();
    // Index n stands for the closing segment, last vertex back to the first.
    tagDVT2D a = index == n ? vertices[n - 1] : vertices[index];
    tagDVT2D b = index == n ? vertices[0] : vertices[index + 1];
    return ProjectPointOnLine(p, a, b, foot);
}

int32_t CKRVPolyLine::DeleteVertex(int32_t i)
{
    if (i >= 0 && i < VertexCount() && VertexCount() > 2)
        vertices.erase(vertices.begin() + i);
    return VertexCount();
}

double CKRVPolyLine::ParamOfPoint(tagDVT2D q) const
{
    return vertices.size() == 2 ? LineParam(vertices[0], vertices[1], q) : 0.0;
}

int CKRVPolyLine::IntersectSegment(tagDVT2D s0, tagDVT2D s1, tagDVT2D* out, int bounded) const
{
    const size_t count = vertices.size();
    if (count < 2)
        return 0;
    const size_t segments = open == 0 ? count : count - 1;
    int n = 0;
    for (size_t i = 0; i < segments; ++i)
        n += IntersectLinesRec(out[n], Segment(s0, s1),
                               Segment(vertices[i], vertices[(i + 1) % count]), bounded);
    return n;
}

int CKRVPolyLine::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, -1))
        return 1;
    // Also the ghost is brought to the solid pen of the entity's width.
    if (!externalPen)
        SelectPenWidth(ctx, PenWidthOfClass(widthClass, ctx.scaleX));
    const int32_t n = VertexCount();
    const int32_t segments = open == 1 ? n - 1 : n;
    if (lineType == 0 && n >= 2) {
        // Solid: the segments as one chain of lines, each vertex mapped once.
        thread_local std::vector<DcPoint> points;
        points.resize(static_cast<size_t>(segments) + 1);
        for (int32_t i = 0; i <= segments; ++i)
            points[static_cast<size_t>(i)] =
                MapEntityPoint(ctx, vertices[static_cast<size_t>(i % n)]);
        ctx.dc->lineChain(points);
        EndEntityDraw(*this, ctx);
        return 1;
    }
    for (int32_t i = 1; i <= segments && n >= 2; ++i) {
        const DcPoint p1 = MapEntityPoint(ctx, vertices[static_cast<size_t>(i - 1)]);
        const DcPoint p2 = MapEntityPoint(ctx, vertices[static_cast<size_t>(i % n)]);
        SegmentWithLineType(ctx, lineType, p1, p2);
    }
    EndEntityDraw(*this, ctx);
    return 1;
}

int CKRVPolyLine::GetGrips(CKVt2DMNAr& grips) const
{
    if (vertices.empty())
        return 0;
    Start(grips, BoxCentre(*this));
    for (size_t i = 0; i < vertices.size(); ++i)
        Add(grips, vertices[i], 1, static_cast<int32_t>(i) + 1);
    return static_cast<int>(grips.size());
}

int CKRVPolyLine::MoveGrip(CKRsVtGrp* /*group*/, tagDVT2D p, int n)
{
    int count = static_cast<int>(vertices.size());
    if (count == 0 || n < 0 || n > count)
        return 0;
    if (n == 0) {
        tagDVT2D c = BoxCentre(*this);
        Move(p.x - c.x, p.y - c.y);
        return 1;
    }
    vertices[static_cast<size_t>(n - 1)] = p;
    return 1;
}

// Polyline.

int CKRVPolyLine::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    if (!IsInPickBox(*this, p, tolerance))
        return 0;
    int index;
    if (!FindNearestSegmentEx(VertexCount(), vertices.data(), sizeof(tagDVT2D), p, index, dist2,
                              open == 0))
        return 0;
    part = index;
    return 1;
}

int CKRVPolyLine::NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                               double& dist2) const
{
    Nearest n;
    OfferChain(n, p, vertices, open == 0);
    return n.Give(this, entity, nearest, dist2);
}

int CKRVPolyLine::NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                                  double& dist2) const
{
    Nearest n;
    for (const tagDVT2D& v : vertices)
        n.Offer(p, v);
    return n.Give(this, entity, nearest, dist2);
}

int CKRVPolyLine::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    return ChainCrosses(p, q, vertices.data(), vertices.size(), open == 0);
}

namespace {

// A contour polyline keeps at most this many vertices.
constexpr int32_t kMaxPolylineVertices = 32000;

} // namespace

int CKRVPolyLine::SetFromVectorizer(CKRsVtGrp*, const void* data, const VectorizerScale& scale)
{
    // Contour results are doubles: width in 1/1024 pixel, the vertex
    // count, then the vertices in whole pixels.
    const auto* v = static_cast<const double*>(data);
    SetStatus(0);
    lineType = 0;
    const auto count = std::min(static_cast<int32_t>(v[1]), kMaxPolylineVertices);
    vertices.clear();
    for (int32_t i = 0; i < count; ++i)
        vertices.push_back({(v[2 + 2 * i] * 1024 + kHalfPixel) / scale.x,
                            (v[3 + 2 * i] * 1024 + kHalfPixel) / scale.y});
    width = v[0] / scale.x;
    widthClass = widthClassOf(width);
    open = 1;
    return putOnActiveLayer(*this);
}
