// Junction processing on hand-made databases. Each case states where the
// link ends must go, worked out by hand from the placement rules (crossing
// points, weighted means, landings), which records the splitting must leave
// and how they are wired; the consistency checker runs after every pass.

#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_junction.h"
#include "vr_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

constexpr int32_t K = 1024;

VrPoint px(int32_t x, int32_t y)
{
    return {x * K, y * K};
}

struct VrJunctionTest : VrTest {
    V_record* object = nullptr;

    void SetUp() override
    {
        VrTest::SetUp();
        vrClearCheckErrorSlot();
        object = V_Create_object();
        V_Set_current_database(object);
        V_Set_current_object(object);
        vrSetGeometryUnit(1024);
    }
    void TearDown() override
    {
        vrClearCheckErrorSlot();
        vrSetGeometryUnit(1);
        VrTest::TearDown();
    }

    // Extended records, coordinates given in whole pixels.
    V_record* blob(int32_t x, int32_t y, uint16_t width = 20)
    {
        V_record* b = V_Create_record(V_BLOB);
        b->typeWord |= V_EXTENDED;
        b->width = width;
        b->blob.centreX = x * K;
        b->blob.centreY = y * K;
        V_Link_record(b);
        return b;
    }
    // A link of `type` from junction a to junction b; `length` is its
    // regres point count.
    V_record* link(int type, V_record* a, V_record* b, VrPoint s, VrPoint e, int32_t length,
                   uint16_t width = 20)
    {
        V_record* r = V_Create_record(type);
        r->typeWord |= V_EXTENDED;
        r->width = width;
        r->weight = static_cast<uint16_t>(length);
        r->ext.startJunction = a;
        r->ext.endJunction = b;
        r->ext.startX = s.x;
        r->ext.startY = s.y;
        r->ext.endX = e.x;
        r->ext.endY = e.y;
        r->ext.centreX = static_cast<int32_t>((static_cast<int64_t>(s.x) + e.x) / 2);
        r->ext.centreY = static_cast<int32_t>((static_cast<int64_t>(s.y) + e.y) / 2);
        const VrDirection d = vrUnitDirection(s.x - e.x, s.y - e.y);
        r->ext.dirX = d.x;
        r->ext.dirY = d.y;
        r->ext.regres = V_Create_regres();
        r->ext.regres->count = length;
        V_Link_record(r);
        (void)V_Add_topo_ref(a, r);
        (void)V_Add_topo_ref(b, r);
        return r;
    }
    V_record* line(V_record* a, V_record* b, VrPoint s, VrPoint e, int32_t length,
                   uint16_t width = 20)
    {
        return link(V_LINE, a, b, s, e, length, width);
    }
    V_record* circular(int type, V_record* a, V_record* b, VrPoint s, VrPoint e, VrPoint centre,
                       int32_t radius, int32_t length)
    {
        V_record* r = link(type, a, b, s, e, length);
        r->ext.centreX = centre.x;
        r->ext.centreY = centre.y;
        r->ext.radius = radius;
        return r;
    }

    // The checker only runs with its error slot filled.
    bool consistent()
    {
        vrSetCheckErrorSlot(1, object);
        const int answer = DBG_vr_check_database(351);
        vrClearCheckErrorSlot();
        return answer == 1;
    }

    static std::vector<V_record*> of(uint16_t mask)
    {
        std::vector<V_record*> out;
        V_Iterate_begin(mask, 0);
        while (V_record* r = V_Iterate_next())
            out.push_back(r);
        V_Iterate_end();
        return out;
    }
    static std::vector<V_record*> refs(const V_record* j)
    {
        std::vector<V_record*> out;
        for (int i = 0; i < V_Topo_ref_count(j); ++i)
            out.push_back(V_Get_topo_ref(j, i));
        return out;
    }
    static std::multiset<V_record*> refSet(const V_record* j)
    {
        const auto r = refs(j);
        return {r.begin(), r.end()};
    }
    static VrPoint startOf(const V_record* r) { return {r->ext.startX, r->ext.startY}; }
    static VrPoint endOf(const V_record* r) { return {r->ext.endX, r->ext.endY}; }
    static VrPoint centreOf(const V_record* j) { return {j->blob.centreX, j->blob.centreY}; }

    // Junction processing, then the checker. (Between placement and
    // splitting the links being split hold their markers in `owner`, which
    // the checker rightly refuses.)
    void runPasses()
    {
        process_junctions();
        EXPECT_TRUE(consistent());
    }
};

// --- Driver and conversion ------------------------------------------------------

TEST_F(VrJunctionTest, ConversionScalesEveryRecordOnce)
{
    vrSetGeometryUnit(1);
    V_record* a = V_Create_record(V_BLOB);
    a->blob.centreX = 10;
    a->blob.centreY = 20;
    V_Link_record(a);
    V_record* line = V_Create_record(V_LINE);
    line->link = {};
    line->link.startJunction = a;
    line->link.endJunction = a;
    line->link.startX = 10;
    line->link.startY = 20;
    line->link.endX = 30;
    line->link.endY = 25;
    line->link.centreX = 20;
    line->link.centreY = 22;
    line->link.dirX = 123;
    line->link.dirY = -456;
    V_Link_record(line);
    V_record* connector = V_Create_record(V_CONNECTOR);
    connector->link.startX = 10;
    connector->link.startY = 20;
    connector->link.endX = 14;
    connector->link.endY = 23;
    V_Link_record(connector);
    V_record* arc = V_Create_record(V_ARC);
    arc->link.centreX = 5;
    arc->link.radius = 7;
    V_Link_record(arc);

    convert_to_extended();
    EXPECT_EQ(vrGeometryUnit(), 1024);
    EXPECT_TRUE(V_Is_extended(a));
    EXPECT_EQ(centreOf(a), (VrPoint{10240, 20480}));
    EXPECT_EQ(startOf(line), (VrPoint{10240, 20480}));
    EXPECT_EQ(endOf(line), (VrPoint{30720, 25600}));
    EXPECT_EQ(line->ext.centreX, 20480);
    EXPECT_EQ(line->ext.dirX, 123);
    EXPECT_EQ(line->ext.dirY, -456);
    EXPECT_EQ(line->ext.startJunction, a);
    // A connector's centre and direction come from its chord: (-4, -3)/5.
    EXPECT_EQ(connector->ext.centreX, (10240 + 14336) / 2);
    EXPECT_EQ(connector->ext.centreY, (20480 + 23552) / 2);
    EXPECT_NEAR(connector->ext.dirX, -0.8 * 32767, 1);
    EXPECT_NEAR(connector->ext.dirY, -0.6 * 32767, 1);
    EXPECT_EQ(arc->ext.radius, 7168);
    EXPECT_EQ(arc->ext.centreX, 5120);
    // A second conversion leaves the records alone.
    convert_to_extended();
    EXPECT_EQ(centreOf(a), (VrPoint{10240, 20480}));
}

TEST_F(VrJunctionTest, OwnerReductionKeepsTheOwnerWithMostPoints)
{
    vrSetGeometryUnit(1);
    struct Case {
        std::vector<int32_t> counts;
        bool marked;
        int kept;
    };
    const Case cases[] = {
        {{5, 9}, true, 1},    {{9, 9}, true, 0},   {{0, 0}, true, 0},
        {{0, 3, 2}, true, 1}, {{5, 9}, false, -1}, {{4}, true, 0},
    };
    for (const Case& c : cases) {
        V_record* piece = V_Create_record(V_ARC);
        if (c.marked)
            piece->typeWord |= 0x0400;
        std::vector<V_record*> owners;
        for (size_t k = 0; k < c.counts.size(); ++k) {
            V_record* o = V_Create_record(V_JOINED_ARC);
            o->link.regres = V_Create_regres();
            o->link.regres->count = c.counts[k];
            piece->link.owners[k] = o;
            owners.push_back(o);
        }
        V_Link_record(piece);
        keep_heaviest_owner();
        if (c.kept < 0) {
            for (size_t k = 0; k < owners.size(); ++k)
                EXPECT_EQ(piece->link.owners[k], owners[k]);
        } else {
            EXPECT_EQ(piece->link.owners[0], owners[static_cast<size_t>(c.kept)]);
            for (int k = 1; k < V_MAX_OWNERS; ++k)
                EXPECT_EQ(piece->link.owners[k], nullptr);
        }
        V_Free_type_lists(V_ARC);
    }
}

