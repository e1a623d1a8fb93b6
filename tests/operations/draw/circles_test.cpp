// The circle input operations on the layered bench: clicks, moves, typed
// input and the right button through the view, the dialogs answered by the
// scripted host, and the circles added compared with hand-computed ones.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50); the sheet is 200 × 100 mm and typed absolute y counts
// up from its bottom edge. Sheet y grows down.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_chx_r.h"
#include "dialogs/model/dlg_input_length.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/draw/draw_makers.h"
#include "operations/draw/op_in_circle.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"
#include "tests/operations/operation_scene.h"

namespace {

using Answer = ScriptedDialogHost::Answer;

class CircleBenchTest : public OperationScene {
protected:
    CircleBenchTest() : OperationScene(DrawFactoryTable())
    {
        Root().constructionShown = 1;
        host().Never(DialogKind::InputRad);
        host().Never(DialogKind::RadiusCenter);
    }
    ~CircleBenchTest() override
    {
        host().shown.clear();
        host().Clear(DialogKind::InputRad);
        host().Clear(DialogKind::RadiusCenter);
    }

    static ScriptedDialogHost& host() { return scriptedDialogHost(); }
    // The radius dialog's next showing answers OK with `mm`.
    void AnswerRadius(double mm) { host().Queue(DialogKind::InputRad, Answer({{"radius", mm}})); }

    const CKRVCircle& CircleAt(int32_t i) { return EntityAt<CKRVCircle>(i); }
    void ExpectCircle(int32_t i, tagDVT2D centre, double radius, double tolerance = 1e-9)
    {
        const CKRVCircle& c = CircleAt(i);
        EXPECT_NEAR(c.centre.x, centre.x, tolerance);
        EXPECT_NEAR(c.centre.y, centre.y, tolerance);
        EXPECT_NEAR(c.radius, radius, tolerance);
    }
};

using CircleOperationsTest = CircleBenchTest;
using CircleRadiusTest = CircleBenchTest;
using CirclePointsTest = CircleBenchTest;
using CircleElementsTest = CircleBenchTest;

} // namespace

// ----------------------------------------------------------- every variant

