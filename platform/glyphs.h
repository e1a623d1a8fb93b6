// Glyphs for device contexts without a text engine of their own, such as
// the document's 1-bit renderings that the raster saves write. The Qt
// backend installs a painter when the program starts; without one those
// contexts lay texts out by the arithmetic model and draw no glyphs.
//
//   GlyphPainter         the metrics texts are laid out with, and the
//                        pixels a text covers
//   glyphPainter         the installed painter, or null
//   installGlyphPainter  installs one (null: none); returns the previous
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/dc.h"

class GlyphPainter {
public:
    virtual ~GlyphPainter() = default;
    virtual const FontMetricsProvider& metrics() const = 0;
    // Calls `pixel` for every device pixel inside `clip` that the text
    // covers when drawn at `reference` in `font` (device units) with the
    // alignment `align` (TextAlign bits), turned by the font's escapement.
    virtual void paint(const LogFont& font, uint32_t align, DcPoint reference,
                       std::u16string_view text, const DcRect& clip,
                       const std::function<void(int32_t x, int32_t y)>& pixel) const = 0;
};

const GlyphPainter* glyphPainter();
const GlyphPainter* installGlyphPainter(const GlyphPainter* painter);
