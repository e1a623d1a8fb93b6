// Arc input on the layered bench: every way of giving the reference circle,
// then the start and the end, against arcs worked out by hand. Whether a
// point lies on an arc is judged here from scratch (the sheet angle of the
// point against the counter-clockwise sweep from start to end), so the
// tests do not lean on the arc entity's own sweep code.
//
// The bench shows 2 client pixels a millimetre, so every half millimetre
// is exact; the sheet is 200 × 100 mm, typed absolute y counts up from its
// bottom edge and the centre-and-radius dialog measures y the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/draw/draw_makers.h"
#include "operations/draw/op_in_arc.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"
#include "tests/operations/operation_scene.h"

namespace {

constexpr double kPiHere = 3.14159265358979323846;

// Sheet angle of p about c in [0, 2π): toward the top of the sheet.
double SheetAngleOf(tagDVT2D c, tagDVT2D p)
{
    const double a = std::atan2(c.y - p.y, p.x - c.x);
    return a < 0 ? a + 2 * kPiHere : a;
}

double Dist(tagDVT2D p, tagDVT2D q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

// p on the circle of the arc and within its counter-clockwise sweep.
bool OnArc(const CKRVArc& arc, tagDVT2D p)
{
    if (std::abs(Dist(arc.centre, p) - arc.radius) > 1e-9)
        return false;
    const double s = SheetAngleOf(arc.centre, arc.start);
    const double sweep =
        std::fmod(SheetAngleOf(arc.centre, arc.end) - s + 4 * kPiHere, 2 * kPiHere);
    const double t = std::fmod(SheetAngleOf(arc.centre, p) - s + 4 * kPiHere, 2 * kPiHere);
    return t <= sweep + 1e-12;
}

#define EXPECT_NEAR_POINT(p, x_, y_)                                                               \
    do {                                                                                           \
        EXPECT_NEAR((p).x, (x_), 1e-9);                                                            \
        EXPECT_NEAR((p).y, (y_), 1e-9);                                                            \
    } while (0)

struct WantedArc {
    tagDVT2D centre;
    double radius;
    tagDVT2D start, end;
};

class ArcBench : public OperationScene {
protected:
    ArcBench() : OperationScene(DrawFactoryTable())
    {
        Root().constructionShown = 1;
        CloseDialogs();
    }
    ~ArcBench() override { CloseDialogs(); }

    // Neither radius dialog holds an answer or was shown; each answers
    // Cancel unless a test queues otherwise.
    static void CloseDialogs()
    {
        Host().shown.clear();
        for (DialogKind kind : {DialogKind::InputRad, DialogKind::RadiusCenter}) {
            Host().Clear(kind);
            Host().Never(kind);
        }
    }
    static ScriptedDialogHost& Host() { return scriptedDialogHost(); }
    std::vector<int>& Errors() { return Bench().Frame().inputErrors; }

    const CKRVArc& ArcAt(int32_t i) { return EntityAt<CKRVArc>(i); }
    void ExpectArc(const CKRVArc& arc, const WantedArc& want)
    {
        EXPECT_NEAR_POINT(arc.centre, want.centre.x, want.centre.y);
        EXPECT_NEAR(arc.radius, want.radius, 1e-9);
        EXPECT_NEAR_POINT(arc.start, want.start.x, want.start.y);
        EXPECT_NEAR_POINT(arc.end, want.end.x, want.end.y);
        EXPECT_EQ(arc.direction, 0);
    }
};

using ArcPntTest = ArcBench;
using Arc2PTest = ArcBench;
using Arc3PTest = ArcBench;
using ArcEndsTest = ArcBench;
using ArcDirectionPointTest = ArcBench;

} // namespace

// ------------------------------------------------------------ the ending

// Centre (50, 50), (70, 50) on the circle: r = 20. The start clicked
// inside the circle straight up, the end outside it to the left: the arc
// runs from the top (50, 30) counter-clockwise to the left (30, 50).
TEST_F(ArcPntTest, CentreAndPointGiveTheCircleAndTheClicksTheirDirections)
{
    Doc().activeLayer = 1;
    auto& op = Start<VCKOpInArcPnt>(ID_INPUT_ARC_PNT);
    EXPECT_EQ(op.GetTitle(), u"中心と点弧");
    EXPECT_EQ(op.GetCompleteStep(), 2);
    const struct {
        int32_t step;
        const char16_t* keyIn;
        const char16_t* status;
    } prompts[] = {
        {0, u"中心点を指定", u"中心点を指定してください。"},
        {1, u"円周上の点を指定", u"円周上の任意点を指定してください。"},
        {2, u"開始点(角)を指定", u"弧の開始角を入力、または開始点を指定してください。"},
        {3, u"終了点(角)を指定", u"弧の終了角を入力、または終了点を指定してください。"},
    };
    const tagDVT2D clicks[] = {{50, 50}, {70, 50}, {50, 40}};
    for (const auto& p : prompts) {
        SCOPED_TRACE(p.step);
        ASSERT_EQ(op.GetStep(), p.step);
        EXPECT_EQ(op.GetKeyInPrompt(), p.keyIn);
        EXPECT_EQ(op.GetStatusPrompt(), p.status);
        EXPECT_EQ(op.GetEntityInProgress() != nullptr, p.step >= 2);
        if (p.step < 3)
            Run({Click(clicks[p.step].x, clicks[p.step].y)});
    }
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{50, 40}));

    Run({Move(20, 50)});
    EXPECT_NEAR_POINT(op.Arc().end, 30, 50); // the ghost follows the mouse
    EXPECT_FALSE(Band(op).empty());
    Run({Click(20, 50)});
    ASSERT_EQ(Root().Count(), 1);
    ExpectArc(ArcAt(0), {{50, 50}, 20, {50, 30}, {30, 50}});
    EXPECT_TRUE(OnArc(ArcAt(0), {50 - 20 / std::sqrt(2.0), 50 - 20 / std::sqrt(2.0)}));
    EXPECT_FALSE(OnArc(ArcAt(0), {70, 50}));
    EXPECT_EQ(ArcAt(0).layer, 1);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{20, 50}));
    EXPECT_TRUE(Band(op).empty());
    ExpectOneUndoStep(21, 0);
}

