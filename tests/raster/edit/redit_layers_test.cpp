// Interpreter state and raster layers: layer switching, the layer table
// under memory failure, layer status, create, colours, display toggling.
#include "tests/raster/edit/redit_test_support.h"

#include "platform/heap.h"

#include <map>
#include <utility>
#include <vector>

namespace {

using ReditLayers = ReditTest;

std::vector<std::pair<uint32_t, uint32_t>> gColorCalls;
void recordColor(uint32_t color, uint32_t foreground)
{
    gColorCalls.emplace_back(color, foreground);
}

// Each layer keeps its own picture and resolution while another is current.
TEST_F(ReditLayers, EachLayerKeepsItsImageAcrossSwitches)
{
    struct Layer {
        int32_t number;
        uint32_t width, height;
        double dpi;
    } layers[] = {{0, 40, 30, 200}, {3, 70, 33, 300}, {9, 33, 65, 400}};
    std::vector<BitModel> models;
    std::mt19937 rng(7);
    for (const Layer& l : layers) {
        ASSERT_EQ(setLayer(l.number), REDIT_OK);
        EXPECT_EQ(reditState().curImage, nullptr);
        ASSERT_EQ(create(l.width, l.height, l.dpi, l.dpi), REDIT_OK);
        reditDefaults layerDefaults{l.dpi, l.dpi};
        ASSERT_EQ(RasterEdit(REDIT_SET_DEFAULTS, &layerDefaults), REDIT_OK);
        models.push_back(randomModel(l.height, l.width, rng));
        paint(models.back());
    }
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(layers); ++i) {
            ASSERT_EQ(setLayer(layers[i].number), REDIT_OK);
            EXPECT_EQ(current(), models[i]);
            const reditStatus s = status();
            EXPECT_EQ(s.width, layers[i].width);
            EXPECT_EQ(s.rowDpi, layers[i].dpi);
            // The switch brings back the layer's default resolution.
            reditDefaults d{};
            ASSERT_EQ(RasterEdit(REDIT_GET_DEFAULTS, &d), REDIT_OK);
            EXPECT_EQ(d.rowDpi, layers[i].dpi);
            ASSERT_NE(reditState().selImage, nullptr);
            EXPECT_EQ(reditState().selImage->columns, layers[i].width);
        }
    EXPECT_EQ(reditState().layerCount, 10);
}

// A layer table that cannot grow, or a record that cannot be made, leaves
// the current layer as it was, work images included, and says so.
TEST_F(ReditLayers, FailedTableGrowthKeepsTheCurrentLayer)
{
    ASSERT_EQ(setLayer(2), REDIT_OK);
    ASSERT_EQ(create(50, 40), REDIT_OK);
    const BitModel model = patternModel(40, 50);
    paint(model);
    const RasterEditState& st = reditState();
    for (int32_t target : {20, 5}) { // 20 grows the table, 5 only needs a record
        SCOPED_TRACE(target);
        const int32_t countBefore = st.layerCount;
        heapFailNthAllocation(1);
        EXPECT_EQ(setLayer(target), REDIT_E_MEMORY);
        heapFailNthAllocation(0);
        EXPECT_EQ(st.curLayer, 2);
        EXPECT_EQ(st.layerCount, countBefore);
        ASSERT_NE(st.curImage, nullptr);
        EXPECT_EQ(current(), model);
        ASSERT_NE(st.selImage, nullptr);
        ASSERT_NE(st.pickImage, nullptr);
        ASSERT_NE(st.addedImage, nullptr);
        EXPECT_EQ(st.selImage->rows, 40u);
    }
    ASSERT_EQ(setLayer(20), REDIT_OK);
    EXPECT_EQ(st.curImage, nullptr);
    ASSERT_EQ(setLayer(2), REDIT_OK);
    EXPECT_EQ(current(), model);
}

