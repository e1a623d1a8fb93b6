/*
 * Turns a chain of clicks into moves of the active layer's raster selection. OnPoint keeps the
 * previous click in last_ and passes the pair to the layer as image pixels, while DrawFeedback
 * marks last_ on the screen. step_ goes from 0 to 1 at the first click and is not set back here.
 */
#include "operations/transform/op_edit.h"

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "raster/edit/img_layer.h"

namespace {

constexpr int32_t kCrossArm = 8;    // logical units
constexpr int32_t kCrossColour = 2; // the colour table's entry
constexpr int kMoveMode = 0;

} // namespace

int VCKOpEdit::DrawFeedback(CKDrawContext& ctx)
{
    // The result is 1 even when nothing is drawn, as before the first click or when printing.
    if (step_ != 1 || !ctx.dc || ctx.IsPrinting())
        return 1;
    DeviceContext& dc = *ctx.dc;
    const Pen pen = dc.selectPen(Pen::solid(Options().PenColorTable[kCrossColour]));
    const Rop2 rop = dc.setRop2(Rop2::CopyPen);
    (void)dc.moveTo(last_.x - kCrossArm, last_.y);
    (void)dc.lineTo(last_.x + kCrossArm, last_.y);
    (void)dc.moveTo(last_.x, last_.y - kCrossArm);
    (void)dc.lineTo(last_.x, last_.y + kCrossArm);
    (void)dc.setRop2(rop);
    (void)dc.selectPen(pen);
    return 1;
}

int VCKOpEdit::OnPoint(uint32_t, DcPoint point, tagDVT2D, tagDVT2D)
{
    if (!document_ || !view_)
        return 0;
    DcPoint logical;
    view_->DeviceToLogical(point, logical);
    if (step_ == 0) {
        last_ = logical;
        step_ = 1;
        return 1;
    }
    if (document_->HasLayerTable()) {
        const CKDrawContext& ctx = view_->Context();
        // With page.left 100 and 2 image pixels per device unit, a logical x of 130 becomes pixel
        // 60.
        const auto pixels = [&](DcPoint p) {
            return gPoint{double(p.x - ctx.page.left) * view_->imagePixelsPerDeviceX,
                          double(p.y - ctx.page.top) * view_->imagePixelsPerDeviceY};
        };
        const gPoint from = pixels(last_), to = pixels(logical);
        (void)document_->Layer(document_->activeLayer)
            .MoveOrCopySelection(&from, &to, 0, kMoveMode); // a failed move leaves the layer
    }
    // The new point becomes the next start even if nothing was moved: clicks A, B and C ask for
    // the shifts B - A and then C - B.
    last_ = logical;
    documentFrame().UpdateAllViews(*document_, 0, nullptr);
    return 1;
}
