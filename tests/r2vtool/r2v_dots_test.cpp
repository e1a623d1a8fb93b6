// Whole conversions of filled dots, small circles, the blobs of thick
// corners and odd pages, drawn from exact geometry (the quality kit's
// renderer: a pixel is ink when its centre lies within half the pen of the
// entity, within a dot's disc) at 300 and 400 dpi, clean and with
// one-pixel ragged edges, and checked against that geometry: a dot or a
// small circle is one circle centred on it with its radius, a corner's
// blob is no circle, and nothing round of no size is ever reported.

#include "r2v_fixture.h"
#include "r2vtool/r2v_entry.h"
#include "r2vtool/r2v_promote.h"
#include "tests/support/r2v_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// One result in page millimetres (y up), as the kit reads a DXF file.
struct Result {
    int kind = 0; // R2V_KIND_LINE, _ARC, _CIRCLE
    KitPoint a{}, b{}, c{};
    double r = 0;         // mm
    double rawRadius = 0; // pixels, as handed over
};

struct Collected {
    double pxPerMm = 0;
    int rows = 0;
    std::vector<Result> results;
};
Collected gCollected;

KitPoint pagePoint(const int32_t* data)
{
    return {(data[0] / 1024.0 + 0.5) / gCollected.pxPerMm,
            (gCollected.rows - data[1] / 1024.0 - 0.5) / gCollected.pxPerMm};
}

void collect(int32_t kind, const int32_t* data, V_record*)
{
    Result s;
    s.kind = kind & 15;
    switch (s.kind) {
    case R2V_KIND_LINE:
        s.a = pagePoint(data);
        s.b = pagePoint(data + 2);
        break;
    case R2V_KIND_ARC:
        s.c = pagePoint(data);
        s.rawRadius = data[2] / 1024.0;
        s.r = s.rawRadius / gCollected.pxPerMm;
        s.a = pagePoint(data + 3);
        s.b = pagePoint(data + 5);
        break;
    case R2V_KIND_CIRCLE:
        s.c = pagePoint(data);
        s.rawRadius = data[2] / 1024.0;
        s.r = s.rawRadius / gCollected.pxPerMm;
        break;
    default: return;
    }
    gCollected.results.push_back(s);
}

KitShape dotShape(KitPoint c, double r)
{
    return KitShape::MakeRound(KitShape::Dot, c, r, 0, "dot");
}

KitShape circleShape(KitPoint c, double r, double pen)
{
    return KitShape::MakeRound(KitShape::Circle, c, r, pen, "circle");
}

KitShape lineShape(KitPoint a, KitPoint b, double pen)
{
    return KitShape::MakeLine(a, b, pen, "line");
}

