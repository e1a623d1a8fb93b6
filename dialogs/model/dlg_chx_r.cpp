#include "dialogs/model/dlg_chx_r.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dialogs/model/dlg_chx_ltype.h"

namespace {

double unitFactor(int32_t unit)
{
    switch (unit) {
    case kUnitCm: return 10;
    case kUnitM: return 1000;
    case kUnitInch: return 25.4;
    default: return 1;
    }
}

// As the dialog shows a number: "%.3f".
double rounded3(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return std::strtod(text, nullptr);
}

} // namespace

double ToDisplayUnit(double mm, int32_t unit, double ratio, double dpi)
{
    ratio = ratio > 0 ? ratio : 1;
    if (unit == kUnitPixel)
        return mm * dpi / 25.4;
    return mm / unitFactor(unit) / ratio;
}

double FromDisplayUnit(double value, int32_t unit, double ratio, double dpi)
{
    ratio = ratio > 0 ? ratio : 1;
    if (unit == kUnitPixel)
        return value / (dpi / 25.4);
    return value * unitFactor(unit) * ratio;
}

DlgChxR::DlgChxR(const RadiusCenterRequest& request)
    : CjxDialog(DialogKind::RadiusCenter), radiusMm(request.radiusMm), xMm(request.xMm),
      yMm(request.yMm), request_(request)
{
    const RadiusCenterRequest& r = request_;
    radius = rounded3(ToDisplayUnit(r.radiusMm, r.unit, r.ratio, r.dpiX));
    x = rounded3(ToDisplayUnit(r.xMm, r.unit, r.ratio, r.dpiX));
    y = rounded3(ToDisplayUnit(r.yMm, r.unit, r.ratio, r.dpiY));
    shownRadius_ = radius;
    shownX_ = x;
    shownY_ = y;
}

std::u16string DlgChxR::UnitLabel() const
{
    return DisplayUnitLabel(request_.unit);
}

void DlgChxR::DoDataExchange(DataExchange& dx)
{
    const RadiusCenterRequest& r = request_;
    const double ratio = r.ratio > 0 ? r.ratio : 1;
    const double pixelMm = 25.4 / r.dpiX;
    dx.RangeDouble("radius", radius, pixelMm, 1e6 * pixelMm / ratio);
    // The sheet limits in the display unit without the ratio (the sheet
    // came divided by it already).
    double width = r.sheetWidthMm / unitFactor(r.unit);
    double height = r.sheetHeightMm / unitFactor(r.unit);
    if (r.unit == kUnitPixel) {
        width = r.sheetWidthMm * r.dpiX / 25.4 * ratio;
        height = r.sheetHeightMm * r.dpiX / 25.4 * ratio;
    }
    dx.RangeDouble("x", x, 0, width);
    dx.RangeDouble("y", y, 0, height);
}

bool DlgChxR::OnOK()
{
    const RadiusCenterRequest& r = request_;
    const double ratio = r.ratio > 0 ? r.ratio : 1;
    // A value shown rounded and left alone is no change.
    radiusMm = radius == shownRadius_ ? r.radiusMm : FromDisplayUnit(radius, r.unit, ratio, r.dpiX);
    xMm = x == shownX_ ? r.xMm : FromDisplayUnit(x, r.unit, ratio, r.dpiX);
    yMm = y == shownY_ ? r.yMm : FromDisplayUnit(y, r.unit, ratio, r.dpiY);
    return true;
}
