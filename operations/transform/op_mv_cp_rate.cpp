// VCKOpMvCpRate: the selection scaled by typed percentages about the base
// point, then moved to the target. Step 0 takes the base point and opens
// the scale dialog (the step is 2 while it is open); OK leads to step 1,
// Cancel back to 0; step 1 takes the target and completes.
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_scale.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "operations/transform/op_mv_cp.h"
#include "operations/transform/op_mv_cp_common.h"
#include "resources/command_ids.h"

// Goes by the command id alone: ID_EDIT_MOVE_RATE moves, any other id copies. The answer picks the
// texts and becomes the last argument of TransformSelection.
bool VCKOpMvCpRate::Moves() const
{
    return static_cast<uint32_t>(commandId_) == ID_EDIT_MOVE_RATE;
}

// The preview switch, AltSpaceSwitch and the transform record live outside this object, so they
// are cleared here; otherwise they would carry over into the next operation.
VCKOpMvCpRate::~VCKOpMvCpRate()
{
    operationSwitches().movePreview = 0;
    AltSpaceSwitch = 0;
    mvcp::ResetTransformRecord();
}

std::u16string VCKOpMvCpRate::GetTitle() const
{
    return Moves() ? u"倍率拡縮移動" : u"倍率拡縮コピー";
}

std::u16string VCKOpMvCpRate::GetKeyInPrompt() const
{
    switch (step_) {
    case 0: return u"基準点を指定";
    case 1: return Moves() ? u"移動先点を指定" : u"コピー先点を指定";
    default: return u"倍率を入力";
    }
}

std::u16string VCKOpMvCpRate::GetStatusPrompt() const
{
    switch (step_) {
    case 0: return u"基準点を指定してください。";
    case 1: return Moves() ? u"移動先点を指定してください。" : u"コピー先点を指定してください。";
    default: return u"倍率を入力してください。";
    }
}

int VCKOpMvCpRate::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    (void)VCKOperate::Begin(document, commandId, pointCount);
    if (!document_ || !document_->GetSelectionExtents(selectionBox_))
        return 0;
    scaledBox_ = selectionBox_;
    return 1;
}

int VCKOpMvCpRate::IsMovePreviewShown()
{
    return operationSwitches().movePreview != 0 && GetMoveCopyStep() > 0 ? 1 : 0;
}

int VCKOpMvCpRate::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 1 || !ctx.dc || ctx.IsPrinting() || !view_)
        return 1;
    DeviceContext& dc = *ctx.dc;
    const CKDrawContext& v = view_->Context();
    // scaledBox_ is already scaled about the base point, so the preview needs just the travel from
    // there, added to a copy; the member itself must stay unmoved until the target is taken.
    const tagDVT2D d = cursor_ - base_;
    const DBox moved{scaledBox_.minX + d.x, scaledBox_.minY + d.y, scaledBox_.maxX + d.x,
                     scaledBox_.maxY + d.y};
    mvcp::DrawBox(dc, v, moved);
    mvcp::DrawTransformed(dc, v, document_, {selectionBox_.minX, selectionBox_.minY},
                          {moved.minX, moved.minY}, scaleX_, scaleY_, 0);
    if (IsMovePreviewShown()) {
        ResetPreviewBounds();
        for (const std::unique_ptr<CKRsVt>& copy : previewCopies_)
            if (copy)
                DrawPreviewEntity(dc, *copy, d, 0, scaleX_, cursor_, {}, 0);
    }
    return 1;
}

int VCKOpMvCpRate::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    if (step_ == 0) {
        DBox box;
        if (!document_->GetSelectionExtents(box))
            return 0;
        // The extents are read again at this press, so the scaling starts from the selection as it
        // is now and not as Begin found it.
        selectionBox_ = box;
        base_ = target_ = cursor_ = snapped;
        previewOrigin_ = snapped;
        document_->lastInputPoint = snapped;
        ClonePreviewCopies();
        // Set before the dialog opens: while the step is 2, OnPoint and OnDrag return 0 and
        // DrawFeedback draws nothing, so input arriving meanwhile cannot disturb the base point.
        step_ = 2;
        UpdatePrompt(1);
        CDlgInputScale dialog(100, 100, document_->vectorMode ? 0 : 1);
        if (dialogHost().Show(dialog) != kIdOk) {
            step_ = 0;
            return 1;
        }
        scaleX_ = dialog.xRatio / 100;
        scaleY_ = dialog.yRatio / 100;
        const DBox& s = selectionBox_;
        // Each corner's distance from the base point is multiplied by the factor. With the base at
        // x 20 and 200 percent, edges at 10 and 30 go to 0 and 40.
        scaledBox_ = {
            (s.minX - base_.x) * scaleX_ + base_.x, (s.minY - base_.y) * scaleY_ + base_.y,
            (s.maxX - base_.x) * scaleX_ + base_.x, (s.maxY - base_.y) * scaleY_ + base_.y};
        step_ = 1;
        return 1;
    }
    if (step_ != 1)
        return 0;
    // The target passes through the same angle stepping as in OnDrag, so the result lands where
    // the preview showed it.
    target_ = cursor_ = AngleStepped(flags, base_, snapped);
    document_->lastInputPoint = target_;
    const tagDVT2D d = target_ - base_;
    // Now the travel is stored in the member: with the base at x 20, a target at x 50 adds 30, and
    // a scaled left edge at 0 goes to 30.
    scaledBox_ = {scaledBox_.minX + d.x, scaledBox_.minY + d.y, scaledBox_.maxX + d.x,
                  scaledBox_.maxY + d.y};
    (void)document_->TransformSelection({selectionBox_.minX, selectionBox_.minY},
                                        {scaledBox_.minX, scaledBox_.minY}, target_, 0, scaleX_,
                                        scaleY_, Moves() ? 1 : 0);
    mvcp::FinishTransform(*document_);
    step_ = 0;
    return 1;
}

int VCKOpMvCpRate::StepBack(uint32_t flags, DcPoint point)
{
    const int result = VCKOperate::StepBack(flags, point);
    // Back at the base point step there is no box to show, so the views are redrawn to remove it.
    if (result && step_ == 0 && document_)
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
    return result;
}

int VCKOpMvCpRate::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1)
        return 0;
    cursor_ = AngleStepped(flags, base_, snapped);
    if (CtrlHeld(flags) && FarFromCursor(view_, cursor_, point))
        MoveCursorTo(cursor_);
    return 1;
}

int VCKOpMvCpRate::OnKeyIn()
{
    return OnTypedPoint();
}
