// Least-squares fitting from the sums a record keeps of its pixels.
//
//   V_Clear_regres, V_Add_point_regres, V_Add_points_regres, V_Set_point_regres
//                                                           filling a block
//   V_Add_regres, V_Subtract_regres                          merging blocks
//   V_Line_fit_regres                                        principal-axis line
//   V_Circle_fit_regres                                      algebraic circle
//   vrRoundSqrt                                              rounded square root
//   vrStraightAgainstCircle                                  a straight side, no arc
//
// A block (V_regres, vr_db_record.h) holds n and the sums of x, y and their
// products up to the fourth power as exact multi-word integers, so records
// merge by adding blocks and refit without the image. Coordinates are
// non-negative and below 32768; with at most 65535 points the fourth powers
// need 80 bits, the cubes 64 and the squares 48. Every sum wraps at its own
// width, as the stored words would.
//
// The line fit takes the eigenvector of the larger eigenvalue of the
// scatter matrix; the circle fit is Kasa's: it minimises the squared
// differences of squared distances, Σ(dᵢ² − r²)², which is linear in the
// centre; it first shifts the exact sums to the whole pixel nearest their
// mean, so that a small circle far from the origin keeps its residual.
// Both work in double precision and return the RMS distance of the points
// (perpendicular, resp. radial) encoded in 16 bits: below 128 pixels in
// 1/256 pixel, from there on 65536 minus whole pixels. A failed fit
// returns VR_FIT_FAILED.
#pragma once

#include <cstdint>

struct V_regres;

constexpr int32_t VR_FIT_FAILED = 32769;
constexpr int VR_FIT_RESIDUAL = 1;   // compute and return the residual
constexpr int VR_FIT_FINE_UNITS = 2; // results in 1/1024 pixel

// Written by the fits: the line fit sets the centroid and direction (a unit
// vector scaled by 32767), the circle fit the centre and radius.
struct V_fit_result {
    int32_t centreX;
    int32_t centreY;
    int16_t dirX;
    int16_t dirY;
    int32_t radius;
};

void V_Clear_regres(V_regres* block);
void V_Add_point_regres(V_regres* block, uint16_t x, uint16_t y);
// `count` points given as x, y pairs: the sums of adding each in turn,
// unpacked and packed once.
void V_Add_points_regres(V_regres* block, const uint16_t* xy, int32_t count);
// The block becomes the point counted `weight` times.
void V_Set_point_regres(uint16_t x, uint16_t y, uint32_t weight, V_regres* block);
void V_Add_regres(const V_regres* a, const V_regres* b, V_regres* out);
void V_Subtract_regres(const V_regres* a, const V_regres* b, V_regres* out);

// Residual code (VR_FIT_RESIDUAL), 0 without it, VR_FIT_FAILED on failure.
[[nodiscard]] int32_t V_Line_fit_regres(const V_regres* block, int flags, V_fit_result* result);
[[nodiscard]] int32_t V_Circle_fit_regres(const V_regres* block, int flags, V_fit_result* result);

// Whether the pixels of `own`, spanning a chord of `chord` pixels, are too
// straight to be a piece of a circle of `radius` pixels through them: a
// stroke's pixels along a chord of sagitta h spread about their own line by
// some 0.3 h (a parabola's RMS about its mean line), and a straight side
// meeting another at a corner by less than half of that. Chords under 8
// pixels or with a sagitta under 1.5 pixels cannot tell: the sides of a
// digital ring of a few pixels' radius are straight runs too.
[[nodiscard]] bool vrStraightAgainstCircle(const V_regres* own, double chord, double radius);

// The nearest integer to √a, halves rounding up.
uint32_t vrRoundSqrt(uint32_t a);
