/*
 * Finds the drawing scale from two clicked points and a typed length. The field step_ carries the
 * state: 1 waits for the first point, 2 for the second, and 0 holds while the scale dialog is up.
 * OnPoint stores the points and, once they lie apart, hands their distance to askScale, which ends
 * at step 1 for another measurement or posts the select command. Between the clicks OnDrag moves
 * second_, and DrawFeedback draws its line from the same two fields.
 */
#include "operations/survey/op_measure.h"

#include <cmath>

#include "dialogs/model/dialog_host.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "entities/draw/draw_context.h"
#include "geometry/vectors.h"
#include "operations/angle_step.h"
#include "operations/survey/survey_dialogs.h"
#include "platform/ui.h"
#include "resources/command_ids.h"

namespace {

constexpr double kClickTolerance = 1e-3;

} // namespace

bool MeasuredScale(double measured, double real, int32_t& a, int32_t& b)
{
    return SimplestScaleRatio(measured, real, kClickTolerance, a, b);
}

std::u16string VCKOpMeasure::GetTitle() const
{
    return u"測定";
}

std::u16string VCKOpMeasure::GetKeyInPrompt() const
{
    switch (step_) {
    case 1: return u"測定点１を指定";
    case 2: return u"測定点２を指定";
    default: return {};
    }
}

std::u16string VCKOpMeasure::GetStatusPrompt() const
{
    return step_ == 1 ? u"測定点１を指定してください。" : u"測定点２を指定してください。";
}

int VCKOpMeasure::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    step_ = 1;
    return VCKOperate::Begin(document, commandId, pointCount);
}

int VCKOpMeasure::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ == 2 && ctx.dc && !ctx.IsPrinting())
        DrawXorLine(*ctx.dc, first_, second_);
    return 1;
}

int VCKOpMeasure::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    document_->lastInputPoint = snapped;
    if (step_ != 2) {
        // Both ends start on the first click, so feedback drawn before any drag has no length
        // instead of running to the end of an earlier measurement.
        first_ = second_ = snapped;
        step_ = 2;
        return 1;
    }
    second_ = AngleStepped(flags, first_, snapped);
    const double measured = PointDistance(first_, second_);
    // No length to measure: the second point is asked for again.
    if (!(measured > 0))
        return 1;
    askScale(measured);
    return 1;
}

void VCKOpMeasure::askScale(double measured)
{
    // Both lengths as the dialog has them, in the display unit.
    double real = 0, shown = measured;
    // A refused length stays in real and is offered again in the next round. Zero and NaN fail
    // real > 0; infinity needs the separate test.
    for (;;) {
        CDlgMeasure2P lengths(measured, real);
        if (dialogHost().Show(lengths) != kIdOk) {
            step_ = 1; // measure again
            return;
        }
        real = lengths.real;
        shown = lengths.measured;
        if (real > 0 && std::isfinite(real))
            break;
        (void)ui().messageBox(kPositiveLength, u"", MessageButtons::Ok, MessageIcon::Warning);
    }
    step_ = 0;
    int32_t a = 1, b = 1;
    (void)MeasuredScale(shown, real, a, b);
    if (ShowScaleDialog(*document_, a, b))
        step_ = 1;
    else
        documentFrame().PostCommand(CMD_SELECT);
}

int VCKOpMeasure::StepBack(uint32_t, DcPoint)
{
    if (!document_)
        return 0;
    if (step_ == 2) {
        step_ = 1;
        return 1;
    }
    // With no second point pending, stepping back opens the scale dialog on the document's present
    // scale. If that is declined, the last command is posted, with select standing in for none or
    // for the DXF input.
    if (ShowScaleDialog(*document_, document_->scaleNumerator, document_->scaleDenominator)) {
        step_ = 1;
        return 1;
    }
    uint32_t command = documentFrame().LastCommand();
    if (command == 0 || command == ID_INPUT_DXF)
        command = CMD_SELECT;
    documentFrame().PostCommand(command);
    return 1;
}

int VCKOpMeasure::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ != 2)
        return 0;
    second_ = AngleStepped(flags, first_, snapped);
    if ((flags & MK_CONTROL) != 0)
        PullCursorTo(view_, second_, point);
    return 1;
}

int VCKOpMeasure::OnKeyIn()
{
    return OnTypedPoint();
}
