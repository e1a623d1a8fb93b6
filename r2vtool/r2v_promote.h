// Alignment promotion: composed records take the place of their segments.
//
//   promoteAlignments     the whole promotion on the current database
//   promoteDashedOwners   dash analysis of every parent, then the segments go
//   findDashRun           the longest run of regular dashes of one parent
//   orderDashesAlongLine, orderDashesAlongArc
//   rebuildDashedOwner    solid and dashed records in place of the parent
//   makeDashRecord        one new record between two points
//   pointAlongOwner       a point moved along the parent's line or circle
//
// Desegmentation composes collinear or co-circular segments into joined
// records (joined line, straight run, arc, circle); each segment names its
// parent as first owner. Here the parents become ordinary links at the
// junctions of their segments, nearly closed joined arcs become circles,
// and, with the dash switch on, each parent's segments are read as a dash
// pattern: a run of regular dashes becomes one dashed record, the rest
// solid records, and the parent is hidden (`snapMark` 255); a parent whose
// segments are all regular only gets `snapMark` 1. The segments are deleted.
//
// The database is compact (whole pixels). The two per-junction lists hold
// at most R2V_PROMOTE_LIST_MAX entries; one more is a fatal logic error
// that ends the conversion through the error log's throw hook.
#pragma once

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_geom.h"

#include <cstdint>

constexpr int R2V_PROMOTE_LIST_MAX = 1024;
constexpr uint8_t R2V_SNAP_DASHED = 1;
constexpr uint8_t R2V_SNAP_REPLACED = 255;

struct R2vDash {
    int32_t sx, sy, ex, ey;
    int32_t dash; // length along the parent
    int32_t gap;  // to the next entry's start, 0 for the last
    int32_t run;  // length of the entry's regular run; negated once it is a dash of the pattern
};

// Grown by R2V_DASH_STEP entries at a time on the toolbox heap.
constexpr int32_t R2V_DASH_STEP = 100;
struct R2vDashList {
    R2vDash* entries;
    int32_t count;
    int32_t capacity;
};

void promoteAlignments(int dashSwitch);
void promoteDashedOwners(int dashSwitch);
int findDashRun(R2vDashList& list, V_record* owner);
void orderDashesAlongLine(R2vDashList& list);
void orderDashesAlongArc(R2vDashList& list, const V_record* owner);
void rebuildDashedOwner(R2vDashList& list, int32_t meanDash, int32_t meanGap, V_record* owner);
void makeDashRecord(VrPoint a, VrPoint b, uint8_t value, const V_record* owner);
VrPoint pointAlongOwner(VrPoint a, VrPoint b, int32_t distance, int direction,
                        const V_record* owner);
