// Arc joining on hand-built databases: arcs cut at nodes, a full circle in
// quarters, a short chord between two arcs and three dashes on a circle,
// each with the joined record worked out by hand from the joining rules.
// The consistency checker runs after every pass.

#include "cr2vlib/vr_deseg.h"
#include "cr2vlib/vr_deseg_arc.h"
#include "cr2vlib/vr_deseg_reset.h"
#include "vr_deseg_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

using VrDesegArc = VrDesegTest;

// An arc about (300, 300) cut at nodes at the given angles (decreasing),
// with blobs at its two open ends.
std::vector<V_record*> arcPieces(VrDesegTest& t, double r, std::vector<double> angles)
{
    const VrPoint c{300, 300};
    std::vector<V_record*> out;
    const auto at = [&](double a) { return VrDesegTest::onCircle(c, r, a); };
    V_record* previous = t.blob(at(angles[0]).x, at(angles[0]).y);
    for (size_t i = 1; i < angles.size(); ++i) {
        const VrPoint p = at(angles[i]);
        V_record* next = i + 1 == angles.size() ? t.blob(p.x, p.y) : t.node(p.x, p.y);
        out.push_back(t.arc(previous, next, c, r, angles[i - 1], angles[i]));
        previous = next;
    }
    return out;
}

void expectCircleNear(const V_record* r, VrPoint c, int32_t radius, int32_t tolerance = 2)
{
    EXPECT_NEAR(r->link.centreX, c.x, tolerance);
    EXPECT_NEAR(r->link.centreY, c.y, tolerance);
    EXPECT_NEAR(r->link.radius, radius, tolerance);
}

TEST_F(VrDesegArc, ArcInThreePiecesBecomesOneJoinedArc)
{
    const auto pieces = arcPieces(*this, 90, {0.0, -0.5, -1.0, -1.5});
    VrCadTopoDeseg(handle, param);
    expectConsistent();
    const auto joined = records(V_JOINED_ARC);
    ASSERT_EQ(joined.size(), 1u);
    const V_record* j = joined[0];
    for (V_record* p : pieces) {
        EXPECT_EQ(p->link.owners[0], j);
        EXPECT_EQ(p->typeWord & 0x0FFF, 0x0400);
    }
    EXPECT_EQ(j->link.startJunction, pieces.front()->link.startJunction);
    EXPECT_EQ(j->link.endJunction, pieces.back()->link.endJunction);
    EXPECT_EQ(j->link.startX, pieces.front()->link.startX);
    EXPECT_EQ(j->link.startY, pieces.front()->link.startY);
    EXPECT_EQ(j->link.endX, pieces.back()->link.endX);
    EXPECT_EQ(j->link.endY, pieces.back()->link.endY);
    EXPECT_EQ(j->link.regres->count, pieces[0]->link.regres->count + pieces[1]->link.regres->count +
                                         pieces[2]->link.regres->count);
    EXPECT_EQ(j->width, 20);
    expectCircleNear(j, {300, 300}, 90);
    EXPECT_TRUE(records(V_JOINED_LINE).empty());
}

// A piece whose owner slots are all taken cannot name a joined arc, and a
// joined record its pieces do not name is missed when the junctions under
// it are merged: the arc stays in its pieces.
TEST_F(VrDesegArc, PieceWithNoOwnerSlotLeftKeepsTheArcInPieces)
{
    const auto pieces = arcPieces(*this, 90, {0.0, -0.5, -1.0, -1.5});
    for (int k = 0; k < V_MAX_OWNERS; ++k) {
        V_record* o = V_Create_record(V_JOINED_LINE);
        o->link.startJunction = pieces[1]->link.startJunction;
        o->link.endJunction = pieces[1]->link.endJunction;
        V_Set_start(o, pieces[1]->link.startX, pieces[1]->link.startY);
        V_Set_end(o, pieces[1]->link.endX, pieces[1]->link.endY);
        V_Link_record(o);
        pieces[1]->link.owners[k] = o;
    }
    VrCadTopoDeseg(handle, param);
    for (const V_record* j : records(V_JOINED_ARC))
        for (const V_record* p : pieces)
            EXPECT_TRUE(V_Line_has_owner(p, j));
    EXPECT_TRUE(records(V_JOINED_ARC).empty());
}

