// The drawing-mode vectorizer on hand-made analysed objects: chains given as
// direction codes between real tracer nodes, against records, junctions and
// fills worked out by hand.

#include "cr2vlib/vr_vectorize.h"
#include "cr2vlib/vr_vectorize_work.h"
#include "vr_chain_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

struct VrVectorizeTest : VrChainTest {
    V_record* run() { return vrCadVectorizer(object, param); }
};

TEST_F(VrVectorizeTest, PartitionSplitsAtTheFarthestVertex)
{
    struct Case {
        std::vector<int32_t> x, y;
        int32_t tolerance;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {{0, 10, 20}, {0, 1, 0}, 2, {0, 2}},                 // within the tolerance
        {{0, 10, 20}, {0, 0, 10}, 2, {0, 1, 2}},             // a corner
        {{0, 5, 10, 15, 20}, {0, 3, 0, 3, 0}, 2, {0, 3, 4}}, // 30 / 15.3 truncates to 1
        {{0, 5, 10, 15, 20}, {0, 3, 0, 3, 0}, 4, {0, 4}},
        {{0, 10, 20, 10}, {0, 0, 10, 10}, 1, {0, 1, 2, 3}}, // ties go to the later vertex
        {{7}, {7}, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> out(c.x.size() + 2, 99);
        const int32_t m =
            PRTITION(out.data(), c.x.data(), c.y.data(), int32_t(c.x.size()), c.tolerance);
        std::vector<int32_t> got(out.begin(), out.begin() + m);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(out[size_t(m)], -1);
    }
}

// A smoothing of 0 or below from the settings would never end a range.
TEST_F(VrVectorizeTest, PartitionToleranceBelowOneActsAsOne)
{
    const std::vector<int32_t> x{0, 4, 8, 12, 16, 20, 24}, y{0, 1, 0, 1, 0, 1, 0};
    std::vector<int32_t> one(x.size() + 2), out(x.size() + 2);
    const int32_t m1 = PRTITION(one.data(), x.data(), y.data(), int32_t(x.size()), 1);
    for (int32_t tolerance : {0, -1, -32768}) {
        const int32_t m = PRTITION(out.data(), x.data(), y.data(), int32_t(x.size()), tolerance);
        ASSERT_EQ(m, m1) << tolerance;
        EXPECT_EQ(out, one) << tolerance;
    }
}

TEST_F(VrVectorizeTest, StraightChainIsOneLineBetweenTwoBlobs)
{
    VrTraceNode* a = node(10, 20, 20);
    VrTraceNode* b = node(30, 20, 20);
    chain(VR_CHAIN_THIN_FIRST, a, b, repeat(20, 0, 20));
    V_record* out = run();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->object.maxX, 200);
    const auto lines = list(out, V_LINE);
    ASSERT_EQ(lines.size(), 1u);
    V_record* line = lines[0];
    EXPECT_EQ(line->link.startX, 10);
    EXPECT_EQ(line->link.startY, 20);
    EXPECT_EQ(line->link.endX, 30);
    EXPECT_EQ(line->link.endY, 20);
    EXPECT_EQ(line->width, 20);
    EXPECT_EQ(line->weight, 21);
    EXPECT_EQ(line->link.centreX, 20);
    EXPECT_EQ(line->link.centreY, 20);
    EXPECT_EQ(std::abs(line->link.dirX), 32767);
    EXPECT_EQ(line->link.dirY, 0);
    ASSERT_NE(line->link.regres, nullptr);
    EXPECT_EQ(line->link.regres->count, 21);
    EXPECT_EQ(count(out, V_BLOB), 2);
    EXPECT_EQ(count(out, V_NODE), 0);
    expectTopologyBothWays(out);
}

