// Alignment promotion on small hand-built compact databases; where a case
// builds a whole database, the consistency checker runs after the pass.
#include "r2v_fixture.h"

#include "cr2vlib/vr_deseg.h"
#include "cr2vlib/vr_fit.h"
#include "cr2vlib/vr_param.h"
#include "r2vtool/r2v_promote.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using R2vPromote = R2vTest;

// Makes a segment or a parent in the compact layout, whose end points are 16 bits wide, so
// coordinates must lie in 0 to 65535. Junctions, centre and radius are left for the caller to set;
// without an owner the record counts as a line of its own.
V_record* link(int type, VrPoint s, VrPoint e, V_record* owner = nullptr)
{
    V_record* r = R2vTest::record(type);
    r->link.startX = uint16_t(s.x);
    r->link.startY = uint16_t(s.y);
    r->link.endX = uint16_t(e.x);
    r->link.endY = uint16_t(e.y);
    r->link.owners[0] = owner;
    r->width = 10;
    return r;
}

// A node has just two link slots, and either may be null. It does not set the links' own junction
// pointers, so the caller must fill in that direction to keep the database consistent.
V_record* node(V_record* first, V_record* second)
{
    V_record* n = R2vTest::record(V_NODE);
    n->width = 20;
    n->node.firstLink = first;
    n->node.secondLink = second;
    return n;
}

// Drops the order of a record list but keeps repeats, so a record listed twice does not pass for
// one listed once.
std::multiset<V_record*> asSet(const std::vector<V_record*>& v)
{
    return {v.begin(), v.end()};
}

TEST_F(R2vPromote, NearlyClosedJoinedArcsTable)
{
    // The products are the length of the open part of the circle, measured against a limit of 100.
    // An arc runs from start to end with decreasing image angle, so an end at 90° leaves a quarter
    // open and an end at 270° leaves three quarters open. Each pair of neighbouring radii lies on
    // either side of the limit.
    const struct {
        int32_t radius;
        bool endBelow; // end at 90° (sweep π/2) or at 270° (sweep 3π/2), y down
        bool circle;
    } cases[] = {
        {63, true, true},   // 63 × π/2 = 98.96
        {64, true, false},  // 100.53
        {21, false, true},  // 21 × 3π/2 = 98.96
        {22, false, false}, // 103.67
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        const VrPoint start{200 + c.radius, 200};
        const VrPoint end{200, c.endBelow ? 200 + c.radius : 200 - c.radius};
        V_record* arc = link(V_JOINED_ARC, start, end);
        arc->link.centreX = 200;
        arc->link.centreY = 200;
        arc->link.radius = c.radius;
        // The arc stands once in each blob and points back at both, so the database is consistent
        // before the pass as well as after it.
        V_record* n1 = blob({arc});
        V_record* n2 = blob({arc});
        arc->link.startJunction = n1;
        arc->link.endJunction = n2;
        promoteAlignments(0);
        // Closing keeps the record and its start, and moves the end point and end junction onto
        // the start. The old end junction stays as a point the circle passes through, which is why
        // it lists the arc twice.
        if (c.circle) {
            EXPECT_EQ(V_Get_type(arc), V_CIRCLE);
            EXPECT_EQ(arc->link.endX, start.x);
            EXPECT_EQ(arc->link.endY, start.y);
            EXPECT_EQ(arc->link.endJunction, n1);
            // a closed link stands twice at its junction
            EXPECT_EQ(refsOf(n1), (std::vector<V_record*>{arc, arc}));
            // and runs on through its old end
            EXPECT_EQ(refsOf(n2), (std::vector<V_record*>{arc, arc}));
        } else {
            // Above the limit the joined arc turns into an ordinary arc, and its end and junction
            // references stay as they were.
            EXPECT_EQ(V_Get_type(arc), V_ARC);
            EXPECT_EQ(arc->link.endY, end.y);
            EXPECT_EQ(arc->link.endJunction, n2);
            EXPECT_EQ(refsOf(n1), (std::vector<V_record*>{arc}));
            EXPECT_EQ(refsOf(n2), (std::vector<V_record*>{arc}));
        }
        expectConsistent();
        for (V_record* r : {arc, n1, n2})
            V_Delete_record(r);
    }
}