TEST_F(ArcPntTest, ACircleOnItsCentreIsRefused)
{
    auto& op = Start<VCKOpInArcPnt>(ID_INPUT_ARC_PNT);
    Run({Click(50, 50), Click(50, 50)});
    EXPECT_EQ(op.GetStep(), 1);
    Run({Click(50, 60)});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_NEAR(op.Circle().radius, 10, 1e-12);
}

// Start and end on one click add nothing; on one ray at two distances
// they give an arc whose start is its end (a whole circle).
TEST_F(ArcEndsTest, EqualAndSameRayEnds)
{
    auto& op = Start<VCKOpInArc2P>(ID_INPUT_ARC_2P);
    Run({Click(40, 50), Click(80, 50), Click(60, 40), Click(60, 40)});
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(op.GetStep(), 3);
    Run({Click(60, 10)});
    ASSERT_EQ(Root().Count(), 1);
    ExpectArc(ArcAt(0), {{60, 50}, 20, {60, 30}, {60, 30}});
}

// Typed angles at the start and end steps: degrees on the circle, within
// −360 … 360; the others leave the step and show their code.
TEST_F(ArcEndsTest, TypedAnglesAndTheirErrors)
{
    auto& op = Start<VCKOpInArc2P>(ID_INPUT_ARC_2P);
    Run({Typed(u"40,50"), Typed(u"80,50")}); // typed points: y up from the bottom
    ASSERT_EQ(op.GetStep(), 2);
    EXPECT_NEAR_POINT(op.Circle().centre, 60, 50);

    const struct {
        const char16_t* text;
        int code; // 0 taken
    } cases[] = {
        {u"360.5", 5}, {u"-360.5", 5}, {u"", 1}, {u"x+", 2}, {u"360", 0}, {u"-360", 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        Errors().clear();
        const int32_t step = op.GetStep();
        Run({Typed(c.text)});
        if (c.code == 0) {
            EXPECT_TRUE(Errors().empty());
            EXPECT_EQ(op.GetStep(), step == 2 ? 3 : 0);
        } else {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors().back(), c.code);
            EXPECT_EQ(op.GetStep(), step);
        }
    }
    // 360 then −360: both the point at 0°, so a whole circle.
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_NEAR_POINT(ArcAt(0).start, 80, 50);
    EXPECT_NEAR_POINT(ArcAt(0).end, 80, 50);

    Run({Typed(u"40,50"), Typed(u"80,50"), Typed(u"30*3"), Typed(u"180")});
    ASSERT_EQ(Root().Count(), 2);
    ExpectArc(ArcAt(1), {{60, 50}, 20, {60, 30}, {40, 50}});
}

