// The elliptic arc by three points on the layered bench: the ellipse from
// two axis ends and a shape point, then the arc's ends where the rays from
// the centre toward the clicks meet it, checked against the ellipse's
// equation solved by hand for each ray.
//
// The bench shows 2 client pixels a millimetre, so every half millimetre
// is exact; the sheet is 200 × 100 mm.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/earc.h"
#include "environment/option_values.h"
#include "operations/draw/draw_makers.h"
#include "operations/draw/op_in_earc3p.h"
#include "resources/command_ids.h"
#include "tests/operations/operation_scene.h"

namespace {

constexpr double kPiHere = 3.14159265358979323846;

#define EXPECT_NEAR_POINT(p, x_, y_)                                                               \
    do {                                                                                           \
        EXPECT_NEAR((p).x, (x_), 1e-9);                                                            \
        EXPECT_NEAR((p).y, (y_), 1e-9);                                                            \
    } while (0)

class EllipticArcBench : public OperationScene {
protected:
    EllipticArcBench() : OperationScene(DrawFactoryTable()) {}

    VCKOpInEarc3P& Start() { return OperationScene::Start<VCKOpInEarc3P>(ID_INPUT_EARC_3P); }
    const CKRVEarc& EarcAt(int32_t i) { return EntityAt<CKRVEarc>(i); }
};

using EllipticArcTest = EllipticArcBench;
using EllipticArcEdgeTest = EllipticArcBench;

} // namespace

// Axis (30, 50)–(70, 50): centre (50, 50), a = 20, rotation 0; shape point
// (50, 40): b = 10. The start clicked far above the centre lands on the
// top of the ellipse (50, 40), the end clicked inside it to the left on
// (30, 50); the arc runs counter-clockwise on the sheet, flag 0.
TEST_F(EllipticArcTest, AxisShapeStartAndEnd)
{
    auto& op = Start();
    EXPECT_EQ(op.GetTitle(), u"3点楕円弧");
    const struct {
        const char16_t* keyIn;
        const char16_t* status;
        tagDVT2D click;
    } steps[] = {
        {u"1点目を指定", u"1点目を指定してください。", {30, 50}},
        {u"2点目を指定", u"2点目を指定してください。", {70, 50}},
        {u"形状決定点を指定", u"形状決定点を指定してください。", {50, 40}},
        {u"開始点(角)を指定", u"弧の開始角を入力、または開始点を指定してください。", {50, 5}},
        {u"終了点(角)を指定", u"弧の終了角を入力、または終了点を指定してください。", {45, 50}},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(op.GetStep(), i);
        EXPECT_EQ(op.GetKeyInPrompt(), steps[i].keyIn);
        EXPECT_EQ(op.GetStatusPrompt(), steps[i].status);
        EXPECT_EQ(op.GetEntityInProgress() != nullptr, i >= 3);
        if (i == 4) {
            Run({Move(steps[i].click.x, steps[i].click.y)});
            EXPECT_NEAR_POINT(op.Arc().end, 30, 50); // the ghost follows
        }
        Run({Click(steps[i].click.x, steps[i].click.y)});
        EXPECT_EQ(Doc().lastInputPoint, steps[i].click);
    }
    ASSERT_EQ(Root().Count(), 1);
    const CKRVEarc arc = EarcAt(0);
    EXPECT_NEAR_POINT(arc.centre, 50, 50);
    EXPECT_NEAR(arc.a, 20, 1e-12);
    EXPECT_NEAR(arc.b, 10, 1e-12);
    EXPECT_NEAR(arc.rot, 0, 1e-12);
    EXPECT_NEAR_POINT(arc.start, 50, 40);
    EXPECT_NEAR_POINT(arc.end, 30, 50);
    EXPECT_EQ(arc.direction, 0);
    EXPECT_EQ(op.GetStep(), 0);

    // One undo step: undo takes the arc, redo gives the same one back.
    ASSERT_NE(Doc().UndoManager().Current(), nullptr);
    EXPECT_EQ(Doc().UndoManager().Current()->GetType(), 21);
    ASSERT_NE(Doc().UndoManager().Undo(), 0);
    EXPECT_EQ(Root().Count(), 0);
    ASSERT_NE(Doc().UndoManager().Redo(), 0);
    ASSERT_EQ(Root().Count(), 1);
    const CKRVEarc& again = EarcAt(0);
    EXPECT_EQ(again.centre, arc.centre);
    EXPECT_EQ(again.start, (tagDVT2D{50, 40}));
    EXPECT_EQ(again.a, 20);
    EXPECT_EQ(again.b, 10);
}

