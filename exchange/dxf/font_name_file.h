// FontName.Lst, the font-name list the DXF output and input share: which
// Windows face a font file stands for, and its font number.
//
//   FontNameListPath     where the list is: the settings folder's FontName.Lst
//   FontNameListPresent  whether the settings folder holds the list (a
//                        folder of that name is no list)
//   ReadFontNameList     the entries of its lines
//   kDefaultFontNames    the four fonts that stand in for a missing list
//   FontNameKey          a stem upper-cased without its spaces, the second
//                        key each entry is found by
//
// The list is UTF-16LE with the mark FF FE (environment/text_files.h reads
// it), one entry a line: font file, face name and number, comma-separated.
// A line without a comma is no entry; the stem is the file name up to its
// first "."; the number is the leading integer of the third field (0
// without one). A list of some thousand fonts is a few hundred kilobytes:
// a file larger than kMaxFontNameListBytes is not one and is not read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct FontNameEntry {
    std::u16string stem;
    std::u16string face;
    int32_t number = 0;
};

struct DefaultFontName {
    const char16_t* file;
    const char16_t* upperFile;
    const char16_t* face;
    int32_t number;
};

inline constexpr DefaultFontName kDefaultFontNames[] = {
    {u"MS Mincho.ttf", u"MSMINCHO.TTF", u"ＭＳ 明朝", 0x8011},
    {u"MS PMincho.ttf", u"MSPMINCHO.TTF", u"ＭＳ Ｐ明朝", 0x8012},
    {u"MS Gothic.ttf", u"MSGOTHIC.TTF", u"ＭＳ ゴシック", 0x8031},
    {u"MS PGothic.ttf", u"MSPGOTHIC.TTF", u"ＭＳ Ｐゴシック", 0x8032},
};

inline constexpr uintmax_t kMaxFontNameListBytes = uintmax_t(1) << 20;

std::filesystem::path FontNameListPath();
bool FontNameListPresent();

// False when the list cannot be read, is too large or has no line.
[[nodiscard]] bool ReadFontNameList(std::vector<FontNameEntry>& entries);

std::u16string FontNameKey(const std::u16string& stem);
