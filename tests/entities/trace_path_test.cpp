// Trace paths against hand-worked piece lists, boxes and loop tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/trace/trace_path.h"
#include "geometry/pick_tolerance.h"
#include "support/entity_fixtures.h"

namespace {

// The two ends of a piece in running order. A plain aggregate lets the expected lists below be
// written as bare numbers.
struct Seg {
    double x0, y0, x1, y1;
};

// Strips a path down to the ends of its pieces and checks on the way that each one is a bare
// connector: entity index -1 and 0x10 in both flag fields. It therefore suits paths built from
// polygon loops; a piece that names an entity fails here even when its ends are right.
std::vector<Seg> Segments(const CMxTrackPath& path)
{
    std::vector<Seg> out;
    for (int64_t i = 0; i < path.PieceCount(); ++i) {
        const CMxPtrk& p = path.pieces[i];
        EXPECT_EQ(p.entityIndex, -1);
        EXPECT_EQ(p.startFlags, 0x10);
        EXPECT_EQ(p.endFlags, 0x10);
        out.push_back({p.start.x, p.start.y, p.end.x, p.end.y});
    }
    return out;
}

// Compares exactly, without a tolerance, so an end moved by even 5e-7 counts as a difference. The
// size is asserted first because the loop indexes both lists; a failed assertion leaves this
// helper, while the calling test goes on.
void ExpectSegments(const CMxTrackPath& path, const std::vector<Seg>& want)
{
    const std::vector<Seg> got = Segments(path);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x0, want[i].x0) << i;
        EXPECT_EQ(got[i].y0, want[i].y0) << i;
        EXPECT_EQ(got[i].x1, want[i].x1) << i;
        EXPECT_EQ(got[i].y1, want[i].y1) << i;
    }
}

// Builds a piece from two points alone. Group, entity index and the whole flag stay as CMxPtrk
// sets them, which FindPieceMatchesEndsEitherWay relies on when it looks the connector up with
// index -1.
CMxPtrk Connector(tagDVT2D a, tagDVT2D b)
{
    CMxPtrk p;
    p.start = a;
    p.end = b;
    p.startFlags = p.endFlags = CMxPtrk::kHasPoint;
    return p;
}

} // namespace

TEST(TracePath, PolygonLoopsGiveTheirConnectors)
{
    struct Case {
        std::vector<tagDVT2D> points;
        std::vector<Seg> pieces;
        DBox box;
    };
    // The number of pieces follows from the points: two points give 4 pieces, three open points
    // give 3, and four points whose last one repeats the first give 3 as well. In that last row
    // the final piece ends at y = 1 + 5e-7: the given point is kept and not snapped to the first
    // one.
    const Case cases[] = {
        // Two points are the corners of a rectangle.
        {{{0, 0}, {10, 5}},
         {{0, 0, 10, 0}, {10, 0, 10, 5}, {10, 5, 0, 5}, {0, 5, 0, 0}},
         {0, 0, 10, 5}},
        // An open triangle is closed by a third piece.
        {{{0, 0}, {4, 0}, {0, 3}}, {{0, 0, 4, 0}, {4, 0, 0, 3}, {0, 3, 0, 0}}, {0, 0, 4, 3}},
        // A list that repeats its first point (within 1e-6) needs no closing piece.
        {{{1, 1}, {5, 1}, {5, 4}, {1, 1 + 5e-7}},
         {{1, 1, 5, 1}, {5, 1, 5, 4}, {5, 4, 1, 1 + 5e-7}},
         {1, 1, 5, 4}},
    };
    for (const Case& c : cases) {
        CMxTrackPath path;
        ASSERT_EQ(path.AddPolygonLoop(static_cast<int64_t>(c.points.size()), c.points.data()), 1);
        ExpectSegments(path, c.pieces);
        ASSERT_EQ(path.loopSizes.size(), 1u);
        // A loop's size counts pieces, not points: the rectangle made from two points is entered
        // as 4.
        EXPECT_EQ(path.loopSizes[0], c.pieces.size());
        EXPECT_EQ(path.box, c.box);
        // The box kept while adding must agree with one worked out afresh from the pieces.
        DBox recomputed;
        path.RecomputeBox(&recomputed);
        EXPECT_EQ(recomputed, c.box);
    }
    // A single point spans no loop. The call answers 0 and leaves no trace: no piece, no size
    // entry, and a box that is still the empty one.
    CMxTrackPath path;
    const tagDVT2D one{1, 1};
    EXPECT_EQ(path.AddPolygonLoop(1, &one), 0);
    EXPECT_EQ(path.PieceCount(), 0);
    EXPECT_TRUE(path.loopSizes.empty());
    EXPECT_EQ(path.box, DBox::Empty());
}

