#include "environment/evaluate_expression.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "environment/ck_profile.h"
#include "platform/calculator.h"
#include "platform/math_constants.h"
#include "platform/text.h"

namespace {

bool IsNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

bool IsGroupChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u' ';
}

std::u16string Formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return toUtf16(text);
}

} // namespace

int ConvertDmsText(std::u16string& text)
{
    for (size_t blank = text.find(u' '); blank != std::u16string::npos; blank = text.find(u' ')) {
        size_t start = blank;
        while (start > 0 && IsNumberChar(text[start - 1]))
            --start;
        size_t end = blank;
        int blanks = 0;
        while (end < text.size() && IsGroupChar(text[end])) {
            if (text[end] == u' ' && ++blanks == 3)
                return 0;
            ++end;
        }

        // Up to three numbers; the group's characters are all ASCII.
        const std::string group = toUtf8(std::u16string_view(text).substr(start, end - start));
        double parts[3] = {0, 0, 0};
        const char* at = group.c_str();
        for (double& part : parts) {
            char* next = nullptr;
            const double v = std::strtod(at, &next);
            if (next == at)
                break;
            part = v;
            at = next;
        }
        const bool negative = !group.empty() && group[0] == '-';
        const double value = negative ? parts[0] - parts[1] / 60 - parts[2] / 3600
                                      : parts[0] + parts[1] / 60 + parts[2] / 3600;
        text.replace(start, end - start, Formatted("%e", value));
    }
    return 1;
}

int ConvertSlopeText(std::u16string& text)
{
    const size_t colon = text.find(u':');
    if (colon == std::u16string::npos)
        return 1;
    const double a = ParseLeadingReal(text);
    const double b = ParseLeadingReal(std::u16string_view(text).substr(colon + 1));
    text = Formatted("%.12f", std::atan(b / a) * 180.0 / kPi);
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
    work += u';';
    std::string cp932;
    if (!utf16ToCp932(work, cp932))
        return 0;
    double result = 0;
    if (!cvsMacroGetScriptValueReal(cp932.c_str(), &result))
        return 0;
    value = result;
    return 1;
}
