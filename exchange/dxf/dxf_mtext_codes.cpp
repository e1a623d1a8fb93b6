// MTEXT formatting codes and "%%" codes to marker codes; see
// dxf_mtext_codes.h.
#include "exchange/dxf/dxf_mtext_codes.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "exchange/dxf/dxf_text_codes.h"
#include "platform/c_numbers.h"

using namespace dxf_text;

namespace {

constexpr char16_t kDecorationOff = 0xE08C;
constexpr char16_t kDegree = 0x00B0, kPlusMinus = 0x00B1, kPhi = 0x03C6;
constexpr char16_t kEmptySet = 0x2205, kEth = 0x00F0, kIdeographicSpace = 0x3000;
constexpr char16_t kFullWidthPercent = 0xFF05;

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// What follows a code letter: a name or list up to ';' (font, paragraph),
// one character (alignment), a whole number (colours) or a real with an
// optional "x" (height, width, tracking, oblique). A value's ';' may be
// left out; the text after the value is text.
enum class Argument { Unknown, Named, Character, Whole, Real };

Argument ArgumentKind(char16_t code)
{
    switch (code) {
    case u'F':
    case u'f':
    case u'p': return Argument::Named;
    case u'A': return Argument::Character;
    case u'C':
    case u'c': return Argument::Whole;
    case u'H':
    case u'W':
    case u'T':
    case u'Q': return Argument::Real;
    default: return Argument::Unknown;
    }
}

// A digit as values are written: ASCII or full width.
bool IsValueDigit(char16_t c)
{
    return IsAsciiDigit(c) || (c >= 0xFF10 && c <= 0xFF19);
}

// Where the argument from `from` ends: the ';' of a named one (npos when
// the text ends first), else the first character past the value, which is
// its ';' when it has one.
size_t ArgumentEnd(std::u16string_view s, size_t from, Argument kind)
{
    const size_t n = s.size();
    if (from >= n)
        return std::u16string_view::npos;
    switch (kind) {
    case Argument::Named: return s.find(u';', from);
    case Argument::Character: return from + 1;
    case Argument::Whole: {
        size_t j = from;
        while (j < n && IsAsciiDigit(s[j]))
            ++j;
        return j;
    }
    default: break;
    }
    // [+-] digits [. digits] [e [+-] digits] [x], full-width forms alike.
    auto is = [&](size_t j, char16_t ascii) {
        return j < n && (s[j] == ascii || s[j] == char16_t(ascii + 0xFEE0));
    };
    size_t j = from;
    if (is(j, u'+') || is(j, u'-'))
        ++j;
    while (j < n && IsValueDigit(s[j]))
        ++j;
    if (is(j, u'.'))
        for (++j; j < n && IsValueDigit(s[j]);)
            ++j;
    if ((is(j, u'e') || is(j, u'E')) && j + 1 < n) {
        size_t k = j + 1;
        if (is(k, u'+') || is(k, u'-'))
            ++k;
        if (k < n && IsValueDigit(s[k])) {
            while (k < n && IsValueDigit(s[k]))
                ++k;
            j = k;
        }
    }
    if (is(j, u'x'))
        ++j;
    return j;
}

// A width such as "0.8" or "０．８" (full-width digits count as digits).
bool ReadWidthFactor(std::u16string_view argument, double& value)
{
    if (argument.empty())
        return false;
    const char16_t last = argument.back();
    if (!IsAsciiDigit(last) && !(last >= 0xFF10 && last <= 0xFF19))
        return false;
    std::string ascii;
    for (char16_t c : argument) {
        if (c >= 0xFF01 && c <= 0xFF5E)
            c = static_cast<char16_t>(c - 0xFEE0);
        if (c >= 0x80)
            return false;
        ascii += static_cast<char>(c);
    }
    value = strtodC(ascii.c_str(), nullptr);
    return true;
}

// Where the number written right after a "±" ends: digits with a decimal
// comma or point between two of them ("±0,1"); `from` when none follows.
size_t TolerancedNumberEnd(std::u16string_view s, size_t from)
{
    size_t j = from;
    while (j < s.size()) {
        const bool separator = (s[j] == u',' || s[j] == u'.') && j > from && j + 1 < s.size() &&
                               IsValueDigit(s[j + 1]);
        if (!IsValueDigit(s[j]) && !separator)
            break;
        ++j;
    }
    return j;
}

// Whether a "\S" comes before the group closes or the next alignment code.
bool StackFollows(std::u16string_view s, size_t from)
{
    for (size_t j = from; j < s.size(); ++j) {
        if (s[j] == u'}')
            return false;
        if (s[j] == u'\\' && j + 1 < s.size()) {
            if (s[j + 1] == u'S')
                return true;
            if (s[j + 1] == u'A')
                return false;
            ++j;
        }
    }
    return false;
}

enum class OpenPart { None, Raised, Lowered, Centred };

struct FontCode {
    std::u16string name;
    bool bold = false;
    bool italic = false;
};

// "\Fname|b1|i0|c128|p34;": the name up to ';' or '|', then options up to
// ';'. `end` is the ';'.
FontCode ReadFontCode(std::u16string_view s, size_t from, size_t end)
{
    FontCode font;
    std::u16string_view body = s.substr(from, end - from);
    const size_t bar = body.find(u'|');
    font.name = std::u16string(body.substr(0, bar));
    if (bar == std::u16string_view::npos)
        return font;
    std::u16string_view options = body.substr(bar + 1);
    while (!options.empty()) {
        const size_t next = options.find(u'|');
        const std::u16string_view option = options.substr(0, next);
        if (option == u"b1")
            font.bold = true;
        else if (option == u"i1")
            font.italic = true;
        if (next == std::u16string_view::npos)
            break;
        options.remove_prefix(next + 1);
    }
    return font;
}

} // namespace

