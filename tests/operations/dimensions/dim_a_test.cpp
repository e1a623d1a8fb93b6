// Angular dimension input on the operation bench: three points, a circle
// or arc, two lines; the placement side; continuous chains; step back and
// undo. Angles are read on the sheet counter-clockwise with y running
// down, so (50, 20) lies at 90° about (50, 50) and (80, 50) at 0°.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/dimensions/dimension_makers.h"
#include "operations/dimensions/op_in_ann_dim_a.h"
#include "operations/dimensions/op_in_ann_dim_ln.h"
#include "platform/profile.h"
#include "resources/command_ids.h"
#include "tests/operations/saved_bytes.h"
#include "tests/support/bench_rows.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

// A move, then a click at the same place.
std::vector<BenchRow> At(double x, double y)
{
    return {Move(x, y), Click(x, y)};
}
const BenchRow kRight[] = {{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}};

void ExpectPoint(tagDVT2D got, tagDVT2D want, const char* what, double tolerance = 1e-9)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

class DimATest : public ::testing::Test {
protected:
    DimATest()
    {
        ResetOptionValues();
        setSettingsFolder(settings.path());
        Options().PointMode.on = 0;
        bench = std::make_unique<OperationBench>();
        bench->Manager().UseFactoryTable(DimensionFactoryTable());
        bench->Frame().optionLists[kDimChainCombo] = 1;
        EXPECT_TRUE(doc().AllocLayerTable());
        doc().layerCount = 1;
        doc().Layer(0).visible = 1;
    }
    ~DimATest() override
    {
        bench.reset();
        setSettingsFolder({});
        ResetOptionValues();
    }
    CFsDoc& doc() { return bench->Document(); }
    CKRsVtGrp& root() { return *doc().RootGroup(); }
    VCKOpInAnnDimA& Start(int32_t pickMode)
    {
        bench->Frame().optionLists[kDimPickModeCombo] = pickMode;
        EXPECT_EQ(bench->Manager().CreateOperation(ID_INPUT_DIM_ANGLE, 0), 1);
        auto* op = dynamic_cast<VCKOpInAnnDimA*>(bench->Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
    void Run(std::vector<BenchRow> rows) { bench->Run(rows); }
    void Runs(std::initializer_list<std::vector<BenchRow>> groups)
    {
        for (const auto& g : groups)
            bench->Run(g);
    }
    const CKRVDima* Dim(int32_t i)
    {
        return i < root().Count() ? dynamic_cast<const CKRVDima*>(root().At(i)) : nullptr;
    }
    void AddLine(tagDVT2D a, tagDVT2D b)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = a;
        line->end = b;
        ASSERT_GT(root().AppendEntity(std::move(line), 1), 0);
    }

    ScratchFolder settings;
    std::unique_ptr<OperationBench> bench;
};

// Three points: the angle runs counter-clockwise from the first arm to the
// second; the arc passes through the placement (radius |placement − C|)
// and goes to the opposite sector when the placement lies beyond the
// vertex, with the same value.
TEST_F(DimATest, ThreePointsMeasureCounterClockwiseFromTheFirstArm)
{
    struct Case {
        const char* name;
        tagDVT2D first, second, place;
        double value;
        double startAngle; // of P3, degrees
        double endAngle;   // of P4
    };
    const Case cases[] = {
        {"quarter", {80, 50}, {50, 20}, {70, 30}, 90, 0, 90},
        {"three quarters", {50, 20}, {80, 50}, {30, 70}, 270, 90, 360},
        {"quarter, arc beyond the vertex", {80, 50}, {50, 20}, {30, 70}, 90, 180, 270},
        {"obtuse", {80, 50}, {20, 20}, {60, 20}, 135, 0, 135},
    };
    const double d = 3.14159265358979323846 / 180;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VCKOpInAnnDimA& op = Start(1);
        EXPECT_EQ(op.GetTitle(), u"角度寸法");
        EXPECT_EQ(op.GetKeyInPrompt(), u"中心点を指定");
        const int32_t before = root().Count();
        Runs({At(50, 50), At(c.first.x, c.first.y)});
        EXPECT_EQ(op.GetStep(), 2);
        EXPECT_EQ(op.GetKeyInPrompt(), u"第２点を指定");
        Runs({At(c.second.x, c.second.y)});
        EXPECT_EQ(op.GetStep(), 5);
        EXPECT_EQ(op.GetStatusPrompt(), u"寸法線位置を指定してください。");
        Runs({At(c.place.x, c.place.y)});
        ASSERT_EQ(root().Count(), before + 1);
        const CKRVDima* dim = Dim(before);
        ASSERT_NE(dim, nullptr);
        EXPECT_EQ(dim->m_nDimStyle, 8);
        EXPECT_NEAR(dim->GetMeasuredValue(0), c.value, 1e-9);
        ExpectPoint(dim->m_ptVertex, {50, 50}, "P0");
        ExpectPoint(dim->m_ptArm1, c.first, "P1");
        ExpectPoint(dim->m_ptArm2, c.second, "P2");
        const double r = std::hypot(c.place.x - 50, c.place.y - 50);
        ExpectPoint(dim->m_ptArcStart,
                    {50 + r * std::cos(c.startAngle * d), 50 - r * std::sin(c.startAngle * d)},
                    "P3");
        ExpectPoint(dim->m_ptArcEnd,
                    {50 + r * std::cos(c.endAngle * d), 50 - r * std::sin(c.endAngle * d)}, "P4");
        EXPECT_EQ(op.GetStep(), 0);
    }
}

