// The pointing aids of the coordinate management through the view: the
// scale by a known length in the dialog's unit, the picked origin, the
// three points, and what each closing of "座標管理" leads to.
#include <gtest/gtest.h>

#include <memory>

#include "operations/survey/op_measure_sur.h"
#include "platform/math_constants.h"
#include "resources/command_ids.h"
#include "tests/operations/survey/survey_fixture.h"

namespace {

class MeasureSurTest : public SurveyTest {
protected:
    VCKOpMeasureSur& Start(int32_t mode, int32_t subMode, CoordinateValues values = {})
    {
        auto op = std::make_unique<VCKOpMeasureSur>(&bench->View(), mode, subMode, values,
                                                    PlaceOf(bench->View()));
        VCKOpMeasureSur* raw = op.get();
        const uint32_t command =
            mode == VCKOpMeasureSur::kScaleSetting ? ID_OPTION_MEASURE : ID_MODIFY_WARPING2;
        EXPECT_EQ(bench->Install(std::move(op), command), 1);
        Frame().lastCommand = command;
        return *raw;
    }
    const CDlgSetMeasure2& Coordinates(size_t index = 0)
    {
        return Dialogs().Shown<CDlgSetMeasure2>(DialogKind::SetMeasure2, index);
    }
};

TEST_F(MeasureSurTest, MeasuredLengthBecomesTheScaleInTheDialog)
{
    struct Case {
        const char* name;
        int32_t unit;
        double x2; // the end point on y = 20 from x = 20
        const char16_t* real;
        int32_t numerator, denominator;
    };
    const Case cases[] = {
        // metres: e = 10⁶, f = 10⁴, h = 0.01 = 1/l with l = 100.
        {"1/100 in metres", 2, 30, u"1000", 1, 100},
        // mm: h = 3/7 lies 0.07 from 1/2, so the fraction's terms are taken.
        {"3/7 in millimetres", 0, 23, u"7", 3, 7},
        // mm: f = 20 above e = 10, h = 2 = m.
        {"2/1 in millimetres", 0, 40, u"10", 2, 1},
        // mm, f = 0.5 below one whole unit: h = 0.5 / 50, not 0.
        {"half a millimetre", 0, 20.5, u"50", 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearDialogs();
        CoordinateValues values;
        values.unit = c.unit;
        VCKOpMeasureSur& op =
            Start(VCKOpMeasureSur::kScaleSetting, VCKOpMeasureSur::kMeasure, values);
        EXPECT_EQ(op.GetTitle(), u"測定");
        EXPECT_EQ(op.GetKeyInPrompt(), u"始点を指定");
        Run({Click(20, 20)});
        EXPECT_EQ(op.GetKeyInPrompt(), u"終点を指定");
        EXPECT_EQ(op.GetStatusPrompt(), u"終点を指定してください。");
        Answer(DialogKind::Measure2P, {{"real", std::u16string(c.real)}});
        Answer(DialogKind::SetMeasure2, {}, kIdCancel, {"measure"}); // measure again
        Run({Click(c.x2, 20)});
        ASSERT_EQ(Dialogs().ShownCount(DialogKind::SetMeasure2), 1u);
        EXPECT_EQ(Coordinates().values.numerator, c.numerator);
        EXPECT_EQ(Coordinates().values.denominator, c.denominator);
        EXPECT_EQ(op.SubMode(), VCKOpMeasureSur::kMeasure);
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_NEAR(Doc().lastInputPoint.x, c.x2, 1e-9);
    }
}

TEST_F(MeasureSurTest, MeasuringRefusesNoLength)
{
    CoordinateValues values;
    values.unit = 0;
    VCKOpMeasureSur& op = Start(VCKOpMeasureSur::kScaleSetting, VCKOpMeasureSur::kMeasure, values);
    Run({Click(20, 20), Click(20, 20)});
    EXPECT_EQ(Dialogs().ShownCount(DialogKind::Measure2P), 0u);
    EXPECT_EQ(op.GetStep(), 2);
    // A real length of 0 is refused by the field, which shows the measured
    // length again; that one gives 1/1.
    Answer(DialogKind::Measure2P, {{"real", std::u16string(u"0")}});
    Answer(DialogKind::SetMeasure2, {}, kIdCancel, {"measure"});
    Run({Click(30, 20)});
    EXPECT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(Dialogs().ShownCount(DialogKind::Measure2P), 1u);
    EXPECT_EQ(Coordinates().values.numerator, 1);
    EXPECT_EQ(Coordinates().values.denominator, 1);
    // A cancelled two-point dialog keeps measuring, without the dialog.
    Answer(DialogKind::Measure2P, {}, kIdCancel);
    Run({Click(20, 20), Click(30, 20)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Dialogs().ShownCount(DialogKind::SetMeasure2), 1u);
}

TEST_F(MeasureSurTest, ThreePointsGiveOriginRotationAndFlip)
{
    struct Case {
        tagDVT2D axis, side;
        double rotation;
        int32_t flip;
    };
    // About (50, 50); the sweep counts counter-clockwise with y up from the
    // axis to the side point: below half a turn no flip.
    const Case cases[] = {
        {{80, 50}, {60, 60}, 0, 0},       // side at 45°
        {{80, 50}, {60, 40}, 0, 1},       // at 315°
        {{50, 80}, {40, 70}, kPi / 2, 0}, // axis at 90°, side at 116.6°
        {{50, 80}, {60, 70}, kPi / 2, 1}, // side at 63.4°: 333° round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side.x << ", " << c.side.y);
        clearDialogs();
        VCKOpMeasureSur& op = Start(VCKOpMeasureSur::kScaleSetting, VCKOpMeasureSur::kThreePoints);
        EXPECT_EQ(op.GetTitle(), u"３点指示");
        EXPECT_EQ(op.GetKeyInPrompt(), u"１点目を指定");
        Run({Click(50, 50)});
        EXPECT_EQ(op.GetKeyInPrompt(), u"２点目を指定");
        Run({Click(c.axis.x, c.axis.y)});
        EXPECT_EQ(op.GetStatusPrompt(), u"３点目を指定してください。");
        Answer(DialogKind::SetMeasure2, {});
        Run({Click(c.side.x, c.side.y)});
        ASSERT_EQ(Dialogs().ShownCount(DialogKind::SetMeasure2), 1u);
        const CoordinateValues& shown = Coordinates().values;
        EXPECT_NEAR(shown.originX, 50, 1e-9);
        EXPECT_NEAR(shown.originY, 50, 1e-9);
        EXPECT_NEAR(shown.rotation, c.rotation, 1e-12);
        EXPECT_EQ(shown.flip, c.flip);
        // OK in the scale setting stores the frame.
        EXPECT_NEAR(Doc().survey.offsetX, 50, 1e-9);
        EXPECT_NEAR(Doc().survey.rotation, c.rotation, 1e-12);
        EXPECT_EQ(Doc().survey.flip, c.flip);
    }
}

TEST_F(MeasureSurTest, PickSetsTheOrigin)
{
    CoordinateValues values;
    values.numerator = 1;
    values.denominator = 500;
    values.offsetX = 7000;
    Start(VCKOpMeasureSur::kScaleSetting, VCKOpMeasureSur::kPick, values);
    Answer(DialogKind::SetMeasure2, {});
    Run({Click(30, 40)});
    const CoordinateValues& shown = Coordinates().values;
    EXPECT_NEAR(shown.originX, 30, 1e-9);
    EXPECT_NEAR(shown.originY, 40, 1e-9);
    EXPECT_NEAR(Doc().survey.offsetX, 30, 1e-9);
    EXPECT_NEAR(Doc().survey.offsetY, 40, 1e-9);
    EXPECT_EQ(Doc().survey.originX, 7000);
    EXPECT_EQ(Doc().scaleDenominator, 500);
}

TEST_F(MeasureSurTest, EachClosingOfTheDialogLeadsOn)
{
    struct Case {
        const char* name;
        int32_t mode;
        bool vector;
        std::vector<std::string> presses;
        int end;
        int32_t subMode; // afterwards
        uint32_t cursor; // the document's
        std::vector<uint32_t> posted;
        std::vector<DialogKind> kinds; // shown after the pick
    };
    const Case cases[] = {
        {"measure", 1, false, {"measure"}, kIdCancel, 1, 3417, {}, {DialogKind::SetMeasure2}},
        {"pick", 1, false, {"pick"}, kIdCancel, 2, 3424, {}, {DialogKind::SetMeasure2}},
        {"three points",
         3,
         false,
         {"threePoints"},
         kIdCancel,
         3,
         3423,
         {},
         {DialogKind::SetMeasure2}},
        {"cancel, raster", 1, false, {}, kIdCancel, 2, 0, {CMD_SELECT}, {DialogKind::SetMeasure2}},
        {"cancel, vector", 3, true, {}, kIdCancel, 2, 0, {33486}, {DialogKind::SetMeasure2}},
        {"OK in the scale setting",
         1,
         false,
         {},
         kIdOk,
         2,
         0,
         {CMD_SELECT},
         {DialogKind::SetMeasure2}},
        // OK in the grid correction: the spacing; cancelled, the dialog
        // again, cancelled: handed back. The click's last moves come at
        // sub-mode 0, which shows the grid cursor.
        {"OK in the grid correction",
         3,
         false,
         {},
         kIdOk,
         0,
         3413,
         {CMD_SELECT},
         {DialogKind::SetMeasure2, DialogKind::Distance, DialogKind::SetMeasure2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearDialogs();
        Frame().posted.clear();
        Doc().vectorMode = c.vector ? 1 : 0;
        VCKOpMeasureSur& op = Start(c.mode, VCKOpMeasureSur::kPick);
        Manager().SetDocumentCursor(4444);
        Answer(DialogKind::SetMeasure2, {}, c.end, c.presses);
        Run({Click(30, 40)});
        EXPECT_EQ(ShownKinds(), c.kinds);
        EXPECT_EQ(op.SubMode(), c.subMode);
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(Manager().DocumentCursor(), c.cursor);
        EXPECT_EQ(Frame().posted, c.posted);
        if (!c.posted.empty()) {
            EXPECT_EQ(Doc().vectorMode, 0) << "33486 toggles back to vector selection";
        }
    }
}

TEST_F(MeasureSurTest, StepBackReturnsToTheDialog)
{
    VCKOpMeasureSur& op = Start(VCKOpMeasureSur::kScaleSetting, VCKOpMeasureSur::kThreePoints);
    Run({Click(50, 50), Click(80, 50)});
    ASSERT_EQ(op.GetStep(), 3);
    Run(RightClick());
    EXPECT_EQ(op.GetStep(), 2);
    Run(RightClick());
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Dialogs().ShownCount(DialogKind::SetMeasure2), 0u);
    Answer(DialogKind::SetMeasure2, {}, kIdCancel, {"measure"});
    Run(RightClick());
    EXPECT_EQ(Dialogs().ShownCount(DialogKind::SetMeasure2), 1u);
    EXPECT_EQ(op.SubMode(), VCKOpMeasureSur::kMeasure);
    EXPECT_EQ(op.GetTitle(), u"測定");
}

} // namespace
