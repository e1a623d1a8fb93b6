// The object panel's curve pages (arc, elliptic arc, polyline, spline)
// through the scripted host, over a site worked out by hand: half scale
// (a displayed unit is 2 mm) and y up from a page 100 mm high, so an angle
// as seen turns against the sheet's y. Expected points are hand-computed
// from the circle and ellipse equations, not from the pages' formulas.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/prop_page_poly.h"
#include "dialogs/model/prop_sheet.h"
#include "entities/arc.h"
#include "entities/earc.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "tests/dialogs/model/prop_sheet_bench.h"

namespace {

constexpr double kRoot3 = 1.7320508075688772;

std::unique_ptr<CKRVArc> Arc(tagDVT2D c, double r, tagDVT2D s, tagDVT2D e)
{
    auto arc = std::make_unique<CKRVArc>();
    arc->centre = c;
    arc->radius = r;
    arc->start = s;
    arc->end = e;
    return arc;
}

// Centre (50, 50), semi-axes 20 and 10, turned 30 degrees as seen; it
// starts on the major axis and ends on the minor one, a quarter on.
std::unique_ptr<CKRVEarc> TurnedEarc()
{
    auto arc = std::make_unique<CKRVEarc>();
    arc->centre = {50, 50};
    arc->a = 20;
    arc->b = 10;
    arc->rot = -std::numbers::pi / 6;
    arc->start = {50 + 10 * kRoot3, 40}; // 20 along (cos 30, −sin 30)
    arc->end = {45, 50 - 5 * kRoot3};    // 10 along (−sin 30, −cos 30)
    return arc;
}

std::unique_ptr<CKRVPolyLine> Poly(std::vector<tagDVT2D> points)
{
    auto polyline = std::make_unique<CKRVPolyLine>();
    polyline->vertices = std::move(points);
    return polyline;
}

std::unique_ptr<CKRVNurbs> Spline(const std::vector<tagDVT2D>& points)
{
    CKRVPolyLine path;
    path.vertices = points;
    auto spline = std::make_unique<CKRVNurbs>();
    EXPECT_GT(spline->SetFromPolyLine(path), 0);
    return spline;
}

void ExpectPoint(tagDVT2D got, tagDVT2D want)
{
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
}

class PropCurvePagesTest : public PropSheetBench {};

} // namespace

// Arcs and elliptic arcs get their pages unless grouped; the point-list
// pages come only for a single entity.
TEST_F(PropCurvePagesTest, TheCurveKindsChooseThePages)
{
    struct Case {
        const char* name;
        std::vector<int> kinds; // 2 arc, 20 grouped arc, 8 elliptic arc, 6 polyline, 10 spline
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"an arc", {2}, {"arc", "attr"}},
        {"two arcs", {2, 2}, {"arc", "attr"}},
        {"an arc in a group", {20}, {"attr"}},
        {"a group head arc first", {20, 2}, {"attr"}},
        {"elliptic arcs", {8, 8}, {"earc", "attr"}},
        {"an arc and an elliptic arc", {2, 8}, {"attr"}},
        {"one polyline", {6}, {"poly", "attr"}},
        {"two polylines", {6, 6}, {"attr"}},
        {"one spline", {10}, {"nurb", "attr"}},
        {"two splines", {10, 10}, {"attr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        for (int kind : c.kinds) {
            switch (kind) {
            case 2: Add(Arc({40, 60}, 10, {50, 60}, {40, 50})); break;
            case 20: Add(Arc({40, 60}, 10, {50, 60}, {40, 50})).status |= kStatusGroupHead; break;
            case 8: Add(TurnedEarc()); break;
            case 6: Add(Poly({{10, 20}, {30, 40}})); break;
            case 10: Add(Spline({{0, 0}, {10, 5}, {20, -5}, {30, 0}})); break;
            }
        }
        auto sheet = Sheet();
        sheet->BuildPages();
        EXPECT_EQ(Prefixes(*sheet), c.pages);
    }
}

