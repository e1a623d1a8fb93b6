// Vertex editing of a polyline on the operation bench: drags, the
// right-button menu's commands and double clicks against vertex lists
// worked out by hand; the split into two pieces in the polyline's place;
// every change one undo step that gives the saved drawing back byte for
// byte; the group the polyline belongs to never loses a member.
#include "operations/polyline/op_edit_polyline.h"

#include "entities/draw/draw_context.h"
#include "platform/recording_dc.h"
#include "tests/operations/polyline/polyline_fixture.h"
#include "tests/support/box_index_check.h"

namespace {

using PolyEditTest = PolylineTest;

const std::vector<Pt> kOpen = {{10, 10}, {50, 10}, {50, 40}, {90, 40}};
const std::vector<Pt> kSquare = {{10, 10}, {50, 10}, {50, 50}, {10, 50}};

} // namespace

TEST_F(PolyEditTest, AClickChoosesAndADragMovesTheNearestVertex)
{
    BuildGroupDrawing(kOpen, 1);
    auto& op = Start<VCKOpEditPolyLine>(ID_MODIFY_POLYLINE);
    EXPECT_EQ(op.GetStatusPrompt(), u"ポリラインを選択してください。");
    Input({Click(30, 10)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.PolylineIndex(), 2);
    EXPECT_TRUE(Root().At(2)->IsSelected());
    EXPECT_EQ(Undo().RecordCount(), 0) << "choosing changes nothing";

    ExpectUndoRedo([&] { Input({DragFrom({50, 10}, {60, 20})}); });
    EXPECT_EQ(VerticesOf(PolylineAt(2)), (std::vector<Pt>{{10, 10}, {60, 20}, {50, 40}, {90, 40}}));
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Doc().IsModified(), 1);
    ExpectOtherEntitiesKept();

    // Released where it was pressed: no record, nothing marked.
    Doc().SetModifiedFlag(0);
    const int32_t records = Undo().RecordCount();
    Input({Click(90, 40)});
    EXPECT_EQ(Undo().RecordCount(), records);
    EXPECT_EQ(Doc().IsModified(), 0);
    EXPECT_EQ(VerticesOf(PolylineAt(2)), (std::vector<Pt>{{10, 10}, {60, 20}, {50, 40}, {90, 40}}));
}

// The edit names the polyline, so that the box index moves its place
// alone: what each window finds after the drag, its undo and its redo is
// what the boxes touch.
TEST_F(PolyEditTest, TheBoxIndexFollowsTheDraggedVertexThroughUndoAndRedo)
{
    BuildGroupDrawing(kOpen, 1);
    ExpectIndexFindsWhatBoxesTouch(Root(), "before");
    auto& op = Start<VCKOpEditPolyLine>(ID_MODIFY_POLYLINE);
    Input({Click(30, 10)});
    ASSERT_EQ(op.PolylineIndex(), 2);
    Input({DragFrom({90, 40}, {120, 95})});
    ASSERT_EQ(Undo().RecordCount(), 1);
    ExpectIndexFollowsThroughUndoAndRedo(Root(), Undo(), "dragged");
}

