// Contour-mode desegmentation and polyline composition, the passes the
// contour entry runs over the vectorized database.
//
//   VrMapTopoDeseg          per object, line pieces that share junctions
//                           become joined lines
//   VrMapTopoDesegPolyline  records that continue one another become
//                           polylines, per object and then across gaps
//   VrMapSpatialDeseg       once over the database, line pieces across gaps
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_param.h"

void VrMapTopoDeseg(VrDatabaseHandle* handle, vrRecogParam* param);
void VrMapTopoDesegPolyline(VrDatabaseHandle* handle, vrRecogParam* param);
void VrMapSpatialDeseg(VrDatabaseHandle* handle, vrRecogParam* param);
