// Piece measures and piece entities, against hand-worked values and a dense
// sampling of each stretch by its own parametric formula.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/earc.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "entities/trace/piece_geometry.h"
#include "entities/trace/trace_path.h"
#include "support/entity_fixtures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

tagDVT2D Polar(tagDVT2D c, double r, double t)
{
    return {c.x + r * std::cos(t), c.y + r * std::sin(t)};
}

tagDVT2D OnEllipse(tagDVT2D c, double a, double b, double rot, double t)
{
    const double x = a * std::cos(t), y = b * std::sin(t);
    return {c.x + x * std::cos(rot) - y * std::sin(rot),
            c.y + x * std::sin(rot) + y * std::cos(rot)};
}

// A stretch as a function of s in [0, 1], written from the geometry alone.
using Curve = std::function<tagDVT2D(double)>;

DBox SampledBox(const Curve& f)
{
    DBox b = DBox::Empty();
    for (int i = 0; i <= 20000; ++i)
        b.Add(f(i / 20000.0));
    return b;
}

double SampledDist2(const Curve& f, tagDVT2D p)
{
    double best = 1e300;
    for (int i = 0; i <= 20000; ++i) {
        const tagDVT2D q = f(i / 20000.0);
        best = std::min(best, (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y));
    }
    return best;
}

void ExpectBoxNear(const DBox& got, const DBox& want, double tol, const char* name)
{
    EXPECT_NEAR(got.minX, want.minX, tol) << name;
    EXPECT_NEAR(got.minY, want.minY, tol) << name;
    EXPECT_NEAR(got.maxX, want.maxX, tol) << name;
    EXPECT_NEAR(got.maxY, want.maxY, tol) << name;
}

PieceEnds Ends(int reversed, tagDVT2D s, tagDVT2D e)
{
    PieceEnds ends;
    ends.reversed = reversed;
    ends.startGiven = ends.endGiven = 1;
    ends.start = s;
    ends.end = e;
    return ends;
}

struct Sheet {
    CKRVLine line;
    CKRVArc arc;
    CKRVCircle circle;
    CKRVOval oval;
    CKRVEarc earc;

    Sheet()
    {
        line.start = {1, 2};
        line.end = {11, 7};
        // Centre (5, 5), radius 4, from angle 0 through increasing angle to π.
        arc.centre = {5, 5};
        arc.radius = 4;
        arc.start = Polar(arc.centre, 4, 0);
        arc.end = Polar(arc.centre, 4, kPi);
        arc.direction = 1;
        circle.centre = {0, 0};
        circle.radius = 1;
        oval.centre = {2, 1};
        oval.a = 3;
        oval.b = 1;
        oval.rot = kPi / 6;
        earc.centre = {2, 1};
        earc.a = 3;
        earc.b = 1;
        earc.rot = kPi / 6;
        earc.start = OnEllipse(earc.centre, 3, 1, kPi / 6, 0.3);
        earc.end = OnEllipse(earc.centre, 3, 1, kPi / 6, 2.0);
        earc.direction = 1;
    }
};

struct StretchCase {
    const char* name;
    const CKRsVt* entity;
    PieceEnds ends;
    Curve curve;
};

