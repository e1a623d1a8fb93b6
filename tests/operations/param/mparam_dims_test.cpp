// Dimensions among the influence records: which of their points follow the
// shift, when they turn, when they go, against hand-worked geometry.
#include <cmath>

#include "entities/dimensions/dim_kinds.h"
#include "tests/operations/param/param_fixture.h"

namespace {

constexpr double kEps = 1e-9;

class MParamDims : public ParamTest {
protected:
    // A linear dimension of kind 0 from p0 to p1 whose measuring line runs
    // through `foot` in direction `dir`, without offset.
    CKRVDiml& AddLinear(tagDVT2D p0, tagDVT2D p1, tagDVT2D foot, tagDVT2D dir)
    {
        auto dim = std::make_unique<CKRVDiml>();
        dim->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
        tagDVT2D points[12] = {};
        points[0] = p0;
        points[1] = p1;
        points[2] = foot;
        points[3] = foot + dir;
        points[5] = points[11] = foot;
        (void)dim->SetDefiningPoints(&Root(), points, 1);
        auto& d = static_cast<CKRVDiml&>(*Root().At(scene.Add(std::move(dim))));
        d.GetExtent(nullptr, &Root());
        return d;
    }
    // An angular dimension: vertex, two arm points, arc start and end.
    CKRVDima& AddAngular(tagDVT2D v, tagDVT2D arm1, tagDVT2D arm2, tagDVT2D s, tagDVT2D e)
    {
        auto dim = std::make_unique<CKRVDima>();
        dim->m_nDimStyle = 8;
        tagDVT2D points[CKRVDima::kRecordPoints] = {v, arm1, arm2, s, e};
        (void)dim->SetDefiningPoints(&Root(), points, 1);
        auto& d = static_cast<CKRVDima&>(*Root().At(scene.Add(std::move(dim))));
        d.GetExtent(nullptr, &Root());
        return d;
    }
    static InfluenceRecord Record(CKRsVt& e, std::vector<int32_t> keys)
    {
        InfluenceRecord r{-1, &e, {}};
        for (int32_t k : keys)
            r.points.push_back({k, 0, 0});
        return r;
    }
    static const tagDVT2D* Points(const CKRVDiml& d) { return &d.m_ptDef1; }
};

#define EXPECT_AT(p, ex, ey)                                                                       \
    do {                                                                                           \
        EXPECT_NEAR((p).x, ex, kEps);                                                              \
        EXPECT_NEAR((p).y, ey, kEps);                                                              \
    } while (0)

// Horizontal mark, vertical dimension, its first measured point recorded:
// across the measuring direction only P0 moves and the dimension stays
// vertical, still 20 long.
TEST_F(MParamDims, PerpendicularShiftMovesOnlyTheRecordedSide)
{
    CKRVDiml& d = AddLinear({50, 20}, {50, 40}, {40, 20}, {0, 1});
    VCKOpMParam& op = Start();
    op.SetMeasure(0, {0, 0}, {10, 5});
    op.SetShift({10, 0});
    EXPECT_EQ(op.MoveLinearDim(Record(d, {0})), 1);
    EXPECT_AT(Points(d)[0], 60, 20);
    EXPECT_AT(Points(d)[1], 50, 40);
    EXPECT_AT(Points(d)[2], 40, 20);
    EXPECT_AT(Points(d)[3], 40, 40);
    EXPECT_NEAR(d.GetMeasuredValue(0), 20, kEps);
}

// Horizontal mark, horizontal dimension, the second side recorded: the odd
// points move by the shift and the direction stays, so the value grows by
// the shift.
TEST_F(MParamDims, ParallelShiftMovesTheOddSide)
{
    CKRVDiml& d = AddLinear({10, 60}, {30, 60}, {10, 50}, {1, 0});
    tagDVT2D before[13];
    for (int i = 0; i < 13; ++i)
        before[i] = Points(d)[i];
    VCKOpMParam& op = Start();
    op.SetMeasure(0, {0, 0}, {10, 0});
    op.SetShift({10, 0});
    EXPECT_EQ(op.MoveLinearDim(Record(d, {3})), 1);
    for (int i : {1, 3, 5, 7, 9})
        EXPECT_AT(Points(d)[i], before[i].x + 10, before[i].y);
    for (int i : {0, 2, 4, 6, 8})
        EXPECT_AT(Points(d)[i], before[i].x, before[i].y);
    EXPECT_NEAR(d.GetMeasuredValue(0), 30, kEps);
}

// An aligned shift of the second side of a horizontal dimension whose line
// keeps a distance of 10: the dimension turns about P0 to measure from P0
// to the moved P1, and its line stays 10 away, parallel.
TEST_F(MParamDims, ObliqueShiftTurnsAnOffsetDimension)
{
    CKRVDiml& d = AddLinear({10, 60}, {30, 60}, {10, 50}, {1, 0});
    VCKOpMParam& op = Start();
    op.SetMeasure(2, {0, 0}, {1, 1});
    op.SetShift({5, 5});
    EXPECT_EQ(op.MoveLinearDim(Record(d, {1})), 1);
    const tagDVT2D* p = Points(d);
    EXPECT_AT(p[0], 10, 60);
    EXPECT_AT(p[1], 35, 65);
    EXPECT_NEAR(d.GetMeasuredValue(0), std::sqrt(650.0), 1e-6);
    const tagDVT2D along = p[1] - p[0], side = p[2] - p[0];
    EXPECT_NEAR(std::hypot(side.x, side.y), 10, 1e-6);
    EXPECT_NEAR(side.x * along.x + side.y * along.y, 0, 1e-6);
    const tagDVT2D line = p[3] - p[2];
    EXPECT_NEAR(line.x * along.y - line.y * along.x, 0, 1e-6);
    EXPECT_NEAR(std::hypot(line.x, line.y), std::sqrt(650.0), 1e-6);
    EXPECT_LT(side.y, 0); // on the side it was
}

// A dimension whose line ends meet is reported for deletion and, in the
// operation, goes in the same undo record.
TEST_F(MParamDims, DegenerateLinearDimensionIsDeleted)
{
    CKRVDiml& d = AddLinear({10, 60}, {30, 60}, {10, 50}, {1, 0});
    VCKOpMParam& op = Start();
    op.SetMeasure(0, {0, 0}, {10, 0});
    op.SetShift({-20, 0});
    EXPECT_EQ(op.MoveLinearDim(Record(d, {1})), 0);
    EXPECT_AT(Points(d)[1], 30, 60); // kind 0: left as it was

    const std::vector<uint8_t> before = SavedBytes();
    Press("influencePoints");
    Execute(0); // the second point onto the first
    Mark({10, 60}, {30, 60}, {20, 80});
    Window({25, 45}, {35, 65});
    EXPECT_EQ(CountOfType(kTypeDimLinear), 0);
    EXPECT_EQ(Undo().RecordCount(), 1);
    ExpectUndoRedo(before);
}

// Vertex and both arms moved alike: the arc ends move with them.
TEST_F(MParamDims, AngularMovedWholeMovesItsArc)
{
    CKRVDima& d = AddAngular({50, 50}, {60, 50}, {50, 40}, {58, 50}, {50, 42});
    const double angle = d.GetMeasuredValue(0);
    VCKOpMParam& op = Start();
    op.SetMeasure(2, {0, 0}, {7, -3});
    op.SetShift({7, -3});
    EXPECT_NE(op.MoveAngularDim(Record(d, {0, 1, 2, 3, 4, 5, 6, 7, 8})), 0);
    EXPECT_AT(d.m_ptVertex, 57, 47);
    EXPECT_AT(d.m_ptArm1, 67, 47);
    EXPECT_AT(d.m_ptArm2, 57, 37);
    EXPECT_AT(d.m_ptArcStart, 65, 47);
    EXPECT_AT(d.m_ptArcEnd, 57, 39);
    EXPECT_NEAR(d.GetMeasuredValue(0), angle, 1e-9);
}

// The vertex alone moved: the arc is laid again about the new vertex
// through the old arc's middle M = (50 + 4√2, 50 - 4√2).
TEST_F(MParamDims, AngularVertexMovedRebuildsItsArc)
{
    CKRVDima& d = AddAngular({50, 50}, {60, 50}, {50, 40}, {58, 50}, {50, 42});
    VCKOpMParam& op = Start();
    op.SetMeasure(2, {0, 0}, {5, 2});
    op.SetShift({-10, -4});
    EXPECT_NE(op.MoveAngularDim(Record(d, {0})), 0);
    const double q = 4 * std::sqrt(2.0);
    const double r = std::hypot(10 + q, 4 - q); // |M - (40, 46)|
    auto along = [r](tagDVT2D from, tagDVT2D to) {
        const double l = std::hypot(to.x - from.x, to.y - from.y);
        return tagDVT2D{from.x + r * (to.x - from.x) / l, from.y + r * (to.y - from.y) / l};
    };
    const tagDVT2D s = along({40, 46}, {60, 50}), e = along({40, 46}, {50, 40});
    EXPECT_AT(d.m_ptVertex, 40, 46);
    EXPECT_AT(d.m_ptArm1, 60, 50);
    EXPECT_AT(d.m_ptArm2, 50, 40);
    EXPECT_AT(d.m_ptArcStart, s.x, s.y);
    EXPECT_AT(d.m_ptArcEnd, e.x, e.y);
}

// Failures leave the angular dimension as it was: the vertex onto an arm.
TEST_F(MParamDims, AngularVertexOntoAnArmChangesNothing)
{
    CKRVDima& d = AddAngular({50, 50}, {60, 50}, {50, 40}, {58, 50}, {50, 42});
    VCKOpMParam& op = Start();
    op.SetMeasure(0, {0, 0}, {1, 0});
    op.SetShift({10, 0});
    EXPECT_EQ(op.MoveAngularDim(Record(d, {0})), -1);
    EXPECT_AT(d.m_ptVertex, 50, 50);
    EXPECT_AT(d.m_ptArcStart, 58, 50);
}

// Radius and diameter dimensions move whole, with the ends of their
// extension arcs; the value stays.
TEST_F(MParamDims, RadialDimensionsMoveWhole)
{
    struct Case {
        int32_t type;
        uint8_t code;
    };
    for (const Case c : {Case{kTypeDimRadius, 10}, Case{kTypeDimDiameter, 13}}) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<CKRVDim> made;
        if (c.type == kTypeDimRadius)
            made = std::make_unique<CKRVDimr>();
        else
            made = std::make_unique<CKRVDimd>();
        CKRVDim& dim = *made;
        tagDVT2D* p = c.type == kTypeDimRadius ? &static_cast<CKRVDimr&>(dim).m_ptCentre
                                               : &static_cast<CKRVDimd&>(dim).m_ptCentre;
        tagDVT2D* arcEnd = c.type == kTypeDimRadius ? &static_cast<CKRVDimr&>(dim).m_ptArcExtStart
                                                    : &static_cast<CKRVDimd&>(dim).m_ptArcExtStart;
        dim.m_nDimStyle = c.code;
        dim.m_nTerm1 = 1;
        p[0] = {100, 50};
        p[1] = {110, 50};
        p[2] = {120, 50};
        p[3] = {120, 50};
        *arcEnd = {110, 50};
        (void)scene.Add(std::move(made));
        (void)dim.SetDefiningPoints(&Root(), nullptr, 1);
        const double value = dim.GetMeasuredValue(0);
        VCKOpMParam& op = Start();
        op.SetMeasure(1, {0, 0}, {0, 1});
        op.SetShift({0, 7});
        EXPECT_NE(c.type == kTypeDimRadius ? op.MoveRadiusDim(Record(dim, {0, 1, 2, 3}))
                                           : op.MoveDiameterDim(Record(dim, {0, 1, 2, 3})),
                  0);
        EXPECT_AT(p[0], 100, 57);
        EXPECT_AT(p[1], 110, 57);
        EXPECT_AT(*arcEnd, 110, 57);
        EXPECT_NEAR(dim.GetMeasuredValue(0), value, 1e-9);
    }
}

} // namespace
