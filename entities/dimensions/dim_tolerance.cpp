// Tolerance and fit texts of a dimension, over the class tables of
// fit_tables.h.
//
//   GetFitSizeValue          the size the range lookup uses
//   FindSizeRange            its range in the dimension's table
//   ToleranceText            the limit deviations as a stacked pair
//                            (+0.021 over 0), or ±0.0105 when symmetric
//   FitDesignationText       hole class over shaft class (H7 over g6)
//   ComposeValueWithAffixes  the block after the value replaced or removed
//   ComposeText              the same for a text whose tolerance was typed
//
// Text flags (m_dwTextFlags): 0x10 a class is in use and its name may
// stand in the text; 0x20 table B; 0x40 the deviations are the shaft
// class's; bits 7-12 the hole class; 0x2000 micrometres; 0x4000 the class
// name goes before the deviations; 0x8000 the fit designation replaces
// them; bits 16-21 the shaft class.
//
// A stacked pair is U+E082 upper U+E085 U+E083 lower U+E086; a blank
// upper or lower sign is U+3000 so that both columns line up.
#include <cmath>
#include <cstdio>

#include "entities/dimensions/dim_text_parts.h"
#include "entities/dimensions/dim_value.h"
#include "entities/dimensions/dimension.h"
#include "environment/option_values.h"
#include "geometry/text_width.h"
#include "geometry/units.h"
#include "platform/c_numbers.h"

