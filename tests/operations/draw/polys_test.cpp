// Regular polygons, polylines and parallel lines on the operation bench:
// clicks, typed input, the right button and the finish, the entities and
// undo records they leave against hand-computed corners, and the dialog
// values in and out.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50), so every half millimetre is a pixel and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/display_units.h"
#include "dialogs/model/dlg_input_shape.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "operations/draw/draw_input.h"
#include "operations/draw/draw_makers.h"
#include "operations/draw/op_in_paline.h"
#include "operations/draw/op_in_polygon.h"
#include "operations/draw/op_in_polyline.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"
#include "tests/support/bench_rows.h"
#include "tests/support/counting_new.h"
#include "tests/support/operation_band.h"
#include "tests/support/operation_bench.h"

namespace {

const BenchRow kRight[] = {{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}};

struct Segment {
    tagDVT2D a, b;
};

class PolysTest : public ::testing::Test {
protected:
    PolysTest()
    {
        ResetOptionValues();
        Options().PointMode.on = 0; // the clicks as they come
        bench.Manager().UseFactoryTable(DrawFactoryTable());
        bench.Frame().optionLists[kOpenClosedList] = 0; // open
        // Layers with ids, which undo and redo find the entities' layers by.
        EXPECT_TRUE(bench.Document().AllocLayerTable());
        bench.Document().Layer(0).visible = 1;
        host().shown.clear();
        host().Clear(DialogKind::InputPolygon);
        host().Clear(DialogKind::InputPaLine);
        host().Never(DialogKind::InputPolygon);
        host().Never(DialogKind::InputPaLine);
    }
    ~PolysTest() override
    {
        host().shown.clear();
        host().Clear(DialogKind::InputPolygon);
        host().Clear(DialogKind::InputPaLine);
        ResetOptionValues();
    }

    static ScriptedDialogHost& host() { return scriptedDialogHost(); }