std::vector<StretchCase> Stretches(const Sheet& s)
{
    const tagDVT2D c = s.arc.centre;
    const tagDVT2D ec = s.earc.centre;
    const double rot = kPi / 6;
    PieceEnds lineTail;
    lineTail.reversed = 1;
    lineTail.startGiven = 1;
    lineTail.start = {6, 4.5};
    return {
        {"line cut both ends", &s.line, Ends(0, {3, 3}, {9, 6}),
         [](double u) {
             return tagDVT2D{3 + 6 * u, 3 + 3 * u};
         }},
        {"line reversed from a cut to its start", &s.line, lineTail,
         [](double u) {
             return tagDVT2D{6 - 5 * u, 4.5 - 2.5 * u};
         }},
        {"arc middle stretch", &s.arc, Ends(0, Polar(c, 4, 1.0), Polar(c, 4, 2.5)),
         [c](double u) { return Polar(c, 4, 1.0 + 1.5 * u); }},
        // Reversed: from the cut at 2.5 down to the arc's own start at 0.
        {"arc reversed to its start", &s.arc,
         [c] {
             PieceEnds e;
             e.reversed = 1;
             e.startGiven = 1;
             e.start = Polar(c, 4, 2.5);
             return e;
         }(),
         [c](double u) { return Polar(c, 4, 2.5 - 2.5 * u); }},
        {"circle quarter", &s.circle, Ends(0, {1, 0}, {0, 1}),
         [](double u) {
             return Polar({0, 0}, 1, u * kPi / 2);
         }},
        {"circle three quarters", &s.circle, Ends(1, {1, 0}, {0, 1}),
         [](double u) {
             return Polar({0, 0}, 1, -u * 3 * kPi / 2);
         }},
        {"ellipse stretch", &s.oval,
         Ends(0, OnEllipse(ec, 3, 1, rot, 5.5), OnEllipse(ec, 3, 1, rot, 5.5 + 2.0)),
         [ec, rot](double u) { return OnEllipse(ec, 3, 1, rot, 5.5 + 2.0 * u); }},
        {"ellipse stretch reversed", &s.oval,
         Ends(1, OnEllipse(ec, 3, 1, rot, 1.0), OnEllipse(ec, 3, 1, rot, 4.0)),
         [ec, rot](double u) { return OnEllipse(ec, 3, 1, rot, 1.0 - (2 * kPi - 3.0) * u); }},
        {"elliptic arc stretch", &s.earc,
         Ends(0, OnEllipse(ec, 3, 1, rot, 0.5), OnEllipse(ec, 3, 1, rot, 1.7)),
         [ec, rot](double u) { return OnEllipse(ec, 3, 1, rot, 0.5 + 1.2 * u); }},
        {"elliptic arc reversed", &s.earc,
         Ends(1, OnEllipse(ec, 3, 1, rot, 1.7), OnEllipse(ec, 3, 1, rot, 0.5)),
         [ec, rot](double u) { return OnEllipse(ec, 3, 1, rot, 1.7 - 1.2 * u); }},
    };
}

} // namespace

TEST(PieceGeometry, BoxesOfStretchesMatchTheirSampling)
{
    const Sheet sheet;
    for (const StretchCase& c : Stretches(sheet)) {
        DBox box = DBox::Empty();
        GetPieceBox(*c.entity, c.ends, box);
        ExpectBoxNear(box, SampledBox(c.curve), 1e-6, c.name);
    }
}

TEST(PieceGeometry, BoxesWithoutCutsAreTheEntitysOwn)
{
    const Sheet sheet;
    const CKRsVt* kinds[] = {&sheet.line, &sheet.arc, &sheet.circle, &sheet.oval, &sheet.earc};
    for (const CKRsVt* e : kinds) {
        DBox own, piece = DBox::Empty();
        e->GetBoundingBox(own);
        GetPieceBox(*e, PieceEnds{}, piece);
        EXPECT_EQ(piece, own) << e->GetType();
    }
    // A circle with only one end given has no stretch: the whole circle.
    PieceEnds one;
    one.startGiven = 1;
    one.start = {1, 0};
    DBox box = DBox::Empty();
    GetPieceBox(sheet.circle, one, box);
    EXPECT_EQ(box, (DBox{-1, -1, 1, 1}));
    // A cut polyline has no box; a text keeps the box it was given.
    CKRVPolyLine poly;
    poly.vertices = {{0, 0}, {5, 5}, {9, 0}};
    box = DBox{1, 2, 3, 4};
    GetPieceBox(poly, one, box);
    EXPECT_EQ(box, DBox::Empty());
    CKRVText text;
    box = DBox{1, 2, 3, 4};
    GetPieceBox(text, one, box);
    EXPECT_EQ(box, (DBox{1, 2, 3, 4}));
}

