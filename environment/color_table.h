// The colour table: pen numbers index one program-wide table of colours
// (OptionValues::PenColorTable), built once at start-up for the background
// the user chose ("ColorB": 0 white, else black).
//
//   BuildColorTable   fills the table for a background and makes the
//                     drawing pens and the background brush
//   AciColor          a colour number 10 … 255 of the standard colour index
//   PenNumberHasPen   whether a pen is made for a pen number
//   ColorTablePens    the pens and brush made with the table
//   SolidBrushes      the five fixed solid brushes the controls paint
//                     their state backgrounds with
//
// Layout of the table:
//   0 … 29     fifteen basic colours, each twice (colour k at 2k and 2k+1);
//              black and white trade places on a black background
//   30         grey (192, 192, 192)
//   31 … 276   colour numbers 10 … 255 (entry = number + 21)
//   277 … 300  further display colours
//   301        highlight (255, 0, 0)
//   302        background
//   303 … 308  indexes: 14, 0, the selection ("ColorSE"), 10 (pens above
//              284), 0, 0
//
// The colour numbers on a black background are the standard colour index:
// 24 hues 15° apart in groups of ten (full and pale at the brightnesses
// 255, 204, 153, 127 and 76), then six greys. On a white background the
// light members move up (members 4 … 7 take the black table's 6 … 9) and
// members 2, 3, 8 and 9 become darker tones, 165/255 and 38/255 of the
// full and pale colours, so that no colour fades into the paper.
#pragma once

#include <array>
#include <optional>

#include "environment/option_values.h"
#include "platform/dc.h"

enum class Background { White, Black };

Background BackgroundOf(int32_t colorB);
Color AciColor(int number, Background background);
// A solid pen of width 1 per pen number that has one, two highlight pens
// of width 0 (dotted and solid) and a brush in the background colour.
struct ColorTablePens {
    std::array<std::optional<Pen>, kPenCount> pens;
    Pen highlightDotted;
    Pen highlightSolid;
    Brush background;
};
// The pens of the last BuildColorTable; none before it.
const ColorTablePens& SharedColorTablePens();

// Five solid brushes shared by the whole program, each holding its colour
// (red, green, blue): black (0, 0, 0), white (255, 255, 255), grey
// (128, 128, 128), green (0, 128, 0) and dark red (128, 0, 0). They do not
// follow the background the user chose.
struct SolidBrushes {
    Brush black = Brush::solid(rgb(0, 0, 0));
    Brush white = Brush::solid(rgb(255, 255, 255));
    Brush grey = Brush::solid(rgb(128, 128, 128));
    Brush green = Brush::solid(rgb(0, 128, 0));
    Brush darkRed = Brush::solid(rgb(128, 0, 0));
};
// Made with the first BuildColorTable at start-up (or the first call),
// kept until the program ends.
const SolidBrushes& SharedSolidBrushes();

void BuildColorTable(Background background, OptionValues& o = Options());
// Pens are made for pen numbers 0 … 284, except 30 on white.
bool PenNumberHasPen(int pen, Background background);
