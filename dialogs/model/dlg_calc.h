// The measuring results: a length, an angle, an area with its perimeter,
// shown in the display unit with six decimals, and put on the clipboard
// by the dialog's "クリップボード" button.
//
//   CalcUnits        what the conversion needs of the program: the display
//                    unit, the active document's measuring ratio and the
//                    resolution that pixels count in
//   CalcLengthShown  a length in mm as the dialogs show it
//   CalcAreaShown    an area in mm² likewise
//   CalcAngleShown   an angle in radians as degrees
//   AreaUnitLabel    "m㎡", "c㎡", "㎡", "inch2", "pixel2"
//   CDlgCalcLength   "<label>計測結果": one length ("2点間距離", "多点距離")
//   CDlgCalcAngle    "3点角度計測結果": one angle, "DEG"
//   CDlgCalcArea     "面積・周長計測結果": area, perimeter and the length
//                    without the closing side
//
// The conversion: every unit but pixel first divides by the measuring
// ratio (an area by its square); then cm ÷ 10, m ÷ 1000, inch ÷ 25.399999,
// pixel × dpi / 25.399999, each area factor applied twice. Outside mm the
// result is rounded by printing it with "%.6f" and reading it back, so the
// value kept is the one shown. Angles are rounded half away from zero to
// six decimals. The inch counts 25.399999 mm here, not 25.4: the results
// match what users of the program have always been shown.
//
// The values are worked out when a model is made, so a record of it holds
// them. Fields: "value" (length, angle), "area", "perimeter", "distance";
// each a text the user reads but does not change. The clipboard button is
// the dialog's Cancel (also Esc and the close box): OnCancel puts the
// text(s) on the clipboard, an area's as area, CR LF, perimeter, CR LF,
// distance.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dialogs/model/display_units.h"
#include "dialogs/model/jx_dialog.h"

inline constexpr double kCalcMmPerInch = 25.399999;

struct CalcUnits {
    int32_t unit = kUnitMm; // DisplayUnitCode; others count as mm
    double ratio = 1;       // measuring scale numerator / denominator
    double dpi = 200;       // the active document's, else the default
};

double CalcLengthShown(double mm, const CalcUnits& units);
double CalcAreaShown(double mm2, const CalcUnits& units);
double CalcAngleShown(double radians);
std::u16string_view AreaUnitLabel(int32_t unit);

class CDlgCalcLength : public CjxDialog {
public:
    CDlgCalcLength(std::u16string_view label, double mm, const CalcUnits& units);

    std::u16string label; // what was measured
    double lengthMm;
    double value;            // in the display unit
    std::u16string text;     // "%.6f" of value
    std::u16string unitText; // UnitLabel of the unit

    std::u16string Caption() const { return label + u"計測結果"; }

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgCalcLength>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    void OnCancel() override;
};

class CDlgCalcAngle : public CjxDialog {
public:
    explicit CDlgCalcAngle(double radians);

    double radians;
    double degrees;
    std::u16string text;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgCalcAngle>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    void OnCancel() override;
};

class CDlgCalcArea : public CjxDialog {
public:
    CDlgCalcArea(double areaMm2, double perimeterMm, double distanceMm, const CalcUnits& units);

    double areaMm2, perimeterMm, distanceMm;
    double area, perimeter, distance; // in the display unit
    std::u16string areaText, perimeterText, distanceText;
    std::u16string areaUnitText; // AreaUnitLabel
    std::u16string unitText;     // UnitLabel, perimeter and distance

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgCalcArea>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    void OnCancel() override;
};
