// The dimension value editors: composed texts against hand-written tables
// (insertions at the caret, tolerance texts from deviations, angle
// deviations), the text histories written with hostile texts and read
// back from the file's bytes by an independent reader, and both editors
// driven through the scripted host.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dim_value_text.h"
#include "dialogs/model/dlg_dim_text.h"
#include "dialogs/model/dlg_ed_dim_txt.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/option_values.h"
#include "support/scratch_folder.h"
#include "tests/dialogs/model/ini_by_hand.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

// Private-use characters that steer the drawing of stacked text. The tables put SUP before the
// upper deviation, STK and SUB before the lower one, and NRM at the end of the group. So 20 with
// +0.1 and -0.05 reads 20, SUP, ＋0.1, STK, SUB, －0.05, NRM.
const std::u16string SUP = u"\uE082", SUB = u"\uE083", STK = u"\uE085", NRM = u"\uE086";
// The full-width space takes the place of the full-width sign in front of a zero deviation that
// has no sign.
const std::u16string SP = u"\u3000";

// Widening char by char is enough here, because to_string gives nothing but ASCII digits for a
// size_t.
std::u16string Digits(size_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

TEST(DimValueText, InsertReplacesTheSelection)
{
    // The caret is the index just after the inserted text. In the last row the end 99 is cut to
    // the length 2, so only the 0 is replaced and the caret is 2. In the third row 2..0 becomes
    // 0..2 and the whole text goes.
    struct Case {
        std::u16string text;
        int32_t start, end;
        std::u16string inserted, result;
        int32_t caret;
    } cases[] = {
        {u"20", 0, 0, u"φ", u"φ20", 1},
        {u"R20", 0, 1, u"φ", u"φ20", 1},  // a selected range goes
        {u"20", 2, 0, u"±", u"±", 1},     // an end before the start is ordered
        {u"20", -1, -1, u"°", u"20°", 3}, // none: at the end
        {u"20", 1, 99, u"\uE082", u"2\uE082", 2},
    };
    // Each case is copied because InsertAtSelection edits the text in place. The caret check makes
    // that call, so it has to come before the check of the text.
    for (Case c : cases) {
        EXPECT_EQ(InsertAtSelection(c.text, c.start, c.end, c.inserted), c.caret);
        EXPECT_EQ(c.text, c.result);
    }
}

// The editor's tolerance from numeric deviations.
TEST(DimValueText, EditorToleranceTable)
{
    // Opposite deviations of one size join behind ±, and equal ones are written once without
    // stacking, which also covers 0 and 0. Others are stacked. An empty field is not a zero: an
    // empty lower drops STK and SUB, while an empty upper leaves nothing between SUP and STK.
    struct Case {
        std::u16string value, upper, lower, composed;
    } cases[] = {
        {u"20", u"0.1", u"-0.05", u"20" + SUP + u"＋0.1" + STK + SUB + u"－0.05" + NRM},
        {u"20", u"0.1", u"-0.1", u"20±0.1"},
        {u"20", u"0.2", u"0.2", u"20＋0.2"},
        {u"20", u"0.1", u"", u"20" + SUP + u"＋0.1" + NRM},
        {u"20", u"", u"-0.02", u"20" + SUP + STK + SUB + u"－0.02" + NRM},
        {u"20", u"0", u"0", u"20" + SP + u"0"},
        {u"", u"abc", u"", SUP + SP + u"0" + NRM}, // not a number: 0
        {u"5", u"", u"", u"5"},
        {u"", u"", u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeEditorTolerance(c.value, c.upper, c.lower), c.composed)
            << std::string(c.upper.begin(), c.upper.end());
}

// The value text dialog's tolerance from typed deviations and marks.
TEST(DimValueText, DeviationTable)
{
    // The three marks switch on the number, the upper and the lower deviation, in that order. The
    // number loses its sign, so -12.5 gives 12.5. Unlike in the editor's table, two zero
    // deviations add nothing. A typed sign survives on a zero: +0 gives ＋0, but 0 gets the
    // full-width space.
    struct Case {
        double number;
        std::u16string upper, lower;
        ToleranceMarks marks;
        std::u16string appended;
    } cases[] = {
        {0, u"0.1", u"-0.1", {false, true, true}, u"±0.1"},
        {0, u"0.2", u"-0.1", {false, true, true}, SUP + u"＋0.2" + STK + SUB + u"－0.1" + NRM},
        {0, u"+0", u"-0.1", {false, true, false}, SUP + u"＋0" + NRM},
        {0, u"0", u"0", {false, true, true}, u""},
        {0, u"0.3", u"0.3", {false, true, true}, u"＋0.3"},
        {25, u"-0.2", u"-0.3", {true, false, true}, u"25" + SUP + STK + SUB + u"－0.3" + NRM},
        {-12.5, u"0.1", u"-0.1", {true, false, false}, u"12.5"},
        {0, u"0", u"-0.1", {false, true, true}, SUP + SP + u"0" + STK + SUB + u"－0.1" + NRM},
    };
    // The failure message names the row by its upper deviation. Narrowing it to char loses
    // nothing, since these texts are ASCII.
    for (const Case& c : cases)
        EXPECT_EQ(ComposeDeviationText(c.number, c.upper, c.lower, c.marks), c.appended)
            << std::string(c.upper.begin(), c.upper.end());
}

TEST(DimValueText, DeviationTextsNormalise)
{
    // Only the whole part is tidied: surplus leading zeros go and a missing one is added before
    // the point. The sign and trailing decimals stay as typed, so +01.50 becomes +1.50 and not
    // +1.5.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"+01.50", u"+1.50"}, {u"007", u"7"}, {u"-0.1", u"-0.1"},
        {u"+.5", u"+0.5"},     {u"", u""},     {u"12", u"12"},
    };
    for (const auto& [typed, shown] : cases)
        EXPECT_EQ(NormaliseDeviationText(typed), shown);
}

TEST(DimValueText, AngleDeviations)
{
    // 0.5125° is 0° 30′ 45″.
    const AngleDeviation split = SplitAngleDeviation(-0.5125);
    // Sign 2 is minus and 1 is plus, and the parts themselves carry no sign. 0.5125 × 60 = 30.75
    // minutes, and 0.75 × 60 = 45 seconds.
    EXPECT_EQ(split.sign, 2);
    EXPECT_EQ(split.degrees, 0);
    EXPECT_EQ(split.minutes, 30);
    // The seconds hold what is left after floating-point arithmetic, so they are compared with a
    // tolerance.
    EXPECT_NEAR(split.seconds, 45, 1e-6);

    // The initialisers are sign, degrees, minutes, seconds and the use mark. Both start as 1°30′0″
    // with opposite signs, which is the ± case; the steps below change one property at a time.
    AngleDeviation up{1, 1, 30, 0, true}, down{2, 1, 30, 0, true};
    EXPECT_EQ(FormatAngleDeviation(up), u"1°30′0″");
    EXPECT_EQ(ComposeAngleDeviationText(0, false, up, down), u"±1°30′0″");
    down.sign = 1;
    EXPECT_EQ(ComposeAngleDeviationText(0, false, up, down), u"＋1°30′0″");
    // With different sizes the two angles are stacked, and the true flag now puts the number 45 in
    // front.
    down = {2, 0, 0, 20, true};
    EXPECT_EQ(ComposeAngleDeviationText(45, true, up, down),
              u"45" + SUP + u"＋1°30′0″" + STK + SUB + u"－0°0′20″" + NRM);
    down.use = false;
    EXPECT_EQ(ComposeAngleDeviationText(0, false, up, down), SUP + u"＋1°30′0″" + NRM);
    // No mark, or nothing but zero angles: nothing.
    up.use = false;
    EXPECT_EQ(ComposeAngleDeviationText(0, false, up, down), u"");
    // A marked angle of zero counts as nothing, and the number is then left out too, although its
    // flag is set.
    EXPECT_EQ(
        ComposeAngleDeviationText(0, true, AngleDeviation{0, 0, 0, 0, true}, AngleDeviation{}),
        u"");
}

TEST(DimValueText, HistoryEntriesAreOneLineAndBounded)
{
    // CR LF counts as one break and becomes a single U+E084, while a lone CR or LF becomes one
    // each, also at the very end of the text.
    EXPECT_EQ(HistoryEntry(u"a\r\nb\rc\nd\r"), u"a\uE084b\uE084c\uE084d\uE084");
    std::vector<std::u16string> history{u"Phi20"};
    // Duplicates are found without regard to letter case, and the spelling stored first is kept.
    // An empty text is refused as well.
    EXPECT_FALSE(AddToHistory(history, u"PHI20"));
    EXPECT_FALSE(AddToHistory(history, u""));
    EXPECT_TRUE(AddToHistory(history, u"x\ny"));
    EXPECT_EQ(history, (std::vector<std::u16string>{u"Phi20", u"x\uE084y"}));
    EXPECT_FALSE(AddToHistory(history, u"X\r\nY")); // the same text once escaped
    // The characters from U+4E00 on have no letter case, so all 150 texts are distinct and none is
    // refused as a duplicate.
    for (int i = 0; i < 150; ++i)
        (void)AddToHistory(history, u"t" + std::u16string(1, char16_t(0x4E00 + i)));
    ASSERT_EQ(history.size(), kMaxHistoryEntries);
    // Two older entries and 150 new ones make 152. The oldest are dropped from the front, which
    // leaves numbers 50 to 149, that is 100 entries.
    EXPECT_EQ(history.front(), u"t" + std::u16string(1, char16_t(0x4E00 + 50)));
    EXPECT_EQ(history.back(), u"t" + std::u16string(1, char16_t(0x4E00 + 149)));
}

// gtest builds a new fixture for each test, so every test gets its own host and folder. The
// installed host, the width option and the last selection are shared by the whole process and are
// therefore set up and put back by hand.
class DimValueEditors : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = installDialogHost(&host);
        saved_ = Options().TextOptionWord;
        // The dialog keeps its last selection in static storage. -1 means no selection, so a caret
        // left by an earlier test cannot decide where this one inserts.
        CDlgDimText::LastSelectionStart() = CDlgDimText::LastSelectionEnd() = -1;
    }
    void TearDown() override
    {
        // The previous host goes back before the member host is destroyed, so the installed
        // pointer does not outlive its object.
        installDialogHost(previous_);
        Options().TextOptionWord = saved_;
    }
    std::filesystem::path Ini() const { return dir_.path() / "TessmarlineLT.INI"; }

    ScriptedDialogHost host;
    ScratchFolder dir_;

