// Offsets through the view against copies worked out by hand: a line
// moves parallel by the distance, an arc keeps its centre and grows or
// shrinks by it, neighbouring copies meet at their new intersection; the
// k-th copy lies k distances from the picked run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/undo_cmd.h"
#include "entities/trace/offset_path.h"
#include "operations/modify/op_in_offset.h"
#include "resources/command_ids.h"
#include "tests/operations/modify/modify_fixture.h"

namespace {

struct Segment {
    tagDVT2D a, b;
};

class OffsetTest : public ModifyTest {
protected:
    // Auto trace (mode 1) or free trace (mode 2) from the loop-mode combo.
    VCKOpInOffset& StartOffset(int32_t mode)
    {
        Options().PointMode.kinds = SnapKind::FreePoint | SnapKind::EndPoint;
        Bench().Frame().optionLists.clear();
        Bench().Frame().optionLists[VCKOpSelLoop::kTraceCombo] = mode == 1 ? 0 : 1;
        VCKOpInOffset& op = Start<VCKOpInOffset>(ID_INPUT_OFFSET);
        EXPECT_EQ(op.LoopMode(), mode);
        return op;
    }
    static BenchRow Enter() { return Typed(u""); }
    void Option(int32_t control)
    {
        Bench().Frame().lastOption = control;
        EXPECT_TRUE(Doc().OnCmdMsg(CMD_COMMAND_BAR_OPTION));
    }
    // The lines from index `from` on, in any order and either way round,
    // against the wanted segments.
    void ExpectLines(int32_t from, const std::vector<Segment>& want)
    {
        ASSERT_EQ(Root().Count() - from, int32_t(want.size()));
        ExpectLinesAt(from, want);
    }
    // The lines at from … from + want.size() − 1 alone.
    void ExpectLinesAt(int32_t from, const std::vector<Segment>& want)
    {
        ASSERT_LE(from + int32_t(want.size()), Root().Count());
        std::vector<bool> used(want.size());
        for (int32_t i = from; i < from + int32_t(want.size()); ++i) {
            const auto* line = At<CKRVLine>(i);
            ASSERT_NE(line, nullptr) << i;
            bool found = false;
            for (size_t k = 0; k < want.size() && !found; ++k) {
                const Segment& s = want[k];
                const bool same =
                    (Distance(line->start, s.a) < 1e-6 && Distance(line->end, s.b) < 1e-6) ||
                    (Distance(line->start, s.b) < 1e-6 && Distance(line->end, s.a) < 1e-6);
                if (same && !used[k])
                    used[k] = found = true;
            }
            EXPECT_TRUE(found) << "unexpected line (" << line->start.x << ", " << line->start.y
                               << ")-(" << line->end.x << ", " << line->end.y << ")";
        }
    }
    // The copy of the corner (20, 60)-(60, 60)-(60, 20) d inside it.
    static std::vector<Segment> CornerAt(double d)
    {
        return {{{20, 60 - d}, {60 - d, 60 - d}}, {{60 - d, 60 - d}, {60 - d, 20}}};
    }
};

TEST_F(OffsetTest, CopiesOfAnOpenRunAtTwoFourSix)
{
    ASSERT_EQ(AddLine({20, 60}, {60, 60}), 0);
    ASSERT_EQ(AddLine({60, 60}, {60, 20}), 1);
    const std::string original = SavedBytesUnselected();
    VCKOpInOffset& op = StartOffset(2);
    EXPECT_EQ(op.GetTitle(), u"オフセット");
    EXPECT_EQ(op.GetStatusPrompt(), u"始点を指定してください。");
    // Start, element, end; element, end; Enter finishes the open run.
    Run({Click(20, 60), Click(40, 60), Click(60, 60), Click(60, 40), Click(60, 20)});
    ASSERT_EQ(op.Loops().PieceCount(), 0); // still the open trace
    Run({Enter()});
    ASSERT_EQ(op.GetStep(), VCKOpInOffset::kSideStep);
    EXPECT_EQ(op.GetKeyInPrompt(), u"移動方向指示");
    EXPECT_EQ(op.Loops().PieceCount(), 2);
    Run({Click(40, 40)});
    ASSERT_EQ(op.GetStep(), VCKOpInOffset::kDistanceStep);
    EXPECT_EQ(op.ChainKind(), 1);
    EXPECT_EQ(op.GetStatusPrompt(), u"オフセット値を入力してください。");
    EXPECT_EQ(Root().Count(), 2);

    Run({Typed(u"2")});
    EXPECT_EQ(op.GetStep(), VCKOpInOffset::kRepeatStep);
    EXPECT_EQ(op.GetKeyInPrompt(), u"Enterで入力");
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 105, 113}));
    ExpectLines(2, CornerAt(2));
    Run({Enter()});
    Option(VCKOpInOffset::kPlaceButton); // the bar's "配置" is an Enter too
    EXPECT_DOUBLE_EQ(op.GetOffsetDistance(), 6);
    ASSERT_EQ(Root().Count(), 8);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // Each copy on its own: the lines of copy k stand at 2k and 2k + 1.
        ExpectLinesAt(2 * k, CornerAt(2 * k));
    }
    // The picked lines are untouched.
    ExpectLinesAt(0, CornerAt(0));

    // Undo of the last copy, then Enter makes it again at 6.
    ASSERT_EQ(Undo().Current()->GetType(), 35);
    const std::string three = SavedBytesUnselected();
    ASSERT_NE(Undo().Undo(), 0);
    EXPECT_DOUBLE_EQ(op.GetOffsetDistance(), 4);
    EXPECT_EQ(Root().Count(), 6);
    const std::string two = SavedBytesUnselected();
    ASSERT_NE(Undo().Redo(), 0);
    EXPECT_DOUBLE_EQ(op.GetOffsetDistance(), 6);
    EXPECT_TRUE(SavedBytesUnselected() == three) << "saved after redo";
    ASSERT_NE(Undo().Undo(), 0);
    EXPECT_TRUE(SavedBytesUnselected() == two) << "saved after undo";
    Run({Enter()});
    ASSERT_EQ(Root().Count(), 8);
    ExpectLinesAt(6, CornerAt(6));

    // A step back lets a new distance be typed: 3 beyond the last copy.
    Run({RightClick(10, 10)});
    ASSERT_EQ(op.GetStep(), VCKOpInOffset::kDistanceStep);
    Run({Typed(u"3")});
    ASSERT_EQ(Root().Count(), 10);
    ExpectLinesAt(8, CornerAt(9));

    // Every copy undone gives the drawing back as it was.
    while (Undo().CurrentIndex() >= 0)
        ASSERT_NE(Undo().Undo(), 0);
    EXPECT_TRUE(SavedBytesUnselected() == original);
}

