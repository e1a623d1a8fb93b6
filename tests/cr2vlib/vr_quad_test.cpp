// The end-point quadtree against a brute-force model: a record is filed
// under the leaf cells of its end points, and a window query returns it
// once for each of those cells that meets the window, so the expected hits
// are counted directly from the points and the leaf size.

#include "cr2vlib/vr_quad.h"
#include "vr_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

struct VrQuadTest : VrTest {};

struct Ends {
    int32_t sx, sy, ex, ey;
};

struct TreeShape {
    int32_t xmin, ymin, xmax, ymax, smallest;
};

// Hits per record of a query, as the tree gives them.
std::map<const V_record*, int> queryHits(VrQuadtree* tree, int32_t x1, int32_t y1, int32_t x2,
                                         int32_t y2)
{
    std::map<const V_record*, int> hits;
    VrQuadQuery* query = vrQuadtreeQuery(tree, x1, y1, x2, y2);
    if (!query)
        return hits;
    while (V_record* r = vrQuadtreeNext(query))
        ++hits[r];
    vrQuadtreeFreeQuery(query);
    return hits;
}

// The model: leaf cells (relative column, row) of a record's end points
// inside the tree, and how many of them meet the window.
struct Model {
    TreeShape shape;
    int32_t leaf;

    bool inside(int32_t x, int32_t y) const
    {
        return x >= shape.xmin && y >= shape.ymin && x <= shape.xmax && y <= shape.ymax;
    }
    std::set<std::pair<int32_t, int32_t>> cells(const Ends& e) const
    {
        std::set<std::pair<int32_t, int32_t>> out;
        if (inside(e.sx, e.sy))
            out.insert({(e.sx - shape.xmin) / leaf, (e.sy - shape.ymin) / leaf});
        if (inside(e.ex, e.ey))
            out.insert({(e.ex - shape.xmin) / leaf, (e.ey - shape.ymin) / leaf});
        return out;
    }
    int expected(const Ends& e, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
    {
        // A box that misses the tree's own box finds nothing, even where it
        // meets the part of a leaf cell reaching past it.
        if (x1 > shape.xmax || y1 > shape.ymax || x2 < shape.xmin || y2 < shape.ymin)
            return 0;
        int n = 0;
        for (auto [a, b] : cells(e)) {
            const int32_t cx = shape.xmin + a * leaf, cy = shape.ymin + b * leaf;
            if (cx <= x2 && cx + leaf - 1 >= x1 && cy <= y2 && cy + leaf - 1 >= y1)
                ++n;
        }
        return n;
    }
};

void fileRecord(VrQuadtree* tree, V_record* r, const Ends& e)
{
    const uint32_t start = vrQuadtreeKey(tree, e.sx, e.sy);
    const uint32_t end = vrQuadtreeKey(tree, e.ex, e.ey);
    vrQuadtreeInsert(r, start, tree);
    if (end != start)
        vrQuadtreeInsert(r, end, tree);
}

void unfileRecord(VrQuadtree* tree, V_record* r, const Ends& e)
{
    const uint32_t start = vrQuadtreeKey(tree, e.sx, e.sy);
    const uint32_t end = vrQuadtreeKey(tree, e.ex, e.ey);
    vrQuadtreeRemove(r, start, tree);
    if (end != start)
        vrQuadtreeRemove(r, end, tree);
}

TEST_F(VrQuadTest, LevelsFollowTheBoxAndTheSmallestCell)
{
    struct Case {
        TreeShape shape;
        int32_t root, levelIndex, scale, leaf, lastSize;
    };
    const Case cases[] = {
        {{0, 0, 1000, 500, 32}, 512, 4, 1, 32, 32},
        {{100, 200, 1100, 700, 32}, 512, 4, 1, 32, 32},
        {{0, 0, 20, 10, 32}, 32, 0, 1, 32, 32},
        {{0, 0, 5000, 3000, 32}, 4096, 7, 2, 32, 32},
        {{0, 0, 65535, 65535, 32}, 32768, 10, 16, 32, 32},
        {{0, 0, 65535, 65535, 1}, 32768, 11, 16, 16, 16},
        {{0, 0, 300, 9000, 64}, 8192, 7, 4, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape.xmax);
        VrQuadtree* tree = vrQuadtreeCreate(c.shape.xmin, c.shape.ymin, c.shape.xmax, c.shape.ymax,
                                            c.shape.smallest);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->rootSize, c.root);
        EXPECT_EQ(tree->levelIndex, c.levelIndex);
        EXPECT_EQ(tree->scale, c.scale);
        EXPECT_EQ(tree->leafSize, c.leaf);
        EXPECT_EQ(tree->cellSizes[0], c.root);
        EXPECT_EQ(tree->cellSizes[tree->levelIndex], c.lastSize);
        for (int i = 1; i <= tree->levelIndex; ++i)
            EXPECT_EQ(tree->cellSizes[i], tree->cellSizes[i - 1] / 2);
        // The root's two halves reach past the box.
        EXPECT_GT(2 * c.root, std::max(c.shape.xmax - c.shape.xmin, c.shape.ymax - c.shape.ymin));
        vrQuadtreeFree(tree);
    }
}

