// Whole conversions of small figures of a drawing's symbols (arcs of
// radius 0.6 to 1.2 mm, closed squares of 0.8 to 1.6 mm side) drawn from
// exact geometry at 300 and 400 dpi, clean and with one-pixel ragged
// edges, and scored against that geometry by the quality kit's scorer
// (tolerance 0.25 mm): a small arc is found by arcs of its radius, not by
// the chords of it, and a square's sides are lines, not one arc or a
// circle.

#include "r2v_fixture.h"
#include "r2vtool/r2v_entry.h"
#include "tests/support/r2v_kit.h"
#include "tests/support/r2v_kit_entities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The results of one conversion as the kit's pieces, in page millimetres.
struct Results {
    double pxPerMm = 0;
    int rows = 0;
    std::vector<KitShape> pieces;
};
Results gResults;

KitPoint pagePoint(const int32_t* data)
{
    return {(data[0] / 1024.0 + 0.5) / gResults.pxPerMm,
            (gResults.rows - data[1] / 1024.0 - 0.5) / gResults.pxPerMm};
}

void collect(int32_t kind, const int32_t* data, V_record*)
{
    KitShape s;
    switch (kind & 15) {
    case R2V_KIND_LINE:
        s.kind = KitShape::Line;
        s.a = pagePoint(data);
        s.b = pagePoint(data + 2);
        break;
    case R2V_KIND_ARC: {
        // The arc runs counter-clockwise (y up) from its start to its end.
        s.kind = KitShape::Arc;
        s.c = pagePoint(data);
        s.r = data[2] / 1024.0 / gResults.pxPerMm;
        const KitPoint a = pagePoint(data + 3), b = pagePoint(data + 5);
        s.a0 = std::atan2(a.y - s.c.y, a.x - s.c.x);
        s.a1 = std::atan2(b.y - s.c.y, b.x - s.c.x);
        s.a = a;
        s.b = b;
        break;
    }
    case R2V_KIND_CIRCLE:
        s.kind = KitShape::Circle;
        s.c = pagePoint(data);
        s.r = data[2] / 1024.0 / gResults.pxPerMm;
        break;
    default: return;
    }
    gResults.pieces.push_back(s);
}

KitShape arcShape(KitPoint c, double r, double fromDegrees, double sweepDegrees, double pen)
{
    constexpr double kRadian = std::numbers::pi / 180;
    return KitShape::MakeRound(KitShape::Arc, c, r, pen, "arc", fromDegrees * kRadian,
                               (fromDegrees + sweepDegrees) * kRadian);
}

// A glyph's stroke in glyph units: a line from (a, b) to (c, d), or an arc
// about (a, b) of radius c from d degrees through e.
struct GlyphStroke {
    bool arc;
    double a, b, c, d, e;
};

// Letters both lettering tests draw, in glyph units (9 high): a B of two
// bowls on a stem, and a P of one.
const std::vector<GlyphStroke> kGlyphB = {
    {false, 2.5, 5, 0, 5, 0}, {true, 2.5, 7, 2, 270, 180}, {false, 2.5, 9, 0, 9, 0},
    {false, 0, 9, 0, 0, 0},   {false, 0, 0, 2.5, 0, 0},    {true, 2.5, 2.5, 2.5, 270, 180}};
const std::vector<GlyphStroke> kGlyphP = {{false, 0, 0, 0, 9, 0},
                                          {false, 0, 9, 2.5, 9, 0},
                                          {true, 2.5, 6.5, 2.5, 270, 180},
                                          {false, 2.5, 4, 0, 4, 0}};

// The glyph's strokes onto the page at `at` (glyph units to page, `k` a
// unit's length): its lines tagged "bar", its arcs "bow".
template <class At>
void addGlyph(KitPage& page, const std::vector<GlyphStroke>& glyph, const At& at, double k,
              double pen)
{
    for (const GlyphStroke& s : glyph) {
        if (!s.arc) {
            page.shapes.push_back(KitShape::MakeLine(at(s.a, s.b), at(s.c, s.d), pen, "bar"));
            continue;
        }
        KitShape bow = arcShape(at(s.a, s.b), s.c * k, s.d, s.e, pen);
        bow.tag = "bow";
        page.shapes.push_back(bow);
    }
}

KitShape circleShape(KitPoint c, double r, double pen)
{
    return KitShape::MakeRound(KitShape::Circle, c, r, pen, "ring");
}

KitShape lineShape(KitPoint a, KitPoint b, double pen)
{
    return KitShape::MakeLine(a, b, pen, "square");
}

struct R2vSmallFigureTest : R2vPictureTest {
    // The page drawn at `dpi`, ragged with `seed` when it is not 0 (or
    // blurred and thresholded with it, as a soft scan), converted and
    // scored.
    KitScore convert(const KitPage& page, double dpi, unsigned seed, bool blur = false)
    {
        KitBitmap bm = RenderKitPage(page, dpi);
        if (seed && blur)
            BlurThreshold(bm, 0.8, 0.08, seed);
        else if (seed)
            Ragged(bm, 0.2, seed);
        TPicture* p = picture(bm.height, bm.width);
        (void)rastSetImageDPI(p, int(dpi), int(dpi));
        for (int y = 0; y < bm.height; ++y)
            for (int x = 0; x < bm.width; ++x)
                if (bm.At(x, y))
                    fillRect(p, x, y, x, y);
        gResults = Results{bm.PxPerMm(), bm.height, {}};
        EXPECT_EQ(rastCadR2v(p, 10.0, 0, 10.0, 0, 1, 0, collect, nullptr, 0, 0, 0, 0),
                  VR_STATUS_DONE);
        KitDxf dxf;
        dxf.read = true;
        dxf.pieces = gResults.pieces;
        return ScoreKit(page, dxf, dpi);
    }

    // The clean page at `dpi`: at least so many of its arcs found, and by
    // arcs of their own, and every result on the drawing.
    void expectArcsFound(const KitPage& page, double dpi, int atLeastFound, int atLeastByKind);
};

std::string figures(const KitScore& s, const std::string& tag)
{
    const auto it = s.byTag.find(tag);
    const std::array<int, 3> counts = it == s.byTag.end() ? std::array<int, 3>{} : it->second;
    return tag + ": " + std::to_string(counts[0]) + " drawn, " + std::to_string(counts[1]) +
           " found, " + std::to_string(counts[2]) + " by their own kind; " +
           std::to_string(s.results) + " results, " + std::to_string(s.precise) + " precise";
}

void R2vSmallFigureTest::expectArcsFound(const KitPage& page, double dpi, int atLeastFound,
                                         int atLeastByKind)
{
    const KitScore s = convert(page, dpi, 0);
    SCOPED_TRACE(std::to_string(int(dpi)) + " dpi: " + figures(s, "arc"));
    EXPECT_GE(s.byTag.at("arc")[1], atLeastFound);
    EXPECT_GE(s.byTag.at("arc")[2], atLeastByKind);
    EXPECT_EQ(s.precise, s.results);
}

// Free arcs of 0.6 to 1.2 mm radius, a quarter to five eighths of a turn,
// in 0.25 mm pens (the symbols of a dense sheet), found by arcs of their
// own radius. On ragged scans the spurs of the edge cut such an arc into
// pieces too short to bend on their own; joined, they are its arc again.
// Floors at today's figures: clean, the quarter arcs of 0.6 mm at 300 dpi
// are still one chord each (the partition's 2 pixels hold them whole); on
// ragged scans half of the arcs or more are still chords or pieces of
// arcs.
TEST_F(R2vSmallFigureTest, SmallArcsStayArcs)
{
    KitPage page;
    page.widthMm = 36;
    page.heightMm = 28;
    const double radii[] = {0.6, 0.8, 1.0, 1.2};
    const double sweeps[] = {90, 135, 225};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 4; ++k) {
                const KitPoint c{4 + 4.0 * (j * 4 + k) / 1.6 + 0.13 * i, 4 + 6.0 * i + 0.07 * k};
                page.shapes.push_back(arcShape(c, radii[i], 90.0 * k + 10 * i, sweeps[j], 0.25));
            }
    struct Case {
        double dpi;
        unsigned seed;     // 0: clean
        int atLeastByKind; // of the 48 arcs
    };
    const Case cases[] = {{300, 0, 40},  {400, 0, 44},  {300, 11, 19},
                          {400, 11, 17}, {300, 23, 23}, {400, 23, 23}};
    for (const Case& c : cases) {
        const KitScore s = convert(page, c.dpi, c.seed);
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi, seed " + std::to_string(c.seed) + ": " +
                     figures(s, "arc"));
        EXPECT_GE(s.byTag.at("arc")[2], c.atLeastByKind);
        ASSERT_GT(s.radiusErrorCount, 0);
        // Radii come in whole pixels until the junction pass refits them.
        EXPECT_LT(s.radiusErrorAbsSum / s.radiusErrorCount, c.seed ? 0.15 : 0.1);
    }
}

// How many of the closed polygons' corners two result lines meet: for
// each side at the corner a line that runs along it (within 15 degrees)
// and ends within `tolerance` mm of the corner.
template <size_t N>
int cornersMet(const std::vector<std::array<KitPoint, N>>& squares, double tolerance)
{
    int met = 0;
    for (const auto& corners : squares)
        for (size_t e = 0; e < N; ++e) {
            const KitPoint at = corners[e];
            int sides = 0;
            for (const KitPoint to : {corners[(e + 1) % N], corners[(e + N - 1) % N]}) {
                const double sx = to.x - at.x, sy = to.y - at.y, sl = std::hypot(sx, sy);
                bool found = false;
                for (const KitShape& piece : gResults.pieces) {
                    if (piece.kind != KitShape::Line)
                        continue;
                    for (int end = 0; end < 2 && !found; ++end) {
                        const KitPoint p = end ? piece.b : piece.a, q = end ? piece.a : piece.b;
                        const double qx = q.x - p.x, qy = q.y - p.y, ql = std::hypot(qx, qy);
                        found = std::hypot(p.x - at.x, p.y - at.y) <= tolerance && ql > 0 &&
                                (qx * sx + qy * sy) / (ql * sl) >=
                                    std::cos(15 * std::numbers::pi / 180);
                    }
                }
                sides += found ? 1 : 0;
            }
            met += sides == 2 ? 1 : 0;
        }
    return met;
}

