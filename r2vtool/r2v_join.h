// The pieces of one straight stroke joined into one line, and the chords
// of one ragged ring into its arc.
//
//   r2vJoinStrokePieces   collinear pieces of a stroke, across the ink
//                         between them, made one line of the reported
//                         lines of a handle in 1/1024 pixel; chains of
//                         chords on one ring of ink made its arc or circle
//
// The measures named k... are the constants of the .cpp, in pixels unless
// told there.
//
// A ragged edge cuts a long stroke many times: every nick, bump or speck
// that the thinning turns into a node ends a piece there, and what the
// tidying of pieces leaves is a row of long pieces with short ones, small
// gaps and the odd spur between them. The tidying joins two pieces only
// when no third end lies within a few widths, which a row of short pieces
// never satisfies, so the chain is built here as a whole:
//
// - Seeds are taken longest first, and only a piece straight for
//   kSeedWidths half widths starts a chain: short pieces alone may follow a curve (a small
//   circle traced as a ring of short lines). A chain grows at either end
//   by the nearest line that carries it on (a piece, or another chain's
//   joined line: its far end beyond the chain's end, its near end at most
//   two widths and six pixels beyond it, or overlapping it) when the
//   least-squares line through all the pieces (each weighted by its
//   length, as if its points were spread along it)
//   passes within the tolerance (kToleranceShare of the half width,
//   kLeastTolerance at least) of every piece's middle, and of its ends too
//   when it is longer than kShortWidths half widths (a pixel at least); a
//   shorter piece, which the thinning of a ragged edge tilts, need only
//   keep its ends within the stroke (its half width and kInside). So the
//   joined line never bends. A piece longer than kLikeWidths half widths
//   must be of a like width (within kLikeShare or a pixel): a thin line
//   continuing a thick one is another stroke. The width is the ink's, measured across the seed at up
//   to nine places (the record's width word, the distance to the nearest
//   white, is shortened by every nick).
// - The ink bridges a gap: along the joined line from the chain's end to
//   the piece's, every half pixel is black within a pixel of the line but
//   for nicks of kNick each, kWhite in all (a pinhole,
//   or edge pixels lost facing each other across a thin pen's stroke); a
//   dashing's gap, one longer run of white, stays.
// - No third stroke leaves there. A line that crosses the joined line
//   (kAlongside: at more than 15 degrees) within its own half width and a pixel and a
//   half of the break (the gap or the meeting), reaching the stroke (a
//   stem stopped short of its bar, within both half widths and two
//   pixels), an arc or circle passing there, or a line alongside that ends
//   there, is a junction: a crossing, a T or a fillet's tangent point
//   keeps its break. A line, a small arc or a circle under three pixels
//   lying wholly within the stroke there (within its half width and three
//   pixels of the joined line, a line no longer than two widths and six
//   pixels) is a spur or a notch of the edge: it is absorbed into the
//   joined line.
// - On a ragged page (the page's rings' edges step by kRaggedEdgeStep
//   over it on average, read before any joining) a thin pen's flipped edge
//   pixels white out whole rows and bend the thinning's pieces off it:
//   nicks of kNickRagged, kWhiteRagged in all, are bridged, a gap may be
//   kGapRaggedMore pixels longer, and a short piece keeps its ends within
//   the half width and kInsideRagged. A line ending on the stroke at the
//   break from one side only is a T's stem, whose bar the thinning of a
//   ragged edge broke there: the bar goes on through (stems from both
//   sides, a crossing, keep the break).
// - The joined line runs from end to end of its pieces, projected onto
//   their least-squares line. An end that other lines share takes their
//   ends with it; an end an arc shares stays where it is (the joined line
//   still passing within the tolerance of every piece, or nothing is
//   joined).
// - Then a chain of lines end to end (each end shared by two lines alone,
//   each turning the same way by kCurveTurn at most, kCurveTurnRagged on a
//   ragged page, whose thinning cuts a small bow into fewer chords) that
//   the ink shows to be one ring is an arc the ragged edge cut into chords:
//   the ink's circle is fitted to the stroke's middles found across the
//   ring every pixel (not to the chords, which cut inside it), along
//   stretches of two members or more grown while the ring holds. The ring
//   must pass near the chords' ends, fit the ink's middles better than the
//   chords do and not clearly worse than a line along each chord (a
//   polygon's sides), and rise over its chord (else it is a straight
//   stroke). Its ends go where a line tangent to it touches it (a chord or
//   two cut across the ink to a tangent line's overrun are dropped), where
//   the next stretch's ring meets it, or onto the chain's point, which the
//   lines there follow; a turn sharper than kCurveTurnFree (a small
//   polygon's corner, hidden by the ragged edge) needs a tangent line next
//   to the chords at one end, a turn sharper than kCurveTurn a tangent line
//   kBarChords times as long as they (a letter's bar). A closed chain on
//   one ring is a circle when its chords turn by kCurveTurnFree at most on
//   average.
// - On a ragged page an arc sweeping kRingCloseSweep or more, or two arcs
//   on one ring sweeping as much between them, their ends meeting nothing
//   else, whose ink runs on round the ring across the gaps (the ring's ink
//   read all round as for a chain of chords, its circle near the arcs')
//   are that ring's circle: the ragged edge broke it.
// - Then, on any line: a short line lying on a longer line's stroke (within
//   its half width and three pixels, beside it away from its ends, or
//   square across its end with its middle there and its ends either side),
//   no longer than two of its widths and four pixels and a quarter of its
//   length, sharing its ends with nothing else, is a bump or a speck on the
//   edge, or the cap of the stroke's end, and is not reported; so is a hook
//   at a free tip, a line from the longer line's end to within its half
//   width and a pixel of that end (kHookReachRagged on a ragged page, whose
//   cap's bumps stand out), the two alone there. A short line at a corner
//   stays: it may be a small fillet's chord. A short line on the ring of a
//   reported arc or circle (within its half width and two pixels, within
//   its sweep, no longer than its radius, its ends shared with nothing) is
//   not reported either: it is what a ragged ring left beside its circle.
// - Last, a line no longer than two of its widths and six pixels whose
//   ends meet nothing (no line's or arc's end within a pixel) and every
//   point of which, half a pixel apart, lies on the stroke of a longer
//   line (within its half width and kCoverBeyond, within its span, any
//   way), or on the ring of a circle whose radius is no shorter than the
//   line, is not reported: a burr of a ragged edge or of a crossing's
//   ink, or a stretch of a stroke that another result carries whole. A
//   longer line may be a stroke of a close hatching merged with its
//   neighbours' ink.
//
// Run on lines already moved onto the middle of their strokes: the
// thinning of a ragged edge leaves pieces a pixel off either way, which
// would hide their being one line.
//
// The longest piece's record becomes the joined line; the other pieces and
// the spurs are not reported (their snap mark says so). Dashed lines are
// left as they are. Without ink only pieces that meet or overlap join.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "r2vtool/r2v_ink.h"

// Returns the number of joined lines made (arcs and circles not counted).
int r2vJoinStrokePieces(VrDatabaseHandle* handle, const R2vInk& ink);
