// Arrowhead recognition on hand-built databases: lines carry the fitting
// sums of their pixels, blobs the fill outline a scan of the head would
// give. The expected apex and rear corners are worked out by hand from the
// construction (rays from the apex past the blob centre at the blob's half
// width, cut at the rear), the fits against sums and means computed here.

#include "cr2vlib/vr_arrow.h"
#include "cr2vlib/vr_check.h"
#include "cr2vlib/vr_db_handle.h"
#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_param.h"
#include "tests/support/vr_consistency.h"
#include "vr_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

// Quarter turns about (200, 200), so one hand-made arrow can point four ways.
VrPoint turn(VrPoint p, int quarters)
{
    for (int i = 0; i < quarters; ++i)
        p = {400 - p.y, p.x};
    return p;
}

std::vector<VrPoint> segmentPixels(VrPoint from, VrPoint to)
{
    std::vector<VrPoint> out;
    const int32_t steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    for (int32_t i = 0; i <= steps; ++i) {
        const double t = steps ? double(i) / steps : 0;
        out.push_back({int32_t(std::lround(from.x + t * (to.x - from.x))),
                       int32_t(std::lround(from.y + t * (to.y - from.y)))});
    }
    return out;
}

std::vector<VrPoint> arcPixels(VrPoint centre, double radius, double fromDegrees, double toDegrees)
{
    std::vector<VrPoint> out;
    for (double a = fromDegrees; a <= toDegrees + 1e-9; a += 0.5) {
        const double r = a * 3.14159265358979323846 / 180;
        const VrPoint p{int32_t(std::lround(centre.x + radius * std::cos(r))),
                        int32_t(std::lround(centre.y + radius * std::sin(r)))};
        if (out.empty() || !(out.back() == p))
            out.push_back(p);
    }
    return out;
}

struct VrArrowTest : VrTest {
    V_record* object = nullptr;

    void SetUp() override
    {
        VrTest::SetUp();
        object = V_Create_object();
        V_Set_current_database(object);
        V_Set_current_object(object);
    }

    // The object given to `handle`, and another record made the current
    // database and object meanwhile, as a conversion's passes find them.
    V_record* handOverWithAnotherCurrent(VrDatabaseHandle* handle)
    {
        V_Set_current_database(nullptr);
        V_Set_current_object(nullptr);
        vrAddObjectToHandle(object, handle);
        V_record* other = V_Create_record(V_OBJECT);
        V_Set_current_database(other);
        V_Set_current_object(other);
        return other;
    }

    V_record* blob(VrPoint centre, uint16_t width, uint16_t weight = 0)
    {
        V_record* b = V_Create_record(V_BLOB);
        b->blob.centreX = centre.x;
        b->blob.centreY = centre.y;
        b->width = width;
        b->weight = weight;
        V_Link_record(b);
        return b;
    }
    V_record* node(VrPoint centre, uint16_t width)
    {
        V_record* n = V_Create_record(V_NODE);
        n->node.centreX = centre.x;
        n->node.centreY = centre.y;
        n->width = width;
        V_Link_record(n);
        return n;
    }
    static void attach(V_record* junction, V_record* link)
    {
        if (V_Get_type(junction) == V_BLOB)
            (void)V_Add_topo_ref(junction, link); // always 1
        else if (!junction->node.firstLink)
            junction->node.firstLink = link;
        else
            junction->node.secondLink = link;
    }
    static V_regres* sumsOf(const std::vector<VrPoint>& pixels)
    {
        V_regres* sums = V_Create_regres();
        for (const VrPoint p : pixels)
            V_Add_point_regres(sums, uint16_t(p.x), uint16_t(p.y));
        return sums;
    }
    // A straight line between two junctions with the sums of its pixels.
    V_record* line(V_record* a, V_record* b, VrPoint from, VrPoint to, uint16_t width)
    {
        const auto pixels = segmentPixels(from, to);
        V_record* r = V_Create_record(V_LINE);
        r->link.regres = sumsOf(pixels);
        V_fit_result fit{};
        EXPECT_EQ(V_Line_fit_regres(r->link.regres, 0, &fit), 0);
        r->link.centreX = fit.centreX;
        r->link.centreY = fit.centreY;
        r->link.dirX = fit.dirX;
        r->link.dirY = fit.dirY;
        return finishLink(r, a, b, from, to, width, pixels.size());
    }
    V_record* finishLink(V_record* r, V_record* a, V_record* b, VrPoint from, VrPoint to,
                         uint16_t width, size_t count)
    {
        r->link.startJunction = a;
        r->link.endJunction = b;
        r->link.startX = uint16_t(from.x);
        r->link.startY = uint16_t(from.y);
        r->link.endX = uint16_t(to.x);
        r->link.endY = uint16_t(to.y);
        r->width = width;
        r->weight = uint16_t(count);
        V_Link_record(r);
        if (a)
            attach(a, r);
        if (b)
            attach(b, r);
        return r;
    }
    static V_fill* polygon(V_record* b, std::initializer_list<VrPoint> vertices,
                           int16_t kind = V_FILL_POLYGON)
    {
        const size_t n = vertices.size();
        auto* f = static_cast<V_fill*>(OGMMHeapCalloc(1, sizeof(V_fill) + (2 * n + 1) * 2));
        f->kind = kind;
        f->vertexCount = int16_t(n);
        uint16_t* v = V_Fill_values(f);
        size_t i = 0;
        for (const VrPoint p : vertices) {
            v[2 * i] = uint16_t(p.x);
            v[2 * i + 1] = uint16_t(p.y);
            ++i;
        }
        v[2 * n] = 0xFFFF;
        append(b, f);
        return f;
    }
    static V_fill* disc(V_record* b, VrPoint centre, uint16_t radius, int16_t kind = V_FILL_DISC)
    {
        auto* f = static_cast<V_fill*>(OGMMHeapCalloc(1, sizeof(V_fill) + 6 * 2));
        f->kind = kind;
        uint16_t* v = V_Fill_values(f);
        v[0] = uint16_t(centre.x);
        v[1] = uint16_t(centre.y);
        v[2] = radius;
        append(b, f);
        return f;
    }
    static void append(V_record* b, V_fill* f)
    {
        V_fill** tail = &b->blob.fillList;
        while (*tail)
            tail = &(*tail)->next;
        *tail = f;
    }