// Closed squares of 0.8 to 1.6 mm side in 0.25 and 0.35 mm pens: their
// sides are found as lines meeting at the squares' corners, and little
// round comes of them (two or three sides joined into one arc, a corner
// rounded by a small arc, the ring of a ragged square's straight sides
// closed into a circle). On ragged and blurred scans the skeleton of a
// corner bends and the vectorizer fits it, or two or three sides of the
// smallest squares, with a circle; where the ink is solid at the sides'
// crossing (a fillet leaves it white), or turns at corners between
// straight sides, they are lines again, and so is a small ring whose ink
// lies out at four corners a quarter turn apart. Floors and ceilings at
// today's figures: some ragged corners stay round, and ragged sides end
// more than 0.1 mm from their corners.
TEST_F(R2vSmallFigureTest, SmallSquaresStayLines)
{
    KitPage page;
    page.widthMm = 30;
    page.heightMm = 16;
    const double sides[] = {0.8, 1.2, 1.6};
    const double pens[] = {0.25, 0.35};
    std::vector<std::array<KitPoint, 4>> squares;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 4; ++k) {
                const double x = 3 + 3.3 * (j * 4 + k) + 0.11 * i, y = 3 + 4.0 * i + 0.05 * k;
                const double a = sides[i];
                const std::array<KitPoint, 4> corners{
                    {{x, y}, {x + a, y}, {x + a, y + a}, {x, y + a}}};
                squares.push_back(corners);
                for (size_t e = 0; e < 4; ++e)
                    page.shapes.push_back(lineShape(corners[e], corners[(e + 1) % 4], pens[j]));
            }
    struct Case {
        double dpi;
        unsigned seed;     // 0: clean
        bool blur;         // blurred and thresholded, else ragged
        int atLeastByKind; // of the 96 sides
        int roundAtMost;
        int cornersAtLeast; // of the 96 corners, met within 0.1 mm
    };
    const Case cases[] = {
        {300, 0, false, 96, 0, 96},  {400, 0, false, 96, 0, 96},  {300, 11, false, 83, 3, 45},
        {400, 11, false, 93, 0, 65}, {300, 23, false, 84, 2, 53}, {400, 23, false, 92, 1, 68},
        {300, 37, false, 89, 0, 62}, {400, 37, false, 95, 0, 67}, {300, 11, true, 88, 2, 88},
        {400, 11, true, 96, 0, 95},  {300, 23, true, 88, 2, 84},  {400, 23, true, 96, 0, 96}};
    for (const Case& c : cases) {
        const KitScore s = convert(page, c.dpi, c.seed, c.blur);
        int round = 0;
        for (const KitShape& piece : gResults.pieces)
            round += piece.kind != KitShape::Line ? 1 : 0;
        const int met = cornersMet(squares, 0.1);
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi, " + (c.blur ? "blurred" : "seed") + " " +
                     std::to_string(c.seed) + ": " + figures(s, "square") + ", " +
                     std::to_string(round) + " round, " + std::to_string(met) + " corners met");
        EXPECT_GE(s.byTag.at("square")[2], c.atLeastByKind);
        EXPECT_LE(round, c.roundAtMost);
        EXPECT_GE(met, c.cornersAtLeast);
    }
}

// Small circles of 0.25 to 0.5 mm radius in 0.25 and 0.35 mm pens, half
// of them with two wires leaving them on opposite sides (terminals), clean,
// ragged and blurred: they stay circles, though their rings are as small
// as a small square's and the wires lie out on their rays as a square's
// corners do. Floors at today's figures.
TEST_F(R2vSmallFigureTest, SmallCirclesStayCircles)
{
    KitPage page;
    page.widthMm = 30;
    page.heightMm = 16;
    const double radii[] = {0.25, 0.35, 0.5};
    const double pens[] = {0.25, 0.35};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 4; ++k) {
                const KitPoint c{3 + 3.3 * (j * 4 + k) + 0.13 * i, 3 + 4.0 * i + 0.07 * k};
                KitShape circle;
                circle.kind = KitShape::Circle;
                circle.c = c;
                circle.r = radii[i];
                circle.pen = pens[j];
                circle.tag = "circle";
                page.shapes.push_back(circle);
                if (k % 2) {
                    const double r = radii[i];
                    page.shapes.push_back(lineShape({c.x + r, c.y}, {c.x + r + 1.2, c.y}, pens[j]));
                    page.shapes.push_back(lineShape({c.x - r - 1.2, c.y}, {c.x - r, c.y}, pens[j]));
                }
            }
    struct Case {
        double dpi;
        unsigned seed; // 0: clean
        bool blur;
        int atLeastByKind; // of the 24 circles
    };
    const Case cases[] = {{300, 0, false, 20},  {400, 0, false, 22}, {300, 11, false, 13},
                          {400, 11, false, 14}, {300, 11, true, 21}, {400, 11, true, 23}};
    for (const Case& c : cases) {
        const KitScore s = convert(page, c.dpi, c.seed, c.blur);
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi, " + (c.blur ? "blurred" : "seed") + " " +
                     std::to_string(c.seed) + ": " + figures(s, "circle"));
        EXPECT_GE(s.byTag.at("circle")[2], c.atLeastByKind);
    }
}

// Open polygons of a symbol (three sides of a hexagon, four of an
// octagon, sides of 0.6 to 1 mm) and closed triangles of 60 degrees (a
// symbol's marker, sides of 1.4 to 2 mm) in 0.25 and 0.35 mm pens: their
// sides are lines, not arcs through their corners, and a triangle's sides
// meet at its corners. The vectorizer and arc joining fit the short sides
// of a polygon with one circle, since their skeleton bends no more than a
// ragged arc's; the ink's middle runs straight along each side and lies
// out at the corners, and the arc becomes those sides. The skeleton also
// cuts a sharp corner, and a triangle's sides stopped a pixel or two
// inside it: they meet where their ink's middles cross. Floors and
// ceilings at today's figures: clean, 72 sides of 84 by lines (four arcs
// stay, whose corners the rays do not tell from a circle's) and up to
// three triangle corners missed by 0.1 mm; ragged ink hides many polygon
// corners (its bumps are as large as an octagon's corner stands out of
// its circle) and a third of the triangle corners (a spur tilts a side, a
// side stops at a gap).
TEST_F(R2vSmallFigureTest, OpenPolygonsStayLines)
{
    KitPage page;
    page.widthMm = 34;
    page.heightMm = 30;
    const double sides[] = {0.6, 0.8, 1.0};
    const int corners[] = {6, 8};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 4; ++k) {
                const int n = corners[j];
                const double radius = sides[i] / (2 * std::sin(std::numbers::pi / n));
                const KitPoint c{3 + 4.0 * (j * 4 + k) + 0.09 * i, 3 + 6.0 * i + 0.13 * k};
                const double pen = k < 2 ? 0.25 : 0.35;
                for (int e = 0; e < n / 2; ++e) {
                    const double a = 2 * std::numbers::pi * (e + 0.5 * k) / n;
                    const double b = 2 * std::numbers::pi * (e + 1 + 0.5 * k) / n;
                    KitShape side =
                        lineShape({c.x + radius * std::cos(a), c.y + radius * std::sin(a)},
                                  {c.x + radius * std::cos(b), c.y + radius * std::sin(b)}, pen);
                    side.tag = "polygon";
                    page.shapes.push_back(side);
                }
            }
    const double triangleSides[] = {1.4, 1.7, 2.0};
    std::vector<std::array<KitPoint, 3>> triangles;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) {
            const double radius = triangleSides[i] / std::sqrt(3.0);
            const int m = i * 4 + k;
            const KitPoint c{3 + 5.3 * (m % 6) + 0.07 * k, 21 + 4.0 * (m / 6) + 0.11 * i};
            std::array<KitPoint, 3> t;
            for (size_t e = 0; e < 3; ++e) {
                const double a = std::numbers::pi / 2 + 2 * std::numbers::pi * double(e) / 3 +
                                 (k < 2 ? 0 : std::numbers::pi / 7);
                t[e] = {c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
            }
            for (size_t e = 0; e < 3; ++e) {
                KitShape side = lineShape(t[e], t[(e + 1) % 3], k % 2 ? 0.35 : 0.25);
                side.tag = "triangle";
                page.shapes.push_back(side);
            }
            triangles.push_back(t);
        }
    struct Case {
        double dpi;
        unsigned seed;     // 0: clean
        int atLeastByKind; // of the 84 polygon sides
        int roundAtMost;
        int trianglesAtLeast; // of the 36 triangle sides, by lines
        int cornersAtLeast;   // of the 36 triangle corners, met within 0.1 mm
    };
    const Case cases[] = {{300, 0, 72, 4, 35, 33},  {400, 0, 72, 4, 36, 35},
                          {300, 5, 55, 7, 34, 24},  {400, 5, 73, 3, 34, 28},
                          {300, 17, 53, 8, 33, 28}, {400, 17, 52, 9, 34, 28}};
    for (const Case& c : cases) {
        const KitScore s = convert(page, c.dpi, c.seed);
        int round = 0;
        for (const KitShape& piece : gResults.pieces)
            round += piece.kind != KitShape::Line ? 1 : 0;
        const int met = cornersMet(triangles, 0.1);
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi, seed " + std::to_string(c.seed) + ": " +
                     figures(s, "polygon") + ", " + std::to_string(round) + " round; " +
                     figures(s, "triangle") + ", " + std::to_string(met) + " corners met");
        EXPECT_GE(s.byTag.at("polygon")[2], c.atLeastByKind);
        EXPECT_LE(round, c.roundAtMost);
        EXPECT_GE(s.byTag.at("triangle")[2], c.trianglesAtLeast);
        EXPECT_GE(met, c.cornersAtLeast);
    }
}

