// The end-point move through the view against hand-computed coordinates:
// lines keep their far end, an arc end lands on the arc's own circle, a
// polyline or spline vertex goes where the click or the typed point says.
#include <cmath>

#include "operations/endpoint/op_mod_pnt_move.h"
#include "resources/command_ids.h"
#include "tests/operations/endpoint/endpoint_fixture.h"
#include "tests/support/box_index_check.h"

namespace {

using PointMoveTest = EndpointTest;

// The title is fixed by the command, the prompts and the pick kind by the command together with
// the step. So both commands are started on the same line, and their texts are read before and
// after the click that takes its end.
TEST_F(PointMoveTest, TitlesAndPromptsByCommandAndStep)
{
    AddLine({20, 20}, {60, 20});
    auto& free = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE);
    EXPECT_EQ(free.GetTitle(), u"端点移動-自由点");
    EXPECT_EQ(free.GetKeyInPrompt(), u"移動元点を指定");
    EXPECT_EQ(free.GetStatusPrompt(), u"移動元点を指定してください。");
    EXPECT_EQ(free.GetStepPickKind(), 2);
    // (58, 21) is √5 mm from the end (60, 20), near enough to take the line and go on to step 1.
    // The asserted step matters, because the prompts below belong to the second step.
    Run({Click(58, 21)});
    ASSERT_EQ(free.GetStep(), 1);
    EXPECT_EQ(free.GetKeyInPrompt(), u"移動先点を指定");
    EXPECT_EQ(free.GetStatusPrompt(), u"移動先点を指定してください。");
    EXPECT_EQ(free.GetStepPickKind(), 0); // the destination snaps

    // Started while the free move still waits for its destination. The line has not moved, so the
    // same click takes the same end again.
    auto& on = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE_ENT);
    EXPECT_EQ(on.GetTitle(), u"端点移動-要素上点");
    Run({Click(58, 21)});
    ASSERT_EQ(on.GetStep(), 1);
    EXPECT_EQ(on.GetKeyInPrompt(), u"移動先要素を指定");
    EXPECT_EQ(on.GetStatusPrompt(), u"移動先要素を指定してください。");
    // The destination of this command is itself an element, so the pick kind stays 2 where the
    // free move changes to 0.
    EXPECT_EQ(on.GetStepPickKind(), 2);
}

// Two selected lines that share (60, 20) are picked by one click and get one common new end.
// Entities 2 and 3 are bystanders, checked afterwards for stray changes.
TEST_F(PointMoveTest, TwoLinesAtACornerMoveTogether)
{
    AddLine({20, 20}, {60, 20});
    AddLine({60, 20}, {60, 60});
    // An entity group elsewhere stays as it is.
    AddLine({120, 70}, {160, 70});
    AddArc({140, 70}, 10, {150, 70}, {130, 70}, 1);
    Group({2, 3});
    // Taken after the grouping but before the selection and the command, so it holds the drawing
    // that the check of the undo step at the end is given to compare with.
    const std::string before = SavedBytesUnselected();
    Select({0, 1});
    auto& op = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE);
    ASSERT_EQ(SelectedCount(), 2) << "a selection of lines is kept";
    Run({Click(59, 21)});
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.TargetKind(), 1);
    EXPECT_NEAR_POINT(op.Anchor(), 60, 20);
    ASSERT_FALSE(Bench().Window().warps.empty());
    // The cursor is put on the anchor itself, not left at the click: (60, 20) mm is client (120,
    // 90), at 2 pixels a millimetre and 50 pixels down.
    EXPECT_EQ(Bench().Window().warps.back(), Bench().Client(Mm(60, 20)));
    Run({Move(70, 30), Click(80, 40)});
    EXPECT_EQ(op.GetStep(), 0);
    // Each line runs from its kept end to the new corner.
    EXPECT_NEAR_POINT(At<CKRVLine>(0).start, 20, 20);
    EXPECT_NEAR_POINT(At<CKRVLine>(0).end, 80, 40);
    EXPECT_NEAR_POINT(At<CKRVLine>(1).start, 60, 60);
    EXPECT_NEAR_POINT(At<CKRVLine>(1).end, 80, 40);
    EXPECT_EQ(SelectedCount(), 0);
    ASSERT_EQ(Root().Count(), 4);
    EXPECT_NEAR_POINT(At<CKRVLine>(2).start, 120, 70);
    EXPECT_NEAR_POINT(At<CKRVArc>(3).start, 150, 70);
    ExpectOneUndoStep(26, before);
}

