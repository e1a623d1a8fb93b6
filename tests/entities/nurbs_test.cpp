// The spline entity: its record at the stamps that change it, refusal of
// inconsistent or impossible records, the factory, the vector section and
// the interface operations.
#include "entities/nurbs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "entities/factory.h"
#include "entities/group/group.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/trace/entity_intersections.h"
#include "geometry/angles.h"
#include "platform/bytestream.h"
#include "platform/ui.h"
#include "support/entity_fixtures.h"
#include "support/vector_section_stamps.h"

namespace {

// The polyline stores openness, so the closed argument is inverted here.
CKRVPolyLine Poly(std::vector<tagDVT2D> v, bool closed)
{
    CKRVPolyLine p;
    p.vertices = std::move(v);
    p.open = closed ? 0 : 1;
    return p;
}

// A rational uniform cubic as a file might hold it, with every stored
// field set.
std::unique_ptr<CKRVNurbs> FileCurve()
{
    // The counts fit together as reading requires: 9 knots − degree 3 − 1 = 5 control points, with
    // one weight for each. The curve is defined between knots[3] = 3 and knots[5] = 5.
    auto c = std::make_unique<CKRVNurbs>();
    c->status = 0x10000;
    c->layer = 3;
    c->pen = 7;
    c->lineType = 2;
    c->widthClass = 5;
    c->flags = 0;
    c->form = 77;
    c->degree = 3;
    c->reserved = 12;
    c->reservedValues[0] = 0.5;
    c->reservedValues[2] = -1.5;
    c->startTangent = {1, 2};
    c->endTangent = {-3, 4};
    c->knots = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    c->weights = {1, 2, 0.5, 1, 1};
    c->controlPoints = {{0, 0}, {10, 20}, {30, 20}, {40, 0}, {50, 10}};
    c->fitPoints = {{0, 0}, {40, 0}};
    c->fitCount = 2;
    return c;
}

// Flattens the curve into text so that a single comparison covers many fields and a failure shows
// both sides. lineWidth is not included, so tests that care about it must check it themselves.
std::string DescribeNurbs(const CKRVNurbs& c)
{
    std::ostringstream s;
    // Seventeen significant digits are enough to tell any two different doubles apart, so equal
    // text means equal values.
    s.precision(17);
    s << c.status << ' ' << c.layer << ' ' << c.pen << ' ' << c.lineType << ' ' << c.widthClass
      << ' ' << c.flags << ' ' << c.form << ' ' << c.degree << ' ' << c.reserved;
    for (double r : c.reservedValues)
        s << ' ' << r;
    s << " t " << c.startTangent.x << ' ' << c.startTangent.y << ' ' << c.endTangent.x << ' '
      << c.endTangent.y;
    for (double u : c.knots)
        s << " u" << u;
    for (double w : c.weights)
        s << " w" << w;
    for (auto p : c.controlPoints)
        s << " P" << p.x << ',' << p.y;
    s << " f" << c.fitCount;
    // The loop trusts fitCount, not the vector's size, so fitCount must not exceed the number of
    // fit points.
    for (int i = 0; i < c.fitCount; ++i)
        s << " F" << c.fitPoints[i].x << ',' << c.fitPoints[i].y;
    return s.str();
}

// Returns what Write puts out at the given stamp. The result may be empty, since Write also
// reports 1 for a stamp at which splines have no body.
std::vector<uint8_t> Body(const CKRsVt& e, uint32_t stamp)
{
    MemoryStream s;
    EXPECT_EQ(e.Write(s, stamp), 1);
    return s.data();
}

// Sections with splines seed the vector-section fuzz target when the test
// run collects seeds.
void SaveSeed(const std::vector<uint8_t>& section, uint32_t stamp)
{
    // Without this environment variable the function does nothing, so ordinary test runs write no
    // files.
    const char* dir = std::getenv("TM_FUZZ_SEEDS");
    if (!dir)
        return;
    const std::filesystem::path folder = std::filesystem::path(dir) / "vector_section";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / ("splines-" + std::to_string(stamp)), std::ios::binary);
    // One byte derived from the stamp goes ahead of the section bytes, so a seed also records
    // which stamp its section was written at.
    out.put(static_cast<char>(StampSelector(stamp)));
    out.write(reinterpret_cast<const char*>(section.data()),
              static_cast<std::streamsize>(section.size()));
}

