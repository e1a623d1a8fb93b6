// Line joining, the pass drivers and flat-arc promotion on hand-built
// databases. Each expected result is worked out from the joining rules by
// hand: which pieces end up under one joined line, where its ends lie, and
// which records stay alone. The consistency checker runs after every pass.

#include "cr2vlib/vr_deseg.h"
#include "cr2vlib/vr_deseg_shared.h"
#include "vr_deseg_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

using VrDeseg = VrDesegTest;

// A horizontal stroke cut into `pieces` pieces of 30 pixels at nodes, with
// blobs at its two open ends.
std::vector<V_record*> collinearPieces(VrDesegTest& t, int pieces, int32_t y = 100)
{
    std::vector<V_record*> out;
    V_record* previous = t.blob(100, y);
    for (int i = 0; i < pieces; ++i) {
        const int32_t x0 = 100 + 30 * i, x1 = x0 + 30;
        V_record* next = i + 1 == pieces ? t.blob(x1, y) : t.node(x1, y);
        out.push_back(t.line(previous, next, {x0, y}, {x1, y}));
        previous = next;
    }
    return out;
}

// `count` joined records of `type` over the piece's junctions fill its first
// owner slots; their ends lie away from the piece's contact points.
void giveOwners(V_record* piece, int count, int type)
{
    for (int k = 0; k < count; ++k) {
        V_record* other = V_Create_record(type);
        other->width = 20;
        other->link.startJunction = piece->link.startJunction;
        other->link.endJunction = piece->link.endJunction;
        V_Set_start(other, 500, 500 + k);
        V_Set_end(other, 600, 500 + k);
        V_Link_record(other);
        piece->link.owners[k] = other;
    }
}

TEST_F(VrDeseg, TopologicalChainNeedsThreePieces)
{
    struct Case {
        int pieces;
        bool joined;
    };
    for (const Case c : {Case{2, false}, Case{3, true}, Case{5, true}}) {
        SCOPED_TRACE(c.pieces);
        TearDown();
        SetUp();
        const auto pieces = collinearPieces(*this, c.pieces);
        VrCadTopoDeseg(handle, param);
        expectConsistent();
        const auto joined = records(V_JOINED_LINE);
        ASSERT_EQ(joined.size(), c.joined ? 1u : 0u);
        for (V_record* p : pieces) {
            EXPECT_EQ(p->link.owners[0], c.joined ? joined[0] : nullptr);
            EXPECT_EQ(p->typeWord & 0x0FFF, c.joined ? 0x0400 : 0); // work flags cleared
        }
        if (!c.joined)
            continue;
        const V_record* j = joined[0];
        EXPECT_EQ(j->link.startJunction, pieces.front()->link.startJunction);
        EXPECT_EQ(j->link.endJunction, pieces.back()->link.endJunction);
        EXPECT_EQ(j->link.startX, 100);
        EXPECT_EQ(j->link.endX, 100 + 30 * c.pieces);
        EXPECT_EQ(j->link.startY, 100);
        EXPECT_EQ(j->width, 20);
        EXPECT_EQ(j->weight, 31 * c.pieces);
        EXPECT_EQ(j->link.regres->count, 31 * c.pieces);
        EXPECT_EQ(std::abs(j->link.dirX), 32767);
        EXPECT_EQ(j->link.dirY, 0);
        EXPECT_EQ(handle->desegVectorsDone, 1);
        EXPECT_EQ(handle->desegArcsDone, 1);
    }
}

// A bend of 90 degrees at a node is no continuation; the straight part on
// either side is too short to join alone.
TEST_F(VrDeseg, BendStopsTheChain)
{
    V_record* a = blob(100, 100);
    V_record* n1 = node(130, 100);
    V_record* n2 = node(160, 100);
    V_record* n3 = node(160, 130);
    V_record* b = blob(160, 160);
    line(a, n1, {100, 100}, {130, 100});
    line(n1, n2, {130, 100}, {160, 100});
    line(n2, n3, {160, 100}, {160, 130});
    line(n3, b, {160, 130}, {160, 160});
    VrCadTopoDeseg(handle, param);
    expectConsistent();
    EXPECT_TRUE(records(V_JOINED_LINE).empty());
}

// The middle piece already belongs to other joined records: with two it is
// taken (a third owner), with three it is refused and no chain is long
// enough.
TEST_F(VrDeseg, PieceWithThreeOwnersIsNotTaken)
{
    for (int owners : {2, 3}) {
        SCOPED_TRACE(owners);
        TearDown();
        SetUp();
        const auto pieces = collinearPieces(*this, 3);
        V_record* middle = pieces[1];
        giveOwners(middle, owners, V_JOINED_LINE);
        middle->typeWord |= 0x0400;
        vrSetJoinResidualLimit(256);
        vrJoinLinePass(V_LINE, 0x0006, 0, 10, 3, 0);
        const bool taken = owners == 2;
        EXPECT_EQ(ownersOf(middle), taken ? 3 : owners);
        EXPECT_EQ(records(V_JOINED_LINE).size(), static_cast<size_t>(owners + (taken ? 1 : 0)));
        EXPECT_EQ(pieces[0]->link.owners[0] != nullptr, taken);
    }
}

// A seed whose mark was cleared may still have all its owner slots taken:
// it could not name a joined line, so no chain through it is joined.
TEST_F(VrDeseg, SeedWithNoOwnerSlotLeftJoinsNothing)
{
    const auto pieces = collinearPieces(*this, 3);
    V_record* middle = pieces[1];
    giveOwners(middle, V_MAX_OWNERS, V_JOINED_ARC);
    vrSetJoinResidualLimit(256);
    vrJoinLinePass(V_LINE, 0x0006, 0, 10, 3, 0);
    for (const V_record* j : records(V_JOINED_LINE))
        for (const V_record* p : pieces)
            EXPECT_TRUE(V_Line_has_owner(p, j));
    EXPECT_TRUE(records(V_JOINED_LINE).empty());
}

