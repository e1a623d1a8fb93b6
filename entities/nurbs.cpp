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
#include <numeric>
#include <optional>
#include <vector>

#include "entities/draw/draw_context.h"
#include "entities/draw/draw_text.h"
#include "entities/draw/line_types.h"
#include "entities/hit_test.h"
#include "entities/pick_helpers.h"
#include "entities/polyline.h"
#include "entities/record_io.h"
#include "entities/trace/trace_path.h"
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
    if (flags & kNurbsClosed)
        return std::nullopt;
    // The straight form keeps no control points: its two points are its
    // ends, or trims would take it for a closed curve.
    if (knots.empty() && fitCount == 2 && fitPoints.size() >= 2)
        return EndPoints{fitPoints[0], fitPoints[1]};
    if (controlPoints.size() < 2)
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

// Drawing of the spline through its sample table. The screen thins the
// table to the coarsest level whose recorded deviations stay below half a
// device unit; printing draws every sample. The curve has no drag preview
// of its own: it draws at its place with its pen whatever the ghost state.
int CKRVNurbs::Draw(CKDrawContext& ctx)
{
    if (!BeginEntityDraw(*this, ctx, -1))
        return 1;
    if (!externalPen)
        SelectPenWidth(ctx, PenWidthOfClass(widthClass, ctx.scaleX));
    // Half a device unit, squared, in mm².
    const double tolerance = ctx.IsPrinting() ? 0.0 : (0.5 / ctx.scaleX) * (0.5 / ctx.scaleX);
    CKTVt2Ds points;
    const int32_t n = Tessellate(points, tolerance);
    if (n == 2) {
        // Two points go to the dash walker even for solid lines.
        tagDVT2D device[2];
        for (int i = 0; i < 2; ++i)
            device[i] = {double(TruncToInt(points[i].x * ctx.scaleX + 0.5) + ctx.page.left),
                         double(TruncToInt(points[i].y * ctx.scaleY + 0.5) + ctx.page.top)};
        DrawDashedPolyline(ctx, lineType, device, 2);
    } else if (n > 2) {
        DrawPolyline(ctx, n, points.GetData());
    }
    EndEntityDraw(*this, ctx);
    return 1;
}