// Arcs as the vectorizer leaves them (start to end with decreasing image
// angle, fitting sums of their pixels), cut at nodes, joined by the real
// desegmentation and then promoted: the joined arc whose gap times radius is
// at most 100 closes, a short arc of the same length does not.
TEST_F(R2vPromote, DesegmentedArcsCloseOnlyWhenTheirGapIsSmall)
{
    constexpr double kPi = 3.141592653589793;
    const VrPoint c{300, 300};
    // Angles grow clockwise on the picture because y points down, and points are rounded to whole
    // pixels.
    const auto at = [&](double r, double a) {
        return VrPoint{int32_t(std::lround(c.x + r * std::cos(a))),
                       int32_t(std::lround(c.y + r * std::sin(a)))};
    };
    const auto junction = [](int type, VrPoint p) {
        V_record* j = record(type);
        j->node.centreX = p.x;
        j->node.centreY = p.y;
        j->width = 20;
        return j;
    };
    // Blobs hold a reference list, nodes two slots filled in order. A third link on a node would
    // overwrite the second, so inner nodes may get only two: the piece arriving there and the
    // piece leaving it.
    const auto attach = [](V_record* j, V_record* l) {
        if (V_Get_type(j) == V_BLOB)
            (void)V_Add_topo_ref(j, l); // always 1
        else if (!j->node.firstLink)
            j->node.firstLink = l;
        else
            j->node.secondLink = l;
    };
    // The gap is the full turn less the span. The last case has a short length of 90 but a gap of
    // (2π − 1.5) × 60 = 287, so a test on the arc's own length instead of its gap would wrongly
    // close it.
    const struct {
        const char* name;
        double radius;
        double span; // from angle 0 down to −span, in equal pieces
        bool circle;
    } cases[] = {
        {"gap 1 rad × 90 = 90", 90, 2 * kPi - 1.0, true},
        {"gap 1.2 rad × 90 = 108", 90, 2 * kPi - 1.2, false},
        {"span 1.5 rad × 60 = 90, gap 287", 60, 1.5, false},
    };
    // Both switches are set because the joining under test is done by the real desegmentation, not
    // by hand-made parents.
    vrRecogParam* param = vrCreateVrRecogParam(1);
    ASSERT_NE(param, nullptr);
    param->DesegVec = 1;
    param->DesegArc = 1;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        constexpr int kPieces = 4;
        V_record* previous = junction(V_BLOB, at(k.radius, 0));
        V_record* const first = previous;
        for (int i = 0; i < kPieces; ++i) {
            // Both angles are zero or negative, so each piece runs with decreasing image angle.
            // For a span of 2π − 1 the first piece goes from 0 to about −1.32.
            const double from = -k.span * i / kPieces, to = -k.span * (i + 1) / kPieces;
            V_record* next = junction(i + 1 == kPieces ? V_BLOB : V_NODE, at(k.radius, to));
            V_record* a = record(V_ARC);
            a->link.regres = V_Create_regres();
            // One step for each whole pixel of arc length: 1.32 rad at radius 90 is 118.87, so n
            // is 118 and the sums take 119 points. The weight below is set to that same count.
            const int n = int((from - to) * k.radius);
            for (int p = 0; p <= n; ++p) {
                const VrPoint q = at(k.radius, from - (from - to) * p / n);
                V_Add_point_regres(a->link.regres, uint16_t(q.x), uint16_t(q.y));
            }
            a->link.startJunction = previous;
            a->link.endJunction = next;
            // Neighbouring pieces compute their shared end from the same angle, so their end
            // points and the junction between them agree to the pixel.
            V_Set_start(a, at(k.radius, from).x, at(k.radius, from).y);
            V_Set_end(a, at(k.radius, to).x, at(k.radius, to).y);
            a->link.centreX = c.x;
            a->link.centreY = c.y;
            a->link.radius = int32_t(k.radius);
            a->width = 20;
            a->weight = uint16_t(n + 1);
            // The start is attached first, then the end. An inner node therefore already holds the
            // arriving piece in its first slot when the leaving piece takes the second.
            attach(previous, a);
            attach(next, a);
            previous = next;
        }
        VrCadTopoDesegObject(object, param);
        expectConsistent();
        // All four pieces must end up in one parent, otherwise the index below would pick an
        // arbitrary one and the gap would not be the one in the table.
        ASSERT_EQ(recordsOf(V_JOINED_ARC).size(), 1u);
        V_record* const joined = recordsOf(V_JOINED_ARC)[0];

        promoteAlignments(0);
        expectConsistent();

        if (k.circle) {
            // No plain arc may be left: the pieces are gone, and the parent itself changed type in
            // place, so the old pointer now names the circle.
            EXPECT_TRUE(recordsOf(V_ARC).empty());
            ASSERT_EQ(recordsOf(V_CIRCLE), (std::vector<V_record*>{joined}));
            EXPECT_EQ(joined->link.endJunction, first);
            EXPECT_EQ(joined->link.endX, joined->link.startX);
            EXPECT_EQ(joined->link.endY, joined->link.startY);
            EXPECT_EQ(refsOf(first), (std::vector<V_record*>{joined, joined}));
        } else {
            EXPECT_TRUE(recordsOf(V_CIRCLE).empty());
            ASSERT_EQ(recordsOf(V_ARC), (std::vector<V_record*>{joined}));
            EXPECT_EQ(joined->link.startJunction, first);
            // After the building loop, previous holds the last blob made, which is the far end of
            // the chain.
            EXPECT_EQ(joined->link.endJunction, previous);
            EXPECT_EQ(refsOf(first), (std::vector<V_record*>{joined}));
            EXPECT_EQ(refsOf(previous), (std::vector<V_record*>{joined}));
        }
        // The list includes what the pass may have left in either outcome, so the next case starts
        // from an empty database.
        for (int type : {V_ARC, V_CIRCLE, V_BLOB, V_NODE})
            for (V_record* r : recordsOf(type))
                V_Delete_record(r);
    }
    vrFreeVrRecogParam(param);
}

