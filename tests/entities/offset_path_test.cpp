// Offsets of chains checked geometrically: every offset point lies at the
// offset distance from the piece it came from, and neighbours meet where
// their carriers cross.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/earc.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/trace/offset_path.h"
#include "entities/trace/trace_path.h"
#include "geometry/pick_tolerance.h"
#include "support/entity_fixtures.h"
#include "tests/entities/entity_shapes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double SegmentDistance(tagDVT2D p, tagDVT2D a, tagDVT2D b)
{
    const tagDVT2D ab = b - a;
    double t = Dot(p - a, ab) / Dot(ab, ab);
    t = std::clamp(t, 0.0, 1.0);
    const tagDVT2D q = a + t * ab;
    return std::hypot(p.x - q.x, p.y - q.y);
}

bool Close(tagDVT2D a, tagDVT2D b, double tol = 1e-9)
{
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

// A piece naming the whole of entity i between its own ends.
CMxPtrk WholeStretch(CKRsVtGrp& group, int32_t i)
{
    CMxPtrk p;
    p.group = &group;
    p.entityIndex = i;
    p.startFlags = p.endFlags = CMxPtrk::kHasPoint;
    const std::optional<EndPoints> ends = group.At(i)->GetEndPoints();
    if (ends) {
        p.start = ends->start;
        p.end = ends->end;
    } else {
        p.whole = CMxPtrk::kWholeClosed;
        p.startFlags = p.endFlags = 0;
    }
    return p;
}

class OffsetPath : public ::testing::Test {
protected:
    void TearDown() override { TraceTolerance = 1.0; }
    void Fill(CMxTrackPath& path, const std::vector<int32_t>& indices)
    {
        path.groupRef = &current;
        for (int32_t i : indices)
            (void)path.AddPiece(WholeStretch(source, i));
    }

    CKRsVtGrp source;
    CKRsVtGrp* current = &source;
    CKRsVtGrp target;
};

} // namespace

TEST_F(OffsetPath, ShuffledSquareChainsAndOffsetsOutwards)
{
    // The sides of the square 0 … 10 in no order and mixed directions.
    AppendTo(source, Line({10, 10}, {10, 0})); // right, downwards
    AppendTo(source, Line({0, 0}, {10, 0}));   // bottom
    AppendTo(source, Line({0, 10}, {0, 0}));   // left, downwards
    AppendTo(source, Line({0, 10}, {10, 10})); // top
    CMxTrackPath path;
    Fill(path, {0, 1, 2, 3});
    int32_t order[4];
    ASSERT_EQ(ChainPieces(path, 4, order), kChainClosed);
    // Whatever the order, each entry's outgoing point is the next one's
    // incoming point, and every piece is used once.
    const auto in = [&](int32_t e) { return e >= 0 ? path.pieces[e].start : path.pieces[~e].end; };
    const auto out = [&](int32_t e) { return e >= 0 ? path.pieces[e].end : path.pieces[~e].start; };
    std::vector<int> used(4, 0);
    for (int i = 0; i < 4; ++i) {
        ++used[static_cast<size_t>(order[i] >= 0 ? order[i] : ~order[i])];
        EXPECT_TRUE(Close(out(order[i]), in(order[(i + 1) % 4]))) << i;
    }
    EXPECT_EQ(used, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(order[0], 0); // the first piece stays first, as it stands

    // Outwards is whichever side (5, −3), below the bottom, lies on.
    const int side = path.GetPointSide({5, -3}, 4, order);
    ASSERT_NE(side, 0);
    EXPECT_EQ(path.GetPointSide({5, 3}, 4, order), -side);
    CMxTrackPath result;
    DBox box;
    ASSERT_EQ(BuildOffsetPath(path, target, 4, order, kChainClosed, side, 1.0, &result, &box), 4);
    ASSERT_EQ(target.Count(), 4);
    const tagDVT2D corners[] = {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}};
    for (int32_t i = 0; i < 4; ++i) {
        const auto& l = static_cast<const CKRVLine&>(*target.At(i));
        // Each end on a corner of the offset square, the two ends adjacent.
        int hits = 0;
        for (const tagDVT2D& c : corners)
            hits += Close(l.start, c) + Close(l.end, c);
        EXPECT_EQ(hits, 2) << i;
        EXPECT_NEAR(std::hypot(l.end.x - l.start.x, l.end.y - l.start.y), 12, 1e-9) << i;
        // Its middle lies 1 from the square's outline.
        const tagDVT2D mid = 0.5 * (l.start + l.end);
        double d = 1e300;
        for (int32_t k = 0; k < 4; ++k) {
            const auto& s = static_cast<const CKRVLine&>(*source.At(k));
            d = std::min(d, SegmentDistance(mid, s.start, s.end));
        }
        EXPECT_NEAR(d, 1.0, 1e-9) << i;
    }
    // The box is that of the new lines, in the out box and on the path.
    EXPECT_EQ(box, (DBox{-1, -1, 11, 11}));
    EXPECT_EQ(result.box, box);
    ASSERT_EQ(result.PieceCount(), 4);
    for (int64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(result.pieces[i].group, &target);
        EXPECT_EQ(result.pieces[i].entityIndex, i);
        EXPECT_EQ(result.pieces[i].startFlags, 0x10);
    }
    EXPECT_TRUE(result.loopSizes.empty());
}

