// Polyline composition of the contour mode on hand-built contours. Each
// expectation comes from the contour as drawn: the order in which its
// pieces follow one another, which way each runs, where the user's widths
// cut it and which ends lie close enough to bridge.

#include "cr2vlib/vr_junction.h"
#include "cr2vlib/vr_map_polyline.h"
#include "cr2vlib/vr_quad.h"
#include "vr_map_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using VrMapPolyline = VrMapTest;

TEST_F(VrMapPolyline, WidthsSnapToTheNearestClass)
{
    loadClasses({2, 5, 8});
    struct Case {
        int width, expected;
    };
    const Case cases[] = {{0, 2}, {2, 2}, {3, 2}, {4, 5}, {5, 5}, {6, 5}, {7, 8}, {8, 8}, {20, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(snap_val(c.width), c.expected) << c.width;
    loadClasses({2, 6});
    EXPECT_EQ(snap_val(4), 6); // halfway: the upper class
    // Classes come from the parameters' table, ended by -1.
    const int16_t widths[VR_WIDTH_CLASSES] = {3, 9, -1, 0, 0, 0, 0, 0, 0};
    vrSetRecogParamWidths(param, widths);
    vrLoadWidthClassesFrom(param);
    EXPECT_EQ(snap_val(5), 3);
    EXPECT_EQ(snap_val(7), 9);
    EXPECT_EQ(snap_val(100), 9);
}

TEST_F(VrMapPolyline, ChainsAreCutBetweenWidthClasses)
{
    struct Case {
        std::vector<uint8_t> classes;
        int a, b;         // stroke widths in pixels
        uint16_t weightB; // of b, the wider one here
        int expected;
    };
    const Case cases[] = {
        {{2, 5, 8}, 3, 6, 60, 1},       // classes 2 and 5, the wider at 10 widths
        {{2, 5, 8}, 3, 6, 59, 0},       // too short to tell its width
        {{2, 5, 8}, 4, 6, 60, 0},       // both class 5
        {{2, 5, 8}, 6, 7, 70, 0},       // 5 and 8, each on the far side of its class, 1 apart
        {{2, 5, 8, 16}, 6, 14, 140, 1}, // 5 and 16 are no neighbours
        {{2, 10}, 3, 9, 90, 1},         // 9 - 3 > (10 - 2) / 2
        {{2, 10}, 5, 7, 70, 0},         // 7 - 5 <= 4
        {{}, 3, 9, 90, 0},              // no classes: no cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.weightB);
        loadClasses(c.classes);
        V_record* a = V_Create_record(V_LINE);
        V_record* b = V_Create_record(V_LINE);
        a->width = static_cast<uint16_t>(5 * c.a);
        a->weight = 200;
        b->width = static_cast<uint16_t>(5 * c.b);
        b->weight = c.weightB;
        EXPECT_EQ(Adjacent_snap_values(a, b), c.expected);
        EXPECT_EQ(Adjacent_snap_values(b, a), c.expected);
        V_Free_record(a);
        V_Free_record(b);
    }
}

// A contour through `points`, cut at the indices in `cuts` (nodes there,
// blobs with one link at its two ends). A piece of two points is a line,
// of more a curve; pieces listed in `reversed` run backwards.
struct Contour {
    std::vector<V_record*> pieces;
    std::vector<V_record*> junctions;
};

Contour contour(VrMapTest& t, const std::vector<VrPoint>& points, const std::vector<size_t>& cuts,
                const std::vector<size_t>& reversed = {}, uint16_t width = 20)
{
    Contour c;
    std::vector<size_t> bounds = {0};
    bounds.insert(bounds.end(), cuts.begin(), cuts.end());
    bounds.push_back(points.size() - 1);
    for (size_t i = 0; i < bounds.size(); ++i) {
        const VrPoint p = points[bounds[i]];
        c.junctions.push_back(i == 0 || i + 1 == bounds.size() ? t.blob(p.x, p.y)
                                                               : t.node(p.x, p.y));
    }
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        std::vector<VrPoint> run(points.begin() + static_cast<long>(bounds[k]),
                                 points.begin() + static_cast<long>(bounds[k + 1]) + 1);
        V_record* a = c.junctions[k];
        V_record* b = c.junctions[k + 1];
        if (std::count(reversed.begin(), reversed.end(), k)) {
            std::reverse(run.begin(), run.end());
            std::swap(a, b);
        }
        c.pieces.push_back(run.size() == 2 ? t.line(a, b, run[0], run[1], width)
                                           : t.curve(a, b, run, width));
    }
    return c;
}

// The points of a polyline as its ring runs, each member walked in its
// direction and shared ends taken once.
std::vector<VrPoint> pointsOf(const V_record* polyline)
{
    std::vector<VrPoint> out;
    for (const auto& [m, forward] : VrMapTest::ringOf(polyline)) {
        std::vector<VrPoint> own;
        if (V_Get_type(m) == V_CURVE) {
            for (int32_t i = 0; i < m->curve.pointCount; ++i) {
                const auto e = static_cast<uint32_t>(V_Get_chain_entry(m, i, 1));
                own.push_back({static_cast<int32_t>(e & 0xFFFF), static_cast<int32_t>(e >> 16)});
            }
        } else {
            own = {vrStartOf(m), vrEndOf(m)};
        }
        if (!forward)
            std::reverse(own.begin(), own.end());
        for (VrPoint p : own)
            if (out.empty() || !(out.back() == p))
                out.push_back(p);
    }
    return out;
}

// Pieces of one contour, lines and curves running either way, become one
// polyline whose members follow the contour with their directions.
TEST_F(VrMapPolyline, PiecesOfOneContourBecomeOnePolyline)
{
    const std::vector<VrPoint> points = {{100, 100}, {140, 100}, {180, 110}, {220, 130},
                                         {260, 160}, {300, 200}, {320, 240}, {330, 280}};
    struct Case {
        std::vector<size_t> cuts, reversed;
        size_t members;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {1, 3}, 5}, // five lines through four nodes, two backwards
        {{1, 4, 5}, {0, 1}, 4},    // line, curve of four points, line, curve
        {{3}, {1}, 2},             // two curves meeting head to head
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        TearDown();
        SetUp();
        std::vector<VrPoint> used = points;
        if (c.members == 5)
            used.resize(6);
        const Contour k = contour(*this, used, c.cuts, c.reversed);
        VrMapBasic(handle, param);
        expectConsistent();
        const auto polylines = records(V_POLYLINE);
        ASSERT_EQ(polylines.size(), 1u);
        V_record* p = polylines[0];
        const auto ring = ringOf(p);
        ASSERT_EQ(ring.size(), c.members);
        EXPECT_EQ(p->group.memberCount, static_cast<int32_t>(c.members));
        std::vector<VrPoint> got = pointsOf(p);
        if (!(got.front() == used.front()))
            std::reverse(got.begin(), got.end());
        EXPECT_EQ(got, used);
        EXPECT_EQ(vrStartOf(p), pointsOf(p).front());
        EXPECT_EQ(vrEndOf(p), pointsOf(p).back());
        int32_t weight = 0;
        for (V_record* m : k.pieces) {
            EXPECT_EQ(vrPolylineOwnerOf(m), p);
            EXPECT_EQ(m->typeWord & 0x0C00, 0x0400);
            EXPECT_EQ(vrListLinkOf(m)->member, m);
            weight += m->weight;
        }
        EXPECT_EQ(p->weight, weight);
        EXPECT_EQ(p->width, 20);
        const bool forwardRun = ring[0].first == k.pieces.front();
        EXPECT_EQ(p->group.startJunction, forwardRun ? k.junctions.front() : k.junctions.back());
    }
}

