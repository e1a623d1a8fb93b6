// The measured value of a dimension and its text.
//
// FormatValue: value × scale multiplier (+ auxiliary length) → display
// unit (MmToUnit of the dimension's unit over the unit word's millimetres
// per unit) → fixed notation, zero omission, digit grouping, sign, mark
// symbol, full-width digits. A frozen text keeps its own words and only
// has its placeholders filled.
//
// Fixed notation is printed into a buffer sized for the result (255
// decimals of 1e308 take over 560 characters), then cut at 254.
#include "entities/dimensions/dim_value.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "entities/dimensions/dim_kinds.h"
#include "environment/option_values.h"
#include "geometry/angles.h"
#include "geometry/text_width.h"
#include "geometry/units.h"
#include "geometry/vectors.h"
#include "platform/c_numbers.h"
#include "platform/math_constants.h"
#include "platform/text.h"

namespace {

constexpr double kDegreesPerRadian = 180 / kPi;

bool FullWidthDigits()
{
    return (Options().TextOptionWord & 1u) != 0;
}

struct DegMinSec {
    int d = 0, m = 0, s = 0;
};

DegMinSec SplitDegMinSec(double value)
{
    double a = std::fabs(value);
    if (a < 1e-6)
        a = 0.0;
    a += 1e-10;
    DegMinSec r;
    r.d = static_cast<int>(std::fmod(a, 7200.0));
    const double minutes = (a - r.d) * 60.0;
    r.m = static_cast<int>(std::fmod(minutes, 60.0));
    const double seconds = std::fmod((minutes - r.m) * 60.0, 60.0);
    r.s = static_cast<int>(seconds);
    if (seconds - r.s >= 0.5 && ++r.s == 60) {
        r.s = 0;
        if (++r.m == 60) {
            r.m = 0;
            if (++r.d == 7200)
                r.d = 0;
        }
    }
    if (value < 0)
        r.d = -r.d;
    return r;
}

std::u16string DegMinSecText(const DegMinSec& a, int parts)
{
    char text[64];
    if (parts == 1)
        std::snprintf(text, sizeof text, "%d\u00B0", a.d);
    else if (parts == 2)
        std::snprintf(text, sizeof text, "%d\u00B0%d\u2032", a.d, a.m);
    else
        std::snprintf(text, sizeof text, "%d\u00B0%d\u2032%d\u2033", a.d, a.m, a.s);
    return toUtf16(text);
}

// A length's magnitude as a dimension prints it.
std::u16string LengthNumber(double magnitude, const DimStyleRecord& r)
{
    std::u16string s = FormatFixedNumber(magnitude + 1e-10, r.nDecimals);
    if (r.bZeroOmit)
        TrimTrailingZeros(s);
    GroupDigits(s, r.nDigitGroup);
    return s;
}

// Decimal degrees with the sign printf gives them.
std::u16string DegreeNumber(double v, const DimStyleRecord& r)
{
    if (std::fabs(v) < 1e-6)
        v = 0.0;
    std::u16string s = FormatFixedNumber(v < 0 ? v - 1e-10 : v + 1e-10, r.nDecimals);
    if (r.bZeroOmit)
        TrimTrailingZeros(s);
    return s + u"\u00B0";
}

void CutText(std::u16string& s)
{
    if (s.size() > static_cast<size_t>(kMaxDimText))
        s.resize(kMaxDimText);
}

} // namespace

bool IsMarkerCode(char16_t c)
{
    return c >= 0xE082 && c <= 0xE090 && c != kMarkGlyph;
}
bool IsDecimalDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19);
}

bool HasAngleMarks(const std::u16string& text)
{
    return text.find_first_of(u"\u00B0\u2032\u2033") != std::u16string::npos;
}

std::u16string FormatFixedNumber(double value, int decimals)
{
    const int needed = snprintfC(nullptr, 0, "%.*f", decimals, value);
    if (needed <= 0)
        return u"";
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    snprintfC(text.data(), text.size(), "%.*f", decimals, value);
    text.resize(static_cast<size_t>(needed));
    return std::u16string(text.begin(), text.end());
}

void TrimTrailingZeros(std::u16string& text)
{
    const size_t dot = text.find(u'.');
    if (dot == std::u16string::npos)
        return;
    while (text.size() > dot + 1 && text.back() == u'0')
        text.pop_back();
    if (text.size() == dot + 1)
        text.pop_back();
}

