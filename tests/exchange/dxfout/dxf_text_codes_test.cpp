// Texts with marker codes against MTEXT contents worked out by hand from
// the composing rules, the tolerance reordering on its own, and the
// control-character search at the ends of its range.
#include <gtest/gtest.h>

#include <string>

#include "environment/option_values.h"
#include "exchange/dxf/dxf_text_codes.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "platform/text.h"

namespace {

// Compares composed MTEXT, reordered tolerance stacks and the control-character search with
// results written out by hand. Each marker is one private-use character between U+E080 and U+E090,
// and the source texts are built by joining these constants with plain text. Composing also
// depends on the global option RatioWord, so the tests that compose run in a fixture that resets
// the options before and after each one. The reordering and search tests take their whole input as
// arguments and need no fixture.
const std::u16string kGlyphNarrow = u"\uE080", kGlyphWide = u"\uE081", kSup = u"\uE082",
                     kSub = u"\uE083", kBreak = u"\uE084", kOver = u"\uE085", kNormal = u"\uE086",
                     kReduce = u"\uE087", kNormal2 = u"\uE088", kOverline = u"\uE089",
                     kUnderline = u"\uE08A", kValue = u"\uE08B", kLineEnd = u"\uE08C",
                     kGlyph = u"\uE08D", kUnused = u"\uE08E", kExact = u"\uE08F",
                     kCentre = u"\uE090";

// Decimal-part ratio in byte 0, stack ratio in byte 1.
constexpr uint32_t Ratios(uint32_t decimal, uint32_t stack)
{
    // Ratios(70, 50) is 70 + 50 * 256 = 0x3246. A decimal ratio above 255 would spill into the
    // stack ratio's byte, so both arguments have to fit in one byte.
    return decimal | stack << 8;
}

// One row of a table: a label printed on failure, the text with markers and the result it must
// give.
struct Case {
    const char* what;
    std::u16string source;
    std::u16string expected;
};

// RatioWord outlives a test, so a ratio set in one would change the height codes the next one
// expects.
class DxfTextCodes : public ::testing::Test {
protected:
    void SetUp() override { ResetOptionValues(); }
    void TearDown() override { ResetOptionValues(); }
};

// The array is taken by reference so that its length is deduced from the table. One value text
// serves every row; when it is empty, a value marker comes out as <>.
template <size_t N>
void Compose(const Case (&cases)[N], bool reduce, const std::u16string& value = u"")
{
    for (const Case& c : cases)
        EXPECT_EQ(toUtf8(DxfExporter::ComposeMText(c.source, value, reduce)), toUtf8(c.expected))
            << c.what;
}

} // namespace

