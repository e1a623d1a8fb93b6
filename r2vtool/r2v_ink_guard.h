// The last guard of a conversion's results: nothing is reported over blank
// paper.
//
//   r2vKeepResultsOnInk   the reported lines, arcs and circles of a handle
//                         (1/1024 pixel) cut where they leave the ink
//   r2vBlankStretches     the stretches of a path that lie over blank paper
//
// The passes before this one join pieces across gaps, carry line ends on to
// crossings and corners, and restore stretches; each judges the ink by its
// own rule, and where several of them act on one stroke their results can
// run over paper that has no ink at all (a door leaf's line carried on to a
// wall, a chord across the bend of a near-straight run). A scanned drawing
// has no entity there, so here every reported solid result is walked along
// its centre line a quarter pixel a step, and a place counts as on ink when
// its pixel or one of the eight around it is black (the ink dilated by one
// pixel: the staircase of a slanted edge and a pinhole stay ink). A stretch
// off the ink longer than kMostBlankRun is cut out: a line or an arc keeps
// its record for its first piece on ink and gets new records for the
// others; a circle becomes the arcs of its inked part. The stretches left
// on one result add up to kMostBlankTotal at most, or they are cut too.
// A piece no longer than the stroke's width and kLeastPieceMargin is the
// crossing of another stroke, not this one's ink, and is not reported.
// Dashed results run over their gaps by design and are left as they are,
// and so is a solid result whose ink comes as a dashing's dashes.
// Both limits lie under 0.3 mm at every resolution from 200 dpi up.
//
// Cost: four places a pixel of result length, each a read of one pixel
// (and of eight more off the ink).
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "r2vtool/r2v_ink.h"

#include <functional>
#include <utility>
#include <vector>

// A stretch off the ink longer than this is cut out (pixels along the
// result): the dilated ink covers a slanted edge's staircase and a
// one-pixel pinhole, so a run off it is paper with no stroke.
constexpr double kMostBlankRun = 1.0;
// The shorter runs left on one result add up to at most this (pixels).
constexpr double kMostBlankTotal = 2.0;
// A piece left between cuts no longer than the stroke's width and this
// (pixels) is only where the result crossed another stroke.
constexpr double kLeastPieceMargin = 2.0;
// A dashed line joined into one result spans its gaps by design. Its ink
// between the cuts is a run of at least kLeastDashes dashes (an open
// path's first and last may be cut short and are not weighed) whose
// lengths, and whose gaps, each lie within half their median of it, but
// never more than kDashWindow pixels; the pattern is one that the dash
// analysis of the promotion takes for a dashing: dashes of 10 to 250
// pixels, gaps of 5 to 125, a dash at most six gaps long and a gap at most
// two dashes.
// Each dash is a stroke along the result: across it, in its middle, its
// ink is at most kMostDashWidth of the result's widths and
// kLeastPieceMargin wide (a stroke the result crosses, as hatching, runs on
// across it).
constexpr double kMostDashWidth = 2;
// Across each gap, in its middle, the paper is blank for the result's width
// and this (pixels) either side of it.
constexpr double kGapClear = 1.0;
constexpr int kLeastDashes = 3;
constexpr double kDashWindow = 20;
constexpr double kLeastDash = 10, kMostDash = 250;
constexpr double kLeastGap = 5, kMostGap = 125;
constexpr double kMostDashPerGap = 6, kMostGapPerDash = 2;
// The step of the walk along a result (pixels).
constexpr double kInkGuardStep = 0.25;

// Whether the point (x, y), pixels, lies on the ink dilated by one pixel.
bool r2vOnDilatedInk(const R2vInk& ink, double x, double y);

// The stretches [from, to] of a path `length` pixels long, whose point at
// distance s is at(s), that lie off the dilated ink, in order.
std::vector<std::pair<double, double>>
r2vBlankStretches(const R2vInk& ink, double length,
                  const std::function<void(double, double&, double&)>& at);

// Whether a circle about (cx, cy) of `radius`, drawn `width` wide (pixels),
// stays whole under the guard.
bool r2vCircleStaysOnInk(const R2vInk& ink, double cx, double cy, double radius, double width);

// Returns the number of results cut. Without ink nothing is cut.
int r2vKeepResultsOnInk(VrDatabaseHandle* handle, const R2vInk& ink);
