// Free and fixed rotation through the view against hand-computed ends:
// on the y-down sheet a positive turn is counter-clockwise on the screen,
// (dx, dy) from the centre going to (dx·c + dy·s, dy·c − dx·s).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/undo_cmd.h"
#include "operations/transform/op_rotate.h"
#include "platform/math_constants.h"
#include "resources/command_ids.h"
#include "tests/operations/transform/transform_fixture.h"

namespace {

class RotateTest : public TransformTest {
protected:
    VCKOpRotate& Start(uint32_t command)
    {
        EXPECT_EQ(Bench().Manager().CreateOperation(command, 0), 1);
        auto* op = dynamic_cast<VCKOpRotate*>(Bench().Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
};

TEST_F(RotateTest, TurnAngleMeasuresWithYUp)
{
    struct Case {
        tagDVT2D c, from, to;
        double turn;
    };
    const Case cases[] = {
        {{0, 0}, {10, 0}, {0, 10}, -kPi / 2},
        {{0, 0}, {0, 10}, {10, 0}, kPi / 2},
        {{5, 5}, {15, 5}, {5, -5}, kPi / 2},
        // Past the half turn the angle comes back into [−π, π].
        {{0, 0}, {-10, 1}, {-10, -1}, -2 * std::atan2(1, 10)},
        {{0, 0}, {-10, -1}, {-10, 1}, 2 * std::atan2(1, 10)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(VCKOpRotate::TurnAngle(c.c, c.from, c.to), c.turn, 1e-12);
}

TEST_F(RotateTest, FreeRotationByThreeClicks)
{
    struct Case {
        const char* name;
        tagDVT2D first, second;
        Ends after;
    };
    // The line (20, 20)-(60, 20) about (40, 40).
    const Case cases[] = {
        {"a quarter turn clockwise", {50, 40}, {40, 50}, {{60, 20}, {60, 60}}},
        {"the points swapped", {40, 50}, {50, 40}, {{20, 60}, {20, 20}}},
        {"half a turn", {50, 40}, {30, 40}, {{60, 60}, {20, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Undo().Clear();
        ASSERT_EQ(AddLine({20, 20}, {60, 20}), 0);
        Select({0});
        const std::vector<uint8_t> before = SavedBytes();
        Select({0});
        VCKOpRotate& op = Start(ID_EDIT_ROTATE);
        EXPECT_EQ(op.GetTitle(), u"自由回転");
        EXPECT_EQ(op.GetKeyInPrompt(), u"中心点を指定");
        Run({Click(40, 40)});
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.GetKeyInPrompt(), u"開始点を指定");
        EXPECT_EQ(op.GetStatusPrompt(), u"開始点を指定してください。");
        Run({Click(c.first.x, c.first.y)});
        EXPECT_EQ(op.GetStep(), 2);
        EXPECT_EQ(op.GetKeyInPrompt(), u"終了点を指定");
        Run({Click(c.second.x, c.second.y)});
        EXPECT_EQ(op.GetStep(), 0);
        ASSERT_EQ(Root().Count(), 1);
        const Ends after = LineAt(0);
        EXPECT_NEAR_POINT(after.start, c.after.start.x, c.after.start.y);
        EXPECT_NEAR_POINT(after.end, c.after.end.x, c.after.end.y);
        ASSERT_EQ(Undo().Current()->GetType(), 19);
        const std::vector<uint8_t> rotated = SavedBytes();
        ASSERT_NE(Undo().Undo(), 0);
        EXPECT_TRUE(SavedBytes() == before) << "saved after undo";
        ASSERT_NE(Undo().Redo(), 0);
        EXPECT_TRUE(SavedBytes() == rotated) << "saved after redo";
    }
}

TEST_F(RotateTest, FreeRotationStepsBackAndTakesTypedPoints)
{
    ASSERT_EQ(AddLine({20, 20}, {60, 20}), 0);
    Select({0});
    VCKOpRotate& op = Start(ID_EDIT_ROTATE);
    Run({Click(40, 40), Click(50, 40)});
    ASSERT_EQ(op.GetStep(), 2);
    // Back to the start direction, with the cursor put onto it.
    Run({{.input = BenchInput::RightDown, .at = Mm(45, 45)},
         {.input = BenchInput::RightUp, .at = Mm(45, 45)}});
    EXPECT_EQ(op.GetStep(), 1);
    ASSERT_FALSE(Bench().Window().warps.empty());
    EXPECT_EQ(Bench().Window().warps.back(), Bench().Client(Mm(50, 40)));
    // A typed point is a click; y counts up from the sheet's bottom (100).
    Run({{.input = BenchInput::Typed, .text = u"50,60"},
         {.input = BenchInput::Typed, .text = u"40,50"}});
    EXPECT_EQ(op.GetStep(), 0);
    const Ends after = LineAt(0);
    EXPECT_NEAR_POINT(after.start, 60, 20);
    EXPECT_NEAR_POINT(after.end, 60, 60);
    // A line that does not read is shown as the command bar's error.
    Run({{.input = BenchInput::Typed, .text = u"12"}});
    EXPECT_EQ(op.GetStep(), 0);
    ASSERT_FALSE(Bench().Frame().inputErrors.empty());
    EXPECT_EQ(Bench().Frame().inputErrors.back(), 3);
}

TEST_F(RotateTest, FixedRotationAsksForItsAngleAndTurnsOnEveryClick)
{
    ASSERT_EQ(AddLine({20, 20}, {60, 20}), 0);
    Select({0});
    scriptedDialogHost().Queue(DialogKind::InputAng, {{{"angle", 90.0}}, kIdOk});
    VCKOpRotate& op = Start(ID_EDIT_ROTATE_FREE);
    ASSERT_EQ(scriptedDialogHost().ShownCount(DialogKind::InputAng), 1u);
    EXPECT_EQ(scriptedDialogHost().Loaded(DialogKind::InputAng).back().at("angle"),
              FieldValue(10.0));
    EXPECT_EQ(op.GetTitle(), u"固定回転");
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"回転実行");
    EXPECT_EQ(FixedRotationAngle(), 90);
    // About the selection's centre (40, 20), a quarter turn each click.
    Run({Click(150, 80)});
    EXPECT_NEAR_POINT(LineAt(0).start, 40, 40);
    EXPECT_NEAR_POINT(LineAt(0).end, 40, 0);
    Run({Click(150, 80)});
    EXPECT_NEAR_POINT(LineAt(0).start, 60, 20);
    EXPECT_NEAR_POINT(LineAt(0).end, 20, 20);
    EXPECT_EQ(op.GetStep(), 1);
}

TEST_F(RotateTest, AnAngleOutOfRangeKeepsTheDialogOpen)
{
    ASSERT_EQ(AddLine({20, 20}, {60, 20}), 0);
    Select({0});
    // 400° is refused, the next answer cancels: no angle, step 0.
    scriptedDialogHost().Queue(DialogKind::InputAng, {{{"angle", 400.0}}, kIdOk});
    scriptedDialogHost().Queue(DialogKind::InputAng, {{}, kIdCancel});
    VCKOpRotate& op = Start(ID_EDIT_ROTATE_FREE);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(FixedRotationAngle(), 10);
    // The right button asks again at step 1 only.
    scriptedDialogHost().Queue(DialogKind::InputAng, {{{"angle", -360.0}}, kIdOk});
    Run({{.input = BenchInput::Typed, .text = u"5"}});
    ASSERT_EQ(op.GetStep(), 1);
    Run({{.input = BenchInput::RightDown, .at = Mm(45, 45)},
         {.input = BenchInput::RightUp, .at = Mm(45, 45)}});
    EXPECT_EQ(FixedRotationAngle(), -360);
    EXPECT_EQ(op.GetStep(), 1);
}

TEST_F(RotateTest, FixedRotationTakesTypedAngles)
{
    ASSERT_EQ(AddLine({20, 20}, {60, 20}), 0);
    Select({0});
    VCKOpRotate& op = Start(ID_EDIT_ROTATE_FREE);
    // Cancelled: the angle is still wanted.
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.GetStatusPrompt(), u"角度を指定してください。");
    Run({{.input = BenchInput::Typed, .text = u"abc"}});
    EXPECT_EQ(op.GetStep(), 0);
    ASSERT_FALSE(Bench().Frame().inputErrors.empty());
    EXPECT_EQ(Bench().Frame().inputErrors.back(), 2);
    Run({{.input = BenchInput::Typed, .text = u"30"}});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(FixedRotationAngle(), 30);
    // 30° counter-clockwise about (40, 20): c = √3/2, s = 1/2.
    const double c = std::sqrt(3.0) / 2;
    Run({Click(150, 80)});
    EXPECT_NEAR_POINT(LineAt(0).start, 40 - 20 * c, 20 + 10);
    EXPECT_NEAR_POINT(LineAt(0).end, 40 + 20 * c, 20 - 10);
    // Once more about the new centre, which is the same point: 60° in all.
    Run({Click(150, 80)});
    EXPECT_NEAR_POINT(LineAt(0).start, 40 - 10, 20 + 20 * c);
    EXPECT_NEAR_POINT(LineAt(0).end, 40 + 10, 20 - 20 * c);
    // At step 1 any text turns again, the value unused: 90° in all.
    Run({{.input = BenchInput::Typed, .text = u"abc"}});
    EXPECT_NEAR_POINT(LineAt(0).start, 40, 40);
    EXPECT_NEAR_POINT(LineAt(0).end, 40, 0);
}

TEST_F(RotateTest, EnterOnAnEmptyLineGivesTheAngleZero)
{
    ASSERT_EQ(AddLine({20, 20}, {60, 20}), 0);
    Select({0});
    VCKOpRotate& op = Start(ID_EDIT_ROTATE_FREE);
    Run({{.input = BenchInput::Typed, .text = u""}});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(FixedRotationAngle(), 0);
    const int32_t records = Undo().RecordCount();
    Run({Click(150, 80)});
    EXPECT_EQ(Undo().RecordCount(), records + 1);
    EXPECT_NEAR_POINT(LineAt(0).start, 20, 20);
    EXPECT_NEAR_POINT(LineAt(0).end, 60, 20);
    // Without a selection a click does nothing.
    (void)Doc().ClearSelection(0);
    Run({Click(150, 80)});
    EXPECT_EQ(Undo().RecordCount(), records + 1);
}

} // namespace
