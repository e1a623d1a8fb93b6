// Measuring and scan-line access: stroke widths against hand-computed
// values, object sizes, and rows read and written as words in the tiles'
// bit order.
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
