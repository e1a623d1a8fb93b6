#include "raster/edit/img_display.h"

#include "platform/heap.h"
#include "platform/recording_dc.h"
#include "platform/ui.h"
#include "tests/raster/edit/img_display_support.h"
#include "tests/raster/edit/redit_edit_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The device pixels covered by the recorded lines (each on one row).
BitModel linePixels(const RecordingDC& dc, int32_t width, int32_t height)
{
    BitModel drawn{static_cast<uint32_t>(height), static_cast<uint32_t>(width)};
    for (const DcRecord& r : dc.records()) {
        EXPECT_EQ(r.kind, DcRecord::Kind::Line);
        EXPECT_EQ(r.points[0].y, r.points[1].y);
        for (int32_t x = r.points[0].x; x < r.points[1].x; ++x)
            drawn.at(uint32_t(x), uint32_t(r.points[0].y)) = 1;
    }
    return drawn;
}

BitModel placed(const BitModel& picture, int32_t left, int32_t top, int32_t width, int32_t height)
{
    BitModel out{static_cast<uint32_t>(height), static_cast<uint32_t>(width)};
    for (uint32_t y = 0; y < picture.rows; ++y)
        for (uint32_t x = 0; x < picture.columns; ++x)
            out.at(uint32_t(left) + x, uint32_t(top) + y) = picture.at(x, y);
    return out;
}

struct DisplayCase {
    const char* name;
    uint32_t k, f; // the view shows k / f device units per image pixel
    DcPoint sheet; // the sheet's top-left on the device
    DcRect clip;   // relative to the sheet; empty: the whole device
};

class ImgDisplay : public ImgDisplayTest {};

// What DrawLayerVisiblePart puts on the device is the hand-scaled window of
// the bit model, placed at the clipped rectangle, and the recorded runs are
// exactly the drawn lines in the layer's colour.
TEST_F(ImgDisplay, DrawnRunsAreTheHandScaledVisibleWindow)
{
    const DisplayCase cases[] = {
        {"one to one", 1, 1, {10, 7}, {}},
        {"enlarged 2", 2, 1, {3, 5}, {}},
        {"enlarged 4", 4, 1, {0, 0}, {}},
        {"reduced 2", 1, 2, {20, 30}, {}},
        {"reduced 8", 1, 8, {5, 5}, {}},
        {"one to one, clipped", 1, 1, {10, 7}, {16, 8, 40, 30}},
        {"enlarged 2, clipped", 2, 1, {3, 5}, {16, 10, 80, 50}},
    };
    constexpr int32_t kWidth = 400, kHeight = 300;
    const BitModel model = drawingModel(64, 48);
    const ImgLayerView layer = layerOf(model, 4);
    const Color green = Options().PenColorTable[4];
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDC dc(DeviceCaps::forPixels(kWidth, kHeight));
        RasterDrawContext ctx;
        ctx.dc = &dc;
        ctx.sheet = {c.sheet.x, c.sheet.y, c.sheet.x + int32_t(64 * c.k / c.f),
                     c.sheet.y + int32_t(48 * c.k / c.f)};
        ctx.pixelsPerDeviceX = ctx.pixelsPerDeviceY = double(c.f) / c.k;
        DcRect visible = ctx.sheet;
        if (!c.clip.isEmpty()) {
            ASSERT_NE(dc.intersectClipRect(c.sheet.x + c.clip.left, c.sheet.y + c.clip.top,
                                           c.sheet.x + c.clip.right, c.sheet.y + c.clip.bottom),
                      ClipKind::Error);
            // The clip box grown by one pixel on every side, within the sheet.
            visible = DcRect{c.sheet.x + c.clip.left - 1, c.sheet.y + c.clip.top - 1,
                             c.sheet.x + c.clip.right + 1, c.sheet.y + c.clip.bottom + 1}
                          .intersected(ctx.sheet);
        }
        const auto x0 = uint32_t((visible.left - c.sheet.x) * c.f / c.k);
        const auto y0 = uint32_t((visible.top - c.sheet.y) * c.f / c.k);
        const auto x1 = std::min(64u, uint32_t((visible.right - c.sheet.x) * c.f / c.k));
        const auto y1 = std::min(48u, uint32_t((visible.bottom - c.sheet.y) * c.f / c.k));
        const BitModel window = scaleByHand(model, x0, y0, x1, y1, c.k, c.f);
        ASSERT_EQ(int32_t(window.columns), visible.width());
        ASSERT_EQ(int32_t(window.rows), visible.height());

        ASSERT_TRUE(DrawLayerVisiblePart(&layer, ctx, 1));
        EXPECT_EQ(linePixels(dc, kWidth, kHeight),
                  placed(window, visible.left, visible.top, kWidth, kHeight));
        const CBit bit;
        ASSERT_EQ(bit.runs().size(), dc.records().size());
        for (size_t i = 0; i < bit.runs().size(); ++i) {
            const RasterRun& run = bit.runs()[i];
            const DcRecord& line = dc.records()[i];
            EXPECT_EQ(run.start, line.points[0]);
            EXPECT_EQ(run.endX + 1, line.points[1].x);
            EXPECT_EQ(run.color, green);
            EXPECT_EQ(line.pen.color, green);
        }
        // The drawing leaves the stock black pen and no display functions.
        EXPECT_EQ(dc.pen(), Pen::black());
        EXPECT_EQ(reditState().display.address, nullptr);
    }
}

