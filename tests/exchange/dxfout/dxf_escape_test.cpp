// Texts on their way into a DXF file: the code page 932 escaping against
// what iconv's code page 932 keeps, and texts full of characters that mean
// something to DXF read back by ezdxf exactly as they were handed over.
#include <gtest/gtest.h>

#include "dxf_oracles.h"
#include "exchange/dxfout/dxf_writer.h"
#include "platform/text.h"
#include "tests/support/scratch_folder.h"

namespace {

struct EscapeCase {
    std::u16string in;
    std::u16string out;
};

TEST(DxfEscape, KeepsWhatCodePage932KeepsAndEscapesTheRest)
{
    const EscapeCase cases[] = {
        {u"ABC 123", u"ABC 123"},
        {u"図面の寸法", u"図面の寸法"},
        {u"ｱｲｳ ± ～ －", u"ｱｲｳ ± ～ －"},   // half-width kana, full-width forms
        {u"\uE084\uE080", u"\uE084\uE080"}, // the user area has a form in 932
        {u"caf\u00E9", u"caf\\U+00E9"},     // no form in 932
        {u"5\u20AC", u"5\\U+20AC"},
        {u"\u301C", u"\\U+301C"},               // becomes U+FF5E on the way back
        {u"\u00A5", u"\\U+00A5"},               // becomes a backslash on the way back
        {u"\u2212\u2016", u"\\U+2212\\U+2016"}, // become U+FF0D and U+2225
        {u"\U0001F600", u"\\U+D83D\\U+DE00"},   // each half of the pair
        {u"a\u00E9\u56F3", u"a\\U+00E9\u56F3"},
        {u"", u""},
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(Hex16(EscapeDxfText(c.in)), Hex16(c.out)) << Hex16(c.in);
}

// The escaping lets ASCII through without asking iconv; that must be what
// iconv would have said.
TEST(DxfEscape, EveryAsciiCharacterSurvivesCodePage932)
{
    for (char16_t c = 0; c < 0x80; ++c) {
        std::string bytes;
        std::u16string back;
        ASSERT_TRUE(utf16ToCp932(std::u16string(1, c), bytes)) << int(c);
        ASSERT_TRUE(cp932ToUtf16(bytes, back)) << int(c);
        EXPECT_EQ(back, std::u16string(1, c)) << int(c);
        EXPECT_EQ(bytes.size(), 1u) << int(c);
    }
}

// Multi-line text contents with line breaks, carriage returns, backslashes,
// braces, carets, percent pairs, characters without a form in 932 and the
// text marker codes: ezdxf, undoing the file's caret pairs and "\U+"
// escapes, reads each back unchanged, and every value stays on its line.
TEST(DxfEscape, SpecialCharactersRoundTripThroughEzdxf)
{
    const std::u16string texts[] = {
        u"line one\nline two",
        u"cr\rlf\r\n",
        u"back\\slash \\P \\\\ \\U+",
        u"{braced} {\\fArial;x}",
        u"caret ^ ^J ^^ end^",
        u"%%c25 %%d %%p %%%",
        u"caf\u00E9 \u20AC \u301C \U0001F600",
        u"\uE080\uE084\uE08B\uE090 marks",
        u"tab\there \x01\x1F",
        std::u16string(600, u'^') + u"\n" + std::u16string(300, u'\u00E9'), // pieces of 250
    };
    ScratchFolder folder;
    ASSERT_EQ(odWriteDxfInit(), 1);
    double y = 0;
    for (const std::u16string& t : texts) {
        tagDXFMTEXT m;
        m.layer = u"0";
        m.colour = 7;
        m.insertion = {0, y, 0};
        m.height = 2.5;
        m.contents = t;
        m.styleName = u"STANDARD";
        y += 10;
        ASSERT_EQ(odWriteDxfMtextData(m), 1);
    }
    const auto file = folder / "texts.dxf";
    ASSERT_EQ(odWriteDxfFile(file.u16string(), u"", u"", 0, 3), 1);

    std::vector<DxfPair> pairs;
    EXPECT_TRUE(ReadPairs(file, pairs)) << "a value broke the code/value lines";
    // The long text goes out in pieces of at most 250 characters (all ASCII
    // here once escaped), 14 of them for its 3,302.
    size_t pieces = 0;
    for (const DxfPair& p : pairs) {
        if (p.code == 1 || p.code == 3) {
            EXPECT_LE(p.value.size(), 250u);
        }
        pieces += p.code == 3;
    }
    EXPECT_GE(pieces, 13u);

    OracleReport ez = ReadWithEzdxf(file);
    ASSERT_TRUE(ez.ran) << ez.detail;
    EXPECT_EQ(ez.auditErrors, 0);
    EXPECT_EQ(ez.auditFixes, 0);
    auto entities = ez.Of("ENTITY");
    ASSERT_EQ(entities.size(), std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i) {
        ASSERT_GE(entities[i].size(), 9u);
        EXPECT_EQ(entities[i][1], "MTEXT");
        EXPECT_EQ(entities[i][8], Hex16(texts[i])) << "text " << i;
    }
}

} // namespace