// An owner ending at the contact point bars the candidate too.
TEST_F(VrDeseg, OwnerEndingAtTheContactBarsTheCandidate)
{
    const auto pieces = collinearPieces(*this, 3);
    V_record* other = V_Create_record(V_JOINED_LINE);
    other->width = 20;
    V_Set_start(other, 130, 100); // both contacts of the middle piece
    V_Set_end(other, 160, 100);
    V_Link_record(other);
    pieces[1]->link.owners[0] = other;
    pieces[1]->typeWord |= 0x0400;
    vrSetJoinResidualLimit(256);
    vrJoinLinePass(V_LINE, 0x0006, 0, 10, 3, 0);
    EXPECT_EQ(records(V_JOINED_LINE).size(), 1u);
}

// A dashed line: four dashes of 20 pixels with gaps of 30. The spatial
// band reaches 0.8 x the join distance ahead of a dash end, so 38 finds
// the next dash and 37 does not; the topological pass never joins them.
TEST_F(VrDeseg, DashedLineJoinsAcrossGapsWithinTheDistance)
{
    struct Case {
        int16_t distance;
        bool joined;
    };
    for (const Case c : {Case{38, true}, Case{37, false}, Case{0, false}}) {
        SCOPED_TRACE(c.distance);
        TearDown();
        SetUp();
        std::vector<V_record*> dashes;
        for (int i = 0; i < 4; ++i) {
            const int32_t x0 = 100 + 50 * i;
            dashes.push_back(line(blob(x0, 200), blob(x0 + 20, 200), {x0, 200}, {x0 + 20, 200}));
        }
        param->joinDistance = c.distance;
        param->DesegArc = 0;
        VrCadTopoDeseg(handle, param);
        expectConsistent();
        EXPECT_TRUE(records(V_JOINED_LINE).empty());
        VrCadSpatialDeseg(handle, param);
        expectConsistent();
        EXPECT_EQ(handle->spatialVectorsDone, 1);
        const auto joined = records(V_JOINED_LINE);
        ASSERT_EQ(joined.size(), c.joined ? 1u : 0u);
        // The joined record goes into a new first object, which is removed
        // again when nothing was made.
        EXPECT_EQ(handle->objects != object, c.joined);
        if (!c.joined)
            continue;
        EXPECT_EQ(handle->objects->next, object);
        EXPECT_EQ(joined[0]->prev, nullptr);
        EXPECT_EQ(handle->objects->object.lists[V_JOINED_LINE], joined[0]);
        for (V_record* d : dashes) {
            EXPECT_EQ(d->link.owners[0], joined[0]);
            EXPECT_EQ(d->typeWord & 0x0C00, 0x0400);
        }
        const int32_t lo = std::min(joined[0]->link.startX, joined[0]->link.endX);
        const int32_t hi = std::max(joined[0]->link.startX, joined[0]->link.endX);
        EXPECT_EQ(lo, 100);
        EXPECT_EQ(hi, 270);
        EXPECT_EQ(joined[0]->link.regres->count, 4 * 21);
    }
}

// Gaps of the spatial pass between ends that other strokes meet. Each
// case lays three pieces in line along y 100 (strokes 4 pixels wide, so a
// narrow gap is at most 8 pixels and a bump at most 8 long) with what meets
// their ends; the expected join is worked out by hand: over all three
// pieces from `lo` to `hi`, or none, no piece owned.
enum class GapScene {
    brokenWithBumps,
    besideAStroke,
    splitJunctions,
    throughADot,
    lettersHee,
    barsAlone
};

struct GapCase {
    GapScene scene;
    const char* name;
    int32_t lo, hi; // the joined line's extent; lo 0: no join
};

