// Dimension sub-elements: the arc box against a sampled arc, terminators,
// scan-line crossings, the list and its drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "entities/shape_records.h"
#include "entities/trace/sub_arc.h"
#include "entities/trace/sub_circle.h"
#include "entities/trace/sub_element_list.h"
#include "entities/trace/sub_line.h"
#include "entities/trace/sub_poly.h"
#include "entities/trace/sub_term.h"
#include "geometry/pick_tolerance.h"
#include "platform/math_constants.h"
#include "support/draw_fixture.h"

namespace {

// Puts both ends on the circle from their angles, because the arc record holds points, not angles.
// The flag passes through unchanged: 1 runs counter-clockwise from start to end, 0 clockwise.
tagMxARC Arc(tagDVT2D c, double r, double a0, double a1, int32_t dir)
{
    tagMxARC a;
    a.centre = c;
    a.radius = r;
    a.start = {c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    a.end = {c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    a.direction = dir;
    return a;
}

} // namespace

TEST(SubElements, ArcBoxMatchesASampledArc)
{
    CMxArc a;
    // Assigning through the base reference replaces just the geometry, in the order centre, start,
    // end, radius, direction. With flag 1 this is the quarter from angle 0 to π/2, so the box
    // reaches neither negative axis.
    static_cast<tagMxARC&>(a) = {{0, 0}, {1, 0}, {0, 1}, 1, 1};
    DBox b;
    a.GetBox(b);
    EXPECT_EQ(b, (DBox{0, 0, 1, 1}));
    // Same ends, other way round: the sweep is now the remaining three quarters, through (0, −1)
    // and (−1, 0), so the box grows to the whole circle's.
    a.direction = 0;
    a.GetBox(b);
    EXPECT_EQ(b, (DBox{-1, -1, 1, 1}));

    // The constant seed repeats the same angles on each run, so the index printed by a failing
    // check leads back to its arc.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(0, 2 * kPi);
    for (int i = 0; i < 200; ++i) {
        static_cast<tagMxARC&>(a) = Arc({3, -2}, 5, angle(rng), angle(rng), i % 2);
        double s, e;
        // The angles must come as a pair that runs monotonically along the sweep, since the
        // sampling below interpolates linearly from s to e and would otherwise trace the wrong
        // part of the circle.
        GetArcAngles(a, s, e);
        DBox sampled = DBox::Empty();
        // Both ends are sampled, as k runs from 0 to 20000 inclusive. For a sweep of up to 2π an
        // extreme lies at most 1.6e-4 rad from a sample, which at radius 5 costs about 5 ·
        // (1.6e-4)² / 2 = 6e-8, well inside the 1e-6 allowed.
        for (int k = 0; k <= 20000; ++k) {
            const double t = s + (e - s) * k / 20000;
            sampled.Add(tagDVT2D{3 + 5 * std::cos(t), -2 + 5 * std::sin(t)});
        }
        a.GetBox(b);
        EXPECT_NEAR(b.minX, sampled.minX, 1e-6) << i;
        EXPECT_NEAR(b.minY, sampled.minY, 1e-6) << i;
        EXPECT_NEAR(b.maxX, sampled.maxX, 1e-6) << i;
        EXPECT_NEAR(b.maxY, sampled.maxY, 1e-6) << i;
    }
}

// Coincident ends mean a whole turn to the box, angle, nearness and scan-line routines, while Draw
// leaves no record for the same arc.
TEST(SubElements, AFullSubArcBoxesAsACircleButDrawsNothing)
{
    CMxSubArc a;
    static_cast<tagMxARC&>(a) = {{10, 10}, {15, 10}, {15, 10}, 5, 1};
    DBox b;
    a.GetBoundingBox(b);
    EXPECT_EQ(b, (DBox{5, 5, 15, 15}));
    double s, e;
    EXPECT_EQ(GetArcAngles(a, s, e), 1);
    // The point is 4.5 from the centre, so 0.5 inside the curve and within the tolerance of 1.
    EXPECT_EQ(IsPointNearArc(a, {10, 14.5}, 1), 1);
    CKVt2DMNAr list;
    // The line y = 10 passes through the centre and meets the circle at x = 5 and x = 15. The
    // second is both start and end of the arc, yet it counts once.
    EXPECT_EQ(a.ScanLineCrossings(10, list), 2);
    RecordingDC dc;
    CKDrawContext ctx;
    ctx.dc = &dc;
    a.Draw(ctx);
    EXPECT_TRUE(dc.records().empty());
}

TEST(SubElements, TerminatorShapes)
{
    // The first point is the tip, the second gives the direction the wings open towards. Each wing
    // is 3 long and 10° off that direction, about (−2.954, ±0.521). Which wing comes first is left
    // open, hence the absolute value and the check for opposite signs.
    std::unique_ptr<CKMxSubTerm> arrow(CreateSubTerm(1, {0, 0}, {-10, 0}, 3));
    ASSERT_TRUE(arrow);
    const double c = 3 * std::cos(10 * kPi / 180), s = 3 * std::sin(10 * kPi / 180);
    EXPECT_NEAR(arrow->points[1].x, -c, 1e-12);
    EXPECT_NEAR(std::fabs(arrow->points[1].y), s, 1e-12);
    EXPECT_NEAR(arrow->points[2].x, -c, 1e-12);
    EXPECT_NEAR(arrow->points[1].y, -arrow->points[2].y, 1e-12);
    // Kind 2 gives the same two points in the same order whichever side the second point lies on.
    // Their distance is twice the size: 2 · 2 = 4.
    std::unique_ptr<CKMxSubTerm> t1(CreateSubTerm(2, {5, 5}, {-10, 5}, 2)),
        t2(CreateSubTerm(2, {5, 5}, {10, 5}, 2));
    EXPECT_EQ(t1->points[0], t2->points[0]);
    EXPECT_EQ(t1->points[1], t2->points[1]);
    EXPECT_NEAR(std::hypot(t1->points[0].x - t1->points[1].x, t1->points[0].y - t1->points[1].y), 4,
                1e-12);
    // The dot's radius is a sixth of the size, 3 / 6 = 0.5.
    std::unique_ptr<CKMxSubTerm> dot(CreateSubTerm(4, {1, 2}, {0, 0}, 3));
    EXPECT_DOUBLE_EQ(dot->radius, 0.5);
    // Points 1e-7 apart count as coincident and yield null, so callers have to check the result.
    EXPECT_EQ(CreateSubTerm(1, {1, 1}, {1, 1 + 1e-7}, 3), nullptr);
}

TEST(SubElements, ScanLineCrossings)
{
    CMxSubCirc c;
    c.centre = {0, 0};
    c.radius = 2;
    CKVt2DMNAr list;
    // Touching the top exactly gives a single entry with the special direction −2 instead of a
    // pair.
    ASSERT_EQ(c.ScanLineCrossings(2, list), 1);
    EXPECT_EQ(list[0].direction, -2);
    // Just above the top the line still counts as touching, but now as two opposite crossings at
    // one x. Their y is the circle's own 2, not the scan line's value. The list still held the
    // earlier entry, yet its first two entries describe this call.
    ASSERT_EQ(c.ScanLineCrossings(2 + 1e-11, list), 2);
    EXPECT_EQ(list[0].direction, 1);
    EXPECT_EQ(list[1].direction, -1);
    EXPECT_EQ(list[0].x, list[1].x);
    EXPECT_EQ(list[0].y, 2);
    // Emptied first, so that the check after the miss shows that a call returning 0 adds nothing.
    list.clear();
    EXPECT_EQ(c.ScanLineCrossings(2 + 1e-9, list), 0);
    EXPECT_TRUE(list.empty());

    // Both ends of a line count: a shared vertex is crossed by each line.
    CMxSubLine a, b;
    a.start = {0, 0};
    a.end = {4, 4};
    b.start = {4, 4};
    b.end = {8, 0};
    // The rising line gives −1 and the falling one 1 at their common point (4, 4), so a scan
    // through the vertex sees a pair of opposite crossings.
    ASSERT_EQ(a.ScanLineCrossings(4, list), 1);
    EXPECT_EQ(list[0].direction, -1);
    ASSERT_EQ(b.ScanLineCrossings(4, list), 1);
    EXPECT_EQ(list[0].direction, 1);
    EXPECT_EQ(a.ScanLineCrossings(0, list), 1);

    // An upper half arc (flag 1 from 0 to π) crosses y = 1 twice, y = −1 never.
    CMxSubArc arc;
    static_cast<tagMxARC&>(arc) = {{0, 0}, {2, 0}, {-2, 0}, 2, 1};
    ASSERT_EQ(arc.ScanLineCrossings(1, list), 2);
    // At y = 1 on radius 2, x is ±sqrt(4 − 1); the left crossing comes first.
    EXPECT_NEAR(list[0].x, -std::sqrt(3.0), 1e-12);
    EXPECT_EQ(arc.ScanLineCrossings(-1, list), 0);
}

TEST(SubElements, OnlyLinePiecesAreAuxiliary)
{
    CMxSubLine line;
    CMxSubArc arc;
    // Called through the base pointer, so the answer has to come from the object's own type.
    const CKRsVt* asEntity[] = {&line, &arc};
    EXPECT_EQ(asEntity[0]->TestAuxFlag(), 1);
    EXPECT_EQ(asEntity[1]->TestAuxFlag(), 0);
}

TEST(SubElements, ListAddsCopiesAndSizes)
{
    CMxSubEntList list;
    const tagDVT2D three[3] = {{0, 0}, {1, 1}, {2, 0}};
    EXPECT_EQ(list.AddLine(0, {0, 0}, {10, 0}, 7), 1);
    EXPECT_EQ(list.AddArc(1, {0, 0}, {1, 0}, {0, 1}, 1), 1);
    EXPECT_EQ(list.AddArcEx(2, {0, 0}, {1, 0}, {0, 1}, 1, 9), 1);
    // Coincident points make no terminator: the call returns 0 and slot 3 stays usable for the
    // next one.
    EXPECT_EQ(list.AddTerm(3, 1, {0, 0}, {0, 0}, 3), 0);
    EXPECT_EQ(list.AddTerm(3, 1, {10, 0}, {0, 0}, 3), 1);
    EXPECT_EQ(list.AddPoly(4, three), 1);
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(static_cast<CMxSubArc*>(list.At(1))->direction, 1);
    EXPECT_EQ(list.At(1)->partCode, 0x12000000);
    // AddArcEx was given the same 1 as AddArc but stores direction 0, so this arc covers the other
    // three quarters. Its last argument becomes the part code, where AddArc sets a fixed one.
    EXPECT_EQ(static_cast<CMxSubArc*>(list.At(2))->direction, 0);
    EXPECT_EQ(list.At(2)->partCode, 9);
    EXPECT_EQ(list.At(4)->partCode, 0x4000000);
    EXPECT_EQ(list.At(0)->value, -1);

    list.tag = 5;
    CMxSubEntList copy;
    ASSERT_EQ(list.CopyTo(copy), 1);
    EXPECT_EQ(copy.tag, 5);
    EXPECT_EQ(copy.At(3), nullptr); // terminators have no clone
    EXPECT_EQ(copy.At(4), nullptr);
    EXPECT_EQ(copy.At(0)->partCode, 7);
    DBox box;
    // Empty slots are passed over. The line gives the 10, and the −1 limits come from the
    // three-quarter arc in slot 2.
    copy.GetExtent(box);
    EXPECT_EQ(box, (DBox{-1, -1, 10, 1}));
    // The target already holds pieces, so the copy is refused.
    EXPECT_EQ(list.CopyTo(copy), 0);
    EXPECT_EQ(copy.SetSize(1), 1);
    EXPECT_EQ(copy.Count(), 1);
}

TEST_F(DrawTest, SubElementListDrawsWithItsPenUntilAPieceLeavesTheView)
{
    view.visibleSheet = {0, 0, 100, 100};
    CMxSubEntList list;
    list.AddLine(0, {10, 10}, {20, 10}, 0);
    list.AddTerm(1, 4, {50, 50}, {40, 50}, 12); // a dot of radius 2
    list.AddLine(2, {200, 10}, {300, 10}, 0);   // outside: the drawing stops
    list.AddLine(3, {10, 20}, {20, 20}, 0);
    // A mode and a colour unlike those of the list's pen show which one each record used, and that
    // the mode is put back afterwards.
    dc.setRop2(Rop2::XorPen);
    ctx.PenState.color = rgb(9, 9, 9);
    const Pen pen = Pen::solid(rgb(0, 0, 255), 2);
    list.Draw(ctx, pen);
    const auto& recs = dc.records();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].points, (std::vector<DcPoint>{{10, 10}, {20, 10}}));
    EXPECT_EQ(recs[0].pen, pen);
    EXPECT_EQ(recs[0].rop2, Rop2::CopyPen);
    EXPECT_EQ(recs[1].kind, DcRecord::Kind::Ellipse);
    EXPECT_EQ(recs[1].points, (std::vector<DcPoint>{{48, 48}, {52, 52}}));
    // The dot is filled with the context's colour, not with that of the pen passed to Draw.
    EXPECT_EQ(recs[1].brush, Brush::solid(rgb(9, 9, 9)));
    EXPECT_EQ(dc.rop2(), Rop2::XorPen);
    EXPECT_NE(dc.pen(), pen);
}

