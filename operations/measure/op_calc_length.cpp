/*
 * Measures the distance between two points, and supplies the units with which the measuring
 * dialogs are opened. The first click sets both points; drags then move second_ alone, and the
 * second click fixes it, shows the distance and returns to step 0.
 */
#include <cmath>

#include "dialogs/model/dialog_host.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "geometry/vectors.h"
#include "operations/angle_step.h"
#include "operations/measure/op_calc.h"

CalcUnits ActiveCalcUnits()
{
    CalcUnits units;
    units.unit = Options().DisplayUnit;
    units.dpi = Options().DefaultDpi;
    // The active document's resolution replaces the default taken from the options above.
    if (const CFsDoc* active = docApp().active) {
        int32_t numerator = 1, denominator = 1;
        active->GetMeasureScale(numerator, denominator);
        // Terms of 1 and 50 give 0.02; the cast keeps the division from being done in integers,
        // which would give 0. With a term not positive the ratio keeps its initial value.
        if (numerator > 0 && denominator > 0)
            units.ratio = double(numerator) / denominator;
        units.dpi = active->Resolution();
    }
    return units;
}

std::u16string VCKOpCalcLength::GetKeyInPrompt() const
{
    return step_ == 1 ? u"終点を指定" : u"始点を指定";
}

std::u16string VCKOpCalcLength::GetStatusPrompt() const
{
    return step_ == 1 ? u"終点を指定してください。" : u"始点を指定してください。";
}

int VCKOpCalcLength::DrawFeedback(CKDrawContext& ctx)
{
    if (step_ >= 1 && ctx.dc && !ctx.IsPrinting())
        DrawXorLine(*ctx.dc, first_, second_);
    return 1;
}

int VCKOpCalcLength::OnPoint(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (step_ == 0) {
        first_ = second_ = snapped;
        if (document_)
            document_->lastInputPoint = snapped;
        step_ = 1;
        return 1;
    }
    second_ = snapped;
    // A second click on the first point has no direction to turn; it still brings up the dialog,
    // with a distance of 0.
    if (second_ != first_) {
        second_ = AngleStepped(flags, first_, second_);
        if (document_)
            document_->lastInputPoint = second_;
    }
    const double distance = PointDistance(first_, second_);
    // The band is off while the handler runs; at step 0 there is none.
    CDlgCalcLength dialog(u"2点間距離", distance, ActiveCalcUnits());
    (void)dialogHost().Show(dialog);
    step_ = 0;
    return 1;
}

int VCKOpCalcLength::StepBack(uint32_t, DcPoint)
{
    if (step_ == 0)
        return 0;
    step_ = 0;
    return 1;
}

int VCKOpCalcLength::OnDrag(uint32_t flags, DcPoint point, tagDVT2D, tagDVT2D snapped)
{
    if (step_ < 1)
        return 0;
    second_ = AngleStepped(flags, first_, snapped);
    if (CtrlHeld(flags) && FarFromCursor(view_, second_, point))
        MoveCursorTo(second_);
    return 1;
}

int VCKOpCalcLength::OnKeyIn()
{
    return OnTypedPoint();
}
