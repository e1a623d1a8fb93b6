/*
 * Fills the program's colour table for a white or black background and makes the drawing pens from
 * it. Basic and further colours come from fixed tables; the numbers from 10 up come from AciColor,
 * which computes hues and looks up greys. The pens take their colours from the finished entries,
 * so the table has to be filled first. They live in one static set that a later build overwrites
 * in place, so references handed out earlier then show the new pens.
 */
#include "environment/color_table.h"

#include <cmath>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Basic colours 0 … 14 on a white background; on black, 0 and 7 trade.
constexpr Rgb kBasic[15] = {
    {0, 0, 0},     {255, 0, 0},   {0, 255, 0},     {0, 0, 255},     {255, 255, 0},
    {255, 0, 255}, {0, 255, 255}, {255, 255, 255}, {128, 128, 128}, {191, 0, 0},
    {0, 191, 0},   {0, 0, 191},   {191, 191, 0},   {191, 0, 191},   {0, 191, 191},
};

constexpr uint8_t kGreysBlack[6] = {51, 91, 132, 173, 214, 255};
constexpr uint8_t kGreysWhite[6] = {0, 45, 91, 137, 183, 179};

// Entries 277 … 300.
constexpr Rgb kFurtherWhite[24] = {
    {191, 0, 0},     {0, 191, 0},     {0, 0, 191},     {191, 191, 0},   {191, 0, 191},
    {0, 191, 191},   {192, 192, 192}, {63, 63, 63},    {192, 192, 192}, {192, 192, 192},
    {255, 204, 204}, {204, 255, 204}, {204, 204, 255}, {255, 255, 204}, {255, 204, 255},
    {204, 255, 255}, {192, 192, 192}, {192, 192, 192}, {255, 220, 220}, {220, 255, 220},
    {220, 220, 255}, {255, 255, 220}, {255, 220, 255}, {220, 255, 255},
};
constexpr Rgb kFurtherBlack[24] = {
    {191, 0, 0},     {0, 191, 0},   {191, 191, 0}, {0, 0, 191},     {191, 0, 191}, {0, 191, 191},
    {192, 192, 192}, {63, 63, 63},  {80, 80, 80},  {128, 128, 128}, {168, 0, 33},  {0, 128, 0},
    {0, 51, 102},    {191, 191, 0}, {102, 0, 102}, {0, 153, 153},   {80, 80, 80},  {128, 128, 128},
    {128, 0, 0},     {0, 64, 0},    {0, 0, 64},    {64, 64, 0},     {64, 0, 64},   {0, 64, 64},
};

Color ToColor(Rgb c)
{
    return rgb(c.r, c.g, c.b);
}

// Hue group member on black: HSV with the hue of the group, full (even
// members) or half saturation, at the member's brightness; components cut
// to integers, as the standard table has them.
Rgb StandardMember(int hueGroup, int member)
{
    static constexpr double kValue[5] = {255, 204, 153, 127, 76};
    const double v = kValue[member / 2];
    const double s = member % 2 ? 0.5 : 1.0;
    // Hue groups 0 to 23 give 0 to 5.75, so the default case below is sector 5. Group 2, member 0
    // has h = 0.5, f = 0.5 and t = 127.5, which is cut to give (255, 127, 0).
    const double h = hueGroup * 15.0 / 60.0; // sectors of 60°
    const int sector = static_cast<int>(h);
    const double f = h - sector;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

Rgb Scaled(Rgb c, int level)
{
    auto one = [level](uint8_t x) {
        // Rounds to the nearest integer, where StandardMember cuts: 127 at level 38 is 18.9 and
        // gives 19.
        return static_cast<uint8_t>(std::lround(x * static_cast<double>(level) / 255.0));
    };
    return {one(c.r), one(c.g), one(c.b)};
}

} // namespace

Background BackgroundOf(int32_t colorB)
{
    return colorB == 0 ? Background::White : Background::Black;
}

