/*
 * Checks the pen colour table for a white and a black background against values written out by
 * hand, along with the pens and brushes that go with it. BuildColorTable fills the table inside
 * the record it is given, while the pens and brushes are shared objects reached through functions,
 * so the tests build first and look at those afterwards. AciColor is tested directly, without a
 * table. The hand-written arrays serve as the reference and are turned into Color values by C.
 */
#include "environment/color_table.h"

#include <gtest/gtest.h>

namespace {

struct Rgb {
    int r, g, b;
};

// The casts keep only the low eight bits, so the components in the arrays have to lie between 0
// and 255.
Color C(Rgb c)
{
    return rgb(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b));
}

// The values of the table written out by hand: white background first,
// black second.
const Rgb kBasicWhite[15] = {{0, 0, 0},       {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                             {255, 255, 0},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
                             {128, 128, 128}, {191, 0, 0},   {0, 191, 0},   {0, 0, 191},
                             {191, 191, 0},   {191, 0, 191}, {0, 191, 191}};
// The first index is the background, 0 for white and 1 for black; the 24 colours belong to table
// entries 277 to 300.
const Rgb kFurther[2][24] = {
    {{191, 0, 0},     {0, 191, 0},     {0, 0, 191},     {191, 191, 0},   {191, 0, 191},
     {0, 191, 191},   {192, 192, 192}, {63, 63, 63},    {192, 192, 192}, {192, 192, 192},
     {255, 204, 204}, {204, 255, 204}, {204, 204, 255}, {255, 255, 204}, {255, 204, 255},
     {204, 255, 255}, {192, 192, 192}, {192, 192, 192}, {255, 220, 220}, {220, 255, 220},
     {220, 220, 255}, {255, 255, 220}, {255, 220, 255}, {220, 255, 255}},
    {{191, 0, 0},     {0, 191, 0},   {191, 191, 0}, {0, 0, 191},     {191, 0, 191}, {0, 191, 191},
     {192, 192, 192}, {63, 63, 63},  {80, 80, 80},  {128, 128, 128}, {168, 0, 33},  {0, 128, 0},
     {0, 51, 102},    {191, 191, 0}, {102, 0, 102}, {0, 153, 153},   {80, 80, 80},  {128, 128, 128},
     {128, 0, 0},     {0, 64, 0},    {0, 0, 64},    {64, 64, 0},     {64, 0, 64},   {0, 64, 64}},
};

// A colour number stands 21 places further on in the table, so number 10 is entry 31 and number
// 255 is entry 276.
struct NumberCase {
    int number;
    Rgb white, black;
};
// Colour numbers stated for both backgrounds, and standard index colours
// of the black table.
const NumberCase kNumbers[] = {
    {10, {255, 0, 0}, {255, 0, 0}},
    {11, {255, 127, 127}, {255, 127, 127}},
    {12, {165, 0, 0}, {204, 0, 0}},
    {13, {165, 82, 82}, {204, 102, 102}},
    {14, {127, 0, 0}, {153, 0, 0}},
    {15, {127, 63, 63}, {153, 76, 76}},
    {16, {76, 0, 0}, {127, 0, 0}},
    {17, {76, 38, 38}, {127, 63, 63}},
    {18, {38, 0, 0}, {76, 0, 0}},
    {19, {38, 19, 19}, {76, 38, 38}},
    {22, {165, 41, 0}, {204, 51, 0}},
    {250, {0, 0, 0}, {51, 51, 51}},
    {251, {45, 45, 45}, {91, 91, 91}},
    {252, {91, 91, 91}, {132, 132, 132}},
    {253, {137, 137, 137}, {173, 173, 173}},
    {254, {183, 183, 183}, {214, 214, 214}},
    {255, {179, 179, 179}, {255, 255, 255}},
};
const std::pair<int, Rgb> kStandardBlack[] = {
    {20, {255, 63, 0}},   {21, {255, 159, 127}}, {30, {255, 127, 0}},    {40, {255, 191, 0}},
    {50, {255, 255, 0}},  {60, {191, 255, 0}},   {90, {0, 255, 0}},      {92, {0, 204, 0}},
    {130, {0, 255, 255}}, {170, {0, 0, 255}},    {171, {127, 127, 255}}, {210, {255, 0, 255}},
    {240, {255, 0, 63}},  {134, {0, 153, 153}},
};

} // namespace