// The ends of a diameter; Ctrl while dragging the second point turns it
// onto the angle step, the click takes it as clicked.
TEST_F(Arc2PTest, DiameterAndTheAngleStepWhileDragging)
{
    Options().AngleStep = 90;
    auto& op = Start<VCKOpInArc2P>(ID_INPUT_ARC_2P);
    EXPECT_EQ(op.GetTitle(), u"２点円弧");
    EXPECT_EQ(op.GetKeyInPrompt(), u"1点目を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"円周上点(1点目)を指定してください。");
    Run({Click(40, 50), Click(40, 50)});
    EXPECT_EQ(op.GetStep(), 1) << "the same point twice is no diameter";
    EXPECT_EQ(op.GetStatusPrompt(), u"円周上点(2点目)を指定してください。");
    Run({Move(70, 46, MK_CONTROL)}); // turned onto 0°: (40 + |(30, −4)|, 50)
    const double r = std::hypot(30.0, 4.0) / 2;
    EXPECT_NEAR_POINT(op.Circle().centre, 40 + r, 50);
    Run({Click(70, 46, MK_CONTROL)});
    EXPECT_NEAR_POINT(op.Circle().centre, 55, 48);
    EXPECT_NEAR(op.Circle().radius, r, 1e-12);
}

// Ctrl at the click that completes the circle: the centre-and-radius
// dialog may change it before the arc is cut.
TEST_F(Arc2PTest, CtrlAtTheSecondPointOpensTheCentreAndRadiusDialog)
{
    Host().Queue(DialogKind::RadiusCenter,
                 ScriptedDialogHost::Answer({{"radius", 10.0}, {"x", 100.0}, {"y", 60.0}}));
    auto& op = Start<VCKOpInArc2P>(ID_INPUT_ARC_2P);
    Run({Click(40, 50), Click(80, 50, MK_CONTROL)});
    EXPECT_EQ(Host().ShownCount(DialogKind::RadiusCenter), 1u);
    ASSERT_EQ(op.GetStep(), 2);
    EXPECT_NEAR_POINT(op.Circle().centre, 100, 40);
    Run({Click(100, 0), Click(200, 40)});
    ASSERT_EQ(Root().Count(), 1);
    ExpectArc(ArcAt(0), {{100, 40}, 10, {100, 30}, {110, 40}});
}

// Circle through (30, 50), (50, 30), (70, 50): centre (50, 50), r = 20.
TEST_F(Arc3PTest, ThreePointsAndTheirRefusals)
{
    auto& op = Start<VCKOpInArc3P>(ID_INPUT_ARC_3P);
    EXPECT_EQ(op.GetTitle(), u"３点円弧");
    EXPECT_EQ(op.GetCompleteStep(), 3);
    Run({Click(30, 50), Click(30, 50)});
    EXPECT_EQ(op.GetStep(), 1) << "the second point on the first";
    Run({Move(50, 30)});
    EXPECT_FALSE(Band(op).empty()) << "the chord so far";
    Run({Click(50, 30)});
    EXPECT_EQ(op.GetStatusPrompt(), u"円周上点(3点目)を指定してください。");
    EXPECT_EQ(op.GetEntityInProgress(), nullptr);
    Run({Click(30, 50), Click(50, 30), Click(70, 10)});
    EXPECT_EQ(op.GetStep(), 2) << "a repeated point or three on one line";
    Run({Click(70, 50)});
    ASSERT_EQ(op.GetStep(), 3);
    EXPECT_EQ(op.GetEntityInProgress(), &op.Circle());
    EXPECT_NEAR_POINT(op.Circle().centre, 50, 50);
    EXPECT_NEAR(op.Circle().radius, 20, 1e-9);

    // From the right round to the bottom: three quarters of the circle.
    Run({Click(90, 50), Click(50, 90)});
    ASSERT_EQ(Root().Count(), 1);
    ExpectArc(ArcAt(0), {{50, 50}, 20, {70, 50}, {50, 70}});
    EXPECT_TRUE(OnArc(ArcAt(0), {30, 50}));
    EXPECT_TRUE(OnArc(ArcAt(0), {50, 30}));
    EXPECT_FALSE(OnArc(ArcAt(0), {50 + 20 / std::sqrt(2.0), 50 + 20 / std::sqrt(2.0)}));
    ExpectOneUndoStep(21, 0);
}

// The right button goes back one step and the cursor onto the point of
// that step; at step 0 the manager keeps it (its context menu).
TEST_F(Arc3PTest, StepBackMovesTheCursorToThePointAskedAgain)
{
    auto& op = Start<VCKOpInArc3P>(ID_INPUT_ARC_3P);
    Run({Click(30, 50), Click(50, 30), Click(70, 50), Click(50, 90), Move(80, 80)});
    ASSERT_EQ(op.GetStep(), 4);
    const struct {
        int32_t step;
        tagDVT2D cursor;
    } backs[] = {{3, {50, 90}}, {2, {70, 50}}, {1, {50, 30}}, {0, {30, 50}}};
    for (const auto& b : backs) {
        SCOPED_TRACE(b.step);
        RightClick();
        EXPECT_EQ(op.GetStep(), b.step);
        ASSERT_FALSE(Bench().Window().warps.empty());
        EXPECT_EQ(Bench().Window().warps.back(), Bench().Client(Mm(b.cursor.x, b.cursor.y)));
    }
    EXPECT_EQ(op.StepBack(0, {}), 0);
    EXPECT_EQ(Root().Count(), 0);
}

// --------------------------------------------------- two points, direction

// A (30, 50), B (70, 50). D above, below or off the middle: the arc
// passes D's side; on the line A B nothing is added.
TEST_F(ArcDirectionPointTest, TheArcPassesTheSideOfTheDirectionPoint)
{
    const struct {
        tagDVT2D d;
        WantedArc want;
        tagDVT2D other; // a point of the circle on the other side
    } cases[] = {
        {{50, 30}, {{50, 50}, 20, {70, 50}, {30, 50}}, {50, 70}},
        {{50, 70}, {{50, 50}, 20, {30, 50}, {70, 50}}, {50, 30}},
        // Centre (50, 60): 20² + 10² = 10² + 20².
        {{40, 40}, {{50, 60}, std::sqrt(500.0), {70, 50}, {30, 50}}, {50, 60 + std::sqrt(500.0)}},
    };
    auto& op = Start<VCKOpInArc>(ID_INPUT_ARC_2PD);
    EXPECT_EQ(op.GetTitle(), u"２点と方向点弧");
    int32_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d.y);
        Run({Click(30, 50)});
        EXPECT_EQ(op.GetStatusPrompt(), u"終点を指定してください。");
        Run({Click(70, 50)});
        EXPECT_EQ(op.GetKeyInPrompt(), u"円弧上(方向)点を指定");
        EXPECT_EQ(op.GetStatusPrompt(), u"円弧状の(方向)点を指定してください。");
        Run({Click(60, 50), Click(30, 50)});
        EXPECT_EQ(op.GetStep(), 2) << "on the line or on A: no arc";
        EXPECT_EQ(Root().Count(), count);
        Run({Move(c.d.x, c.d.y)});
        EXPECT_GT(op.Arc().radius, 0) << "the ghost";
        Run({Click(c.d.x, c.d.y)});
        ASSERT_EQ(Root().Count(), ++count);
        const CKRVArc& arc = ArcAt(count - 1);
        ExpectArc(arc, c.want);
        EXPECT_TRUE(OnArc(arc, c.d));
        EXPECT_FALSE(OnArc(arc, c.other));
        EXPECT_EQ(Doc().lastInputPoint, c.d);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(op.Arc().radius, 0);
    }
    ExpectOneUndoStep(21, count - 1);
}