// The span lookup comes first because evaluation needs the knot interval that holds t. The curve
// must therefore have knots, and t should lie within its valid range.
tagDVT2D At(const tagRVSPLINE& c, double t)
{
    tagDVT2D p;
    EvaluatePoint(c, t, FindKnotSpan(c, t), p);
    return p;
}

} // namespace

TEST(NurbsEntity, BuiltFromAPolyline)
{
    CKRVPolyLine two = Poly({{1, 2}, {5, 2}}, false);
    two.layer = 4;
    two.lineType = 1;
    two.width = 0.35;
    std::unique_ptr<CKRVNurbs> c = CreateNurbsFromCurve(two);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->layer, 4);
    EXPECT_EQ(c->lineType, 1);
    EXPECT_EQ(c->lineWidth, 0.35);
    EXPECT_EQ(c->flags, 8);
    EXPECT_EQ(c->form, 10);
    // Two points give 3·2 + 2 = 8 knots and 3·2 − 2 = 4 control points.
    EXPECT_EQ(c->knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    // Doubling the end points keeps the curve straight but makes its speed uneven: x(t) = 1 +
    // 4(3t² − 2t³), so t = 0.25 gives x = 1.625 and not 2.
    EXPECT_EQ(c->controlPoints, (std::vector<tagDVT2D>{{1, 2}, {1, 2}, {5, 2}, {5, 2}}));
    tagDVT2D keys[2];
    EXPECT_EQ(c->GetKeyPoints(keys), 0); // two fit points: no key points

    CKRVPolyLine none;
    // A polyline without vertices yields null instead of an empty spline.
    EXPECT_EQ(CreateNurbsFromCurve(none), nullptr);

    CKRVNurbs closed;
    EXPECT_EQ(closed.SetFromPolyLine(Poly({{0, 0}, {10, 0}, {5, 8}}, true)), 3);
    // An open curve built the same way has flags 8; closing it adds 1.
    EXPECT_EQ(closed.flags, 9);
    EXPECT_EQ(closed.IsClosed(), 1);
    EXPECT_FALSE(closed.GetEndPoints());
    // Two key points come back for three vertices, and the second is the last vertex given.
    EXPECT_EQ(closed.GetKeyPoints(keys), 2);
    EXPECT_EQ(keys[1], (tagDVT2D{5, 8}));
}