// Where the stroke passes from one width class to another the chain is cut
// and each side long enough becomes a polyline of its own, with its own
// mean width and the weight of the whole chain.
TEST_F(VrMapPolyline, WidthClassChangeCutsTheChain)
{
    struct Case {
        uint16_t narrow, wide; // record widths
        size_t polylines;
    };
    const Case cases[] = {{15, 30, 2}, {20, 30, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.narrow);
        TearDown();
        SetUp();
        const int16_t widths[VR_WIDTH_CLASSES] = {2, 5, 8, -1, 0, 0, 0, 0, 0};
        vrSetRecogParamWidths(param, widths);
        V_record* a = blob(100, 100);
        V_record* n1 = node(160, 100);
        V_record* n2 = node(220, 100);
        V_record* n3 = node(280, 100);
        V_record* b = blob(340, 100);
        const V_record* pieces[] = {line(a, n1, {100, 100}, {160, 100}, c.narrow),
                                    line(n1, n2, {160, 100}, {220, 100}, c.narrow),
                                    line(n2, n3, {220, 100}, {280, 100}, c.wide),
                                    line(n3, b, {280, 100}, {340, 100}, c.wide)};
        VrMapBasic(handle, param);
        expectConsistent();
        const auto polylines = records(V_POLYLINE);
        ASSERT_EQ(polylines.size(), c.polylines);
        for (V_record* p : polylines) {
            EXPECT_EQ(p->weight, 4 * 61);
            const auto ring = ringOf(p);
            ASSERT_EQ(ring.size(), 4 / c.polylines);
            if (c.polylines == 2) {
                const bool narrowSide = ring[0].first == pieces[0] || ring[0].first == pieces[1];
                EXPECT_EQ(p->width, narrowSide ? c.narrow : c.wide);
                for (const auto& member : ring)
                    EXPECT_EQ(member.first->width, p->width);
            } else {
                EXPECT_EQ(p->width, (c.narrow + c.wide) / 2);
            }
        }
    }
}

