// Pen sketch (type 15): free-hand strokes drawn with one pen kind (0 plain,
// 1 textured, 2 marker) and one pen width. Documents older than the
// current stamp cannot hold it; the document writer burns it into raster.
#include "entities/pen_sketch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "entities/draw/draw_text.h"
#include "entities/hit_test.h"
#include "entities/record_io.h"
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

int32_t CKRVPenSketch::GetFileSize() const
{
    int64_t size = 20;
    for (const auto& s : strokes)
        size += 4 + 16 * static_cast<int64_t>(s.size());
    return static_cast<int32_t>(size);
}

int CKRVPenSketch::Write(ByteStream& file, uint32_t) const
{
    RecordWriter w(file);
    w.U32(status);
    w.U32(status);
    w.I32(penKind);
    w.F32(penWidth);
    w.I32(StrokeCount());
    for (const auto& s : strokes) {
        w.I32(static_cast<int32_t>(s.size()));
        w.Points(s.data(), static_cast<int64_t>(s.size()));
    }
    return w.Ok();
}

int CKRVPenSketch::Read(ByteStream& file, uint32_t)
{
    RecordReader r(file);
    int32_t count = 0;
    r.U32(status);
    r.U32(status);
    r.I32(penKind);
    r.F32(penWidth);
    // Each stroke takes at least its 4-byte count.
    if (!r.Count(count, 4))
        return 0;
    std::vector<std::vector<tagDVT2D>> read(static_cast<size_t>(count));
    for (auto& s : read) {
        int32_t m = 0;
        if (!r.Count(m, 16))
            return 0;
        s.resize(static_cast<size_t>(m));
        r.Points(s.data(), m);
        if (!r.Ok())
            return 0;
    }
    strokes = std::move(read);
    return 1;
}

std::unique_ptr<CKRsVt> CKRVPenSketch::Clone() const
{
    auto copy = std::make_unique<CKRVPenSketch>();
    CopyCommonTo(*copy);
    static_cast<tagPENSKETCH&>(*copy) = *this;
    return copy;
}

void CKRVPenSketch::RefreshBox(DBox& out) const
{
    DBox b = DBox::Empty();
    for (const auto& s : strokes)
        for (const auto& p : s)
            b.Add(p);
    if (b.minX <= b.maxX) {
        const double h = penWidth / 2.0;
        b = {b.minX - h, b.minY - h, b.maxX + h, b.maxY + h};
    }
    out = b;
}

int CKRVPenSketch::GetBoundingBox(DBox& out) const
{
    RefreshBox(out);
    return 1;
}

int CKRVPenSketch::ReserveStrokes(int32_t n)
{
    if (n > StrokeCount())
        strokes.resize(static_cast<size_t>(n));
    return 1;
}

int CKRVPenSketch::SetStrokePoints(int32_t i, int32_t count, const tagDVT2D* points)
{
    if (i < 0 || i >= StrokeCount())
        return 0;
    if (count >= 0 && points)
        strokes[static_cast<size_t>(i)].assign(points, points + count);
    else
        strokes[static_cast<size_t>(i)].clear();
    return 1;
}

// Pen sketch: strokes are found with the looser trace tolerance.

int CKRVPenSketch::DistanceTo(tagDVT2D p, double, int32_t& part, double& dist2) const
{
    if (!IsInPickBox(*this, p, TraceTolerance))
        return 0;
    bool measured = false;
    double best = 0;
    for (const auto& stroke : strokes) {
        if (stroke.size() < 2)
            continue;
        int index;
        double d;
        if (!FindNearestSegment(static_cast<int>(stroke.size()), stroke.data(), sizeof(tagDVT2D), p,
                                index, d))
            continue;
        part = index;
        if (!measured || d < best)
            best = d;
        measured = true;
    }
    if (!measured)
        return 0;
    dist2 = best;
    return 1;
}

int CKRVPenSketch::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    const MxSegment s{p.x, p.y, q.x, q.y};
    for (const auto& stroke : strokes) {
        if (stroke.empty())
            continue;
        tagDVT2D x[2];
        if (IntersectSegmentPolyline(x, s, static_cast<int>(stroke.size()), stroke.data(), 1) > 0)
            return 1;
        for (const tagDVT2D& point : stroke)
            if (IntersectSegmentCurve(x, s, point, penWidth / 2.0, 1) > 0)
                return 1;
    }
    return 0;
}
