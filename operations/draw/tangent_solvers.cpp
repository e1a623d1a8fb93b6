/*
 * Finds circles that touch picked elements. Each solver first rejects elements it cannot handle,
 * then picks the kernel function by element type; a polyline is first reduced to the one segment
 * the pick points favour. Results come back through the reference parameters, with 1 for success
 * and 0 for none. There is no shared state, but a reduced segment lives in the solver's own frame
 * and must outlast the kernel call that receives it.
 */
#include "operations/draw/tangent_solvers.h"

#include <cmath>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/trace/foot_points.h"
#include "entities/trace/tangent_arcs.h"
#include "geometry/angles.h"
#include "geometry/ellipses.h"
#include "geometry/lines.h"
#include "geometry/point_search.h"
#include "geometry/vectors.h"

namespace {

bool IsCircular(int32_t type)
{
    return type == kTypeCircle || type == kTypeArc;
}

bool IsElliptic(int32_t type)
{
    return type == kTypeOval || type == kTypeEarc;
}

// Kinds a tangent circle can be built on.
bool IsTouchable(const CKRsVt* e)
{
    // Null counts as untouchable, so the solvers can dereference an element once this has passed.
    if (!e)
        return false;
    const int32_t t = e->GetType();
    return t == kTypeLine || t == kTypeCline || IsCircular(t) || t == kTypePolyLine ||
           IsElliptic(t) || t == kTypeNurbs;
}

// The caller must have checked IsCircular: whatever is not a circle is cast to an arc unseen.
void CircleOf(const CKRsVt& e, tagDVT2D& centre, double& radius)
{
    if (e.GetType() == kTypeCircle) {
        const auto& c = static_cast<const CKRVCircle&>(e);
        centre = c.centre, radius = c.radius;
    } else {
        const auto& a = static_cast<const CKRVArc&>(e);
        centre = a.centre, radius = a.radius;
    }
}

// Needs IsElliptic to hold, as the second cast is unchecked.
MxEllipse EllipseOf(const CKRsVt& e)
{
    if (e.GetType() == kTypeOval) {
        const auto& o = static_cast<const CKRVOval&>(e);
        return {o.centre, o.a, o.b, o.rot};
    }
    const auto& a = static_cast<const CKRVEarc&>(e);
    return {a.centre, a.a, a.b, a.rot};
}

// The two defining points of a line or construction line.
void EndsOf(const CKRsVt& e, tagDVT2D& a, tagDVT2D& b)
{
    if (e.GetType() == kTypeLine) {
        const auto& l = static_cast<const CKRVLine&>(e);
        a = l.start, b = l.end;
    } else {
        const auto& l = static_cast<const CKRVCline&>(e);
        a = l.first, b = l.second;
    }
}

// The vertices with the first repeated at the end of a closed polyline, so
// that segment i runs from point i to point i + 1.
std::vector<tagDVT2D> SegmentPoints(const CKRVPolyLine& poly)
{
    // A copy, because closing adds a point that must not reach the entity. Three vertices give
    // three points and two segments when open, four points and three segments when closed.
    std::vector<tagDVT2D> points = poly.vertices;
    if (!poly.open && !points.empty())
        points.push_back(points.front());
    return points;
}

// The segment whose line has its foot from X nearest Y, as a line; false
// for a polyline without segments. `foot` is that foot.
bool ChooseSegment(const CKRVPolyLine& poly, tagDVT2D x, tagDVT2D y, CKRVLine& segment,
                   tagDVT2D& foot)
{
    const std::vector<tagDVT2D> points = SegmentPoints(poly);
    // One segment fewer than points, so an empty polyline gives -1 and a single open vertex 0;
    // both are refused.
    const int count = static_cast<int>(points.size()) - 1;
    if (count < 1)
        return false;
    // There is one foot per segment, in segment order, so the index of the nearest foot is also
    // that of the segment: foot 2 belongs to points 2 and 3.
    const std::vector<tagDVT2D> feet = PerpendicularFeetOnLines(x, points.data(), count);
    const auto i = static_cast<size_t>(FindNearestPoint(y, count, feet.data(), foot));
    segment.start = points[i];
    segment.end = points[i + 1];
    return true;
}

// The element as the kernel sees it: a polyline becomes the segment chosen
// by its pick point on both sides, held in `segment`.
const CKRsVt* KernelElement(const CKRsVt& e, tagDVT2D pick, CKRVLine& segment)
{
    // The result is either the element itself or the caller's `segment`, so it is valid only as
    // long as both are. It is null for a polyline without segments.
    if (e.GetType() != kTypePolyLine)
        return &e;
    tagDVT2D foot{};
    if (!ChooseSegment(static_cast<const CKRVPolyLine&>(e), pick, pick, segment, foot))
        return nullptr;
    return &segment;
}

} // namespace

