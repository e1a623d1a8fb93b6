// The tracer against hand-made skeletons and, on thinned random blobs and
// drawn closed curves, against the pixel set itself: replaying every
// chain's codes from its start node visits skeleton pixels only, with their
// values, and ends on its end node; no pixel is visited twice; pixels left
// out are only those of pruned short spurs (none where the skeleton has no
// end points); merging leaves no two-link node except on a closed loop.

#include "cr2vlib/vr_raster_status.h"
#include "cr2vlib/vr_thin.h"
#include "cr2vlib/vr_trace.h"
#include "frame_model.h"
#include "vr_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

struct VrTraceTest : VrTest {};

VrAnalysedObject* traceValues(const Grid& values)
{
    VrFrame* frame = frameFromGrid(values);
    EXPECT_NE(frame, nullptr);
    EXPECT_TRUE(setFrameValues(frame, values));
    return VrTracer(frame);
}

std::vector<VrCodeEntry> entries(const VrTraceChain* chain)
{
    std::vector<VrCodeEntry> out;
    for (const VrCodeBlock* block = chain->first; block; block = block->next)
        for (int32_t i = 0; i < VR_CODE_BLOCK_ENTRIES && block->entries[i].width; ++i)
            out.push_back(block->entries[i]);
    return out;
}

std::string codes(const VrTraceChain* chain)
{
    std::string s;
    for (const VrCodeEntry& e : entries(chain))
        if (e.code >= 0)
            s += char('0' + e.code);
    return s;
}

std::vector<VrTraceChain*> chainsOf(const VrAnalysedObject* object)
{
    std::vector<VrTraceChain*> out;
    for (VrTraceChain* c = object->chains; c; c = c->next)
        out.push_back(c);
    return out;
}

std::vector<VrTraceNode*> nodesOf(const VrAnalysedObject* object)
{
    std::vector<VrTraceNode*> out;
    for (VrTraceNode* n = object->nodes; n; n = n->next)
        out.push_back(n);
    return out;
}

// Values on a grid drawn with '#': every black pixel gets `value`.
Grid valued(const std::vector<std::string>& lines, int32_t value = 10)
{
    Grid g = gridFromStrings(lines);
    for (auto& v : g.v)
        v *= value;
    return g;
}

// Checks the graph against the skeleton (values > 0 of `skeleton`); returns
// the covered pixels. Every chain step is replayed.
using Covered = std::set<std::pair<int32_t, int32_t>>;

void checkGraphInto(const VrAnalysedObject* object, const Grid& skeleton, Covered& covered)
{
    std::map<const VrTraceNode*, int32_t> ends;
    const std::string text = gridText(skeleton);
    for (VrTraceNode* node : nodesOf(object)) {
        EXPECT_GT(skeleton.at(node->x, node->y), 0) << text;
        EXPECT_EQ(node->width, skeleton.at(node->x, node->y));
        EXPECT_TRUE(covered.insert({node->x, node->y}).second)
            << "two nodes at " << node->x << "," << node->y << "\n"
            << text;
        // Links are consistent both ways.
        for (int32_t i = 0; i < node->linkCount; ++i) {
            const VrTraceChain* c = vrNodeLink(node, i);
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(c->start == node || c->end == node);
        }
    }
    for (VrTraceChain* chain : chainsOf(object)) {
        ASSERT_NE(chain->end, nullptr) << text;
        ++ends[chain->start];
        ++ends[chain->end];
        const auto list = entries(chain);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list[0].code, -1);
        EXPECT_EQ(list[0].width, chain->start->width);
        int32_t x = chain->start->x, y = chain->start->y, axis = 0;
        for (size_t i = 1; i < list.size(); ++i) {
            ASSERT_GE(list[i].code, 0);
            ASSERT_LT(list[i].code, 8);
            axis += list[i].code % 2 == 0;
            x += kDx[list[i].code];
            y += kDy[list[i].code];
            ASSERT_GT(skeleton.at(x, y), 0) << "step off the skeleton at " << x << "," << y << "\n"
                                            << text;
            EXPECT_EQ(list[i].width, skeleton.at(x, y));
            if (i + 1 < list.size()) {
                EXPECT_TRUE(covered.insert({x, y}).second)
                    << "pixel " << x << "," << y << " twice\n"
                    << text;
            }
        }
        EXPECT_EQ(x, chain->end->x) << text;
        EXPECT_EQ(y, chain->end->y) << text;
        EXPECT_EQ(chain->steps, int32_t(list.size()) - 1);
        EXPECT_EQ(chain->axisSteps, axis);
    }
    for (VrTraceNode* node : nodesOf(object)) {
        EXPECT_EQ(node->linkCount, ends[node]) << text;
        if (node->linkCount == 2) { // only the start of a closed loop
            EXPECT_EQ(vrNodeLink(node, 0), vrNodeLink(node, 1)) << text;
        }
    }
}