TEST_F(VrDesegArc, FullCircleInQuartersBecomesAJoinedCircle)
{
    const VrPoint c{300, 300};
    const double angles[] = {0, -kPi / 2, -kPi, -3 * kPi / 2};
    V_record* nodes[4];
    for (int i = 0; i < 4; ++i) {
        const VrPoint p = onCircle(c, 90, angles[i]);
        nodes[i] = node(p.x, p.y);
    }
    std::vector<V_record*> pieces;
    for (int i = 0; i < 4; ++i)
        pieces.push_back(
            arc(nodes[i], nodes[(i + 1) % 4], c, 90, angles[i], i == 3 ? -2 * kPi : angles[i + 1]));
    VrCadTopoDeseg(handle, param);
    expectConsistent();
    const auto circles = records(V_JOINED_CIRCLE);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0]->link.startJunction, circles[0]->link.endJunction);
    for (V_record* p : pieces)
        EXPECT_EQ(p->link.owners[0], circles[0]);
    expectCircleNear(circles[0], c, 90);
    EXPECT_TRUE(records(V_JOINED_ARC).empty());
}

// Arcs of radius 15 or less never seed a chain that stays open, unless the
// chain is a symbol's small arc: it turns through a quarter circle or more
// on a radius of two stroke widths or more (the pieces' width is 20 tenths,
// a stroke of 4 pixels), its pieces fitting the circle together.
TEST_F(VrDesegArc, SmallRadiusNeverSeeds)
{
    struct Case {
        double r;
        double sweep; // radians
        size_t joined;
    };
    for (const Case c :
         {Case{15, 3, 1}, Case{40, 3, 1}, Case{15, 1.0, 0}, Case{12, 1.0, 0}, Case{7, 3, 0}}) {
        SCOPED_TRACE(std::to_string(c.r) + ", " + std::to_string(c.sweep));
        TearDown();
        SetUp();
        arcPieces(*this, c.r, {0.0, -c.sweep / 3, -2 * c.sweep / 3, -c.sweep});
        VrCadTopoDeseg(handle, param);
        expectConsistent();
        EXPECT_EQ(records(V_JOINED_ARC).size(), c.joined);
    }
}

// A small arc cut at blobs by the stubs a ragged edge's bumps thin into:
// the arc joins, and the stubs (no longer than the stroke is wide, to a
// free end) go; a longer line from the same blob stays.
TEST_F(VrDesegArc, StubsInsideASmallArcGo)
{
    const VrPoint c{300, 300};
    const double r = 15;
    const double angles[] = {0.0, -1.0, -2.0, -3.0};
    V_record* junctions[4];
    for (int i = 0; i < 4; ++i) {
        const VrPoint p = onCircle(c, r, angles[i]);
        junctions[i] = blob(p.x, p.y);
    }
    for (int i = 0; i < 3; ++i)
        arc(junctions[i], junctions[i + 1], c, r, angles[i], angles[i + 1]);
    // Outward from the blobs inside the arc: a stub of 3 pixels at the
    // first, a line of 12 at the second.
    const auto outward = [&](int i, double length) {
        const VrPoint p = onCircle(c, r + length, angles[i]);
        V_record* end = blob(p.x, p.y);
        return line(junctions[i], end, onCircle(c, r, angles[i]), p);
    };
    V_record* stub = outward(1, 3);
    V_record* kept = outward(2, 12);
    VrCadTopoDeseg(handle, param);
    expectConsistent();
    ASSERT_EQ(records(V_JOINED_ARC).size(), 1u);
    const auto lines = records(V_LINE);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), stub), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kept), 1);
}

// A small circle cut into a flat arc and three arcs, each bending with it,
// closes into its circle: the test that keeps a small square's straight
// sides from closing into one leaves it alone.
TEST_F(VrDesegArc, SmallRingOfBendingPiecesCloses)
{
    const VrPoint ring{300, 300};
    const double angles[] = {0, -kPi / 2, -kPi, -3 * kPi / 2};
    V_record* nodes[4];
    for (int i = 0; i < 4; ++i) {
        const VrPoint p = onCircle(ring, 12, angles[i]);
        nodes[i] = node(p.x, p.y);
    }
    for (int i = 0; i < 4; ++i)
        arc(nodes[i], nodes[(i + 1) % 4], ring, 12, angles[i], i == 3 ? -2 * kPi : angles[i + 1],
            i == 0 ? V_FLAT_ARC : V_ARC);
    VrCadTopoDeseg(handle, param);
    expectConsistent();
    EXPECT_EQ(records(V_JOINED_CIRCLE).size(), 1u);
}

