// Hit tests, nearest points and segment crossings of the plain kinds.
// Distances are squared throughout; ties keep the earlier candidate so
// that the result does not depend on rounding between equal choices.
#include "entities/hit_test.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "entities/arc.h"
#include "entities/arrow.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/draw/draw_text.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/pen_sketch.h"
#include "entities/polyline.h"
#include "entities/text.h"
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

namespace {

double Dist2(tagDVT2D a, tagDVT2D b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

int InBox(const DBox& b, tagDVT2D p)
{
    return p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY;
}

DBox BoxOf(tagDVT2D a, tagDVT2D b)
{
    const tagDVT2D ends[2] = {a, b};
    DBox box;
    CalcPointsBox(2, ends, box);
    return box;
}

int SegmentsMeet(tagDVT2D p, tagDVT2D q, tagDVT2D a, tagDVT2D b)
{
    tagDVT2D x;
    return IntersectSegments(p, q, a, b, x);
}

// Candidates offered in order; a later one replaces only when strictly nearer.
struct Nearest {
    double best = 3.4e38;
    tagDVT2D point;
    bool found = false;
    void Offer(tagDVT2D p, tagDVT2D candidate)
    {
        const double d = Dist2(p, candidate);
        if (!found || d < best) {
            best = d;
            point = candidate;
            found = true;
        }
    }
    int Give(const CKRsVt* self, const CKRsVt*& entity, tagDVT2D& nearest, double& dist2) const
    {
        if (!found)
            return 0;
        entity = self;
        nearest = point;
        dist2 = best;
        return 1;
    }
};

// The nearest point of a chain of segments; closed adds last → first.
void OfferChain(Nearest& n, tagDVT2D p, const std::vector<tagDVT2D>& v, bool closed)
{
    const size_t count = v.size();
    if (count < 2)
        return;
    const size_t segments = closed ? count : count - 1;
    for (size_t i = 0; i < segments; ++i) {
        tagDVT2D q;
        DistanceToSegment(v[i], v[(i + 1) % count], p, q);
        n.Offer(p, q);
    }
}

int ChainCrosses(tagDVT2D p, tagDVT2D q, const tagDVT2D* v, size_t count, bool closed)
{
    if (count < 2)
        return 0;
    for (size_t i = 0; i + 1 < count; ++i)
        if (SegmentsMeet(p, q, v[i], v[i + 1]))
            return 1;
    return closed && SegmentsMeet(p, q, v[count - 1], v[0]);
}

MxEllipse EllipseOf(tagDVT2D c, double a, double b, double rot)
{
    return MxEllipse{c, a, b, rot};
}

// Outside the ellipse grown by the pick tolerance on both axes.
bool OutsideGrownEllipse(tagDVT2D local, double a, double b, double tolerance)
{
    const double u = local.x / (a + tolerance), w = local.y / (b + tolerance);
    return u * u + w * w > 1;
}

// Squared distance to the ellipse along the ray from its centre.
double RadialDist2(tagDVT2D local, double a, double b)
{
    const double r = std::hypot(local.x / a, local.y / b);
    if (r <= 1e-200)
        return std::min(a, b) * std::min(a, b);
    const double du = local.x / r - local.x, dw = local.y / r - local.y;
    return du * du + dw * dw;
}

// Lines and construction lines answer alike over their two defining points.
int NearestOnSegment(const CKRsVt* self, tagDVT2D a, tagDVT2D b, tagDVT2D p, const CKRsVt*& entity,
                     tagDVT2D& nearest, double& dist2)
{
    DistanceToSegment(a, b, p, nearest);
    entity = self;
    dist2 = Dist2(p, nearest);
    return 1;
}

int NearerEnd(const CKRsVt* self, tagDVT2D a, tagDVT2D b, tagDVT2D p, const CKRsVt*& entity,
              tagDVT2D& nearest, double& dist2)
{
    Nearest n;
    n.Offer(p, a);
    n.Offer(p, b);
    return n.Give(self, entity, nearest, dist2);
}

} // namespace

int IsInPickBox(const CKRsVt& entity, tagDVT2D p, double tolerance)
{
    DBox box;
    entity.GetBoundingBox(box);
    return p.x >= box.minX - tolerance && p.x <= box.maxX + tolerance &&
           p.y >= box.minY - tolerance && p.y <= box.maxY + tolerance;
}

int TextBoxDistance(const tagDVT2D c[4], tagDVT2D p, int32_t& part, double& dist2)
{
    int edge = -1;
    double best = 0;
    int index;
    double d;
    if (FindNearestSegment(4, c, sizeof(tagDVT2D), p, index, d)) {
        edge = index;
        best = d;
    }
    if (PointSegmentDistance2(p, c[3], c[0], d) && (edge < 0 || d < best)) {
        edge = 3;
        best = d;
    }
    if (edge >= 0 && best <= 0.9) {
        part = edge;
        dist2 = best;
        return 1;
    }
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        const tagDVT2D a = c[i], b = c[(i + 1) % 4];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        positive += cross > 0;
        negative += cross < 0;
    }
    if (!(positive && negative)) {
        part = 4;
        dist2 = 0.25;
        return 1;
    }
    // Just outside, within 1 mm of an edge: still a hit, at its distance.
    if (edge >= 0 && best <= 1.0) {
        part = edge;
        dist2 = best;
        return 1;
    }
    return 0;
}

// Every kind without a rule of its own answers nothing.
int CKRsVt::DistanceTo(tagDVT2D, double, int32_t&, double&) const
{
    return 0;
}
int CKRsVt::NearestPoint(tagDVT2D, const CKRsVt*&, tagDVT2D&, double&) const
{
    return 0;
}
int CKRsVt::NearestEndPoint(tagDVT2D, const CKRsVt*&, tagDVT2D&, double&) const
{
    return 0;
}
int CKRsVt::CrossesSegment(tagDVT2D, tagDVT2D) const
{
    return 0;
}

