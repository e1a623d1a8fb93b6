#include "raster/picture/scale.h"

#include "raster/picture/picture_boolean.h"
#include "raster/picture/sline.h"
#include "raster/picture/tpicture_undo.h"

#include "bit_model.h"
#include "picture_handle.h"
#include "toolbox_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The mapping pixel by pixel, on plain bit arrays.
//
// Across, a reduction goes through the byte tables as they are defined:
// per source byte a bit count r, a shift d and a target byte, built step by
// step in single precision; the byte's r OR-reduced bits, shifted left by
// d, land in the target byte and the byte before it. Where that puts a
// black pixel before the row's first target pixel or past its last, the
// pixel is expected at the nearest target pixel instead, the first or the
// last. Bytes beyond the point where the steps stop (h reaching the span,
// which the rounding of wide rows can bring about early) are expected
// where the steps, carried on, put them.
struct ByteRule {
    struct Entry {
        int32_t r, shift, byte;
        bool made; // the table steps reach this byte
    };
    std::vector<Entry> entries;

    // A row of `columns` source pixels onto target pixels 0 .. t1. Rows
    // wider than the tables' 131,072 pixels take the interval ends exactly.
    ByteRule(uint32_t columns, uint32_t t1, uint64_t pixels)
    {
        const uint64_t bytes = (pixels + 31) / 32 * 4;
        const float span = float(t1 + 1);
        const float f = span / float(columns);
        const float g = 8 * f;
        float h = -0.0f;
        int32_t m = 8, byte = 0;
        for (uint64_t k = 0; k < bytes; ++k) {
            int64_t th, to;
            bool made;
            if (columns <= 131072) {
                made = span > h;
                const float o = h + g;
                th = int64_t(h);
                to = int64_t(o);
                h = o;
            } else {
                made = 8 * k < columns;
                th = int64_t(8 * k * (uint64_t(t1) + 1) / columns);
                to = int64_t(8 * (k + 1) * (uint64_t(t1) + 1) / columns);
            }
            int32_t r = int32_t(to - th);
            if (r == 0)
                r = 1;
            int32_t d = m - int32_t(to);
            if (d < 0) {
                d += 8;
                m += 8;
                byte += 1;
            }
            entries.push_back({r, d, byte, made});
        }
    }

    // The target pixel the rule gives source pixel x (negative: before the
    // row), and whether its byte has an entry.
    std::pair<int64_t, bool> column(uint64_t x) const
    {
        const Entry& e = entries[x / 8];
        const int32_t i = int32_t(x % 8);
        int32_t j = 0;
        while (!(8 * j / e.r <= i && i < 8 * (j + 1) / e.r))
            ++j;
        const int32_t q =
            e.r - 1 - j + e.shift; // bit position counted from the target byte's last pixel
        return {8 * int64_t(e.byte) + 7 - q, e.made};
    }
};

// Pixels the rule itself would drop, counted over a test so that it can
// show the keeping of them was exercised.
struct Dropped {
    uint64_t before = 0, after = 0, unmade = 0;
};

int64_t keptColumn(const ByteRule& rule, uint64_t x, int64_t lastTarget, Dropped* dropped)
{
    const auto [t, made] = rule.column(x);
    if (dropped) {
        dropped->before += t < 0;
        dropped->after += t > lastTarget;
        dropped->unmade += !made && t >= 0 && t <= lastTarget;
    }
    return std::clamp<int64_t>(t, 0, lastTarget);
}

// Source rows of target row i (first > last: none).
std::pair<int64_t, int64_t> sourceRows(int64_t i, double sy, uint32_t H)
{
    const double ry = 1 / sy;
    int64_t a, b;
    if (ry < 1) {
        a = b = int64_t(double(i) * ry);
    } else if (ry == 1) {
        a = b = i;
    } else {
        a = int64_t(double(i) * ry);
        b = std::min<int64_t>(int64_t(double(i) * ry + ry), H - 1);
    }
    return a < H ? std::pair{a, b} : std::pair<int64_t, int64_t>{1, 0};
}

BitModel scaledModel(const BitModel& m, double sy, double sx, Dropped* dropped = nullptr)
{
    const double ry = 1 / sy, rx = 1 / sx;
    const auto rows = uint32_t(std::trunc(m.rows / ry + 1));
    const auto columns = uint32_t(std::trunc(m.columns / rx + 1));
    const uint64_t F = uint64_t(32768 * sx);
    const ByteRule rule(m.columns, rx > 1 ? uint32_t((m.columns - 1) / rx) : 0,
                        rx > 1 ? m.columns : 0);
    BitModel t(rows, columns);
    std::vector<uint8_t> row(m.columns);
    for (uint32_t i = 0; i < rows; ++i) {
        const auto [ya, yb] = sourceRows(i, sy, m.rows);
        std::fill(row.begin(), row.end(), 0);
        for (int64_t y = ya; y <= yb; ++y)
            for (uint32_t x = 0; x < m.columns; ++x)
                row[x] |= m.at(x, uint32_t(y));
        for (uint32_t x = 0; x < m.columns; ++x) {
            if (!row[x])
                continue;
            if (rx < 1) {
                const uint64_t b = x * F / 32768,
                               e = std::min<uint64_t>((x + 1) * F / 32768, columns);
                for (uint64_t c = b; c < e; ++c)
                    t.at(uint32_t(c), i) = 1;
            } else if (rx == 1) {
                t.at(x, i) = 1;
            } else {
                t.at(uint32_t(keptColumn(rule, x, columns - 1, dropped)), i) = 1;
            }
        }
    }
    return t;
}

struct Scale : ToolboxTest {};

