// Contour-mode conversion driver: the drawing-mode driver's grabbing,
// object search and frame stages (vr_driver.h) with the contour vectorizer
// as the last stage. The handles carry mode 2 and the contour flag; a
// grabbed-objects record's frame is not converted.
//
//   vrMapR2v         picture -> handle pair (normal objects, small objects)
//   vrMapR2vObject   grabbed objects -> one handle; frees the record
//
// The work state is the drawing driver's: after a failure the entry's trap
// frees it with vrCadFreeWorkState. Running out of memory for the pair or a
// handle logs "vrMapR2v - Insuffient memory" at the fatal level.
#pragma once

#include "cr2vlib/vr_driver.h"

// Null when the picture holds no black object. The adapter is called with
// (done, total) in pixels after each object.
[[nodiscard]] VrDatabasePair* vrMapR2v(TPicture* picture, vrRecogParam* param,
                                       VrProgressAdapter progress);
[[nodiscard]] VrDatabaseHandle* vrMapR2vObject(VrGrabbedObjects* record, vrRecogParam* param,
                                               VrProgressAdapter progress);