double distance(KitPoint p, KitPoint q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

struct R2vDotsTest : R2vPictureTest {
    // The page drawn at `dpi`, ragged with `seed` when it is not 0,
    // converted as the image layer does it by default; the results land in
    // gCollected.
    int convert(const KitPage& page, double dpi, unsigned seed)
    {
        KitBitmap bm = RenderKitPage(page, dpi);
        if (seed)
            Ragged(bm, 0.2, seed);
        return convertBitmap(bm);
    }

    int convertBitmap(const KitBitmap& bm)
    {
        TPicture* p = picture(bm.height, bm.width);
        (void)rastSetImageDPI(p, int(bm.dpi), int(bm.dpi));
        for (int y = 0; y < bm.height; ++y)
            for (int x = 0; x < bm.width; ++x)
                if (bm.At(x, y))
                    fillRect(p, x, y, x, y);
        gCollected = Collected{bm.PxPerMm(), bm.height, {}};
        gPoint vertices[5] = {};
        gPgon rectify{};
        rectify.vertexCount = 5;
        rectify.vertices = vertices;
        return rastCadR2v(p, 5.0, 1, 5.0, 1, 1, 1, collect, &rectify, 0, 0, 0, 50);
    }

    // The circles centred on c within `centreTol` mm whose radius is r
    // within `radiusTol` mm.
    static int circlesAt(KitPoint c, double r, double centreTol, double radiusTol)
    {
        int n = 0;
        for (const Result& s : gCollected.results)
            n += s.kind == R2V_KIND_CIRCLE && distance(s.c, c) <= centreTol &&
                 std::fabs(s.r - r) <= radiusTol;
        return n;
    }

    // Small arcs and circles (up to `largest` mm radius) that come within
    // `reach` mm of c.
    static int roundNear(KitPoint c, double reach, double largest)
    {
        int n = 0;
        for (const Result& s : gCollected.results)
            n += s.kind != R2V_KIND_LINE && s.r <= largest && distance(s.c, c) <= s.r + reach;
        return n;
    }

    // Round results below half a pixel's radius.
    static int roundOfNoSize()
    {
        int n = 0;
        for (const Result& s : gCollected.results)
            n += s.kind != R2V_KIND_LINE && s.rawRadius < 0.5;
        return n;
    }

    // The share of a..b between t0 and t1 mm from a that lines lying along
    // it (both ends within `tol` mm of the line through a and b) cover: a
    // line running on through a crossing's dot covers both wires.
    static double coverage(KitPoint a, KitPoint b, double t0, double t1, double tol)
    {
        const double len = distance(a, b);
        const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
        std::vector<std::pair<double, double>> spans;
        for (const Result& s : gCollected.results) {
            const auto across = [&](KitPoint p) {
                return std::fabs((p.x - a.x) * uy - (p.y - a.y) * ux);
            };
            if (s.kind != R2V_KIND_LINE || across(s.a) > tol || across(s.b) > tol)
                continue;
            const double ta = (s.a.x - a.x) * ux + (s.a.y - a.y) * uy;
            const double tb = (s.b.x - a.x) * ux + (s.b.y - a.y) * uy;
            spans.push_back({std::max(t0, std::min(ta, tb)), std::min(t1, std::max(ta, tb))});
        }
        std::sort(spans.begin(), spans.end());
        double covered = 0, reached = t0;
        for (const auto& [from, to] : spans) {
            covered += std::max(0.0, to - std::max(from, reached));
            reached = std::max(reached, to);
        }
        return covered / (t1 - t0);
    }

    static std::string listed()
    {
        std::string out;
        for (const Result& s : gCollected.results) {
            char text[160];
            if (s.kind == R2V_KIND_LINE)
                std::snprintf(text, sizeof text, "  line %.3f,%.3f - %.3f,%.3f\n", s.a.x, s.a.y,
                              s.b.x, s.b.y);
            else
                std::snprintf(text, sizeof text, "  %s c %.3f,%.3f r %.4f\n",
                              s.kind == R2V_KIND_ARC ? "arc" : "circle", s.c.x, s.c.y, s.r);
            out += text;
        }
        return out;
    }
};

std::string scanName(double dpi, unsigned seed)
{
    return std::to_string(int(dpi)) + " dpi, " +
           (seed ? "ragged " + std::to_string(seed) : "clean");
}

} // namespace