void CKRVNurbs::DrawPolyline(const CKDrawContext& ctx, int32_t count, const tagDVT2D* points) const
{
    if (count < 2 || !ctx.dc)
        return;
    double period = 0, fractions[6];
    if (lineType != 0 && BuildDashPattern(lineType, period, fractions) >= 2) {
        std::vector<DcPoint> logical(static_cast<size_t>(count));
        ctx.DrawingToLogical(count, points, logical.data());
        std::vector<tagDVT2D> device(logical.size());
        for (size_t i = 0; i < logical.size(); ++i)
            device[i] = {double(logical[i].x), double(logical[i].y)};
        DrawDashedPolyline(ctx, lineType, device.data(), count);
        return;
    }
    std::vector<DcPoint> device(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        device[static_cast<size_t>(i)] = {RoundHalfAway(points[i].x * ctx.scaleX + ctx.page.left),
                                          RoundHalfAway(points[i].y * ctx.scaleY + ctx.page.top)};
    ctx.dc->polyline(device);
}

// Spline parameters, trimmed pieces and trims at the curve's own crossings.
//
//   ParamOfPoint, ParamDistance, SortPointsAlong, MakePieces
//   GetPieceParams, PieceMidPoint, PieceDistance, ExtractPiece
//   TrimCurveAtPoints, FindNurbsSelfCrossings, NearerCrossingParam
//
// The parameter of a curve with knots is its B-spline parameter over
// [g, f] = [u[p], u[m−p−1]]; the straight two-point form runs over [0, 1]
// like a line. Points are located on the sample table (nurbs.h): the
// nearest sample segment, its two sample parameters interpolated linearly,
// so a parameter is exact at sample vertices and good to the table's chord
// tolerance between them.
//
// A piece's own curve is cut out by knot insertion: inserting t p times
// into the span that holds it (de Boor's triangle, SplitBezierSpan) gives
// the control points on either side of t, with the knots clamped there.
// The end cut works on the curve the start cut produced, so two cuts in
// neighbouring spans of a curve with simple knots stay exact. A piece that
// runs over the start of a closed curve is the stretch up to f joined to
// the stretch from g, the second reweighted to meet the first.
namespace {

constexpr uint8_t kCut = CMxPtrk::kCut;
constexpr uint8_t kPoint = CMxPtrk::kHasPoint;
constexpr uint8_t kParam = CMxPtrk::kHasParam;
constexpr uint8_t kKnown = kPoint | kParam;
// Parameters this close to a knot count as on it.
constexpr double kOnKnot = 1e-8;

// Into [0, period): one or two turns by subtraction, more by fmod.
double WrapInto(double d, double period)
{
    if (!(period > 0) || !std::isfinite(d))
        return d;
    if (d < -4 * period || d >= 5 * period)
        d = std::fmod(d, period);
    while (d < 0)
        d += period;
    while (d >= period)
        d -= period;
    return d;
}

bool IsStraight(const tagRVSPLINE& c)
{
    return c.knots.empty() && c.fitCount == 2 && c.fitPoints.size() >= 2;
}

// The open ends pieces run between: the curve's own, or the fit points of
// the straight form (which has no control points).
std::optional<EndPoints> PieceEnds(const CKRVNurbs& c)
{
    if (IsStraight(c) && !(c.flags & kNurbsClosed))
        return EndPoints{c.fitPoints[0], c.fitPoints[1]};
    return c.GetEndPoints();
}

// Control points, weights (empty when plain) and knots of a curve being
// cut out.
struct SplineArrays {
    std::vector<tagDVT2D> points;
    std::vector<double> weights;
    std::vector<double> knots;
};

// Inserts t p times into the span whose control points start at `first`
// (knots from the same index): left and right receive the p + 1 points on
// either side of t, homogeneous (x·w, y·w, w).
void SplitAt(const SplineArrays& s, int p, int32_t first, double t, std::vector<double>& left,
             std::vector<double>& right)
{
    const bool rational = !s.weights.empty();
    std::vector<double> work(3 * static_cast<size_t>(p + 1));
    for (int i = 0; i <= p; ++i) {
        const double w = rational ? s.weights[first + i] : 1.0;
        work[3 * i] = s.points[first + i].x * w;
        work[3 * i + 1] = s.points[first + i].y * w;
        work[3 * i + 2] = w;
    }
    left.assign(work.size(), 0.0);
    right.assign(work.size(), 0.0);
    SplitBezierSpan(rational, s.knots.data() + first, p, t, work.data(), left.data(), right.data(),
                    nullptr, nullptr);
}

void StorePoint(SplineArrays& s, int32_t i, const double* h)
{
    if (s.weights.empty()) {
        s.points[i] = {h[0], h[1]};
    } else {
        s.points[i] = {h[0] / h[2], h[1] / h[2]};
        s.weights[i] = h[2];
    }
}

bool AllEqual(const std::vector<double>& v, size_t from, size_t to, double x)
{
    for (size_t i = from; i < to; ++i)
        if (v[i] != x)
            return false;
    return true;
}

// The stretch [ts, te] (ts ≤ te) of a curve with at least one span. The
// start and end points replace the first and last control point where a
// span was split, so that pieces meet their cut points exactly.
SplineArrays CutRange(const tagRVSPLINE& c, double ts, double te, const tagDVT2D* startPoint,
                      const tagDVT2D* endPoint)
{
    const int p = c.degree;
    const double* u = c.knots.data();
    const int32_t last = c.KnotCount() - p - 2;

    // Start span: a start on a knot moves to the span that begins there.
    int32_t a0 = FindKnotSpan(c, ts);
    bool startOnKnot = false;
    if (ts <= u[a0] + kOnKnot) {
        ts = u[a0];
        startOnKnot = true;
    } else if (ts >= u[a0 + 1] - kOnKnot && a0 < last) {
        int32_t j = a0 + 1;
        while (j < last && u[j + 1] == u[a0 + 1])
            ++j;
        a0 = j;
        ts = u[a0];
        startOnKnot = true;
    }
    // End span: an end on a knot belongs to the span that ends there.
    int32_t b0 = FindKnotSpan(c, te);
    bool endOnKnot = false;
    if (te <= u[b0] + kOnKnot) {
        int32_t j = b0 - 1;
        while (j >= p && u[j] == u[b0])
            --j;
        if (j >= p) {
            te = u[b0];
            b0 = j;
            endOnKnot = true;
        }
    } else if (te >= u[b0 + 1] - kOnKnot) {
        te = u[b0 + 1];
        endOnKnot = true;
    }
    // Both cuts at one knot: a piece of no length inside one span.
    if (b0 < a0) {
        b0 = a0;
        endOnKnot = false;
        te = std::max(te, ts);
    }

    const int32_t first = a0 - p;
    const int32_t count = b0 - a0 + p + 1;
    const int32_t knotCount = count + p + 1;
    SplineArrays s;
    s.points.assign(c.controlPoints.begin() + first, c.controlPoints.begin() + first + count);
    if (c.IsRational())
        s.weights.assign(c.weights.begin() + first, c.weights.begin() + first + count);
    s.knots.assign(c.knots.begin() + first, c.knots.begin() + first + knotCount);

    std::vector<double> left, right;
    bool replaceStart = false;
    if (startOnKnot && AllEqual(s.knots, 1, static_cast<size_t>(p) + 1, ts)) {
        // Already clamped there: the first control point is the start.
        s.knots[0] = s.knots[1];
    } else {
        SplitAt(s, p, 0, ts, left, right);
        for (int i = 0; i < p; ++i)
            StorePoint(s, i, &right[3 * static_cast<size_t>(i)]);
        std::fill(s.knots.begin(), s.knots.begin() + p + 1, ts);
        // Replaced after the end cut, which may work on these points.
        replaceStart = startPoint != nullptr;
    }
    const int32_t endFirst = count - 1 - p;
    if (endOnKnot && AllEqual(s.knots, static_cast<size_t>(count),
                              static_cast<size_t>(count) + static_cast<size_t>(p), te)) {
        s.knots[knotCount - 1] = s.knots[knotCount - 2];
    } else {
        SplitAt(s, p, endFirst, te, left, right);
        for (int i = 1; i <= p; ++i)
            StorePoint(s, endFirst + i, &left[3 * static_cast<size_t>(i)]);
        std::fill(s.knots.end() - (p + 1), s.knots.end(), te);
        if (endPoint)
            s.points[count - 1] = *endPoint;
    }
    if (replaceStart)
        s.points[0] = *startPoint;
    return s;
}

// Joins two clamped stretches that meet at a point (the end of a closed
// curve and its start): the second's knots continue the first's and its
// weights are scaled to meet the first's last weight.
SplineArrays JoinRanges(SplineArrays a, const SplineArrays& b, int p)
{
    const bool rational = !a.weights.empty() || !b.weights.empty();
    std::vector<double> wb = b.weights;
    if (rational) {
        if (a.weights.empty())
            a.weights.assign(a.points.size(), 1.0);
        if (wb.empty())
            wb.assign(b.points.size(), 1.0);
        const double scale = wb.front() != 0.0 ? a.weights.back() / wb.front() : 1.0;
        for (double& w : wb)
            w *= scale;
    }
    a.points.insert(a.points.end(), b.points.begin() + 1, b.points.end());
    if (rational)
        a.weights.insert(a.weights.end(), wb.begin() + 1, wb.end());
    const double shift = a.knots.back() - b.knots[static_cast<size_t>(p)];
    a.knots.pop_back();
    for (size_t i = static_cast<size_t>(p) + 1; i < b.knots.size(); ++i)
        a.knots.push_back(b.knots[i] + shift);
    return a;
}

bool BoxHolds(const DBox& box, tagDVT2D p, double grow)
{
    return p.x >= box.minX - grow && p.x <= box.maxX + grow && p.y >= box.minY - grow &&
           p.y <= box.maxY + grow;
}

DBox SpanControlBox(const tagRVSPLINE& c, int32_t k)
{
    DBox box = DBox::Empty();
    for (int32_t i = k - c.degree; i <= k; ++i)
        box.Add(c.controlPoints[i]);
    return box;
}

} // namespace

// ---- Parameters ----

double CKRVNurbs::ParamOfPoint(tagDVT2D p) const
{
    if (IsStraight(*this)) {
        const tagDVT2D f0 = fitPoints[0], d = fitPoints[1] - fitPoints[0];
        const double len2 = Dot(d, d);
        return len2 == 0.0 ? 0.0 : Dot(p - f0, d) / len2;
    }
    const std::vector<NurbsSample>& e = SampleTable(*this).entries;
    if (e.size() < 2)
        return 0.0;
    double best = 3.4e38;
    size_t at = e.size();
    for (size_t i = 0; i + 1 < e.size(); ++i) {
        double d;
        if (PointSegmentDistance2(p, {e[i].x, e[i].y}, {e[i + 1].x, e[i + 1].y}, d) && d < best) {
            best = d;
            at = i;
        }
    }
    if (at == e.size())
        return 0.0;
    const tagDVT2D a{e[at].x, e[at].y}, b{e[at + 1].x, e[at + 1].y};
    const double ta = SampleParam(*this, e[at].index);
    const double tb = SampleParam(*this, e[at + 1].index);
    const double len2 = Dist2(a, b);
    const double s = len2 == 0.0 ? 0.0 : std::clamp(Dot(p - a, b - a) / len2, 0.0, 1.0);
    return ta + s * (tb - ta);
}

double CKRVNurbs::ParamDistance(int sense, double from, const tagDVT2D* p) const
{
    const double period = ParamRange();
    if (!p)
        return period;
    const double t = ParamOfPoint(*p);
    const double d = sense == 1 ? from - t : t - from;
    return IsClosed() ? WrapInto(d, period) : d;
}

// ---- Pieces ----

int CKRVNurbs::SortPointsAlong(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                               const tagDVT2D* points) const
{
    if (n < 1 || (IsClosed() && n <= 1))
        return 0;
    std::vector<double> t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        t[static_cast<size_t>(i)] = ParamOfPoint(points[i]);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return t[static_cast<size_t>(a)] < t[static_cast<size_t>(b)];
    });
    return MakePieces(path, group, index, n, points, t.data(), order.data());
}

