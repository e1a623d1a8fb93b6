// The drawing framework: colours, pens, the ghost transform and the
// draw-context curve primitives, checked against hand-computed device
// points and counts.
#include <gtest/gtest.h>

#include <cmath>

#include "entities/arrow.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "platform/math_constants.h"
#include "support/draw_fixture.h"

namespace {

CKRVLine MakeLine(int32_t pen, int32_t layer = 0)
{
    CKRVLine l;
    l.pen = pen;
    l.layer = layer;
    l.start = {10, 10};
    l.end = {20, 10};
    return l;
}

} // namespace

TEST_F(DrawTest, ColourRules)
{
    Options().PenColorTable[3] = rgb(255, 0, 0);
    Options().PenColorTable[14] = rgb(1, 2, 3);
    Options().PenColorTable[0] = rgb(4, 5, 6);
    Options().PenColorTable[17] = rgb(7, 8, 9);
    CKRVLine l = MakeLine(3, 2);
    EXPECT_EQ(l.GetDrawColor(ctx), rgb(255, 0, 0));

    l.status = kStatusSelected;
    EXPECT_EQ(l.GetDrawColor(ctx), SelectionColor());
    l.status = 0;

    ctx.vectorMode = 0;
    EXPECT_EQ(l.GetDrawColor(ctx), rgb(7, 8, 9));
    ctx.vectorMode = 1;

    l.pen = 285;
    EXPECT_EQ(l.GetDrawColor(ctx), DefaultPenColor());
    l.pen = 3;

    // Fading towards a white background: 255 + (0 − 255) × 0.2 = 204.
    Options().DrawColors.fadeOtherLayers = 1;
    ctx.activeLayer = 1;
    EXPECT_EQ(l.GetDrawColor(ctx), rgb(255, 204, 204));
    ctx.activeLayer = 2;
    EXPECT_EQ(l.GetDrawColor(ctx), rgb(255, 0, 0));
    Options().DrawColors.fadeOtherLayers = 0;

    ctx.rasterBand = 1;
    ctx.vectorPass = 1;
    EXPECT_EQ(l.GetDrawColor(ctx), rgb(4, 5, 6));
    ctx.rasterBand = ctx.vectorPass = 0;

    // Print colour mode swaps pens 0, 1 and 14, 15 only on a printer.
    Options().DrawColors.printColorMode = 1;
    Options().PenColorTable[1] = rgb(11, 12, 13);
    l.pen = 1;
    EXPECT_EQ(l.GetDrawColor(ctx), rgb(11, 12, 13));
    dc.setPrinting(true);
    EXPECT_EQ(l.GetDrawColor(ctx), rgb(1, 2, 3));
    l.pen = 15;
    EXPECT_EQ(l.GetDrawColor(ctx), rgb(4, 5, 6));
    l.pen = 3;
    EXPECT_EQ(l.GetDrawColor(ctx), rgb(255, 0, 0));
}

TEST_F(DrawTest, PensAndColourRestore)
{
    Options().PenColorTable = {};
    Options().PenColorTable[kEntrySelectionIndex] = 4;
    Options().PenColorTable[kEntryDefaultIndex] = 10;
    Options().PenColorTable[4] = rgb(0, 0, 255);
    Options().PenColorTable[10] = rgb(0, 0, 0);
    Options().PenColorTable[3] = rgb(255, 0, 0);

    CKRVLine l = MakeLine(3);
    l.widthClass = 1;               // 0.3 mm
    ctx.scaleX = ctx.scaleY = 10.0; // 3 device units
    l.Draw(ctx);
    ASSERT_EQ(dc.records().size(), 1u);
    EXPECT_EQ(dc.records()[0].pen, Pen::solid(rgb(255, 0, 0), 3));
    EXPECT_EQ(dc.records()[0].textColor, rgb(255, 0, 0));
    // After an unselected entity the default colour is current again.
    EXPECT_EQ(ctx.PenState.color, rgb(0, 0, 0));
    EXPECT_EQ(dc.textColor(), rgb(0, 0, 0));

    l.status = kStatusSelected;
    l.Draw(ctx);
    EXPECT_EQ(dc.records()[1].pen.color, rgb(0, 0, 255));
    EXPECT_EQ(ctx.PenState.color, rgb(0, 0, 255));

    // Width 1 is the cosmetic pen; so is 0.
    SelectPenWidth(ctx, 1);
    EXPECT_EQ(dc.pen().width, 0);
    SelectPenWidth(ctx, 0);
    EXPECT_EQ(dc.pen().width, 0);
    SelectPenWidth(ctx, 4);
    EXPECT_EQ(dc.pen().width, 4);

    // Styled pens for the arrow are cosmetic and kept while the style stays.
    SelectLineTypePen(ctx, 2, 5);
    EXPECT_EQ(dc.pen().style, PenStyle::Dot);
    EXPECT_EQ(dc.pen().width, 0);
}

