// Arrowhead recognition: a filled arrowhead of a dimension or leader line
// reaches the database as a thick blob with fill records where the shaft
// (and often a short, wide tip line) ends. The pass turns such a blob into
// a triangle: it finds the arrow's axis from the lines at the blob, the
// apex and the rear of the head, builds the triangle, and keeps it only
// when its pixels agree with what the blob and the walked tip lines paint.
//
//   vrCadFindArrowheads      the pass over a handle's database, when the
//                            recognition parameters ask for it
//   vrCadOutlineArrowheads   the same heads given as lines when the
//                            parameters do not ask for triangles
//   vrFindArrowheads         the pass over the current database
//   vrCollectFarNode         admits the far end of the tip to the compared set
//   vrCombineTwoLines        one line or arc fitted to two records' sums
//   vrChooseByWidth, vrChooseByClearWidth, vrChooseByApexDistance
//                            which of two lines is the tip and which the shaft
//   vrLinePerpendicularOrAlong
//                            a link that crosses the axis at a junction
//
// An accepted blob keeps its links; its fill list becomes one fill polygon
// (kind 512) of three vertices: the two rear corners and the apex. Every
// failed test leaves the blob as it was, without a message.
//
// Module state (not re-entrant): the collected list (the records whose
// painted pixels are compared with the triangle: the blob, the tip lines
// walked and possibly the far junction) and one temporary axis record that
// receives the combined fit of two lines. Both live for one pass: the
// temporary record and its sums come from the OGMM heap, the list from the
// toolbox heap, and both are released on every way out, unwinding included.
// Running out of memory is logged at level 6 ("vrFindArrowheads -
// Insufficient memory") and unwinds to the conversion's trap.
//
// The database must be compact (whole-pixel coordinates); arrow points are
// 16-bit image coordinates.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_geom.h"
#include "cr2vlib/vr_param.h"

#include <cstdint>

// Tuning of the recognition.
constexpr int32_t VR_ARROW_MAX_AREA_DIFFERENCE = 2000;       // pixels
constexpr int32_t VR_ARROW_MAX_RELATIVE_DIFFERENCE = 50;     // percent
constexpr int32_t VR_ARROW_MAX_ONE_SIDED_DIFFERENCES = 2000; // pixels, both sides together
constexpr int32_t VR_ARROW_MAX_SHAPE_ERROR = 20;             // percent
constexpr int32_t VR_ARROW_MIN_AREA = 100;                   // triangle pixels, exclusive
constexpr int32_t VR_ARROW_MAX_AREA = 10000;                 // triangle pixels, exclusive
constexpr int32_t VR_ARROW_MAX_BLOB_WEIGHT = 10000;          // blobs this heavy are not examined
constexpr int32_t VR_ARROW_MAX_ROW_SPAN = 200;               // rows of the compared windows
// The residual (1/256 pixel) below which two lines make one line or arc.
constexpr int32_t VR_ARROW_COMBINE_RESIDUAL = 512;

// Work record of one blob.
struct VrArrowContext {
    V_record* blob;
    V_record* axis;  // the tip line's owner, a line itself, or the temporary record
    V_record* shaft; // on the far side of the blob from the apex; may be null
    V_record* tip;   // the line walked from the blob towards the apex; may be null
    V_record* far;   // node or blob at the tip line's far end; may be null
    VrPoint rear;
    VrPoint apex;
    VrPoint corners[2]; // set by a successful corner construction
    int32_t reach;      // blob width / 5
    int32_t shaftReach; // shaft width / 5
    int32_t tipLength;  // accumulated along the tip, whole pixels
    int slim;           // the blob's fill is a slim polygon or disc
};

// The pass as the desegmentation driver runs it: nothing unless
// `findArrowheads` is set; otherwise marks the handle (first post-processing
// flag) and runs the recognition over all its objects, with the handle's
// first object current. The previous current database and object are back
// on every way out.
void vrCadFindArrowheads(VrDatabaseHandle* handle, const vrRecogParam* param);

// The pass as the drawing mode runs it when `findArrowheads` is clear (the
// image layer's conversions): every head at a line's end or between two
// lines that the recognition would turn into a triangle keeps its fill,
// and its ink is given as lines instead, as the pen drew it: the shaft (or
// its tip line) runs on to the apex, and the head's two sides run from the
// apex to the rear corners, half a stroke inside the ink, each a line of
// its own between two new free ends. A tip line that the thinning ended
// inside the head's narrowing point goes on to where the ink's half width
// has shrunk to the pen's. The handle's flags are not touched; the previous
// current database and object are back on every way out.
void vrCadOutlineArrowheads(VrDatabaseHandle* handle, const vrRecogParam* param);

// Every unmarked blob of the current database lighter than 10000 pixels
// with a fill record.
void vrFindArrowheads();

// Appends the context's far reference to the collected list when it is a
// junction with at most one link, or whose every link is already collected.
// 1 when appended. Only inside the pass.
int vrCollectFarNode(VrArrowContext* context);

// The temporary record `temp` (with a regres block) receives the sums of
// `a` and `b` and becomes a V_LINE with their line fit, or a V_ARC with
// their circle fit, whichever is below 512 and better; `residual` is its
// residual. 0 (residual 32767) when neither fits or a record has no sums.
// `a` may be `temp` itself.
int vrCombineTwoLines(const V_record* a, const V_record* b, V_record* temp, int32_t* residual);

// Choosers: 1 with `tip` and `shaft` set, 0 when undecided.
// By width (tenths): a line half as wide again as the other is the tip;
// below that the wider one only when it is also the shorter and stubby
// (length × 5 / width at most 4). Equal widths decide nothing.
int vrChooseByWidth(V_record* a, V_record* b, V_record** tip, V_record** shaft);
// Only the half-as-wide-again rule.
int vrChooseByClearWidth(V_record* a, V_record* b, V_record** tip, V_record** shaft);
// The line whose end at the blob is clearly nearer (1.5 times in squared
// distance) to the apex candidate is the tip.
int vrChooseByApexDistance(V_record* a, V_record* b, const V_record* blob, VrPoint apex,
                           V_record** tip, V_record** shaft);
// A line more than 80° from the axis, or an arc whose centre lies within
// 10° of the axis direction seen from `at`.
int vrLinePerpendicularOrAlong(const V_record* link, const V_record* axis, VrPoint at);
