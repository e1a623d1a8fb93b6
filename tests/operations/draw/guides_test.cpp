// Guide lines on the layered bench: each construction through clicks,
// moves and typed points, the guides it stores (their two sheet-edge ends)
// against hand-computed lines, the interval series, and the deletion of
// every guide.
//
// The sheet is 200 × 100 mm at 2 client pixels a millimetre; typed
// absolute y counts up from the sheet's bottom edge (sheet y = 100 − y).
// A guide through P along u ends where its line leaves the sheet: first
// on the top edge (or a side), second on the bottom edge (or a side).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_ang.h"
#include "dialogs/model/dlg_input_length.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/draw/draw_context.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/draw/draw_makers.h"
#include "operations/draw/op_guide.h"
#include "operations/op_factory.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"
#include "tests/operations/operation_scene.h"

namespace {

struct Ends {
    tagDVT2D a, b;
};

// Object selection as the factory would install it; the guide tests only
// need to see that it took over.
class SelectStandIn : public VCKOperate {};

std::unique_ptr<VCKOperate> MakeSelectStandIn(uint32_t)
{
    return std::make_unique<SelectStandIn>();
}

std::span<const FactoryRow> GuideFactoryTable()
{
    static constexpr OperationMaker kSelect[] = {{"VCKOpSelObj", MakeSelectStandIn}};
    static const std::vector<FactoryRow> table = FactoryTableWith({DrawOperationMakers(), kSelect});
    return table;
}

ScriptedDialogHost& host()
{
    return scriptedDialogHost();
}

ScriptedDialogHost::Answer Interval(double mm)
{
    return {{{"interval", mm}}};
}

ScriptedDialogHost::Answer Finish()
{
    return {{}, kIdCancel};
}

class GuideBench : public OperationScene {
protected:
    GuideBench() : OperationScene(GuideFactoryTable())
    {
        Root().constructionShown = 1;
        host().shown.clear();
    }
    ~GuideBench() override
    {
        host().Clear(DialogKind::InputInterval);
        host().Clear(DialogKind::InputAng);
        host().shown.clear();
        FixedRotationAngle() = 10;
    }

    void Series(int32_t selection) { Bench().Frame().optionLists[kGuideSeriesList] = selection; }

    // Everything out, draw order included.
    void ClearDrawing()
    {
        (void)Root().SelectAll(0, &Doc().selection);
        (void)Root().RemoveSelected(Doc().selection);
    }
    std::vector<const CKRVCline*> Guides()
    {
        std::vector<const CKRVCline*> guides;
        for (int32_t i = 0; i < Root().Count(); ++i)
            if (const auto* g = dynamic_cast<const CKRVCline*>(Root().At(i)))
                guides.push_back(g);
        return guides;
    }
    // The guides, in order, against the expected ends.
    void ExpectGuides(const std::vector<Ends>& expected, double tolerance = 1e-9)
    {
        const std::vector<const CKRVCline*> guides = Guides();
        ASSERT_EQ(guides.size(), expected.size());
        for (size_t i = 0; i < guides.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(guides[i]->first.x, expected[i].a.x, tolerance);
            EXPECT_NEAR(guides[i]->first.y, expected[i].a.y, tolerance);
            EXPECT_NEAR(guides[i]->second.x, expected[i].b.x, tolerance);
            EXPECT_NEAR(guides[i]->second.y, expected[i].b.y, tolerance);
        }
    }
};

using GuidePlacementTest = GuideBench;
using GuideSeriesTest = GuideBench;
using GuideAngleTest = GuideBench;
using GuideReferenceTest = GuideBench;
using GuideTangentTest = GuideBench;
using GuideKeyInTest = GuideBench;
using GuideDeleteAllTest = GuideBench;

} // namespace

// ------------------------------------------------------------- placement

