// The move and copy ghosts against geometry worked out by hand: the point
// pipeline (translate, scale, turn in the sense of the current command,
// mirror), the device points of each ghost through the bench's layout
// (2 client pixels a millimetre, the sheet's top-left at client 0, 50),
// the preview bounds, and the elliptic arc's points and bounding box.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "environment/option_values.h"
#include "operations/operate.h"
#include "platform/recording_dc.h"
#include "resources/command_ids.h"
#include "support/entity_makers.h"
#include "tests/support/expect_point.h"
#include "tests/support/operation_bench.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The transform DrawPreviewEntity takes: moved by t, turned by angle and
// scaled about q, mirrored in the line through q and m when mirror is 1.
struct GhostMove {
    tagDVT2D t{};
    double angle = 0, scale = 1;
    tagDVT2D q{}, m{};
    int mirror = 0;
};

struct PreviewBench {
    OperationBench bench;
    VCKOperate* op = nullptr;
    explicit PreviewBench(uint32_t command)
    {
        ResetOptionValues();
        auto made = std::make_unique<VCKOperate>();
        op = made.get();
        EXPECT_EQ(bench.Install(std::move(made), command), 1);
        op->SetView(&bench.View());
    }
    ~PreviewBench() { ResetOptionValues(); }

    // One ghost of the entity under the transform, into a fresh recording.
    std::vector<DcRecord> Ghost(const CKRsVt& entity, const GhostMove& g)
    {
        RecordingDC dc;
        op->DrawPreviewEntity(dc, entity, g.t, g.angle, g.scale, g.q, g.m, g.mirror);
        return dc.records();
    }
};

void ExpectBoxNear(const DBox& got, const DBox& want)
{
    EXPECT_NEAR(got.minX, want.minX, 1e-9);
    EXPECT_NEAR(got.minY, want.minY, 1e-9);
    EXPECT_NEAR(got.maxX, want.maxX, 1e-9);
    EXPECT_NEAR(got.maxY, want.maxY, 1e-9);
}

} // namespace

TEST(PreviewGhosts, LinesFollowTheTransformInTheSenseOfTheCommand)
{
    struct Case {
        const char* name;
        uint32_t command;
        Ent entity;
        GhostMove move;
        DcPoint from, to; // device
        DBox bounds;      // sheet
    };
    // The rows read as the fields above.
    const auto row = [](const char* name, uint32_t command, Ent entity, GhostMove move,
                        DcPoint from, DcPoint to, DBox bounds) {
        return Case{name, command, std::move(entity), move, from, to, bounds};
    };
    const Case cases[] = {
        // (20, 10)-(40, 20).
        row("translation by (10, 0)", ID_EDIT_MOVE_NEW, MakeLine({10, 10}, {30, 20}),
            {.t = {10, 0}}, {40, 70}, {80, 90}, {20, 10, 40, 20}),
        // The two-point commands turn the point by −90° on the y-down sheet.
        // (10, 20)-(20, 20) about (10, 20): to (10, 10) or (10, 30).
        row("two-point copy, 90°", ID_EDIT_COPY_2P, MakeLine({10, 20}, {20, 20}),
            {.angle = kPi / 2, .q = {10, 20}}, {20, 90}, {20, 70}, {10, 10, 10, 20}),
        row("free align copy, 90°", ID_EDIT_COPY_FREE, MakeLine({10, 20}, {20, 20}),
            {.angle = kPi / 2, .q = {10, 20}}, {20, 90}, {20, 110}, {10, 20, 10, 30}),
        // Moved to (5, 35)-(15, 35), doubled about (5, 35), turned by −90°.
        row("two-point move, scaled", ID_EDIT_MOVE_2P, MakeLine({0, 30}, {10, 30}),
            {.t = {5, 5}, .angle = kPi / 2, .scale = 2, .q = {5, 35}}, {10, 120}, {10, 80},
            {5, 15, 5, 35}),
        row("mirror in y = 0", ID_EDIT_COPY_HMIRROR, MakeLine({2, 1}, {5, 1}),
            {.q = {0, 0}, .m = {1, 0}, .mirror = 1}, {4, 49}, {10, 49}, {2, -1, 5, -1}),
        row("mirror in y = 10", ID_EDIT_MOVE_HMIRROR, MakeLine({2, 1}, {5, 1}),
            {.q = {0, 10}, .m = {1, 10}, .mirror = 1}, {4, 88}, {10, 88}, {2, 19, 5, 19}),
        row("mirror in x = 10", ID_EDIT_COPY_VMIRROR, MakeLine({12, 1}, {15, 1}),
            {.q = {10, 0}, .m = {10, 1}, .mirror = 1}, {16, 52}, {10, 52}, {5, 1, 8, 1}),
        // The axis y = x exchanges the coordinates.
        row("mirror in y = x", ID_EDIT_MOVE_2PMIRROR, MakeLine({2, 0}, {4, 0}),
            {.q = {0, 0}, .m = {3, 3}, .mirror = 1}, {0, 54}, {0, 58}, {0, 2, 0, 4}),
        row("construction line", ID_EDIT_MOVE_NEW, MakeCline({0, 0}, {5, 5}), {.t = {10, 0}},
            {20, 50}, {30, 60}, {10, 0, 15, 5}),
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PreviewBench b(k.command);
        Options().PenColorTable[2] = rgb(9, 8, 7);
        b.op->ResetPreviewBounds();
        const std::vector<DcRecord> records = b.Ghost(*k.entity, k.move);
        ASSERT_EQ(records.size(), 1u);
        const DcRecord& r = records[0];
        EXPECT_EQ(r.kind, DcRecord::Kind::Line);
        EXPECT_EQ(r.points, (std::vector<DcPoint>{k.from, k.to}));
        EXPECT_EQ(r.rop2, Rop2::NotXorPen);
        EXPECT_EQ(r.pen, Pen::solid(rgb(9, 8, 7), 1));
        ExpectBoxNear(b.op->PreviewBounds(), k.bounds);
    }
}