    template <class Op>
    Op& Start(uint32_t command)
    {
        (void)bench.Manager().CreateOperation(command, 0);
        auto* op = dynamic_cast<Op*>(bench.Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
    void Run(std::vector<BenchRow> rows) { bench.Run(rows); }
    void RightClick() { bench.Run(kRight); }
    std::vector<DcRecord> Band(VCKOperate& op) { return BandOf(bench, op); }

    CKRsVtGrp& Root() { return *bench.Document().RootGroup(); }
    CKUndoMgr& Undo() { return bench.Document().UndoManager(); }
    // The lines of the root group from `first` on.
    std::vector<Segment> Lines(int32_t first = 0)
    {
        std::vector<Segment> lines;
        for (int32_t i = first; i < Root().Count(); ++i) {
            const auto* line = dynamic_cast<const CKRVLine*>(Root().At(i));
            EXPECT_NE(line, nullptr) << "entity " << i;
            if (line)
                lines.push_back({line->start, line->end});
        }
        return lines;
    }
    static void ExpectSegments(const std::vector<Segment>& got, const std::vector<Segment>& want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(got[i].a.x, want[i].a.x, 1e-9);
            EXPECT_NEAR(got[i].a.y, want[i].a.y, 1e-9);
            EXPECT_NEAR(got[i].b.x, want[i].b.x, 1e-9);
            EXPECT_NEAR(got[i].b.y, want[i].b.y, 1e-9);
        }
    }
    // What the drawing holds, field by field, for before/after checks.
    std::vector<std::vector<double>> Snapshot()
    {
        std::vector<std::vector<double>> rows;
        for (int32_t i = 0; i < Root().Count(); ++i) {
            const auto* line = dynamic_cast<const CKRVLine*>(Root().At(i));
            if (!line) {
                rows.push_back({double(Root().At(i)->GetType())});
                continue;
            }
            rows.push_back({double(line->GetType()), double(line->layer), double(line->pen),
                            double(line->lineType), double(line->widthClass), line->start.x,
                            line->start.y, line->end.x, line->end.y, line->width});
        }
        return rows;
    }

    OperationBench bench;
};

// --- Regular polygon ---------------------------------------------------------

ScriptedDialogHost::Answer PolygonAnswer(double radius, int count, double rotation, int mode)
{
    return ScriptedDialogHost::Answer({{"radius", radius},
                                       {"count", double(count)},
                                       {"rotation", rotation},
                                       {"mode", double(mode)}});
}

// Corners by hand, with the centre at (50, 50) and radius 10 (s = 10 sin 60°,
// h = 10 √2).
TEST_F(PolysTest, PolygonCornersAtTheClickedCentre)
{
    const double s = 10 * std::sqrt(3.0) / 2, h = 10 * std::sqrt(2.0);
    struct Case {
        const char* what;
        int count;
        double rotation;
        int mode;
        std::vector<tagDVT2D> corners;
    };
    const Case cases[] = {
        {"triangle, first corner straight above", 3, 0, 0, {{50, 40}, {50 + s, 55}, {50 - s, 55}}},
        {"square, first corner on the left", 4, 0, 0, {{40, 50}, {50, 40}, {60, 50}, {50, 60}}},
        {"square to the edges: corners at r√2",
         4,
         0,
         1,
         {{50 - h, 50}, {50, 50 - h}, {50 + h, 50}, {50, 50 + h}}},
        {"square turned 45°",
         4,
         45,
         0,
         {{50 - 10 / std::sqrt(2.0), 50 + 10 / std::sqrt(2.0)},
          {50 - 10 / std::sqrt(2.0), 50 - 10 / std::sqrt(2.0)},
          {50 + 10 / std::sqrt(2.0), 50 - 10 / std::sqrt(2.0)},
          {50 + 10 / std::sqrt(2.0), 50 + 10 / std::sqrt(2.0)}}},
        {"triangle turned 90°, first corner on the left",
         3,
         90,
         0,
         {{40, 50}, {55, 50 - s}, {55, 50 + s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = Root().Count();
        host().Queue(DialogKind::InputPolygon, PolygonAnswer(10, c.count, c.rotation, c.mode));
        auto& op = Start<VCKOpInPolygon>(ID_INPUT_POLYGON);
        ASSERT_EQ(op.GetStep(), VCKOpInPolygon::kCentreStep);
        EXPECT_EQ(op.GetKeyInPrompt(), u"中心点を指定");
        Run({Move(50, 50), Click(50, 50)});
        std::vector<Segment> want;
        for (size_t i = 1; i <= c.corners.size(); ++i)
            want.push_back({c.corners[i - 1], c.corners[i % c.corners.size()]});
        ExpectSegments(Lines(before), want);
        EXPECT_EQ(bench.Document().lastInputPoint, (tagDVT2D{50, 50}));
        EXPECT_EQ(op.GetStep(), VCKOpInPolygon::kCentreStep) << "ready for the next centre";
    }
}

// N lines with the current line type and width under one record of type
// 30; undo takes all N, redo brings the same lines back.
TEST_F(PolysTest, PolygonIsOneUndoStep)
{
    Options().MparamDrawSettings.lineType = 2;
    Options().MparamDrawSettings.widthClass = 3;
    host().Queue(DialogKind::InputPolygon, PolygonAnswer(10, 5, 0, 0));
    (void)Start<VCKOpInPolygon>(ID_INPUT_POLYGON);
    const int32_t records = Undo().RecordCount();
    Run({Click(50, 50)});
    ASSERT_EQ(Root().Count(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        const auto* edge = static_cast<const CKRVLine*>(Root().At(i));
        EXPECT_EQ(edge->lineType, 2);
        EXPECT_EQ(edge->widthClass, 3);
        EXPECT_EQ(edge->layer, bench.Document().activeLayer);
    }
    ASSERT_EQ(Undo().RecordCount(), records + 1);
    EXPECT_EQ(Undo().Current()->GetType(), 30);
    EXPECT_EQ(bench.Document().IsModified(), 1);
    const auto drawn = Snapshot();
    ASSERT_NE(Undo().Undo(), 0);
    EXPECT_EQ(Root().Count(), 0);
    ASSERT_NE(Undo().Redo(), 0);
    EXPECT_EQ(Snapshot(), drawn);

    // A second centre places a second polygon of the same values.
    Run({Click(120, 50)});
    ASSERT_EQ(Root().Count(), 10);
    EXPECT_NEAR(static_cast<const CKRVLine*>(Root().At(5))->start.x, 120, 1e-9);
    EXPECT_NEAR(static_cast<const CKRVLine*>(Root().At(5))->start.y, 40, 1e-9);
}

// Cancel leaves the values wanted; a click asks again; the band follows the
// cursor with the circle of the radius as given.
TEST_F(PolysTest, PolygonDialogCancelledThenAskedAgain)
{
    auto& op = Start<VCKOpInPolygon>(ID_INPUT_POLYGON);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.GetTitle(), u"多角形");
    EXPECT_EQ(op.GetKeyInPrompt(), u"形状値を入力");
    EXPECT_EQ(op.GetStatusPrompt(), u"半径、角数、回転角を入力してください。");
    ASSERT_EQ(host().ShownCount(DialogKind::InputPolygon), 1u);
    const auto& first = host().Shown<CDlgInputPolygon>(DialogKind::InputPolygon);
    EXPECT_EQ(first.count, 3);
    EXPECT_DOUBLE_EQ(first.radius, 100);
    Run({Click(50, 50)});
    EXPECT_EQ(host().ShownCount(DialogKind::InputPolygon), 2u) << "the click asks again";
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(Root().Count(), 0);

    host().Queue(DialogKind::InputPolygon, PolygonAnswer(20, 6, 0, 1));
    Run({Click(50, 50)});
    EXPECT_EQ(op.GetStep(), VCKOpInPolygon::kCentreStep);
    EXPECT_EQ(Root().Count(), 0) << "the click that opened the dialog places nothing";
    EXPECT_DOUBLE_EQ(op.Radius(), 20);
    EXPECT_EQ(op.CornerCount(), 6);
    EXPECT_EQ(op.Mode(), 1);

    Run({Move(60, 40)});
    EXPECT_EQ(op.Centre(), (tagDVT2D{60, 40}));
    const auto band = Band(op);
    EXPECT_FALSE(band.empty());

    // The right button goes back to the values; Cancel stays there, in the
    // corners' mode.
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.Mode(), 0);
    EXPECT_EQ(op.CornerCount(), 6);
    EXPECT_EQ(host().ShownCount(DialogKind::InputPolygon), 4u);
}

// A typed radius: the display unit at the drawing scale, and refused when
// not above 0 (the error tip, still step 0).
TEST_F(PolysTest, PolygonTypedRadius)
{
    auto& op = Start<VCKOpInPolygon>(ID_INPUT_POLYGON);
    ASSERT_EQ(op.GetStep(), 0);
    for (const char16_t* refused : {u"-5", u"0", u"abc"}) {
        bench.Frame().inputErrors.clear();
        Run({Typed(refused)});
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_DOUBLE_EQ(op.Radius(), 100);
        ASSERT_EQ(bench.Frame().inputErrors.size(), 1u);
        EXPECT_EQ(bench.Frame().inputErrors[0], 2);
    }
    bench.Frame().inputErrors.clear();
    Run({Typed(u"")});
    EXPECT_EQ(bench.Frame().inputErrors, std::vector<int>{1});
    EXPECT_EQ(op.GetStep(), 0);

    Options().DisplayUnit = kUnitCm;
    Run({Typed(u"2")});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_DOUBLE_EQ(op.Radius(), 20);
    EXPECT_EQ(op.GetKeyInPrompt(), u"");
    EXPECT_EQ(op.GetStatusPrompt(), u"");

    // The click then opens the dialog with that radius, in cm.
    host().Queue(DialogKind::InputPolygon, ScriptedDialogHost::Answer());
    Run({Click(50, 50)});
    ASSERT_EQ(host().ShownCount(DialogKind::InputPolygon), 2u);
    EXPECT_DOUBLE_EQ(host().Shown<CDlgInputPolygon>(DialogKind::InputPolygon, 1).radius, 2);
    EXPECT_EQ(op.GetStep(), VCKOpInPolygon::kCentreStep);
    EXPECT_DOUBLE_EQ(op.Radius(), 20);
}

// At a drawing scale the typed radius reads as the dialog's field does: 2
// typed in cm at 1/2 is 10 mm, which the dialog shows as 2 again.
TEST_F(PolysTest, PolygonTypedRadiusAtTheDrawingScale)
{
    Options().DisplayUnit = kUnitCm;
    bench.Document().SetMeasureScale(1, 2);
    auto& op = Start<VCKOpInPolygon>(ID_INPUT_POLYGON);
    Run({Typed(u"2")});
    ASSERT_EQ(op.GetStep(), 1);
    EXPECT_DOUBLE_EQ(op.Radius(), 10);
    host().Queue(DialogKind::InputPolygon, ScriptedDialogHost::Answer());
    Run({Click(50, 50)});
    ASSERT_EQ(host().ShownCount(DialogKind::InputPolygon), 2u);
    const auto loaded = host().Loaded(DialogKind::InputPolygon); // of every test so far
    EXPECT_EQ(std::get<std::u16string>(loaded.back().at("radius")), u"2");
    EXPECT_DOUBLE_EQ(op.Radius(), 10) << "OK gives back what it showed";
}

// The bands, in NotXorPen: the polygon's edges then its circle; the
// polyline through the moving vertex; the parallel lines' path and both
// chains to the cursor.
TEST_F(PolysTest, BandsFollowTheCursor)
{
    const auto device = [&](double x, double y) { return bench.Client(Mm(x, y)); };
    host().Queue(DialogKind::InputPolygon, PolygonAnswer(10, 4, 0, 0));
    auto& polygon = Start<VCKOpInPolygon>(ID_INPUT_POLYGON);
    Run({Move(50, 50)});
    std::vector<DcRecord> band = Band(polygon);
    ASSERT_GE(band.size(), 5u);
    EXPECT_EQ(band[0].kind, DcRecord::Kind::Line);
    EXPECT_EQ(band[0].rop2, Rop2::NotXorPen);
    EXPECT_EQ(band[0].points, (std::vector<DcPoint>{device(40, 50), device(50, 40)}));
    EXPECT_EQ(band[3].points, (std::vector<DcPoint>{device(50, 60), device(40, 50)}));
    for (const DcRecord& record : band)
        EXPECT_EQ(record.rop2, Rop2::NotXorPen);
    // The circle reaches 10 mm (20 pixels) about the centre.
    int left = INT32_MAX, right = INT32_MIN;
    for (size_t i = 4; i < band.size(); ++i)
        for (const DcPoint& p : band[i].points) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
        }
    EXPECT_NEAR(left, device(40, 50).x, 1);
    EXPECT_NEAR(right, device(60, 50).x, 1);

    auto& polyline = Start<VCKOpInPolyLine>(ID_INPUT_POLYLINE);
    EXPECT_TRUE(Band(polyline).empty());
    Run({Click(10, 10), Click(30, 10), Move(30, 30)});
    band = Band(polyline);
    ASSERT_FALSE(band.empty());
    std::vector<DcPoint> drawn;
    for (const DcRecord& record : band)
        for (const DcPoint& p : record.points)
            if (drawn.empty() || !(drawn.back() == p))
                drawn.push_back(p);
    EXPECT_EQ(drawn, (std::vector<DcPoint>{device(10, 10), device(30, 10), device(30, 30)}));

    host().Queue(DialogKind::InputPaLine, ScriptedDialogHost::Answer());
    auto& paline = Start<VCKOpInPaLine>(ID_INPUT_PALINE);
    EXPECT_TRUE(Band(paline).empty());
    Run({Click(20, 50), Move(60, 50)});
    band = Band(paline);
    ASSERT_EQ(band.size(), 3u);
    EXPECT_EQ(band[0].points, (std::vector<DcPoint>{device(20, 50), device(60, 50)}));
    EXPECT_EQ(band[1].points, (std::vector<DcPoint>{device(20, 45), device(60, 45)}));
    EXPECT_EQ(band[2].points, (std::vector<DcPoint>{device(20, 55), device(60, 55)}));
}

// --- Polyline ------------------------------------------------------------------

const CKRVPolyLine* OnlyPolyline(CKRsVtGrp& root)
{
    EXPECT_EQ(root.Count(), 1);
    return root.Count() == 1 ? dynamic_cast<const CKRVPolyLine*>(root.At(0)) : nullptr;
}

// An empty Enter after two vertices finishes an open polyline, under one
// record of type 21; at step 0 it does nothing.
TEST_F(PolysTest, PolylineFinishedByEmptyEnter)
{
    auto& op = Start<VCKOpInPolyLine>(ID_INPUT_POLYLINE);
    EXPECT_EQ(op.GetTitle(), u"ポリライン");
    EXPECT_EQ(op.GetKeyInPrompt(), u"開始点を指定");
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 103}));
    Run({Typed(u"")});
    EXPECT_EQ(Root().Count(), 0);

