// Contour-mode line joining on hand-built databases: which pieces end up
// under one joined line, worked out from the joining rules by hand, the
// pass flags and messages, and what the desegmentation reset keeps.

#include "cr2vlib/vr_deseg.h"
#include "cr2vlib/vr_deseg_reset.h"
#include "cr2vlib/vr_map_deseg.h"
#include "vr_map_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

using VrMapDeseg = VrMapTest;

int objectCount(const VrDatabaseHandle* h)
{
    int n = 0;
    for (const V_record* o = h->objects; o; o = o->next)
        ++n;
    return n;
}

// Three collinear pieces from (100, 100) to (190, 100); stubs at right
// angles make the open ends two-way blobs, and the first inner junction
// three-way when asked. The middle piece may be a flat arc.
std::vector<V_record*> threePieces(VrMapTest& t, bool threeWay, bool flatMiddle)
{
    V_record* a = t.blob(100, 100);
    V_record* n1 = threeWay ? t.blob(130, 100) : t.node(130, 100);
    V_record* n2 = t.node(160, 100);
    V_record* b = t.blob(190, 100);
    std::vector<V_record*> pieces = {t.line(a, n1, {100, 100}, {130, 100}),
                                     t.line(n1, n2, {130, 100}, {160, 100}),
                                     t.line(n2, b, {160, 100}, {190, 100})};
    if (flatMiddle)
        V_Change_type(pieces[1], V_FLAT_ARC);
    t.line(a, t.blob(100, 200), {100, 100}, {100, 200});
    t.line(b, t.blob(190, 200), {190, 100}, {190, 200});
    if (threeWay)
        t.line(n1, t.blob(130, 200), {130, 100}, {130, 200});
    return pieces;
}

// Contour lines are joined only where a chain passes a junction of three
// or more ways, and only from lines: a flat arc is no candidate. The work
// bits the joining leaves on the pieces are gone after the pass.
TEST_F(VrMapDeseg, TopologicalPassJoinsLinesThroughThreeWayJunctionsOnly)
{
    struct Case {
        bool threeWay;
        bool flatMiddle;
        size_t joined;
    };
    const Case cases[] = {{false, false, 0}, {true, false, 1}, {true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threeWay << c.flatMiddle);
        TearDown();
        SetUp();
        const auto pieces = threePieces(*this, c.threeWay, c.flatMiddle);
        VrMapTopoDeseg(handle, param);
        expectConsistent();
        const auto joined = records(V_JOINED_LINE);
        ASSERT_EQ(joined.size(), c.joined);
        for (V_record* p : pieces) {
            EXPECT_EQ(p->typeWord & 0x03FF, 0);
            EXPECT_EQ(p->link.owners[0], c.joined ? joined[0] : nullptr);
        }
        if (c.joined) {
            int32_t sx, sy, ex, ey;
            V_Get_ends(joined[0], &sx, &sy, &ex, &ey);
            EXPECT_EQ(std::min(sx, ex), 100);
            EXPECT_EQ(std::max(sx, ex), 190);
            EXPECT_EQ(joined[0]->link.regres->count, 3 * 31);
        }
        EXPECT_EQ(handle->contourPasses[VR_MAP_PASS_TOPO_DESEG], 1);
    }
}

// A joined line whose two ends came to one point at one junction (the
// blob merging after the joining can bring them there) has no length: it
// goes, and its pieces, a loop out of the blob and back, stay as they
// were, owned by nothing. Kept, it reached the junction passes as a line
// from a point to itself and ended the conversion with an internal error.
TEST_F(VrMapDeseg, TopologicalPassDropsJoinedLinesOfNoLength)
{
    V_record* a = blob(100, 100);
    V_record* n = node(140, 100);
    V_record* out = line(a, n, {100, 100}, {140, 100});
    V_record* back = line(n, a, {140, 100}, {100, 100});
    line(a, blob(100, 200), {100, 100}, {100, 200});
    V_record* loop = V_Create_record(V_JOINED_LINE);
    loop->link.startJunction = loop->link.endJunction = a;
    V_Set_start(loop, 100, 100);
    V_Set_end(loop, 100, 100);
    loop->width = 20;
    loop->weight = 82;
    loop->link.regres = V_Create_regres();
    V_Link_record(loop);
    for (V_record* piece : {out, back}) {
        piece->link.owners[0] = loop;
        piece->typeWord |= 0x0400;
    }
    VrMapTopoDeseg(handle, param);
    expectConsistent();
    for (V_record* joined : records(V_JOINED_LINE)) {
        int32_t sx, sy, ex, ey;
        V_Get_ends(joined, &sx, &sy, &ex, &ey);
        EXPECT_FALSE(sx == ex && sy == ey) << "a joined line of no length stayed";
    }
    const auto lines = records(V_LINE);
    for (V_record* piece : {out, back}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), piece), lines.end());
        EXPECT_EQ(ownersOf(piece), 0);
        EXPECT_EQ(piece->typeWord & 0x0400, 0);
    }
}