TEST_F(OffsetPath, RightAngleCornerOutsideAndInside)
{
    AppendTo(source, Line({0, 0}, {10, 0}));
    AppendTo(source, Line({10, 0}, {10, 10}));
    CMxTrackPath path;
    Fill(path, {1, 0}); // given in the wrong order
    int32_t order[2];
    ASSERT_EQ(ChainPieces(path, 2, order), kChainOpen);
    EXPECT_EQ(order[0], 1); // grown backwards: the bottom goes in front
    EXPECT_EQ(order[1], 0);
    int32_t chain[2] = {1, 0};
    struct Case {
        int side;
        tagDVT2D bottomStart, corner, rightEnd;
    };
    // +1 is right of travel: below the bottom (−y) and right of the right
    // side (+x), the outside of the corner.
    const Case cases[] = {
        {+1, {0, -1}, {11, -1}, {11, 10}},
        {-1, {0, 1}, {9, 1}, {9, 10}},
    };
    for (const Case& c : cases) {
        target.Clear();
        DBox box;
        ASSERT_EQ(BuildOffsetPath(path, target, 2, chain, kChainOpen, c.side, 1.0, nullptr, &box),
                  2);
        const auto& bottom = static_cast<const CKRVLine&>(*target.At(0));
        const auto& right = static_cast<const CKRVLine&>(*target.At(1));
        EXPECT_TRUE(Close(bottom.start, c.bottomStart)) << c.side;
        EXPECT_TRUE(Close(bottom.end, c.corner)) << c.side;
        EXPECT_TRUE(Close(right.start, c.corner)) << c.side;
        EXPECT_TRUE(Close(right.end, c.rightEnd)) << c.side;
    }
}

TEST_F(OffsetPath, TangentLineAndArcKeepTheirJoint)
{
    AppendTo(source, Line({0, 0}, {10, 0}));
    // Quarter arc about (10, 5) from (10, 0) through increasing angle to (15, 5).
    auto arc = std::make_unique<CKRVArc>();
    arc->centre = {10, 5};
    arc->radius = 5;
    arc->start = {10, 0};
    arc->end = {15, 5};
    arc->direction = 1;
    arc->widthClass = 5;
    AppendTo(source, std::move(arc));
    CMxTrackPath path;
    Fill(path, {0, 1});
    int32_t order[2];
    ASSERT_EQ(ChainPieces(path, 2, order), kChainOpen);
    ASSERT_EQ(BuildOffsetPath(path, target, 2, order, kChainOpen, +1, 1.0, nullptr, nullptr), 2);
    const auto& l = static_cast<const CKRVLine&>(*target.At(0));
    const auto& a = static_cast<const CKRVArc&>(*target.At(1));
    EXPECT_TRUE(Close(l.start, {0, -1}));
    EXPECT_TRUE(Close(l.end, {10, -1}, 1e-6));
    EXPECT_NEAR(a.radius, 6, 1e-12);
    // Added with direction flag 0: its ends swapped.
    EXPECT_EQ(a.direction, 0);
    EXPECT_TRUE(Close(a.end, {10, -1}, 1e-6));
    EXPECT_TRUE(Close(a.start, {16, 5}, 1e-9));
    EXPECT_EQ(a.widthClass, 5); // the source's attributes
    // Every point of the new arc is 1 from the old one.
    for (double t = 0.1; t < 1.0; t += 0.2) {
        const double ang = -kPi / 2 + t * kPi / 2;
        const tagDVT2D p{10 + 6 * std::cos(ang), 5 + 6 * std::sin(ang)};
        EXPECT_NEAR(std::hypot(p.x - 10, p.y - 5) - 5, 1.0, 1e-12);
        EXPECT_TRUE(a.IsInSweep(p, 1e-9)) << t;
    }
}