namespace {

constexpr char16_t kStackUpper = 0xE082, kStackLower = 0xE083, kStackSplit = 0xE085;
constexpr char16_t kFullPlus = 0xFF0B, kFullMinus = 0xFF0D, kIdeographicSpace = 0x3000;
constexpr char16_t kPlusMinus = 0x00B1;

constexpr uint32_t kFlagClassInUse = 0x10;
constexpr uint32_t kFlagShaftDeviations = 0x40;
constexpr uint32_t kFlagMicrometres = 0x2000;
constexpr uint32_t kFlagNameBefore = 0x4000;
constexpr uint32_t kFlagFitDesignation = 0x8000;

bool FullWidthDigits()
{
    return (Options().TextOptionWord & 1u) != 0;
}

int HoleClass(uint32_t flags)
{
    return static_cast<int>((flags >> 7) & 0x3F);
}
int ShaftClass(uint32_t flags)
{
    return static_cast<int>((flags >> 16) & 0x3F);
}

std::u16string PrintG(double x)
{
    char buf[64];
    snprintfC(buf, sizeof buf, "%g", x);
    return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

std::u16string HalfWidth(const std::u16string& text)
{
    std::u16string out;
    ToHalfWidthText(text, out);
    return out;
}

std::u16string FullWidthYen(const std::u16string& text)
{
    std::u16string out;
    ToFullWidthYen(text, out);
    return out;
}

std::u16string FullWidthMarked(const std::u16string& text)
{
    std::u16string out;
    ToFullWidthMarked(text, out);
    return out;
}

// A signed deviation: its sign (U+3000 for zero) and magnitude.
std::u16string SignedDeviation(double v)
{
    const char16_t sign = v == 0 ? kIdeographicSpace : (v < 0 ? kFullMinus : kFullPlus);
    return sign + PrintG(std::fabs(v));
}

bool IsClassName(FitTable table, const std::u16string& name)
{
    for (int row = FIT_ROW_HOLE; row <= FIT_ROW_SHAFT; ++row)
        for (int cls = 0; cls < FIT_B_NAME_SLOTS; ++cls)
            if (FitClassName(table, row, cls) == name)
                return true;
    return false;
}

bool EndsWith(const std::u16string& text, const std::u16string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A typed deviation read as a number: "+", "±" and "＋" are dropped from
// the upper one and "－" read as "-"; the lower one reads "±" as "-".
double ReadDeviation(std::u16string text, bool upper)
{
    if (!text.empty()) {
        const char16_t c = text[0];
        if (c == u'+' || c == kFullPlus || (upper && c == kPlusMinus))
            text.erase(0, 1);
        else if (c == kFullMinus || (!upper && c == kPlusMinus))
            text[0] = u'-';
    }
    return ParsePartNumber(HalfWidth(text));
}

} // namespace

double CKRVDim::GetFitSizeValue() const
{
    GetUnitCode();
    const double x = GetMeasuredValue(0);
    const double m = ScaleMultiplier();
    double a = 0.0;
    if (m_nDimStyle <= 6) {
        // The auxiliary length counts whether or not it is switched on.
        int on = 0;
        GetAuxLength(a, on);
        if (m_nDimStyle == 5)
            a *= 2;
    }
    return RoundToDecimals(MmToUnit(m_nUnit, (x + a) * m / Options().DimUnitMmPerUnit),
                           m_nDecimals);
}

int CKRVDim::FindSizeRange() const
{
    return ::FindSizeRange(GetFitSizeValue(), GetFitTable());
}

std::u16string CKRVDim::ToleranceText() const
{
    const int range = FindSizeRange();
    if (range < 0 || (m_dwTextFlags & kFlagFitDesignation))
        return {};
    const bool shaft = (m_dwTextFlags & kFlagShaftDeviations) != 0;
    const int cls = shaft ? ShaftClass(m_dwTextFlags) : HoleClass(m_dwTextFlags);
    // Indexes outside the table give 0, 0.
    const FitDeviation d =
        FitDeviations(GetFitTable(), shaft ? FIT_ROW_SHAFT : FIT_ROW_HOLE, cls, range);
    double u = d.upper, l = d.lower;
    if (u == 0 && l == 0)
        return {};
    if (!(m_dwTextFlags & kFlagMicrometres)) {
        u /= 1000;
        l /= 1000;
    }
    if (std::fabs(u + l) < 1e-6)
        return kPlusMinus + PrintG(std::fabs(u));
    return kStackUpper + SignedDeviation(u) + kStackSplit + kStackLower + SignedDeviation(l) +
           kMarkPartEnd;
}

std::u16string CKRVDim::FitDesignationText() const
{
    const bool shaftFirst =
        (m_dwTextFlags & kFlagShaftDeviations) && !(m_dwTextFlags & kFlagFitDesignation);
    const FitTable table = GetFitTable();
    const std::u16string first(FitClassName(
        table, FIT_ROW_HOLE, shaftFirst ? ShaftClass(m_dwTextFlags) : HoleClass(m_dwTextFlags)));
    const std::u16string second(FitClassName(table, FIT_ROW_SHAFT, ShaftClass(m_dwTextFlags)));
    return kStackUpper + first + kStackSplit + kStackLower + second + kMarkPartEnd;
}

std::u16string CKRVDim::ComposeValueWithAffixes(const std::u16string& argument, int remove) const
{
    const std::u16string v = FormatValueText();
    const std::u16string text = argument.empty() ? v : argument;
    const size_t npos = std::u16string::npos;

    std::u16string prefix, suffix;
    const size_t m = text.find(kStackUpper);
    const size_t t = m == npos ? npos : text.find(std::u16string{kStackSplit, kStackLower}, m + 1);
    const size_t u = t == npos ? npos : text.find(kMarkPartEnd, t + 2);
    if (u != npos) {
        prefix = text.substr(0, m);
        // A class name right after the value goes with the old block.
        const size_t w = v.empty() ? npos : prefix.find(v);
        if (w != npos && IsClassName(GetFitTable(), HalfWidth(prefix.substr(w + v.size()))))
            prefix.resize(w + v.size());
        suffix = text.substr(u + 1);
    } else {
        const size_t p = text.find(kMarkPlaceholder);
        prefix = p == npos ? text : text.substr(0, p + 1);
        suffix = p == npos ? std::u16string() : text.substr(p + 1);
    }
    if (remove)
        return prefix + suffix;
    std::u16string block =
        (m_dwTextFlags & kFlagFitDesignation) ? FitDesignationText() : ToleranceText();
    if (FullWidthDigits())
        block = FullWidthMarked(block);
    return prefix + block + suffix;
}

std::u16string CKRVDim::ComposeText(CKRsVtGrp*, const std::u16string& argument, int remove) const
{
    const double size = GetFitSizeValue();
    const std::u16string v = FormatValueText();
    const std::u16string text = argument.empty() ? v : argument;
    const size_t n = text.size();
    const FitTable table = GetFitTable();

    std::u16string prefix, suffix, upper, lower;
    int valueEnd = -1;
    bool tolerance = false;
    const DimTextParts parts(text, 0x80);
    for (int i = 0; i < parts.GetCount(); ++i) {
        const std::u16string& part = parts.GetText(i);
        const size_t start = static_cast<size_t>(parts.GetStart(i));
        const size_t end = static_cast<size_t>(parts.GetEnd(i));
        if (!parts.IsTolerance(i)) {
            if (part == std::u16string(1, kMarkPlaceholder) ||
                RoundToDecimals(parts.GetValue(i), m_nDecimals) == size)
                valueEnd = parts.GetEnd(i);
            continue;
        }
        if (!part.empty() && part[0] == kPlusMinus) {
            prefix = text.substr(0, start);
            suffix = end + 1 < n ? text.substr(end + 1) : std::u16string();
            upper = lower = part;
            tolerance = true;
            break;
        }
        if (!tolerance) {
            // Less the U+E082 that opens the stacked pair.
            prefix = text.substr(0, start > 0 ? start - 1 : 0);
            upper = part;
            tolerance = true;
        } else {
            lower = part;
            size_t after = end + 1;
            if (after < n && IsMarkerCode(text[after]))
                ++after;
            suffix = after < n ? text.substr(after) : std::u16string();
        }
    }

    const int range = FindSizeRange();
    const bool shaft = (m_dwTextFlags & kFlagShaftDeviations) != 0;
    const int cls = shaft ? ShaftClass(m_dwTextFlags) : HoleClass(m_dwTextFlags);
    const int row = shaft ? FIT_ROW_SHAFT : FIT_ROW_HOLE;
    const std::u16string name(FitClassName(table, row, cls));
    const std::u16string valueText =
        valueEnd >= 0 ? text.substr(0, static_cast<size_t>(valueEnd) + 1) : v;

    bool nameFound = false;
    if (range >= 0 && (m_dwTextFlags & kFlagClassInUse) && !(m_dwTextFlags & kFlagFitDesignation) &&
        !name.empty()) {
        size_t at = std::u16string::npos;
        if (FullWidthDigits())
            at = prefix.find(FullWidthYen(name));
        if (at == std::u16string::npos)
            at = prefix.find(HalfWidth(name));
        if (at != std::u16string::npos) {
            prefix.resize(at);
            nameFound = true;
        }
    }

    if (!nameFound && !upper.empty() && range >= 0) {
        const double up = ReadDeviation(upper, true);
        const double low = ReadDeviation(lower, false);
        int foundRow = 0, foundCls = 0;
        FitTable foundTable = table;
        bool found = table == FitTable::A
                         ? FindFitByDeviations(foundRow, foundCls, range, up, low)
                         : FindFitByDeviationsB(foundRow, foundCls, range, up, low);
        if (!found) {
            foundTable = table == FitTable::A ? FitTable::B : FitTable::A;
            found = foundTable == FitTable::A
                        ? FindFitByDeviations(foundRow, foundCls, range, up, low)
                        : FindFitByDeviationsB(foundRow, foundCls, range, up, low);
        }
        if (found) {
            const std::u16string typed(FitClassName(foundTable, foundRow, foundCls));
            const bool checked =
                table == FitTable::A
                    ? FindFitByName(typed, range, up, low) || FindFitByNameB(typed, range, up, low)
                    : FindFitByNameB(typed, range, up, low) || FindFitByName(typed, range, up, low);
            if (checked && EndsWith(prefix, FullWidthDigits() ? FullWidthYen(typed) : typed)) {
                prefix = valueText;
                nameFound = true;
            }
        }
    }

    if (!tolerance) {
        const size_t p = text.find(kMarkPlaceholder);
        if (valueEnd >= 0) {
            prefix = valueText;
            suffix = text.substr(static_cast<size_t>(valueEnd) + 1);
        } else if (p != std::u16string::npos) {
            prefix = text.substr(0, p + 1);
            suffix = text.substr(p + 1);
        } else {
            prefix = text;
            suffix.clear();
        }
        // A class name right after the value is the old notation's and
        // goes, or it would stand beside the one written below.
        if (range >= 0 && (m_dwTextFlags & kFlagClassInUse) &&
            !(m_dwTextFlags & kFlagFitDesignation) && !name.empty()) {
            for (const std::u16string& form :
                 {FullWidthDigits() ? FullWidthYen(name) : name, HalfWidth(name)})
                if (suffix.compare(0, form.size(), form) == 0) {
                    suffix.erase(0, form.size());
                    nameFound = true;
                    break;
                }
        }
    }

    if (remove)
        return nameFound ? prefix + suffix : text;

    std::u16string written;
    if ((m_dwTextFlags & kFlagNameBefore) && !(m_dwTextFlags & kFlagFitDesignation) && range >= 0) {
        const FitDeviation d = FitDeviations(table, row, cls, range);
        if (d.upper != 0 || d.lower != 0)
            written = name;
    }
    written += (m_dwTextFlags & kFlagFitDesignation) ? FitDesignationText() : ToleranceText();
    if (FullWidthDigits())
        written = FullWidthMarked(written);
    return prefix + written + suffix;
}