TEST_F(VrJunctionTest, ProcessingRunsOncePerHandle)
{
    VrDatabaseHandle* handle = vrCreateVrDatabaseHandle();
    ASSERT_NE(handle, nullptr);
    V_Set_current_database(nullptr);
    vrSetGeometryUnit(1);
    V_record* own = V_Create_object();
    handle->objects = own;
    EXPECT_EQ(trapped([&] { (void)VrProcessJunctions(handle); }), VR_STATUS_DONE);
    EXPECT_EQ(handle->junctionsDone, 1);
    EXPECT_EQ(handle->extendedDone, 1);
    EXPECT_EQ(trapped([&] { (void)VrProcessJunctions(handle); }), VR_STATUS_FATAL);
    EXPECT_NE(logText().find("Junction processing already done"), std::string::npos);
    handle->junctionsDone = 0;
    EXPECT_EQ(trapped([&] { (void)VrProcessJunctions(handle); }), VR_STATUS_FATAL);
    EXPECT_NE(logText().find("Database already converted to extended integer"), std::string::npos);
}

// --- Collection -----------------------------------------------------------------

TEST_F(VrJunctionTest, CollectionSortsTheReferencesOfAJunction)
{
    V_record* j = blob(50, 50);
    V_record* far1 = blob(10, 50);
    V_record* far2 = blob(90, 50);
    V_record* plain = line(far1, j, px(10, 50), px(50, 50), 40);
    V_record* closed = circular(V_CIRCLE, j, j, px(50, 50), px(50, 50), px(50, 60), 10 * K, 60);
    V_record* passing = line(far1, far2, px(10, 52), px(90, 52), 80);
    V_Remove_topo_references(far1, passing);
    V_Remove_topo_references(far2, passing);
    (void)V_Add_topo_ref(j, passing);
    // Referenced three times: in the list, out, and back in.
    V_record* thrice = line(j, far2, px(50, 50), px(90, 50), 40);
    (void)V_Add_topo_ref(j, thrice);
    (void)V_Add_topo_ref(j, thrice);
    ASSERT_EQ(collect_junction_links(j), 1);
    const VrJunctionWork& w = vrJunctionWork();
    EXPECT_EQ(std::vector<V_record*>(w.links, w.links + w.linkCount),
              (std::vector<V_record*>{plain, thrice}));
    EXPECT_EQ(std::vector<V_record*>(w.others, w.others + w.otherCount),
              (std::vector<V_record*>{closed, passing}));
}

TEST_F(VrJunctionTest, CollectionFailsWhenAListOverflows)
{
    struct Case {
        int links, closed, expected;
    };
    for (const Case c : {Case{32, 0, 1}, Case{33, 0, 0}, Case{0, 16, 1}, Case{0, 17, 0}}) {
        SCOPED_TRACE(testing::Message() << c.links << " links, " << c.closed << " closed");
        V_record* j = blob(500, 500);
        V_record* far = blob(10, 10);
        for (int i = 0; i < c.links; ++i)
            (void)line(j, far, px(500, 500), px(10, 10 + i), 40);
        for (int i = 0; i < c.closed; ++i)
            (void)line(j, j, px(500, 500), px(500, 500), 40);
        EXPECT_EQ(collect_junction_links(j), c.expected);
        for (int type : {V_LINE, V_BLOB})
            V_Free_type_lists(type);
    }
}

// --- Tolerances -----------------------------------------------------------------

TEST_F(VrJunctionTest, ExtensionLimitDoublesOnlyForSteepStraightPairs)
{
    V_record* j = blob(0, 0);
    V_record* e = blob(100, 100);
    V_record* a = line(j, e, px(10, 10), px(20, 10), 10);
    const auto at = [&](double degrees) {
        const double r = degrees * M_PI / 180;
        return line(j, e, px(50, 50),
                    {50 * K + static_cast<int32_t>(std::lround(30 * K * std::cos(r))),
                     50 * K + static_cast<int32_t>(std::lround(30 * K * std::sin(r)))},
                    30);
    };
    struct Case {
        double degrees;
        double limit;
    };
    // sin 50° = 0.766; the length doubles only beyond it.
    for (const Case c : {Case{90, 20 * K}, Case{60, 20 * K}, Case{45, 10 * K}, Case{30, 10 * K},
                         Case{0, 10 * K}}) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(extension_limit(a, at(c.degrees)), c.limit);
    }
    V_record* arc = circular(V_ARC, j, e, px(60, 50), px(50, 60), px(50, 50), 10 * K, 20);
    EXPECT_EQ(extension_limit(a, arc), 10 * K);
}

TEST_F(VrJunctionTest, EndReachGrowsForShortLinks)
{
    V_record* j = blob(0, 0);
    V_record* e = blob(100, 0);
    struct Case {
        int32_t length;
        double reach; // pixels; width 20 gives w = 2
    };
    for (const Case c : {Case{40, 2}, Case{19, 4}, Case{11, 5}, Case{5, 6}, Case{0, 6}}) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(end_reach(line(j, e, px(0, 0), px(100, 0), c.length)), c.reach * K);
    }
}

// --- Placement ------------------------------------------------------------------