// A superscript, subscript or centre marker opens a brace group, and the next such marker closes
// it before opening its own; a normal marker closes it too. A line feed also closes the group,
// while a break marker leaves it open. CR LF, LF LF and LF CR each make one \P, so two CR LF pairs
// make two. A break at the very end is followed by \~. In a tolerance the upper part comes first
// whichever way it was entered: lower -0.2 and upper +0.1 give \S+0.1^ -0.2; with a space after
// the caret.
TEST_F(DxfTextCodes, MarkersBecomeMTextCodes)
{
    // Default ratios: stack 50 % (small code \H0.50x;), decimals 100 %.
    const Case cases[] = {
        {"plain", u"R10", u"R10"},
        {"empty", u"", u""},
        {"superscript", u"m" + kSup + u"2" + kNormal, uR"(m{\H0.50x;\A2\S2;})"},
        {"superscript at the start, left open", kSup + u"2", uR"({\H0.50x;\A2\S2;})"},
        {"open superscript already ending in ;", u"x" + kSup + u"a;", uR"(x{\H0.50x;\A2\Sa;})"},
        {"subscript", u"H" + kSub + u"2" + kNormal + u"O", uR"(H{\H0.50x;\A0;2}O)"},
        {"subscript at the end", u"A" + kSub, uR"(A{\H0.50x;\A0;})"},
        {"tolerance as the dialog enters it",
         u"10" + kSub + u"-0.2" + kOver + kSup + u"+0.1" + kNormal,
         uR"(10{\H0.50x;\A2\S+0.1^ -0.2;})"},
        {"tolerance upper part first", u"10" + kSup + u"+0.1" + kOver + kSub + u"-0.2" + kNormal,
         uR"(10{\H0.50x;\A2\S+0.1^ -0.2;})"},
        {"tolerance, then text outside the stack",
         u"10" + kSub + u"-0.2" + kOver + kSup + u"+0.1" + kNormal + u"mm",
         uR"(10{\H0.50x;\A2\S+0.1^ -0.2;}mm)"},
        {"two tolerances",
         u"A" + kSub + u"-1" + kOver + kSup + u"+2" + kNormal + u" B" + kSub + u"-3" + kOver +
             kSup + u"+4" + kNormal2,
         uR"(A{\H0.50x;\A2\S+2^ -1;} B{\H0.50x;\A2\S+4^ -3;})"},
        {"overstrike before text", kSup + u"a" + kOver + u"b" + kNormal, uR"({\H0.50x;\A2\Sa^b;})"},
        {"overstrike at the end", kSup + u"1" + kOver, uR"({\H0.50x;\A2\S1^;})"},
        {"overstrike before a line feed", kSup + u"a" + kOver + u"\nb", uR"({\H0.50x;\A2\Sa;}\Pb)"},
        {"overstrike outside a stack", u"A" + kOver + u"B", u"AB"},
        {"subscript then superscript", kSub + u"a" + kSup + u"b" + kNormal,
         uR"({\H0.50x;\A0;a}{\H0.50x;\A2\Sb;})"},
        {"superscript then subscript", kSup + u"a" + kSub + u"b" + kNormal,
         uR"({\H0.50x;\A2\Sa;}{\H0.50x;\A0;b})"},
        {"centred small text", kCentre + u"c" + kNormal + u"d", uR"({\H0.50x;\A1;c}d)"},
        {"centred, then superscript", kCentre + u"a" + kSup + u"b" + kNormal,
         uR"({\H0.50x;\A1;a}{\H0.50x;\A2\Sb;})"},
        {"repeated superscript", kSup + kSup + u"2" + kNormal, uR"({\H0.50x;\A2\S2;})"},
        {"repeated subscript", kSub + kSub + u"2" + kNormal, uR"({\H0.50x;\A0;2})"},
        {"normal without a group", kNormal + u"A" + kNormal2, u"A"},
        {"overline", kOverline + u"A" + kLineEnd, uR"(\OA\o)"},
        {"underline", kUnderline + u"B" + kLineEnd, uR"(\LB\l)"},
        {"overline, then underline", kOverline + u"A" + kUnderline + u"B" + kLineEnd,
         uR"(\OA\o\LB\l)"},
        {"underline, then overline", kUnderline + u"A" + kOverline + u"B" + kLineEnd,
         uR"(\LA\l\OB\o)"},
        {"overline left open", kOverline + u"A", uR"(\OA)"},
        {"overline across a line break", kOverline + u"A\nB" + kLineEnd, uR"(\OA\PB\o)"},
        {"line end without a line", kLineEnd + u"A", u"A"},
        {"CR LF", u"A\r\nB", uR"(A\PB)"},
        {"LF LF", u"A\n\nB", uR"(A\PB)"},
        {"LF CR", u"A\n\rB", uR"(A\PB)"},
        {"two CR LF", u"A\r\n\r\nB", uR"(A\P\PB)"},
        {"break marker", u"A" + kBreak + u"B", uR"(A\PB)"},
        {"trailing LF", u"A\n", uR"(A\P\~)"},
        {"trailing break marker", u"A" + kBreak, uR"(A\P\~)"},
        {"only a break marker", kBreak, uR"(\P\~)"},
        {"LF closes a superscript", kSup + u"2\nx", uR"({\H0.50x;\A2\S2;}\Px)"},
        {"LF closes a subscript", kSub + u"2\n", uR"({\H0.50x;\A0;2}\P\~)"},
        {"break marker keeps the stack open", kSup + u"2" + kBreak + u"3" + kNormal,
         uR"({\H0.50x;\A2\S2\P3;})"},
        {"narrow glyph", u"a" + kGlyphNarrow + u"b", uR"(a{\W0.95;)" + kGlyphNarrow + u"}b"},
        {"wide glyph", kGlyphWide, uR"({\W1.1;)" + kGlyphWide + u"}"},
        {"symbol glyph stays", u"a" + kGlyph, u"a" + kGlyph},
        {"markers that vanish", u"A" + kReduce + kUnused + kExact + u"B", u"AB"},
        {"value marker", u"R" + kValue, u"R<>"},
        {"backslashes and braces pass", uR"(a\b{c})", uR"(a\b{c})"},
        {"decimal reduction off", u"12.5", u"12.5"},
    };
    // With the last argument false, digits after a separator are left alone, so 12.5 in the last
    // row stays whole.
    Compose(cases, false);
}

