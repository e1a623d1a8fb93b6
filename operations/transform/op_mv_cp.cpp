// VCKOpMvCp: the selection moved or copied from a base point to a target
// point. Step 0 takes the base point, step 1 the target, which completes
// the transform and returns to step 0.
#include "operations/transform/op_mv_cp.h"

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "operations/op_cmd_manager.h"
#include "operations/select/selection_box.h"
#include "operations/transform/op_mv_cp_common.h"
#include "resources/command_ids.h"

// Any other command id counts as copying. This one test picks the title, the prompts and the last
// argument of TransformSelection.
bool VCKOpMvCp::Moves() const
{
    return static_cast<uint32_t>(commandId_) == ID_EDIT_MOVE_NEW;
}

VCKOpMvCp::~VCKOpMvCp()
{
    // Both switches live outside the object, so they are cleared here to keep the preview from
    // outlasting the operation.
    operationSwitches().movePreview = 0;
    AltSpaceSwitch = 0;
}

std::u16string VCKOpMvCp::GetTitle() const
{
    return Moves() ? u"基点移動" : u"基点コピー";
}

std::u16string VCKOpMvCp::GetKeyInPrompt() const
{
    if (step_ == 0)
        return u"基準点を指定";
    return Moves() ? u"移動先点を指定" : u"コピー先点を指定";
}

std::u16string VCKOpMvCp::GetStatusPrompt() const
{
    if (step_ == 0)
        return u"基準点を指定してください。";
    return Moves() ? u"移動先点を指定してください。" : u"コピー先点を指定してください。";
}

int VCKOpMvCp::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    (void)VCKOperate::Begin(document, commandId, pointCount);
    // This box is preliminary: the first click or arrow key reads it again, since the selection
    // may have changed by then.
    if (!document_ || !document_->GetSelectionExtents(selectionBox_))
        return 0;
    movedBox_ = selectionBox_;
    return 1;
}

int VCKOpMvCp::IsMovePreviewShown()
{
    return operationSwitches().movePreview != 0 && GetMoveCopyStep() == 1 ? 1 : 0;
}

int VCKOpMvCp::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 1 || !ctx.dc || ctx.IsPrinting() || !view_)
        return 1;
    DeviceContext& dc = *ctx.dc;
    const CKDrawContext& v = view_->Context();
    // The outline and the ghost share the corner of movedBox_, so OnDrag and OnCtrlArrowKey only
    // have to update that box. Scale 1 and angle 0 make the ghost a pure shift.
    mvcp::DrawBox(dc, v, movedBox_);
    const tagDVT2D movedCorner{movedBox_.minX, movedBox_.minY};
    mvcp::DrawTransformed(dc, v, document_, {selectionBox_.minX, selectionBox_.minY}, movedCorner,
                          1.0, 1.0, 0);
    if (IsMovePreviewShown()) {
        ResetPreviewBounds();
        // The shift since the preview copies were made: with previewOrigin_ (10, 20) and the moved
        // corner at (15, 18), t is (5, -2).
        const tagDVT2D t = movedCorner - previewOrigin_;
        for (const std::unique_ptr<CKRsVt>& copy : previewCopies_)
            if (copy)
                DrawPreviewEntity(dc, *copy, t, 0, 1, {}, {}, 0);
    }
    return 1;
}

int VCKOpMvCp::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    if (step_ == 0) {
        DBox box;
        // Read on each first click, because the operation stays installed after a transform. With
        // no box the click is refused and step_ stays 0.
        if (!GetSelectionBox(*document_, box, document_->activeLayer))
            return 0;
        selectionBox_ = movedBox_ = box;
        base_ = target_ = snapped;
        previewOrigin_ = {box.minX, box.minY};
        step_ = 1;
        ClonePreviewCopies();
        document_->lastInputPoint = snapped;
        return 1;
    }
    if (step_ != 1)
        return 0;
    // The same angle stepping as in OnDrag, so the selection lands where the feedback showed it;
    // the stepped point, not the clicked one, is kept as the last input.
    target_ = AngleStepped(flags, base_, snapped);
    document_->lastInputPoint = target_;
    const tagDVT2D d = target_ - base_;
    // Both corners take the same shift: a box from (10, 10) to (30, 20) with base (12, 12) and
    // target (52, 7) moves by (40, -5) to (50, 5) and (70, 15).
    movedBox_ = {selectionBox_.minX + d.x, selectionBox_.minY + d.y, selectionBox_.maxX + d.x,
                 selectionBox_.maxY + d.y};
    (void)document_->TransformSelection({selectionBox_.minX, selectionBox_.minY},
                                        {movedBox_.minX, movedBox_.minY}, target_, 0, 1.0, 1.0,
                                        Moves() ? 1 : 0);
    mvcp::FinishTransform(*document_);
    step_ = 0;
    return 1;
}

