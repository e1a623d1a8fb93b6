// Spline parameters, pieces and trims, checked against an independent
// model: curves are evaluated here by the Cox–de Boor basis recursion
// (not the library's de Boor triangle), parameters come from curves whose
// parameterisation is known in closed form, and crossings from symmetry
// or a dense polyline of the model curve.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "entities/nurbs.h"
#include "entities/polyline.h"
#include "entities/trace/trace_path.h"
#include "geometry/pick_tolerance.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- The model ----

// N_{i,p}(t) by the recursion, 0/0 taken as 0; at the range's end the
// last non-empty knot interval counts as closed.
double Basis(const std::vector<double>& u, int i, int p, double t, double end)
{
    if (p == 0) {
        if (u[i] <= t && t < u[i + 1])
            return 1.0;
        return t == end && u[i] < u[i + 1] && u[i + 1] == end ? 1.0 : 0.0;
    }
    double v = 0.0;
    if (u[i + p] != u[i])
        v += (t - u[i]) / (u[i + p] - u[i]) * Basis(u, i, p - 1, t, end);
    if (u[i + p + 1] != u[i + 1])
        v += (u[i + p + 1] - t) / (u[i + p + 1] - u[i + 1]) * Basis(u, i + 1, p - 1, t, end);
    return v;
}

tagDVT2D ModelPoint(const tagRVSPLINE& c, double t)
{
    const int p = c.degree;
    const double end = c.knots[c.knots.size() - p - 1];
    double x = 0, y = 0, w = 0;
    for (size_t i = 0; i < c.controlPoints.size(); ++i) {
        const double wi = c.weights.empty() ? 1.0 : c.weights[i];
        const double n = Basis(c.knots, static_cast<int>(i), p, t, end) * wi;
        x += n * c.controlPoints[i].x;
        y += n * c.controlPoints[i].y;
        w += n;
    }
    return {x / w, y / w};
}

double Dist(tagDVT2D a, tagDVT2D b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// ---- Fixtures ----

std::unique_ptr<CKRVNurbs> FromPoints(std::vector<tagDVT2D> v, bool closed)
{
    CKRVPolyLine poly;
    poly.vertices = std::move(v);
    poly.open = closed ? 0 : 1;
    auto c = std::make_unique<CKRVNurbs>();
    c->SetFromPolyLine(poly);
    return c;
}

std::unique_ptr<CKRVNurbs> WithKnots(int degree, std::vector<double> knots,
                                     std::vector<tagDVT2D> points, std::vector<double> weights = {},
                                     uint16_t flags = 0)
{
    auto c = std::make_unique<CKRVNurbs>();
    c->degree = static_cast<uint16_t>(degree);
    c->knots = std::move(knots);
    c->controlPoints = std::move(points);
    c->weights = std::move(weights);
    c->flags = flags;
    return c;
}

// The quarter circle of radius 10 about the origin as a rational quadratic.
std::unique_ptr<CKRVNurbs> QuarterCircle()
{
    return WithKnots(2, {0, 0, 0, 1, 1, 1}, {{10, 0}, {10, 10}, {0, 10}}, {1, std::sqrt(0.5), 1});
}

// A whole circle of radius 10 about (5, 5) from four quarters, closed.
std::unique_ptr<CKRVNurbs> FullCircle()
{
    const double w = std::sqrt(0.5);
    return WithKnots(
        2, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4},
        {{15, 5}, {15, 15}, {5, 15}, {-5, 15}, {-5, 5}, {-5, -5}, {5, -5}, {15, -5}, {15, 5}},
        {1, w, 1, w, 1, w, 1, w, 1}, kNurbsClosed);
}

