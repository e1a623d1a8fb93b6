// The contour-mode vectorizer on hand-made analysed objects: straight,
// wavy, stepped and closed chains against lines and curves worked out from
// the drawn path, the point chain's blocks, the curve's tangents and
// junctions, and the database checker over the result.

#include "cr2vlib/vr_map_vectorize.h"
#include "tests/support/vr_consistency.h"
#include "vr_chain_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using Pixels = std::vector<std::pair<int32_t, int32_t>>;

struct VrMapVectorizeTest : VrChainTest {
    int mode() const override { return 2; }
    V_record* run() { return vrMapVectorizer(object, param); }

    // A chain through the 8-connected pixels, from a node at the first to a
    // node at the last (the same node when they coincide).
    VrTraceChain* along(const Pixels& p, int16_t width = 20)
    {
        Steps steps;
        for (size_t i = 1; i < p.size(); ++i) {
            const int32_t dx = p[i].first - p[i - 1].first, dy = p[i].second - p[i - 1].second;
            static const int16_t codes[3][3] = {{5, 4, 3}, {6, -1, 2}, {7, 0, 1}};
            steps.push_back({codes[dx + 1][dy + 1], width});
        }
        VrTraceNode* a = node(p.front().first, p.front().second, width);
        VrTraceNode* b = p.front() == p.back() ? a : node(p.back().first, p.back().second, width);
        return chain(VR_CHAIN_THIN_FIRST, a, b, steps);
    }

    // Checker over the object record as a database of its own.
    static void expectConsistent(V_record* out)
    {
        V_Set_current_database(out);
        expectConsistentDatabase(out);
        V_Set_current_database(nullptr);
    }
};

// The pixels of a sampled curve, without repeats, 8-connected.
template <class F>
Pixels traced(F&& at, int32_t samples)
{
    Pixels p;
    for (int32_t i = 0; i <= samples; ++i) {
        const auto [x, y] = at(double(i) / samples);
        const std::pair<int32_t, int32_t> q{int32_t(std::lround(x)), int32_t(std::lround(y))};
        if (p.empty() || q != p.back())
            p.push_back(q);
    }
    return p;
}

std::vector<std::pair<int32_t, int32_t>> chainPoints(const V_record* curve)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    const V_pointblock* b = curve->curve.pointChain;
    for (int32_t i = 0; i < curve->curve.pointCount; ++i) {
        if (i && i % V_POINT_BLOCK_ENTRIES == 0)
            b = b->next;
        const auto e = uint32_t(b->entries[i % V_POINT_BLOCK_ENTRIES]);
        out.push_back({int32_t(e & 0xFFFF), int32_t(e >> 16)});
    }
    return out;
}

int blocks(const V_record* curve)
{
    int n = 0;
    for (const V_pointblock* b = curve->curve.pointChain; b; b = b->next)
        ++n;
    return n;
}