TEST(PreviewGhosts, EveryPassWidensTheBoundsFromTheReset)
{
    PreviewBench b(ID_EDIT_MOVE_NEW);
    b.op->ResetPreviewBounds();
    EXPECT_EQ(b.op->PreviewBounds().minX, 99999999.0);
    EXPECT_EQ(b.op->PreviewBounds().maxY, -99999999.0);
    (void)b.Ghost(*MakeLine({0, 0}, {10, 0}), {.t = {10, 0}});
    (void)b.Ghost(*MakeCircle({50, 25}, 10), {.t = {10, 0}});
    const DBox& got = b.op->PreviewBounds();
    EXPECT_EQ(got.minX, 10);
    EXPECT_EQ(got.minY, 0);
    EXPECT_EQ(got.maxX, 70);
    EXPECT_EQ(got.maxY, 35);
}

TEST(PreviewGhosts, ArcsAndCirclesTakeTheirRadiusTimesTheScale)
{
    using K = DcRecord::Kind;
    struct Case {
        const char* name;
        Ent entity;
        GhostMove move;
        std::vector<DcPoint> points; // square, start ray, end ray
    };
    const Case cases[] = {
        // Centre (50, 25) → client (100, 100), radius 20 pixels.
        {"arc moved by (10, 0)",
         MakeArc({40, 25}, 10, {50, 25}, {40, 15}, 0),
         {.t = {10, 0}},
         {{80, 80}, {120, 120}, {120, 100}, {100, 80}}},
        // The mirror in y = 25 sends the end to (50, 35) and reverses the arc.
        {"arc mirrored",
         MakeArc({50, 25}, 10, {60, 25}, {50, 15}, 0),
         {.q = {50, 25}, .m = {51, 25}, .mirror = 1},
         {{80, 80}, {120, 120}, {100, 120}, {120, 100}}},
        // Doubled about (50, 25): radius 40 pixels.
        {"circle doubled",
         MakeCircle({50, 25}, 10),
         {.scale = 2, .q = {50, 25}},
         {{60, 60}, {140, 140}, {140, 100}, {140, 100}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PreviewBench b(ID_EDIT_MOVE_NEW);
        const std::vector<DcRecord> records = b.Ghost(*k.entity, k.move);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].kind, K::Arc);
        EXPECT_EQ(records[0].points, k.points);
        EXPECT_EQ(records[0].rop2, Rop2::NotXorPen);
    }
}

TEST(PreviewGhosts, PolylinesDrawEverySegmentAndNothingBelowTwoVertices)
{
    PreviewBench b(ID_EDIT_MOVE_NEW);
    struct Case {
        Ent entity;
        std::vector<DcPoint> points;
    };
    const Case cases[] = {
        {MakePolyline({{0, 0}, {10, 0}, {10, 10}}, true), {{20, 50}, {40, 50}, {40, 70}, {20, 50}}},
        {MakePolyline({{0, 0}, {10, 0}, {10, 10}}, false), {{20, 50}, {40, 50}, {40, 70}}},
        {MakePolyline({{0, 0}}, false), {}},
    };
    for (const Case& k : cases) {
        const std::vector<DcRecord> records = b.Ghost(*k.entity, {.t = {10, 0}});
        if (k.points.empty()) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].points, k.points);
    }
}