// At a 3-way blob the incoming line continues with the candidate that
// turns least, unless two turn alike (within 20 degrees): then the chain
// stops. A candidate already paired through its partner slot is not
// taken. Each choice must be mutual.
TEST_F(VrMapPolyline, JunctionChoiceIsMutualAndUnambiguous)
{
    struct Case {
        double first, second; // directions of the two candidates
        bool firstPaired;
        int taken; // 0 none, 1 the first, 2 the second
    };
    const Case cases[] = {{5, -5, false, 0}, {0, 60, false, 1}, {0, 60, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second << " " << c.firstPaired);
        TearDown();
        SetUp();
        V_record* j = blob(200, 200);
        V_record* r = line(blob(100, 200), j, {100, 200}, {200, 200});
        V_record* candidates[2];
        const double directions[] = {c.first, c.second};
        for (int i = 0; i < 2; ++i) {
            const double a = directions[i] * M_PI / 180;
            const VrPoint far{static_cast<int32_t>(std::lround(200 + 100 * std::cos(a))),
                              static_cast<int32_t>(std::lround(200 + 100 * std::sin(a)))};
            candidates[i] = line(j, blob(far.x, far.y), {200, 200}, far);
        }
        if (c.firstPaired)
            vrStartPartner(candidates[0]) = candidates[1];
        VrPolylineChain chain{};
        chain.count = 1;
        chain.members[0] = r;
        V_record* next = nullptr;
        int forward = -1;
        vrSetReadTypeMask((1u << V_LINE) | (1u << V_CURVE));
        const int result = vrNextPolylineMember(j, {200, 200}, {100, 200}, 0, &chain, r,
                                                VR_ANGLE_30, VR_ANGLE_20, &next, &forward);
        if (c.taken == 0) {
            EXPECT_EQ(result, 2);
        } else {
            ASSERT_EQ(result, 1);
            EXPECT_EQ(next, candidates[c.taken - 1]);
            EXPECT_EQ(forward, 1);
        }
        if (c.firstPaired)
            vrStartPartner(candidates[0]) = nullptr;
        VrMapBasic(handle, param);
        expectConsistent();
        const auto polylines = records(V_POLYLINE);
        ASSERT_EQ(polylines.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            const auto ring = ringOf(polylines[0]);
            ASSERT_EQ(ring.size(), 2u);
            EXPECT_TRUE(ring[0].first == r || ring[1].first == r);
        }
    }
}

// A seed must be at least 3 stroke widths long (4 pixels here).
TEST_F(VrMapPolyline, ShortSeedsStartNoChain)
{
    for (int32_t length : {10, 11}) {
        SCOPED_TRACE(length);
        TearDown();
        SetUp();
        V_record* n = node(100 + length, 100);
        line(blob(100, 100), n, {100, 100}, {100 + length, 100});
        line(n, blob(100 + 2 * length, 100), {100 + length, 100}, {100 + 2 * length, 100});
        VrMapBasic(handle, param);
        EXPECT_EQ(records(V_POLYLINE).size(), length == 11 ? 1u : 0u); // weights 11, 12
    }
}

