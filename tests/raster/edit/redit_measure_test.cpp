// Measuring, snapping and scan-line access: stroke widths against
// hand-computed values, object sizes, snaps of drawn figures moved back to
// the layer exactly, and rows read and written as words in the tiles' bit
// order.
#include "tests/raster/edit/redit_edit_support.h"

namespace {

constexpr uint32_t W = 120, H = 100;

class ReditMeasure : public ReditEditTest {
protected:
    void SetUp() override
    {
        ReditEditTest::SetUp();
        start(W, H);
    }
};

TEST_F(ReditMeasure, StrokeWidths)
{
    struct Case {
        const char* name;
        std::function<BitModel()> draw;
        gPoint at;
        int32_t width;
    } cases[] = {
        {"vertical, 6 wide",
         [] {
             BitModel m(H, W);
             fillRect(m, 50, 10, 55, 90);
             return m;
         },
         {52, 50},
         6},
        {"horizontal, 6 high",
         [] {
             BitModel m(H, W);
             fillRect(m, 10, 40, 110, 45);
             return m;
         },
         {60, 42},
         6},
        // Runs of 10 drifting one column a row: 10 x 10 / 14, rounded.
        {"slanted",
         [] {
             BitModel m(H, W);
             for (uint32_t y = 20; y < 80; ++y)
                 fillRect(m, y, y, y + 9, y);
             return m;
         },
         {55, 50},
         7},
        {"one pixel",
         [] {
             BitModel m(H, W);
             fillRect(m, 30, 30, 30, 30);
             return m;
         },
         {33, 31},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rastClearImage(reditState().curImage);
        paint(c.draw());
        reditPoint p{c.at, -1};
        ASSERT_EQ(run(REDIT_WIDTH, &p), REDIT_OK);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(current(), c.draw()) << "measuring changes nothing";
    }
    // No black pixel at all is a failure, never a width.
    rastClearImage(reditState().curImage);
    reditPoint p{{10, 10}, -1};
    EXPECT_EQ(run(REDIT_WIDTH, &p), REDIT_E_NO_IMAGE);
    EXPECT_EQ(p.width, -1);
}

TEST_F(ReditMeasure, WidthOutsideTheViewportIsAFailure)
{
    BitModel m(H, W);
    fillRect(m, 100, 10, 105, 90);
    paint(m);
    reditZoom zoom{{0, 0, 60, 99}, 100, 61, 0, 0};
    ASSERT_EQ(run(REDIT_ZOOM, &zoom), REDIT_OK);
    reditPoint p{{50, 50}, -1};
    EXPECT_NE(run(REDIT_WIDTH, &p), REDIT_OK);
    EXPECT_EQ(p.width, -1);
}

TEST_F(ReditMeasure, SpeckleSizeIsTheLargerSide)
{
    BitModel m(H, W);
    fillRect(m, 20, 30, 22, 37); // 3 wide, 8 high
    paint(m);
    reditPoint p{{21, 33}, 0};
    ASSERT_EQ(run(REDIT_SPECKLE_SIZE, &p), REDIT_OK);
    EXPECT_EQ(p.width, 8);
    EXPECT_EQ(current(), m);
    reditPoint nothing{{90, 90}, 0};
    EXPECT_NE(run(REDIT_SPECKLE_SIZE, &nothing), REDIT_OK);
}

// The layer shown at one canvas pixel per image pixel, and visible: as the
// application leaves it before a snap.
void showWhole(int32_t layer, uint32_t columns, uint32_t rows)
{
    reditLayerZoom z{
        {0, 0, double(columns), double(rows)}, int32_t(rows), int32_t(columns), 0, 0, layer};
    ASSERT_EQ(run(REDIT_LAYER_ZOOM, &z), REDIT_OK);
    reditLayerVisible v{1, layer};
    ASSERT_EQ(run(REDIT_SET_LAYER_VISIBLE, &v), REDIT_OK);
}

reditSnap snapAt(gPoint source, int32_t mode, double aperture = 10)
{
    return reditSnap{source, mode, aperture, 0, {-99, -99}, 999};
}

// The edge point is pure pixel geometry: the source plus the displacement
// lands exactly on the square of the nearest black pixel, also where the
// box around the point reaches over the image border.
TEST_F(ReditMeasure, SnapToAnEdgeMovesBackExactly)
{
    BitModel m(H, W);
    fillRect(m, 0, 47, 99, 52);  // a bar from the left border
    fillRect(m, 117, 0, 119, 3); // a block in the top right corner
    paint(m);
    showWhole(0, W, H);
    const struct {
        gPoint source;
        gPoint edge;
    } cases[] = {
        {{30.25, 44.5}, {30.25, 47}},   // above the bar
        {{2.75, 55.5}, {2.75, 53}},     // below it, at the left border
        {{104.5, 50.25}, {100, 50.25}}, // beyond its end
        {{112.5, 2.5}, {117, 2.5}},     // left of the corner block
        {{118.5, 6.25}, {118.5, 4}},    // below it
    };
    for (const auto& c : cases) {
        reditSnap h = snapAt(c.source, 8);
        ASSERT_EQ(run(REDIT_SNAP, &h), REDIT_OK) << c.source.x << "," << c.source.y;
        EXPECT_EQ(h.type, 8u);
        EXPECT_DOUBLE_EQ(c.source.x + h.result.x, c.edge.x);
        EXPECT_DOUBLE_EQ(c.source.y + h.result.y, c.edge.y);
    }
    EXPECT_EQ(current(), m) << "snapping changes nothing";
}

TEST_F(ReditMeasure, SnapToVectorsOfTheVisibleLayers)
{
    BitModel m(H, W);
    fillRect(m, 20, 47, 99, 52); // axis y 49.5
    paint(m);
    showWhole(0, W, H);
    // The bar's left end, and a point on it straight below the source.
    reditSnap end = snapAt({24.5, 51}, 1);
    ASSERT_EQ(run(REDIT_SNAP, &end), REDIT_OK);
    EXPECT_EQ(end.type, 1u);
    EXPECT_NEAR(24.5 + end.result.x, 20, 4);
    EXPECT_NEAR(51 + end.result.y, 49.5, 1.5);
    reditSnap on = snapAt({60.5, 43}, 4);
    ASSERT_EQ(run(REDIT_SNAP, &on), REDIT_OK);
    EXPECT_EQ(on.type, 4u);
    EXPECT_NEAR(on.result.x, 0, 0.5);
    EXPECT_NEAR(43 + on.result.y, 49.5, 1);
    // Only the low four bits of the mode count.
    reditSnap high = snapAt({60.5, 43}, 4 | 0x30);
    ASSERT_EQ(run(REDIT_SNAP, &high), REDIT_OK);
    EXPECT_EQ(high.type, 4u);
    EXPECT_DOUBLE_EQ(high.result.y, on.result.y);

    // Picked pixels are in the selection image: still snapped to.
    pickWindow(0, 0, W - 1, H - 1, 0);
    ASSERT_EQ(blackCount(current()), 0u);
    reditSnap picked = snapAt({60.5, 43}, 4);
    ASSERT_EQ(run(REDIT_SNAP, &picked), REDIT_OK);
    EXPECT_EQ(picked.type, 4u);
    EXPECT_DOUBLE_EQ(picked.result.y, on.result.y);
}

// A failure at each allocation in turn: nothing found (or the frame's
// memory status), never a wrong point, the image untouched; once the
// allocations suffice the snap is the undisturbed one.
TEST_F(ReditMeasure, SnapSurvivesAFailureAtEveryAllocation)
{
    BitModel m(H, W);
    fillRect(m, 20, 47, 99, 52);
    fillRect(m, 57, 53, 62, 90);
    paint(m);
    showWhole(0, W, H);
    reditSnap expected = snapAt({63.5, 55}, 1 | 2 | 4);
    ASSERT_EQ(run(REDIT_SNAP, &expected), REDIT_OK);
    int failures = 0, undisturbed = 0;
    for (long n = 1; undisturbed < 50; ++n) {
        ASSERT_LT(n, 20000);
        reditSnap h = snapAt({63.5, 55}, 1 | 2 | 4);
        heapFailNthAllocation(n);
        const int status = run(REDIT_SNAP, &h);
        heapFailNthAllocation(0);
        if (status == REDIT_OK) {
            EXPECT_EQ(h.type, expected.type) << n;
            EXPECT_DOUBLE_EQ(h.result.x, expected.result.x) << n;
            EXPECT_DOUBLE_EQ(h.result.y, expected.result.y) << n;
            ++undisturbed;
            continue;
        }
        undisturbed = 0;
        ++failures;
        EXPECT_TRUE(status == REDIT_E_NOTHING || status == REDIT_E_MEMORY) << n << " " << status;
        EXPECT_EQ(h.type, 999u);
    }
    EXPECT_GT(failures, 0);
    EXPECT_EQ(current(), m);
}

TEST_F(ReditMeasure, SnapFindingNothingIsSeven)
{
    BitModel m(H, W);
    fillRect(m, 20, 47, 99, 52);
    paint(m);
    showWhole(0, W, H);
    const reditSnap cases[] = {
        snapAt({60, 20}, 1 | 2 | 4 | 8), // nothing within the aperture
        snapAt({60, 43}, 0),             // no kind asked for
        snapAt({60, 43}, 16),            // nor in the low four bits
        snapAt({60, 43}, 4, -30),        // no square to cut
    };
    for (reditSnap h : cases) {
        EXPECT_EQ(run(REDIT_SNAP, &h), REDIT_E_NOTHING) << h.mode;
        EXPECT_EQ(h.type, 999u);
        EXPECT_EQ(h.result.x, -99);
    }
    // A hidden layer is not looked at.
    reditLayerVisible hide{0, 0};
    ASSERT_EQ(run(REDIT_SET_LAYER_VISIBLE, &hide), REDIT_OK);
    reditSnap h = snapAt({60, 45}, 8);
    EXPECT_EQ(run(REDIT_SNAP, &h), REDIT_E_NOTHING);
}

// Another visible layer is looked at through its own canvas: layer 1 is
// shown shifted by (30, 10) canvas pixels, so a point there is 30 columns
// and 10 rows further in its image.
TEST_F(ReditMeasure, SnapLooksAtEveryVisibleLayer)
{
    showWhole(0, W, H); // an empty layer 0
    ASSERT_EQ(setLayer(1), REDIT_OK);
    ASSERT_EQ(create(W, H), REDIT_OK);
    BitModel m(H, W);
    fillRect(m, 50, 60, 59, 69);
    paint(m);
    reditLayerZoom z{{0, 0, double(W), double(H)}, int32_t(H), int32_t(W), -30, -10, 1};
    ASSERT_EQ(run(REDIT_LAYER_ZOOM, &z), REDIT_OK);
    reditLayerVisible v{1, 1};
    ASSERT_EQ(run(REDIT_SET_LAYER_VISIBLE, &v), REDIT_OK);
    ASSERT_EQ(setLayer(0), REDIT_OK);
    showWhole(0, W, H);
    // Canvas (15.5, 55.5) is image (45.5, 65.5) of layer 1: 4.5 left of
    // the block.
    reditSnap h = snapAt({15.5, 55.5}, 8);
    ASSERT_EQ(run(REDIT_SNAP, &h), REDIT_OK);
    EXPECT_EQ(h.type, 8u);
    EXPECT_DOUBLE_EQ(h.result.x, 4.5);
    EXPECT_DOUBLE_EQ(h.result.y, 0);
    v.value = 0;
    ASSERT_EQ(run(REDIT_SET_LAYER_VISIBLE, &v), REDIT_OK);
    h = snapAt({15.5, 55.5}, 8);
    EXPECT_EQ(run(REDIT_SNAP, &h), REDIT_E_NOTHING);
}

TEST_F(ReditMeasure, ScanLinesReadAndWriteRowWords)
{
    std::mt19937 rng(7);
    const BitModel m = randomModel(H, W, rng);
    paint(m);
    const uint32_t words = (W + 31) / 32;
    for (int32_t row : {0, 17, int32_t(H) - 1}) {
        std::vector<uint32_t> buffer(words, 0xDEADBEEF);
        reditSline s{row, buffer.data()};
        ASSERT_EQ(run(REDIT_GET_SLINE, &s), REDIT_OK);
        for (uint32_t x = 0; x < W; ++x)
            EXPECT_EQ((buffer[x / 32] & modelBit(x % 32)) != 0, m.at(x, uint32_t(row))) << x;
    }
    // Write row 5 as the pattern "every third pixel".
    std::vector<uint32_t> pattern(words, 0);
    BitModel expected = m;
    for (uint32_t x = 0; x < W; ++x) {
        expected.at(x, 5) = x % 3 == 0;
        if (x % 3 == 0)
            pattern[x / 32] |= modelBit(x % 32);
    }
    reditSline put{5, pattern.data()};
    ASSERT_EQ(run(REDIT_PUT_SLINE, &put), REDIT_OK);
    EXPECT_EQ(current(), expected);
}

TEST_F(ReditMeasure, ScanLinesCheckTheRowAndTheImage)
{
    std::vector<uint32_t> buffer(8, 0);
    for (int32_t row : {-1, int32_t(H), 1 << 30}) {
        reditSline s{row, buffer.data()};
        EXPECT_NE(run(REDIT_GET_SLINE, &s), REDIT_OK) << row;
        EXPECT_NE(run(REDIT_PUT_SLINE, &s), REDIT_OK) << row;
    }
    reditResetState();
    reditSline s{0, buffer.data()};
    EXPECT_EQ(run(REDIT_GET_SLINE, &s), REDIT_E_NO_IMAGE);
    EXPECT_EQ(run(REDIT_PUT_SLINE, &s), REDIT_E_NO_IMAGE);
}

} // namespace
