// Trimming plain curves at a pick, against hand-worked pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/trace/trace_path.h"

namespace {

// Rows fill this positionally, so the order of the fields must match the order of the braces in
// the tables below. In those rows a flag of 0x11 goes with an end cut inside the curve, 0x10 with
// an end that is the curve's own, and 0 with a whole circle.
struct TrimCase {
    const char* name;
    // The line and arc rows leave toward at (0, 0); only the circle rows give it a point, since on
    // a closed curve it decides which way round the piece runs.
    tagDVT2D from, toward, pick;
    // Inverting flips the reversed mark alone: the rows "inside" and "inside inverted" both run
    // from (4, 0) to (7, 0), with reversed 0 and 1.
    int invert;
    int result;
    // Expected piece when result is 1.
    uint8_t reversed, whole, startFlags, endFlags;
    tagDVT2D start, end;
};

// The ASSERT leaves only this helper, so the caller's loop still goes on to its next row; the name
// in each message tells which row failed.
void Check(const CKRsVt& e, const TrimCase& c)
{
    CMxPtrk out;
    // With an expected result of 0 the piece is not looked at, and the rest of such a row is mere
    // padding.
    ASSERT_EQ(e.TrimAt(c.from, c.toward, c.pick, out, c.invert), c.result) << c.name;
    if (c.result == 0)
        return;
    EXPECT_EQ(out.reversed, c.reversed) << c.name;
    EXPECT_EQ(out.whole, c.whole) << c.name;
    EXPECT_EQ(out.startFlags, c.startFlags) << c.name;
    EXPECT_EQ(out.endFlags, c.endFlags) << c.name;
    // The end points are compared for whole pieces too: their rows expect both to be (0, 0), as no
    // cut was made.
    EXPECT_NEAR(out.start.x, c.start.x, 1e-9) << c.name;
    EXPECT_NEAR(out.start.y, c.start.y, 1e-9) << c.name;
    EXPECT_NEAR(out.end.x, c.end.x, 1e-9) << c.name;
    EXPECT_NEAR(out.end.y, c.end.y, 1e-9) << c.name;
}

} // namespace

// The picks lie off the line and count by their feet: (7, 2) cuts at (7, 0), while (15, 3) has its
// foot past the end and stops at (10, 0). In "onto from" the pick (4, 5) drops back onto (4, 0),
// which leaves no piece, so the result is 0.
TEST(TrimAt, Line)
{
    CKRVLine line;
    line.start = {0, 0};
    line.end = {10, 0};
    const TrimCase cases[] = {
        {"beyond the end", {4, 0}, {}, {15, 3}, 0, 1, 0, 0, 0x11, 0x10, {4, 0}, {10, 0}},
        {"beyond the start", {4, 0}, {}, {-5, 1}, 0, 1, 1, 0, 0x11, 0x10, {4, 0}, {0, 0}},
        {"inside", {4, 0}, {}, {7, 2}, 0, 1, 0, 0, 0x11, 0x11, {4, 0}, {7, 0}},
        {"inside inverted", {4, 0}, {}, {7, 2}, 1, 1, 1, 0, 0x11, 0x11, {4, 0}, {7, 0}},
        {"backwards inside", {6, 0}, {}, {2, -1}, 0, 1, 1, 0, 0x11, 0x11, {6, 0}, {2, 0}},
        {"from the start", {0, 0}, {}, {7, -1}, 0, 1, 0, 0, 0x10, 0x11, {0, 0}, {7, 0}},
        {"onto from", {4, 0}, {}, {4, 5}, 0, 0, 0, 0, 0, 0, {}, {}},
        {"start to past the end", {0, 0}, {}, {12, 0}, 0, 1, 0, 0, 0x10, 0x10, {0, 0}, {10, 0}},
    };
    for (const TrimCase& c : cases)
        Check(line, c);
}

