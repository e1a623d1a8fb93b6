// Contour-mode conversion entry and the map parameter set.
//
//   rastMapR2v              a picture -> lines and polylines through a callback
//   set_mapparam_val, set_mapparam_bol, set_mapparam_widths, set_mapparam_units
//   get_mapparam, get_mapparam_widths
//                           the process-wide map parameter set
//   mapparam_convert        its lengths in whole pixels, once per run
//   mapparam_to_pixels      one length in the units of a letter -> pixels
//   rastMapSortWidths       pixel line widths -> ascending classes, then -1
//   rastMapReportPolyline   one polyline record through the callback
//
// The entry runs under the conversion trap (vr_error.h): the contour driver
// (vr_map_driver.h), then on the first database small-loop removal, the
// contour desegmentation and polyline passes, junction processing and the
// consistency check (progress 91, 93, 94, 95, 97), and the read-out: lines
// (98), curves (99) and polylines (100). A fatal error frees what was built
// and gives 24, or 27 when memory ran out; results already handed over
// stay with the caller.
//
// Result protocol: kind 1 line, five 32-bit integers (start x, start y,
// end x, end y in 1/1024 pixel, full stroke width in 1/1024 pixel); kind 5
// polyline, doubles (width in 1/1024 pixel, point count N, then N points x,
// y in pixels). A curve's points are its chain entries in whole pixels; a
// polyline's first point is its start in whole pixels (truncated), then
// each member's far end with fractions kept, or a curve member's chain
// entries after its first in the order it is traversed. In a run, no
// result has a segment of no length: a point repeating the one before it
// goes, a line or polyline of no length is not reported, and each curve
// and polyline is thinned (Douglas and Peucker) to half the smoothing but
// at least 2.5 pixels (a ragged edge's wobble), its ends kept. `data` is
// valid only during the call.
//
// Map parameter set: values 0-7 and line widths in the units of the
// letter (I inches, M millimetres, P pixels), values 2 and 6 whole numbers
// taken unconverted, switches 2-5 kept only. The first read after a run
// has stored its values converts the set with the resolution that read
// gives. Illegal ids and letters are severe warnings, which end a run with
// status 24.
//
// Not re-entrant: the parameter set, the last progress value and the
// driver's work state are module globals.
#pragma once

#include "cr2vlib/vr_db_record.h"

#include <cstdint>

struct TPicture;

constexpr int32_t R2V_KIND_POLYLINE = 5;
constexpr int R2V_MAP_WIDTHS = 8;
constexpr int R2V_MAP_PARAMS = 8;

using RastMapResultCallback = void (*)(int32_t kind, const void* data);

[[nodiscard]] int rastMapR2v(TPicture* picture, double maxLineWidth, const double* widths,
                             double smoothing, int32_t composeSegments, int32_t layerFill,
                             int32_t textString, double textOption, char units,
                             RastMapResultCallback callback);

void set_mapparam_val(int32_t id, double value);
void set_mapparam_bol(int32_t id, int32_t value);
void set_mapparam_widths(const double* widths);
void set_mapparam_units(char letter);
int32_t get_mapparam(int32_t id, double resolution);
// The 9-slot pixel width array.
int32_t* get_mapparam_widths(int32_t id, double resolution);
void mapparam_convert();
int32_t mapparam_to_pixels(double value, char letter);

// Sorts the 8 pixel widths into distinct ascending values followed by -1,
// written over the array's first slots; later slots keep what they held.
void rastMapSortWidths(int32_t widths[R2V_MAP_WIDTHS + 1]);

// Reports the polyline as kind 5, then releases its ring and its
// connector members. Members are marked as traversed forward (bit 0 of
// the type word) or backward.
void rastMapReportPolyline(V_record* polyline, RastMapResultCallback callback);
