// Snapping to raster with Shift held: a bar of black pixels loaded into
// the bench document's active layer (written by libtiff), points pressed
// near it through the view, and the snapped point against the bar's
// geometry in pixels worked out by hand. 200 dpi: 200 / 25.4 pixels a
// millimetre; the bench's pick tolerance of 4 mm gives an aperture that
// the 10-pixel limit cuts.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "environment/option_values.h"
#include "tests/raster/edit/img_layer_support.h"
#include "tests/support/operation_bench.h"

namespace {

constexpr uint32_t kW = 400, kH = 200;
constexpr double kPpm = 200 / 25.4;

// Records the snapped point of each press.
class PressOperation : public VCKOperate {
public:
    std::optional<tagDVT2D> pressed;
    int OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped) override
    {
        pressed = snapped;
        return 1;
    }
    using VCKOperate::SnapToRaster;
};

class RasterSnap : public ImgLayerTest {
protected:
    void SetUp() override
    {
        ImgLayerTest::SetUp();
        ResetOptionValues();
        Options().WorkFolder = dir;
        bench = std::make_unique<OperationBench>();
        CFsDoc& doc = bench->Document();
        ASSERT_TRUE(doc.AllocLayerTable());
        BitModel bar(kH, kW);
        fillRect(bar, 50, 100, 349, 105); // columns 50 … 349, rows 100 … 105
        loadModel(doc.Layer(0), bar);
        auto made = std::make_unique<PressOperation>();
        op = made.get();
        ASSERT_EQ(bench->Install(std::move(made), 33521), 1);
    }
    void TearDown() override
    {
        bench.reset();
        ResetOptionValues();
        ImgLayerTest::TearDown();
    }
    // A Shift press at the image pixel (x, y).
    std::optional<tagDVT2D> pressAt(double x, double y, int32_t kinds)
    {
        Options().PointMode.on = 1;
        Options().PointMode.kinds = kinds;
        op->pressed.reset();
        const BenchRow rows[] = {
            {.input = BenchInput::Move, .at = Mm(x / kPpm, y / kPpm), .keys = MK_SHIFT},
            {.input = BenchInput::LeftDown, .at = Mm(x / kPpm, y / kPpm), .keys = MK_SHIFT},
        };
        bench->Run(rows);
        return op->pressed;
    }

    std::unique_ptr<OperationBench> bench;
    PressOperation* op = nullptr;
};

} // namespace

// Above the bar a point on the element lands on it; beyond the aperture
// nothing is found and only the free-point bit lets the press through.
TEST_F(RasterSnap, ShiftSnapsOntoTheBarWithinTheAperture)
{
    const std::optional<tagDVT2D> on = pressAt(200, 95, SnapKind::OnElement);
    ASSERT_TRUE(on.has_value());
    EXPECT_NEAR(on->x * kPpm, 200, 1.0);
    EXPECT_GE(on->y * kPpm, 99.5);
    EXPECT_LE(on->y * kPpm, 106);
    EXPECT_EQ(bench->Manager().lastSnapResult, SnapKind::OnElement);

    // 40 pixels off: beyond the aperture.
    EXPECT_FALSE(pressAt(200, 60, SnapKind::OnElement).has_value());
    EXPECT_EQ(bench->Manager().lastSnapResult, 0);
    const std::optional<tagDVT2D> free =
        pressAt(200, 60, SnapKind::OnElement | SnapKind::FreePoint);
    ASSERT_TRUE(free.has_value());
    EXPECT_NEAR(free->y * kPpm, 60, 1.0); // the raw point
}

TEST_F(RasterSnap, EndPointsOfTheBar)
{
    const std::optional<tagDVT2D> end = pressAt(54, 103, SnapKind::EndPoint);
    ASSERT_TRUE(end.has_value());
    EXPECT_NEAR(end->x * kPpm, 50, 4);
    EXPECT_NEAR(end->y * kPpm, 102.5, 1.5);
    EXPECT_EQ(bench->Manager().lastSnapResult, SnapKind::EndPoint);
}

// No document: refused; no raster kind in the mask: the free-point bit.
TEST_F(RasterSnap, WithoutADocumentOrARasterKindNothingIsSearched)
{
    PressOperation alone;
    tagDVT2D out{-1, -1};
    EXPECT_EQ(alone.SnapToRaster(0x3F, {1, 1}, out), 0);
    EXPECT_EQ(op->SnapToRaster(SnapKind::Midpoint | SnapKind::FreePoint, {1, 1}, out), 1);
    EXPECT_EQ(op->SnapToRaster(SnapKind::Midpoint, {1, 1}, out), 0);
    EXPECT_DOUBLE_EQ(out.x, -1);
}

// The snap cursor by what was found and the search area's size; without
// a find the operation's own cursor, 0 for the document's.
TEST_F(RasterSnap, TheCursorFollowsTheSnapKindAndTheSearchArea)
{
    struct Case {
        int32_t kinds;
        double x, y; // image pixels
        int32_t area;
        int32_t cursor;
    };
    const Case cases[] = {
        {SnapKind::OnElement, 200, 95, 0, 3434}, {SnapKind::OnElement, 200, 95, 2, 3436},
        {SnapKind::EndPoint, 54, 103, 1, 3432},  {SnapKind::OnElement | 1, 200, 60, 1, 0},
        {SnapKind::OnElement, 200, 60, 1, 0},
    };
    for (const Case& k : cases) {
        Options().PointMode.on = 1;
        Options().PointMode.kinds = k.kinds;
        Options().PointMode.area = k.area;
        const DcPoint at = bench->Client(Mm(k.x / kPpm, k.y / kPpm));
        EXPECT_EQ(op->SnapCursor(MK_SHIFT, at, bench->View()), k.cursor)
            << k.kinds << " at " << k.x << "," << k.y << " area " << k.area;
    }
}

// Zoomed in so far that the aperture stays under the limit: the pick
// tolerance is 8 client pixels, 0.204 mm or 1.6 image pixels, and the
// search area's size 0 doubles the aperture of size 1, 2 halves it. A
// point d pixels above the bar is reached by the larger apertures only.
TEST_F(RasterSnap, TheSearchAreaSizeScalesTheAperture)
{
    bench->View().ZoomToRect({20, 10}, {30, 15});
    ASSERT_NEAR(bench->View().PickTolerance() * kPpm, 1.6, 0.01);
    struct Case {
        double d; // image pixels above the bar's top row
        int32_t area;
        bool found;
    };
    const Case cases[] = {
        {0.5, 0, true},  {0.5, 1, true},  {0.5, 2, false}, {2.5, 0, true},
        {2.5, 1, false}, {2.5, 2, false}, {6.5, 0, false},
    };
    for (const Case& k : cases) {
        Options().PointMode.on = 1;
        Options().PointMode.kinds = SnapKind::OnElement;
        Options().PointMode.area = k.area;
        const DcPoint at = bench->Client(Mm(200 / kPpm, (100 - k.d) / kPpm));
        (void)op->SnapCursor(MK_SHIFT, at, bench->View());
        EXPECT_EQ(bench->Manager().lastSnapResult, k.found ? SnapKind::OnElement : 0)
            << k.d << " pixels off, area " << k.area;
    }
}
