// Geometry of the end-point operations, free of the document and the view
// so that it can be checked by hand.
//
//   NearestPointOnEntity       where a moved end lands on the element under
//                              the cursor (full circles, full ellipses)
//   NearestPointOnPolyline     the nearest point over a polyline's segments
//   NearestVertexIndex         the vertex a click picks
//   SnapCommonEndToAngleStep   several lines sharing one moving end, Ctrl
//   RightAngleCornerOfLines,
//   RightAngleCornerOfVertex   the corner that squares two segments to the
//                              sheet axes, on the side of the cursor
//   IntersectLineWithEntity,
//   IntersectWithNurbs,
//   StretchCandidates          where an element's moving end may meet the
//                              boundary it is stretched to
//
// Sheet coordinates in millimetres, y down. Ties keep the earlier item.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/dvt2d.h"

class CKRsVt;
class CKRVLine;
class CKRVPolyLine;

// The point of `entity` nearest to `p`: a segment's nearest point; on an
// arc or circle the point of the full circle on the ray from the centre
// through p (centre + (radius, 0) when p is the centre); on a polyline
// NearestPointOnPolyline; on an ellipse or elliptic arc the nearest point
// of the full ellipse; on a construction line the nearest point of the
// segment between its two points. Any other kind gives p itself.
tagDVT2D NearestPointOnEntity(const CKRsVt& entity, tagDVT2D p);
// Over the segments in vertex order, the closing one last when the polyline
// is closed; only a strictly nearer segment replaces the best. A polyline
// without vertices gives p.
tagDVT2D NearestPointOnPolyline(const CKRVPolyLine& polyline, tagDVT2D p);

// Index of the point nearest to `p`; a strictly nearer one replaces the
// best, and differences under 1e-200 on both axes count as distance 0.
// −1 for an empty list.
int32_t NearestVertexIndex(std::span<const tagDVT2D> points, tagDVT2D p);

// Each line's candidate is `s` turned onto the angle step about that
// line's start; the candidate nearest `s` (the earlier on a tie) becomes
// the end of every line.
void SnapCommonEndToAngleStep(std::span<CKRVLine> lines, tagDVT2D s);

// A = (x of line 1's start, y of line 2's start), B = (x of line 2's
// start, y of line 1's start): the one nearer `p` (A on a tie) becomes the
// end of both lines and is returned.
tagDVT2D RightAngleCornerOfLines(CKRVLine& line1, CKRVLine& line2, tagDVT2D p);
// With prev and next the neighbours of vertex i (wrapping round), A =
// (prev.x, next.y) and B = (next.x, prev.y): the one nearer `p`, A on a
// tie.
tagDVT2D RightAngleCornerOfVertex(const CKRVPolyLine& polyline, int32_t i, tagDVT2D p);

// The line through a→b (mode 0), the horizontal (1) or the vertical (2)
// through a, against the unbounded carrier of a line, arc, circle,
// ellipse, elliptic arc or construction line, or against every segment
// line of a polyline (the closing one too when it is closed). Points are
// appended; their number.
int IntersectLineWithEntity(tagDVT2D a, tagDVT2D b, const CKRsVt& entity, int mode,
                            std::vector<tagDVT2D>& out);
// Two entities of which one is a spline; points appended, their number.
int IntersectWithNurbs(const CKRsVt& a, const CKRsVt& b, std::vector<tagDVT2D>& out);

// The points the moving end of an element may go to: for the stretch
// along the element (mode 0) s is the boundary and r the element, for the
// horizontal (1) and vertical (2) stretch s is the element and r the
// boundary. `pick` is the click that chose the element; it decides which
// end of a line or polyline moves. The list is replaced.
void StretchCandidates(tagDVT2D pick, const CKRsVt& s, const CKRsVt& r, int mode,
                       std::vector<tagDVT2D>& out);

// The end segment of an open polyline seen from `pick`: the first segment
// from vertex 1 to vertex 0 when vertex 0 is strictly nearer than the last
// vertex, else the last one towards the last vertex. `kept` is its first
// point, the moving vertex's neighbour. False with fewer than two vertices.
bool PolylineEndSegment(const CKRVPolyLine& polyline, tagDVT2D pick, tagDVT2D& kept,
                        tagDVT2D& moving);