// Ragged arcs of 0.8 to 1.2 mm radius turning through half a circle to
// seven eighths of one, as a dense sheet's symbols have them. The skeleton
// of a ragged stroke wanders about its middle by more than half a pixel
// where the pen is three pixels wide, and the spurs cut it into pieces,
// some a few pixels long, straight runs whatever the circle: the pieces
// still make one arc when they fit its circle within a quarter of the
// stroke's width, and a piece too short to bend is taken between two
// pieces of the arc or at the stroke's free end (not left as a chord and a
// hook). Nor is the arc cut short where line joining took one of its
// pieces with the bump of the edge beside it into a line. Floors and
// ceilings at today's figures: clean, all but one or two are found by
// arcs; ragged, two thirds to four fifths of them, with some two to two
// and a half results an arc.
TEST_F(R2vSmallFigureTest, RaggedSmallArcsWithinTheirStroke)
{
    KitPage page;
    page.widthMm = 40;
    page.heightMm = 24;
    const double radii[] = {0.8, 1.0, 1.2};
    const double sweeps[] = {180, 270, 315};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 4; ++k) {
                const KitPoint c{4 + 4.0 * (j * 4 + k) / 1.4 + 0.11 * i, 4 + 7.0 * i + 0.09 * k};
                page.shapes.push_back(arcShape(c, radii[i], 90.0 * k + 15 * j, sweeps[j], 0.25));
            }
    struct Case {
        double dpi;
        unsigned seed;     // 0: clean
        int atLeastByKind; // of the 36 arcs
        int resultsAtMost;
    };
    const Case cases[] = {{300, 0, 34, 42},  {400, 0, 35, 41},  {300, 5, 28, 70},
                          {400, 5, 25, 85},  {300, 17, 26, 77}, {400, 17, 29, 80},
                          {300, 29, 30, 56}, {400, 29, 23, 93}};
    for (const Case& c : cases) {
        const KitScore s = convert(page, c.dpi, c.seed);
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi, seed " + std::to_string(c.seed) + ": " +
                     figures(s, "arc"));
        EXPECT_GE(s.byTag.at("arc")[2], c.atLeastByKind);
        EXPECT_LE(s.results, c.resultsAtMost);
    }
}

// Small rings of 0.3 to 0.45 mm radius in 0.25 and 0.35 mm pens (a
// symbol's terminal, a small hole), whose holes are under twice their
// stroke wide: the skeleton is a knot of a few pixels that a ragged edge
// breaks into short lines and arcs, once left as such or as a part of the
// ring. The rings are found as circles, each within a tenth of a
// millimetre of a drawn one (centre and radius). Floors and ceilings at
// today's figures: clean, all are found and nothing else is made; ragged,
// the rings of a larger radius than 1.4 stroke widths (0.36 and 0.45 mm in
// the 0.25 mm pen), left to arc joining, are not all found, nor all the
// smallest at 400 dpi, and their pieces stay beside them (the arc of one
// such ring, its ragged ink cornered, goes to three sides).
TEST_F(R2vSmallFigureTest, SmallRingsAreCircles)
{
    KitPage page;
    page.widthMm = 30;
    page.heightMm = 14;
    const double radii[] = {0.3, 0.36, 0.45};
    const double pens[] = {0.25, 0.35};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 4; ++k)
                page.shapes.push_back(circleShape(
                    {3 + 3.1 * (j * 4 + k) + 0.07 * i, 3 + 4.0 * i + 0.11 * k}, radii[i], pens[j]));
    struct Case {
        double dpi;
        unsigned seed;     // 0: clean
        int atLeastByKind; // of the 24 rings
        int resultsAtMost;
    };
    const Case cases[] = {{300, 0, 24, 24},  {400, 0, 24, 24},  {300, 5, 20, 44},
                          {400, 5, 21, 52},  {300, 17, 21, 41}, {400, 17, 21, 57},
                          {300, 29, 20, 40}, {400, 29, 20, 58}};
    for (const Case& c : cases) {
        const KitScore s = convert(page, c.dpi, c.seed);
        // Each circle against the nearest drawn ring.
        int circles = 0;
        double worst = 0;
        for (const KitShape& piece : gResults.pieces) {
            if (piece.kind != KitShape::Circle)
                continue;
            ++circles;
            double off = 1e9;
            for (const KitShape& ring : page.shapes)
                off = std::min(off, std::hypot(piece.c.x - ring.c.x, piece.c.y - ring.c.y) +
                                        std::fabs(piece.r - ring.r));
            worst = std::max(worst, off);
        }
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi, seed " + std::to_string(c.seed) + ": " +
                     figures(s, "ring") + ", " + std::to_string(circles) + " circles, worst " +
                     std::to_string(worst) + " mm off");
        EXPECT_GE(s.byTag.at("ring")[2], c.atLeastByKind);
        EXPECT_LE(worst, 0.1);
        EXPECT_LE(s.results, c.resultsAtMost);
    }
}

// A coil's turns, half circles of 1.06 mm radius meeting end to end, clean
// and turned 0.7°: where two turns meet, the spur of the cusp is a short
// piece leaving the stroke, not the free end of either arc, and no arc
// takes it (taken, a turn at 300 dpi bent off its circle). Floors at
// today's figures: clean at 400 dpi two turns are still missed.
TEST_F(R2vSmallFigureTest, CoilTurnsLeaveTheirCusps)
{
    KitPage flat;
    flat.widthMm = 30;
    flat.heightMm = 16;
    const double r = 1.06;
    for (int coil = 0; coil < 6; ++coil)
        for (int turn = 0; turn < 3; ++turn) {
            const KitPoint c{4 + 4.53 * coil, 4 + 2 * r * turn + 0.13 * coil};
            flat.shapes.push_back(arcShape(c, r, 90, 180, 0.25));
        }
    struct Case {
        double dpi;
        double degrees;
        int atLeastByKind; // of the 18 turns
    };
    const Case cases[] = {{300, 0, 18}, {400, 0, 16}, {300, 0.7, 18}, {400, 0.7, 18}};
    for (const Case& c : cases) {
        const KitPage page = c.degrees != 0 ? TurnKitPage(flat, c.degrees) : flat;
        const KitScore s = convert(page, c.dpi, 0);
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi, turned " + std::to_string(c.degrees) +
                     ": " + figures(s, "arc"));
        EXPECT_GE(s.byTag.at("arc")[2], c.atLeastByKind);
        EXPECT_EQ(s.precise, s.results);
    }
}

// Lettering's rounded corners: C and U shapes of 2.5 to 3.5 mm lettering
// in 0.25 mm pens, their straight sides joined by quarter arcs of 0.5 to
// 0.7 mm radius (the corners of a stroke font's C, D, G, U). At 300 dpi
// the skeleton cuts such a corner with one diagonal piece of a few
// pixels between two straight runs; taken into a side, it tilted the side
// off its stroke and the corner became a sharp one (26 of the 48 found at
// 300 dpi, 34 at 400). Floors at today's figures: the corners found
// (covered within the kit's tolerance and turn), and those found by arcs
// of their own.
TEST_F(R2vSmallFigureTest, LetteredCornersAreRound)
{
    KitPage page;
    page.widthMm = 36;
    page.heightMm = 16;
    const double radii[] = {0.5, 0.56, 0.62, 0.7};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 6; ++k) {
            // A C opening right (k even) or a U opening up (k odd): two
            // quarter arcs at the closed side's corners.
            const double r = radii[i], x = 3 + 5.5 * k + 0.11 * i, y = 3 + 3.3 * i + 0.05 * k;
            const double w = 1.6 + 0.1 * k, h = 2.2 + 0.1 * i;
            constexpr double pen = 0.25;
            if (k % 2 == 0) {
                page.shapes.push_back(lineShape({x + r, y}, {x + w, y}, pen));
                page.shapes.push_back(lineShape({x, y + r}, {x, y + h - r}, pen));
                page.shapes.push_back(lineShape({x + r, y + h}, {x + w, y + h}, pen));
                page.shapes.push_back(arcShape({x + r, y + r}, r, 180, 90, pen));
                page.shapes.push_back(arcShape({x + r, y + h - r}, r, 90, 90, pen));
            } else {
                page.shapes.push_back(lineShape({x, y + r}, {x, y + h}, pen));
                page.shapes.push_back(lineShape({x + r, y}, {x + w - r, y}, pen));
                page.shapes.push_back(lineShape({x + w, y + r}, {x + w, y + h}, pen));
                page.shapes.push_back(arcShape({x + r, y + r}, r, 180, 90, pen));
                page.shapes.push_back(arcShape({x + w - r, y + r}, r, 270, 90, pen));
            }
        }
    struct Case {
        double dpi;
        int atLeastFound, atLeastByKind; // of the 48 corners
    };
    const Case cases[] = {{300, 39, 15}, {400, 40, 23}};
    for (const Case& c : cases)
        expectArcsFound(page, c.dpi, c.atLeastFound, c.atLeastByKind);
}

// Lettering's bowls: the glyphs 0, o, P and U of a stroke font (its
// half circles and the 106-degree ends of the 0, of 0.35 to 1.4 mm
// radius) at 2.5, 3.5 and 5 mm in 0.25 mm pens. A bowl of a few pixels'
// radius stands two and three pixels off the chords of its pieces, yet
// within a pixel of one line over a quarter turn: called flat, such
// pieces became lines and the bowl a polygon. Floors at today's figures
// (before: 112 found at 300 dpi, 101 by arcs; 120 and 89 at 400).
TEST_F(R2vSmallFigureTest, LetteredBowlsAreArcs)
{
    KitPage page;
    page.widthMm = 90;
    page.heightMm = 24;
    constexpr double pen = 0.25;
    const double heights[] = {2.5, 3.5, 5};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 24; ++k) {
            // Glyph units: a ninth of the height, from the glyph's lower
            // left; each glyph at another fraction of a pixel.
            const double u = heights[i] / 9, x0 = 3 + 3.5 * k + 0.031 * k,
                         y0 = 3 + 7 * i + 0.043 * k;
            const auto at = [&](double x, double y) { return KitPoint{x0 + x * u, y0 + y * u}; };
            const auto line = [&](double x1, double y1, double x2, double y2) {
                page.shapes.push_back(lineShape(at(x1, y1), at(x2, y2), pen));
            };
            const auto arc = [&](double x, double y, double r, double from, double sweep) {
                page.shapes.push_back(arcShape(at(x, y), r * u, from, sweep, pen));
            };
            switch (k % 4) {
            case 0: // 0: ends of 1.25 units' radius, sides bulging 1 of 8
                arc(2, 7.75, 1.25, 36.87, 106.26);
                arc(2, 1.25, 1.25, 216.87, 106.26);
                arc(8.5, 4.5, 8.5, 151.93, 56.14);
                arc(-4.5, 4.5, 8.5, -28.07, 56.14);
                break;
            case 1: // o
                arc(2, 2, 2, 180, 180);
                arc(2, 4, 2, 0, 180);
                line(0, 2, 0, 4);
                line(4, 2, 4, 4);
                break;
            case 2: // P
                line(0, 0, 0, 9);
                line(0, 9, 2.5, 9);
                arc(2.5, 6.5, 2.5, 270, 180);
                line(2.5, 4, 0, 4);
                break;
            default: // U
                line(0, 9, 0, 2.5);
                arc(2.5, 2.5, 2.5, 180, 180);
                line(5, 2.5, 5, 9);
            }
        }
    struct Case {
        double dpi;
        int atLeastFound, atLeastByKind; // of the 144 bowls and ends
    };
    const Case cases[] = {{300, 117, 104}, {400, 124, 93}};
    for (const Case& c : cases)
        expectArcsFound(page, c.dpi, c.atLeastFound, c.atLeastByKind);
}

