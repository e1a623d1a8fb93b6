#include "environment/startup_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "environment/ck_profile_tm_option.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_folder.h"
#include "support/utf16_bytes.h"

namespace {

class StartupSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(program());
        setSettingsFolder(dir_.path() / "settings");
    }
    void TearDown() override { setSettingsFolder({}); }
    std::filesystem::path program() const { return dir_.path() / "program"; }
    std::filesystem::path settings() const { return dir_.path() / "settings"; }

    ScratchFolder dir_;
};

// The old form as an older version wrote it.
const char16_t* kOldIni =
    u"[Settings]\r\nWindowPos=0,1,-1,-1,-8,-8,100,50,1300,950\r\n"
    u"[TessmarlineSettings]\r\n"
    u"Font=MS Mincho\r\n"
    u"LWidth=100,200,300,400,500,600,700,800,900,1000,1100,1200,1300,1400,1500,1600\r\n"
    u"LWidthMax=150,250,350,450,550,650,750,850,950,1050,1150,1250,1350,1450,1550\r\n"
    u"LPitch1=6000,2000,500,500,500,500\r\n"
    u"LPitch2=1,2\r\n"
    u"LType=2,5\r\n"
    u"DimnStyle=1,4000,1500,2500,8000,30000,45000\r\n"
    u"DimnFont=12,0,700,1,0,0,IPAGothic\r\n"
    u"HatchStyle=30000,5000\r\n"
    u"Colors=1,1,6,10,1\r\n"
    u"ConvertText=0,1,500,1500,2000,20000,1,80\r\n"
    u"Unit=3\r\nDPI=400000\r\nSpeckle=3000,4000\r\nLineDeg=15000\r\n"
    u"SelTextSize=5000,500000\r\nEdge=2\r\nWheel=1\r\nPlot=7\r\n"
    u"CloudPitch=2500\r\nCloudMaxlen=12000\r\nAutoSave=1\r\nAS_Span=10\r\n"
    u"Convert=1,20,8000,0,3000,15000,1,0\r\n"
    u"ParamFileName=/data/my.cnv\r\nWorkDirectory=/data/work\r\n"
    u"PntMode=1,2,47\r\n"
    u"[TextStack]\r\nTStackCount=2\r\nTStackItem1=A\r\nTStackItem2=B\r\n"
    u"[States]\r\nDialogPos0=120,80\r\n";

} // namespace

TEST_F(StartupSettings, FirstRunCopiesDefaultsAndMakesTheWorkFolder)
{
    for (const char* name :
         {"default.cnv", "default.icr", "FontName.lst", "MixKey.ini", "TessmarlineLT.INI"})
        putFileBytes(program() / name, std::string("from the program folder ") + name);
    const auto folder = PrepareSettingsFolder(program());
    EXPECT_EQ(folder, settings());
    EXPECT_TRUE(std::filesystem::is_directory(settings() / "Temp"));
    EXPECT_EQ(fileBytes(settings() / "MixKey.ini"), "from the program folder MixKey.ini");

    // A second run copies nothing over what the user has.
    putFileBytes(settings() / "MixKey.ini", "the user's map");
    (void)PrepareSettingsFolder(program());
    EXPECT_EQ(fileBytes(settings() / "MixKey.ini"), "the user's map");
}

// A new settings folder keeps the built-in point mode; a settings file
// that lacks a point-mode key reads that key's default.
TEST_F(StartupSettings, PointModeOfANewFolderAndOfAFileWithoutTheKeys)
{
    OptionValues fresh;
    const SettingsPaths paths = LoadStartupSettings(program(), fresh);
    EXPECT_EQ(fresh.PointMode.kinds, 0x2F);
    EXPECT_EQ(fresh.PointMode.area, 1);
    EXPECT_EQ(fresh.PointMode.on, 0);

    putFileBytes(paths.optionIni, Utf16Bytes(u"[TessmarlineSettings]\r\nPModeASz=2\r\n"));
    OptionValues read;
    (void)LoadStartupSettings(program(), read);
    EXPECT_EQ(read.PointMode.kinds, 1);
    EXPECT_EQ(read.PointMode.area, 2);

    // What the exit writes into the new folder comes back as it was.
    std::filesystem::remove(paths.optionIni);
    OptionValues first;
    (void)LoadStartupSettings(program(), first);
    ASSERT_TRUE(CkProfileTmOption(paths.optionIni).WritePointMode(first));
    OptionValues second;
    (void)LoadStartupSettings(program(), second);
    EXPECT_EQ(second.PointMode.kinds, 0x2F);
}