int CKRVNurbs::MakePieces(CMxTrackPath& path, CKRsVtGrp* group, int32_t index, int n,
                          const tagDVT2D* points, const double* t, const int* order) const
{
    if (n < 1)
        return 0;
    int added = 0;
    auto add = [&](tagDVT2D a, uint8_t aFlags, double ta, tagDVT2D b, uint8_t bFlags, double tb) {
        CMxPtrk piece;
        piece.group = group;
        piece.entityIndex = index;
        piece.start = a;
        piece.startFlags = aFlags;
        piece.startParam = ta;
        piece.end = b;
        piece.endFlags = bFlags;
        piece.endParam = tb;
        path.pieces.Add(piece);
        ++added;
    };
    constexpr uint8_t kCutEnd = kKnown | kCut;
    const std::optional<EndPoints> ends = PieceEnds(*this);
    if (!ends) {
        for (int i = 1; i < n; ++i)
            add(points[order[i - 1]], kCutEnd, t[order[i - 1]], points[order[i]], kCutEnd,
                t[order[i]]);
        add(points[order[n - 1]], kCutEnd, t[order[n - 1]], points[order[0]], kCutEnd, t[order[0]]);
        return added;
    }
    const double g = FirstParam(), f = LastParam();
    // The running end: where the next piece starts.
    tagDVT2D at = ends->start;
    uint8_t atFlags = kKnown;
    double atParam = g;
    auto cutTo = [&](int i) {
        add(at, atFlags | kKnown, atParam, points[i], kCutEnd, t[i]);
        at = points[i];
        atFlags = kCutEnd;
        atParam = t[i];
    };
    // A cut within 1e-6 of an end is that end.
    if (t[order[0]] - g > 1e-6)
        cutTo(order[0]);
    for (int i = 1; i <= n - 2; ++i)
        cutTo(order[i]);
    if (n >= 2 && f - t[order[n - 1]] > 1e-6)
        cutTo(order[n - 1]);
    add(at, atFlags | kKnown, atParam, ends->end, kKnown, f);
    return added;
}

