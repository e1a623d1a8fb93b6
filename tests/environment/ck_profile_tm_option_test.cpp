/*
 * Tests how groups of options are written to a UTF-16 INI file and read back, comparing either the
 * bytes of the file or the record that a read fills. A record goes out through the Write calls of
 * CkProfileTmOption and returns through its Read calls, with a scratch file as the link.
 * SpoilEveryGroup, ReadEveryGroup and ExpectGroupDefaults form a chain: values are first moved off
 * their defaults, then read, then compared, so a default that turns up there must come from the
 * read. The fixture resets the state that outlives a single test.
 */
#include "environment/ck_profile_tm_option.h"

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/text.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_folder.h"
#include "support/utf16_bytes.h"

namespace {

// Reports failure with -1 whatever it is given, so a test can make a write fail without needing a
// faulty disk.
int FailingSync(int)
{
    return -1;
}

// The settings folder, the shared option values and the sync function are set through free
// functions and live outside the fixture object. SetUp and TearDown therefore have to reset them,
// or one test would affect the next.
class OptionRecordFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        setSettingsFolder(dir_.path() / "settings");
        ResetOptionValues();
    }
    void TearDown() override
    {
        // TearDown also runs when a fatal assertion has left the test body early, so a failing
        // sync function cannot stay in force for the tests that follow.
        setProfileSyncFunction(nullptr);
        setSettingsFolder({});
        ResetOptionValues();
    }
    // Gives only the path. The file itself appears when a CkProfileTmOption is constructed on it
    // or when Put writes it.
    std::filesystem::path Ini() const { return dir_.path() / "TessmarlineLT.INI"; }
    // The loops below count on this replacing the whole file, so the text must bring its own
    // section header and line ends.
    void Put(std::u16string_view text) const { putFileBytes(Ini(), Utf16Bytes(text)); }

    // As a member it is destroyed after TearDown, when the settings folder no longer points into
    // it.
    ScratchFolder dir_;
};

// Every group read from an empty file, starting from a record whose values
// were all changed, gives the defaults written out here by hand.
void SpoilEveryGroup(OptionValues& o)
{
    // These values must differ from the defaults and yet be acceptable on reading, because the
    // round-trip test stores the same record and expects it back. DisplayUnit, for example, is 3
    // here, while a stored 9 is refused. Line types and DimLine are not touched; the round-trip
    // test changes those itself.
    o.PenSketch = {{9, 9, 9}, {7, 7, 7}};
    o.Hatch.SL_A = o.Hatch.SC_A1 = o.Hatch.CY_S = o.Hatch.ST_A = 99;
    o.ConvText = {0, 0, 9, 9, 9, 9, 9, 9};
    o.RasterSystemColor = 1;
    o.DrawColors = {1, 3, 8};
    // The selection colour is kept as an index inside the pen colour table, not as a member of
    // DrawColors. An index of 20 is accepted on reading, 30 is not.
    o.PenColorTable[kEntrySelectionIndex] = 20;
    o.General.surveyMode = 0;
    o.DisplayUnit = 3;
    o.DefaultDpi = 600;
    o.SpeckleX = o.SpeckleY = 1;
    o.AngleStep = 15;
    o.General.selTextSizeMin = o.General.selTextSizeMax = 1;
    o.General.edge = o.General.wheelScrolls = 1;
    o.General.standardPrinting = 0;
    o.General.workDirectory = u"/x/";
    o.General.cloudPitch = o.General.cloudMaxLength = 1;
    o.General.autoSave = 1;
    o.General.autoSaveMinutes = 30;
    o.General.keepFilterMarks = o.General.dynamicDrag = 0;
    o.General.dragStartDistance = o.General.dragEntityMax = o.General.dragPointEntityMax = 3;
    o.MparamDrawSettings.charSizeStep = 4;
    o.General.panZoomFactor = 3;
    // Filled by position: mode is 1, smooth is 2 and the last value, 0, is gapHandling. A member
    // inserted in the middle of ConvertOptions would shift the values after it without an error
    // here.
    o.Convert = {1, 2, 2, 0, 2, 2, 1, 0};
    o.PointMode = {1, 2, 0x3F};
}