TEST(NurbsEntity, RecordLayoutAndRoundTrip)
{
    CKRVNurbs c;
    const int n = 5;
    std::vector<tagDVT2D> v;
    for (int i = 0; i < n; ++i)
        v.push_back({i * 3.0, i * i * 1.0});
    c.SetFromPolyLine(Poly(v, false));
    c.status = 0x4000;
    std::vector<uint8_t> body = Body(c, 20240717);
    // For n = 5 this is 92 + 8·17 + 16·13 + 16·5 = 516 bytes: the fixed part, knots, control
    // points and fit points. The curve is not rational, so no weights are stored.
    EXPECT_EQ(body.size(), 92u + 8 * (3 * n + 2) + 16 * (3 * n - 2) + 16 * n);
    // Fixed fields: flags 8, form 10, not rational, degree 3, then m, c, f.
    EXPECT_EQ(body[12], 8);
    // These checks look at the low byte of little-endian fields, which is enough because the
    // values here stay below 256. The 16-bit fields sit at 12 to 18 and the 32-bit counts start at
    // 20.
    EXPECT_EQ(body[14], 10);
    EXPECT_EQ(body[16], 0);
    EXPECT_EQ(body[18], 3);
    EXPECT_EQ(body[20], 3 * n + 2);
    EXPECT_EQ(body[24], 3 * n - 2);
    EXPECT_EQ(body[28], n);

    auto f = FileCurve();
    // The first stamp is the earliest tested here with a body; the day before it, 20200719, has
    // none.
    for (uint32_t stamp : {20200720u, 20240717u}) {
        MemoryStream s;
        ASSERT_EQ(f->Write(s, stamp), 1);
        EXPECT_EQ(s.data()[16], 1); // rational
        EXPECT_TRUE(s.seek(0));
        std::unique_ptr<CKRsVt> back = CreateEntityByType(kTypeNurbs);
        ASSERT_NE(back, nullptr);
        // Layer and pen are set by hand to FileCurve's values so that the comparison below does
        // not depend on the body supplying them.
        back->layer = 3;
        back->pen = 7;
        ASSERT_EQ(back->Read(s, stamp), 1);
        // Read must consume exactly what Write produced, or whatever follows the spline in a
        // section would be read from the wrong place.
        EXPECT_EQ(s.remaining(), 0);
        EXPECT_EQ(DescribeNurbs(static_cast<CKRVNurbs&>(*back)), DescribeNurbs(*f));
    }
}

TEST(NurbsEntity, OldStampsCarryNoBody)
{
    auto f = FileCurve();
    // Write succeeds at this stamp yet stores nothing. Read must likewise succeed without taking
    // bytes and leave an empty curve that can still be queried.
    EXPECT_TRUE(Body(*f, 20200719).empty());
    MemoryStream s;
    CKRVNurbs back;
    EXPECT_EQ(back.Read(s, 20200719), 1);
    EXPECT_TRUE(back.knots.empty());
    EXPECT_TRUE(back.controlPoints.empty());
    CKTVt2Ds pts;
    EXPECT_EQ(back.Tessellate(pts, 0), 0);
}

TEST(NurbsEntity, InconsistentOrImpossibleRecordsAreRefused)
{
    // Builds the 92-byte fixed part: 12 bytes of common fields, four 16-bit values (8 bytes), four
    // 32-bit integers (16) and seven doubles (56). m, c and f count knots, control points and fit
    // points.
    auto fixed = [](int32_t m, int32_t c, int32_t f, uint16_t degree, uint16_t rational) {
        Bytes b;
        b.U32(0).I32(0).I32(0);
        b.data.insert(b.data.end(), {8, 0, 10, 0, static_cast<uint8_t>(rational), 0,
                                     static_cast<uint8_t>(degree), 0});
        b.I32(m).I32(c).I32(f).I32(0);
        for (int i = 0; i < 7; ++i)
            b.F64(0);
        return b;
    };
    // Appends the arrays in record order: knots, then control and fit points in one run, point i
    // being (i, i). Rational is fixed at 0, so no weights belong between them.
    auto withArrays = [&](int32_t m, int32_t c, int32_t f, uint16_t degree,
                          std::vector<double> knots) {
        Bytes b = fixed(m, c, f, degree, 0);
        for (double u : knots)
            b.F64(u);
        for (int i = 0; i < c + f; ++i)
            b.Pt(i, i);
        return b;
    };
    // A record must satisfy c = m − degree − 1, so 8 knots at degree 3 need 4 control points.
    // Several rows keep that rule on purpose so that another check has to refuse them: 5 − 3 − 1 =
    // 1 with falling knots, 0x7FFFFFFF − 4 = 0x7FFFFFFB with absurd counts, and 202 − 100 − 1 =
    // 101 with an excessive degree.
    const Bytes cases[] = {
        withArrays(8, 3, 0, 3, {0, 0, 0, 0, 1, 1, 1, 1}), // c ≠ m − p − 1
        withArrays(8, 5, 0, 3, {0, 0, 0, 0, 1, 1, 1, 1}),
        withArrays(4, 0, 0, 3, {0, 0, 0, 0}),               // knots without control points
        withArrays(5, 1, 1, 3, {0, 0, 1, 0, 0}),            // one control point, decreasing knots
        withArrays(8, 4, 0, 3, {0, 0, 0, 0, 1, 0.5, 1, 1}), // decreasing knots
        withArrays(0, 3, 2, 3, {}),                         // control points without knots
        fixed(0x7FFFFFFF, 0x7FFFFFFB, 0, 3, 0),             // counts beyond the stream
        fixed(4, 0, 0x40000000, 3, 1),
        fixed(-1, 0, 0, 3, 0),
        fixed(8, -4, 0, 3, 0),
        // consistent counts, but a degree whose evaluation would take hours per sample table
        withArrays(202, 101, 0, 100,
                   [] {
                       std::vector<double> k(101, 0.0);
                       k.resize(202, 1.0);
                       return k;
                   }()),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        MemoryStream s(cases[i].data);
        CKRVNurbs c;
        EXPECT_EQ(c.Read(s, 20240717), 0) << i;
        // A refused record must leave no half-read arrays behind.
        EXPECT_TRUE(c.knots.empty() && c.controlPoints.empty()) << i;
    }
    // The consistent ones of the same shapes read, also with fewer control
    // points than degree + 1 (no valid span).
    for (const Bytes& good : {withArrays(8, 4, 0, 3, {0, 0, 0, 0, 1, 1, 1, 1}),
                              withArrays(6, 2, 0, 3, {0, 0, 0, 1, 1, 1})}) {
        // The second record has 6 − 3 − 1 = 2 control points where degree 3 needs 4 for a span. It
        // is consistent, so it has to read.
        MemoryStream ok(good.data);
        CKRVNurbs c;
        EXPECT_EQ(c.Read(ok, 20240717), 1);
        EXPECT_EQ(ok.remaining(), 0);
    }
}