// How many of the page's entities of each tag the last conversion gives
// back by the measure by entity's strict rule (a line by both its ends
// within 0.25 mm; an arc by its centre and ends within 0.25 mm and its
// radius within max(1 %, a pixel)), and the misses for the trace.
struct StrictByTag {
    std::map<std::string, std::array<int, 2>> counts; // drawn, matched
    std::string misses;

    int drawn(const std::string& tag) const { return counts.count(tag) ? counts.at(tag)[0] : 0; }
    int matched(const std::string& tag) const { return counts.count(tag) ? counts.at(tag)[1] : 0; }
};

// The last conversion's results matched to the page's truth by the measure.
KitEntityMatch matchLastResults(const KitPage& page, const std::vector<KitShape>& truth, double dpi)
{
    KitDxf dxf;
    dxf.read = true;
    dxf.pieces = gResults.pieces;
    KitEntityMatch match;
    (void)ScoreKitEntities(page, truth, dxf, dpi, &match);
    return match;
}

StrictByTag strictByTag(const KitPage& page, double dpi)
{
    const std::vector<KitShape> truth = KitEntityTruth(page);
    const KitEntityMatch match = matchLastResults(page, truth, dpi);
    StrictByTag out;
    const auto at = [](KitPoint p) {
        return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
    };
    for (size_t k = 0; k < truth.size(); ++k) {
        const KitShape& t = truth[k];
        auto& counts = out.counts[t.tag];
        ++counts[0];
        if (match.strictResult[k] >= 0) {
            ++counts[1];
            continue;
        }
        out.misses +=
            "  missed " + t.tag +
            (t.kind == KitShape::Line ? " " + at(t.a) + " " + at(t.b)
                                      : " centre " + at(t.c) + " radius " + std::to_string(t.r)) +
            "\n";
    }
    for (const KitShape& r : gResults.pieces)
        out.misses +=
            "  result " +
            (r.kind == KitShape::Line
                 ? "line " + at(r.a) + " " + at(r.b)
                 : std::string(r.kind == KitShape::Arc ? "arc" : "circle") + " centre " + at(r.c) +
                       " radius " + std::to_string(r.r) + " ends " + at(r.a) + " " + at(r.b)) +
            "\n";
    return out;
}

// How many of each tag's entities the measure gives back, strictly or by
// a chain of results.
std::map<std::string, int> foundByTag(const KitPage& page, double dpi)
{
    const std::vector<KitShape> truth = KitEntityTruth(page);
    const KitEntityMatch match = matchLastResults(page, truth, dpi);
    std::map<std::string, int> found;
    for (size_t t = 0; t < truth.size(); ++t)
        if (match.strictResult[t] >= 0 || !match.chainedBy[t].empty())
            ++found[truth[t].tag];
    return found;
}

// A plate's outline whose corners are fillets of `radius` (mm) tangent to
// its sides, as a part drawing has them: each fillet is the arc from one
// side's tangent point to the other's, with the stroke's centre line on
// the circle, and each side the line between the tangent points. Drawn
// clean and with one-pixel ragged edges at 300 and 400 dpi in the pens of
// a part's outline; each fillet is given back as its own arc (centre and
// ends within 0.25 mm, radius within 1 % or a pixel) and each side as a
// line ending at its tangent points. The lower right corner's fillet is
// half the others', as plates draw them. Floors at today's figures: some
// fillets of 1 to 1.5 mm miss a pixel of radius (their ink is a few
// pixels' ring), and on ragged scans most fillets still come as chains of
// chords or arcs that no fillet replaces.
TEST_F(R2vSmallFigureTest, FilletsAreArcsOnTheirTangents)
{
    struct Case {
        double radius, pen; // mm
        double dpi;
        unsigned seed;      // 0: clean
        int fillets, sides; // of 4 each, given back
    };
    const Case cases[] = {
        {1, 0.35, 300, 0, 3, 2},  {1, 0.5, 400, 0, 2, 2},    {1.5, 0.5, 300, 0, 1, 2},
        {2, 0.35, 400, 0, 4, 4},  {3, 0.5, 300, 0, 3, 4},    {5, 0.35, 400, 0, 4, 4},
        {8, 0.5, 400, 0, 2, 3},   {12, 0.35, 300, 0, 4, 4},  {20, 0.5, 300, 0, 4, 4},
        {20, 0.35, 400, 0, 4, 4}, {1.5, 0.5, 400, 11, 0, 4}, {3, 0.35, 300, 11, 2, 4},
        {5, 0.5, 400, 11, 0, 1},  {12, 0.5, 400, 11, 2, 1},  {20, 0.35, 300, 11, 1, 0},
        {2, 0.5, 300, 11, 2, 4}};
    for (const Case& c : cases) {
        const double R = c.radius, w = std::max(2.6 * R, 14.0), h = std::max(2.4 * R, 14.0);
        const double x = 3, y = 3;
        const double radii[4] = {R, R / 2, R,
                                 R}; // lower left, lower right, upper right, upper left
        KitPage page;
        page.widthMm = w + 6;
        page.heightMm = h + 6;
        const KitPoint corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        const KitPoint ways[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}; // the side leaving each
        for (int k = 0; k < 4; ++k) {
            const KitPoint in = ways[(k + 3) % 4], out = ways[k];
            const double r = radii[k];
            const KitPoint centre{corners[k].x - in.x * r + out.x * r,
                                  corners[k].y - in.y * r + out.y * r};
            const double from = std::atan2(-out.y, -out.x);
            KitShape arc = KitShape::MakeRound(KitShape::Arc, centre, r, c.pen, "fillet", from,
                                               from + std::numbers::pi / 2);
            page.shapes.push_back(arc);
            const int next = (k + 1) % 4;
            const KitPoint a{corners[k].x + out.x * r, corners[k].y + out.y * r};
            const KitPoint b{corners[next].x - out.x * radii[next],
                             corners[next].y - out.y * radii[next]};
            page.shapes.push_back(KitShape::MakeLine(a, b, c.pen, "side"));
        }
        (void)convert(page, c.dpi, c.seed);
        const StrictByTag s = strictByTag(page, c.dpi);
        SCOPED_TRACE("radius " + std::to_string(R) + " mm, pen " + std::to_string(c.pen) + ", " +
                     std::to_string(int(c.dpi)) + " dpi, seed " + std::to_string(c.seed) + "\n" +
                     s.misses);
        EXPECT_GE(s.matched("fillet"), c.fillets);
        EXPECT_GE(s.matched("side"), c.sides);
    }
}

// A cam drawn as four arcs of 3.4 to 7.7 mm radius joined by the four
// sides tangent to them, which meet at 76 to 104 degrees where the arcs
// turn (a lever's outline): each arc is an arc of its radius on its
// tangent points, where the circle tangent to both sides touches them (r
// cot of half the corner from it, not r tan), and each side stops there.
TEST_F(R2vSmallFigureTest, CamArcsMeetTheirSidesAtTheirTangents)
{
    struct Round {
        KitPoint c;
        double r, from, to; // mm, degrees counter-clockwise
    };
    const Round arcs[] = {{{36, 45}, 3.54512, 134.49758, 214.64755},
                          {{50, 31}, 7.10306, 214.64755, 313.27265},
                          {{64, 45}, 7.69986, 313.27265, 57.62769},
                          {{50, 59}, 3.37151, 57.62769, 134.49758}};
    const std::pair<KitPoint, KitPoint> sides[] = {{{33.08355, 42.9845}, {44.15657, 26.96172}},
                                                   {{54.86894, 25.82827}, {69.27803, 39.39373}},
                                                   {{68.12265, 51.5032}, {51.80517, 61.84753}},
                                                   {{47.63698, 61.40483}, {33.5153, 47.52866}}};
    struct Case {
        double pen, dpi;
        int arcs, sides; // of 4 each, given back
    };
    // Floors at today's figures: the 3.5 mm arc is not matched at 400 dpi
    // in the 0.7 mm pen nor at 300 dpi in the 0.5 mm pen.
    const Case cases[] = {{0.7, 300, 4, 4}, {0.7, 400, 3, 4}, {0.5, 300, 3, 4}, {0.5, 400, 4, 4}};
    for (const Case& c : cases) {
        KitPage page;
        page.widthMm = 80;
        page.heightMm = 70;
        for (const Round& a : arcs)
            page.shapes.push_back(KitShape::MakeRound(KitShape::Arc, a.c, a.r, c.pen, "arc",
                                                      a.from * std::numbers::pi / 180,
                                                      a.to * std::numbers::pi / 180));
        for (const auto& [a, b] : sides)
            page.shapes.push_back(KitShape::MakeLine(a, b, c.pen, "side"));
        (void)convert(page, c.dpi, 0);
        const StrictByTag s = strictByTag(page, c.dpi);
        SCOPED_TRACE("pen " + std::to_string(c.pen) + ", " + std::to_string(int(c.dpi)) +
                     " dpi: " + std::to_string(s.matched("arc")) + " arcs, " +
                     std::to_string(s.matched("side")) + " sides\n" + s.misses);
        EXPECT_GE(s.matched("arc"), c.arcs);
        EXPECT_GE(s.matched("side"), c.sides);
    }
}

