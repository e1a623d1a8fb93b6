// The linear dimension against hand-computed geometry: points in, the
// measuring line, dimension line, extension lines with gap and overrun,
// slant and text anchor out; its sub-elements with their role codes; the
// transforms undone by their inverse; style lengths under a mask; chains.
// No document is open, so texts are not measured (length 0).
#include "tests/entities/dimensions/dim_fixture.h"

#include <vector>

#include "entities/trace/sub_line.h"
#include "entities/trace/sub_poly.h"
#include "entities/trace/sub_term.h"
#include "geometry/vectors.h"
#include <cmath>
#include <cstring>

namespace {

constexpr double kEps = 1e-9;

struct Pt {
    double x, y;
};

#define EXPECT_PT(actual, ex, ey)                                                                  \
    do {                                                                                           \
        const tagDVT2D a_ = (actual);                                                              \
        EXPECT_NEAR(a_.x, (ex), kEps) << #actual;                                                  \
        EXPECT_NEAR(a_.y, (ey), kEps) << #actual;                                                  \
    } while (0)

// A dimension of `code` built the way the input builds one: style lengths,
// then the points with the placement point as P5 (P11 for code 2), the
// measuring direction from s2 to s3.
std::unique_ptr<CKRVDiml> Build(CKRsVtGrp& doc, int code, Pt p0, Pt p1, Pt s2, Pt s3, Pt place,
                                double span, double gap = 1.0, double overrun = 2.0)
{
    auto d = std::make_unique<CKRVDiml>();
    d->m_nDimStyle = static_cast<uint8_t>(code);
    d->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
    d->m_dSpan = span;
    d->m_dGap = gap;
    d->m_dOverrun = overrun;
    tagDVT2D s[12] = {};
    s[0] = {p0.x, p0.y};
    s[1] = {p1.x, p1.y};
    s[2] = {s2.x, s2.y};
    s[3] = {s3.x, s3.y};
    s[5] = {place.x, place.y};
    s[11] = {place.x, place.y};
    d->SetDefiningPoints(&doc, s, 1);
    return d;
}

class LinearGeometry : public DimTest {};

// P2 … P10 for each measuring direction and side; gap 1, overrun 2.
TEST_F(LinearGeometry, PointsFromDefinitionPointsSpanGapAndOverrun)
{
    struct Case {
        const char* name;
        int code;
        Pt p0, p1, s2, s3, place;
        double span, gap;
        Pt p2, p3, p4, p5, p6, p7, p8, p9, p10;
    };
    const auto row = [](const char* name, int code, Pt p0, Pt p1, Pt s2, Pt s3, Pt place,
                        double span, double gap, Pt p2, Pt p3, Pt p4, Pt p5, Pt p6, Pt p7, Pt p8,
                        Pt p9, Pt p10) {
        return Case{name, code, p0, p1, s2, s3, place, span, gap,
                    p2,   p3,   p4, p5, p6, p7, p8,    p9,   p10};
    };
    const Case cases[] = {
        row("horizontal above", 0, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10, 1, {0, 0},
            {30, 0}, {0, 10}, {30, 10}, {0, 1}, {30, 6}, {0, 12}, {30, 12}, {15, 10}),
        row("horizontal below", 0, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, -3}, 10, 1, {0, 0},
            {30, 0}, {0, -10}, {30, -10}, {0, -1}, {30, 4}, {0, -12}, {30, -12}, {15, -10}),
        row("vertical left", 1, {0, 0}, {5, 20}, {0, 0}, {0, 20}, {-8, 10}, 10, 1, {0, 0}, {0, 20},
            {-10, 0}, {-10, 20}, {-1, 0}, {4, 20}, {-12, 0}, {-12, 20}, {-10, 10}),
        row("aligned", 0, {0, 0}, {30, 40}, {0, 0}, {30, 40}, {-10, 30}, 10, 1, {0, 0}, {30, 40},
            {-8, 6}, {22, 46}, {-0.8, 0.6}, {29.2, 40.6}, {-9.6, 7.2}, {20.4, 47.2}, {7, 26}),
        row("aligned far side", 0, {0, 0}, {30, 40}, {0, 0}, {30, 40}, {10, -30}, 10, 1, {0, 0},
            {30, 40}, {8, -6}, {38, 34}, {0.8, -0.6}, {30.8, 39.4}, {9.6, -7.2}, {39.6, 32.8},
            {23, 14}),
        // The gap reaches past the dimension line: the line is overrun only.
        row("gap past the line", 0, {0, 8}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10, 3, {0, 0},
            {30, 0}, {0, 10}, {30, 10}, {0, 10}, {30, 8}, {0, 12}, {30, 12}, {15, 10}),
        // P0 on the dimension line: its overrun follows the other line.
        row("definition point on the line", 0, {0, 10}, {30, 0}, {0, 0}, {30, 0}, {15, 12}, 10, 1,
            {0, 0}, {30, 0}, {0, 10}, {30, 10}, {0, 10}, {30, 1}, {0, 12}, {30, 12}, {15, 10}),
        // No span and both points on the line: the measuring line's normal.
        row("both on the line", 0, {0, 0}, {30, 0}, {0, 0}, {30, 0}, {15, 12}, 0, 1, {0, 0},
            {30, 0}, {0, 0}, {30, 0}, {0, 0}, {30, 0}, {0, 2}, {30, 2}, {15, 0}),
        // The placement point decides the side of an input dimension.
        row("input code below", 2, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, -3}, 10, 1, {0, 0},
            {30, 0}, {0, -10}, {30, -10}, {0, -1}, {30, 4}, {0, -12}, {30, -12}, {15, -10}),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Build(doc, c.code, c.p0, c.p1, c.s2, c.s3, c.place, c.span, c.gap);
        EXPECT_PT(d->m_ptFoot1, c.p2.x, c.p2.y);
        EXPECT_PT(d->m_ptFoot2, c.p3.x, c.p3.y);
        EXPECT_PT(d->m_ptLine1, c.p4.x, c.p4.y);
        EXPECT_PT(d->m_ptLine2, c.p5.x, c.p5.y);
        EXPECT_PT(d->m_ptExtStart1, c.p6.x, c.p6.y);
        EXPECT_PT(d->m_ptExtStart2, c.p7.x, c.p7.y);
        EXPECT_PT(d->m_ptExtEnd1, c.p8.x, c.p8.y);
        EXPECT_PT(d->m_ptExtEnd2, c.p9.x, c.p9.y);
        EXPECT_PT(d->m_ptLineMid, c.p10.x, c.p10.y);
        EXPECT_PT(d->m_ptText, c.p10.x, c.p10.y); // automatic text sits on the anchor
        if (c.code != 2)
            EXPECT_PT(d->m_ptOrigin, c.p10.x, c.p10.y);
        const tagDVT2D e = d->m_ptExtEnd1 - d->m_ptExtStart1;
        const double l = std::hypot(e.x, e.y);
        EXPECT_PT(d->m_vExtDir, e.x / l, e.y / l);
    }
}