// Loops closed at nodes about (300, 300), strokes 4 pixels wide. A
// lettered D: a half circle of radius r on the right, bars from its ends
// to the stem r to the left, rising 2 pixels on the way and turning down
// into the stem over its last 3 pixels as a thinned corner does, and the
// straight stem, 2 r - 2 pixels long. Worked out by hand from the pixels:
// the whole loop fits a circle of radius r + 1 whose centre lies 1.3 to
// 1.5 pixels left of the arc's; the stem lies 2.4 (r 10) and 2.6 (r 11)
// pixels inside it, more than half the stroke's width, and holds 26 % of
// the loop's pixels, so the loop is no circle and the stem no part of
// one. A ring of radius r in sixths, one of them a line whose pixels lie
// on the ring: its own circle, every piece in it.
struct ClosedLoopCase {
    const char* name;
    int32_t r;
    int32_t bar;  // 0: the ring
    int32_t rise; // of the D's bars
    bool circle;
};

TEST_F(VrDesegArc, ClosedLoopIsACircleOnlyWhenItKeepsToIt)
{
    constexpr int32_t kCorner = 3;
    const ClosedLoopCase cases[] = {
        {"a D of radius 10", 10, 10, 2, false},
        {"a D of radius 11", 11, 11, 2, false},
        {"a ring of radius 16", 16, 0, 0, true},
        {"a ring of radius 40", 40, 0, 0, true},
    };
    // A line record's centre and direction, fitted to its pixels.
    const auto fitAsLine = [](V_record* r) {
        V_fit_result fit{};
        (void)V_Line_fit_regres(r->link.regres, 0, &fit); // no residual asked
        r->link.centreX = fit.centreX;
        r->link.centreY = fit.centreY;
        r->link.dirX = fit.dirX;
        r->link.dirY = fit.dirY;
    };
    const VrPoint c{300, 300};
    for (const ClosedLoopCase& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        std::vector<V_record*> pieces;
        V_record* stem = nullptr;
        if (k.bar > 0) {
            const int32_t top = c.y - k.r, bottom = c.y + k.r, x = c.x - k.bar;
            const VrPoint cornerTop{x, top - k.rise + kCorner};
            const VrPoint cornerBottom{x, bottom + k.rise - kCorner};
            V_record* arcTop = node(c.x, top);
            V_record* arcBottom = node(c.x, bottom);
            V_record* stemTop = node(cornerTop.x, cornerTop.y);
            V_record* stemBottom = node(cornerBottom.x, cornerBottom.y);
            // A bar's pixels: straight to the knee, then down the corner.
            const auto bar = [&](V_record* a, V_record* b, VrPoint from, VrPoint knee, VrPoint to) {
                std::vector<VrPoint> pixels = segmentPixels(from, knee);
                const std::vector<VrPoint> corner = segmentPixels(knee, to);
                pixels.insert(pixels.end(), corner.begin() + 1, corner.end());
                V_record* r = linkRecord(V_LINE, a, b, pixels, from, to, 20);
                fitAsLine(r);
                return r;
            };
            pieces.push_back(arc(arcBottom, arcTop, c, k.r, kPi / 2, -kPi / 2));
            pieces.push_back(
                bar(arcTop, stemTop, {c.x, top}, {x + kCorner, top - k.rise}, cornerTop));
            stem = line(stemTop, stemBottom, cornerTop, cornerBottom);
            pieces.push_back(stem);
            pieces.push_back(bar(stemBottom, arcBottom, cornerBottom,
                                 {x + kCorner, bottom + k.rise}, {c.x, bottom}));
        } else {
            constexpr int kParts = 6;
            V_record* nodes[kParts];
            for (int i = 0; i < kParts; ++i) {
                const VrPoint p = onCircle(c, k.r, -2 * kPi * i / kParts);
                nodes[i] = node(p.x, p.y);
            }
            for (int i = 0; i < kParts; ++i) {
                V_record* piece = arc(nodes[i], nodes[(i + 1) % kParts], c, k.r,
                                      -2 * kPi * i / kParts, -2 * kPi * (i + 1) / kParts);
                if (i == 2) {
                    V_Change_type(piece, V_LINE);
                    fitAsLine(piece);
                }
                pieces.push_back(piece);
            }
        }
        VrCadTopoDeseg(handle, param);
        expectConsistent();
        const auto circles = records(V_JOINED_CIRCLE);
        if (!k.circle) {
            EXPECT_TRUE(circles.empty());
            EXPECT_TRUE(records(V_CIRCLE).empty());
            for (const V_record* o : stem->link.owners)
                EXPECT_TRUE(!o || V_Get_type(o) == V_JOINED_LINE);
            continue;
        }
        ASSERT_EQ(circles.size(), 1u);
        for (const V_record* p : pieces)
            EXPECT_TRUE(V_Line_has_owner(p, circles[0]));
        expectCircleNear(circles[0], c, k.r, 1);
    }
}

