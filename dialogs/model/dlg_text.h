// The text dialog of the edit-text command.
//
//   TextDialogRequest  what the command shows and reads back
//   CDlgText           the model over it
//
// Fields: "text" (lines broken by CR LF, as the entity keeps them), "face"
// (the font's face name), "fontHeight" (device units of the screen, not
// shown by the face), "fixedHeight" and "height" (the fixed height in mm,
// 2.5 shown while none is set).
#pragma once

#include <string>

#include "dialogs/model/jx_dialog.h"
#include "platform/font.h"

struct TextDialogRequest {
    std::u16string text; // the one selected text's; empty with several
    LogFont font;        // height in device units of the screen
    bool fixedHeight = false;
    double fixedHeightMm = 0;
};

class CDlgText : public CjxDialog {
public:
    static constexpr double kMinHeightMm = 0.1, kMaxHeightMm = 1000;
    static constexpr double kShownHeightMm = 2.5; // while none is set

    explicit CDlgText(const TextDialogRequest& shown) : CjxDialog(DialogKind::Text), request(shown)
    {}

    TextDialogRequest request;

    std::unique_ptr<CjxDialog> Clone() const override { return std::make_unique<CDlgText>(*this); }
    void DoDataExchange(DataExchange& dx) override;
};
