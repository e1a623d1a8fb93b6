/*
 * Turns measured lengths, areas and angles into six-decimal texts, shows them in result dialogs
 * and copies them to the clipboard when the dialog is cancelled. Each constructor computes the
 * number first and formats its text from it, so the numeric members must stay declared before the
 * text members. The exchange and OnCancel use only those stored texts, so what is copied is what
 * was shown.
 */
#include "dialogs/model/dlg_calc.h"

#include <cmath>

#include "environment/ck_profile.h"
#include "platform/math_constants.h"
#include "platform/ui.h"

namespace {

std::u16string sixDecimals(double value)
{
    return FormatReal(value, "%.6f");
}

// The text shown, and left out of the field on a save: the results are
// the program's, not the user's.
void showText(DataExchange& dx, std::string_view field, const std::u16string& text)
{
    std::u16string shown = text;
    dx.Text(field, shown);
}

void copyText(std::u16string_view text)
{
    if (!text.empty())
        (void)ui().setClipboardText(text); // a clipboard held elsewhere keeps its content
}

} // namespace

// Millimetres return early without rounding, so there only the text has six decimals. In pixels,
// 25.4 mm at 200 dpi gives 200.000008, because the inch counts slightly less than 25.4 mm.
double CalcLengthShown(double mm, const CalcUnits& units)
{
    const double scaled = mm / units.ratio;
    double shown = 0;
    switch (units.unit) {
    case kUnitCm: shown = scaled / 10; break;
    case kUnitM: shown = scaled / 1000; break;
    case kUnitInch: shown = scaled / kCalcMmPerInch; break;
    case kUnitPixel: shown = units.dpi / kCalcMmPerInch * mm; break; // the scale does not apply
    default: return scaled;
    }
    return RoundedForDisplay(shown, 6);
}

// Both the ratio and the unit factor apply twice: 100 mm² at ratio 0.5 becomes 400, shown as 4 in
// square centimetres. Pixels start from the unscaled area.
double CalcAreaShown(double mm2, const CalcUnits& units)
{
    const double scaled = mm2 / (units.ratio * units.ratio);
    double shown = 0;
    switch (units.unit) {
    case kUnitCm: shown = scaled / 10 / 10; break;
    case kUnitM: shown = scaled / 1000 / 1000; break;
    case kUnitInch: shown = scaled / kCalcMmPerInch / kCalcMmPerInch; break;
    case kUnitPixel:
        shown = mm2 * (units.dpi / kCalcMmPerInch) * (units.dpi / kCalcMmPerInch);
        break;
    default: return scaled;
    }
    return RoundedForDisplay(shown, 6);
}

// Rounds the magnitude and puts the sign back afterwards, since floor on a negative number would
// round its halves the other way. -1.2345678 degrees becomes -1.234568.
double CalcAngleShown(double radians)
{
    const double degrees = radians * 180 / kPi;
    const double magnitude = std::floor(std::fabs(degrees) * 1e6 + 0.5) / 1e6;
    return degrees < 0 ? -magnitude : magnitude;
}

// The cases must match those of CalcAreaShown, or a number would appear under the wrong unit.
std::u16string_view AreaUnitLabel(int32_t unit)
{
    switch (unit) {
    case kUnitCm: return u"c㎡";
    case kUnitM: return u"㎡";
    case kUnitInch: return u"inch2";
    case kUnitPixel: return u"pixel2";
    default: return u"m㎡";
    }
}

// --- Length ---

CDlgCalcLength::CDlgCalcLength(std::u16string_view what, double mm, const CalcUnits& units)
    : CjxDialog(DialogKind::CalcLength), label(what), lengthMm(mm),
      value(CalcLengthShown(mm, units)), text(sixDecimals(value)), unitText(UnitLabel(units.unit))
{}

void CDlgCalcLength::DoDataExchange(DataExchange& dx)
{
    showText(dx, "value", text);
}

void CDlgCalcLength::OnCancel()
{
    copyText(text);
}

// --- Angle ---

CDlgCalcAngle::CDlgCalcAngle(double angle)
    : CjxDialog(DialogKind::CalcAngle), radians(angle), degrees(CalcAngleShown(angle)),
      text(sixDecimals(degrees))
{}

void CDlgCalcAngle::DoDataExchange(DataExchange& dx)
{
    showText(dx, "value", text);
}

void CDlgCalcAngle::OnCancel()
{
    copyText(text);
}

// --- Area ---

CDlgCalcArea::CDlgCalcArea(double a, double p, double d, const CalcUnits& units)
    : CjxDialog(DialogKind::CalcArea), areaMm2(a), perimeterMm(p), distanceMm(d),
      area(CalcAreaShown(a, units)), perimeter(CalcLengthShown(p, units)),
      distance(CalcLengthShown(d, units)), areaText(sixDecimals(area)),
      perimeterText(sixDecimals(perimeter)), distanceText(sixDecimals(distance)),
      areaUnitText(AreaUnitLabel(units.unit)), unitText(UnitLabel(units.unit))
{}

void CDlgCalcArea::DoDataExchange(DataExchange& dx)
{
    // These field names are the ones a host or a scripted answer refers to, so renaming one here
    // breaks that link.
    showText(dx, "area", areaText);
    showText(dx, "perimeter", perimeterText);
    showText(dx, "distance", distanceText);
}

void CDlgCalcArea::OnCancel()
{
    // All three or nothing.
    if (areaText.empty() || perimeterText.empty() || distanceText.empty())
        return;
    copyText(areaText + u"\r\n" + perimeterText + u"\r\n" + distanceText);
}