// Scaled and turned at once the ellipse is its 5° points mapped one by
// one: 73 of them over the full turn; scaled only, the turned ellipse is
// drawn from its transformed centre and axis.
TEST(PreviewGhosts, AnEllipseScaledAndTurnedIsSeventyThreeMappedPoints)
{
    PreviewBench b(ID_EDIT_COPY_FREE);
    const Ent oval = MakeOval({50, 25}, 10, 5, 0);
    {
        b.op->ResetPreviewBounds();
        const std::vector<DcRecord> records =
            b.Ghost(*oval, {.angle = kPi / 6, .scale = 2, .q = {50, 25}});
        ASSERT_EQ(records.size(), 1u);
        const std::vector<DcPoint>& p = records[0].points;
        ASSERT_EQ(p.size(), 73u);
        // (60, 25) doubled to (70, 25), turned +30° about (50, 25):
        // (50 + 20 cos 30°, 25 + 20 sin 30°) = (67.32, 35) → (135, 120).
        EXPECT_EQ(p.front(), (DcPoint{135, 120}));
        EXPECT_EQ(p.back(), p.front());
        // The point at t = 90°, (50, 30) → (50, 35) → (45, 25 + 10 cos 30°).
        EXPECT_EQ(p[18], (DcPoint{90, 117}));
    }
    {
        b.op->ResetPreviewBounds();
        const std::vector<DcRecord> records = b.Ghost(*oval, {.scale = 2, .q = {50, 25}});
        ASSERT_EQ(records.size(), 1u);
        const std::vector<DcPoint>& p = records[0].points;
        // The ghost primitive may add a sliver of a last step.
        ASSERT_GE(p.size(), 73u);
        EXPECT_EQ(p.front(), (DcPoint{140, 100})); // the axis end, 40 pixels right
        ExpectBoxNear(b.op->PreviewBounds(), {30, 15, 70, 35});
    }
}

TEST(PreviewGhosts, EllipseArcPointsStepFiveDegreesToTheEnd)
{
    tagDVT2D out[VCKOperate::kEllipseArcPointsMax];
    // A quarter from t = 0 to 90°: 19 points.
    ASSERT_EQ(VCKOperate::EllipseArcPoints({50, 25}, {60, 25}, {50, 30}, out, 10, 5, 0), 19);
    ExpectNear(out[0], {60, 25});
    ExpectNear(out[18], {50, 30});
    ExpectNear(out[9], {50 + 10 * std::cos(kPi / 4), 25 + 5 * std::sin(kPi / 4)});
    // Equal ends: the whole turn, 73 points; turned by 90° the axis runs
    // down the sheet.
    ASSERT_EQ(VCKOperate::EllipseArcPoints({0, 0}, {0, 10}, {0, 10}, out, 10, 5, kPi / 2), 73);
    ExpectNear(out[0], {0, 10});
    ExpectNear(out[18], {-5, 0});
    ExpectNear(out[72], {0, 10});
}

TEST(PreviewGhosts, EllipseArcBoundsTakeTheTangentPointsWithinTheSweep)
{
    struct Case {
        const char* name;
        tagDVT2D start, end;
        double rotation;
        int direction;
        DBox box;
    };
    const Case cases[] = {
        // t from 0 to 180° passes (0, 5).
        {"lower half", {10, 0}, {-10, 0}, 0, 1, {-10, 0, 10, 5}},
        // Direction 0 exchanges the ends: t from 180° to 360° passes (0, −5).
        {"upper half", {10, 0}, {-10, 0}, 0, 0, {-10, -5, 10, 0}},
        // Turned 90°: (0, 10) through (−5, 0) to (0, −10).
        {"turned", {0, 10}, {0, -10}, kPi / 2, 1, {-5, -10, 0, 10}},
        // A short arc near t = 0 holds no tangent point.
        {"short",
         {10 * std::cos(0.1), 5 * std::sin(0.1)},
         {10 * std::cos(0.3), 5 * std::sin(0.3)},
         0,
         1,
         {10 * std::cos(0.3), 5 * std::sin(0.1), 10 * std::cos(0.1), 5 * std::sin(0.3)}},
        // Through t = 0 from −0.3 to 0.3: the right-most point (10, 0).
        {"across zero",
         {10 * std::cos(0.3), -5 * std::sin(0.3)},
         {10 * std::cos(0.3), 5 * std::sin(0.3)},
         0,
         1,
         {10 * std::cos(0.3), -5 * std::sin(0.3), 10, 5 * std::sin(0.3)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DBox box;
        VCKOperate::EllipseArcBounds({0, 0}, k.start, k.end, box, 10, 5, k.rotation, k.direction);
        ExpectBoxNear(box, k.box);
    }
}

// The point's sense follows the current operation, the transient one first.
TEST(PreviewGhosts, PreviewTransformPointTurnsByTheCurrentCommandsRule)
{
    struct Case {
        uint32_t command;
        tagDVT2D want; // (10, 0) about (0, 0) by cos 0, sin 1
    };
    const Case cases[] = {
        {ID_EDIT_COPY_2P, {0, -10}},      {ID_EDIT_MOVE_2P, {0, -10}},
        {ID_EDIT_COPY_FREE, {0, 10}},     {ID_EDIT_MOVE_FREE, {0, 10}},
        {ID_EDIT_COPY_2PMIRROR, {0, 10}}, {ID_EDIT_MOVE_2PMIRROR, {0, 10}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        PreviewBench b(k.command);
        ExpectNear(b.op->PreviewTransformPoint({0, 0}, 0, 1, {10, 0}), k.want);
        // A half turn is the same for every command.
        ExpectNear(b.op->PreviewTransformPoint({1, 1}, -1, 0, {10, 0}), {-8, 2});
    }
}