    Run({Click(10, 10)});
    EXPECT_EQ(op.GetKeyInPrompt(), u"頂点を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"頂点を指定してください。");
    Run({Click(10, 10)});
    EXPECT_EQ(op.GetStep(), 1) << "a vertex on the last one is refused";
    Run({Typed(u"")});
    EXPECT_EQ(Root().Count(), 0) << "one vertex finishes nothing";
    Run({Move(40, 30), Click(40, 30), Move(70, 20)});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 103, 112}));
    const int32_t records = Undo().RecordCount();
    Run({Typed(u"")});
    const CKRVPolyLine* poly = OnlyPolyline(Root());
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->vertices, (std::vector<tagDVT2D>{{10, 10}, {40, 30}}));
    EXPECT_EQ(poly->open, 1);
    EXPECT_EQ(poly->layer, bench.Document().activeLayer);
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_TRUE(op.Polyline().vertices.empty());
    EXPECT_EQ(bench.Document().lastInputPoint, (tagDVT2D{40, 30}));
    ASSERT_EQ(Undo().RecordCount(), records + 1);
    EXPECT_EQ(Undo().Current()->GetType(), 21);
    ASSERT_NE(Undo().Undo(), 0);
    EXPECT_EQ(Root().Count(), 0);
    ASSERT_NE(Undo().Redo(), 0);
    poly = OnlyPolyline(Root());
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->vertices, (std::vector<tagDVT2D>{{10, 10}, {40, 30}}));
}