Covered checkGraph(const VrAnalysedObject* object, const Grid& skeleton)
{
    Covered covered;
    checkGraphInto(object, skeleton, covered);
    return covered;
}

TEST_F(VrTraceTest, HandMadeSkeletons)
{
    const struct {
        std::vector<std::string> lines;
        size_t nodes;
        std::vector<std::string> chainCodes; // sorted
    } table[] = {
        {{"...", ".#.", "..."}, 1, {}},
        {{".......", ".#####.", "......."}, 2, {"0000"}},
        {{"...", ".#.", ".#.", ".#.", ".#.", "..."}, 2, {"222"}},
        {{"......", ".#....", "..#...", "...#..", "....#.", "......"}, 2, {"111"}},
        // Both rising and falling diagonals meet the rows the same way.
        {{"......", "....#.", "...#..", "..#...", ".#....", "......"}, 2, {"333"}},
        // T: three ends and the branch point.
        {{"#######", "...#...", "...#...", "...#..."}, 4, {"000", "000", "222"}},
        // L: the corner node goes when the arms merge.
        {{"#....", "#....", "#....", "####."}, 2, {"222000"}},
        // X: one branch point, four arms.
        {{"#.....#", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "#.....#"},
         5,
         {"111", "111", "333", "333"}},
    };
    for (const auto& c : table) {
        const Grid g = valued(c.lines);
        VrAnalysedObject* object = traceValues(g);
        ASSERT_NE(object, nullptr);
        const auto covered = checkGraph(object, g);
        int32_t black = 0;
        for (int32_t v : g.v)
            black += v > 0;
        EXPECT_EQ(int32_t(covered.size()), black) << gridText(g);
        EXPECT_EQ(nodesOf(object).size(), c.nodes) << gridText(g);
        std::vector<std::string> got;
        for (VrTraceChain* chain : chainsOf(object))
            got.push_back(codes(chain));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.chainCodes) << gridText(g);
        EXPECT_EQ(object->pixelCount, black);
        EXPECT_EQ(object->xmax, g.columns - 1);
    }
}

TEST_F(VrTraceTest, RingBecomesOneClosedChain)
{
    const Grid g = valued({"..####..", ".#....#.", "#......#", "#......#", ".#....#.", "..####.."});
    VrAnalysedObject* object = traceValues(g);
    const auto covered = checkGraph(object, g);
    EXPECT_EQ(covered.size(), 16u);
    const auto chains = chainsOf(object);
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0]->start, chains[0]->end);
    EXPECT_EQ(chains[0]->steps, 16);
    EXPECT_EQ(nodesOf(object).size(), 1u);
}

