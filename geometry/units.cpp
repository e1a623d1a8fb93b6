#include "geometry/units.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "environment/active_document.h"
#include "environment/option_values.h"
#include "environment/text_files.h"
#include "geometry/width_map.h"
#include "platform/c_numbers.h"
#include "platform/calculator.h"
#include "platform/text.h"

namespace {

constexpr double kMmPerInch = 25.399999;
constexpr uint32_t kUnitBits = 0x1C00;

} // namespace

double RoundTo6(double x)
{
    char text[400];
    snprintfC(text, sizeof text, "%.6f", x);
    return strtodC(text, nullptr);
}

double MmToCurrentUnit(double x)
{
    switch (Options().DisplayUnit) {
    case 1: return RoundTo6(x / 10);
    case 2: return RoundTo6(x / 1000);
    case 3: return RoundTo6(x / kMmPerInch);
    case 4: return RoundTo6(x * (Options().DefaultDpi / kMmPerInch));
    default: return x;
    }
}

double CurrentUnitToMm(double x)
{
    switch (Options().DisplayUnit) {
    case 1: return RoundTo6(x * 10);
    case 2: return RoundTo6(x * 1000);
    case 3: return RoundTo6(x * kMmPerInch);
    case 4: return RoundTo6(x / (Options().DefaultDpi / kMmPerInch));
    default: return x;
    }
}

double MmToUnit(int32_t unit, double x)
{
    switch (unit) {
    case 1: return RoundTo6(x / 10);
    case 2: return RoundTo6(x / 1000);
    case 3: return RoundTo6(x / kMmPerInch);
    case 4: {
        const DocumentServices* doc = ActiveDocumentServices();
        const double dpi = doc ? doc->Resolution() : Options().DefaultDpi;
        return RoundTo6(x * (dpi / kMmPerInch));
    }
    default: return x;
    }
}

void CalcPixelSize(double& pixelMm, double& scaledMicro, double fallbackDpi)
{
    if (const DocumentServices* doc = ActiveDocumentServices()) {
        const double dpi = doc->Resolution();
        int32_t num = 1, den = 1;
        doc->GetMeasureScale(num, den);
        pixelMm = RoundTo6(1 / (dpi / kMmPerInch));
        scaledMicro = RoundTo6(1000000 / (dpi / kMmPerInch)) / (static_cast<double>(num) / den);
        return;
    }
    pixelMm = RoundTo6(1 / (fallbackDpi / kMmPerInch));
    scaledMicro = RoundTo6(1000000 / (fallbackDpi / kMmPerInch));
}

int32_t GetUnitBits45()
{
    return static_cast<int32_t>((Options().DimSettingsFlags >> 4) & 3);
}

namespace {

constexpr DimUnitEntry kDimUnits[] = {
    {0, 0x0000, 1.0, u"mm"},
    {1, 0x1C00, 10.0, u"cm"},
    {2, 0x0400, 1000.0, u"m"},
    {3, 0x0C00, 25.4, u"inch"},
};

} // namespace

const DimUnitEntry& DimUnitByCode(int32_t code)
{
    for (const DimUnitEntry& e : kDimUnits)
        if (e.code == code)
            return e;
    return kDimUnits[0];
}

int32_t GetUnitCode()
{
    const uint32_t bits = Options().DimSettingsFlags & kUnitBits;
    const DimUnitEntry* unit = &kDimUnits[0];
    for (const DimUnitEntry& e : kDimUnits)
        if (e.bits == bits)
            unit = &e;
    Options().DimUnitMmPerUnit = unit->mmPerUnit;
    return unit->code;
}

double SetUnitCode(int32_t code)
{
    const DimUnitEntry& unit = DimUnitByCode(code);
    Options().DimSettingsFlags = (Options().DimSettingsFlags & ~kUnitBits) | unit.bits;
    Options().DimUnitMmPerUnit = unit.mmPerUnit;
    return unit.mmPerUnit;
}

int32_t GetUnitBit13()
{
    return static_cast<int32_t>((Options().DimSettingsFlags >> 13) & 1);
}

std::u16string FormatTrimmedNumber(double x)
{
    char text[400];
    snprintfC(text, sizeof text, "%f", x);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return toUtf16(s);
}

double RoundToDecimals(double x, int n)
{
    if (n < 0 || !std::isfinite(x))
        return x;
    if (x == 0.0)
        return 0.0;
    const double l = std::log10(std::fabs(x));
    if (l < 0 && -l > n + 4)
        return 0.0;
    // The digits of |x| to n + 4 decimals and the place of the point.
    char fixed[400];
    snprintfC(fixed, sizeof fixed, "%.*f", n + 4, std::fabs(x));
    std::string s = fixed;
    const size_t dot = s.find('.');
    std::string whole = s.substr(0, dot), frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    std::string digits;
    int p;
    if (whole == "0") {
        size_t zeros = frac.find_first_not_of('0');
        if (zeros == std::string::npos)
            zeros = frac.size();
        p = -static_cast<int>(zeros);
        digits = frac.substr(zeros);
    } else {
        p = static_cast<int>(whole.size());
        digits = whole + frac;
    }
    std::string text;
    if (p > 0) {
        text = digits.substr(0, static_cast<size_t>(p)) + "." +
               digits.substr(static_cast<size_t>(p), static_cast<size_t>(n) + 1);
    } else {
        text = "0." + std::string(static_cast<size_t>(-p), '0');
        const int take = n + p + 1;
        if (take > 0)
            text += digits.substr(0, static_cast<size_t>(take));
    }
    const char decision = text.back();
    text.pop_back();
    const double increment = decision >= '5' && decision <= '9' ? std::pow(0.1, n) : 0.0;
    const double value = strtodC(text.c_str(), nullptr) + increment;
    return x < 0 ? -value : value;
}

int IsExpressionText(std::u16string_view text)
{
    for (char16_t c : text) {
        const bool ok = c == u' ' || c == u'*' || c == u'+' || c == u'-' || c == u'.' ||
                        c == u'/' || (c >= u'0' && c <= u'9') || c == u';' || c == u'E' ||
                        c == u'e';
        if (!ok)
            return 0;
    }
    return 1;
}

int CalcExpressionValue(std::u16string_view text, double& value)
{
    size_t start = 0;
    while (start < text.size() &&
           (text[start] == u' ' || text[start] == u'\t' || text[start] == u'\r' ||
            text[start] == u'\n' || text[start] == 0x3000))
        ++start;
    if (start == text.size())
        return 0;
    std::u16string expression(text.substr(start));
    expression += u';';
    const std::u16string half = ToHalfWidth(expression);
    if (!IsExpressionText(half))
        return 0;
    const std::string cp932 = WideToCp932(half);
    return cvsMacroGetScriptValueReal(cp932.c_str(), &value);
}