// Titles, the first prompts and the element-pick kind of step 0; the
// radius variants open the radius dialog at once (here cancelled, so they
// stay at step 0).
TEST_F(CircleOperationsTest, TitlesFirstPromptsAndTheRadiusDialogAtTheStart)
{
    const struct {
        uint32_t command;
        const char16_t* title;
        const char16_t* keyIn;
        const char16_t* status;
        int32_t pickKind;
        bool radiusFirst;
    } cases[] = {
        {ID_INPUT_CIRCLE_RAD, u"半径と中心円", u"半径を入力", u"半径を入力してください。", 0, true},
        {ID_INPUT_CIRCLE_PNT, u"中心と点円", u"中心点を指定", u"中心点を指定してください。", 0,
         false},
        {ID_INPUT_CIRCLE_PT, u"中心と接物円", u"中心点を指定", u"中心点を指定してください。", 0,
         false},
        {ID_INPUT_CIRCLE_R2P, u"半径と２点円", u"半径を入力", u"半径を入力してください。", 0, true},
        {ID_INPUT_CIRCLE_R2T, u"半径と２接物円", u"半径を入力", u"半径を入力してください。", 3,
         true},
        {ID_INPUT_CIRCLE_RT, u"半径と接物点円", u"半径を入力", u"半径を入力してください。", 3,
         true},
        {ID_INPUT_CIRCLE_2P, u"２点円", u"円周上の１点目を指定",
         u"円周上の１点目を指定してください。", 0, false},
        {ID_INPUT_CIRCLE_3P, u"３点円", u"1点目を指定", u"円周上点(1点目)を指定してください。", 0,
         false},
        {ID_INPUT_CIRCLE_2PT, u"２点と接物円", u"1点目を指定",
         u"円周上点(1点目)を指定してください。", 0, false},
        {ID_INPUT_CIRCLE_2TP, u"２接物と点円", u"1番目の接物を指定", u"接物1を指定してください。",
         2, false},
        {ID_INPUT_CIRCLE_3T, u"３接物円", u"1番目の接物を指定", u"接物1を指定してください。", 2,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const size_t shown = host().ShownCount(DialogKind::InputRad);
        auto& op = Start<VCKOpInCircBase>(c.command);
        EXPECT_EQ(op.GetTitle(), c.title);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(op.GetKeyInPrompt(), c.keyIn);
        EXPECT_EQ(op.GetStatusPrompt(), c.status);
        EXPECT_EQ(op.GetStepPickKind(), c.pickKind);
        EXPECT_EQ(host().ShownCount(DialogKind::InputRad), shown + (c.radiusFirst ? 1 : 0));
    }
}

// ------------------------------------------------------------------ radius

// Rad: the dialog shows 100 mm first; each click adds a circle of the
// radius about it and stays at the centre step; the right button opens the
// dialog again showing the last radius.
TEST_F(CircleRadiusTest, RadAddsOneCirclePerClickUntilTheRightButton)
{
    AnswerRadius(10);
    auto& op = Start<VCKOpInCircleRad>(ID_INPUT_CIRCLE_RAD);
    ASSERT_EQ(host().ShownCount(DialogKind::InputRad), 1u);
    EXPECT_DOUBLE_EQ(host().Shown<CDlgInputRad>(DialogKind::InputRad).radius, 100);
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"中心点を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"中心点を指定してください。");

    Run({Move(30, 40)});
    EXPECT_EQ(op.Circle().centre, (tagDVT2D{30, 40}));
    EXPECT_FALSE(Band(op).empty());
    Run({Click(50, 50), Click(80, 40)});
    ASSERT_EQ(Root().Count(), 2);
    ExpectCircle(0, {50, 50}, 10);
    ExpectCircle(1, {80, 40}, 10);
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{80, 40}));
    EXPECT_EQ(Undo().RecordCount(), 2) << "one undo step a circle";

    AnswerRadius(20);
    RightClick();
    ASSERT_EQ(host().ShownCount(DialogKind::InputRad), 2u);
    EXPECT_DOUBLE_EQ(host().Shown<CDlgInputRad>(DialogKind::InputRad, 1).radius, 10);
    EXPECT_EQ(op.GetStep(), 1);
    Run({Click(100, 50)});
    ASSERT_EQ(Root().Count(), 3);
    ExpectCircle(2, {100, 50}, 20);

    // Cancelled this time: back at the radius step, and clicks only open
    // the dialog again.
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    Run({Click(120, 50)});
    EXPECT_EQ(Root().Count(), 3);
    EXPECT_EQ(op.GetStep(), 0);
    RightClick(); // at step 0: declined, the operation stays
    EXPECT_EQ(Bench().Manager().MainOperation(), &op);
}

// The radius typed at step 0: millimetres as typed, 1e-6 … 1e15; outside
// that the tip shows code 4, a non-number code 2, and the step stays.
TEST_F(CircleRadiusTest, TypedRadiusLimits)
{
    auto& op = Start<VCKOpInCircleR2P>(ID_INPUT_CIRCLE_R2P);
    EXPECT_EQ(op.GetStep(), 0); // the dialog was cancelled
    const struct {
        const char16_t* typed;
        int code; // 0: taken
        double radius;
    } cases[] = {
        {u"0.0000001", 4, 0}, {u"0", 4, 0},       {u"-3", 4, 0},          {u"2e15", 4, 0},
        {u"abc", 2, 0},       {u"1e15", 0, 1e15}, {u"0.000001", 0, 1e-6}, {u"12.5", 0, 12.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::u16string(c.typed).size());
        op.StepBack(0, {}); // back to the radius step (the dialog cancels)
        const size_t errors = Bench().Frame().inputErrors.size();
        Run({Typed(c.typed)});
        if (c.code != 0) {
            ASSERT_EQ(Bench().Frame().inputErrors.size(), errors + 1);
            EXPECT_EQ(Bench().Frame().inputErrors.back(), c.code);
            EXPECT_EQ(op.GetStep(), 0);
        } else {
            EXPECT_EQ(Bench().Frame().inputErrors.size(), errors);
            EXPECT_EQ(op.GetStep(), 1);
            EXPECT_EQ(op.Radius(), c.radius);
        }
    }
}