// Every pair of factors from the table, on pictures of one pixel, of edge
// tiles and of widths that are no multiple of 32, with random content.
TEST_F(Scale, MatchesSamplingModel)
{
    std::mt19937 rng(19);
    const double factors[] = {0.5,   0.1, 0.37, 1.0,  2.0,     1.5, 3.0,   0.25,
                              0.125, 2.7, 0.7,  0.93, 1.0 / 3, 1.1, 0.013, 11.3};
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1},   {1, 37},  {37, 1},  {3, 3}, {31, 33},
                                                   {32, 64}, {33, 95}, {65, 97}, {0, 0}};
    Dropped dropped;
    for (double sy : factors)
        for (double sx : factors)
            for (auto [rows, columns] : sizes) {
                if (rows == 0) {
                    rows = 20 + rng() % 70;
                    columns = 20 + rng() % 90;
                }
                const BitModel m = randomModel(rows, columns, rng);
                PictureHandle p(pictureFromModel(m));
                p->rowDPI = 200;
                PictureHandle q(ScaleTPicture(p.get(), sy, sx, 1));
                ASSERT_NE(q.get(), nullptr);
                EXPECT_EQ(modelFromPicture(q.get()), scaledModel(m, sy, sx, &dropped))
                    << sy << " " << sx << " " << rows << "x" << columns;
                EXPECT_EQ(blackOutsidePixels(q.get()), 0u);
                EXPECT_EQ(q->rowDPI, 200.f);
                EXPECT_EQ(modelFromPicture(p.get()), m);
            }
    // The keeping of pixels the byte rule drops was exercised.
    EXPECT_GT(dropped.before, 0u);
}

// Hand-computed: the byte rule's own examples, the fixed-point factor and
// the row pattern of enlargements.
TEST_F(Scale, HandComputedPositions)
{
    // 100 columns to 10 (step 10): columns 8 to 15 reach target column 0,
    // 16 to 23 column 1, column 50 column 4, column 99 column 9. Columns 0
    // to 7 would fall before the row and are kept in column 0.
    const std::pair<uint32_t, uint32_t> tenth[] = {{0, 0},  {7, 0},  {8, 0},  {15, 0}, {16, 1},
                                                   {23, 1}, {24, 2}, {50, 4}, {99, 9}};
    for (const auto& [x, t] : tenth) {
        BitModel m(1, 100);
        m.at(x, 0) = 1;
        PictureHandle p(pictureFromModel(m));
        ASSERT_NE(replacedBy(p, ScaleTPicture(p.get(), 1.0, 0.1, 0)), nullptr);
        ASSERT_EQ(p->columns, 11u);
        for (uint32_t c = 0; c < 11; ++c)
            EXPECT_EQ(entryPixel(p.get(), c, 0), c == t) << x << " -> " << c;
    }
    // 64 columns to 32: columns 2t and 2t + 1 reach column t.
    for (uint32_t x = 0; x < 64; ++x) {
        BitModel m(1, 64);
        m.at(x, 0) = 1;
        PictureHandle p(pictureFromModel(m));
        ASSERT_NE(replacedBy(p, ScaleTPicture(p.get(), 1.0, 0.5, 0)), nullptr);
        for (uint32_t c = 0; c < p->columns; ++c)
            EXPECT_EQ(entryPixel(p.get(), c, 0), c == x / 2) << x << " -> " << c;
    }
    // By 2.7, F = trunc(32768 x 2.7) = 88473: column 100 becomes
    // [100 F / 32768, 101 F / 32768) = [269, 272), not [270, 272).
    BitModel m(1, 120);
    m.at(100, 0) = 1;
    PictureHandle p(pictureFromModel(m));
    PictureHandle q(ScaleTPicture(p.get(), 1.0, 2.7, 1));
    ASSERT_NE(q.get(), nullptr);
    for (uint32_t c = 265; c < 276; ++c)
        EXPECT_EQ(entryPixel(q.get(), c, 0), c >= 269 && c < 272) << c;
    // Down, by 1.5 the rows come 2, 1, 2, 1 ... times, by 2 twice each.
    BitModel column(8, 1);
    for (uint32_t y = 0; y < 8; y += 2)
        column.at(0, y) = 1;
    p.reset(pictureFromModel(column));
    using SourceRows = std::vector<uint32_t>;
    const std::pair<double, SourceRows> patterns[] = {
        {1.5, {0, 0, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7}},
        {2.0, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}},
    };
    for (const auto& [sy, want] : patterns) {
        q.reset(ScaleTPicture(p.get(), sy, 1.0, 1));
        ASSERT_NE(q.get(), nullptr);
        for (uint32_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(entryPixel(q.get(), 0, i), want[i] % 2 == 0) << sy << " row " << i;
    }
}

TEST_F(Scale, IntegerEnlargementsMatchModel)
{
    std::mt19937 rng(29);
    for (double sx : {2.0, 4.0, 8.0})
        for (double sy : {1.0, 4.0, 0.5}) {
            const BitModel m = randomModel(12 + rng() % 20, 10 + rng() % 40, rng);
            PictureHandle p(pictureFromModel(m));
            ASSERT_NE(replacedBy(p, ScaleTPicture(p.get(), sy, sx, 0)), nullptr);
            EXPECT_EQ(modelFromPicture(p.get()), scaledModel(m, sy, sx)) << sy << " " << sx;
        }
}

