// The commands through the operation manager with this folder's handler
// rows: the scale setting in and out of survey mode, the grid
// correction's sequence of dialogs and its update rule.
#include <gtest/gtest.h>

#include "operations/survey/op_measure.h"
#include "operations/survey/op_measure_sur.h"
#include "operations/survey/survey_dialogs.h"
#include "resources/command_ids.h"
#include "tests/operations/survey/survey_fixture.h"

namespace {

// Each test queues its dialog answers, routes one command id through the operation manager, and
// then checks what is left behind: the dialogs shown, the document's scale and frame, and the main
// operation. Answers have to be queued before the command is routed, because the dialogs run
// inside that call. A dialog with no answer left comes out cancelled, which ends the chains in
// which one dialog leads back to another. A plain operation installed under 33521 serves as the
// neutral state against which a started operation shows.
class SurveyCommandsTest : public SurveyTest {
protected:
    void Command(uint32_t command) { ASSERT_TRUE(Manager().RouteToOperations(command)); }
    // The cast yields null when the main operation is of another type, so a null result is how the
    // tests state that no pointing aid or grid input is running.
    VCKOpMeasureSur* Survey() { return dynamic_cast<VCKOpMeasureSur*>(Manager().MainOperation()); }
};

TEST_F(SurveyCommandsTest, ScaleSettingOutsideSurveyModeOpensTheScaleDialog)
{
    Options().General.surveyMode = 0;
    // The plain operation gives the later check something to find: if 33521 is still current after
    // the dialog closes, the command started nothing.
    ASSERT_EQ(bench->Install(std::make_unique<VCKOperate>(), 33521), 1);
    // 250 must reach the dialog from the document, while the queued answer replaces it with 2/3,
    // so the shown and the stored ratio cannot be confused.
    Doc().SetMeasureScale(1, 250);
    // OK stores the ratio in its smallest terms; nothing starts.
    Answer(DialogKind::SetMeasure, {{"numerator", 2.0}, {"denominator", 3.0}});
    Command(ID_OPTION_MEASURE);
    EXPECT_EQ(ShownKinds(), std::vector<DialogKind>{DialogKind::SetMeasure});
    EXPECT_EQ(Dialogs().Shown<CDlgSetMeasure>(DialogKind::SetMeasure).denominator, 250);
    EXPECT_EQ(Doc().scaleNumerator, 2);
    EXPECT_EQ(Doc().scaleDenominator, 3);
    EXPECT_EQ(Manager().CurrentOperation(), 33521u);
    // The command is recorded as the last one even though no operation was installed for it.
    EXPECT_EQ(Frame().lastCommand, uint32_t{ID_OPTION_MEASURE});
    // "測定" starts the measuring.
    Answer(DialogKind::SetMeasure, {}, kIdCancel, {"measure"});
    Command(ID_OPTION_MEASURE);
    ASSERT_NE(dynamic_cast<VCKOpMeasure*>(Manager().MainOperation()), nullptr);
    EXPECT_EQ(Manager().CurrentOperation(), uint32_t{ID_OPTION_MEASURE});
    EXPECT_EQ(Manager().MainOperation()->GetStep(), 1);
    EXPECT_EQ(Manager().DocumentCursor(), kCursorMeasure);
}

TEST_F(SurveyCommandsTest, ScaleSettingInSurveyModeStartsThePointingAid)
{
    struct Case {
        const char* name;
        std::vector<std::string> presses;
        int end;
        int32_t subMode; // 0: nothing started
        uint32_t cursor;
    };
    const Case cases[] = {
        {"measure", {"measure"}, kIdCancel, 1, kCursorMeasure},
        {"pick", {"pick"}, kIdCancel, 2, kCursorPick},
        {"three points", {"threePoints"}, kIdCancel, 3, kCursorThreePoints},
        {"OK", {}, kIdOk, 0, 0},
        {"Cancel", {}, kIdCancel, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearDialogs();
        // Each pass starts from the plain operation again. Without this the aid started by "three
        // points" would still be the main operation when the OK case expects none.
        ASSERT_EQ(bench->Install(std::make_unique<VCKOperate>(), 33521), 1);
        Doc().SetMeasureScale(1, 100);
        // The document holds 1/100 and the answer types 600. The dialog must open with 100; OK
        // then stores 600, Cancel leaves 100, and a pointing button hands 600 on to the operation
        // it starts.
        Answer(DialogKind::SetMeasure2, {{"denominator", 600.0}}, c.end, c.presses);
        Command(ID_OPTION_MEASURE);
        EXPECT_EQ(ShownKinds(), std::vector<DialogKind>{DialogKind::SetMeasure2});
        EXPECT_EQ(Dialogs().Shown<CDlgSetMeasure2>(DialogKind::SetMeasure2).values.denominator,
                  100);
        VCKOpMeasureSur* op = Survey();
        if (c.subMode == 0) {
            EXPECT_EQ(op, nullptr);
            EXPECT_EQ(Manager().CurrentOperation(), 33521u);
            EXPECT_EQ(Doc().scaleDenominator, c.end == kIdOk ? 600 : 100);
            continue;
        }
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->Mode(), VCKOpMeasureSur::kScaleSetting);
        EXPECT_EQ(op->SubMode(), c.subMode);
        EXPECT_EQ(op->GetStep(), 1);
        EXPECT_EQ(op->Values().denominator, 600) << "the dialog's values";
        EXPECT_EQ(Manager().CurrentOperation(), uint32_t{ID_OPTION_MEASURE});
        EXPECT_EQ(Manager().DocumentCursor(), c.cursor);
    }
}

TEST_F(SurveyCommandsTest, GridCorrectionRule)
{
    struct Case {
        int32_t survey, vector, blank;
        bool enabled;
    };
    // The first row meets all three conditions, and each later row changes just one of them, so a
    // wrong result points to the condition that is mishandled.
    const Case cases[] = {
        {1, 0, 0, true},
        {0, 0, 0, false},
        {1, 1, 0, false},
        {1, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.survey << c.vector << c.blank);
        Options().General.surveyMode = c.survey;
        Doc().vectorMode = c.vector;
        Layer().blank = c.blank;
        const auto update = Manager().UpdateCommand(ID_MODIFY_WARPING2);
        ASSERT_TRUE(update.has_value());
        EXPECT_EQ(update->enabled, c.enabled);
        // Unchecked even where enabled, since the mark belongs to a running grid input and none
        // has been started here.
        EXPECT_FALSE(update->checked);
    }
    // Always offered, never checked.
    const auto scale = Manager().UpdateCommand(ID_OPTION_MEASURE);
    ASSERT_TRUE(scale.has_value());
    EXPECT_TRUE(scale->enabled);
    EXPECT_FALSE(scale->checked);
}

TEST_F(SurveyCommandsTest, GridCorrectionRunsItsDialogsIntoTheGridInput)
{
    Answer(DialogKind::SetMeasure2, {{"denominator", 1000.0}});
    Answer(DialogKind::Distance,
           {{"gridX", std::u16string(u"20")}, {"gridY", std::u16string(u"30")}});
    Answer(DialogKind::WarpingGraph, {});
    Command(ID_MODIFY_WARPING2);
    EXPECT_EQ(ShownKinds(), (std::vector<DialogKind>{DialogKind::SetMeasure2, DialogKind::Distance,
                                                     DialogKind::WarpingGraph}));
    EXPECT_EQ(Doc().survey.gridX, 20);
    EXPECT_EQ(Doc().survey.gridY, 30);
    VCKOpMeasureSur* op = Survey();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->Mode(), VCKOpMeasureSur::kGridInput);
    EXPECT_TRUE(op->GridInput());
    // The grid built for 20 m by 30 m at 1/1000 gives the points, every one
    // of them in use.
    ASSERT_FALSE(Doc().gridPoints.empty());
    // The working list takes just the points in use, so equal sizes mean none was dropped. With
    // one of four points disabled it would hold three.
    ASSERT_EQ(op->Working().size(), Doc().gridPoints.size());
    EXPECT_EQ(op->Working()[0].target.x, Doc().gridPoints[0].target.x);
    EXPECT_EQ(op->Working()[0].target.y, Doc().gridPoints[0].target.y);
    EXPECT_EQ(Doc().gridCorrection, 1);
    EXPECT_EQ(Manager().CurrentOperation(), uint32_t{ID_MODIFY_WARPING2});
    EXPECT_EQ(Manager().DocumentCursor(), kCursorGridInput);
    EXPECT_TRUE(Manager().UpdateCommand(ID_MODIFY_WARPING2)->checked);
    EXPECT_EQ(Frame().lastCommand, uint32_t{ID_MODIFY_WARPING2});
    // Another command ends it: the flag goes.
    ASSERT_EQ(bench->Install(std::make_unique<VCKOperate>(), 33521), 1);
    EXPECT_EQ(Doc().gridCorrection, 0);
}

