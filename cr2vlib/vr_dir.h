// Direction vectors and small helpers shared by the desegmentation passes.
//
//   Set_direction_vector, Set_short_direction_vector
//   vrDirectionAngle, vrShortDirectionAngle, vrCosineAt
//   vrMeanWidth, vrReverseMembers
//   vrInLens, vrNotBeyond, vrProjectOnLine
//   vrAttachedAt, vrEndJunctionIs, vrMarkLinePiece, vrMarkArcPiece
//
// They work on compact records (whole-pixel coordinates). The direction of
// a record at an end is a pair of points: the end point E and an inward
// point I, so that E -> I runs from the junction into the record. A curve's
// chain entries are points packed as x in the low and y in the high 16 bits.
// Angles use 2147483647 units per full turn, cosines are scaled by 32767.
#pragma once

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_geom.h"

#include <cstdint>

constexpr int VR_DIRECTION_ERROR = 213;

struct VrDirectionVector {
    VrPoint end;    // E
    VrPoint inward; // I
};

VrDirectionVector Set_direction_vector(int atStart, const V_record* record);
VrDirectionVector Set_short_direction_vector(int atStart, const V_record* record);
int32_t vrDirectionAngle(const V_record* a, int atStartA, const V_record* b, int atStartB);
int32_t vrShortDirectionAngle(const V_record* a, int atStartA, const V_record* b, int atStartB);
int32_t vrCosineAt(VrPoint a, VrPoint vertex, VrPoint b);
uint32_t vrMeanWidth(V_record* const* records, int count);
void vrReverseMembers(V_record** records, int* flags, int count);
int vrInLens(VrPoint x, VrPoint p, VrPoint q);
int vrNotBeyond(VrPoint x, VrPoint end, VrPoint inward);
VrPoint vrProjectOnLine(VrPoint x, VrPoint p, VrPoint q);
int vrAttachedAt(int flag, const V_record* junction, const V_record* record, int32_t x, int32_t y);
int vrEndJunctionIs(const V_record* r, int atEnd, const V_record* s, int sStart);
void vrMarkLinePiece(V_record* record);
void vrMarkArcPiece(V_record* record);
