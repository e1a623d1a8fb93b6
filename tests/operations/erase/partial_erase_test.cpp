// Partial erase through the view: start point, element, end point. The
// pieces left are compared with hand-computed ends and arcs; every erase
// is undone and redone against the saved file's bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "document/undo_cmd.h"
#include "entities/cline.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "operations/erase/op_clip_ent.h"
#include "platform/uuid.h"
#include "resources/command_ids.h"
#include "tests/operations/erase/erase_fixture.h"

namespace {

// Drives the partial-erase command with simulated clicks, moves and typed points, and checks the
// entities it leaves. A started command counts through three steps: step 0 takes the start point,
// step 1 the element, step 2 the end point, and the erase then returns it to step 0, ready for
// another. Tests usually draw first, save the bytes if undo or an unchanged drawing is to be
// checked, then call Begin and feed input with Run. The command and the fixture's document are
// shared state, so loops over cases clear the drawing and begin again for each case.
class PartialEraseTest : public EraseTest {
protected:
    VCKOpClipEnt& Begin() { return Start<VCKOpClipEnt>(ID_EDIT_CLIPENT_DEL); }
};

// The uprights at x 10 and x 150 are drawn before and after the line that is cut. Finding both
// pieces between them in draw order shows that the pieces take the old line's place instead of
// going to the end.
TEST_F(PartialEraseTest, LineCutKeepsAttributesAndDrawOrderPlace)
{
    AddLine({10, 10}, {10, 90});
    auto line = std::make_unique<CKRVLine>();
    line->start = {20, 50};
    line->end = {120, 50};
    line->lineType = 3;
    line->widthClass = 4;
    const int32_t cut = Add(std::move(line), 2, 7);
    // A layer with an image, which undo finds the entity's layer by; undo
    // gives entities their layer's colour.
    Doc().Layer(2).guid = newGuid();
    // Equal to the pen given to the line above. Undo colours the entity from its layer, so another
    // value here would make the undone drawing differ from the saved bytes.
    Doc().Layer(2).colorIndex = 7;
    AddLine({150, 10}, {150, 90});
    // Copied out now because the erase removes this entity; afterwards only the id can show that
    // it is gone.
    const EntityId oldId = Root().At(cut)->id;
    // Taken after the layer is set up, since these bytes are what undo has to reproduce.
    const std::string before = SavedBytes();

    VCKOpClipEnt& op = Begin();
    EXPECT_EQ(op.GetTitle(), u"部分消去");
    EXPECT_EQ(op.GetKeyInPrompt(), u"始点を指定");
    Run({Click(40, 50)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"要素を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"要素を指定してください。");
    Run({Click(60, 50)});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(op.GetKeyInPrompt(), u"終点を指定");
    // The element is selected only while the command waits for the end point; the pieces are
    // checked below to be unselected.
    EXPECT_EQ(Root().At(cut)->IsSelected(), 1);
    Run({Click(80, 50)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.GetKeyInPrompt(), u"始点を指定");

    ExpectSegments(LinesInDrawOrder(), {{{10, 10}, {10, 90}},
                                        {{20, 50}, {40, 50}},
                                        {{80, 50}, {120, 50}},
                                        {{150, 10}, {150, 90}}});
    // Neither piece inherits the old id. Both are new entities, which the id checks in the loop
    // and after it confirm.
    EXPECT_EQ(Find(oldId), nullptr);
    ASSERT_EQ(Root().Count(), 4);
    std::vector<EntityId> ids;
    for (int32_t i = 0; i < Root().Count(); ++i) {
        const auto& e = *static_cast<const CKRVLine*>(Root().At(i));
        EXPECT_EQ(e.IsSelected(), 0);
        // The uprights start at y 10 and are passed over, so the attribute checks fall on the two
        // pieces alone.
        if (e.start.y != 50)
            continue;
        EXPECT_EQ(e.layer, 2);
        EXPECT_EQ(e.pen, 7);
        EXPECT_EQ(e.lineType, 3);
        EXPECT_EQ(e.widthClass, 4);
        EXPECT_NE(e.id, oldId);
        ids.push_back(e.id);
    }
    // Stops the test here if a piece is missing, because the next line indexes both ids.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_TRUE(Doc().selection.indices.empty());
    EXPECT_EQ(Doc().IsModified(), 1);
    EXPECT_EQ(Undo().Current()->GetType(), 63);
    ExpectUndoRedo(before);
}

// The pick only names the line; the two points alone bound what goes. With points at 40 and 80 on
// a line from 20 to 120, 20 to 40 and 80 to 120 stay, whether the pick is at 60 or 100 and
// whichever point comes first. A start on the line's own end at 20 leaves one piece, not a second
// of no length.
TEST_F(PartialEraseTest, LineSectionBetweenTheTwoPoints)
{
    struct Case {
        const char* name;
        double start, pick, end;
        std::vector<Segment> left;
    };
    const Case cases[] = {
        {"the pick beyond the section", 40, 100, 80, {{{20, 50}, {40, 50}}, {{80, 50}, {120, 50}}}},
        {"end before start", 80, 60, 40, {{{20, 50}, {40, 50}}, {{80, 50}, {120, 50}}}},
        {"from one end", 20, 70, 60, {{{60, 50}, {120, 50}}}},
        // The end point finds nothing near it and lands on the line's end.
        {"from one end past the other", 20, 70, 160, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture object is new for each test but not for each pass of this loop, so the line
        // of the previous case has to be removed here.
        ClearDrawing();
        AddLine({20, 50}, {120, 50});
        const std::string before = SavedBytes();
        VCKOpClipEnt& op = Begin();
        Run({Click(c.start, 50), Click(c.pick, 50), Click(c.end, 50)});
        EXPECT_EQ(op.GetStep(), 0);
        ExpectSegments(LinesInDrawOrder(), c.left);
        EXPECT_EQ(static_cast<size_t>(Root().Count()), c.left.size());
        ExpectUndoRedo(before);
    }
}

// The click at (40, 72) is 22 mm from the line at y 50 and 62 mm from the one at y 10. The start
// therefore drops straight down onto the nearer line, at (40, 50), and the rest of the erase runs
// as if it had been clicked there.
TEST_F(PartialEraseTest, StartFarFromEveryElementLandsOnTheNearest)
{
    AddLine({20, 50}, {120, 50});
    AddLine({20, 10}, {120, 10});
    VCKOpClipEnt& op = Begin();
    // 22 mm below the first line, far beyond the pick tolerance.
    Run({Click(40, 72)});
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_NEAR_POINT(op.PointPair()[0], 40, 50);
    Run({Click(60, 50), Click(80, 50)});
    ExpectSegments(LinesInDrawOrder(),
                   {{{20, 50}, {40, 50}}, {{80, 50}, {120, 50}}, {{20, 10}, {120, 10}}});
}

// On a closed curve two points bound two sections, so here the pick decides which one goes, unlike
// on a line.
TEST_F(PartialEraseTest, CircleErasesOnTheSideOfThePick)
{
    // Circle about (100, 50), radius 20; start at 0°, end at 90° (sheet
    // angles, y down). A pick at 45° erases the quarter through it, a pick
    // at 315° the three quarters the other way.
    struct Case {
        const char* name;
        tagDVT2D pick;
        double kept, erased; // an angle on either part, degrees
    };
    const Case cases[] = {
        {"through increasing angle", {114, 64}, 225, 45},
        {"through decreasing angle", {114, 36}, 45, 225},
    };
    const tagDVT2D c{100, 50};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ClearDrawing();
        AddCircle(c, 20);
        const std::string before = SavedBytes();
        Begin();
        Run({Click(120, 50), Click(k.pick.x, k.pick.y), Click(100, 70)});
        ASSERT_EQ(Root().Count(), 1);
        const auto* arc = dynamic_cast<const CKRVArc*>(Root().At(0));
        ASSERT_NE(arc, nullptr);
        EXPECT_NEAR_POINT(arc->centre, 100, 50);
        EXPECT_NEAR(arc->radius, 20, 1e-9);
        // Checked before the sweep is read: DecreasingSweepHolds follows the arc from start to end
        // through decreasing angle, which fits direction 0 only.
        ASSERT_EQ(arc->direction, 0);
        const double from = SheetAngle(c, arc->start), to = SheetAngle(c, arc->end);
        // Its ends are the two points.
        EXPECT_NEAR(std::min(from, to), 0, 1e-9);
        // Smaller and larger are compared because the ends swap between the cases. Keeping 225°
        // means running down from 0° to 90° the long way; keeping 45° means running down from 90°
        // to 0°.
        EXPECT_NEAR(std::max(from, to), kTau / 4, 1e-9);
        EXPECT_TRUE(DecreasingSweepHolds(from, to, k.kept * kTau / 360));
        EXPECT_FALSE(DecreasingSweepHolds(from, to, k.erased * kTau / 360));
        ExpectUndoRedo(before);
    }
}

// A pick that coincides with the start point cannot tell one side of the circle from the other,
// and the whole circle is erased, even though the end point is a quarter turn away. On a line the
// same kind of pick takes no element; see PickOnTheStartPointTakesNoElement.
TEST_F(PartialEraseTest, CirclePickedAtTheStartGoesWhole)
{
    AddCircle({100, 50}, 20);
    const std::string before = SavedBytes();
    VCKOpClipEnt& op = Begin();
    // Half a micrometre off the start: within 0.001 mm.
    Run({Click(120, 50), Typed(120, 50.0005), Click(100, 70)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(Root().Count(), 0);
    ExpectUndoRedo(before);
}

// The eccentric angle of p on an unturned ellipse about c, in [0, 2π).
double Eccentric(tagDVT2D c, double a, double b, tagDVT2D p)
{
    // A point on the ellipse is c + (a cos t, b sin t). Scaling the y offset by a and the x offset
    // by b gives both the factor ab, which atan2 ignores, so t comes out. For (100, 70) with a =
    // 40 and b = 20 this is atan2(800, 0), or 90°.
    const double t = std::atan2(a * (p.y - c.y), b * (p.x - c.x));
    // atan2 returns values from -π to π; the lower half of that range is moved up by a full turn.
    return t < 0 ? t + kTau : t;
}

// Angles here are eccentric, not sheet angles: the pick (128.5, 64) gives atan2(560, 570), about
// 44.5°, which lies in the quarter between the two points.
TEST_F(PartialEraseTest, EllipseLeavesTheOtherEllipticArc)
{
    auto oval = std::make_unique<CKRVOval>();
    oval->centre = {100, 50};
    oval->a = 40;
    oval->b = 20;
    Add(std::move(oval));
    const std::string before = SavedBytes();
    Begin();
    // Start at t = 0, the pick near t = 45°, the end at t = 90°.
    Run({Click(140, 50), Click(128.5, 64), Click(100, 70)});
    ASSERT_EQ(Root().Count(), 1);
    const auto* arc = dynamic_cast<const CKRVEarc*>(Root().At(0));
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->a, 40, 1e-9);
    EXPECT_NEAR(arc->b, 20, 1e-9);
    const tagDVT2D c{100, 50};
    const double from = Eccentric(c, 40, 20, arc->start), to = Eccentric(c, 40, 20, arc->end);
    const double lo = std::min(from, to), hi = std::max(from, to);
    EXPECT_NEAR(lo, 0, 1e-6);
    EXPECT_NEAR(hi, kTau / 4, 1e-6);
    // The kept arc runs through t = 225°, not through 45°.
    const bool decreasing = arc->direction == 0;
    // The arc may come back in either direction. Swapping its ends when it runs through increasing
    // angle describes the same sweep as a decreasing one, which is the form the helper tests.
    const double s = decreasing ? from : to, e = decreasing ? to : from;
    EXPECT_TRUE(DecreasingSweepHolds(s, e, 225 * kTau / 360));
    EXPECT_FALSE(DecreasingSweepHolds(s, e, 45 * kTau / 360));
    ExpectUndoRedo(before);
}

// An open arc has ends of its own, so erasing from a point on it to one end leaves a single piece.
// With y down, the upper half runs from 0° down through 270° to 180°.
TEST_F(PartialEraseTest, ArcsKeepTheRestOfTheirSweep)
{
    // Upper halves about (100, 50), from the right end through the top to
    // the left end; erased from the top to the right end, the quarter from
    // the top to the left end is left: its box is known by hand.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CKRsVt>()> make;
        tagDVT2D top, pick, right;
        DBox left;
    };
    const Case cases[] = {
        {"a circular arc",
         [] {
             auto arc = std::make_unique<CKRVArc>();
             arc->centre = {100, 50};
             arc->radius = 20;
             arc->start = {120, 50};
             arc->end = {80, 50};
             return std::unique_ptr<CKRsVt>(std::move(arc));
         },
         {100, 30},
         {114, 36},
         {120, 50},
         {80, 30, 100, 50}},
        {"an elliptic arc",
         [] {
             auto arc = std::make_unique<CKRVEarc>();
             arc->centre = {100, 50};
             arc->a = 40;
             arc->b = 20;
             arc->start = {140, 50};
             arc->end = {60, 50};
             return std::unique_ptr<CKRsVt>(std::move(arc));
         },
         {100, 30},
         {128.5, 36},
         {140, 50},
         {60, 30, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        Add(c.make());
        const std::string before = SavedBytes();
        Begin();
        Run({Click(c.top.x, c.top.y), Click(c.pick.x, c.pick.y), Click(c.right.x, c.right.y)});
        ASSERT_EQ(Root().Count(), 1);
        DBox box;
        ASSERT_TRUE(Root().At(0)->GetBoundingBox(box));
        // The box tells the quarters apart. For the circular arc the left quarter spans x 80 to
        // 100; the right one would span 100 to 120, and an uncut arc 80 to 120.
        EXPECT_NEAR(box.minX, c.left.minX, 1e-6);
        EXPECT_NEAR(box.minY, c.left.minY, 1e-6);
        EXPECT_NEAR(box.maxX, c.left.maxX, 1e-6);
        EXPECT_NEAR(box.maxY, c.left.maxY, 1e-6);
        ExpectUndoRedo(before);
    }
}

TEST_F(PartialEraseTest, SplineKeepsItsOuterStretches)
{
    // Through four points, symmetric about (80, 50), which it passes.
    CKRVPolyLine through;
    through.vertices = {{20, 50}, {60, 30}, {100, 70}, {140, 50}};
    auto spline = std::make_unique<CKRVNurbs>();
    ASSERT_GT(spline->SetFromPolyLine(through), 0);
    Add(std::move(spline), 0, 9);
    const EntityId original = Root().At(0)->id;
    Begin();
    Run({Click(60, 30), Click(80, 50), Click(100, 70)});
    ASSERT_EQ(Root().Count(), 2);
    // The first and second fit points bound one piece, the third and fourth the other, as the
    // erase runs from (60, 30) to (100, 70) through the middle.
    const tagDVT2D want[2][2] = {{{20, 50}, {60, 30}}, {{100, 70}, {140, 50}}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Looked up through the draw order so that piece 0 is the stretch before the cut and piece
        // 1 the one after it, whatever their index in the root.
        const CKRsVt& piece = *Root().FindById(Root().drawOrder[2][size_t(i)]);
        ASSERT_EQ(piece.GetType(), kTypeNurbs);
        EXPECT_EQ(piece.pen, 9);
        const std::optional<EndPoints> ends = piece.GetEndPoints();
        ASSERT_TRUE(ends.has_value());
        EXPECT_NEAR(ends->start.x, want[i][0].x, 1e-3);
        EXPECT_NEAR(ends->start.y, want[i][0].y, 1e-3);
        EXPECT_NEAR(ends->end.x, want[i][1].x, 1e-3);
        EXPECT_NEAR(ends->end.y, want[i][1].y, 1e-3);
    }
    // The file of this version keeps no splines: undo is checked on the
    // drawing itself.
    ASSERT_NE(Undo().Undo(), 0);
    ASSERT_EQ(Root().Count(), 1);
    // Undo must bring back the entity under its old id, not a copy with a new one; redo then has
    // to remove that id again.
    EXPECT_EQ(Root().At(0)->id, original);
    ASSERT_NE(Undo().Redo(), 0);
    EXPECT_EQ(Root().Count(), 2);
    EXPECT_EQ(Root().FindById(original), nullptr);
}

// The refused pick keeps the start point: the clicks at 60 and 80 that follow still cut from 40,
// without the start being given again.
TEST_F(PartialEraseTest, PickOnTheStartPointTakesNoElement)
{
    AddLine({20, 50}, {120, 50});
    VCKOpClipEnt& op = Begin();
    Run({Typed(40, 50), Typed(40, 50)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.HighlightedElement(), nullptr);
    EXPECT_EQ(Root().At(0)->IsSelected(), 0);
    // The next click is an element pick again, and the erase works.
    Run({Click(60, 50)});
    EXPECT_EQ(op.GetStep(), 2);
    Run({Click(80, 50)});
    ExpectSegments(LinesInDrawOrder(), {{{20, 50}, {40, 50}}, {{80, 50}, {120, 50}}});
}

TEST_F(PartialEraseTest, TypedPointsAreTakenWhereTyped)
{
    AddLine({20, 50}, {120, 50});
    AddLine({20, 20}, {180, 20});
    VCKOpClipEnt& op = Begin();
    // The cursor rests on the other line meanwhile.
    Run({Move(100, 20), Typed(40, 50)});
    EXPECT_EQ(op.GetStep(), 1);
    ASSERT_FALSE(op.PointPair().empty());
    EXPECT_NEAR_POINT(op.PointPair()[0], 40, 50);
    EXPECT_NEAR_POINT(Doc().lastInputPoint, 40, 50);
    Run({Move(100, 20), Typed(60, 50)});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(op.HighlightedElement(), Root().At(0));
    Run({Move(100, 20), Typed(80, 50)});
    EXPECT_EQ(op.GetStep(), 0);
    ExpectSegments(LinesInDrawOrder(),
                   {{{20, 50}, {40, 50}}, {{80, 50}, {120, 50}}, {{20, 20}, {180, 20}}});
}

// These elements can carry the start point but cannot be picked. The first click moves the command
// to step 1; the second is refused, and the third, meant as the end point, is then taken as
// another pick and refused as well.
TEST_F(PartialEraseTest, RefusedElementsStayWholeAndUnselected)
{
    struct Case {
        const char* name;
        std::function<void(PartialEraseTest&)> make;
    };
    const Case cases[] = {
        {"a polyline",
         [](PartialEraseTest& t) {
             auto poly = std::make_unique<CKRVPolyLine>();
             poly->vertices = {{20, 50}, {120, 50}};
             t.Add(std::move(poly));
         }},
        {"a guide line",
         [](PartialEraseTest& t) {
             auto guide = std::make_unique<CKRVCline>();
             guide->first = {20, 50};
             guide->second = {120, 50};
             t.Add(std::move(guide));
         }},
        {"a member of an entity group",
         [](PartialEraseTest& t) {
             t.AddLine({20, 50}, {120, 50});
             t.AddLine({20, 60}, {120, 60});
             t.Group({0, 1});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawing();
        c.make(*this);
        const std::string before = SavedBytes();
        // Counted before the command starts, so neither starting it nor the refused picks may add
        // an undo record.
        const int32_t records = Undo().RecordCount();
        VCKOpClipEnt& op = Begin();
        Run({Click(40, 50), Click(60, 50), Click(80, 50)});
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.HighlightedElement(), nullptr);
        for (int32_t i = 0; i < Root().Count(); ++i)
            EXPECT_EQ(Root().At(i)->IsSelected(), 0);
        EXPECT_EQ(Undo().RecordCount(), records);
        EXPECT_EQ(FirstDifference(SavedBytes(), before), std::string::npos);
    }
}

// The element has to pass through the start point. The start lies on the line at y 50, so the pick
// on the line at y 80, 30 mm away, is refused and the command goes on waiting for an element.
TEST_F(PartialEraseTest, ElementAwayFromTheStartIsRefused)
{
    AddLine({20, 50}, {120, 50});
    AddLine({20, 80}, {120, 80});
    VCKOpClipEnt& op = Begin();
    Run({Click(40, 50), Click(60, 80)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Root().At(1)->IsSelected(), 0);
}

// Each right click goes back one step: from the end point to the element pick, dropping the
// highlight and the selection, then to the start point. Nothing is erased on the way.
TEST_F(PartialEraseTest, RightClickStepsBack)
{
    AddLine({20, 50}, {120, 50});
    VCKOpClipEnt& op = Begin();
    Run({Click(40, 50), Click(60, 50)});
    ASSERT_EQ(op.GetStep(), 2);
    Run({RightClick(60, 50)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"要素を指定");
    EXPECT_EQ(op.HighlightedElement(), nullptr);
    EXPECT_EQ(Root().At(0)->IsSelected(), 0);
    EXPECT_TRUE(Doc().selection.indices.empty());
    Run({RightClick(60, 50)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.GetKeyInPrompt(), u"始点を指定");
    EXPECT_EQ(Root().Count(), 1);
}

TEST_F(PartialEraseTest, SecondEraseOnAPieceOfTheFirst)
{
    AddLine({20, 50}, {120, 50});
    VCKOpClipEnt& op = Begin();
    Run({Click(40, 50), Click(60, 50), Click(80, 50)});
    // No second Begin: the command is back at step 0 and takes the next start point itself. This
    // cut falls inside the piece from 80 to 120 and leaves 80 to 90 and 110 to 120.
    Run({Click(90, 50), Click(100, 50), Click(110, 50)});
    EXPECT_EQ(op.GetStep(), 0);
    ExpectSegments(LinesInDrawOrder(),
                   {{{20, 50}, {40, 50}}, {{80, 50}, {90, 50}}, {{110, 50}, {120, 50}}});
    // Two undo steps give back the one line.
    ASSERT_NE(Undo().Undo(), 0);
    // Each erase has its own undo record, so the first undo rejoins the piece from 80 to 120 and
    // this one the whole line.
    ASSERT_NE(Undo().Undo(), 0);
    ExpectSegments(LinesInDrawOrder(), {{{20, 50}, {120, 50}}});
}

} // namespace
