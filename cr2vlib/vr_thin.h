// Thinning: removes centre pixels (positive values) of a frame until every
// line is one pixel thick, keeping the set's 8-connectivity, its end points
// and the values of the pixels that stay.
//
//   VrThinning         thins a frame in place
//   vrCrossingNumber   8-connected groups among eight neighbour values
//   vrThinCleanRow     turns a row's removal marks into 0 and drops value
//                      lists left without a centre pixel
//
// Method: sequential thinning with deferred deletion (Hilditch). A pass
// walks rows top to bottom, pixels left to right; a centre pixel is marked
// for removal (its value negated) unless it is an inner pixel (E, N, W and
// S present), an end point or isolated (fewer than two neighbours), has
// only marked neighbours, has a crossing number other than 1, or would
// stop being simple if its marked or empty N, or W, were gone. A marked
// pixel still counts as present, and marks become 0 one row late, so
// two-pixel-thick lines lose one side, not both. Passes repeat until one
// removes nothing.
//
// The rules read only whether each neighbour is present and positive, so
// a table of those 65,536 cases decides, and after the first pass a row is
// thinned again only where the last pass marked pixels in it or beside it,
// or this pass in the row above: elsewhere every pixel sees what it saw
// and stays. Work rows: the rows above, at and below the one being thinned,
// as dense rows of each pixel's presence and sign over the columns the
// frame's slices cover (one more each side, and room to read eight at a
// time), so the table index of eight pixels is a few shifts; each row is
// written once a pass and cleared once, with the row flags from the OGMM
// pool for the call; a pixel already gone costs one test. Running out
// fails the stage with "VrThinning - Insufficient memory"; the frame is
// left to the caller.
#pragma once

#include "cr2vlib/vr_raster_frame.h"

// Neighbour order: E, NE, N, NW, W, SW, S, SE; present = non-zero.
int32_t vrCrossingNumber(const int32_t neighbours[8]);
VrFrame* VrThinning(VrFrame* frame);
void vrThinCleanRow(VrFrameRow* row);