// Work images that cannot be made on a switch release the interpreter.
TEST_F(ReditLayers, SwitchWithoutMemoryForWorkImagesReleases)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(64, 64), REDIT_OK);
    heapFailEveryAllocationFrom(1);
    const int result = setLayer(0);
    heapFailNthAllocation(0);
    EXPECT_EQ(result, REDIT_RELEASED);
    EXPECT_TRUE(reditState().released);
    EXPECT_NE(reditState().curImage, nullptr);
}

TEST_F(ReditLayers, LayerStatusReportsTheLayerAskedForOrTheNextWithAnImage)
{
    reditLayerStatus none{};
    EXPECT_EQ(RasterEdit(REDIT_LAYER_STATUS, &none), 0); // no layers at all
    ASSERT_EQ(setLayer(1), REDIT_OK);
    ASSERT_EQ(create(11, 12, 300, 301), REDIT_OK);
    ASSERT_EQ(setLayer(4), REDIT_OK);
    ASSERT_EQ(create(21, 22), REDIT_OK);
    reditLayerInsert insert{4, 0.5, {7, 8}};
    ASSERT_EQ(RasterEdit(REDIT_SET_INSERT_BY_LAYER, &insert), REDIT_OK);
    ASSERT_EQ(setLayer(6), REDIT_OK); // current, no image
    const struct {
        int32_t ask;
        int expected;
        int32_t reported;
        double width;
    } cases[] = {
        {0, 1, 1, 11}, {1, 1, 1, 11}, {2, 1, 4, 21}, {4, 1, 4, 21}, {5, 0, 5, 0}, {40, 0, 40, 0},
    };
    for (const auto& c : cases) {
        reditLayerStatus h{};
        h.layernum = c.ask;
        EXPECT_EQ(RasterEdit(REDIT_LAYER_STATUS, &h), c.expected) << c.ask;
        EXPECT_EQ(h.layernum, c.reported) << c.ask;
        EXPECT_EQ(h.imageWidth, c.width) << c.ask;
    }
    ASSERT_EQ(setLayer(4), REDIT_OK);
    reditLayerStatus h{};
    h.layernum = 4;
    EXPECT_EQ(RasterEdit(REDIT_LAYER_STATUS, &h), REDIT_LAYER_IS_CURRENT);
    EXPECT_EQ(h.worldInsertX, 7);
    EXPECT_EQ(h.inchesPerUserUnit, 0.5);
    h.layernum = 30; // beyond every layer: the current one
    EXPECT_EQ(RasterEdit(REDIT_LAYER_STATUS, &h), REDIT_LAYER_IS_CURRENT);
    EXPECT_EQ(h.layernum, 4);
    EXPECT_EQ(h.imageHeight, 22);
}

TEST_F(ReditLayers, CreateChecksSizeAndResolution)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    const struct {
        double width, height, rowDpi, colDpi;
        int expected;
    } cases[] = {
        {0.5, 10, 200, 200, REDIT_E_BAD_SIZE},
        {10, 0, 200, 200, REDIT_E_BAD_SIZE},
        {10, 10, 0, 200, REDIT_E_BAD_SIZE},
        {10, 10, 200, -1, REDIT_E_BAD_SIZE},
        {5e9, 10, 200, 200, REDIT_E_BAD_SIZE},
        {3e9, 10, 200, 200, REDIT_E_TOO_LARGE},
        {1, 1, 200, 200, REDIT_OK},
        {33, 65, 150, 300, REDIT_OK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(create(c.width, c.height, c.rowDpi, c.colDpi), c.expected) << c.width;
        if (c.expected == REDIT_OK) {
            const reditStatus s = status();
            EXPECT_EQ(s.width, c.width);
            EXPECT_EQ(s.height, c.height);
            EXPECT_EQ(s.rowDpi, c.rowDpi);
            EXPECT_EQ(s.columnDpi, c.colDpi);
            EXPECT_EQ(s.format, 0);
            EXPECT_EQ(current(), BitModel(uint32_t(c.height), uint32_t(c.width)));
        }
    }
}