// The first click only starts the band; the next ones each place a guide
// (the cross a pair) through the click, clipped to the 200 × 100 sheet,
// without the current layer or pen, as one undo step.
TEST_F(GuidePlacementTest, FirstClickStartsLaterClicksPlace)
{
    struct Case {
        uint32_t command;
        const char16_t* title;
        int32_t undoType;
        std::vector<Ends> second; // after the click at (120, 40)
        std::vector<Ends> third;  // after the click at (80, 70)
    };
    const std::vector<Case> cases = {
        {ID_INPUT_GUIDE_HORIZON_SINGLE,
         u"ガイドライン-水平",
         21,
         {{{0, 40}, {200, 40}}},
         {{{0, 70}, {200, 70}}}},
        {ID_INPUT_GUIDE_VERTICAL_SINGLE,
         u"ガイドライン-垂直",
         21,
         {{{120, 0}, {120, 100}}},
         {{{80, 0}, {80, 100}}}},
        {ID_INPUT_GUIDE_CROSS_SINGLE,
         u"ガイドライン-クロス",
         30,
         {{{0, 40}, {200, 40}}, {{120, 0}, {120, 100}}},
         {{{0, 70}, {200, 70}}, {{80, 0}, {80, 100}}}},
    };
    Options().MparamDrawSettings.lineType = 2;
    Doc().activeLayer = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ClearDrawing();
        auto& op = Start<VCKOpGuide>(c.command);
        EXPECT_EQ(op.GetTitle(), c.title);
        EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 102}));
        EXPECT_EQ(op.GetStatusPrompt(), u"通過点を指定してください。");
        Run({Click(50, 30)});
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(Root().Count(), 0);

        Run({Move(90, 90), Click(120, 40)});
        ExpectGuides(c.second);
        for (const CKRVCline* g : Guides()) {
            EXPECT_EQ(g->layer, 0);
            EXPECT_EQ(g->pen, 0);
            EXPECT_EQ(g->GetStatus() & kStatusSelected, 0u);
        }
        EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{120, 40}));
        EXPECT_EQ(op.GetStep(), 1);
        ExpectOneUndoStep(c.undoType, 0);

        Run({Click(80, 70)});
        std::vector<Ends> both = c.second;
        both.insert(both.end(), c.third.begin(), c.third.end());
        ExpectGuides(both);
        EXPECT_EQ(op.GetStep(), 1);
    }
}

// A horizontal guide on a sheet edge is kept; one above or below the sheet
// is not created, and leaves no undo step.
TEST_F(GuidePlacementTest, HorizontalGuideOnTheEdgesAndOffTheSheet)
{
    Start<VCKOpGuideHorizon>(ID_INPUT_GUIDE_HORIZON_SINGLE);
    Run({Click(50, 50), Click(60, 0), Click(60, 100)});
    ExpectGuides({{{0, 0}, {200, 0}}, {{0, 100}, {200, 100}}});
    const int32_t records = Undo().RecordCount();
    Run({Click(60, -5), Click(60, 110)});
    EXPECT_EQ(Guides().size(), 2u);
    EXPECT_EQ(Undo().RecordCount(), records);
}

// Two points: the guide through both, rising to the right (y down), and
// the operation back at step 0.
TEST_F(GuidePlacementTest, TwoPointGuidePassesThroughBothClicks)
{
    auto& op = Start<VCKOpGuidePoint>(ID_INPUT_GUIDE_POINT_SINGLE);
    EXPECT_EQ(op.GetKeyInPrompt(), u"１点目を指定");
    Run({Click(20, 20)});
    EXPECT_EQ(op.GetKeyInPrompt(), u"２点目を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"２点目を指定してください。");
    Run({Move(100, 60), Click(60, 40)});
    // y − 40 = (x − 60) / 2: (0, 10) on the left side, (180, 100) below.
    ExpectGuides({{{0, 10}, {180, 100}}});
    EXPECT_EQ(op.GetStep(), 0);
    ExpectOneUndoStep(21, 0);
}

// Perpendicular: the reference line picked, then each click places a guide
// across it.
TEST_F(GuidePlacementTest, PerpendicularGuideCrossesTheReference)
{
    AddLine({20, 60}, {180, 60});
    auto& op = Start<VCKOpGuideBaseVert>(ID_INPUT_GUIDE_BASEVERT_SINGLE);
    EXPECT_EQ(op.GetStepPickKind(), 2);
    Run({Click(50, 62)});
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.Direction(), (tagDVT2D{0, 1}));
    EXPECT_EQ(op.GetKeyInPrompt(), u"通過点を指定");
    Run({Click(120, 30), Click(30, 90)});
    ExpectGuides({{{120, 0}, {120, 100}}, {{30, 0}, {30, 100}}});
}

