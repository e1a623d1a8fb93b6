// The radius and interval dialogs through the scripted host: what they
// show and hand back in each display unit and at the drawing's measuring
// scale, against values worked out by hand (25.399999 mm an inch, every
// conversion rounded to 6 decimals, no scale in pixels).
#include <gtest/gtest.h>

#include <string>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_length.h"
#include "environment/active_document.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/dialogs/model/model_dialog_test.h"

namespace {

ScaledDrawing* activeDrawing = nullptr;

class InputLengthDialogsTest : public testing::Test {
protected:
    HeadlessUi messages;
    UiServices* previousUi = nullptr;
    DialogHost* previousHost = nullptr;
    ScriptedDialogHost host;
    ScaledDrawing drawing;

    void SetUp() override
    {
        ResetOptionValues();
        previousUi = installUiServices(&messages);
        previousHost = installDialogHost(&host);
    }
    void TearDown() override
    {
        SetActiveDocumentLookup(nullptr);
        activeDrawing = nullptr;
        (void)installDialogHost(previousHost);
        (void)installUiServices(previousUi);
        ResetOptionValues();
    }
    void OpenDrawing(int32_t numerator, int32_t denominator)
    {
        drawing.numerator = numerator;
        drawing.denominator = denominator;
        activeDrawing = &drawing;
        SetActiveDocumentLookup([]() -> DocumentServices* { return activeDrawing; });
    }
    static ScriptedDialogHost::Answer Typed(const char* field, const char16_t* text,
                                            int end = kIdOk)
    {
        return ScriptedDialogHost::Answer({{field, std::u16string(text)}}, end);
    }
    std::u16string Loaded(DialogKind kind, const std::string& field, size_t showing = 0) const
    {
        const auto loaded = host.Loaded(kind);
        if (showing >= loaded.size() || !loaded[showing].contains(field))
            return u"<none>";
        return std::get<std::u16string>(loaded[showing].at(field));
    }
};

} // namespace

// Inch without a drawing: 100 mm shows as 3.937008; 1 typed is 25.399999 mm.
TEST_F(InputLengthDialogsTest, RadiusInInchesWithoutADrawing)
{
    Options().DisplayUnit = 3;
    CDlgInputRad dialog;
    EXPECT_EQ(dialog.UnitText(), u"inch");
    host.Queue(DialogKind::InputRad, Typed("radius", u"1"));
    ASSERT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_EQ(Loaded(DialogKind::InputRad, "radius"), u"3.937008");
    EXPECT_EQ(dialog.radius, 1);
    EXPECT_DOUBLE_EQ(dialog.RadiusMm(), 25.399999);
}

// The limits are in the unit the field shows: in inches 0.1 is 2.54 mm and
// taken, and a text that is no number is told the range in inches (one dot
// at 200 dpi is 0.005 inch), not in millimetres.
TEST_F(InputLengthDialogsTest, RadiusLimitsInTheUnitShown)
{
    Options().DisplayUnit = 3;
    CDlgInputRad dialog;
    host.Queue(DialogKind::InputRad, Typed("radius", u"0.1"));
    ASSERT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_NEAR(dialog.RadiusMm(), 2.54, 1e-5);

    host.Queue(DialogKind::InputRad, Typed("radius", u"abc"));
    ASSERT_EQ(dialog.DoModal(), kIdOk);
    ASSERT_EQ(messages.messages().size(), 1u);
    const std::u16string& text = messages.messages()[0].text;
    EXPECT_NE(text.find(u"0.005 から 5000 まで"), std::u16string::npos)
        << std::string(text.begin(), text.end());
}

