// The end-point stretch through the view: elements lengthened or shortened
// to a boundary along themselves, horizontally or vertically, one by one or
// by a fence, against hand-computed ends (sheet y down).
#include <cmath>

#include "operations/endpoint/op_mod_pnt_move_stretch.h"
#include "resources/command_ids.h"
#include "tests/operations/endpoint/endpoint_fixture.h"

namespace {

class StretchTest : public EndpointTest {
protected:
    VCKOpModPntMoveStretch& StartStretch(uint32_t command)
    {
        return Start<VCKOpModPntMoveStretch>(command);
    }
};

TEST_F(StretchTest, TitlesAndPrompts)
{
    const std::pair<uint32_t, const char16_t*> titles[] = {
        {ID_MODIFY_POINT_MOVE_EXP, u"指示要素に伸縮"},
        {ID_MODIFY_POINT_MOVE_HORI, u"指示要素に水平"},
        {ID_MODIFY_POINT_MOVE_VERT, u"指示要素に垂直"},
    };
    AddLine({100, 10}, {100, 90});
    AddLine({20, 30}, {60, 30});
    for (const auto& [command, title] : titles) {
        auto& op = StartStretch(command);
        EXPECT_EQ(op.GetTitle(), title);
        EXPECT_EQ(op.GetStepPickKind(), 2);
        EXPECT_EQ(op.GetKeyInPrompt(), u"伸縮先要素を指定");
        EXPECT_EQ(op.GetStatusPrompt(), u"伸縮先要素を指定してください。");
        Run({Click(100, 50)});
        ASSERT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.GetKeyInPrompt(), u"伸縮要素を指定");
        EXPECT_EQ(op.GetStatusPrompt(), u"伸縮要素を指定してください。");
        EXPECT_TRUE(Root().At(0)->IsSelected());
        // Back: the boundary is forgotten.
        Run(RightClick(150, 90));
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(SelectedCount(), 0);
    }
}

TEST_F(StretchTest, LinesReachABoundaryLine)
{
    struct Case {
        const char* name;
        uint32_t command;
        Ends boundary, line;
        tagDVT2D pick;
        Ends after;
    };
    const Ends vertical{{100, 10}, {100, 90}};
    const Ends horizontal{{10, 80}, {190, 80}};
    const auto row = [](const char* name, uint32_t command, Ends boundary, Ends line, tagDVT2D pick,
                        Ends after) { return Case{name, command, boundary, line, pick, after}; };
    const Case cases[] = {
        // Slope 1/2: x = 100 is met at y = 30 + 80 / 2.
        row("lengthened along itself", ID_MODIFY_POINT_MOVE_EXP, vertical, {{20, 30}, {60, 50}},
            {58, 49}, {{20, 30}, {100, 70}}),
        row("shortened, the far end kept", ID_MODIFY_POINT_MOVE_EXP, vertical,
            {{80, 20}, {140, 50}}, {130, 45}, {{80, 20}, {100, 30}}),
        row("shortened from its start", ID_MODIFY_POINT_MOVE_EXP, vertical, {{140, 50}, {80, 20}},
            {130, 45}, {{100, 30}, {80, 20}}),
        row("horizontal through the kept end", ID_MODIFY_POINT_MOVE_HORI, vertical,
            {{20, 30}, {60, 50}}, {58, 49}, {{20, 30}, {100, 30}}),
        row("vertical through the kept end", ID_MODIFY_POINT_MOVE_VERT, horizontal,
            {{40, 20}, {60, 50}}, {59, 49}, {{40, 20}, {40, 80}}),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        AddLine(c.boundary.start, c.boundary.end);
        const int32_t index = AddLine(c.line.start, c.line.end);
        auto& op = StartStretch(c.command);
        const tagDVT2D mid{(c.boundary.start.x + c.boundary.end.x) / 2,
                           (c.boundary.start.y + c.boundary.end.y) / 2};
        Run({Click(mid.x, mid.y)});
        ASSERT_EQ(op.GetStep(), 1);
        const std::string before = SavedBytesUnselected();
        // One candidate: the click commits at once.
        Run({Click(c.pick.x, c.pick.y)});
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_NEAR_POINT(At<CKRVLine>(index).start, c.after.start.x, c.after.start.y);
        EXPECT_NEAR_POINT(At<CKRVLine>(index).end, c.after.end.x, c.after.end.y);
        // The boundary stays chosen and highlighted, the element not.
        EXPECT_EQ(op.BoundaryIndex(), 0);
        EXPECT_TRUE(Root().At(0)->IsSelected());
        EXPECT_FALSE(Root().At(index)->IsSelected());
        ExpectOneUndoStep(26, before);
    }
}

