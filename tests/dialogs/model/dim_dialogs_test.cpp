// The dimension line settings, the dimension element environment and the
// dimension style dialog through the scripted host: values typed into the
// option dialogs reach the records new dimensions start from and the
// settings file, refused values and Cancel change nothing; the style
// dialog's undecided rows, the rows it writes back and its defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_dim_style.h"
#include "dialogs/model/dlg_op_ann_dim.h"
#include "dialogs/model/dlg_op_def_dim.h"
#include "entities/dimensions/dim_records.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/option_values.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "tests/dialogs/model/model_dialog_test.h"
#include "tests/support/scratch_folder.h"

namespace {

using Fields = ScriptedDialogHost::Answer::Fields;

const std::vector<std::u16string> kFonts = {u"ＭＳ ゴシック", u"ＭＳ 明朝", u"Arial"};

class DimDialogs : public ModelDialogTest {
protected:
    ScratchFolder folder;
    DialogHost* previousHost = nullptr;

    void SetUp() override
    {
        ModelDialogTest::SetUp();
        previousHost = installDialogHost(&host);
        ResetOptionValues();
        DefaultDimStyle() = DimStyleDefaults{};
    }
    void TearDown() override
    {
        ModelDialogTest::TearDown();
        (void)installDialogHost(previousHost);
        ResetOptionValues();
        DefaultDimStyle() = DimStyleDefaults{};
    }

    std::filesystem::path Ini() const { return folder / "TmDimParam.ini"; }