int CKRsVt::HitTest(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    return DistanceTo(p, tolerance, part, dist2) && dist2 <= tolerance * tolerance ? 1 : 0;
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

// Arc and circle: measured radially from anywhere inside their sweep.

int CKRVArc::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    if (!IsInSweep(p, tolerance))
        return 0;
    const double d = std::hypot(p.x - centre.x, p.y - centre.y) - radius;
    part = 0;
    dist2 = d * d;
    return 1;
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

int CKRVArc::NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                             double& dist2) const
{
    Nearest n;
    n.Offer(p, centre);
    n.Offer(p, start);
    n.Offer(p, end);
    return n.Give(this, entity, nearest, dist2);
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

int CKRVCircle::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    if (!IsInSweep(p, tolerance))
        return 0;
    const double d = std::hypot(p.x - centre.x, p.y - centre.y) - radius;
    part = 0;
    dist2 = d * d;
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

int CKRVCircle::NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                                double& dist2) const
{
    Nearest n;
    n.Offer(p, centre);
    return n.Give(this, entity, nearest, dist2);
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

// Text: hit anywhere inside its box, never near it.

int CKRVText::DistanceTo(tagDVT2D p, double, int32_t& part, double& dist2) const
{
    tagDVT2D c[4];
    GetTextBox(c);
    if (!IsPointInTriangle(c[0], c[1], c[2], p) && !IsPointInTriangle(c[2], c[3], c[0], p))
        return 0;
    part = 0;
    dist2 = 0;
    return 1;
}

int CKRVText::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    DBox b;
    GetBoundingBox(b);
    if (InBox(b, p) || InBox(b, q))
        return 1;
    const tagDVT2D c[4] = {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}};
    return ChainCrosses(p, q, c, 4, true);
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

// Ellipse.

int CKRVOval::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    const tagDVT2D local = EllipseToLocal(EllipseOf(centre, a, b, rot), p);
    if (OutsideGrownEllipse(local, a, b, tolerance))
        return 0;
    part = 0;
    dist2 = RadialDist2(local, a, b);
    return 1;
}

int CKRVOval::NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                           double& dist2) const
{
    const MxEllipse e = EllipseOf(centre, a, b, rot);
    tagDVT2D x[2];
    tagDVT2D g{0, 0};
    if (IntersectSegmentEllipse(centre, {centre.x + a, centre.y}, e, x) > 0)
        g = x[0];
    NearestPointOnEllipse(e, g, p, nearest);
    entity = this;
    dist2 = Dist2(p, nearest);
    return 1;
}

int CKRVOval::NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                              double& dist2) const
{
    Nearest n;
    n.Offer(p, centre);
    return n.Give(this, entity, nearest, dist2);
}

int CKRVOval::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    tagDVT2D x[2];
    return IntersectSegmentEllipse(p, q, EllipseOf(centre, a, b, rot), x) > 0;
}

// Elliptic arc: inside its range measured as the ellipse; beyond it only
// within the pick tolerance of an end.

int CKRVEarc::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    const MxEllipse e = EllipseOf(centre, a, b, rot);
    const tagDVT2D local = EllipseToLocal(e, p);
    if (OutsideGrownEllipse(local, a, b, tolerance))
        return 0;
    const double r = std::hypot(local.x / a, local.y / b);
    if (r < 1e-200)
        return 0;
    const tagDVT2D f = EllipseToLocal(e, direction == 1 ? start : end);
    const tagDVT2D g = EllipseToLocal(e, direction == 1 ? end : start);
    double tF = std::atan2(f.y * a, f.x * b);
    if (tF < 0)
        tF += 2 * kPi;
    double tG = std::atan2(g.y * a, g.x * b);
    // Bounded so that a non-finite angle cannot loop.
    for (int i = 0; i < 4 && tG < tF; ++i)
        tG += 2 * kPi;
    part = 0;
    if (tG - tF < 8.726646259971648e-5) {
        dist2 = RadialDist2(local, a, b);
        return 1;
    }
    double tP = std::atan2(local.y / r * a, local.x / r * b);
    for (int i = 0; i < 4 && tP < tF - 1e-10; ++i)
        tP += 2 * kPi;
    if (tP >= tF - 1e-10 && !(tP > tG + 1e-10)) {
        dist2 = RadialDist2(local, a, b);
        return 1;
    }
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
    NearestPointOnEllipse(EllipseOf(centre, a, b, rot), start, p, nearest);
    entity = this;
    dist2 = Dist2(p, nearest);
    return 1;
}

int CKRVEarc::NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                              double& dist2) const
{
    Nearest n;
    n.Offer(p, centre);
    n.Offer(p, start);
    n.Offer(p, end);
    return n.Give(this, entity, nearest, dist2);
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

// Construction line: a little farther than it is, so that a drawn line
// through the same point wins the pick.

int CKRVCline::DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const
{
    if (!IsInPickBox(*this, p, tolerance))
        return 0;
    if (!PointSegmentDistance2(p, first, second, dist2))
        return 0;
    dist2 *= 1.1;
    part = 0;
    return 1;
}

int CKRVCline::NearestPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                            double& dist2) const
{
    return NearestOnSegment(this, first, second, p, entity, nearest, dist2);
}

int CKRVCline::NearestEndPoint(tagDVT2D p, const CKRsVt*& entity, tagDVT2D& nearest,
                               double& dist2) const
{
    return NearerEnd(this, first, second, p, entity, nearest, dist2);
}

int CKRVCline::CrossesSegment(tagDVT2D p, tagDVT2D q) const
{
    return SegmentsMeet(p, q, first, second);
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
