// Lines and circles moved onto the middle of their strokes, as measured
// across the strokes in the picture.
//
//   r2vRecentreOnStrokes   the reported lines and circles of a handle whose
//                          records are in 1/1024 pixel
//   r2vPictureOfObjects    the ink of grabbed objects as a picture of their
//                          box, for the conversion of objects (the caller
//                          frees it)
//
// The measures named k... are the constants of the .cpp, in pixels unless
// told there.
//
// The centre pixels the records were fitted to lie on the stroke's middle
// only for strokes an odd number of pixels wide: of the two middle rows of
// an even width the upper (of two middle columns the left) is taken, half
// a pixel off, and a slanted stroke's chamfer ridge leans by a fraction of
// a pixel too. So each line is measured across its stroke at up to
// kLinePlaces places (one a pixel) away from its ends (spread by the golden ratio, so as not to
// alias with a slanted stroke's staircase): from the line outwards to
// where the ray leaves the black pixels, each a whole square, found
// exactly by walking the squares it crosses. Over the places whose
// thickness is ordinary (within kOrdinary of the median: no crossing,
// junction dot, bump or nick) the middles' least-squares line gives the
// offsets at the line's two ends, which move it sideways and turn it,
// unless angle snapping made it exactly axial (then their mean moves it).
// An end that other lines share moves to where the moved lines meet
// (least squares over their normals), so what met still meets; an end an
// arc shares stays where it is, but for a side between two fillets (see
// kSideLeastWidths), whose ends move with it and take the arcs' ends
// along. A circle is measured across its ring at
// kPlaces angles and its centre and radius take the least-squares fit of the
// offsets; but a circle whose ring is no circle (a small square traced as
// one closed loop) is replaced by the lines of its sides (see
// replaceByPolygon). Offsets of more than kLargestMove, or with too few
// places measured (half of those asked, or of ordinary thickness; a
// quarter of ordinary thickness on a line measured at kManyPlaces places
// or more,
// whose ragged edges make many places unordinary), are left alone.
//
// Coordinates are the records' own: column and row of the pixel's centre.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_driver.h"
#include "r2vtool/r2v_ink.h"

struct TPicture;

void r2vRecentreOnStrokes(VrDatabaseHandle* handle, const R2vInk& ink);
// A picture of the objects' box, or null; `ink` names it with its place.
[[nodiscard]] TPicture* r2vPictureOfObjects(const VrGrabbedObjects* record, R2vInk& ink);
