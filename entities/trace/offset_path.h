// Offset of a chain of pieces: the parallel copies the offset operation adds
// at a typed distance beside a traced loop or pieces picked one by one.
//
//   ChainPieces          orders the pieces of a path into one chain
//   OffsetEntity         moves one entity sideways in place
//   BuildOffsetEntities  the offset copy of every piece, in chain order
//   BuildOffsetPath      the copies joined and added to a group
//   (CMxTrackPath::GetPointSide, the side of a point, is in trace_path.h)
//
// Order arrays name pieces in chain order: entry i ≥ 0 is piece i as it
// stands, entry ~i (negative) is piece i walked backwards. The incoming
// point of an entry is the piece's start point (its end point when
// complemented), the outgoing point the other one.
//
// Sides: +1 is right of the direction of travel, −1 left, "right" in the
// sheet's own angle sense (a line running along +x has its right side
// towards −y). Lines travel start to end, arcs and elliptic arcs by their
// direction flag, circles and ellipses through increasing angle; an offset
// to the right grows a circle travelled that way.
#pragma once

#include <cstdint>

#include "geometry/dvt2d.h"

class CKRsVt;
class CKRsVtGrp;
class CMxTrackPath;

enum ChainKind : int {
    kChainNone = 0,
    kChainOpen = 1,
    kChainWholeClosed = 2, // one piece, the whole of a closed entity
    kChainClosed = 3,
};

// n ≥ 1 pieces of the path; order receives n entries.
int ChainPieces(const CMxTrackPath& path, int32_t n, int32_t* order);

// 1, or 0 when the kind cannot be offset or a radius or semi-axis would
// fall below 1e-6 (the entity is then unchanged).
int OffsetEntity(CKRsVt& entity, int side, double distance);

// The work group receives n offset entities (it is emptied first); n, or 0
// when a piece cannot be offset (the work group is then empty).
int32_t BuildOffsetEntities(const CMxTrackPath& path, CKRsVtGrp& work, int32_t n,
                            const int32_t* order, int side, double distance);

// Offsets the chain, joins neighbouring copies at their meeting point
// (nearest the first one's end) and appends the copies to the target group,
// arcs normalised to direction flag 0. The out box and the output path's
// box receive the union of the copies' boxes; the output path, when given,
// gets one piece per copy (no loop entry). Returns the number of copies, or
// 0 with nothing added.
int32_t BuildOffsetPath(const CMxTrackPath& path, CKRsVtGrp& target, int32_t n,
                        const int32_t* order, int kind, int side, double distance,
                        CMxTrackPath* outPath, DBox* outBox);
