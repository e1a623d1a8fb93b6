// Piece geometry: measures of a stretch of an entity named by its two ends
// (a CMxPtrk), without building it, and the entities made from pieces.
//
//   GetPieceBox, GetPieceMidPoints, PieceDistanceTo   measures of a stretch
//   ArcMidPoint, EllipticArcMidPoint                  middle of a sweep
//   CopyArcPiece                                      an arc cut to a stretch
//   CreatePieceEntity, CreatePieceCurve               a piece as an entity
//   CloneEntityGeometry, CopyEntityAttributes         whole-entity copies
//   PickPieceSide, PieceSideTest                      the piece a pick names
//
// Piece ends: an end is given when its flag is non-zero; a missing start is
// the entity's start point (its end point when reversed), a missing end the
// entity's end point (its start point when reversed). An arc stretch runs
// from the piece start to the piece end in the arc's own direction,
// inverted when reversed. On a circle or an ellipse both ends must be given
// for a stretch: it runs through increasing angle from start to end when not
// reversed, through decreasing angle when reversed; otherwise the piece is
// the whole curve.
//
// Spline pieces are measured, halved and cut by the spline itself
// (CKRVNurbs::PieceDistance, PieceMidPoint, GetPieceParams, ExtractPiece).
// A polyline piece with both ends given is one side of the polyline, as the
// loop tracer names it: the straight stretch between the two points, made
// into a line. With one end only it has no box, middle point or distance.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/dvt2d.h"

class CKRsVt;
class CKRsVtGrp;
class CKRVArc;
class CKRVEarc;
struct CMxPtrk;

struct PieceEnds {
    int reversed = 0;
    int startGiven = 0;
    tagDVT2D start;
    int endGiven = 0;
    tagDVT2D end;
};

// The destination becomes a full copy of the source cut to the stretch.
void CopyArcPiece(const CKRVArc& source, const PieceEnds& ends, CKRVArc& destination);

// The box of the stretch. Lines, arcs, elliptic arcs, circles and ellipses
// without given ends and splines: the entity's own box; a polyline side
// the box of its two points, a polyline with one given end the empty box;
// other kinds leave the box as it was.
void GetPieceBox(const CKRsVt& entity, const PieceEnds& ends, DBox& box);

// Middle points of the stretch: 1, or 4 on an uncut circle or ellipse (the
// ends of both axes); 1 for a polyline side, 0 for other polyline
// stretches, splines and other kinds.
int GetPieceMidPoints(const CKRsVt& entity, const PieceEnds& ends, tagDVT2D out[4]);

int ArcMidPoint(const CKRVArc& arc, tagDVT2D& out);
int EllipticArcMidPoint(const CKRVEarc& arc, tagDVT2D& out);

// Squared distance of p from the stretch, with the pick tolerance as the
// kinds' own tests apply it; 1 when measured, 0 when p is too far or the
// kind has no rule.
int PieceDistanceTo(const CKRsVt& entity, const PieceEnds& ends, tagDVT2D p, double tolerance,
                    double& dist2);

// The piece as a new entity of its own, or none: connectors and kinds other
// than lines, arcs, circles, ellipses, elliptic arcs, splines, polyline
// sides and construction lines. CreatePieceEntity reads the whole flag
// bytes and gives lines without attributes; CreatePieceCurve reads bit 0
// (a polyline side its points whatever the bit), makes a line of a
// connector and copies the source's attributes onto every result.
[[nodiscard]] std::unique_ptr<CKRsVt> CreatePieceEntity(const CMxPtrk& piece, CKRsVtGrp* group);
[[nodiscard]] std::unique_ptr<CKRsVt> CreatePieceCurve(const CMxPtrk& piece, CKRsVtGrp* group);

// A new entity of the same kind with the geometry and the attributes; arcs
// and elliptic arcs come out with direction flag 0. None for other kinds.
[[nodiscard]] std::unique_ptr<CKRsVt> CloneEntityGeometry(const CKRsVt& entity);

// Status words, layer and pen, then line type, width class and width from
// the source's record (0 when it has none) to the destination's, when the
// destination keeps them.
void CopyEntityAttributes(const CKRsVt& source, CKRsVt& destination);

// The piece from a fixed point A of an entity towards a pick B: `side` 1
// when it runs against the entity, `whole` when it is all of a closed
// entity, the cut flags when an end lies inside the entity (not within
// 0.001 of one of its own ends).
struct PickedPiece {
    int side = 0;
    int whole = 0;
    int startCut = 0;
    int endCut = 0;
    tagDVT2D start;
    tagDVT2D end;
};

// Open curves run from A to the projection P of B, or on to the end in
// that direction when P lies beyond the curve; 0 when B does not project
// or the piece would be empty. Closed curves run from A to P the way that
// passes C. 1 otherwise.
int PickPieceSide(const CKRsVt& entity, tagDVT2D a, tagDVT2D c, tagDVT2D b, PickedPiece& out);

// Whether the way from p to q runs against the entity (reverse) and, for
// open curves, whether q lies strictly inside it; closed curves give 1 and
// turn back when q lies more than half a period ahead.
int PieceSideTest(const CKRsVt& entity, tagDVT2D p, tagDVT2D q, int& reverse);
