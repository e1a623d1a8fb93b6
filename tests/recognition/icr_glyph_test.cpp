// The classifier's glyphs: weights, pen widths, size limits, the halo, the
// orientation tables and the correlation, against values worked out by hand.
#include "recognition/icr_glyph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<TextPoint> verticalBar(double x, int fromY, int toY)
{
    std::vector<TextPoint> points;
    for (int y = fromY; y <= toY; ++y)
        points.push_back({x, double(y)});
    return points;
}

int countCells(const IcrPattern& g, uint8_t value)
{
    int n = 0;
    for (const auto& column : g.cells)
        for (uint8_t v : column)
            n += v == value;
    return n;
}

IcrPattern emptyPattern()
{
    IcrPattern p;
    std::memset(&p, 0, sizeof p);
    return p;
}

} // namespace

TEST(IcrGlyph, WeightsFallAsTheGaussianOfTheDistance)
{
    const IcrWeights& w = IcrWeightTable();
    const int firstRow[] = {255, 208, 114, 42, 10, 1};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(w[0][k], firstRow[k]) << k;
        EXPECT_EQ(w[k][0], firstRow[k]) << k;
    }
    EXPECT_EQ(w[1][1], 170); // 255 / e^0.4
    EXPECT_EQ(w[3][4], 1);   // 255 / e^5
    EXPECT_EQ(w[5][5], 0);
}

TEST(IcrGlyph, PenWidthFollowsTheExtent)
{
    IcrPattern g;
    IcrGlyphBox box;
    // One point: extent 0 counts as 1, pen 15 marks 16 by 16 cells 3..18.
    const std::vector<TextPoint> dot = {{7, 9}};
    ASSERT_EQ(IcrMakeGlyph(dot, 0, 100, g, box), IcrGlyphStatus::Made);
    EXPECT_EQ(countCells(g, 255), 16 * 16);
    EXPECT_EQ(g.cells[3][3], 255);
    EXPECT_EQ(g.cells[18][18], 255);
    EXPECT_NE(g.cells[2][10], 255);
    EXPECT_EQ(g.gsize, 1);
    EXPECT_STREQ(g.label, "?");
    EXPECT_EQ(box.centreX, 7);
    EXPECT_EQ(box.centreY, 9);

    // A 40-pixel bar: pen 0, rows trunc((y - 20) · 15 / 40) + 10 = 3..17 of
    // column 10, one cell each.
    ASSERT_EQ(IcrMakeGlyph(verticalBar(100, 0, 40), 0, 100, g, box), IcrGlyphStatus::Made);
    EXPECT_EQ(countCells(g, 255), 15);
    for (int row = 3; row <= 17; ++row)
        EXPECT_EQ(g.cells[10][row], 255) << row;
    EXPECT_EQ(g.gsize, 40);
    EXPECT_EQ(box.minY, 0);
    EXPECT_EQ(box.maxY, 40);
    EXPECT_EQ(box.centreY, 20);

    // A 5-pixel bar: pen 3, half 1: each point marks a 4 by 4 block, rows
    // trunc((y - 2) · 3) + 10 - 1 .. + 2 for y = 0..5, so rows 3..19 of
    // columns 9..12.
    ASSERT_EQ(IcrMakeGlyph(verticalBar(50, 0, 5), 0, 100, g, box), IcrGlyphStatus::Made);
    EXPECT_EQ(countCells(g, 255), 4 * 17);
    for (int column = 9; column <= 12; ++column)
        for (int row = 3; row <= 19; ++row)
            EXPECT_EQ(g.cells[column][row], 255) << column << "," << row;
}

TEST(IcrGlyph, SizeLimitsIncludeTheirEnds)
{
    struct Case {
        int extent, min, max;
        IcrGlyphStatus status;
    } cases[] = {
        {10, 10, 20, IcrGlyphStatus::Made},     {20, 10, 20, IcrGlyphStatus::Made},
        {9, 10, 20, IcrGlyphStatus::Rejected},  {21, 10, 20, IcrGlyphStatus::Rejected},
        {0, 0, 0, IcrGlyphStatus::Made},        {15, 15, 15, IcrGlyphStatus::Made},
        {16, 15, 15, IcrGlyphStatus::Rejected},
    };
    for (const Case& c : cases) {
        IcrPattern g;
        IcrGlyphBox box;
        EXPECT_EQ(IcrMakeGlyph(verticalBar(3, 4, 4 + c.extent), c.min, c.max, g, box), c.status)
            << c.extent << " in " << c.min << ".." << c.max;
    }
}