// Corners: two strokes traced short of, or past, the point where their
// lines cross meet exactly there, and the junction moves onto it.
TEST_F(VrJunctionTest, CornersMeetExactlyAtTheCrossing)
{
    struct Case {
        const char* name;
        VrPoint aStart, aEnd, bStart, bEnd;
    };
    const Case cases[] = {
        {"square, short", px(10, 50), px(48, 50), px(50, 10), px(50, 47)},
        {"square, past", px(10, 50), px(53, 50), px(50, 10), px(50, 52)},
        {"45 degrees", px(10, 50), px(47, 50), px(80, 80), px(52, 52)},
        {"one short, one past", px(10, 50), px(46, 50), px(50, 90), px(50, 48)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V_record* j = blob(50, 51);
        V_record* farA = blob(c.aStart.x / K, c.aStart.y / K);
        V_record* farB = blob(c.bStart.x / K, c.bStart.y / K);
        V_record* a = line(farA, j, c.aStart, c.aEnd, 38);
        V_record* b = line(farB, j, c.bStart, c.bEnd, 38);
        runPasses();
        EXPECT_EQ(endOf(a), px(50, 50));
        EXPECT_EQ(endOf(b), px(50, 50));
        EXPECT_EQ(a->ext.endJunction, j);
        EXPECT_EQ(b->ext.endJunction, j);
        EXPECT_EQ(centreOf(j), px(50, 50));
        EXPECT_EQ(j->width, 10);
        // The far ends had one link each: their junctions moved onto them.
        EXPECT_EQ(startOf(a), c.aStart);
        EXPECT_EQ(centreOf(farA), c.aStart);
        for (int type : {V_LINE, V_BLOB})
            V_Free_type_lists(type);
    }
}

TEST_F(VrJunctionTest, ParallelLinksEndOnJunctionsOfTheirOwn)
{
    V_record* j = blob(50, 65);
    V_record* west = blob(10, 50);
    V_record* east = blob(90, 80);
    V_record* a = line(west, j, px(10, 50), px(48, 50), 38);
    V_record* b = line(east, j, px(90, 80), px(52, 80), 38);
    runPasses();
    const auto records = of(1u << V_BLOB);
    EXPECT_EQ(std::count(records.begin(), records.end(), j), 0) << "replaced";
    EXPECT_EQ(endOf(a), px(48, 50));
    EXPECT_EQ(endOf(b), px(52, 80));
    ASSERT_NE(a->ext.endJunction, b->ext.endJunction);
    for (V_record* r : {a, b}) {
        V_record* n = r->ext.endJunction;
        EXPECT_EQ(refs(n), std::vector<V_record*>{r});
        EXPECT_EQ(centreOf(n), endOf(r));
        EXPECT_FALSE(r->typeWord & VR_J_END_PLACED);
    }
}

TEST_F(VrJunctionTest, SevenLinksAtAJunctionEachGetTheirOwn)
{
    V_record* j = blob(100, 100);
    std::vector<V_record*> links;
    for (int i = 0; i < 7; ++i) {
        const double r = i * 2 * M_PI / 7;
        const int32_t dx = static_cast<int32_t>(std::lround(std::cos(r) * 40));
        const int32_t dy = static_cast<int32_t>(std::lround(std::sin(r) * 40));
        V_record* far = blob(100 + dx, 100 + dy);
        links.push_back(line(far, j, px(100 + dx, 100 + dy), px(100 + dx / 8, 100 + dy / 8), 35));
    }
    std::vector<VrPoint> ends;
    for (V_record* l : links)
        ends.push_back(endOf(l));
    runPasses();
    std::set<V_record*> junctions;
    for (size_t i = 0; i < links.size(); ++i) {
        V_record* n = links[i]->ext.endJunction;
        EXPECT_NE(n, j);
        EXPECT_EQ(refs(n), std::vector<V_record*>{links[i]});
        // Settled on its own line: it stays where it was, within a unit.
        EXPECT_NEAR(endOf(links[i]).x, ends[i].x, 1);
        EXPECT_NEAR(endOf(links[i]).y, ends[i].y, 1);
        junctions.insert(n);
    }
    EXPECT_EQ(junctions.size(), 7u);
}

// One fixed link F and two others: every end goes to the mean of their
// crossings with F weighted by their lengths; F keeps its geometry.
TEST_F(VrJunctionTest, SeveralLinksMeetAtTheWeightedMeanOfTheirCrossings)
{
    V_record* j = blob(50, 50, 50); // W10 = 5 pixels
    V_record* f = line(blob(10, 50), j, px(10, 50), px(48, 50), 38);
    f->typeWord |= VR_J_FIXED;
    // Crosses F at (51, 50), length 30.
    V_record* a = line(blob(51, 10), j, px(51, 10), px(51, 47), 30);
    // On y = x + 3: crosses F at (47, 50), length 10.
    V_record* b = line(blob(77, 80), j, px(77, 80), px(49, 52), 10);
    ASSERT_EQ(collect_junction_links(j), 1);
    meet_several_links(j);
    // (30 * 51 + 10 * 47) / 40 = 50.
    for (V_record* r : {f, a, b})
        EXPECT_EQ(endOf(r), px(50, 50));
    EXPECT_EQ(f->typeWord & (VR_J_END_PLACED | VR_J_END_MOVED), VR_J_END_PLACED);
    EXPECT_EQ(a->typeWord & (VR_J_END_PLACED | VR_J_END_MOVED), VR_J_END_PLACED | VR_J_END_MOVED);
    EXPECT_EQ(b->typeWord & (VR_J_END_PLACED | VR_J_END_MOVED), VR_J_END_PLACED | VR_J_END_MOVED);
    EXPECT_FALSE((f->typeWord | a->typeWord | b->typeWord) & VR_J_EXCLUDED);
}

// A short stub ends just short of a long line that passes its junction:
// it lands on the line, which is split there.
TEST_F(VrJunctionTest, StubLandsOnAPassingLinkWhichIsSplitThere)
{
    V_record* west = blob(10, 50);
    V_record* east = blob(90, 50);
    V_record* long1 = line(west, east, px(10, 50), px(90, 50), 80);
    V_record* j = blob(50, 47);
    (void)V_Add_topo_ref(j, long1);
    V_record* stub = line(blob(50, 10), j, px(50, 10), px(50, 46), 36);
    runPasses();
    EXPECT_EQ(V_Get_type(long1), V_JOINED_LINE);
    EXPECT_EQ(endOf(stub), px(50, 50));
    V_record* n = stub->ext.endJunction;
    EXPECT_EQ(centreOf(n), px(50, 50));
    const auto pieces = of(1u << V_LINE);
    std::vector<V_record*> split;
    for (V_record* r : pieces)
        if (r->ext.owner == long1)
            split.push_back(r);
    ASSERT_EQ(split.size(), 2u);
    V_record* first = split[0]->ext.startJunction == west ? split[0] : split[1];
    V_record* second = first == split[0] ? split[1] : split[0];
    EXPECT_EQ(startOf(first), px(10, 50));
    EXPECT_EQ(endOf(first), px(50, 50));
    EXPECT_EQ(first->ext.endJunction, n);
    EXPECT_EQ(startOf(second), px(50, 50));
    EXPECT_EQ(second->ext.startJunction, n);
    EXPECT_EQ(second->ext.endJunction, east);
    EXPECT_EQ(refSet(n), (std::multiset<V_record*>{first, second, stub}));
    EXPECT_EQ(refs(west), std::vector<V_record*>{first});
    EXPECT_EQ(refs(east), std::vector<V_record*>{second});
    EXPECT_EQ(first->typeWord & V_MARK_MASK, 0x0400);
}

// Stubs from both sides end at one junction that a long line passes: both
// land on the line at the same point, the piece between the two landing
// junctions has no length, and the two junctions become one.
TEST_F(VrJunctionTest, StubsFromBothSidesJoinOnThePassingLink)
{
    V_record* west = blob(10, 50);
    V_record* east = blob(90, 50);
    V_record* long1 = line(west, east, px(10, 50), px(90, 50), 80);
    V_record* j = blob(50, 50);
    (void)V_Add_topo_ref(j, long1);
    V_record* up = line(blob(50, 10), j, px(50, 10), px(50, 47), 37);
    V_record* down = line(blob(50, 90), j, px(50, 90), px(50, 53), 37);
    runPasses();
    EXPECT_EQ(endOf(up), px(50, 50));
    EXPECT_EQ(endOf(down), px(50, 50));
    V_record* n = up->ext.endJunction;
    ASSERT_EQ(down->ext.endJunction, n);
    EXPECT_EQ(centreOf(n), px(50, 50));
    std::vector<V_record*> split;
    for (V_record* r : of(1u << V_LINE))
        if (r->ext.owner == long1)
            split.push_back(r);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(refSet(n), (std::multiset<V_record*>{split[0], split[1], up, down}));
    for (V_record* r : split)
        EXPECT_NE(startOf(r), endOf(r));
}

// Two stubs from one side land on a passing line a pixel either side of
// their junction: they meet at the mean of their landing points weighted by
// their squared lengths, (900 * 49 + 100 * 51) / 1000 = 49.2 pixels.
TEST_F(VrJunctionTest, LandingsOnOneLinkAreAveragedBySquaredLength)
{
    V_record* long1 = line(blob(10, 50), blob(90, 50), px(10, 50), px(90, 50), 80);
    V_record* j = blob(50, 48);
    (void)V_Add_topo_ref(j, long1);
    V_record* heavy = line(blob(49, 10), j, px(49, 10), px(49, 46), 30);
    V_record* light = line(blob(51, 10), j, px(51, 10), px(51, 46), 10);
    runPasses();
    const VrPoint mean{(900 * 49 * K + 100 * 51 * K) / 1000, 50 * K};
    EXPECT_EQ(endOf(heavy), mean);
    EXPECT_EQ(endOf(light), mean);
    V_record* n = heavy->ext.endJunction;
    ASSERT_EQ(light->ext.endJunction, n);
    EXPECT_EQ(centreOf(n), mean);
    EXPECT_EQ(refs(n).size(), 4u);
}

// Two lines cross where the tracer left one blob: the blob gives way to a
// junction at the crossing, and each line is cut there in two.
TEST_F(VrJunctionTest, CrossingLinesAreCutAtTheirCrossing)
{
    V_record* west = blob(10, 50);
    V_record* east = blob(90, 50);
    V_record* north = blob(52, 10);
    V_record* south = blob(48, 90);
    V_record* h = line(west, east, px(10, 50), px(90, 50), 80);
    V_record* v = line(north, south, px(52, 10), px(48, 90), 80);
    V_record* j = blob(50, 50);
    (void)V_Add_topo_ref(j, h);
    (void)V_Add_topo_ref(j, v);
    runPasses();
    EXPECT_EQ(V_Get_type(h), V_JOINED_LINE);
    EXPECT_EQ(V_Get_type(v), V_JOINED_LINE);
    std::multiset<V_record*> pieces;
    V_record* crossing = nullptr;
    for (V_record* r : of(1u << V_LINE)) {
        ASSERT_TRUE(r->ext.owner == h || r->ext.owner == v);
        pieces.insert(r);
        const bool towardWest = r->ext.startJunction == west || r->ext.startJunction == north;
        crossing = towardWest ? r->ext.endJunction : r->ext.startJunction;
    }
    ASSERT_EQ(pieces.size(), 4u);
    ASSERT_NE(crossing, nullptr);
    // (52, 10)-(48, 90) meets y = 50 at x = 50.
    EXPECT_EQ(centreOf(crossing), px(50, 50));
    EXPECT_EQ(refSet(crossing), pieces);
    EXPECT_EQ(crossing->width, 10);
}

// A crossing of four lines that angle snapping has fixed on x = 119 and
// y = 99, their ends short of the crossing as the tracer leaves them: two
// pairs join there and a third link lands there, all at the one point. Every
// link must end on one junction at the crossing; two junctions there each
// claiming the upward line's end left one of them naming a line that does
// not end there.
TEST_F(VrJunctionTest, SnappedLinesCrossingAtOnePointShareOneJunction)
{
    V_record* j = blob(119, 99);
    const auto fixedLine = [&](V_record* a, V_record* b, VrPoint s, VrPoint e, int32_t length,
                               bool horizontal) {
        V_record* r = line(a, b, s, e, length);
        if (horizontal) {
            r->ext.centreY = 99 * K;
            r->ext.dirX = static_cast<int16_t>(s.x > e.x ? 32767 : -32767);
            r->ext.dirY = 0;
        } else {
            r->ext.centreX = 119 * K;
            r->ext.dirX = 0;
            r->ext.dirY = static_cast<int16_t>(s.y > e.y ? 32767 : -32767);
        }
        r->typeWord |= VR_J_FIXED;
        return r;
    };
    V_record* right = fixedLine(j, blob(217, 99), px(122, 100), px(217, 99), 95, true);
    V_record* up = fixedLine(j, blob(120, 22), px(120, 97), px(120, 22), 75, false);
    V_record* left = fixedLine(blob(22, 99), j, px(22, 99), px(117, 100), 95, true);
    V_record* down = fixedLine(j, blob(119, 177), px(120, 102), px(119, 177), 75, false);
    runPasses();
    std::vector<V_record*> atCrossing;
    for (V_record* b : of(1u << V_BLOB))
        if (centreOf(b) == px(119, 99))
            atCrossing.push_back(b);
    ASSERT_EQ(atCrossing.size(), 1u);
    // each line, or the one piece a cut line keeps, ends there once
    std::multiset<V_record*> held;
    for (V_record* r : refs(atCrossing[0]))
        held.insert(V_Get_type(r) == V_LINE && r->ext.owner ? r->ext.owner : r);
    EXPECT_EQ(held, (std::multiset<V_record*>{right, up, left, down}));
}

// A '#': each long line crosses two others, so each is cut twice and every
// crossing junction holds four pieces.
TEST_F(VrJunctionTest, HashOfLinesIsCutIntoTwelvePieces)
{
    V_record* lines[4];
    for (int i = 0; i < 2; ++i) {
        const int32_t at = i == 0 ? 30 : 70;
        lines[i] = line(blob(10, at), blob(90, at), px(10, at), px(90, at), 80);
        lines[2 + i] = line(blob(at, 10), blob(at, 90), px(at, 10), px(at, 90), 80);
    }
    for (int h = 0; h < 2; ++h) {
        for (int v = 2; v < 4; ++v) {
            V_record* j = blob(v == 2 ? 31 : 69, h == 0 ? 29 : 71);
            (void)V_Add_topo_ref(j, lines[h]);
            (void)V_Add_topo_ref(j, lines[v]);
        }
    }
    runPasses();
    const auto pieces = of(1u << V_LINE);
    EXPECT_EQ(pieces.size(), 12u);
    int crossings = 0;
    for (V_record* j : of(1u << V_BLOB)) {
        const VrPoint c = centreOf(j);
        if (refs(j).size() != 4)
            continue;
        ++crossings;
        EXPECT_TRUE(c.x == 30 * K || c.x == 70 * K);
        EXPECT_TRUE(c.y == 30 * K || c.y == 70 * K);
        for (V_record* r : refs(j))
            EXPECT_TRUE(startOf(r) == c || endOf(r) == c);
    }
    EXPECT_EQ(crossings, 4);
    for (V_record* l : lines)
        EXPECT_EQ(V_Get_type(l), V_JOINED_LINE);
}

// Two strokes that run together for a stretch: the crossover's own links
// end on its nodes, the blob it was made from goes, and the crossover is
// dissolved into its segment and two nodes. A node that the junction passes
// already made a blob (and so listed) is not listed again: it stood twice
// in the blob list and was freed twice.
TEST_F(VrJunctionTest, CrossoverIsDissolvedIntoItsSegmentAndNodes)
{
    for (const bool nodeMadeBlob : {false, true}) {
        SCOPED_TRACE(nodeMadeBlob);
        TearDown();
        SetUp();
        V_record* a = blob(10, 40);
        V_record* b = blob(90, 60);
        const auto node = [&](int32_t x, int32_t y) {
            V_record* n = V_Create_record(V_NODE);
            n->typeWord |= V_EXTENDED;
            n->width = 20;
            n->node.centreX = x * K;
            n->node.centreY = y * K;
            return n;
        };
        V_record* node1 = node(45, 50);
        V_record* node2 = node(55, 50);
        V_record* link1 = line(a, a, px(10, 40), px(45, 50), 36);
        V_Remove_topo_references(a, link1);
        (void)V_Add_topo_ref(a, link1);
        link1->ext.endJunction = node1;
        V_record* link2 = line(b, b, px(55, 50), px(90, 60), 36);
        V_Remove_topo_references(b, link2);
        (void)V_Add_topo_ref(b, link2);
        link2->ext.startJunction = node2;
        link2->ext.endJunction = b;
        V_record* intvec = V_Create_record(V_LINE);
        intvec->typeWord |= V_EXTENDED;
        intvec->width = 20;
        intvec->ext.startJunction = node1;
        intvec->ext.endJunction = node2;
        intvec->ext.startX = 45 * K;
        intvec->ext.startY = 50 * K;
        intvec->ext.endX = 55 * K;
        intvec->ext.endY = 50 * K;
        intvec->ext.centreX = 50 * K;
        intvec->ext.centreY = 50 * K;
        intvec->ext.dirX = -32767;
        node1->node.firstLink = intvec;
        node1->node.secondLink = link1;
        node2->node.firstLink = intvec;
        node2->node.secondLink = link2;
        V_record* j = blob(50, 50);
        V_record* x = V_Create_record(V_CROSSOVER);
        x->crossover.link1 = link1;
        x->crossover.link2 = link2;
        x->crossover.intvec = intvec;
        x->crossover.blob = j;
        V_Link_record(x);
        (void)V_Add_topo_ref(j, x);
        (void)V_Add_topo_ref(j, x);
        if (nodeMadeBlob)
            V_Node_to_blob(node1);
        runPasses();
        // Every record stands once in the lists (a record linked twice
        // would make a list run in a circle: the walk stops at a repeat).
        std::set<const V_record*> seen;
        bool once = true;
        for (const V_record* o = V_Get_anchor()->next; o && once; o = o->next)
            for (int type = 0; type < V_TYPE_LISTS && once; ++type)
                for (const V_record* r = o->object.lists[type]; r && once; r = r->next)
                    once = seen.insert(r).second;
        EXPECT_TRUE(once);
        EXPECT_TRUE(of(1u << V_CROSSOVER).empty());
        if (nodeMadeBlob)
            continue;
        const auto blobs = of(1u << V_BLOB);
        EXPECT_EQ(std::count(blobs.begin(), blobs.end(), j), 0);
        const auto nodes = of(1u << V_NODE);
        EXPECT_EQ(std::set<V_record*>(nodes.begin(), nodes.end()),
                  (std::set<V_record*>{node1, node2}));
        const auto lines = of(1u << V_LINE);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), intvec), 1);
        EXPECT_EQ(link1->ext.endJunction, node1);
        EXPECT_EQ(link2->ext.startJunction, node2);
        // Their ends at the nodes count as placed: the links keep them.
        EXPECT_EQ(endOf(link1), px(45, 50));
        EXPECT_EQ(startOf(link2), px(55, 50));
    }
}

