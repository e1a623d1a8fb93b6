// DXF entity conversion against values worked out by hand: the sheet map,
// the line-type names, the layer rules, and each geometric kind with its
// edge cases (bulges, closed polylines, three-corner solids, whole and
// partial ellipses, splines from fit points or as the file defines them).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/earc.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "platform/text.h"
#include "tests/operations/dxfin/fake_dxf_tables.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = 1e-9;

#define EXPECT_POINT(p, ex, ey)                                                                    \
    do {                                                                                           \
        EXPECT_NEAR((p).x, (ex), kEps);                                                            \
        EXPECT_NEAR((p).y, (ey), kEps);                                                            \
    } while (0)

tagDXFLINE Line(double x1, double y1, double x2, double y2)
{
    tagDXFLINE line;
    line.start = {x1, y1, 0};
    line.end = {x2, y2, 0};
    return line;
}

tagDXFPOLYLINE Polyline(std::vector<tagDVT2D> points, std::vector<double> bulges, int32_t flags = 0)
{
    tagDXFPOLYLINE record;
    record.flags = flags;
    for (size_t i = 0; i < points.size(); ++i) {
        tagDXFVERTEX v;
        v.position = {points[i].x, points[i].y, 0};
        v.bulge = i < bulges.size() ? bulges[i] : 0;
        record.vertices.push_back(v);
    }
    return record;
}

TEST(DxfSheetMap, PointsTurnedScaledAndFlipped)
{
    struct Case {
        double rotation, scale, bx, by, x, y, ex, ey;
    };
    const double h = std::sqrt(3.0) / 2;
    const Case cases[] = {
        {0, 1, 0, 0, 3, 4, 3, -4},   {0, 2, 1, 1, 3, 4, 4, -6},
        {90, 1, 0, 0, 1, 0, 0, -1},  {-90, 1, 0, 0, 1, 0, 0, 1},
        {180, 1, 0, 0, 1, 2, -1, 2}, {30, 0.5, 1, 2, 3, 2, 0.5 * 2 * h, -0.5},
    };
    for (const Case& c : cases) {
        DxfSheetMap map{c.rotation, c.scale, {c.bx, c.by}};
        EXPECT_POINT(map.Point(tagDXFPOINT3{c.x, c.y, 7}), c.ex, c.ey);
    }
}

// Rotation 90, scale 2: a line from the base point to 10 units along x
// runs from the placing point to 20 mm above it (y down on the sheet).
TEST(DxfEntityConvert, LineFromTheBaseTurnedAndScaled)
{
    FakeDxfTables tables;
    DxfConversion conversion = MakeConversion(tables);
    conversion.map = {90, 2, {5, 5}};
    auto line = ConvertDxfLine(Line(5, 5, 15, 5), conversion);
    ASSERT_TRUE(line);
    line->Move(40, 60);
    EXPECT_POINT(line->start, 40, 60);
    EXPECT_POINT(line->end, 40, 40);
    EXPECT_EQ(line->width, 0);
    EXPECT_EQ(line->widthClass, 0);
}

TEST(DxfEntityConvert, LineTypesByTheTableEntrysName)
{
    FakeDxfTables tables;
    for (const char16_t* name :
         {u"PHANTOM", u"DIVIDEX2", u"BORDER", u"CENTER2", u"DASHDOTX2", u"DOT", u"DASHED2",
          u"HIDDEN", u"HIDDENX2", u"CONTINUOUS", u"ZIGZAG", u"center"}) {
        tagDXFLTYPE entry;
        entry.name = name;
        tables.lineTypes.push_back(entry);
    }
    const struct {
        const char16_t* name;
        int32_t expected;
    } cases[] = {
        {u"PHANTOM", 4},
        {u"DIVIDEX2", 4},
        {u"BORDER", 3},
        {u"CENTER2", 3},
        {u"DASHDOTX2", 3},
        {u"DOT", 2},
        {u"DASHED2", 2},
        {u"HIDDEN", 1},
        {u"HIDDENX2", 1},
        {u"CONTINUOUS", 0},
        {u"ZIGZAG", 0},
        {u"center", 0},
        // Not in the table: the default line type.
        {u"BYLAYER", 3},
        {u"BYBLOCK", 3},
        {u"DASHDOT", 3},
        {u"DOT2", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(DxfLineTypeToIndex(tables, c.name, 3), c.expected);
        DxfConversion conversion = MakeConversion(tables);
        tagDXFLINE record = Line(0, 0, 1, 1);
        record.lineType = c.name;
        auto line = ConvertDxfLine(record, conversion);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->lineType, c.expected);
    }
}