TEST_F(VrVectorizeTest, CornerGivesTwoLinesAndANode)
{
    VrTraceNode* a = node(10, 10, 20);
    VrTraceNode* b = node(40, 40, 20);
    chain(VR_CHAIN_THIN_FIRST, a, b, repeat(30, 0, 20) + repeat(30, 2, 20));
    V_record* out = run();
    const auto lines = list(out, V_LINE);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->link.endX, 40);
    EXPECT_EQ(lines[0]->link.endY, 10);
    const auto nodes = list(out, V_NODE);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->node.centreX, 40);
    EXPECT_EQ(nodes[0]->node.centreY, 10);
    EXPECT_EQ(nodes[0]->node.firstLink, lines[0]);
    EXPECT_EQ(nodes[0]->node.secondLink, lines[1]);
    EXPECT_EQ(nodes[0]->weight, 2);
    EXPECT_EQ(lines[1]->link.startJunction, nodes[0]);
    expectTopologyBothWays(out);
}

TEST_F(VrVectorizeTest, ClosedLoopOnOneNodeIsACircle)
{
    std::vector<std::pair<int32_t, int32_t>> pixels;
    const Steps steps = circleSteps(30, &pixels);
    VrTraceNode* a = node(100 + 30, 100, 20);
    chain(VR_CHAIN_THIN_FIRST, a, a, steps);
    V_record* out = run();
    const auto circles = list(out, V_CIRCLE);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(count(out, V_LINE) + count(out, V_ARC) + count(out, V_FLAT_ARC), 0);
    EXPECT_NEAR(circles[0]->link.centreX, 100, 1);
    EXPECT_NEAR(circles[0]->link.centreY, 100, 1);
    EXPECT_NEAR(circles[0]->link.radius, 30, 1);
    EXPECT_EQ(circles[0]->link.startJunction, circles[0]->link.endJunction);
    expectTopologyBothWays(out);
}

TEST_F(VrVectorizeTest, SmallObjectNeverGivesArcs)
{
    object->xmax = object->ymax = 3;
    VrTraceNode* a = node(0, 1, 10);
    VrTraceNode* b = node(3, 2, 10);
    chain(VR_CHAIN_THIN_FIRST, a, b, Steps{{0, 10}, {1, 10}, {0, 10}});
    V_record* out = run();
    EXPECT_EQ(count(out, V_ARC) + count(out, V_FLAT_ARC) + count(out, V_CIRCLE), 0);
    EXPECT_GE(count(out, V_LINE), 1);
    expectTopologyBothWays(out);
}

// More than 998 direction changes: two pieces joined by a node; the first
// carries its own mean width, the last the mean over the whole thin part.
TEST_F(VrVectorizeTest, LongChainIsCutIntoPiecesWithSharedMeanWidth)
{
    Steps steps;
    for (int32_t i = 0; i < 1200; ++i)
        steps.push_back({int16_t(i % 2), int16_t(i < 998 ? 10 : 40)});
    VrTraceNode* a = node(0, 0, 10);
    int32_t x = 0, y = 0;
    for (auto [code, width] : steps) {
        (void)width;
        x += 1;
        y += code;
    }
    VrTraceNode* b = node(x, y, 40);
    chain(VR_CHAIN_THIN_FIRST, a, b, steps);
    V_record* out = run();
    const auto lines = list(out, V_LINE);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->width, (10 + 998 * 10) / 999);
    EXPECT_EQ(lines[1]->width, (10 + 998 * 10 + 202 * 40) / 1201);
    const auto nodes = list(out, V_NODE);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(lines[0]->link.endJunction, nodes[0]);
    EXPECT_EQ(lines[1]->link.startJunction, nodes[0]);
    EXPECT_EQ(lines[1]->link.endX, x);
    expectTopologyBothWays(out);
}

TEST_F(VrVectorizeTest, IsolatedDotGetsAFillDiscFromRadiusTwo)
{
    struct Case {
        int16_t width;
        int radius; // 0: no fill
    };
    for (const Case c : {Case{25, 3}, Case{14, 0}}) {
        object = static_cast<VrAnalysedObject*>(OGMMPoolCalloc(1, sizeof(VrAnalysedObject)));
        node(50, 60, c.width);
        V_record* out = run();
        const auto blobs = list(out, V_BLOB);
        ASSERT_EQ(blobs.size(), 1u);
        if (c.radius == 0) {
            EXPECT_EQ(blobs[0]->blob.fillList, nullptr);
            continue;
        }
        ASSERT_NE(blobs[0]->blob.fillList, nullptr);
        EXPECT_EQ(blobs[0]->blob.fillList->kind, V_FILL_DISC);
        const uint16_t* v = V_Fill_values(blobs[0]->blob.fillList);
        EXPECT_EQ(v[0], 50);
        EXPECT_EQ(v[1], 60);
        EXPECT_EQ(v[2], c.radius);
    }
}

