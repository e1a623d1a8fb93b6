/*
 * Keeps the bookkeeping that both erase operations run around a cut: the path of pending records,
 * the selection and the redraw.
 */
#include "operations/erase/erase_common.h"

#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/trace/trace_path.h"

void RecordErasePiece(CMxTrackPath& path, const CMxPtrk& record, int replaces)
{
    // The lookup comes before the append, so a repeated erase with replaces at zero leaves the
    // path unchanged.
    const int64_t equal = path.FindPiece(record);
    if (equal >= 0) {
        if (replaces)
            (void)path.RemovePieces(equal, 1, true);
        return;
    }
    const DBox box = record.Box();
    (void)path.AddPiece(record, &box);
}

void DeselectAllEntities(CFsDoc& doc)
{
    // Selection lives in two places, the status bit of each element and the document's record, so
    // both are cleared together.
    CKRsVtGrp& root = *doc.RootGroup();
    for (int32_t i = 0; i < root.Count(); ++i)
        root.At(i)->AndStatus(~kStatusSelected);
    doc.selection.Empty();
}

void RedrawElementIn(const CFsDoc& doc, const CKRsVt& element, int hint)
{
    for (CFsView* view : doc.Views())
        view->OnUpdate(hint, nullptr, &element);
}

bool DrawsEraseBand(const CKDrawContext& ctx)
{
    return ctx.dc && !ctx.IsPrinting() && ctx.DeviceTechnology() == Technology::RasterDisplay;
}
