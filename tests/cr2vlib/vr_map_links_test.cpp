// Short links and 4-way junctions of the contour mode on hand-built
// junctions. The expected answers come from the geometry by hand: which
// side of a line a point lies on, the cosines between the links, and which
// links run straight through a junction.

#include "cr2vlib/vr_map_links.h"
#include "cr2vlib/vr_quad.h"
#include "vr_map_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

using VrMapLinks = VrMapTest;

VrPoint polar(VrPoint from, double degrees, double length)
{
    const double a = degrees * M_PI / 180;
    return {static_cast<int32_t>(std::lround(from.x + length * std::cos(a))),
            static_cast<int32_t>(std::lround(from.y + length * std::sin(a)))};
}

TEST_F(VrMapLinks, SeparatesTellsTheSidesOfTheLineThroughPAndQ)
{
    struct Case {
        VrPoint a, b;
        int expected;
    };
    // P (0, 0), Q (10, 0): A and B on opposite sides of the x axis, on
    // one side, or A on the line.
    const Case cases[] = {{{5, 5}, {5, -5}, 1},  {{5, -5}, {5, 5}, 1}, {{5, 5}, {7, 3}, 0},
                          {{5, -5}, {1, -9}, 0}, {{20, 0}, {5, 5}, 0}, {{-3, 2}, {40, -1}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y);
        EXPECT_EQ(vrSeparates({0, 0}, {10, 0}, c.a, c.b), c.expected);
    }
}

// A bar from S (200, 200) to E (200 + length, 200) between two 3-way
// blobs; at S two links leave at `spread` degrees either side of the
// direction away from E, at E the mirror image.
V_record* barBetweenTwoForks(VrMapTest& t, int32_t length, double spread)
{
    const VrPoint p{200, 200}, q{200 + length, 200};
    V_record* s = t.blob(p.x, p.y);
    V_record* e = t.blob(q.x, q.y);
    V_record* bar = t.line(s, e, p, q);
    for (double side : {-1.0, 1.0}) {
        const VrPoint a = polar(p, 180 + side * spread, 100);
        t.line(t.blob(a.x, a.y), s, a, p);
        const VrPoint b = polar(q, -side * spread, 100);
        t.line(e, t.blob(b.x, b.y), q, b);
    }
    return bar;
}

// Test A takes a bar shorter than 5 pixels whose forks do not run
// straight through; test B one whose forks point away from it (cosine at
// most -0.15, -0.5, -0.65 by the bar's weight) and are straight enough for
// its length (weight 40: cosine 0.784 between them).
TEST_F(VrMapLinks, ShortLinkBetweenForksIsMerged)
{
    struct Case {
        int32_t length;
        double spread;
        int expected;
    };
    const Case cases[] = {
        {10, 5, 1},  // weight 11, forks 10 degrees apart: cos 0.985
        {10, 90, 0}, // forks at right angles to the bar: cos 0, not pointing away
        {39, 30, 0}, // weight 40, forks 60 degrees apart: cos 0.5 < 0.784
        {39, 5, 1},  // weight 40, forks 10 degrees apart
        {3, 83, 1},  // weight 4: forks 97 degrees off the bar (cos -0.12) but
                     // not straight through (166 degrees): test A
        {3, 90, 0},  // the bar of an H: both forks run straight through
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.spread);
        TearDown();
        SetUp();
        V_record* bar = barBetweenTwoForks(*this, c.length, c.spread);
        EXPECT_EQ(vrShortLinkToMerge(bar), c.expected);
        vrMergeShortLinks((1u << V_LINE) | (1u << V_CURVE), VR_ANGLE_30, VR_ANGLE_20);
        expectConsistent();
        const auto blobs = records(V_BLOB);
        const long fourWay = std::count_if(blobs.begin(), blobs.end(),
                                           [](V_record* b) { return b->blob.linkCount == 4; });
        EXPECT_EQ(fourWay, c.expected);
        EXPECT_EQ(records(V_LINE).size(), c.expected ? 4u : 5u);
    }
}

// A 4-way blob at (200, 200) whose links end around it, one per entry of
// `away`: the direction (degrees) in which the link leaves, its length and
// whether it runs towards the blob.
struct Arm {
    double degrees;
    double length;
    bool towards;
};

std::vector<V_record*> fourWay(VrMapTest& t, V_record* j, const std::vector<Arm>& arms)
{
    std::vector<V_record*> links;
    for (const Arm& arm : arms) {
        const VrPoint near = polar({200, 200}, arm.degrees, 5);
        const VrPoint far = polar({200, 200}, arm.degrees, 5 + arm.length);
        V_record* end = t.blob(far.x, far.y);
        links.push_back(arm.towards ? t.line(end, j, far, near) : t.line(j, end, near, far));
    }
    return links;
}

V_record* partnerAtBlob(V_record* link, const V_record* blob)
{
    return vrPartnerAt(link, link->link.startJunction == blob);
}