TEST_F(VrQuadTest, KeysPackLevelQuadrantAndBlock)
{
    VrQuadtree* tree = vrQuadtreeCreate(10, 20, 1010, 520, 32);
    struct Case {
        int32_t x, y;
        uint32_t key;
    };
    const Case cases[] = {
        {10, 20, 4 | 128},
        {10 + 70, 20 + 33, 4 | 64 | (64u << 20)},
        {10 + 40, 20 + 5, 4 | 32},
        {10 + 1000, 20 + 500, 4 | 16 | (448u << 8) | (960u << 20)},
        {10 + 99, 20 + 99, 4 | 16 | (64u << 8) | (64u << 20)},
        {9, 20, VR_QUAD_OUTSIDE},
        {10, 19, VR_QUAD_OUTSIDE},
        {1011, 20, VR_QUAD_OUTSIDE},
        {10, 521, VR_QUAD_OUTSIDE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vrQuadtreeKey(tree, c.x, c.y), c.key) << c.x << "," << c.y;
    // A large tree divides the block position by its scale.
    VrQuadtree* large = vrQuadtreeCreate(0, 0, 65535, 65535, 32);
    EXPECT_EQ(vrQuadtreeKey(large, 65535, 100), 10u | 16 | (4u << 8) | (4092u << 20));
    vrQuadtreeFree(large);

    // Key 15 files nothing and removes nothing.
    V_record r{};
    vrQuadtreeInsert(&r, VR_QUAD_OUTSIDE, tree);
    vrQuadtreeRemove(&r, VR_QUAD_OUTSIDE, tree);
    EXPECT_TRUE(queryHits(tree, 10, 20, 1010, 520).empty());
    vrQuadtreeFree(tree);
}

TEST_F(VrQuadTest, QueriesMatchBruteForce)
{
    const TreeShape shapes[] = {
        {0, 0, 1000, 500, 32},
        {300, 150, 2347, 1190, 32},
        {0, 0, 65535, 65535, 32},
        {50, 60, 180, 90, 16},
    };
    const int32_t radii[] = {0, 1, 5, 31, 32, 100, 700, 70000};
    for (const TreeShape& shape : shapes) {
        SCOPED_TRACE(shape.xmax);
        std::mt19937 rng(static_cast<uint32_t>(shape.xmax * 7 + shape.smallest));
        VrQuadtree* tree =
            vrQuadtreeCreate(shape.xmin, shape.ymin, shape.xmax, shape.ymax, shape.smallest);
        const Model model{shape, tree->leafSize};
        // Points a little beyond the box too, and a crowded corner that
        // needs chains of buckets.
        std::uniform_int_distribution<int32_t> xs(shape.xmin - 20, shape.xmax + 20);
        std::uniform_int_distribution<int32_t> ys(shape.ymin - 20, shape.ymax + 20);
        std::uniform_int_distribution<int32_t> crowd(0, 40);
        constexpr int kRecords = 400;
        std::vector<V_record> records(kRecords);
        std::vector<Ends> ends(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            if (i % 4 == 0)
                ends[i] = {shape.xmin + crowd(rng), shape.ymin + crowd(rng),
                           shape.xmin + crowd(rng), shape.ymin + crowd(rng)};
            else
                ends[i] = {xs(rng), ys(rng), xs(rng), ys(rng)};
            fileRecord(tree, &records[i], ends[i]);
        }
        auto check = [&](const char* stage) {
            SCOPED_TRACE(stage);
            for (int round = 0; round < 60; ++round) {
                const int32_t r = radii[round % std::size(radii)];
                const int32_t x = xs(rng), y = ys(rng);
                const auto hits = queryHits(tree, x - r, y - r, x + r, y + r);
                int mismatches = 0;
                for (int i = 0; i < kRecords; ++i) {
                    const int want = model.expected(ends[i], x - r, y - r, x + r, y + r);
                    const auto found = hits.find(&records[i]);
                    if ((found == hits.end() ? 0 : found->second) != want)
                        ++mismatches;
                }
                for (const auto& [rec, count] : hits)
                    if (rec < records.data() || rec >= records.data() + kRecords)
                        ++mismatches;
                EXPECT_EQ(mismatches, 0) << "window " << x << "," << y << " r " << r;
            }
        };
        check("filed");
        // Move a third of the records: out under the old keys, in under new.
        for (int i = 0; i < kRecords; i += 3) {
            unfileRecord(tree, &records[i], ends[i]);
            ends[i] = {xs(rng), ys(rng), ends[i].sx, ends[i].sy};
            fileRecord(tree, &records[i], ends[i]);
        }
        // Take a fifth out altogether.
        for (int i = 1; i < kRecords; i += 5) {
            unfileRecord(tree, &records[i], ends[i]);
            ends[i] = {-1000, -1000, -1000, -1000};
        }
        check("moved");
        vrQuadtreeFree(tree);
    }
}

TEST_F(VrQuadTest, BoxesMissingTheTreeGiveNoQuery)
{
    VrQuadtree* tree = vrQuadtreeCreate(100, 100, 600, 400, 32);
    EXPECT_EQ(vrQuadtreeQuery(tree, 0, 0, 99, 99), nullptr);
    EXPECT_EQ(vrQuadtreeQuery(tree, 601, 100, 700, 400), nullptr);
    EXPECT_EQ(vrQuadtreeQuery(tree, 100, 401, 600, 500), nullptr);
    VrQuadQuery* query = vrQuadtreeQuery(tree, 0, 0, 100, 100);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(vrQuadtreeNext(query), nullptr);
    vrQuadtreeFreeQuery(query);
    vrQuadtreeFree(tree);
}

TEST_F(VrQuadTest, BuiltTreesHoldTheUnmarkedRecordsOfTheirTypes)
{
    V_record* object = V_Create_object();
    V_Set_current_database(object);
    V_Set_current_object(object);
    struct Item {
        int type;
        Ends ends;
        bool marked;
        bool inCad, inMap;
    };
    const Item items[] = {
        {V_LINE, {10, 10, 200, 10}, false, true, true},
        {V_FLAT_ARC, {300, 300, 310, 305}, false, true, true},
        {V_ARC, {500, 40, 40, 500}, false, true, true},
        {V_LINE, {60, 60, 80, 80}, true, false, false},
        {V_CIRCLE, {120, 120, 120, 120}, false, false, false},
        {V_CURVE, {400, 400, 420, 10}, false, false, true},
        {V_JOINED_LINE, {15, 15, 250, 250}, false, false, true},
        {V_JOINED_STRAIGHT_RUN, {5, 600, 700, 600}, false, false, true},
        {V_JOINED_ARC, {90, 90, 95, 95}, false, false, true},
        {V_POLYLINE, {600, 5, 610, 600}, false, false, true},
        {V_LINESTYLE, {30, 30, 40, 40}, false, false, false},
    };
    std::vector<V_record*> records;
    for (const Item& item : items) {
        V_record* r = V_Create_record(item.type);
        ASSERT_NE(r, nullptr);
        if (item.type == V_LINE || item.type == V_FLAT_ARC || item.type == V_ARC ||
            item.type == V_CIRCLE) {
            r->link.startX = static_cast<uint16_t>(item.ends.sx);
            r->link.startY = static_cast<uint16_t>(item.ends.sy);
            r->link.endX = static_cast<uint16_t>(item.ends.ex);
            r->link.endY = static_cast<uint16_t>(item.ends.ey);
        } else if (item.type == V_CURVE) {
            r->curve.compact = {
                static_cast<uint16_t>(item.ends.sx), static_cast<uint16_t>(item.ends.sy),
                static_cast<uint16_t>(item.ends.ex), static_cast<uint16_t>(item.ends.ey)};
        } else {
            r->group.compact = {
                static_cast<uint16_t>(item.ends.sx), static_cast<uint16_t>(item.ends.sy),
                static_cast<uint16_t>(item.ends.ex), static_cast<uint16_t>(item.ends.ey)};
        }
        if (item.marked)
            r->typeWord |= 0x0400;
        V_Link_record(r);
        records.push_back(r);
    }
    const TreeShape shape{0, 0, 800, 700, 32};
    const Model model{shape, 32};
    for (bool map : {false, true}) {
        SCOPED_TRACE(map ? "map" : "cad");
        VrQuadtree* tree =
            map ? vrBuildMapQuadtree(0, 0, 800, 700) : vrBuildCadQuadtree(0, 0, 800, 700);
        ASSERT_NE(tree, nullptr);
        const int32_t windows[][4] = {
            {0, 0, 800, 700}, {0, 0, 63, 63}, {380, 0, 450, 450}, {590, 590, 620, 620}};
        for (const auto& w : windows) {
            const auto hits = queryHits(tree, w[0], w[1], w[2], w[3]);
            for (size_t i = 0; i < std::size(items); ++i) {
                const bool held = map ? items[i].inMap : items[i].inCad;
                const int want = held ? model.expected(items[i].ends, w[0], w[1], w[2], w[3]) : 0;
                const auto found = hits.find(records[i]);
                EXPECT_EQ(found == hits.end() ? 0 : found->second, want)
                    << "item " << i << " window " << w[0] << "," << w[1];
            }
        }
        vrQuadtreeFree(tree);
    }
}

// Every allocation of filing and querying fails in turn: the operation
// reports through the error log and unwinds; the tree it leaves still
// answers for exactly the records filed before the failure.
TEST_F(VrQuadTest, AllocationFailuresLeaveTheTreeWhole)
{
    const TreeShape shape{0, 0, 1000, 500, 32};
    const Model model{shape, 32};
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> xs(0, 1000), ys(0, 500), crowd(0, 70);
    constexpr int kRecords = 60;
    std::vector<V_record> records(kRecords);
    std::vector<Ends> ends(kRecords);
    for (int i = 0; i < kRecords; ++i)
        ends[i] = i % 2 ? Ends{xs(rng), ys(rng), xs(rng), ys(rng)}
                        : Ends{crowd(rng), crowd(rng), crowd(rng), crowd(rng)};
    bool completed = false;
    int failures = 0;
    for (long n = 1; !completed && n < 2000; ++n) {
        VrQuadtree* tree = nullptr;
        int filed = 0; // records wholly filed
        bool halfFiled = false;
        heapFailEveryAllocationFrom(n);
        const int status = trapped([&] {
            tree = vrQuadtreeCreate(0, 0, 1000, 500, 32);
            for (; filed < kRecords; ++filed) {
                halfFiled = true;
                fileRecord(tree, &records[filed], ends[filed]);
                halfFiled = false;
            }
            const auto hits = queryHits(tree, 100, 100, 700, 400);
            (void)hits; // only its allocations matter here
        });
        heapFailNthAllocation(0);
        if (status == VR_STATUS_DONE) {
            completed = true;
        } else {
            ++failures;
            EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
            EXPECT_NE(logText().find("out of memory"), std::string::npos);
        }
        if (!tree)
            continue;
        // What was filed is found; a record cut off halfway is found at most
        // under its first key.
        const auto hits = queryHits(tree, 0, 0, 1000, 500);
        for (int i = 0; i < kRecords; ++i) {
            const auto found = hits.find(&records[i]);
            const int got = found == hits.end() ? 0 : found->second;
            const int want = i < filed ? model.expected(ends[i], 0, 0, 1000, 500) : 0;
            if (i == filed && halfFiled)
                EXPECT_LE(got, 1) << "n " << n;
            else
                EXPECT_EQ(got, want) << "n " << n << " record " << i;
        }
        vrQuadtreeFree(tree);
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 10);
}

// Spatial reads over square windows against a scan of every record: a
// stamped read gives each record with an end point in the window once.
struct VrReadTest : VrQuadTest {
    std::vector<V_record*> lines;
    std::vector<Ends> ends;

    void build(int n, uint32_t seed)
    {
        V_record* object = V_Create_object();
        V_Set_current_database(object);
        V_Set_current_object(object);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int32_t> xs(0, 900), ys(0, 600), types(0, 3);
        for (int i = 0; i < n; ++i) {
            const int type =
                i == 0 ? V_LINE : (types(rng) == 0 ? V_CIRCLE : V_LINE + types(rng) % 3);
            V_record* r = V_Create_record(type);
            const Ends e{xs(rng), ys(rng), xs(rng), ys(rng)};
            r->link.startX = static_cast<uint16_t>(e.sx);
            r->link.startY = static_cast<uint16_t>(e.sy);
            r->link.endX = static_cast<uint16_t>(e.ex);
            r->link.endY = static_cast<uint16_t>(e.ey);
            V_Link_record(r);
            lines.push_back(r);
            ends.push_back(e);
        }
    }
    std::multiset<const V_record*> read(int32_t x, int32_t y, int32_t h, bool stamp)
    {
        VrClipPoint window[5];
        int32_t count = 0;
        EXPECT_EQ(vrSquareWindow(x, y, window, &count, h), 4);
        vrSetReadTypeMask(0x000E);
        (void)Open_locational_read(nullptr, window, count, 1, stamp ? 1 : 0, nullptr);
        std::multiset<const V_record*> out;
        while (V_record* r = vrNextLocationalRead())
            out.insert(r);
        vrCloseLocationalRead();
        return out;
    }
};

TEST_F(VrReadTest, StampedSquareReadsMatchAScan)
{
    build(500, 5);
    VrQuadtree* tree = vrBuildCadQuadtree(0, 0, 1000, 700);
    vrSetCurrentQuadtree(tree);
    std::mt19937 rng(9);
    std::uniform_int_distribution<int32_t> xs(-50, 950), ys(-50, 650);
    for (int32_t h : {0, 3, 16, 40, 200}) {
        for (int round = 0; round < 20; ++round) {
            const int32_t x = xs(rng), y = ys(rng);
            const auto got = read(x, y, h, true);
            std::multiset<const V_record*> want;
            const auto in = [&](int32_t px, int32_t py) {
                return px >= x - h && px <= x + h && py >= y - h && py <= y + h;
            };
            for (size_t i = 0; i < lines.size(); ++i)
                if (V_Get_type(lines[i]) != V_CIRCLE &&
                    (in(ends[i].sx, ends[i].sy) || in(ends[i].ex, ends[i].ey)))
                    want.insert(lines[i]);
            EXPECT_EQ(got, want) << "window " << x << "," << y << " h " << h;
        }
    }
    vrSetCurrentQuadtree(nullptr);
    vrQuadtreeFree(tree);
}

TEST_F(VrReadTest, SquareWindowEdgesAndStampWrap)
{
    build(1, 1);
    V_record* near = lines[0];
    near->link.startX = 104;
    near->link.startY = 96;
    near->link.endX = 300;
    near->link.endY = 300;
    V_record* far = V_Create_record(V_LINE);
    far->link.startX = 106;
    far->link.startY = 100;
    far->link.endX = 107;
    far->link.endY = 100;
    V_Link_record(far);
    VrQuadtree* tree = vrBuildCadQuadtree(0, 0, 400, 400);
    vrSetCurrentQuadtree(tree);
    EXPECT_EQ(read(100, 100, 5, true), std::multiset<const V_record*>{near});
    // Both ends in one window: once with a stamp, once per cell without.
    EXPECT_EQ(read(200, 200, 200, true).count(near), 1u);
    EXPECT_EQ(read(200, 200, 200, false).count(near), 2u);
    // Run the stamp up to its last value and past it.
    VrClipPoint window[5];
    int32_t count = 0;
    (void)vrSquareWindow(100, 100, window, &count, 5);
    int stamp = Open_locational_read(nullptr, window, count, 1, 1, nullptr);
    vrCloseLocationalRead();
    while (stamp < 65535) {
        stamp = Open_locational_read(nullptr, window, count, 1, 1, nullptr);
        vrCloseLocationalRead();
    }
    near->work = 65534; // as if an earlier read had stamped it
    EXPECT_EQ(Open_locational_read(nullptr, window, count, 1, 1, nullptr), 1);
    EXPECT_EQ(near->work, 0);
    EXPECT_EQ(vrNextLocationalRead(), near);
    EXPECT_EQ(vrNextLocationalRead(), nullptr);
    vrCloseLocationalRead();
    // A polygon around the whole range is read through its own box.
    const VrClipPoint huge[] = {{-10, -10}, {-10, 70000}, {70000, 70000}, {70000, -10}};
    (void)Open_locational_read(nullptr, huge, 4, 1, 1, nullptr);
    std::multiset<const V_record*> all;
    while (V_record* r = vrNextLocationalRead())
        all.insert(r);
    vrCloseLocationalRead();
    EXPECT_EQ(all, (std::multiset<const V_record*>{near, far}));
    vrSetCurrentQuadtree(nullptr);
    vrQuadtreeFree(tree);
}

TEST_F(VrReadTest, TopologicalReadGivesTheJunctionsLinksOfTheMask)
{
    build(0, 1);
    V_record* j = V_Create_record(V_BLOB);
    V_Link_record(j);
    V_record* other = V_Create_record(V_BLOB);
    V_Link_record(other);
    std::vector<V_record*> made;
    for (int type : {V_LINE, V_ARC, V_CIRCLE, V_LINE}) {
        V_record* r = V_Create_record(type);
        r->link.startJunction = made.size() % 2 ? other : j;
        r->link.endJunction = made.size() % 2 ? j : other;
        V_Link_record(r);
        (void)V_Add_topo_ref(j, r); // always 1
        made.push_back(r);
    }
    V_record* stranger = V_Create_record(V_LINE); // referenced, but not linked to j
    stranger->link.startJunction = other;
    stranger->link.endJunction = other;
    V_Link_record(stranger);
    (void)V_Add_topo_ref(j, stranger);
    vrSetReadTypeMask(0x000A);
    (void)Open_locational_read(j, nullptr, 0, 1, 1, nullptr);
    std::vector<V_record*> got;
    while (V_record* r = vrNextLocationalRead())
        got.push_back(r);
    vrCloseLocationalRead();
    EXPECT_EQ(got, (std::vector<V_record*>{made[0], made[1], made[3]}));
}

// Hand-computed bands: 10u = 10 c / 32767, Lu = L c / 32767 and
// Lu / 5 = L c / 163835, each truncated.
TEST_F(VrQuadTest, LineEndWindowsFollowTheLineOutwards)
{
    struct Case {
        int32_t sx, sy, ex, ey;
        int16_t dirX, dirY;
        int atStart;
        int32_t length;
        VrClipPoint want[4];
    };
    const Case cases[] = {
        {100, 100, 200, 100, 32767, 0, 0, 50, {{190, 90}, {190, 110}, {240, 110}, {240, 90}}},
        {100, 100, 200, 100, 32767, 0, 1, 50, {{110, 110}, {110, 90}, {60, 90}, {60, 110}}},
        // The stored direction's signs do not matter, only the ends do.
        {100, 100, 200, 100, -32767, 0, 0, 50, {{190, 90}, {190, 110}, {240, 110}, {240, 90}}},
        {0, 0, 100, 100, 23170, 23170, 0, 100, {{100, 86}, {86, 100}, {142, 170}, {170, 142}}},
    };
    for (const Case& c : cases) {
        V_record line{};
        line.typeWord = static_cast<uint16_t>(V_LINE << 12);
        line.link.startX = static_cast<uint16_t>(c.sx);
        line.link.startY = static_cast<uint16_t>(c.sy);
        line.link.endX = static_cast<uint16_t>(c.ex);
        line.link.endY = static_cast<uint16_t>(c.ey);
        line.link.dirX = c.dirX;
        line.link.dirY = c.dirY;
        VrClipPoint points[5];
        int32_t count = 0;
        EXPECT_EQ(vrLineEndWindow(&line, c.atStart, points, &count, c.length), 4);
        ASSERT_EQ(count, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(points[i].x, c.want[i].x) << "point " << i;
            EXPECT_EQ(points[i].y, c.want[i].y) << "point " << i;
        }
        EXPECT_EQ(points[4].x, -1);
    }
}

// An arc of radius 0 has no circle to follow: its window is the square of
// half size 10 about the chosen end, as the four points of one step.
TEST_F(VrQuadTest, ArcEndWindowWithoutRadiusIsASquareAboutTheEnd)
{
    for (const int atStart : {1, 0}) {
        for (const int32_t length : {0, 5, 60}) {
            SCOPED_TRACE(testing::Message() << "atStart " << atStart << " L " << length);
            V_record arc{};
            arc.typeWord = static_cast<uint16_t>(V_ARC << 12);
            arc.link.startX = 120;
            arc.link.startY = 80;
            arc.link.endX = 130;
            arc.link.endY = 95;
            arc.link.centreX = 125;
            arc.link.centreY = 88;
            arc.link.radius = 0;
            VrClipPoint points[VR_ARC_WINDOW_MAX_POINTS];
            int32_t count = 0;
            EXPECT_EQ(vrArcEndWindow(&arc, atStart, points, &count, length), 4);
            ASSERT_EQ(count, 4);
            const int32_t x = atStart ? 120 : 130, y = atStart ? 80 : 95;
            const VrClipPoint want[4] = {
                {x - 10, y - 10}, {x - 10, y + 10}, {x + 10, y + 10}, {x + 10, y - 10}};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(points[i].x, want[i].x) << "point " << i;
                EXPECT_EQ(points[i].y, want[i].y) << "point " << i;
            }
            // The same turn as every curved band.
            EXPECT_EQ(vrPolygonOrientation(points, count), -1);
        }
    }
}

