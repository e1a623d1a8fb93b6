// Straight line picking: finds the scanned straight line that two picked
// points indicate and copies exactly its pixels into another picture.
//
//   SelectLineTPicture  the pick on tiled pictures: mask, cut out, trace, paint
//   TraceLinePPicture   the trace on run pictures, for a near-vertical line
//   LinePickMask        the parallelogram searched around the picked segment
//
// The neighbourhood searched is the picked segment lengthened by 30 pixels
// at both ends and widened to 30 pixels on each side. A line nearer to
// horizontal is traced in the picture mirrored about its diagonal, so that
// the tool kit of run_trace_fit.h always sees one run of the line a row.
//
// Kinds: 0 the ends are the first and last traced rows between the picks
// (short end pieces dropped); 1 the pieces touching the picks' rows are
// dropped and each end is carried on through adjoining rejected material;
// 2 the pieces touching the picks' rows are dropped and the ends are taken
// from the rejected material there. close 1 closes one-pixel gaps (3 x 3
// dilation then erosion) before tracing. Tolerance, in columns beside the
// picked line that a run may lie and still seed the trace: 0 stands for 7,
// 1 to 3 for 3.
//
// The reported end points are ordered along the tracing direction (smaller
// row first for a steep line, smaller column first for a flat one) and
// pulled in by half the line width; the width is measured across the
// stroke (the traced pixels' mean run width times the cosine of the slant),
// rounded to whole pixels.
#pragma once

#include "raster/picture/run_picture.h"
#include "raster/picture/tpicture.h"

#include <cstdint>

constexpr int32_t LINE_PICK_BAND = 30;

struct LinePickMask {
    int32_t corners[4][2]; // (x, y) in the order they are filled
    int32_t x0, y0;        // unclipped box corner
    int32_t width, height; // unclipped box size
    int32_t mirror;        // 1 when the line is nearer to horizontal
};

// 0 when the two points are the same.
[[nodiscard]] int ComputeLinePickMask(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                      LinePickMask* mask);

// Output is expected white and is overwritten. Results: 1 with the ends and
// the width, or 0 with the output cleared (the outputs are then 0).
[[nodiscard]] int SelectLineTPicture(TPicture* source, TPicture* output, int32_t x1, int32_t y1,
                                     int32_t x2, int32_t y2, int32_t kind, int32_t close,
                                     int32_t tolerance, int32_t* sx, int32_t* sy, int32_t* ex,
                                     int32_t* ey, int16_t* width);

// On box-relative, mirrored coordinates. ends receives (start column, start
// row, end column, end row).
[[nodiscard]] int TraceLinePPicture(PPicture* source, PPicture* work, PPicture* result, int32_t x1,
                                    int32_t y1, int32_t x2, int32_t y2, int32_t band,
                                    int32_t tolerance, int32_t kind, int32_t close, int32_t ends[4],
                                    int16_t* width);
