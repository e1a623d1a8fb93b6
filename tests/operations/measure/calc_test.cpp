// The measuring operations on the operation bench: clicks, drags, typed
// points and the right button through the view, the values handed to the
// result dialogs against hand computations, and the steps and prompts.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50), so every half millimetre is a pixel and back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_calc.h"
#include "environment/option_values.h"
#include "operations/measure/measure_makers.h"
#include "operations/measure/op_calc.h"
#include "platform/math_constants.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"
#include "tests/support/bench_rows.h"
#include "tests/support/operation_band.h"
#include "tests/support/operation_bench.h"

namespace {

const BenchRow kRight[] = {{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}};

class CalcTest : public ::testing::Test {
protected:
    CalcTest()
    {
        ResetOptionValues();
        Options().PointMode.on = 0; // the clicks as they come
        bench.Manager().UseFactoryTable(MeasureFactoryTable());
        host().shown.clear();
        host().Clear(DialogKind::CalcLength);
        host().Clear(DialogKind::CalcAngle);
        host().Clear(DialogKind::CalcArea);
    }
    ~CalcTest() override
    {
        host().shown.clear();
        ResetOptionValues();
    }

    static ScriptedDialogHost& host() { return scriptedDialogHost(); }

    template <class Op>
    Op& Start(uint32_t command)
    {
        EXPECT_EQ(bench.Manager().CreateOperation(command, 0), 1);
        auto* op = dynamic_cast<Op*>(bench.Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
    void Run(std::vector<BenchRow> rows) { bench.Run(rows); }
    void RightClick() { bench.Run(kRight); }
    // What the operation's band draws into a fresh context.
    std::vector<DcRecord> Band(VCKOperate& op) { return BandOf(bench, op); }
    DcPoint Device(tagDVT2D p) { return bench.Client(Mm(p.x, p.y)); }

    size_t Shown(DialogKind kind) const { return host().ShownCount(kind); }
    template <class T>
    const T& Result(DialogKind kind, size_t index = 0) const
    {
        return host().Shown<T>(kind, index);
    }

    OperationBench bench;
};

} // namespace

// (10, 10) to (40, 50): a 30-40-50 triangle's hypotenuse.
TEST_F(CalcTest, DistanceOfTwoClicks)
{
    auto& op = Start<VCKOpCalcLength>(ID_CALC_LENGTH);
    EXPECT_EQ(op.GetTitle(), u"２点距離");
    EXPECT_EQ(op.GetKeyInPrompt(), u"始点を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"始点を指定してください。");
    Run({Click(10, 10)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"終点を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"終点を指定してください。");
    EXPECT_EQ(bench.Document().lastInputPoint, (tagDVT2D{10, 10}));
    Run({Move(25, 30)});
    EXPECT_EQ(op.Second(), (tagDVT2D{25, 30}));
    EXPECT_EQ(Shown(DialogKind::CalcLength), 0u);
    Run({Click(40, 50)});
    ASSERT_EQ(Shown(DialogKind::CalcLength), 1u);
    const auto& result = Result<CDlgCalcLength>(DialogKind::CalcLength);
    EXPECT_DOUBLE_EQ(result.lengthMm, 50);
    EXPECT_EQ(result.label, u"2点間距離");
    EXPECT_EQ(result.text, u"50.000000");
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(bench.Document().lastInputPoint, (tagDVT2D{40, 50}));
    EXPECT_EQ(bench.Manager().CurrentOperation(), uint32_t{ID_CALC_LENGTH}) << "stays installed";

    // The same point twice measures 0; the next pair measures again.
    Run({Click(20, 20), Click(20, 20), Click(20, 20), Click(50, 20)});
    ASSERT_EQ(Shown(DialogKind::CalcLength), 3u);
    EXPECT_EQ(Result<CDlgCalcLength>(DialogKind::CalcLength, 1).lengthMm, 0);
    EXPECT_DOUBLE_EQ(Result<CDlgCalcLength>(DialogKind::CalcLength, 2).lengthMm, 30);
}

// The result follows the display unit and the active document's scale.
TEST_F(CalcTest, DistanceInTheDisplayUnitAtTheDocumentsScale)
{
    Options().DisplayUnit = kUnitCm;
    bench.Document().SetMeasureScale(1, 2);
    auto& op = Start<VCKOpCalcLength>(ID_CALC_LENGTH);
    Run({Click(10, 10), Click(40, 50)});
    ASSERT_EQ(Shown(DialogKind::CalcLength), 1u);
    EXPECT_EQ(Result<CDlgCalcLength>(DialogKind::CalcLength).text, u"10.000000"); // 100 mm
    EXPECT_EQ(Result<CDlgCalcLength>(DialogKind::CalcLength).unitText, u"cm");
    EXPECT_EQ(op.GetStep(), 0);
}

// With Ctrl and a 15° step the second point keeps its distance from the
// first and turns onto the nearest multiple of 15°; the cursor follows
// when it is more than 5 pixels off, and the click measures the turned
// point.
TEST_F(CalcTest, CtrlKeepsTheDirectionOnTheAngleStep)
{
    Options().AngleStep = 15;
    auto& op = Start<VCKOpCalcLength>(ID_CALC_LENGTH);
    Run({Click(20, 20)});
    struct Case {
        double x, y;    // the mouse
        double degrees; // the step it turns to (atan2 of the raw sheet)
    };
    const Case cases[] = {
        {120, 60, 15}, // 21.8°
        {120, 70, 30}, // 26.6°
        {20, 90, 90},  // straight down the sheet
        {0, 15, 195},  // 194.0°
        {50, 0, 330},  // −33.7°
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const size_t warps = bench.Window().warps.size();
        Run({Move(c.x, c.y, MK_CONTROL)});
        const tagDVT2D d = op.Second() - tagDVT2D{20, 20};
        EXPECT_NEAR(std::hypot(d.x, d.y), std::hypot(c.x - 20, c.y - 20), 1e-9);
        double angle = std::atan2(d.y, d.x) * 180 / kPi;
        if (angle < 0)
            angle += 360;
        EXPECT_NEAR(angle, c.degrees, 1e-9);
        DcPoint device;
        bench.View().DrawingToDevice(op.Second(), device);
        const DcPoint mouse = bench.Client(Mm(c.x, c.y));
        const bool far = std::abs(device.x - mouse.x) > 5 || std::abs(device.y - mouse.y) > 5;
        ASSERT_EQ(bench.Window().warps.size(), warps + (far ? 1 : 0));
        if (far) {
            EXPECT_EQ(bench.Window().warps.back(), device);
        }
    }
    // Without Ctrl the point follows the mouse as it is.
    Run({Move(120, 60)});
    EXPECT_EQ(op.Second(), (tagDVT2D{120, 60}));
    Run({Click(120, 60, MK_CONTROL)});
    ASSERT_EQ(Shown(DialogKind::CalcLength), 1u);
    EXPECT_NEAR(Result<CDlgCalcLength>(DialogKind::CalcLength).lengthMm, std::hypot(100, 40), 1e-9);
    EXPECT_NEAR(bench.Document().lastInputPoint.x, 20 + std::hypot(100, 40) * std::cos(kPi / 12),
                1e-9);
}

// Typed points count as clicks; y counts up from the bottom of the image,
// which the bench has none of, so typed (x, −y) is the sheet's (x, y).
// The right button goes back to step 0.
TEST_F(CalcTest, DistanceTakesTypedPointsAndStepsBack)
{
    auto& op = Start<VCKOpCalcLength>(ID_CALC_LENGTH);
    Run({Click(10, 10)});
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(bench.Manager().CurrentOperation(), uint32_t{ID_CALC_LENGTH});
    Run({Typed(u"10,-10"), Typed(u"40,-50")});
    ASSERT_EQ(Shown(DialogKind::CalcLength), 1u);
    EXPECT_DOUBLE_EQ(Result<CDlgCalcLength>(DialogKind::CalcLength).lengthMm, 50);
    EXPECT_EQ(bench.Document().lastInputPoint, (tagDVT2D{40, 50}));
    Run({Typed(u"12")});
    EXPECT_EQ(op.GetStep(), 0);
    ASSERT_FALSE(bench.Frame().inputErrors.empty());
    EXPECT_EQ(bench.Frame().inputErrors.back(), 3);
}

// Vertex, first arm, second arm: the angle is the counter-clockwise sweep
// (raw sheet atan2) from the second arm's direction to the first's. Each
// row's directions are worked out by hand from atan2 of the arm vectors.
TEST_F(CalcTest, AngleInEveryQuadrant)
{
    auto& op = Start<VCKOpCalcAngle>(ID_CALC_ANGLE);
    EXPECT_EQ(op.GetTitle(), u"３点角度");
    struct Case {
        tagDVT2D vertex, first, second;
        double degrees;
    };
    const double a = std::atan2(1.0, 2.0) * 180 / kPi; // 26.565…°
    const Case cases[] = {
        {{50, 50}, {60, 50}, {50, 60}, 270},              // first 0°, second 90°
        {{50, 50}, {50, 60}, {60, 50}, 90},               // the arms swapped
        {{50, 50}, {60, 60}, {60, 40}, 90},               // 45° from 315°
        {{50, 50}, {40, 40}, {60, 60}, 180},              // 225° from 45°
        {{50, 50}, {40, 60}, {60, 50}, 135},              // 135° from 0°
        {{50, 50}, {70, 60}, {40, 70}, 270},              // a from 90° + a
        {{50, 50}, {45, 40}, {60, 55}, 180 + 90 - 2 * a}, // 180° + (90° − a) from a
        {{30, 30}, {50, 40}, {50, 40}, 360},              // one direction: the whole turn
        {{30, 30}, {50, 40}, {70, 50}, 360},              // collinear, same side
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        Run({Click(c.vertex.x, c.vertex.y)});
        EXPECT_EQ(op.GetStep(), 1);
        EXPECT_EQ(op.GetKeyInPrompt(), u"１点目を指定");
        Run({Click(c.first.x, c.first.y)});
        EXPECT_EQ(op.GetStep(), 2);
        EXPECT_EQ(op.GetStatusPrompt(), u"２点目を指定してください。");
        Run({Click(c.second.x, c.second.y)});
        EXPECT_EQ(op.GetStep(), 0);
        ASSERT_EQ(Shown(DialogKind::CalcAngle), i + 1);
        const auto& result = Result<CDlgCalcAngle>(DialogKind::CalcAngle, i);
        EXPECT_NEAR(result.radians * 180 / kPi, c.degrees, 1e-9);
        EXPECT_NEAR(result.degrees, c.degrees, 5e-7);
    }
    EXPECT_EQ(op.GetKeyInPrompt(), u"中心点を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"中心点を指定してください");
}

// One step back at a time, the cursor put onto the point of the new step.
TEST_F(CalcTest, AngleStepsBackOnePointAtATime)
{
    auto& op = Start<VCKOpCalcAngle>(ID_CALC_ANGLE);
    Run({Click(50, 50), Click(60, 50), Move(70, 80)});
    EXPECT_EQ(op.Point(2), (tagDVT2D{70, 80}));
    RightClick();
    EXPECT_EQ(op.GetStep(), 1);
    ASSERT_FALSE(bench.Window().warps.empty());
    EXPECT_EQ(bench.Window().warps.back(), bench.Client(Mm(60, 50)));
    Run({Move(50, 30)});
    EXPECT_EQ(op.Point(1), (tagDVT2D{50, 30}));
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(bench.Window().warps.back(), bench.Client(Mm(50, 50)));
    // A typed point is a click.
    Run({Typed(u"50,-50"), Typed(u"60,-50"), Typed(u"50,-60")});
    ASSERT_EQ(Shown(DialogKind::CalcAngle), 1u);
    EXPECT_NEAR(Result<CDlgCalcAngle>(DialogKind::CalcAngle).degrees, 270, 1e-9);
}

// The shoelace over the clicked points, closed back to the first.
TEST_F(CalcTest, AreaPerimeterAndOpenLength)
{
    struct Case {
        const char* name;
        std::vector<tagDVT2D> clicks;
        double area, perimeter, open;
    };
    const double r2 = std::sqrt(2.0);
    const Case cases[] = {
        {"triangle", {{10, 10}, {20, 10}, {20, 20}}, 50, 20 + 10 * r2, 20},
        {"the other way round", {{20, 20}, {20, 10}, {10, 10}}, 50, 20 + 10 * r2, 20},
        {"two clicks", {{10, 10}, {40, 50}}, 0, 100, 50},
        // An L: 30 × 10 and 10 × 20.
        {"concave", {{10, 10}, {40, 10}, {40, 20}, {20, 20}, {20, 40}, {10, 40}}, 500, 120, 90},
        {"square", {{60, 10}, {80, 10}, {80, 30}, {60, 30}}, 400, 80, 60},
    };
    auto& op = Start<VCKOpCalcArea>(ID_CALC_AREA);
    EXPECT_EQ(op.GetTitle(), u"面積・周長");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        for (const tagDVT2D& p : c.clicks)
            Run({Click(p.x, p.y)});
        EXPECT_EQ(op.GetStep(), int32_t(c.clicks.size()));
        EXPECT_EQ(op.Vertices().size(), c.clicks.size() + 1);
        EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 112}));
        EXPECT_EQ(op.OnCommandBarButton(VCKOpCalcArea::kFinishButton), 1);
        EXPECT_EQ(op.GetStep(), 0);
        EXPECT_TRUE(op.Vertices().empty());
        ASSERT_EQ(Shown(DialogKind::CalcArea), i + 1);
        const auto& result = Result<CDlgCalcArea>(DialogKind::CalcArea, i);
        EXPECT_NEAR(result.areaMm2, c.area, 1e-9);
        EXPECT_NEAR(result.perimeterMm, c.perimeter, 1e-9);
        EXPECT_NEAR(result.distanceMm, c.open, 1e-9);
    }
    EXPECT_EQ(Result<CDlgCalcArea>(DialogKind::CalcArea).perimeterText, u"34.142136");
}

// The finish button comes with the second point; Enter finishes too, and
// fewer than two points finish nothing.
TEST_F(CalcTest, AreaFinishesFromTheSecondPoint)
{
    auto& op = Start<VCKOpCalcArea>(ID_CALC_AREA);
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101}));
    EXPECT_EQ(op.GetKeyInPrompt(), u"開始点を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"開始点を指定してください。");
    EXPECT_EQ(op.OnCommandBarButton(VCKOpCalcArea::kFinishButton), 0);
    Run({Click(10, 10)});
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101}));
    EXPECT_EQ(op.GetKeyInPrompt(), u"頂点を指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"頂点を指定してください。");
    EXPECT_EQ(op.OnCommandBarButton(VCKOpCalcArea::kFinishButton), 0);
    Run({Typed(u"")});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.OnCommandBarButton(104), 0) << "another control finishes nothing";
    EXPECT_EQ(Shown(DialogKind::CalcArea), 0u);
    Run({Click(30, 10), Click(30, 30)});
    Run({Typed(u"")}); // Enter
    ASSERT_EQ(Shown(DialogKind::CalcArea), 1u);
    EXPECT_NEAR(Result<CDlgCalcArea>(DialogKind::CalcArea).areaMm2, 200, 1e-9);
    EXPECT_EQ(op.GetStep(), 0);
}

