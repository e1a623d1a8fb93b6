/*
 * Cuts a component along the cheapest alignment of its column profile with stored pattern
 * profiles. TextTouchInit fills gTouch with costs and profiles from two files; while no pattern is
 * loaded, TextSplitTouching returns at once. Otherwise a component of suitable size is drawn into
 * a grid, TouchMakeProfile turns the grid into steps, TouchAlign records for each step where the
 * pattern before ended, and TouchBacktrack follows those records from right to left. Patterns and
 * components pass through the same TouchMakeProfile, so a change there shifts both sides of the
 * comparison.
 */
#include "recognition/touch_split.h"

#include "platform/file.h"
#include "platform/regular_file.h"
#include "raster/picture/rast_error.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>

namespace {

constexpr uint64_t kTouchFileMaxBytes = uint64_t{16} << 20;
constexpr double kCostCeiling = 1e20;

struct TouchState {
    TouchCosts costs;
    std::vector<TouchProfile> references;
};

TouchState gTouch;

std::optional<std::string> readText(const char* name)
{
    if (!name || !*name)
        return std::nullopt;
    FileHandle file =
        openRegularFile(std::filesystem::path(reinterpret_cast<const char8_t*>(name)));
    if (!file)
        return std::nullopt;
    const std::optional<uint64_t> size = regularFileSize(file.get());
    if (!size || *size > kTouchFileMaxBytes)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(*size), '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    return bytes;
}

// The views point into `text`, which must outlive them. A last line without a newline is kept,
// while a newline at the very end adds no empty line.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Moves the black pixels to row and column 0; false when there are none.
bool normaliseGrid(TouchGrid& g)
{
    int left = kTouchColumns, right = -1, top = kTouchRows, bottom = -1;
    for (int y = 0; y < kTouchRows; ++y)
        for (int x = 0; x < kTouchColumns; ++x)
            if (g.cells[y][x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return false;
    // The shift works in place because a cell is read from its own position or one further down or
    // right, which this order has not overwritten yet. With top 3 and left 5, cell (0,0) takes
    // (3,5); places whose source lies past the grid become 0.
    for (int y = 0; y < kTouchRows; ++y)
        for (int x = 0; x < kTouchColumns; ++x) {
            const int sy = y + top, sx = x + left;
            g.cells[y][x] = sy < kTouchRows && sx < kTouchColumns ? g.cells[sy][sx] : 0;
        }
    g.columns = right - left + 1;
    g.rows = bottom - top + 1;
    return true;
}

// Squared distance without the root, so the switch cost has to be on this squared scale too.
double distance(const TouchStep& a, const TouchStep& b)
{
    const double d[] = {a.lower - b.lower,           a.upper - b.upper,
                        a.density - b.density,       a.lowerSlope - b.lowerSlope,
                        a.upperSlope - b.upperSlope, a.midGap - b.midGap};
    double sum = 0;
    for (double v : d)
        sum += v * v;
    return sum;
}

// Slope class of step i of `rows` (edge rows of the steps).
double slopeClass(const std::vector<int>& rows, size_t i, double quarter)
{
    // Rows grow downwards, so an edge falling to the right scores above 0.5 and a rising one below
    // it. With `quarter` 9, rows 10, 12, 15 give 0.5 + 0.25 + 0.25 = 1 in the middle, while 10,
    // 12, 10 cancels to 0.5.
    double g = 0, h = 0;
    if (i > 0)
        g = rows[i] > rows[i - 1] ? 0.25 : rows[i] < rows[i - 1] ? -0.25 : 0;
    if (i + 1 < rows.size())
        h = rows[i] < rows[i + 1] ? 0.25 : rows[i] > rows[i + 1] ? -0.25 : 0;
    if (i > 0 && i + 1 < rows.size()) {
        // A jump of more than `quarter` over two steps counts as steep even if one side is flat:
        // with `quarter` 9, rows 10, 10, 20 give 1 instead of 0.75.
        if (rows[i + 1] - rows[i - 1] > quarter)
            return 1;
        if (rows[i - 1] - rows[i + 1] > quarter)
            return 0;
    }
    return 0.5 + g + h;
}

// End of a path: `predecessor` is the component step at which the pattern before the current one
// ended, or -1 while the path is still on its first pattern.
struct Cell {
    double cost;
    int32_t predecessor;
};

// For each step of `u`: the predecessor of the cheapest reference end.
std::vector<int32_t> TouchAlign(const TouchProfile& u, const std::vector<TouchProfile>& refs,
                                const TouchCosts& costs)
{
    const size_t r = refs.size();
    std::vector<int32_t> best(static_cast<size_t>(u.steps), -1);
    if (r == 0 || u.steps == 0)
        return best;
    auto at = [](std::vector<Cell>& t, size_t k, int m) -> Cell& {
        return t[k * kTouchMaxSteps + static_cast<size_t>(m)];
    };
    std::vector<Cell> previous(r * kTouchMaxSteps), current(r * kTouchMaxSteps);
    // A pattern is finished at its last step, hence steps - 1, which needs at least one step per
    // reference. On equal costs the earlier reference wins.
    auto recordBest = [&](size_t j) {
        double cheapest = kCostCeiling * 10;
        for (size_t k = 0; k < r; ++k) {
            const Cell& c = at(current, k, refs[k].steps - 1);
            if (c.cost < cheapest) {
                cheapest = c.cost;
                best[j] = c.predecessor;
            }
        }
    };
    for (size_t k = 0; k < r; ++k) {
        double sum = 0;
        for (int m = 0; m < refs[k].steps; ++m) {
            sum += distance(u.step[0], refs[k].step[m]);
            at(current, k, m) = {std::min(sum, kCostCeiling), -1};
        }
    }
    recordBest(0);
    for (int j = 1; j < u.steps; ++j) {
        std::swap(previous, current);
        // Cheapest way to have finished some pattern one component step earlier, plus the switch
        // cost. It does not depend on the reference entered next, so it is worked out once.
        double s = kCostCeiling * 10;
        for (size_t k = 0; k < r; ++k)
            s = std::min(s, at(previous, k, refs[k].steps - 1).cost);
        s += costs.switchCost;
        for (size_t k = 0; k < r; ++k) {
            const double d0 = distance(u.step[j], refs[k].step[0]);
            // Step 0 is entered by switching, which records j - 1 as the end of the former
            // pattern, or by staying, which passes the old record on. Equal costs stay.
            const Cell& stay = at(previous, k, 0);
            Cell first =
                s < stay.cost ? Cell{d0 + s, j - 1} : Cell{d0 + stay.cost, stay.predecessor};
            first.cost = std::min(first.cost, kCostCeiling);
            at(current, k, 0) = first;
            // `m` must rise, because the vertical move reads the cell just written in `current`.
            // The diagonal wins ties. With d = 0.5 and a stretch weight of 1.4, neighbours costing
            // 1.0 diagonally and 0.9 horizontally give 1.5 against 1.6, so the diagonal is taken.
            for (int m = 1; m < refs[k].steps; ++m) {
                const double d = distance(u.step[j], refs[k].step[m]);
                const Cell& dc = at(previous, k, m - 1);
                const Cell& hc = at(previous, k, m);
                const Cell& vc = at(current, k, m - 1);
                const double diagonal = d + dc.cost;
                const double horizontal = costs.stretchWeight * d + hc.cost;
                const double vertical = costs.stretchWeight * d + vc.cost;
                Cell chosen{diagonal, dc.predecessor};
                if (horizontal < chosen.cost)
                    chosen = {horizontal, hc.predecessor};
                if (vertical < chosen.cost)
                    chosen = {vertical, vc.predecessor};
                chosen.cost = std::min(chosen.cost, kCostCeiling);
                at(current, k, m) = chosen;
            }
        }
        recordBest(static_cast<size_t>(j));
    }
    return best;
}

// Walks back through `best` from the last step and turns the steps met into the pixel columns at
// their middles. With 20 steps of width 2, best[19] = 9 and best[9] = -1, steps 19 and 9 become
// columns 39 and 19, and the result is 0, 19, 39. Without references `best` holds -1 throughout,
// which leaves 0 and one end: no split.
std::vector<int32_t> TouchBacktrack(const TouchProfile& u, const std::vector<int32_t>& best)
{
    std::vector<int32_t> cuts;
    const double s = u.stepWidth;
    for (int32_t c = u.steps - 1; c >= 0 && static_cast<int>(cuts.size()) < kTouchMaxCuts;
         c = best[static_cast<size_t>(c)]) {
        cuts.push_back(static_cast<int32_t>(std::round(s * c + s / 2)));
        // Predecessors always lie before their step; guard the loop anyway.
        if (best[static_cast<size_t>(c)] >= c)
            break;
    }
    cuts.push_back(0);
    std::reverse(cuts.begin(), cuts.end());
    return cuts;
}

} // namespace

bool TouchParseConfig(std::string_view text, TouchCosts& costs)
{
    const std::vector<std::string_view> lines = linesOf(text);
    if (lines.size() < 2)
        return false;
    double values[2];
    for (int i = 0; i < 2; ++i) {
        const std::string line(lines[static_cast<size_t>(i)]);
        char* end = nullptr;
        values[i] = std::strtod(line.c_str(), &end);
        if (end == line.c_str() || !std::isfinite(values[i]))
            return false;
    }
    costs.switchCost = values[0];
    costs.stretchWeight = values[1];
    return true;
}

// Expects blocks made of a line starting with '-', a line with the name in single quotes, one
// skipped line, rows starting with '|' in which '*' is black, and a closing line. Other lines
// before the first row or between blocks are passed over. Surplus rows are still consumed, so that
// the parser arrives at the closing line.
std::vector<TouchProfile> TouchParseReferences(std::string_view text)
{
    std::vector<TouchProfile> out;
    const std::vector<std::string_view> lines = linesOf(text);
    auto grid = std::make_unique<TouchGrid>();
    size_t i = 0;
    while (i < lines.size() && static_cast<int>(out.size()) < kTouchMaxReferences) {
        if (lines[i].empty() || lines[i][0] != '-') {
            ++i;
            continue;
        }
        ++i;
        // The grid is reused, so the pixels and name of the block before must go first.
        std::fill(&grid->cells[0][0], &grid->cells[0][0] + sizeof grid->cells, uint8_t{0});
        grid->name.clear();
        if (i < lines.size()) {
            const std::string_view line = lines[i];
            const size_t open = line.find('\'');
            if (open != std::string_view::npos) {
                const size_t close = line.find('\'', open + 1);
                grid->name = std::string(line.substr(open + 1, close == std::string_view::npos
                                                                   ? std::string_view::npos
                                                                   : close - open - 1))
                                 .substr(0, kTouchNameMax);
            }
            ++i;
        }
        if (i < lines.size())
            ++i; // ":" and a number nobody uses
        while (i < lines.size() && (lines[i].empty() || lines[i][0] != '|'))
            ++i;
        int row = 0;
        for (; i < lines.size() && !lines[i].empty() && lines[i][0] == '|'; ++i, ++row) {
            if (row >= kTouchRows)
                continue;
            const std::string_view line = lines[i];
            for (size_t x = 1; x < line.size() && x < size_t(kTouchColumns); ++x)
                if (line[x] == '*')
                    grid->cells[row][x] = 1;
        }
        if (i < lines.size())
            ++i; // the line that ends the block
        if (!normaliseGrid(*grid))
            continue;
        out.emplace_back();
        TouchMakeProfile(*grid, out.back());
    }
    return out;
}

// Expects the black pixels to start at row and column 0, as normaliseGrid and splitComponent leave
// them. A grid 40 wide and 36 high gives round(40 / 36 * 16 + 2) = 20 steps of width 2. A narrow
// grid can have more steps than columns and then samples a column more than once.
void TouchMakeProfile(const TouchGrid& g, TouchProfile& p)
{
    const int c = std::clamp(g.columns, 1, kTouchColumns);
    const int r = std::clamp(g.rows, 1, kTouchRows);
    p.name = g.name;
    const int n =
        std::clamp(static_cast<int>(std::round(double(c) / r * 16 + 2)), 1, kTouchMaxSteps);
    p.steps = n;
    p.stepWidth = double(c) / n;

    int deepest = 0; // lowest black row of the grid
    for (int y = 0; y < r; ++y)
        for (int x = 0; x < c; ++x)
            if (g.cells[y][x])
                deepest = std::max(deepest, y);

    std::vector<int> lowerRows(static_cast<size_t>(n)), upperRows(static_cast<size_t>(n));
    std::vector<int> counts(static_cast<size_t>(n));
    std::vector<int> columns(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int x = std::min(static_cast<int>(std::round(i * p.stepWidth)), c - 1);
        int upper = 0, lower = -1, count = 0; // an empty column: no edges
        bool seen = false;
        for (int y = 0; y < r; ++y) {
            if (!g.cells[y][x])
                continue;
            if (!seen)
                upper = y;
            seen = true;
            lower = y;
            ++count;
        }
        columns[static_cast<size_t>(i)] = x;
        lowerRows[static_cast<size_t>(i)] = lower;
        upperRows[static_cast<size_t>(i)] = upper;
        counts[static_cast<size_t>(i)] = count;
    }

    const double quarter = r / 4.0;
    const double depth = deepest + 1;
    for (int i = 0; i < n; ++i) {
        const auto si = static_cast<size_t>(i);
        TouchStep& s = p.step[i];
        s.lowerSlope = slopeClass(lowerRows, si, quarter);
        s.upperSlope = slopeClass(upperRows, si, quarter);
        const int lower = lowerRows[si], upper = upperRows[si];
        const int middle = static_cast<int>(std::round((upper + lower) / 2.0));
        int gap = 32000;
        for (int y = 0; y < r; ++y)
            if (g.cells[y][columns[si]])
                gap = std::min(gap, std::abs(middle - y));
        const int apart = lower - upper;
        // Distance from the middle of the column to its nearest black pixel, as a share of half
        // the span: edges at rows 4 and 14 with the nearest black at row 6 give 2 * 3 / 10 = 0.6.
        // A single pixel or an empty column has no span and takes 0.5, which avoids a division by
        // zero.
        s.midGap = apart > 0.5 ? 2.0 * gap / apart : 0.5;
        // Heights are fractions of the depth counted from the bottom: row 0 gives upper = 1, the
        // lowest black row lower = 0. With depth 20, rows 4 to 13 give 0.8 and 0.3, a span of 10
        // rows; 6 black ones among them make the density 0.6.
        s.upper = 1 - upper / depth;
        s.lower = 1 - (lower + 1) / depth;
        // An empty column (upper 0, lower -1) arrives here with both edges at 1. It gets them
        // reversed, upper 0 and lower 1, which no column with black can have, so blanks match
        // blanks and stand apart from strokes.
        if (s.upper - s.lower < 0.0001 || counts[si] < 0.0001) {
            s.density = 0;
            s.upper = 0;
            s.lower = 1;
            s.midGap = 0.5;
        } else {
            s.density = counts[si] / ((s.upper - s.lower) * depth);
        }
    }
}

// `references` replaces the loaded patterns but not the costs, which come from gTouch in either
// case.
std::vector<int32_t> TouchFindCuts(const TouchGrid& grid,
                                   const std::vector<TouchProfile>* references)
{
    const std::vector<TouchProfile>& refs = references ? *references : gTouch.references;
    auto profile = std::make_unique<TouchProfile>();
    TouchMakeProfile(grid, *profile);
    return TouchBacktrack(*profile, TouchAlign(*profile, refs, gTouch.costs));
}

// The costs are taken over before the references are looked at, so they can change even when the
// result is TOUCH_INIT_NOTHING. An empty reference name drops the loaded patterns; a file that
// cannot be read or holds no usable pattern leaves the former ones in place.
int32_t TextTouchInit(const char* cfgFileName, const char* refFileName)
{
    try {
        if (const std::optional<std::string> cfg = readText(cfgFileName))
            (void)TouchParseConfig(*cfg, gTouch.costs);
        if (!refFileName || !*refFileName) {
            std::vector<TouchProfile>().swap(gTouch.references);
            return TOUCH_INIT_NOTHING;
        }
        const std::optional<std::string> text = readText(refFileName);
        if (!text)
            return TOUCH_INIT_NOTHING;
        std::vector<TouchProfile> refs = TouchParseReferences(*text);
        if (refs.empty())
            return TOUCH_INIT_NOTHING;
        gTouch.references = std::move(refs);
    } catch (const std::bad_alloc&) {
        return TOUCH_INIT_NO_MEMORY;
    }
    return TOUCH_INIT_OK;
}

namespace {

struct PointBox {
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    void add(const TextPoint& p)
    {
        minX = std::min(minX, static_cast<int32_t>(p.x));
        maxX = std::max(maxX, static_cast<int32_t>(p.x));
        minY = std::min(minY, static_cast<int32_t>(p.y));
        maxY = std::max(maxY, static_cast<int32_t>(p.y));
    }
};

// The pieces of `component` (none when it stays whole).
std::vector<TextComponent> splitComponent(const TextComponent& component, TouchGrid& grid,
                                          int32_t maxCharSize, int32_t minCharSize)
{
    PointBox box;
    for (const TextPoint& p : component.points)
        box.add(p);
    // 64 bits, since an empty component leaves the box inside out and INT32_MIN - INT32_MAX does
    // not fit in 32. The extents are one less than the pixel counts: w = 199 means 200 columns and
    // just fits the grid.
    const int64_t w = int64_t{box.maxX} - box.minX, h = int64_t{box.maxY} - box.minY;
    const int64_t extent = std::max(w, h);
    if (component.points.empty() || extent < minCharSize || extent > maxCharSize || extent <= 4 ||
        w >= kTouchColumns || h >= kTouchRows)
        return {};
    std::fill(&grid.cells[0][0], &grid.cells[0][0] + sizeof grid.cells, uint8_t{0});
    grid.columns = static_cast<int32_t>(w + 1);
    grid.rows = static_cast<int32_t>(h + 1);
    for (const TextPoint& p : component.points)
        grid.cells[static_cast<int32_t>(p.y) - box.minY][static_cast<int32_t>(p.x) - box.minX] = 1;
    const std::vector<int32_t> cuts = TouchFindCuts(grid);
    std::vector<TextComponent> pieces;
    if (cuts.size() <= 2)
        return pieces;
    for (size_t k = 1; k < cuts.size(); ++k) {
        // Pieces share no column: cuts 0, 19, 39 give columns 0 to 19 and 20 to the right edge.
        // Where two cuts round to the same column the range is empty, and the piece is left out
        // below.
        const int32_t from = k == 1 ? 0 : cuts[k - 1] + 1;
        // The last piece runs to the right edge whatever its cut says.
        const int32_t to = k + 1 == cuts.size() ? INT32_MAX : cuts[k];
        TextComponent piece;
        PointBox pieceBox;
        for (const TextPoint& p : component.points) {
            const int32_t column = static_cast<int32_t>(p.x) - box.minX;
            if (column < from || column > to)
                continue;
            piece.points.push_back(p);
            pieceBox.add(p);
        }
        if (piece.points.empty())
            continue;
        piece.centreX = (pieceBox.minX + pieceBox.maxX) / 2;
        piece.centreY = (pieceBox.minY + pieceBox.maxY) / 2;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

} // namespace

// Pieces take the place of their component from left to right, so the order of the list is
// otherwise kept.
int32_t TextSplitTouching(TextComponentList& components, int32_t maxCharSize, int32_t minCharSize)
{
    if (gTouch.references.empty())
        return 1;
    try {
        // Every piece is made before the list changes, so running out of
        // memory leaves the list as it was.
        auto grid = std::make_unique<TouchGrid>();
        std::vector<std::vector<TextComponent>> pieces(components.size());
        size_t total = 0;
        for (size_t i = 0; i < components.size(); ++i) {
            pieces[i] = splitComponent(components[i], *grid, maxCharSize, minCharSize);
            total += pieces[i].empty() ? 1 : pieces[i].size();
        }
        if (total == components.size())
            return 1;
        TextComponentList out;
        out.reserve(total);
        for (size_t i = 0; i < components.size(); ++i) {
            if (pieces[i].empty())
                out.push_back(std::move(components[i]));
            else
                for (TextComponent& piece : pieces[i])
                    out.push_back(std::move(piece));
        }
        components = std::move(out);
    } catch (const std::bad_alloc&) {
        return rastReportError(19, "ERROR: Out of memory in Character Recognition");
    }
    return 1;
}

int32_t TouchReferenceCount()
{
    return static_cast<int32_t>(gTouch.references.size());
}

const TouchCosts& TouchCurrentCosts()
{
    return gTouch.costs;
}

// Swapping with an empty vector gives the memory back, which clear() would keep. Afterwards
// TextSplitTouching leaves its list unchanged until references are loaded again.
void TouchReleaseAll()
{
    std::vector<TouchProfile>().swap(gTouch.references);
    gTouch.costs = TouchCosts{};
}