TEST(TrimAt, ArcAndCircle)
{
    CKRVCircle circle;
    circle.centre = {0, 0};
    circle.radius = 5;
    // When toward equals from, the piece is the whole circle. Otherwise toward picks the
    // direction: (0, 5) lies 90° ahead of (5, 0) and gives a forward piece, (0, −5) lies 270°
    // ahead and gives a reversed one. The pick is then drawn radially onto the circle, so (−7, 0)
    // becomes (−5, 0).
    const TrimCase onCircle[] = {
        {"toward from", {5, 0}, {5, 0}, {0, 5}, 0, 1, 0, 1, 0, 0, {}, {}},
        {"toward from inverted", {5, 0}, {5, 0}, {0, 5}, 1, 1, 1, 1, 0, 0, {}, {}},
        {"quarter ahead", {5, 0}, {0, 5}, {-7, 0}, 0, 1, 0, 0, 0x11, 0x11, {5, 0}, {-5, 0}},
        {"three quarters ahead", {5, 0}, {0, -5}, {0, -7}, 0, 1, 1, 0, 0x11, 0x11, {5, 0}, {0, -5}},
    };
    for (const TrimCase& c : onCircle)
        Check(circle, c);

    CKRVArc arc; // the counter-clockwise quarter from (5, 0) to (0, 5)
    arc.centre = {0, 0};
    arc.radius = 5;
    arc.start = {5, 0};
    arc.end = {0, 5};
    arc.direction = 1;
    // The 45° point of the circle, about (3.54, 3.54), where the pick (5, 5) lands.
    const double h = 5 / std::sqrt(2.0);
    // The length of (10, 2) is 2√26, so scaling it to radius 5 gives (25/√26, 5/√26), which is
    // (5k, k), about (4.90, 0.98).
    const double k = 5 / std::sqrt(26.0); // (10, 2) scaled onto the circle
    const TrimCase onArc[] = {
        {"from the start", {5, 0}, {}, {5, 5}, 0, 1, 0, 0, 0x10, 0x11, {5, 0}, {h, h}},
        {"backwards inside", {h, h}, {}, {10, 2}, 0, 1, 1, 0, 0x11, 0x11, {h, h}, {5 * k, k}},
        // Behind the start on the full circle is past the end along the arc.
        {"behind the start", {h, h}, {}, {6, -1}, 0, 1, 0, 0, 0x11, 0x10, {h, h}, {0, 5}},
    };
    for (const TrimCase& c : onArc)
        Check(arc, c);
    arc.direction = 0; // now the clockwise way round, from (5, 0) through (−5, 0)
    // Running from (0, −5) to (−5, 0) follows the arc's own clockwise direction, so the piece is
    // not reversed: here the mark is relative to the arc, not to the counter-clockwise sense.
    const TrimCase clockwise[] = {
        {"inside", {0, -5}, {}, {-9, 0}, 0, 1, 0, 0, 0x11, 0x11, {0, -5}, {-5, 0}},
    };
    for (const TrimCase& c : clockwise)
        Check(arc, c);
}

namespace {

// Holds just what differs from piece to piece; the group, index and reversed mark are common to a
// path and go to ExpectPieces as arguments.
struct Piece {
    tagDVT2D start, end;
    uint8_t startFlags, endFlags;
};

void ExpectPieces(const CMxTrackPath& path, CKRsVtGrp* group, int32_t index, uint8_t reversed,
                  const std::vector<Piece>& want)
{
    // An ASSERT, because the loop below indexes the path's pieces by the wanted count.
    ASSERT_EQ(path.PieceCount(), static_cast<int64_t>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const CMxPtrk& p = path.pieces[static_cast<int64_t>(i)];
        EXPECT_EQ(p.group, group) << i;
        EXPECT_EQ(p.entityIndex, index) << i;
        // A piece cut by SortPointsAlong names its curve through the group and the index, and its
        // entity pointer stays null.
        EXPECT_EQ(p.entity, nullptr) << i;
        EXPECT_EQ(p.reversed, reversed) << i;
        EXPECT_EQ(p.whole, 0) << i;
        EXPECT_EQ(p.startFlags, want[i].startFlags) << i;
        EXPECT_EQ(p.endFlags, want[i].endFlags) << i;
        EXPECT_NEAR(p.start.x, want[i].start.x, 1e-12) << i;
        EXPECT_NEAR(p.start.y, want[i].start.y, 1e-12) << i;
        EXPECT_NEAR(p.end.x, want[i].end.x, 1e-12) << i;
        EXPECT_NEAR(p.end.y, want[i].end.y, 1e-12) << i;
    }
    // Cutting adds pieces and nothing else: no loop is recorded and the path's box stays empty.
    EXPECT_TRUE(path.loopSizes.empty());
    EXPECT_EQ(path.box, DBox::Empty());
}

} // namespace