// Filled junction dots of 0.4 to 0.8 mm radius where wires of 0.18 to
// 0.5 mm pens meet (a T, a crossing, a wire's end) or standing alone, each
// drawn as CAD draws one: a circle in the page's pen, filled, its ink half
// the pen beyond it. Each is one circle of its own radius on its centre,
// the wires stay lines, and nothing round of no size comes of the dot's
// ink.
TEST_F(R2vDotsTest, FilledDotsAreCirclesOfTheirRadius)
{
    const double radii[] = {0.4, 0.5, 0.6, 0.8};
    const double pens[] = {0.18, 0.25, 0.35, 0.5};
    // The wires' ways out of the dot, in quarter turns.
    const std::vector<std::vector<int>> joins = {{0, 1, 2}, {0, 1, 2, 3}, {0}, {}};
    constexpr double kPitch = 7.5; // mm between dots
    constexpr double kWire = 2.5;
    struct Drawn {
        KitPoint c;
        double r;
        std::vector<std::pair<KitPoint, KitPoint>> wires;
    };
    // A page a pen, as a drawing is drawn in one.
    struct Sheet {
        KitPage page;
        std::vector<Drawn> dots;
    };
    std::vector<Sheet> sheets;
    for (double pen : pens) {
        Sheet& sheet = sheets.emplace_back();
        int column = 0, row = 0;
        for (double r : radii) {
            column = 0;
            for (const std::vector<int>& ways : joins) {
                // Staggered, so that no wire runs on into another's.
                const KitPoint c{4 + kPitch * column + 1.1 * (row % 3) + 0.037 * row,
                                 4 + kPitch * row + 1.3 * (column % 3) + 0.029 * column};
                Drawn d{c, r, {}};
                sheet.page.shapes.push_back(dotShape(c, r + pen / 2));
                for (int q : ways) {
                    const double a = q * std::numbers::pi / 2;
                    const KitPoint end{c.x + kWire * std::cos(a), c.y + kWire * std::sin(a)};
                    sheet.page.shapes.push_back(lineShape(c, end, pen));
                    d.wires.push_back({c, end});
                }
                sheet.dots.push_back(d);
                ++column;
            }
            ++row;
        }
        sheet.page.widthMm = 6 + kPitch * column;
        sheet.page.heightMm = 6 + kPitch * row;
    }
    // Floors at today's figures, over the four pens' pages. What stays:
    // 0.4 mm dots where four 0.5 mm wires meet (a junction of plain strokes
    // as thick as the dot), and on ragged scans a few dots whose ink the
    // ragged edge leaves too uneven to fit.
    struct Case {
        double dpi;
        unsigned seed;
        int atLeast;      // dots found, of 64
        int wiresAtLeast; // of 128
    };
    const Case cases[] = {{300, 0, 64, 123},
                          {400, 0, 63, 128},
                          {300, 11, 61, 111},
                          {400, 11, 56, 122},
                          {400, 23, 56, 125}};
    for (const Case& k : cases) {
        int found = 0, wiresFound = 0, wires = 0;
        std::string missed;
        for (const Sheet& sheet : sheets) {
            ASSERT_EQ(convert(sheet.page, k.dpi, k.seed), VR_STATUS_DONE);
            // Within a pixel and a half of where it lies, a pixel of its
            // size.
            const double px = 1 / gCollected.pxPerMm;
            for (const Drawn& d : sheet.dots) {
                const bool one = circlesAt(d.c, d.r, 1.5 * px, (k.seed ? 1.25 : 1.0) * px) == 1;
                found += one;
                if (!one)
                    missed += " (" + std::to_string(d.c.x) + ", " + std::to_string(d.c.y) + " r " +
                              std::to_string(d.r) + ")";
                for (const auto& [a, b] : d.wires) {
                    ++wires;
                    // From the dot's rim on to the wire's end.
                    const double share = coverage(a, b, d.r, distance(a, b), 0.15);
                    wiresFound += share >= 0.9;
                }
            }
            EXPECT_EQ(roundOfNoSize(), 0) << listed();
        }
        SCOPED_TRACE(scanName(k.dpi, k.seed) + ": " + std::to_string(found) + " dots, " +
                     std::to_string(wiresFound) + " of " + std::to_string(wires) +
                     " wires; missed" + missed);
        EXPECT_GE(found, k.atLeast);
        EXPECT_GE(wiresFound, k.wiresAtLeast);
    }
}