// A chord of 18 pixels between two arcs of radius 90 (the longest line a
// chain of that radius may take is sqrt(64 * 90 - 256), about 74 pixels)
// lies in the band about the circle and is taken.
TEST_F(VrDesegArc, ShortLineBetweenArcsIsTaken)
{
    const VrPoint c{300, 300};
    const auto at = [&](double a) { return onCircle(c, 90, a); };
    V_record* a = blob(at(0).x, at(0).y);
    V_record* n1 = node(at(-0.6).x, at(-0.6).y);
    V_record* n2 = node(at(-0.8).x, at(-0.8).y);
    V_record* b = blob(at(-1.4).x, at(-1.4).y);
    V_record* first = arc(a, n1, c, 90, 0, -0.6);
    V_record* chord = line(n1, n2, at(-0.6), at(-0.8));
    V_record* second = arc(n2, b, c, 90, -0.8, -1.4);
    VrCadTopoDeseg(handle, param);
    expectConsistent();
    const auto joined = records(V_JOINED_ARC);
    ASSERT_EQ(joined.size(), 1u);
    for (V_record* p : {first, chord, second})
        EXPECT_EQ(p->link.owners[0], joined[0]);
    EXPECT_EQ(joined[0]->link.startJunction, a);
    EXPECT_EQ(joined[0]->link.endJunction, b);
    expectCircleNear(joined[0], c, 90);
}

// Three dashes of 21 points and width 10 (ratio 10) with gaps of about 20
// pixels on a circle of radius 200 seed a dashed arc in the spatial pass.
TEST_F(VrDesegArc, ThreeDashesOnACircleBecomeAJoinedArc)
{
    const VrPoint c{400, 400};
    std::vector<V_record*> dashes;
    for (int i = 0; i < 3; ++i) {
        const double from = -0.2 * i, to = from - 0.1;
        const VrPoint p = onCircle(c, 200, from), q = onCircle(c, 200, to);
        dashes.push_back(line(blob(p.x, p.y), blob(q.x, q.y), p, q, 10));
    }
    param->DesegVec = 0; // a line chain would take the dashes first
    param->joinDistance = 40;
    VrCadTopoDeseg(handle, param);
    expectConsistent();
    EXPECT_TRUE(records(V_JOINED_ARC).empty());
    VrCadSpatialDeseg(handle, param);
    expectConsistent();
    const auto joined = records(V_JOINED_ARC);
    ASSERT_EQ(joined.size(), 1u);
    for (V_record* d : dashes)
        EXPECT_EQ(d->link.owners[0], joined[0]);
    // The circle through two whole-pixel dash ends and a centroid, 40
    // pixels apart, may miss the true one by a few pixels.
    expectCircleNear(joined[0], c, 200, 6);
}

// Flat arcs of a circle so large that their pieces lie on a line within a
// pixel make a joined straight run; the same three pieces as arcs make a
// joined arc.
TEST_F(VrDesegArc, FlatArcsThatAreStraightMakeAStraightRun)
{
    for (int type : {V_FLAT_ARC, V_ARC}) {
        SCOPED_TRACE(type);
        TearDown();
        SetUp();
        const VrPoint c{300, 2300};
        const double r = 2000;
        const double angles[] = {-1.5707963 + 0.03, -1.5707963 + 0.01, -1.5707963 - 0.01,
                                 -1.5707963 - 0.03};
        V_record* previous = blob(onCircle(c, r, angles[0]).x, onCircle(c, r, angles[0]).y);
        std::vector<V_record*> pieces;
        for (int i = 1; i < 4; ++i) {
            const VrPoint p = onCircle(c, r, angles[i]);
            V_record* next = i == 3 ? blob(p.x, p.y) : node(p.x, p.y);
            pieces.push_back(arc(previous, next, c, r, angles[i - 1], angles[i], type));
            previous = next;
        }
        param->DesegVec = 0; // no line chain may take the pieces first
        VrCadTopoDeseg(handle, param);
        expectConsistent();
        const int made = type == V_FLAT_ARC ? V_JOINED_STRAIGHT_RUN : V_JOINED_ARC;
        const auto joined = records(made);
        ASSERT_EQ(joined.size(), 1u);
        for (V_record* p : pieces)
            EXPECT_EQ(p->link.owners[0], joined[0]);
    }
}

