#include "dialogs/model/display_units.h"

#include <cstdio>
#include <cstdlib>

namespace {

enum : int32_t { kMm = 0, kCm = 1, kM = 2, kInch = 3, kPixel = 4 };

} // namespace

double DisplayConversion::PixelMm(bool down) const
{
    return mmPerInch / (down ? dpiY : dpiX);
}

double DisplayConversion::ToDisplay(double mm, bool down) const
{
    switch (unit) {
    case kCm: return mm / 10 / ratio;
    case kM: return mm / 1000 / ratio;
    case kInch: return mm / mmPerInch / ratio;
    case kPixel: return mm / PixelMm(down);
    default: return mm / ratio;
    }
}

double DisplayConversion::FromDisplay(double shown, bool down) const
{
    switch (unit) {
    case kCm: return shown * 10 * ratio;
    case kM: return shown * 1000 * ratio;
    case kInch: return shown * mmPerInch * ratio;
    case kPixel: return shown * PixelMm(down);
    default: return shown * ratio;
    }
}

std::u16string_view UnitLabel(int32_t unit)
{
    switch (unit) {
    case kCm: return u"cm";
    case kM: return u"m";
    case kInch: return u"inch";
    case kPixel: return u"pixel";
    default: return u"mm";
    }
}

double RoundedForDisplay(double value, int decimals)
{
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::strtod(text, nullptr);
}
