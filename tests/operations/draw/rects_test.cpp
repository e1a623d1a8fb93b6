// The rectangle, revision-cloud and free-curve input on the operation
// bench: clicks, typed points, the right button and the command bar's
// controls through the view, and the entities appended against
// hand-computed corners, chords, rises and fit points.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50), so every half millimetre is a pixel and back. Typed
// absolute points count y up from the sheet's bottom edge, which on the
// bench, without a picture, is its top edge: "x,-y" is the point (x, y).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_rect.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "environment/option_values.h"
#include "environment/startup_settings.h"
#include "geometry/nurbs.h"
#include "operations/draw/draw_input.h"
#include "operations/draw/draw_makers.h"
#include "operations/draw/op_in_cloud.h"
#include "operations/draw/op_in_rect.h"
#include "operations/draw/op_in_spline.h"
#include "platform/profile.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"
#include "tests/support/bench_rows.h"
#include "tests/support/operation_band.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr uint32_t kCtrl = 0x08;

const BenchRow kRight[] = {{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}};

struct Segment {
    tagDVT2D a, b;
};

bool Near(tagDVT2D p, tagDVT2D q, double tolerance = 1e-9)
{
    return std::abs(p.x - q.x) <= tolerance && std::abs(p.y - q.y) <= tolerance;
}

class DrawRectsTest : public ::testing::Test {
protected:
    DrawRectsTest()
    {
        ResetOptionValues();
        setSettingsFolder(settings.path());
        Options().PointMode.on = 0; // the clicks as they come
        CloudReverseMode() = 0;
        benchOwner = std::make_unique<OperationBench>();
        bench().Manager().UseFactoryTable(DrawFactoryTable());
        bench().Frame().optionLists[kOpenClosedList] = 0;
        // Layers with ids, which the undo records find their copies' by.
        EXPECT_TRUE(doc().AllocLayerTable());
        doc().layerCount = 4;
        for (int32_t i = 0; i < 4; ++i)
            doc().Layer(i).visible = 1;
        host().shown.clear();
        host().Clear(DialogKind::InputRectWH);
        host().Clear(DialogKind::InputPitch);
        host().Never(DialogKind::InputRectWH);
        host().Never(DialogKind::InputPitch);
    }
    ~DrawRectsTest() override
    {
        // The cloud writes its settings as it goes: before the folder does.
        benchOwner.reset();
        setSettingsFolder({});
        host().shown.clear();
        host().Clear(DialogKind::InputRectWH);
        host().Clear(DialogKind::InputPitch);
        CloudReverseMode() = 0;
        ResetOptionValues();
    }

    static ScriptedDialogHost& host() { return scriptedDialogHost(); }
    OperationBench& bench() { return *benchOwner; }
    CFsDoc& doc() { return bench().Document(); }
    CKRsVtGrp& root() { return *doc().RootGroup(); }
    CKUndoMgr& undo() { return doc().UndoManager(); }