// B closer than 1e-6 to A stays at step 1; Ctrl steps B at the click;
// the right button from step 2 puts the cursor on B.
TEST_F(ArcDirectionPointTest, EndPointStepsAndStepBack)
{
    Options().AngleStep = 45;
    auto& op = Start<VCKOpInArc>(ID_INPUT_ARC_2PD);
    Run({Click(30, 50), Click(30, 50)});
    EXPECT_EQ(op.GetStep(), 1);
    Run({Click(60, 49, MK_CONTROL)}); // turned onto 0°
    ASSERT_EQ(op.GetStep(), 2);
    EXPECT_EQ(Doc().lastInputPoint.y, 50);
    EXPECT_NEAR(Doc().lastInputPoint.x, 30 + std::hypot(30.0, 1.0), 1e-12);
    const size_t warps = Bench().Window().warps.size();
    RightClick();
    EXPECT_EQ(op.GetStep(), 1);
    ASSERT_EQ(Bench().Window().warps.size(), warps + 1);
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(Bench().Window().warps.size(), warps + 1) << "nothing to move to at step 0";
}

// Ctrl at the direction point: the dialog changes the circle to r = 25
// about (50, 50) first, and the ends go onto it along their rays.
TEST_F(ArcDirectionPointTest, CtrlAtTheLastClickOpensTheDialogFirst)
{
    Host().Queue(DialogKind::RadiusCenter,
                 ScriptedDialogHost::Answer({{"radius", 25.0}, {"x", 50.0}, {"y", 50.0}}));
    Start<VCKOpInArc>(ID_INPUT_ARC_2PD);
    Run({Click(30, 50), Click(70, 50), Click(40, 40, MK_CONTROL)});
    EXPECT_EQ(Host().ShownCount(DialogKind::RadiusCenter), 1u);
    ASSERT_EQ(Root().Count(), 1);
    ExpectArc(ArcAt(0), {{50, 50}, 25, {75, 50}, {25, 50}});
}