// A room's double wall, its outlines `d` apart (centre to centre), each
// corner cut by a 45-degree chamfer (the outer one's legs `size`, the inner
// one's as much shorter as keeps the wall's width along it), as a plan
// draws them: each chamfer is given back as its own short line between the
// two walls' ends, and each wall's side as a line ending at its chamfers
// (both ends within 0.25 mm). Where the walls' strokes stop short of a
// chamfer whose ink stands apart from theirs, its line joins them. Floors
// at today's figures: the inner chamfer of the lower left corner still
// comes out as a square corner (its ink merges with the outer one's), and
// at walls 0.5 mm apart in a 0.35 mm pen at 300 dpi the outer one there
// is still left open. A chamfer of 0.65 to 0.7 mm in a thin pen, 8 pixels
// at 300 dpi, fits one line with its wall within a pixel; merged into it,
// it tilted the wall and both were lost (5 and 4, 3 and 4, 3 and 6 of the
// chamfers and walls of the rows at 300 dpi before); half of such
// chamfers still come out square or tilted.
TEST_F(R2vSmallFigureTest, ChamfersAreTheirOwnLines)
{
    struct Case {
        double d, size, pen; // mm
        double dpi;
        int chamfers, walls; // of 8 each, given back
    };
    const Case cases[] = {
        {0.5, 0.8, 0.25, 300, 7, 6},  {0.5, 0.8, 0.35, 300, 6, 4},  {0.5, 1.2, 0.35, 300, 7, 6},
        {0.5, 0.8, 0.35, 400, 7, 6},  {0.6, 1.0, 0.35, 300, 7, 6},  {0.8, 1.2, 0.35, 400, 7, 6},
        {1.0, 1.0, 0.35, 400, 7, 8},  {0.5, 0.65, 0.25, 300, 6, 6}, {0.7, 0.65, 0.25, 300, 4, 6},
        {0.5, 0.65, 0.25, 400, 4, 6}, {0.6, 0.7, 0.18, 300, 4, 7}};
    for (const Case& c : cases) {
        // A plan's room, 50 by 36 mm, where a sheet has it (the page's
        // height a whole number of inches short of A4's landscape one,
        // so its pixels fall as the sheet's do).
        KitPage page;
        page.widthMm = 140;
        page.heightMm = 297 - 4 * 25.4;
        for (const double off : {0.0, c.d}) {
            const double x0 = 87 + off, y0 = 112 + off, x1 = 137 - off, y1 = 148 - off;
            const double k = c.size - off * (2 - std::sqrt(2.0));
            const KitPoint ring[8] = {{x0 + k, y0}, {x1 - k, y0}, {x1, y0 + k}, {x1, y1 - k},
                                      {x1 - k, y1}, {x0 + k, y1}, {x0, y1 - k}, {x0, y0 + k}};
            for (int e = 0; e < 8; ++e)
                page.shapes.push_back(KitShape::MakeLine(ring[e], ring[(e + 1) % 8], c.pen,
                                                         e % 2 ? "chamfer" : "wall"));
        }
        (void)convert(page, c.dpi, 0);
        const StrictByTag s = strictByTag(page, c.dpi);
        SCOPED_TRACE("walls " + std::to_string(c.d) + " mm apart, chamfer " +
                     std::to_string(c.size) + " mm, pen " + std::to_string(c.pen) + ", " +
                     std::to_string(int(c.dpi)) + " dpi\n" + s.misses);
        EXPECT_GE(s.matched("chamfer"), c.chamfers);
        EXPECT_GE(s.matched("wall"), c.walls);
    }
}

// The lettering tests' pages: eight letters on a page of 40 by 12 mm in
// each of `pens` (0.18 to 0.35 mm) and at each of `heights` (2.5 and 3.5
// mm), the n-th drawn by
// `letter(page, n, at, k, pen)`, where `at` places a point given in glyph
// units (k mm, a ninth of the capitals' height) from the letter's corner,
// each letter `drift` mm further on than the last so the letters fall on
// pixels differently; each page converted at `dpi` (ragged with `seed`
// when it is not 0), then `score(page)`.
template <class Letter, class Score>
void forEachLetteredPage(R2vSmallFigureTest& test, double dpi, KitPoint drift, Letter letter,
                         Score score, std::initializer_list<double> pens = {0.18, 0.25, 0.35},
                         std::initializer_list<double> heights = {2.5, 3.5}, unsigned seed = 0)
{
    for (const double pen : pens)
        for (const double height : heights) {
            KitPage page;
            page.widthMm = 40;
            page.heightMm = 12;
            for (int n = 0; n < 8; ++n) {
                const double k = height / 9, x0 = 3 + 4.5 * n + drift.x * n, y0 = 3 + drift.y * n;
                const auto at = [&](double x, double y) {
                    return KitPoint{x0 + x * k, y0 + y * k};
                };
                letter(page, n, at, k, pen);
            }
            (void)test.convert(page, dpi, seed);
            score(page);
        }
}

// Lettering's bars into their bows: the B and P of a stroke font, whose
// bars run straight into half circles of 2 and 2.5 units' radius, tangent
// to them, at 2.5 and 3.5 mm in pens of 0.18 to 0.35 mm, each given back
// by the measure by entity (strict or chained). A bar a few strokes long
// stands off its bow's circle by a pixel or two at its far end, yet arc
// joining took it in as it takes a ragged arc's pieces: the bow ran on
// along the bar past its tangent point, or a P's whole loop closed into a
// circle, and the bars were lost. A piece straight within half a pixel is
// now no candidate there, nor does the skeleton's bar at a piece's end go
// into its bow's circle. Floors at today's figures: about half of the
// bars and bows come back at 400 dpi (98 and 34 before), a fifth at 300
// (35 and 10), where most loops of the thicker pens are rings of a few
// pixels.
TEST_F(R2vSmallFigureTest, LetteredBarsAndBows)
{
    const std::vector<GlyphStroke> glyphs[] = {kGlyphB, kGlyphP};
    struct Case {
        double dpi;
        int bars, bows; // of 192 and 72
    };
    const Case cases[] = {{300, 36, 11}, {400, 102, 36}};
    for (const Case& c : cases) {
        int bars = 0, bows = 0;
        std::string misses;
        const auto letter = [&](KitPage& page, int n, const auto& at, double k, double pen) {
            addGlyph(page, glyphs[n % 2], at, k, pen);
        };
        const auto score = [&](const KitPage& page) {
            std::map<std::string, int> found = foundByTag(page, c.dpi);
            bars += found["bar"];
            bows += found["bow"];
            misses += strictByTag(page, c.dpi).misses;
        };
        forEachLetteredPage(*this, c.dpi, {0.037, 0.051}, letter, score);
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi: " + std::to_string(bars) + " bars, " +
                     std::to_string(bows) + " bows\n" + misses);
        EXPECT_GE(bars, c.bars);
        EXPECT_GE(bows, c.bows);
    }
}

// The D of a stroke font: two bars running into quarter-circle corners
// of 2 units' radius, tangent to them, the side between the corners and
// the stem, at 2.5 and 3.5 mm in pens of 0.18 to 0.35 mm, eight a page.
// Each bar comes back as a line ending at its corner's tangent point and
// each corner as its own arc (strictly: ends, centre and radius within
// 0.25 mm). The skeleton's partition takes a corner of a few pixels'
// sagitta as one chord that cuts in past both tangent points (the bars
// and the side run on to it), or the circle fit of the corner takes in
// the bar after it, whose pixels lie within half a pixel of the
// compromise circle. A bar's ink measured from its far end, where the
// stem's ink runs into its first pixels, tilted it a degree or two and
// the corner's circle held to it came out a pixel or two large (31 and
// 46 corners before); held to a bar half a pixel off its stroke, it
// still comes out a pixel large. A bar and its corner taken as one arc
// are split where the ink stops running straight (123 and 145 bars, 36
// and 53 corners before), and a corner's crossing need be white only half
// a pixel round (136 and 168, 45 and 65 before). Floors at today's
// figures: 145 and 172 of the bars, 49 and 66 of the corners at 300 and
// 400 dpi. The D of LibreCAD's stroke fonts has bars of 2.7 units into
// corners of 2.8: at 2.5 mm and 300 dpi a bar is 9 pixels long and the
// fillet fitted to its corner leaves it under 8 beyond its tangent point,
// where the corner stayed a chord or the bar ran on into it (114 bars and
// 33 corners before).
TEST_F(R2vSmallFigureTest, LetteredCornersStopAtTheirBars)
{
    struct Case {
        double dpi;
        double bar, radius; // glyph units
        KitPoint drift;
        int bars, corners; // of 144 and 96
    };
    const Case cases[] = {{300, 3, 2, {0.043, 0.029}, 145, 49},
                          {400, 3, 2, {0.043, 0.029}, 172, 66},
                          {300, 2.7, 2.8, {0.039, 0.023}, 123, 38},
                          {400, 2.7, 2.8, {0.039, 0.023}, 151, 54}};
    for (const Case& c : cases) {
        int bars = 0, corners = 0;
        std::string misses;
        const auto letter = [&c](KitPage& page, int, const auto& at, double k, double pen) {
            const auto bar = [&](double xa, double ya, double xb, double yb) {
                page.shapes.push_back(KitShape::MakeLine(at(xa, ya), at(xb, yb), pen, "bar"));
            };
            const auto corner = [&](double x, double y, double from) {
                KitShape arc = arcShape(at(x, y), c.radius * k, from, 90, pen);
                arc.tag = "corner";
                page.shapes.push_back(arc);
            };
            const double b = c.bar, r = c.radius;
            bar(0, 0, b, 0);
            corner(b, r, 270);
            bar(b + r, r, b + r, 9 - r);
            corner(b, 9 - r, 0);
            bar(b, 9, 0, 9);
            bar(0, 9, 0, 0);
        };
        const auto score = [&](const KitPage& page) {
            const StrictByTag s = strictByTag(page, c.dpi);
            bars += s.matched("bar");
            corners += s.matched("corner");
            misses += s.misses;
        };
        forEachLetteredPage(*this, c.dpi, c.drift, letter, score);
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi, bars of " + std::to_string(c.bar) +
                     " units: " + std::to_string(bars) + " bars, " + std::to_string(corners) +
                     " corners\n" + misses);
        EXPECT_GE(bars, c.bars);
        EXPECT_GE(corners, c.corners);
    }
}

