// VCKOpMvCpFree: a reference axis (r1 → r2) onto a destination axis (the
// destination point → the angle point). The selection moves by
// destination − r1 and turns about the destination so that the reference
// direction takes the destination direction; its size is unchanged.
#include <cmath>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "geometry/vectors.h"
#include "operations/transform/op_mv_cp.h"
#include "operations/transform/op_mv_cp_common.h"
#include "platform/math_constants.h"
#include "resources/command_ids.h"

namespace {

constexpr double kTwoPi = 2 * kPi;

// The direction of a → b counter-clockwise as seen, in [0, 2π).
double seenAngle(tagDVT2D a, tagDVT2D b)
{
    // Sheet y grows downward, so its difference is negated to count angles counter-clockwise on
    // screen. From (0,0) to (0,10), straight down, atan2 gives -π/2, which becomes 3π/2. Two equal
    // points give 0.
    double angle = std::atan2(-(b.y - a.y), b.x - a.x);
    if (angle < 0)
        angle += kTwoPi;
    return angle;
}

// The line through p along the direction of p → q, clipped to the sheet.
void drawAxis(VCKOperate& op, DeviceContext& dc, CFsDoc& doc, tagDVT2D p, tagDVT2D through,
              tagDVT2D q)
{
    double ux = q.x - through.x, uy = q.y - through.y;
    // Opposite directions describe one line. Making ux positive, or uy when ux is 0, gives both
    // the same end points in the same order.
    if (ux < 0 || (ux == 0 && uy < 0)) {
        ux = -ux;
        uy = -uy;
    }
    // This happens right after a click, while the second point still lies on the first.
    if (ux == 0 && uy == 0)
        return;
    int32_t w = 0, h = 0;
    doc.GetSheetSize(w, h);
    // The interval starts practically unbounded, and each slab narrows it to the part of the line
    // inside the sheet. On a 400 × 300 sheet, p = (100,100) with direction (10,5) gives -10 to 30
    // for x and -20 to 40 for y, so the line runs from (0,50) to (400,250).
    double lo = -1e300, hi = 1e300;
    const auto slab = [&](double origin, double d, double size) {
        // A line parallel to the slab would divide by zero. It either lies wholly inside, leaving
        // the interval alone, or misses the sheet.
        if (d == 0)
            return origin >= 0 && origin <= size;
        double a = (0 - origin) / d, b = (size - origin) / d;
        // uy can still be negative, and then the far edge is met first.
        if (a > b)
            std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
        return true;
    };
    if (!slab(p.x, ux, w) || !slab(p.y, uy, h) || lo > hi)
        return;
    op.DrawXorLine(dc, {p.x + lo * ux, p.y + lo * uy}, {p.x + hi * ux, p.y + hi * uy});
}

} // namespace

bool VCKOpMvCpFree::Moves() const
{
    return static_cast<uint32_t>(commandId_) == ID_EDIT_MOVE_FREE;
}

// An operation dropped midway does not reach FinishTransform, so the shared switches are cleared
// here as well.
VCKOpMvCpFree::~VCKOpMvCpFree()
{
    operationSwitches().movePreview = 0;
    AltSpaceSwitch = 0;
}

std::u16string VCKOpMvCpFree::GetTitle() const
{
    return u"２点基準合わせ";
}

std::u16string VCKOpMvCpFree::GetKeyInPrompt() const
{
    switch (step_) {
    case 0: return u"基準1点目を指定";
    case 1: return u"基準2点目を指定";
    case 2: return Moves() ? u"移動先点を指定" : u"コピー先点を指定";
    default: return u"角度点を指定";
    }
}

std::u16string VCKOpMvCpFree::GetStatusPrompt() const
{
    switch (step_) {
    case 0: return u"基準1点目を指定してください。";
    case 1: return u"基準2点目を指定してください。";
    case 2: return Moves() ? u"移動先点を指定してください。" : u"コピー先点を指定してください。";
    default: return u"角度点を指定してください。";
    }
}

int VCKOpMvCpFree::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    (void)VCKOperate::Begin(document, commandId, pointCount);
    if (!document_ || !document_->GetSelectionExtents(selectionBox_))
        return 0;
    movedBox_ = selectionBox_;
    return 1;
}

int VCKOpMvCpFree::IsMovePreviewShown()
{
    return operationSwitches().movePreview != 0 && GetMoveCopyStep() > 0 ? 1 : 0;
}

// The difference is not wrapped: a reference at 350° and a destination at 10° give -340°, the same
// turn as +20°. Cosine and sine do not need it wrapped. Positive is counter-clockwise as seen.
double VCKOpMvCpFree::Turn() const
{
    return seenAngle(destination_, anglePoint_) - seenAngle(reference1_, reference2_);
}

