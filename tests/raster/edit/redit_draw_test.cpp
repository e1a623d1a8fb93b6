// Drawing outside picking: shapes go into the drawing target, the
// rasterize bracket merges them into the image or removes them from it,
// outlines with holes are combined even-odd, and failures are reported.
#include "tests/raster/edit/redit_edit_support.h"

namespace {

constexpr uint32_t W = 64, H = 48;

class ReditDraw : public ReditEditTest {
protected:
    void SetUp() override
    {
        ReditEditTest::SetUp();
        start(W, H);
    }
    static int begin(int32_t black) { return run(REDIT_BEGIN_RASTERIZE, &black); }
};

BitModel rect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    BitModel m(H, W);
    fillRect(m, x0, y0, x1, y1);
    return m;
}

// Thin lines: width 0 and 1 both draw one pixel wide.
TEST_F(ReditDraw, RasterizedThinLinesMergeIntoTheImage)
{
    BitModel base(H, W);
    fillRect(base, 2, 2, 5, 5);
    paint(base);
    ASSERT_EQ(begin(1), REDIT_OK);
    reditLine across{{3, 20, 40, 20}, {}, 0};
    reditLine down{{50, 4, 50, 30}, {}, 1};
    ASSERT_EQ(run(REDIT_LINE, &across), REDIT_OK);
    ASSERT_EQ(run(REDIT_LINE, &down), REDIT_OK);
    ASSERT_EQ(run(REDIT_END_RASTERIZE), REDIT_OK);
    const BitModel expected = orModels(orModels(base, rect(3, 20, 40, 20)), rect(50, 4, 50, 30));
    EXPECT_EQ(current(), expected);
    ASSERT_EQ(run(REDIT_UNDO), REDIT_OK);
    EXPECT_EQ(current(), base);
    EXPECT_EQ(reditState().gc.color, 1);
}

// Rasterize-to-remove: the shapes drawn after a white BEGIN are taken out
// of the image; the shapes do not turn the colour back to black.
TEST_F(ReditDraw, RasterizeToRemoveDrawsInWhite)
{
    BitModel base(H, W);
    fillRect(base, 0, 10, W - 1, 25);
    paint(base);
    ASSERT_EQ(begin(0), REDIT_OK);
    reditLine line{{10, 15, 50, 15}, {}, 0};
    gPoint box[] = {{20, 20}, {30, 20}, {30, 24}, {20, 24}, {20, 20}};
    reditPolygon poly{{{20, 20, 30, 24}, 5, 1, box}};
    ASSERT_EQ(run(REDIT_LINE, &line), REDIT_OK);
    ASSERT_EQ(run(REDIT_POLYGON, &poly), REDIT_OK);
    EXPECT_EQ(reditState().gc.color, 0);
    ASSERT_EQ(run(REDIT_END_RASTERIZE), REDIT_OK);
    const BitModel removed = selection();
    EXPECT_EQ(andNotModels(rect(10, 15, 50, 15), removed), BitModel(H, W));
    EXPECT_EQ(current(), andNotModels(base, removed));
    EXPECT_EQ(current().at(25, 22), 0);
    EXPECT_EQ(current().at(25, 12), 1);
    EXPECT_EQ(reditState().gc.color, 1);
    // Right after a white BEGIN nothing is removed.
    ASSERT_EQ(begin(0), REDIT_OK);
    const BitModel before = current();
    EXPECT_EQ(run(REDIT_END_RASTERIZE), REDIT_OK);
    EXPECT_EQ(current(), before);
}

// Two nested squares, each closed onto its first vertex: the frame between
// them is filled and the inner square stays white; the caller's list is
// not changed.
TEST_F(ReditDraw, FontOutlinesCombineEvenOdd)
{
    gPoint v[] = {{4, 4},   {40, 4},  {40, 40}, {4, 40},  {4, 4},
                  {14, 14}, {30, 14}, {30, 30}, {14, 30}, {14, 14}};
    gPoint copy[10];
    std::copy(std::begin(v), std::end(v), copy);
    reditPolygon font{{{4, 4, 40, 40}, 10, 1, v}};
    ASSERT_EQ(begin(1), REDIT_OK);
    ASSERT_EQ(run(REDIT_FONT, &font), REDIT_OK);
    ASSERT_EQ(run(REDIT_END_RASTERIZE), REDIT_OK);
    const BitModel got = current();
    EXPECT_EQ(got.at(8, 8), 1);
    EXPECT_EQ(got.at(35, 22), 1);
    EXPECT_EQ(got.at(22, 22), 0);
    EXPECT_EQ(got.at(17, 17), 0);
    EXPECT_EQ(got.at(50, 22), 0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(v[i].x, copy[i].x);
        EXPECT_EQ(v[i].y, copy[i].y);
    }
}

