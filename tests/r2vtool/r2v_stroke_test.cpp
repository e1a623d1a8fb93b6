// Whole conversions of single strokes and small figures drawn pixel by
// pixel from exact geometry (a pixel is black when its centre lies inside
// the figure), compared with that geometry: where the line lies across its
// stroke for every width and several angles, and what ragged edges, holes
// in the ink and junction dots make.

#include "r2v_fixture.h"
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

struct Found {
    int32_t kind;
    std::vector<double> v; // pixels
};
std::vector<Found> gFound;

void collect(int32_t kind, const int32_t* data, V_record*)
{
    const int n = (kind & 15) == R2V_KIND_LINE     ? 4
                  : (kind & 15) == R2V_KIND_ARC    ? 7
                  : (kind & 15) == R2V_KIND_CIRCLE ? 3
                                                   : 6;
    Found f{kind & 15, {}};
    for (int i = 0; i < n; ++i)
        f.v.push_back(data[i] / 1024.0);
    gFound.push_back(f);
}

struct P {
    double x, y;
};

// Signed distance of p from the infinite line through a and b.
double offsetFromLine(P p, P a, P b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return ((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

struct R2vStrokeTest : R2vPictureTest {
    void SetUp() override
    {
        R2vPictureTest::SetUp();
        gFound.clear();
    }

    // Black where inside(x, y) holds for the pixel's centre.
    TPicture* draw(int32_t rows, int32_t columns, const std::function<bool(double, double)>& inside)
    {
        TPicture* p = picture(rows, columns);
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < columns; ++x)
                if (inside(x, y))
                    fillRect(p, x, y, x, y);
        return p;
    }

    static int convert(TPicture* p)
    {
        return rastCadR2v(p, 10.0, 0, 10.0, 0, 1, 0, collect, nullptr, 0, 0, 0, 0);
    }

    static std::vector<Found> ofKind(int32_t kind)
    {
        std::vector<Found> out;
        for (const Found& f : gFound)
            if (f.kind == kind)
                out.push_back(f);
        return out;
    }
};

std::string describe()
{
    std::string s;
    for (const Found& f : gFound) {
        s += std::to_string(f.kind) + ":";
        for (double v : f.v)
            s += " " + std::to_string(v);
        s += "\n";
    }
    return s;
}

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
// three or four meeting there: one circle, the dot's outline, and the
// wires ending at its centre.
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
            EXPECT_NEAR(circles[0].v[2], r, 0.5);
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
// circle each, on the dot.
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
                    dots +=
                        std::hypot(c.v[0] - cx, c.v[1] - cy) < 0.75 && std::fabs(c.v[2] - r) < 1;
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
                          {14, 5, true},  {20, 6, true},  {0, 4, false},  {0, 6, true}};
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
