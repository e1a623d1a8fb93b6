// The distance transform against a brute-force chamfer distance: for every
// black pixel the smallest (10, 14) chamfer length to any white pixel,
// everything outside the picture counting as white.

#include "cr2vlib/vr_dist.h"
#include "cr2vlib/vr_raster_status.h"
#include "frame_model.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {

Grid bruteChamfer(const Grid& g)
{
    Grid d(g.rows, g.columns);
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.columns; ++x) {
            if (!g.at(x, y))
                continue;
            int best = INT32_MAX;
            for (int qy = -1; qy <= g.rows; ++qy)
                for (int qx = -1; qx <= g.columns; ++qx) {
                    if (g.at(qx, qy))
                        continue;
                    const int ax = std::abs(qx - x), ay = std::abs(qy - y);
                    best = std::min(best, 14 * std::min(ax, ay) +
                                              10 * (std::max(ax, ay) - std::min(ax, ay)));
                }
            d.at(x, y) = best;
        }
    return d;
}

struct VrDistTest : OgmmTest {};

TEST_F(VrDistTest, MatchesBruteForceOnRandomBlobs)
{
    std::mt19937 rng(2026);
    for (int round = 0; round < 12; ++round) {
        const Grid g = randomBlobs(24 + round, 40 + 2 * round, rng, 4 + round);
        VrFrame* frame = frameFromGrid(g);
        ASSERT_EQ(VrDistTransform(frame), frame);
        EXPECT_EQ(frameValues(frame, g.rows, g.columns), bruteChamfer(g)) << gridText(g);
        vrFreeFrame(frame);
    }
}

// A row's run is taken eight pixels at a time, a shorter rest at its end
// (going right) or start (going left): solid bars of every width around
// multiples of eight, and the same with a pinhole and a notch at random,
// against the brute force.
TEST_F(VrDistTest, MatchesBruteForceOnRunsAroundEightPixelSteps)
{
    std::mt19937 rng(88);
    for (const int width : {1, 2, 7, 8, 9, 15, 16, 17, 24, 25, 31, 40, 63, 65})
        for (const int height : {1, 3, 9, 21})
            for (int variant = 0; variant < 2; ++variant) {
                Grid g(height + 2, width + 2);
                for (int y = 1; y <= height; ++y)
                    for (int x = 1; x <= width; ++x)
                        g.at(x, y) = 1;
                if (variant == 1 && width > 2 && height > 2) {
                    g.at(2 + int(rng() % uint32_t(width - 2)),
                         2 + int(rng() % uint32_t(height - 2))) = 0;
                    g.at(1 + int(rng() % uint32_t(width)), 1) = 0;
                }
                VrFrame* frame = frameFromGrid(g);
                ASSERT_EQ(VrDistTransform(frame), frame);
                EXPECT_EQ(frameValues(frame, g.rows, g.columns), bruteChamfer(g))
                    << width << " x " << height << "\n"
                    << gridText(g);
                vrFreeFrame(frame);
            }
}

TEST_F(VrDistTest, HandComputedShapes)
{
    const struct {
        std::vector<std::string> picture;
        std::vector<std::vector<int>> values; // per black pixel, row by row
    } table[] = {
        {{"...", ".#.", "..."}, {{10}}},
        {{"......", ".####.", ".####.", ".####.", "......"},
         {{10, 10, 10, 10}, {10, 20, 20, 10}, {10, 10, 10, 10}}},
        {{"#####", "#####", "#####", "#####", "#####"},
         {{10, 10, 10, 10, 10},
          {10, 20, 20, 20, 10},
          {10, 20, 30, 20, 10},
          {10, 20, 20, 20, 10},
          {10, 10, 10, 10, 10}}},
        {{"#...", ".#..", "..#.", "...#"}, {{10}, {10}, {10}, {10}}},
    };
    for (const auto& c : table) {
        const Grid g = gridFromStrings(c.picture);
        VrFrame* frame = frameFromGrid(g);
        (void)VrDistTransform(frame);
        const Grid v = frameValues(frame, g.rows, g.columns);
        std::vector<std::vector<int>> got;
        for (int y = 0; y < g.rows; ++y) {
            std::vector<int> row;
            for (int x = 0; x < g.columns; ++x)
                if (g.at(x, y))
                    row.push_back(v.at(x, y));
            if (!row.empty())
                got.push_back(row);
        }
        EXPECT_EQ(got, c.values) << gridText(g);
        vrFreeFrame(frame);
    }
}