// The three pieces in line, built with what meets them.
std::vector<V_record*> buildGapScene(VrDesegTest& t, GapScene scene)
{
    const auto across = [&](V_record* j, int32_t x, int32_t y0, int32_t y1) {
        return t.line(j, t.blob(x, y1), {x, y0}, {x, y1});
    };
    switch (scene) {
    case GapScene::brokenWithBumps: {
        // A side between two corners, broken twice by 20 pixels of paper;
        // a ragged edge's bump of 6 pixels sits at two of the gap ends.
        V_record* a0 = t.blob(100, 100);
        V_record* a1 = t.blob(160, 100);
        V_record* b0 = t.blob(180, 100);
        V_record* b1 = t.blob(240, 100);
        V_record* c0 = t.blob(260, 100);
        V_record* c1 = t.blob(320, 100);
        across(a0, 100, 100, 160);
        across(c1, 320, 100, 160);
        t.line(a1, t.blob(160, 106), {160, 100}, {160, 106});
        t.line(b0, t.blob(180, 94), {180, 100}, {180, 94});
        return {t.line(a0, a1, {100, 100}, {160, 100}), t.line(b0, b1, {180, 100}, {240, 100}),
                t.line(c0, c1, {260, 100}, {320, 100})};
    }
    case GapScene::besideAStroke: {
        // A double wall's line broken twice by 20 pixels of paper; at two of
        // the gap ends the wall's other line, bridged there, runs alongside.
        V_record* a1 = t.blob(160, 100);
        V_record* b0 = t.blob(180, 100);
        t.line(a1, t.blob(140, 105), {160, 100}, {140, 105});
        t.line(b0, t.blob(200, 95), {180, 100}, {200, 95});
        return {t.line(t.blob(100, 100), a1, {100, 100}, {160, 100}),
                t.line(b0, t.blob(240, 100), {180, 100}, {240, 100}),
                t.line(t.blob(260, 100), t.blob(320, 100), {260, 100}, {320, 100})};
    }
    case GapScene::splitJunctions: {
        // Crossings the scan split: each gap of 6 pixels lies between two
        // ends that a crossing stroke meets.
        V_record* a1 = t.blob(150, 100);
        V_record* b0 = t.blob(156, 100);
        V_record* b1 = t.blob(250, 100);
        V_record* c0 = t.blob(256, 100);
        across(a1, 150, 100, 60);
        across(b0, 156, 100, 140);
        across(b1, 250, 100, 60);
        across(c0, 256, 100, 140);
        return {t.line(t.blob(100, 100), a1, {100, 100}, {150, 100}),
                t.line(b0, b1, {156, 100}, {250, 100}),
                t.line(c0, t.blob(320, 100), {256, 100}, {320, 100})};
    }
    case GapScene::throughADot: {
        // A wire through a solder dot: the dot's blob holds its filled ink
        // and the wire across; the wire in line stops 20 pixels short.
        V_record* dot = t.blob(200, 100);
        auto* fill = static_cast<V_fill*>(OGMMHeapCalloc(1, sizeof(V_fill) + 3 * sizeof(uint16_t)));
        fill->kind = V_FILL_DISC;
        V_Fill_values(fill)[0] = 200;
        V_Fill_values(fill)[1] = 100;
        V_Fill_values(fill)[2] = 8;
        dot->blob.fillList = fill;
        across(dot, 200, 100, 40);
        across(dot, 200, 100, 160);
        return {t.line(t.blob(100, 100), t.blob(180, 100), {100, 100}, {180, 100}),
                t.line(dot, t.blob(280, 100), {200, 100}, {280, 100}),
                t.line(t.blob(300, 100), t.blob(360, 100), {300, 100}, {360, 100})};
    }
    case GapScene::lettersHee:
    case GapScene::barsAlone: {
        // "HEE": H's bar between its stems, each E's middle bar from its
        // stem; 20 and 25 pixels of paper between the letters. Alone, the
        // same bars end free.
        const bool stems = scene == GapScene::lettersHee;
        std::vector<V_record*> bars;
        const int32_t from[] = {100, 160, 210}, to[] = {140, 185, 235};
        for (int k = 0; k < 3; ++k) {
            V_record* s = t.blob(from[k], 100);
            V_record* e = t.blob(to[k], 100);
            if (stems) {
                across(s, from[k], 100, 70);
                across(s, from[k], 100, 130);
            }
            if (stems && k == 0) {
                across(e, to[k], 100, 70);
                across(e, to[k], 100, 130);
            }
            bars.push_back(t.line(s, e, {from[k], 100}, {to[k], 100}));
        }
        return bars;
    }
    }
    return {};
}

TEST_F(VrDeseg, GapsAreCrossedBetweenFreeEndsOrWhenNarrow)
{
    const GapCase cases[] = {
        {GapScene::brokenWithBumps, "a broken side, bumps at its gaps", 100, 320},
        {GapScene::besideAStroke, "a wall's line, the other alongside", 100, 320},
        {GapScene::splitJunctions, "gaps of split crossings", 100, 320},
        {GapScene::throughADot, "a wire through a dot", 100, 360},
        {GapScene::lettersHee, "letters' bars on their stems", 0, 0},
        {GapScene::barsAlone, "the same bars alone", 100, 235},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::vector<V_record*> pieces = buildGapScene(*this, c.scene);
        param->joinDistance = 50;
        param->DesegArc = 0;
        VrCadTopoDeseg(handle, param);
        VrCadSpatialDeseg(handle, param);
        expectConsistent();
        std::vector<V_record*> inLine;
        for (V_record* j : records(V_JOINED_LINE))
            if (j->link.startY == 100 && j->link.endY == 100)
                inLine.push_back(j);
        if (c.lo == 0) {
            EXPECT_TRUE(inLine.empty());
            for (const V_record* p : pieces)
                EXPECT_EQ(ownersOf(p), 0);
            continue;
        }
        ASSERT_EQ(inLine.size(), 1u);
        EXPECT_EQ(std::min(inLine[0]->link.startX, inLine[0]->link.endX), c.lo);
        EXPECT_EQ(std::max(inLine[0]->link.startX, inLine[0]->link.endX), c.hi);
    }
}

// Joined records of the topological pass are undone before the spatial
// pass: their pieces go, they become plain lines and may then be joined
// across gaps themselves.
TEST_F(VrDeseg, SpatialPassStartsFromPlainRecords)
{
    collinearPieces(*this, 3, 100); // 100 .. 190
    V_record* far1 = blob(220, 100);
    V_record* far2 = blob(260, 100);
    line(far1, far2, {220, 100}, {260, 100});
    V_record* far3 = blob(290, 100);
    V_record* far4 = blob(330, 100);
    line(far3, far4, {290, 100}, {330, 100});
    VrCadTopoDeseg(handle, param);
    ASSERT_EQ(records(V_JOINED_LINE).size(), 1u);
    param->joinDistance = 50;
    param->DesegArc = 0;
    VrCadSpatialDeseg(handle, param);
    expectConsistent();
    // The three-piece join is now one line of 91 points; with the two far
    // lines it makes a new chain of three.
    const auto joined = records(V_JOINED_LINE);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0]->link.regres->count, 3 * 31 + 41 + 41);
    EXPECT_EQ(records(V_LINE).size(), 3u);
}