// Mode 1 starts a new list, 0 appends, a negative mode draws unrecorded.
TEST_F(ImgDisplay, ModesStartAppendOrSkipTheRunList)
{
    const BitModel model = drawingModel(40, 24);
    const ImgLayerView layer = layerOf(model, 2);
    RecordingDC dc(DeviceCaps::forPixels(100, 100));
    RasterDrawContext ctx;
    ctx.dc = &dc;
    ctx.sheet = {0, 0, 40, 24};
    ASSERT_TRUE(DrawLayerVisiblePart(&layer, ctx, 1));
    const int32_t once = rasterDisplayState().segments.count;
    ASSERT_GT(once, 0);
    ASSERT_TRUE(DrawLayerVisiblePart(&layer, ctx, 0));
    EXPECT_EQ(rasterDisplayState().segments.count, 2 * once);
    ASSERT_TRUE(DrawLayerVisiblePart(&layer, ctx, -1));
    EXPECT_EQ(rasterDisplayState().segments.count, 0);
    EXPECT_EQ(dc.records().size(), 3u * size_t(once));
    ASSERT_TRUE(DrawLayerVisiblePart(&layer, ctx, 1));
    EXPECT_EQ(rasterDisplayState().segments.count, once);
}

// Nothing is drawn for a clip box off the sheet, a blank or missing layer,
// or the vector pass of banded printing.
TEST_F(ImgDisplay, NothingIsDrawnOutsideTheSheetOrForBlankLayers)
{
    const BitModel model = drawingModel(40, 24);
    ImgLayerView layer = layerOf(model, 2);
    RecordingDC dc(DeviceCaps::forPixels(200, 200));
    RasterDrawContext ctx;
    ctx.dc = &dc;
    ctx.sheet = {0, 0, 40, 24};
    ASSERT_NE(dc.intersectClipRect(100, 100, 150, 150), ClipKind::Error);
    EXPECT_TRUE(DrawLayerVisiblePart(&layer, ctx, 1));
    RecordingDC all(DeviceCaps::forPixels(200, 200));
    ctx.dc = &all;
    ctx.rasterBand = ctx.vectorPass = 1;
    EXPECT_TRUE(DrawLayerVisiblePart(&layer, ctx, 1));
    ctx.rasterBand = ctx.vectorPass = 0;
    layer.blank = true;
    EXPECT_TRUE(DrawLayerVisiblePart(&layer, ctx, 1));
    EXPECT_TRUE(DrawLayerVisiblePart(nullptr, ctx, 1));
    EXPECT_TRUE(dc.records().empty());
    EXPECT_TRUE(all.records().empty());
    EXPECT_EQ(rasterDisplayState().segments.count, 0);
}

