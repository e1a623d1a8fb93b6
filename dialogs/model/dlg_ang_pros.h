// The corner processing's dialog ("角処理"): round the corner or cut it,
// and by how much.
//
//   CDlgAngPros  the model: the mode and the length, shown in the display
//                unit (display_units.h) at 25.399999 mm an inch
//
// Fields: "mode" (0 "角丸め" rounding, 1 "面取り" chamfer) and "length",
// the radius or depth in the display unit. The length is kept within one
// dot of the sheet / R and 10^6 dots / R² (in unit pixel one dot and
// 10^6 dots / R, as the unit takes no R); a text that is no number reads
// as -1, below every limit.
#pragma once

#include <cstdint>
#include <memory>

#include "dialogs/model/display_units.h"
#include "dialogs/model/jx_dialog.h"

class CDlgAngPros : public CjxDialog {
public:
    static constexpr double kMmPerInch = 25.399999;
    static constexpr double kDefaultDpi = 200;
    static constexpr double kDefaultLengthMm = 5.0;

    // `dpi`: the active document's; 0 or less without one.
    CDlgAngPros(int32_t mode, double lengthMm, int32_t unit, double ratio, double dpi);

    DisplayConversion conversion;
    int32_t mode;    // 0 rounding, 1 chamfer
    double shown;    // the length in the display unit
    double lengthMm; // the answer after OK, to 6 decimals

    double Lower() const;
    double Upper() const;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgAngPros>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool OnOK() override;
};