// After step 0 the radius variants read typed points: "60,50" is the
// sheet point (60, 100 − 50).
TEST_F(CircleRadiusTest, TypedPointsAfterTheRadius)
{
    auto& op = Start<VCKOpInCircleRad>(ID_INPUT_CIRCLE_RAD);
    Run({Typed(u"7")});
    ASSERT_EQ(op.GetStep(), 1);
    Run({Typed(u"60,50")});
    ASSERT_EQ(Root().Count(), 1);
    ExpectCircle(0, {60, 50}, 7);
    EXPECT_EQ(op.GetStep(), 1);
}

// R2P, radius 13 through (50, 50) and (60, 50): the centre lies right of
// the way from the first point to the second as seen on the sheet (y
// down), at (55, 50 + 12). Points 2r + 0.001 apart and the same point
// twice add nothing; the radius is kept for the next circle.
TEST_F(CircleRadiusTest, RadiusAndTwoPoints)
{
    AnswerRadius(13);
    auto& op = Start<VCKOpInCircleR2P>(ID_INPUT_CIRCLE_R2P);
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"1点目を指定");
    Run({Click(50, 50)});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(op.GetStatusPrompt(), u"円周上点(2点目)を指定してください。");
    EXPECT_TRUE(Band(op).empty()) << "no circle before the mouse moves";
    Run({Move(60, 50)});
    EXPECT_FALSE(Band(op).empty());
    EXPECT_NEAR(op.Circle().centre.x, 55, 1e-9);
    EXPECT_NEAR(op.Circle().centre.y, 62, 1e-9);

    // Typed, so that the points are exact (clicks fall on half millimetres).
    Run({Click(50, 50), Typed(u"76.001,50")});
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(op.GetStep(), 2);
    Run({Click(60, 50)});
    ASSERT_EQ(Root().Count(), 1);
    ExpectCircle(0, {55, 62}, 13);
    EXPECT_EQ(op.GetStep(), 1);
    // The other way round the centre is on the other side.
    Run({Click(60, 50), Click(50, 50)});
    ASSERT_EQ(Root().Count(), 2);
    ExpectCircle(1, {55, 38}, 13);
}

// ------------------------------------------------------------------ points

// Pnt: centre, then a point on the circle; the point on the centre is
// refused. Undo takes the circle away and redo brings the same drawing
// back.
TEST_F(CirclePointsTest, CentreAndPointWithUndo)
{
    auto& op = Start<VCKOpInCirclePnt>(ID_INPUT_CIRCLE_PNT);
    Run({Click(50, 50)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"円周上の点を指定");
    EXPECT_TRUE(Band(op).empty());
    Run({Move(60, 50)});
    EXPECT_DOUBLE_EQ(op.Circle().radius, 10);
    EXPECT_FALSE(Band(op).empty());
    Run({Click(50, 50)});
    EXPECT_EQ(Root().Count(), 0);
    Run({Click(80, 90)});
    ASSERT_EQ(Root().Count(), 1);
    ExpectCircle(0, {50, 50}, 50);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{80, 90}));
    EXPECT_EQ(CircleAt(0).pen, Doc().LayerColor(Doc().activeLayer));

    ExpectOneUndoStep(21, 0);
    ExpectCircle(0, {50, 50}, 50); // the same circle back after the redo

    Run({Click(20, 20)});
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_TRUE(Band(op).empty());
}

// 2P: the typed second point makes the diameter, wherever the mouse was.
TEST_F(CirclePointsTest, TwoPointsWithATypedSecondPoint)
{
    auto& op = Start<VCKOpInCircle2P>(ID_INPUT_CIRCLE_2P);
    Run({Click(10, 10), Move(100, 90)});
    EXPECT_DOUBLE_EQ(op.Circle().centre.x, 55);
    Run({Typed(u"30,90")}); // (30, 10)
    ASSERT_EQ(Root().Count(), 1);
    ExpectCircle(0, {20, 10}, 10);
    Run({Click(10, 10), Click(10, 10)});
    EXPECT_EQ(Root().Count(), 1);
    EXPECT_EQ(op.GetStep(), 1);
}