TEST_F(VrJunctionTest, PairDecisionFollowsTheTable)
{
    using O = VrPairOutcome;
    struct Case {
        const char* name;
        VrPairTerms t;
        O outcome;
        bool aPasses, bPasses;
    };
    // Fields: pA pB iA iB nA10 nB10 xA xB LA LB hB farB.
    const Case cases[] = {
        {"both open, both inside", {0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}, O::Join, 0, 0},
        {"both open, B landed", {0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0}, O::Nothing, 0, 0},
        {"A open outside, short B", {0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0}, O::Join, 0, 0},
        {"A open outside, long B", {0, 1, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0}, O::AOntoB, 0, 0},
        {"A open outside, excluded", {0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}, O::Nothing, 0, 0},
        {"A open inside, B joined", {0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0}, O::AOntoB, 0, 0},
        {"A open inside, short B landed", {0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0}, O::Nothing, 0, 0},
        {"B open outside, long A", {1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0}, O::BOntoA, 0, 0},
        {"B open outside, long A, landed", {1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0}, O::Nothing, 0, 0},
        {"B open inside, short A", {1, 0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0}, O::Join, 0, 0},
        {"B open inside, joined A", {1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0}, O::BOntoA, 0, 0},
        {"placed, A outside, short B", {1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0}, O::Join, 1, 0},
        {"placed, A outside, long B", {1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0}, O::AOntoB, 1, 0},
        {"placed, B outside, short A", {1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0}, O::Join, 0, 1},
        {"placed, B outside, long A", {1, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0}, O::BOntoA, 0, 1},
        {"placed, B outside, A joined", {1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0}, O::Nothing, 0, 0},
        {"placed, B outside, long A, B joined",
         {1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0},
         O::BOntoA,
         0,
         1},
        {"placed inside, A joined", {1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0}, O::BOntoA, 0, 0},
        {"placed inside, B joined", {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, O::AOntoB, 0, 0},
        {"placed inside, both short", {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}, O::Join, 0, 0},
        {"placed inside, long B", {1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0}, O::AOntoB, 0, 0},
        {"placed inside, long A", {1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0}, O::BOntoA, 0, 0},
        {"placed inside, both long, B far", {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1}, O::BOntoA, 0, 0},
        {"placed inside, both long, B near", {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0}, O::AOntoB, 0, 0},
        {"placed inside, both long, B far, landed",
         {1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1},
         O::Nothing,
         0,
         0},
        {"both outside", {1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}, O::Nothing, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VrPairDecision d = decide_crossing_pair(c.t);
        EXPECT_EQ(d.outcome, c.outcome);
        EXPECT_EQ(d.aPasses, c.aPasses);
        EXPECT_EQ(d.bPasses, c.bPasses);
    }
}

// A slashed 0's lower left, as the partition left it: the side's pixels
// run a few on into the bow, the slash ends on the bow's stroke, and the
// bow's arc starts just past both. The lines fitted to the side's and
// the slash's pixels cross 7 pixels outside the bow's circle, on the
// paper beyond its stroke: neither end goes there. The side, within a
// pixel of the circle's tangent, meets the arc at the foot of the
// centre's perpendicular on its line, and the slash lands on the arc
// where its line leaves the circle (worked out below from the lines and
// the circle as given).
TEST_F(VrJunctionTest, LinesDoNotMeetBeyondTheArcTheyEndOn)
{
    struct P {
        double x, y;
    };
    const P centre{335, 798};
    const double radius = 19;
    // Each line through two points of its fit; both run through `crossing`.
    const P crossing{317.94, 817.53}, side{315.29, 776.30}, slash{348.88, 763.96};
    ASSERT_GT(std::hypot(crossing.x - centre.x, crossing.y - centre.y), radius + 6);
    // The slash's line crosses the circle: where it leaves it, by its end.
    const auto leaves = [&](P a, P b) {
        const double dx = b.x - a.x, dy = b.y - a.y, fx = a.x - centre.x, fy = a.y - centre.y;
        const double qa = dx * dx + dy * dy, qb = 2 * (fx * dx + fy * dy),
                     qc = fx * fx + fy * fy - radius * radius;
        const double t = (-qb + std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
        return P{a.x + t * dx, a.y + t * dy};
    };
    // The side's line passes within a pixel of the circle's inside: it
    // meets it at the foot of the perpendicular from the centre.
    const auto foot = [&](P a, P b) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double t = ((centre.x - a.x) * dx + (centre.y - a.y) * dy) / (dx * dx + dy * dy);
        return P{a.x + t * dx, a.y + t * dy};
    };
    const P sideMeets = foot(side, crossing), slashLands = leaves(slash, crossing);
    ASSERT_GT(std::hypot(sideMeets.x - centre.x, sideMeets.y - centre.y), radius - 1);

    V_record* j = blob(321, 810, 30);
    V_record* sideLine = line(blob(315, 774), j, px(315, 774), px(320, 809), 35, 21);
    V_record* slashLine = line(blob(348, 766), j, px(348, 766), px(322, 810), 51, 22);
    for (const auto& [r, from] : {std::pair{sideLine, side}, std::pair{slashLine, slash}}) {
        r->ext.centreX = static_cast<int32_t>(std::lround((from.x + crossing.x) / 2 * K));
        r->ext.centreY = static_cast<int32_t>(std::lround((from.y + crossing.y) / 2 * K));
        const VrDirection d = vrUnitDirection(static_cast<int32_t>((from.x - crossing.x) * K),
                                              static_cast<int32_t>((from.y - crossing.y) * K));
        r->ext.dirX = d.x;
        r->ext.dirY = d.y;
    }
    V_record* arc =
        circular(V_ARC, j, blob(354, 800), px(321, 811), px(354, 800), px(335, 798), 19 * K, 40);
    arc->width = 21;
    ASSERT_EQ(collect_junction_links(j), 1);
    resolve_open_ends(j);
    const auto at = [](VrPoint p) { return P{p.x / double(K), p.y / double(K)}; };
    const auto expectAt = [](P got, P want, const char* what) {
        EXPECT_NEAR(got.x, want.x, 0.05) << what;
        EXPECT_NEAR(got.y, want.y, 0.05) << what;
    };
    expectAt(at(endOf(sideLine)), sideMeets, "side");
    expectAt(at(startOf(arc)), sideMeets, "arc");
    expectAt(at(endOf(slashLine)), slashLands, "slash");
}

// A short bar along y = 50 running right to J (20 pixels, shorter than the
// arc), its skeleton end two pixels past the strokes' meeting point, and an
// arc leaving J. Smooth: the circle about (50, 36) of radius 16, two pixels
// too large, crosses the bar's line at x = 50 -+ sqrt(16^2 - 14^2) = 42.25
// and 57.75, past the bar's end; they meet at the tangent point instead,
// halfway between the foot (50, 50) and the circle's nearest point (50, 52).
// At a corner of 30 degrees (centre (58, 50 - 8 sqrt 3), radius 16: the
// crossings at x = 50 and 66) or a square one (centre (60, 50), radius 10:
// x = 50 and 70) the crossing by the bar's end stands.
TEST_F(VrJunctionTest, LineMeetsAnArcAtTheirTangentPointOrCrossing)
{
    struct Case {
        const char* name;
        double centreX, centreY, radius;
        VrPoint arcStart, arcEnd;
        double meetX, meetY;
    };
    const double rise = 16 * std::sqrt(3.0) / 2; // a 30 degree corner, radius 16
    const Case cases[] = {
        {"smooth, circle crosses", 50, 36, 16, px(51, 52), px(66, 36), 50, 51},
        {"30 degree corner", 58, 50 - rise, 16, px(51, 50), px(74, 36), 50, 50},
        {"square corner", 60, 50, 10, px(50, 51), px(60, 60), 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V_record* j = blob(51, 50);
        V_record* a = line(blob(32, 50), j, px(32, 50), px(52, 50), 20);
        const VrPoint centre{static_cast<int32_t>(std::lround(c.centreX * K)),
                             static_cast<int32_t>(std::lround(c.centreY * K))};
        V_record* arc =
            circular(V_ARC, j, blob(c.arcEnd.x / K, c.arcEnd.y / K), c.arcStart, c.arcEnd, centre,
                     static_cast<int32_t>(std::lround(c.radius * K)), 24);
        ASSERT_EQ(collect_junction_links(j), 1);
        meet_two_links(j, a, arc);
        for (const VrPoint got : {endOf(a), startOf(arc)}) {
            EXPECT_NEAR(got.x, c.meetX * K, K / 8);
            EXPECT_NEAR(got.y, c.meetY * K, K / 8);
        }
        for (int type : {V_LINE, V_ARC, V_BLOB})
            V_Free_type_lists(type);
    }
}

// --- Refits ---------------------------------------------------------------------

TEST_F(VrJunctionTest, ArcRefitStaysOnItsCircle)
{
    // Pixels of a circle of radius 20 about (50, 50), the quarter from 0°
    // to 90°; the end moved along the circle to (38, 66), at 127°.
    V_record* a = blob(70, 50);
    V_record* b = blob(50, 70);
    V_record* arc = circular(V_ARC, a, b, px(70, 50), px(50, 70), px(50, 50), 20 * K, 0);
    V_Clear_regres(arc->ext.regres);
    for (int deg = 0; deg <= 90; deg += 3) {
        const double r = deg * M_PI / 180;
        V_Add_point_regres(arc->ext.regres,
                           static_cast<uint16_t>(std::lround(50 + 20 * std::cos(r))),
                           static_cast<uint16_t>(std::lround(50 + 20 * std::sin(r))));
    }
    arc->weight = 31;
    arc->ext.endX = 38 * K;
    arc->ext.endY = 66 * K;
    arc->typeWord |= VR_J_START_PLACED | VR_J_END_PLACED | VR_J_END_MOVED;
    refit_arc_ends(arc);
    ASSERT_EQ(V_Get_type(arc), V_ARC);
    EXPECT_NEAR(arc->ext.centreX, 50 * K, K / 2);
    EXPECT_NEAR(arc->ext.centreY, 50 * K, K / 2);
    EXPECT_NEAR(arc->ext.radius, 20 * K, K / 2);
    EXPECT_FALSE(arc->typeWord & (VR_J_START_MOVED | VR_J_END_MOVED));
}

// A ring of radius 16 about (50, 50) open by a few pixels, its pixels
// clean or each a pixel off in a fixed pattern (a ragged edge's skeleton),
// its ends placed by the junctions at its gap 1.4 pixels apart, one of them
// 0.7 pixels outside: the circle through two ends so close together turns
// about them with the chord's direction, so the refit keeps the ring on its
// pixels instead (within half a pixel), the ends where they were placed.
TEST_F(VrJunctionTest, NearlyClosedArcKeepsItsCentreWhenItsEndsMove)
{
    for (const bool ragged : {false, true}) {
        SCOPED_TRACE(ragged ? "ragged" : "clean");
        V_record* a = blob(66, 50);
        V_record* b = blob(66, 51);
        V_record* arc = circular(V_ARC, a, b, px(66, 49), px(66, 52), px(50, 50), 16 * K, 0);
        V_Clear_regres(arc->ext.regres);
        int count = 0;
        for (int deg = 8; deg <= 352; deg += 4, ++count) {
            const double r = deg * M_PI / 180;
            const int jitter = ragged ? (count * 7 % 3) - 1 : 0;
            V_Add_point_regres(arc->ext.regres,
                               static_cast<uint16_t>(std::lround(50 + (16 + jitter) * std::cos(r))),
                               static_cast<uint16_t>(std::lround(50 + 16 * std::sin(r))));
        }
        arc->weight = static_cast<uint16_t>(count);
        const double s = 4 * M_PI / 180, e = -1 * M_PI / 180;
        arc->ext.startX = static_cast<int32_t>(std::lround((50 + 16.7 * std::cos(s)) * K));
        arc->ext.startY = static_cast<int32_t>(std::lround((50 + 16.7 * std::sin(s)) * K));
        arc->ext.endX = static_cast<int32_t>(std::lround((50 + 16 * std::cos(e)) * K));
        arc->ext.endY = static_cast<int32_t>(std::lround((50 + 16 * std::sin(e)) * K));
        const VrPoint start{arc->ext.startX, arc->ext.startY};
        const VrPoint end{arc->ext.endX, arc->ext.endY};
        arc->typeWord |= VR_J_START_PLACED | VR_J_END_PLACED | VR_J_START_MOVED | VR_J_END_MOVED;
        refit_arc_ends(arc);
        ASSERT_EQ(V_Get_type(arc), V_ARC);
        EXPECT_NEAR(arc->ext.centreX, 50 * K, K / 2);
        EXPECT_NEAR(arc->ext.centreY, 50 * K, K / 2);
        EXPECT_NEAR(arc->ext.radius, 16 * K, K / 2);
        EXPECT_EQ(arc->ext.startX, start.x);
        EXPECT_EQ(arc->ext.startY, start.y);
        EXPECT_EQ(arc->ext.endX, end.x);
        EXPECT_EQ(arc->ext.endY, end.y);
    }
}

TEST_F(VrJunctionTest, ArcsWithoutLengthAreReportedAsLines)
{
    V_record* a = blob(50, 50);
    V_record* b = blob(50, 50);
    V_record* arc = circular(V_ARC, a, b, {50 * K, 50 * K}, {50 * K + 700, 50 * K + 300},
                             px(40, 50), 10 * K, 12);
    process_junctions();
    EXPECT_EQ(V_Get_type(arc), V_LINE);
    EXPECT_TRUE(consistent());
}

// --- Splitting ------------------------------------------------------------------

// A line cut at two points: the pieces follow the larger coordinate
// difference of the line, whatever order the cuts came in.
TEST_F(VrJunctionTest, LineCutTwiceGivesThreePiecesInOrder)
{
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const auto at = [&](int32_t along, int32_t across) {
            return vertical ? px(across, along) : px(along, across);
        };
        V_record* s = blob(vertical ? 50 : 90, vertical ? 90 : 50);
        V_record* e = blob(vertical ? 52 : 10, vertical ? 10 : 52);
        // Runs backwards so that ascending keys mean away from the start.
        V_record* l = line(s, e, at(90, 50), at(10, 52), 80);
        V_record* near = blob(0, 0);
        V_record* far = blob(0, 0);
        for (auto [n, along] : {std::pair{near, 70}, std::pair{far, 30}}) {
            const VrPoint p = at(along, 51);
            n->blob.centreX = p.x;
            n->blob.centreY = p.y;
            (void)V_Add_topo_ref(n, l);
            (void)V_Add_topo_ref(n, l);
        }
        add_split_marker(l, far);
        add_split_marker(l, near);
        split_lines_at_junctions();
        EXPECT_TRUE(consistent());
        EXPECT_EQ(V_Get_type(l), V_JOINED_LINE);
        std::vector<V_record*> pieces;
        for (V_record* r : of(1u << V_LINE))
            if (r->ext.owner == l)
                pieces.push_back(r);
        ASSERT_EQ(pieces.size(), 3u);
        std::sort(pieces.begin(), pieces.end(), [&](V_record* x, V_record* y) {
            return vertical ? x->ext.startY > y->ext.startY : x->ext.startX > y->ext.startX;
        });
        const V_record* junctions[] = {s, near, far, e};
        const VrPoint points[] = {at(90, 50), at(70, 51), at(30, 51), at(10, 52)};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pieces[i]->ext.startJunction, junctions[i]);
            EXPECT_EQ(pieces[i]->ext.endJunction, junctions[i + 1]);
            EXPECT_EQ(startOf(pieces[i]), points[i]);
            EXPECT_EQ(endOf(pieces[i]), points[i + 1]);
            EXPECT_EQ(pieces[i]->width, 20);
        }
        EXPECT_EQ(refs(s), std::vector<V_record*>{pieces[0]});
        EXPECT_EQ(refs(near), (std::vector<V_record*>{pieces[0], pieces[1]}));
        EXPECT_EQ(refs(far), (std::vector<V_record*>{pieces[1], pieces[2]}));
        EXPECT_EQ(refs(e), std::vector<V_record*>{pieces[2]});
        for (int type : {V_LINE, V_JOINED_LINE, V_BLOB})
            V_Free_type_lists(type);
    }
}

