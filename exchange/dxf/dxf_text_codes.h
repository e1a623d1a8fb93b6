// Text marker codes and their MTEXT inline formatting, which the DXF/DWG
// output writes for texts and dimension texts and the input reads back.
//
//   DxfExporter::ComposeMText   the output's whole conversion
//                               (exchange/dxfout/dxf_exporter.h)
//   dxf_text                    the marker codes by name
//   ReorderToleranceStack       lower-over-upper tolerances to upper first
//   FindTextControlChar         the first control character in a range
//   IsTextControlChar           U+E082 … U+E090 but U+E08D, CR and LF
//
// The marker codes are private-use characters U+E080 … U+E090 that the
// text dialogs insert. In MTEXT:
//   U+E080, U+E081   the glyph narrowed or widened: {\W0.95;…}, {\W1.1;…}
//   U+E082           superscript: opens a stack group {\H…x;\A2\S upper^ lower;}
//   U+E083           subscript: opens a group {\H…x;\A0;…}
//   U+E090           centred small text: opens a group {\H…x;\A1;…}
//   U+E085           overstrike: the stack's "^" separator
//   U+E086, U+E088   back to normal: close the open group
//   U+E084, CR, LF   \P (CR LF and LF LF make one); CR and LF also close
//                    the open group
//   U+E089, U+E08A   \O, \L; U+E08C ends them with \o, \l
//   U+E08B           the value text, or "<>" for the writer to fill in
//   U+E087, U+E08E,  dropped; U+E08D and every other character stay as
//   U+E08F           they are
// Small groups are the options' stack ratio high. With decimal reduction
// (text entities) the digits after a separator between digits go in a
// group {\H…x;\A0;…} at the options' decimal-part ratio, none at 100 % or
// more. Backslashes and braces of the source text pass unescaped; the
// writer library escapes only what code page 932 cannot hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The marker codes the conversion knows by name; the measured-value
// placeholder and the others the dimension texts share are in
// entities/dimensions/dim_value.h.
namespace dxf_text {
inline constexpr char16_t kCR = u'\r', kLF = u'\n';
inline constexpr char16_t kGlyphNarrow = 0xE080, kGlyphWide = 0xE081;
inline constexpr char16_t kSuperscript = 0xE082, kSubscript = 0xE083, kLineBreak = 0xE084,
                          kOverstrike = 0xE085, kNormal = 0xE086, kNormalReduced = 0xE088;
inline constexpr char16_t kOverline = 0xE089, kUnderline = 0xE08A, kExact = 0xE08F,
                          kCentre = 0xE090;
} // namespace dxf_text

// U+E082 … U+E090 except the glyph U+E08D, carriage return and line feed.
bool IsTextControlChar(char16_t c);

// The index of the first control character from `first` to `last`
// inclusive, or 0 when there is none; an index equal to the text's length
// stands for the terminating zero, which is none, and indexes beyond it are
// not read.
size_t FindTextControlChar(std::u16string_view text, size_t first, size_t last);

// Every subscript, lower part, overstrike, superscript, upper part sequence
// (the order the dialog enters a tolerance in) rewritten as superscript,
// upper part, overstrike, subscript, lower part, which is the order MTEXT
// stacks in. Whatever lies between the overstrike and the superscript is
// dropped; a sequence with another control character inside it ends the
// rewriting and the rest is copied as it is.
std::u16string ReorderToleranceStack(std::u16string_view text);