    template <class Op>
    Op& Start(uint32_t command)
    {
        EXPECT_EQ(bench().Manager().CreateOperation(command, 0), 1);
        auto* op = dynamic_cast<Op*>(bench().Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
    void Run(std::vector<BenchRow> rows) { bench().Run(rows); }
    void RightClick() { bench().Run(kRight); }
    std::vector<DcRecord> Band(VCKOperate& op) { return BandOf(bench(), op); }

    std::vector<Segment> Lines()
    {
        std::vector<Segment> out;
        for (int32_t i = 0; i < root().Count(); ++i)
            if (const auto* line = dynamic_cast<const CKRVLine*>(root().At(i)))
                out.push_back({line->start, line->end});
        return out;
    }
    std::vector<const CKRVArc*> Arcs()
    {
        std::vector<const CKRVArc*> out;
        for (int32_t i = 0; i < root().Count(); ++i)
            if (const auto* arc = dynamic_cast<const CKRVArc*>(root().At(i)))
                out.push_back(arc);
        return out;
    }
    void ExpectLines(const std::vector<Segment>& want)
    {
        const std::vector<Segment> got = Lines();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(Near(got[i].a, want[i].a, 1e-9))
                << got[i].a.x << "," << got[i].a.y << " for " << want[i].a.x << "," << want[i].a.y;
            EXPECT_TRUE(Near(got[i].b, want[i].b, 1e-9))
                << got[i].b.x << "," << got[i].b.y << " for " << want[i].b.x << "," << want[i].b.y;
        }
    }
    // The four sides from corner i to corner i + 1, the last one closing.
    static std::vector<Segment> Sides(tagDVT2D p0, tagDVT2D p1, tagDVT2D p2, tagDVT2D p3)
    {
        return {{p0, p1}, {p1, p2}, {p2, p3}, {p3, p0}};
    }

    std::unique_ptr<OperationBench> benchOwner;
    ScratchFolder settings;
};

// --- Two diagonal corners -------------------------------------------------------

TEST_F(DrawRectsTest, DiagonalCornersGiveFourLinesInOrderUnderOneRecord)
{
    auto& op = Start<VCKOpInRect>(ID_INPUT_RECT);
    EXPECT_EQ(op.GetTitle(), u"矩形");
    EXPECT_EQ(op.GetKeyInPrompt(), u"１点目を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"１点目を指定してください。");
    Run({Click(10, 10)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"２点目を指定");
    EXPECT_EQ(doc().lastInputPoint, (tagDVT2D{10, 10}));
    Run({Move(30, 20)});
    EXPECT_EQ(op.SecondCorner(), (tagDVT2D{30, 20}));
    EXPECT_FALSE(Band(op).empty());

    const int32_t records = undo().RecordCount();
    Run({Click(40, 30)});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(doc().lastInputPoint, (tagDVT2D{40, 30}));
    ExpectLines(
        {{{10, 10}, {40, 10}}, {{40, 10}, {40, 30}}, {{40, 30}, {10, 30}}, {{10, 30}, {10, 10}}});
    EXPECT_EQ(undo().RecordCount(), records + 1);
    EXPECT_EQ(undo().Current()->GetType(), kRectUndo);
    EXPECT_EQ(doc().IsModified(), 1);

    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(root().Count(), 0) << "one undo takes all four";
    ASSERT_EQ(undo().Redo(), 1);
    ExpectLines(
        {{{10, 10}, {40, 10}}, {{40, 10}, {40, 30}}, {{40, 30}, {10, 30}}, {{10, 30}, {10, 10}}});
}

// A second corner with the first's x or y, or on it, draws nothing and
// keeps the first corner; a right click goes back to it.
TEST_F(DrawRectsTest, DiagonalCornerInLineWithTheFirstIsIgnored)
{
    auto& op = Start<VCKOpInRect>(ID_INPUT_RECT);
    Run({Click(10, 10)});
    const tagDVT2D ignored[] = {{10, 50}, {60, 10}, {10, 10}};
    for (const tagDVT2D p : ignored) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        Run({Click(p.x, p.y)});
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(root().Count(), 0);
        EXPECT_EQ(op.FirstCorner(), (tagDVT2D{10, 10}));
    }
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    Run({Click(20, 20), Typed(u"60,-40")}); // y counts up from the sheet's top edge here
    ExpectLines(Sides({20, 20}, {60, 20}, {60, 40}, {20, 40}));
}

// --- Width, height and rotation ----------------------------------------------------

// Hand-computed corners for a 100 × 50 rectangle placed at (200, 200),
// typed as "200,-200" (the bench sheet counts y up from its top edge): P0 lower-left, P1 upper-left, P2 upper-right, P3
// lower-right as the sheet shows them. A right click reopens the dialog
// for the next case.
TEST_F(DrawRectsTest, WidthHeightRectangleByCentreCornerAndRotation)
{
    struct Case {
        double rotation;
        int lowerLeft;
        tagDVT2D p[4];
    };
    const Case cases[] = {
        {0, 0, {{150, 225}, {150, 175}, {250, 175}, {250, 225}}},
        {0, 1, {{200, 200}, {200, 150}, {300, 150}, {300, 200}}},
        {90, 0, {{225, 250}, {175, 250}, {175, 150}, {225, 150}}},
        {180, 1, {{200, 200}, {200, 250}, {100, 250}, {100, 200}}},
    };
    host().Queue(DialogKind::InputRectWH,
                 {{{"width", 100.0}, {"height", 50.0}, {"angle", 0.0}, {"lowerLeft", 0.0}}});
    auto& op = Start<VCKOpInRectWH>(ID_INPUT_RECTWH);
    ASSERT_EQ(host().ShownCount(DialogKind::InputRectWH), 1u);
    EXPECT_EQ(op.GetTitle(), u"2辺長さ矩形");
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"配置点指定");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        if (i > 0) {
            host().Queue(DialogKind::InputRectWH,
                         {{{"angle", c.rotation}, {"lowerLeft", double(c.lowerLeft)}}});
            RightClick();
            ASSERT_EQ(op.GetStep(), 1);
        }
        const int32_t before = root().Count();
        const tagDVT2D last = doc().lastInputPoint;
        Run({Typed(u"200,-200")});
        const std::vector<Segment> lines = Lines();
        ASSERT_EQ(lines.size(), size_t(before + 4));
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(Near(lines[size_t(before + k)].a, c.p[k], 1e-9)) << "side " << k;
            EXPECT_TRUE(Near(lines[size_t(before + k)].b, c.p[(k + 1) % 4], 1e-9)) << "side " << k;
        }
        EXPECT_EQ(op.GetStep(), 1) << "placed again and again";
        EXPECT_EQ(doc().lastInputPoint, last);
        EXPECT_EQ(undo().Current()->GetType(), kRectUndo);
    }
    EXPECT_EQ(host().ShownCount(DialogKind::InputRectWH), std::size(cases));
}

// The dialog shows the sides at the drawing scale in every unit, pixels
// included, and the sides typed come back through the scale: 2 × 3 typed
// in cm at 1/100 is 0.2 × 0.3 mm; 254 × 127 pixels at 200 dpi and 1/2
// are 127 × 63.5 pixels of the sheet.
TEST_F(DrawRectsTest, WidthHeightDialogWorksAtTheDrawingScale)
{
    struct Case {
        int32_t unit;
        int32_t numerator, denominator;
        double shownWidth; // 100 mm
        double typedW, typedH;
        double w, h; // mm
    };
    const Case cases[] = {
        {1, 1, 100, 1000, 2, 3, 0.2, 0.3},
        {4, 1, 2, 1574.803212, 254, 127, 16.129, 8.0645},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        Options().DisplayUnit = c.unit;
        Options().DefaultDpi = 200;
        doc().scaleNumerator = c.numerator;
        doc().scaleDenominator = c.denominator;
        host().shown.clear();
        host().Queue(DialogKind::InputRectWH,
                     {{{"width", c.typedW}, {"height", c.typedH}, {"lowerLeft", 1.0}}});
        auto& op = Start<VCKOpInRectWH>(ID_INPUT_RECTWH);
        ASSERT_EQ(op.GetStep(), 1);
        const auto& shown = host().Shown<CDlgInputRectWH>(DialogKind::InputRectWH);
        EXPECT_NEAR(shown.width, c.shownWidth, 1e-6);
        EXPECT_NEAR(op.width, c.w, 1e-5);
        EXPECT_NEAR(op.height, c.h, 1e-5);
        root().Clear();
        Run({Click(20, 80)});
        const std::vector<Segment> lines = Lines();
        ASSERT_GE(lines.size(), 4u);
        EXPECT_TRUE(Near(lines[0].a, {20, 80}));
        EXPECT_NEAR(lines[0].b.y, 80 - c.h, 1e-5);
        EXPECT_NEAR(lines[1].b.x, 20 + c.w, 1e-5);
    }
}