TEST(DxfEntityConvert, LayerRules)
{
    FakeDxfTables tables;
    tables.AddLayer(u"0");
    tables.AddLayer(u"WALLS");
    tables.AddLayer(u"DOORS");
    tables.AddLayer(u"OFF", -7);
    tables.AddLayer(u"FROZEN", 7, 65);
    tables.AddLayer(u"LOCKED", 7, 68);
    // As the reader records them: off by flag 2 with the colour's sign
    // dropped, frozen by flag 1.
    tables.AddLayer(u"READ OFF", 7, 2);
    tables.AddLayer(u"READ FROZEN", 7, 1);
    struct Case {
        const char* name;
        std::u16string layer;
        int assignment, skipHidden;
        bool namesFail;
        bool kept;
        int32_t layerIndex; // when kept; the pen is 100 + it
    };
    const Case cases[] = {
        {"missing layer, skip hidden", u"NOWHERE", 1, 1, false, true, 5},
        {"missing layer, by file layer", u"NOWHERE", 0, 1, false, true, 5},
        {"off layer skipped", u"OFF", 1, 1, false, false, 0},
        {"frozen layer skipped", u"FROZEN", 0, 1, false, false, 0},
        {"off layer kept", u"OFF", 1, 0, false, true, 5},
        {"off layer as read skipped", u"READ OFF", 1, 1, false, false, 0},
        {"frozen layer as read skipped", u"READ FROZEN", 0, 1, false, false, 0},
        {"off layer as read kept", u"READ OFF", 0, 0, false, true, 6},
        {"locked layer is shown", u"LOCKED", 0, 1, false, true, 5},
        {"assignment keeps the active layer", u"DOORS", 1, 1, false, true, 5},
        {"third file layer to document layer 2", u"DOORS", 0, 1, false, true, 2},
        {"first file layer to document layer 0", u"0", 0, 0, false, true, 0},
        {"unreadable names drop it", u"DOORS", 0, 1, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDxfTables file = tables;
        file.namesFail = c.namesFail;
        DxfConversion conversion = MakeConversion(file);
        conversion.target.layerAssignment = c.assignment;
        conversion.target.skipHidden = c.skipHidden;
        tagDXFCIRCLE record;
        record.layer = c.layer;
        record.radius = 1;
        auto circle = ConvertDxfCircle(record, conversion);
        ASSERT_EQ(circle != nullptr, c.kept);
        if (!circle)
            continue;
        EXPECT_EQ(circle->layer, c.layerIndex);
        EXPECT_EQ(circle->pen, 100 + c.layerIndex);
        EXPECT_EQ(conversion.target.chosenLayer, 1);
    }
}

// A file layer named as one of the document's own layers goes back to that
// layer (names compare without regard to case); any other goes by its
// position. The DXF output writes "0" and "1" before the document's layers.
TEST(DxfEntityConvert, LayersNamedAsTheDocumentsOwnGoBackToThem)
{
    FakeDxfTables tables;
    for (const char16_t* name : {u"0", u"1", u"LAYER1", u"LAYER2", u"walls", u"layer4", u"X"})
        tables.AddLayer(name);
    const struct {
        std::u16string layer;
        int32_t expected;
    } cases[] = {{u"LAYER1", 0}, {u"LAYER2", 1}, {u"walls", 7}, {u"layer4", 3},
                 {u"X", 6},      {u"0", 0},      {u"1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.layer));
        DxfConversion conversion = MakeConversion(tables);
        conversion.target.layerAssignment = 0;
        conversion.target.documentLayerNames = {u"LAYER1", u"LAYER2", u"", u"LAYER4",
                                                u"",       u"",       u"", u"WALLS"};
        tagDXFLINE record = Line(0, 0, 1, 0);
        record.layer = c.layer;
        auto line = ConvertDxfLine(record, conversion);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->layer, c.expected);
        EXPECT_EQ(line->pen, 100 + c.expected);
    }
}

// The document has 255 layers: file layers from position 255 on have no
// document layer and keep the active one, which becomes the chosen layer.
TEST(DxfEntityConvert, FileLayersBeyondTheDocumentsKeepTheActiveLayer)
{
    FakeDxfTables tables;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "L" + std::to_string(i);
        tables.AddLayer(std::u16string(name.begin(), name.end()));
    }
    const struct {
        std::u16string layer;
        int32_t expected;
        int32_t chosen;
    } cases[] = {{u"L254", 254, 1}, {u"L255", 5, 6}, {u"L299", 5, 6}};
    for (const auto& c : cases) {
        DxfConversion conversion = MakeConversion(tables);
        conversion.target.layerAssignment = 0;
        tagDXFLINE record = Line(0, 0, 1, 0);
        record.layer = c.layer;
        auto line = ConvertDxfLine(record, conversion);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->layer, c.expected);
        EXPECT_EQ(line->pen, 100 + c.expected);
        EXPECT_EQ(conversion.target.chosenLayer, c.chosen);
    }
}

