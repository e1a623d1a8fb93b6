// Real fonts through Qt: the faces the drawings name, mapped to installed
// ones, and their metrics. Qt's fonts need a QGuiApplication (the font
// database); without one the metrics fall back to the arithmetic model and
// the raster context draws no text, rather than failing inside Qt.
#pragma once

#include "platform/font.h"
#include "platform/glyphs.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QTransform>

// The installed face for a face name stored in drawings and settings: the
// Japanese system faces map to the IPA fonts, the stock names to generic
// families; any other name is passed on for the font matcher to resolve.
QString qtFaceName(std::u16string_view face);

// Whether a QGuiApplication exists, so that Qt fonts can be used.
bool qtFontsAvailable();

// The Qt font for a record in device units: the em height in pixels (a
// positive height is a cell height, converted through the face's own
// ascent and descent), the width as a stretch of the face's average
// character width, weight, italic, underline and strike-out. Glyphs are
// not antialiased and not kerned, so the pixels are two-coloured and the
// text's width is the sum of its characters' widths.
QFont qtFont(const LogFont& font);

class QtFontMetrics : public FontMetricsProvider {
public:
    TextMetrics metrics(const LogFont& font) const override;
    std::vector<int32_t> charWidths(const LogFont& font, std::u16string_view text) const override;
    int32_t textWidth(const LogFont& font, std::u16string_view text) const override;
};

const QtFontMetrics& qtFontMetrics();

// The families of Qt's font database by their family names alone (without
// Qt's foundry mark), its private families and fontconfig's generic names
// left out; none without a QGuiApplication.
class QtFontFamilies : public FontFamilySource {
public:
    std::vector<FontFamily> families() const override;
};

// Where a text's glyphs go: the font, the cell in text space (x along the
// baseline, y down, the reference point at the origin) and the transform
// to device space (the reference point, then the escapement).
struct QtTextPlacement {
    QtTextPlacement(const LogFont& font, uint32_t align, DcPoint reference,
                    std::u16string_view text);
    // What becomes of a stroke thinner than a pixel that covers no pixel's
    // centre: dropped, as the rasters that text recognition reads and
    // trains on have always been drawn, or kept as a row or column of
    // pixels for the eye, as a glyph rasterizer's dropout control keeps it.
    enum class ThinStrokes { Drop, Keep };
    // Every device pixel inside `clip` the glyphs cover (two-coloured:
    // coverage of a half or more, with thin strokes as `thin` says).
    void forEachPixel(const DcRect& clip, const std::function<void(int32_t, int32_t)>& pixel,
                      ThinStrokes thin = ThinStrokes::Drop) const;

    QFont font;
    QString text;
    QPointF origin; // the glyph run's baseline start in text space
    QRectF cell;
    QTransform transform;
    int ascent = 0;
    int descent = 0;
};

// The glyphs of Qt's fonts for contexts without a text engine.
class QtGlyphPainter : public GlyphPainter {
public:
    const FontMetricsProvider& metrics() const override;
    void paint(const LogFont& font, uint32_t align, DcPoint reference, std::u16string_view text,
               const DcRect& clip,
               const std::function<void(int32_t x, int32_t y)>& pixel) const override;
};