TEST_F(ReditLayers, StatusIsZeroWithoutAnImageAndResetDpiNeedsOne)
{
    reditStatus s{1, 2, 3, 4, 5};
    EXPECT_EQ(RasterEdit(REDIT_STATUS, &s), REDIT_OK);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.format, 0);
    reditResetDPI r{300, 300};
    EXPECT_EQ(RasterEdit(REDIT_RESET_DPI, &r), REDIT_E_NO_LAYER_IMAGE);
    ASSERT_EQ(setLayer(0), REDIT_OK);
    EXPECT_EQ(RasterEdit(REDIT_RESET_DPI, &r), REDIT_E_NO_LAYER_IMAGE);
    reditDefaults d{};
    ASSERT_EQ(RasterEdit(REDIT_GET_DEFAULTS, &d), REDIT_OK);
    EXPECT_EQ(d.rowDpi, 200);
    ASSERT_EQ(create(20, 20), REDIT_OK);
    reditResetDPI r2{400, 250};
    EXPECT_EQ(RasterEdit(REDIT_RESET_DPI, &r2), REDIT_OK);
    s = status();
    EXPECT_EQ(s.rowDpi, 400);
    EXPECT_EQ(s.columnDpi, 250);
    ASSERT_EQ(RasterEdit(REDIT_GET_DEFAULTS, &d), REDIT_OK);
    EXPECT_EQ(d.columnDpi, 250);
}

TEST_F(ReditLayers, ColourCommandsAnnounceThroughTheCallback)
{
    gColorCalls.clear();
    ASSERT_EQ(setLayer(0), REDIT_OK);
    reditColor c{5, 6, 7, recordColor};
    ASSERT_EQ(RasterEdit(REDIT_COLOR, &c), REDIT_OK);
    reditColor keep{-1, -1, -1, nullptr};
    ASSERT_EQ(RasterEdit(REDIT_COLOR, &keep), REDIT_OK);
    EXPECT_EQ(reditState().bgColor, 6);
    EXPECT_EQ(reditState().hlColor, 7);
    reditLayerColor lc{9, 10, 0};
    ASSERT_EQ(RasterEdit(REDIT_SET_COLOR_BY_LAYER, &lc), REDIT_OK);
    reditLayerColor missing{1, 1, 12}; // no record: nothing, no error
    ASSERT_EQ(RasterEdit(REDIT_SET_COLOR_BY_LAYER, &missing), REDIT_OK);
    const std::vector<std::pair<uint32_t, uint32_t>> expected{{5, 5}, {5, 5}, {9, 9}};
    EXPECT_EQ(gColorCalls, expected);
    // The layer's colours come back with it.
    ASSERT_EQ(setLayer(1), REDIT_OK);
    ASSERT_EQ(setLayer(0), REDIT_OK);
    EXPECT_EQ(reditState().fgColor, 9);
    EXPECT_EQ(reditState().hlColor, 10);
}

struct DrawnRun {
    int32_t first, last, row;
    bool operator==(const DrawnRun&) const = default;
};
std::vector<DrawnRun> gRuns;
void recordRun(int32_t first, int32_t last, int32_t row)
{
    gRuns.push_back({first, last, row});
}