TEST(PieceGeometry, MidPointsLieHalfWayAlongTheStretch)
{
    const Sheet sheet;
    for (const StretchCase& c : Stretches(sheet)) {
        tagDVT2D mid[4];
        ASSERT_EQ(GetPieceMidPoints(*c.entity, c.ends, mid), 1) << c.name;
        // Half way in the stretch's own parameter: polar angle for arcs,
        // eccentric angle for ellipses, length for lines.
        const tagDVT2D want = c.curve(0.5);
        EXPECT_NEAR(mid[0].x, want.x, 1e-9) << c.name;
        EXPECT_NEAR(mid[0].y, want.y, 1e-9) << c.name;
    }
    tagDVT2D mid[4];
    ASSERT_EQ(GetPieceMidPoints(sheet.circle, PieceEnds{}, mid), 4);
    const tagDVT2D quarters[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(mid[i].x, quarters[i].x, 1e-12) << i;
        EXPECT_NEAR(mid[i].y, quarters[i].y, 1e-12) << i;
    }
    ASSERT_EQ(GetPieceMidPoints(sheet.oval, PieceEnds{}, mid), 4);
    for (int i = 0; i < 4; ++i) {
        const tagDVT2D want = OnEllipse(sheet.oval.centre, 3, 1, kPi / 6, i * kPi / 2);
        EXPECT_NEAR(mid[i].x, want.x, 1e-12) << i;
        EXPECT_NEAR(mid[i].y, want.y, 1e-12) << i;
    }
    ASSERT_EQ(GetPieceMidPoints(sheet.line, PieceEnds{}, mid), 1);
    EXPECT_NEAR(mid[0].x, 6, 1e-12);
    EXPECT_NEAR(mid[0].y, 4.5, 1e-12);
    // The uncut arc's own middle: angle π/2 about (5, 5).
    ASSERT_EQ(GetPieceMidPoints(sheet.arc, PieceEnds{}, mid), 1);
    EXPECT_NEAR(mid[0].x, 5, 1e-12);
    EXPECT_NEAR(mid[0].y, 9, 1e-12);
}

TEST(PieceGeometry, DistancesAgreeWithTheSampledStretchAndStopAtItsEnds)
{
    const Sheet sheet;
    const double tolerance = 0.5;
    for (const StretchCase& c : Stretches(sheet)) {
        // Points just off the stretch's middle and quarter points are
        // measured like the stretch itself.
        for (double u : {0.25, 0.5, 0.75}) {
            const tagDVT2D q = c.curve(u);
            const tagDVT2D next = c.curve(u + 1e-4);
            const double len = std::hypot(next.x - q.x, next.y - q.y);
            const tagDVT2D normal{-(next.y - q.y) / len, (next.x - q.x) / len};
            const tagDVT2D p = q + 0.2 * normal;
            double d2 = -1;
            ASSERT_EQ(PieceDistanceTo(*c.entity, c.ends, p, tolerance, d2), 1)
                << c.name << " " << u;
            // Lines and arcs give the true distance; ellipses their radial
            // measure, the one the whole ellipse gives inside the stretch.
            const int32_t type = c.entity->GetType();
            if (type == kTypeOval || type == kTypeEarc) {
                int32_t part = 0;
                double whole = -1;
                ASSERT_EQ(sheet.oval.DistanceTo(p, tolerance, part, whole), 1);
                EXPECT_NEAR(d2, whole, 1e-12) << c.name << " " << u;
            } else {
                EXPECT_NEAR(d2, SampledDist2(c.curve, p), 1e-6) << c.name << " " << u;
            }
        }
    }
    // Beyond a cut, where the whole entity would still answer, the stretch
    // does not.
    double d2 = 0;
    EXPECT_EQ(PieceDistanceTo(sheet.line, Ends(0, {3, 3}, {5, 4}), {8, 5.5}, tolerance, d2), 0);
    EXPECT_EQ(PieceDistanceTo(sheet.circle, Ends(0, {1, 0}, {0, 1}), {-1, 0}, tolerance, d2), 0);
    EXPECT_EQ(PieceDistanceTo(sheet.circle, Ends(1, {1, 0}, {0, 1}), {-1, 0}, tolerance, d2), 1);
    EXPECT_NEAR(d2, 0, 1e-24);
    EXPECT_EQ(PieceDistanceTo(sheet.arc, Ends(0, Polar({5, 5}, 4, 1.0), Polar({5, 5}, 4, 2.5)),
                              Polar({5, 5}, 4, 0.2), tolerance, d2),
              0);
    // A polyline piece with both points is the straight side between them,
    // as the loop tracer names it: measured along it and not beyond; with
    // one point only it is never measured.
    CKRVPolyLine poly;
    poly.vertices = {{0, 0}, {5, 5}, {10, 0}};
    EXPECT_EQ(PieceDistanceTo(poly, Ends(0, {0, 0}, {5, 5}), {2, 1.5}, tolerance, d2), 1);
    EXPECT_NEAR(d2, 0.125, 1e-12);
    EXPECT_EQ(PieceDistanceTo(poly, Ends(0, {0, 0}, {5, 5}), {8, 2}, tolerance, d2), 0);
    PieceEnds one;
    one.startGiven = 1;
    one.start = {0, 0};
    EXPECT_EQ(PieceDistanceTo(poly, one, {1, 1}, tolerance, d2), 0);
}