TEST(IcrGlyph, HaloIsTheMeanWeightOfTheCharacterPixelsAround)
{
    IcrPattern g = emptyPattern();
    g.cells[10][10] = 255;
    IcrSmoothGlyph(g, 5);
    EXPECT_EQ(g.cells[10][10], 255);
    EXPECT_EQ(g.cells[11][10], 208);
    EXPECT_EQ(g.cells[10][15], 1);
    EXPECT_EQ(g.cells[10][16], 0); // beyond the radius
    EXPECT_EQ(g.cells[15][15], 0); // W[5][5]

    // Two pixels: the cell between them takes the mean of both weights, and
    // a halo cell never feeds another.
    g = emptyPattern();
    g.cells[4][4] = 255;
    g.cells[6][4] = 255;
    IcrSmoothGlyph(g, 5);
    EXPECT_EQ(g.cells[5][4], 208);
    EXPECT_EQ(g.cells[5][5], 170);            // (170 + 170) / 2
    EXPECT_EQ(g.cells[7][4], (208 + 42) / 2); // W[1][0] and W[3][0]
}

// Random cells of every kind (character, halo from an earlier smoothing,
// empty) smoothed at every radius against the halo gathered cell by cell:
// each empty cell the truncated mean of W over the character cells within
// the radius (clipped to the grid), every non-empty cell a character cell.
TEST(IcrGlyph, HaloMatchesTheMeanGatheredCellByCell)
{
    std::mt19937 random(2718);
    const IcrWeights& w = IcrWeightTable();
    for (int n = 0; n < 60; ++n) {
        IcrPattern g = emptyPattern();
        const int share = 2 + n % 12; // one cell in `share` is set
        for (auto& column : g.cells)
            for (uint8_t& v : column)
                v = random() % share ? 0 : random() % 3 ? 255 : uint8_t(1 + random() % 254);
        const int radius = n % (ICR_SMOOTH_RADIUS + 1);
        IcrPattern model = g;
        for (int x = 0; x < ICR_CELLS; ++x)
            for (int y = 0; y < ICR_CELLS; ++y) {
                if (g.cells[x][y] != 0) {
                    model.cells[x][y] = 255;
                    continue;
                }
                int sum = 0, count = 0;
                for (int nx = 0; nx < ICR_CELLS; ++nx)
                    for (int ny = 0; ny < ICR_CELLS; ++ny)
                        if (g.cells[nx][ny] == 255 && std::abs(nx - x) <= radius &&
                            std::abs(ny - y) <= radius) {
                            sum += w[std::abs(nx - x)][std::abs(ny - y)];
                            ++count;
                        }
                model.cells[x][y] = uint8_t(count ? sum / count : 0);
            }
        IcrSmoothGlyph(g, radius);
        EXPECT_EQ(std::memcmp(g.cells, model.cells, sizeof g.cells), 0) << n;
        EXPECT_EQ(g.energy, IcrPatternEnergy(model)) << n;
    }
}

TEST(IcrGlyph, EnergyIsTheMeanSquare)
{
    IcrPattern g = emptyPattern();
    EXPECT_EQ(IcrPatternEnergy(g), 0);
    g.cells[0][0] = 255;
    EXPECT_EQ(IcrPatternEnergy(g), 65025 / 400);
    std::memset(g.cells, 255, sizeof g.cells);
    EXPECT_EQ(IcrPatternEnergy(g), 65025);
}

TEST(IcrGlyph, OrientationTablesTurnTheGrid)
{
    // Pattern cell (x, y) read from the query cell these give; -1 outside.
    // The grid turns counter-clockwise on the page about cell 10, the
    // glyph's centre: at 90 degrees (x, y) reads (y, 20 - x), so column 0
    // turns off the grid; at 45 degrees (12, 10), two cells right of the
    // centre, reads 1.41 cells right and up, rounded to (11, 9).
    struct Case {
        int16_t angle;
        int x, y;
        int column, row;
    } cases[] = {
        {0, 0, 0, 0, 0},      {0, 19, 7, 19, 7},    {90, 0, 0, -1, 0},    {90, 3, 12, 12, 17},
        {90, 10, 10, 10, 10}, {180, 0, 0, -1, 0},   {180, 5, 1, 15, 19},  {180, 10, 10, 10, 10},
        {270, 0, 0, -1, 0},   {270, 3, 12, 8, 3},   {270, 19, 1, 19, 19}, {45, 0, 0, -1, 0},
        {45, 12, 10, 11, 9},  {45, 10, 10, 10, 10}, {360, 4, 6, 4, 6},
    };
    for (const Case& c : cases) {
        IcrOrientation o;
        IcrMakeOrientation(c.angle, o);
        EXPECT_EQ(o.angle, c.angle);
        EXPECT_EQ(o.map[c.x][c.y][0], c.column) << c.angle << ": " << c.x << "," << c.y;
        if (c.column >= 0)
            EXPECT_EQ(o.map[c.x][c.y][1], c.row) << c.angle << ": " << c.x << "," << c.y;
    }
    // At 45 degrees the four corners of the pattern have no counterpart,
    // the middle always has.
    IcrOrientation o;
    IcrMakeOrientation(45, o);
    int outside = 0;
    for (auto& column : o.map)
        for (auto& cell : column)
            outside += cell[0] < 0;
    EXPECT_GT(outside, 4);
    EXPECT_LT(outside, 200);
}

