/*
 * Checks the direction vectors taken from lines, flat arcs, curves and grouped records, and the
 * geometric, width, junction and marking helpers beside them. Records are built by hand through
 * line() or V_Create_record and handed to the calls under test. In the direction calls, 1 asks for
 * the start of a record and 0 for its end. A type that a call does not support ends in a fatal
 * status, which trapped() hands back as a value to compare.
 */
#include "cr2vlib/vr_dir.h"
#include "vr_fixture.h"

#include <cmath>

namespace {

using VrDirections = VrTest;

constexpr int32_t kHalfTurn = 1073741823; // 2147483647 / 2

// Coordinates are narrowed to 16 bits, so a negative one would wrap to a large value. Width,
// weight, junctions and list links are left to the test that needs them.
V_record* line(int type, int sx, int sy, int ex, int ey)
{
    V_record* r = V_Create_record(type);
    r->link.startX = static_cast<uint16_t>(sx);
    r->link.startY = static_cast<uint16_t>(sy);
    r->link.endX = static_cast<uint16_t>(ex);
    r->link.endY = static_cast<uint16_t>(ey);
    return r;
}

TEST_F(VrDirections, LineDirectionsAndTheirAngles)
{
    V_record* h = line(V_LINE, 10, 20, 30, 20);
    const VrDirectionVector atStart = Set_direction_vector(1, h);
    EXPECT_EQ(atStart.end, (VrPoint{10, 20}));
    EXPECT_EQ(atStart.inward, (VrPoint{30, 20}));
    const VrDirectionVector atEnd = Set_direction_vector(0, h);
    EXPECT_EQ(atEnd.end, (VrPoint{30, 20}));
    EXPECT_EQ(atEnd.inward, (VrPoint{10, 20}));
    EXPECT_NEAR(vrDirectionAngle(h, 1, h, 0), kHalfTurn, 256);
    EXPECT_EQ(vrDirectionAngle(h, 1, h, 1), 0);
    // A vertical line leaving upwards from the start of h: a quarter turn.
    V_record* v = line(V_JOINED_LINE, 10, 20, 10, 60);
    EXPECT_NEAR(vrDirectionAngle(h, 1, v, 1), kHalfTurn / 2, 256);
    // From its end h points left, so this turn runs the opposite way to the one above. Both must
    // give the same positive quarter turn: the angle carries no sign.
    EXPECT_NEAR(vrShortDirectionAngle(h, 0, v, 1), kHalfTurn / 2, 256);
    // A flat arc has a long direction only.
    V_record* flat = line(V_FLAT_ARC, 0, 0, 5, 0);
    EXPECT_EQ(Set_direction_vector(0, flat).inward, (VrPoint{0, 0}));
    EXPECT_EQ(trapped([&] { (void)Set_short_direction_vector(1, flat); }), VR_STATUS_FATAL);
    EXPECT_NE(logText().find("Set_short_direction_vector() : Internal Error 213"),
              std::string::npos);
    EXPECT_EQ(trapped([&] { (void)Set_direction_vector(1, V_Create_record(V_ARC)); }),
              VR_STATUS_FATAL);
}

// x fills the low 16 bits and y the high 16, so x must stay within 0 to 65535 or it spills into y.
// packed(24, 7) is 7 * 65536 + 24 = 458776.
uint32_t packed(int x, int y)
{
    return static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16);
}