// Small circles of 0.2 to 0.6 mm radius (a drain, a post, a terminal) in
// 0.18 to 0.35 mm pens, alone and with a line drawn through the centre:
// each is one circle of its own radius on its centre, and the line
// through it is a line on both sides.
TEST_F(R2vDotsTest, SmallCirclesKeepTheirRadius)
{
    const double radii[] = {0.2, 0.3, 0.4, 0.5, 0.6};
    const double pens[] = {0.18, 0.25, 0.35};
    constexpr double kPitch = 5;
    KitPage page;
    struct Drawn {
        KitPoint c;
        double r;
        bool crossed;
    };
    std::vector<Drawn> circles;
    int row = 0, column = 0;
    for (double r : radii) {
        column = 0;
        for (double pen : pens) {
            // Its hole must stay open: a ring no wider inside than its pen
            // is a dot.
            for (int crossed = 0; crossed < 2; ++crossed) {
                const KitPoint c{3 + kPitch * column + 0.041 * row,
                                 3 + kPitch * row + 0.023 * column};
                page.shapes.push_back(circleShape(c, r, pen));
                if (crossed)
                    page.shapes.push_back(
                        lineShape({c.x - 2, c.y - 0.6}, {c.x + 2, c.y + 0.6}, pen));
                circles.push_back({c, r, crossed != 0});
                ++column;
            }
        }
        ++row;
    }
    page.widthMm = 3 + kPitch * column;
    page.heightMm = 3 + kPitch * row;
    struct Case {
        double dpi;
        unsigned seed;
        int atLeast;      // of 30
        int linesAtLeast; // line sides, of 30
    };
    // Floors at today's figures. Not found: with a line through it, a
    // 0.3 mm circle in a 0.25 mm pen at 300 dpi and a 0.4 mm one in a
    // 0.35 mm pen at 400 dpi, half the 0.2 mm ones (in 0.25 and 0.35 mm pens
    // they are dots with a pin-hole or none), and two fifths of the ragged
    // ones at 300 dpi, where a line through a 0.2 mm circle is also lost.
    const Case cases[] = {{300, 0, 24, 29},
                          {400, 0, 27, 30},
                          {300, 11, 16, 22},
                          {400, 11, 27, 30},
                          {400, 23, 21, 29}};
    for (const Case& k : cases) {
        ASSERT_EQ(convert(page, k.dpi, k.seed), VR_STATUS_DONE);
        const double px = 1 / gCollected.pxPerMm;
        int found = 0, linesFound = 0, lines = 0;
        std::string missed;
        for (const Drawn& d : circles) {
            const bool one = circlesAt(d.c, d.r, 1.5 * px, (k.seed ? 1.25 : 1.0) * px) == 1;
            found += one;
            if (!one)
                missed += " (" + std::to_string(d.c.x) + ", " + std::to_string(d.c.y) + ")";
            if (d.crossed) {
                // The line outside the circle's ink, each side.
                const KitPoint a{d.c.x - 2, d.c.y - 0.6}, b{d.c.x + 2, d.c.y + 0.6};
                const double half = distance(a, b) / 2, clear = d.r + 0.3;
                lines += 2;
                linesFound += (coverage(a, b, 0, half - clear, 0.15) >= 0.9) +
                              (coverage(a, b, half + clear, 2 * half, 0.15) >= 0.9);
            }
        }
        SCOPED_TRACE(scanName(k.dpi, k.seed) + ": " + std::to_string(found) + " circles, " +
                     std::to_string(linesFound) + " of " + std::to_string(lines) +
                     " line sides; missed" + missed);
        EXPECT_GE(found, k.atLeast);
        EXPECT_GE(linesFound, k.linesAtLeast);
        EXPECT_EQ(roundOfNoSize(), 0) << listed();
    }
}