// Centre and radius at half scale; the angles of the end points as seen,
// counterclockwise with y up, in [0, 360), to 3 decimals.
TEST_F(PropCurvePagesTest, AnArcShowsItsAnglesAsSeen)
{
    const double r = 10, d = r / std::numbers::sqrt2;
    struct Case {
        const char* name;
        tagDVT2D start, end; // about the centre (40, 60), radius 10
        const char16_t* shownStart;
        const char16_t* shownEnd;
    };
    const Case cases[] = {
        {"right to up", {50, 60}, {40, 50}, u"0", u"90"},
        {"left to down", {30, 60}, {40, 70}, u"180", u"270"},
        {"diagonals", {40 + d, 60 - d}, {40 - d, 60 + d}, u"45", u"225"},
        // atan2 of 1/3 is 18.43494882 degrees.
        {"slopes",
         {40 + 3 * r / std::sqrt(10.0), 60 - r / std::sqrt(10.0)},
         {40 + 3 * r / std::sqrt(10.0), 60 + r / std::sqrt(10.0)},
         u"18.435",
         u"341.565"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Add(Arc({40, 60}, r, c.start, c.end));
        EXPECT_EQ(Run({{}, kIdCancel}), kIdCancel);
        EXPECT_EQ(Loaded("arc.centreX"), FieldValue(u"20"));
        EXPECT_EQ(Loaded("arc.centreY"), FieldValue(u"20"));
        EXPECT_EQ(Loaded("arc.radius"), FieldValue(u"5"));
        EXPECT_EQ(Loaded("arc.start"), FieldValue(c.shownStart));
        EXPECT_EQ(Loaded("arc.end"), FieldValue(c.shownEnd));
    }
}

// What is written to two arcs of different angles: each keeps its own
// angles where the page's do not apply, its end points on their rays.
TEST_F(PropCurvePagesTest, ArcsKeepTheirOwnAnglesUnlessOneIsTyped)
{
    struct Case {
        const char* name;
        ScriptedDialogHost::Answer::Fields typed;
        tagDVT2D aCentre, aStart, aEnd; // arc A: (40, 60) r 10, 0 to 90 degrees
        tagDVT2D bCentre, bStart, bEnd; // arc B: (20, 20) r 4, 180 to 270 degrees
    };
    const Case cases[] = {
        {"radius 8 shown, 16 mm",
         {{"arc.radius", 8.0}},
         {40, 60},
         {56, 60},
         {40, 44},
         {20, 20},
         {4, 20},
         {20, 36}},
        {"centre X 30 shown, 60 mm",
         {{"arc.centreX", 30.0}},
         {60, 60},
         {70, 60},
         {60, 50},
         {60, 20},
         {56, 20},
         {60, 24}},
        {"start -90 is 270",
         {{"arc.start", -90.0}},
         {40, 60},
         {40, 70},
         {40, 50},
         {20, 20},
         {20, 24},
         {20, 24}},
        {"start 0 and end 360 meet",
         {{"arc.start", 0.0}, {"arc.end", 360.0}},
         {40, 60},
         {50, 60},
         {50, 60},
         {20, 20},
         {24, 20},
         {24, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        CKRVArc& a = Add(Arc({40, 60}, 10, {50, 60}, {40, 50}));
        CKRVArc& b = Add(Arc({20, 20}, 4, {16, 20}, {20, 24}));
        const double radiusB = b.radius;
        EXPECT_EQ(Run({c.typed}), kIdOk);
        ExpectPoint(a.centre, c.aCentre);
        ExpectPoint(a.start, c.aStart);
        ExpectPoint(a.end, c.aEnd);
        ExpectPoint(b.centre, c.bCentre);
        ExpectPoint(b.start, c.bStart);
        ExpectPoint(b.end, c.bEnd);
        if (c.typed.front().first != "arc.radius")
            EXPECT_EQ(b.radius, radiusB);
        EXPECT_EQ(site.begun, 1);
        EXPECT_EQ(site.ends, std::vector<bool>{true});
    }
}

// The typed -90 is kept as the point at 270: opened again, the page says so.
TEST_F(PropCurvePagesTest, ATypedNegativeAngleShowsAsItsTurn)
{
    Add(Arc({40, 60}, 10, {50, 60}, {40, 50}));
    EXPECT_EQ(Run({{{"arc.start", -90.0}}}), kIdOk);
    EXPECT_EQ(Run({{}, kIdCancel}), kIdCancel);
    EXPECT_EQ(Loaded("arc.start", 1), FieldValue(u"270"));
    EXPECT_EQ(Loaded("arc.end", 1), FieldValue(u"90"));
}

// Angles beyond a turn, radii and axes of no length and texts that are no
// number are refused with the range message and the field shows its value
// again: what OK then writes is the arc as it was.
TEST_F(PropCurvePagesTest, OutOfRangeValuesAreRefused)
{
    struct Case {
        const char* field;
        const char16_t* typed;
    };
    const Case cases[] = {
        {"arc.start", u"360.5"}, {"arc.end", u"-400"},  {"arc.radius", u"0"},
        {"arc.end", u"east"},    {"earc.major", u"-2"}, {"earc.rotation", u"721"},
        {"earc.start", u"?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Restart();
        const size_t said = messages.messages().size();
        const bool elliptic = std::string(c.field).starts_with("earc");
        CKRVArc* arc = nullptr;
        CKRVEarc* earc = nullptr;
        if (elliptic)
            earc = &Add(TurnedEarc());
        else
            arc = &Add(Arc({40, 60}, 10, {50, 60}, {40, 50}));
        (void)Run({{{c.field, c.typed}}});
        ASSERT_GT(messages.messages().size(), said);
        EXPECT_NE(messages.messages().back().text.find(u"数値の入力範囲は"), std::u16string::npos);
        if (arc) {
            EXPECT_EQ(arc->radius, 10.0);
            ExpectPoint(arc->start, {50, 60});
            ExpectPoint(arc->end, {40, 50});
        } else {
            const auto as = TurnedEarc();
            EXPECT_EQ(earc->a, 20.0);
            EXPECT_NEAR(earc->rot, as->rot, 1e-12);
            ExpectPoint(earc->start, as->start);
            ExpectPoint(earc->end, as->end);
        }
    }
}

// The elliptic arc shows its rotation as seen (30), and its angles as seen:
// the major axis lies at 30, the minor one a quarter on at 120.
TEST_F(PropCurvePagesTest, AnEllipticArcShowsItsAnglesAsSeen)
{
    Add(TurnedEarc());
    EXPECT_EQ(Run({{}, kIdCancel}), kIdCancel);
    EXPECT_EQ(Loaded("earc.centreX"), FieldValue(u"25"));
    EXPECT_EQ(Loaded("earc.centreY"), FieldValue(u"25"));
    EXPECT_EQ(Loaded("earc.major"), FieldValue(u"10"));
    EXPECT_EQ(Loaded("earc.minor"), FieldValue(u"5"));
    EXPECT_EQ(Loaded("earc.rotation"), FieldValue(u"30"));
    EXPECT_EQ(Loaded("earc.start"), FieldValue(u"30"));
    EXPECT_EQ(Loaded("earc.end"), FieldValue(u"120"));
}

// New end points of the elliptic arc above, from the ellipse itself: a
// point at polar angle φ from the major axis lies ab / √((b cos φ)² +
// (a sin φ)²) from the centre.
TEST_F(PropCurvePagesTest, EllipticArcEndsFollowTheEllipse)
{
    // Seen from the centre at 90 degrees: φ = 60, distance 200 / √325.
    const double up = 200 / std::sqrt(325.0);
    struct Case {
        const char* name;
        ScriptedDialogHost::Answer::Fields typed;
        tagDVT2D start, end;
        double rot;
    };
    const Case cases[] = {
        // Turned on to 60: the major axis at 60 as seen, the minor at 150.
        {"rotation 60",
         {{"earc.rotation", 60.0}},
         {60, 50 - 10 * kRoot3},
         {50 - 5 * kRoot3, 45},
         -std::numbers::pi / 3},
        // Moved 10 shown (20 mm) right: the ends move with it.
        {"centre X 35",
         {{"earc.centreX", 35.0}},
         {70 + 10 * kRoot3, 40},
         {65, 50 - 5 * kRoot3},
         -std::numbers::pi / 6},
        {"start 90 as seen",
         {{"earc.start", 90.0}},
         {50, 50 - up},
         {45, 50 - 5 * kRoot3},
         -std::numbers::pi / 6},
        // Twice the minor axis: the minor end goes out, the major stays.
        {"minor 10",
         {{"earc.minor", 10.0}},
         {50 + 10 * kRoot3, 40},
         {40, 50 - 10 * kRoot3},
         -std::numbers::pi / 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        CKRVEarc& arc = Add(TurnedEarc());
        EXPECT_EQ(Run({c.typed}), kIdOk);
        ExpectPoint(arc.start, c.start);
        ExpectPoint(arc.end, c.end);
        EXPECT_NEAR(arc.rot, c.rot, 1e-12);
        EXPECT_EQ(site.ends, std::vector<bool>{true});
    }
}

// Several elliptic arcs with only the centre typed: each keeps its own
// angles about its own axes.
TEST_F(PropCurvePagesTest, EllipticArcsKeepTheirOwnAngles)
{
    CKRVEarc& turned = Add(TurnedEarc());
    auto level = std::make_unique<CKRVEarc>();
    level->centre = {20, 80};
    level->a = 8;
    level->b = 4;
    level->start = {20, 76}; // up as seen: on the minor axis
    level->end = {12, 80};   // left: the major axis's far end
    CKRVEarc& flat = Add(std::move(level));
    EXPECT_EQ(Run({{{"earc.centreY", 30.0}}}), kIdOk); // 40 mm from the top
    ExpectPoint(turned.start, {50 + 10 * kRoot3, 30});
    ExpectPoint(turned.end, {45, 40 - 5 * kRoot3});
    ExpectPoint(flat.start, {20, 36});
    ExpectPoint(flat.end, {12, 40});
}

// OK after looking at every curve page changes nothing and opens no record.
TEST_F(PropCurvePagesTest, OkWithoutAChangeOpensNoRecord)
{
    for (int kind : {2, 8, 6, 10}) {
        SCOPED_TRACE(kind);
        Restart();
        CKRsVt* entity = nullptr;
        switch (kind) {
        case 2: entity = &Add(Arc({40, 60}, 10, {50, 60}, {40, 50})); break;
        case 8: entity = &Add(TurnedEarc()); break;
        case 6: entity = &Add(Poly({{10, 20}, {30, 40}})); break;
        case 10: entity = &Add(Spline({{0, 0}, {10, 5}, {20, -5}, {30, 0}})); break;
        }
        DBox before;
        ASSERT_TRUE(entity->GetBoundingBox(before));
        EXPECT_EQ(Run({{}}), kIdOk);
        EXPECT_EQ(site.begun, 0);
        EXPECT_TRUE(site.ends.empty());
        DBox after;
        ASSERT_TRUE(entity->GetBoundingBox(after));
        EXPECT_EQ(after.minX, before.minX);
        EXPECT_EQ(after.maxY, before.maxY);
    }
}

// The point list: numbered rows of displayed coordinates, the count, and
// the open or closed state.
TEST_F(PropCurvePagesTest, ThePointListShowsTheDisplayedPoints)
{
    auto made = Poly({{10, 20}, {30, 40}, {50.5, 60}});
    made->open = 0;
    Add(std::move(made));
    auto sheet = Sheet();
    sheet->BuildPages();
    const auto& page = dynamic_cast<const CDlgPropVertices&>(*sheet->Page("poly"));
    ASSERT_EQ(page.list.rows.size(), 3u);
    const std::array<std::u16string, 3> rows[] = {
        {u"1", u"5", u"40"}, {u"2", u"15", u"30"}, {u"3", u"25.25", u"20"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(page.list.rows[i].cells, rows[i]);
        EXPECT_FALSE(page.list.rows[i].checked);
    }
    EXPECT_EQ(Run({{}, kIdCancel}), kIdCancel);
    EXPECT_EQ(Loaded("poly.count"), FieldValue(u"3"));
    EXPECT_EQ(Loaded("poly.closed"), FieldValue(1.0));
    EXPECT_EQ(Loaded("poly.point3.x"), FieldValue(u"25.25"));
}

// Only the rows typed into are written, exactly; the others keep their
// stored values unrounded. Switching to closed writes no point.
TEST_F(PropCurvePagesTest, OnlyTypedRowsAndTheChosenStateAreWritten)
{
    const std::vector<tagDVT2D> stored = {
        {10.123456789, 20.987654321}, {30.000001, 40.3333333333}, {50.5, 60.1}};
    struct Case {
        const char* name;
        ScriptedDialogHost::Answer::Fields typed;
        std::vector<tagDVT2D> points;
        int32_t open;
    };
    const Case cases[] = {
        {"x of point 3", {{"poly.point3.x", u"40"}}, {stored[0], stored[1], {80, 60.1}}, 1},
        // The row's other coordinate goes through its shown text, "%g".
        {"y of point 1", {{"poly.point1.y", u"12.5"}}, {{10.12346, 75}, stored[1], stored[2]}, 1},
        {"closed", {{"poly.closed", 1.0}}, stored, 0},
        // Typed back as shown ("15", "29.8333"): the row is still written.
        {"point 2 typed back as shown",
         {{"poly.point2.x", u"15"}},
         {stored[0], {30, 40.3334}, stored[2]},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        CKRVPolyLine& polyline = Add(Poly(stored));
        EXPECT_EQ(Run({c.typed}), kIdOk);
        ASSERT_EQ(polyline.vertices.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(polyline.vertices[i].x, c.points[i].x, 1e-12) << i;
            EXPECT_NEAR(polyline.vertices[i].y, c.points[i].y, 1e-12) << i;
        }
        EXPECT_EQ(polyline.vertices[0] == stored[0], c.points[0] == stored[0]);
        EXPECT_EQ(polyline.open, c.open);
        EXPECT_EQ(site.ends, std::vector<bool>{true});
    }
}

// A spline with one point moved is rebuilt through all its points, as a
// curve built afresh through them is; its state cannot be switched. A
// point typed back unmoved rebuilds nothing, yet counts as a change.
TEST_F(PropCurvePagesTest, AMovedSplinePointRebuildsTheCurve)
{
    const std::vector<tagDVT2D> points = {{0, 0}, {10, 6}, {20, -4}, {30, 0}};
    CKRVNurbs& spline = Add(Spline(points));
    {
        auto sheet = Sheet();
        sheet->BuildPages();
        EXPECT_FALSE(sheet->FieldEnabled("nurb.closed"));
        EXPECT_FALSE(sheet->FieldEnabled("nurb.closed.apply"));
    }
    // Point 2 to (10, 100 − 2 × 40) = (10, 20).
    EXPECT_EQ(Run({{{"nurb.point2.y", u"40"}}}), kIdOk);
    std::vector<tagDVT2D> moved = points;
    moved[1] = {10, 20};
    const auto fresh = Spline(moved);
    int32_t n = 0;
    const tagDVT2D* fit = spline.GetVertices(n);
    ASSERT_EQ(n, 4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(fit[i], moved[i]) << i;
    EXPECT_EQ(spline.controlPoints, fresh->controlPoints);
    EXPECT_EQ(spline.knots, fresh->knots);
    DBox box;
    ASSERT_TRUE(spline.GetBoundingBox(box));
    EXPECT_GE(box.maxY, 20.0);

    Restart();
    CKRVNurbs& same = Add(Spline(points));
    const std::vector<tagDVT2D> controls = same.controlPoints;
    EXPECT_EQ(Run({{{"nurb.point3.x", u"10"}}}), kIdOk); // 20 mm, where it is
    EXPECT_EQ(same.controlPoints, controls);
    EXPECT_EQ(site.ends, std::vector<bool>{true});
}
