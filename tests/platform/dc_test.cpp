#include "platform/dc.h"
#include "platform/dib.h"
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <utility>

namespace {

using Kind = DcRecord::Kind;

// Window (100, 50) ext (300, -200) onto viewport (10, 400) ext (90, 120):
// x = 10 + floor((lx - 100) * 0.3 + 1/2), y = 400 + floor((ly - 50) * -0.6 + 1/2).
void setSkewedMapping(DeviceContext& dc)
{
    dc.setMapMode(MapMode::Anisotropic);
    dc.setWindowOrg(100, 50);
    ASSERT_TRUE(dc.setWindowExt(300, -200));
    dc.setViewportOrg(10, 400);
    ASSERT_TRUE(dc.setViewportExt(90, 120));
}

TEST(DeviceContextMapping, AnisotropicPointsRoundHalfUpExactly)
{
    RecordingDC dc;
    setSkewedMapping(dc);
    struct Case {
        DcPoint logical, device;
    };
    const Case cases[] = {
        {{100, 50}, {10, 400}}, {{105, 55}, {12, 397}}, // x: 1.5 -> 2;  y: -3 -> -3
        {{95, 45}, {9, 403}},   // x: -1.5 -> -1 (half up, not away from zero); y: 3
        {{110, 51}, {13, 399}}, // x: 3;  y: -0.6 -> -1
        {{101, 49}, {10, 401}}, // x: 0.3 -> 0;  y: 0.6 -> 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dc.logicalToDevice(c.logical), c.device) << c.logical.x << "," << c.logical.y;
    }
    // Back: lx = 100 + floor((dx - 10) * 300 / 90 + 1/2): dx 13 -> 110, dy 397 -> 55.
    EXPECT_EQ(dc.deviceToLogical({13, 397}), (DcPoint{110, 55}));
    EXPECT_EQ(dc.deviceToLogical({12, 399}), (DcPoint{107, 52})); // 6.67 -> 7; 1.67 -> 2
}

TEST(DeviceContextMapping, PrimitivesAreRecordedInDevicePoints)
{
    RecordingDC dc;
    setSkewedMapping(dc);
    dc.selectPen(Pen{PenStyle::Dash, 0, rgb(1, 2, 3)});
    dc.setRop2(Rop2::NotXorPen);
    dc.moveTo(100, 50);
    dc.lineTo(105, 55);
    const DcPoint poly[] = {{105, 55}, {95, 45}, {110, 51}};
    dc.polyline(poly);
    dc.rectangle(95, 45, 105, 55);
    dc.arc(95, 45, 105, 55, 110, 51, 101, 49);

    const auto& r = dc.records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].kind, Kind::Line);
    EXPECT_EQ(r[0].points, (std::vector<DcPoint>{{10, 400}, {12, 397}}));
    EXPECT_EQ(r[0].rop2, Rop2::NotXorPen);
    EXPECT_EQ(r[0].pen, (Pen{PenStyle::Dash, 0, rgb(1, 2, 3)}));
    EXPECT_EQ(r[1].kind, Kind::Polyline);
    EXPECT_EQ(r[1].points, (std::vector<DcPoint>{{12, 397}, {9, 403}, {13, 399}}));
    // Corners (9, 403) and (12, 397), normalised.
    EXPECT_EQ(r[2].kind, Kind::Rectangle);
    EXPECT_EQ(r[2].points, (std::vector<DcPoint>{{9, 397}, {12, 403}}));
    EXPECT_EQ(r[3].kind, Kind::Arc);
    EXPECT_EQ(r[3].points, (std::vector<DcPoint>{{9, 397}, {12, 403}, {13, 399}, {10, 401}}));
    EXPECT_EQ(dc.currentPosition(), (DcPoint{105, 55}));
}

TEST(DeviceContextMapping, TextModeIgnoresExtentsButMovesOrigins)
{
    RecordingDC dc;
    EXPECT_FALSE(dc.setWindowExt(10, 10));
    dc.setWindowOrg(5, 7);
    dc.setViewportOrg(100, 200);
    EXPECT_EQ(dc.logicalToDevice({10, 10}), (DcPoint{105, 203}));
    // Switching to text resets extents set in anisotropic mode.
    setSkewedMapping(dc);
    dc.setMapMode(MapMode::Text);
    EXPECT_EQ(dc.windowExt(), (DcSize{1, 1}));
    EXPECT_EQ(dc.viewportExt(), (DcSize{1, 1}));
    dc.setMapMode(MapMode::Anisotropic);
    EXPECT_FALSE(dc.setViewportExt(0, 5)); // a zero extent would divide by zero
}