// In the spatial pass, consecutive pieces of a chain that meet at one
// junction are folded into one record first: here two pieces at a node
// and a third across a gap give a joined line of two pieces, the first of
// which has absorbed the second.
TEST_F(VrDeseg, SpatialChainFoldsPiecesThatShareAJunction)
{
    V_record* a = blob(100, 100);
    V_record* n = node(130, 100);
    V_record* b = blob(160, 100);
    V_record* first = line(a, n, {100, 100}, {130, 100});
    V_record* second = line(n, b, {130, 100}, {160, 100});
    V_record* c = blob(190, 100);
    V_record* d = blob(230, 100);
    V_record* third = line(c, d, {190, 100}, {230, 100});
    param->joinDistance = 50;
    param->DesegArc = 0;
    VrCadTopoDeseg(handle, param);
    ASSERT_TRUE(records(V_JOINED_LINE).empty()); // two pieces are no chain
    VrCadSpatialDeseg(handle, param);
    expectConsistent();
    const auto joined = records(V_JOINED_LINE);
    ASSERT_EQ(joined.size(), 1u);
    const auto lines = records(V_LINE);
    ASSERT_EQ(lines.size(), 2u); // one of the two at the node is gone
    V_record* kept = lines[0] == third ? lines[1] : lines[0];
    EXPECT_TRUE(kept == first || kept == second);
    EXPECT_EQ(kept->link.regres->count, 62);
    int32_t sx, sy, ex, ey;
    V_Get_ends(kept, &sx, &sy, &ex, &ey);
    EXPECT_EQ(std::min(sx, ex), 100);
    EXPECT_EQ(std::max(sx, ex), 160);
    EXPECT_TRUE((kept->link.startJunction == a && kept->link.endJunction == b) ||
                (kept->link.startJunction == b && kept->link.endJunction == a));
    EXPECT_EQ(a->blob.linkCount, 1);
    EXPECT_EQ(V_Get_topo_ref(a, 0), kept);
    EXPECT_EQ(V_Get_topo_ref(b, 0), kept);
    for (V_record* p : {kept, third})
        EXPECT_EQ(p->link.owners[0], joined[0]);
    EXPECT_EQ(joined[0]->link.regres->count, 62 + 41);
}

// Topological and spatial drivers check their parameters; wrong-type
// parameters end the conversion, the rest is only logged.
TEST_F(VrDeseg, DriverChecks)
{
    collinearPieces(*this, 3);
    param->type = 2;
    for (auto pass : {VrCadTopoDeseg, VrCadSpatialDeseg})
        EXPECT_EQ(trapped([&] { pass(handle, param); }), VR_STATUS_FATAL);
    EXPECT_NE(
        logText().find("VR - VrCadTopoDeseg: Recognition parameter structure not of CAD type"),
        std::string::npos);
    EXPECT_NE(
        logText().find("VR - VrCadSpatialDeseg: Recognition parameter structure not of CAD type"),
        std::string::npos);
    EXPECT_TRUE(records(V_JOINED_LINE).empty());

    param->type = 1;
    param->DesegVec = 0;
    EXPECT_EQ(trapped([&] { VrCadTopoDeseg(handle, param); }), VR_STATUS_DONE);
    EXPECT_NE(logText().find("VR - VrCadTopoDeseg: Attempting to deseg arcs without desegmenting "
                             "vectors"),
              std::string::npos);
    EXPECT_EQ(handle->desegArcsDone, 1);
    EXPECT_EQ(handle->desegVectorsDone, 0);
    EXPECT_TRUE(records(V_JOINED_LINE).empty());

    param->DesegVec = 1;
    EXPECT_EQ(trapped([&] { VrCadTopoDeseg(handle, param); }), VR_STATUS_DONE);
    EXPECT_NE(logText().find("VR - VrCadTopoDeseg: DesegArc set when DesegArc already done"),
              std::string::npos);
    EXPECT_EQ(records(V_JOINED_LINE).size(), 1u); // the passes run all the same
    // Arc joining alone takes no joined line over: the lines go and the
    // pieces lose them.
    param->DesegVec = 0;
    EXPECT_EQ(trapped([&] { VrCadTopoDeseg(handle, param); }), VR_STATUS_DONE);
    EXPECT_TRUE(records(V_JOINED_LINE).empty());
    for (V_record* p : records(V_LINE))
        EXPECT_EQ(p->link.owners[0], nullptr);
    param->DesegVec = 0;
    param->DesegArc = 0;
    EXPECT_EQ(trapped([&] { VrCadSpatialDeseg(handle, param); }), VR_STATUS_DONE);
    EXPECT_NE(logText().find("VR - VrCadSpatialDeseg: Neither DesegVec nor DesegArc set"),
              std::string::npos);
    expectConsistent();
}

// A flat arc from the top of a circle (centre (100, 150), radius 50) to
// its left, with one line leaving each end node. It becomes an arc when the
// lines turn by 80 to 100 degrees counter-clockwise from the start node's
// to the end node's.
TEST_F(VrDeseg, FlatArcBetweenPerpendicularLinesIsPromoted)
{
    struct Case {
        VrPoint startFar, endFar;
        bool promoted;
    };
    // The end node's line runs 100 pixels down and dx across: its angle
    // from the start node's line (pointing right) is atan2(100, dx).
    const Case cases[] = {
        {{200, 100}, {50, 250}, true},   // 90
        {{200, 100}, {67, 250}, true},   // 80.3
        {{200, 100}, {68, 250}, false},  // 79.8
        {{200, 100}, {33, 250}, true},   // 99.7
        {{200, 100}, {32, 250}, false},  // 100.2
        {{200, 100}, {150, 250}, false}, // 45
        {{200, 100}, {0, 150}, false},   // 180
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endFar.x);
        TearDown();
        SetUp();
        V_record* a = node(100, 100);
        V_record* b = node(50, 150);
        V_record* flat =
            arc(a, b, {100, 150}, 50, -1.5707963267948966, -3.141592653589793, V_FLAT_ARC);
        line(a, blob(c.startFar.x, c.startFar.y), {100, 100}, c.startFar);
        line(b, blob(c.endFar.x, c.endFar.y), {50, 150}, c.endFar);
        vrCadPromoteFillets(handle);
        expectConsistent();
        EXPECT_EQ(handle->postProcessing[1], 1);
        EXPECT_EQ(V_Get_type(flat), c.promoted ? V_ARC : V_FLAT_ARC);
    }
}

