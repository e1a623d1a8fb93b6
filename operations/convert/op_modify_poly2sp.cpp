/*
 * Fits the polyline-to-curve conversion into the pick-and-confirm operation. While the question is
 * open, DrawFeedback marks the vertices of the picked polyline; after consent, Replace builds the
 * curve from a copy and passes it to the shared swap, which owns the undo record.
 */
#include "operations/convert/op_modify_poly2sp.h"

#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "entities/group/group.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "operations/convert/entity_swap.h"
#include "operations/xor_draw.h"

namespace {

constexpr int32_t kUndoEditPoly2Sp = 51;
constexpr char16_t kAsk[] = u"選択したポリラインを自由曲線に変更します。\nよろしいですか？";

// The curve through the polyline's vertices with its attributes; none for
// too few vertices.
std::unique_ptr<CKRVNurbs> curveOf(const CKRVPolyLine& polyline)
{
    const int32_t needed = polyline.open != 0 ? 2 : 3;
    if (polyline.VertexCount() < needed)
        return nullptr;
    // A working copy lets the selected flag be dropped without touching the entity in the drawing.
    // Its id is not copied, as the swap gives the curve a fresh one.
    CKRVPolyLine path;
    path.status = polyline.status & ~kStatusSelected;
    path.pen = polyline.pen;
    path.layer = polyline.layer;
    path.lineType = polyline.lineType;
    path.widthClass = polyline.widthClass;
    path.vertices = polyline.vertices;
    path.open = polyline.open;
    std::unique_ptr<CKRVNurbs> curve = CreateNurbsFromCurve(path);
    if (!curve)
        return nullptr;
    curve->status = path.status;
    curve->GetExtent(nullptr, nullptr);
    return curve;
}

} // namespace

VCKOpModifyPoly2Sp::VCKOpModifyPoly2Sp() : VCKOpReplacePicked(kTypePolyLine, kAsk) {}

std::u16string VCKOpModifyPoly2Sp::GetTitle() const
{
    return u"ﾎﾟﾘﾗｲﾝ自由曲線化";
}

std::u16string VCKOpModifyPoly2Sp::GetKeyInPrompt() const
{
    return u"ﾎﾟﾘﾗｲﾝを選択";
}

std::u16string VCKOpModifyPoly2Sp::GetStatusPrompt() const
{
    return u"ポリラインを選択してください。";
}

int VCKOpModifyPoly2Sp::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 0 || !document_ || !view_ || !DrawsOnScreen(ctx))
        return 1;
    CKRsVtGrp& root = *document_->RootGroup();
    // The type is checked again because step_ stays 1 until Replace has returned: once the swap is
    // done, this index already holds the curve, and the cast below would be wrong for it.
    if (entityIndex_ < 0 || entityIndex_ >= root.Count() ||
        root.At(entityIndex_)->GetType() != kTypePolyLine)
        return 1;
    const auto& polyline = static_cast<const CKRVPolyLine&>(*root.At(entityIndex_));
    const Pen pen = RubberBandPen();
    for (const tagDVT2D& v : polyline.vertices) {
        const DcPoint c = view_->Context().ToDevice(v);
        // Four strokes from the vertex outwards, of fixed size in pixels whatever the zoom: a
        // vertex at (100, 50) gets lines towards (97, 47), (103, 47), (103, 53) and (97, 53).
        for (const DcPoint d : {DcPoint{-3, -3}, DcPoint{3, -3}, DcPoint{3, 3}, DcPoint{-3, 3}})
            DrawLineRop(*ctx.dc, c, {c.x + d.x, c.y + d.y}, Rop2::CopyPen, pen);
    }
    return 1;
}

void VCKOpModifyPoly2Sp::Replace(CFsDoc& doc, int32_t index)
{
    const auto& polyline = static_cast<const CKRVPolyLine&>(*doc.RootGroup()->At(index));
    // No curve means no swap, so no undo record is opened and the document is not marked modified.
    if (std::unique_ptr<CKRVNurbs> curve = curveOf(polyline))
        (void)SwapEntityWithUndo(doc, index, std::move(curve), kUndoEditPoly2Sp,
                                 DrawPlace::ListEnd);
}