// Clamped cubic with simple interior knots 1, 2, 3 whose control point x
// coordinates are the knot averages (Greville abscissae), so x(t) = t.
std::unique_ptr<CKRVNurbs> GrevilleCubic()
{
    const std::vector<double> u = {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
    const double y[] = {0, 3, -2, 4, 1, -3, 2};
    std::vector<tagDVT2D> points;
    for (int i = 0; i < 7; ++i)
        points.push_back({(u[i + 1] + u[i + 2] + u[i + 3]) / 3, y[i]});
    return WithKnots(3, u, points);
}

// A closed figure eight through six points, symmetric under the point
// reflection through the origin that maps point i to point i + 3 and
// under t ↦ 5 − t, so it passes the origin at t = 2.5 and t = 5.5.
std::unique_ptr<CKRVNurbs> FigureEight()
{
    return FromPoints({{15, 5}, {25, 0}, {15, -5}, {-15, 5}, {-25, 0}, {-15, -5}}, true);
}

// An open curve that loops once; mirror symmetric in y under t ↦ 4 − t.
std::unique_ptr<CKRVNurbs> Alpha()
{
    return FromPoints({{0, 10}, {20, -5}, {30, 0}, {20, 5}, {0, -10}}, false);
}

// ---- Parameters ----

TEST(NurbsParams, QuadraticBezierPointsGiveTheirParameter)
{
    // C(t) = (20t, 40t(1 − t)).
    auto c = WithKnots(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {10, 20}, {20, 0}});
    for (double t : {0.0, 0.05, 0.25, 0.5, 0.8, 1.0}) {
        const tagDVT2D p{20 * t, 40 * t * (1 - t)};
        EXPECT_NEAR(c->ParamOfPoint(p), t, 1e-4) << t;
    }
    // Off the curve: the parameter of the nearest place.
    EXPECT_NEAR(c->ParamOfPoint({10, 25}), 0.5, 1e-4);
}

TEST(NurbsParams, CircleArcPointsGiveTheirRationalParameter)
{
    // On the rational quarter circle a point at angle θ has
    // t = s/(1 + s) with s = sin(θ/2)/sin((π/2 − θ)/2).
    auto c = QuarterCircle();
    for (double deg : {0.0, 10.0, 30.0, 45.0, 60.0, 85.0, 90.0}) {
        const double th = deg * kPi / 180;
        const double s = std::sin(th / 2) / std::sin((kPi / 2 - th) / 2);
        const double expected = th >= kPi / 2 ? 1.0 : s / (1 + s);
        EXPECT_NEAR(c->ParamOfPoint({10 * std::cos(th), 10 * std::sin(th)}), expected, 1e-4) << deg;
    }
}

TEST(NurbsParams, CubicWithInteriorKnotsAndEndsClamp)
{
    auto c = GrevilleCubic();
    for (double t : {0.0, 0.4, 1.0, 1.5, 2.0, 2.75, 3.9, 4.0}) {
        const tagDVT2D p = ModelPoint(*c, t);
        ASSERT_NEAR(p.x, t, 1e-12); // the fixture's premise
        // Between samples the parameter is interpolated along the chord,
        // whose speed varies where the sampling is coarse.
        EXPECT_NEAR(c->ParamOfPoint(p), t, 1e-3) << t;
    }
    // Beyond the end of an open curve: its last parameter.
    EXPECT_DOUBLE_EQ(c->ParamOfPoint({9, ModelPoint(*c, 4).y}), 4.0);
    EXPECT_DOUBLE_EQ(c->ParamOfPoint({-5, 0}), 0.0);
}

TEST(NurbsParams, StraightFormIsALineParameter)
{
    CKRVNurbs c;
    c.fitPoints = {{0, 0}, {10, 0}};
    c.fitCount = 2;
    EXPECT_DOUBLE_EQ(c.ParamOfPoint({2.5, 3}), 0.25);
    EXPECT_DOUBLE_EQ(c.ParamOfPoint({15, 0}), 1.5);
    EXPECT_DOUBLE_EQ(c.ParamRange(), 1.0);
}

