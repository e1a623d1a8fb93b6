// Pieces claimed by two joined records after the topological passes.
//
//   vrResolveSharedPieces   loops of one piece go; of two owners where one
//                           only repeats a stretch of the other, the
//                           shorter goes
//   vrDropCoveredOwner      that step for one pair of owners
#pragma once

#include "cr2vlib/vr_db_record.h"

constexpr int VR_SHARED_WALK_MAX = 20;

void vrResolveSharedPieces();
// 1 when `inner` was a stretch of `outer` and has been deleted.
int vrDropCoveredOwner(V_record* inner, V_record* outer);