// Closed ("閉") needs three fixed vertices; what is appended is closed and
// holds no moving vertex.
TEST_F(PolysTest, ClosedPolylineNeedsThreeVertices)
{
    bench.Frame().optionLists[kOpenClosedList] = 1;
    auto& op = Start<VCKOpInPolyLine>(ID_INPUT_POLYLINE);
    Run({Click(10, 10), Click(60, 10), Move(60, 50)});
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 103}));
    EXPECT_EQ(op.OnCommandBarButton(kFinishButton), 1);
    Run({Typed(u"")});
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(op.GetStep(), 2);

    Run({Click(60, 50), Move(30, 70)});
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 103, 112}));
    EXPECT_EQ(op.OnCommandBarButton(kFinishButton), 1);
    const CKRVPolyLine* poly = OnlyPolyline(Root());
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->vertices, (std::vector<tagDVT2D>{{10, 10}, {60, 10}, {60, 50}}));
    EXPECT_EQ(poly->open, 0);
    EXPECT_EQ(op.GetStep(), 0);
}

// A click back on the first of three vertices closes the polyline there
// and then, whichever way the list reads: the start is stored once and the
// shape is closed, under one record.
TEST_F(PolysTest, ClickOnTheStartClosesThePolyline)
{
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Root().Clear();
        bench.Frame().optionLists[kOpenClosedList] = mode;
        auto& op = Start<VCKOpInPolyLine>(ID_INPUT_POLYLINE);
        Run({Click(10, 10), Click(60, 10), Click(60, 50)});
        const int32_t records = Undo().RecordCount();
        Run({Move(12, 12), Click(10, 10)});
        const CKRVPolyLine* poly = OnlyPolyline(Root());
        ASSERT_NE(poly, nullptr);
        EXPECT_EQ(poly->vertices, (std::vector<tagDVT2D>{{10, 10}, {60, 10}, {60, 50}}));
        EXPECT_EQ(poly->open, 0);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_EQ(Undo().RecordCount(), records + 1);
        EXPECT_EQ(bench.Document().lastInputPoint, (tagDVT2D{10, 10}));
        Run({Typed(u"")});
        EXPECT_EQ(Root().Count(), 1) << "nothing left to finish";
    }
    // Back on the start after one other vertex only is a plain vertex.
    Root().Clear();
    auto& op = Start<VCKOpInPolyLine>(ID_INPUT_POLYLINE);
    Run({Click(10, 10), Click(60, 10), Click(10, 10)});
    EXPECT_EQ(op.GetStep(), 3);
    EXPECT_EQ(Root().Count(), 0);
}

