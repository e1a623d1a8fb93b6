// Snap to vector: the nearest end point, junction, point on a line, arc or
// circle, or point on a black-white edge of a small picture around a query
// point; and the double-precision plane helpers the search uses.
//
//   rastSnapToVector         picture, query, aperture, mode -> point and type
//   vrSnapConvert            the picture through the whole drawing-mode
//                            pipeline and junction processing, then a handler
//   vrSnapDispatch           the handler table (end point, junction, curve)
//   CircleThrough3Points, PointSideOfLine
//   SnapSegmentDistance2, SnapArcDistance2, SnapCircleDistance2,
//   SnapArcPoints, SnapLineCircleIntersect, SnapNormalizeAngle, SnapPointAngle
//
// Mode bits: 1 end points, 2 junctions, 4 points on lines, arcs and circles
// (each searched in the converted database), 8 the pixel-edge search. Found
// types are the same values (0: nothing). Every candidate is measured from
// the query point and replaces the one held only when it is strictly nearer,
// so the result is the nearest over the enabled kinds and, at equal
// distance, the one found first (end points before junctions before
// curves, the edge search last). A candidate must also lie strictly within
// the aperture: junctions and end points in the square max(|dx|, |dy|) <
// aperture, curve and edge points in the disc of that radius.
//
// The vector modes convert the whole picture each call (the command layer
// hands over a square of side 2 x (aperture + 20) pixels), so the cost is
// that of a small conversion. A fatal error of the conversion only removes
// the vector candidates; the edge search still runs.
//
// The edge search looks for the nearest black pixel (the nearest white one
// when the query pixel is black: the picture is inverted for it, and stays
// inverted) and takes the nearest point of that pixel's square.
//
// Plane conventions: pixel coordinates as doubles, x the column and y the
// row; angles are atan2(y - cy, x - cx) in [0, 2 pi). An arc covers the
// angles from its end angle increasing to its start angle, wrapping through
// 2 pi, as a database arc runs from its start to its end with decreasing
// angle. Every comparison of the plane helpers has the tolerance 1e-8.
//
// Not re-entrant: the conversion uses the vectorizer's module state.
#pragma once

#include "cr2vlib/vr_db_handle.h"
#include "raster/picture/rast_geometry.h"

#include <cstdint>

struct TPicture;

constexpr int32_t SNAP_END_POINT = 1;
constexpr int32_t SNAP_JUNCTION = 2;
constexpr int32_t SNAP_CURVE = 4;
constexpr int32_t SNAP_EDGE = 8;

constexpr double SNAP_TOLERANCE = 1e-8;

// One snap request and its best candidate so far.
struct SnapQuery {
    gPoint query;
    gPoint found;
    int32_t mode;
    int32_t type; // 0 none, else SNAP_END_POINT .. SNAP_EDGE
    double best;  // distance of `found`; the largest double while none
    double aperture;
};

// Angles in radians; see the notes above for the direction.
struct SnapArc {
    double cx, cy, radius;
    double endAngle, startAngle;
};

using VrSnapHandler = void (*)(VrDatabaseHandle* handle, void* context);

// 1 done (type 0 when nothing qualified), 0 when the edge search could not
// run for lack of memory.
[[nodiscard]] int rastSnapToVector(TPicture* picture, const gPoint* point, double aperture,
                                   int32_t mode, gPoint* found, int32_t* type);

// 1 when the conversion gave a result (the handler has run on it when it
// holds objects), 0 when it gave none or a fatal error ended it.
[[nodiscard]] int vrSnapConvert(TPicture* picture, VrSnapHandler handler, void* context);
// The handlers whose bits the query's mode sets, in table order;
// `context` is the SnapQuery. The database must be extended.
void vrSnapDispatch(VrDatabaseHandle* handle, void* context);

// 1 with the circle, 0 (outputs untouched) for collinear points.
int CircleThrough3Points(gPoint p1, gPoint p2, gPoint p3, double* cx, double* cy, double* radius);
// 1 when q lies on the line through p1 and p2, else 2 or 3 for its sides
// (2 where (q - p1) x (p2 - p1) is positive).
int PointSideOfLine(gPoint p1, gPoint p2, gPoint q);

// Squared distances from p, with the nearest point of the figure.
double SnapSegmentDistance2(const gLine& segment, gPoint p, gPoint* nearest);
double SnapArcDistance2(const SnapArc& arc, gPoint p, gPoint* nearest);
double SnapCircleDistance2(const gCirc& circle, gPoint p, gPoint* nearest);

// The points (0 .. 2) where the line through p and the arc's centre meets
// the arc.
int SnapArcPoints(const SnapArc& arc, gPoint p, gPoint out[2]);
// The points (0 .. 2) where the line through p1 and p2 meets the circle,
// the one with the smaller x (the smaller y on a vertical line) first.
int SnapLineCircleIntersect(gPoint p1, gPoint p2, const gCirc& circle, gPoint out[2]);

double SnapNormalizeAngle(double angle);
double SnapPointAngle(gPoint centre, gPoint p);