    // The file as text: UTF-16LE after its mark.
    std::u16string FileText() const
    {
        std::ifstream in(Ini(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::u16string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        return text;
    }
    bool StartsWithMark() const
    {
        std::ifstream in(Ini(), std::ios::binary);
        return in.get() == 0xFF && in.get() == 0xFE;
    }
};

bool Contains(const std::u16string& text, std::u16string_view line)
{
    return text.find(line) != std::u16string::npos;
}

const Fields kAnnDimTyped = {
    {"span", 12.0},   {"dist", 2.5},      {"offs", 3.0},     {"decimals", 4.0}, {"termLen", 4.5},
    {"height", 7.0},  {"pitch", 2.0},     {"termType", 3.0}, {"zeros", 1.0},    {"grouping", 2.0},
    {"termDir", 2.0}, {"radiusExt", 0.0}, {"italic", 0.0},   {"bold", 1.0},     {"font", 2.0},
};

} // namespace

// OK: a linear dimension placed afterwards starts from the typed values,
// a radius dimension from the extension-arc switch.
TEST_F(DimDialogs, AnnDimValuesReachANewDimension)
{
    CDlgOpAnnDim dialog(Options(), kFonts);
    host.Queue(DialogKind::OpAnnDim, {kAnnDimTyped, kIdOk});
    const int end = host.Show(dialog);
    ASSERT_EQ(end, kIdOk);
    EXPECT_TRUE(ApplyOpAnnDim(dialog, end, Options(), Ini()).changed);
    EXPECT_FALSE(std::filesystem::exists(Ini()));

    DimStyleRecord linear;
    InitDimAttrFromSettings(linear, 2);
    EXPECT_EQ(linear.dDimDist, 12);
    EXPECT_EQ(linear.dExtGap, 2.5);
    EXPECT_EQ(linear.dOvershoot, 3);
    EXPECT_EQ(linear.dTermSize, 4.5);
    EXPECT_EQ(linear.nDecimals, 4);
    EXPECT_EQ(linear.nTerm1, 3);
    EXPECT_EQ(linear.nTerm2, 3);
    EXPECT_EQ(linear.bZeroOmit, 1);
    EXPECT_EQ(linear.nDigitGroup, 2);
    EXPECT_EQ(linear.bTermDir, 0);
    DimStyleRecord radius;
    InitDimAttrFromSettings(radius, 10);
    EXPECT_EQ(radius.bExtLine1, 0);
    EXPECT_EQ(Options().DimText.height, 7);
    EXPECT_EQ(Options().DimText.yInc, 2);
    EXPECT_EQ(Options().DimText.italic, 2);
    EXPECT_EQ(Options().DimText.bold, 1);
    EXPECT_EQ(Options().DimText.fontFace, u"Arial");
    EXPECT_EQ(Options().DimComm.autoReverseTerms, 0);
}

// "保存(&S)": the dialog ends with 3019, the file is made with its mark
// and holds the typed values, and reading it into fresh defaults gives
// them back.
TEST_F(DimDialogs, AnnDimSaveWritesTheSettingsFile)
{
    CDlgOpAnnDim dialog(Options(), kFonts);
    host.Queue(DialogKind::OpAnnDim, {kAnnDimTyped, kIdCancel, {"save"}});
    const int end = host.Show(dialog);
    ASSERT_EQ(end, CDlgOpAnnDim::kSaveCode);
    const OpAnnDimResult result = ApplyOpAnnDim(dialog, end, Options(), Ini());
    EXPECT_TRUE(result.changed);
    EXPECT_FALSE(result.writeFailed);
    ASSERT_TRUE(StartsWithMark());
    const std::u16string text = FileText();
    for (const std::u16string_view line :
         {u"[DimComm]", u"Span=12", u"Dist=2.5", u"Offs=3", u"Dplce=4", u"TmTp=3", u"TmDir=0",
          u"DimTmAutoRev=0", u"DimrHLn=0", u"[DimText]", u"TxHeight=7", u"TxYInc=2", u"TxItalic=2",
          u"TxBold=1", u"ZOmit=1", u"Commma=2", u"TxFont=Arial"}) {
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        EXPECT_TRUE(Contains(text, line));
    }

    OptionValues back;
    const CkProfileTmOption file(Ini());
    file.ReadDimText(back);
    file.ReadDimComm(back);
    file.ReadDimCommExt(back);
    EXPECT_EQ(back.DimComm.span, 12);
    EXPECT_EQ(back.DimComm.gap, 2.5);
    EXPECT_EQ(back.DimComm.termSize, 4.5);
    EXPECT_EQ(back.DimComm.termDir, 0);
    EXPECT_EQ(back.DimText.keepZeros, 0);
    EXPECT_EQ(back.DimText.digitGroup, 2);
    EXPECT_EQ(back.DimText.fontFace, u"Arial");
}

// The terminator direction and digit grouping combos: what each choice
// stores, and that the dialog opened again shows the same choice.
TEST_F(DimDialogs, AnnDimDirectionAndGroupingChoices)
{
    struct Case {
        int32_t termDir, grouping;
        uint8_t autoRev, inside, group;
    };
    const Case cases[] = {
        {0, 1, 1, 1, 1}, // "自動判定" also sets the inside switch
        {1, 2, 0, 1, 2}, // "スペース" after the default "カンマ": spaces only
        {2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.termDir);
        ResetOptionValues();
        CDlgOpAnnDim dialog(Options(), kFonts);
        host.Queue(DialogKind::OpAnnDim,
                   {{{"termDir", double(c.termDir)}, {"grouping", double(c.grouping)}}, kIdOk});
        (void)ApplyOpAnnDim(dialog, host.Show(dialog), Options(), Ini());
        EXPECT_EQ(Options().DimComm.autoReverseTerms, c.autoRev);
        EXPECT_EQ(Options().DimComm.termDir, c.inside);
        EXPECT_EQ(Options().DimText.digitGroup, c.group);
        const CDlgOpAnnDim again(Options(), kFonts);
        EXPECT_EQ(again.termDir, c.termDir);
        EXPECT_EQ(again.grouping, c.grouping);
    }
}

// A value outside its field's limits is refused with the range message
// and the option keeps its value; the limit itself is taken.
TEST_F(DimDialogs, AnnDimRefusesValuesOutsideTheirLimits)
{
    struct Case {
        const char* field;
        double typed;
        bool refused;
    };
    const Case cases[] = {
        {"span", -1, true},      {"span", 0, false},    {"height", 0, true},
        {"height", 1e-6, false}, {"decimals", 7, true}, {"decimals", 6, false},
        {"termLen", -0.5, true}, {"pitch", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.typed));
        ResetOptionValues();
        CDlgOpAnnDim dialog(Options(), kFonts);
        const size_t before = messages.messages().size();
        host.Queue(DialogKind::OpAnnDim, {{{c.field, c.typed}}, kIdOk});
        (void)ApplyOpAnnDim(dialog, host.Show(dialog), Options(), Ini());
        ASSERT_EQ(messages.messages().size(), before + (c.refused ? 1 : 0));
        if (c.refused)
            EXPECT_NE(messages.messages().back().text.find(u"数値の入力範囲は"),
                      std::u16string::npos);
        const OptionValues d;
        const std::string f = c.field;
        const double now = f == "span"       ? Options().DimComm.span
                           : f == "height"   ? Options().DimText.height
                           : f == "decimals" ? Options().DimComm.decimals
                           : f == "termLen"  ? Options().DimComm.termSize
                                             : Options().DimText.yInc;
        const double old = f == "span"       ? d.DimComm.span
                           : f == "height"   ? d.DimText.height
                           : f == "decimals" ? d.DimComm.decimals
                           : f == "termLen"  ? d.DimComm.termSize
                                             : d.DimText.yInc;
        EXPECT_EQ(now, c.refused ? old : c.typed);
    }
}

// Cancel of either dialog leaves the option record and the file alone.
TEST_F(DimDialogs, CancelChangesNothing)
{
    DimStyleRecord start;
    InitDimAttrFromSettings(start, 2);
    CDlgOpAnnDim ann(Options(), kFonts);
    host.Queue(DialogKind::OpAnnDim, {kAnnDimTyped, kIdCancel});
    EXPECT_FALSE(ApplyOpAnnDim(ann, host.Show(ann), Options(), Ini()).changed);
    CDlgOpDefDim def(Options());
    host.Queue(DialogKind::OpDefDim,
               {{{"deciRate", 60.0}, {"normal", 3.0}, {"progressive", 0.0}}, kIdCancel});
    EXPECT_FALSE(ApplyOpDefDim(def, host.Show(def), Options(), Ini()).changed);

    const OptionValues d;
    DimStyleRecord now;
    InitDimAttrFromSettings(now, 2);
    EXPECT_EQ(now.dDimDist, start.dDimDist);
    EXPECT_EQ(now.dExtGap, start.dExtGap);
    EXPECT_EQ(now.dOvershoot, start.dOvershoot);
    EXPECT_EQ(now.nDecimals, start.nDecimals);
    EXPECT_EQ(now.nTerm1, start.nTerm1);
    EXPECT_EQ(now.bZeroOmit, start.bZeroOmit);
    EXPECT_EQ(Options().DimText.height, d.DimText.height);
    EXPECT_EQ(Options().DimSettingsFlags, d.DimSettingsFlags);
    EXPECT_EQ(Options().RatioWord, d.RatioWord);
    EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// The writing styles into bits 4 to 6 of the unit word by hand, the
// decimal ratio into its byte; saved, the file gives them back.
TEST_F(DimDialogs, DefDimStylesIntoTheUnitWordAndTheFile)
{
    struct Case {
        int32_t normal, progressive, rate;
        uint32_t bits;
    };
    const Case cases[] = {{0, 0, 50, 0x00}, {1, 1, 75, 0x50}, {2, 0, 100, 0x20}, {3, 1, 99, 0x70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normal);
        ResetOptionValues();
        std::filesystem::remove(Ini());
        CDlgOpDefDim dialog(Options());
        host.Queue(DialogKind::OpDefDim, {{{"deciRate", double(c.rate)},
                                           {"normal", double(c.normal)},
                                           {"progressive", double(c.progressive)}},
                                          kIdCancel,
                                          {"save"}});
        const int end = host.Show(dialog);
        ASSERT_EQ(end, CDlgOpDefDim::kSaveCode);
        ASSERT_FALSE(ApplyOpDefDim(dialog, end, Options(), Ini()).writeFailed);
        EXPECT_EQ(Options().DimSettingsFlags & 0x70u, c.bits);
        EXPECT_EQ(Options().DimSettingsFlags & ~0x70u, OptionValues().DimSettingsFlags & ~0x70u);
        EXPECT_EQ(Options().RatioWord & 0xFFu, uint32_t(c.rate));
        const std::u16string text = FileText();
        EXPECT_TRUE(Contains(text, u"DeciRate=" + toUtf16(std::to_string(c.rate))));
        EXPECT_TRUE(Contains(text, u"Std=" + toUtf16(std::to_string(c.normal))));
        EXPECT_TRUE(Contains(text, u"Run=" + toUtf16(std::to_string(c.progressive))));
        OptionValues back;
        CkProfileTmOption(Ini()).ReadDimDef(back);
        EXPECT_EQ(back.DimSettingsFlags & 0x70u, c.bits);
        const CDlgOpDefDim again(Options());
        EXPECT_EQ(again.normal, c.normal);
        EXPECT_EQ(again.progressive, c.progressive);
    }
}

// The preview follows the combo changed last: a normal style shows its
// own picture, a progressive one the picture after the four normal ones.
TEST_F(DimDialogs, DefDimPreviewFollowsTheLastChoice)
{
    std::vector<int32_t> asked;
    CDlgOpDefDim dialog(Options(), [&asked](int32_t index) {
        asked.push_back(index);
        return DialogPicture(2, 2, uint32_t(index));
    });
    EXPECT_EQ(dialog.PreviewIndex(), 0);
    host.Queue(DialogKind::OpDefDim, {{{"progressive", 1.0}}, kIdCancel, {"progressive"}});
    host.Queue(DialogKind::OpDefDim, {{{"normal", 2.0}}, kIdCancel, {"normal"}});
    (void)host.Show(dialog);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 5}));
    EXPECT_EQ(dialog.PreviewIndex(), 5);
    EXPECT_EQ(dialog.Preview().At(0, 0), 5u);
    (void)host.Show(dialog);
    EXPECT_EQ(dialog.PreviewIndex(), 2);
    EXPECT_EQ(dialog.Preview().At(1, 1), 2u);
}