// Collects the points where a circle about `centre` could touch the element and lets `click`
// choose among them; the radius is then the distance to the chosen point. Splines take a separate
// path with a single answer.
int TouchingRadiusAboutCentre(tagDVT2D centre, tagDVT2D click, const CKRsVt* element,
                              double& radius, tagDVT2D& touch)
{
    if (!element)
        return 0;
    const int32_t type = element->GetType();
    std::vector<tagDVT2D> candidates;
    if (IsCircular(type)) {
        tagDVT2D c{};
        double r = 0;
        CircleOf(*element, c, r);
        // With the centres 10 apart and an element radius of 3, the near and far touches give
        // radii 7 and 13, so the click has to decide.
        candidates = CircleNearFarPoints(centre, r, c);
    } else if (type == kTypeLine || type == kTypeCline) {
        tagDVT2D a{}, b{}, foot{};
        EndsOf(*element, a, b);
        // If the projection fails the list stays empty, and the check further down returns 0.
        if (ProjectPointOnLine(centre, a, b, foot))
            candidates.push_back(foot);
    } else if (type == kTypePolyLine) {
        const std::vector<tagDVT2D> points =
            SegmentPoints(static_cast<const CKRVPolyLine&>(*element));
        if (points.size() >= 2)
            candidates = PerpendicularFeetOnLines(centre, points.data(),
                                                  static_cast<int>(points.size()) - 1);
    } else if (IsElliptic(type)) {
        candidates = PerpendicularFeetOnEllipse(centre, click, *element);
    } else if (type == kTypeNurbs) {
        const auto& curve = static_cast<const CKRVNurbs&>(*element);
        // Two fit points and no knots describe a straight piece, so it is projected on as a line.
        // The size test protects the two index accesses.
        if (curve.knots.empty() && curve.fitCount == 2 && curve.fitPoints.size() >= 2) {
            if (!ProjectPointOnLine(centre, curve.fitPoints[0], curve.fitPoints[1], touch))
                return 0;
        } else {
            // The nearest point to the centre is taken as it is; the click plays no part for a
            // spline.
            const CKRsVt* found = nullptr;
            double dist2 = 0;
            (void)curve.NearestPoint(centre, found, touch, dist2);
            if (!found)
                return 0;
        }
        radius = PointDistance(touch, centre);
        return 1;
    } else {
        return 0;
    }
    // Choosing the nearest needs at least one candidate.
    if (candidates.empty())
        return 0;
    (void)FindNearestPoint(click, static_cast<int>(candidates.size()), candidates.data(), touch);
    radius = PointDistance(touch, centre);
    return 1;
}

int SolveRadiusTangentPoint(double r, tagDVT2D pick, tagDVT2D through, const CKRsVt* element,
                            tagDVT2D& centre)
{
    if (!IsTouchable(element))
        return 0;
    const int32_t type = element->GetType();
    // The kernel functions below need a starting foot on the element. Each branch replaces the
    // pick with one suited to the shape, and gives up if there is none.
    tagDVT2D foot = pick;
    if (IsCircular(type)) {
        tagDVT2D c{};
        double radius = 0;
        CircleOf(*element, c, radius);
        if (!PointTowardAtDistance(pick, c, radius, foot))
            return 0;
        return ArcRadiusPointTangentCircle(r, pick, through, foot, *element, centre) > 0;
    }
    if (type == kTypeLine || type == kTypeCline) {
        tagDVT2D a{}, b{};
        EndsOf(*element, a, b);
        if (!ProjectPointOnLine(pick, a, b, foot))
            return 0;
        return ArcRadiusPointTangentLine(r, pick, through, foot, *element, centre) > 0;
    }
    if (type == kTypePolyLine) {
        CKRVLine segment;
        // The feet are dropped from the pick, but the segment is the one whose foot lies nearest
        // `through`, so the two points have different roles here, unlike in KernelElement.
        if (!ChooseSegment(static_cast<const CKRVPolyLine&>(*element), pick, through, segment,
                           foot))
            return 0; // foot: from the pick on the chosen segment's line
        return ArcRadiusPointTangentLine(r, pick, through, foot, segment, centre) > 0;
    }
    if (IsElliptic(type)) {
        if (!ProjectPointOnEllipse(pick, EllipseOf(*element), foot))
            return 0;
        return ArcRadiusPointTangentEllipse(r, pick, through, foot, *element, centre) > 0;
    }
    // A spline that cannot project starts from the pick itself, which the
    // operations already put on the curve.
    (void)element->ProjectPoint(pick, foot);
    return ArcRadiusPointTangentNurbs(r, pick, through, foot, *element, centre) > 0;
}

