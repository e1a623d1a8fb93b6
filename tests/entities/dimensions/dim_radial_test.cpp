// The radius and diameter dimensions against hand-computed geometry: the
// measured value, the dimension line's ends by style code and terminator
// side, terminators, leaders, the arc extension taken from a measured arc
// and carried past its end, the transforms against the transformed points,
// key points and point lists, style lengths, text anchors and dragging.
// Unless a test opens a stand-in document, texts are not measured (width 0).
#include "tests/entities/dimensions/dim_fixture.h"

#include <cmath>
#include <functional>
#include <vector>

#include "entities/arc.h"
#include "entities/dimensions/dim_text_measure.h"
#include "entities/line.h"
#include "entities/trace/sub_arc.h"
#include "entities/trace/sub_line.h"
#include "entities/trace/sub_poly.h"
#include "entities/trace/sub_term.h"
#include "tests/support/fake_document.h"

namespace {

constexpr double kEps = 1e-9;
constexpr double kPi = 3.14159265358979323846;

struct Pt {
    double x, y;
};

#define EXPECT_PT(actual, ex, ey)                                                                  \
    do {                                                                                           \
        const tagDVT2D a_ = (actual);                                                              \
        EXPECT_NEAR(a_.x, (ex), kEps) << #actual;                                                  \
        EXPECT_NEAR(a_.y, (ey), kEps) << #actual;                                                  \
    } while (0)

tagDVT2D Polar(double r, double degrees)
{
    const double a = degrees * kPi / 180.0;
    return {r * std::cos(a), r * std::sin(a)};
}

// ---- Hand models of the sub-element list ----

struct Piece {
    char kind; // 'L' line, 'T' terminator, 'A' arc, 'P' leader polygon
    int32_t role;
    tagDVT2D a, b;     // line ends; arc start and end; terminator tip and the
                       // point it faces; the leader's first two points
    int direction = 0; // arcs: 1 counter-clockwise
};

void ExpectPieces(const CMxSubEntList* list, const std::vector<Piece>& want)
{
    if (want.empty()) {
        EXPECT_EQ(list, nullptr);
        return;
    }
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "piece " << i);
        const CMxSubEnt* e = list->At(static_cast<int>(i));
        const Piece& w = want[i];
        if (w.kind == 'L') {
            auto* l = dynamic_cast<const CMxSubLine*>(e);
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->partCode, w.role);
            EXPECT_PT(l->start, w.a.x, w.a.y);
            EXPECT_PT(l->end, w.b.x, w.b.y);
        } else if (w.kind == 'T') {
            // An open arrow of size 3: its wings lie 3·cos 10° from the tip
            // on the side of the point it faces.
            auto* t = dynamic_cast<const CKMxSubTerm*>(e);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->kind, 1);
            EXPECT_PT(t->points[0], w.a.x, w.a.y);
            const tagDVT2D v = w.b - w.a;
            const double l = std::hypot(v.x, v.y);
            const tagDVT2D mid = 0.5 * (t->points[1] + t->points[2]);
            const double k = 3.0 * std::cos(10.0 * kPi / 180.0) / l;
            EXPECT_PT(mid, w.a.x + k * v.x, w.a.y + k * v.y);
        } else if (w.kind == 'A') {
            auto* a = dynamic_cast<const CMxSubArc*>(e);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->partCode, w.role);
            EXPECT_EQ(a->direction, w.direction);
            EXPECT_PT(a->centre, 0, 0);
            EXPECT_PT(a->start, w.a.x, w.a.y);
            EXPECT_PT(a->end, w.b.x, w.b.y);
        } else {
            auto* p = dynamic_cast<const CKMxSubPoly*>(e);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->partCode, 0x4000000);
            ASSERT_EQ(p->points.size(), 3u);
            EXPECT_PT(p->points[0], w.a.x, w.a.y);
            EXPECT_PT(p->points[1], w.b.x, w.b.y);
        }
    }
}

// A radius of 10 about the origin with its circle point on +x: open arrows
// of size 3, line extension 6, gap 1, overrun 2.
template <class Kind>
std::unique_ptr<Kind> Make(int code, Pt anchor, int mode = 0, bool inward = false)
{
    auto d = std::make_unique<Kind>();
    d->m_nDimStyle = static_cast<uint8_t>(code);
    d->m_nTextPos = static_cast<uint8_t>(mode);
    d->m_nTerm1 = 1;
    d->m_dTermSize = 3;
    d->m_dLineExt = 6;
    d->m_dGap = 1;
    d->m_dOverrun = 2;
    d->m_bDimFlags = inward ? kDimTermDir : 0;
    d->m_ptCentre = {0, 0};
    d->m_ptOnCircle = {10, 0};
    d->m_ptAnchor = {anchor.x, anchor.y};
    d->m_ptText = {anchor.x, anchor.y};
    d->m_ptArcExtStart = d->m_ptOnCircle;
    d->m_vLeaderDir = {1, 0};
    return d;
}

const tagDVT2D kO{0, 0}, kP1{10, 0}, kOut{20, 0}, kP1b{-10, 0}, kOutB{-20, 0};

class RadialValue : public DimTest {};

TEST_F(RadialValue, RadiusOrTwiceIt)
{
    for (int code : {10, 11, 12, 19, 23}) {
        auto d = Make<CKRVDimr>(code, {2, 0});
        d->m_ptOnCircle = {3, 4};
        EXPECT_NEAR(d->GetMeasuredValue(0), 5.0, kEps) << code;
    }
    for (int code : {13, 16, 20, 22}) {
        auto d = Make<CKRVDimd>(code, {2, 0});
        d->m_ptOnCircle = {3, 4};
        EXPECT_NEAR(d->GetMeasuredValue(0), 10.0, kEps) << code;
    }
}

// ---- Radius sub-elements ----

class RadiusParts : public DimTest {};