void ReadEveryGroup(const CkProfileTmOption& p, OptionValues& o)
{
    p.ReadLineTypes(o);
    p.ReadPenSketch(o);
    p.ReadHatch(o);
    // The resolution is passed because ReadConvText otherwise takes DefaultDpi, which
    // SpoilEveryGroup set to 600 and ReadGeneral has not yet put back at this point. The smallest
    // size would then come out as 8 * 25.4 / 600, about 0.339, instead of 1.016.
    p.ReadConvText(o, 200);
    p.ReadColors(o);
    p.ReadGeneral(o);
    p.ReadConvert(o);
    p.ReadPointMode(o);
    p.ReadDimLineSettings(o);
}

void ExpectGroupDefaults(const OptionValues& o)
{
    const double widths[16] = {0.15, 0.3, 0.5, 0.75, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 6, 7, 8};
    // Each limit except the last lies halfway between its width and the next one: (0.15 + 0.3) / 2
    // = 0.225 and (7 + 8) / 2 = 7.5. The last width has no neighbour above it and ends at 20.
    const double limits[16] = {0.225, 0.4,  0.625, 0.875, 1.25, 1.75, 2.25, 2.75,
                               3.25,  3.75, 4.25,  4.75,  5.5,  6.5,  7.5,  20};
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(o.CurrentLineWidths.widths[n], widths[n]) << n;
        EXPECT_DOUBLE_EQ(o.CurrentLineWidths.thresholds[n], limits[n]) << n;
    }
    const double pitch[5][6] = {{1, 1, 1, 1, 1, 1},
                                {5, 2, 1, 1, 1, 1},
                                {1, 1, 1, 1, 1, 1},
                                {4, 1, 1, 1, 1, 1},
                                {4, 1, 1, 1, 1, 1}};
    for (int t = 0; t < 5; ++t)
        for (int e = 0; e < 6; ++e)
            EXPECT_EQ(o.CurrentLineTypePitches.pitch[t][e], pitch[t][e]) << t << e;
    EXPECT_EQ(o.MparamDrawSettings.lineType, 0);
    EXPECT_EQ(o.MparamDrawSettings.widthClass, 0);

    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(o.PenSketch.width[n], 1);
        EXPECT_EQ(o.PenSketch.layer[n], 0);
    }
    const HatchOptions& h = o.Hatch;
    // Flattened in the order in which WriteHatch stores the keys, so the index printed on a
    // failure finds the member: 12 is CY_S, with a default of 1.6.
    const double hatch[28] = {h.SL_A, h.SL_S, h.SC_A0, h.SC_A1, h.SC_S0, h.SC_S1, h.DL_A,
                              h.DL_G, h.DL_S, h.EA_A,  h.EA_S,  h.CY_A,  h.CY_S,  h.CY_F,
                              h.SB_A, h.SB_H, h.SB_W,  h.SB_X,  h.SB_Y,  h.RB_A,  h.RB_H,
                              h.RB_W, h.RB_X, h.RB_Y,  h.TL_A,  h.TL_G,  h.TL_S,  h.ST_A};
    const double hatchDefaults[28] = {45, 10, 45, 135, 10, 10, 45, 3,  10, 0, 16, 0, 1.6, 1.6,
                                      0,  18, 28, 2,   2,  0,  18, 28, 2,  2, 45, 3, 10,  50};
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(hatch[i], hatchDefaults[i]) << i;

    EXPECT_EQ(o.ConvText.train, 1);
    EXPECT_EQ(o.ConvText.deleteRaster, 1);
    EXPECT_EQ(o.ConvText.alignRatio, 0);
    EXPECT_EQ(o.ConvText.spaceRatio, 1);
    // 8 and 80 pixels in millimetres at 200 dpi: 8 * 25.4 / 200 = 1.016 and 80 * 25.4 / 200 =
    // 10.16. A record read at another resolution would fail here.
    EXPECT_EQ(o.ConvText.minSize, 1.016);
    EXPECT_EQ(o.ConvText.maxSize, 10.16);
    EXPECT_EQ(o.ConvText.mode, 0);
    EXPECT_EQ(o.ConvText.minConfidence, 90);

    EXPECT_EQ(o.RasterSystemColor, 0);
    EXPECT_EQ(o.DrawColors.fadeOtherLayers, 0);
    EXPECT_EQ(o.PenColorTable[kEntrySelectionIndex], 4u);
    EXPECT_EQ(o.DrawColors.constructionColorIndex, 12);
    EXPECT_EQ(o.DrawColors.printColorMode, 0);

    const GeneralOptions& g = o.General;
    EXPECT_EQ(g.surveyMode, 1);
    EXPECT_EQ(o.DisplayUnit, 0);
    EXPECT_EQ(o.DefaultDpi, 200);
    EXPECT_EQ(o.SpeckleX, 5);
    EXPECT_EQ(o.SpeckleY, 5);
    EXPECT_EQ(o.AngleStep, 45);
    EXPECT_EQ(g.selTextSizeMin, 8);
    EXPECT_EQ(g.selTextSizeMax, 80);
    EXPECT_EQ(g.edge, 0);
    EXPECT_EQ(g.wheelScrolls, 0);
    EXPECT_EQ(g.standardPrinting, 1);
    EXPECT_EQ(g.workDirectory, u"");
    EXPECT_EQ(g.cloudPitch, 5);
    EXPECT_EQ(g.cloudMaxLength, 20);
    EXPECT_EQ(g.autoSave, 0);
    EXPECT_EQ(g.autoSaveMinutes, 5);
    EXPECT_EQ(g.keepFilterMarks, 1);
    EXPECT_EQ(g.dynamicDrag, 1);
    EXPECT_EQ(g.dragStartDistance, 10);
    EXPECT_EQ(g.dragEntityMax, 100);
    EXPECT_EQ(g.dragPointEntityMax, 5);
    EXPECT_EQ(o.MparamDrawSettings.charSizeStep, 0);
    EXPECT_EQ(g.panZoomFactor, 1.4);

    const ConvertOptions& c = o.Convert;
    EXPECT_EQ(c.mode, 0);
    EXPECT_EQ(c.smooth, 5);
    EXPECT_EQ(c.contourWidthMax, 5);
    EXPECT_EQ(c.deleteRaster, 1);
    EXPECT_EQ(c.straightenAngle, 5);
    EXPECT_EQ(c.straightenMinLen, 10);
    EXPECT_EQ(c.straighten, 0);
    EXPECT_EQ(c.gapHandling, 1);

    EXPECT_EQ(o.PointMode.on, 0);
    EXPECT_EQ(o.PointMode.area, 1);
    EXPECT_EQ(o.PointMode.kinds, 1);

    const DimLineSettings& d = o.DimLine;
    EXPECT_EQ(d.termStyle, 0);
    EXPECT_EQ(d.termLength, 5);
    EXPECT_EQ(d.distance, 2);
    EXPECT_EQ(d.overshoot, 2);
    EXPECT_EQ(d.markSize, 10);
    EXPECT_EQ(d.arrowAngle, 20);
    EXPECT_EQ(d.slashAngle, 60);
    EXPECT_EQ(d.font.height, 10);
    EXPECT_EQ(d.font.width, 0);
    EXPECT_EQ(d.font.weight, 400);
    EXPECT_EQ(d.font.italic + d.font.underline + d.font.strikeOut, 0);
    EXPECT_EQ(d.font.charSet, 128);
    EXPECT_EQ(d.font.quality, 1);
    EXPECT_EQ(d.font.pitchAndFamily, 1);
    EXPECT_EQ(d.font.face(), u"ＭＳ ゴシック");
}

} // namespace

