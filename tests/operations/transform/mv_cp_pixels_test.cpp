// The move ghosts in real pixels: during the move the ghost of a line
// covers exactly the pixels the line covers when drawn where the move
// puts it, and the whole feedback drawn twice leaves the view as it was.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "entities/draw/draw_context.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/transform/transform_makers.h"
#include "platform/qt_raster_dc.h"
#include "resources/command_ids.h"
#include "tests/support/mottled_surface.h"
#include "tests/support/operation_bench.h"

namespace {

constexpr Color kWhite = rgb(255, 255, 255);

// The pixels that are not white.
std::vector<bool> inked(const QtRasterDC& dc)
{
    const std::vector<Color> pixels = mottled::Pixels(dc);
    std::vector<bool> out(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        out[i] = (pixels[i] & 0xFFFFFF) != kWhite;
    return out;
}

size_t count(const std::vector<bool>& v)
{
    size_t n = 0;
    for (const bool b : v)
        n += b;
    return n;
}

} // namespace

TEST(MvCpPixels, TheGhostOfAMovedLineCoversThePixelsOfTheLineAtTheDrop)
{
    ResetOptionValues();
    Options().PointMode.on = 0;
    Options().PenColorTable[2] = rgb(0, 0, 0);
    OperationBench bench;
    CFsDoc& doc = bench.Document();
    doc.vectorMode = 1;
    ASSERT_TRUE(doc.AllocLayerTable());
    doc.layerCount = 1;
    doc.Layer(0).visible = 1;
    auto made = std::make_unique<CKRVLine>();
    made->start = {20.3, 20.1};
    made->end = {61.7, 43.9};
    made->widthClass = 1;
    ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(made), 1), 0);
    ASSERT_EQ(doc.SelectEntity(0), 1);
    bench.Manager().UseFactoryTable(TransformFactoryTable());
    ASSERT_EQ(bench.Manager().CreateOperation(ID_EDIT_MOVE_NEW, 0), 1);
    VCKOperate& op = *bench.Manager().MainOperation();
    operationSwitches().movePreview = 1;
    bench.Run(std::vector<BenchRow>{{.input = BenchInput::LeftDown, .at = Mm(10, 10)},
                                    {.input = BenchInput::Move, .at = Mm(45, 27)}});
    ASSERT_EQ(op.GetStep(), 1);
    ASSERT_EQ(op.IsMovePreviewShown(), 1);

    // The ghost alone: the entities' ghosts over white, the box left out by
    // drawing the feedback over the mottled surface separately below.
    QtRasterDC ghost(mottled::kWidth, mottled::kHeight);
    CKDrawContext ctx;
    (void)bench.View().BuildDrawContext(ghost, ctx);
    ctx.dc = &ghost;
    op.ResetPreviewBounds();
    op.DrawPreviewEntity(ghost, *doc.RootGroup()->At(0), {35, 17}, 0, 1, {}, {}, 0);

    // The line drawn by the document where the move puts it.
    bench.Run(std::vector<BenchRow>{{.input = BenchInput::LeftDown, .at = Mm(45, 27)}});
    ASSERT_EQ(op.GetStep(), 0);
    const auto& moved = static_cast<const CKRVLine&>(*doc.RootGroup()->At(0));
    ASSERT_NEAR(moved.start.x, 55.3, 1e-9);
    QtRasterDC drawn(mottled::kWidth, mottled::kHeight);
    CKDrawContext drawCtx;
    (void)bench.View().BuildDrawContext(drawn, drawCtx);
    drawCtx.dc = &drawn;
    const Pen old = drawn.selectPen(Pen::solid(rgb(0, 0, 0), 1));
    drawCtx.DrawLine(moved.start, moved.end);
    (void)drawn.selectPen(old);

    const std::vector<bool> a = inked(ghost), b = inked(drawn);
    EXPECT_GT(count(a), 60u);
    EXPECT_TRUE(a == b) << count(a) << " ghost pixels, " << count(b) << " drawn";
    ResetOptionValues();
}

// The box, the record and the ghosts drawn twice over a surface of many
// colours leave it as it was.
TEST(MvCpPixels, TheMoveFeedbackDrawnTwiceRestoresTheView)
{
    ResetOptionValues();
    Options().PointMode.on = 0;
    OperationBench bench;
    CFsDoc& doc = bench.Document();
    doc.vectorMode = 1;
    ASSERT_TRUE(doc.AllocLayerTable());
    doc.layerCount = 1;
    doc.Layer(0).visible = 1;
    for (const double y : {20.0, 40.0}) {
        auto line = std::make_unique<CKRVLine>();
        line->start = {20, y};
        line->end = {60, y + 5};
        ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(line), 1), 0);
    }
    ASSERT_EQ(doc.SelectEntity(0), 1);
    ASSERT_EQ(doc.SelectEntity(1), 1);
    bench.Manager().UseFactoryTable(TransformFactoryTable());
    ASSERT_EQ(bench.Manager().CreateOperation(ID_EDIT_COPY_NEW, 0), 1);
    VCKOperate& op = *bench.Manager().MainOperation();
    operationSwitches().movePreview = 1;
    bench.Run(std::vector<BenchRow>{{.input = BenchInput::LeftDown, .at = Mm(10, 10)},
                                    {.input = BenchInput::Move, .at = Mm(37.3, 21.6)}});
    QtRasterDC dc(mottled::Surface());
    CKDrawContext ctx;
    (void)bench.View().BuildDrawContext(dc, ctx);
    ctx.dc = &dc;
    const std::vector<Color> before = mottled::Pixels(dc);
    (void)op.DrawFeedback(ctx);
    EXPECT_GT(mottled::Differing(before, mottled::Pixels(dc)), 100u) << "the ghost shows";
    (void)op.DrawFeedback(ctx);
    EXPECT_EQ(mottled::Differing(before, mottled::Pixels(dc)), 0u);
    operationSwitches().movePreview = 0;
    ResetOptionValues();
}
