// The transforms of the raster selection through the view against a naive
// bit-array model: the range move by clicks, the free rotation by a
// quarter turn, the tracker's move; and the tracker's Shift without
// entities.
//
// 5 image pixels a millimetre: the image covers the bench's 200 × 100 mm
// sheet, shown at 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50), so a client pixel is 2.5 image pixels.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "environment/option_values.h"
#include "operations/select/select_makers.h"
#include "operations/transform/op_track.h"
#include "operations/transform/transform_makers.h"
#include "resources/command_ids.h"
#include "tests/operations/picture_bench.h"

namespace {

constexpr uint32_t kColumns = 1000, kRows = 500;

// A bar 40 × 8 pixels to transform, and a square that stays.
constexpr uint32_t kBarX0 = 200, kBarY0 = 100, kBarX1 = 239, kBarY1 = 107;

class RasterTransformTest : public PictureBenchTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        Options().PointMode.on = 0;
        PictureBenchTest::SetUp();
        fillRect(bar, kBarX0, kBarY0, kBarX1, kBarY1);
        fillRect(square, 600, 300, 619, 319);
        picture = orModels(bar, square);
        ASSERT_NO_FATAL_FAILURE(OpenBench(picture, "picture.tif", 1));
        static const std::vector<FactoryRow> table =
            FactoryTableWith({SelectOperationMakers(), TransformOperationMakers()});
        bench->Manager().UseFactoryTable(table);
        // The bar alone selected.
        const gPoint a{kBarX0 - 4.0, kBarY0 - 4.0}, b{kBarX1 + 4.0, kBarY1 + 4.0};
        ASSERT_EQ(Layer().SelectWindow(&a, &b, 0), 1);
        ASSERT_TRUE(selection() == bar);
    }

    void Run(std::vector<BenchRow> rows) { bench->Run(rows); }
    static BenchRow ClickPx(int32_t x, int32_t y, uint32_t keys = 0)
    {
        return {.input = BenchInput::Drag, .at = Px(x, y), .to = Px(x, y), .keys = keys};
    }
    // The picture with the bar's pixels replaced by `moved`.
    BitModel WithBar(const BitModel& moved) const { return orModels(square, moved); }

    BitModel bar{kRows, kColumns}, square{kRows, kColumns}, picture{kRows, kColumns};
};

TEST_F(RasterTransformTest, RangeMoveFollowsEachClick)
{
    ASSERT_EQ(bench->Manager().CreateOperation(33362, 0), 1);
    VCKOperate& op = *bench->Manager().MainOperation();
    // Client (100, 100) is image (250, 125); (120, 108) is (300, 145).
    Run({ClickPx(100, 100)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_TRUE(whole(Layer()) == picture) << "the first click moves nothing";
    Run({ClickPx(120, 108)});
    EXPECT_TRUE(selection() == shifted(bar, 50, 20));
    EXPECT_TRUE(whole(Layer()) == WithBar(shifted(bar, 50, 20)));
    // From the last click on: back 10 pixels left and 5 up.
    Run({ClickPx(116, 106)});
    EXPECT_TRUE(whole(Layer()) == WithBar(shifted(bar, 40, 15)));
    EXPECT_EQ(op.GetStep(), 1);
}

TEST_F(RasterTransformTest, FreeRotationTurnsTheSelectionAQuarter)
{
    ASSERT_EQ(bench->Manager().CreateOperation(ID_EDIT_ROTATE, 0), 1);
    // About the bar's centre, image (220, 104): sheet (44, 20.8), client
    // (88, 91.6); the clicks are whole client pixels, so the centre is
    // client (88, 92): image (220, 105).
    Run({ClickPx(88, 92), ClickPx(108, 92), ClickPx(88, 112)});
    ASSERT_EQ(Doc().UndoManager().RecordCount(), 1);
    EXPECT_EQ(Doc().UndoManager().Current()->GetType(), 12);
    // A quarter turn clockwise on the screen about c: pixel (x, y), the
    // square [x, x+1] × [y, y+1], goes to (c.x − (y + 1 − c.y), c.y + (x − c.x)).
    const double cx = 220, cy = 105;
    BitModel turned(kRows, kColumns);
    for (uint32_t y = kBarY0; y <= kBarY1; ++y)
        for (uint32_t x = kBarX0; x <= kBarX1; ++x)
            turned.at(uint32_t(cx - (y + 1 - cy)), uint32_t(cy + (x - cx))) = 1;
    const BitModel got = whole(Layer());
    EXPECT_EQ(blackCount(got), blackCount(picture));
    // The shape exactly; its place within a pixel of the model.
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx)
            found = got == WithBar(shifted(turned, dx, dy));
    EXPECT_TRUE(found);
    ASSERT_NE(Doc().UndoManager().Undo(), 0);
    EXPECT_TRUE(whole(Layer()) == picture);
}

TEST_F(RasterTransformTest, TrackerMovesTheSelectionByItsBox)
{
    Layer().hasSelection = 1;
    ASSERT_TRUE(bench->Manager().OnManagerCommand(ID_EDIT_TRACKER));
    auto* op = dynamic_cast<VCKOpTrack*>(bench->Manager().MainOperation());
    ASSERT_NE(op, nullptr);
    // The bar's box, (40, 20)-(48, 21.6) mm: client (80, 90)-(96, 93).
    EXPECT_EQ(op->Tracker().Rect(), (DcRect{80, 90, 96, 93}));
    // The middle dragged 8 client pixels right and 4 down: 20 and 10 pixels.
    Run({{.input = BenchInput::Drag, .at = Px(88, 91), .to = Px(96, 95)}});
    EXPECT_TRUE(whole(Layer()) == WithBar(shifted(bar, 20, 10)));
}

TEST_F(RasterTransformTest, TrackerShiftWithoutEntitiesSaysSo)
{
    Layer().hasSelection = 1;
    ASSERT_TRUE(bench->Manager().OnManagerCommand(ID_EDIT_TRACKER));
    Run({ClickPx(88, 91, MK_SHIFT)});
    ASSERT_EQ(bench->Window().messages.size(), 1u);
    EXPECT_EQ(bench->Window().messages[0], VCKOpTrack::kNoVectorMessage);
    EXPECT_TRUE(whole(Layer()) == picture);
}

} // namespace
