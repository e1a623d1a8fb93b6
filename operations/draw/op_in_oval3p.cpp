/*
 * Builds an ellipse from three clicks, with step_ counting the points fixed so far. The derivation
 * sits in shape, which needs p1_ and p2_ set first: dragging calls it for the preview, and the
 * last click calls it again before committing. Between those calls oval_ is a working value that
 * may be flat, so the drawing code and the last click both check the second radius.
 */
#include "operations/draw/op_in_oval3p.h"

#include <cmath>

#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "geometry/lines.h"
#include "geometry/vectors.h"
#include "operations/angle_step.h"

VCKOpInOval3P::VCKOpInOval3P()
{
    oval_.a = 100;
    oval_.b = 50;
}

std::u16string VCKOpInOval3P::GetKeyInPrompt() const
{
    switch (step_) {
    case 1: return u"2点目を指定";
    case 2: return u"形状決定点を指定";
    default: return u"1点目を指定";
    }
}

std::u16string VCKOpInOval3P::GetStatusPrompt() const
{
    switch (step_) {
    case 1: return u"2点目を指定してください。";
    case 2: return u"形状決定点を指定してください。";
    default: return u"1点目を指定してください。";
    }
}

tagDVT2D VCKOpInOval3P::Point(int index) const
{
    return index == 0 ? p1_ : index == 1 ? p2_ : p3_;
}

int VCKOpInOval3P::DrawFeedback(CKDrawContext& ctx)
{
    if (!ctx.dc || ctx.IsPrinting() || ctx.DeviceTechnology() != Technology::RasterDisplay)
        return 1;
    // Right after the second click shape has run with P2 itself as third point, so b is 0 and
    // nothing is drawn until the cursor leaves the axis.
    if (step_ == 1)
        DrawXorLine(*ctx.dc, p1_, p2_);
    else if (step_ == 2 && oval_.a > 0 && oval_.b >= kMinRadius)
        DrawEntityOutline(*ctx.dc, oval_, Rop2::NotXorPen, nullptr, 0);
    return 1;
}

bool VCKOpInOval3P::shape(tagDVT2D third)
{
    // With P1 (0, 0), P2 (10, 0) and P3 (3, 4) the centre is (5, 0), a is 5 and b is 4. A P3 at
    // (3, 8) gives b = 8, so a is not necessarily the longer radius.
    tagDVT2D foot{};
    const double second = DistanceToLine(p1_, p2_, third, foot);
    oval_.rot = LineAngle(p1_, p2_);
    oval_.centre = {(p1_.x + p2_.x) / 2, (p1_.y + p2_.y) / 2};
    oval_.a = std::hypot(p2_.x - p1_.x, p2_.y - p1_.y) / 2;
    oval_.b = second;
    return second >= kMinRadius;
}

int VCKOpInOval3P::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    switch (step_) {
    case 1: {
        const tagDVT2D second = AngleStepped(flags, p1_, snapped);
        // Tested on the turned point, the one that would be stored. It ensures the axis has a
        // length and so a direction for shape.
        if (second == p1_)
            return 1;
        p2_ = p3_ = second;
        (void)shape(p2_);
        if (document_)
            document_->lastInputPoint = p2_;
        step_ = 2;
        return 1;
    }
    case 2: {
        if (snapped == p2_ || snapped == p1_)
            return 1;
        // On the axis line the ellipse would be flat: ignored as a point
        // equal to an earlier one is.
        const CKRVOval previous = oval_;
        // shape overwrites oval_ even when it reports failure, so the former ellipse is put back;
        // step_ stays 2 and waits for another point.
        if (!shape(snapped)) {
            oval_ = previous;
            return 1;
        }
        p3_ = snapped;
        if (document_)
            document_->lastInputPoint = p3_;
        (void)CommitNewEntity(oval_);
        step_ = 0;
        return 1;
    }
    default:
        p1_ = p2_ = snapped;
        if (document_)
            document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
}

int VCKOpInOval3P::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    --step_;
    MoveCursorTo(step_ == 0 ? p1_ : p2_);
    return 1;
}

int VCKOpInOval3P::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 1) {
        p2_ = AngleStepped(flags, p1_, snapped);
        if (CtrlHeld(flags))
            PullCursorTo(view_, p2_, point);
    } else if (step_ == 2) {
        // The result can be ignored: a flat ellipse is filtered out when drawing.
        p3_ = snapped;
        (void)shape(p3_);
    }
    return 1;
}