TEST_F(SurveyCommandsTest, GridCorrectionWithoutPointsSaysSoAndAsksTheSpacingAgain)
{
    // The only point is left out of the correction, so confirming the point dialog leaves nothing
    // to enter.
    Doc().gridPoints = {GridPoint{.number = 1, .target = {40, 30}, .enabled = 0}};
    // One answer per dialog covers the first pass alone; the second spacing and coordinate dialogs
    // find none.
    Answer(DialogKind::SetMeasure2, {});
    Answer(DialogKind::Distance, {});
    Answer(DialogKind::WarpingGraph, {});
    // The spacing again: cancelled, "座標管理" again: cancelled.
    Command(ID_MODIFY_WARPING2);
    EXPECT_EQ(ShownKinds(), (std::vector<DialogKind>{DialogKind::SetMeasure2, DialogKind::Distance,
                                                     DialogKind::WarpingGraph, DialogKind::Distance,
                                                     DialogKind::SetMeasure2}));
    ASSERT_EQ(bench->Ui().messages().size(), 1u);
    EXPECT_EQ(bench->Ui().messages()[0].text, kNoGridPoints);
    EXPECT_EQ(bench->Ui().messages()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(Survey(), nullptr);
    EXPECT_EQ(Doc().gridCorrection, 0);
}

TEST_F(SurveyCommandsTest, GridCorrectionCancelledPointsHideTheGridAndAskTheSpacingAgain)
{
    Doc().gridPoints = {GridPoint{.number = 1, .target = {40, 30}}};
    Answer(DialogKind::SetMeasure2, {});
    Answer(DialogKind::Distance, {});
    Answer(DialogKind::WarpingGraph, {}, kIdCancel);
    Command(ID_MODIFY_WARPING2);
    EXPECT_EQ(ShownKinds(), (std::vector<DialogKind>{DialogKind::SetMeasure2, DialogKind::Distance,
                                                     DialogKind::WarpingGraph, DialogKind::Distance,
                                                     DialogKind::SetMeasure2}));
    EXPECT_EQ(Survey(), nullptr);
    EXPECT_EQ(Doc().gridCorrection, 0);
    // The five dialogs are the same as when no point is in use; the absence of a message is what
    // tells a cancelled point dialog from a confirmed one without points.
    EXPECT_TRUE(bench->Ui().messages().empty());
}

TEST_F(SurveyCommandsTest, GridCorrectionPointingAidsStartTheSetUp)
{
    Answer(DialogKind::SetMeasure2, {}, kIdCancel, {"threePoints"});
    Command(ID_MODIFY_WARPING2);
    VCKOpMeasureSur* op = Survey();
    ASSERT_NE(op, nullptr);
    // The mode keeps which command asked for the aid. It decides where OK in the later coordinate
    // dialog leads: on to the spacing here, back to selection in the scale setting.
    EXPECT_EQ(op->Mode(), VCKOpMeasureSur::kGridSetUp);
    EXPECT_EQ(op->SubMode(), VCKOpMeasureSur::kThreePoints);
    EXPECT_FALSE(op->GridInput());
    EXPECT_EQ(Manager().DocumentCursor(), kCursorThreePoints);
    EXPECT_EQ(Manager().CurrentOperation(), uint32_t{ID_MODIFY_WARPING2});
}

// "原点初期化" stores the origin at once, with the active layer's height
// (500 pixels at 5 a millimetre): kept though the dialog is then
// cancelled; answered Cancel, nothing changes.
TEST_F(SurveyCommandsTest, ResetOriginStoresTheSheetCornerAtOnce)
{
    // The names cross over: the survey offset is stored in survey.originX and originY, and the
    // measure origin in survey.offsetX and offsetY. All the starting values differ from those
    // after a reset, so every field checked at the end has to change.
    Doc().SetSurveyOffset(300, 400);
    Doc().SetMeasureOrigin(12, 34, 0.5, 0);
    // This answers the confirmation of the first round only. The second round queues none, and the
    // reset goes ahead.
    bench->Ui().queueAnswer(MessageAnswer::Cancel);
    Answer(DialogKind::SetMeasure2, {}, kIdCancel, {"resetOrigin"});
    Command(ID_OPTION_MEASURE);
    EXPECT_EQ(Doc().survey.originX, 300);
    EXPECT_DOUBLE_EQ(Doc().survey.offsetY, 34);
    Answer(DialogKind::SetMeasure2, {}, kIdCancel, {"resetOrigin"});
    Command(ID_OPTION_MEASURE);
    EXPECT_EQ(Doc().survey.originX, 0);
    EXPECT_EQ(Doc().survey.originY, 0);
    EXPECT_DOUBLE_EQ(Doc().survey.offsetX, 0);
    // 500 pixels / 5 per millimetre = 100 mm. Sheet y runs downwards, so (0, 100) is the bottom
    // left corner, and the flip set below makes survey y count upwards from it.
    EXPECT_DOUBLE_EQ(Doc().survey.offsetY, 100);
    EXPECT_DOUBLE_EQ(Doc().survey.rotation, 0);
    EXPECT_EQ(Doc().survey.flip, 1);
    EXPECT_EQ(Survey(), nullptr);
}

} // namespace