TEST_F(OptionRecordFile, AFreshFileReadsAsTheDefaults)
{
    // Before any settings are read snapping offers end points,
    // intersections, vertices, midpoints and the free point; a file
    // without the key offers the free point only.
    OptionValues builtIn;
    // 0x2F has five bits set, one for each kind named above; 0x10 is the bit left out.
    EXPECT_EQ(builtIn.PointMode.kinds, 0x2F);
    // Brought to the value of an absent key so that one helper can check both the built-in record
    // and the one read from a file.
    builtIn.PointMode.kinds = 1;
    ExpectGroupDefaults(builtIn);

    CkProfileTmOption p(Ini());
    // Constructing the object is enough to create the file, which then holds just the
    // little-endian UTF-16 byte order mark.
    EXPECT_EQ(fileBytes(Ini()), "\xFF\xFE");
    OptionValues o;
    SpoilEveryGroup(o);
    ReadEveryGroup(p, o);
    ExpectGroupDefaults(o);
}

// The hatch group written into a fresh file, byte for byte.
TEST_F(OptionRecordFile, HatchGroupIsWrittenInItsOrderAndForms)
{
    CkProfileTmOption p(Ini());
    OptionValues o;
    // The two changed values pin down the number format: no trailing zeros, as in 12.5, and six
    // significant digits, so 0.1234567 is stored as 0.123457. A value with more digits does not
    // come back exactly.
    o.Hatch.SL_S = 12.5;
    o.Hatch.CY_S = 0.1234567;
    ASSERT_TRUE(p.WriteHatch(o));
    const std::u16string expected = u"[TessmarlineSettings]\r\n"
                                    u"HatchSL_A=45\r\nHatchSL_S=12.5\r\n"
                                    u"HatchSC_A0=45\r\nHatchSC_A1=135\r\n"
                                    u"HatchSC_S0=10\r\nHatchSC_S1=10\r\n"
                                    u"HatchDL_A=45\r\nHatchDL_G=3\r\nHatchDL_S=10\r\n"
                                    u"HatchEA_A=0\r\nHatchEA_S=16\r\n"
                                    u"HatchCY_A=0\r\nHatchCY_S=0.123457\r\nHatchCY_F=1.6\r\n"
                                    u"HatchSB_A=0\r\nHatchSB_H=18\r\nHatchSB_W=28\r\n"
                                    u"HatchSB_X=2\r\nHatchSB_Y=2\r\n"
                                    u"HatchRB_A=0\r\nHatchRB_H=18\r\nHatchRB_W=28\r\n"
                                    u"HatchRB_X=2\r\nHatchRB_Y=2\r\n"
                                    u"HatchTL_A=45\r\nHatchTL_G=3\r\nHatchTL_S=10\r\n"
                                    u"HatchST_A=50\r\n";
    EXPECT_EQ(fileBytes(Ini()), Utf16Bytes(expected));
}