// ------------------------------------------------------ radius variants

namespace {

// The radius field as the dialog loaded it.
double LoadedRadius(size_t showing)
{
    const FieldValue value =
        scriptedDialogHost().Loaded(DialogKind::InputRad).at(showing).at("radius");
    if (const double* number = std::get_if<double>(&value))
        return *number;
    const std::u16string& text = std::get<std::u16string>(value);
    return std::stod(std::string(text.begin(), text.end()));
}

ScriptedDialogHost::Answer RadiusAnswer(double mm)
{
    return ScriptedDialogHost::Answer({{"radius", mm}});
}

// Distance from p to the line through a and b, worked out here.
double LineDistance(tagDVT2D a, tagDVT2D b, tagDVT2D p)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::abs(dx * (p.y - a.y) - dy * (p.x - a.x)) / std::hypot(dx, dy);
}

template <class Op>
struct AtStep : Op {
    explicit AtStep(int32_t step) { this->step_ = step; }
};

template <class Op>
std::vector<int32_t> PickKinds()
{
    std::vector<int32_t> kinds;
    for (int32_t step = 0; step < 5; ++step) {
        AtStep<Op> op(step);
        kinds.push_back(op.GetStepPickKind());
    }
    return kinds;
}

using ArcRadTest = ArcBench;
using ArcR2PTest = ArcBench;
using ArcTangentTest = ArcBench;

} // namespace

// The radius dialog opens at once with 100 mm; OK with 20 takes it, and
// after each arc the next click is a new centre with the same radius.
TEST_F(ArcRadTest, RadiusThenCentreAndTheRadiusIsKept)
{
    Host().Queue(DialogKind::InputRad, RadiusAnswer(20));
    auto& op = Start<VCKOpInArcRad>(ID_INPUT_ARC_RAD);
    ASSERT_EQ(Host().ShownCount(DialogKind::InputRad), 1u);
    EXPECT_EQ(LoadedRadius(0), 100.0);
    EXPECT_EQ(op.GetTitle(), u"半径と中心弧");
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetStatusPrompt(), u"中心点を指定してください。");
    Run({Move(40, 40)});
    EXPECT_NEAR_POINT(op.Circle().centre, 40, 40); // the ghost follows
    Run({Click(50, 50), Click(90, 50), Click(50, 0)});
    Run({Click(100, 60), Click(100, 100), Click(0, 60)});
    ASSERT_EQ(Root().Count(), 2);
    ExpectArc(ArcAt(0), {{50, 50}, 20, {70, 50}, {50, 30}});
    ExpectArc(ArcAt(1), {{100, 60}, 20, {100, 80}, {80, 60}});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Host().ShownCount(DialogKind::InputRad), 1u);

    // Back onto the radius step: the dialog again, now with 20; cancelled
    // it leaves step 0, where a radius may be typed.
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    ASSERT_EQ(Host().ShownCount(DialogKind::InputRad), 2u);
    EXPECT_EQ(LoadedRadius(1), 20.0);
    EXPECT_EQ(op.GetStatusPrompt(), u"半径を入力してください。");
    EXPECT_EQ(op.GetKeyInPrompt(), u"半径を入力");
}