TEST(DeviceContextMapping, EqualAndMirroredExtentsShiftByTheOriginsAndKeepPenWidths)
{
    RecordingDC dc;
    dc.setMapMode(MapMode::Anisotropic);
    dc.setWindowOrg(-5, 3);
    dc.setViewportOrg(100, -20);
    ASSERT_TRUE(dc.setWindowExt(7, 3));
    ASSERT_TRUE(dc.setViewportExt(7, -3)); // y mirrored: y = -20 - (ly - 3)
    struct Case {
        DcPoint logical, device;
    };
    const Case cases[] = {
        {{10, 10}, {115, -27}},
        {{-5, 3}, {100, -20}},
        {{-6, 2}, {99, -19}},
        {{INT32_MAX, 0}, {INT32_MAX, -17}}, // beyond the device range: clamped
        {{INT32_MIN, INT32_MIN}, {INT32_MIN + 105, INT32_MAX - 16}},
        {{INT32_MAX - 200, INT32_MAX}, {INT32_MAX - 95, INT32_MIN}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dc.logicalToDevice(c.logical), c.device) << c.logical.x << "," << c.logical.y;
    EXPECT_EQ(dc.deviceToLogical({115, -27}), (DcPoint{10, 10}));
    // Equal on both axes: x = 100 + (lx + 5), y = -20 + (ly - 3).
    ASSERT_TRUE(dc.setViewportExt(7, 3));
    const Case shifted[] = {
        {{10, 10}, {115, -13}},
        {{-5, 3}, {100, -20}},
        {{INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MIN}},
        {{INT32_MIN, INT32_MAX}, {INT32_MIN + 105, INT32_MAX - 23}},
    };
    for (const Case& c : shifted)
        EXPECT_EQ(dc.logicalToDevice(c.logical), c.device) << c.logical.x << "," << c.logical.y;
    dc.moveTo(-6, 4);
    dc.lineTo(0, 0);
    EXPECT_EQ(dc.records().back().points, (std::vector<DcPoint>{{99, -19}, {105, -23}}));
    for (const int32_t viewportX : {7, -7}) { // equal, then mirrored in x
        ASSERT_TRUE(dc.setViewportExt(viewportX, -3));
        for (const int32_t width : {0, 1, 2, 9, 1000}) {
            dc.selectPen(Pen::solid(0, width));
            dc.moveTo(0, 0);
            dc.lineTo(4, 4);
            EXPECT_EQ(dc.records().back().pen.width, width) << viewportX << " " << width;
        }
    }
    // The most negative extent has no opposite among 32-bit values:
    // 2 x 2^31 / 7 = 613,566,756.57 rounds up.
    ASSERT_TRUE(dc.setViewportExt(INT32_MIN, -3));
    dc.selectPen(Pen::solid(0, 2));
    dc.moveTo(0, 0);
    dc.lineTo(4, 4);
    EXPECT_EQ(dc.records().back().pen.width, 613566757);
}

TEST(DeviceContextMapping, PenWidthZeroStaysCosmeticWhileWidePensScale)
{
    RecordingDC dc;
    setSkewedMapping(dc);
    struct Case {
        int32_t logical, device;
    };
    // 0.3 device units per logical unit in x.
    const Case cases[] = {
        {0, 0}, {1, 1} /* 0.3 rounds to 0, drawn 1 wide */, {5, 2} /* 1.5 */, {10, 3}, {20, 6}};
    for (const Case& c : cases) {
        dc.selectPen(Pen::solid(0, c.logical));
        dc.moveTo(100, 50);
        dc.lineTo(110, 50);
        EXPECT_EQ(dc.records().back().pen.width, c.device) << c.logical;
    }
}

TEST(DeviceContextText, FontAndExtentFollowTheMapping)
{
    RecordingDC dc;
    setSkewedMapping(dc);
    LogFont f;
    f.height = -20;
    f.escapement = 450;
    f.setFaceName(u"ＭＳ ゴシック");
    dc.selectFont(f);
    dc.setTextAlign(TextAlign::Bottom | TextAlign::Left);
    dc.setBkMode(BkMode::Transparent);
    dc.setTextColor(rgb(255, 0, 0));
    dc.textOut(105, 55, u"AB");
    const DcRecord& r = dc.records().back();
    EXPECT_EQ(r.kind, Kind::Text);
    EXPECT_EQ(r.points, (std::vector<DcPoint>{{12, 397}}));
    EXPECT_EQ(r.text, u"AB");
    EXPECT_EQ(r.font.height, -12); // 20 * 0.6
    EXPECT_EQ(r.font.escapement, 450);
    EXPECT_EQ(r.font.face(), u"ＭＳ ゴシック");
    EXPECT_EQ(r.textAlign, TextAlign::Bottom);
    EXPECT_EQ(r.bkMode, BkMode::Transparent);
    EXPECT_EQ(r.textColor, rgb(255, 0, 0));
    // Model: em 12, characters 6 wide: 12 device units = 40 logical; height 12 = 20.
    EXPECT_EQ(dc.textExtent(u"AB"), (DcSize{40, 20}));
}

TEST(ModelFontMetrics, WidthsHeightsAndFullWidthCharacters)
{
    LogFont f;
    f.height = -20;
    const ModelFontMetrics& m = modelFontMetrics();
    const TextMetrics t = m.metrics(f);
    EXPECT_EQ(t.height, 20);
    EXPECT_EQ(t.ascent, 16);
    EXPECT_EQ(t.descent, 4);
    // "A", "漢", U+20B9F (a surrogate pair, one character), "□".
    const std::u16string text = u"A漢\U00020B9F□";
    EXPECT_EQ(m.charWidths(f, text), (std::vector<int32_t>{10, 20, 20, 20}));
    EXPECT_EQ(m.textWidth(f, text), 70);
    f.width = 7; // an explicit width is the half-width advance
    EXPECT_EQ(m.charWidths(f, u"a字"), (std::vector<int32_t>{7, 14}));
    f.height = 13; // positive: cell height; ascent round(10.4)
    EXPECT_EQ(m.metrics(f).ascent, 10);
    EXPECT_EQ(m.metrics(f).height, 13);
}

TEST(DeviceContextClip, RectanglesIntersectAndBoxComesBackLogical)
{
    RecordingDC dc(DeviceCaps::forPixels(200, 100));
    DcRect box;
    EXPECT_EQ(dc.clipBox(box), ClipKind::Simple);
    EXPECT_EQ(box, (DcRect{0, 0, 200, 100}));
    dc.setViewportOrg(10, 20);
    EXPECT_EQ(dc.intersectClipRect(0, 0, 50, 40), ClipKind::Simple); // device (10, 20, 60, 60)
    EXPECT_EQ(dc.intersectClipRect(30, -100, 500, 30),
              ClipKind::Simple); // device (40, -80, 510, 50)
    EXPECT_EQ(dc.clipBox(box), ClipKind::Simple);
    EXPECT_EQ(box, (DcRect{30, 0, 50, 30}));
    dc.moveTo(0, 0);
    dc.lineTo(1, 1);
    EXPECT_EQ(dc.records().back().clipBox, (DcRect{40, 20, 60, 50}));
    EXPECT_TRUE(dc.deviceClipContains(40, 20));
    EXPECT_FALSE(dc.deviceClipContains(60, 20));
    EXPECT_EQ(dc.intersectClipRect(100, 100, 120, 120), ClipKind::Null);
    EXPECT_EQ(dc.selectClipRegion(nullptr), ClipKind::Simple);
    EXPECT_TRUE(dc.deviceClipContains(199, 99));
}

// The device pen and the clip box are kept between calls: after every
// change of state a context that has answered before answers as a fresh
// one that replays the changes and is asked only then.
TEST(DeviceContextClip, KeptClipBoxAndDevicePenFollowEveryChange)
{
    using Step = std::function<void(DeviceContext&)>;
    const Region triangle =
        Region::polygon(std::vector<DcPoint>{{5, 5}, {150, 20}, {40, 90}}, PolyFillMode::Alternate);
    const std::vector<std::pair<const char*, Step>> steps = {
        {"wide pen", [](DeviceContext& dc) { dc.selectPen(Pen::solid(1, 7)); }},
        {"anisotropic", [](DeviceContext& dc) { dc.setMapMode(MapMode::Anisotropic); }},
        {"window extent", [](DeviceContext& dc) { dc.setWindowExt(300, -200); }},
        {"viewport extent", [](DeviceContext& dc) { dc.setViewportExt(90, 120); }},
        {"window origin", [](DeviceContext& dc) { dc.setWindowOrg(100, 50); }},
        {"viewport origin", [](DeviceContext& dc) { dc.setViewportOrg(10, 40); }},
        {"save", [](DeviceContext& dc) { dc.saveState(); }},
        {"clip rectangle", [](DeviceContext& dc) { dc.intersectClipRect(120, 10, 400, -90); }},
        {"pen", [](DeviceContext& dc) { dc.selectPen(Pen::solid(2, 31)); }},
        {"narrower clip", [](DeviceContext& dc) { dc.intersectClipRect(150, 0, 250, -60); }},
        {"region", [&](DeviceContext& dc) { dc.selectClipRegion(&triangle); }},
        {"restore", [](DeviceContext& dc) { dc.restoreState(-1); }},
        {"text mode", [](DeviceContext& dc) { dc.setMapMode(MapMode::Text); }},
        {"clip after text mode", [](DeviceContext& dc) { dc.intersectClipRect(3, 4, 50, 60); }},
        {"no clip", [](DeviceContext& dc) { dc.selectClipRegion(nullptr); }},
    };
    RecordingDC kept(DeviceCaps::forPixels(200, 100));
    for (size_t n = 0; n < steps.size(); ++n) {
        steps[n].second(kept);
        DcRect keptBox, freshBox;
        const ClipKind keptKind = kept.clipBox(keptBox);
        const Pen keptPen = kept.devicePen();
        RecordingDC fresh(DeviceCaps::forPixels(200, 100));
        for (size_t i = 0; i <= n; ++i)
            steps[i].second(fresh);
        EXPECT_EQ(keptKind, fresh.clipBox(freshBox)) << "after " << steps[n].first;
        EXPECT_EQ(keptBox, freshBox) << "after " << steps[n].first;
        EXPECT_EQ(keptPen, fresh.devicePen()) << "after " << steps[n].first;
        // Lines drawn now are drawn with the pen of now.
        kept.moveTo(1, 1);
        kept.lineTo(9, 9);
        EXPECT_EQ(kept.records().back().pen, fresh.devicePen()) << "after " << steps[n].first;
    }
}

// A chain draws what a moveTo and a lineTo per point would, through any
// mapping, and leaves the position at its last point.
TEST(DeviceContextMapping, LineChainsDrawWhatTheirLineToCallsDraw)
{
    const std::vector<std::vector<DcPoint>> chains = {
        {{0, 0}, {10, 0}, {10, 10}, {0, 0}},
        {{5, 5}, {5, 5}, {7, 9}},          // a repeated point
        {{-4000, 20}, {3, 3}, {9000, -7}}, // far outside
        {{100, 50}, {101, 50}},
    };
    for (const bool skewed : {false, true})
        for (const auto& chain : chains) {
            RecordingDC a(DeviceCaps::forPixels(200, 100)), b(DeviceCaps::forPixels(200, 100));
            if (skewed) {
                setSkewedMapping(a);
                setSkewedMapping(b);
            }
            EXPECT_TRUE(a.lineChain(chain));
            b.moveTo(chain[0].x, chain[0].y);
            for (size_t i = 1; i < chain.size(); ++i)
                b.lineTo(chain[i].x, chain[i].y);
            ASSERT_EQ(a.records().size(), b.records().size());
            for (size_t i = 0; i < a.records().size(); ++i)
                EXPECT_EQ(a.records()[i].points, b.records()[i].points);
            EXPECT_EQ(a.currentPosition(), chain.back());
        }
    RecordingDC dc;
    const DcPoint one[] = {{3, 4}};
    EXPECT_FALSE(dc.lineChain(one));
    EXPECT_TRUE(dc.records().empty());
}

// A row's runs in one call reach the device as the lines of their own
// moveTo and lineTo calls, mapped point by point, with the same pen and mix
// mode; the position ends where the last lineTo leaves it.
TEST(DeviceContextMapping, RowRunsDrawWhatTheirLineToCallsDraw)
{
    const std::vector<std::vector<DcRun>> rows = {
        {{0, 10}},
        {{0, 10}, {10, 12}, {12, 13}}, // touching
        {{20, 5}, {7, 7}},             // reversed, empty
        {{-4000, 3}, {9000, 9100}},    // far outside
    };
    for (const bool skewed : {false, true})
        for (const int32_t y : {0, 33, -7})
            for (const auto& runs : rows) {
                RecordingDC a(DeviceCaps::forPixels(200, 100)), b(DeviceCaps::forPixels(200, 100));
                for (RecordingDC* dc : {&a, &b}) {
                    if (skewed)
                        setSkewedMapping(*dc);
                    dc->selectPen(Pen::solid(rgb(4, 5, 6), 1));
                    dc->setRop2(Rop2::XorPen);
                }
                EXPECT_TRUE(a.rowRuns(y, runs));
                for (const DcRun& r : runs) {
                    b.moveTo(r.from, y);
                    b.lineTo(r.to, y);
                }
                ASSERT_EQ(a.records().size(), b.records().size());
                for (size_t i = 0; i < a.records().size(); ++i) {
                    EXPECT_EQ(a.records()[i].kind, Kind::Line);
                    EXPECT_EQ(a.records()[i].points, b.records()[i].points);
                    EXPECT_EQ(a.records()[i].pen, b.records()[i].pen);
                    EXPECT_EQ(a.records()[i].rop2, Rop2::XorPen);
                }
                EXPECT_EQ(a.currentPosition(), b.currentPosition());
            }
    RecordingDC dc;
    EXPECT_FALSE(dc.rowRuns(3, {}));
    EXPECT_TRUE(dc.records().empty());
}

TEST(Region, PolygonsFollowTheTopLeftRuleAndCombineByExclusiveOr)
{
    // A triangle (0,0), (8,0), (0,8): covers (x, y) with x >= 0, y >= 0, x + y < 8.
    const DcPoint tri[] = {{0, 0}, {8, 0}, {0, 8}};
    const Region t = Region::polygon(tri, PolyFillMode::Alternate);
    for (int y = -2; y < 10; ++y)
        for (int x = -2; x < 10; ++x)
            EXPECT_EQ(t.contains(x, y), x >= 0 && y >= 0 && x + y < 8) << x << "," << y;

    // Nested rectangles combined by exclusive or leave a hole.
    Region r = Region::rectangle({0, 0, 10, 10});
    r.combineXor(Region::rectangle({3, 3, 6, 6}));
    for (int y = -1; y < 11; ++y)
        for (int x = -1; x < 11; ++x) {
            const bool outer = x >= 0 && x < 10 && y >= 0 && y < 10;
            const bool inner = x >= 3 && x < 6 && y >= 3 && y < 6;
            EXPECT_EQ(r.contains(x, y), outer && !inner) << x << "," << y;
        }
    EXPECT_EQ(r.bounds(), (DcRect{0, 0, 10, 10}));

    // A self-overlapping star: the centre is out under alternate, in under winding.
    const DcPoint star[] = {{0, 20}, {40, 20}, {5, 45}, {20, 0}, {35, 45}};
    EXPECT_FALSE(Region::polygon(star, PolyFillMode::Alternate).contains(20, 25));
    EXPECT_TRUE(Region::polygon(star, PolyFillMode::Winding).contains(20, 25));
    EXPECT_TRUE(Region::polygon(star, PolyFillMode::Alternate).contains(20, 8));
}

TEST(DeviceContextClip, SelectedPolygonRegionIsComplexAndReplacesRectangles)
{
    RecordingDC dc(DeviceCaps::forPixels(100, 100));
    dc.intersectClipRect(0, 0, 10, 10);
    const DcPoint tri[] = {{20, 20}, {60, 20}, {20, 50}};
    const Region region = Region::polygon(tri, PolyFillMode::Alternate);
    EXPECT_EQ(dc.selectClipRegion(&region), ClipKind::Complex);
    DcRect box;
    dc.clipBox(box);
    EXPECT_EQ(box, (DcRect{20, 20, 60, 50}));
    EXPECT_TRUE(dc.deviceClipContains(21, 21));
    EXPECT_FALSE(dc.deviceClipContains(5, 5));
    EXPECT_FALSE(dc.deviceClipContains(58, 48));
}

TEST(DeviceContextState, SaveAndRestoreBringBackEverything)
{
    RecordingDC dc;
    dc.selectPen(Pen::solid(rgb(9, 9, 9), 4));
    const int level = dc.saveState();
    EXPECT_EQ(level, 1);
    dc.selectPen(Pen::null());
    dc.setRop2(Rop2::XorPen);
    dc.setMapMode(MapMode::Anisotropic);
    dc.setViewportExt(2, 2);
    dc.intersectClipRect(0, 0, 5, 5);
    EXPECT_EQ(dc.saveState(), 2);
    dc.selectBrush(Brush::null());
    EXPECT_TRUE(dc.restoreState(-1));
    EXPECT_EQ(dc.brush(), Brush::white());
    EXPECT_EQ(dc.rop2(), Rop2::XorPen);
    EXPECT_TRUE(dc.restoreState(level));
    EXPECT_EQ(dc.pen(), Pen::solid(rgb(9, 9, 9), 4));
    EXPECT_EQ(dc.rop2(), Rop2::CopyPen);
    EXPECT_EQ(dc.mapMode(), MapMode::Text);
    EXPECT_FALSE(dc.clipRect().has_value());
    EXPECT_FALSE(dc.restoreState(1)); // nothing left
    EXPECT_FALSE(dc.restoreState(-1));
}

TEST(DeviceContextState, SelectReturnsTheReplacedObject)
{
    RecordingDC dc;
    EXPECT_EQ(dc.selectPen(Pen::null()), Pen::black());
    EXPECT_EQ(dc.selectBrush(Brush::null()), Brush::white());
    EXPECT_EQ(dc.selectFont(LogFont::systemFixed()), LogFont::system());
    EXPECT_EQ(dc.selectFont(LogFont{}), LogFont::systemFixed());
    EXPECT_EQ(dc.setRop2(Rop2::NotXorPen), Rop2::CopyPen);
    EXPECT_EQ(dc.setRop2(static_cast<Rop2>(0)), Rop2::NotXorPen); // not a mode: unchanged
    EXPECT_EQ(dc.rop2(), Rop2::NotXorPen);
}

TEST(RasterOperations, MixModesMatchTheirNames)
{
    using F = std::function<uint32_t(uint32_t, uint32_t)>;
    const std::pair<Rop2, F> table[] = {
        {Rop2::Black, [](uint32_t, uint32_t) { return 0u; }},
        {Rop2::NotMergePen, [](uint32_t p, uint32_t d) { return ~(p | d); }},
        {Rop2::MaskNotPen, [](uint32_t p, uint32_t d) { return d & ~p; }},
        {Rop2::NotCopyPen, [](uint32_t p, uint32_t) { return ~p; }},
        {Rop2::MaskPenNot, [](uint32_t p, uint32_t d) { return p & ~d; }},
        {Rop2::Not, [](uint32_t, uint32_t d) { return ~d; }},
        {Rop2::XorPen, [](uint32_t p, uint32_t d) { return p ^ d; }},
        {Rop2::NotMaskPen, [](uint32_t p, uint32_t d) { return ~(p & d); }},
        {Rop2::MaskPen, [](uint32_t p, uint32_t d) { return p & d; }},
        {Rop2::NotXorPen, [](uint32_t p, uint32_t d) { return ~(p ^ d); }},
        {Rop2::Nop, [](uint32_t, uint32_t d) { return d; }},
        {Rop2::MergeNotPen, [](uint32_t p, uint32_t d) { return d | ~p; }},
        {Rop2::CopyPen, [](uint32_t p, uint32_t) { return p; }},
        {Rop2::MergePenNot, [](uint32_t p, uint32_t d) { return p | ~d; }},
        {Rop2::MergePen, [](uint32_t p, uint32_t d) { return p | d; }},
        {Rop2::White, [](uint32_t, uint32_t) { return ~0u; }},
    };
    std::mt19937 rng(7);
    for (const auto& [rop, f] : table)
        for (int i = 0; i < 50; ++i) {
            const uint32_t p = rng() & 0xFFFFFF, d = rng() & 0xFFFFFF;
            EXPECT_EQ(applyRop2(rop, p, d) & 0xFFFFFF, f(p, d) & 0xFFFFFF) << static_cast<int>(rop);
        }
}

TEST(RasterOperations, BlockOperationsMatchTheirNames)
{
    using F = std::function<uint32_t(uint32_t, uint32_t, uint32_t)>;
    const std::tuple<RasterOp, F, bool, bool> table[] = {
        {RasterOp::SrcCopy, [](uint32_t, uint32_t s, uint32_t) { return s; }, true, false},
        {RasterOp::SrcPaint, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }, true, false},
        {RasterOp::SrcAnd, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }, true, false},
        {RasterOp::SrcInvert, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }, true, false},
        {RasterOp::DstInvert, [](uint32_t, uint32_t, uint32_t d) { return ~d; }, false, false},
        {RasterOp::PatCopy, [](uint32_t p, uint32_t, uint32_t) { return p; }, false, true},
        {RasterOp::PatInvert, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }, false, true},
        {RasterOp::Blackness, [](uint32_t, uint32_t, uint32_t) { return 0u; }, false, false},
        {RasterOp::Whiteness, [](uint32_t, uint32_t, uint32_t) { return ~0u; }, false, false},
    };
    std::mt19937 rng(11);
    for (const auto& [rop, f, usesSource, usesPattern] : table) {
        EXPECT_EQ(rasterOpUsesSource(rop), usesSource);
        EXPECT_EQ(rasterOpUsesPattern(rop), usesPattern);
        for (int i = 0; i < 50; ++i) {
            const uint32_t p = rng() & 0xFFFFFF, s = rng() & 0xFFFFFF, d = rng() & 0xFFFFFF;
            EXPECT_EQ(applyRasterOp(rop, p, s, d) & 0xFFFFFF, f(p, s, d) & 0xFFFFFF);
        }
    }
}

