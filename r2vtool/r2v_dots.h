// Filled dots and small rings reported as circles, short dashes as lines,
// and nothing round of no size handed over.
//
//   r2vHandRound          an arc or a circle to the receiver, when it has a
//                         size
//   r2vReportDashes       a line for each short thick stroke standing
//                         alone, along its ink
//   r2vReportDots         a circle for each round filled dot of the picture
//                         that the conversion made into a blob
//   r2vReportSmallRings   a circle for each small ring, its hole under
//                         twice its stroke wide, in place of the pieces its
//                         skeleton fell into
//
// The measures named k... are the constants of the .cpp, in pixels unless
// told there.
//
// A short thick stroke standing alone (a glyph's dash, the dots of an
// umlaut drawn as strokes about as long as their pen is wide) thins to a
// knot: the skeleton gives a blob, a line across it or a line running out
// of its ink, and the dot rule below took the rounder ones for dots. Each
// blob's fill and each line end gives a place to look; there the ink
// 8-connected to it must stay within kDashReach pixels, be kDashLeastWidth
// wide or more and longer along its main axis (of its second moments) than
// across by half its width (kDashLeastLength at least), no longer than
// kDashMostWidths widths and kDashMostSlack, with every pixel within half
// the width and kDashOffLine of its centre line and that line black all
// along but for a pinhole. The width follows from the extent along (half a
// pixel beyond the last pixels' centres) and the area, as of a stroke with
// round ends. It is reported as a line of that width along its centre line,
// in place of the lines wholly on it; where an arc lies on it or a result
// crosses it and goes on, the place stays as it was. Such a dash is no dot.
//
// A filled dot (a schematic's junction, a point marker) is a blob of the
// database: the wires that meet there end at its centre, and the blob
// itself is never reported, so the dot was lost. Each blob's fill discs and
// polygons, each end of a line and each crossing of two lines give a place
// to look (a ragged dot may be traced as lines); there the ink is measured,
// from the place and again from the centre found, along kRays rays from the
// place to where it turns white (stepping over a pinhole or a nick of
// kNick; a place in a pinhole is looked from too, when all round it is ink:
// a ring whose hole is that small is a dot's ink). The rays that run out
// along a wire (longer than the median by more than a pixel) are left out;
// the others' ends are fitted with a circle (least squares), and again
// without the ends a bump or a nick puts more than kOutlier off it. It is a
// dot when at least kLeastRays rays count, their ends lie on the circle
// within kRoundnessShare of its radius and kRoundness at most (RMS; the
// knot where thin strokes merge at a narrow tip strays more), its radius R
// is at least kLeastRadius and more than kDotWiderThanWires times the half
// width of every line reaching it, plus kDotBeyondWires (a junction of
// plain strokes is no dot), and rays run out of it only where lines reach
// it; a short thick dash (above) is no dot. Lines wholly inside it are its
// own skeleton and are not reported. A filled dot is drawn as a circle in a
// pen, filled: its ink reaches half the pen beyond the circle. The pen is
// its wires' where they run on far enough to be measured beyond the rim
// (or, alone, the pen of half the length of the page's strokes: lines, arcs
// and circles longer than twice their width); the outer radius R is drawn
// in by up to kMostRimSettle where the notches of a blob (a tree symbol, a
// knot of merged strokes) would leave a rim of that pen over paper (a blob
// notched deeper is no dot), and the dot is reported as the circle on its
// rim's centre line, half the pen inside (and at least half the rim's
// radius), drawn with that pen; the circle's record is made in the handle's
// first object, in 1/1024 pixel. A line that ends inside the dot and runs
// towards its centre (within kOnDotCentre or its half width) ends at the
// centre: the wires meet there.
//
// A thick ring whose hole the strokes across it inked (a bolt hole of a
// few pixels with its centre marks and bolt circle, the places where a
// line crosses a circle looked at too) keeps only pockets of its hole
// white: rays from its centre find the hole's edge in them, the last white
// of each ray short of kHoleLeastRing from the rim. When the white rays
// fall in kHolePockets runs at least (a ragged pin-hole is one), their
// edges keep to their median within kHoleSpread (RMS), that radius is
// kHoleLeast at least and a circle between hole and rim stays on the ink,
// the dot is that ring: a circle on its centre line, halfway between hole
// and rim, drawn as wide as the ring; the circles lying within its ink
// are its skeleton, and so are the lines inside it but those running
// across its hole between pockets (white within the hole on both sides at
// kAcrossLeast points of them: a centre mark ending inside the ring).
// Where the pockets stop rays (their white longer than kNick), the dot is
// measured again stepping over kPocket, and kept only as such a ring.
//
// A ring whose radius is at most kRingWidest times its stroke's thickness
// has a hole under twice the stroke wide: its skeleton is a knot of a few
// pixels that a ragged edge breaks into short lines and arcs, which neither
// arc joining nor the recentring can measure (their sides are straight runs
// whatever the ring). Such a knot is a group of results whose ends meet
// (within kKnotMeet), no larger than kKnotMostWidths times their stroke's
// width (a pixel at least) and kKnotSlack, and going round, not along one
// side. Its ink is measured from the white of the hole along kRingRays rays
// (each the middle and thickness of the first black run), and again from
// the centre found; it is a ring when the middles' distances leave the
// circle by at most kRingRoundness (RMS), none of the second to fourth
// harmonics of their wave about the angle reaches kRingHarmonic (an oval, a
// triangle, a square), and the radius lies between half and kRingWidest
// times the median thickness. The group becomes one circle of that centre
// and radius, drawn with that thickness; a lone circle is moved there when
// it is that ring (its radius within half the thickness and a pixel), never
// onto a ring inside it.
//
// An arc or a circle whose radius is under half a pixel has no size: the
// knot of a filled dot or of a thick corner can leave the vectorizer an
// arc whose whole-pixel radius rounds to 0, which later passes move by its
// ends to the dot's rim, and the DXF output then refuses it. No such arc
// or circle reaches the receiver: an arc of no size whose ends lie a pixel
// or more apart is handed over as the line between them (the stroke it
// stood for), any other is left out. Nor does a line under half a pixel
// long (the read-out's rule).
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "r2vtool/r2v_entry.h"
#include "r2vtool/r2v_ink.h"
#include "r2vtool/r2v_plane.h"

// The least radius an arc or a circle is handed over with, and the least
// length of a line, 1/1024 pixel.
inline constexpr int32_t kR2vLeastRadius = 512;
inline constexpr int32_t kR2vLeastLength = 512;

// Hands `callback` the arc (kind R2V_KIND_ARC with its flags, data as the
// read-out gives it: centre, radius, start, end, width) or circle (centre,
// radius, width) when its radius is kR2vLeastRadius or more; else as the
// rule above says.
void r2vHandRound(R2vResultCallback callback, int32_t kind, const int32_t* data, V_record* r);

// Returns the number of dashes reported.
int r2vReportDashes(VrDatabaseHandle* handle, const R2vInk& ink);
// Returns the number of dots reported.
int r2vReportDots(VrDatabaseHandle* handle, const R2vInk& ink);
// Returns the number of circles made.
int r2vReportSmallRings(VrDatabaseHandle* handle, const R2vInk& ink);

// The box of an extended arc record's own points (its ends and the points
// of its circle at the axes that its sweep passes), in pixels.
void r2vArcBox(const V_record* arc, r2v::Vec& lo, r2v::Vec& hi);
