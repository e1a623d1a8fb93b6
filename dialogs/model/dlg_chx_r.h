// The radius-and-centre dialog ("半径と中心") of an arc or circle.
//
//   RadiusCenterRequest  what the document hands the dialog: millimetres
//                        on the sheet, the centre's y measured upward
//   DlgChxR              the model: the values in the display unit
//
// Values go to the display and back by DisplayConversion; a ratio of 0 or
// less counts as 1.
//
// Fields: "radius", "x" and "y" in the display unit, each shown rounded
// to 3 decimals.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/model/display_units.h"
#include "dialogs/model/jx_dialog.h"

struct RadiusCenterRequest {
    int32_t unit = kUnitMm;
    double sheetWidthMm = 0; // the sheet divided by the ratio
    double sheetHeightMm = 0;
    double radiusMm = 0;
    double xMm = 0;
    double yMm = 0; // upward from the bottom of the sheet
    double dpiX = 200;
    double dpiY = 200;
    double ratio = 1; // measuring scale numerator / denominator
};

class DlgChxR : public CjxDialog {
public:
    explicit DlgChxR(const RadiusCenterRequest& request);

    // As shown and typed, in the display unit.
    double radius;
    double x;
    double y;
    // The answers in millimetres (y upward), set on OK. A field left as it
    // was shown gives back the value it was opened with, unrounded.
    double radiusMm;
    double xMm;
    double yMm;

    const RadiusCenterRequest& Request() const { return request_; }
    std::u16string UnitLabel() const;

    std::unique_ptr<CjxDialog> Clone() const override { return std::make_unique<DlgChxR>(*this); }
    void DoDataExchange(DataExchange& dx) override;
    bool OnOK() override;

private:
    RadiusCenterRequest request_;
    double shownRadius_;
    double shownX_;
    double shownY_;
};