// A second arm on the first arm's ray gives no angle: the click is refused.
TEST_F(DimATest, ZeroAngleIsRefused)
{
    VCKOpInAnnDimA& op = Start(1);
    Runs({At(50, 50), At(80, 50), At(90, 50)});
    EXPECT_EQ(op.GetStep(), 2);
    Runs({At(50, 50)});
    EXPECT_EQ(op.GetStep(), 2) << "on the vertex";
    EXPECT_EQ(root().Count(), 0);
}

// Two lines crossing at right angles: clicked on the right then the upper
// half, 90° with the vertex at their crossing; upper then right, 270°.
// Collinear lines meeting end to end give 180°; parallel lines apart are
// refused.
TEST_F(DimATest, TwoLinesMeasureBetweenTheClickedRays)
{
    AddLine({10, 50}, {90, 50});
    AddLine({50, 10}, {50, 90});
    AddLine({100, 80}, {130, 80});
    AddLine({130, 80}, {170, 80});
    AddLine({100, 95}, {170, 95});
    struct Case {
        const char* name;
        tagDVT2D first, second, place;
        tagDVT2D vertex;
        double value;
    };
    const Case cases[] = {
        {"right, then up", {80, 50}, {50, 20}, {65, 35}, {50, 50}, 90},
        {"up, then right", {50, 20}, {80, 50}, {35, 65}, {50, 50}, 270},
        {"end to end", {160, 80}, {110, 80}, {130, 70}, {130, 80}, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VCKOpInAnnDimA& op = Start(0);
        const int32_t before = root().Count();
        Runs({At(c.first.x, c.first.y)});
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.GetKeyInPrompt(), u"直線（第２測定点）を指定");
        Runs({At(c.second.x, c.second.y)});
        EXPECT_EQ(op.GetStep(), 5);
        Runs({At(c.place.x, c.place.y)});
        ASSERT_EQ(root().Count(), before + 1);
        const CKRVDima* dim = Dim(before);
        ASSERT_NE(dim, nullptr);
        ExpectPoint(dim->m_ptVertex, c.vertex, "P0");
        EXPECT_NEAR(dim->GetMeasuredValue(0), c.value, 1e-9);
    }
    VCKOpInAnnDimA& op = Start(0);
    Runs({At(120, 95), At(110, 80)});
    EXPECT_EQ(op.GetStep(), 1) << "parallel lines apart";
}

