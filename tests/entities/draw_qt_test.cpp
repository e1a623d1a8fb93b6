// Entities rendered by the raster backend, checked for what they must show:
// the pixels of a line, a fill's coverage, a dash period, translucent
// strokes, and Japanese text.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>

#include "entities/draw/draw_context.h"
#include "entities/draw/draw_text.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/pen_sketch.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "platform/qt_raster_dc.h"
#include "support/hostile_entities.h"

// Fontconfig keeps its configuration until process exit by design.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

const Color white = rgb(255, 255, 255);
const Color red = rgb(255, 0, 0);

class RasterDrawTest : public ::testing::Test {
protected:
    RasterDrawTest() : dc(200, 100, white)
    {
        ResetOptionValues();
        view.clientRect = {0, 0, 200, 100};
        view.visibleSheet = {0, 0, 200, 100};
        ctx.view = &view;
        ctx.dc = &dc;
        ctx.page = {0, 0, 200, 100};
        ctx.vectorMode = 1;
        Options().PenColorTable[3] = red;
        ResetPenState(ctx, rgb(0, 0, 0));
    }
    ~RasterDrawTest() override { ResetOptionValues(); }

    int CountPixels(Color c, DcRect r) const
    {
        int n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                n += dc.pixel(x, y) == c;
        return n;
    }

    QtRasterDC dc;
    DrawView view;
    CKDrawContext ctx;

private:
};

} // namespace

TEST_F(RasterDrawTest, ALineCoversItsStartButNotItsEnd)
{
    CKRVLine l;
    l.pen = 3;
    l.start = {10, 10};
    l.end = {50, 10};
    l.Draw(ctx);
    // Width class 0 is 0.15 mm: at 1 unit per mm the cosmetic pen.
    EXPECT_EQ(CountPixels(red, {0, 0, 200, 100}), 40);
    EXPECT_EQ(dc.pixel(10, 10), red);
    EXPECT_EQ(dc.pixel(49, 10), red);
    EXPECT_EQ(dc.pixel(50, 10), white);
}

TEST_F(RasterDrawTest, ASolidFillCoversItsPolygonLessTheHole)
{
    CKRVFill f;
    f.pen = 3;
    for (DBox b : {DBox{20, 10, 120, 90}, DBox{50, 30, 70, 60}}) {
        auto s = std::make_unique<CKRVFillSub>();
        s->vertices = {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}};
        f.boundaries.push_back(std::move(s));
    }
    f.Draw(ctx);
    // Pixels whose integer point lies inside, left and top edges in:
    // 100 × 80 less the 20 × 30 hole.
    EXPECT_EQ(CountPixels(red, {0, 0, 200, 100}), 100 * 80 - 20 * 30);
    EXPECT_EQ(dc.pixel(20, 10), red);
    EXPECT_EQ(dc.pixel(119, 89), red);
    EXPECT_EQ(dc.pixel(120, 50), white);
    EXPECT_EQ(dc.pixel(55, 40), white);
    // The clip is gone: a later line draws outside the fill.
    EXPECT_FALSE(dc.clipRegion().has_value());
}

TEST_F(RasterDrawTest, DashesRepeatWithTheirPeriodOnTheSheet)
{
    ctx.scaleX = ctx.scaleY = 2; // dash 5·2 + 0.5, gap 2·2 + 0.5: period 15 units
    CKRVLine l;
    l.pen = 3;
    l.lineType = 1;
    l.start = {0, 10};
    l.end = {95, 10};
    l.Draw(ctx);
    std::vector<int32_t> starts;
    for (int32_t x = 0; x < 190; ++x)
        if (dc.pixel(x, 20) == red && (x == 0 || dc.pixel(x - 1, 20) != red))
            starts.push_back(x);
    ASSERT_GE(starts.size(), 10u);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], 15, 1) << i;
    // Dashes are 10 or 11 pixels long.
    int32_t run = 0;
    while (dc.pixel(starts[2] + run, 20) == red)
        ++run;
    EXPECT_NEAR(run, 10.5, 0.5);
}

TEST_F(RasterDrawTest, MarkerStrokesShowThroughEachOther)
{
    ctx.scaleX = ctx.scaleY = 1;
    CKRVPenSketch s;
    s.pen = 3;
    s.penKind = 2;
    s.penWidth = 6;
    s.strokes = {{{20, 50}, {180, 50}}, {{100, 10}, {100, 90}}};
    s.Draw(ctx);
    const Color once = dc.pixel(60, 50), twice = dc.pixel(100, 50);
    // Translucent red over white: red stays full, green and blue drop.
    EXPECT_EQ(redOf(once), 255);
    EXPECT_NEAR(greenOf(once), 255 - 0x6E, 2);
    EXPECT_LT(greenOf(twice), greenOf(once));
    // Kind 0 is opaque: a crossing looks like a single stroke.
    dc.fill(white);
    s.penKind = 0;
    s.Draw(ctx);
    EXPECT_EQ(dc.pixel(60, 50), red);
    EXPECT_EQ(dc.pixel(100, 50), red);
}

TEST_F(RasterDrawTest, JapaneseTextRenders)
{
    int argc = 1;
    char name[] = "test_entities_qt";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance())
        app = std::make_unique<QGuiApplication>(argc, argv);
    LogFont font;
    font.height = -24;
    font.charSet = 128;
    font.setFaceName(u"ＭＳ ゴシック");
    dc.setTextColor(red);
    EXPECT_EQ(DrawTextFitted(dc, u"図面", {10, 60}, {1, 0}, font, 24), 1);
    const int inked = CountPixels(red, {0, 0, 200, 100});
    EXPECT_GT(inked, 40);
    // Bottom-left aligned: the glyphs stand above the anchor, right of it.
    EXPECT_EQ(CountPixels(red, {0, 62, 200, 100}), 0);
    EXPECT_EQ(CountPixels(red, {0, 0, 9, 100}), 0);
}

TEST_F(RasterDrawTest, HostileEntitiesDrawAndFinish)
{
    // Every pen, and the selection and default entries, red on a white
    // page: whatever an entity draws, opaque, dashed with white gaps,
    // translucent or textured, is red mixed with white, each pixel
    // (255, g, g). Any other pixel is a colour no drawing asked for.
    for (int i = 0; i < kPenCount; ++i)
        Options().PenColorTable[static_cast<size_t>(i)] = red;
    Options().PenColorTable[kEntryBackground] = white;
    Options().PenColorTable[kEntrySelectionIndex] = 3;
    Options().PenColorTable[kEntryDefaultIndex] = 3;
    ResetPenState(ctx, red);
    dc.selectPen(Pen::solid(red));
    std::mt19937 rng(1128);
    int64_t inked = 0;
    for (int round = 0; round < 30; ++round) {
        ctx.scaleX = ctx.scaleY = round % 3 == 0 ? 1e6 : round % 3 == 1 ? 1.0 : 1e-6;
        for (auto& e : HostileEntities(rng)) {
            if (e->GetType() == kTypeText)
                continue; // glyphs need the application object
            dc.fill(white);
            EXPECT_EQ(e->Draw(ctx), 1);
            int strays = 0;
            for (int32_t y = 0; y < 100; ++y)
                for (int32_t x = 0; x < 200; ++x) {
                    const Color c = dc.pixel(x, y);
                    inked += c != white;
                    strays += redOf(c) != 255 || greenOf(c) != blueOf(c);
                }
            EXPECT_EQ(strays, 0) << "round " << round << ", type " << e->GetType();
        }
    }
    // The check above is not vacuous: some entities drew on the surface.
    EXPECT_GT(inked, 0);
}
