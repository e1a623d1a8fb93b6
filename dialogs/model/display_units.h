// The display conversion of the length dialogs: millimetres on the sheet
// to the user's display unit and back.
//
//   DisplayConversion  the display unit (0 mm, 1 cm, 2 m, 3 inch, 4 pixel),
//                      the drawing's measuring ratio R (numerator /
//                      denominator of its scale; 1 without a document),
//                      the resolution across and down and the millimetres
//                      an inch counts
//   UnitLabel          "mm", "cm", "m", "inch", "pixel"
//   RoundedForDisplay  a value as "%.<decimals>f" prints it, read back
//
// To the display: cm ÷ 10, m ÷ 1000, inch ÷ 25.4, pixel × dpi / 25.4;
// then every unit but pixel ÷ R. Back the other way: pixels are dots of the
// sheet, so the drawing's scale never touches them. A unit code outside
// 0 … 4 counts as mm.
#pragma once

#include <cstdint>
#include <string_view>

// Display units.
enum DisplayUnitCode : int32_t { kUnitMm = 0, kUnitCm, kUnitM, kUnitInch, kUnitPixel };

struct DisplayConversion {
    int32_t unit = kUnitMm;
    double ratio = 1;
    double dpiX = 200;
    double dpiY = 200;
    double mmPerInch = 25.4;

    // `down`: a length along y, which takes the vertical resolution.
    double ToDisplay(double mm, bool down = false) const;
    double FromDisplay(double shown, bool down = false) const;
    // One dot of the sheet in mm.
    double PixelMm(bool down = false) const;
};

std::u16string_view UnitLabel(int32_t unit);
double RoundedForDisplay(double value, int decimals);

// The length dialogs' scale: r = numerator / denominator of the active
// drawing's measuring scale, 1 without an active drawing (or with a term
// that is not positive). A length already in the display unit is shown
// divided by r and taken back multiplied by r; pixels are dots of the
// sheet and take no r.
double ActiveMeasureRatio();
double ShownAtScale(double unitValue, int32_t unit, double ratio);
double TakenAtScale(double shown, int32_t unit, double ratio);
