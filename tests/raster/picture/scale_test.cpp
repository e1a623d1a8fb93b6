#include "raster/picture/scale.h"

#include "raster/picture/sline.h"

#include "bit_model.h"
#include "toolbox_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <vector>

namespace {

// The sampling rules pixel by pixel: source rows of target row i, and
// whether source column x reaches target column t.
std::pair<int64_t, int64_t> sourceRows(int64_t i, double sy, uint32_t H)
{
    const double ry = 1 / sy;
    if (ry < 1)
        return {int64_t(double(i) / sy), int64_t(double(i) / sy)};
    if (ry == 1)
        return {i, i};
    const double p = double(i) * ry;
    return {int64_t(p), std::min<int64_t>(int64_t(p + ry), H - 1)};
}

bool reaches(uint32_t x, uint32_t t, double sx)
{
    if (sx > 1)
        return int64_t(double(x) * sx) <= t && t < int64_t(double(x + 1) * sx);
    if (sx == 1)
        return x == t;
    return uint32_t(double(x) * sx) == t;
}

BitModel scaledModel(const BitModel& m, double sy, double sx)
{
    const auto rows = uint32_t(std::trunc(m.rows / (1 / sy) + 1));
    const auto columns = uint32_t(std::trunc(m.columns / (1 / sx) + 1));
    BitModel t(rows, columns);
    for (uint32_t i = 0; i < rows; ++i) {
        const auto [ya, yb] = sourceRows(i, sy, m.rows);
        for (int64_t y = ya; y <= yb && y < m.rows; ++y)
            for (uint32_t x = 0; x < m.columns; ++x)
                if (m.at(x, uint32_t(y)))
                    for (uint32_t c = 0; c < columns; ++c)
                        if (reaches(x, c, sx))
                            t.at(c, i) = 1;
    }
    return t;
}

struct Scale : ToolboxTest {};

TEST_F(Scale, MatchesSamplingModel)
{
    std::mt19937 rng(19);
    const double factors[] = {0.5, 0.1, 0.37, 1.0, 2.0, 1.5, 3.0, 0.25, 0.125};
    for (double sy : factors)
        for (double sx : factors) {
            const BitModel m = randomModel(20 + rng() % 70, 20 + rng() % 90, rng);
            TPicture* p = pictureFromModel(m);
            p->rowDPI = 200;
            TPicture* q = ScaleTPicture(p, sy, sx, 1);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(modelFromPicture(q), scaledModel(m, sy, sx)) << sy << " " << sx;
            EXPECT_EQ(blackOutsidePixels(q), 0u);
            EXPECT_EQ(q->rowDPI, 200.f);
            EXPECT_EQ(modelFromPicture(p), m);
            FreeTPicture(q);
            FreeTPicture(p);
        }
}

TEST_F(Scale, IntegerEnlargementsMatchModel)
{
    std::mt19937 rng(29);
    for (double sx : {2.0, 4.0, 8.0})
        for (double sy : {1.0, 4.0, 0.5}) {
            const BitModel m = randomModel(12 + rng() % 20, 10 + rng() % 40, rng);
            TPicture* p = pictureFromModel(m);
            TPicture* q = ScaleTPicture(p, sy, sx, 0);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(modelFromPicture(q), scaledModel(m, sy, sx)) << sy << " " << sx;
            FreeTPicture(q);
        }
}

// Reduction never loses a black pixel: each one reaches the target column
// of the interval it lies in (not the pixel before), even in a row's first
// byte.
TEST_F(Scale, ReductionKeepsEveryBlackPixel)
{
    BitModel m(1, 100);
    for (uint32_t x : {0u, 7u, 50u, 99u})
        m.at(x, 0) = 1;
    TPicture* p = pictureFromModel(m);
    TPicture* q = ScaleTPicture(p, 1.0, 0.1, 1);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->columns, 11u);
    const BitModel got = modelFromPicture(q);
    const uint8_t want[11] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (uint32_t t = 0; t < 11; ++t)
        EXPECT_EQ(got.at(t, 0), want[t]) << t;
    FreeTPicture(q);
    FreeTPicture(p);

    // 100 x 80 by one half: 51 x 41, target row i ORs source rows 2i .. 2i + 2.
    BitModel r(100, 80);
    r.at(3, 4) = 1;
    r.at(79, 99) = 1;
    p = pictureFromModel(r);
    q = ScaleTPicture(p, 0.5, 0.5, 0);
    ASSERT_EQ(q->rows, 51u);
    ASSERT_EQ(q->columns, 41u);
    EXPECT_TRUE(entryPixel(q, 1, 1) && entryPixel(q, 1, 2));
    EXPECT_TRUE(entryPixel(q, 39, 49));
    FreeTPicture(q);
}

