// Width conversions of texts and dimension texts, keeping their private-use
// control characters, and the character pitch of a text for vector output.
//
//   ToFullWidthMarked   full-width text with decimals and spaces marked to
//                       be drawn small (1.25 → １ U+E087 ．２５ U+E086)
//   ToFullWidthText     the same into a new string, with its length
//   ToHalfWidthText     half-width text; tilde marks become U+FF5E
//   ToHalfWidthBuffer   the same into a caller's buffer, cut to fit
//   ToFullWidthYen      full-width text; backslashes and yen signs become U+FFE5
//   CalcTextPitch       character pitch of a text over a given width;
//                       raised and lowered runs narrow to the option value
//                       NarrowCharPercent
#pragma once

#include <cstdint>
#include <span>
#include <string>

void ToFullWidthMarked(const std::u16string& text, std::u16string& out);
int32_t ToFullWidthText(const std::u16string& text, std::u16string& out);
int32_t ToHalfWidthText(const std::u16string& text, std::u16string& out);
// ToHalfWidthText into `buffer`, NUL-terminated: at most buffer.size() − 1
// characters are stored, a surrogate pair is never split, and nothing is
// written past the buffer (an empty buffer receives nothing). Returns the
// number of characters stored.
int32_t ToHalfWidthBuffer(const std::u16string& text, std::span<char16_t> buffer);
int32_t ToFullWidthYen(const std::u16string& text, std::u16string& out);
// Replaces CR LF in `text` by U+E084 (the caller's text holds the result),
// counts the characters of indices 0 … last and gives the pitch of the
// widest line over `width`, and `height` unchanged.
int CalcTextPitch(std::u16string& text, int32_t last, double width, double height, double& pitch,
                  double& heightOut);