int CKRVNurbs::GetPieceParams(CMxPtrk& piece, double& t0, double& t1) const
{
    auto param = [this](uint8_t& bits, tagDVT2D point, double& stored, double& out) {
        if (bits & kParam) {
            out = stored;
            return true;
        }
        if (!(bits & kPoint))
            return false;
        out = stored = ParamOfPoint(point);
        bits |= kParam;
        return true;
    };
    if (!param(piece.startFlags, piece.start, piece.startParam, t0) ||
        !param(piece.endFlags, piece.end, piece.endParam, t1))
        return 0;
    const double period = ParamRange();
    if (piece.reversed && t0 < t1)
        t1 -= period;
    else if (!piece.reversed && t0 > t1)
        t1 += period;
    return 1;
}

int CKRVNurbs::PieceMidPoint(CMxPtrk& piece, tagDVT2D* out) const
{
    if (!out)
        return 1;
    const double g = FirstParam(), f = LastParam(), period = f - g;
    double t = (g + f) / 2;
    if (((piece.startFlags | piece.endFlags) & kCut) && (piece.startFlags & kKnown) &&
        (piece.endFlags & kKnown)) {
        double t0 = 0.0, t1 = 0.0;
        if (!GetPieceParams(piece, t0, t1))
            return 0;
        t = (t0 + t1) / 2;
        if (t < g)
            t += period;
        else if (t > f)
            t -= period;
    }
    if (IsStraight(*this))
        *out = fitPoints[0] + t * (fitPoints[1] - fitPoints[0]);
    else
        InterpolatePoint(*this, t, *out);
    return 1;
}