TEST_F(DimDialogs, DefDimRefusesARatioOutsideItsLimits)
{
    const std::pair<double, bool> cases[] = {{49, true}, {101, true}, {50, false}, {100, false}};
    for (const auto& [typed, refused] : cases) {
        SCOPED_TRACE(typed);
        ResetOptionValues();
        CDlgOpDefDim dialog(Options());
        const size_t before = messages.messages().size();
        host.Queue(DialogKind::OpDefDim, {{{"deciRate", typed}}, kIdOk});
        (void)ApplyOpDefDim(dialog, host.Show(dialog), Options(), Ini());
        EXPECT_EQ(messages.messages().size(), before + (refused ? 1 : 0));
        EXPECT_EQ(Options().RatioWord & 0xFFu, refused ? 100u : uint32_t(typed));
    }
}

namespace {

// Two dimensions merged by hand: they differ in the overshoot; the
// terminator length does not apply to them.
struct Merged {
    DimStyleRecord attr{};
    CMxFont text{};
    DimStyleMask attrMask{};
    DimFontMask textMask{};
    Merged()
    {
        attr.dExtGap = 1.5;
        attr.dDimDist = 8;
        attr.dOvershoot = 2;
        attr.dTermSize = 3;
        attr.nTerm1 = 1;
        attr.nTerm2 = 4;
        attr.bExtLine1 = 1;
        attr.bTermDir = 1;
        attr.nDecimals = 2;
        attr.bZeroOmit = 1;
        attr.nDigitGroup = 1;
        text.m_dHeight = 5;
        text.m_dYInc = 1;
        text.m_bFontFlags = 0x02;
        text.m_nFontIndex = 2;
        attrMask[DimMask::kOvershoot] = kMaskDiffers;
        attrMask[DimMask::kTermSize] = kMaskNotApplicable;
    }
};

std::u16string TextOf(const std::map<std::string, FieldValue>& fields, const std::string& name)
{
    const auto it = fields.find(name);
    if (it == fields.end())
        return u"<none>";
    if (const auto* t = std::get_if<std::u16string>(&it->second))
        return *t;
    return toUtf16(std::to_string(int(std::get<double>(it->second))));
}

} // namespace

