// The font-name map of the DXF input; see font_name_list.h.
#include "operations/dxfin/font_name_list.h"

#include <vector>

#include "exchange/dxf/font_name_file.h"

namespace {

// The map is built on first use; callers elsewhere get it as const, so LoadFontNameList alone
// changes it.
FontNames& Names()
{
    static FontNames names;
    return names;
}

} // namespace

const FontNames& FontNameMap()
{
    return Names();
}

std::optional<std::u16string> FindFontFace(const std::u16string& key)
{
    // The match is exact, letter case and spaces included, so only spellings that LoadFontNameList
    // entered are found.
    const auto found = Names().find(key);
    if (found == Names().end())
        return std::nullopt;
    // The face is copied out, so a later reload of the map cannot invalidate it.
    return found->second;
}

bool LoadFontNameList()
{
    FontNames& names = Names();
    names.clear();
    if (!FontNameListPresent()) {
        for (const DefaultFontName& d : kDefaultFontNames) {
            names.emplace(d.file, d.face);
            names.emplace(d.upperFile, d.face);
        }
        return true;
    }
    std::vector<FontNameEntry> entries;
    if (!ReadFontNameList(entries))
        return false;
    for (const FontNameEntry& e : entries) {
        names.emplace(e.stem, e.face);
        names.emplace(FontNameKey(e.stem), e.face);
    }
    return true;
}