// A ragged edge's bump thins into a spur: a short line from a junction of
// three or more links to a free end. Spurs up to the stroke's width
// (width 20: four pixels) go with their free end; a longer one, or one at
// a junction left with fewer than three links, stays.
TEST_F(VrMapDeseg, TopologicalPassDropsSpurs)
{
    struct Case {
        int32_t length; // of the stub, pixels
        bool thirdLink; // the junction has two more links besides the stub
        bool dropped;
    };
    const Case cases[] = {{3, true, true}, {4, true, true}, {5, true, false}, {3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << c.thirdLink);
        TearDown();
        SetUp();
        V_record* j = blob(200, 100);
        line(blob(100, 100), j, {100, 100}, {200, 100});
        if (c.thirdLink)
            line(j, blob(300, 100), {200, 100}, {300, 100});
        V_record* tip = blob(200, 100 - c.length);
        V_record* stub = line(j, tip, {200, 100}, {200, 100 - c.length});
        VrMapTopoDeseg(handle, param);
        expectConsistent();
        const auto lines = records(V_LINE);
        const auto blobs = records(V_BLOB);
        EXPECT_EQ(std::find(lines.begin(), lines.end(), stub) == lines.end(), c.dropped);
        EXPECT_EQ(std::find(blobs.begin(), blobs.end(), tip) == blobs.end(), c.dropped);
        EXPECT_EQ(j->blob.linkCount - (c.dropped ? 0 : 1), c.thirdLink ? 2 : 1);
    }
}

