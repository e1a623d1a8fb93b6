// Lines, the three-point ellipse and the zoom window on the layered bench:
// clicks, moves, typed points and the right button through the view, the
// entities appended against hand-computed geometry, one undo step each.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50), so every half millimetre is a pixel and back. The
// sheet is 200 × 100 mm; typed absolute y counts up from its bottom edge.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/draw/draw_makers.h"
#include "operations/draw/op_in_line.h"
#include "operations/draw/op_in_oval3p.h"
#include "operations/draw/op_zoom_rect.h"
#include "platform/math_constants.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"
#include "tests/operations/operation_scene.h"

namespace {

#define EXPECT_NEAR_POINT(p, x_, y_, tolerance)                                                    \
    do {                                                                                           \
        EXPECT_NEAR((p).x, (x_), tolerance);                                                       \
        EXPECT_NEAR((p).y, (y_), tolerance);                                                       \
    } while (0)

class DrawBenchTest : public OperationScene {
protected:
    DrawBenchTest() : OperationScene(DrawFactoryTable()) { Root().constructionShown = 1; }

    const CKRVLine& LineAt(int32_t i) { return EntityAt<CKRVLine>(i); }
};

using LinesTest = DrawBenchTest;
using Oval3PTest = DrawBenchTest;
using ZoomRectTest = DrawBenchTest;

} // namespace

// ------------------------------------------------------------------ lines

// A second click on the first point is ignored; the next one draws the
// line, under undo 21, with the current layer, its colour and the default
// line type, and the step returns to 0.
TEST_F(LinesTest, SingleLineIgnoresTheSameClickTwice)
{
    Options().MparamDrawSettings.lineType = 2;
    Doc().activeLayer = 1;
    auto& op = Start<VCKOpInLine>(ID_INPUT_LINE);
    EXPECT_EQ(op.GetTitle(), u"単直線");
    EXPECT_EQ(op.GetKeyInPrompt(), u"始点を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"始点を指定してください。");
    Run({Click(10, 10), Click(10, 10)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"終点を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"終点を指定してください。");
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(Doc().IsModified(), 0);

    Run({Move(40, 30)});
    EXPECT_EQ(op.Line().end, (tagDVT2D{40, 30}));
    Run({Click(60, 40)});
    ASSERT_EQ(Root().Count(), 1);
    const CKRVLine& line = LineAt(0);
    EXPECT_EQ(line.start, (tagDVT2D{10, 10}));
    EXPECT_EQ(line.end, (tagDVT2D{60, 40}));
    EXPECT_EQ(line.layer, 1);
    EXPECT_EQ(line.pen, Doc().LayerColor(1));
    EXPECT_EQ(line.lineType, 2);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.GetKeyInPrompt(), u"始点を指定");
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{60, 40}));
    EXPECT_NE(Doc().IsModified(), 0);
    ExpectOneUndoStep(21, 0);
}

// Two points clicked in quick succession come as a press and a double
// click: the line takes the double click as its second point, not as a
// click lost (the prompt stayed until a third click).
TEST_F(LinesTest, AQuickSecondClickIsTheSecondPoint)
{
    auto& op = Start<VCKOpInLine>(ID_INPUT_LINE);
    Run({Click(10, 10)});
    ASSERT_EQ(op.GetStep(), 1);
    const DcPoint second = Bench().Client(Mm(60, 40));
    Bench().View().OnMouse({ViewMouse::Move, 0, second});
    Bench().View().OnMouse({ViewMouse::LeftDoubleClick, MK_LEFT, second});
    Bench().View().OnMouse({ViewMouse::LeftUp, 0, second});
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_EQ(LineAt(0).start, (tagDVT2D{10, 10}));
    EXPECT_EQ(LineAt(0).end, (tagDVT2D{60, 40}));
    EXPECT_EQ(op.GetStep(), 0);
}

