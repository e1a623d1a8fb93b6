// Thinning against hand-made centre sets and, on seeded random blobs,
// against independent checks: the result is a subset with unchanged values,
// one pixel thick (no pixel left that could go), and keeps the topology
// (8-connected components and 4-connected holes, hence the Euler number).

#include "cr2vlib/vr_raster_status.h"
#include "cr2vlib/vr_thin.h"
#include "frame_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {

// Components of the black pixels (8-connected) or of the white pixels
// (4-connected) over the grid padded by a white ring; for white, the ring's
// own component (the outside) is not counted.
int components(const Grid& g, bool black)
{
    const int w = g.columns + 2, h = g.rows + 2;
    auto value = [&](int x, int y) { return g.at(x - 1, y - 1) != 0; };
    std::vector<char> seen(size_t(w) * size_t(h), 0);
    int count = 0;
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (value(x0, y0) != black || seen[size_t(y0) * w + x0])
                continue;
            ++count;
            std::vector<std::pair<int, int>> todo{{x0, y0}};
            seen[size_t(y0) * w + x0] = 1;
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!black && dx && dy)
                            continue;
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || value(nx, ny) != black ||
                            seen[size_t(ny) * w + nx])
                            continue;
                        seen[size_t(ny) * w + nx] = 1;
                        todo.emplace_back(nx, ny);
                    }
            }
        }
    return black ? count : count - 1;
}

int neighbourCount(const Grid& g, int x, int y)
{
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            n += (dx || dy) && g.at(x + dx, y + dy);
    return n;
}

// Groups of the present neighbours, two neighbours joining when they touch
// (8-connected) inside the 3 x 3 square without its centre.
int neighbourGroups(const Grid& g, int x, int y)
{
    std::vector<std::pair<int, int>> present;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && g.at(x + dx, y + dy))
                present.emplace_back(dx, dy);
    std::vector<int> group(present.size(), -1);
    int groups = 0;
    for (size_t i = 0; i < present.size(); ++i) {
        if (group[i] >= 0)
            continue;
        std::vector<size_t> todo{i};
        group[i] = groups;
        while (!todo.empty()) {
            const size_t a = todo.back();
            todo.pop_back();
            for (size_t b = 0; b < present.size(); ++b)
                if (group[b] < 0 && std::abs(present[a].first - present[b].first) <= 1 &&
                    std::abs(present[a].second - present[b].second) <= 1) {
                    group[b] = groups;
                    todo.push_back(b);
                }
        }
        ++groups;
    }
    return groups;
}

Grid thinned(const Grid& values)
{
    VrFrame* frame = frameFromGrid(values);
    EXPECT_TRUE(setFrameValues(frame, values));
    EXPECT_EQ(VrThinning(frame), frame);
    Grid out = frameValues(frame, values.rows, values.columns);
    // Slices left without a centre pixel have lost their list.
    for (VrFrameRow* row = frame->firstRow; row; row = row->next)
        vrForEachSlice(row, [](VrBlackSlice& s) {
            if (s.values) {
                bool positive = false;
                for (int i = 0; i < s.length; ++i)
                    positive = positive || s.values[i] > 0;
                EXPECT_TRUE(positive);
            }
        });
    vrFreeFrame(frame);
    return out;
}

Grid ones(const std::vector<std::string>& lines)
{
    Grid g = gridFromStrings(lines);
    for (auto& v : g.v)
        v *= 10;
    return g;
}

struct VrThinTest : OgmmTest {};

TEST_F(VrThinTest, HandMadeCentreSets)
{
    const struct {
        std::vector<std::string> before, after;
    } table[] = {
        {{".......", ".#####.", "......."}, {".......", ".#####.", "......."}},
        {{"...", ".#.", "..."}, {"...", ".#.", "..."}},
        {{"#....", ".#...", "..##.", "....#"}, {"#....", ".#...", "..##.", "....#"}},
        {{"..........", ".########.", ".########.", ".........."},
         {"..........", "..........", "..######..", ".........."}},
        {{"....", ".##.", ".##.", "...."}, {"....", "....", "..#.", "...."}},
        {{".....", ".###.", ".###.", ".###.", "....."},
         {".....", ".....", "..#..", ".....", "....."}},
        {{".........", ".#######.", "....#....", "....#....", "....#....", "........."},
         {".........", ".###.###.", "....#....", "....#....", "....#....", "........."}},
    };
    for (const auto& c : table) {
        const Grid before = ones(c.before);
        EXPECT_EQ(gridText(thinned(before)), gridText(ones(c.after))) << gridText(before);
    }
}

TEST_F(VrThinTest, CrossingNumberCountsNeighbourGroups)
{
    // E, NE, N, NW, W, SW, S, SE
    const struct {
        int32_t nb[8];
        int32_t crossings;
    } table[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0}, {{1, 1, 1, 1, 1, 1, 1, 1}, 0},
        {{1, 0, 0, 0, 1, 0, 0, 0}, 2}, {{1, 1, 1, 0, 0, 0, 0, 0}, 1},
        {{0, 1, 0, 1, 0, 1, 0, 1}, 4}, {{1, 0, 0, 0, 0, 0, 0, 1}, 1},
        {{0, 0, 1, 0, 0, 0, 1, 0}, 2}, {{-5, 0, 0, 0, 3, 0, 0, 0}, 2},
    };
    for (const auto& c : table)
        EXPECT_EQ(vrCrossingNumber(c.nb), c.crossings);
}