// Rows of 64 slices and more need a work list of their own (and continuation
// blocks); the values must not change with it.
TEST_F(VrDistTest, RowsWithManySlices)
{
    Grid g(9, 300);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 300; ++x)
            g.at(x, y) = (y == 4) || ((x + y) % 3 != 0 && y % 4 != 0) ? 1 : 0;
    VrFrame* frame = frameFromGrid(g);
    ASSERT_GT(frame->firstRow->next->sliceCount, 64);
    (void)VrDistTransform(frame);
    EXPECT_EQ(frameValues(frame, g.rows, g.columns), bruteChamfer(g));
    vrFreeFrame(frame);
}

// A frame of many rows of more than 64 slices: the transform's own memory is
// the value lists and one work list, not a work list a row.
TEST_F(VrDistTest, WorkListIsNotTakenAgainForEveryRow)
{
    constexpr int32_t kRows = 4000, kColumns = 300;
    Grid g(kRows, kColumns);
    for (int32_t y = 0; y < kRows; ++y)
        for (int32_t x = 0; x < kColumns; ++x)
            g.at(x, y) = x % 3 != 2 ? 1 : 0; // 100 slices of two pixels a row
    VrFrame* frame = frameFromGrid(g);
    ASSERT_EQ(frame->firstRow->sliceCount, 100);
    const uint32_t before = OGMMBlockCount();
    (void)VrDistTransform(frame);
    // Each value list is two pixels, 16 bytes once rounded up in the pool.
    const uint64_t values = uint64_t(kRows) * 100 * 16;
    const uint64_t blocks = values / (OGMM_BLOCK_SIZE - 16) + 2;
    EXPECT_LE(OGMMBlockCount() - before, blocks);
    EXPECT_EQ(frameValues(frame, kRows, kColumns).at(0, 0), 10);
    vrFreeFrame(frame);
}

// Each allocation of the transform fails in turn: the stage reports out of
// memory (it has freed the frame), until it runs through.
TEST_F(VrDistTest, EveryAllocationFailureIsReported)
{
    Grid g(300, 600);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x)
            g.at(x, y) = x % 3 != 2 ? 1 : 0;
    bool completed = false;
    int failures = 0;
    for (long n = 1; n < 100 && !completed; ++n) {
        OGMMDestroyHeap();
        ASSERT_EQ(QOV_initOGMMPool(), 1);
        VrFrame* frame = frameFromGrid(g);
        ASSERT_NE(frame, nullptr);
        vrStageClear();
        heapFailEveryAllocationFrom(n);
        try {
            (void)VrDistTransform(frame);
            completed = true;
            heapFailNthAllocation(0);
            EXPECT_EQ(frameValues(frame, 300, 600).at(0, 0), 10);
            vrFreeFrame(frame);
        } catch (const VrStageFailure& f) {
            ++failures;
            EXPECT_EQ(f.code, VR_STAGE_NO_MEMORY);
            EXPECT_STREQ(vrStageLastMessage(), "VrDistTransform - Insufficient memory");
        }
        heapFailNthAllocation(0);
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 0);
    // Each failure is in the error log, under its own message.
    const std::string log = fileBytes(vrErrorLogPath());
    EXPECT_NE(log.find("VrDistTransform - Insufficient memory"), std::string::npos);
}

} // namespace