    // The blob's fill as a triangle: its vertices, or empty when it is not
    // one fill polygon of three vertices closed by -1.
    static std::vector<VrPoint> triangleOf(const V_record* b)
    {
        const V_fill* f = b->blob.fillList;
        if (!f || f->next || f->kind != V_FILL_POLYGON || f->vertexCount != 3)
            return {};
        const uint16_t* v = V_Fill_values(f);
        if (v[6] != 0xFFFF)
            return {};
        return {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}};
    }
};

// A leader: a line from a free end to a filled head beyond its end. The
// head is given by its apex, its rear, the blob centre's distance c from
// the rear and the blob width; with h = width / 10 + 1 the rear corners lie
// h · L / (L − c) to either side of the rear.
struct Leader {
    V_record* head;
    V_record* shaft;
    VrPoint apex;
    std::set<std::pair<int32_t, int32_t>> corners;
};

struct LeaderShape {
    int32_t length;      // rear to apex
    int32_t centre;      // rear to blob centre
    uint16_t width;      // of the blob
    int32_t halfCorners; // h · L / (L − c), worked out by hand
};

Leader buildLeader(VrArrowTest& t, const LeaderShape& s, int quarters, uint16_t weight = 0)
{
    const int32_t rearX = 80, y = 200;
    const auto at = [&](int32_t x, int32_t dy) { return turn({x, y + dy}, quarters); };
    Leader out;
    out.apex = at(rearX + s.length, 0);
    const VrPoint rear = at(rearX, 0);
    const VrPoint c1 = at(rearX, -s.halfCorners), c2 = at(rearX, s.halfCorners);
    V_record* free = t.blob(at(40, 0), 10);
    out.head = t.blob(at(rearX + s.centre, 0), s.width,
                      weight ? weight : uint16_t(s.length * s.halfCorners));
    out.shaft = t.line(free, out.head, at(40, 0), rear, 10);
    // An outline as a run stack gives it: more vertices than the corners.
    const VrPoint mid1 = at(rearX + s.length / 2, -s.halfCorners / 2);
    const VrPoint mid2 = at(rearX + s.length / 2, s.halfCorners / 2);
    VrArrowTest::polygon(out.head, {c1, rear, c2, mid2, out.apex, mid1});
    out.corners = {{c1.x, c1.y}, {c2.x, c2.y}};
    return out;
}

std::set<std::pair<int32_t, int32_t>> rearCorners(const std::vector<VrPoint>& triangle)
{
    return {{triangle[0].x, triangle[0].y}, {triangle[1].x, triangle[1].y}};
}