TEST_F(VrThinTest, RandomBlobsKeepTopologyAndBecomeThin)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 30; ++round) {
        // Odd rounds are wider than the static work lists.
        Grid before =
            randomBlobs(30 + round % 7, (round % 2 ? 70 : 40) + round % 11, rng, 3 + round % 6);
        for (size_t i = 0; i < before.v.size(); ++i)
            before.v[i] *= 10 + int32_t(i % 17); // values to keep
        const Grid after = thinned(before);
        const std::string text = gridText(before) + "->\n" + gridText(after);
        for (size_t i = 0; i < after.v.size(); ++i)
            if (after.v[i]) {
                ASSERT_EQ(after.v[i], before.v[i]) << text;
            }
        EXPECT_EQ(components(after, true), components(before, true)) << text;
        EXPECT_EQ(components(after, false), components(before, false)) << text;
        // Thin: no pixel could still go (each is inner, an end point, or
        // joins several groups of neighbours), and no 3 x 3 block is left.
        for (int y = 0; y < after.rows; ++y)
            for (int x = 0; x < after.columns; ++x) {
                if (!after.at(x, y))
                    continue;
                const bool inner = after.at(x + 1, y) && after.at(x - 1, y) && after.at(x, y + 1) &&
                                   after.at(x, y - 1);
                EXPECT_TRUE(inner || neighbourCount(after, x, y) < 2 ||
                            neighbourGroups(after, x, y) != 1)
                    << "removable pixel at " << x << "," << y << "\n"
                    << text;
                bool block = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        block = block && after.at(x + dx, y + dy);
                EXPECT_FALSE(block) << "3 x 3 block at " << x << "," << y << "\n" << text;
            }
    }
}

// Sequential thinning on a plain grid, every pixel of every row in every
// pass: a pixel goes (its value negated) unless it is inner, has fewer than
// two neighbours or no positive one, joins other than one group of
// neighbours, or would, with its N or W gone when not positive; a row's
// negated pixels become 0 once the row below is done.
Grid modelThinned(Grid g)
{
    const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}; // E NE N NW W SW S SE
    const int dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    const auto groups = [](const int nb[8]) {
        int count = 0;
        for (int k = 0; k < 8; k += 2)
            count += !nb[k] && (nb[k + 1] || nb[(k + 2) % 8]);
        return count;
    };
    const auto goes = [&](int nb[8]) {
        if (nb[0] && nb[2] && nb[4] && nb[6])
            return false;
        int present = 0, positive = 0;
        for (int k = 0; k < 8; ++k) {
            present += nb[k] != 0;
            positive += nb[k] > 0;
        }
        if (present < 2 || positive == 0 || groups(nb) != 1)
            return false;
        for (int side : {2, 4}) {
            if (nb[side] > 0)
                continue;
            int without[8];
            std::copy(nb, nb + 8, without);
            without[side] = 0;
            if (groups(without) != 1)
                return false;
        }
        return true;
    };
    bool changed = true;
    while (changed) {
        changed = false;
        const auto clean = [&](int y) {
            for (int x = 0; x < g.columns; ++x)
                if (g.at(x, y) < 0) {
                    g.at(x, y) = 0;
                    changed = true;
                }
        };
        for (int y = 0; y < g.rows; ++y) {
            for (int x = 0; x < g.columns; ++x) {
                if (g.at(x, y) <= 0)
                    continue;
                int nb[8];
                const Grid& read = g;
                for (int k = 0; k < 8; ++k)
                    nb[k] = read.at(x + dx[k], y + dy[k]);
                if (goes(nb))
                    g.at(x, y) = -g.at(x, y);
            }
            if (y > 0)
                clean(y - 1);
        }
        clean(g.rows - 1);
    }
    return g;
}

// Thick and thin random blobs, so that passes run on after most rows are
// done: the same pixels stay as in the plain model.
TEST_F(VrThinTest, MatchesAPlainModelOnRandomBlobs)
{
    std::mt19937 rng(2718);
    for (int round = 0; round < 40; ++round) {
        Grid before = randomBlobs(25 + round % 9, 10 + (round * 29) % 120, rng, 2 + round % 8);
        // Some rounds with wide bars and discs: many passes.
        if (round % 3 == 0)
            for (int y = 4; y < 4 + round % 11 && y < before.rows; ++y)
                for (int x = 2; x < before.columns - 2; ++x)
                    before.at(x, y) = 1;
        for (size_t i = 0; i < before.v.size(); ++i)
            before.v[i] *= 10 + int32_t(i % 13);
        EXPECT_EQ(gridText(thinned(before)), gridText(modelThinned(before))) << gridText(before);
        EXPECT_EQ(thinned(before), modelThinned(before));
    }
}

// The work rows of a frame wider than a pool block (two rows of 65,002
// values) take a block of their own; that failing is reported as out of
// memory.
TEST_F(VrThinTest, WorkListFailureIsReported)
{
    Grid g(3, 65000);
    for (int x = 0; x < 65000; ++x)
        g.at(x, 1) = 10;
    bool completed = false;
    int failures = 0;
    for (long n = 1; n < 20 && !completed; ++n) {
        OGMMDestroyHeap();
        ASSERT_EQ(QOV_initOGMMPool(), 1);
        VrFrame* frame = frameFromGrid(g);
        ASSERT_TRUE(setFrameValues(frame, g));
        vrStageClear();
        heapFailEveryAllocationFrom(n);
        try {
            (void)VrThinning(frame);
            completed = true;
        } catch (const VrStageFailure& f) {
            ++failures;
            EXPECT_EQ(f.code, VR_STAGE_NO_MEMORY);
            EXPECT_STREQ(vrStageLastMessage(), "VrThinning - Insufficient memory");
        }
        heapFailNthAllocation(0);
        vrFreeFrame(frame);
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 0);
}

} // namespace
