/*
 * Keeps one process-wide painter pointer that is never deleted here; a painter must outlive its
 * installation.
 */
#include "platform/glyphs.h"

namespace {

const GlyphPainter* installed = nullptr;

} // namespace

const GlyphPainter* glyphPainter()
{
    return installed;
}

const GlyphPainter* installGlyphPainter(const GlyphPainter* painter)
{
    const GlyphPainter* previous = installed;
    installed = painter;
    return previous;
}