// Spurs: chamfer length minus the width difference of the ends against the
// threshold, 10 in objects under 50 pixels both ways, else 20.
TEST_F(VrTraceTest, SpursArePrunedByLengthAndWidth)
{
    const struct {
        int32_t lineLength, branchWidth, freeWidth;
        bool pruned;
    } table[] = {
        {11, 30, 10, true},  // 24 - 20 = 4 <= 10
        {60, 30, 10, true},  // 4 <= 20
        {11, 10, 10, false}, // 24 > 10
        {60, 10, 10, false}, // 24 > 20
    };
    for (const auto& c : table) {
        Grid g(5, c.lineLength);
        for (int32_t x = 0; x < c.lineLength; ++x)
            g.at(x, 1) = 10;
        g.at(5, 1) = c.branchWidth;
        g.at(5, 2) = 20;
        g.at(6, 3) = c.freeWidth; // one axis and one diagonal step down
        VrAnalysedObject* object = traceValues(g);
        const auto covered = checkGraph(object, g);
        const auto chains = chainsOf(object);
        if (c.pruned) {
            ASSERT_EQ(chains.size(), 1u);
            EXPECT_EQ(codes(chains[0]), std::string(size_t(c.lineLength - 1), '0'));
            EXPECT_EQ(covered.size(), size_t(c.lineLength));
        } else {
            EXPECT_EQ(chains.size(), 3u);
            EXPECT_EQ(nodesOf(object).size(), 4u);
            EXPECT_EQ(covered.size(), size_t(c.lineLength + 2));
        }
    }
}

TEST_F(VrTraceTest, ShortArmAtCornerIsPrunedOnlyInLargeObjects)
{
    for (int32_t length : {20, 60}) {
        Grid g(3, length);
        g.at(0, 0) = g.at(0, 1) = 10;
        for (int32_t x = 0; x < length; ++x)
            g.at(x, 2) = 10;
        VrAnalysedObject* object = traceValues(g);
        (void)checkGraph(object, g);
        const auto chains = chainsOf(object);
        ASSERT_EQ(chains.size(), 1u);
        if (length >= 50) {
            EXPECT_EQ(codes(chains[0]), std::string(size_t(length - 1), '0'));
            // The corner, left as an end, carries the pruned mark.
            const VrTraceNode* corner =
                chains[0]->start->x == 0 ? chains[0]->start : chains[0]->end;
            EXPECT_EQ(corner->flags & VR_NODE_PRUNED, VR_NODE_PRUNED);
        } else {
            EXPECT_EQ(codes(chains[0]), "22" + std::string(size_t(length - 1), '0'));
        }
    }
}

// Two one-step spurs at the top of a short stem: both go, and the stem,
// now ending at a marked node, stays although it is as short as they were.
TEST_F(VrTraceTest, StemLeftByPrunedSpursStays)
{
    Grid g(7, 80);
    g.at(39, 2) = g.at(41, 2) = 10;
    g.at(40, 3) = g.at(40, 4) = 10;
    for (int32_t x = 10; x < 70; ++x)
        g.at(x, 5) = 10;
    VrAnalysedObject* object = traceValues(g);
    const auto covered = checkGraph(object, g);
    EXPECT_EQ(covered.size(), size_t(60 + 2)); // the spur pixels are gone
    EXPECT_EQ(chainsOf(object).size(), 3u);
    const auto nodes = nodesOf(object);
    ASSERT_EQ(nodes.size(), 4u);
    for (VrTraceNode* node : nodes)
        if (node->x == 40 && node->y == 3) {
            EXPECT_EQ(node->linkCount, 1);
            EXPECT_EQ(node->flags & VR_NODE_PRUNED, VR_NODE_PRUNED);
        }
}

