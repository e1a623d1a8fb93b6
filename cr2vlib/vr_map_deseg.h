// Contour-mode desegmentation and polyline composition, the passes the
// contour entry runs over the vectorized database.
//
//   VrMapTopoDeseg          per object, spurs (a line to a free end from a
//                           junction of three or more links, no longer
//                           than its stroke is wide) go, and line
//                           pieces that share junctions become joined lines
//   VrMapTopoDesegPolyline  records that continue one another become
//                           polylines, per object and then across gaps
//   VrMapSpatialDeseg       once over the database, line pieces across gaps
//   VrMapNewObjectScope     a fresh first object and the end-point quadtree
//                           of a database-wide pass
//
// The desegmentation reset, Combine_recs and vrRemoveCombinedRecords, which
// these passes share with the drawing mode, are in vr_deseg_reset.h; the
// polyline composition in vr_map_polyline.h.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_param.h"

struct VrQuadtree;

// Slots of VrDatabaseHandle::contourPasses, one per pass.
constexpr int VR_MAP_PASS_POLYLINE = 0;
constexpr int VR_MAP_PASS_SPATIAL_DESEG = 1;
constexpr int VR_MAP_PASS_BASIC = 2;
constexpr int VR_MAP_PASS_SPATIAL_POLYLINE = 3;
constexpr int VR_MAP_PASS_TOPO_DESEG = 4;

void VrMapTopoDeseg(VrDatabaseHandle* handle, vrRecogParam* param);
void VrMapTopoDesegPolyline(VrDatabaseHandle* handle, vrRecogParam* param);
void VrMapSpatialDeseg(VrDatabaseHandle* handle, vrRecogParam* param);

// For the scope of a database-wide pass the handle's first object is the
// current database, and a new object put at the head of its chain is the
// current object, so that new records land in it; the end-point quadtree
// over the handle's window (unmarked records of types 1-5 and 7-9) is the
// current tree. On every way out, an unwinding fatal error included, the
// tree is freed, the new object goes again when it stayed empty, and the
// previous database, object and tree are back.
class VrMapNewObjectScope {
public:
    explicit VrMapNewObjectScope(VrDatabaseHandle* handle);
    ~VrMapNewObjectScope();
    VrMapNewObjectScope(const VrMapNewObjectScope&) = delete;
    VrMapNewObjectScope& operator=(const VrMapNewObjectScope&) = delete;

private:
    void restore();

    VrDatabaseHandle* handle_;
    V_record* savedDatabase_;
    V_record* savedObject_;
    VrQuadtree* previousTree_;
    V_record* fresh_ = nullptr;
    VrQuadtree* tree_ = nullptr;
};
