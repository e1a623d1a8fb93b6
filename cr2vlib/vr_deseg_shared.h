// Pieces claimed by two joined records after the topological passes.
//
//   vrResolveSharedPieces   loops of one piece go; for each pair of
//                           owners of a piece, the first step that fits:
//   vrSplitSharedPiece      two owners that overlap on one piece from
//                           opposite sides: the piece is cut in two at a
//                           new node and each owner keeps its own half
//   vrDropCoveredOwner      an owner that only repeats a stretch of the
//                           other goes
//   vrShareChainBetweenOwners
//                           two owners that overlap on a run of pieces,
//                           each passing an end of the other: they meet at
//                           a junction near the middle of the run (or at a
//                           new node cutting its middle piece) and each
//                           keeps its own side
#pragma once

#include "cr2vlib/vr_db_record.h"

constexpr int VR_SHARED_WALK_MAX = 20;

void vrResolveSharedPieces();
// 1 when the piece was split between `a` and `b`.
int vrSplitSharedPiece(V_record* piece, V_record* a, V_record* b);
// 1 when the overlap of `a` and `b` was shared out between them.
int vrShareChainBetweenOwners(V_record* a, V_record* b);
// 1 when `inner` was a stretch of `outer` and has been deleted.
int vrDropCoveredOwner(V_record* inner, V_record* outer);
