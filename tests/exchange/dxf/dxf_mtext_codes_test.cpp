// MTEXT formatting codes and "%%" codes against tables written by hand:
// every code the conversion knows, codes cut short by the end of the text,
// the over- and underline states and the full-width characters; and the
// codes without a marker against ezdxf's plain text.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "exchange/dxf/dxf_mtext_codes.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

// A text and what a conversion must make of it (through Marked where a
// test says so).
struct TextCase {
    std::u16string input;
    std::u16string expected;
};

// A text for a failure message (its ASCII characters readable).
std::string Shown(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The marker codes by the letters the tables below use.
std::u16string Marked(std::u16string_view text)
{
    std::u16string out;
    for (char16_t c : text) {
        switch (c) {
        case u'^': out += u'\uE082'; break; // superscript
        case u'_': out += u'\uE083'; break; // subscript
        case u'/': out += u'\uE085'; break; // overstrike
        case u'!': out += u'\uE086'; break; // normal
        case u'O': out += u'\uE089'; break; // overline
        case u'U': out += u'\uE08A'; break; // underline
        case u'-': out += u'\uE08C'; break; // decoration off
        case u'C': out += u'\uE090'; break; // centred small
        default: out += c; break;
        }
    }
    return out;
}

TEST(DxfMtextCodes, EveryCodeAgainstAHandTable)
{
    const TextCase cases[] = {
        {u"a\\Pb", u"a\r\nb"},
        {u"a\\Xb", u"a\r\nb"},
        {u"\\\\\\{x\\}", u"\\{x}"},
        {u"a\\~b", u"a b"},
        {u"\\Oab\\o", u"Oab-"},
        {u"\\Lab\\l", u"Uab-"},
        // The other decoration stays on across the end of one.
        {u"\\Ox\\Ly\\o", u"OxUyU"},
        {u"\\Lx\\Oy\\l", u"UxOyO"},
        // A group ends the decoration it opened, and only that.
        {u"{\\Oab}c", u"Oab-c"},
        {u"{ab}c", u"abc"},
        // Alignment codes open a part away from the start of the text.
        {u"\\A1;y", u"y"},
        {u"x\\A1;y", u"xCy"},
        {u"{x\\A1;y}z", u"xCy!z"},
        {u"x{\\A0;2}", u"x_2!"},
        {u"x{\\A2;2}", u"x^2!"},
        {u"x{\\A2;\\S1^2;}", u"x^1/_2!"},
        {u"x{\\A0;\\S1^2;}", u"x_1/^2!"},
        {u"x\\S1^ 2;y", u"x^1/_2!y"},
        {u"\\S1,5^2;", u"^1.5/_2!"},
        {u"x{\\A1;\\A0;y}", u"xCy!"},
        // The number after a "±" as a stack's, and nothing after it.
        {u"\u00B10,1", u"\u00B10.1"},
        {u"Toleranz \u00B10,1 mm, siehe Hinweis, 2 St\u00FCck",
         u"Toleranz \u00B10.1 mm, siehe Hinweis, 2 St\u00FCck"},
        {u"\u00B10,25;0,5", u"\u00B10.25;0,5"},
        {u"\u00B1,5 a,b", u"\u00B1,5 a,b"},
        {u"\u00B1\uFF10,\uFF11, x", u"\u00B1\uFF10.\uFF11, x"},
        {u"\\S1,5^\u00B10,2;3,4", u"^1.5/_\u00B10.2!3,4"},
        // Codes without a marker go with their argument.
        {u"\\H2.5x;\\C1;\\T1.1;\\Q15;ab", u"ab"},
        {u"\u2205"
         u"10",
         u"\u03C6"
         u"10"},
        {u"a\u00F0b", u"a\u3000b"},
        {u"%%d", u"\u00B0"},
        // Braces that close nothing, a backslash before no code.
        {u"a}b}", u"ab"},
        {u"a\\1", u"a\\1"},
        // Cut short by the end of the text: nothing past it is read.
        {u"ab\\", u"ab\\"},
        {u"ab\\H2", u"ab"},
        {u"ab\\A1", u"ab"},
        {u"x\\S1^", u"x^1/_"},
    };
    for (const TextCase& c : cases) {
        const MtextConversion result = ConvertMtextCodes(c.input, 1.0);
        EXPECT_EQ(result.text, Marked(c.expected)) << Shown(c.input);
    }
}

std::string Hex(const std::u16string& text)
{
    if (text.empty())
        return "-";
    std::string out;
    char buf[8];
    for (char16_t c : text) {
        std::snprintf(buf, sizeof buf, "%04X", unsigned(c));
        out += buf;
    }
    return out;
}

// Codes without a marker, with and without their ';', against ezdxf's plain
// text: a code takes no more than its argument (none for strike-through
// and the like), and a letter that is no code eats nothing.
TEST(DxfMtextCodes, CodesTakeOnlyTheirArgumentAsEzdxfReadsThem)
{
    const std::u16string contents[] = {
        u"{\\Kstruck\\k} and {\\C1;red} end",
        u"\\C1red \\c255blue",
        u"\\H2.5xbig \\H3small \\H1.5;x",
        u"\\W0.8wide\\T1.1;tracked\\Q15slanted",
        u"\\Jnot a code\\Y;kept",
        u"a\\Nb\\Pc",
        u"{\\Fmsgothic|b1;font}\\pxi-3,l3;para",
        u"{\\C1\\Kx\\k}y\\K",
        u"\\H-2e1xz",
        u"Toleranz \u00B10.1 mm, siehe Hinweis, 2 St\u00FCck; Ende",
        u"\u00B1 a, b; c, d",
    };
    char path[] = "/tmp/mtext-plain-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::vector<std::string> argv = {"/usr/bin/python3", TM_MTEXT_PLAIN_SCRIPT, path};
    for (const std::u16string& c : contents)
        argv.push_back(toUtf8(c));
    const ProcessResult run = runProcess(argv);
    ASSERT_TRUE(run.exitedWith(0)) << run.message;
    std::ifstream in(path);
    std::vector<std::string> plain;
    for (std::string line; std::getline(in, line);)
        plain.push_back(line);
    std::remove(path);
    ASSERT_EQ(plain.size(), std::size(contents));
    for (size_t i = 0; i < plain.size(); ++i) {
        std::u16string ours = ConvertMtextCodes(contents[i], 1.0).text;
        // Paragraphs: ours end in CR LF, ezdxf's plain text in LF.
        for (size_t at; (at = ours.find(u"\r\n")) != std::u16string::npos;)
            ours.replace(at, 2, u"\n");
        EXPECT_EQ(Hex(ours), plain[i]) << Shown(contents[i]);
    }
}

TEST(DxfMtextCodes, FontAndWidthCodesBeforeTheText)
{
    struct Case {
        std::u16string input;
        std::u16string text;
        bool hasFont;
        std::u16string font;
        bool bold, italic;
        double width;
    };
    const Case cases[] = {
        {u"{\\Fmsgothic|b1|i0;abc}", u"abc", true, u"msgothic", true, false, 1.0},
        {u"\\fArial|b0|i1|c0|p34;x", u"x", true, u"Arial", false, true, 1.0},
        {u"\\FTimes;x", u"x", true, u"Times", false, false, 1.0},
        {u"\\FTimes;\\FArial|b1;x", u"x", true, u"Times", false, false, 1.0},
        // After text a font code is dropped like any other.
        {u"x\\FTimes;y", u"xy", false, u"", false, false, 1.0},
        {u"\\W0.8;x", u"x", false, u"", false, false, 0.8},
        {u"\\W\uFF10\uFF0E\uFF18;x", u"x", false, u"", false, false, 0.8},
        {u"\\W0.8x;x", u"x", false, u"", false, false, 1.0},
        {u"\\W0.8;\\W0.5;x", u"x", false, u"", false, false, 0.8},
        {u"x\\W0.5;", u"x", false, u"", false, false, 1.0},
        {u"\\Fcut|b1", u"cut|b1", false, u"", false, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.input));
        const MtextConversion r = ConvertMtextCodes(c.input, 1.0);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.hasFont, c.hasFont);
        EXPECT_EQ(r.fontName, c.font);
        EXPECT_EQ(r.bold, c.bold);
        EXPECT_EQ(r.italic, c.italic);
        EXPECT_DOUBLE_EQ(r.widthFactor, c.width);
    }
}