TEST_F(LinearGeometry, ProgressiveTextAndAnchorAtTheSecondEnd)
{
    auto d = std::make_unique<CKRVDiml>();
    d->m_nDimStyle = 3;
    d->m_dSpan = 10;
    d->m_dGap = 1;
    d->m_dOverrun = 2;
    d->m_ptOrigin = {0, 0};
    tagDVT2D s[12] = {{0, 0}, {40, 5}, {0, 0}, {40, 0}, {}, {40, 12}};
    d->SetDefiningPoints(&doc, s, 1);
    EXPECT_PT(d->m_ptLine1, 0, 10);
    EXPECT_PT(d->m_ptLine2, 40, 10);
    EXPECT_PT(d->m_ptExtStart2, 40, 6);
    EXPECT_PT(d->m_ptExtEnd2, 40, 12);
    EXPECT_PT(d->m_ptLineMid, 40, 10);
    EXPECT_PT(d->m_ptText, 40, 10);
    EXPECT_PT(d->m_ptOrigin, 0, 0);
    EXPECT_NEAR(d->GetMeasuredValue(0), 40.0, kEps);

    int32_t count = 0;
    const uint8_t* flags = nullptr;
    EXPECT_EQ(d->GetTextStyle(count, &flags, nullptr), &d->m_ptDef1);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(flags[10], 255);
    tagDVT2D keys[10];
    ASSERT_EQ(d->GetKeyPoints(keys), 10);
    EXPECT_PT(keys[9], 0, 0); // the origin closes the key points

    // A text dragged free keeps no place of its own for these codes.
    d->m_ptText = {70, 70};
    d->SetDefiningPoints(&doc, nullptr, 1);
    EXPECT_PT(d->m_ptText, 40, 10);
}

TEST_F(LinearGeometry, HalfDimensionHasOneExtensionLine)
{
    auto d = Build(doc, 5, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10);
    EXPECT_PT(d->m_ptLine1, 30, 10);
    EXPECT_PT(d->m_ptLine2, 30, 6);      // start of the single extension line
    EXPECT_PT(d->m_ptExtStart1, 30, 12); // its end, past the line
    EXPECT_PT(d->m_ptExtEnd1, 0, 10);    // P4 − P3 + P2
    EXPECT_NEAR(d->GetMeasuredValue(0), 60.0, kEps);
    d->SetDefiningPoints(&doc, nullptr, 1);
    EXPECT_PT(d->m_ptExtEnd1, 0, 10);
}

TEST_F(LinearGeometry, SlantedExtensionLinesTurnAboutTheDefinitionPoints)
{
    const double a = std::acos(-1.0) / 6; // 30 degrees
    auto d = std::make_unique<CKRVDiml>();
    d->m_nDimStyle = 6;
    d->m_dSpan = 10;
    d->m_dGap = 1;
    d->m_dOverrun = 2;
    d->m_dSlantAngle = a;
    tagDVT2D s[12] = {{0, 0}, {30, 0}, {0, 0}, {30, 0}, {}, {15, 12}};
    d->SetDefiningPoints(&doc, s, 1);
    const double h = std::sqrt(3.0) / 2;
    struct Row {
        const char* name;
        const tagDVT2D* point;
        double x, y;
    } rows[] = {
        {"P2", &d->m_ptFoot1, 0, 0},          {"P3", &d->m_ptFoot2, 30, 0},
        {"P4", &d->m_ptLine1, -5, 10 * h},    {"P5", &d->m_ptLine2, 25, 10 * h},
        {"P6", &d->m_ptExtStart1, -0.5, h},   {"P7", &d->m_ptExtStart2, 29.5, h},
        {"P8", &d->m_ptExtEnd1, -6, 12 * h},  {"P9", &d->m_ptExtEnd2, 24, 12 * h},
        {"P10", &d->m_ptLineMid, 10, 10 * h},
    };
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Row& r : rows) {
            EXPECT_NEAR(r.point->x, r.x, kEps) << r.name;
            EXPECT_NEAR(r.point->y, r.y, kEps) << r.name;
        }
    };
    check("built");
    d->SetDefiningPoints(&doc, nullptr, 1);
    check("rebuilt");
    const double dir = std::atan2(d->m_vExtDir.y, d->m_vExtDir.x);
    EXPECT_NEAR(dir, std::acos(-1.0) / 2 + a, kEps);
}

