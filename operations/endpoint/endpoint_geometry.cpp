/*
 * Works out where a moved end may land and which part of an element moves, from points and
 * entities alone; the only entities it changes are lines passed in to be altered. A stretch starts
 * in StretchCandidates, which tries CandidatesInOrder on the pair as given and, if no rule fits,
 * once more with the two swapped. The rules reduce each pair to a line or curve meeting another
 * entity and append what they find, so clearing the list is left to StretchCandidates. The
 * nearest-point and right-angle functions are independent of that path and keep no state between
 * calls.
 */
#include "operations/endpoint/endpoint_geometry.h"

#include <cmath>
#include <utility>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/nurbs_intersections.h"
#include "entities/polyline.h"
#include "entities/trace/entity_intersections.h"
#include "geometry/angles.h"
#include "geometry/lines.h"
#include "geometry/point_search.h"

namespace {

// Squared distance: enough for comparing which point is nearer, and it needs no square root.
double Dist2(tagDVT2D a, tagDVT2D b)
{
    const tagDVT2D d = a - b;
    return Dot(d, d);
}

bool IsLineLike(int32_t type)
{
    return type == kTypeLine || type == kTypeCline;
}

bool IsArcLike(int32_t type)
{
    return type == kTypeArc || type == kTypeEarc;
}

bool IsCurve(int32_t type)
{
    return type == kTypeArc || type == kTypeCircle || type == kTypeOval || type == kTypeEarc;
}

// A line or construction line as its two points.
void LinePoints(const CKRsVt& e, tagDVT2D& a, tagDVT2D& b)
{
    if (e.GetType() == kTypeCline) {
        const auto& c = static_cast<const CKRVCline&>(e);
        a = c.first;
        b = c.second;
    } else {
        const auto& l = static_cast<const CKRVLine&>(e);
        a = l.start;
        b = l.end;
    }
}

// Four vertices give 3 segments when open and 4 when closed, the extra one running back to vertex
// 0. Fewer than two vertices give 0, so loops over the segments simply do nothing.
int SegmentCount(const CKRVPolyLine& p)
{
    const int n = p.VertexCount();
    if (n < 2)
        return 0;
    return p.open ? n - 1 : n;
}

void Segment(const CKRVPolyLine& p, int i, tagDVT2D& a, tagDVT2D& b)
{
    const int n = p.VertexCount();
    a = p.vertices[static_cast<size_t>(i)];
    // The modulo closes the ring: with 4 vertices, segment 3 runs from vertex 3 to vertex (3 + 1)
    // % 4 = 0.
    b = p.vertices[static_cast<size_t>((i + 1) % n)];
}

// Every segment of the polyline, the closing one last when it is closed,
// against the entity; of each segment's points only those within it.
void PolylineSegmentsWithin(const CKRVPolyLine& s, const CKRsVt& r, int mode,
                            std::vector<tagDVT2D>& out)
{
    for (int i = 0; i < SegmentCount(s); ++i) {
        tagDVT2D a{}, b{};
        Segment(s, i, a, b);
        // A list of its own for each segment, so that the filter below judges only this segment's
        // points and not those already in out.
        std::vector<tagDVT2D> found;
        (void)IntersectLineWithEntity(a, b, r, mode, found);
        // For a point on the segment's line the product is negative between the ends, zero at an
        // end and positive outside. From (0,0) to (10,0), the point (4,0) gives -24 and stays,
        // (12,0) gives 24 and is dropped. The small allowance keeps points that rounding puts just
        // past an end.
        for (tagDVT2D p : found)
            if (Dot(a - p, b - p) <= 1e-6)
                out.push_back(p);
    }
}

// The rules for the pair in this order; false when none applies.
bool CandidatesInOrder(tagDVT2D pick, const CKRsVt& s, const CKRsVt& r, int mode,
                       std::vector<tagDVT2D>& out)
{
    const int32_t st = s.GetType();
    const int32_t rt = r.GetType();
    if (IsLineLike(st)) {
        tagDVT2D a{}, b{};
        // The order of the two points matters in modes 1 and 2: IntersectLineWithEntity lays its
        // horizontal or vertical through the first one, which therefore has to be the end that
        // stays put.
        LinePoints(s, a, b);
        // From the end farther from the pick to the nearer one.
        if (Dist2(b, pick) > Dist2(a, pick))
            std::swap(a, b);
        if (rt == kTypeNurbs) {
            CKRVLine line;
            line.start = a;
            line.end = b;
            (void)IntersectWithNurbs(line, r, out);
        } else if (rt == kTypePolyLine && mode == 0) {
            // Here r is the polyline being stretched, so just the end segment next to the pick
            // counts, extended as a full line; its other segments do not move.
            tagDVT2D kept{}, moving{}, x{};
            if (PolylineEndSegment(static_cast<const CKRVPolyLine&>(r), pick, kept, moving) &&
                IntersectLines(a, b, kept, moving, x))
                out.push_back(x);
        } else {
            (void)IntersectLineWithEntity(a, b, r, mode, out);
        }
        // True means that a rule covered this pair, not that a point was found. An empty result is
        // final and the swapped order is not tried.
        return true;
    }
    if (st == kTypePolyLine) {
        const auto& poly = static_cast<const CKRVPolyLine&>(s);
        tagDVT2D kept{}, moving{};
        if (rt == kTypeNurbs) {
            // Against a spline, only the polyline segment nearest the pick is used. Segments for
            // which no distance is reported are passed over, and if that leaves none, nothing is
            // appended.
            int best = -1;
            double bestDist2 = 0;
            for (int i = 0; i < SegmentCount(poly); ++i) {
                tagDVT2D a{}, b{};
                Segment(poly, i, a, b);
                double d = 0;
                if (!PointSegmentDistance2(pick, a, b, d))
                    continue;
                if (best < 0 || d < bestDist2) {
                    best = i;
                    bestDist2 = d;
                }
            }
            if (best >= 0) {
                CKRVLine line;
                Segment(poly, best, line.start, line.end);
                (void)IntersectWithNurbs(line, r, out);
            }
            return true;
        }
        if (IsLineLike(rt)) {
            // The mode tells which of the two is being stretched. In mode 0 it is the line r,
            // whose carrier is tried against every segment line of s; otherwise it is the polyline
            // s, whose end segment starts from its kept vertex.
            if (mode == 0) {
                tagDVT2D a{}, b{};
                LinePoints(r, a, b);
                (void)IntersectLineWithEntity(a, b, s, 0, out);
            } else if (PolylineEndSegment(poly, pick, kept, moving)) {
                (void)IntersectLineWithEntity(kept, moving, r, mode, out);
            }
            return true;
        }
        if (IsArcLike(rt)) {
            PolylineSegmentsWithin(poly, r, mode, out);
            return true;
        }
        if (rt == kTypePolyLine) {
            // The same exchange of roles as for a line: in mode 0 the end segment is taken from r
            // and s is the boundary, in the other modes the reverse.
            if (mode == 0) {
                if (PolylineEndSegment(static_cast<const CKRVPolyLine&>(r), pick, kept, moving))
                    (void)IntersectLineWithEntity(kept, moving, s, 0, out);
            } else if (PolylineEndSegment(poly, pick, kept, moving)) {
                (void)IntersectLineWithEntity(kept, moving, r, mode, out);
            }
            return true;
        }
        // A circle or full ellipse ends up here. The swapped call then has the curve as s and the
        // polyline as r, which the curve rules below do cover.
        return false;
    }
    if (IsCurve(st)) {
        if (IsArcLike(rt)) {
            (void)IntersectCurveEntities(s, r, out, 0);
            return true;
        }
        if (rt == kTypePolyLine) {
            tagDVT2D kept{}, moving{};
            if (PolylineEndSegment(static_cast<const CKRVPolyLine&>(r), pick, kept, moving))
                (void)IntersectLineWithEntity(kept, moving, s, mode, out);
            return true;
        }
        if (rt == kTypeNurbs) {
            (void)IntersectWithNurbs(s, r, out);
            return true;
        }
        // A curve against a line is refused here and answered by the line rules after the swap.
        // Two full circles are refused in both orders and so give no candidates.
        return false;
    }
    if (st == kTypeNurbs && rt == kTypeNurbs) {
        (void)IntersectWithNurbs(r, s, out);
        return true;
    }
    return false;
}

} // namespace