// The right button on the chosen polyline opens the operation's menu; its
// commands act at the point where the button was pressed.
TEST_F(PolyEditTest, MenuCommandsEditTheVertices)
{
    struct Case {
        const char* what;
        std::vector<Pt> points;
        int32_t open;
        Pt at;
        uint32_t command;
        std::vector<Pt> expected;
        int32_t expectedOpen;
    };
    const Case cases[] = {
        {"add on the first segment",
         kOpen,
         1,
         {30, 10},
         VCKOpEditPolyLine::kVertexAdd,
         {{10, 10}, {30, 10}, {50, 10}, {50, 40}, {90, 40}},
         1},
        {"add equally near two segments: the first",
         kOpen,
         1,
         {45, 15},
         VCKOpEditPolyLine::kVertexAdd,
         {{10, 10}, {45, 15}, {50, 10}, {50, 40}, {90, 40}},
         1},
        {"add near the closing segment: after the last",
         kSquare,
         0,
         {10, 30},
         VCKOpEditPolyLine::kVertexAdd,
         {{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 30}},
         0},
        {"delete the nearest",
         kOpen,
         1,
         {50, 12},
         VCKOpEditPolyLine::kVertexDelete,
         {{10, 10}, {50, 40}, {90, 40}},
         1},
        {"open a closed one", kSquare, 0, {30, 10}, VCKOpEditPolyLine::kOpen, kSquare, 1},
        {"close an open one", kOpen, 1, {30, 10}, VCKOpEditPolyLine::kClose, kOpen, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolylineScene s;
        s.BuildGroupDrawing(c.points, c.open);
        auto& op = s.Start<VCKOpEditPolyLine>(ID_MODIFY_POLYLINE);
        s.Input({Click(30, 10)});
        ASSERT_EQ(op.GetStep(), 1);
        // The menu's check marks follow the open flag.
        const auto openMark = s.Bench().Manager().UpdateCommand(VCKOpEditPolyLine::kOpen);
        const auto closeMark = s.Bench().Manager().UpdateCommand(VCKOpEditPolyLine::kClose);
        ASSERT_TRUE(openMark && closeMark);
        EXPECT_TRUE(openMark->enabled && closeMark->enabled);
        EXPECT_EQ(openMark->checked, c.open == 1);
        EXPECT_EQ(closeMark->checked, c.open == 0);

        s.Input({RightClick(c.at.x, c.at.y)});
        ASSERT_EQ(s.Bench().Window().contextMenus.size(), 1u);
        EXPECT_EQ(s.Bench().Window().contextMenus[0].menu, VCKOpEditPolyLine::kEditMenu);
        s.ExpectUndoRedo([&] { EXPECT_TRUE(s.Doc().OnCmdMsg(c.command)); });
        EXPECT_EQ(VerticesOf(s.PolylineAt(2)), c.expected);
        EXPECT_EQ(s.PolylineAt(2).open, c.expectedOpen);
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(s.Doc().IsModified(), 1);
        s.ExpectOtherEntitiesKept();
    }
}

TEST_F(PolyEditTest, AVertexMovedFromTheMenuFollowsTheMouseToTheNextClick)
{
    BuildGroupDrawing(kOpen, 1);
    auto& op = Start<VCKOpEditPolyLine>(ID_MODIFY_POLYLINE);
    Input({Click(30, 10), RightClick(50, 38)});
    ASSERT_TRUE(Doc().OnCmdMsg(VCKOpEditPolyLine::kVertexMove));
    EXPECT_EQ(op.GetStep(), 3);
    EXPECT_EQ(op.VertexIndex(), 2);
    EXPECT_EQ(Undo().RecordCount(), 0);
    ExpectUndoRedo([&] {
        Input({{.input = BenchInput::Move, .at = Mm(70, 30)},
               {.input = BenchInput::LeftDown, .at = Mm(70, 30)},
               {.input = BenchInput::LeftUp, .at = Mm(70, 30)}});
    });
    EXPECT_EQ(VerticesOf(PolylineAt(2)), (std::vector<Pt>{{10, 10}, {50, 10}, {70, 30}, {90, 40}}));
    EXPECT_EQ(op.GetStep(), 1);
}

// The double click that chooses a polyline deletes nothing; one
// double-click time later a double click deletes the nearest vertex.
TEST_F(PolyEditTest, DoubleClickDeletesOnlyOnceThePolylineWasChosen)
{
    BuildGroupDrawing(kOpen, 1);
    auto& op = Start<VCKOpEditPolyLine>(ID_MODIFY_POLYLINE);
    Input({DoubleClick(50, 40)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(VerticesOf(PolylineAt(2)), kOpen);
    EXPECT_EQ(Undo().RecordCount(), 0);
    Input({DoubleClick(50, 40)});
    EXPECT_EQ(VerticesOf(PolylineAt(2)), kOpen) << "still within the double-click time";

    WaitForDoubleClickTime();
    EXPECT_EQ(DoubleClickPermission(), 1);
    ExpectUndoRedo([&] { Input({DoubleClick(50, 40)}); });
    EXPECT_EQ(VerticesOf(PolylineAt(2)), (std::vector<Pt>{{10, 10}, {50, 10}, {90, 40}}));
    ExpectOtherEntitiesKept();

    // A click that finds no polyline withdraws the permission.
    Input({Click(170, 90)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(DoubleClickPermission(), 0);
}

// Nothing can be deleted from a polyline of two vertices: no undo record
// and no modified mark, by the double click or by the menu.
TEST_F(PolyEditTest, DeletingFromTwoVerticesRecordsNothing)
{
    const std::vector<Pt> two = {{10, 10}, {50, 10}};
    BuildGroupDrawing(two, 1);
    auto& op = Start<VCKOpEditPolyLine>(ID_MODIFY_POLYLINE);
    Input({Click(30, 10)});
    WaitForDoubleClickTime();
    Input({DoubleClick(10, 10)});
    EXPECT_EQ(op.GetStep(), 1);
    Input({RightClick(50, 10)});
    EXPECT_TRUE(Doc().OnCmdMsg(VCKOpEditPolyLine::kVertexDelete));
    EXPECT_EQ(VerticesOf(PolylineAt(2)), two);
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_EQ(Doc().IsModified(), 0);
}

TEST_F(PolyEditTest, SplitGivesTwoPiecesInThePolylinesPlace)
{
    struct Case {
        const char* what;
        std::vector<Pt> points;
        int32_t open;
        Pt at;
        std::vector<Pt> first, second;
    };
    const Case cases[] = {
        {"closed A-B-C-D at C",
         kSquare,
         0,
         {50, 48},
         {{10, 10}, {50, 10}, {50, 50}},
         {{50, 50}, {10, 50}, {10, 10}}},
        {"open at its second vertex",
         kOpen,
         1,
         {50, 12},
         {{10, 10}, {50, 10}},
         {{50, 10}, {50, 40}, {90, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolylineScene s;
        s.BuildGroupDrawing(c.points, c.open);
        CKRVPolyLine& original = const_cast<CKRVPolyLine&>(s.PolylineAt(2));
        original.heightValue = 25000;
        original.heightFlag = 1;
        original.layer = 1;
        original.pen = 6;
        std::vector<EntityId> order = s.Order();
        auto& op = s.Start<VCKOpEditPolyLine>(ID_MODIFY_POLYLINE);
        s.Input({Click(30, 10), RightClick(c.at.x, c.at.y)});
        s.ExpectUndoRedo([&] {
            EXPECT_TRUE(s.Doc().OnCmdMsg(VCKOpEditPolyLine::kSplit));
            // The second piece is chosen, marked and the only one selected.
            EXPECT_EQ(op.GetStep(), 1);
            EXPECT_EQ(op.PolylineIndex(), 5);
            EXPECT_EQ(s.Doc().selection.indices, std::vector<uint32_t>{5});
            EXPECT_TRUE(s.Root().At(5)->IsSelected());
            EXPECT_FALSE(s.Root().At(4)->IsSelected());
        });
        EXPECT_TRUE(s.Ui().messages().empty());
        ASSERT_EQ(s.Root().Count(), 6);
        s.ExpectOtherEntitiesKept();
        const CKRVPolyLine& first = s.PolylineAt(4);
        const CKRVPolyLine& second = s.PolylineAt(5);
        EXPECT_EQ(VerticesOf(first), c.first);
        EXPECT_EQ(VerticesOf(second), c.second);
        for (const CKRVPolyLine* piece : {&first, &second}) {
            EXPECT_EQ(piece->open, 1);
            EXPECT_EQ(piece->layer, 1);
            EXPECT_EQ(piece->pen, 6);
            EXPECT_EQ(piece->lineType, 2);
            EXPECT_EQ(piece->widthClass, 3);
            EXPECT_EQ(piece->width, 0.35);
            EXPECT_EQ(piece->heightValue, 25000);
            EXPECT_EQ(piece->heightFlag, 1);
        }
        // The pieces stand where the polyline stood in the drawing order.
        order.erase(order.begin() + 2);
        order.insert(order.begin() + 2, {first.id, second.id});
        EXPECT_EQ(s.Order(), order);
        EXPECT_EQ(s.Doc().IsModified(), 1);
    }
}

TEST_F(PolyEditTest, SplitAtAnEndShowsWhyAndChangesNothing)
{
    struct Case {
        std::vector<Pt> points;
        int32_t open;
        Pt at;
        const char16_t* message;
    };
    const Case cases[] = {
        {kOpen, 1, {12, 10}, u"始点での分割は出来ません"},
        {kOpen, 1, {88, 40}, u"終点での分割は出来ません"},
        {kSquare, 0, {12, 10}, u"始点での分割は出来ません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        PolylineScene s;
        s.BuildGroupDrawing(c.points, c.open);
        s.Start<VCKOpEditPolyLine>(ID_MODIFY_POLYLINE);
        s.Input({Click(30, 10), RightClick(c.at.x, c.at.y)});
        const std::vector<uint8_t> before = s.SavedBytes();
        EXPECT_TRUE(s.Doc().OnCmdMsg(VCKOpEditPolyLine::kSplit));
        ASSERT_EQ(s.Ui().messages().size(), 1u);
        EXPECT_EQ(s.Ui().messages()[0].text, c.message);
        EXPECT_EQ(s.Ui().messages()[0].icon, MessageIcon::Warning);
        s.ExpectSameBytes(s.SavedBytes(), before);
        EXPECT_EQ(s.Undo().RecordCount(), 0);
        EXPECT_EQ(s.Doc().IsModified(), 0);
    }
}

// The right button away from the chosen polyline steps back; at step 0 the
// operation declines it and the manager opens the view's menu.
TEST_F(PolyEditTest, RightButtonStepsBackOrLeavesTheMenuToTheManager)
{
    BuildGroupDrawing(kOpen, 1);
    auto& op = Start<VCKOpEditPolyLine>(ID_MODIFY_POLYLINE);
    Input({Click(30, 10), RightClick(170, 90)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_TRUE(Doc().selection.indices.empty());
    EXPECT_TRUE(Bench().Window().contextMenus.empty());
    Input({RightClick(30, 10)});
    ASSERT_EQ(Bench().Window().contextMenus.size(), 1u);
    EXPECT_EQ(Bench().Window().contextMenus[0].menu, 104);

    // A typed point chooses the polyline nearest to it (y counts up from
    // the sheet's lower edge, 100 mm below its top).
    Input({Typed(u"30,90")});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.PolylineIndex(), 2);
    // A drag steps back to the chosen polyline on the right button.
    Input({{.input = BenchInput::LeftDown, .at = Mm(50, 10)}});
    EXPECT_EQ(op.GetStep(), 2);
    Input({RightClick(120, 90)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Undo().RecordCount(), 0);
}

// While a vertex is dragged: an X of four 3-pixel strokes in copy mode at
// every vertex, and the rubber band from the mouse to the dragged vertex's
// neighbours (the closing neighbour too on a closed polyline).
TEST_F(PolyEditTest, TheFeedbackMarksTheVerticesAndBandsTheNeighbours)
{
    struct Case {
        const char* what;
        std::vector<Pt> points;
        int32_t open;
        Pt pressed;
        std::vector<Pt> neighbours;
    };
    const Case cases[] = {
        {"open, first vertex", kOpen, 1, {10, 10}, {{50, 10}}},
        {"open, last vertex", kOpen, 1, {90, 40}, {{50, 40}}},
        {"open, inner vertex", kOpen, 1, {50, 40}, {{50, 10}, {90, 40}}},
        {"closed, first vertex", kSquare, 0, {10, 10}, {{10, 50}, {50, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolylineScene s;
        s.BuildGroupDrawing(c.points, c.open);
        auto& op = s.Start<VCKOpEditPolyLine>(ID_MODIFY_POLYLINE);
        s.Input({Click(30, 10),
                 {.input = BenchInput::LeftDown, .at = Mm(c.pressed.x, c.pressed.y)},
                 {.input = BenchInput::Move, .at = Mm(70, 70), .keys = MK_LEFT}});
        ASSERT_EQ(op.GetStep(), 2);

        RecordingDC dc;
        CKDrawContext ctx;
        (void)s.Bench().View().BuildDrawContext(dc, ctx);
        ctx.dc = &dc;
        (void)op.DrawFeedback(ctx);
        std::vector<std::pair<DcPoint, DcPoint>> marks, band;
        for (const DcRecord& r : dc.records()) {
            ASSERT_EQ(r.kind, DcRecord::Kind::Line);
            ASSERT_EQ(r.points.size(), 2u);
            (r.rop2 == Rop2::CopyPen ? marks : band).push_back({r.points[0], r.points[1]});
        }
        std::vector<std::pair<DcPoint, DcPoint>> expectedMarks, expectedBand;
        for (const Pt& v : c.points) {
            const DcPoint p = s.Bench().Client(Mm(v.x, v.y));
            for (const DcPoint d : {DcPoint{-3, -3}, DcPoint{3, -3}, DcPoint{3, 3}, DcPoint{-3, 3}})
                expectedMarks.push_back({p, {p.x + d.x, p.y + d.y}});
        }
        const DcPoint mouse = s.Bench().Client(Mm(70, 70));
        for (const Pt& n : c.neighbours)
            expectedBand.push_back({mouse, s.Bench().Client(Mm(n.x, n.y))});
        EXPECT_EQ(marks, expectedMarks);
        EXPECT_EQ(band, expectedBand);
    }
}