// Cancel at the start waits at step 0, where a click or Enter opens the
// dialog again; Cancel there keeps the values it had.
TEST_F(DrawRectsTest, WidthHeightCancelWaitsForTheDialog)
{
    auto& op = Start<VCKOpInRectWH>(ID_INPUT_RECTWH);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.GetKeyInPrompt(), u"形状値を入力");
    EXPECT_EQ(op.GetStatusPrompt(), u"幅、高さ、回転角を指定してください。");
    Run({Click(50, 50)});
    EXPECT_EQ(host().ShownCount(DialogKind::InputRectWH), 2u);
    EXPECT_EQ(root().Count(), 0);
    host().Queue(DialogKind::InputRectWH, {{{"width", 30.0}, {"height", 20.0}}});
    Run({Typed(u"")});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_DOUBLE_EQ(op.width, 30);
    // Back to the dialog and cancelled: the step waits, the values stay.
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_DOUBLE_EQ(op.width, 30);
    EXPECT_DOUBLE_EQ(op.height, 20);
}

// --- Three points -----------------------------------------------------------------

TEST_F(DrawRectsTest, ThreePointRectangle)
{
    auto& op = Start<VCKOpInRect3P>(ID_INPUT_RECT3P);
    EXPECT_EQ(op.GetTitle(), u"直線3点矩形");
    Run({Click(10, 10)});
    EXPECT_EQ(op.GetKeyInPrompt(), u"２点目を指定");
    Run({Click(110, 10)});
    EXPECT_EQ(op.GetKeyInPrompt(), u"３点目を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"３点目を指定してください。");
    EXPECT_EQ(doc().lastInputPoint, (tagDVT2D{110, 10}));
    Run({Click(40, 50)});
    ExpectLines(Sides({10, 10}, {110, 10}, {110, 50}, {10, 50}));
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(doc().lastInputPoint, (tagDVT2D{40, 50}));
    EXPECT_EQ(undo().Current()->GetType(), kRectUndo);

    // A slanted side: (20, 20) to (50, 60) is 50 long; the third point 10
    // to its right gives the offset (8, -6).
    root().Clear();
    Run({Click(20, 20), Click(50, 60), Click(58, 54)});
    ExpectLines(Sides({20, 20}, {50, 60}, {58, 54}, {28, 14}));
}

// A second point on the first is ignored, and a third point on the line
// of the first side would make a rectangle without width: it is refused
// and the step stays, so the next good point still makes the rectangle.
TEST_F(DrawRectsTest, ThreePointRectangleRefusesNoSideAndNoWidth)
{
    auto& op = Start<VCKOpInRect3P>(ID_INPUT_RECT3P);
    Run({Click(10, 10), Click(10, 10)});
    EXPECT_EQ(op.GetStep(), 1);
    Run({Click(110, 10)});
    ASSERT_EQ(op.GetStep(), 2);
    const int32_t records = undo().RecordCount();
    const tagDVT2D onTheLine[] = {{60, 10}, {150, 10}, {10, 10}, {110, 10}, {5, 10}};
    for (const tagDVT2D p : onTheLine) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        Run({Click(p.x, p.y)});
        EXPECT_EQ(op.GetStep(), 2);
        EXPECT_EQ(root().Count(), 0);
        EXPECT_EQ(undo().RecordCount(), records);
        EXPECT_EQ(doc().IsModified(), 0);
    }
    Run({Click(30, 30)});
    ExpectLines(Sides({10, 10}, {110, 10}, {110, 30}, {10, 30}));
}

// A right click at the third point goes back to the second, which then
// follows the cursor, with the rubber band as the first side only.
TEST_F(DrawRectsTest, ThreePointRightClickReturnsToTheSecondPoint)
{
    auto& op = Start<VCKOpInRect3P>(ID_INPUT_RECT3P);
    Run({Click(10, 10), Click(110, 10), Move(60, 40)});
    EXPECT_EQ(op.Corners()[2], (tagDVT2D{110, 40}));
    RightClick();
    EXPECT_EQ(op.GetStep(), 1);
    Run({Move(90, 30)});
    const auto corners = op.Corners();
    EXPECT_EQ(corners[1], (tagDVT2D{90, 30}));
    EXPECT_EQ(corners[2], (tagDVT2D{90, 30}));
    EXPECT_EQ(corners[3], (tagDVT2D{90, 30}));
    Run({Click(90, 10), Click(50, 40)});
    ExpectLines(Sides({10, 10}, {90, 10}, {90, 40}, {10, 40}));
}

// With Ctrl the second point turns about the first onto the 45° step,
// keeping its distance: (10, 10) to (40, 50) is 50 long at −53.1° as the
// sheet shows it, so it goes to −45°, 50/√2 right of and below (10, 10).
TEST_F(DrawRectsTest, ThreePointSecondPointTakesTheAngleStepWithCtrl)
{
    auto& op = Start<VCKOpInRect3P>(ID_INPUT_RECT3P);
    Run({Click(10, 10), Click(40, 50, kCtrl)});
    ASSERT_EQ(op.GetStep(), 2);
    const double r = 50 / std::sqrt(2.0);
    const tagDVT2D p1 = op.Corners()[1];
    EXPECT_NEAR(p1.x, 10 + r, 1e-9);
    EXPECT_NEAR(p1.y, 10 + r, 1e-9);
    // A typed point never carries Ctrl.
    Run({{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}, Typed(u"40,-50")});
    EXPECT_EQ(op.Corners()[1], (tagDVT2D{40, 50}));
}

// --- Revision cloud ---------------------------------------------------------------

