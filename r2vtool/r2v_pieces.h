// The pieces a ragged stroke leaves, tidied before the read-out.
//
//   r2vTidyStrokePieces   spurs dropped, pieces of one stroke joined,
//                         nothing reported twice or without length
//   r2vRoundFillets       fillets that came out as corners or chords
//                         made arcs on their tangents, the rounded
//                         corners of small squares made square
//
// A bump on an edge leaves a spur: a short line from inside a stroke to
// just outside it, its other end free. A nick or a pinhole breaks the
// centre line, and what junction processing makes of the break is two or
// three collinear pieces, meeting, overlapping or a few pixels apart. And
// a record and the joined record that owns it may describe one shape.
//
// Rules, on the records that the read-out reports (1/1024 pixel):
// - A line whose one end is free (no other end within a pixel) and which
//   lies wholly within a pixel and a half beyond the half width of another
//   line's stroke is a spur and is not reported.
// - Two lines of the same dashing whose near ends lie within three widths
//   of the wider stroke plus three pixels of each other, with no third
//   end (of a line or an arc) there, that run the same way (within 20
//   degrees: short pieces lean) and whose near ends both lie within a
//   pixel (or a third of the width) of the line from far end to far end,
//   are that one line when the
//   picture is black along the gap between them, within a pixel of it,
//   but for three pixels or a stroke width of white in all (or they
//   overlap). A line lying wholly on
//   another's stroke within its span is dropped.
// - A line end that nothing shares, stopped within a width and three
//   pixels of another line it runs into at 35 degrees or more (within a
//   pixel of that line's span), with ink between, goes on to the crossing.
// - Lines whose ends coincide (either way round), arcs with the same
//   centre, radius and ends, and circles with the same centre and radius,
//   within a quarter pixel, are reported once; a line shorter than a
//   quarter pixel is not reported.
// - A stretch of a stroke that the tracer made a line of (its ends taken
//   onto the piece's own fit) and that no reported line, arc or circle
//   covers any more (within the wider half width and a pixel and a half;
//   within three pixels of one that runs its way) is reported again as a
//   line, when it is, joined with the pieces of its stroke, at least a
//   width and a half and four pixels long: joining and junction processing
//   drop one of two pieces that share a stretch, or an arm of a crossing,
//   and the stroke must not vanish with them.
// - Two lines whose ends both stop short of where they would meet (bare,
//   within two widths and three pixels of the meeting point, at 35 degrees
//   or more), or between whose ends a piece shorter than that cuts the
//   corner, meet there when the ink runs to it and is solid around it: a
//   chamfer wider than the stroke leaves the meeting point white.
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

// Two lines that meet at a corner, directly, through a short line or
// through an arc off their tangents, where the point they would cross is
// white a pixel round and the ink's middle bends round it on a circle
// tangent to both (within 0.6 pixel RMS, and a quarter pixel closer than
// the corner or chord), meet that arc at its tangent points; each line
// goes on beyond its tangent point by the radius at least. A square corner
// has ink at the crossing and stays. Run on lines centred on their
// strokes: the radius follows from where they lie.
//
// Before that, what the skeleton of a ragged or soft small square rounds
// is made square again:
// - An arc of at most two and a half stroke widths' radius between two
//   lines (or between a line and a piece shorter than the stroke is wide
//   that one line goes on from, the piece dropped) that run at 55 degrees
//   or more into a point whose ink's middle, on the way to the arc's
//   centre, lies nearer that point than the arc (a fillet's ink follows
//   the arc and leaves the point white), with ink along both ways there:
//   the lines go on to the point and the arc is not reported.
// - An arc of at most two stroke widths' radius whose ink's middle, seen
//   from its centre, lies farther out at one or more corners (by half a
//   pixel over 34 degrees either way) and runs straight between them and
//   the arc's ends (within one and a half pixels, or three eighths of the
//   pen, and half a pixel or an eighth of the pen RMS), its sides turning
//   by 60 degrees or more: the lines through the sides' crossings stand
//   for it; a line that meets its end alone and runs on the first side's
//   way goes on to that side's far corner.
// - A circle of at most two stroke widths' radius with white in its middle
//   whose ink's middle lies out at four corners a quarter turn apart, each
//   beyond the sides' middles either way by half a pixel or a tenth of the
//   radius (on average by 0.8 pixel or a fifth of it), its sides straight
//   as above but half as strict again: the square of the sides' crossings.
void r2vRoundFillets(VrDatabaseHandle* handle, const R2vInk& ink);

// A line end that nothing shares and that lies on no other stroke, where
// the ink ends near it, goes to half the stroke's width before the ink's
// end (to the end of a square end): thinning and ragged edges leave the
// ends of strokes short of where they were drawn, and a bump at a tip
// draws them out. Strokes that meet at under 35 degrees (a V, a fan of
// lines, an arrowhead's sides and shaft) meet at their apex, half a width
// before the merged ink's end, not where its middle branches: lines that
// share an end there, a free end stopped short on another's stroke with
// its way through that end, free ends whose lines cross ahead within the
// ink; a short line along the merged stem, or a ragged tip's hook, is no
// arm and is not reported. Where the apex is a junction with other
// strokes (a tip touching a line), an arm stopped short in the merged ink
// goes on to it.
void r2vReachStrokeEnds(VrDatabaseHandle* handle, const R2vInk& ink);
