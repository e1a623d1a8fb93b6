// Distance transform: every black pixel of a frame gets its chamfer
// distance, in tenths of a pixel, to the nearest white pixel.
//
//   VrDistTransform   fills the value list of every slice of a frame
//
// Method: the two-pass 3 x 3 chamfer with weights 10 (row or column step)
// and 14 (diagonal step). The forward pass runs rows top to bottom, pixels
// left to right, taking the smallest of upper-left + 14, upper + 10,
// upper-right + 14 and left + 10; the backward pass runs bottom to top,
// right to left, with the mirrored neighbours and keeps the smaller of its
// result and the forward one. Everything outside the slices, and outside
// the frame, is white (0), so a black pixel gets 10 or 14 at least.
//
// Both passes stay on the run-length rows: the neighbour row is read from a
// dense row of distances over the columns the frame's slices cover (from
// the OGMM pool for the call), written as its own row's values are made and
// cleared once it has served, and each neighbour value is read once and
// carried from pixel to pixel, so a pass is linear in pixels + slices.
//
// Distances above 32767 (more than about 3,270 pixels from white) cannot
// be held beside the mark bit of the later stages and are clamped there.
//
// Failure: running out of memory frees the whole frame (vrFreeFrame) and
// fails the stage with "VrDistTransform - Insufficient memory".
#pragma once

#include "cr2vlib/vr_raster_frame.h"

VrFrame* VrDistTransform(VrFrame* frame);