// 3P through (125, 50), (100, 25), (75, 50): the circle about (100, 50) of
// radius 25. The second point on the first, and a third on their line,
// are refused. With Ctrl at the third click the centre-and-radius dialog
// decides the circle added (y in the dialog counts up from the bottom).
TEST_F(CirclePointsTest, ThreePointsRefusalsAndTheCtrlDialog)
{
    auto& op = Start<VCKOpInCircle3P>(ID_INPUT_CIRCLE_3P);
    Run({Click(125, 50), Click(125, 50)});
    EXPECT_EQ(op.GetStep(), 1);
    Run({Move(100, 25)});
    EXPECT_FALSE(Band(op).empty());      // the line P0–P1
    Run({Click(100, 25), Click(75, 0)}); // (75, 0) lies on their line
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(Root().Count(), 0);
    Run({Click(100, 25)});
    EXPECT_EQ(Root().Count(), 0);
    Run({Move(75, 50)});
    EXPECT_NEAR(op.Circle().radius, 25, 1e-9);
    Run({Click(75, 50)});
    ASSERT_EQ(Root().Count(), 1);
    ExpectCircle(0, {100, 50}, 25);
    EXPECT_EQ(host().ShownCount(DialogKind::RadiusCenter), 0u);

    host().Queue(DialogKind::RadiusCenter, Answer({{"radius", 12.0}, {"x", 30.0}, {"y", 40.0}}));
    Run({Click(125, 50), Click(100, 25), Click(75, 50, MK_CONTROL)});
    ASSERT_EQ(host().ShownCount(DialogKind::RadiusCenter), 1u);
    ASSERT_EQ(Root().Count(), 2);
    ExpectCircle(1, {30, 60}, 12);
}

// Ctrl while dragging the second point turns it about the first onto the
// angle step (90°): the ghost is the circle of the turned point, the click
// takes the point as clicked. Through 2P's circle and PT's element.
TEST_F(CirclePointsTest, CtrlWhileDraggingTurnsTheSecondPointOntoTheAngleStep)
{
    Options().AngleStep = 90;
    auto& two = Start<VCKOpInCircle2P>(ID_INPUT_CIRCLE_2P);
    Run({Click(40, 50), Move(70, 46, MK_CONTROL)}); // onto 0°: (40 + |(30, −4)|, 50)
    const double r = std::hypot(30.0, 4.0) / 2;
    EXPECT_NEAR(two.Circle().centre.x, 40 + r, 1e-9);
    EXPECT_NEAR(two.Circle().centre.y, 50, 1e-9);
    Run({Move(70, 46)});
    EXPECT_NEAR(two.Circle().centre.y, 48, 1e-9);
    Run({Click(70, 46)});
    ASSERT_EQ(Root().Count(), 1);
    ExpectCircle(0, {55, 48}, r);

    // PT about (40, 50) at a 45° step: (75, 75) is nearest the circle about
    // (100, 50); turned onto 45° it is (70.4, 80.4), nearest the line x = 50.
    Options().AngleStep = 45;
    AddCircle({100, 50}, 20);
    AddLine({50, 80}, {50, 200});
    auto& pt = Start<VCKOpInCirclePT>(ID_INPUT_CIRCLE_PT);
    Run({Click(40, 50), Move(75, 75)});
    EXPECT_EQ(pt.Element(), Root().At(1));
    Run({Move(75, 75, MK_CONTROL)});
    EXPECT_EQ(pt.Element(), Root().At(2));
}

// PT with Ctrl at the completing click: the centre-and-radius dialog decides
// the circle added, as in the other constructions.
TEST_F(CircleElementsTest, CentreAndElementCtrlOpensTheCentreAndRadiusDialog)
{
    AddCircle({100, 50}, 20);
    host().Queue(DialogKind::RadiusCenter, Answer({{"radius", 12.0}, {"x", 30.0}, {"y", 40.0}}));
    Start<VCKOpInCirclePT>(ID_INPUT_CIRCLE_PT);
    Run({Click(40, 50), Click(82, 52, MK_CONTROL)});
    ASSERT_EQ(host().ShownCount(DialogKind::RadiusCenter), 1u);
    ASSERT_EQ(Root().Count(), 2);
    ExpectCircle(1, {30, 60}, 12);
}

