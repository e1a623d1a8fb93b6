// The resolution dialog for converting the pages of a PDF.
//
//   CDlgInputDpi  the model: the resolution in dpi
//
// Field: "dpi", whole dots per inch.
#pragma once

#include "dialogs/model/jx_dialog.h"

class CDlgInputDpi : public CjxDialog {
public:
    // Pages converted finer would not open again (the document's
    // kMaxSheetDpi).
    static constexpr double kMinDpi = 50, kMaxDpi = 2000;

    explicit CDlgInputDpi(double shown) : CjxDialog(DialogKind::InputDpi), dpi(shown) {}

    double dpi;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgInputDpi>(*this);
    }
    void DoDataExchange(DataExchange& dx) override { dx.RangeDouble("dpi", dpi, kMinDpi, kMaxDpi); }
};
