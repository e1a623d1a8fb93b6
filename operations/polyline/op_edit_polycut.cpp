/*
 * Replaces a polyline by separate lines once the user agrees. A click and a typed point both lead
 * to explodeAt, which finds the nearest entity, shows the polyline's vertices while the question
 * is open, and on OK calls explode. That builds the lines, opens an undo record and swaps them in.
 * polyline_ and step_ carry the choice between these methods and DrawFeedback.
 */
#include "operations/polyline/op_edit_polycut.h"

#include <new>
#include <utility>
#include <vector>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "operations/polyline/polyline_edit_support.h"
#include "platform/ui.h"

namespace {

constexpr int32_t kEditPolyCutUndo = 47;

// One line per segment, with the polyline's attributes.
std::vector<std::unique_ptr<CKRsVt>> segmentLines(const CKRVPolyLine& polyline)
{
    const int32_t n = polyline.VertexCount();
    // With 4 vertices a closed polyline gives 4 lines, the last from vertex 3 back to 0 by way of
    // % n, and an open one gives 3. An open polyline of one vertex gives none.
    const int32_t segments = polyline.open == 0 ? n : n - 1;
    std::vector<std::unique_ptr<CKRsVt>> lines;
    for (int32_t i = 0; i < segments; ++i) {
        auto line = std::make_unique<CKRVLine>();
        line->start = polyline.vertices[static_cast<size_t>(i)];
        line->end = polyline.vertices[static_cast<size_t>((i + 1) % n)];
        line->lineType = polyline.lineType;
        line->widthClass = polyline.widthClass;
        line->width = polyline.width;
        line->layer = polyline.layer;
        line->pen = polyline.pen;
        line->drawn = polyline.drawn;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

int VCKOpEditPolyCut::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || !document_ || !ctx.dc || ctx.IsPrinting() || !view_)
        return 1;
    if (const CKRVPolyLine* polyline = PolylineAt(*document_->RootGroup(), polyline_))
        DrawVertexMarks(*ctx.dc, *view_, *polyline);
    return 1;
}

int VCKOpEditPolyCut::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    return explodeAt(snappedPoint_);
}

int VCKOpEditPolyCut::OnEnterKey(CFsView* view)
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    view_ = view;
    return explodeAt(typed);
}

int VCKOpEditPolyCut::explodeAt(tagDVT2D p)
{
    if (!document_)
        return 0;
    (void)document_->ClearSelection(0);
    CKRsVtGrp& root = *document_->RootGroup();
    const int32_t index = NearestEntityIndex(root, p);
    // When the entity nearest to the point is not a polyline, nothing is picked, even if a
    // polyline lies a little farther off.
    if (!PolylineAt(root, index)) {
        UpdatePrompt(1);
        return 0;
    }
    document_->lastInputPoint = p;
    (void)document_->SelectEntity(index);
    polyline_ = index;
    // DrawFeedback draws no marks in step 0, so the step is set before the redraw and stays until
    // the answer is in.
    step_ = 1;
    documentFrame().UpdateAllViews(*document_, 0, nullptr);
    (void)ToggleFeedback();

    const MessageAnswer answer =
        ui().messageBox(kConfirm, u"", MessageButtons::OkCancel, MessageIcon::Question);
    if (answer == MessageAnswer::Ok) {
        try {
            (void)explode();
        } catch (const std::bad_alloc&) {
            // The drawing is whole either way: the lines went in and the
            // polyline out, or nothing changed.
        }
    }
    step_ = 0;
    // The lines made are marked by the record; nothing stays selected.
    root.CollectSelection(document_->selection);
    (void)document_->ClearSelection(0);
    documentFrame().UpdateAllViews(*document_, 0, nullptr);
    UpdatePrompt(1);
    return 1;
}

bool VCKOpEditPolyCut::explode()
{
    CKRsVtGrp& root = *document_->RootGroup();
    const CKRVPolyLine* polyline = PolylineAt(root, polyline_);
    if (!polyline)
        return false;
    // Made before the record opens: a failure here changes nothing.
    std::vector<std::unique_ptr<CKRsVt>> lines = segmentLines(*polyline);
    // An empty list stops here, before a record is opened, so no empty undo step results.
    if (lines.empty())
        return false;
    UndoParam param;
    param.entities.push_back(polyline);
    CKUndoMgr& undo = document_->UndoManager();
    if (!undo.BeginRecord(kEditPolyCutUndo, param, 1))
        return false;
    // A refused swap closes the record with 0 and leaves the modified flag alone; a completed one
    // sets the flag first and closes with 1.
    if (!ReplaceWithPieces(root, polyline_, std::move(lines))) {
        undo.EndRecord(0);
        return false;
    }
    document_->SetModifiedFlag(1);
    undo.EndRecord(1);
    return true;
}