// The band: nothing before the first click, then the guide through the
// cursor across the whole sheet, 400 pixels wide; the cross draws both
// lines. Never onto paper.
TEST_F(GuidePlacementTest, BandShowsTheGuideThroughTheCursor)
{
    auto& op = Start<VCKOpGuideHorizon>(ID_INPUT_GUIDE_HORIZON_SINGLE);
    Run({Move(30, 30)});
    EXPECT_TRUE(Band(op).empty());
    Run({Click(10, 10), Move(30, 35)});
    EXPECT_EQ(op.CurrentPoint(), (tagDVT2D{30, 35}));
    const std::vector<DcRecord> at35 = Band(op);
    ASSERT_EQ(at35.size(), 1u);
    ASSERT_EQ(at35[0].kind, DcRecord::Kind::Line);
    ASSERT_EQ(at35[0].points.size(), 2u);
    EXPECT_EQ(at35[0].points[0].y, at35[0].points[1].y);
    EXPECT_EQ(std::abs(at35[0].points[1].x - at35[0].points[0].x), 400);
    Run({Move(30, 45)});
    const std::vector<DcRecord> at45 = Band(op);
    ASSERT_EQ(at45.size(), 1u);
    EXPECT_EQ(at45[0].points[0].y - at35[0].points[0].y, 20);
    EXPECT_TRUE(Band(op, Technology::RasterPrinter).empty());
    Run({Move(30, 120)});
    EXPECT_TRUE(Band(op).empty()) << "a line off the sheet has no band";
    EXPECT_EQ(Root().Count(), 0);

    auto& cross = Start<VCKOpGuideCross>(ID_INPUT_GUIDE_CROSS_SINGLE);
    Run({Click(10, 10), Move(30, 35)});
    EXPECT_EQ(Band(cross).size(), 2u);
}

// ---------------------------------------------------------------- series

