// The font dialog of the text dialogs' font buttons.
//
//   CDlgFont   the model: a working copy of the caller's font, which only
//              OK hands back (`font`), and the flag word that disables
//              the face (bit 0), style (bit 1) and size (bit 2) boxes.
//              While the fixed text size is on the size box is not shown:
//              the size is then typed in millimetres in the caller.
//
// Fields: "face" (text), "bold", "italic", "underline", "strikeOut"
// (checks), "size" (the font height in device units, shown as a positive
// number; a negative height stays a character height).
#pragma once

#include <cstdint>
#include <memory>

#include "dialogs/model/jx_dialog.h"

class CDlgFont : public CjxDialog {
public:
    static constexpr int32_t kNoFace = 1, kNoStyle = 2, kNoSize = 4;

    // `sizeHidden`: the fixed text size is on.
    CDlgFont(const LogFont& shown, int32_t flags, bool sizeHidden)
        : CjxDialog(DialogKind::Font), font(shown), flagWord(flags), hideSize(sizeHidden)
    {}

    LogFont font;
    int32_t flagWord = 0;
    bool hideSize = false;

    std::unique_ptr<CjxDialog> Clone() const override { return std::make_unique<CDlgFont>(*this); }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool SizeShown() const { return !hideSize; }
};