// Across a gap two free ends are bridged by a connector when they lie
// within L = max((e / 5)^2, 2 (e / 10 + 2)^2) squared pixels, e the sum of
// the record widths (15 + 15: L = 50), and the second record turns away
// from the first by at most 80 degrees; each seed at least 50 stroke
// widths long (3 pixels: weight 150).
TEST_F(VrMapPolyline, SpatialPassBridgesGapsByConnectors)
{
    struct Case {
        int32_t gap;
        double turn; // degrees from straight on
        int32_t length;
        bool bridged;
    };
    const Case cases[] = {{5, 0, 200, true},  {7, 0, 200, true},   {8, 0, 200, false},
                          {5, 70, 200, true}, {5, 90, 200, false}, {5, 0, 148, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gap << " " << c.turn << " " << c.length);
        TearDown();
        SetUp();
        V_record* a =
            line(blob(100, 500), blob(100 + c.length, 500), {100, 500}, {100 + c.length, 500}, 15);
        const VrPoint s{100 + c.length + c.gap, 500};
        const double t = c.turn * M_PI / 180;
        const VrPoint e{static_cast<int32_t>(std::lround(s.x + c.length * std::cos(t))),
                        static_cast<int32_t>(std::lround(s.y - c.length * std::sin(t)))};
        V_record* b = line(blob(s.x, s.y), blob(e.x, e.y), s, e, 15);
        vrMapSpatialDesegPolyline(handle, param);
        expectConsistent();
        EXPECT_EQ(handle->contourPasses[VR_MAP_PASS_SPATIAL_POLYLINE], 1);
        const auto polylines = records(V_POLYLINE);
        ASSERT_EQ(polylines.size(), c.bridged ? 1u : 0u);
        if (!c.bridged) {
            EXPECT_EQ(handle->objects->next, nullptr); // no empty object stays
            continue;
        }
        const auto ring = ringOf(polylines[0]);
        ASSERT_EQ(ring.size(), 3u);
        V_record* connector = ring[1].first;
        EXPECT_EQ(V_Get_type(connector), V_CONNECTOR);
        EXPECT_EQ(ring[1].second, 1);
        const bool fromA = ring[0].first == a;
        EXPECT_EQ(ring[2].first, fromA ? b : a);
        EXPECT_EQ(vrStartOf(connector), fromA ? vrEndOf(a) : vrStartOf(b));
        EXPECT_EQ(vrEndOf(connector), fromA ? vrStartOf(b) : vrEndOf(a));
        EXPECT_EQ(a->link.endJunction->blob.linkCount, 2);
        EXPECT_EQ(b->link.startJunction->blob.linkCount, 2);
        EXPECT_EQ(vrPolylineOwnerOf(connector), polylines[0]);
    }
}