// Two strokes crossing at right angles: two straight pairs, each link in
// one: both pairs are set; and the composition then continues each stroke
// through the junction, bridging the two different end points by a
// crossover. With two fill records the junction is left alone.
TEST_F(VrMapLinks, CrossingStrokesArePairedAndComposedThroughTheJunction)
{
    for (int fills : {0, 1, 2}) {
        SCOPED_TRACE(fills);
        TearDown();
        SetUp();
        V_record* j = blob(200, 200);
        for (int i = 0; i < fills; ++i) {
            auto* f =
                static_cast<V_fill*>(OGMMHeapCalloc(1, sizeof(V_fill) + 4 * sizeof(uint16_t)));
            f->kind = V_FILL_DISC;
            f->next = j->blob.fillList;
            j->blob.fillList = f;
        }
        // West, north, east, south, alternately towards and away from J.
        const auto l =
            fourWay(*this, j, {{180, 95, true}, {270, 95, false}, {0, 95, true}, {90, 95, false}});
        vrMergeShortLinks((1u << V_LINE) | (1u << V_CURVE), VR_ANGLE_30, VR_ANGLE_20);
        const V_record* expected[] = {l[2], l[3], l[0], l[1]};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(partnerAtBlob(l[i], j), fills < 2 ? expected[i] : nullptr) << i;
        if (fills == 2)
            continue;
        handle->contourPasses[VR_MAP_PASS_BASIC] = 0;
        for (V_record* r : l)
            vrStartPartner(r) = vrEndPartner(r) = nullptr;
        VrMapBasic(handle, param);
        expectConsistent();
        const auto polylines = records(V_POLYLINE);
        ASSERT_EQ(polylines.size(), 2u);
        for (V_record* p : polylines) {
            const auto ring = ringOf(p);
            ASSERT_EQ(ring.size(), 3u);
            EXPECT_EQ(V_Get_type(ring[1].first), V_LINE); // the intvec
            const bool vertical = ring[0].first == l[1] || ring[0].first == l[3];
            const V_record* a = vertical ? l[1] : l[0];
            const V_record* b = vertical ? l[3] : l[2];
            EXPECT_TRUE((ring[0].first == a && ring[2].first == b) ||
                        (ring[0].first == b && ring[2].first == a));
        }
        EXPECT_EQ(records(V_CROSSOVER).size(), 2u);
        // Four nodes bound the two intvecs; they hang from the crossovers,
        // in no list until junction processing dissolves them.
        std::set<const V_record*> bounds;
        for (const V_record* x : records(V_CROSSOVER)) {
            const V_record* intvec = x->crossover.intvec;
            ASSERT_NE(intvec, nullptr);
            for (const V_record* b : {intvec->link.startJunction, intvec->link.endJunction}) {
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(V_Get_type(b), V_NODE);
                bounds.insert(b);
            }
        }
        EXPECT_EQ(bounds.size(), 4u);
        EXPECT_TRUE(records(V_NODE).empty());
        EXPECT_EQ(j->blob.linkCount, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(V_Get_type(V_Get_topo_ref(j, i)), V_CROSSOVER);
    }
}

// One long link straight with each of three short ones across the
// junction (count 3) is paired with the one across from it, the middle
// one; the two others stay unpaired.
TEST_F(VrMapLinks, LinkStraightWithThreeOthersTakesTheOneAcross)
{
    V_record* j = blob(200, 200);
    const auto l =
        fourWay(*this, j, {{180, 190, true}, {-8, 20, false}, {0, 20, true}, {8, 20, false}});
    Get_index_in_4_junc(j, VR_ANGLE_30, VR_ANGLE_20);
    EXPECT_EQ(partnerAtBlob(l[0], j), l[2]);
    EXPECT_EQ(partnerAtBlob(l[2], j), l[0]);
    EXPECT_EQ(partnerAtBlob(l[1], j), nullptr);
    EXPECT_EQ(partnerAtBlob(l[3], j), nullptr);
    V_record* across = nullptr;
    int atStart = -1;
    // The line from the long link's end (195, 200) through (205, 200) has
    // (205, 199) and (205, 201) on either side; the middle link runs towards
    // the junction, so its end lies there.
    ASSERT_EQ(vrOppositeLink(j, l[0], 0, &across, &atStart), 1);
    EXPECT_EQ(across, l[2]);
    EXPECT_EQ(atStart, 0);
}

// No two links run straight through (bends of 15 and 10 degrees over 100
// pixels fit no line within 2 pixels): the general rule asks the
// composition which link continues link 0 (the one turning least, 165
// degrees against 95), and takes it since it also lies across from link 0.
TEST_F(VrMapLinks, WithoutStraightPairsTheCompositionChoiceDecides)
{
    V_record* j = blob(200, 200);
    const auto l =
        fourWay(*this, j, {{0, 100, true}, {95, 100, false}, {195, 100, true}, {265, 100, false}});
    vrSetReadTypeMask((1u << V_LINE) | (1u << V_CURVE));
    Get_index_in_4_junc(j, VR_ANGLE_30, VR_ANGLE_20);
    EXPECT_EQ(partnerAtBlob(l[0], j), l[2]);
    EXPECT_EQ(partnerAtBlob(l[2], j), l[0]);
    EXPECT_EQ(partnerAtBlob(l[1], j), nullptr);
    EXPECT_EQ(partnerAtBlob(l[3], j), nullptr);
}

} // namespace
