/*
 * Fills font records and measures text by integer arithmetic alone, so that the results do not
 * depend on the fonts installed. In the model, emHeight feeds metrics, charWidths picks one of its
 * two widths for each character, and textWidth adds them up. Screen families come through one
 * process-wide pointer, with an empty source standing in while it is null.
 */
#include "platform/font.h"

#include <algorithm>
#include <numeric>

void LogFont::setFaceName(std::u16string_view name)
{
    // Clearing first supplies the terminator and removes the tail of a longer earlier name, which
    // operator== would otherwise compare.
    faceName.fill(0);
    const size_t n = std::min(name.size(), faceName.size() - 1);
    std::copy_n(name.begin(), n, faceName.begin());
}

std::u16string_view LogFont::face() const
{
    // Without a terminator the face is all 32 units. The view points into this record and must not
    // outlive it.
    const auto end = std::find(faceName.begin(), faceName.end(), u'\0');
    return {faceName.data(), static_cast<size_t>(end - faceName.begin())};
}

LogFont LogFont::systemFixed()
{
    LogFont f;
    f.height = 16;
    f.weight = 400;
    f.charSet = 128;
    f.pitchAndFamily = 0x31; // fixed pitch, modern family
    f.setFaceName(u"FixedSys");
    return f;
}

LogFont LogFont::system()
{
    LogFont f;
    f.height = 16;
    f.weight = 700;
    f.charSet = 128;
    f.pitchAndFamily = 0x22; // variable pitch, swiss family
    f.setFaceName(u"System");
    return f;
}

int32_t FontMetricsProvider::textWidth(const LogFont& font, std::u16string_view text) const
{
    const std::vector<int32_t> w = charWidths(font, text);
    return std::accumulate(w.begin(), w.end(), int32_t{0});
}

// ------------------------------------------------------------------ model

bool ModelFontMetrics::isModelFullWidth(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x25A0 && c <= 0x25FF) ||
           (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

int32_t ModelFontMetrics::emHeight(const LogFont& font)
{
    if (font.height == 0)
        return 16;
    // |INT32_MIN| does not fit; such a font is absurd anyway.
    return font.height < 0 ? (font.height == INT32_MIN ? INT32_MAX : -font.height) : font.height;
}

TextMetrics ModelFontMetrics::metrics(const LogFont& font) const
{
    const int64_t e = emHeight(font);
    TextMetrics m;
    m.height = static_cast<int32_t>(e);
    // Rounds in integers: e = 16 gives 133 / 10 = 13, leaving a descent of 3. In 32 bits 8 * e
    // could overflow.
    m.ascent = static_cast<int32_t>((8 * e + 5) / 10);
    m.descent = m.height - m.ascent;
    const int32_t half =
        font.width > 0 ? font.width : std::max<int32_t>(1, static_cast<int32_t>(e / 2));
    m.aveCharWidth = half;
    // Without a set width this is the whole em, so height 15 gives 15 here and 7 for half.
    m.maxCharWidth = font.width > 0 ? 2 * font.width : std::max<int32_t>(1, m.height);
    m.weight = font.weight == 0 ? 400 : font.weight;
    m.italic = font.italic != 0;
    return m;
}

std::vector<int32_t> ModelFontMetrics::charWidths(const LogFont& font,
                                                  std::u16string_view text) const
{
    const TextMetrics m = metrics(font);
    std::vector<int32_t> widths;
    widths.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A pair yields one width, so the result can be shorter than the text; a lone surrogate
        // gets the average width.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D840 DC00 becomes 0x10000 + (0x40 << 10) = 0x20000, which is full-width.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        widths.push_back(isModelFullWidth(c) ? m.maxCharWidth : m.aveCharWidth);
    }
    return widths;
}

int32_t ModelFontMetrics::textWidth(const LogFont& font, std::u16string_view text) const
{
    return FontMetricsProvider::textWidth(font, text);
}

const ModelFontMetrics& modelFontMetrics()
{
    static const ModelFontMetrics model;
    return model;
}

namespace {

class NoFontFamilies : public FontFamilySource {
public:
    std::vector<FontFamily> families() const override { return {}; }
};

const FontFamilySource* installedFamilies = nullptr;

} // namespace

const FontFamilySource& screenFontFamilies()
{
    static const NoFontFamilies none;
    return installedFamilies ? *installedFamilies : none;
}

const FontFamilySource* installScreenFontFamilies(const FontFamilySource* source)
{
    // Null is returned as it is, so that passing the result back restores the earlier state.
    const FontFamilySource* previous = installedFamilies;
    installedFamilies = source;
    return previous;
}