TEST_F(R2vPromote, ParentsTakeTheirSegmentsPlacesAtJunctions)
{
    // P: joined line of S1, S2, S3 from N1 to N4; Q: a straight run made of
    // S2 too, from N2 to N3. X and Y are lines of their own.
    V_record* p = link(V_JOINED_LINE, {10, 50}, {100, 50});
    // The middle segment has two parents, so wherever it meets a junction both of them must be
    // considered in its place.
    V_record* q = link(V_JOINED_STRAIGHT_RUN, {40, 50}, {70, 50});
    V_record* s1 = link(V_LINE, {10, 50}, {40, 50}, p);
    V_record* s2 = link(V_LINE, {40, 50}, {70, 50}, p);
    s2->link.owners[1] = q;
    V_record* s3 = link(V_LINE, {70, 50}, {100, 50}, p);
    V_record* x = link(V_LINE, {10, 10}, {10, 50});
    V_record* y = link(V_LINE, {100, 50}, {100, 90});
    V_record* n1 = node(s1, x);
    V_record* n2 = blob({s1, s2});
    V_record* n3 = node(s2, s3);
    // The repeated segment checks that one parent reached through several references is still
    // entered once where it ends.
    V_record* n4 = blob({s3, y, s3});
    s1->link.startJunction = n1;
    s1->link.endJunction = n2;
    s2->link.startJunction = n2;
    s2->link.endJunction = n3;
    s3->link.startJunction = n3;
    s3->link.endJunction = n4;
    p->link.startJunction = n1;
    p->link.endJunction = n4;
    q->link.startJunction = n2;
    q->link.endJunction = n3;
    x->link.startJunction = blob({x});
    x->link.endJunction = n1;
    y->link.startJunction = n4;
    y->link.endJunction = blob({y});
    // R: a parent its own junctions hold wrongly, zero times and twice
    V_record* z = link(V_LINE, {300, 10}, {300, 50});
    V_record* r = link(V_JOINED_LINE, {300, 50}, {400, 50});
    V_record* n6 = blob({z});
    V_record* n7 = blob({r, r});
    r->link.startJunction = n6;
    r->link.endJunction = n7;
    z->link.startJunction = blob({z});
    z->link.endJunction = n6;
    // work state and marks go, unless a polyline holds the parent
    p->work = 9;
    // These bits lie under the mark and work masks checked at the end. The other parent gets a
    // mark too, but also a polyline owner, and so must keep it.
    p->typeWord |= 0x0403;
    r->typeWord |= 0x0800;
    r->link.polylineOwner = z;

    promoteAlignments(0);

    // Nodes are turned into blobs, since two slots cannot hold results such as the three
    // references expected at the third junction.
    EXPECT_EQ(V_Get_type(n1), V_BLOB);
    EXPECT_EQ(V_Get_type(n3), V_BLOB);
    // Links without a parent keep their place, and parents follow them. A parent stands once at a
    // junction where it starts or ends and twice where it runs through. At the second junction, p
    // passes through and q starts, which gives p, p, q.
    EXPECT_EQ(refsOf(n1), (std::vector<V_record*>{x, p}));
    EXPECT_EQ(refsOf(n2), (std::vector<V_record*>{p, p, q}));
    EXPECT_EQ(refsOf(n3), (std::vector<V_record*>{p, p, q}));
    EXPECT_EQ(refsOf(n4), (std::vector<V_record*>{y, p}));
    // The parent missing from its start junction is added, and the double entry at its end
    // junction is cut to one.
    EXPECT_EQ(refsOf(n6), (std::vector<V_record*>{z, r}));
    EXPECT_EQ(refsOf(n7), (std::vector<V_record*>{r}));
    // Joined lines become lines and the joined straight run becomes a flat arc. The three segments
    // are gone, while lines without a parent remain.
    EXPECT_EQ(asSet(recordsOf(V_LINE)), (std::multiset<V_record*>{p, x, y, z, r}));
    EXPECT_EQ(asSet(recordsOf(V_FLAT_ARC)), (std::multiset<V_record*>{q}));
    EXPECT_TRUE(recordsOf(V_JOINED_LINE).empty());
    EXPECT_TRUE(recordsOf(V_NODE).empty());
    EXPECT_EQ(p->work, 0);
    EXPECT_EQ(p->typeWord & (V_MARK_MASK | V_WORK_FLAGS), 0);
    EXPECT_EQ(r->typeWord & V_MARK_MASK, 0x0800);
    expectConsistent();
}

