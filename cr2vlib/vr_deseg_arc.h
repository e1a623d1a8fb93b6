// Arc desegmentation: arcs, flat arcs and short lines on one circle become
// one joined arc, a joined circle when the chain closes on itself, or a
// joined straight run when a chain of flat arcs turns out straight; three
// dashes of one width on one circle seed a dashed arc.
//
//   vrJoinArcPass, vrJoinArcChain, vrGrowArcChain, vrFindArcContinuation
//   Get_near_and_far_points, Case_of_one_point_in_sector,
//   vrCaseZeroPointsInSector, arc_intersect_points_line
//   vrArcResidualLimit, vrRadiusChangeOk, vrRadialPiece, vrWeakJoinOk
//   vrDropShortJoinedLines, vrCombineArcPieces, vrMakeArcJoin,
//   vrResetArcChain, vrFindDashedArcs
//   vrSetCurrentCircle, vrCurrentCircle, vrCurrentSweep
//
// A chain grows at its start and then at its end, each step taking the
// best-scoring candidate whose ends lie in a band of 100 pixels about the
// current circle and whose combined circle fit stays below a residual
// limit that grows with the arc's length. A side whose growth moved the
// centre by more than the seed's radius is undone. A straight piece
// leaving the circle along its tangent, its far end outside by more than
// two stroke widths and its pixels within half a pixel of their line (a
// lettered bar running out of its bow), is no candidate. Sweeps are the
// angle by which the direction from the centre turns from the chain's
// start to its end (vr_geom.h), so pieces run as arcs do: start to end
// counter-clockwise in x-right, y-up terms.
//
// Arcs of radius 15 pixels or less seed no arc, but a small ring that lines
// cut at their junctions comes out of the vectorizer as such arcs: they
// seed chains that are joined when they close into a circle (unless the
// ring is of lines and flat arcs with a straight side among them: a
// ragged small square), or, open, when they are a symbol's small arc that
// a ragged edge's spurs cut up (a quarter turn or more on a radius of two
// and a half stroke widths or more, every piece bending with the circle);
// the spurs inside such an arc go with its join.
//
// A chain that closes makes a joined circle unless straight sides off the
// circle's ink hold a good share of its pixels and its arcs are sound: a
// lettered D or a P's or B's bowl closes through its stem and bars, and
// its pieces stay.
//
// Module state: the current circle and sweep, reset from each seed, and
// the junctions inside the small arcs a pass joined, emptied when the pass
// ends; not re-entrant.
#pragma once

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_geom.h"

#include <cstdint>

constexpr int VR_ARC_MAX_PIECES = 100;
constexpr int VR_NEAR_FAR_ERROR = 62;

struct VrCircle {
    int32_t x, y, r;
    int64_t r2, outer2, inner2; // the annulus of candidates
    int64_t shortLine2;         // the longest line a chain may take, squared
};

struct VrArcChain {
    int type;
    V_record* startRef;
    VrPoint start;
    V_record* endRef;
    VrPoint end;
    uint32_t width;
    V_regres sums;
    VrPoint centre;
    int32_t radius;
    int32_t count;
    int32_t firstSideCount;
    int weak;
    int ringOnly; // a seed too small for an arc: joined when closed or a bent small arc
    V_record* pieces[VR_ARC_MAX_PIECES];
    int startsFirst[VR_ARC_MAX_PIECES];
};

void vrSetCurrentCircle(int32_t x, int32_t y, int32_t r);
VrCircle vrCurrentCircle();
float vrCurrentSweep();

void vrJoinArcPass(int startType, uint16_t candidateMask, int32_t distance, int32_t chainFactor,
                   int32_t pieceFactor);
// Chains seeded by short lines that fit a small ring with a piece meeting
// them; joined when they close into the circle or bend as a small arc.
void vrJoinRingPass(uint16_t candidateMask, int32_t distance, int32_t chainFactor,
                    int32_t pieceFactor);
void vrJoinArcChain(VrArcChain* chain, int startType, uint16_t candidateMask, int32_t distance,
                    int32_t chainFactor);
void vrGrowArcChain(VrArcChain* chain, uint16_t candidateMask, int32_t distance);
void vrFindDashedArcs(int32_t distance, int32_t chainFactor, int32_t pieceFactor);

// Near point N and far point F of a candidate at the chain's start side
// (`atStart`) or end side; 0 when the candidate does not continue there.
int Get_near_and_far_points(const V_record* candidate, const VrArcChain* chain, int atStart,
                            VrPoint* nearPoint, VrPoint* farPoint);
int vrArcResidualLimit(float sweep, int32_t radius);
int vrRadiusChangeOk(int32_t r, int32_t newR, int32_t width, int32_t points, int32_t newPoints);
int vrRadialPiece(const V_record* piece);
