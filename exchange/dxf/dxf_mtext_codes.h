// DXF text codes read back into the program's text markers: the input side
// of dxf_text_codes.h.
//
//   ConvertMtextCodes    MTEXT formatting codes to marker codes, with the
//                        first font code, bold, italic and width factor
//   DecodePercentCodes   the "%%" codes of DXF texts to characters
//   FullWidthOfCode      the full-width character "%%nnn" stands for
//
// ConvertMtextCodes walks the text once, keeping the brace depth, the
// over- and underline each depth opened, the one raised, lowered, centred
// or stacked part that may be open and whether a stack is being read
// (from "\S" to its ";"). The number right after a "±" is read as a
// stack's: its decimal comma becomes a point; what follows it is text. Formatting codes it has no marker for
// (height, colour, tracking, oblique, paragraph, strike-through ...) are
// dropped with their argument, and an argument is only what its code
// takes: a name up to ';' (font, paragraph), one character (alignment), a
// whole number (colours) or a real with an optional "x" (height, width,
// tracking, oblique), whose ';' may be left out. Codes without an argument
// (\K \k \L \l \O \o \P \N \X \~) take none; "\N" (new column) is a line
// break. A backslash before a letter that is no code stands for itself, so
// nothing after it is lost. Every code is read only as far as the text
// goes: a code cut short by the end of the text ends there.
//
// DecodePercentCodes turns "%%d", "%%c", "%%p", "%%%", "%%o", "%%u" and
// "%%nnn" into the degree sign, φ, ±, a full-width percent sign, the
// over- and underline markers and full-width characters; an unknown code is
// dropped with what belongs to it (up to three digits), never with the
// character after it.
#pragma once

#include <string>
#include <string_view>

struct MtextConversion {
    std::u16string text;     // with marker codes, "%%" codes decoded
    std::u16string fontName; // of the first font code ("\F" or "\f")
    bool hasFont = false;    // a font code came before any text
    bool bold = false;       // its option b1
    bool italic = false;     // its option i1
    double widthFactor = 0;  // the first "\W" before any text, else the start value
};

// `widthFactor` is the value the result starts from (the record's width).
MtextConversion ConvertMtextCodes(std::u16string_view text, double widthFactor);

std::u16string DecodePercentCodes(std::u16string_view text);

// The full-width character of an ASCII code 32 … 126 as "%%nnn" gives it
// (U+3000 for the space, the full-width forms with the quotes, backslash
// and tilde of code page 932); 0 outside that range.
char16_t FullWidthOfCode(int code);