// Each unit at a scale: the radius set in mm, what the field shows, what
// is typed and the mm the operation reads back.
TEST_F(InputLengthDialogsTest, RadiusAtTheDrawingsScale)
{
    struct Case {
        int32_t unit, numerator, denominator;
        double mm;
        const char16_t* shown;
        const char16_t* typed;
        double backMm;
    };
    const Case cases[] = {
        {0, 1, 2, 10, u"20", u"30", 15},                   // ÷ 0.5, × 0.5
        {1, 1, 100, 5, u"50", u"20", 2},                   // 0.5 cm ÷ 0.01; 20 × 0.01 cm
        {2, 1, 1, 2500, u"2.5", u"0.25", 250},             // metres
        {4, 1, 2, 25.4, u"200.000008", u"200", 25.399999}, // 200 dpi, no scale
    };
    size_t showing = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        Options().DisplayUnit = c.unit;
        OpenDrawing(c.numerator, c.denominator);
        CDlgInputRad dialog;
        dialog.SetRadius(c.mm);
        host.Queue(DialogKind::InputRad, Typed("radius", c.typed));
        ASSERT_EQ(dialog.DoModal(), kIdOk);
        EXPECT_EQ(Loaded(DialogKind::InputRad, "radius", showing++), c.shown);
        EXPECT_NEAR(dialog.RadiusMm(), c.backMm, 1e-9);
    }
}

// Cancel puts back the radius it was given. A radius below one pixel
// (0.127 mm at 200 dpi) or not a number is reported by the field, which
// shows the radius again.
TEST_F(InputLengthDialogsTest, RadiusCancelAndLimits)
{
    OpenDrawing(1, 2);
    CDlgInputRad dialog;
    EXPECT_EQ(dialog.radius, 100) << "the built-in radius";
    dialog.SetRadius(10);
    host.Queue(DialogKind::InputRad, Typed("radius", u"30", kIdCancel));
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_EQ(dialog.radius, 10);

    struct Case {
        const char16_t* typed;
        bool refused;
        double mm;
    };
    const Case cases[] = {{u"0.1", true, 10}, {u"abc", true, 10}, {u"0.2", false, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + 3));
        dialog.SetRadius(10);
        const size_t before = messages.messages().size();
        host.Queue(DialogKind::InputRad, Typed("radius", c.typed));
        ASSERT_EQ(dialog.DoModal(), kIdOk);
        EXPECT_EQ(messages.messages().size(), before + (c.refused ? 1 : 0));
        EXPECT_NEAR(dialog.RadiusMm(), c.mm, 1e-12);
    }
}

// The interval starts at 1 ÷ r, takes negative values, keeps what was
// typed for the next showing and hands back mm; "終了" ends the series
// with the result as it was.
TEST_F(InputLengthDialogsTest, IntervalKeepsItsValueBetweenShowings)
{
    Options().DisplayUnit = 1;
    OpenDrawing(1, 2);
    CDlgInputInterval dialog;
    EXPECT_EQ(dialog.UnitText(), u"cm");
    host.Queue(DialogKind::InputInterval, Typed("interval", u"-3"));
    ASSERT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_EQ(Loaded(DialogKind::InputInterval, "interval"), u"2");
    EXPECT_EQ(dialog.interval, -3);
    EXPECT_DOUBLE_EQ(dialog.result, -15); // −3 × 0.5 cm

    host.Queue(DialogKind::InputInterval, ScriptedDialogHost::Answer({}, kIdOk));
    ASSERT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_EQ(Loaded(DialogKind::InputInterval, "interval", 1), u"-3");
    EXPECT_DOUBLE_EQ(dialog.result, -15);

    host.Queue(DialogKind::InputInterval, Typed("interval", u"7", kIdCancel));
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_DOUBLE_EQ(dialog.result, -15);
}

// In pixels the scale plays no part: the interval starts at 1 and 200
// dots at 200 dpi are 25.399999 mm; in inches 1 at r = 1/4 is a quarter
// inch.
TEST_F(InputLengthDialogsTest, IntervalInPixelsAndInches)
{
    struct Case {
        int32_t unit;
        const char16_t* start;
        const char16_t* typed;
        double mm;
    };
    const Case cases[] = {
        {4, u"1", u"200", 25.399999},
        {3, u"4", u"1", 6.35}, // 0.25 × 25.399999 = 6.34999975
        {0, u"4", u"-8", -2},
    };
    size_t showing = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        Options().DisplayUnit = c.unit;
        OpenDrawing(1, 4);
        CDlgInputInterval dialog;
        host.Queue(DialogKind::InputInterval, Typed("interval", c.typed));
        ASSERT_EQ(dialog.DoModal(), kIdOk);
        EXPECT_EQ(Loaded(DialogKind::InputInterval, "interval", showing++), c.start);
        EXPECT_DOUBLE_EQ(dialog.result, c.mm);
    }
}
