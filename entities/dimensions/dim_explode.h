// Exploding dimensions: each selected dimension gives way to the plain
// entities that draw it — lines, arcs, circles, filled dots and one text —
// as one undoable step.
//
//   ExplodeSelectedDimensions   the command on the active document
//   ExplodeDimension            the pieces and the text of one dimension
//   ExplodeSubElement           the entities of one piece
//   ExplodeAddLine              one line
//
// Every new entity takes the dimension's layer, pen and width class, line
// type 0, a new id and a place at the end of its draw-order list; the
// indexes of the new entities collect in `added` in the order they came.
#pragma once

#include <cstdint>
#include <vector>

#include "entities/dimensions/dimension.h"

// Explodes the dimensions among the listed entities of the active
// document's root group `root`. The selected entities leave the group
// (the undo record opened first keeps them); copies of the listed
// dimensions are exploded in list order. Returns 0, changing nothing,
// without an active document or when the document refuses the undo
// record; else the number of new entities.
int ExplodeSelectedDimensions(CKRsVtGrp& root, const std::vector<uint32_t>& indices);
// 0 when the dimension's pieces cannot be built; else 1, the text added
// last even when it is empty.
int ExplodeDimension(CKRVDim& dim, CKRsVtGrp& root, std::vector<int32_t>& added);
// 1, also for a piece that gives nothing; 0 when an entity could not be
// appended.
int ExplodeSubElement(const CKRVDim& dim, CKRsVtGrp& root, const CMxSubEnt& element,
                      std::vector<int32_t>& added);
int ExplodeAddLine(const CKRVDim& dim, CKRsVtGrp& root, tagDVT2D a, tagDVT2D b,
                   std::vector<int32_t>& added);
