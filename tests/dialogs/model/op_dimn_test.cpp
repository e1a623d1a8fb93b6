// The shape-line settings dialog through the scripted host: its defaults,
// the font's fixed fields after the font dialog, the export read back from
// the file's bytes, the import of a file without the group, and OK
// against Save.
#include <gtest/gtest.h>

#include <fstream>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/dlg_op_dimn.h"
#include "dialogs/model/text_settings.h"
#include "environment/ck_profile_tm_option.h"
#include "support/scratch_folder.h"
#include "tests/dialogs/model/ini_by_hand.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

// Shows the shape-line settings dialog through a scripted host and checks the model, the running
// options and the files it writes. OK reaches the running options through ApplyOpDimn, Save also
// writes the group to the settings file, and export and import work on a file named by a callback
// while the dialog is open. The files lie in a scratch folder made for the test. Text settings are
// shared beyond the fixture, so they are reset after each test along with the host.
class OpDimn : public testing::Test {
protected:
    void SetUp() override { previous_ = installDialogHost(&host); }
    void TearDown() override
    {
        installDialogHost(previous_);
        ResetTextSettings();
    }
    std::filesystem::path Ini() const { return dir.path() / "TessmarlineLT.INI"; }
    std::vector<uint8_t> Bytes(const std::filesystem::path& p) const
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    ScriptedDialogHost host;
    ScratchFolder dir;

private:
    DialogHost* previous_ = nullptr;
};

// Follows one set of values through three dialogs: OK puts them into the running options, Save
// writes those to the file, and the last dialog refuses an angle.
TEST_F(OpDimn, DefaultsShowAndOkChangesOnlyTheRunningValues)
{
    // A file with a foreign group has to exist first, so that comparing its bytes after OK proves
    // the dialog left it alone.
    ASSERT_TRUE(CkProfileTmOption(Ini()).WriteInt(u"Other", u"Key", 1));
    const std::vector<uint8_t> before = Bytes(Ini());
    CDlgOpDimn dialog(DimLineSettings{}, Ini(), 200);
    host.Queue(DialogKind::OpDimn, Answer({{"termStyle", 2.0}, {"arrowAngle", 30.0}}, kIdOk));
    const int end = host.Show(dialog);
    ASSERT_EQ(end, kIdOk);
    // Recorded before the answer was typed, so termStyle is still 0 here and not 2.
    const auto shown = host.Loaded(DialogKind::OpDimn).front();
    EXPECT_EQ(std::get<double>(shown.at("termStyle")), 0);
    const std::pair<const char*, std::u16string> defaults[] = {
        {"termLength", u"5"}, {"distance", u"2"},    {"overshoot", u"2"},
        {"markSize", u"10"},  {"arrowAngle", u"20"}, {"slashAngle", u"60"},
    };
    for (const auto& [field, text] : defaults)
        EXPECT_EQ(std::get<std::u16string>(shown.at(field)), text) << field;
    OptionValues o;
    EXPECT_TRUE(ApplyOpDimn(dialog, end, o));
    EXPECT_EQ(o.DimLine.termStyle, 2);
    EXPECT_EQ(o.DimLine.arrowAngle, 30);
    EXPECT_EQ(Bytes(Ini()), before);

    // Save writes the group; an angle over 180 is not taken.
    CDlgOpDimn saved(o.DimLine, Ini(), 200);
    // Nothing is typed: the 2 and 30 found in the file come from the options that OK changed
    // above. Save closes the dialog itself, so the end is kSave and not the kIdOk of the answer.
    host.Queue(DialogKind::OpDimn, Answer({}, kIdOk, {"save"}));
    const int saveEnd = host.Show(saved);
    EXPECT_EQ(saveEnd, CDlgOpDimn::kSave);
    EXPECT_TRUE(ApplyOpDimn(saved, saveEnd, o));
    const auto file = ReadIniByHand(Ini());
    EXPECT_EQ(file.at(u"TessmarlineSettings").at(u"DimPntSty"), u"2");
    EXPECT_EQ(file.at(u"TessmarlineSettings").at(u"DimArrAng"), u"30");

    CDlgOpDimn wrong(o.DimLine, Ini(), 200);
    host.Queue(DialogKind::OpDimn, Answer({{"slashAngle", 181.0}}, kIdOk));
    (void)host.Show(wrong);
    EXPECT_EQ(wrong.values.slashAngle, 60); // the edit never takes 181
}

