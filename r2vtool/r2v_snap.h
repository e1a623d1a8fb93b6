// Angle and grid snapping of a converted drawing, arc re-centring at
// corners and the final clean-up of composed segments.
//
//   snapAlignments          lines near an alignment direction take it exactly,
//                           then move sideways onto the group's grid
//   snapToGrid              one line onto the nearest grid line
//   estimateGridPitch       pitch of a group from its parallel lines
//   recentreCornerArcs      arcs between two straight lines fit them
//   finishComposedSegments  deletes the segments or the composed records
//
// These passes run on an extended database (1/1024 pixel). The alignment
// list is read in pairs of points: point 2k is the origin of group k's grid
// in pixels (x negative: its pitch is to be estimated), point 2k + 1 holds
// the angle of the group's direction in radians (counter-clockwise, y up)
// and the grid pitch in pixels (0 or less: no grid). A last point without
// its partner is ignored. Angles are compared modulo a half turn.
//
// A snapped line keeps its end points: only its direction and centre change,
// and work flag 0x80 tells junction processing that its geometry is fixed.
// `alignCount` counts, up to 2, the parallel lines of the same group found
// exactly one pitch away.
#pragma once

#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_geom.h"

#include <cstdint>

constexpr int R2V_MAX_ALIGNMENT_POINTS = 64;
constexpr int R2V_MAX_ALIGNMENT_GROUPS = R2V_MAX_ALIGNMENT_POINTS / 2;
constexpr uint16_t R2V_FIXED_GEOMETRY = 0x0080;
constexpr int R2V_PITCH_SLOTS = 30;

// The alignment list, as the rectify polygon hands it over: `vertexCount`
// points of two doubles each. Estimated pitches are written back into it.
struct R2vAlignmentList {
    int32_t vertexCount;
    double* vertices; // x0, y0, x1, y1, ...
};

struct R2vSnapEntry {
    V_record* line;
    int32_t group;
};

struct R2vSnapList {
    R2vSnapEntry* entries;
    int32_t count;
    int32_t capacity;
};

// Number of groups the list describes.
int r2vAlignmentGroupCount(const R2vAlignmentList& list);

void snapAlignments(double orthoTolerance, int orthoUseWidth, double gridTolerance,
                    int gridUseWidth, R2vAlignmentList list, int estimateGrid);

int snapToGrid(V_record* line, int32_t pitch, double gridTolerance, int gridUseWidth,
               int32_t originX, int32_t originY, VrDirection direction);

void estimateGridPitch(const R2vSnapList& snaps, R2vAlignmentList list,
                       const VrDirection* directions, int gridUseWidth, double gridTolerance);

// The module's pitch histogram: adding 0 clears it; a value within the
// tolerance of a stored one counts for it; the mode is 0 when empty.
void r2vPitchHistogramAdd(int32_t value, double tolerance);
int32_t r2vPitchHistogramMode();

// A re-centred arc's regres block (made when it has none) takes the sums of
// its circle's left, right and lower points, in whole pixels.
void recentreCornerArcs();

void finishComposedSegments(int composedSegments);