// A line of width 20 ends in a thick area: fill only when the area's widest
// sample exceeds the line's width by more than 10.
TEST_F(VrVectorizeTest, BlobFillNeedsMoreThanTenAboveTheLink)
{
    for (int16_t widest : {int16_t(30), int16_t(31)}) {
        object = static_cast<VrAnalysedObject*>(OGMMPoolCalloc(1, sizeof(VrAnalysedObject)));
        object->xmax = object->ymax = 200;
        VrTraceNode* a = node(10, 50, 20);
        VrTraceNode* b = node(40, 50, 20);
        VrTraceNode* c = node(50, 50, widest);
        chain(VR_CHAIN_THIN_FIRST, a, b, repeat(30, 0, 20));
        chain(VR_CHAIN_THICK, b, c, repeat(9, 0, 25) + Steps{{0, widest}});
        V_record* out = run();
        const auto lines = list(out, V_LINE);
        ASSERT_EQ(lines.size(), 1u);
        V_record* thick = lines[0]->link.endJunction;
        ASSERT_EQ(V_Get_type(thick), V_BLOB);
        EXPECT_EQ(thick->blob.chainCount, 1);
        EXPECT_EQ(thick->blob.linkCount, 1);
        EXPECT_EQ(thick->width, widest);
        EXPECT_EQ(thick->blob.centreX, 50);
        EXPECT_EQ(thick->blob.centreY, 50);
        if (widest == 30) {
            EXPECT_EQ(thick->blob.fillList, nullptr);
        } else {
            ASSERT_NE(thick->blob.fillList, nullptr);
            EXPECT_GT(thick->weight, 0);
        }
        EXPECT_EQ(count(out, V_BLOB), 2);
        expectTopologyBothWays(out);
    }
}

// A break mark switches to a thick part and back: line, blob, line.
TEST_F(VrVectorizeTest, BreakMarksMakeAThickPartBetweenTwoLines)
{
    VrTraceNode* a = node(10, 50, 10);
    VrTraceNode* b = node(80, 50, 10);
    Steps steps = repeat(20, 0, 10) + repeat(30, 0, 40) + repeat(20, 0, 10);
    steps[19].first = int16_t(steps[19].first | 0x8000);
    steps[49].first = int16_t(steps[49].first | 0x8000);
    chain(VR_CHAIN_THIN_FIRST, a, b, steps);
    V_record* out = run();
    const auto lines = list(out, V_LINE);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->link.endX, 30);
    EXPECT_EQ(lines[1]->link.startX, 60);
    V_record* thick = lines[0]->link.endJunction;
    EXPECT_EQ(thick, lines[1]->link.startJunction);
    EXPECT_EQ(thick->blob.linkCount, 2);
    EXPECT_EQ(thick->width, 40);
    EXPECT_EQ(count(out, V_BLOB), 3);
    expectTopologyBothWays(out);
}

// A break mark on the last code: a thick chain without steps puts the new
// node and the end node in one blob.
TEST_F(VrVectorizeTest, BreakMarkOnTheLastCodeJoinsTheEndIntoOneBlob)
{
    VrTraceNode* a = node(10, 50, 10);
    VrTraceNode* b = node(30, 50, 10);
    Steps steps = repeat(20, 0, 10);
    steps[19].first = int16_t(steps[19].first | 0x8000);
    chain(VR_CHAIN_THIN_FIRST, a, b, steps);
    V_record* out = run();
    EXPECT_EQ(count(out, V_LINE), 1);
    const auto blobs = list(out, V_BLOB);
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_EQ(blobs[0]->blob.chainCount, 1);
    expectTopologyBothWays(out);
}