// Thick rings of 0.4 to 0.8 mm radius in 0.35 to 0.7 mm pens (bolt holes,
// their hole a few pixels across): alone, with centre marks of a 0.25 mm
// pen across them, which ink the hole but for four pockets, and with a
// centre line's cross of a 0.18 mm pen ending inside the ring. Each is one
// circle on its centre line, its radius that of the circle drawn (the
// hole's and half the pen), not the rim's less a mark's half pen; the
// cross stays two lines across the hole.
TEST_F(R2vDotsTest, ThickRingsAreCirclesOnTheirCentreLine)
{
    const double radii[] = {0.4, 0.6, 0.8};
    const double pens[] = {0.35, 0.5, 0.7};
    enum Across { kAlone, kMarked, kCrossed };
    constexpr double kMarkPen = 0.25, kCrossPen = 0.18;
    constexpr double kMarkBeyond = 1.15; // mm past the ring's ink
    constexpr double kPitch = 5;
    KitPage page;
    struct Drawn {
        KitPoint c;
        double r, pen;
        Across across;
    };
    std::vector<Drawn> rings;
    int row = 0, column = 0;
    for (double r : radii) {
        column = 0;
        for (double pen : pens)
            for (const Across across : {kAlone, kMarked, kCrossed}) {
                const KitPoint c{3 + kPitch * column + 0.043 * row,
                                 3 + kPitch * row + 0.027 * column};
                page.shapes.push_back(circleShape(c, r, pen));
                if (across != kAlone) {
                    // Marks run on beyond the ring; a cross ends in its ink.
                    const double reach =
                        across == kMarked ? r + pen / 2 + kMarkBeyond : r + pen / 4;
                    const double markPen = across == kMarked ? kMarkPen : kCrossPen;
                    page.shapes.push_back(
                        lineShape({c.x - reach, c.y}, {c.x + reach, c.y}, markPen));
                    page.shapes.push_back(
                        lineShape({c.x, c.y - reach}, {c.x, c.y + reach}, markPen));
                }
                rings.push_back({c, r, pen, across});
                ++column;
            }
        ++row;
    }
    page.widthMm = 3 + kPitch * column;
    page.heightMm = 3 + kPitch * row;
    struct Case {
        double dpi;
        unsigned seed;
        int atLeast[3];   // circles, of 9 each: alone, marked, crossed
        int crossAtLeast; // crosses whose lines both cover the hole, of 9
    };
    // Floors at today's figures. Not found: a 0.4 mm ring in a 0.5 or
    // 0.7 mm pen with its marks (its hole of 0.15 or 0.05 mm lies wholly
    // under them), the one in a 0.7 mm pen alone at 400 dpi (its hole a
    // pin-hole at most: a dot's ink), crossed rings whose cross leaves
    // their skeleton a knot (most at 300 dpi, where the cross is no line
    // of its own), and on ragged scans rings whose few pocket pixels the
    // ragged edge fills.
    const Case cases[] = {{300, 0, {9, 7, 6}, 1},
                          {400, 0, {8, 7, 7}, 5},
                          {300, 11, {8, 6, 5}, 0},
                          {400, 11, {7, 5, 3}, 2}};
    for (const Case& k : cases) {
        ASSERT_EQ(convert(page, k.dpi, k.seed), VR_STATUS_DONE);
        const double px = 1 / gCollected.pxPerMm;
        int found[3] = {}, crosses = 0;
        std::string missed;
        for (const Drawn& d : rings) {
            const bool one = circlesAt(d.c, d.r, 1.5 * px, (k.seed ? 1.25 : 1.0) * px) == 1;
            found[d.across] += one;
            if (!one)
                missed += " (" + std::to_string(d.c.x) + ", " + std::to_string(d.c.y) + " r " +
                          std::to_string(d.r) + " " + std::to_string(int(d.across)) + ")";
            if (d.across == kCrossed) {
                // Each of the cross's lines over the hole, its ends a pixel
                // in from the hole's edge.
                const double reach = d.r + d.pen / 4, in = d.r - d.pen / 2 - px;
                const KitPoint ends[] = {{d.c.x - reach, d.c.y},
                                         {d.c.x + reach, d.c.y},
                                         {d.c.x, d.c.y - reach},
                                         {d.c.x, d.c.y + reach}};
                crosses += in > 0 &&
                           coverage(ends[0], ends[1], reach - in, reach + in, 0.15) >= 0.9 &&
                           coverage(ends[2], ends[3], reach - in, reach + in, 0.15) >= 0.9;
            }
        }
        SCOPED_TRACE(scanName(k.dpi, k.seed) + ": " + std::to_string(found[kAlone]) + " alone, " +
                     std::to_string(found[kMarked]) + " marked, " +
                     std::to_string(found[kCrossed]) + " crossed, " + std::to_string(crosses) +
                     " crosses; missed" + missed);
        for (const Across across : {kAlone, kMarked, kCrossed})
            EXPECT_GE(found[across], k.atLeast[across]);
        EXPECT_GE(crosses, k.crossAtLeast);
        EXPECT_EQ(roundOfNoSize(), 0) << listed();
    }
}