// The curved band against its definition in polar form: the band starts
// asin(s) back inside the arc and spans k steps of asin(t) beyond it, and
// its half width grows from min(r, 10) by 20 / k per step, capped at r.
// Every vertex must sit at that angle and at r -/+ the width, and grid
// points clearly inside or outside that annular sector must be classed so
// by the polygon.
TEST_F(VrQuadTest, ArcEndWindowsFollowTheCircleOutwards)
{
    struct Case {
        int32_t cx, cy, r;
        double startAngle, endAngle; // image angles of the ends, radians
        int atStart;
        int32_t length;
        int k;
    };
    const double pi = std::acos(-1.0);
    const Case cases[] = {
        {1000, 1000, 200, 0.0, 1.5, 0, 200, 3}, // H = 0.95: 3 steps of 15.8 degrees
        {1000, 1000, 200, 0.0, 1.5, 1, 200, 3},
        {1000, 1000, 400, 2.0, 3.0, 0, 110, 1}, // H = 0.25: sines kept as angles
        {1000, 1000, 400, 2.0, 3.0, 1, 110, 1},
        {500, 600, 60, -1.0, 1.0, 1, 40, 1},     // H = 0.5: one step
        {1000, 1000, 100, 0.5, 2.0, 0, 400, 12}, // H = 3.9: 14 steps capped to 12
        {1000, 1000, 100, 0.5, 2.0, 1, 400, 12},
        {500, 600, 8, 0.5, pi, 0, 30, 9},     // r below 10: width capped at r
        {1000, 1000, 300, 1.0, 2.0, 0, 5, 1}, // shorter than the 10 back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "r " << c.r << " atStart " << c.atStart << " L " << c.length);
        V_record arc{};
        arc.typeWord = static_cast<uint16_t>(V_ARC << 12);
        const auto at = [&](double a, int32_t* x, int32_t* y) {
            *x = static_cast<int32_t>(std::lround(c.cx + c.r * std::cos(a)));
            *y = static_cast<int32_t>(std::lround(c.cy + c.r * std::sin(a)));
        };
        int32_t sx, sy, ex, ey;
        at(c.startAngle, &sx, &sy);
        at(c.endAngle, &ex, &ey);
        arc.link.startX = static_cast<uint16_t>(sx);
        arc.link.startY = static_cast<uint16_t>(sy);
        arc.link.endX = static_cast<uint16_t>(ex);
        arc.link.endY = static_cast<uint16_t>(ey);
        arc.link.centreX = c.cx;
        arc.link.centreY = c.cy;
        arc.link.radius = c.r;

        VrClipPoint points[VR_ARC_WINDOW_MAX_POINTS + 1];
        int32_t count = 0;
        const int got = vrArcEndWindow(&arc, c.atStart, points, &count, c.length);
        ASSERT_EQ(count, 2 * c.k + 2);
        EXPECT_EQ(got, count);

        // The model, in angles measured outwards from the end.
        const double r = c.r;
        const double endAngle =
            std::atan2((c.atStart ? sy : ey) - c.cy, (c.atStart ? sx : ex) - c.cx);
        const double out = c.atStart ? 1.0 : -1.0; // image-angle sense of "outwards"
        const double s0 = 10.0 / r;
        const double back = s0 > 0.42 ? std::asin(std::min(1.0, std::sin(s0))) : std::asin(s0);
        const double h = (c.length - 10) / r;
        const double t = h > 0.42 ? std::asin(std::sin(h / c.k)) : std::asin(h / c.k);
        const auto width = [&](double i) {
            return std::min(r, std::min(r, 10.0) + 20.0 * i / c.k);
        };
        for (int i = 0; i <= c.k; ++i) {
            const double a = endAngle - out * back + out * i * t;
            const double w = std::min(width(i), r);
            // Start windows go out on the inner side, end windows on the outer.
            const double firstRadius = c.atStart ? r - w : r + w;
            const double secondRadius = c.atStart ? r + w : r - w;
            const VrClipPoint p = points[i], q = points[2 * c.k + 1 - i];
            EXPECT_NEAR(p.x, c.cx + firstRadius * std::cos(a), 1.01) << "vertex " << i;
            EXPECT_NEAR(p.y, c.cy + firstRadius * std::sin(a), 1.01) << "vertex " << i;
            EXPECT_NEAR(q.x, c.cx + secondRadius * std::cos(a), 1.01) << "vertex " << i;
            EXPECT_NEAR(q.y, c.cy + secondRadius * std::sin(a), 1.01) << "vertex " << i;
        }
        if (c.r < 50 || c.length <= 10)
            continue; // too thin or reversed for the grid test below
        EXPECT_EQ(vrPolygonOrientation(points, count), -1);

        // Grid points against the annular sector; widths between steps grow
        // linearly, and chords cut at most r (1 - cos(t / 2)) off the arc.
        const double span = c.k * t;
        const double margin = 2.5 + (r + 30) * (1 - std::cos(t / 2));
        int inside = 0, outside = 0;
        for (int32_t y = c.cy - c.r - 40; y <= c.cy + c.r + 40; y += 3) {
            for (int32_t x = c.cx - c.r - 40; x <= c.cx + c.r + 40; x += 3) {
                const double rho = std::hypot(x - c.cx, y - c.cy);
                double rel = (std::atan2(y - c.cy, x - c.cx) - (endAngle - out * back)) * out;
                // Measured from the band's middle, so wide bands do not wrap.
                rel = std::remainder(rel - span / 2, 2 * pi) + span / 2;
                const double w = width(std::clamp(rel / t, 0.0, double(c.k)));
                const double arcMargin = margin / r;
                VrClipPoint ring[VR_ARC_WINDOW_MAX_POINTS + 1];
                std::copy(points, points + count, ring);
                const int where = vrPointInPolygon(x, y, ring, count, 0);
                if (rel > arcMargin && rel < span - arcMargin && std::abs(rho - r) < w - margin) {
                    EXPECT_EQ(where, 1) << x << "," << y;
                    ++inside;
                } else if (rel < -arcMargin || rel > span + arcMargin ||
                           std::abs(rho - r) > w + margin) {
                    EXPECT_EQ(where, 0) << x << "," << y;
                    ++outside;
                }
            }
        }
        EXPECT_GT(inside, 20);
        EXPECT_GT(outside, 100);
    }
}

