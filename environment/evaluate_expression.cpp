/*
 * Turns typed text into a number by rewriting two special notations and handing the rest to the
 * macro calculator. Groups of two or three numbers separated by blanks are first folded into one
 * decimal number as degrees, minutes and seconds; then a text that is wholly a ratio "a:b" becomes
 * an angle in degrees. That order lets a side of a ratio be such a group, as the slope step
 * accepts a single real on each side. The work is done on a copy, and the caller's value changes
 * only on success.
 */
#include "environment/evaluate_expression.h"

#include <cmath>

#include "platform/c_numbers.h"
#include "platform/calculator.h"
#include "platform/math_constants.h"
#include "platform/text.h"

namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A character that makes a neighbouring run of digits part of something
// else: a longer number ("1e5", "1.2.3") or a name ("atan2").
bool joinsNumber(char16_t c)
{
    return isDigit(c) || c == u'.' || c == u'_' || (c >= u'a' && c <= u'z') ||
           (c >= u'A' && c <= u'Z');
}

// The end of the plain number (digits with at most one ".") that starts at
// `at`, or `at` when none does: the run must stand alone between its
// neighbours.
size_t plainNumberEnd(std::u16string_view text, size_t at)
{
    // In "atan2" the 2 is refused here because a letter stands before it. This also stops a scan
    // from starting in the middle of a number.
    if (at > 0 && joinsNumber(text[at - 1]))
        return at;
    size_t end = at;
    int points = 0;
    bool digits = false;
    for (; end < text.size() && (isDigit(text[end]) || text[end] == u'.'); ++end) {
        digits = digits || isDigit(text[end]);
        points += text[end] == u'.';
    }
    if (!digits || points > 1 || (end < text.size() && joinsNumber(text[end])))
        return at;
    return end;
}

double asciiReal(std::u16string_view text)
{
    return strtodC(toUtf8(text).c_str());
}

std::u16string formatted(const char* format, double value)
{
    char text[64];
    snprintfC(text, sizeof text, format, value);
    return toUtf16(text);
}

// A real as a slope's side: a sign, digits with a point, an exponent.
// The end of the number from `at`, or `at` when there is none.
size_t realEnd(std::u16string_view text, size_t at)
{
    size_t p = at;
    if (p < text.size() && (text[p] == u'+' || text[p] == u'-'))
        ++p;
    const size_t mantissa = p;
    bool digits = false;
    for (; p < text.size() && isDigit(text[p]); ++p)
        digits = true;
    if (p < text.size() && text[p] == u'.')
        for (++p; p < text.size() && isDigit(text[p]); ++p)
            digits = true;
    if (!digits || p == mantissa)
        return at;
    // The exponent counts only when digits follow it, so in "2e" the number ends before the e.
    if (p < text.size() && (text[p] == u'e' || text[p] == u'E')) {
        size_t e = p + 1;
        if (e < text.size() && (text[e] == u'+' || text[e] == u'-'))
            ++e;
        if (e < text.size() && isDigit(text[e])) {
            while (e < text.size() && isDigit(text[e]))
                ++e;
            p = e;
        }
    }
    return p;
}

size_t skipBlanks(std::u16string_view text, size_t at)
{
    while (at < text.size() && text[at] == u' ')
        ++at;
    return at;
}

} // namespace

int ConvertDmsText(std::u16string& text)
{
    size_t at = 0;
    while (at < text.size()) {
        const size_t first = plainNumberEnd(text, at);
        if (first == at) {
            ++at;
            continue;
        }
        // The numbers that follow, each after blanks.
        std::u16string_view view(text);
        size_t parts[3][2] = {{at, first}};
        size_t count = 1;
        size_t end = first;
        for (;;) {
            const size_t next = skipBlanks(view, end);
            // No blank after the number, or nothing behind the blanks, ends the group. In "1 + 2"
            // the next character is an operator, so the check below ends it and the sum stays as
            // typed.
            if (next == end || next == view.size())
                break;
            const size_t numberEnd = plainNumberEnd(view, next);
            if (numberEnd == next)
                break;
            if (count == 3)
                return 0; // a fourth number: a third blank in one group
            parts[count][0] = next;
            parts[count][1] = numberEnd;
            ++count;
            end = numberEnd;
        }
        // A lone number keeps its typed digits and so avoids the rounding of "%e".
        if (count == 1) {
            at = end;
            continue;
        }
        // Part i is divided by 60 to the power i: "12 30 36" is 12 + 0.5 + 0.01 = 12.51 and is
        // written as 1.251000e+01.
        double value = 0;
        for (size_t i = 0; i < count; ++i)
            value += asciiReal(view.substr(parts[i][0], parts[i][1] - parts[i][0])) /
                     std::pow(60.0, double(i));
        const std::u16string replaced = formatted("%e", value);
        // Replacing may move the string's storage, so view must not be used after this line; the
        // next pass makes a new one.
        text.replace(at, end - at, replaced);
        // Resumes behind the inserted text, because the exponent digits "01" would otherwise be
        // scanned as a number of their own.
        at += replaced.size();
    }
    return 1;
}

int ConvertSlopeText(std::u16string& text)
{
    const std::u16string_view view(text);
    const size_t aStart = skipBlanks(view, 0);
    const size_t aEnd = realEnd(view, aStart);
    if (aEnd == aStart)
        return 1;
    const size_t colon = skipBlanks(view, aEnd);
    if (colon == view.size() || view[colon] != u':')
        return 1;
    const size_t bStart = skipBlanks(view, colon + 1);
    const size_t bEnd = realEnd(view, bStart);
    // The ratio must be the whole text apart from blanks, so "1:2+5" is left as it is.
    if (bEnd == bStart || skipBlanks(view, bEnd) != view.size())
        return 1;
    const double a = asciiReal(view.substr(aStart, aEnd - aStart));
    const double b = asciiReal(view.substr(bStart, bEnd - bStart));
    // The first number is the run and the second the rise: "1:2" gives atan(2), written as
    // 63.434948822922, and "3:-3" gives -45 degrees.
    text = formatted("%.12f", std::atan(b / a) * 180.0 / kPi);
    return 1;
}

int EvaluateExpression(std::u16string_view text, double& value)
{
    size_t first = 0;
    while (first < text.size() && (text[first] == u' ' || text[first] == u'\t' ||
                                   text[first] == u'\r' || text[first] == u'\n'))
        ++first;
    std::u16string work(text.substr(first));
    if (work.empty())
        return 0;
    if (!ConvertDmsText(work))
        return 0;
    ConvertSlopeText(work);
    // Added after the slope step, which would refuse a text with anything but blanks behind the
    // second number.
    work += u';';
    std::string cp932;
    // A character with no code page 932 form makes the whole evaluation fail.
    if (!utf16ToCp932(work, cp932))
        return 0;
    // A local result keeps the caller's value as it was when the calculator fails.
    double result = 0;
    if (!cvsMacroGetScriptValueReal(cp932.c_str(), &result))
        return 0;
    value = result;
    return 1;
}
