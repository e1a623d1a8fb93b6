// Two of the drawing operations' length dialogs: the radius of the radius
// variants of arc and circle input, and the interval of repeated guide
// lines.
//
//   CDlgInputRad       "円－半径": field "radius"
//   CDlgInputInterval  "間隔入力": field "interval"
//
// Both hold their length in the display unit ("Unit": mm, cm, m, inch,
// pixel; MmToCurrentUnit, CurrentUnitToMm) and show it at the active
// drawing's measuring scale r: divided by r on the screen, multiplied by r
// when taken back, except in the pixel unit (display_units.h).
//
// The radius dialog: SetRadius takes millimetres; DoModal keeps a copy for
// Cancel and divides by r, OK multiplies by r and Cancel puts the copy
// back. The radius is limited to one pixel … 10^6 pixels / r in mm
// (CalcPixelSize); a text that is no number reads as -1, below the limit.
//
// The interval dialog starts at 1 ÷ r (1 in pixels) and keeps what is
// typed from one showing to the next, as the guide-line operations show
// it again for every line; negative intervals put the lines on the other
// side. OK leaves the interval as typed and computes the result in mm:
// CurrentUnitToMm(interval × r) (no r in pixels). Its second button,
// "終了(&X)", ends the series.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dialogs/model/dlg_base.h"

class CDlgInputRad : public CDlgBase {
public:
    static constexpr double kDefaultRadiusMm = 100;

    CDlgInputRad();

    // A radius in mm, held in the display unit.
    void SetRadius(double mm);
    // Before showing: the copy for Cancel, and the radius at the scale.
    void OnInitDialog();
    // OnInitDialog, then the dialog host: kIdOk or kIdCancel.
    int DoModal();
    // The radius in mm after OK.
    double RadiusMm() const;
    std::u16string_view UnitText() const;
    double Lower() const;
    double Upper() const;

    int32_t unit;
    double ratio;
    double radius; // the display unit

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgInputRad>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool OnOK() override;
    void OnCancel() override;

private:
    double kept_ = 0;
};

class CDlgInputInterval : public CDlgBase {
public:
    static constexpr double kLimit = 3.4e38;

    CDlgInputInterval();

    // The dialog host: kIdOk, or kIdCancel for "終了(&X)".
    int DoModal();
    std::u16string_view UnitText() const;

    int32_t unit;
    double ratio;
    double interval;   // the display unit, as typed
    double result = 0; // mm, after OK

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgInputInterval>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool OnOK() override;
};