// A, B, C: lines A-B and B-C; the right button ends the chain without a
// line, and the next click starts a new one. Typed relative points count
// from the last point given.
TEST_F(LinesTest, ContinuousLinesChainUntilTheRightButton)
{
    auto& op = Start<VCKOpInLine>(ID_INPUT_LINETO);
    EXPECT_EQ(op.GetTitle(), u"連続直線");
    Run({Click(10, 10), Click(50, 10), Click(50, 60)});
    ASSERT_EQ(Root().Count(), 2);
    EXPECT_EQ(LineAt(0).start, (tagDVT2D{10, 10}));
    EXPECT_EQ(LineAt(0).end, (tagDVT2D{50, 10}));
    EXPECT_EQ(LineAt(1).start, (tagDVT2D{50, 10}));
    EXPECT_EQ(LineAt(1).end, (tagDVT2D{50, 60}));
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Undo().RecordCount(), 2) << "one undo step a line";
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(Root().Count(), 2);
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{50, 60}));
    RightClick(); // at step 0: nothing, and the operation stays
    EXPECT_EQ(Bench().Manager().MainOperation(), &op);

    // Relative: 10 right of C, then 20 up the sheet from there.
    Bench().Frame().coordinateMode = 1;
    Run({Typed(u"10,0"), Typed(u"0,20")});
    ASSERT_EQ(Root().Count(), 3);
    EXPECT_EQ(LineAt(2).start, (tagDVT2D{60, 60}));
    EXPECT_EQ(LineAt(2).end, (tagDVT2D{60, 40}));
}

// With Ctrl and the 45° step a line towards about 30° turns to 45° at the
// same length; the cursor jumps onto the turned end when that lies more
// than 5 pixels away, and the click commits the turned end.
TEST_F(LinesTest, CtrlTurnsTheLineOntoTheAngleStep)
{
    Options().AngleStep = 45;
    auto& op = Start<VCKOpInLine>(ID_INPUT_LINE);
    Run({Click(20, 80)});
    // (54.5, 60) is 34.5 right and 20 up: 30.1° on the sheet.
    const double length = std::hypot(34.5, 20);
    const tagDVT2D turned{20 + length * std::cos(kPi / 4), 80 - length * std::sin(kPi / 4)};
    const size_t warps = Bench().Window().warps.size();
    Run({Move(54.5, 60, MK_CONTROL)});
    EXPECT_NEAR_POINT(op.Line().end, turned.x, turned.y, 1e-9);
    DcPoint device;
    Bench().View().DrawingToDevice(turned, device);
    ASSERT_EQ(Bench().Window().warps.size(), warps + 1);
    EXPECT_EQ(Bench().Window().warps.back(), device);

    // A move that lands within 5 pixels of its turned point leaves the cursor.
    Run({Move(50, 50.5, MK_CONTROL)}); // 45.0° give or take a pixel
    EXPECT_EQ(Bench().Window().warps.size(), warps + 1);
    // Without Ctrl the end follows the mouse as it is.
    Run({Move(54.5, 60)});
    EXPECT_EQ(op.Line().end, (tagDVT2D{54.5, 60}));

    Run({Click(54.5, 60, MK_CONTROL)});
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_NEAR_POINT(LineAt(0).end, turned.x, turned.y, 1e-9);
    EXPECT_NEAR(std::hypot(LineAt(0).end.x - 20, LineAt(0).end.y - 80), length, 1e-9);
    EXPECT_NEAR_POINT(Doc().lastInputPoint, turned.x, turned.y, 1e-9);
}

