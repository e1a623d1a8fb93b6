// The line-type settings dialog and its pitch dialog through the scripted
// host: the classes shown per width number, the raising of the maxima
// above a lowered one, the order check, OK against Save against Cancel
// (Save byte for byte against a hand-written file), export and import,
// and the dashes of the pitch samples.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_opt_lt.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "support/scratch_folder.h"
#include "support/utf16_bytes.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

constexpr char16_t kOrderMessage[] = u"最大値は最小値より大きくなければなりません";

// The built-in group as a settings file holds it after a write: widths and
// their class maxima interleaved, the pitch rows, the two defaults.
constexpr char16_t kBuiltInGroup[] = u"[TessmarlineSettings]\r\n"
                                     u"LWidth0=0.15\r\nLWidthMax0=0.225\r\n"
                                     u"LWidth1=0.3\r\nLWidthMax1=0.4\r\n"
                                     u"LWidth2=0.5\r\nLWidthMax2=0.625\r\n"
                                     u"LWidth3=0.75\r\nLWidthMax3=0.875\r\n"
                                     u"LWidth4=1\r\nLWidthMax4=1.25\r\n"
                                     u"LWidth5=1.5\r\nLWidthMax5=1.75\r\n"
                                     u"LWidth6=2\r\nLWidthMax6=2.25\r\n"
                                     u"LWidth7=2.5\r\nLWidthMax7=2.75\r\n"
                                     u"LWidth8=3\r\nLWidthMax8=3.25\r\n"
                                     u"LWidth9=3.5\r\nLWidthMax9=3.75\r\n"
                                     u"LWidth10=4\r\nLWidthMax10=4.25\r\n"
                                     u"LWidth11=4.5\r\nLWidthMax11=4.75\r\n"
                                     u"LWidth12=5\r\nLWidthMax12=5.5\r\n"
                                     u"LWidth13=6\r\nLWidthMax13=6.5\r\n"
                                     u"LWidth14=7\r\nLWidthMax14=7.5\r\n"
                                     u"LWidth15=8\r\nLWidthMax15=20\r\n";

std::u16string PitchLines(const char16_t* row4p6)
{
    return u"LPitch00=1\r\nLPitch01=1\r\nLPitch02=1\r\nLPitch03=1\r\nLPitch04=1\r\nLPitch05=1\r\n"
           u"LPitch10=5\r\nLPitch11=2\r\nLPitch12=1\r\nLPitch13=1\r\nLPitch14=1\r\nLPitch15=1\r\n"
           u"LPitch20=1\r\nLPitch21=1\r\nLPitch22=1\r\nLPitch23=1\r\nLPitch24=1\r\nLPitch25=1\r\n"
           u"LPitch30=4\r\nLPitch31=1\r\nLPitch32=1\r\nLPitch33=1\r\nLPitch34=1\r\nLPitch35=1\r\n"
           u"LPitch40=4\r\nLPitch41=1\r\nLPitch42=1\r\nLPitch43=1\r\nLPitch44=1\r\nLPitch45=" +
           std::u16string(row4p6) + u"\r\n";
}

class OptLT : public testing::Test {
protected:
    void SetUp() override
    {
        previousHost_ = installDialogHost(&host);
        previousUi_ = installUiServices(&messages);
        ResetOptionValues();
    }
    void TearDown() override
    {
        installDialogHost(previousHost_);
        installUiServices(previousUi_);
        ResetOptionValues();
    }
    std::filesystem::path Ini() const { return dir.path() / "TessmarlineLT.INI"; }
    CDlgOptLT Dialog() const { return CDlgOptLT(LineTypeSettings::From(OptionValues{}), Ini()); }
    size_t OrderMessages() const
    {
        size_t n = 0;
        for (const auto& m : messages.messages())
            n += m.text == kOrderMessage;
        return n;
    }

    ScriptedDialogHost host;
    HeadlessUi messages;
    ScratchFolder dir;

private:
    DialogHost* previousHost_ = nullptr;
    UiServices* previousUi_ = nullptr;
};

