/*
 * Turns a character's points into a 20 by 20 grid of intensities and scores two such grids against
 * each other at a given rotation. IcrMakeGlyph scales the points into the grid, then smoothing
 * spreads them and sets the energy that the full score later divides by. An orientation table
 * tells scoring which query cell lies under each pattern cell. Scoring correlates 25 sample cells
 * first and the whole grid only if that beats the best so far. It reads the shared product table
 * without checking it, so IcrBuildTables must have succeeded first.
 */
#include "recognition/icr_glyph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// One row and one column for every value an 8-bit cell can hold.
constexpr int kProductSide = 256;
constexpr int kGlyphCentre = 10;

std::unique_ptr<int32_t[]> gProducts;

// The cells the coarse correlation looks at, in both axes.
constexpr std::array<int, 5> kCoarseCells = {0, 4, 8, 12, 16};
constexpr std::array<int, ICR_CELLS> kAllCells = [] {
    std::array<int, ICR_CELLS> cells{};
    for (int i = 0; i < ICR_CELLS; ++i)
        cells[i] = i;
    return cells;
}();

// Sums of products over the same cell pairs, 64 bits wide.
struct Correlation {
    int64_t s = 0; // query · pattern
    int64_t u = 0; // query²
    int64_t q = 0; // pattern²
};

// Calls f(u, p) for the query and pattern values of every pattern cell in
// `xs` by `ys` that has a counterpart.
template <class F>
void forCorrespondingCells(const IcrPattern& query, const IcrPattern& pattern,
                           const IcrOrientation* orientation, std::span<const int> xs,
                           std::span<const int> ys, F&& f)
{
    for (int x : xs) {
        for (int y : ys) {
            int32_t u;
            if (!orientation) {
                u = query.cells[x][y];
            } else {
                // A column of -1 marks a pattern cell whose turned position falls off the query
                // grid; it adds nothing to any sum.
                const int8_t column = orientation->map[x][y][0];
                if (column < 0)
                    continue;
                u = query.cells[column][orientation->map[x][y][1]];
            }
            f(u, int32_t{pattern.cells[x][y]});
        }
    }
}

// The cap is needed because the scores divide truncated integers: with s 4, u 1 and q 9 the
// quotient is 4 * 255 / 3 = 340.
int32_t boundedScore(double score)
{
    return std::min<int32_t>(static_cast<int32_t>(score), 255);
}

} // namespace

const IcrWeights& IcrWeightTable()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const struct Table {
        IcrWeights w;
        Table()
        {
            for (int j = 0; j <= ICR_SMOOTH_RADIUS; ++j) {
                for (int k = 0; k <= ICR_SMOOTH_RADIUS; ++k) {
                    const float quotient = static_cast<float>(j * j + k * k) / 5.0f;
                    // Falls off with squared distance: 255 on the cell itself, 208 one cell away,
                    // 170 one cell diagonally.
                    w[j][k] = static_cast<int32_t>(255.0 / std::exp(double{quotient}));
                }
            }
        }
    } table;
    return table.w;
}

bool IcrBuildTables()
{
    if (gProducts)
        return true;
    // A failed allocation leaves the pointer null, so a later call tries again.
    gProducts.reset(new (std::nothrow) int32_t[kProductSide * kProductSide]);
    if (!gProducts)
        return false;
    for (int j = 0; j < kProductSide; ++j)
        for (int k = 0; k < kProductSide; ++k)
            gProducts[j * kProductSide + k] = j * k;
    return true;
}

void IcrReleaseTables()
{
    // Pointers obtained from IcrProductTable dangle after this.
    gProducts.reset();
}

const int32_t* IcrProductTable()
{
    return gProducts.get();
}

int32_t IcrPatternEnergy(const IcrPattern& pattern)
{
    int32_t sum = 0; // at most 400 · 255², well inside 32 bits
    for (const auto& column : pattern.cells)
        for (uint8_t v : column)
            sum += int32_t{v} * v;
    return sum / (ICR_CELLS * ICR_CELLS);
}