TEST_F(VrDirections, CurveTakesItsSecondEntryWhenTheFirstIsInsideTheStroke)
{
    // Width 50: 10 pixels of stroke, so the first entry must lie at least
    // sqrt(6) * 10 = 24.5 pixels away.
    struct Case {
        int firstX;
        int expectedX;
    };
    const Case cases[] = {{24, 40}, {25, 25}}; // 24^2 / 100 = 5 < 6; 25^2 / 100 = 6
    for (const Case& c : cases) {
        V_record* curve = V_Create_record(V_CURVE);
        curve->width = 50;
        auto* block = static_cast<V_pointblock*>(OGMMHeapCalloc(1, sizeof(V_pointblock)));
        const int xs[] = {0, c.firstX, 40, 60};
        for (int i = 0; i < 4; ++i)
            block->entries[i] = static_cast<int32_t>(packed(xs[i], 7));
        curve->curve.pointChain = block;
        curve->curve.pointCount = 4;
        curve->curve.compact.startX = 0;
        curve->curve.compact.startY = 7;
        curve->curve.compact.endX = 60;
        curve->curve.compact.endY = 7;
        EXPECT_EQ(Set_direction_vector(1, curve).inward, (VrPoint{c.expectedX, 7}));
        EXPECT_EQ(Set_short_direction_vector(1, curve).inward, (VrPoint{c.firstX, 7}));
        // From the end: entry 1 counted backwards is (40, 7), 20 pixels away,
        // inside the stroke: entry 2 backwards.
        EXPECT_EQ(Set_direction_vector(0, curve).inward, (VrPoint{c.firstX, 7}));
        V_Free_record(curve);
    }
}

TEST_F(VrDirections, GroupsHandTheirEndToAMember)
{
    V_record* a = line(V_LINE, 0, 0, 10, 0);
    V_record* b = line(V_LINE, 20, 0, 10, 0); // runs backwards in the ring
    V_record* poly = V_Create_record(V_POLYLINE);
    V_listlink* la = V_Create_listlink();
    V_listlink* lb = V_Create_listlink();
    la->member = a;
    lb->member = b;
    la->next = la->prev = lb;
    lb->next = lb->prev = la;
    la->flags = 1;
    lb->flags = 0;
    a->link.listLink = la;
    b->link.listLink = lb;
    poly->group.ring = la;
    poly->group.memberCount = 2;
    // Start of the polyline: a at its start (flag 1). End: b, inverse of its
    // flag 0 = its start (20, 0).
    EXPECT_EQ(Set_direction_vector(1, poly).end, (VrPoint{0, 0}));
    EXPECT_EQ(Set_direction_vector(0, poly).end, (VrPoint{20, 0}));
    EXPECT_EQ(Set_direction_vector(0, poly).inward, (VrPoint{10, 0}));

    V_record* style = V_Create_record(V_LINESTYLE);
    // The line style shares the polyline's ring but finds its end by comparing coordinates: a's
    // start (0, 0) equals the group's start, so that point is used.
    style->group.ring = la;
    style->group.compact.startX = 0;
    style->group.compact.endX = 20;
    EXPECT_EQ(Set_direction_vector(1, style).end, (VrPoint{0, 0}));
    // b's end (10, 0) differs from the group's end (20, 0): b's start.
    EXPECT_EQ(Set_direction_vector(0, style).end, (VrPoint{20, 0}));
    EXPECT_EQ(trapped([&] { (void)Set_short_direction_vector(0, style); }), VR_STATUS_FATAL);
}

TEST(VrDirectionHelpers, PointTests)
{
    EXPECT_EQ(vrInLens({5, 0}, {0, 0}, {10, 0}), 1);
    EXPECT_EQ(vrInLens({21, 0}, {0, 0}, {10, 0}), 0);
    EXPECT_EQ(vrInLens({10, 0}, {0, 0}, {10, 0}), 1);
    // E = (10, 0), I = (0, 0): points past E along the record are beyond.
    EXPECT_EQ(vrNotBeyond({5, 0}, {10, 0}, {0, 0}), 1);
    // Squared lengths decide: the point is 900 from I, more than the 100 between E and I, and only
    // 400 from E, so it is beyond.
    EXPECT_EQ(vrNotBeyond({30, 0}, {10, 0}, {0, 0}), 0);
    EXPECT_EQ(vrNotBeyond({10, 3}, {10, 0}, {0, 0}), 0); // 109 > 100, 9 < 109
    EXPECT_EQ(vrProjectOnLine({3, 7}, {0, 0}, {10, 0}), (VrPoint{3, 0}));
    // A line of no length has no direction to project on, so the point comes back unchanged.
    EXPECT_EQ(vrProjectOnLine({3, 7}, {4, 4}, {4, 4}), (VrPoint{3, 7}));
    EXPECT_EQ(vrProjectOnLine({0, 10}, {0, 0}, {10, 10}), (VrPoint{5, 5}));
    // Feet at (2.5, -2.5) and (98300, 32770) lie outside the 16-bit range.
    EXPECT_EQ(vrProjectOnLine({0, 0}, {5, 0}, {10, 5}), (VrPoint{2, 0}));
    // Each coordinate is clamped by itself: x drops from 98300 to 65535 while y stays 32770, so
    // the result no longer lies on the line.
    EXPECT_EQ(vrProjectOnLine({65535, 65535}, {65530, 0}, {65535, 5}), (VrPoint{65535, 32770}));
    EXPECT_EQ(vrCosineAt({10, 0}, {0, 0}, {0, 10}), 0);
    EXPECT_EQ(vrCosineAt({10, 0}, {0, 0}, {10, 10}), 23169); // 32767 / sqrt(2), truncated
    EXPECT_EQ(vrCosineAt({10, 0}, {0, 0}, {-4, 0}), -32767);
}

