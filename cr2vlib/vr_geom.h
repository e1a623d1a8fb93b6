// Integer geometry on vector records: directions, angles, distances, feet
// of perpendiculars, nearest circle points, line/line intersections and the
// circle through three points.
//
//   vrSetGeometryUnit, vrGeometryUnit
//   vrUnitDirection, vrBinaryAngle, vrAngle, vrSweepAngle
//   vrSideOfLine, vrFartherPoint
//   vrPointDistance2, vrPointLineDistance2, vrPointChordDistance2,
//   vrPointCircleDistance2, vrPointRecordDistance2
//   vrFootOnLine, vrNearestCirclePoint, vrNearestPointOnRecord
//   vrStartOf, vrEndOf (a record's two ends, whatever its form)
//   vrEndDistance2, vrEndAtJunctionDistance2, vrNearestEnd, vrNearestJunction
//   vrLineLineIntersect, vrLine4PIntersect, vrLineCircleIntersect,
//   vrLine2PCircleIntersect, vrCircleCircleIntersect
//   vrLineLineJunction, vrLineCircleJunction, vrCircleCircleJunction,
//   vrJunctionOfLinks
//   vrPointInLineExtent, vrPointInArcRange, vrPointOnLink
//   vrIntersectLinks, vrCrossoverLinkIntersection,
//   vrCrossoverPairIntersection, vrLinesOverlap
//   vrCircleThrough3IntPoints, vrRegresCount2
//
// Coordinates are in the unit of the database: whole pixels while it is
// compact, 1/1024 pixel once it is extended (valid range 0 .. 67107840,
// tested unsigned). The geometry unit u (1, or 1024 after the conversion) is
// the tolerance of the circle tests. Directions are unit vectors scaled by
// 32767.
//
// Range codes of the intersections: 0 no point, 1 one point in range, 2 one
// point out of range, 3 two points in range, 4 two points of which the
// first (returned first) is in range, 5 two points out of range. "Rounded" is half away from zero, "truncated" toward
// zero. Every product of two coordinates is formed in 64 bits (or wider), so
// extended coordinates never wrap; squared distances come back as doubles.
#pragma once

#include "cr2vlib/vr_db_record.h"

#include <cstdint>

struct VrPoint {
    int32_t x, y;
    bool operator==(const VrPoint&) const = default;
};

struct VrDirection {
    int16_t x, y;
    bool operator==(const VrDirection&) const = default;
};

constexpr int32_t VR_COORDINATE_MAX = 67107840; // 65535 * 1024

void vrSetGeometryUnit(int32_t unit);
int32_t vrGeometryUnit();

VrDirection vrUnitDirection(int32_t dx, int32_t dy);
int32_t vrBinaryAngle(VrPoint a, VrPoint b);
float vrAngle(VrPoint a, VrPoint b);
float vrSweepAngle(VrPoint apex, VrPoint c, VrPoint e);
int vrSideOfLine(VrPoint p, VrPoint q, VrPoint r);
int vrFartherPoint(VrPoint p, VrPoint q, VrPoint r);

double vrPointDistance2(VrPoint p, VrPoint q);
int vrFootOnLine(VrPoint p, VrPoint linePoint, VrDirection direction, VrPoint* foot);
double vrPointLineDistance2(VrPoint p, VrPoint linePoint, VrDirection direction);
double vrPointChordDistance2(VrPoint p, VrPoint q1, VrPoint q2);
int vrNearestCirclePoint(VrPoint p, VrPoint centre, int32_t radius, VrPoint* nearest);
double vrPointCircleDistance2(VrPoint p, VrPoint centre, int32_t radius);
double vrPointRecordDistance2(VrPoint p, const V_record* record);
int vrNearestPointOnRecord(VrPoint p, const V_record* record, VrPoint* nearest);

int vrLineLineIntersect(VrPoint p, VrDirection d, VrPoint q, VrDirection e, VrPoint* point);
int vrLine4PIntersect(VrPoint a, VrPoint b, VrPoint c, VrPoint d, VrPoint* point);

VrPoint vrStartOf(const V_record* r);
VrPoint vrEndOf(const V_record* r);
// The start point when `atStart`, else the end point.
VrPoint vrEndOfSide(const V_record* r, int atStart);
double vrEndDistance2(VrPoint p, const V_record* record);
double vrEndAtJunctionDistance2(VrPoint p, const V_record* record, const V_record* junction);
VrPoint vrNearestEnd(VrPoint p, const V_record* record);
V_record* vrNearestJunction(VrPoint p, const V_record* record);

int vrLineCircleIntersect(VrPoint a, VrDirection d, VrPoint centre, int32_t radius, VrPoint* first,
                          VrPoint* second);
int vrLine2PCircleIntersect(VrPoint centre, int32_t radius, VrPoint p0, VrPoint p1, VrPoint* first,
                            VrPoint* second);
int vrCircleCircleIntersect(VrPoint c1, int32_t r1, VrPoint c2, int32_t r2, VrPoint* first,
                            VrPoint* second);

int vrLineLineJunction(VrPoint a, VrDirection d, VrPoint e, VrDirection g, VrPoint* junction,
                       VrDirection* direction);
int vrLineCircleJunction(VrPoint a, VrDirection d, VrPoint centre, int32_t radius,
                         VrPoint* junction, VrDirection* direction);
int vrCircleCircleJunction(VrPoint c1, int32_t r1, VrPoint c2, int32_t r2, VrPoint* junction,
                           VrDirection* direction);
int vrJunctionOfLinks(const V_record* a, const V_record* b, VrPoint* junction,
                      VrDirection* direction);

int vrPointInLineExtent(VrPoint p, const V_record* record);
// An arc record runs from its start to its end with decreasing image angle
// (counter-clockwise on the screen, y growing downwards); its ends belong
// to its range.
int vrPointInArcRange(VrPoint p, const V_record* arc);
int vrPointOnLink(VrPoint p, const V_record* record);

// The intersection of two links chosen for the junction: 1 (two straight
// records) or 2 (one point otherwise), 1 for a choice between two points,
// 0 for none.
int vrIntersectLinks(const V_record* junction, const V_record* a, const V_record* b,
                     VrPoint* point);
// The crossover's blob stands for the junction of the choice.
V_record* vrCrossoverLinkIntersection(const V_record* record, const V_record* crossover,
                                      VrPoint* point);
int vrCrossoverPairIntersection(const V_record* c1, const V_record* c2, V_record** first,
                                V_record** second, VrPoint* point);
int vrLinesOverlap(const V_record* a, const V_record* b);

int vrCircleThrough3IntPoints(VrPoint p1, VrPoint p2, VrPoint p3, VrPoint* centre, int32_t* radius);
int64_t vrRegresCount2(const V_record* record);
