// Property-page operations over the selected dimensions: direction codes
// and side pairs, merging, text and style application, re-placing.

#include <gtest/gtest.h>

#include <memory>

#include "../../support/layered_document.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_selection.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "geometry/pick_tolerance.h"

namespace {

// A horizontal linear dimension measuring p0 → p1 along x, its line
// through y = lineY, laid out as the input lays one out.
std::unique_ptr<CKRVDiml> Linear(CKRsVtGrp& group, tagDVT2D p0, tagDVT2D p1, double lineY)
{
    auto d = std::make_unique<CKRVDiml>();
    d->m_nDimStyle = 0;
    d->m_nDecimals = 1;
    d->m_bDimFlags = kDimExtLine1 | kDimExtLine2 | kDimTermDir;
    d->m_dGap = 1;
    d->m_dOverrun = 2;
    tagDVT2D s[12] = {};
    s[0] = p0;
    s[1] = p1;
    s[2] = {0, 0};
    s[3] = {1, 0};
    s[5] = s[11] = {(p0.x + p1.x) / 2, lineY};
    d->SetDefiningPoints(&group, s, 1);
    return d;
}

class DimSelection : public ActiveLayeredDocument {
protected:
    void SetUp() override
    {
        ActiveLayeredDocument::SetUp();
        ResetOptionValues();
    }
    void TearDown() override
    {
        ResetOptionValues();
        ActiveLayeredDocument::TearDown();
    }
    CKRVDiml& Dim(int32_t i) { return static_cast<CKRVDiml&>(*doc.root.At(i)); }
    void Select(std::initializer_list<int32_t> indices)
    {
        for (int32_t i : indices) {
            doc.root.At(i)->OrStatus(kStatusSelected);
            doc.selection.UpdateEntity(*doc.root.At(i), static_cast<uint32_t>(i), 0);
        }
    }
};

TEST_F(DimSelection, DirectionCodesOfEachKind)
{
    struct Case {
        const char* what;
        std::unique_ptr<CKRsVt> entity;
        int code;
    };
    auto linear = [](tagDVT2D a, tagDVT2D b) {
        auto d = std::make_unique<CKRVDiml>();
        d->m_ptLine1 = a;
        d->m_ptLine2 = b;
        return d;
    };
    auto radius = [](tagDVT2D c, tagDVT2D a) {
        auto d = std::make_unique<CKRVDimr>();
        d->m_ptCentre = c;
        d->m_ptOnCircle = a;
        return d;
    };
    auto diameter = [](tagDVT2D c, tagDVT2D a) {
        auto d = std::make_unique<CKRVDimd>();
        d->m_ptCentre = c;
        d->m_ptOnCircle = a;
        return d;
    };
    auto angular = [](tagDVT2D start, tagDVT2D end) {
        auto d = std::make_unique<CKRVDima>();
        d->m_ptArcStart = start;
        d->m_ptArcEnd = end;
        return d;
    };
    Case cases[] = {
        {"linear left to right", linear({0, 0}, {10, 0}), 0},
        {"linear right to left", linear({10, 0}, {0, 0}), 1},
        {"linear upwards", linear({0, 0}, {1, 10}), 2},
        {"linear downwards", linear({0, 10}, {1, 0}), 3},
        {"linear diagonal counts as x", linear({0, 0}, {5, 5}), 0},
        // Radius: from the circle point to the centre.
        {"radius, point right of centre", radius({0, 0}, {5, 0}), 1},
        {"radius, point below centre", radius({0, 0}, {0, -5}), 2},
        // Diameter: from the circle point to the opposite point.
        {"diameter, point left of centre", diameter({0, 0}, {-5, 0}), 0},
        {"diameter, point above centre", diameter({0, 0}, {0, 5}), 3},
        // Angular: from the arc's second end to its first.
        {"angular", angular({10, 0}, {0, 10}), 0},
        {"not a dimension", std::make_unique<CKRVLine>(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DimDirectionCode(*c.entity), c.code) << c.what;
}

// Two dimensions drawn in opposite directions whose terminators sit the
// same way on the sheet gather to one style with nothing differing.
TEST_F(DimSelection, OppositeDimensionsGatherByTheirSidesOnTheSheet)
{
    Add(Linear(doc.root, {0, 0}, {20, 0}, 10));
    Add(Linear(doc.root, {20, 30}, {0, 30}, 40));
    Dim(0).m_nTerm1 = 1;
    Dim(0).m_nTerm2 = 2;
    Dim(1).m_nTerm1 = 2; // its first side is on the right
    Dim(1).m_nTerm2 = 1;
    ASSERT_EQ(DimDirectionCode(Dim(0)), 0);
    ASSERT_EQ(DimDirectionCode(Dim(1)), 1);
    Select({0, 1});

    DimStyleRecord style;
    DimStyleMask mask{};
    int32_t direction = -1, differs = -1;
    ASSERT_EQ(CollectSelectedDimAttrs(style, &mask, &direction, &differs), 2);
    EXPECT_EQ(style.nTerm1, 1);
    EXPECT_EQ(style.nTerm2, 2);
    EXPECT_FALSE(mask[DimMask::kTerm1] & kMaskDiffers);
    EXPECT_FALSE(mask[DimMask::kTerm2] & kMaskDiffers);
    EXPECT_EQ(direction, 0 * 16 + 1);
    EXPECT_EQ(differs, 0);

    // Applied back, each keeps its own side on the sheet.
    style.nTerm1 = 3;
    DimStyleMask apply{};
    apply[DimMask::kTerm1] = kMaskSelected;
    ApplyDimStyle(doc.root, {0, 1}, style, apply);
    EXPECT_EQ(Dim(0).m_nTerm1, 3);
    EXPECT_EQ(Dim(1).m_nTerm2, 3);
    EXPECT_EQ(Dim(1).m_nTerm1, 2);
}

TEST_F(DimSelection, OneDimensionGivesItsOwnCodeTwice)
{
    Add(Linear(doc.root, {0, 0}, {20, 0}, 10));
    Dim(0).m_ptLine1 = {0, 10};
    Dim(0).m_ptLine2 = {1, 0}; // runs downwards: code 3
    Select({0});
    DimStyleRecord style;
    int32_t direction = -1;
    ASSERT_EQ(CollectSelectedDimAttrs(style, nullptr, &direction, nullptr), 1);
    EXPECT_EQ(direction, 3 * 16 + 3);
}

// Other entities in the selection are passed over, not taken for
// dimensions.
TEST_F(DimSelection, EntitiesThatAreNotDimensionsArePassedOver)
{
    auto line = std::make_unique<CKRVLine>();
    line->start = {0, 0};
    line->end = {50, 50};
    Add(std::move(line));
    Add(Linear(doc.root, {0, 0}, {20, 0}, 10));
    Dim(1).m_nDecimals = 3;
    Dim(1).m_strText = u"20.000";
    Select({0, 1});

    DimStyleRecord style;
    DimStyleMask mask{};
    int32_t differs = -1;
    EXPECT_EQ(CollectSelectedDimAttrs(style, &mask, nullptr, &differs), 2);
    EXPECT_EQ(style.nDecimals, 3);
    EXPECT_EQ(differs, 0);

    CMxFont attrs;
    DimFontMask fontMask{};
    EXPECT_EQ(CollectSelectedDimTextAttrs(attrs, fontMask), 2);
    EXPECT_EQ(SetTextOfSelectedDims(doc.root, u"A", nullptr), 1);
    EXPECT_EQ(Dim(1).m_strText, u"A");

    // A selection of other entities alone has no dimension style.
    doc.selection.Empty();
    Select({0});
    EXPECT_EQ(CollectSelectedDimAttrs(style, &mask, nullptr, nullptr), 0);
}

TEST_F(DimSelection, StyleTwentyFourKeepsItsText)
{
    Add(Linear(doc.root, {0, 0}, {20, 0}, 10));
    Add(Linear(doc.root, {0, 20}, {20, 20}, 30));
    Dim(0).m_nDimStyle = 24;
    Dim(0).m_bDimFlags |= kDimTextFrozen;
    Dim(0).m_strText = u"NOTE";
    Select({0, 1});
    ASSERT_EQ(SetTextOfSelectedDims(doc.root, u"X", nullptr), 1);
    EXPECT_EQ(Dim(0).m_strText, u"NOTE");
    EXPECT_EQ(Dim(1).m_strText, u"X");
}

TEST_F(DimSelection, NewValueFormatKeepsPrefixAndSuffix)
{
    Add(Linear(doc.root, {0, 0}, {12.5, 0}, 10));
    Dim(0).m_strText = u"L=12.5mm";
    DimStyleRecord style;
    Dim(0).GetStyle(style);
    style.nDecimals = 2;
    DimStyleMask mask{};
    mask[DimMask::kDecimals] = kMaskSelected;
    ApplyDimStyle(doc.root, {0}, style, mask);
    EXPECT_EQ(Dim(0).m_nDecimals, 2);
    EXPECT_EQ(Dim(0).m_strText, u"L=12.50mm");
}

TEST_F(DimSelection, TextAttributesFollowTheHeightWithoutOwnWidth)
{
    Add(Linear(doc.root, {0, 0}, {20, 0}, 10));
    Select({0});
    CMxFont wanted;
    wanted.m_dHeight = 7;
    wanted.m_dWidth = 3;
    DimFontMask mask{};
    mask[1] = kMaskSelected; // the height
    std::vector<int32_t> changes;
    ASSERT_EQ(CollectTextAttrChanges(nullptr, changes, wanted, mask), 1);
    Options().CharWidthOption = 0;
    ApplyDimTextAttrs(changes, wanted, mask);
    EXPECT_DOUBLE_EQ(Dim(0).m_dHeight, 7);
    EXPECT_DOUBLE_EQ(Dim(0).m_dWidth, 7);
    EXPECT_EQ(CollectTextAttrChanges(nullptr, changes, wanted, mask), 0);
}

// The property page changes only what differs, and a second press with
// the same values has nothing left to change.
TEST_F(DimSelection, PropertyPageAppliesOnlyWhatDiffers)
{
    Add(Linear(doc.root, {0, 0}, {20, 0}, 10));
    Add(Linear(doc.root, {0, 40}, {20, 40}, 50));
    Dim(1).m_nTerm2 = 4;
    Select({0, 1});
    DimStyleRecord style;
    Dim(0).GetStyle(style);
    DimStyleMask styleMask{};
    styleMask[DimMask::kTerm2] = kMaskSelected;
    CMxFont attrs = Dim(0);
    attrs.m_dHeight = 6;
    DimFontMask attrMask{};
    attrMask[1] = kMaskSelected;

    DBox box = DBox::Zero();
    ASSERT_EQ(ApplyDimStyleToSelected(doc.root, attrs, attrMask, style, styleMask, box), 1);
    EXPECT_EQ(Dim(1).m_nTerm2, Dim(0).m_nTerm2);
    EXPECT_DOUBLE_EQ(Dim(0).m_dHeight, 6);
    EXPECT_DOUBLE_EQ(Dim(1).m_dHeight, 6);
    EXPECT_LE(box.minY, 0);
    EXPECT_GE(box.maxY, 40);
    EXPECT_EQ(ApplyDimStyleToSelected(doc.root, attrs, attrMask, style, styleMask, box), 0);
}

TEST_F(DimSelection, ArcsAndCirclesARadiusMeasures)
{
    auto arc = std::make_unique<CKRVArc>();
    arc->centre = {0, 0};
    arc->radius = 5;
    arc->start = {5 * std::cos(0.5), 5 * std::sin(0.5)}; // y down: through (5, 0)
    arc->end = {5 * std::cos(-0.5), 5 * std::sin(-0.5)};
    Add(std::move(arc));
    auto circle = [](double r) {
        auto c = std::make_unique<CKRVCircle>();
        c->radius = r;
        return c;
    };
    Add(circle(5));
    Add(circle(6)); // hit at the point, but of another radius
    auto line = std::make_unique<CKRVLine>();
    line->start = {5, -5};
    line->end = {5, 5};
    Add(std::move(line));

    CKRVDimr radius;
    radius.m_ptOnCircle = radius.m_ptAnchor = {5, 0};
    std::vector<int32_t> found;
    EXPECT_EQ(CollectDimensionedArcs(radius, nullptr, kDefaultPickTolerance, &found), 2);
    EXPECT_EQ(found, (std::vector<int32_t>{0, 1}));
    // Asked at a point beyond the arc's end, only the circle is there.
    const tagDVT2D above{0, 5};
    EXPECT_EQ(CollectDimensionedArcs(radius, &above, kDefaultPickTolerance, nullptr), 1);

    CKRVDiml linear;
    EXPECT_EQ(CollectDimensionedArcs(linear, nullptr, kDefaultPickTolerance, &found), 0);
}

// One dimension that cannot move does not hide the ones that did.
TEST_F(DimSelection, MovingSucceedsWhenAnyDimensionMoved)
{
    Add(Linear(doc.root, {0, 0}, {20, 0}, 10));
    Add(Linear(doc.root, {0, 40}, {20, 40}, 50));
    Dim(1).m_ptLine2 = Dim(1).m_ptLine1; // a dimension line of no length
    Select({0, 1});
    const tagDVT2D before = Dim(0).m_ptLine1;
    DBox box = DBox::Zero();
    ASSERT_EQ(MoveSelectedDims(doc.root, box, {10, 20}), 1);
    EXPECT_EQ(doc.undo.type, 41);
    EXPECT_EQ(doc.undo.records, 1);
    EXPECT_NE(Dim(0).m_ptLine1.y, before.y);
    EXPECT_LE(box.minY, 0);
    EXPECT_GE(box.maxY, 20);

    // A refused record moves nothing.
    doc.undo.refuse = true;
    const tagDVT2D placed = Dim(0).m_ptLine1;
    EXPECT_EQ(MoveSelectedDims(doc.root, box, {10, 30}), 0);
    EXPECT_EQ(Dim(0).m_ptLine1, placed);
}

// Two documents open, the other one active: the selection and the record
// are those of the document the group belongs to.
TEST_F(DimSelection, MovingInADocumentThatIsNotActive)
{
    doc.root.SetDocument(&doc);
    Add(Linear(doc.root, {0, 0}, {20, 0}, 10));
    Select({0});
    LayeredDocument active; // nothing selected there
    ActiveLayered() = &active;
    const tagDVT2D before = Dim(0).m_ptLine1;
    DBox box = DBox::Zero();
    EXPECT_EQ(MoveSelectedDims(doc.root, box, {10, 20}), 1);
    ActiveLayered() = &doc;
    EXPECT_EQ(doc.undo.records, 1);
    EXPECT_EQ(active.undo.records, 0);
    EXPECT_NE(Dim(0).m_ptLine1.y, before.y);
}

} // namespace
