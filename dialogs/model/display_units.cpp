/*
 * Converts sheet millimetres to the display unit and back, and applies the drawing's measuring
 * scale to lengths. DisplayConversion does unit and scale in one step, while ShownAtScale and
 * TakenAtScale serve values already in the display unit, with the ratio from ActiveMeasureRatio.
 * Each pair must stay inverse: a factor changed in one direction needs the same change in the
 * other.
 */
#include "dialogs/model/display_units.h"

#include <cstdio>
#include <cstdlib>

#include "environment/active_document.h"
#include "platform/c_numbers.h"

double DisplayConversion::PixelMm(bool down) const
{
    // At the default 200 dpi and 25.4 mm an inch, one dot is 0.127 mm.
    return mmPerInch / (down ? dpiY : dpiX);
}

double DisplayConversion::ToDisplay(double mm, bool down) const
{
    switch (unit) {
    case kUnitCm: return mm / 10 / ratio;
    case kUnitM: return mm / 1000 / ratio;
    case kUnitInch: return mm / mmPerInch / ratio;
    case kUnitPixel: return mm / PixelMm(down);
    default: return mm / ratio;
    }
}

double DisplayConversion::FromDisplay(double shown, bool down) const
{
    switch (unit) {
    case kUnitCm: return shown * 10 * ratio;
    case kUnitM: return shown * 1000 * ratio;
    case kUnitInch: return shown * mmPerInch * ratio;
    case kUnitPixel: return shown * PixelMm(down);
    default: return shown * ratio;
    }
}

std::u16string_view UnitLabel(int32_t unit)
{
    switch (unit) {
    case kUnitCm: return u"cm";
    case kUnitM: return u"m";
    case kUnitInch: return u"inch";
    case kUnitPixel: return u"pixel";
    default: return u"mm";
    }
}

double RoundedForDisplay(double value, int decimals)
{
    // Room for the largest double: a sign, 309 integer digits, the point, up to 88 decimals and
    // the terminator.
    char text[400];
    snprintfC(text, sizeof text, "%.*f", decimals, value);
    return strtodC(text, nullptr);
}

double ActiveMeasureRatio()
{
    const DocumentServices* doc = ActiveDocumentServices();
    if (!doc)
        return 1;
    int32_t numerator = 1, denominator = 1;
    doc->GetMeasureScale(numerator, denominator);
    // The cast prevents integer division, so 1 over 2 gives 0.5 and not 0. The result is always
    // positive, so callers can divide by it.
    return numerator > 0 && denominator > 0 ? double(numerator) / denominator : 1;
}

double ShownAtScale(double unitValue, int32_t unit, double ratio)
{
    return unit == kUnitPixel ? unitValue : unitValue / ratio;
}

double TakenAtScale(double shown, int32_t unit, double ratio)
{
    return unit == kUnitPixel ? shown : shown * ratio;
}
