// The new-file dialog of New.
//
//   NewFileSettings  the page values the dialog shows and returns
//   CDlgNewFile      the model over them
//
// Fields: "dpi", "paper", "userWidth", "userHeight", "orientation",
// "margin.0" to "margin.3", "scaleNumerator", "scaleDenominator".
#pragma once

#include <cstdint>

#include "dialogs/model/jx_dialog.h"

struct NewFileSettings {
    double dpi = 200;
    int32_t paperIndex = 1;
    int32_t userWidth = 0;
    int32_t userHeight = 0;
    int32_t orientation = 1;
    double margins[4] = {};
    int32_t scaleNumerator = 1;
    int32_t scaleDenominator = 1;
};

class CDlgNewFile : public CjxDialog {
public:
    // Nothing finer opens again once saved (the document's kMaxSheetDpi).
    static constexpr double kMinDpi = 50, kMaxDpi = 2000;

    explicit CDlgNewFile(const NewFileSettings& shown)
        : CjxDialog(DialogKind::NewFile), settings(shown)
    {}

    NewFileSettings settings;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgNewFile>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
};
