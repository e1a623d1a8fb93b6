// Fill and hatch (type 9): closed boundaries, each with its own pattern.
//
// Pattern types 0 … 15 carry 0 … 5 parameters (angles, spacings) that no
// transform changes: 2 for types 1 and 8, 4 for 2, 3 for 3, 10 and 14, 5
// for 12 and 13, 1 for 15, none for the others.
#include "entities/fill.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "entities/draw/draw_fill.h"
#include "entities/draw/draw_text.h"
#include "entities/hit_test.h"
#include "entities/pick_helpers.h"
#include "entities/record_io.h"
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

int FillPatternParamCount(int32_t t)
{
    switch (t) {
    case 1:
    case 8: return 2;
    case 2: return 4;
    case 3:
    case 10:
    case 14: return 3;
    case 12:
    case 13: return 5;
    case 15: return 1;
    default: return 0;
    }
}

int CKRVFillSub::Write(ByteStream& file, uint32_t) const
{
    RecordWriter w(file);
    w.I32(patternType);
    w.I32(0);
    w.I32(static_cast<int32_t>(vertices.size()));
    w.I32(0);
    w.Points(vertices.data(), static_cast<int64_t>(vertices.size()));
    // The parameter block always has the pattern's size.
    const size_t k = static_cast<size_t>(FillPatternParamCount(patternType));
    for (size_t i = 0; i < k; ++i)
        w.F64(i < params.size() ? params[i] : 0.0);
    return w.Ok();
}

int CKRVFillSub::Read(ByteStream& file, uint32_t)
{
    RecordReader r(file);
    int32_t type = 0, n = 0;
    r.I32(type);
    r.Skip(4);
    r.I32(n);
    r.Skip(4);
    if (!r.Ok() || n < 0 || int64_t{n} * 16 > file.remaining())
        return 0;
    std::vector<tagDVT2D> pts(static_cast<size_t>(n));
    r.Points(pts.data(), n);
    std::vector<double> p(static_cast<size_t>(FillPatternParamCount(type)));
    for (double& v : p)
        r.F64(v);
    if (!r.Ok())
        return 0;
    patternType = type;
    vertices = std::move(pts);
    params = std::move(p);
    return 1;
}

int32_t CKRVFill::GetFileSize() const
{
    int32_t params = 0;
    for (const auto& b : boundaries)
        params += FillPatternParamCount(b->patternType);
    return 28 + 8 * params;
}

int CKRVFill::Write(ByteStream& file, uint32_t v) const
{
    RecordWriter w(file);
    w.U32(status);
    w.I32(lineType);
    w.I32(widthClass);
    w.F64(width);
    w.I32(BoundaryCount());
    w.I32(0);
    if (!w.Ok())
        return 0;
    for (const auto& b : boundaries)
        if (!b->Write(file, v))
            return 0;
    return 1;
}

int CKRVFill::Read(ByteStream& file, uint32_t v)
{
    RecordReader r(file);
    int32_t count = 0;
    r.U32(status);
    r.I32(lineType);
    r.I32(widthClass);
    r.F64(width);
    r.I32(count);
    r.Skip(4);
    // Each boundary record takes at least 16 bytes.
    if (!r.Ok() || count < 0 || int64_t{count} * 16 > file.remaining())
        return 0;
    std::vector<std::unique_ptr<CKRVFillSub>> read;
    read.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto sub = std::make_unique<CKRVFillSub>();
        if (!sub->Read(file, v))
            return 0;
        read.push_back(std::move(sub));
    }
    boundaries = std::move(read);
    return 1;
}

std::unique_ptr<CKRsVt> CKRVFill::Clone() const
{
    auto copy = std::make_unique<CKRVFill>();
    CopyCommonTo(*copy);
    copy->lineType = lineType;
    copy->widthClass = widthClass;
    copy->width = width;
    for (const auto& b : boundaries) {
        auto sub = std::make_unique<CKRVFillSub>();
        static_cast<tyRVFillSub&>(*sub) = *b;
        copy->boundaries.push_back(std::move(sub));
    }
    return copy;
}

int CKRVFill::GetBoundingBox(DBox& box) const
{
    bool any = false;
    DBox all = DBox::Empty();
    for (const auto& b : boundaries) {
        for (const auto& p : b->vertices) {
            all.Add(p);
            any = true;
        }
    }
    if (any)
        box = all;
    return 1;
}

int CKRVFill::IsInSweep(tagDVT2D p, double) const
{
    // The ray starts left of every loop, so that it meets each edge on
    // the line whatever side of the origin the fill lies on.
    double left = p.x;
    for (const auto& b : boundaries)
        for (const tagDVT2D& v : b->vertices)
            left = std::min(left, v.x);
    const tagDVT2D rayStart{left - 1.0, p.y}, rayEnd{1e200, p.y};
    for (const auto& b : boundaries) {
        const auto& v = b->vertices;
        if (v.size() < 2)
            continue;
        // A loop is closed whether or not it repeats its first point: the
        // edge back to it counts unless it is that repetition.
        const size_t n = v.size();
        const size_t edges = v[n - 1] == v[0] ? n - 1 : n;
        int right = 0, other = 0;
        for (size_t i = 0; i < edges; ++i) {
            tagDVT2D x;
            if (IntersectSegments(rayStart, rayEnd, v[i], v[(i + 1) % n], x))
                ++(x.x > p.x ? right : other);
        }
        if ((right & 1) && (other & 1))
            return 1;
    }
    return 0;
}