TEST(TracePath, LoopRangesAndPieceBoxes)
{
    CMxTrackPath path;
    const tagDVT2D square[] = {{0, 0}, {2, 2}};
    const tagDVT2D triangle[] = {{10, 10}, {14, 10}, {10, 13}};
    ASSERT_EQ(path.AddPolygonLoop(2, square), 1);
    ASSERT_EQ(path.AddPolygonLoop(3, triangle), 1);
    int64_t count = 0;
    // The return value is the index of the loop's first piece and the count comes back through the
    // pointer. The start is the sum of the sizes before it: the rectangle fills pieces 0 to 3, so
    // the triangle starts at 4.
    EXPECT_EQ(path.GetLoopRange(0, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(path.GetLoopRange(1, &count), 4);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(path.box, (DBox{0, 0, 14, 13}));

    DBox b;
    path.GetPiecesBox(4, 2, &b); // (10,10)→(14,10)→(10,13)
    EXPECT_EQ(b, (DBox{10, 10, 14, 13}));
    path.GetPiecesBox(1, 1, &b); // (2,0)→(2,2)
    EXPECT_EQ(b, (DBox{2, 0, 2, 2}));
    // A run of no pieces must overwrite what b still holds from the call before with the empty
    // box.
    path.GetPiecesBox(0, 0, &b);
    EXPECT_EQ(b, DBox::Empty());
    // Asking for the box of a part leaves the path's own box alone.
    EXPECT_EQ(path.box, (DBox{0, 0, 14, 13}));
}

TEST(TracePath, EntityPiecesResolveThroughTheGroup)
{
    CKRsVtGrp group;
    auto line = std::make_unique<CKRVLine>();
    line->start = {1, 7};
    line->end = {6, 2};
    AppendTo(group, std::move(line));
    // The path refers to its group through a pointer to this variable, so the variable has to live
    // as long as the path resolves pieces by index.
    CKRsVtGrp* current = &group;

    CMxPtrk piece;
    piece.group = &group;
    piece.entityIndex = 0;
    EXPECT_EQ(piece.Entity(), group.At(0));
    // The box comes from the line, since no ends were set on the piece. The line falls from (1,7)
    // to (6,2), so the corners have to be sorted into (1,2) and (6,7).
    EXPECT_EQ(piece.Box(), (DBox{1, 2, 6, 7}));
    piece.entityIndex = 1; // outside the group
    EXPECT_EQ(piece.Entity(), nullptr);

    CKRVLine standIn;
    standIn.start = {-3, 0};
    standIn.end = {0, 4};
    // An entity set directly wins over group and index, even though index 1 still points outside
    // the group. The piece merely borrows it: the line lives on the stack.
    piece.entity = &standIn;
    EXPECT_EQ(piece.Entity(), &standIn);
    EXPECT_EQ(piece.Box(), (DBox{-3, 0, 0, 4}));

    CMxTrackPath path;
    path.groupRef = &current;
    CMxPtrk byIndex;
    byIndex.entityIndex = 0; // no group of its own: the path's is used
    DBox given{1, 2, 6, 7};
    EXPECT_EQ(path.AddPiece(byIndex, &given), 1);
    EXPECT_EQ(path.box, given);
    // Adding without a box leaves the path's box behind its contents until RecomputeBox is called.
    // That call joins the line's (1,2)-(6,7) with the connector's (20,20)-(21,25) and gets
    // (1,2)-(21,25).
    ASSERT_EQ(path.AddPiece(Connector({20, 20}, {21, 25})), 1);
    EXPECT_EQ(path.box, given); // no box given, none widened
    DBox out;
    path.RecomputeBox(&out);
    EXPECT_EQ(out, (DBox{1, 2, 21, 25}));
}

TEST(TracePath, FindPieceMatchesEndsEitherWay)
{
    CKRsVtGrp g1, g2;
    CMxTrackPath path;
    CMxPtrk a;
    a.group = &g1;
    a.entityIndex = 3;
    a.start = {0, 0};
    a.end = {5, 0};
    CMxPtrk wholeB;
    wholeB.group = &g1;
    wholeB.entityIndex = 4;
    wholeB.whole = 1;
    ASSERT_EQ(path.AddPiece(a), 1);
    ASSERT_EQ(path.AddPiece(wholeB), 1);
    ASSERT_EQ(path.AddPiece(Connector({1, 1}, {2, 3})), 1);

    struct Case {
        CKRsVtGrp* group;
        int32_t index;
        tagDVT2D start, end;
        uint8_t whole;
        int64_t found;
    };
    // Group and index are compared first, then the ends in either order, each strictly closer than
    // 0.001. A whole piece on either side makes the ends irrelevant. In the last row (2,3) fits
    // the connector but (1,2) lies 1 away from (1,1), so nothing is found.
    const Case cases[] = {
        {&g1, 3, {5, 0}, {0, 0}, 0, 0},            // reversed ends
        {&g1, 3, {0.0009, 0}, {5, -0.0009}, 0, 0}, // inside 0.001
        {&g1, 3, {0.001, 0}, {5, 0}, 0, -1},       // 0.001 is not inside
        {&g1, 3, {0, 0}, {4, 0}, 0, -1},           // another stretch
        {&g2, 3, {0, 0}, {5, 0}, 0, -1},           // another group
        {&g1, 3, {7, 7}, {8, 8}, 1, 0},            // a whole given piece matches at once
        {&g1, 4, {9, 9}, {9, 9}, 0, 1},            // so does a whole candidate
        {&g2, -1, {2, 3}, {1, 1}, 0, 2},           // connectors, whatever the group
        {nullptr, -1, {2, 3}, {1, 2}, 0, -1},
    };
    for (const Case& c : cases) {
        CMxPtrk given;
        given.group = c.group;
        given.entityIndex = c.index;
        given.start = c.start;
        given.end = c.end;
        given.whole = c.whole;
        EXPECT_EQ(path.FindPiece(given), c.found) << c.index << " " << c.start.x;
    }
}

TEST(TracePath, ToggleLoopAddsThenRemoves)
{
    CMxTrackPath path;
    const tagDVT2D first[] = {{0, 0}, {10, 5}};
    ASSERT_EQ(path.AddPolygonLoop(2, first), 1);

    CMxTrackPath triangle;
    const tagDVT2D tri[] = {{20, 0}, {24, 0}, {20, 3}};
    ASSERT_EQ(triangle.AddPolygonLoop(3, tri), 1);
    CMxTrackPath rectangle; // the first loop again, its corners given the other way
    const tagDVT2D corners[] = {{10, 5}, {0, 0}};
    ASSERT_EQ(rectangle.AddPolygonLoop(2, corners), 1);

    const double trace = TraceTolerance;
    // A loop that is not in the path yet is appended and answered with 1; one already there is
    // taken out and answered with -1.
    EXPECT_EQ(path.ToggleLoop(triangle), 1);
    EXPECT_EQ(path.PieceCount(), 7);
    EXPECT_EQ(path.loopSizes, (std::vector<uint32_t>{4, 3}));
    EXPECT_EQ(path.box, (DBox{0, 0, 24, 5}));
    EXPECT_EQ(path.FindLoop(triangle), 1);
    // Starting from (10,5), the rectangle's pieces are the same four in the same sense, but begin
    // two places later. The match must not depend on which piece comes first.
    EXPECT_EQ(path.FindLoop(rectangle), 0);

    // Taking out loop 0 drops its 4 pieces and its size entry, moves the triangle to the front and
    // shrinks the box to what is left.
    EXPECT_EQ(path.ToggleLoop(rectangle), -1);
    EXPECT_EQ(path.loopSizes, (std::vector<uint32_t>{3}));
    ExpectSegments(path, {{20, 0, 24, 0}, {24, 0, 20, 3}, {20, 3, 20, 0}});
    EXPECT_EQ(path.box, (DBox{20, 0, 24, 3}));

    EXPECT_EQ(path.ToggleLoop(triangle), -1);
    EXPECT_EQ(path.PieceCount(), 0);
    EXPECT_TRUE(path.loopSizes.empty());
    EXPECT_EQ(path.box, DBox::Empty());
    EXPECT_EQ(path.ToggleLoop(triangle), 1);
    EXPECT_EQ(path.ToggleLoop(triangle), -1);
    EXPECT_EQ(path.PieceCount(), 0);

    // The switch leaves the trace tolerance at the saved one.
    EXPECT_EQ(TraceTolerance, trace);
    // These tolerances are globals that outlive a test. The fine one is set by hand to 0.9, the
    // same value ToleranceSwitchAndRestore leaves behind.
    TraceFineTolerance = 0.9;
}

TEST(TracePath, ToleranceSwitchAndRestore)
{
    // Just the plain tolerance is set. The 4.0 expected after the block shows that the square is
    // derived from the restored value, 2.0 * 2.0, and not saved on its own.
    TraceTolerance = 2.0;
    {
        // The switch lasts as long as this object: its constructor sets the tracing values and its
        // destructor puts them back, so the inner braces decide when the restore happens.
        TraceTolerances tracing;
        EXPECT_EQ(TraceTolerance, 0.001);
        EXPECT_EQ(TraceToleranceSq, 1e-6);
        EXPECT_EQ(TraceFineTolerance, 1e-7);
    }
    EXPECT_EQ(TraceTolerance, 2.0);
    EXPECT_EQ(TraceToleranceSq, 4.0);
    EXPECT_EQ(TraceFineTolerance, 0.4);
    {
        TraceTolerances widest(true);
        EXPECT_EQ(TraceTolerance, 3.4e38);
    }
    EXPECT_EQ(TraceTolerance, 2.0);
    TraceTolerance = 1.0;
    TraceToleranceSq = 1.0;
    TraceFineTolerance = 0.9;
}

TEST(TracePath, RemovingPieces)
{
    CMxTrackPath path;
    const tagDVT2D square[] = {{0, 0}, {2, 2}};
    const tagDVT2D tri[] = {{10, 10}, {14, 10}, {10, 13}};
    ASSERT_EQ(path.AddPolygonLoop(2, square), 1);
    ASSERT_EQ(path.AddPolygonLoop(3, tri), 1);

    // A longer last loop keeps its size entry.
    EXPECT_EQ(path.RemoveLastPiece(), 1);
    // The size entries still add up to 7 while 6 pieces remain, so after this call they cannot be
    // used to count pieces.
    EXPECT_EQ(path.PieceCount(), 6);
    EXPECT_EQ(path.loopSizes, (std::vector<uint32_t>{4, 3}));
    EXPECT_EQ(path.box, (DBox{0, 0, 14, 13}));

    // Bad runs leave the path as it was.
    EXPECT_THROW((void)path.RemovePieces(-1, 1, true), std::invalid_argument);
    EXPECT_THROW((void)path.RemovePieces(0, -1, true), std::invalid_argument);
    // Six pieces are left, so a run of 2 from index 5 would end at 7, past the last piece.
    EXPECT_THROW((void)path.RemovePieces(5, 2, true), std::invalid_argument);
    EXPECT_EQ(path.PieceCount(), 6);

    // The last argument decides whether the box is worked out again. The size entries stay as they
    // were, so a caller that removes a whole loop has to update them itself.
    EXPECT_EQ(path.RemovePieces(4, 2, false), 1);
    EXPECT_EQ(path.box, (DBox{0, 0, 14, 13})); // not recomputed
    EXPECT_EQ(path.loopSizes, (std::vector<uint32_t>{4, 3}));
    EXPECT_EQ(path.RemovePieces(0, 1, true), 1); // leaves (2,0)→(2,2)→(0,2)→(0,0)
    EXPECT_EQ(path.box, (DBox{0, 0, 2, 2}));

    CMxTrackPath one;
    const tagDVT2D a[] = {{0, 0}, {1, 0}, {1, 1}};
    ASSERT_EQ(one.AddPolygonLoop(3, a), 1);
    ASSERT_EQ(one.AddPiece(Connector({5, 5}, {6, 6})), 1);
    // The connector is given its own loop entry by hand, so that the last loop holds exactly one
    // piece.
    one.loopSizes.push_back(1);
    EXPECT_EQ(one.RemoveLastPiece(), 1); // the only piece of its loop
    EXPECT_EQ(one.loopSizes, (std::vector<uint32_t>{3}));
    EXPECT_EQ(one.box, (DBox{0, 0, 1, 1}));
    CMxTrackPath empty;
    // Removing from an empty path still answers 1.
    EXPECT_EQ(empty.RemoveLastPiece(), 1);
    EXPECT_EQ(empty.PieceCount(), 0);
}

TEST(TracePath, AppendingAPath)
{
    CMxTrackPath path, other;
    const tagDVT2D tri[] = {{10, 10}, {14, 10}, {10, 13}};
    ASSERT_EQ(other.AddPolygonLoop(3, tri), 1);
    ASSERT_EQ(other.AddPiece(Connector({0, 0}, {1, 1})), 1);
    EXPECT_EQ(path.AppendPath(other), 1);
    EXPECT_EQ(path.PieceCount(), 4);
    // The appended pieces become one new loop of 4, although the other path's own table lists just
    // its triangle of 3.
    EXPECT_EQ(path.loopSizes, (std::vector<uint32_t>{4}));
    EXPECT_EQ(path.box, (DBox{10, 10, 14, 13})); // the other's box as it stood
    // A path cannot be appended to itself; the call throws before any piece is added.
    EXPECT_THROW((void)path.AppendPath(path), std::invalid_argument);
    EXPECT_EQ(path.PieceCount(), 4);
}

TEST(TraceKnots, InsertKeepsTheTracerOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<std::pair<double, double>> in, out;
    };
    // Knots with a negative turn come first, by rising distance; the rest follow by falling
    // distance. Equal distances go by rising turn, as (1, 0.1) before (1, 0.3). In the second row
    // 2 and 2.000005 count as equal, so -0.7 precedes -0.1. Minus zero is not negative: that knot
    // joins the second run and keeps its order of arrival.
    const Case cases[] = {
        {{{1, -0.5}, {2, -1}, {1, 0.3}, {3, 0.1}, {1, 0.1}},
         {{1, -0.5}, {2, -1}, {3, 0.1}, {1, 0.1}, {1, 0.3}}},
        // Near-equal distances sort by turn in both runs.
        {{{2, -0.1}, {2.000005, -0.7}, {1, -3}, {5, 0}, {5.000001, -0.0}},
         {{1, -3}, {2.000005, -0.7}, {2, -0.1}, {5, 0}, {5.000001, -0.0}}},
        // Not-a-number turns belong to the first run.
        {{{4, 0.2}, {1, nan}}, {{1, nan}, {4, 0.2}}},
    };
    for (const Case& c : cases) {
        CKTraceKnotAr knots;
        for (auto [distance, turn] : c.in) {
            CKTraceKnot k;
            k.distance = distance;
            k.turn = turn;
            knots.InsertKnotSorted(k);
        }
        ASSERT_EQ(knots.GetSize(), static_cast<int64_t>(c.out.size()));
        for (size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(knots[static_cast<int64_t>(i)].distance, c.out[i].first) << i;
            const double turn = knots[static_cast<int64_t>(i)].turn;
            // Not-a-number never equals itself, so it needs its own check.
            if (std::isnan(c.out[i].second))
                EXPECT_TRUE(std::isnan(turn)) << i;
            else
                EXPECT_EQ(turn, c.out[i].second) << i;
        }
    }
}

TEST(TraceCrossings, MergeKeepsXOrderAndArrival)
{
    struct Case {
        std::vector<tagDVT2DMN> list, added;
        std::vector<int32_t> tags; // of the list afterwards
    };
    // At equal x the crossings already in the list stay ahead of the added ones, which keep their
    // own order: tags 2, 5, 6 at x = 3. In the first row the added pair goes in unsorted, x = 5
    // before x = 1, so the caller has to hand crossings over in x order if the list is to be
    // ordered.
    const Case cases[] = {
        {{}, {{5, 0, 1, 1}, {1, 0, 2, 1}}, {1, 2}}, // an empty list takes them as given
        {{{1, 0, 1, 1}, {3, 0, 2, 1}}, {{3, 0, 3, 1}, {4, 0, 4, 1}}, {1, 2, 3, 4}},
        {{{1, 0, 1, 1}, {3, 0, 2, 1}, {6, 0, 3, 1}},
         {{0, 0, 4, 1}, {3, 0, 5, 1}, {3, 0, 6, 1}, {9, 0, 7, 1}},
         {4, 1, 2, 5, 6, 3, 7}},
    };
    for (const Case& c : cases) {
        // The merge works in place, so it gets a copy of the constant case.
        CKVt2DMNAr list = c.list;
        EXPECT_EQ(InsertCrossingsSorted(list, static_cast<int64_t>(c.added.size()), c.added.data()),
                  static_cast<int64_t>(c.added.size()));
        ASSERT_EQ(list.size(), c.tags.size());
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i].tag, c.tags[i]) << i;
    }
}