TEST(DxfEntityConvert, CircleAndArc)
{
    FakeDxfTables tables;
    DxfConversion conversion = MakeConversion(tables);
    conversion.map = {0, 2, {1, 1}};
    tagDXFCIRCLE circle;
    circle.centre = {3, 4, 0};
    circle.radius = 5;
    auto c = ConvertDxfCircle(circle, conversion);
    ASSERT_TRUE(c);
    EXPECT_POINT(c->centre, 4, -6);
    EXPECT_DOUBLE_EQ(c->radius, 10);

    const struct {
        double rotation, start, end;
        tagDVT2D s, e;
    } arcs[] = {
        {0, 0, 90, {10, 0}, {0, -10}},
        {90, 0, 90, {0, -10}, {-10, 0}},
        {0, 180, 270, {-10, 0}, {0, 10}},
        {30, 330, 60, {10, 0}, {0, -10}},
    };
    for (const auto& a : arcs) {
        conversion.map = {a.rotation, 1, {0, 0}};
        tagDXFARC record;
        record.radius = 10;
        record.startAngle = a.start;
        record.endAngle = a.end;
        auto arc = ConvertDxfArc(record, conversion);
        ASSERT_TRUE(arc);
        EXPECT_POINT(arc->centre, 0, 0);
        EXPECT_DOUBLE_EQ(arc->radius, 10);
        EXPECT_POINT(arc->start, a.s.x, a.s.y);
        EXPECT_POINT(arc->end, a.e.x, a.e.y);
        EXPECT_EQ(arc->direction, 0);
    }
}

// Bulge arcs against circles worked out by hand: the true centre from the
// sagitta, the 10° steps from the first vertex, the count strictly inside.
TEST(DxfEntityConvert, BulgesSubdivideAtTenDegrees)
{
    struct Case {
        const char* name;
        double bulge;
        size_t inner;  // vertices between the two ends
        double cx, cy; // the arc's centre, file coordinates
        double radius;
        double firstAngle; // of the first vertex about the centre, degrees
        double step;       // degrees, signed
    };
    // P (0, 0), Q (2, 0): half chord 1, radius (1 + b²) / (2b), sagitta b.
    const double b01 = 0.1, r01 = (1 + b01 * b01) / (2 * b01);
    const double b270 = std::tan(270.0 / 4 * kPi / 180); // three quarters of a circle
    const Case cases[] = {
        {"half circle counter-clockwise", 1, 17, 1, 0, 1, 180, 10},
        {"half circle clockwise", -1, 17, 1, 0, 1, 180, -10},
        {"shallow arc", b01, 2, 1, r01 - b01, r01, std::atan2(-(r01 - b01), -1.0) * 180 / kPi, 10},
        // Beyond a half circle the centre lies on the other side.
        {"three quarters", b270, 26, 1, -1, std::sqrt(2.0), 135, 10},
    };
    FakeDxfTables tables;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfConversion conversion = MakeConversion(tables);
        auto polyline = ConvertDxfPolyline(Polyline({{0, 0}, {2, 0}}, {c.bulge}), conversion);
        ASSERT_TRUE(polyline);
        const std::vector<tagDVT2D>& v = polyline->vertices;
        ASSERT_EQ(v.size(), c.inner + 2);
        EXPECT_POINT(v.front(), 0, 0);
        EXPECT_POINT(v.back(), 2, 0);
        for (size_t k = 1; k <= c.inner; ++k) {
            const double a = (c.firstAngle + c.step * double(k)) * kPi / 180;
            EXPECT_NEAR(v[k].x, c.cx + c.radius * std::cos(a), 1e-9) << k;
            EXPECT_NEAR(v[k].y, -(c.cy + c.radius * std::sin(a)), 1e-9) << k;
        }
    }
}

