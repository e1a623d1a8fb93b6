// The undo record family: one class per type code (1 … 65), each deciding
// what its change needs kept. The classes are made only through
// MakeUndoRecord and used through CKUndoCmd; their definitions live in
// undo_records.cpp. The patterns most share:
//
//   layer raster    the record's layer: image and selection files before
//                   and after, put back by RestoreRasterFiles
//   all layers      the image of every non-blank layer (resize, deskew,
//                   turn), with the page values where the page changes
//   selection       copies of the changed (selected) entities before and
//                   after; undo takes the after copies out and puts the
//                   before copies back, redo the other way round (copies
//                   of the same entities, each at its own index, trade
//                   places with them instead)
//   added entities  copies of the entities an input appended; undo takes
//                   them out, redo puts them back
//
// Decisions beyond the plain patterns:
//   - Every raster undo and redo reports what its restore did.
//   - The resize (1) and the turn (4) keep every layer's canvas in pixels
//     before and after and give it back as kept: a user sheet that a turn
//     of every layer leaves standing as it was is not the layers' canvas.
//   - The three-point correction (14) keeps no after-state: its redo
//     refuses (0) and leaves the layer as it is.
//   - Layer attributes (59) keep the layer ids at the close too, so redo
//     finds each layer's after values by id as undo does; they keep the
//     entities' pens and the active layer on both sides as well, so the
//     layer dialog's change comes back exactly.
//   - The turn (4) keeps the page values, the survey frame's place and
//     rotation and every layer's canvas before and after, and writes back
//     the side it goes to: the command flips the orientation only for a
//     paper of the table, and gives every layer a common canvas when some
//     layers stay. A half turn, and a quarter turn that left each canvas
//     turned or as it was, are undone and redone by turning alone; any
//     other by the kept canvases and images. A turn that failed keeps no
//     after-state: its redo refuses (0) and turns nothing.
//   - The edge record (28) keeps what the raster-to-vector record (5)
//     keeps: with the "Edge" option on, the outline becomes entities that
//     undo must take out again.
#pragma once

#include <cstdint>
#include <memory>

#include "document/undo_cmd.h"

// The record of a type code, not yet opened; none for an unknown code.
std::unique_ptr<CKUndoCmd> MakeUndoRecord(CKUndoMgr& manager, int32_t type, const UndoParam& param,
                                          int32_t count);

// Entities one placed dimension is drawn with, for the dimension input's
// kind code (type 23); 0 keeps none.
int32_t DimensionEntityCount(int32_t kindCode);
