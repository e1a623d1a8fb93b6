// Fonts and text styles of the output: the font maps of FontName.Lst, the
// two fixed styles and the "WinFont%d" styles that dimension texts ask for.
// Ordinary texts carry their font inside each multi-line text and use
// "STANDARD".
#include "exchange/dxfout/dxf_exporter.h"

#include "entities/dimensions/dim_text_measure.h"
#include "entities/draw/face_names.h"
#include "environment/option_values.h"
#include "environment/text_files.h"
#include "exchange/dxfout/dxf_writer.h"
#include "platform/profile.h"

#include <cmath>
#include <cstdio>
#include <system_error>

namespace {

std::u16string StyleName(size_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, "WinFont%zu", number);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The leading integer of a field, as the list's third field is read: blanks
// and a sign before the digits, anything after them ignored.
int32_t LeadingInteger(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (value < 0x7FFFFFFF)
            value = value * 10 + (text[i] - u'0');
    if (value > 0x7FFFFFFF)
        value = 0x7FFFFFFF;
    return static_cast<int32_t>(negative ? -value : value);
}

std::u16string UpperWithoutSpaces(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c == u' ')
            continue;
        out.push_back(c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c);
    }
    return out;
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
    const std::filesystem::path path = settingsFolder() / "FontName.Lst";
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        const struct {
            const char16_t* file;
            const char16_t* upper;
            const char16_t* face;
            int32_t number;
        } defaults[] = {
            {u"MS Mincho.ttf", u"MSMINCHO.TTF", u"ＭＳ 明朝", 0x8011},
            {u"MS PMincho.ttf", u"MSPMINCHO.TTF", u"ＭＳ Ｐ明朝", 0x8012},
            {u"MS Gothic.ttf", u"MSGOTHIC.TTF", u"ＭＳ ゴシック", 0x8031},
            {u"MS PGothic.ttf", u"MSPGOTHIC.TTF", u"ＭＳ Ｐゴシック", 0x8032},
        };
        for (const auto& d : defaults) {
            fileToFace.emplace(d.file, d.face);
            fileToFace.emplace(d.upper, d.face);
            faceToFile.emplace(d.face, d.file);
            faceToNumber.emplace(d.face, d.number);
        }
        return 1;
    }
    // A list of some thousand fonts is a few hundred kilobytes; a larger
    // file is not one.
    const uintmax_t size = std::filesystem::file_size(path, ec);
    std::vector<std::u16string> lines;
    if (ec || size > kMaxFontListBytes || !ReadUnicodeLines(path, lines) || lines.empty()) {
        failure = kFontListUnreadable + path.u16string();
        return 0;
    }
    for (const std::u16string& line : lines) {
        const size_t first = line.find(u',');
        if (first == std::u16string::npos)
            continue;
        std::u16string file = line.substr(0, first);
        file = file.substr(0, file.find(u'.'));
        const size_t second = line.find(u',', first + 1);
        const std::u16string face = line.substr(
            first + 1, second == std::u16string::npos ? std::u16string::npos : second - first - 1);
        const int32_t number =
            second == std::u16string::npos ? 0 : LeadingInteger(line.substr(second + 1));
        fileToFace.emplace(file, face);
        faceToFile.emplace(face, file);
        faceToNumber.emplace(face, number);
        fileToFace.emplace(UpperWithoutSpaces(file), face);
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
    if (kind != 0 && kind != 2 && !FullWidthDimensionText())
        w = 0.4;
    const double width = kind == 1 ? 2 * w : w;
    const bool bold = (attributes.flags & 1) != 0;
    const bool italic = (attributes.flags & 2) != 0;

    if (kind != 10)
        for (size_t i = 0; i < textStyles.size(); ++i) {
            const DxfTextStyleCacheEntry& entry = *textStyles[i];
            if (entry.faceName != face)
                continue;
            tagDXFSTYLE read;
            const int32_t found = odReadDxfTableStyleData(StyleName(i + 1), read);
            if (found == 0)
                continue;
            if (found == 1) {
                read.fontFile = DecodeDxfEscapes(read.fontFile);
                read.bigFontFile = DecodeDxfEscapes(read.bigFontFile);
                read.trueTypeFace = DecodeDxfEscapes(read.trueTypeFace);
            }
            if (kind == 1 && std::fabs(read.widthFactor - 2 * w) > 1e-6)
                continue;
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
    if (!odWriteDxfTableStyleData(style))
        return fallback;
    textStyles.push_back(std::make_unique<DxfTextStyleCacheEntry>(
        DxfTextStyleCacheEntry{face, attributes.height, w, name}));
    return name;
}
