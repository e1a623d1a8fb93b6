// Whole conversions of small drawings whose strokes leave gaps of blank
// paper between them (a door in a wall, collinear strokes apart, a line
// stopped short of another, a near-straight run, a chamfered corner, a
// filleted outline, a site plan's trees), drawn from exact geometry, clean and with seeded
// one-pixel ragged edges, at 300 and 400 dpi: no result runs more than
// 0.3 mm over blank paper, measured on the drawn bits dilated by one
// pixel (a naive array of the test's own, not the conversion's ink), and
// the drawn strokes stay found.

#include "r2v_fixture.h"
#include "r2v_found.h"
#include "r2vtool/r2v_entry.h"
#include "r2vtool/r2v_ink.h"
#include "r2vtool/r2v_ink_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// A stroke of the drawing: a straight one from a to b, or an arc about c of
// radius r from angle `from` to `to` (degrees, counter-clockwise with y
// up), drawn with round ends.
struct Stroke {
    P a, b;
    P c{0, 0};
    double r = 0, from = 0, to = 0;
    bool arc() const { return r > 0; }
};

Stroke segment(P a, P b)
{
    return {a, b};
}

Stroke arc(P c, double r, double from, double to)
{
    const double f = from * kPi / 180, t = to * kPi / 180;
    return {{c.x + r * std::cos(f), c.y - r * std::sin(f)},
            {c.x + r * std::cos(t), c.y - r * std::sin(t)},
            c,
            r,
            from,
            to};
}

// Distance of p from the stroke's centre line.
double distanceTo(const Stroke& s, P p)
{
    if (!s.arc())
        return segmentDistance(p, s.a, s.b);
    // Angle of p with y up, measured from `from` the way the arc turns.
    double t = std::atan2(s.c.y - p.y, p.x - s.c.x) * 180 / kPi - s.from;
    while (t < 0)
        t += 360;
    const double sweep = s.to - s.from;
    if (t <= sweep)
        return std::fabs(std::hypot(p.x - s.c.x, p.y - s.c.y) - s.r);
    return std::min(std::hypot(p.x - s.a.x, p.y - s.a.y), std::hypot(p.x - s.b.x, p.y - s.b.y));
}

struct Drawing {
    const char* name;
    std::vector<Stroke> strokes; // pixels at 300 dpi
    double pen;                  // pixels at 300 dpi
    bool merged = false;         // strokes merged into blobs that no result can follow
};

// The bits of a drawing: a pixel is ink when its centre lies within half
// the pen of a centre line; on a ragged scan each pixel within a pixel of
// the edge is flipped at one in five (seeded).
struct Bits {
    int32_t columns, rows;
    std::vector<uint8_t> ink;
    bool at(int64_t x, int64_t y) const
    {
        return x >= 0 && y >= 0 && x < columns && y < rows && ink[size_t(y * columns + x)];
    }
    // On the ink dilated by one pixel: the pixel holding p or one of its
    // eight neighbours is black.
    bool near(P p) const
    {
        const auto x = int64_t(std::floor(p.x + 0.5)), y = int64_t(std::floor(p.y + 0.5));
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx)
                if (at(x + dx, y + dy))
                    return true;
        return false;
    }
};

Bits bitsOf(const std::vector<Stroke>& strokes, double pen, int32_t columns, int32_t rows,
            bool ragged, unsigned seed)
{
    Bits bits{columns, rows, std::vector<uint8_t>(size_t(columns) * size_t(rows))};
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x) {
            double d = 1e9;
            for (const Stroke& s : strokes)
                d = std::min(d, distanceTo(s, {double(x), double(y)}));
            bool black = d < pen / 2;
            if (ragged && std::fabs(d - pen / 2) < 1 && rng() % 5 == 0)
                black = !black;
            bits.ink[size_t(y) * size_t(columns) + size_t(x)] = black;
        }
    return bits;
}