// The band offset moves the clip box down into sheet space and every run
// back up into the band.
TEST_F(ImgDisplay, BandOffsetShiftsRowsIntoTheBand)
{
    const BitModel model = drawingModel(40, 24);
    const ImgLayerView layer = layerOf(model, 2);
    RecordingDC band(DeviceCaps::forPixels(40, 10));
    RasterDrawContext ctx;
    ctx.dc = &band;
    ctx.sheet = {0, 0, 40, 24};
    ctx.bandOffset = 10; // rows 10 .. 19 of the sheet
    ASSERT_TRUE(DrawLayerVisiblePart(&layer, ctx, -1));
    // Rows 9 .. 20 are drawn (the box grows by one), shifted up by 10.
    BitModel expected(12, 40);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 40; ++x)
            expected.at(x, y) = model.at(x, y + 9);
    BitModel drawn(12, 40);
    for (const DcRecord& r : band.records()) {
        ASSERT_GE(r.points[0].y, -1);
        for (int32_t x = r.points[0].x; x < r.points[1].x; ++x)
            drawn.at(uint32_t(x), uint32_t(r.points[0].y + 1)) = 1;
    }
    EXPECT_EQ(drawn, expected);
}

// Each channel of a dimmed colour keeps a fifth of its distance from the
// same channel of the background entry (values worked out by hand).
TEST_F(ImgDisplay, DimmedColourFadesEachChannelTowardsTheBackground)
{
    struct Case {
        Color entry, background, expected;
    };
    const Case cases[] = {
        {rgb(0, 255, 0), rgb(255, 255, 255), rgb(204, 255, 204)},
        {rgb(0, 255, 0), rgb(0, 0, 255), rgb(0, 51, 204)},
        {rgb(10, 20, 30), rgb(200, 100, 50), rgb(162, 84, 46)},
        {rgb(250, 0, 100), rgb(0, 0, 0), rgb(50, 0, 20)},
    };
    RecordingDC dc;
    RasterDisplayState& st = rasterDisplayState();
    for (const Case& c : cases) {
        Options().PenColorTable[4] = c.entry;
        Options().PenColorTable[kEntryBackground] = c.background;
        st.segmentDc = &dc;
        LayerColorCallback(static_cast<uint32_t>(-4), 0);
        EXPECT_EQ(dc.pen().color, c.expected);
        EXPECT_EQ(st.currentColorIndex, 4);
        LayerColorCallback(4, 0);
        EXPECT_EQ(dc.pen().color, c.entry);
    }
    st.segmentDc = nullptr;
}

// A raster printer draws every run as a one-pixel-high fill in entry 0
// unless the option Plot makes it draw as on the screen.
TEST_F(ImgDisplay, PrinterWithoutPlotFillsRunsInEntryZero)
{
    const BitModel model = drawingModel(40, 24);
    const ImgLayerView layer = layerOf(model, 5);
    for (int plot : {0, 1}) {
        SCOPED_TRACE(plot);
        Options().General.standardPrinting = plot;
        RecordingDC dc(DeviceCaps::forPixels(100, 100, 300, Technology::RasterPrinter));
        RasterDrawContext ctx;
        ctx.dc = &dc;
        ctx.sheet = {0, 0, 40, 24};
        ASSERT_TRUE(DrawLayerVisiblePart(&layer, ctx, 1));
        ASSERT_FALSE(dc.records().empty());
        BitModel drawn(24, 40);
        for (const DcRecord& r : dc.records()) {
            if (plot) {
                ASSERT_EQ(r.kind, DcRecord::Kind::Line);
                EXPECT_EQ(r.pen.color, Options().PenColorTable[5]);
            } else {
                ASSERT_EQ(r.kind, DcRecord::Kind::FillRect);
                EXPECT_EQ(r.brush, Brush::solid(Options().PenColorTable[0]));
                EXPECT_EQ(r.points[1].y, r.points[0].y + 1);
            }
            for (int32_t x = r.points[0].x; x < r.points[1].x; ++x)
                drawn.at(uint32_t(x), uint32_t(r.points[0].y)) = 1;
        }
        EXPECT_EQ(drawn, model);
    }
}

