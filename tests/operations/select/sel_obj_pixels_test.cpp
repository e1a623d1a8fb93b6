// The selection drag's ghosts in real pixels: the moved box, the
// entities' outlines and, under the Alt+Space switch, the document drawn
// through the transform record, drawn twice, leave the view as it was,
// over a surface of many colours.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

#include "document/drawing_transform.h"
#include "entities/draw/draw_context.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/select/op_sel_obj.h"
#include "operations/select/select_makers.h"
#include "platform/qt_raster_dc.h"
#include "resources/command_ids.h"
#include "tests/operations/layered_bench.h"
#include "tests/support/mottled_surface.h"

// Each case builds a fresh bench, selects three sloping lines, and drags them with the button left
// down, so the operation still holds a live drag. The feedback is then painted by direct calls on
// a separate surface, through a context built from the bench's view. Pixels taken before, between
// and after the two paints show that the first changes the surface and the second cancels it
// exactly.
TEST(SelObjPixels, TheSelectionDragGhostDrawnTwiceRestoresTheView)
{
    struct Case {
        int32_t dragEntityMax;
        int32_t altSpace;
    };
    // With three lines selected, a limit of 100 lets the outlines be drawn and a limit of 1 leaves
    // them out.
    for (const auto [dragEntityMax, altSpace] :
         {Case{100, 0}, Case{1, 0}, Case{100, 1}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << dragEntityMax << " " << altSpace);
        LayeredBench scene(std::make_unique<VCKOperate>());
        Options().PointMode.on = 0;
        Options().General.dragEntityMax = dragEntityMax;
        for (const double y : {20.0, 40.0, 41.0}) {
            auto line = std::make_unique<CKRVLine>();
            line->start = {20, y};
            line->end = {60, y + 5};
            (void)scene.Add(std::move(line));
        }
        CFsDoc& doc = scene.Doc();
        doc.vectorMode = 1;
        for (int32_t i = 0; i < 3; ++i)
            ASSERT_EQ(doc.SelectEntity(i), 1);
        OperationBench& bench = *scene.bench;
        bench.Manager().UseFactoryTable(SelectFactoryTable());
        ASSERT_EQ(bench.Manager().CreateOperation(ID_SELECT_OBJECT, 0), 1);
        VCKOperate& op = *bench.Manager().MainOperation();
        // The press must hit a line away from its grips: at x = 30 the first line is at 20 + 5 *
        // 10 / 40 = 21.25.
        bench.Run(std::vector<BenchRow>{
            {.input = BenchInput::LeftDown, .at = Mm(30, 21.25)},
            {.input = BenchInput::Move, .at = Mm(50, 40), .keys = MK_LEFT},
            {.input = BenchInput::Move, .at = Mm(57.3, 44.6), .keys = MK_LEFT}});
        ASSERT_EQ(op.GetStepPickKind(), 0) << "the selection is being dragged";

        QtRasterDC dc(mottled::Surface());
        CKDrawContext ctx;
        (void)bench.View().BuildDrawContext(dc, ctx);
        ctx.dc = &dc;
        const std::vector<Color> before = mottled::Pixels(dc);
        // Both paints must see the same switch value to cancel out; it is global, so it is reset
        // before the next case.
        AltSpaceSwitch = altSpace;
        (void)op.DrawFeedback(ctx);
        EXPECT_GT(mottled::Differing(before, mottled::Pixels(dc)), 100u) << "the ghost shows";
        (void)op.DrawFeedback(ctx);
        AltSpaceSwitch = 0;
        EXPECT_EQ(mottled::Differing(before, mottled::Pixels(dc)), 0u);
    }
}