// Fill: the nearest boundary loop; inside a loop counts as on it.

int CKRVFill::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    double best = 0;
    int32_t bestLoop = -1;
    for (int32_t i = 0; i < BoundaryCount(); ++i) {
        const auto& v = boundaries[static_cast<size_t>(i)]->vertices;
        if (v.empty())
            continue;
        DBox box;
        CalcPointsBox(static_cast<int>(v.size()), v.data(), box);
        if (!IsPointInBox(box, p, tolerance))
            continue;
        int index;
        double l;
        const int measured = FindNearestSegmentEx(static_cast<int>(v.size()), v.data(),
                                                  sizeof(tagDVT2D), p, index, l, 0);
        if (IsInSweep(p, tolerance))
            l = 0;
        else if (!measured)
            continue;
        if (bestLoop < 0 || l < best) {
            best = l;
            bestLoop = i;
        }
    }
    if (bestLoop < 0)
        return 0;
    part = bestLoop;
    dist2 = best;
    return 1;
}

int CKRVFill::NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                           double& dist2) const
{
    Nearest n;
    for (const auto& loop : boundaries)
        OfferChain(n, p, loop->vertices, false);
    return n.Give(this, entity, nearest, dist2);
}

int CKRVFill::NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                              double& dist2) const
{
    Nearest n;
    for (const auto& loop : boundaries)
        for (const tagDVT2D& v : loop->vertices)
            n.Offer(p, v);
    return n.Give(this, entity, nearest, dist2);
}

int CKRVFill::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    // The fill's sweep is its inside, without a tolerance.
    if (IsInSweep(p, 0) || IsInSweep(q, 0))
        return 1;
    for (const auto& loop : boundaries)
        if (ChainCrosses(p, q, loop->vertices.data(), loop->vertices.size(), true))
            return 1;
    return 0;
}

namespace {

int ParamCount(const CKRVFillSub& b)
{
    return static_cast<int>(b.params.size());
}
const double* ParamData(const CKRVFillSub& b)
{
    return b.params.empty() ? nullptr : b.params.data();
}

} // namespace

void CKRVFillSub::FillBoundary(CKDrawContext& ctx) const
{
    if (!ctx.dc)
        return;
    const SavedClip saved(*ctx.dc);
    std::optional<Region> region =
        ctx.RegionFromPolygon(static_cast<int>(vertices.size()), vertices.data());
    if (!region)
        return;
    ctx.dc->selectClipRegion(&*region);
    DrawFillPattern(ctx, BoxOf(vertices), patternType, ParamData(*this), ParamCount(*this),
                    vertices);
    saved.Restore(*ctx.dc);
}

int CKRVFillSub::Draw(CKDrawContext& ctx) const
{
    if (!ctx.dc || vertices.empty())
        return 1;
    if (ctx.GhostDrawState.active) {
        std::vector<DcPoint> pts(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            pts[i] = ctx.ToDevice(GhostTransform(ctx, vertices[i]));
        ctx.dc->setRop2(static_cast<Rop2>(ctx.GhostDrawState.rop2));
        ctx.dc->polyline(pts);
        return 1;
    }
    FillBoundary(ctx);
    return 1;
}

int CKRVFill::Draw(CKDrawContext& ctx)
{
    if (boundaries.empty() || !ctx.dc)
        return 1;
    const int32_t fade = Options().DrawColors.fadeOtherLayers;
    // A translucent fill is not faded a second time.
    if (!ctx.externalPen && !IsSelected() && boundaries[0]->patternType == 15)
        Options().DrawColors.fadeOtherLayers = 0;
    const bool drawing = BeginEntityDraw(*this, ctx, PenWidthOfClass(widthClass, ctx.scaleX));
    Options().DrawColors.fadeOtherLayers = fade;
    if (!drawing)
        return 1;
    if (ctx.GhostDrawState.active) {
        for (const auto& b : boundaries)
            b->Draw(ctx);
    } else {
        const int32_t type = boundaries[0]->patternType;
        const bool oneType = std::all_of(boundaries.begin(), boundaries.end(),
                                         [type](const auto& b) { return b->patternType == type; });
        if (oneType)
            DrawFillRegion(*this, ctx, type, ParamData(*boundaries[0]), ParamCount(*boundaries[0]));
        else
            for (const auto& b : boundaries)
                b->Draw(ctx);
    }
    EndEntityDraw(*this, ctx);
    return 1;
}