// Typed "10,20" is the start (10, 100 − 20); "10" is a format error and
// an empty line shows no tip; neither changes the step.
TEST_F(LinesTest, TypedPointsAndTypingErrors)
{
    auto& op = Start<VCKOpInLine>(ID_INPUT_LINE);
    Run({Typed(u"10")});
    ASSERT_FALSE(Bench().Frame().inputErrors.empty());
    EXPECT_EQ(Bench().Frame().inputErrors.back(), 3);
    EXPECT_EQ(op.GetStep(), 0);
    Run({Typed(u"")});
    EXPECT_EQ(Bench().Frame().inputErrors.back(), 1);
    EXPECT_EQ(op.GetStep(), 0);

    Run({Typed(u"10,20")});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{10, 80}));
    Run({Typed(u"10,20")}); // the same point again: ignored
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(Root().Count(), 0);
    Run({Typed(u"70,50")});
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_EQ(LineAt(0).start, (tagDVT2D{10, 80}));
    EXPECT_EQ(LineAt(0).end, (tagDVT2D{70, 50}));
}

// The band: the line at step 1 on a screen, nothing at step 0 or on a
// printer.
TEST_F(LinesTest, BandOnlyOnTheScreenWhileALineIsOpen)
{
    auto& op = Start<VCKOpInLine>(ID_INPUT_LINE);
    EXPECT_TRUE(Band(op).empty());
    Run({Click(10, 10), Move(60, 40)});
    EXPECT_FALSE(Band(op).empty());
    EXPECT_TRUE(Band(op, Technology::RasterPrinter).empty());
}

// From (40, 50) outside the circle about (100, 50) of radius 20 the
// tangents touch at x = 100 − 20/3 (cos = r/d = 1/3), y = 50 ∓ 20·√8/3;
// the click's side decides. From inside or on the circle the click is
// refused and the step stays 1.
TEST_F(LinesTest, PointTangentOntoACircle)
{
    AddCircle({100, 50}, 20);
    auto& op = Start<VCKOpInLinePT>(ID_INPUT_LINE_PT);
    EXPECT_EQ(op.GetTitle(), u"点と接物直線");
    EXPECT_EQ(op.GetKeyInPrompt(), u"始点を指定");
    const double x = 100 - 20.0 / 3, dy = 20 * std::sqrt(8.0) / 3;
    struct Case {
        double clickY;
        double touchY;
    };
    const Case cases[] = {{30, 50 - dy}, {72, 50 + dy}};
    int32_t count = Root().Count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clickY);
        Run({Click(40, 50)});
        EXPECT_EQ(op.GetKeyInPrompt(), u"接物を指定");
        EXPECT_EQ(op.GetStatusPrompt(), u"接物を指定してください。");
        Run({Move(100, c.clickY)});
        EXPECT_EQ(op.Element(), Root().At(0));
        EXPECT_NEAR_POINT(op.Line().end, x, c.touchY, 1e-9);
        EXPECT_FALSE(Band(op).empty());
        Run({Click(100, c.clickY)});
        ASSERT_EQ(Root().Count(), ++count);
        EXPECT_EQ(LineAt(count - 1).start, (tagDVT2D{40, 50}));
        EXPECT_NEAR_POINT(LineAt(count - 1).end, x, c.touchY, 1e-9);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(op.Element(), nullptr);
    }
    ExpectOneUndoStep(21, count - 1);

    // Inside, and on the circle.
    for (const tagDVT2D start : {tagDVT2D{100, 45}, tagDVT2D{120, 50}}) {
        SCOPED_TRACE(start.x);
        Run({Click(start.x, start.y), Move(100, 28)});
        EXPECT_EQ(op.Element(), nullptr);
        EXPECT_EQ(op.Line().end, (tagDVT2D{100, 28})) << "the band runs to the cursor";
        Run({Click(100, 28)});
        EXPECT_EQ(Root().Count(), count);
        EXPECT_EQ(op.GetStep(), 1);
        RightClick();
        EXPECT_EQ(op.GetStep(), 0);
    }
}

