// End-point quadtree: the records of the current database filed under the
// leaf cells that hold their start and end points, for window queries.
//
//   vrQuadtreeCreate, vrQuadtreeFree
//   vrQuadtreeKey           point key of a coordinate, VR_QUAD_OUTSIDE off the tree
//   vrQuadtreeInsert, vrQuadtreeRemove
//   vrQuadtreeQuery, vrQuadtreeNext, vrQuadtreeFreeQuery
//   vrBuildCadQuadtree, vrBuildMapQuadtree
//   vrSetCurrentQuadtree, vrCurrentQuadtree
//   Open_locational_read, vrNextLocationalRead, vrCloseLocationalRead
//                           one read at a time: the links of a junction, or
//                           the records with an end point in a polygon
//   vrSetReadTypeMask, vrResetVisitStamps, vrRecordEnds, vrSquareWindow,
//   vrLineEndWindow, vrArcEndWindow
//
// Coordinates inside the tree are relative to (x min, y min). The root
// covers 0 .. 2f - 1 for a root size f; level i halves the cell size down
// to the leaf size, a child being numbered (y bit) + 2 * (x bit) of the
// coordinate at that level's size. Records sit only in leaf cells, four to
// a bucket. A point key packs the level index (bits 0-3), one quadrant bit
// (128 even x and y, 64 odd y, 32 odd x, 16 both odd: which leaf of the
// point's 2 x 2 block of leaves) and the block's y (bits 8-19) and x (bits
// 20-31) divided by the scale, so every coordinate up to 65535 fits.
//
// A query lists the buckets of every leaf cell meeting its box (whole
// subtrees where a cell lies inside it), so it costs the cells along the
// box's border plus the hits; a record filed in two cells of the box comes
// twice. Buckets emptied by removals stay in their chain until the tree is
// freed, so that a query still open over them never points at freed
// memory; insertion closes up their holes before growing the chain.
//
// Cells, buckets and query nodes come from the toolbox heap. When it runs
// out the operation logs "<function> - out of memory" at level 6 and
// unwinds through the throw hook; the tree stays whole (a record whose
// bucket could not be had is simply not filed) and a half-built query is
// freed first.
//
// The leaf size is the smallest cell given, or f / 2048 when that is
// larger; keys and cells agree only when it is a power of two (callers use
// 32). Module state: the current tree, which spatial reads use.
#pragma once

#include "cr2vlib/vr_clip.h"
#include "cr2vlib/vr_db_record.h"

#include <cstdint>

constexpr uint32_t VR_QUAD_OUTSIDE = 15;
constexpr int VR_QUAD_MAX_LEVELS = 12;
constexpr int VR_QUAD_BUCKET_SLOTS = 4;

struct VrQuadBucket {
    VrQuadBucket* next;
    int16_t count;     // slots in use, holes left by removals included
    int16_t compacted; // no holes below count
    V_record* slots[VR_QUAD_BUCKET_SLOTS];
};

struct VrQuadCell {
    VrQuadCell* children[4];
    VrQuadBucket* buckets;
};

struct VrQuadtree {
    int32_t rootSize;
    int32_t leafSize;
    int32_t scale;
    int32_t levelIndex;
    int32_t cellSizes[VR_QUAD_MAX_LEVELS];
    int32_t xmin, xmax, ymin, ymax;
    int32_t width, height;
    VrQuadCell root;
};

struct VrQuadQueryNode {
    VrQuadQueryNode* next;
    VrQuadBucket* bucket;
};

struct VrQuadQuery {
    VrQuadQueryNode* first;
    VrQuadQueryNode* last;
    VrQuadQueryNode* node; // position: the bucket being read
    int32_t slot;          // and its next slot
};

[[nodiscard]] VrQuadtree* vrQuadtreeCreate(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax,
                                           int32_t smallestCell);