TEST_F(LinearGeometry, FreeTextFollowsItsAnchor)
{
    auto d = Build(doc, 0, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10);
    // A free text stands at its offset from the anchor P10 (15, 10).
    d->m_nTextPos = 2;
    d->m_dExtra2 = 35;
    d->m_dExtra1 = 30;
    // P1 moves 10 to the right: the anchor moves 5, and the text with it.
    tagDVT2D s[12];
    std::memcpy(s, &d->m_ptDef1, sizeof s);
    s[1] = {40, 5};
    s[3] = {40, 0};
    d->SetDefiningPoints(&doc, s, 1);
    EXPECT_PT(d->m_ptLineMid, 20, 10);
    EXPECT_PT(d->m_ptText, 55, 40);
    EXPECT_PT(*d->GetTextPoint(), 20, 10);
    d->m_nTextPos = 4;
    EXPECT_EQ(d->GetTextPoint(), &d->m_ptLine2);
    d->m_nTextPos = 5;
    EXPECT_EQ(d->GetTextPoint(), &d->m_ptLine1);
}

TEST_F(LinearGeometry, ExtentCoversPiecesAndDefinitionPoints)
{
    auto d = Build(doc, 0, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10);
    d->m_nTerm1 = d->m_nTerm2 = 0;
    DBox box;
    d->GetExtent(&box, &doc);
    ASSERT_NE(d->m_pSubEnts, nullptr);
    EXPECT_EQ(box, (DBox{0, 0, 30, 12}));
    EXPECT_EQ(d->m_rcExtent, box);
}