// The right button after three vertices drops the moving vertex, puts the
// cursor on the third and the band runs on from the second; from step 1 it
// goes back to the start.
TEST_F(PolysTest, PolylineStepsBack)
{
    auto& op = Start<VCKOpInPolyLine>(ID_INPUT_POLYLINE);
    Run({Click(10, 10), Click(50, 10), Click(50, 40), Move(80, 40)});
    ASSERT_EQ(op.GetStep(), 3);
    ASSERT_EQ(op.Polyline().vertices.size(), 4u);
    RightClick();
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(op.Polyline().vertices, (std::vector<tagDVT2D>{{10, 10}, {50, 10}, {50, 40}}));
    ASSERT_FALSE(bench.Window().warps.empty());
    EXPECT_EQ(bench.Window().warps.back(), bench.Client(Mm(50, 40)));
    Run({Move(70, 20)});
    EXPECT_EQ(op.Polyline().vertices, (std::vector<tagDVT2D>{{10, 10}, {50, 10}, {70, 20}}));

    RightClick();
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_TRUE(op.Polyline().vertices.empty());
    EXPECT_EQ(bench.Window().warps.back(), bench.Client(Mm(10, 10)));
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(Root().Count(), 0);
}

// With Ctrl the vertex turns onto the 45° step about the last one, keeping
// its distance; typed vertices are taken as they are.
TEST_F(PolysTest, PolylineCtrlStepAndTypedVertices)
{
    Options().AngleStep = 45;
    auto& op = Start<VCKOpInPolyLine>(ID_INPUT_POLYLINE);
    Run({Click(20, 20), Click(50, 24, MK_CONTROL)});
    const double d = std::hypot(30.0, 4.0);
    ASSERT_EQ(op.Polyline().vertices.size(), 3u);
    EXPECT_NEAR(op.Polyline().vertices[1].x, 20 + d, 1e-9);
    EXPECT_NEAR(op.Polyline().vertices[1].y, 20, 1e-9);

    // Typed y counts up from the sheet's bottom.
    Run({Typed(u"80,60")});
    EXPECT_EQ(op.Polyline().vertices[2], (tagDVT2D{80, bench.Document().SheetHeightMm() - 60}));
    bench.Frame().inputErrors.clear();
    Run({Typed(u"80")});
    EXPECT_EQ(bench.Frame().inputErrors, std::vector<int>{3});
    EXPECT_EQ(op.GetStep(), 3);
}