// REDIT_REDRAW draws the visible layers at one canvas pixel per image pixel
// through the zoom function; two REDIT_LAYER calls hide and show again.
TEST_F(ReditLayers, RedrawAndLayerToggleDrawTheRunsOfTheImage)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(40, 8), REDIT_OK);
    BitModel m(8, 40);
    for (uint32_t x = 3; x <= 9; ++x)
        m.at(x, 2) = 1;
    m.at(30, 5) = 1;
    paint(m);
    reditLayerVisible visible{1, 0};
    ASSERT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &visible), REDIT_OK);
    reditLayerZoom zoom{{0, 0, 40, 8}, 8, 40, 0, 0, 0};
    ASSERT_EQ(RasterEdit(REDIT_LAYER_ZOOM, &zoom), REDIT_OK);
    reditFunction f{};
    f.address = recordRun;
    ASSERT_EQ(RasterEdit(REDIT_FUNCTION, &f), REDIT_OK);
    const std::vector<DrawnRun> expected{{3, 9, 2}, {30, 30, 5}};
    gRuns.clear();
    ASSERT_EQ(RasterEdit(REDIT_REDRAW, nullptr), REDIT_OK);
    EXPECT_EQ(gRuns, expected);
    gRuns.clear();
    ASSERT_EQ(RasterEdit(REDIT_LAYER, nullptr), REDIT_OK); // hides: drawn in background
    EXPECT_FALSE(reditState().displayOn);
    ASSERT_EQ(RasterEdit(REDIT_LAYER, nullptr), REDIT_OK);
    EXPECT_TRUE(reditState().displayOn);
    EXPECT_EQ(gRuns.size(), 2 * expected.size());
    // A hidden layer is not drawn.
    visible.value = 0;
    ASSERT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &visible), REDIT_OK);
    gRuns.clear();
    ASSERT_EQ(RasterEdit(REDIT_REDRAW, nullptr), REDIT_OK);
    EXPECT_TRUE(gRuns.empty());
}

TEST_F(ReditLayers, BoundsOfImageAndOpenSelection)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(100, 80), REDIT_OK);
    reditBounds b{};
    ASSERT_EQ(RasterEdit(REDIT_BOUNDS, &b), REDIT_OK);
    BitModel m(80, 100);
    m.at(70, 70) = 1; // tile (2, 2)
    m.at(5, 5) = 1;   // tile (0, 0)
    paint(m);
    ASSERT_EQ(RasterEdit(REDIT_BOUNDS, &b), REDIT_OK);
    // Bounds are the black pixels' own box, not their tiles'.
    EXPECT_EQ(b.image.xmin, 5);
    EXPECT_EQ(b.image.ymin, 5);
    EXPECT_EQ(b.image.xmax, 70);
    EXPECT_EQ(b.image.ymax, 70);
    EXPECT_EQ(b.selection.xmax, 0);
    pickWindow(60, 60, 99, 79, 0);
    ASSERT_EQ(RasterEdit(REDIT_BOUNDS, &b), REDIT_OK);
    EXPECT_EQ(b.image.xmax, 5);
    EXPECT_EQ(b.selection.xmin, 70);
    EXPECT_EQ(b.selection.ymin, 70);
    EXPECT_EQ(b.selection.xmax, 70);
}

// The bounds of image and selection against the naive box of the black
// pixels of a bit array, for content anywhere in the tiles (edge tiles of
// an image whose sides are not whole tiles, all-black tiles included).
TEST_F(ReditLayers, BoundsAreThePixelsOwnBox)
{
    struct Case {
        uint32_t x0, y0, x1, y1; // a filled block
        uint32_t px, py;         // and a single pixel
    };
    const Case cases[] = {
        {40, 33, 45, 37, 50, 61}, {0, 0, 0, 0, 98, 78},     {33, 1, 95, 66, 34, 2},
        {96, 64, 98, 78, 97, 70}, {31, 31, 32, 32, 31, 31}, {10, 70, 12, 78, 63, 10},
        {32, 32, 63, 63, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " " << c.px << "," << c.py);
        reditResetState(); // a fresh interpreter: no selection open
        ASSERT_EQ(setLayer(0), REDIT_OK);
        ASSERT_EQ(create(99, 79), REDIT_OK);
        BitModel m(79, 99);
        for (uint32_t y = c.y0; y <= c.y1; ++y)
            for (uint32_t x = c.x0; x <= c.x1; ++x)
                m.at(x, y) = 1;
        m.at(c.px, c.py) = 1;
        paint(m);
        // The naive box.
        double x0 = 1e9, y0 = 1e9, x1 = -1, y1 = -1;
        for (uint32_t y = 0; y < m.rows; ++y)
            for (uint32_t x = 0; x < m.columns; ++x)
                if (m.at(x, y)) {
                    x0 = std::min(x0, double(x)), y0 = std::min(y0, double(y));
                    x1 = std::max(x1, double(x)), y1 = std::max(y1, double(y));
                }
        reditBounds b{};
        ASSERT_EQ(RasterEdit(REDIT_BOUNDS, &b), REDIT_OK);
        EXPECT_EQ(std::vector<double>({b.image.xmin, b.image.ymin, b.image.xmax, b.image.ymax}),
                  std::vector<double>({x0, y0, x1, y1}));
        // The whole image picked: the same box is the selection's.
        pickWindow(0, 0, 98, 78, 0);
        ASSERT_EQ(RasterEdit(REDIT_BOUNDS, &b), REDIT_OK);
        EXPECT_EQ(std::vector<double>(
                      {b.selection.xmin, b.selection.ymin, b.selection.xmax, b.selection.ymax}),
                  std::vector<double>({x0, y0, x1, y1}));
    }
}

