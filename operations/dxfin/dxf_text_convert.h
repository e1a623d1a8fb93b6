// DXF TEXT and MTEXT records into text entities of the drawing.
//
//   DefaultTextFont      the font converted texts start from
//   DxfStyleFace         the face a text style gives
//   DxfFontHeightPixels  a text's font height in pixels
//   DxfTextMeasure       measures texts on a view's client context
//   ConvertDxfText, ConvertDxfMtext
//                        one record → one text entity, or none
//
// Placement is that of the other kinds (dxf_entity_convert.h): insertion
// point by the sheet map, direction (cos α, −sin α) with α the text's
// rotation plus the append's. The height is the record's times the scale;
// with the text width adjustment on it is also multiplied by the width
// factor and 1.3. TEXT keeps its characters as they are ("%%" codes too);
// MTEXT goes through ConvertMtextCodes, takes its face from its first font
// code when it has one, has its paragraphs wrapped into lines at its column
// width (group 41, scaled; words kept whole, one wider than the column on a
// line of its own) when it gives one, and is moved from its attachment
// point to the bottom left of its block.
//
// Faces: a style's TrueType face through the font-name map (unknown:
// "ＭＳ ゴシック"); else its primary font file without the extension
// when that is a TrueType file (.ttf, .ttc); else "ＭＳ ゴシック".
//
// Widths are measured with the text's own font at its height in the view's
// pixels. Font heights stop at 10000 mm; a taller text is measured at that
// height and its width scaled up, so no pixel count outgrows its integer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/dxf/dxf_records.h"
#include "platform/dc.h"
#include "platform/font.h"

class CFsView;
class CKRVText;
class DeviceContext;
struct DxfConversion;
class DxfTables;

// "ＭＳ ゴシック", height 10, weight 400, Shift-JIS, quality 1,
// pitch-and-family 1.
LogFont DefaultTextFont();

// Of the style named `styleName`; a style the table lacks has no fields.
std::u16string DxfStyleFace(const DxfTables& tables, const std::u16string& styleName);

// Integer part of min(height, 10000 mm) × pixels per mm + 0.5.
int32_t DxfFontHeightPixels(double heightMm, double pixelsPerMm);

class DxfTextMeasure {
public:
    // Measures on a client context of `view` at its current scale; without
    // a view (or a context) texts get no width.
    explicit DxfTextMeasure(CFsView* view);
    ~DxfTextMeasure();
    DxfTextMeasure(const DxfTextMeasure&) = delete;
    DxfTextMeasure& operator=(const DxfTextMeasure&) = delete;

    double PixelsPerMm() const { return pixelsPerMm_; }
    // Line count and size in millimetres of `text` at `heightMm`: width and
    // height of the block; 0 lines without a context.
    int Measure(const CKRVText& text, double heightMm, double& width, double& height);

private:
    std::unique_ptr<DeviceContext> dc_;
    double pixelsPerMm_ = 0;
};

std::unique_ptr<CKRVText> ConvertDxfText(const tagDXFTEXT& record, DxfConversion& conversion,
                                         DxfTextMeasure& measure);
std::unique_ptr<CKRVText> ConvertDxfMtext(const tagDXFMTEXT& record, DxfConversion& conversion,
                                          DxfTextMeasure& measure);