TEST_F(VrVectorizeTest, RunTableMergesRunsWithinOnePixel)
{
    VrRunTable* table = vrCreateRunTable(10, 12);
    PRTITION2(table, 10, 5, 7);
    PRTITION2(table, 10, 20, 22);
    PRTITION2(table, 10, 12, 14);
    PRTITION2(table, 10, 8, 11); // touches both 5..7 and 12..14
    PRTITION2(table, 9, 0, 100); // before the table: ignored
    PRTITION2(table, 11, 6, 9);
    PRTITION2(table, 12, 30, 31); // not under the stack
    std::vector<std::pair<int32_t, int32_t>> row10;
    for (VrTableRun* r = table->rows[0]; r; r = r->next)
        row10.push_back({r->x0, r->x1});
    EXPECT_EQ(row10, (std::vector<std::pair<int32_t, int32_t>>{{5, 14}, {20, 22}}));
    int32_t left[VR_VEC_MAX_STACK_ROWS + 1], right[VR_VEC_MAX_STACK_ROWS + 1],
        rows[VR_VEC_MAX_STACK_ROWS + 1], pixels = 0;
    ASSERT_EQ(vrNextRunStack(table, left, right, rows, &pixels), 2);
    EXPECT_EQ(left[0], 5);
    EXPECT_EQ(right[1], 9);
    EXPECT_EQ(rows[1], 11);
    EXPECT_EQ(left[2], -1);
    EXPECT_EQ(pixels, 10 + 4);
    EXPECT_EQ(vrNextRunStack(table, left, right, rows, &pixels), 1); // 20..22
    EXPECT_EQ(vrNextRunStack(table, left, right, rows, &pixels), 1); // 30..31
    EXPECT_EQ(vrNextRunStack(table, left, right, rows, &pixels), 0);
    vrFreeRunTable(table);
}

// Runs added at random, most of them near the last one of their row as a
// disc painted along a stroke adds them, give each row the maximal runs of
// a plain bit array of the pixels; so they do after stacks are taken out,
// the array then read back from what the table holds.
TEST_F(VrVectorizeTest, RunTableRowsMatchAPlainBitArray)
{
    constexpr int32_t kFirst = 40, kLast = 59, kWidth = 400;
    VrRunTable* table = vrCreateRunTable(kFirst, kLast);
    std::vector<std::vector<bool>> model(kLast - kFirst + 1, std::vector<bool>(kWidth + 2));
    std::mt19937 random(1218);
    const auto runsOf = [&](int32_t row) {
        std::vector<std::pair<int32_t, int32_t>> runs;
        const std::vector<bool>& bits = model[size_t(row)];
        for (int32_t x = 0; x < kWidth + 2; ++x)
            if (bits[size_t(x)] && (x == 0 || !bits[size_t(x - 1)]))
                runs.push_back({x, x});
            else if (bits[size_t(x)])
                runs.back().second = x;
        return runs;
    };
    const auto tableRuns = [&](int32_t row) {
        std::vector<std::pair<int32_t, int32_t>> runs;
        for (VrTableRun* r = table->rows[row]; r; r = r->next)
            runs.push_back({r->x0, r->x1});
        return runs;
    };
    std::vector<int32_t> lastX(model.size(), kWidth / 2);
    int32_t left[VR_VEC_MAX_STACK_ROWS + 1], right[VR_VEC_MAX_STACK_ROWS + 1],
        rows[VR_VEC_MAX_STACK_ROWS + 1], pixels = 0;
    for (int step = 0; step < 20000; ++step) {
        const int32_t row = int32_t(random() % model.size());
        int32_t& near = lastX[size_t(row)];
        const int32_t x0 = random() % 4 == 0
                               ? int32_t(random() % (kWidth - 10))
                               : std::clamp(near + int32_t(random() % 9) - 4, 0, kWidth - 10);
        const int32_t x1 = x0 + int32_t(random() % 6);
        near = x0;
        PRTITION2(table, kFirst + row, x0, x1);
        for (int32_t x = x0; x <= x1; ++x)
            model[size_t(row)][size_t(x)] = true;
        ASSERT_EQ(tableRuns(row), runsOf(row)) << "row " << row << " at step " << step;
        if (step % 3000 == 2999) {
            // A stack out, from the first run of the first row that holds
            // one; the rest as the table holds it.
            size_t top = 0;
            while (top + 1 < model.size() && runsOf(int32_t(top)).empty())
                ++top;
            ASSERT_GT(vrNextRunStack(table, left, right, rows, &pixels), 0);
            EXPECT_EQ(rows[0], kFirst + int32_t(top));
            EXPECT_EQ(left[0], runsOf(int32_t(top)).front().first);
            for (size_t r = 0; r < model.size(); ++r) {
                model[r].assign(kWidth + 2, false);
                for (const auto& [a, b] : tableRuns(int32_t(r)))
                    for (int32_t x = a; x <= b; ++x)
                        model[r][size_t(x)] = true;
                EXPECT_EQ(tableRuns(int32_t(r)), runsOf(int32_t(r))) << "row " << r;
            }
        }
    }
    vrFreeRunTable(table);
}

