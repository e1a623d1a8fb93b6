// The enlarged-entry dialog of an edit field: a long entry shown in a
// larger field (CjxEdit::ShowExtInput).
//
//   CDlgJxEditExt  the model: the text, the label, where it opens and the
//                  settings of its inner field, copied from the field
//
// Field: "edit", the inner edit field (control 26721), a CjxEdit with the
// outer field's kind, limits and restore value and its messages off.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/model/jx_dialog.h"

class CDlgJxEditExt : public CjxDialog {
public:
    static constexpr std::string_view kField = "edit";

    CDlgJxEditExt() : CjxDialog(DialogKind::JxEditExt) {}

    std::u16string text;
    // Shown above the field when not empty.
    std::u16string label;
    // The screen point the dialog opens at; -1: where the host puts it.
    int32_t x = -1, y = -1;
    // The outer field's modified flag, given to the inner field.
    int32_t modified = 0;
    // The inner field's flag word, restore value and limits.
    uint32_t innerFlags = JxEditFlag::kInitial;
    double innerRestore = 0, innerLower = 0, innerUpper = 0;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgJxEditExt>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
};
