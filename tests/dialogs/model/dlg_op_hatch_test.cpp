// The hatch parameter dialog through the scripted host: the patterns each
// mode lists, the fields and labels each pattern shows, values kept per
// pattern across a change of pattern, the range refusals, and what each
// mode's end takes: the option group (and the settings file on save) or
// only the chosen pattern's values of the hatch operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_op_hatch.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/dialogs/model/model_dialog_test.h"
#include "tests/support/scratch_folder.h"

namespace {

std::u16string u16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

class OpHatchDialog : public ModelDialogTest {
protected:
    void SetUp() override
    {
        ModelDialogTest::SetUp();
        ResetOptionValues();
    }
    void TearDown() override
    {
        ModelDialogTest::TearDown();
        ResetOptionValues();
    }

    // Value i of a record where every field tells where it came from:
    // 100 + i, but the transparency (at most 100) 27.
    static int MarkOf(int i) { return i == 27 ? 27 : 100 + i; }
    static HatchValues Marked()
    {
        HatchValues v{};
        for (int i = 0; i < kHatchValueCount; ++i)
            v[size_t(i)] = MarkOf(i);
        return v;
    }
};

} // namespace

TEST_F(OpHatchDialog, EachModeListsItsPatterns)
{
    const CDlgOpHatch options(1);
    EXPECT_EQ(options.PatternNames(), (std::vector<std::u16string>{
                                          u"塗りつぶし", u"シングル", u"クロス", u"ダブル", u"地面",
                                          u"円柱", u"イモメジ", u"ウマメジ", u"トリプル"}));
    EXPECT_EQ(options.PatternCodes(), (std::vector<int32_t>{0, 1, 2, 3, 8, 10, 12, 13, 14}));
    EXPECT_TRUE(options.FieldEnabled("save"));

    const CDlgOpHatch operation(0);
    EXPECT_EQ(operation.PatternNames(),
              (std::vector<std::u16string>{u"塗りつぶし", u"シングル", u"クロス", u"ダブル",
                                           u"細い砂", u"粗い砂", u"細いコンクリート",
                                           u"粗いコンクリート", u"地面", u"木目", u"円柱", u"水",
                                           u"イモメジ", u"ウマメジ", u"トリプル"}));
    EXPECT_FALSE(operation.FieldEnabled("save"));
}