void vrQuadtreeFree(VrQuadtree* tree);
uint32_t vrQuadtreeKey(const VrQuadtree* tree, int32_t x, int32_t y);
// Both do nothing for VR_QUAD_OUTSIDE.
void vrQuadtreeInsert(V_record* record, uint32_t key, VrQuadtree* tree);
void vrQuadtreeRemove(V_record* record, uint32_t key, VrQuadtree* tree);
// Box in the caller's coordinates; null when it misses the tree.
[[nodiscard]] VrQuadQuery* vrQuadtreeQuery(VrQuadtree* tree, int32_t xmin, int32_t ymin,
                                           int32_t xmax, int32_t ymax);
V_record* vrQuadtreeNext(VrQuadQuery* query);
void vrQuadtreeFreeQuery(VrQuadQuery* query);

// Trees with smallest cell 32 over the unmarked records of the current
// database: types 1-3 (drawing mode) or 1-5 and 7-9 (contour mode), each
// at its start point and, under another key, at its end point.
[[nodiscard]] VrQuadtree* vrBuildCadQuadtree(int32_t xmin, int32_t ymin, int32_t xmax,
                                             int32_t ymax);
[[nodiscard]] VrQuadtree* vrBuildMapQuadtree(int32_t xmin, int32_t ymin, int32_t xmax,
                                             int32_t ymax);

void vrSetCurrentQuadtree(VrQuadtree* tree);
VrQuadtree* vrCurrentQuadtree();

// Locational read. A stamped read hands out each record once: it takes a
// record only while the record's `work` word is below the read's stamp and
// then writes the stamp there; after stamp 65535 every record goes back to
// 0. A spatial read clips its polygon (counter-clockwise on the screen) to
// 0 .. 65535 and reads the current tree over the polygon's box, keeping the
// records with an end point (from the callback) inside or on the polygon.
// When the current object has a blob, the read polygon also goes at the
// head of its first blob's fill list (a polygon fill); failing to get one
// logs "Open_locational_read() - out of memory" and unwinds.
using VrEndsCallback = void (*)(const V_record* record, int32_t* x1, int32_t* y1, int32_t* x2,
                                int32_t* y2);
constexpr int VR_SQUARE_WINDOW_POINTS = 4;

// `polygon` with `count` > 0 opens a spatial read, else a topological one
// of `junction`. Returns the read's stamp when `stamp` is set. `filter`
// turns the type filter on; a read opened without it keeps the filter as
// the reads before left it.
int Open_locational_read(V_record* junction, const VrClipPoint* polygon, int32_t count, int filter,
                         int stamp, VrEndsCallback ends);
V_record* vrNextLocationalRead();
void vrCloseLocationalRead();
void vrSetReadTypeMask(uint16_t mask);
void vrResetVisitStamps();
void vrRecordEnds(const V_record* record, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
// Four points and the closing -1 in `points` (room for five).
int vrSquareWindow(int32_t x, int32_t y, VrClipPoint* points, int32_t* count, int32_t h);
// The band ahead of a line's start (`atStart` set) or end: from 10 pixels
// behind the end and 10 to each side, opening to length / 5 on each side at
// 0.8 x `length` ahead. Four points and the closing -1 (room for five).
int vrLineEndWindow(const V_record* line, int atStart, VrClipPoint* points, int32_t* count,
                    int32_t length);

constexpr int VR_ARC_WINDOW_MAX_POINTS = 26;
// The curved band beyond an arc's start (`atStart` set) or end: from 10
// pixels back inside the arc, following the circle for `length` - 10 more
// in steps of at most 15 degrees, 10 pixels to each side at first and 30
// at the far end (never wider than the radius). 2k + 2 points for k steps
// (1 .. 12), no terminator: room for VR_ARC_WINDOW_MAX_POINTS. An arc of
// radius 0 (or less) gets the square of half size 10 about the end.
int vrArcEndWindow(const V_record* arc, int atStart, VrClipPoint* points, int32_t* count,
                   int32_t length);
