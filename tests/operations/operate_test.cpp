// The operation base through the bench: the rubber band erased before and
// drawn after each handler, checked against a model of the screen in
// which every drawing of a ghost flips it; the busy flag; the point
// buffer; the snap mask and the left press it refuses; Shift and the
// move/copy preview switch; the remembered selection; the coordinate
// mode's display unit; and the sheet ghosts' device points worked out by
// hand from the bench's layout (2 client pixels a millimetre, the sheet's
// top-left at client 0, 50).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "entities/group/group.h"
#include "entities/nurbs.h"
#include "entities/pen_sketch.h"
#include "environment/option_values.h"
#include "operations/xor_draw.h"
#include "platform/recording_dc.h"
#include "support/entity_makers.h"
#include "tests/support/operation_bench.h"

namespace {

constexpr uint32_t kCommand = 33521;

// What the band shows: the step and the two points it is drawn from.
using GhostState = std::tuple<int32_t, double, double, double, double>;

// The screen as the exclusive-or protocol leaves it: each drawing of a
// ghost flips it, so what is shown is what was drawn an odd number of
// times.
struct ScreenModel {
    std::map<GhostState, int> flips;
    std::vector<GhostState> shown() const
    {
        std::vector<GhostState> out;
        for (const auto& [state, n] : flips)
            if (n % 2 != 0)
                out.push_back(state);
        return out;
    }
};

// Takes one point a step and bands from the last point to the mouse.
class BandOperation : public VCKOperate {
public:
    explicit BandOperation(ScreenModel& screen) : screen_(screen) {}

    std::vector<std::string> busyLog; // handler and the busy flag in it
    bool takesPoints = true;
    bool refusesStepBack = false;
    int32_t pickKind = 0;
    int32_t hoverFlags = -2, dragFlags = -2; // of the last one

    // Nothing shows at step 0.
    int DrawFeedback(CKDrawContext& ctx) override
    {
        EXPECT_NE(ctx.dc, nullptr);
        if (step_ == 0 || !ctx.dc)
            return 1;
        DrawXorLine(*ctx.dc, last_, end_);
        ++screen_.flips[Current()];
        return 1;
    }
    int OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped) override
    {
        busyLog.push_back("point " + std::to_string(IsBusy()));
        if (!takesPoints)
            return 0;
        last_ = end_ = snapped;
        ++step_;
        return 1;
    }
    int OnDrag(uint32_t flags, DcPoint, tagDVT2D, tagDVT2D snapped) override
    {
        busyLog.push_back("drag " + std::to_string(IsBusy()));
        end_ = snapped;
        dragFlags = static_cast<int32_t>(flags);
        return 1;
    }
    int OnHover(uint32_t flags, DcPoint, CFsView*) override
    {
        hoverFlags = static_cast<int32_t>(flags);
        return 1;
    }
    int StepBack(uint32_t flags, DcPoint point) override
    {
        busyLog.push_back("back " + std::to_string(IsBusy()));
        if (refusesStepBack)
            return 0;
        return VCKOperate::StepBack(flags, point);
    }
    int32_t GetStepPickKind() override { return pickKind; }
    // As an operation whose dialog in Begin takes it on to its first step.
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override
    {
        const int begun = VCKOperate::Begin(document, commandId, pointCount);
        if (pastStepZeroAtBegin)
            step_ = 1;
        return begun;
    }
    bool pastStepZeroAtBegin = false;

    GhostState Current() const { return {step_, last_.x, last_.y, end_.x, end_.y}; }
    size_t PointCount() const { return pointBuffer_.size(); }
    using VCKOperate::DrawEntityOutline;
    using VCKOperate::DrawXorCross;

private:
    ScreenModel& screen_;
    tagDVT2D last_{}, end_{};
};