// A flat arc whose circle lies on the far side of its ends (a join's
// refit leaves it so) between two lines: read the short way round, from
// its end to its start, it is a fillet when the lines turn by 90 degrees
// that way, and an arc made of it runs that short way (else it would be
// the rest of its circle).
TEST_F(VrDeseg, PromotedFlatArcRunsTheShortWay)
{
    struct Case {
        VrPoint startFar, endFar;
        bool promoted;
    };
    const Case cases[] = {
        {{200, 100}, {50, 250}, true},   // tangent lines: up from the start, left from the end
        {{300, 200}, {150, 350}, false}, // they turn by 270 degrees the short way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endFar.x);
        TearDown();
        SetUp();
        // Centre (150, 200), radius 50: from (200, 200) at 0 to (150, 250)
        // at 90 degrees (y down).
        V_record* a = node(200, 200);
        V_record* b = node(150, 250);
        V_record* flat = arc(a, b, {150, 200}, 50, 0, 1.5707963267948966, V_FLAT_ARC);
        line(a, blob(c.startFar.x, c.startFar.y), {200, 200}, c.startFar);
        line(b, blob(c.endFar.x, c.endFar.y), {150, 250}, c.endFar);
        vrCadPromoteFillets(handle);
        expectConsistent();
        EXPECT_EQ(V_Get_type(flat), c.promoted ? V_ARC : V_FLAT_ARC);
        if (V_Get_type(flat) != V_ARC)
            continue;
        const double e = std::atan2(flat->link.endY - 200.0, flat->link.endX - 150.0);
        double sweep = std::atan2(flat->link.startY - 200.0, flat->link.startX - 150.0) - e;
        sweep -= 2 * std::numbers::pi * std::floor(sweep / (2 * std::numbers::pi));
        EXPECT_NEAR(sweep, std::numbers::pi / 2, 1e-6);
        EXPECT_EQ(flat->link.startJunction, b);
        EXPECT_EQ(flat->link.endJunction, a);
    }
}

TEST_F(VrDeseg, FlatArcWithoutLinesStays)
{
    V_record* a = node(100, 100);
    V_record* b = node(50, 150);
    V_record* flat = arc(a, b, {100, 150}, 50, -1.5707963267948966, -3.141592653589793, V_FLAT_ARC);
    line(a, blob(200, 100), {100, 100}, {200, 100});
    vrCadPromoteFillets(handle);
    EXPECT_EQ(V_Get_type(flat), V_FLAT_ARC);
}

// A loop piece still owned by a joined record that does not start at its
// junction goes; one whose owner starts there stays.
TEST_F(VrDeseg, OwnedLoopPiecesGoUnlessAnOwnerStartsThere)
{
    for (bool ownerStartsThere : {false, true}) {
        SCOPED_TRACE(ownerStartsThere);
        TearDown();
        SetUp();
        V_record* j = blob(100, 100);
        V_record* other = blob(200, 100);
        V_record* loop = line(j, j, {100, 100}, {100, 100});
        V_record* owner = V_Create_record(V_JOINED_LINE);
        owner->width = 20;
        owner->link.startJunction = ownerStartsThere ? j : other;
        owner->link.endJunction = other;
        V_Link_record(owner);
        loop->link.owners[0] = owner;
        loop->typeWord |= 0x0400;
        vrResolveSharedPieces();
        const auto lines = records(V_LINE);
        EXPECT_EQ(lines.size(), ownerStartsThere ? 1u : 0u);
        EXPECT_EQ(j->blob.linkCount, ownerStartsThere ? 2 : 0);
    }
}

// A joined line that only repeats a stretch of another is dropped.
TEST_F(VrDeseg, CoveredOwnerIsDropped)
{
    const auto pieces = collinearPieces(*this, 4);
    const auto make = [&](int from, int to) {
        V_record* g = V_Create_record(V_JOINED_LINE);
        g->width = 20;
        g->link.startJunction = pieces[static_cast<size_t>(from)]->link.startJunction;
        g->link.endJunction = pieces[static_cast<size_t>(to)]->link.endJunction;
        g->link.regres = V_Create_regres();
        for (int i = from; i <= to; ++i) {
            V_Add_regres(g->link.regres, pieces[static_cast<size_t>(i)]->link.regres,
                         g->link.regres);
            V_record** slots = pieces[static_cast<size_t>(i)]->link.owners;
            *std::find(slots, slots + V_MAX_OWNERS, nullptr) = g;
            pieces[static_cast<size_t>(i)]->typeWord |= 0x0400;
        }
        V_Link_record(g);
        return g;
    };
    V_record* whole = make(0, 3);
    make(1, 2);
    vrResolveSharedPieces();
    expectConsistent();
    const auto joined = records(V_JOINED_LINE);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0], whole);
    for (V_record* p : pieces) {
        EXPECT_EQ(p->link.owners[0], whole);
        EXPECT_EQ(p->link.owners[1], nullptr);
    }
}