int CKRVNurbs::PieceDistance(CMxPtrk& piece, tagDVT2D p, double tolerance, int32_t& index,
                             double& dist2) const
{
    if (!((piece.startFlags | piece.endFlags) & kCut))
        return DistanceTo(p, tolerance, index, dist2);
    CKRVNurbs own;
    double t0 = 0.0, t1 = 0.0;
    if (!piece.IsWhole() && (piece.startFlags & kKnown) && (piece.endFlags & kKnown) &&
        GetPieceParams(piece, t0, t1))
        ExtractPiece(own, piece);
    else
        CopyTo(own);
    DBox box;
    own.GetBoundingBox(box);
    if (!BoxHolds(box, p, tolerance))
        return 0;
    CKTVt2Ds points;
    const int32_t n = own.Tessellate(points, 0);
    int nearest = 0;
    double d = 0.0;
    const int found = FindNearestSegmentEx(n, points.GetData(), sizeof(tagDVT2D), p, nearest, d,
                                           own.flags & kNurbsClosed);
    if (found) {
        index = nearest;
        dist2 = d;
    }
    return found;
}

void CKRVNurbs::ExtractPiece(CKRVNurbs& target, const CMxPtrk& piece) const
{
    if (&target == this)
        return;
    target.FreeData();
    target.flags = static_cast<uint16_t>((flags & ~kNurbsClosed) | kNurbsPiece);
    target.form = form;
    target.degree = degree;
    target.reservedValues[0] = reservedValues[0];
    target.reservedValues[1] = reservedValues[1];
    target.reservedValues[2] = 0.0;
    target.reserved = 0;
    target.startTangent = target.endTangent = tagDVT2D{};
    target.fitCount = 0;

    // A piece is cut forwards and turned round at the end when reversed.
    const bool reversed = piece.reversed != 0;
    const CMxPtrk& p = piece;
    auto param = [this](uint8_t bits, double stored, tagDVT2D point, double fallback) {
        if (bits & kParam)
            return stored;
        return bits & kPoint ? ParamOfPoint(point) : fallback;
    };
    const double g = FirstParam(), f = LastParam();
    double ts = param(p.startFlags, p.startParam, p.start, g);
    double te = param(p.endFlags, p.endParam, p.end, f);
    tagDVT2D s = p.start, e = p.end;
    bool sKnown = (p.startFlags & kPoint) != 0, eKnown = (p.endFlags & kPoint) != 0;
    if (reversed) {
        std::swap(ts, te);
        std::swap(s, e);
        std::swap(sKnown, eKnown);
    }
    const bool closed = IsClosed() != 0;
    bool turn = reversed;
    if (!closed && ts > te) {
        // An open curve has no way round its start: cut it the other way.
        std::swap(ts, te);
        std::swap(s, e);
        std::swap(sKnown, eKnown);
        turn = !turn;
    }
    const tagDVT2D* sp = sKnown ? &s : nullptr;
    const tagDVT2D* ep = eKnown ? &e : nullptr;

    if (IsStraight(*this)) {
        // No knots to cut: the straight segment between the two ends.
        const tagDVT2D f0 = fitPoints[0], d = fitPoints[1] - fitPoints[0];
        target.fitPoints = {sp ? *sp : f0 + ts * d, ep ? *ep : f0 + te * d};
        target.fitCount = 2;
    } else if (!knots.empty() && CountSpans(*this) > 0 && IsConsistentNurbs(*this)) {
        ts = std::clamp(ts, g, f);
        te = std::clamp(te, g, f);
        if (closed) {
            if (ts >= f - kOnKnot)
                ts = g;
            if (te <= g + kOnKnot)
                te = f;
        }
        SplineArrays cut;
        if (ts <= te)
            cut = CutRange(*this, ts, te, sp, ep);
        else
            cut = JoinRanges(CutRange(*this, ts, f, sp, nullptr),
                             CutRange(*this, g, te, nullptr, ep), degree);
        target.controlPoints = std::move(cut.points);
        target.weights = std::move(cut.weights);
        target.knots = std::move(cut.knots);
    }
    target.ClearCache();
    if (turn)
        target.Reverse();
}

