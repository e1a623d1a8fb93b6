/*
 * Three ways to enter a rectangle, all ending in appendSides, which turns four corners into four
 * lines under one undo record. VCKOpInRect and VCKOpInRect3P collect points step by step and
 * return to step 0 after each rectangle. VCKOpInRectWH takes its shape from a dialog and stays at
 * step 1, so each further point places the same shape again. In each class OnDrag updates the
 * stored geometry and DrawFeedback draws it in XOR mode.
 */
#include "operations/draw/op_in_rect.h"

#include <cmath>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_rect.h"
#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/draw/draw_context.h"
#include "entities/line.h"
#include "geometry/lines.h"
#include "geometry/units.h"
#include "operations/angle_step.h"
#include "platform/math_constants.h"

namespace {

// Four corners and the first one repeated, which is what drawClosed needs to draw the last side.
constexpr int32_t kOutlinePoints = 5;
// A side shorter than this makes no rectangle (mm).
constexpr double kLeastSide = 1e-6;

bool displayed(const CKDrawContext& ctx)
{
    return ctx.dc && !ctx.IsPrinting();
}

double drawingScale(const CFsDoc* doc)
{
    // Without a document, or with a zero denominator, lengths are taken at full size. A scale of 1
    // to 50 gives 0.02.
    if (!doc || doc->scaleDenominator == 0)
        return 1.0;
    return double(doc->scaleNumerator) / double(doc->scaleDenominator);
}

// The four sides corner i to corner i + 1, the last back to the first,
// appended as one step.
int appendSides(VCKOperate& op, const tagDVT2D (&corners)[4])
{
    std::vector<std::unique_ptr<CKRsVt>> sides;
    for (int i = 0; i < 4; ++i) {
        auto side = std::make_unique<CKRVLine>();
        op.ApplyCurrentAttributes(side.get());
        side->start = corners[i];
        side->end = corners[(i + 1) % 4];
        sides.push_back(std::move(side));
    }
    // No count is passed, since a record of this type stands for four lines.
    return op.AppendEntitiesWithUndo(std::move(sides), kRectUndo, UndoParam(0));
}

// The outline of corners through the view's transform, joined in order.
void drawClosed(const VCKOperate& op, DeviceContext& dc, const tagDVT2D* points, int count)
{
    // Only neighbouring points are joined; the outline closes because the caller's last point
    // equals its first.
    for (int i = 0; i + 1 < count; ++i)
        op.DrawXorLine(dc, points[i], points[i + 1]);
}

} // namespace

// --- Two diagonal corners -------------------------------------------------------

std::u16string VCKOpInRect::GetTitle() const
{
    return u"矩形";
}

std::u16string VCKOpInRect::GetKeyInPrompt() const
{
    return step_ == 1 ? u"２点目を指定" : u"１点目を指定";
}

std::u16string VCKOpInRect::GetStatusPrompt() const
{
    return step_ == 1 ? u"２点目を指定してください。" : u"１点目を指定してください。";
}

int VCKOpInRect::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 1 && displayed(ctx))
        DrawXorRect(*ctx.dc, first_, second_);
    return 1;
}

int VCKOpInRect::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    if (step_ != 1) {
        // Both corners start on the same point, so the preview has no size until the cursor moves.
        first_ = second_ = snapped;
        document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    // The same angle stepping as in OnDrag, so the corner taken is the one the preview showed.
    second_ = AngleStepped(flags, first_, snapped);
    // A corner straight above or beside the first gives no rectangle.
    if (second_.x == first_.x || second_.y == first_.y)
        return 1;
    document_->lastInputPoint = second_;
    step_ = 0;
    // Corners run round the rectangle: (10, 10) and (40, 30) give (10, 10), (40, 10), (40, 30),
    // (10, 30). Listing them crosswise would make appendSides draw diagonals.
    const tagDVT2D corners[4] = {first_, {second_.x, first_.y}, second_, {first_.x, second_.y}};
    (void)appendSides(*this, corners);
    return 1;
}

int VCKOpInRect::StepBack(uint32_t, DcPoint)
{
    if (step_ < 1)
        return 0;
    step_ = 0;
    return 1;
}

int VCKOpInRect::OnDrag(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    // This also runs at step 0, where nothing is drawn from second_ and the next first corner
    // overwrites it.
    second_ = AngleStepped(flags, first_, snapped);
    return 1;
}

