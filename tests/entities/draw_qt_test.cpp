// Entities rendered by the raster backend, checked for what they must show:
// the pixels of a line, a fill's coverage, a dash period, translucent
// strokes, and Japanese text.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "entities/arc.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/draw_text.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/pen_sketch.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "platform/math_constants.h"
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

// A white square of `size` pixels to draw on at `scale` pixels per mm,
// vectors as vectors, a black pen.
struct SquareCanvas {
    QtRasterDC dc;
    DrawView view;
    CKDrawContext ctx;

    SquareCanvas(int32_t size, double scale) : dc(size, size, rgb(255, 255, 255))
    {
        view.clientRect = {0, 0, size, size};
        view.visibleSheet = {0, 0, size / scale, size / scale};
        ctx.view = &view;
        ctx.dc = &dc;
        ctx.page = {0, 0, size, size};
        ctx.scaleX = ctx.scaleY = scale;
        ctx.vectorMode = 1;
        ResetPenState(ctx, rgb(0, 0, 0));
    }
};

// A circular arc drawn through the raster backend against the arc itself:
// every point of an arc two pixels long or more has ink near it, and no
// ink lies away from it. Either direction flag gives the same arc. The
// curve is cut from the integer square about the rounded centre and the
// pixels are its chords': "near" is within three pixels.
struct ArcAtZoom {
    double scale;        // pixels per mm
    tagDVT2D centre;     // mm
    double radius;       // mm
    double start, sweep; // degrees, counter-clockwise on the screen
};

static std::string arcDrawFault(const ArcAtZoom& a, int32_t flag)
{
    constexpr double kDeg = kPi / 180, kNear = 3.0;
    const double scale = a.scale, r = a.radius * scale;
    const double from = a.start * kDeg, sweep = a.sweep * kDeg;
    const tagDVT2D device = scale * a.centre;
    const auto onArc = [&](double t) {
        return tagDVT2D{a.centre.x + a.radius * std::cos(t), a.centre.y - a.radius * std::sin(t)};
    };
    const int32_t size = static_cast<int32_t>(std::max(device.x, device.y) + r) + 24;
    SquareCanvas canvas(size, scale);
    QtRasterDC& dc = canvas.dc;
    CKDrawContext& ctx = canvas.ctx;
    CKRVArc arc;
    arc.centre = a.centre;
    arc.radius = a.radius;
    arc.start = onArc(flag == 0 ? from : from + sweep);
    arc.end = onArc(flag == 0 ? from + sweep : from);
    arc.direction = flag;
    arc.Draw(ctx);
    const auto inked = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < size && y < size && dc.pixel(x, y) != 0xFFFFFF;
    };
    std::string fault;
    if (sweep * r >= 2) {
        const int samples = static_cast<int>(sweep * r * 2) + 2;
        int bare = 0;
        for (int k = 0; k <= samples; ++k) {
            const tagDVT2D p = scale * onArc(from + sweep * k / samples);
            bool near = false;
            for (int32_t y = int32_t(std::ceil(p.y - kNear)); y <= int32_t(std::floor(p.y + kNear));
                 ++y)
                for (int32_t x = int32_t(std::ceil(p.x - kNear));
                     x <= int32_t(std::floor(p.x + kNear)); ++x)
                    near = near || inked(x, y);
            bare += !near;
        }
        if (bare > 0)
            fault += std::to_string(bare) + " of " + std::to_string(samples + 1) +
                     " points without ink; ";
    }
    const tagDVT2D e0 = scale * onArc(from), e1 = scale * onArc(from + sweep);
    int strays = 0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            if (!inked(x, y))
                continue;
            const double dx = x - device.x, dy = y - device.y;
            double t = std::atan2(-dy, dx) - from;
            t -= 2 * kPi * std::floor(t / (2 * kPi));
            const double off = t <= sweep ? std::fabs(std::hypot(dx, dy) - r)
                                          : std::min(std::hypot(x - e0.x, y - e0.y),
                                                     std::hypot(x - e1.x, y - e1.y));
            strays += off > kNear;
        }
    if (strays > 0)
        fault += std::to_string(strays) + " pixels inked away from the arc";
    return fault;
}

// A bolt hole's arc of almost a whole turn and arcs of almost none, at a
// run of zoom steps.
TEST(RasterArcTest, ArcsNearAWholeTurnOrNoneShowWhatTheySweepAtEveryZoom)
{
    ResetOptionValues();
    Options().CurrentLineWidths.widths[0] = 0; // the one-pixel pen at every zoom
    struct Arc {
        double start, sweep;
    };
    std::vector<Arc> arcs = {{172.1, 357.6}, {172.1, 359.4}, {30.0, 359.9}, {301.3, 358.2},
                             {0.0, 357.0},   {172.1, 2.4},   {45.0, 180.0}};
    // Arcs of a pixel or less all round the circle: their rounded ends
    // fall on one point or side by side.
    for (double start = 0; start < 360; start += 23.9)
        for (double sweep : {0.1, 0.6, 1.3})
            arcs.push_back({start, sweep});
    std::vector<ArcAtZoom> cases;
    for (int step = 0; step <= 24; ++step) {
        const double scale = 0.5 * std::pow(1.2, step);
        // The centre off the pixel grid, as on a scan.
        const double middle = static_cast<int32_t>(4.5 * scale) + 12;
        for (const Arc& a : arcs)
            cases.push_back(
                {scale, {(middle + 0.37) / scale, (middle + 0.61) / scale}, 4.5, a.start, a.sweep});
    }
    // Arcs under a pixel whose rounded ends lie on one ray from the
    // rounded centre, which reads as a whole turn.
    cases.push_back({0.5 * std::pow(1.2, 11), {10.6028, 10.8213}, 4.5, 92.141, 0.65});
    cases.push_back({0.5, {11.0412, 11.0696}, 4.5, 153.65, 0.35});
    for (const ArcAtZoom& a : cases)
        for (int32_t flag : {0, 1})
            EXPECT_EQ(arcDrawFault(a, flag), "")
                << "arc from " << a.start << "° over " << a.sweep << "° at " << a.scale
                << " px/mm, centre " << a.centre.x << ", " << a.centre.y << ", flag " << flag;
    ResetOptionValues();
}

