// Object snapping against points worked out by hand: end points, vertices,
// centres, quadrant and axis points, midpoints, crossings and the feet of
// perpendiculars, for every kind of entity, with the aperture's edges, the
// layer and guide rules and the order of preference between the kinds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/earc.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "operations/snap.h"
#include "tests/support/entity_makers.h"
#include "tests/support/expect_point.h"

namespace {

using namespace snap_kind;

const double kR2 = std::sqrt(0.5);

// The tables own their entities: the shared test makers' entities, cloned.
std::unique_ptr<CKRsVt> Line(tagDVT2D a, tagDVT2D b, int32_t layer = 0)
{
    const auto l = MakeLine(a, b);
    l->layer = layer;
    return l->Clone();
}

std::unique_ptr<CKRsVt> Guide(tagDVT2D a, tagDVT2D b)
{
    return MakeCline(a, b)->Clone();
}

std::unique_ptr<CKRsVt> Circle(tagDVT2D c, double r)
{
    return MakeCircle(c, r)->Clone();
}

// Direction 0: counter-clockwise on the sheet from start to end.
std::unique_ptr<CKRsVt> Arc(tagDVT2D c, double r, tagDVT2D s, tagDVT2D e, int32_t direction)
{
    return MakeArc(c, r, s, e, direction)->Clone();
}

std::unique_ptr<CKRsVt> Oval(tagDVT2D c, double a, double b)
{
    return MakeOval(c, a, b, 0)->Clone();
}

std::unique_ptr<CKRsVt> Earc(tagDVT2D c, double a, double b, tagDVT2D s, tagDVT2D e,
                             int32_t direction)
{
    return MakeEarc(c, a, b, 0, s, e, direction)->Clone();
}

std::unique_ptr<CKRsVt> Poly(std::vector<tagDVT2D> v, bool closed)
{
    return MakePolyline(std::move(v), closed)->Clone();
}

// The spline through collinear points is their line.
std::unique_ptr<CKRsVt> Spline(std::vector<tagDVT2D> v)
{
    auto s = std::make_unique<CKRVNurbs>();
    const auto path = MakePolyline(std::move(v), false);
    if (s->SetFromPolyLine(*path) <= 0)
        ADD_FAILURE() << "spline not built";
    return s;
}

// A linear dimension whose first defining point is given; its other key
// points stay at the origin.
std::unique_ptr<CKRsVt> Dimension(tagDVT2D def1)
{
    auto d = std::make_unique<CKRVDiml>();
    d->m_ptDef1 = def1;
    return d;
}

class Snap : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedArea_ = Options().PointMode.area;
        Options().PointMode.area = 1;
        layers.fill(1);
    }
    void TearDown() override { Options().PointMode.area = savedArea_; }

    void Add(std::unique_ptr<CKRsVt> e) { ASSERT_GT(group.AppendEntity(std::move(e), 0), 0); }

    int Full(uint32_t mask, tagDVT2D p, tagDVT2D& snapped, const CKRsVt* inProgress = nullptr,
             double tolerance = 2.0)
    {
        return SnapPoint(group, mask, p, snapped, layers.data(), guides, inProgress, tolerance);
    }
    int OnElement(uint32_t mask, tagDVT2D p, tagDVT2D& snapped)
    {
        return SnapPointOnElement(group, mask, p, snapped, layers.data(), guides, 2.0);
    }

    CKRsVtGrp group;
    std::array<uint8_t, kSnapLayerTableSize> layers{};
    int guides = 1;

private:
    int32_t savedArea_ = 1;
};

struct KindCase {
    std::string what;
    std::unique_ptr<CKRsVt> (*make)();
    uint32_t mask;
    tagDVT2D p;
    int kind;
    tagDVT2D want;
};

