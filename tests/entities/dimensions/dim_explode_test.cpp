// Exploding dimensions: the plain entities against hand-computed strokes,
// one undo record of the command's type holding them as its result, the
// step undone at once, and the pieces one by one (arcs each way round,
// radius 0, filled dots against the circle they stand for).
#include "tests/entities/dimensions/dim_fixture.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_explode.h"
#include "entities/draw/font_table.h"
#include "entities/fill.h"
#include "entities/line.h"
#include "entities/text.h"
#include "entities/trace/sub_term.h"
#include "platform/math_constants.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/undo_document.h"

namespace {

// Each test gets an empty group that the active document records undo steps for, and an empty
// global font table. Font index 0 can therefore be expected for the first dimension text that is
// turned into an entity.
class DimExplode : public DimTest {
protected:
    void SetUp() override
    {
        DimTest::SetUp();
        GlobalFontTable.entries.clear();
        document.root = &root;
        SetActiveFakeDocument(&document);
    }
    void TearDown() override
    {
        // The active document points at a member of this fixture, so it is taken away before the
        // fixture and its members are destroyed.
        SetActiveFakeDocument(nullptr);
        GlobalFontTable.entries.clear();
        DimTest::TearDown();
    }

    // A horizontal dimension of P0 (0, 0) and P1 (30, 5): dimension line
    // (0, 10)–(30, 10), extension lines (0, 1)–(0, 12) and (30, 6)–(30, 12),
    // open arrows of size 3 pointing outward at both ends.
    CKRVDiml* AddLinear()
    {
        // How the strokes come about: the line lies at the span, y = 10. The extension lines start
        // one gap of 1 above their points, at 0 + 1 = 1 and 5 + 1 = 6, and both run the overrun of
        // 2 past the line, to y = 12.
        auto d = std::make_unique<CKRVDiml>();
        d->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
        d->m_dSpan = 10;
        d->m_dGap = 1;
        d->m_dOverrun = 2;
        d->m_nTerm1 = d->m_nTerm2 = 1;
        d->m_dTermSize1 = d->m_dTermSize2 = 3;
        d->m_nLineWidth = 5;
        d->m_dHeight = 3;
        d->layer = 4;
        d->pen = 7;
        tagDVT2D s[12] = {};
        s[0] = {0, 0};
        s[1] = {30, 5};
        s[2] = {0, 0};
        s[3] = {30, 0};
        s[5] = s[11] = {15, 12};
        d->SetDefiningPoints(&root, s, 1);
        // After these two calls, in this order, the text box that the tests read straight from the
        // dimension is filled in.
        d->GetExtent(nullptr, &root);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The group owns the dimension from here on, so the pointer handed back
        // holds good just until the dimension is exploded.
        EXPECT_GT(root.AppendEntity(std::move(d), 1), 0);
        return static_cast<CKRVDiml*>(root.At(root.Count() - 1));
    }

    CKRsVtGrp root;
    UndoDocument document;
};

using Segment = std::tuple<double, double, double, double>;

// Segments with their ends in a fixed order, rounded to 1e-9.
Segment Normal(tagDVT2D a, tagDVT2D b)
{
    // A multiset of tuples compares by exact equality, so strokes drawn from either end, or off by
    // rounding noise, have to become the same tuple. The end with the smaller x comes first, then
    // the smaller y: (30, 10)–(0, 10) gives (0, 10, 30, 10).
    auto r = [](double v) { return std::round(v * 1e9) / 1e9; };
    if (std::tie(b.x, b.y) < std::tie(a.x, a.y))
        std::swap(a, b);
    return {r(a.x), r(a.y), r(b.x), r(b.y)};
}

} // namespace