// A click on the previous vertex is refused; the right button takes the
// last vertex back and, at the first, the whole band.
TEST_F(CalcTest, AreaRefusesARepeatedPointAndStepsBack)
{
    auto& op = Start<VCKOpCalcArea>(ID_CALC_AREA);
    Run({Click(10, 10), Click(30, 10), Click(30, 10)});
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(op.Vertices().size(), 3u);
    Run({Click(30, 30), Move(60, 70)});
    EXPECT_EQ(op.GetStep(), 3);
    EXPECT_EQ(op.Vertices().back(), (tagDVT2D{60, 70}));

    RightClick();
    EXPECT_EQ(op.GetStep(), 2);
    EXPECT_EQ(op.Vertices(), (std::vector<tagDVT2D>{{10, 10}, {30, 10}, {30, 10}}));
    ASSERT_FALSE(bench.Window().warps.empty());
    EXPECT_EQ(bench.Window().warps.back(), bench.Client(Mm(30, 10)));
    RightClick();
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.Vertices(), (std::vector<tagDVT2D>{{10, 10}, {10, 10}}));
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_TRUE(op.Vertices().empty());
    RightClick();
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(bench.Manager().CurrentOperation(), uint32_t{ID_CALC_AREA});
    EXPECT_EQ(Shown(DialogKind::CalcArea), 0u);

    // The measurement starts afresh.
    Run({Click(50, 50), Click(60, 50), Click(60, 60)});
    EXPECT_EQ(op.OnCommandBarButton(VCKOpCalcArea::kFinishButton), 1);
    ASSERT_EQ(Shown(DialogKind::CalcArea), 1u);
    EXPECT_NEAR(Result<CDlgCalcArea>(DialogKind::CalcArea).areaMm2, 50, 1e-9);
}