TEST(DeviceContextBlt, SourceOperationsNeedASourceMappedByItsOwnMapping)
{
    RecordingDC dst;
    RecordingDC src;
    src.setViewportOrg(-5, 7);
    EXPECT_FALSE(dst.patBlt(0, 0, 10, 10, RasterOp::SrcCopy));
    EXPECT_FALSE(dst.bitBlt(0, 0, 10, 10, nullptr, 0, 0, RasterOp::SrcAnd));
    EXPECT_TRUE(dst.bitBlt(3, 4, 10, 10, &src, 20, 30, RasterOp::SrcCopy));
    EXPECT_TRUE(dst.patBlt(5, 5, -2, 3, RasterOp::PatInvert)); // negative sizes are normalised
    const auto& r = dst.records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].points, (std::vector<DcPoint>{{3, 4}, {13, 14}}));
    EXPECT_TRUE(r[0].hasSource);
    EXPECT_EQ(r[0].sourcePoint, (DcPoint{15, 37}));
    EXPECT_EQ(r[1].points, (std::vector<DcPoint>{{3, 5}, {5, 8}}));
    EXPECT_FALSE(r[1].hasSource);
    EXPECT_EQ(r[1].rasterOp, RasterOp::PatInvert);
}

TEST(DeviceContextCaps, SizesFollowPixelsAndResolution)
{
    RecordingDC dc(
        DeviceCaps::forPixels(4960, 7016, 600, Technology::RasterPrinter)); // A4 at 600 dpi
    EXPECT_EQ(dc.deviceCaps(DeviceCap::HorzSize), 210);
    EXPECT_EQ(dc.deviceCaps(DeviceCap::VertSize), 297);
    EXPECT_EQ(dc.deviceCaps(DeviceCap::LogPixelsY), 600);
    EXPECT_EQ(dc.deviceCaps(DeviceCap::Technology), Technology::RasterPrinter);
    auto mem = dc.createCompatible(64, 32);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(mem->deviceCaps(DeviceCap::HorzRes), 64);
    EXPECT_EQ(mem->deviceCaps(DeviceCap::VertRes), 32);
    EXPECT_EQ(dc.createCompatible(0, 5), nullptr);
}