struct BenchWithBand {
    ScreenModel screen; // outlives the operation the bench owns
    OperationBench bench;
    BandOperation* op = nullptr;
    BenchWithBand()
    {
        ResetOptionValues();
        auto made = std::make_unique<BandOperation>(screen);
        op = made.get();
        EXPECT_EQ(bench.Install(std::move(made), kCommand), 1);
    }
    ~BenchWithBand() { ResetOptionValues(); }
    void Run(const BenchRow& row) { bench.Run(std::span<const BenchRow>(&row, 1)); }
};

} // namespace

// After every input the screen holds exactly the band of the state the
// operation is in: the old band went before the state changed.
TEST(OperateProtocol, EachHandlerErasesTheOldBandAndDrawsTheNewOne)
{
    BenchWithBand b;
    const BenchRow rows[] = {
        {.input = BenchInput::Move, .at = Mm(5, 5)},       // hover: no band change
        {.input = BenchInput::LeftDown, .at = Mm(10, 10)}, // step 1
        {.input = BenchInput::Move, .at = Mm(20, 15)},
        {.input = BenchInput::Move, .at = Mm(30, 40)},
        {.input = BenchInput::LeftDown, .at = Mm(30, 40)}, // step 2
        {.input = BenchInput::Move, .at = Mm(60, 10)},
        {.input = BenchInput::Typed, .text = u"1,2"},
        {.input = BenchInput::RightDown, .at = Mm(60, 10)}, // back to 1
        {.input = BenchInput::Move, .at = Mm(70, 20)},
        {.input = BenchInput::RightDown, .at = Mm(70, 20)}, // back to 0
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        b.Run(rows[i]);
        SCOPED_TRACE(testing::Message() << "after row " << i);
        const std::vector<GhostState> expected = b.op->GetStep() > 0
                                                     ? std::vector<GhostState>{b.op->Current()}
                                                     : std::vector<GhostState>{};
        EXPECT_EQ(b.screen.shown(), expected);
    }
    EXPECT_EQ(b.op->GetStep(), 0);
}

// An operation that Begin took past step 0 had no view to draw its band
// into: the first move shows only the band of where the mouse is.
TEST(OperateProtocol, TheFirstMoveAfterBeginLeavesNoBandBehind)
{
    ResetOptionValues();
    ScreenModel screen;
    OperationBench bench;
    auto made = std::make_unique<BandOperation>(screen);
    made->pastStepZeroAtBegin = true;
    BandOperation* op = made.get();
    ASSERT_EQ(bench.Install(std::move(made), kCommand), 1);
    ASSERT_EQ(op->GetStep(), 1);
    for (const BenchRow& row : {BenchRow{.input = BenchInput::Move, .at = Mm(20, 15)},
                                BenchRow{.input = BenchInput::Move, .at = Mm(30, 40)}}) {
        bench.Run(std::span<const BenchRow>(&row, 1));
        EXPECT_EQ(screen.shown(), std::vector<GhostState>{op->Current()});
    }
    ResetOptionValues();
}

// A right click that steps nothing back is taken and leaves the band
// erased.
TEST(OperateProtocol, ARefusedStepBackLeavesTheBandErased)
{
    BenchWithBand b;
    const BenchRow rows[] = {
        {.input = BenchInput::LeftDown, .at = Mm(10, 10)},
        {.input = BenchInput::Move, .at = Mm(20, 15)},
    };
    b.bench.Run(rows);
    ASSERT_EQ(b.screen.shown().size(), 1u);
    b.op->refusesStepBack = true;
    b.Run({.input = BenchInput::RightDown, .at = Mm(20, 15)});
    EXPECT_EQ(b.op->GetStep(), 1);
    EXPECT_TRUE(b.screen.shown().empty());
    EXPECT_EQ(b.bench.Document().Operations().CurrentOperation(), kCommand);
}