TEST(PieceGeometry, PiecesBecomeEntities)
{
    CKRsVtGrp group;
    const Sheet sheet;
    auto line = CloneAs(sheet.line);
    line->width = 0.35;
    line->layer = 3;
    line->pen = 7;
    AppendTo(group, std::move(line));
    AppendTo(group, CloneAs(sheet.circle));
    AppendTo(group, CloneAs(sheet.oval));
    AppendTo(group, CloneAs(sheet.earc));
    AppendTo(group, std::make_unique<CKRVText>());

    const auto piece = [&](int32_t index, uint8_t reversed, tagDVT2D s, tagDVT2D e) {
        CMxPtrk p;
        p.group = &group;
        p.entityIndex = index;
        p.reversed = reversed;
        p.startFlags = p.endFlags = CMxPtrk::kCut | CMxPtrk::kHasPoint;
        p.start = s;
        p.end = e;
        return p;
    };

    // A reversed line piece runs from its given start to its given end.
    std::unique_ptr<CKRsVt> made = CreatePieceEntity(piece(0, 1, {9, 6}, {3, 3}), &group);
    ASSERT_EQ(made->GetType(), kTypeLine);
    const auto& l = static_cast<const CKRVLine&>(*made);
    EXPECT_EQ(l.start, (tagDVT2D{9, 6}));
    EXPECT_EQ(l.end, (tagDVT2D{3, 3}));
    EXPECT_EQ(l.width, 0.0); // no attributes from CreatePieceEntity
    made = CreatePieceCurve(piece(0, 1, {9, 6}, {3, 3}), &group);
    EXPECT_EQ(static_cast<const CKRVLine&>(*made).width, 0.35);
    EXPECT_EQ(made->layer, 3);
    EXPECT_EQ(made->pen, 7);

    // Circle pieces: the quarter and the three quarters between (1,0), (0,1).
    struct CircleCase {
        uint8_t reversed;
        tagDVT2D through;
    };
    for (const CircleCase& c : {CircleCase{0, {0.70710678, 0.70710678}}, CircleCase{1, {-1, 0}}}) {
        made = CreatePieceEntity(piece(1, c.reversed, {1, 0}, {0, 1}), &group);
        ASSERT_EQ(made->GetType(), kTypeArc);
        const auto& arc = static_cast<const CKRVArc&>(*made);
        EXPECT_EQ(arc.direction, c.reversed ? 0 : 1);
        EXPECT_TRUE(arc.IsInSweep(c.through, 1e-6)) << int(c.reversed);
        EXPECT_EQ(arc.IsInSweep({0, -1}, 1e-6), c.reversed) << int(c.reversed);
    }
    CMxPtrk whole = piece(1, 0, {}, {});
    whole.startFlags = whole.endFlags = 0;
    made = CreatePieceEntity(whole, &group);
    EXPECT_EQ(made->GetType(), kTypeCircle);

    // An ellipse piece is an elliptic arc on the same ellipse.
    made = CreatePieceEntity(
        piece(2, 0, OnEllipse({2, 1}, 3, 1, kPi / 6, 1), OnEllipse({2, 1}, 3, 1, kPi / 6, 2)),
        &group);
    ASSERT_EQ(made->GetType(), kTypeEarc);
    const auto& ea = static_cast<const CKRVEarc&>(*made);
    EXPECT_EQ(ea.direction, 1);
    EXPECT_EQ(ea.a, 3);
    EXPECT_EQ(ea.rot, kPi / 6);

    // A reversed elliptic-arc piece flips the direction flag.
    made = CreatePieceEntity(
        piece(3, 1, OnEllipse({2, 1}, 3, 1, kPi / 6, 1.7), OnEllipse({2, 1}, 3, 1, kPi / 6, 0.5)),
        &group);
    ASSERT_EQ(made->GetType(), kTypeEarc);
    EXPECT_EQ(static_cast<const CKRVEarc&>(*made).direction, 0);

    // Connectors and texts give nothing, except a connector's line from
    // CreatePieceCurve.
    CMxPtrk connector;
    connector.start = {0, 0};
    connector.end = {4, 4};
    EXPECT_EQ(CreatePieceEntity(connector, &group), nullptr);
    made = CreatePieceCurve(connector, &group);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<const CKRVLine&>(*made).end, (tagDVT2D{4, 4}));
    EXPECT_EQ(CreatePieceEntity(piece(4, 0, {}, {}), &group), nullptr);
}

