// The pieces a ragged stroke leaves, tidied before the read-out.
//
//   r2vTidyStrokePieces   spurs dropped, pieces of one stroke joined,
//                         nothing reported twice or without length
//   r2vRoundFillets       fillets that came out as corners or chords
//                         made arcs on their tangents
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
void r2vRoundFillets(VrDatabaseHandle* handle, const R2vInk& ink);
