// Ghosts drawn into real pixels: every figure drawn twice in its mix mode
// leaves the surface as a plain copy of its pixels taken before, over a
// surface of many colours; and the pixels a figure covers match a set
// worked out by hand.
#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "entities/nurbs.h"
#include "entities/pen_sketch.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/xor_draw.h"
#include "platform/qt_raster_dc.h"
#include "support/entity_makers.h"
#include "tests/support/mottled_surface.h"
#include "tests/support/operation_bench.h"

namespace {

struct Ghost {
    std::string name;
    std::function<void(DeviceContext&, Rop2, const Pen&)> draw;
};

const DcPoint kDimension[4] = {{10, 80}, {100, 20}, {60, 5}, {5, 40}};

std::vector<Ghost> ghosts()
{
    return {
        {"line",
         [](DeviceContext& dc, Rop2 r, const Pen& p) {
             DrawLineRop(dc, {3, 4}, {110, 70}, r, p);
         }},
        {"steep line",
         [](DeviceContext& dc, Rop2 r, const Pen& p) {
             DrawLineRop(dc, {60, 85}, {58, 2}, r, p);
         }},
        {"rectangle",
         [](DeviceContext& dc, Rop2 r, const Pen& p) {
             DrawRectRop(dc, {100, 70}, {8, 9}, r, p);
         }},
        {"flat rectangle",
         [](DeviceContext& dc, Rop2 r, const Pen& p) {
             DrawRectRop(dc, {5, 30}, {90, 30}, r, p);
         }},
        {"polyline crossing itself",
         [](DeviceContext& dc, Rop2 r, const Pen& p) {
             const DcPoint pts[] = {{5, 5}, {100, 80}, {100, 5}, {5, 80}, {50, 0}};
             DrawPolylineRop(dc, pts, r, p);
         }},
        {"elliptic arc",
         [](DeviceContext& dc, Rop2 r, const Pen& p) {
             DrawEllipseArcRop(dc, {60, 45}, {100, 45}, {60, 20}, 40, 25, 0.4, r, p);
         }},
        {"whole ellipse",
         [](DeviceContext& dc, Rop2 r, const Pen& p) {
             DrawEllipseArcRop(dc, {60, 45}, {90, 45}, {90, 45}, 50, 30, -1.1, r, p);
         }},
        {"dimension stage 2",
         [](DeviceContext& dc, Rop2, const Pen& p) {
             DrawXorDimensionShape(dc, 11, 2, kDimension, p);
         }},
        {"dimension stage 3", [](DeviceContext& dc, Rop2,
                                 const Pen& p) { DrawXorDimensionShape(dc, 0, 2, kDimension, p); }},
    };
}

} // namespace

// The copy mode leaves residue, which the comparison must see; the two
// reversible modes never do, with a solid or a dotted pen whose gaps an
// opaque background paints.
TEST(XorDrawPixels, EveryGhostDrawnTwiceRestoresTheSurface)
{
    ResetOptionValues();
    const QImage start = mottled::Surface();
    const std::vector<Pen> pens = {Pen::solid(rgb(255, 0, 0)), RubberBandPen(),
                                   Pen::solid(rgb(0, 128, 255), 3)};
    for (const Ghost& ghost : ghosts())
        for (const Rop2 rop : {Rop2::NotXorPen, Rop2::XorPen, Rop2::CopyPen})
            for (const Pen& pen : pens) {
                SCOPED_TRACE(ghost.name + " rop " + std::to_string(int(rop)) + " pen style " +
                             std::to_string(int(pen.style)));
                QtRasterDC dc(start);
                (void)dc.setBkMode(BkMode::Opaque);
                (void)dc.setBkColor(rgb(10, 200, 30));
                const std::vector<Color> before = mottled::Pixels(dc);
                ghost.draw(dc, rop, pen);
                const std::vector<Color> once = mottled::Pixels(dc);
                EXPECT_GT(mottled::Differing(before, once), 20u) << "the ghost shows";
                ghost.draw(dc, rop, pen);
                const size_t residue = mottled::Differing(before, mottled::Pixels(dc));
                const bool reversible = rop != Rop2::CopyPen || ghost.name.starts_with("dimension");
                if (reversible)
                    EXPECT_EQ(residue, 0u);
                else
                    EXPECT_GT(residue, 0u);
            }
}

