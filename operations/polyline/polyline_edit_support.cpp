/*
 * Helpers of the polyline operations that all work on indexes into the root group. A click becomes
 * an entity index, PolylineAt turns that index into a polyline or null, and NearestVertex picks
 * the vertex to edit. ReplaceWithPieces takes an entity out of the group, so an index found before
 * it must be looked up again afterwards.
 */
#include "operations/polyline/polyline_edit_support.h"

#include <new>

#include "document/fs_view.h"
#include "entities/group/group.h"
#include "entities/polyline.h"
#include "operations/xor_draw.h"

namespace {

// The one-click operations take the nearest entity however far it lies.
constexpr double kNoPickLimit = 1e12;

// The half size of a vertex mark, in pixels.
constexpr int32_t kMarkPixels = 3;

double distance2(tagDVT2D a, tagDVT2D b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Takes out every entity from `first` on, newest first.
void takeBackFrom(CKRsVtGrp& root, int32_t first)
{
    while (root.Count() > first) {
        std::unique_ptr<CKRsVt> back = root.RemoveAt(root.Count() - 1);
        if (back)
            root.RemoveFromDrawOrder(back.get());
    }
}

} // namespace

int32_t NearestEntityIndex(const CKRsVtGrp& root, tagDVT2D p)
{
    int32_t index = -1;
    double d2 = 0;
    // The squared distance that comes back is not needed; with the limit this wide only the index
    // counts.
    if (!root.DistanceTo(p, kNoPickLimit, index, d2))
        return -1;
    return index;
}

int32_t NearestVertex(const CKRVPolyLine& polyline, tagDVT2D p)
{
    int32_t best = -1;
    double bestD2 = 0;
    for (int32_t i = 0; i < polyline.VertexCount(); ++i) {
        const double d2 = distance2(polyline.vertices[static_cast<size_t>(i)], p);
        // Squared distances order the vertices as true distances do. The strict comparison keeps
        // the first of equals: for vertices (0,0) and (4,0) and the point (2,0) both give 4, so
        // vertex 0 wins.
        if (best < 0 || d2 < bestD2) {
            best = i;
            bestD2 = d2;
        }
    }
    return best;
}

CKRVPolyLine* PolylineAt(const CKRsVtGrp& root, int32_t index)
{
    if (index < 0 || index >= root.Count())
        return nullptr;
    CKRsVt* e = root.At(index);
    // The type test must come before the cast. The group keeps ownership of the entity.
    return e->GetType() == kTypePolyLine ? static_cast<CKRVPolyLine*>(e) : nullptr;
}

void DrawVertexMarks(DeviceContext& dc, const CFsView& view, const CKRVPolyLine& polyline)
{
    const Pen pen = RubberBandPen();
    const CKDrawContext& ctx = view.Context();
    for (const tagDVT2D& v : polyline.vertices) {
        const DcPoint c = ctx.ToDevice(v);
        for (const DcPoint corner : {DcPoint{c.x - kMarkPixels, c.y - kMarkPixels},
                                     DcPoint{c.x + kMarkPixels, c.y - kMarkPixels},
                                     DcPoint{c.x + kMarkPixels, c.y + kMarkPixels},
                                     DcPoint{c.x - kMarkPixels, c.y + kMarkPixels}})
            DrawLineRop(dc, c, corner, Rop2::CopyPen, pen);
    }
}

bool ReplaceWithPieces(CKRsVtGrp& root, int32_t index, std::vector<std::unique_ptr<CKRsVt>> pieces)
{
    if (index < 0 || index >= root.Count() || pieces.empty())
        return false;
    // Pieces go in at the end, so index still names the old entity while they are added. With 5
    // entities, two pieces become 5 and 6, and a failure removes 6, then 5.
    const int32_t first = root.Count();
    try {
        std::vector<EntityId> ids;
        ids.reserve(pieces.size());
        if (!root.ReserveMore(pieces.size()))
            return false;
        // The room is made: the appends cannot fail, and the draw order
        // changes whole or not at all.
        for (std::unique_ptr<CKRsVt>& piece : pieces) {
            piece->id = EntityId{};
            if (root.AppendEntity(std::move(piece), 0) == 0) {
                takeBackFrom(root, first);
                return false;
            }
            // The append has taken the piece, so its new id is read from the group.
            ids.push_back(root.At(root.Count() - 1)->id);
        }
        // The old entity is the anchor for the new order, so it must still be listed here.
        if (!root.SetDrawOrderOfEntity(*root.At(index), ids, 1)) {
            takeBackFrom(root, first);
            return false;
        }
    } catch (const std::bad_alloc&) {
        takeBackFrom(root, first);
        return false;
    }
    // Only the replaced entity goes: the other members of its group stay.
    std::unique_ptr<CKRsVt> replaced = root.RemoveAt(index);
    // The entity is still alive in the local pointer, and is freed on return.
    root.RemoveFromDrawOrder(replaced.get());
    root.NoteEdited();
    return true;
}