TEST_F(RadiusParts, DimensionLineByStyleAndTerminatorSide)
{
    struct Case {
        const char* name;
        int code;
        Pt anchor;
        bool inward;
        tagDVT2D e0, e1, faces;
    };
    const Case cases[] = {
        // From the centre, anchor inside: the line runs on past the
        // outside terminator by the extension.
        {"centre, inside, outward", 10, {2, 0}, false, kO, {16, 0}, kOut},
        {"centre, inside, inward", 10, {2, 0}, true, kO, kP1, kO},
        // Anchor outside: the line reaches the anchor (no text width).
        {"centre, outside", 10, {15, 0}, false, kO, {15, 0}, kOut},
        // From the circle: the distance to the anchor is taken from P1.
        {"circle, near anchor", 11, {14, 0}, false, kP1, {16, 0}, kOut},
        {"circle, far anchor", 11, {25, 0}, false, kP1, {25, 0}, kOut},
        {"circle, inward", 11, {25, 0}, true, kP1, {25, 0}, kO},
        {"circle, inward, near", 11, {14, 0}, true, kP1, kO, kO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Make<CKRVDimr>(c.code, c.anchor, 0, c.inward);
        tagDVT2D e0, e1;
        d->DimLineEnds(0.0, 1.0, 0, e0, e1);
        EXPECT_PT(e0, c.e0.x, c.e0.y);
        EXPECT_PT(e1, c.e1.x, c.e1.y);
        ExpectPieces(d->BuildSubElements(&doc).get(), {
                                                          {'L', 0x11000000, c.e0, c.e1},
                                                          {'T', 0, kP1, c.faces},
                                                      });
    }
}

TEST_F(RadiusParts, EndSwitchDropsTheExtensionOnlyWithoutTerminator)
{
    Options().TextOptionWord = 0x04;
    auto d = Make<CKRVDimr>(10, {2, 0});
    ExpectPieces(d->BuildSubElements(&doc).get(), {
                                                      {'L', 0x11000000, kO, {16, 0}},
                                                      {'T', 0, kP1, kOut},
                                                  });
    d->m_nTerm1 = 0;
    ExpectPieces(d->BuildSubElements(&doc).get(), {{'L', 0x11000000, kO, kP1}});
    // The extension scales with the caller's factor.
    d->m_nTerm1 = 1;
    tagDVT2D e0, e1;
    d->DimLineEnds(0.0, 0.5, 1, e0, e1);
    EXPECT_PT(e1, 13, 0);
}

TEST_F(RadiusParts, LeaderStylesDrawNoDimensionLine)
{
    // Style 19: the leader bends at P3 = (15, 5) and runs on under the
    // text; without a measured text the underline has no length.
    auto d = Make<CKRVDimr>(19, {15, 5}, 2);
    ExpectPieces(d->BuildSubElements(&doc).get(), {
                                                      {'T', 0, kP1, kOut},
                                                      {'P', 0x4000000, kP1, {15, 5}},
                                                  });
    // Short straight leader: the line extension along P1 → P3, at most
    // as long as the distance.
    d->m_dwTextFlags = 0x04;
    const double k = 6 / std::sqrt(2.0);
    ExpectPieces(d->BuildSubElements(&doc).get(), {
                                                      {'T', 0, kP1, kOut},
                                                      {'L', 0x11000000, kP1, {10 + k, k}},
                                                  });
    d->m_dLineExt = 50;
    ExpectPieces(d->BuildSubElements(&doc).get(), {
                                                      {'T', 0, kP1, kOut},
                                                      {'L', 0x11000000, kP1, {15, 5}},
                                                  });
}

TEST_F(RadiusParts, InwardLeaderLineEndStopsShortOfTheBend)
{
    // Style 23, terminator inside: the line runs back into the circle by
    // the extension, but not farther than P3 lies from P1 when bent.
    auto d = Make<CKRVDimr>(23, {13, 4}, 0, true);
    d->m_ptText = {13, 4};
    tagDVT2D e0, e1;
    d->DimLineEnds(0.0, 1.0, 0, e0, e1);
    EXPECT_PT(e0, 0, 0);
    EXPECT_PT(e1, 5, 0);
    d->m_ptAnchor = {30, 0}; // straight on: the whole extension
    d->DimLineEnds(0.0, 1.0, 0, e0, e1);
    EXPECT_PT(e1, 4, 0);
}

TEST_F(RadiusParts, CentreLineLengthensPastAnOutsideAnchorByTheTextWidth)
{
    FakeDocument fake;
    fake.root = &doc;
    SetActiveFakeDocument(&fake);
    auto d = Make<CKRVDimr>(10, {15, 0});
    d->m_nDecimals = 1;
    d->m_dHeight = d->m_dWidth = 3.5;
    std::u16string text;
    d->BuildDisplayText(&doc, &text);
    DimTextExtent extent;
    MeasureDimTextExtent(static_cast<int>(text.size()), text, *d, extent);
    const double w = extent.width;
    SetActiveFakeDocument(nullptr);
    ASSERT_GT(w, 0.5);
    tagDVT2D e0, e1;
    d->DimLineEnds(w, 1.0, 0, e0, e1);
    EXPECT_PT(e0, 0, 0);
    EXPECT_PT(e1, 15 + w, 0);
    // From the circle, half the width along P1 → P2.
    d->m_nDimStyle = 11;
    d->m_ptAnchor = {10, 20};
    d->DimLineEnds(w, 1.0, 0, e0, e1);
    EXPECT_PT(e0, 10, 0);
    EXPECT_PT(e1, 10, 20 + w / 2);
}

// ---- The arc extension ----

// The measured arc: radius 10 about the origin from 0° to 90°, running
// counter-clockwise (direction 1) or the long way round (0).
std::unique_ptr<CKRVArc> QuarterArc(int direction)
{
    auto a = std::make_unique<CKRVArc>();
    a->centre = {0, 0};
    a->radius = 10;
    a->start = {10, 0};
    a->end = {0, 10};
    a->direction = direction;
    return a;
}

class ArcExtension : public DimTest {
protected:
    void SetUp() override
    {
        DimTest::SetUp();
        auto line = std::make_unique<CKRVLine>();
        line->end = {5, 5};
        ASSERT_EQ(doc.AppendEntity(std::move(line), 0), 1);
        ASSERT_EQ(doc.AppendEntity(QuarterArc(1), 0), 2);
        ASSERT_EQ(doc.AppendEntity(QuarterArc(0), 0), 3);
    }
    static constexpr int32_t kLine = 0, kCcwArc = 1, kCwArc = 2;
};

TEST_F(ArcExtension, RadiusStartsFromTheNearerEnd)
{
    struct Case {
        const char* name;
        int32_t index;
        double degrees; // of P1
        tagDVT2D p5;
        int32_t ccw;
        bool shown;
    };
    const Case cases[] = {
        {"past the end", kCcwArc, 120, {0, 10}, 1, true},
        {"before the start", kCcwArc, 330, {10, 0}, 0, true},
        {"long arc, before its start", kCwArc, 30, {10, 0}, 1, true},
        {"long arc, past its end", kCwArc, 60, {0, 10}, 0, true},
        {"in the sweep", kCcwArc, 45, Polar(10, 45), 7, false},
        {"not an arc", kLine, 120, Polar(10, 120), 7, false},
        {"no such entity", 5, 120, Polar(10, 120), 7, false},
        {"negative index", -1, 120, Polar(10, 120), 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Make<CKRVDimr>(10, {2, 0});
        d->m_ptOnCircle = Polar(10, c.degrees);
        d->m_nArcExtCcw = 7;
        d->AttachToEntity(&doc, c.index);
        EXPECT_PT(d->m_ptArcExtStart, c.p5.x, c.p5.y);
        EXPECT_EQ(d->m_nArcExtCcw, c.ccw);
        EXPECT_EQ((d->m_bDimFlags & kDimExtLine1) != 0, c.shown);
    }
    // Without the option the start is found but the line stays off.
    Options().DimComm.radiusExtLines = 0;
    auto d = Make<CKRVDimr>(10, {2, 0});
    d->m_ptOnCircle = Polar(10, 120);
    d->AttachToEntity(&doc, kCcwArc);
    EXPECT_PT(d->m_ptArcExtStart, 0, 10);
    EXPECT_EQ(d->m_bDimFlags & kDimExtLine1, 0);
}

TEST_F(ArcExtension, RadiusArcRunsFromPastTheGapToPastThePoint)
{
    auto d = Make<CKRVDimr>(10, {2, 0});
    d->m_ptOnCircle = Polar(10, 120);
    d->AttachToEntity(&doc, kCcwArc);
    // Gap 1 and overrun 2 on radius 10: 0.1 and 0.2 radians on from P5
    // (90°) and P1 (120°), counter-clockwise.
    const double deg = 180.0 / kPi;
    const tagDVT2D s = Polar(10, 90 + 0.1 * deg), t = Polar(10, 120 + 0.2 * deg);
    tagDVT2D a1, a2;
    EXPECT_EQ(d->ArcLengthPoints(a1, a2, 1.0), 1);
    EXPECT_PT(a1, t.x, t.y);
    EXPECT_PT(a2, s.x, s.y);
    EXPECT_PT(d->m_ptArcExtEnds[0], t.x, t.y);
    EXPECT_PT(d->m_ptArcExtEnds[1], s.x, s.y);
    const tagDVT2D p1 = d->m_ptOnCircle;
    ExpectPieces(d->BuildSubElements(&doc).get(), {
                                                      {'L', 0x11000000, kO, p1 + Polar(6, 120)},
                                                      {'T', 0, p1, Polar(20, 120)},
                                                      {'A', 0x12000000, s, t, 1},
                                                  });
    tagDVT2D keys[7];
    ASSERT_EQ(d->GetKeyPoints(keys), 7);
    EXPECT_PT(keys[4], 0, 10);
    EXPECT_PT(keys[5], t.x, t.y);
    EXPECT_PT(keys[6], s.x, s.y);

    // Clockwise: both ends step back by the same angles.
    d->m_ptOnCircle = Polar(10, 330);
    d->AttachToEntity(&doc, kCcwArc);
    const tagDVT2D s2 = Polar(10, -0.1 * deg), t2 = Polar(10, 330 - 0.2 * deg);
    EXPECT_EQ(d->ArcLengthPoints(a1, a2, 1.0), 1);
    EXPECT_PT(a1, s2.x, s2.y);
    EXPECT_PT(a2, t2.x, t2.y);
}

TEST_F(ArcExtension, RadiusArcLeftOutWhenEmptyOrSwallowedByTheGap)
{
    auto d = Make<CKRVDimr>(10, {2, 0});
    d->m_bDimFlags |= kDimExtLine1;
    d->m_dGap = d->m_dOverrun = 0;
    tagDVT2D a1, a2;
    EXPECT_EQ(d->ArcLengthPoints(a1, a2, 1.0), 0); // P5 = P1: both ends coincide
    EXPECT_EQ(d->BuildSubElements(&doc)->Count(), 2);
    // The gap carries the start 5° past P1 (no overrun): nothing is left.
    d->m_ptOnCircle = Polar(10, 120);
    d->m_ptArcExtStart = {0, 10};
    d->m_nArcExtCcw = 1;
    d->m_dGap = 10 * 35 * kPi / 180;
    EXPECT_EQ(d->ArcLengthPoints(a1, a2, 1.0), 0);
    EXPECT_EQ(d->BuildSubElements(&doc)->Count(), 2);
    // Half the scale brings the start back short of P1.
    EXPECT_EQ(d->ArcLengthPoints(a1, a2, 0.5), 1);
}

TEST_F(ArcExtension, DiameterBothSides)
{
    struct Case {
        const char* name;
        int32_t index;
        double degrees;
        tagDVT2D p5, p6;
        int32_t ccw;
        bool shown;
    };
    const Case cases[] = {
        // P1 at 120° lies past the end; P1' at 300° before the start.
        {"both outside", kCcwArc, 120, {0, 10}, {10, 0}, 1, true},
        // P1 in the sweep: side 2 gives the sense, against its own run.
        {"second outside, nearer the end", kCcwArc, 30, Polar(10, 30), {0, 10}, 0, false},
        {"second outside, nearer the start", kCcwArc, 60, Polar(10, 60), {10, 0}, 1, false},
        {"no arc", kLine, 120, Polar(10, 120), Polar(10, 300), 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Make<CKRVDimd>(13, {2, 0});
        d->m_ptOnCircle = Polar(10, c.degrees);
        d->m_nArcExtCcw = 7;
        d->AttachToEntity(&doc, c.index);
        EXPECT_PT(d->m_ptArcExtStart, c.p5.x, c.p5.y);
        EXPECT_PT(d->m_ptArcExtStart2, c.p6.x, c.p6.y);
        EXPECT_EQ(d->m_nArcExtCcw, c.ccw);
        EXPECT_EQ((d->m_bDimFlags & kDimExtLine1) != 0, c.shown);
        EXPECT_EQ(d->m_bDimFlags & kDimExtLine2, 0);
    }
    // The leader styles measure one side only.
    auto d = Make<CKRVDimd>(16, {2, 0});
    d->m_ptOnCircle = Polar(10, 120);
    d->AttachToEntity(&doc, kCcwArc);
    EXPECT_PT(d->m_ptArcExtStart2, Polar(10, 300).x, Polar(10, 300).y);
}

TEST_F(ArcExtension, DiameterArcsRunOppositeWays)
{
    auto d = Make<CKRVDimd>(13, {2, 0}, 0, true);
    d->m_ptOnCircle = Polar(10, 120);
    d->AttachToEntity(&doc, kCcwArc);
    d->m_bDimFlags |= kDimExtLine2;
    const double deg = 180.0 / kPi;
    // Side 1 counter-clockwise from 90° + gap to 120° + overrun; side 2
    // clockwise from 0° − gap to 300° − overrun.
    const tagDVT2D s1 = Polar(10, 90 + 0.1 * deg), t1 = Polar(10, 120 + 0.2 * deg);
    const tagDVT2D s2 = Polar(10, -0.1 * deg), t2 = Polar(10, 300 - 0.2 * deg);
    const tagDVT2D p1 = d->m_ptOnCircle, q1 = Polar(10, 300);
    ExpectPieces(d->BuildSubElements(&doc).get(), {
                                                      {'L', 0x1000000, p1, q1},
                                                      {'T', 0, p1, kO},
                                                      {'T', 0, q1, kO},
                                                      {'A', 0x12000000, s1, t1, 1},
                                                      {'A', 0x12000000, s2, t2, 0},
                                                  });
    tagDVT2D keys[10];
    ASSERT_EQ(d->GetKeyPoints(keys), 10);
    EXPECT_PT(keys[4], 0, 10);
    EXPECT_PT(keys[5], 10, 0);
    EXPECT_PT(keys[6], s1.x, s1.y);
    EXPECT_PT(keys[7], t1.x, t1.y);
    EXPECT_PT(keys[8], s2.x, s2.y);
    EXPECT_PT(keys[9], t2.x, t2.y);
}

// ---- Diameter sub-elements ----

class DiameterParts : public DimTest {};

TEST_F(DiameterParts, LineEndsByAnchorAndTerminatorSide)
{
    struct Case {
        const char* name;
        Pt anchor;
        bool inward;
        tagDVT2D e0, e1;
    };
    const Case cases[] = {
        {"inside, inward: the full diameter", {2, 0}, true, kP1, kP1b},
        {"inside, outward: both ends run on", {2, 0}, false, {16, 0}, {-16, 0}},
        {"outside, inward: to the anchor", {30, 0}, true, kP1, {30, 0}},
        {"outside, outward", {30, 0}, false, {16, 0}, {30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Make<CKRVDimd>(13, c.anchor, 0, c.inward);
        const tagDVT2D faces1 = c.inward ? kO : kOut, faces2 = c.inward ? kO : kOutB;
        ExpectPieces(d->BuildSubElements(&doc).get(), {
                                                          {'L', 0x1000000, c.e0, c.e1},
                                                          {'T', 0, kP1, faces1},
                                                          {'T', 0, kP1b, faces2},
                                                      });
    }
}

TEST_F(DiameterParts, FreeTextTakesTheFarEndAndALeader)
{
    // Mode 2, text point nearer P1': the line starts at P1 run on, ends at
    // P3, and the leader leaves from its end nearer the text.
    auto d = Make<CKRVDimd>(13, {-15, 5}, 2);
    d->m_ptText = {-15, 5};
    ExpectPieces(d->BuildSubElements(&doc).get(), {
                                                      {'L', 0x1000000, {16, 0}, {-15, 5}},
                                                      {'T', 0, kP1, kOut},
                                                      {'T', 0, kP1b, kOutB},
                                                      {'P', 0x4000000, {-15, 5}, {-15, 5}},
                                                  });
    // A short straight leader from the circle point nearer the text takes
    // the place of the line's end nearer to it.
    d->m_dwTextFlags = 0x04;
    d->m_dLineExt = 3;
    const double k = 3 / std::sqrt(2.0);
    ExpectPieces(d->BuildSubElements(&doc).get(), {
                                                      {'L', 0x1000000, {13, 0}, {-10 - k, k}},
                                                      {'T', 0, kP1, kOut},
                                                      {'T', 0, kP1b, kOutB},
                                                  });
}

TEST_F(DiameterParts, LeaderStyleHasOneTerminator)
{
    // Style 16 straight on from P1 with the terminator inside: the line
    // starts the extension inside the circle and runs to the text point.
    auto d = Make<CKRVDimd>(16, {20, 0}, 2, true);
    d->m_ptText = {20, 0};
    ExpectPieces(d->BuildSubElements(&doc).get(), {
                                                      {'L', 0x1000000, {4, 0}, {20, 0}},
                                                      {'T', 0, kP1, kO},
                                                      {'P', 0x4000000, {20, 0}, {20, 0}},
                                                  });
    d->m_ptText = {15, 5}; // bent: the line starts on the circle
    tagDVT2D e0, e1;
    d->DimLineEnds(0.0, 1.0, 0, e0, e1);
    EXPECT_PT(e0, 10, 0);
    EXPECT_PT(e1, 15, 5);
}

// ---- Transforms ----

// A radius with every transformed point off the axes and a leader.
std::unique_ptr<CKRVDimr> Scattered(int mode)
{
    auto d = Make<CKRVDimr>(23, {14, 3}, mode);
    d->m_ptCentre = {1, 2};
    d->m_ptOnCircle = {7, 10};
    d->m_ptAnchor = {9, 13};
    d->m_ptText = {12, 14};
    d->m_ptArcExtStart = {11, 2};
    d->m_vLeaderDir = {0.6, 0.8};
    d->m_dExtra2 = 3;
    d->m_dExtra1 = 1;
    d->m_nArcExtCcw = 1;
    return d;
}

std::vector<tagDVT2D> Moved(const CKRVDimr& d)
{
    return {d.m_ptCentre, d.m_ptOnCircle, d.m_ptAnchor, d.m_ptText, d.m_ptArcExtStart};
}

template <class F>
void ExpectMapped(const std::vector<tagDVT2D>& before, const CKRVDimr& d, F f)
{
    const std::vector<tagDVT2D> after = Moved(d);
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        const tagDVT2D w = f(before[i]);
        EXPECT_PT(after[i], w.x, w.y);
    }
}

class RadialTransforms : public DimTest {};

TEST_F(RadialTransforms, PointsFollowTheMap)
{
    const tagDVT2D b{3, -1};
    const double c = std::cos(0.7), s = std::sin(0.7);
    struct Case {
        const char* name;
        std::function<void(CKRVDimr&)> apply;
        std::function<tagDVT2D(tagDVT2D)> map;
        int32_t ccw;
    };
    const Case cases[] = {
        {"move", [](CKRVDimr& d) { d.Move(2, -3); },
         [](tagDVT2D p) {
             return p + tagDVT2D{2, -3};
         },
         1},
        {"scale", [&](CKRVDimr& d) { d.Scale(b, 2.5); },
         [&](tagDVT2D p) { return b + 2.5 * (p - b); }, 1},
        // The entity convention: (dx·c + dy·s, dy·c − dx·s).
        {"rotate", [&](CKRVDimr& d) { d.Rotate(b, c, s); },
         [&](tagDVT2D p) {
             const tagDVT2D v = p - b;
             return b + tagDVT2D{v.x * c + v.y * s, v.y * c - v.x * s};
         },
         1},
        {"mirror x about 4",
         [](CKRVDimr& d) {
             d.Mirror(2, nullptr, {4, 0});
         },
         [](tagDVT2D p) {
             return tagDVT2D{8 - p.x, p.y};
         },
         0},
        {"mirror page height",
         [](CKRVDimr& d) {
             const int32_t page[2] = {100, 50};
             d.Mirror(1, page, {});
         },
         [](tagDVT2D p) {
             return tagDVT2D{p.x, 50 - p.y};
         },
         0},
        {"mirror y about 5", [](CKRVDimr& d) { d.MirrorY(5); },
         [](tagDVT2D p) {
             return tagDVT2D{p.x, 10 - p.y};
         },
         0},
        {"mirror about a line", [&](CKRVDimr& d) { d.MirrorAboutLine(b, c, s); },
         [&](tagDVT2D p) {
             const tagDVT2D v = p - b, u{c, s};
             return b + 2 * Dot(v, u) * u - v;
         },
         0},
    };
    for (int mode : {0, 1, 2}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << k.name << ", mode " << mode);
            auto d = Scattered(mode);
            const std::vector<tagDVT2D> before = Moved(*d);
            k.apply(*d);
            ExpectMapped(before, *d, k.map);
            EXPECT_EQ(d->m_nArcExtCcw, k.ccw);
            // A free text's leader keeps pointing from P3 at its mapped end.
            if (mode == 2) {
                const tagDVT2D end = k.map(tagDVT2D{12.6, 14.8});
                const tagDVT2D v = end - d->m_ptText;
                const double l = std::hypot(v.x, v.y);
                EXPECT_PT(d->m_vLeaderDir, v.x / l, v.y / l);
            }
        }
    }
}

TEST_F(RadialTransforms, MirrorTwiceRestoresTheArcSense)
{
    auto d = Scattered(0);
    d->m_nArcExtCcw = 0;
    d->MirrorY(3);
    EXPECT_EQ(d->m_nArcExtCcw, 1);
    d->MirrorY(3);
    EXPECT_EQ(d->m_nArcExtCcw, 0);
    EXPECT_PT(d->m_ptOnCircle, 7, 10);
    // A mirror that is not done leaves the sense too.
    d->Mirror(0, nullptr, {});
    EXPECT_EQ(d->m_nArcExtCcw, 0);
}

TEST_F(RadialTransforms, TextOffsetAndLeaderByMode)
{
    // Mode 1: the offset (3, 1) turns a quarter counter-clockwise.
    auto d = Scattered(1);
    d->Rotate({0, 0}, 0, -1);
    EXPECT_NEAR(d->m_dExtra2, -1, kEps);
    EXPECT_NEAR(d->m_dExtra1, 3, kEps);
    // Mode 2: the offset becomes P3 − P2 and the text reads along the
    // leader.
    d = Scattered(2);
    d->Rotate({0, 0}, 0, -1);
    EXPECT_PT(d->m_vLeaderDir, -0.8, 0.6);
    EXPECT_NEAR(d->m_dExtra2, d->m_ptText.x - d->m_ptAnchor.x, kEps);
    EXPECT_NEAR(d->m_dExtra1, d->m_ptText.y - d->m_ptAnchor.y, kEps);
    EXPECT_PT(d->m_vTextDir, 0.8, -0.6);
    // Mode 0 and 1 mirror about a line: the leader's end is reflected, its
    // direction not normalised.
    d = Scattered(1);
    d->m_vLeaderDir = {3, 0};
    d->MirrorAboutLine({0, 0}, 0, 1); // about the y axis
    EXPECT_PT(d->m_vLeaderDir, -3, 0);
    EXPECT_NEAR(d->m_dExtra2, -3, kEps);
    EXPECT_NEAR(d->m_dExtra1, 1, kEps);
}

TEST_F(RadialTransforms, LeaderDiameterKeepsAnOffsetOfItsOwn)
{
    // A quarter turn counter-clockwise takes P2 (14, 3) and P3 (16, 5)
    // to (−3, 14) and (−5, 16). An offset the style sets itself (0, 0)
    // becomes P3 − P2; any other is turned and added; the radius always
    // takes P3 − P2.
    struct Case {
        int code;
        tagDVT2D before, after;
    };
    const Case cases[] = {
        {22, {0, 0}, {-2, 2}},
        {22, {1, 0}, {-2, 3}},
        {16, {0, 2}, {-4, 2}},
        {13, {1, 0}, {-2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto d = Make<CKRVDimd>(c.code, {14, 3}, 2);
        d->m_ptText = {16, 5};
        d->m_dExtra2 = c.before.x;
        d->m_dExtra1 = c.before.y;
        d->Rotate({0, 0}, 0, -1);
        EXPECT_PT(d->m_ptText, -5, 16);
        EXPECT_NEAR(d->m_dExtra2, c.after.x, kEps);
        EXPECT_NEAR(d->m_dExtra1, c.after.y, kEps);
    }
    auto r = Make<CKRVDimr>(23, {14, 3}, 2);
    r->m_ptText = {16, 5};
    r->m_dExtra2 = 1;
    r->Rotate({0, 0}, 0, -1);
    EXPECT_NEAR(r->m_dExtra2, -2, kEps);
    EXPECT_NEAR(r->m_dExtra1, 2, kEps);
}

TEST_F(RadialTransforms, MirrorSetsTheTextDirectionAlongTheRadius)
{
    auto d = Make<CKRVDimr>(10, {2, 0});
    d->m_ptOnCircle = {6, 8};
    d->Mirror(2, nullptr, {0, 0});
    // P0 → P1 is now (−6, 8); a text reads rightwards along it.
    EXPECT_PT(d->m_vTextDir, 0.6, -0.8);
    EXPECT_PT(d->m_vTextRot, 0.6, -0.8);
}

TEST_F(RadialTransforms, MirrorAboutSteepLineTurnsAFreeTextOver)
{
    for (double degrees : {30.0, 60.0}) {
        SCOPED_TRACE(degrees);
        auto d = Scattered(2);
        d->m_nAnchor = 1;
        const double a = degrees * kPi / 180;
        d->MirrorAboutLine({0, 0}, std::cos(a), std::sin(a));
        EXPECT_EQ(d->m_nTextPos, degrees > 45 ? 3 : 2);
        EXPECT_EQ(d->m_nAnchor, degrees > 45 ? 7 : 1);
    }
}

TEST_F(RadialTransforms, ScaleReformatsTheValueUnlessFrozen)
{
    auto d = Make<CKRVDimr>(10, {2, 0});
    d->m_nDecimals = 1;
    d->m_strText = u"10.0";
    d->Scale({0, 0}, 2);
    EXPECT_PT(d->m_ptOnCircle, 20, 0);
    const std::u16string scaled = d->m_strText;
    EXPECT_EQ(scaled.substr(0, 2), u"20");
    d->m_bDimFlags |= kDimTextFrozen;
    d->Scale({0, 0}, 0.5);
    EXPECT_EQ(d->m_strText, scaled);
}

TEST_F(RadialTransforms, DiameterMovesBothArcStarts)
{
    auto d = Make<CKRVDimd>(13, {2, 0});
    d->m_ptArcExtStart = {1, 1};
    d->m_ptArcExtStart2 = {2, 3};
    d->m_vLeaderDir = {0, 1};
    d->Move(5, 7);
    EXPECT_PT(d->m_ptCentre, 5, 7);
    EXPECT_PT(d->m_ptArcExtStart, 6, 8);
    EXPECT_PT(d->m_ptArcExtStart2, 7, 10);
    EXPECT_PT(d->m_vLeaderDir, 0, 1);
    d->MirrorY(0);
    EXPECT_PT(d->m_ptArcExtStart2, 7, -10);
    EXPECT_EQ(d->m_nArcExtCcw, 1);
}

// ---- Point lists, key points, extent, style lengths ----

class RadialLists : public DimTest {};

TEST_F(RadialLists, PointListsAndKeyPoints)
{
    auto r = Make<CKRVDimr>(10, {2, 0});
    r->m_ptText = {3, 3};
    r->m_ptArcExtStart = {0, 10};
    int32_t count = 0, flag = 0;
    const tagDVT2D* p = r->GetTextStyle(count, nullptr, &flag);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(flag, 1);
    EXPECT_PT(p[2], 2, 0);
    EXPECT_PT(p[3], 0, 10);
    tagDVT2D keys[7];
    EXPECT_EQ(r->GetKeyPoints(nullptr), 7);
    ASSERT_EQ(r->GetKeyPoints(keys), 7);
    EXPECT_PT(keys[3], 3, 3);
    for (int i = 4; i < 7; ++i)
        EXPECT_PT(keys[i], 10, 0); // no arc extension: P1 three times

    for (int code : {13, 16, 20}) {
        SCOPED_TRACE(code);
        auto d = Make<CKRVDimd>(code, {2, 0});
        d->m_ptText = {3, 3};
        d->m_ptArcExtStart = {0, 10};
        d->m_ptArcExtStart2 = {0, -10};
        const uint8_t* table = nullptr;
        p = d->GetTextStyle(count, &table, nullptr);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table[0], code == 20 ? 255 : 0);
        ASSERT_EQ(count, code == 13 ? 5 : 6);
        EXPECT_PT(p[count - 2], 0, 10);
        EXPECT_PT(p[count - 1], 0, -10);
        if (code != 13)
            EXPECT_PT(p[3], 3, 3);
        tagDVT2D dk[10];
        ASSERT_EQ(d->GetKeyPoints(dk), 10);
        EXPECT_PT(dk[4], 10, 0);
        EXPECT_PT(dk[5], -10, 0);
        EXPECT_PT(dk[7], 10, 0);
        EXPECT_PT(dk[9], -10, 0);
    }
}

TEST_F(RadialLists, ExtentCoversPiecesAndArcStarts)
{
    auto d = Make<CKRVDimr>(10, {2, 0});
    d->m_ptArcExtStart = {3, 25};
    DBox box;
    d->GetExtent(&box, &doc);
    ASSERT_NE(d->m_pSubEnts, nullptr);
    // The line (0, 0)–(16, 0), the arrow's wings at y = ±3 sin 10°, P5.
    EXPECT_NEAR(box.minX, 0, kEps);
    EXPECT_NEAR(box.maxX, 16, kEps);
    EXPECT_NEAR(box.minY, -3 * std::sin(10 * kPi / 180), kEps);
    EXPECT_NEAR(box.maxY, 25, kEps);
    // A free text's mode follows its leader: pointing left is mode 3.
    d->m_nTextPos = 2;
    d->m_vLeaderDir = {-0.6, 0.8};
    d->GetExtent(nullptr, &doc);
    EXPECT_EQ(d->m_nTextPos, 3);
    EXPECT_EQ(d->m_nAnchor, 7);
    EXPECT_PT(d->m_vTextDir, 0.6, 0.8);
}

TEST_F(RadialLists, StyleLengthsExchangeAndMask)
{
    auto d = Make<CKRVDimd>(13, {2, 0});
    DimStyleRecord r{};
    d->GetStyle(r);
    EXPECT_EQ(r.dTermSize, 3);
    EXPECT_EQ(r.dOuterLineLen, 6);
    EXPECT_EQ(r.dExtGap, 1);
    EXPECT_EQ(r.dOvershoot, 2);
    r.dTermSize = 4;
    r.dOuterLineLen = 7;
    r.dExtGap = 0.5;
    r.dOvershoot = 1.5;
    r.nTextPos = 2;
    r.bAuxLen = 1;
    d->SetStyle(r);
    EXPECT_EQ(d->m_dTermSize, 4);
    EXPECT_EQ(d->m_dLineExt, 7);
    EXPECT_EQ(d->m_dGap, 0.5);
    EXPECT_EQ(d->m_dOverrun, 1.5);
    EXPECT_EQ(d->m_nTextPos, 2);
    EXPECT_NE(d->m_bDimFlags & kDimAuxLength, 0);

    // Only the selected lengths move; a match compares only them.
    DimStyleMask mask{};
    mask[DimMask::kOvershoot] = kMaskSelected;
    DimStyleRecord other = r;
    other.dOvershoot = 9;
    other.dTermSize = 8;
    auto e = Make<CKRVDimr>(10, {2, 0});
    e->ApplyStyleMasked(&doc, other, mask);
    EXPECT_EQ(e->m_dOverrun, 9);
    EXPECT_EQ(e->m_dTermSize, 3);
    EXPECT_EQ(e->MatchStyle(other, mask), 1);
    mask[DimMask::kTermSize] = kMaskSelected;
    EXPECT_EQ(e->MatchStyle(other, mask), 0);
}

// ---- Layout ----

class RadialLayout : public DimTest {};

TEST_F(RadialLayout, AnchorCodeByStyle)
{
    struct Case {
        int code;
        int mode;
        Pt p2, p3;
        int anchor;
    };
    const Case cases[] = {
        {10, 0, {5, 0}, {5, 0}, 4},     // inside the circle
        {10, 0, {10, 0}, {10, 0}, 4},   // on it
        {10, 0, {15, 3}, {15, 3}, 1},   // outside to the right
        {10, 0, {-15, 3}, {-15, 3}, 7}, // to the left
        {13, 0, {0, 12}, {0, 12}, 1},   // straight above
        {13, 0, {0, -12}, {0, -12}, 7}, // straight below
        {11, 0, {30, 0}, {30, 0}, 4},
        {12, 0, {-30, 0}, {-30, 0}, 7},
        {20, 0, {0, 0}, {0, 0}, 7},
        // Straight on from the radius: the plain rule; bent back within the
        // radius: reversed.
        {23, 0, {15, 0}, {15, 0}, 1},
        {23, 0, {13, 4}, {13, 4}, 7},
        {22, 0, {7, 4}, {7, 4}, 7},
        {22, 0, {40, 30}, {40, 30}, 1},
        {14, 0, {5, 5}, {8, 9}, 1},
        {21, 0, {5, 5}, {5, 9}, 1},
        {21, 0, {5, 5}, {5, 1}, 7},
        {16, 2, {5, 5}, {5, 5}, 1},
        {19, 3, {5, 5}, {5, 5}, 7},
        {15, 0, {5, 5}, {5, 5}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " at " << c.p2.x << ", " << c.p2.y);
        auto d = Make<CKRVDimr>(c.code, c.p2, c.mode);
        d->m_ptText = {c.p3.x, c.p3.y};
        double x = 2, y = 3;
        EXPECT_EQ(d->RadialAnchorCode(x, y, &d->m_ptCentre), c.anchor);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
}

TEST_F(RadialLayout, SetDefiningPointsPlacesTheTextAtTheAnchor)
{
    auto d = Make<CKRVDimr>(10, {0, 0});
    d->m_dExtra2 = 4;
    d->m_dExtra1 = 5;
    const tagDVT2D inside[4] = {{0, 0}, {10, 0}, {3, 1}, {99, 99}};
    EXPECT_EQ(d->SetDefiningPoints(&doc, inside, 0), 1);
    EXPECT_PT(d->m_ptAnchor, 3, 1);
    EXPECT_PT(d->m_ptText, 3, 1); // mode 0: the text point is the anchor
    EXPECT_EQ(d->m_nAnchor, 4);
    EXPECT_EQ(d->m_dExtra2, 0);
    EXPECT_EQ(d->m_dExtra1, 0);
    const tagDVT2D right[4] = {{0, 0}, {10, 0}, {14, 0}, {}};
    d->SetDefiningPoints(&doc, right, 0);
    EXPECT_EQ(d->m_nAnchor, 1);
    const tagDVT2D left[4] = {{0, 0}, {-10, 0}, {-14, 0}, {}};
    d->SetDefiningPoints(&doc, left, 0);
    EXPECT_EQ(d->m_nAnchor, 7);
    // Mode 1 keeps the offset of the styles without a leader.
    d->m_nTextPos = 1;
    d->m_dExtra2 = 4;
    d->SetDefiningPoints(&doc, nullptr, 0);
    EXPECT_EQ(d->m_dExtra2, 4);
}

TEST_F(RadialLayout, LeaderClassification)
{
    struct Case {
        int code;
        Pt p3;
        int shape;
    };
    const Case cases[] = {
        {23, {15, 0}, 1},                    // on the outward continuation
        {23, {13, 4}, 2},                    // bent, nearer P1 than the radius is long
        {23, {30, 9}, 3}, {19, {10, 10}, 3}, // |P3 − P1| equal to the radius
        {10, {13, 4}, 0},
    };
    for (const Case& c : cases) {
        auto d = Make<CKRVDimr>(c.code, c.p3, 2);
        EXPECT_EQ(d->GetLeaderPoints(), c.shape) << c.code << " " << c.p3.x;
    }
    auto dd = Make<CKRVDimd>(22, {13, 4}, 2);
    EXPECT_EQ(dd->GetLeaderPoints(), 2);
    dd->m_nDimStyle = 13;
    EXPECT_EQ(dd->GetLeaderPoints(), 0);
}

TEST_F(RadialLayout, DragTurnsAboutTheCentre)
{
    auto d = Make<CKRVDimr>(10, {5, 0});
    d->m_ptArcExtStart = {0, 0};
    EXPECT_EQ(d->MoveDimLineTo(&doc, {0, 20}, -1), 1);
    EXPECT_PT(d->m_ptOnCircle, 0, 10);
    EXPECT_PT(d->m_ptAnchor, 0, 5);
    EXPECT_PT(d->m_ptArcExtStart, 0, 10); // nothing measured: P5 = P1
    EXPECT_EQ(d->m_dExtra2, 0);
    EXPECT_EQ(d->m_dExtra1, 0);
    EXPECT_EQ(d->m_nAnchor, 4);
    ASSERT_NE(d->m_pSubEnts, nullptr); // laid out again

    // Mode 1: the offset turns with the dimension.
    d = Make<CKRVDimr>(11, {14, 0}, 1);
    d->m_dExtra2 = 2;
    d->m_dExtra1 = 1;
    d->MoveDimLineTo(&doc, {-3, 0}, -1);
    EXPECT_PT(d->m_ptOnCircle, -10, 0);
    EXPECT_PT(d->m_ptAnchor, -14, 0);
    EXPECT_NEAR(d->m_dExtra2, -2, kEps);
    EXPECT_NEAR(d->m_dExtra1, -1, kEps);
    EXPECT_EQ(d->m_nAnchor, 4);
}

TEST_F(RadialLayout, DragPicksUpTheArcExtension)
{
    ASSERT_EQ(doc.AppendEntity(QuarterArc(1), 0), 1);
    auto d = Make<CKRVDimr>(10, {5, 0});
    d->MoveDimLineTo(&doc, Polar(3, 120), 0);
    EXPECT_PT(d->m_ptOnCircle, Polar(10, 120).x, Polar(10, 120).y);
    EXPECT_PT(d->m_ptArcExtStart, 0, 10);
    EXPECT_NE(d->m_bDimFlags & kDimExtLine1, 0);
    ASSERT_NE(d->m_pSubEnts, nullptr);
    EXPECT_EQ(d->m_pSubEnts->Count(), 3); // line, terminator, arc
}

TEST_F(RadialLayout, DiameterDragTurnsTheEndNearerTheAnchor)
{
    // The anchor lies on the P1' side: P1' turns towards the cursor.
    auto d = Make<CKRVDimd>(13, {-5, 0});
    d->MoveDimLineTo(&doc, {0, 20}, -1);
    EXPECT_PT(d->m_ptOnCircle, 0, -10);
    EXPECT_PT(d->OppositePoint(), 0, 10);
    EXPECT_PT(d->m_ptAnchor, 0, 5);
    // On the P1 side, P1 turns towards it.
    d = Make<CKRVDimd>(13, {5, 0});
    d->MoveDimLineTo(&doc, {0, 20}, -1);
    EXPECT_PT(d->m_ptOnCircle, 0, 10);
    EXPECT_PT(d->m_ptAnchor, 0, 5);
}

TEST_F(RadialLayout, LeaderDirectionTurnsOverAcrossTheCentre)
{
    // Style 23 in mode 2 takes the drag direction as its leader.
    auto d = Make<CKRVDimr>(23, {15, 0}, 2);
    d->m_vLeaderDir = {1, 0};
    d->MoveDimLineTo(&doc, {0, 7}, -1);
    EXPECT_PT(d->m_vLeaderDir, 0, 1);
    // Style 19: dragged from the right to the left, the leader's x turns.
    d = Make<CKRVDimr>(19, {15, 3}, 2);
    d->m_ptText = {15, 3};
    d->m_vLeaderDir = {1, 0};
    d->MoveDimLineTo(&doc, {-20, 0}, -1);
    EXPECT_PT(d->m_vLeaderDir, -1, 0);
}

// ---- Grips ----

class RadialGrips : public DimTest {};

TEST_F(RadialGrips, CirclePointGripKeepsTheAnchorOverhang)
{
    auto r = Make<CKRVDimr>(11, {14, 0});
    r->GetExtent(nullptr, &doc);
    CKVt2DMNAr grips;
    ASSERT_EQ(r->GetGrips(grips), 2);
    EXPECT_EQ(grips[1].x, 10);
    EXPECT_EQ(grips[1].tag, 1);       // a shape grip
    EXPECT_EQ(grips[1].direction, 1); // its number
    EXPECT_EQ(r->MoveGrip(&doc, {0, 5}, 1), 1);
    EXPECT_PT(r->m_ptOnCircle, 0, 5);
    EXPECT_PT(r->m_ptAnchor, 0, 9);
    EXPECT_EQ(r->MoveGrip(&doc, {7, 7}, 2), 1);
    EXPECT_PT(r->m_ptOnCircle, 0, 5);

    // The diameter's anchor stays across the centre.
    auto d = Make<CKRVDimd>(13, {-14, 0});
    d->GetExtent(nullptr, &doc);
    EXPECT_EQ(d->MoveGrip(&doc, {0, 5}, 1), 1);
    EXPECT_PT(d->m_ptOnCircle, 0, 5);
    EXPECT_PT(d->m_ptAnchor, 0, -9);
    auto l = Make<CKRVDimd>(16, {14, 0});
    EXPECT_EQ(l->MoveGrip(&doc, {0, 5}, 1), 1);
    EXPECT_PT(l->m_ptAnchor, 0, 9);
}

} // namespace