tagDVT2D NearestPointOnPolyline(const CKRVPolyLine& polyline, tagDVT2D p)
{
    // A single vertex forms no segment, so without this case the loop would find nothing and p
    // itself would come back.
    if (polyline.VertexCount() == 1)
        return polyline.vertices.front();
    tagDVT2D best = p;
    double bestDistance = 0;
    bool found = false;
    for (int i = 0; i < SegmentCount(polyline); ++i) {
        tagDVT2D a{}, b{}, nearest{};
        Segment(polyline, i, a, b);
        const double d = DistanceToSegment(a, b, p, nearest);
        if (!found || d < bestDistance) {
            found = true;
            best = nearest;
            bestDistance = d;
        }
    }
    return best;
}

tagDVT2D NearestPointOnEntity(const CKRsVt& entity, tagDVT2D p)
{
    // Preset to p, so a helper that writes no point leaves p as the answer.
    tagDVT2D out = p;
    switch (entity.GetType()) {
    case kTypeLine: {
        const auto& l = static_cast<const CKRVLine&>(entity);
        (void)DistanceToSegment(l.start, l.end, p, out);
        return out;
    }
    case kTypeCline: {
        const auto& c = static_cast<const CKRVCline&>(entity);
        (void)DistanceToSegment(c.first, c.second, p, out);
        return out;
    }
    case kTypeArc: {
        // The arc's start and end play no part. With centre (0,0), radius 5 and p at (6,8), the
        // result is (3,4), whether or not the arc passes there.
        const auto& a = static_cast<const CKRVArc&>(entity);
        (void)PointBeforeEnd(a.centre, p, a.radius, out);
        return out;
    }
    case kTypeCircle: {
        const auto& c = static_cast<const CKRVCircle&>(entity);
        (void)PointBeforeEnd(c.centre, p, c.radius, out);
        return out;
    }
    case kTypePolyLine: return NearestPointOnPolyline(static_cast<const CKRVPolyLine&>(entity), p);
    case kTypeOval:
    case kTypeEarc: {
        const CKRsVt* answered = nullptr;
        double dist2 = 0;
        if (!entity.NearestPoint(p, answered, out, dist2))
            return p;
        return out;
    }
    default: return p;
    }
}