TEST_F(PointMoveTest, OneEntityOfEachKindMoved)
{
    // Arc about (100, 50), radius 20, from (120, 50) clockwise round to
    // (100, 30): the destination
    // (130, 40) lies on the ray (30, −10), so the start goes to
    // (100, 50) + 20 (30, −10) / √1000.
    const double k = 20 / std::sqrt(1000.0);
    // The kind does three jobs: it chooses the entity to build, is the value expected from
    // TargetKind, and chooses the checks. 1 is a line, 2 an arc, 6 a polyline; 10, the spline,
    // takes the default branches.
    struct Case {
        const char* name;
        int kind;
        tagDVT2D pick;
        std::vector<BenchRow> destination;
        tagDVT2D expected;
    };
    const Case cases[] = {
        {"line end, clicked", 1, {58, 21}, {Move(65, 40), Click(70, 50)}, {70, 50}},
        // y typed upwards from the sheet's bottom edge at 100.
        {"line end, typed", 1, {58, 21}, {Move(65, 40), Typed(u"70,50")}, {70, 50}},
        // With Ctrl the direction from the kept end, (50, 11), steps onto
        // the axis at the same distance √2621.
        {"line end, Ctrl", 1, {58, 21}, {Click(70, 31, MK_CONTROL)}, {20 + std::sqrt(2621.0), 20}},
        {"arc start onto its circle", 2, {119, 51}, {Click(130, 40)}, {100 + 30 * k, 50 - 10 * k}},
        // With Ctrl the ray (18, −17) from the centre steps onto 45°.
        {"arc start, Ctrl",
         2,
         {119, 51},
         {Click(118, 33, MK_CONTROL)},
         {100 + 20 / std::sqrt(2.0), 50 - 20 / std::sqrt(2.0)}},
        {"arc start, typed", 2, {119, 51}, {Typed(u"130,60")}, {100 + 30 * k, 50 - 10 * k}},
        {"polyline inner vertex", 6, {40, 79}, {Move(44, 85), Click(45, 90)}, {45, 90}},
        // The typed point, not the last drag position.
        {"spline vertex, typed", 10, {140, 89}, {Move(150, 95), Typed(u"141,15")}, {141, 85}},
        {"spline vertex, clicked", 10, {140, 89}, {Move(150, 95), Click(141, 85)}, {141, 85}},
    };
    // An ASSERT that fails leaves the whole test function, so the cases after it do not run; a
    // failed EXPECT lets them go on. The trace names the case in either message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        int32_t index = -1;
        switch (c.kind) {
        case 1: index = AddLine({20, 20}, {60, 20}); break;
        case 2: index = AddArc({100, 50}, 20, {120, 50}, {100, 30}, 1); break;
        case 6: index = AddPolyline({{20, 70}, {40, 80}, {60, 70}}); break;
        default: index = AddCurve({{120, 80}, {140, 90}, {160, 80}, {180, 85}}); break;
        }
        // Taken anew in each round, since the drawing has just been cleared and rebuilt and the
        // undo check needs this case's own starting state.
        const std::string before = SavedBytesUnselected();
        auto& op = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE);
        Run({Click(c.pick.x, c.pick.y)});
        ASSERT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.TargetKind(), c.kind);
        Run(c.destination);
        EXPECT_EQ(op.GetStep(), 0);
        switch (c.kind) {
        case 1:
            EXPECT_NEAR_POINT(At<CKRVLine>(index).start, 20, 20);
            EXPECT_NEAR_POINT(At<CKRVLine>(index).end, c.expected.x, c.expected.y);
            break;
        case 2: {
            const auto& arc = At<CKRVArc>(index);
            // For the destination (130, 40) this is about (118.97, 43.68): the ray (30, −10) cut
            // to length 20. The destination gives the direction alone, its distance from the
            // centre is dropped.
            EXPECT_NEAR_POINT(arc.start, c.expected.x, c.expected.y);
            EXPECT_NEAR_POINT(arc.end, 100, 30);
            EXPECT_NEAR_POINT(arc.centre, 100, 50);
            // Compared exactly, unlike the points: the radius has to be left as it was, not worked
            // out again from the new start, which could differ in the last bits.
            EXPECT_EQ(arc.radius, 20);
            break;
        }
        case 6: {
            const auto& poly = At<CKRVPolyLine>(index);
            ASSERT_EQ(poly.VertexCount(), 3);
            EXPECT_NEAR_POINT(poly.vertices[0], 20, 70);
            EXPECT_NEAR_POINT(poly.vertices[1], c.expected.x, c.expected.y);
            EXPECT_NEAR_POINT(poly.vertices[2], 60, 70);
            break;
        }
        // The vertex picked at (140, 89) is control point 1. It must land on the destination
        // itself while the first and last points stay put.
        default: {
            int32_t n = 0;
            const tagDVT2D* points = At<CKRVNurbs>(index).GetControlPoints(n);
            ASSERT_EQ(n, 4);
            EXPECT_NEAR_POINT(points[0], 120, 80);
            EXPECT_NEAR_POINT(points[1], c.expected.x, c.expected.y);
            EXPECT_NEAR_POINT(points[3], 180, 85);
            break;
        }
        }
        ExpectOneUndoStep(26, before);
    }
}