// A run that cannot be recorded is still drawn; the drawing answers false
// once and shows nothing itself, and the list keeps the other runs. Each
// heap request of an appending drawing is failed in turn, so the one that
// grows the full list is among them.
TEST_F(ImgDisplay, LostRunIsReportedOnceByTheCallerNotPerRun)
{
    HeadlessUi headless;
    UiServices* previous = installUiServices(&headless);
    const BitModel model = drawingModel(40, 24);
    const ImgLayerView layer = layerOf(model, 2);
    RasterDrawContext ctx;
    ctx.sheet = {0, 0, 40, 24};
    RasterDisplayState& st = rasterDisplayState();
    int lostOnce = 0;
    for (long n = 1; n <= 400; ++n) {
        RecordingDC dc(DeviceCaps::forPixels(100, 100));
        ctx.dc = &dc;
        ASSERT_TRUE(DrawLayerVisiblePart(&layer, ctx, 1));
        const int32_t first = st.segments.count;
        st.segments.capacity = first + 1; // the next run must grow the list
        dc.clear();
        heapFailNthAllocation(n);
        const bool complete = DrawLayerVisiblePart(&layer, ctx, 0);
        heapFailNthAllocation(0);
        const auto drawn = int32_t(dc.records().size());
        if (complete) {
            EXPECT_EQ(st.segments.count, first + drawn) << n;
        } else {
            EXPECT_EQ(drawn, first) << n;
            EXPECT_EQ(st.segments.count, first + drawn - 1) << n;
            ++lostOnce;
        }
    }
    EXPECT_EQ(lostOnce, 3); // the growth asks once for each of the three arrays
    EXPECT_TRUE(headless.messages().empty());
    installUiServices(previous);
}

// The zoom function's runs reach the context as the lines they stand for,
// in the order they came and each in the colour selected when it came:
// rows that change, a colour that changes within a row, a row longer than
// one call takes, and runs drawn for a band lower on the page.
TEST_F(ImgDisplay, GatheredRunsAreDrawnInTheirOrderAndColour)
{
    struct Step {
        int32_t colour; // a colour callback before the run; -1 for none
        int32_t x1, x2, y;
    };
    std::vector<Step> steps = {
        {2, 0, 3, 5}, {-1, 5, 9, 5},   {-1, 12, 12, 5}, {-1, 1, 2, 6},
        {5, 4, 8, 6}, {-1, 10, 20, 6}, {-1, 0, 0, 9},   {4, 3, 4, 9},
    };
    for (int32_t i = 0; i < 600; ++i) // a long row of single pixels
        steps.push_back({-1, 2 * i, 2 * i, 11});
    steps.push_back({-1, 7, 8, 12});
    for (const int32_t band : {0, 3}) {
        SCOPED_TRACE(band);
        RecordingDC dc(DeviceCaps::forPixels(2000, 100));
        RasterDisplayState& st = rasterDisplayState();
        st.segmentDc = &dc;
        st.segmentRowOffset = band;
        st.recordingOff = true;
        for (const Step& s : steps) {
            if (s.colour >= 0)
                LayerColorCallback(uint32_t(s.colour), 0);
            LayerLineCallback(s.x1, s.x2, s.y + band);
        }
        DrawGatheredLayerRuns();
        st.segmentDc = nullptr;
        st.segmentRowOffset = 0;
        ASSERT_EQ(dc.records().size(), steps.size());
        Color colour = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            if (s.colour >= 0)
                colour = Options().PenColorTable[size_t(s.colour)];
            const DcRecord& r = dc.records()[i];
            EXPECT_EQ(r.kind, DcRecord::Kind::Line) << i;
            EXPECT_EQ(r.points, (std::vector<DcPoint>{{s.x1, s.y}, {s.x2 + 1, s.y}})) << i;
            EXPECT_EQ(r.pen.color, colour) << i;
        }
    }
}