TEST(ScreenContext, MeasuresWithTheScreenMetricsInForce)
{
    struct Wide : ModelFontMetrics {
        std::vector<int32_t> charWidths(const LogFont&, std::u16string_view text) const override
        {
            return std::vector<int32_t>(text.size(), 7);
        }
        int32_t textWidth(const LogFont& f, std::u16string_view text) const override
        {
            return FontMetricsProvider::textWidth(f, text);
        }
    };
    LogFont f;
    f.height = -10;
    auto screen = createScreenContext();
    screen->selectFont(f);
    EXPECT_EQ(screen->textExtent(u"abc"), (DcSize{15, 10}));
    EXPECT_EQ(screen->deviceCaps(DeviceCap::LogPixelsX), 96);

    static const Wide wide;
    setScreenDevice(DeviceCaps::forPixels(1920, 1080, 144), wide);
    auto hiDpi = createScreenContext();
    hiDpi->selectFont(f);
    EXPECT_EQ(hiDpi->textExtent(u"abc"), (DcSize{21, 10}));
    EXPECT_EQ(hiDpi->deviceCaps(DeviceCap::LogPixelsX), 144);
    setScreenDevice(DeviceCaps{}, modelFontMetrics());
}

} // namespace

TEST(DeviceContextStrokes, AreRecordedInDevicePointsWithTheirStyle)
{
    RecordingDC dc;
    setSkewedMapping(dc);
    const DcPoint one[] = {{100, 50}};
    EXPECT_FALSE(dc.strokePolyline(one, StrokeStyle{}));
    auto texture = std::make_shared<StrokeTexture>(StrokeTexture{1, 1, {0xA0112233u}});
    const StrokeStyle style{3.5f,    rgb(1, 2, 3),      0x6E,
                            texture, StrokeJoin::Bevel, StrokeCap::Square};
    const DcPoint pts[] = {{100, 50}, {400, 250}};
    ASSERT_TRUE(dc.strokePolyline(pts, style));
    ASSERT_EQ(dc.records().size(), 1u);
    const DcRecord& r = dc.records()[0];
    EXPECT_EQ(r.kind, Kind::Stroke);
    EXPECT_EQ(r.points, (std::vector<DcPoint>{{10, 400}, {100, 280}}));
    EXPECT_EQ(r.stroke, style);
}