// A staircase whose every step leaves a corner node: hundreds of chains
// merge into one, more than one block of collected chains.
TEST_F(VrTraceTest, LongStaircaseMergesIntoOneChain)
{
    const int32_t rows = 300;
    Grid g(rows, 2 * rows + 20);
    std::vector<std::pair<int32_t, int32_t>> path;
    for (int32_t x = 0; x <= 9; ++x)
        path.emplace_back(x, 0);
    for (int32_t y = 1; y < rows; ++y) {
        const int32_t k = 9 + 2 * (y - 1);
        const int32_t n = y + 1 == rows ? k + 10 : k + 2;
        for (int32_t x = k; x <= n; ++x)
            path.emplace_back(x, y);
    }
    std::string expected;
    for (size_t i = 0; i < path.size(); ++i) {
        g.at(path[i].first, path[i].second) = 10 + int32_t(i % 7);
        if (i > 0)
            expected += path[i].second != path[i - 1].second ? '2' : '0';
    }
    VrAnalysedObject* object = traceValues(g);
    const auto covered = checkGraph(object, g);
    EXPECT_EQ(covered.size(), path.size());
    const auto chains = chainsOf(object);
    ASSERT_EQ(chains.size(), 1u);
    const std::string got = codes(chains[0]);
    // Merging may run either way along the path.
    std::string reversed;
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        reversed += char('0' + (*it - '0' + 4) % 8);
    EXPECT_TRUE(got == expected || got == reversed) << got;
    EXPECT_EQ(nodesOf(object).size(), 2u);
}

int32_t components(const Grid& g)
{
    Grid seen(g.rows, g.columns);
    int32_t count = 0;
    for (int32_t y0 = 0; y0 < g.rows; ++y0)
        for (int32_t x0 = 0; x0 < g.columns; ++x0) {
            if (g.at(x0, y0) <= 0 || seen.at(x0, y0))
                continue;
            ++count;
            std::vector<std::pair<int32_t, int32_t>> todo{{x0, y0}};
            seen.at(x0, y0) = 1;
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                for (int32_t d = 0; d < 8; ++d) {
                    const int32_t nx = x + kDx[d], ny = y + kDy[d];
                    if (g.at(nx, ny) > 0 && !seen.at(nx, ny)) {
                        seen.at(nx, ny) = 1;
                        todo.emplace_back(nx, ny);
                    }
                }
            }
        }
    return count;
}

// Components of the graph: nodes joined by their chains.
int32_t graphComponents(const VrAnalysedObject* object)
{
    std::map<const VrTraceNode*, const VrTraceNode*> parent;
    std::function<const VrTraceNode*(const VrTraceNode*)> root = [&](const VrTraceNode* n) {
        return parent[n] == n ? n : parent[n] = root(parent[n]);
    };
    for (const VrTraceNode* n : nodesOf(object))
        parent[n] = n;
    int32_t count = int32_t(parent.size());
    for (const VrTraceChain* c : chainsOf(object)) {
        const VrTraceNode *a = root(c->start), *b = root(c->end);
        if (a != b) {
            parent[a] = b;
            --count;
        }
    }
    return count;
}

Grid skeletonOf(const Grid& values)
{
    VrFrame* frame = frameFromGrid(values);
    EXPECT_TRUE(setFrameValues(frame, values));
    (void)VrThinning(frame);
    Grid out = frameValues(frame, values.rows, values.columns);
    vrFreeFrame(frame);
    return out;
}

