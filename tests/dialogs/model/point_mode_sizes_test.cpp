// The point mode, fixed text size and filter size dialogs through the
// scripted host: what they open with, what OK, Save and Cancel leave in
// the running program and in the settings file (byte for byte against
// hand-written files), and the values they refuse.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_in_dimn_text.h"
#include "dialogs/model/dlg_maker_text_new.h"
#include "dialogs/model/dlg_op_fixed_text.h"
#include "dialogs/model/dlg_set_pmode.h"
#include "environment/ck_profile_tm_option.h"
#include "platform/ui.h"
#include "support/scratch_folder.h"
#include "support/utf16_bytes.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

class OptionSizes : public testing::Test {
protected:
    void SetUp() override
    {
        previousHost_ = installDialogHost(&host);
        previousUi_ = installUiServices(&messages);
        ResetOptionValues();
        ResetTextSettings();
        ResetMarkSizes();
    }
    void TearDown() override
    {
        installDialogHost(previousHost_);
        installUiServices(previousUi_);
        ResetOptionValues();
        ResetTextSettings();
        ResetMarkSizes();
    }
    static void ResetMarkSizes()
    {
        ResetDimnTextSizes();
        for (int32_t kind : {CDlgMakerTextNew::kBalloonKind, CDlgMakerTextNew::kMarkerKind})
            CDlgMakerTextNew::Remembered(kind) = {};
    }
    static double Balloon()
    {
        return CDlgMakerTextNew::Remembered(CDlgMakerTextNew::kBalloonKind).sizeMm;
    }
    std::filesystem::path Ini() const { return dir.path() / "TessmarlineLT.INI"; }

    ScriptedDialogHost host;
    HeadlessUi messages;
    ScratchFolder dir;

private:
    DialogHost* previousHost_ = nullptr;
    UiServices* previousUi_ = nullptr;
};

// A settings file without the point-mode keys opens the dialog with only
// the free point ticked and the middle search area; OK sets exactly the
// six bits the boxes stand for and writes the group at once.
TEST_F(OptionSizes, PointModeOpensFromTheSettingsAndOkWritesTheGroup)
{
    OptionValues& o = Options();
    CkProfileTmOption(Ini()).ReadPointMode(o);
    CDlgSetPMode fromFile(o);
    host.Queue(DialogKind::SetPMode, Answer({}, kIdCancel));
    EXPECT_EQ(host.Show(fromFile), kIdCancel);
    const auto shown = host.Loaded(DialogKind::SetPMode).front();
    const std::pair<const char*, double> opened[] = {
        {"end", 0},  {"intersection", 0}, {"vertex", 0}, {"onElement", 0},
        {"free", 1}, {"midpoint", 0},     {"area", 1},
    };
    for (const auto& [field, value] : opened)
        EXPECT_EQ(std::get<double>(shown.at(field)), value) << field;
    EXPECT_EQ(std::get<std::u16string>(shown.at("angle")), u"45");
    EXPECT_EQ(fileBytes(Ini()), std::string("\xFF\xFE", 2)); // Cancel wrote nothing

    struct Case {
        Answer::Fields typed;
        int32_t kindsBefore, kindsAfter;
        const char16_t* file;
    };
    const Case cases[] = {
        // Unticking every box stores 0; a bit outside the six stays.
        {{{"free", 0.0}},
         0x40 | 0x01,
         0x40,
         u"PModeAuto=0\r\nPModeASz=1\r\nPModeFlg=64\r\nLineDeg=45\r\n"},
        {{{"end", 1.0}, {"midpoint", 1.0}, {"area", 2.0}, {"angle", 15.0}},
         0x01,
         0x23,
         u"PModeAuto=0\r\nPModeASz=2\r\nPModeFlg=35\r\nLineDeg=15\r\n"},
        {{{"vertex", 1.0}, {"onElement", 1.0}, {"intersection", 1.0}, {"free", 0.0}},
         0,
         0x1C,
         u"PModeAuto=0\r\nPModeASz=1\r\nPModeFlg=28\r\nLineDeg=45\r\n"},
    };
    for (const Case& c : cases) {
        ResetOptionValues();
        std::filesystem::remove(Ini());
        Options().PointMode.kinds = c.kindsBefore;
        CDlgSetPMode dialog(Options());
        host.Queue(DialogKind::SetPMode, Answer(c.typed, kIdOk));
        const int end = host.Show(dialog);
        ASSERT_EQ(end, kIdOk);
        EXPECT_TRUE(ApplySetPMode(dialog, end, Options(), Ini()));
        EXPECT_EQ(Options().PointMode.kinds, c.kindsAfter);
        EXPECT_EQ(fileBytes(Ini()),
                  Utf16Bytes(u"[TessmarlineSettings]\r\n" + std::u16string(c.file)));
    }
    EXPECT_EQ(Options().PointMode.area, 1);
}

// An angle increment of 0 or 181 is reported by the field, which takes
// its previous value back; 1 and 180 pass.
TEST_F(OptionSizes, PointModeRefusesAnglesOutsideItsRange)
{
    const std::pair<double, double> cases[] = {{0, 45}, {181, 45}, {1, 1}, {180, 180}};
    for (const auto& [typed, kept] : cases) {
        SCOPED_TRACE(typed);
        ResetOptionValues();
        messages.reset();
        CDlgSetPMode dialog(Options());
        host.Queue(DialogKind::SetPMode, Answer({{"angle", typed}}, kIdOk));
        EXPECT_TRUE(ApplySetPMode(dialog, host.Show(dialog), Options(), Ini()));
        EXPECT_EQ(Options().AngleStep, kept);
        const bool refused = typed != kept;
        ASSERT_EQ(messages.messages().size(), refused ? 1u : 0u);
        if (refused)
            EXPECT_TRUE(
                messages.messages()[0].text.ends_with(u"数値の入力範囲は 1 から 180 まで。"));
    }
}

