// Crossings of entities with a horizontal scan line y = v: one entity,
// a chain of entities closed by straight connections, and the ray to the
// right of a point. Records and their reduction are in
// geometry/scan_crossings.h; directions: −1 passing up, +1 down, ±2
// touching at a top or bottom (circles and ellipses).
//
//   EntityScanCrossings        any kind, by its type
//   ArcScanCrossings           circular arc
//   EllipticArcScanCrossings   elliptic arc
//   CollectCrossParams         a chain of entities, reduced and sorted
//   RayCrossingsRightOf        crossings right of a point, tagged by entity
#pragma once

#include <cstdint>
#include <span>

#include "entities/rsvt.h"

class CKRVArc;
class CKRVEarc;

// The crossings of one entity: lines and construction lines, circles,
// arcs, ellipses, elliptic arcs and splines (through their sample
// polyline, reduced when the curve is closed); other kinds have none.
// `records` is resized to the count and gets x, y and direction; the tags
// of slots it already held are kept, new slots are 0. Returns the count.
int32_t EntityScanCrossings(const CKRsVt& entity, double v, CKVt2DMNAr& records);

// 0, 1 or 2 records in x order. A line within 1e-6 of the top or bottom
// is clamped onto it, giving two records at one x with opposite
// directions that the reduction removes as a pair. A record outside the
// sweep is still taken within 1e-5 of an end point.
int ArcScanCrossings(const CKRVArc& arc, double v, tagDVT2DMN out[2]);

// 0, 1 or 2 records in x order; a tangent gives one record ±2, signed as
// the arc's run would pass it. No end-point slack beyond 1e-10 in the
// eccentric angle.
int EllipticArcScanCrossings(const CKRVEarc& arc, double v, tagDVT2DMN out[2]);

// The reduced crossings, sorted by x, of the chain pieces[0] … pieces[k−1]
// with every gap between one piece's end and the next one's start, and
// from the last end back to the first start, bridged by a straight edge.
// Every record carries `tag`. A piece without end points (circle,
// ellipse, construction line, polyline, closed spline) adds its own
// crossings but no connection. `out` is replaced. Returns its count.
int32_t CollectCrossParams(int32_t tag, std::span<const CKRsVt* const> pieces, double v,
                           CKVt2DMNAr& out);

// For each listed entity whose box reaches right of p and strictly spans
// p.y, its crossings (±1 only) strictly right of p, tagged with the
// entity's index, inserted into `out` in x order (not cleared first;
// equal x after records already there). Indices outside the table are
// skipped. 1 when `out` is not empty.
int RayCrossingsRightOf(tagDVT2D p, std::span<CKRsVt* const> table,
                        std::span<const int32_t> indices, CKVt2DMNAr& out);
