// Rotation by any angle: the nearest quarter turn (exact), then the rest of
// at most 45 degrees by three shears that move whole pixel rows sideways.
//
//   RotateTPicture          picture turned by an angle (radians, clockwise
//                           on the screen with row 0 at the top)
//   RotatePointTPicture     where a pixel of the picture lands in that result
//   RotateSmallCwTPicture, RotateSmallCcwTPicture   three-shear rotations
//   RotateSmallCwPoint, RotateSmallCcwPoint         their point mappings
//   ShearDownTPicture       row i moved right by rnd(i x)
//   ShearUpTPicture         row i moved right by rnd((rows - 1 - i) x)
//   NormalizedRotationAngle an angle as the rotations read it, in [0, 2 pi)
//
// Every source pixel lands on exactly one result pixel: lines keep their
// thickness, nothing is blurred or lost. rnd(v) is v + 0.5 truncated.
//
// Ownership (keep flag): keep != 0 leaves the source alone; keep = 0 hands
// it over, and it is freed once the result is complete. For an angle that
// moves no pixel (within 45 degrees of a whole turn, the shears of the
// picture's size rounding to nothing) the result is the source itself
// whatever keep says: with keep != 0 too, a caller that frees the result
// must first check that it is not its source. The same holds for
// RotateSmallCwTPicture and RotateSmallCcwTPicture. A failed call never
// frees its source; RotateTPicture with keep = 0 turns a quarter-turned
// source back when the shears fail, so the caller gets it as it was
// whenever memory allows.
#pragma once

#include "raster/picture/tpicture.h"

#include <cstdint>

// The angle less the whole turns it holds (an exact remainder), in [0, 2 pi).
double NormalizedRotationAngle(double angle);

[[nodiscard]] TPicture* RotateTPicture(TPicture* picture, double angle, int32_t keep);
void RotatePointTPicture(const TPicture* picture, int32_t* x, int32_t* y, double angle);

[[nodiscard]] TPicture* RotateSmallCwTPicture(TPicture* picture, double angle, int32_t keep);
[[nodiscard]] TPicture* RotateSmallCcwTPicture(TPicture* picture, double angle, int32_t keep);
void RotateSmallCwPoint(int32_t* x, int32_t* y, uint32_t rows, uint32_t columns, double angle);
void RotateSmallCcwPoint(int32_t* x, int32_t* y, uint32_t rows, uint32_t columns, double angle);

// 0 <= factor <= 1.
[[nodiscard]] TPicture* ShearDownTPicture(TPicture* picture, double factor, int32_t keep);
[[nodiscard]] TPicture* ShearUpTPicture(TPicture* picture, double factor, int32_t keep);