// A typed radius is millimetres as typed within 1e-6 … 1e15.
TEST_F(ArcRadTest, TypedRadius)
{
    auto& op = Start<VCKOpInArcRad>(ID_INPUT_ARC_RAD);
    ASSERT_EQ(op.GetStep(), 0) << "the dialog was cancelled";
    const struct {
        const char16_t* text;
        int code;
    } cases[] = {{u"0.0000001", 4}, {u"-5", 4}, {u"2e15", 4}, {u"", 1}, {u"abc", 2}, {u"1e15", 0}};
    for (const auto& c : cases) {
        Errors().clear();
        Run({Typed(c.text)});
        if (c.code == 0) {
            EXPECT_TRUE(Errors().empty());
            EXPECT_EQ(op.GetStep(), 1);
            EXPECT_EQ(op.Circle().radius, 1e15);
        } else {
            EXPECT_EQ(Errors(), (std::vector<int>{c.code}));
            EXPECT_EQ(op.GetStep(), 0);
        }
    }
}

// Radius 25 through (40, 50) and (60, 50): the centre lies right of the
// direction first → second as seen on the sheet, that is below the chord
// here, at (50, 50 + √(25² − 10²)). Points further apart than 50 are
// refused.
TEST_F(ArcR2PTest, TwoPointsOfAGivenRadius)
{
    Host().Queue(DialogKind::InputRad, RadiusAnswer(25));
    auto& op = Start<VCKOpInArcR2P>(ID_INPUT_ARC_R2P);
    EXPECT_EQ(op.GetTitle(), u"半径と２点弧");
    Run({Click(40, 50), Click(100, 50)});
    EXPECT_EQ(op.GetStep(), 2) << "60 apart, more than the diameter";
    EXPECT_TRUE(Band(op).empty());
    Run({Click(60, 50)});
    ASSERT_EQ(op.GetStep(), 3);
    const double h = std::sqrt(25.0 * 25 - 100);
    EXPECT_NEAR_POINT(op.Circle().centre, 50, 50 + h);
    Run({Click(50, 100), Typed(u"0")});
    ASSERT_EQ(Root().Count(), 1);
    ExpectArc(ArcAt(0), {{50, 50 + h}, 25, {50, 75 + h}, {75, 50 + h}});
    EXPECT_EQ(op.GetStep(), 1) << "the radius is kept";
    Run({Click(10, 10), Click(10, 60)});
    EXPECT_EQ(op.GetStep(), 3);
    EXPECT_NEAR(op.Circle().radius, 25, 1e-12);
    ExpectOneUndoStep(21, 0);
}

