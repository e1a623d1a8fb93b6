// Filled polygons in tiled pictures.
//
//   FillPolygonTPicture     the polygon through integer vertices
//   dblFillPolygonTPicture  the polygon through double vertices
//
// The closed outline (the last vertex joins the first; the vertices are
// not changed) is walked row by row through an edge list
// (polygon_edge_list.h), and each span is clipped to the picture and
// painted with FillSpanTPicture: colour 1 black, any other value white.
// Spans and rows outside the picture are skipped without error. Both
// boundary rows and columns of the outline are painted.
//
// Double polygons: when every vertex is a whole number the integer walk
// paints them, pixel for pixel as FillPolygonTPicture. Otherwise a span's
// row, start and end are truncated toward zero; a span whose ends land on
// one column paints that column and the next.
//
// Results: 1, or 0 when the picture records undo (error 3), when the edge
// list cannot be built (error 12: fewer than two edges that are not
// horizontal, an edge twice, vertices beyond the edge list's limits, or no
// memory in the toolbox heap) or when a tile cannot be allocated (error 1;
// the spans painted before stay). The edge list needs the toolbox heap of a
// raster command.
#pragma once

#include "raster/draw/polygon_edge_list.h"
#include "raster/picture/tpicture.h"

#include <cstdint>

[[nodiscard]] int FillPolygonTPicture(TPicture* picture, const PolygonVertex* vertices,
                                      int32_t count, int32_t colour);
[[nodiscard]] int dblFillPolygonTPicture(TPicture* picture, const dblPolygonVertex* vertices,
                                         int32_t count, int32_t colour);