TEST_F(R2vPromote, ListOverflowEndsTheConversion)
{
    struct Case {
        int segments;
        int ownersEach; // distinct owners per segment
        const char* message;
    };
    // Each pair has one case that just fills a list and one that goes past it. With two owners per
    // segment, half the maximum of segments already fills the owner list while the line list is
    // only half full, so the two messages can be told apart.
    const Case cases[] = {
        {R2V_PROMOTE_LIST_MAX, 1, nullptr},
        {R2V_PROMOTE_LIST_MAX + 1, 1, "promote alignments line list overflow"},
        {R2V_PROMOTE_LIST_MAX / 2, 2, nullptr},
        {R2V_PROMOTE_LIST_MAX / 2 + 1, 2, "promote alignments owner list overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segments);
        // All segments go onto a single junction, because it is one junction's references that
        // must outgrow the lists.
        V_record* j = blob({});
        for (int i = 0; i < c.segments; ++i) {
            V_record* s = link(V_LINE, {1, 1}, {2, 2});
            for (int k = 0; k < c.ownersEach; ++k)
                s->link.owners[k] = link(V_JOINED_LINE, {1, 1}, {2, 2});
            (void)V_Add_topo_ref(j, s); // always 1
        }
        // The body may be left early by the overflow, in the middle of walking the records. The
        // second function ends that walk, so that the checks and clean-up below can start walks of
        // their own.
        const int status = vrRunTrapped(
            [] {
                promoteAlignments(0);
                return VR_STATUS_DONE;
            },
            [] { V_Iterate_end(); });
        if (c.message) {
            EXPECT_EQ(status, VR_STATUS_FATAL);
            EXPECT_NE(logText().find(c.message), std::string::npos);
        } else {
            EXPECT_EQ(status, VR_STATUS_DONE);
            // The parents were given no junctions, so each counts as running through this one and
            // is entered twice.
            EXPECT_EQ(V_Topo_ref_count(j), c.segments * c.ownersEach * 2);
        }
        // Joined lines are listed as well because an aborted pass can leave parents that were not
        // yet converted.
        for (int type : {V_BLOB, V_LINE, V_JOINED_LINE})
            for (V_record* r : recordsOf(type))
                V_Delete_record(r);
    }
}

int gHookCalls = 0;
// Counts and returns, so control goes back into the pass after the error is raised. The pass then
// has to stop filling the list by itself.
void countingHook(int, const char*, const void*, long)
{
    ++gHookCalls;
}

// Under a hook that returns, the full list is not written past.
TEST_F(R2vPromote, ListOverflowUnderAReturningHookStaysInBounds)
{
    // Five references too many, so that going on after the first error would raise more than one.
    V_record* j = blob({});
    for (int i = 0; i < R2V_PROMOTE_LIST_MAX + 5; ++i) {
        V_record* s = link(V_LINE, {1, 1}, {2, 2});
        s->link.owners[0] = link(V_JOINED_LINE, {1, 1}, {2, 2});
        (void)V_Add_topo_ref(j, s); // always 1
    }
    gHookCalls = 0;
    const ToolboxThrowHook previous = SetToolboxThrowHook(countingHook);
    promoteAlignments(0);
    (void)SetToolboxThrowHook(previous); // the fixture's hook, given back
    // A single call shows that the pass gives up on the list at the first reference that does not
    // fit, rather than reporting each one.
    EXPECT_EQ(gHookCalls, 1);
    EXPECT_NE(logText().find("promote alignments line list overflow"), std::string::npos);
}

// A dashed parent: `dashes` dashes of 12 with gaps of 6 from `first`, with
// an optional solid part of 80 after a gap of 6, before or after them.
struct Dashed {
    V_record* parent;
    std::vector<V_record*> segments;
};

enum class Solid { none, after, before };

// Ten dashes from 10 end at 184, and a solid part after them runs from 190 to 270. With the solid
// part first it covers 10 to 90, and the dashes run from 96 to 270. Both layouts have the same
// extent, which keeps the expected tables comparable.
Dashed dashedLine(int dashes, Solid solid, bool vertical, bool scramble)
{
    std::vector<std::pair<int, int>> spans; // along the axis
    int at = 10;
    if (solid == Solid::before) {
        spans.push_back({at, at + 80});
        at += 86;
    }
    for (int i = 0; i < dashes; ++i) {
        spans.push_back({at, at + 12});
        at += 18;
    }
    if (solid == Solid::after)
        spans.push_back({at, at + 80});
    const auto point = [&](int along) {
        return vertical ? VrPoint{50, along} : VrPoint{along, 50};
    };
    Dashed d;
    // The end points must be taken before the shuffle, while the spans still run in order along
    // the axis. The width differs from the 10 that link() gives the segments, so a test can tell
    // whose width was copied.
    d.parent = link(V_JOINED_LINE, point(spans.front().first), point(spans.back().second));
    d.parent->width = 7;
    if (scramble) { // a fixed shuffle, every other segment reversed
        // Reversing and then rotating by one leaves the last span at the back and the others in
        // falling order before it, so the list is sorted in neither direction.
        std::reverse(spans.begin(), spans.end());
        std::rotate(spans.begin(), spans.begin() + 1, spans.end());
    }
    for (size_t i = 0; i < spans.size(); ++i) {
        VrPoint s = point(spans[i].first);
        VrPoint e = point(spans[i].second);
        if (scramble && i % 2)
            std::swap(s, e);
        d.segments.push_back(link(V_LINE, s, e, d.parent));
    }
    return d;
}

struct Made {
    VrPoint start, end;
    uint8_t snapMark;
};

// Gathers the rebuilt lines, skipping the given record, and expects each to have no owner. The
// walk meets the newest record first, hence the reversal at the end. It must be closed before
// another walk begins.
std::vector<Made> unownedLines(const V_record* except)
{
    std::vector<Made> out;
    V_Iterate_begin(1u << V_LINE, 0);
    while (V_record* r = V_Iterate_next()) {
        if (r == except)
            continue;
        EXPECT_EQ(r->link.owners[0], nullptr);
        out.push_back(
            {{r->link.startX, r->link.startY}, {r->link.endX, r->link.endY}, r->snapMark});
    }
    V_Iterate_end();
    // creation order
    std::reverse(out.begin(), out.end());
    return out;
}

TEST_F(R2vPromote, DashPatternsTable)
{
    struct Case {
        int dashes;
        Solid solid;
        uint8_t parentMark;
        std::vector<Made> made; // along a horizontal parent
    };
    // A parent that is dashed throughout is only marked and gets no new records. A mixed one is
    // marked as replaced and rebuilt as two lines meeting at one point. With the solid part last
    // that point is 184 + 18 = 202; with it first, 96 − 18 = 78.
    const Case cases[] = {
        {10, Solid::none, R2V_SNAP_DASHED, {}},
        // the dashed section reaches one period (18) into the solid part
        {10,
         Solid::after,
         R2V_SNAP_REPLACED,
         {{{10, 50}, {202, 50}, 1}, {{202, 50}, {270, 50}, 0}}},
        {10, Solid::before, R2V_SNAP_REPLACED, {{{10, 50}, {78, 50}, 0}, {{78, 50}, {270, 50}, 1}}},
        // two segments are no pattern
        {2, Solid::none, 0, {}},
        {1, Solid::after, 0, {}},
    };
    for (const Case& c : cases) {
        for (bool vertical : {false, true}) {
            // The result may not depend on the axis, on the order of the segments or on their
            // direction, so every case must give the same table in all four variants.
            for (bool scramble : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.dashes << " " << int(c.solid) << " " << vertical << scramble);
                Dashed d = dashedLine(c.dashes, c.solid, vertical, scramble);
                promoteDashedOwners(1);
                EXPECT_EQ(d.parent->snapMark, c.parentMark);
                // Nothing needs to be left out here: called by itself, this step keeps the parent
                // a joined line, so the walk over plain lines does not meet it.
                const std::vector<Made> made = unownedLines(nullptr);
                ASSERT_EQ(made.size(), c.made.size());
                for (size_t i = 0; i < made.size(); ++i) {
                    // The table is written for a horizontal parent; swapping x and y turns it into
                    // the vertical one.
                    const auto flip = [&](VrPoint p) { return vertical ? VrPoint{p.y, p.x} : p; };
                    EXPECT_EQ(made[i].start, flip(c.made[i].start)) << i;
                    EXPECT_EQ(made[i].end, flip(c.made[i].end)) << i;
                    EXPECT_EQ(made[i].snapMark, c.made[i].snapMark) << i;
                }
                EXPECT_TRUE(recordsOf(V_LINE).size() == c.made.size()); // segments gone
                for (int type : {V_LINE, V_JOINED_LINE})
                    for (V_record* r : recordsOf(type))
                        V_Delete_record(r);
            }
        }
    }
}