// The set of addresses answers as a plain ordered set of them does: for
// members, neighbours a byte either side, other objects' addresses and
// null, at counts from none to many, with repeated and null items.
TEST_F(VrVectorizeTest, AddressSetAnswersAsAPlainSet)
{
    std::mt19937 random(20261218);
    for (const int32_t count : {0, 1, 2, 3, 7, 64, 1000, 70000}) {
        SCOPED_TRACE(count);
        std::vector<int64_t> storage(size_t(2 * count + 2));
        std::vector<const void*> items;
        std::set<const void*> model;
        for (int32_t i = 0; i < count; ++i) {
            const unsigned what = random() % 10;
            const void* p = what == 0                     ? nullptr
                            : what == 1 && !items.empty() ? items[random() % items.size()]
                                                          : &storage[random() % storage.size()];
            items.push_back(p);
            if (p)
                model.insert(p);
        }
        const vrvec::AddressSet set(items.data(), int32_t(items.size()));
        const auto* bytes = reinterpret_cast<const char*>(storage.data());
        for (size_t b = 0; b < storage.size() * sizeof(int64_t); ++b) {
            const void* p = bytes + b;
            ASSERT_EQ(set.has(p), model.count(p) == 1) << "byte " << b;
        }
        const int64_t elsewhere = 0;
        EXPECT_FALSE(set.has(&elsewhere));
        EXPECT_FALSE(set.has(nullptr));
    }
}

// A digital disc reads as a disc (fill about 78 %, P^2/A about 4 pi); a
// filled square as a polygon.
TEST_F(VrVectorizeTest, FillKindOfDiscAndSquareStacks)
{
    auto kindOf = [](const std::vector<std::pair<int32_t, int32_t>>& runs) {
        std::vector<int32_t> lx, ly, rx, ry, rows;
        int32_t pixels = 0;
        for (size_t i = 0; i < runs.size(); ++i)
            pixels += runs[i].second - runs[i].first + 1;
        std::vector<int32_t> left, right;
        for (size_t i = 0; i < runs.size(); ++i) {
            left.push_back(runs[i].first);
            right.push_back(runs[i].second);
            rows.push_back(int32_t(i));
        }
        std::vector<int32_t> idx(runs.size() + 2);
        int32_t m = PRTITION(idx.data(), left.data(), rows.data(), int32_t(runs.size()), 1);
        for (int32_t i = 0; i < m; ++i) {
            lx.push_back(left[size_t(idx[size_t(i)])]);
            ly.push_back(rows[size_t(idx[size_t(i)])]);
        }
        m = PRTITION(idx.data(), right.data(), rows.data(), int32_t(runs.size()), 1);
        for (int32_t i = 0; i < m; ++i) {
            rx.push_back(right[size_t(idx[size_t(i)])]);
            ry.push_back(rows[size_t(idx[size_t(i)])]);
        }
        return vrFillRecordKind(lx.data(), ly.data(), int32_t(lx.size()), rx.data(), ry.data(),
                                int32_t(rx.size()), pixels);
    };
    std::vector<std::pair<int32_t, int32_t>> disc, square;
    const int32_t r = 12;
    for (int32_t y = -r; y <= r; ++y) {
        const int32_t half = int32_t(std::lround(std::sqrt(double(r * r - y * y))));
        disc.push_back({50 - half, 50 + half});
        square.push_back({50 - r, 50 + r});
    }
    EXPECT_EQ(kindOf(disc), V_FILL_DISC);
    EXPECT_EQ(kindOf(square), V_FILL_POLYGON);
}