// The middle of an arc's counter-clockwise (on the sheet) sweep from its
// start to its end, worked without the arc's own angle helpers.
tagDVT2D SweepMiddle(const CKRVArc& arc)
{
    const auto screen = [&](tagDVT2D p) {
        return std::atan2(-(p.y - arc.centre.y), p.x - arc.centre.x);
    };
    const double a0 = screen(arc.start);
    double a1 = screen(arc.end);
    if (a1 < a0)
        a1 += 2 * M_PI;
    const double mid = (a0 + a1) / 2;
    return {arc.centre.x + arc.radius * std::cos(mid), arc.centre.y - arc.radius * std::sin(mid)};
}

bool SameChord(const CKRVArc& arc, tagDVT2D s, tagDVT2D e)
{
    return (Near(arc.start, s, 1e-9) && Near(arc.end, e, 1e-9)) ||
           (Near(arc.start, e, 1e-9) && Near(arc.end, s, 1e-9));
}

// An arc against its chord, its rise and its bulge: the middle of its
// sweep must lie `rise` from the chord's middle along `out`.
void ExpectCloudArc(const CKRVArc& arc, tagDVT2D s, tagDVT2D e, double rise, tagDVT2D out)
{
    ASSERT_TRUE(SameChord(arc, s, e))
        << "ends " << arc.start.x << "," << arc.start.y << " " << arc.end.x << "," << arc.end.y;
    EXPECT_EQ(arc.direction, 0);
    EXPECT_NEAR(std::hypot(s.x - arc.centre.x, s.y - arc.centre.y), arc.radius, 1e-9);
    EXPECT_NEAR(std::hypot(e.x - arc.centre.x, e.y - arc.centre.y), arc.radius, 1e-9);
    const tagDVT2D top = SweepMiddle(arc);
    const tagDVT2D want{(s.x + e.x) / 2 + rise * out.x, (s.y + e.y) / 2 + rise * out.y};
    EXPECT_TRUE(Near(top, want, 1e-9))
        << "middle " << top.x << "," << top.y << " for " << want.x << "," << want.y;
}

struct Chord {
    tagDVT2D s, e;
    double rise;
    tagDVT2D out;
};

// The cloud round the rectangle (10, 10)-(110, 60) with pitch 5 and
// maximum 20, in the order the sides run: down the left side, along the
// bottom, up the right, back along the top. Sides of 50 take two chords
// of 20 and a rest of 10 rising 2.5; sides of 100 five chords of 20.
std::vector<Chord> RectangleCloud(double sign)
{
    std::vector<Chord> c;
    const tagDVT2D left{-sign, 0}, down{0, sign}, right{sign, 0}, up{0, -sign};
    c.push_back({{10, 10}, {10, 30}, 5, left});
    c.push_back({{10, 30}, {10, 50}, 5, left});
    c.push_back({{10, 50}, {10, 60}, 2.5, left});
    for (double x = 10; x < 110; x += 20)
        c.push_back({{x, 60}, {x + 20, 60}, 5, down});
    c.push_back({{110, 60}, {110, 40}, 5, right});
    c.push_back({{110, 40}, {110, 20}, 5, right});
    c.push_back({{110, 20}, {110, 10}, 2.5, right});
    for (double x = 110; x > 10; x -= 20)
        c.push_back({{x, 10}, {x - 20, 10}, 5, up});
    return c;
}

TEST_F(DrawRectsTest, CloudRoundTheRectangleOfTwoCorners)
{
    auto& op = Start<VCKOpInCloud>(ID_INPUT_CLOUD);
    ASSERT_EQ(host().ShownCount(DialogKind::InputPitch), 1u);
    EXPECT_EQ(op.GetStep(), 0) << "the dialog was cancelled";
    EXPECT_EQ(op.GetKeyInPrompt(), u"パラメータを入力");
    host().Queue(DialogKind::InputPitch, {{{"pitch", 5.0}, {"maxLength", 20.0}}});
    Run({Click(60, 60)}); // opens the dialog again
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetTitle(), u"雲マーク");
    EXPECT_EQ(op.GetKeyInPrompt(), u"開始点を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"開始点を指定してください。");
    Run({Click(10, 10)});
    EXPECT_EQ(op.GetKeyInPrompt(), u"頂点を指定");
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101}));
    Run({Move(70, 40)});
    EXPECT_FALSE(Band(op).empty()) << "the rectangle and its cloud follow the cursor";
    Run({Click(110, 60)});
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, kFinishButton}));
    EXPECT_EQ(doc().lastInputPoint, (tagDVT2D{110, 60}));

    const int32_t records = undo().RecordCount();
    EXPECT_EQ(op.OnCommandBarButton(kFinishButton), 1);
    EXPECT_EQ(op.GetStep(), 1) << "ready for the next cloud";
    const std::vector<Chord> want = RectangleCloud(1);
    const std::vector<const CKRVArc*> arcs = Arcs();
    ASSERT_EQ(arcs.size(), want.size());
    EXPECT_EQ(root().Count(), int32_t(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectCloudArc(*arcs[i], want[i].s, want[i].e, want[i].rise, want[i].out);
    }
    // One group, nothing left selected, one record that takes it all back.
    for (size_t i = 0; i < arcs.size(); ++i) {
        const uint32_t status = arcs[i]->GetStatus();
        EXPECT_EQ(status & kStatusSelected, 0u);
        EXPECT_EQ(status & (kStatusGroupHead | kStatusGroupMember),
                  i == 0 ? kStatusGroupHead : kStatusGroupMember);
    }
    EXPECT_EQ(doc().selection.total, 0);
    EXPECT_EQ(undo().RecordCount(), records + 1);
    EXPECT_EQ(undo().Current()->GetType(), kCloudUndo);
    EXPECT_EQ(doc().IsModified(), 1);
}