TEST_F(R2vPromote, NewRecordsCarryTheParentsWidthAndTheirOwnGeometry)
{
    Dashed d = dashedLine(10, Solid::after, false, false);
    V_record* n1 = blob({});
    V_record* n2 = blob({});
    d.parent->link.startJunction = n1;
    d.parent->link.endJunction = n2;
    // The full pass also converts the parent to a plain line, so the loop below has to leave it
    // out by its pointer.
    promoteAlignments(1);
    // the parent is an ordinary line now, hidden behind the rebuilt records
    EXPECT_EQ(V_Get_type(d.parent), V_LINE);
    EXPECT_EQ(d.parent->snapMark, R2V_SNAP_REPLACED);
    std::vector<V_record*> made;
    for (V_record* r : recordsOf(V_LINE))
        if (r != d.parent)
            made.push_back(r);
    ASSERT_EQ(made.size(), 2u);
    // Sorted by start so the comparison does not rest on the order in which the records were made.
    std::sort(made.begin(), made.end(),
              [](const V_record* a, const V_record* b) { return a->link.startX < b->link.startX; });
    const struct {
        int32_t cx;
        uint8_t mark;
    } want[] = {{106, 1}, {236, 0}};
    // Centres are the middles of the new spans: (10 + 202) / 2 = 106 and (202 + 270) / 2 = 236.
    // The direction is a unit vector scaled to 32767. The parent's junctions are not passed on.
    for (size_t i = 0; i < 2; ++i) {
        const V_record* r = made[i];
        EXPECT_EQ(r->width, 7);
        EXPECT_EQ(r->snapMark, want[i].mark);
        EXPECT_EQ(r->link.centreX, want[i].cx);
        EXPECT_EQ(r->link.centreY, 50);
        EXPECT_EQ(r->link.dirX, -32767); // from the end back to the start
        EXPECT_EQ(r->link.dirY, 0);
        EXPECT_EQ(r->link.startJunction, nullptr);
        EXPECT_EQ(r->link.regres, nullptr);
    }
}

