// The selection moved or copied from a base point to a target point,
// scaled and turned on the way, under one undo record: the end of every
// move, copy, rotate and track operation.
//
//   TransformSelection   vector entities or the active layer's selection
//
// Vector: a copy duplicates the selection through the paste group first,
// so the clones become the selection and the originals stay; then the
// entities move by target − base, scale about the target, turn about the
// centre. Only the x factor applies to entities.
//
// Raster: enlarging moves (or copies) first and scales at the target;
// shrinking scales at the base first, keeping the source when copying,
// and moves the smaller floating piece. A copy never erases its source.
#include "document/doc_change.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/group/group.h"
#include "raster/edit/img_layer.h"

namespace {

// Undo record types of the transform.
constexpr int32_t kUndoMoveTrans = UNDO_MOVE_TRANS; // 40
constexpr int32_t kUndoMoveTransVt = 41;
constexpr int32_t kUndoCopyTrans = 42;
constexpr int32_t kUndoCopyTransVt = 43;

} // namespace

int CFsDoc::TransformSelection(tagDVT2D base, tagDVT2D target, tagDVT2D centre, double angle,
                               double fx, double fy, int move)
{
    DocumentChange change(*this);
    if (vectorMode) {
        if (!change.Open(move ? kUndoMoveTransVt : kUndoCopyTransVt))
            return 0;
        CKRsVtGrp& root = Root();
        if (!move) {
            int32_t page[2] = {0, 0};
            if (HasLayerTable())
                MakeEngineLayerCurrent(activeLayer);
            (void)GetLayerImageSizeMm(0, page); // never below 1
            (void)root.CopySelectedTo(page, VectorPasteGroup(), 0);
            (void)root.SelectAll(1, &selection);
            (void)root.PasteFromBuffer(nullptr, selection, 0);
        }
        const int result = root.TransformSelected(base, target, centre, angle, fx);
        change.Close(result);
        return result;
    }

    if (!HasLayerTable())
        return 0;
    const auto pixels = [&](tagDVT2D p) { return gPoint{p.x * pixelsPerMmX, p.y * pixelsPerMmY}; };
    const gPoint b = pixels(base), t = pixels(target), c = pixels(centre);
    if (!change.Open(move ? kUndoMoveTrans : kUndoCopyTrans))
        return 0;
    CKImgLayer& layer = Layer(activeLayer);
    int result = 0;
    if (fx >= 1) {
        result = layer.MoveOrCopySelection(&b, &t, 0, move ? 0 : 1);
        if (result && angle != 0)
            result = layer.RotateSelection(&c, angle);
        if (result && (fx != 1 || fy != 1))
            result = layer.ScaleSelection(fx, fy, &t, 0);
    } else {
        result = layer.ScaleSelection(fx, fy, &b, move ? 0 : 1);
        if (result)
            result = layer.MoveOrCopySelection(&b, &t, 0, 0);
        if (result && angle != 0)
            result = layer.RotateSelection(&c, angle);
    }
    change.Close(result);
    return result;
}
