// The dimension input base on its own, with a plain concrete operation:
// the step history a right click reads, the angle snap, the text shown
// while placing and the terminator variants.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "entities/dimensions/dim_kinds.h"
#include "environment/option_values.h"
#include "operations/dimensions/op_dim.h"

namespace {

class PlainDimOp : public CKOpDim {
public:
    PlainDimOp()
    {
        m_dim = &dim;
        m_inputKind = kInputLinear;
    }
    int GetPlacementStep() const override { return 4; }
    void SetStep(int32_t step) { step_ = step; }

    CKRVDiml dim;
};

// A placement step that was never entered goes back to step 0, never to
// what the history held before anything was written.
TEST(OpDim, StepBackFromAStepNeverEnteredGoesToZero)
{
    PlainDimOp op;
    for (int i = 0; i < CKOpDim::kHistorySize; ++i)
        EXPECT_EQ(op.StepHistory(i), -1) << i;
    for (int32_t step = 4; step <= 12; ++step) {
        SCOPED_TRACE(step);
        op.SetStep(step);
        EXPECT_EQ(op.StepBack(0, {}), 1);
        EXPECT_EQ(op.GetStep(), 0);
    }
    // Outside the placement steps the base leaves the step alone.
    op.SetStep(2);
    EXPECT_EQ(op.StepBack(0, {}), 1);
    EXPECT_EQ(op.GetStep(), 2);
}

// Directions as atan2 on the sheet's (x, y), snapped to the nearest
// multiple of the step with halves away from zero.
TEST(OpDim, AngleSnapTurnsAboutTheFixedPoint)
{
    const double d = 3.14159265358979323846 / 180;
    struct Case {
        double degrees, step, r, want;
    };
    const Case cases[] = {
        {44.9, 90, 10, 0}, {-45.1, 90, 10, -90}, {45, 90, 10, 90},   {-45, 90, 10, -90},
        {100, 0, 5, 180},  {170, 45, 2, 180},    {-100, 30, 7, -90},
    };
    const tagDVT2D fixed{3, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const tagDVT2D moving{fixed.x + c.r * std::cos(c.degrees * d),
                              fixed.y + c.r * std::sin(c.degrees * d)};
        const tagDVT2D got = SnapPointToAngleMultiple(fixed, moving, c.step);
        EXPECT_NEAR(got.x, fixed.x + c.r * std::cos(c.want * d), 1e-9);
        EXPECT_NEAR(got.y, fixed.y + c.r * std::sin(c.want * d), 1e-9);
    }
    const tagDVT2D close{fixed.x + 5e-7, fixed.y + 3e-7};
    const tagDVT2D same = SnapPointToAngleMultiple(fixed, close, 90);
    EXPECT_EQ(same.x, close.x);
    EXPECT_EQ(same.y, close.y);
}

// While placing, a chamfer dimension shows its display text (the value
// of |P0 P1| · sin 45° = 35.36 at no decimals), which then stays as the
// override; outside the placement steps there is no text and the override
// goes.
TEST(OpDim, PlacingTextBecomesTheOverride)
{
    ResetOptionValues();
    PlainDimOp op;
    op.dim.m_nDimStyle = 21;
    op.dim.m_ptDef2 = {30, 40};
    op.SetStep(5);
    const std::optional<std::u16string> shown = op.GetText(0);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, u"35");
    ASSERT_TRUE(op.TextOverride().has_value());
    EXPECT_EQ(*op.TextOverride(), *shown);

    op.SetStep(2);
    EXPECT_FALSE(op.GetText(0).has_value());
    EXPECT_FALSE(op.TextOverride().has_value());
    const std::u16string mine = u"R5";
    op.SetTextOverride(&mine);
    op.SetStep(4);
    EXPECT_EQ(op.GetText(0), mine);
    op.SetTextOverride(nullptr);
    EXPECT_FALSE(op.TextOverride().has_value());
}

TEST(OpDim, TerminatorVariantsSetTheirCodes)
{
    PlainDimOp op;
    const int codes[] = {0, 0, 2, 4};
    for (int n = 0; n < 4; ++n) {
        op.m_attr.nTermTypeNr = 99;
        op.SetTerminatorKind(n);
        EXPECT_EQ(op.m_attr.nTermTypeNr, codes[n]) << n;
    }
    op.SetTerminatorKind(7);
    EXPECT_EQ(op.m_attr.nTermTypeNr, 4) << "others are ignored";
}

} // namespace