namespace {

// A palette device's 256 system colours, each entry distinct.
std::vector<PaletteEntry> systemColours()
{
    std::vector<PaletteEntry> p(256);
    for (int i = 0; i < 256; ++i)
        p[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                     static_cast<uint8_t>(i / 2), 0};
    return p;
}

DeviceCaps depthCaps(int32_t bits, int32_t planes, bool palette)
{
    DeviceCaps caps = DeviceCaps::forPixels(640, 480);
    caps.bitsPixel = bits;
    caps.planes = planes;
    if (palette)
        caps.systemPalette = systemColours();
    return caps;
}

} // namespace

TEST(SystemPalette, SizesFromTheDepthAndEntriesFromTheDevice)
{
    // Count 0: 2^(bits × planes mod 32) kept in 16 bits.
    const struct {
        int32_t bits, planes;
        uint16_t count;
        size_t size;
    } cases[] = {
        {8, 1, 0, 256}, {4, 1, 0, 16}, {1, 4, 0, 16},  {1, 1, 0, 2},     {16, 1, 0, 0},
        {24, 1, 0, 0},  {32, 1, 0, 1}, {8, 1, 16, 16}, {8, 1, 300, 300}, {24, 1, 5, 5},
    };
    const std::vector<PaletteEntry> system = systemColours();
    for (const auto& c : cases) {
        RecordingDC dc(depthCaps(c.bits, c.planes, true));
        std::unique_ptr<LogPalette> p = CreateSystemPalette(&dc, c.count);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->version, 0x300);
        ASSERT_EQ(p->entries.size(), c.size) << c.bits << " " << c.planes << " " << c.count;
        for (size_t i = 0; i < c.size; ++i)
            ASSERT_EQ(p->entries[i], i < system.size() ? system[i] : PaletteEntry{}) << i;
    }
    // A device without a palette leaves the entries zero.
    RecordingDC trueColour(depthCaps(8, 1, false));
    std::unique_ptr<LogPalette> p = CreateSystemPalette(&trueColour, 4);
    EXPECT_EQ(p->entries, std::vector<PaletteEntry>(4));
}