// The move names the members it changes, so that the box index moves
// their places alone: among other members, what each window of the view
// finds after the move, its undo and its redo is what the boxes touch.
TEST_F(PointMoveTest, TheBoxIndexFollowsTheMovedMembersThroughUndoAndRedo)
{
    struct Case {
        const char* name;
        std::vector<int32_t> selected;
        tagDVT2D pick, destination;
    };
    // The arc's destination (70, 50) lies straight left of the centre, so its start goes from
    // (120, 50) to (80, 50). The spline's (141, 15) is clicked, not typed, so y counts down from
    // the top and the vertex travels 75 mm up the sheet.
    const Case cases[] = {
        {"one line of two", {1}, {60, 59}, {90, 95}},
        {"two lines at a corner", {0, 1}, {59, 21}, {80, 40}},
        {"arc start round to the far side", {2}, {119, 51}, {70, 50}},
        {"polyline vertex", {3}, {40, 79}, {45, 95}},
        {"spline vertex", {4}, {140, 89}, {141, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        // The order of these calls gives the indices 0 to 5 that the cases select by. The last
        // line, index 5, is in no case's selection and stands for the members that must keep their
        // places.
        AddLine({20, 20}, {60, 20});
        AddLine({60, 20}, {60, 60});
        AddArc({100, 50}, 20, {120, 50}, {100, 30}, 1);
        AddPolyline({{20, 70}, {40, 80}, {60, 70}});
        AddCurve({{120, 80}, {140, 90}, {160, 80}, {180, 85}});
        AddLine({150, 10}, {190, 40});
        // Checked before the move too, so that a failure afterwards can be laid to the move and
        // not to the way the scene was built.
        ExpectIndexFindsWhatBoxesTouch(Root(), "before");
        Select(c.selected);
        auto& op = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE);
        Run({Click(c.pick.x, c.pick.y)});
        ASSERT_EQ(op.GetStep(), 1);
        Run({Click(c.destination.x, c.destination.y)});
        ASSERT_EQ(op.GetStep(), 0);
        // The check below walks through undo and redo, so there has to be a record to take back
        // first.
        ASSERT_NE(Undo().Current(), nullptr);
        ExpectIndexFollowsThroughUndoAndRedo(Root(), Undo(), "moved");
    }
}

TEST_F(PointMoveTest, OnElementLandsOnTheNearestPointOfTheElementUnderTheCursor)
{
    AddLine({20, 20}, {60, 20});
    AddArc({100, 50}, 20, {120, 50}, {100, 30}, 1);
    auto& op = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE_ENT);
    Run({Click(58, 21)});
    ASSERT_EQ(op.GetStep(), 1);
    // Away from every element: refused, still waiting.
    const int32_t records = Undo().RecordCount();
    // A refused click must neither end the step nor leave an undo record; the count is compared
    // with the one read just before it.
    Run({Click(150, 90)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Undo().RecordCount(), records);
    // Near the arc's end: on its circle, on the ray from the centre through
    // the cursor.
    const tagDVT2D p{99.5, 30.5};
    // p is on half millimetres, so it maps to the whole client pixel (199, 111). It lies d ≈ 19.51
    // from the centre, just inside the circle, and is pushed out along its ray to about (99.49,
    // 30.01).
    const double d = std::hypot(p.x - 100, p.y - 50);
    Run({Click(p.x, p.y)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_NEAR_POINT(At<CKRVLine>(0).end, 100 + 20 * (p.x - 100) / d, 50 + 20 * (p.y - 50) / d);
    // The arc's own end is at x = 100, so this tells the nearest point of the circle from a jump
    // to that end.
    EXPECT_LT(At<CKRVLine>(0).end.x, 100.0);
}

// Both destinations would leave nothing to draw: a line of zero length, or an arc whose start
// falls on its end (100, 30). The operation must keep waiting at step 1 with the drawing
// untouched.
TEST_F(PointMoveTest, MovesWithoutLengthOrSweepAreRefused)
{
    struct Case {
        const char* name;
        int kind;
        tagDVT2D pick, destination;
    };
    const Case cases[] = {
        {"a line onto its kept end", 1, {58, 21}, {20, 20}},
        // The ray from the centre through (100, 10) holds the arc's end.
        {"an arc start towards its end", 2, {119, 51}, {100, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        if (c.kind == 1)
            AddLine({20, 20}, {60, 20});
        else
            AddArc({100, 50}, 20, {120, 50}, {100, 30}, 1);
        const std::string before = SavedBytesUnselected();
        auto& op = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE);
        Run({Click(c.pick.x, c.pick.y), Click(c.destination.x, c.destination.y)});
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(Undo().RecordCount(), 0);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both byte strings in full on a
        // failure.
        EXPECT_TRUE(SavedBytesUnselected() == before);
        // The right button gives up the move.
        Run(RightClick(100, 90));
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_TRUE(op.Targets().empty());
    }
    // Nothing under a click on empty paper.
    auto& op = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE);
    Run({Click(150, 90)});
    EXPECT_EQ(op.GetStep(), 0);
}

TEST_F(PointMoveTest, TheFirstKindSelectedDecides)
{
    AddLine({20, 20}, {60, 20});
    AddArc({100, 50}, 20, {120, 50}, {100, 30}, 1);
    Select({0, 1});
    auto& op = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE);
    // The click is about 66 mm from the line's end (60, 20) and 103 mm from its start, so the
    // distance to a line already selected does not matter; it merely decides between the two ends.
    Run({Click(118, 52)}); // near the arc, but the line came first
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.TargetKind(), 1);
    // The arc has to leave the selection in both places that record it, its own flag and the
    // document's count for its type, which is indexed by type minus one.
    EXPECT_FALSE(Root().At(1)->IsSelected());
    EXPECT_EQ(Doc().selection.perType[kTypeArc - 1], 0);
    Run({Click(70, 30)});
    // The line's end (60, 20) was its end nearest the click.
    EXPECT_NEAR_POINT(At<CKRVLine>(0).start, 20, 20);
    EXPECT_NEAR_POINT(At<CKRVLine>(0).end, 70, 30);
    EXPECT_NEAR_POINT(At<CKRVArc>(1).start, 120, 50);
}

TEST_F(PointMoveTest, SplinesMoveOnlyToAFreePoint)
{
    AddCurve({{120, 80}, {140, 90}, {160, 80}, {180, 85}});
    auto& on = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE_ENT);
    // The refusal happens at the first click, not at the destination, and must not leave the
    // spline selected. The free move then takes it with the very same click, which shows that the
    // click does hit it.
    Run({Click(140, 89)});
    EXPECT_EQ(on.GetStep(), 0);
    EXPECT_EQ(SelectedCount(), 0);
    auto& free = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE);
    Run({Click(140, 89)});
    EXPECT_EQ(free.GetStep(), 1);
    EXPECT_EQ(free.TargetKind(), 10);
}

