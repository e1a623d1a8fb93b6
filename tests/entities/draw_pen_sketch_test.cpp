// Pen sketches: device widths, stroke styles by pen kind, the dot rule and
// the tinted texture.
#include <gtest/gtest.h>

#include "entities/pen_sketch.h"
#include "environment/option_values.h"
#include "support/draw_fixture.h"

namespace {

CKRVPenSketch Sketch(int32_t kind, float width, std::vector<std::vector<tagDVT2D>> strokes)
{
    CKRVPenSketch s;
    s.penKind = kind;
    s.penWidth = width;
    s.strokes = std::move(strokes);
    return s;
}

} // namespace

TEST_F(DrawTest, PenSketchWidthsAreDeviceUnitsAtLeastOne)
{
    // The device width is the pen width times the scale: 0.5 at scale 4 gives 2.
    CKRVPenSketch s = Sketch(0, 0.5f, {{{1, 1}, {5, 1}}});
    ctx.scaleX = ctx.scaleY = 4;
    s.Draw(ctx);
    EXPECT_EQ(s.deviceWidth, 2);
    ASSERT_EQ(Records(DcRecord::Kind::Stroke).size(), 1u);
    EXPECT_EQ(Records(DcRecord::Kind::Stroke)[0].stroke.width, 2.0f);
    // At this scale the product is 0.25, which is raised to the minimum of 1. Drawing the same
    // sketch again also shows that Draw recomputes deviceWidth instead of keeping the earlier 2.
    ctx.scaleX = ctx.scaleY = 0.5;
    s.Draw(ctx);
    EXPECT_EQ(s.deviceWidth, 1);
}

TEST_F(DrawTest, PenSketchStrokesByKind)
{
    Options().PenColorTable[3] = rgb(10, 20, 30);
    struct Case {
        int32_t kind;
        int32_t externalPen;
        // Of these cases, only kind 2 without an external pen is translucent; setting externalPen
        // makes the same kind opaque but leaves its bevel joins and square caps.
        uint8_t alpha;
        StrokeJoin join;
        StrokeCap cap;
        bool textured;
    } cases[] = {
        {0, 0, 255, StrokeJoin::Round, StrokeCap::Round, false},
        {7, 0, 255, StrokeJoin::Round, StrokeCap::Round, false},
        {2, 0, 0x6E, StrokeJoin::Bevel, StrokeCap::Square, false},
        {2, 1, 255, StrokeJoin::Bevel, StrokeCap::Square, false},
        {1, 0, 255, StrokeJoin::Round, StrokeCap::Round, true},
    };
    for (const auto& c : cases) {
        // The cases share one recording context, so without this the single-stroke count below
        // would fail from the second case on.
        dc.clear();
        ctx.externalPen = c.externalPen;
        CKRVPenSketch s = Sketch(c.kind, 1.0f, {{{1.2, 1.5}, {5, 1}, {9, -2.5}}, {}, {{3, 3}}});
        s.pen = 3;
        s.Draw(ctx);
        const auto strokes = Records(DcRecord::Kind::Stroke);
        ASSERT_EQ(strokes.size(), 1u) << c.kind; // the empty and one-point strokes draw nothing
        // Half away from zero: 1.5 → 2, −2.5 → −3.
        EXPECT_EQ(strokes[0].points, (std::vector<DcPoint>{{1, 2}, {5, 1}, {9, -3}}));
        const StrokeStyle& st = strokes[0].stroke;
        EXPECT_EQ(st.color, rgb(10, 20, 30));
        EXPECT_EQ(st.alpha, c.alpha) << c.kind;
        EXPECT_EQ(st.join, c.join);
        EXPECT_EQ(st.cap, c.cap);
        EXPECT_EQ(st.texture != nullptr, c.textured);
    }
}

TEST_F(DrawTest, PenSketchDotsAndGhosts)
{
    // Both points round to (4, 4), which would leave a stroke of no length, so the expected end
    // point is moved one unit on each axis to (5, 5).
    CKRVPenSketch s = Sketch(0, 1.0f, {{{4, 4}, {4.2, 4.1}}});
    s.Draw(ctx);
    ASSERT_EQ(Records(DcRecord::Kind::Stroke).size(), 1u);
    EXPECT_EQ(Records(DcRecord::Kind::Stroke)[0].points, (std::vector<DcPoint>{{4, 4}, {5, 5}}));
    dc.clear();
    // With the preview active, each segment is recorded as an ordinary line and no styled stroke
    // appears, even for kind 2.
    ctx.GhostDrawState.active = 1;
    CKRVPenSketch g = Sketch(2, 1.0f, {{{0, 0}, {10, 0}, {10, 10}}});
    g.Draw(ctx);
    EXPECT_TRUE(Records(DcRecord::Kind::Stroke).empty());
    EXPECT_EQ(Lines(), (std::vector<std::array<int32_t, 4>>{{0, 0, 10, 0}, {10, 0, 10, 10}}));
}

TEST(PenTexture, TintFollowsLuminance)
{
    const StrokeTexture& t = LoadPenTexture();
    ASSERT_EQ(t.width, 96);
    ASSERT_EQ(t.height, 96);
    const Color c = rgb(200, 100, 0);
    const auto dark = MakeTintedTextureBrush(false, c), plain = MakeTintedTextureBrush(true, c);
    // Samples the first pixel, one inside and the last, index 9215.
    for (size_t i : {size_t(0), size_t(4321), size_t(96 * 96 - 1)}) {
        const uint32_t g = t.pixels[i] & 0xFF; // grey: every channel alike
        // The weights add up to 1, so for a grey pixel this is g / 255.
        const double lum = (0.2126 * g + 0.7152 * g + 0.0722 * g) / 255.0;
        EXPECT_EQ(dark->pixels[i] >> 24, 0xA0u);
        // The dark brush scales the colour from black: luminance 0 gives 0, luminance 1 gives the
        // full 200.
        EXPECT_EQ(redOf(dark->pixels[i]), static_cast<int>(200 * lum));
        // The plain brush fades from white to the colour, and 155 is 255 − 100. Truncation comes
        // before the subtraction: g = 128 gives 77.8, cut to 77, so 178 rather than 177.
        EXPECT_EQ(greenOf(plain->pixels[i]), 255 - static_cast<int>(155 * lum));
        EXPECT_EQ(blueOf(plain->pixels[i]), 255 - static_cast<int>(255 * lum));
    }
}