// What each field shows: the merged values, the overshoot undecided and
// the terminator length not applicable (disabled). OK without touching
// anything writes back every decided row and neither of the others.
TEST_F(DimDialogs, StyleShowsMergedValuesAndKeepsUndecidedRows)
{
    const Merged m;
    CDlgDimStyle dialog(kFonts);
    dialog.SetStyle(m.attr, m.text, m.attrMask, m.textMask);
    EXPECT_FALSE(dialog.FieldEnabled("termLen"));
    EXPECT_TRUE(dialog.FieldEnabled("overshoot"));
    host.Queue(DialogKind::DimStyle, {{}, kIdOk});
    ASSERT_EQ(dialog.DoModal(), kIdOk);
    const auto loaded = host.Loaded(DialogKind::DimStyle).front();
    const std::pair<const char*, std::u16string> shown[] = {
        {"spacing", u"8"},
        {"dimDist", u"1.5"},
        {"overshoot", u""},
        {"height", u"5"},
        {"pitch", u"1"},
        {"decimals", u"2"},
        {"term1", u"1"},
        {"term2", u"4"},
        {"termDir", u"0"},
        {"extLine1", u"1"},
        {"extLine2", u"0"},
        {"zeros", u"0"},
        {"grouping", u"1"},
        {"italic", u"1"},
        {"bold", u"0"},
        {"font", u"2"},
        {"label1", u"左端末記号(&1)："},
    };
    for (const auto& [field, text] : shown) {
        SCOPED_TRACE(field);
        EXPECT_EQ(TextOf(loaded, field), text);
    }
    EXPECT_EQ(loaded.count("termLen"), 0u);

    EXPECT_EQ(dialog.attrMask[DimMask::kOvershoot], kMaskDiffers); // bit 0 clear
    EXPECT_EQ(dialog.attrMask[DimMask::kTermSize], kMaskNotApplicable);
    for (const int i :
         {DimMask::kExtGap, DimMask::kDimDist, DimMask::kTerm1, DimMask::kTerm2, DimMask::kExtLine1,
          DimMask::kTermDir, DimMask::kDecimals, DimMask::kZeroOmit, DimMask::kDigitGroup}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dialog.attrMask[size_t(i)], kMaskSelected);
    }
    EXPECT_EQ(dialog.attrMask[DimMask::kSpare1], 0); // the relative spacing was not typed
    for (const int i : {1, 3, 8, 10, 11})
        EXPECT_EQ(dialog.textMask[size_t(i)], kMaskSelected) << i;
    EXPECT_EQ(dialog.attr.dOvershoot, 2);
    EXPECT_EQ(dialog.attr.dTermSize, 3);
    EXPECT_EQ(dialog.attr.dDimDist, 8);
    EXPECT_EQ(dialog.attr.dSpare1, 0);
    EXPECT_EQ(dialog.attr.nTerm2, 4);
    EXPECT_EQ(dialog.text.m_bFontFlags, 0x02);
}

