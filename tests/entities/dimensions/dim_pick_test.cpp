// Picking dimensions by their text boxes and sub-elements, against
// distances worked out by hand.

#include <gtest/gtest.h>

#include <memory>

#include "entities/dimensions/dim_kinds.h"
#include "entities/group/group.h"
#include "geometry/pick_tolerance.h"

namespace {

// A text box 10 × 4 mm from (0, 0) to (10, 4) and, when asked, one line
// sub-element below it from (0, −3) to (10, −3) with part code 0x1000000.
std::unique_ptr<CKRVDiml> MakePickable(bool withLine)
{
    auto d = std::make_unique<CKRVDiml>();
    d->m_ptTextBox[0] = {0, 0};
    d->m_ptTextBox[1] = {10, 0};
    d->m_ptTextBox[2] = {10, 4};
    d->m_ptTextBox[3] = {0, 4};
    d->m_rcExtent = {0, -3, 10, 4};
    if (withLine) {
        d->m_pSubEnts = std::make_unique<CMxSubEntList>();
        EXPECT_EQ(d->m_pSubEnts->AddLine(0, {0, -3}, {10, -3}, 0x1000000), 1);
    }
    return d;
}

TEST(DimPick, DistancesByTextBoxAndSubElement)
{
    struct Case {
        const char* what;
        tagDVT2D p;
        int measured;
        int32_t part;
        double dist2;
    };
    const Case cases[] = {
        {"0.3 mm above the top edge", {5, 4.3}, 1, 0, 0.09},
        {"deep inside the text box", {5, 2}, 1, 0, 0.25},
        // Outside, 0.97 mm from the right edge: the band where the edge
        // test (≤ 0.9) fails and the box is not around the point.
        {"just outside the 0.9 band", {10.97, 2}, 1, 0, 0.9409},
        {"nearer the line than the text", {5, -2.5}, 1, 0x1000000, 0.25},
        {"outside the widened box", {5, 6.5}, 0, -1, 0},
    };
    const auto dim = MakePickable(true);
    for (const Case& c : cases) {
        int32_t part = -1;
        double d = -1;
        EXPECT_EQ(dim->DistanceTo(c.p, kDefaultPickTolerance, part, d), c.measured) << c.what;
        if (c.measured) {
            EXPECT_EQ(part, c.part) << c.what;
            EXPECT_NEAR(d, c.dist2, 1e-9) << c.what;
        }
    }
}

TEST(DimPick, WithoutSubElementsOnlyTextStylesArePicked)
{
    struct Case {
        uint8_t style;
        uint8_t flags;
        int measured;
    };
    const Case cases[] = {{24, 0, 1}, {26, 0, 1}, {25, kDimExtLine1, 0}, {0, 0, 0}, {23, 0, 0}};
    for (const Case& c : cases) {
        auto dim = MakePickable(false);
        dim->m_nDimStyle = c.style;
        dim->m_bDimFlags = c.flags;
        int32_t part;
        double d;
        EXPECT_EQ(dim->DistanceTo({5, 2}, kDefaultPickTolerance, part, d), c.measured)
            << int(c.style);
    }
}

TEST(DimPick, SecondTextBoxIsTestedWhenTheMainOneMisses)
{
    auto dim = MakePickable(true);
    dim->m_bHasTextBox2 = 1;
    const tagDVT2D box2[4] = {{20, 0}, {24, 0}, {24, 4}, {20, 4}};
    std::copy(box2, box2 + 4, dim->m_ptTextBox2);
    dim->m_rcExtent = {0, -3, 24, 4};
    int32_t part = -1;
    double d = -1;
    ASSERT_EQ(dim->DistanceTo({22, 2}, kDefaultPickTolerance, part, d), 1);
    EXPECT_EQ(part, 0);
    EXPECT_DOUBLE_EQ(d, 0.25);
}

TEST(DimPick, CrossingsOfTextBoxAndSubElements)
{
    const auto dim = MakePickable(true);
    EXPECT_EQ(dim->CrossesSegment({5, -1}, {5, 10}), 1);   // through the bottom edge
    EXPECT_EQ(dim->CrossesSegment({-1, -4}, {2, -2}), 1);  // across the line only
    EXPECT_EQ(dim->CrossesSegment({2, 1}, {8, 3}), 0);     // wholly inside the box
    EXPECT_EQ(dim->CrossesSegment({12, -5}, {12, 10}), 0); // beside everything
    const auto bare = MakePickable(false);
    EXPECT_EQ(bare->CrossesSegment({-1, -4}, {2, -2}), 0);
}

TEST(DimPick, SelectionFilterSeesTheDimensionWidthClass)
{
    CKRVDiml dim;
    dim.m_nLineWidth = 3;
    EXPECT_EQ(GetEntityStyleIndex(dim), 3);
}

} // namespace