// Expects a raw grid of 0 and 255. Any nonzero cell comes out as 255, so a second pass would turn
// the grey halo of the first into solid character.
void IcrSmoothGlyph(IcrPattern& glyph, int radius)
{
    radius = std::clamp(radius, 0, ICR_SMOOTH_RADIUS);
    const IcrWeights& w = IcrWeightTable();
    // Each character cell hands its weights out to the cells about it,
    // which takes the same sums as gathering them from every cell's
    // neighbourhood but visits only the character's cells.
    int32_t sum[ICR_CELLS][ICR_CELLS] = {}, count[ICR_CELLS][ICR_CELLS] = {};
    for (int nx = 0; nx < ICR_CELLS; ++nx) {
        for (int ny = 0; ny < ICR_CELLS; ++ny) {
            if (glyph.cells[nx][ny] != 255)
                continue;
            const int y0 = std::max(ny - radius, 0), y1 = std::min(ny + radius, ICR_CELLS - 1);
            for (int x = std::max(nx - radius, 0); x <= std::min(nx + radius, ICR_CELLS - 1); ++x) {
                const int32_t* weights = w[std::abs(nx - x)];
                for (int y = y0; y <= y1; ++y) {
                    sum[x][y] += weights[std::abs(ny - y)];
                    ++count[x][y];
                }
            }
        }
    }
    uint8_t work[ICR_CELLS][ICR_CELLS];
    // An empty cell gets the mean weight of the character cells in reach, not of all its
    // neighbours: one beside it and one diagonal give (208 + 170) / 2 = 189. The result goes
    // through a copy because the test still needs the unsmoothed cells.
    for (int x = 0; x < ICR_CELLS; ++x)
        for (int y = 0; y < ICR_CELLS; ++y)
            work[x][y] = glyph.cells[x][y] != 0
                             ? 255
                             : static_cast<uint8_t>(count[x][y] ? sum[x][y] / count[x][y] : 0);
    std::memcpy(glyph.cells, work, sizeof work);
    glyph.energy = IcrPatternEnergy(glyph);
}

IcrGlyphStatus IcrMakeGlyph(std::span<const TextPoint> points, int32_t minCharSize,
                            int32_t maxCharSize, IcrPattern& glyph, IcrGlyphBox& box)
{
    // The starting extremes suit coordinates from 0 to 1000000. With no points the extent stays at
    // -1000000, which any non-negative minimum size rejects.
    box = {1000000, 0, 1000000, 0, 0, 0};
    for (const TextPoint& p : points) {
        const auto x = static_cast<int32_t>(p.x), y = static_cast<int32_t>(p.y);
        box.minX = std::min(box.minX, x);
        box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y);
        box.maxY = std::max(box.maxY, y);
    }
    box.centreX = (box.maxX - box.minX) / 2 + box.minX;
    box.centreY = (box.maxY - box.minY) / 2 + box.minY;
    int32_t d = std::max(box.maxX - box.minX, box.maxY - box.minY);
    // On rejection the box is already filled in, but the glyph is untouched.
    if (d < minCharSize || d > maxCharSize)
        return IcrGlyphStatus::Rejected;
    // A single point has extent 0 and would otherwise divide by zero below.
    d = std::max(d, 1);

    std::memset(&glyph, 0, sizeof glyph);
    glyph.gsize = static_cast<int16_t>(std::min<int32_t>(d, INT16_MAX));
    // Thin strokes of small characters would fall apart at 15 / d cells per
    // pixel: each point marks a pen-wide block instead.
    const int32_t pen = 15 / d;
    const int32_t half = pen / 2;
    for (const TextPoint& p : points) {
        // Both axes are divided by the longer side, which keeps the proportions. With d 30,
        // offsets of -15 and 15 become -7 and 7, cells 3 and 17.
        const int32_t bx = static_cast<int32_t>((p.x - box.centreX) * 15 / d) + kGlyphCentre;
        const int32_t by = static_cast<int32_t>((p.y - box.centreY) * 15 / d) + kGlyphCentre;
        // With d 5 the pen is 3 and half is 1, so a point covers cells -1 to +2 about its own,
        // bridging the 3-cell step between neighbouring pixels. From d 16 up it marks one cell.
        for (int32_t k = 0; k <= pen; ++k) {
            for (int32_t l = 0; l <= pen; ++l) {
                const int32_t cx = bx + k - half, cy = by + l - half;
                // Blocks near the edge can reach past the grid: with d 5 an offset of 3 lands on
                // cell 19 and its block runs to 21.
                if (cx >= 0 && cx < ICR_CELLS && cy >= 0 && cy < ICR_CELLS)
                    glyph.cells[cx][cy] = 255;
            }
        }
    }
    glyph.label[0] = '?';
    IcrSmoothGlyph(glyph, ICR_SMOOTH_RADIUS);
    return IcrGlyphStatus::Made;
}

