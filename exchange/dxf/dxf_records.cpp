/*
 * Fills DXF records in place and cleans or decodes their texts into new strings. The decoder scans
 * left to right, reads hexadecimal digits through helpers that report failure as -1, and turns
 * two-byte escapes into text by way of a code page. The functions share no state.
 */
#include "exchange/dxf/dxf_records.h"

#include "platform/text.h"

#include <string_view>

int32_t HatchEdgeKind(const tagDXFHATCHEDGE& edge)
{
    // Indexed by the variant's active alternative, so the entries must keep the order of
    // tagDXFHATCHEDGE: a polyline, index 4, gives 99.
    static constexpr int32_t kinds[] = {1, 2, 3, 4, 99};
    return kinds[edge.index()];
}

void SetLineType(tagDXFLTYPE& record, const std::u16string& name, const std::u16string& description,
                 int count)
{
    record.flags = 0;
    record.alignment = 65;
    record.patternLength = 0;
    // Replaces dashes left from an earlier use of the record; a negative count gives none instead
    // of wrapping to a huge size_t.
    record.dashes.assign(count > 0 ? size_t(count) : 0, 0.0);
    record.name = name;
    record.description = description;
}

void AddLineEdge(tagDXFHATCHLOOP& loop, double x1, double y1, double x2, double y2)
{
    loop.edges.push_back(tagDXFLINEEDGE{x1, y1, x2, y2});
}

// Colour and text2 are not touched, so a reused record keeps its old values there.
void SetInsert(tagDXFINSERT& record, const std::u16string& blockName, double x, double y)
{
    record.blockName = blockName;
    record.insertion = {x, y, 0};
    record.scale = {1.0, 1.0, 1.0};
    record.rotation = 0;
    record.lineType = u"BYLAYER";
    record.layer.clear();
    record.styleCode = -255;
    record.text1.clear();
}

namespace {

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// The four hexadecimal digits at `at`, or -1.
int Hex4(const std::u16string& text, size_t at)
{
    if (at + 4 > text.size())
        return -1;
    int value = 0;
    for (size_t i = 0; i < 4; ++i) {
        int d = HexDigit(text[at + i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

int EscapeCodePage(char16_t digit)
{
    switch (digit) {
    case u'1': return 932;
    case u'2': return 950;
    case u'3': return 949;
    case u'4': return 1361;
    case u'5': return 936;
    default: return 932; // the system's code page
    }
}

} // namespace

std::u16string DxfSymbolName(const std::u16string& name)
{
    auto blank = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000';
    };
    // Cut before the replacement below, so a trailing tab vanishes rather than becoming '_': "A/B"
    // plus a tab gives "A_B".
    size_t end = name.size();
    while (end > 0 && blank(name[end - 1]))
        --end;
    std::u16string out = name.substr(0, end);
    // A symbol name may not hold these: readers reject the table entry, and
    // a backslash would read as the start of a "\U+" escape.
    for (char16_t& c : out)
        if (c < 0x20 || c == 0x7F ||
            std::u16string_view(u"<>/\\\":;?*|,=`").find(c) != std::u16string_view::npos)
            c = u'_';
    return out;
}

std::u16string DecodeDxfEscapes(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        // Seven characters is the length of the "\U+" form and covers the reads up to i + 3; the
        // "\M+" form needs eight, which Hex4 checks by returning -1.
        if (c == u'\\' && text.size() - i >= 7 && text[i + 2] == u'+') {
            char16_t kind = text[i + 1];
            if (kind == u'U' || kind == u'u') {
                int code = Hex4(text, i + 3);
                if (code >= 0) {
                    // One UTF-16 unit per escape, so a surrogate pair comes from two escapes in a
                    // row.
                    out.push_back(char16_t(code));
                    i += 7;
                    continue;
                }
            } else if (kind == u'M' || kind == u'm') {
                int code = Hex4(text, i + 4);
                std::u16string decoded;
                if (code >= 0) {
                    // High byte first: "\M+182A0" gives the bytes 82 and A0, read in code page
                    // 932.
                    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
                    int page = EscapeCodePage(text[i + 3]);
                    if (codePageToUtf16(page, std::string_view(bytes, 2), decoded) &&
                        !decoded.empty()) {
                        out += decoded;
                        i += 8;
                        continue;
                    }
                }
            }
        }
        // An escape that fails to decode also ends here: its backslash is copied and the scan goes
        // on with the next character.
        out.push_back(c);
        ++i;
    }
    return out;
}
