// Fonts and text styles: the font maps from FontName.Lst or the defaults,
// a list that stops the output, the two fixed styles as the file holds
// them, and the "WinFont" styles of dimension texts, shared and apart.
#include <gtest/gtest.h>

#include "dxf_driver_fixtures.h"
#include "entities/draw/face_names.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "exchange/dxfout/dxf_exporter.h"
#include "platform/profile.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/utf16_bytes.h"

#include <fstream>

namespace {

class DxfFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        savedFaces_ = FontNameList;
        FontNameList = {};
        setSettingsFolder(settings_.path());
    }
    void TearDown() override
    {
        setSettingsFolder({});
        FontNameList = savedFaces_;
        ResetOptionValues();
    }
    void WriteList(const std::string& bytes)
    {
        std::ofstream(settings_ / "FontName.Lst", std::ios::binary) << bytes;
    }

    ScratchFolder settings_;

private:
    FaceNameList savedFaces_;
};

TEST_F(DxfFonts, DefaultsWithoutAList)
{
    for (bool folder : {false, true}) {
        if (folder)
            std::filesystem::create_directory(settings_ / "FontName.Lst");
        DxfExporter out;
        ASSERT_EQ(out.LoadFontMaps(), 1);
        const std::map<std::u16string, std::u16string> fileToFace = {
            {u"MS Mincho.ttf", u"ＭＳ 明朝"},        {u"MSMINCHO.TTF", u"ＭＳ 明朝"},
            {u"MS PMincho.ttf", u"ＭＳ Ｐ明朝"},     {u"MSPMINCHO.TTF", u"ＭＳ Ｐ明朝"},
            {u"MS Gothic.ttf", u"ＭＳ ゴシック"},    {u"MSGOTHIC.TTF", u"ＭＳ ゴシック"},
            {u"MS PGothic.ttf", u"ＭＳ Ｐゴシック"}, {u"MSPGOTHIC.TTF", u"ＭＳ Ｐゴシック"}};
        const std::map<std::u16string, std::u16string> faceToFile = {
            {u"ＭＳ 明朝", u"MS Mincho.ttf"},
            {u"ＭＳ Ｐ明朝", u"MS PMincho.ttf"},
            {u"ＭＳ ゴシック", u"MS Gothic.ttf"},
            {u"ＭＳ Ｐゴシック", u"MS PGothic.ttf"}};
        const std::map<std::u16string, int32_t> faceToNumber = {{u"ＭＳ 明朝", 0x8011},
                                                                {u"ＭＳ Ｐ明朝", 0x8012},
                                                                {u"ＭＳ ゴシック", 0x8031},
                                                                {u"ＭＳ Ｐゴシック", 0x8032}};
        EXPECT_EQ(out.fileToFace, fileToFace) << folder;
        EXPECT_EQ(out.faceToFile, faceToFile) << folder;
        EXPECT_EQ(out.faceToNumber, faceToNumber) << folder;
    }
}

TEST_F(DxfFonts, ListLinesFillTheMapsFirstValueKept)
{
    WriteList(Utf16Bytes(u"Arial.ttf,Arial,34\r\n"
                         u"no comma here\r\n"
                         u"Century Gothic.ttf,Century Gothic\r\n"
                         u"arial.otf,Other, 5x\r\n"
                         u"Arial.fon,Arial,99\r\n"
                         u"MS Gothic.ttf,ＭＳ ゴシック,32817"));
    DxfExporter out;
    ASSERT_EQ(out.LoadFontMaps(), 1);
    const std::map<std::u16string, std::u16string> fileToFace = {
        {u"Arial", u"Arial"},
        {u"ARIAL", u"Arial"},
        {u"Century Gothic", u"Century Gothic"},
        {u"CENTURYGOTHIC", u"Century Gothic"},
        {u"arial", u"Other"},
        {u"MS Gothic", u"ＭＳ ゴシック"},
        {u"MSGOTHIC", u"ＭＳ ゴシック"}};
    const std::map<std::u16string, std::u16string> faceToFile = {
        {u"Arial", u"Arial"},
        {u"Century Gothic", u"Century Gothic"},
        {u"Other", u"arial"},
        {u"ＭＳ ゴシック", u"MS Gothic"}};
    const std::map<std::u16string, int32_t> faceToNumber = {
        {u"Arial", 34}, {u"Century Gothic", 0}, {u"Other", 5}, {u"ＭＳ ゴシック", 0x8031}};
    EXPECT_EQ(out.fileToFace, fileToFace);
    EXPECT_EQ(out.faceToFile, faceToFile);
    EXPECT_EQ(out.faceToNumber, faceToNumber);
}