TEST(SystemPalette, WithoutAContextTheScreensIsUsed)
{
    setScreenDevice(depthCaps(4, 1, true), modelFontMetrics());
    std::unique_ptr<LogPalette> p = CreateSystemPalette(nullptr, 0);
    setScreenDevice(DeviceCaps{}, modelFontMetrics());
    ASSERT_NE(p, nullptr);
    const std::vector<PaletteEntry> system = systemColours();
    EXPECT_EQ(p->entries, std::vector<PaletteEntry>(system.begin(), system.begin() + 16));
}

TEST(DibSection, HeaderStrideAndColourTableFollowTheDevice)
{
    // Rows of whole 32-bit words: ((width × bits + 31) div 32) × 4 bytes.
    const struct {
        int32_t deviceBits, width, height;
        uint16_t bits;
        uint32_t stride;
        size_t indices;
    } cases[] = {
        {32, 5, 3, 32, 20, 0}, {24, 5, 3, 24, 16, 0}, {16, 5, 3, 8, 8, 256},
        {8, 1, 1, 8, 4, 256},  {4, 9, 2, 4, 8, 16},   {1, 33, 7, 1, 8, 2},
    };
    for (const auto& c : cases) {
        RecordingDC dc(depthCaps(c.deviceBits, 1, false));
        std::unique_ptr<DibSection> s = CreateDibSection(dc, c.width, c.height);
        ASSERT_NE(s, nullptr) << c.deviceBits;
        const BitmapInfoHeader& h = s->header();
        EXPECT_EQ(h.size, 40u);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height); // positive: bottom-up
        EXPECT_EQ(h.planes, 1);
        EXPECT_EQ(h.bitCount, c.bits);
        EXPECT_EQ(h.compression, 0u);
        EXPECT_EQ(h.sizeImage, 0u);
        EXPECT_EQ(h.xPelsPerMeter, 0);
        EXPECT_EQ(h.yPelsPerMeter, 0);
        EXPECT_EQ(h.clrUsed, 0u);
        EXPECT_EQ(h.clrImportant, 0u);
        EXPECT_EQ(s->colorUsage(), DibColorUsage::PaletteIndices);
        EXPECT_EQ(s->stride(), c.stride) << c.deviceBits;
        ASSERT_EQ(s->bits().size(), size_t{c.stride} * static_cast<size_t>(c.height));
        EXPECT_TRUE(
            std::all_of(s->bits().begin(), s->bits().end(), [](uint8_t b) { return b == 0; }));
        ASSERT_EQ(s->colorIndices().size(), c.indices) << c.deviceBits;
        for (size_t i = 0; i < c.indices; ++i)
            ASSERT_EQ(s->colorIndices()[i], i);
        // The pixels are the caller's to write.
        s->bits()[0] = 0xFF;
        EXPECT_EQ(std::as_const(*s).bits()[0], 0xFF);
    }
}

TEST(DibSection, RefusedSizesAndDepths)
{
    RecordingDC dc(depthCaps(32, 1, false));
    const struct {
        int32_t width, height;
    } sizes[] = {{0, 10}, {10, 0}, {-5, 10}, {10, -5}, {INT32_MAX, 1}, {30000, 30000}};
    for (const auto& s : sizes)
        EXPECT_EQ(CreateDibSection(dc, s.width, s.height), nullptr) << s.width << " x " << s.height;
    for (int32_t bits : {0, 2, 15, 48}) {
        RecordingDC odd(depthCaps(bits, 1, false));
        EXPECT_EQ(CreateDibSection(odd, 4, 4), nullptr) << bits;
    }
}