TEST_F(OptionRecordFile, PenSketchAndLineTypesInterleaveTheirKeys)
{
    CkProfileTmOption p(Ini());
    OptionValues o;
    o.PenSketch = {{0.5, 1, 2.25}, {3, 0, 12}};
    ASSERT_TRUE(p.WritePenSketch(o));
    EXPECT_EQ(fileBytes(Ini()), Utf16Bytes(u"[TessmarlineSettings]\r\n"
                                           u"PenSkWidth0=0.5\r\nPenSkLayer0=3\r\n"
                                           u"PenSkWidth1=1\r\nPenSkLayer1=0\r\n"
                                           u"PenSkWidth2=2.25\r\nPenSkLayer2=12\r\n"));

    // The second writer needs a fresh file. Otherwise the PenSk keys would still stand in the
    // section and the byte comparison below would fail.
    std::filesystem::remove(Ini());
    CkProfileTmOption q(Ini());
    ASSERT_TRUE(q.WriteLineTypes(o));
    std::u16string expected = u"[TessmarlineSettings]\r\n";
    const char* widths[16] = {"0.15", "0.3", "0.5", "0.75", "1", "1.5", "2", "2.5",
                              "3",    "3.5", "4",   "4.5",  "5", "6",   "7", "8"};
    const char* limits[16] = {"0.225", "0.4",  "0.625", "0.875", "1.25", "1.75", "2.25", "2.75",
                              "3.25",  "3.75", "4.25",  "4.75",  "5.5",  "6.5",  "7.5",  "20"};
    for (int n = 0; n < 16; ++n)
        expected += toUtf16("LWidth" + std::to_string(n) + "=" + widths[n] + "\r\nLWidthMax" +
                            std::to_string(n) + "=" + limits[n] + "\r\n");
    // The loop picks characters with 2 * e to step over the commas, which works only while each
    // pitch is a single digit. For t = 1 and e = 1 it takes the character at position 2 and
    // expects LPitch11=2.
    const char* pitch[5] = {"1,1,1,1,1,1", "5,2,1,1,1,1", "1,1,1,1,1,1", "4,1,1,1,1,1",
                            "4,1,1,1,1,1"};
    for (int t = 0; t < 5; ++t)
        for (int e = 0; e < 6; ++e)
            expected += toUtf16("LPitch" + std::to_string(t) + std::to_string(e) + "=" +
                                pitch[t][2 * e] + "\r\n");
    expected += u"LTypeDef=0\r\nLWidthDef=0\r\n";
    EXPECT_EQ(fileBytes(Ini()), Utf16Bytes(expected));
}