// Per pattern, the labels of the five slots and the record values they
// show, by hand from the table of fields; unused slots are "未定義" and
// hidden, so that "細い砂" shows nothing at all.
TEST_F(OpHatchDialog, FieldsAndLabelsOfEachPattern)
{
    struct Case {
        int32_t code;
        std::vector<std::u16string> labels;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {0, {u"透明度(&T)"}, {27}},
        {1, {u"角度(&A)", u"間隔(&N)"}, {0, 1}},
        {2, {u"角度(&A)", u"間隔(&N)", u"角度２(&R)", u"間隔２(&V)"}, {2, 4, 3, 5}},
        {3, {u"角度(&A)", u"間隔(&N)", u"隙間(&G)"}, {6, 8, 7}},
        {4, {}, {}},
        {8, {u"角度(&A)", u"間隔(&N)"}, {9, 10}},
        {10, {u"角度(&A)", u"間隔(&N)", u"間隔増加率(&G)"}, {11, 12, 13}},
        {11, {}, {}},
        {12,
         {u"角度(&A)", u"ブロック高さ(&L)", u"ブロック幅(&W)", u"水平方向の隙間(&G)",
          u"垂直方向の隙間(&V)"},
         {14, 15, 16, 17, 18}},
        {13,
         {u"角度(&A)", u"ブロック高さ(&L)", u"ブロック幅(&W)", u"水平方向の隙間(&G)",
          u"垂直方向の隙間(&V)"},
         {19, 20, 21, 22, 23}},
        {14, {u"角度(&A)", u"間隔(&N)", u"隙間(&G)"}, {24, 26, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CDlgOpHatch dialog(0);
        dialog.SetHatchParams(Marked());
        dialog.SelectPatternCode(c.code);
        EXPECT_EQ(dialog.pattern, c.code);
        for (int slot = 0; slot < CDlgOpHatch::kSlots; ++slot) {
            const bool used = size_t(slot) < c.labels.size();
            const std::string value = "value" + std::to_string(slot + 1);
            EXPECT_EQ(dialog.SlotShown(slot), used) << slot;
            EXPECT_EQ(dialog.FieldEnabled(value), used) << slot;
            EXPECT_EQ(dialog.LabelText(slot), used ? c.labels[size_t(slot)] : u"未定義") << slot;
            if (used)
                EXPECT_EQ(dialog.shown[size_t(slot)], MarkOf(c.indices[size_t(slot)])) << slot;
        }
        // The host loads exactly the shown values, as their short text.
        host.Queue(DialogKind::OpHatch, {{}, kIdCancel});
        ASSERT_EQ(host.Show(dialog), kIdCancel);
        const auto loaded = host.Loaded(DialogKind::OpHatch).back();
        for (size_t slot = 0; slot < CDlgOpHatch::kSlots; ++slot) {
            const std::string value = "value" + std::to_string(slot + 1);
            ASSERT_EQ(loaded.contains(value), slot < c.indices.size()) << slot;
            if (slot < c.indices.size())
                EXPECT_EQ(std::get<std::u16string>(loaded.at(value)),
                          u16(std::to_string(MarkOf(c.indices[slot]))));
        }
    }
}

// A spacing typed for "シングル" stays with it when "クロス" is chosen, and
// shows again when "シングル" is chosen back; the cross values are shown
// meanwhile.
TEST_F(OpHatchDialog, ValuesStayWithTheirPattern)
{
    CDlgOpHatch dialog(1);
    dialog.SetHatchParams(HatchValuesOf(Options().Hatch));
    dialog.SelectPatternCode(1);
    host.Queue(DialogKind::OpHatch, {{{"value2", 7.0}, {"pattern", 2.0}}, kIdOk, {"pattern"}});
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(dialog.PatternCode(), 2);
    EXPECT_EQ(dialog.shown[1], 10); // cross spacing
    EXPECT_EQ(dialog.values[1], 7);

    host.Queue(DialogKind::OpHatch, {{{"pattern", 1.0}}, kIdOk, {"pattern"}});
    ASSERT_EQ(host.Show(dialog), kIdOk);
    EXPECT_EQ(dialog.PatternCode(), 1);
    EXPECT_EQ(dialog.shown[1], 7);
    EXPECT_EQ(messages.messages().size(), 0u);
}

// Each field's limits: a value outside is refused with the range message
// as the field is left and the record keeps its value; the limit itself
// is taken.
TEST_F(OpHatchDialog, ValuesOutsideTheirLimitsAreRefused)
{
    struct Case {
        int32_t code;
        const char* field;
        double typed;
        int index;
        bool refused;
    };
    const Case cases[] = {
        {10, "value3", 0.5, 13, true},  {10, "value3", 1, 13, false}, {1, "value1", 181, 0, true},
        {1, "value1", -180, 0, false},  {1, "value2", 0, 1, true},    {3, "value3", 1e-6, 7, false},
        {0, "value1", 100.5, 27, true}, {0, "value1", 0, 27, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.typed));
        CDlgOpHatch dialog(0);
        dialog.SetHatchParams(Marked());
        dialog.SelectPatternCode(c.code);
        const size_t before = messages.messages().size();
        host.Queue(DialogKind::OpHatch, {{{c.field, c.typed}}, kIdOk});
        ASSERT_EQ(host.Show(dialog), kIdOk);
        EXPECT_EQ(messages.messages().size(), before + (c.refused ? 1 : 0));
        EXPECT_EQ(dialog.values[size_t(c.index)], c.refused ? MarkOf(c.index) : c.typed);
    }
}

// Operation mode: the single pattern's spacing edited, then "クロス"
// chosen and confirmed: only the cross fields go into the operation's
// values. Cancel takes nothing.
TEST_F(OpHatchDialog, OperationModeTakesOnlyTheChosenPattern)
{
    const HatchValues start = Marked();
    CDlgOpHatch dialog(0);
    dialog.SetHatchParams(start);
    dialog.SelectPatternCode(1);
    host.Queue(DialogKind::OpHatch, {{{"value2", 7.0}, {"pattern", 2.0}}, kIdOk, {"pattern"}});
    const int end = host.Show(dialog);
    ASSERT_EQ(end, kIdOk);
    dialog.values[3] = 42; // as if typed for the cross pattern
    HatchValues target = start;
    EXPECT_EQ(TakeChosenPattern(dialog, end, target), 2);
    HatchValues expected = start;
    expected[3] = 42;
    EXPECT_EQ(target, expected);

    HatchValues untouched = start;
    EXPECT_EQ(TakeChosenPattern(dialog, kIdCancel, untouched), -1);
    EXPECT_EQ(untouched, start);

    // The bar's pattern that is no pattern (fine sand has no fields)
    // takes nothing either.
    CDlgOpHatch sand(0);
    sand.SetHatchParams(Marked());
    sand.SelectPatternCode(4);
    HatchValues same = start;
    same[0] = 1;
    const HatchValues before = same;
    EXPECT_EQ(TakeChosenPattern(sand, kIdOk, same), 4);
    EXPECT_EQ(same, before);
}

// Options mode: OK puts the record into the option group; the save button
// also writes it to the settings file, which reads back the same; Cancel
// changes nothing.
TEST_F(OpHatchDialog, OptionsModeOkAndSave)
{
    ScratchFolder folder;
    const auto ini = folder / "option.ini";

    CDlgOpHatch cancelled(1);
    cancelled.SetHatchParams(HatchValuesOf(Options().Hatch));
    host.Queue(DialogKind::OpHatch, {{{"value1", 20.0}}, kIdCancel});
    EXPECT_FALSE(ApplyOpHatch(cancelled, host.Show(cancelled), Options(), ini).changed);
    EXPECT_EQ(Options().Hatch.ST_A, 50);

    CDlgOpHatch ok(1);
    ok.SetHatchParams(HatchValuesOf(Options().Hatch));
    host.Queue(DialogKind::OpHatch, {{{"value1", 20.0}}, kIdOk});
    const OpHatchResult taken = ApplyOpHatch(ok, host.Show(ok), Options(), ini);
    EXPECT_TRUE(taken.changed);
    EXPECT_EQ(Options().Hatch.ST_A, 20);
    EXPECT_FALSE(std::filesystem::exists(ini));

    CDlgOpHatch saved(1);
    saved.SetHatchParams(HatchValuesOf(Options().Hatch));
    saved.SelectPatternCode(14);
    host.Queue(DialogKind::OpHatch, {{{"value3", 4.0}}, kIdOk, {"save"}});
    const int end = host.Show(saved);
    ASSERT_EQ(end, kIdOk);
    EXPECT_TRUE(saved.saveRequested);
    const OpHatchResult written = ApplyOpHatch(saved, end, Options(), ini);
    EXPECT_FALSE(written.writeFailed);
    EXPECT_EQ(Options().Hatch.TL_G, 4);
    OptionValues read;
    CkProfileTmOption(ini).ReadHatch(read);
    EXPECT_EQ(read.Hatch.TL_G, 4);
    EXPECT_EQ(read.Hatch.ST_A, 20);
    EXPECT_EQ(HatchValuesOf(read.Hatch), HatchValuesOf(Options().Hatch));
}
