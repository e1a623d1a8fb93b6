// Scan-line crossings of every curve kind, chains, the ray to the right of
// a point and the spline's inside test, against hand-computed tables.
#include "entities/trace/entity_scan_crossings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "entities/nurbs.h"
#include "entities/text.h"
#include "support/entity_makers.h"

namespace {

// Checks the scan-line routines from single curves up to chains and rays. EntityScanCrossings,
// ArcScanCrossings and EllipticArcScanCrossings turn one curve and a height into records of x and
// direction; CollectCrossParams does this for a chain, joining its gaps, and RayCrossingsRightOf
// for indexed entities to the right of a point. The tables share one direction code and go through
// Expect, which compares x and direction; y and tags are checked separately where they matter.
constexpr auto& L = MakeLine;
constexpr auto& CL = MakeCline;
constexpr auto& C = MakeCircle;
constexpr auto& A = MakeArc;
constexpr auto& O = MakeOval;

// An elliptic arc about the origin with its axes along the sheet's.
std::shared_ptr<CKRVEarc> EA(double a, double b, tagDVT2D s, tagDVT2D e, int32_t direction)
{
    return MakeEarc({0, 0}, a, b, 0, s, e, direction);
}

// The open flag is set before SetFromPolyLine so that the conversion sees whether to close the
// curve. The concrete type is returned because a test calls IsClosed on it.
std::shared_ptr<CKRVNurbs> Spline(std::vector<tagDVT2D> v, bool closed)
{
    CKRVPolyLine p;
    p.vertices = std::move(v);
    p.open = closed ? 0 : 1;
    auto c = std::make_shared<CKRVNurbs>();
    c->SetFromPolyLine(p);
    return c;
}

// direction is -1 where the curve rises through the line and 1 where it falls. A touch is either
// one record with 2 or -2, or a pair of 1 and -1 at the same x, depending on the routine.
struct Rec {
    double x;
    int32_t direction;
};

// Takes a pointer and a count so that both plain arrays and vectors fit. The failed count check
// returns from this helper only, before any record is read, and the caller's loop goes on with its
// next case.
void Expect(const tagDVT2DMN* got, int n, const std::vector<Rec>& want, const std::string& what)
{
    ASSERT_EQ(n, static_cast<int>(want.size())) << what;
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " record " << i;
        EXPECT_EQ(got[i].direction, want[i].direction) << what << " record " << i;
    }
}

// x²/16 + 1/4 = 1 gives x² = 12, so x is about 3.464.
const double kR3 = 2 * std::sqrt(3.0); // x of the 4 × 2 ellipse at y = ±1

} // namespace

TEST(EntityScanCrossings, KindTable)
{
    auto text = std::make_shared<CKRVText>();
    // Its segment passes (5, 5), yet the table expects no records at height 5: this routine does
    // not take a polyline apart.
    auto poly = std::make_shared<CKRVPolyLine>();
    poly->vertices = {{0, 0}, {10, 10}};
    // The ends of a line count exactly, so 2 is met and 2 + 1e-12 is not. A circle has a narrow
    // band beyond its top: 5e-11 above still gives a pair at x = 10, 2e-10 above gives nothing. At
    // height 23 the circle is 3 above its centre, so the crossings lie 4 to either side, at 6 and
    // 14.
    struct Case {
        const char* what;
        Ent e;
        double v;
        std::vector<Rec> want;
    } cases[] = {
        {"line rising", L({0, 0}, {4, 2}), 1, {{2, -1}}},
        {"line falling", L({4, 2}, {0, 0}), 1, {{2, 1}}},
        {"line at its upper end", L({0, 0}, {4, 2}), 2, {{4, -1}}},
        {"line just beyond its end", L({0, 0}, {4, 2}), 2 + 1e-12, {}},
        {"horizontal line", L({0, 1}, {4, 1}), 1, {}},
        {"construction line", CL({4, 2}, {0, 0}), 1, {{2, 1}}},
        {"circle through", C({10, 20}, 5), 23, {{6, 1}, {14, -1}}},
        {"circle at its top", C({10, 20}, 5), 25, {{10, -2}}},
        {"circle at its bottom", C({10, 20}, 5), 15, {{10, 2}}},
        {"circle within the band", C({10, 20}, 5), 25 + 5e-11, {{10, 1}, {10, -1}}},
        {"circle beyond the band", C({10, 20}, 5), 25 + 2e-10, {}},
        {"ellipse through", O({0, 0}, 4, 2, 0), 1, {{-kR3, 1}, {kR3, -1}}},
        {"ellipse at its top", O({0, 0}, 4, 2, 0), 2, {{0, 2}}},
        {"ellipse at its bottom", O({0, 0}, 4, 2, 0), -2, {{0, 2}}},
        {"ellipse missed", O({0, 0}, 4, 2, 0), 3, {}},
        {"ellipse turned upright", O({1, 0}, 4, 2, std::acos(-1.0) / 2), 0, {{-1, 1}, {3, -1}}},
        {"polyline", poly, 5, {}},
        {"text", text, 0, {}},
    };
    for (const Case& c : cases) {
        CKVt2DMNAr r;
        const int n = EntityScanCrossings(*c.e, c.v, r);
        EXPECT_EQ(r.size(), static_cast<size_t>(n)) << c.what;
        Expect(r.data(), n, c.want, c.what);
    }

    // The band clamps the record onto the top; tags already in the buffer stay.
    CKVt2DMNAr r(2, tagDVT2DMN{0, 0, 9, 0});
    ASSERT_EQ(EntityScanCrossings(*C({10, 20}, 5), 25 + 5e-11, r), 2);
    EXPECT_EQ(r[0].y, 25.0);
    EXPECT_EQ(r[1].tag, 9);
}