TEST_F(OptionRecordFile, AChangedRecordComesBackWhole)
{
    OptionValues o;
    SpoilEveryGroup(o);
    // SpoilEveryGroup leaves the line types and DimLine at their defaults, so they are changed
    // here. Without this the checks below could not tell a stored value from a default.
    o.CurrentLineWidths.widths[3] = 0.8;
    o.CurrentLineWidths.thresholds[15] = 25;
    o.CurrentLineTypePitches.pitch[2][5] = 0.25;
    o.MparamDrawSettings.lineType = 3;
    o.MparamDrawSettings.widthClass = 11;
    o.ConvText.minSize = 0.5; // not the default of any resolution
    o.General.workDirectory = u"/home/u/drawings/";
    o.DimLine.termLength = 4.5;
    o.DimLine.font.italic = 1;
    ASSERT_TRUE(SetDimFontFace(o.DimLine.font, u"Noto Sans CJK JP"));

    // Nine groups go through one object into one file, so each write has to leave the keys of the
    // earlier ones in place.
    CkProfileTmOption p(Ini());
    ASSERT_TRUE(p.WriteLineTypes(o));
    ASSERT_TRUE(p.WritePenSketch(o));
    ASSERT_TRUE(p.WriteHatch(o));
    ASSERT_TRUE(p.WriteConvText(o));
    ASSERT_TRUE(p.WriteColors(o));
    ASSERT_TRUE(p.WriteGeneral(o));
    ASSERT_TRUE(p.WriteConvert(o));
    ASSERT_TRUE(p.WritePointMode(o));
    ASSERT_TRUE(p.WriteDimLineSettings(o));

    writeFuzzSeed("settings", "options.ini", fileBytes(Ini()));
    OptionValues back;
    // A new object and a record with built-in values are used, so a value that was not stored
    // would show up as its default, such as a pen width of 1 instead of 9.
    ReadEveryGroup(CkProfileTmOption(Ini()), back);
    EXPECT_EQ(back.CurrentLineWidths.widths[3], 0.8);
    EXPECT_EQ(back.CurrentLineWidths.thresholds[15], 25);
    EXPECT_EQ(back.CurrentLineTypePitches.pitch[2][5], 0.25);
    EXPECT_EQ(back.MparamDrawSettings.lineType, 3);
    EXPECT_EQ(back.MparamDrawSettings.widthClass, 11);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(back.PenSketch.width[n], 9);
        EXPECT_EQ(back.PenSketch.layer[n], 7);
    }
    EXPECT_EQ(back.Hatch.SL_A, 99);
    EXPECT_EQ(back.Hatch.SC_A1, 99);
    EXPECT_EQ(back.Hatch.CY_S, 99);
    EXPECT_EQ(back.ConvText.train, 0);
    EXPECT_EQ(back.ConvText.minSize, 0.5);
    EXPECT_EQ(back.ConvText.minConfidence, 9);
    EXPECT_EQ(back.RasterSystemColor, 1);
    EXPECT_EQ(back.DrawColors.fadeOtherLayers, 1);
    EXPECT_EQ(back.DrawColors.printColorMode, 3);
    EXPECT_EQ(back.DrawColors.constructionColorIndex, 8);
    EXPECT_EQ(back.PenColorTable[kEntrySelectionIndex], 20u);
    EXPECT_EQ(back.General.surveyMode, 0);
    EXPECT_EQ(back.DisplayUnit, 3);
    EXPECT_EQ(back.DefaultDpi, 600);
    EXPECT_EQ(back.AngleStep, 15);
    EXPECT_EQ(back.General.workDirectory, u"/home/u/drawings/");
    EXPECT_EQ(back.General.autoSaveMinutes, 30);
    EXPECT_EQ(back.General.dragPointEntityMax, 3);
    EXPECT_EQ(back.MparamDrawSettings.charSizeStep, 4);
    EXPECT_EQ(back.General.panZoomFactor, 3);
    EXPECT_EQ(back.Convert.mode, 1);
    EXPECT_EQ(back.Convert.smooth, 2);
    EXPECT_EQ(back.Convert.gapHandling, 0);
    EXPECT_EQ(back.PointMode.on, 1);
    EXPECT_EQ(back.PointMode.area, 2);
    EXPECT_EQ(back.PointMode.kinds, 0x3F);
    EXPECT_EQ(back.DimLine.termLength, 4.5);
    EXPECT_EQ(back.DimLine.font.italic, 1);
    EXPECT_EQ(back.DimLine.font.face(), u"Noto Sans CJK JP");
}