int VCKOpMvCpFree::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ < 1 || !ctx.dc || ctx.IsPrinting() || !view_ || !document_)
        return 1;
    DeviceContext& dc = *ctx.dc;
    const CKDrawContext& v = view_->Context();
    const bool ghosts = IsMovePreviewShown() != 0;
    if (ghosts)
        ResetPreviewBounds();
    if (step_ == 1) {
        drawAxis(*this, dc, *document_, reference1_, reference1_, reference2_);
        mvcp::DrawBox(dc, v, selectionBox_);
        if (ghosts)
            for (const std::unique_ptr<CKRsVt>& copy : previewCopies_)
                if (copy)
                    DrawPreviewEntity(dc, *copy, {0, 0}, 0, 1, {}, {}, 0);
        return 1;
    }
    // From step 2 on the shift and the moved box are derived afresh from the points and the
    // unmoved selectionBox_, so no error builds up from one drag to the next.
    const tagDVT2D shift = destination_ - reference1_;
    const DBox& s = selectionBox_;
    const DBox moved{s.minX + shift.x, s.minY + shift.y, s.maxX + shift.x, s.maxY + shift.y};
    const tagDVT2D movedCorner{moved.minX, moved.minY};
    if (step_ == 2) {
        // The new direction is not chosen yet, so the reference direction is drawn through the
        // destination and the box is shown shifted but unturned.
        drawAxis(*this, dc, *document_, destination_, reference1_, reference2_);
        mvcp::DrawBox(dc, v, moved);
        mvcp::DrawTransformed(dc, v, document_, {s.minX, s.minY}, movedCorner, 1.0, 1.0, 0);
        if (ghosts)
            for (const std::unique_ptr<CKRsVt>& copy : previewCopies_)
                if (copy)
                    DrawPreviewEntity(dc, *copy, shift, 0, 1, {}, {}, 0);
        return 1;
    }
    drawAxis(*this, dc, *document_, destination_, destination_, anglePoint_);
    // On the y-down sheet the turn as seen is the negative of the sheet's.
    const double sheetTurn = -Turn();
    // With the reference pointing right and the destination pointing up, Turn() is 90° and
    // sheetTurn is -90°. An offset of (5,0) then becomes (0,-5), which is up on the sheet.
    const double c = std::cos(sheetTurn), sn = std::sin(sheetTurn);
    const tagDVT2D corners[4] = {{moved.minX, moved.minY},
                                 {moved.maxX, moved.minY},
                                 {moved.maxX, moved.maxY},
                                 {moved.minX, moved.maxY}};
    tagDVT2D turned[4];
    for (int i = 0; i < 4; ++i) {
        const tagDVT2D d = corners[i] - destination_;
        turned[i] = {destination_.x + d.x * c - d.y * sn, destination_.y + d.y * c + d.x * sn};
    }
    mvcp::DrawCorners(dc, v, turned);
    // turned[0] is the image of the selection's minimum corner, so the two origins name the same
    // point before and after.
    mvcp::DrawTransformed(dc, v, document_, {s.minX, s.minY}, turned[0], 1.0, 1.0, sheetTurn);
    if (ghosts)
        for (const std::unique_ptr<CKRsVt>& copy : previewCopies_)
            if (copy)
                DrawPreviewEntity(dc, *copy, shift, sheetTurn, 1, destination_, {}, 0);
    return 1;
}

int VCKOpMvCpFree::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    tagDVT2D taken = snapped;
    switch (step_) {
    case 0: {
        DBox box;
        if (!document_->GetSelectionExtents(box))
            return 0;
        selectionBox_ = movedBox_ = box;
        reference1_ = reference2_ = snapped;
        previewOrigin_ = {box.minX, box.minY};
        step_ = 1;
        ClonePreviewCopies();
        break;
    }
    case 1:
        // destination_ starts on reference2_, so the feedback of step 2 has a defined place before
        // the first drag.
        taken = reference2_ = destination_ = AngleStepped(flags, reference1_, snapped);
        step_ = 2;
        break;
    case 2:
        taken = destination_ = anglePoint_ = AngleStepped(flags, reference2_, snapped);
        step_ = 3;
        break;
    case 3: {
        AltSpaceSwitch = 0;
        taken = anglePoint_ = AngleStepped(flags, destination_, snapped);
        document_->lastInputPoint = taken;
        // This is the shift DrawFeedback uses. It takes reference1_ exactly onto destination_, and
        // as that is also the pivot, the turn leaves it there.
        const tagDVT2D shift = destination_ - reference1_;
        const DBox& s = selectionBox_;
        movedBox_ = {s.minX + shift.x, s.minY + shift.y, s.maxX + shift.x, s.maxY + shift.y};
        (void)document_->TransformSelection({s.minX, s.minY}, {movedBox_.minX, movedBox_.minY},
                                            destination_, Turn(), 1.0, 1.0, Moves() ? 1 : 0);
        mvcp::FinishTransform(*document_);
        // The last feedback left its angle in the shared record; this keeps it from outlasting the
        // finished transform.
        mvcp::ResetTransformRecord();
        step_ = 0;
        return 1;
    }
    default: return 0;
    }
    document_->lastInputPoint = taken;
    return 1;
}

int VCKOpMvCpFree::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    // The anchors match those in OnPoint, so a click is angle-stepped from the same point as the
    // drag before it. No transform is computed here, as DrawFeedback works it out from the points.
    tagDVT2D* moving = nullptr;
    tagDVT2D anchor{};
    switch (step_) {
    case 1: moving = &reference2_, anchor = reference1_; break;
    case 2: moving = &destination_, anchor = reference2_; break;
    case 3: moving = &anglePoint_, anchor = destination_; break;
    default: return 0;
    }
    *moving = AngleStepped(flags, anchor, snapped);
    if (CtrlHeld(flags) && FarFromCursor(view_, *moving, point))
        MoveCursorTo(*moving);
    return 1;
}

int VCKOpMvCpFree::OnKeyIn()
{
    return OnTypedPoint();
}