// Every arc stands once in its draw-order list after the commit and after
// a redo, and none after the undo, which takes the whole cloud in one step.
TEST_F(DrawRectsTest, CloudUndoTakesTheWholeGroupAndRedoBringsItBack)
{
    host().Always(DialogKind::InputPitch, {{}});
    auto& op = Start<VCKOpInCloud>(ID_INPUT_CLOUD);
    Run({Click(10, 10), Click(110, 60), Typed(u"")});
    ASSERT_EQ(op.GetStep(), 1);
    const auto orderOf = [&] { return root().drawOrder[CKRsVtGrp::DrawOrderList(kTypeArc)]; };
    const auto expectInOrder = [&] {
        const std::vector<EntityId> order = orderOf();
        EXPECT_EQ(order.size(), size_t(root().Count()));
        for (int32_t i = 0; i < root().Count(); ++i)
            EXPECT_EQ(std::count(order.begin(), order.end(), root().At(i)->id), 1) << i;
    };
    ASSERT_EQ(root().Count(), 16);
    expectInOrder();
    std::vector<std::pair<tagDVT2D, tagDVT2D>> ends;
    for (const CKRVArc* arc : Arcs())
        ends.emplace_back(arc->start, arc->end);

    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(root().Count(), 0);
    EXPECT_TRUE(orderOf().empty());
    ASSERT_EQ(undo().Redo(), 1);
    ASSERT_EQ(root().Count(), 16);
    expectInOrder();
    const std::vector<const CKRVArc*> again = Arcs();
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i]->start, ends[i].first);
        EXPECT_EQ(again[i]->end, ends[i].second);
        EXPECT_EQ(again[i]->GetStatus() & (kStatusGroupHead | kStatusGroupMember),
                  i == 0 ? kStatusGroupHead : kStatusGroupMember);
    }
}

// Bulging inwards, the arcs at the corners after the first overlap and
// are cut back to their crossing; every other arc is as outwards but
// mirrored in its chord, and every arc's middle lies inside.
TEST_F(DrawRectsTest, CloudReverseModeBulgesInwards)
{
    host().Queue(DialogKind::InputPitch, {{{"reverse", 1.0}}});
    auto& op = Start<VCKOpInCloud>(ID_INPUT_CLOUD);
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.ReverseSign(), -1);
    Run({Click(10, 10), Click(110, 60)});
    (void)op.OnCommandBarButton(kFinishButton);
    const std::vector<Chord> want = RectangleCloud(-1);
    const std::vector<const CKRVArc*> arcs = Arcs();
    ASSERT_EQ(arcs.size(), want.size());
    const tagDVT2D joined[] = {{10, 60}, {110, 60}, {110, 10}};
    int cut = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const tagDVT2D middle = SweepMiddle(*arcs[i]);
        EXPECT_TRUE(middle.x > 10 && middle.x < 110 && middle.y > 10 && middle.y < 60);
        bool atJoin = false;
        for (const tagDVT2D corner : joined)
            atJoin = atJoin || Near(want[i].s, corner) || Near(want[i].e, corner);
        if (atJoin && !SameChord(*arcs[i], want[i].s, want[i].e)) {
            ++cut;
            continue;
        }
        ExpectCloudArc(*arcs[i], want[i].s, want[i].e, want[i].rise, want[i].out);
    }
    EXPECT_EQ(cut, 6) << "two arcs at each corner but the first";
}

// A side of 42 takes two chords of 21, as its rest of 2 is under a tenth
// of it; a side of 12, shorter than one arc, takes one arc over exactly
// that side rising 5 · 12 / 20 = 3, and no arc ends beyond its corners.
TEST_F(DrawRectsTest, CloudSpreadsASmallRestAndCoversShortSidesExactly)
{
    host().Always(DialogKind::InputPitch, {{}});
    auto& op = Start<VCKOpInCloud>(ID_INPUT_CLOUD);
    Run({Click(10, 10), Click(52, 60)});
    (void)op.OnCommandBarButton(kFinishButton);
    std::vector<const CKRVArc*> bottom;
    for (const CKRVArc* arc : Arcs())
        if (arc->start.y == 60 && arc->end.y == 60)
            bottom.push_back(arc);
    ASSERT_EQ(bottom.size(), 2u);
    ExpectCloudArc(*bottom[0], {10, 60}, {31, 60}, 5, {0, 1});
    ExpectCloudArc(*bottom[1], {31, 60}, {52, 60}, 5, {0, 1});

    root().Clear();
    Run({Click(10, 10), Click(22, 60)});
    (void)op.OnCommandBarButton(kFinishButton);
    const std::vector<const CKRVArc*> arcs = Arcs();
    ASSERT_EQ(arcs.size(), 8u); // 3 down, 1 along, 3 up, 1 back
    ExpectCloudArc(*arcs[3], {10, 60}, {22, 60}, 3, {0, 1});
    ExpectCloudArc(*arcs[7], {22, 10}, {10, 10}, 3, {0, -1});
    for (const CKRVArc* arc : arcs)
        for (const tagDVT2D p : {arc->start, arc->end}) {
            EXPECT_GE(p.x, 10);
            EXPECT_LE(p.x, 22);
            EXPECT_GE(p.y, 10);
            EXPECT_LE(p.y, 60);
        }
}

// A last point on the first closes the polygon with a side of no length:
// that side makes no arc, and no arc of another side is lost or made
// from 0/0. The triangle (10,10), (110,10), (60,60): 5 arcs on the top,
// 3 of 20 and a rest on each slanted side of 70.7.
TEST_F(DrawRectsTest, CloudSideWithoutLengthMakesNoArc)
{
    host().Always(DialogKind::InputPitch, {{}});
    auto& op = Start<VCKOpInCloud>(ID_INPUT_CLOUD);
    Run({Click(10, 10), Click(110, 10), Click(60, 60), Click(10, 10)});
    ASSERT_EQ(op.GetStep(), 5);
    (void)op.OnCommandBarButton(kFinishButton);
    const std::vector<const CKRVArc*> arcs = Arcs();
    ASSERT_EQ(arcs.size(), 13u);
    for (const CKRVArc* arc : arcs) {
        EXPECT_TRUE(std::isfinite(arc->radius) && std::isfinite(arc->centre.x) &&
                    std::isfinite(arc->centre.y));
        EXPECT_GT(arc->radius, 0);
    }
    // The top bulges up, away from the triangle.
    for (int i = 0; i < 5; ++i)
        ExpectCloudArc(*arcs[size_t(i)], {10.0 + 20 * i, 10}, {30.0 + 20 * i, 10}, 5, {0, -1});
}

