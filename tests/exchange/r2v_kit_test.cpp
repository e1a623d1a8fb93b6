// The quality kit's scorer, renderer and DXF reader against hand-worked
// cases, and the kit's fixed CI page (r2v_kit/ci-page.truth, made by
// bench/r2v_kit_pages.py --fixture: a plate with fillets, slots and
// grooves, a dimension, a hatched section, wires with junction dots,
// capacitor plates 0.2 mm apart and small squares, on A6) converted by the
// program's path: File › Open of a Group 4 TIFF, the single vector output
// in drawing mode, the DXF read back. The floors sit just below what the
// conversion reaches today, so that a change that makes it worse fails;
// a failure prints the figures. Raise them when the conversion improves.

#include "tests/support/fuzz_seeds.h"
#include "tests/support/r2v_kit.h"
#include "tests/support/r2v_kit_entities.h"
#include "tests/support/r2v_kit_program.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <spawn.h>

extern char** environ;

namespace {

KitShape line(double x1, double y1, double x2, double y2)
{
    KitShape s;
    s.kind = KitShape::Line;
    s.a = {x1, y1};
    s.b = {x2, y2};
    s.pen = 0.35;
    return s;
}

KitShape arc(double cx, double cy, double r, double fromDegrees, double toDegrees)
{
    KitShape s;
    s.kind = KitShape::Arc;
    s.c = {cx, cy};
    s.r = r;
    s.a0 = fromDegrees * std::numbers::pi / 180;
    s.a1 = toDegrees * std::numbers::pi / 180;
    s.pen = 0.35;
    return s;
}

KitShape round(KitShape::Kind kind, double cx, double cy, double r)
{
    KitShape s;
    s.kind = kind;
    s.c = {cx, cy};
    s.r = r;
    s.pen = 0.35;
    return s;
}

KitPage pageOf(std::vector<KitShape> shapes)
{
    KitPage page;
    page.widthMm = 100;
    page.heightMm = 80;
    page.shapes = std::move(shapes);
    return page;
}

KitDxf resultOf(std::vector<KitShape> pieces)
{
    KitDxf dxf;
    dxf.read = true;
    dxf.pieces = std::move(pieces);
    return dxf;
}

// Windows of a scan as inputs of the conversion's fuzz target: the options
// byte (the resolution in bits 2-3), the width less one in two bytes, the
// rows' bits running on. Windows without ink are left out.
void writeConversionSeeds(const KitBitmap& bm, const std::string& name)
{
    constexpr int w = 512, h = 120; // within the target's 8 KB
    const uint8_t resolution = bm.dpi == 300 ? 1 : bm.dpi == 400 ? 2 : 3;
    int written = 0;
    for (int y0 = 0; y0 + h <= bm.height && written < 24; y0 += h)
        for (int x0 = 0; x0 + w <= bm.width && written < 24; x0 += w) {
            std::string bytes{char(resolution << 2), char((w - 1) & 255), char((w - 1) >> 8)};
            std::string bits(size_t(w) * h / 8, '\0');
            int ink = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (bm.At(x0 + x, y0 + y)) {
                        const size_t i = size_t(y) * w + size_t(x);
                        bits[i / 8] = char(bits[i / 8] | (0x80 >> (i % 8)));
                        ++ink;
                    }
            if (ink == 0)
                continue;
            writeFuzzSeed("conversion", name + "-" + std::to_string(written++), bytes + bits);
        }
}

TEST(R2vKitScore, FindsAnEntityWhenPiecesLieAlongMostOfIt)
{
    const KitPage page = pageOf({line(10, 10, 30, 10)});
    struct Case {
        const char* what;
        std::vector<KitShape> pieces;
        int found, precise;
    };
    const Case cases[] = {
        {"the same line", {line(10, 10, 30, 10)}, 1, 1},
        {"reversed, 0.2 mm off", {line(30, 10.2, 10, 10.2)}, 1, 1},
        {"0.3 mm off", {line(10, 10.3, 30, 10.3)}, 0, 0},
        {"a chain of three",
         {line(10, 10, 17, 10), line(17, 10, 24, 10), line(24, 10, 30, 10)},
         1,
         3},
        {"stopping 1.5 mm short", {line(11.5, 10, 30, 10)}, 0, 1},
        {"stopping 0.5 mm short", {line(10.5, 10, 30, 10)}, 1, 1},
        {"crossed only", {line(20, 0, 20, 20)}, 0, 0},
        {"running 1 mm past", {line(10, 10, 31, 10)}, 1, 0},
        {"as an arc of 20 mm radius", {arc(20, -9.9, 20, 60, 120)}, 0, 0},
    };
    for (const Case& c : cases) {
        const KitScore s = ScoreKit(page, resultOf(c.pieces), 400);
        EXPECT_EQ(s.Found(), c.found) << c.what;
        EXPECT_EQ(s.precise, c.precise) << c.what;
        EXPECT_EQ(s.results, int(c.pieces.size())) << c.what;
    }
}

TEST(R2vKitScore, ArcsCirclesAndDots)
{
    KitShape dot = round(KitShape::Dot, 50, 50, 0.6);
    const KitPage page = pageOf({arc(20, 20, 4, 0, 90), round(KitShape::Circle, 60, 20, 3), dot});
    // An arc 10 % large misses by 0.4 mm; one 5 % large is found, with its
    // radius error.
    KitScore s = ScoreKit(page, resultOf({arc(20, 20, 4.4, 0, 90)}), 400);
    EXPECT_EQ(s.found[KitShape::Arc], 0);
    s = ScoreKit(page, resultOf({arc(20, 20, 4.2, 0, 90)}), 400);
    EXPECT_EQ(s.found[KitShape::Arc], 1);
    ASSERT_EQ(s.radiusErrorCount, 1);
    EXPECT_NEAR(s.radiusErrorSum, 0.05, 1e-9);
    // A fillet found as an arc, the tangent line below it passing close to
    // its lower end, is found by its own kind; found as lines, it is not.
    s = ScoreKit(page, resultOf({arc(20, 20, 4, 0, 90), line(24, 20, 24, 10)}), 400);
    EXPECT_EQ(s.found[KitShape::Arc], 1);
    EXPECT_EQ(s.foundSameKind, 1);
    s = ScoreKit(page,
                 resultOf({line(24, 20, 23.464, 22), line(23.464, 22, 22, 23.464),
                           line(22, 23.464, 20, 24)}),
                 400);
    EXPECT_EQ(s.found[KitShape::Arc], 1);
    EXPECT_EQ(s.foundSameKind, 0);
    // A circle found as two half arcs: a chain of the same kind.
    s = ScoreKit(page, resultOf({arc(60, 20, 3, 0, 180), arc(60, 20, 3, 180, 360)}), 400);
    EXPECT_EQ(s.found[KitShape::Circle], 1);
    EXPECT_EQ(s.foundSameKind, 1);
    EXPECT_EQ(s.coveringPieces, 2);
    // A dot is found by a round result centred on it; an arc beside it is
    // on the dot's ink (precise) but does not find it.
    s = ScoreKit(page, resultOf({round(KitShape::Circle, 50.1, 50, 0.3)}), 400);
    EXPECT_EQ(s.found[KitShape::Dot], 1);
    s = ScoreKit(page, resultOf({arc(50.6, 50, 0.3, 90, 270)}), 400);
    EXPECT_EQ(s.found[KitShape::Dot], 0);
    EXPECT_EQ(s.precise, 1);
    EXPECT_EQ(s.truthSmallCircles, 0);
}

// Each true arc's radius against the result arc matched to it, and which
// arcs are fillets (tangent to a line at both ends), on hand-worked
// corners: one 5 % large about its own centre, one 3 % small about a
// centre 0.3 mm off (matched by lying on the ink), one not found beside a
// concentric arc that was, one whose second line turns 3.6 degrees off its
// tangent, and a lettering corner found exactly.
TEST(R2vKitScore, MeasuresEachArcsRadiusAndKnowsTheFillets)
{
    KitShape lettering = arc(55, 42, 2, 270, 360);
    lettering.tag = "text";
    KitShape letteringBar = line(40, 40, 55, 40), letteringStem = line(57, 42, 57, 50);
    letteringBar.tag = letteringStem.tag = "text";
    const KitPage page =
        pageOf({line(5, 10, 20, 10), arc(20, 14, 4, 270, 360), line(24, 14, 24, 30),
                line(30, 10, 45, 10), arc(45, 16, 6, 270, 360), line(51, 16, 51, 30),
                line(60, 10, 75, 10), arc(75, 13, 3, 270, 360), line(78, 13, 78, 30),
                arc(75, 13, 4.5, 270, 360), line(5, 40, 20, 40), arc(20, 44, 4, 270, 360),
                line(24, 44, 25, 60), letteringBar, lettering, letteringStem});
    const KitScore s = ScoreKit(
        page,
        resultOf({arc(20, 14, 4.2, 270, 360), arc(45.3, 16, 5.82, 270, 360),
                  arc(75, 13, 4.5, 270, 360), arc(20, 44, 4, 270, 360), arc(55, 42, 2, 270, 360)}),
        400);
    struct Expected {
        double r;
        bool fillet, lettering, matched;
        double error;
    };
    const Expected expected[] = {{4, true, false, true, 0.05}, {6, true, false, true, -0.03},
                                 {3, true, false, false, 0},   {4.5, false, false, true, 0},
                                 {4, false, false, true, 0},   {2, true, true, true, 0}};
    ASSERT_EQ(s.arcRadii.size(), std::size(expected));
    for (size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        const KitArcRadius& a = s.arcRadii[k];
        EXPECT_EQ(a.r, expected[k].r);
        EXPECT_EQ(a.fillet, expected[k].fillet);
        EXPECT_EQ(a.lettering, expected[k].lettering);
        EXPECT_EQ(a.matched, expected[k].matched);
        EXPECT_NEAR(a.error, expected[k].error, 1e-9);
    }
    // The fillets' median and mean differ: 0 and 0.02 / 3.
    std::vector<double> fillets;
    for (const KitArcRadius& a : s.arcRadii)
        if (a.fillet && a.matched)
            fillets.push_back(a.error);
    EXPECT_NEAR(KitMedian(fillets), 0, 1e-9);
    EXPECT_NEAR(KitMedian({0.05, -0.03}), 0.01, 1e-12);
    EXPECT_EQ(KitMedian({}), 0);
    // The records add up with the rest of the score.
    KitScore both = s;
    both += s;
    EXPECT_EQ(both.arcRadii.size(), 2 * std::size(expected));
}

TEST(R2vKitScore, CountsTheKnownFaults)
{
    const KitPage page = pageOf({line(10, 10, 30, 10), line(50, 10, 50, 30)});
    const double px = 25.4 / 400;
    // Each line 1 px up (y grows upward) and 1 px left; a fragment; a ring
    // dot; a duplicate; a zero-length line.
    const KitScore s =
        ScoreKit(page,
                 resultOf({line(10, 10 + px, 30, 10 + px), line(50 - px, 10, 50 - px, 30),
                           line(40, 10, 40.2, 10), round(KitShape::Circle, 20, 10, 0.1),
                           line(30, 10 + px, 10, 10 + px), line(12, 10, 12, 10)}),
                 400);
    EXPECT_EQ(s.fragments, 2); // the 0.2 mm line and the zero-length one
    EXPECT_EQ(s.smallCircles, 1);
    EXPECT_EQ(s.duplicates, 1);
    EXPECT_EQ(s.zeroLength, 1);
    ASSERT_EQ(s.offsetDownCount, 2);
    EXPECT_NEAR(s.offsetDownSum / s.offsetDownCount, -1, 1e-6);
    ASSERT_EQ(s.offsetRightCount, 1);
    EXPECT_NEAR(s.offsetRightSum, -1, 1e-6);
}

// What no stroke of its own can show is counted apart, and still scored:
// the circles of a disc drawn as concentric circles (0.12 mm apart in a
// 0.5 mm pen: the outer one's inner edge is lost too), the lines of a hatch
// drawn solid, two lines closer than their pen; not a lone line, lines a
// crossing touches only at one place, nor two lines with white between.
TEST(R2vKitScore, CountsApartWhatNoStrokeCanShow)
{
    std::vector<KitShape> shapes;
    for (int k = 1; k <= 10; ++k) {
        KitShape c = round(KitShape::Circle, 20, 20, 0.12 * k);
        c.pen = 0.5;
        shapes.push_back(c);
    }
    for (int k = 0; k <= 10; ++k)
        shapes.push_back(line(40, 10 + 0.3 * k, 50, 10 + 0.3 * k)); // solid
    shapes.push_back(line(60, 10, 70, 10));                         // lone
    shapes.push_back(line(60, 20, 70, 20));                         // crossed
    shapes.push_back(line(65, 15, 65, 25));
    shapes.push_back(line(60, 30, 70, 30)); // 0.3 mm apart in 0.35 mm pens
    shapes.push_back(line(60, 30.3, 70, 30.3));
    shapes.push_back(line(60, 40, 70, 40)); // 0.8 mm apart
    shapes.push_back(line(60, 40.8, 70, 40.8));
    const KitPage page = pageOf(shapes);
    const KitScore s = ScoreKit(page, resultOf({line(60, 10, 70, 10), line(40, 10, 50, 10)}), 400);
    EXPECT_EQ(s.Truth(), 28);
    EXPECT_EQ(s.hidden[size_t(KitShape::Circle)], 10);
    // The hatch's eleven lines, the two close ones.
    EXPECT_EQ(s.hidden[size_t(KitShape::Line)], 13);
    EXPECT_EQ(s.Found(), 2);
    EXPECT_EQ(s.HiddenFound(), 1);
    EXPECT_NEAR(s.ShownRecall(), 100.0 / 5, 1e-9);
    // By kind: the five lines that show, one found; no circle shows.
    EXPECT_NEAR(s.ShownRecallOf(KitShape::Line), 100.0 / 5, 1e-9);
    EXPECT_EQ(s.ShownRecallOf(KitShape::Circle), 100);
}

TEST(R2vKitScore, LeavesOutWhatIsNotWhollyOnThePageOrIsUnscored)
{
    KitPage page = pageOf({line(-5, 10, 20, 10), line(10, 20, 30, 20), line(10, 40, 30, 40),
                           round(KitShape::Circle, 95, 70, 6)});
    page.ignore.push_back({25, 35, 50, 50});
    // The unscored box also takes the result piece that touches it.
    const KitScore s = ScoreKit(page, resultOf({line(10, 20, 30, 20), line(12, 40, 30, 40)}), 400);
    EXPECT_EQ(s.Truth(), 1);
    EXPECT_EQ(s.Found(), 1);
    EXPECT_EQ(s.results, 1);
}

// An arc is on the page when the arc is, though its circle is not: a
// kerb's arc of 130 mm radius centred below the page, and the box of a
// quarter arc is the quarter's.
TEST(R2vKitScore, ScoresAnArcWhoseCircleLeavesThePage)
{
    const KitPage page = pageOf({arc(50, -100, 130, 75, 105)});
    const KitScore s = ScoreKit(page, resultOf({arc(50, -100, 130, 75, 105)}), 400);
    EXPECT_EQ(s.Truth(), 1);
    EXPECT_EQ(s.Found(), 1);
    EXPECT_EQ(s.precise, 1);
    const KitBox box = arc(10, 20, 5, 0, 90).Box();
    EXPECT_NEAR(box.minX, 10, 1e-9);
    EXPECT_NEAR(box.minY, 20, 1e-9);
    EXPECT_NEAR(box.maxX, 15, 1e-9);
    EXPECT_NEAR(box.maxY, 25, 1e-9);
}

// The check without truth, against lengths worked by hand: a 0.35 mm
// stroke from x = 10 to 30 at y = 10 has ink to 10.175 mm either side
// (and round ends to x = 30.175), one pixel more (0.0635 mm at 400 dpi)
// counts as on ink.
TEST(R2vKitScore, MeasuresWhatLiesOverBlankPaper)
{
    KitPage page = pageOf({line(10, 10, 30, 10)});
    const KitBitmap scan = RenderKitPage(page, 400);
    const double px = 25.4 / 400, inkEnd = 30.175 + px;
    struct Case {
        const char* what;
        KitShape piece;
        double off; // mm over blank paper
        int offInk; // more than 0.3 mm of it
    };
    const Case cases[] = {
        {"on the stroke", line(10, 10, 30, 10), 0, 0},
        {"2 mm past its end", line(10, 10, 32, 10), 32 - inkEnd, 1},
        {"0.2 mm past its end", line(10, 10, 30.4, 10), 30.4 - inkEnd, 0},
        {"0.5 mm beside it", line(10, 10.5, 30, 10.5), 20, 1},
        {"across it", line(20, 5, 20, 15), 10 - 2 * (0.175 + px), 1},
        // Crossing the stroke once, at (29, 10).
        {"a circle round its end", round(KitShape::Circle, 30, 10, 1),
         2 * std::numbers::pi - 2 * (0.175 + px), 1},
    };
    for (const Case& c : cases) {
        KitScore s;
        ScoreKitOnInk(s, page, scan, resultOf({c.piece}));
        // Within a pixel each end (the ink's edge lies on pixel borders).
        EXPECT_NEAR(s.offInkLength, c.off, 2 * px) << c.what;
        EXPECT_EQ(s.offInk, c.offInk) << c.what;
        EXPECT_NEAR(s.inkCheckedLength, c.piece.Length(), 1e-9) << c.what;
        EXPECT_NEAR(s.OffInkShare(), 100 * s.offInkLength / c.piece.Length(), 1e-9) << c.what;
    }
    // A result touching an unscored box is not looked at.
    page.ignore.push_back({40, 0, 60, 20});
    KitScore s;
    ScoreKitOnInk(s, page, scan, resultOf({line(35, 10, 45, 10)}));
    EXPECT_EQ(s.offInk, 0);
    EXPECT_EQ(s.inkCheckedLength, 0);
}

// Precision by kind: a round result on a dot counts as a dot; arcs and
// circles under half a pixel of radius are counted as radius 0.
TEST(R2vKitScore, PrecisionByKindAndRadiusZero)
{
    const KitPage page =
        pageOf({line(10, 10, 30, 10), arc(50, 50, 4, 0, 90), round(KitShape::Dot, 70, 20, 0.5)});
    const double px = 25.4 / 400;
    const KitScore s = ScoreKit(
        page,
        resultOf({line(10, 10, 30, 10), line(10, 40, 30, 40), arc(50, 50, 4, 0, 90),
                  arc(50, 50, 6, 0, 90), round(KitShape::Circle, 70.1, 20, 0.3),
                  round(KitShape::Circle, 70, 20, 0.4 * px), round(KitShape::Circle, 20, 60, 2),
                  round(KitShape::Circle, 20, 70, 0.6 * px)}),
        400);
    EXPECT_EQ(s.resultsByKind[KitShape::Line], 2);
    EXPECT_EQ(s.preciseByKind[KitShape::Line], 1);
    EXPECT_EQ(s.resultsByKind[KitShape::Arc], 2);
    EXPECT_EQ(s.preciseByKind[KitShape::Arc], 1);
    EXPECT_EQ(s.resultsByKind[KitShape::Dot], 2);
    EXPECT_EQ(s.preciseByKind[KitShape::Dot], 2);
    EXPECT_EQ(s.resultsByKind[KitShape::Circle], 2);
    EXPECT_EQ(s.preciseByKind[KitShape::Circle], 0);
    EXPECT_EQ(s.zeroRadius, 1);
    EXPECT_DOUBLE_EQ(s.PrecisionOf(KitShape::Line), 50);
    EXPECT_DOUBLE_EQ(s.RecallOf(KitShape::Dot), 100);
}

// The measure by entity on hand-made cases, each worked by hand: how many
// true entities are matched (strictly, and in all), and how many results.
TEST(R2vKitEntities, MatchesEachResultToAtMostOneEntity)
{
    // A line 20 mm along x; an arc of radius 10 from 0 to 90 degrees; a
    // circle of radius 3. At 400 dpi a pixel is 0.0635 mm, so the radius
    // limit is 1 % (0.1 mm) for the arc, a pixel for the circle.
    const KitShape truthLine = line(10, 10, 30, 10);
    const KitShape truthArc = arc(50, 20, 10, 0, 90);
    const KitShape truthCircle = round(KitShape::Circle, 20, 50, 3);
    struct Case {
        const char* what;
        std::vector<KitShape> truth, results;
        int strict, matched, resultsMatched;
    };
    const Case cases[] = {
        {"the line exact", {truthLine}, {line(10, 10, 30, 10)}, 1, 1, 1},
        {"the line reversed", {truthLine}, {line(30, 10, 10, 10)}, 1, 1, 1},
        {"ends 0.2 mm off", {truthLine}, {line(10, 10.2, 30, 10.2)}, 1, 1, 1},
        {"ends 0.3 mm off across", {truthLine}, {line(10, 10.3, 30, 10.3)}, 0, 0, 0},
        {"one end 0.3 mm short", {truthLine}, {line(10.3, 10, 30, 10)}, 0, 0, 0},
        {"one end 0.2 mm short", {truthLine}, {line(10.2, 10, 30, 10)}, 1, 1, 1},
        {"overshoot 0.2 mm", {truthLine}, {line(9.8, 10, 30, 10)}, 1, 1, 1},
        {"overshoot 0.4 mm", {truthLine}, {line(9.6, 10, 30, 10)}, 0, 0, 0},
        {"two lines, gap 0.2 mm",
         {truthLine},
         {line(10, 10, 19.9, 10), line(20.1, 10, 30, 10)},
         0,
         1,
         2},
        {"two lines, gap 0.3 mm",
         {truthLine},
         {line(10, 10, 19.85, 10), line(20.15, 10, 30, 10)},
         0,
         0,
         0},
        {"two lines, one running 0.4 mm past the end",
         {truthLine},
         {line(10, 10, 20, 10), line(20, 10, 30.4, 10)},
         0,
         0,
         0},
        {"three lines, one short one in the gap",
         {truthLine},
         {line(10, 10, 19.9, 10), line(19.95, 10, 20.05, 10), line(20.1, 10, 30, 10)},
         0,
         1,
         3},
        {"a repeated piece is not claimed",
         {truthLine},
         {line(10, 10, 20, 10), line(20, 10, 30, 10), line(12, 10.05, 18, 10.05)},
         0,
         1,
         2},
        {"a line as an arc", {truthLine}, {arc(20, -990, 1000, 89.4, 90.6)}, 0, 0, 0},
        {"one result, two truths",
         {truthLine, line(10, 10.1, 30, 10.1)},
         {line(10, 10.05, 30, 10.05)},
         1,
         1,
         1},
        {"the arc exact", {truthArc}, {arc(50, 20, 10, 0, 90)}, 1, 1, 1},
        {"the arc's radius 0.5 % off", {truthArc}, {arc(50, 20, 10.05, 0, 90)}, 1, 1, 1},
        {"the arc's radius 2 % off", {truthArc}, {arc(50, 20, 10.2, 0, 90)}, 0, 0, 0},
        {"the arc's centre 0.3 mm off", {truthArc}, {arc(50.3, 20, 10, 0, 90)}, 0, 0, 0},
        {"the arc an end 2 degrees short (0.35 mm)", {truthArc}, {arc(50, 20, 10, 2, 90)}, 0, 0, 0},
        {"the arc in two, gap 0.2 mm",
         {truthArc},
         {arc(50, 20, 10, 0, 44.43), arc(50, 20, 10, 45.57, 90)},
         0,
         1,
         2},
        {"the arc as lines",
         {truthArc},
         {line(60, 20, 57.07, 27.07), line(57.07, 27.07, 50, 30)},
         0,
         0,
         0},
        {"the circle exact", {truthCircle}, {round(KitShape::Circle, 20, 50, 3)}, 1, 1, 1},
        {"the circle a pixel and more large",
         {truthCircle},
         {round(KitShape::Circle, 20, 50, 3.07)},
         0,
         0,
         0},
        {"the circle as one whole arc", {truthCircle}, {arc(20, 50, 3, 0, 360)}, 0, 1, 1},
        {"the circle in two half arcs",
         {truthCircle},
         {arc(20, 50, 3, 0, 180), arc(20, 50, 3, 180, 360)},
         0,
         1,
         2},
        {"the circle in half arcs, a gap of 0.3 mm",
         {truthCircle},
         {arc(20, 50, 3, 6, 180), arc(20, 50, 3, 186, 360)},
         0,
         0,
         0},
    };
    const KitPage page = pageOf({});
    for (const Case& c : cases) {
        const KitEntityScore s = ScoreKitEntities(page, c.truth, resultOf(c.results), 400);
        EXPECT_EQ(s.Strict(), c.strict) << c.what;
        EXPECT_EQ(s.Matched(), c.matched) << c.what;
        EXPECT_EQ(s.ResultsMatched(), c.resultsMatched) << c.what;
        EXPECT_EQ(s.Truth(), int(c.truth.size())) << c.what;
        EXPECT_EQ(s.Results(), int(c.results.size())) << c.what;
    }
}

// Each miss is put down to what the results near it did, judged by hand.
TEST(R2vKitEntities, SaysWhyAnEntityWasMissed)
{
    const KitShape truthLine = line(10, 10, 30, 10);
    const KitShape truthArc = arc(50, 20, 10, 0, 90);
    const KitShape truthCircle = round(KitShape::Circle, 20, 50, 3);
    std::vector<KitShape> chords; // the arc as eight lines, 0.05 mm off it at most
    for (int k = 0; k < 8; ++k)
        chords.push_back(
            KitShape::MakeLine(truthArc.At(k / 8.0), truthArc.At((k + 1) / 8.0), 0.35, "part"));
    struct Case {
        const char* what;
        KitShape truth;
        std::vector<KitShape> results;
        KitMissCause cause;
    };
    const Case cases[] = {
        {"nothing near", truthLine, {line(10, 15, 30, 15)}, kMissTraced},
        {"a third traced", truthLine, {line(10, 10, 16.5, 10)}, kMissTraced},
        {"overshoot 0.4 mm", truthLine, {line(9.6, 10, 30, 10)}, kMissPast},
        {"a second line 0.4 mm past the end",
         truthLine,
         {line(10, 10, 20, 10), line(20, 10, 30.4, 10)},
         kMissPast},
        {"one end 0.3 mm short", truthLine, {line(10.3, 10, 30, 10)}, kMissCut},
        {"two lines, gap 0.3 mm",
         truthLine,
         {line(10, 10, 19.85, 10), line(20.15, 10, 30, 10)},
         kMissCut},
        {"a line tilted across it", truthLine, {line(10, 10, 30, 10.4)}, kMissCut},
        {"a line as an arc", truthLine, {arc(20, -990, 1000, 89.4, 90.6)}, kMissKind},
        {"the arc as lines", truthArc, chords, kMissKind},
        {"the arc's radius 2 % off", truthArc, {arc(50, 20, 10.2, 0, 90)}, kMissCircle},
        {"the arc's centre 0.3 mm off", truthArc, {arc(50.3, 20, 10, 0, 90)}, kMissCircle},
        {"the arc an end 2 degrees short", truthArc, {arc(50, 20, 10, 2, 90)}, kMissCut},
        {"the arc 3 degrees past an end", truthArc, {arc(50, 20, 10, 0, 93)}, kMissPast},
        {"the circle in half arcs, a gap of 0.3 mm",
         truthCircle,
         {arc(20, 50, 3, 6, 180), arc(20, 50, 3, 186, 360)},
         kMissCut},
        {"the circle a pixel and more large",
         truthCircle,
         {round(KitShape::Circle, 20, 50, 3.07)},
         kMissCircle},
    };
    const KitPage page = pageOf({});
    for (const Case& c : cases) {
        KitEntityMatch match;
        const KitEntityScore s =
            ScoreKitEntities(page, {c.truth}, resultOf(c.results), 400, &match);
        ASSERT_EQ(s.Matched(), 0) << c.what;
        EXPECT_EQ(match.missCause[0], c.cause) << c.what;
        EXPECT_EQ(s.missedBy[size_t(c.cause)], 1) << c.what;
    }
}

// The truth as the page shows it: touching collinear lines of one pen are
// one entity, of two pens two; an entity drawn twice counts once; a filled
// dot is the circle on its centre line.
TEST(R2vKitEntities, TruthIsWhatThePageCanShow)
{
    KitShape thin = line(30, 10, 40, 10);
    thin.pen = 0.18;
    KitShape dot = round(KitShape::Dot, 60, 60, 0.675); // radius 0.5 in a 0.35 mm pen
    KitShape bare = round(KitShape::Dot, 70, 60, 0.6);  // no pen: the disc as one stroke
    bare.pen = 0;
    const KitPage page =
        pageOf({line(10, 10, 20, 10), line(20, 10, 30, 10), thin, line(10, 30, 20, 40),
                line(10, 30, 20, 40), line(50, 50, 55, 50), line(55.5, 50, 60, 50), dot, bare});
    const std::vector<KitShape> truth = KitEntityTruth(page);
    int lines = 0, circles = 0;
    for (const KitShape& t : truth) {
        lines += t.kind == KitShape::Line ? 1 : 0;
        circles += t.kind == KitShape::Circle ? 1 : 0;
    }
    // 10-20 and 20-30 joined; the thin 30-40 apart; the line drawn twice
    // once; 50-55 and 55.5-60 apart (a gap the page shows).
    EXPECT_EQ(lines, 5);
    EXPECT_EQ(circles, 2);
    const auto has = [&](KitPoint a, KitPoint b) {
        return std::any_of(truth.begin(), truth.end(), [&](const KitShape& t) {
            return t.kind == KitShape::Line && ((std::hypot(t.a.x - a.x, t.a.y - a.y) < 1e-9 &&
                                                 std::hypot(t.b.x - b.x, t.b.y - b.y) < 1e-9) ||
                                                (std::hypot(t.a.x - b.x, t.a.y - b.y) < 1e-9 &&
                                                 std::hypot(t.b.x - a.x, t.b.y - a.y) < 1e-9));
        });
    };
    EXPECT_TRUE(has({10, 10}, {30, 10}));
    EXPECT_TRUE(has({30, 10}, {40, 10}));
    for (const KitShape& t : truth)
        if (t.kind == KitShape::Circle && t.c.x == 60) {
            EXPECT_NEAR(t.r, 0.5, 1e-9);
            EXPECT_NEAR(t.pen, 0.35, 1e-9);
        } else if (t.kind == KitShape::Circle) {
            EXPECT_NEAR(t.r, 0.3, 1e-9);
            EXPECT_NEAR(t.pen, 0.6, 1e-9);
        }
    // A result at the dot's outer edge is 35 % large: no match.
    KitEntityScore s =
        ScoreKitEntities(page, truth, resultOf({round(KitShape::Circle, 60, 60, 0.675)}), 400);
    EXPECT_EQ(s.dotsMatched, 0);
    s = ScoreKitEntities(page, truth, resultOf({round(KitShape::Circle, 60.05, 60, 0.52)}), 400);
    EXPECT_EQ(s.dotsMatched, 1);
    EXPECT_EQ(s.dots, 2);
}

// Arcs of one pen touching on one circle are what the page shows: one arc,
// or the circle when they close round it.
TEST(R2vKitEntities, TouchingArcsOfOneCircleAreOne)
{
    KitShape thinHalf = arc(50, 10, 3, 180, 360);
    thinHalf.pen = 0.18;
    const KitPage page = pageOf({
        arc(10, 10, 3, 0, 180), arc(10, 10, 3, 180, 360), // a circle in halves
        arc(20, 10, 3, 300, 30), arc(20, 10, 3, 30, 100), arc(20, 10, 3, 100, 200), // across 0°
        arc(30, 10, 3, 0, 90), arc(30, 10, 3, 95, 180),                             // a gap: two
        arc(40, 10, 3, 0, 90), arc(40, 10, 2, 90, 180),                             // other radius
        arc(50, 10, 3, 0, 180), thinHalf,                                           // other pen
    });
    std::vector<std::string> got;
    for (const KitShape& t : KitEntityTruth(page)) {
        char text[64];
        if (t.kind == KitShape::Circle)
            std::snprintf(text, sizeof text, "circle %.0f r%.0f", t.c.x, t.r);
        else
            std::snprintf(text, sizeof text, "arc %.0f r%.0f %.0f-%.0f", t.c.x, t.r,
                          t.a0 * 180 / std::numbers::pi, t.a1 * 180 / std::numbers::pi);
        got.push_back(text);
    }
    std::sort(got.begin(), got.end());
    const std::vector<std::string> want{"arc 20 r3 300-200", "arc 30 r3 0-90", "arc 30 r3 95-180",
                                        "arc 40 r2 90-180",  "arc 40 r3 0-90", "arc 50 r3 0-180",
                                        "arc 50 r3 180-0",   "circle 10 r3"};
    EXPECT_EQ(got, want);
}

// A truth file's dot with a pen is a circle drawn in it and filled: its
// ink reaches half the pen past the circle; without a pen, as given.
TEST(R2vKitEntities, ReadsADotsPen)
{
    ScratchFolder folder;
    const std::string path = (folder.path() / "dots.truth").string();
    std::ofstream(path) << "page p ci 50 40\nD 10 10 0.5 dot 0.35\nD 20 10 0.6 dot\n";
    KitPage page;
    ASSERT_TRUE(ReadKitPage(path, page));
    ASSERT_EQ(page.shapes.size(), 2u);
    EXPECT_NEAR(page.shapes[0].r, 0.675, 1e-9);
    EXPECT_NEAR(page.shapes[0].pen, 0.35, 1e-9);
    EXPECT_NEAR(page.shapes[1].r, 0.6, 1e-9);
    EXPECT_EQ(page.shapes[1].pen, 0);
}

TEST(R2vKitRender, InkFollowsTheGeometry)
{
    // A dot of 2 mm radius and a line of 0.5 mm pen with round ends at 400
    // dpi: their ink is their area in pixels within 1 % (the line's slope
    // is not a small fraction, whose rows of pixel centres would fall
    // whole inside or outside its edges).
    const double s = 400 / 25.4;
    KitShape dot = round(KitShape::Dot, 20, 20, 2);
    KitShape bar = line(40, 40, 70, 55.7);
    bar.pen = 0.5;
    struct Case {
        KitShape shape;
        double areaMm2;
    };
    const Case cases[] = {{dot, std::numbers::pi * 4},
                          {bar, std::hypot(30, 15.7) * 0.5 + std::numbers::pi * 0.0625}};
    for (const Case& c : cases) {
        const KitBitmap bm = RenderKitPage(pageOf({c.shape}), 400);
        EXPECT_EQ(bm.width, 1575);
        EXPECT_EQ(bm.height, 1260);
        long ink = 0;
        for (uint8_t v : bm.ink)
            ink += v;
        EXPECT_NEAR(double(ink), c.areaMm2 * s * s, 0.01 * c.areaMm2 * s * s);
    }
    // The dot's centre pixel: x = 20 mm is column 314.96, y = 20 mm from the
    // bottom is row 1260 - 314.96.
    const KitBitmap bm = RenderKitPage(pageOf({dot}), 400);
    EXPECT_EQ(bm.At(314, 944), 1);
    EXPECT_EQ(bm.At(314 + 33, 944), 0); // 2.1 mm right
}

// potrace on a PBM into a DXF file, started by argument vector; its exit
// status, or -1.
int runPotrace(const std::string& dxf, const std::string& pbm)
{
    std::vector<std::string> args{"potrace", "-b", "dxf", "-o", dxf, "--", pbm};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "potrace", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An outside reader of the same pixels places the strokes where the
// truth has them: potrace's outlines of horizontal and vertical strokes of
// every pen lie, on average, on the strokes' centre lines (its y axis
// points up from the picture's lower edge, one unit a pixel).
TEST(R2vKitRender, PotraceFindsTheStrokesWhereTheTruthHasThem)
{
    const ScratchFolder folder;
    KitPage page = pageOf({});
    const double pens[] = {0.18, 0.25, 0.35, 0.5, 0.7};
    for (int k = 0; k < 20; ++k) {
        KitShape across = line(10 + k * 0.37, 5 + k * 3.7 + 0.013 * k * k, 90, 0);
        across.b.y = across.a.y;
        across.pen = pens[k % 5];
        KitShape down = line(5 + k * 4.3 + 0.011 * k * k, 10, 0, 75);
        down.b.x = down.a.x;
        down.pen = pens[k % 5];
        page.shapes.push_back(across);
        page.shapes.push_back(down);
    }
    for (double dpi : {300.0, 400.0}) {
        const KitBitmap bm = RenderKitPage(page, dpi);
        const std::string pbm = (folder / "page.pbm").string();
        const std::string dxf = (folder / "page.dxf").string();
        ASSERT_TRUE(WriteKitPbm(bm, pbm));
        ASSERT_EQ(runPotrace(dxf, pbm), 0);
        const KitDxf outlines = ReadDxfPieces(dxf, 25.4 / dpi);
        // Each straight outline piece of 1 mm or more along x or y, against
        // the nearest stroke of its way within 0.5 mm.
        double sum[2] = {0, 0};
        int count[2] = {0, 0};
        for (const KitShape& piece : outlines.pieces) {
            if (piece.kind != KitShape::Line || piece.Length() < 1)
                continue;
            const bool across = std::fabs(piece.a.y - piece.b.y) < 0.01 * piece.Length();
            if (!across && std::fabs(piece.a.x - piece.b.x) >= 0.01 * piece.Length())
                continue;
            const KitPoint m = piece.At(0.5);
            double best = 0.5;
            for (const KitShape& t : page.shapes) {
                if ((t.a.y == t.b.y) != across)
                    continue;
                const bool beside =
                    across ? m.x >= t.a.x && m.x <= t.b.x : m.y >= t.a.y && m.y <= t.b.y;
                const double offset = across ? m.y - t.a.y : m.x - t.a.x;
                if (beside && std::fabs(offset) < std::fabs(best))
                    best = offset;
            }
            if (std::fabs(best) < 0.5) {
                sum[across] += best;
                ++count[across];
            }
        }
        for (int way : {0, 1}) {
            ASSERT_GT(count[way], 500) << dpi;
            EXPECT_NEAR(sum[way] / count[way] * dpi / 25.4, 0, 0.15) << dpi << " " << way;
        }
    }
}

TEST(R2vKitRender, TurnsTheTruthAboutThePageCentre)
{
    const KitPage turned = TurnKitPage(pageOf({line(60, 40, 70, 40), arc(50, 50, 5, 0, 90)}), 90);
    EXPECT_NEAR(turned.shapes[0].a.x, 50, 1e-9);
    EXPECT_NEAR(turned.shapes[0].a.y, 50, 1e-9);
    EXPECT_NEAR(turned.shapes[0].b.x, 50, 1e-9);
    EXPECT_NEAR(turned.shapes[0].b.y, 60, 1e-9);
    EXPECT_NEAR(turned.shapes[1].c.x, 40, 1e-9);
    EXPECT_NEAR(turned.shapes[1].c.y, 40, 1e-9);
    EXPECT_NEAR(turned.shapes[1].At(0).x, 40, 1e-9); // started at 0°, now at 90°
    EXPECT_NEAR(turned.shapes[1].At(0).y, 45, 1e-9);
}

TEST(R2vKitDxf, ReadsLinesArcsAndPolylines)
{
    const ScratchFolder folder;
    const std::string path = (folder / "t.dxf").string();
    std::ofstream(path) << "0\nSECTION\n2\nENTITIES\n"
                           "0\nLINE\n8\n0\n10\n1\n20\n2\n11\n3\n21\n4\n"
                           "0\nARC\n10\n5\n20\n5\n40\n2\n50\n90\n51\n180\n"
                           "0\nLWPOLYLINE\n90\n3\n70\n0\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n10\n2\n"
                           "20\n0\n"
                           "0\nENDSEC\n0\nEOF\n";
    const KitDxf dxf = ReadDxfPieces(path, 10);
    ASSERT_TRUE(dxf.read);
    ASSERT_EQ(dxf.pieces.size(), 4u);
    EXPECT_EQ(dxf.pieces[0].b.x, 30);
    EXPECT_NEAR(dxf.pieces[1].At(1).x, 30, 1e-9); // ends at 180°: (50 - 20, 50)
    // Bulge 1 from (0, 0) to (20, 0): a half circle counter-clockwise about
    // (10, 0), so it passes below, through (10, -10).
    const KitShape& half = dxf.pieces[2];
    ASSERT_EQ(half.kind, KitShape::Arc);
    EXPECT_NEAR(half.c.x, 10, 1e-9);
    EXPECT_NEAR(half.r, 10, 1e-9);
    EXPECT_NEAR(half.At(0.5).y, -10, 1e-9);
    EXPECT_EQ(dxf.repeatedVertices, 1);
    EXPECT_EQ(dxf.polylines, 1);
}

// The measure by entity's floor: recall and precision over all entities
// (percent, at least). A failure prints the figures by kind.
struct EntityFloor {
    double recall, precision;
};

void expectEntityFloor(const KitPage& truth, const KitDxf& result, double dpi,
                       const EntityFloor& floor, const std::string& figures)
{
    const KitEntityScore e = ScoreKitEntities(truth, KitEntityTruth(truth), result, dpi);
    char text[256];
    std::snprintf(text, sizeof text,
                  " entities %.1f / %.1f (lines %.1f / %.1f, arcs %.1f / %.1f, circles %.1f / "
                  "%.1f, strict %d of %d)",
                  e.Recall(), e.Precision(), e.RecallOf(0), e.PrecisionOf(0), e.RecallOf(1),
                  e.PrecisionOf(1), e.RecallOf(2), e.PrecisionOf(2), e.Strict(), e.Truth());
    EXPECT_GE(e.Recall(), floor.recall) << figures << text;
    EXPECT_GE(e.Precision(), floor.precision) << figures << text;
    std::printf("%s\n", text);
}

struct Floor {
    const char* scan;
    double dpi;
    double recall, precision; // percent, at least
    int fragments;            // lines under 0.3 mm, at most
    int smallCircles;         // circles under 0.5 mm, at most
    int defects;              // duplicates, zero-length and left out, at most
    double piecesPerFound;    // pieces covering a found entity, on average, at most
};

// Floors by kind and of the check without truth, per scan: recall and
// precision of lines, arcs, circles and dots (percent, at least), results
// more than 0.3 mm over blank paper and the share of the results' length
// there (at most), arcs and circles of radius 0 (at most).
struct KindFloor {
    std::array<double, 4> recall, precision;
    int offInk;
    double offInkShare;
    int zeroRadius;
};

// The figures by kind and of the check without truth, as text.
std::string kindFigures(const KitScore& s)
{
    std::string out = "; by kind (line, arc, circle, dot) recall / precision";
    for (KitShape::Kind k : {KitShape::Line, KitShape::Arc, KitShape::Circle, KitShape::Dot})
        out += " " + std::to_string(s.RecallOf(k)) + " / " + std::to_string(s.PrecisionOf(k));
    return out + "; over blank paper " + std::to_string(s.offInk) + " results, " +
           std::to_string(s.OffInkShare()) + " % of the length, most " +
           std::to_string(s.offInkMost) + " mm; radius 0: " + std::to_string(s.zeroRadius);
}

void expectKindFloor(const KitScore& s, const KindFloor& f, const std::string& figures)
{
    for (KitShape::Kind k : {KitShape::Line, KitShape::Arc, KitShape::Circle, KitShape::Dot}) {
        EXPECT_GE(s.RecallOf(k), f.recall[size_t(k)]) << "recall of kind " << k << ": " << figures;
        EXPECT_GE(s.PrecisionOf(k), f.precision[size_t(k)])
            << "precision of kind " << k << ": " << figures;
    }
    EXPECT_LE(s.offInk, f.offInk) << figures;
    EXPECT_LE(s.OffInkShare(), f.offInkShare) << figures;
    EXPECT_LE(s.zeroRadius, f.zeroRadius) << figures;
}

// The CI page converted by the program's path.
TEST(R2vKitPage, ConvertsTheFixedPageNoWorseThanBefore)
{
    const ScratchFolder out;
    KitPage page;
    ASSERT_TRUE(ReadKitPage(TM_R2V_KIT_PAGE, page));
    KitProgram program;
    const Floor floors[] = {
        // Measured on 2026-12-16 (recall, precision, fragments, small
        // circles, defects): 99.2 / 100 / 0 / 0 / 0, 98.3 / 100 / 2 / 0 / 0
        // (97.5 / 100 / 3 before lost stretches were restored and broken
        // corners closed), 98.3 / 99.2 / 0 / 0 / 0, 95.0 / 100 / 0 / 2 / 0
        // and the dithered page as the clean one (90.8 / 100, 79.0 / 95.9
        // with 79 fragments and 46 small circles, 75.6 / 96.0 and 76.5 / 100
        // before the conversion was mended).
        // Pieces per found entity: 1.14, 1.21 (1.25 before the pieces of a
        // stroke were joined, with 138 results against 131 now and 2
        // fragments against 1), 1.14, 1.13 and 1.14. The turned scan gives
        // 99.2 / 100 / 0 / 0 / 0 and 1.15 pieces since junction processing
        // keeps arcs on their ink (one more entity found, in two pieces).
        // Since a filled dot is reported on its outline's centre line, the
        // page's eight dots of 0.5 and 0.6 mm (drawn without a pen) are
        // circles under 0.5 mm: 8 small circles on each scan, 9 blurred.
        {"clean", 400, 98.5, 99.5, 2, 8, 0, 1.15},  {"ragged", 400, 98, 99.5, 2, 8, 1, 1.22},
        {"turned", 300, 98.5, 99.5, 2, 8, 0, 1.16}, {"blur", 300, 94, 99, 2, 9, 0, 1.14},
        {"dither", 400, 98.5, 99.5, 2, 8, 0, 1.15},
    };
    // By kind and over blank paper, in the same order. Measured on
    // 2026-12-16, recall (lines, arcs, circles, dots): 98.9 / 100 / 100 /
    // 100, 97.9 / 100 / 100 / 100, 98.9 / 100 / 100 / 100, 94.7 / 91.7 /
    // 100 / 100 and 98.9 / 100 / 100 / 100; every kind's precision 100; no
    // result over blank paper, none of radius 0.
    const KindFloor kindFloors[] = {
        {{98.5, 99.5, 99.5, 99.5}, {99.5, 99.5, 99.5, 99.5}, 0, 0.05, 0},
        {{97.5, 99.5, 99.5, 99.5}, {99.5, 99.5, 99.5, 99.5}, 0, 0.05, 0},
        {{98.5, 99.5, 99.5, 99.5}, {99.5, 99.5, 99.5, 99.5}, 0, 0.05, 0},
        {{94.5, 91.5, 99.5, 99.5}, {99.5, 99.5, 99.5, 99.5}, 0, 0.05, 0},
        {{98.5, 99.5, 99.5, 99.5}, {99.5, 99.5, 99.5, 99.5}, 0, 0.05, 0},
    };
    static_assert(std::size(kindFloors) == std::size(floors));
    // By entity (strict or chained), recall and precision, in the same
    // order; measured on 2026-12-18: 88.2 / 90.1, 84.0 / 85.4, 80.7 / 82.0,
    // 83.2 / 86.6 and 88.2 / 90.1 (the dots, drawn without a pen, are
    // circles of half their radius).
    const EntityFloor entityFloors[] = {
        {87.5, 89.5}, {83.5, 85}, {80, 81.5}, {82.5, 86}, {87.5, 89.5}};
    static_assert(std::size(entityFloors) == std::size(floors));
    for (size_t k = 0; k < std::size(floors); ++k) {
        const Floor& f = floors[k];
        const std::string scanName = f.scan;
        KitPage truth = scanName == "turned" ? TurnKitPage(page, 1.1) : page;
        KitBitmap bm = RenderKitPage(truth, f.dpi);
        if (scanName == "ragged") {
            Ragged(bm, 0.2, 7);
            Speckle(bm, 3, 3, 8);
        } else if (scanName == "blur") {
            BlurThreshold(bm, 0.8, 0.08, 9);
        } else if (scanName == "dither") {
            (void)DitherDisc(bm, truth, 10);
        }
        const std::string tif = (out / (scanName + ".tif")).string();
        const std::string dxf = (out / (scanName + ".dxf")).string();
        ASSERT_TRUE(WriteKitTiff(bm, tif));
        const std::string problem = program.Convert(tif, dxf, false);
        EXPECT_EQ(problem, "") << f.scan;
        const KitDxf result = ReadDxfPieces(dxf, 1);
        KitScore s = ScoreKit(truth, result, f.dpi);
        ScoreKitOnInk(s, truth, bm, result);
        const int defects = s.duplicates + s.zeroLength + program.LeftOut();
        const double piecesPerFound = s.Found() ? double(s.coveringPieces) / s.Found() : 0;
        const std::string figures =
            std::string(f.scan) + ": recall " + std::to_string(s.Recall()) + " precision " +
            std::to_string(s.Precision()) + " fragments " + std::to_string(s.fragments) +
            " small circles " + std::to_string(s.smallCircles) + " defects " +
            std::to_string(defects) + " pieces per found " + std::to_string(piecesPerFound) +
            " results " + std::to_string(s.results) + " of " + std::to_string(s.Truth()) +
            kindFigures(s);
        expectKindFloor(s, kindFloors[k], figures);
        expectEntityFloor(truth, result, f.dpi, entityFloors[k], figures);
        EXPECT_GE(s.Recall(), f.recall) << figures;
        EXPECT_GE(s.Precision(), f.precision) << figures;
        EXPECT_LE(s.fragments, f.fragments) << figures;
        EXPECT_LE(s.smallCircles, f.smallCircles) << figures;
        EXPECT_LE(defects, f.defects) << figures;
        EXPECT_LE(piecesPerFound, f.piecesPerFound) << figures;
        RecordProperty(f.scan, figures);
        std::printf("%s\n", figures.c_str());
    }
}

// The CI page of every kind's hard places (r2v_kit/ci-kinds.truth, made by
// bench/r2v_kit_pages.py --fixture-kinds: double walls 0.2 and 0.6 mm
// apart with chamfered and rounded corners, a door, a window of close
// parallels, drains of 0.3 to 0.6 mm, junction dots, a lever of fillets,
// lettering with "D", zigzag trees, a roof line of short bent segments, a
// long line across a hatch), clean, ragged and turned 0.3° (a blurred
// scan costs seconds in the sanitizer tree: the fixed page above holds
// the blurred scan's figures by kind).
TEST(R2vKitPage, ConvertsThePageOfEveryKindNoWorseThanBefore)
{
    const ScratchFolder out;
    KitPage page;
    ASSERT_TRUE(ReadKitPage(TM_R2V_KIT_KINDS_PAGE, page));
    KitProgram program;
    struct Case {
        const char* scan;
        double dpi;
        double recall, precision;
        KindFloor kinds;
    };
    // Measured on 2026-12-16, recall / precision overall and of lines,
    // arcs, circles and dots, results more than 0.3 mm over blank paper and
    // the share of the length there: clean 46.7 / 89.5, 40.6 / 99.3,
    // 100 / 95.8, 100 / 25.0, 100 / 100, none, 0.10 %; ragged 49.4 / 76.6,
    // 44.7 / 77.0, 92.9 / 88.9, 83.3 / 44.4, 87.5 / 100, none, 0.02 %; turned
    // 46.7 / 88.1, 40.6 / 98.4, 100 / 92.0, 100 / 25.0, 100 / 100, none,
    // 0.02 %; no arc or circle of radius 0. Most of the lines not found are
    // the zigzag trees' sides (0.3 mm in a 0.6 mm pen).
    const Case cases[] = {
        {"clean", 400, 46.5, 89, {{40.5, 99.5, 99.5, 99.5}, {99, 95.5, 24.5, 99.5}, 0, 0.15, 0}},
        {"ragged", 300, 49, 76.5, {{44.5, 92.5, 83, 87}, {76.5, 88.5, 44, 99.5}, 0, 0.15, 0}},
        {"turned", 300, 46.5, 88, {{40.5, 99.5, 99.5, 99.5}, {98, 91.5, 24.5, 99.5}, 0, 0.05, 0}},
    };
    // By entity (strict or chained), recall and precision, in the same
    // order; measured on 2026-12-18: 47.8 / 77.2, 32.6 / 41.8 and
    // 39.9 / 66.5.
    const EntityFloor entityFloors[] = {{47.5, 76.5}, {32, 41}, {39.5, 66}};
    static_assert(std::size(entityFloors) == std::size(cases));
    for (const Case& c : cases) {
        const std::string scanName = c.scan;
        const KitPage truth = scanName == "turned" ? TurnKitPage(page, 0.3) : page;
        KitBitmap bm = RenderKitPage(truth, c.dpi);
        if (scanName == "ragged") {
            Ragged(bm, 0.2, 17);
            Speckle(bm, 3, 3, 18);
        }
        writeConversionSeeds(bm, "kinds-" + scanName);
        const std::string tif = (out / (scanName + ".tif")).string();
        const std::string dxf = (out / (scanName + ".dxf")).string();
        ASSERT_TRUE(WriteKitTiff(bm, tif));
        EXPECT_EQ(program.Convert(tif, dxf, false), "") << c.scan;
        const KitDxf result = ReadDxfPieces(dxf, 1);
        KitScore s = ScoreKit(truth, result, c.dpi);
        ScoreKitOnInk(s, truth, bm, result);
        const std::string figures =
            scanName + " " + std::to_string(int(c.dpi)) + ": recall " + std::to_string(s.Recall()) +
            " precision " + std::to_string(s.Precision()) + " results " +
            std::to_string(s.results) + " of " + std::to_string(s.Truth()) + kindFigures(s);
        EXPECT_GE(s.Recall(), c.recall) << figures;
        EXPECT_GE(s.Precision(), c.precision) << figures;
        expectKindFloor(s, c.kinds, figures);
        expectEntityFloor(truth, result, c.dpi, entityFloors[&c - cases], figures);
        std::printf("%s\n", figures.c_str());
    }
}

// The same page, clean, through select all and the vectorize command
// (its gap joins and alignments on): nothing over blank paper, as on the
// single output's path. Measured on 2026-12-18: entities 46.2 / 75.5, no
// result over blank paper (43.5 / 73.6 and two results of up to 5 mm over
// paper while the gap joins ran on from a bar on its stem across paper).
TEST(R2vKitPage, TheVectorizeCommandsPathJoinsNothingOverPaper)
{
    const ScratchFolder out;
    KitPage page;
    ASSERT_TRUE(ReadKitPage(TM_R2V_KIT_KINDS_PAGE, page));
    KitProgram program;
    const KitBitmap bm = RenderKitPage(page, 400);
    const std::string tif = (out / "clean.tif").string();
    const std::string dxf = (out / "clean.dxf").string();
    ASSERT_TRUE(WriteKitTiff(bm, tif));
    EXPECT_EQ(program.Convert(tif, dxf, false, 0, false, KitPath::area), "");
    const KitDxf result = ReadDxfPieces(dxf, 1);
    KitScore s = ScoreKit(page, result, 400);
    ScoreKitOnInk(s, page, bm, result);
    const std::string figures = "area: recall " + std::to_string(s.Recall()) + " precision " +
                                std::to_string(s.Precision()) + " results " +
                                std::to_string(s.results) + kindFigures(s);
    EXPECT_EQ(s.offInk, 0) << figures;
    expectEntityFloor(page, result, 400, {47.5, 76.5}, figures); // 47.8 / 77.0 on 2026-12-18
    std::printf("%s\n", figures.c_str());
}

} // namespace

// The same page in contour mode: its polylines' faults may not grow.
TEST(R2vKitPage, TracesTheFixedPageInContourModeNoWorseThanBefore)
{
    const ScratchFolder out;
    KitPage page;
    ASSERT_TRUE(ReadKitPage(TM_R2V_KIT_PAGE, page));
    KitProgram program;
    KitBitmap bm = RenderKitPage(page, 400);
    Ragged(bm, 0.2, 7);
    Speckle(bm, 3, 3, 8);
    const std::string tif = (out / "ragged.tif").string();
    const std::string dxf = (out / "ragged.dxf").string();
    ASSERT_TRUE(WriteKitTiff(bm, tif));
    EXPECT_EQ(program.Convert(tif, dxf, true), "");
    const KitScore s = ScoreKit(page, ReadDxfPieces(dxf, 1), 400);
    const std::string figures =
        "recall " + std::to_string(s.Recall()) + " precision " + std::to_string(s.Precision()) +
        " segments " + std::to_string(s.polylineSegments) + " zero " +
        std::to_string(s.zeroSegments) + " short " + std::to_string(s.shortSegments) +
        " repeated " + std::to_string(s.repeatedVertices);
    std::printf("contour %s\n", figures.c_str());
    // Measured on 2026-12-16: 86.6 / 97.2, 127 segments, none of zero
    // length or under 0.3 mm (71.4 / 98.4, 626 segments, one of zero
    // length, 120 under 0.3 mm before pinholes were ink and spurs went in
    // contour mode too).
    EXPECT_GE(s.Recall(), 85) << figures;
    EXPECT_GE(s.Precision(), 96) << figures;
    EXPECT_LE(s.zeroSegments, 1) << figures;
    EXPECT_LE(s.repeatedVertices, 1) << figures;
    EXPECT_LE(s.shortSegments, 10) << figures;
}

// Another draw of the ragged edges (the kit's --seed 20): contour mode
// wrote nothing here and the user was told the file could not be saved
// (a joined line closed on one point reached the junction passes). The
// conversion must finish and find the drawing.
TEST(R2vKitPage, TracesTheRaggedFixedPageOfAnotherDrawInContourMode)
{
    const ScratchFolder out;
    KitPage page;
    ASSERT_TRUE(ReadKitPage(TM_R2V_KIT_PAGE, page));
    KitProgram program;
    KitBitmap bm = RenderKitPage(page, 400);
    const unsigned seed = 3857352525u; // the kit's seed of this page, scan and draw
    Ragged(bm, 0.2, seed);
    Speckle(bm, 3, 3, seed + 1);
    const std::string tif = (out / "ragged.tif").string();
    const std::string dxf = (out / "ragged.dxf").string();
    ASSERT_TRUE(WriteKitTiff(bm, tif));
    EXPECT_EQ(program.Convert(tif, dxf, true), "");
    EXPECT_GE(ScoreKit(page, ReadDxfPieces(dxf, 1), 400).Recall(), 60);
}