// Rooms of a plan in a thin pen: rectangles of 8 to 20 mm at other
// fractions of a pixel, each corner square. The skeleton of a stroke two
// or three pixels wide cuts each corner with a diagonal chord of about
// two widths, which the partition keeps for the fillets' pass; finding no
// round there, that pass left it, and both sides stopped short of the
// corner. The sides meet at their corners and no chord stays (strictly,
// the sides of 12 rooms, flat and turned 0.7 degrees, and the results
// counted; in a 0.18 mm pen at 300 dpi 46 sides and 49 results before).
TEST_F(R2vSmallFigureTest, ThinPensSquareCornersMeet)
{
    struct Case {
        double pen, dpi, degrees;
        int sides, resultsAtMost; // of 48
    };
    const Case cases[] = {{0.18, 300, 0, 48, 48},
                          {0.25, 300, 0, 48, 48},
                          {0.18, 400, 0, 48, 48},
                          {0.18, 300, 0.7, 48, 48}};
    for (const Case& c : cases) {
        KitPage page;
        page.widthMm = 90;
        page.heightMm = 60;
        for (int k = 0; k < 12; ++k) {
            const double x = 3 + 22 * (k % 4) + 0.037 * k, y = 3 + 19 * (k / 4) + 0.029 * k;
            const double w = 8 + 1.1 * k, h = 16 - 0.7 * k;
            const KitPoint p[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
            for (int e = 0; e < 4; ++e)
                page.shapes.push_back(lineShape(p[e], p[(e + 1) % 4], c.pen));
        }
        const KitPage turned = c.degrees != 0 ? TurnKitPage(page, c.degrees) : page;
        (void)convert(turned, c.dpi, 0);
        const StrictByTag s = strictByTag(turned, c.dpi);
        SCOPED_TRACE("pen " + std::to_string(c.pen) + ", " + std::to_string(int(c.dpi)) +
                     " dpi, turned " + std::to_string(c.degrees) + ": " +
                     std::to_string(s.matched("square")) + " sides, " +
                     std::to_string(gResults.pieces.size()) + " results\n" + s.misses);
        EXPECT_GE(s.matched("square"), c.sides);
        EXPECT_LE(int(gResults.pieces.size()), c.resultsAtMost);
    }
}

// The shoulder of a stroke font's lettering: a stem, a bar of 3 units from
// its top into a quarter corner of 2 units' radius tangent to it, and the
// side down from the corner, eight a page in a 0.25 mm pen. The bar's
// pixels and the corner's fit one circle within half a pixel, some 1.6
// times the corner's, and the skeleton's partition gave them back as one
// arc from the stem over bar and corner: neither was found. Each comes
// back on its own (strictly), the bar ending at its tangent point. Floors
// at today's figures (before: 6, 7, 2 and 7 of the bars, 2, 5, 2 and 4 of
// the corners).
TEST_F(R2vSmallFigureTest, LetteredShoulderKeepsItsBar)
{
    struct Case {
        double dpi, height;
        int bars, corners; // of 8 each
    };
    const Case cases[] = {{300, 2.5, 6, 2}, {300, 3.5, 8, 5}, {400, 2.5, 6, 3}, {400, 3.5, 8, 4}};
    for (const Case& c : cases) {
        const auto letter = [](KitPage& page, int, const auto& at, double k, double pen) {
            page.shapes.push_back(KitShape::MakeLine(at(0, 0), at(0, 9), pen, "stem"));
            page.shapes.push_back(KitShape::MakeLine(at(0, 9), at(3, 9), pen, "bar"));
            KitShape arc = arcShape(at(3, 7), 2 * k, 0, 90, pen);
            arc.tag = "corner";
            page.shapes.push_back(arc);
            page.shapes.push_back(KitShape::MakeLine(at(5, 7), at(5, 2), pen, "side"));
        };
        StrictByTag s;
        const auto score = [&](const KitPage& page) { s = strictByTag(page, c.dpi); };
        forEachLetteredPage(*this, c.dpi, {0.047, 0.031}, letter, score, {0.25}, {c.height});
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi, " + std::to_string(c.height) +
                     " mm: " + std::to_string(s.matched("bar")) + " bars, " +
                     std::to_string(s.matched("corner")) + " corners\n" + s.misses);
        EXPECT_GE(s.matched("bar"), c.bars);
        EXPECT_GE(s.matched("corner"), c.corners);
    }
}

// Lettering's loops: the P of a stroke font, 3.5 mm high in a 0.25 mm pen,
// eight a page at other fractions of a pixel. Its bars (2.5 units of a
// ninth of the height) run straight into the half circle of its bow, 2.5
// units in radius, tangent to it. A bar at the end of the skeleton's
// piece, straight to a fifth of a pixel, fits the circle of itself and a
// piece of the bow within half a pixel, a circle nearly twice the bow's:
// taken in, the bow ran on along the bar to the stem, and the bar was
// lost. Each bar comes back as a line ending at its tangent point and the
// bow as its own arc (strictly: ends, centre and radius within 0.25 mm).
// Floors at today's figures: 10 bars and 5 bows at 300 dpi, 6 and 3 at
// 400 (3 and 1 before; 7 bars at 400 before small fillets were fitted
// to their own ink).
TEST_F(R2vSmallFigureTest, LetteredLoopsKeepTheirBars)
{
    struct Case {
        double dpi;
        int bars, bows; // of 16 and 8
    };
    const Case cases[] = {{300, 10, 5}, {400, 6, 3}};
    for (const Case& c : cases) {
        const auto letter = [](KitPage& page, int, const auto& at, double k, double pen) {
            page.shapes.push_back(KitShape::MakeLine(at(0, 0), at(0, 9), pen, "stem"));
            page.shapes.push_back(KitShape::MakeLine(at(0, 9), at(2.5, 9), pen, "bar"));
            page.shapes.push_back(KitShape::MakeLine(at(2.5, 4), at(0, 4), pen, "bar"));
            KitShape bow = arcShape(at(2.5, 6.5), 2.5 * k, 270, 180, pen);
            bow.tag = "bow";
            page.shapes.push_back(bow);
        };
        StrictByTag s;
        const auto score = [&](const KitPage& page) { s = strictByTag(page, c.dpi); };
        forEachLetteredPage(*this, c.dpi, {0.041, 0.027}, letter, score, {0.25}, {3.5});
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi: " + std::to_string(s.matched("bar")) +
                     " bars, " + std::to_string(s.matched("bow")) + " bows\n" + s.misses);
        EXPECT_GE(s.matched("bar"), c.bars);
        EXPECT_GE(s.matched("bow"), c.bows);
    }
}

// Lettering's ovals: the 0 of a stroke font, its ends arcs of 1.25 units'
// radius over 106 degrees (0.35 and 0.49 mm at 2.5 and 3.5 mm), its
// sides arcs of 8.5 units bulging one of eight, in pens of 0.18 to 0.35
// mm at 300 and 400 dpi. An end a few pixels in radius in a stroke nearly as wide
// turns more than a right angle, and came back as two lines meeting at a
// point. Each end and each side scored against the drawn arc (strictly:
// ends, centre and radius within 0.25 mm). Floors at today's figures
// (0 ends and 1 side at 300 dpi, 4 and 4 at 400 before the two halves of
// an end taken into the sides were given back as one arc): the skeleton's
// partition still cuts most ends into chords of a few pixels, and the
// sides' circles stay whole pixels in radius.
TEST_F(R2vSmallFigureTest, LetteredOvalsKeepTheirEnds)
{
    struct Case {
        double dpi;
        int ends, sides; // of 96 each
    };
    const Case cases[] = {{300, 2, 2}, {400, 6, 6}};
    for (const Case& c : cases) {
        const auto letter = [](KitPage& page, int, const auto& at, double k, double pen) {
            const auto arc = [&](double x, double y, double r, double from, double sweep,
                                 const char* tag) {
                KitShape s = arcShape(at(x, y), r * k, from, sweep, pen);
                s.tag = tag;
                page.shapes.push_back(s);
            };
            arc(2, 7.75, 1.25, 36.87, 106.26, "end");
            arc(2, 1.25, 1.25, 216.87, 106.26, "end");
            arc(8.5, 4.5, 8.5, 151.93, 56.14, "side");
            arc(-4.5, 4.5, 8.5, -28.07, 56.14, "side");
        };
        int ends = 0, sides = 0;
        std::string misses;
        const auto score = [&](const KitPage& page) {
            const StrictByTag s = strictByTag(page, c.dpi);
            ends += s.matched("end");
            sides += s.matched("side");
            misses += s.misses;
        };
        forEachLetteredPage(*this, c.dpi, {0.037, 0.023}, letter, score);
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi: " + std::to_string(ends) + " ends, " +
                     std::to_string(sides) + " sides\n" + misses);
        EXPECT_GE(ends, c.ends);
        EXPECT_GE(sides, c.sides);
    }
}

// Lettering's slotted O: half circles of 3 units' radius (0.83 and 1.17
// mm at 2.5 and 3.5 mm) joined by straight sides of 3 units, in pens of
// 0.18 to 0.35 mm, clean and ragged. A side leaves its end's circle along
// the tangent by about a stroke's width at its far end; arc joining took
// it in while it left by less than two widths, and the end ran on along
// the side. Each end and side counted when the measure gives it back,
// strictly or by a chain. Floors at today's figures; ragged, 19 and 12
// ends and 19 and 14 sides came back at 300 dpi before (seeds 7 and 19),
// 30 and 32 ends and 30 and 34 sides at 400.
TEST_F(R2vSmallFigureTest, LetteredOsStopAtTheirSides)
{
    struct Case {
        double dpi;
        unsigned seed;   // 0: clean
        int ends, sides; // of 96 each
    };
    const Case cases[] = {{300, 0, 59, 48}, {400, 0, 63, 66},  {300, 7, 22, 22},
                          {400, 7, 30, 30}, {300, 19, 15, 14}, {400, 19, 33, 38}};
    for (const Case& c : cases) {
        const auto letter = [](KitPage& page, int, const auto& at, double k, double pen) {
            for (const double y : {3.0, 6.0}) {
                KitShape end = arcShape(at(3, y), 3 * k, y < 4 ? 180 : 0, 180, pen);
                end.tag = "end";
                page.shapes.push_back(end);
            }
            page.shapes.push_back(KitShape::MakeLine(at(0, 3), at(0, 6), pen, "side"));
            page.shapes.push_back(KitShape::MakeLine(at(6, 6), at(6, 3), pen, "side"));
        };
        int ends = 0, sides = 0;
        const auto score = [&](const KitPage& page) {
            std::map<std::string, int> found = foundByTag(page, c.dpi);
            ends += found["end"];
            sides += found["side"];
        };
        forEachLetteredPage(*this, c.dpi, {0.043, 0.031}, letter, score, {0.18, 0.25, 0.35},
                            {2.5, 3.5}, c.seed);
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi, seed " + std::to_string(c.seed) + ": " +
                     std::to_string(ends) + " ends, " + std::to_string(sides) + " sides");
        EXPECT_GE(ends, c.ends);
        EXPECT_GE(sides, c.sides);
    }
}

} // namespace

