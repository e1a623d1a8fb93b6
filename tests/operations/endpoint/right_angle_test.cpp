// The right-angle end-point move through the view: two lines squared to a
// common corner or a polyline vertex moved between its neighbours, against
// hand-computed corners (sheet y down).
#include "operations/endpoint/op_mod_pnt_move90.h"
#include "resources/command_ids.h"
#include "tests/operations/endpoint/endpoint_fixture.h"
#include "tests/support/box_index_check.h"

namespace {

class RightAngleTest : public EndpointTest {
protected:
    VCKOpModPntMove90& Start90() { return Start<VCKOpModPntMove90>(ID_MODIFY_POINT_MOVE_RANG); }
};

TEST_F(RightAngleTest, TwoObliqueLinesMeetAtTheCornerOnTheSideOfTheLastClick)
{
    // The third click (55, 55) lies near (50, 40) and (60, 70): the lines
    // keep (20, 20) and (80, 30), so the corners are A = (20, 30) and
    // B = (80, 20).
    struct Case {
        const char* name;
        tagDVT2D side;
        Ends first, second;
    };
    const Case cases[] = {
        {"B: the first horizontal", {78, 22}, {{20, 20}, {80, 20}}, {{80, 30}, {80, 20}}},
        {"A: the first vertical", {22, 29}, {{20, 20}, {20, 30}}, {{80, 30}, {20, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)Doc().ClearSelection(0);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Undo().Clear();
        AddLine({20, 20}, {50, 40});
        AddLine({80, 30}, {60, 70});
        AddCircle({150, 50}, 10);
        const std::string before = SavedBytesUnselected();
        auto& op = Start90();
        EXPECT_EQ(op.GetTitle(), u"端点移動-直角点");
        EXPECT_EQ(op.GetKeyInPrompt(), u"直線１を指定");
        EXPECT_EQ(op.GetStatusPrompt(), u"直線(ポリライン)１を指定してください。");
        Run({Click(35, 30)});
        ASSERT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.GetKeyInPrompt(), u"直線２を指定");
        // Nothing, the first line again and a circle are ignored.
        Run({Click(120, 90), Click(35, 30), Click(140, 50)});
        ASSERT_EQ(op.GetStep(), 1);
        Run({Click(70, 50)});
        ASSERT_EQ(op.GetStep(), 2);
        EXPECT_EQ(op.GetKeyInPrompt(), u"直角点を指示");
        EXPECT_EQ(SelectedCount(), 2);
        // Back: the second line leaves the selection; picked again.
        Run(RightClick(100, 90));
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_FALSE(Root().At(1)->IsSelected());
        EXPECT_TRUE(Band(op).empty()) << "nothing to show before the kept ends";
        Run({Click(70, 50), Click(55, 55)});
        ASSERT_EQ(op.GetStep(), 3);
        EXPECT_FALSE(Band(op).empty());
        EXPECT_TRUE(Band(op, Technology::RasterPrinter).empty());
        EXPECT_EQ(op.GetKeyInPrompt(), u"方向を指示");
        EXPECT_EQ(op.GetStatusPrompt(), u"方向を指示してください。");
        // The band follows the cursor's side.
        Run({Move(c.side.x, c.side.y)});
        EXPECT_NEAR_POINT(op.Corner(), c.first.end.x, c.first.end.y);
        Run({Click(c.side.x, c.side.y)});
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(SelectedCount(), 0);
        EXPECT_NEAR_POINT(At<CKRVLine>(0).start, c.first.start.x, c.first.start.y);
        EXPECT_NEAR_POINT(At<CKRVLine>(0).end, c.first.end.x, c.first.end.y);
        EXPECT_NEAR_POINT(At<CKRVLine>(1).start, c.second.start.x, c.second.start.y);
        EXPECT_NEAR_POINT(At<CKRVLine>(1).end, c.second.end.x, c.second.end.y);
        ExpectOneUndoStep(34, before);
    }
}

TEST_F(RightAngleTest, ACornerThatWouldLeaveALineWithoutLengthIsRefused)
{
    // Both kept ends at y = 20: the corners (20, 20) and (80, 20) are the
    // kept ends themselves.
    AddLine({20, 20}, {40, 50});
    AddLine({80, 20}, {60, 60});
    const std::string before = SavedBytesUnselected();
    auto& op = Start90();
    Run({Click(30, 35), Click(70, 40), Click(50, 55)});
    ASSERT_EQ(op.GetStep(), 3);
    for (tagDVT2D side : {tagDVT2D{22, 22}, tagDVT2D{78, 22}}) {
        Run({Click(side.x, side.y)});
        EXPECT_EQ(op.GetStep(), 3);
        EXPECT_EQ(Undo().RecordCount(), 0);
        EXPECT_TRUE(SavedBytesUnselected() == before);
    }
    EXPECT_EQ(SelectedCount(), 2);
    Run(RightClick(100, 90));
    EXPECT_EQ(op.GetStep(), 2);
}

// The move names the members it changes, so that the box index moves
// their places alone: among other members, what each window finds after
// the move, its undo and its redo is what the boxes touch.
TEST_F(RightAngleTest, TheBoxIndexFollowsTheMovedMembersThroughUndoAndRedo)
{
    struct Case {
        const char* name;
        std::vector<BenchRow> clicks;
    };
    const Case cases[] = {
        {"two lines", {Click(35, 30), Click(70, 50), Click(55, 55), Click(78, 22)}},
        // The vertex goes inside the box of its neighbours: the box shrinks.
        {"a polyline vertex", {Click(115, 40), Click(130, 31), Click(105, 85)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        AddLine({20, 20}, {50, 40});
        AddLine({80, 30}, {60, 70});
        AddCircle({150, 30}, 10);
        AddPolyline({{100, 50}, {130, 30}, {160, 90}});
        AddLine({10, 90}, {40, 95});
        ExpectIndexFindsWhatBoxesTouch(Root(), "before");
        auto& op = Start90();
        Run(c.clicks);
        ASSERT_EQ(op.GetStep(), 0);
        ASSERT_NE(Undo().Current(), nullptr);
        ExpectIndexFollowsThroughUndoAndRedo(Root(), Undo(), "moved");
    }
}

TEST_F(RightAngleTest, APolylineVertexMovesBetweenItsNeighbours)
{
    struct Case {
        const char* name;
        std::vector<tagDVT2D> vertices;
        bool open;
        tagDVT2D polylinePick, vertexPick, side;
        int32_t vertex;
        tagDVT2D corner;
    };
    const Case cases[] = {
        // Neighbours (20, 50) and (80, 90): A = (20, 90), B = (80, 50).
        {"inner vertex, A",
         {{20, 50}, {50, 60}, {80, 90}},
         true,
         {35, 55},
         {50, 61},
         {25, 85},
         1,
         {20, 90}},
        {"inner vertex, B",
         {{20, 50}, {50, 60}, {80, 90}},
         true,
         {35, 55},
         {50, 61},
         {75, 55},
         1,
         {80, 50}},
        // Vertex 0 of the closed triangle: the last vertex (50, 50) comes
        // before it, (60, 30) after: A = (50, 30).
        {"first vertex of a closed polyline",
         {{30, 20}, {60, 30}, {50, 50}},
         false,
         {45, 25},
         {31, 21},
         {52, 31},
         0,
         {50, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)Doc().ClearSelection(0);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Undo().Clear();
        AddPolyline(c.vertices, c.open);
        const std::string before = SavedBytesUnselected();
        auto& op = Start90();
        Run({Click(c.polylinePick.x, c.polylinePick.y)});
        ASSERT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.TargetKind(), 6);
        EXPECT_EQ(op.GetKeyInPrompt(), u"頂点を指定");
        EXPECT_EQ(op.GetStatusPrompt(), u"ポリラインの頂点を指定してください。");
        Run({Click(c.vertexPick.x, c.vertexPick.y)});
        ASSERT_EQ(op.GetStep(), 2);
        EXPECT_EQ(op.GetKeyInPrompt(), u"方向を指示");
        // The band: both neighbours to the corner on the cursor's side.
        Run({Move(c.side.x, c.side.y)});
        const size_t n = c.vertices.size();
        const tagDVT2D prev = c.vertices[(size_t(c.vertex) + n - 1) % n];
        const tagDVT2D next = c.vertices[(size_t(c.vertex) + 1) % n];
        const std::vector<DcRecord> band = Band(op);
        ASSERT_EQ(band.size(), 2u);
        EXPECT_EQ(band[0].points.front(), Bench().Client(Mm(prev.x, prev.y)));
        EXPECT_EQ(band[1].points.front(), Bench().Client(Mm(next.x, next.y)));
        for (const DcRecord& r : band)
            EXPECT_EQ(r.points.back(), Bench().Client(Mm(c.corner.x, c.corner.y)));
        Run({Click(c.side.x, c.side.y)});
        EXPECT_EQ(op.GetStep(), 0);
        const auto& poly = At<CKRVPolyLine>(0);
        ASSERT_EQ(poly.vertices.size(), c.vertices.size());
        for (size_t i = 0; i < c.vertices.size(); ++i) {
            const tagDVT2D want = int32_t(i) == c.vertex ? c.corner : c.vertices[i];
            EXPECT_NEAR_POINT(poly.vertices[i], want.x, want.y);
        }
        ExpectOneUndoStep(26, before);
    }
}

TEST_F(RightAngleTest, TheEndsOfAnOpenPolylineCannotBePicked)
{
    AddPolyline({{20, 50}, {50, 60}, {80, 90}});
    auto& op = Start90();
    Run({Click(35, 55)});
    ASSERT_EQ(op.GetStep(), 1);
    Run({Click(21, 51), Click(79, 89)});
    EXPECT_EQ(op.GetStep(), 1);
    // Typed points are clicks too: y counts up from the bottom edge (100).
    Run({Typed(u"50,40")});
    EXPECT_EQ(op.GetStep(), 2);
    // A step back from the corner returns to the vertex.
    Run(RightClick(100, 90));
    EXPECT_EQ(op.GetStep(), 1);
    Run(RightClick(100, 90));
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(SelectedCount(), 0);
}

TEST_F(RightAngleTest, ASelectionMadeBeforeTheCommandIsCleared)
{
    AddLine({20, 20}, {50, 40});
    AddLine({80, 30}, {60, 70});
    Select({0, 1});
    ASSERT_EQ(Bench().Manager().CreateOperation(ID_MODIFY_POINT_MOVE_RANG, 0), 1);
    EXPECT_EQ(SelectedCount(), 0);
    EXPECT_TRUE(Doc().selection.indices.empty());
}

TEST_F(RightAngleTest, TheOtherMembersOfAGroupStay)
{
    AddLine({20, 20}, {50, 40});
    AddCircle({150, 50}, 10);
    AddLine({80, 30}, {60, 70});
    Group({0, 1}); // the group goes last: the second line, then line, circle
    ASSERT_EQ(Root().At(1)->GetType(), kTypeLine);
    const std::string before = SavedBytesUnselected();
    auto& op = Start90();
    // The click takes the group; its first member is the line.
    Run({Click(35, 30)});
    ASSERT_EQ(op.GetStep(), 1);
    ASSERT_EQ(op.Targets(), std::vector<int32_t>{1});
    Run({Click(70, 50), Click(55, 55), Click(78, 22)});
    EXPECT_EQ(op.GetStep(), 0);
    ASSERT_EQ(Root().Count(), 3);
    EXPECT_NEAR_POINT(At<CKRVLine>(1).start, 20, 20);
    EXPECT_NEAR_POINT(At<CKRVLine>(1).end, 80, 20);
    EXPECT_NEAR_POINT(At<CKRVLine>(0).start, 80, 30);
    EXPECT_NEAR_POINT(At<CKRVLine>(0).end, 80, 20);
    EXPECT_NEAR_POINT(At<CKRVCircle>(2).centre, 150, 50);
    EXPECT_EQ(At<CKRVCircle>(2).radius, 10);
    EXPECT_NE(Root().At(2)->GetStatus() & kStatusGroupMember, 0u);
    EXPECT_NE(Root().At(1)->GetStatus() & kStatusGroupHead, 0u);
    ExpectOneUndoStep(34, before);
}

} // namespace