// Reduction never loses a black pixel, not even in a row's first byte,
// whose bits the byte rule puts before the row: they go to column 0.
TEST_F(Scale, ReductionKeepsEveryBlackPixel)
{
    BitModel m(1, 100);
    for (uint32_t x : {0u, 7u, 50u, 99u})
        m.at(x, 0) = 1;
    PictureHandle p(pictureFromModel(m));
    PictureHandle q(ScaleTPicture(p.get(), 1.0, 0.1, 1));
    ASSERT_NE(q.get(), nullptr);
    ASSERT_EQ(q->columns, 11u);
    const BitModel got = modelFromPicture(q.get());
    const uint8_t want[11] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (uint32_t t = 0; t < 11; ++t)
        EXPECT_EQ(got.at(t, 0), want[t]) << t;

    // 100 x 80 by one half: 51 x 41, target row i ORs source rows 2i .. 2i + 2.
    BitModel r(100, 80);
    r.at(3, 4) = 1;
    r.at(79, 99) = 1;
    p.reset(pictureFromModel(r));
    replacedBy(p, ScaleTPicture(p.get(), 0.5, 0.5, 0));
    ASSERT_EQ(p->rows, 51u);
    ASSERT_EQ(p->columns, 41u);
    EXPECT_TRUE(entryPixel(p.get(), 1, 1) && entryPixel(p.get(), 1, 2));
    EXPECT_TRUE(entryPixel(p.get(), 39, 49));
}

// Rows wider than 131,072 pixels: positions are not cut to 32 bits. Past
// that width the byte rule's interval ends are exact: byte 18,750 of a row
// of 300,000 reduced to 30,000 covers [15000, 15000.8) and so puts its one
// bit on column 14,999.
TEST_F(Scale, VeryWideRows)
{
    BitModel m(2, 300000);
    m.at(0, 0) = m.at(299999, 0) = m.at(150001, 1) = 1;
    PictureHandle p(pictureFromModel(m));
    PictureHandle q(ScaleTPicture(p.get(), 1.0, 0.1, 1));
    ASSERT_NE(q.get(), nullptr);
    EXPECT_TRUE(entryPixel(q.get(), 0, 0));
    EXPECT_TRUE(entryPixel(q.get(), 29999, 0));
    EXPECT_TRUE(entryPixel(q.get(), 14999, 1));
    EXPECT_FALSE(entryPixel(q.get(), 15000, 1));
    q.reset(ScaleTPicture(p.get(), 1.0, 2.0, 1));
    ASSERT_NE(q.get(), nullptr);
    EXPECT_EQ(q->columns, 600001u);
    EXPECT_TRUE(entryPixel(q.get(), 599998, 0) && entryPixel(q.get(), 599999, 0));
    EXPECT_FALSE(entryPixel(q.get(), 599997, 0));
    EXPECT_TRUE(entryPixel(q.get(), 300002, 1) && entryPixel(q.get(), 300003, 1));
}

// Whole wide rows against the model, on both sides of the tables' width:
// the single precision steps drift and stop short of the row's end there,
// and positions times the factor pass 2^32.
TEST_F(Scale, WideRowsMatchModel)
{
    std::mt19937 rng(41);
    Dropped dropped;
    for (uint32_t columns : {131072u, 131080u, 300000u}) {
        BitModel m(2, columns);
        for (uint32_t x = 0; x < columns; ++x)
            m.at(x, rng() % 2) = rng() % 40 == 0;
        m.at(columns - 1, 0) = m.at(0, 1) = 1;
        PictureHandle p(pictureFromModel(m));
        for (double sx : {0.1, 0.7, 0.93, 1.7, 2.7}) {
            PictureHandle q(ScaleTPicture(p.get(), 1.0, sx, 1));
            ASSERT_NE(q.get(), nullptr);
            EXPECT_EQ(modelFromPicture(q.get()), scaledModel(m, 1.0, sx, &dropped))
                << columns << " " << sx;
        }
    }
    EXPECT_GT(dropped.before, 0u);
    EXPECT_GT(dropped.unmade + dropped.after, 0u);
}

TEST_F(Scale, FailureKeepsSource)
{
    std::mt19937 rng(3);
    BitModel m = randomModel(200, 200, rng);
    for (int keep : {0, 1})
        for (double f : {2.0, 0.5, 0.3}) {
            int failures = 0;
            for (long n = 1; n < 20; ++n) {
                PictureHandle p(pictureFromModel(m));
                rastClearLastError();
                heapFailNthAllocation(n);
                TPicture* q = ScaleTPicture(p.get(), f, f, keep);
                heapFailNthAllocation(0);
                // Kept, the source stays p's and q is new; not kept, q is the picture now.
                const PictureHandle scaled(keep ? q : nullptr);
                if (!keep)
                    replacedBy(p, q);
                if (q)
                    continue;
                ++failures;
                EXPECT_TRUE(rastGetLastError() == RAST_OUT_OF_MEMORY ||
                            (!keep && rastGetLastError() == RAST_COMPOUND_FAILED));
                EXPECT_EQ(modelFromPicture(p.get()), m);
            }
            EXPECT_GT(failures, 0);
        }
    PictureHandle p(pictureFromModel(m));
    EXPECT_EQ(ScaleTPicture(p.get(), 0.0, 1.0, 1), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_VALUE_OUT_OF_RANGE);
}

// A window y0, x0, y1, x1 scaled to R x C target pixels from column a.
struct Window {
    double y0, x0, y1, x1;
    int32_t R, C, a;
};