int VCKOpInRect::OnKeyIn()
{
    return OnTypedPoint();
}

// --- Width, height and rotation ----------------------------------------------------

std::u16string VCKOpInRectWH::GetTitle() const
{
    return u"2辺長さ矩形";
}

std::u16string VCKOpInRectWH::GetKeyInPrompt() const
{
    return step_ == 1 ? u"配置点指定" : u"形状値を入力";
}

std::u16string VCKOpInRectWH::GetStatusPrompt() const
{
    return step_ == 1 ? u"配置点を指定してください。" : u"幅、高さ、回転角を指定してください。";
}

int VCKOpInRectWH::Begin(CFsDoc* document, int32_t commandId, int32_t)
{
    (void)VCKOperate::Begin(document, commandId, kOutlinePoints);
    // Cancel leaves step 0 with the operation still running; the next click or Enter opens the
    // dialog again through OnPoint.
    if (EditShapeValues())
        step_ = 1;
    return 1;
}

bool VCKOpInRectWH::EditShapeValues()
{
    // Lengths go to the dialog at the drawing scale in every unit, pixels
    // included.
    const double ratio = drawingScale(document_);
    CDlgInputRectWH dialog;
    // Dividing by the scale shows real-world lengths: at 1 to 50, a width of 100 mm on the sheet
    // becomes 100 / 0.02 = 5000 mm before the unit conversion. After OK the multiplication by the
    // same ratio undoes this.
    dialog.width = MmToCurrentUnit(width / ratio);
    dialog.height = MmToCurrentUnit(height / ratio);
    dialog.angle = rotation;
    dialog.lowerLeft = lowerLeft;
    if (dialogHost().Show(dialog) != kIdOk)
        return false;
    width = CurrentUnitToMm(dialog.width * ratio);
    height = CurrentUnitToMm(dialog.height * ratio);
    rotation = dialog.angle;
    lowerLeft = dialog.lowerLeft;
    // The outline is rebuilt at once, so that the preview does not show the old shape until the
    // next mouse move.
    if (view_)
        ComputeOutline(mousePoint_);
    else
        outline_.fill(tagDVT2D{});
    return true;
}

void VCKOpInRectWH::ComputeOutline(tagDVT2D r)
{
    // y runs down the sheet, so a counter-clockwise turn is −rotation.
    const double f = -rotation * kPi / 180;
    const double s = std::sin(f);
    const double c = std::cos(f);
    const double w = width;
    const double h = height;
    tagDVT2D p0 = r;
    // With lowerLeft 0 the point r is the centre, so P0 is found by going half the width back and
    // half the height down along the turned axes. Unrotated, a 100 by 50 rectangle centred on
    // (200, 200) has P0 at (150, 225).
    if (lowerLeft == 0)
        p0 = {r.x - w / 2 * c - h / 2 * s, r.y - w / 2 * s + h / 2 * c};
    // The two side vectors, already rotated. The minus sign makes the height run up the sheet,
    // where y decreases.
    const tagDVT2D up{h * s, -h * c};
    const tagDVT2D across{w * c, w * s};
    outline_[0] = p0;
    outline_[1] = {p0.x + up.x, p0.y + up.y};
    outline_[2] = {outline_[1].x + across.x, outline_[1].y + across.y};
    outline_[3] = {outline_[2].x - up.x, outline_[2].y - up.y};
    outline_[4] = p0;
}

int VCKOpInRectWH::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 1 && displayed(ctx))
        drawClosed(*this, *ctx.dc, outline_.data(), kOutlinePoints);
    return 1;
}

int VCKOpInRectWH::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    if (step_ != 1) {
        if (EditShapeValues())
            step_ = 1;
        return 1;
    }
    ComputeOutline(snapped);
    // The fifth outline point only repeats the first and is left out, because appendSides closes
    // the rectangle itself.
    const tagDVT2D corners[4] = {outline_[0], outline_[1], outline_[2], outline_[3]};
    (void)appendSides(*this, corners);
    return 1;
}

int VCKOpInRectWH::StepBack(uint32_t, DcPoint)
{
    if (step_ < 1)
        return 0;
    // The step drops to 0 before the prompt is refreshed, because the prompt depends on it. After
    // Cancel it stays there, and the old shape values are kept.
    step_ = 0;
    UpdatePrompt(1);
    if (EditShapeValues())
        step_ = 1;
    return 1;
}