TEST_F(DxfTextCodes, ValueTextReplacesTheValueMarker)
{
    const Case cases[] = {
        {"alone", kValue, u"12.5"},
        {"between texts", u"R" + kValue + u"mm", u"R12.5mm"},
        {"in a superscript", kSup + kValue + kNormal, uR"({\H0.50x;\A2\S12.5;})"},
    };
    Compose(cases, false, u"12.5");
    // The value text is not read for decimals: its digits stay full size.
    Options().RatioWord = Ratios(70, 50);
    // The same expected texts must hold with reduction on. Typed directly into the source, 12.5
    // would become 12{\H0.70x;\A0;.5} at this ratio.
    Compose(cases, true, u"12.5");
}

// A stop or space, plain or full-width, opens a small group only when it has a digit on both
// sides, which is why A.5, .5 and 5. stay as they are. The group runs on over digits, line breaks
// and a separator that is not between digits, and ends at a letter or another marker. In 12.5 30
// the stop opens one group; the space between 5 and 3 closes it and opens the next. Inside a stack
// no group is opened.
TEST_F(DxfTextCodes, DecimalReduction)
{
    // The 70 gives \H0.70x; for decimals, while the stack ratio stays at 50 so that the stack rows
    // keep \H0.50x; and the two can be told apart.
    Options().RatioWord = Ratios(70, 50);
    const Case cases[] = {
        {"decimal part", u"12.5mm", uR"(12{\H0.70x;\A0;.5}mm)"},
        {"decimal part to the end", u"12.5", uR"(12{\H0.70x;\A0;.5})"},
        {"full-width digits and stop", u"\uFF11\uFF12\uFF0E\uFF15",
         u"\uFF11\uFF12{\\H0.70x;\\A0;\uFF0E\uFF15}"},
        {"space between digits", u"1 5", uR"(1{\H0.70x;\A0; 5})"},
        {"ideographic space between digits", u"1\u30005", u"1{\\H0.70x;\\A0;\u30005}"},
        {"separator after a letter", u"A.5", u"A.5"},
        {"separator at the start", u".5", u".5"},
        {"separator at the end", u"5.", u"5."},
        {"separator inside the decimal group", u"1.5.", uR"(1{\H0.70x;\A0;.5.})"},
        {"line feed keeps the decimal group", u"1.5\n2", uR"(1{\H0.70x;\A0;.5\P2})"},
        {"a second separator between digits closes the first group", u"12.5 30",
         uR"(12{\H0.70x;\A0;.5}{\H0.70x;\A0; 30})"},
        {"two decimal points in a row of digits", u"1.5.5",
         uR"(1{\H0.70x;\A0;.5}{\H0.70x;\A0;.5})"},
        {"break marker keeps the decimal group", u"1.5" + kBreak + u"2",
         uR"(1{\H0.70x;\A0;.5\P2})"},
        {"a marker closes the decimal group", u"1.5" + kSup + u"2" + kNormal,
         uR"(1{\H0.70x;\A0;.5}{\H0.50x;\A2\S2;})"},
        {"value marker closes it", u"1.5" + kValue, uR"(1{\H0.70x;\A0;.5}<>)"},
        {"no decimal group inside a stack", kSup + u"0.1" + kNormal, uR"({\H0.50x;\A2\S0.1;})"},
        {"tolerance after a decimal",
         u"12.5" + kSub + u"-0.1" + kOver + kSup + u"+0.2" + kNormal + u" 3.5",
         uR"(12{\H0.70x;\A0;.5}{\H0.50x;\A2\S+0.2^ -0.1;} 3{\H0.70x;\A0;.5})"},
    };
    Compose(cases, true);

    // At 100 % and above no group is opened.
    for (uint32_t percent : {100u, 150u}) {
        // 150 still fits in the low byte, so the stack ratio remains 50 and only the decimal ratio
        // changes between the two passes.
        Options().RatioWord = Ratios(percent, 50);
        EXPECT_EQ(toUtf8(DxfExporter::ComposeMText(u"12.5mm", u"", true)), "12.5mm") << percent;
    }
}

