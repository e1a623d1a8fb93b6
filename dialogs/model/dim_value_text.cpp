/*
 * Builds the tolerance strings that follow a dimension value and keeps the list of earlier texts.
 * The three Compose functions read an upper and a lower deviation, choose a sign for each, then
 * pick one form: upper alone, one shared text, "±", upper over lower, or lower alone. UpperOnly,
 * LowerOnly and Stacked wrap the parts in private-use markup codes and end with the
 * normal-position code, so text appended later is not raised or lowered. The functions hold no
 * state; InsertAtSelection and AddToHistory change the string or list passed in.
 */
#include "dialogs/model/dim_value_text.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "environment/ck_profile.h"

namespace {

constexpr char16_t kSuperscript = u'\uE082';
constexpr char16_t kSubscript = u'\uE083';
constexpr char16_t kLineBreak = u'\uE084';
constexpr char16_t kStacked = u'\uE085';
constexpr char16_t kNormal = u'\uE086';
// Magnitudes below this count as zero when a sign is chosen or an empty result decided. The tests
// for equal or opposite deviations compare exactly instead.
constexpr double kZero = 1e-6;

std::u16string Magnitude(double v)
{
    return FormatReal(std::fabs(v));
}

// ASCII digits only; a full-width digit does not count.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Raised upper over lowered lower: the stacked form of two deviations.
std::u16string Stacked(std::u16string_view upper, std::u16string_view lower)
{
    std::u16string out(1, kSuperscript);
    out += upper;
    out += kStacked;
    out += kSubscript;
    out += lower;
    out += kNormal;
    return out;
}

std::u16string UpperOnly(std::u16string_view upper)
{
    return kSuperscript + std::u16string(upper) + kNormal;
}

// The same code sequence as Stacked with an empty upper part.
std::u16string LowerOnly(std::u16string_view lower)
{
    return std::u16string{kSuperscript, kStacked, kSubscript} + std::u16string(lower) + kNormal;
}

std::u16string AngleSign(int32_t index)
{
    return index == 2 ? u"－" : index == 1 ? u"＋" : u"\u3000";
}

// Looks at the angle alone, whatever its sign and use flag say.
bool NonZero(const AngleDeviation& a)
{
    return a.degrees != 0 || a.minutes != 0 || a.seconds >= kZero;
}

// Folds one UTF-16 unit at a time, following the C library's current locale.
char16_t FoldCase(char16_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        return c; // half of a pair: compared as it is
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

} // namespace

// With "abcd", start 3, end 1 and "X" inserted, the range is swapped to 1..3, the text becomes
// "aXd" and the caret 2. One negative bound is enough to append at the end.
int32_t InsertAtSelection(std::u16string& text, int32_t start, int32_t end,
                          std::u16string_view inserted)
{
    const auto size = static_cast<int32_t>(text.size());
    if (start < 0 || end < 0)
        start = end = size;
    start = std::clamp(start, 0, size);
    end = std::clamp(end, 0, size);
    if (end < start)
        std::swap(start, end);
    // The new string is complete before it replaces the old one, so `inserted` may be a view into
    // `text` itself.
    text = text.substr(0, size_t(start)) + std::u16string(inserted) + text.substr(size_t(end));
    return start + static_cast<int32_t>(inserted.size());
}

std::u16string ToleranceSign(double value)
{
    if (std::fabs(value) < kZero)
        return u"\u3000";
    return value < 0 ? u"－" : u"＋";
}

// The order of the tests matters. A missing lower text is handled first, so it is not compared as
// a number. Two zeros satisfy both u == l and u == -l, and the earlier test gives them a single
// blank-signed text rather than "±". For upper "0.1" and lower "-0.1" the result is the value
// followed by "±0.1".
std::u16string ComposeEditorTolerance(std::u16string_view value, std::u16string_view upper,
                                      std::u16string_view lower)
{
    if (value.empty() && upper.empty() && lower.empty())
        return {};
    const double u = ParseLeadingReal(upper);
    const double l = ParseLeadingReal(lower);
    const std::u16string us = ToleranceSign(u) + Magnitude(u);
    const std::u16string ls = ToleranceSign(l) + Magnitude(l);
    std::u16string tolerance;
    if (!upper.empty() && lower.empty())
        tolerance = UpperOnly(us);
    else if (!upper.empty() && u == l)
        tolerance = us;
    else if (!upper.empty() && u == -l)
        tolerance = u"±" + Magnitude(u);
    else if (!upper.empty())
        tolerance = Stacked(us, ls);
    else if (!lower.empty())
        tolerance = LowerOnly(ls);
    return std::u16string(value) + tolerance;
}

// Removes one character at most, so a second sign would stay in the text.
std::u16string DeviationDigits(std::u16string_view text)
{
    if (!text.empty() && !IsDigit(text[0]) && text[0] != u'.')
        text.remove_prefix(1);
    return std::u16string(text);
}

// Tests against exact zero, without the 1e-6 margin of ToleranceSign. Only the ASCII "+" and "-"
// are recognised in the text, so a typed "-0" still shows "－".
std::u16string DeviationSign(double value, std::u16string_view text)
{
    if (value > 0)
        return u"＋";
    if (value < 0)
        return u"－";
    if (!text.empty() && text[0] == u'+')
        return u"＋";
    if (!text.empty() && text[0] == u'-')
        return u"－";
    return u"\u3000";
}

std::u16string NormaliseDeviationText(std::u16string_view text)
{
    if (text.empty())
        return {};
    std::u16string sign;
    if (!IsDigit(text[0]) && text[0] != u'.') {
        sign = text[0];
        text.remove_prefix(1);
    }
    // For "+01.50" the sign is already split off, so the point is at index 2: "01" is reprinted as
    // "1" and ".50" is kept as typed, trailing zero included. Without a point, substr(0, npos)
    // takes the whole text.
    const size_t point = text.find(u'.');
    const std::u16string_view whole = text.substr(0, point);
    const std::u16string_view fraction =
        point == std::u16string_view::npos ? std::u16string_view{} : text.substr(point);
    return sign + FormatReal(ParseLeadingInt(whole), "%.0f") + std::u16string(fraction);
}

std::u16string ComposeDeviationText(double number, std::u16string_view upperText,
                                    std::u16string_view lowerText, ToleranceMarks marks)
{
    const double u = ParseLeadingReal(upperText);
    const double l = ParseLeadingReal(lowerText);
    // This comes before the number is added, so two zero deviations give an empty result even with
    // the number marked.
    if (std::fabs(u) < kZero && std::fabs(l) < kZero)
        return {};
    std::u16string out = marks.number ? Magnitude(number) : std::u16string();
    const std::u16string upper = DeviationSign(u, upperText) + DeviationDigits(upperText);
    const std::u16string lower = DeviationSign(l, lowerText) + DeviationDigits(lowerText);
    // The marks, not empty texts, decide which deviations appear. Digits are taken as typed:
    // "0.10" and "-0.1", both marked, give "±0.10", where ComposeEditorTolerance would reprint the
    // number.
    if (marks.upper && !marks.lower)
        out += UpperOnly(upper);
    else if (marks.upper && u == l)
        out += upper;
    else if (marks.upper && u == -l)
        out += u"±" + DeviationDigits(upperText);
    else if (marks.upper)
        out += Stacked(upper, lower);
    else if (marks.lower)
        out += LowerOnly(lower);
    return out;
}

std::u16string FormatAngleDeviation(const AngleDeviation& a)
{
    return FormatReal(a.degrees, "%.0f") + u"°" + FormatReal(a.minutes, "%.0f") + u"′" +
           FormatReal(a.seconds) + u"″";
}

AngleDeviation SplitAngleDeviation(double degrees)
{
    AngleDeviation a;
    a.sign = degrees < 0 ? 2 : 0;
    const double magnitude = std::fabs(degrees);
    a.degrees = static_cast<int32_t>(magnitude);
    const double minutes = (magnitude - a.degrees) * 60;
    a.minutes = static_cast<int32_t>(minutes);
    a.seconds = (minutes - a.minutes) * 60;
    return a;
}

std::u16string ComposeAngleDeviationText(double number, bool numberMark,
                                         const AngleDeviation& upper, const AngleDeviation& lower)
{
    if (!(numberMark || upper.use || lower.use) || !(NonZero(upper) || NonZero(lower)))
        return {};
    std::u16string out = numberMark ? Magnitude(number) : std::u16string();
    // The choice below compares these formatted texts, so two angles that print alike count as
    // equal even if their seconds differ slightly.
    const std::u16string ut = FormatAngleDeviation(upper), lt = FormatAngleDeviation(lower);
    const std::u16string us = AngleSign(upper.sign), ls = AngleSign(lower.sign);
    if (upper.use && !lower.use)
        out += UpperOnly(us + ut);
    else if (upper.use && ut == lt && us == ls)
        out += us + ut;
    else if (upper.use && ut == lt)
        out += u"±" + ut;
    else if (upper.use)
        out += Stacked(us + ut, ls + lt);
    else if (lower.use)
        out += LowerOnly(ls + lt);
    return out;
}

std::u16string HistoryEntry(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out += kLineBreak;
            ++i;
        } else if (text[i] == u'\r' || text[i] == u'\n') {
            out += kLineBreak;
        } else if (text[i] != u'\0') { // a settings value cannot hold one

            out += text[i];
        }
    }
    return out;
}

// The size test must come first, because std::equal is given no end for `b` and would read past a
// shorter one.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

// A known entry keeps its old place and spelling; using it again does not make it newer.
bool AddToHistory(std::vector<std::u16string>& history, std::u16string_view text)
{
    const std::u16string entry = HistoryEntry(text);
    const bool known = std::any_of(history.begin(), history.end(), [&](const std::u16string& e) {
        return EqualIgnoringCase(e, entry);
    });
    if (!known && !entry.empty())
        history.push_back(entry);
    // Runs even when nothing was appended, so a list that came in too long is also cut. With 100
    // entries and one new, the first is erased.
    if (history.size() > kMaxHistoryEntries)
        history.erase(history.begin(), history.begin() + static_cast<ptrdiff_t>(
                                                             history.size() - kMaxHistoryEntries));
    return !known && !entry.empty();
}