TEST(SubElements, SegmentCrossingsByKind)
{
    CMxSubLine line;
    line.start = {0, 0};
    line.end = {10, 0};
    CMxSubCirc circle;
    // The centre is left at its default, which the cases take to be the origin.
    circle.radius = 5;
    CMxSubArc upper; // flag 1 from angle 0 through π/2 to π
    static_cast<tagMxARC&>(upper) = {{0, 0}, {5, 0}, {-5, 0}, 5, 1};
    CMxSubArc lower, whole; // flag 0 from angle 0 through −π/2 to π; start = end
    static_cast<tagMxARC&>(lower) = {{0, 0}, {5, 0}, {-5, 0}, 5, 0};
    static_cast<tagMxARC&>(whole) = {{0, 0}, {0, 5}, {0, 5}, 5, 0};
    std::unique_ptr<CKMxSubTerm> arrow(CreateSubTerm(1, {0, 0}, {-10, 0}, 3)),
        ring(CreateSubTerm(3, {0, 0}, {-10, 0}, 30));
    CKMxSubPoly zigzag;
    // The legs are y = x and y = 8 − x, so the line y = 2 meets them at x = 2 and x = 6.
    zigzag.points = {{0, 0}, {4, 4}, {8, 0}};
    struct Case {
        const CMxSubEnt* piece;
        MxSegment segment;
        // Not a strict cap on the result: the circle reports 2 with a maximum of 1, whereas the
        // zigzag stops at 1.
        int maximum;
        int expected;
    } cases[] = {
        {&line, {5, -5, 5, 5}, 1, 1},
        {&line, {20, -5, 20, 5}, 1, 0},
        {&line, {5, 1, 5, 5}, 1, 0}, // bounded: stops short of the line
        {&circle, {-10, 0, 10, 0}, 1, 2},
        {&circle, {-10, 0, 0, 0}, 1, 1},
        {&upper, {0, -10, 0, 10}, 1, 1}, // (0, 5) lies on the arc, (0, −5) not
        {&upper, {-10, 3, 10, 3}, 1, 2},
        {&upper, {-10, -3, 10, -3}, 1, 0},
        {&lower, {0, -10, 0, 10}, 1, 1},
        {&lower, {-10, -3, 10, -3}, 1, 2},
        {&whole, {-10, -3, 10, -3}, 1, 2},
        {arrow.get(), {-1, -5, -1, 5}, 1, 1}, // both wings, counted once
        {ring.get(), {-10, 0, 10, 0}, 1, 0},
        {&zigzag, {0, 2, 8, 2}, 5, 2},
        {&zigzag, {0, 2, 8, 2}, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.piece->CountSegmentCrossings(c.segment, c.maximum), c.expected)
            << c.piece->GetType() << " " << c.segment.x1 << "," << c.segment.y1;
    CKTVt2Ds found;
    EXPECT_EQ(zigzag.SegmentCrossings({0, 2, 8, 2}, found, 1), 2);
    EXPECT_NEAR(found[0].x, 2, 1e-12);
    EXPECT_NEAR(found[1].x, 6, 1e-12);
}

TEST(SubElements, EndPointsMidPointsAndMirrors)
{
    CMxSubLine line;
    line.start = {0, 0};
    line.end = {10, 0};
    // A new end within about 1e-6 of the present one is no change and returns 0.
    EXPECT_EQ(line.SetEndPoint(1, {10 + 5e-7, -5e-7}), 0); // the end itself
    EXPECT_EQ(line.SetEndPoint(1, {12, 0}), 1);
    EXPECT_EQ(line.end, (tagDVT2D{12, 0}));
    // Room for four points, the number a whole circle reports.
    tagDVT2D mid[4];
    EXPECT_EQ(line.GetMidPoint(mid), 1);
    EXPECT_EQ(mid[0], (tagDVT2D{6, 0}));

    CMxSubArc arc;
    static_cast<tagMxARC&>(arc) = {{0, 0}, {2, 0}, {0, 2}, 2, 1};
    ASSERT_EQ(arc.GetMidPoint(mid), 1);
    EXPECT_NEAR(mid[0].x, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(mid[0].y, std::sqrt(2.0), 1e-12);
    arc.end = arc.start;
    // With null the call just returns the count, so a caller can ask for it before providing room.
    EXPECT_EQ(arc.GetMidPoint(nullptr), 4);
    arc.end = {0, 2};
    EXPECT_EQ(arc.SetEndPoint(7, {-2, 0}), 1);
    EXPECT_EQ(arc.end, (tagDVT2D{-2, 0}));

    // Mirroring about a line keeps y about its point and turns the arc.
    arc.MirrorAboutLine({0, 1}, 0.7, 0.3);
    // Each y becomes 2 · 1 − y while x stays, so the centre goes from 0 to 2. The flag flips
    // because a reflection reverses the sense of turning.
    EXPECT_EQ(arc.centre, (tagDVT2D{0, 2}));
    EXPECT_EQ(arc.start, (tagDVT2D{2, 2}));
    EXPECT_EQ(arc.direction, 0);
    // The pieces' own rotation mappings.
    CMxSubLine r;
    r.start = {1, 0};
    r.Rotate({0, 0}, 0.0, 1.0); // x' = dx·c − dy·s, y' = dx·s + dy·c
    EXPECT_EQ(r.start, (tagDVT2D{0, 1}));
    CMxSubCirc c;
    c.centre = {1, 0};
    c.Rotate({0, 0}, 0.0, 1.0); // x' = dx·s − dy·c, y' = dx·c + dy·s
    // With dx = 1, dy = 0, c = 0 and s = 1 the circle's mapping returns the point itself, where
    // the line's turned it by 90°. The two must not be merged.
    EXPECT_EQ(c.centre, (tagDVT2D{1, 0}));
}

TEST(SubElements, PickingDistances)
{
    CMxSubLine line;
    line.end = {10, 0};
    CMxSubCirc circle;
    circle.radius = 5;
    CMxSubArc upper;
    static_cast<tagMxARC&>(upper) = {{0, 0}, {5, 0}, {-5, 0}, 5, 1};
    CMxSubArc lower, whole; // flag 0 from angle 0 through −π/2 to π; start = end
    static_cast<tagMxARC&>(lower) = {{0, 0}, {5, 0}, {-5, 0}, 5, 0};
    static_cast<tagMxARC&>(whole) = {{0, 0}, {0, 5}, {0, 5}, 5, 0};
    std::unique_ptr<CKMxSubTerm> arrow(CreateSubTerm(1, {0, 0}, {-10, 0}, 3)),
        dot(CreateSubTerm(4, {0, 0}, {-10, 0}, 3));
    CKMxSubPoly zigzag;
    zigzag.points = {{0, 0}, {4, 4}, {8, 0}};
    struct Case {
        const CMxSubEnt* piece;
        tagDVT2D p;
        int measured;
        // Squared distance. It can be filled in even when the return value is 0, as for the circle
        // at 6.5: 1.5² = 2.25.
        double dist2;
    } cases[] = {
        {&line, {5, 1}, 1, 1.0},
        {&line, {5, 2.5}, 0, -1.0}, // beyond the box widened by the 2 mm pick tolerance
        {&circle, {5.5, 0}, 1, 0.25},
        {&circle, {6.5, 0}, 0, 2.25}, // measured, but more than 1 mm off
        {&circle, {7.5, 0}, 0, -1.0}, // outside the 2 mm margin: not measured
        {&upper, {0, 5.5}, 1, 0.25},
        {&upper, {5.5, -1}, 1, 1.25}, // off the sweep, near the start
        {&upper, {0, -5}, 0, -1.0},
        {dot.get(), {2, 0}, 1, 4.0}, // the pick tolerance squared
        {&zigzag, {4, 4.5}, 1, 0.25},
        {&zigzag, {4, 6}, 0, 4.0},
    };
    for (const auto& c : cases) {
        // Reset for each case: no squared distance is negative, so an expected −1 means that none
        // was delivered.
        double d2 = -1.0;
        EXPECT_EQ(c.piece->DistanceTo(c.p, kDefaultPickTolerance, d2), c.measured)
            << c.piece->GetType() << " " << c.p.x << "," << c.p.y;
        EXPECT_NEAR(d2, c.dist2, 1e-9) << c.piece->GetType() << " " << c.p.x << "," << c.p.y;
    }
    double d2 = -1;
    // At x = −1.5 the wing is 1.5 · tan 10° = 0.26 high, so the point is about 0.23 away and the
    // square about 0.05. At y = 3.5 the gap exceeds 3, beyond the tolerance of 2.
    EXPECT_EQ(arrow->DistanceTo({-1.5, 0.5}, kDefaultPickTolerance, d2), 1);
    EXPECT_LT(d2, 0.1);
    EXPECT_EQ(arrow->DistanceTo({-1.5, 3.5}, kDefaultPickTolerance, d2), 0);
}
