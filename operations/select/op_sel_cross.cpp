/*
 * Selects by a line drawn in two steps. A press or a first typed point stores first_ and sets
 * step_ to 1, moves update current_, and a button release or second typed point goes through
 * Release. Release returns step_ to 0 and applies the line, or a click when both ends nearly
 * coincide, to the vector root group or to the active image layer. DrawFeedback follows step_, so
 * state changes happen between two feedback toggles or inside the WithBand helpers.
 */
#include "operations/select/op_sel_cross.h"

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "operations/select/sel_raster.h"
#include "operations/select/sel_rules.h"
#include "raster/edit/img_layer.h"

std::u16string VCKOpSelCross::GetTitle() const
{
    return u"クロス選択";
}

std::u16string VCKOpSelCross::GetKeyInPrompt() const
{
    return step_ == 0 ? u"始点を指定" : u"終点を指定";
}

std::u16string VCKOpSelCross::GetStatusPrompt() const
{
    return step_ == 0 ? u"始点を指定してください。" : u"終点を指定してください。";
}

std::vector<int32_t> VCKOpSelCross::GetOptionControls() const
{
    return SelectionOptionControls(document_);
}

int VCKOpSelCross::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting())
        return 1;
    if (step_ == 0) {
        if (SelectionGripsShown(document_, *this))
            DrawGripBoxes(ctx);
        return 1;
    }
    DrawXorLine(*ctx.dc, first_, current_);
    return 1;
}

int VCKOpSelCross::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    view_ = view;
    if (step_ != 0) {
        // A typed first point: the release ends the line.
        UpdatePrompt(1);
        return 1;
    }
    (void)ToggleFeedback();
    if (view)
        (void)SnapCursor(flags, point, *view);
    // Both ends start equal, so the line has no length until the first move.
    first_ = current_ = snappedPoint_;
    if (document_)
        document_->lastInputPoint = first_;
    step_ = 1;
    (void)ToggleFeedback();
    UpdatePrompt(1);
    return 1;
}

int VCKOpSelCross::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    return WithBandAtCursor(flags, point, view, 0, [&](tagDVT2D at) { current_ = at; });
}

int VCKOpSelCross::OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view)
{
    if (step_ == 0)
        return 0;
    return WithBandRedrawn(view, 1, [&] {
        if (view)
            (void)SnapCursor(flags, point, *view);
        // Without a view nothing is snapped again: the last snappedPoint_ stands and the pixel
        // point is the default one.
        Release(flags, snappedPoint_, view ? DeviceToImagePixels(*view, point) : gPoint{});
    });
}

void VCKOpSelCross::Release(uint32_t flags, tagDVT2D current, gPoint end)
{
    // Cleared before the early returns, so the gesture ends even when nothing can be selected.
    step_ = 0;
    current_ = current;
    if (!document_)
        return;
    CFsDoc& doc = *document_;
    const bool click = IsClickGesture(first_, current_, pickTolerance_);
    doc.lastInputPoint = current_;
    if (doc.vectorMode) {
        CKRsVtGrp& root = *doc.RootGroup();
        if (root.Count() == 0)
            return;
        // Ctrl toggles the hits and keeps the rest. Shift alone leaves toggle at 0 but also skips
        // the clearing, so hits are added. With neither key the old selection goes first.
        const int toggle = (flags & MK_CONTROL) != 0 ? 1 : 0;
        if ((flags & (MK_CONTROL | MK_SHIFT)) == 0)
            (void)doc.ClearSelection(0);
        CKSelection* record = &doc.selection;
        const int changed = click ? root.SelectAtPoint(current_, pickTolerance_, toggle, record)
                                  : root.SelectCrossingSegment(first_, current_, toggle, record, 0);
        FinishVectorSelection(*this, doc, changed, gripDragState_, dragMoved_);
        return;
    }
    if (!HasActiveImageLayer(doc) || IsActivePictureEmpty(doc))
        return;
    const int remove = RasterRemoveFlag(doc, flags, RemoveInvertKey::Ctrl);
    CKImgLayer& layer = doc.Layer(doc.activeLayer);
    (void)RunRasterSelection(doc, [&] {
        if (click) {
            // Returning 0 here also skips VectorizeOnSelect, which only follows a hit or a line.
            if (!layer.SelectObjectAt(&end, remove))
                return 0; // no object there: nothing to show
        } else {
            (void)SelectObjectsAlongLine(doc, DrawingToImagePixels(doc, first_), end, remove);
        }
        (void)VectorizeOnSelect(doc, remove);
        return 1;
    });
}

int VCKOpSelCross::OnRButtonDown(uint32_t, DcPoint, CFsView* view)
{
    return CancelGesture(view);
}

int VCKOpSelCross::OnEnterKey(CFsView* view)
{
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    return WithBandRedrawn(view, 1, [&] {
        if (step_ == 0) {
            first_ = current_ = typed;
            if (document_)
                document_->lastInputPoint = typed;
            step_ = 1;
        } else {
            // Flags of 0 mean neither Ctrl nor Shift, so in vector mode a typed end replaces the
            // selection.
            Release(0, typed, view ? TypedToImagePixels(*view, typed) : gPoint{});
        }
    });
}