// Ghost runs go through the ghost transform and are not recorded.
TEST_F(ImgDisplay, GhostRunsFollowTheTransform)
{
    const BitModel model = drawingModel(40, 24);
    (void)layerOf(model, 2);
    struct Case {
        const char* name;
        RasterGhostTransform t;
    };
    const Case cases[] = {
        {"moved", {0, 0, 5, 7, 1, 1, 0, Rop2::NotXorPen}},
        {"scaled about a point", {10, 4, -3, 2, 2, 3, 0, Rop2::XorPen}},
        {"quarter turn", {20, 12, 50, 60, 1, 1, kPi / 2, Rop2::NotXorPen}},
        {"turned and scaled", {0, 0, 40, 30, 1.5, 0.5, 0.25, Rop2::CopyPen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDC dc(DeviceCaps::forPixels(200, 200));
        RasterDisplayState& st = rasterDisplayState();
        st.rasterGhostMode = 1;
        st.ghost = c.t;
        st.segmentDc = &dc;
        st.segments.count = 0;
        reditLayerZoom zoom{{0, 0, 40, 24}, 24, 40, 0, 0, 0};
        ASSERT_EQ(RasterEdit(REDIT_LAYER_ZOOM, &zoom), REDIT_OK);
        reditFunction f{};
        f.address = LayerLineCallback;
        ASSERT_EQ(RasterEdit(REDIT_FUNCTION, &f), REDIT_OK);
        ASSERT_EQ(RasterEdit(REDIT_REDRAW, nullptr), REDIT_OK);
        st.segmentDc = nullptr;
        // Each maximal run of the model, placed by hand.
        const auto place = [&c](int32_t x, int32_t y) {
            const double px = int32_t((x - c.t.originX) * c.t.scaleX);
            const double py = int32_t((y - c.t.originY) * c.t.scaleY);
            if (c.t.angle == kPi / 2) // exactly, without the cosine's rounding
                return DcPoint{int32_t(-py) + c.t.translationX, int32_t(px) + c.t.translationY};
            const double co = std::cos(c.t.angle), si = std::sin(c.t.angle);
            return DcPoint{int32_t(px * co - py * si) + c.t.translationX,
                           int32_t(px * si + py * co) + c.t.translationY};
        };
        using Line = std::tuple<int32_t, int32_t, int32_t, int32_t>;
        std::vector<Line> expected, drawn;
        for (uint32_t y = 0; y < model.rows; ++y)
            for (uint32_t x = 0; x < model.columns; ++x) {
                if (!model.at(x, y) || (x > 0 && model.at(x - 1, y)))
                    continue;
                uint32_t e = x;
                while (e + 1 < model.columns && model.at(e + 1, y))
                    ++e;
                const DcPoint a = place(int32_t(x), int32_t(y)), b = place(int32_t(e), int32_t(y));
                expected.emplace_back(a.x, a.y, b.x + 1, b.y);
            }
        for (const DcRecord& r : dc.records()) {
            EXPECT_EQ(r.rop2, c.t.rop);
            drawn.emplace_back(r.points[0].x, r.points[0].y, r.points[1].x, r.points[1].y);
        }
        std::sort(expected.begin(), expected.end());
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, expected);
        EXPECT_EQ(st.segments.count, 0);
    }
}

// The ghost of a dragged selection is the selection alone, moved by the
// ghost transform, in the selection colour; the rest of the image is not
// drawn.
TEST_F(ImgDisplay, GhostDrawsTheSelectionAlone)
{
    constexpr int32_t kDx = 30, kDy = 20, kWidth = 120, kHeight = 80;
    const BitModel model = drawingModel(40, 24);
    const ImgLayerView layer = layerOf(model, 2);
    pickWindow(5, 3, 25, 15, 0);
    BitModel selection(model.rows, model.columns);
    for (uint32_t y = 3; y <= 15; ++y)
        for (uint32_t x = 5; x <= 25; ++x)
            selection.at(x, y) = model.at(x, y);
    ASSERT_NE(selection, BitModel(model.rows, model.columns));
    ASSERT_NE(selection, model);

    RasterDisplayState& st = rasterDisplayState();
    st.rasterGhostMode = 1;
    st.ghost = {0, 0, kDx, kDy, 1, 1, 0, Rop2::NotXorPen};
    RecordingDC dc(DeviceCaps::forPixels(kWidth, kHeight));
    ASSERT_TRUE(DrawLayerInRect(layer, dc, {0, 0, 40, 24}, {0, 0, 40, 24}, 0));
    EXPECT_EQ(linePixels(dc, kWidth, kHeight), placed(selection, kDx, kDy, kWidth, kHeight));
    const auto& table = Options().PenColorTable;
    const Color selectionColor = table[static_cast<size_t>(table[kEntrySelectionIndex])];
    for (const DcRecord& r : dc.records()) {
        EXPECT_EQ(r.pen.color, selectionColor);
        EXPECT_EQ(r.rop2, Rop2::NotXorPen);
    }
    EXPECT_EQ(st.segments.count, 0);
}

// An image layer with its work folder, for the edits that go through the
// work files.
class ImgDisplayLayer : public ImgDisplayTest {
protected:
    void SetUp() override
    {
        ImgDisplayTest::SetUp();
        currentRasterLayerNumber = 0;
        engineCurrentLayerNumber = -1;
        nextRasterLayerNumber = 0;
        Options().WorkFolder = dir;
    }
    void TearDown() override
    {
        Options().WorkFolder.clear();
        ImgDisplayTest::TearDown();
    }
    void loadModel(CKImgLayer& layer, const BitModel& m)
    {
        writeTiff(path("in.tif"), m, 200, 200);
        ASSERT_EQ(layer.LoadImageFile((dir / "in.tif").u16string(), -1), 1);
    }
    // The ghost of the layer's selection drawn with the translation, the
    // image placed at (left, top) on a device of the given size.
    static BitModel ghost(const CKImgLayer& layer, const BitModel& m, DcPoint translation,
                          DcPoint at, int32_t width, int32_t height)
    {
        RasterDisplayState& st = rasterDisplayState();
        st.rasterGhostMode = 1;
        st.ghost = {0, 0, translation.x, translation.y, 1, 1, 0, Rop2::NotXorPen};
        RecordingDC dc(DeviceCaps::forPixels(width, height));
        const DcRect dest{at.x, at.y, at.x + int32_t(m.columns), at.y + int32_t(m.rows)};
        EXPECT_TRUE(
            DrawLayerInRect(ViewOf(layer), dc, {0, 0, double(m.columns), double(m.rows)}, dest, 0));
        st.rasterGhostMode = 0;
        st.ghost = {};
        return linePixels(dc, width, height);
    }
};

// While a selection is dragged its ghost is the selected pixels moved by
// the drag; once the layer has moved the selection by the same offset, the
// ghost drawn in place shows the same pixels.
TEST_F(ImgDisplayLayer, GhostOfAMovedSelectionIsTheSelectionShifted)
{
    constexpr int32_t kWidth = 140, kHeight = 100;
    constexpr DcPoint kAt{30, 25};
    const BitModel model = drawingModel(64, 48);
    const BitModel piece = windowOf(model, 6, 4, 30, 20);
    ASSERT_GT(blackCount(piece), 20u);
    const DcPoint offsets[] = {{12, 9}, {-5, 20}, {25, -3}, {0, 0}};
    for (const DcPoint& d : offsets) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.y);
        CKImgLayer layer;
        loadModel(layer, model);
        const gPoint a{6, 4}, b{30, 20};
        ASSERT_EQ(layer.SelectWindow(&a, &b, 0), 1);
        // The naive model: the selected pixels moved by the offset.
        const BitModel expected = placed(shifted(piece, d.x, d.y), kAt.x, kAt.y, kWidth, kHeight);
        EXPECT_EQ(ghost(layer, model, d, kAt, kWidth, kHeight), expected) << "while dragged";

        const gPoint from{40, 30}, to{40.0 + d.x, 30.0 + d.y};
        ASSERT_EQ(layer.MoveOrCopySelection(&from, &to, 0, 0), 1);
        EXPECT_EQ(ghost(layer, model, {0, 0}, kAt, kWidth, kHeight), expected) << "moved";
        EXPECT_EQ(layer.CancelSelection(), 1);
    }
}

