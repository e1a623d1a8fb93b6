// The measured-parameter, heights and angle dialogs through the scripted
// host: what each loads, which fields and buttons take input, the codes
// they end with and the values they hand back, against values worked out
// by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_ang.h"
#include "dialogs/model/dlg_param.h"
#include "dialogs/model/dlg_poly_height.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/dialogs/model/model_dialog_test.h"

namespace {

class ScriptedDialogTest : public ModelDialogTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        ModelDialogTest::SetUp();
    }
    void TearDown() override
    {
        ModelDialogTest::TearDown();
        ResetOptionValues();
    }
    std::vector<std::u16string> Said() const
    {
        std::vector<std::u16string> texts;
        for (const auto& m : messages.messages())
            texts.push_back(m.text);
        return texts;
    }
    FieldValue Loaded(DialogKind kind, const std::string& field, size_t showing = 0) const
    {
        return host.Loaded(kind).at(showing).at(field);
    }
};

using ParamDialogTest = ScriptedDialogTest;
using PolyHeightDialogTest = ScriptedDialogTest;

// 10^6 pixels at the default 200 dpi: 10^6 × 25.399999 / 200 mm.
constexpr double kParamUpper = 126999.995;
constexpr const char16_t* kParamRange = u": \n\n数値の入力範囲は 0 から 126999.995 まで。";
constexpr const char16_t* kHeightRange = u": \n\n数値の入力範囲は -3.4e+35 から 3.4e+35 まで。";

} // namespace

