// The snaps' aperture and candidate scan, and the group's midpoint snap.
#include "entities/group/group_snap.h"

#include <cmath>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "geometry/boxes.h"
#include "platform/math_constants.h"

SnapApertureValue SnapAperture;

double SnapApertureFactor()
{
    const int32_t area = Options().PointMode.area;
    return area == 0 ? 2.0 : area == 2 ? 0.5 : 1.0;
}

double SetSnapAperture(double pickTolerance)
{
    SnapAperture.aperture = pickTolerance * SnapApertureFactor();
    SnapAperture.squared = SnapAperture.aperture * SnapAperture.aperture;
    return SnapAperture.aperture;
}

bool IsSnapCandidateKind(int32_t type)
{
    switch (type) {
    case kTypeLine:
    case kTypeArc:
    case kTypeCircle:
    case kTypePolyLine:
    case kTypeOval:
    case kTypeEarc:
    case kTypeNurbs:
    case kTypeCline: return true;
    default: return false;
    }
}

const CKRsVt* SnapCandidates::Entity(const CKRsVtGrp& group, size_t at,
                                     const CKRsVt* inProgress) const
{
    const int32_t index = indices[at];
    return index == kSnapInProgress ? inProgress : group.At(index);
}

void SnapCandidates::Clear()
{
    indices.clear();
    segments.clear();
    dist2.clear();
    best = -1;
}

void OfferSnapCandidate(const CKRsVt& e, int32_t type, int32_t index, tagDVT2D p,
                        const uint8_t* layers, int guidesShown, SnapCandidates& out)
{
    // Every entity is asked on every mouse move: the kind and the layer,
    // read without measuring, turn most of them away.
    if (!IsSnapCandidateKind(type))
        return;
    // Of the candidate kinds only the construction line is one.
    if (type == kTypeCline ? guidesShown == 0 : !SnapLayerShown(layers, e.layer))
        return;
    int32_t part = -1;
    double d = 0;
    if (!e.DistanceTo(p, SnapAperture.aperture, part, d) || !(d <= SnapAperture.squared))
        return;
    out.indices.push_back(index);
    out.segments.push_back(type == kTypePolyLine ? part : -1);
    out.dist2.push_back(d);
    // Of equally near entities the earlier one stays.
    if (out.best < 0 || d < out.dist2[static_cast<size_t>(out.best)])
        out.best = static_cast<int32_t>(out.indices.size()) - 1;
}

void CollectSnapCandidates(const CKRsVtGrp& group, tagDVT2D p, const uint8_t* layers,
                           int guidesShown, const CKRsVt* inProgress, SnapCandidates& out)
{
    out.Clear();
    if (inProgress)
        OfferSnapCandidate(*inProgress, inProgress->GetType(), kSnapInProgress, p, layers,
                           guidesShown, out);
    SnapMembers members(group, p);
    for (int32_t k = 0; k < members.size(); ++k) {
        const int32_t i = members[k];
        OfferSnapCandidate(*group.At(i), group.At(i)->GetType(), i, p, layers, guidesShown, out);
    }
}

SnapMembers::SnapMembers(const CKRsVtGrp& group, tagDVT2D p)
{
    count_ = group.Count();
    if (count_ < kSnapIndexMinimum)
        return;
    // A hair wider than the aperture: what lies on its edge is taken.
    const double a = SnapAperture.aperture * (1 + 1e-9) + 1e-9;
    if (group.SnapPlacesNear({p.x - a, p.y - a, p.x + a, p.y + a}, near_)) {
        indexed_ = true;
        count_ = static_cast<int32_t>(near_.size());
    }
}

// The reach of a member for the snaps: what its key points, vertices and
// curve can put within an aperture. Construction lines run on without
// end; dimensions and nested groups change their extents without an edit.
void CKRsVtGrp::BuildSnapIndex() const
{
    std::vector<DrawPlaceIndex::Place>& places = snapIndex_.Places();
    places.clear();
    places.reserve(entities_.size());
    tagDVT2D keys[10]; // no kind gives more than 10 key points
    for (size_t i = 0; i < entities_.size(); ++i) {
        const CKRsVt& e = *entities_[i];
        DrawPlaceIndex::Place place;
        place.at = static_cast<int32_t>(i);
        const int32_t type = e.GetType();
        place.live = type == kTypeCline || type == kTypeGroup || e.IsDimension();
        if (!place.live) {
            DBox reach = DBox::Empty();
            (void)e.GetBoundingBox(reach);
            ExtendBoxByPoints(reach, e.GetKeyPoints(keys), keys);
            int32_t n = 0;
            if (const tagDVT2D* vertices = e.GetVertices(n))
                ExtendBoxByPoints(reach, n, vertices);
            place.box = reach;
        }
        places.push_back(place);
    }
    snapIndex_.Build();
    snapIndexBuilt_ = true;
    snapIndexEdits_ = edits_;
    snapIndexCount_ = entities_.size();
}