TEST(RotateDevicePoint, TurnsAndTruncatesTowardZero)
{
    struct Case {
        int32_t x, y;
        double angle;
        DcPoint expected;
    };
    const Case cases[] = {
        {3, 4, kPi / 2, {-4, 3}}, {3, 4, -kPi / 2, {4, -3}},   {3, 4, kPi / 2 + 5e-11, {-4, 3}},
        {10, 0, kPi / 4, {7, 7}}, {-10, 0, kPi / 4, {-7, -7}}, {5, -2, 0, {5, -2}},
        {10, 0, kPi, {-10, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RotateDevicePoint(c.x, c.y, c.angle), c.expected)
            << c.x << "," << c.y << " " << c.angle;
}

// While a layer is recognized the captured picture of the view is copied
// in instead, and the engine's canvas is left alone; without one nothing.
TEST_F(ImgDisplay, RecognizedLayerShowsTheCapturedView)
{
    const BitModel model = drawingModel(40, 24);
    ImgLayerView layer = layerOf(model, 2);
    layer.recognizing = true;
    const int32_t offsx = reditState().offsx, ncols = reditState().ncols,
                  nrows = reditState().nrows;
    RecordingDC picture(DeviceCaps::forPixels(300, 200));
    RecordingDC dc(DeviceCaps::forPixels(300, 200));
    RasterDrawContext ctx;
    ctx.dc = &dc;
    ctx.sheet = {0, 0, 40, 24};
    ASSERT_TRUE(DrawLayerVisiblePart(&layer, ctx, 1));
    EXPECT_TRUE(dc.records().empty());
    rasterDisplayState().captured = {&picture, {30, 40}, {120, 80}};
    ASSERT_TRUE(DrawLayerVisiblePart(&layer, ctx, 1));
    ASSERT_EQ(dc.records().size(), 1u);
    const DcRecord& blt = dc.records()[0];
    EXPECT_EQ(blt.kind, DcRecord::Kind::Blt);
    EXPECT_TRUE(blt.hasSource);
    EXPECT_EQ(blt.rasterOp, RasterOp::SrcCopy);
    EXPECT_EQ(blt.points[0], (DcPoint{30, 40}));
    EXPECT_EQ(blt.points[1], (DcPoint{150, 120}));
    EXPECT_EQ(reditState().offsx, offsx);
    EXPECT_EQ(reditState().ncols, ncols);
    EXPECT_EQ(reditState().nrows, nrows);
}

// The whole image at one device unit per pixel, with the mode's colour
// swaps given to the engine and the null pen left selected.
TEST_F(ImgDisplay, WholeLayerDrawsEveryPixelOnce)
{
    const BitModel model = drawingModel(48, 32);
    const ImgLayerView layer = layerOf(model, 2);
    struct Case {
        int mode;
        int32_t printColorMode;
        int32_t color, hilite;
        bool recorded; // recording is on until a mode below -1
    };
    const Case cases[] = {
        {0, 0, 0, 0, true},  {2, 0, 14, 0, true},  {1, 0, 0, 14, true}, {0, 1, 14, 14, true},
        {2, 1, 0, 14, true}, {-2, 0, 0, 0, false}, {0, 0, 0, 0, false}, {-1, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Options().DrawColors.printColorMode = c.printColorMode;
        rasterDisplayState().segments.count = 0;
        RecordingDC dc(DeviceCaps::forPixels(48, 32));
        ASSERT_TRUE(DrawLayerWhole(&layer, dc, c.mode));
        EXPECT_EQ(linePixels(dc, 48, 32), model);
        EXPECT_EQ(dc.pen(), Pen::null());
        EXPECT_EQ(reditState().curLayerRec->color, c.color);
        EXPECT_EQ(reditState().curLayerRec->hiliteColor, c.hilite);
        EXPECT_EQ(rasterDisplayState().segments.count,
                  c.recorded ? int32_t(dc.records().size()) : 0);
    }
}

} // namespace