TEST(NurbsParams, DistancesWrapOnClosedCurvesOnly)
{
    // Fit point i lies at parameter i; four closed points give period 4.
    auto closed = FromPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    auto open = FromPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
    const tagDVT2D f1{10, 0}, f3{0, 10};
    struct Case {
        const CKRVNurbs* curve;
        int sense;
        double from;
        tagDVT2D p;
        double expected;
    } cases[] = {
        {closed.get(), 0, 3.5, f1, 1.5}, // forward over the start
        {closed.get(), 1, 3.5, f1, 2.5}, // backward: 3.5 − 1
        {closed.get(), 0, 0.5, f3, 2.5}, // forward without wrap
        {closed.get(), 1, 0.5, f3, 1.5}, // backward over the start
        {open.get(), 0, 2.5, f1, -1.5},  // open: plain difference
        {open.get(), 1, 0.5, f3, -2.5},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(k.curve->ParamDistance(k.sense, k.from, &k.p), k.expected, 1e-9)
            << k.sense << ' ' << k.from;
    EXPECT_DOUBLE_EQ(closed->ParamDistance(0, 1.0, nullptr), 4.0);
    EXPECT_DOUBLE_EQ(open->ParamDistance(0, 1.0, nullptr), 3.0);
}

// ---- Cutting into pieces ----

struct Expected {
    double t0, t1;
    uint8_t f0, f1;
};

void ExpectPieces(const CMxTrackPath& path, const std::vector<Expected>& want)
{
    ASSERT_EQ(path.PieceCount(), static_cast<int64_t>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const CMxPtrk& p = path.pieces[static_cast<int64_t>(i)];
        EXPECT_NEAR(p.startParam, want[i].t0, 1e-9) << i;
        EXPECT_NEAR(p.endParam, want[i].t1, 1e-9) << i;
        EXPECT_EQ(p.startFlags, want[i].f0) << i;
        EXPECT_EQ(p.endFlags, want[i].f1) << i;
        EXPECT_EQ(p.reversed, 0);
        EXPECT_EQ(p.whole, 0);
        EXPECT_EQ(p.entityIndex, 7);
    }
}

TEST(NurbsPieces, OpenCurveCutsAtPointsAndMergesCutsAtItsEnds)
{
    const std::vector<tagDVT2D> f = {{0, 0}, {10, 5}, {20, 0}, {30, 5}, {40, 0}};
    auto c = FromPoints(f, false);
    struct Case {
        std::vector<tagDVT2D> cuts;
        std::vector<Expected> pieces;
    } cases[] = {
        {{f[3], f[1]}, {{0, 1, 0x30, 0x31}, {1, 3, 0x31, 0x31}, {3, 4, 0x31, 0x30}}},
        // Cuts at the ends add nothing.
        {{f[4], f[3], f[0], f[1]}, {{0, 1, 0x30, 0x31}, {1, 3, 0x31, 0x31}, {3, 4, 0x31, 0x30}}},
        // One cut at the very end: the last piece has no length.
        {{f[4]}, {{0, 4, 0x30, 0x31}, {4, 4, 0x31, 0x30}}},
        {{f[0]}, {{0, 4, 0x30, 0x30}}},
    };
    for (const Case& k : cases) {
        CMxTrackPath path;
        const int n =
            c->SortPointsAlong(path, nullptr, 7, static_cast<int>(k.cuts.size()), k.cuts.data());
        EXPECT_EQ(n, static_cast<int>(k.pieces.size()));
        ExpectPieces(path, k.pieces);
        EXPECT_EQ(path.pieces[0].start, f[0]);
        EXPECT_EQ(path.pieces[path.PieceCount() - 1].end, f[4]);
    }
}

TEST(NurbsPieces, ClosedCurveWrapsItsLastPiece)
{
    auto c = FromPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    const tagDVT2D cuts[] = {{10, 10}, {0, 0}, {10, 0}};
    CMxTrackPath path;
    EXPECT_EQ(c->SortPointsAlong(path, nullptr, 7, 3, cuts), 3);
    ExpectPieces(path, {{0, 1, 0x31, 0x31}, {1, 2, 0x31, 0x31}, {2, 0, 0x31, 0x31}});
    EXPECT_EQ(path.pieces[2].start, cuts[0]);
    EXPECT_EQ(path.pieces[2].end, cuts[1]);
    double t0 = 0, t1 = 0;
    ASSERT_TRUE(c->GetPieceParams(path.pieces[2], t0, t1));
    EXPECT_NEAR(t0, 2, 1e-9);
    EXPECT_NEAR(t1, 4, 1e-9); // moved on by the period

    CMxTrackPath none;
    EXPECT_EQ(c->SortPointsAlong(none, nullptr, 7, 1, cuts), 0);
    EXPECT_EQ(none.PieceCount(), 0);
}

TEST(NurbsPieces, PieceParamsComeFromPointsOnceAndFollowTheDirection)
{
    auto c = FromPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    CMxPtrk piece;
    piece.start = {10, 10};
    piece.startFlags = CMxPtrk::kHasPoint;
    piece.end = {10, 0};
    piece.endFlags = CMxPtrk::kHasPoint | CMxPtrk::kHasParam;
    piece.endParam = 1.0;
    double t0 = 0, t1 = 0;
    piece.reversed = 1;
    ASSERT_TRUE(c->GetPieceParams(piece, t0, t1));
    EXPECT_NEAR(t0, 2, 1e-9);
    EXPECT_NEAR(t1, 1, 1e-9); // already behind the start
    EXPECT_EQ(piece.startFlags, CMxPtrk::kHasPoint | CMxPtrk::kHasParam);
    EXPECT_NEAR(piece.startParam, 2, 1e-9);
    piece.reversed = 0;
    ASSERT_TRUE(c->GetPieceParams(piece, t0, t1));
    EXPECT_NEAR(t1, 5, 1e-9);
    EXPECT_DOUBLE_EQ(piece.endParam, 1.0); // the stored one stays

    piece.endFlags = 0;
    EXPECT_FALSE(c->GetPieceParams(piece, t0, t1));
}

TEST(NurbsPieces, MidPointOfAWrappedPieceLiesJustPastTheStart)
{
    auto c = FromPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    CMxPtrk piece;
    piece.startFlags = piece.endFlags = CMxPtrk::kHasParam | CMxPtrk::kCut;
    piece.startParam = 3.5;
    piece.endParam = 1.0; // middle 4.25, past f = 4
    tagDVT2D mid;
    ASSERT_TRUE(c->PieceMidPoint(piece, &mid));
    EXPECT_LT(Dist(mid, ModelPoint(*c, 0.25)), 1e-3);

    // Without a cut end: the middle of the curve's parameters.
    CMxPtrk whole;
    ASSERT_TRUE(c->PieceMidPoint(whole, &mid));
    EXPECT_LT(Dist(mid, ModelPoint(*c, 2.0)), 1e-9);
    EXPECT_TRUE(c->PieceMidPoint(whole, nullptr));
}

TEST(NurbsPieces, DistanceIsMeasuredOnThePieceAlone)
{
    auto c = FromPoints({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false);
    CMxPtrk piece;
    piece.start = {10, 0};
    piece.end = {20, 0};
    piece.startFlags = piece.endFlags = CMxPtrk::kHasPoint | CMxPtrk::kCut;
    int32_t index = -1;
    double d2 = -1;
    EXPECT_TRUE(c->PieceDistance(piece, {15, 1}, kDefaultPickTolerance, index, d2));
    EXPECT_NEAR(d2, 1.0, 1e-9);
    // Beside the curve but beyond the piece (and its tolerance).
    d2 = -1;
    EXPECT_FALSE(c->PieceDistance(piece, {25, 0.5}, kDefaultPickTolerance, index, d2));
    EXPECT_EQ(d2, -1);
    // Without a cut end the whole curve answers.
    CMxPtrk whole;
    whole.startFlags = whole.endFlags = CMxPtrk::kHasPoint;
    EXPECT_TRUE(c->PieceDistance(whole, {25, 0.5}, kDefaultPickTolerance, index, d2));
    EXPECT_NEAR(d2, 0.25, 1e-9);
}

// ---- Extracted pieces ----

CMxPtrk ParamPiece(double t0, double t1, bool reversed = false)
{
    CMxPtrk p;
    p.startFlags = p.endFlags = CMxPtrk::kHasParam | CMxPtrk::kCut;
    p.startParam = t0;
    p.endParam = t1;
    p.reversed = reversed ? 1 : 0;
    return p;
}

// The piece's curve over its own range against the original over the
// piece's stretch (`shift` added to original parameters beyond `wrapAt`).
void ExpectSameCurve(const CKRVNurbs& original, const CKRVNurbs& piece, double ts, double te,
                     bool reversed, double period = 0)
{
    ASSERT_FALSE(piece.knots.empty());
    const int p = piece.degree;
    const double g = piece.knots[p], f = piece.knots[piece.knots.size() - p - 1];
    const double length = te - ts;
    EXPECT_NEAR(f - g, length, 1e-12);
    for (int i = 0; i <= 40; ++i) {
        const double s = length * i / 40;
        double t = ts + s;
        if (period > 0 && t > original.LastParam())
            t -= period;
        const tagDVT2D want = ModelPoint(original, t);
        const tagDVT2D got = ModelPoint(piece, reversed ? f - s : g + s);
        EXPECT_LT(Dist(want, got), 1e-9) << "s " << s;
    }
    // Clamped: the first and last control points are the ends.
    EXPECT_LT(Dist(piece.controlPoints.front(), ModelPoint(piece, g)), 1e-9);
    EXPECT_LT(Dist(piece.controlPoints.back(), ModelPoint(piece, f)), 1e-9);
    EXPECT_EQ(piece.flags & kNurbsClosed, 0);
    EXPECT_NE(piece.flags & kNurbsPiece, 0);
    EXPECT_EQ(piece.fitCount, 0);
}

TEST(NurbsExtract, PiecesEvaluateAsTheOriginalOverTheirStretch)
{
    auto greville = GrevilleCubic();
    auto circle = FullCircle();
    auto points = FromPoints({{0, 0}, {10, 5}, {20, 0}, {30, 5}, {40, 0}}, false);
    struct Case {
        const char* name;
        const CKRVNurbs* curve;
        double t0, t1;
        bool reversed;
        double period;
    } cases[] = {
        {"neighbouring spans", greville.get(), 0.5, 1.5, false, 0},
        {"across spans", greville.get(), 0.3, 3.7, false, 0},
        {"knot to knot", greville.get(), 1.0, 3.0, false, 0},
        {"whole", greville.get(), 0.0, 4.0, false, 0},
        {"one span", greville.get(), 2.2, 2.6, false, 0},
        {"reversed", greville.get(), 3.2, 0.7, true, 0},
        {"rational", circle.get(), 0.25, 2.5, false, 0},
        {"rational over the start", circle.get(), 3.5, 0.75, false, 4},
        {"from points", points.get(), 0.4, 2.9, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CKRVNurbs piece;
        k.curve->ExtractPiece(piece, ParamPiece(k.t0, k.t1, k.reversed));
        const double ts = k.reversed ? k.t1 : k.t0;
        double te = k.reversed ? k.t0 : k.t1;
        if (te < ts)
            te += k.period;
        ExpectSameCurve(*k.curve, piece, ts, te, k.reversed, k.period);
    }
}

TEST(NurbsExtract, BetweenFitPointsCopiesTheSpans)
{
    auto c = FromPoints({{0, 0}, {10, 5}, {20, 0}, {30, 5}, {40, 0}}, false);
    CMxPtrk piece;
    piece.start = {10, 5};
    piece.end = {30, 5};
    piece.startFlags = piece.endFlags = CMxPtrk::kHasPoint | CMxPtrk::kCut;
    double t0 = 0, t1 = 0;
    ASSERT_TRUE(c->GetPieceParams(piece, t0, t1));
    CKRVNurbs out;
    c->ExtractPiece(out, piece);
    EXPECT_EQ(out.knots, (std::vector<double>{1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3}));
    ASSERT_EQ(out.controlPoints.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(out.controlPoints[i], c->controlPoints[3 + i]) << i;
    EXPECT_TRUE(out.weights.empty());
}

TEST(NurbsExtract, OneSpanCutTwiceEndsExactlyAtTheCutPoints)
{
    auto c = GrevilleCubic();
    CMxPtrk piece = ParamPiece(2.2, 2.6);
    piece.start = {2.2, 7};
    piece.end = {2.6, -7};
    piece.startFlags |= CMxPtrk::kHasPoint;
    piece.endFlags |= CMxPtrk::kHasPoint;
    CKRVNurbs out;
    c->ExtractPiece(out, piece);
    EXPECT_EQ(out.knots, (std::vector<double>{2.2, 2.2, 2.2, 2.2, 2.6, 2.6, 2.6, 2.6}));
    ASSERT_EQ(out.controlPoints.size(), 4u);
    EXPECT_EQ(out.controlPoints.front(), piece.start);
    EXPECT_EQ(out.controlPoints.back(), piece.end);
}

// ---- Self-crossings ----

// Crossings of a dense polyline of the model curve with itself.
std::vector<tagDVT2D> DenseCrossings(const CKRVNurbs& c, int n)
{
    const double g = c.FirstParam(), f = c.LastParam();
    std::vector<tagDVT2D> pts;
    for (int i = 0; i <= n; ++i)
        pts.push_back(ModelPoint(c, g + (f - g) * i / n));
    std::vector<tagDVT2D> found;
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1 && Dist(pts[0], pts[n]) < 1e-9)
                continue;
            const tagDVT2D a = pts[i], b = pts[i + 1], c0 = pts[j], d = pts[j + 1];
            const double den = (b.x - a.x) * (d.y - c0.y) - (b.y - a.y) * (d.x - c0.x);
            if (den == 0)
                continue;
            const double s = ((c0.x - a.x) * (d.y - c0.y) - (c0.y - a.y) * (d.x - c0.x)) / den;
            const double r = ((c0.x - a.x) * (b.y - a.y) - (c0.y - a.y) * (b.x - a.x)) / den;
            if (s >= 0 && s < 1 && r >= 0 && r < 1)
                found.push_back({a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)});
        }
    return found;
}

TEST(NurbsSelfCrossings, FoundWhereTheModelCrossesAndNowhereElse)
{
    auto eight = FigureEight();
    auto alpha = Alpha();
    auto convex = FromPoints({{0, 0}, {10, -2}, {20, 0}, {22, 10}, {10, 14}, {-2, 8}}, true);
    auto greville = GrevilleCubic();
    for (const CKRVNurbs* c : {eight.get(), alpha.get(), convex.get(), greville.get()}) {
        const std::vector<tagDVT2D> want = DenseCrossings(*c, 4000);
        CMxCalCrsAr list;
        ASSERT_EQ(FindNurbsSelfCrossings(*c, list), static_cast<int64_t>(want.size()));
        for (size_t i = 0; i < want.size(); ++i) {
            const CMxCrs& x = list[static_cast<int64_t>(i)];
            EXPECT_LT(Dist({x.x, x.y}, want[i]), 1e-3);
            // Both parameters lead to the crossing on the model curve.
            EXPECT_LT(Dist(ModelPoint(*c, x.t1), {x.x, x.y}), 1e-3);
            EXPECT_LT(Dist(ModelPoint(*c, x.t2), {x.x, x.y}), 1e-3);
            EXPECT_LT(x.t1, x.t2);
        }
    }
    CMxCalCrsAr list;
    ASSERT_EQ(FindNurbsSelfCrossings(*eight, list), 1);
    EXPECT_LT(Dist({list[0].x, list[0].y}, {0, 0}), 1e-4);
    EXPECT_NEAR(list[0].t1, 2.5, 1e-3);
    EXPECT_NEAR(list[0].t2, 5.5, 1e-3);
}

TEST(NurbsSelfCrossings, NearerParamGoesTheShortWayRoundClosedCurves)
{
    struct Case {
        double h, a, b;
        bool closed;
        double expected;
    } cases[] = {
        {1.0, 0.5, 3.0, false, 0.5},  {2.5, 0.5, 3.0, false, 3.0},
        {3.9, 0.5, 3.0, false, 3.0},  {3.9, 0.5, 3.0, true, 0.5}, // 0.6 the short way against 0.9
        {1.75, 0.5, 3.0, false, 0.5},                             // a tie keeps a
    };
    for (const Case& k : cases)
        EXPECT_EQ(NearerCrossingParam(k.h, k.a, k.b, k.closed, 4.0), k.expected) << k.h;
}

// ---- Trims ----

TEST(NurbsTrim, BothCutsAtOneCrossingGiveItsLoop)
{
    auto c = FigureEight();
    CMxPtrk out;
    out.start = {99, 99};
    ASSERT_TRUE(c->TrimAt({0.1, 0.05}, {20, 0}, {-0.05, 0.1}, out, 0));
    EXPECT_EQ(out.reversed, 0);
    EXPECT_EQ(out.whole, 0);
    EXPECT_EQ(out.startFlags, 0x21);
    EXPECT_EQ(out.endFlags, 0x21);
    EXPECT_NEAR(out.startParam, 2.5, 1e-3);
    EXPECT_NEAR(out.endParam, 5.5, 1e-3);
}

TEST(NurbsTrim, ClosedCurveCutsAwayFromCrossings)
{
    // On the figure eight the crossing lies far from fit points 0 and 1,
    // on the convex square it does not exist: the rule is the same, the
    // curve with a crossing takes the other way round unless inverted.
    auto eight = FigureEight();
    auto square = FromPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    struct Case {
        const CKRVNurbs* curve;
        double from, to, toward;
        int invert;
        uint8_t reversed;
    } cases[] = {
        {square.get(), 0, 1, 0.5, 0, 0}, {square.get(), 0, 1, 0.5, 1, 1},
        {square.get(), 0, 1, 2.5, 0, 1}, {square.get(), 1, 0, 2.5, 0, 0},
        {eight.get(), 0, 1, 0.5, 0, 1},  {eight.get(), 0, 1, 0.5, 1, 1},
        {eight.get(), 0, 1, 1.75, 0, 0},
    };
    for (const Case& k : cases) {
        const tagDVT2D from = ModelPoint(*k.curve, k.from), to = ModelPoint(*k.curve, k.to);
        CMxPtrk out;
        ASSERT_TRUE(k.curve->TrimAt(from, ModelPoint(*k.curve, k.toward), to, out, k.invert));
        EXPECT_EQ(out.reversed, k.reversed) << k.toward << ' ' << k.invert;
        EXPECT_EQ(out.whole, 0);
        EXPECT_EQ(out.startFlags, 0x31);
        EXPECT_EQ(out.endFlags, 0x31);
        EXPECT_EQ(out.start, from);
        EXPECT_LT(Dist(out.end, to), 1e-3);
        EXPECT_NEAR(out.startParam, k.from, 1e-4);
        EXPECT_NEAR(out.endParam, k.to, 1e-3);
    }
}

TEST(NurbsTrim, CutsSnapToACrossingWithinTwoTenths)
{
    auto c = FigureEight();
    // Distances along the curve near the crossing, by its speed there.
    const double speed = Dist(ModelPoint(*c, 2.5 + 1e-6), ModelPoint(*c, 2.5)) / 1e-6;
    const tagDVT2D far = ModelPoint(*c, 1.0);
    struct Case {
        double t;
        bool snapped;
    } cases[] = {
        {2.5 + 0.15 / speed, true}, {2.5 + 0.25 / speed, false}, {2.5 - 0.1 / speed, true}};
    for (const Case& k : cases) {
        const tagDVT2D from = ModelPoint(*c, k.t);
        ASSERT_EQ(Dist(from, {0, 0}) < 0.2, k.snapped); // the fixture's premise
        CMxPtrk out;
        ASSERT_TRUE(c->TrimAt(from, ModelPoint(*c, 1.5), far, out, 0));
        if (k.snapped) {
            // Described by parameters: the crossing's branch nearer to `toward`.
            EXPECT_EQ(out.startFlags, 0x21) << k.t;
            EXPECT_NEAR(out.startParam, 2.5, 1e-3);
            EXPECT_NEAR(out.endParam, 1.0, 1e-3);
            EXPECT_EQ(out.reversed, 1); // toward lies behind the crossing
        } else {
            EXPECT_EQ(out.startFlags, 0x31) << k.t;
            EXPECT_NEAR(out.startParam, k.t, 1e-4);
        }
    }
}

TEST(NurbsTrim, OpenCurveFromACrossingAndWithoutOne)
{
    auto alpha = Alpha();
    CMxCalCrsAr list;
    ASSERT_EQ(FindNurbsSelfCrossings(*alpha, list), 1);
    const CMxCrs x = list[0];
    EXPECT_NEAR(x.y, 0, 1e-4); // on the mirror line
    EXPECT_NEAR(x.t1 + x.t2, 4, 1e-3);

    // From the crossing towards the end: the branch through the end.
    CMxPtrk out;
    ASSERT_LT(x.t2, 3.6);
    ASSERT_TRUE(
        alpha->TrimAt({x.x, x.y}, ModelPoint(*alpha, 3.9), ModelPoint(*alpha, 3.6), out, 1));
    EXPECT_EQ(out.reversed, 0);
    EXPECT_EQ(out.startFlags, 0x21);
    EXPECT_EQ(out.endFlags, 0x21);
    EXPECT_NEAR(out.startParam, x.t2, 1e-9);
    EXPECT_NEAR(out.endParam, 3.6, 1e-3);
    // Back to the start: reversed, and the end reaches the curve's start.
    ASSERT_TRUE(alpha->TrimAt({x.x, x.y}, ModelPoint(*alpha, 0.1), {0, 10}, out, 0));
    EXPECT_EQ(out.reversed, 1);
    EXPECT_NEAR(out.startParam, x.t1, 1e-9);
    EXPECT_EQ(out.startFlags, 0x21);
    EXPECT_EQ(out.endFlags, 0x20);

    // A curve that does not cross itself trims by the plain rule.
    auto open = FromPoints({{0, 0}, {10, 5}, {20, 0}, {30, 5}}, false);
    ASSERT_TRUE(open->TrimAt({10, 5}, {30, 5}, {30, 5.5}, out, 1));
    EXPECT_EQ(out.reversed, 0); // invert plays no part
    EXPECT_EQ(out.startFlags, 0x11);
    EXPECT_EQ(out.endFlags, 0x10);
    EXPECT_EQ(out.end, (tagDVT2D{30, 5}));
    EXPECT_FALSE(open->TrimAt({10, 5}, {30, 5}, {10, 5.1}, out, 0));
}

} // namespace