// A knot of a dithered area leaves a line of no length running from a
// junction back to it and held there once. Cut where another junction at
// the same place names it twice, its first piece takes the junction's
// place and its last piece points back unheld, as the line did: the split
// ends without error and leaves the database whole.
TEST_F(VrJunctionTest, LineHeldOnceAtBothEndsIsCutWithoutError)
{
    V_record* j = blob(50, 50);
    V_record* l = line(j, j, px(50, 50), px(50, 50), 1);
    V_Remove_topo_references(j, l);
    (void)V_Add_topo_ref(j, l);
    (void)line(blob(10, 50), j, px(10, 50), px(50, 50), 40);
    V_record* cut = blob(50, 50);
    (void)V_Add_topo_ref(cut, l);
    (void)V_Add_topo_ref(cut, l);
    add_split_marker(l, cut);
    ASSERT_EQ(trapped([] { split_lines_at_junctions(); }), VR_STATUS_DONE);
    EXPECT_TRUE(consistent());
}

TEST_F(VrJunctionTest, CircleCrossedOnceKeepsItsSeamAtTheCrossing)
{
    V_record* j = blob(70, 50);
    V_record* circle = circular(V_CIRCLE, j, j, px(70, 50), px(70, 50), px(50, 50), 20 * K, 125);
    V_record* top = blob(50, 70);
    V_record* left = blob(30, 50);
    add_split_marker(circle, top);
    EXPECT_EQ(vrSeamSet(circle), 1);
    EXPECT_EQ(vrPieceType(circle), 0);
    EXPECT_EQ(startOf(circle), px(50, 70));
    EXPECT_EQ(endOf(circle), px(50, 70));
    EXPECT_EQ(circle->ext.startJunction, top);
    EXPECT_EQ(circle->ext.endJunction, top);
    // The old junction hands its references over as a replacement would.
    V_Remove_topo_references(j, circle);
    (void)V_Add_topo_ref(top, circle);
    (void)V_Add_topo_ref(top, circle);
    (void)V_Add_topo_ref(left, circle);
    (void)V_Add_topo_ref(left, circle);
    add_split_marker(circle, left);
    EXPECT_EQ(vrPieceType(circle), 3);
    split_lines_at_junctions();
    EXPECT_TRUE(consistent());
    EXPECT_EQ(V_Get_type(circle), V_JOINED_CIRCLE);
    std::vector<V_record*> pieces;
    for (V_record* r : of(1u << V_ARC))
        if (r->ext.owner == circle)
            pieces.push_back(r);
    ASSERT_EQ(pieces.size(), 2u);
    // Counterclockwise from the seam at 90°: 90° -> 180° -> 90°.
    V_record* first = pieces[0]->ext.startJunction == top ? pieces[0] : pieces[1];
    V_record* second = first == pieces[0] ? pieces[1] : pieces[0];
    EXPECT_EQ(first->ext.startJunction, top);
    EXPECT_EQ(first->ext.endJunction, left);
    EXPECT_EQ(endOf(first), px(30, 50));
    EXPECT_EQ(second->ext.startJunction, left);
    EXPECT_EQ(second->ext.endJunction, top);
    EXPECT_EQ(endOf(second), px(50, 70));
    EXPECT_EQ(first->ext.radius, 20 * K);
}

