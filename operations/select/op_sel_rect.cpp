/*
 * Drives a two-point selection: the first press or typed point stores a corner and sets step_ to
 * 1, the second sets it back to 0 and passes both points to Select. In between, cursor moves
 * change only current_, and DrawFeedback draws the band from first_ to it. Select then works on
 * the active image layer in pixels or, in vector mode, on the root group in drawing coordinates.
 * The command decides the texts, the shape of the band and the selection call.
 */
#include "operations/select/op_sel_rect.h"

#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "operations/select/sel_raster.h"
#include "platform/ui.h"
#include "raster/edit/img_layer.h"
#include "resources/command_ids.h"

namespace {

constexpr int32_t kSelectObjectsInRect = 33459;

} // namespace

bool VCKOpSelRect::AlongLine() const
{
    return commandId_ == ID_SELECT_STR_LINE;
}

std::u16string VCKOpSelRect::GetTitle() const
{
    switch (commandId_) {
    case ID_SELECT_STR_RECT: return u"矩形内文字列選択";
    case ID_SELECT_STR_LINE: return u"直線上文字列選択";
    default: return u"矩形内選択";
    }
}

std::u16string VCKOpSelRect::GetKeyInPrompt() const
{
    if (AlongLine())
        return step_ == 0 ? u"始点を指定" : u"終点を指定";
    return step_ == 0 ? u"1点目指定" : u"2点目指定";
}

std::u16string VCKOpSelRect::GetStatusPrompt() const
{
    if (AlongLine())
        return step_ == 0 ? u"始点を指定してください。" : u"終点を指定してください。";
    return step_ == 0 ? u"ゾーン1点目を指定してください。" : u"ゾーン2点目を指定してください。";
}

int VCKOpSelRect::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting() || step_ == 0)
        return 1;
    if (AlongLine())
        DrawXorLine(*ctx.dc, first_, current_);
    else
        DrawXorRect(*ctx.dc, first_, current_);
    return 1;
}

tagDVT2D VCKOpSelRect::PressPoint(uint32_t flags, DcPoint point, CFsView* view)
{
    // Without a view the cursor is not snapped again, and the snappedPoint_ already held is used.
    if (view)
        (void)SnapCursor(flags, point, *view);
    tagDVT2D at = snappedPoint_;
    if (const int32_t mask = GetSnapFlags(); mask != 0)
        (void)SnapToEntities(mask, snappedPoint_, at); // where nothing is found it stays
    return at;
}

int VCKOpSelRect::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    return WithBandRedrawn(view, 1, [&] {
        const tagDVT2D at = PressPoint(flags, point, view);
        if (step_ == 0) {
            first_ = current_ = at;
            if (document_)
                document_->lastInputPoint = at;
            step_ = 1;
        } else {
            // Back at 0 before Select runs, so a DrawFeedback call during its redraw draws no
            // band.
            step_ = 0;
            current_ = at;
            // A window of zero width or height selects nothing.
            if (current_.x != first_.x && current_.y != first_.y)
                Select(flags, false);
        }
    });
}

int VCKOpSelRect::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    return WithBandAtCursor(flags, point, view, 0, [&](tagDVT2D at) { current_ = at; });
}

void VCKOpSelRect::Select(uint32_t flags, bool typed)
{
    if (!document_)
        return;
    CFsDoc& doc = *document_;
    doc.lastInputPoint = current_;
    // Ctrl flips the document's mode: with remove mode on, a press with Ctrl gives 0 and adds. A
    // typed corner gives 0 in either mode.
    const int remove = typed ? 0 : RasterRemoveFlag(doc, flags, RemoveInvertKey::Ctrl);
    if (!doc.vectorMode) {
        if (HasActiveImageLayer(doc)) {
            CKImgLayer& layer = doc.Layer(doc.activeLayer);
            const gPoint a = DrawingToImagePixels(doc, first_);
            const gPoint b = DrawingToImagePixels(doc, current_);
            const WaitCursor wait;
            // The results of these calls are dropped. The vectorize call that follows passes 0 as
            // its last argument, so the conversion goes on even when no undo record can be opened.
            switch (commandId_) {
            case kSelectObjectsInRect: (void)layer.SelectCrossingWindow(&a, &b, remove); break;
            case ID_SELECT_STR_RECT: (void)layer.SelectTextInWindow(&a, &b, remove); break;
            case ID_SELECT_STR_LINE: (void)layer.SelectTextAlongLine(&a, &b, remove); break;
            default: (void)layer.SelectWindow(&a, &b, remove); break;
            }
            (void)VectorizeOnSelect(doc, remove, 0);
        }
    } else if (CKRsVtGrp& root = *doc.RootGroup(); root.Count() > 0) {
        CKSelection* record = &doc.selection;
        // The text command reads its keys straight from flags and leaves remove unused. A typed
        // second corner arrives with flags 0, so it clears the old selection first.
        if (doc.Operations().CurrentOperation() == ID_SELECT_STR_RECT) {
            const int toggle = (flags & MK_CONTROL) != 0 ? 1 : 0;
            if ((flags & (MK_CONTROL | MK_SHIFT)) == 0)
                (void)doc.ClearSelection(0);
            (void)root.SelectTextInRect(first_, current_, toggle, record);
        } else {
            (void)root.SelectInRect(first_, current_, remove, record);
        }
    }
    // Reached even when there is no active image layer or the root group is empty.
    documentFrame().UpdateAllViews(doc, 0, nullptr);
}

int VCKOpSelRect::OnRButtonDown(uint32_t, DcPoint, CFsView* view)
{
    return CancelGesture(view);
}

int VCKOpSelRect::OnEnterKey(CFsView* view)
{
    // A point that cannot be read leaves step_ and both corners as they were, so the gesture can
    // go on.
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
            step_ = 0;
            current_ = typed;
            // One differing coordinate is enough here: typing (0, 0) and then (50, 0) selects,
            // while the same two presses do not.
            if (current_.x != first_.x || current_.y != first_.y)
                Select(0, true);
        }
    });
}