// A closed contour traced automatically: the copy is closed, each side
// meeting the next at the new corner.
TEST_F(OffsetTest, ClosedContourOutwards)
{
    const std::vector<tagDVT2D> c{{40, 30}, {80, 30}, {80, 70}, {40, 70}};
    for (size_t i = 0; i < c.size(); ++i)
        ASSERT_EQ(AddLine(c[i], c[(i + 1) % c.size()]), int32_t(i));
    VCKOpInOffset& op = StartOffset(1);
    EXPECT_EQ(op.GetStatusPrompt(), u"輪郭を指定してください。");
    Run({Click(60, 50)});
    ASSERT_EQ(op.Loops().loopSizes.size(), 1u);
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 105, 112}));
    Run({Enter()});
    ASSERT_EQ(op.GetStep(), VCKOpInOffset::kSideStep);
    Run({Click(36, 50), Typed(u"2")});
    EXPECT_EQ(op.ChainKind(), 3);
    ExpectLines(
        4,
        {{{38, 28}, {82, 28}}, {{82, 28}, {82, 72}}, {{82, 72}, {38, 72}}, {{38, 72}, {38, 28}}});
}

// The same square as one closed polyline, as vectorizing and DXF input
// make outlines: the click inside traces it side by side, and the copy is
// the same four lines, each with the polyline's line type and width.
TEST_F(OffsetTest, ClosedPolylineOutwardsLikeItsLines)
{
    ASSERT_EQ(AddPolyline({{40, 30}, {80, 30}, {80, 70}, {40, 70}}, true), 0);
    auto& poly = static_cast<CKRVPolyLine&>(*Root().At(0));
    poly.lineType = 2;
    poly.widthClass = 3;
    VCKOpInOffset& op = StartOffset(1);
    Run({Click(60, 50)});
    ASSERT_EQ(op.Loops().loopSizes, (std::vector<uint32_t>{4}));
    Run({Enter()});
    ASSERT_EQ(op.GetStep(), VCKOpInOffset::kSideStep);
    Run({Click(36, 50), Typed(u"2")});
    EXPECT_EQ(op.ChainKind(), 3);
    ExpectLines(
        1,
        {{{38, 28}, {82, 28}}, {{82, 28}, {82, 72}}, {{82, 72}, {38, 72}}, {{38, 72}, {38, 28}}});
    for (int32_t i = 1; i < Root().Count(); ++i) {
        EXPECT_EQ(At<CKRVLine>(i)->lineType, 2) << i;
        EXPECT_EQ(At<CKRVLine>(i)->widthClass, 3) << i;
    }
}

