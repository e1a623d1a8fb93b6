#include "dialogs/model/dlg_measure.h"

#include <cmath>

#include "dialogs/model/jx_ddx.h"
#include "environment/ck_profile.h"
#include "platform/ui.h"

bool SimplestScaleRatio(double numerator, double denominator, double tolerance, int32_t& a,
                        int32_t& b)
{
    if (!(numerator > 0) || !(denominator > 0) || !std::isfinite(numerator) ||
        !std::isfinite(denominator))
        return false;
    // The convergents of the continued fraction of x are the best ratios of
    // their size; the first close enough is the simplest.
    const double x = numerator / denominator;
    double p0 = 0, q0 = 1, p1 = 1, q1 = 0, rest = x;
    double bestP = 0, bestQ = 0;
    for (int i = 0; i < 64; ++i) {
        const double whole = std::floor(rest);
        const double p = whole * p1 + p0, q = whole * q1 + q0;
        if (p > kMaxScaleTerm || q > kMaxScaleTerm)
            break;
        if (p >= 1) {
            bestP = p;
            bestQ = q;
            if (std::fabs(p / q - x) <= tolerance * x)
                break;
        }
        p0 = p1, q0 = q1, p1 = p, q1 = q;
        if (rest - whole < 1e-12)
            break;
        rest = 1 / (rest - whole);
    }
    if (bestP < 1) { // beyond what the terms reach
        bestP = x > 1 ? kMaxScaleTerm : 1;
        bestQ = x > 1 ? 1 : kMaxScaleTerm;
    }
    a = static_cast<int32_t>(bestP);
    b = static_cast<int32_t>(bestQ);
    return true;
}

void CDlgMeasure2P::DoDataExchange(DataExchange& dx)
{
    if (!dx.Saving()) {
        std::u16string shown = FormatReal(measured, "%.6f");
        DDX_EditText(dx, "measured", shown);
    }
    DDX_CalcDouble(dx, "real", real);
}

void CDlgSetMeasure::DoDataExchange(DataExchange& dx)
{
    DDX_RangeDouble(dx, "numerator", numerator, 0.1, 32000, 1, 1);
    DDX_RangeDouble(dx, "denominator", denominator, 0.1, 32000, 1, 1);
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
    DDX_RangeInt(dx, "denominator", values.denominator, 1, 32000, 1);
    DDX_RangeInt(dx, "numerator", values.numerator, 1, 32000, 1);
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
        if (ui().messageBox(u"測量原点を初期化しますか？", u"", MessageButtons::OkCancel,
                            MessageIcon::Warning) != MessageAnswer::Ok)
            return kKeepOpen;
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
