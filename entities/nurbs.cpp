// Spline (type 10): a B-spline curve of any degree, optionally rational.
// Curves the program builds are cubic through the points the user placed
// (see RebuildFromPoints); curves read from files keep their own knots,
// weights and control points. A curve without knots and with two fit
// points stands for the straight segment between them.
//
// The record exists from stamp 20200720 on; older files carry no body and
// read back as an empty curve. A record whose counts disagree
// (c ≠ m − p − 1, knots without control points) or whose knots decrease is
// refused, never evaluated. One with fewer control points than degree + 1,
// as a curve built from one point has, reads as a curve without a span:
// its extent is its points and it draws and crosses nothing.
#include "entities/nurbs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "entities/draw/draw_text.h"
#include "entities/hit_test.h"
#include "entities/pick_helpers.h"
#include "entities/polyline.h"
#include "entities/record_io.h"
#include "geometry/boxes.h"
#include "geometry/corners.h"
#include "geometry/ellipse_feet.h"
#include "geometry/ellipses.h"
#include "geometry/lines.h"
#include "geometry/nurbs_intersections.h"
#include "geometry/nurbs_samples.h"
#include "geometry/pick_tolerance.h"
#include "geometry/point_search.h"
#include "geometry/scan_crossings.h"
#include "geometry/segment_intersections.h"
#include "geometry/vectors.h"
#include "platform/math_constants.h"

// Record: fixed fields (92 bytes), then knots, weights when rational,
// control points and fit points, each present when its count is positive.
int CKRVNurbs::Write(ByteStream& file, uint32_t v) const
{
    if (v < stamp::kNurbsRecord)
        return 1;
    const int32_t m = KnotCount(), c = ControlCount();
    const bool rational = IsRational() && c > 0;
    RecordWriter w(file);
    w.U32(status);
    w.I32(lineType);
    w.I32(widthClass);
    const uint16_t words[4] = {flags, form, static_cast<uint16_t>(rational ? 1 : 0), degree};
    for (uint16_t word : words)
        if (w.Ok() && !writeU16(file, word))
            return 0;
    w.I32(m);
    w.I32(c);
    w.I32(fitCount);
    w.I32(reserved);
    for (double r : reservedValues)
        w.F64(r);
    w.Point(startTangent);
    w.Point(endTangent);
    for (double u : knots)
        w.F64(u);
    if (rational)
        for (double x : weights)
            w.F64(x);
    w.Points(controlPoints.data(), c);
    w.Points(fitPoints.data(), fitCount);
    return w.Ok();
}

int CKRVNurbs::Read(ByteStream& file, uint32_t v)
{
    if (v < stamp::kNurbsRecord)
        return 1;
    FreeData();
    RecordReader r(file);
    r.U32(status);
    r.I32(lineType);
    r.I32(widthClass);
    uint16_t words[4] = {};
    for (auto& word : words)
        if (r.Ok() && !readU16(file, word))
            r.Fail();
    int32_t m = 0, c = 0, f = 0;
    r.I32(m);
    r.I32(c);
    r.I32(f);
    r.I32(reserved);
    for (double& x : reservedValues)
        r.F64(x);
    r.Point(startTangent);
    r.Point(endTangent);
    if (!r.Ok() || m < 0 || c < 0 || f < 0)
        return 0;
    const bool rational = (words[2] & 1) && c > 0;
    // Every array must fit in what remains before anything is allocated.
    const int64_t need =
        8 * int64_t{m} + (rational ? 8 * int64_t{c} : 0) + 16 * int64_t{c} + 16 * int64_t{f};
    if (need > file.remaining())
        return 0;
    flags = words[0];
    form = words[1];
    degree = words[3];
    knots.resize(static_cast<size_t>(m));
    for (double& u : knots)
        r.F64(u);
    if (rational) {
        weights.resize(static_cast<size_t>(c));
        for (double& x : weights)
            r.F64(x);
    }
    controlPoints.resize(static_cast<size_t>(c));
    r.Points(controlPoints.data(), c);
    fitPoints.resize(static_cast<size_t>(f));
    r.Points(fitPoints.data(), f);
    fitCount = f;
    if (!r.Ok() || !IsConsistentNurbs(*this)) {
        FreeData();
        fitCount = 0;
        return 0;
    }
    return 1;
}

std::unique_ptr<CKRsVt> CKRVNurbs::Clone() const
{
    auto copy = std::make_unique<CKRVNurbs>();
    CopyCommonTo(*copy);
    copy->lineType = lineType;
    copy->widthClass = widthClass;
    copy->lineWidth = lineWidth;
    CopyTo(*copy);
    return copy;
}

void CKRVNurbs::CopyTo(CKRVNurbs& t) const
{
    if (&t == this)
        return;
    t.FreeData();
    t.flags = flags;
    t.form = form;
    t.cacheFlags = cacheFlags;
    t.degree = degree;
    t.reserved = reserved;
    for (int i = 0; i < 3; ++i)
        t.reservedValues[i] = reservedValues[i];
    t.startTangent = startTangent;
    t.endTangent = endTangent;
    t.knots = knots;
    t.weights = weights;
    t.controlPoints = controlPoints;
    t.fitPoints = fitPoints;
    t.fitCount = fitCount;
    t.extent = extent;
    t.table = table;
}

void CKRVNurbs::FreeData()
{
    ClearCache();
    knots = {};
    weights = {};
    controlPoints = {};
    fitPoints = {};
}

int CKRVNurbs::GetBoundingBox(DBox& box) const
{
    box = NurbsExtent(*this);
    return 1;
}

