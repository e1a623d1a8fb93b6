// Text marker codes as MTEXT formatting; see exchange/dxf/dxf_text_codes.h.
//
// The composer reads the text once, keeping the open group (none,
// subscript, centre or stack), a pending stack separator, the over- and
// underline flags and whether a reduced decimal group is open. A decimal
// group only opens while no other group is, and every character but a
// digit, a separator or a line break closes it first, so the two never
// nest. Whatever is still open at the end is closed there.
#include "exchange/dxfout/dxf_exporter.h"

#include <cstdio>

#include "entities/dimensions/dim_value.h"
#include "environment/option_values.h"
#include "exchange/dxf/dxf_text_codes.h"
#include "platform/c_numbers.h"

using namespace dxf_text;

namespace {

enum class Group { None, Subscript, Centre, Stack };

// Separators that start the decimal part when they stand between digits.
bool IsDecimalSeparator(char16_t c)
{
    return c == u' ' || c == u'.' || c == 0x3000 || c == 0xFF0E;
}

// "\H0.50x;": a height relative to the text's, from a percentage.
std::u16string HeightCode(unsigned percent)
{
    char buffer[32];
    snprintfC(buffer, sizeof buffer, "\\H%.02fx;", percent / 100.0);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

bool EndsWith(const std::u16string& s, char16_t c)
{
    return !s.empty() && s.back() == c;
}

} // namespace

std::u16string DxfExporter::ComposeMText(std::u16string source, const std::u16string& valueText,
                                         bool reduceDecimals)
{
    const uint32_t ratios = Options().RatioWord;
    const unsigned decimalPercent = ratios & 0xFF;
    const std::u16string smallCode = HeightCode((ratios >> 8) & 0xFF);
    const std::u16string decimalCode = HeightCode(decimalPercent);
    const bool reduce = reduceDecimals && decimalPercent < 100;

    const std::u16string text = ReorderToleranceStack(source);
    std::u16string out;
    Group group = Group::None;
    bool separatorPending = false, overline = false, underline = false, decimalOpen = false;

    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool hasPrev = i > 0, hasNext = i + 1 < text.size();
        const bool betweenDigits =
            hasPrev && hasNext && IsDecimalDigit(text[i - 1]) && IsDecimalDigit(text[i + 1]);

        if (reduce && group == Group::None) {
            if (IsDecimalSeparator(c) && (betweenDigits || decimalOpen)) {
                // A separator inside a decimal group stays in it unless it
                // stands between digits, where it opens a group of its own.
                if (betweenDigits) {
                    // Groups never nest: a further separator between
                    // digits closes the open one first.
                    if (decimalOpen)
                        out += u'}';
                    out += u'{';
                    out += decimalCode;
                    out += u"\\A0;";
                    decimalOpen = true;
                }
                out += c;
                continue;
            }
            if (decimalOpen && !IsDecimalDigit(c) && c != kCR && c != kLF && c != kLineBreak) {
                out += u'}';
                decimalOpen = false;
            }
        }

        switch (c) {
        case kGlyphNarrow:
            out += u"{\\W0.95;";
            out += c;
            out += u'}';
            break;
        case kGlyphWide:
            out += u"{\\W1.1;";
            out += c;
            out += u'}';
            break;
        case kCR:
        case kLF:
            // CR LF, LF CR, CR CR and LF LF each make one break.
            if (hasNext && (text[i + 1] == kCR || text[i + 1] == kLF))
                ++i;
            if (group != Group::None) {
                if (separatorPending || group == Group::Stack) {
                    out += u';';
                    separatorPending = false;
                }
                out += u'}';
                group = Group::None;
            }
            out += u"\\P";
            break;
        case kSuperscript:
            if (group == Group::None) {
                out += u'{';
                out += smallCode;
                out += u"\\A2\\S";
                separatorPending = false;
            } else if (group != Group::Stack) {
                if (separatorPending) {
                    out += u'^';
                } else {
                    out += u"}{";
                    out += smallCode;
                    out += u"\\A2\\S";
                }
            }
            group = Group::Stack;
            break;
        case kSubscript:
            if (group == Group::None) {
                out += u'{';
                out += smallCode;
                out += u"\\A0;";
            } else if (group != Group::Subscript) {
                if (separatorPending) {
                    out += u"^ ";
                } else {
                    out += u";}{";
                    out += smallCode;
                    out += u"\\A0;";
                }
            }
            group = Group::Subscript;
            break;
        case kCentre:
            out += u'{';
            out += smallCode;
            out += u"\\A1;";
            group = Group::Centre;
            break;
        case kOverstrike:
            if (group == Group::Stack) {
                separatorPending = true;
                // The marker that follows writes the separator itself; an
                // embedded zero ends the text as the writer sees it.
                const char16_t next = hasNext ? text[i + 1] : char16_t{1};
                if (next != kSuperscript && next != kSubscript && next != kLF && next != kCR &&
                    next != 0)
                    out += u'^';
            }
            break;
        case kNormal:
        case kNormalReduced:
            if (group != Group::None) {
                if (separatorPending) {
                    out += u';';
                    separatorPending = false;
                } else if (group == Group::Stack && !EndsWith(out, u';')) {
                    out += u';';
                }
                out += u'}';
                group = Group::None;
            }
            break;
        case kLineBreak: out += u"\\P"; break;
        case kOverline:
            if (underline)
                out += u"\\l";
            underline = false;
            overline = true;
            out += u"\\O";
            break;
        case kUnderline:
            if (overline)
                out += u"\\o";
            overline = false;
            underline = true;
            out += u"\\L";
            break;
        case kMarkDecorationEnd:
            if (overline)
                out += u"\\o";
            if (underline)
                out += u"\\l";
            overline = underline = false;
            break;
        case kMarkPlaceholder: out += valueText.empty() ? std::u16string(u"<>") : valueText; break;
        case kMarkReducedStart:
        case kMarkArcLength:
        case kExact: break;
        default: out += c; break;
        }
    }

    if (separatorPending || (group == Group::Stack && !EndsWith(out, u';')))
        out += u';';
    if (decimalOpen)
        out += u'}';
    if (group != Group::None)
        out += u'}';
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, u"\\P") == 0)
        out += u"\\~";
    return out;
}