// --- Parallel lines -------------------------------------------------------------

// Widths 10 and 5 on a path running right: one line 5 mm up the sheet and
// one 5 mm down, two lines under one record of type 30.
TEST_F(PolysTest, ParallelLinesOnAnOpenPath)
{
    host().Queue(DialogKind::InputPaLine, ScriptedDialogHost::Answer());
    auto& op = Start<VCKOpInPaLine>(ID_INPUT_PALINE);
    EXPECT_EQ(op.GetTitle(), u"平行線");
    ASSERT_EQ(op.GetStep(), VCKOpInPaLine::kFirstPointStep);
    EXPECT_EQ(op.GetKeyInPrompt(), u"通過点を指定");
    EXPECT_DOUBLE_EQ(op.TotalWidth(), 10);
    EXPECT_DOUBLE_EQ(op.LineWidth(), 5);
    Run({Click(20, 50)});
    EXPECT_EQ(op.GetKeyInPrompt(), u"通過点を指定又は、終了");
    EXPECT_EQ(op.GetStatusPrompt(), u"通過点を指定してください、又は終了してください。");
    Run({Move(120, 50)});
    EXPECT_FALSE(Band(op).empty());
    Run({Click(120, 50)});
    const int32_t records = Undo().RecordCount();
    Run({Typed(u"")});
    ExpectSegments(Lines(), {{{20, 45}, {120, 45}}, {{20, 55}, {120, 55}}});
    ASSERT_EQ(Undo().RecordCount(), records + 1);
    EXPECT_EQ(Undo().Current()->GetType(), 30);
    EXPECT_EQ(op.GetStep(), VCKOpInPaLine::kFirstPointStep);
    EXPECT_TRUE(op.Path().empty());

    const auto drawn = Snapshot();
    ASSERT_NE(Undo().Undo(), 0);
    EXPECT_EQ(Root().Count(), 0);
    ASSERT_NE(Undo().Redo(), 0);
    EXPECT_EQ(Snapshot(), drawn);
}

// A closed square path: two closed chains of four lines, mitred at the
// corners, 5 mm outside and 5 mm inside; undo takes all eight.
TEST_F(PolysTest, ParallelLinesOnAClosedSquare)
{
    bench.Frame().optionLists[kOpenClosedList] = 1;
    host().Queue(DialogKind::InputPaLine, ScriptedDialogHost::Answer());
    auto& op = Start<VCKOpInPaLine>(ID_INPUT_PALINE);
    Run({Click(50, 20), Click(90, 20)});
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 103}));
    EXPECT_EQ(op.OnCommandBarButton(kFinishButton), 1);
    EXPECT_EQ(Root().Count(), 0) << "two points do not close";
    Run({Click(90, 60), Click(50, 60)});
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 103, 112}));
    EXPECT_EQ(op.OnCommandBarButton(kFinishButton), 1);
    ExpectSegments(Lines(), {{{45, 15}, {95, 15}},
                             {{95, 15}, {95, 65}},
                             {{95, 65}, {45, 65}},
                             {{45, 65}, {45, 15}},
                             {{55, 25}, {85, 25}},
                             {{85, 25}, {85, 55}},
                             {{85, 55}, {55, 55}},
                             {{55, 55}, {55, 25}}});
    const int32_t records = Undo().RecordCount();
    ASSERT_NE(Undo().Undo(), 0);
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(Undo().CurrentIndex(), records - 2);
}