// A line closed by a half circle: the line's copy lies 2 further out, the
// arc's keeps its centre with radius 22, and they meet where y = 52 cuts
// the circle of 22, 60 ± √(22² − 2²).
TEST_F(OffsetTest, ArcStaysConcentric)
{
    ASSERT_EQ(AddLine({40, 50}, {80, 50}), 0);
    auto arc = std::make_unique<CKRVArc>();
    arc->centre = {60, 50};
    arc->radius = 20;
    arc->start = {80, 50};
    arc->end = {40, 50};
    int32_t part = 0;
    double d2 = 0;
    if (!arc->DistanceTo({60, 30}, 1e-6, part, d2))
        arc->direction = 1;
    ASSERT_EQ(arc->DistanceTo({60, 30}, 1e-6, part, d2), 1); // the half above the line
    ASSERT_EQ(scene.Add(std::move(arc)), 1);
    VCKOpInOffset& op = StartOffset(1);
    Run({Click(60, 40), Enter(), Click(60, 20), Typed(u"2")});
    EXPECT_EQ(op.ChainKind(), 3);
    ASSERT_EQ(Root().Count(), 4);
    const double half = std::sqrt(22.0 * 22 - 2 * 2);
    const tagDVT2D left{60 - half, 52}, right{60 + half, 52};
    const CKRVLine* line = nullptr;
    const CKRVArc* copy = nullptr;
    for (int32_t i = 2; i < 4; ++i) {
        line = line ? line : At<CKRVLine>(i);
        copy = copy ? copy : At<CKRVArc>(i);
    }
    ASSERT_TRUE(line && copy);
    EXPECT_NEAR_POINT(copy->centre, 60, 50);
    EXPECT_NEAR(copy->radius, 22, 1e-9);
    const bool leftFirst = Distance(line->start, left) < 1e-6;
    EXPECT_NEAR_POINT(leftFirst ? line->start : line->end, left.x, left.y);
    EXPECT_NEAR_POINT(leftFirst ? line->end : line->start, right.x, right.y);
    const bool arcLeftFirst = Distance(copy->start, left) < 1e-6;
    EXPECT_NEAR_POINT(arcLeftFirst ? copy->start : copy->end, left.x, left.y);
    EXPECT_NEAR_POINT(arcLeftFirst ? copy->end : copy->start, right.x, right.y);
    EXPECT_EQ(copy->DistanceTo({60, 28}, 1e-6, part, d2), 1);
}

// Inwards a circle of radius 3 takes one copy of 2 (radius 1); at 4 and 6
// nothing is made and nothing recorded, while the distance keeps growing.
TEST_F(OffsetTest, CircleInwardsFailsSilentlyOnceTooSmall)
{
    ASSERT_EQ(AddCircle({100, 50}, 3), 0);
    VCKOpInOffset& op = StartOffset(1);
    Run({Click(100.5, 50), Enter(), Click(100.5, 50.5), Typed(u"2")});
    EXPECT_EQ(op.ChainKind(), 2);
    ASSERT_EQ(Root().Count(), 2);
    const auto* copy = At<CKRVCircle>(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR_POINT(copy->centre, 100, 50);
    EXPECT_NEAR(copy->radius, 1, 1e-9);
    const int32_t records = Undo().RecordCount();
    const size_t messages = Bench().Ui().messages().size();
    Run({Enter()});
    EXPECT_DOUBLE_EQ(op.GetOffsetDistance(), 4);
    Run({Enter()});
    EXPECT_DOUBLE_EQ(op.GetOffsetDistance(), 6);
    EXPECT_EQ(Root().Count(), 2);
    EXPECT_EQ(Undo().RecordCount(), records);
    EXPECT_EQ(Bench().Ui().messages().size(), messages);
}

// What the distance and repeat steps do with typed lines that are not a
// usable distance.
TEST_F(OffsetTest, TypedEntriesThatMakeNoCopy)
{
    ASSERT_EQ(AddLine({20, 60}, {60, 60}), 0);
    ASSERT_EQ(AddLine({60, 60}, {60, 20}), 1);
    VCKOpInOffset& op = StartOffset(2);
    Run({Click(20, 60), Click(40, 60), Click(60, 60), Click(60, 40), Click(60, 20), Enter()});
    Run({Typed(u"40,60")}); // the side, typed (y up from the sheet's bottom)
    ASSERT_EQ(op.GetStep(), VCKOpInOffset::kDistanceStep);
    const size_t errors = Bench().Frame().inputErrors.size();
    Run({Typed(u"0.00005"), Enter()});
    EXPECT_EQ(op.GetStep(), VCKOpInOffset::kDistanceStep);
    Run({Typed(u"x")});
    EXPECT_EQ(op.GetStep(), VCKOpInOffset::kDistanceStep);
    EXPECT_EQ(Bench().Frame().inputErrors.size(), errors + 1);
    EXPECT_EQ(Root().Count(), 2);
    Run({Typed(u"2")});
    ASSERT_EQ(Root().Count(), 4);
    ExpectLines(2, CornerAt(2));
    Run({Typed(u"7")}); // a number at the repeat step is ignored
    EXPECT_EQ(Root().Count(), 4);
    Run({Typed(u"x")});
    EXPECT_EQ(Bench().Frame().inputErrors.size(), errors + 2);
    EXPECT_EQ(Root().Count(), 4);
    // Back to the loop picking with the run kept; a new side starts over
    // from the picked run.
    Run({RightClick(10, 10), RightClick(10, 10)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.Loops().PieceCount(), 2);
    Option(VCKOpSelLoop::kFinishButton);
    ASSERT_EQ(op.GetStep(), VCKOpInOffset::kSideStep);
    Run({Click(70, 70), Typed(u"1")});
    EXPECT_DOUBLE_EQ(op.GetOffsetDistance(), 1);
    ExpectLines(4, {{{20, 61}, {61, 61}}, {{61, 61}, {61, 20}}});
}

} // namespace