// Two sides of a small square, a pixel or two of diagonal at their corner
// (as thinning leaves it): their pixels fit a circle of 5 or 6 pixels
// within half a pixel, but each side is straight, so they stay two lines.
// The arc of a small circle, its pixels bending along each chord, stays an
// arc.
TEST_F(VrVectorizeTest, SidesOfASmallSquareStayLinesAndASmallArcBends)
{
    // The vectorizer consumed the object: a fresh one for the next case.
    const auto nextObject = [&] {
        object = static_cast<VrAnalysedObject*>(OGMMPoolCalloc(1, sizeof(VrAnalysedObject)));
        ASSERT_NE(object, nullptr);
        object->xmax = object->ymax = 200;
    };
    struct Case {
        int32_t first, second, diagonal;
    };
    for (const Case c : {Case{7, 7, 1}, Case{8, 8, 2}, Case{7, 8, 2}}) {
        SCOPED_TRACE(std::to_string(c.first) + ", " + std::to_string(c.second) + ", " +
                     std::to_string(c.diagonal));
        VrTraceNode* a = node(50, 50, 15);
        VrTraceNode* b = node(50 + c.first + c.diagonal, 50 + c.second + c.diagonal, 15);
        chain(VR_CHAIN_THIN_FIRST, a, b,
              repeat(c.first, 0, 15) + repeat(c.diagonal, 1, 15) + repeat(c.second, 2, 15));
        V_record* out = run();
        EXPECT_EQ(count(out, V_LINE), 2);
        EXPECT_EQ(count(out, V_ARC) + count(out, V_FLAT_ARC), 0);
        expectTopologyBothWays(out);
        nextObject();
    }
    for (const int32_t radius : {9, 12}) {
        SCOPED_TRACE("radius " + std::to_string(radius));
        std::vector<std::pair<int32_t, int32_t>> pixels;
        Steps steps = circleSteps(radius, &pixels);
        steps.resize(steps.size() * 3 / 8); // 135 degrees
        const auto [ex, ey] = pixels[steps.size()];
        VrTraceNode* a = node(100 + radius, 100, 15);
        VrTraceNode* b = node(100 + ex, 100 + ey, 15);
        chain(VR_CHAIN_THIN_FIRST, a, b, steps);
        V_record* out = run();
        const auto arcs = list(out, V_ARC);
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(count(out, V_LINE) + count(out, V_FLAT_ARC), 0);
        EXPECT_NEAR(arcs[0]->link.radius, radius, 1);
        nextObject();
    }
}