int32_t NearestVertexIndex(std::span<const tagDVT2D> points, tagDVT2D p)
{
    int32_t best = -1;
    double bestDist2 = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double dx = points[i].x - p.x, dy = points[i].y - p.y;
        // Squaring differences this small would underflow, so the distance is set to zero
        // outright. Of several coinciding points the lowest index wins, because only a strictly
        // smaller distance replaces the best.
        const double d = std::fabs(dx) < 1e-200 && std::fabs(dy) < 1e-200 ? 0.0 : dx * dx + dy * dy;
        if (best < 0 || d < bestDist2) {
            best = static_cast<int32_t>(i);
            bestDist2 = d;
        }
    }
    return best;
}

// The lines must go on meeting in one point, so a single candidate is chosen for them all. Only
// the line that supplied it is sure to lie on the angle step; the others just follow.
void SnapCommonEndToAngleStep(std::span<CKRVLine> lines, tagDVT2D s)
{
    if (lines.empty())
        return;
    tagDVT2D best = s;
    double bestDist2 = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        tagDVT2D candidate = s;
        SnapPointToAngleStep(lines[i].start, candidate);
        const double d = Dist2(candidate, s);
        if (i == 0 || d < bestDist2) {
            best = candidate;
            bestDist2 = d;
        }
    }
    for (CKRVLine& line : lines)
        line.end = best;
}

tagDVT2D RightAngleCornerOfLines(CKRVLine& line1, CKRVLine& line2, tagDVT2D p)
{
    const tagDVT2D a{line1.start.x, line2.start.y};
    const tagDVT2D b{line2.start.x, line1.start.y};
    const tagDVT2D corner = Dist2(b, p) < Dist2(a, p) ? b : a;
    line1.end = corner;
    line2.end = corner;
    return corner;
}