namespace {

// A sheet of thin pens (0.18 and 0.25 mm, three and four pixels at 400
// dpi) with one-pixel ragged edges at 300 and 400 dpi: a frame, long
// horizontal, vertical and slanted strokes crossing it and each other,
// stems meeting bars, free ends. Scored by the measure by entity (each
// result matching at most one entity), at least so many entities found
// and so many results right; no result of no length or radius, none more
// than 0.3 mm over blank paper. Ragged edges cut a thin stroke right
// through where edge pixels go facing each other, and a vertical
// stroke's pieces must join across such nicks as a horizontal's do.
// Floors at today's figures: 80.0 / 64.5, 86.7 / 63.6, 80.0 / 65.6 and
// 86.7 / 78.8 (66.7 / 44.1, 86.7 / 60.0, 73.3 / 55.9 and 86.7 / 74.3
// before the joining judged a vertical stroke's break along its own way,
// bridged nicks and left out tip hooks).
TEST_F(R2vSmallFigureTest, RaggedThinPensGiveTheirEntities)
{
    KitPage page;
    page.widthMm = 64;
    page.heightMm = 48;
    const auto line = [&](double x0, double y0, double x1, double y1, double pen) {
        page.shapes.push_back(KitShape::MakeLine({x0, y0}, {x1, y1}, pen, "thin"));
    };
    // The frame, and strokes across it meeting its sides.
    line(4, 4, 60, 4, 0.25);
    line(60, 4, 60, 44, 0.25);
    line(60, 44, 4, 44, 0.25);
    line(4, 44, 4, 4, 0.25);
    for (int k = 0; k < 4; ++k) {
        line(12.3 + 11.1 * k, 4, 12.3 + 11.1 * k, 44, k % 2 ? 0.18 : 0.25);
        line(4, 11.7 + 9.2 * k, 60, 11.7 + 9.2 * k, k % 2 ? 0.25 : 0.18);
    }
    // Slanted strokes and free ends.
    line(6.5, 6.2, 20.1, 40.3, 0.18);
    line(27.4, 6.9, 57.2, 19.8, 0.25);
    line(40.6, 26.1, 51.9, 41.7, 0.18);
    struct Case {
        double dpi;
        unsigned seed;
        double recall, precision; // at least, %
    };
    const Case cases[] = {
        {300, 41, 79, 64}, {400, 41, 86, 63}, {300, 43, 79, 65}, {400, 43, 86, 78}};
    const std::vector<KitShape> truth = KitEntityTruth(page);
    for (const Case& c : cases) {
        KitScore s = convert(page, c.dpi, c.seed);
        KitDxf dxf;
        dxf.read = true;
        dxf.pieces = gResults.pieces;
        KitBitmap bm = RenderKitPage(page, c.dpi);
        Ragged(bm, 0.2, c.seed);
        ScoreKitOnInk(s, page, bm, dxf);
        const KitEntityScore e = ScoreKitEntities(page, truth, dxf, c.dpi);
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi, seed " + std::to_string(c.seed) + ": " +
                     std::to_string(e.Matched()) + " of " + std::to_string(e.Truth()) +
                     " entities, " + std::to_string(e.ResultsMatched()) + " of " +
                     std::to_string(e.Results()) + " results\n" + strictByTag(page, c.dpi).misses);
        EXPECT_GE(e.Recall(), c.recall);
        EXPECT_GE(e.Precision(), c.precision);
        EXPECT_EQ(s.zeroLength, 0);
        EXPECT_EQ(s.zeroRadius, 0);
        EXPECT_EQ(s.offInk, 0);
        EXPECT_LE(s.offInkMost, 0.3);
    }
}

// A rectangle in a 0.5 mm pen whose bottom side is two lines 0.26 mm apart,
// the lower one broken by a 0.8 mm gap: the bottom is one band of ink half
// as wide again as the other sides, with a notch. Its skeleton is one loop
// whose widths mostly read the thinner sides', so the band once went for a
// thick area and came back with nothing on it. Every 0.5 mm of every drawn
// line's inked stretch has a result within 0.25 mm of it, clean, at 300 and
// 400 dpi, with the gap at a few places along the band.
TEST_F(R2vSmallFigureTest, DoubledSideOfThickPenKeepsItsLines)
{
    constexpr double kPen = 0.5, kApart = 0.26, kGap = 0.8, kStep = 0.5, kNear = 0.25;
    const double x0 = 3, x1 = 27, y0 = 3, y1 = 11;
    for (const double gapAt : {9.0, 15.0, 20.5})
        for (const double dpi : {300.0, 400.0}) {
            KitPage page;
            page.widthMm = 30;
            page.heightMm = 14;
            page.shapes = {lineShape({x0, y1}, {x1, y1}, kPen),
                           lineShape({x0, y0}, {x0, y1}, kPen),
                           lineShape({x1, y0}, {x1, y1}, kPen),
                           lineShape({x0, y0 + kApart}, {x1, y0 + kApart}, kPen),
                           lineShape({x0, y0}, {gapAt - kGap / 2, y0}, kPen),
                           lineShape({gapAt + kGap / 2, y0}, {x1, y0}, kPen)};
            (void)convert(page, dpi, 0);
            int samples = 0, missed = 0;
            std::string misses;
            for (const KitShape& drawn : page.shapes) {
                const int steps = int(std::ceil(drawn.Length() / kStep));
                for (int i = 0; i <= steps; ++i) {
                    const KitPoint at = drawn.At(double(i) / steps);
                    double nearest = 1e300;
                    for (const KitShape& piece : gResults.pieces)
                        nearest = std::min(nearest, r2v_kit_detail::nearest(piece, at).d);
                    ++samples;
                    if (nearest <= kNear)
                        continue;
                    if (++missed <= 8)
                        misses += " (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
                }
            }
            SCOPED_TRACE(std::to_string(int(dpi)) + " dpi, gap at " + std::to_string(gapAt) +
                         " mm: " + std::to_string(missed) + " of " + std::to_string(samples) +
                         " samples without a result:" + misses);
            EXPECT_EQ(missed, 0);
        }
}

// Plates with rounded corners, fillets of 0.6 to 6 mm radius in 0.25 and
// 0.5 mm pens, clean at 300 and 400 dpi, measured against the drawn
// geometry by the kit's scorer: the fillets' median radius error is under
// a hundredth either way, and most fillets are found by an arc about their
// centre within the strict match's tolerance (a hundredth of the radius or
// a pixel, whichever is more). Floors at today's figures: the fillets of
// 0.6 mm in a 0.5 mm pen leave a hole of a few pixels and are mostly not
// found as arcs; a few others lie 1.1 to 2.5 pixels off, large and small
// alike.
TEST_F(R2vSmallFigureTest, FilletsSitAtTheirRadius)
{
    KitPage page;
    page.widthMm = 150;
    page.heightMm = 50;
    const double radii[] = {0.6, 1.0, 1.5, 2.5, 4, 6};
    const double pens[] = {0.25, 0.5};
    constexpr double kRadian = std::numbers::pi / 180;
    double x0 = 4;
    for (const double r : radii) {
        for (int k = 0; k < 2; ++k) {
            const double pen = pens[k];
            const double y0 = 4 + 23.0 * k, x1 = x0 + 2 * r + 6, y1 = y0 + 2 * r + 5;
            const auto side = [&](KitPoint a, KitPoint b) {
                page.shapes.push_back(KitShape::MakeLine(a, b, pen, "plate"));
            };
            const auto round = [&](KitPoint c, double from) {
                page.shapes.push_back(KitShape::MakeRound(KitShape::Arc, c, r, pen, "plate",
                                                          from * kRadian, (from + 90) * kRadian));
            };
            side({x0 + r, y0}, {x1 - r, y0});
            round({x1 - r, y0 + r}, 270);
            side({x1, y0 + r}, {x1, y1 - r});
            round({x1 - r, y1 - r}, 0);
            side({x1 - r, y1}, {x0 + r, y1});
            round({x0 + r, y1 - r}, 90);
            side({x0, y1 - r}, {x0, y0 + r});
            round({x0 + r, y0 + r}, 180);
        }
        x0 += 2 * r + 10;
    }
    for (const double dpi : {300.0, 400.0}) {
        const KitScore s = convert(page, dpi, 0);
        std::vector<double> errors;
        int fillets = 0, within = 0;
        std::string report;
        for (const KitArcRadius& a : s.arcRadii) {
            fillets += a.fillet ? 1 : 0;
            if (!a.fillet || !a.matched)
                continue;
            errors.push_back(a.error);
            const bool strict = std::fabs(a.error * a.r) <= std::max(0.01 * a.r, 25.4 / dpi);
            within += strict ? 1 : 0;
            if (!strict)
                report +=
                    " r " + std::to_string(a.r) + " off " + std::to_string(100 * a.error) + " %;";
        }
        SCOPED_TRACE(std::to_string(int(dpi)) + " dpi: " + std::to_string(errors.size()) + " of " +
                     std::to_string(fillets) + " fillets matched, " + std::to_string(within) +
                     " within the tolerance, median " + std::to_string(100 * KitMedian(errors)) +
                     " %;" + report);
        EXPECT_EQ(fillets, 48);
        EXPECT_GE(int(errors.size()), dpi == 300 ? 41 : 44);
        EXPECT_GE(within, dpi == 300 ? 38 : 37);
        EXPECT_LE(std::fabs(KitMedian(errors)), 0.01);
    }
}