TEST(NurbsTrim, OpenCurveCutsLessThanAThousandthApartGiveNothing)
{
    // The alpha curve over parameters a thousand times shorter: half a
    // millimetre from the crossing is far in space, near in parameter.
    auto c = Alpha();
    for (double& u : c->knots)
        u *= 0.001;
    c->ClearCache();
    CMxCalCrsAr list;
    ASSERT_EQ(FindNurbsSelfCrossings(*c, list), 1);
    const CMxCrs x = list[0];
    const double speed = Dist(ModelPoint(*c, x.t2 + 1e-9), ModelPoint(*c, x.t2)) / 1e-9;
    const double t = x.t2 + 0.5 / speed;
    const tagDVT2D p = ModelPoint(*c, t);
    ASSERT_GT(Dist(p, {x.x, x.y}), 0.2); // not snapped to the crossing
    CMxPtrk out;
    EXPECT_FALSE(c->TrimAt({x.x, x.y}, ModelPoint(*c, 0.0039), p, out, 0));
    // More than a thousandth apart, back along the loop, the piece is there.
    ASSERT_TRUE(c->TrimAt({x.x, x.y}, ModelPoint(*c, 0.0025), ModelPoint(*c, 0.0019), out, 0));
    EXPECT_EQ(out.reversed, 1);
    EXPECT_NEAR(out.startParam, x.t2, 1e-12);
    EXPECT_NEAR(out.endParam, 0.0019, 1e-5);
}

