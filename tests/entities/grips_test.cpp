// Grips of the plain kinds: their positions, flags and order, and the end
// state a drag of each grip leaves. Every expected figure is worked out by
// hand from the small entities below.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/cline.h"
#include "entities/earc.h"
#include "entities/line.h"
#include "entities/nurbs.h"
#include "entities/oval.h"
#include "entities/polyline.h"
#include "entities/text.h"
#include "tests/entities/entity_shapes.h"

namespace {

constexpr double kPi = std::numbers::pi;
// The point at 45° on a circle of radius 10 has both coordinates of this size, about 7.07. It
// gives the middle grips of the quarter arc and the three-quarter arc.
const double kR2 = 5.0 * std::sqrt(2.0); // 10 / √2
// Where the ray x = y meets the ellipse 10 × 5: x²/100 + x²/25 = 1 gives x² = 20, so x = 2√5,
// about 4.47. The start of the quarter ellipse dragged to (2, 2) must land there.
const double kR5 = 2.0 * std::sqrt(5.0);

// Stores the two ends exactly as given and does not project them onto the circle, so a caller must
// pass points at distance r from c. Equal ends stand for a full circle, as ArcAngles uses them.
std::unique_ptr<CKRVArc> Arc(tagDVT2D c, double r, tagDVT2D s, tagDVT2D e, int direction)
{
    auto a = std::make_unique<CKRVArc>();
    a->centre = c;
    a->radius = r;
    a->start = s;
    a->end = e;
    a->direction = direction;
    return a;
}

// Direction 0 runs clockwise from the start: the quarter with x ≥ 0, y ≤ 0.
std::unique_ptr<CKRsVt> QuarterArc()
{
    return Arc({0, 0}, 10, {10, 0}, {0, -10}, 0);
}
// The same ends counter-clockwise: three quarters of the circle.
std::unique_ptr<CKRsVt> MajorArc()
{
    return Arc({0, 0}, 10, {10, 0}, {0, -10}, 1);
}

// Grip n is vertices[n − 1], so grip 4 is (0, 10). Grip 0 is the centre of the box, (5, 5).
std::unique_ptr<CKRsVt> Square()
{
    auto p = std::make_unique<CKRVPolyLine>();
    p->vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    return p;
}

// The semi-axes are fixed at 10 and 5, and rot is in radians. Grips 1 and 3 sit at the ends of the
// long axis, 2 and 4 at the ends of the short one.
std::unique_ptr<CKRsVt> Ellipse(tagDVT2D c, double rot)
{
    auto e = std::make_unique<CKRVOval>();
    e->centre = c;
    e->a = 10;
    e->b = 5;
    e->rot = rot;
    return e;
}

// Box (0, 0) … (20, −5).
std::unique_ptr<CKRsVt> Text()
{
    auto t = std::make_unique<CKRVText>();
    t->text = u"AB";
    t->insert = {0, 0};
    t->textWidth = 20;
    t->height = 5;
    return t;
}

// The numbers that define each kind, for comparing end states.
std::vector<double> State(const CKRsVt& e)
{
    // The numbers come out in the order the want lists of MoveCase are written in, so a field
    // added or moved here changes the meaning of those lists too.
    if (auto* l = dynamic_cast<const CKRVLine*>(&e))
        return {l->start.x, l->start.y, l->end.x, l->end.y};
    if (auto* c = dynamic_cast<const CKRVCline*>(&e))
        return {c->first.x, c->first.y, c->second.x, c->second.y};
    if (auto* a = dynamic_cast<const CKRVArc*>(&e))
        return {a->centre.x, a->centre.y, a->radius, a->start.x, a->start.y, a->end.x, a->end.y};
    if (auto* c = dynamic_cast<const CKRVCircle*>(&e))
        return {c->centre.x, c->centre.y, c->radius};
    if (auto* p = dynamic_cast<const CKRVPolyLine*>(&e)) {
        std::vector<double> v;
        for (tagDVT2D q : p->vertices) {
            v.push_back(q.x);
            v.push_back(q.y);
        }
        return v;
    }
    if (auto* o = dynamic_cast<const CKRVOval*>(&e))
        return {o->centre.x, o->centre.y, o->a, o->b, o->rot};
    // Unlike the circular arc, whose radius stands between the centre and the ends, the two
    // semi-axes come last here.
    if (auto* a = dynamic_cast<const CKRVEarc*>(&e))
        return {a->centre.x, a->centre.y, a->start.x, a->start.y, a->end.x, a->end.y, a->a, a->b};
    if (auto* t = dynamic_cast<const CKRVText*>(&e))
        return {t->insert.x, t->insert.y};
    // A kind without a branch above yields no numbers. A case with an empty want would then
    // compare nothing, so a new kind in the move table needs its own branch first.
    return {};
}

// What one grip record should hold: flag is compared with the record's tag and index with its
// direction field. Flag 2 marks the grip that moves the whole entity, flag 1 a grip that shapes
// it. The index is the number MoveGrip takes.
struct Grip {
    double x, y;
    int32_t flag, index;
};

// The entity is built through make when its case runs, so the table holds builders and the cases
// share no entity.
struct GripCase {
    const char* what;
    std::function<std::unique_ptr<CKRsVt>()> make;
    std::vector<Grip> want;
};

TEST(Grips, PositionsFlagsAndOrderPerKind)
{
    const GripCase cases[] = {
        {"line", [] { return Line(0, 0, 10, 0); }, {{5, 0, 2, 0}, {0, 0, 1, 1}, {10, 0, 1, 2}}},
        {"construction line",
         [] { return Cline(0, 0, 4, 6); },
         {{2, 3, 2, 0}, {0, 0, 1, 1}, {4, 6, 1, 2}}},
        {"quarter arc: middle on the near side of the chord",
         QuarterArc,
         {{0, 0, 2, 0}, {10, 0, 1, 1}, {0, -10, 1, 2}, {kR2, -kR2, 1, 3}}},
        {"three-quarter arc: middle on the far side of the chord",
         MajorArc,
         {{0, 0, 2, 0}, {10, 0, 1, 1}, {0, -10, 1, 2}, {-kR2, kR2, 1, 3}}},
        {"half circle counter-clockwise: start turned by +90°",
         [] {
             // The chord of a half circle runs through the centre, so neither side of it is the
             // near one. The middle comes from turning the start instead: (5, 0) from the centre
             // turns to (0, 5), giving (1, 6).
             return Arc({1, 1}, 5, {6, 1}, {-4, 1}, 1);
         },
         {{1, 1, 2, 0}, {6, 1, 1, 1}, {-4, 1, 1, 2}, {1, 6, 1, 3}}},
        {"half circle clockwise: start turned by −90°",
         [] {
             // The same ends as the case before with the other direction: (5, 0) turns to (0, −5),
             // so the middle is (1, −4).
             return Arc({1, 1}, 5, {6, 1}, {-4, 1}, 0);
         },
         {{1, 1, 2, 0}, {6, 1, 1, 1}, {-4, 1, 1, 2}, {1, -4, 1, 3}}},
        {"circle",
         [] { return Circle(0, 0, 5); },
         {{0, 0, 2, 0}, {5, 0, 1, 1}, {0, 5, 1, 2}, {-5, 0, 1, 3}, {0, -5, 1, 4}}},
        {"polyline",
         Square,
         {{5, 5, 2, 0}, {0, 0, 1, 1}, {10, 0, 1, 2}, {10, 10, 1, 3}, {0, 10, 1, 4}}},
        {"ellipse turned a quarter",
         [] {
             // After a quarter turn the long axis points up, so grip 1 is (1, 2 + 10). The short
             // axis turns from (0, 5) to (−5, 0), which puts grip 2 at (−4, 2).
             return Ellipse({1, 2}, kPi / 2);
         },
         {{1, 2, 2, 0}, {1, 12, 1, 1}, {-4, 2, 1, 2}, {1, -8, 1, 3}, {6, 2, 1, 4}}},
        {"elliptic arc: no grips 3 and 4",
         QuarterEllipse,
         {{0, 0, 2, 0}, {10, 0, 1, 1}, {0, 5, 1, 2}}},
        {"text: box centre only", Text, {{10, -2.5, 2, 0}}},
    };
    for (const GripCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = c.make();
        CKVt2DMNAr grips(3, tagDVT2DMN{7, 7, 7, 7}); // stale records must go
        ASSERT_EQ(e->GetGrips(grips), static_cast<int>(c.want.size()));
        // An ASSERT, because the loop below reads grips[i] for as many records as are wanted and
        // would run past a shorter array.
        ASSERT_EQ(grips.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(grips[i].x, c.want[i].x, 1e-9);
            EXPECT_NEAR(grips[i].y, c.want[i].y, 1e-9);
            EXPECT_EQ(grips[i].tag, c.want[i].flag);
            EXPECT_EQ(grips[i].direction, c.want[i].index);
        }
    }
}

// Without vertices there is no box to take a centre from. The array then keeps its old record,
// while the kinds in the table above replace what they find, so a caller must go by the returned 0
// and not by the array's size.
TEST(Grips, PolylineWithoutVerticesOffersNoneAndLeavesTheArray)
{
    CKRVPolyLine p;
    CKVt2DMNAr grips(1, tagDVT2DMN{1, 2, 3, 4});
    EXPECT_EQ(p.GetGrips(grips), 0);
    ASSERT_EQ(grips.size(), 1u);
    EXPECT_EQ(grips[0].x, 1.0);
    EXPECT_EQ(grips[0].direction, 4);
    EXPECT_EQ(p.MoveGrip(nullptr, {1, 1}, 0), 0);
}

// The open curve through (0, 0), (10, 10), (20, 0): its fit points are its
// grips. The curve bulges a little past the middle point, so only the box
// centre's x is exact.
TEST(Grips, CurveOffersItsFitPoints)
{
    CKRVPolyLine through;
    through.vertices = {{0, 0}, {10, 10}, {20, 0}};
    CKRVNurbs c;
    (void)c.SetFromPolyLine(through);
    CKVt2DMNAr grips;
    ASSERT_EQ(c.GetGrips(grips), 4);
    EXPECT_NEAR(grips[0].x, 10, 1e-9);
    // The box reaches from y = 0 up to the top of the curve, so a centre between 5 and 5.5 allows
    // a top between 10 and 11.
    EXPECT_GE(grips[0].y, 5);
    EXPECT_LE(grips[0].y, 5.5);
    EXPECT_EQ(grips[0].tag, 2);
    const Grip fit[3] = {{0, 0, 1, 1}, {10, 10, 1, 2}, {20, 0, 1, 3}};
    for (int i = 0; i < 3; ++i) {
        // Record 0 is the box centre, so fit point i is found in record i + 1.
        EXPECT_NEAR(grips[i + 1].x, fit[i].x, 1e-9) << i;
        EXPECT_NEAR(grips[i + 1].y, fit[i].y, 1e-9) << i;
        EXPECT_EQ(grips[i + 1].tag, 1) << i;
        EXPECT_EQ(grips[i + 1].direction, fit[i].index) << i;
    }

    // Grip 2 is the middle fit point, which goes from (10, 10) to (10, 30). Repeating the drag
    // changes nothing and gives 0, and grip 4 lies past the three fit points.
    EXPECT_EQ(c.MoveGrip(nullptr, {10, 30}, 2), 1);
    EXPECT_EQ(c.MoveGrip(nullptr, {10, 30}, 2), 0); // already there
    EXPECT_EQ(c.MoveGrip(nullptr, {1, 1}, 4), 0);
    int32_t n = 0;
    const tagDVT2D* f = c.GetControlPoints(n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(f[1].x, 10.0);
    EXPECT_EQ(f[1].y, 30.0);

    ASSERT_EQ(c.GetGrips(grips), 4);
    // The grips are read again first because the last drag made the box taller. Dragging grip 0
    // brings the box centre to the given point, so this target shifts the fit points by (5, −1):
    // (0, 0) goes to (5, −1) and x = 20 to 25.
    const tagDVT2D whole{grips[0].x + 5, grips[0].y - 1};
    EXPECT_EQ(c.MoveGrip(nullptr, whole, 0), 1);
    f = c.GetControlPoints(n);
    EXPECT_NEAR(f[0].x, 5, 1e-9);
    EXPECT_NEAR(f[0].y, -1, 1e-9);
    EXPECT_NEAR(f[2].x, 25, 1e-9);
}

// The result and the end state are checked separately. A line's grip past the last returns 1 and
// still leaves the line as it was, so an empty want does not imply a result of 0.
struct MoveCase {
    const char* what;
    std::function<std::unique_ptr<CKRsVt>()> make;
    int n;
    tagDVT2D p;
    int result;
    std::vector<double> want; // end state; empty: unchanged
};

TEST(Grips, MovingEachGripLeavesTheHandComputedState)
{
    // A whole drag shifts by P minus the centre grip: the line's (5, 0) goes to (6, 1), so both
    // ends move by (1, 1). An arc end goes to where the ray through P meets the circle: (3, 4) is
    // at distance 5, so with radius 10 the start lands on (6, 8). Grips 3 and 4 of an arc take the
    // distance of P as the new radius and carry the ends along: (0, 20) gives radius 20 with ends
    // (20, 0) and (0, −20).
    const MoveCase cases[] = {
        // Line (0, 0) – (10, 0).
        {"line: whole", [] { return Line(0, 0, 10, 0); }, 0, {6, 1}, 1, {1, 1, 11, 1}},
        {"line: first point", [] { return Line(0, 0, 10, 0); }, 1, {3, 4}, 1, {3, 4, 10, 0}},
        {"line: second onto first", [] { return Line(0, 0, 10, 0); }, 2, {0, 0}, 0, {}},
        {"line: second within 1e-6 of first",
         [] { return Line(0, 0, 10, 0); },
         2,
         {5e-7, -5e-7},
         0,
         {}},
        {"line: first onto second", [] { return Line(0, 0, 10, 0); }, 1, {10, 0}, 0, {}},
        {"line: grip past the last", [] { return Line(0, 0, 10, 0); }, 3, {4, 4}, 1, {}},
        {"line: degenerate, grip past the last", [] { return Line(2, 2, 2, 2); }, 3, {4, 4}, 0, {}},
        {"line: negative grip", [] { return Line(0, 0, 10, 0); }, -1, {4, 4}, 0, {}},
        // Construction line (0, 0) – (4, 6), midpoint (2, 3).
        {"cline: whole", [] { return Cline(0, 0, 4, 6); }, 0, {3, 3}, 1, {1, 0, 5, 6}},
        {"cline: second", [] { return Cline(0, 0, 4, 6); }, 2, {7, 7}, 1, {0, 0, 7, 7}},
        {"cline: first onto second", [] { return Cline(0, 0, 4, 6); }, 1, {4, 6}, 0, {}},
        // Quarter arc about the origin, radius 10, (10, 0) to (0, −10).
        {"arc: whole", QuarterArc, 0, {2, 3}, 1, {2, 3, 10, 12, 3, 2, -7}},
        {"arc: start onto the centre", QuarterArc, 1, {0, 0}, 0, {}},
        {"arc: start lands on the circle, not at P",
         QuarterArc,
         1,
         {3, 4},
         1,
         {0, 0, 10, 6, 8, 0, -10}},
        {"arc: start onto the end's ray", QuarterArc, 1, {0, -20}, 0, {}},
        {"arc: end", QuarterArc, 2, {-20, 0}, 1, {0, 0, 10, 10, 0, -10, 0}},
        {"arc: radius grown", QuarterArc, 3, {0, 20}, 1, {0, 0, 20, 20, 0, 0, -20}},
        {"arc: radius shrunk by grip 4", QuarterArc, 4, {3, 4}, 1, {0, 0, 5, 5, 0, 0, -5}},
        {"arc: radius onto the centre", QuarterArc, 3, {0, 5e-7}, 0, {}},
        {"arc: grip past the last", QuarterArc, 5, {3, 4}, 0, {}},
        // Circle of radius 5 about the origin.
        {"circle: whole", [] { return Circle(0, 0, 5); }, 0, {1, 2}, 1, {1, 2, 5}},
        {"circle: grip 3 upwards", [] { return Circle(0, 0, 5); }, 3, {0, 7}, 1, {0, 0, 7}},
        {"circle: grip 1", [] { return Circle(0, 0, 5); }, 1, {3, 4}, 1, {0, 0, 5}},
        {"circle: onto the centre", [] { return Circle(0, 0, 5); }, 2, {0, 0}, 0, {}},
        {"circle: grip past the last", [] { return Circle(0, 0, 5); }, 5, {0, 7}, 0, {}},
        // Square (0, 0) … (10, 10), box centre (5, 5).
        {"polyline: whole", Square, 0, {6, 5}, 1, {1, 0, 11, 0, 11, 10, 1, 10}},
        {"polyline: last vertex", Square, 4, {-1, 12}, 1, {0, 0, 10, 0, 10, 10, -1, 12}},
        {"polyline: past the last vertex", Square, 5, {1, 1}, 0, {}},
        {"polyline: negative grip", Square, -1, {1, 1}, 0, {}},
        // Ellipse 10 × 5 about the origin.
        {"ellipse: only the centre moves",
         [] {
             return Ellipse({0, 0}, 0.5);
         },
         0,
         {3, 4},
         1,
         {3, 4, 10, 5, 0.5}},
        {"ellipse: grip 1 sets a",
         [] {
             // The distance of P from the centre becomes the semi-axis, whatever its direction:
             // (0, 7) lies across the long axis, yet a becomes 7 and the rotation stays 0.
             return Ellipse({0, 0}, 0);
         },
         1,
         {0, 7},
         1,
         {0, 0, 7, 5, 0}},
        {"ellipse: grip 3 sets a",
         [] {
             return Ellipse({0, 0}, 0);
         },
         3,
         {-8, 0},
         1,
         {0, 0, 8, 5, 0}},
        {"ellipse: grip 2 sets b",
         [] {
             // The distance of (6, 8) is 10, so b grows to 10 and equals a.
             return Ellipse({0, 0}, 0);
         },
         2,
         {6, 8},
         1,
         {0, 0, 10, 10, 0}},
        {"ellipse: onto the centre",
         [] {
             // A point on the centre would give a semi-axis of 0, so the drag is refused and the
             // ellipse stays as it was.
             return Ellipse({0, 0}, 0);
         },
         4,
         {0, 0},
         0,
         {}},
        {"ellipse: grip past the last",
         [] {
             return Ellipse({0, 0}, 0);
         },
         5,
         {0, 7},
         0,
         {}},
        // Quarter of the ellipse 10 × 5 from (10, 0) to (0, 5).
        {"elliptic arc: whole", QuarterEllipse, 0, {1, 1}, 1, {1, 1, 11, 1, 1, 6, 10, 5}},
        {"elliptic arc: start along its ray",
         QuarterEllipse,
         1,
         {2, 2},
         1,
         {0, 0, kR5, kR5, 0, 5, 10, 5}},
        {"elliptic arc: end", QuarterEllipse, 2, {-3, 0}, 1, {0, 0, 10, 0, -10, 0, 10, 5}},
        {"elliptic arc: start onto its own place", QuarterEllipse, 1, {20, 0}, 0, {}},
        {"elliptic arc: start onto the centre", QuarterEllipse, 1, {0, 0}, 0, {}},
        {"elliptic arc: hidden grip 3", QuarterEllipse, 3, {4, 4}, 1, {}},
        {"elliptic arc: grip past the last", QuarterEllipse, 5, {4, 4}, 0, {}},
        // Text: box centre (10, −2.5), no shape grips.
        {"text: whole", Text, 0, {11, -1.5}, 1, {1, 1}},
        {"text: no grip 1", Text, 1, {11, -1.5}, 0, {}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = c.make();
        // The state must be read before the drag. Taken afterwards, it would match whatever
        // MoveGrip left and an unwanted change would pass.
        std::vector<double> want = c.want.empty() ? State(*e) : c.want;
        EXPECT_EQ(e->MoveGrip(nullptr, c.p, c.n), c.result);
        std::vector<double> got = State(*e);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-9) << "value " << i;
    }
}

TEST(ArcAngles, SweepAndSectorTests)
{
    // GetAngles describes the sweep counter-clockwise whichever way the arc runs. This clockwise
    // quarter from (10, 0) to (0, −10) therefore comes back as 270° to 360°, with the stored end
    // giving the lower angle. The return value 0 says it is not a full circle.
    auto quarter = Arc({0, 0}, 10, {10, 0}, {0, -10}, 0);
    double s = 0, e = 0;
    EXPECT_EQ(quarter->GetAngles(s, e), 0);
    EXPECT_NEAR(s, 1.5 * kPi, 1e-12);
    EXPECT_NEAR(e, 2 * kPi, 1e-12);

    // Equal ends make a full circle: the sweep starts at the angle of (0, 10), 90°, and ends one
    // turn later at 450°, or 2.5π.
    auto full = Arc({0, 0}, 10, {0, 10}, {0, 10}, 1);
    EXPECT_EQ(full->GetAngles(s, e), 1);
    EXPECT_NEAR(s, 0.5 * kPi, 1e-12);
    EXPECT_NEAR(e, 2.5 * kPi, 1e-12);

    struct Case {
        const char* what;
        const CKRVArc* arc;
        tagDVT2D p;
        int inSweep, inSector;
    };
    // The sweep test looks at the angle alone, while the sector test also needs the point within
    // the radius. (20, −20) lies at −45°, inside the quarter, but about 28.3 from the centre, past
    // the radius of 10. The start ray itself counts as inside.
    const Case cases[] = {
        {"inside the quarter", quarter.get(), {5, -5}, 1, 1},
        {"on the start ray", quarter.get(), {3, 0}, 1, 1},
        {"opposite quadrant", quarter.get(), {5, 5}, 0, 0},
        {"in the sweep but too far out", quarter.get(), {20, -20}, 1, 0},
        {"full circle, anywhere near", full.get(), {-3, 4}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.arc->IsAngleInSweep(c.p), c.inSweep);
        EXPECT_EQ(c.arc->IsPointInSector(c.p, 1e-6), c.inSector);
    }
}

// The first argument picks the end to set, 0 for the start and 1 for the end. A point on the other
// end is refused, even when it is 5e-7 away from it, since equal ends would turn the arc into a
// full circle.
TEST(ArcEnds, SetEndPointRefusesEitherCurrentEnd)
{
    auto a = Arc({0, 0}, 10, {10, 0}, {0, -10}, 0);
    EXPECT_EQ(a->SetEndPoint(0, {0, -10 + 5e-7}), 0);
    EXPECT_EQ(a->SetEndPoint(1, {10, 0}), 0);
    EXPECT_EQ(a->SetEndPoint(1, {-10, 0}), 1);
    EXPECT_EQ(a->end.x, -10.0);
    EXPECT_EQ(a->start.x, 10.0);
}

} // namespace