// StepBack in the three-point family moves the cursor onto the point of the
// step it returns to.
TEST_F(CirclePointsTest, StepBackMovesTheCursorToThePointBefore)
{
    auto& op = Start<VCKOpInCircle3P>(ID_INPUT_CIRCLE_3P);
    Run({Click(125, 50), Click(100, 25)});
    const size_t warps = Bench().Window().warps.size();
    RightClick();
    EXPECT_EQ(op.GetStep(), 1);
    DcPoint device;
    Bench().View().DrawingToDevice({100, 25}, device);
    ASSERT_EQ(Bench().Window().warps.size(), warps + 1);
    EXPECT_EQ(Bench().Window().warps.back(), device);
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    Bench().View().DrawingToDevice({125, 50}, device);
    EXPECT_EQ(Bench().Window().warps.back(), device);
}

// ---------------------------------------------------------------- elements

// PT about (40, 50) with the circle about (100, 50) of radius 20: clicked
// on its near side the radius is 40, on its far side 80. A text is no
// element: with only a text in reach nothing is added.
TEST_F(CircleElementsTest, CentreAndElementNearOrFar)
{
    AddCircle({100, 50}, 20);
    auto& op = Start<VCKOpInCirclePT>(ID_INPUT_CIRCLE_PT);
    Run({Click(40, 50), Click(40, 50)});
    EXPECT_EQ(op.GetStep(), 1) << "the centre again is refused";
    Run({Move(118, 45)});
    EXPECT_EQ(op.Element(), Root().At(0));
    EXPECT_NEAR(op.Circle().radius, 80, 1e-9);
    EXPECT_FALSE(Band(op).empty());
    Run({Click(118, 45)});
    ASSERT_EQ(Root().Count(), 2);
    ExpectCircle(1, {40, 50}, 80);
    EXPECT_NEAR(Doc().lastInputPoint.x, 100 + 20 * 18 / std::hypot(18, 5), 1e-9);
    Run({Click(40, 50), Click(82, 52)});
    ASSERT_EQ(Root().Count(), 3);
    ExpectCircle(2, {40, 50}, 40);
}

TEST_F(CircleElementsTest, CentreAndElementOnATextAddsNothing)
{
    auto text = std::make_unique<CKRVText>();
    text->insert = {120, 80};
    text->height = 5;
    text->text = u"A";
    scene.Add(std::move(text));
    auto& op = Start<VCKOpInCirclePT>(ID_INPUT_CIRCLE_PT);
    Run({Click(40, 50), Click(121, 79)});
    EXPECT_EQ(Root().Count(), 1);
    EXPECT_EQ(op.GetStep(), 1);
}

// RT, radius 5 touching the line y = 80 through (50, 70): about (50, 75).
// The through point on the pick point is refused; the radius stays for the
// next element.
TEST_F(CircleElementsTest, RadiusElementAndPoint)
{
    AddLine({0, 80}, {200, 80});
    AnswerRadius(5);
    auto& op = Start<VCKOpInCircleRT>(ID_INPUT_CIRCLE_RT);
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetStepPickKind(), 2);
    Run({Click(50, 81)});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{50, 80}));
    EXPECT_EQ(op.GetKeyInPrompt(), u"円周上の点を指定");
    Run({Click(50, 80)});
    EXPECT_EQ(Root().Count(), 1);
    Run({Move(50, 70)});
    EXPECT_NEAR(op.Circle().centre.y, 75, 1e-9);
    EXPECT_FALSE(Band(op).empty());
    Run({Click(50, 70)});
    ASSERT_EQ(Root().Count(), 2);
    ExpectCircle(1, {50, 75}, 5);
    EXPECT_EQ(op.GetStep(), 1);
}