TEST_F(DimExplode, LinearDimensionBecomesLinesAndOneTextUndoneInOneStep)
{
    auto* keep = AppendTo(root, std::make_unique<CKRVLine>());
    keep->end = {50, 50};
    CKRVDiml* dim = AddLinear();
    dim->OrStatus(kStatusSelected);
    // Exploding removes the dimension from the group, so whatever the new text is compared with is
    // copied out beforehand.
    const tagDVT2D box0 = dim->m_ptTextBox[0], box1 = dim->m_ptTextBox[1];
    const tagDVT2D dir = dim->m_vTextDir;
    std::u16string shown;
    dim->BuildDisplayText(&root, &shown);
    // The state after the undo is compared by entity id and by the saved draw order, so the test
    // does not depend on the dimension coming back as the same object.
    const std::vector<EntityId> ids = {root.At(0)->id, root.At(1)->id};
    const auto drawOrder = root.drawOrder[2];

    // The dimension is entity 1, behind the kept line. It gives 8 entities: the dimension line,
    // two extension lines, two open arrows of two strokes each, and the text.
    ASSERT_EQ(ExplodeSelectedDimensions(root, {1}), 8);

    EXPECT_EQ(document.undo.type, 64);
    EXPECT_EQ(document.undo.records, 1);
    EXPECT_EQ(document.undo.result, 1);
    // The line kept, then the eight new entities; they were selected when
    // the record closed and are not any more.
    ASSERT_EQ(root.Count(), 9);
    EXPECT_EQ(root.At(0), keep);
    EXPECT_EQ(document.resultSelected, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    std::multiset<Segment> lines;
    for (int32_t i = 1; i < 9; ++i) {
        const CKRsVt* e = root.At(i);
        EXPECT_FALSE(e->IsSelected()) << i;
        EXPECT_EQ(e->layer, 4);
        EXPECT_EQ(e->pen, 7);
        if (i < 8) {
            ASSERT_EQ(e->GetType(), kTypeLine) << i;
            const auto& l = static_cast<const CKRVLine&>(*e);
            EXPECT_EQ(l.lineType, 0);
            EXPECT_EQ(l.widthClass, 5);
            EXPECT_EQ(l.width, 0.0);
            lines.insert(Normal(l.start, l.end));
        }
    }
    // An open arrow has two strokes of its size, 3, set 10 degrees (pi / 18) to either side of the
    // dimension line. That makes c about 2.954 and s about 0.521, so one stroke at the left end
    // runs from (0, 10) to about (2.954, 10.521).
    const double c = 3 * std::cos(kPi / 18), s = 3 * std::sin(kPi / 18);
    const std::multiset<Segment> want = {
        Normal({0, 10}, {30, 10}),          Normal({0, 1}, {0, 12}),
        Normal({30, 6}, {30, 12}),          Normal({0, 10}, {c, 10 + s}),
        Normal({0, 10}, {c, 10 - s}),       Normal({30, 10}, {30 - c, 10 + s}),
        Normal({30, 10}, {30 - c, 10 - s}),
    };
    EXPECT_EQ(lines, want);

    ASSERT_EQ(root.At(8)->GetType(), kTypeText);
    const auto& text = static_cast<const CKRVText&>(*root.At(8));
    EXPECT_EQ(text.text, shown);
    EXPECT_EQ(text.insert, box0);
    // The text is as wide as the distance between the first two corners of the dimension's text
    // box. Its direction is the dimension's with the sign of y turned round.
    EXPECT_DOUBLE_EQ(text.textWidth, std::hypot(box1.x - box0.x, box1.y - box0.y));
    EXPECT_EQ(text.height, 3.0);
    EXPECT_EQ(text.dir, (tagDVT2D{dir.x, -dir.y}));
    ASSERT_EQ(GlobalFontTable.Count(), 1);
    EXPECT_EQ(text.fontIndex, 0);
    EXPECT_EQ(root.drawOrder[2].size(), 8u); // the kept line and seven new ones
    EXPECT_EQ(root.drawOrder[3].size(), 1u); // the text, not the dimension

    // One step back gives the drawing as it was.
    ASSERT_TRUE(document.Undo());
    ASSERT_EQ(root.Count(), 2);
    EXPECT_EQ(root.At(0)->id, ids[0]);
    EXPECT_EQ(root.At(1)->id, ids[1]);
    EXPECT_EQ(root.At(1)->GetType(), kTypeDimLinear);
    EXPECT_EQ(root.drawOrder[2], drawOrder);
    EXPECT_EQ(root.drawOrder[3], (std::vector<EntityId>{ids[1]}));
}

// Other entities selected with the dimensions are not lost.
TEST_F(DimExplode, SelectedEntitiesThatAreNotDimensionsStay)
{
    auto* line = AppendTo(root, std::make_unique<CKRVLine>());
    line->end = {50, 50};
    line->OrStatus(kStatusSelected);
    AddLinear()->OrStatus(kStatusSelected);
    // Both indexes are handed over, yet the result of 8 counts the pieces of the dimension alone.
    // The line stays the same object at index 0 and just loses its selection.
    ASSERT_EQ(ExplodeSelectedDimensions(root, {0, 1}), 8);
    ASSERT_EQ(root.Count(), 9);
    EXPECT_EQ(root.At(0), line);
    EXPECT_FALSE(line->IsSelected());
    for (int32_t i = 0; i < root.Count(); ++i)
        EXPECT_FALSE(root.At(i)->IsDimension()) << i;
}

TEST_F(DimExplode, RefusedOrWithoutDocumentNothingChanges)
{
    CKRVDiml* dim = AddLinear();
    dim->OrStatus(kStatusSelected);
    document.undo.refuse = true;
    EXPECT_EQ(ExplodeSelectedDimensions(root, {0}), 0);
    // The document goes before the refusal is lifted, so the second call has one reason to fail:
    // there is nowhere to record the step. In both cases the dimension must still be the same
    // object in the group.
    SetActiveFakeDocument(nullptr);
    document.undo.refuse = false;
    EXPECT_EQ(ExplodeSelectedDimensions(root, {0}), 0);
    ASSERT_EQ(root.Count(), 1);
    EXPECT_EQ(root.At(0), dim);
    EXPECT_EQ(document.undo.records, 0);
}

// Two documents open, the other one active: the step is recorded in the
// document the group belongs to.
TEST_F(DimExplode, TheGroupsOwnDocumentRecordsTheStep)
{
    // With a document of its own set, the group must not fall back on the active one. The other
    // tests leave this unset and rely on the active document.
    root.SetDocument(&document);
    CKRsVtGrp otherRoot;
    UndoDocument other;
    other.root = &otherRoot;
    SetActiveFakeDocument(&other);
    CKRVDiml* dim = AddLinear();
    dim->OrStatus(kStatusSelected);

    EXPECT_EQ(ExplodeSelectedDimensions(root, {0}), 8);
    EXPECT_EQ(document.undo.records, 1);
    EXPECT_EQ(document.undo.type, 64);
    EXPECT_EQ(other.undo.records, 0);
    EXPECT_FALSE(root.At(0)->IsDimension());
}

TEST_F(DimExplode, PiecesOneByOne)
{
    CKRVDiml* dim = AddLinear();
    CMxSubEntList list;
    ASSERT_EQ(list.AddArc(0, {0, 0}, {5, 0}, {0, 5}, 5), 1); // the other way round
    ASSERT_EQ(list.AddArcEx(1, {0, 0}, {5, 0}, {0, 5}, 5, 0), 1);
    // A radius of 0, like the terminator of kind 5 below, is a piece with nothing to draw.
    // Exploding it still succeeds with 1 but adds no entity.
    ASSERT_EQ(list.AddArcEx(2, {0, 0}, {0, 0}, {0, 0}, 0, 0), 1);
    ASSERT_EQ(list.AddTerm(3, 2, {10, 0}, {0, 0}, 2), 1);
    ASSERT_EQ(list.AddTerm(4, 3, {10, 0}, {0, 0}, 6), 1);
    ASSERT_EQ(list.AddTerm(5, 5, {10, 0}, {0, 0}, 6), 1);
    const tagDVT2D poly[3] = {{0, 0}, {1, 1}, {2, 0}};
    ASSERT_EQ(list.AddPoly(6, poly), 1);
    const auto& tick = static_cast<const CKMxSubTerm&>(*list.At(3));

    struct Case {
        int piece;
        std::vector<int32_t> types;
    } cases[] = {
        {0, {kTypeArc}},
        {1, {kTypeArc}},
        {2, {}},
        {3, {kTypeLine}},
        {4, {kTypeCircle}},
        {5, {}},
        {6, {kTypeLine, kTypeLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.piece);
        const int32_t before = root.Count();
        std::vector<int32_t> added;
        // The indexes reported must be exactly those of the entities appended by this call, which
        // is why the count is taken before it.
        EXPECT_EQ(ExplodeSubElement(*dim, root, *list.At(c.piece), added), 1);
        std::vector<int32_t> types, indexes;
        for (int32_t i = before; i < root.Count(); ++i) {
            types.push_back(root.At(i)->GetType());
            indexes.push_back(i);
        }
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(added, indexes);
    }
    // Takes an index into the group, not a piece number. The dimension is entity 0, the arcs are 1
    // and 2, the radius 0 piece adds none, the tick is 3, the circle 4 and the two polygon sides 5
    // and 6.
    auto arc = [&](int i) { return static_cast<const CKRVArc&>(*root.At(i)); };
    EXPECT_EQ(arc(1).start, (tagDVT2D{0, 5})); // swapped, and drawn the usual way
    EXPECT_EQ(arc(1).end, (tagDVT2D{5, 0}));
    EXPECT_EQ(arc(1).direction, 0);
    EXPECT_EQ(arc(1).radius, 5.0);
    EXPECT_EQ(arc(1).widthClass, 5);
    EXPECT_EQ(arc(2).start, (tagDVT2D{5, 0}));
    EXPECT_EQ(arc(2).end, (tagDVT2D{0, 5}));
    const auto& line = static_cast<const CKRVLine&>(*root.At(3));
    EXPECT_EQ(line.start, tick.points[0]);
    EXPECT_EQ(line.end, tick.points[1]);
    const auto& circle = static_cast<const CKRVCircle&>(*root.At(4));
    EXPECT_EQ(circle.centre, (tagDVT2D{10, 0}));
    // A dot's radius is a sixth of its terminator size, 6 / 6 = 1.
    EXPECT_EQ(circle.radius, 1.0);
    EXPECT_EQ(static_cast<const CKRVLine&>(*root.At(6)).end, (tagDVT2D{2, 0}));
}

TEST_F(DimExplode, FilledDotBecomesAFillCloseToItsCircle)
{
    CKRVDiml* dim = AddLinear();
    // The radii are 0.5, 0.02, 0.0006 and 20. At 20 the 0.001 tolerance allows about 0.02 radians
    // a chord, so some 315 chords are needed. At 0.0006 the tolerance exceeds the radius, and the
    // limit of 45 degrees a chord decides.
    for (double size : {3.0, 0.12, 0.0036, 120.0}) {
        const double r = size / 6;
        SCOPED_TRACE(r);
        CMxSubEntList list;
        ASSERT_EQ(list.AddTerm(0, 4, {7, 8}, {0, 8}, size), 1);
        std::vector<int32_t> added;
        ASSERT_EQ(ExplodeSubElement(*dim, root, *list.At(0), added), 1);
        ASSERT_EQ(added.size(), 1u);
        ASSERT_EQ(root.At(added[0])->GetType(), kTypeFill);
        const auto& fill = static_cast<const CKRVFill&>(*root.At(added[0]));
        EXPECT_EQ(fill.lineType, 0);
        EXPECT_EQ(fill.widthClass, 5);
        ASSERT_EQ(fill.BoundaryCount(), 1);
        const std::vector<tagDVT2D>& v = fill.boundaries[0]->vertices;
        // Eight chords of 45 degrees are the coarsest outline allowed, and the first vertex is
        // repeated at the end to close it, which makes nine.
        ASSERT_GE(v.size(), 9u);
        EXPECT_EQ(v.front(), (tagDVT2D{7 + r, 8}));
        EXPECT_EQ(v.back(), v.front());
        double turned = 0;
        for (size_t i = 1; i < v.size(); ++i) {
            EXPECT_NEAR(std::hypot(v[i].x - 7, v[i].y - 8), r, 1e-9);
            // The chord's middle lies within 0.001 of the circle.
            const double chord = std::hypot(v[i].x - v[i - 1].x, v[i].y - v[i - 1].y);
            // Rounding may push the ratio just above 1, where asin would give NaN, so it is
            // capped.
            const double angle = 2 * std::asin(std::min(1.0, chord / (2 * r)));
            EXPECT_LE(r - std::sqrt(r * r - chord * chord / 4), 0.001 + 1e-12);
            EXPECT_LE(angle, kPi / 4 + 1e-9);
            turned += angle;
        }
        // The angles are added without sign, so an outline that ran back over itself or went round
        // twice would come to more than one full turn.
        EXPECT_NEAR(turned, 2 * kPi, 1e-6);
    }
}

TEST_F(DimExplode, LeaderTextRunsAlongTheLaidOutDirection)
{
    CKRVDiml* dim = AddLinear();
    // These directions are deliberately out of date. The clone refreshes its own to give the
    // expected value, while the call under test must use the refreshed direction and leave both
    // fields of the dimension as they were.
    dim->m_vTextDir = {0, 1};
    dim->m_vTextRot = {0, -1};
    auto model = CloneAs(*dim);
    int32_t count = 0;
    model->RefreshTextDirection(model->GetTextStyle(count, nullptr, nullptr));
    CKRVText text;
    dim->MakeLeaderTextEntity(&root, text);
    EXPECT_EQ(text.dir, model->m_vTextRot);
    EXPECT_NE(text.dir, (tagDVT2D{0, -1}));
    EXPECT_EQ(dim->m_vTextDir, (tagDVT2D{0, 1}));
    EXPECT_EQ(dim->m_vTextRot, (tagDVT2D{0, -1}));
}