// The click that comes back to the start closes the path whatever the list
// says and finishes it: the same eight lines as the closed square, with no
// side of no length and no line across a corner.
TEST_F(PolysTest, ParallelLinesClosedByAClickOnTheStart)
{
    const std::vector<Segment> square{
        {{45, 15}, {95, 15}}, {{95, 15}, {95, 65}}, {{95, 65}, {45, 65}}, {{45, 65}, {45, 15}},
        {{55, 25}, {85, 25}}, {{85, 25}, {85, 55}}, {{85, 55}, {55, 55}}, {{55, 55}, {55, 25}}};
    for (const int32_t mode : {1, 0}) {
        SCOPED_TRACE(mode);
        Root().Clear();
        bench.Frame().optionLists[kOpenClosedList] = mode;
        host().Queue(DialogKind::InputPaLine, ScriptedDialogHost::Answer());
        auto& op = Start<VCKOpInPaLine>(ID_INPUT_PALINE);
        Run({Click(50, 20), Click(90, 20), Click(90, 60), Click(50, 60), Click(50, 20)});
        EXPECT_EQ(op.GetStep(), VCKOpInPaLine::kFirstPointStep);
        (void)op.OnCommandBarButton(kFinishButton);
        ExpectSegments(Lines(), square);
        EXPECT_EQ(Undo().Current()->GetType(), 30);
    }
}

// Where the two moved sides do not meet, the corner is the vertex moved by
// the side into it: a path that turns back keeps its first line on its
// side up to the turn; the first point a closed path repeats at its end
// gives no line across the square.
TEST_F(PolysTest, OffsetPathCornerAtTheVertexWhereSidesDoNotMeet)
{
    const auto back = VCKOpInPaLine::OffsetPath({{0, 0}, {100, 0}, {50, 0}}, -5, false);
    EXPECT_EQ(back, (std::vector<tagDVT2D>{{0, -5}, {100, -5}, {50, 5}}));

    const auto again =
        VCKOpInPaLine::OffsetPath({{50, 20}, {90, 20}, {90, 60}, {50, 60}, {50, 20}}, -5, true);
    ASSERT_EQ(again.size(), 5u);
    // Each point within the mitre of a right angle of its vertex.
    const tagDVT2D vertices[] = {{50, 20}, {90, 20}, {90, 60}, {50, 60}, {50, 20}};
    for (size_t i = 0; i < again.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(std::hypot(again[i].x - vertices[i].x, again[i].y - vertices[i].y),
                  5 * std::sqrt(2.0) + 1e-9);
    }
    EXPECT_NEAR(again[3].x, 45, 1e-9);
    EXPECT_NEAR(again[3].y, 65, 1e-9);
    EXPECT_NEAR(again[0].x, 50, 1e-9);
    EXPECT_NEAR(again[0].y, 15, 1e-9);
}