TEST(ColorTable, BothBackgroundsHoldTheirValues)
{
    for (const Background bg : {Background::White, Background::Black}) {
        const bool black = bg == Background::Black;
        SCOPED_TRACE(black ? "black" : "white");
        OptionValues o;
        // The two settings fare differently: the selection index has to survive the build and is
        // found again as 6 in entry 305, while the construction colour index is set back from 20
        // to 12.
        o.PenColorTable[kEntrySelectionIndex] = 6; // as the options set it
        o.DrawColors.constructionColorIndex = 20;
        BuildColorTable(bg, o);
        const auto& t = o.PenColorTable;
        // Stops the test before the fixed indexes below could run past the end. The size adds up
        // as 31 entries up to index 30, 246 colour numbers, 24 further colours and 8 closing
        // entries.
        ASSERT_EQ(t.size(), 309u);

        // Each basic colour fills two neighbouring entries, so k = 7 covers entries 14 and 15. On
        // black, colours 0 and 7 trade places and the other 13 stay the same.
        for (int k = 0; k < 15; ++k) {
            Rgb c = kBasicWhite[k];
            if (black && k == 0)
                c = {255, 255, 255};
            if (black && k == 7)
                c = {0, 0, 0};
            EXPECT_EQ(t[static_cast<size_t>(2 * k)], C(c)) << k;
            EXPECT_EQ(t[static_cast<size_t>(2 * k + 1)], C(c)) << k;
        }
        EXPECT_EQ(t[30], rgb(192, 192, 192));
        for (const NumberCase& n : kNumbers)
            EXPECT_EQ(t[static_cast<size_t>(n.number + 21)], C(black ? n.black : n.white))
                << n.number;
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(t[static_cast<size_t>(277 + i)], C(kFurther[black][i])) << 277 + i;
        EXPECT_EQ(t[301], rgb(255, 0, 0));
        EXPECT_EQ(t[302], black ? rgb(0, 0, 0) : rgb(255, 255, 255));
        // Read as an index, 14 leads to basic colour 7, which equals the background in entry 302
        // for both tables, and 0 leads to its opposite.
        EXPECT_EQ(t[303], 14u);
        EXPECT_EQ(t[304], 0u);
        EXPECT_EQ(t[305], 6u);
        EXPECT_EQ(t[306], 10u);
        EXPECT_EQ(t[307], 0u);
        EXPECT_EQ(t[308], 0u);
        EXPECT_EQ(o.DrawColors.constructionColorIndex, 12);
        // Entry 30 has a pen only on black. 284 is the last number with a pen, and 285 the first
        // beyond it.
        EXPECT_EQ(PenNumberHasPen(30, bg), black);
        EXPECT_TRUE(PenNumberHasPen(284, bg));
        EXPECT_FALSE(PenNumberHasPen(285, bg));
    }
}

TEST(ColorTable, PensAndBrushFollowTheTable)
{
    for (const Background bg : {Background::White, Background::Black}) {
        OptionValues o;
        BuildColorTable(bg, o);
        // Fetched after the build because the shared pens follow the background of the latest
        // BuildColorTable call.
        const ColorTablePens& made = SharedColorTablePens();
        const auto& t = o.PenColorTable;
        // Picks the edges: the first pen, both neighbours of entry 30, the last colour number and
        // the last pen.
        for (int pen : {0, 14, 29, 31, 276, 284}) {
            // The pens are optional, and the lines below dereference them, so a missing one has to
            // end the test here.
            ASSERT_TRUE(made.pens[static_cast<size_t>(pen)]) << pen;
            EXPECT_EQ(made.pens[static_cast<size_t>(pen)]->color, t[static_cast<size_t>(pen)]);
            EXPECT_EQ(made.pens[static_cast<size_t>(pen)]->width, 1);
            EXPECT_EQ(made.pens[static_cast<size_t>(pen)]->style, PenStyle::Solid);
        }
        EXPECT_EQ(made.pens[30].has_value(), bg == Background::Black);
        EXPECT_EQ(made.highlightDotted.style, PenStyle::Dot);
        EXPECT_EQ(made.highlightDotted.color, rgb(255, 0, 0));
        EXPECT_EQ(made.highlightSolid.width, 0);
        EXPECT_EQ(made.background.color,
                  bg == Background::Black ? rgb(0, 0, 0) : rgb(255, 255, 255));
    }
}

TEST(ColorTable, ColourNumbersFollowTheStandardIndex)
{
    for (const auto& [number, c] : kStandardBlack)
        EXPECT_EQ(AciColor(number, Background::Black), C(c)) << number;
    // On white: full and pale as on black, the light members moved up, the
    // rest darker than on black.
    for (int group = 10; group <= 240; group += 10) {
        for (int m : {0, 1})
            EXPECT_EQ(AciColor(group + m, Background::White),
                      AciColor(group + m, Background::Black))
                << group + m;
        for (int m = 4; m <= 7; ++m)
            EXPECT_EQ(AciColor(group + m, Background::White),
                      AciColor(group + m + 2, Background::Black))
                << group + m;
        for (int m : {2, 3, 8, 9}) {
            const Color w = AciColor(group + m, Background::White);
            // The remainder picks the matching strong or pale shade: even members are compared
            // with member 0 and odd ones with member 1. Equality is allowed because a component
            // that is already 0 cannot become darker.
            const Color full = AciColor(group + m % 2, Background::Black);
            EXPECT_LE(redOf(w), redOf(full));
            EXPECT_LE(greenOf(w), greenOf(full));
        }
    }
    EXPECT_EQ(BackgroundOf(0), Background::White);
    EXPECT_EQ(BackgroundOf(1), Background::Black);
    EXPECT_EQ(BackgroundOf(7), Background::Black);
}

// The five shared solid brushes hold their fixed colours on either background.
TEST(ColorTable, SharedSolidBrushesHoldTheirColours)
{
    // The pointer to member lets one loop visit the separately named brushes; the name is kept
    // only for the failure message.
    struct Case {
        const char* name;
        Brush SolidBrushes::*brush;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {"black", &SolidBrushes::black, 0, 0, 0},
        {"white", &SolidBrushes::white, 255, 255, 255},
        {"grey", &SolidBrushes::grey, 128, 128, 128},
        {"green", &SolidBrushes::green, 0, 128, 0},
        {"dark red", &SolidBrushes::darkRed, 128, 0, 0},
    };
    for (const Background background : {Background::White, Background::Black}) {
        OptionValues o;
        BuildColorTable(background, o);
        for (const Case& c : cases) {
            // Looked up again after each build, so a build that recoloured a shared brush for its
            // background would be noticed.
            const Brush& brush = SharedSolidBrushes().*(c.brush);
            SCOPED_TRACE(c.name);
            EXPECT_EQ(brush.style, BrushStyle::Solid);
            EXPECT_EQ(redOf(brush.color), c.r);
            EXPECT_EQ(greenOf(brush.color), c.g);
            EXPECT_EQ(blueOf(brush.color), c.b);
        }
    }
}
