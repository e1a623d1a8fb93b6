// Pinholes filled as ink: drawn cases with the fill worked out by hand,
// random pictures against a flood fill on a plain bit array, and the frame
// form rewriting its rows in place.

#include "cr2vlib/vr_holes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Grid = std::vector<std::string>; // '#' black

// Scans each line once and stores its black runs left to right with both ends inclusive, so "##.#"
// gives {0,1} and {3,3}. Touching pixels always share a run. A row without ink still gets an empty
// vector, which keeps the row index equal to y.
std::vector<std::vector<VrSpan>> runsOf(const Grid& g)
{
    std::vector<std::vector<VrSpan>> rows;
    for (const std::string& line : g) {
        rows.emplace_back();
        for (size_t x = 0; x < line.size();) {
            if (line[x] != '#') {
                ++x;
                continue;
            }
            const size_t start = x;
            while (x < line.size() && line[x] == '#')
                ++x;
            // x already stands one past the run, hence x - 1. The casts limit pictures to columns
            // that fit in 16 bits.
            rows.back().push_back({uint16_t(start), uint16_t(x - 1)});
        }
    }
    return rows;
}

// Paints the spans back onto white rows. The width has to be passed in because spans don't record
// trailing white, and each span must end below it, as line[x] is not bounds checked.
Grid gridOf(const std::vector<std::vector<VrSpan>>& rows, size_t width)
{
    Grid g;
    for (const auto& row : rows) {
        std::string line(width, '.');
        for (const VrSpan& s : row)
            for (size_t x = s.first; x <= s.last; ++x)
                line[x] = '#';
        g.push_back(line);
    }
    return g;
}