namespace {

// Records what its Draw saw and, like a text, leaves a font of its own
// selected.
struct ProbeEntity : CKRsVt {
    int32_t flagsSeen = -1, externalSeen = -1, drawCount = 0;
    Rop2 ropSeen = Rop2::Black;
    Pen penSeen;
    DBox box{0, 0, 1, 1};

    int32_t GetType() const override { return kTypeLine; }
    int GetBoundingBox(DBox& b) const override
    {
        b = box;
        return 1;
    }
    int Draw(CKDrawContext& ctx) override
    {
        ++drawCount;
        flagsSeen = drawFlags;
        externalSeen = externalPen;
        ropSeen = ctx.dc->rop2();
        penSeen = ctx.dc->pen();
        LogFont own = LogFont::system();
        own.height = 40;
        ctx.dc->selectFont(own);
        fontMade = 1;
        return 7;
    }
};

} // namespace

TEST_F(DrawTest, DrawWithPenDrawsOnlyInTheFeedbackPass)
{
    const Pen rubber{PenStyle::Dot, 0, rgb(0, 0, 255)};
    const Pen before = Pen::solid(rgb(1, 2, 3), 2);
    dc.selectPen(before);
    dc.setRop2(Rop2::CopyPen);
    for (int32_t pass : {0, 1, 2}) {
        ProbeEntity e;
        e.drawFlags = 6;
        ctx.drawPass = pass;
        EXPECT_EQ(e.DrawWithPen(ctx, Rop2::NotXorPen, rubber, nullptr), 1) << pass;
        EXPECT_EQ(e.drawCount, 0) << pass;
        EXPECT_EQ(e.drawFlags, 6) << pass;
        EXPECT_EQ(e.externalPen, 0) << pass;
        EXPECT_EQ(dc.pen(), before);
    }

    // Pass 3: the caller's pen and mix mode while it draws, the drawing flag
    // and the external-pen flag set; everything back afterwards, the font
    // the entity made replaced by the stock fixed font.
    ctx.drawPass = 3;
    ProbeEntity e;
    e.drawFlags = 6;
    EXPECT_EQ(e.DrawWithPen(ctx, Rop2::NotXorPen, rubber, nullptr), 7);
    EXPECT_EQ(e.drawCount, 1);
    EXPECT_EQ(e.flagsSeen, 7);
    EXPECT_EQ(e.externalSeen, 1);
    EXPECT_EQ(e.penSeen, rubber);
    EXPECT_EQ(e.ropSeen, Rop2::NotXorPen);
    EXPECT_EQ(e.drawFlags, 6);
    EXPECT_EQ(e.externalPen, 0);
    EXPECT_EQ(e.fontMade, 0);
    EXPECT_EQ(dc.pen(), before);
    EXPECT_EQ(dc.rop2(), Rop2::CopyPen);
    EXPECT_EQ(dc.font(), LogFont::systemFixed());
    // Bit 0 of the drawing flags goes back to what it was, also when set.
    e.drawFlags = 1;
    e.DrawWithPen(ctx, Rop2::NotXorPen, rubber, nullptr);
    EXPECT_EQ(e.drawFlags, 1);
}

TEST_F(DrawTest, KindsDrawnWithAPenKeepIt)
{
    // Red entities of a wide class: drawn with the caller's pen they keep
    // its colour, style and width, and leave the pen cache alone.
    Options().PenColorTable[3] = rgb(255, 0, 0);
    ctx.drawPass = 3;
    const Pen rubber{PenStyle::Dot, 0, rgb(0, 0, 255)};
    CKRVLine line = MakeLine(3);
    CKRVPolyLine poly;
    poly.pen = 3;
    poly.vertices = {{10, 10}, {40, 10}, {40, 30}};
    auto spline = std::unique_ptr<CKRVNurbs>(CreateNurbsFromCurve(poly));
    spline->pen = 3;
    CKRVArrow arrow;
    arrow.pen = 3;
    arrow.lineType = 2;
    arrow.first = {0, 0};
    arrow.tip = {10, 10};
    arrow.third = {20, 0};
    CKRsVt* kinds[] = {&line, &poly, spline.get(), &arrow};
    for (CKRsVt* e : kinds) {
        e->SetLineAttr(0, 10, 2); // 4.5 mm: a 5-unit pen of its own
        dc.clear();
        const PenStateRecord cache = ctx.PenState;
        EXPECT_EQ(e->DrawWithPen(ctx, Rop2::NotXorPen, rubber, nullptr), 1);
        ASSERT_FALSE(dc.records().empty()) << e->GetType();
        for (const auto& r : dc.records()) {
            EXPECT_EQ(r.pen, rubber) << e->GetType();
            EXPECT_EQ(r.rop2, Rop2::NotXorPen) << e->GetType();
        }
        EXPECT_EQ(ctx.PenState.color, cache.color) << e->GetType();
        EXPECT_EQ(ctx.PenState.width, cache.width) << e->GetType();
    }
}