void GroupDigits(std::u16string& text, int mode)
{
    if (mode == 0 || text.empty() || text[0] == u'.')
        return;
    size_t n = 0;
    while (n < text.size() && text[n] != u'.' && !IsMarkerCode(text[n]))
        ++n;
    if (n <= 3)
        return;
    const char16_t separator = mode == 1 ? u',' : u' ';
    size_t first = n % 3;
    if (first == 0)
        first = 3;
    std::u16string out = text.substr(0, first);
    for (size_t i = first; i < n; i += 3) {
        out += separator;
        out += text.substr(i, 3);
    }
    out += text.substr(n);
    text = out;
}

std::u16string FormatDegMinSec(double value)
{
    return DegMinSecText(SplitDegMinSec(value), 3);
}

int FormatDimValue(double value, const std::u16string& pattern, std::u16string& out,
                   const DimStyleRecord& r)
{
    const bool full = FullWidthDigits();
    const bool angular = r.nStyle == 8 || r.nStyle == 9;
    double magnitude = std::fabs(value);
    if (magnitude < 1e-6)
        magnitude = 0.0;
    std::u16string number;
    if (value < 0 && magnitude > 0.0)
        number = full ? u"\uFF0D" : u"-";
    std::u16string digits;
    if (!angular)
        digits = LengthNumber(magnitude, r);
    else if (GetUnitBit13())
        digits = FormatDegMinSec(magnitude);
    else
        digits = DegreeNumber(magnitude, r);
    if (full) {
        std::u16string wide;
        ToFullWidthMarked(digits, wide);
        digits = wide;
    }
    number += digits;

    out.clear();
    for (char16_t c : pattern) {
        const std::u16string& piece = c == kMarkPlaceholder ? number : std::u16string(1, c);
        if (out.size() + piece.size() > static_cast<size_t>(kMaxDimText))
            break;
        out += piece;
    }
    return 1;
}

double CKRVDim::GetMeasuredValue(int axis) const
{
    int32_t count = 0;
    const tagDVT2D* p = GetTextStyle(count, nullptr, nullptr);
    auto has = [&](int i) { return p && i < count; };
    auto dist = [&](int i, int j) { return has(i) && has(j) ? PointDistance(p[i], p[j]) : 0.0; };
    switch (m_nDimStyle) {
    case 0:
    case 1:
    case 2:
    case 6:
    case 7: return dist(2, 3);
    case 3:
    case 4: return dist(3, 11);
    case 5:
    case 18: return 2 * dist(2, 3);
    case 8:
    case 9: return has(2) ? ArcSweepAngle(p[0], p[2], p[1]) * kDegreesPerRadian : 0.0;
    case 10:
    case 11:
    case 12:
    case 19:
    case 23: return dist(0, 1);
    case 13:
    case 16:
    case 20:
    case 22: return 2 * dist(0, 1);
    case 14:
    case 21: return dist(0, 1) * Sin45Deg;
    case 15: return has(2) ? dist(0, 1) * ArcSweepAngle(p[0], p[1], p[2]) : 0.0;
    case 24:
    case 25:
    case 26:
        if (!has(1))
            return 0.0;
        return axis == 0 ? p[1].x - p[0].x : p[1].y - p[0].y;
    default: return 0.0;
    }
}

double CKRVDim::GetScaleFactor() const
{
    const std::u16string text(m_szScale, m_szScale + strnlen(m_szScale, sizeof m_szScale));
    if (text.find_first_not_of(u" \t\r\n\u3000") == std::u16string::npos)
        return 1.0;
    double value = 0.0;
    if (!CalcExpressionValue(text, value))
        return 1.0;
    // A factor divides every printed length: zero, a negative or a
    // non-finite factor would print nonsense, so it counts as no scale.
    if (!std::isfinite(value) || value <= 0.0)
        return 1.0;
    return value;
}

double CKRVDim::ScaleMultiplier() const
{
    return IsAngularKind() ? 1.0 : 1.0 / GetScaleFactor();
}

double CKRVDim::GetDisplayValue(CKRsVtGrp*, int unitSwitch, int axis) const
{
    const double v = GetMeasuredValue(axis);
    if (IsAngularKind() || unitSwitch < 0)
        return v;
    return MmToUnit(m_nUnit, v / Options().DimUnitMmPerUnit);
}