// Typed values go into the copies and mark their rows; an undecided row
// given a value is written too.
TEST_F(DimDialogs, StyleWritesTypedRows)
{
    struct Case {
        Fields typed;
        double DimStyleRecord::*field;
        double expected;
        int mask;
    };
    const Case cases[] = {
        {{{"spacing", u"*+2"}}, &DimStyleRecord::dSpare1, 2, DimMask::kSpare1},
        {{{"spacing", u"7"}}, &DimStyleRecord::dDimDist, 7, DimMask::kDimDist},
        {{{"overshoot", 4.0}}, &DimStyleRecord::dOvershoot, 4, DimMask::kOvershoot},
        {{{"dimDist", 0.25}}, &DimStyleRecord::dExtGap, 0.25, DimMask::kExtGap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const Merged m;
        CDlgDimStyle dialog(kFonts);
        dialog.SetStyle(m.attr, m.text, m.attrMask, m.textMask);
        host.Queue(DialogKind::DimStyle, {c.typed, kIdOk});
        ASSERT_EQ(dialog.DoModal(), kIdOk);
        EXPECT_EQ(dialog.attr.*c.field, c.expected);
        EXPECT_EQ(dialog.attrMask[size_t(c.mask)] & kMaskSelected, kMaskSelected);
    }

    const Merged m;
    CDlgDimStyle dialog(kFonts);
    dialog.SetStyle(m.attr, m.text, m.attrMask, m.textMask);
    host.Queue(DialogKind::DimStyle, {{{"term1", 2.0},
                                       {"termDir", 1.0},
                                       {"zeros", 1.0},
                                       {"grouping", 2.0},
                                       {"bold", 1.0},
                                       {"italic", 0.0},
                                       {"decimals", 5.0}},
                                      kIdOk});
    ASSERT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_EQ(dialog.attr.nTerm1, 2);
    EXPECT_EQ(dialog.attr.bTermDir, 0);
    EXPECT_EQ(dialog.attr.bZeroOmit, 0);
    EXPECT_EQ(dialog.attr.nDigitGroup, 2);
    EXPECT_EQ(dialog.attr.nDecimals, 5);
    EXPECT_EQ(dialog.text.m_bFontFlags, 0x01);
}

// With the free spacing a formula text leaves the spacing alone; without
// it a negative spacing is refused with the range message and the field
// shows the spacing it had again.
TEST_F(DimDialogs, StyleSpacingTexts)
{
    const Merged m;
    CDlgDimStyle free(kFonts);
    free.SetStyle(m.attr, m.text, m.attrMask, m.textMask);
    free.freeSpacing = 1;
    host.Queue(DialogKind::DimStyle, {{{"spacing", u"a1+2"}}, kIdOk});
    ASSERT_EQ(free.DoModal(), kIdOk);
    EXPECT_EQ(free.attr.dDimDist, 8);
    EXPECT_EQ(free.attr.dSpare1, 0);

    CDlgDimStyle strict(kFonts);
    strict.SetStyle(m.attr, m.text, m.attrMask, m.textMask);
    host.Queue(DialogKind::DimStyle, {{{"spacing", u"-3"}}, kIdOk});
    EXPECT_EQ(strict.DoModal(), kIdOk); // the field went back to the spacing it had
    ASSERT_FALSE(messages.messages().empty());
    EXPECT_NE(messages.messages().back().text.find(u"数値の入力範囲は"), std::u16string::npos);
    EXPECT_EQ(strict.attr.dDimDist, 8);
}

// The labels of the terminator and extension-line rows by the
// orientation bits 1 and 5.
TEST_F(DimDialogs, StyleRowLabelsByOrientation)
{
    const std::pair<uint8_t, const char16_t*> cases[] = {
        {0x00, u"左端末記号(&1)：右端末記号(&2)：左補助線(&3)：右補助線(&4)："},
        {0x02, u"第一端末記号(&1)：第二端末記号(&2)：第一補助線(&3)：第二補助線(&4)："},
        {0x20, u"第一端末記号(&1)：第二端末記号(&2)：第一補助線(&3)：第二補助線(&4)："},
        {0x22, u"上端末記号(&1)：下端末記号(&2)：上補助線(&3)：下補助線(&4)："},
        {0x41, u"左端末記号(&1)：右端末記号(&2)：左補助線(&3)：右補助線(&4)："},
    };
    for (const auto& [bits, expected] : cases) {
        CDlgDimStyle dialog(kFonts);
        dialog.orientation = bits;
        std::u16string all;
        for (int row = 0; row < 4; ++row)
            all += dialog.LabelText(row);
        EXPECT_EQ(all, expected) << int(bits);
    }
}

// A font index past the end of the list shows the second name when the
// list has one, else the last; never a position outside the list.
TEST_F(DimDialogs, StyleFontIndexOutsideTheList)
{
    struct Case {
        size_t names;
        int32_t index, shown;
    };
    const Case cases[] = {{3, 1, 1}, {3, 3, 1}, {3, 99, 1}, {2, 2, 1},
                          {1, 1, 0}, {1, 5, 0}, {1, -2, 0}, {0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.names) + " " + std::to_string(c.index));
        Merged m;
        m.text.m_nFontIndex = c.index;
        CDlgDimStyle dialog(std::vector<std::u16string>(kFonts.begin(), kFonts.begin() + c.names));
        dialog.SetStyle(m.attr, m.text, m.attrMask, m.textMask);
        EXPECT_EQ(dialog.choice[CDlgDimStyle::kFont], c.shown);
    }
}