// A curve from (10, 50) to (90, 50) whose tangents run 20 pixels in from
// its ends; its junctions name the tangents, as a replacement leaves them,
// and tangent1 carries a cut at (20, 50).
struct CutCurve {
    V_record *j1, *j2, *curve, *t1, *t2, *n;
};

CutCurve makeCutCurve(VrJunctionTest& t)
{
    CutCurve c{};
    c.j1 = t.blob(10, 50);
    c.j2 = t.blob(90, 50);
    c.curve = V_Create_record(V_CURVE);
    c.curve->typeWord |= V_EXTENDED;
    c.curve->width = 20;
    c.curve->curve.startJunction = c.j1;
    c.curve->curve.endJunction = c.j2;
    c.curve->curve.extended = {10 * K, 50 * K, 90 * K, 50 * K};
    V_Link_record(c.curve);
    const auto tangent = [&](V_record* end, VrPoint s, VrPoint e) {
        V_record* r = V_Create_record(V_LINE);
        r->typeWord |= V_EXTENDED | VR_J_START_PLACED | VR_J_END_PLACED;
        r->width = 20;
        r->weight = 20;
        r->ext.startJunction = c.curve;
        r->ext.endJunction = end;
        r->ext.startX = s.x;
        r->ext.startY = s.y;
        r->ext.endX = e.x;
        r->ext.endY = e.y;
        r->ext.centreX = (s.x + e.x) / 2;
        r->ext.centreY = (s.y + e.y) / 2;
        r->ext.dirX = 32767;
        return r;
    };
    c.t1 = tangent(c.j1, px(30, 50), px(10, 50));
    c.t2 = tangent(c.j2, px(70, 50), px(90, 50));
    c.curve->curve.tangent1 = c.t1;
    c.curve->curve.tangent2 = c.t2;
    (void)V_Add_topo_ref(c.j1, c.t1);
    (void)V_Add_topo_ref(c.j2, c.t2);
    c.n = t.blob(20, 50);
    (void)V_Add_topo_ref(c.n, c.t1);
    (void)V_Add_topo_ref(c.n, c.t1);
    add_split_marker(c.t1, c.n);
    return c;
}