// Ctrl turns each new vertex about the previous one, and the click takes
// the turned point.
TEST_F(CalcTest, AreaCtrlStepsEachSide)
{
    Options().AngleStep = 45;
    auto& op = Start<VCKOpCalcArea>(ID_CALC_AREA);
    Run({Click(10, 10), Move(40, 12, MK_CONTROL)});
    EXPECT_NEAR(op.Vertices().back().x, 10 + std::hypot(30, 2), 1e-9);
    EXPECT_NEAR(op.Vertices().back().y, 10, 1e-9);
    Run({Click(40, 12, MK_CONTROL)});
    const double side = std::hypot(30, 2);
    ASSERT_EQ(op.Vertices().size(), 3u);
    EXPECT_NEAR(op.Vertices()[1].x, 10 + side, 1e-9);
    EXPECT_NEAR(op.Vertices()[1].y, 10, 1e-9);
    Run({Click(10 + side, 40)});
    EXPECT_EQ(op.OnCommandBarButton(VCKOpCalcArea::kFinishButton), 1);
    ASSERT_EQ(Shown(DialogKind::CalcArea), 1u);
    // Base `side` along y = 10, apex 30 below it (wherever across).
    EXPECT_NEAR(Result<CDlgCalcArea>(DialogKind::CalcArea).areaMm2, side * 30 / 2, 1e-9);
}

