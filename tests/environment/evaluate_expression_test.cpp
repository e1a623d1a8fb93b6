#include "environment/evaluate_expression.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/text.h"

TEST(EvaluateExpression, ValuesOfTypedTexts)
{
    const double pi = std::acos(-1.0);
    struct Case {
        std::u16string text;
        double value;
    };
    // Expected values worked out by hand; a degree-minute-second group
    // passes through "%e", so it carries seven significant digits.
    const Case cases[] = {
        {u"10 30 0", 10.5},
        {u"-10 30", -10.5},
        {u"10 30 20", 10.50556},
        {u"-0 30", -0.5},
        {u"  45", 45},
        {u"1:1", 45},
        {u"3:4", std::atan(4.0 / 3.0) * 180 / pi},
        {u"-1 30+2 30", 1},
        {u"( 30)*2", 60},
        {u"2*(3+4)-1", 13},
        {u"2^10/4", 256},
        {u"1.5e2", 150},
        {u"90 0 36", 90.01},
        // A blank joins degrees, minutes and seconds only between plain
        // numbers; elsewhere it is only a blank.
        {u"10- 5", 5},
        {u"10 - 5", 5},
        {u"10 -5", 5},
        {u"(10 + 5) * 2", 30},
        {u"2 * 10 30", 21},
        {u"90 - 10 30", 79.5},
        {u"10 30 + 1", 11.5},
        {u"1 2 3", 1.034167}, // 1 + 2/60 + 3/3600 in seven digits
        {u"1.5 30", 2},
        {u"10  30", 10.5},
        // A slope is the whole text "a:b".
        {u"1 : 1", 45},
        {u"-1:1", -45},
        {u"1:-1", -45},
        {u"2.5e1:25", 45},
        // The calculator's functions, in degrees.
        {u"sqrt(16) + 1", 5},
        {u"sin(30)", 0.5},
        {u"2*cos(60)", 1},
        {u"tan(45)", 1},
        {u"asin(0.5)", 30},
        {u"atan(1)", 45},
        {u"abs(-3)", 3},
        {u"pi", pi},
        {u"sin(10 30 0 + 19 30)", 0.5},
    };
    for (const Case& c : cases) {
        double v = -999;
        ASSERT_NE(EvaluateExpression(c.text, v), 0) << toUtf8(c.text);
        EXPECT_NEAR(v, c.value, 1e-9) << toUtf8(c.text);
    }
    // The calculator sees the slope's angle in this form.
    std::u16string slope = u"3:4";
    ConvertSlopeText(slope);
    EXPECT_EQ(slope, u"53.130102354156");
}

TEST(EvaluateExpression, TextsThatFail)
{
    for (const std::u16string text :
         {u"",    u"   ",        u"\t",      u"1 2 3 4", u"abc",    u"2*",     u"1/0",
          u"(1",  u"10 30 20 5", u"3:4*2",   u"(3:4)",   u"1:2:3",  u"a:1",    u"1:",
          u"0:0", u"2e1 30",     u"10 30e1", u"1.2.3 4", u"sin 30", u"atan2 1"}) {
        double v = 7;
        EXPECT_EQ(EvaluateExpression(text, v), 0) << toUtf8(text);
        EXPECT_EQ(v, 7) << toUtf8(text);
    }
}

TEST(EvaluateExpression, RewritingSteps)
{
    struct Case {
        std::u16string text;
        int result;
        std::u16string rewritten;
    };
    const Case cases[] = {
        {u"10 30 20", 1, u"1.050556e+01"},
        {u"( 30)", 1, u"( 30)"},
        {u"10 - 5", 1, u"10 - 5"},
        {u"2*10 30", 1, u"2*1.050000e+01"},
        {u"1.5 2", 1, u"1.533333e+00"},
        {u"10 30 20 + 1 30", 1, u"1.050556e+01 + 1.500000e+00"},
        {u"-1 30+2 30", 1, u"-1.500000e+00+2.500000e+00"},
        {u"5", 1, u"5"},
        {u"1 2 3 4", 0, u""},
        {u"10 ", 1, u"10 "},
    };
    for (const Case& c : cases) {
        std::u16string t = c.text;
        EXPECT_EQ(ConvertDmsText(t), c.result) << toUtf8(c.text);
        if (c.result) {
            EXPECT_EQ(t, c.rewritten) << toUtf8(c.text);
        }
    }
    for (std::u16string none : {u"12.5", u"3:4*2", u"1:2:3", u"x:1"}) {
        const std::u16string before = none;
        EXPECT_EQ(ConvertSlopeText(none), 1);
        EXPECT_EQ(none, before);
    }
    std::u16string steep = u"0:2";
    EXPECT_EQ(ConvertSlopeText(steep), 1);
    EXPECT_EQ(steep, u"90.000000000000");
}