// The side rule alone: feet (0, 0)-(30, 0) or (0, 0)-(0, 30) or the
// oblique (0, 0)-(30, 40); P0 at (0, 5) or (5, 0) off the feet.
TEST_F(LinearGeometry, OffsetSideFollowsThePlacementPoint)
{
    struct Case {
        const char* name;
        int code, kind;
        Pt p0, p3, place;
        double span;
        bool hasPrev;
        double prev;
        uint32_t textFlags;
        Pt extStart, extEnd;
        double result;
    } cases[] = {
        {"vertical, left", 0, 0, {0, 0}, {0, 30}, {-3, 9}, 10, false, 0, 0, {}, {}, -10},
        {"vertical, right", 0, 0, {0, 0}, {0, 30}, {3, 9}, -10, false, 0, 0, {}, {}, 10},
        {"horizontal, below", 0, 1, {0, 0}, {30, 0}, {9, -3}, 10, false, 0, 0, {}, {}, -10},
        {"oblique, above", 0, 2, {0, 0}, {30, 40}, {0, 5}, -10, false, 0, 0, {}, {}, 10},
        {"oblique, below", 0, 2, {0, 0}, {30, 40}, {5, 0}, 10, false, 0, 0, {}, {}, -10},
        // With a previous span the sign changes only across the feet.
        {"kept side", 0, 1, {0, 0}, {30, 0}, {9, 4}, -10, true, 5, 0, {}, {}, -10},
        {"crossed side", 0, 1, {0, 0}, {30, 0}, {9, -4}, 10, true, 5, 0, {}, {}, -10},
        {"no previous span, P0 above the feet",
         0,
         1,
         {0, 5},
         {30, 0},
         {9, 4},
         10,
         true,
         0,
         0,
         {},
         {},
         -10},
        {"input code, placement below",
         2,
         1,
         {0, 0},
         {30, 0},
         {9, -4},
         10,
         true,
         5,
         0,
         {},
         {},
         -10},
        {"input code, far-side flag",
         2,
         1,
         {0, 0},
         {30, 0},
         {9, -4},
         10,
         true,
         5,
         0x01,
         {},
         {},
         10},
        {"slanted, extension off the normal",
         6,
         2,
         {0, 0},
         {30, 40},
         {0, 5},
         10,
         true,
         0,
         0,
         {0, 0},
         {0, 1},
         -10},
        {"slanted, extension on the normal",
         6,
         2,
         {0, 0},
         {30, 40},
         {0, 5},
         10,
         true,
         0,
         0,
         {0, 0},
         {-0.8, 0.6},
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKRVDiml d;
        d.m_dwTextFlags = c.textFlags;
        tagDIML& r = d;
        r.m_ptDef1 = {c.p0.x, c.p0.y};
        r.m_ptFoot1 = {0, 0};
        r.m_ptFoot2 = {c.p3.x, c.p3.y};
        r.m_ptExtStart1 = {c.extStart.x, c.extStart.y};
        r.m_ptExtEnd1 = {c.extEnd.x, c.extEnd.y};
        double span = c.span, sine = 0, cosine = 0;
        d.ResolveOffsetSide(c.code, c.kind, r, {c.place.x, c.place.y}, span, sine, cosine,
                            c.hasPrev ? &c.prev : nullptr);
        EXPECT_EQ(span, c.result);
        if (c.kind == 2) {
            EXPECT_NEAR(sine, 0.8, kEps);
            EXPECT_NEAR(cosine, 0.6, kEps);
        }
    }
}

TEST_F(LinearGeometry, FreeTextModeFollowsTheLeader)
{
    struct Case {
        Pt leader;
        int mode, anchor;
        Pt textDir;
    } cases[] = {
        {{0.6, 0.8}, 2, 1, {0.6, 0.8}},
        {{-0.6, 0.8}, 3, 7, {0.6, -0.8}},
        {{0, -1}, 3, 7, {0, 1}},
        {{0, 1}, 2, 1, {0, 1}},
    };
    for (const Case& c : cases) {
        auto d = Build(doc, 0, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10);
        d->m_nTextPos = 2;
        d->m_vLeaderDir = {c.leader.x, c.leader.y};
        d->GetExtent(nullptr, &doc);
        EXPECT_EQ(d->m_nTextPos, c.mode) << c.leader.x << "," << c.leader.y;
        EXPECT_EQ(d->m_nAnchor, c.anchor);
        EXPECT_PT(d->m_vTextDir, c.textDir.x, c.textDir.y);
    }
}

TEST(LinearHelpers, PointLiesOnSegment)
{
    struct Case {
        Pt a, b, x;
        int on;
    } cases[] = {
        {{0, 0}, {0, 10}, {0, 5}, 1},    {{0, 0}, {0, 10}, {0, 11}, 0},
        {{0, 0}, {0, 10}, {1e-3, 5}, 0}, {{0, 0}, {10, 0}, {10, 0}, 1},
        {{0, 0}, {10, 0}, {-1, 0}, 0},   {{0, 0}, {30, 40}, {15, 20}, 1},
        {{0, 0}, {30, 40}, {15, 21}, 0}, {{0, 0}, {30, 40}, {33, 44}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointLiesOnSegment({c.a.x, c.a.y}, {c.b.x, c.b.y}, {c.x.x, c.x.y}), c.on)
            << c.x.x << "," << c.x.y;
}

// ---- Sub-elements ----

struct Piece {
    char kind; // 'L' line, 'T' terminator, 'P' polygon
    int32_t role;
    Pt a, b; // line ends, or terminator tip and the point it faces
};

void ExpectPieces(const CMxSubEntList* list, const std::vector<Piece>& want)
{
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
            auto* t = dynamic_cast<const CKMxSubTerm*>(e);
            ASSERT_NE(t, nullptr);
            EXPECT_PT(t->points[0], w.a.x, w.a.y);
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

// The parts of LinearParts' dimension as they come out: its line, the
// terminators at its ends, the extension lines, and the line run on past
// each end.
const Piece kLine{'L', 0x1000000, {0, 10}, {30, 10}};
const Piece kTerm1{'T', 0, {0, 10}, {}}, kTerm2{'T', 0, {30, 10}, {}};
const Piece kExt1{'L', 0x2000000, {0, 1}, {0, 12}}, kExt2{'L', 0x2000000, {30, 6}, {30, 12}};
const Piece kRunOn1{'L', 0x21000000, {0, 10}, {-2, 10}};
const Piece kRunOn2{'L', 0x21000000, {30, 10}, {32, 10}};

class LinearParts : public DimTest {
protected:
    // Horizontal, P4 (0, 10), P5 (30, 10), ext lines (0,1)-(0,12) and
    // (30,6)-(30,12), open arrows of size 3 at both ends.
    std::unique_ptr<CKRVDiml> Make(int code = 0)
    {
        auto d = Build(doc, code, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10);
        d->m_nTerm1 = d->m_nTerm2 = 1;
        d->m_dTermSize1 = d->m_dTermSize2 = 3;
        d->m_dLineExt = 2;
        return d;
    }
};

TEST_F(LinearParts, TerminatorsTowardTheMiddleKeepTheWholeLine)
{
    auto d = Make();
    ExpectPieces(d->BuildSubElements(&doc).get(), {kLine, kTerm1, kTerm2, kExt1, kExt2});
}

TEST_F(LinearParts, TerminatorsFromOutsideRunTheLineOnPastTheEnds)
{
    auto d = Make();
    d->m_bDimFlags &= static_cast<uint8_t>(~kDimTermDir);
    ExpectPieces(d->BuildSubElements(&doc).get(),
                 {kRunOn1, kRunOn2, kLine, kTerm1, kTerm2, kExt1, kExt2});
    // With the end-continuation switch only an end with a terminator runs on.
    Options().TextOptionWord = 0x04;
    d->m_nTerm1 = 0;
    ExpectPieces(d->BuildSubElements(&doc).get(),
                 {{'L', 0x21000000, {0, 10}, {0, 10}}, kRunOn2, kLine, kTerm2, kExt1, kExt2});
}

TEST_F(LinearParts, TextStyleOneBreaksTheLineAtTheAnchor)
{
    Options().DimSettingsFlags |= 0x10; // normal text style 1
    auto d = Make();
    d->m_bDimFlags &= static_cast<uint8_t>(~kDimTermDir);
    ExpectPieces(d->BuildSubElements(&doc).get(), {kRunOn1,
                                                   kRunOn2,
                                                   {'L', 0x5000000, {0, 10}, {15, 10}},
                                                   {'L', 0x5000000, {30, 10}, {15, 10}},
                                                   kTerm1,
                                                   kTerm2,
                                                   kExt1,
                                                   kExt2});
}

TEST_F(LinearParts, ProgressiveStyles)
{
    // Style 1 (the default): whole line, both terminators, both lines.
    {
        auto d = Make(3);
        ExpectPieces(d->BuildSubElements(&doc).get(), {kLine, kTerm1, kTerm2, kExt1, kExt2});
    }
    // Style 0: the line from beyond the text to P5, one terminator, and
    // only the second extension line.
    Options().DimSettingsFlags &= ~0x40u;
    auto d = Make(4);
    d->m_dWidth = 2;
    const double x = 3 * Cos10Deg + 2;
    ExpectPieces(d->BuildSubElements(&doc).get(),
                 {{'L', 0, {30 - x, 10}, {30, 10}}, kTerm2, kExt2});
}

TEST_F(LinearParts, LeaderAndOutsideText)
{
    auto d = Make();
    d->m_nTextPos = 2;
    d->m_ptText = {40, 30};
    d->m_vLeaderDir = {1, 0};
    d->m_nLeaderTerm = 1;
    d->m_dLeaderTermSize = 2;
    ExpectPieces(d->BuildSubElements(&doc).get(), {kLine,
                                                   {'P', 0, {15, 10}, {40, 30}},
                                                   {'T', 0, {15, 10}, {}},
                                                   kTerm1,
                                                   kTerm2,
                                                   kExt1,
                                                   kExt2});
    d->m_dwTextFlags |= 0x04; // no leader
    EXPECT_EQ(d->BuildSubElements(&doc)->Count(), 5);

    // Outside beyond P5, the text point on the end: a line of the
    // terminator size out from it.
    d->m_nTextPos = 4;
    d->m_ptText = {30, 10};
    ExpectPieces(d->BuildSubElements(&doc).get(),
                 {kLine, {'L', 0x5000000, {30, 10}, {33, 10}}, kTerm1, kTerm2, kExt1, kExt2});
}

TEST_F(LinearParts, WithoutTerminatorsOrExtensionLinesTheLineStays)
{
    auto d = Make();
    d->m_bDimFlags = 0;
    d->m_nTerm1 = d->m_nTerm2 = 0;
    ExpectPieces(d->BuildSubElements(&doc).get(), {kRunOn1, kRunOn2, kLine});
}

// The text break for measured texts, given length L and height H.
TEST_F(LinearParts, PlaceTextAroundATextOfGivenSize)
{
    struct Case {
        const char* name;
        int style;
        Pt p4, p5;
        double length, height;
        Pt q1, q2;
    } cases[] = {
        {"style 1 gap of 3 + L", 1, {0, 10}, {30, 10}, 10, 4, {8.5, 10}, {21.5, 10}},
        {"style 1 text too long", 1, {0, 10}, {30, 10}, 30, 4, {0, 10}, {30, 10}},
        {"style 2 clipped at the box", 2, {0, 10}, {30, 10}, 10, 4, {8, 10}, {22, 10}},
        {"style 2 oblique", 2, {0, 0}, {30, 40}, 10, 4, {12.3, 16.4}, {17.7, 23.6}},
        {"style 0 no break", 0, {0, 10}, {30, 10}, 10, 4, {15, 10}, {15, 10}},
        {"style 3 horizontal no break", 3, {0, 10}, {30, 10}, 10, 4, {15, 10}, {15, 10}},
    };
    auto d = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d->m_ptLine1 = {c.p4.x, c.p4.y};
        d->m_ptLine2 = {c.p5.x, c.p5.y};
        const tagDVT2D m = 0.5 * (d->m_ptLine1 + d->m_ptLine2);
        tagDVT2D q1{-99, -99}, q2{-99, -99};
        d->PlaceText(c.style, m, 0, c.length, c.height, 1.0, 0, q1, q2);
        EXPECT_PT(q1, c.q1.x, c.q1.y);
        EXPECT_PT(q2, c.q2.x, c.q2.y);
    }
}

TEST(LinearHelpers, ClipAndPullBack)
{
    tagDVT2D q1{0, 5}, q2{10, 5};
    ClipLineAtBox({4, 5}, {6, 5}, q1, q2); // flat box: both ends at its centre
    EXPECT_PT(q1, 5, 5);
    EXPECT_PT(q2, 5, 5);
    tagDVT2D q{0, 0};
    PullBackFromPoint(q, {0.5, 0}); // nearer than 1: stays
    EXPECT_PT(q, 0, 0);
    tagDVT2D x;
    PointBeyondText(x, {40, 10}, {15, 10}, {30, 10}, 3, 5);
    EXPECT_PT(x, 45, 10);
}

// ---- Transforms ----

class LinearTransforms : public DimTest {};

void ExpectSameRecord(const CKRVDiml& a, const CKRVDiml& b)
{
    const tagDVT2D* p = &a.m_ptDef1;
    const tagDVT2D* q = &b.m_ptDef1;
    for (int i = 0; i < 13; ++i) {
        EXPECT_NEAR(p[i].x, q[i].x, kEps) << "P" << i;
        EXPECT_NEAR(p[i].y, q[i].y, kEps) << "P" << i;
    }
    EXPECT_NEAR(a.m_vLeaderDir.x, b.m_vLeaderDir.x, kEps);
    EXPECT_NEAR(a.m_vLeaderDir.y, b.m_vLeaderDir.y, kEps);
    EXPECT_NEAR(a.m_vExtDir.x, b.m_vExtDir.x, kEps);
    EXPECT_NEAR(a.m_vExtDir.y, b.m_vExtDir.y, kEps);
    EXPECT_NEAR(std::fabs(a.m_dSpan), std::fabs(b.m_dSpan), kEps);
    EXPECT_NEAR(a.m_dSlantAngle, b.m_dSlantAngle, kEps);
    EXPECT_NEAR(a.m_dExtra1, b.m_dExtra1, kEps);
    EXPECT_NEAR(a.m_dExtra2, b.m_dExtra2, kEps);
    EXPECT_EQ(a.m_nAnchor, b.m_nAnchor);
    EXPECT_EQ(a.m_nTextPos, b.m_nTextPos);
}

TEST_F(LinearTransforms, EachUndoneByItsInverse)
{
    const double c = std::cos(0.5), s = std::sin(0.5);
    struct Step {
        const char* name;
        void (*apply)(CKRVDiml&, double, double);
    } steps[] = {
        {"mirror x twice",
         [](CKRVDiml& d, double, double) {
             for (int i = 0; i < 2; ++i)
                 d.Mirror(2, nullptr, {7, 0});
         }},
        {"mirror y twice",
         [](CKRVDiml& d, double, double) {
             for (int i = 0; i < 2; ++i)
                 d.MirrorY(-4);
         }},
        {"mirror page twice",
         [](CKRVDiml& d, double, double) {
             const int32_t page[2] = {420, 297};
             for (int i = 0; i < 2; ++i)
                 d.Mirror(1, page, {});
         }},
        {"mirror about a line twice",
         [](CKRVDiml& d, double cosine, double sine) {
             for (int i = 0; i < 2; ++i)
                 d.MirrorAboutLine({3, -2}, cosine, sine);
         }},
        {"rotate and back",
         [](CKRVDiml& d, double cosine, double sine) {
             d.Rotate({5, 5}, cosine, sine);
             d.Rotate({5, 5}, cosine, -sine);
         }},
        {"move and back",
         [](CKRVDiml& d, double, double) {
             d.Move(12.5, -3);
             d.Move(-12.5, 3);
         }},
    };
    struct Shape {
        const char* name;
        int code, mode;
        Pt p0, p1, s3;
    } shapes[] = {
        {"horizontal", 0, 0, {0, 0}, {30, 5}, {30, 0}},
        {"aligned", 0, 0, {0, 0}, {30, 40}, {30, 40}},
        {"vertical, offset text", 1, 1, {0, 0}, {5, 20}, {0, 20}},
        {"free text", 0, 2, {0, 0}, {30, 5}, {30, 0}},
        {"slanted", 6, 0, {0, 0}, {30, 0}, {30, 0}},
        {"progressive", 3, 0, {0, 0}, {40, 5}, {40, 0}},
    };
    for (const Shape& sh : shapes) {
        for (const Step& st : steps) {
            SCOPED_TRACE(testing::Message() << sh.name << ", " << st.name);
            auto d = std::make_unique<CKRVDiml>();
            d->m_nDimStyle = static_cast<uint8_t>(sh.code);
            d->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
            d->m_dSpan = 10;
            d->m_dGap = 1;
            d->m_dOverrun = 2;
            d->m_dSlantAngle = sh.code == 6 ? 0.4 : 0.0;
            tagDVT2D pts[12] = {
                {sh.p0.x, sh.p0.y}, {sh.p1.x, sh.p1.y}, {sh.p0.x, sh.p0.y}, {sh.s3.x, sh.s3.y}, {},
                {-10, 30}};
            d->SetDefiningPoints(&doc, pts, 1);
            d->m_nTextPos = static_cast<uint8_t>(sh.mode);
            if (sh.mode == 1) {
                d->m_dExtra2 = 3;
                d->m_dExtra1 = -1;
                d->m_vLeaderDir = {0.0, 1.0}; // the mirrors carry it for every placed text
            }
            if (sh.mode == 2) {
                d->m_ptText = {45, 30};
                d->m_vLeaderDir = {0.6, 0.8};
                d->m_nAnchor = 1;
                d->m_dExtra2 = d->m_ptText.x - d->m_ptLineMid.x;
                d->m_dExtra1 = d->m_ptText.y - d->m_ptLineMid.y;
            }
            auto before = d->Clone();
            st.apply(*d, c, s);
            ExpectSameRecord(*d, static_cast<CKRVDiml&>(*before));
        }
    }
}

TEST_F(LinearTransforms, MirrorAboutALineNegatesTheSlant)
{
    const double a = std::acos(-1.0) / 6;
    auto d = std::make_unique<CKRVDiml>();
    d->m_nDimStyle = 6;
    d->m_dSpan = 10;
    d->m_dGap = 1;
    d->m_dOverrun = 2;
    d->m_dSlantAngle = a;
    tagDVT2D s[12] = {{0, 0}, {30, 0}, {0, 0}, {30, 0}, {}, {15, 12}};
    d->SetDefiningPoints(&doc, s, 1);
    auto before = d->Clone();
    const auto& b = static_cast<const CKRVDiml&>(*before);
    d->MirrorAboutLine({0, 0}, 1, 0); // about the x axis
    EXPECT_NEAR(d->m_dSlantAngle, -a, kEps);
    const tagDVT2D* p = &d->m_ptDef1;
    const tagDVT2D* q = &b.m_ptDef1;
    for (int i = 0; i < 11; ++i) {
        EXPECT_NEAR(p[i].x, q[i].x, kEps) << "P" << i;
        EXPECT_NEAR(p[i].y, -q[i].y, kEps) << "P" << i;
    }
}

TEST_F(LinearTransforms, MirrorOfAFreeTextSwapsItsSide)
{
    auto d = Build(doc, 0, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10);
    d->m_nTextPos = 2;
    d->m_nAnchor = 1;
    d->m_ptText = {40, 30};
    d->m_vLeaderDir = {0.6, 0.8};
    d->m_dExtra2 = 25;
    d->m_dExtra1 = 20;
    d->Mirror(2, nullptr, {0, 0});
    EXPECT_PT(d->m_ptText, -40, 30);
    EXPECT_PT(d->m_vLeaderDir, -0.6, 0.8);
    EXPECT_PT(d->m_vTextDir, 0.6, -0.8);
    EXPECT_EQ(d->m_nTextPos, 3);
    EXPECT_EQ(d->m_nAnchor, 7);
    EXPECT_DOUBLE_EQ(d->m_dExtra2, -25);
    EXPECT_DOUBLE_EQ(d->m_dExtra1, 20);
}

TEST_F(LinearTransforms, RotateAQuarterTurn)
{
    auto d = Build(doc, 0, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10);
    d->Rotate({0, 0}, 0, -1); // a quarter turn, counter-clockwise on the sheet
    EXPECT_PT(d->m_ptDef2, -5, 30);
    EXPECT_PT(d->m_ptLine1, -10, 0);
    EXPECT_PT(d->m_ptLine2, -10, 30);
    EXPECT_PT(d->m_ptExtEnd2, -12, 30);
    EXPECT_PT(d->m_ptLineMid, -10, 15);
}

TEST_F(LinearTransforms, ScaleReformatsTheValue)
{
    auto d = Build(doc, 0, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10);
    d->m_nDecimals = 1;
    d->m_strText = u"30.0";
    d->Scale({0, 0}, 2);
    EXPECT_PT(d->m_ptDef2, 60, 10);
    EXPECT_PT(d->m_ptLine2, 60, 20);
    const std::u16string scaled = d->m_strText;
    EXPECT_EQ(scaled.substr(0, 2), u"60");
    d->m_bDimFlags |= kDimTextFrozen;
    d->Scale({0, 0}, 0.5);
    EXPECT_EQ(d->m_strText, scaled);
}

// ---- Style lengths ----

class LinearStyle : public DimTest {
protected:
    static DimStyleMask Select(std::initializer_list<int> entries)
    {
        DimStyleMask m{};
        for (int e : entries)
            m[static_cast<size_t>(e)] = kMaskSelected;
        return m;
    }
};

TEST_F(LinearStyle, GetAndSetExchangeTheLengths)
{
    auto d = Build(doc, 6, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10);
    DimStyleRecord r;
    r.dExtGap = 1.5;
    r.dDimDist = 7;
    r.dOvershoot = 2.5;
    r.dTermSize = 4;
    r.dLeaderTermSize = 6;
    r.dSlantAngle = 0.25;
    r.dAuxLen = 3;
    r.dOuterLineLen = 8;
    d->SetStyle(r);
    EXPECT_EQ(d->m_dTermSize2, 4.0);
    EXPECT_EQ(d->m_dLineExt2, 8.0);
    DimStyleRecord back;
    d->GetStyle(back);
    EXPECT_EQ(back.dExtGap, 1.5);
    EXPECT_EQ(back.dDimDist, 7.0);
    EXPECT_EQ(back.dOvershoot, 2.5);
    EXPECT_EQ(back.dTermSize, 4.0);
    EXPECT_EQ(back.dLeaderTermSize, 6.0);
    EXPECT_EQ(back.dSlantAngle, 0.25);
    EXPECT_EQ(back.dAuxLen, 3.0);
    EXPECT_EQ(back.dOuterLineLen, 8.0);
    DimStyleMask all{};
    for (int i : {DimMask::kExtGap, DimMask::kDimDist, DimMask::kOvershoot, DimMask::kTermSize,
                  DimMask::kLeaderTermSize, DimMask::kSlantAngle, DimMask::kOuterLineLen})
        all[static_cast<size_t>(i)] = kMaskSelected;
    EXPECT_EQ(d->MatchStyle(back, all), 1);
    back.dExtGap = 1.25;
    EXPECT_EQ(d->MatchStyle(back, all), 0);
    back.dExtGap = 1.5;
    back.dSpare1 = 1; // a pending increment never matches
    all[DimMask::kSpare1] = kMaskSelected;
    EXPECT_EQ(d->MatchStyle(back, all), 0);
}

TEST_F(LinearStyle, SpanChangeMovesTheLineOnItsSide)
{
    struct Case {
        const char* name;
        int entry;
        double value;
        double lineY, extEndY;
    } cases[] = {
        {"longer span", DimMask::kDimDist, 15, 15, 17},
        {"negative span crosses over", DimMask::kDimDist, -10, -10, -12},
        {"increment", DimMask::kSpare1, 5, 15, 17},
        {"zero increment", DimMask::kSpare1, 0, 10, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Build(doc, 0, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10);
        DimStyleRecord r;
        d->GetStyle(r);
        if (c.entry == DimMask::kDimDist)
            r.dDimDist = c.value;
        else
            r.dSpare1 = c.value;
        d->ApplyStyleMasked(&doc, r, Select({c.entry}));
        EXPECT_EQ(d->m_pPrevSpan != nullptr, c.value != 0);
        d->SetDefiningPoints(&doc, nullptr, 1);
        EXPECT_EQ(d->m_pPrevSpan, nullptr);
        EXPECT_NEAR(d->m_ptLine1.y, c.lineY, kEps);
        EXPECT_NEAR(d->m_ptLine2.y, c.lineY, kEps);
        EXPECT_NEAR(d->m_ptExtEnd1.y, c.extEndY, kEps);
    }
}

// An input dimension's placement point crosses the feet with the sign.
TEST_F(LinearStyle, SpanSignChangeMovesThePlacementPoint)
{
    auto d = Build(doc, 2, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10);
    d->m_ptOrigin = {15, 12};
    DimStyleRecord r;
    d->GetStyle(r);
    r.dDimDist = -10;
    d->ApplyStyleMasked(&doc, r, Select({DimMask::kDimDist}));
    EXPECT_PT(d->m_ptOrigin, 15, -1);
    d->SetDefiningPoints(&doc, nullptr, 1);
    EXPECT_PT(d->m_ptLine1, 0, -10);
    EXPECT_PT(d->m_ptExtEnd2, 30, -12);
}

// Two span changes before a rebuild: the second replaces the saved span
// of the first, which must not be lost (LeakSanitizer checks the rest).
TEST_F(LinearStyle, RepeatedSpanChangesHoldOneSavedSpan)
{
    auto d = Build(doc, 0, {0, 0}, {30, 5}, {0, 0}, {30, 0}, {15, 12}, 10);
    DimStyleRecord r;
    d->GetStyle(r);
    r.dDimDist = 12;
    r.dSpare1 = 3;
    d->ApplyStyleMasked(&doc, r, Select({DimMask::kDimDist, DimMask::kSpare1}));
    ASSERT_NE(d->m_pPrevSpan, nullptr);
    EXPECT_EQ(*d->m_pPrevSpan, 12.0);
    EXPECT_EQ(d->m_dSpan, 15.0);
    r.dDimDist = 20;
    d->ApplyStyleMasked(&doc, r, Select({DimMask::kDimDist}));
    ASSERT_NE(d->m_pPrevSpan, nullptr);
    EXPECT_EQ(*d->m_pPrevSpan, 15.0);
    auto copy = d->Clone(); // the copy owns a block of its own
    EXPECT_EQ(*static_cast<CKRVDiml&>(*copy).m_pPrevSpan, 15.0);
}

TEST_F(LinearStyle, MaskedLengthsOnly)
{
    auto d = Build(doc, 6, {0, 0}, {30, 0}, {0, 0}, {30, 0}, {15, 12}, 10);
    DimStyleRecord r;
    d->GetStyle(r);
    r.dExtGap = 3;
    r.dOvershoot = 4;
    r.dTermSize = 5;
    r.dSlantAngle = std::acos(-1.0) / 6;
    r.nChainState = 2;
    // Chain state is entry 28, which the mask table marks not applicable
    // to linear styles; entry 44 is the class name and must not carry it.
    d->ApplyStyleMasked(&doc, r,
                        Select({DimMask::kOvershoot, DimMask::kTermSize, DimMask::kSlantAngle,
                                DimMask::kChainState, DimMask::kClassName}));
    EXPECT_EQ(d->m_dGap, 1.0); // not selected
    EXPECT_EQ(d->m_dOverrun, 4.0);
    EXPECT_EQ(d->m_dTermSize1, 5.0);
    EXPECT_EQ(d->m_dTermSize2, 5.0);
    EXPECT_EQ(d->m_nChainState, 0);
    // The new slant is put on the points at once (the old overrun of 2).
    const double h = std::sqrt(3.0) / 2;
    EXPECT_PT(d->m_ptLine1, -5, 10 * h);
    EXPECT_PT(d->m_ptLine2, 25, 10 * h);
    EXPECT_PT(d->m_ptExtEnd1, -6, 12 * h);
}

// ---- Chains ----

class LinearChains : public DimTest {
protected:
    void Add(Pt origin, int key, int state, double x)
    {
        auto d = Build(doc, 3, {0, 0}, {x, 0}, {0, 0}, {x, 0}, {x, 12}, 10);
        d->m_ptOrigin = {origin.x, origin.y};
        d->m_nChainKey = static_cast<uint8_t>(key);
        d->m_nChainState = static_cast<uint8_t>(state);
        ASSERT_GE(doc.AppendEntity(std::move(d), 0), 0);
    }
};

TEST_F(LinearChains, FindLastLinearDim)
{
    const tagDVT2D o{0, 0};
    EXPECT_EQ(FindLastLinearDim(doc, o, 1, nullptr), -1);
    Add({0, 0}, 1, 2, 10); // 0: chain start
    Add({0, 0}, 1, 1, 20); // 1
    Add({0, 0}, 1, 1, 30); // 2
    Add({5, 0}, 1, 1, 40); // 3: another origin
    Add({0, 0}, 2, 1, 50); // 4: another key
    EXPECT_EQ(FindLastLinearDim(doc, o, 1, nullptr), 2);
    const tagDVT2D pick{21, 5};
    EXPECT_EQ(FindLastLinearDim(doc, o, 1, &pick), 1);
    const tagDVT2D nearStart{10.5, 5};
    EXPECT_EQ(FindLastLinearDim(doc, o, 1, &nearStart), 0);
    // A start met before any candidate answers even for another origin.
    EXPECT_EQ(FindLastLinearDim(doc, {99, 99}, 1, nullptr), 0);

    ASSERT_GE(doc.AppendEntity(MakeAngular(30, 1), 0), 0);
    EXPECT_EQ(FindLastLinearDim(doc, o, 1, nullptr), -1);
}

TEST(LinearHelpers, RotateParamMarkTurnsTheFeet)
{
    tagDVT2D a[12] = {{0, 0}, {10, 0}, {1, 0}, {10, -2}};
    tagDVT2D b[12] = {{0, 0}, {0, 10}, {1, 1}, {2, 3}};
    a[11] = {4, 4};
    b[11] = {1, 1};
    RotateParamMark(3, a, b);
    EXPECT_PT(a[2], 0, 1);
    EXPECT_PT(a[3], 12, 0);
    EXPECT_PT(b[2], 1, 1);
    EXPECT_PT(b[3], 12, 3);
    EXPECT_PT(b[11], 1, 4);
}

} // namespace
