// Line types: dash patterns in millimetres on the sheet, walked in device
// units with alternating LineTo (dash) and MoveTo (gap) on the solid pen.
//
//   DrawDashedSegment       one straight segment; the pattern restarts
//   DrawDashedPolyline      a tessellated curve; the pattern runs on
//   BuildDashPattern        the normalised pattern of a line type
//   ChooseDashStepAngle     tessellation step for a device radius
//   TessellateArcForDraw, TessellateArcByStep
//   EllipticArcSweep, TessellateEllipticArcForDraw, TessellateEllipticArcByStep
//   DrawCurveWithLineType   circle or arc given as a square and two points
//   DrawEllipticArcWithLineType
//
// Element k of line type t is pitch[t][k]·sx + 0.5 device units long (not
// rounded), so a pattern keeps its size on the sheet at every zoom. Line
// types 1 and 2 use two elements, 3 four and 4 six; any other type repeats
// element 0 as dashes. Positions go to the context as T(v + 0.5).
#pragma once

#include <vector>

#include "entities/draw/draw_context.h"

void DrawDashedSegment(const CKDrawContext& ctx, int32_t lineType, DcPoint p1, DcPoint p2);
void DrawDashedPolyline(const CKDrawContext& ctx, int32_t lineType, const tagDVT2D* points,
                        int count);

// For t = 1 … 4: the element count (2, 2, 4, 6), the period (sum of the
// elements) and the elements over the period, dashes positive and gaps
// negative. 0 for other types.
int BuildDashPattern(int32_t lineType, double& period, double fractions[6]);

// Radians. `radius` is in device units.
double ChooseDashStepAngle(const CKDrawContext& ctx, double radius);

// Points from start through increasing atan2 angle to end; a start on the
// end's ray gives a full turn.
std::vector<tagDVT2D> TessellateArcForDraw(const CKDrawContext& ctx, tagDVT2D centre,
                                           tagDVT2D start, tagDVT2D end, double radius);
std::vector<tagDVT2D> TessellateArcByStep(const CKDrawContext& ctx, tagDVT2D centre, tagDVT2D start,
                                          tagDVT2D end, double radius, double step);
// Points through decreasing eccentric angle from p1 to p2 (counter-
// clockwise on the screen); p1 = p2 gives a full turn.
// What the walk from p1 to p2 sweeps of the eccentric angle, in (0, 2π].
double EllipticArcSweep(tagDVT2D centre, tagDVT2D p1, tagDVT2D p2, double a, double b, double phi);
std::vector<tagDVT2D> TessellateEllipticArcForDraw(const CKDrawContext& ctx, tagDVT2D centre,
                                                   tagDVT2D p1, tagDVT2D p2, double a, double b,
                                                   double phi, double stepRadius);
std::vector<tagDVT2D> TessellateEllipticArcByStep(const CKDrawContext& ctx, tagDVT2D centre,
                                                  tagDVT2D p1, tagDVT2D p2, double a, double b,
                                                  double phi, double step);

// Integer square (left, top, right, bottom) of the circle: counter-
// clockwise on the screen from p1 to p2, as the platform's arc; p1 = p2
// draws the full circle.
void DrawCurveWithLineType(const CKDrawContext& ctx, int32_t lineType, const DcRect& square,
                           DcPoint p1, DcPoint p2);
void DrawEllipticArcWithLineType(const CKDrawContext& ctx, int32_t lineType, tagDVT2D centre,
                                 tagDVT2D p1, tagDVT2D p2, double a, double b, double phi);
