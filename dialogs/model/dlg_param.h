// The measured-parameter dialog ("測定変更"): the new value of a
// measured-parameter mark, and the buttons that hand the operation over to
// pointing at the drawing.
//
//   CDlgParam  the model: the value and whether "実行" takes it
//
// Field: "value", 0 to 10^6 pixels in mm (CalcPixelSize); a text that does
// not evaluate stands for the largest double, so the field refuses it.
// Buttons: "実行" is OK and works only with executeEnabled set; "終了" is
// Cancel; "influencePoints" ("影響点指定"), "releaseInfluence"
// ("影響点解除") and "selectElements" ("要素選択") take the field and end
// the dialog with their own codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dialogs/model/dlg_base.h"

class CDlgParam : public CDlgBase {
public:
    static constexpr int kInfluencePointsCode = 3510, kReleaseInfluenceCode = 3511,
                         kSelectElementsCode = 3678;

    CDlgParam(double start, int32_t execute)
        : CDlgBase(DialogKind::Param), value(start), executeEnabled(execute)
    {}

    double value;
    int32_t executeEnabled; // "実行" usable

    std::unique_ptr<CjxDialog> Clone() const override { return std::make_unique<CDlgParam>(*this); }
    // The value's limits: 0 and 10^6 pixels.
    static double Upper();

    void DoDataExchange(DataExchange& dx) override;
    // A disabled "実行" does nothing, Enter included.
    bool OnOK() override { return executeEnabled != 0; }
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override;
};