// The rule on a bit array: white 4-connected groups by flood fill, open
// when they touch the first or last row or a pixel outside a row's black
// extent; a closed group is filled when its larger side is at most
// max(2, half the thinnest ink around it), measured as the rule says.
Grid naiveFill(const Grid& g)
{
    // Needs at least one row, and every row as wide as the first.
    const int h = int(g.size()), w = int(g[0].size());
    // Coordinates off the picture count as white, so callers may step over the edge without a
    // check of their own.
    const auto isBlack = [&](int x, int y) {
        return y >= 0 && y < h && x >= 0 && x < w && g[size_t(y)][size_t(x)] == '#';
    };
    // A row without ink keeps min = w and max = -1, which puts all its pixels outside the extent.
    std::vector<int> extentMin(size_t(h), w), extentMax(size_t(h), -1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (isBlack(x, y)) {
                extentMin[size_t(y)] = std::min(extentMin[size_t(y)], x);
                extentMax[size_t(y)] = std::max(extentMax[size_t(y)], x);
            }
    const auto outsideExtent = [&](int x, int y) {
        return x < extentMin[size_t(y)] || x > extentMax[size_t(y)];
    };
    std::vector<int> label(size_t(h * w), -1);
    // Fills go to this copy while every measurement reads g, so filling one group can't thicken
    // the ink measured for the next.
    Grid out = g;
    int next = 0;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (isBlack(x0, y0) || outsideExtent(x0, y0) || label[size_t(y0 * w + x0)] >= 0)
                continue;
            const int id = next++;
            std::vector<std::pair<int, int>> stack{{x0, y0}}, members;
            // Labelled when pushed, not when popped, so a pixel enters the stack and the member
            // list only once.
            label[size_t(y0 * w + x0)] = id;
            bool open = false;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                members.push_back({x, y});
                // The flood goes on after the group proves open. Stopping here would leave the
                // rest unlabelled, and a later start could take that remainder for a closed group.
                if (y == 0 || y == h - 1)
                    open = true;
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (ny < 0 || ny >= h || nx < 0 || nx >= w || isBlack(nx, ny))
                        continue;
                    // In the last hand case the white pixel (2, 2) lies inside its own row's
                    // extent 0..9, but (2, 1) above it is outside 3..6, so the group is open.
                    if (outsideExtent(nx, ny)) {
                        open = true;
                        continue;
                    }
                    if (label[size_t(ny * w + nx)] < 0) {
                        label[size_t(ny * w + nx)] = id;
                        stack.push_back({nx, ny});
                    }
                }
            }
            if (open)
                continue;
            int minX = w, maxX = -1, minY = h, maxY = -1;
            for (const auto& [x, y] : members) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
            const int size = std::max(maxX - minX, maxY - minY) + 1;
            // A 4-connected group has a pixel in every row from minY to maxY, so the search for
            // its label on this middle row always ends.
            const int r = (minY + maxY) / 2;
            int first = 0;
            while (label[size_t(r * w + first)] != id)
                ++first;
            int last = first;
            // Only the leftmost run of the group on this row is measured, even if the group has
            // others there.
            while (last + 1 < w && label[size_t(r * w + last + 1)] == id)
                ++last;
            // Crosses the white from the given pixel, then counts ink pixels up to the next white
            // one or the picture's edge. A diagonal step counts as one. Leaving the picture
            // without meeting ink gives 0.
            const auto run = [&](int x, int y, int dx, int dy) {
                while (y >= 0 && y < h && x >= 0 && x < w && !isBlack(x, y)) {
                    x += dx;
                    y += dy;
                }
                int n = 0;
                for (; isBlack(x, y); x += dx, y += dy)
                    ++n;
                return n;
            };
            const int mid = (first + last) / 2;
            int thinnest = std::min(run(first, r, -1, 0), run(last, r, 1, 0));
            for (const auto& [dx, dy] :
                 {std::pair{0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
                thinnest = std::min(thinnest, run(mid, r, dx, dy));
            // Integer halving: a 3-pixel hole in a 3-pixel pen has limit max(2, 1) = 2 and stays,
            // while in a 6-pixel pen the limit is 3 and it fills. With one pixel of ink above, a
            // two-pixel hole still fills through the floor of 2.
            if (size <= std::max(2, thinnest / 2))
                for (const auto& [x, y] : members)
                    out[size_t(y)][size_t(x)] = '#';
        }
    return out;
}

struct HandCase {
    const char* name;
    Grid before, after;
};

TEST(VrHoles, HandDrawnCases)
{
    const HandCase cases[] = {
        {"pinhole in a stroke",
         {"..........", "##########", "####.#####", "##########", ".........."},
         {"..........", "##########", "##########", "##########", ".........."}},
        {"notch open to the outside stays",
         {"..........", "####.#####", "##########", "##########", ".........."},
         {"..........", "####.#####", "##########", "##########", ".........."}},
        {"two-pixel pinhole under a thin edge",
         {"..........", "##########", "###..#####", "##########", "##########"},
         {"..........", "##########", "##########", "##########", "##########"}},
        {"ring with a hole wider than its pen stays",
         {"........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".######.",
          "........"},
         {"........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".######.",
          "........"}},
        {"ring with a hole as wide as its pen stays",
         {"...........", ".#########.", ".#########.", ".#########.", ".###...###.", ".###...###.",
          ".###...###.", ".#########.", ".#########.", ".#########.", "..........."},
         {"...........", ".#########.", ".#########.", ".#########.", ".###...###.", ".###...###.",
          ".###...###.", ".#########.", ".#########.", ".#########.", "..........."}},
        {"ring with a hole half as wide as its pen fills",
         {".................", ".###############.", ".###############.", ".###############.",
          ".###############.", ".###############.", ".###############.", ".######...######.",
          ".######...######.", ".######...######.", ".###############.", ".###############.",
          ".###############.", ".###############.", ".###############.", ".###############.",
          "................."},
         {".................", ".###############.", ".###############.", ".###############.",
          ".###############.", ".###############.", ".###############.", ".###############.",
          ".###############.", ".###############.", ".###############.", ".###############.",
          ".###############.", ".###############.", ".###############.", ".###############.",
          "................."}},
        {"a gap reaching past the next row's ink is open",
         {"..........", "...####...", "##.####.##", "##########", ".........."},
         {"..........", "...####...", "##.####.##", "##########", ".........."}},
    };
    for (const HandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The call rewrites rows, so c.before stays available for the width and for the model.
        auto rows = runsOf(c.before);
        (void)vrFillSmallHoles(rows);
        EXPECT_EQ(gridOf(rows, c.before[0].size()), c.after);
        EXPECT_EQ(naiveFill(c.before), c.after); // the model agrees with the hand
    }
}

TEST(VrHoles, RandomPicturesMatchAFloodFill)
{
    // A fixed seed and plain remainders give the same pictures on every run.
    std::mt19937 rng(85);
    int rounds = 0; // that fill something
    for (int round = 0; round < 400; ++round) {
        // Heights run from 3 to 16, widths from 3 to 22, and the density below from 45 to 89
        // percent.
        const int h = 3 + int(rng() % 14), w = 3 + int(rng() % 20);
        const unsigned density = 45 + rng() % 45;
        Grid g(size_t(h), std::string(size_t(w), '.'));
        for (auto& line : g)
            for (char& c : line)
                if (rng() % 100 < density)
                    c = '#';
        // Every row holds some ink, as every row of an object does.
        for (auto& line : g)
            if (line.find('#') == std::string::npos)
                line[rng() % size_t(w)] = '#';
        auto rows = runsOf(g);
        const Grid expected = naiveFill(g);
        // The model only turns white to black, so the pixels that differ are exactly those filled,
        // the number the call must return.
        int filled = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                filled += expected[size_t(y)][size_t(x)] != g[size_t(y)][size_t(x)];
        SCOPED_TRACE(testing::PrintToString(g));
        // Must come before the grid comparison, which reads the rows this call changes.
        EXPECT_EQ(vrFillSmallHoles(rows), filled);
        EXPECT_EQ(gridOf(rows, size_t(w)), expected);
        rounds += filled > 0;
    }
    // Without this the test could pass on pictures that hardly ever contain a fillable hole.
    EXPECT_GT(rounds, 40);
}

} // namespace
