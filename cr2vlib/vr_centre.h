// Centre location and connection: marks the pixels of a frame that lie on
// the centre line of its strokes, then joins the marks so that the set is
// connected, ready for thinning.
//
//   vrInitCenterTable   writes the centre table (821 words) into a work area
//   VrCenterLocate      sets the centre mark (bit 15) on centre pixels
//   vrConnect           marks more pixels uphill, then keeps distances only
//                       at marked pixels and drops lists without any
//
// Centre location judges each pixel only by how its eight neighbours'
// distances compare with its own: the order pattern F = sum of digit x
// weight, digit 0 smaller, 1 equal, 2 larger, weights E 1, NE 3, N 9,
// NW 27, W 81, SW 243, S 729, SE 2187, looked up in a 6561-bit table built
// from a rule on the runs of not-smaller neighbours around the ring (see
// vr_centre.cpp). 5398 patterns are centres.
//
// Connection walks down (rows top to bottom, left to right) and then up
// (the mirror image): a marked pixel below its highest neighbour marks the
// neighbours holding that height, preferring W (E going up), then S (N),
// then E (W), then the diagonals, so every mark is joined uphill. A lone
// border pixel (value 10, no marked neighbour) loses its mark going down.
//
// Both read the rows above, at and below from three dense rows of values
// over the columns the frame's slices cover (from the OGMM pool for the
// call), each row written once when it comes into reach and cleared once
// when it leaves. Centre location takes the patterns of eight pixels at
// once; connection keeps the marks in the dense rows while their rows are
// in reach (it marks the neighbours it reads) and writes them back as the
// rows leave. Running out of memory fails the stage
// ("VrCenterLocate - Insufficient memory" for the table,
// "vrCenterLocate - Insufficient memory" and "vrConnect - Insufficient
// memory" for the dense rows); the frame is left to the caller.
#pragma once

#include "cr2vlib/vr_raster_frame.h"

constexpr int32_t VR_CENTER_TABLE_WORDS = 821;
constexpr uint16_t VR_CENTRE_MARK = 0x8000;

uint16_t* vrInitCenterTable(uint16_t* work);
VrFrame* VrCenterLocate(VrFrame* frame);
VrFrame* vrConnect(VrFrame* frame);