TEST(NurbsEntity, OnePointCurvesReadBackAndStayInert)
{
    // The record of an open curve built from the one point (5, 7): degree 3,
    // five zero knots, one control point, one fit point.
    Bytes record;
    record.U32(0x4000).I32(0).I32(0);
    record.data.insert(record.data.end(), {8, 0, 10, 0, 0, 0, 3, 0});
    // One point follows the same formulas as longer curves: 3·1 + 2 = 5 knots and 3·1 − 2 = 1
    // control point.
    record.I32(5).I32(1).I32(1).I32(0);
    for (int i = 0; i < 7; ++i)
        record.F64(0);
    for (int i = 0; i < 5; ++i)
        record.F64(0);
    record.Pt(5, 7).Pt(5, 7);

    CKRVNurbs built;
    // The return value is 0 although the curve is filled in, as the byte comparison below shows.
    // Zero here does not mean that nothing was stored.
    EXPECT_EQ(built.SetFromPolyLine(Poly({{5, 7}}, false)), 0);
    built.status = 0x4000;
    EXPECT_EQ(Body(built, 20240717), record.data);

    MemoryStream s(record.data);
    CKRVNurbs read;
    ASSERT_EQ(read.Read(s, 20240717), 1);
    EXPECT_EQ(DescribeNurbs(read), DescribeNurbs(built));

    // Every query answers as for a curve without a span; the point itself
    // is the extent.
    DBox box;
    EXPECT_EQ(read.GetBoundingBox(box), 1);
    EXPECT_EQ(box, (DBox{5, 7, 5, 7}));
    CKTVt2Ds pts;
    EXPECT_EQ(read.Tessellate(pts, 0), 0);
    const CKRsVt* who = nullptr;
    tagDVT2D near{-1, -1};
    double d2 = -1;
    // NearestPoint returns 1 but leaves the entity and distance untouched, so a caller has to look
    // at who to learn whether anything was found.
    EXPECT_EQ(read.NearestPoint({0, 0}, who, near, d2), 1);
    EXPECT_EQ(who, nullptr);
    EXPECT_EQ(d2, -1);
    tagDVT2D foot;
    EXPECT_EQ(read.ProjectPoint({0, 0}, foot), 0);
    EXPECT_EQ(read.FootPointFrom({0, 0}, {0, 0}, foot), 0);
    EXPECT_EQ(read.ContainsPoint({5, 7}), 0);
    EXPECT_EQ(read.IsClosed(), 0);
    tagDVT2D keys[2];
    EXPECT_EQ(read.GetKeyPoints(keys), 0);
    EXPECT_FALSE(read.GetEndPoints());
    int32_t n = 0;
    const tagDVT2D* fit = read.GetControlPoints(n);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(fit[0], (tagDVT2D{5, 7}));
    CKRVLine through;
    through.start = {0, 7};
    through.end = {10, 7};
    CKTVt2Ds crossings;
    // The line y = 7 runs straight through (5, 7), yet without a span there is nothing to cross.
    // Both argument orders are tried, bounded and unbounded.
    EXPECT_EQ(GetEntityIntersections(read, through, crossings, 1), 0);
    EXPECT_EQ(GetEntityIntersections(through, read, crossings, 0), 0);
    read.Move(1, 1);
    EXPECT_EQ(read.GetBoundingBox(box), 1);
    EXPECT_EQ(box, (DBox{6, 8, 6, 8}));

    // In a vector section, between other entities, the whole section reads.
    HeadlessUi ui;
    // The services object is local to the test, so the previous one has to be put back before it
    // goes out of scope.
    UiServices* previous = installUiServices(&ui);
    CKRsVtGrp g;
    ASSERT_GT(g.AppendEntity(FileCurve(), 1), 0);
    // The one-point spline sits between two full ones: if reading it took too few or too many
    // bytes, the third entity would come out wrong.
    ASSERT_GT(g.AppendEntity(built.Clone(), 1), 0);
    ASSERT_GT(g.AppendEntity(FileCurve(), 1), 0);
    g.header.version = 20240717;
    MemoryStream section;
    ASSERT_EQ(g.WriteGroup(section), 1);
    CKRsVtGrp back;
    // The version must be set before reading, because the stamp decides whether and how spline
    // bodies are stored.
    back.header.version = 20240717;
    EXPECT_TRUE(section.seek(0));
    EXPECT_EQ(back.ReadGroup(section), 1);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(DescribeNurbs(static_cast<CKRVNurbs&>(*back.At(1))), DescribeNurbs(built));
    EXPECT_EQ(DescribeNurbs(static_cast<CKRVNurbs&>(*back.At(2))), DescribeNurbs(*FileCurve()));
    installUiServices(previous);
}