TEST_F(DrawTest, RasterBandPassDrawsNothing)
{
    ctx.rasterBand = 1;
    CKRVLine l = MakeLine(3);
    EXPECT_EQ(l.Draw(ctx), 1);
    EXPECT_TRUE(dc.records().empty());
    ctx.vectorPass = 1;
    l.Draw(ctx);
    EXPECT_EQ(dc.records().size(), 1u);
}

TEST_F(DrawTest, GhostTransformMovesScalesAndTurns)
{
    ctx.GhostDrawState.active = 1;
    ctx.GhostDrawState.base = {10, 10};
    ctx.GhostDrawState.target = {100, 200};
    ctx.GhostDrawState.scale = 2.0;
    ctx.GhostDrawState.angle = kPi / 2;
    // (20, 10) − B = (10, 0); × 2 = (20, 0); turned a quarter: (0, 20).
    CKRVLine l = MakeLine(3);
    l.Draw(ctx);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], (std::array<int32_t, 4>{100, 200, 100, 220}));
    EXPECT_EQ(dc.records()[0].rop2, Rop2::NotXorPen);
    // A vanishing scale is ignored.
    ctx.GhostDrawState.scale = 0.0;
    const tagDVT2D p = GhostTransform(ctx, {20, 10});
    EXPECT_NEAR(p.x, 100, 1e-12);
    EXPECT_NEAR(p.y, 210, 1e-12);
}

TEST_F(DrawTest, DeviceMappingTruncatesAfterAddingAHalf)
{
    ctx.page = {7, -3, 0, 0};
    ctx.scaleX = ctx.scaleY = 2.0;
    struct Case {
        tagDVT2D p;
        DcPoint d;
    } cases[] = {
        {{1.2, 1.3}, {7 + 2, -3 + 3}},   // 2.4 + .5 → 2, 2.6 + .5 → 3
        {{1.25, 0.75}, {7 + 3, -3 + 2}}, // 3.0 → 3, 2.0 → 2
        {{-1.2, -0.2}, {7 - 1, -3 + 0}}, // −1.9 → −1, 0.1 → 0 (toward zero)
    };
    for (const auto& c : cases)
        EXPECT_EQ(ctx.ToDevice(c.p), c.d) << c.p.x << "," << c.p.y;
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    EXPECT_EQ(RoundHalfAway(-2.4), -2);
    EXPECT_EQ(TruncToInt(1e300), 2000000000);
}

TEST_F(DrawTest, CircleStepsFollowTheDeviceRadius)
{
    struct Case {
        double radius;
        bool printing;
        int32_t technology;
        int segments;
    } cases[] = {
        {8, false, Technology::RasterDisplay, 16},   // 22.5°
        {101, false, Technology::RasterDisplay, 36}, // 10°
        {102, false, Technology::RasterDisplay, 60}, // 6°
        {3, true, Technology::RasterPrinter, 24},    // 15°
        {3, true, Technology::Plotter, 240},         // 1.875° → 3 half-degrees
    };
    for (const auto& c : cases) {
        RecordingDC d(DeviceCaps::forPixels(1000, 1000, 96, c.technology));
        d.setPrinting(c.printing);
        ctx.dc = &d;
        ctx.DrawCircleCtx({500, 500}, c.radius);
        ASSERT_EQ(d.records().size(), 1u);
        const auto& rec = d.records()[0];
        EXPECT_EQ(rec.kind, DcRecord::Kind::Polyline);
        EXPECT_EQ(static_cast<int>(rec.points.size()) - 1, c.segments) << c.radius;
        EXPECT_EQ(rec.points.front(), rec.points.back());
        EXPECT_EQ(rec.points.front(), (DcPoint{500 + static_cast<int32_t>(c.radius), 500}));
    }
}