// Drains: two concentric circles, the inner of 0.2 to 0.4 mm radius and
// the outer a pen and 0.2 or 0.35 mm of paper wider, in 0.18 to 0.35 mm
// pens: each circle is one circle of its own radius on the common centre,
// the outer never moved onto the inner's ring.
TEST_F(R2vDotsTest, DrainsAreTwoCircles)
{
    const double inners[] = {0.2, 0.3, 0.4};
    const double gaps[] = {0.2, 0.35};
    const double pens[] = {0.18, 0.25, 0.35};
    constexpr double kPitch = 4;
    KitPage page;
    std::vector<std::pair<KitPoint, double>> drawn;
    int row = 0, column = 0;
    for (double inner : inners) {
        column = 0;
        for (double gap : gaps)
            for (double pen : pens) {
                const KitPoint c{3 + kPitch * column + 0.037 * row,
                                 3 + kPitch * row + 0.021 * column};
                for (double r : {inner, inner + pen + gap}) {
                    page.shapes.push_back(circleShape(c, r, pen));
                    drawn.push_back({c, r});
                }
                ++column;
            }
        ++row;
    }
    page.widthMm = 2 + kPitch * column;
    page.heightMm = 2 + kPitch * row;
    struct Case {
        double dpi;
        unsigned seed;
        int atLeast; // of 36
    };
    // Floors at today's figures: on ragged scans a 0.18 mm pen is two or
    // three pixels with a fifth of its edge flipped, and half the drains at
    // 300 dpi and a fifth at 400 lose a circle.
    const Case cases[] = {{300, 0, 35}, {400, 0, 36}, {300, 11, 19}, {400, 11, 29}};
    for (const Case& k : cases) {
        ASSERT_EQ(convert(page, k.dpi, k.seed), VR_STATUS_DONE);
        const double px = 1 / gCollected.pxPerMm;
        int found = 0;
        std::string missed;
        for (const auto& [c, r] : drawn) {
            const bool one = circlesAt(c, r, 1.5 * px, (k.seed ? 1.25 : 1.0) * px) == 1;
            found += one;
            if (!one)
                missed += " (" + std::to_string(c.x) + ", " + std::to_string(c.y) + " r " +
                          std::to_string(r) + ")";
        }
        SCOPED_TRACE(scanName(k.dpi, k.seed) + ": " + std::to_string(found) + " circles; missed" +
                     missed);
        EXPECT_GE(found, k.atLeast);
        EXPECT_EQ(roundOfNoSize(), 0) << listed();
    }
}

// Corners and T's of thick pens (0.35 to 1 mm): the blob where the
// strokes meet is a corner, not a circle, and the lines reach it. (Ragged
// 1 mm strokes also leave nearly straight arcs of thousands of pixels'
// radius and arcs of negative radius, which once filled the tidying's grid
// to 20 GB.)
TEST_F(R2vDotsTest, ACornersBlobIsNoCircle)
{
    const double pens[] = {0.35, 0.5, 0.7, 1.0};
    constexpr double kArm = 4;
    constexpr double kPitch = 8;
    KitPage page;
    struct Corner {
        KitPoint at;
        std::vector<KitPoint> ends;
    };
    std::vector<Corner> corners;
    int column = 0;
    for (double pen : pens) {
        // An L, a T and a V of 60 degrees.
        const std::vector<std::vector<double>> shapes = {{0, 90}, {0, 90, 180}, {0, 60}};
        for (size_t s = 0; s < shapes.size(); ++s) {
            const KitPoint at{3 + kPitch * column, 3 + 0.031 * column};
            Corner c{at, {}};
            for (double degrees : shapes[s]) {
                const double a = degrees * std::numbers::pi / 180;
                const KitPoint end{at.x + kArm * std::cos(a), at.y + kArm * std::sin(a)};
                page.shapes.push_back(lineShape(at, end, pen));
                c.ends.push_back(end);
            }
            corners.push_back(c);
            ++column;
        }
    }
    page.widthMm = 3 + kPitch * column;
    page.heightMm = 10;
    for (const double dpi : {300.0, 400.0})
        for (const unsigned seed : {0u, 11u, 23u, 37u}) {
            ASSERT_EQ(convert(page, dpi, seed), VR_STATUS_DONE);
            int round = 0;
            int armsFound = 0, arms = 0;
            for (const Corner& c : corners) {
                round += roundNear(c.at, 0.5, 1.5);
                for (const KitPoint e : c.ends) {
                    ++arms;
                    armsFound += coverage(c.at, e, 0, distance(c.at, e), 0.15) >= 0.95;
                }
            }
            SCOPED_TRACE(scanName(dpi, seed) + ": " + std::to_string(armsFound) + " of " +
                         std::to_string(arms) + " arms\n" + listed());
            EXPECT_EQ(round, 0);
            EXPECT_EQ(roundOfNoSize(), 0);
            EXPECT_GE(armsFound, arms - (seed ? 7 : 0)); // ragged thick arms break
        }
}

