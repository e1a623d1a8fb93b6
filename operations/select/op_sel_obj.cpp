#include "operations/select/op_sel_obj.h"

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "operations/op_cmd_manager.h"
#include "operations/select/sel_raster.h"

namespace {

constexpr int32_t kModeCombo = 101;
constexpr int32_t kFilterCheck = 126;
constexpr int32_t kFilterButton = 127;

// A gesture shorter than half the pick tolerance is a click.
bool isClick(tagDVT2D a, tagDVT2D b, double tolerance)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return dx * dx + dy * dy <= tolerance * tolerance * 0.25;
}

} // namespace

std::u16string VCKOpSelObj::GetTitle() const
{
    return u"オブジェクト選択";
}

std::u16string VCKOpSelObj::GetKeyInPrompt() const
{
    return step_ == 0 ? u"1点目指定" : u"2点目指定";
}

std::u16string VCKOpSelObj::GetStatusPrompt() const
{
    return step_ == 0 ? u"ゾーン1点目を指定してください。" : u"ゾーン2点目を指定してください。";
}

std::vector<int32_t> VCKOpSelObj::GetOptionControls() const
{
    const auto* manager =
        document_ ? dynamic_cast<const COpCmdManager*>(&document_->Operations()) : nullptr;
    const VCKOperate* current = manager ? manager->CurrentOp() : nullptr;
    if (document_ && document_->vectorMode && current && !current->GetTitle().empty())
        return {kModeCombo, kFilterCheck, kFilterButton};
    return {kModeCombo};
}

int VCKOpSelObj::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 1 && ctx.dc && !ctx.IsPrinting())
        DrawXorRect(*ctx.dc, first_, current_);
    return 1;
}

int VCKOpSelObj::OnLButtonDown(uint32_t flags, DcPoint point, CFsView* view)
{
    if (step_ == 1)
        return OnLButtonUp(flags, point, view);
    (void)ToggleFeedback();
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    step_ = 1;
    first_ = current_ = snappedPoint_;
    if (document_)
        document_->lastInputPoint = snappedPoint_;
    buttonDownPoint_ = point;
    (void)ToggleFeedback();
    UpdatePrompt(1);
    return 1;
}

int VCKOpSelObj::OnTrackMove(uint32_t flags, DcPoint point, CFsView* view)
{
    (void)ToggleFeedback();
    view_ = view;
    if (view)
        (void)SnapCursor(flags, point, *view);
    current_ = snappedPoint_;
    (void)ToggleFeedback();
    UpdatePrompt(0);
    return 1;
}

int VCKOpSelObj::OnLButtonUp(uint32_t flags, DcPoint point, CFsView* view)
{
    if (step_ == 0)
        return 0;
    (void)ToggleFeedback();
    view_ = view;
    step_ = 0;
    if (view)
        (void)SnapCursor(flags, point, *view);
    current_ = snappedPoint_;
    if (document_) {
        document_->lastInputPoint = current_;
        if (document_->vectorMode)
            (void)SelectBetween(first_, current_, flags);
        if (!document_->vectorMode && view)
            (void)SelectRasterAtRelease(*document_, *view, first_, point, flags,
                                        isClick(first_, current_, pickTolerance_));
    }
    UpdatePrompt(1);
    return 1;
}

int VCKOpSelObj::OnRButtonDown(uint32_t, DcPoint, CFsView* view)
{
    if (step_ == 0)
        return 0;
    (void)ToggleFeedback();
    view_ = view;
    step_ = 0;
    UpdatePrompt(1);
    return 1;
}

int VCKOpSelObj::OnEnterKey(CFsView* view)
{
    tagDVT2D typed{};
    if (ReadKeyInPoint(typed) != 0)
        return 0;
    (void)ToggleFeedback();
    view_ = view;
    if (step_ == 0) {
        step_ = 1;
        first_ = current_ = typed;
        if (document_)
            document_->lastInputPoint = typed;
    } else {
        step_ = 0;
        current_ = typed;
        CKRsVtGrp* root = document_ ? document_->RootGroup() : nullptr;
        if (root && document_->vectorMode && root->Count() > 0) {
            (void)document_->ClearSelection(0);
            const bool click = isClick(first_, current_, pickTolerance_);
            const int changed =
                click ? root->SelectAtPoint(current_, pickTolerance_, 0, &document_->selection)
                      : root->SelectInRect(first_, current_, 0, &document_->selection);
            if (changed || !click)
                documentFrame().UpdateAllViews(*document_, 0, nullptr);
        }
        if (document_ && !document_->vectorMode && view)
            (void)SelectRasterTyped(*document_, *view, first_, current_,
                                    isClick(first_, current_, pickTolerance_));
    }
    (void)ToggleFeedback();
    UpdatePrompt(1);
    return 1;
}

int VCKOpSelObj::SelectBetween(tagDVT2D first, tagDVT2D second, uint32_t keys)
{
    CKRsVtGrp& root = *document_->RootGroup();
    if (root.Count() == 0)
        return 0;
    const int toggle = (keys & MK_CONTROL) != 0 ? 1 : 0;
    if ((keys & (MK_CONTROL | MK_SHIFT)) == 0)
        (void)document_->ClearSelection(0);
    const int changed =
        isClick(first, second, pickTolerance_)
            ? root.SelectAtPoint(second, pickTolerance_, toggle, &document_->selection)
            : root.SelectInRect(first, second, toggle, &document_->selection);
    RebuildGrips(1, 1);
    documentFrame().UpdateAllViews(*document_, 0, nullptr);
    return changed;
}

std::unique_ptr<VCKOperate> MakeSelObj(uint32_t)
{
    return std::make_unique<VCKOpSelObj>();
}
