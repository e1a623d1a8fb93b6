// The face-name list: the font face names the font pickers offer and the
// text and dimension settings refer to by index, each with a flag byte (1
// for names found by the font enumeration; callers that add a name give
// their own).
//
//   CollectTrueTypeFontName   the font-family enumeration's callback
//   FindOrAddFontName         index of a name, compared without case
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"

struct FaceNameList {
    std::vector<std::u16string> names;
    std::vector<uint8_t> flags; // one per name, in the same order
};
extern FaceNameList FontNameList;

// The font-type bit of scalable (TrueType) families.
constexpr uint32_t kTrueTypeFontType = 4;

// Appends a TrueType family's face with flag 1 and counts it; other fonts
// are skipped. Always 1, so that the enumeration goes on.
int CollectTrueTypeFontName(const LogFont& font, const TextMetrics& metrics, uint32_t fontType,
                            int32_t& counter);

// The first name equal to `name` without regard to case. None found: with
// `add` the name and its flag are appended and the new index returned;
// without, 0 (also the first name's index).
int32_t FindOrAddFontName(std::u16string_view name, int add, uint8_t flag);