TEST_F(VrMapVectorizeTest, StraightStrokeInALargeFrameIsOneLine)
{
    along(traced([](double t) { return std::pair{20 + 150 * t, 30 + 40 * t}; }, 400));
    V_record* out = run();
    const auto lines = list(out, V_LINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(count(out, V_CURVE), 0);
    EXPECT_EQ(count(out, V_NODE), 0);
    EXPECT_EQ(lines[0]->link.startX, 20);
    EXPECT_EQ(lines[0]->link.startY, 30);
    EXPECT_EQ(lines[0]->link.endX, 170);
    EXPECT_EQ(lines[0]->link.endY, 70);
    EXPECT_EQ(count(out, V_BLOB), 2);
    expectTopologyBothWays(out);
    expectConsistent(out);
}

// One period of a sine of amplitude 20 over 160 pixels: one curve whose
// chain follows the wave within the partition tolerance, with tangents at
// both ends naming the stroke's end junctions.
TEST_F(VrMapVectorizeTest, WavyStrokeIsOneCurveWithTangents)
{
    const auto wave = [](double t) {
        return std::pair{20 + 160 * t, 100 + 20 * std::sin(2 * std::numbers::pi * t)};
    };
    along(traced(wave, 2000));
    V_record* out = run();
    EXPECT_EQ(count(out, V_LINE), 0);
    const auto curves = list(out, V_CURVE);
    ASSERT_EQ(curves.size(), 1u);
    V_record* c = curves[0];
    const auto points = chainPoints(c);
    ASSERT_GE(points.size(), 4u);
    EXPECT_EQ(points.front(), std::pair(20, 100));
    EXPECT_EQ(points.back(), std::pair(180, 100));
    EXPECT_EQ(c->curve.compact.startX, 20);
    EXPECT_EQ(c->curve.compact.endX, 180);
    for (auto [x, y] : points) {
        const double expected = 100 + 20 * std::sin(2 * std::numbers::pi * (x - 20) / 160.0);
        EXPECT_NEAR(y, expected, 2.5) << x;
    }
    EXPECT_EQ(V_Get_type(c->curve.startJunction), V_BLOB);
    EXPECT_EQ(V_Get_type(c->curve.endJunction), V_BLOB);
    ASSERT_NE(c->curve.tangent1, nullptr);
    ASSERT_NE(c->curve.tangent2, nullptr);
    EXPECT_EQ(c->curve.tangent1->link.startJunction, c);
    EXPECT_EQ(c->curve.tangent1->link.endJunction, c->curve.startJunction);
    EXPECT_EQ(c->curve.tangent2->link.startJunction, c);
    EXPECT_EQ(c->curve.tangent2->link.endJunction, c->curve.endJunction);
    // Tangent 1 ends at the curve's start, tangent 2 at its end.
    EXPECT_EQ(c->curve.tangent1->link.endX, 20);
    EXPECT_EQ(c->curve.tangent1->link.startX, points[1].first);
    EXPECT_EQ(c->curve.tangent2->link.startX, points[points.size() - 2].first);
    EXPECT_EQ(c->curve.tangent2->link.endX, 180);
    EXPECT_EQ(reinterpret_cast<V_record*>(c->curve.pointChain->prev), c);
    EXPECT_EQ(c->width, 20);
    EXPECT_GT(c->weight, 160);
    expectTopologyBothWays(out);
    expectConsistent(out);
}

// A staircase of k runs of 10 pixels: every corner is a vertex that no
// line merges away, so the curve has k + 1 chain entries; 17 runs fill one
// block, 18 open a second whose unused entries stay (0, 0).
TEST_F(VrMapVectorizeTest, StaircaseFillsChainBlocks)
{
    struct Case {
        int32_t runs;
        int blocks;
    };
    for (const Case k : {Case{5, 1}, Case{17, 1}, Case{18, 2}}) {
        SCOPED_TRACE(k.runs);
        TearDown();
        SetUp();
        Pixels p{{10, 10}};
        for (int32_t r = 0; r < k.runs; ++r)
            for (int32_t i = 0; i < 10; ++i)
                p.push_back({p.back().first + (r % 2 == 0), p.back().second + (r % 2 == 1)});
        along(p);
        V_record* out = run();
        const auto curves = list(out, V_CURVE);
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(count(out, V_LINE), 0);
        const auto points = chainPoints(curves[0]);
        ASSERT_EQ(points.size(), size_t(k.runs + 1));
        for (int32_t r = 0; r <= k.runs; ++r)
            EXPECT_EQ(points[size_t(r)], std::pair(10 + 10 * ((r + 1) / 2), 10 + 10 * (r / 2)))
                << r;
        EXPECT_EQ(blocks(curves[0]), k.blocks);
        const V_pointblock* last = curves[0]->curve.pointChain;
        while (last->next)
            last = last->next;
        for (int32_t i = (k.runs + 1 - 1) % V_POINT_BLOCK_ENTRIES + 1; i < V_POINT_BLOCK_ENTRIES;
             ++i)
            EXPECT_EQ(last->entries[i], 0) << i;
        expectConsistent(out);
    }
}

// Below 50 pixels both ways the frame is partitioned with tolerance 1 and
// gives lines only, with node records between them.
TEST_F(VrMapVectorizeTest, SmallFrameGivesOnlyLinesWithNodes)
{
    object->xmax = object->ymax = 49;
    Pixels p{{5, 5}};
    for (int32_t r = 0; r < 6; ++r)
        for (int32_t i = 0; i < 6; ++i)
            p.push_back({p.back().first + (r % 2 == 0), p.back().second + (r % 2 == 1)});
    along(p);
    V_record* out = run();
    EXPECT_EQ(count(out, V_CURVE), 0);
    const auto lines = list(out, V_LINE);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(count(out, V_NODE), 5);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i]->link.endJunction, lines[i + 1]->link.startJunction);
    expectTopologyBothWays(out);
    expectConsistent(out);
}

// A ring traced from and back to one node closes on itself: one curve
// whose two ends and both tangents name the same blob, its chain on the
// circle.
TEST_F(VrMapVectorizeTest, RingIsOneClosedCurve)
{
    const auto ring = [](double t) {
        return std::pair{100 + 40 * std::cos(2 * std::numbers::pi * t),
                         100 + 40 * std::sin(2 * std::numbers::pi * t)};
    };
    along(traced(ring, 4000));
    V_record* out = run();
    const auto curves = list(out, V_CURVE);
    ASSERT_EQ(curves.size(), 1u);
    V_record* c = curves[0];
    EXPECT_EQ(c->curve.startJunction, c->curve.endJunction);
    EXPECT_EQ(c->curve.tangent1->link.endJunction, c->curve.startJunction);
    EXPECT_EQ(c->curve.tangent2->link.endJunction, c->curve.startJunction);
    for (auto [x, y] : chainPoints(c))
        EXPECT_NEAR(std::hypot(x - 100, y - 100), 40, 1.5);
    EXPECT_EQ(count(out, V_ARC) + count(out, V_CIRCLE) + count(out, V_FLAT_ARC), 0);
    expectConsistent(out);
}

// A smoothing of 0 or below would never end a partition range: the run
// ends and gives what smoothing 1 gives. Larger smoothing keeps fewer
// vertices.
TEST_F(VrMapVectorizeTest, SmoothingBelowOneActsAsOne)
{
    const auto wave = [](double t) {
        return std::pair{20 + 160 * t, 100 + 30 * std::sin(2 * std::numbers::pi * t)};
    };
    const Pixels p = traced(wave, 2000);
    auto chainFor = [&](int16_t smoothing) {
        TearDown();
        SetUp();
        param->smoothing = smoothing;
        along(p);
        V_record* out = run();
        const auto curves = list(out, V_CURVE);
        EXPECT_EQ(curves.size(), 1u) << smoothing;
        return curves.empty() ? Pixels{} : chainPoints(curves[0]);
    };
    const Pixels one = chainFor(1);
    EXPECT_EQ(chainFor(0), one);
    EXPECT_EQ(chainFor(-7), one);
    EXPECT_GT(one.size(), chainFor(4).size());
}

} // namespace
