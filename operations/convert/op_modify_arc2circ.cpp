#include "operations/convert/op_modify_arc2circ.h"

#include <new>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "operations/convert/entity_swap.h"
#include "platform/ui.h"

namespace {

constexpr int32_t kUndoEditArc2Circ = 50;
constexpr char16_t kAsk[] = u"選択した円弧を円に変更します。\nよろしいですか？";

// The circle of the arc, with its attributes; the id is the caller's.
std::unique_ptr<CKRVCircle> circleOf(const CKRVArc& arc)
{
    auto circle = std::make_unique<CKRVCircle>();
    circle->status = arc.status & ~kStatusSelected;
    circle->pen = arc.pen;
    circle->layer = arc.layer;
    circle->lineType = arc.lineType;
    circle->widthClass = arc.widthClass;
    circle->centre = arc.centre;
    circle->radius = arc.radius;
    circle->width = arc.width;
    return circle;
}

} // namespace

std::u16string VCKOpModifyArc2Circ::GetTitle() const
{
    return u"円弧を円に変換";
}

std::u16string VCKOpModifyArc2Circ::GetKeyInPrompt() const
{
    return u"円弧を選択";
}

std::u16string VCKOpModifyArc2Circ::GetStatusPrompt() const
{
    return u"円弧を選択してください。";
}

int VCKOpModifyArc2Circ::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || !document_ || !DrawsOnScreen(ctx))
        return 1;
    CKRsVtGrp& root = *document_->RootGroup();
    if (entityIndex_ < 0 || entityIndex_ >= root.Count())
        return 1;
    DrawEntityOutline(*ctx.dc, *root.At(entityIndex_), Rop2::CopyPen, nullptr, 0);
    return 1;
}

int VCKOpModifyArc2Circ::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    CFsDoc& doc = *document_;
    DocumentFrame& frame = documentFrame();
    (void)doc.ClearSelection(0);
    const int32_t index = NearestShownEntity(doc, snapped);
    CKRsVtGrp& root = *doc.RootGroup();
    if (index < 0 || root.At(index)->GetType() != kTypeArc) {
        UpdatePrompt(1);
        return 0;
    }
    entityIndex_ = index;
    doc.lastInputPoint = snapped;
    (void)doc.SelectEntity(index);
    step_ = 1;
    frame.UpdateAllViews(doc, 0, nullptr);
    (void)ToggleFeedback();

    const MessageAnswer answer =
        ui().messageBox(kAsk, u"", MessageButtons::OkCancel, MessageIcon::Question);
    if (answer == MessageAnswer::Ok) {
        (void)ToggleFeedback();
        const auto& arc = static_cast<const CKRVArc&>(*root.At(index));
        try {
            (void)SwapEntityWithUndo(doc, index, circleOf(arc), kUndoEditArc2Circ,
                                     DrawPlace::Replace);
        } catch (const std::bad_alloc&) {
            // The swap is made whole or not at all (entity_swap.h).
        }
    } else {
        (void)doc.ClearSelection(0);
    }
    step_ = 0;
    frame.UpdateAllViews(doc, 0, nullptr);
    UpdatePrompt(1);
    return 1;
}

int VCKOpModifyArc2Circ::OnKeyIn()
{
    return OnTypedPoint(*this);
}

std::unique_ptr<VCKOperate> MakeModifyArc2Circ(uint32_t)
{
    return std::make_unique<VCKOpModifyArc2Circ>();
}