int CKRVDim::FormatValue(double value, std::u16string& text, const DimStyleRecord& r,
                         double multiplier) const
{
    GetUnitCode();
    const int code = m_nDimStyle;
    double v = value * multiplier;
    if (code <= 7 && r.bAuxLen && !(code == 7 && std::fabs(value) < 1e-6))
        v += r.dAuxLen * multiplier * (code == 5 ? 2 : 1);
    const double u = MmToUnit(m_nUnit, v / Options().DimUnitMmPerUnit);
    const bool angular = code == 8 || code == 9;

    if (r.bTextFrozen) {
        std::u16string filled;
        FormatDimValue(angular ? v : u, text, filled, r);
        CutText(filled);
        text = filled;
        return static_cast<int>(text.size());
    }

    text.clear();
    std::u16string mark, number;
    if (angular && !GetUnitBit13()) {
        number = DegreeNumber(v, r);
    } else if (angular) {
        const DegMinSec a = SplitDegMinSec(v);
        number = DegMinSecText(a, r.bZeroOmit && a.s == 0 ? (a.m == 0 ? 1 : 2) : 3);
    } else if (code != 26) {
        double m = std::fabs(u);
        if (m < 1e-6)
            m = 0.0;
        number = LengthNumber(m, r);
        if (u < 0 && m > 0.0)
            number.insert(0, u"-");
        if (m_bDimFlags & kDimMarkSymbol) {
            switch (code) {
            case 10:
            case 11:
            case 12:
            case 19:
            case 23: mark = u"R"; break;
            case 13:
            case 16:
            case 20:
            case 22: mark = u"\u03C6"; break;
            case 14: mark = u"C"; break;
            case 15: mark = std::u16string(1, kMarkArcLength); break;
            default: break;
            }
        }
    }
    CutText(number);
    text = mark + number;
    if (code == 15 && (m_bDimFlags & kDimMarkSymbol) && !(Options().DimSettingsFlags & 0x80000000u))
        text += kMarkDecorationEnd;
    if (FullWidthDigits()) {
        std::u16string wide;
        ToFullWidthMarked(text, wide);
        text = wide;
    }
    return static_cast<int>(text.size());
}

std::u16string CKRVDim::FormatValueText() const
{
    DimStyleRecord r;
    GetStyle(r);
    r.dAuxLen = 0.0;
    r.bTextFrozen = 0;
    std::u16string text;
    FormatValue(GetMeasuredValue(0), text, r, ScaleMultiplier());
    return text;
}

void CKRVDim::RefreshValueText(CKRsVtGrp* doc, const DimStyleRecord& r, const std::u16string* text)
{
    if (Options().DimSettingsFlags & 0x20000000u)
        m_bDimFlags &= static_cast<uint8_t>(~kDimMarkSymbol);
    else
        m_bDimFlags |= kDimMarkSymbol;
    const double value = GetMeasuredValue(0);
    if (value == 0.0)
        return;
    SetAuxLength(r.dAuxLen, 1);
    if (!IsAngularKind()) {
        std::memcpy(m_szScale, r.szScale, sizeof m_szScale);
        m_szScale[sizeof m_szScale - 1] = '\0';
    }
    std::u16string shown;
    FormatValue(value, shown, r, ScaleMultiplier());
    if (!text) {
        m_strText = shown;
        m_bDimFlags &= static_cast<uint8_t>(~kDimTextFrozen);
        return;
    }
    if (!IsTextFrozen()) {
        std::u16string searched = *text;
        if (FullWidthDigits())
            ToHalfWidthText(*text, searched);
        int start = 0, end = 0, placeholder = 0;
        if (LayoutText(doc, searched, start, end, placeholder, 0))
            m_bDimFlags &= static_cast<uint8_t>(~kDimTextFrozen);
        else
            m_bDimFlags |= kDimTextFrozen;
    }
    m_strText = *text;
}

int CKRVDim::FindChamferSuffix(const std::u16string& text, int& length) const
{
    length = 0;
    if (m_nDimStyle != 21)
        return 0;
    static const std::u16string forms[] = {
        u" x 45\u00B0",
        u"\u3000\uFF58\u3000\uFF14\uFF15\u00B0",
        u"\u3000\uE086\uFF58\uE087\u3000\uE086\uFF14\uFF15\u00B0",
        u"\uE087 \uE086x 45\u00B0",
        u" \uE086x 45\u00B0",
        u"\uE086x 45\u00B0",
        u" \uE086x\uE087 \uE08645\u00B0",
    };
    for (const std::u16string& form : forms) {
        const size_t at = text.find(form);
        if (at != std::u16string::npos) {
            length = static_cast<int>(form.size());
            return static_cast<int>(at);
        }
    }
    return -1;
}