// Two joined lines overlap on one piece from opposite sides: the piece is
// cut at its midpoint by a new node, and each owner ends there and keeps
// only its own half.
TEST_F(VrDeseg, PieceSharedFromOppositeSidesIsSplit)
{
    const auto pieces = collinearPieces(*this, 3); // 100 .. 190, nodes at 130, 160
    V_record* j0 = pieces[0]->link.startJunction;
    V_record* j1 = pieces[1]->link.startJunction;
    V_record* j2 = pieces[1]->link.endJunction;
    V_record* j3 = pieces[2]->link.endJunction;
    const auto make = [&](V_record* s, V_record* e, VrPoint ps, VrPoint pe,
                          std::initializer_list<V_record*> owned) {
        V_record* g = V_Create_record(V_JOINED_LINE);
        g->width = 20;
        g->link.startJunction = s;
        g->link.endJunction = e;
        V_Set_start(g, ps.x, ps.y);
        V_Set_end(g, pe.x, pe.y);
        V_Link_record(g);
        for (V_record* p : owned) {
            V_record** slots = p->link.owners;
            *std::find(slots, slots + V_MAX_OWNERS, nullptr) = g;
            p->typeWord |= 0x0400;
        }
        return g;
    };
    V_record* left = make(j0, j2, {100, 100}, {160, 100}, {pieces[0], pieces[1]});
    V_record* right = make(j1, j3, {130, 100}, {190, 100}, {pieces[1], pieces[2]});
    vrResolveSharedPieces();
    expectConsistent();
    V_record* middle = pieces[1];
    V_record* node = middle->link.endJunction;
    ASSERT_NE(node, j2);
    ASSERT_EQ(V_Get_type(node), V_NODE);
    EXPECT_EQ(node->node.centreX, 145);
    EXPECT_EQ(node->node.centreY, 100);
    V_record* copy = node->node.secondLink;
    EXPECT_EQ(node->node.firstLink, middle);
    EXPECT_EQ(copy->link.startJunction, node);
    EXPECT_EQ(copy->link.endJunction, j2);
    EXPECT_EQ(copy->link.startX, 145);
    EXPECT_EQ(copy->link.endX, 160);
    EXPECT_EQ(middle->link.endX, 145);
    EXPECT_EQ(j2->node.firstLink == copy || j2->node.secondLink == copy, true);
    // The left owner now ends at the node and keeps the half towards it;
    // the right one starts there and keeps the other half.
    EXPECT_EQ(left->link.endJunction, node);
    EXPECT_EQ(left->link.endX, 145);
    EXPECT_EQ(right->link.startJunction, node);
    EXPECT_EQ(right->link.startX, 145);
    EXPECT_EQ(middle->link.owners[0], left);
    EXPECT_EQ(middle->link.owners[1], nullptr);
    EXPECT_EQ(copy->link.owners[0], right);
    EXPECT_EQ(copy->link.owners[1], nullptr);
}

// Two joined lines overlap on a run of two pieces, each passing an end of
// the other: they meet at the junction in the middle of the run, each
// keeping the pieces on its own side.
TEST_F(VrDeseg, OverlapRunIsSharedAtItsMiddleJunction)
{
    const auto pieces = collinearPieces(*this, 4); // junctions at 100, 130, 160, 190, 220
    std::vector<V_record*> junctions = {pieces[0]->link.startJunction};
    for (V_record* p : pieces)
        junctions.push_back(p->link.endJunction);
    const auto make = [&](int from, int to) {
        V_record* g = V_Create_record(V_JOINED_LINE);
        g->width = 20;
        g->link.startJunction = junctions[static_cast<size_t>(from)];
        g->link.endJunction = junctions[static_cast<size_t>(to)];
        V_Set_start(g, 100 + 30 * from, 100);
        V_Set_end(g, 100 + 30 * to, 100);
        g->link.dirX = 32767;
        g->link.centreX = 100 + 15 * (from + to);
        g->link.centreY = 100;
        V_Link_record(g);
        for (int i = from; i < to; ++i) {
            V_record** slots = pieces[static_cast<size_t>(i)]->link.owners;
            *std::find(slots, slots + V_MAX_OWNERS, nullptr) = g;
            pieces[static_cast<size_t>(i)]->typeWord |= 0x0400;
        }
        return g;
    };
    V_record* a = make(0, 3);
    V_record* b = make(1, 4);
    vrResolveSharedPieces();
    expectConsistent();
    EXPECT_EQ(a->link.endJunction, junctions[2]);
    EXPECT_EQ(a->link.endX, 160);
    EXPECT_EQ(b->link.startJunction, junctions[2]);
    EXPECT_EQ(b->link.startX, 160);
    const V_record* expected[] = {a, a, b, b};
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i]->link.owners[0], expected[i]);
        EXPECT_EQ(pieces[i]->link.owners[1], nullptr);
    }
}

// The contour mode's variant leaves chains that only pass two-way
// junctions alone and marks their pieces; one three-way junction on the
// way lets the chain join.
TEST_F(VrDeseg, ModeOneJoinsOnlyThroughAJunctionOfThreeWays)
{
    for (bool threeWay : {false, true}) {
        SCOPED_TRACE(threeWay);
        TearDown();
        SetUp();
        V_record* a = blob(100, 100);
        V_record* n1 = threeWay ? blob(130, 100) : node(130, 100);
        V_record* n2 = node(160, 100);
        V_record* b = blob(190, 100);
        const std::vector<V_record*> pieces = {line(a, n1, {100, 100}, {130, 100}),
                                               line(n1, n2, {130, 100}, {160, 100}),
                                               line(n2, b, {160, 100}, {190, 100})};
        // Stubs at right angles make the open ends two-way blobs and, once
        // more, the first inner junction three-way.
        line(a, blob(100, 200), {100, 100}, {100, 200});
        line(b, blob(190, 200), {190, 100}, {190, 200});
        if (threeWay)
            line(n1, blob(130, 200), {130, 100}, {130, 200});
        vrSetJoinResidualLimit(256);
        vrJoinLinePass(V_LINE, 1u << V_LINE, 0, 10, 3, 1);
        EXPECT_EQ(records(V_JOINED_LINE).size(), threeWay ? 1u : 0u);
        for (V_record* p : pieces)
            EXPECT_EQ(p->typeWord & VR_FLAG_MODE1_SEEN, threeWay ? 0 : VR_FLAG_MODE1_SEEN);
    }
}