TEST_F(VrDesegArc, ResidualLimitAndRadiusChange)
{
    struct Limit {
        float sweep;
        int32_t radius;
        int limit;
    };
    // 256 up to an arc length of 32, 512 from 720, linear between; beyond
    // half a turn the low end rises by 50.93 per radian.
    for (const Limit l : {Limit{1.0f, 32, 256}, Limit{1.0f, 720, 512}, Limit{1.0f, 376, 384},
                          Limit{4.0f, 100, 412}}) {
        SCOPED_TRACE(l.radius);
        EXPECT_EQ(vrArcResidualLimit(l.sweep, l.radius), l.limit);
    }
    // Small circle (radius at most five stroke widths): a change below one
    // stroke width; otherwise a change of one, or growth in points that
    // outweighs the change in whole radii.
    EXPECT_EQ(vrRadiusChangeOk(20, 23, 20, 100, 110), 1);
    EXPECT_EQ(vrRadiusChangeOk(100, 101, 20, 100, 110), 1);
    EXPECT_EQ(vrRadiusChangeOk(100, 150, 20, 100, 110), 1); // q = 0
    EXPECT_EQ(vrRadiusChangeOk(100, 210, 20, 100, 110), 0); // q = 1, 0.04 < 1
    EXPECT_EQ(vrRadiusChangeOk(100, 210, 20, 100, 400), 1); // 1.2 >= 1
}

TEST_F(VrDesegArc, AllocationFailuresLeaveAConsistentDatabase)
{
    bool completed = false;
    int failures = 0;
    for (long n = 1; !completed && n < 100; ++n) {
        SCOPED_TRACE(n);
        TearDown();
        SetUp();
        arcPieces(*this, 90, {0.0, -0.5, -1.0, -1.5});
        heapFailEveryAllocationFrom(n);
        const int status = trapped([&] { VrCadTopoDeseg(handle, param); });
        heapFailNthAllocation(0);
        if (status == VR_STATUS_DONE) {
            completed = true;
            EXPECT_EQ(records(V_JOINED_ARC).size(), 1u);
        } else {
            ++failures;
            EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
        }
        expectConsistent();
    }
    EXPECT_TRUE(completed);
    EXPECT_GE(failures, 2);
}

// Combining a flat arc with the line that continues it straight: their
// pixels fit no circle, and the arc they make keeps the flat arc's circle.
TEST_F(VrDesegArc, CombinedStraightPiecesKeepTheirCircle)
{
    V_record* a = blob(100, 100);
    V_record* j = node(150, 100);
    V_record* b = blob(200, 100);
    V_record* flat = linkRecord(V_FLAT_ARC, a, j, segmentPixels({100, 100}, {150, 100}), {100, 100},
                                {150, 100}, 20);
    flat->link.centreX = 125;
    flat->link.centreY = 1100;
    flat->link.radius = 1000;
    V_record* onward = line(j, b, {150, 100}, {200, 100});
    int swapped = 0;
    EXPECT_EQ(Combine_recs(flat, onward, j, 3, &swapped), 1);
    EXPECT_EQ(V_Get_type(flat), V_ARC);
    EXPECT_EQ(flat->link.centreX, 125);
    EXPECT_EQ(flat->link.centreY, 1100);
    EXPECT_EQ(flat->link.radius, 1000);
    EXPECT_EQ(flat->link.regres->count, 102);
}

// Gaps of the spatial pass on arcs, between ends that other strokes meet.
// A broken arc of radius 90 about (300, 300) and three dashes of radius 200
// about (400, 400), strokes 4 pixels wide (a narrow gap is at most 8
// pixels, the dashes' 2 pixels wide); a stem is a stroke of the pieces'
// width out along the radius from a gap end, as a letter's bow ends on its
// stem, 30 pixels long (12 by the dashes, too short for a dash itself). The expected join is worked out
// by hand: one arc over all pieces on the pieces' circle, or none, no
// piece owned.
enum class ArcGapScene {
    broken,
    brokenOnStems,
    brokenStemOneSide,
    narrowOnStems,
    dashes,
    dashesOnStems
};

struct ArcGapCase {
    ArcGapScene scene;
    const char* name;
    bool joins;
};