// Busy while the band is away for a move or a step back, not for a point.
TEST(OperateProtocol, TheBusyFlagCoversDragsAndStepsBack)
{
    BenchWithBand b;
    const BenchRow rows[] = {
        {.input = BenchInput::LeftDown, .at = Mm(10, 10)},
        {.input = BenchInput::Move, .at = Mm(20, 15)},
        {.input = BenchInput::RightDown, .at = Mm(20, 15)},
    };
    b.bench.Run(rows);
    EXPECT_EQ(b.op->busyLog, (std::vector<std::string>{"point 0", "drag 1", "back 1"}));
    EXPECT_FALSE(b.op->IsBusy());
}

TEST(OperateProtocol, BeginMakesThePointBufferAndEndFreesIt)
{
    ScreenModel screen;
    for (const auto& [count, expected] :
         std::vector<std::pair<int32_t, size_t>>{{0, 20}, {-1, 20}, {4, 4}, {7, 7}}) {
        BandOperation op(screen);
        EXPECT_EQ(op.Begin(nullptr, kCommand, count), 1);
        EXPECT_EQ(op.PointCount(), expected) << count;
        EXPECT_EQ(op.GetCommandId(), int32_t(kCommand));
        op.End();
        EXPECT_EQ(op.PointCount(), 0u);
    }
    // Without a view nothing was drawn.
    EXPECT_TRUE(screen.flips.empty());
}

TEST(OperateSnap, TheMaskFollowsThePointModeAndTheStepsPickKind)
{
    struct Case {
        int32_t on, kinds, pickKind, mask;
    };
    const Case cases[] = {
        {0, 0x2F, 0, 0},    {0, 0x2F, 4, 0},    {1, 0x2F, 0, 0x2F}, {1, 0x2E, 0, 0x2E},
        {1, 0x2E, 4, 0x2F}, {1, 0x2E, 1, 0x01}, {1, 0x2E, 2, 0x01}, {1, 0x2E, 5, 0x01},
        {1, 0x2E, 3, 0},    {1, 0x2E, 6, 0},    {1, 0x10, 7, 0x10},
    };
    ScreenModel screen;
    for (const Case& k : cases) {
        ResetOptionValues();
        Options().PointMode.on = k.on;
        Options().PointMode.kinds = k.kinds;
        BandOperation op(screen);
        op.pickKind = k.pickKind;
        EXPECT_EQ(op.GetSnapFlags(), k.mask)
            << "on " << k.on << " kinds " << k.kinds << " kind " << k.pickKind;
    }
    ResetOptionValues();
}

// With snapping on and nothing under the cursor a press is refused unless
// the mask takes free points; with snapping off every press is taken.
TEST(OperateSnap, APressWhereNothingSnapsIsRefusedWithoutTheFreePointBit)
{
    struct Case {
        int32_t on, kinds;
        int32_t steps;
    };
    for (const Case& k : {Case{0, 0x2E, 1}, Case{1, 0x2F, 1}, Case{1, 0x2E, 0}}) {
        BenchWithBand b;
        Options().PointMode.on = k.on;
        Options().PointMode.kinds = k.kinds;
        const BenchRow rows[] = {
            {.input = BenchInput::Move, .at = Mm(12, 8)},
            {.input = BenchInput::LeftDown, .at = Mm(12, 8)},
        };
        b.bench.Run(rows);
        EXPECT_EQ(b.op->GetStep(), k.steps) << "on " << k.on << " kinds " << k.kinds;
        EXPECT_EQ(b.op->HasSnapPoint(), k.steps);
    }
}

// Shift's key-down toggles the preview switch once however often it
// repeats; each Shift message replays the last move with Shift as held.
TEST(OperateShift, ShiftTogglesThePreviewOncePerPressAndReplaysTheMove)
{
    BenchWithBand b;
    operationSwitches() = {};
    CFsView& view = b.bench.View();
    b.Run({.input = BenchInput::Move, .at = Px(40, 60)});
    struct Step {
        uint32_t key;
        int down;
        int32_t preview;
        int32_t replayedFlags;
    };
    const Step steps[] = {
        {16, 1, 1, MK_SHIFT}, {16, 1, 1, MK_SHIFT}, {16, 0, 1, 0},
        {16, 1, 0, MK_SHIFT}, {16, 0, 0, 0},        {17, 1, 0, -3},
    };
    for (const Step& s : steps) {
        b.op->hoverFlags = -3;
        b.op->OnShiftKey(s.key, s.down, &view);
        EXPECT_EQ(operationSwitches().movePreview, s.preview) << s.key << " " << s.down;
        EXPECT_EQ(b.op->hoverFlags, s.replayedFlags) << s.key << " " << s.down;
    }
    operationSwitches() = {};
}