bool CKRsVtGrp::SnapPlacesNear(const DBox& window, std::vector<int32_t>& out) const
{
    out.clear();
    if (!snapIndexBuilt_ || snapIndexEdits_ != edits_ || snapIndexCount_ != entities_.size())
        BuildSnapIndex();
    if (!snapIndex_.Find(window, snapFound_))
        return false;
    // Places are numbered in array order, so their numbers stay ascending.
    out.reserve(snapFound_.size());
    for (uint32_t k : snapFound_)
        out.push_back(snapIndex_[k].at);
    return true;
}

double SnapArcSweep(tagDVT2D centre, tagDVT2D first, tagDVT2D second, double& a1)
{
    a1 = ScreenAngle(centre, first);
    const double a2 = ScreenAngle(centre, second);
    if (std::fabs(a1 - a2) < 1e-6)
        return 2 * kPi;
    return a1 > a2 ? a2 - a1 + 2 * kPi : a2 - a1;
}

namespace {

// Distance with the exact-zero rule of the midpoint comparison: points
// within 1e-200 in both coordinates are the same point.
double PlainDistance(tagDVT2D a, tagDVT2D b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (std::fabs(dx) < 1e-200 && std::fabs(dy) < 1e-200)
        return 0.0;
    return std::sqrt(dx * dx + dy * dy);
}

// The middle of an arc along its sweep: its first end turned about the
// centre, counter-clockwise on the sheet, by half the sweep.
tagDVT2D ArcMidpoint(const CKRVArc& arc)
{
    const tagDVT2D& first = arc.direction ? arc.end : arc.start;
    const tagDVT2D& second = arc.direction ? arc.start : arc.end;
    double a1;
    const double half = SnapArcSweep(arc.centre, first, second, a1) / 2;
    const double dx = first.x - arc.centre.x, dy = first.y - arc.centre.y;
    // y grows down the sheet: a counter-clockwise turn by θ maps (dx, dy)
    // to (dx·cos θ + dy·sin θ, dy·cos θ − dx·sin θ).
    const double c = std::cos(half), s = std::sin(half);
    return {arc.centre.x + dx * c + dy * s, arc.centre.y + dy * c - dx * s};
}

} // namespace

int CKRsVtGrp::SnapToMidpoint(uint32_t mask, tagDVT2D p, tagDVT2D& snapped, const uint8_t* layers,
                              double pickTolerance) const
{
    SetSnapAperture(pickTolerance);
    if (!layers)
        return 0;
    SnapCandidates candidates;
    CollectSnapCandidates(*this, p, layers, 0, nullptr, candidates);
    if (!(mask & 0x20) || candidates.best < 0)
        return 0;
    return SnapMidpointOf(*candidates.Entity(*this, static_cast<size_t>(candidates.best), nullptr),
                          p, snapped);
}

int SnapMidpointOf(const CKRsVt& entity, tagDVT2D p, tagDVT2D& snapped)
{
    const CKRsVt* e = &entity;
    // A snapped point that is p itself means nothing was found before; a
    // point offered here at p itself is a find all the same.
    double nearest = PlainDistance(p, snapped);
    bool found = nearest != 0.0;
    int result = 0;
    auto offer = [&](tagDVT2D m) {
        const double d = PlainDistance(p, m);
        if (!found || nearest > d) {
            snapped = m;
            nearest = d;
            found = true;
            result = 0x20;
        }
    };
    switch (e->GetType()) {
    case kTypeLine: {
        const auto& line = static_cast<const CKRVLine&>(*e);
        offer({(line.start.x + line.end.x) / 2, (line.start.y + line.end.y) / 2});
        break;
    }
    case kTypeArc: offer(ArcMidpoint(static_cast<const CKRVArc&>(*e))); break;
    case kTypeCircle: {
        const auto& circle = static_cast<const CKRVCircle&>(*e);
        const tagDVT2D c = circle.centre;
        const double r = circle.radius;
        for (tagDVT2D q : {tagDVT2D{c.x + r, c.y}, tagDVT2D{c.x - r, c.y}, tagDVT2D{c.x, c.y + r},
                           tagDVT2D{c.x, c.y - r}})
            offer(q);
        break;
    }
    default: break;
    }
    return result;
}
