// The view rectangle copy on the operation bench: the corners in device
// pixels, the Ctrl step of the diagonal, the steps and prompts; and the
// reading of packed bitmaps into clipboard pictures against bitmaps laid
// out by hand. (The bench's view keeps no pixels; clip_pixels_test copies
// real ones.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "environment/option_values.h"
#include "operations/measure/measure_makers.h"
#include "operations/measure/op_2p_clip.h"
#include "platform/dib.h"
#include "platform/math_constants.h"
#include "resources/command_ids.h"
#include "tests/support/operation_bench.h"

namespace {

class ClipTest : public ::testing::Test {
protected:
    ClipTest()
    {
        ResetOptionValues();
        Options().PointMode.on = 0;
        bench.Manager().UseFactoryTable(MeasureFactoryTable());
    }
    ~ClipTest() override { ResetOptionValues(); }

    VCKOp2PClip& Start()
    {
        EXPECT_EQ(bench.Manager().OnManagerCommand(ID_EDIT_COPY2CLIP), true);
        auto* op = dynamic_cast<VCKOp2PClip*>(bench.Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        return *op;
    }
    void Run(std::vector<BenchRow> rows) { bench.Run(rows); }

    OperationBench bench;
};

BenchRow ClickPx(int32_t x, int32_t y, uint32_t keys = 0)
{
    return {.input = BenchInput::LeftDown, .at = Px(x, y), .keys = keys};
}
BenchRow MovePx(int32_t x, int32_t y, uint32_t keys = 0)
{
    return {.input = BenchInput::Move, .at = Px(x, y), .keys = keys};
}

// A packed bitmap: header, `table` (blue, green, red, 0 each), rows as given
// (already padded, bottom-up when height > 0).
std::vector<uint8_t> Packed(int32_t width, int32_t height, uint16_t bits,
                            std::vector<uint8_t> table, std::vector<uint8_t> rows)
{
    BitmapInfoHeader h{
        40, width, height, 1, bits, 0, uint32_t(rows.size()), 0, 0, uint32_t(table.size() / 4), 0};
    std::vector<uint8_t> out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

} // namespace

TEST_F(ClipTest, TwoClicksGiveTheCornersAndTheNextClickStartsAgain)
{
    VCKOp2PClip& op = Start();
    EXPECT_EQ(bench.Manager().CurrentOperation(), uint32_t{ID_EDIT_COPY2CLIP});
    EXPECT_EQ(op.GetTitle(), u"クリップボードへコピー");
    EXPECT_EQ(op.GetKeyInPrompt(), u"1点目指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"ゾーン1点目を指定してください。");
    Run({ClickPx(120, 90)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.GetKeyInPrompt(), u"2点目指定");
    EXPECT_EQ(op.GetStatusPrompt(), u"ゾーン2点目を指定してください。");
    EXPECT_EQ(op.FirstCorner(), (DcPoint{120, 90}));
    EXPECT_EQ(op.SecondCorner(), (DcPoint{120, 90}));
    Run({MovePx(61, 73)});
    EXPECT_EQ(op.SecondCorner(), (DcPoint{61, 73}));
    Run({ClickPx(60, 70)});
    EXPECT_EQ(op.SecondCorner(), (DcPoint{60, 70}));
    EXPECT_EQ(op.GetStep(), 0);
    // The bench's view has no pixels to give: nothing reaches the clipboard.
    EXPECT_FALSE(bench.Ui().clipboardImage().has_value());
    EXPECT_EQ(bench.Ui().waitCursorDepth(), 0);

    Run({ClickPx(200, 200)});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.FirstCorner(), (DcPoint{200, 200}));
    // The right button goes back to step 0 and the operation stays.
    Run({{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(bench.Manager().CurrentOperation(), uint32_t{ID_EDIT_COPY2CLIP});
    // A typed point is a click at its pixel (y up from the bottom of the
    // image, which the bench has none of).
    Run({{.input = BenchInput::Typed, .text = u"10,-10"}});
    EXPECT_EQ(op.GetStep(), 1);
    EXPECT_EQ(op.FirstCorner(), bench.Client(Mm(10, 10)));
    // The second typed corner too, not the window's origin.
    Run({{.input = BenchInput::Typed, .text = u"50,-40"}});
    EXPECT_EQ(op.GetStep(), 0);
    EXPECT_EQ(op.SecondCorner(), bench.Client(Mm(50, 40)));
}

// With Ctrl and a 45° step the diagonal turns onto 0, 45, 90 … degrees,
// keeping its length; the cursor follows when it is more than 5 pixels off.
TEST_F(ClipTest, CtrlSnapsTheDiagonal)
{
    Options().AngleStep = 45;
    VCKOp2PClip& op = Start();
    Run({ClickPx(200, 150)});
    struct Case {
        int32_t x, y;   // the mouse
        double degrees; // raw atan2 of the diagonal after the step
    };
    const Case cases[] = {
        {300, 170, 0},   // 11.3°
        {280, 230, 45},  // 45° exactly
        {260, 250, 45},  // 59.0° to 45°
        {190, 260, 90},  // 95.2°
        {100, 160, 180}, // 174.3°
        {120, 60, 225},  // −131.6°
        {290, 80, 315},  // −37.9°
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const size_t warps = bench.Window().warps.size();
        Run({MovePx(c.x, c.y, MK_CONTROL)});
        const double dx = op.SecondCorner().x - 200, dy = op.SecondCorner().y - 150;
        // Device pixels are whole: within a pixel of the exact diagonal.
        const double length = std::hypot(c.x - 200, c.y - 150);
        EXPECT_NEAR(std::hypot(dx, dy), length, 1.5);
        const double angle = c.degrees * kPi / 180;
        EXPECT_NEAR(dx, length * std::cos(angle), 1.0);
        EXPECT_NEAR(dy, length * std::sin(angle), 1.0);
        const bool far =
            std::abs(op.SecondCorner().x - c.x) > 5 || std::abs(op.SecondCorner().y - c.y) > 5;
        ASSERT_EQ(bench.Window().warps.size(), warps + (far ? 1 : 0));
        if (far) {
            EXPECT_EQ(bench.Window().warps.back(), op.SecondCorner());
        }
    }
    // Without Ctrl the corner is the mouse's pixel.
    Run({MovePx(300, 170)});
    EXPECT_EQ(op.SecondCorner(), (DcPoint{300, 170}));
}

// Bitmaps laid out by hand: 2 × 2 at 32, 24, 8 and 1 bits, bottom-up, and
// a top-down one; every pixel comes out opaque, row after row from the top.
TEST(ClipboardImageFromDib, ReadsEveryDepthItIsGiven)
{
    const std::vector<uint32_t> expected = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // Bottom row first: blue, white; then the top row: red, green.
    const std::vector<uint8_t> rows32 = {255, 0, 0,   0, 255, 255, 255, 0,
                                         0,   0, 255, 0, 0,   255, 0,   0};
    const std::vector<uint8_t> rows24 = {255, 0, 0,   255, 255, 255, 0, 0, // padded to 8
                                         0,   0, 255, 0,   255, 0,   0, 0};
    const std::vector<uint8_t> table8 = {0,   0, 255, 0, 0,   255, 0,   0,
                                         255, 0, 0,   0, 255, 255, 255, 0};
    const std::vector<uint8_t> rows8 = {2, 3, 0, 0, 0, 1, 0, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> dib;
    };
    const Case cases[] = {
        {"32", Packed(2, 2, 32, {}, rows32)},
        {"24", Packed(2, 2, 24, {}, rows24)},
        {"8", Packed(2, 2, 8, table8, rows8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ClipboardImage> image = ClipboardImageFromDib(c.dib);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, 2);
        EXPECT_EQ(image->height, 2);
        EXPECT_EQ(image->pixels, expected);
    }

    // 1 bit, 10 × 1: bits from the high end of each byte, black and white.
    const std::optional<ClipboardImage> mono =
        ClipboardImageFromDib(Packed(10, 1, 1, {0, 0, 0, 0, 255, 255, 255, 0}, {0xA5, 0x40, 0, 0}));
    ASSERT_TRUE(mono.has_value());
    const uint32_t k = 0xFF000000, w = 0xFFFFFFFF;
    EXPECT_EQ(mono->pixels, (std::vector<uint32_t>{w, k, w, k, k, w, k, w, k, w}));

    // A negative height: rows from the top.
    const std::optional<ClipboardImage> topDown = ClipboardImageFromDib(
        Packed(2, -2, 32, {}, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}));
    ASSERT_TRUE(topDown.has_value());
    EXPECT_EQ(topDown->pixels, expected);
}

TEST(ClipboardImageFromDib, RefusesWhatItCannotRead)
{
    const std::vector<uint8_t> rows(16, 0);
    EXPECT_FALSE(ClipboardImageFromDib(std::vector<uint8_t>(20, 0)).has_value()); // no header
    EXPECT_FALSE(ClipboardImageFromDib(Packed(2, 2, 16, {}, rows)).has_value());  // 16 bits
    EXPECT_FALSE(ClipboardImageFromDib(Packed(0, 2, 32, {}, rows)).has_value());  // no width
    EXPECT_FALSE(ClipboardImageFromDib(Packed(2, 0, 32, {}, rows)).has_value());  // no height
    EXPECT_FALSE(ClipboardImageFromDib(Packed(2, 3, 32, {}, rows)).has_value());  // rows short
    EXPECT_FALSE(ClipboardImageFromDib(Packed(2, 2, 8, {}, {0, 0, 0, 0, 0, 0, 0, 0})).has_value())
        << "no colour table";
    std::vector<uint8_t> compressed = Packed(2, 2, 32, {}, rows);
    compressed[16] = 1; // compression
    EXPECT_FALSE(ClipboardImageFromDib(compressed).has_value());
}