// A member that is itself a polyline gives its ring to the new polyline,
// reversed when it runs backwards, and goes; its members then name the new
// polyline. This holds in the topological composition too, where the
// member's end may lie across a junction from its neighbour's.
TEST_F(VrMapPolyline, PolylineMembersHandTheirRingsOver)
{
    struct Case {
        bool polylineFirst;
        bool gap; // the two meet across a blob at different points
    };
    const Case cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.polylineFirst << c.gap);
        TearDown();
        SetUp();
        V_record* a = blob(100, 100);
        V_record* g = c.gap ? blob(140, 100) : node(140, 100);
        V_record* n = node(180, 100);
        V_record* b = blob(220, 100);
        const VrPoint join{c.gap ? 145 : 140, 100};
        V_record* l0 = line(a, g, {100, 100}, {140, 100});
        V_record* l1 = line(g, n, join, {180, 100});
        V_record* l2 = line(n, b, {180, 100}, {220, 100});
        VrPolylineChain chain{};
        chain.startJunction = g;
        chain.endJunction = b;
        chain.weight = l1->weight + l2->weight;
        V_record* inner[] = {l1, l2};
        const int forward[] = {1, 1};
        ASSERT_EQ(vrMakePolyline(inner, 2, forward, &chain, 0), 2);
        V_record* old = records(V_POLYLINE)[0];

        chain.weight += l0->weight;
        int32_t count;
        if (c.polylineFirst) {
            // The old polyline backwards from b to g, then l0 backwards.
            chain.startJunction = b;
            chain.endJunction = a;
            V_record* members[] = {old, l0};
            const int flags[] = {0, 0};
            count = vrMakePolyline(members, 2, flags, &chain, 0);
        } else {
            chain.startJunction = a;
            chain.endJunction = b;
            V_record* members[] = {l0, old};
            const int flags[] = {1, 1};
            count = vrMakePolyline(members, 2, flags, &chain, 0);
        }
        expectConsistent();
        const auto polylines = records(V_POLYLINE);
        ASSERT_EQ(polylines.size(), 1u);
        V_record* p = polylines[0];
        EXPECT_NE(p, old);
        EXPECT_EQ(count, c.gap ? 4 : 3);
        std::vector<std::pair<V_record*, int>> expected = {{l0, 1}, {l1, 1}, {l2, 1}};
        if (c.polylineFirst)
            expected = {{l2, 0}, {l1, 0}, {l0, 0}};
        auto ring = ringOf(p);
        if (c.gap) {
            // The intvec between the two ends at g runs in the ring's direction.
            const size_t at = c.polylineFirst ? 2 : 1;
            ASSERT_EQ(ring.size(), 4u);
            EXPECT_EQ(V_Get_type(ring[at].first), V_LINE);
            EXPECT_EQ(ring[at].second, 1);
            EXPECT_EQ(vrPolylineOwnerOf(ring[at].first), p);
            ring.erase(ring.begin() + static_cast<long>(at));
            ASSERT_EQ(records(V_CROSSOVER).size(), 1u);
            const V_record* x = records(V_CROSSOVER)[0];
            EXPECT_EQ(x->crossover.blob, g);
            EXPECT_TRUE((x->crossover.link1 == l0 && x->crossover.link2 == l1) ||
                        (x->crossover.link1 == l1 && x->crossover.link2 == l0));
        }
        EXPECT_EQ(ring, expected);
        for (V_record* m : {l0, l1, l2})
            EXPECT_EQ(vrPolylineOwnerOf(m), p);
    }
}

// Two members meeting across a blob at different points are bridged by a
// crossover. Its intvec and nodes hang from it unlisted until junction
// processing dissolves it and lists them: listed twice, they would be
// reached and freed twice with the handle.
TEST_F(VrMapPolyline, CrossoverPartsAreListedOnlyByJunctionProcessing)
{
    V_record* a = blob(100, 100);
    V_record* g = blob(140, 100);
    V_record* n = node(180, 100);
    V_record* b = blob(220, 100);
    V_record* l0 = line(a, g, {100, 100}, {140, 100});
    V_record* l1 = line(g, n, {145, 100}, {180, 100});
    V_record* l2 = line(n, b, {180, 100}, {220, 100});
    VrPolylineChain chain{};
    chain.startJunction = a;
    chain.endJunction = b;
    chain.weight = l0->weight + l1->weight + l2->weight;
    V_record* members[] = {l0, l1, l2};
    const int forward[] = {1, 1, 1};
    ASSERT_EQ(vrMakePolyline(members, 3, forward, &chain, 0), 4);
    ASSERT_EQ(records(V_CROSSOVER).size(), 1u);
    V_record* intvec = records(V_CROSSOVER)[0]->crossover.intvec;
    ASSERT_NE(intvec, nullptr);
    V_record* node1 = intvec->link.startJunction;
    V_record* node2 = intvec->link.endJunction;
    const auto lines = records(V_LINE);
    const auto nodes = records(V_NODE);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), intvec), 0);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), node1), 0);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), node2), 0);
    expectConsistent();

    ASSERT_EQ(trapped([&] { (void)VrProcessJunctions(handle); }), VR_STATUS_DONE) << logText();
    EXPECT_TRUE(records(V_CROSSOVER).empty());
    const auto after = records(V_LINE);
    EXPECT_EQ(std::count(after.begin(), after.end(), intvec), 1);
    // Every record once, in its own type's list, at the checker's level
    // for processed junctions.
    V_Set_current_database(handle->objects);
    vrSetCheckErrorSlot(1, handle->objects);
    ::testing::internal::CaptureStdout();
    const int answer = DBG_vr_check_database(351);
    const std::string output = ::testing::internal::GetCapturedStdout();
    vrClearCheckErrorSlot();
    EXPECT_EQ(answer, 1) << output;
    EXPECT_EQ(output, "");
}