// ---- Trims at the curve's own crossings ----

double NearerCrossingParam(double h, double a, double b, bool closed, double period)
{
    auto distance = [&](double x) {
        const double d = std::fabs(h - x);
        return closed ? std::min(d, period - d) : d;
    };
    return distance(b) < distance(a) ? b : a;
}

int64_t FindNurbsSelfCrossings(const tagRVSPLINE& c, CMxCalCrsAr& list)
{
    if (c.knots.empty() || !IsConsistentNurbs(c) || CountSpans(c) == 0)
        return list.GetSize();
    struct Span {
        int32_t k;
        double t0, t1;
        DBox box;
    };
    const double f = c.LastParam();
    const int32_t last = c.KnotCount() - c.degree - 2;
    std::vector<Span> spans;
    double a = 0.0, b = 0.0;
    for (int32_t k = GetFirstSpan(c, a, b); k >= 0 && k <= last; k = NextSpan(c, k, a, b))
        spans.push_back({k, a, std::min(b, f), SpanControlBox(c, k)});

    list.touchCheck = 1;
    for (MxBezierWork* w : {&list.a, &list.b}) {
        w->rational = c.IsRational() ? 1 : 0;
        w->degree = c.degree;
        w->order = c.degree + 1;
        w->samplesPerSpan = 1 << w->depthLimit;
    }
    for (size_t i = 0; i + 1 < spans.size(); ++i)
        for (size_t j = i + 1; j < spans.size(); ++j) {
            const Span& x = spans[i];
            const Span& y = spans[j];
            if (!BoxesTouch(x.box, y.box))
                continue;
            list.a.span = x.k;
            list.b.span = y.k;
            (void)LoadNurbsSpan(c, x.t0, x.t1, x.box, c, y.t0, y.t1, y.box, list);
        }

    // Neighbouring spans share their end point, which the subdivision may
    // still report when the two spans' end points differ in the last bits:
    // a crossing of neighbours within two leaf intervals of their common
    // parameter is that shared point, not a crossing.
    const bool closed = IsClosedNurbs(c) != 0;
    auto leaf = [&](const Span& s) { return (s.t1 - s.t0) / (1 << list.a.depthLimit); };
    auto near = [&](double t, double at, const Span& s) {
        return std::fabs(t - at) <= 2 * leaf(s);
    };
    auto joint = [&](const CMxCrs& x) {
        const int32_t ka = SpanA(x.index), kb = SpanB(x.index);
        for (size_t i = 0; i + 1 < spans.size(); ++i) {
            const Span& s = spans[i];
            const Span& next = spans[i + 1];
            if (ka == s.k && kb == next.k && near(x.t1, s.t1, s) && near(x.t2, next.t0, next))
                return true;
        }
        const Span& first = spans.front();
        const Span& end = spans.back();
        return closed && spans.size() >= 2 && ka == first.k && kb == end.k &&
               near(x.t1, first.t0, first) && near(x.t2, end.t1, end);
    };
    int64_t kept = 0;
    for (int64_t i = 0; i < list.GetSize(); ++i)
        if (!joint(list[i]))
            list[kept++] = list[i];
    list.SetSize(kept);
    return kept;
}

