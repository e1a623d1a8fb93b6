#include "operations/snap.h"

#include <cmath>

#include "entities/arc.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/nurbs_intersections.h"
#include "entities/polyline.h"
#include "entities/trace/entity_intersections.h"
#include "geometry/point_search.h"
#include "platform/math_constants.h"

namespace {

using namespace snap_kind;

double Dist2(tagDVT2D a, tagDVT2D b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// Segment s of a polyline as a line; s at or past the last vertex stands
// for the closing segment, from the last vertex back to the first.
bool SegmentLine(const CKRVPolyLine& poly, int32_t s, CKRVLine& line)
{
    const int32_t n = poly.VertexCount();
    if (n < 2 || s < 0)
        return false;
    if (s >= n - 1) {
        line.start = poly.vertices[static_cast<size_t>(n - 1)];
        line.end = poly.vertices[0];
    } else {
        line.start = poly.vertices[static_cast<size_t>(s)];
        line.end = poly.vertices[static_cast<size_t>(s + 1)];
    }
    return true;
}

// A construction line meets the others as the line through its points.
const CKRsVt& AsCurve(const CKRsVt& e, CKRVLine& spare)
{
    if (!e.IsConstructionLine())
        return e;
    const auto& guide = static_cast<const CKRVCline&>(e);
    spare.start = guide.first;
    spare.end = guide.second;
    return spare;
}

// The crossings of two candidates, each bounded to its own extent; a
// polyline by its segment nearest the point.
void PairCrossings(const CKRsVt& a, int32_t segmentA, const CKRsVt& b, int32_t segmentB,
                   MxPoints& out)
{
    const bool nurbsA = a.GetType() == kTypeNurbs, nurbsB = b.GetType() == kTypeNurbs;
    if (nurbsA || nurbsB) {
        CKTVt2Ds points;
        IntersectNurbsCurve(static_cast<const CKRVNurbs&>(nurbsA ? a : b), nurbsA ? b : a, points,
                            1);
        for (int64_t i = 0; i < points.GetSize(); ++i)
            out.push_back(points[i]);
        return;
    }
    const bool polyA = a.GetType() == kTypePolyLine, polyB = b.GetType() == kTypePolyLine;
    if (!polyA && !polyB) {
        IntersectEntities(a, b, out, 1);
        return;
    }
    CKRVLine lineA, lineB;
    if (polyA && !SegmentLine(static_cast<const CKRVPolyLine&>(a), segmentA, lineA))
        return;
    if (polyB && !SegmentLine(static_cast<const CKRVPolyLine&>(b), segmentB, lineB))
        return;
    const CKRsVt& curveA = polyA ? lineA : AsCurve(a, lineA);
    const CKRsVt& curveB = polyB ? lineB : AsCurve(b, lineB);
    IntersectCurveEntities(curveA, curveB, out, 1);
}

// Where a line's projection is held: its ends bound it.
tagDVT2D HoldOnLine(const CKRVLine& line, tagDVT2D foot)
{
    const tagDVT2D d = line.end - line.start;
    const double len2 = Dot(d, d);
    const double t = len2 == 0.0 ? 0.0 : Dot(foot - line.start, d) / len2;
    if (len2 == 0.0 || t <= 0)
        return line.start;
    if (t >= 1)
        return line.end;
    return foot;
}

// Where an arc's or elliptic arc's projection is held: outside its sweep
// (counter-clockwise on the sheet from `first` to `second`) it goes to the
// nearer end, the second of equally near ones. An arc allows its sweep a
// margin of 1e-6 rad.
tagDVT2D HoldOnSweep(tagDVT2D centre, tagDVT2D first, tagDVT2D second, tagDVT2D foot, bool elliptic)
{
    double a1;
    const double sweep = SnapArcSweep(centre, first, second, a1);
    double at = ScreenAngle(centre, foot) - a1;
    if (at < 0)
        at += 2 * kPi;
    if (std::fabs(at) < 1e-6 || std::fabs(at - 2 * kPi) < 1e-6)
        at = 0;
    const bool outside = elliptic ? at > sweep : sweep - at < -1e-6;
    if (!outside)
        return foot;
    return Dist2(foot, first) < Dist2(foot, second) ? first : second;
}

tagDVT2D HoldOnElement(const CKRsVt& e, tagDVT2D foot)
{
    switch (e.GetType()) {
    case kTypeLine: return HoldOnLine(static_cast<const CKRVLine&>(e), foot);
    case kTypeArc: {
        const auto& arc = static_cast<const CKRVArc&>(e);
        return HoldOnSweep(arc.centre, arc.direction ? arc.end : arc.start,
                           arc.direction ? arc.start : arc.end, foot, false);
    }
    case kTypeEarc: {
        const auto& arc = static_cast<const CKRVEarc&>(e);
        return HoldOnSweep(arc.centre, arc.direction ? arc.end : arc.start,
                           arc.direction ? arc.start : arc.end, foot, true);
    }
    default: return foot;
    }
}

// The search of SnapToKeyPoints, one entity at a time.
class KeyPointSearch {
public:
    KeyPointSearch(uint32_t mask, const uint8_t* layers, tagDVT2D p)
        : mask_(mask), layers_(layers), p_(p)
    {}

    // type: e's type code. Only construction lines are construction lines,
    // and only polylines and splines have vertices.
    void Offer(const CKRsVt& e, int32_t type)
    {
        if (!SnapLayerShown(layers_, e.layer) || type == kTypeCline)
            return;
        int kind = 0;
        tagDVT2D found{};
        double d = kSnapFar;
        if (mask_ & kEnd) {
            const int n = e.GetKeyPoints(keys_);
            double dk;
            if (n >= 1) {
                const int k = FindNearestPointIndex(p_, n, keys_, &dk);
                if (dk <= SnapAperture.squared) {
                    kind = kEnd;
                    found = keys_[k];
                    d = dk;
                }
            }
        }
        if ((mask_ & kVertex) && (type == kTypePolyLine || type == kTypeNurbs)) {
            int32_t n = 0;
            const tagDVT2D* vertices = e.GetVertices(n);
            double dv;
            if (vertices && n >= 1) {
                const int v = FindNearestPointIndex(p_, n, vertices, &dv);
                // Within one entity a vertex wins a tie with a key point.
                if (dv <= SnapAperture.squared && (kind == 0 || d >= dv)) {
                    kind = kVertex;
                    found = vertices[v];
                    d = dv;
                }
            }
        }
        // Between entities the later one wins a tie.
        if (kind != 0 && d <= dist2_) {
            point_ = found;
            dist2_ = d;
            result_ = kind;
        }
    }

    int Result(tagDVT2D& out, double& dist2) const
    {
        if (result_ != 0)
            out = point_;
        dist2 = dist2_;
        return result_;
    }

private:
    uint32_t mask_;
    const uint8_t* layers_;
    tagDVT2D p_;
    tagDVT2D keys_[10]; // no kind gives more than 10 key points
    tagDVT2D point_{};
    double dist2_ = kSnapFar;
    int result_ = 0;
};

// CKRsVtGrp::SnapToMidpoint with the pick tolerance `aperture`. When its
// radius is the one the candidates were scanned with, its own scan would
// find the same entities less the entity in progress and the construction
// lines: the nearest of those is taken from the list instead of a second
// pass over the group.
int SnapToMidpointAfterScan(const CKRsVtGrp& group, const SnapCandidates& candidates, bool scanned,
                            tagDVT2D p, tagDVT2D& snapped, const uint8_t* layers, double aperture)
{
    if (!scanned || aperture * SnapApertureFactor() != aperture)
        return group.SnapToMidpoint(kMidpoint, p, snapped, layers, aperture);
    SetSnapAperture(aperture);
    const CKRsVt* nearest = nullptr;
    double best = kSnapFar;
    for (size_t i = 0; i < candidates.indices.size(); ++i) {
        if (candidates.indices[i] == kSnapInProgress)
            continue;
        const CKRsVt* e = group.At(candidates.indices[i]);
        if (e->GetType() != kTypeCline && candidates.dist2[i] < best) {
            best = candidates.dist2[i];
            nearest = e;
        }
    }
    return nearest ? SnapMidpointOf(*nearest, p, snapped) : 0;
}

} // namespace

int SnapToKeyPoints(const CKRsVtGrp& group, int32_t count, const CKRsVt* inProgress, uint32_t mask,
                    const uint8_t* layers, tagDVT2D p, tagDVT2D& out, double& dist2)
{
    KeyPointSearch search(mask, layers, p);
    if (inProgress)
        search.Offer(*inProgress, inProgress->GetType());
    for (int32_t i = 0; i < count && i < group.Count(); ++i)
        search.Offer(*group.At(i), group.At(i)->GetType());
    return search.Result(out, dist2);
}

int SnapToIntersection(const CKRsVtGrp& group, const SnapCandidates& candidates, tagDVT2D p,
                       tagDVT2D& out, double& dist2, const CKRsVt* inProgress)
{
    dist2 = kSnapFar;
    int found = 0;
    MxPoints points;
    const size_t n = candidates.indices.size();
    for (size_t a = 0; a < n; ++a) {
        const CKRsVt* first = candidates.Entity(group, a, inProgress);
        for (size_t b = a + 1; b < n; ++b) {
            const CKRsVt* second = candidates.Entity(group, b, inProgress);
            points.clear();
            PairCrossings(*first, candidates.segments[a], *second, candidates.segments[b], points);
            // Both candidates lie within the aperture, yet they may cross
            // far away (a spline beside a line, say): only crossings inside
            // the aperture are snapped to, whatever the kinds.
            double nearest = kSnapFar;
            const tagDVT2D* best = nullptr;
            for (const tagDVT2D& x : points) {
                const double d = Dist2(p, x);
                if (d <= SnapAperture.squared && d < nearest) {
                    nearest = d;
                    best = &x;
                }
            }
            if (best && nearest < dist2) {
                out = *best;
                dist2 = nearest;
                found = 1;
            }
        }
    }
    return found;
}

int SnapPoint(const CKRsVtGrp& group, uint32_t mask, tagDVT2D p, tagDVT2D& snapped,
              const uint8_t* layers, int guidesShown, const CKRsVt* inProgress,
              double pickTolerance)
{
    const double aperture = SetSnapAperture(pickTolerance);
    snapped = p;
    if (mask == 0 || mask == kFree)
        return static_cast<int>(mask);
    if (!layers)
        return 0;
    // The end-point search and the candidate scan share one pass over the
    // members near p, so that each is fetched once per move. The scan runs
    // for intersections and for the point on the element (it only counts
    // when no key point is found), and for midpoints whenever their radius
    // is the scan's.
    const bool keys = (mask & (kEnd | kVertex)) && (group.Count() > 0 || inProgress);
    const bool scan = (mask & (kIntersection | kOnElement)) ||
                      ((mask & kMidpoint) && SnapApertureFactor() == 1.0);
    KeyPointSearch keySearch(mask, layers, p);
    SnapCandidates candidates;
    if (inProgress) {
        const int32_t type = inProgress->GetType();
        if (keys)
            keySearch.Offer(*inProgress, type);
        if (scan && (mask & kIntersection))
            OfferSnapCandidate(*inProgress, type, kSnapInProgress, p, layers, guidesShown,
                               candidates);
    }
    if (keys || scan) {
        const SnapMembers members(group, p);
        for (int32_t k = 0; k < members.size(); ++k) {
            const int32_t i = members[k];
            const CKRsVt& e = *group.At(i);
            const int32_t type = e.GetType();
            if (keys)
                keySearch.Offer(e, type);
            if (scan)
                OfferSnapCandidate(e, type, i, p, layers, guidesShown, candidates);
        }
    }
    double keyDist2 = kSnapFar;
    int result = keySearch.Result(snapped, keyDist2);
    if ((mask & kIntersection) && candidates.indices.size() >= 2) {
        tagDVT2D x;
        double xDist2;
        // Of a key point and a crossing equally near, the key point stays.
        if (SnapToIntersection(group, candidates, p, x, xDist2, inProgress) &&
            !(result != 0 && keyDist2 <= xDist2)) {
            result = kIntersection;
            snapped = x;
        }
    }
    // Looks within the aperture of the aperture: the search-area factor
    // counts twice for midpoints.
    if ((mask & kMidpoint) &&
        SnapToMidpointAfterScan(group, candidates, scan, p, snapped, layers, aperture) == 0x20)
        return kMidpoint;
    if (result == 0 && (mask & kOnElement) && candidates.best >= 0) {
        const CKRsVt* e =
            candidates.Entity(group, static_cast<size_t>(candidates.best), inProgress);
        // Not held: a line gives its foot on the carrier line, an arc on
        // its whole circle.
        tagDVT2D foot;
        if (e->ProjectPoint(p, foot)) {
            snapped = foot;
            result = kOnElement;
        }
    }
    if (result == 0 && (mask & kFree)) {
        result = kFree;
        snapped = p;
    }
    return result;
}

int SnapPointOnElement(const CKRsVtGrp& group, uint32_t mask, tagDVT2D p, tagDVT2D& snapped,
                       const uint8_t* layers, int guidesShown, double pickTolerance)
{
    SetSnapAperture(pickTolerance);
    snapped = p;
    if (!layers)
        return 0;
    uint32_t wanted;
    if (mask == 0 || (mask & (kFree | kOnElement)))
        wanted = kOnElement;
    else if (mask & kIntersection)
        wanted = mask;
    else
        return 0;
    SnapCandidates candidates;
    CollectSnapCandidates(group, p, layers, guidesShown, nullptr, candidates);
    if ((wanted & kIntersection) && candidates.indices.size() >= 2) {
        tagDVT2D x;
        double xDist2;
        if (SnapToIntersection(group, candidates, p, x, xDist2, nullptr)) {
            snapped = x;
            return kIntersection;
        }
    }
    if ((wanted & kOnElement) && candidates.best >= 0) {
        const CKRsVt& e = *group.At(candidates.indices[static_cast<size_t>(candidates.best)]);
        tagDVT2D foot;
        if (e.ProjectPoint(p, foot)) {
            snapped = HoldOnElement(e, foot);
            return kOnElement;
        }
    }
    return 0;
}
