// The balloon and marker text dialog through the scripted host, and the
// running labels it starts against hand-written sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_maker_text_new.h"
#include "dialogs/model/text_settings.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

// The first label and the next ones of a run.
std::vector<std::u16string> Labels(const CDlgMakerTextNew& dialog, int n)
{
    // StartSequence both fills the run and returns the first label, so it must come before any
    // AdvanceSequence. The result holds that first label even when n is below 1.
    BalloonSequence run;
    std::vector<std::u16string> out{StartSequence(dialog, run)};
    while (static_cast<int>(out.size()) < n)
        out.push_back(AdvanceSequence(run));
    return out;
}

// Routes dialogs to a scripted host for the length of one test. The installed host, the text
// settings and the values remembered per dialog kind outlive a single dialog, so SetUp clears
// them; otherwise one test's answers would become the next test's defaults.
class MakerText : public testing::Test {
protected:
    void SetUp() override
    {
        previous_ = installDialogHost(&host);
        ResetTextSettings();
        for (int32_t kind : {CDlgMakerTextNew::kBalloonKind, CDlgMakerTextNew::kMarkerKind})
            CDlgMakerTextNew::Remembered(kind) = {};
    }
    void TearDown() override
    {
        // The previous host goes back in before the member host is destroyed, so that no pointer
        // to a dead host stays installed.
        installDialogHost(previous_);
        ResetTextSettings();
    }
    ScriptedDialogHost host;

private:
    DialogHost* previous_ = nullptr;
};

TEST_F(MakerText, RunsAgainstHandTables)
{
    // Type 0 counts numbers and type 1 letters. The increment serves both; start and digits are
    // used for numbers only, letterStart for letters only. Digits is a minimum width, so 98, 99,
    // 100 grows past a width of 1. Letters wrap within their own alphabet, case and width:
    // full-width "Ｘ" plus 2 is "Ｚ", and plus 2 again is "Ｂ". An increment of 27 acts as 27 - 26 =
    // 1, and 52 as 0.
    struct Case {
        const char* name;
        int32_t type;
        int32_t start, increment, digits;
        std::u16string letterStart, prefix, suffix;
        std::vector<std::u16string> labels;
    } const cases[] = {
        {"numbers", 0, 1, 1, 3, u"", u"", u"", {u"001", u"002", u"003"}},
        {"affixes", 0, 1, 1, 3, u"", u"No.", u"-A", {u"No.001-A", u"No.002-A"}},
        {"seven", 0, 7, 5, 3, u"", u"", u"", {u"007", u"012", u"017"}},
        {"wide number", 0, 98, 1, 1, u"", u"", u"", {u"98", u"99", u"100"}},
        {"wrap", 1, 0, 1, 1, u"Y", u"", u"", {u"Y", u"Z", u"A", u"B"}},
        {"small kept", 1, 0, 1, 1, u"No.a", u"", u"", {u"No.a", u"No.b", u"No.c"}},
        {"full width", 1, 0, 2, 1, u"Ｘ", u"", u"", {u"Ｘ", u"Ｚ", u"Ｂ"}},
        {"full width small", 1, 0, 1, 1, u"ｚ", u"", u"", {u"ｚ", u"ａ"}},
        {"27 is 1", 1, 0, 27, 1, u"a", u"", u"", {u"a", u"b", u"c"}},
        {"52 repeats", 1, 0, 52, 1, u"c", u"", u"", {u"c", u"c", u"c"}},
    };
    for (const Case& c : cases) {
        CDlgMakerTextNew dialog(CDlgMakerTextNew::kBalloonKind);
        // Mode 1 selects the running label; the fields pushed below depend on the label type.
        std::vector<std::pair<std::string, FieldValue>> fields{
            {"mode", 1.0},
            {"labelType", double(c.type)},
        };
        if (c.type == 0) {
            fields.push_back({"numberStart", double(c.start)});
            fields.push_back({"numberIncrement", double(c.increment)});
            fields.push_back({"zeroDigits", double(c.digits)});
        } else {
            fields.push_back({"letterStart", c.letterStart});
            fields.push_back({"letterIncrement", double(c.increment)});
        }
        // The affixes switch is turned on only for cases with a prefix, so the other rows also
        // show that labels come out bare without it.
        if (!c.prefix.empty()) {
            fields.push_back({"affixes", 1.0});
            fields.push_back({"prefix", c.prefix});
            fields.push_back({"suffix", c.suffix});
        }
        host.Queue(DialogKind::MakerTextNew, Answer(fields, kIdOk));
        ASSERT_EQ(host.Show(dialog), kIdOk) << c.name;
        EXPECT_EQ(Labels(dialog, int(c.labels.size())), c.labels) << c.name;
    }
}

