// A sketch made on the bench, drawn through the Qt raster context, against
// a pixel model of a stroke of the pen's width: pixels well inside the
// stroke take the layer's colour (blended with the white page for the
// highlighter), pixels well clear of it stay white. A pixel and a half
// either side of the edge is left to the anti-aliasing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "entities/draw/draw_context.h"
#include "platform/qt_raster_dc.h"
#include "tests/operations/sketch/sketch_fixture.h"

namespace {

double distanceToSegment(double px, double py, tagDVT2D a, tagDVT2D b)
{
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double vv = vx * vx + vy * vy;
    double t = vv > 0 ? ((px - a.x) * vx + (py - a.y) * vy) / vv : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * vx), py - (a.y + t * vy));
}

double distanceToPath(double px, double py, const std::vector<tagDVT2D>& path)
{
    double best = 1e9;
    for (size_t i = 0; i + 1 < path.size(); ++i)
        best = std::min(best, distanceToSegment(px, py, path[i], path[i + 1]));
    return best;
}

// Positive inside the polygon, negative outside: the distance to its edge.
double signedDistanceToPolygon(double px, double py, const std::vector<tagDVT2D>& polygon)
{
    bool inside = false;
    double best = 1e9;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const tagDVT2D a = polygon[i], b = polygon[j];
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
        best = std::min(best, distanceToSegment(px, py, a, b));
    }
    return inside ? best : -best;
}

bool near(Color a, Color b, int tolerance)
{
    return std::abs(redOf(a) - redOf(b)) <= tolerance &&
           std::abs(greenOf(a) - greenOf(b)) <= tolerance &&
           std::abs(blueOf(a) - blueOf(b)) <= tolerance;
}

TEST_F(SketchTest, CommittedSketchPixelsOnTheQtRasterContext)
{
    const Color ink = rgb(200, 30, 40);
    const Color white = rgb(255, 255, 255);
    Options().PenColorTable[6] = ink;
    Doc().Layer(2).colorIndex = 6;
    // The path below at 4 pixels a millimetre: (40, 20), (120, 20), (120, 100).
    const std::vector<tagDVT2D> path{{40, 20}, {120, 20}, {120, 100}};
    // The ballpoint: round ends and joins, so everything within half the
    // width (4 pixels) of the path.
    const auto ballpoint = [&](double x, double y) { return 4 - distanceToPath(x, y, path); };
    // The highlighter, 12 pixels wide: square ends reaching 6 pixels past
    // the path's ends, the outer corner cut straight.
    const std::vector<tagDVT2D> marker{{34, 14},   {120, 14}, {126, 20}, {126, 106},
                                       {114, 106}, {114, 26}, {34, 26}};
    const auto highlighter = [&](double x, double y) {
        return signedDistanceToPolygon(x, y, marker);
    };
    struct Case {
        int32_t pen;
        double width; // mm
        Color inside;
        std::function<double(double, double)> depth; // how far a pixel centre is inside
    };
    // The highlighter lays 0x6E of 255 of the colour over the page.
    const auto over = [&](int c) { return (c * 0x6E + 255 * (255 - 0x6E) + 127) / 255; };
    const Case cases[] = {
        {0, 2, ink, ballpoint},
        {2, 3, rgb(over(200), over(30), over(40)), highlighter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pen);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Options().PenSketch.layer[c.pen] = 2;
        Options().PenSketch.width[c.pen] = c.width;
        VCKOpInPenSketch& op = Start();
        op.UsePen(c.pen);
        // Sheet (10, 5) to (30, 5) to (30, 25).
        Run({Down(20, 60), Held(60, 60), Held(60, 100), Up(60, 100)});
        ASSERT_EQ(Root().Count(), 1);

        QtRasterDC dc(160, 130);
        CKDrawContext ctx;
        ctx.dc = &dc;
        ctx.scaleX = ctx.scaleY = 4;
        ctx.vectorMode = 1;
        ctx.activeLayer = 2;
        ASSERT_EQ(Root().At(0)->Draw(ctx), 1);

        int inside = 0, wrong = 0;
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 160; ++x) {
                const double depth = c.depth(x + 0.5, y + 0.5);
                const Color got = dc.pixel(x, y);
                if (depth >= 1.5) {
                    ++inside;
                    if (!near(got, c.inside, 3) && ++wrong <= 5)
                        ADD_FAILURE() << "inside (" << x << ", " << y << ") " << std::hex << got;
                } else if (depth <= -1.5) {
                    if (got != white && ++wrong <= 5)
                        ADD_FAILURE() << "outside (" << x << ", " << y << ") " << std::hex << got;
                }
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(inside, 160 * int(c.width * 4 - 3)); // along both legs
    }
}

} // namespace