TEST(NurbsEntity, BodiesCutShortFail)
{
    auto f = FileCurve();
    std::vector<uint8_t> full = Body(*f, 20240717);
    // Tries every proper prefix, from no bytes to one short of the full body, so the cut falls
    // inside each field and array in turn.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        MemoryStream s(
            std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
        CKRVNurbs c;
        EXPECT_EQ(c.Read(s, 20240717), 0) << cut;
    }
}

TEST(NurbsEntity, VectorSectionRoundTrip)
{
    HeadlessUi ui;
    UiServices* previous = installUiServices(&ui);
    for (uint32_t stamp : {20200720u, 20240717u}) {
        CKRsVtGrp g;
        auto f = FileCurve();
        // The description is taken before the move below, after which f no longer holds the curve.
        const std::string want = DescribeNurbs(*f);
        ASSERT_GT(g.AppendEntity(std::move(f), 1), 0);
        auto built = std::make_unique<CKRVNurbs>();
        built->SetFromPolyLine(Poly({{0, 0}, {10, 5}, {20, 0}}, true));
        const std::string wantBuilt = DescribeNurbs(*built);
        ASSERT_GT(g.AppendEntity(std::move(built), 1), 0);
        g.header.version = stamp;
        MemoryStream s;
        ASSERT_EQ(g.WriteGroup(s), 1);
        // Saved straight after writing, so the seed holds the exact bytes that are read back
        // below.
        SaveSeed(s.data(), stamp);
        CKRsVtGrp back;
        back.header.version = stamp;
        EXPECT_TRUE(s.seek(0));
        ASSERT_EQ(back.ReadGroup(s), 1);
        ASSERT_EQ(back.Count(), 2);
        ASSERT_EQ(back.At(0)->GetType(), kTypeNurbs);
        EXPECT_EQ(DescribeNurbs(static_cast<CKRVNurbs&>(*back.At(0))), want);
        EXPECT_EQ(DescribeNurbs(static_cast<CKRVNurbs&>(*back.At(1))), wantBuilt);
    }
    installUiServices(previous);
}