TEST_F(R2vPromote, RunsAreScannedWithWindowsFromTheirFirstDash)
{
    struct Case {
        std::vector<int> dashes; // consecutive, each followed by a gap of 6
        int result;
        std::vector<int> runs; // |run| per entry after the scan
        uint8_t parentMark;
    };
    // In the longer lists every dash gets at least a run of 1, while the list of two is left at
    // its initial 0. Runs of 4 are enough for a pattern here and runs of 2 are not. A dash of 40
    // over a gap of 6 is a ratio of 6.67, above the limit of 6.
    const Case cases[] = {
        // a first dash of 9 is below 10: its run stays at 1
        {{9, 12, 12, 12, 12}, 1, {1, 4, 4, 4, 4}, R2V_SNAP_DASHED},
        {{12, 12}, 0, {0, 0}, 0},
        {{9, 12, 12}, 0, {1, 2, 2}, 0},
        // 19 is outside 12 ∓ 6: a new run starts there
        {{12, 12, 19, 19, 19, 19}, 1, {2, 2, 4, 4, 4, 4}, R2V_SNAP_DASHED},
        // a dash more than 6 gaps long opens no run
        {{40, 40, 40}, 0, {1, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dashes.size());
        V_record* owner = link(V_JOINED_LINE, {0, 0}, {0, 0});
        R2vDashList list{};
        list.entries = new R2vDash[c.dashes.size()];
        list.capacity = list.count = int32_t(c.dashes.size());
        int at = 10;
        for (size_t i = 0; i < c.dashes.size(); ++i) {
            // The last three fields, dash, gap and run, start at zero, so the scan has just the
            // end points and the owner to work from. For 9 and 12 the first two entries span 10 to
            // 19 and 25 to 37.
            list.entries[i] = {at, 50, at + c.dashes[i], 50, 0, 0, 0};
            at += c.dashes[i] + 6;
        }
        EXPECT_EQ(findDashRun(list, owner), c.result);
        // Only the size of a run is compared; its sign is left open.
        for (size_t i = 0; i < c.dashes.size(); ++i)
            EXPECT_EQ(std::abs(list.entries[i].run), c.runs[i]) << i;
        EXPECT_EQ(owner->snapMark, c.parentMark);
        delete[] list.entries;
        V_Delete_record(owner);
    }
}

TEST_F(R2vPromote, DashesOrderedAlongAnArc)
{
    V_record* owner = link(V_JOINED_ARC, {150, 100}, {60, 130});
    owner->link.centreX = 100;
    owner->link.centreY = 100;
    owner->link.radius = 50;
    // pieces at 0°-53°, 90°-143°, 180°-217° (y up), given out of order
    R2vDash entries[] = {
        {60, 130, 50, 100, 0, 0, 0}, {130, 60, 150, 100, 0, 0, 0}, {100, 50, 60, 70, 0, 0, 0}};
    // The list points at the local array, so the sorting, turning and measuring happen in place
    // and are read back from it.
    R2vDashList list{entries, 3, 3};
    orderDashesAlongArc(list, owner);
    // Entries follow the circle from the owner's start, each turned to run the same way. Lengths
    // are measured along the arc: 53.13° at radius 50 is 46.4, stored as 46, and the 36.87° to the
    // next dash give 32. The last one has no successor, so its gap is 0.
    const R2vDash want[] = {
        {150, 100, 130, 60, 46, 32, 0}, {100, 50, 60, 70, 46, 32, 0}, {50, 100, 60, 130, 32, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].sx, want[i].sx);
        EXPECT_EQ(entries[i].sy, want[i].sy);
        EXPECT_EQ(entries[i].ex, want[i].ex);
        EXPECT_EQ(entries[i].ey, want[i].ey);
        EXPECT_EQ(entries[i].dash, want[i].dash);
        EXPECT_EQ(entries[i].gap, want[i].gap);
    }
}

