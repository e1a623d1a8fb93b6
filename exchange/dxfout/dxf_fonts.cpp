// Fonts and text styles of the output: the font maps of FontName.Lst, the
// two fixed styles and the "WinFont%d" styles that dimension texts ask for.
// Ordinary texts carry their font inside each multi-line text and use
// "STANDARD".
#include "exchange/dxfout/dxf_exporter.h"

#include "entities/dimensions/dim_text_measure.h"
#include "entities/draw/face_names.h"
#include "environment/option_values.h"
#include "exchange/dxf/font_name_file.h"
#include "exchange/dxfout/dxf_writer.h"

#include <cmath>
#include <cstdio>

namespace {

// Finds or writes the text style that gives a dimension text its font. LoadFontMaps fills the maps
// between file, face and number, which GetDimTextStyle reads to describe a new style; before that
// its lookups find nothing. GetDimTextStyle first searches textStyles for a written style that
// fits and writes another only when none does. An entry's position is its style number, entry 0
// being "WinFont1", so entries may be appended but not removed or reordered.
std::u16string StyleName(size_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, "WinFont%zu", number);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

bool FullWidthDimensionText()
{
    return (Options().TextOptionWord & 1u) != 0;
}

} // namespace

int DxfExporter::LoadFontMaps()
{
    failure.clear();
    fileToFace.clear();
    faceToFile.clear();
    faceToNumber.clear();
    if (!FontNameListPresent()) {
        for (const DefaultFontName& d : kDefaultFontNames) {
            fileToFace.emplace(d.file, d.face);
            fileToFace.emplace(d.upperFile, d.face);
            faceToFile.emplace(d.face, d.file);
            faceToNumber.emplace(d.face, d.number);
        }
        return 1;
    }
    std::vector<FontNameEntry> entries;
    if (!ReadFontNameList(entries)) {
        // The maps were cleared above and stay empty on this path; failure holds the reason for
        // the 0.
        failure = kFontListUnreadable + FontNameListPath().u16string();
        return 0;
    }
    for (const FontNameEntry& e : entries) {
        fileToFace.emplace(e.stem, e.face);
        faceToFile.emplace(e.face, e.stem);
        faceToNumber.emplace(e.face, e.number);
        // A second key for the same face, so a lookup works with the stem as listed or as
        // FontNameKey forms it.
        fileToFace.emplace(FontNameKey(e.stem), e.face);
    }
    return 1;
}

int DxfExporter::WriteStandardTextStyle()
{
    tagDXFSTYLE style;
    style.name = u"STANDARD";
    style.fixedHeight = 0;
    style.widthFactor = 1.0;
    style.lastHeight = 5.0;
    style.fontFile = u"TXT.shx";
    style.bigFontFile = u"BIGFONT.shx";
    return odWriteDxfTableStyleData(style);
}

int DxfExporter::WriteDimStandardTextStyle()
{
    const DimTextSettings& text = Options().DimText;
    const int32_t fontIndex = FindOrAddFontName(text.fontFace, 0, 0);
    // Width 3 at height 5 gives 0.6, halved below to 0.3 unless full width is set. The height test
    // also prevents a division by zero.
    double width = fontIndex == 0 && text.height != 0 ? text.width / text.height : 0.8;
    if (!FullWidthDimensionText())
        width /= 2;
    tagDXFSTYLE style;
    style.name = u"DIMSTANDARD";
    style.fixedHeight = 0;
    style.widthFactor = width;
    style.lastHeight = text.height;
    style.fontFile = u"MONOTXT.shx";
    style.bigFontFile = u"EXTFONT.shx";
    return odWriteDxfTableStyleData(style);
}

std::u16string DxfExporter::GetDimTextStyle(const DxfDimTextAttributes& attributes, int kind)
{
    const std::u16string fallback = kind != 0 ? u"DIMSTANDARD" : u"STANDARD";
    if (settings.OUTTYPE == 2 || settings.OUTTYPE == 3)
        return fallback;
    const std::u16string face = DimFontFace(attributes.fontIndex);
    double w = 0.8;
    // Kinds 0 and 2 keep 0.8. Kind 1 is halved here and doubled below, so it ends at 0.8, or at
    // 1.6 with the full width option.
    if (kind != 0 && kind != 2 && !FullWidthDimensionText())
        w = 0.4;
    const double width = kind == 1 ? 2 * w : w;
    const bool bold = (attributes.flags & 1) != 0;
    const bool italic = (attributes.flags & 2) != 0;

    // Kind 10 skips the search and gets a new style each time.
    if (kind != 10)
        for (size_t i = 0; i < textStyles.size(); ++i) {
            const DxfTextStyleCacheEntry& entry = *textStyles[i];
            if (entry.faceName != face)
                continue;
            tagDXFSTYLE read;
            const int32_t found = odReadDxfTableStyleData(StyleName(i + 1), read);
            if (found == 0)
                continue;
            // Only a result of 1 needs its escapes decoded; 0 means there is no style to compare.
            if (found == 1) {
                read.fontFile = DecodeDxfEscapes(read.fontFile);
                read.bigFontFile = DecodeDxfEscapes(read.bigFontFile);
                read.trueTypeFace = DecodeDxfEscapes(read.trueTypeFace);
            }
            if (kind == 1 && std::fabs(read.widthFactor - 2 * w) > 1e-6)
                continue;
            // Bold and italic are compared only for styles with a TrueType face, as their bits lie
            // in that face's font flags.
            if (!read.trueTypeFace.empty() && (((read.fontFlags & 0x2000000) != 0) != bold ||
                                               ((read.fontFlags & 0x1000000) != 0) != italic))
                continue;
            return entry.styleName;
        }

    const std::u16string name = StyleName(textStyles.size() + 1);
    tagDXFSTYLE style;
    style.name = name;
    const auto file = faceToFile.find(face);
    style.fontFile = file != faceToFile.end() ? file->second : face;
    if (style.fontFile.find(u'.') == std::u16string::npos)
        style.fontFile += u".ttf";
    style.fixedHeight = 0;
    style.widthFactor = width;
    style.obliqueAngle = 0;
    style.lastHeight = attributes.height;
    const auto number = faceToNumber.find(face);
    // A face with a known number is written by TrueType name instead of font file. The name ends
    // at the first dot, and a name without one is taken whole.
    if (number != faceToNumber.end()) {
        const std::u16string fileName = file != faceToFile.end() ? file->second : face;
        style.fontFile.clear();
        style.trueTypeFace = fileName.substr(0, fileName.find(u'.'));
        style.fontFlags = number->second;
    }
    if (bold)
        style.fontFlags += 0x2000000;
    if (italic)
        style.fontFlags += 0x1000000;
    // A refused style is not cached, so its number is used again by the next attempt.
    if (!odWriteDxfTableStyleData(style))
        return fallback;
    textStyles.push_back(std::make_unique<DxfTextStyleCacheEntry>(
        DxfTextStyleCacheEntry{face, attributes.height, w, name}));
    return name;
}