// The side of the click chooses the angle: two sides of a rectangle
// dimensioned by a click inside their corner measure the corner's 90°, at
// every corner and in both orders of picking (picked clockwise, the arms
// alone would give 270°); the arc stays inside the corner. So do three
// points placed inside the corner they leave out.
TEST_F(DimATest, AClickInsideACornerMeasuresTheCorner)
{
    AddLine({20, 20}, {80, 20});
    AddLine({80, 20}, {80, 60});
    AddLine({80, 60}, {20, 60});
    AddLine({20, 60}, {20, 20});
    struct Corner {
        const char* name;
        tagDVT2D vertex, onOneSide, onOtherSide, inside;
    };
    const Corner corners[] = {
        {"top left", {20, 20}, {40, 20}, {20, 35}, {26, 26}},
        {"top right", {80, 20}, {60, 20}, {80, 35}, {74, 26}},
        {"bottom right", {80, 60}, {60, 60}, {80, 45}, {74, 54}},
        {"bottom left", {20, 60}, {40, 60}, {20, 45}, {26, 54}},
    };
    for (const Corner& c : corners)
        for (int order = 0; order < 2; ++order) {
            SCOPED_TRACE(testing::Message() << c.name << (order ? ", reversed" : ""));
            const tagDVT2D first = order ? c.onOtherSide : c.onOneSide;
            const tagDVT2D second = order ? c.onOneSide : c.onOtherSide;
            VCKOpInAnnDimA& op = Start(0);
            const int32_t before = root().Count();
            Runs({At(first.x, first.y), At(second.x, second.y)});
            ASSERT_EQ(op.GetStep(), 5);
            Runs({At(c.inside.x, c.inside.y)});
            ASSERT_EQ(root().Count(), before + 1);
            const CKRVDima* dim = Dim(before);
            ASSERT_NE(dim, nullptr);
            ExpectPoint(dim->m_ptVertex, c.vertex, "vertex");
            EXPECT_NEAR(dim->GetMeasuredValue(0), 90, 1e-9);
            // The arc's middle lies inside the corner, on the placement's side.
            const tagDVT2D mid{(dim->m_ptArcStart.x + dim->m_ptArcEnd.x) / 2,
                               (dim->m_ptArcStart.y + dim->m_ptArcEnd.y) / 2};
            EXPECT_LT(std::hypot(mid.x - c.inside.x, mid.y - c.inside.y),
                      std::hypot(mid.x - c.vertex.x, mid.y - c.vertex.y) + 1e-9);
        }

    VCKOpInAnnDimA& op = Start(1);
    Runs({At(50, 50), At(50, 20), At(80, 50)});
    ASSERT_EQ(op.GetStep(), 5);
    const int32_t before = root().Count();
    Runs({At(65, 35)});
    ASSERT_EQ(root().Count(), before + 1);
    EXPECT_NEAR(Dim(before)->GetMeasuredValue(0), 90, 1e-9) << "three points";
}

// A circle makes its centre the vertex and the picked point the first
// arm; with an arc, a second point outside its sweep is refused, and a
// press on the arc dragged away dimensions the whole arc.
TEST_F(DimATest, CircleAndArcGiveTheVertex)
{
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {50, 50};
    circle->radius = 20;
    ASSERT_GT(root().AppendEntity(std::move(circle), 1), 0);
    auto arc = std::make_unique<CKRVArc>();
    arc->centre = {140, 50};
    arc->radius = 20;
    arc->start = {160, 50}; // 0°
    arc->end = {140, 30};   // 90°, counter-clockwise on the sheet
    ASSERT_GT(root().AppendEntity(std::move(arc), 1), 0);

    VCKOpInAnnDimA& op = Start(0);
    Runs({At(70, 50)});
    EXPECT_EQ(op.GetStep(), 2);
    Runs({At(50, 30), At(65, 35)});
    ASSERT_EQ(root().Count(), 3);
    const CKRVDima* dim = Dim(2);
    ASSERT_NE(dim, nullptr);
    ExpectPoint(dim->m_ptVertex, {50, 50}, "the centre");
    ExpectPoint(dim->m_ptArm1, {70, 50}, "the picked point");
    ExpectPoint(dim->m_ptArm2, {50, 30}, "the second point projected");
    EXPECT_NEAR(dim->GetMeasuredValue(0), 90, 1e-9);

    VCKOpInAnnDimA& onArc = Start(2);
    Runs({At(160, 50)});
    EXPECT_EQ(onArc.GetStep(), 2);
    Runs({At(120, 50)}); // 180°: outside the sweep
    EXPECT_EQ(onArc.GetStep(), 2);
    Runs({At(154.142135623731, 35.857864376269), At(150, 30)}); // 45°
    ASSERT_EQ(root().Count(), 4);
    EXPECT_NEAR(Dim(3)->GetMeasuredValue(0), 45, 1e-6);

    // Pressed on the arc and dragged more than 10 units away: the arc's
    // whole sweep, from its start to its end.
    VCKOpInAnnDimA& whole = Start(0);
    Run({{.input = BenchInput::Drag, .at = Mm(160, 50), .to = Mm(160, 80)}});
    EXPECT_EQ(whole.GetStep(), 5);
    Runs({At(150, 40)});
    ASSERT_EQ(root().Count(), 5);
    const CKRVDima* arcDim = Dim(4);
    ASSERT_NE(arcDim, nullptr);
    ExpectPoint(arcDim->m_ptVertex, {140, 50}, "the arc's centre");
    ExpectPoint(arcDim->m_ptArm1, {160, 50}, "the arc's start");
    ExpectPoint(arcDim->m_ptArm2, {140, 30}, "the arc's end");
    EXPECT_NEAR(arcDim->GetMeasuredValue(0), 90, 1e-9);
}