TEST_F(DrawTest, TessellatorsInHalfDegrees)
{
    EXPECT_EQ(HalfDegreeStep(12), 25);
    EXPECT_EQ(HalfDegreeStep(20), 45);
    tagDVT2D buf[800];
    ASSERT_EQ(TessellateCircleDevice({0, 0}, 10, buf, 25), 33);
    EXPECT_EQ(TessellateCircleDevice({0, 0}, 10, nullptr, 25), 33);
    EXPECT_EQ(buf[32], buf[0]);
    // Eight points per quarter: the ninth is the first turned by 90°.
    EXPECT_NEAR(buf[8].x, 0.0, 1e-12);
    EXPECT_NEAR(buf[8].y, 10.0, 1e-12);

    // A sweep below half a degree, and a null sweep, give the ends only.
    auto at = [](double deg) {
        return tagDVT2D{100 * std::cos(deg * kPi / 180), 100 * std::sin(deg * kPi / 180)};
    };
    EXPECT_EQ(TessellateArcDevice({0, 0}, at(10.1), at(10.2), 100, buf, 1, true, nullptr), 2);
    EXPECT_EQ(TessellateArcDevice({0, 0}, at(10.1), at(10.1), 100, buf, 1, true, nullptr), 2);

    // Forward from 0° to 90° in 10° steps: start, then the half-degrees
    // after it, 0.5°, 10.5° … 80.5°, then the end; not forward the buffer
    // still runs from start to end, the long way round.
    double length = 0;
    ASSERT_EQ(TessellateArcDevice({0, 0}, at(0), at(90), 100, buf, 20, true, &length), 11);
    EXPECT_NEAR(buf[1].x, at(0.5).x, 1e-9);
    EXPECT_NEAR(buf[1].y, at(0.5).y, 1e-9);
    auto chord = [](double deg) { return 2 * 100 * std::sin(deg / 2 * kPi / 180); };
    EXPECT_NEAR(length, chord(0.5) + 8 * chord(10) + chord(9.5), 1e-9);
    ASSERT_EQ(TessellateArcDevice({0, 0}, at(0), at(90), 100, buf, 20, false, nullptr), 29);
    EXPECT_EQ(buf[0], at(0));
    EXPECT_NEAR(buf[1].y, at(-9.5).y, 1e-9);
    EXPECT_EQ(buf[28], at(90));
}

TEST_F(DrawTest, OutputPolylineClipsOnlyAFirstSegmentFromOutside)
{
    view.clientRect = {0, 0, 100, 100};
    // Starts inside: passed on whole, even where it leaves.
    const tagDVT2D in[] = {{10, 10}, {10, 10}, {200, 10}, {200, 50}};
    ctx.OutputPolyline(4, in);
    ASSERT_EQ(dc.records().size(), 1u);
    EXPECT_EQ(dc.records()[0].points, (std::vector<DcPoint>{{10, 10}, {200, 10}, {200, 50}}));
    dc.clear();
    // Starts outside: the first segment is cut to (−1, −1, 101, 101).
    const tagDVT2D out[] = {{-50, 20}, {50, 20}, {300, 20}};
    ctx.OutputPolyline(3, out);
    ASSERT_EQ(dc.records().size(), 1u);
    EXPECT_EQ(dc.records()[0].points, (std::vector<DcPoint>{{-1, 20}, {50, 20}, {300, 20}}));
}

TEST_F(DrawTest, PolylineCtxDrawsSeparateRoundedSegments)
{
    const tagDVT2D one[] = {{1, 1}};
    EXPECT_EQ(ctx.DrawPolylineCtx(1, one), 0);
    EXPECT_TRUE(dc.records().empty());
    ctx.page = {0, 0, 0, 0};
    ctx.scaleX = ctx.scaleY = 1.0;
    const tagDVT2D pts[] = {{-1.5, 2.5}, {3.4, 4.6}, {0, 0}};
    EXPECT_EQ(ctx.DrawPolylineCtx(3, pts), 1);
    EXPECT_EQ(Lines(), (std::vector<std::array<int32_t, 4>>{{-2, 3, 3, 5}, {3, 5, 0, 0}}));
}

TEST_F(DrawTest, ArcCtxRunsByItsDirectionFlag)
{
    // Flag 0 runs from the start through increasing angles (clockwise on
    // the screen): from (600, 500) through (500, 600) to (400, 500).
    CKDrawContext::ArcRecord arc{{500, 500}, 100, {600, 500}, {400, 500}, 0};
    ctx.DrawArcCtx(arc);
    ASSERT_EQ(dc.records().size(), 1u);
    auto pts = dc.records()[0].points;
    EXPECT_EQ(pts.front(), (DcPoint{600, 500}));
    EXPECT_EQ(pts.back(), (DcPoint{400, 500}));
    for (const auto& p : pts)
        EXPECT_GE(p.y, 500);
    dc.clear();
    arc.direction = 1;
    ctx.DrawArcCtx(arc);
    pts = dc.records()[0].points;
    EXPECT_EQ(pts.front(), (DcPoint{600, 500}));
    for (const auto& p : pts)
        EXPECT_LE(p.y, 500);
}
