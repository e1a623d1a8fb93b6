// Normalised glyphs of the character classifier: the 20 by 20 grey cell
// grid a character candidate is turned into, its smoothing halo, the search
// orientations' cell tables and the correlation score of a query glyph
// against a stored pattern.
//
//   IcrWeightTable       W[j][k] = trunc(255 / e^((j² + k²) / 5)), 6 by 6
//   IcrProductTable      P[j][k] = j·k, 256 by 256, built by IcrBuildTables
//   IcrBuildTables       builds the product table once; false when memory
//                        runs out (the caller reports it, nothing ends)
//   IcrReleaseTables     gives the product table back
//   IcrPatternEnergy     sum of the squared cells / 400
//   IcrSmoothGlyph       halo of weighted means around the character pixels
//   IcrMakeGlyph         the glyph of a point set, or its rejection by size
//   IcrMakeOrientation   pattern cell -> query cell for one search angle
//   IcrScoreGlyph        coarse then full correlation, 0..255
//
// A glyph spreads the larger extent of its component over 15 cells around
// cell 10; components smaller than 15 pixels get a pen of 15 / d cells so
// their strokes stay connected. Cells are 255 for a character pixel and
// 1..254 for the halo, which lets a glyph that is off by a cell still
// correlate. Matching a pattern against a query glyph turned by θ reads the
// query through the orientation's table instead of turning any pixels; the
// table turns about cell 10, the centre every glyph is made around.
//
// Correlations: the coarse score uses 25 cells (every fourth column and
// row), the full score all 400; both are S·255 / √(U·Q) with the sums taken
// in 64 bits (U·Q reaches 65025², beyond 32 bits).
#pragma once

#include <cstdint>
#include <span>

constexpr int ICR_CELLS = 20;
constexpr int ICR_LABEL_BYTES = 8;
constexpr int ICR_SMOOTH_RADIUS = 5;

struct IcrPattern {
    uint8_t cells[ICR_CELLS][ICR_CELLS]; // [column][row]; 255 pixel, 1..254 halo
    char label[ICR_LABEL_BYTES];         // code page 932, NUL-padded
    int16_t orient;                      // 0: usable in every orientation
    int16_t size;                        // confirmed character size in pixels
    int16_t gorient;
    int16_t gsize;  // extent of the component the glyph was made from
    int32_t energy; // sum of cells² / 400
};

// A point of a character component: whole pixel positions, column and row.
struct TextPoint {
    double x;
    double y;
};

// Integer bounding box and centre of a component.
struct IcrGlyphBox {
    int32_t minX, maxX, minY, maxY;
    int32_t centreX, centreY;
};

struct IcrOrientation {
    int16_t angle;
    // For pattern cell [x][y]: the query cell (column, row); column -1 when
    // the turned cell falls outside the grid.
    int8_t map[ICR_CELLS][ICR_CELLS][2];
};

using IcrWeights = int32_t[ICR_SMOOTH_RADIUS + 1][ICR_SMOOTH_RADIUS + 1];
const IcrWeights& IcrWeightTable();

[[nodiscard]] bool IcrBuildTables();
void IcrReleaseTables();
// Null before IcrBuildTables succeeded.
const int32_t* IcrProductTable();

int32_t IcrPatternEnergy(const IcrPattern& pattern);
void IcrSmoothGlyph(IcrPattern& glyph, int radius);

enum class IcrGlyphStatus { Made, Rejected };

// The glyph of `points` (label "?", orient and size 0) and the points' box.
// Rejected when the larger extent lies outside minCharSize..maxCharSize.
IcrGlyphStatus IcrMakeGlyph(std::span<const TextPoint> points, int32_t minCharSize,
                            int32_t maxCharSize, IcrPattern& glyph, IcrGlyphBox& box);

void IcrMakeOrientation(int16_t angle, IcrOrientation& table);

// The correlation scores from their sums: the coarse one from S, U and Q
// over the 25 coarse cells, the full one from S over all 400 cells and the
// two energies.
int32_t IcrCoarseScore(int64_t s, int64_t u, int64_t q);
int32_t IcrFullScore(int64_t s, int32_t queryEnergy, int32_t patternEnergy);

// Score of `query` against `pattern` in `orientation` (null: cell for cell),
// 0..255; the full correlation is computed only when the coarse one beats
// `best`, else the coarse score is returned. Needs the product table.
int32_t IcrScoreGlyph(const IcrPattern& query, const IcrPattern& pattern,
                      const IcrOrientation* orientation, int32_t best);