// Each entity alone, pick tolerance 2 mm and search area "中".
TEST_F(Snap, EveryKindGivesItsHandComputedPoints)
{
    const auto line = [] { return Line({0, 0}, {40, 0}); };
    // A quarter from (10, 0) up the sheet to (0, −10); with direction 1
    // the other three quarters.
    const auto arc = [] { return Arc({0, 0}, 10, {10, 0}, {0, -10}, 0); };
    const auto arcBack = [] { return Arc({0, 0}, 10, {10, 0}, {0, -10}, 1); };
    const auto circle = [] { return Circle({50, 50}, 10); };
    const auto poly = []() -> std::unique_ptr<CKRsVt> {
        return Poly({{0, 0}, {10, 0}, {10, 10}}, false);
    };
    const auto oval = [] { return Oval({0, 0}, 20, 10); };
    const auto earc = [] { return Earc({0, 0}, 20, 10, {20, 0}, {0, -10}, 0); };
    const auto spline = [] { return Spline({{0, 0}, {10, 0}, {20, 0}, {30, 0}}); };
    const auto guide = [] { return Guide({0, 0}, {10, 10}); };
    const auto dim = [] { return Dimension({30, 30}); };
    // On the ray at 45° up the sheet the ellipse x²/400 + y²/100 = 1 lies
    // at x = √80.
    const double s80 = std::sqrt(80.0);
    // (8, −5) projected onto the circle of radius 10.
    const double k = 10 / std::sqrt(89.0);

    const KindCase cases[] = {
        {"line start", line, kEnd, {1, 1}, 2, {0, 0}},
        {"line end", line, kEnd, {39, -1.5}, 2, {40, 0}},
        {"line midpoint near it", line, kMidpoint, {19, 1}, 0x20, {20, 0}},
        {"line midpoint from far along", line, kMidpoint, {5, 1}, 0x20, {20, 0}},
        {"line foot", line, kOnElement, {10, 1.5}, 0x10, {10, 0}},
        {"line has no vertex", line, kVertex, {1, 1}, 0, {1, 1}},
        {"line free point", line, 0x21 & ~kMidpoint, {1, 1}, 1, {1, 1}},
        {"arc centre", arc, kEnd, {0.5, 0.5}, 2, {0, 0}},
        {"arc start", arc, kEnd, {9.5, 0.5}, 2, {10, 0}},
        {"arc end", arc, kEnd, {-0.5, -9}, 2, {0, -10}},
        {"arc midpoint", arc, kMidpoint, {7, -6.5}, 0x20, {10 * kR2, -10 * kR2}},
        {"long arc midpoint", arcBack, kMidpoint, {-7, 6.5}, 0x20, {-10 * kR2, 10 * kR2}},
        {"arc foot", arc, kOnElement, {8, -5}, 0x10, {8 * k, -5 * k}},
        {"circle centre", circle, kEnd, {50.5, 50.5}, 2, {50, 50}},
        {"circle quadrant as end point", circle, kEnd, {60.5, 50}, 2, {60, 50}},
        {"circle quadrant below", circle, kMidpoint, {50.5, 59}, 0x20, {50, 60}},
        {"circle quadrant left", circle, kMidpoint, {41, 50.2}, 0x20, {40, 50}},
        {"circle quadrant above", circle, kMidpoint, {49.5, 41}, 0x20, {50, 40}},
        {"circle quadrant under the cursor", circle, kMidpoint, {60, 50}, 0x20, {60, 50}},
        {"circle foot", circle, kOnElement, {50, 41.5}, 0x10, {50, 40}},
        {"polyline first vertex", poly, kEnd, {0.5, 0.5}, 2, {0, 0}},
        {"polyline last vertex", poly, kEnd, {10.5, 9.5}, 2, {10, 10}},
        {"polyline inner vertex", poly, kVertex, {9.5, 0.5}, 8, {10, 0}},
        {"polyline inner vertex is no end point", poly, kEnd, {9.5, 0.5}, 0, {9.5, 0.5}},
        {"polyline vertex wins the tie", poly, kEnd | kVertex, {0.5, 0.5}, 8, {0, 0}},
        {"polyline foot", poly, kOnElement, {5, 1}, 0x10, {5, 0}},
        {"polyline has no midpoint", poly, kMidpoint, {5, 1}, 0, {5, 1}},
        {"ellipse axis end", oval, kEnd, {19.5, 0.5}, 2, {20, 0}},
        {"ellipse minor axis end", oval, kEnd, {0.5, -9.5}, 2, {0, -10}},
        {"ellipse centre", oval, kEnd, {0.5, 0.5}, 2, {0, 0}},
        {"ellipse foot", oval, kOnElement, {0, 11}, 0x10, {0, 10}},
        {"ellipse has no midpoint", oval, kMidpoint, {0, 11}, 0, {0, 11}},
        {"elliptic arc end", earc, kEnd, {0.5, -9.5}, 2, {0, -10}},
        {"elliptic arc centre", earc, kEnd, {0.3, 0.3}, 2, {0, 0}},
        {"elliptic arc foot", earc, kOnElement, {9.5, -9.5}, 0x10, {s80, -s80}},
        {"elliptic arc has no midpoint", earc, kMidpoint, {9.5, -9.5}, 0, {9.5, -9.5}},
        {"spline first point", spline, kEnd, {0.5, 0.5}, 2, {0, 0}},
        {"spline last point", spline, kEnd, {29.5, -0.5}, 2, {30, 0}},
        {"spline vertex", spline, kVertex, {10.5, 0.5}, 8, {10, 0}},
        {"spline foot", spline, kOnElement, {15, 1}, 0x10, {15, 0}},
        {"spline has no midpoint", spline, kMidpoint, {15, 1}, 0, {15, 1}},
        {"guide gives no end point", guide, kEnd | kVertex, {0.5, 0.5}, 0, {0.5, 0.5}},
        {"guide gives no midpoint", guide, kMidpoint, {5, 5.5}, 0, {5, 5.5}},
        {"guide foot", guide, kOnElement, {5, 6}, 0x10, {5.5, 5.5}},
        {"dimension point", dim, kEnd, {30.5, 30.5}, 2, {30, 30}},
        {"dimension gives no foot", dim, kOnElement, {30.5, 30.5}, 0, {30.5, 30.5}},
        {"dimension gives no midpoint", dim, kMidpoint, {30.5, 30.5}, 0, {30.5, 30.5}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        group.Clear();
        Add(c.make());
        tagDVT2D snapped{-1, -1};
        EXPECT_EQ(Full(c.mask, c.p, snapped), c.kind);
        ExpectNear(snapped, c.want, 1e-6);
    }
}

struct PairCase {
    std::string what;
    std::unique_ptr<CKRsVt> (*first)();
    std::unique_ptr<CKRsVt> (*second)();
    tagDVT2D p;
    tagDVT2D want;
};

// Crossings of two entities near the point, mask "intersection" only.
TEST_F(Snap, CrossingsOfEveryPairOfKinds)
{
    const PairCase cases[] = {
        {"line and line",
         [] {
             return Line({-10, 0}, {10, 0});
         },
         [] {
             return Line({0, -10}, {0, 10});
         },
         {0.5, 0.7},
         {0, 0}},
        {"line and circle",
         [] {
             return Line({-20, 0}, {20, 0});
         },
         [] {
             return Circle({0, 0}, 10);
         },
         {10.5, 0.5},
         {10, 0}},
        {"circle and circle",
         [] {
             return Circle({0, 0}, 5);
         },
         [] {
             return Circle({6, 0}, 5);
         },
         {3.3, 3.6},
         {3, 4}},
        {"arc and line",
         [] {
             return Arc({0, 0}, 10, {10, 0}, {0, -10}, 0);
         },
         [] {
             return Line({0, 0}, {20, -20});
         },
         {7.5, -7.5},
         {10 * kR2, -10 * kR2}},
        {"polyline and line",
         []() -> std::unique_ptr<CKRsVt> {
             return Poly({{0, 0}, {10, 0}, {10, 10}}, false);
         },
         [] {
             return Line({5, -5}, {5, 5});
         },
         {5.5, 0.5},
         {5, 0}},
        {"closing segment of a closed polyline",
         []() -> std::unique_ptr<CKRsVt> {
             return Poly({{0, 0}, {10, 0}, {10, 10}}, true);
         },
         [] {
             return Line({0, 10}, {10, 0});
         },
         {5.3, 5.1},
         {5, 5}},
        {"two polylines",
         []() -> std::unique_ptr<CKRsVt> {
             return Poly({{0, 0}, {10, 0}, {10, 10}}, false);
         },
         []() -> std::unique_ptr<CKRsVt> {
             return Poly({{8, -5}, {8, 5}, {20, 5}}, false);
         },
         {8.5, 0.5},
         {8, 0}},
        {"polyline and circle",
         []() -> std::unique_ptr<CKRsVt> {
             return Poly({{-20, 0}, {20, 0}}, false);
         },
         [] {
             return Circle({0, 0}, 10);
         },
         {-10.5, 0.5},
         {-10, 0}},
        {"ellipse and line",
         [] {
             return Oval({0, 0}, 20, 10);
         },
         [] {
             return Line({0, -20}, {0, 20});
         },
         {0.5, 10.5},
         {0, 10}},
        {"elliptic arc and line",
         [] {
             return Earc({0, 0}, 20, 10, {20, 0}, {0, -10}, 0);
         },
         [] {
             return Line({0, -20}, {0, 20});
         },
         {0.5, -10.5},
         {0, -10}},
        {"spline and line",
         [] {
             return Spline({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
         },
         [] {
             return Line({15, -10}, {15, 10});
         },
         {15.5, 0.5},
         {15, 0}},
        {"guide and line",
         [] {
             return Guide({-10, -10}, {10, 10});
         },
         [] {
             return Line({-10, 0}, {10, 0});
         },
         {0.5, 0.3},
         {0, 0}},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        group.Clear();
        Add(c.first());
        Add(c.second());
        tagDVT2D snapped;
        EXPECT_EQ(Full(kIntersection, c.p, snapped), 4);
        ExpectNear(snapped, c.want, 1e-6);
        EXPECT_EQ(OnElement(kIntersection, c.p, snapped), 4);
        ExpectNear(snapped, c.want, 1e-6);
    }
}

// A spline and a line that both pass within the aperture but cross far
// from the point: no intersection is snapped to.
TEST_F(Snap, SplineCrossingsOutsideTheApertureAreNotTaken)
{
    Add(Spline({{0, 0}, {25, 0}, {50, 0}, {75, 0}, {100, 0}}));
    Add(Line({0, 1}, {100, -1})); // crosses the spline at (50, 0)
    tagDVT2D snapped;
    EXPECT_EQ(Full(kIntersection | kFree, {2, 0.5}, snapped), 1);
    ExpectNear(snapped, {2, 0.5});
    EXPECT_EQ(OnElement(kIntersection, {2, 0.5}, snapped), 0);
    // Near the crossing itself it is found.
    EXPECT_EQ(Full(kIntersection | kFree, {50.5, 0.5}, snapped), 4);
    ExpectNear(snapped, {50, 0}, 1e-6);
}

TEST_F(Snap, MasksWithoutASearch)
{
    Add(Line({0, 0}, {10, 0}));
    tagDVT2D snapped;
    EXPECT_EQ(Full(1, {0.5, 0}, snapped), 1);
    ExpectNear(snapped, {0.5, 0});
    EXPECT_EQ(Full(0, {0.5, 0}, snapped), 0);
    ExpectNear(snapped, {0.5, 0});
    // Nothing near: without the free-point bit the point is refused.
    EXPECT_EQ(Full(0x2E, {50, 50}, snapped), 0);
    EXPECT_EQ(Full(0x2F, {50, 50}, snapped), 1);
    ExpectNear(snapped, {50, 50});
    // No layer table: nothing.
    EXPECT_EQ(SnapPoint(group, 0x3F, {0.5, 0}, snapped, nullptr, 1, nullptr, 2.0), 0);
    ExpectNear(snapped, {0.5, 0});
    EXPECT_EQ(SnapPointOnElement(group, 0x10, {5, 0.5}, snapped, nullptr, 1, 2.0), 0);
}

// Pick tolerance 1 mm: end points within 1 × the search-area factor, and
// midpoints (whose search applies the factor once more) within its square.
TEST_F(Snap, ApertureEdgesForEachSearchArea)
{
    struct Case {
        int32_t area;
        uint32_t mask;
        double d;
        int kind;
    };
    const Case cases[] = {
        {0, kEnd, 2.0, 2},        {0, kEnd, 2.001, 0},      {1, kEnd, 1.0, 2},
        {1, kEnd, 1.001, 0},      {2, kEnd, 0.5, 2},        {2, kEnd, 0.501, 0},
        {0, kMidpoint, 4.0, 32},  {0, kMidpoint, 4.001, 0}, {1, kMidpoint, 1.0, 32},
        {1, kMidpoint, 1.001, 0}, {2, kMidpoint, 0.25, 32}, {2, kMidpoint, 0.251, 0},
    };
    // The end point (−10, 0) lies d from (−10 − d, 0); the line's midpoint
    // (0, 0) d from (0, d), the line itself d away.
    Add(Line({-10, 0}, {10, 0}));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "area " << c.area << " mask " << c.mask << " d " << c.d);
        Options().PointMode.area = c.area;
        const tagDVT2D p = c.mask == kEnd ? tagDVT2D{-10 - c.d, 0} : tagDVT2D{0, c.d};
        tagDVT2D snapped;
        EXPECT_EQ(Full(c.mask, p, snapped, nullptr, 1.0), c.kind);
        ExpectNear(snapped, c.kind == 0 ? p : c.mask == kEnd ? tagDVT2D{-10, 0} : tagDVT2D{0, 0});
    }
}

TEST_F(Snap, HiddenLayersAndGuides)
{
    Add(Line({-10, 0}, {10, 0}, 3));
    Add(Line({0, -10}, {0, 10}, 3));
    Add(Guide({-10, 5}, {10, 5}));
    tagDVT2D snapped;
    // Shown: the crossing of the two lines and the end of one.
    EXPECT_EQ(Full(0x3E, {0.3, 0.4}, snapped), 4);
    EXPECT_EQ(Full(kEnd, {9.5, 0.5}, snapped), 2);
    layers[3] = 0;
    const tagDVT2D near[] = {{0.3, 0.4}, {9.5, 0.5}, {5, 0.5}, {0.2, 9.5}};
    for (tagDVT2D p : near) {
        EXPECT_EQ(Full(0x3E, p, snapped), 0) << p.x << ", " << p.y;
        ExpectNear(snapped, p);
        EXPECT_EQ(OnElement(0x10, p, snapped), 0);
    }
    // The guide meets a shown line only while guides are shown; its own
    // ends and middle never count.
    layers[3] = 1;
    EXPECT_EQ(Full(kIntersection, {0.3, 5.4}, snapped), 4);
    ExpectNear(snapped, {0, 5});
    EXPECT_EQ(Full(kOnElement, {-5, 5.5}, snapped), 0x10);
    ExpectNear(snapped, {-5, 5});
    EXPECT_EQ(Full(kEnd | kVertex, {-9.7, 5.2}, snapped), 0);
    EXPECT_EQ(Full(kMidpoint, {0.5, 5.9}, snapped), 0x20);
    ExpectNear(snapped, {0, 0}); // of the vertical line, not of the guide
    // Nearest the guide, beside a parallel line: the line's midpoint.
    Add(Line({3, 6}, {13, 6}));
    EXPECT_EQ(Full(kIntersection | kMidpoint, {5, 5.3}, snapped), 0x20);
    ExpectNear(snapped, {8, 6});
    guides = 0;
    EXPECT_EQ(Full(kIntersection, {0.3, 5.4}, snapped), 0);
    EXPECT_EQ(Full(kOnElement, {-5, 5.5}, snapped), 0);
    EXPECT_EQ(OnElement(kOnElement, {-5, 5.5}, snapped), 0);
}

TEST_F(Snap, OrderOfPreference)
{
    tagDVT2D snapped;
    // Two ends equally near in two entities: the later entity's.
    Add(Line({0, 0}, {-10, 0}));
    Add(Line({2, 0}, {12, 0}));
    EXPECT_EQ(Full(kEnd, {1, 0}, snapped), 2);
    ExpectNear(snapped, {2, 0});

    // A crossing at (0, 0) and an end point equally near: the end point;
    // the end point farther: the crossing.
    for (double endY : {1.0, 1.5}) {
        group.Clear();
        Add(Line({-10, 0}, {10, 0}));
        Add(Line({0, -10}, {0, 10}));
        Add(Line({1, endY}, {1, 10}));
        EXPECT_EQ(Full(kEnd | kIntersection, {1, 0}, snapped), endY == 1.0 ? 2 : 4);
        ExpectNear(snapped, endY == 1.0 ? tagDVT2D{1, 1} : tagDVT2D{0, 0});
    }

    // An end point 1 mm away and a line 0.5 mm away whose midpoint is
    // 0.5 mm away: the midpoint; with that midpoint 2.06 mm away the end.
    for (double from : {-5.0, -3.0}) {
        group.Clear();
        Add(Line({0, -1}, {0, -20}));
        Add(Line({from, 0.5}, {from + 10, 0.5}));
        const int kind = Full(kEnd | kMidpoint, {0, 0}, snapped);
        if (from == -5.0) {
            EXPECT_EQ(kind, 0x20);
            ExpectNear(snapped, {0, 0.5});
        } else {
            EXPECT_EQ(kind, 2);
            ExpectNear(snapped, {0, -1});
        }
    }

    // The point on the element comes only after everything else, the
    // free point last.
    group.Clear();
    Add(Line({0, 0}, {40, 0}));
    EXPECT_EQ(Full(kEnd | kOnElement | kFree, {1, 1}, snapped), 2);
    EXPECT_EQ(Full(kEnd | kOnElement | kFree, {10, 1}, snapped), 0x10);
    ExpectNear(snapped, {10, 0});
    EXPECT_EQ(Full(kEnd | kOnElement | kFree, {10, 3}, snapped), 1);
}

// Near the extension of a line or outside an elliptic arc the full snap
// gives the foot on the carrier, the reduced snap holds it on the element.
TEST_F(Snap, ThePointOnTheElementIsHeldOnlyByTheReducedSnap)
{
    tagDVT2D snapped;
    Add(Line({0, 0}, {10, 0}));
    EXPECT_EQ(Full(kOnElement, {11, 1}, snapped), 0x10);
    ExpectNear(snapped, {11, 0});
    EXPECT_EQ(OnElement(kOnElement, {11, 1}, snapped), 0x10);
    ExpectNear(snapped, {10, 0});
    EXPECT_EQ(OnElement(kOnElement, {-1, -1}, snapped), 0x10);
    ExpectNear(snapped, {0, 0});
    EXPECT_EQ(OnElement(kFree, {4, -1}, snapped), 0x10) << "the free point asks for the foot";
    ExpectNear(snapped, {4, 0});
    EXPECT_EQ(OnElement(kEnd | kMidpoint, {4, -1}, snapped), 0);

    // (20.5, 0.8) lies below the start of the quarter from (20, 0) up to
    // (0, −10); its ray meets the ellipse at s·(20.5, 0.8).
    group.Clear();
    Add(Earc({0, 0}, 20, 10, {20, 0}, {0, -10}, 0));
    const double s = 1 / std::sqrt(20.5 * 20.5 / 400 + 0.8 * 0.8 / 100);
    EXPECT_EQ(Full(kOnElement, {20.5, 0.8}, snapped), 0x10);
    ExpectNear(snapped, {20.5 * s, 0.8 * s});
    EXPECT_EQ(OnElement(kOnElement, {20.5, 0.8}, snapped), 0x10);
    ExpectNear(snapped, {20, 0});
    EXPECT_EQ(OnElement(kOnElement, {9.5, -9.5}, snapped), 0x10);
    ExpectNear(snapped, {std::sqrt(80.0), -std::sqrt(80.0)}, 1e-9);
}

// The entity the operation is building takes part in crossings and end
// points, not being in the group.
TEST_F(Snap, TheEntityInProgress)
{
    Add(Line({-10, 0}, {10, 0}));
    const auto building = Line({3, -10}, {3, 10});
    tagDVT2D snapped;
    EXPECT_EQ(Full(kIntersection, {3.5, 0.5}, snapped, building.get()), 4);
    ExpectNear(snapped, {3, 0});
    EXPECT_EQ(Full(kEnd | kIntersection, {3.5, 9.5}, snapped, building.get()), 2);
    ExpectNear(snapped, {3, 10});
    EXPECT_EQ(Full(kIntersection, {3.5, 0.5}, snapped), 0);
    // It has no midpoint to give, even when it is the nearest.
    const auto beside = Line({-10, 1}, {10, 1});
    EXPECT_EQ(Full(kIntersection | kMidpoint, {5, 0.8}, snapped, beside.get()), 0x20);
    ExpectNear(snapped, {0, 0});
}

} // namespace
