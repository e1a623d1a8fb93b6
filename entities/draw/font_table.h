// Text fonts: the process-wide table that text entities refer to by index,
// and the per-file tables of the vector section.
//
// An entry is the tail of a platform font record from its orientation on:
// 80 bytes, the face name in 32 UTF-16 units. Files before the Unicode
// stamp store 48-byte entries with the face name in code page 932.
//
//   FindOrAddFont        index of a font in GlobalFontTable, appended if new
//   MakeLogFont          the font record of a table entry for a height and
//                        a baseline direction
//   FindOrAddFontEntry   the same for an entry of another table
//   WriteFontTable       count and entries for a stamp
//   ReadFontTable        and back; bounded by what remains of the stream
#pragma once

#include <cstdint>
#include <vector>

#include "platform/font.h"

class ByteStream;

struct FontTableEntry {
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    char16_t faceName[32] = {};
};
static_assert(sizeof(FontTableEntry) == 80);

struct FontTable {
    std::vector<FontTableEntry> entries;
    int32_t Count() const { return static_cast<int32_t>(entries.size()); }
};

extern FontTable GlobalFontTable;

// The font new texts take; the text dialogs and operations replace it.
// Initially "ＭＳ ゴシック", weight 400, escapement 450, charset 1, output
// precision 7.
extern LogFont CurrentTextFont;

FontTableEntry FontEntryOf(const LogFont& font);

// Equal face names and equal first 48 bytes.
bool FontEntriesMatch(const FontTableEntry& a, const FontTableEntry& b);
int32_t FindOrAddFont(const LogFont& font);
// Height h (device units, at least 1) and the baseline direction (dx, dy)
// on the y-down sheet; an index outside GlobalFontTable takes the face,
// weight and flags of CurrentTextFont, with that height and direction.
int MakeLogFont(int32_t index, int32_t height, double dx, double dy, LogFont& out);
// Index in `table` of entry `index` of `source`, appended when absent (a
// face starting with a byte ≥ 0x80 or '@' then gets the Shift-JIS charset);
// -1 when `index` is not an entry of `source`.
int32_t FindOrAddFontEntry(FontTable& table, int32_t index, const FontTable& source);
[[nodiscard]] int WriteFontTable(const FontTable& table, ByteStream& file, uint32_t stamp);
// 0 when the count is negative or the entries are cut short; the table is
// then unchanged.
[[nodiscard]] int ReadFontTable(FontTable& table, ByteStream& file, uint32_t stamp);
