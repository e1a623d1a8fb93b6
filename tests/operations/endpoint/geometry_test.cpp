// The folder's geometry against hand-computed points (sheet y down).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/endpoint/endpoint_geometry.h"

namespace {

#define EXPECT_NEAR_POINT(p, x_, y_)                                                               \
    do {                                                                                           \
        EXPECT_NEAR((p).x, (x_), 1e-9);                                                            \
        EXPECT_NEAR((p).y, (y_), 1e-9);                                                            \
    } while (0)

class EndpointGeometryTest : public ::testing::Test {
protected:
    EndpointGeometryTest() { ResetOptionValues(); } // a 45° angle step
    ~EndpointGeometryTest() override { ResetOptionValues(); }
};

CKRVLine Line(tagDVT2D a, tagDVT2D b)
{
    CKRVLine l;
    l.start = a;
    l.end = b;
    return l;
}

CKRVPolyLine Poly(std::vector<tagDVT2D> v, bool open)
{
    CKRVPolyLine p;
    p.vertices = std::move(v);
    p.open = open ? 1 : 0;
    return p;
}

TEST_F(EndpointGeometryTest, NearestPointOnEachKind)
{
    const CKRVLine line = Line({0, 0}, {10, 0});
    CKRVArc arc; // the upper quarter on the screen: 0° to 90° about (0, 0)
    arc.centre = {0, 0};
    arc.radius = 5;
    arc.start = {5, 0};
    arc.end = {0, -5};
    CKRVCircle circle;
    circle.centre = {20, 20};
    circle.radius = 2;
    const CKRVPolyLine square = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
    const CKRVPolyLine open = Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    CKRVCline guide;
    guide.first = {0, 0};
    guide.second = {0, 10};
    CKRVText text;

    struct Case {
        const char* name;
        const CKRsVt* entity;
        tagDVT2D p, expected;
    };
    const Case cases[] = {
        {"line: the foot", &line, {4, 3}, {4, 0}},
        {"line: beyond its end", &line, {13, 4}, {10, 0}},
        // Below the arc, far outside its sweep: still on its circle.
        {"arc: the full circle", &arc, {0, 10}, {0, 5}},
        {"arc: a slanted ray", &arc, {-3, 4}, {-3, 4}},
        {"arc: the centre itself", &arc, {0, 0}, {5, 0}},
        {"circle", &circle, {20, 30}, {20, 22}},
        // Nearer the closing side (0,10)-(0,0) than the others.
        {"closed polyline: the closing side", &square, {-1, 6}, {0, 6}},
        {"open polyline: no closing side", &open, {-1, 6}, {0, 10}},
        {"construction line: its two points", &guide, {3, 14}, {0, 10}},
        {"text: the point itself", &text, {7, 8}, {7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tagDVT2D got = NearestPointOnEntity(*c.entity, c.p);
        EXPECT_NEAR_POINT(got, c.expected.x, c.expected.y);
    }
}

TEST_F(EndpointGeometryTest, NearestVertexKeepsTheFirstOfEquals)
{
    const std::vector<tagDVT2D> v = {{0, 0}, {10, 0}, {10, 0}, {20, 0}};
    EXPECT_EQ(NearestVertexIndex(v, {9, 1}), 1);
    EXPECT_EQ(NearestVertexIndex(v, {5, 0}), 0); // as near (0,0) as (10,0)
    EXPECT_EQ(NearestVertexIndex(v, {30, 0}), 3);
    EXPECT_EQ(NearestVertexIndex({}, {0, 0}), -1);
}

TEST_F(EndpointGeometryTest, CommonEndTakesTheCandidateNearestTheCursor)
{
    struct Case {
        const char* name;
        tagDVT2D s, end;
    };
    // Lines from (0, 0) and (30, 0). The cursor (10, 9) stepped about
    // (0, 0) lies at 45°, √181 away: (√90.5, √90.5); about (30, 0) it would
    // be far off. The cursor (22, 7) stepped about (30, 0) lies at 135°,
    // √113 away: (30 − √56.5, √56.5); about (0, 0) it falls onto the axis.
    const Case cases[] = {
        {"the first line's candidate", {10, 9}, {std::sqrt(90.5), std::sqrt(90.5)}},
        {"the second line's candidate", {22, 7}, {30 - std::sqrt(56.5), std::sqrt(56.5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CKRVLine> lines = {Line({0, 0}, {1, 1}), Line({30, 0}, {1, 1})};
        SnapCommonEndToAngleStep(lines, c.s);
        for (const CKRVLine& l : lines)
            EXPECT_NEAR_POINT(l.end, c.end.x, c.end.y);
        EXPECT_NEAR_POINT(lines[0].start, 0, 0);
        EXPECT_NEAR_POINT(lines[1].start, 30, 0);
    }
}

TEST_F(EndpointGeometryTest, RightAngleCornerOnTheSideOfTheCursor)
{
    // Kept ends (10, 10) and (50, 40): A = (10, 40), B = (50, 10).
    struct Case {
        tagDVT2D p, corner;
    };
    const Case cases[] = {
        {{12, 38}, {10, 40}}, {{48, 12}, {50, 10}}, {{30, 25}, {10, 40}}, // as near both: A
    };
    for (const Case& c : cases) {
        CKRVLine a = Line({10, 10}, {0, 0}), b = Line({50, 40}, {0, 0});
        const tagDVT2D corner = RightAngleCornerOfLines(a, b, c.p);
        EXPECT_NEAR_POINT(corner, c.corner.x, c.corner.y);
        EXPECT_NEAR_POINT(a.end, c.corner.x, c.corner.y);
        EXPECT_NEAR_POINT(b.end, c.corner.x, c.corner.y);
        EXPECT_NEAR_POINT(a.start, 10, 10);
        EXPECT_NEAR_POINT(b.start, 50, 40);
    }

    // Vertex 1 between (0, 0) and (40, 30): A = (0, 30), B = (40, 0); the
    // first vertex of the closed polyline has the last one before it.
    const CKRVPolyLine p = Poly({{0, 0}, {20, 5}, {40, 30}, {-10, 20}}, false);
    EXPECT_NEAR_POINT(RightAngleCornerOfVertex(p, 1, {5, 25}), 0, 30);
    EXPECT_NEAR_POINT(RightAngleCornerOfVertex(p, 1, {35, 5}), 40, 0);
    // Vertex 0: prev (−10, 20), next (20, 5): A = (−10, 5), B = (20, 20).
    EXPECT_NEAR_POINT(RightAngleCornerOfVertex(p, 0, {-8, 4}), -10, 5);
    EXPECT_NEAR_POINT(RightAngleCornerOfVertex(p, 0, {19, 19}), 20, 20);
    // The last vertex has the first one after it: prev (40, 30), next
    // (0, 0): A = (40, 0), B = (0, 30).
    EXPECT_NEAR_POINT(RightAngleCornerOfVertex(p, 3, {1, 29}), 0, 30);
}

TEST_F(EndpointGeometryTest, LinesOfTheThreeModesMeetAnEntity)
{
    const CKRVLine boundary = Line({100, 0}, {100, 50}); // x = 100
    const CKRVPolyLine steps = Poly({{0, 10}, {10, 10}, {10, 20}}, false);
    struct Case {
        const char* name;
        tagDVT2D a, b;
        const CKRsVt* entity;
        int mode;
        std::vector<tagDVT2D> points;
    };
    const Case cases[] = {
        {"the line's own direction", {0, 0}, {10, 5}, &boundary, 0, {{100, 50}}},
        {"horizontal through a", {0, 7}, {10, 20}, &boundary, 1, {{100, 7}}},
        {"horizontal with a vertical a→b", {3, 7}, {3, 20}, &boundary, 1, {{100, 7}}},
        {"vertical through a: parallel", {3, 7}, {10, 20}, &boundary, 2, {}},
        // Every segment line of the closed polyline, the closing one last.
        {"polyline segment lines", {0, 15}, {1, 15}, &steps, 1, {{10, 15}, {5, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<tagDVT2D> out;
        EXPECT_EQ(IntersectLineWithEntity(c.a, c.b, *c.entity, c.mode, out),
                  static_cast<int>(c.points.size()));
        ASSERT_EQ(out.size(), c.points.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR_POINT(out[i], c.points[i].x, c.points[i].y);
    }
}

} // namespace
