// Font descriptions and font metrics.
//
// `LogFont` is the record a context selects; `FontMetricsProvider` answers
// how large text in such a font is. Drawing code measures through the
// context it draws into, so every backend places text by the same numbers
// it draws with. `ModelFontMetrics` is a fixed arithmetic model for tests
// and headless measuring; the Qt backend measures real fonts.
// `FontFamilySource` lists the font families of the screen; the backend
// installs one at start-up (`installScreenFontFamilies`), and without one
// the screen has none.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The font description record. Heights in logical units: negative is the
// character (em) height, positive the cell height, 0 a default size.
// Escapement and orientation in tenths of a degree, counter-clockwise as
// seen on the device. The fields from `orientation` on are what font tables
// store, 80 bytes on file.
struct LogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 1;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::array<char16_t, 32> faceName{};

    // Copies up to 31 code units and terminates.
    void setFaceName(std::u16string_view name);
    std::u16string_view face() const;

    // The fixed-pitch font that contexts offer as a stock object, and the
    // proportional font a new context starts with.
    static LogFont systemFixed();
    static LogFont system();
    friend bool operator==(const LogFont&, const LogFont&) = default;
};

// Metrics of a font on a device, in device units. Height = ascent + descent.
struct TextMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t weight = 400;
    bool italic = false;
    friend bool operator==(const TextMetrics&, const TextMetrics&) = default;
};

class FontMetricsProvider {
public:
    virtual ~FontMetricsProvider() = default;
    // `font` carries device units (the context has already mapped it).
    virtual TextMetrics metrics(const LogFont& font) const = 0;
    // The advance width of each character, a surrogate pair counting as one.
    virtual std::vector<int32_t> charWidths(const LogFont& font,
                                            std::u16string_view text) const = 0;
    // The advance width of the whole text.
    virtual int32_t textWidth(const LogFont& font, std::u16string_view text) const;
};

// The arithmetic model, with E the em height (|height|, or 16 for 0):
//   height = E, ascent = round(0.8 E) (halves up), descent = E - ascent,
//   no leading; a character is E / 2 wide (integer division, at least 1)
//   or `width` when the font sets one, and twice that when it is a
//   full-width (CJK) character, see isModelFullWidth.
class ModelFontMetrics : public FontMetricsProvider {
public:
    TextMetrics metrics(const LogFont& font) const override;
    std::vector<int32_t> charWidths(const LogFont& font, std::u16string_view text) const override;
    int32_t textWidth(const LogFont& font, std::u16string_view text) const override;

    // Hangul Jamo, CJK radicals to Yi, Hangul syllables, compatibility
    // ideographs, vertical and small forms, full-width forms, geometric
    // shapes (U+25A0..25FF) and the supplementary ideographic planes.
    static bool isModelFullWidth(char32_t c);
    static int32_t emHeight(const LogFont& font);
};

// The process-wide model instance.
const ModelFontMetrics& modelFontMetrics();

// A font family of the screen. Scalable families are the outline ones
// (TrueType, OpenType); the others are bitmap fonts of fixed sizes.
struct FontFamily {
    std::u16string face;
    bool scalable = false;
    friend bool operator==(const FontFamily&, const FontFamily&) = default;
};

class FontFamilySource {
public:
    virtual ~FontFamilySource() = default;
    // Every family once, in the order the backend lists them.
    virtual std::vector<FontFamily> families() const = 0;
};

// The installed source; until one is installed, one that lists nothing.
const FontFamilySource& screenFontFamilies();
// Installs `source` (not owned; null: back to none) and returns the
// previous one (null for none).
const FontFamilySource* installScreenFontFamilies(const FontFamilySource* source);
