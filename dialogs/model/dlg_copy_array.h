// The array copy's dialog ("配列コピー"): how many copies across and up,
// and how far apart.
//
//   CDlgCopyArray  the model: counts, and spacings in mm that it shows in
//                  the display unit (display_units.h) and takes back
//
// Fields: "columns" and "rows" (1 … 10000), "spacingX" and "spacingY" in
// the display unit, within ± 10^6 dots of the sheet in mm / R. Every field
// is an edit field; an entry it refuses keeps the dialog open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/model/display_units.h"
#include "dialogs/model/jx_dialog.h"

class CDlgCopyArray : public CjxDialog {
public:
    static constexpr int32_t kMaxCount = 10000;

    // The spacings shown are those in mm converted, to 3 decimals.
    CDlgCopyArray(const DisplayConversion& conversion, int32_t columns, int32_t rows,
                  double spacingXMm, double spacingYMm);

    DisplayConversion conversion;
    int32_t columns;
    int32_t rows;
    double shownX; // in the display unit
    double shownY;
    // The answer after OK: the shown spacings back in mm.
    double spacingXMm;
    double spacingYMm;

    std::u16string UnitText() const { return std::u16string(UnitLabel(conversion.unit)); }
    // The largest spacing either way, in the display unit.
    double SpacingLimit(bool down) const;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgCopyArray>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool OnOK() override;
};