// Vertices of a fill polygon, read up to its -1.
std::vector<VrClipPoint> fillVertices(const V_fill* f)
{
    std::vector<VrClipPoint> out;
    const uint16_t* v = V_Fill_values(f);
    for (int i = 0; i < f->vertexCount; ++i)
        out.push_back({v[2 * i], v[2 * i + 1]});
    EXPECT_EQ(v[2 * f->vertexCount], 0xFFFF);
    return out;
}

// The same closed ring, whatever vertex it starts from.
bool sameRing(std::vector<VrClipPoint> got, const std::vector<VrClipPoint>& want)
{
    for (size_t turn = 0; turn < got.size(); ++turn) {
        if (std::equal(got.begin(), got.end(), want.begin(), want.end(),
                       [](VrClipPoint a, VrClipPoint b) { return a.x == b.x && a.y == b.y; }))
            return true;
        std::rotate(got.begin(), got.begin() + 1, got.end());
    }
    return false;
}

// Each spatial read leaves its window at the head of the first blob's fill
// list: the square as given, or the clamped box of a polygon around the
// whole range. Reads without a blob, and topological reads, leave nothing.
TEST_F(VrReadTest, SpatialReadsRecordTheirWindowOnTheFirstBlob)
{
    build(20, 3);
    VrQuadtree* tree = vrBuildCadQuadtree(0, 0, 1000, 700);
    vrSetCurrentQuadtree(tree);
    (void)read(300, 200, 40, false); // no blob yet: nothing to record on
    V_record* second = V_Create_record(V_BLOB);
    V_Link_record(second);
    V_record* first = V_Create_record(V_BLOB);
    V_Link_record(first);
    ASSERT_EQ(V_Get_current_object()->object.lists[V_BLOB], first);

    (void)read(300, 200, 40, true);
    const V_fill* square = first->blob.fillList;
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->kind, V_FILL_POLYGON);
    EXPECT_EQ(square->next, nullptr);
    EXPECT_TRUE(sameRing(fillVertices(square), {{260, 160}, {260, 240}, {340, 240}, {340, 160}}));

    const VrClipPoint around[4] = {{-10, -20}, {-10, 70000}, {70000, 70000}, {70000, -20}};
    (void)Open_locational_read(nullptr, around, 4, 1, 0, nullptr);
    vrCloseLocationalRead();
    const V_fill* box = first->blob.fillList;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->next, square);
    EXPECT_TRUE(sameRing(fillVertices(box), {{0, 0}, {0, 65535}, {65535, 65535}, {65535, 0}}));

    (void)Open_locational_read(lines[0], nullptr, 0, 1, 0, nullptr);
    vrCloseLocationalRead();
    EXPECT_EQ(first->blob.fillList, box);
    EXPECT_EQ(second->blob.fillList, nullptr);
    vrSetCurrentQuadtree(nullptr);
    vrQuadtreeFree(tree);
}