TEST(NurbsEntity, TransformsMoveTheCurve)
{
    // Control-point transforms are affine, so the curve's points follow.
    auto f = FileCurve();
    const tagDVT2D b{3, -4};
    // 0.6² + 0.8² = 1, so the pair is the cosine and sine of one angle and the rotation does not
    // change sizes.
    const double a = 0.6, s = 0.8;
    std::unique_ptr<CKRVNurbs> r = CloneAs(*f);
    r->Rotate(b, a, s);
    std::unique_ptr<CKRVNurbs> m = CloneAs(*f);
    // Mirrors about the horizontal line y = 7, so y becomes 14 − y; a point at y = 20 lands at −6.
    m->MirrorY(7);
    std::unique_ptr<CKRVNurbs> sc = CloneAs(*f);
    sc->Scale(b, 2.5);
    // The interface's rotation by (a, s) is RotatePoints' by sine −s.
    auto rotated = [&](tagDVT2D p) {
        RotatePoints(1, &p, b, a, -s);
        return p;
    };
    auto scaled = [&](tagDVT2D p) {
        ScalePoints(1, &p, b, 2.5);
        return p;
    };
    // The range 3 to 5 is FileCurve's whole valid range. The step 0.25 is exact in binary, so the
    // loop does reach t = 5.
    for (double t = 3; t <= 5; t += 0.25) {
        tagDVT2D p = At(*f, t);
        tagDVT2D q = rotated(p);
        EXPECT_NEAR(At(*r, t).x, q.x, 1e-9);
        EXPECT_NEAR(At(*r, t).y, q.y, 1e-9);
        EXPECT_NEAR(At(*m, t).y, 14 - p.y, 1e-9);
        EXPECT_NEAR(At(*sc, t).x, scaled(p).x, 1e-9);
    }
    // Fit points have to be transformed along with the control points, or the two descriptions of
    // the curve would drift apart.
    EXPECT_EQ(r->fitPoints[1], rotated(f->fitPoints[1]));
    EXPECT_EQ(DescribeNurbs(*f), DescribeNurbs(*CloneAs(*f)));
}

TEST(NurbsEntity, ExtentIsTheSampleBoxAndFollowsChanges)
{
    CKRVNurbs c;
    c.SetFromPolyLine(Poly({{0, 0}, {10, 10}, {20, 0}}, false));
    DBox box;
    c.GetBoundingBox(box);
    EXPECT_EQ(box.minX, 0);
    EXPECT_EQ(box.maxX, 20);
    EXPECT_NEAR(box.maxY, 10, 0.5); // the curve bulges a little past the middle point
    EXPECT_GE(box.maxY, 10);
    // The box was already asked for once, so this checks that moving the curve does not leave an
    // outdated extent. The middle point is now (15, 10), which the next step relies on.
    c.Move(5, 0);
    c.GetBoundingBox(box);
    EXPECT_EQ(box.minX, 5);

    EXPECT_EQ(c.SetControlPoint(1, {15, 10}), 0); // already there: nothing changes
    // The index addresses the points the curve passes through, so moving point 1 means rebuilding
    // the curve. At parameter 1 it then goes through the new point, as the last check shows.
    EXPECT_EQ(c.SetControlPoint(1, {15, 30}), 1);
    c.GetBoundingBox(box);
    EXPECT_GE(box.maxY, 30);
    EXPECT_NEAR(At(c, 1).y, 30, 1e-12);
}