TEST(OperateSelection, CheckSelectionChangedRemembersTheFirstEntityAndTheCount)
{
    BenchWithBand b;
    CFsDoc& doc = b.bench.Document();
    CKRsVtGrp& root = *doc.RootGroup();
    for (int i = 0; i < 3; ++i) {
        auto line = std::make_unique<CKRVLine>();
        line->end = {double(i + 1), 0};
        ASSERT_GT(root.AppendEntity(std::move(line), 1), 0);
    }
    const auto select = [&](std::vector<uint32_t> indices) {
        doc.selection.Empty();
        for (const uint32_t i : indices)
            doc.selection.UpdateEntity(*root.At(int32_t(i)), i, 0);
    };
    struct Step {
        std::vector<uint32_t> selected;
        int force;
        int changed;
    };
    const Step steps[] = {
        {{}, 0, 0},     {{0}, 0, 1},    {{0}, 0, 0}, {{0}, 1, 1},    {{0, 1}, 0, 1},
        {{0, 1}, 0, 0}, {{1, 0}, 0, 1}, {{}, 1, 0},  {{1, 0}, 0, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        select(steps[i].selected);
        EXPECT_EQ(b.op->CheckSelectionChanged(steps[i].force), steps[i].changed) << "step " << i;
    }
}

TEST(OperateCommands, GetMoveCopyStepReadsTheCurrentMoveOrCopyOperation)
{
    for (const auto& [command, expected] :
         std::vector<std::pair<uint32_t, int32_t>>{{33363, 2}, {33359, 2}, {33521, 0}}) {
        ScreenModel screen;
        OperationBench bench;
        auto made = std::make_unique<BandOperation>(screen);
        BandOperation* op = made.get();
        ASSERT_EQ(bench.Install(std::move(made), command), 1);
        const BenchRow clicks[] = {
            {.input = BenchInput::LeftDown, .at = Mm(1, 1)},
            {.input = BenchInput::LeftDown, .at = Mm(2, 1)},
        };
        bench.Run(clicks);
        EXPECT_EQ(op->GetMoveCopyStep(), expected) << command;
    }
}

TEST(OperateCommands, SurveyCoordinatesShowMetresAndGiveTheUnitBack)
{
    BenchWithBand b;
    Options().DisplayUnit = 3;
    struct Step {
        int32_t control, index, unit;
    };
    const Step steps[] = {
        {101, 2, 2}, {101, 2, 2}, {101, 0, 3}, {101, 1, 3}, {104, 2, 3}, {101, 2, 2}, {101, 1, 3},
    };
    for (const Step& s : steps) {
        (void)b.op->OnCommandBarOption(s.control, s.index);
        EXPECT_EQ(Options().DisplayUnit, s.unit) << s.control << " " << s.index;
    }
}

// Two diagonals of 9 pixels: (x−4, y−4) → (x+5, y+5), (x+4, y−4) → (x−5, y+5).
TEST(OperateGhosts, TheCrossIsTwoDiagonalsAboutTheDevicePoint)
{
    BenchWithBand b;
    Options().PenColorTable[kEntryRubberBand] = rgb(250, 5, 6);
    b.op->SetView(&b.bench.View());
    RecordingDC dc;
    b.op->DrawXorCross(dc, {10, 10}); // client (20, 70)
    ASSERT_EQ(dc.records().size(), 2u);
    EXPECT_EQ(dc.records()[0].points, (std::vector<DcPoint>{{16, 66}, {25, 75}}));
    EXPECT_EQ(dc.records()[1].points, (std::vector<DcPoint>{{24, 66}, {15, 75}}));
    for (const DcRecord& r : dc.records()) {
        EXPECT_EQ(r.rop2, Rop2::NotXorPen);
        EXPECT_EQ(r.pen.style, PenStyle::Solid);
        EXPECT_EQ(r.pen.color, rgb(250, 5, 6));
    }
}

TEST(OperateGhosts, EntityOutlinesByKind)
{
    BenchWithBand b;
    b.op->SetView(&b.bench.View());
    using K = DcRecord::Kind;
    struct Expected {
        K kind;
        std::vector<DcPoint> points; // only the first ones listed are checked
    };
    auto nurbs2 = std::make_shared<CKRVNurbs>();
    nurbs2->fitPoints = {{10, 10}, {30, 20}};
    nurbs2->fitCount = 2;
    auto nurbs1 = std::make_shared<CKRVNurbs>();
    nurbs1->fitPoints = {{10, 10}};
    nurbs1->fitCount = 1;
    struct Case {
        const char* name;
        Ent entity;
        int offset;
        std::vector<Expected> records;
    };
    const Case cases[] = {
        {"line", MakeLine({10, 10}, {30, 20}), 0, {{K::Line, {{20, 70}, {60, 90}}}}},
        {"line beside", MakeLine({10, 10}, {30, 20}), 1, {{K::Line, {{22, 72}, {62, 92}}}}},
        {"construction line", MakeCline({0, 0}, {5, 5}), 0, {{K::Line, {{0, 50}, {10, 60}}}}},
        {"arc",
         MakeArc({50, 25}, 10, {60, 25}, {50, 15}, 0),
         0,
         {{K::Arc, {{80, 80}, {120, 120}, {120, 100}, {100, 80}}}}},
        {"arc the other way",
         MakeArc({50, 25}, 10, {60, 25}, {50, 15}, 1),
         0,
         {{K::Arc, {{80, 80}, {120, 120}, {100, 80}, {120, 100}}}}},
        {"circle",
         MakeCircle({50, 25}, 10),
         1,
         {{K::Arc, {{82, 82}, {122, 122}, {122, 102}, {122, 102}}}}},
        {"open polyline",
         MakePolyline({{0, 0}, {10, 0}, {10, 10}}, false),
         0,
         {{K::Line, {{0, 50}, {20, 50}}}, {K::Line, {{20, 50}, {20, 70}}}}},
        {"closed polyline",
         MakePolyline({{0, 0}, {10, 0}, {10, 10}}, true),
         0,
         {{K::Line, {{0, 50}, {20, 50}}},
          {K::Line, {{20, 50}, {20, 70}}},
          {K::Line, {{20, 70}, {0, 50}}}}},
        // Radii 20 and 10 pixels about client (100, 100).
        {"ellipse", MakeOval({50, 25}, 10, 5, 0), 0, {{K::Polyline, {{120, 100}}}}},
        {"elliptic arc, flag set",
         MakeEarc({50, 25}, 10, 5, 0, {60, 25}, {50, 30}, 1),
         0,
         {{K::Polyline, {{120, 100}}}}},
        {"elliptic arc, flag clear",
         MakeEarc({50, 25}, 10, 5, 0, {60, 25}, {50, 30}, 0),
         0,
         {{K::Polyline, {{100, 110}}}}},
        {"two-point curve", nurbs2, 0, {{K::Line, {{20, 70}, {60, 90}}}}},
        {"one-point curve", nurbs1, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingDC dc;
        b.op->DrawEntityOutline(dc, *k.entity, Rop2::XorPen, nullptr, k.offset);
        ASSERT_EQ(dc.records().size(), k.records.size());
        for (size_t i = 0; i < k.records.size(); ++i) {
            const DcRecord& r = dc.records()[i];
            EXPECT_EQ(r.kind, k.records[i].kind);
            EXPECT_EQ(r.rop2, Rop2::XorPen);
            EXPECT_EQ(r.pen, RubberBandPen());
            ASSERT_GE(r.points.size(), k.records[i].points.size());
            EXPECT_EQ(std::vector<DcPoint>(r.points.begin(),
                                           r.points.begin() + long(k.records[i].points.size())),
                      k.records[i].points);
        }
    }
}

// The flag-set arc runs 0° → 90° in 18 chords; the clear one 90° → 360°.
TEST(OperateGhosts, EllipticArcsRunByTheirFlag)
{
    BenchWithBand b;
    b.op->SetView(&b.bench.View());
    for (const auto& [flag, chords] : std::vector<std::pair<int32_t, size_t>>{{1, 18}, {0, 54}}) {
        RecordingDC dc;
        b.op->DrawEntityOutline(dc, *MakeEarc({50, 25}, 10, 5, 0, {60, 25}, {50, 30}, flag),
                                Rop2::XorPen, nullptr, 0);
        ASSERT_EQ(dc.records().size(), 1u);
        // The last step may be a sliver left by the rounding of 5° steps.
        const size_t n = dc.records()[0].points.size();
        EXPECT_TRUE(n == chords + 1 || n == chords + 2) << flag << ": " << n;
    }
}

// Over the background b the pen b ^ c shows c; a construction line is
// dash-dot in its settings colour whatever colour is asked for.
TEST(OperateGhosts, XorEntityPensArePreXoredWithTheBackground)
{
    BenchWithBand b;
    b.op->SetView(&b.bench.View());
    auto& table = Options().PenColorTable;
    table[kEntryBackground] = rgb(0x10, 0x20, 0x30);
    table[7] = rgb(0x01, 0x02, 0x04);
    table[3] = rgb(0x80, 0x40, 0x20);
    table[12] = rgb(0x0F, 0x0F, 0x0F);
    Options().DrawColors.constructionColorIndex = 12;
    auto line = MakeLine({1, 1}, {2, 2});
    line->pen = 7;
    struct Case {
        Ent entity;
        int32_t colour;
        Pen pen;
    };
    const Case cases[] = {
        {line, -1, Pen::solid(rgb(0x11, 0x22, 0x34), 1)},
        {line, 3, Pen::solid(rgb(0x90, 0x60, 0x10), 1)},
        {MakeCline({1, 1}, {2, 2}), 3, {PenStyle::DashDot, 1, rgb(0x1F, 0x2F, 0x3F)}},
    };
    for (const Case& k : cases) {
        RecordingDC dc;
        b.op->DrawXorEntity(dc, *k.entity, k.colour, 0);
        ASSERT_EQ(dc.records().size(), 1u);
        EXPECT_EQ(dc.records()[0].rop2, Rop2::XorPen);
        EXPECT_EQ(dc.records()[0].pen, k.pen);
    }
}

TEST(OperateGhosts, NothingIsDrawnWithoutAView)
{
    ScreenModel screen;
    BandOperation op(screen);
    RecordingDC dc;
    op.DrawXorLine(dc, {0, 0}, {1, 1});
    op.DrawXorRect(dc, {0, 0}, {1, 1});
    op.DrawXorCross(dc, {0, 0});
    op.DrawXorEntity(dc, *MakeLine({0, 0}, {1, 1}), -1, 0);
    EXPECT_TRUE(dc.records().empty());
    EXPECT_EQ(op.ToggleFeedback(), 0);
}

namespace {

// Notes the pass of each band drawing: the view's select feedback redraw
// asks at pass 3 into its own image, ToggleFeedback itself at pass 0.
class GripHolder : public VCKOperate {
public:
    std::vector<int32_t> passes;
    int forces = 0;
    int DrawFeedback(CKDrawContext& ctx) override
    {
        passes.push_back(ctx.drawPass);
        return 1;
    }
    int ForcesGripDisplay() override { return forces; }
    void PressGrips(bool pressed)
    {
        hitGrips_ = pressed ? std::vector<uint32_t>{0} : std::vector<uint32_t>{};
    }
};

} // namespace

// While grips of a small selection are pressed in a select operation the
// view redraws them itself; everywhere else the band is the operation's.
TEST(OperateProtocol, PressedGripsOfTheSelectOperationsAreTheViewsToDraw)
{
    struct Case {
        uint32_t command;
        int selected; // lines selected
        int forces;
        bool pressed;
        bool grips;
        bool viewDraws;
    };
    const Case cases[] = {
        {33457, 1, 0, true, true, true},   {33451, 2, 0, true, true, true},
        {34027, 1, 0, true, true, true},   {33521, 1, 0, true, true, false},
        {33457, 1, 0, false, true, false}, {33457, 1, 0, true, false, false},
        {33457, 0, 0, true, true, false},  {33457, 0, 1, true, true, true},
        {33457, 6, 0, true, true, false},  {33457, 6, 1, true, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "command " << k.command << " selected " << k.selected << " forces "
                     << k.forces << " pressed " << k.pressed << " grips " << k.grips);
        ResetOptionValues();
        OperationBench bench;
        CFsDoc& doc = bench.Document();
        for (int i = 0; i < k.selected; ++i) {
            ASSERT_GT(doc.RootGroup()->AppendEntity(std::make_unique<CKRVLine>(), 1), 0);
            doc.selection.UpdateEntity(*doc.RootGroup()->At(i), uint32_t(i), 0);
        }
        auto made = std::make_unique<GripHolder>();
        GripHolder* op = made.get();
        op->forces = k.forces;
        ASSERT_EQ(bench.Install(std::move(made), k.command), 1);
        // Installing a selection operation rebuilds the grips and drops any
        // press: the grips and the press are set afterwards.
        doc.grips.clear();
        if (k.grips)
            doc.grips.push_back({});
        op->PressGrips(k.pressed);
        op->SetView(&bench.View());
        EXPECT_EQ(op->ToggleFeedback(), 1);
        EXPECT_EQ(op->passes, std::vector<int32_t>{k.viewDraws ? 3 : 0});
    }
    ResetOptionValues();
}

namespace {

// Shows its preview while the switch is on, or always.
class PreviewHolder : public VCKOperate {
public:
    bool alwaysShown = false;
    PreviewHolder() { previewBounds_ = {10, 10, 20, 30}; }
    int IsMovePreviewShown() override
    {
        return alwaysShown || operationSwitches().movePreview != 0 ? 1 : 0;
    }
};

} // namespace

// The preview's box is invalidated in every view when Shift hides the
// preview, and again after the replayed move when it stays shown.
TEST(OperateShift, ThePreviewsBoxIsRedrawnWhenShiftChangesIt)
{
    struct Case {
        bool alwaysShown;
        bool startOn;
        size_t updates; // for one key-down
    };
    for (const Case& k : {Case{false, false, 0}, Case{false, true, 1}, Case{true, false, 1}}) {
        OperationBench bench;
        operationSwitches() = {};
        operationSwitches().movePreview = k.startOn ? 1 : 0;
        auto made = std::make_unique<PreviewHolder>();
        PreviewHolder* op = made.get();
        op->alwaysShown = k.alwaysShown;
        ASSERT_EQ(bench.Install(std::move(made), kCommand), 1);
        bench.Frame().viewUpdates.clear();
        op->OnShiftKey(16, 1, &bench.View());
        ASSERT_EQ(bench.Frame().viewUpdates.size(), k.updates) << k.alwaysShown << " " << k.startOn;
        for (const auto& update : bench.Frame().viewUpdates) {
            EXPECT_EQ(update.hint, 0x10007);
            ASSERT_TRUE(update.box.has_value());
            EXPECT_DOUBLE_EQ(update.box->maxY, 30);
        }
    }
    operationSwitches() = {};
}

TEST(OperateGhosts, BandLinesAndRectanglesInDevicePoints)
{
    BenchWithBand b;
    b.op->SetView(&b.bench.View());
    RecordingDC dc;
    b.op->DrawXorLine(dc, {10, 10}, {30.2, 19.7}); // T(60.4 + 0.5), T(39.4 + 0.5)
    b.op->DrawXorRect(dc, {30, 20}, {10, 10});
    ASSERT_EQ(dc.records().size(), 2u);
    EXPECT_EQ(dc.records()[0].points, (std::vector<DcPoint>{{20, 70}, {60, 89}}));
    EXPECT_EQ(dc.records()[1].points,
              (std::vector<DcPoint>{{60, 90}, {20, 90}, {20, 70}, {60, 70}, {60, 90}}));
    for (const DcRecord& r : dc.records()) {
        EXPECT_EQ(r.rop2, Rop2::NotXorPen);
        EXPECT_EQ(r.pen, RubberBandPen());
    }
}

namespace {

// An entity of any kind with a fixed extent.
class BoxedKind : public CKRsVt {
public:
    BoxedKind(int32_t type, DBox box) : type_(type), box_(box) {}
    int32_t GetType() const override { return type_; }
    int GetBoundingBox(DBox& box) const override
    {
        box = box_;
        return 1;
    }
    void GetExtent(DBox* box, CKRsVtGrp*) override
    {
        if (box)
            *box = box_;
    }

private:
    int32_t type_;
    DBox box_;
};

std::vector<DcPoint> outline(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
}

} // namespace

// Dimensions are their extent, one pixel up and left, or 2 down and right
// beside; a pen sketch its box moved by its pen width in pixels; arrows,
// fills and marks draw nothing. The extent (10, 10)-(30, 20) is client
// (20, 70)-(60, 90).
TEST(OperateGhosts, DimensionsAndSketchesAreBoxes)
{
    BenchWithBand b;
    b.op->SetView(&b.bench.View());
    auto sketch = std::make_shared<CKRVPenSketch>();
    sketch->strokes = {{{10, 10}, {30, 20}}};
    sketch->penWidth = 1; // the box grows by half of it: (9.5, 9.5)-(30.5, 20.5)
    sketch->deviceWidth = 3;
    struct Case {
        const char* name;
        Ent entity;
        int offset;
        std::vector<DcPoint> points; // empty: nothing drawn
    };
    const DBox box{10, 10, 30, 20};
    const Case cases[] = {
        {"linear", std::make_shared<BoxedKind>(kTypeDimLinear, box), 0, outline(19, 69, 59, 89)},
        {"linear beside", std::make_shared<BoxedKind>(kTypeDimLinear, box), 1,
         outline(22, 72, 62, 92)},
        {"diameter", std::make_shared<BoxedKind>(kTypeDimDiameter, box), 0,
         outline(19, 69, 59, 89)},
        {"radius", std::make_shared<BoxedKind>(kTypeDimRadius, box), 0, outline(19, 69, 59, 89)},
        {"angular beside", std::make_shared<BoxedKind>(kTypeDimAngular, box), 1,
         outline(22, 72, 62, 92)},
        {"sketch", sketch, 0, outline(22, 72, 64, 94)},
        {"sketch beside", sketch, 1, outline(22, 72, 64, 94)},
        {"arrow", std::make_shared<BoxedKind>(kTypeArrow, box), 0, {}},
        {"fill", std::make_shared<BoxedKind>(kTypeFill, box), 0, {}},
        {"mark", std::make_shared<BoxedKind>(kTypeMparam, box), 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingDC dc;
        b.op->DrawEntityOutline(dc, *k.entity, Rop2::NotXorPen, nullptr, k.offset);
        if (k.points.empty()) {
            EXPECT_TRUE(dc.records().empty());
            continue;
        }
        ASSERT_EQ(dc.records().size(), 1u);
        EXPECT_EQ(dc.records()[0].points, k.points);
    }
}