TEST(DxfPercentCodes, EveryCodeAgainstAHandTable)
{
    const TextCase cases[] = {
        {u"%%d%%D", u"\u00B0\u00B0"},
        {u"%%c%%p", u"\u03C6\u00B1"},
        {u"%%%", u"\uFF05"},
        // Two digits use four characters, three digits five.
        {u"%%35", u"\uFF03"},
        {u"%%035", u"\uFF03"},
        {u"%%0355", u"\uFF035"},
        {u"%%123", u"\uFF5B"},
        {u"%%127%%128%%129", u"\u00B0\u00B1\u03C6"},
        {u"%%32%%34%%39", u"\u3000\u201D\u2019"},
        {u"%%092%%96%%126", u"\uFFE5\u2018\uFFE3"},
        {u"%%65%%090", u"\uFF21\uFF3A"},
        // Unknown codes go with their digits, or with one character.
        {u"%%5x", u"x"},
        {u"%%xy", u"y"},
        {u"%%12y", u"y"},
        {u"%%999z", u"z"},
        // Fewer than four characters left: the rest goes.
        {u"a%%", u"a"},
        {u"a%%x", u"a"},
        {u"a%%5", u"a"},
        {u"a%b%", u"a%b%"},
        // A full-width character after "%%" goes alone: the character
        // after it is the text's.
        {u"%%\u3042\u3044", u"\u3044"},
        {u"\u00F0a", u"\u3000a"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(DecodePercentCodes(c.input), c.expected) << Shown(c.input);
    }
}

TEST(DxfPercentCodes, OverAndUnderlineStates)
{
    const TextCase cases[] = {
        {u"%%Oa%%O", u"Oa-"},
        {u"%%ua%%U", u"Ua-"},
        {u"%%O%%U", u"OU"},
        {u"%%U%%O", u"UO"},
        // Both on: ending the one that came second marks nothing; ending
        // the first marks the other again.
        {u"%%O%%U%%O%%U", u"OU-"},
        {u"%%O%%U%%U", u"OUO"},
        {u"%%U%%O%%O", u"UOU"},
        {u"%%U%%O%%U%%O", u"UO-"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(DecodePercentCodes(c.input), Marked(c.expected)) << Shown(c.input);
}

// Every code cut short at every length: each text sits in an allocation of
// exactly its length, so a read past its end stops the sanitized run.
TEST(DxfMtextCodes, EveryPrefixOfEveryCode)
{
    const std::u16string texts[] = {
        u"{\\Fmsgothic|b1|i0;abc}", u"x{\\A2;\\S1^ 2;}",   u"\\W0.8;\\H2x;\\Oa\\o\\Lb\\l",
        u"%%O%%U%%035%%123%%d%%",   u"\\A1;x\\P\\~\\{\\}", u"\u00B10,1^ 2;\u2205\u00F0",
    };
    for (const std::u16string& text : texts) {
        for (size_t n = 0; n <= text.size(); ++n) {
            const std::vector<char16_t> exact(text.begin(), text.begin() + std::ptrdiff_t(n));
            const std::u16string_view view(exact.data(), exact.size());
            (void)ConvertMtextCodes(view, 1.0);
            (void)DecodePercentCodes(view);
        }
    }
}

TEST(DxfPercentCodes, FullWidthTable)
{
    EXPECT_EQ(FullWidthOfCode(31), 0);
    EXPECT_EQ(FullWidthOfCode(127), 0);
    EXPECT_EQ(FullWidthOfCode(33), u'\uFF01');
    EXPECT_EQ(FullWidthOfCode(125), u'\uFF5D');
}

} // namespace