// Each width number shows its width and the class it bounds; the last
// class shows 10000 and keeps its maximum closed, the first opens it again.
TEST_F(OptLT, WidthNumbersShowTheirClass)
{
    struct Case {
        int32_t number;
        double width, minimum, maximum;
        bool maximumOpen;
    };
    const Case cases[] = {
        {0, 0.15, 0, 0.225, true}, {1, 0.3, 0.225, 0.4, true}, {4, 1, 0.875, 1.25, true},
        {12, 5, 4.75, 5.5, true},  {14, 7, 6.5, 7.5, true},    {15, 8, 7.5, 10000, false},
        {0, 0.15, 0, 0.225, true},
    };
    CDlgOptLT dialog = Dialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        host.Queue(DialogKind::OptLT,
                   Answer({{"widthNo", double(c.number)}}, kIdCancel, {"widthNo"}));
        ASSERT_EQ(host.Show(dialog), kIdCancel);
        EXPECT_EQ(dialog.ShownWidthNo(), c.number);
        EXPECT_DOUBLE_EQ(dialog.width, c.width);
        EXPECT_DOUBLE_EQ(dialog.minimum, c.minimum);
        EXPECT_DOUBLE_EQ(dialog.maximum, c.maximum);
        EXPECT_EQ(dialog.FieldEnabled("maximum"), c.maximumOpen);
    }
    EXPECT_EQ(OrderMessages(), 0u);
}

// A maximum above the classes that follow pushes each of them to its
// predecessor + 0.001 until one already lies above; OK takes the table
// into the running program, whose width classes follow it at once.
TEST_F(OptLT, RaisedMaximumPushesTheFollowingClasses)
{
    CDlgOptLT dialog = Dialog();
    host.Queue(DialogKind::OptLT, Answer({{"widthNo", 3.0}}, kIdCancel, {"widthNo"}));
    (void)host.Show(dialog);
    host.Queue(DialogKind::OptLT, Answer({{"maximum", 2.3}, {"width", 0.8}}, kIdOk));
    ASSERT_EQ(host.Show(dialog), kIdOk);
    OptionValues& o = Options();
    EXPECT_EQ(o.CurrentLineWidths.ClassOf(2.0), 6);
    const OptLTResult result = ApplyOptLT(dialog, kIdOk, o);
    EXPECT_TRUE(result.redraw);
    const double expected[16] = {0.225, 0.4,  0.625, 2.3,  2.301, 2.302, 2.303, 2.75,
                                 3.25,  3.75, 4.25,  4.75, 5.5,   6.5,   7.5,   20};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(o.CurrentLineWidths.thresholds[i], expected[i], 1e-12) << i;
    EXPECT_EQ(o.CurrentLineWidths.widths[3], 0.8);
    EXPECT_EQ(o.CurrentLineWidths.ClassOf(2.0), 3);
    EXPECT_FALSE(std::filesystem::exists(Ini()) && fileBytes(Ini()).size() > 2);
}

// A minimum not below the maximum is refused by OK, by save, by export
// and by each selection change, which keeps its previous selection.
TEST_F(OptLT, OrderCheckRefusesAndKeepsTheSelection)
{
    const std::filesystem::path other = dir.path() / "other.ini";
    CDlgOptLT dialog = Dialog();
    dialog.chooseFile = [&](bool, const std::u16string&, const std::filesystem::path&) {
        return std::optional<std::filesystem::path>(other);
    };
    host.Queue(DialogKind::OptLT, Answer({{"widthNo", 2.0}}, kIdCancel, {"widthNo"}));
    (void)host.Show(dialog);
    // Class 2 runs from 0.4; a maximum of 0.4 is not above it.
    host.Queue(DialogKind::OptLT, Answer({{"maximum", 0.4}}, kIdOk));
    host.Queue(DialogKind::OptLT, Answer({}, kIdCancel, {"save"}));
    host.Queue(DialogKind::OptLT, Answer({}, kIdCancel, {"export"}));
    host.Queue(DialogKind::OptLT, Answer({{"widthNo", 7.0}}, kIdCancel, {"widthNo"}));
    host.Queue(DialogKind::OptLT, Answer({{"lineType", 3.0}}, kIdCancel, {"lineType"}));
    host.Queue(DialogKind::OptLT, Answer({{"defaultWidthNo", 5.0}}, kIdCancel, {"defaultWidthNo"}));
    // The OK kept open takes the next answer: the save's.
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(OrderMessages(), 2u);
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(OrderMessages(), 3u);
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(OrderMessages(), 6u);
    EXPECT_EQ(dialog.ShownWidthNo(), 2);
    EXPECT_EQ(dialog.widthNo, 2);
    EXPECT_EQ(dialog.lineType, 0);
    EXPECT_EQ(dialog.defaultWidthNo, 0);
    EXPECT_EQ(dialog.focus, "maximum");
}