// The whole composition runs on a database with a crossing, a contour in
// pieces and a gap while every allocation fails in turn: each failure ends
// with out of memory and a database the checker accepts.
TEST_F(VrMapPolyline, AllocationFailuresLeaveAConsistentDatabase)
{
    bool completed = false;
    int failures = 0;
    for (long n = 1; !completed && n < 400; ++n) {
        SCOPED_TRACE(n);
        TearDown();
        SetUp();
        V_record* j = blob(200, 200);
        for (double d : {180.0, 270.0, 0.0, 90.0}) {
            const double a = d * M_PI / 180;
            const VrPoint near{static_cast<int32_t>(std::lround(200 + 5 * std::cos(a))),
                               static_cast<int32_t>(std::lround(200 + 5 * std::sin(a)))};
            const VrPoint far{static_cast<int32_t>(std::lround(200 + 100 * std::cos(a))),
                              static_cast<int32_t>(std::lround(200 + 100 * std::sin(a)))};
            line(j, blob(far.x, far.y), near, far);
        }
        contour(*this, {{400, 100}, {440, 100}, {480, 110}, {520, 130}, {560, 160}}, {1, 3}, {1},
                15);
        line(blob(565, 163), blob(765, 163), {565, 163}, {765, 163}, 15);
        heapFailEveryAllocationFrom(n);
        const int status = trapped([&] { VrMapTopoDesegPolyline(handle, param); });
        heapFailNthAllocation(0);
        if (status == VR_STATUS_DONE) {
            completed = true;
            EXPECT_GE(records(V_POLYLINE).size(), 2u);
        } else {
            ++failures;
            EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
        }
        expectConsistent();
    }
    EXPECT_TRUE(completed);
    EXPECT_GE(failures, 3);
}

// The whole composition: the pieces of a contour become a polyline per
// object; across a 5-pixel gap it is then continued by a line through a
// connector, the new polyline taking the old one's ring over. Its points
// run along the contour and on along the line.
TEST_F(VrMapPolyline, ContourAcrossAGapEndsAsOnePolyline)
{
    const std::vector<VrPoint> points = {
        {400, 100}, {440, 100}, {480, 110}, {520, 130}, {560, 160}};
    const Contour k = contour(*this, points, {1, 3}, {1}, 15);
    V_record* onward = line(blob(565, 163), blob(765, 163), {565, 163}, {765, 163}, 15);
    VrMapTopoDesegPolyline(handle, param);
    expectConsistent();
    for (int slot : {VR_MAP_PASS_POLYLINE, VR_MAP_PASS_BASIC, VR_MAP_PASS_SPATIAL_POLYLINE})
        EXPECT_EQ(handle->contourPasses[slot], 1) << slot;
    const auto polylines = records(V_POLYLINE);
    ASSERT_EQ(polylines.size(), 1u);
    V_record* p = polylines[0];
    EXPECT_EQ(handle->objects->object.lists[V_POLYLINE], p); // in the new first object
    const auto ring = ringOf(p);
    ASSERT_EQ(ring.size(), 5u);
    std::vector<VrPoint> expected = points;
    expected.push_back({565, 163});
    expected.push_back({765, 163});
    std::vector<VrPoint> got = pointsOf(p);
    if (!(got.front() == expected.front()))
        std::reverse(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    int connectors = 0;
    for (const auto& member : ring) {
        EXPECT_EQ(vrPolylineOwnerOf(member.first), p);
        connectors += V_Get_type(member.first) == V_CONNECTOR;
    }
    EXPECT_EQ(connectors, 1);
    for (V_record* m : k.pieces)
        EXPECT_EQ(vrPolylineOwnerOf(m), p);
    EXPECT_EQ(vrPolylineOwnerOf(onward), p);
}

} // namespace