// The probe beside the first side lies level with the vertex (40, 50) of
// this pentagon; that vertex is one crossing, not two, so every arc still
// bulges outwards. Judged against the pentagon's sides: this convex shape
// holds a point when the cross product of every side with the point is
// not negative.
TEST_F(DrawRectsTest, CloudBulgesOutWhenAVertexIsLevelWithTheProbe)
{
    const tagDVT2D w[] = {{100, 40}, {100, 60}, {50, 60}, {40, 50}, {50, 40}};
    const auto arcs = MakeCloudArcs(w, 2, 8, 1);
    ASSERT_FALSE(arcs.empty());
    const auto inside = [&](tagDVT2D p) {
        for (size_t i = 0; i < 5; ++i) {
            const tagDVT2D a = w[i], b = w[(i + 1) % 5];
            if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(inside({70, 50}));
    for (size_t i = 0; i < arcs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(inside(SweepMiddle(*arcs[i])));
    }
}

// The same two corners on one line: the rectangle has two sides without
// length, which make nothing; the other two are covered both ways.
TEST_F(DrawRectsTest, CloudOfTwoCornersOnOneLevel)
{
    host().Always(DialogKind::InputPitch, {{}});
    auto& op = Start<VCKOpInCloud>(ID_INPUT_CLOUD);
    Run({Click(10, 30), Click(110, 30)});
    (void)op.OnCommandBarButton(kFinishButton);
    const std::vector<const CKRVArc*> arcs = Arcs();
    ASSERT_EQ(arcs.size(), 10u);
    for (const CKRVArc* arc : arcs)
        EXPECT_TRUE(std::isfinite(arc->radius) && arc->radius > 0);
}

// Where the arcs of two sides overlap at a corner that turns inwards,
// both are cut back to their second crossing, which lies on both circles.
TEST_F(DrawRectsTest, CloudJoinsArcsAtAnInwardCorner)
{
    // An L: the corner (60, 40) turns into the shape.
    const tagDVT2D l[] = {{10, 10}, {10, 90}, {110, 90}, {110, 40}, {60, 40}, {60, 10}};
    const auto arcs = MakeCloudArcs(l, 5, 20, 1);
    ASSERT_FALSE(arcs.empty());
    // The arcs that met at (60, 40): the last of the side into it and the
    // first of the side out of it.
    size_t into = arcs.size();
    for (size_t i = 0; i + 1 < arcs.size(); ++i) {
        const CKRVArc& a = *arcs[i];
        const CKRVArc& b = *arcs[i + 1];
        const bool aOnSide = std::abs(a.start.y - 40) < 1e-9 || std::abs(a.end.y - 40) < 1e-9;
        const bool bOnSide = std::abs(b.start.x - 60) < 1e-9 || std::abs(b.end.x - 60) < 1e-9;
        if (aOnSide && bOnSide &&
            !(std::abs(a.start.x - 60) < 1e-9 && std::abs(a.end.x - 60) < 1e-9))
            into = i;
    }
    ASSERT_LT(into, arcs.size());
    const CKRVArc& a = *arcs[into];
    const CKRVArc& b = *arcs[into + 1];
    const auto atCorner = [](tagDVT2D p) { return Near(p, {60, 40}, 1e-6); };
    EXPECT_FALSE(atCorner(a.start) || atCorner(a.end)) << "cut back from the corner";
    EXPECT_FALSE(atCorner(b.start) || atCorner(b.end));
    // They share the cut point, which lies on both circles.
    bool shared = false;
    for (const tagDVT2D p : {a.start, a.end})
        for (const tagDVT2D q : {b.start, b.end})
            if (Near(p, q, 1e-9)) {
                shared = true;
                EXPECT_NEAR(std::hypot(p.x - a.centre.x, p.y - a.centre.y), a.radius, 1e-9);
                EXPECT_NEAR(std::hypot(p.x - b.centre.x, p.y - b.centre.y), b.radius, 1e-9);
            }
    EXPECT_TRUE(shared);
}

// An empty Enter after one point only redraws; a point on the last one is
// refused; right clicks take points back and, past the first, reopen the
// dialog.
TEST_F(DrawRectsTest, CloudEmptyEnterAfterOnePointOnlyRedraws)
{
    host().Always(DialogKind::InputPitch, {{}});
    auto& op = Start<VCKOpInCloud>(ID_INPUT_CLOUD);
    Run({Click(10, 10)});
    const int32_t records = undo().RecordCount();
    bench().Frame().viewUpdates.clear();
    Run({Typed(u"")});
    EXPECT_EQ(root().Count(), 0);
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(undo().RecordCount(), records);
    ASSERT_FALSE(bench().Frame().viewUpdates.empty());
    EXPECT_EQ(bench().Frame().viewUpdates.back().hint, 0);

    Run({Click(50, 50), Click(50, 50)});
    EXPECT_EQ(op.GetStep(), 3);
    EXPECT_EQ(op.Path().size(), 3u);
    RightClick();
    EXPECT_EQ(op.GetStep(), 2);
    RightClick();
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_TRUE(op.Path().empty());
    const size_t dialogs = host().ShownCount(DialogKind::InputPitch);
    RightClick();
    EXPECT_EQ(host().ShownCount(DialogKind::InputPitch), dialogs + 1);
    EXPECT_EQ(op.GetStep(), 1);
}

// While dragging with Ctrl the moving point turns onto the angle step and
// the mouse cursor follows it when it lies more than 5 pixels away.
TEST_F(DrawRectsTest, CloudDragWithCtrlPullsTheCursor)
{
    host().Always(DialogKind::InputPitch, {{}});
    auto& op = Start<VCKOpInCloud>(ID_INPUT_CLOUD);
    Run({Click(20, 20)});
    bench().Window().warps.clear();
    Run({Move(60, 24, kCtrl)});
    const tagDVT2D moving = op.Path().back();
    EXPECT_NEAR(moving.y, 20, 1e-9) << "turned onto the level";
    EXPECT_NEAR(moving.x, 20 + std::hypot(40.0, 4.0), 1e-9);
    ASSERT_EQ(bench().Window().warps.size(), 1u);
    EXPECT_EQ(bench().Window().warps[0].y, bench().Client(Mm(20, 20)).y);
    bench().Window().warps.clear();
    Run({Move(60, 21, kCtrl)}); // within 5 pixels of the turned point
    EXPECT_TRUE(bench().Window().warps.empty());
}

// The pitch and maximum come from the settings at the start and go back
// to them, written to the settings file, when the operation ends.
TEST_F(DrawRectsTest, CloudSettingsTakenAtTheStartAndWrittenAtTheEnd)
{
    Options().General.cloudPitch = 8;
    Options().General.cloudMaxLength = 25;
    host().Queue(DialogKind::InputPitch, {{{"pitch", 7.5}, {"maxLength", 30.0}}});
    auto& op = Start<VCKOpInCloud>(ID_INPUT_CLOUD);
    const auto& shown = host().Shown<CDlgInputPitch>(DialogKind::InputPitch);
    EXPECT_DOUBLE_EQ(shown.pitch, 8);
    EXPECT_DOUBLE_EQ(shown.maxLength, 25);
    EXPECT_DOUBLE_EQ(op.Pitch(), 7.5);
    EXPECT_DOUBLE_EQ(op.MaxLength(), 30);

    (void)Start<VCKOpInRect>(ID_INPUT_RECT); // the cloud ends
    EXPECT_DOUBLE_EQ(Options().General.cloudPitch, 7.5);
    EXPECT_DOUBLE_EQ(Options().General.cloudMaxLength, 30);
    const std::string bytes = fileBytes(settings / kOptionIniName);
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    EXPECT_NE(text.find(u"CloudPitch=7.5"), std::u16string::npos);
    EXPECT_NE(text.find(u"CloudMaxlen=30"), std::u16string::npos);
}

// A pitch typed at step 0 is what the dialog opens with; a length of 0 in
// the dialog counts as Cancel and keeps the values.
TEST_F(DrawRectsTest, CloudTypedPitchAndRefusedLengths)
{
    auto& op = Start<VCKOpInCloud>(ID_INPUT_CLOUD);
    ASSERT_EQ(op.GetStep(), 0);
    host().Queue(DialogKind::InputPitch, {{}, kIdCancel});
    Run({Typed(u"3")});
    EXPECT_DOUBLE_EQ(host().Shown<CDlgInputPitch>(DialogKind::InputPitch, 1).pitch, 3);
    EXPECT_EQ(op.GetStep(), 0);
    Run({Typed(u"x")});
    EXPECT_EQ(op.GetStep(), 0);
}

// --- Free curve -------------------------------------------------------------------

// The least distance from p to the curve: a dense walk over its
// parameters, then a narrowing search about the best sample.
double DistanceToCurve(const tagRVSPLINE& curve, tagDVT2D p)
{
    const double t0 = curve.FirstParam();
    const double t1 = curve.LastParam();
    const auto at = [&](double t) {
        tagDVT2D q{};
        EvaluatePoint(curve, t, FindKnotSpan(curve, t), q);
        return std::hypot(q.x - p.x, q.y - p.y);
    };
    constexpr int kSamples = 4000;
    double best = t0;
    for (int i = 0; i <= kSamples; ++i) {
        const double t = t0 + (t1 - t0) * i / kSamples;
        if (at(t) < at(best))
            best = t;
    }
    double lo = std::max(t0, best - (t1 - t0) / kSamples);
    double hi = std::min(t1, best + (t1 - t0) / kSamples);
    for (int i = 0; i < 200; ++i) {
        const double a = lo + (hi - lo) / 3;
        const double b = hi - (hi - lo) / 3;
        (at(a) < at(b) ? hi : lo) = at(a) < at(b) ? b : a;
    }
    return at((lo + hi) / 2);
}

TEST_F(DrawRectsTest, SplineThroughThreePointsOpen)
{
    auto& op = Start<VCKOpInSpline>(ID_INPUT_SPLINE);
    EXPECT_EQ(op.GetTitle(), u"自由曲線");
    EXPECT_EQ(op.GetKeyInPrompt(), u"開始点を指定");
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, kOpenClosedList}));
    Run({Click(20, 20)});
    EXPECT_EQ(op.GetKeyInPrompt(), u"通過点を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"通過点を指定、または終了してください。");
    Run({Click(60, 50), Move(80, 40)});
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, kOpenClosedList, kFinishButton}));
    EXPECT_FALSE(Band(op).empty());
    Run({Click(100, 30)});
    EXPECT_EQ(doc().lastInputPoint, (tagDVT2D{100, 30}));
    const int32_t records = undo().RecordCount();
    EXPECT_EQ(op.OnCommandBarButton(kFinishButton), 1);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_TRUE(op.Points().empty());
    ASSERT_EQ(root().Count(), 1);
    const auto* curve = dynamic_cast<const CKRVNurbs*>(root().At(0));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->IsClosed(), 0);
    for (const tagDVT2D p : {tagDVT2D{20, 20}, tagDVT2D{60, 50}, tagDVT2D{100, 30}})
        EXPECT_LT(DistanceToCurve(*curve, p), 1e-6) << p.x << "," << p.y;
    // Not through the moving point's last place or beyond the last point.
    EXPECT_GT(DistanceToCurve(*curve, {110, 25}), 1);
    EXPECT_EQ(undo().RecordCount(), records + 1);
    EXPECT_EQ(doc().IsModified(), 1);
    ASSERT_EQ(undo().Undo(), 1);
    EXPECT_EQ(root().Count(), 0) << "one step";
}