// Fixed base: every interval from the clicked guide; moving base: each from
// the previous one. Horizontal guides go up (y − d), vertical ones right
// (x + d); the cross does both per entry, one undo step each.
TEST_F(GuideSeriesTest, IntervalsFromAFixedOrAMovingBase)
{
    struct Case {
        uint32_t command;
        int32_t mode;
        std::vector<double> intervals;
        std::vector<Ends> expected; // the clicked guide(s) first
    };
    const std::vector<Case> cases = {
        {ID_INPUT_GUIDE_HORIZON_SINGLE,
         1,
         {10, 20, 30},
         {{{0, 60}, {200, 60}}, {{0, 50}, {200, 50}}, {{0, 40}, {200, 40}}, {{0, 30}, {200, 30}}}},
        {33680,
         2,
         {10, 10, 10},
         {{{0, 60}, {200, 60}}, {{0, 50}, {200, 50}}, {{0, 40}, {200, 40}}, {{0, 30}, {200, 30}}}},
        {33672, 1, {10, -5}, {{{80, 0}, {80, 100}}, {{90, 0}, {90, 100}}, {{75, 0}, {75, 100}}}},
        {ID_INPUT_GUIDE_CROSS_SINGLE,
         2,
         {10, 10},
         {{{0, 60}, {200, 60}},
          {{80, 0}, {80, 100}},
          {{0, 50}, {200, 50}},
          {{90, 0}, {90, 100}},
          {{0, 40}, {200, 40}},
          {{100, 0}, {100, 100}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ClearDrawing();
        Series(c.mode);
        for (const double d : c.intervals)
            host().Queue(DialogKind::InputInterval, Interval(d));
        host().Queue(DialogKind::InputInterval, Finish());
        const size_t shownBefore = host().ShownCount(DialogKind::InputInterval);
        auto& op = Start<VCKOpGuide>(c.command);
        Run({Click(50, 50), Click(80, 60)});
        ExpectGuides(c.expected);
        EXPECT_EQ(host().ShownCount(DialogKind::InputInterval) - shownBefore,
                  c.intervals.size() + 1);
        EXPECT_EQ(op.GetStep(), 1) << "the step comes back after the series";
        EXPECT_EQ(op.GetKeyInPrompt(), u"通過点を指定");
    }
}

// The single setting asks nothing; the interval dialog keeps the last
// interval for its next showing.
TEST_F(GuideSeriesTest, SingleAsksNothingAndTheDialogKeepsTheInterval)
{
    Series(0);
    Start<VCKOpGuideHorizon>(ID_INPUT_GUIDE_HORIZON_SINGLE);
    Run({Click(50, 50), Click(80, 60)});
    EXPECT_EQ(host().ShownCount(DialogKind::InputInterval), 0u);
    EXPECT_EQ(Guides().size(), 1u);

    Series(1);
    host().Queue(DialogKind::InputInterval, Interval(7));
    host().Queue(DialogKind::InputInterval, Finish());
    Run({Click(80, 60)});
    ASSERT_EQ(host().ShownCount(DialogKind::InputInterval), 2u);
    EXPECT_EQ(host().Shown<CDlgInputInterval>(DialogKind::InputInterval, 1).interval, 7.0);
}

// Two points in a moving series: the guides move along the normal of the
// direction, n = (u.y, −u.x).
TEST_F(GuideSeriesTest, TwoPointSeriesMovesAlongTheNormal)
{
    Series(2);
    host().Queue(DialogKind::InputInterval, Interval(5));
    host().Queue(DialogKind::InputInterval, Finish());
    auto& op = Start<VCKOpGuidePoint>(33684);
    // u = (3, 4)/5 and n = (4, −3)/5: an interval of 5 moves by (4, −3).
    // Through (50, 60): x = 50 + (y − 60)·3/4.
    Run({Click(20, 20), Click(50, 60)});
    ExpectGuides({{{5, 0}, {80, 100}}, {{11.25, 0}, {86.25, 100}}}, 1e-9);
    EXPECT_NEAR(op.FirstPoint().x, 24, 1e-9);
    EXPECT_NEAR(op.FirstPoint().y, 17, 1e-9);
    EXPECT_EQ(op.GetStep(), 0);
}

// ----------------------------------------------------------------- angle

// The angle dialog opens at once under "角度入力"; θ counter-clockwise on
// the screen, normalised: 90° vertical, 135° falling to the left read as
// (0.7071…, 0.7071…), 180° horizontal. The angle is kept as the fixed
// rotation angle.
TEST_F(GuideAngleTest, AngleDialogGivesTheDirection)
{
    struct Case {
        double degrees;
        tagDVT2D direction;
        Ends guide; // through (100, 50)
    };
    const double h = std::sqrt(0.5);
    const std::vector<Case> cases = {
        {90, {0, 1}, {{100, 0}, {100, 100}}},
        {135, {h, h}, {{50, 0}, {150, 100}}},
        {180, {1, 0}, {{0, 50}, {200, 50}}},
        {30,
         {std::sqrt(3.0) / 2, -0.5},
         {{100 + 50 * std::sqrt(3.0), 0}, {100 - 50 * std::sqrt(3.0), 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        ClearDrawing();
        host().shown.clear();
        host().Queue(DialogKind::InputAng, {{{"angle", c.degrees}}});
        auto& op = Start<VCKOpGuideAngle>(ID_INPUT_GUIDE_ANGLE_SINGLE);
        ASSERT_EQ(host().ShownCount(DialogKind::InputAng), 1u);
        EXPECT_EQ(host().Shown<CDlgInputAng>(DialogKind::InputAng).caption, u"角度入力");
        EXPECT_EQ(FixedRotationAngle(), c.degrees);
        ASSERT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.GetStatusPrompt(), u"通過点を指定してください");
        EXPECT_NEAR(op.Direction().x, c.direction.x, 1e-12);
        EXPECT_NEAR(op.Direction().y, c.direction.y, 1e-12);
        if (c.direction.x == 0 || c.direction.y == 0) {
            EXPECT_EQ(op.Direction(), c.direction) << "tiny components are cut to 0";
        }
        Run({Click(100, 50)});
        ExpectGuides({c.guide}, 1e-9);
        EXPECT_EQ(op.GetStep(), 1);
    }
}

// Cancelling the dialog leaves step 0 asking for the angle; the command
// line then takes it, as an expression, with the errors shown.
TEST_F(GuideAngleTest, CancelledDialogThenTypedAngle)
{
    host().Queue(DialogKind::InputAng, {{}, kIdCancel});
    auto& op = Start<VCKOpGuideAngle>(ID_INPUT_GUIDE_ANGLE_SINGLE);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.GetKeyInPrompt(), u"角度を入力");
    EXPECT_EQ(op.GetStatusPrompt(), u"角度を入力してください。");
    Run({Typed(u"")});
    ASSERT_FALSE(Bench().Frame().inputErrors.empty());
    EXPECT_EQ(Bench().Frame().inputErrors.back(), 1);
    Run({Typed(u"abc")});
    EXPECT_EQ(Bench().Frame().inputErrors.back(), 2);
    EXPECT_EQ(op.GetStep(), 0);
    Run({Typed(u"45*2")});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.Direction(), (tagDVT2D{0, 1}));
    Run({Typed(u"30,60")}); // (30, 40)
    ExpectGuides({{{30, 0}, {30, 100}}});

    // Back to step 0 asks again; a cancel stays there.
    host().Queue(DialogKind::InputAng, {{}, kIdCancel});
    const size_t shown = host().ShownCount(DialogKind::InputAng);
    ASSERT_EQ(op.StepBack(0, {0, 0}), 1);
    EXPECT_EQ(host().ShownCount(DialogKind::InputAng), shown + 1);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.StepBack(0, {0, 0}), 0);
}

// ---------------------------------------------------- parallel reference

// A click 5 mm beside a line and an interval of 10 give one guide 10 mm
// from the line on the side of n = (u.y, −u.x) of its normalised
// direction, whichever side was clicked and whichever way the line runs.
TEST_F(GuideReferenceTest, ParallelGuideAtTheTypedDistance)
{
    struct Case {
        tagDVT2D a, b, click;
        Ends guide;
    };
    const std::vector<Case> cases = {
        {{20, 60}, {180, 60}, {100, 55}, {{0, 50}, {200, 50}}},
        {{20, 60}, {180, 60}, {100, 65}, {{0, 50}, {200, 50}}},
        {{180, 60}, {20, 60}, {100, 65}, {{0, 50}, {200, 50}}},
        {{100, 10}, {100, 90}, {95, 50}, {{110, 0}, {110, 100}}},
        {{100, 90}, {100, 10}, {105, 50}, {{110, 0}, {110, 100}}},
    };
    Series(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click.x + c.click.y);
        ClearDrawing();
        AddLine(c.a, c.b);
        host().Queue(DialogKind::InputInterval, Interval(10));
        auto& op = Start<VCKOpGuideBase>(ID_INPUT_GUIDE_BASE_SINGLE);
        EXPECT_EQ(op.GetStepPickKind(), 2);
        Run({Click(c.click.x, c.click.y)});
        ASSERT_EQ(Root().Count(), 2);
        ExpectGuides({c.guide});
        EXPECT_EQ(op.GetStep(), 0);
        // The cursor went to the foot on the line.
        tagDVT2D foot = c.click;
        if (c.a.y == c.b.y)
            foot.y = c.a.y;
        else
            foot.x = c.a.x;
        ASSERT_FALSE(Bench().Window().warps.empty());
        EXPECT_EQ(Bench().Window().warps.back(), Bench().Client(Mm(foot.x, foot.y)));
        EXPECT_EQ(op.CurrentPoint(), foot);
    }
}

// Without the series list no distance is asked and nothing placed; far
// from every line nothing happens.
TEST_F(GuideReferenceTest, ParallelGuideNeedsTheListAndALine)
{
    AddLine({20, 60}, {180, 60});
    auto& op = Start<VCKOpGuideBase>(ID_INPUT_GUIDE_BASE_SINGLE);
    Run({Click(100, 55)});
    EXPECT_EQ(host().ShownCount(DialogKind::InputInterval), 0u);
    EXPECT_EQ(Root().Count(), 1);
    EXPECT_EQ(op.GetStep(), 0);

    Series(0);
    Run({Click(100, 5)}); // 55 mm away, beyond the pick reach
    EXPECT_EQ(host().ShownCount(DialogKind::InputInterval), 0u);
    EXPECT_EQ(Root().Count(), 1);
}

// --------------------------------------------------------------- tangents

// From (40, 50) outside the circle of radius 20 about (100, 50) the two
// tangents have slopes ∓20/√(60² − 20²) = ∓1/(2√2); the one whose
// touching point is nearer the click is placed. From inside nothing.
TEST_F(GuideTangentTest, PointTangentPicksTheNearerTouch)
{
    const double k = 1 / (2 * std::sqrt(2.0));
    const double run = 50 / k; // x travelled from y = 50 to an edge
    struct Case {
        tagDVT2D click;
        Ends guide;
    };
    const std::vector<Case> cases = {
        {{95, 70}, {{0, 50 - 40 * k}, {40 + run, 100}}},
        {{95, 30}, {{40 + run, 0}, {0, 50 + 40 * k}}}, // upper touch (93.3, 31.1)
    };
    AddCircle({100, 50}, 20);
    auto& op = Start<VCKOpGuideTatch>(ID_INPUT_GUIDE_TATCH_SINGLE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click.y);
        Run({Click(40, 50)});
        EXPECT_EQ(op.GetStepPickKind(), 2);
        EXPECT_EQ(op.GetKeyInPrompt(), u"接物を指定");
        Run({Move(c.click.x, c.click.y), Click(c.click.x, c.click.y)});
        ExpectGuides({c.guide}, 1e-6);
        EXPECT_EQ(op.GetStep(), 0);
        ASSERT_NE(Undo().Undo(), 0);
        ASSERT_EQ(Root().Count(), 1);
    }

    Run({Click(105, 50), Click(95, 30)});
    EXPECT_EQ(Root().Count(), 1) << "no tangent from inside the circle";
    EXPECT_EQ(op.GetStep(), 1);
}