// OK or save with nothing changed ends as Cancel; a change of P6 of type 4
// alone counts and OK takes it into the running program only; Save writes
// exactly the group; Cancel writes nothing.
TEST_F(OptLT, OkSaveAndCancel)
{
    ASSERT_TRUE(CkProfileTmOption(Ini()).CreateIniFile());
    const std::string empty = fileBytes(Ini());
    const Answer toType4({{"lineType", 4.0}}, kIdCancel, {"lineType", "pitch"});
    const Answer backTo0({{"lineType", 0.0}}, kIdOk, {"lineType"});

    CDlgOptLT dialog = Dialog();
    host.Queue(DialogKind::OptLT, Answer({}, kIdOk));
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    host.Queue(DialogKind::OptLT, Answer({}, kIdOk, {"save"}));
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    // The pitch dialog cancelled: nothing changed after all. The model
    // keeps its values from one showing to the next.
    host.Queue(DialogKind::OptLT, toType4);
    host.Queue(DialogKind::LinePitch, Answer({{"p6", 2.5}}, kIdCancel));
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    host.Queue(DialogKind::OptLT, backTo0);
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(dialog.values.pitches.pitch[4][5], 1);

    host.Queue(DialogKind::OptLT, toType4);
    host.Queue(DialogKind::LinePitch, Answer({{"p6", 2.5}}, kIdOk));
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    host.Queue(DialogKind::OptLT, backTo0);
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_FALSE(ApplyOptLT(dialog, kIdCancel, Options()).redraw);
    EXPECT_EQ(Options().CurrentLineTypePitches.pitch[4][5], 1);
    EXPECT_TRUE(ApplyOptLT(dialog, kIdOk, Options()).redraw);
    EXPECT_EQ(Options().CurrentLineTypePitches.pitch[4][5], 2.5);
    EXPECT_EQ(Options().MparamDrawSettings.lineType, 0);
    EXPECT_EQ(fileBytes(Ini()), empty);

    CDlgOptLT saved(LineTypeSettings::From(Options()), Ini());
    host.Queue(DialogKind::OptLT, Answer({{"defaultWidthNo", 2.0}, {"lineType", 4.0}}, kIdOk,
                                         {"defaultWidthNo", "lineType", "save"}));
    const int saveEnd = host.Show(saved);
    ASSERT_EQ(saveEnd, CDlgOptLT::kSave);
    EXPECT_EQ(saved.defaultWidth, 0.5);
    EXPECT_FALSE(ApplyOptLT(saved, saveEnd, Options()).writeFailed);
    EXPECT_EQ(fileBytes(Ini()), Utf16Bytes(std::u16string(kBuiltInGroup) + PitchLines(u"2.5") +
                                           u"LTypeDef=4\r\nLWidthDef=2\r\n"));
}

// Export under a new name makes a UTF-16 file holding the group; export
// under the settings file's own name (any case) rewrites that file;
// import from a missing file creates it with only the mark and fills the
// dialog with the built-in values.
TEST_F(OptLT, ExportAndImport)
{
    const std::filesystem::path other = dir.path() / "lines.ini";
    std::filesystem::path offered;
    std::u16string title;
    std::filesystem::path answer = other;
    CDlgOptLT dialog = Dialog();
    dialog.chooseFile = [&](bool, const std::u16string& t, const std::filesystem::path& o) {
        title = t;
        offered = o;
        return std::optional<std::filesystem::path>(answer);
    };
    host.Queue(DialogKind::OptLT,
               Answer({{"lineType", 1.0}, {"width", 0.2}}, kIdCancel, {"lineType", "export"}));
    EXPECT_EQ(host.Show(dialog), kIdCancel);
    EXPECT_EQ(title, u"線種の設定の書き出し");
    EXPECT_EQ(offered, std::filesystem::path("TessmarlineLT"));
    std::u16string widths = kBuiltInGroup;
    widths.replace(widths.find(u"LWidth0=0.15"), 12, u"LWidth0=0.2");
    EXPECT_EQ(fileBytes(other),
              Utf16Bytes(widths + PitchLines(u"1") + u"LTypeDef=1\r\nLWidthDef=0\r\n"));

    answer = dir.path() / "tessmarlinelt.ini";
    host.Queue(DialogKind::OptLT, Answer({}, kIdCancel, {"export"}));
    (void)host.Show(dialog);
    EXPECT_EQ(fileBytes(Ini()), fileBytes(other));

    const std::filesystem::path missing = dir.path() / "missing.ini";
    answer = missing;
    LineTypeSettings start = LineTypeSettings::From(OptionValues{});
    start.widths.widths[0] = 0.7;
    CDlgOptLT importer(start, Ini());
    ASSERT_EQ(importer.width, 0.7);
    importer.chooseFile = dialog.chooseFile;
    host.Queue(DialogKind::OptLT, Answer({}, kIdCancel, {"import"}));
    (void)host.Show(importer);
    EXPECT_EQ(title, u"線種の設定の読み込み");
    EXPECT_EQ(offered, std::filesystem::path("TessmarlineLT.INI.ini"));
    EXPECT_EQ(fileBytes(missing), std::string("\xFF\xFE", 2));
    EXPECT_EQ(importer.width, 0.15);

    answer = other;
    host.Queue(DialogKind::OptLT, Answer({}, kIdCancel, {"import"}));
    (void)host.Show(importer);
    EXPECT_EQ(importer.width, 0.2);
    EXPECT_EQ(importer.lineType, 1);
}