// Pixels on white with a black pen: NOT (white XOR black) is black, so the
// covered pixels are exactly the black ones.
TEST(XorDrawPixels, FiguresCoverTheHandComputedPixels)
{
    using PixelSet = std::set<std::pair<int, int>>;
    const auto covered = [](const std::function<void(DeviceContext&)>& draw) {
        QtRasterDC dc(20, 12, rgb(255, 255, 255));
        draw(dc);
        PixelSet set;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) {
                const Color c = dc.pixel(x, y);
                EXPECT_TRUE(c == rgb(0, 0, 0) || c == rgb(255, 255, 255)) << x << "," << y;
                if (c == rgb(0, 0, 0))
                    set.insert({x, y});
            }
        return set;
    };
    const Pen black = Pen::black();

    // The end point is not drawn.
    EXPECT_EQ(covered([&](DeviceContext& dc) {
                  DrawLineRop(dc, {2, 3}, {7, 3}, Rop2::NotXorPen, black);
              }),
              (PixelSet{{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}));

    // The closed outline of columns 1 … 4 and rows 1 … 3, each pixel once.
    PixelSet frame;
    for (int x = 1; x <= 4; ++x)
        frame.insert({x, 1}), frame.insert({x, 3});
    frame.insert({1, 2});
    frame.insert({4, 2});
    EXPECT_EQ(covered([&](DeviceContext& dc) {
                  DrawRectRop(dc, {1, 1}, {4, 3}, Rop2::NotXorPen, black);
              }),
              frame);

    // Shape 3 at stage 2: p0 → p1 → p2, the last point left out.
    const DcPoint p[4] = {{1, 1}, {5, 1}, {5, 4}, {0, 0}};
    EXPECT_EQ(covered([&](DeviceContext& dc) { DrawXorDimensionShape(dc, 3, 2, p, black); }),
              (PixelSet{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}, {5, 3}}));
}

namespace {

// Gives the tests the operation's ghost helpers.
class GhostOperation : public VCKOperate {};

std::vector<std::pair<std::string, Ent>> everyKind()
{
    auto text = std::make_shared<CKRVText>();
    text->insert = {20, 40};
    text->text = u"AB";
    text->height = 5;
    text->textWidth = 12;
    auto sketch = std::make_shared<CKRVPenSketch>();
    sketch->strokes = {{{60, 10}, {70, 30}, {90, 20}}};
    sketch->deviceWidth = 3;
    auto curve = std::make_shared<CKRVPolyLine>();
    curve->vertices = {{100, 10}, {120, 40}, {140, 15}, {160, 45}};
    std::shared_ptr<CKRVNurbs> nurbs = CreateNurbsFromCurve(*curve);
    return {
        {"line", MakeLine({3, 4}, {150, 90})},
        {"construction line", MakeCline({150, 4}, {3, 90})},
        {"arc", MakeArc({60, 50}, 30, {90, 50}, {60, 20}, 0)},
        {"arc the other way", MakeArc({60, 50}, 30, {90, 50}, {60, 20}, 1)},
        {"circle", MakeCircle({100, 50}, 25)},
        {"text", text},
        {"open polyline", MakePolyline({{10, 10}, {80, 10}, {80, 80}}, false)},
        {"closed polyline", MakePolyline({{10, 10}, {80, 10}, {80, 80}}, true)},
        {"ellipse", MakeOval({100, 50}, 40, 20, 0.5)},
        {"elliptic arc", MakeEarc({100, 50}, 40, 20, -0.3, {140, 50}, {100, 30}, 1)},
        {"elliptic arc, flag clear", MakeEarc({100, 50}, 40, 20, -0.3, {140, 50}, {100, 30}, 0)},
        {"curve", nurbs},
        {"pen sketch", sketch},
    };
}

} // namespace

// The cross's two diagonals of 9 pixels share their middle pixel, which
// the second one turns back: 16 pixels show, the centre does not.
TEST(XorDrawPixels, TheCrossShowsSixteenPixelsAroundItsCentre)
{
    OperationBench bench;
    ResetOptionValues();
    GhostOperation op;
    op.SetView(&bench.View());
    QtRasterDC dc(60, 100, rgb(255, 255, 255));
    op.DrawXorCross(dc, {10, 10}); // client (20, 70)
    std::set<std::pair<int, int>> expected, shown;
    for (int k = 0; k < 9; ++k) {
        expected.insert({16 + k, 66 + k});
        expected.insert({24 - k, 66 + k});
    }
    expected.erase({20, 70});
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 60; ++x)
            if (dc.pixel(x, y) != rgb(255, 255, 255)) {
                EXPECT_EQ(dc.pixel(x, y), Options().PenColorTable[kEntryRubberBand]);
                shown.insert({x, y});
            }
    EXPECT_EQ(shown, expected);
    ResetOptionValues();
}

// Every kind's outline, drawn twice as a coloured XOR ghost, as a rubber
// band and beside itself, leaves the view's pixels as they were.
TEST(XorDrawPixels, EveryOutlineDrawnTwiceRestoresTheView)
{
    OperationBench bench;
    ResetOptionValues();
    GhostOperation op;
    op.SetView(&bench.View());
    const Pen band = RubberBandPen();
    for (const auto& [name, kind] : everyKind())
        for (int offset : {0, 1})
            for (const bool coloured : {true, false}) {
                SCOPED_TRACE(name + (offset ? " beside" : "") + (coloured ? " coloured" : ""));
                QtRasterDC dc(mottled::Surface());
                const std::vector<Color> before = mottled::Pixels(dc);
                CKRsVt& entity = *kind;
                const auto draw = [&] {
                    if (coloured)
                        op.DrawXorEntity(dc, entity, 5, offset);
                    else
                        op.DrawEntityOutline(dc, entity, Rop2::NotXorPen, &band, offset);
                };
                draw();
                EXPECT_GT(mottled::Differing(before, mottled::Pixels(dc)), 10u)
                    << "the outline shows";
                draw();
                EXPECT_EQ(mottled::Differing(before, mottled::Pixels(dc)), 0u);
            }
    ResetOptionValues();
}