// Two circles of radius 10 side by side: picks on their tops give the
// outer tangent y = 40.
TEST_F(GuideTangentTest, TwoTangentGuideTouchesBothCircles)
{
    AddCircle({50, 50}, 10);
    AddCircle({150, 50}, 10);
    AddLine({10, 90}, {190, 90});
    auto& op = Start<VCKOpGuide2Tatch>(ID_INPUT_GUIDE_2TATCH_SINGLE);
    Run({Click(50, 89)}); // the line: refused
    EXPECT_EQ(op.GetStep(), 0);
    Run({Click(50, 39)});
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetStatusPrompt(), u"接物2を指定してください。");
    Run({Click(52, 39)}); // the same circle: refused
    EXPECT_EQ(op.GetStep(), 1);
    Run({Move(150, 39), Click(150, 39)});
    ExpectGuides({{{0, 40}, {200, 40}}}, 1e-6);
    EXPECT_EQ(op.GetStep(), 0);
}

// ----------------------------------------------------------- typed points

// Typed points act where they say, wherever the mouse last was: the
// vertical guide's first input places a guide through it at once, and the
// two-point guide runs through both typed points.
TEST_F(GuideKeyInTest, TypedPointsActAtTheTypedPoints)
{
    auto& vertical = Start<VCKOpGuideVertical>(ID_INPUT_GUIDE_VERTICAL_SINGLE);
    Run({Move(150, 50), Typed(u"70,30")}); // (70, 70)
    ExpectGuides({{{70, 0}, {70, 100}}});
    EXPECT_EQ(vertical.GetStep(), 1);
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{70, 70}));
    Run({Typed(u"10")});
    ASSERT_FALSE(Bench().Frame().inputErrors.empty());
    EXPECT_EQ(Bench().Frame().inputErrors.back(), 3);
    EXPECT_EQ(Guides().size(), 1u);

    ClearDrawing();
    auto& points = Start<VCKOpGuidePoint>(ID_INPUT_GUIDE_POINT_SINGLE);
    Run({Move(150, 90), Typed(u"20,80")}); // (20, 20)
    EXPECT_EQ(points.GetStep(), 1);
    EXPECT_EQ(points.FirstPoint(), (tagDVT2D{20, 20}));
    Run({Move(170, 5), Typed(u"60,60")}); // (60, 40)
    // y − 40 = (x − 60) / 2, whatever the band showed toward (170, 5).
    ExpectGuides({{{0, 10}, {180, 100}}});
    EXPECT_EQ(points.GetStep(), 0);
}