// The farther a candidate reaches beyond the chain relative to its own
// length, the closer the combined direction must stay to the chain's.
TEST_F(VrDeseg, AngleToleranceNarrowsWithReach)
{
    const auto direction = [](double degrees) {
        const double a = degrees * 3.141592653589793 / 180;
        return VrDirection{static_cast<int16_t>(std::lround(32767 * std::cos(a))),
                           static_cast<int16_t>(std::lround(32767 * std::sin(a)))};
    };
    struct Case {
        int32_t reach;
        double turn; // degrees
        int ok;
    };
    const Case cases[] = {{10, 5, 1},    {12, 0.9, 1},   {12, 1.1, 0},  {20, 1.1, 0},
                          {30, 0.25, 1}, {30, 0.35, 0},  {50, 0.0, 1},  {50, 0.05, 0},
                          {150, 0.1, 0}, {150, 0.02, 0}, {150, 90.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reach << " " << c.turn);
        EXPECT_EQ(vrJoinAngleOk(c.reach, direction(30), direction(30 + c.turn)), c.ok);
    }
    // A direction component of exactly 32767 (an axis) turns the test off.
    EXPECT_EQ(vrJoinAngleOk(150, {32767, 0}, direction(5)), 1);
}

// The references gathered for a junction are the candidates a read of it
// gives, in its order: a plain list kept while the junction is built, less
// the slots emptied, the records linked elsewhere now, those of other types
// and those without fitting sums; a loop comes twice, as the junction holds
// it twice.
TEST_F(VrDeseg, GatheredReferencesAreTheJunctionsCandidatesInOrder)
{
    constexpr uint16_t mask = (1u << V_LINE) | (1u << V_FLAT_ARC);
    std::mt19937 random(20261218);
    V_record* elsewhere = blob(1900, 1900);
    struct Slot {
        V_record* record;
        bool candidate;
        VrPoint start, end;
    };
    std::vector<V_record*> junctions;
    std::vector<std::vector<Slot>> model;
    for (int k = 0; k < 6; ++k) {
        const int32_t c = 100 + 300 * k;
        V_record* j = k == 0 ? node(c, c) : blob(c, c);
        const int refs = k == 0 ? 2 : k == 1 ? 9 : 150 * k;
        std::vector<Slot> m;
        while (static_cast<int>(m.size()) < refs) {
            const VrPoint p{c + static_cast<int32_t>(random() % 41) - 20,
                            c + static_cast<int32_t>(random() % 41) - 20};
            const VrPoint q{p.x + static_cast<int32_t>(random() % 201) - 100,
                            p.y + static_cast<int32_t>(random() % 201) - 100};
            const unsigned what = k == 0 ? 0 : random() % 12;
            if (what <= 4) {
                m.push_back({line(j, node(q.x, q.y), p, q), true, p, q});
            } else if (what == 5) {
                m.push_back({line(node(q.x, q.y), j, q, p), true, q, p});
            } else if (what == 6) {
                V_record* r = line(j, node(q.x, q.y), p, q);
                r->link.startJunction = elsewhere; // moved on, its slot left behind
                m.push_back({r, false, p, q});
            } else if (what == 7 || what == 8) {
                const int type = what == 7 ? V_ARC : V_FLAT_ARC;
                V_record* r = linkRecord(type, j, node(q.x, q.y), segmentPixels(p, q), p, q, 20);
                m.push_back({r, type == V_FLAT_ARC, p, q});
            } else if (what == 9) {
                V_record* r = V_Create_record(V_LINE); // no sums
                r->link.startJunction = j;
                r->link.endJunction = node(q.x, q.y);
                V_Set_start(r, p.x, p.y);
                V_Set_end(r, q.x, q.y);
                V_Link_record(r);
                attach(j, r);
                m.push_back({r, false, p, q});
            } else {
                V_record* r = line(j, j, p, q);
                m.push_back({r, true, p, q});
                m.push_back({r, true, p, q});
            }
        }
        if (k > 0) {
            for (int i = 3; i < static_cast<int>(m.size()); i += 37) {
                V_Set_topo_ref(j, i, nullptr);
                m[static_cast<size_t>(i)].candidate = false;
            }
        }
        ASSERT_EQ(V_Topo_ref_count(j), static_cast<int>(m.size()));
        junctions.push_back(j);
        model.push_back(m);
    }
    VrJunctionReferences references(mask);
    EXPECT_EQ(references.mask(), mask);
    for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < junctions.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "junction " << k << " round " << round);
            std::vector<const V_record*> expected, got;
            std::vector<int32_t> expectedEnds, gotEnds;
            for (const Slot& s : model[k])
                if (s.candidate) {
                    expected.push_back(s.record);
                    expectedEnds.insert(expectedEnds.end(),
                                        {s.start.x, s.start.y, s.end.x, s.end.y});
                }
            for (const VrJunctionReference& r : references.of(junctions[k])) {
                got.push_back(r.record);
                gotEnds.insert(gotEnds.end(), {r.start.x, r.start.y, r.end.x, r.end.y});
            }
            EXPECT_EQ(got, expected);
            EXPECT_EQ(gotEnds, expectedEnds);
        }
    }
    EXPECT_TRUE(references.of(nullptr).empty());
}

