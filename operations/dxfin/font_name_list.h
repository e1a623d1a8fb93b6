// The font-name map of the DXF input: font file stems to the faces that
// texts of those fonts are drawn with.
//
//   LoadFontNameList   (re)fills the map from FontName.Lst in the settings
//                      folder, or with the defaults when there is none
//   FontNameMap        the map, process-wide
//   FindFontFace       a key's face, or none
//
// Each entry of FontName.Lst (exchange/dxf/font_name_file.h) adds its stem
// and the stem upper-cased without spaces; a key keeps the first face it
// was given. The defaults are keyed by whole file names ("MSGOTHIC.TTF"),
// so a bare stem finds nothing in them. User-interface thread only.
#pragma once

#include <map>
#include <optional>
#include <string>

using FontNames = std::map<std::u16string, std::u16string>;

const FontNames& FontNameMap();

// False when FontName.Lst exists but cannot be read or holds no line; the
// map is then empty.
[[nodiscard]] bool LoadFontNameList();

std::optional<std::u16string> FindFontFace(const std::u16string& key);