Color AciColor(int number, Background background)
{
    // Numbers below 10 have no hue group; BuildColorTable sets the basic colours itself and starts
    // calling here at 10.
    if (number < 10 || number > 255)
        return 0;
    // The greys must be taken out before the group arithmetic, because 250 would give group 24,
    // one past the last hue.
    if (number >= 250) {
        const uint8_t g =
            (background == Background::Black ? kGreysBlack : kGreysWhite)[number - 250];
        return rgb(g, g, g);
    }
    const int group = number / 10 - 1, member = number % 10;
    if (background == Background::Black)
        return ToColor(StandardMember(group, member));
    switch (member) {
    case 0:
    case 1: return ToColor(StandardMember(group, member));
    case 2:
    case 3: return ToColor(Scaled(StandardMember(group, member - 2), 165));
    case 8:
    case 9: return ToColor(Scaled(StandardMember(group, member - 8), 38));
    // Number 14 on white is member 4, takes member 6 with brightness 127 and gives (127, 0, 0); on
    // black it is (153, 0, 0).
    default: return ToColor(StandardMember(group, member + 2));
    }
}

namespace {

ColorTablePens& Pens()
{
    static ColorTablePens pens;
    return pens;
}

} // namespace

void BuildColorTable(Background background, OptionValues& o)
{
    auto& t = o.PenColorTable;
    const bool black = background == Background::Black;
    for (int k = 0; k < 15; ++k) {
        Rgb c = kBasic[k];
        // 7 - k picks the partner, so on black k = 0 takes white and k = 7 takes black.
        if (black && (k == 0 || k == 7))
            c = kBasic[7 - k];
        t[static_cast<size_t>(2 * k)] = t[static_cast<size_t>(2 * k + 1)] = ToColor(c);
    }
    t[30] = rgb(192, 192, 192);
    for (int n = 10; n <= 255; ++n)
        t[static_cast<size_t>(n + 21)] = AciColor(n, background);
    for (int i = 0; i < 24; ++i)
        t[static_cast<size_t>(277 + i)] = ToColor((black ? kFurtherBlack : kFurtherWhite)[i]);
    t[301] = rgb(255, 0, 0);
    t[kEntryBackground] = black ? rgb(0, 0, 0) : rgb(255, 255, 255);
    // From here on some entries hold plain index numbers, not colours, and must not be used to
    // paint with.
    t[303] = 14;
    t[304] = 0;
    // 305 keeps the selection colour the options set.
    t[kEntryDefaultIndex] = 10;
    t[307] = t[308] = 0;
    // Replaces the construction colour index in the options, so a value set before the build does
    // not last.
    o.DrawColors.constructionColorIndex = 12;

    ColorTablePens& made = Pens();
    for (int pen = 0; pen < kPenCount; ++pen) {
        auto& slot = made.pens[static_cast<size_t>(pen)];
        // The pens outlive a build. Without the reset, pen 30 made for black would still be there
        // after a build for white.
        slot.reset();
        if (PenNumberHasPen(pen, background))
            slot = Pen::solid(t[static_cast<size_t>(pen)], 1);
    }
    made.highlightDotted = {PenStyle::Dot, 0, t[301]};
    made.highlightSolid = Pen::solid(t[301], 0);
    made.background = Brush::solid(t[kEntryBackground]);
    (void)SharedSolidBrushes(); // made beside the pens
}

const ColorTablePens& SharedColorTablePens()
{
    // The numbered pens are empty before the first build, and pen 30 stays empty on white, so a
    // caller must test a slot before using it.
    return Pens();
}

const SolidBrushes& SharedSolidBrushes()
{
    static const SolidBrushes brushes;
    return brushes;
}

bool PenNumberHasPen(int pen, Background background)
{
    return pen >= 0 && pen < kPenCount && !(pen == 30 && background == Background::White);
}
