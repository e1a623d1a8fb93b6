/*
 * Supplies what is particular to arcs in the pick-and-confirm operation: the accepted kind, the
 * question, the preview and the replacement. The base class does the picking and calls Replace
 * only after the user agrees; Replace builds a circle and hands it to the shared swap, which also
 * gives it its id.
 */
#include "operations/convert/op_modify_arc2circ.h"

#include "document/fs_doc.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "operations/convert/entity_swap.h"

namespace {

constexpr int32_t kUndoEditArc2Circ = 50;
constexpr char16_t kAsk[] = u"選択した円弧を円に変更します。\nよろしいですか？";

// The circle of the arc, with its attributes; the id is the caller's.
std::unique_ptr<CKRVCircle> circleOf(const CKRVArc& arc)
{
    auto circle = std::make_unique<CKRVCircle>();
    // The arc is selected while this runs. The flag is left out here because the swap sets and
    // clears it on the circle itself.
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

// The base keeps the question as a view, so its text must live as long as the operation; a
// constant array does.
VCKOpModifyArc2Circ::VCKOpModifyArc2Circ() : VCKOpReplacePicked(kTypeArc, kAsk) {}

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

void VCKOpModifyArc2Circ::Replace(CFsDoc& doc, int32_t index)
{
    // The cast rests on the base class having compared the type. The circle is complete before the
    // swap destroys the arc this refers to.
    const auto& arc = static_cast<const CKRVArc&>(*doc.RootGroup()->At(index));
    (void)SwapEntityWithUndo(doc, index, circleOf(arc), kUndoEditArc2Circ, DrawPlace::Replace);
}