// The points of a result a tenth of a pixel apart, in pixels.
std::vector<P> pointsOf(const Found& f)
{
    std::vector<P> out;
    if (f.kind == R2V_KIND_LINE) {
        const P a{f.v[0], f.v[1]}, b{f.v[2], f.v[3]};
        const int n = std::max(1, int(std::hypot(b.x - a.x, b.y - a.y) * 10));
        for (int k = 0; k <= n; ++k)
            out.push_back({a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n});
        return out;
    }
    const P c{f.v[0], f.v[1]};
    const double r = f.v[2];
    double first = 0, sweep = 2 * kPi;
    if (f.kind == R2V_KIND_ARC) {
        // With y down, the angles grow from the end to the start.
        first = std::atan2(f.v[6] - c.y, f.v[5] - c.x);
        sweep = std::atan2(f.v[4] - c.y, f.v[3] - c.x) - first;
        while (sweep <= 0)
            sweep += 2 * kPi;
    }
    const int n = std::max(1, int(sweep * r * 10));
    for (int k = 0; k <= n; ++k) {
        const double t = first + sweep * k / n;
        out.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
    }
    return out;
}

// The length of a result over blank paper, pixels.
double blankLength(const Found& f, const Bits& bits)
{
    const std::vector<P> points = pointsOf(f);
    double blank = 0;
    for (size_t k = 1; k < points.size(); ++k) {
        const P m{(points[k - 1].x + points[k].x) / 2, (points[k - 1].y + points[k].y) / 2};
        if (!bits.near(m))
            blank += std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y);
    }
    return blank;
}

// The share of a drawn stroke's centre line, away from its ends by the
// pen, that has a result within the tolerance.
double foundShare(const Stroke& s, double pen, double tolerance)
{
    std::vector<P> along;
    const double length =
        s.arc() ? s.r * (s.to - s.from) * kPi / 180 : std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
    for (double d = pen; d <= length - pen; d += 0.5) {
        if (s.arc()) {
            const double t = (s.from * kPi / 180) + d / s.r;
            along.push_back({s.c.x + s.r * std::cos(t), s.c.y - s.r * std::sin(t)});
        } else {
            along.push_back(
                {s.a.x + (s.b.x - s.a.x) * d / length, s.a.y + (s.b.y - s.a.y) * d / length});
        }
    }
    if (along.empty())
        return 1;
    std::vector<std::vector<P>> results;
    for (const Found& f : gFound)
        if (f.kind == R2V_KIND_LINE || f.kind == R2V_KIND_ARC || f.kind == R2V_KIND_CIRCLE)
            results.push_back(pointsOf(f));
    int found = 0;
    for (const P& p : along) {
        bool near = false;
        for (const auto& points : results) {
            for (const P& q : points)
                if (std::hypot(p.x - q.x, p.y - q.y) <= tolerance) {
                    near = true;
                    break;
                }
            if (near)
                break;
        }
        found += near;
    }
    return double(found) / double(along.size());
}