TEST_F(OptionRecordFile, ValuesTheProgramCannotUseTakeTheirDefaults)
{
    struct Case {
        const char16_t* key;
        const char16_t* stored;
    };
    // A refused value is replaced by the default, not moved to the nearest limit: CnvSmooth=11
    // gives 5 and PrmPanZoom=1 gives 1.4. Several cases sit close to a limit, such as 101 for a
    // confidence, while nan, inf and 1e300 cover numbers that parse but cannot be used.
    const Case cases[] = {
        {u"Unit", u"9"},          {u"DPI", u"0"},           {u"DPI", u"nan"},
        {u"LineDeg", u"inf"},     {u"DragJudgeLen", u"51"}, {u"DragPntEntNum", u"0"},
        {u"AS_Span", u"-5"},      {u"CnvSmooth", u"11"},    {u"CnvLWMax", u"0.2"},
        {u"PModeASz", u"3"},      {u"ColorSE", u"30"},      {u"ColorG", u"29"},
        {u"HatchSL_A", u"1e300"}, {u"PrmPanZoom", u"1"},    {u"CvTx_Cnf", u"101"},
    };
    for (const Case& c : cases) {
        // The unknown key must be ignored. Since the whole record is compared afterwards, a bad
        // value may not disturb any other option either.
        Put(std::u16string(u"[TessmarlineSettings]\r\n") + c.key + u"=" + c.stored + u"\r\n" +
            u"NotAnOption=12\r\n");
        OptionValues o;
        SpoilEveryGroup(o);
        ReadEveryGroup(CkProfileTmOption(Ini()), o);
        // Has to stand before the call, as the trace adds the key to failures reported inside
        // ExpectGroupDefaults, which knows nothing of the case.
        SCOPED_TRACE(toUtf8(c.key));
        ExpectGroupDefaults(o);
    }

    // The line types keep what they held before.
    Put(u"[TessmarlineSettings]\r\nLWidth3=-1\r\nLTypeDef=5\r\nLWidthDef=16\r\nLPitch00=abc\r\n");
    OptionValues o;
    // These starting values differ from both the file and the defaults, so a kept 0.7 cannot be
    // mistaken for the default 0.75. The stored indexes are each one past the end: types run from
    // 0 to 4 and width classes from 0 to 15.
    o.CurrentLineWidths.widths[3] = 0.7;
    o.MparamDrawSettings.lineType = 2;
    o.MparamDrawSettings.widthClass = 4;
    o.CurrentLineTypePitches.pitch[0][0] = 3;
    CkProfileTmOption(Ini()).ReadLineTypes(o);
    EXPECT_EQ(o.CurrentLineWidths.widths[3], 0.7);
    EXPECT_EQ(o.MparamDrawSettings.lineType, 2);
    EXPECT_EQ(o.MparamDrawSettings.widthClass, 4);
    EXPECT_EQ(o.CurrentLineTypePitches.pitch[0][0], 3); // letters read as 0, no dash length
}

