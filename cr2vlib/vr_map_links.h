// Contour-mode short-link removal and 4-way junction pairing: where two
// contour lines cross or touch at a shallow angle, the links that continue
// one another through the junction are told so before the polylines are
// composed.
//
//   vrMergeShortLinks      the whole step on the current object
//   vrShortLinkToMerge     a short link between two 3-way junctions that
//                          bridges two strokes passing each other
//   vrCrossingSide         the bridge test at one end (two other links that
//                          do not run straight through)
//   vrOppositeLinks        the other two links at one end point away
//   Get_index_in_4_junc    the pairing of one 4-way junction
//   vrOppositeLink         the link across the junction from a given one
//   vrSeparates            a line through P and Q with A and B on either side
//   vrStartPartner, vrEndPartner
//                          the partner slots of a line, joined line or curve
//
// Partner slots name the record that continues this one through the
// junction at that end; the composition (vr_map_polyline.h) follows them
// before it searches. The start partner takes the link body's line-style
// owner, which the contour mode never sets; curves keep both in the same
// place, past their own body. Angles in 2147483647 units per full turn,
// cosines scaled by 32767 (vr_dir.h).
#pragma once

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_geom.h"

#include <cstdint>

constexpr int VR_FOUR_WAY_ERROR = 63;

constexpr int32_t VR_ANGLE_20 = 119304647;
constexpr int32_t VR_ANGLE_30 = 178956970;
constexpr int32_t VR_ANGLE_100 = 596523235;
constexpr int32_t VR_ANGLE_150 = 894784852;
constexpr int32_t VR_ANGLE_160 = 954437176;

inline V_record*& vrStartPartner(V_record* r)
{
    return r->link.lineStyleOwner;
}
inline V_record*& vrEndPartner(V_record* r)
{
    return r->link.endPartner;
}
inline V_record*& vrPartnerAt(V_record* r, int atStart)
{
    return atStart ? vrStartPartner(r) : vrEndPartner(r);
}

void vrMergeShortLinks(uint16_t searchMask, int32_t turnLimit, int32_t margin);
int vrShortLinkToMerge(V_record* line);
int vrCrossingSide(V_record* junction, V_record* line, VrPoint p, VrPoint q);
int vrOppositeLinks(V_record* junction, V_record* line, VrPoint p, VrPoint q, int32_t cosineLimit,
                    int32_t* cosine);
void Get_index_in_4_junc(V_record* blob, int32_t turnLimit, int32_t margin);
// `atStart` tells which end of `link` lies at the blob; the answer's end
// likewise in `otherAtStart`.
int vrOppositeLink(V_record* blob, V_record* link, int atStart, V_record** other,
                   int* otherAtStart);
int vrSeparates(VrPoint p, VrPoint q, VrPoint a, VrPoint b);
