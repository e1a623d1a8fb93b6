// The layer choice of the image turn commands.
//
//   CDlgImgLayerSelect        the model: every layer a target at first;
//                             on OK the flags go back to the command
//
// The model asks its question through the UI services. Fields: one check
// a layer, "layer.0", "layer.1", … in the order of the list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/model/jx_dialog.h"

class CDlgImgLayerSelect : public CjxDialog {
public:
    enum class Outcome { Accepted, StayOpen, Cancelled };

    // `names`: one per layer in use; `choice` as the command prepared it.
    CDlgImgLayerSelect(std::vector<std::u16string> names, const std::array<int32_t, 255>& choice);

    const std::vector<std::u16string>& Names() const { return names_; }
    bool IsTarget(size_t layer) const { return layer < targets_.size() && targets_[layer] != 0; }
    void SetTarget(size_t layer, bool on);
    void SelectAll(); // "全選択"
    void ClearAll();  // "全解除"
    void InvertAll(); // "反転(&A)"

    // OK: with no target the question "対象レイヤが指定されていません。
    // 再指定しますか？" (Yes stays open, No cancels); otherwise the flags
    // go into `choice`, which is untouched in the other outcomes.
    Outcome Ok(std::array<int32_t, 255>& choice) const;

    // The command's flags: as it prepared them, and after OK the answer.
    const std::array<int32_t, 255>& Choice() const { return choice_; }

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgImgLayerSelect>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool OnOK() override;

private:
    std::vector<std::u16string> names_;
    std::vector<int32_t> targets_;
    std::array<int32_t, 255> choice_;
};