TEST(IcrGlyph, QuarterTurnedGlyphsMatchThroughTheTables)
{
    ASSERT_TRUE(IcrBuildTables());
    // An upright glyph around cell 10 whose halo stays inside the grid, and
    // the same glyph turned by hand a quarter turn counter-clockwise on the
    // page at a time: cell (x, y) moves to (y, 20 - x).
    IcrPattern upright = emptyPattern();
    for (int y = 5; y <= 15; ++y)
        upright.cells[7][y] = 255; // the stem of an L
    for (int x = 7; x <= 13; ++x)
        upright.cells[x][15] = 255; // its foot
    upright.cells[13][6] = 255;     // a mark that tells the turns apart
    IcrSmoothGlyph(upright, 2);
    IcrPattern turned = upright;
    for (int16_t angle : {90, 180, 270, 360}) {
        IcrPattern next = emptyPattern();
        for (int x = 1; x < 20; ++x)
            for (int y = 0; y < 20; ++y)
                next.cells[y][20 - x] = turned.cells[x][y];
        next.energy = IcrPatternEnergy(next);
        ASSERT_EQ(next.energy, upright.energy) << angle; // nothing fell off the grid
        turned = next;
        IcrOrientation o;
        IcrMakeOrientation(angle, o);
        EXPECT_EQ(IcrScoreGlyph(turned, upright, &o, -32000), 255) << angle;
        // Read in another orientation the turned glyph is a worse match.
        IcrMakeOrientation(static_cast<int16_t>(angle - 90), o);
        EXPECT_LT(IcrScoreGlyph(turned, upright, &o, -32000), 200) << angle;
    }
}

TEST(IcrGlyph, FullGridsCorrelatePerfectlyWithoutOverflow)
{
    ASSERT_TRUE(IcrBuildTables());
    // 255 everywhere: U·Q and the energies' product are 65025², beyond
    // 32 bits; the score must still be 255.
    IcrPattern full = emptyPattern();
    std::memset(full.cells, 255, sizeof full.cells);
    full.energy = IcrPatternEnergy(full);
    EXPECT_EQ(IcrScoreGlyph(full, full, nullptr, -32000), 255);
    IcrOrientation turned;
    IcrMakeOrientation(0, turned);
    EXPECT_EQ(IcrScoreGlyph(full, full, &turned, -32000), 255);
}

TEST(IcrGlyph, ScoreIsTheNormalisedCorrelation)
{
    ASSERT_TRUE(IcrBuildTables());
    IcrPattern a = emptyPattern(), b = emptyPattern();
    // a: the left half, b: the top half. Coarse cells (0,4,8,12,16)²: a has
    // columns 0, 4, 8 (15 cells), b rows 0, 4, 8 (15 cells), both 9 cells.
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y) {
            a.cells[x][y] = x < 10 ? 255 : 0;
            b.cells[x][y] = y < 10 ? 255 : 0;
        }
    a.energy = IcrPatternEnergy(a);
    b.energy = IcrPatternEnergy(b);
    // Coarse: S = 9·65025 / 25, U = Q = 15·65025 / 25, score
    // trunc(23409·255 / 39015) = 153. Above best 0, so the full score:
    // S4 = 100·65025 / 400 = 16256, energies 32512 each: trunc(16256·255 /
    // 32512) = 127.
    EXPECT_EQ(IcrScoreGlyph(a, b, nullptr, 0), 127);
    // A best above the coarse score stops at the coarse score.
    EXPECT_EQ(IcrScoreGlyph(a, b, nullptr, 200), 153);
    // An empty glyph scores 0.
    IcrPattern none = emptyPattern();
    EXPECT_EQ(IcrScoreGlyph(none, b, nullptr, -32000), 0);
}