// The continuation found through a pass's gathered references is the one a
// read of the junction finds: chains grown from every line at a junction of
// hundreds of lines from eight directions, where the best of many like
// candidates goes by their order.
TEST_F(VrDeseg, ContinuationsThroughGatheredReferencesAreTheReadsChoices)
{
    constexpr uint16_t mask = (1u << V_LINE) | (1u << V_FLAT_ARC);
    std::mt19937 random(1218);
    V_record* hub = blob(1000, 1000);
    std::vector<V_record*> lines;
    for (int i = 0; i < 400; ++i) {
        const double a = static_cast<double>(random() % 8) * std::numbers::pi / 4 +
                         (static_cast<double>(random() % 21) - 10) / 1000;
        const double r0 = random() % 12, r1 = r0 + 20 + random() % 150;
        const auto at = [&](double r) {
            return VrPoint{static_cast<int32_t>(std::lround(1000 + r * std::cos(a))),
                           static_cast<int32_t>(std::lround(1000 + r * std::sin(a)))};
        };
        const VrPoint p = at(r0), q = at(r1);
        const uint16_t width = static_cast<uint16_t>(10 + random() % 30);
        V_record* far = random() % 4 == 0 ? blob(q.x, q.y) : node(q.x, q.y);
        lines.push_back(random() % 2 ? line(hub, far, p, q, width) : line(far, hub, q, p, width));
    }
    VrJunctionReferences references(mask);
    int grown = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        VrLineChain read{}, gathered{};
        vrBuildLineJoin(lines[i], &read, mask, 0);
        vrSetJunctionReferences(&references);
        vrBuildLineJoin(lines[i], &gathered, mask, 0);
        vrSetJunctionReferences(nullptr);
        ASSERT_EQ(gathered.count, read.count);
        EXPECT_EQ(gathered.firstSideCount, read.firstSideCount);
        for (int32_t k = 0; k < read.count; ++k) {
            EXPECT_EQ(gathered.pieces[k], read.pieces[k]);
            EXPECT_EQ(gathered.startsFirst[k], read.startsFirst[k]);
        }
        EXPECT_EQ(gathered.start, read.start);
        EXPECT_EQ(gathered.end, read.end);
        EXPECT_EQ(gathered.startRef, read.startRef);
        EXPECT_EQ(gathered.endRef, read.endRef);
        EXPECT_EQ(gathered.sums.count, read.sums.count);
        grown += read.count > 1;
    }
    EXPECT_GT(grown, 100);
}

TEST_F(VrDeseg, SortListByKeyMatchesAnOrderedCopy)
{
    for (int n : {0, 1, 2, 3, 7, 128, 129, 300}) {
        SCOPED_TRACE(n);
        std::vector<V_record*> nodes;
        for (int i = 0; i < n; ++i) {
            V_record* r = V_Create_record(V_NODE);
            r->node.centreX = (i * 7919) % 97 - 40;
            nodes.push_back(r);
        }
        for (int i = 0; i < n; ++i) {
            nodes[static_cast<size_t>(i)]->prev = i ? nodes[static_cast<size_t>(i - 1)] : nullptr;
            nodes[static_cast<size_t>(i)]->next =
                i + 1 < n ? nodes[static_cast<size_t>(i + 1)] : nullptr;
        }
        std::vector<int32_t> expected;
        for (V_record* r : nodes)
            expected.push_back(r->node.centreX);
        std::sort(expected.begin(), expected.end());
        V_record* head = vrSortListByKey(
            n ? nodes[0] : nullptr, [](const V_record* r) { return r->node.centreX; },
            vrCompareKeys);
        std::vector<int32_t> got;
        const V_record* previous = nullptr;
        for (V_record* r = head; r; r = r->next) {
            EXPECT_EQ(r->prev, previous);
            got.push_back(r->node.centreX);
            previous = r;
        }
        EXPECT_EQ(got, expected);
    }
}

// Every allocation of the topological and spatial passes fails in turn:
// each failure ends the pass with out of memory and leaves a database the
// checker accepts, with no owner naming a freed record.
TEST_F(VrDeseg, AllocationFailuresLeaveAConsistentDatabase)
{
    for (bool spatial : {false, true}) {
        bool completed = false;
        int failures = 0;
        for (long n = 1; !completed && n < 200; ++n) {
            SCOPED_TRACE(n);
            TearDown();
            SetUp();
            collinearPieces(*this, 4, 100);
            for (int i = 0; i < 4; ++i) {
                const int32_t x0 = 100 + 50 * i;
                line(blob(x0, 300), blob(x0 + 20, 300), {x0, 300}, {x0 + 20, 300});
            }
            param->joinDistance = 40;
            if (spatial)
                VrCadTopoDeseg(handle, param);
            heapFailEveryAllocationFrom(n);
            const int status = trapped([&] {
                if (spatial)
                    VrCadSpatialDeseg(handle, param);
                else
                    VrCadTopoDeseg(handle, param);
            });
            heapFailNthAllocation(0);
            if (status == VR_STATUS_DONE) {
                completed = true;
                EXPECT_GE(records(V_JOINED_LINE).size(), 1u);
            } else {
                ++failures;
                EXPECT_EQ(status, VR_STATUS_NO_MEMORY);
            }
            expectConsistent();
        }
        EXPECT_TRUE(completed);
        EXPECT_GE(failures, 2);
    }
}

} // namespace
