// The outline of one piece of a traced loop as a chain of points, for the
// boundaries of the fills made from picked loops.
//
//   ChordStepAngle        the arc step whose chords stay within 0.001 mm
//   TessellateTracePiece  the piece's points, in the piece's direction
//
// Arcs, circles and ellipses are cut at ChordStepAngle of their radius
// (of the mean of an ellipse's semi-axes); lines give their two ends,
// polylines their vertices and free curves their sample points. A piece
// without an entity of its own (a straight connector) gives its two ends.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/dvt2d.h"

class CKRsVtGrp;
struct CKDrawContext;
struct CMxPtrk;

// The largest chord deviation the outline of a curve may have, mm.
inline constexpr double kChordDeviation = 0.001;

// min(π/4, 2·arccos((r − d)/r)) for the chord deviation d, so that no chord
// leaves the arc by more than d. A radius within d gives π/4 (any chord of
// such a circle lies within d of it) and a vast one no less than a step
// that still reaches round a full turn in the points a tessellation makes.
double ChordStepAngle(double radius);

// The points of `piece` (an entity of `root`, or a connector) into `out`;
// their count. `fromEntity` tells whether the piece had an entity of its
// own to take them from. A curve of radius 0 gives its one point.
int32_t TessellateTracePiece(CKRsVtGrp* root, const CKDrawContext& ctx, const CMxPtrk& piece,
                             std::vector<tagDVT2D>& out, bool* fromEntity = nullptr);