TEST_F(StretchTest, TheUserChoosesAmongSeveralCandidates)
{
    // The horizontal line y = 50 meets the circle about (100, 50) of radius
    // 20 at x = 80 and x = 120.
    struct Case {
        const char* name;
        tagDVT2D cursor;
        double x;
    };
    // The circle as the boundary, the line picked near its end: two
    // candidates to choose from.
    const auto atTheChoice = [&]() -> VCKOpModPntMoveStretch& {
        ClearDrawing();
        AddCircle({100, 50}, 20);
        AddLine({20, 50}, {60, 50});
        auto& op = StartStretch(ID_MODIFY_POINT_MOVE_EXP);
        Run({Click(100, 30), Click(58, 51)});
        return op;
    };
    const Case cases[] = {
        {"the near crossing", {78, 52}, 80},
        {"the far crossing", {125, 52}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& op = atTheChoice();
        ASSERT_EQ(op.GetStep(), 2);
        EXPECT_EQ(op.GetKeyInPrompt(), u"伸縮先点を指定");
        ASSERT_EQ(op.Candidates().size(), 2u);
        EXPECT_NEAR_POINT(op.BandPoint(), 80, 50); // nearest the pick
        Run({Move(c.cursor.x, c.cursor.y)});
        EXPECT_NEAR_POINT(op.BandPoint(), c.x, 50);
        Run({Click(c.cursor.x, c.cursor.y)});
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_NEAR_POINT(At<CKRVLine>(1).start, 20, 50);
        EXPECT_NEAR_POINT(At<CKRVLine>(1).end, c.x, 50);
    }

    // Back from the choice: the boundary stays, the element is let go.
    auto& op = atTheChoice();
    ASSERT_EQ(op.GetStep(), 2);
    Run(RightClick(150, 90));
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_TRUE(Root().At(0)->IsSelected());
    EXPECT_FALSE(Root().At(1)->IsSelected());
    EXPECT_NEAR_POINT(At<CKRVLine>(1).end, 60, 50);
}

TEST_F(StretchTest, AnArcFollowsItsCircleToTheCrossingNearestTheCursor)
{
    // The quarter arc about (100, 50), radius 20, above and right of its
    // centre from (100, 30) to (120, 50); the line y = 60 cuts its circle
    // at x = 100 ∓ √300, both outside the arc.
    const double r3 = std::sqrt(300.0);
    struct Case {
        const char* name;
        tagDVT2D cursor;
        double x;
    };
    const Case cases[] = {
        {"the crossing on the far side", {85, 62}, 100 - r3},
        {"the crossing below the start", {118, 62}, 100 + r3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        AddLine({10, 60}, {190, 60});
        AddArc({100, 50}, 20, {120, 50}, {100, 30}, 0);
        auto& op = StartStretch(ID_MODIFY_POINT_MOVE_EXP);
        Run({Click(150, 60)});
        ASSERT_EQ(op.GetStep(), 1);
        const std::string before = SavedBytesUnselected();
        Run({Click(119.5, 49)});
        // An arc always offers the choice, the band on the nearest crossing.
        ASSERT_EQ(op.GetStep(), 2);
        EXPECT_NEAR_POINT(op.BandPoint(), 100 + r3, 60);
        Run({Move(c.cursor.x, c.cursor.y), Click(c.cursor.x, c.cursor.y)});
        EXPECT_EQ(op.GetStep(), 1);
        const auto& arc = At<CKRVArc>(1);
        EXPECT_NEAR_POINT(arc.start, c.x, 60);
        EXPECT_NEAR_POINT(arc.end, 100, 30);
        EXPECT_NEAR_POINT(arc.centre, 100, 50);
        EXPECT_EQ(arc.radius, 20);
        ExpectOneUndoStep(26, before);
    }
}

TEST_F(StretchTest, PicksAndCommitsThatWouldChangeNothingAreIgnored)
{
    AddLine({100, 10}, {100, 90});
    AddCircle({40, 50}, 10);
    // The quarter above and right of (100, 50) from (100, 30) to (120, 50):
    // the boundary meets its circle at its end (100, 30) and at (100, 70).
    AddArc({100, 50}, 20, {120, 50}, {100, 30}, 0);
    auto& op = StartStretch(ID_MODIFY_POINT_MOVE_EXP);
    Run({Click(100, 80)});
    ASSERT_EQ(op.GetStep(), 1);
    const std::string before = SavedBytesUnselected();
    // Nothing, the boundary itself and a circle.
    Run({Click(160, 90), Click(100, 20), Click(40, 40)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Undo().RecordCount(), 0);
    // The arc's start taken to its own end: no sweep left, nothing done.
    Run({Click(119.5, 49)});
    ASSERT_EQ(op.GetStep(), 2);
    EXPECT_NEAR_POINT(op.BandPoint(), 100, 30);
    Run({Click(119.5, 49)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_TRUE(SavedBytesUnselected() == before);
    EXPECT_TRUE(Root().At(0)->IsSelected());
    EXPECT_FALSE(Root().At(2)->IsSelected());
    // The other crossing is taken.
    Run({Click(119.5, 49), Move(101, 72), Click(101, 72)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_NEAR_POINT(At<CKRVArc>(2).start, 100, 70);
    EXPECT_NEAR_POINT(At<CKRVArc>(2).end, 100, 30);
}

TEST_F(StretchTest, AFenceStretchesEveryLineItCrossesInOneStep)
{
    AddLine({150, 10}, {150, 90});
    // Five lines, the second and fourth stored from right to left.
    const double ys[] = {20, 30, 40, 50, 60};
    for (int i = 0; i < 5; ++i)
        if (i % 2 == 0)
            AddLine({20, ys[i]}, {80, ys[i]});
        else
            AddLine({80, ys[i]}, {20, ys[i]});
    AddCircle({70, 80}, 5);      // crossed by the fence, not a line
    AddLine({20, 95}, {80, 95}); // not crossed
    auto& op = StartStretch(ID_MODIFY_POINT_MOVE_EXP);
    Run({Click(150, 50)});
    ASSERT_EQ(op.GetStep(), 1);
    const std::string before = SavedBytesUnselected();
    Run({{.input = BenchInput::Drag, .at = Mm(70, 15), .to = Mm(70, 85)}});
    EXPECT_EQ(op.GetStep(), 1);
    // Each line runs from its end away from the fence to the boundary, so
    // the ones stored the other way round come out reversed.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR_POINT(At<CKRVLine>(i + 1).start, 20, ys[i]);
        EXPECT_NEAR_POINT(At<CKRVLine>(i + 1).end, 150, ys[i]);
    }
    EXPECT_NEAR_POINT(At<CKRVCircle>(6).centre, 70, 80);
    EXPECT_NEAR_POINT(At<CKRVLine>(7).end, 80, 95);
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_TRUE(Root().At(0)->IsSelected());
    EXPECT_EQ(Undo().RecordCount(), 1);
    ExpectOneUndoStep(26, before);

    // A click without a drag picks the element under it.
    Run({Click(50, 95)});
    EXPECT_NEAR_POINT(At<CKRVLine>(7).start, 20, 95);
    EXPECT_NEAR_POINT(At<CKRVLine>(7).end, 150, 95);
}

TEST_F(StretchTest, APolylineReachesTheExtensionOfABoundarySegment)
{
    // The element's last segment (60, 80)→(80, 70) runs on y = 80 − (x − 60)/2:
    // it meets the line of the boundary's first segment (x = 100) at
    // (100, 60), beyond that segment, and its second (y = 50) at (120, 50).
    AddPolyline({{100, 20}, {100, 50}, {140, 50}});
    AddPolyline({{20, 80}, {60, 80}, {80, 70}});
    const std::string before = SavedBytesUnselected();
    auto& op = StartStretch(ID_MODIFY_POINT_MOVE_EXP);
    Run({Click(100, 35), Click(78, 71)});
    ASSERT_EQ(op.GetStep(), 2);
    ASSERT_EQ(op.Candidates().size(), 2u);
    Run({Click(78, 71)}); // the band shows the candidate nearest the pick
    EXPECT_EQ(op.GetStep(), 1);
    const auto& poly = At<CKRVPolyLine>(1);
    ASSERT_EQ(poly.VertexCount(), 3);
    EXPECT_NEAR_POINT(poly.vertices[0], 20, 80);
    EXPECT_NEAR_POINT(poly.vertices[1], 60, 80);
    EXPECT_NEAR_POINT(poly.vertices[2], 100, 60);
    (void)Doc().ClearSelection(0);
    ExpectOneUndoStep(26, before);
}

TEST_F(StretchTest, ASplineIsCutAtTheBoundaryButNeverLengthened)
{
    AddLine({100, 10}, {100, 90});
    const int32_t crossing = AddCurve({{60, 40}, {90, 45}, {120, 50}, {150, 45}});
    const int32_t outOfReach = AddCurve({{20, 60}, {40, 65}, {60, 70}, {80, 65}});
    auto& op = StartStretch(ID_MODIFY_POINT_MOVE_EXP);
    Run({Click(100, 20)});
    ASSERT_EQ(op.GetStep(), 1);

    // Out of reach: nothing to cut, nothing recorded.
    const std::string before = SavedBytesUnselected();
    Run({Click(79.5, 65)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Undo().RecordCount(), 0);
    EXPECT_TRUE(SavedBytesUnselected() == before);

    // Picked near its last point: the piece from the first point to the
    // crossing stays. Its new end lies on x = 100 and on the old curve.
    std::unique_ptr<CKRsVt> old = Root().At(crossing)->Clone();
    Run({Click(149.5, 45)});
    EXPECT_EQ(op.GetStep(), 1);
    const std::optional<EndPoints> ends = At<CKRVNurbs>(crossing).GetEndPoints();
    ASSERT_TRUE(ends.has_value());
    EXPECT_NEAR(ends->start.x, 60, 1e-6);
    EXPECT_NEAR(ends->start.y, 40, 1e-6);
    EXPECT_NEAR(ends->end.x, 100, 1e-3);
    const CKRsVt* answered = nullptr;
    tagDVT2D foot{};
    double dist2 = 0;
    ASSERT_TRUE(old->NearestPoint(ends->end, answered, foot, dist2));
    EXPECT_LT(dist2, 1e-4);
    DBox box{};
    ASSERT_TRUE(Root().At(crossing)->GetBoundingBox(box));
    EXPECT_LT(box.maxX, 100.01);
    EXPECT_EQ(Root().At(outOfReach)->GetType(), kTypeNurbs);
    (void)Doc().ClearSelection(0);
    ExpectOneUndoStep(26, before);
}

TEST_F(StretchTest, ASplinePickedNearItsFirstPointKeepsItsLastPart)
{
    AddLine({100, 10}, {100, 90});
    const int32_t curve = AddCurve({{150, 60}, {120, 65}, {90, 70}, {60, 65}});
    auto& op = StartStretch(ID_MODIFY_POINT_MOVE_EXP);
    Run({Click(100, 20)});
    ASSERT_EQ(op.GetStep(), 1);
    std::unique_ptr<CKRsVt> old = Root().At(curve)->Clone();
    Run({Click(149.5, 60)});
    EXPECT_EQ(op.GetStep(), 1);
    const std::optional<EndPoints> ends = At<CKRVNurbs>(curve).GetEndPoints();
    ASSERT_TRUE(ends.has_value());
    EXPECT_NEAR(ends->start.x, 100, 1e-3);
    EXPECT_NEAR(ends->end.x, 60, 1e-6);
    EXPECT_NEAR(ends->end.y, 65, 1e-6);
    const CKRsVt* answered = nullptr;
    tagDVT2D foot{};
    double dist2 = 0;
    ASSERT_TRUE(old->NearestPoint(ends->start, answered, foot, dist2));
    EXPECT_LT(dist2, 1e-4);
}

TEST_F(StretchTest, GroupMembersStayWhenABoundaryOrAnElementIsGrouped)
{
    AddLine({100, 10}, {100, 90});               // the boundary
    AddCircle({160, 50}, 10);                    // grouped with it
    AddLine({20, 30}, {60, 50});                 // the element
    AddArc({40, 80}, 10, {50, 80}, {40, 70}, 1); // grouped with it
    Group({0, 1});                               // order now: element, arc, boundary, circle
    Group({0, 1});                               // order now: boundary, circle, element, arc
    ASSERT_EQ(Root().At(0)->GetType(), kTypeLine);
    ASSERT_EQ(Root().At(2)->GetType(), kTypeLine);
    const std::string before = SavedBytesUnselected();
    auto& op = StartStretch(ID_MODIFY_POINT_MOVE_EXP);
    // The click takes the boundary's group; the boundary is the member
    // with an end point nearest the click, and alone stays selected.
    Run({Click(100, 15)});
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.BoundaryIndex(), 0);
    EXPECT_EQ(SelectedCount(), 1);
    Run({Click(58, 49)});
    EXPECT_EQ(op.GetStep(), 1);
    ASSERT_EQ(Root().Count(), 4);
    EXPECT_NEAR_POINT(At<CKRVLine>(2).end, 100, 70);
    EXPECT_NEAR_POINT(At<CKRVCircle>(1).centre, 160, 50);
    EXPECT_NEAR_POINT(At<CKRVArc>(3).start, 50, 80);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NE(Root().At(i)->GetStatus() & (kStatusGroupHead | kStatusGroupMember), 0u);
    (void)Doc().ClearSelection(0);
    ExpectOneUndoStep(26, before);
}

} // namespace