// Closed needs three fixed points: with two the finish is not offered and
// an empty Enter does nothing; after a third the closed curve finishes.
TEST_F(DrawRectsTest, SplineClosedNeedsThreePoints)
{
    bench().Frame().optionLists[kOpenClosedList] = 1;
    auto& op = Start<VCKOpInSpline>(ID_INPUT_SPLINE);
    Run({Click(20, 20), Click(80, 20)});
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, kOpenClosedList}));
    Run({Typed(u"")});
    EXPECT_EQ(op.GetStep(), 2);
    (void)op.OnCommandBarButton(kFinishButton);
    EXPECT_EQ(root().Count(), 0);
    Run({Click(50, 70)});
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, kOpenClosedList, kFinishButton}));
    Run({Typed(u"")});
    ASSERT_EQ(root().Count(), 1);
    const auto* curve = dynamic_cast<const CKRVNurbs*>(root().At(0));
    ASSERT_NE(curve, nullptr);
    EXPECT_NE(curve->IsClosed(), 0);
    for (const tagDVT2D p : {tagDVT2D{20, 20}, tagDVT2D{80, 20}, tagDVT2D{50, 70}})
        EXPECT_LT(DistanceToCurve(*curve, p), 1e-6);
}

// A click back on the first of three points closes the curve there and
// then, whichever way the list reads: the start is kept once, and the
// curve runs on through it without a kink.
TEST_F(DrawRectsTest, SplineClosedByAClickOnTheStart)
{
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        root().Clear();
        bench().Frame().optionLists[kOpenClosedList] = mode;
        auto& op = Start<VCKOpInSpline>(ID_INPUT_SPLINE);
        Run({Click(20, 20), Click(80, 20), Click(50, 70), Move(25, 25), Click(20, 20)});
        EXPECT_EQ(op.GetStep(), 0);
        ASSERT_EQ(root().Count(), 1);
        const auto* curve = dynamic_cast<const CKRVNurbs*>(root().At(0));
        ASSERT_NE(curve, nullptr);
        EXPECT_NE(curve->IsClosed(), 0);
        int32_t count = 0;
        (void)curve->GetControlPoints(count);
        EXPECT_EQ(count, 3) << "the start stored once";
        for (const tagDVT2D p : {tagDVT2D{20, 20}, tagDVT2D{80, 20}, tagDVT2D{50, 70}})
            EXPECT_LT(DistanceToCurve(*curve, p), 1e-6);
        // Leaving the start and coming back to it, the same direction.
        tagDVT2D out{}, in{};
        EvaluateTangent(*curve, curve->FirstParam(), FindKnotSpan(*curve, curve->FirstParam()),
                        out);
        EvaluateTangent(*curve, curve->LastParam(), FindKnotSpan(*curve, curve->LastParam()), in);
        const double cross = out.x * in.y - out.y * in.x;
        EXPECT_NEAR(cross / (std::hypot(out.x, out.y) * std::hypot(in.x, in.y)), 0, 1e-6);
        EXPECT_GT(out.x * in.x + out.y * in.y, 0);
        Run({Typed(u"")});
        EXPECT_EQ(root().Count(), 1);
    }
}