TEST_F(VrArrowTest, FilledHeadAtALineEndBecomesItsTriangle)
{
    struct Case {
        const char* name;
        LeaderShape shape;
    };
    const Case cases[] = {
        {"small head", {30, 10, 30, 6}},             // h 4: 4 · 30 / 20
        {"long head, 190 rows", {190, 57, 130, 20}}, // h 14: 14 · 190 / 133
        {"blunt head", {40, 5, 200, 24}},            // h 21: 21 · 40 / 35
    };
    for (const Case& c : cases) {
        for (int quarters = 0; quarters < 4; ++quarters) {
            SCOPED_TRACE(testing::Message() << c.name << ", quarter turns " << quarters);
            const Leader leader = buildLeader(*this, c.shape, quarters);
            const V_fill* before = leader.head->blob.fillList;
            vrFindArrowheads();
            const auto triangle = triangleOf(leader.head);
            ASSERT_EQ(triangle.size(), 3u);
            EXPECT_NE(leader.head->blob.fillList, before);
            EXPECT_EQ(triangle[2], leader.apex);
            EXPECT_EQ(rearCorners(triangle), leader.corners);
            EXPECT_EQ(leader.head->blob.linkCount, 1);
            EXPECT_EQ(V_Get_topo_ref(leader.head, 0), leader.shaft);
            expectConsistentDatabase(leader.head);
            for (int type : {V_LINE, V_BLOB})
                V_Free_type_lists(type);
        }
    }
}