// OK takes the five sizes for the run; Cancel and refused sizes leave
// them; nothing reaches the settings.
TEST_F(OptionSizes, FixedTextSizes)
{
    CDlgOpFixedText dialog(textSettings());
    host.Queue(DialogKind::OpFixedText, Answer({{"text", 4.5}, {"balloon", 10000.0}}, kIdCancel));
    ApplyOpFixedText(dialog, host.Show(dialog), textSettings());
    EXPECT_EQ(textSettings().fixedSizeMm, 3);
    EXPECT_EQ(Balloon(), 3);

    for (const double refused : {10000.5, 20000.0}) {
        messages.reset();
        CDlgOpFixedText wrong(textSettings());
        host.Queue(DialogKind::OpFixedText, Answer({{"leader", refused}}, kIdOk));
        ApplyOpFixedText(wrong, host.Show(wrong), textSettings());
        EXPECT_EQ(dimnTextSizes().sizeMm[DimnTextSizes::kLeader], 3);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_TRUE(messages.messages()[0].text.ends_with(u"数値の入力範囲は 0 から 10000 まで。"));
    }

    CDlgOpFixedText taken(textSettings());
    host.Queue(DialogKind::OpFixedText, Answer({{"text", 4.5},
                                                {"dimShape", 0.0},
                                                {"leader", 2.5},
                                                {"balloon", 10000.0},
                                                {"marker", 7.0}},
                                               kIdOk));
    ApplyOpFixedText(taken, host.Show(taken), textSettings());
    // Each where its text dialog starts from it.
    EXPECT_EQ(textSettings().fixedSizeMm, 4.5);
    EXPECT_EQ(dimnTextSizes().sizeMm[DimnTextSizes::kDimension], 0);
    EXPECT_EQ(dimnTextSizes().sizeMm[DimnTextSizes::kLeader], 2.5);
    EXPECT_EQ(CDlgMakerTextNew(CDlgMakerTextNew::kBalloonKind).size, 10000);
    EXPECT_EQ(CDlgMakerTextNew(CDlgMakerTextNew::kMarkerKind).size, 7);
    EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// The filter size refuses 0 (below one pixel); OK stores a change for the
// run; Save writes the whole default-values group with its current
// values; Cancel writes nothing.
TEST_F(OptionSizes, FilterSize)
{
    ASSERT_TRUE(CkProfileTmOption(Ini()).CreateIniFile());
    const std::string empty = fileBytes(Ini());
    OptionValues& o = Options();
    {
        CDlgFltSet dialog(o);
        host.Queue(DialogKind::FltSet, Answer({{"width", 0.0}}, kIdOk));
        EXPECT_FALSE(ApplyFltSet(dialog, host.Show(dialog), o, Ini()).changed);
        ASSERT_EQ(messages.messages().size(), 1u);
        // One pixel and 10^6 pixels at 200 dpi, 25.399999 mm an inch.
        EXPECT_TRUE(messages.messages()[0].text.ends_with(
            u"数値の入力範囲は 0.127 から 126999.995 まで。"));
        CDlgFltSet cancelled(o);
        host.Queue(DialogKind::FltSet, Answer({{"height", 2.0}}, kIdCancel));
        EXPECT_FALSE(ApplyFltSet(cancelled, host.Show(cancelled), o, Ini()).changed);
        EXPECT_EQ(o.SpeckleX, 5);
        EXPECT_EQ(o.SpeckleY, 5);
    }
    {
        CDlgFltSet dialog(o);
        host.Queue(DialogKind::FltSet, Answer({{"height", 2.0}}, kIdOk));
        const int end = host.Show(dialog);
        EXPECT_TRUE(ApplyFltSet(dialog, end, o, Ini()).changed);
        EXPECT_EQ(o.SpeckleX, 5);
        EXPECT_EQ(o.SpeckleY, 2);
        EXPECT_EQ(fileBytes(Ini()), empty);
    }
    {
        o.DefaultDpi = 400;
        o.DisplayUnit = 1;
        CDlgFltSet dialog(o);
        host.Queue(DialogKind::FltSet, Answer({{"width", 7.5}}, kIdOk, {"save"}));
        const int end = host.Show(dialog);
        ASSERT_EQ(end, CDlgFltSet::kSave);
        const FltSetResult result = ApplyFltSet(dialog, end, o, Ini());
        EXPECT_TRUE(result.changed);
        EXPECT_FALSE(result.writeFailed);
        EXPECT_EQ(fileBytes(Ini()), Utf16Bytes(u"[TessmarlineSettings]\r\n"
                                               u"SurveyMode=1\r\nUnit=1\r\nDPI=400\r\n"
                                               u"SpeckleX=7.5\r\nSpeckleY=2\r\nLineDeg=45\r\n"
                                               u"SelTxSzMin=8\r\nSelTxSzMax=80\r\nEdge=0\r\n"
                                               u"Wheel=0\r\nPlot=1\r\nWorkDirectory=\r\n"
                                               u"CloudPitch=5\r\nCloudMaxlen=20\r\n"
                                               u"AutoSave=0\r\nAS_Span=5\r\nVFilterSave=1\r\n"
                                               u"DynamicDrag=1\r\nDragJudgeLen=10\r\n"
                                               u"DragEntNum=100\r\nDragPntEntNum=5\r\n"
                                               u"PrmChrSz=0\r\nPrmPanZoom=1.4\r\n"));
    }
}

} // namespace