// The target rows of a window, pixel by pixel from position 0; `words`:
// as delivered in words (cut to a .. a + C - 1), else as slines.
std::vector<std::vector<uint8_t>> windowModel(const BitModel& m, const Window& w, bool words,
                                              Dropped* dropped = nullptr)
{
    const double hx = (w.x1 - w.x0) / w.C, hy = (w.y1 - w.y0) / w.R, A = 1 / hx;
    const auto first = uint32_t(w.x0);
    const uint32_t last = uint32_t(w.x1) - (w.x1 == std::floor(w.x1) ? 1 : 0);
    const uint32_t H = m.rows, W = m.columns;
    const ByteRule rule(W, hx > 1 ? uint32_t((W - 1) / hx) : 0, hx > 1 ? last - first + 1 : 0);
    const uint32_t lastEnlarged = std::min(uint32_t(std::ceil(w.y1)) - 1, H - 1);
    const double y1r = uint32_t(w.y1) >= H ? double(H - 1) : w.y1;
    const size_t width = size_t(w.a + w.C) + (last - first + 1) + 64;
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t i = 0; i < w.R; ++i) {
        uint32_t ya, yb;
        if (hy < 1) {
            ya = yb = uint32_t(w.y0 + i * hy);
            if (ya > lastEnlarged)
                break;
        } else if (hy == 1) {
            ya = yb = uint32_t(w.y0) + uint32_t(i);
            if (ya > lastEnlarged)
                break;
        } else {
            const double p = w.y0 + i * hy;
            if (p > y1r)
                break;
            ya = uint32_t(p);
            yb = std::min(uint32_t(p + hy), H - 1);
        }
        std::vector<uint8_t> row(width, 0);
        for (uint32_t x = first; x <= last; ++x) {
            bool black = false;
            for (uint32_t y = ya; y <= yb; ++y)
                black |= m.at(x, y) != 0;
            if (!black)
                continue;
            if (hx < 1) {
                // One row is placed from x0, combined rows from column first.
                const double offset = ya == yb ? w.x0 * A - w.a : -w.a;
                const double v = ya == yb ? double(x) : double(x - first);
                const double s = v * A - offset, e = (v + 1) * A - offset;
                if (e <= 0)
                    continue;
                const int64_t b = s <= 0 ? 0 : int64_t(s + 0.5);
                const int64_t c = std::min<int64_t>(int64_t(e + 0.5), w.a + w.C);
                for (int64_t t = b; t < c; ++t)
                    row[size_t(t)] = 1;
            } else if (hx == 1) {
                row[x - first + w.a] = 1;
            } else {
                row[size_t(keptColumn(rule, x - first, w.C - 1, dropped) + w.a)] = 1;
            }
        }
        if (words)
            for (size_t t = 0; t < row.size(); ++t)
                if (int64_t(t) < w.a || int64_t(t) >= w.a + w.C)
                    row[t] = 0;
        rows.push_back(row);
    }
    return rows;
}

// A row sink that keeps what the window scaler hands out.
struct Collected {
    std::vector<std::vector<uint32_t>> words;
    std::vector<std::vector<int32_t>> runs;
    std::vector<uint32_t> wordBuffer = std::vector<uint32_t>(64);
    std::vector<int32_t> slineBuffer = std::vector<int32_t>(4096);
    int stopAfter = 1 << 30;

