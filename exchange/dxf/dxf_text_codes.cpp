// The control characters of texts with marker codes and the tolerance
// order; see dxf_text_codes.h.
#include "exchange/dxf/dxf_text_codes.h"

#include "entities/dimensions/dim_value.h"

using namespace dxf_text;

bool IsTextControlChar(char16_t c)
{
    return IsMarkerCode(c) || c == kCR || c == kLF;
}

size_t FindTextControlChar(std::u16string_view text, size_t first, size_t last)
{
    for (size_t i = first; i <= last && i < text.size(); ++i)
        if (IsTextControlChar(text[i]))
            return i;
    // A match at index 0 would look the same as none, so callers start at 1 or later.
    return 0;
}

std::u16string ReorderToleranceStack(std::u16string_view text)
{
    std::u16string result;
    size_t at = 0;
    while (at < text.size()) {
        const size_t sub = text.find(kSubscript, at);
        if (sub == text.npos)
            break;
        const size_t over = text.find(kOverstrike, sub + 1);
        // An empty lower part passes: the range then ends before it starts, and the search returns
        // 0.
        if (over == text.npos || FindTextControlChar(text, sub + 1, over - 1) != 0)
            break;
        const size_t super = text.find(kSuperscript, over + 1);
        if (super == text.npos || FindTextControlChar(text, over + 1, super - 1) != 0)
            break;
        size_t end = FindTextControlChar(text, super + 1, text.size());
        if (end == 0)
            end = text.size();
        // With S, O and U for subscript, overstrike and superscript, "5S-1OU+2" has sub 1, over 4,
        // super 5 and end 8, and becomes "5U+2OS-1".
        result += text.substr(at, sub - at);
        result += text.substr(super, end - super);
        result += kOverstrike;
        result += text.substr(sub, over - sub);
        // The control character that ended the upper part now follows the
        // lower part.
        at = end;
    }
    // After a break `at` still marks the end of the last rewritten sequence, so the unfinished one
    // is copied whole.
    result += text.substr(at);
    return result;
}
