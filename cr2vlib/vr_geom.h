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
//   vrLineLineIntersect, vrLine4PIntersect
//   vrCircleThrough3IntPoints, vrRegresCount2
//
// Coordinates are in the unit of the database: whole pixels while it is
// compact, 1/1024 pixel once it is extended (valid range 0 .. 67107840,
// tested unsigned). The geometry unit u (1, or 1024 after the conversion) is
// the tolerance of the circle tests. Directions are unit vectors scaled by
// 32767.
//
// Range codes of the intersections: 0 no point, 1 one point in range, 2 one
// point out of range. "Rounded" is half away from zero, "truncated" toward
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

int vrCircleThrough3IntPoints(VrPoint p1, VrPoint p2, VrPoint p3, VrPoint* centre, int32_t* radius);
int64_t vrRegresCount2(const V_record* record);
