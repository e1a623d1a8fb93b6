// Drawing steps shared by the line-like kinds' Draw (draw_lines.cpp).
#pragma once

#include <cstdint>

#include "entities/draw/draw_context.h"

tagDVT2D GhostOrSelf(const CKDrawContext& ctx, tagDVT2D p);

double GhostScale(const CKDrawContext& ctx);

void SegmentWithLineType(const CKDrawContext& ctx, int32_t lineType, DcPoint p1, DcPoint p2);

// The circular arc of the device square counter-clockwise on the screen
// from `from` to `to` about `centre` (sheet points, ghost applied), by
// DrawCurveWithLineType from the ends' device points. Rounding must not
// turn the arc into its complement: ends that round onto one point, or
// past each other, give the whole circle when the arc sweeps more than a
// half turn (its gap is below a pixel), else the chord of the ends, which
// is nothing when they share a point. Ends that are one sheet point (a
// full-circle arc) draw nothing.
void ArcWithLineType(const CKDrawContext& ctx, int32_t lineType, const DcRect& square,
                     tagDVT2D centre, tagDVT2D from, tagDVT2D to);

// The elliptic arc of device semi-axes a, b turned by phi, counter-
// clockwise on the screen from `from` to `to` about `centre` (sheet points,
// ghost applied), by DrawEllipticArcWithLineType from the device points.
// As for the circular arc, rounding must not turn the arc into its
// complement: ends that round onto one point or past each other give the
// whole ellipse when the arc sweeps more than a half turn, else the chord
// of the ends. Ends that are one sheet point draw the whole ellipse.
void EllipticArcWithLineType(const CKDrawContext& ctx, int32_t lineType, tagDVT2D centre,
                             tagDVT2D from, tagDVT2D to, double a, double b, double phi);
