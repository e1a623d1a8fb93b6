// Segment selection: picks one stroke of a scanned line drawing at a
// clicked point (the conventions of rectangle_fill.h hold).
//
//   SelectSegmentTPicture  traces the stroke at a point and ORs its pixels
//                          into a destination of the source's size
//
// The window x0, y0, x1, y1 bounds the trace: columns x0 .. x1 and rows
// y0 .. y1 - 1 are traced (a stroke running through the whole window is
// selected on rows y0 .. y1 - 1); a point on column x1 or row y1 is inside.
// W, the working size, is the smallest of the vertical resolution, x1 - x0
// and y1 - y0; a branch is long from T = min(W / 2, resolution / 10) rows
// on (30 at 300 dpi).
//
// Method. The start pixel is the black pixel nearest the point (in
// |row| + |column|) within W / 4 rows and 3 W / 4 columns. A tracker follows
// the stroke row by row, taking on each row the run that touches the run
// before, and paints what it passes. A main tracker walks the rows of the
// source; a cross tracker walks its columns (its rows are source columns,
// its columns source rows) within a W x W window that it moves along the
// stroke. Strokes are traced by the kind of tracker that sees them narrow,
// and a tracker hands over to the other kind where its run suddenly widens
// (a corner), provided the new direction does not also go on backwards
// (a crossing). Where runs merge or split, short look-ahead traces count
// the branches that reach T: with more than one long branch the segment
// ends there; with exactly one the trace goes through and takes the short
// side branches along. A trace also stops where it meets pixels already
// painted, so a closed loop is traced once.
//
// Cross trackers paint into a picture of their own, ORed into the
// destination at the end; look-aheads paint into scratch pictures that are
// kept for the call, so a look-ahead stops where an earlier one went.
//
// Working memory comes from the toolbox heap and is freed before the call
// returns. Not re-entrant.
#pragma once

#include "raster/picture/tpicture.h"

#include <cstdint>

// 1 when the segment was traced and painted; 0 for a point outside the
// window, no black pixel near it, or memory running out (the destination
// then keeps what was painted). A destination that records undo is refused
// with error 3: the painting records none.
[[nodiscard]] int SelectSegmentTPicture(const TPicture* source, TPicture* destination, int32_t x0,
                                        int32_t y0, int32_t x1, int32_t y1, int32_t x, int32_t y);