TEST(ArcScanCrossings, Table)
{
    // Circle of radius 5 about the origin; a non-zero flag runs through
    // increasing atan2 angles.
    const tagDVT2D east{5, 0}, north{0, 5}, west{-5, 0};
    // Flag 0 runs clockwise, which swaps the directions: the whole circle rises at -4 and falls at
    // 4. Equal start and end mean a full turn, not an empty arc. Touching the top gives a pair of
    // 1 and -1 here, where the full circle in the table above gives a single -2.
    struct Case {
        const char* what;
        std::shared_ptr<CKRVArc> arc;
        double v;
        std::vector<Rec> want;
    } cases[] = {
        {"quarter, flag 1", A({0, 0}, 5, east, north, 1), 3, {{4, -1}}},
        {"three quarters, flag 0", A({0, 0}, 5, east, north, 0), 3, {{-4, -1}}},
        {"three quarters below", A({0, 0}, 5, east, north, 0), -3, {{-4, -1}, {4, 1}}},
        {"quarter at its start", A({0, 0}, 5, east, north, 1), 0, {{5, -1}}},
        {"quarter ending at the top", A({0, 0}, 5, east, north, 1), 5, {{0, 1}, {0, -1}}},
        {"half touched at the top", A({0, 0}, 5, east, west, 1), 5, {{0, 1}, {0, -1}}},
        {"half touched within 1e-6", A({0, 0}, 5, east, west, 1), 5 + 5e-7, {{0, 1}, {0, -1}}},
        {"half missed by 2e-6", A({0, 0}, 5, east, west, 1), 5 + 2e-6, {}},
        {"half, line below", A({0, 0}, 5, east, west, 1), -1, {}},
        {"end accepted within 1e-5", A({0, 0}, 5, east, north, 1), -1e-7, {{5, -1}}},
        {"end beyond 1e-5", A({0, 0}, 5, east, north, 1), -1e-4, {}},
        {"whole circle", A({0, 0}, 5, east, east, 0), 3, {{-4, -1}, {4, 1}}},
    };
    for (const Case& c : cases) {
        // A horizontal line meets a circle at most twice, so two records are enough. The array is
        // filled while the arguments of Expect are evaluated, before its body reads the first n
        // entries.
        tagDVT2DMN r[2];
        Expect(r, ArcScanCrossings(*c.arc, c.v, r), c.want, c.what);
    }
    tagDVT2DMN r[2];
    ASSERT_EQ(ArcScanCrossings(*A({0, 0}, 5, east, west, 1), 5 + 5e-7, r), 2);
    EXPECT_EQ(r[0].y, 5.0); // clamped onto the top
}