int CKRVNurbs::TrimCurveAtPoints(tagDVT2D from, tagDVT2D toward, tagDVT2D p, CMxPtrk& out,
                                 int invert) const
{
    CMxCalCrsAr crossings;
    crossings.refIndex = -1;
    crossings.pointTol = 0.001;
    crossings.paramTol = 1e-6;
    crossings.a.depthLimit = crossings.b.depthLimit = 10;
    (void)FindNurbsSelfCrossings(*this, crossings);

    const double g = FirstParam(), f = LastParam(), period = f - g;
    const bool closed = IsClosed() != 0;
    // Set when the curve crosses itself but neither cut is near a crossing.
    bool awayFromCrossings = false;
    if (crossings.GetSize() > 0) {
        // Cuts within 0.2 of a crossing snap to it; one near both cuts ends
        // the scan.
        const CMxCrs* fromCrossing = nullptr;
        const CMxCrs* toCrossing = nullptr;
        for (int64_t i = 0; i < crossings.GetSize(); ++i) {
            const CMxCrs& x = crossings[i];
            const bool nearFrom = Dist2({x.x, x.y}, from) < 0.04;
            const bool nearTo = Dist2({x.x, x.y}, p) < 0.04;
            if (nearFrom)
                fromCrossing = &x;
            if (nearTo)
                toCrossing = &x;
            if (nearFrom && nearTo)
                break;
        }
        if (fromCrossing && fromCrossing == toCrossing) {
            // Both cuts at one crossing: the loop it closes.
            out.reversed = 0;
            out.whole = 0;
            out.startFlags = out.endFlags = kParam | kCut;
            out.startParam = std::min(fromCrossing->t1, fromCrossing->t2);
            out.endParam = std::max(fromCrossing->t1, fromCrossing->t2);
            return 1;
        }
        if (!fromCrossing && !toCrossing) {
            awayFromCrossings = true;
        } else {
            const double th = ParamOfPoint(toward);
            const double l = fromCrossing ? NearerCrossingParam(th, fromCrossing->t1,
                                                                fromCrossing->t2, closed, period)
                                          : ParamOfPoint(from);
            const double m =
                toCrossing ? NearerCrossingParam(th, toCrossing->t1, toCrossing->t2, closed, period)
                           : ParamOfPoint(p);
            if (closed) {
                const double h = period > 0 ? WrapInto(th - l, period) : th - l;
                const bool reverse = h > period / 2;
                if (std::fabs(m - l) <= 1e-6) {
                    out.reversed = (invert ? !reverse : reverse) ? 1 : 0;
                    out.whole = CMxPtrk::kWholeClosed;
                    out.startFlags = out.endFlags = 0;
                    return 1;
                }
                out.reversed = reverse ? 1 : 0;
                out.whole = 0;
                out.startFlags = out.endFlags = kCut;
            } else {
                if (std::fabs(m - l) < 0.001 && period >= 0.001)
                    return 0;
                const bool reverse = l > m;
                out.reversed = reverse ? 1 : 0;
                out.whole = 0;
                out.startFlags = std::fabs(l - (reverse ? f : g)) >= 0.001 ? kCut : 0;
                out.endFlags = std::fabs(m - (reverse ? g : f)) >= 0.001 ? kCut : 0;
            }
            // Described by parameters; the points only ride along.
            out.startParam = l;
            out.endParam = m;
            out.startFlags |= kParam;
            out.endFlags |= kParam;
            out.start = from;
            out.end = p;
            return 1;
        }
    }

    if (!closed)
        return TrimPlainCurve(from, toward, p, out, 0);
    const double t1 = ParamOfPoint(from), tc = ParamOfPoint(p), th = ParamOfPoint(toward);
    // Forward unless `toward` lies off the forward run from the first cut
    // to the second.
    bool reverse = tc > t1 ? !(t1 <= th && th <= tc) : (tc <= th && th <= t1);
    out.reversed = 0;
    out.whole = 0;
    out.startFlags = out.endFlags = kKnown | kCut;
    out.start = from;
    out.end = p;
    out.startParam = t1;
    out.endParam = tc;
    // A curve with crossings away from both cuts takes the other way round.
    if (awayFromCrossings || invert)
        reverse = !reverse;
    out.reversed = reverse ? 1 : 0;
    return 1;
}