// Straight elements: the perpendicular foot on the infinite line, beyond
// the line's ends too; a construction line only while guide lines show; a
// polyline's segments, the closing one of a closed polyline included; an
// element of another kind (a fill) ends the line at the click.
TEST_F(LinesTest, PointTangentOntoStraightElements)
{
    struct Case {
        const char* what;
        std::unique_ptr<CKRsVt> element;
        tagDVT2D start, click, end;
    };
    const auto polyline = [](int32_t open) {
        auto p = std::make_unique<CKRVPolyLine>();
        p->vertices = {{100, 20}, {140, 20}, {140, 60}, {100, 60}};
        p->open = open;
        return p;
    };
    auto line = std::make_unique<CKRVLine>();
    line->start = {100, 20};
    line->end = {120, 20};
    auto guide = std::make_unique<CKRVCline>();
    guide->first = {30, 90};
    guide->second = {190, 90};
    auto fill = std::make_unique<CKRVFill>();
    fill->boundaries.push_back(std::make_unique<CKRVFillSub>());
    fill->boundaries[0]->vertices = {{100, 20}, {140, 20}, {140, 60}, {100, 60}};
    std::vector<Case> cases;
    cases.push_back({"line", std::move(line), {40, 60}, {110, 21}, {40, 20}});
    cases.push_back({"guide", std::move(guide), {50, 40}, {120, 89}, {50, 90}});
    // Feet (60, 20), (140, 40), (60, 60) and, closed, (100, 40).
    cases.push_back({"closed", polyline(0), {60, 40}, {101, 40}, {100, 40}});
    cases.push_back({"open", polyline(1), {60, 40}, {101, 40}, {140, 40}});
    cases.push_back({"fill", std::move(fill), {60, 40}, {101, 41}, {101, 41}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Root().Clear(); // the picks never read the draw order
        scene.Add(std::move(c.element));
        auto& op = Start<VCKOpInLinePT>(ID_INPUT_LINE_PT);
        Run({Click(c.start.x, c.start.y), Click(c.click.x, c.click.y)});
        ASSERT_EQ(Root().Count(), 2);
        EXPECT_EQ(LineAt(1).start, c.start);
        EXPECT_NEAR_POINT(LineAt(1).end, c.end.x, c.end.y, 1e-9);
        EXPECT_EQ(op.GetStep(), 0);
    }
}

// With the guide lines hidden a construction line is never picked; a text
// is not an element either, so with nothing else the click is refused.
TEST_F(LinesTest, HiddenGuideLinesAndTextsAreNotPicked)
{
    auto guide = std::make_unique<CKRVCline>();
    guide->first = {30, 90};
    guide->second = {190, 90};
    scene.Add(std::move(guide));
    auto text = std::make_unique<CKRVText>();
    text->insert = {120, 80};
    text->height = 5;
    text->text = u"A";
    scene.Add(std::move(text));
    Root().constructionShown = 0;
    auto& op = Start<VCKOpInLinePT>(ID_INPUT_LINE_PT);
    Run({Click(50, 40), Move(120, 89)});
    EXPECT_EQ(op.Element(), nullptr);
    Run({Click(120, 89)});
    EXPECT_EQ(Root().Count(), 2);
    EXPECT_EQ(op.GetStep(), 1);

    // A circle far off is the nearest element then, whatever the distance.
    AddCircle({20, 20}, 5);
    Run({Click(120, 89)});
    ASSERT_EQ(Root().Count(), 4);
    EXPECT_NEAR(std::hypot(LineAt(3).end.x - 20, LineAt(3).end.y - 20), 5, 1e-9);
}

// Two circles of radius 10 about (50, 50) and (130, 50): the common
// tangents over and under them touch at y = 40 and y = 60, on the side
// where they were picked. Straight elements and the first element again
// are refused in either step.
TEST_F(LinesTest, TwoTangentLineBetweenTwoCircles)
{
    AddCircle({50, 50}, 10);
    AddCircle({130, 50}, 10);
    AddLine({20, 90}, {180, 90});
    auto guide = std::make_unique<CKRVCline>();
    guide->first = {10, 10};
    guide->second = {10, 90};
    scene.Add(std::move(guide));
    auto polyline = std::make_unique<CKRVPolyLine>();
    polyline->vertices = {{170, 10}, {190, 10}, {190, 30}};
    scene.Add(std::move(polyline));

    auto& op = Start<VCKOpInLine2T>(ID_INPUT_LINE_2T);
    EXPECT_EQ(op.GetTitle(), u"2接物直線");
    EXPECT_EQ(op.GetKeyInPrompt(), u"1番目の接物を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"接物1を指定してください。");
    for (const tagDVT2D straight : {tagDVT2D{100, 91}, tagDVT2D{11, 50}, tagDVT2D{191, 20}}) {
        Run({Click(straight.x, straight.y)});
        EXPECT_EQ(op.GetStep(), 0);
    }
    Run({Click(50, 39)});
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.FirstElement(), Root().At(0));
    EXPECT_EQ(op.GetKeyInPrompt(), u"2番目の接物を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"接物2を指定してください。");
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{50, 40}));
    for (const tagDVT2D refused : {tagDVT2D{55, 45}, tagDVT2D{100, 91}, tagDVT2D{191, 20}}) {
        Run({Click(refused.x, refused.y)});
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(Root().Count(), 5);
    }

    struct Case {
        tagDVT2D first, second;
        double y;
    };
    const Case cases[] = {{{50, 39}, {130, 39}, 40}, {{50, 61}, {130, 61}, 60}};
    int32_t count = Root().Count();
    RightClick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Run({Click(c.first.x, c.first.y), Move(c.second.x, c.second.y)});
        EXPECT_NEAR_POINT(op.Line().start, 50, c.y, 1e-5);
        EXPECT_NEAR_POINT(op.Line().end, 130, c.y, 1e-5);
        EXPECT_FALSE(Band(op).empty());
        Run({Click(c.second.x, c.second.y)});
        ASSERT_EQ(Root().Count(), ++count);
        EXPECT_NEAR_POINT(LineAt(count - 1).start, 50, c.y, 1e-5);
        EXPECT_NEAR_POINT(LineAt(count - 1).end, 130, c.y, 1e-5);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(op.FirstElement(), nullptr);
    }
    ExpectOneUndoStep(21, count - 1);
}

