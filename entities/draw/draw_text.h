// Text drawing and measuring.
//
//   SplitTextRuns      the text as runs with their attribute flags
//   DrawTextFitted     a text at a device point along a direction
//   MeasureTextRuns    its size in device units
//   IsPointInTriangle  the text hit test's box check
//
// A run is a string whose first unit holds its flags (bits 0 and 8 always
// set, so the unit is never 0) followed by its characters. Private-use
// controls in the text switch the flags:
//   U+E082 superscript, U+E083 subscript, U+E084 line break, U+E085 stacked
//   (the next runs start where the previous one started), U+E086 all three
//   off, U+E087/E088 raised small text on/off, U+E089 overline,
//   U+E08A underline, U+E08C both off; U+E08B and U+E08E … E090 are
//   consumed. LF ends a line, CR is dropped.
// Lines are one text height apart, the last line's bottom-left at the
// anchor; runs are placed by their measured widths, never stretched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "geometry/dvt2d.h"
#include "platform/dc.h"

namespace TextRunFlag {
constexpr char16_t Base = 0x101;
constexpr char16_t NewLine = 0x8;
constexpr char16_t Stacked = 0x20;
constexpr char16_t RaisedSmall = 0x40;
constexpr char16_t Superscript = 0x200;
constexpr char16_t Subscript = 0x400;
constexpr char16_t Overline = 0x1000;
constexpr char16_t Underline = 0x2000;
} // namespace TextRunFlag

// 0 for an empty text or one without runs, else the line breaks + 1.
int SplitTextRuns(std::u16string_view text, std::vector<std::u16string>& runs);

// `font` is the text's font for `height` device units (character height
// −max(height, 1), escapement along `dir`); it is selected for the call
// and the previous font, alignment and background mode come back after.
// Returns the line count; nothing is drawn for 0.
int DrawTextFitted(DeviceContext& dc, std::u16string_view text, DcPoint anchor, tagDVT2D dir,
                   const LogFont& font, int32_t height);

// Width and height in device units of the text in `font`; the line count.
int MeasureTextRuns(DeviceContext& dc, std::u16string_view text, const LogFont& font, DcSize& size);

// 1 when P lies inside or on the triangle ABC.
int IsPointInTriangle(tagDVT2D a, tagDVT2D b, tagDVT2D c, tagDVT2D p);