TEST_F(PointMoveTest, CtrlGivesSeveralLinesTheSteppedCandidateNearestTheCursor)
{
    // Starts (20, 20) and (50, 20); the cursor 10 right and 9 down of the
    // first start is stepped onto 45° about it, √181 away.
    AddLine({20, 20}, {35, 35});
    AddLine({50, 20}, {35, 35});
    Select({0, 1});
    auto& op = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE);
    Run({Click(35, 34)});
    ASSERT_EQ(op.GetStep(), 1);
    // Stepped about (50, 20), the cursor would give about (34.49, 35.51), nearly 8 mm off. The
    // candidate about (20, 20), near (29.51, 29.51), is 0.7 mm off and wins, and both lines get
    // it, so they still meet.
    Run({Click(30, 29, MK_CONTROL)});
    EXPECT_EQ(op.GetStep(), 0);
    const double d = std::sqrt(90.5);
    EXPECT_NEAR_POINT(At<CKRVLine>(0).end, 20 + d, 20 + d);
    EXPECT_NEAR_POINT(At<CKRVLine>(1).end, 20 + d, 20 + d);
    EXPECT_NEAR_POINT(At<CKRVLine>(1).start, 50, 20);
}

TEST_F(PointMoveTest, APolylineBandShowsTheSegmentsMeetingAtTheVertex)
{
    struct Case {
        const char* name;
        bool open;
        tagDVT2D pick;
        std::vector<tagDVT2D> neighbours; // each drawn to the cursor
    };
    // The order counts, as the band is compared entry by entry: the neighbour before the vertex,
    // then the one after it. In the closed polyline the last vertex (60, 70) comes before the
    // first; in the open one nothing does.
    const Case cases[] = {
        {"inner vertex", true, {40, 79}, {{20, 70}, {60, 70}}},
        {"first vertex of an open polyline", true, {21, 70}, {{40, 80}}},
        {"first vertex of a closed polyline", false, {21, 70}, {{60, 70}, {40, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        AddPolyline({{20, 70}, {40, 80}, {60, 70}}, c.open);
        auto& op = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE);
        // Before a vertex is taken there is nothing to stretch, so the band must be empty.
        EXPECT_TRUE(Band(op).empty());
        Run({Click(c.pick.x, c.pick.y), Move(100, 40)});
        ASSERT_EQ(op.GetStep(), 1);
        const std::vector<DcRecord> band = Band(op);
        ASSERT_EQ(band.size(), c.neighbours.size());
        for (size_t i = 0; i < band.size(); ++i) {
            EXPECT_EQ(band[i].kind, DcRecord::Kind::Line);
            // With this raster operation, drawing the same line a second time restores the pixels,
            // so a band can be wiped without repainting the view.
            EXPECT_EQ(band[i].rop2, Rop2::NotXorPen);
            ASSERT_EQ(band[i].points.size(), 2u);
            EXPECT_EQ(band[i].points[0], Bench().Client(Mm(c.neighbours[i].x, c.neighbours[i].y)));
            EXPECT_EQ(band[i].points[1], Bench().Client(Mm(100, 40)));
        }
        // Never onto paper.
        EXPECT_TRUE(Band(op, Technology::RasterPrinter).empty());
    }
}

TEST_F(PointMoveTest, AGroupMemberMovesAndTheGroupStaysWhole)
{
    AddLine({20, 20}, {60, 20});
    AddArc({100, 50}, 20, {120, 50}, {100, 30}, 1);
    AddPolyline({{20, 70}, {40, 80}, {60, 70}});
    Group({0, 1, 2});
    // The group bits are read after grouping and compared member by member at the end. The mask
    // leaves out the other status bits, which the move may change, such as those for the
    // selection.
    std::vector<uint32_t> groupBits;
    for (int32_t i = 0; i < 3; ++i)
        groupBits.push_back(Root().At(i)->GetStatus() & (kStatusGroupHead | kStatusGroupMember));
    const std::string before = SavedBytesUnselected();
    auto& op = Start<VCKOpModPntMove>(ID_MODIFY_POINT_MOVE);
    Run({Click(58, 21)}); // the click takes the whole group
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.TargetKind(), 1);
    Run({Click(70, 50)});
    ASSERT_EQ(Root().Count(), 3);
    // Although the click selects all three members, the line alone changes; the arc and the
    // polyline are checked to be as they were.
    EXPECT_NEAR_POINT(At<CKRVLine>(0).end, 70, 50);
    EXPECT_NEAR_POINT(At<CKRVArc>(1).start, 120, 50);
    EXPECT_EQ(At<CKRVPolyLine>(2).VertexCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Root().At(i)->GetStatus() & (kStatusGroupHead | kStatusGroupMember),
                  groupBits[static_cast<size_t>(i)]);
    ExpectOneUndoStep(26, before);
}

} // namespace
