// The resolution dialog for converting the pages of a PDF ("解像度").
//
//   CDlgInputDPI  the model: the resolution typed or chosen from the list
//
// Field: "dpi", an editable list of 400 … 800 dots per inch. The entry
// chosen last in this run is shown first (400 at start). OK takes what
// the field holds when it is 30 … 2000 and refuses anything else with
// the range message: pages converted outside it would not open.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dialogs/model/jx_dialog.h"

class CDlgInputDPI : public CjxDialog {
public:
    static constexpr double kMinDpi = 30, kMaxDpi = 2000;
    static constexpr std::array<int32_t, 5> kEntries = {400, 500, 600, 700, 800};

    explicit CDlgInputDPI(double shown) : CjxDialog(DialogKind::InputDpi), dpi(shown) {}
    // The entry chosen last in this run, what the dialog opens with.
    static double LastChosen() { return kEntries[size_t(lastEntry_)]; }

    double dpi;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgInputDPI>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    // Remembers the entry the accepted value is, if it is one.
    bool OnOK() override;

private:
    static inline int32_t lastEntry_ = 0;
};
