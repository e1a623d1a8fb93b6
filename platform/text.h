// Text in the program is UTF-16 (`std::u16string`); files and outside
// programs use UTF-8 or code page 932. Conversions report failure instead of
// dropping characters silently: with Unconvertible::Fail a character that
// has no form in the target fails the call; with Unconvertible::Replace it
// becomes '?' (U+FFFD when decoding) and `replaced` is set.
#pragma once

#include <string>
#include <string_view>

enum class Unconvertible { Fail, Replace };

[[nodiscard]] bool utf8ToUtf16(std::string_view in, std::u16string& out,
                               Unconvertible mode = Unconvertible::Fail, bool* replaced = nullptr);
[[nodiscard]] bool utf16ToUtf8(std::u16string_view in, std::string& out,
                               Unconvertible mode = Unconvertible::Fail, bool* replaced = nullptr);
[[nodiscard]] bool cp932ToUtf16(std::string_view in, std::u16string& out,
                                Unconvertible mode = Unconvertible::Fail, bool* replaced = nullptr);
[[nodiscard]] bool utf16ToCp932(std::u16string_view in, std::string& out,
                                Unconvertible mode = Unconvertible::Fail, bool* replaced = nullptr);
// Text in a Windows code page: the East Asian 932, 936, 949, 950 and 1361
// (Johab), the single-byte ANSI pages 874 and 1250 … 1258, the DOS pages
// 437, 737, 775, 850, 852, 855, 857, 860 … 866 and 869, Mac Roman (10000)
// and ISO 8859-1 … 9 (28591 … 28599); false for any other code page or for
// bytes it cannot read (a byte a page leaves undefined).
[[nodiscard]] bool codePageToUtf16(int codePage, std::string_view in, std::u16string& out);

// Convenience forms for text known to be valid (literals, our own UTF-16):
// invalid input is replaced rather than reported.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view text);
