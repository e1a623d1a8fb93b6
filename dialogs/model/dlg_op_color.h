// The colour dialog ("色の設定") and what the frame does with its end.
//
//   CDlgOpColorNew     the model: raster and vector colour modes, the
//                      selection and guide colours as choices 0 … 6 (the
//                      colour table's entries 0, 2 … 12), the background
//   ApplyOpColor       takes the dialog's end into the options
//
// Fields: "raster" and "vector" (1 system colour, 0 the layer's colour),
// "selection" and "guide" (choices 0 … 6), "background" (0 white, 1
// black) and "save", set by the save button before it ends the dialog
// like OK.
//
// The colour table is built once at start-up for its background, so a
// new background takes effect at the next start: it is written to the
// settings at once (with OK too, since the notice promises it) while the
// running program keeps the background it was built with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "dialogs/model/jx_dialog.h"
#include "environment/option_values.h"

inline constexpr int kIdSave = 3019;
inline constexpr int32_t kColourChoices = 7;

class CDlgOpColorNew : public CjxDialog {
public:
    CDlgOpColorNew() : CjxDialog(DialogKind::OpColor) {}
    // The values of the running program.
    static CDlgOpColorNew From(const OptionValues& o);

    int32_t rasterMode = 0; // "ColorR"
    int32_t vectorMode = 0; // "ColorV"
    int32_t selection = 2;  // "ColorSE" / 2
    int32_t guide = 6;      // "ColorG" / 2
    int32_t background = 0; // "ColorB"
    bool save = false;      // the save button ended the dialog

    // The dialog's end from the host's: 3019 for an OK by the save button.
    int End(int hostEnd) const { return hostEnd == kIdOk && save ? kIdSave : hostEnd; }

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgOpColorNew>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
};

struct OpColorResult {
    bool changed = false;     // the child windows are to be repainted
    bool writeFailed = false; // a settings write did not reach the file
};

// `end` 1 or 3019 with any value changed: the options take the dialog's
// values, a changed background is announced (string 50212, warning) and
// written to `optionIni` at once, 3019 writes the whole colour group;
// then the options keep the background the colour table was built with.
// Cancel changes nothing.
OpColorResult ApplyOpColor(const CDlgOpColorNew& dialog, int end, OptionValues& o,
                           const std::filesystem::path& optionIni);