TEST_F(OffsetPath, CirclesGrowOrShrinkAndFailBelowZero)
{
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {0, 0};
    circle->radius = 2;
    AppendTo(source, std::move(circle));
    CMxTrackPath path;
    Fill(path, {0});
    int32_t order[1];
    ASSERT_EQ(ChainPieces(path, 1, order), kChainWholeClosed);
    // A point outside the circle lies right of its increasing-angle travel.
    EXPECT_EQ(path.GetPointSide({5, 0}, 1, order), +1);
    EXPECT_EQ(path.GetPointSide({1, 0}, 1, order), -1);
    DBox box;
    ASSERT_EQ(BuildOffsetPath(path, target, 1, order, kChainWholeClosed, +1, 0.5, nullptr, &box),
              1);
    EXPECT_EQ(static_cast<const CKRVCircle&>(*target.At(0)).radius, 2.5);
    EXPECT_EQ(box, (DBox{-2.5, -2.5, 2.5, 2.5}));
    // Inwards by more than the radius: nothing at all is added.
    box = DBox{};
    EXPECT_EQ(BuildOffsetPath(path, target, 1, order, kChainWholeClosed, -1, 2.5, nullptr, &box),
              0);
    EXPECT_EQ(target.Count(), 1);
    EXPECT_EQ(box, DBox::Empty());
}

TEST_F(OffsetPath, SideFollowsTheWalkingDirection)
{
    AppendTo(source, Line({0, 0}, {10, 0}));
    CMxTrackPath path;
    Fill(path, {0});
    // Travelling +x, the right side is −y.
    const int32_t forward[1] = {0};
    const int32_t backward[1] = {~0};
    EXPECT_EQ(path.GetPointSide({5, -2}, 1, forward), +1);
    EXPECT_EQ(path.GetPointSide({5, -2}, 1, nullptr), +1);
    EXPECT_EQ(path.GetPointSide({5, -2}, 1, backward), -1);
    EXPECT_EQ(path.GetPointSide({5, 2}, 1, forward), -1);
    // A point far beyond the tolerances still finds its piece.
    EXPECT_EQ(path.GetPointSide({500, -300}, 1, forward), +1);
    path.pieces[0].reversed = 1;
    EXPECT_EQ(path.GetPointSide({5, -2}, 1, forward), -1);
    CMxTrackPath empty;
    EXPECT_EQ(empty.GetPointSide({5, -2}, 0, nullptr), 0);
}

TEST_F(OffsetPath, ChainsThatDoNotChain)
{
    AppendTo(source, Line({0, 0}, {10, 0}));
    AppendTo(source, Line({20, 0}, {30, 0}));
    auto circle = std::make_unique<CKRVCircle>();
    circle->radius = 2;
    AppendTo(source, std::move(circle));
    int32_t order[2];
    CMxTrackPath apart;
    Fill(apart, {0, 1});
    EXPECT_EQ(ChainPieces(apart, 2, order), kChainNone);
    CMxTrackPath withWhole;
    Fill(withWhole, {0, 2});
    EXPECT_EQ(ChainPieces(withWhole, 2, order), kChainNone);
    CMxTrackPath one;
    Fill(one, {0});
    EXPECT_EQ(ChainPieces(one, 1, order), kChainOpen);
}