// A thick end that is not a head keeps its fill.
TEST_F(VrArrowTest, OtherThickEndsAreLeftAlone)
{
    struct Case {
        const char* name;
        void (*build)(VrArrowTest&, V_record** blob);
    };
    const Case cases[] = {
        {"square end",
         [](VrArrowTest& t, V_record** b) {
             V_record* free = t.blob({10, 100}, 10);
             *b = t.blob({86, 100}, 30, 169);
             (void)t.line(free, *b, {10, 100}, {80, 100}, 10);
             VrArrowTest::polygon(*b, {{80, 94}, {80, 106}, {92, 106}, {92, 94}});
         }},
        {"round end",
         [](VrArrowTest& t, V_record** b) {
             V_record* free = t.blob({10, 100}, 10);
             *b = t.blob({86, 100}, 30, 80);
             (void)t.line(free, *b, {10, 100}, {80, 100}, 20);
             VrArrowTest::disc(*b, {86, 100}, 5);
         }},
        // The outline has a vertex at the tip, but paints a block: the
        // pixel comparison refuses the triangle.
        {"block with a point on its axis",
         [](VrArrowTest& t, V_record** b) {
             V_record* free = t.blob({40, 100}, 10);
             *b = t.blob({90, 100}, 30, 527);
             (void)t.line(free, *b, {40, 100}, {80, 100}, 10);
             VrArrowTest::polygon(*b, {{80, 92}, {80, 108}, {110, 108}, {110, 100}, {110, 92}});
         }},
        // Blunt (corners 24 each side of a 40 long head, 1.2): the
        // outline keeps its full height for 15 of the 40 pixels, a quarter
        // more area than the triangle; only the shape error refuses it.
        {"blunt block",
         [](VrArrowTest& t, V_record** b) {
             V_record* free = t.blob({40, 200}, 10);
             *b = t.blob({85, 200}, 200, 1320);
             (void)t.line(free, *b, {40, 200}, {80, 200}, 10);
             VrArrowTest::polygon(*b, {{80, 176}, {80, 224}, {95, 224}, {120, 200}, {95, 176}});
         }},
        // Slender (corners 10 each side of a 100 long head): the shape
        // error forgives much, the area comparison does not.
        {"slender block",
         [](VrArrowTest& t, V_record** b) {
             V_record* free = t.blob({40, 200}, 10);
             *b = t.blob({140, 200}, 30, 2929);
             (void)t.line(free, *b, {40, 200}, {80, 200}, 10);
             VrArrowTest::polygon(*b, {{80, 186}, {80, 214}, {180, 214}, {180, 200}, {180, 186}});
         }},
        {"head of 10000 pixels",
         [](VrArrowTest& t, V_record** b) {
             *b = buildLeader(t, {30, 10, 30, 6}, 0, 10000).head;
         }},
        // Rows 80 .. 280: a span of 200 rows is too tall to compare.
        {"head spanning 200 rows",
         [](VrArrowTest& t, V_record** b) {
             *b = buildLeader(t, {200, 75, 140, 24}, 1).head;
         }},
        // h 28 at c 5 of 40: corners 32 each side, 64 / 40 is too blunt.
        {"too blunt",
         [](VrArrowTest& t, V_record** b) {
             *b = buildLeader(t, {40, 5, 270, 32}, 0).head;
         }},
        // h 2 at c 20 of 60: corners 3 each side, 6 / 60 is too slender.
        {"too slender",
         [](VrArrowTest& t, V_record** b) {
             *b = buildLeader(t, {60, 20, 10, 3}, 0).head;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V_record* b = nullptr;
        c.build(*this, &b);
        const V_fill* before = b->blob.fillList;
        const int16_t kind = before->kind;
        vrFindArrowheads();
        EXPECT_EQ(b->blob.fillList, before);
        EXPECT_EQ(b->blob.fillList->kind, kind);
        expectConsistentDatabase(b);
        for (int type : {V_LINE, V_BLOB})
            V_Free_type_lists(type);
    }
}

// A head whose fill came out as a disc at its rear and a wide tip line:
// apex at the tip's end, rear at the blob centre pushed back by the reach
// (30 / 5 = 6), corners 4 · 26 / 20 = 5.2 to either side, rounded.
TEST_F(VrArrowTest, DiscWithAWideTipLineBecomesATriangle)
{
    V_record* tipEnd = blob({110, 100}, 10);
    V_record* head = blob({90, 100}, 30, 200);
    V_record* tip = line(head, tipEnd, {90, 100}, {110, 100}, 25);
    disc(head, {90, 100}, 5);
    vrFindArrowheads();
    const auto triangle = triangleOf(head);
    ASSERT_EQ(triangle.size(), 3u);
    EXPECT_EQ(triangle[2], (VrPoint{110, 100}));
    EXPECT_EQ(rearCorners(triangle), (std::set<std::pair<int32_t, int32_t>>{{84, 95}, {84, 105}}));
    EXPECT_EQ(V_Get_topo_ref(head, 0), tip);
    expectConsistentDatabase(head);

    // The same with a tip line no wider than a third of the blob.
    V_Free_type_lists(V_LINE);
    V_Free_type_lists(V_BLOB);
    tipEnd = blob({110, 100}, 10);
    head = blob({90, 100}, 30, 200);
    (void)line(head, tipEnd, {90, 100}, {110, 100}, 10);
    const V_fill* slim = disc(head, {90, 100}, 5, V_FILL_SLIM_DISC);
    vrFindArrowheads();
    EXPECT_EQ(head->blob.fillList, slim);
    EXPECT_EQ(slim->kind, V_FILL_SLIM_DISC);
}

// The same head where a shaft and a side line also meet the disc: the
// widest link is the tip, the shaft is the one that continues it, and the
// rear is the shaft's end at the blob (6 behind the centre, as the push
// above).
TEST_F(VrArrowTest, DiscAtAJunctionTakesTheWidestLinkAsTip)
{
    V_record* free = blob({40, 200}, 10);
    V_record* top = blob({90, 150}, 10);
    V_record* head = blob({90, 200}, 30, 200);
    V_record* tipEnd = blob({110, 200}, 10);
    (void)line(free, head, {40, 200}, {84, 200}, 10);
    (void)line(top, head, {90, 150}, {90, 195}, 10);
    (void)line(head, tipEnd, {90, 200}, {110, 200}, 25);
    disc(head, {90, 200}, 5);
    vrFindArrowheads();
    const auto triangle = triangleOf(head);
    ASSERT_EQ(triangle.size(), 3u);
    EXPECT_EQ(triangle[2], (VrPoint{110, 200}));
    EXPECT_EQ(rearCorners(triangle), (std::set<std::pair<int32_t, int32_t>>{{84, 195}, {84, 205}}));
    EXPECT_EQ(head->blob.linkCount, 3);
    expectConsistentDatabase(head);
}

// The head of a leader touches a line that crosses its axis at the apex:
// the blob has three links. Only the shaft runs near the blob centre, and
// nothing continues it, so it alone gives the axis and the outline's
// farthest vertex the apex.
TEST_F(VrArrowTest, HeadAgainstACrossingLine)
{
    const Leader leader = buildLeader(*this, {30, 10, 30, 6}, 0);
    V_record* top = blob({110, 150}, 10);
    V_record* bottom = blob({110, 250}, 10);
    (void)line(leader.head, top, {110, 200}, {110, 150}, 10);
    (void)line(leader.head, bottom, {110, 200}, {110, 250}, 10);
    vrFindArrowheads();
    const auto triangle = triangleOf(leader.head);
    ASSERT_EQ(triangle.size(), 3u);
    EXPECT_EQ(triangle[2], leader.apex);
    EXPECT_EQ(rearCorners(triangle), leader.corners);
    EXPECT_EQ(leader.head->blob.linkCount, 3);
    expectConsistentDatabase(leader.head);
}

// A line that only touches the head's side: it does not continue the
// shaft, and it passes 5 pixels from the blob centre, beyond half the reach
// (3), while the shaft runs through it. The shaft gives the axis.
TEST_F(VrArrowTest, HeadTouchedBySideLine)
{
    const Leader leader = buildLeader(*this, {30, 10, 30, 6}, 0);
    V_record* top = blob({85, 150}, 10);
    (void)line(top, leader.head, {85, 150}, {85, 194}, 10);
    vrFindArrowheads();
    const auto triangle = triangleOf(leader.head);
    ASSERT_EQ(triangle.size(), 3u);
    EXPECT_EQ(triangle[2], leader.apex);
    EXPECT_EQ(rearCorners(triangle), leader.corners);
    expectConsistentDatabase(leader.head);
}

// A head where a shaft, a wide tip and a side line meet. The shaft and
// the tip combine into the axis y = 200 and the tip is clearly the wider;
// h = 50 / 10 + 1 = 6 at the centre 10 from the rear gives corners
// 6 · 30 / 20 = 9 to either side. A slim outline also needs a tip more
// than twice as wide as the shaft.
TEST_F(VrArrowTest, JunctionHeadWithATipLine)
{
    struct Case {
        int16_t kind;
        uint16_t tipWidth;
        bool recognised;
    };
    for (const Case c : {Case{V_FILL_POLYGON, 25, true}, Case{V_FILL_SLIM_POLYGON, 25, true},
                         Case{V_FILL_POLYGON, 19, true}, Case{V_FILL_SLIM_POLYGON, 19, false}}) {
        SCOPED_TRACE(testing::Message() << c.kind << ", tip " << c.tipWidth);
        V_record* free = blob({40, 200}, 10);
        V_record* top = blob({90, 150}, 10);
        V_record* head = blob({90, 200}, 50, 240);
        V_record* tipEnd = blob({110, 200}, 10);
        (void)line(free, head, {40, 200}, {80, 200}, 10);
        (void)line(head, tipEnd, {88, 200}, {110, 200}, c.tipWidth);
        (void)line(top, head, {90, 150}, {90, 191}, 10);
        const V_fill* outline =
            polygon(head, {{80, 191}, {80, 209}, {100, 203}, {100, 197}}, c.kind);
        vrFindArrowheads();
        const auto triangle = triangleOf(head);
        if (c.recognised) {
            ASSERT_EQ(triangle.size(), 3u);
            EXPECT_EQ(triangle[2], (VrPoint{110, 200}));
            EXPECT_EQ(rearCorners(triangle),
                      (std::set<std::pair<int32_t, int32_t>>{{80, 191}, {80, 209}}));
        } else {
            EXPECT_EQ(head->blob.fillList, outline);
        }
        expectConsistentDatabase(head);
        for (int type : {V_LINE, V_BLOB})
            V_Free_type_lists(type);
    }
}

// A head between a narrow shaft and a wide tip, the tip in two pieces
// joined by a node. The shaft and the tip combine into the axis y = 200;
// the tip (25 against 10) is clearly the wider. The walk goes on through
// the node while the tip is no wider and the length stays within three
// reaches (20 + 10 against 3 · 50 / 5), so the apex is the far end, not the
// node. Corners: h = 50 / 10 + 1 = 6 at the blob centre 10 from the rear,
// 6 · 30 / 20 = 9 to either side at the rear.
TEST_F(VrArrowTest, TipWalksOnThroughANode)
{
    V_record* free = blob({40, 200}, 10);
    V_record* head = blob({90, 200}, 50, 240);
    V_record* n = node({100, 200}, 25);
    V_record* tipEnd = blob({110, 200}, 10);
    V_record* shaft = line(free, head, {40, 200}, {80, 200}, 10);
    V_record* tip1 = line(head, n, {88, 200}, {100, 200}, 25);
    V_record* tip2 = line(n, tipEnd, {100, 200}, {110, 200}, 25);
    polygon(head, {{80, 191}, {80, 209}, {100, 203}, {100, 197}});
    vrFindArrowheads();
    const auto triangle = triangleOf(head);
    ASSERT_EQ(triangle.size(), 3u);
    EXPECT_EQ(triangle[2], (VrPoint{110, 200}));
    EXPECT_EQ(rearCorners(triangle), (std::set<std::pair<int32_t, int32_t>>{{80, 191}, {80, 209}}));
    EXPECT_EQ(head->blob.linkCount, 2);
    EXPECT_EQ(V_Get_topo_ref(head, 0), shaft);
    EXPECT_EQ(V_Get_topo_ref(head, 1), tip1);
    EXPECT_EQ(tip2->link.startJunction, n);
    expectConsistentDatabase(head);
}

TEST_F(VrArrowTest, ChoosersDecideTipAndShaft)
{
    V_record* j = blob({50, 50}, 30);
    V_record* farA = blob({10, 50}, 10);
    V_record* farB = blob({90, 50}, 10);
    // Both end at j; lengths 40 (long) or 5 (short), ends at the blob 48
    // and 55 (15 and 22 from the apex candidate at 70).
    V_record* a = line(farA, j, {8, 50}, {48, 50}, 10);
    V_record* b = line(j, farB, {55, 50}, {95, 50}, 10);
    struct Case {
        const char* name;
        uint16_t widthA, widthB;
        int32_t lengthA;           // b stays 40 long
        int byWidth, byClearWidth; // 0 none, 1 a is the tip, 2 b is the tip
    };
    const Case cases[] = {
        {"a clearly wider", 31, 20, 40, 1, 1},
        {"b clearly wider", 20, 31, 40, 2, 2},
        {"exactly half as wide again is not clear", 30, 20, 40, 0, 0},
        {"wider, shorter and stubby", 30, 20, 5, 1, 0},
        {"wider and shorter but not stubby", 30, 20, 30, 0, 0},
        {"equal widths", 20, 20, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a->width = c.widthA;
        b->width = c.widthB;
        a->link.startX = uint16_t(48 - c.lengthA);
        for (int k = 0; k < 2; ++k) {
            V_record* tip = nullptr;
            V_record* shaft = nullptr;
            const int expected = k == 0 ? c.byWidth : c.byClearWidth;
            const int got = k == 0 ? vrChooseByWidth(a, b, &tip, &shaft)
                                   : vrChooseByClearWidth(a, b, &tip, &shaft);
            EXPECT_EQ(got, expected != 0) << (k == 0 ? "by width" : "by clear width");
            if (expected) {
                EXPECT_EQ(tip, expected == 1 ? a : b);
                EXPECT_EQ(shaft, expected == 1 ? b : a);
            }
        }
    }

    struct ApexCase {
        VrPoint apex;
        int chosen; // 0 none, 1 a is the tip, 2 b is the tip
    };
    const ApexCase apexCases[] = {
        {{70, 50}, 2},  // 22² against 15²: 484 ≥ 1.5 · 225
        {{30, 50}, 1},  // 18² against 25²
        {{51, 53}, 0},  // 3² + 3² against 4² + 3²: not 1.5 times
        {{55, 50}, 2},  // on b's end: distance 0
        {{51, 60}, 0},  // 9² + 10² against 4² + 10²: not 1.5 times
        {{40, 50}, 1},  // 8² against 15²
        {{51, 200}, 0}, // far off to the side
    };
    for (const ApexCase& c : apexCases) {
        SCOPED_TRACE(testing::Message() << "apex " << c.apex.x << "," << c.apex.y);
        V_record* tip = nullptr;
        V_record* shaft = nullptr;
        EXPECT_EQ(vrChooseByApexDistance(a, b, j, c.apex, &tip, &shaft), c.chosen != 0);
        if (c.chosen) {
            EXPECT_EQ(tip, c.chosen == 1 ? a : b);
            EXPECT_EQ(shaft, c.chosen == 1 ? b : a);
        }
    }
    // Equal distances decide nothing.
    a->link.endX = 45;
    V_record* tip = nullptr;
    V_record* shaft = nullptr;
    EXPECT_EQ(vrChooseByApexDistance(a, b, j, {50, 50}, &tip, &shaft), 0);
}

TEST_F(VrArrowTest, PerpendicularLinksAndArcsAlongTheAxis)
{
    V_record* j = blob({100, 100}, 30);
    V_record* axis = line(nullptr, nullptr, {50, 100}, {150, 100}, 10);
    struct Case {
        const char* name;
        VrPoint to;
        bool perpendicular;
    };
    const Case cases[] = {
        {"square to it", {100, 50}, true},
        {"81 degrees", {108, 50}, true},  // atan(8 / 50) = 9.1° off the normal
        {"79 degrees", {110, 50}, false}, // 11.3° off
        {"along it", {150, 101}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V_record* l = line(j, nullptr, {100, 100}, c.to, 10);
        EXPECT_EQ(vrLinePerpendicularOrAlong(l, axis, {100, 100}), c.perpendicular ? 1 : 0);
    }
    // An arc crossing the axis square has its centre on the axis.
    V_record* arc = V_Create_record(V_ARC);
    arc->link.centreX = 140;
    arc->link.centreY = 100;
    arc->link.radius = 40;
    EXPECT_EQ(vrLinePerpendicularOrAlong(arc, axis, {100, 100}), 1);
    arc->link.centreY = 140; // 45° off
    EXPECT_EQ(vrLinePerpendicularOrAlong(arc, axis, {100, 100}), 0);
    V_Free_record(arc);
}

// Sums of pixel runs, combined by the fits, against means and directions
// computed here.
TEST_F(VrArrowTest, CombiningTwoLinesFitsALineAnArcOrNothing)
{
    V_record* temp = V_Create_record(V_LINE);
    temp->link.regres = V_Create_regres();
    const auto piece = [](const std::vector<VrPoint>& pixels) {
        V_record* r = V_Create_record(V_LINE);
        r->link.regres = sumsOf(pixels);
        return r;
    };

    // Collinear on y = x + 5.
    const auto a1 = segmentPixels({10, 15}, {40, 45});
    const auto b1 = segmentPixels({41, 46}, {90, 95});
    double mx = 0, my = 0;
    for (const auto* run : {&a1, &b1})
        for (const VrPoint p : *run) {
            mx += p.x;
            my += p.y;
        }
    const double n1 = double(a1.size() + b1.size());
    int32_t residual = -1;
    ASSERT_EQ(vrCombineTwoLines(piece(a1), piece(b1), temp, &residual), 1);
    EXPECT_EQ(V_Get_type(temp), V_LINE);
    EXPECT_EQ(residual, 0);
    EXPECT_NEAR(temp->link.centreX, mx / n1, 1);
    EXPECT_NEAR(temp->link.centreY, my / n1, 1);
    EXPECT_EQ(std::abs(temp->link.dirX), 23170); // 32767 / √2
    EXPECT_EQ(temp->link.dirX, temp->link.dirY);

    // Two pieces of the circle about (100, 100) of radius 40.
    const auto a2 = arcPixels({100, 100}, 40, 0, 60);
    const auto b2 = arcPixels({100, 100}, 40, 61, 120);
    ASSERT_EQ(vrCombineTwoLines(piece(a2), piece(b2), temp, &residual), 1);
    EXPECT_EQ(V_Get_type(temp), V_ARC);
    EXPECT_GT(residual, 0);
    EXPECT_LT(residual, 512);
    EXPECT_NEAR(temp->link.centreX, 100, 1);
    EXPECT_NEAR(temp->link.centreY, 100, 1);
    EXPECT_NEAR(temp->link.radius, 40, 1);

    // The temporary record may be one of the two: the arc grows on.
    const auto c2 = arcPixels({100, 100}, 40, 121, 170);
    ASSERT_EQ(vrCombineTwoLines(temp, piece(c2), temp, &residual), 1);
    EXPECT_EQ(V_Get_type(temp), V_ARC);
    EXPECT_EQ(temp->link.regres->count, int32_t(a2.size() + b2.size() + c2.size()));
    EXPECT_NEAR(temp->link.radius, 40, 1);

    // A horizontal and a vertical run far apart fit neither.
    const auto a3 = segmentPixels({10, 20}, {40, 20});
    const auto b3 = segmentPixels({100, 50}, {100, 90});
    EXPECT_EQ(vrCombineTwoLines(piece(a3), piece(b3), temp, &residual), 0);
    EXPECT_EQ(residual, 32767);

    // A record without sums combines with nothing.
    V_record* bare = V_Create_record(V_LINE);
    EXPECT_EQ(vrCombineTwoLines(bare, piece(a1), temp, &residual), 0);
}

TEST_F(VrArrowTest, HandlePassRunsOnlyWhenAskedAndRestoresTheCurrentDatabase)
{
    VrDatabaseHandle* handle = vrCreateVrDatabaseHandle();
    vrRecogParam* param = vrCreateVrRecogParam(1);
    const Leader leader = buildLeader(*this, {30, 10, 30, 6}, 0);
    V_record* other = handOverWithAnotherCurrent(handle);

    param->findArrowheads = 0;
    vrCadFindArrowheads(handle, param);
    EXPECT_EQ(handle->postProcessing[0], 0);
    EXPECT_TRUE(triangleOf(leader.head).empty()); // still the outline of six vertices

    param->findArrowheads = 1;
    vrCadFindArrowheads(handle, param);
    EXPECT_EQ(handle->postProcessing[0], 1);
    EXPECT_EQ(handle->postProcessing[1], 0);
    EXPECT_EQ(triangleOf(leader.head).size(), 3u);
    EXPECT_EQ(V_Get_current_database(), other);
    EXPECT_EQ(V_Get_current_object(), other);
    V_Set_current_database(object);
}

// With the arrowhead switch off the same head is given as lines: the
// shaft's end at the head goes on to the apex, and each side is a line of
// its own from the apex to a rear corner taken half the shaft's stroke in
// (the corners worked out by hand: (80, 194) and (80, 206), the shaft's
// half stroke 1 pixel), between two new free ends; the fill stays the
// outline and the handle's flags stay clear. With the switch on the
// outline pass does nothing.
TEST_F(VrArrowTest, HeadIsGivenAsLinesWhenNoTrianglesAreAsked)
{
    const auto lines = [] {
        std::vector<V_record*> out;
        V_Iterate_begin(1u << V_LINE, 1);
        while (V_record* r = V_Iterate_next())
            out.push_back(r);
        V_Iterate_end();
        return out;
    };
    VrDatabaseHandle* handle = vrCreateVrDatabaseHandle();
    vrRecogParam* param = vrCreateVrRecogParam(1);
    const Leader leader = buildLeader(*this, {30, 10, 30, 6}, 0);
    V_record* other = handOverWithAnotherCurrent(handle);

    param->findArrowheads = 1;
    vrCadOutlineArrowheads(handle, param);
    V_Set_current_database(object);
    EXPECT_EQ(lines().size(), 1u);
    V_Set_current_database(other);

    param->findArrowheads = 0;
    vrCadOutlineArrowheads(handle, param);
    EXPECT_EQ(handle->postProcessing[0], 0);
    EXPECT_EQ(V_Get_current_database(), other);
    EXPECT_EQ(V_Get_current_object(), other);
    V_Set_current_database(object);
    EXPECT_TRUE(triangleOf(leader.head).empty());
    EXPECT_EQ(leader.shaft->link.endX, 110);
    EXPECT_EQ(leader.shaft->link.endY, 200);
    std::set<std::pair<int32_t, int32_t>> sides;
    for (V_record* l : lines()) {
        if (l == leader.shaft)
            continue;
        EXPECT_EQ(l->link.startX, 110);
        EXPECT_EQ(l->link.startY, 200);
        sides.insert({l->link.endX, l->link.endY});
        for (V_record* j : {l->link.startJunction, l->link.endJunction}) {
            ASSERT_NE(j, nullptr);
            EXPECT_EQ(V_Get_type(j), V_BLOB);
            EXPECT_EQ(V_Topo_ref_count(j), 1);
            EXPECT_EQ(V_Get_topo_ref(j, 0), l);
        }
    }
    EXPECT_EQ(sides, (std::set<std::pair<int32_t, int32_t>>{{80, 195}, {80, 205}}));
}

// Every allocation of the pass fails in turn: the pass reports and
// unwinds, the head is either untouched or finished, and the next pass
// starts clean.
TEST_F(VrArrowTest, AllocationFailuresUnwindCleanly)
{
    bool completed = false;
    int failures = 0;
    for (long n = 1; !completed && n < 100; ++n) {
        SCOPED_TRACE(n);
        const Leader leader = buildLeader(*this, {30, 10, 30, 6}, 0);
        const V_fill* before = leader.head->blob.fillList;
        heapFailEveryAllocationFrom(n);
        const int status = trapped([] { vrFindArrowheads(); });
        heapFailNthAllocation(0);
        if (status == VR_STATUS_DONE) {
            completed = true;
            EXPECT_EQ(triangleOf(leader.head).size(), 3u);
        } else {
            ++failures;
            EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
            EXPECT_EQ(leader.head->blob.fillList, before);
            EXPECT_EQ(before->vertexCount, 6);
            // The same database goes through once memory is back.
            vrFindArrowheads();
            ASSERT_EQ(triangleOf(leader.head).size(), 3u);
            EXPECT_EQ(triangleOf(leader.head)[2], leader.apex);
        }
        expectConsistentDatabase(leader.head);
        for (int type : {V_LINE, V_BLOB})
            V_Free_type_lists(type);
    }
    EXPECT_TRUE(completed);
    EXPECT_GE(failures, 4); // record, sums, list, windows, triangle
    EXPECT_NE(logText().find("vrFindArrowheads - Insufficient memory"), std::string::npos);
}

// Every allocation of the outline pass fails in turn: it reports and
// unwinds with the database consistent, a side either whole or not there.
TEST_F(VrArrowTest, OutlineAllocationFailuresUnwindCleanly)
{
    VrDatabaseHandle* handle = vrCreateVrDatabaseHandle();
    vrRecogParam* param = vrCreateVrRecogParam(1);
    param->findArrowheads = 0;
    V_Set_current_database(nullptr);
    V_Set_current_object(nullptr);
    vrAddObjectToHandle(object, handle);
    V_Set_current_database(object);
    V_Set_current_object(object);
    bool completed = false;
    int failures = 0;
    for (long n = 1; !completed && n < 100; ++n) {
        SCOPED_TRACE(n);
        const Leader leader = buildLeader(*this, {30, 10, 30, 6}, 0);
        heapFailEveryAllocationFrom(n);
        const int status = trapped([&] { vrCadOutlineArrowheads(handle, param); });
        heapFailNthAllocation(0);
        int lines = 0;
        V_Iterate_begin(1u << V_LINE, 1);
        while (V_record* r = V_Iterate_next())
            lines += r->link.startJunction && r->link.endJunction ? 1 : 0;
        V_Iterate_end();
        if (status == VR_STATUS_DONE) {
            completed = true;
            EXPECT_EQ(lines, 3);
        } else {
            ++failures;
            EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
            EXPECT_LT(lines, 3);
        }
        EXPECT_EQ(V_Get_current_database(), object);
        expectConsistentDatabase(leader.head);
        for (int type : {V_LINE, V_BLOB})
            V_Free_type_lists(type);
    }
    EXPECT_TRUE(completed);
    EXPECT_GE(failures, 3);
}

} // namespace