// The piece between the curve and the cut goes, and the curve itself ends
// at the cut.
TEST_F(VrJunctionTest, CutTangentHandsTheCutJunctionToItsCurve)
{
    const CutCurve c = makeCutCurve(*this);
    split_lines_at_junctions();
    EXPECT_TRUE(consistent());
    EXPECT_EQ(c.curve->curve.startJunction, c.n);
    EXPECT_EQ(c.t1->ext.endJunction, c.n);
    EXPECT_EQ(endOf(c.t1), px(20, 50));
    EXPECT_EQ((VrPoint{c.curve->curve.extended.startX, c.curve->curve.extended.startY}),
              px(20, 50));
    const auto lines = of(1u << V_LINE);
    ASSERT_EQ(lines.size(), 1u);
    V_record* rest = lines[0];
    EXPECT_EQ(rest->ext.startJunction, c.n);
    EXPECT_EQ(rest->ext.endJunction, c.j1);
    EXPECT_EQ(startOf(rest), px(20, 50));
    EXPECT_EQ(endOf(rest), px(10, 50));
    EXPECT_EQ(rest->typeWord & V_MARK_MASK, 0);
    EXPECT_EQ(refs(c.n), (std::vector<V_record*>{c.curve, rest}));
    EXPECT_EQ(refs(c.j1), std::vector<V_record*>{rest});
    // The uncut tangent hands its junction back to the curve.
    EXPECT_EQ(refs(c.j2), std::vector<V_record*>{c.curve});
    EXPECT_EQ(c.curve->curve.endJunction, c.j2);
}

