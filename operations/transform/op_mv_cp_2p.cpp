// VCKOpMvCp2P: two base points b1, b2 onto two target points t1, t2. The
// selection moves by t1 − b1, scales about t1 by f = |t2 − t1| / |b2 − b1|
// and turns about t1 by θ = LineAngle(b1 → b2) − LineAngle(t1 → t2), so
// that the base segment lands on the target segment.
#include <cmath>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "geometry/vectors.h"
#include "operations/transform/op_mv_cp.h"
#include "operations/transform/op_mv_cp_common.h"
#include "resources/command_ids.h"

namespace {

// Base points closer than this are one point: no scale can be taken from
// their distance.
constexpr double kCoincident = 1e-9;

} // namespace

// Any id other than the move command counts as a copy. The answer picks both the wording of the
// prompts and the last argument of TransformSelection.
bool VCKOpMvCp2P::Moves() const
{
    return static_cast<uint32_t>(commandId_) == ID_EDIT_MOVE_2P;
}

// The switches and the transform record are shared with other operations. An operation dropped
// midway does not reach FinishTransform, so they are put back here.
VCKOpMvCp2P::~VCKOpMvCp2P()
{
    operationSwitches().movePreview = 0;
    AltSpaceSwitch = 0;
    mvcp::ResetTransformRecord();
}

std::u16string VCKOpMvCp2P::GetTitle() const
{
    return Moves() ? u"２点拡縮移動" : u"２点拡縮コピー";
}

std::u16string VCKOpMvCp2P::GetKeyInPrompt() const
{
    switch (step_) {
    case 0: return u"基準点１を指定";
    case 1: return u"基準点２を指定";
    case 2: return Moves() ? u"移動先点１を指定" : u"コピー先点１を指定";
    default: return Moves() ? u"移動先点２を指定" : u"コピー先点２を指定";
    }
}

std::u16string VCKOpMvCp2P::GetStatusPrompt() const
{
    switch (step_) {
    case 0: return u"基準点１を指定してください。";
    case 1: return u"基準点２を指定してください。";
    case 2:
        return Moves() ? u"移動先点１を指定してください。" : u"コピー先点１を指定してください。";
    default:
        return Moves() ? u"移動先点２を指定してください。" : u"コピー先点２を指定してください。";
    }
}

int VCKOpMvCp2P::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    (void)VCKOperate::Begin(document, commandId, pointCount);
    // The result of the base call is dropped. What decides is whether a document is attached and
    // its selection has extents.
    if (!document_ || !document_->GetSelectionExtents(selectionBox_))
        return 0;
    transformedBox_ = selectionBox_;
    return 1;
}

int VCKOpMvCp2P::IsMovePreviewShown()
{
    return operationSwitches().movePreview != 0 && GetMoveCopyStep() > 0 ? 1 : 0;
}

void VCKOpMvCp2P::ComputeTransform()
{
    const double bx = base2_.x - base1_.x, by = base2_.y - base1_.y;
    double tx = target2_.x - target1_.x, ty = target2_.y - target1_.y;
    if (std::fabs(tx) < 1e-200 && std::fabs(ty) < 1e-200)
        tx = ty = 0;
    // OnPoint refuses a second base point closer than kCoincident to the first, so the divisor is
    // not zero. Right after the first target point both targets coincide, and the scale is 0 until
    // the cursor moves.
    scale_ = std::hypot(tx, ty) / std::hypot(bx, by);
    const DBox& s = selectionBox_;
    // Each corner is taken relative to base1_, scaled and set down relative to target1_, still
    // unturned. With base (10,10) to (20,10) and target (50,50) to (70,50) the scale is 2, and a
    // corner at (15,12) goes to (60,54).
    transformedBox_ = {
        (s.minX - base1_.x) * scale_ + target1_.x, (s.minY - base1_.y) * scale_ + target1_.y,
        (s.maxX - base1_.x) * scale_ + target1_.x, (s.maxY - base1_.y) * scale_ + target1_.y};
    angle_ = LineAngle(base1_, base2_) - LineAngle(target1_, target2_);
    const double c = std::cos(angle_), sn = std::sin(angle_);
    const DBox& b = transformedBox_;
    const tagDVT2D corners[4] = {
        {b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}};
    // The offsets from target1_ turn by the negative of angle_ in sheet coordinates: at 90° the
    // offset (2,0) becomes (0,-2). The corner order is kept, so corners_[0] is the image of the
    // selection box's minimum corner, which DrawFeedback passes on as the new origin.
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i].x - target1_.x, y = corners[i].y - target1_.y;
        corners_[i] = {target1_.x + x * c + y * sn, target1_.y + y * c - x * sn};
    }
}

