// The DXF records' helpers: escape decoding against hand-computed code
// points of each code page, and the record setters.
#include <gtest/gtest.h>

#include "dxf_oracles.h"
#include "exchange/dxf/dxf_records.h"

namespace {

// Checks the escape decoder and the record setters against values worked out by hand. The decoding
// cases sit in one table and are compared as Hex16 text. The setter tests fill a record with
// values that differ from the expected ones before the call, so a field that is left alone shows
// up as a failure.
struct DecodeCase {
    std::u16string in;
    std::u16string out;
};

TEST(DxfRecords, DecodeDxfEscapesReadsEveryForm)
{
    const DecodeCase cases[] = {
        {u"\\U+00E9", u"\u00E9"},
        {u"a\\u+20aCb", u"a\u20ACb"},
        {u"\\U+D83D\\U+DE00", u"\U0001F600"},
        {u"\\M+18140", u"\u3000"}, // 932: ideographic space
        {u"\\M+2A440", u"\u4E00"}, // 950: 一
        {u"\\M+3B0A1", u"\uAC00"}, // 949: 가
        {u"\\M+48861", u"\uAC00"}, // 1361 (Johab): 가
        {u"\\M+5B0A1", u"\u554A"}, // 936: 啊
        {u"\\m+98140", u"\u3000"}, // any other digit: the system's 932
        // Not escapes: too short, not hexadecimal, no plus, other letters.
        {u"\\U+00E", u"\\U+00E"},
        {u"\\U+00G9x", u"\\U+00G9x"},
        {u"\\U00E9xx", u"\\U00E9xx"},
        {u"\\M+1814", u"\\M+1814"},
        {u"\\P\\f", u"\\P\\f"},
        {u"", u""},
    };
    for (const DecodeCase& c : cases) {
        // The input is printed in the same form, so a failure names its row even where the
        // characters cannot be displayed.
        EXPECT_EQ(Hex16(DecodeDxfEscapes(c.in)), Hex16(c.out)) << Hex16(c.in);
    }
}

TEST(DxfRecords, SetInsertResetsWhatAnInsertMustNotInherit)
{
    tagDXFINSERT r;
    r.layer = u"WALLS";
    r.lineType = u"DASHED";
    r.rotation = 30;
    r.scale = {2, 3, 4};
    r.text1 = u"old";
    r.text2 = u"kept";
    SetInsert(r, u"Group0", 12.5, -3);
    EXPECT_EQ(r.blockName, u"Group0");
    EXPECT_EQ(r.insertion.x, 12.5);
    EXPECT_EQ(r.insertion.y, -3);
    EXPECT_EQ(r.insertion.z, 0);
    EXPECT_EQ(r.scale.x, 1.0);
    EXPECT_EQ(r.scale.y, 1.0);
    EXPECT_EQ(r.scale.z, 1.0);
    EXPECT_EQ(r.rotation, 0);
    EXPECT_EQ(r.lineType, u"BYLAYER");
    EXPECT_TRUE(r.layer.empty());
    EXPECT_EQ(r.styleCode, -255);
    EXPECT_TRUE(r.text1.empty());
    // Of the two texts set above only text1 is cleared; text2 keeps what the caller had put there.
    EXPECT_EQ(r.text2, u"kept");
}

TEST(DxfRecords, SetLineTypeSizesTheDashesAndAddLineEdgeAppends)
{
    tagDXFLTYPE lt;
    // The flags, alignment and pattern length start at 5, 0 and 9 so that the 0, 65 and 0 below
    // can only come from the call.
    lt.flags = 5;
    lt.alignment = 0;
    lt.patternLength = 9;
    SetLineType(lt, u"DASHED", u"", 2);
    EXPECT_EQ(lt.name, u"DASHED");
    EXPECT_EQ(lt.flags, 0);
    EXPECT_EQ(lt.alignment, 65);
    EXPECT_EQ(lt.patternLength, 0);
    EXPECT_EQ(lt.dashes, (std::vector<double>{0, 0}));

    tagDXFHATCHLOOP loop;
    AddLineEdge(loop, 1, 2, 3, 4);
    AddLineEdge(loop, 3, 4, 1, 2);
    ASSERT_EQ(loop.edges.size(), 2u);
    // The second edge is the one examined, which shows that a later call appends behind the first
    // edge instead of replacing it.
    EXPECT_EQ(HatchEdgeKind(loop.edges[1]), 1);
    const auto& e = std::get<tagDXFLINEEDGE>(loop.edges[1]);
    EXPECT_EQ(e.x1, 3);
    EXPECT_EQ(e.y2, 2);
    EXPECT_EQ(loop.flags, 1);
}

} // namespace