// A polyline that holds the curve takes the piece in beside it, turned so
// that the ring still runs end to end.
TEST_F(VrJunctionTest, CutTangentPieceJoinsTheCurvesPolyline)
{
    const CutCurve c = makeCutCurve(*this);
    V_record* poly = V_Create_record(V_POLYLINE);
    poly->typeWord |= V_EXTENDED;
    poly->width = 20;
    V_Link_record(poly);
    V_listlink* k = V_Create_listlink();
    k->member = c.curve;
    k->flags = 1;
    k->next = k->prev = k;
    poly->group.ring = k;
    poly->group.memberCount = 1;
    split_lines_at_junctions();
    const auto lines = of(1u << V_LINE);
    ASSERT_EQ(lines.size(), 1u);
    V_record* rest = lines[0];
    EXPECT_EQ(rest->ext.polylineOwner, poly);
    EXPECT_EQ(rest->typeWord & V_MARK_MASK, 0x0400);
    EXPECT_EQ(poly->group.memberCount, 2);
    ASSERT_EQ(poly->group.ring, rest->ext.listLink);
    EXPECT_EQ(poly->group.ring->flags & 1, 0);
    EXPECT_EQ(poly->group.ring->next, k);
    EXPECT_EQ(k->next, poly->group.ring);
    // The ring runs (10, 50) -> (20, 50) along the piece, then on along
    // the curve, and the polyline's ends follow.
    EXPECT_EQ(poly->group.startJunction, c.j1);
    EXPECT_EQ((VrPoint{poly->group.extended.startX, poly->group.extended.startY}), px(10, 50));
    EXPECT_EQ(poly->group.endJunction, c.j2);
}

TEST_F(VrJunctionTest, CutPolylineMemberIsReplacedByItsPiecesInItsOrientation)
{
    for (int flag : {1, 0}) {
        SCOPED_TRACE(flag);
        V_record* a = blob(10, 50);
        V_record* b = blob(50, 50);
        V_record* c = blob(90, 50);
        V_record* l1 =
            flag ? line(a, b, px(10, 50), px(50, 50), 40) : line(b, a, px(50, 50), px(10, 50), 40);
        V_record* l2 = line(b, c, px(50, 50), px(90, 50), 40);
        V_record* poly = V_Create_record(V_POLYLINE);
        poly->typeWord |= V_EXTENDED;
        poly->width = 20;
        poly->group.startJunction = a;
        poly->group.endJunction = c;
        poly->group.extended = {10 * K, 50 * K, 90 * K, 50 * K};
        V_Link_record(poly);
        V_listlink* k1 = V_Create_listlink();
        V_listlink* k2 = V_Create_listlink();
        k1->member = l1;
        k1->flags = flag;
        k2->member = l2;
        k2->flags = 1;
        k1->next = k1->prev = k2;
        k2->next = k2->prev = k1;
        poly->group.ring = k1;
        poly->group.memberCount = 2;
        for (auto [l, k] : {std::pair{l1, k1}, std::pair{l2, k2}}) {
            l->ext.listLink = k;
            l->ext.polylineOwner = poly;
        }
        V_record* n = blob(30, 50);
        (void)V_Add_topo_ref(n, l1);
        (void)V_Add_topo_ref(n, l1);
        add_split_marker(l1, n);
        // The replaced member's trace goes to the debug log, never to
        // standard output.
        testing::internal::CaptureStdout();
        split_lines_at_junctions();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(consistent());
        EXPECT_EQ(poly->group.memberCount, 3);
        const auto lines = of(1u << V_LINE);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), l1), 0) << "replaced in the ring";
        // Walking the ring from its head: the member from a to n, from n
        // to b, then l2, each in the ring's direction.
        std::vector<VrPoint> walk;
        const V_listlink* k = poly->group.ring;
        for (int i = 0; i < 3; ++i, k = k->next) {
            const V_record* m = k->member;
            EXPECT_EQ(m->ext.polylineOwner, poly);
            EXPECT_EQ(m->ext.listLink, k);
            walk.push_back(k->flags & 1 ? startOf(m) : endOf(m));
            walk.push_back(k->flags & 1 ? endOf(m) : startOf(m));
        }
        EXPECT_EQ(k, poly->group.ring);
        EXPECT_EQ(walk, (std::vector<VrPoint>{px(10, 50), px(30, 50), px(30, 50), px(50, 50),
                                              px(50, 50), px(90, 50)}));
        EXPECT_EQ(poly->group.startJunction, a);
        EXPECT_EQ(poly->group.endJunction, c);
        EXPECT_EQ((VrPoint{poly->group.extended.startX, poly->group.extended.startY}), px(10, 50));
        EXPECT_EQ((VrPoint{poly->group.extended.endX, poly->group.extended.endY}), px(90, 50));
        for (int type : {V_LINE, V_BLOB, V_POLYLINE})
            V_Free_type_lists(type);
    }
}

// --- Out of memory --------------------------------------------------------------

TEST_F(VrJunctionTest, AllocationFailuresUnwindAtEveryStep)
{
    bool completed = false;
    int failures = 0;
    for (long n = 1; !completed && n < 200; ++n) {
        SCOPED_TRACE(n);
        V_record* west = blob(10, 50);
        V_record* east = blob(90, 50);
        V_record* long1 = line(west, east, px(10, 50), px(90, 50), 80);
        V_record* j = blob(50, 50);
        (void)V_Add_topo_ref(j, long1);
        (void)line(blob(50, 10), j, px(50, 10), px(50, 47), 37);
        (void)line(blob(50, 90), j, px(50, 90), px(50, 53), 37);
        V_record* k = blob(20, 20);
        (void)line(blob(5, 20), k, px(5, 20), px(18, 20), 13);
        (void)line(blob(20, 5), k, px(20, 5), px(20, 18), 13);
        V_record* h = line(blob(100, 150), blob(180, 150), px(100, 150), px(180, 150), 80);
        V_record* v = line(blob(140, 110), blob(140, 190), px(140, 110), px(140, 190), 80);
        V_record* x = blob(140, 150);
        (void)V_Add_topo_ref(x, h);
        (void)V_Add_topo_ref(x, v);
        heapFailEveryAllocationFrom(n);
        const int status = trapped([] { process_junctions(); });
        heapFailNthAllocation(0);
        if (status == VR_STATUS_DONE) {
            completed = true;
            EXPECT_TRUE(consistent());
        } else {
            ++failures;
            EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
        }
        for (int type = 0; type < V_TYPE_LISTS; ++type)
            V_Free_type_lists(type);
    }
    EXPECT_TRUE(completed);
    EXPECT_GE(failures, 3);
}

} // namespace
