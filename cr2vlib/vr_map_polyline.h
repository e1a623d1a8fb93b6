// Contour-mode polyline composition: lines and curves that continue one
// another become polylines (V_POLYLINE), cut where the stroke width passes
// from one of the user's line widths to another.
//
//   VrMapTopoDesegPolyline  VrMapBasic, the desegmentation reset, then
//                           vrMapSpatialDesegPolyline
//   VrMapBasic              per object: short links and 4-way junctions
//                           (vr_map_links.h), then chains through shared
//                           junctions, bridged by crossovers where the
//                           members' ends differ
//   vrMapSpatialDesegPolyline
//                           over the database: chains across gaps between
//                           free ends, bridged by connectors
//   vrLoadWidthClasses, snap_val, Adjacent_snap_values
//                           the width classes and where they cut a chain
//   vrComposePolylines, vrTracePolylineChain, vrNextPolylineMember,
//   vrFindPolylineCandidate, vrPolylineCandidateOk, vrPolylineJoinOk,
//   vrCandidateBefore, vrMakePolyline
//                           the composition engine
//   Get_blob_ref_corr_to_entity, vrUnsharePiece
//                           a junction's reference for a record or its piece
//
// A member taken into a polyline is marked and names it as polyline owner
// (a curve too: it keeps its ring link and owner in the link body's place,
// past its own body). A member that is itself a polyline gives its ring to
// the new one and goes; no record keeps naming it.
//
// Module state: the width classes. Not re-entrant.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_geom.h"
#include "cr2vlib/vr_param.h"

#include <cstdint>

constexpr int VR_POLYLINE_MAX_MEMBERS = 100;
constexpr int VR_POLYLINE_MAX_CANDIDATES = 30;
constexpr int VR_WIDTH_CLASS_MAX = 8;
constexpr int VR_CORRESPONDING_REF_ERROR = 63;

inline V_record*& vrPolylineOwnerOf(V_record* r)
{
    return r->link.polylineOwner;
}
inline V_listlink*& vrListLinkOf(V_record* r)
{
    return r->link.listLink;
}

struct VrPolylinePass {
    int seedType;
    uint16_t candidateMask;
};

// One chain being traced. `forward[i]` is 1 when member i is traversed
// from its start to its end.
struct VrPolylineChain {
    V_record* startJunction;
    V_record* endJunction;
    uint16_t width;
    VrPoint start, end;
    int32_t weight; // at most 32767
    int32_t count;
    int32_t firstSideCount;
    V_record* members[VR_POLYLINE_MAX_MEMBERS];
    int forward[VR_POLYLINE_MAX_MEMBERS];
};

void VrMapTopoDesegPolyline(VrDatabaseHandle* handle, vrRecogParam* param);
void VrMapBasic(VrDatabaseHandle* handle, vrRecogParam* param);
void vrMapSpatialDesegPolyline(VrDatabaseHandle* handle, vrRecogParam* param);

// Bytes up to 255, at most VR_WIDTH_CLASS_MAX of them.
void vrLoadWidthClasses(const uint8_t* list);
// The recognition parameters' table (ended by -1) as such a list.
void vrLoadWidthClassesFrom(const vrRecogParam* param);
int snap_val(int width);
int Adjacent_snap_values(const V_record* a, const V_record* b);

void vrComposePolylines(int spatial, int32_t minimumRatio, int32_t turnLimit, int32_t margin,
                        const VrPolylinePass& pass);
void vrTracePolylineChain(V_record* seed, VrPolylineChain* chain, int spatial, int32_t turnLimit,
                          int32_t margin);
// 1 with the next record and whether it runs forward from the junction, 2
// none.
int vrNextPolylineMember(V_record* junction, VrPoint end, VrPoint inward, int spatial,
                         const VrPolylineChain* chain, V_record* last, int32_t turnLimit,
                         int32_t margin, V_record** next, int* forward);
// 1 the best record and whether its start is the near end, 2 no
// candidate, 3 none acceptable, 4 ambiguous.
int vrFindPolylineCandidate(V_record* junction, VrPoint end, int spatial,
                            const VrPolylineChain* chain, V_record* last, int32_t turnLimit,
                            int32_t margin, V_record** best, int* nearIsStart);
int vrPolylineCandidateOk(V_record* last, int lastAtStart, V_record* junction, V_record* candidate,
                          int spatial, int32_t turnLimit, int32_t* score, int* nearIsStart);
int vrPolylineJoinOk(V_record* junction, V_record* last, int lastAtStart, V_record* candidate,
                     int* nearIsStart);
int vrCandidateBefore(const V_record* a, int aNearIsStart, const V_record* b, int bNearIsStart,
                      int32_t x, int32_t y);
int32_t vrMakePolyline(V_record* const* members, int32_t count, const int* forward,
                       const VrPolylineChain* chain, int spatial);

V_record* Get_blob_ref_corr_to_entity(V_record* junction, V_record* record);
void vrUnsharePiece(V_record* junction, V_record* piece, V_record* owner);