TEST(EllipticArcScanCrossings, Table)
{
    // Semi-axes 4 and 2 about the origin; a non-zero flag runs through
    // increasing eccentric angles.
    const tagDVT2D east{4, 0}, north{0, 2}, west{-4, 0};
    // A touch gives one record whose sign follows the travel at that point: -2 when the arc moves
    // left there, 2 when it moves right. The full ellipse in the kind table differs, with 2 at
    // both top and bottom.
    struct Case {
        const char* what;
        std::shared_ptr<CKRVEarc> arc;
        double v;
        std::vector<Rec> want;
    } cases[] = {
        {"upper half", EA(4, 2, east, west, 1), 1, {{-kR3, 1}, {kR3, -1}}},
        {"upper half, line below", EA(4, 2, east, west, 1), -1, {}},
        {"upper half touched", EA(4, 2, east, west, 1), 2, {{0, -2}}},
        {"lower half", EA(4, 2, east, west, 0), -1, {{-kR3, -1}, {kR3, 1}}},
        {"lower half touched", EA(4, 2, east, west, 0), -2, {{0, -2}}},
        {"lower half, line above", EA(4, 2, east, west, 0), 1, {}},
        {"upper half of flag 0 touched", EA(4, 2, west, east, 0), 2, {{0, 2}}},
        {"lower half of flag 1 touched", EA(4, 2, west, east, 1), -2, {{0, 2}}},
        {"quarter", EA(4, 2, east, north, 1), 1, {{kR3, -1}}},
        {"quarter, other side", EA(4, 2, north, west, 1), 1, {{-kR3, 1}}},
    };
    for (const Case& c : cases) {
        tagDVT2DMN r[2];
        Expect(r, EllipticArcScanCrossings(*c.arc, c.v, r), c.want, c.what);
    }
}

TEST(CollectCrossParams, ChainsWithConnections)
{
    // Connections run from each piece's end to the next one's start and from the last end back to
    // the first start. With only the bottom and top edges, they supply the rise at x = 10 and the
    // fall at x = 0. A vertex passed through counts once and a local top not at all. A circle
    // counts on its own and does not break the chain around it, and the records come out sorted by
    // x, not by piece.
    struct Case {
        const char* what;
        std::vector<Ent> pieces;
        double v;
        std::vector<Rec> want;
    } cases[] = {
        {"square",
         {L({0, 0}, {10, 0}), L({10, 0}, {10, 10}), L({10, 10}, {0, 10}), L({0, 10}, {0, 0})},
         5,
         {{0, 1}, {10, -1}}},
        {"missing side closed by a connection",
         {L({0, 0}, {10, 0}), L({10, 0}, {10, 10}), L({10, 10}, {0, 10})},
         5,
         {{0, 1}, {10, -1}}},
        {"gap between pieces bridged",
         {L({0, 0}, {10, 0}), L({10, 10}, {0, 10})},
         5,
         {{0, 1}, {10, -1}}},
        {"along the bottom edge",
         {L({0, 0}, {10, 0}), L({10, 0}, {10, 10}), L({10, 10}, {0, 10})},
         0,
         {{0, 1}, {10, -1}}},
        {"arc side",
         {L({0, 0}, {10, 0}), A({10, 5}, 5, {10, 0}, {10, 10}, 1), L({10, 10}, {0, 10})},
         5,
         {{0, 1}, {15, -1}}},
        {"local top", {L({0, 0}, {5, 5}), L({5, 5}, {10, 0})}, 5, {}},
        {"vertex passed on", {L({0, 0}, {5, 5}), L({5, 5}, {0, 10})}, 5, {{0, 1}, {5, -1}}},
        {"single piece", {L({0, 0}, {5, 5})}, 2, {}},
        {"circle among lines",
         {C({20, 5}, 2), L({0, 0}, {10, 0}), L({10, 10}, {0, 10})},
         5,
         {{0, 1}, {10, -1}, {18, 1}, {22, -1}}},
    };
    for (const Case& c : cases) {
        // These pointers only borrow; c.pieces keeps the entities alive during the call.
        std::vector<const CKRsVt*> pieces;
        for (const Ent& e : c.pieces)
            pieces.push_back(e.get());
        CKVt2DMNAr out(5); // replaced
        // The first argument is the tag that every record of the chain must carry.
        const int32_t n = CollectCrossParams(7, pieces, c.v, out);
        EXPECT_EQ(out.size(), static_cast<size_t>(n)) << c.what;
        Expect(out.data(), n, c.want, c.what);
        for (const tagDVT2DMN& r : out)
            EXPECT_EQ(r.tag, 7) << c.what;
    }
}

