// Filled dots reported as circles.
//
//   r2vReportDots   a circle for each round filled dot of the picture that
//                   the conversion made into a blob
//
// A filled dot (a schematic's junction, a point marker) is a blob of the
// database: the wires that meet there end at its centre, and the blob
// itself is never reported, so the dot was lost. Each blob's fill discs
// and polygons, each end of a line and each crossing of two lines give a
// place to look (a ragged dot may be traced as lines); there the ink is
// measured, from the place and again from the centre found, along 32
// rays from the place to where it turns white (stepping over a pinhole or
// a nick of a pixel and a half). The rays that run out along a wire
// (longer than the median by more than a pixel) are left out; the others'
// ends are fitted with a circle (least squares), and again without the
// ends a bump or a nick puts more than a pixel and a quarter off it. It
// is a dot when at least 20 rays count, their ends lie on the circle
// within three quarters of a pixel (RMS), its radius R is at least three
// pixels and more than one and a half times the half width of every line
// reaching it, plus a pixel (a junction of plain strokes is no dot), and
// rays run out of it only where lines reach it (a short thick dash is no
// dot). Lines wholly inside it are its own skeleton and are not reported.
// The dot is reported as its outline, a circle of radius R drawn with the
// pen of its wires (or half its radius wide when it has none); the
// circle's record is made in the handle's first object, in 1/1024 pixel.
// A line that ends inside the dot and runs towards its centre (within a
// pixel and a half or its half width) ends at the centre: the wires meet
// there.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "r2vtool/r2v_ink.h"

// Returns the number of dots reported.
int r2vReportDots(VrDatabaseHandle* handle, const R2vInk& ink);