// The pitch dialog opens with only the values its type uses taking input;
// values outside 0 … 10^6 pixels open as 1, and typed ones outside are
// not taken.
TEST(LinePitch, FieldsAndTypedValues)
{
    const double row[6] = {5, 2, -1, 1e9, 0, 3};
    struct Case {
        int32_t type;
        bool p34, p56;
    };
    for (const Case c : {Case{1, false, false}, Case{2, false, false}, Case{3, true, false},
                         Case{4, true, true}}) {
        CDlgLinePitch d(c.type, row, 1000);
        EXPECT_TRUE(d.FieldEnabled("p1") && d.FieldEnabled("p2"));
        EXPECT_EQ(d.FieldEnabled("p3"), c.p34);
        EXPECT_EQ(d.FieldEnabled("p4"), c.p34);
        EXPECT_EQ(d.FieldEnabled("p5"), c.p56);
        EXPECT_EQ(d.FieldEnabled("p6"), c.p56);
    }
    CDlgLinePitch d(4, row, 1000);
    EXPECT_EQ(d.pitch, (std::array<double, 6>{5, 2, 1, 1, 0, 3}));
    EXPECT_EQ(d.before, d.pitch);
    const std::pair<std::u16string, bool> typed[] = {
        {u"-", false},   {u"7.5", true}, {u"-2", false}, {u"1001", false},
        {u"abc", false}, {u"", false},   {u"0", true},
    };
    double expected = 2;
    for (const auto& [text, taken] : typed) {
        EXPECT_EQ(d.TypePitch(1, text), taken) << toUtf8(text);
        if (taken)
            expected = std::stod(toUtf8(text));
        EXPECT_EQ(d.pitch[1], expected);
    }
}

// Dashes over x = 10 … 60 at 2 pixels a millimetre, worked by hand.
TEST(LinePitch, SampleDashes)
{
    using Dashes = std::vector<std::pair<int, int>>;
    struct Case {
        int32_t type;
        std::array<double, 6> p;
        Dashes dashes;
    };
    const Case cases[] = {
        // 5 mm = 10 px dash, 2 mm = 4 px gap.
        {1, {5, 2, 1, 1, 1, 1}, {{10, 20}, {24, 34}, {38, 48}, {52, 60}}},
        // Type 3 cycles over four: 8 px dash, 2 gap, 2 dash, 2 gap.
        {3,
         {4, 1, 1, 1, 9, 9},
         {{10, 18}, {20, 22}, {24, 32}, {34, 36}, {38, 46}, {48, 50}, {52, 60}}},
        // 0.3 mm rounds to 1 px; 1.2 mm to 2 (2.4 + 0.5 truncated).
        {4,
         {1.2, 0.3, 0.3, 0.3, 0.3, 0.3},
         {{10, 12}, {13, 14}, {15, 16}, {17, 19}, {20, 21}, {22, 23}, {24, 26}, {27, 28},
          {29, 30}, {31, 33}, {34, 35}, {36, 37}, {38, 40}, {41, 42}, {43, 44}, {45, 47},
          {48, 49}, {50, 51}, {52, 54}, {55, 56}, {57, 58}, {59, 60}}},
        // A cycle of nothing but values under half a pixel draws nothing,
        // as does any negative value; the unused values do not count.
        {1, {0.2, 0.2, 5, 5, 5, 5}, {}},
        {2, {5, 2, 1, 1, -1, 1}, {}},
        // Zeros as before values never hang the painting.
        {4, {0, 0, 0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(PitchSampleDashes(c.type, c.p, 2.0, 10, 60), c.dashes);
    }
}

} // namespace