int VCKOpMvCp::StepBack(uint32_t flags, DcPoint point)
{
    const int result = VCKOperate::StepBack(flags, point);
    // The prompts depend on step_, so they are refreshed once stepping back has reached the base
    // point again.
    if (result && step_ == 0)
        UpdatePrompt(1);
    return result;
}

int VCKOpMvCp::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1)
        return 0;
    target_ = AngleStepped(flags, base_, snapped);
    // Angle stepping can put the target away from the mouse. The distance test avoids setting the
    // cursor again when it is already near the target.
    if (CtrlHeld(flags) && FarFromCursor(view_, target_, point))
        MoveCursorTo(target_);
    // Only the target and the moved box change while dragging; the document is transformed at the
    // click in OnPoint.
    const tagDVT2D d = target_ - base_;
    movedBox_ = {selectionBox_.minX + d.x, selectionBox_.minY + d.y, selectionBox_.maxX + d.x,
                 selectionBox_.maxY + d.y};
    return 1;
}

int VCKOpMvCp::OnKeyIn()
{
    return OnTypedPoint();
}

int VCKOpMvCp::OnCtrlArrowKey(uint32_t command)
{
    if (!document_ || step_ > 1)
        return 0;
    // An unset view_ is replaced by the manager's active view. Without any view there is no zoom
    // to size the step by, so the key is refused.
    if (!view_)
        if (const auto* manager = dynamic_cast<const COpCmdManager*>(&document_->Operations()))
            view_ = manager->ActiveView();
    if (!view_)
        return 0;
    (void)ToggleFeedback();
    if (step_ == 0) {
        DBox box;
        // ToggleFeedback brackets the change, once before and once after it, so this early exit
        // needs its own second call to keep the pair complete.
        if (!GetSelectionBox(*document_, box, document_->activeLayer)) {
            (void)ToggleFeedback();
            return 0;
        }
        selectionBox_ = movedBox_ = box;
        // y grows downwards, as the Up key below shows, so maxY is the lower edge. previewOrigin_
        // is still the minimum corner, because DrawFeedback measures the preview's shift from
        // there.
        base_ = target_ = {box.minX, box.maxY};
        previewOrigin_ = {box.minX, box.minY};
        ClonePreviewCopies();
        step_ = 1;
    } else {
        // At zoom 4 one key press moves the target by 0.25 mm; a zoom of zero or less counts as 1,
        // which avoids dividing by it.
        const double z = view_->zoom > 0 ? view_->zoom : 1.0;
        const double d = 1.0 / z;
        switch (command) {
        case CMD_CTRL_LEFT: target_.x -= d; break;
        case CMD_CTRL_RIGHT: target_.x += d; break;
        case CMD_CTRL_UP: target_.y -= d; break;
        case CMD_CTRL_DOWN: target_.y += d; break;
        default: break;
        }
        // Computed from base_ each time instead of being added to movedBox_, so the box follows
        // from the target alone however many keys were pressed.
        const tagDVT2D m = target_ - base_;
        movedBox_ = {selectionBox_.minX + m.x, selectionBox_.minY + m.y, selectionBox_.maxX + m.x,
                     selectionBox_.maxY + m.y};
    }
    MoveCursorTo(target_);
    (void)ToggleFeedback();
    UpdatePrompt(1);
    return 1;
}