    // Row i as the model's pixels, from the words or the runs handed out.
    std::vector<uint8_t> Row(size_t i, bool fromWords, size_t width) const
    {
        std::vector<uint8_t> row(width, 0);
        if (fromWords) {
            for (size_t t = 0; t < 32 * words[i].size(); ++t)
                row[t] = (words[i][t / 32] & modelBit(t % 32)) != 0;
        } else {
            for (size_t k = 0; runs[i][k] != -1; k += 2)
                for (int32_t t = runs[i][k]; t < runs[i][k + 1]; ++t)
                    row.at(size_t(t)) = 1;
        }
        return row;
    }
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
    PictureHandle p(pictureFromModel(m));
    Collected c;
    ASSERT_EQ(ScaleTPictureWindow(p.get(), &c, nullptr, nullptr, c.wordBuffer.data(), collectWords,
                                  0, 0, 50, 77, 0, 0, 50, 77),
              1);
    ASSERT_EQ(c.words.size(), 50u);
    for (uint32_t y = 0; y < 50; ++y) {
        ASSERT_EQ(c.words[y].size(), 3u);
        for (uint32_t x = 0; x < 96; ++x)
            ASSERT_EQ(bool(c.words[y][x / 32] & modelBit(x % 32)), x < 77 && m.at(x, y))
                << x << "," << y;
    }
    // The same as runs, moved to target column 5.
    Collected s;
    ASSERT_EQ(ScaleTPictureWindow(p.get(), &s, s.slineBuffer.data(), collectRuns, nullptr, nullptr,
                                  0, 5, 50, 77, 0, 0, 50, 77),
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
    EXPECT_EQ(ScaleTPictureWindow(p.get(), &stop, nullptr, nullptr, stop.wordBuffer.data(),
                                  collectWords, 0, 0, 50, 77, 0, 0, 50, 77),
              0);
    EXPECT_EQ(stop.words.size(), 3u);
    rastClearLastError();
    EXPECT_EQ(ScaleTPictureWindow(p.get(), &stop, nullptr, nullptr, stop.wordBuffer.data(),
                                  collectWords, 0, 32, 50, 77, 0, 0, 50, 77),
              0);
    EXPECT_EQ(rastGetLastError(), RAST_NOT_AVAILABLE);
}

// A reduced window, words from column 3.
TEST_F(Scale, WindowReductionAndEnlargement)
{
    std::mt19937 rng(23);
    const BitModel m = randomModel(120, 200, rng);
    PictureHandle p(pictureFromModel(m));
    const Window w{10, 37, 110, 187, 30, 45, 3}; // 100 x 150 source pixels
    Collected c;
    ASSERT_EQ(ScaleTPictureWindow(p.get(), &c, nullptr, nullptr, c.wordBuffer.data(), collectWords,
                                  0, w.a, w.R, w.C, w.y0, w.x0, w.y1, w.x1),
              1);
    const auto want = windowModel(m, w, true);
    ASSERT_EQ(c.words.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        for (int32_t t = 0; t < 64; ++t)
            ASSERT_EQ(bool(c.words[i][t / 32] & modelBit(t % 32)), bool(want[i][size_t(t)]))
                << i << " " << t;
    // Twice the size: each pixel becomes a 2 x 2 block.
    Collected e;
    ASSERT_EQ(ScaleTPictureWindow(p.get(), &e, e.slineBuffer.data(), collectRuns, nullptr, nullptr,
                                  0, 0, 240, 400, 0, 0, 120, 200),
              1);
    ASSERT_EQ(e.runs.size(), 240u);
    for (uint32_t i = 0; i < 240; ++i) {
        std::vector<int32_t> doubled = modelRuns(m, i / 2, 0, 199);
        for (size_t k = 0; k + 2 < doubled.size(); ++k)
            doubled[k] *= 2;
        ASSERT_EQ(e.runs[i], doubled) << i;
    }
}

// A window of columns 10 .. 99 reduced to 10 pixels (step 9, g = 0.92):
// the byte rule puts window pixels 0 to 7 before the row and 88 and 89 on
// pixel 10, past it; they are kept on the first and the last pixel.
TEST_F(Scale, WindowKeepsPixelsAtItsEdges)
{
    const std::pair<uint32_t, int32_t> cases[] = {{10, 0}, {17, 0}, {18, 0}, {26, 1},
                                                  {50, 4}, {98, 9}, {99, 9}};
    for (const auto& [x, t] : cases)
        for (bool words : {true, false}) {
            BitModel m(1, 200);
            m.at(x, 0) = 1;
            PictureHandle p(pictureFromModel(m));
            Collected c;
            const int ok =
                words ? ScaleTPictureWindow(p.get(), &c, nullptr, nullptr, c.wordBuffer.data(),
                                            collectWords, 0, 5, 1, 10, 0, 10, 1, 100)
                      : ScaleTPictureWindow(p.get(), &c, c.slineBuffer.data(), collectRuns, nullptr,
                                            nullptr, 0, 5, 1, 10, 0, 10, 1, 100);
            ASSERT_EQ(ok, 1);
            if (words) {
                ASSERT_EQ(c.words.size(), 1u);
                for (int32_t k = 0; k < 32; ++k)
                    EXPECT_EQ(bool(c.words[0][0] & modelBit(uint32_t(k))), k == 5 + t)
                        << x << " " << k;
            } else {
                ASSERT_EQ(c.runs.size(), 1u);
                EXPECT_EQ(c.runs[0], (std::vector<int32_t>{5 + t, 6 + t, -1, -1})) << x;
            }
        }
}

// Windows of every kind (reducing, equal, enlarging, each way; whole and
// fractional edges; start columns 0 to 31), delivered as words and as
// slines, against the model.
TEST_F(Scale, WindowMatchesModel)
{
    std::mt19937 rng(37);
    BitModel m = randomModel(120, 200, rng);
    for (uint8_t& px : m.px) // speckle, so that every window has edges to place
        px |= rng() % 25 == 0;
    PictureHandle p(pictureFromModel(m));
    const Window windows[] = {
        {10, 37, 110, 187, 30, 45, 3},   {10.5, 37.25, 110, 187, 30, 45, 3},
        {0, 0, 120, 187, 40, 45, 0},     {0, 3.5, 120, 199.9, 11, 33, 31},
        {0, 10, 120, 100, 12, 10, 5},    {5, 3.5, 25, 199.9, 50, 33, 0},
        {0, 20.4, 120, 50.2, 40, 70, 7}, {0, 20, 120, 50, 40, 70, 7},
        {0, 0, 120, 200, 240, 400, 0},   {3.3, 5.7, 40.1, 60.9, 90, 130, 31},
        {0, 5, 120, 105, 50, 100, 2},    {0, 5.5, 60, 105.5, 60, 100, 9},
        {7, 5, 67, 105, 60, 100, 0},     {0, 0, 120, 200, 12, 7, 0},
        {0, 0, 120, 200, 1, 1, 0},       {119, 199, 120, 200, 3, 5, 1},
        {40.2, 10, 60, 100, 30, 10, 5},  {0, 0, 30, 200, 40, 7, 0},
    };
    Dropped dropped;
    for (const Window& w : windows)
        for (bool words : {true, false}) {
            Collected c;
            const int ok =
                words ? ScaleTPictureWindow(p.get(), &c, nullptr, nullptr, c.wordBuffer.data(),
                                            collectWords, 0, w.a, w.R, w.C, w.y0, w.x0, w.y1, w.x1)
                      : ScaleTPictureWindow(p.get(), &c, c.slineBuffer.data(), collectRuns, nullptr,
                                            nullptr, 0, w.a, w.R, w.C, w.y0, w.x0, w.y1, w.x1);
            ASSERT_EQ(ok, 1);
            const auto want = windowModel(m, w, words, &dropped);
            const size_t got = words ? c.words.size() : c.runs.size();
            ASSERT_EQ(got, want.size()) << w.x0 << " " << w.x1 << " " << words;
            for (size_t i = 0; i < want.size(); ++i) {
                if (words)
                    ASSERT_EQ(c.words[i].size(), BitmapStringWords(uint32_t(w.a + w.C)));
                ASSERT_EQ(c.Row(i, words, want[i].size()), want[i])
                    << "window " << w.y0 << "," << w.x0 << " " << w.y1 << "," << w.x1 << " " << w.R
                    << "x" << w.C << " from " << w.a << (words ? " words" : " slines") << ", row "
                    << i;
            }
        }
    // Pixels the byte rule puts past the window's last column were kept.
    EXPECT_GT(dropped.after, 0u);
    EXPECT_GT(dropped.before, 0u);
}

// Content made of whole tiles, so that the tile by tile paths meet every
// kind of entry: each 64 x 64 block is white, black or mixed, and each tile
// of a mixed block white, black or random.
BitModel tileBlockModel(uint32_t rows, uint32_t columns, std::mt19937& rng)
{
    BitModel m(rows, columns);
    const BitModel speckle = randomModel(rows, columns, rng);
    std::vector<uint32_t> blockKind((rows + 63) / 64 * ((columns + 63) / 64));
    for (uint32_t& k : blockKind)
        k = rng() % 3;
    std::vector<uint32_t> tileKind((rows + 31) / 32 * ((columns + 31) / 32));
    for (uint32_t& k : tileKind)
        k = rng() % 3;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < columns; ++x) {
            uint32_t kind = blockKind[y / 64 * ((columns + 63) / 64) + x / 64];
            if (kind == 2)
                kind = tileKind[y / 32 * ((columns + 31) / 32) + x / 32];
            m.at(x, y) = kind == 1 || (kind == 2 && speckle.at(x, y));
        }
    return m;
}

// The picture of `m`, protected, whose entries carry every kind of undo
// mark: two recorded boolean steps start from a copy with some tiles
// blackened and others whitened and bring back m's content.
PictureHandle protectedPicture(const BitModel& m)
{
    BitModel a = m, b = m;
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) {
            const uint32_t cls = (y / 32 + x / 32) % 3;
            if (cls == 0)
                a.at(x, y) = 1;
            else if (cls == 1)
                a.at(x, y) = 0, b.at(x, y) = 1;
        }
    PictureHandle p(pictureFromModel(a));
    const PictureHandle andWith(pictureFromModel(b));
    const PictureHandle orWith(pictureFromModel(m));
    EXPECT_EQ(UndoProtectTPicture(p.get()), 1);
    EXPECT_EQ(TPictureAndTPicture(p.get(), andWith.get(), 0), 1);
    EXPECT_EQ(TPictureOrTPicture(p.get(), orWith.get(), 0), 1);
    return p;
}