TEST(RayCrossingsRightOf, KeepsCrossingsRightOfThePointInOrder)
{
    std::vector<Ent> owned = {
        L({10, 0}, {10, 10}), // 0: rising at x = 10
        C({20, 5}, 2),        // 1: x = 18 down, 22 up
        L({-5, 0}, {-5, 10}), // 2: left of the point
        L({0, 5}, {30, 5}),   // 3: box does not span y strictly
        C({30, 3}, 2),        // 4: touched at its top: box ends at y
        L({40, 10}, {40, 6}), // 5: box misses y
    };
    std::vector<CKRsVt*> table;
    for (const Ent& e : owned)
        table.push_back(e.get());
    // Out of table order, to show that the result is sorted by x. 7 and -1 lie outside the six
    // entries and must be skipped.
    const std::vector<int32_t> indices = {1, 0, 2, 3, 4, 5, 7, -1};

    CKVt2DMNAr out = {{18, 5, 99, 1}}; // kept, and ahead of equal x
    // The result is a flag, not a count: it is 1 although three records are added.
    EXPECT_EQ(RayCrossingsRightOf({0, 5}, table, indices, out), 1);
    const Rec want[] = {{10, -1}, {18, 1}, {18, 1}, {22, -1}};
    const int32_t tags[] = {0, 99, 1, 1};
    ASSERT_EQ(out.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].x, want[i].x) << i;
        EXPECT_EQ(out[i].direction, want[i].direction) << i;
        EXPECT_EQ(out[i].tag, tags[i]) << i;
    }

    // A crossing at the point's own x is not right of it.
    CKVt2DMNAr none;
    // Entities 3, 4 and 5 reach further right than x = 22, so an empty result also shows that
    // their boxes keep them out.
    EXPECT_EQ(RayCrossingsRightOf({22, 5}, table, indices, none), 0);
    EXPECT_TRUE(none.empty());
}

TEST(EntityScanCrossings, ClosedSplineThroughItsSamples)
{
    auto closed = Spline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    ASSERT_EQ(closed->IsClosed(), 1);
    // Down on the left and up on the right, near the fit points' sides.
    CKVt2DMNAr r;
    ASSERT_EQ(EntityScanCrossings(*closed, 5, r), 2);
    EXPECT_EQ(r[0].direction, 1);
    EXPECT_EQ(r[1].direction, -1);
    // The spline may bulge between its fit points, so x is held only loosely to the sides at 0 and
    // 10.
    EXPECT_LT(std::fabs(r[0].x - 0), 3);
    EXPECT_LT(std::fabs(r[1].x - 10), 3);
    // Above the curve: nothing.
    EXPECT_EQ(EntityScanCrossings(*closed, 20, r), 0);
    // The two records of the previous call are gone: this routine replaces the buffer's contents,
    // while RayCrossingsRightOf adds to them.
    EXPECT_TRUE(r.empty());
}

TEST(RayCrossingsRightOf, SplineCrossingMoreOftenThanFourTimes)
{
    // A zigzag through the line six times: more records than a fixed
    // scratch of four would hold. (At y = 5 the crossings fall on sample
    // vertices, which an open curve reports once per segment.)
    auto wave = Spline({{0, 0}, {2, 10}, {4, 0}, {6, 10}, {8, 0}, {10, 10}, {12, 0}}, false);
    std::vector<CKRsVt*> table = {wave.get()};
    const std::vector<int32_t> indices = {0};
    CKVt2DMNAr out;
    ASSERT_EQ(RayCrossingsRightOf({-1, 4.321}, table, indices, out), 1);
    ASSERT_EQ(out.size(), 6u);
    for (size_t i = 0; i < out.size(); ++i) {
        // The wave starts at the bottom, so its crossings alternate from a rise: -1 at even
        // positions, 1 at odd ones.
        EXPECT_EQ(out[i].direction, i % 2 == 0 ? -1 : 1) << i;
        EXPECT_EQ(out[i].tag, 0);
        if (i > 0) {
            EXPECT_GT(out[i].x, out[i - 1].x);
        }
    }

    // A chain of one piece gives no records, so a second piece is needed. The tail and the
    // connection from (12, -5) back to (0, 0) stay below the scan line and add no crossing to the
    // wave's six.
    Ent tail = L({12, 0}, {12, -5});
    std::vector<const CKRsVt*> chain = {wave.get(), tail.get()};
    CKVt2DMNAr crossings;
    EXPECT_EQ(CollectCrossParams(0, chain, 4.321, crossings), 6);
    // Through the sample vertices the chain's reduction counts each once.
    EXPECT_EQ(CollectCrossParams(0, chain, 5, crossings), 6);
}