char16_t FullWidthOfCode(int code)
{
    switch (code) {
    case 32: return kIdeographicSpace;
    case 34: return 0x201D;
    case 39: return 0x2019;
    case 92: return 0xFFE5;
    case 96: return 0x2018;
    case 126: return 0xFFE3;
    default: break;
    }
    if (code < 33 || code > 126)
        return 0;
    return static_cast<char16_t>(0xFF00 + (code - 32));
}

MtextConversion ConvertMtextCodes(std::u16string_view s, double widthFactor)
{
    MtextConversion result;
    result.widthFactor = widthFactor;
    bool widthSet = false;
    std::u16string out;
    // Per brace depth: bit 0 an overline, bit 1 an underline opened there.
    std::vector<uint8_t> opened(1, 0);
    bool overline = false, underline = false;
    OpenPart part = OpenPart::None;
    bool stack = false;
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const char16_t c = s[i];
        if (c == u'\\' && i + 1 < n) {
            const char16_t code = s[i + 1];
            i += 2;
            switch (code) {
            case u'P':
            case u'X': out += u"\r\n"; continue;
            case u'\\':
            case u'{':
            case u'}': out += code; continue;
            case u'~': out += u' '; continue;
            case u'O':
                out += kOverline;
                overline = true;
                underline = false;
                opened.back() |= 1;
                continue;
            case u'L':
                out += kUnderline;
                underline = true;
                overline = false;
                opened.back() |= 2;
                continue;
            case u'o':
                out += underline ? kUnderline : kDecorationOff;
                overline = false;
                continue;
            case u'l':
                out += overline ? kOverline : kDecorationOff;
                underline = false;
                continue;
            case u'S':
                if (part == OpenPart::None) {
                    out += kSuperscript;
                    part = OpenPart::Raised;
                }
                stack = true;
                continue;
            case u'N': out += u"\r\n"; continue; // a new column reads as a new line
            case u'K':
            case u'k': continue; // strike-through: no marker, no argument
            default: break;
            }
            if (!IsAsciiLetter(code) || ArgumentKind(code) == Argument::Unknown) {
                // Not a code this text knows: the backslash and what follows
                // it stand for themselves.
                out += u'\\';
                --i;
                continue;
            }
            size_t end = ArgumentEnd(s, i, ArgumentKind(code));
            if (end == std::u16string_view::npos)
                continue; // cut short: only the code letter goes
            const std::u16string_view argument = s.substr(i, end - i);
            // A value's ';' is optional; a name's is where it ends.
            if (end >= n || s[end] != u';')
                --end;
            if (code == u'A' && argument.size() == 1 && argument[0] >= u'0' &&
                argument[0] <= u'2' && end + 1 < n) {
                if (!out.empty() && part == OpenPart::None) {
                    if (argument[0] == u'0') {
                        out += kSubscript;
                        part = OpenPart::Lowered;
                    } else if (argument[0] == u'1') {
                        out += kCentre;
                        part = OpenPart::Centred;
                    } else if (!StackFollows(s, end + 1)) {
                        out += kSuperscript;
                        part = OpenPart::Raised;
                    }
                }
            } else if ((code == u'F' || code == u'f') && out.empty()) {
                if (!result.hasFont) {
                    const FontCode font = ReadFontCode(s, i, end);
                    result.hasFont = true;
                    result.fontName = font.name;
                    result.bold = font.bold;
                    result.italic = font.italic;
                }
            } else if (code == u'W' && out.empty() && !widthSet) {
                double value = 0;
                if (ReadWidthFactor(argument, value)) {
                    result.widthFactor = value;
                    widthSet = true;
                }
            }
            i = end + 1;
            continue;
        }
        ++i;
        if (stack && c == u'^') {
            out += kOverstrike;
            if (part == OpenPart::Lowered) {
                out += kSuperscript;
                part = OpenPart::Raised;
            } else {
                out += kSubscript;
                part = OpenPart::Lowered;
            }
            if (i < n && s[i] == u' ')
                ++i;
        } else if (stack && c == u';') {
            out += kNormal;
            stack = false;
            part = OpenPart::None;
        } else if (stack && c == u',') {
            out += u'.';
        } else if (c == kPlusMinus) {
            out += kPlusMinus;
            if (!stack) {
                // Only the tolerance's own number is read as in a stack;
                // commas and semicolons after it are text.
                const size_t end = TolerancedNumberEnd(s, i);
                for (; i < end; ++i)
                    out += s[i] == u',' ? u'.' : s[i];
            }
        } else if (c == u'{') {
            opened.push_back(0);
        } else if (c == u'}') {
            if (opened.back() != 0) {
                out += kDecorationOff;
                overline = underline = false;
            }
            if (part != OpenPart::None) {
                out += kNormal;
                part = OpenPart::None;
                stack = false;
            }
            if (opened.size() > 1)
                opened.pop_back();
            else
                opened.back() = 0;
        } else if (c == kEmptySet) {
            out += kPhi;
        } else if (c == kEth) {
            out += kIdeographicSpace;
        } else {
            out += c;
        }
    }
    result.text = DecodePercentCodes(out);
    return result;
}