// Continuous mode: the second angle starts on the first one's second arm,
// shares its vertex and radius and is written with kind 9.
TEST_F(DimATest, ContinuousChainStartsOnTheSecondArm)
{
    bench->Frame().optionLists[kDimChainCombo] = 0;
    VCKOpInAnnDimA& op = Start(1);
    Runs({At(50, 50), At(80, 50), At(50, 20), At(70, 30)});
    ASSERT_EQ(root().Count(), 1);
    EXPECT_EQ(op.GetStep(), 2);
    Runs({At(20, 50)});
    EXPECT_EQ(op.GetStep(), 11);
    Runs({At(20, 50)});
    ASSERT_EQ(root().Count(), 2);
    const CKRVDima* first = Dim(0);
    const CKRVDima* second = Dim(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_nDimStyle, 8);
    EXPECT_EQ(second->m_nDimStyle, 9);
    ExpectPoint(second->m_ptVertex, {50, 50}, "shared vertex");
    ExpectPoint(second->m_ptArm1, {50, 20}, "the previous second arm");
    EXPECT_NEAR(second->GetMeasuredValue(0), 90, 1e-9);
    const double r = std::hypot(20.0, 20.0);
    ExpectPoint(second->m_ptArcStart, {50, 50 - r}, "same radius");
    ExpectPoint(second->m_ptArcEnd, {50 - r, 50}, "P4");
}

// Right clicks: from the placement back to the second arm, then to the
// first arm and the vertex; undo and redo of a placed angle give the
// saved files before and after.
TEST_F(DimATest, StepBackAndUndoRedo)
{
    VCKOpInAnnDimA& op = Start(1);
    Runs({At(50, 50), At(80, 50), At(50, 20)});
    ASSERT_EQ(op.GetStep(), 5);
    bench->Run(kRight);
    EXPECT_EQ(op.GetStep(), 2);
    bench->Run(kRight);
    EXPECT_EQ(op.GetStep(), 1);
    bench->Run(kRight);
    EXPECT_EQ(op.GetStep(), 0);

    const std::vector<uint8_t> before = SavedDocumentBytes(doc(), settings / "before.tm");
    Runs({At(50, 50), At(80, 50), At(50, 20), At(70, 30)});
    ASSERT_EQ(root().Count(), 1);
    EXPECT_EQ(doc().UndoManager().Current()->GetType(), kDimCommitUndo);
    ExpectUndoRedoBytes(doc(), settings / "after.tm", before);
}

} // namespace