void CKRVNurbs::GetExtent(DBox* box, CKRsVtGrp*)
{
    cacheFlags &= static_cast<uint16_t>(~kNurbsExtentValid);
    const DBox& e = NurbsExtent(*this);
    if (box)
        *box = e;
}

void CKRVNurbs::MapDefiningPoints(const PointMap& map)
{
    map(controlPoints);
    map(fitPoints);
    ClearCache();
}

int CKRVNurbs::GetKeyPoints(tagDVT2D* points) const
{
    int32_t n = 0;
    const tagDVT2D* f = GetControlPoints(n);
    if (!points || !f || n < 3)
        return 0;
    points[0] = f[0];
    points[1] = f[n - 1];
    return 2;
}

const tagDVT2D* CKRVNurbs::GetControlPoints(int32_t& count) const
{
    int32_t n = 0;
    const tagDVT2D* f = ComputeFitPoints(*this, n);
    if (f)
        count = n;
    return f;
}

const tagDVT2D* CKRVNurbs::GetVertices(int32_t& count) const
{
    count = 0;
    return GetControlPoints(count);
}

std::optional<EndPoints> CKRVNurbs::GetEndPoints() const
{
    if ((flags & kNurbsClosed) || controlPoints.size() < 2)
        return std::nullopt;
    return EndPoints{controlPoints.front(), controlPoints.back()};
}

int CKRVNurbs::ProjectPoint(tagDVT2D p, tagDVT2D& foot) const
{
    if (knots.empty() && fitCount == 2)
        return ProjectPointOnLine(p, fitPoints[0], fitPoints[1], foot);
    const NurbsSampleTable& t = SampleTable(*this);
    return ProjectOnSamples(static_cast<int32_t>(t.entries.size()), t.entries.data(),
                            flags & kNurbsClosed, p, foot);
}

int32_t CKRVNurbs::SetFromPolyLine(const CKRVPolyLine& polyline)
{
    FreeData();
    flags = polyline.open ? kNurbsFromPoints : kNurbsFromPoints | kNurbsClosed;
    form = 10;
    degree = 3;
    fitPoints = polyline.vertices;
    fitCount = static_cast<int32_t>(fitPoints.size());
    return RebuildFromPoints(*this);
}

int CKRVNurbs::SetControlPoint(int32_t i, tagDVT2D point)
{
    int32_t n = 0;
    tagDVT2D* f = const_cast<tagDVT2D*>(GetControlPoints(n));
    if (!f || i < 0 || i >= n)
        return 0;
    if (f[i] == point)
        return 0;
    f[i] = point;
    RebuildFromPoints(*this);
    GetExtent(nullptr, nullptr);
    return 1;
}

int32_t CKRVNurbs::Tessellate(CKTVt2Ds& out, double tolerance) const
{
    return TessellateNurbs(*this, out, tolerance);
}

int CKRVNurbs::NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                            double& dist2) const
{
    CKTVt2Ds pts;
    Tessellate(pts, 0);
    double best = 3.4e38;
    for (int64_t i = 0; i + 1 < pts.GetSize(); ++i) {
        tagDVT2D q;
        DistanceToSegment(pts[i], pts[i + 1], p, q);
        double d = Dot(q - p, q - p);
        if (d < best) {
            best = d;
            entity = this;
            nearest = q;
            dist2 = d;
        }
    }
    return 1;
}

int CKRVNurbs::ContainsPoint(tagDVT2D p) const
{
    if (!IsClosed())
        return 0;
    CKTVt2Ds pts;
    const int32_t n = Tessellate(pts, 0);
    if (n < 4)
        return 0;
    return IsPointInPolygon(n, pts.GetData(), p);
}

int CKRVNurbs::IsInSweep(tagDVT2D p, double) const
{
    return ContainsPoint(p);
}

int CKRVNurbs::FootPointFrom(tagDVT2D p, tagDVT2D hint, tagDVT2D& out) const
{
    if (knots.empty() && fitCount == 2)
        return ProjectPointOnLine(p, fitPoints[0], fitPoints[1], out);
    const NurbsSampleTable& t = SampleTable(*this);
    if (t.entries.empty())
        return 0;
    return FindFootPointOnSamples(static_cast<int32_t>(t.entries.size()), t.entries.data(), p, hint,
                                  out);
}

std::unique_ptr<CKRVNurbs> CreateNurbsFromCurve(const CKRVPolyLine& polyline)
{
    if (polyline.vertices.empty())
        return nullptr;
    auto c = std::make_unique<CKRVNurbs>();
    c->layer = polyline.layer;
    c->pen = polyline.pen;
    c->drawFlags = polyline.drawFlags;
    c->lineType = polyline.lineType;
    c->widthClass = polyline.widthClass;
    c->lineWidth = polyline.width;
    c->SetFromPolyLine(polyline);
    return c;
}

// Spline: its sample polyline.

int CKRVNurbs::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    if (!IsInPickBox(*this, p, tolerance))
        return 0;
    CKTVt2Ds pts;
    const int32_t n = Tessellate(pts, 0);
    int index;
    if (!FindNearestSegmentEx(n, pts.GetData(), sizeof(tagDVT2D), p, index, dist2,
                              (flags & 1) != 0))
        return 0;
    part = index;
    return 1;
}

int CKRVNurbs::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    CKTVt2Ds pts;
    const int32_t n = Tessellate(pts, 0);
    return n > 0 && ChainCrosses(p, q, pts.GetData(), static_cast<size_t>(n), false);
}