// The return value is the number of pieces. An open curve cut at n points gives n + 1 of them, a
// closed one gives n, because its last piece runs on to the first cut.
TEST(SortPointsAlong, CutsPlainCurvesIntoPieces)
{
    CKRsVtGrp group;
    // Deliberately out of order and off the line, so both the sorting and the projection onto (3,
    // 0) and (7, 0) are exercised.
    const tagDVT2D two[] = {{7, 1}, {3, -2}};

    CKRVLine line;
    line.start = {0, 0};
    line.end = {10, 0};
    CMxTrackPath onLine;
    EXPECT_EQ(line.SortPointsAlong(onLine, &group, 4, 2, two), 3);
    // The feet of the points, nearest the start first.
    ExpectPieces(onLine, &group, 4, 0,
                 {{{0, 0}, {3, 0}, 0x10, 0x11},
                  {{3, 0}, {7, 0}, 0x11, 0x11},
                  {{7, 0}, {10, 0}, 0x11, 0x10}});

    CKRVArc arc; // the quarter from (5, 0) to (0, 5), counter-clockwise
    arc.centre = {0, 0};
    arc.radius = 5;
    arc.start = {5, 0};
    arc.end = {0, 5};
    arc.direction = 1;
    const tagDVT2D onQuarter[] = {{3, 4}, {4, 3}};
    CMxTrackPath ccw;
    EXPECT_EQ(arc.SortPointsAlong(ccw, &group, 2, 2, onQuarter), 3);
    ExpectPieces(
        ccw, &group, 2, 0,
        {{{5, 0}, {4, 3}, 0x10, 0x11}, {{4, 3}, {3, 4}, 0x11, 0x11}, {{3, 4}, {0, 5}, 0x11, 0x10}});

    // Clockwise the arc runs the long way through (0, −5) and (−5, 0); its
    // pieces still run counter-clockwise, from its end, marked reversed.
    arc.direction = 0;
    // Counter-clockwise from the arc's end at 90°, (−5, 0) at 180° comes before (0, −5) at 270°,
    // the opposite of the order given here.
    const tagDVT2D onLongWay[] = {{0, -5}, {-5, 0}};
    CMxTrackPath cw;
    EXPECT_EQ(arc.SortPointsAlong(cw, &group, 2, 2, onLongWay), 3);
    ExpectPieces(cw, &group, 2, 1,
                 {{{0, 5}, {-5, 0}, 0x10, 0x11},
                  {{-5, 0}, {0, -5}, 0x11, 0x11},
                  {{0, -5}, {5, 0}, 0x11, 0x10}});

    CKRVCircle circle;
    circle.centre = {0, 0};
    circle.radius = 5;
    // At 90°, 0° and 180°, these sort to 0°, 90°, 180°, and the third piece wraps from 180° back
    // to 0°.
    const tagDVT2D three[] = {{0, 5}, {5, 0}, {-5, 0}};
    CMxTrackPath round;
    EXPECT_EQ(circle.SortPointsAlong(round, &group, 0, 3, three), 3);
    ExpectPieces(round, &group, 0, 0,
                 {{{5, 0}, {0, 5}, 0x11, 0x11},
                  {{0, 5}, {-5, 0}, 0x11, 0x11},
                  {{-5, 0}, {5, 0}, 0x11, 0x11}});

    CKRVOval oval; // ordered by polar angle about the centre, as the circle
    oval.centre = {1, 1};
    oval.a = 5;
    oval.b = 3;
    const tagDVT2D onOval[] = {{1, 4}, {-4, 1}, {6, 1}};
    CMxTrackPath aroundOval;
    EXPECT_EQ(oval.SortPointsAlong(aroundOval, &group, 1, 3, onOval), 3);
    ExpectPieces(aroundOval, &group, 1, 0,
                 {{{6, 1}, {1, 4}, 0x11, 0x11},
                  {{1, 4}, {-4, 1}, 0x11, 0x11},
                  {{-4, 1}, {6, 1}, 0x11, 0x11}});

    // One cut does not divide a closed curve and no cut does not divide a line, so both calls
    // return 0. They share one path, which must still be empty after the two.
    CMxTrackPath none;
    EXPECT_EQ(circle.SortPointsAlong(none, &group, 0, 1, three), 0);
    EXPECT_EQ(line.SortPointsAlong(none, &group, 0, 0, three), 0);
    EXPECT_EQ(none.PieceCount(), 0);
}