// An S of a stroke font: a bow, a slanted bar tangent to it, and a bow
// turning the other way. The bar's ends must come back at the tangent
// points worked out by hand, not inside either bow.
TEST_F(VrVectorizeTest, LetteredBarEndsAtItsBowsTangentPoints)
{
    struct Case {
        double radiusMm;
        int32_t dpi;
    };
    constexpr double kMmPerInch = 25.4;
    constexpr double kSweep = 150 * std::numbers::pi / 180; // each bow's turn
    constexpr double kBarRadii = 1.55;                      // the bar's length in bow radii
    // The bow strays d^2 / 2r from the bar's line at d past the tangent point:
    // within half a pixel of it, the pixels cannot tell bar from bow.
    constexpr double kHalfPixel = 0.5;
    const double hd = std::atan2(3.0, 2.0); // the bar's way, steep as an S's
    for (const Case c : {Case{0.778, 400}, Case{0.972, 300}, Case{0.972, 400}, Case{1.2, 400}}) {
        const double r = c.radiusMm * c.dpi / kMmPerInch;
        const double endTolerance = std::sqrt(2 * r * kHalfPixel);
        SCOPED_TRACE("radius " + std::to_string(c.radiusMm) + " mm at " + std::to_string(c.dpi) +
                     " dpi");
        // The stroke's centre line, piece by piece: a point at turn phi of
        // a bow from p with heading h turning `sense` lies on the circle of
        // centre p + sense * r * (-sin h, cos h).
        const auto bowPoint = [&](double px, double py, double h, double sense, double phi) {
            const double cx = px - sense * r * std::sin(h), cy = py + sense * r * std::cos(h);
            const double a = h - sense * std::numbers::pi / 2 + sense * phi;
            return std::pair<double, double>{cx + r * std::cos(a), cy + r * std::sin(a)};
        };
        // The first tangent point T0 at (80, 90); the first bow ends there.
        const double t0x = 80, t0y = 90;
        const double t1x = t0x + kBarRadii * r * std::cos(hd),
                     t1y = t0y + kBarRadii * r * std::sin(hd);
        std::vector<std::pair<double, double>> centre;
        const int32_t samples = 2000;
        for (int32_t i = 0; i <= samples; ++i) // back from T0 along the first bow
            centre.push_back(bowPoint(t0x, t0y, hd, 1, -kSweep * (samples - i) / samples));
        for (int32_t i = 1; i <= samples; ++i)
            centre.push_back({t0x + (t1x - t0x) * i / samples, t0y + (t1y - t0y) * i / samples});
        for (int32_t i = 1; i <= samples; ++i)
            centre.push_back(bowPoint(t1x, t1y, hd, -1, kSweep * i / samples));
        // Its pixels: 8-connected, no pixel whose neighbours touch.
        std::vector<std::pair<int32_t, int32_t>> pixels;
        for (const auto& [x, y] : centre) {
            const std::pair<int32_t, int32_t> q{int32_t(std::lround(x)), int32_t(std::lround(y))};
            if (pixels.empty() || q != pixels.back())
                pixels.push_back(q);
        }
        for (size_t i = 1; i + 1 < pixels.size();)
            if (std::abs(pixels[i + 1].first - pixels[i - 1].first) <= 1 &&
                std::abs(pixels[i + 1].second - pixels[i - 1].second) <= 1)
                pixels.erase(pixels.begin() + ptrdiff_t(i));
            else
                ++i;
        Steps steps;
        static const int16_t codes[3][3] = {{5, 4, 3}, {6, -1, 2}, {7, 0, 1}};
        for (size_t i = 1; i < pixels.size(); ++i)
            steps.push_back({codes[pixels[i].first - pixels[i - 1].first + 1]
                                  [pixels[i].second - pixels[i - 1].second + 1],
                             20});
        VrTraceNode* a = node(pixels.front().first, pixels.front().second, 15);
        VrTraceNode* b = node(pixels.back().first, pixels.back().second, 15);
        chain(VR_CHAIN_THIN_FIRST, a, b, steps);
        V_record* out = run();
        const auto lines = list(out, V_LINE);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(count(out, V_ARC), 2);
        double sx = lines[0]->link.startX, sy = lines[0]->link.startY;
        double ex = lines[0]->link.endX, ey = lines[0]->link.endY;
        if (std::hypot(sx - t0x, sy - t0y) > std::hypot(ex - t0x, ey - t0y)) {
            std::swap(sx, ex);
            std::swap(sy, ey);
        }
        EXPECT_LE(std::hypot(sx - t0x, sy - t0y), endTolerance) << sx << " " << sy;
        EXPECT_LE(std::hypot(ex - t1x, ey - t1y), endTolerance)
            << ex << " " << ey << " against " << t1x << " " << t1y;
        for (const V_record* arc : list(out, V_ARC))
            EXPECT_NEAR(arc->link.radius, r, 1);
        // The vectorizer consumed the object: a fresh one for the next case.
        object = static_cast<VrAnalysedObject*>(OGMMPoolCalloc(1, sizeof(VrAnalysedObject)));
        ASSERT_NE(object, nullptr);
        object->xmax = object->ymax = 200;
    }
}

} // namespace
