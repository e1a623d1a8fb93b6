#include "dialogs/model/dlg_chx_r.h"

namespace {

// The request's conversion; `scaled` 0 leaves the drawing's scale out.
DisplayConversion conversionOf(const RadiusCenterRequest& r, bool scaled = true)
{
    DisplayConversion c;
    c.unit = r.unit;
    c.ratio = scaled && r.ratio > 0 ? r.ratio : 1;
    c.dpiX = r.dpiX;
    c.dpiY = r.dpiY;
    return c;
}

} // namespace

DlgChxR::DlgChxR(const RadiusCenterRequest& request)
    : CjxDialog(DialogKind::RadiusCenter), radiusMm(request.radiusMm), xMm(request.xMm),
      yMm(request.yMm), request_(request)
{
    const RadiusCenterRequest& r = request_;
    const DisplayConversion shown = conversionOf(r);
    // As the dialog shows a number: "%.3f".
    radius = RoundedForDisplay(shown.ToDisplay(r.radiusMm), 3);
    x = RoundedForDisplay(shown.ToDisplay(r.xMm), 3);
    y = RoundedForDisplay(shown.ToDisplay(r.yMm, true), 3);
    shownRadius_ = radius;
    shownX_ = x;
    shownY_ = y;
}

std::u16string DlgChxR::UnitLabel() const
{
    return std::u16string(::UnitLabel(request_.unit));
}

void DlgChxR::DoDataExchange(DataExchange& dx)
{
    const RadiusCenterRequest& r = request_;
    const DisplayConversion shown = conversionOf(r);
    const double ratio = shown.ratio;
    const double pixelMm = shown.PixelMm();
    dx.RangeDouble("radius", radius, pixelMm, 1e6 * pixelMm / ratio);
    // The sheet limits in the display unit without the ratio (the sheet
    // came divided by it already); pixels are dots of the whole sheet, and
    // both limits take the resolution across.
    const DisplayConversion sheet = conversionOf(r, false);
    double width = sheet.ToDisplay(r.sheetWidthMm);
    double height = sheet.ToDisplay(r.sheetHeightMm);
    if (r.unit == kUnitPixel) {
        width *= ratio;
        height *= ratio;
    }
    dx.RangeDouble("x", x, 0, width);
    dx.RangeDouble("y", y, 0, height);
}

bool DlgChxR::OnOK()
{
    const RadiusCenterRequest& r = request_;
    const DisplayConversion shown = conversionOf(r);
    // A value shown rounded and left alone is no change.
    radiusMm = radius == shownRadius_ ? r.radiusMm : shown.FromDisplay(radius);
    xMm = x == shownX_ ? r.xMm : shown.FromDisplay(x);
    yMm = y == shownY_ ? r.yMm : shown.FromDisplay(y, true);
    return true;
}