// A plate whose sides the thinning puts half a pixel to a pixel off their
// ink, each side between two fillets (plates of the test above, where they
// lie on its page, so that their pixels fall alike): each fillet is given
// back as an arc about its centre within a pixel, its radius within a
// hundredth or a pixel, and each side as a line both of whose ends lie
// within half a pixel of the drawn side and 0.25 mm of its ends.
TEST_F(R2vSmallFigureTest, SidesBetweenFilletsLieOnTheirInk)
{
    struct Case {
        double radius, pen, dpi;
        int fillets, sides; // of 4 each, given back so
    };
    // At 400 dpi sides most of a pixel off, one fillet's radius 3 % off;
    // at 300 dpi a side askew on its ink, which a move sideways alone
    // would take off its fillets.
    const Case cases[] = {{2.5, 0.5, 400, 4, 4}, {6, 0.25, 400, 4, 4}, {4, 0.25, 300, 4, 4}};
    const double radii[] = {0.6, 1.0, 1.5, 2.5, 4, 6};
    constexpr double kRadian = std::numbers::pi / 180;
    for (const Case& c : cases) {
        KitPage page;
        page.widthMm = 150;
        page.heightMm = 50;
        double x0 = 4;
        for (const double r : radii)
            if (r < c.radius)
                x0 += 2 * r + 10;
        const double r = c.radius, y0 = c.pen < 0.3 ? 4 : 27, x1 = x0 + 2 * r + 6,
                     y1 = y0 + 2 * r + 5;
        const KitPoint ends[4][2] = {{{x0 + r, y0}, {x1 - r, y0}},
                                     {{x1, y0 + r}, {x1, y1 - r}},
                                     {{x1 - r, y1}, {x0 + r, y1}},
                                     {{x0, y1 - r}, {x0, y0 + r}}};
        const KitPoint centres[4] = {
            {x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}};
        for (int k = 0; k < 4; ++k) {
            page.shapes.push_back(KitShape::MakeLine(ends[k][0], ends[k][1], c.pen, "side"));
            const double from = 270 + 90 * k;
            page.shapes.push_back(KitShape::MakeRound(KitShape::Arc, centres[k], r, c.pen, "fillet",
                                                      from * kRadian, (from + 90) * kRadian));
        }
        (void)convert(page, c.dpi, 0);
        const double px = 25.4 / c.dpi;
        const auto apart = [](KitPoint a, KitPoint b) { return std::hypot(a.x - b.x, a.y - b.y); };
        // Distance of p from the line through a and b.
        const auto off = [&](KitPoint p, KitPoint a, KitPoint b) {
            return std::fabs((p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x)) / apart(a, b);
        };
        int fillets = 0, sides = 0;
        std::string found;
        for (const KitShape& s : gResults.pieces) {
            if (s.kind == KitShape::Arc) {
                for (const KitPoint& centre : centres)
                    if (apart(s.c, centre) <= px && std::fabs(s.r - r) <= std::max(0.01 * r, px)) {
                        ++fillets;
                        break;
                    }
                found += " arc about (" + std::to_string(s.c.x) + ", " + std::to_string(s.c.y) +
                         ") r " + std::to_string(s.r) + ";";
            } else if (s.kind == KitShape::Line) {
                for (const auto& side : ends) {
                    const bool same =
                        (apart(s.a, side[0]) <= 0.25 && apart(s.b, side[1]) <= 0.25) ||
                        (apart(s.a, side[1]) <= 0.25 && apart(s.b, side[0]) <= 0.25);
                    if (same && off(s.a, side[0], side[1]) <= px / 2 &&
                        off(s.b, side[0], side[1]) <= px / 2) {
                        ++sides;
                        break;
                    }
                }
                found += " line (" + std::to_string(s.a.x) + ", " + std::to_string(s.a.y) +
                         ") to (" + std::to_string(s.b.x) + ", " + std::to_string(s.b.y) + ");";
            }
        }
        SCOPED_TRACE("radius " + std::to_string(r) + " mm, pen " + std::to_string(c.pen) + ", " +
                     std::to_string(int(c.dpi)) + " dpi:" + found);
        EXPECT_GE(fillets, c.fillets);
        EXPECT_GE(sides, c.sides);
    }
}

// A lever's end: a boss of radius 8 mm whose arm's two sides, 3 mm either
// side of its centre, run into it through fillets of radius r. The
// fillet's circle keeps r from the side and 8 + r from the boss's centre:
// its centre lies sqrt((8 + r)^2 - (3 + r)^2) along the side from the
// boss's centre, r off it, and it touches the side at its foot there and
// the boss 8 / (8 + r) of the way from the boss's centre to its own. A
// fillet counts when given back as an arc about that centre within a
// pixel, its radius within 3 % or a pixel, and ending within 0.25 mm of
// both tangent points; a side or the boss when it ends within 0.25 mm of
// its tangent point (a corner left square ends a fillet's width off).
TEST_F(R2vSmallFigureTest, FilletsBetweenLineAndArcMeetBoth)
{
    struct Case {
        double radius, pen, dpi;
        int fillets, sides, bossEnds; // of 2 each, given back so
    };
    // Floors at today's figures (none of them before line and arc had
    // fillets): most fillets come out 3 to 7 % off their radius.
    const Case cases[] = {{2, 0.35, 300, 1, 2, 2}, {2, 0.35, 400, 0, 2, 2}, {2, 0.7, 300, 0, 2, 2},
                          {2, 0.7, 400, 1, 2, 2},  {4, 0.35, 300, 1, 2, 2}, {4, 0.35, 400, 0, 1, 1},
                          {4, 0.7, 300, 0, 1, 1},  {4, 0.7, 400, 0, 2, 2}};
    constexpr double kBoss = 8, kHalfArm = 3, kArmTo = 60;
    const KitPoint boss{20, 20};
    for (const Case& c : cases) {
        const double r = c.radius;
        const double along = std::sqrt((kBoss + r) * (kBoss + r) - (kHalfArm + r) * (kHalfArm + r));
        struct Expected {
            KitPoint centre, onSide, onBoss;
        };
        std::vector<Expected> fillets;
        for (const double side : {1.0, -1.0}) {
            const KitPoint o{boss.x + along, boss.y + side * (kHalfArm + r)};
            const double share = kBoss / (kBoss + r);
            fillets.push_back({o,
                               {o.x, boss.y + side * kHalfArm},
                               {boss.x + share * (o.x - boss.x), boss.y + share * (o.y - boss.y)}});
        }
        KitPage page;
        page.widthMm = 70;
        page.heightMm = 40;
        const Expected& up = fillets[0];
        const Expected& down = fillets[1];
        const double toBoss = std::atan2(up.onBoss.y - boss.y, up.onBoss.x - boss.x);
        page.shapes.push_back(KitShape::MakeRound(KitShape::Arc, boss, kBoss, c.pen, "boss", toBoss,
                                                  2 * std::numbers::pi - toBoss));
        for (const Expected& f : fillets) {
            page.shapes.push_back(
                KitShape::MakeLine(f.onSide, {kArmTo, f.onSide.y}, c.pen, "side"));
            // Counter-clockwise (y up) from the boss to the side above the
            // arm, from the side to the boss below it.
            const double atBoss = std::atan2(f.onBoss.y - f.centre.y, f.onBoss.x - f.centre.x);
            const double atSide = std::atan2(f.onSide.y - f.centre.y, f.onSide.x - f.centre.x);
            const bool above = f.centre.y > boss.y;
            page.shapes.push_back(KitShape::MakeRound(KitShape::Arc, f.centre, r, c.pen, "fillet",
                                                      above ? atBoss : atSide,
                                                      above ? atSide : atBoss));
        }
        page.shapes.push_back(
            KitShape::MakeLine({kArmTo, down.onSide.y}, {kArmTo, up.onSide.y}, c.pen, "end"));
        (void)convert(page, c.dpi, 0);
        const double px = 25.4 / c.dpi;
        const auto apart = [](KitPoint a, KitPoint b) { return std::hypot(a.x - b.x, a.y - b.y); };
        const auto endsAt = [&](const KitShape& s, KitPoint p) {
            return std::min(apart(s.a, p), apart(s.b, p)) <= 0.25;
        };
        int found = 0, sides = 0, bossEnds = 0;
        std::string seen;
        for (const KitShape& s : gResults.pieces) {
            for (const Expected& f : fillets) {
                if (s.kind == KitShape::Arc && apart(s.c, f.centre) <= px &&
                    std::fabs(s.r - r) <= std::max(0.03 * r, px) && endsAt(s, f.onSide) &&
                    endsAt(s, f.onBoss))
                    ++found;
                if (s.kind == KitShape::Line && endsAt(s, f.onSide))
                    ++sides;
                if (s.kind == KitShape::Arc && std::fabs(s.r - kBoss) <= px && endsAt(s, f.onBoss))
                    ++bossEnds;
            }
            seen += std::string(s.kind == KitShape::Line ? " line" : " arc r ") +
                    (s.kind == KitShape::Line ? "" : std::to_string(s.r)) + " (" +
                    std::to_string(s.a.x) + ", " + std::to_string(s.a.y) + ") to (" +
                    std::to_string(s.b.x) + ", " + std::to_string(s.b.y) + ");";
        }
        SCOPED_TRACE("radius " + std::to_string(r) + " mm, pen " + std::to_string(c.pen) + ", " +
                     std::to_string(int(c.dpi)) + " dpi:" + seen);
        EXPECT_GE(found, c.fillets);
        EXPECT_GE(sides, c.sides);
        EXPECT_GE(bossEnds, c.bossEnds);
    }
}

// The D, B, P and S of a stroke font at 2.5 to 7 mm in 0.25 and 0.35 mm
// pens: straight bars running into bows tangent to them (the D's
// corners, the B's and P's half circles, the S's bows either side of its
// diagonal), each scored against the drawn stroke (strictly: a line by
// both ends, an arc by its centre, radius and ends within 0.25 mm). A
// bow stays within the partition's two pixels of its bar's line for
// several pixels past the tangent point, so the bar's piece ran on into
// the bow, or the bow took the bar's end, and the merging then took the
// two as one arc or one line. Floors at today's figures (110 bars and 55
// bows at 400 dpi before bars and bows stopped merging and the larger
// bows' boundaries moved to their tangent points; 97 and 48 at 300).
TEST_F(R2vSmallFigureTest, LetteredBarsStopAtTheirBows)
{
    const std::vector<GlyphStroke> glyphs[] = {
        // D
        {{false, 0, 0, 3, 0, 0},
         {true, 3, 2, 2, 270, 90},
         {false, 5, 2, 5, 7, 0},
         {true, 3, 7, 2, 0, 90},
         {false, 3, 9, 0, 9, 0},
         {false, 0, 9, 0, 0, 0}},
        kGlyphB,
        kGlyphP,
        // S
        {{true, 3, 5, 5, 233.13, 36.87},
         {true, 3, 2, 2, 270, 152.98},
         {false, 3.90857, 3.78171, 1.09143, 5.21829, 0},
         {true, 2, 7, 2, 90, 152.98},
         {true, 2, 2.5, 6.5, 67.38, 22.62}},
    };
    struct Case {
        double dpi;
        int bars, bows; // of 192 and 144
    };
    const Case cases[] = {{300, 97, 48}, {400, 111, 55}};
    for (const Case& c : cases) {
        int bars = 0, bows = 0;
        std::string misses;
        const auto letter = [&](KitPage& page, int n, const auto& at, double k, double pen) {
            addGlyph(page, glyphs[n % 4], at, k, pen);
        };
        const auto score = [&](const KitPage& page) {
            const StrictByTag s = strictByTag(page, c.dpi);
            bars += s.matched("bar");
            bows += s.matched("bow");
            misses += s.misses;
        };
        forEachLetteredPage(*this, c.dpi, {0.039, 0.033}, letter, score, {0.25, 0.35},
                            {2.5, 3.5, 5, 7});
        SCOPED_TRACE(std::to_string(int(c.dpi)) + " dpi: " + std::to_string(bars) + " bars, " +
                     std::to_string(bows) + " bows\n" + misses);
        EXPECT_GE(bars, c.bars);
        EXPECT_GE(bows, c.bows);
    }
}

} // namespace
