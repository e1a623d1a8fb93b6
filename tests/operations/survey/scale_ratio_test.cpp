// Scale ratios against hand-worked fractions: the text of a scale factor,
// and the whole terms a measured and a real length give.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/scale_ratio.h"
#include "operations/survey/op_measure.h"

namespace {

TEST(ScaleRatio, FormatsTheFirstFractionWithinTolerance)
{
    struct Case {
        double x;
        const char16_t* text;
    };
    const Case cases[] = {
        {0.01, u"1/100"},
        {2.5, u"5/2"},
        {0.3, u"3/10"},
        {1, u"1/1"},
        {4, u"4/1"},
        {2.0 / 3.0, u"2/3"},
        {0.1234567891, u"10/81"}, // 10 / x = 81.0000007
        {-1, u""},
        // No fraction up to 100000 comes within 1e-5 of e.
        {std::exp(1.0), u"2.71828"},
        // Beyond what a whole "%d" holds.
        {1e-12, u"1e-12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(FormatScaleRatio(c.x), std::u16string(c.text));
    }
}

TEST(ScaleRatio, MeasuredScaleKeepsExactRatios)
{
    struct Case {
        double measured, real;
        int32_t a, b;
    };
    const Case cases[] = {
        {10, 1000, 1, 100},
        {3, 7, 3, 7}, // not 10 : 23
        {20, 10, 2, 1},
        {7, 3, 7, 3},
        {10.0004, 1000, 1, 100}, // a click's error is no part of the scale
        {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.measured << " on " << c.real);
        int32_t a = 0, b = 0;
        ASSERT_TRUE(MeasuredScale(c.measured, c.real, a, b));
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
    int32_t a = 5, b = 6;
    EXPECT_FALSE(MeasuredScale(0, 1000, a, b));
    EXPECT_FALSE(MeasuredScale(10, 0, a, b));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
}

} // namespace