// The counter of a letter run far below zero still names a letter: the
// remainder is taken as a true modulo; a number's width is bounded.
TEST_F(MakerText, SequenceTextEdges)
{
    BalloonSequence letters;
    letters.letters = true;
    letters.baseText = u"A";
    // In C++ -27 % 26 is -1, which names no letter; the true modulo is 25, hence "Z". Upwards, 700
    // - 26 * 26 = 24 gives "Y".
    const std::pair<int64_t, std::u16string> cases[] = {
        {-1, u"Z"}, {-26, u"A"}, {-27, u"Z"}, {-53, u"Z"}, {25, u"Z"}, {26, u"A"}, {700, u"Y"},
    };
    for (const auto& [next, text] : cases) {
        letters.next = next;
        EXPECT_EQ(FormatSequenceText(letters), text) << next;
        // Formatting also writes the reduced counter back into the sequence, so it stays within 0
        // to 25 whatever it held before.
        EXPECT_GE(letters.next, 0);
        EXPECT_LT(letters.next, 26);
    }
    BalloonSequence numbers;
    numbers.next = 42;
    numbers.digits = 100000;
    const std::u16string wide = FormatSequenceText(numbers);
    // The requested 100000 digits are cut to a total of 125 characters, with the number itself in
    // the last two.
    EXPECT_EQ(wide.size(), 125u);
    EXPECT_EQ(wide.substr(123), u"42");
    // A width of 0 adds no padding and does not shorten the number.
    numbers.digits = 0;
    EXPECT_EQ(FormatSequenceText(numbers), u"42");
}

TEST_F(MakerText, FixedTextAndDialogRules)
{
    CDlgMakerTextNew fixed(CDlgMakerTextNew::kMarkerKind);
    EXPECT_EQ(fixed.caption, u"マーカー入力");
    // A new dialog starts with the fixed text, where the number fields are disabled.
    EXPECT_FALSE(fixed.FieldEnabled("numberStart"));
    host.Queue(DialogKind::MakerTextNew, Answer({{"fixedText", std::u16string(u"P1")}}, kIdOk));
    ASSERT_EQ(host.Show(fixed), kIdOk);
    BalloonSequence run;
    EXPECT_EQ(StartSequence(fixed, run), u"P1");
    // With a fixed text the run is marked as not numbering, and the text comes back as typed.
    EXPECT_FALSE(run.numbering);

    // Switching to the running label with 126 zero-padded digits is
    // refused; the dialog stays with the fixed text.
    CDlgMakerTextNew refused(CDlgMakerTextNew::kBalloonKind);
    // Set on the member directly, before the dialog is shown, so the value is already there when
    // the answer switches the mode. 126 is one more than the 125 characters a number may take.
    refused.zeroDigits = 126;
    host.Queue(DialogKind::MakerTextNew, Answer({{"mode", 1.0}}, kIdOk));
    EXPECT_EQ(host.Show(refused), kIdCancel);
    EXPECT_EQ(refused.mode, 0);

    // An empty letter start keeps the dialog open.
    CDlgMakerTextNew empty(CDlgMakerTextNew::kBalloonKind);
    host.Queue(DialogKind::MakerTextNew,
               Answer({{"mode", 1.0}, {"labelType", 1.0}, {"letterStart", std::u16string()}}));
    EXPECT_EQ(host.Show(empty), kIdCancel);

    // Prefixes longer than 8 characters are refused.
    CDlgMakerTextNew longPrefix(CDlgMakerTextNew::kBalloonKind);
    host.Queue(DialogKind::MakerTextNew,
               Answer({{"mode", 1.0}, {"affixes", 1.0}, {"prefix", std::u16string(u"123456789")}}));
    EXPECT_EQ(host.Show(longPrefix), kIdCancel);
    // The nine-character prefix is refused as a whole, not cut to eight: the member stays empty.
    EXPECT_TRUE(longPrefix.prefix.empty());
}

// Balloons remember 5 mm and markers 2.5 mm, each its own; Cancel puts
// the fixed-size state back.
TEST_F(MakerText, SizesAreRememberedPerKind)
{
    CDlgMakerTextNew balloon(CDlgMakerTextNew::kBalloonKind);
    host.Queue(DialogKind::MakerTextNew,
               Answer({{"fixedSize", 1.0}, {"size", 5.0}}, kIdOk, {"fixedSize"}));
    ASSERT_EQ(host.Show(balloon), kIdOk);
    CDlgMakerTextNew marker(CDlgMakerTextNew::kMarkerKind);
    host.Queue(DialogKind::MakerTextNew,
               Answer({{"fixedSize", 1.0}, {"size", 2.5}}, kIdOk, {"fixedSize"}));
    ASSERT_EQ(host.Show(marker), kIdOk);
    // This setting is shared by both kinds and holds the size from the last OK, here the marker's.
    EXPECT_EQ(textSettings().fixedSizeMm, 2.5);

    CDlgMakerTextNew again(CDlgMakerTextNew::kBalloonKind);
    // The new balloon dialog opens with its own remembered 5 mm, although the shared setting now
    // says 2.5.
    EXPECT_EQ(again.size, 5.0);
    EXPECT_TRUE(again.fixedSize);
    EXPECT_EQ(CDlgMakerTextNew(CDlgMakerTextNew::kMarkerKind).size, 2.5);

    // The answer switches the fixed size off and then cancels, so the remembered balloon state
    // must still have it on.
    host.Queue(DialogKind::MakerTextNew, Answer({{"fixedSize", 0.0}}, kIdCancel, {"fixedSize"}));
    EXPECT_EQ(host.Show(again), kIdCancel);
    EXPECT_TRUE(CDlgMakerTextNew::Remembered(CDlgMakerTextNew::kBalloonKind).fixedSize);
}

} // namespace
