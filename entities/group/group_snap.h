// Object snapping over a group: the search radius and the candidate scan
// that the snaps of operations/snap.h share with the group's midpoint
// snap (CKRsVtGrp::SnapToMidpoint).
//
//   SnapAperture, SetSnapAperture    the radius one snap looks within
//   SnapLayerShown                   the caller's layer table
//   IsSnapCandidateKind              kinds that intersect, project and
//                                    have midpoints
//   CollectSnapCandidates            the entities near a point
//   SnapMembers                      the members a snap visits
//   OfferSnapCandidate               one entity's step of that scan
//   SnapMidpointOf                   the midpoint rule for one entity
//   SnapArcSweep                     an arc's sweep as the snaps take it
//
// A snap looks inside its aperture: the caller's pick tolerance times the
// factor of the search area "PModeASz" (large 2, small 0.5, else 1). The
// entities' box pre-checks in DistanceTo get the same radius, so only the
// entities inside the aperture are measured; a large drawing is searched
// through its snap index (SnapMembers), so that a mouse move visits the
// entities near the cursor only. Distances are compared squared.
//
// Layer table: 255 bytes from the caller, byte i non-zero while layer i is
// shown; no table means no snap at all.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/dvt2d.h"

class CKRsVt;
class CKRsVtGrp;

// The aperture of the last snap and its square; only the snaps read it.
struct SnapApertureValue {
    double aperture = 0.0;
    double squared = 0.0;
};
extern SnapApertureValue SnapAperture;

// Sets SnapAperture from the pick tolerance (mm) and the search area of
// the options; returns the aperture.
double SetSnapAperture(double pickTolerance);

inline constexpr int kSnapLayerTableSize = 255;
// The group index that stands for the entity in progress, which is not in
// the group yet.
inline constexpr int32_t kSnapInProgress = -1;
// The start of every nearest-distance search.
inline constexpr double kSnapFar = 3.4e38;

inline bool SnapLayerShown(const uint8_t* layers, int32_t layer)
{
    return layer >= 0 && layer < kSnapLayerTableSize && layers[layer] != 0;
}

// Lines, arcs, circles, polylines, ellipses, elliptic arcs, splines and
// construction lines; never texts, arrows, fills, dimensions, pen
// sketches, measured-parameter marks or groups.
bool IsSnapCandidateKind(int32_t type);

// The entities within the aperture of p, in scan order: the entity in
// progress first when there is one, then the group's members in group
// order. A construction line takes part while guides are shown, any other
// entity while its layer is.
struct SnapCandidates {
    std::vector<int32_t> indices;  // group index, or kSnapInProgress
    std::vector<int32_t> segments; // a polyline's nearest segment, else -1
    std::vector<double> dist2;     // squared distance from the point
    int32_t best = -1;             // list position of the nearest; -1 none

    const CKRsVt* Entity(const CKRsVtGrp& group, size_t at, const CKRsVt* inProgress) const;
    void Clear();
};

// One step of the scan: appends the entity, whose type code is `type`,
// when it takes part and lies within SnapAperture of p.
void OfferSnapCandidate(const CKRsVt& e, int32_t type, int32_t index, tagDVT2D p,
                        const uint8_t* layers, int guidesShown, SnapCandidates& out);

void CollectSnapCandidates(const CKRsVtGrp& group, tagDVT2D p, const uint8_t* layers,
                           int guidesShown, const CKRsVt* inProgress, SnapCandidates& out);

// A group of this many members or more is searched through its snap index
// (CKRsVtGrp::SnapPlacesNear); a smaller one costs less to scan whole
// than the index costs to build after each edit.
inline constexpr int32_t kSnapIndexMinimum = 2048;

// The members a snap within SnapAperture of p may take, as group indices
// in group order: every member, or those the group's snap index finds near
// p. Visiting these in turn finds what visiting every member would.
class SnapMembers {
public:
    SnapMembers(const CKRsVtGrp& group, tagDVT2D p);
    int32_t size() const { return count_; }
    int32_t operator[](int32_t k) const { return indexed_ ? near_[static_cast<size_t>(k)] : k; }

private:
    std::vector<int32_t> near_;
    int32_t count_ = 0;
    bool indexed_ = false;
};

// The search-area factor of the options: 2, 1 or 0.5.
double SnapApertureFactor();

// The midpoint rule of CKRsVtGrp::SnapToMidpoint for its nearest
// candidate: the line's or arc's midpoint, or the circle's nearest
// quadrant point, replaces `snapped` when snapped is p itself or farther
// from p; 0x20 when it did, else 0.
int SnapMidpointOf(const CKRsVt& entity, tagDVT2D p, tagDVT2D& snapped);

// The sweep from `first` to `second` counter-clockwise on the sheet about
// the centre, with a1 the angle of `first` (angles as ScreenAngle gives
// them); ends less than 1e-6 apart in angle make a whole turn.
double SnapArcSweep(tagDVT2D centre, tagDVT2D first, tagDVT2D second, double& a1);