// Switching the list closes and opens the curve being drawn at once.
TEST_F(DrawRectsTest, SplineListSwitchesThePreviewAtOnce)
{
    auto& op = Start<VCKOpInSpline>(ID_INPUT_SPLINE);
    Run({Click(20, 20), Click(60, 50), Click(100, 30), Move(120, 60)});
    EXPECT_EQ(op.Open(), 1);
    // The device points the band draws, record after record.
    const auto points = [&] {
        std::vector<DcPoint> all;
        for (const DcRecord& r : Band(op))
            all.insert(all.end(), r.points.begin(), r.points.end());
        return all;
    };
    const std::vector<DcPoint> open = points();
    bench().Frame().optionLists[kOpenClosedList] = 1;
    (void)op.OnCommandBarOption(kOpenClosedList, 0);
    EXPECT_EQ(op.Open(), 0);
    const std::vector<DcPoint> closed = points();
    EXPECT_FALSE(closed.empty());
    EXPECT_FALSE(closed == open) << "the closed curve draws differently";
    bench().Frame().optionLists[kOpenClosedList] = 0;
    (void)op.OnCommandBarOption(kOpenClosedList, 0);
    EXPECT_EQ(op.Open(), 1);
    EXPECT_TRUE(points() == open);
}

// An empty Enter after two points finishes the open curve through them; a
// point on the last is refused; a right click takes the last point back.
TEST_F(DrawRectsTest, SplineOfTwoPointsByEmptyEnter)
{
    auto& op = Start<VCKOpInSpline>(ID_INPUT_SPLINE);
    Run({Click(20, 20), Click(20, 20)});
    EXPECT_EQ(op.GetStep(), 1);
    Run({Click(70, 20), Click(90, 40)});
    RightClick();
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(op.Points().size(), 3u);
    Run({Typed(u"")});
    ASSERT_EQ(root().Count(), 1);
    const auto* curve = dynamic_cast<const CKRVNurbs*>(root().At(0));
    ASSERT_NE(curve, nullptr);
    int32_t count = 0;
    const tagDVT2D* fit = curve->GetControlPoints(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(fit[0], (tagDVT2D{20, 20}));
    EXPECT_EQ(fit[1], (tagDVT2D{70, 20}));
    EXPECT_EQ(op.GetStep(), 0);
    Run({Typed(u"")});
    EXPECT_EQ(root().Count(), 1) << "at step 0 an empty Enter does nothing";
}

} // namespace
