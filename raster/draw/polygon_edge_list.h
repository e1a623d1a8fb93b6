// Polygon edge lists: a polygon scan-converted row by row, one span at a
// time, for the polygon fills of polygon_fill.h.
//
//   AllocEdgeList, NextEdgeListSpan, NextEdgeCrossing, FreeEdgeList
//   dblAllocEdgeList, dblNextEdgeListSpan, dblNextEdgeCrossing,
//   dblFreeEdgeList
//
// Method. The closed outline (the last vertex joins the first) is kept as
// its non-horizontal edges, each with its upper end as the top. The edges
// are ordered once so that of two edges that share a row the one further
// left on that row comes first (at a vertex the outline passes through, the
// edge ending there comes before the edge starting there). The walk then
// visits, row after row, every edge that spans the row, in that order: each
// visit is one crossing, the edge's column on the row. Crossings pair up
// into spans; a vertex where the outline turns (the top or bottom of two
// edges) is a pair of its own, one where it passes through counts once, and
// consecutive spans of a row that touch are joined.
//
// Integer edges step by dx / dy per row with a Bresenham error term, so the
// column on row top + k is top column + round(k dx / dy), halves away from
// the top column. On its top row an edge covers half of its first run: a
// shallow boundary reaches floor(|step| / 2) further out there, which keeps
// the rows of a shallow edge from leaving gaps. On its bottom row the
// crossing is kept within the bottom column.
//
// Double edges keep a slope s instead of a step and error; rows are the
// polygon's top row + k, which need not be whole numbers. The top-row half
// run is that of the integer walk, floor(|s| / 2) outwards.
//
// Cost: ordering is a selection, quadratic in the edge count and more
// where a position's choice moves many times; the walk visits every edge
// on every row of the polygon, also rows outside any picture. Both lists and their edges come from the toolbox heap and live
// for one polygon call.
//
// Limits: vertex rows and columns must lie within +-(2^30 - 1) (double
// vertices must also be numbers), so that no column of the walk overflows;
// a polygon beyond that is not built. The vertex count is not limited
// otherwise.
#pragma once

#include <cstdint>

struct PolygonVertex {
    int32_t row;
    int32_t column;
};

struct dblPolygonVertex {
    double row;
    double column;
};

struct PolyEdge {
    int32_t topColumn;
    int32_t topRow; // < bottomRow
    int32_t bottomColumn;
    int32_t bottomRow;
    int32_t step;      // dx / dy, truncated toward zero
    int32_t remainder; // dx % dy, with the sign of dx
    int32_t column;    // column on the row being walked
    int32_t error;
};

struct EdgeList {
    int32_t vertexCount;
    int32_t edgeCount;
    int32_t topRow;      // smallest vertex row
    int32_t bottomRow;   // largest vertex row
    int32_t currentEdge; // -1 before the first crossing
    int32_t currentRow;
    int32_t pendingStart; // the span found but not yet delivered
    int32_t pendingEnd;
    PolyEdge* edges;
};

struct dblPolyEdge {
    double topColumn;
    double topRow;
    double bottomColumn;
    double bottomRow;
    double slope; // dx / dy, or dx itself when dy < 1
    double column;
};

struct dblEdgeList {
    int32_t vertexCount;
    int32_t edgeCount;
    double topRow;
    double bottomRow;
    int32_t currentEdge;
    double currentRow;
    double pendingStart;
    double pendingEnd;
    dblPolyEdge* edges;
};

// Null when the polygon has fewer than two non-horizontal edges, holds the
// same edge twice, lies beyond the limits above, or the toolbox heap cannot
// hold the list.
[[nodiscard]] EdgeList* AllocEdgeList(const PolygonVertex* vertices, int32_t count);
// The next span (row, start .. end, both included) in row order: 1, or 0
// once the polygon is exhausted.
[[nodiscard]] int NextEdgeListSpan(EdgeList* list, int32_t* row, int32_t* start, int32_t* end);
// The next crossing of the walk: `hint` < 0 asks for a left boundary, else
// a right one (it decides the top-row half step) and comes back as the
// crossing's status: -1 on the edge's top row, 1 on its bottom row, else 0.
// 0 once the walk is past the bottom row.
[[nodiscard]] int NextEdgeCrossing(EdgeList* list, int32_t* column, int32_t* hint);
void FreeEdgeList(EdgeList* list); // accepts null

[[nodiscard]] dblEdgeList* dblAllocEdgeList(const dblPolygonVertex* vertices, int32_t count);
[[nodiscard]] int dblNextEdgeListSpan(dblEdgeList* list, double* row, double* start, double* end);
[[nodiscard]] int dblNextEdgeCrossing(dblEdgeList* list, double* column, int32_t* hint);
void dblFreeEdgeList(dblEdgeList* list);