namespace {

// Typed "x,y" acts as a click at that point (y counted up from the bench
// sheet's top edge, so "x,-y" is (x, y)).
TEST_F(DimATest, TypedPointsActAsClicks)
{
    VCKOpInAnnDimA& op = Start(1);
    Run({Typed(u"50,-50"), Typed(u"80,-50"), Typed(u"50,-20")});
    EXPECT_EQ(op.GetStep(), 5);
    Run({Typed(u"70,-30")});
    ASSERT_EQ(root().Count(), 1);
    EXPECT_NEAR(Dim(0)->GetMeasuredValue(0), 90, 1e-9);
    Run({Typed(u"not a point")});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_FALSE(bench->Frame().inputErrors.empty());
}

// Continuous two-line angles: the second line becomes the first, so the
// next click on another ray of the crossing measures on from there, about
// the same vertex.
TEST_F(DimATest, ContinuousTwoLineChainMovesOnToTheNextRay)
{
    AddLine({10, 50}, {90, 50});
    AddLine({50, 10}, {50, 90});
    bench->Frame().optionLists[kDimChainCombo] = 0;
    VCKOpInAnnDimA& op = Start(0);
    Runs({At(80, 50), At(50, 20), At(65, 35)});
    ASSERT_EQ(root().Count(), 3);
    EXPECT_EQ(op.GetStep(), 1);
    Runs({At(20, 50)});
    EXPECT_EQ(op.GetStep(), 11);
    Runs({At(35, 35)});
    ASSERT_EQ(root().Count(), 4);
    const CKRVDima* second = Dim(3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_nDimStyle, 9);
    ExpectPoint(second->m_ptVertex, {50, 50}, "shared vertex");
    EXPECT_NEAR(second->GetMeasuredValue(0), 90, 1e-9);
}

} // namespace

// "拡張切替" on: one picked line measured against the horizontal or the
// vertical through its end away from the cursor, the reference arm one
// dimension distance long on the cursor's side. The line runs at 30° from
// (50, 50) to (50 + 40 cos 30°, 30); the reference is horizontal beside
// the line's x extent and vertical above or below its y extent.
TEST_F(DimATest, OneLineMeasuresAgainstTheAxisThroughItsFarEnd)
{
    Options().DimComm.gap = 5.0;
    const tagDVT2D a{50, 50}, b{50 + 40 * std::cos(3.14159265358979323846 / 6), 30};
    AddLine(a, b);
    struct Case {
        const char* name;
        tagDVT2D pick, axisFrom, place;
        tagDVT2D vertex, axisPoint;
        double value;
    };
    const Case cases[] = {
        {"right of the line", {80.3109, 32.5}, {100, 40}, {100, 42}, a, {55, 50}, 30},
        {"above the line", {80.3109, 32.5}, {60, 10}, {56, 20}, a, {50, 45}, 60},
        {"below the line", {55, 47.1132}, {70, 70}, {82, 60}, b, {b.x, b.y + 5}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench->Frame().optionChecks[kDimExtendButton] = true;
        VCKOpInAnnDimA& op = Start(0);
        EXPECT_EQ(op.m_extended, 1) << "taken from the bar at the start";
        const int32_t before = root().Count();
        Runs({At(c.pick.x, c.pick.y)});
        EXPECT_EQ(op.GetStep(), 2);
        EXPECT_FALSE(bench->Frame().optionEnabled[kDimExtendButton]) << "greyed out while picking";
        Runs({At(c.axisFrom.x, c.axisFrom.y)});
        EXPECT_EQ(op.GetStep(), 5);
        Runs({At(c.place.x, c.place.y)});
        ASSERT_EQ(root().Count(), before + 1);
        const CKRVDima* dim = Dim(before);
        ASSERT_NE(dim, nullptr);
        ExpectPoint(dim->m_ptVertex, c.vertex, "vertex", 1e-4);
        EXPECT_NEAR(dim->GetMeasuredValue(0), c.value, 1e-9);
        const bool axisFirst = std::fabs(dim->m_ptArm1.x - c.axisPoint.x) < 1e-6 &&
                               std::fabs(dim->m_ptArm1.y - c.axisPoint.y) < 1e-6;
        ExpectPoint(axisFirst ? dim->m_ptArm1 : dim->m_ptArm2, c.axisPoint, "axis arm");
        EXPECT_EQ(op.GetStep(), 0) << "a one-line angle does not chain";
        EXPECT_TRUE(bench->Frame().optionEnabled[kDimExtendButton]);
    }
    // Inside the line's box the reference is undecided: the click is ignored.
    VCKOpInAnnDimA& op = Start(0);
    Runs({At(80.3109, 32.5), At(70, 40)});
    EXPECT_EQ(op.GetStep(), 2);
}

// With "拡張切替" on, a click on another line after the first turns the
// input into a two-line angle for this one dimension; after its placement
// the base switches the check box back on, greys nothing and shows "単独".
TEST_F(DimATest, SecondLineMakesOneTwoLineAngleThenTheSwitchComesBack)
{
    AddLine({10, 50}, {90, 50});
    AddLine({50, 10}, {50, 90});
    bench->Frame().optionLists[kDimChainCombo] = 0;
    bench->Frame().optionChecks[kDimExtendButton] = true;
    VCKOpInAnnDimA& op = Start(0);
    const int32_t before = root().Count();
    Runs({At(80, 50)});
    EXPECT_EQ(op.GetStep(), 2);
    Runs({At(50, 20)});
    EXPECT_EQ(op.GetStep(), 5) << "the second line went straight to placement";
    EXPECT_EQ(op.m_extended, 0);
    EXPECT_EQ(op.m_restartPending, 1);
    Runs({At(65, 35)});
    ASSERT_EQ(root().Count(), before + 1);
    const CKRVDima* dim = Dim(before);
    ASSERT_NE(dim, nullptr);
    ExpectPoint(dim->m_ptVertex, {50, 50}, "vertex");
    EXPECT_NEAR(dim->GetMeasuredValue(0), 90, 1e-9);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.m_extended, 1);
    EXPECT_EQ(op.m_chainMode, 1);
    EXPECT_TRUE(bench->Frame().optionChecks[kDimExtendButton]);
    EXPECT_TRUE(bench->Frame().optionEnabled[kDimExtendButton]);
    EXPECT_EQ(bench->Frame().optionLists[kDimChainCombo], 1) << "the bar shows 単独";
}

