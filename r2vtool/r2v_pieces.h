// The pieces a ragged stroke leaves, tidied before the read-out.
//
//   r2vTidyStrokePieces   spurs dropped, pieces of one stroke joined,
//                         nothing reported twice or without length
//   r2vRoundFillets       fillets that came out as corners or chords
//                         made arcs on their tangents, the rounded
//                         corners of small squares made square
//   r2vReachStrokeEnds    free ends taken to where their ink ends, the
//                         arms of a narrow V to its apex, a stroke that
//                         lines stop on restored where it vanished
//   r2vTracedPieces       the tracer's straight pieces, for the restoring
//
// A bump on an edge leaves a spur: a short line from inside a stroke to
// just outside it, its other end free. A nick or a pinhole breaks the
// centre line, and what junction processing makes of the break is two or
// three collinear pieces, meeting, overlapping or a few pixels apart. And
// a record and the joined record that owns it may describe one shape.
//
// The rules, on the records that the read-out reports. Each stands in the
// file of its pass, r2v_tidy_<pass>.cpp (see r2v_tidy_core.h), with its
// thresholds named there; those that several passes share (kCoincide,
// kJoint, kSameWay, kMeetSine and more) in r2v_tidy_core.h.
// - spurs: a line whose one end is free (no other end within kJoint) and
//   which lies wholly within kSpurReach beyond the half width of a longer
//   line's stroke is a spur and is not reported.
// - join: two lines of the same dashing whose near ends lie within
//   kJoinWidths widths of the wider stroke and kJoinGap of each other,
//   with no third end (of a line or an arc) there, that run the same way
//   (kSameWay) and whose near ends both lie on the line from far end to
//   far end (kOnLine, kOnLineWidthShare), are that one line when the
//   picture is black along the gap between them, within a pixel of it, but
//   for kNickWhite or a stroke width of white in all (or they overlap). A
//   line lying wholly on another's stroke within its span is dropped
//   (spurs).
// - runon: a line end that nothing shares, stopped within a width and
//   kRunOnReach of another line it runs into at kMeetSine or more (within
//   kRunOnSpan of that line's span), with ink between, goes on to the
//   crossing.
// - duplicates: lines whose ends coincide (either way round), arcs with
//   the same centre, radius and ends, and circles with the same centre and
//   radius, within kCoincide, are reported once; a line shorter than
//   kCoincide is not reported.
// - restore: a stretch of a stroke that the tracer made a line of (its
//   ends taken onto the piece's own fit) and that no reported line, arc or
//   circle covers any more (within the wider half width and kCover; within
//   kAlong of one that runs its way) is reported again as a line, when it
//   is, joined with the pieces of its stroke, at least kRestoredShortest
//   long and kRestoredShortestHalves half widths: joining and junction
//   processing drop one of two pieces that share a stretch, or an arm of a
//   crossing, and the stroke must not vanish with them.
// - corners: two lines whose ends both stop short of where they would meet
//   (bare, within kCornerWidths widths and kCornerGap of the meeting
//   point, at kMeetSine or more), or between whose ends a piece shorter
//   than that cuts the corner, meet there when the ink runs to it and is
//   solid around it: a chamfer wider than the stroke leaves the meeting
//   point white.
// A line that is not reported keeps its records; its snap mark says so.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "r2vtool/r2v_ink.h"

#include <vector>

// A straight piece as the tracer made it: ends in pixels, half its width.
struct R2vTracedPiece {
    double x0, y0, x1, y1, half;
};

// The straight pieces of the database as the vectorizer left them.
std::vector<R2vTracedPiece> r2vTracedPieces(VrDatabaseHandle* handle);

// Without ink no gap is bridged; without traced pieces no stroke is
// restored.
void r2vTidyStrokePieces(VrDatabaseHandle* handle, const R2vInk& ink,
                         const std::vector<R2vTracedPiece>* traced = nullptr);