int VCKOpMvCp2P::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 1 || !ctx.dc || ctx.IsPrinting() || !view_)
        return 1;
    DeviceContext& dc = *ctx.dc;
    const CKDrawContext& v = view_->Context();
    mvcp::DrawBox(dc, v, selectionBox_);
    const bool ghosts = IsMovePreviewShown() != 0;
    if (ghosts)
        ResetPreviewBounds();
    // Until the first target point is taken there is no transform, so the ghosts are drawn at
    // rest: no shift, no turn, scale 1.
    if (step_ < 3) {
        DrawXorLine(dc, base1_, step_ == 1 ? current_ : base2_);
        if (ghosts)
            for (const std::unique_ptr<CKRsVt>& copy : previewCopies_)
                if (copy)
                    DrawPreviewEntity(dc, *copy, {0, 0}, 0, 1, {}, {}, 0);
        return 1;
    }
    DrawXorLine(dc, base1_, base2_);
    DrawXorLine(dc, target1_, current_);
    mvcp::DrawCorners(dc, v, corners_);
    // The record takes -angle_, the sense in which corners_ were turned. It is filled on each call
    // at this step, but the document itself is drawn only under AltSpaceSwitch.
    mvcp::DrawTransformed(dc, v, document_, {selectionBox_.minX, selectionBox_.minY}, corners_[0],
                          scale_, scale_, -angle_);
    if (ghosts)
        for (const std::unique_ptr<CKRsVt>& copy : previewCopies_)
            if (copy)
                DrawPreviewEntity(dc, *copy, target1_ - base1_, angle_, scale_, target1_, {}, 0);
    return 1;
}

int VCKOpMvCp2P::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    switch (step_) {
    case 0: {
        DBox box;
        // The extents are read again because step_ returns to 0 after a finished transform:
        // another round can start without Begin, on a selection that has since changed.
        if (!document_->GetSelectionExtents(box))
            return 0;
        selectionBox_ = transformedBox_ = box;
        base1_ = base2_ = current_ = snapped;
        previewOrigin_ = snapped;
        step_ = 1;
        ClonePreviewCopies();
        break;
    }
    case 1: {
        const tagDVT2D p = AngleStepped(flags, base1_, snapped);
        // The distance is measured after angle stepping, since the stepped point is the one stored
        // and used as divisor in ComputeTransform.
        if (std::hypot(p.x - base1_.x, p.y - base1_.y) < kCoincident)
            return 0; // the point is not taken; the step stays
        base2_ = current_ = p;
        step_ = 2;
        break;
    }
    case 2:
        // The first target is free: no earlier point of the target segment
        // to turn it about.
        target1_ = target2_ = current_ = snapped;
        step_ = 3;
        ComputeTransform();
        break;
    case 3:
        target2_ = current_ = AngleStepped(flags, target1_, snapped);
        ComputeTransform();
        document_->lastInputPoint = target2_;
        (void)document_->TransformSelection(base1_, target1_, target1_, angle_, scale_, scale_,
                                            Moves() ? 1 : 0);
        mvcp::FinishTransform(*document_);
        step_ = 0;
        return 1;
    default: return 0;
    }
    document_->lastInputPoint = current_;
    return 1;
}

int VCKOpMvCp2P::StepBack(uint32_t flags, DcPoint point)
{
    const int result = VCKOperate::StepBack(flags, point);
    // DrawFeedback shows nothing at step 0, so a step back that ends there redraws the views
    // whole.
    if (result && step_ == 0 && document_)
        documentFrame().UpdateAllViews(*document_, 0, nullptr);
    return result;
}

int VCKOpMvCp2P::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ < 1)
        return 0;
    const tagDVT2D anchor = step_ < 2 ? base1_ : target1_;
    current_ = AngleStepped(flags, anchor, snapped);
    // Angle stepping can place the point away from the pointer; with Ctrl held the cursor then
    // follows it.
    if (CtrlHeld(flags) && FarFromCursor(view_, current_, point))
        MoveCursorTo(current_);
    if (step_ == 3) {
        target2_ = current_;
        ComputeTransform();
    }
    return 1;
}

int VCKOpMvCp2P::OnKeyIn()
{
    return OnTypedPoint();
}
