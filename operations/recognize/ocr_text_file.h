// The text file the outside recognizer writes, read back as the text of a
// text entity.
//
//   DecodeOcrText    the bytes of the file as the text: UTF-8 decoded to
//                    UTF-16, lines broken by CR LF
//   ReadOcrTextFile  the same for a file; empty when it cannot be read
//
// The recognizer promises UTF-8, but its output is outside input: every
// byte is checked. A sequence that is not UTF-8 (a stray continuation
// byte, a lead byte whose sequence is cut short or broken, an overlong
// form, a surrogate, a value past U+10FFFF) gives one U+FFFD for each
// maximal part of a sequence, as Unicode's "best practice" decoders do,
// and decoding goes on at the byte that broke it. Nothing is read past
// the end of the bytes.
//
// Then the text is shaped for a drawing: a form feed (the recognizer's
// page end) is dropped; characters outside the basic plane are dropped,
// as a text entity's fonts cannot show them; a line ends at LF, CR or
// CR LF; lines that are empty or hold only blanks (space, tab, U+3000)
// disappear; the kept lines are joined by CR LF; trailing blanks and line
// breaks of the whole text are cut.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

std::u16string DecodeOcrText(std::string_view bytes);
std::u16string ReadOcrTextFile(const std::filesystem::path& path);