// The input each step takes.
TEST(ArcPickKinds, ByVariantAndStep)
{
    EXPECT_EQ(PickKinds<VCKOpInArcPT>(), (std::vector<int32_t>{0, 2, 0, 0, 0}));
    EXPECT_EQ(PickKinds<VCKOpInArcRT>(), (std::vector<int32_t>{3, 2, 0, 0, 0}));
    EXPECT_EQ(PickKinds<VCKOpInArcR2T>(), (std::vector<int32_t>{3, 2, 2, 0, 0}));
    EXPECT_EQ(PickKinds<VCKOpInArc2PT>(), (std::vector<int32_t>{0, 0, 2, 0, 0}));
    EXPECT_EQ(PickKinds<VCKOpInArc2TP>(), (std::vector<int32_t>{2, 2, 0, 0, 0}));
    EXPECT_EQ(PickKinds<VCKOpInArc3T>(), (std::vector<int32_t>{2, 2, 2, 0, 0}));
    EXPECT_EQ(PickKinds<VCKOpInArc3P>(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(PickKinds<VCKOpInArcRad>(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

// ------------------------------------------------------ tangent variants

// Centre (50, 50). The line y = 80 is touched 30 away; the circle about
// (100, 50) of radius 10 from its near side 40 away, from its far side 60.
TEST_F(ArcTangentTest, CentreAndElement)
{
    AddLine({0, 80}, {200, 80});
    AddCircle({100, 50}, 10);
    auto& op = Start<VCKOpInArcPT>(ID_INPUT_ARC_PT);
    EXPECT_EQ(op.GetTitle(), u"中心と接物弧");
    const struct {
        tagDVT2D click;
        double radius;
    } cases[] = {{{60, 80}, 30}, {{91, 50}, 40}, {{110.5, 50}, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        Run({Click(50, 50), Click(50, 50)});
        EXPECT_EQ(op.GetStep(), 1) << "the centre itself picks nothing";
        EXPECT_EQ(op.GetStatusPrompt(), u"接物を指定してください。");
        Run({Move(c.click.x, c.click.y)});
        EXPECT_NE(op.Element(0), nullptr);
        EXPECT_FALSE(Band(op).empty());
        Run({Click(c.click.x, c.click.y)});
        ASSERT_EQ(op.GetStep(), 2);
        EXPECT_NEAR(op.Circle().radius, c.radius, 1e-9);
        RightClick();
        EXPECT_EQ(op.GetStep(), 1);
        RightClick();
        EXPECT_EQ(op.Element(0), nullptr);
        EXPECT_EQ(op.Circle().radius, 0);
    }
    Run({Click(50, 50), Click(60, 80), Click(50, 0), Click(0, 50)});
    ASSERT_EQ(Root().Count(), 3);
    ExpectArc(ArcAt(2), {{50, 50}, 30, {50, 20}, {20, 50}});
    ExpectOneUndoStep(21, 2);
}

// Radius 20 touching the line y = 80, through (50, 55): every circle
// found lies 20 from the line and from the point.
TEST_F(ArcTangentTest, RadiusElementAndPoint)
{
    const tagDVT2D a{0, 80}, b{200, 80};
    AddLine(a, b);
    Host().Always(DialogKind::InputRad, RadiusAnswer(20));
    auto& op = Start<VCKOpInArcRT>(ID_INPUT_ARC_RT);
    EXPECT_EQ(op.GetTitle(), u"半径と接物点弧");
    Run({Click(60, 79.5)});
    ASSERT_EQ(op.GetStep(), 2);
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{60, 80})) << "the pick point on the line";
    Run({Click(60, 80)});
    EXPECT_EQ(op.GetStep(), 2) << "the point on the pick point";
    Run({Click(50, 55)});
    ASSERT_EQ(op.GetStep(), 3);
    const CKRVCircle& circle = op.Circle();
    EXPECT_NEAR(LineDistance(a, b, circle.centre), 20, 1e-9);
    EXPECT_NEAR(Dist(circle.centre, {50, 55}), 20, 1e-9);
    Run({Typed(u"0"), Typed(u"90")});
    ASSERT_EQ(Root().Count(), 2);
    EXPECT_EQ(op.GetStep(), 1) << "the radius is kept";
    // Back to the element step forgets it; back to 0 asks the radius.
    Run({Click(60, 79.5)});
    RightClick();
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.Element(0), nullptr);
    RightClick();
    EXPECT_EQ(op.GetStep(), 1) << "the dialog answered OK again";
    EXPECT_EQ(Host().ShownCount(DialogKind::InputRad), 2u);
}

// Radius 10 touching the lines y = 80 and x = 30: the circle in the
// corner picked, 10 from both.
TEST_F(ArcTangentTest, RadiusAndTwoElements)
{
    const tagDVT2D h0{0, 80}, h1{200, 80}, v0{30, 0}, v1{30, 100};
    AddLine(h0, h1);
    AddLine(v0, v1);
    Host().Queue(DialogKind::InputRad, RadiusAnswer(10));
    auto& op = Start<VCKOpInArcR2T>(ID_INPUT_ARC_R2T);
    EXPECT_EQ(op.GetTitle(), u"半径と２接物");
    Run({Click(60, 80), Click(61, 80)});
    EXPECT_EQ(op.GetStep(), 2) << "the same element twice";
    EXPECT_EQ(op.GetStatusPrompt(), u"接物2を指定してください。");
    Run({Click(30, 60)});
    ASSERT_EQ(op.GetStep(), 3);
    const CKRVCircle& circle = op.Circle();
    EXPECT_NEAR(LineDistance(h0, h1, circle.centre), 10, 1e-9);
    EXPECT_NEAR(LineDistance(v0, v1, circle.centre), 10, 1e-9);
    EXPECT_NEAR_POINT(circle.centre, 40, 70);
    Run({Click(50, 70), Click(40, 60)});
    ASSERT_EQ(Root().Count(), 3);
    ExpectArc(ArcAt(2), {{40, 70}, 10, {50, 70}, {40, 60}});
}

// Through (40, 50) and (60, 50) touching y = 80: centre (50, c) with
// 80 − c = r and r² = 10² + (50 − c)², so c = 190/3 and r = 50/3.
TEST_F(ArcTangentTest, TwoPointsAndElement)
{
    AddLine({0, 80}, {200, 80});
    auto& op = Start<VCKOpInArc2PT>(ID_INPUT_ARC_2PT);
    EXPECT_EQ(op.GetTitle(), u"２点と接物弧");
    Run({Click(40, 50), Move(60, 50)});
    EXPECT_FALSE(Band(op).empty()) << "the chord";
    Run({Click(60, 50), Click(60, 50)});
    EXPECT_EQ(op.GetStep(), 2) << "the element click on a point";
    Run({Click(55, 80)});
    ASSERT_EQ(op.GetStep(), 3);
    EXPECT_NEAR_POINT(op.Circle().centre, 50, 190.0 / 3);
    EXPECT_NEAR(op.Circle().radius, 50.0 / 3, 1e-9);
    RightClick();
    RightClick();
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.Element(0), nullptr);
}

// Two lines and a point, three lines: the circles found touch each line
// (distance = radius) and pass the point.
TEST_F(ArcTangentTest, TwoElementsAndPointAndThreeElements)
{
    const tagDVT2D h0{0, 80}, h1{200, 80}, v0{30, 0}, v1{30, 100}, w0{90, 0}, w1{90, 100};
    AddLine(h0, h1);
    AddLine(v0, v1);
    AddLine(w0, w1);
    {
        auto& op = Start<VCKOpInArc2TP>(ID_INPUT_ARC_2TP);
        EXPECT_EQ(op.GetTitle(), u"２接物と点弧");
        Run({Click(50, 80), Click(51, 80)});
        EXPECT_EQ(op.GetStep(), 1) << "the same element twice";
        Run({Click(30, 70), Click(30, 70)});
        EXPECT_EQ(op.GetStep(), 2) << "the point on a pick point";
        Run({Click(45, 65)});
        ASSERT_EQ(op.GetStep(), 3);
        const CKRVCircle& c = op.Circle();
        EXPECT_NEAR(LineDistance(h0, h1, c.centre), c.radius, 1e-9);
        EXPECT_NEAR(LineDistance(v0, v1, c.centre), c.radius, 1e-9);
        EXPECT_NEAR(Dist(c.centre, {45, 65}), c.radius, 1e-9);
        RightClick();
        RightClick();
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.Element(1), nullptr);
        EXPECT_NE(op.Element(0), nullptr);
    }
    {
        auto& op = Start<VCKOpInArc3T>(ID_INPUT_ARC_3T);
        EXPECT_EQ(op.GetTitle(), u"３接物弧");
        Run({Click(60, 80), Click(30, 50), Click(30, 50), Click(31, 40)});
        EXPECT_EQ(op.GetStep(), 2) << "a pick point again, an element again";
        Run({Move(90, 40)});
        EXPECT_NE(op.Element(2), nullptr);
        Run({Click(90, 40)});
        ASSERT_EQ(op.GetStep(), 3);
        EXPECT_NEAR_POINT(op.Circle().centre, 60, 50);
        EXPECT_NEAR(op.Circle().radius, 30, 1e-9);
        Run({Click(60, 90), Click(90, 50)});
        ASSERT_EQ(Root().Count(), 4);
        ExpectArc(ArcAt(3), {{60, 50}, 30, {60, 80}, {90, 50}});
        ExpectOneUndoStep(21, 3);
    }
}