TEST_F(VrTraceTest, ThinnedRandomBlobsAreCovered)
{
    std::mt19937 rng(7);
    for (int32_t round = 0; round < 40; ++round) {
        Grid blobs =
            randomBlobs(30 + round % 9, (round % 2 ? 80 : 40) + round % 13, rng, 3 + round % 7);
        for (size_t i = 0; i < blobs.v.size(); ++i)
            blobs.v[i] *= 10 + int32_t(i % 23);
        const Grid skeleton = skeletonOf(blobs);
        if (components(skeleton) == 0)
            continue;
        VrAnalysedObject* object = traceValues(skeleton);
        const auto covered = checkGraph(object, skeleton);
        const std::string text = gridText(skeleton);
        EXPECT_EQ(graphComponents(object), components(skeleton)) << text;
        // Pixels left out belong to pruned spurs: each is close to a kept
        // pixel, and they are few.
        int32_t missing = 0;
        for (int32_t y = 0; y < skeleton.rows; ++y)
            for (int32_t x = 0; x < skeleton.columns; ++x) {
                if (skeleton.at(x, y) <= 0 || covered.count({x, y}))
                    continue;
                ++missing;
                bool near = false;
                for (int32_t dy = -3; dy <= 3; ++dy)
                    for (int32_t dx = -3; dx <= 3; ++dx)
                        near = near || covered.count({x + dx, y + dy});
                EXPECT_TRUE(near) << x << "," << y << "\n" << text;
            }
        int32_t spurEnds = 0;
        for (int32_t y = 0; y < skeleton.rows; ++y)
            for (int32_t x = 0; x < skeleton.columns; ++x) {
                if (skeleton.at(x, y) <= 0)
                    continue;
                int32_t n = 0;
                for (int32_t d = 0; d < 8; ++d)
                    n += skeleton.at(x + kDx[d], y + kDy[d]) > 0;
                spurEnds += n == 1;
            }
        // A spur holds at most the pixels of a chamfer length of 20 plus
        // the width difference of its ends (under 23 steps of 10 here).
        EXPECT_LE(missing, spurEnds * 25) << text;
    }
}

// Closed curves have no end points, so nothing is pruned: every skeleton
// pixel is in exactly one chain or is a node.
TEST_F(VrTraceTest, DrawnClosedCurvesAreCoveredExactly)
{
    std::mt19937 rng(11);
    int32_t checked = 0;
    auto rnd = [&](int32_t n) { return int32_t(rng() % uint32_t(n)); };
    for (int32_t round = 0; round < 60; ++round) {
        Grid g(40, 60 + 20 * (round % 3));
        for (int32_t shape = 0; shape < 1 + round % 4; ++shape) {
            const int32_t x0 = 2 + rnd(g.columns - 20), y0 = 2 + rnd(g.rows - 20);
            const int32_t w = 4 + rnd(14), h = 4 + rnd(14);
            if (rnd(2)) { // rectangle outline
                for (int32_t x = x0; x <= x0 + w; ++x)
                    g.at(x, y0) = g.at(x, y0 + h) = 10 + rnd(40);
                for (int32_t y = y0; y <= y0 + h; ++y)
                    g.at(x0, y) = g.at(x0 + w, y) = 10 + rnd(40);
            } else { // diamond outline, diagonal steps only
                const int32_t r = 2 + rnd(8), cx = x0 + r, cy = y0 + r;
                for (int32_t i = 0; i < r; ++i) {
                    g.at(cx + i, cy - r + i) = 10 + rnd(40);
                    g.at(cx + r - i, cy + i) = 10 + rnd(40);
                    g.at(cx - i, cy + r - i) = 10 + rnd(40);
                    g.at(cx - r + i, cy - i) = 10 + rnd(40);
                }
            }
        }
        // Overlaps can leave 2 x 2 blocks, which are no skeleton: thin.
        const Grid skeleton = skeletonOf(g);
        bool endPoint = false;
        int32_t black = 0;
        for (int32_t y = 0; y < skeleton.rows; ++y)
            for (int32_t x = 0; x < skeleton.columns; ++x) {
                if (skeleton.at(x, y) <= 0)
                    continue;
                ++black;
                int32_t n = 0;
                for (int32_t d = 0; d < 8; ++d)
                    n += skeleton.at(x + kDx[d], y + kDy[d]) > 0;
                endPoint = endPoint || n < 2;
            }
        if (endPoint)
            continue;
        ++checked;
        VrAnalysedObject* object = traceValues(skeleton);
        const auto covered = checkGraph(object, skeleton);
        EXPECT_EQ(int32_t(covered.size()), black) << gridText(skeleton);
        EXPECT_EQ(graphComponents(object), components(skeleton)) << gridText(skeleton);
    }
    EXPECT_GT(checked, 30);
}

