// The layer choice of the image turn commands: a headless model of its
// target flags and rules, and a plain Qt face (a list of the layers with a
// check box each) over it.
//
//   CDlgImgLayerSelect        the model: every layer a target at first;
//                             on OK the flags go back to the command
//   RunImgLayerSelectFace     the modal Qt face; false on Cancel
//
// The model asks its question through the UI services, so that tests drive
// it without a display.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

class CDlgImgLayerSelect {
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

private:
    std::vector<std::u16string> names_;
    std::vector<int32_t> targets_;
};

bool RunImgLayerSelectFace(QWidget* parent, CDlgImgLayerSelect& model,
                           std::array<int32_t, 255>& choice);