// The check box reaches the operation through the bar's option command;
// three-point picking unchecks and greys it out, and with the switch off
// the same pick is the first of two lines.
TEST_F(DimATest, ExtendSwitchFollowsTheBar)
{
    AddLine({10, 50}, {90, 50});
    bench->Frame().optionChecks[kDimExtendButton] = false;
    VCKOpInAnnDimA& op = Start(0);
    EXPECT_EQ(op.m_extended, 0);
    EXPECT_TRUE(bench->Frame().optionEnabled[kDimExtendButton]);
    bench->Frame().optionChecks[kDimExtendButton] = true;
    bench->Frame().lastOption = kDimExtendButton;
    EXPECT_TRUE(bench->Manager().RouteToOperations(CMD_COMMAND_BAR_OPTION));
    EXPECT_EQ(op.m_extended, 1);
    Runs({At(80, 50)});
    EXPECT_EQ(op.GetStep(), 2) << "one line";
    bench->Run(kRight);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_TRUE(bench->Frame().optionEnabled[kDimExtendButton]) << "usable again at step 0";

    bench->Frame().optionLists[kDimPickModeCombo] = 1;
    bench->Frame().lastOption = kDimPickModeCombo;
    EXPECT_TRUE(bench->Manager().RouteToOperations(CMD_COMMAND_BAR_OPTION));
    EXPECT_EQ(op.m_extended, 0);
    EXPECT_FALSE(bench->Frame().optionChecks[kDimExtendButton]);
    EXPECT_FALSE(bench->Frame().optionEnabled[kDimExtendButton]);

    bench->Frame().optionLists[kDimPickModeCombo] = 0;
    EXPECT_TRUE(bench->Manager().RouteToOperations(CMD_COMMAND_BAR_OPTION));
    EXPECT_TRUE(bench->Frame().optionEnabled[kDimExtendButton]);
    Runs({At(80, 50)});
    EXPECT_EQ(op.GetStep(), 1) << "the first of two lines";
}