// A node keeps any number of links: past its inline slots the links go to
// an overflow array that grows; removal finds them wherever they are.
TEST_F(VrTraceTest, NodeLinksGrowPastInlineSlots)
{
    auto* object = static_cast<VrAnalysedObject*>(OGMMPoolCalloc(1, sizeof(VrAnalysedObject)));
    auto* hub = static_cast<VrTraceNode*>(OGMMPoolCalloc(1, sizeof(VrTraceNode)));
    ASSERT_TRUE(object && hub);
    object->nodes = hub;
    VrTraceNode* tail = hub;
    constexpr int32_t kLinks = 40;
    std::vector<VrTraceChain> chains(kLinks);
    std::vector<VrTraceNode*> tips(kLinks);
    for (int32_t i = 0; i < kLinks; ++i) {
        tips[i] = static_cast<VrTraceNode*>(OGMMPoolCalloc(1, sizeof(VrTraceNode)));
        ASSERT_NE(tips[i], nullptr);
        tips[i]->prev = tail;
        tail->next = tips[i];
        tail = tips[i];
        chains[i] = VrTraceChain{};
        chains[i].start = hub;
        chains[i].end = tips[i];
        vrNodeAddLink(hub, &chains[i]);
        vrNodeAddLink(tips[i], &chains[i]);
    }
    ASSERT_EQ(hub->linkCount, kLinks);
    for (int32_t i = 0; i < kLinks; ++i)
        EXPECT_EQ(vrNodeLink(hub, i), &chains[i]);
    EXPECT_EQ(vrNodeLink(hub, kLinks), nullptr);
    // Remove in a shuffled order; the rest keep their order.
    std::vector<int32_t> order(kLinks);
    for (int32_t i = 0; i < kLinks; ++i)
        order[i] = (i * 17) % kLinks;
    std::vector<int32_t> left(order.begin(), order.end());
    std::sort(left.begin(), left.end());
    for (int32_t k = 0; k + 1 < kLinks; ++k) {
        vrRemoveChainLinks(object, &chains[order[k]]);
        left.erase(std::find(left.begin(), left.end(), order[k]));
        ASSERT_EQ(hub->linkCount, int32_t(left.size()));
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ(vrNodeLink(hub, int32_t(i)), &chains[left[i]]);
        EXPECT_EQ(object->nodes, hub);
    }
    // The last link gone, the hub leaves the node list, as did the tips.
    vrRemoveChainLinks(object, &chains[order[kLinks - 1]]);
    EXPECT_EQ(object->nodes, nullptr);
}

// Every allocation failing in turn: the stage reports out of memory, the
// trap gives the out-of-memory status, and nothing is left behind.
TEST_F(VrTraceTest, AllocationFailuresGiveTheMemoryStatus)
{
    std::mt19937 rng(3);
    Grid blobs = randomBlobs(200, 1500, rng, 400);
    for (size_t i = 0; i < blobs.v.size(); ++i)
        blobs.v[i] *= 10 + int32_t(i % 23);
    const Grid skeleton = skeletonOf(blobs);
    int32_t failures = 0;
    bool completed = false;
    for (long n = 1; n < 200 && !completed; ++n) {
        OGMMDestroyHeap();
        ASSERT_EQ(QOV_initOGMMPool(), 1);
        VrFrame* frame = frameFromGrid(skeleton);
        ASSERT_TRUE(setFrameValues(frame, skeleton));
        vrStageClear();
        heapFailEveryAllocationFrom(n);
        VrAnalysedObject* object = nullptr;
        const int status = trapped([&] { object = VrTracer(frame); });
        heapFailNthAllocation(0);
        if (status == VR_STATUS_DONE) {
            completed = true;
            ASSERT_NE(object, nullptr);
            (void)checkGraph(object, skeleton);
        } else {
            ++failures;
            EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
            EXPECT_STREQ(vrStageLastMessage(), "VrTracer - Insufficient memory");
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 1);
    EXPECT_NE(logText().find("VrTracer - Insufficient memory"), std::string::npos);
}

} // namespace