std::u16string DecodePercentCodes(std::u16string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    // Over- and underline: none, O, U or both; with both, which came first.
    enum Decoration { kNone, kOver, kUnder, kBoth };
    Decoration deco = kNone;
    Decoration first = kNone;
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const char16_t c = s[i];
        if (c == kEth) {
            out += kIdeographicSpace;
            ++i;
            continue;
        }
        if (c != u'%' || i + 1 >= n || s[i + 1] != u'%') {
            out += c;
            ++i;
            continue;
        }
        const size_t rest = n - i;
        const char16_t third = rest > 2 ? s[i + 2] : u'\0';
        switch (third) {
        case u'D':
        case u'd':
            out += kDegree;
            i += 3;
            continue;
        case u'C':
        case u'c':
            out += kPhi;
            i += 3;
            continue;
        case u'P':
        case u'p':
            out += kPlusMinus;
            i += 3;
            continue;
        case u'%':
            out += kFullWidthPercent;
            i += 3;
            continue;
        case u'O':
        case u'o':
            if (deco == kNone) {
                out += kOverline;
                deco = kOver;
            } else if (deco == kOver) {
                out += kDecorationOff;
                deco = kNone;
            } else if (deco == kUnder) {
                out += kOverline;
                deco = kBoth;
                first = kUnder;
            } else {
                if (first == kUnder)
                    out += kUnderline;
                deco = kUnder;
            }
            i += 3;
            continue;
        case u'U':
        case u'u':
            if (deco == kNone) {
                out += kUnderline;
                deco = kUnder;
            } else if (deco == kUnder) {
                out += kDecorationOff;
                deco = kNone;
            } else if (deco == kOver) {
                out += kUnderline;
                deco = kBoth;
                first = kOver;
            } else {
                if (first == kOver)
                    out += kOverline;
                deco = kOver;
            }
            i += 3;
            continue;
        default: break;
        }
        size_t digits = 0;
        while (digits < 3 && 2 + digits < rest && IsAsciiDigit(s[i + 2 + digits]))
            ++digits;
        auto number = [&](size_t count) {
            int value = 0;
            for (size_t k = 0; k < count; ++k)
                value = value * 10 + (s[i + 2 + k] - u'0');
            return value;
        };
        if (digits == 3) {
            const int value = number(3);
            const char16_t symbol = value == 127   ? kDegree
                                    : value == 128 ? kPlusMinus
                                    : value == 129 ? kPhi
                                                   : FullWidthOfCode(value);
            if (symbol != 0) {
                out += symbol;
                i += 5;
                continue;
            }
        }
        if (digits == 2) {
            const int value = number(2);
            if (value >= 32) {
                out += FullWidthOfCode(value);
                i += 4;
                continue;
            }
        }
        // Unknown: dropped with its digits, or with the one character
        // after "%%" when no digit follows, a full-width one as any other.
        i = rest < 4 ? n : i + (digits == 0 ? 3 : 2 + digits);
    }
    return out;
}