// Odd pages: all black, one pixel, single-pixel specks, nothing. No
// circle is made up where there is none (a black page is no drawing of
// circles), and nothing round of no size is reported.
TEST_F(R2vDotsTest, OddPagesInventNothingRound)
{
    struct Case {
        const char* name;
        int width, height;
        double dpi;
        int fill; // 0 white, 1 black, 2 one pixel, 3 specks
    };
    const Case cases[] = {{"black", 500, 600, 400, 1},
                          {"black 300 dpi", 400, 500, 300, 1},
                          {"one pixel", 1, 1, 400, 1},
                          {"specks", 400, 300, 400, 3},
                          {"white", 300, 200, 400, 0}};
    for (const Case& k : cases) {
        KitBitmap bm;
        bm.dpi = k.dpi;
        bm.width = k.width;
        bm.height = k.height;
        bm.ink.assign(size_t(k.width) * size_t(k.height), k.fill == 1 ? 1 : 0);
        if (k.fill == 3)
            for (int y = 3; y < k.height; y += 7)
                for (int x = 2 + y % 5; x < k.width; x += 9)
                    bm.At(x, y) = 1;
        const int status = convertBitmap(bm);
        SCOPED_TRACE(std::string(k.name) + ": status " + std::to_string(status) + "\n" + listed());
        EXPECT_TRUE(status == VR_STATUS_DONE || status == VR_STATUS_NOTHING);
        int round = 0;
        for (const Result& s : gCollected.results)
            round += s.kind != R2V_KIND_LINE;
        EXPECT_EQ(round, 0);
    }
}

// Whatever a pass leaves in the database, no arc or circle under half a
// pixel's radius and no line under half a pixel long reaches the receiver:
// an arc of radius 0 whose ends lie on a dot's rim is handed over as the
// line between its ends, a circle or an arc of no size and no length not
// at all; an arc of half a pixel is one, and so is a line.
TEST_F(R2vDotsTest, NothingOfNoSizeIsHandedOver)
{
    struct Case {
        int type;
        int32_t radius;   // 1/1024 pixel
        int32_t endX;     // the start is at (10, 20) pixels
        int expectedKind; // 0: nothing
    };
    const Case cases[] = {
        {V_ARC, 0, 18 * 1024, R2V_KIND_LINE},
        {V_ARC, 300, 18 * 1024, R2V_KIND_LINE},
        {V_ARC, 0, 10 * 1024 + 500, 0},
        {V_CIRCLE, 0, 0, 0},
        {V_CIRCLE, 511, 0, 0},
        {V_CIRCLE, 512, 0, R2V_KIND_CIRCLE},
        {V_JOINED_ARC, 100, 15 * 1024, R2V_KIND_LINE},
        {V_ARC, 4 * 1024, 18 * 1024, R2V_KIND_ARC},
        // Nor a line of no length.
        {V_LINE, 0, 10 * 1024, 0},
        {V_LINE, 0, 10 * 1024 + 511, 0},
        {V_LINE, 0, 10 * 1024 + 512, R2V_KIND_LINE},
    };
    VrDatabaseHandle handle{};
    handle.objects = object;
    for (const Case& c : cases) {
        gCollected = Collected{1, 0, {}};
        V_Set_current_object(object);
        V_record* r = record(c.type, true);
        r->width = 25;
        r->ext.centreX = 14 * 1024;
        r->ext.centreY = 20 * 1024;
        r->ext.radius = c.radius;
        r->ext.startX = 10 * 1024;
        r->ext.startY = 20 * 1024;
        r->ext.endX = c.endX;
        r->ext.endY = 20 * 1024;
        r2vReadOut(&handle, collect);
        SCOPED_TRACE("type " + std::to_string(c.type) + ", radius " + std::to_string(c.radius));
        if (c.expectedKind == 0) {
            EXPECT_TRUE(gCollected.results.empty());
        } else {
            ASSERT_EQ(gCollected.results.size(), 1u);
            const Result& s = gCollected.results[0];
            EXPECT_EQ(s.kind, c.expectedKind);
            if (s.kind == R2V_KIND_LINE) {
                EXPECT_NEAR(s.a.x, 10.5, 1e-9);
                EXPECT_NEAR(s.b.x, c.endX / 1024.0 + 0.5, 1e-9);
            }
        }
        r->snapMark = R2V_SNAP_REPLACED; // out of the next case's way
    }
}
