// The angular dimension against hand-computed geometry: measured sweeps,
// the arc middle, extension lines with gap and overrun, text point,
// anchor and reading direction; the cut of the arc around its text; its
// sub-elements against hand-made lists; transforms against the defining
// points transformed by hand; style lengths; the arms found in a small
// drawing of lines, an arc and a construction line, and the dragged arc.
// Unless a test opens one, no document is active, so texts measure 0.
#include "tests/entities/dimensions/dim_fixture.h"

#include <vector>

#include "entities/arc.h"
#include "entities/cline.h"
#include "entities/line.h"
#include "entities/trace/sub_arc.h"
#include "entities/trace/sub_circle.h"
#include "entities/trace/sub_line.h"
#include "entities/trace/sub_term.h"
#include "tests/entities/entity_shapes.h"
#include "tests/support/fake_document.h"

namespace {

// Absolute tolerance in drawing units. Wanted points come out of sines, cosines and square roots
// and differ from the stored ones in the last bits, so points go through EXPECT_PT with this
// tolerance, while plain copied lengths and flags are compared exactly with EXPECT_EQ.
constexpr double kEps = 1e-9;
constexpr double kPi = 3.14159265358979323846;

// Angles count counter-clockwise from the +x axis with y pointing up, so Polar({0, 0}, 20, 90) is
// (0, 20) and -20 degrees lies below the x axis. The zero coordinates come out only to about
// 1e-15, so results need a comparison with a tolerance.
tagDVT2D Polar(tagDVT2D c, double r, double degrees)
{
    const double a = degrees * kPi / 180.0;
    return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

// The do/while makes the macro a single statement, so it can stand in a loop or an if without
// braces. Both arguments are evaluated once. The locals end in an underscore because callers pass
// expressions such as a.start, which a local named a would capture. A braced point containing a
// comma needs its own parentheses, as in (tagDVT2D{10, 19}), or the preprocessor splits it into
// two arguments.
#define EXPECT_PT(actual, expected)                                                                \
    do {                                                                                           \
        const tagDVT2D a_ = (actual), e_ = (expected);                                             \
        EXPECT_NEAR(a_.x, e_.x, kEps) << #actual;                                                  \
        EXPECT_NEAR(a_.y, e_.y, kEps) << #actual;                                                  \
    } while (0)

// The vertex c, arm 2 at deg2 and arm 1 at deg1 (arm points `arm` from
// the vertex), the arc ends at radius r on the arms; gap 1, overrun 2,
// both extension lines, open arrows of size 3 inside, outer lines 4.
std::unique_ptr<CKRVDima> MakeDim(tagDVT2D c, double deg2, double deg1, double r, int style = 8,
                                  double arm = 10)
{
    // Mind the parameter order: deg2 comes before deg1, because an angle is measured
    // counter-clockwise from arm 2 to arm 1. MakeDim(c, 0, 90, 20) measures 90 degrees, while
    // MakeDim(c, 90, 0, 20) measures 270. Only the vertex, the arm points and the arc ends are set
    // here; the extension lines, arc middle and text point are derived, so callers run
    // SetDefiningPoints before they look at them.
    auto d = std::make_unique<CKRVDima>();
    d->m_nDimStyle = static_cast<uint8_t>(style);
    d->m_nDecimals = 2;
    // With kDimTermDir set the terminators sit inside the arc; cases that want them outside clear
    // the bit again before the layout.
    d->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
    d->m_nTerm1 = d->m_nTerm2 = 1;
    d->m_dGap = 1.0;
    d->m_dOverrun = 2.0;
    d->m_dTermSize1 = d->m_dTermSize2 = 3.0;
    d->m_dLineExt = d->m_dLineExt2 = 4.0;
    d->m_ptVertex = c;
    // The arm points and the arc ends lie on the same rays but at separate radii, so the arc can
    // lie outside the arm points (20 against 10), inside them (5 against 10) or exactly on them.
    // Arm 1 belongs to the arc start and arm 2 to the arc end.
    d->m_ptArm1 = Polar(c, arm, deg1);
    d->m_ptArm2 = Polar(c, arm, deg2);
    d->m_ptArcStart = Polar(c, r, deg1);
    d->m_ptArcEnd = Polar(c, r, deg2);
    return d;
}

void SetStandard(int s)
{
    // The standard occupies bits 4 and 5 of the settings word. They are cleared first so that the
    // old standard does not mix with the new one: going from 1 to 2 turns 0x10 into 0x20, not
    // 0x30. A value above 3 would spill into the neighbouring bits.
    Options().DimSettingsFlags =
        (Options().DimSettingsFlags & ~0x30u) | (static_cast<uint32_t>(s) << 4);
}

std::vector<tagDVT2D> Points(const CKRVDima& d)
{
    // Reads the record's points as one array, which relies on their being declared one after
    // another from m_ptVertex on: vertex, arms, arc ends, extension starts, extension ends, arc
    // middle, text. Moving or inserting a field in that run breaks this helper and every
    // comparison built on it. The result is a copy, so it serves as a snapshot taken before a
    // transform.
    const tagDVT2D* p = &d.m_ptVertex;
    return std::vector<tagDVT2D>(p, p + CKRVDima::kRecordPoints);
}

// One expected sub-element, in the order in which it must appear in the list. How a and b are read
// depends on the type: for a terminator b is just some point in the direction it aims at, and for
// a circle b is not looked at.
struct Piece {
    int32_t type;
    int32_t role;
    tagDVT2D a, b; // line ends, arc start and end, terminator tip, circle centre
    // Compared for arcs and circles only; lines and terminators leave it at 0.
    double radius = 0.0;
};

// Compares the list piece by piece in order, so a reordering of the drawing fails as surely as a
// missing part. The centre is shared by the arcs of the list. An ASSERT failing here leaves this
// helper only, and the calling test goes on.
void ExpectPieces(const CMxSubEntList* list, const std::vector<Piece>& want, tagDVT2D centre)
{
    ASSERT_NE(list, nullptr);
    // Asserted before the loop so that At is not asked for an index beyond the list.
    ASSERT_EQ(list->Count(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const CMxSubEnt* e = list->At(static_cast<int>(i));
        ASSERT_NE(e, nullptr);
        // This has to be an ASSERT: the static_casts below are valid only if the element really
        // has the wanted type.
        ASSERT_EQ(e->GetType(), want[i].type);
        EXPECT_EQ(e->partCode, want[i].role);
        switch (want[i].type) {
        case kTypeSubLine: {
            const auto& l = static_cast<const CMxSubLine&>(*e);
            EXPECT_PT(l.start, want[i].a);
            EXPECT_PT(l.end, want[i].b);
            break;
        }
        case kTypeSubArc: {
            const auto& a = static_cast<const CMxSubArc&>(*e);
            EXPECT_PT(a.centre, centre);
            EXPECT_PT(a.start, want[i].a);
            EXPECT_PT(a.end, want[i].b);
            EXPECT_NEAR(a.radius, want[i].radius, kEps);
            // Direction matters because the same two ends bound two arcs: clockwise from (0, 20)
            // to (20, 0) is the quarter, counter-clockwise is the remaining 270 degrees.
            EXPECT_EQ(a.direction, 0) << "clockwise";
            break;
        }
        case kTypeSubCirc: {
            const auto& c = static_cast<const CMxSubCirc&>(*e);
            EXPECT_PT(c.centre, want[i].a);
            EXPECT_NEAR(c.radius, want[i].radius, kEps);
            break;
        }
        case kTypeSubTerm: {
            // An open arrow's wings lie toward the point it is aimed at.
            const auto& t = static_cast<const CKMxSubTerm&>(*e);
            EXPECT_PT(t.points[0], want[i].a);
            // The midpoint of the two wing points lies on the arrow's axis, so its offset from the
            // tip gives the direction without depending on the arrow's opening angle or size.
            const tagDVT2D mid = 0.5 * (t.points[1] + t.points[2]);
            const tagDVT2D toward = want[i].b - want[i].a;
            const double l = std::hypot(toward.x, toward.y);
            const tagDVT2D back = mid - t.points[0];
            // A zero cross product puts the axis on the line towards b, and the positive dot
            // product below rules out the opposite direction. The distance to b does not count:
            // from (0, 20) the aim (20, 20) simply means along +x.
            EXPECT_NEAR(back.x * toward.y - back.y * toward.x, 0.0, 1e-9);
            EXPECT_GT(back.x * toward.x + back.y * toward.y, 0.0);
            // Guards the table itself: with a and b equal there would be no direction, and the
            // cross product above would be zero for any arrow.
            EXPECT_GT(l, 0.0);
            break;
        }
        // For other types only the type and the role have been compared.
        default: break;
        }
    }
}

class AngularDim : public DimTest {};

// ---------------------------------------------------------------- values

TEST_F(AngularDim, MeasuredSweepOfAnglesAndArcLengths)
{
    // Styles 8 and 9 sweep counter-clockwise from deg2 to deg1, adding a full turn when the
    // difference is negative: 30 - 300 + 360 = 90. Style 15 sweeps the other way round, from deg1
    // to deg2, and multiplies by the arm length: from 90 on to 0 is 270 degrees, so arm 4 gives 4
    // * 4.712 = 18.85.
    struct Case {
        int style;
        double deg2, deg1, arm;
        double value;
    } const cases[] = {
        {8, 0, 90, 10, 90.0},
        {9, 0, 90, 10, 90.0},
        {8, 300, 30, 10, 90.0}, // across the x axis
        {8, 90, 0, 10, 270.0},  // the reflex side
        {8, 45, 45.5, 10, 0.5},
        {15, 90, 0, 10, 10 * kPi / 2}, // from P1 to P2 counter-clockwise, times |P0P1|
        {15, 0, 90, 4, 4 * 3 * kPi / 2},
    };
    for (const Case& c : cases) {
        // The vertex is off the origin, so angles taken from raw coordinates would come out wrong.
        // The arc radius 20 differs from both arm lengths, which shows that an arc length is
        // measured at the arm point and not on the dimension arc.
        const auto d = MakeDim({3, -2}, c.deg2, c.deg1, 20, c.style, c.arm);
        EXPECT_NEAR(d->GetMeasuredValue(0), c.value, 1e-9)
            << c.style << " " << c.deg2 << " " << c.deg1;
    }
}

// ---------------------------------------------------------------- layout

TEST_F(AngularDim, ArcMiddleExtensionLinesAndTextPoint)
{
    // p5 to p9 are the extension starts, the extension ends and the arc middle. An extension line
    // runs from the arm point towards the arc: 10 + 1 = 11 to 20 + 2 = 22 outwards, 10 - 1 = 9 to
    // 5 - 2 = 3 inwards. For radius 10.5 the gap would reach 11, past the arc end, so the start is
    // held at 10.5. With the arm point on the arc end the line runs outwards, 10 to 12.
    struct Case {
        const char* name;
        double deg2, deg1, r, gap;
        tagDVT2D p5, p6, p7, p8, p9;
    } const cases[] = {
        // Arm points at 10: the extension lines start the gap beyond them.
        {"arc outside the arm points",
         0,
         90,
         20,
         1,
         {0, 11},
         {11, 0},
         {0, 22},
         {22, 0},
         {20 * std::sqrt(0.5), 20 * std::sqrt(0.5)}},
        {"arc inside the arm points",
         0,
         90,
         5,
         1,
         {0, 9},
         {9, 0},
         {0, 3},
         {3, 0},
         {5 * std::sqrt(0.5), 5 * std::sqrt(0.5)}},
        {"gap beyond the arc end",
         0,
         90,
         10.5,
         1,
         {0, 10.5},
         {10.5, 0},
         {0, 12.5},
         {12.5, 0},
         {10.5 * std::sqrt(0.5), 10.5 * std::sqrt(0.5)}},
        {"arm point on the arc end",
         0,
         90,
         10,
         0,
         {0, 10},
         {10, 0},
         {0, 12},
         {12, 0},
         {10 * std::sqrt(0.5), 10 * std::sqrt(0.5)}},
        {"below the vertex",
         180,
         270,
         20,
         1,
         {0, -11},
         {-11, 0},
         {0, -22},
         {-22, 0},
         {-20 * std::sqrt(0.5), -20 * std::sqrt(0.5)}},
        {"middle exactly left",
         135,
         225,
         20,
         1,
         Polar({0, 0}, 11, 225),
         Polar({0, 0}, 11, 135),
         Polar({0, 0}, 22, 225),
         Polar({0, 0}, 22, 135),
         {-20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = MakeDim({0, 0}, c.deg2, c.deg1, c.r);
        d->m_dGap = c.gap;
        // A point far from any result, so the check on the text point below passes only if the
        // layout really writes it.
        d->m_ptText = {99, 99};
        ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 0), 1);
        EXPECT_PT(d->m_ptExtStart1, c.p5);
        EXPECT_PT(d->m_ptExtStart2, c.p6);
        EXPECT_PT(d->m_ptExtEnd1, c.p7);
        EXPECT_PT(d->m_ptExtEnd2, c.p8);
        EXPECT_PT(d->m_ptArcMid, c.p9);
        EXPECT_PT(d->m_ptText, c.p9);
        // Compared exactly on purpose. In doubles 20 * sin(180 degrees) is about 2.4e-15 and not
        // 0, and a stray sign there would decide whether the middle counts as above or below the
        // vertex.
        if (c.p9.y == 0) {
            EXPECT_EQ(d->m_ptArcMid.y, 0.0) << "snapped to the vertex's height";
        }
    }
}

TEST_F(AngularDim, SetDefiningPointsTakesTheFreePointsOfAnotherArray)
{
    // The dimension is first laid out about the origin with radius 20, so anything left over from
    // the old geometry would be far from the values wanted after the second call.
    auto d = MakeDim({0, 0}, 0, 90, 20);
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    tagDVT2D p[11];
    for (int i = 0; i < 11; ++i)
        p[i] = {500.0 + i, 500.0 + i}; // P5 … P10 must not be taken
    // The new arc has radius 5 inside arm points at distance 10, so the extension lines run
    // inwards. On arm 1 the start is 20 - 1 = 19, and on arm 2 the end is 15 - 2 = 13.
    p[0] = {10, 10};
    p[1] = {10, 20};
    p[2] = {20, 10};
    p[3] = {10, 15};
    p[4] = {15, 10};
    ASSERT_EQ(d->SetDefiningPoints(nullptr, p, 0), 1);
    EXPECT_PT(d->m_ptVertex, p[0]);
    EXPECT_PT(d->m_ptArcEnd, p[4]);
    EXPECT_PT(d->m_ptExtStart1, (tagDVT2D{10, 19}));
    EXPECT_PT(d->m_ptExtEnd2, (tagDVT2D{13, 10}));
    EXPECT_PT(d->m_ptArcMid, Polar({10, 10}, 5, 45));
    EXPECT_PT(d->m_ptText, d->m_ptArcMid);
}

TEST_F(AngularDim, CoincidentArcEndsPutTheMiddleOnTheEnd)
{
    // Equal ends could be read as no sweep or as a full turn. A full turn would put the middle
    // opposite, at 210 degrees; the layout has to leave it on the common end at 30.
    auto d = MakeDim({0, 0}, 30, 30, 20);
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    EXPECT_PT(d->m_ptArcMid, Polar({0, 0}, 20, 30));
}

// Anchor codes by standard, terminator side and where the arc middle lies.
TEST_F(AngularDim, TextAnchorCodeByStandardAndTerminators)
{
    // Under standard 0 with terminators outside, the anchor is 6 when the arc middle lies to the
    // right of the vertex and 4 otherwise: ends at 0 and 90 put it at 45 degrees, giving 6, and
    // ends at 180 and 270 put it at 225, giving 4. Standard 1 makes the same choice outside but
    // gives 5 inside. Standards 2 and 3 give 5 in modes 0 and 1, and modes 4 and 5 give 4.
    struct Case {
        int standard;
        bool inside;
        int mode;
        double deg2, deg1;
        int anchor;
    } const cases[] = {
        {0, true, 0, 0, 90, 4},     {0, false, 0, 0, 90, 6},    {0, false, 0, 180, 270, 4},
        {0, false, 0, 135, 225, 4}, // exactly left of the vertex
        {0, false, 0, 315, 45, 6},  // exactly right
        {1, true, 0, 0, 90, 5},     {2, false, 0, 0, 90, 5},    {3, false, 1, 180, 270, 5},
        {1, false, 0, 0, 90, 6},    {1, false, 1, 180, 270, 4}, {2, true, 4, 0, 90, 4},
        {2, false, 5, 180, 270, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.standard << c.inside << c.mode << c.deg1);
        SetStandard(c.standard);
        auto d = MakeDim({0, 0}, c.deg2, c.deg1, 20);
        // MakeDim has set the bit, and the layout reads it when it chooses the anchor, so it must
        // be cleared before SetDefiningPoints.
        if (!c.inside)
            d->m_bDimFlags &= static_cast<uint8_t>(~kDimTermDir);
        d->m_nTextPos = static_cast<uint8_t>(c.mode);
        ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
        // Started at 1 so that the zeros checked below are known to have been written by
        // TextAnchorCode.
        double x = 1, y = 1;
        const int expected = c.mode == 4 || c.mode == 5 ? 4 : c.anchor;
        EXPECT_EQ(d->TextAnchorCode(&d->m_ptVertex, x, y), c.anchor);
        EXPECT_EQ(x, 0.0);
        EXPECT_EQ(y, 0.0);
        EXPECT_EQ(d->m_nAnchor, expected);
    }
}

// Under standards 0 and 1 an automatic text reads along the arc at its
// middle; the direction is kept in page coordinates (y down the page).
TEST_F(AngularDim, TextReadsAlongTheArcAtItsMiddle)
{
    // The wanted direction is the tangent at the middle, turned to read rightwards, with y negated
    // for the page. With the middle at 45 degrees the tangent is (0.707, -0.707) in the drawing
    // and (0.707, 0.707) on the page; at 135 degrees the sign of y is the other one, and at 90 it
    // is flat.
    struct Case {
        double deg2, deg1;
        tagDVT2D dir;
    } const cases[] = {
        {0, 90, {std::sqrt(0.5), std::sqrt(0.5)}},
        {90, 180, {std::sqrt(0.5), -std::sqrt(0.5)}},
        {45, 135, {1, 0}},
        {-45, 45, {0, 1}},
    };
    for (const Case& c : cases) {
        auto d = MakeDim({0, 0}, c.deg2, c.deg1, 20);
        ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
        EXPECT_PT(d->m_vTextDir, c.dir);
    }
    // The same geometry as the first case above, so the standard alone makes the difference
    // between a slanted and an upright text.
    SetStandard(2);
    auto d = MakeDim({0, 0}, 0, 90, 20);
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    // upright under standard 2
    EXPECT_PT(d->m_vTextDir, (tagDVT2D{1, 0}));
}

TEST_F(AngularDim, FreeTextFollowsTheArcMiddleByItsOffset)
{
    // In mode 2 the text is tied to the arc middle by an offset whose x is m_dExtra2 and whose y
    // is m_dExtra1, in that crossed order. The middle (14.14, 14.14) therefore puts the text at
    // (19.14, 17.14).
    auto d = MakeDim({0, 0}, 0, 90, 20);
    d->m_nTextPos = 2;
    d->m_dExtra2 = 5;
    d->m_dExtra1 = 3;
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    const tagDVT2D p9 = Polar({0, 0}, 20, 45);
    EXPECT_PT(d->m_ptText, (p9 + tagDVT2D{5, 3}));
    // Moving an arc end moves the text with the middle.
    tagDVT2D p[11];
    // Copies the whole run of eleven points, then changes just the two arc ends; the derived
    // entries in the copy are stale, and the layout must work them out anew.
    std::copy(&d->m_ptVertex, &d->m_ptVertex + 11, p);
    p[3] = {0, 30};
    p[4] = {30, 0};
    ASSERT_EQ(d->SetDefiningPoints(nullptr, p, 0), 1);
    // The radius has grown from 20 to 30 while the offset stays (5, 3), so the text moves from
    // (19.14, 17.14) to (26.21, 24.21).
    EXPECT_PT(d->m_ptText, (Polar({0, 0}, 30, 45) + tagDVT2D{5, 3}));
}

TEST_F(AngularDim, OutsideTextKeepsItsPointAndTakesItsOffset)
{
    // Mode 4 reverses the dependence of mode 2: the text point is the given value and the offset
    // is derived from it.
    auto d = MakeDim({0, 0}, 0, 90, 20);
    d->m_nTextPos = 4;
    d->m_ptText = Polar({0, 0}, 20, -20);
    ASSERT_EQ(d->SetDefiningPoints(&doc, nullptr, 1), 1);
    EXPECT_PT(d->m_ptText, Polar({0, 0}, 20, -20));
    // The text at -20 degrees is (18.79, -6.84) and the middle is (14.14, 14.14), so the stored
    // offset becomes about (4.65, -20.98).
    EXPECT_NEAR(d->m_dExtra2, d->m_ptText.x - d->m_ptArcMid.x, kEps);
    EXPECT_NEAR(d->m_dExtra1, d->m_ptText.y - d->m_ptArcMid.y, kEps);
    EXPECT_EQ(d->m_nAnchor, 4);
}

// ---------------------------------------------------------------- cut

TEST_F(AngularDim, PlaceTextCutsTheArcAroundTheText)
{
    auto d = MakeDim({0, 0}, 0, 90, 20);
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    const tagDVT2D p3 = d->m_ptArcStart, p4 = d->m_ptArcEnd, p9 = d->m_ptArcMid;
    // g1 and g2 are the cut's ends on the sides of P3 and P4, so the drawn arc is P3 to g1 and g2
    // to P4. t1 and t2 are points that the terminators at P3 and P4 aim at.
    tagDVT2D g1, g2, t1, t2;

    // Standard 1: the half width plus the extra, as an angle at radius 20.
    d->PlaceText(1, 4, 2, 1, g1, g2, t1, t2);
    // Half the width 4 plus the extra 1 is 3, and atan(3 / 20) is 8.53 degrees. The cut about the
    // middle at 45 therefore ends at 53.53 and 36.47 degrees.
    const double half = std::atan(3.0 / 20.0) * 180 / kPi;
    EXPECT_PT(g1, Polar({0, 0}, 20, 45 + half));
    EXPECT_PT(g2, Polar({0, 0}, 20, 45 - half));
    // inside: along the arc into it
    EXPECT_PT(t1, (tagDVT2D{20, 20}));
    EXPECT_PT(t2, (tagDVT2D{20, 20}));

    // Standard 0 leaves the arc uncut. That is expressed by both ends falling together on the arc
    // middle, where the two pieces join.
    d->PlaceText(0, 4, 2, 1, g1, g2, t1, t2);
    EXPECT_PT(g1, p9);
    EXPECT_PT(g2, p9);
    d->PlaceText(1, 1e-7, 2, 1, g1, g2, t1, t2);
    // a text narrower than 1e-6 leaves no gap
    EXPECT_PT(g1, p9);
    EXPECT_PT(g2, p9);

    // With the terminators outside under standard 1 the cut grows to the whole arc: its ends are
    // P3 and P4, and nothing is left to draw between them.
    d->m_bDimFlags &= static_cast<uint8_t>(~kDimTermDir);
    d->PlaceText(1, 4, 2, 1, g1, g2, t1, t2);
    EXPECT_PT(g1, p3);
    EXPECT_PT(g2, p4);
    // outside: away from the arc
    EXPECT_PT(t1, (tagDVT2D{-20, 20}));
    EXPECT_PT(t2, (tagDVT2D{20, -20}));
}

TEST_F(AngularDim, PlaceTextWeighsTheGapAgainstTheArcItself)
{
    // A 30° arc of radius 10 about P9 at 15°. The gap of a text w wide
    // spans 2·atan((w/2 + 1)/10): 22.6° for w = 2 fits into the arc and
    // is cut out of it; 95.5° for w = 20 does not, so the arc stays whole.
    struct Case {
        double width;
        bool cut;
    } const cases[] = {{2, true}, {20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        auto d = MakeDim({0, 0}, 0, 30, 10);
        ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
        tagDVT2D g1, g2, t1, t2;
        d->PlaceText(1, c.width, 2, 1, g1, g2, t1, t2);
        const double half = std::atan((c.width / 2 + 1) / 10) * 180 / kPi;
        // For width 2 the half angle 11.3 stays within the 15 degrees on either side of the
        // middle. For width 20 it is 47.7, which would put g1 at 62.7 degrees, beyond the arc end
        // at 30, so the ends P3 and P4 are returned instead.
        EXPECT_PT(g1, c.cut ? Polar({0, 0}, 10, 15 + half) : Polar({0, 0}, 10, 30));
        EXPECT_PT(g2, c.cut ? Polar({0, 0}, 10, 15 - half) : Polar({0, 0}, 10, 0));
    }
}

TEST_F(AngularDim, OuterTangentLinesTakeTheirOwnSidesLength)
{
    // Terminators outside: the line beyond P3 = (0, 20) runs 3 long along
    // −x, the one beyond P4 = (20, 0) runs 7 long along −y.
    auto d = MakeDim({0, 0}, 0, 90, 20);
    // Clearing every flag moves the terminators outside and also drops both extension lines, which
    // leaves the arc, the two outer lines and the two terminators.
    d->m_bDimFlags = 0;
    d->m_dLineExt = 3;
    d->m_dLineExt2 = 7;
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    const auto list = d->BuildSubElements(nullptr);
    // The outer lines leave the arc along its tangents: from (0, 20) by 3 to (-3, 20), and from
    // (20, 0) by 7 to (20, -7). The terminators aim the same way, their aim points lying one
    // radius out.
    ExpectPieces(list.get(),
                 {{kTypeSubArc, 0, {0, 20}, {20, 0}, 20},
                  {kTypeSubLine, 0x21000000, {0, 20}, {-3, 20}},
                  {kTypeSubLine, 0x21000000, {20, 0}, {20, -7}},
                  {kTypeSubTerm, 0, {0, 20}, {-20, 20}},
                  {kTypeSubTerm, 0, {20, 0}, {20, -20}}},
                 {0, 0});
}

TEST_F(AngularDim, PlaceTextUnderUprightStandardsClipsToTheTextBox)
{
    // Arc middle straight above the vertex at (0, 20); the 4 by 2 box
    // spans x −2 … 2, and the cut ends 2 beyond its sides, at x = ±4.
    auto d = MakeDim({0, 0}, 45, 135, 20);
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    tagDVT2D g1, g2, t1, t2;
    for (int standard : {2, 3}) {
        d->PlaceText(standard, 4, 2, 1, g1, g2, t1, t2);
        // The points 4 to either side of the middle are carried onto the circle along rays from
        // the vertex. atan(4 / 20) is 11.31 degrees, so the ends lie at 101.31 and 78.69 degrees,
        // where x on the circle itself is about 3.92.
        const double a = std::atan(4.0 / 20.0) * 180 / kPi;
        EXPECT_PT(g1, Polar({0, 0}, 20, 90 + a));
        EXPECT_PT(g2, Polar({0, 0}, 20, 90 - a));
    }
}

// ---------------------------------------------------------------- parts

TEST_F(AngularDim, SubElementsInDrawingOrder)
{
    const tagDVT2D o{0, 0};
    const tagDVT2D p3{0, 20}, p4{20, 0};
    struct Case {
        const char* name;
        uint8_t flags;
        int term2;
        uint32_t textOptions;
        std::vector<Piece> pieces;
    };
    const double r = 20;
    const auto row = [](const char* name, uint8_t flags, int term2, uint32_t textOptions,
                        std::vector<Piece> pieces) {
        return Case{name, flags, term2, textOptions, pieces};
    };
    // The fixed order is arc, outer lines, terminators, extension lines, with side 1 ahead of side
    // 2 in each group. Outer lines appear only with the terminators outside. A terminator kind of
    // 0 draws no terminator, but its side loses the outer line only when bit 0x04 is set in the
    // text options, as the last two cases show.
    const Case cases[] = {
        row("terminators inside", kDimExtLine1 | kDimExtLine2 | kDimTermDir, 1, 0,
            {{kTypeSubArc, 0, p3, p4, r},
             {kTypeSubTerm, 0, p3, {20, 20}},
             {kTypeSubTerm, 0, p4, {20, 20}},
             {kTypeSubLine, 0x2000000, {0, 11}, {0, 22}},
             {kTypeSubLine, 0x2000000, {11, 0}, {22, 0}}}),
        row("terminators outside with outer lines", kDimExtLine1 | kDimExtLine2, 1, 0,
            {{kTypeSubArc, 0, p3, p4, r},
             {kTypeSubLine, 0x21000000, p3, {-4, 20}},
             {kTypeSubLine, 0x21000000, p4, {20, -4}},
             {kTypeSubTerm, 0, p3, {-20, 20}},
             {kTypeSubTerm, 0, p4, {20, -20}},
             {kTypeSubLine, 0x2000000, {0, 11}, {0, 22}},
             {kTypeSubLine, 0x2000000, {11, 0}, {22, 0}}}),
        row("bare end without outer line, one extension line", kDimExtLine1, 0, 0x04,
            {{kTypeSubArc, 0, p3, p4, r},
             {kTypeSubLine, 0x21000000, p3, {-4, 20}},
             {kTypeSubTerm, 0, p3, {-20, 20}},
             {kTypeSubLine, 0x2000000, {0, 11}, {0, 22}}}),
        row("bare end keeps its outer line by default", 0, 0, 0,
            {{kTypeSubArc, 0, p3, p4, r},
             {kTypeSubLine, 0x21000000, p3, {-4, 20}},
             {kTypeSubLine, 0x21000000, p4, {20, -4}},
             {kTypeSubTerm, 0, p3, {-20, 20}}}),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, so the 0x04 of one case does not carry over to the next.
        Options().TextOptionWord = c.textOptions;
        auto d = MakeDim(o, 0, 90, 20);
        d->m_bDimFlags = c.flags;
        d->m_nTerm2 = static_cast<uint8_t>(c.term2);
        ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
        const auto list = d->BuildSubElements(nullptr);
        ExpectPieces(list.get(), c.pieces, o);
    }
}

TEST_F(AngularDim, MeetingArcEndsMakeAWholeCircle)
{
    // With both ends at 30 degrees a clockwise arc from start to end has no definite sweep, and
    // the dimension is drawn as a full circle of radius 12 instead of an empty arc.
    const tagDVT2D c{5, 5};
    auto d = MakeDim(c, 30, 30, 12);
    d->m_nTerm1 = d->m_nTerm2 = 0;
    // No extension flags and no terminator kinds, so the circle must be the sole element of the
    // list.
    d->m_bDimFlags = kDimTermDir;
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    const auto list = d->BuildSubElements(nullptr);
    ExpectPieces(list.get(), {{kTypeSubCirc, 0, c, c, 12}}, c);
}

TEST_F(AngularDim, NothingToDrawGivesNoList)
{
    auto d = MakeDim({0, 0}, 0, 90, 20);
    d->m_nTerm1 = d->m_nTerm2 = 0;
    d->m_bDimFlags = kDimTermDir;
    SetStandard(1);
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    // Standard 1 cuts the arc at the middle when the text has no width:
    // two pieces, P3 to P9 and P9 to P4.
    const auto list = d->BuildSubElements(nullptr);
    const tagDVT2D p9 = Polar({0, 0}, 20, 45);
    ExpectPieces(list.get(), {{kTypeSubArc, 0, {0, 20}, p9, 20}, {kTypeSubArc, 0, p9, {20, 0}, 20}},
                 {0, 0});
    // A degenerate arc with nothing else: no list at all.
    d->m_ptArcStart = d->m_ptArcEnd = d->m_ptArcMid = {0, 0};
    // The points are overwritten directly, without another layout, so both pieces have radius 0
    // and vanish. The result is then a null pointer and not an empty list, so code that uses
    // BuildSubElements must check for null before it counts.
    EXPECT_EQ(d->BuildSubElements(nullptr), nullptr);
}

TEST_F(AngularDim, StandardOneWithOutsideTerminatorsBuildsNoArcAroundAText)
{
    // An active document is needed here because a text of width 0 would leave no gap; the cut
    // under standard 1 needs a text that really measures something.
    FakeDocument fake;
    fake.root = &doc;
    SetActiveFakeDocument(&fake);
    SetStandard(1);
    auto d = MakeDim({0, 0}, 0, 90, 20);
    d->m_bDimFlags = kDimExtLine1 | kDimExtLine2;
    d->m_dHeight = 3.5;
    d->m_dWidth = 3.5;
    ASSERT_EQ(d->SetDefiningPoints(&doc, nullptr, 1), 1);
    const auto list = d->BuildSubElements(&doc);
    // Done before the assertion on the list, since a failing ASSERT returns at once and would
    // leave the active document pointing at a local that is gone.
    SetActiveFakeDocument(nullptr);
    ASSERT_NE(list, nullptr);
    // With a measured text PlaceText returns the arc ends themselves as the cut, so the pieces P3
    // to g1 and g2 to P4 are both empty and neither may appear in the list.
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_NE(list->At(i)->GetType(), kTypeSubArc) << i;
    EXPECT_EQ(list->Count(), 6) << "two outer lines, two terminators, two extension lines";
}

TEST_F(AngularDim, LeaderOfAFreeText)
{
    auto d = MakeDim({0, 0}, 0, 90, 20);
    d->m_nTextPos = 2;
    d->m_dExtra2 = 5;
    d->m_dExtra1 = 3;
    d->m_vLeaderDir = {1, 0};
    // Distinct from the terminators of the arc, which are switched off below. This one marks the
    // arc end of the leader, at the arc middle.
    d->m_nLeaderTerm = 4;
    d->m_dLeaderTermSize = 6;
    d->m_bDimFlags = kDimTermDir;
    d->m_nTerm1 = d->m_nTerm2 = 0;
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    const tagDVT2D p9 = Polar({0, 0}, 20, 45), p10 = p9 + tagDVT2D{5, 3};
    auto list = d->BuildSubElements(nullptr);
    ASSERT_NE(list, nullptr);
    // The arc, the leader from the arc middle to the text point, the line under the text and the
    // leader's terminator, in that order. The line under the text has no length here because the
    // text measures 0, yet it keeps its place in the list.
    ASSERT_EQ(list->Count(), 4);
    const auto& leader = static_cast<const CMxSubLine&>(*list->At(1));
    EXPECT_PT(leader.start, p9);
    EXPECT_PT(leader.end, p10);
    const auto& under = static_cast<const CMxSubLine&>(*list->At(2));
    EXPECT_PT(under.start, p10);
    // no text measured
    EXPECT_PT(under.end, p10);
    const auto& dot = static_cast<const CKMxSubTerm&>(*list->At(3));
    EXPECT_EQ(dot.kind, 4);
    EXPECT_PT(dot.points[0], p9);
    // The stored size 6 is drawn with radius 1, so the size is not the radius.
    EXPECT_NEAR(dot.radius, 1.0, kEps);

    // This bit belongs to the dimension's own text flags and is not the 0x04 of the global text
    // options. It takes away the leader, the line under the text and the terminator together,
    // which leaves the arc alone.
    d->m_dwTextFlags |= 0x04; // no leader line
    list = d->BuildSubElements(nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 1);
}

// An outside text lengthens the arc from the end it lies beyond to the
// far one of the text's first two corners, projected onto the circle.
TEST_F(AngularDim, ArcRunsOnToAnOutsideText)
{
    // The second arc is clockwise like the main one. Beyond P4 it therefore starts at P4 and runs
    // on to -35 degrees, while the one at P3 ends at P3. Swapping the two corners in the second
    // case must not change the result.
    struct Case {
        const char* name;
        double text, corner0, corner1;
        tagDVT2D from, to;
        bool tangent1, tangent2;
    };
    const tagDVT2D o{0, 0};
    const auto row = [](const char* name, double text, double corner0, double corner1,
                        tagDVT2D from, tagDVT2D to, bool tangent1, bool tangent2) {
        return Case{name, text, corner0, corner1, from, to, tangent1, tangent2};
    };
    const Case cases[] = {
        row("beyond P4", -20, -15, -35, {20, 0}, Polar(o, 20, -35), true, false),
        row("beyond P4, corners the other way", -20, -35, -15, {20, 0}, Polar(o, 20, -35), true,
            false),
        row("next to P3", 80, 85, 60, Polar(o, 20, 60), {0, 20}, false, true),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = MakeDim(o, 0, 90, 20);
        d->m_bDimFlags = 0; // terminators outside, no extension lines
        d->m_nTerm1 = d->m_nTerm2 = 0;
        d->m_nTextPos = 4;
        d->m_ptText = Polar(o, 20, c.text);
        ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
        // Without a group the text box is left as given.
        d->m_ptTextBox[0] = Polar(o, 22, c.corner0);
        // The corners are set at radius 22 and the wanted ends lie at radius 20, which shows that
        // only the corner's direction from the vertex counts.
        d->m_ptTextBox[1] = Polar(o, 22, c.corner1);
        const auto list = d->BuildSubElements(nullptr);
        std::vector<Piece> want = {{kTypeSubArc, 0, {0, 20}, {20, 0}, 20},
                                   {kTypeSubArc, 0, c.from, c.to, 20}};
        // The side on which the arc runs on to the text loses its outer line, and the opposite
        // side keeps its own. A text beyond P4 therefore leaves the line at P3.
        if (c.tangent1)
            want.push_back({kTypeSubLine, 0x21000000, {0, 20}, {-4, 20}});
        if (c.tangent2)
            want.push_back({kTypeSubLine, 0x21000000, {20, 0}, {20, -4}});
        ExpectPieces(list.get(), want, o);
    }
}

TEST_F(AngularDim, ExtentCoversPartsAndText)
{
    // The vertex lies away from the origin, so a box that wrongly started at (0, 0) would be
    // noticed. Arm radius 20 plus overrun 2 takes the box to 122 and 72, and the extension lines
    // on x = 100 and y = 50 give its lower bounds.
    auto d = MakeDim({100, 50}, 0, 90, 20);
    d->m_nTerm1 = d->m_nTerm2 = 0;
    ASSERT_EQ(d->SetDefiningPoints(&doc, nullptr, 1), 1);
    DBox box;
    d->GetExtent(&box, &doc);
    // GetExtent also builds the sub-elements when asked for the box, keeps them in the dimension
    // and stores the box in m_rcExtent.
    ASSERT_NE(d->m_pSubEnts, nullptr);
    // The quarter arc and the extension lines to 122 on both arms.
    EXPECT_NEAR(box.minX, 100, 1e-9);
    EXPECT_NEAR(box.minY, 50, 1e-9);
    EXPECT_NEAR(box.maxX, 122, 1e-9);
    EXPECT_NEAR(box.maxY, 72, 1e-9);
    EXPECT_EQ(box, d->m_rcExtent);
}

TEST_F(AngularDim, ExtentTurnsALeftLeaderIntoModeThree)
{
    // A leader pointing left turns mode 2 into 3 and anchor 1 into 7, and its direction is
    // reversed so that the text reads rightwards; y is then negated for the page. (-0.6, 0.8)
    // becomes (0.6, -0.8) and then (0.6, 0.8). A vertical leader counts as left when it points
    // down and as right when it points up.
    struct Case {
        tagDVT2D leader;
        int mode, anchor;
        tagDVT2D dir;
    } const cases[] = {
        {{-0.6, 0.8}, 3, 7, {0.6, 0.8}},
        {{0.6, 0.8}, 2, 1, {0.6, -0.8}},
        {{0, -1}, 3, 7, {0, -1}},
        {{0, 1}, 2, 1, {0, -1}},
    };
    for (const Case& c : cases) {
        auto d = MakeDim({0, 0}, 0, 90, 20);
        d->m_nTextPos = 2;
        d->m_nAnchor = 1;
        d->m_vLeaderDir = c.leader;
        // Both arguments may be null: the box is not wanted, just the change that the call makes
        // to mode, anchor and text direction.
        d->GetExtent(nullptr, nullptr);
        EXPECT_EQ(d->m_nTextPos, c.mode);
        EXPECT_EQ(d->m_nAnchor, c.anchor);
        EXPECT_PT(d->m_vTextDir, c.dir);
    }
}

// ---------------------------------------------------------------- transforms

// The defining points mapped by hand; mirrors exchange the sides.
std::vector<tagDVT2D> Swapped(std::vector<tagDVT2D> p)
{
    // A reflection reverses the sense of rotation. If the sides were not exchanged, the sector
    // from 10 to 70 degrees would measure 300 instead of 60 afterwards. The vertex, the arc middle
    // and the text belong to neither side and keep their places.
    std::swap(p[1], p[2]);
    std::swap(p[3], p[4]);
    std::swap(p[5], p[6]);
    std::swap(p[7], p[8]);
    return p;
}

void ExpectPoints(const CKRVDima& d, const std::vector<tagDVT2D>& want)
{
    // The traced index is the point's number in the record, so a failure at 3 or 4 means an arc
    // end and one at 5 to 8 an extension line.
    const std::vector<tagDVT2D> got = Points(d);
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_PT(got[i], want[i]);
    }
}

std::unique_ptr<CKRVDima> LaidOut(int mode = 0)
{
    auto d = MakeDim({3, 4}, 10, 70, 20);
    d->m_nTextPos = static_cast<uint8_t>(mode);
    d->m_dExtra2 = 2;
    d->m_dExtra1 = 1;
    d->m_vLeaderDir = {1, 0};
    d->m_nAnchor = 1;
    d->m_nTerm1 = 1;
    d->m_nTerm2 = 3;
    d->m_dTermSize2 = 5;
    d->m_dLineExt2 = 7;
    d->m_bDimFlags = kDimExtLine1 | kDimTermDir;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot be
    // used in a function that returns a pointer.
    EXPECT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    return d;
}

TEST_F(AngularDim, MoveAndScaleMapEveryPoint)
{
    // The wanted points are carried on from the move into the scaling, so the second comparison
    // checks the two transforms in a row.
    auto d = LaidOut();
    std::vector<tagDVT2D> want = Points(*d);
    d->Move(7, -3);
    for (auto& p : want)
        p = p + tagDVT2D{7, -3};
    ExpectPoints(*d, want);

    const tagDVT2D c{1, 2};
    // The points are mapped, not laid out again. An extension line that started 1 beyond its arm
    // point now starts 2.5 beyond it, although m_dGap stays 1; a later layout would bring the gap
    // back to 1.
    d->Scale(c, 2.5);
    for (auto& p : want)
        p = c + 2.5 * (p - c);
    ExpectPoints(*d, want);
    EXPECT_EQ(d->m_dGap, 1.0) << "lengths stay";
    EXPECT_EQ(d->m_dOverrun, 2.0);
}

TEST_F(AngularDim, RotateTurnsPointsAndTextOffset)
{
    const tagDVT2D c{-2, 5};
    const double theta = 30 * kPi / 180;
    auto turn = [&](tagDVT2D p) {
        const tagDVT2D v = p - c;
        return c + tagDVT2D{v.x * std::cos(theta) - v.y * std::sin(theta),
                            v.x * std::sin(theta) + v.y * std::cos(theta)};
    };
    for (int mode : {0, 1}) {
        auto d = LaidOut(mode);
        std::vector<tagDVT2D> want = Points(*d);
        // The offset is a vector, so the centre is added before the turn and taken off after it,
        // which leaves the rotation alone. (2, 1) turned by 30 degrees becomes about (1.23, 1.87).
        const tagDVT2D offset = turn(c + tagDVT2D{d->m_dExtra2, d->m_dExtra1}) - c;
        // Rotate takes the cosine and the negated sine for a counter-clockwise turn; passing the
        // plain sine would turn the dimension the other way.
        d->Rotate(c, std::cos(theta), -std::sin(theta));
        for (auto& p : want)
            p = turn(p);
        ExpectPoints(*d, want);
        EXPECT_NEAR(d->m_dExtra2, offset.x, kEps);
        EXPECT_NEAR(d->m_dExtra1, offset.y, kEps);
    }

    // A free text's leader turns with it; the offset is measured again.
    auto d = LaidOut(2);
    const double quarter = kPi / 2;
    d->Rotate(c, std::cos(quarter), -std::sin(quarter));
    EXPECT_PT(d->m_vLeaderDir, (tagDVT2D{0, 1}));
    EXPECT_PT(d->m_vTextDir, (tagDVT2D{0, 1}));
    EXPECT_NEAR(d->m_dExtra2, d->m_ptText.x - d->m_ptArcMid.x, kEps);
    EXPECT_NEAR(d->m_dExtra1, d->m_ptText.y - d->m_ptArcMid.y, kEps);
    // A second quarter turn, half a turn in all, is needed to bring the leader round to the left,
    // where the reading direction has to part from it.
    d->Rotate(c, std::cos(quarter), -std::sin(quarter));
    EXPECT_PT(d->m_vLeaderDir, (tagDVT2D{-1, 0}));
    // a leftward leader still reads rightwards
    EXPECT_PT(d->m_vTextDir, (tagDVT2D{1, 0}));
}

TEST_F(AngularDim, MirrorsReflectPointsAndExchangeTheSides)
{
    // Kinds 0 and 1 reflect about the middle of the page, x to 200 - x and y to 100 - y. Kinds 2
    // and 3 use the point (5, 6) handed to Mirror and ignore the page, giving 10 - x and 12 - y.
    const int32_t page[2] = {200, 100};
    struct Case {
        const char* name;
        int kind; // 4: MirrorY about y = 7; 5: about the 30° line through (1, 1)
        tagDVT2D (*reflect)(tagDVT2D);
    } const cases[] = {
        {"x about the page", 0,
         [](tagDVT2D p) {
             return tagDVT2D{200 - p.x, p.y};
         }},
        {"y about the page", 1,
         [](tagDVT2D p) {
             return tagDVT2D{p.x, 100 - p.y};
         }},
        {"x about 5", 2,
         [](tagDVT2D p) {
             return tagDVT2D{10 - p.x, p.y};
         }},
        {"y about 6", 3,
         [](tagDVT2D p) {
             return tagDVT2D{p.x, 12 - p.y};
         }},
        {"MirrorY about 7", 4,
         [](tagDVT2D p) {
             return tagDVT2D{p.x, 14 - p.y};
         }},
        {"about a 30° line", 5,
         [](tagDVT2D p) {
             // Reflecting about a line at angle a uses the sine and cosine of 2a, hence 60 degrees
             // here, whereas MirrorAboutLine is given those of the line itself. The point (2, 1)
             // goes to (1.5, 1.87).
             const double c2 = 0.5, s2 = std::sqrt(3.0) / 2; // cos and sin of 60°
             const tagDVT2D v = p - tagDVT2D{1, 1};
             return tagDVT2D{1 + c2 * v.x + s2 * v.y, 1 + s2 * v.x - c2 * v.y};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = LaidOut();
        const double value = d->GetMeasuredValue(0);
        std::vector<tagDVT2D> want = Points(*d);
        for (auto& p : want)
            p = c.reflect(p);
        // The first four kinds are passed straight on as Mirror's own codes, while 4 and 5 exist
        // only in this table and select the other two methods.
        if (c.kind <= 3)
            d->Mirror(c.kind, page, {5, 6});
        else if (c.kind == 4)
            d->MirrorY(7);
        else
            d->MirrorAboutLine({1, 1}, std::sqrt(3.0) / 2, 0.5);
        ExpectPoints(*d, Swapped(want));
        EXPECT_NEAR(d->GetMeasuredValue(0), value, 1e-9) << "the angle is kept";
        EXPECT_EQ(d->m_nTerm1, 3);
        EXPECT_EQ(d->m_nTerm2, 1);
        EXPECT_EQ(d->m_dTermSize1, 5.0);
        EXPECT_EQ(d->m_dTermSize2, 3.0);
        EXPECT_EQ(d->m_dLineExt, 7.0);
        EXPECT_EQ(d->m_dLineExt2, 4.0);
        EXPECT_EQ(d->m_bDimFlags, kDimExtLine2 | kDimTermDir);
    }
}

TEST_F(AngularDim, MirrorYTwiceRestoresTheDimension)
{
    for (int mode : {0, 2, 4}) {
        auto d = LaidOut(mode);
        d->m_vLeaderDir = {0.6, 0.8};
        const std::vector<tagDVT2D> before = Points(*d);
        // Copies the plain record part of the dimension, so that later changes to the object leave
        // the comparison values alone.
        const tagDIMA record = *d;
        const uint8_t flags = d->m_bDimFlags;
        d->MirrorY(3);
        // Checked after the first mirror too: without it, a MirrorY that left the leader alone
        // would pass, since doing nothing twice also restores it.
        if (mode == 2)
            EXPECT_PT(d->m_vLeaderDir, (tagDVT2D{0.6, -0.8}));
        d->MirrorY(3);
        ExpectPoints(*d, before);
        EXPECT_PT(d->m_vLeaderDir, record.m_vLeaderDir);
        EXPECT_EQ(d->m_dTermSize1, record.m_dTermSize1);
        EXPECT_EQ(d->m_dLineExt2, record.m_dLineExt2);
        EXPECT_EQ(d->m_bDimFlags, flags);
        EXPECT_EQ(d->m_nTerm1, 1);
    }
}

TEST_F(AngularDim, MirrorAboutASteepLineSendsAFreeTextToTheOtherSide)
{
    struct Case {
        // The leader starts as (1, 0), and its image points along twice the line's angle. At 60
        // degrees it is (-0.5, 0.87), which points left and so gives mode 3 with anchor 7. At 30
        // degrees it is (0.5, 0.87), which points right and keeps mode 2 with anchor 1.
        double degrees;
        int mode, anchor;
    } const cases[] = {{60, 3, 7}, {30, 2, 1}, {90, 3, 7}, {0, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        auto d = LaidOut(2);
        const double a = c.degrees * kPi / 180;
        // A point one unit along the leader, taken before the mirror changes the dimension.
        // Reflecting both this point and the text gives the wanted direction independently of the
        // code under test.
        const tagDVT2D leaderEnd = d->m_ptText + d->m_vLeaderDir;
        tagDVT2D reflected = leaderEnd, text = d->m_ptText;
        auto reflect = [&](tagDVT2D& p) {
            const tagDVT2D v = p;
            p = {std::cos(2 * a) * v.x + std::sin(2 * a) * v.y,
                 std::sin(2 * a) * v.x - std::cos(2 * a) * v.y};
        };
        reflect(reflected);
        reflect(text);
        d->MirrorAboutLine({0, 0}, std::cos(a), std::sin(a));
        EXPECT_EQ(d->m_nTextPos, c.mode);
        EXPECT_EQ(d->m_nAnchor, c.anchor);
        // The difference of two reflected points is a pure direction, which can be compared with
        // the leader once it has unit length.
        const tagDVT2D u = reflected - text;
        const double l = std::hypot(u.x, u.y);
        EXPECT_PT(d->m_vLeaderDir, (tagDVT2D{u.x / l, u.y / l}));
        EXPECT_NEAR(d->m_dExtra2, d->m_ptText.x - d->m_ptArcMid.x, kEps);
        EXPECT_NEAR(d->m_dExtra1, d->m_ptText.y - d->m_ptArcMid.y, kEps);
    }
    // An outside text changes ends, and its offset is reflected.
    auto d = LaidOut(4);
    // Set after the layout, because in mode 4 the layout works out the offset itself and would
    // overwrite these values. About the y axis x changes sign and y does not, so (2, 1) becomes
    // (-2, 1).
    d->m_dExtra2 = 2;
    d->m_dExtra1 = 1;
    d->MirrorAboutLine({0, 0}, 0, 1); // about the y axis
    EXPECT_EQ(d->m_nTextPos, 5);
    EXPECT_NEAR(d->m_dExtra2, -2, kEps);
    EXPECT_NEAR(d->m_dExtra1, 1, kEps);
}

TEST_F(AngularDim, ScaleReformatsAnArcLengthFromItsOldValue)
{
    // The arc length is the arm length 10 times a quarter turn, 15.708, which appears as 15.71
    // with two decimals. Doubling gives 31.416, so only the number within the text is replaced and
    // the prefix before it survives.
    auto d = MakeDim({0, 0}, 90, 0, 10, 15); // a quarter of radius 10: 15.71
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    d->m_strText = u"L=15.71";
    d->Scale({0, 0}, 2);
    EXPECT_EQ(d->m_strText, u"L=31.42");

    // The geometry doubles here as well, but a text with kDimTextFrozen set must stay as it was
    // typed.
    auto frozen = MakeDim({0, 0}, 90, 0, 10, 15);
    frozen->m_bDimFlags |= kDimTextFrozen;
    frozen->m_strText = u"L=15.71";
    frozen->Scale({0, 0}, 2);
    EXPECT_EQ(frozen->m_strText, u"L=15.71");
}

// ---------------------------------------------------------------- lists

TEST_F(AngularDim, KeyPointsAndPointList)
{
    // With a null array the call just returns the count, so a caller can size its buffer first.
    auto d = LaidOut();
    EXPECT_EQ(d->GetKeyPoints(nullptr), 9);
    tagDVT2D k[9];
    ASSERT_EQ(d->GetKeyPoints(k), 9);
    // The starts of the extension lines are left out: of the record's points only their far ends
    // are offered, followed by the arc middle and the text.
    const tagDVT2D want[9] = {d->m_ptVertex,   d->m_ptArm1,   d->m_ptArm2,
                              d->m_ptArcStart, d->m_ptArcEnd, d->m_ptExtEnd1,
                              d->m_ptExtEnd2,  d->m_ptArcMid, d->m_ptText};
    for (int i = 0; i < 9; ++i)
        EXPECT_PT(k[i], want[i]);

    for (int mode = 0; mode <= 5; ++mode) {
        d->m_nTextPos = static_cast<uint8_t>(mode);
        // The flag is started at 7 so that the 0 wanted below is known to be written.
        int32_t count = 0, flag = 7;
        EXPECT_EQ(d->GetTextStyle(count, nullptr, &flag), &d->m_ptVertex);
        // Modes 4 and 5 report two more points than the others. The pointer returned is the
        // record's own first point and not a copy, so it lives only as long as the dimension.
        EXPECT_EQ(count, mode >= 4 ? 11 : 9);
        EXPECT_EQ(flag, 0);
    }
}

// ---------------------------------------------------------------- style

TEST_F(AngularDim, StyleLengthsGoBothWays)
{
    auto d = MakeDim({0, 0}, 0, 90, 20);
    DimStyleRecord r{};
    // Fills the record from the dimension first, so that the fields not changed below carry its
    // present values into SetStyle, which applies the record without a mask.
    d->GetStyle(r);
    r.dExtGap = 1.5;
    r.dDimDist = 8;
    r.dOvershoot = 2.5;
    r.dTermSize = 3.5;
    r.dLeaderTermSize = 4.5;
    r.dOuterLineLen = 5.5;
    r.nTextPos = 3;
    r.bAuxLen = 1;
    d->SetStyle(r);
    EXPECT_EQ(d->m_dGap, 1.5);
    EXPECT_EQ(d->m_dSpan, 8.0);
    EXPECT_EQ(d->m_dOverrun, 2.5);
    EXPECT_EQ(d->m_dTermSize1, 3.5);
    EXPECT_EQ(d->m_dTermSize2, 3.5);
    EXPECT_EQ(d->m_dLeaderTermSize, 4.5);
    EXPECT_EQ(d->m_dLineExt, 5.5);
    EXPECT_EQ(d->m_dLineExt2, 5.5);
    EXPECT_EQ(d->m_nTextPos, 3);
    EXPECT_TRUE(d->m_bDimFlags & kDimAuxLength);

    // A style has one terminator size for two sides. SetStyle writes it to both, and GetStyle
    // reads side 1, so a size that differs on side 2 is not reported.
    d->m_dTermSize1 = 9; // side 1 stands for both
    DimStyleRecord back{};
    d->GetStyle(back);
    EXPECT_EQ(back.dExtGap, 1.5);
    EXPECT_EQ(back.dDimDist, 8.0);
    EXPECT_EQ(back.dOvershoot, 2.5);
    EXPECT_EQ(back.dTermSize, 9.0);
    EXPECT_EQ(back.dLeaderTermSize, 4.5);
    EXPECT_EQ(back.dOuterLineLen, 5.5);
}

TEST_F(AngularDim, MaskedStyleTakesAndComparesOnlySelectedLengths)
{
    auto d = MakeDim({0, 0}, 0, 90, 20);
    // The sides start with different sizes, 3 and 6, so the check after the masked call shows that
    // both were overwritten.
    d->m_dTermSize2 = 6;
    DimStyleRecord r{};
    d->GetStyle(r);
    r.dTermSize = 2;
    r.dOuterLineLen = 11;
    r.dExtGap = 0.25;
    DimStyleMask mask{};
    mask[DimMask::kTermSize] = kMaskSelected;
    mask[DimMask::kOuterLineLen] = kMaskSelected;
    // Nothing has been applied yet, so the two selected lengths differ from the dimension's. After
    // ApplyStyleMasked the same record and mask match, even though the unselected gap still
    // differs.
    EXPECT_EQ(d->MatchStyle(r, mask), 0);
    d->ApplyStyleMasked(&doc, r, mask);
    EXPECT_EQ(d->m_dTermSize1, 2.0);
    EXPECT_EQ(d->m_dTermSize2, 2.0);
    EXPECT_EQ(d->m_dLineExt, 11.0);
    EXPECT_EQ(d->m_dLineExt2, 11.0);
    EXPECT_EQ(d->m_dGap, 1.0) << "not selected";
    EXPECT_EQ(d->MatchStyle(r, mask), 1);

    // Selecting the gap brings its difference into play: 0.25 in the record against 1.0 in the
    // dimension. The mask grows from here on, so the earlier selections must keep matching.
    mask[DimMask::kExtGap] = kMaskSelected;
    EXPECT_EQ(d->MatchStyle(r, mask), 0);
    r.dExtGap = 1.0;
    EXPECT_EQ(d->MatchStyle(r, mask), 1);
    // Unlike the other fields this one is not compared with a stored value; a selected value other
    // than zero is enough to refuse the match. It is set back to 0 below so that the last check
    // depends on the frozen flag alone.
    mask[DimMask::kSpare1] = kMaskSelected;
    r.dSpare1 = 0.5;
    EXPECT_EQ(d->MatchStyle(r, mask), 0) << "a pending span change never matches";
    r.dSpare1 = 0;
    mask[DimMask::kTextFrozen] = kMaskSelected;
    r.bTextFrozen = 1;
    EXPECT_EQ(d->MatchStyle(r, mask), 0);
}

// ---------------------------------------------------------------- arms

class AngularArms : public DimTest {
protected:
    // Hands the entity over to the document. AppendEntity must report a positive result; otherwise
    // the arms would be missing, and the later checks would fail for the wrong reason.
    void Add(std::unique_ptr<CKRsVt> e) { ASSERT_GT(doc.AppendEntity(std::move(e), 0), 0); }
};

TEST_F(AngularArms, LinesAlongTheArmsGiveTheirEndsNearestTheArcFirst)
{
    // The two arms are drawn in opposite senses, one away from the vertex and one towards it, yet
    // both must come back with the end at distance 12 first. The third line passes through arm
    // point (0, 10) as well and must be rejected for its direction.
    Add(Line({0, 0}, {0, 12}));
    Add(Line({12, 0}, {0, 0}));
    Add(Line({-5, 10}, {5, 10})); // across arm 1, not along it
    auto d = MakeDim({0, 0}, 0, 90, 20);
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    DimArmRecord arms{};
    // Started at 7 so that the zeros below show that the flags are written for ordinary lines too.
    int32_t construction[2] = {7, 7};
    ASSERT_EQ(d->FindArms(&doc, arms, construction), 1);
    EXPECT_PT(arms.arm1[0], (tagDVT2D{0, 12}));
    EXPECT_PT(arms.arm1[1], (tagDVT2D{0, 0}));
    EXPECT_PT(arms.arm2[0], (tagDVT2D{12, 0}));
    EXPECT_PT(arms.arm2[1], (tagDVT2D{0, 0}));
    EXPECT_EQ(construction[0], 0);
    EXPECT_EQ(construction[1], 0);

    // The gap now counts from the lines' ends.
    d->UpdateFromArms(&doc);
    // The start moves from 10 + 1 = 11 to 12 + 1 = 13, since the gap is now kept from the end of
    // the line and not from the arm point. The far end depends on the arc alone and stays at 22.
    EXPECT_PT(d->m_ptExtStart1, (tagDVT2D{0, 13}));
    EXPECT_PT(d->m_ptExtEnd1, (tagDVT2D{0, 22}));
    EXPECT_PT(d->m_ptExtStart2, (tagDVT2D{13, 0}));
    EXPECT_PT(d->m_ptExtEnd2, (tagDVT2D{22, 0}));
}

TEST_F(AngularArms, RefusedOrMissingArms)
{
    // In the second case the line reaches to 30 and so covers the extension line from 11 to 22
    // completely. In the third it starts at the arm point (0, 10) but heads for (8, 16), away from
    // the arm's direction.
    struct Case {
        const char* name;
        std::vector<std::pair<tagDVT2D, tagDVT2D>> lines;
    } const cases[] = {
        {"nothing under arm 2", {{{0, 0}, {0, 12}}}},
        {"arm 1 carries the whole extension line", {{{0, 0}, {0, 30}}, {{0, 0}, {12, 0}}}},
        {"arm 1 runs elsewhere", {{{0, 10}, {8, 16}}, {{0, 0}, {12, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.Clear();
        for (const auto& l : c.lines)
            Add(Line(l.first, l.second));
        auto d = MakeDim({0, 0}, 0, 90, 20);
        ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
        DimArmRecord arms{};
        // Both arms are needed: one that is good does not make up for the other, so a single
        // refusal gives 0 for the pair.
        EXPECT_EQ(d->FindArms(&doc, arms, nullptr), 0);
        // From the arm points alone, with a wider gap.
        d->m_dGap = 3;
        d->UpdateFromArms(&doc);
        // Falling back to the arm points gives 10 + 3 = 13 on both sides. In the first case arm 1
        // does have a line, ending at 12, which would give 15, so a missing arm 2 also sends side
        // 1 back to its arm point.
        EXPECT_PT(d->m_ptExtStart1, (tagDVT2D{0, 13}));
        EXPECT_PT(d->m_ptExtStart2, (tagDVT2D{13, 0}));
    }
    auto d = MakeDim({0, 0}, 0, 90, 20);
    d->m_ptExtStart1 = {99, 99};
    d->UpdateFromArms(nullptr);
    // no group, nothing changes
    EXPECT_PT(d->m_ptExtStart1, (tagDVT2D{99, 99}));
}

TEST_F(AngularArms, ConstructionLineArmStartsAtTheArmPoint)
{
    // The construction line runs far past the arc at 20, so it covers the whole extension line. An
    // ordinary line that did so would be refused.
    Add(Cline({0, -50}, {0, 50}));
    Add(Line({0, 0}, {12, 0}));
    auto d = MakeDim({0, 0}, 0, 90, 20);
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    DimArmRecord arms{};
    int32_t construction[2] = {0, 0};
    ASSERT_EQ(d->FindArms(&doc, arms, construction), 1);
    EXPECT_EQ(construction[0], 1);
    EXPECT_EQ(construction[1], 0);
    // (0, 50) is 30 away from the arc end (0, 20) and (0, -50) is 70 away, so the upper end comes
    // first.
    EXPECT_PT(arms.arm1[0], (tagDVT2D{0, 50}));
    EXPECT_PT(arms.arm1[1], (tagDVT2D{0, -50}));
    // Without the flags asked for it counts as a line, and one that
    // carries the whole extension line is refused.
    EXPECT_EQ(d->FindArms(&doc, arms, nullptr), 0);

    d->UpdateFromArms(&doc);
    // A construction line has no visible end to keep a gap from, so the extension line starts
    // right at (0, 10). The other side, with an ordinary line, still gets its gap: 12 + 1 = 13.
    EXPECT_PT(d->m_ptExtStart1, d->m_ptArm1);
    EXPECT_PT(d->m_ptExtEnd1, (tagDVT2D{0, 22}));
    EXPECT_PT(d->m_ptExtStart2, (tagDVT2D{13, 0}));
}

// While a rebuild runs, the extent lays the dimension out again: the arc
// middle from its ends and, for angles only, the extension lines from the
// arms; otherwise the derived points are taken as they stand.
TEST_F(AngularArms, ExtentDuringARebuildLaysOutAgain)
{
    Add(Line({0, 0}, {0, 12}));
    Add(Line({0, 0}, {12, 0}));
    // Starts at 13 mean that the lines in the drawing were consulted, and starts at 11 that the
    // first layout still stands. Style 15 gets a new arc middle during a rebuild but keeps its
    // extension lines, and at depth 0 even the false middle stays.
    struct Case {
        int style, depth;
        tagDVT2D p9, p5, p6;
    } const cases[] = {
        {8, 1, Polar({0, 0}, 20, 45), {0, 13}, {13, 0}},
        {9, 1, Polar({0, 0}, 20, 45), {0, 13}, {13, 0}},
        {15, 1, Polar({0, 0}, 20, 45), {0, 11}, {11, 0}},
        {8, 0, {99, 99}, {0, 11}, {11, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.style << " " << c.depth);
        auto d = MakeDim({0, 0}, 0, 90, 20, c.style);
        ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
        // A false middle put in on purpose: it survives if GetExtent takes the points as they are
        // and is replaced if it lays the dimension out again.
        d->m_ptArcMid = {99, 99};
        // The depth is a global shared with the other tests, so it is put back right after the one
        // call that needs it and before any check.
        const int32_t saved = DimRebuildDepth;
        DimRebuildDepth = c.depth;
        d->GetExtent(nullptr, &doc);
        DimRebuildDepth = saved;
        EXPECT_PT(d->m_ptArcMid, c.p9);
        EXPECT_PT(d->m_ptExtStart1, c.p5);
        EXPECT_PT(d->m_ptExtStart2, c.p6);
        EXPECT_NE(d->m_pSubEnts, nullptr);
    }
}

TEST_F(AngularArms, ArcWhoseChordRunsAlongTheArm)
{
    // An arc from (0, 0) to (0, 10) about (−5, 5): its chord lies on arm 1
    // and it passes through the arm point P1 = (0, 10).
    auto arc = std::make_unique<CKRVArc>();
    // The centre is 5 across and 5 along from either end, so the radius must be the square root of
    // 50 for the ends to lie on the circle.
    arc->centre = {-5, 5};
    arc->radius = std::sqrt(50.0);
    arc->start = {0, 0};
    arc->end = {0, 10};
    arc->direction = 1;
    Add(std::move(arc));
    Add(Line({0, 0}, {12, 0}));
    auto d = MakeDim({0, 0}, 0, 90, 20);
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    DimArmRecord arms{};
    ASSERT_EQ(d->FindArms(&doc, arms, nullptr), 1);
    // For an arc the ends of the chord stand in for a line's ends, and (0, 10) comes first because
    // it is nearer to the arc end (0, 20).
    EXPECT_PT(arms.arm1[0], (tagDVT2D{0, 10}));
    EXPECT_PT(arms.arm1[1], (tagDVT2D{0, 0}));
}

TEST_F(AngularArms, DraggingTheArc)
{
    // Arms at 90° and 0° (drawing angles): the measured sector lies
    // between them, about m = 45°. A point on the far side of the line
    // through the vertex across m (between 135° and 315°) puts the arc on
    // the opposite rays; a point in or beside the measured sector keeps
    // it on the arms.
    struct Case {
        // The radius is the distance of the dragged point from the vertex, and its angle only
        // chooses the side. 100 degrees lies outside the sector from 0 to 90 but before 135, so
        // the arc stays on the arms; 200 degrees is past it, so P3 goes to (0, -15), P4 to (-15,
        // 0) and the middle to 225 degrees.
        double degrees, radius;
        tagDVT2D p3, p4, p9;
    } const cases[] = {
        {45, 30, {0, 30}, {30, 0}, Polar({0, 0}, 30, 45)},
        {100, 12, {0, 12}, {12, 0}, Polar({0, 0}, 12, 45)},
        {340, 20, {0, 20}, {20, 0}, Polar({0, 0}, 20, 45)},
        {225, 30, {0, -30}, {-30, 0}, Polar({0, 0}, 30, 225)},
        {200, 15, {0, -15}, {-15, 0}, Polar({0, 0}, 15, 225)},
        {300, 10, {0, -10}, {-10, 0}, Polar({0, 0}, 10, 225)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        auto d = MakeDim({0, 0}, 0, 90, 20);
        ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
        ASSERT_EQ(d->MoveDimLineTo(nullptr, Polar({0, 0}, c.radius, c.degrees)), 1);
        EXPECT_PT(d->m_ptArcStart, c.p3);
        EXPECT_PT(d->m_ptArcEnd, c.p4);
        EXPECT_PT(d->m_ptArcMid, c.p9);
        EXPECT_PT(d->m_ptText, c.p9);
        // The opposite rays enclose the same angle, so changing sides must not alter the value.
        EXPECT_NEAR(d->GetMeasuredValue(0), 90, 1e-9);
    }
    auto d = MakeDim({0, 0}, 0, 90, 20);
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    const std::vector<tagDVT2D> before = Points(*d);
    // A point practically on the vertex gives no usable radius or direction. The call reports 0
    // and must leave every point untouched.
    EXPECT_EQ(d->MoveDimLineTo(nullptr, {5e-7, 0}), 0);
    ExpectPoints(*d, before);
}

TEST_F(AngularArms, OffsettingAnArcLength)
{
    // Style 15 has no opposite side: the radius is the distance.
    struct Case {
        // The distance is added to the radius 20: 25, 15 and -5. The negative result is taken as
        // radius 5 on the same arms, which is where an arc length differs from the angle tried
        // below.
        double distance, radius;
    } const cases[] = {{5, 25}, {-5, 15}, {-25, 5}};
    for (const Case& c : cases) {
        auto d = MakeDim({0, 0}, 0, 90, 20, 15);
        ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
        ASSERT_EQ(d->OffsetDimLine(nullptr, c.distance, 0), 1);
        EXPECT_PT(d->m_ptArcStart, (tagDVT2D{0, c.radius}));
        EXPECT_PT(d->m_ptArcEnd, (tagDVT2D{c.radius, 0}));
    }
    // An angle offset through the vertex, to (0, −5): past the vertex the
    // arc lies on the opposite rays at radius 5.
    auto d = MakeDim({0, 0}, 0, 90, 20);
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    ASSERT_EQ(d->OffsetDimLine(nullptr, -25, 0), 1);
    EXPECT_PT(d->m_ptArcStart, (tagDVT2D{0, -5}));
    EXPECT_PT(d->m_ptArcEnd, (tagDVT2D{-5, 0}));
}

TEST_F(AngularArms, ArcEndOnAMeasuredLineHidesItsExtensionLine)
{
    Add(Line({0, 0}, {0, 12}));
    Add(Line({0, 0}, {12, 0}));
    // The arm points lie at 5, well inside the lines that end at 12, so a radius of 10 is beyond
    // the arm points yet still on the measured lines.
    auto d = MakeDim({0, 0}, 0, 90, 20, 8, 5);
    d->m_dOverrun = 3;
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    // Radius 10: both arc ends lie on the lines.
    ASSERT_EQ(d->MoveDimLineTo(&doc, Polar({0, 0}, 10, 45)), 1);
    // At radius 10 there is nothing to bridge between line and arc, so both flags are cleared. The
    // stored start and end of the extension line then fall together at 12 + 1 = 13.
    EXPECT_EQ(d->m_bDimFlags & (kDimExtLine1 | kDimExtLine2), 0);
    EXPECT_PT(d->m_ptExtStart1, (tagDVT2D{0, 13}));
    EXPECT_PT(d->m_ptExtEnd1, (tagDVT2D{0, 13}));
    // Radius 20: beyond the lines, shown again.
    ASSERT_EQ(d->MoveDimLineTo(&doc, Polar({0, 0}, 20, 45)), 1);
    EXPECT_EQ(d->m_bDimFlags & (kDimExtLine1 | kDimExtLine2), kDimExtLine1 | kDimExtLine2);
    EXPECT_PT(d->m_ptExtStart1, (tagDVT2D{0, 13}));
    // The arc end 20 plus the overrun 3. The flags cleared by the first drag have to come back by
    // themselves, because the dimension is the same object.
    EXPECT_PT(d->m_ptExtEnd1, (tagDVT2D{0, 23}));
    EXPECT_PT(d->m_ptExtStart2, (tagDVT2D{13, 0}));
}

TEST_F(AngularArms, ArcStartOfAnOutsideText)
{
    // Style 15 with arm points at 30 outside a dimension arc of radius 20, so that the measured
    // radius and the drawn one can be told apart.
    auto d = MakeDim({0, 0}, 0, 90, 20, 15, 30);
    ASSERT_EQ(d->SetDefiningPoints(nullptr, nullptr, 1), 1);
    double r = 0;
    // The dimension arc inside the measured arc of radius 30.
    EXPECT_PT(d->GetArcStart(&r), (tagDVT2D{0, -10}));
    // The point returned and r belong together: going r along arm 1 from the point arrives at P3.
    // Here -10 + 30 = 20, and with kDimArcType set below it is 0 + 20 = 20.
    EXPECT_NEAR(r, 30, kEps);
    d->m_bDimFlags |= kDimArcType;
    EXPECT_PT(d->GetArcStart(&r), (tagDVT2D{0, 0}));
    EXPECT_NEAR(r, 20, kEps);
    auto angle = MakeDim({0, 0}, 0, 90, 20, 8, 30);
    ASSERT_EQ(angle->SetDefiningPoints(nullptr, nullptr, 1), 1);
    // An angle uses its vertex even though its arm points also lie at 30. The radius may be left
    // out by passing null.
    EXPECT_PT(angle->GetArcStart(nullptr), (tagDVT2D{0, 0}));

    // Dragged, an outside text keeps its arc length from its end.
    auto moved = MakeDim({0, 0}, 0, 90, 20, 8);
    moved->m_nTextPos = 4;
    // In mode 4 the x of this vector holds an arc length and not a direction. 10 degrees at radius
    // 30 is 5.24, and the negative sign puts the text beyond P4, so after the drag it lies at -10
    // degrees although the cursor was at 20.
    moved->m_vLeaderDir = {-kPi / 180 * 30 * 10, 0}; // 10° at radius 30
    ASSERT_EQ(moved->MoveDimLineTo(nullptr, Polar({0, 0}, 30, 20)), 1);
    EXPECT_PT(moved->m_ptText, Polar({0, 0}, 30, -10));
}

} // namespace