void IcrMakeOrientation(int16_t angle, IcrOrientation& table)
{
    table.angle = angle;
    const float radians = static_cast<float>(angle) / 180.0f * 3.141592654f;
    const float c = std::cos(radians), s = std::sin(radians);
    // Glyphs centre on cell 10 (IcrMakeGlyph), so the grid turns about it;
    // each pattern cell reads the query cell nearest its turned position,
    // which makes quarter turns exact despite sin and cos in single
    // precision.
    for (int x = 0; x < ICR_CELLS; ++x) {
        for (int y = 0; y < ICR_CELLS; ++y) {
            const double dx = x - kGlyphCentre, dy = y - kGlyphCentre;
            // At 90 degrees pattern cell (15, 10) reads query cell (10, 5).
            const auto column = static_cast<int32_t>(std::lround(dx * c + dy * s)) + kGlyphCentre;
            const auto row = static_cast<int32_t>(std::lround(dy * c - dx * s)) + kGlyphCentre;
            // Cell 10 is not the exact middle of 20 cells, so even a quarter turn loses an edge:
            // at 90 degrees pattern cell (0, 0) would need row 20.
            const bool inside = column >= 0 && column < ICR_CELLS && row >= 0 && row < ICR_CELLS;
            table.map[x][y][0] = static_cast<int8_t>(inside ? column : -1);
            table.map[x][y][1] = static_cast<int8_t>(inside ? row : 0);
        }
    }
}

// Returns 0 to 255. A result not above `best` may be only the coarse score, so callers should take
// strictly greater results; a negative `best` forces the full score.
int32_t IcrScoreGlyph(const IcrPattern& query, const IcrPattern& pattern,
                      const IcrOrientation* orientation, int32_t best)
{
    const int32_t* products = gProducts.get();
    Correlation coarse;
    forCorrespondingCells(query, pattern, orientation, kCoarseCells, kCoarseCells,
                          [&](int32_t u, int32_t p) {
                              coarse.s += products[u * kProductSide + p];
                              coarse.u += products[u * kProductSide + u];
                              coarse.q += products[p * kProductSide + p];
                          });
    const int32_t coarseScore = IcrCoarseScore(coarse.s, coarse.u, coarse.q);
    if (coarseScore <= best)
        return coarseScore;

    int64_t full = 0;
    forCorrespondingCells(
        query, pattern, orientation, kAllCells, kAllCells,
        [&](int32_t qv, int32_t pv) { full += products[qv * kProductSide + pv]; });
    // The energies cover the whole grids, so character cells turned off the grid lower this score,
    // whereas the coarse one counts only cells that correspond.
    return IcrFullScore(full, query.energy, pattern.energy);
}

int32_t IcrCoarseScore(int64_t s, int64_t u, int64_t q)
{
    s /= 25;
    u /= 25;
    q /= 25;
    // A blank or very faint sample would give a zero divisor; it scores 0.
    if (u <= 0 || q <= 0)
        return 0;
    // Sums of 750, 625 and 2500 become 30, 25 and 100, and score 30 * 255 / 50 = 153.
    return boundedScore(static_cast<double>(s) * 255 / std::sqrt(static_cast<double>(u * q)));
}

int32_t IcrFullScore(int64_t s, int32_t queryEnergy, int32_t patternEnergy)
{
    // Brings the sum to the scale of the energies, which IcrPatternEnergy has already divided by
    // the cell count.
    s /= ICR_CELLS * ICR_CELLS;
    if (queryEnergy < 1 || patternEnergy < 1)
        return 0;
    // Two energies of up to 65025 multiply to more than 32 bits hold.
    const int64_t energies = int64_t{queryEnergy} * patternEnergy;
    return boundedScore(static_cast<double>(s) * 255 / std::sqrt(static_cast<double>(energies)));
}