TEST_F(OptionRecordFile, GroupRulesOnReading)
{
    struct Case {
        std::u16string lines;
        double cylinderSpacing, cylinderFactor;
    };
    // A spacing of zero or nearly zero and a factor below 1 both fall back to 1.6, while a factor
    // of exactly 1 is still accepted. The two are judged separately from the general number check.
    const Case cases[] = {
        {u"HatchCY_S=0\r\nHatchCY_F=0.5\r\n", 1.6, 1.6},
        {u"HatchCY_S=2\r\nHatchCY_F=1\r\n", 2, 1},
        {u"HatchCY_S=0.0000001\r\nHatchCY_F=0.99\r\n", 1.6, 1.6},
    };
    for (const Case& c : cases) {
        Put(u"[TessmarlineSettings]\r\n" + c.lines);
        OptionValues o;
        CkProfileTmOption(Ini()).ReadHatch(o);
        EXPECT_EQ(o.Hatch.CY_S, c.cylinderSpacing);
        EXPECT_EQ(o.Hatch.CY_F, c.cylinderFactor);
    }

    // Character sizes default to 8 and 80 pixels at the resolution given.
    Put(u"[TessmarlineSettings]\r\nCvTx_Tra=0\r\nCvTx_Del=1\r\n");
    OptionValues o;
    // At 400 dpi the sizes are half of those at 200: 8 * 25.4 / 400 = 0.508 and 80 * 25.4 / 400 =
    // 5.08.
    CkProfileTmOption(Ini()).ReadConvText(o, 400);
    EXPECT_EQ(o.ConvText.train, 0);
    EXPECT_EQ(o.ConvText.deleteRaster, 1);
    EXPECT_EQ(o.ConvText.minSize, 0.508);
    EXPECT_EQ(o.ConvText.maxSize, 5.08);
    o.DefaultDpi = 254; // no document open: the "DPI" option
    // The record still holds 0.508 and 5.08 from the read before, so absent keys must be worked
    // out anew instead of kept. At 254 dpi a pixel is 0.1 mm, which gives 0.8 and 8.
    CkProfileTmOption(Ini()).ReadConvText(o);
    EXPECT_EQ(o.ConvText.minSize, 0.8);
    EXPECT_EQ(o.ConvText.maxSize, 8.0);

    // Reading colours also sets the two indexes beside the selection.
    o.PenColorTable[kEntrySelectionIndex - 1] = 77;
    o.PenColorTable[kEntryDefaultIndex] = 77;
    Put(u"[TessmarlineSettings]\r\nColorSE=6\r\n");
    CkProfileTmOption(Ini()).ReadColors(o);
    EXPECT_EQ(o.PenColorTable[kEntrySelectionIndex], 6u);
    EXPECT_EQ(o.PenColorTable[kEntrySelectionIndex - 1], 0u);
    EXPECT_EQ(o.PenColorTable[kEntryDefaultIndex], 10u);
}

TEST_F(OptionRecordFile, WorkDirectoryGetsOneTrailingSeparatorAndEmptyMeansNone)
{
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"WorkDirectory=/data/scans\r\n", u"/data/scans/"},
        {u"WorkDirectory=/data/scans/\r\n", u"/data/scans/"},
        {u"WorkDirectory=\r\n", u""},
        {u"", u""},
    };
    for (const auto& [line, folder] : cases) {
        Put(u"[TessmarlineSettings]\r\n" + line);
        OptionValues o;
        // A folder set beforehand shows that an empty or absent key clears the old one instead of
        // leaving it.
        o.General.workDirectory = u"/before/";
        CkProfileTmOption(Ini()).ReadGeneral(o);
        EXPECT_EQ(o.General.workDirectory, folder) << toUtf8(line);
    }
}

TEST_F(OptionRecordFile, HistoriesSkipEmptyItems)
{
    CkProfileTmOption p(Ini());
    Put(u"[TextStack]\r\nTStackItem9=stale\r\n");
    // The count covers the empty item, and the others keep their position as key number, so
    // "third" stays TStackItem3 and no TStackItem2 is written. The old TStackItem9 must disappear,
    // which means the section is replaced and not merged.
    ASSERT_TRUE(p.WriteTextStack({u"first", u"", u"third"}));
    ASSERT_TRUE(p.WriteDimTextStack({u"φ20", u"R5"}));
    EXPECT_EQ(
        fileBytes(Ini()),
        Utf16Bytes(u"[TextStack]\r\nTStackCount=3\r\nTStackItem1=first\r\nTStackItem3=third\r\n"
                   u"[DimTextStack]\r\nDTStackCount=2\r\nDTStackItem1=φ20\r\nDTStackItem2=R5\r\n"));
    // Reading appends to the vector, so a caller that wants only the stored items must pass an
    // empty one.
    std::vector<std::u16string> items = {u"kept"};
    p.ReadTextStack(items);
    EXPECT_EQ(items, (std::vector<std::u16string>{u"kept", u"first", u"third"}));
    std::vector<std::u16string> dims;
    p.ReadDimTextStack(dims);
    EXPECT_EQ(dims, (std::vector<std::u16string>{u"φ20", u"R5"}));
}