TEST(NurbsEntity, ProjectionAndNearestPoint)
{
    CKRVNurbs c;
    c.SetFromPolyLine(Poly({{0, 0}, {10, 10}, {20, 0}}, false));
    tagDVT2D foot;
    // By symmetry the foot lies at the top of the curve near (10, 10). The tolerance of 0.01
    // leaves room for an approximate search.
    ASSERT_EQ(c.ProjectPoint({10, 20}, foot), 1);
    EXPECT_NEAR(foot.x, 10, 0.01);
    EXPECT_NEAR(foot.y, 10, 0.01);
    const CKRsVt* who = nullptr;
    tagDVT2D near{1e9, 1e9};
    double d2 = 0; // a caller's better value is overwritten anyway
    ASSERT_EQ(c.NearestPoint({10, 20}, who, near, d2), 1);
    EXPECT_EQ(who, &c);
    // The distance is squared: 20 − 10 = 10 gives 100.
    EXPECT_NEAR(d2, 100, 0.1);

    CKRVNurbs line; // the two-point form projects like a line, beyond its ends
    line.fitPoints = {{0, 0}, {10, 0}};
    line.fitCount = 2;
    ASSERT_EQ(line.ProjectPoint({15, 3}, foot), 1);
    EXPECT_EQ(foot, (tagDVT2D{15, 0}));
}

TEST(NurbsEntity, ContainsPointOfClosedCurve)
{
    CKRVNurbs closed;
    closed.SetFromPolyLine(Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true));
    ASSERT_EQ(closed.IsClosed(), 1);
    struct Case {
        tagDVT2D p;
        int inside;
    } cases[] = {{{5, 5}, 1},  {{1, 9}, 1},  {{9, 1}, 1}, {{20, 5}, 0},
                 {{5, -5}, 0}, {{-5, 5}, 0}, {{5, 15}, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(closed.ContainsPoint(c.p), c.inside) << c.p.x << ", " << c.p.y;
        // Even a tolerance of 100 leaves (20, 5) outside, though it is only about 10 away from the
        // curve.
        EXPECT_EQ(closed.IsInSweep(c.p, 100), c.inside) << "the tolerance does not widen it";
    }

    // An open curve contains nothing, even when its ends nearly meet.
    CKRVNurbs open;
    // The last point stops 0.1 above the first. That gap is not closed, so the curve counts as
    // open and encloses nothing.
    open.SetFromPolyLine(Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.1}}, false));
    ASSERT_EQ(open.IsClosed(), 0);
    EXPECT_EQ(open.ContainsPoint({5, 5}), 0);
    EXPECT_EQ(open.IsInSweep({5, 5}, 0), 0);
    CKRVNurbs empty;
    EXPECT_EQ(empty.ContainsPoint({0, 0}), 0);

    // Without knots the fit points are the polygon: three are too few even
    // when marked closed; four that return to the start enclose.
    CKRVNurbs few;
    // The closed flag is set directly, without building knots, so the containment test has just
    // the fit points to work with.
    few.flags |= kNurbsClosed;
    few.fitPoints = {{0, 0}, {10, 0}, {5, 8}};
    few.fitCount = 3;
    EXPECT_EQ(few.ContainsPoint({5, 2}), 0);
    few.fitPoints.push_back({0, 0});
    // The count has to follow the push, since it is stored separately. At y = 2 the triangle spans
    // x from 1.25 to 8.75, so (5, 2) is inside, while (5, 9) lies above the tip at y = 8.
    few.fitCount = 4;
    EXPECT_EQ(few.ContainsPoint({5, 2}), 1);
    EXPECT_EQ(few.ContainsPoint({5, 9}), 0);
}