// The chain sums its sides and does not close; its result is a length.
TEST_F(CalcTest, ChainLength)
{
    auto& op = Start<VCKOpCalcMLength>(ID_CALC_MLENGTH);
    EXPECT_EQ(op.GetTitle(), u"多点距離");
    EXPECT_EQ(op.GetKeyInPrompt(), u"開始点を指定");
    Run({Click(10, 10), Click(40, 50), Click(40, 90), Click(10, 90)});
    EXPECT_EQ(op.GetKeyInPrompt(), u"頂点を指定");
    EXPECT_EQ(op.GetOptionControls(), (std::vector<int32_t>{101, 112}));
    EXPECT_EQ(op.OnCommandBarButton(VCKOpCalcArea::kFinishButton), 1);
    EXPECT_EQ(Shown(DialogKind::CalcArea), 0u);
    ASSERT_EQ(Shown(DialogKind::CalcLength), 1u);
    const auto& result = Result<CDlgCalcLength>(DialogKind::CalcLength);
    EXPECT_DOUBLE_EQ(result.lengthMm, 50 + 40 + 30); // not back to the start
    EXPECT_EQ(result.label, u"多点距離");
    EXPECT_EQ(result.Caption(), u"多点距離計測結果");
    EXPECT_EQ(op.GetStep(), 0);
}

