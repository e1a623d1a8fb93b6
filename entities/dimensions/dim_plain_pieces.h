// The plain geometry a dimension's pieces stand for, walked once for the
// records written for old stamps and once for exploding a dimension into
// plain entities, so that both give the same strokes and the record count
// announced before writing is the count written.
//
//   PlainPieceSink    receives lines, arcs and circles (dots)
//   EmitPlainPieces   walks one piece
//   CountPlainPieces  how many a piece gives
//
// Lines: a line piece, each stroke of an open arrow (none when its first
// stroke is 1e-6 or shorter), a tick longer than 1e-6, each edge of a
// polygon (the outline stays open). Arcs and circles: only a radius above
// 1e-6; an arc goes from start to end counter-clockwise on the screen,
// its ends swapped when the piece runs the other way. Dots: circle (3) or
// filled (4) terminators with a radius above 1e-6.
#pragma once

#include "entities/trace/sub_element.h"

class PlainPieceSink {
public:
    // Each answers false to stop the walk (a stream refused a byte).
    virtual bool Line(tagDVT2D a, tagDVT2D b) = 0;
    virtual bool Arc(tagDVT2D centre, double radius, tagDVT2D start, tagDVT2D end) = 0;
    virtual bool Circle(tagDVT2D centre, double radius, bool filled) = 0;

protected:
    ~PlainPieceSink() = default;
};

// False when the sink stopped the walk.
bool EmitPlainPieces(const CMxSubEnt& element, PlainPieceSink& sink);
int CountPlainPieces(const CMxSubEnt& element);