// Tiles whose words are all white, or all black away from the edge: a new
// picture keeps those as uniform entries.
uint32_t uniformTiles(const TPicture* p)
{
    uint32_t n = 0;
    for (uint32_t r = 0; r < p->tileRows; ++r)
        for (uint32_t c = 0; c < p->tileColumns; ++c) {
            const uint64_t e = p->rowTable[r][c];
            if (!TileEntryTile(e))
                continue;
            uint32_t any = 0, all = 0xFFFFFFFFu;
            for (int k = 0; k < 32; ++k) {
                any |= TileEntryPointer(e)[k];
                all &= TileEntryPointer(e)[k];
            }
            n += any == 0 || (all == 0xFFFFFFFFu && !TPictureEntryIsEdge(p, r, c));
        }
    return n;
}

// Reduction and replication by 2 both ways, which go tile by tile, on sizes
// of whole tiles and tile pairs and of odd rows and columns (edge tiles,
// a tile row without the one below), wide and tall pictures, with plain
// and with undo-protected sources.
TEST_F(Scale, TwoTimesBothWaysMatchesModel)
{
    std::mt19937 rng(53);
    const std::pair<uint32_t, uint32_t> sizes[] = {
        {1, 1},    {2, 64},    {31, 33},  {32, 32},   {64, 64},   {65, 63},  {96, 128},
        {100, 70}, {127, 161}, {160, 98}, {33, 1100}, {1100, 33}, {200, 300}};
    for (const auto& [rows, columns] : sizes)
        for (bool undo : {false, true}) {
            const BitModel m = tileBlockModel(rows, columns, rng);
            const PictureHandle p(undo ? protectedPicture(m) : PictureHandle(pictureFromModel(m)));
            ASSERT_EQ(modelFromPicture(p.get()), m);
            const int32_t undoCount = p->undoCount;
            for (double f : {0.5, 2.0}) {
                const PictureHandle q(ScaleTPicture(p.get(), f, f, 1));
                ASSERT_NE(q, nullptr);
                EXPECT_EQ(modelFromPicture(q.get()), scaledModel(m, f, f))
                    << f << " " << rows << "x" << columns;
                EXPECT_EQ(blackOutsidePixels(q.get()), 0u);
                EXPECT_EQ(uniformTiles(q.get()), 0u);
                EXPECT_EQ(q->undoArray, nullptr);
            }
            EXPECT_EQ(modelFromPicture(p.get()), m);
            EXPECT_EQ(p->undoCount, undoCount);
        }
}

// The protected fixture holds entries saved white, saved black and saved
// tiles, which the paths above must read as their colours.
TEST_F(Scale, ProtectedFixtureCarriesEveryMark)
{
    std::mt19937 rng(59);
    const BitModel m = tileBlockModel(200, 300, rng);
    const PictureHandle p = protectedPicture(m);
    uint32_t white = 0, black = 0, tile = 0;
    for (uint32_t i = 0; i < p->tileCount; ++i) {
        const uint64_t e = TPictureDirectory(p.get())[i];
        white += e == (TILE_ENTRY_WHITE | TILE_ENTRY_SAVED);
        black += e == (TILE_ENTRY_BLACK | TILE_ENTRY_SAVED);
        tile += TileEntryTile(e) && (e & TILE_ENTRY_SAVED);
    }
    EXPECT_GT(white, 0u);
    EXPECT_GT(black, 0u);
    EXPECT_GT(tile, 0u);
}