// A list that is there but gives no line stops the output before the
// library starts: the caller's empty file stays empty.
TEST_F(DxfFonts, AnEmptyOrUnreadableListStopsTheOutput)
{
    const std::string lists[] = {
        "",                         // empty
        std::string("\xFF\xFE", 2), // a mark and no line
        "Arial.ttf,Arial,34\r\n",   // no mark: not the list's form
        Utf16Bytes(u"\r\n\r\n"),    // blank lines only
    };
    for (const std::string& list : lists) {
        WriteList(list);
        DxfExporter probe;
        EXPECT_EQ(probe.LoadFontMaps(), 0) << list.size();

        ScratchFolder folder;
        const auto file = folder / "out.dxf";
        DxfExporter out;
        out.outputFile = std::fopen(file.c_str(), "wt");
        ASSERT_NE(out.outputFile, nullptr);
        DxfOutputPath = file.u16string();
        CKRsVtGrp root;
        EXPECT_EQ(out.WriteDrawing({}, root, 420, 297), 0);
        std::fclose(out.outputFile);
        out.outputFile = nullptr;
        EXPECT_EQ(std::filesystem::file_size(file), 0u);
    }
}

TEST_F(DxfFonts, FixedStylesAsTheFileHoldsThem)
{
    struct Case {
        std::vector<std::u16string> faces; // the face-name list
        uint32_t textOptions;
        const char* width;
    } cases[] = {
        {{}, 0, "0.5"},                           // font index 0: 5 / 5, halved
        {{u"ＭＳ ゴシック"}, 1, "1.0"},           // full-width: not halved
        {{u"Arial", u"ＭＳ ゴシック"}, 0, "0.4"}, // another index: 0.8, halved
        {{u"Arial", u"ＭＳ ゴシック"}, 1, "0.8"},
    };
    for (const Case& c : cases) {
        FontNameList.names = c.faces;
        FontNameList.flags.assign(c.faces.size(), 1);
        Options().TextOptionWord = c.textOptions;
        Options().DimText.height = 4;
        Options().DimText.width = c.textOptions ? 4 : 4;
        ScratchFolder folder;
        DxfExporter out;
        ASSERT_EQ(odWriteDxfInit(), 1);
        ASSERT_EQ(out.WriteStandardTextStyle(), 1);
        ASSERT_EQ(out.WriteDimStandardTextStyle(), 1);
        const std::string expected = std::string(R"(0 TABLE
2 STYLE
5 *
330 0
100 AcDbSymbolTable
70 2
0 STYLE
5 *
330 *
100 AcDbSymbolTableRecord
100 AcDbTextStyleTableRecord
2 STANDARD
70 0
40 0.0
41 1.0
50 0.0
71 0
42 5.0
3 TXT.shx
4 BIGFONT.shx
0 STYLE
5 *
330 *
100 AcDbSymbolTableRecord
100 AcDbTextStyleTableRecord
2 DIMSTANDARD
70 0
40 0.0
41 )") + c.width + R"(
50 0.0
71 0
42 4.0
3 MONOTXT.shx
4 EXTFONT.shx
0 ENDTAB
)";
        ExpectSamePairs(Pairs(expected),
                        Span(WrittenPairs(folder / "styles.dxf"), "TABLE", "STYLE", "ENDTAB"),
                        std::string("width ") + c.width);
    }
}

struct StyleAsk {
    int32_t font;
    int32_t flags;
    int kind;
    const char16_t* style;
};