int VCKOpInRectWH::OnDrag(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    ComputeOutline(snapped);
    return 1;
}

int VCKOpInRectWH::OnKeyIn()
{
    if (step_ != 1)
        return OnPoint(0, {}, {}, {}); // opens the dialog
    tagDVT2D typed{};
    if (!ReadKeyInPointOrShowError(typed))
        return 0;
    return OnPoint(0, {}, typed, typed);
}

// --- Three points -----------------------------------------------------------------

std::u16string VCKOpInRect3P::GetTitle() const
{
    return u"直線3点矩形";
}

std::u16string VCKOpInRect3P::GetKeyInPrompt() const
{
    switch (step_) {
    case 1: return u"２点目を指定";
    case 2: return u"３点目を指定";
    default: return u"１点目を指定";
    }
}

std::u16string VCKOpInRect3P::GetStatusPrompt() const
{
    switch (step_) {
    case 1: return u"２点目を指定してください。";
    case 2: return u"３点目を指定してください。";
    default: return u"１点目を指定してください。";
    }
}

std::array<tagDVT2D, 4> VCKOpInRect3P::Corners() const
{
    if (step_ < 2)
        return {p0_, p1_, p1_, p1_};
    // Only the part of the third point that is perpendicular to the first side counts. With P0 (0,
    // 0), P1 (100, 0) and a third point (30, 40), the foot is (30, 0) and v is (0, 40), so the far
    // corners are (100, 40) and (0, 40).
    tagDVT2D foot{};
    (void)DistanceToLine(p0_, p1_, p2_, foot);
    const tagDVT2D v{p2_.x - foot.x, p2_.y - foot.y};
    return {p0_, p1_, {p1_.x + v.x, p1_.y + v.y}, {p0_.x + v.x, p0_.y + v.y}};
}

int VCKOpInRect3P::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 1 || !displayed(ctx))
        return 1;
    const std::array<tagDVT2D, 4> c = Corners();
    DeviceContext& dc = *ctx.dc;
    DrawXorLine(dc, c[0], c[1]);
    if (c[2] != c[1])
        DrawXorLine(dc, c[1], c[2]);
    if (c[3] != c[2])
        DrawXorLine(dc, c[2], c[3]);
    // At step 1 the last three corners are all P1. Without the second test this would draw the
    // first side again backwards, and in XOR mode that erases it.
    if (c[3] != c[0] && c[3] != c[2])
        DrawXorLine(dc, c[3], c[0]);
    return 1;
}

int VCKOpInRect3P::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    switch (step_) {
    case 1: {
        const tagDVT2D p = AngleStepped(flags, p0_, snapped);
        if (p == p0_)
            return 1; // no side yet: the second point is asked for again
        // p2_ starts on P1, which makes v zero, so the second side has no length until the cursor
        // moves.
        p1_ = p2_ = p;
        document_->lastInputPoint = p;
        step_ = 2;
        return 1;
    }
    case 2: {
        tagDVT2D foot{};
        // The point is tested before it is stored, so a refused one leaves p2_ and the step as
        // they were.
        if (DistanceToLine(p0_, p1_, snapped, foot) < kLeastSide)
            return 0; // on the first side's line: a rectangle without width
        p2_ = snapped;
        // Corners reads both p2_ and step_, so the point must be stored first, and the step may
        // return to 0 only after this call.
        const std::array<tagDVT2D, 4> c = Corners();
        const tagDVT2D corners[4] = {c[0], c[1], c[2], c[3]};
        (void)appendSides(*this, corners);
        document_->lastInputPoint = p2_;
        step_ = 0;
        return 1;
    }
    default:
        p0_ = p1_ = p2_ = snapped;
        document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
}

int VCKOpInRect3P::StepBack(uint32_t, DcPoint)
{
    if (step_ < 1)
        return 0;
    --step_;
    // Back at the first side, p2_ is put on P1 again, and from now on the cursor moves P1.
    if (step_ == 1)
        p2_ = p1_;
    return 1;
}

int VCKOpInRect3P::OnDrag(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 1)
        p1_ = p2_ = AngleStepped(flags, p0_, snapped);
    else if (step_ == 2)
        p2_ = snapped;
    return 1;
}

int VCKOpInRect3P::OnKeyIn()
{
    return OnTypedPoint();
}