// Axis (40, 60)–(60, 40): the a axis points up the sheet to the right
// (rotation 7π/4 in y-down terms), a² = 200; the shape point (45, 45) lies
// √50 from the axis line x + y = 100, so b² = 50. A typed 90 is the ray
// straight up the sheet: the point (50, 50 − t) with, in the axis frame,
// x = t/√2, y = −t/√2, so t²/2 · (1/a² + 1/b²) = 1 and t² = 80.
TEST_F(EllipticArcTest, TypedNinetyIsStraightUpWhateverTheRotation)
{
    auto& op = Start();
    Run({Click(40, 60), Click(60, 40), Click(45, 45)});
    ASSERT_EQ(op.GetStep(), 3);
    EXPECT_NEAR(op.Ellipse().rot, 7 * kPiHere / 4, 1e-12);
    EXPECT_NEAR(op.Ellipse().a * op.Ellipse().a, 200, 1e-9);
    EXPECT_NEAR(op.Ellipse().b * op.Ellipse().b, 50, 1e-9);
    Run({Typed(u"90")});
    ASSERT_EQ(op.GetStep(), 4);
    Bench().Frame().inputErrors.clear();
    Run({Typed(u"360.5"), Typed(u"")});
    EXPECT_EQ(Bench().Frame().inputErrors, (std::vector<int>{5, 1}));
    EXPECT_EQ(op.GetStep(), 4);
    Run({Typed(u"-90")});
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_NEAR_POINT(EarcAt(0).start, 50, 50 - std::sqrt(80.0));
    EXPECT_NEAR_POINT(EarcAt(0).end, 50, 50 + std::sqrt(80.0));
}

// The shape point on the axis line makes no ellipse; beyond an axis end it
// may make b larger than a.
TEST_F(EllipticArcEdgeTest, ShapePointOnTheAxisOrBeyondIt)
{
    auto& op = Start();
    Run({Click(40, 50), Click(60, 50), Click(90, 50), Click(60, 50), Click(40, 50)});
    EXPECT_EQ(op.GetStep(), 2);
    Run({Move(80, 20)});
    EXPECT_NEAR(op.Ellipse().b, 30, 1e-12) << "the ghost follows";
    Run({Click(80, 20)});
    ASSERT_EQ(op.GetStep(), 3);
    EXPECT_NEAR(op.Ellipse().a, 10, 1e-12);
    EXPECT_NEAR(op.Ellipse().b, 30, 1e-12);
    // Start and end on one ray at different distances: one point.
    Run({Click(50, 40), Click(50, 5)});
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_NEAR_POINT(EarcAt(0).start, 50, 20);
    EXPECT_EQ(EarcAt(0).start, EarcAt(0).end);
}

// With Ctrl the second point turns onto the angle step about the first,
// in the ghost (the cursor follows) and at the click.
TEST_F(EllipticArcEdgeTest, CtrlStepsTheAxis)
{
    Options().AngleStep = 45;
    auto& op = Start();
    Run({Click(50, 50), Click(50, 50)});
    EXPECT_EQ(op.GetStep(), 1) << "the second point on the first";
    const size_t warps = Bench().Window().warps.size();
    Run({Move(80, 44, MK_CONTROL)});
    const double r = std::hypot(30.0, 6.0);
    EXPECT_NEAR_POINT(op.Point(1), 50 + r, 50);
    ASSERT_EQ(Bench().Window().warps.size(), warps + 1);
    Run({Click(80, 44, MK_CONTROL)});
    ASSERT_EQ(op.GetStep(), 2);
    EXPECT_NEAR(op.Ellipse().rot, 0, 1e-12);
    EXPECT_NEAR_POINT(op.Ellipse().centre, 50 + r / 2, 50);
    EXPECT_NEAR(op.Ellipse().a, r / 2, 1e-12);
}

// The right button steps back to each earlier point, the cursor onto it;
// at step 0 it is declined.
TEST_F(EllipticArcEdgeTest, StepBackMovesTheCursorBack)
{
    auto& op = Start();
    Run({Click(30, 50), Click(70, 50), Click(50, 40), Click(60, 30), Move(20, 20)});
    ASSERT_EQ(op.GetStep(), 4);
    const tagDVT2D points[] = {{30, 50}, {70, 50}, {50, 40}, {60, 30}};
    for (int step = 3; step >= 0; --step) {
        SCOPED_TRACE(step);
        RightClick();
        EXPECT_EQ(op.GetStep(), step);
        ASSERT_FALSE(Bench().Window().warps.empty());
        EXPECT_EQ(Bench().Window().warps.back(),
                  Bench().Client(Mm(points[step].x, points[step].y)));
    }
    EXPECT_EQ(op.StepBack(0, {}), 0);
    EXPECT_EQ(Root().Count(), 0);
}