// The straight two-point form is an open curve: its points are its ends, so
// a trim stops at them and a trim of nothing records nothing.
TEST(NurbsTrim, StraightFormTrimsAsAnOpenCurve)
{
    CKRVNurbs c;
    c.fitPoints = {{0, 0}, {10, 0}};
    c.fitCount = 2;
    const std::optional<EndPoints> ends = c.GetEndPoints();
    ASSERT_TRUE(ends.has_value());
    EXPECT_EQ(ends->start, (tagDVT2D{0, 0}));
    EXPECT_EQ(ends->end, (tagDVT2D{10, 0}));

    struct Case {
        const char* name;
        tagDVT2D from, pick;
        int reversed;
        tagDVT2D end;
        bool startCut, endCut;
    } cases[] = {
        {"between two inner points", {2, 0}, {8, 0}, 0, {8, 0}, true, true},
        {"the other way", {8, 0}, {2, 0}, 1, {2, 0}, true, true},
        {"from the start past the end", {0, 0}, {15, 0}, 0, {10, 0}, false, false},
        {"from inside past the start", {4, 0}, {-5, 3}, 1, {0, 0}, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CMxPtrk out;
        ASSERT_TRUE(c.TrimAt(k.from, k.pick, k.pick, out, 0));
        EXPECT_EQ(out.whole, 0);
        EXPECT_EQ(out.reversed, k.reversed);
        EXPECT_EQ(out.start, k.from);
        EXPECT_NEAR(out.end.x, k.end.x, 1e-12);
        EXPECT_NEAR(out.end.y, k.end.y, 1e-12);
        EXPECT_EQ((out.startFlags & CMxPtrk::kCut) != 0, k.startCut);
        EXPECT_EQ((out.endFlags & CMxPtrk::kCut) != 0, k.endCut);
    }
    // Start and end on one point of an open curve: nothing to erase.
    CMxPtrk none;
    EXPECT_FALSE(c.TrimAt({5, 0}, {7, 0}, {5, 0}, none, 0));
}