// R2T, radius 5 in the corner of x = 20 and y = 80: about (25, 75). The
// first element again is refused at step 2.
TEST_F(CircleElementsTest, RadiusAndTwoElements)
{
    AddLine({20, 0}, {20, 100});
    AddLine({0, 80}, {200, 80});
    AnswerRadius(5);
    auto& op = Start<VCKOpInCircleR2T>(ID_INPUT_CIRCLE_R2T);
    Run({Click(19, 60)});
    EXPECT_EQ(op.GetStep(), 2);
    Run({Click(21, 50)});
    EXPECT_EQ(Root().Count(), 2) << "the same element twice";
    Run({Move(40, 81)});
    EXPECT_NEAR(op.Circle().centre.x, 25, 1e-9);
    EXPECT_NEAR(op.Circle().centre.y, 75, 1e-9);
    Run({Click(40, 81)});
    ASSERT_EQ(Root().Count(), 3);
    ExpectCircle(2, {25, 75}, 5);
    EXPECT_EQ(op.GetStep(), 1);
}

// 2PT through (96, 78) and (104, 78) touching y = 80: about (100, 75) of
// radius 5 (from the hand solution 16 + (k − 2)² = k²).
TEST_F(CircleElementsTest, TwoPointsAndAnElement)
{
    AddLine({0, 80}, {200, 80});
    auto& op = Start<VCKOpInCircle2PT>(ID_INPUT_CIRCLE_2PT);
    Run({Click(96, 78), Click(96, 78)});
    EXPECT_EQ(op.GetStep(), 1);
    Run({Click(104, 78)});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(op.GetStepPickKind(), 2);
    Run({Click(104, 78)});
    EXPECT_EQ(Root().Count(), 1);
    Run({Click(100, 81)});
    ASSERT_EQ(Root().Count(), 2);
    ExpectCircle(1, {100, 75}, 5, 1e-9);
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{100, 80}));
}

// 2TP with the line y = 60 and the circle about (100, 50) of radius 20,
// through (100, 65) inside the circle: refused when the circle is the
// second element, solved when it is the first.
TEST_F(CircleElementsTest, TwoElementsAndAPointInsideTheSecondCircle)
{
    AddLine({0, 60}, {200, 60});
    AddCircle({100, 50}, 20);
    auto& op = Start<VCKOpInCircle2TP>(ID_INPUT_CIRCLE_2TP);
    // Line first, circle second (picked at its bottom right).
    Run({Click(104, 59), Click(108, 69), Click(100, 65)});
    EXPECT_EQ(Root().Count(), 2);
    EXPECT_EQ(op.GetStep(), 2);
    RightClick();
    RightClick();
    ASSERT_EQ(op.GetStep(), 0);
    // Circle first, line second.
    Run({Click(108, 69), Click(104, 59), Click(100, 65)});
    ASSERT_EQ(Root().Count(), 3);
    // The circle through (100, 65) below y = 60 and inside the big one:
    // (x − 100)² = 10ρ − 25 = 300 − 60ρ, so ρ = 325/70.
    const double rho = 325.0 / 70;
    const CKRVCircle& c = CircleAt(2);
    EXPECT_NEAR(c.radius, rho, 1e-6);
    EXPECT_NEAR(c.centre.y, 60 + rho, 1e-6);
    EXPECT_NEAR(std::fabs(c.centre.x - 100), std::sqrt(10 * rho - 25), 1e-6);
}

// 3T on the right triangle with legs 40 (y = 80) and 30 (x = 20) and its
// hypotenuse: the incircle about (30, 70) of radius 10. An element picked
// twice is refused.
TEST_F(CircleElementsTest, ThreeElementsMakeTheIncircle)
{
    AddLine({20, 80}, {60, 80});
    AddLine({20, 80}, {20, 50});
    AddLine({60, 80}, {20, 50});
    auto& op = Start<VCKOpInCircle3T>(ID_INPUT_CIRCLE_3T);
    Run({Click(30, 80.5), Click(35, 80.5)});
    EXPECT_EQ(op.GetStep(), 1) << "the first element again";
    Run({Click(19.5, 70)});
    EXPECT_EQ(op.GetStep(), 2);
    Run({Click(19.5, 65)});
    EXPECT_EQ(op.GetStep(), 2);
    Run({Move(36.5, 61.5)});
    EXPECT_NEAR(op.Circle().radius, 10, 1e-6);
    Run({Click(36.5, 61.5)});
    ASSERT_EQ(Root().Count(), 4);
    ExpectCircle(3, {30, 70}, 10, 1e-6);
    EXPECT_EQ(op.GetStep(), 0);
}