// Twelve separate rings in one list are all drawn.
TEST_F(ReditDraw, FontWithMoreThanTenRingsIsDrawnWhole)
{
    std::vector<gPoint> v;
    for (int r = 0; r < 12; ++r) {
        const double x = 2 + (r % 6) * 10, y = 4 + (r / 6) * 20;
        for (gPoint p :
             {gPoint{x, y}, gPoint{x + 6, y}, gPoint{x + 6, y + 8}, gPoint{x, y + 8}, gPoint{x, y}})
            v.push_back(p);
    }
    const std::vector<gPoint> original = v;
    reditPolygon font{{{2, 4, 58, 32}, int32_t(v.size()), 1, v.data()}};
    ASSERT_EQ(begin(1), REDIT_OK);
    ASSERT_EQ(run(REDIT_FONT, &font), REDIT_OK);
    ASSERT_EQ(run(REDIT_END_RASTERIZE), REDIT_OK);
    const BitModel got = current();
    for (int r = 0; r < 12; ++r) {
        const uint32_t x = 2 + (r % 6) * 10 + 3, y = 4 + (r / 6) * 20 + 4;
        EXPECT_EQ(got.at(x, y), 1) << "ring " << r;
    }
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_TRUE(v[i].x == original[i].x && v[i].y == original[i].y) << i;
}

// A pending scaled selection is drawn in its own pixels: coordinates,
// width and radius are transformed and written back.
TEST_F(ReditDraw, ScaledDrawingTransformsAndWritesBack)
{
    RasterEditState& st = reditState();
    st.scaled = true;
    st.scaleFactor = 0.5;
    st.scaleOrigin = {10, 6};
    reditCircle c{{30, 26, 7.0}, {}, 3};
    ASSERT_EQ(run(REDIT_CIRCLE, &c), REDIT_OK);
    EXPECT_EQ(c.source.radius, 3.0);
    EXPECT_EQ(c.source.xcenter, 10.0);
    EXPECT_EQ(c.source.ycenter, 10.0);
    EXPECT_EQ(c.width, 1);
    const BitModel drawn = modelFromPicture(st.pickImage);
    EXPECT_GT(blackCount(drawn), 0u);
    EXPECT_EQ(blackCount(selection()), 0u);
    EXPECT_EQ(andNotModels(drawn, rect(6, 6, 14, 14)), BitModel(H, W));
}

// Drawing that fails for any reason answers a failure status.
TEST_F(ReditDraw, DrawingFailuresAreReported)
{
    reditLine line{{3, 20, 60, 20}, {}, 5};
    bool failed = false, succeeded = false;
    for (long n = 1; n < 200 && !succeeded; ++n) {
        heapFailNthAllocation(n);
        const int status = run(REDIT_LINE, &line);
        heapFailNthAllocation(0);
        if (status == REDIT_OK) {
            succeeded = true;
        } else {
            failed = true;
            EXPECT_TRUE(status == REDIT_E_DRAW_MEMORY || status == REDIT_E_MEMORY) << status;
        }
        rastClearImage(reditState().selImage);
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(succeeded);
    // A shape the drawing refuses (not finite) is a failure too.
    reditLine bad{{3, NAN, 60, 20}, {}, 1};
    EXPECT_NE(run(REDIT_LINE, &bad), REDIT_OK);
    reditResetState();
    EXPECT_EQ(setLayer(0), REDIT_OK);
    EXPECT_EQ(run(REDIT_LINE, &line), REDIT_E_NO_IMAGE);
}

} // namespace