tagDVT2D RightAngleCornerOfVertex(const CKRVPolyLine& polyline, int32_t i, tagDVT2D p)
{
    const int32_t n = polyline.VertexCount();
    // Neighbours wrap round whether or not the polyline is closed: with 4 vertices, vertex 0 lies
    // between 3 and 1. The index must be a valid one, as it is not checked here.
    const tagDVT2D prev = polyline.vertices[static_cast<size_t>(i == 0 ? n - 1 : i - 1)];
    const tagDVT2D next = polyline.vertices[static_cast<size_t>(i == n - 1 ? 0 : i + 1)];
    const tagDVT2D a{prev.x, next.y};
    const tagDVT2D b{next.x, prev.y};
    return Dist2(b, p) < Dist2(a, p) ? b : a;
}

int IntersectLineWithEntity(tagDVT2D a, tagDVT2D b, const CKRsVt& entity, int mode,
                            std::vector<tagDVT2D>& out)
{
    // Only the direction from a matters, so any second point on the axis will do. If b lies
    // straight above or below a, the horizontal would shrink to a point, and 10 is added instead:
    // a = (2,3), b = (2,9) gives (12,3).
    if (mode == 1)
        b = b.x != a.x ? tagDVT2D{b.x, a.y} : tagDVT2D{a.x + 10, a.y};
    else if (mode == 2)
        b = b.y != a.y ? tagDVT2D{a.x, b.y} : tagDVT2D{a.x, a.y + 10};
    // The list may already hold points from earlier calls; the size taken here lets the return
    // value count just the new ones.
    const size_t before = out.size();
    const int32_t type = entity.GetType();
    if (type == kTypePolyLine) {
        const auto& poly = static_cast<const CKRVPolyLine&>(entity);
        for (int i = 0; i < SegmentCount(poly); ++i) {
            tagDVT2D s{}, e{}, x{};
            Segment(poly, i, s, e);
            if (IntersectLines(a, b, s, e, x))
                out.push_back(x);
        }
    } else if (IsLineLike(type) || IsCurve(type)) {
        // Curve intersection works between entities, so the two points are wrapped in a temporary
        // line. Splines and other kinds reach neither branch and yield 0.
        CKRVLine line;
        line.start = a;
        line.end = b;
        (void)IntersectCurveEntities(line, entity, out, 0);
    }
    return static_cast<int>(out.size() - before);
}

int IntersectWithNurbs(const CKRsVt& a, const CKRsVt& b, std::vector<tagDVT2D>& out)
{
    CKTVt2Ds found;
    // Two splines have their own routine; a spline paired with anything else goes through the
    // general one. Both fill a separate list, which is then copied to the end of out.
    if (a.GetType() == kTypeNurbs && b.GetType() == kTypeNurbs)
        (void)IntersectNurbsCurve(static_cast<const CKRVNurbs&>(a), b, found, 0);
    else
        (void)GetEntityIntersections(a, b, found, 0);
    for (int64_t i = 0; i < found.GetSize(); ++i)
        out.push_back(found[i]);
    return static_cast<int>(found.GetSize());
}

void StretchCandidates(tagDVT2D pick, const CKRsVt& s, const CKRsVt& r, int mode,
                       std::vector<tagDVT2D>& out)
{
    out.clear();
    // The pick and the mode stay the same in the second try; only the entities change places. If
    // neither order has a rule, the list stays empty.
    if (!CandidatesInOrder(pick, s, r, mode, out))
        (void)CandidatesInOrder(pick, r, s, mode, out);
}

bool PolylineEndSegment(const CKRVPolyLine& polyline, tagDVT2D pick, tagDVT2D& kept,
                        tagDVT2D& moving)
{
    const int32_t n = polyline.VertexCount();
    if (n < 2)
        return false;
    const auto& v = polyline.vertices;
    // For vertices (0,0), (5,0), (5,5) and a pick at (1,0), the squared distances are 1 and 41, so
    // vertex 0 moves and (5,0) is kept. Equal distances move the last vertex.
    if (Dist2(v.front(), pick) < Dist2(v.back(), pick)) {
        kept = v[1];
        moving = v[0];
    } else {
        kept = v[static_cast<size_t>(n - 2)];
        moving = v.back();
    }
    return true;
}