TEST_F(VrDesegArc, ArcGapsAreCrossedBetweenFreeEndsOrWhenNarrow)
{
    const ArcGapCase cases[] = {
        {ArcGapScene::broken, "a broken arc, its gap's ends free", true},
        {ArcGapScene::brokenOnStems, "bows on stems at both ends of the gap", false},
        {ArcGapScene::brokenStemOneSide, "a stem at one end of the gap", false},
        {ArcGapScene::narrowOnStems, "a narrow gap between stems", true},
        {ArcGapScene::dashes, "a dashed arc", true},
        {ArcGapScene::dashesOnStems, "dashes on stems", false},
    };
    for (const ArcGapCase& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        const bool dashed = k.scene == ArcGapScene::dashes || k.scene == ArcGapScene::dashesOnStems;
        const VrPoint c = dashed ? VrPoint{400, 400} : VrPoint{300, 300};
        const double r = dashed ? 200 : 90;
        const uint16_t width = dashed ? 10 : 20;
        const auto stem = [&](V_record* j, double angle) {
            const VrPoint p = onCircle(c, r, angle), q = onCircle(c, r + (dashed ? 12 : 30), angle);
            line(j, blob(q.x, q.y), p, q, width);
        };
        std::vector<V_record*> pieces;
        if (dashed) {
            for (int i = 0; i < 3; ++i) {
                const double from = -0.2 * i, to = from - 0.1;
                const VrPoint p = onCircle(c, r, from), q = onCircle(c, r, to);
                V_record* a = blob(p.x, p.y);
                V_record* b = blob(q.x, q.y);
                if (k.scene == ArcGapScene::dashesOnStems) {
                    if (i > 0)
                        stem(a, from);
                    if (i < 2)
                        stem(b, to);
                }
                pieces.push_back(line(a, b, p, q, width));
            }
        } else {
            // 0.22 radians of paper is 20 pixels; 0.06 is 5.
            const double gap = k.scene == ArcGapScene::narrowOnStems ? 0.06 : 0.22;
            const VrPoint p0 = onCircle(c, r, 0), p1 = onCircle(c, r, -0.6);
            const VrPoint q0 = onCircle(c, r, -0.6 - gap), q1 = onCircle(c, r, -1.4);
            V_record* a1 = blob(p1.x, p1.y);
            V_record* b0 = blob(q0.x, q0.y);
            if (k.scene != ArcGapScene::broken)
                stem(a1, -0.6);
            if (k.scene == ArcGapScene::brokenOnStems || k.scene == ArcGapScene::narrowOnStems)
                stem(b0, -0.6 - gap);
            pieces.push_back(arc(blob(p0.x, p0.y), a1, c, r, 0, -0.6));
            pieces.push_back(arc(b0, blob(q1.x, q1.y), c, r, -0.6 - gap, -1.4));
        }
        param->DesegVec = 0; // a line chain would take the dashes and the stems
        param->joinDistance = 50;
        VrCadTopoDeseg(handle, param);
        VrCadSpatialDeseg(handle, param);
        expectConsistent();
        const auto joined = records(V_JOINED_ARC);
        if (!k.joins) {
            EXPECT_TRUE(joined.empty());
            for (const V_record* piece : pieces)
                EXPECT_EQ(ownersOf(piece), 0);
            continue;
        }
        ASSERT_EQ(joined.size(), 1u);
        for (const V_record* piece : pieces)
            EXPECT_EQ(piece->link.owners[0], joined[0]);
        // The dashed arc's circle comes through two dash ends and a centroid.
        expectCircleNear(joined[0], c, static_cast<int32_t>(r), dashed ? 6 : 2);
    }
}

// Three dashes of a dashed line, 2 pixels wide, the last a pixel askew:
// the circle through their far ends and the middle's centroid bows less
// than a pixel off their chord of 130, so they seed no arc.
TEST_F(VrDesegArc, DashesInARowALittleAskewSeedNoArc)
{
    const VrPoint ends[][2] = {
        {{100, 100}, {130, 100}}, {{150, 100}, {180, 100}}, {{200, 100}, {230, 99}}};
    std::vector<V_record*> dashes;
    for (const auto& e : ends)
        dashes.push_back(line(blob(e[0].x, e[0].y), blob(e[1].x, e[1].y), e[0], e[1], 10));
    param->DesegVec = 0; // a line chain would take the dashes first
    param->joinDistance = 50;
    VrCadTopoDeseg(handle, param);
    VrCadSpatialDeseg(handle, param);
    expectConsistent();
    EXPECT_TRUE(records(V_JOINED_ARC).empty());
    for (const V_record* d : dashes)
        EXPECT_EQ(ownersOf(d), 0);
}

} // namespace
