// Drawing-mode conversion entry points and the result protocol.
//
//   rastCadR2v            a picture -> results through a callback
//   rastCadR2vObject      one framed object (the page cleaning's skew
//                         measurement) -> results
//   vrSetProgressFunc     progress of the conversion entries, in percent
//   r2vAlignmentSnapping  promotion or owner reduction, conversion to
//                         1/1024 pixel, angle and grid snapping, junctions
//   r2vReadOut            the database through the callback
//   r2vReportedWidth      a record's width as the callback reports it
//   r2vSetPassObserver    a hook called after each pass, for tests
//
// Both entries run one fixed sequence under the conversion trap: the
// driver, the passes after it (progress 91 .. 97), the alignment snapping,
// then the passes that measure the results against the ink (stroke pieces
// tidied, lines and circles recentred, short dashes and filled dots
// found; 99) and the
// read-out (100), then everything is freed. A fatal error
// anywhere frees what was built and gives 24, or 27 when memory ran out;
// results already handed over stay with the caller.
//
// Result protocol: kind 1 line (start x, start y, end x, end y, width),
// 2 arc (centre x, centre y, radius, start x, start y, end x, end y,
// width), 3 circle (centre x, centre y, radius, width), 4 filled triangle
// (three vertices); 16 is added for a dashed record (`snapMark` set), 256
// for a line with regularly spaced parallels (`alignCount` set).
// Coordinates are in 1/1024 pixel (column, row; a whole value is a
// pixel's centre), widths are full stroke
// widths in 1/1024 pixel. `data` belongs to the entry and is valid only
// during the call; records hidden by promotion (`snapMark` 255) and marked
// records are not reported.
//
// Not re-entrant: the entries share the driver's work state and the
// database module's state.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_driver.h"
#include "raster/picture/rast_geometry.h"

#include <cstdint>

struct TPicture;

constexpr int32_t R2V_KIND_LINE = 1;
constexpr int32_t R2V_KIND_ARC = 2;
constexpr int32_t R2V_KIND_CIRCLE = 3;
constexpr int32_t R2V_KIND_TRIANGLE = 4;
constexpr int32_t R2V_FLAG_DASHED = 16;
constexpr int32_t R2V_FLAG_REGULAR = 256;

// `record` is null for kind 4.
using R2vResultCallback = void (*)(int32_t kind, const int32_t* data, V_record* record);

// The switches the raster command layer passes through.
struct R2vConvertOptions {
    double orthoTolerance;
    int32_t orthoUseWidth;
    double gridTolerance;
    int32_t gridUseWidth;
    int32_t composedSegments;
    int32_t promoteAlignments;
    gPgon* rectifyInfo; // its vertices are the alignment list; may be null
    int32_t arrowheads;
    int32_t gridEstimate;
    int32_t promotion;
    int32_t joinDistance; // used as a 16-bit value
};

[[nodiscard]] int rastCadR2v(TPicture* picture, double orthoTolerance, int32_t orthoUseWidth,
                             double gridTolerance, int32_t gridUseWidth, int32_t composedSegments,
                             int32_t promoteAlignments, R2vResultCallback callback,
                             gPgon* rectifyInfo, int32_t arrowheads, int32_t gridEstimate,
                             int32_t promotion, int32_t joinDistance);
// Takes the record over and frees it.
[[nodiscard]] int rastCadR2vObject(VrGrabbedObjects* objects, double orthoTolerance,
                                   int32_t orthoUseWidth, double gridTolerance,
                                   int32_t gridUseWidth, int32_t composedSegments,
                                   int32_t promoteAlignments, R2vResultCallback callback,
                                   gPgon* rectifyInfo, int32_t arrowheads, int32_t gridEstimate,
                                   int32_t promotion, int32_t joinDistance, double resolution);

void vrSetProgressFunc(VrPercentProgress progress);
VrPercentProgress vrProgressFunc();

// Called after each pass of the sequence with the pass's name and the
// handle whose database it changed: "driver", "small loops",
// "desegmentation", "fillets", "arrowheads", "spatial desegmentation",
// "promotion" or "owner reduction", "extended", "snapping", "corner arcs",
// "junctions", "composed segments"; the contour entry's "driver", "small
// loops", "desegmentation", "polylines", "spatial desegmentation",
// "junctions". The observer must leave the current database and object as
// it found them. Null (the default) calls nothing.
using R2vPassObserver = void (*)(const char* passName, VrDatabaseHandle* handle);
void r2vSetPassObserver(R2vPassObserver observer);
// Calls the installed observer; the contour entry names its own passes.
void r2vObservePass(const char* passName, VrDatabaseHandle* handle);

void r2vAlignmentSnapping(VrDatabaseHandle* handle, const R2vConvertOptions& options,
                          int junctions);
void r2vReadOut(VrDatabaseHandle* handle, R2vResultCallback callback);
int32_t r2vReportedWidth(uint16_t width);