// Each way out: the three pointing buttons and "実行" take the typed value
// and end with their codes; "終了" ends with 2 and leaves the value.
TEST_F(ParamDialogTest, EachButtonEndsWithItsCodeAndTheValueTyped)
{
    struct Case {
        const char* button; // empty: OK or Cancel by `end`
        int end;
        int code;
        double value;
    };
    const Case cases[] = {
        {"influencePoints", kIdOk, 3510, 12.5}, {"releaseInfluence", kIdOk, 3511, 12.5},
        {"selectElements", kIdOk, 3678, 12.5},  {"", kIdOk, kIdOk, 12.5},
        {"", kIdCancel, kIdCancel, 3.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        CDlgParam dialog(3.25, 1);
        ScriptedDialogHost::Answer answer({{"value", 12.5}}, c.end);
        if (*c.button)
            answer.presses = {c.button};
        host.Queue(DialogKind::Param, answer);
        EXPECT_EQ(host.Show(dialog), c.code);
        EXPECT_EQ(dialog.value, c.value);
        EXPECT_EQ(Loaded(DialogKind::Param, "value", host.Loaded(DialogKind::Param).size() - 1),
                  FieldValue(u"3.25"));
        EXPECT_TRUE(messages.messages().empty());
    }
}

// Without influence points "実行" is disabled: OK does nothing and the
// dialog stays open for the next answer; the other buttons still work.
TEST_F(ParamDialogTest, ExecuteWorksOnlyWithTheFlag)
{
    CDlgParam idle(5, 0);
    host.Queue(DialogKind::Param, {{{"value", 8.0}}, kIdOk});
    host.Queue(DialogKind::Param, {{}, kIdOk, {"selectElements"}});
    EXPECT_EQ(host.Show(idle), CDlgParam::kSelectElementsCode);
    EXPECT_EQ(idle.value, 8);

    CDlgParam alone(5, 0);
    host.Queue(DialogKind::Param, {{{"value", 8.0}}, kIdOk});
    EXPECT_EQ(host.Show(alone), kIdCancel) << "kept open, then nothing more answered";
}

// The field's limits, 0 and 10^6 pixels: a value outside them, or a text
// that is no number, is refused with the range message as the field is
// left and put back, so whichever button follows takes the old value.
TEST_F(ParamDialogTest, ValuesOutsideTheLimitsAreRefused)
{
    struct Case {
        FieldValue typed;
        bool taken;
    };
    const Case cases[] = {
        {0.0, true},   {kParamUpper, true}, {kParamUpper + 0.001, false},
        {-0.5, false}, {u"abc", false},     {u"4*2.5", true},
    };
    for (const Case& c : cases) {
        messages.reset();
        for (const char* button : {"influencePoints", ""}) {
            SCOPED_TRACE(testing::Message() << button << " " << host.shown.size());
            CDlgParam dialog(7, 1);
            ScriptedDialogHost::Answer answer({{"value", c.typed}}, kIdOk);
            if (*button)
                answer.presses = {button};
            host.Queue(DialogKind::Param, answer);
            EXPECT_EQ(host.Show(dialog), *button ? CDlgParam::kInfluencePointsCode : kIdOk);
            if (c.taken) {
                EXPECT_NE(dialog.value, 7);
                EXPECT_TRUE(messages.messages().empty());
            } else {
                EXPECT_EQ(dialog.value, 7);
                ASSERT_FALSE(messages.messages().empty());
                EXPECT_EQ(messages.messages().back().text, kParamRange);
            }
        }
    }
    CDlgParam product(7, 1);
    host.Queue(DialogKind::Param, {{{"value", u"4*2.5"}}, kIdOk});
    ASSERT_EQ(host.Show(product), kIdOk);
    EXPECT_EQ(product.value, 10);
}

// Labels and enabled fields by mode and contour flag: mode 0 one height,
// mode 1 a base height and increment, any other mode the layout's state.
TEST_F(PolyHeightDialogTest, ModesLabelAndEnableTheFields)
{
    struct Case {
        int32_t mode, contour;
        const char16_t* heightLabel;
        bool increment, contourEdit;
    };
    const Case cases[] = {
        {0, 1, u"高さ", false, true},    {0, 0, u"高さ", false, false},
        {1, 1, u"基準高さ", true, true}, {1, 0, u"基準高さ", true, false},
        {2, 0, u"高さ", true, false},    {-1, 1, u"高さ", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.contour);
        CDlgPolyHeight dialog;
        dialog.mode = c.mode;
        dialog.contourEnabled = c.contour;
        EXPECT_EQ(dialog.HeightLabel(), c.heightLabel);
        EXPECT_EQ(dialog.IncrementLabel(), u"増分高さ");
        EXPECT_TRUE(dialog.FieldEnabled("height"));
        EXPECT_TRUE(dialog.FieldEnabled("heightLabel"));
        EXPECT_EQ(dialog.FieldEnabled("increment"), c.increment);
        EXPECT_EQ(dialog.FieldEnabled("incrementLabel"), c.increment);
        EXPECT_EQ(dialog.FieldEnabled("contourInterval"), c.contourEdit);
    }
    // A disabled field takes no typing.
    CDlgPolyHeight one;
    host.Queue(DialogKind::PolyHeight, {{{"increment", 2.0}}, kIdOk});
    EXPECT_THROW((void)host.Show(one), std::logic_error);
}

// Mode 1: base height and increment typed come back in metres; mode 0
// takes the height alone and keeps the increment it was given.
TEST_F(PolyHeightDialogTest, HeightsComeBackAsTyped)
{
    CDlgPolyHeight stepped;
    stepped.mode = 1;
    stepped.height = 100;
    stepped.increment = 5;
    stepped.contourEnabled = 1;
    host.Queue(DialogKind::PolyHeight,
               {{{"height", 120.5}, {"increment", -2.5}, {"contourInterval", u"10"}}, kIdOk});
    ASSERT_EQ(host.Show(stepped), kIdOk);
    EXPECT_EQ(Loaded(DialogKind::PolyHeight, "height"), FieldValue(u"100"));
    EXPECT_EQ(Loaded(DialogKind::PolyHeight, "increment"), FieldValue(u"5"));
    EXPECT_EQ(stepped.height, 120.5);
    EXPECT_EQ(stepped.increment, -2.5);
    EXPECT_EQ(stepped.contourInterval, u"10");

    CDlgPolyHeight single;
    single.increment = 5;
    host.Queue(DialogKind::PolyHeight, {{{"height", u"3/4"}}, kIdOk});
    ASSERT_EQ(host.Show(single), kIdOk);
    EXPECT_EQ(single.height, 0.75);
    EXPECT_EQ(single.increment, 5);

    // Beyond the limits, or no number at all: the range message as the
    // field is left, and the height it held is put back.
    for (const FieldValue& typed : {FieldValue(4e35), FieldValue(-4e35), FieldValue(u"abc")}) {
        messages.reset();
        CDlgPolyHeight refused;
        refused.height = 9;
        host.Queue(DialogKind::PolyHeight, {{{"height", typed}}, kIdOk});
        EXPECT_EQ(host.Show(refused), kIdOk);
        EXPECT_EQ(refused.height, 9);
        ASSERT_FALSE(messages.messages().empty());
        EXPECT_EQ(messages.messages().back().text, kHeightRange);
    }
}

// The contour interval keeps a text that is no number and puts an
// evaluated one in its shortest form; a value outside the height limits
// is refused with the range message once, and the interval held before
// comes back.
TEST_F(PolyHeightDialogTest, ContourIntervalTakesTheShortestForm)
{
    struct Case {
        const char16_t* typed;
        const char16_t* kept; // null: refused
    };
    const Case cases[] = {
        {u"10/4", u"2.5"},
        {u"5", u"5"},
        {u"2.50", u"2.5"},
        {u"1/3", u"0.3333333333333333"},
        {u"0.1+0.2", u"0.30000000000000004"},
        {u"1/8000", u"0.000125"},
        {u"3.4e35", u"3.4e+35"},
        {u"-3.4e35", u"-3.4e+35"},
        {u"", u""},
        {u"abc", u"abc"},
        {u"3.5e35", nullptr},
        {u"-1e36", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        messages.reset();
        CDlgPolyHeight dialog;
        dialog.contourEnabled = 1;
        dialog.contourInterval = u"7";
        host.Queue(DialogKind::PolyHeight, {{{"contourInterval", std::u16string(c.typed)}}, kIdOk});
        const int end = host.Show(dialog);
        EXPECT_EQ(end, kIdOk);
        if (c.kept) {
            EXPECT_EQ(dialog.contourInterval, c.kept);
            EXPECT_TRUE(messages.messages().empty());
        } else {
            EXPECT_EQ(dialog.contourInterval, u"7");
            EXPECT_EQ(Said(), std::vector<std::u16string>{kHeightRange});
        }
    }
}

// The shortest form reads back as the same double, and no shorter one does.
TEST(ShortestDecimal, FewestDigitsThatReadBack)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {2.5, "2.5"},     {0.1, "0.1"},    {100, "100"},
        {-0.75, "-0.75"}, {1e20, "1e+20"}, {1.0 / 3, "0.3333333333333333"},
        {0, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortestDecimal(c.value), std::u16string(c.text, c.text + std::strlen(c.text)));
}

// The angle dialog opens at the fixed rotation angle, 10 at first; an
// angle confirmed under either caption becomes it, a cancelled one does
// not, and one outside -360 … 360 is refused.
TEST(InputAngDialog, OpensAtTheLastAngleConfirmed)
{
    ScriptedDialogHost host;
    FixedRotationAngle() = 10;
    CDlgInputAng rotate;
    EXPECT_EQ(rotate.caption, u"固定回転");
    host.Queue(DialogKind::InputAng, {{{"angle", 25.0}}, kIdOk});
    ASSERT_EQ(host.Show(rotate), kIdOk);

    CDlgInputAng guide;
    guide.caption = u"角度入力";
    host.Queue(DialogKind::InputAng, {{{"angle", 90.0}}, kIdOk});
    ASSERT_EQ(host.Show(guide), kIdOk);
    EXPECT_EQ(FixedRotationAngle(), 90);

    CDlgInputAng cancelled;
    host.Queue(DialogKind::InputAng, {{{"angle", 45.0}}, kIdCancel});
    EXPECT_EQ(host.Show(cancelled), kIdCancel);
    CDlgInputAng beyond;
    host.Queue(DialogKind::InputAng, {{{"angle", 361.0}}, kIdOk});
    EXPECT_EQ(host.Show(beyond), kIdCancel);
    EXPECT_EQ(FixedRotationAngle(), 90);

    const auto loaded = host.Loaded(DialogKind::InputAng);
    ASSERT_EQ(loaded.size(), 4u);
    const double shown[] = {10, 25, 90, 90};
    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded[i].at("angle"), FieldValue(shown[i])) << i;
    FixedRotationAngle() = 10;
}
