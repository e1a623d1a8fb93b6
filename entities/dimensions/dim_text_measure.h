// Measuring a dimension text the way the text renderer draws it, the
// frame of the text, and the fonts made for measuring and drawing.
//
//   DimTextExtent               what a measurement gives
//   MeasureDimText              measures a marked text with a font record
//   MeasureDimTextExtent        the same with the record's own face and
//                               the option values
//   MeasureDimTextBox           the text's four corners at a point and
//                               their axis-aligned box
//   ComputeDimTextBox, ComputeDimTextBoxUpright
//   SelectMeasureFont, MeasureGlyphRun, MeasureFontTemplate
//   CreateDimTextFont           the drawing font of a draw context
//   DimFontFace                 the face a font index names
//
// Measuring runs on the screen context (createScreenContext) in a font
// 20 logical units high for the full text height h; every measured length
// is multiplied by s = 0.05·h, so the results are millimetres whatever
// the text size. Each character is measured alone, as the renderer places
// them one by one, with the character spacing between them that the
// renderer adds. Stacked parts and superscripts use the stack ratio of
// the ratio word (byte 1, percent), reduced runs and the digits after a
// decimal point its decimal-part ratio (byte 0).
//
// A text height that is zero, negative or not a number measures nothing
// (all zeros), so that no font of infinite size is asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "entities/dimensions/dimension.h"
#include "platform/dc.h"

struct CKDrawContext;

struct DimTextExtent {
    double totalHeight = 0.0;    // lines, spacing and the extra above
    double width = 0.0;          // the widest line, italic corrected
    double extraAbove = 0.0;     // stacked parts or marks above line 1
    double overMarkHeight = 0.0; // room an overline, box or arc needs
    double underMarkGap = 0.0;   // half the line spacing when underlined
};

// Mask bits of SelectMeasureFont: the template fields a call sets.
constexpr uint32_t kMeasureItalic = 0x01;
constexpr uint32_t kMeasureWeight = 0x02;
constexpr uint32_t kMeasureUnderline = 0x04;
constexpr uint32_t kMeasureHeight = 0x08;
constexpr uint32_t kMeasureEscapement = 0x10;
constexpr uint32_t kMeasureFace = 0x20;
constexpr uint32_t kMeasureWidth = 0x40;

// The one font record every measuring font is made from; a call changes
// only the fields its mask names.
LogFont& MeasureFontTemplate();

// The face of a font index: the list entry; an index beyond the list
// takes entry 1 when the list has two or more; any other index outside
// the list the default face ("ＭＳ 明朝").
std::u16string DimFontFace(int32_t index);

// Selects a measuring font for `font` at measuring scale s; returns the
// font it replaced, or nothing when the font would be 32768 units or more
// high (or s is not positive).
std::optional<LogFont> SelectMeasureFont(DeviceContext& dc, double s, const CMxFont& font,
                                         std::u16string_view face, uint32_t mask);

// Width (with a third of the cell height for italic fonts and 1 for bold
// ones) and height of the string in the selected font, times `scale`.
// 0 for an empty string.
int MeasureGlyphRun(const DeviceContext& dc, double scale, std::u16string_view text, double& width,
                    double& height);

// Measures the text (up to a terminating zero); returns the character
// cells of its widest line (a double-width character counts 2), 0 when
// nothing was measured. `length` is not read.
double MeasureDimText(int length, const std::u16string& text, const CMxFont& font,
                      std::u16string_view face, uint32_t ratioWord, DimTextExtent& extent,
                      int decimalSwitch, int charWidthSwitch, int arcOverText);

// MeasureDimText with the record's face, the decimal switch on, the
// option values' ratio word and character-width option, and the arc over
// the text unless unit word bit 31 makes the arc mark a character.
double MeasureDimTextExtent(int length, const std::u16string& text, const CMxFont& font,
                            DimTextExtent& extent);

// The corners of the text box anchored at `point` (anchor 1 to 9), in the
// order foot start, foot end, head end, head start. `direction` runs
// along the text; the foot lies on the side of (−sin, cos). With the
// slant switch the box start moves by the slant of the height.
void ComputeDimTextBox(tagDVT2D corners[4], tagDVT2D point, double height, tagDVT2D direction,
                       const DimTextExtent& extent, int anchor, double slantTangent,
                       int slantSwitch);
void ComputeDimTextBoxUpright(tagDVT2D corners[4], tagDVT2D point, tagDVT2D direction,
                              const DimTextExtent& extent, int anchor);

// Measures the text with the caller's decimal switch, places its upright
// box at the point in the record's m_vTextRot and m_nAnchor and returns
// the box of the corners (also stored in `box`).
DBox MeasureDimTextBox(tagDVT2D point, int length, const std::u16string& text, const CMxFont& font,
                       DBox& box, tagDVT2D corners[4], int decimalSwitch);

// Selects the drawing font of the record into the context's device
// context and returns the font it replaced; nothing when the context has
// no device context or the font would be 32768 device units or more high.
std::optional<LogFont> CreateDimTextFont(const CKDrawContext& context, const CMxFont& font);

// Draws one run of a dimension text at the base point plus the record's
// offset (dim_draw.cpp): glyphs with their marks, or the text's frame when
// the text is too small on the screen or the display mode asks for it.
// Only the dimension's draw-mode word is read from `dim`.
void DrawDimTextRun(const CKRVDim& dim, CKDrawContext& ctx, tagDVT2D base,
                    const std::u16string& text, const CMxFont& font);