// ------------------------------------------------------------- the ellipse

// (20, 40), (120, 40), (70, 70): centre (70, 40), rotation 0, radii 50 and
// 30; a vertical axis turns it by π/2 (the direction of growing y).
TEST_F(Oval3PTest, EllipseFromTheAxisAndAThirdPoint)
{
    struct Case {
        tagDVT2D p1, p2, p3;
        tagDVT2D centre;
        double rot, a, b;
    };
    const Case cases[] = {
        {{20, 40}, {120, 40}, {70, 70}, {70, 40}, 0, 50, 30},
        {{20, 10}, {20, 90}, {50, 50}, {20, 50}, kPi / 2, 40, 30},
        {{120, 40}, {20, 40}, {70, 25}, {70, 40}, kPi, 50, 15},
    };
    auto& op = Start<VCKOpInOval3P>(ID_INPUT_OVAL_3P);
    EXPECT_EQ(op.GetTitle(), u"3点楕円");
    int32_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(count);
        EXPECT_EQ(op.GetKeyInPrompt(), u"1点目を指定");
        EXPECT_EQ(op.GetStatusPrompt(), u"1点目を指定してください。");
        Run({Click(c.p1.x, c.p1.y), Click(c.p1.x, c.p1.y)});
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.GetKeyInPrompt(), u"2点目を指定");
        Run({Click(c.p2.x, c.p2.y)});
        EXPECT_EQ(op.GetStep(), 2);
        EXPECT_EQ(op.GetStatusPrompt(), u"形状決定点を指定してください。");
        EXPECT_EQ(Doc().lastInputPoint, c.p2);
        Run({Click(c.p1.x, c.p1.y), Click(c.p2.x, c.p2.y)}); // equal to earlier points
        EXPECT_EQ(op.GetStep(), 2);
        Run({Click(c.p3.x, c.p3.y)});
        ASSERT_EQ(Root().Count(), ++count);
        const auto* oval = dynamic_cast<const CKRVOval*>(Root().At(count - 1));
        ASSERT_NE(oval, nullptr);
        EXPECT_NEAR_POINT(oval->centre, c.centre.x, c.centre.y, 1e-12);
        EXPECT_NEAR(oval->rot, c.rot, 1e-12);
        EXPECT_NEAR(oval->a, c.a, 1e-12);
        EXPECT_NEAR(oval->b, c.b, 1e-12);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(Doc().lastInputPoint, c.p3);
    }
    ExpectOneUndoStep(21, count - 1);
}

