/*
 * Takes two opposite corners in any order, sorts them and has the view zoom to them, then posts
 * the command that ends the operation.
 */
#include "operations/draw/op_zoom_rect.h"

#include <algorithm>

#include "document/doc_frame.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"

std::u16string VCKOpZoomRect::GetKeyInPrompt() const
{
    return step_ == 1 ? u"2点目指定" : u"1点目指定";
}

std::u16string VCKOpZoomRect::GetStatusPrompt() const
{
    return step_ == 1 ? u"ゾーン2点目を指定してください。" : u"ゾーン1点目を指定してください。";
}

int VCKOpZoomRect::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ != 0 && ctx.dc && !ctx.IsPrinting() &&
        ctx.DeviceTechnology() == Technology::RasterDisplay)
        DrawXorRect(*ctx.dc, first_, second_);
    return 1;
}

int VCKOpZoomRect::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 1) {
        // Both corners start equal, so the rectangle has no size until the cursor moves.
        first_ = second_ = snapped;
        step_ = 1;
        return 1;
    }
    second_ = snapped;
    if (second_.x == first_.x || second_.y == first_.y)
        return 1;
    step_ = 0;
    // Corners (30, 5) and (10, 20) become lower (10, 5) and upper (30, 20).
    const tagDVT2D lower{std::min(first_.x, second_.x), std::min(first_.y, second_.y)};
    const tagDVT2D upper{std::max(first_.x, second_.x), std::max(first_.y, second_.y)};
    if (view_)
        view_->ZoomToRect(lower, upper);
    documentFrame().PostCommand(kEndTransient);
    return 1;
}

int VCKOpZoomRect::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    step_ = 0;
    return 1;
}

int VCKOpZoomRect::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    // Also runs before the first click, without effect: DrawFeedback skips step 0 and OnPoint then
    // overwrites the value.
    second_ = snapped;
    return 1;
}