// The quadratic Bézier (0,0) (5,10) (10,0) passes (2.5, 3.75) at t = 1/4
// and (7.5, 3.75) at t = 3/4; its piece between them is the curve cut
// there, a piece without cuts the whole curve.
TEST(PieceGeometry, SplinePiecesAreTheCurveCutAtTheirEnds)
{
    CKRsVtGrp group;
    auto curve = std::make_unique<CKRVNurbs>();
    curve->degree = 2;
    curve->knots = {0, 0, 0, 1, 1, 1};
    curve->controlPoints = {{0, 0}, {5, 10}, {10, 0}};
    AppendTo(group, std::move(curve));

    CMxPtrk piece;
    piece.group = &group;
    piece.entityIndex = 0;
    piece.startFlags = piece.endFlags = CMxPtrk::kCut | CMxPtrk::kHasPoint;
    piece.start = {2.5, 3.75};
    piece.end = {7.5, 3.75};
    std::unique_ptr<CKRsVt> made = CreatePieceEntity(piece, &group);
    ASSERT_EQ(made->GetType(), kTypeNurbs);
    const auto& cut = static_cast<const CKRVNurbs&>(*made);
    ASSERT_FALSE(cut.controlPoints.empty());
    EXPECT_EQ(cut.controlPoints.front(), piece.start);
    EXPECT_EQ(cut.controlPoints.back(), piece.end);
    // Its middle is the whole curve's middle, (5, 5).
    DBox box;
    made->GetBoundingBox(box);
    EXPECT_NEAR(box.minX, 2.5, 1e-3);
    EXPECT_NEAR(box.maxX, 7.5, 1e-3);
    EXPECT_NEAR(box.maxY, 5, 1e-3);

    CMxPtrk whole = piece;
    whole.startFlags = whole.endFlags = 0;
    made = CreatePieceEntity(whole, &group);
    EXPECT_EQ(static_cast<const CKRVNurbs&>(*made).controlPoints.size(), 3u);
}

TEST(PieceGeometry, ClonesNormaliseArcsAndAttributesCrossKinds)
{
    CKRVArc arc;
    arc.centre = {0, 0};
    arc.radius = 2;
    arc.start = {2, 0};
    arc.end = {0, 2};
    arc.direction = 1;
    arc.widthClass = 4;
    std::unique_ptr<CKRsVt> copy = CloneEntityGeometry(arc);
    ASSERT_EQ(copy->GetType(), kTypeArc);
    const auto& c = static_cast<const CKRVArc&>(*copy);
    EXPECT_EQ(c.direction, 0);
    EXPECT_EQ(c.start, (tagDVT2D{0, 2}));
    EXPECT_EQ(c.end, (tagDVT2D{2, 0}));
    EXPECT_EQ(c.widthClass, 4);

    CKRVLine line;
    line.width = 0.5;
    line.lineType = 2;
    line.widthClass = 3;
    line.status = 0x4000;
    CKRVArc target;
    CopyEntityAttributes(line, target);
    EXPECT_EQ(target.width, 0.5);
    EXPECT_EQ(target.lineType, 2);
    EXPECT_EQ(target.widthClass, 3);
    EXPECT_EQ(target.status, 0x4000u);

    CKRVText text;
    text.layer = 9;
    CopyEntityAttributes(text, line);
    EXPECT_EQ(line.width, 0.0);
    EXPECT_EQ(line.lineType, 0);
    EXPECT_EQ(line.widthClass, 0);
    EXPECT_EQ(line.layer, 9);
    CKRVText none;
    EXPECT_EQ(CloneEntityGeometry(none), nullptr);
}