// Every pass checks that it runs under contour parameters; a wrong type
// ends the conversion with the pass's own message and touches nothing.
TEST_F(VrMapDeseg, PassesRefuseDrawingParameters)
{
    struct Case {
        void (*pass)(VrDatabaseHandle*, vrRecogParam*);
        const char* message;
    };
    const Case cases[] = {
        {VrMapTopoDeseg, "VR - VrMapTopoDeseg: Recognition parameter structure not of MAP type"},
        {VrMapSpatialDeseg,
         "VR - VrMapSpatialDeseg: Recognition parameter structure not of MAP type"},
        {VrMapTopoDesegPolyline,
         "VR - VrMapTopoDeseg: Recognition parameter structure not of MAP type"},
        {VrMapBasic, "VR - VrMapBasic: vrRecogParam structure not of MAP type"},
        {vrMapSpatialDesegPolyline,
         "VR - vrMapSpatialDesegPolyline: vrRecogParam structure not of MAP type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TearDown();
        SetUp();
        threePieces(*this, true, false);
        param->type = 1;
        EXPECT_EQ(trapped([&] { c.pass(handle, param); }), VR_STATUS_FATAL);
        EXPECT_NE(logText().find(c.message), std::string::npos);
        EXPECT_TRUE(records(V_JOINED_LINE).empty());
        EXPECT_TRUE(records(V_POLYLINE).empty());
        for (int32_t flag : handle->contourPasses)
            EXPECT_EQ(flag, 0);
        EXPECT_EQ(objectCount(handle), 1);
    }
}

// A second topological pass (and a second basic composition) only logs
// that it was done before, and runs all the same.
TEST_F(VrMapDeseg, RepeatedPassesAreLoggedAndRunAgain)
{
    threePieces(*this, true, false);
    EXPECT_EQ(trapped([&] { VrMapTopoDeseg(handle, param); }), VR_STATUS_DONE);
    EXPECT_EQ(logText().find("DesegVec set when DesegVec already done"), std::string::npos);
    EXPECT_EQ(trapped([&] { VrMapTopoDeseg(handle, param); }), VR_STATUS_DONE);
    EXPECT_NE(logText().find("VR - VrMapTopoDeseg: DesegVec set when DesegVec already done"),
              std::string::npos);
    EXPECT_EQ(trapped([&] { VrMapBasic(handle, param); }), VR_STATUS_DONE);
    EXPECT_EQ(logText().find("when already done"), std::string::npos);
    EXPECT_EQ(trapped([&] { VrMapBasic(handle, param); }), VR_STATUS_DONE);
    EXPECT_NE(logText().find("VR - VrMapTopoDesegPolyline: Attempting to deseg polylines when "
                             "already done"),
              std::string::npos);
    EXPECT_EQ(handle->contourPasses[VR_MAP_PASS_BASIC], 1);
    expectConsistent();
}

// Across gaps only a perfect fit joins: three collinear dashes are one
// joined line in a new first object; dashes that do not line up are left
// alone and no extra object stays behind.
TEST_F(VrMapDeseg, SpatialPassJoinsDashesThatLineUp)
{
    struct Case {
        int32_t offset; // of the middle dash, off the line of the others
        size_t joined;
    };
    const Case cases[] = {{0, 1}, {15, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        TearDown();
        SetUp();
        // Width 10 (two pixels of stroke): the chain must cover 100 stroke
        // widths, 200 pixels, each dash 10 stroke widths.
        std::vector<V_record*> dashes;
        for (int i = 0; i < 3; ++i) {
            const int32_t x0 = 100 + 100 * i, y = i == 1 ? 100 + c.offset : 100;
            dashes.push_back(line(blob(x0, y), blob(x0 + 80, y), {x0, y}, {x0 + 80, y}, 10));
        }
        VrMapSpatialDeseg(handle, param);
        expectConsistent();
        EXPECT_EQ(handle->contourPasses[VR_MAP_PASS_SPATIAL_DESEG], 1);
        const auto joined = records(V_JOINED_LINE);
        ASSERT_EQ(joined.size(), c.joined);
        EXPECT_EQ(objectCount(handle), c.joined ? 2 : 1);
        if (c.joined) {
            EXPECT_EQ(handle->objects->object.lists[V_JOINED_LINE], joined[0]);
            for (V_record* d : dashes)
                EXPECT_EQ(d->link.owners[0], joined[0]);
            EXPECT_EQ(joined[0]->link.regres->count, 3 * 81);
        }
    }
}

// The reset before the spatial passes deletes the pieces of joined
// records, but a marked record that a polyline holds stays, marks and
// all, a curve as well as a line.
TEST_F(VrMapDeseg, ResetKeepsPolylineMembers)
{
    const auto pieces = threePieces(*this, true, false);
    VrMapTopoDeseg(handle, param);
    ASSERT_EQ(records(V_JOINED_LINE).size(), 1u);

    V_record* a = blob(300, 100);
    V_record* n = node(340, 100);
    V_record* b = blob(400, 130);
    V_record* l = line(a, n, {300, 100}, {340, 100});
    V_record* c = curve(n, b, {{340, 100}, {360, 104}, {380, 114}, {400, 130}});
    const V_record* const members[] = {l, c};
    const int forward[] = {1, 1};
    VrPolylineChain chain{};
    chain.startJunction = a;
    chain.endJunction = b;
    chain.weight = l->weight + c->weight;
    ASSERT_EQ(vrMakePolyline(const_cast<V_record* const*>(members), 2, forward, &chain, 0), 2);
    ASSERT_EQ(records(V_POLYLINE).size(), 1u);

    vrResetDesegPerObject(handle);
    expectConsistent();
    EXPECT_TRUE(records(V_JOINED_LINE).empty());
    // The three pieces went, the joined line is a plain line again.
    const auto lines = records(V_LINE);
    for (V_record* p : pieces)
        EXPECT_EQ(std::count(lines.begin(), lines.end(), p), 0);
    ASSERT_EQ(records(V_CURVE).size(), 1u);
    EXPECT_EQ(records(V_CURVE)[0], c);
    EXPECT_NE(std::count(lines.begin(), lines.end(), l), 0);
    for (V_record* m : {l, c}) {
        EXPECT_EQ(m->typeWord & 0x0C00, 0x0400);
        EXPECT_EQ(vrPolylineOwnerOf(m), records(V_POLYLINE)[0]);
    }
}

// Every allocation of the two passes fails in turn: each failure ends the
// pass with out of memory and leaves a database the checker accepts, with
// no empty object left behind.
TEST_F(VrMapDeseg, AllocationFailuresLeaveAConsistentDatabase)
{
    for (bool spatial : {false, true}) {
        SCOPED_TRACE(spatial);
        bool completed = false;
        int failures = 0;
        for (long n = 1; !completed && n < 300; ++n) {
            SCOPED_TRACE(n);
            TearDown();
            SetUp();
            threePieces(*this, true, false);
            for (int i = 0; i < 3; ++i) {
                const int32_t x0 = 100 + 100 * i;
                line(blob(x0, 400), blob(x0 + 80, 400), {x0, 400}, {x0 + 80, 400}, 10);
            }
            heapFailEveryAllocationFrom(n);
            const int status = trapped([&] {
                if (spatial)
                    VrMapSpatialDeseg(handle, param);
                else
                    VrMapTopoDeseg(handle, param);
            });
            heapFailNthAllocation(0);
            if (status == VR_STATUS_DONE) {
                completed = true;
                EXPECT_GE(records(V_JOINED_LINE).size(), 1u);
            } else {
                ++failures;
                EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
                // The new first object stays only when a join landed in it.
                EXPECT_TRUE(objectCount(handle) == 1 || !vrVrObjectEmpty(handle->objects));
            }
            expectConsistent();
        }
        EXPECT_TRUE(completed);
        EXPECT_GE(failures, 1);
    }
}

// The reset on joins made by hand. Three pieces over two nodes: the
// pieces go, the joined record is a plain line that its end junctions
// name, and both nodes, left naming it twice, go. A piece shared by two
// joined records turns its node into a blob that names the first owner in
// the piece's place and appends the second.
TEST_F(VrMapDeseg, ResetTurnsJoinsBackIntoPlainRecords)
{
    const auto joined = [&](V_record* s, V_record* e, VrPoint p, VrPoint q) {
        V_record* r = V_Create_record(V_JOINED_LINE);
        r->link.startJunction = s;
        r->link.endJunction = e;
        V_Set_start(r, p.x, p.y);
        V_Set_end(r, q.x, q.y);
        r->width = 20;
        r->weight = 50;
        r->typeWord |= 0x0001; // work bits go with the reset
        V_Link_record(r);
        return r;
    };
    const auto own = [](V_record* piece, std::initializer_list<V_record*> owners) {
        int i = 0;
        for (V_record* o : owners)
            piece->link.owners[i++] = o;
        piece->typeWord |= 0x0401;
    };
    {
        V_record* a = blob(100, 100);
        V_record* n1 = node(130, 100);
        V_record* n2 = node(160, 100);
        V_record* b = blob(190, 100);
        V_record* whole = joined(a, b, {100, 100}, {190, 100});
        own(line(a, n1, {100, 100}, {130, 100}), {whole});
        own(line(n1, n2, {130, 100}, {160, 100}), {whole});
        own(line(n2, b, {160, 100}, {190, 100}), {whole});
        vrResetDesegPerObject(handle);
        expectConsistent();
        EXPECT_EQ(records(V_LINE), std::vector<V_record*>{whole});
        EXPECT_EQ(V_Get_type(whole), V_LINE);
        EXPECT_EQ(whole->typeWord & 0x0FFF, 0);
        EXPECT_TRUE(records(V_NODE).empty());
        EXPECT_TRUE(records(V_JOINED_LINE).empty());
        EXPECT_EQ(a->blob.linkCount, 1);
        EXPECT_EQ(V_Get_topo_ref(a, 0), whole);
        EXPECT_EQ(V_Get_topo_ref(b, 0), whole);
    }
    TearDown();
    SetUp();
    {
        // j1 runs a - n - b over p and q; j2 runs n - a - d over p and r.
        V_record* a = blob(100, 100);
        V_record* n = node(150, 100);
        V_record* b = blob(200, 100);
        V_record* d = blob(100, 200);
        V_record* j1 = joined(a, b, {100, 100}, {200, 100});
        V_record* j2 = joined(n, d, {150, 100}, {100, 200});
        V_record* p = line(a, n, {100, 100}, {150, 100});
        V_record* q = line(n, b, {150, 100}, {200, 100});
        V_record* r = line(a, d, {100, 100}, {100, 200});
        own(p, {j1, j2});
        own(q, {j1});
        own(r, {j2});
        vrResetDesegPerObject(handle);
        expectConsistent();
        ASSERT_EQ(V_Get_type(n), V_BLOB);
        ASSERT_EQ(n->blob.linkCount, 3);
        EXPECT_EQ(V_Get_topo_ref(n, 0), j1);
        EXPECT_EQ(V_Get_topo_ref(n, 1), j1);
        EXPECT_EQ(V_Get_topo_ref(n, 2), j2);
        const auto lines = records(V_LINE);
        EXPECT_EQ(std::set<V_record*>(lines.begin(), lines.end()), (std::set<V_record*>{j1, j2}));
        // A second reset finds nothing more to do.
        vrResetDesegObject();
        expectConsistent();
        EXPECT_EQ(records(V_LINE).size(), 2u);
        EXPECT_EQ(n->blob.linkCount, 3);
    }
}

} // namespace