// A percentage becomes a relative height with two decimals, the stack ratio for superscripts and
// the decimal ratio for decimal groups.
TEST_F(DxfTextCodes, HeightCodesFollowTheRatios)
{
    // The two ratios differ from each other and from the defaults, so reading the bytes in the
    // wrong order would show in both height codes.
    Options().RatioWord = Ratios(55, 80);
    EXPECT_EQ(toUtf8(DxfExporter::ComposeMText(kSup + u"2" + kNormal + u"1.5", u"", true)),
              R"({\H0.80x;\A2\S2;}1{\H0.55x;\A0;.5})");
    // A one-digit percentage needs its leading zero: 5 must give 0.05, not 0.5.
    Options().RatioWord = Ratios(5, 50);
    EXPECT_EQ(toUtf8(DxfExporter::ComposeMText(u"1.5", u"", true)), R"(1{\H0.05x;\A0;.5})");
}

// A stack is rewritten when subscript, overstrike and superscript follow one another with no other
// control character between them. The two parts change places around the overstrike, and the upper
// part ends at the next control character or at the end of the text. That closing character stays
// behind the stack: in "l over u, LF, x" the line feed still stands before x.
TEST(ReorderToleranceStack, RewritesEachLowerFirstStack)
{
    // The first stack that does not fit the pattern ends the work. In the last row the overline
    // marker breaks the second stack, so the third is copied unchanged although it is well formed.
    const Case cases[] = {
        {"no stack", u"R10", u"R10"},
        {"empty", u"", u""},
        {"dialog order", u"10" + kSub + u"-0.2" + kOver + kSup + u"+0.1" + kNormal,
         u"10" + kSup + u"+0.1" + kOver + kSub + u"-0.2" + kNormal},
        {"upper part first already", kSup + u"a" + kOver + kSub + u"b" + kNormal,
         kSup + u"a" + kOver + kSub + u"b" + kNormal},
        {"three stacks",
         u"A" + kSub + u"l1" + kOver + kSup + u"u1" + kNormal + u"B" + kSub + u"l2" + kOver + kSup +
             u"u2" + kNormal + kSub + u"l3" + kOver + kSup + u"u3" + kNormal2 + u"C",
         u"A" + kSup + u"u1" + kOver + kSub + u"l1" + kNormal + u"B" + kSup + u"u2" + kOver + kSub +
             u"l2" + kNormal + kSup + u"u3" + kOver + kSub + u"l3" + kNormal2 + u"C"},
        {"upper part to the end of the text", kSub + u"l" + kOver + kSup + u"u",
         kSup + u"u" + kOver + kSub + u"l"},
        {"upper part ended by a line feed", kSub + u"l" + kOver + kSup + u"u\nx",
         kSup + u"u" + kOver + kSub + u"l\nx"},
        {"text between overstrike and superscript dropped",
         kSub + u"l" + kOver + u"xy" + kSup + u"u" + kNormal,
         kSup + u"u" + kOver + kSub + u"l" + kNormal},
        {"control character in the lower part", kSub + u"l\n" + kOver + kSup + u"u" + kNormal,
         kSub + u"l\n" + kOver + kSup + u"u" + kNormal},
        {"control character before the superscript",
         kSub + u"l" + kOver + kNormal + kSup + u"u" + kNormal,
         kSub + u"l" + kOver + kNormal + kSup + u"u" + kNormal},
        {"no overstrike", kSub + u"a" + kNormal, kSub + u"a" + kNormal},
        {"no superscript", kSub + u"l" + kOver + u"u", kSub + u"l" + kOver + u"u"},
        {"second stack broken, rest copied",
         u"A" + kSub + u"l1" + kOver + kSup + u"u1" + kNormal + kSub + u"l2" + kOverline + kOver +
             kSup + u"u2" + kSub + u"l3" + kOver + kSup + u"u3",
         u"A" + kSup + u"u1" + kOver + kSub + u"l1" + kNormal + kSub + u"l2" + kOverline + kOver +
             kSup + u"u2" + kSub + u"l3" + kOver + kSup + u"u3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toUtf8(ReorderToleranceStack(c.source)), toUtf8(c.expected)) << c.what;
}

// The search returns an index counted from the start of the text, and 0 when the range holds no
// control character.
TEST(FindTextControlChar, FirstControlCharacterInRange)
{
    // a b U+E082 c LF
    const std::u16string text = u"ab" + kSup + u"c\n";
    // Both ends belong to the range: 3 to 4 finds the line feed at 4, while 3 to 3 sees only the
    // c.
    struct Range {
        size_t first, last, found;
    };
    // The text has five characters, so index 5 is its terminating zero, which is not a control
    // character. A range may therefore end at or beyond the length, and one whose first index lies
    // after its last finds nothing.
    const Range ranges[] = {
        {0, 4, 2},  {3, 4, 4}, {3, 3, 0}, {3, 5, 4}, {5, 5, 0}, // the terminating zero
        {5, 50, 0},                                             // nothing beyond it is read
        {0, 1, 0},  {4, 2, 0},                                  // first after last
    };
    for (const Range& r : ranges)
        EXPECT_EQ(FindTextControlChar(text, r.first, r.last), r.found) << r.first << ".." << r.last;

    EXPECT_EQ(FindTextControlChar(u"", 0, 0), 0u);
    const std::u16string glyphs = u"a" + kGlyphNarrow + kGlyphWide + kGlyph + u"b";
    // The range ends at size(), one past the b. The three glyph markers are passed over because
    // they stand for visible characters.
    EXPECT_EQ(FindTextControlChar(glyphs, 0, glyphs.size()), 0u);
    // The result is 2, the carriage return's place in the whole text, not its distance from the
    // start of the range.
    EXPECT_EQ(FindTextControlChar(u"ab\rc", 1, 3), 2u);
    // U+E090 is the highest marker, found here in a range of a single character.
    EXPECT_EQ(FindTextControlChar(u"a" + kCentre, 1, 1), 1u);
}

// The search relies on this classification, so a marker wrongly added or left out would move the
// places where it stops.
TEST(FindTextControlChar, ControlCharactersAreTheMarkersButTheGlyphs)
{
    // The loop starts one code below the first marker and ends one above the last, so a limit that
    // is off by one at either end is caught.
    for (char16_t c = 0xE07F; c <= 0xE091; ++c) {
        // U+E080 and U+E081, the narrow and wide glyphs, lie below the lower limit; U+E08D, the
        // third glyph, lies inside the range and has to be excluded by itself.
        const bool control = c >= 0xE082 && c <= 0xE090 && c != 0xE08D;
        EXPECT_EQ(IsTextControlChar(c), control) << std::hex << int(c);
    }
    EXPECT_TRUE(IsTextControlChar(u'\r'));
    EXPECT_TRUE(IsTextControlChar(u'\n'));
    // Zero must not count, or a search that reaches the end of a text would report its terminator
    // as a hit.
    EXPECT_FALSE(IsTextControlChar(u'\0'));
    EXPECT_FALSE(IsTextControlChar(u'\t'));
}
