// The scale by a known length through the view: two clicks, the real
// length typed, and the scale dialog showing and storing the ratio.
#include <gtest/gtest.h>

#include <memory>

#include "entities/mparam.h"
#include "environment/option_values.h"
#include "operations/survey/op_measure.h"
#include "operations/survey/survey_dialogs.h"
#include "resources/command_ids.h"
#include "tests/operations/survey/survey_fixture.h"

namespace {

class MeasureTest : public SurveyTest {
protected:
    VCKOpMeasure& Start()
    {
        auto op = std::make_unique<VCKOpMeasure>();
        VCKOpMeasure* raw = op.get();
        EXPECT_EQ(bench->Install(std::move(op), ID_OPTION_MEASURE), 1);
        return *raw;
    }
    // The two-point dialog answered with a real length.
    void Real(const char16_t* length, int end = kIdOk)
    {
        Answer(DialogKind::Measure2P, {{"real", std::u16string(length)}}, end);
    }
};

TEST_F(MeasureTest, TwoClicksAndTheRealLengthGiveTheScale)
{
    struct Case {
        double x2; // the second click on the line y = 20 from x = 20
        const char16_t* real;
        double measured;
        int32_t a, b;
    };
    const Case cases[] = {
        {30, u"1000", 10, 1, 100},
        {23, u"7", 3, 3, 7},
        {40, u"10", 20, 2, 1},
        {27, u"3", 7, 7, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x2);
        clearDialogs();
        Doc().SetMeasureScale(1, 1);
        Frame().posted.clear();
        VCKOpMeasure& op = Start();
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.GetTitle(), u"測定");
        EXPECT_EQ(op.GetKeyInPrompt(), u"測定点１を指定");
        EXPECT_EQ(op.GetStatusPrompt(), u"測定点１を指定してください。");
        Run({Click(20, 20)});
        EXPECT_EQ(op.GetStep(), 2);
        EXPECT_EQ(op.GetKeyInPrompt(), u"測定点２を指定");
        Real(c.real);
        Answer(DialogKind::SetMeasure, {});
        Run({Click(c.x2, 20)});
        ASSERT_EQ(Dialogs().ShownCount(DialogKind::Measure2P), 1u);
        EXPECT_NEAR(Dialogs().Shown<CDlgMeasure2P>(DialogKind::Measure2P).measured, c.measured,
                    1e-9);
        ASSERT_EQ(Dialogs().ShownCount(DialogKind::SetMeasure), 1u);
        const auto& scale = Dialogs().Shown<CDlgSetMeasure>(DialogKind::SetMeasure);
        EXPECT_EQ(scale.numerator, c.a);
        EXPECT_EQ(scale.denominator, c.b);
        // OK stored it; selection takes over.
        EXPECT_EQ(Doc().scaleNumerator, c.a);
        EXPECT_EQ(Doc().scaleDenominator, c.b);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(Frame().posted, std::vector<uint32_t>{CMD_SELECT});
    }
}

TEST_F(MeasureTest, MeasureButtonAndCancelMeasureAgain)
{
    VCKOpMeasure& op = Start();
    // "測定" in the scale dialog: nothing stored, measuring goes on.
    Real(u"1000");
    Answer(DialogKind::SetMeasure, {}, kIdCancel, {"measure"});
    Run({Click(20, 20), Click(30, 20)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Doc().scaleNumerator, 1);
    EXPECT_EQ(Doc().scaleDenominator, 1);
    EXPECT_TRUE(Frame().posted.empty());
    // A cancelled two-point dialog: no scale dialog, measuring goes on.
    Real(u"1000", kIdCancel);
    Run({Click(20, 20), Click(30, 20)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Dialogs().ShownCount(DialogKind::SetMeasure), 1u);
    EXPECT_TRUE(Frame().posted.empty());
}

TEST_F(MeasureTest, NoLengthOnEitherSideIsRefused)
{
    VCKOpMeasure& op = Start();
    // The same point twice measures nothing: no dialog, the second point
    // is asked for again.
    Run({Click(20, 20), Click(20, 20)});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(Dialogs().ShownCount(DialogKind::Measure2P), 0u);
    // A real length of 0 or below never reaches the scale: the field
    // refuses it with its range message and shows the length it held, the
    // measured one.
    Real(u"0");
    Answer(DialogKind::SetMeasure, {});
    Run({Click(30, 20)});
    EXPECT_EQ(Dialogs().ShownCount(DialogKind::Measure2P), 1u);
    EXPECT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(Doc().scaleNumerator, 1);
    EXPECT_EQ(Doc().scaleDenominator, 1);
    EXPECT_EQ(op.GetStep(), 0);
}

TEST_F(MeasureTest, StepBackOpensTheScaleDialogAtTheFirstPoint)
{
    VCKOpMeasure& op = Start();
    Run({Click(20, 20)});
    Run(RightClick());
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Dialogs().ShownCount(DialogKind::SetMeasure), 0u);
    Doc().SetMeasureScale(1, 200);
    // At the first point: the dialog with the document's scale; "測定"
    // keeps measuring.
    Answer(DialogKind::SetMeasure, {}, kIdCancel, {"measure"});
    Run(RightClick());
    ASSERT_EQ(Dialogs().ShownCount(DialogKind::SetMeasure), 1u);
    EXPECT_EQ(Dialogs().Shown<CDlgSetMeasure>(DialogKind::SetMeasure).denominator, 200);
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_TRUE(Frame().posted.empty());
    // Closed otherwise, the last command is posted again, selection for
    // none.
    struct Case {
        uint32_t last, posted;
    };
    for (const Case c : {Case{ID_OPTION_MEASURE, ID_OPTION_MEASURE}, Case{0, CMD_SELECT},
                         Case{ID_INPUT_DXF, CMD_SELECT}}) {
        Frame().posted.clear();
        Frame().lastCommand = c.last;
        Run(RightClick());
        EXPECT_EQ(Frame().posted, std::vector<uint32_t>{c.posted});
    }
}

TEST_F(MeasureTest, TypedPointsMeasureLikeClicks)
{
    VCKOpMeasure& op = Start();
    Real(u"2000");
    Answer(DialogKind::SetMeasure, {});
    // y counts up from the sheet's bottom.
    Run({{.input = BenchInput::Typed, .text = u"10,80"},
         {.input = BenchInput::Typed, .text = u"10,60"}});
    EXPECT_NEAR(op.First().y, 20, 1e-9);
    EXPECT_NEAR(op.Second().y, 40, 1e-9);
    EXPECT_EQ(Doc().scaleNumerator, 1);
    EXPECT_EQ(Doc().scaleDenominator, 100);
}

} // namespace

// The measured scale is what the drawing's measured values show: a 10 mm
// segment on the sheet reads as the 1000 mm it stands for.
TEST_F(MeasureTest, DisplayedMeasuresFollowTheMeasuredScale)
{
    Options().DisplayUnit = 0;
    CKRVMparam mark;
    EXPECT_EQ(mark.FormatValue({0, 0}, {10, 0}), u"10.000000");
    Start();
    Real(u"1000");
    Answer(DialogKind::SetMeasure, {});
    Run({Click(20, 20), Click(30, 20)});
    ASSERT_EQ(Doc().scaleDenominator, 100);
    EXPECT_EQ(mark.FormatValue({0, 0}, {10, 0}), u"1000.000000");
    Options().DisplayUnit = 2; // metres
    EXPECT_EQ(mark.FormatValue({0, 0}, {10, 0}), u"1.000000");
    Options().DisplayUnit = 0;
}