// A third point on the axis line, not on either end, would make a flat
// ellipse: it is ignored like a point given twice, the preview shows
// nothing there, and a point off the line still finishes the ellipse.
TEST_F(Oval3PTest, ThirdPointOnTheAxisLineIsIgnored)
{
    auto& op = Start<VCKOpInOval3P>(ID_INPUT_OVAL_3P);
    Run({Click(20, 20), Click(50, 30)}); // slanted: its points are not exact
    for (const tagDVT2D on : {tagDVT2D{80, 40}, tagDVT2D{35, 25}, tagDVT2D{5, 15}}) {
        SCOPED_TRACE(on.x);
        Run({Move(on.x, on.y)});
        EXPECT_TRUE(Band(op).empty());
        Run({Click(on.x, on.y)});
        EXPECT_EQ(op.GetStep(), 2);
        EXPECT_EQ(Root().Count(), 0);
        EXPECT_EQ(Undo().RecordCount(), 0);
        EXPECT_EQ(Doc().IsModified(), 0);
        EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{50, 30}));
    }
    Run({Move(30, 40)});
    EXPECT_FALSE(Band(op).empty());
    Run({Click(30, 40)});
    ASSERT_EQ(Root().Count(), 1);
    // (30, 40) lies |3·20 − 1·10| / √10 from the line through (20, 20) and (50, 30).
    EXPECT_NEAR(static_cast<const CKRVOval*>(Root().At(0))->b, 50 / std::sqrt(10.0), 1e-9);
}

// A typed third point fixes the radius as a click there does; the right
// button steps back one point, the cursor going to the point asked again.
TEST_F(Oval3PTest, TypedThirdPointAndStepsBack)
{
    auto& op = Start<VCKOpInOval3P>(ID_INPUT_OVAL_3P);
    Run({Click(20, 40), Click(120, 40), Move(70, 60)});
    const size_t warps = Bench().Window().warps.size();
    RightClick();
    EXPECT_EQ(op.GetStep(), 1);
    ASSERT_EQ(Bench().Window().warps.size(), warps + 1);
    EXPECT_EQ(Bench().Window().warps.back(), Bench().Client(Mm(120, 40)));
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(Bench().Window().warps.back(), Bench().Client(Mm(20, 40)));

    Run({Click(20, 40), Click(120, 40), Typed(u"70,30")}); // (70, 100 − 30)
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_NEAR(static_cast<const CKRVOval*>(Root().At(0))->b, 30, 1e-12);
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{70, 70}));
}

// ---------------------------------------------------------- the zoom window