TEST_F(DxfFonts, DimensionTextStylesSharedByFaceAndFlags)
{
    FontNameList.names = {u"ＭＳ ゴシック", u"Century", u"Arial"};
    FontNameList.flags = {1, 1, 1};
    WriteList(Utf16Bytes(u"Arial.ttf,Arial,34\r\nMS Gothic.ttf,ＭＳ ゴシック,32817\r\n"));
    DxfExporter out;
    ASSERT_EQ(out.LoadFontMaps(), 1);
    ASSERT_EQ(odWriteDxfInit(), 1);
    const StyleAsk asks[] = {
        {0, 0, 1, u"WinFont1"},  // new
        {0, 0, 1, u"WinFont1"},  // the same font and flags: shared
        {0, 1, 1, u"WinFont2"},  // bold: apart
        {0, 0, 0, u"WinFont1"},  // another kind, the same face: only kind 1 checks widths
        {2, 2, 2, u"WinFont3"},  // Arial, italic
        {1, 0, 3, u"WinFont4"},  // a face without a number
        {0, 0, 10, u"WinFont5"}, // kind 10 never shares
        {0, 0, 1, u"WinFont1"},
    };
    for (const StyleAsk& a : asks)
        EXPECT_EQ(Hex16(out.GetDimTextStyle({a.font, 3.5, a.flags}, a.kind)), Hex16(a.style))
            << a.font << " " << a.flags << " " << a.kind;

    struct Expected {
        const char16_t* name;
        const char16_t* fontFile;
        const char16_t* face;
        int32_t fontFlags;
        double width;
    } expected[] = {
        {u"WinFont1", u"", u"MS Gothic", 0x8031, 0.8}, // kind 1: twice 0.4
        {u"WinFont2", u"", u"MS Gothic", 0x8031 + 0x2000000, 0.8},
        {u"WinFont3", u"", u"Arial", 34 + 0x1000000, 0.8},
        {u"WinFont4", u"Century.ttf", u"", 0, 0.4},
        {u"WinFont5", u"", u"MS Gothic", 0x8031, 0.4},
    };
    for (const Expected& e : expected) {
        tagDXFSTYLE s;
        ASSERT_EQ(odReadDxfTableStyleData(e.name, s), 1) << Hex16(e.name);
        EXPECT_EQ(Hex16(s.fontFile), Hex16(e.fontFile)) << Hex16(e.name);
        EXPECT_EQ(Hex16(s.bigFontFile), "-") << Hex16(e.name);
        EXPECT_EQ(Hex16(s.trueTypeFace), Hex16(e.face)) << Hex16(e.name);
        EXPECT_EQ(s.fontFlags, e.fontFlags) << Hex16(e.name);
        EXPECT_DOUBLE_EQ(s.widthFactor, e.width) << Hex16(e.name);
        EXPECT_EQ(s.lastHeight, 3.5) << Hex16(e.name);
    }
    ASSERT_EQ(out.textStyles.size(), 5u);
    EXPECT_EQ(out.textStyles[3]->faceName, u"Century");
    EXPECT_EQ(out.textStyles[0]->widthFactor, 0.4); // the cache keeps w itself

    // The R12J outputs use only the two fixed styles.
    out.settings.OUTTYPE = 2;
    EXPECT_EQ(out.GetDimTextStyle({0, 3.5, 0}, 0), u"STANDARD");
    EXPECT_EQ(out.GetDimTextStyle({0, 3.5, 0}, 1), u"DIMSTANDARD");
    out.settings.OUTTYPE = 3;
    EXPECT_EQ(out.GetDimTextStyle({2, 3.5, 1}, 2), u"DIMSTANDARD");
    EXPECT_EQ(out.textStyles.size(), 5u);
}

// Font file and face names from the list reach the file's style table
// inside their own values: a caret, a backslash, a carriage return and a
// character code page 932 lacks.
TEST_F(DxfFonts, HostileFontNamesStayInsideTheirValues)
{
    WriteList(Utf16Bytes(u"Ca^ret\\back\u00E9\rx.ttf,Face\r^1\r\nNumbered,Face\\2,7\r\n"));
    FontNameList.names = {u"Face\r^1", u"Face\\2"};
    FontNameList.flags = {1, 1};
    ScratchFolder folder;
    DxfExporter out;
    ASSERT_EQ(out.LoadFontMaps(), 1);
    ASSERT_EQ(odWriteDxfInit(), 1);
    EXPECT_EQ(out.GetDimTextStyle({0, 2.5, 0}, 0), u"WinFont1");
    EXPECT_EQ(out.GetDimTextStyle({1, 2.5, 0}, 0), u"WinFont2");
    const auto file = folder / "fonts.dxf";
    const auto pairs = WrittenPairs(file);
    ASSERT_FALSE(pairs.empty()) << "a name broke the code/value lines";
    // As the file holds them: the caret and the return as caret pairs, the
    // missing character as "\\U+00E9". Both faces have a number (a line
    // without a third field gives 0), so each travels as its file's stem
    // in the style's extended data and the primary font stays empty.
    std::vector<std::string> fonts, faces;
    const auto styles = Span(pairs, "TABLE", "STYLE", "ENDTAB");
    for (const DxfPair& p : styles) {
        if (p.code == 3)
            fonts.push_back(p.value);
        if (p.code == 1000)
            faces.push_back(p.value);
    }
    EXPECT_EQ(fonts, (std::vector<std::string>{"txt", "", ""}));
    EXPECT_EQ(faces, (std::vector<std::string>{"Ca^ ret\\back\\U+00E9^Mx", "Numbered"}));
    OracleReport ez = ReadWithEzdxf(file);
    ASSERT_TRUE(ez.ran) << ez.detail;
    EXPECT_EQ(ez.auditErrors, 0);
    EXPECT_EQ(ez.Of("STYLE").size(), 3u);
}

} // namespace