// Unequal widths on an open corner: the outer chain at the line width, the
// other at the rest, both mitred where the two sides meet.
TEST_F(PolysTest, OffsetPathMitresTheCorners)
{
    const std::vector<tagDVT2D> path{{0, 0}, {100, 0}, {100, 50}};
    struct Case {
        double d;
        bool closed;
        std::vector<tagDVT2D> expected;
    };
    const Case cases[] = {
        {-5, false, {{0, -5}, {105, -5}, {105, 50}}},
        {3, false, {{0, 3}, {97, 3}, {97, 50}}},
        // Closed: the closing side (100, 50) → (0, 0) has the normal
        // (2, −1) / √5.
        {0, true, {{0, 0}, {100, 0}, {100, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        const auto q = VCKOpInPaLine::OffsetPath(path, c.d, c.closed);
        ASSERT_EQ(q.size(), c.expected.size());
        for (size_t i = 0; i < q.size(); ++i) {
            EXPECT_NEAR(q[i].x, c.expected[i].x, 1e-9);
            EXPECT_NEAR(q[i].y, c.expected[i].y, 1e-9);
        }
    }
    // A straight continuation meets at the shared point; too few points give
    // nothing; two closed points the one side moved.
    const auto straight = VCKOpInPaLine::OffsetPath({{0, 0}, {50, 0}, {100, 0}}, -5, false);
    ASSERT_EQ(straight.size(), 3u);
    EXPECT_NEAR(straight[1].x, 50, 1e-9);
    EXPECT_NEAR(straight[1].y, -5, 1e-9);
    EXPECT_TRUE(VCKOpInPaLine::OffsetPath({{1, 1}}, 5, false).empty());
    const auto pair = VCKOpInPaLine::OffsetPath({{0, 0}, {0, 10}}, 2, true);
    EXPECT_EQ(pair, (std::vector<tagDVT2D>{{-2, 0}, {-2, 10}}));
}

// Widths typed one after the other (mm as typed); an empty line while the
// widths or the first point are wanted does nothing.
TEST_F(PolysTest, ParallelWidthsTypedAndEmptyLines)
{
    auto& op = Start<VCKOpInPaLine>(ID_INPUT_PALINE);
    ASSERT_EQ(op.GetStep(), 0) << "the dialog was cancelled";
    EXPECT_EQ(op.GetKeyInPrompt(), u"幅を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"全幅、線幅を入力してください。");
    Run({Typed(u"")});
    EXPECT_EQ(op.GetStep(), 0);
    Run({Typed(u"12")});
    EXPECT_EQ(op.GetStep(), 1);
    Run({Typed(u"")});
    EXPECT_EQ(op.GetStep(), 1);
    Run({Typed(u"4")});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_DOUBLE_EQ(op.TotalWidth(), 12);
    EXPECT_DOUBLE_EQ(op.LineWidth(), 4);
    Run({Typed(u"")});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(Root().Count(), 0);

    // 4 mm above the path and 8 below.
    const double y = bench.Document().SheetHeightMm() - 50;
    Run({Typed(u"20,50"), Typed(u"60,50"), Typed(u"")});
    ExpectSegments(Lines(), {{{20, y - 4}, {60, y - 4}}, {{20, y + 8}, {60, y + 8}}});
}

// Every allocation of a finish failing in turn: both chains go in under a
// record that keeps them, or no line goes in at all.
TEST_F(PolysTest, ParallelLinesGoInAllOrNone)
{
    host().Always(DialogKind::InputPaLine, ScriptedDialogHost::Answer());
    bool passedTheLast = false;
    for (long n = 1; n < 2000 && !passedTheLast; ++n) {
        SCOPED_TRACE(n);
        (void)Start<VCKOpInPaLine>(ID_INPUT_PALINE);
        auto& op = *dynamic_cast<VCKOpInPaLine*>(bench.Manager().MainOperation());
        Run({Click(20, 20), Click(60, 20), Click(60, 60)});
        const int32_t before = Root().Count();
        const long seen = armed(n, [&] {
            try {
                (void)op.OnOptionCommand(kFinishButton);
            } catch (const std::bad_alloc&) {}
        });
        passedTheLast = seen < n;
        const int32_t added = Root().Count() - before;
        ASSERT_TRUE(added == 0 || added == 4) << added << " lines went in";
        if (added == 4 && Undo().Current() && Undo().Current()->hasAfter) {
            ASSERT_NE(Undo().Undo(), 0);
            EXPECT_EQ(Root().Count(), before);
            ASSERT_NE(Undo().Redo(), 0);
            EXPECT_EQ(Root().Count(), before + 4);
        }
    }
    EXPECT_TRUE(passedTheLast);
    host().Never(DialogKind::InputPaLine);
}

// The right button: a path point at a time, then back to the dialog.
TEST_F(PolysTest, ParallelLinesStepBack)
{
    host().Queue(DialogKind::InputPaLine, ScriptedDialogHost::Answer());
    auto& op = Start<VCKOpInPaLine>(ID_INPUT_PALINE);
    Run({Click(20, 20), Click(60, 20), Move(60, 60)});
    ASSERT_EQ(op.GetStep(), 4);
    RightClick();
    EXPECT_EQ(op.GetStep(), 3);
    EXPECT_EQ(op.Path(), (std::vector<tagDVT2D>{{20, 20}, {60, 20}}));
    EXPECT_EQ(bench.Window().warps.back(), bench.Client(Mm(60, 20)));
    RightClick();
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_TRUE(op.Path().empty());
    EXPECT_EQ(bench.Window().warps.back(), bench.Client(Mm(20, 20)));

    // Back past the first point: the dialog again, with the widths in mm.
    host().Queue(DialogKind::InputPaLine,
                 ScriptedDialogHost::Answer({{"totalWidth", 8.0}, {"lineWidth", 2.0}}));
    RightClick();
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_DOUBLE_EQ(op.TotalWidth(), 8);
    EXPECT_DOUBLE_EQ(op.LineWidth(), 2);
    EXPECT_EQ(host().ShownCount(DialogKind::InputPaLine), 2u);
}

} // namespace