// Fillets (r2v_tidy_fillets.cpp): two lines that meet at a corner,
// directly, through a short line or through an arc off their tangents,
// where the point they would cross is white kWhiteRound round and the
// ink's middle bends round it on a circle tangent to both (within
// kFilletRms, and kFilletBetter closer than the corner or chord), meet
// that arc at its tangent points (r cot of half the corner from where the
// lines cross; within kNearlyRight of a right angle, r tan of it, as
// tuned); each line goes on beyond its tangent point. A square corner has
// ink at the crossing
// and stays. Run on lines centred on their strokes: the radius follows
// from where they lie. A line that meets an arc so (a lever's side
// running into its boss), where the arc's circle crosses it, meets it
// through the fillet that keeps r from the line and R + r (R - r inside)
// from the arc's centre, measured again on the middle of its turn; the
// arc ends at the fillet's tangent point.
//
// Before that, what the skeleton of a ragged or soft small square rounds
// is made square again (r2v_tidy_squares.cpp):
// - An arc of at most kCornerArcWidths stroke widths' radius between two
//   lines (or between a line and a piece shorter than the stroke is wide
//   that one line goes on from, the piece dropped) that run at kClearAngle
//   or more into a point whose ink's middle, on the way to the arc's
//   centre, lies nearer that point than the arc (a fillet's ink follows
//   the arc and leaves the point white), with ink along both ways there:
//   the lines go on to the point and the arc is not reported.
// - An arc of at most kSquareArcWidths stroke widths' radius whose ink's
//   middle, seen from its centre, lies farther out at one or more corners
//   (kSquareCorners) and runs straight between them and the arc's ends
//   (kSideMost, kSideTolerance), its sides turning by kCornerTurn or more:
//   the lines through the sides' crossings stand for it; a line that meets
//   its end alone and runs on the first side's way goes on to that side's
//   far corner. So do an arc's sides that turn by kPolygonTurn at corners
//   (a polygon's) when they follow the ink clearly closer than its circle.
// - A circle of at most kSquareArcWidths stroke widths' radius with white
//   in its middle whose ink's middle lies out at four corners a quarter
//   turn apart, each beyond the sides' middles either way (kRingCorner,
//   kRingOut), its sides straight as above but kRingLoose times as loose:
//   the square of the sides' crossings.
//
// Before the fillets, an arc of a lettering's size whose ink's middle runs
// straight from an end that meets a line at a corner, and round after on
// a clearly smaller circle, is a bar and its corner that the skeleton's
// partition took as one arc (splitBarredArcs): the straight run becomes a
// line (a short one at the other end goes to the line that ends there
// running its way) and the rest the arc, kept only when the fillets then
// find the corner between them.
//
// Then two lines that alone share an end at a corner meet where their
// strokes' middles cross, the skeleton having cut it (r2v_tidy_corners.cpp).
void r2vRoundFillets(VrDatabaseHandle* handle, const R2vInk& ink);

// A line end that nothing shares and that lies on no other stroke,
// where the ink ends near it, goes to half the stroke's width before
// the ink's end (to the end of a square end; r2v_tidy_ends.cpp):
// thinning and ragged edges leave the ends of strokes short of where
// they were drawn, and a bump at a tip draws them out. Strokes that
// meet at under kMeetCosine (a V, a fan of lines, an arrowhead's sides
// and shaft) meet at their apex, half a width before the merged ink's
// end, not where its middle branches (r2v_tidy_apex.cpp): lines that
// share an end there, a free end stopped short on another's stroke with
// its way through that end, free ends whose lines cross ahead within
// the ink; a short line along the merged stem, or a ragged tip's hook,
// is no arm and is not reported. Where the apex is a junction with
// other strokes (a tip touching a line), an arm stopped short in the
// merged ink goes on to it. A stroke that lines stop on from across, a
// few pixels apart (a wall's end between hatch lines), whose stretches
// junction processing took whole, is restored as a line from ink end to
// ink end where nothing found runs along it (restoreStemBases,
// r2v_tidy_ends.cpp), and the stems go to its middle.
void r2vReachStrokeEnds(VrDatabaseHandle* handle, const R2vInk& ink);