// No starting foot is worked out here: the two points and the pick go straight to the kernel.
int SolveTwoPointsTangent(tagDVT2D p0, tagDVT2D p1, tagDVT2D pick, const CKRsVt* element,
                          tagDVT2D& centre, double& radius)
{
    if (!IsTouchable(element))
        return 0;
    const int32_t type = element->GetType();
    if (IsCircular(type))
        return ArcTwoPointsTangentCircle(p0, p1, pick, *element, centre, radius) > 0;
    if (type == kTypeLine || type == kTypeCline)
        return ArcTwoPointsTangentLine(p0, p1, pick, *element, centre, radius) > 0;
    if (type == kTypePolyLine) {
        CKRVLine segment;
        tagDVT2D foot{};
        // Feet are dropped from p0 and the pick selects among them; `foot` itself is not used
        // afterwards.
        if (!ChooseSegment(static_cast<const CKRVPolyLine&>(*element), p0, pick, segment, foot))
            return 0;
        return ArcTwoPointsTangentLine(p0, p1, pick, segment, centre, radius) > 0;
    }
    if (IsElliptic(type))
        return ArcTwoPointsTangentEllipse(p0, p1, pick, *element, centre, radius) > 0;
    // Only splines get this far, as IsTouchable lets no other kind through.
    return ArcTwoPointsTangentNurbs(p0, p1, pick, *element, centre, radius) > 0;
}

int SolveTwoTangentsPoint(tagDVT2D pick1, tagDVT2D pick2, tagDVT2D through, const CKRsVt* e1,
                          const CKRsVt* e2, tagDVT2D& centre, double& radius)
{
    if (!IsTouchable(e1) || !IsTouchable(e2))
        return 0;
    // One segment holder per element, so two picks on the same polyline can stand for two
    // different sides.
    CKRVLine s1, s2;
    const CKRsVt* k1 = KernelElement(*e1, pick1, s1);
    const CKRsVt* k2 = KernelElement(*e2, pick2, s2);
    if (!k1 || !k2)
        return 0;
    return ArcPointTangentTwoCurves(pick1, pick2, through, *k1, *k2, centre, radius) > 0;
}

// The radius is an input here, so only the centre is returned; the reduction of polylines is the
// same as in SolveTwoTangentsPoint.
int SolveRadiusTwoTangents(double r, tagDVT2D pick1, tagDVT2D pick2, const CKRsVt* e1,
                           const CKRsVt* e2, tagDVT2D& centre)
{
    if (!IsTouchable(e1) || !IsTouchable(e2))
        return 0;
    CKRVLine s1, s2;
    const CKRsVt* k1 = KernelElement(*e1, pick1, s1);
    const CKRsVt* k2 = KernelElement(*e2, pick2, s2);
    if (!k1 || !k2)
        return 0;
    return ArcRadiusTangentTwoCurves(r, pick1, pick2, *k1, *k2, centre) > 0;
}

int SolveThreeTangents(tagDVT2D pick1, tagDVT2D pick2, tagDVT2D pick3, const CKRsVt* e1,
                       const CKRsVt* e2, const CKRsVt* e3, tagDVT2D& centre, double& radius)
{
    if (!IsTouchable(e1) || !IsTouchable(e2) || !IsTouchable(e3))
        return 0;
    CKRVLine s1, s2, s3;
    const CKRsVt* k1 = KernelElement(*e1, pick1, s1);
    const CKRsVt* k2 = KernelElement(*e2, pick2, s2);
    const CKRsVt* k3 = KernelElement(*e3, pick3, s3);
    // A single element that cannot be reduced fails the whole solution, before the outputs are
    // touched.
    if (!k1 || !k2 || !k3)
        return 0;
    return ArcTangentThreeCurves(pick1, pick2, pick3, *k1, *k2, *k3, centre, radius) > 0;
}
