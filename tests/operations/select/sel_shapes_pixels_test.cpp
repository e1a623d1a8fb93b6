// The shape selections' ghosts in real pixels: the line, window, open
// polygon, arc and circle each show on a surface of many colours and,
// drawn a second time, leave it as it was.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "operations/select/select_makers.h"
#include "platform/qt_raster_dc.h"
#include "resources/command_ids.h"
#include "tests/operations/layered_bench.h"
#include "tests/support/mottled_surface.h"

// Each case starts one selection command on a fresh bench and replays pointer input until the
// operation is part-way through, with its ghost still pending. The test then draws that ghost
// twice on a many-coloured surface and compares both results with the pixels saved beforehand.
TEST(SelShapesPixels, EachGhostDrawnTwiceRestoresTheView)
{
    const auto click = [](double x, double y) {
        return BenchRow{.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y)};
    };
    const auto move = [](double x, double y) {
        return BenchRow{.input = BenchInput::Move, .at = Mm(x, y)};
    };
    // `step` is the step expected once `rows` have run: two clicks and a move give 2, because the
    // move shapes the ghost without adding a point.
    struct Case {
        const char* name;
        uint32_t command;
        std::vector<BenchRow> rows;
        int32_t step;
    };
    // The crossing line is left with its button held, since a release would end it. The arcs bend
    // to either side of the chord, and (55, 20) lies on the chord from (30, 20) to (80, 20), where
    // no circle fits the three points.
    const Case cases[] = {
        {"crossing line",
         ID_SELECT_CROSS,
         {{.input = BenchInput::LeftDown, .at = Mm(30, 20)},
          {.input = BenchInput::Move, .at = Mm(80, 50), .keys = MK_LEFT}},
         1},
        {"window", ID_SELECT_RECT, {click(30, 20), move(80, 50)}, 1},
        {"text along a line", ID_SELECT_STR_LINE, {click(30, 20), move(80, 50)}, 1},
        {"open polygon", ID_SELECT_POLYGON, {click(30, 20), click(80, 20), move(60, 50)}, 2},
        {"line", ID_SELECT_LINE, {click(30, 20), move(80, 50)}, 1},
        {"arc's chord", ID_SELECT_ARC, {click(30, 20), move(80, 20)}, 1},
        {"arc", ID_SELECT_ARC, {click(30, 20), click(80, 20), move(55, 10)}, 2},
        {"arc the other way", ID_SELECT_ARC, {click(80, 20), click(30, 20), move(55, 40)}, 2},
        {"arc on collinear points", ID_SELECT_ARC, {click(30, 20), click(80, 20), move(55, 20)}, 2},
        {"circle", ID_SELECT_CIRCLE, {click(30, 20), move(80, 50)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayeredBench scene(std::make_unique<VCKOperate>());
        Options().PointMode.on = 0;
        scene.Doc().vectorMode = 0;
        OperationBench& bench = *scene.bench;
        bench.Manager().UseFactoryTable(SelectFactoryTable());
        ASSERT_EQ(bench.Manager().CreateOperation(c.command, 0), 1);
        VCKOperate& op = *bench.Manager().MainOperation();
        bench.Run(c.rows);
        // At any other step the pixel checks would be judging the wrong ghost.
        ASSERT_EQ(op.GetStep(), c.step);

        QtRasterDC dc(mottled::Surface());
        CKDrawContext ctx;
        (void)bench.View().BuildDrawContext(dc, ctx);
        ctx.dc = &dc;
        const std::vector<Color> before = mottled::Pixels(dc);
        (void)op.DrawFeedback(ctx);
        EXPECT_GT(mottled::Differing(before, mottled::Pixels(dc)), 20u) << "the ghost shows";
        (void)op.DrawFeedback(ctx);
        // Not one pixel may stay changed, so the second drawing has to cancel the first exactly.
        EXPECT_EQ(mottled::Differing(before, mottled::Pixels(dc)), 0u);
    }
}