// The bands: the distance's line; the angle's arms and the arc over the
// angle measured, drawn counter-clockwise on the screen from the first arm
// to the second (clockwise from the second to the first); the area's
// closed polyline and the chain's open one.
TEST_F(CalcTest, TheBandsShowWhatIsMeasured)
{
    auto& length = Start<VCKOpCalcLength>(ID_CALC_LENGTH);
    EXPECT_TRUE(Band(length).empty());
    Run({Click(10, 10), Move(40, 50)});
    std::vector<DcRecord> band = Band(length);
    ASSERT_EQ(band.size(), 1u);
    EXPECT_EQ(band[0].kind, DcRecord::Kind::Line);
    EXPECT_EQ(band[0].rop2, Rop2::NotXorPen);
    EXPECT_EQ(band[0].points, (std::vector<DcPoint>{Device({10, 10}), Device({40, 50})}));

    // Vertex (50, 50), first arm right, second arm 30 mm down the sheet:
    // 270° measured, the arc's radius a third of the shorter arm.
    auto& angle = Start<VCKOpCalcAngle>(ID_CALC_ANGLE);
    Run({Click(50, 50), Click(80, 50), Move(50, 80)});
    band = Band(angle);
    ASSERT_EQ(band.size(), 3u);
    EXPECT_EQ(band[0].points, (std::vector<DcPoint>{Device({50, 50}), Device({80, 50})}));
    EXPECT_EQ(band[1].points, (std::vector<DcPoint>{Device({50, 50}), Device({50, 80})}));
    ASSERT_EQ(band[2].kind, DcRecord::Kind::Arc);
    EXPECT_EQ(band[2].rop2, Rop2::NotXorPen);
    ASSERT_EQ(band[2].points.size(), 4u);
    EXPECT_EQ(band[2].points[0], Device({40, 40}));
    EXPECT_EQ(band[2].points[1], Device({60, 60}));
    EXPECT_EQ(band[2].points[2], Device({60, 50})); // from the first arm
    EXPECT_EQ(band[2].points[3], Device({50, 60})); // to the second

    auto& area = Start<VCKOpCalcArea>(ID_CALC_AREA);
    Run({Click(10, 10), Click(30, 10), Move(30, 30)});
    band = Band(area);
    ASSERT_EQ(band.size(), 3u) << "two sides and the closing one";
    EXPECT_EQ(band[2].points, (std::vector<DcPoint>{Device({30, 30}), Device({10, 10})}));
    auto& chain = Start<VCKOpCalcMLength>(ID_CALC_MLENGTH);
    Run({Click(10, 10), Click(30, 10), Move(30, 30)});
    EXPECT_EQ(Band(chain).size(), 2u) << "open";
}
