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
// source pixels that map onto it. Across, source byte k (pixels 8k .. 8k + 7)
// covers the target interval [h, h + g), g = 8 x (target pixels per source
// pixel), and is reduced to r = trunc(h + g) - trunc(h) bits (at least one),
// bit j the OR of its pixels floor(8j / r) .. floor(8(j + 1) / r) - 1, which
// land on target pixels trunc(h + g) - r .. trunc(h + g) - 1. Down, target
// row i ORs source rows trunc(i r) .. trunc(i r + r), r = source rows per
// target row. Enlarging replicates: target row i repeats source row
// trunc(i r), and a run [b, e) becomes [b F / 32768, e F / 32768) with
// F = trunc(32768 x factor) (a window: [round(a + (b - x0) A),
// round(a + (e - x0) A)), A = 1 / step, with trunc(x0) for x0 where
// several source rows were combined).
//
// Where the byte rule would put a black pixel outside the target row (the
// first bytes of a row, whose bits fall before its first pixel, or past the
// last column) the pixel goes to the nearest target column instead, the
// first or the last, so no black pixel is lost.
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

[[nodiscard]] TPicture* ScaleTPicture(TPicture* picture, double sy, double sx, int32_t keep);

// The window y0, x0, y1, x1 is in source pixels and must lie inside the
// picture; target columns start at column a (0 .. 31 for word delivery).
int ScaleTPictureWindow(const TPicture* picture, void* context, int32_t* slineBuffer,
                        ScaleSlineCallback slineCallback, uint32_t* wordBuffer,
                        ScaleWordCallback wordCallback, int32_t startRow, int32_t a, int32_t R,
                        int32_t C, double y0, double x0, double y1, double x1);

// Asked before each target row with its number and the source rows it is
// made from (firstSource .. lastSource); false when the caller has drawn
// the row itself (from runs it kept), which is then not made.
using DisplayRowFilter = bool (*)(void* context, int32_t row, uint32_t firstSource,
                                  uint32_t lastSource);
// Source rows reduced across, kept by the caller between displays of the
// same columns: a reduced target row is the OR of its source rows' reduced
// words (the OR of rows and the reduction across are both ORs of pixels),
// so a row made from source rows the caller holds reads none of them.
// `find` gives the words of source row y (`count` of them) or null; `keep`
// is offered each row reduced. Used where rows are reduced across and more
// than one source row makes a target row.
struct ReducedRows {
    const uint32_t* (*find)(void* context, uint32_t y, uint32_t count);
    void (*keep)(void* context, uint32_t y, const uint32_t* words, uint32_t count);
    void* context;
};
int DisplayTPictureAsLines(const TPicture* picture, LineSegmentCallback segmentCallback,
                           int32_t firstRow, int32_t a, int32_t R, int32_t C, double y0, double x0,
                           double y1, double x1, DisplayRowFilter filter = nullptr,
                           void* filterContext = nullptr, const ReducedRows* reduced = nullptr);
int32_t* EmitLineDrawRow(void* context);

// Fills the shrink tables for a row of `columns` source pixels reduced onto
// target pixels 0 .. t1, for its first `pixels` pixels, none placed beyond
// `lastTarget`; 1, or 0 with rast error 1.
[[nodiscard]] int BuildByteShrinkTables(uint32_t columns, uint32_t t1, uint32_t pixels,
                                        uint32_t lastTarget);
void FreeScaleBuffers();
