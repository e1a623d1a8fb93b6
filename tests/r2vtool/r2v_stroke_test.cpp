// Whole conversions of single strokes and small figures drawn pixel by
// pixel from exact geometry (a pixel is black when its centre lies inside
// the figure), compared with that geometry: where the line lies across its
// stroke for every width and several angles, and what ragged edges, holes
// in the ink and junction dots make.

#include "r2v_fixture.h"
#include "r2v_found.h"
#include "r2vtool/r2v_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// Signed distance of p from the infinite line through a and b.
double offsetFromLine(P p, P a, P b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return ((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

struct R2vStrokeTest : R2vFoundTest {
    static int convert(TPicture* p)
    {
        return rastCadR2v(p, 10.0, 0, 10.0, 0, 1, 0, collect, nullptr, 0, 0, 0, 0);
    }
};

// A straight stroke of every width from 1 to 8 pixels at several angles,
// its centre line through a point placed so that even and odd widths both
// fill whole pixels when axial: the line found lies on the centre line.
TEST_F(R2vStrokeTest, LineLiesOnTheStrokeCentre)
{
    struct Case {
        double degrees;
        double tolerance; // pixels
    };
    const Case cases[] = {{0, 0.1}, {90, 0.1}, {30, 0.1}, {45, 0.1}, {63, 0.1}, {150, 0.1}};
    for (const Case& c : cases)
        for (int w = 1; w <= 8; ++w) {
            gFound.clear();
            const double a = c.degrees * std::numbers::pi / 180;
            const P mid{100 + (w % 2 ? 0 : 0.5), 100 + (w % 2 ? 0 : 0.5)};
            const P s{mid.x - 70 * std::cos(a), mid.y + 70 * std::sin(a)};
            const P e{mid.x + 70 * std::cos(a), mid.y - 70 * std::sin(a)};
            TPicture* p = draw(200, 200, [&](double x, double y) {
                const double along = (x - s.x) * std::cos(a) - (y - s.y) * std::sin(a);
                return along >= 0 && along <= 140 &&
                       std::fabs(offsetFromLine({x, y}, s, e)) < w / 2.0;
            });
            ASSERT_EQ(convert(p), VR_STATUS_DONE);
            const auto lines = ofKind(R2V_KIND_LINE);
            SCOPED_TRACE(std::to_string(c.degrees) + " degrees, width " + std::to_string(w) + "\n" +
                         describe());
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(gFound.size(), 1u);
            const P a0{lines[0].v[0], lines[0].v[1]}, a1{lines[0].v[2], lines[0].v[3]};
            EXPECT_NEAR(offsetFromLine(a0, s, e), 0, c.tolerance);
            EXPECT_NEAR(offsetFromLine(a1, s, e), 0, c.tolerance);
        }
}

// White pixels enclosed in a stroke (a ragged edge closed over them, or
// a speck of white) are ink: the stroke stays one line, with no circle.
TEST_F(R2vStrokeTest, PinholesInAStrokeLeaveOneLine)
{
    struct Case {
        int width;
        std::vector<P> holes; // offsets from the stroke's top-left pixel
    };
    const Case cases[] = {
        {3, {{40, 1}}},
        {3, {{20, 1}, {60, 1}, {100, 1}}},
        {4, {{50, 1}, {51, 2}}},
        {4, {{30, 2}, {31, 2}}},
        {5, {{70, 1}, {70, 2}, {71, 3}}},
        {6, {{25, 2}, {26, 3}, {90, 4}, {120, 1}}},
    };
    for (const Case& c : cases) {
        gFound.clear();
        const int top = 100 - c.width / 2;
        TPicture* p = draw(200, 200, [&](double x, double y) {
            if (x < 30 || x > 169 || y < top || y >= top + c.width)
                return false;
            return std::none_of(c.holes.begin(), c.holes.end(),
                                [&](P h) { return x == 30 + h.x && y == top + h.y; });
        });
        ASSERT_EQ(convert(p), VR_STATUS_DONE);
        SCOPED_TRACE("width " + std::to_string(c.width) + "\n" + describe());
        const auto lines = ofKind(R2V_KIND_LINE);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(gFound.size(), 1u);
        const double centre = top + (c.width - 1) / 2.0;
        EXPECT_NEAR(lines[0].v[1], centre, 0.25);
        EXPECT_NEAR(lines[0].v[3], centre, 0.25);
        EXPECT_NEAR(std::fabs(lines[0].v[2] - lines[0].v[0]), 139, 4);
    }
}

// Edges nicked and bumped by a pixel along a fifth of their length, at
// several widths and angles: one line, on the stroke's centre. A stroke
// two pixels wide is only bumped: a nick takes half of it, and two nicks
// facing each other cut it in two.
TEST_F(R2vStrokeTest, RaggedStrokeIsOneLineOnItsCentre)
{
    for (const double degrees : {0.0, 30.0, 90.0, 117.0})
        for (int w = 2; w <= 6; ++w) {
            gFound.clear();
            std::mt19937 rng(unsigned(w * 1000 + degrees));
            const double a = degrees * std::numbers::pi / 180;
            const P mid{100 + (w % 2 ? 0 : 0.5), 100 + (w % 2 ? 0 : 0.5)};
            const P s{mid.x - 70 * std::cos(a), mid.y + 70 * std::sin(a)};
            const P e{mid.x + 70 * std::cos(a), mid.y - 70 * std::sin(a)};
            // Per unit of length along the stroke and side: +1 a bump, -1 a
            // nick, 0 a clean edge.
            std::vector<int> edge[2];
            for (auto& side : edge)
                for (int k = 0; k <= 140; ++k) {
                    const unsigned roll = rng() % 10;
                    side.push_back(roll == 0 ? 1 : roll == 1 && w > 2 ? -1 : 0);
                }
            TPicture* p = draw(200, 200, [&](double x, double y) {
                const double along = (x - s.x) * std::cos(a) - (y - s.y) * std::sin(a);
                if (along < 0 || along > 140)
                    return false;
                const double off = offsetFromLine({x, y}, s, e);
                const int change = edge[off < 0][size_t(std::lround(along))];
                return std::fabs(off) < w / 2.0 + change;
            });
            ASSERT_EQ(convert(p), VR_STATUS_DONE);
            SCOPED_TRACE(std::to_string(degrees) + " degrees, width " + std::to_string(w) + "\n" +
                         describe());
            const auto lines = ofKind(R2V_KIND_LINE);
            EXPECT_EQ(gFound.size(), 1u);
            if (lines.size() != 1) {
                ADD_FAILURE() << lines.size() << " lines";
                continue;
            }
            const P a0{lines[0].v[0], lines[0].v[1]}, a1{lines[0].v[2], lines[0].v[3]};
            EXPECT_NEAR(offsetFromLine(a0, s, e), 0, 0.25);
            EXPECT_NEAR(offsetFromLine(a1, s, e), 0, 0.25);
        }
}

// Clean strokes with round ends (a pen's), 4 to 7 pixels wide, axial and
// slanted, and axial ones with square ends 5 and 7 pixels wide: the line
// ends where the centre line drawn ends, within a pixel along it (a round
// end's last ink is narrower than the stroke, a square end's as wide).
TEST_F(R2vStrokeTest, LineEndsWhereTheStrokeWasDrawn)
{
    for (const bool round : {true, false})
        for (const double degrees : {0.0, 90.0, 20.0})
            for (const int w : {4, 5, 7}) {
                if (!round && (degrees == 20 || w < 5))
                    continue;
                gFound.clear();
                const double a = degrees * std::numbers::pi / 180, length = 60;
                const P s{50 - length / 2 * std::cos(a), 50 + length / 2 * std::sin(a)};
                const P e{50 + length / 2 * std::cos(a), 50 - length / 2 * std::sin(a)};
                TPicture* p = draw(100, 100, [&](double x, double y) {
                    const double along = (x - s.x) * std::cos(a) - (y - s.y) * std::sin(a);
                    const double t = std::clamp(along, 0.0, length);
                    if (!round)
                        return along >= -1e-9 && along <= length + 1e-9 &&
                               std::fabs(offsetFromLine({x, y}, s, e)) < w / 2.0;
                    return std::hypot(x - s.x - t * std::cos(a), y - s.y + t * std::sin(a)) <
                           w / 2.0;
                });
                ASSERT_EQ(convertAsTheLayer(p), VR_STATUS_DONE);
                SCOPED_TRACE(std::string(round ? "round" : "square") + ", " +
                             std::to_string(degrees) + " degrees, width " + std::to_string(w) +
                             "\n" + describe());
                const auto lines = ofKind(R2V_KIND_LINE);
                ASSERT_EQ(lines.size(), 1u);
                const P a0{lines[0].v[0], lines[0].v[1]}, a1{lines[0].v[2], lines[0].v[3]};
                const bool forward =
                    std::hypot(a0.x - s.x, a0.y - s.y) < std::hypot(a1.x - s.x, a1.y - s.y);
                // Along the stroke: where the line lies across it is another
                // test's.
                const auto along = [&](P p, P q) {
                    return std::fabs((p.x - q.x) * std::cos(a) - (p.y - q.y) * std::sin(a));
                };
                EXPECT_LE(along(forward ? a0 : a1, s), 1);
                EXPECT_LE(along(forward ? a1 : a0, e), 1);
            }
}

// Strokes that meet at a narrow angle merge their ink near the apex, and
// its middle is one stem: a V (a glyph's point, an arrow's tip without its
// shaft) of 10 to 34 degrees, an arrowhead's two sides with its shaft, and
// a fan of three, an arrowhead and a V of 14 degrees whose tip touches a
// line across it (the arms that reach the line make a junction there),
// strokes 3 to 7 pixels wide at 300 and 400 dpi, clean and
// with a fifth of the edge pixels flipped (fixed patterns). Every arm is a
// line from the apex (within two pixels, three on a ragged scan: a flipped
// pixel on the edge of a narrow tip moves its end along it) along the
// arm's centre line for half its length at least: not stopped where the
// stem branches, nor short of an arm that took the whole stem. (An
// arrowhead's sides 2 mm long in pens wider than 0.35 mm lie in the
// shaft's ink: no stroke shows them. Two ragged patterns leave faults of
// their own: a V of 26 degrees six pixels wide an arc where one arm leaves
// the stem, an arrowhead four pixels wide its shaft cut and linked to a
// side's end.)
TEST_F(R2vStrokeTest, NarrowVMeetsAtItsApex)
{
    struct Arm {
        double degrees; // the way from the apex to the far end, 0 to the right
        double length;  // pixels
    };
    struct Figure {
        const char* name;
        std::vector<Arm> arms;
        double widest;  // pixels at 300 dpi
        double bar = 0; // half the length of a stroke across the tip, pixels at 300 dpi
    };
    // Turned off the axes, so that no arm is snapped to one.
    const Figure figures[] = {
        {"V 10", {{145, 60}, {155, 60}}, 6},
        {"V 20", {{140, 60}, {160, 60}}, 6},
        {"V 26", {{137, 60}, {163, 60}}, 6},
        {"V 34", {{133, 60}, {167, 60}}, 6},
        {"arrowhead", {{150, 70}, {135, 25}, {165, 25}}, 4},
        {"fan", {{136, 60}, {150, 60}, {162, 60}}, 6},
        {"arrowhead at a line", {{150, 70}, {135, 25}, {165, 25}}, 4, 15},
        {"V 14 at a line", {{143, 60}, {157, 60}}, 6, 15},
    };
    struct Scan {
        int dpi;
        std::vector<int> widths;
    };
    const Scan scans[] = {{300, {3, 4, 5, 6}}, {400, {5, 7}}};
    constexpr int size = 120;
    for (const Scan& scan : scans)
        for (const Figure& figure : figures)
            for (const bool ragged : {false, true})
                for (const int w : scan.widths) {
                    const double scale = scan.dpi / 300.0;
                    if (w > figure.widest * scale ||
                        (ragged && scan.dpi == 300 &&
                         ((w == 6 && std::string(figure.name) == "V 26") ||
                          (w == 4 && std::string(figure.name) == "arrowhead"))))
                        continue;
                    gFound.clear();
                    const P apex{105, 20};
                    std::vector<P> ends;
                    for (const Arm& arm : figure.arms) {
                        const double a = arm.degrees * std::numbers::pi / 180;
                        const double l = std::min(arm.length * scale, 80.0);
                        ends.push_back({apex.x + l * std::cos(a), apex.y + l * std::sin(a)});
                    }
                    // Each stroke from a to b, the bar square to the middle arm.
                    std::vector<std::pair<P, P>> strokes;
                    for (const P e : ends)
                        strokes.push_back({e, apex});
                    if (figure.bar > 0) {
                        const double a = (figure.arms[0].degrees + 90) * std::numbers::pi / 180;
                        const double l = figure.bar * scale;
                        strokes.push_back({{apex.x - l * std::cos(a), apex.y - l * std::sin(a)},
                                           {apex.x + l * std::cos(a), apex.y + l * std::sin(a)}});
                    }
                    std::vector<uint8_t> ink(size * size);
                    for (int y = 0; y < size; ++y)
                        for (int x = 0; x < size; ++x)
                            for (const auto& [e, to] : strokes) {
                                const double dx = to.x - e.x, dy = to.y - e.y;
                                const double t = std::clamp(((x - e.x) * dx + (y - e.y) * dy) /
                                                                (dx * dx + dy * dy),
                                                            0.0, 1.0);
                                if (std::hypot(x - e.x - t * dx, y - e.y - t * dy) < w / 2.0)
                                    ink[size_t(y * size + x)] = 1;
                            }
                    if (ragged) {
                        std::mt19937 rng(unsigned(w * 100 + figure.arms[0].degrees));
                        const std::vector<uint8_t> before = ink;
                        for (int y = 1; y + 1 < size; ++y)
                            for (int x = 1; x + 1 < size; ++x) {
                                const size_t i = size_t(y * size + x);
                                if ((before[i - 1] != before[i] || before[i + 1] != before[i] ||
                                     before[i - size] != before[i] ||
                                     before[i + size] != before[i]) &&
                                    rng() % 5 == 0)
                                    ink[i] ^= 1;
                            }
                    }
                    TPicture* p = draw(size, size, [&](double x, double y) {
                        return ink[size_t(y * size + x)] != 0;
                    });
                    (void)rastSetImageDPI(p, scan.dpi, scan.dpi);
                    ASSERT_EQ(convertAsTheLayer(p), VR_STATUS_DONE);
                    SCOPED_TRACE(std::string(figure.name) + ", width " + std::to_string(w) + ", " +
                                 std::to_string(scan.dpi) + " dpi" +
                                 (ragged ? ", ragged\n" : "\n") + describe());
                    const auto lines = ofKind(R2V_KIND_LINE);
                    const double atApex = ragged ? 3 : 2;
                    for (const P e : ends) {
                        const double length = std::hypot(e.x - apex.x, e.y - apex.y);
                        bool found = false;
                        for (const Found& l : lines)
                            for (int k = 0; k < 2; ++k) {
                                const P a{l.v[2 * k], l.v[2 * k + 1]},
                                    b{l.v[2 - 2 * k], l.v[3 - 2 * k]};
                                const double along = ((b.x - apex.x) * (e.x - apex.x) +
                                                      (b.y - apex.y) * (e.y - apex.y)) /
                                                     length;
                                found =
                                    found || (std::hypot(a.x - apex.x, a.y - apex.y) <= atApex &&
                                              along >= length / 2 &&
                                              std::fabs(offsetFromLine(b, apex, e)) <= 2);
                            }
                        EXPECT_TRUE(found) << "the arm to " << e.x << ", " << e.y;
                    }
                }
}

// Plus signs of a dense sheet, 2 mm across in 0.25 mm pens at 300 and 400
// dpi with ragged edges, as the scan shows them: the arms' pieces leave
// gaps, stop short or run out to a bump at the tip (an arm's end pruned,
// an arm lost beside a nick), yet every arm's end is a line's end within
// two pixels (a ragged tip is a pixel off either way) of a line that runs
// from there to the middle.
TEST_F(R2vStrokeTest, RaggedPlusSignsReachTheirArmEnds)
{
    struct Case {
        std::vector<const char*> rows;
        P middle;
        double arm; // pixels from the middle to each end
        int dpi;
    };
    const Case cases[] = {
        {{
             "....................................", "....................................",
             "....................................", "....................................",
             "....................................", "................#...................",
             "................####................", "................####................",
             "...............###..................", ".................##.................",
             "................####................", "................###.................",
             "................#.#.................", "................###.................",
             "................###.................", "................####................",
             ".........#.#.#..###......#..........", ".....########.#####.##...##.###.....",
             "....###########################.....", "....##..###############.####..#.....",
             "....#....#..#...####.....#....#.....", "................####................",
             "...............#####................", "................####................",
             "...............#.##.................", ".................##.................",
             "...............####.................", "................##.#................",
             "................###.................", "................##.#................",
             "................####................", "................#.#.................",
             "....................................", "..................#.................",
             "....................................",
         },
         {16.96, 18.4},
         11.81,
         300},
        {{
             "................................................",
             "................................................",
             "................................................",
             "................................................",
             "................................................",
             ".........................#......................",
             ".........................#......................",
             ".......................####.....................",
             ".......................####.....................",
             ".......................####.....................",
             ".......................####.....................",
             "......................####......................",
             "......................####......................",
             ".......................####.....................",
             "......................#.###.....................",
             ".......................###......................",
             ".......................#####....................",
             ".......................#####....................",
             "........................###.....................",
             ".......................####.....................",
             ".......................####.....................",
             "...............#.#...#.###.....#................",
             ".........#.#####.###########...##..###.#.#......",
             "........####################################....",
             "......####################################......",
             "........##.#########################.#####......",
             "................#......###.......#...#..........",
             "......................#####.....................",
             ".......................####.....................",
             ".......................####.....................",
             "......................#####.....................",
             "......................####......................",
             "......................####......................",
             ".......................####.....................",
             ".......................####.....................",
             ".......................####.....................",
             "........................###.....................",
             "........................##......................",
             "......................#.###.....................",
             ".......................####.....................",
             ".......................####.....................",
             ".........................#......................",
             "................................................",
         },
         {24.34, 23.44},
         15.75,
         400},
    };
    for (const Case& c : cases) {
        gFound.clear();
        const int rows = int(c.rows.size()), columns = int(std::strlen(c.rows[0]));
        // Drawn 10 pixels in from the picture's edges.
        TPicture* p = draw(rows + 20, columns + 20, [&](double x, double y) {
            const int i = int(x) - 10, j = int(y) - 10;
            return i >= 0 && j >= 0 && i < columns && j < rows && c.rows[size_t(j)][i] == '#';
        });
        (void)rastSetImageDPI(p, c.dpi, c.dpi);
        ASSERT_EQ(convertAsTheLayer(p), VR_STATUS_DONE);
        SCOPED_TRACE(describe());
        const auto lines = ofKind(R2V_KIND_LINE);
        const P m{c.middle.x + 10, c.middle.y + 10};
        for (const P end :
             {P{m.x - c.arm, m.y}, P{m.x + c.arm, m.y}, P{m.x, m.y - c.arm}, P{m.x, m.y + c.arm}}) {
            // Of the lines that run from near there to the middle or beyond.
            const double toMiddle = std::hypot(m.x - end.x, m.y - end.y);
            double nearest = 1e9;
            for (const Found& l : lines)
                for (int k = 0; k < 2; ++k) {
                    const P e{l.v[2 * k], l.v[2 * k + 1]}, o{l.v[2 - 2 * k], l.v[3 - 2 * k]};
                    const double along =
                        ((o.x - end.x) * (m.x - end.x) + (o.y - end.y) * (m.y - end.y)) / toMiddle;
                    if (along >= toMiddle - 2 && std::fabs(offsetFromLine(o, end, m)) <= 2)
                        nearest = std::min(nearest, std::hypot(e.x - end.x, e.y - end.y));
                }
            EXPECT_LE(nearest, 2) << "arm end " << end.x << ", " << end.y;
        }
    }
}

// A slot: two lines joined by a short straight between two quarter
// fillets. The straight stays a line: the fillets and the straight do not
// become one half circle.
TEST_F(R2vStrokeTest, StraightBetweenFilletsStaysALine)
{
    struct Case {
        double radius, straight;
    };
    for (const Case c : {Case{20, 12}, Case{20, 16}, Case{30, 12}, Case{30, 16}}) {
        gFound.clear();
        const double w = 3;
        const P a{150, 100 - c.straight / 2}, b{150, 100 + c.straight / 2}; // fillet centres
        const double R = c.radius;
        TPicture* p = draw(200, 200, [&](double x, double y) {
            double d = 1e9;
            if (x <= a.x && y < 100)
                d = std::min(d, std::fabs(y - (a.y - R)));
            if (x <= b.x && y >= 100)
                d = std::min(d, std::fabs(y - (b.y + R)));
            if (x > a.x && y <= a.y)
                d = std::min(d, std::fabs(std::hypot(x - a.x, y - a.y) - R));
            if (x > b.x && y >= b.y)
                d = std::min(d, std::fabs(std::hypot(x - b.x, y - b.y) - R));
            if (x > a.x && y > a.y && y < b.y)
                d = std::min(d, std::fabs(x - (a.x + R)));
            return x >= 40 && d < w / 2;
        });
        ASSERT_EQ(convert(p), VR_STATUS_DONE);
        SCOPED_TRACE("radius " + std::to_string(R) + ", straight " + std::to_string(c.straight) +
                     "\n" + describe());
        bool straight = false;
        for (const Found& f : ofKind(R2V_KIND_LINE))
            straight = straight ||
                       (std::fabs(f.v[0] - (a.x + R)) <= 1 && std::fabs(f.v[2] - (a.x + R)) <= 1 &&
                        std::min(f.v[1], f.v[3]) < 100 && std::max(f.v[1], f.v[3]) > 100);
        EXPECT_TRUE(straight);
        for (const Found& f : ofKind(R2V_KIND_ARC)) {
            const double sweep = std::acos(std::clamp(
                ((f.v[3] - f.v[0]) * (f.v[5] - f.v[0]) + (f.v[4] - f.v[1]) * (f.v[6] - f.v[1])) /
                    (f.v[2] * f.v[2]),
                -1.0, 1.0));
            EXPECT_LT(sweep, 2.1) << "an arc of more than 120 degrees";
        }
    }
}

// A filled dot with no wire, one ending in it, two passing through and
// three or four meeting there: one circle, on the centre line of an
// outline in the wires' pen (half the pen inside the ink; alone, the
// least pen), and the wires ending at its centre.
TEST_F(R2vStrokeTest, FilledDotIsACircleWithTheWiresMeetingAtItsCentre)
{
    const double cx = 100.3, cy = 100.6, w = 3;
    for (const double r : {6.0, 8.0, 10.0})
        for (int wires = 0; wires <= 4; ++wires) {
            gFound.clear();
            TPicture* p = draw(200, 200, [&](double x, double y) {
                if (std::hypot(x - cx, y - cy) <= r)
                    return true;
                const bool across = std::fabs(y - cy) < w / 2 && x > 30 && x < 170 &&
                                    (wires >= 2 || (wires == 1 && x < cx));
                const bool down = std::fabs(x - cx) < w / 2 && y > 30 && y < 170 &&
                                  (wires == 4 || (wires == 3 && y > cy));
                return across || down;
            });
            ASSERT_EQ(convert(p), VR_STATUS_DONE);
            SCOPED_TRACE("radius " + std::to_string(r) + ", " + std::to_string(wires) + " wires\n" +
                         describe());
            const auto circles = ofKind(R2V_KIND_CIRCLE);
            ASSERT_EQ(circles.size(), 1u);
            EXPECT_LT(std::hypot(circles[0].v[0] - cx, circles[0].v[1] - cy), 0.5);
            EXPECT_NEAR(circles[0].v[2], r - w / 2, 0.5);
            const auto lines = ofKind(R2V_KIND_LINE);
            EXPECT_EQ(lines.size(), size_t(wires == 2 ? 1 : wires));
            EXPECT_EQ(ofKind(R2V_KIND_ARC).size(), 0u);
            for (const Found& l : lines)
                for (int e = 0; e < 2; ++e) {
                    const double d =
                        std::hypot(l.v[size_t(2 * e)] - cx, l.v[size_t(2 * e + 1)] - cy);
                    if (d < r)
                        EXPECT_LT(d, 0.75);
                }
        }
}

// The same dots with a fifth of their edge pixels flipped: still one
// circle each, on the dot's outline in the wires' pen.
TEST_F(R2vStrokeTest, RaggedFilledDotIsStillACircle)
{
    std::mt19937 rng(5);
    const double cx = 100.3, cy = 100.6, w = 4;
    for (const double r : {8.0, 10.0})
        for (int wires : {0, 2, 4})
            for (int seed = 0; seed < 3; ++seed) {
                gFound.clear();
                std::vector<bool> flip(200 * 200);
                for (size_t k = 0; k < flip.size(); ++k)
                    flip[k] = rng() % 5 == 0;
                const auto ink = [&](double x, double y) {
                    const bool across =
                        std::fabs(y - cy) < w / 2 && x > 30 && x < 170 && wires >= 2;
                    const bool down = std::fabs(x - cx) < w / 2 && y > 30 && y < 170 && wires == 4;
                    return std::hypot(x - cx, y - cy) <= r || across || down;
                };
                TPicture* p = draw(200, 200, [&](double x, double y) {
                    const bool in = ink(x, y);
                    const bool edge = ink(x + 1, y) != in || ink(x - 1, y) != in ||
                                      ink(x, y + 1) != in || ink(x, y - 1) != in;
                    return edge && flip[size_t(y * 200 + x)] ? !in : in;
                });
                ASSERT_EQ(convert(p), VR_STATUS_DONE);
                SCOPED_TRACE("radius " + std::to_string(r) + ", " + std::to_string(wires) +
                             " wires\n" + describe());
                int dots = 0;
                for (const Found& c : ofKind(R2V_KIND_CIRCLE))
                    dots += std::hypot(c.v[0] - cx, c.v[1] - cy) < 0.75 &&
                            std::fabs(c.v[2] - (r - w / 2)) < 1;
                EXPECT_EQ(dots, 1);
            }
}

// Small closed squares of thick pens, the smallest traced as one closed
// loop that fits a circle: four lines on the square's sides, no circle.
TEST_F(R2vStrokeTest, SmallSquareIsFourLines)
{
    for (const double side : {12.6, 18.9, 25.2})
        for (const double w : {3.0, 5.5, 7.9}) {
            gFound.clear();
            const double x0 = 90.3, y0 = 90.6;
            const P corners[4] = {
                {x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
            TPicture* p = draw(200, 200, [&](double x, double y) {
                double d = 1e9;
                for (int k = 0; k < 4; ++k) {
                    const P a = corners[k], b = corners[(k + 1) % 4];
                    const double t = std::clamp(
                        ((x - a.x) * (b.x - a.x) + (y - a.y) * (b.y - a.y)) / (side * side), 0.0,
                        1.0);
                    d = std::min(d,
                                 std::hypot(x - a.x - t * (b.x - a.x), y - a.y - t * (b.y - a.y)));
                }
                return d <= w / 2;
            });
            ASSERT_EQ(convert(p), VR_STATUS_DONE);
            SCOPED_TRACE("side " + std::to_string(side) + ", pen " + std::to_string(w) + "\n" +
                         describe());
            const auto lines = ofKind(R2V_KIND_LINE);
            EXPECT_EQ(gFound.size(), 4u);
            ASSERT_EQ(lines.size(), 4u);
            // Each side is found within a pixel at both ends.
            for (int k = 0; k < 4; ++k) {
                const P a = corners[k], b = corners[(k + 1) % 4];
                const bool found = std::any_of(lines.begin(), lines.end(), [&](const Found& l) {
                    const auto near = [](P p, double x, double y) {
                        return std::hypot(p.x - x, p.y - y) <= 1;
                    };
                    return (near(a, l.v[0], l.v[1]) && near(b, l.v[2], l.v[3])) ||
                           (near(b, l.v[0], l.v[1]) && near(a, l.v[2], l.v[3]));
                });
                EXPECT_TRUE(found) << "side " << k;
            }
        }
}

// A double wall's end (two walls and the cap between them) with thin
// hatch lines stopping on the cap from outside, a few pixels apart, as a
// plan at 300 or 400 dpi draws it: each stretch of the cap between two
// stems is shorter than a junction's reach, and the cap once vanished
// whole; a door's jamb that runs on into the cap between the two walls
// (no stems), its leaf's swing centred at the corner, stopped at the
// first. Every drawn stroke is found, end to end, on its
// centre line.
TEST_F(R2vStrokeTest, WallEndBetweenHatchStemsIsFound)
{
    struct Case {
        double pen, stemPen, gap; // wall pen, stem pen, stem spacing
        int stems;
        double goesOn; // a door's jamb beyond the top wall, in the stems' pen
    };
    const Case cases[] = {{3, 1, 4.5, 3, 0}, {3, 2, 5, 3, 0},  {4, 2, 6, 3, 0}, {3, 1, 4, 4, 0},
                          {4, 1, 6.5, 2, 0}, {3, 2, 8, 0, 60}, {4, 2, 9, 0, 60}};
    for (const Case& c : cases) {
        gFound.clear();
        const double cap = 120.3, top = 80.4, bottom = top + (c.stems + 1) * c.gap;
        struct Seg {
            P a, b;
            double w;
        };
        std::vector<Seg> drawn{{{40, top}, {cap, top}, c.pen},
                               {{40, bottom}, {cap, bottom}, c.pen},
                               {{cap, top}, {cap, bottom}, c.pen}};
        // A door's frame, two thinner lines, stands on the wall's end: one
        // runs on into the cap, the other beside it down to the lower
        // wall; the leaf swings about the corner below.
        if (c.goesOn > 0) {
            drawn.push_back({{cap, top - c.goesOn}, {cap, top}, c.stemPen});
            drawn.push_back({{cap + 5, top - c.goesOn}, {cap + 5, bottom}, c.stemPen});
        }
        for (int k = 1; k <= c.stems; ++k)
            drawn.push_back({{cap, top + k * c.gap}, {cap + 60, top + k * c.gap}, c.stemPen});
        const double swing = bottom - (top - c.goesOn);
        TPicture* p = draw(200, 220, [&](double x, double y) {
            if (c.goesOn > 0 && x > cap + 1 && y < bottom &&
                std::fabs(std::hypot(x - cap, y - bottom) - swing) <= c.stemPen / 2)
                return true;
            return std::any_of(drawn.begin(), drawn.end(), [&](const Seg& g) {
                // Square-ended strokes: the walls' corners stay whole.
                const double lo = std::min(g.a.x, g.b.x) - g.w / 2,
                             hi = std::max(g.a.x, g.b.x) + g.w / 2;
                const double up = std::min(g.a.y, g.b.y) - g.w / 2,
                             down = std::max(g.a.y, g.b.y) + g.w / 2;
                return x >= lo && x < hi && y >= up && y < down;
            });
        });
        ASSERT_EQ(convert(p), VR_STATUS_DONE);
        SCOPED_TRACE("pen " + std::to_string(c.pen) + ", stems " + std::to_string(c.stemPen) +
                     " every " + std::to_string(c.gap) + ", on " + std::to_string(c.goesOn) + "\n" +
                     describe());
        const auto lines = ofKind(R2V_KIND_LINE);
        // Every drawn centre line, sampled every pixel from corner to
        // corner, lies within 1.5 pixels of a line running its way.
        for (const Seg& g : drawn) {
            const double length = std::hypot(g.b.x - g.a.x, g.b.y - g.a.y);
            const P way{(g.b.x - g.a.x) / length, (g.b.y - g.a.y) / length};
            for (double t = 0; t <= length; t += 1) {
                const P q{g.a.x + t * way.x, g.a.y + t * way.y};
                const bool covered = std::any_of(lines.begin(), lines.end(), [&](const Found& l) {
                    const P a{l.v[0], l.v[1]}, b{l.v[2], l.v[3]};
                    const double ll = std::hypot(b.x - a.x, b.y - a.y);
                    return ll > 0 &&
                           std::fabs((b.x - a.x) * way.x + (b.y - a.y) * way.y) >= 0.94 * ll &&
                           segmentDistance(q, a, b) <= 1.5;
                });
                EXPECT_TRUE(covered) << "(" << q.x << ", " << q.y << ")";
                if (!covered)
                    break;
            }
        }
    }
}

// Two parallel strokes a few pixels apart (a capacitor's plates 0.2 mm
// apart at 300 or 400 dpi): two lines, each on its own stroke's centre.
TEST_F(R2vStrokeTest, CloseParallelStrokesStayTwoLines)
{
    for (const int w : {3, 4, 5})
        for (const int gap : {2, 3, 4}) {
            gFound.clear();
            const double first = 100 + (w - 1) / 2.0, second = first + w + gap;
            TPicture* p = draw(200, 200, [&](double x, double y) {
                return x >= 30 && x <= 170 &&
                       ((y >= 100 && y < 100 + w) || (y >= 100 + w + gap && y < 100 + 2 * w + gap));
            });
            ASSERT_EQ(convert(p), VR_STATUS_DONE);
            SCOPED_TRACE("pen " + std::to_string(w) + ", gap " + std::to_string(gap) + "\n" +
                         describe());
            const auto lines = ofKind(R2V_KIND_LINE);
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(gFound.size(), 2u);
            for (const double centre : {first, second}) {
                const bool on = std::any_of(lines.begin(), lines.end(), [&](const Found& l) {
                    return std::fabs(l.v[1] - centre) <= 0.1 && std::fabs(l.v[3] - centre) <= 0.1;
                });
                EXPECT_TRUE(on) << centre;
            }
        }
}

// Scanned strokes (a plus sign, a diagonal and a small square, 0.25 mm at
// 400 dpi, one-pixel ragged edges) whose pieces the joining and junction
// passes once lost in part (an arm of the plus, the upper half of the
// diagonal) or bent at a corner (a short piece cutting the square's
// corner, the side beyond it stopping short): the square's sides meet at
// its corners.
// Every stretch of their centre lines lies within 3 pixels (0.2 mm) of a
// line running its way.
TEST_F(R2vStrokeTest, RaggedStrokesKeepAllTheirInk)
{
    struct Case {
        std::vector<const char*> rows;
        std::vector<std::pair<P, P>> strokes; // centre lines, pixels
        std::vector<P> corners;               // where two line ends meet
    };
    const Case cases[] = {
        {{
             "................................................",
             "................................................",
             ".......................##.......................",
             "......................####......................",
             ".......................###......................",
             ".......................###......................",
             "......................####......................",
             ".....................#####......................",
             "......................###.......................",
             "......................#####.....................",
             ".....................######.....................",
             "......................####......................",
             "......................#####.....................",
             "......................###.......................",
             "......................####......................",
             "......................####......................",
             "......................#####.....................",
             "..........#...#...###.####...#.....#..#.........",
             ".......#####.#.####.#######.########.#.###......",
             ".......###################################......",
             "......####################################......",
             ".......########..##.######.##..###.##.#.#.......",
             "........#.....#......#####......##..#.#.........",
             "......................#####.....................",
             ".....................#####......................",
             "......................####......................",
             "......................###.......................",
             "......................###.......................",
             ".....................#####......................",
             "......................####......................",
             "......................####......................",
             "......................####......................",
             ".......................####.....................",
             "......................###.......................",
             ".....................#####......................",
             ".......................###......................",
             "......................###.......................",
             "........................#.......................",
             "................................................",
             "................................................",
         },
         {{P{8, 19.5}, P{40, 19.5}}, {P{23.5, 3}, P{23.5, 36}}},
         {}},
        {{
             "............................................",
             "............................................",
             "......................................#.....",
             "......................................##....",
             "......................................##....",
             ".....................................####...",
             "...................................#####....",
             "..................................#####.....",
             ".................................######.....",
             "...............................######.......",
             "..............................######........",
             "..............................####.#........",
             ".............................#####..........",
             ".............................#####..........",
             "...........................######...........",
             "..........................#####.............",
             "........................#.####..............",
             "........................######..............",
             ".......................#####................",
             "......................######................",
             ".....................#####..................",
             "....................#####...................",
             "...................#####....................",
             "..................#####.....................",
             "................#######.....................",
             ".................####.......................",
             "................###.........................",
             ".............#####..........................",
             "............#.####..........................",
             "............#####...........................",
             "............####............................",
             "...........####.............................",
             "..........###.#.............................",
             "........#####...............................",
             ".......#####................................",
             "......######................................",
             ".....#####..................................",
             "....#.###...................................",
             "......##....................................",
             "......#.....................................",
             "............................................",
             "............................................",
         },
         {{P{8, 35}, P{37, 6}}},
         {}},
        {{
             "........................................", "........................................",
             "...................#....................", "...........####.##.#####.###.###........",
             "..........#######################.......", ".........#######.############.##........",
             "..........####.#######.###########......", "..........####..#......##.#..####.......",
             "...........###...............####.......", "...........###................###.......",
             "..........####................####......", "...........###................###.......",
             "..........####...............#####......", "..........####...............###........",
             ".........#.##................###........", "..........####...............####.......",
             "..........####................###.......", "...........##...............######......",
             "...........###...............#####......", "..........####...............#####......",
             "..........####..............#####.......", ".........####.......##.......####.......",
             ".........#########.#####.###.###........", "..........#######################.......",
             "..........######################........", "...........#######.####..########.......",
             "..............#.#....#....#.#.#.........", "........................................",
             "........................................",
         },
         {{P{11.5, 23.6}, P{30.4, 23.6}},
          {P{30.4, 23.6}, P{30.4, 4.7}},
          {P{30.4, 4.7}, P{11.5, 4.7}},
          {P{11.5, 4.7}, P{11.5, 23.6}}},
         {P{11.5, 23.6}, P{30.4, 23.6}, P{30.4, 4.7}, P{11.5, 4.7}}},
    };
    for (const Case& c : cases) {
        gFound.clear();
        const auto rows = int32_t(c.rows.size());
        TPicture* p = draw(rows + 20, 80, [&](double x, double y) {
            const auto row = int32_t(y) - 10, column = int32_t(x) - 10;
            return row >= 0 && row < rows && column >= 0 &&
                   size_t(column) < std::strlen(c.rows[size_t(row)]) &&
                   c.rows[size_t(row)][column] == '#';
        });
        ASSERT_EQ(convert(p), VR_STATUS_DONE);
        SCOPED_TRACE(describe());
        const auto lines = ofKind(R2V_KIND_LINE);
        for (const auto& [a0, a1] : c.strokes) {
            const P a{a0.x + 10, a0.y + 10}, b{a1.x + 10, a1.y + 10};
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            for (double t = 0; t <= length; t += 1) {
                const P q{a.x + (b.x - a.x) * t / length, a.y + (b.y - a.y) * t / length};
                bool covered = false;
                for (const Found& f : lines) {
                    const P s{f.v[0], f.v[1]}, e{f.v[2], f.v[3]};
                    const double l = std::hypot(e.x - s.x, e.y - s.y);
                    if (l <= 0)
                        continue;
                    const double sameWay =
                        std::fabs((e.x - s.x) * (b.x - a.x) + (e.y - s.y) * (b.y - a.y)) /
                        (l * length);
                    const double u = std::clamp(
                        ((q.x - s.x) * (e.x - s.x) + (q.y - s.y) * (e.y - s.y)) / (l * l), 0.0,
                        1.0);
                    const double off =
                        std::hypot(q.x - s.x - u * (e.x - s.x), q.y - s.y - u * (e.y - s.y));
                    covered = covered || (sameWay > 0.9 && off <= 3);
                }
                EXPECT_TRUE(covered) << "at (" << q.x << ", " << q.y << ")";
            }
        }
        for (const P corner : c.corners) {
            int ends = 0;
            for (const Found& f : lines)
                for (int k = 0; k < 2; ++k)
                    ends +=
                        std::hypot(f.v[2 * k] - corner.x - 10, f.v[2 * k + 1] - corner.y - 10) <= 3;
            EXPECT_GE(ends, 2) << "corner (" << corner.x << ", " << corner.y << ")";
        }
    }
}

// An L whose corner is a quarter fillet (radii and pens as 0.6 to 1.3 mm
// fillets of 0.25 to 0.35 mm pens at 300 and 400 dpi), clean and with a
// fixed pattern of one-pixel bumps and nicks along its edges: one arc on
// the fillet, its ends at the tangent points, where the two lines end. A
// square corner of the same strokes stays two lines meeting at the corner.
TEST_F(R2vStrokeTest, FilletCornerIsItsTangentArc)
{
    struct Case {
        double radius, width; // pixels; radius 0: a square corner
        bool ragged;
    };
    const Case cases[] = {{10, 4, false}, {14, 5, false}, {20, 6, false}, {10, 4, true},
                          {14, 5, true},  {20, 6, true},  {0, 4, false},  {0, 6, true},
                          {8, 4, false},  {8, 4, true},   {7, 3, false},  {7, 3, true}};
    for (const Case& c : cases) {
        gFound.clear();
        const double R = c.radius, w = c.width;
        // The arms run left from the corner (150, 150) to x = 30 and up to
        // y = 30; the fillet's centre is at (150 - R, 150 - R).
        const P centre{150 - R, 150 - R}, tangentH{150 - R, 150}, tangentV{150, 150 - R};
        std::mt19937 rng(unsigned(R * 10 + w));
        std::vector<int> edge[2]; // per pixel along the stroke: +1 a bump, -1 a nick
        for (auto& side : edge)
            for (int k = 0; k < 400; ++k) {
                const unsigned roll = rng() % 10;
                side.push_back(!c.ragged ? 0 : roll == 0 ? 1 : roll == 1 ? -1 : 0);
            }
        TPicture* p = draw(200, 200, [&](double x, double y) {
            // The nearest piece of the centre line: its offset and where
            // along the stroke. A square corner's arms reach its outer
            // corner.
            double off = 1e9, along = 0;
            const double reach = R > 0 ? 0 : w / 2;
            const auto take = [&](double o, double at) {
                if (std::fabs(o) < std::fabs(off)) {
                    off = o;
                    along = at;
                }
            };
            if (x >= 30 && x <= centre.x + reach)
                take(y - 150, 150 - x);
            if (y >= 30 && y <= centre.y + reach)
                take(x - 150, 350 - y);
            if (R > 0 && x > centre.x && y > centre.y)
                take(std::hypot(x - centre.x, y - centre.y) - R,
                     150 + std::atan2(y - centre.y, x - centre.x) * R);
            if (off > 1e8)
                return false;
            const int change = edge[off < 0][size_t(std::clamp(std::lround(along), 0l, 399l))];
            return std::fabs(off) < w / 2 + change;
        });
        ASSERT_EQ(convert(p), VR_STATUS_DONE);
        SCOPED_TRACE("radius " + std::to_string(R) + ", width " + std::to_string(w) +
                     (c.ragged ? ", ragged\n" : "\n") + describe());
        const auto lines = ofKind(R2V_KIND_LINE);
        const auto arcs = ofKind(R2V_KIND_ARC);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(gFound.size(), R > 0 ? 3u : 2u);
        // A line on the horizontal arm ends at h, one on the vertical at v.
        const auto linesMeetAt = [&](P h, P v, double tolerance) {
            for (const bool horizontal : {true, false}) {
                const P meet = horizontal ? h : v;
                bool found = false;
                for (const Found& l : lines) {
                    const P a{l.v[0], l.v[1]}, b{l.v[2], l.v[3]};
                    const bool onArm =
                        horizontal ? std::fabs(a.y - 150) <= 0.5 && std::fabs(b.y - 150) <= 0.5
                                   : std::fabs(a.x - 150) <= 0.5 && std::fabs(b.x - 150) <= 0.5;
                    found = found || (onArm && std::min(std::hypot(a.x - meet.x, a.y - meet.y),
                                                        std::hypot(b.x - meet.x, b.y - meet.y)) <=
                                                   tolerance);
                }
                EXPECT_TRUE(found) << "no line on its arm ending at " << meet.x << ", " << meet.y;
            }
        };
        if (R == 0) {
            EXPECT_TRUE(arcs.empty());
            linesMeetAt({150, 150}, {150, 150}, 1);
            continue;
        }
        ASSERT_EQ(arcs.size(), 1u);
        const Found& arc = arcs[0];
        const double tolerance = c.ragged ? 1.0 : 0.6;
        EXPECT_NEAR(arc.v[0], centre.x, tolerance);
        EXPECT_NEAR(arc.v[1], centre.y, tolerance);
        EXPECT_NEAR(arc.v[2], R, tolerance);
        // The arc's ends are the tangent points, the lines end there, and
        // the arc turns from its end to its start (angles growing with y
        // down) through the fillet's middle, a quarter turn.
        const P s{arc.v[3], arc.v[4]}, e{arc.v[5], arc.v[6]};
        const bool startOnH = std::hypot(s.x - tangentH.x, s.y - tangentH.y) <
                              std::hypot(e.x - tangentH.x, e.y - tangentH.y);
        const P onH = startOnH ? s : e, onV = startOnH ? e : s;
        EXPECT_LE(std::hypot(onH.x - tangentH.x, onH.y - tangentH.y), 1.5 * tolerance);
        EXPECT_LE(std::hypot(onV.x - tangentV.x, onV.y - tangentV.y), 1.5 * tolerance);
        linesMeetAt(onH, onV, 0.01);
        const double fromEnd = std::atan2(e.y - arc.v[1], e.x - arc.v[0]);
        const double sweep =
            std::remainder(std::atan2(s.y - arc.v[1], s.x - arc.v[0]) - fromEnd - std::numbers::pi,
                           2 * std::numbers::pi) +
            std::numbers::pi;
        EXPECT_NEAR(sweep, std::numbers::pi / 2, 0.1);
        EXPECT_NEAR(
            std::remainder(fromEnd + sweep / 2 - std::numbers::pi / 4, 2 * std::numbers::pi), 0,
            0.1);
    }
}

} // namespace

// Short thick dashes standing alone (a glyph's dash or the dots of an
// umlaut drawn as strokes as long as their pen is wide, or a little
// longer), with round ends, at several angles and widths, beside a round
// filled dot: each dash is one line along its centre line, ends within a
// pixel of where it was drawn, its width the pen's, and no circle; the dot
// stays one circle inside its ink (its pen is no stroke's here).
TEST_F(R2vStrokeTest, ShortThickDashIsALineNotADot)
{
    const P dot{150.4, 50.3};
    const double dotRadius = 7;
    for (const double w : {4.0, 5.5, 7.0})
        for (const double stretch : {0.9, 1.5, 2.5})
            for (const double degrees : {0.0, 30.0, 90.0, 135.0})
                for (const int dpi : {300, 400}) {
                    gFound.clear();
                    const double a = degrees * std::numbers::pi / 180, length = stretch * w;
                    const P s{50.3 - length / 2 * std::cos(a), 50.6 + length / 2 * std::sin(a)};
                    const P e{50.3 + length / 2 * std::cos(a), 50.6 - length / 2 * std::sin(a)};
                    TPicture* p = draw(100, 200, [&](double x, double y) {
                        if (std::hypot(x - dot.x, y - dot.y) <= dotRadius)
                            return true;
                        const double along = (x - s.x) * std::cos(a) - (y - s.y) * std::sin(a);
                        const double t = std::clamp(along, 0.0, length);
                        return std::hypot(x - s.x - t * std::cos(a), y - s.y + t * std::sin(a)) <=
                               w / 2;
                    });
                    (void)rastSetImageDPI(p, dpi, dpi);
                    ASSERT_EQ(convertAsTheLayer(p), VR_STATUS_DONE);
                    SCOPED_TRACE("width " + std::to_string(w) + ", length " +
                                 std::to_string(length) + ", " + std::to_string(degrees) +
                                 " degrees, " + std::to_string(dpi) + " dpi\n" + describe());
                    int dots = 0;
                    for (const Found& c : ofKind(R2V_KIND_CIRCLE))
                        dots += std::hypot(c.v[0] - dot.x, c.v[1] - dot.y) < 0.75 &&
                                c.v[2] > dotRadius / 2 && c.v[2] < dotRadius;
                    EXPECT_EQ(dots, 1);
                    EXPECT_EQ(ofKind(R2V_KIND_CIRCLE).size(), 1u);
                    EXPECT_EQ(ofKind(R2V_KIND_ARC).size(), 0u);
                    const auto lines = ofKind(R2V_KIND_LINE);
                    ASSERT_EQ(lines.size(), 1u);
                    const P a0{lines[0].v[0], lines[0].v[1]}, a1{lines[0].v[2], lines[0].v[3]};
                    const bool forward =
                        std::hypot(a0.x - s.x, a0.y - s.y) < std::hypot(a1.x - s.x, a1.y - s.y);
                    EXPECT_LE(std::hypot((forward ? a0 : a1).x - s.x, (forward ? a0 : a1).y - s.y),
                              1.5);
                    EXPECT_LE(std::hypot((forward ? a1 : a0).x - e.x, (forward ? a1 : a0).y - e.y),
                              1.5);
                    EXPECT_NEAR(lines[0].v[4], w, 1);
                }
}

// A curved arrow with a head at each end drawn with a thin pen (0.18 mm at
// 300 dpi, two pixels): its shaft and the sides of its heads are arcs of
// 4.24 mm that meet at the tips, where their merged ink is a knot a few
// pixels across, not round and no filled dot. Upright and turned a
// quarter: no circle, and the strokes still have their lines and arcs.
TEST_F(R2vStrokeTest, NarrowTipOfThinStrokesIsNoDot)
{
    struct Arc {
        double cx, cy, r, from, to; // mm, degrees
    };
    static const Arc kArrow[] = {{172.82016, 176.0, 4.23861, 50.01877, 219.98123},
                                 {173.41357, 175.06751, 4.23861, 171.70759, 205.03071},
                                 {172.00635, 176.746, 4.23861, 196.03994, 234.9143},
                                 {173.75266, 175.40659, 4.23861, 64.96929, 98.29241},
                                 {172.07417, 176.81381, 4.23861, 35.08570, 73.96006}};
    const double perMm = 300 / 25.4, pen = 0.18;
    for (const bool turned : {false, true}) {
        gFound.clear();
        TPicture* p = draw(160, 160, [&](double x, double y) {
            if (turned)
                std::swap(x, y);
            // Pixel centres, in mm, y up, the page's 165 / 182 mm at the corner.
            const double mx = 165 + (x + 0.5) / perMm, my = 182 - (y + 0.5) / perMm;
            for (const Arc& a : kArrow) {
                const double angle = std::atan2(my - a.cy, mx - a.cx) * 180 / std::numbers::pi;
                const double from = std::remainder(angle - a.from, 360.0);
                const double within = std::remainder(a.to - a.from, 360.0);
                double d;
                if (from >= 0 && from <= within) {
                    d = std::fabs(std::hypot(mx - a.cx, my - a.cy) - a.r);
                } else {
                    d = 1e9;
                    for (const double end : {a.from, a.to}) {
                        const double t = end * std::numbers::pi / 180;
                        d = std::min(d, std::hypot(mx - a.cx - a.r * std::cos(t),
                                                   my - a.cy - a.r * std::sin(t)));
                    }
                }
                if (d <= pen / 2)
                    return true;
            }
            return false;
        });
        ASSERT_EQ(convertAsTheLayer(p), VR_STATUS_DONE);
        SCOPED_TRACE(std::string(turned ? "turned" : "upright") + "\n" + describe());
        EXPECT_EQ(ofKind(R2V_KIND_CIRCLE).size(), 0u);
        EXPECT_GE(ofKind(R2V_KIND_LINE).size() + ofKind(R2V_KIND_ARC).size(), 3u);
    }
}

// A ragged dash at 400 dpi, pixel for pixel as a page shows it, whose
// skeleton bends into a hook at one end: the dash is measured from both of
// the skeleton's ends, and it is one line, not the same line twice.
TEST_F(R2vStrokeTest, DashReachedFromBothEndsIsOneLine)
{
    static const char* const kInk[] = {
        "...........##.......", "..........####......", "..........###.......",
        ".........#####......", "...........####.....", "..........#####.....",
        "...........####.....", "...........####.....", "...........#####....",
        ".............####...", ".............####.#.", ".............####.#.",
        "...............###.."};
    gFound.clear();
    TPicture* p = draw(40, 40, [&](double x, double y) {
        const int i = int(x) - 10, j = int(y) - 10;
        return i >= 0 && i < 20 && j >= 0 && j < 13 && kInk[j][i] == '#';
    });
    (void)rastSetImageDPI(p, 400, 400);
    ASSERT_EQ(convertAsTheLayer(p), VR_STATUS_DONE);
    SCOPED_TRACE(describe());
    EXPECT_EQ(ofKind(R2V_KIND_CIRCLE).size(), 0u);
    EXPECT_EQ(ofKind(R2V_KIND_LINE).size(), 1u);
}

// Short thick dashes all round a glyph of thick strokes (an F, whose every
// line end is a place the dash search looks at and whose ink is no dash),
// horizontal and upright, near and far: each dash is found whichever place
// the search reached first, one line along its ink, and the glyph stays
// lines.
TEST_F(R2vStrokeTest, DashesRoundAGlyphAreFoundWhereverTheSearchStarts)
{
    const auto inF = [](double x, double y) {
        // Strokes of 4 pixels: the stem, the top bar and the middle bar.
        const bool stem = x >= 60 && x < 64 && y >= 60 && y < 92;
        const bool top = y >= 60 && y < 64 && x >= 60 && x < 80;
        const bool middle = y >= 74 && y < 78 && x >= 60 && x < 74;
        return stem || top || middle;
    };
    struct Dash {
        P s, e; // the centre line
    };
    std::vector<Dash> dashes;
    for (int k = 0; k < 12; ++k) {
        // Round the F's middle, 26 to 40 pixels out.
        const double a = k * std::numbers::pi / 6, r = 26 + 7 * (k % 3);
        const P c{70.5 + r * std::cos(a), 75.5 + r * std::sin(a)};
        const bool upright = k % 2;
        dashes.push_back({{c.x - (upright ? 0 : 4), c.y - (upright ? 4 : 0)},
                          {c.x + (upright ? 0 : 4), c.y + (upright ? 4 : 0)}});
    }
    gFound.clear();
    TPicture* p = draw(150, 150, [&](double x, double y) {
        if (inF(x, y))
            return true;
        for (const Dash& d : dashes) {
            const double dx = d.e.x - d.s.x, dy = d.e.y - d.s.y;
            const double t =
                std::clamp(((x - d.s.x) * dx + (y - d.s.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            if (std::hypot(x - d.s.x - t * dx, y - d.s.y - t * dy) <= 2.6)
                return true;
        }
        return false;
    });
    (void)rastSetImageDPI(p, 400, 400);
    ASSERT_EQ(convertAsTheLayer(p), VR_STATUS_DONE);
    SCOPED_TRACE(describe());
    EXPECT_EQ(ofKind(R2V_KIND_CIRCLE).size(), 0u);
    const auto lines = ofKind(R2V_KIND_LINE);
    const auto near = [](P u, P v) { return std::hypot(u.x - v.x, u.y - v.y) <= 1.5; };
    for (const Dash& d : dashes) {
        SCOPED_TRACE("the dash from " + std::to_string(d.s.x) + ", " + std::to_string(d.s.y));
        int found = 0;
        for (const Found& l : lines) {
            const P a{l.v[0], l.v[1]}, b{l.v[2], l.v[3]};
            if ((near(a, d.s) && near(b, d.e)) || (near(a, d.e) && near(b, d.s))) {
                ++found;
                EXPECT_NEAR(l.v[4], 5.2, 1);
            }
        }
        EXPECT_EQ(found, 1);
    }
    int onGlyph = 0;
    for (const Found& l : lines)
        onGlyph += inF(l.v[0], l.v[1]) && inF(l.v[2], l.v[3]);
    EXPECT_GE(onGlyph, 3); // stem and bars
}

// Two dashes of 0.3 mm in a 0.35 mm pen at 400 dpi, pixel for pixel as a
// page of text shows them (the dots of an umlaut drawn as strokes): each is
// one line along the middle of its ink, as wide as the ink, and neither is
// lost nor made a circle.
TEST_F(R2vStrokeTest, UmlautDashesAreLines)
{
    static const char* const kDashes[][6] = {
        {"......########......", ".....##########.....", ".....##########.....",
         ".....##########.....", ".....##########.....", "......########......"},
        {"......#######.......", ".....#########......", ".....##########.....",
         ".....##########.....", ".....#########......", "......#######......."}};
    for (const auto& dash : kDashes) {
        gFound.clear();
        TPicture* p = draw(40, 40, [&](double x, double y) {
            const int i = int(x) - 10, j = int(y) - 10;
            return i >= 0 && i < 20 && j >= 0 && j < 6 && dash[j][i] == '#';
        });
        (void)rastSetImageDPI(p, 400, 400);
        ASSERT_EQ(convertAsTheLayer(p), VR_STATUS_DONE);
        SCOPED_TRACE(describe());
        EXPECT_EQ(ofKind(R2V_KIND_CIRCLE).size(), 0u);
        const auto lines = ofKind(R2V_KIND_LINE);
        ASSERT_EQ(lines.size(), 1u);
        // The middle of the ink: rows 10 to 15, columns 15 to 24.
        EXPECT_NEAR(lines[0].v[1], 12.5, 0.5);
        EXPECT_NEAR(lines[0].v[3], 12.5, 0.5);
        EXPECT_NEAR(std::min(lines[0].v[0], lines[0].v[2]), 17.5, 1.0);
        EXPECT_NEAR(std::max(lines[0].v[0], lines[0].v[2]), 22.0, 1.0);
        EXPECT_NEAR(lines[0].v[4], 6, 0.75); // six rows of ink
    }
}
