#include "operations/erase/piece_erase.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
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

// One recorded element cut into pieces: the pieces to keep go in, in
// order, where the element stood.
struct SplitElement {
    int32_t index = -1;
    std::vector<std::unique_ptr<CKRsVt>> pieces;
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

// Splits one element by its records; false when nothing of it is erased.
// A whole element is selected; its pieces, the erased ones selected, are
// collected in `split`.
bool splitElement(CKRsVtGrp& root, int32_t index, const std::vector<const CMxPtrk*>& records,
                  SplitElement& split)
{
    CKRsVt& element = *root.At(index);
    if (element.IsConstructionLine())
        return false;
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
    if (cuts.empty()) {
        element.OrStatus(kStatusSelected);
        return true;
    }

    CMxTrackPath pieces;
    CKRsVtGrp* rootRef = &root;
    pieces.groupRef = &rootRef;
    if (element.SortPointsAlong(pieces, &root, index, static_cast<int>(cuts.size()), cuts.data()) <=
        0)
        return false;
    split.index = index;
    bool erased = false;
    for (int64_t k = 0; k < pieces.PieceCount(); ++k) {
        const CMxPtrk& piece = pieces.pieces[k];
        if (samePoint(piece.start, piece.end))
            continue;
        tagDVT2D middle[4];
        if (piece.MidPoints(middle, &root) < 1)
            continue;
        std::unique_ptr<CKRsVt> made = CreatePieceCurve(piece, &root);
        if (!made)
            continue;
        std::unique_ptr<CKRsVt> entity = CloneEntityGeometry(*made);
        if (!entity)
            entity = std::move(made);
        CopyEntityAttributes(element, *entity);
        entity->id = {};
        entity->GetExtent(nullptr, &root);

        const tagDVT2D probe[3] = {middle[0], piece.start, piece.end};
        const bool onSection = std::any_of(records.begin(), records.end(), [&](const CMxPtrk* r) {
            return liesOnRecord(*r, probe, &root);
        });
        if (onSection) {
            entity->OrStatus(kStatusSelected);
            erased = true;
        } else {
            entity->AndStatus(~kStatusSelected);
        }
        split.pieces.push_back(std::move(entity));
    }
    if (!erased)
        split.pieces.clear();
    return erased;
}

// The element goes and its pieces take its draw-order place, in order.
bool replaceByPieces(CKRsVtGrp& root, SplitElement& split)
{
    CKRsVt& element = *root.At(split.index);
    if (!root.ReserveMore(split.pieces.size()))
        return false;
    std::vector<EntityId> ids;
    for (std::unique_ptr<CKRsVt>& piece : split.pieces) {
        CKRsVt* kept = piece.get();
        if (root.AppendEntity(std::move(piece), 1) == 0)
            return false;
        ids.push_back(kept->id);
    }
    (void)root.SetDrawOrderOfEntity(element, ids, 1);
    root.RemoveFromDrawOrder(&element);
    (void)root.RemoveAt(split.index);
    return true;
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
    CKRsVtGrp& root = *doc.RootGroup();
    CKUndoMgr& undo = doc.UndoManager();
    int erased = 0;
    if (undo.BeginRecord(kClipEraseUndo, UndoParam{}, 1)) {
        // The records of each element, elements in ascending order.
        std::map<int32_t, std::vector<const CMxPtrk*>> byElement;
        for (int64_t k = 0; k < records.PieceCount(); ++k) {
            const CMxPtrk& r = records.pieces[k];
            if (r.entityIndex >= 0 && r.entityIndex < root.Count())
                byElement[r.entityIndex].push_back(&r);
        }
        std::vector<SplitElement> splits;
        bool any = false;
        for (const auto& [index, list] : byElement) {
            SplitElement split;
            if (splitElement(root, index, list, split)) {
                any = true;
                if (split.index >= 0)
                    splits.push_back(std::move(split));
            }
        }
        if (any) {
            // From the back, so that the indices in front stay valid. An
            // element of a single piece stays selected and goes whole.
            for (auto it = splits.rbegin(); it != splits.rend(); ++it)
                if (it->pieces.size() >= 2)
                    (void)replaceByPieces(root, *it);
            // Erased pieces and whole elements are the selected ones of
            // the cut kinds.
            for (int32_t i = root.Count() - 1; i >= 0; --i) {
                CKRsVt& e = *root.At(i);
                if (!e.IsSelected() || !IsErasableKind(e.GetType()))
                    continue;
                root.RemoveFromDrawOrder(&e);
                (void)root.RemoveAt(i);
                erased = 1;
            }
        }
        undo.EndRecord(erased);
    }
    DeselectAllEntities(doc);
    documentFrame().UpdateAllViews(doc, 0, nullptr);
    ClearTrackPath(records);
    if (erased)
        op.SetModifiedAndRefreshGrips(1);
    return erased;
}