TEST_F(StartupSettings, PaperIniCountsOnlyWithItsVersion)
{
    std::string bytes(56, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put32(0, 8195);
    for (uint32_t i = 0; i < 5; ++i)
        put32(4 + 4 * i, 10 + i);
    const double margins[4] = {10, 12.5, 15, 20.25};
    std::memcpy(bytes.data() + 24, margins, sizeof margins); // little-endian machine
    putFileBytes(dir_ / "paper.ini", bytes);
    PageSetupDefaults p;
    ASSERT_TRUE(ReadPaperIni(dir_ / "paper.ini", p));
    EXPECT_TRUE(p.fromFile);
    EXPECT_EQ(p.settings[0], 10);
    EXPECT_EQ(p.settings[4], 14);
    EXPECT_EQ(p.margins[1], 12.5);
    EXPECT_EQ(p.margins[3], 20.25);

    put32(0, 8194);
    putFileBytes(dir_ / "paper.ini", bytes);
    PageSetupDefaults q;
    EXPECT_FALSE(ReadPaperIni(dir_ / "paper.ini", q));
    EXPECT_FALSE(q.fromFile);
    putFileBytes(dir_ / "short.ini", bytes.substr(0, 40));
    EXPECT_FALSE(ReadPaperIni(dir_ / "short.ini", q));
}

// paper.ini is outside input that seeds every new document and print
// layout: what it holds is brought into range, each case worked out by
// hand from the sheet it describes (A4 297 x 210, A0 1188 x 840).
TEST_F(StartupSettings, PaperIniIsBroughtIntoRange)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Side {
        int32_t settings[5];
        double margins[4];
    };
    struct Case {
        const char* what;
        Side file, read;
    };
    const Case cases[] = {
        {"in range",
         {{2, 297, 210, 1, 1}, {10, 12.5, 15, 20.25}},
         {{2, 297, 210, 1, 1}, {10, 12.5, 15, 20.25}}},
        {"paper below the table", {{-1, 297, 210, 1, 1}, {}}, {{2, 297, 210, 1, 1}, {}}},
        {"paper beyond the user's size", {{13, 297, 210, 0, 1}, {}}, {{2, 297, 210, 0, 1}, {}}},
        {"user sides of none and below", {{12, 0, -5, 1, 1}, {}}, {{12, 297, 210, 1, 1}, {}}},
        {"user sides too long", {{12, 5000, 4001, 1, 1}, {}}, {{12, 4000, 4000, 1, 1}, {}}},
        {"orientation other than 0", {{1, 297, 210, 7, 9}, {}}, {{1, 297, 210, 1, 9}, {}}},
        {"margins not numbers, negative, beyond 1000",
         {{5, 297, 210, 1, 1}, {nan, -3, inf, 100}},
         {{5, 297, 210, 1, 1}, {0, 0, 1000, 100}}},
        {"A4 across narrower than its margins",
         {{1, 297, 210, 1, 1}, {150, 10, 147, 10}},
         {{1, 297, 210, 1, 1}, {0, 10, 0, 10}}},
        {"A4 across, room left",
         {{1, 297, 210, 1, 1}, {150, 10, 146, 10}},
         {{1, 297, 210, 1, 1}, {150, 10, 146, 10}}},
        {"A4 upright: margins as wide as the sheet",
         {{1, 297, 210, 0, 1}, {100, 100, 110, 100}},
         {{1, 297, 210, 0, 1}, {0, 100, 0, 100}}},
        {"user's paper lower than its margins",
         {{12, 100, 50, 1, 1}, {0, 30, 0, 30}},
         {{12, 100, 50, 1, 1}, {0, 0, 0, 0}}},
        {"minus infinity",
         {{2, 297, 210, 1, 1}, {-inf, 1, 2, 3}},
         {{2, 297, 210, 1, 1}, {0, 1, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes(56, '\0');
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
        };
        put32(0, 8195);
        for (size_t i = 0; i < 5; ++i)
            put32(4 + 4 * i, static_cast<uint32_t>(c.file.settings[i]));
        std::memcpy(bytes.data() + 24, c.file.margins, 32); // little-endian machine
        putFileBytes(dir_ / "paper.ini", bytes);
        PageSetupDefaults p;
        ASSERT_TRUE(ReadPaperIni(dir_ / "paper.ini", p));
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(p.settings[i], c.read.settings[i]) << "setting " << i;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(p.margins[i], c.read.margins[i]) << "margin " << i;
    }
}

TEST_F(StartupSettings, OldSettingsMigrateOnce)
{
    std::filesystem::create_directories(settings());
    putFileBytes(settings() / "TmPraxenLT.INI", Utf16Bytes(kOldIni));
    OptionValues o;
    const SettingsPaths paths = LoadStartupSettings(program(), o);
    EXPECT_EQ(paths.optionIni, settings() / "TessmarlineLT.INI");
    EXPECT_EQ(paths.dimensionIni, settings() / "TmDimParam.ini");
    EXPECT_EQ(o.WorkFolder, settings() / "Temp");
    EXPECT_EQ(applicationProfile().getInt(u"", u"CnvOldOpt", 0), 1);

    // Read back from the new file into a fresh record.
    OptionValues n;
    LoadFrameSettings(paths, n);
    CkProfileTmOption p(paths.optionIni);
    p.ReadPointMode(n);
    EXPECT_EQ(n.FontText, u"MS Mincho");
    EXPECT_EQ(n.CurrentLineWidths.widths[0], 0.1);
    EXPECT_EQ(n.CurrentLineWidths.widths[15], 1.6);
    EXPECT_EQ(n.CurrentLineWidths.thresholds[14], 1.55);
    EXPECT_EQ(n.CurrentLineWidths.thresholds[15], 20); // the sixteenth keeps its value
    EXPECT_EQ(n.MparamDrawSettings.lineType, 2);
    EXPECT_EQ(n.MparamDrawSettings.widthClass, 5);
    EXPECT_EQ(n.CurrentLineTypePitches.pitch[1][0], 6);
    EXPECT_EQ(n.CurrentLineTypePitches.pitch[2][0], 1); // incomplete: its defaults
    EXPECT_EQ(n.CurrentLineTypePitches.pitch[2][2], 0.3);
    EXPECT_EQ(n.CurrentLineTypePitches.pitch[0][0], 0.3); // missing: its defaults
    EXPECT_EQ(n.DimLine.termStyle, 1);
    EXPECT_EQ(n.DimLine.termLength, 4);
    EXPECT_EQ(n.DimLine.slashAngle, 45);
    EXPECT_EQ(n.DimLine.font.height, 12);
    EXPECT_EQ(n.DimLine.font.weight, 700);
    EXPECT_EQ(n.DimLine.font.italic, 1);
    EXPECT_EQ(n.DimLine.font.face(), u"IPAGothic");
    EXPECT_EQ(n.Hatch.SL_A, 45); // a list that did not read whole
    EXPECT_EQ(n.Hatch.SC_A1, 45);
    EXPECT_EQ(n.RasterSystemColor, 1);
    EXPECT_EQ(n.PenColorTable[kEntrySelectionIndex], 6u);
    EXPECT_EQ(n.DrawColors.constructionColorIndex, 10);
    EXPECT_EQ(n.ConvText.train, 0);
    EXPECT_EQ(n.ConvText.spaceRatio, 1.5);
    EXPECT_EQ(n.ConvText.maxSize, 20);
    EXPECT_EQ(n.ConvText.minConfidence, 80);
    EXPECT_EQ(n.DisplayUnit, 3);
    EXPECT_EQ(n.DefaultDpi, 400);
    EXPECT_EQ(n.SpeckleX, 3);
    EXPECT_EQ(n.SpeckleY, 4);
    EXPECT_EQ(n.General.selTextSizeMin, 8);
    EXPECT_EQ(n.General.selTextSizeMax, 80);
    EXPECT_EQ(n.General.edge, 0);
    EXPECT_EQ(n.General.wheelScrolls, 1);
    EXPECT_EQ(n.General.standardPrinting, 1);
    EXPECT_EQ(n.General.cloudPitch, 2.5);
    EXPECT_EQ(n.General.autoSave, 1);
    EXPECT_EQ(n.General.autoSaveMinutes, 10);
    EXPECT_EQ(n.General.workDirectory, u"/data/work/");
    EXPECT_EQ(n.Convert.mode, 1);
    EXPECT_EQ(n.Convert.smooth, 5); // 20 is out of its range
    EXPECT_EQ(n.Convert.contourWidthMax, 8);
    EXPECT_EQ(n.Convert.straightenMinLen, 15);
    EXPECT_EQ(n.ParamFileName, u"/data/my.cnv");
    EXPECT_EQ(n.PointMode.on, 1);
    EXPECT_EQ(n.PointMode.area, 2);
    EXPECT_EQ(n.PointMode.kinds, 47);
    EXPECT_EQ(n.AngleStep, 15);
    std::vector<std::u16string> history;
    p.ReadTextStack(history);
    EXPECT_EQ(history, (std::vector<std::u16string>{u"A", u"B"}));
    int32_t x = 0, y = 0;
    p.ReadDialogPos(x, y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 80);
    WindowPlacement w;
    ASSERT_EQ(p.ReadWindowPos(w), 1);
    EXPECT_EQ(w.right, 1300);

    // Once migrated, a changed old file is not read again.
    ASSERT_TRUE(p.WriteInt(nullptr, u"Unit", 1));
    OptionValues again;
    (void)LoadStartupSettings(program(), again);
    LoadFrameSettings(paths, again);
    EXPECT_EQ(again.DisplayUnit, 1);
}

TEST_F(StartupSettings, OldListsThatStopTheOldReader)
{
    struct Case {
        std::u16string lines;
        double speckleX, angleStep;
        int32_t autoSaveMinutes;
        uint32_t selection;
    };
    const Case cases[] = {
        // An oversized speckle list ends the general keys; the angle step
        // is read once more with the point mode.
        {u"Speckle=2000000,1\r\nLineDeg=15000\r\nAS_Span=9\r\n", 5, 15, 5, 4},
        {u"Speckle=2000,1000\r\nLineDeg=15000\r\nAS_Span=9\r\n", 2, 15, 9, 4},
        // A colour outside 0 … 14 changes no colour.
        {u"Colors=1,2,3,15,0\r\n", 5, 45, 5, 4},
    };
    for (const Case& c : cases) {
        const ScratchFolder scratch;
        putFileBytes(scratch / "old.ini", Utf16Bytes(u"[TessmarlineSettings]\r\n" + c.lines));
        OptionValues o;
        ASSERT_TRUE(MigrateOldSettings(scratch / "old.ini", scratch / "new.ini", o));
        SCOPED_TRACE(toUtf8(c.lines));
        EXPECT_EQ(o.SpeckleX, c.speckleX);
        EXPECT_EQ(o.AngleStep, c.angleStep);
        EXPECT_EQ(o.General.autoSaveMinutes, c.autoSaveMinutes);
        EXPECT_EQ(o.PenColorTable[kEntrySelectionIndex], c.selection);
        EXPECT_EQ(o.DrawColors.constructionColorIndex, 12);
    }
}

// The dimension INI: made with only the UTF-16 mark when missing, read and
// left as it is when present, and never made without a path.
TEST_F(StartupSettings, DimensionIniMadeWithItsMarkOnlyWhenMissing)
{
    std::filesystem::create_directories(settings());
    SettingsPaths paths;
    paths.settingsFolder = settings();
    paths.optionIni = settings() / "TessmarlineLT.INI";
    paths.dimensionIni = settings() / "TmDimParam.ini";

    OptionValues fresh;
    LoadFrameSettings(paths, fresh);
    EXPECT_EQ(fileBytes(paths.dimensionIni), std::string("\xFF\xFE"));
    EXPECT_EQ(fresh.RatioWord & 0xFFFF, 100u | 50u << 8);

    const std::string own = Utf16Bytes(u"[DimDef]\r\nDeciRate=80\r\n");
    putFileBytes(paths.dimensionIni, own);
    OptionValues read;
    LoadFrameSettings(paths, read);
    EXPECT_EQ(fileBytes(paths.dimensionIni), own);
    EXPECT_EQ(read.RatioWord & 0xFFFF, 80u | 50u << 8);

    std::filesystem::remove(paths.dimensionIni);
    paths.dimensionIni.clear();
    OptionValues none;
    LoadFrameSettings(paths, none);
    EXPECT_FALSE(std::filesystem::exists(settings() / "TmDimParam.ini"));
}

// Values of the old file that no drawing could use (a dash of no length,
// an angle step of 0, a cylinder hatch without spacing) leave the value in
// force, as the new file's reader does; each file is a fuzz seed.
TEST_F(StartupSettings, OldValuesOutsideTheirRangeKeepTheValueInForce)
{
    const std::u16string speckle = u"Speckle=1000,1000\r\n"; // lets the general keys be read
    std::u16string hatch = u"HatchStyle=";
    for (int i = 0; i < 28; ++i)
        hatch += i == 12 ? u"0," : i == 13 ? u"500," : u"7000,"; // CY_S 0, CY_F 0.5
    hatch.back() = u'\r';
    hatch += u"\n";
    struct Case {
        std::u16string lines;
        double angleStep, pitch10, pitch11, cylinderSpacing, cylinderFactor;
        int32_t dragStart;
    };
    const Case cases[] = {
        {speckle + u"LineDeg=0\r\n", 45, 5, 2, 1.6, 1.6, 10},
        {u"LineDeg=0\r\n", 45, 5, 2, 1.6, 1.6, 10},
        {u"LineDeg=-15000\r\n", 45, 5, 2, 1.6, 1.6, 10},
        {u"LineDeg=400000\r\n", 45, 5, 2, 1.6, 1.6, 10},
        {speckle + u"LineDeg=360000\r\n", 360, 5, 2, 1.6, 1.6, 10},
        {u"LPitch1=6000,0,500,500,500,500\r\n", 45, 5, 2, 1.6, 1.6, 10},
        {u"LPitch1=6000,-2,500,500,500,500\r\n", 45, 5, 2, 1.6, 1.6, 10},
        {u"LPitch1=6000,2500,500,500,500,500\r\n", 45, 6, 2.5, 1.6, 1.6, 10},
        {hatch, 45, 5, 2, 1.6, 1.6, 10},
        {speckle + u"DragJudgeLen=0\r\n", 45, 5, 2, 1.6, 1.6, 10},
        {speckle + u"DragJudgeLen=51\r\n", 45, 5, 2, 1.6, 1.6, 10},
        {speckle + u"DragJudgeLen=50\r\n", 45, 5, 2, 1.6, 1.6, 50},
    };
    writeFuzzSeed("old_settings", "full.ini", Utf16Bytes(kOldIni));
    int n = 0;
    for (const Case& c : cases) {
        const ScratchFolder scratch;
        const std::string bytes = Utf16Bytes(u"[TessmarlineSettings]\r\n" + c.lines);
        writeFuzzSeed("old_settings", "range" + std::to_string(n++) + ".ini", bytes);
        putFileBytes(scratch / "old.ini", bytes);
        OptionValues o;
        (void)ReadOldSettings(scratch / "old.ini", o); // what the migration leaves in force
        SCOPED_TRACE(toUtf8(c.lines));
        EXPECT_EQ(o.AngleStep, c.angleStep);
        EXPECT_EQ(o.CurrentLineTypePitches.pitch[1][0], c.pitch10);
        EXPECT_EQ(o.CurrentLineTypePitches.pitch[1][1], c.pitch11);
        EXPECT_EQ(o.Hatch.CY_S, c.cylinderSpacing);
        EXPECT_EQ(o.Hatch.CY_F, c.cylinderFactor);
        EXPECT_EQ(o.General.dragStartDistance, c.dragStart);
    }
}

namespace {

int64_t anHourLater()
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return (int64_t{t.tv_sec} + 3600) * 1'000'000'000;
}

} // namespace

// The main frame's reading of a large option file (a long history and much
// that no reader asks for) parses it once, the dimension file once, and
// finds what a hand-written table says; a value the program writes
// meanwhile is read back.
TEST_F(StartupSettings, FrameSettingsParseEachFileOnce)
{
    std::filesystem::create_directories(settings());
    SettingsPaths paths;
    paths.settingsFolder = settings();
    paths.optionIni = settings() / "TessmarlineLT.INI";
    paths.dimensionIni = settings() / "TmDimParam.ini";

    std::u16string text = u"[TessmarlineSettings]\r\nUnit=2\r\nDPI=600\r\nCnvSmooth=7\r\n"
                          u"HatchSL_S=2.5\r\nFont=Noto Sans\r\n[TextStack]\r\nTStackCount=1000\r\n";
    for (int i = 1; i <= 1000; ++i)
        text += toUtf16("TStackItem" + std::to_string(i) + "=item " + std::to_string(i) + "\r\n");
    text += u"[Unread]\r\n";
    for (int i = 0; i < 30000; ++i)
        text += toUtf16("filler" + std::to_string(i) + "=" + std::string(8, 'x') + "\r\n");
    putFileBytes(paths.optionIni, Utf16Bytes(text));
    ASSERT_GT(std::filesystem::file_size(paths.optionIni), 800'000u);
    putFileBytes(paths.dimensionIni, Utf16Bytes(u"[DimDef]\r\nDeciRate=80\r\n"));
    setProfileClockFunction(anHourLater); // the files are settled

    const ProfileFileCounts before = profileFileCounts();
    OptionValues o;
    LoadFrameSettings(paths, o);
    std::vector<std::u16string> history;
    CkProfileTmOption(paths.optionIni).ReadTextStack(history);
    const ProfileFileCounts after = profileFileCounts();
    EXPECT_EQ(after.parses - before.parses, 2u);
    EXPECT_EQ(after.reads - before.reads, 2u);

    EXPECT_EQ(o.DisplayUnit, 2);
    EXPECT_EQ(o.DefaultDpi, 600);
    EXPECT_EQ(o.Convert.smooth, 7);
    EXPECT_EQ(o.Hatch.SL_S, 2.5);
    EXPECT_EQ(o.FontText, u"Noto Sans");
    EXPECT_EQ(o.RatioWord & 0xFFFF, 80u | 50u << 8);
    ASSERT_EQ(history.size(), 1000u);
    for (int i = 1; i <= 1000; ++i)
        EXPECT_EQ(history[size_t(i - 1)], toUtf16("item " + std::to_string(i)));

    const CkProfileTmOption options(paths.optionIni);
    ASSERT_TRUE(options.WriteInt(nullptr, u"Unit", 4));
    OptionValues again;
    LoadFrameSettings(paths, again);
    EXPECT_EQ(again.DisplayUnit, 4);
    EXPECT_EQ(again.DefaultDpi, 600);
    setProfileClockFunction(nullptr);
}