// Site plan trees: closed zigzags 0.6 to 0.9 mm across drawn in a 0.6 mm
// pen (7 pixels at 300 dpi), each a blob round but for its notches.
std::vector<Stroke> zigzagTrees()
{
    std::vector<Stroke> out;
    const double mm = 300 / 25.4;
    const struct {
        double across, inner; // mm, inner radius as a share of the outer
        int teeth;
    } trees[] = {{0.6, 0.5, 5}, {0.7, 0.45, 6},  {0.8, 0.6, 7},
                 {0.9, 0.5, 5}, {0.75, 0.65, 6}, {0.9, 0.45, 7}};
    for (size_t i = 0; i < std::size(trees); ++i) {
        const P c{40 + 38.0 * double(i), 60 + 17.0 * double(i % 3)};
        const double outer = trees[i].across / 2 * mm;
        const int n = 2 * trees[i].teeth;
        const auto corner = [&](int k) {
            const double r = k % 2 ? outer * trees[i].inner : outer;
            const double a = 0.3 * double(i) + kPi * k / trees[i].teeth;
            return P{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        };
        for (int k = 0; k < n; ++k)
            out.push_back(segment(corner(k), corner((k + 1) % n)));
    }
    return out;
}

std::vector<Drawing> drawings()
{
    return {
        // A wall with a door: the leaf from the hinge and its swing to the
        // other jamb, thin; the wall's inner face a parallel stroke.
        {"door",
         {segment({20, 100}, {80, 100}), segment({160, 100}, {230, 100}),
          segment({20, 112}, {80, 112}), segment({160, 112}, {230, 112}),
          segment({80, 100}, {80, 112}), segment({160, 100}, {160, 112}),
          segment({80, 100}, {80, 22}), arc({80, 100}, 78, 0, 90)},
         4},
        // Collinear strokes with gaps of 8, 16 and 30 pixels.
        {"gaps",
         {segment({20, 60}, {70, 60}), segment({78, 60}, {128, 60}), segment({144, 60}, {194, 60}),
          segment({224, 60}, {270, 60})},
         5},
        // A line stopped 6 and 14 pixels short of a wall, and one pointing
        // at it from 40 pixels away, slanted.
        {"short of a wall",
         {segment({20, 150}, {270, 150}), segment({60, 40}, {60, 144}),
          segment({120, 40}, {120, 136}), segment({200, 40}, {220, 110})},
         5},
        // A near-straight run: short segments with bends of a few degrees.
        {"roof",
         {segment({20, 100}, {60, 96}), segment({60, 96}, {100, 95}), segment({100, 95}, {140, 97}),
          segment({140, 97}, {180, 102}), segment({180, 102}, {220, 104}),
          segment({220, 104}, {260, 103})},
         4},
        // Two walls meeting through a 45 degree chamfer.
        {"chamfer",
         {segment({30, 200}, {30, 60}), segment({30, 60}, {60, 30}), segment({60, 30}, {230, 30})},
         6},
        // An outline with fillets tangent to its sides.
        {"fillets",
         {segment({60, 30}, {200, 30}), arc({200, 60}, 30, 0, 90), segment({230, 60}, {230, 160}),
          arc({200, 160}, 30, 270, 360), segment({200, 190}, {60, 190}),
          arc({60, 160}, 30, 180, 270), segment({30, 160}, {30, 60}), arc({60, 60}, 30, 90, 180)},
         5},
        {"zigzag trees", zigzagTrees(), 7, true},
    };
}

// The drawing scaled from 300 dpi to `dpi`.
std::vector<Stroke> scaled(const std::vector<Stroke>& strokes, double k)
{
    std::vector<Stroke> out;
    for (Stroke s : strokes) {
        s.a = {s.a.x * k, s.a.y * k};
        s.b = {s.b.x * k, s.b.y * k};
        s.c = {s.c.x * k, s.c.y * k};
        s.r *= k;
        out.push_back(s);
    }
    return out;
}

struct R2vInkGuardTest : R2vFoundTest {
    TPicture* pictureOf(const Bits& bits, int dpi)
    {
        TPicture* p = picture(bits.rows, bits.columns);
        (void)rastSetImageDPI(p, dpi, dpi);
        for (int32_t y = 0; y < bits.rows; ++y)
            for (int32_t x = 0; x < bits.columns; ++x)
                if (bits.at(x, y))
                    fillRect(p, x, y, x, y);
        return p;
    }
};

TEST_F(R2vInkGuardTest, NoResultRunsOverBlankPaper)
{
    for (const Drawing& d : drawings())
        for (const int dpi : {300, 400})
            for (const bool ragged : {false, true}) {
                gFound.clear();
                const double k = dpi / 300.0;
                const std::vector<Stroke> strokes = scaled(d.strokes, k);
                const double pen = std::round(d.pen * k);
                const auto size = int32_t(std::ceil(300 * k));
                const Bits bits = bitsOf(strokes, pen, size, size, ragged, unsigned(dpi + ragged));
                ASSERT_EQ(convertAsTheLayer(pictureOf(bits, dpi)), VR_STATUS_DONE);
                SCOPED_TRACE(std::string(d.name) + ", " + std::to_string(dpi) + " dpi" +
                             (ragged ? ", ragged" : "") + "\n" + describe());
                const double most = 0.3 / 25.4 * dpi;
                for (const Found& f : gFound) {
                    if (f.kind == R2V_KIND_TRIANGLE)
                        continue;
                    std::string what = std::to_string(f.kind) + ":";
                    for (double v : f.v)
                        what += " " + std::to_string(v);
                    EXPECT_LE(blankLength(f, bits), most) << what;
                }
                // What is drawn stays found: the guard cuts blank paper only.
                if (!ragged && !d.merged)
                    for (const Stroke& s : strokes)
                        EXPECT_GE(foundShare(s, pen, 0.25 / 25.4 * dpi), 0.9)
                            << "stroke from " << s.a.x << "," << s.a.y << " to " << s.b.x << ","
                            << s.b.y;
            }
}

// The walk along a path finds the stretches off the dilated ink, ends
// included, and counts the staircase of a slanted edge and a one-pixel
// pinhole as ink.
TEST_F(R2vInkGuardTest, BlankStretchesOfAPath)
{
    // A stroke three pixels wide along row 20 from column 10 to 49, with a
    // pinhole at column 30 and a gap from column 60 to 79, on again to 99.
    TPicture* p = picture(40, 120);
    fillRect(p, 10, 19, 49, 21);
    fillRect(p, 80, 19, 99, 21);
    ASSERT_EQ(FillSpanTPicture(p, 20, 30, 30, 0), 1);
    const R2vInk ink{p, 0, 0};
    const auto along = [](double s, double& x, double& y) {
        x = 2 + s;
        y = 20;
    };
    const auto runs = r2vBlankStretches(ink, 110, along);
    // Off the ink before column 9, from column 51 to 78, after column 100.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NEAR(runs[0].first, 0, 0.01);
    EXPECT_NEAR(runs[0].second, 9 - 2 - 0.5, 0.2);
    EXPECT_NEAR(runs[1].first, 50 - 2 + 0.5, 0.2);
    EXPECT_NEAR(runs[1].second, 79 - 2 - 0.5, 0.2);
    EXPECT_NEAR(runs[2].first, 100 - 2 + 0.5, 0.2);
    EXPECT_NEAR(runs[2].second, 110, 0.01);
    // A row beside the stroke is on the dilated ink; two beside it is not.
    EXPECT_TRUE(r2vOnDilatedInk(ink, 30, 22.4));
    EXPECT_FALSE(r2vOnDilatedInk(ink, 30, 23.6));
}

} // namespace