// The property page's sequence: OK makes the copies the default style,
// Cancel leaves the defaults as they were.
TEST_F(DimDialogs, StyleDefaultsOnlyAfterOk)
{
    const Merged m;
    const auto run = [&](int end) {
        CDlgDimStyle dialog(kFonts);
        dialog.SetStyle(m.attr, m.text, m.attrMask, m.textMask);
        host.Queue(DialogKind::DimStyle, {{{"overshoot", 6.0}}, end});
        if (dialog.DoModal() == kIdOk)
            dialog.StoreDefaults();
    };
    run(kIdCancel);
    EXPECT_EQ(DefaultDimStyle().attr.dOvershoot, 0);
    EXPECT_EQ(DefaultDimStyle().attrMask[DimMask::kOvershoot], 0);
    run(kIdOk);
    EXPECT_EQ(DefaultDimStyle().attr.dOvershoot, 6);
    EXPECT_EQ(DefaultDimStyle().attrMask[DimMask::kOvershoot], kMaskDiffers | kMaskSelected);
    EXPECT_EQ(DefaultDimStyle().attr.dExtGap, 1.5);
    EXPECT_EQ(DefaultDimStyle().text.m_nFontIndex, 2);
    EXPECT_EQ(DefaultDimStyle().textMask[8], kMaskSelected);
}