// Corners (10, 10) and (60, 35) on the 200 × 100 mm sheet: the view
// centres on (35, 22.5), fractions 0.175 and 0.225, at zoom
// min(200/50, 100/25) = 4, then posts the end of the transient operation.
TEST_F(ZoomRectTest, ZoomsTheViewOntoTheRectangle)
{
    auto& main = Start<VCKOpInLine>(ID_INPUT_LINE);
    Run({Click(5, 5)});
    ASSERT_TRUE(Bench().Manager().OnManagerCommand(ID_ZOOM_RECT));
    auto* zoom = dynamic_cast<VCKOpZoomRect*>(Bench().Manager().TransientOperation());
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetTitle(), u"部分拡大");
    EXPECT_EQ(zoom->GetKeyInPrompt(), u"1点目指定");
    EXPECT_EQ(zoom->GetStatusPrompt(), u"ゾーン1点目を指定してください。");
    // A second request while it runs starts nothing new.
    ASSERT_TRUE(Bench().Manager().OnManagerCommand(ID_ZOOM_RECT));
    EXPECT_EQ(Bench().Manager().TransientOperation(), zoom);

    Run({Click(60, 35), Move(10, 10)});
    EXPECT_EQ(zoom->GetStep(), 1);
    EXPECT_EQ(zoom->GetKeyInPrompt(), u"2点目指定");
    EXPECT_EQ(zoom->GetStatusPrompt(), u"ゾーン2点目を指定してください。");
    EXPECT_FALSE(Band(*zoom).empty());
    // Straight above or beside the first corner: no rectangle.
    Run({Click(60, 80), Click(20, 35)});
    EXPECT_EQ(zoom->GetStep(), 1);
    EXPECT_EQ(Bench().View().zoom, 1.0);
    EXPECT_TRUE(Bench().Frame().posted.empty());

    Run({Click(10, 10)});
    EXPECT_NEAR(Bench().View().centerX, 0.175, 1e-12);
    EXPECT_NEAR(Bench().View().centerY, 0.225, 1e-12);
    EXPECT_EQ(Bench().View().zoom, 4.0);
    ASSERT_EQ(Bench().Frame().posted.size(), 1u);
    EXPECT_EQ(Bench().Frame().posted[0], VCKOpZoomRect::kEndTransient);
    EXPECT_EQ(Doc().lastInputPoint, (tagDVT2D{5, 5})) << "the zoom takes no input point";
    EXPECT_EQ(Root().Count(), 0);

    ASSERT_TRUE(Bench().Manager().OnManagerCommand(VCKOpZoomRect::kEndTransient));
    EXPECT_EQ(Bench().Manager().TransientOperation(), nullptr);
    EXPECT_EQ(Bench().Manager().MainOperation(), &main);
    EXPECT_EQ(main.GetStep(), 1) << "the line goes on where it was";
}

// The right button takes the first corner back; at step 0 it stays.
TEST_F(ZoomRectTest, RightButtonTakesTheFirstCornerBack)
{
    ASSERT_TRUE(Bench().Manager().OnManagerCommand(ID_ZOOM_RECT));
    auto* zoom = dynamic_cast<VCKOpZoomRect*>(Bench().Manager().TransientOperation());
    ASSERT_NE(zoom, nullptr);
    Run({Click(10, 10)});
    RightClick();
    EXPECT_EQ(zoom->GetStep(), 0);
    RightClick();
    EXPECT_EQ(Bench().Manager().TransientOperation(), zoom);
    Run({Click(20, 20), Click(120, 70)});
    EXPECT_EQ(Bench().View().zoom, 2.0);
}

// With the end-point snap on, a line's first point jumps onto a nearby end
// while the zoom window's corners stay where the cursor is.
TEST_F(ZoomRectTest, CornersAreTakenWithoutSnapping)
{
    AddLine({30, 30}, {90, 30});
    Options().PointMode.on = 1;
    Options().PointMode.kinds = SnapKind::EndPoint;
    auto& line = Start<VCKOpInLine>(ID_INPUT_LINE);
    Run({Move(31, 30.5), Click(31, 30.5)});
    EXPECT_EQ(line.Line().start, (tagDVT2D{30, 30})) << "the snap is on";
    RightClick();

    ASSERT_TRUE(Bench().Manager().OnManagerCommand(ID_ZOOM_RECT));
    auto* zoom = dynamic_cast<VCKOpZoomRect*>(Bench().Manager().TransientOperation());
    ASSERT_NE(zoom, nullptr);
    Run({Move(31, 30.5), Click(31, 30.5)});
    EXPECT_EQ(zoom->FirstCorner(), (tagDVT2D{31, 30.5}));
}