// The cross takes a typed first point at once too.
TEST_F(GuideKeyInTest, TypedPointPlacesTheCross)
{
    Start<VCKOpGuideCross>(ID_INPUT_GUIDE_CROSS_SINGLE);
    Run({Move(10, 10), Typed(u"150,75")}); // (150, 25)
    ExpectGuides({{{0, 25}, {200, 25}}, {{150, 0}, {150, 100}}});
    ExpectOneUndoStep(30, 0);
}

// ------------------------------------------------------------- delete all

// Only guides on visible layers go, in one undo step; the selection is
// empty afterwards, the vector mode is as it was, and object selection
// has replaced the deleting operation.
TEST_F(GuideDeleteAllTest, RemovesVisibleGuidesAndHandsOverToSelection)
{
    Doc().Layer(2).visible = 0;
    AddLine({10, 10}, {50, 50});
    AddGuide({0, 20}, {200, 20}, 0);
    AddGuide({30, 0}, {30, 100}, 2); // hidden layer
    AddGuide({0, 70}, {200, 70}, 1);
    Root().At(0)->OrStatus(kStatusSelected);
    Doc().selection.UpdateEntity(*Root().At(0), 0, 0);
    Doc().vectorMode = 0;
    Start<VCKOpGuideHorizon>(ID_INPUT_GUIDE_HORIZON_SINGLE);
    const int32_t records = Undo().RecordCount();

    ASSERT_EQ(Bench().Manager().CreateOperation(ID_DELETE_GUIDE_ALL, 0), 1);
    EXPECT_NE(dynamic_cast<SelectStandIn*>(Bench().Manager().MainOperation()), nullptr);
    EXPECT_EQ(Bench().Manager().CurrentOperation(), uint32_t{ID_SELECT_OBJECT});

    ASSERT_EQ(Root().Count(), 2);
    EXPECT_EQ(Root().At(0)->GetType(), kTypeLine);
    const auto* kept = dynamic_cast<const CKRVCline*>(Root().At(1));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->layer, 2);
    EXPECT_TRUE(Doc().selection.indices.empty());
    EXPECT_EQ(Root().At(0)->IsSelected(), 0);
    EXPECT_EQ(Doc().vectorMode, 0);
    EXPECT_NE(Doc().IsModified(), 0);

    ASSERT_EQ(Undo().RecordCount(), records + 1);
    EXPECT_EQ(Undo().Current()->GetType(), 17);
    ASSERT_NE(Undo().Undo(), 0);
    EXPECT_EQ(Root().Count(), 4);
    EXPECT_EQ(Guides().size(), 3u);
    ASSERT_NE(Undo().Redo(), 0);
    EXPECT_EQ(Root().Count(), 2);
}