// Running out of memory at any allocation of the tile by tile paths gives
// no picture and leaves the source, protected or not, as it was.
TEST_F(Scale, TwoTimesBothWaysFailureKeepsSource)
{
    std::mt19937 rng(61);
    BitModel m = tileBlockModel(300, 400, rng);
    for (uint32_t y = 0; y < m.rows; ++y) // mixed tiles on the left: many tiles to make
        for (uint32_t x = 0; x < 200; ++x)
            m.at(x, y) |= rng() % 25 == 0;
    for (bool undo : {false, true})
        for (int keep : {0, 1})
            for (double f : {0.5, 2.0}) {
                long n = 1;
                size_t resultBlocks = 0;
                int whileBuilding = 0; // failures reported as 19
                for (;; ++n) {
                    PictureHandle p(undo ? protectedPicture(m)
                                         : PictureHandle(pictureFromModel(m)));
                    const int32_t undoCount = p->undoCount;
                    rastClearLastError();
                    heapFailNthAllocation(n);
                    TPicture* q = ScaleTPicture(p.get(), f, f, keep);
                    heapFailNthAllocation(0);
                    // Kept, the source stays p's and q is new; not kept, q is the picture now.
                    const PictureHandle scaled(keep ? q : nullptr);
                    if (!keep)
                        replacedBy(p, q);
                    if (q) {
                        EXPECT_EQ(modelFromPicture(q), scaledModel(m, f, f));
                        resultBlocks = heapBlockCount(TPictureHeap(q));
                        break;
                    }
                    // 1 when the new picture cannot be had; with keep = 0 a
                    // failure while its tiles are made is 19.
                    const int32_t error = rastGetLastError();
                    EXPECT_TRUE(error == RAST_OUT_OF_MEMORY ||
                                (!keep && error == RAST_COMPOUND_FAILED))
                        << n;
                    whileBuilding += error == RAST_COMPOUND_FAILED;
                    EXPECT_EQ(modelFromPicture(p.get()), m) << n;
                    EXPECT_EQ(p->undoCount, undoCount);
                    ASSERT_LT(n, 1000);
                }
                // Every allocation of the result's heap (header, directory,
                // then blocks of tiles: one for the reduction, several for
                // the replication) was once the failing one.
                EXPECT_GT(resultBlocks, f < 1 ? 2u : 4u) << f;
                EXPECT_GT(size_t(n), resultBlocks) << f;
                EXPECT_TRUE(keep || whileBuilding > 0) << f;
            }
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
    PictureHandle p(pictureFromModel(m));
    gSegments.clear();
    ASSERT_EQ(DisplayTPictureAsLines(p.get(), segment, 40, 0, 2, 20, 0, 0, 2, 20), 1);
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> want = {{3, 6, 40}, {19, 19, 41}};
    EXPECT_EQ(gSegments, want);
    EXPECT_EQ(BitmapStringWords(0), 0u);
    EXPECT_EQ(BitmapStringWords(1), 1u);
    EXPECT_EQ(BitmapStringWords(32), 1u);
    EXPECT_EQ(BitmapStringWords(33), 2u);
}

// One-pixel lines through the line display at scales that put the byte
// and row boundaries at awkward places, on odd widths, against the plain
// mapping: source column x belongs on target column floor(x C / W), row y
// on the target rows whose source rows include it. The display ORs every
// source pixel into a target pixel within one column of that, so a line
// stays one unbroken stroke: a horizontal line one run from its first
// column's target to its last's on each row it shows on, a vertical line
// one column on every row from its first to its last, a rising line ink
// in every column and every row between its ends.
TEST_F(Scale, LineDisplayKeepsThinLinesWhole)
{
    enum Kind { Across, Down, Rising };
    const double scales[] = {0.61, 0.5, 0.33, 0.125, 0.99, 0.2939};
    const uint32_t widths[] = {2339, 1001, 777};
    const uint32_t H = 301;
    for (const uint32_t W : widths)
        for (const double scale : scales)
            for (const Kind kind : {Across, Down, Rising}) {
                BitModel m(H, W);
                // Ends away from the edges, where pixels are moved onto the
                // first or last target column.
                const uint32_t a = 13, b = W - 17, c = 9, d = H - 11;
                if (kind == Across)
                    for (uint32_t x = a; x <= b; ++x)
                        m.at(x, 150) = 1;
                else if (kind == Down)
                    for (uint32_t y = c; y <= d; ++y)
                        m.at(W / 2 + 3, y) = 1;
                else
                    for (uint32_t x = a; x <= b; ++x)
                        m.at(x, c + (x - a) * (d - c) / (b - a)) = 1;
                const auto C = int32_t(W * scale), R = int32_t(H * scale);
                PictureHandle p(pictureFromModel(m));
                gSegments.clear();
                ASSERT_EQ(DisplayTPictureAsLines(p.get(), segment, 0, 0, R, C, 0, 0, H, W), 1);
                std::vector<std::vector<uint8_t>> shown(
                    static_cast<size_t>(R), std::vector<uint8_t>(static_cast<size_t>(C)));
                for (const auto& [s, e, row] : gSegments) {
                    ASSERT_TRUE(row >= 0 && row < R && s >= 0 && s <= e && e < C);
                    for (int32_t t = s; t <= e; ++t)
                        shown[size_t(row)][size_t(t)] = 1;
                }
                const double hy = double(H) / R;
                const auto column = [&](uint32_t x) { return int32_t(uint64_t(x) * C / W); };
                const auto holds = [&](int32_t i, uint32_t y) {
                    return uint32_t(i * hy) <= y && y <= uint32_t(i * hy + hy);
                };
                const std::string where = "width " + std::to_string(W) + " at " +
                                          std::to_string(scale) + ", line " +
                                          std::to_string(int(kind));
                std::vector<uint8_t> inkedColumns(static_cast<size_t>(C)),
                    inkedRows(static_cast<size_t>(R));
                for (int32_t i = 0; i < R; ++i)
                    for (int32_t t = 0; t < C; ++t)
                        if (shown[size_t(i)][size_t(t)])
                            inkedColumns[size_t(t)] = inkedRows[size_t(i)] = 1;
                const auto span = [](const std::vector<uint8_t>& v) {
                    const auto first = std::find(v.begin(), v.end(), 1);
                    const auto last = std::find(v.rbegin(), v.rend(), 1);
                    return std::pair{int32_t(first - v.begin()), int32_t(v.rend() - last) - 1};
                };
                const auto whole = [](const std::vector<uint8_t>& v, int32_t from, int32_t to) {
                    return std::all_of(v.begin() + from, v.begin() + to + 1,
                                       [](uint8_t b) { return b != 0; });
                };
                const auto [firstColumn, lastColumn] = span(inkedColumns);
                const auto [firstRow, lastRow] = span(inkedRows);
                ASSERT_LE(firstColumn, lastColumn) << where;
                if (kind == Across) {
                    EXPECT_NEAR(firstColumn, column(a), 1) << where;
                    EXPECT_NEAR(lastColumn, column(b), 1) << where;
                    for (int32_t i = 0; i < R; ++i) {
                        const std::vector<uint8_t>& row = shown[size_t(i)];
                        if (!holds(i, 150)) {
                            EXPECT_EQ(std::count(row.begin(), row.end(), 1), 0) << where;
                            continue;
                        }
                        EXPECT_EQ(span(row), std::pair(firstColumn, lastColumn)) << where;
                        EXPECT_TRUE(whole(row, firstColumn, lastColumn)) << where << ", row " << i;
                    }
                } else if (kind == Down) {
                    EXPECT_EQ(firstColumn, lastColumn) << where;
                    EXPECT_NEAR(firstColumn, column(W / 2 + 3), 1) << where;
                    EXPECT_TRUE(holds(firstRow, c) && holds(lastRow, d)) << where;
                    EXPECT_TRUE(whole(inkedRows, firstRow, lastRow)) << where;
                } else {
                    EXPECT_NEAR(firstColumn, column(a), 1) << where;
                    EXPECT_NEAR(lastColumn, column(b), 1) << where;
                    EXPECT_TRUE(holds(firstRow, c) && holds(lastRow, d)) << where;
                    EXPECT_TRUE(whole(inkedColumns, firstColumn, lastColumn)) << where;
                    EXPECT_TRUE(whole(inkedRows, firstRow, lastRow)) << where;
                }
            }
}