// A fill that cannot be had is reported and leaves the blob's list as it
// was; the read opens once memory is there again.
TEST_F(VrReadTest, ReadWindowOutOfMemoryIsReported)
{
    build(20, 4);
    VrQuadtree* tree = vrBuildCadQuadtree(0, 0, 1000, 700);
    vrSetCurrentQuadtree(tree);
    V_record* blob = V_Create_record(V_BLOB);
    V_Link_record(blob);
    VrClipPoint window[5];
    int32_t count = 0;
    (void)vrSquareWindow(500, 300, window, &count, 100);
    heapFailNthAllocation(1);
    const int status = trapped([&] {
        (void)Open_locational_read(nullptr, window, count, 1, 0, nullptr);
        return VR_STATUS_DONE;
    });
    heapFailNthAllocation(0);
    EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
    EXPECT_NE(logText().find("Open_locational_read() - out of memory"), std::string::npos);
    EXPECT_EQ(blob->blob.fillList, nullptr);
    vrCloseLocationalRead();

    (void)Open_locational_read(nullptr, window, count, 1, 0, nullptr);
    vrCloseLocationalRead();
    EXPECT_NE(blob->blob.fillList, nullptr);
    vrSetCurrentQuadtree(nullptr);
    vrQuadtreeFree(tree);
}

} // namespace