// A line the joining laid as the chord of a stroke that wanders off it and
// back (a bent roof line) meets the ink at regular steps, as a dashed
// line's dashes do; but across its gaps the stroke lies right beside it,
// and it is cut there. Across a dashed line's gaps the paper is blank, and
// the line spans them whole.
TEST_F(R2vInkGuardTest, AChordBesideItsStrokeIsNoDashedLine)
{
    constexpr int32_t kWandering = 60, kDashed = 140; // the chords' rows
    TPicture* p = picture(200, 300);
    Bits bits{300, 200, std::vector<uint8_t>(300 * 200)};
    const auto ink = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        fillRect(p, x0, y0, x1, y1);
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                bits.ink[size_t(y) * 300 + size_t(x)] = 1;
    };
    // Pens 3 pixels wide: on the chord for 30 pixels, then for 30 either
    // 4 pixels beside it or nowhere, from x = 20 to 230.
    for (int32_t x = 20; x < 230; x += 60) {
        ink(x, kWandering - 1, x + 30, kWandering + 1);
        ink(x, kDashed - 1, x + 30, kDashed + 1);
        if (x + 60 < 230) {
            ink(x + 30, kWandering + 3, x + 60, kWandering + 5);
            ink(x + 29, kWandering - 1, x + 31, kWandering + 5);
            ink(x + 59, kWandering - 1, x + 61, kWandering + 5);
        }
    }
    VrDatabaseHandle handle{};
    handle.objects = object;
    for (const int32_t row : {kWandering, kDashed}) {
        V_record* chord = record(V_LINE, true);
        chord->width = 15; // ten times the half width
        chord->ext.startX = 21 * 1024;
        chord->ext.startY = chord->ext.endY = row * 1024;
        chord->ext.endX = 229 * 1024;
    }
    EXPECT_EQ(r2vKeepResultsOnInk(&handle, R2vInk{p, 0, 0}), 1);
    gFound.clear();
    r2vReadOut(&handle, collect);
    SCOPED_TRACE(describe());
    int dashed = 0;
    double blank = 0;
    for (const Found& f : gFound) {
        if (f.v[1] == kDashed)
            ++dashed;
        else
            blank += blankLength(f, bits);
    }
    EXPECT_EQ(dashed, 1);
    EXPECT_LE(blank, kMostBlankTotal);
}