// Elliptic arcs likewise, of almost a whole turn and of almost none: every
// point of a long one has ink near it; a short one inks nothing away from
// its ends, however its ends round.
TEST(RasterArcTest, EllipticArcsNearAWholeTurnOrNoneShowWhatTheySweepAtEveryZoom)
{
    constexpr double kDeg = kPi / 180, kNear = 3.0;
    constexpr double kA = 6.0, kB = 3.5, kTurn = 0.4; // mm, mm, radians
    ResetOptionValues();
    Options().CurrentLineWidths.widths[0] = 0;
    struct Arc {
        double start, sweep; // degrees of the parameter, counter-clockwise on the screen
    };
    std::vector<Arc> arcs = {{172.1, 357.6}, {30.0, 359.6}, {301.3, 358.2}, {80.0, 180.0}};
    for (double start = 0; start < 360; start += 23.9)
        for (double sweep : {0.1, 0.6})
            arcs.push_back({start, sweep});
    for (int step = 0; step <= 24; ++step) {
        const double scale = 0.5 * std::pow(1.2, step);
        const double middle = static_cast<int32_t>(kA * scale) + 12;
        const tagDVT2D centre{(middle + 0.37) / scale, (middle + 0.61) / scale};
        const int32_t size = static_cast<int32_t>(2 * middle) + 2;
        // Counter-clockwise on the screen (y down) as the parameter grows.
        const auto onArc = [&](double t) {
            const double x = kA * std::cos(t), y = kB * std::sin(t);
            return tagDVT2D{centre.x + x * std::cos(kTurn) - y * std::sin(kTurn),
                            centre.y - x * std::sin(kTurn) - y * std::cos(kTurn)};
        };
        for (const Arc& a : arcs)
            for (int32_t flag : {0, 1}) {
                const double from = a.start * kDeg, sweep = a.sweep * kDeg;
                SquareCanvas canvas(size, scale);
                QtRasterDC& dc = canvas.dc;
                CKDrawContext& ctx = canvas.ctx;
                CKRVEarc arc;
                arc.centre = centre;
                arc.a = kA;
                arc.b = kB;
                arc.rot = -kTurn;
                arc.start = onArc(flag == 0 ? from : from + sweep);
                arc.end = onArc(flag == 0 ? from + sweep : from);
                arc.direction = flag;
                arc.Draw(ctx);
                const auto inked = [&](int32_t x, int32_t y) {
                    return x >= 0 && y >= 0 && x < size && y < size && dc.pixel(x, y) != 0xFFFFFF;
                };
                const std::string where = "arc from " + std::to_string(a.start) + " over " +
                                          std::to_string(a.sweep) + " at " + std::to_string(scale) +
                                          " px/mm, flag " + std::to_string(flag);
                const int samples = 4 * static_cast<int>(sweep * kA * scale) + 2;
                double length = 0;
                for (int k = 1; k <= samples; ++k) {
                    const tagDVT2D p = onArc(from + sweep * k / samples),
                                   q = onArc(from + sweep * (k - 1) / samples);
                    length += scale * std::hypot(p.x - q.x, p.y - q.y);
                }
                if (length >= 2) {
                    int bare = 0;
                    for (int k = 0; k <= samples; ++k) {
                        const tagDVT2D p = scale * onArc(from + sweep * k / samples);
                        bool near = false;
                        for (int32_t y = int32_t(std::ceil(p.y - kNear));
                             y <= int32_t(std::floor(p.y + kNear)); ++y)
                            for (int32_t x = int32_t(std::ceil(p.x - kNear));
                                 x <= int32_t(std::floor(p.x + kNear)); ++x)
                                near = near || inked(x, y);
                        bare += !near;
                    }
                    EXPECT_EQ(bare, 0)
                        << where << ": " << bare << " of " << samples + 1 << " points without ink";
                } else {
                    const tagDVT2D e0 = scale * onArc(from), e1 = scale * onArc(from + sweep);
                    int strays = 0;
                    for (int32_t y = 0; y < size; ++y)
                        for (int32_t x = 0; x < size; ++x)
                            strays += inked(x, y) && std::hypot(x - e0.x, y - e0.y) > kNear &&
                                      std::hypot(x - e1.x, y - e1.y) > kNear;
                    EXPECT_EQ(strays, 0) << where << ": pixels inked away from the arc";
                }
            }
    }
    ResetOptionValues();
}
