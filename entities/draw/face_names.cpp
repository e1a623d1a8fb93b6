/*
 * Gathers face names into one global list, either from the font enumeration or one at a time on
 * lookup. Names and flags grow together and nothing here removes or reorders them, so an index
 * handed out keeps addressing the same name in both vectors.
 */
#include "entities/draw/face_names.h"

#include <algorithm>

FaceNameList FontNameList;

namespace {

// Case folding of the Latin letters, full-width ones included, which is
// what face names differ in.
char16_t Fold(char16_t c)
{
    // In both ranges the small letter lies 32 above its capital: A, 0x41, becomes a, 0x61.
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 32);
    if (c >= u'Ａ' && c <= u'Ｚ')
        return static_cast<char16_t>(c + 32);
    return c;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

} // namespace

int CollectTrueTypeFontName(const LogFont& font, const TextMetrics&, uint32_t fontType,
                            int32_t& counter)
{
    if (fontType & kTrueTypeFontType) {
        FontNameList.flags.push_back(1);
        FontNameList.names.emplace_back(font.face());
        ++counter;
    }
    return 1;
}

int32_t FindOrAddFontName(std::u16string_view name, int add, uint8_t flag)
{
    // A name already listed keeps its old flag; the argument counts just for a new one.
    for (size_t i = 0; i < FontNameList.names.size(); ++i)
        if (EqualNoCase(FontNameList.names[i], name))
            return static_cast<int32_t>(i);
    if (!add)
        return 0;
    FontNameList.flags.push_back(flag);
    FontNameList.names.emplace_back(name);
    return static_cast<int32_t>(FontNameList.names.size() - 1);
}
