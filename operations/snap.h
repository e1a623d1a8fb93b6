// Object snapping: moves a sheet point onto a characteristic point of a
// nearby vector entity of a group and says which kind of point it found.
//
//   SnapPoint             the full snap of the operations
//   SnapPointOnElement    the reduced snap: an intersection or a point held
//                         on the nearest element
//   SnapToKeyPoints       end points and vertices
//   SnapToIntersection    crossings of the candidates, pair by pair
//   (CKRsVtGrp::SnapToMidpoint, entities/group.h: midpoints)
//
// Point-mode mask and snap kinds (one bit each): 0x01 free point, 0x02 end
// point, 0x04 intersection, 0x08 vertex, 0x10 point on element, 0x20
// midpoint; a result of 0 means nothing was found and the point is refused.
//
// Order of preference of SnapPoint: the nearest end point or vertex of all
// entities; an intersection only when strictly nearer than that; a
// midpoint only when strictly nearer than what was found so far; then the
// projection on the nearest element; then the free point.
//
// Every snap looks within its aperture (entities/group/group_snap.h): the pick
// tolerance the caller passes, in sheet millimetres, times the search-area
// factor. The tolerance is the caller's value and is never changed; only
// SnapAperture keeps the last radius. The end-point search visits every
// entity once; the candidate scan costs one box test per entity, and only
// the few candidates inside the aperture are intersected pairwise.
#pragma once

#include <cstdint>
#include <vector>

#include "entities/group/group_snap.h"
#include "geometry/dvt2d.h"

class CKRsVt;
class CKRsVtGrp;

namespace snap_kind {
inline constexpr uint32_t kFree = 0x01;
inline constexpr uint32_t kEnd = 0x02;
inline constexpr uint32_t kIntersection = 0x04;
inline constexpr uint32_t kVertex = 0x08;
inline constexpr uint32_t kOnElement = 0x10;
inline constexpr uint32_t kMidpoint = 0x20;
} // namespace snap_kind

// The full snap: 0, 1, 2, 4, 8, 0x10 or 0x20. `snapped` is always written;
// it is p for 0 and 1. A mask of 0 or 1 is returned as it is, without a
// search; no layer table gives 0. The entity in progress (may be null) is
// one the operation is building and has not appended; it takes part as
// the first candidate, and only when the mask asks for intersections.
int SnapPoint(const CKRsVtGrp& group, uint32_t mask, tagDVT2D p, tagDVT2D& snapped,
              const uint8_t* layers, int guidesShown, const CKRsVt* inProgress,
              double pickTolerance);

// 0, 4 or 0x10. A mask of 0, or one with the free-point or on-element bit,
// asks for the point on the element; one with only the intersection bit
// among those for an intersection; any other mask gives 0 at once. The
// point on the element is held within it: a line's projection stops at
// its ends, an arc's and an elliptic arc's at the nearer end.
int SnapPointOnElement(const CKRsVtGrp& group, uint32_t mask, tagDVT2D p, tagDVT2D& snapped,
                       const uint8_t* layers, int guidesShown, double pickTolerance);

// The nearest key point (kind 2) or vertex (kind 8) within SnapAperture
// over the entity in progress (may be null) and the group's first `count`
// members on shown layers, construction lines excepted. Within one entity
// a vertex wins a tie with a key point; between entities the later one
// wins a tie. dist2 is the squared distance found, kSnapFar with none.
int SnapToKeyPoints(const CKRsVtGrp& group, int32_t count, const CKRsVt* inProgress, uint32_t mask,
                    const uint8_t* layers, tagDVT2D p, tagDVT2D& out, double& dist2);

// The crossing nearest p of any two candidates, each within SnapAperture
// of p: 1 with it in `out` and its squared distance in dist2, else 0 (dist2
// then kSnapFar). A polyline takes part with its segment nearest p.
int SnapToIntersection(const CKRsVtGrp& group, const SnapCandidates& candidates, tagDVT2D p,
                       tagDVT2D& out, double& dist2, const CKRsVt* inProgress);
