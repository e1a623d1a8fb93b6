// Pinholes: white pixels enclosed in a stroke that are smaller than the
// stroke around them are ink.
//
//   vrFillSmallHoles   fills the small holes of an object's rows of runs
//   vrFillFrameHoles   the same on a frame, before its distance transform
//
// A ragged edge that closes over a white pixel, or a speck of white inside
// a stroke, would otherwise be traced as a tiny loop around it: a ring of
// a pixel or two that becomes a circle and breaks the stroke in two.
//
// Method: the white gaps between the runs of a row are joined with the
// gaps of the rows above and below that share a column (white is
// 4-connected, as black is 8-connected); a group that reaches a column
// outside a neighbour row's runs, or the first or last row, is open. A
// closed group (a hole) is filled when its larger side is at most two
// pixels, or at most half the thinnest ink around it: of the black runs
// left and right of it in its middle row and from a pixel of that row up,
// down and along the four diagonals, the shortest (a line leaving a ring
// lengthens only its own side). So the pinholes a ragged edge leaves are
// filled, and so is the hole of a ring whose pen is twice as wide as the
// hole, which looks like a dot; a small square or circle whose hole is
// wider than half its pen, or the quarters of a ring that lines cross,
// stay open.
//
// Cost: linear in the number of runs, with a union-find over the gaps.
#pragma once

#include "cr2vlib/vr_raster_frame.h"

#include <cstdint>
#include <vector>

struct VrSpan {
    uint16_t first, last; // inclusive
};

// rows[r]: the runs of row r, left to right, not touching. Returns the
// number of pixels filled.
int32_t vrFillSmallHoles(std::vector<std::vector<VrSpan>>& rows);

// The frame's rows are rewritten in place where holes were filled (a row
// only loses slices); its pixel count grows by the pixels filled.
void vrFillFrameHoles(VrFrame* frame);
