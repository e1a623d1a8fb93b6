// Pass-through contour passes: the database is left as the vectorizer made
// it until the passes themselves are built.
#include "cr2vlib/vr_map_deseg.h"

void VrMapTopoDeseg(VrDatabaseHandle*, vrRecogParam*) {}

void VrMapTopoDesegPolyline(VrDatabaseHandle*, vrRecogParam*) {}

void VrMapSpatialDeseg(VrDatabaseHandle*, vrRecogParam*) {}