// Rows wider than 131,072 pixels: positions are not cut to 32 bits.
TEST_F(Scale, VeryWideRows)
{
    BitModel m(2, 300000);
    m.at(0, 0) = m.at(299999, 0) = m.at(150001, 1) = 1;
    TPicture* p = pictureFromModel(m);
    TPicture* q = ScaleTPicture(p, 1.0, 0.1, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(entryPixel(q, 0, 0));
    EXPECT_TRUE(entryPixel(q, 29999, 0));
    EXPECT_TRUE(entryPixel(q, 15000, 1));
    FreeTPicture(q);
    q = ScaleTPicture(p, 1.0, 2.0, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->columns, 600001u);
    EXPECT_TRUE(entryPixel(q, 599998, 0) && entryPixel(q, 599999, 0));
    EXPECT_FALSE(entryPixel(q, 599997, 0));
    EXPECT_TRUE(entryPixel(q, 300002, 1) && entryPixel(q, 300003, 1));
    FreeTPicture(q);
    FreeTPicture(p);
}

TEST_F(Scale, FailureKeepsSource)
{
    std::mt19937 rng(3);
    BitModel m = randomModel(200, 200, rng);
    for (int keep : {0, 1})
        for (double f : {2.0, 0.5, 0.3}) {
            int failures = 0;
            for (long n = 1; n < 20; ++n) {
                TPicture* p = pictureFromModel(m);
                rastClearLastError();
                heapFailNthAllocation(n);
                TPicture* q = ScaleTPicture(p, f, f, keep);
                heapFailNthAllocation(0);
                if (q) {
                    FreeTPicture(q);
                    if (keep)
                        FreeTPicture(p);
                    continue;
                }
                ++failures;
                EXPECT_TRUE(rastGetLastError() == RAST_OUT_OF_MEMORY ||
                            (!keep && rastGetLastError() == RAST_COMPOUND_FAILED));
                EXPECT_EQ(modelFromPicture(p), m);
                FreeTPicture(p);
            }
            EXPECT_GT(failures, 0);
        }
    TPicture* p = pictureFromModel(m);
    EXPECT_EQ(ScaleTPicture(p, 0.0, 1.0, 1), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_VALUE_OUT_OF_RANGE);
    FreeTPicture(p);
}

// A row sink that keeps what the window scaler hands out.
struct Collected {
    std::vector<std::vector<uint32_t>> words;
    std::vector<std::vector<int32_t>> runs;
    std::vector<uint32_t> wordBuffer = std::vector<uint32_t>(64);
    std::vector<int32_t> slineBuffer = std::vector<int32_t>(4096);
    int stopAfter = 1 << 30;
};

uint32_t* collectWords(void* context, const uint32_t* row, int32_t count)
{
    auto* c = static_cast<Collected*>(context);
    c->words.emplace_back(row, row + count);
    return int(c->words.size()) >= c->stopAfter ? nullptr : c->wordBuffer.data();
}

int32_t* collectRuns(void* context)
{
    auto* c = static_cast<Collected*>(context);
    c->runs.push_back(slineVector(c->slineBuffer.data()));
    return c->slineBuffer.data();
}

TEST_F(Scale, WindowAtOneToOneDeliversPictureWords)
{
    std::mt19937 rng(14);
    const BitModel m = randomModel(50, 77, rng);
    TPicture* p = pictureFromModel(m);
    Collected c;
    ASSERT_EQ(ScaleTPictureWindow(p, &c, nullptr, nullptr, c.wordBuffer.data(), collectWords, 0, 0,
                                  50, 77, 0, 0, 50, 77),
              1);
    ASSERT_EQ(c.words.size(), 50u);
    for (uint32_t y = 0; y < 50; ++y) {
        ASSERT_EQ(c.words[y].size(), 3u);
        for (uint32_t x = 0; x < 96; ++x)
            ASSERT_EQ(bool(c.words[y][x / 32] & modelBit(x % 32)), x < 77 && m.at(x, y)) << x << "," << y;
    }
    // The same as runs, moved to target column 5.
    Collected s;
    ASSERT_EQ(ScaleTPictureWindow(p, &s, s.slineBuffer.data(), collectRuns, nullptr, nullptr, 0, 5,
                                  50, 77, 0, 0, 50, 77),
              1);
    for (uint32_t y = 0; y < 50; ++y) {
        std::vector<int32_t> want = modelRuns(m, y, 0, 76);
        for (size_t i = 0; i + 2 < want.size(); ++i)
            want[i] += 5;
        ASSERT_EQ(s.runs[y], want) << y;
    }
    // A callback that stops, and a word-only call that cannot start at 32.
    Collected stop;
    stop.stopAfter = 3;
    EXPECT_EQ(ScaleTPictureWindow(p, &stop, nullptr, nullptr, stop.wordBuffer.data(), collectWords,
                                  0, 0, 50, 77, 0, 0, 50, 77),
              0);
    EXPECT_EQ(stop.words.size(), 3u);
    rastClearLastError();
    EXPECT_EQ(ScaleTPictureWindow(p, &stop, nullptr, nullptr, stop.wordBuffer.data(), collectWords,
                                  0, 32, 50, 77, 0, 0, 50, 77),
              0);
    EXPECT_EQ(rastGetLastError(), RAST_NOT_AVAILABLE);
    FreeTPicture(p);
}

// A reduced window: every black pixel of the window reaches the target
// pixel of its interval; nothing else is black.
TEST_F(Scale, WindowReductionAndEnlargement)
{
    std::mt19937 rng(23);
    const BitModel m = randomModel(120, 200, rng);
    TPicture* p = pictureFromModel(m);
    const double y0 = 10, x0 = 37, y1 = 110, x1 = 187; // 100 x 150 source pixels
    const int32_t R = 30, C = 45, a = 3;
    Collected c;
    ASSERT_EQ(ScaleTPictureWindow(p, &c, nullptr, nullptr, c.wordBuffer.data(), collectWords, 0, a,
                                  R, C, y0, x0, y1, x1),
              1);
    ASSERT_EQ(c.words.size(), size_t(R));
    const double hy = (y1 - y0) / R, A = C / (x1 - x0);
    for (int32_t i = 0; i < R; ++i) {
        const auto ya = uint32_t(y0 + i * hy), yb = std::min(uint32_t(y0 + i * hy + hy), 119u);
        std::vector<uint8_t> want(a + C, 0);
        for (uint32_t y = ya; y <= yb; ++y)
            for (uint32_t x = 37; x < 187; ++x)
                if (m.at(x, y))
                    want[a + std::min<uint32_t>(uint32_t((x - 37) * A), C - 1)] = 1;
        for (int32_t t = 0; t < a + C; ++t)
            ASSERT_EQ(bool(c.words[i][t / 32] & modelBit(t % 32)), bool(want[t])) << i << " " << t;
    }
    // Twice the size: each pixel becomes a 2 x 2 block.
    Collected e;
    ASSERT_EQ(ScaleTPictureWindow(p, &e, e.slineBuffer.data(), collectRuns, nullptr, nullptr, 0, 0,
                                  240, 400, 0, 0, 120, 200),
              1);
    ASSERT_EQ(e.runs.size(), 240u);
    for (uint32_t i = 0; i < 240; ++i) {
        std::vector<int32_t> want = modelRuns(m, i / 2, 0, 199);
        for (size_t k = 0; k + 2 < want.size(); ++k)
            want[k] *= 2;
        ASSERT_EQ(e.runs[i], want) << i;
    }
    FreeTPicture(p);
}

std::vector<std::tuple<int32_t, int32_t, int32_t>> gSegments;
void segment(int32_t s, int32_t e, int32_t row)
{
    gSegments.emplace_back(s, e, row);
}

TEST_F(Scale, LineDisplayCallsSegmentPerRun)
{
    BitModel m(2, 20);
    for (uint32_t x = 3; x < 7; ++x)
        m.at(x, 0) = 1;
    m.at(19, 1) = 1;
    TPicture* p = pictureFromModel(m);
    gSegments.clear();
    ASSERT_EQ(DisplayTPictureAsLines(p, segment, 40, 0, 2, 20, 0, 0, 2, 20), 1);
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> want = {{3, 6, 40}, {19, 19, 41}};
    EXPECT_EQ(gSegments, want);
    FreeTPicture(p);
    EXPECT_EQ(BitmapStringWords(0), 0u);
    EXPECT_EQ(BitmapStringWords(1), 1u);
    EXPECT_EQ(BitmapStringWords(32), 1u);
    EXPECT_EQ(BitmapStringWords(33), 2u);
}

} // namespace