TEST_F(OffsetPath, EachKindMovesToItsRightOrLeft)
{
    struct Case {
        const char* name;
        std::shared_ptr<CKRsVt> entity;
        int side;
        double distance;
        int result;
        // Any point of the entity before, and where it must lie after.
        tagDVT2D before, after;
    };
    const auto arc = [](int32_t direction) {
        auto a = std::make_shared<CKRVArc>();
        a->centre = {0, 0};
        a->radius = 4;
        a->start = {4, 0};
        a->end = {0, 4};
        a->direction = direction;
        return a;
    };
    auto line = std::make_shared<CKRVLine>();
    line->start = {0, 0};
    line->end = {0, 10}; // travelling +y: right is +x
    auto circle = std::make_shared<CKRVCircle>();
    circle->radius = 4;
    const Case cases[] = {
        {"line right", line, +1, 2, 1, {0, 5}, {2, 5}},
        {"line left", line, -1, 2, 1, {0, 5}, {-2, 5}},
        {"arc forwards grows to the right", arc(1), +1, 1, 1, {4, 0}, {5, 0}},
        {"arc backwards shrinks to the right", arc(0), +1, 1, 1, {4, 0}, {3, 0}},
        {"arc backwards grows to the left", arc(0), -1, 1, 1, {4, 0}, {5, 0}},
        {"arc shrinks to nothing", arc(1), -1, 4, 0, {4, 0}, {4, 0}},
        {"circle left", circle, -1, 1.5, 1, {4, 0}, {2.5, 0}},
        {"circle too far in", circle, -1, 4, 0, {4, 0}, {4, 0}},
    };
    for (const Case& c : cases) {
        auto copy = c.entity->Clone();
        ASSERT_EQ(OffsetEntity(*copy, c.side, c.distance), c.result) << c.name;
        if (copy->GetType() == kTypeLine) {
            const auto& l = static_cast<const CKRVLine&>(*copy);
            EXPECT_NEAR(SegmentDistance(c.after, l.start, l.end), 0, 1e-12) << c.name;
        } else {
            double d2 = 0;
            int32_t part = 0;
            ASSERT_EQ(copy->DistanceTo(c.after, kDefaultPickTolerance, part, d2), 1) << c.name;
            EXPECT_NEAR(d2, 0, 1e-24) << c.name;
        }
    }

    // Ellipses grow or shrink both semi-axes; an elliptic arc's ends stay on
    // their rays from the centre.
    CKRVOval oval;
    oval.a = 3;
    oval.b = 2;
    ASSERT_EQ(OffsetEntity(oval, +1, 1), 1);
    EXPECT_EQ(oval.a, 4);
    EXPECT_EQ(oval.b, 3);
    ASSERT_EQ(OffsetEntity(oval, -1, 3.5), 0); // b would go below zero
    EXPECT_EQ(oval.b, 3);

    CKRVEarc earc;
    earc.centre = {1, 1};
    earc.a = 3;
    earc.b = 2;
    earc.rot = 0.4;
    const tagDVT2D oldStart = earc.PointAt(0.3), oldEnd = earc.PointAt(2.0);
    earc.start = oldStart;
    earc.end = oldEnd;
    earc.direction = 0;
    ASSERT_EQ(OffsetEntity(earc, +1, 0.5), 1); // backwards: the right is inside
    EXPECT_EQ(earc.a, 2.5);
    EXPECT_EQ(earc.b, 1.5);
    for (const auto& [now, was] : {std::pair{earc.start, oldStart}, std::pair{earc.end, oldEnd}}) {
        const tagDVT2D u = now - earc.centre, v = was - earc.centre;
        EXPECT_NEAR(u.x * v.y - u.y * v.x, 0, 1e-12); // on the same ray
        EXPECT_GT(Dot(u, v), 0);
        const double c = std::cos(earc.rot), s = std::sin(earc.rot);
        const double x = u.x * c + u.y * s, y = -u.x * s + u.y * c;
        EXPECT_NEAR(x * x / (2.5 * 2.5) + y * y / (1.5 * 1.5), 1, 1e-12); // on the new ellipse
    }
    CKRVPolyLine poly;
    poly.vertices = {{0, 0}, {1, 1}};
    EXPECT_EQ(OffsetEntity(poly, +1, 1), 0);
}