TEST_F(OptionRecordFile, WindowPlacementNeedsAllTenFields)
{
    CkProfileTmOption p(Ini());
    WindowPlacement w;
    w.flags = 2;
    w.showCommand = 3;
    w.minX = -1;
    w.minY = -2;
    w.maxX = -8;
    w.maxY = -9;
    w.left = 10;
    w.top = 20;
    w.right = 1010;
    w.bottom = 820;
    ASSERT_TRUE(p.WriteWindowPos(w));
    // The ten numbers are stored as flags, show command, minimized position, maximized position,
    // then left, top, right and bottom. Their place in the list is all that identifies them.
    EXPECT_EQ(p.GetString(u"Settings", u"WindowPos", nullptr), u"2,3,-1,-2,-8,-9,10,20,1010,820");
    WindowPlacement back;
    ASSERT_EQ(p.ReadWindowPos(back), 1);
    EXPECT_EQ(back.right, 1010);
    EXPECT_EQ(back.minY, -2);

    // The last field, bottom, is missing. The object was constructed before this Put, so the read
    // has to look at the file as it is now and not at contents remembered from earlier.
    Put(u"[Settings]\r\nWindowPos=2,3,-1,-2,-8,-9,10,20,1010\r\n");
    WindowPlacement untouched;
    untouched.left = 55;
    // All fields must be parsed before the record is touched; copying them one by one would
    // already have overwritten left.
    EXPECT_EQ(p.ReadWindowPos(untouched), 0);
    EXPECT_EQ(untouched.left, 55);
}

TEST_F(OptionRecordFile, DialogPositionAndFolderPresets)
{
    CkProfileTmOption p(Ini());
    int32_t x = 9, y = 9;
    // Absent keys count as position 0, 0 and still return 1, so the result does not tell a caller
    // whether a position was ever stored.
    EXPECT_EQ(p.ReadDialogPos(x, y), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ASSERT_TRUE(p.WriteDialogPos(200, -100));
    EXPECT_EQ(p.ReadDialogPos(x, y), 1);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, -100);

    ASSERT_TRUE(p.WriteUserFolder(2, u"/scans", u"", u"/scans/p.tif"));
    // Preset number 6 is refused, and the byte comparison below confirms that no key for it
    // reached the file.
    EXPECT_FALSE(p.WriteUserFolder(6, u"/x", u"x", u"x"));
    std::u16string folder, label, picture;
    ASSERT_TRUE(p.ReadUserFolder(2, folder, label, picture));
    EXPECT_EQ(folder, u"/scans");
    // An empty label is stored as a key with nothing after the equals sign and does not make the
    // read fail.
    EXPECT_EQ(label, u"");
    EXPECT_EQ(picture, u"/scans/p.tif");
    EXPECT_EQ(fileBytes(Ini()),
              Utf16Bytes(u"[States]\r\nDialogPos0X=200\r\nDialogPos0Y=-100\r\n"
                         u"[TessmarlineSettings]\r\nUserFolder2=/scans\r\nUserName2=\r\n"
                         u"ImgFolder2=/scans/p.tif\r\n"));
}

TEST_F(OptionRecordFile, AGroupWriteThatFailsIsReportedAndChangesNothing)
{
    CkProfileTmOption p(Ini());
    OptionValues o;
    ASSERT_TRUE(p.WriteGeneral(o));
    const std::string before = fileBytes(Ini());
    // Makes the new contents differ from the stored ones; with an unchanged record, a write that
    // went through by mistake would leave the same bytes and go unnoticed.
    o.DisplayUnit = 2;
    setProfileSyncFunction(FailingSync);
    EXPECT_FALSE(p.WriteGeneral(o));
    // This write would add a new section, whereas the one before changes an existing one; both
    // must leave the file as it was.
    EXPECT_FALSE(p.WriteTextStack({u"a"}));
    setProfileSyncFunction(nullptr);
    EXPECT_EQ(fileBytes(Ini()), before);
}
