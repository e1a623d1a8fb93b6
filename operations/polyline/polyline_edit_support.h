// What the polyline operations share: finding the entity and the vertex
// nearest to a point, the vertex marks, and putting new entities in the
// place of one they replace.
//
//   NearestEntityIndex  the root-group index of the shown entity nearest
//                       to a point, without a distance limit; -1 for none
//   NearestVertex       the vertex nearest to a point (the lower index of
//                       equals); -1 for a polyline without vertices
//   PolylineAt          the polyline at a root-group index, else null
//   DrawVertexMarks     an X of four 3-pixel strokes at every vertex, in
//                       copy mode, so the marks stay until the views redraw
//   ReplaceWithPieces   the pieces appended with new ids, placed right
//                       after the replaced entity in its draw-order list,
//                       then that entity (and nothing else) taken out; all
//                       or nothing
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/dvt2d.h"

class CKRsVt;
class CKRsVtGrp;
class CKRVPolyLine;
class CFsView;
class DeviceContext;

int32_t NearestEntityIndex(const CKRsVtGrp& root, tagDVT2D p);
int32_t NearestVertex(const CKRVPolyLine& polyline, tagDVT2D p);
CKRVPolyLine* PolylineAt(const CKRsVtGrp& root, int32_t index);
void DrawVertexMarks(DeviceContext& dc, const CFsView& view, const CKRVPolyLine& polyline);

// False with the drawing as it was: the index names no entity, there are
// no pieces, or the room for them could not be made (also when an
// allocation throws, which does not escape).
[[nodiscard]] bool ReplaceWithPieces(CKRsVtGrp& root, int32_t index,
                                     std::vector<std::unique_ptr<CKRsVt>> pieces);