private:
    DialogHost* previous_ = nullptr;
    uint32_t saved_ = 0;
};

// Hostile texts through both histories: each stays one line of its own
// section, and the history reads back as the escaped texts.
TEST_F(DimValueEditors, HostileTextsKeepTheSettingsFileWhole)
{
    // Each text holds something with a meaning in an INI file: line breaks, a section header, an
    // equals sign, outer spaces, quotes or a comment sign. The last one needs its length given,
    // because the constructor would otherwise stop at the embedded null.
    const std::vector<std::u16string> hostile{u"a\nb",
                                              u"c\rd",
                                              u"\n[TessmarlineSettings]\nDimPntSty=7",
                                              u"[DimTextStack]",
                                              u"k=v",
                                              u"  spaced  ",
                                              u"e\r\nf",
                                              u"\"quoted\"",
                                              u";note",
                                              std::u16string(u"g\0h", 3)};
    // New dialogs work on the same file in each round, so the earlier entries must also survive
    // being loaded and saved again. The answer is queued before Show, which consumes it.
    for (const std::u16string& text : hostile) {
        CDlgDimText dialog(Ini());
        dialog.Start();
        host.Queue(DialogKind::DimText, Answer({{"value", text}}, kIdOk));
        ASSERT_EQ(host.Show(dialog), kIdOk);
        CDlgEdDimTxt editor(u"", Ini());
        host.Queue(DialogKind::EdDimTxt, Answer({{"value", text}}, kIdOk));
        ASSERT_EQ(host.Show(editor), kIdOk);
    }
    const auto file = ReadIniByHand(Ini());
    // Breaks come back as U+E084 and the embedded null is dropped, so g, null, h is stored as gh.
    // Outer spaces and quotes stay.
    std::vector<std::u16string> expected{u"a\uE084b",
                                         u"c\uE084d",
                                         u"\uE084[TessmarlineSettings]\uE084DimPntSty=7",
                                         u"[DimTextStack]",
                                         u"k=v",
                                         u"  spaced  ",
                                         u"e\uE084f",
                                         u"\"quoted\"",
                                         u";note",
                                         u"gh"};
    ASSERT_TRUE(file.contains(u"DimTextStack"));
    ASSERT_TRUE(file.contains(u"TextStack"));
    // The third text contains a complete header line. If its breaks reached the file unescaped,
    // this section would appear.
    EXPECT_FALSE(file.contains(u"TessmarlineSettings"));
    // Both sections have the same layout under different key names: a count, then items numbered
    // from 1.
    for (const auto& [section, prefix, count] :
         {std::tuple{u"DimTextStack", u"DTStackItem", u"DTStackCount"},
          std::tuple{u"TextStack", u"TStackItem", u"TStackCount"}}) {
        const auto& keys = file.at(section);
        EXPECT_EQ(keys.at(count), Digits(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            const std::u16string key = prefix + Digits(i + 1);
            ASSERT_TRUE(keys.contains(key)) << i;
            EXPECT_EQ(keys.at(key), expected[i]) << i;
        }
    }
    // Reading does not turn U+E084 back into line breaks, so the program's own reader returns the
    // same escaped texts.
    std::vector<std::u16string> read;
    CkProfileTmOption(Ini()).ReadDimTextStack(read);
    EXPECT_EQ(read, expected);
}

// The profile writer itself never writes a lone CR or LF.
TEST_F(DimValueEditors, StackWriterEscapesLoneLineBreaks)
{
    // This goes past the dialogs and AddToHistory, so the escaping seen here is done by the
    // writer.
    ASSERT_TRUE(CkProfileTmOption(Ini()).WriteTextStack({u"x\ny", u"p\rq", u"r\r\ns"}));
    const auto file = ReadIniByHand(Ini());
    const auto& keys = file.at(u"TextStack");
    EXPECT_EQ(keys.at(u"TStackItem1"), u"x\uE084y");
    EXPECT_EQ(keys.at(u"TStackItem2"), u"p\uE084q");
    EXPECT_EQ(keys.at(u"TStackItem3"), u"r\uE084s");
}

// The editor: symbols at the caret, the tolerance composer, the history
// taken by a double click and extended only by new texts.
TEST_F(DimValueEditors, EditorInsertsComposesAndKeepsItsHistory)
{
    // The history is stored first because the editor's constructor already loads it.
    ASSERT_TRUE(CkProfileTmOption(Ini()).WriteTextStack({u"R5", u"C2"}));
    CDlgEdDimTxt dialog(u"20", Ini());
    EXPECT_EQ(dialog.history, (std::vector<std::u16string>{u"R5", u"C2"}));
    // The values are filled in before the buttons are pressed in order. φ goes in at 0 and moves
    // the caret to 1, so the tolerance lands between φ and 20.
    host.Queue(DialogKind::EdDimTxt, Answer({{"selStart", 0.0},
                                             {"selEnd", 0.0},
                                             {"tolUpper", std::u16string(u"0.1")},
                                             {"tolLower", std::u16string(u"-0.05")}},
                                            kIdOk, {"diameter", "tolerance"}));
    ASSERT_EQ(host.Show(dialog), kIdOk);
    // φ at the start, then the composed text after it.
    EXPECT_EQ(dialog.value, u"φ" + SUP + u"＋0.1" + STK + SUB + u"－0.05" + NRM + u"20");
    std::vector<std::u16string> stored;
    CkProfileTmOption(Ini()).ReadTextStack(stored);
    EXPECT_EQ(stored, (std::vector<std::u16string>{u"R5", u"C2", dialog.value}));

    // A known text in other letter case is not added; a pick replaces.
    CDlgEdDimTxt again(u"x", Ini());
    // The history index counts from 0, so 1 picks C2. The text is already stored, and OK adds
    // nothing.
    host.Queue(DialogKind::EdDimTxt, Answer({{"history", 1.0}}, kIdOk, {"pickHistory"}));
    ASSERT_EQ(host.Show(again), kIdOk);
    EXPECT_EQ(again.value, u"C2");
    CDlgEdDimTxt upper(u"r5", Ini());
    host.Queue(DialogKind::EdDimTxt, Answer({}, kIdOk));
    ASSERT_EQ(host.Show(upper), kIdOk);
    stored.clear();
    CkProfileTmOption(Ini()).ReadTextStack(stored);
    EXPECT_EQ(stored.size(), 3u);

    // Clearing and cancelling keeps the stored history.
    CDlgEdDimTxt cleared(u"y", Ini());
    // The button empties only the dialog's own list. The file is left alone because the dialog
    // ends with Cancel.
    host.Queue(DialogKind::EdDimTxt, Answer({}, kIdCancel, {"clearHistory"}));
    EXPECT_EQ(host.Show(cleared), kIdCancel);
    EXPECT_TRUE(cleared.history.empty());
    stored.clear();
    CkProfileTmOption(Ini()).ReadTextStack(stored);
    EXPECT_EQ(stored.size(), 3u);

    // The plain entry: value in, edited value out; Cancel leaves it.
    std::u16string value = u"10";
    // With no selection given the symbol goes to the end. The second call presses the same button,
    // so a Cancel that still wrote back would show as 10°°.
    host.Queue(DialogKind::EdDimTxt, Answer({}, kIdOk, {"degree"}));
    EXPECT_TRUE(EditDimValueText(value));
    EXPECT_EQ(value, u"10°");
    host.Queue(DialogKind::EdDimTxt, Answer({}, kIdCancel, {"degree"}));
    EXPECT_FALSE(EditDimValueText(value));
    EXPECT_EQ(value, u"10°");
}

// The value text dialog's insert buttons follow the full-width option.
TEST_F(DimValueEditors, DimTextInsertsByTheWidthOption)
{
    for (const bool wide : {true, false}) {
        Options().TextOptionWord = wide ? 1 : 0;
        CDlgDimText dialog(Ini());
        dialog.workingText = u"5";
        dialog.Start();
        // The caret starts at 0 and moves on by one with each button, so the symbols stand in the
        // order pressed, ahead of the 5. U+E090 is the same in both widths; the 5 after it in the
        // literals is the original digit.
        host.Queue(DialogKind::DimText,
                   Answer({{"selStart", 0.0}, {"selEnd", 0.0}}, kIdOk,
                          {"radius", "openParen", "closeParen", "chamfer", "centred"}));
        ASSERT_EQ(host.Show(dialog), kIdOk);
        EXPECT_EQ(dialog.resultText, wide ? u"Ｒ（）Ｃ\uE0905" : u"R()C\uE0905");
    }
}

// A selected range is replaced by φ and the caret is left after it.
TEST_F(DimValueEditors, DimTextReplacesTheSelection)
{
    CDlgDimText dialog(Ini());
    dialog.workingText = u"R20";
    dialog.Start();
    host.Queue(DialogKind::DimText,
               Answer({{"selStart", 0.0}, {"selEnd", 1.0}}, kIdOk, {"diameter"}));
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(dialog.resultText, u"φ20");
    EXPECT_EQ(dialog.caret, 1);
    // Bit 0 of the state tells the caller that the text is to be taken over.
    EXPECT_EQ(dialog.textState & 1, 1);
}

// Marks, normalising on marking, and the tolerance appended; with the
// full-width option the whole text turns full-width.
TEST_F(DimValueEditors, DimTextTolerance)
{
    CDlgDimText dialog(Ini());
    dialog.workingText = u"20";
    dialog.Start();
    // The tolerance button stays disabled until a deviation is marked.
    EXPECT_FALSE(dialog.FieldEnabled("tolerance"));
    // Setting the mark tidies the typed +00.2 to +0.2. The lower deviation is not typed, so -0.1
    // is the dialog's initial value.
    host.Queue(DialogKind::DimText,
               Answer({{"upper", std::u16string(u"+00.2")}, {"useUpper", 1.0}, {"useLower", 1.0}},
                      kIdOk, {"tolerance"}));
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(dialog.upperText, u"+0.2");
    EXPECT_EQ(dialog.resultText, u"20" + SUP + u"＋0.2" + STK + SUB + u"－0.1" + NRM);

    Options().TextOptionWord = 1;
    CDlgDimText wide(Ini());
    wide.workingText = u"20";
    wide.Start();
    // Both deviations keep their initial values here, and as opposites of one size they join to
    // ±0.1.
    host.Queue(DialogKind::DimText,
               Answer({{"useUpper", 1.0}, {"useLower", 1.0}}, kIdOk, {"tolerance"}));
    ASSERT_EQ(host.Show(wide), kIdOk);
    // The decimals of full-width digits are drawn small.
    EXPECT_EQ(wide.resultText, u"２０±０\uE087．１\uE086");
}

// Several texts: untouched, OK answers no bit 0; a typed text does. The
// format fields write back only when not in the several-values state.
TEST_F(DimValueEditors, DimTextSeveralValues)
{
    CDlgDimText dialog(Ini());
    dialog.workingText = u"A";
    // 0x80 marks several texts. Below it, decimals starts with several values, zeroDisplay has a
    // single one, and grouping does not apply and is disabled.
    dialog.textState = 0x80;
    dialog.decimals = {2, true, true, false};
    dialog.zeroDisplay = {1, false, true, false};
    dialog.grouping = {0, false, false, false};
    dialog.Start();
    EXPECT_FALSE(dialog.FieldEnabled("grouping"));
    host.Queue(DialogKind::DimText, Answer({{"zeroDisplay", 0.0}}, kIdOk));
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(dialog.textState, 0x80);
    EXPECT_FALSE(dialog.decimals.changed);
    EXPECT_TRUE(dialog.zeroDisplay.changed); // moved
    EXPECT_FALSE(dialog.grouping.changed);   // does not apply

    CDlgDimText typed(Ini());
    typed.workingText = u"A";
    typed.textState = 0x80;
    typed.decimals = {2, true, true, false};
    typed.Start();
    host.Queue(DialogKind::DimText,
               Answer({{"value", std::u16string(u"B")}, {"decimals", 4.0}}, kIdOk));
    ASSERT_EQ(host.Show(typed), kIdOk);
    // Typing a text adds bit 0 to the state: 0x80 | 1 = 0x81.
    EXPECT_EQ(typed.textState, 0x81);
    EXPECT_EQ(typed.resultText, u"B");
    // Choosing 4 ends the several-values state of this field, so it is written back, unlike the
    // untouched one above.
    EXPECT_TRUE(typed.decimals.changed);
    EXPECT_EQ(typed.decimals.value, 4);

    // Decimals beyond 6 keep the dialog open; without a document OK does
    // nothing.
    CDlgDimText wrong(Ini());
    wrong.Start();
    host.Queue(DialogKind::DimText, Answer({{"decimals", 7.0}}, kIdOk));
    // Show answers kIdCancel when the scripted OK did not close the dialog.
    EXPECT_EQ(host.Show(wrong), kIdCancel);
    CDlgDimText idle(Ini());
    idle.documentActive = false;
    idle.Start();
    host.Queue(DialogKind::DimText, Answer({}, kIdOk));
    EXPECT_EQ(host.Show(idle), kIdCancel);
}

// OK twice with one text, the second in other case: stored once, in
// "DimTextStack"; clearing then cancelling keeps it.
TEST_F(DimValueEditors, DimTextHistory)
{
    for (const char16_t* text : {u"Phi20", u"PHI20"}) {
        CDlgDimText dialog(Ini());
        dialog.workingText = text;
        dialog.Start();
        host.Queue(DialogKind::DimText, Answer({}, kIdOk));
        ASSERT_EQ(host.Show(dialog), kIdOk);
    }
    CDlgDimText cleared(Ini());
    cleared.Start();
    host.Queue(DialogKind::DimText, Answer({}, kIdCancel, {"clearHistory"}));
    EXPECT_EQ(host.Show(cleared), kIdCancel);
    const auto file = ReadIniByHand(Ini());
    // The whole section is compared, so a second item or a leftover key would fail as well. The
    // first spelling, Phi20, is the one kept.
    EXPECT_EQ(file.at(u"DimTextStack"), (std::map<std::u16string, std::u16string>{
                                            {u"DTStackCount", u"1"}, {u"DTStackItem1", u"Phi20"}}));
    CDlgDimText picked(Ini());
    picked.Start();
    host.Queue(DialogKind::DimText, Answer({{"history", 0.0}}, kIdOk, {"pickHistory"}));
    ASSERT_EQ(host.Show(picked), kIdOk);
    EXPECT_EQ(picked.resultText, u"Phi20");
}

} // namespace
