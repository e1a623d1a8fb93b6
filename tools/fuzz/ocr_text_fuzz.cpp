// The reader of the outside recognizer's text on arbitrary bytes: nothing
// may crash or read past the input, and the text it gives is one a text
// entity can take: no form feed, no surrogate, no lone CR or LF (lines
// are broken by CR LF), no empty or blank line, nothing blank at its end.
#include "operations/recognize/ocr_text_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool blank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string text =
        DecodeOcrText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!text.empty() && (blank(text.back()) || text.back() == u'\n' || text.back() == u'\r'))
        std::abort();
    bool lineShown = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\f' || (c >= 0xD800 && c <= 0xDFFF))
            std::abort();
        if (c == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            std::abort();
        if (c == u'\r') {
            if (i + 1 >= text.size() || text[i + 1] != u'\n' || !lineShown)
                std::abort();
            lineShown = false;
        } else if (c != u'\n' && !blank(c)) {
            lineShown = true;
        }
    }
    return 0;
}
