// Clean-up of small holes and thick spots in the vector database.
//
//   Remove_small_loops       after vectorizing: a hole of a few pixels in a
//                            stroke comes out as a loop of one or two short
//                            lines; they go, their junctions become one blob
//                            and their ink stays in its weight
//   Merge_adjacent_blobs     inside topological desegmentation: drops joined
//                            records identical to their piece, collapses
//                            short thick lines shared by two joined records,
//                            drops loop pieces that still have an owner and
//                            turns joined records left without pieces at
//                            their junction back into simple records
//   Remove_duplicate_owners, Drop_removed_owners, Move_owner_ends_off_loop
//                            its steps
//
// A short line is a V_LINE of weight (pixel length) at most 10. "Thick" is
// width / weight above 1, tested as width >= 2 * weight so that a line
// without length counts as thicker than long instead of dividing by zero.
//
// The owners deleted in a phase are kept in the removed-owner list, which
// grows as needed: every one of them must reach Drop_removed_owners, or an
// owner slot would keep a freed record. Each record also sheds the owners
// deleted so far before its own step reads them, and so do the records at
// a short line's two junctions before the junctions merge. The list comes
// from the toolbox heap; running out is logged as "Merge_adjacent_blobs -
// Insufficient memory" at level 6 and unwinds, always before an owner is
// deleted without being listed.
//
// Both passes work on the current database through the one iteration of
// the record module; not re-entrant.
#pragma once

#include "cr2vlib/vr_db_record.h"

constexpr int VR_SHORT_LINE_WEIGHT = 10;
constexpr int VR_SMALL_LOOP_MAX_LINKS = 49;

void Remove_small_loops();
void Merge_adjacent_blobs();

void Remove_duplicate_owners(V_record* line);
void Drop_removed_owners(V_record* record);
void Move_owner_ends_off_loop(V_record* loop);