TEST_F(ReditLayers, CloseFreesTheCurrentLayerAndTrimsTheTable)
{
    ASSERT_EQ(setLayer(2), REDIT_OK);
    ASSERT_EQ(create(10, 10), REDIT_OK);
    ASSERT_EQ(setLayer(12), REDIT_OK);
    ASSERT_EQ(create(10, 10), REDIT_OK);
    ASSERT_EQ(RasterEdit(REDIT_CLOSE, nullptr), REDIT_OK);
    EXPECT_EQ(reditState().curImage, nullptr);
    EXPECT_EQ(reditState().curLayerRec, nullptr);
    EXPECT_EQ(reditState().layerCount, 3);
    ASSERT_EQ(setLayer(2), REDIT_OK);
    EXPECT_EQ(status().width, 10);
    ASSERT_EQ(RasterEdit(REDIT_CLOSE, nullptr), REDIT_OK);
    EXPECT_EQ(reditState().layerCount, 0);
    EXPECT_EQ(reditState().layers, nullptr);
}

// Documents open and close as blocks of 255 layer numbers that are never
// reused: deferred blank layers of a size of their own each, the blocks
// closed from the top down as a document closes, some early ones, some
// late. Every live layer keeps its size and the table counts up to the
// highest live number, against a map of what should be left.
TEST_F(ReditLayers, BlocksOfLayersOpenAndCloseInAnyOrder)
{
    constexpr int32_t kBlock = 255, kBlocks = 12;
    std::map<int32_t, uint32_t> live; // number -> width
    const auto widthOf = [](int32_t n) { return uint32_t(1 + n % 97); };
    for (int32_t b = 0; b < kBlocks; ++b)
        for (int32_t i = 0; i < kBlock; ++i) {
            const int32_t n = b * kBlock + i;
            ASSERT_EQ(setLayer(n), REDIT_OK);
            reditCreate h{double(widthOf(n)), 3, 200, 200, 1};
            ASSERT_EQ(RasterEdit(REDIT_CREATE, &h), REDIT_OK) << n;
            live[n] = widthOf(n);
        }
    for (int32_t b : {3, 0, 11, 7, 10}) {
        for (int32_t i = kBlock - 1; i >= 0; --i) {
            ASSERT_EQ(setLayer(b * kBlock + i), REDIT_OK);
            ASSERT_EQ(RasterEdit(REDIT_CLOSE, nullptr), REDIT_OK);
            live.erase(b * kBlock + i);
        }
        const RasterEditState& st = reditState();
        EXPECT_EQ(st.layerCount, live.rbegin()->first + 1) << b;
        for (int32_t n = 0; n < st.layerCount; ++n)
            ASSERT_EQ(reditFindLayer(n) != nullptr, live.count(n) == 1) << n;
        // The table holds the live layers only.
        EXPECT_EQ(st.layerEntries, int32_t(live.size())) << b;
    }
    for (const auto& [n, width] : live) {
        reditLayerStatus s{};
        s.layernum = n;
        ASSERT_NE(RasterEdit(REDIT_LAYER_STATUS, &s), 0); // 0: no layer found
        ASSERT_EQ(s.layernum, n);
        ASSERT_EQ(s.imageWidth, width) << n;
    }
}

} // namespace