// The result lies d away from b. On a line it continues the direction from a to b, or goes back
// for −1: b is 50 from a, so 10 further adds (6, 8). With equal points there is no direction and b
// comes back. On an arc 79 / 50 is 1.58 rad, about a quarter turn, which rounds to the next axis
// point.
TEST_F(R2vPromote, PointAlongOwnerTable)
{
    V_record* line = link(V_JOINED_LINE, {0, 0}, {100, 0});
    V_record* arc = link(V_JOINED_ARC, {150, 100}, {100, 50});
    arc->link.centreX = 100;
    arc->link.centreY = 100;
    arc->link.radius = 50;
    const struct {
        V_record* owner;
        VrPoint a, b;
        int32_t d;
        int s;
        VrPoint want;
    } cases[] = {
        {line, {0, 0}, {30, 40}, 10, 1, {36, 48}},
        {line, {0, 0}, {30, 40}, 10, -1, {24, 32}},
        {line, {0, 0}, {30, 40}, 3, 1, {32, 42}}, // 1.8 and 2.4 rounded
        {line, {30, 40}, {0, 0}, 5, 1, {-3, -4}},
        {line, {7, 7}, {7, 7}, 5, 1, {7, 7}},
        // along the circle, counter-clockwise (y up) for +1
        {arc, {0, 0}, {150, 100}, 79, 1, {100, 50}},
        {arc, {0, 0}, {150, 100}, 79, -1, {100, 150}},
        {arc, {0, 0}, {100, 50}, 79, 1, {50, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointAlongOwner(c.a, c.b, c.d, c.s, c.owner), c.want)
            << c.b.x << "," << c.b.y << " " << c.d << " " << c.s;
}

TEST_F(R2vPromote, AllocationFailures)
{
    struct Case {
        const char* name;
        long fail;
        bool forever;
        bool segmentsKept;
        uint8_t parentMark;
    };
    // The number is the allocation that fails, counted from when the failure is armed: first the
    // owner array, then the dash list. A list that loses just the solid part holds ten even
    // dashes, so the parent is marked dashed instead of replaced.
    const Case cases[] = {
        // the owner array: nothing analysed, nothing deleted
        {"owner array", 1, false, true, 0},
        // the dash list refuses the solid part (met first, as the newest
        // record): the dashes alone are a plain pattern
        {"dash list once", 2, false, false, R2V_SNAP_DASHED},
        // every segment left out: no analysis, but the segments still go
        {"dash list", 2, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The records are built before the failure is armed, so their own allocations are not
        // counted.
        Dashed d = dashedLine(10, Solid::after, false, false);
        if (c.forever)
            heapFailEveryAllocationFrom(c.fail);
        else
            heapFailNthAllocation(c.fail);
        promoteDashedOwners(1);
        // Failures are switched off before the checks, which allocate too.
        heapFailNthAllocation(0);
        EXPECT_EQ(d.parent->snapMark, c.parentMark);
        const auto lines = recordsOf(V_LINE);
        // Without the owner array no parent is known to have been handled, so its segments must
        // all survive. In the other cases they are deleted even though no new line takes their
        // place.
        if (c.segmentsKept)
            EXPECT_EQ(asSet(lines), std::multiset<V_record*>(d.segments.begin(), d.segments.end()));
        else
            EXPECT_TRUE(lines.empty());
        for (int type : {V_LINE, V_JOINED_LINE})
            for (V_record* r : recordsOf(type))
                V_Delete_record(r);
    }
}

TEST_F(R2vPromote, SwitchOffDeletesSegmentsWithoutAnalysis)
{
    Dashed d = dashedLine(10, Solid::after, false, false);
    (void)link(V_ARC, {1, 1}, {2, 2}, d.parent); // found again through the arc list
    // With the switch at 0 the parent gets no mark and no rebuilt lines, yet its segments are
    // still deleted, arcs as well as lines. The parent itself stays.
    promoteDashedOwners(0);
    EXPECT_EQ(d.parent->snapMark, 0);
    EXPECT_TRUE(recordsOf(V_LINE).empty());
    EXPECT_TRUE(recordsOf(V_ARC).empty());
    EXPECT_EQ(recordsOf(V_JOINED_LINE).size(), 1u);
}

TEST_F(R2vPromote, PromotionWritesNothingToStandardOutput)
{
    Dashed d = dashedLine(10, Solid::after, true, true);
    // The junction holds a segment that the dash step will delete, with its other slot empty, so
    // the pass also has a reference to replace while output is captured.
    d.parent->link.startJunction = node(d.segments.front(), nullptr);
    ::testing::internal::CaptureStdout();
    promoteAlignments(1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

} // namespace
