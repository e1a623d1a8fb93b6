// The point mode dialog ("ポイントモードの設定", template 390): which kinds
// of points the object snap recognises, the size of its search area and
// the angle increment of angle-constrained input.
//
//   CDlgSetPMode     the model
//   ApplySetPMode    what the command does with the dialog's end
//
// Unlike the other option dialogs OK writes the point-mode group to the
// settings file at once; the exit writes it again.
//
// Fields: the checks "end" (0x02), "intersection" (0x04), "vertex"
// (0x08), "onElement" (0x10), "free" (0x01) and "midpoint" (0x20) of the
// kind bits; "area" (0 大, 1 中, 2 小); "angle" (degrees, 1 to 180).
#pragma once

#include <filesystem>
#include <memory>

#include "dialogs/model/dlg_base.h"
#include "environment/option_values.h"

class CDlgSetPMode : public CDlgBase {
public:
    // The values of the running program.
    explicit CDlgSetPMode(const OptionValues& o);

    bool end = false;
    bool intersection = false;
    bool vertex = false;
    bool onElement = false;
    bool free = false;
    bool midpoint = false;
    int32_t area = 1;
    double angle = 45;

    // `kinds` with the six bits set or cleared by the checks; other bits
    // as they were.
    int32_t Kinds(int32_t kinds) const;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgSetPMode>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
};

// OK: the options take the kinds, the search area and the angle, and the
// point-mode group goes to `optionIni`; false when that write failed.
// Cancel changes nothing.
bool ApplySetPMode(const CDlgSetPMode& dialog, int end, OptionValues& o,
                   const std::filesystem::path& optionIni);
