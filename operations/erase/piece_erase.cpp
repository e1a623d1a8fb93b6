#include "operations/erase/piece_erase.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/entity_id.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/trace/piece_geometry.h"
#include "entities/trace/trace_path.h"
#include "operations/erase/erase_common.h"
#include "operations/operate.h"
#include "operations/select/op_sel_loop.h"

namespace {

// Cut points and degenerate pieces closer than this in both coordinates
// are one point.
constexpr double kSamePoint = 1e-6;
// How far a piece may stray from a recorded section and still be erased.
constexpr double kOnSection = 0.01;

bool samePoint(tagDVT2D a, tagDVT2D b)
{
    return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint;
}

// What becomes of one recorded element: it leaves the drawing, and the
// pieces kept, when it was cut into two or more, take its place.
struct ElementPlan {
    int32_t index = -1;
    EntityId id{};
    std::vector<std::unique_ptr<CKRsVt>> kept;
};

// On one record's section: the middle and both ends of the piece.
bool liesOnRecord(const CMxPtrk& record, const tagDVT2D (&probe)[3], CKRsVtGrp* root)
{
    CKRsVtGrp* const groupRef = root;
    for (const tagDVT2D& p : probe) {
        double d2 = 0;
        if (!record.GetDistance(p, kOnSection, d2, &groupRef))
            return false;
    }
    return true;
}

// Plans one element by its records; false when nothing of it is erased.
// An element without cut points goes whole; one cut into fewer than two
// pieces goes whole too.
bool planElement(CKRsVtGrp& root, int32_t index, const std::vector<const CMxPtrk*>& records,
                 ElementPlan& plan)
{
    const CKRsVt& element = *root.At(index);
    if (element.IsConstructionLine())
        return false;
    plan.index = index;
    plan.id = element.id;
    std::vector<tagDVT2D> cuts;
    const auto addCut = [&cuts](tagDVT2D p) {
        if (std::none_of(cuts.begin(), cuts.end(), [p](tagDVT2D q) { return samePoint(p, q); }))
            cuts.push_back(p);
    };
    for (const CMxPtrk* r : records) {
        if (r->startFlags & CMxPtrk::kCut)
            addCut(r->start);
        if (r->endFlags & CMxPtrk::kCut)
            addCut(r->end);
    }
    if (cuts.empty())
        return true;

    CMxTrackPath pieces;
    CKRsVtGrp* rootRef = &root;
    pieces.groupRef = &rootRef;
    if (element.SortPointsAlong(pieces, &root, index, static_cast<int>(cuts.size()), cuts.data()) <=
        0)
        return false;
    bool erased = false;
    size_t made = 0;
    for (int64_t k = 0; k < pieces.PieceCount(); ++k) {
        const CMxPtrk& piece = pieces.pieces[k];
        if (samePoint(piece.start, piece.end))
            continue;
        tagDVT2D middle[4];
        if (piece.MidPoints(middle, &root) < 1)
            continue;
        std::unique_ptr<CKRsVt> curve = CreatePieceCurve(piece, &root);
        if (!curve)
            continue;
        std::unique_ptr<CKRsVt> entity = CloneEntityGeometry(*curve);
        if (!entity)
            entity = std::move(curve);
        ++made;
        const tagDVT2D probe[3] = {middle[0], piece.start, piece.end};
        if (std::any_of(records.begin(), records.end(),
                        [&](const CMxPtrk* r) { return liesOnRecord(*r, probe, &root); })) {
            erased = true;
            continue;
        }
        CopyEntityAttributes(element, *entity);
        entity->AndStatus(~kStatusSelected);
        entity->id = NewEntityId();
        entity->GetExtent(nullptr, &root);
        plan.kept.push_back(std::move(entity));
    }
    if (made < 2)
        plan.kept.clear();
    return erased;
}

// The draw-order lists with each planned element's id replaced by the ids
// of its kept pieces, in order; pieces of another list go to its end.
void planDrawOrder(const CKRsVtGrp& root, const std::vector<ElementPlan>& plans,
                   std::vector<EntityId> (&lists)[CKRsVtGrp::kDrawOrderLists])
{
    std::map<EntityId, const ElementPlan*> byId;
    for (const ElementPlan& p : plans)
        byId.emplace(p.id, &p);
    for (int list = 0; list < CKRsVtGrp::kDrawOrderLists; ++list) {
        std::vector<EntityId>& out = lists[list];
        out.reserve(root.drawOrder[list].size() + 8);
        for (const EntityId& id : root.drawOrder[list]) {
            const auto found = byId.find(id);
            if (found == byId.end()) {
                out.push_back(id);
                continue;
            }
            for (const auto& piece : found->second->kept)
                if (CKRsVtGrp::DrawOrderList(piece->GetType()) == list)
                    out.push_back(piece->id);
        }
    }
    for (const ElementPlan& p : plans) {
        const int own = CKRsVtGrp::DrawOrderList(root.At(p.index)->GetType());
        for (const auto& piece : p.kept) {
            const int list = CKRsVtGrp::DrawOrderList(piece->GetType());
            if (list >= 0 && list != own)
                lists[list].push_back(piece->id);
        }
    }
}

// Everything that needs memory is made first, so that once the drawing
// starts to change it changes whole; `changed` is set once it has.
void erasePlanned(CFsDoc& doc, const CMxTrackPath& records, bool& changed)
{
    CKRsVtGrp& root = *doc.RootGroup();
    std::map<int32_t, std::vector<const CMxPtrk*>> byElement;
    for (int64_t k = 0; k < records.PieceCount(); ++k) {
        const CMxPtrk& r = records.pieces[k];
        if (r.entityIndex >= 0 && r.entityIndex < root.Count())
            byElement[r.entityIndex].push_back(&r);
    }
    std::vector<ElementPlan> plans;
    size_t kept = 0;
    for (const auto& [index, list] : byElement) {
        ElementPlan plan;
        if (planElement(root, index, list, plan)) {
            kept += plan.kept.size();
            plans.push_back(std::move(plan));
        }
    }
    // Nothing to erase opens no record: one without a change would give
    // the element a second time on undo.
    if (plans.empty())
        return;
    std::vector<EntityId> lists[CKRsVtGrp::kDrawOrderLists];
    planDrawOrder(root, plans, lists);
    if (!root.ReserveMore(kept))
        return;

    CKUndoMgr& undo = doc.UndoManager();
    if (!undo.BeginRecord(kClipEraseUndo, UndoParam{}, 1))
        return;
    // From the back, so that the indices in front stay valid.
    for (auto it = plans.rbegin(); it != plans.rend(); ++it)
        (void)root.RemoveAt(it->index);
    for (ElementPlan& p : plans)
        for (std::unique_ptr<CKRsVt>& piece : p.kept)
            (void)root.AppendEntity(std::move(piece), 0);
    for (int list = 0; list < CKRsVtGrp::kDrawOrderLists; ++list)
        root.drawOrder[list].swap(lists[list]);
    changed = true;
    undo.EndRecord(1);
}

} // namespace

bool IsErasableKind(int32_t type)
{
    switch (type) {
    case kTypeLine:
    case kTypeArc:
    case kTypeCircle:
    case kTypeOval:
    case kTypeEarc:
    case kTypeNurbs: return true;
    default: return false;
    }
}

int ApplyPieceErase(VCKOperate& op, CFsDoc& doc, CMxTrackPath& records)
{
    bool changed = false;
    try {
        erasePlanned(doc, records, changed);
    } catch (const std::bad_alloc&) {
        // Out of memory before the drawing changed, or while the record
        // took the state after: the drawing is whole either way.
    }
    const int erased = changed ? 1 : 0;
    DeselectAllEntities(doc);
    ClearTrackPath(records);
    if (erased)
        op.SetModifiedAndRefreshGrips(1);
    documentFrame().UpdateAllViews(doc, 0, nullptr);
    return erased;
}