// Cancelled or not, the font leaves with quality 1 and pitch-and-family 1;
// a cancelled font dialog keeps the face and size.
TEST_F(OpDimn, FontKeepsItsFixedFields)
{
    CDlgOpDimn dialog(DimLineSettings{}, Ini(), 200);
    // A copy taken before the showing, because the font command changes the dialog's own font even
    // when the font dialog is cancelled.
    const LogFont start = dialog.values.font;
    // The font dialog opens while the settings dialog is still being answered. Answers are queued
    // by kind, so this one must be waiting before the outer dialog is shown.
    host.Queue(DialogKind::Font, Answer({}, kIdCancel));
    host.Queue(DialogKind::OpDimn, Answer({}, kIdOk, {"font"}));
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(dialog.values.font.face(), start.face());
    EXPECT_EQ(dialog.values.font.height, start.height);
    EXPECT_EQ(dialog.values.font.quality, 1);
    EXPECT_EQ(dialog.values.font.pitchAndFamily, 1);
    EXPECT_EQ(dialog.values.font.outPrecision, 0);
    EXPECT_EQ(dialog.values.font.clipPrecision, 0);
}

// Export to a new file, then import it into a dialog of other values;
// importing a file without the group gives the defaults.
TEST_F(OpDimn, ExportAndImport)
{
    // Kept apart from the settings file, so the test can tell which of the two the export wrote.
    const std::filesystem::path other = dir.path() / "shape.ini";
    DimLineSettings values;
    values.termStyle = 1;
    values.termLength = 4.5;
    values.markSize = 12;
    values.slashAngle = 45;
    CDlgOpDimn exporter(values, Ini(), 200);
    std::u16string title;
    // Takes the place of the file picker: it is told whether to save or open, the title and an
    // offered path, and returns the chosen file.
    exporter.chooseFile = [&](bool save, const std::u16string& t, const std::filesystem::path&) {
        EXPECT_TRUE(save);
        title = t;
        return std::optional<std::filesystem::path>(other);
    };
    // The export writes what the fields hold at that moment, so the typed 3 is in the file
    // although the dialog is then cancelled.
    host.Queue(DialogKind::OpDimn, Answer({{"distance", 3.0}}, kIdCancel, {"export"}));
    EXPECT_EQ(host.Show(exporter), kIdCancel);
    EXPECT_EQ(title, u"形状線設定の書き出し");
    const auto written = ReadIniByHand(other).at(u"TessmarlineSettings");
    EXPECT_EQ(written.at(u"DimPntSty"), u"1");
    EXPECT_EQ(written.at(u"DimPntLen"), u"4.5");
    EXPECT_EQ(written.at(u"DimLen1"), u"3");
    EXPECT_EQ(written.at(u"DimMark"), u"12");
    EXPECT_EQ(written.at(u"DimSlaAng"), u"45");
    // Exporting must not save the settings as well; the settings file may exist but must not have
    // the group.
    EXPECT_FALSE(std::filesystem::exists(Ini()) &&
                 ReadIniByHand(Ini()).contains(u"TessmarlineSettings"));

    CDlgOpDimn importer(DimLineSettings{}, Ini(), 200);
    importer.chooseFile = [&](bool save, const std::u16string&,
                              const std::filesystem::path& offered) {
        EXPECT_FALSE(save);
        // The offered name is the settings file's name with .ini added, without its folder.
        EXPECT_EQ(offered, std::filesystem::path("TessmarlineLT.INI.ini"));
        return std::optional<std::filesystem::path>(other);
    };
    host.Queue(DialogKind::OpDimn, Answer({}, kIdOk, {"import"}));
    ASSERT_EQ(host.Show(importer), kIdOk);
    EXPECT_EQ(importer.values.termStyle, 1);
    EXPECT_EQ(importer.values.termLength, 4.5);
    // This 3 was typed into the exporting dialog and was not in its starting values, so it can
    // have come only through the file.
    EXPECT_EQ(importer.values.distance, 3);
    EXPECT_EQ(importer.values.slashAngle, 45);

    // Nothing has created this file. The import still succeeds, and the last check finds that the
    // file exists afterwards.
    const std::filesystem::path empty = dir.path() / "empty.ini";
    // Starts from values that differ from the defaults, such as a mark size of 12 against 10, so
    // the checks show that the import replaced them and did not merely leave them.
    CDlgOpDimn fromEmpty(values, Ini(), 200);
    fromEmpty.chooseFile = [&](bool, const std::u16string&, const std::filesystem::path&) {
        return std::optional<std::filesystem::path>(empty);
    };
    host.Queue(DialogKind::OpDimn, Answer({}, kIdOk, {"import"}));
    ASSERT_EQ(host.Show(fromEmpty), kIdOk);
    const DimLineSettings defaults;
    EXPECT_EQ(fromEmpty.values.termStyle, defaults.termStyle);
    EXPECT_EQ(fromEmpty.values.termLength, defaults.termLength);
    EXPECT_EQ(fromEmpty.values.markSize, defaults.markSize);
    EXPECT_EQ(fromEmpty.values.font.face(), defaults.font.face());
    EXPECT_TRUE(std::filesystem::exists(empty));
}

} // namespace