// Rows a display's caller draws itself: every third, and a stretch.
bool passedOver(int32_t row)
{
    return row % 3 == 1 || (row > 4 && row < 9);
}

bool keepRow(void*, int32_t row, uint32_t, uint32_t)
{
    return !passedOver(row);
}

// Windows reduced both ways by factors whose groups of rows straddle tile
// rows (a little over one row a group up to several tile rows a group),
// on white, black and random pictures, one of them a width that is no
// multiple of 32, against the model: as words, as slines, and through the
// line display with a filter that passes rows over, the rows it keeps
// still those of the model.
TEST_F(Scale, ReducedWindowsMatchModelOnWholePictures)
{
    std::mt19937 rng(53);
    struct Picture {
        const char* name;
        BitModel m;
    };
    std::vector<Picture> pictures;
    pictures.push_back({"white", BitModel(300, 640)});
    pictures.push_back({"black", BitModel(300, 640)});
    std::fill(pictures.back().m.px.begin(), pictures.back().m.px.end(), uint8_t(1));
    BitModel random = randomModel(300, 1001, rng);
    for (uint8_t& px : random.px)
        px |= rng() % 30 == 0;
    pictures.push_back({"random", random});
    for (const Picture& pic : pictures) {
        const BitModel& m = pic.m;
        PictureHandle p(pictureFromModel(m));
        ASSERT_NE(p.get(), nullptr);
        const auto H = double(m.rows), W = double(m.columns);
        const Window windows[] = {
            {0, 0, H, W, 219, 100, 0},                 // 1.37 rows a group
            {0, 0, H, W, 54, 101, 3},                  // 5.6
            {0, 0, H, W, 17, 37, 0},                   // 17.6
            {13.5, 3.25, H - 0.3, W - 2.5, 9, 50, 31}, // 31.8, from a fractional row
            {0, 0, H, W, 9, 60, 0},                    // 33.3
            {40, 64, H, W - 33, 3, 20, 7},             // 86.7
            {0, 0, H, W, 1, 9, 0},                     // the whole picture in one row
        };
        for (const Window& w : windows) {
            const std::string where = std::string(pic.name) + " window " + std::to_string(w.y0) +
                                      "," + std::to_string(w.x0) + " " + std::to_string(w.R) + "x" +
                                      std::to_string(w.C);
            for (bool words : {true, false}) {
                Collected c;
                const int ok = words ? ScaleTPictureWindow(p.get(), &c, nullptr, nullptr,
                                                           c.wordBuffer.data(), collectWords, 0,
                                                           w.a, w.R, w.C, w.y0, w.x0, w.y1, w.x1)
                                     : ScaleTPictureWindow(p.get(), &c, c.slineBuffer.data(),
                                                           collectRuns, nullptr, nullptr, 0, w.a,
                                                           w.R, w.C, w.y0, w.x0, w.y1, w.x1);
                ASSERT_EQ(ok, 1) << where;
                const auto want = windowModel(m, w, words);
                ASSERT_EQ(words ? c.words.size() : c.runs.size(), want.size()) << where;
                for (size_t i = 0; i < want.size(); ++i) {
                    ASSERT_EQ(c.Row(i, words, want[i].size()), want[i])
                        << where << (words ? " words" : " slines") << ", row " << i;
                }
            }
            gSegments.clear();
            ASSERT_EQ(DisplayTPictureAsLines(p.get(), segment, 0, w.a, w.R, w.C, w.y0, w.x0, w.y1,
                                             w.x1, keepRow),
                      1)
                << where;
            const auto want = windowModel(m, w, false);
            std::vector<std::vector<uint8_t>> shown(want.size());
            for (size_t i = 0; i < want.size(); ++i)
                shown[i].assign(want[i].size(), 0);
            for (const auto& [b, e, row] : gSegments) {
                ASSERT_TRUE(row >= 0 && size_t(row) < want.size() && !passedOver(row)) << where;
                for (int32_t t = b; t <= e; ++t)
                    shown[size_t(row)].at(size_t(t)) = 1;
            }
            for (size_t i = 0; i < want.size(); ++i)
                if (!passedOver(int32_t(i)))
                    ASSERT_EQ(shown[i], want[i]) << where << " filtered, row " << i;
        }
    }
}

} // namespace