TEST(DxfEntityConvert, PolylineFlagsHeightAndShortRecords)
{
    FakeDxfTables tables;
    DxfConversion conversion = MakeConversion(tables);
    conversion.map = {0, 2, {0, 0}};
    // Closed: no closing vertex, open flag 0; the last vertex's bulge bows
    // the closing side, a half circle of 17 inner vertices back to the first.
    tagDXFPOLYLINE closed = Polyline({{0, 0}, {1, 0}, {1, 1}}, {0, 0, 1}, 1);
    closed.reference.z = 5;
    auto p = ConvertDxfPolyline(closed, conversion);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->vertices.size(), 20u);
    EXPECT_POINT(p->vertices[2], 2, -2);
    // Halfway round, counter-clockwise about (0.5, 0.5) from (1, 1): the
    // file point (0, 1), doubled.
    EXPECT_POINT(p->vertices[11], 0, -2);
    EXPECT_EQ(p->open, 0);
    EXPECT_EQ(p->heightValue, 5); // not scaled
    EXPECT_EQ(p->heightFlag, 1);
    EXPECT_EQ(p->width, 0);

    auto open = ConvertDxfPolyline(Polyline({{0, 0}, {1, 0}}, {}), conversion);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->open, 1);
    EXPECT_EQ(open->heightFlag, 0);

    EXPECT_FALSE(ConvertDxfPolyline(Polyline({{0, 0}}, {}), conversion));
    EXPECT_FALSE(ConvertDxfPolyline(Polyline({}, {}), conversion));
}

