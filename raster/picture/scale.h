// Scaling: a picture, or a window of it, to another size.
//
//   ScaleTPicture            new picture scaled by a vertical and a
//                            horizontal factor (target size / source size)
//   ScaleTPictureWindow      a window of a picture scaled to R x C target
//                            pixels and handed out row by row, as slines or
//                            as words, through caller callbacks
//   DisplayTPictureAsLines   the window's target rows as line segments
//   EmitLineDrawRow          its sline callback
//   BuildByteShrinkTables    per source byte: where its pixels land
//   FreeScaleBuffers         releases the scratch buffers
//   BitmapStringWords        32-bit words that hold n bits
//
// Reducing keeps every black pixel: a target pixel is the OR of all the
// source pixels that map onto it (source column x goes to target column
// floor(x f), f = target pixels per source pixel; target row i ORs source
// rows trunc(i r) .. trunc(i r + r), r = source rows per target row).
// Enlarging replicates: source row floor(i / s) gives target row i, and a
// run [b, e) becomes [floor(b s), floor(e s)).
//
// Rows are handled as words or run lists, never pixel by pixel; there is no
// width limit (positions are computed in 64-bit or double arithmetic and the
// shrink tables are sized to the row). The scratch buffers come from the
// toolbox heap and are module state: the scaling calls are not reentrant.
#pragma once

#include "raster/picture/tpicture.h"

#include <cstdint>

constexpr uint32_t BitmapStringWords(uint32_t n)
{
    return n / 32 + (n % 32 != 0);
}

// Row callbacks of ScaleTPictureWindow. The sline callback is called once
// the row is in the current sline buffer and returns the buffer for the
// next row; the word callback is called once the row is ORed into the
// current word buffer, gets the row's own words too, and returns the next
// word buffer. Null from either stops the scaling (result 0).
using ScaleSlineCallback = int32_t* (*)(void* context);
using ScaleWordCallback = uint32_t* (*)(void* context, const uint32_t* rowWords, int32_t count);
// One black run of a target row: first and last column (inclusive), row.
using LineSegmentCallback = void (*)(int32_t start, int32_t end, int32_t row);

TPicture* ScaleTPicture(TPicture* picture, double sy, double sx, int32_t keep);

// The window y0, x0, y1, x1 is in source pixels and must lie inside the
// picture; target columns start at column a (0 .. 31 for word delivery).
int ScaleTPictureWindow(const TPicture* picture, void* context, int32_t* slineBuffer,
                        ScaleSlineCallback slineCallback, uint32_t* wordBuffer,
                        ScaleWordCallback wordCallback, int32_t startRow, int32_t a, int32_t R,
                        int32_t C, double y0, double x0, double y1, double x1);

int DisplayTPictureAsLines(const TPicture* picture, LineSegmentCallback segmentCallback,
                           int32_t firstRow, int32_t a, int32_t R, int32_t C, double y0,
                           double x0, double y1, double x1);
int32_t* EmitLineDrawRow(void* context);

// Fills the shrink tables for source rows of `sourceColumns` pixels reduced
// by f target pixels per source pixel (f < 1) onto `targetColumns`; 1, or 0
// with rast error 1.
int BuildByteShrinkTables(uint32_t sourceColumns, double f, uint32_t targetColumns);
void FreeScaleBuffers();