TEST(PieceGeometry, PieceBoxesReplaceTheWholeEntitysBox)
{
    CKRsVtGrp group;
    auto circle = std::make_unique<CKRVCircle>();
    circle->radius = 1;
    AppendTo(group, std::move(circle));
    CMxPtrk p;
    p.group = &group;
    p.entityIndex = 0;
    p.startFlags = p.endFlags = CMxPtrk::kCut | CMxPtrk::kHasPoint;
    p.start = {1, 0};
    p.end = {0, 1};
    EXPECT_EQ(p.Box(), (DBox{0, 0, 1, 1}));
    p.whole = CMxPtrk::kWholeClosed;
    EXPECT_EQ(p.Box(), (DBox{-1, -1, 1, 1}));
}

TEST(PieceGeometry, PickedPiecesRunFromTheFixedPointTowardsThePick)
{
    CKRVLine line;
    line.start = {0, 0};
    line.end = {10, 0};
    CKRVCircle circle;
    circle.radius = 1;
    struct Case {
        const char* name;
        const CKRsVt* entity;
        tagDVT2D a, c, b;
        int result;
        PickedPiece want;
    };
    const Case cases[] = {
        {"line, pick beyond the end", &line, {4, 0}, {}, {15, 3}, 1, {0, 0, 1, 0, {4, 0}, {10, 0}}},
        {"line, pick ahead inside", &line, {4, 0}, {}, {7, 2}, 1, {0, 0, 1, 1, {4, 0}, {7, 0}}},
        {"line, pick behind", &line, {4, 0}, {}, {2, -1}, 1, {1, 0, 1, 1, {4, 0}, {2, 0}}},
        {"line, from the end backwards",
         &line,
         {10, 0},
         {},
         {3, 1},
         1,
         {1, 0, 0, 1, {10, 0}, {3, 0}}},
        {"line, nothing beyond its start", &line, {0, 0}, {}, {-5, 0}, 0, {}},
        // Closed: C chooses the way round; a pick onto A is the whole circle.
        {"circle, the short way",
         &circle,
         {1, 0},
         {0, 1},
         {-2, 0},
         1,
         {0, 0, 1, 1, {1, 0}, {-1, 0}}},
        {"circle, the other way",
         &circle,
         {1, 0},
         {0, -1},
         {-2, 0},
         1,
         {1, 0, 1, 1, {1, 0}, {-1, 0}}},
        {"circle, all of it", &circle, {1, 0}, {0, 1}, {3, 0}, 1, {0, 1, 0, 0, {1, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        PickedPiece got;
        ASSERT_EQ(PickPieceSide(*c.entity, c.a, c.c, c.b, got), c.result) << c.name;
        if (!c.result)
            continue;
        EXPECT_EQ(got.side, c.want.side) << c.name;
        EXPECT_EQ(got.whole, c.want.whole) << c.name;
        EXPECT_EQ(got.startCut, c.want.startCut) << c.name;
        EXPECT_EQ(got.endCut, c.want.endCut) << c.name;
        EXPECT_NEAR(got.start.x, c.want.start.x, 1e-12) << c.name;
        EXPECT_NEAR(got.start.y, c.want.start.y, 1e-12) << c.name;
        EXPECT_NEAR(got.end.x, c.want.end.x, 1e-12) << c.name;
        EXPECT_NEAR(got.end.y, c.want.end.y, 1e-12) << c.name;
    }
}
