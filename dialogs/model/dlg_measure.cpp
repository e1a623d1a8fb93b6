#include "dialogs/model/dlg_measure.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "dialogs/model/display_units.h"
#include "dialogs/model/jx_ddx.h"
#include "dialogs/model/jx_edit.h"
#include "environment/ck_profile.h"
#include "environment/option_values.h"
#include "geometry/units.h"
#include "platform/ui.h"

bool SimplestScaleRatio(double numerator, double denominator, double tolerance, int32_t& a,
                        int32_t& b)
{
    if (!(numerator > 0) || !(denominator > 0) || !std::isfinite(numerator) ||
        !std::isfinite(denominator))
        return false;
    // Method: walk the Stern-Brocot path down to x = numerator / denominator.
    // Its nodes are the convergents of x's continued fraction and the
    // intermediate fractions between them, p = p0 + j·p1, q = q0 + j·q1 for
    // j = 1 … the next partial quotient, in order of growing terms. Every
    // fraction nearer x than a node has larger terms than it, so the first
    // node within the tolerance is the simplest ratio there, and the nearest
    // node whose terms fit is the nearest ratio they reach. The partial
    // quotients come from the Euclidean algorithm on the two numbers
    // themselves (fmod is exact), not from x, which has been rounded.
    const double x = numerator / denominator;
    const double slack = (tolerance > 0 ? tolerance : 0) * x;
    double p0 = 0, q0 = 1, p1 = 1, q1 = 0; // the bounds 0/1 and 1/0
    double rest = numerator, divisor = denominator;
    double bestP = 0, bestQ = 0, bestError = std::numeric_limits<double>::infinity();
    for (;;) {
        const double remainder = std::fmod(rest, divisor);
        const double quotient = std::round((rest - remainder) / divisor);
        for (double j = 1; j <= quotient; ++j) {
            const double p = p0 + j * p1, q = q0 + j * q1;
            if (p > kMaxScaleTerm || q > kMaxScaleTerm) {
                a = static_cast<int32_t>(bestP);
                b = static_cast<int32_t>(bestQ);
                return true;
            }
            const double error = std::fabs(p / q - x);
            if (error <= slack) {
                a = static_cast<int32_t>(p);
                b = static_cast<int32_t>(q);
                return true;
            }
            if (error < bestError) {
                bestError = error;
                bestP = p;
                bestQ = q;
            }
        }
        // The path ends at x itself, which lay within the terms.
        if (remainder == 0)
            break;
        const double p = p0 + quotient * p1, q = q0 + quotient * q1;
        p0 = p1, q0 = q1, p1 = p, q1 = q;
        rest = divisor, divisor = remainder;
    }
    a = static_cast<int32_t>(bestP);
    b = static_cast<int32_t>(bestQ);
    return true;
}

CDlgMeasure2P::CDlgMeasure2P(double measuredMm, double realGiven)
    : CDlgBase(DialogKind::Measure2P), unit(Options().DisplayUnit), ratio(ActiveMeasureRatio()),
      measured(RoundedForDisplay(MmToCurrentUnit(measuredMm), 6)),
      real(realGiven > 0 ? realGiven : RoundedForDisplay(measured / ratio, 6))
{}

std::u16string_view CDlgMeasure2P::UnitText() const
{
    return UnitLabel(unit);
}

void CDlgMeasure2P::DoDataExchange(DataExchange& dx)
{
    if (!dx.Saving()) {
        std::u16string shown = FormatReal(measured, "%.6f") + u" " + std::u16string(UnitText());
        DDX_EditText(dx, "measured", shown);
        if (CjxEdit* edit = dx.Edit("real"))
            edit->SetRange(JxEditKind::kDouble, kMinReal, kMaxReal);
        std::u16string typed = FormatTrimmedNumber(real);
        DDX_EditText(dx, "real", typed);
        return;
    }
    std::optional<std::u16string> typed = dx.FieldText("real");
    if (!typed)
        return;
    // The field's own check has had its say as it was left; what reaches
    // OK is read as a plain number.
    if (typed->empty()) {
        dx.Fail();
        return;
    }
    const double value = ParseLeadingReal(*typed);
    if (!(value > 0)) {
        (void)ui().messageBox(kInvalidValue, u"", MessageButtons::Ok, MessageIcon::Error);
        dx.Fail();
        return;
    }
    real = value;
}

namespace {

// A refused entry keeps the dialog open; the field has said why.
void KeepOpenUnless(DataExchange& dx, int valid)
{
    if (dx.Saving() && !valid)
        dx.Fail();
}

} // namespace

void CDlgSetMeasure::DoDataExchange(DataExchange& dx)
{
    KeepOpenUnless(dx, DDX_RangeDouble(dx, "numerator", numerator, 0.1, kMaxScaleTerm, -1, 1));
    KeepOpenUnless(dx, DDX_RangeDouble(dx, "denominator", denominator, 0.1, kMaxScaleTerm, -1, 1));
}

void CDlgSetMeasure::StoredScale(int32_t& a, int32_t& b) const
{
    (void)SimplestScaleRatio(numerator, denominator, 1e-9, a, b);
}

int CDlgSetMeasure::OnButton(std::string_view button)
{
    if (button != "measure")
        return kKeepOpen;
    measure = true;
    return kIdCancel;
}

void CDlgSetMeasure2::DoDataExchange(DataExchange& dx)
{
    if (!dx.Saving() && reload_ != Reload::All) {
        if (reload_ == Reload::Offsets) {
            DDX_CalcInt(dx, "offsetX", values.offsetX);
            DDX_CalcInt(dx, "offsetY", values.offsetY);
        }
        reload_ = Reload::All;
        return;
    }
    KeepOpenUnless(dx, DDX_RangeInt(dx, "denominator", values.denominator, 1, kMaxScaleTerm, -1));
    KeepOpenUnless(dx, DDX_RangeInt(dx, "numerator", values.numerator, 1, kMaxScaleTerm, -1));
    dx.RangeInt("unit", values.unit, 0, 4);
    DDX_CalcInt(dx, "offsetX", values.offsetX);
    DDX_CalcInt(dx, "offsetY", values.offsetY);
}

bool CDlgSetMeasure2::ButtonTakesFields(std::string_view button) const
{
    return button == "measure" || button == "pick" || button == "threePoints";
}

int CDlgSetMeasure2::OnButton(std::string_view button)
{
    if (button == "measure")
        return kMeasureCode;
    if (button == "pick")
        return kPickCode;
    if (button == "threePoints")
        return kThreePointsCode;
    if (button == "resetOrigin") {
        reload_ = Reload::None;
        if (ui().messageBox(u"測量原点を初期化しますか？", u"", MessageButtons::OkCancel,
                            MessageIcon::Warning) != MessageAnswer::Ok)
            return kKeepOpen;
        reload_ = Reload::Offsets;
        values.offsetX = values.offsetY = 0;
        values.originX = 0;
        values.originY = std::trunc(layerHeightMm);
        values.rotation = 0;
        values.flip = 1;
        if (storeOrigin)
            storeOrigin(values);
    }
    return kKeepOpen;
}
