#include "platform/calculator.h"

#include "support/fuzz_seeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct Good {
    const char* text;
    double expected;
};

TEST(Calculator, EvaluatesTable)
{
    const Good cases[] = {
        {"1+2*3;", 7},
        {"2^3^2;", 512}, // right-associative
        {"-2^2;", -4},   // the sign binds looser than ^
        {"2^-1;", 0.5},
        {"2^-2^2;", 1.0 / 16},
        {"(-2)^2;", 4},
        {"(1+2)*3;", 9},
        {"1e3/4;", 250},
        {"1.500000e+00;", 1.5}, // as "%e" writes values
        {"-1.050556e+01;", -10.50556},
        {"2.5E-3;", 0.0025},
        {".5+5.;", 5.5},
        {"10-4-3;", 3}, // left-associative
        {"64/4/2;", 8},
        {"1--1;", 2},
        {"+-+3;", -3},
        {"--3;", 3},
        {"  ( 3.000000e+01 )  ;  ", 30},
        {"\t1\r\n+\n2;\n", 3},
        {"7", 7}, // the ";" may be left out
        {"0^0;", 1},
        {"-0;", 0},
        {"1e-400;", 0}, // underflow reads as zero
        {"3*-2;", -6},
        {"2*3^2;", 18},
        {"-3^2*2;", -18},
        {"1/3*3;", 1},
    };
    for (const Good& c : cases) {
        writeFuzzSeed("calculator", "good-" + std::to_string(&c - cases), c.text);
        double v = -12345;
        ASSERT_NE(cvsMacroGetScriptValueReal(c.text, &v), 0) << c.text;
        EXPECT_DOUBLE_EQ(v, c.expected) << c.text;
    }
}

// The functions take and give degrees; the values are worked out by hand
// (sin 30° = 1/2, tan 60° = √3, atan 1 = 45°, 2π rad = 360°).
TEST(Calculator, FunctionsInDegrees)
{
    const double root3 = 1.7320508075688772;
    const Good cases[] = {
        {"sqrt(16);", 4},
        {"sqrt(2)^2;", 2},
        {"SQRT(9)+Abs(-2);", 5},
        {"abs(-2.5);", 2.5},
        {"pi;", 3.14159265358979323846},
        {"2*pi*10;", 62.8318530717958647692},
        {"sin(30);", 0.5},
        {"sin(90);", 1},
        {"sin(180);", 0},
        {"sin(-30);", -0.5},
        {"sin(390);", 0.5},
        {"sin(-1e-20);", 0}, // rounds to a whole turn before the exact table
        {"tan(-1e-20);", 0},
        {"sin(45)^2;", 0.5},
        {"cos(60);", 0.5},
        {"cos(90);", 0},
        {"cos(180);", -1},
        {"cos(-120);", -0.5},
        {"tan(45);", 1},
        {"tan(-45);", -1},
        {"tan(60);", root3},
        {"tan(180);", 0},
        {"asin(0.5);", 30},
        {"acos(0);", 90},
        {"acos(-1);", 180},
        {"atan(1);", 45},
        {"atan(-1)*2;", -90},
        {"asin(sin(20));", 20},
        {"sin ( 30 ) * 4;", 2},
        {"-sqrt(4)^2;", -4}, // the sign binds looser than ^, as with numbers
        {"atan(1/sqrt(3));", 30},
    };
    for (const Good& c : cases) {
        writeFuzzSeed("calculator", "function-" + std::to_string(&c - cases), c.text);
        double v = -12345;
        ASSERT_NE(cvsMacroGetScriptValueReal(c.text, &v), 0) << c.text;
        EXPECT_NEAR(v, c.expected, 1e-12) << c.text;
    }
}

TEST(Calculator, FailuresLeaveValueUntouched)
{
    const char* cases[] = {
        "1/0;",
        "0/0;",
        "5/(2-2);",
        "abc;",
        "2+;",
        "sin;",
        "sin 30;",
        "sin(30;",
        "sinh(1);",
        "pi(1);",
        "pie;",
        "sqrt(-1);",
        "asin(2);",
        "acos(-1.5);",
        "tan(90);",
        "tan(-270);",
        "x=1;",
        "1+2; 3;",
        "1;;",
        ";",
        "",
        "   ;",
        "()",
        "(1+2;",
        "1+2);",
        "2(3);",
        "1 2;",
        "1e;",
        "1e+;",
        "e5;",
        "1.2.3;",
        ".;",
        "1,5;",
        "1e400;",
        "1e308*10;",
        "1e308+1e308;",
        "0^-1;",
        "(-8)^0.5;",
        "10^400;",
        "2^^3;",
        "*2;",
        "1+\x82\x4F;",
        ("\x81\x40"
         "1;"),
        "0x10;",
        "1 e3;",
        "%d;",
        "1#;",
    };
    for (const char* const& text : cases) {
        writeFuzzSeed("calculator", "bad-" + std::to_string(&text - cases), text);
        double v = 42;
        EXPECT_EQ(cvsMacroGetScriptValueReal(text, &v), 0) << text;
        EXPECT_EQ(v, 42) << text;
    }
    double v = 0;
    EXPECT_EQ(cvsMacroGetScriptValueReal(nullptr, &v), 0);
    EXPECT_EQ(cvsMacroGetScriptValueReal("1;", nullptr), 0);
}

TEST(Calculator, NestingIsBounded)
{
    auto nested = [](int n, const char* open, const char* inner, const char* close) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += open;
        s += inner;
        for (int i = 0; i < n; ++i)
            s += close;
        return s + ";";
    };
    double v = 0;
    EXPECT_NE(cvsMacroGetScriptValueReal(nested(256, "(", "1", ")").c_str(), &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(cvsMacroGetScriptValueReal(nested(257, "(", "1", ")").c_str(), &v), 0);
    EXPECT_NE(cvsMacroGetScriptValueReal(nested(256, "-", "1", "").c_str(), &v), 0);
    EXPECT_EQ(v, 1);
    // Hostile depths fail cleanly instead of exhausting the stack.
    EXPECT_EQ(cvsMacroGetScriptValueReal(nested(1000000, "(", "1", ")").c_str(), &v), 0);
    EXPECT_EQ(cvsMacroGetScriptValueReal(nested(1000000, "-", "1", "").c_str(), &v), 0);
    EXPECT_EQ(cvsMacroGetScriptValueReal(nested(1000000, "1^", "1", "").c_str(), &v), 0);
    EXPECT_EQ(cvsMacroGetScriptValueReal(nested(1000000, "(", "", "").c_str(), &v), 0);
}

} // namespace
