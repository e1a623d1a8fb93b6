// The dimension text dialog of the shape-line dimensions through the
// scripted host: the height's range and the text's length keep it open,
// each text family keeps its own fixed size and switch, the font button
// sets the font's fixed bytes whatever the font dialog answers, and the
// value editor's button is not offered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_ed_dim_txt.h"
#include "dialogs/model/dlg_font.h"
#include "dialogs/model/dlg_in_dimn_text.h"
#include "platform/profile.h"
#include "support/scratch_folder.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

class InDimnTextDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetDimnTextSizes();
        previous_ = installDialogHost(&host);
    }
    void TearDown() override
    {
        installDialogHost(previous_);
        ResetDimnTextSizes();
    }
    static LogFont Font()
    {
        LogFont f;
        f.height = 10;
        f.weight = 400;
        f.charSet = 128;
        f.outPrecision = 3;
        f.quality = 2;
        f.pitchAndFamily = 49;
        f.setFaceName(u"ＭＳ ゴシック");
        return f;
    }
    ScriptedDialogHost host;

private:
    DialogHost* previous_ = nullptr;
};

// A height outside 0 … 10000 is refused as it is left and the last good
// one stays; a text past 256 characters keeps the dialog open (the next
// answer cancels it).
TEST_F(InDimnTextDialogTest, HeightRangeAndTextLength)
{
    struct Case {
        const char* name;
        Answer::Fields typed;
        int result;
        double kept;
    } cases[] = {
        {"in range", {{"fixedSize", 1.0}, {"height", 10000.0}}, kIdOk, 10000},
        {"zero", {{"fixedSize", 1.0}, {"height", 0.0}}, kIdOk, 0},
        {"too high", {{"fixedSize", 1.0}, {"height", 10000.5}}, kIdOk, 3},
        {"negative", {{"fixedSize", 1.0}, {"height", -1.0}}, kIdOk, 3},
        {"256 characters", {{"text", std::u16string(256, u'8')}}, kIdOk, 3},
        {"257 characters", {{"text", std::u16string(257, u'8')}}, kIdCancel, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetDimnTextSizes();
        CDlgInDimnText dialog(0, true, Font(), u"寸法文字入力");
        host.Queue(DialogKind::InDimnText, Answer(c.typed));
        host.Queue(DialogKind::InDimnText, Answer({}, kIdCancel));
        EXPECT_EQ(host.Show(dialog), c.result);
        if (c.result == kIdOk)
            EXPECT_DOUBLE_EQ(dimnTextSizes().currentHeightMm, c.kept);
        host.Clear(DialogKind::InDimnText);
    }
}

// The leader (kind 3) and the other kinds keep separate sizes and
// switches; the check sets the active switch too.
TEST_F(InDimnTextDialogTest, FamiliesKeepTheirOwnSizes)
{
    CDlgInDimnText leader(3, false, Font(), u"引き出し線入力");
    host.Queue(DialogKind::InDimnText,
               Answer({{"fixedSize", 1.0}, {"height", 7.5}}, kIdOk, {"fixedSize"}));
    ASSERT_EQ(host.Show(leader), kIdOk);
    const DimnTextSizes& sizes = dimnTextSizes();
    EXPECT_TRUE(sizes.fixed[DimnTextSizes::kLeader]);
    EXPECT_DOUBLE_EQ(sizes.sizeMm[DimnTextSizes::kLeader], 7.5);
    EXPECT_TRUE(sizes.activeFixed);
    EXPECT_FALSE(sizes.fixed[DimnTextSizes::kDimension]);
    EXPECT_DOUBLE_EQ(sizes.sizeMm[DimnTextSizes::kDimension], 3.0);

    // A dimension opens on its own family's values; the leader's next
    // dialog on the leader's.
    CDlgInDimnText dimension(6, true, Font(), u"寸法文字入力");
    EXPECT_FALSE(dimension.fixedSize);
    EXPECT_DOUBLE_EQ(dimension.height, 3.0);
    CDlgInDimnText again(3, false, Font(), u"引き出し線入力");
    EXPECT_TRUE(again.fixedSize);
    EXPECT_DOUBLE_EQ(again.height, 7.5);
    EXPECT_TRUE(again.FieldEnabled("editValue"));
    EXPECT_TRUE(again.FieldEnabled("height"));
    EXPECT_FALSE(dimension.FieldEnabled("height"));
}

// The font dialog's answer is taken; cancelled, the font stays. Either
// way the font's precision, quality and pitch bytes become 0, 0, 1, 1.
TEST_F(InDimnTextDialogTest, FontButton)
{
    for (const int fontEnd : {kIdOk, kIdCancel}) {
        SCOPED_TRACE(fontEnd);
        CDlgInDimnText dialog(0, true, Font(), u"寸法文字入力");
        host.Queue(DialogKind::Font,
                   Answer({{"face", std::u16string(u"Arial")}, {"bold", 1.0}}, fontEnd));
        host.Queue(DialogKind::InDimnText, Answer({}, kIdOk, {"font"}));
        ASSERT_EQ(host.Show(dialog), kIdOk);
        EXPECT_EQ(std::u16string(dialog.font.face()),
                  fontEnd == kIdOk ? u"Arial" : u"ＭＳ ゴシック");
        EXPECT_EQ(dialog.font.weight, fontEnd == kIdOk ? 700 : 400);
        EXPECT_EQ(dialog.font.outPrecision, 0);
        EXPECT_EQ(dialog.font.clipPrecision, 0);
        EXPECT_EQ(dialog.font.quality, 1);
        EXPECT_EQ(dialog.font.pitchAndFamily, 1);
    }
}

// The value editor opens over the text as typed; its OK gives the text,
// its Cancel leaves the typed text.
TEST_F(InDimnTextDialogTest, ValueEditorButton)
{
    ScratchFolder settings;
    setSettingsFolder(settings.path());
    size_t shown = 0;
    for (const int editorEnd : {kIdOk, kIdCancel}) {
        SCOPED_TRACE(editorEnd);
        CDlgInDimnText dialog(0, false, Font(), u"寸法文字入力");
        dialog.text = u"25";
        host.Queue(DialogKind::EdDimTxt, Answer({{"value", std::u16string(u"25H7")}}, editorEnd));
        host.Queue(DialogKind::InDimnText,
                   Answer({{"text", std::u16string(u"30")}}, kIdOk, {"editValue"}));
        ASSERT_EQ(host.Show(dialog), kIdOk);
        ASSERT_EQ(host.ShownCount(DialogKind::EdDimTxt), ++shown);
        EXPECT_EQ(host.Shown<CDlgEdDimTxt>(DialogKind::EdDimTxt, shown - 1).value, u"30");
        EXPECT_EQ(dialog.text, editorEnd == kIdOk ? u"25H7" : u"30");
    }
    setSettingsFolder({});
}

} // namespace