TEST(DxfEntityConvert, WholeEllipsesAndEllipticArcs)
{
    FakeDxfTables tables;
    const double twoPi = 6.283185307179586;
    struct Case {
        const char* name;
        double rotation, mx, my, start, end;
        int32_t type;
        double rot;
        tagDVT2D s, e; // elliptic arcs only
    };
    // Semi-axes 10 and 5; a point at 45° from the major axis lies at
    // 1 / sqrt(cos²/100 + sin²/25) = 1 / sqrt(0.025) from the centre.
    const double d45 = 1 / std::sqrt(0.025) / std::sqrt(2.0);
    const Case cases[] = {
        {"along x", 0, 10, 0, 0, twoPi, kTypeOval, twoPi, {}, {}},
        {"along y", 0, 0, 10, 0, twoPi, kTypeOval, 1.5 * kPi, {}, {}},
        {"turned onto y", 90, 10, 0, 0, twoPi, kTypeOval, 1.5 * kPi, {}, {}},
        {"quarter", 0, 10, 0, 0, kPi / 2, kTypeEarc, twoPi, {10, 0}, {0, -5}},
        {"quarter about y", 0, 0, 10, 0, kPi / 2, kTypeEarc, 1.5 * kPi, {0, -10}, {-5, 0}},
        {"eighth", 0, 10, 0, 0, kPi / 4, kTypeEarc, twoPi, {10, 0}, {d45, -d45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfConversion conversion = MakeConversion(tables);
        conversion.map = {c.rotation, 1, {0, 0}};
        tagDXFELLIPSE record;
        record.majorAxis = {c.mx, c.my, 0};
        record.ratio = 0.5;
        record.startParameter = c.start;
        record.endParameter = c.end;
        auto entity = ConvertDxfEllipse(record, conversion);
        ASSERT_TRUE(entity);
        ASSERT_EQ(entity->GetType(), c.type);
        if (c.type == kTypeOval) {
            auto& oval = static_cast<CKRVOval&>(*entity);
            EXPECT_DOUBLE_EQ(oval.a, 10);
            EXPECT_DOUBLE_EQ(oval.b, 5);
            EXPECT_NEAR(oval.rot, c.rot, kEps);
        } else {
            auto& earc = static_cast<CKRVEarc&>(*entity);
            EXPECT_DOUBLE_EQ(earc.a, 10);
            EXPECT_DOUBLE_EQ(earc.b, 5);
            EXPECT_NEAR(earc.rot, c.rot, kEps);
            EXPECT_POINT(earc.start, c.s.x, c.s.y);
            EXPECT_POINT(earc.end, c.e.x, c.e.y);
        }
    }
    // No axis, no ratio: nothing to draw.
    DxfConversion conversion = MakeConversion(tables);
    tagDXFELLIPSE flat;
    flat.majorAxis = {10, 0, 0};
    EXPECT_FALSE(ConvertDxfEllipse(flat, conversion));
    flat.ratio = 0.5;
    flat.majorAxis = {};
    EXPECT_FALSE(ConvertDxfEllipse(flat, conversion));
}

TEST(DxfEntityConvert, SolidsWithThreeOrFourCorners)
{
    FakeDxfTables tables;
    DxfConversion conversion = MakeConversion(tables);
    tagDXFSOLID solid;
    solid.corners = {tagDXFPOINT3{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 10, 0}};
    auto fill = ConvertDxfSolid(solid, conversion);
    ASSERT_TRUE(fill);
    ASSERT_EQ(fill->boundaries.size(), 1u);
    const std::vector<tagDVT2D>& three = fill->boundaries[0]->vertices;
    ASSERT_EQ(three.size(), 3u);
    EXPECT_POINT(three[2], 0, -10);
    EXPECT_EQ(fill->boundaries[0]->patternType, 0);

    solid.corners[3] = {10, 10, 0};
    fill = ConvertDxfSolid(solid, conversion);
    ASSERT_TRUE(fill);
    const std::vector<tagDVT2D>& four = fill->boundaries[0]->vertices;
    ASSERT_EQ(four.size(), 4u);
    EXPECT_POINT(four[1], 10, 0);
    EXPECT_POINT(four[2], 0, -10); // record order, not around the outline
    EXPECT_POINT(four[3], 10, -10);
}

TEST(DxfEntityConvert, SplinesThroughTheirFitPoints)
{
    FakeDxfTables tables;
    auto spline = [](std::vector<tagDVT2D> fit, std::vector<tagDVT2D> control) {
        tagDXFSPLINE record;
        for (tagDVT2D p : fit)
            record.fitPoints.push_back({p.x, p.y, 0});
        for (tagDVT2D p : control)
            record.controlPoints.push_back({p.x, p.y, 0});
        return record;
    };
    struct Case {
        const char* name;
        tagDXFSPLINE record;
        bool made;
        bool closed;
        std::vector<tagDVT2D> through; // on the sheet
    };
    const Case cases[] = {
        {"two equal fit points", spline({{1, 1}, {1, 1}}, {}), false, false, {}},
        {"one fit point", spline({{1, 1}}, {}), false, false, {}},
        {"two fit points", spline({{0, 0}, {4, 2}}, {}), true, false, {{0, 0}, {4, -2}}},
        {"closed by its last point",
         spline({{0, 0}, {4, 0}, {4, 4}, {0, 0}}, {}),
         true,
         true,
         {{0, 0}, {4, 0}, {4, -4}}},
        {"closed needs three", spline({{0, 0}, {4, 0}, {0, 0}}, {}), false, false, {}},
        {"fit points first",
         spline({{0, 0}, {1, 1}}, {{9, 9}, {8, 8}, {7, 7}, {6, 6}}),
         true,
         false,
         {{0, 0}, {1, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfConversion conversion = MakeConversion(tables);
        tagDXFSPLINE record = c.record;
        record.lineType = u"BYLAYER";
        auto curve = ConvertDxfSpline(record, conversion);
        ASSERT_EQ(curve != nullptr, c.made);
        if (!curve)
            continue;
        EXPECT_EQ(curve->IsClosed() != 0, c.closed);
        ASSERT_EQ(static_cast<size_t>(curve->fitCount), c.through.size());
        for (size_t i = 0; i < c.through.size(); ++i)
            EXPECT_POINT(curve->fitPoints[i], c.through[i].x, c.through[i].y);
        EXPECT_EQ(curve->lineType, 3);
        EXPECT_EQ(curve->layer, 5);
        EXPECT_EQ(curve->pen, 105);
    }
}

// A spline with control points is the file's own curve: its degree, knots
// and weights, not a new cubic. Points at parameters worked out by hand
// (de Boor on the given knots), on the sheet with y flipped.
TEST(DxfEntityConvert, SplinesKeepTheFilesCurve)
{
    FakeDxfTables tables;
    const double h = std::sqrt(0.5);
    struct Case {
        const char* name;
        int32_t degree;
        std::vector<double> knots, weights;
        std::vector<tagDVT2D> control;
        double t;
        tagDVT2D at; // file coordinates
    };
    const Case cases[] = {
        {"quadratic of one span", 2, {0, 0, 0, 1, 1, 1}, {}, {{0, 0}, {1, 2}, {2, 0}}, 0.5, {1, 1}},
        {"linear", 1, {0, 0, 0.5, 1, 1}, {}, {{0, 0}, {4, 0}, {4, 4}}, 0.75, {4, 2}},
        {"cubic of four points",
         3,
         {0, 0, 0, 0, 1, 1, 1, 1},
         {},
         {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
         0.5,
         {0.5, 0.75}},
        {"rational quarter circle",
         2,
         {0, 0, 0, 1, 1, 1},
         {1, h, 1},
         {{1, 0}, {1, 1}, {0, 1}},
         0.5,
         {h, h}},
        // No knots: clamped and uniform for the degree the points allow.
        {"control points without knots", 0, {}, {}, {{0, 0}, {2, 2}}, 0.25, {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DxfConversion conversion = MakeConversion(tables);
        tagDXFSPLINE record;
        record.degree = c.degree;
        record.knots = c.knots;
        record.weights = c.weights;
        for (tagDVT2D p : c.control)
            record.controlPoints.push_back({p.x, p.y, 0});
        auto curve = ConvertDxfSpline(record, conversion);
        ASSERT_TRUE(curve);
        ASSERT_EQ(curve->controlPoints.size(), c.control.size());
        tagDVT2D point;
        EvaluatePoint(*curve, c.t, FindKnotSpan(*curve, c.t), point);
        EXPECT_NEAR(point.x, c.at.x, 1e-9);
        EXPECT_NEAR(point.y, -c.at.y, 1e-9);
        EXPECT_EQ(curve->IsClosed() != 0, false);
    }
    // Knots that do not match the control points and no fit points: nothing
    // that can be drawn.
    DxfConversion conversion = MakeConversion(tables);
    tagDXFSPLINE broken;
    broken.degree = 3;
    broken.knots = {0, 0, 1, 1};
    broken.controlPoints = {tagDXFPOINT3{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    EXPECT_FALSE(ConvertDxfSpline(broken, conversion));
}

// Files write 2π with the digits they keep: 6.28318530718 is LibreCAD's.
// Within a rounding of a whole turn, from any start, the ellipse is whole.
TEST(DxfEntityConvert, WholeEllipseWithinARoundingOfTwoPi)
{
    FakeDxfTables tables;
    const struct {
        double start, end;
        int32_t type;
    } cases[] = {
        {0, 6.28318530718, kTypeOval},         {0, 6.283185, kTypeOval},
        {1.5, 1.5 + 6.28318530718, kTypeOval}, {0, 6.28, kTypeEarc},
        {0.001, 6.283185307179586, kTypeEarc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        DxfConversion conversion = MakeConversion(tables);
        tagDXFELLIPSE record;
        record.majorAxis = {10, 0, 0};
        record.ratio = 0.5;
        record.startParameter = c.start;
        record.endParameter = c.end;
        auto entity = ConvertDxfEllipse(record, conversion);
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->GetType(), c.type);
    }
}

// BYLAYER is the layer's line type, which every reader draws; BYBLOCK and
// names the table lacks keep the settings' default.
TEST(DxfEntityConvert, ByLayerTakesTheLayersLineType)
{
    FakeDxfTables tables;
    for (const char16_t* name : {u"CENTER", u"HIDDEN", u"CONTINUOUS"})
        tables.lineTypes.push_back(tagDXFLTYPE{.name = name});
    tables.AddLayer(u"AXES");
    tables.layers.back().lineType = u"CENTER";
    tables.AddLayer(u"PLAIN");
    tables.layers.back().lineType = u"CONTINUOUS";
    const struct {
        const char16_t* lineType;
        const char16_t* layer;
        int32_t expected;
    } cases[] = {
        {u"BYLAYER", u"AXES", 3}, {u"ByLayer", u"AXES", 3}, {u"BYLAYER", u"PLAIN", 0},
        {u"HIDDEN", u"AXES", 1},  {u"BYLAYER", u"NONE", 7}, {u"BYBLOCK", u"AXES", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        tagDXFLINE record = Line(0, 0, 1, 0);
        record.lineType = c.lineType;
        record.layer = c.layer;
        EXPECT_EQ(DxfEntityLineType(tables, record, 7), c.expected);
    }
}

} // namespace