TEST_F(VrDirections, WidthsMarksAndJunctionQuestions)
{
    V_record* a = line(V_LINE, 0, 0, 5, 0);
    V_record* b = line(V_LINE, 5, 0, 9, 0);
    a->weight = 10;
    a->width = 20;
    b->weight = 30;
    b->width = 40;
    V_record* both[] = {a, b};
    // The mean is weighted: (10 * 20 + 30 * 40) / (10 + 30) = 35.
    EXPECT_EQ(vrMeanWidth(both, 2), 35u);
    EXPECT_EQ(vrMeanWidth(both, 0), 0u);
    int flags[] = {1, 0};
    vrReverseMembers(both, flags, 2);
    EXPECT_EQ(both[0], b);
    EXPECT_EQ(flags[0], 0);

    V_record* j1 = V_Create_record(V_BLOB);
    V_record* j2 = V_Create_record(V_NODE);
    a->link.startJunction = j1;
    a->link.endJunction = j2;
    b->link.startJunction = j2;
    b->link.endJunction = j1;
    EXPECT_EQ(vrAttachedAt(1, j2, a, 0, 0), 1);
    EXPECT_EQ(vrAttachedAt(0, j1, a, 0, 0), 1);
    EXPECT_EQ(vrAttachedAt(0, j2, a, 0, 0), 0);
    // Just the point differs from the call before: (5, 0) is a's end, (0, 0) its start. The
    // coordinates can therefore decide where the junction alone does not.
    EXPECT_EQ(vrAttachedAt(0, j2, a, 5, 0), 1);
    EXPECT_EQ(vrEndJunctionIs(a, 1, b, 1), 1); // a's end j2 = b's start
    // Flag 1 picks the end of the first record but the start of the second, as when a path leaves
    // one and enters the other. Here a's start j1 is compared with b's start j2.
    EXPECT_EQ(vrEndJunctionIs(a, 0, b, 1), 0);
    EXPECT_EQ(vrEndJunctionIs(a, 0, b, 0), 1);

    // Both calls turn on 0x0400. From 0x1000 a line adds 0x0001 and an arc 0x0004; with 0x0001 or
    // 0x0200 already in the word they add 0x0002 and 0x0008 instead, so 0x1001 becomes 0x1403 or
    // 0x1409. Marking a line again leaves 0x1403 as it is.
    struct Case {
        uint16_t before;
        uint16_t line;
        uint16_t arc;
    };
    // A piece that lost its mark with its last owner but kept a work bit
    // is marked again.
    const Case cases[] = {{0x1000, 0x1401, 0x1404},
                          {0x1001, 0x1403, 0x1409},
                          {0x1200, 0x1602, 0x1608},
                          {0x1403, 0x1403, 0x140B},
                          {0x1C00, 0x1C01 | 0x0400, 0x1C04}};
    for (const Case& c : cases) {
        a->typeWord = c.before;
        vrMarkLinePiece(a);
        EXPECT_EQ(a->typeWord, c.line);
        a->typeWord = c.before;
        vrMarkArcPiece(a);
        EXPECT_EQ(a->typeWord, c.arc);
    }
}

} // namespace
