// Drawing-mode vectorizer: the last stage for one frame. The analysed
// chains become line, flat-arc, arc and circle records, with node records
// between consecutive records of one chain, blob records at tracer nodes and
// over thick areas, and fill records that outline the thick parts.
//
//   vrCadVectorizer   analysed object -> object record; frees the input
//   PRTITION          top-down split of a vertex polyline
//   PRTITION2         adds a run to a row of a run table
//   vrNextRunStack    takes one vertical stack of touching runs
//   vrFillRecordKind  the fill kind FILLRCG gives a run stack
//
// Method, per chain: the thin parts are walked vertex by vertex (a vertex
// where the direction code changes), split by the partition, and each
// segment's pixels, regenerated between vertices, go into least-squares
// sums; consecutive segments merge into arcs while a circle fits them within
// half a pixel, arcs that a line fits as well become flat arcs, and lines
// absorb their successors while a line fits within a pixel. Thick parts are
// copied into chains of their own and gathered, with every chain they
// touch, into one blob; a blob much wider than its links is painted as
// discs of its width samples into a run table whose stacks become fill
// discs or polygons.
//
// The partition tolerance is at least 1: a value below it would never end a
// range, so PRTITION raises it.
//
// The walk, the partition, blobs and fills serve the contour vectorizer too
// (vr_map_vectorize.h); what each does its own way is its flavour
// (vr_vectorize_work.h).
//
// Records, regres blocks and fill records come zeroed from the OGMM heap,
// work memory from the OGMM pool. Running out logs "vrCadVectorizer -
// Insufficient memory" (or the PRTITION, PRTITION2, FILLRCG variant) at the
// fatal level, which unwinds to the conversion's entry; the OGMM heap takes
// what was half built. Module state: one call at a time.
#pragma once

#include "cr2vlib/vr_analyze.h"
#include "cr2vlib/vr_db_record.h"
#include "cr2vlib/vr_param.h"

#include <cstdint>

constexpr int32_t VR_VEC_MAX_VERTICES = 999; // walked vertices and the final one
constexpr int32_t VR_VEC_WALK_LIMIT = 998;
constexpr int32_t VR_VEC_MAX_STACK_ROWS = 999;
constexpr int32_t VR_VEC_DEFAULT_SMALL_OBJECT = 5;
constexpr int32_t VR_VEC_FILL_VERTEX_LIMIT = 255;

// Run table of a thick area: one sorted list of runs per row.
struct VrTableRun {
    VrTableRun* next;
    int32_t x0, x1; // inclusive
};

struct VrRunTable {
    int32_t firstRow;
    int32_t lastRow;
    VrTableRun** rows; // lastRow - firstRow + 1 lists
    // No row above this one holds a run: the stacks are taken from the top,
    // and each looked for its first run from the table's first row, over
    // the thousands of rows a dithered area's blob emptied.
    int32_t firstFilled;
};

[[nodiscard]] V_record* vrCadVectorizer(VrAnalysedObject* object, const vrRecogParam* param);
// For tests: the byte the work area's scratch arrays are filled with for
// each object, so that a result leaning on their first contents shows;
// -1, the default, leaves them as the pool gives them.
void vrSetVectorizerScratchFill(int byte);

// Writes the indices of the segment starts, then n - 1, then -1, into
// `out` (room for n + 1 entries); the number of indices before the -1.
int32_t PRTITION(int32_t* out, const int32_t* x, const int32_t* y, int32_t n, int32_t tolerance);

[[nodiscard]] VrRunTable* vrCreateRunTable(int32_t firstRow, int32_t lastRow);
void vrFreeRunTable(VrRunTable* table);
void PRTITION2(VrRunTable* table, int32_t row, int32_t x0, int32_t x1);
// Fills left[], right[] and rows[] (room for VR_VEC_MAX_STACK_ROWS + 1),
// each closed by -1; the rows taken, 0 when the table is empty.
int32_t vrNextRunStack(VrRunTable* table, int32_t* left, int32_t* right, int32_t* rows,
                       int32_t* pixelCount);

// The kind (V_FILL_DISC or V_FILL_POLYGON) of a run stack from its two
// partitioned edges: vertices (x, y) of the left edge top down and of the
// right edge top down, and the stack's pixel count.
int16_t vrFillRecordKind(const int32_t* leftX, const int32_t* leftY, int32_t leftCount,
                         const int32_t* rightX, const int32_t* rightY, int32_t rightCount,
                         int32_t pixelCount);
