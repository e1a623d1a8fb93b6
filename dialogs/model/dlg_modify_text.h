// The text edit dialog ("文字編集", template 354) of the view's edit-text
// command: the text, font and size of the selected texts.
//
//   CDlgModifyText  the model. With several texts selected the text box is
//                   empty and disabled, and OK waits until the size, the
//                   fixed-size box or the font was changed; a single text
//                   may not be emptied.
//
// Fields: "text" (at most 128 characters, lines broken by CR LF), "size"
// (mm, an expression, 0 to 10000), "fixedSize" (check). Notices as
// buttons: "fixedSize" (the box clicked), "size" (the size changed);
// push button "font".
#pragma once

#include <memory>
#include <string>

#include "dialogs/model/jx_dialog.h"

class CDlgModifyText : public CjxDialog {
public:
    static constexpr size_t kMaxTextLength = 128;
    static constexpr double kMaxSizeMm = 10000;

    // `shownText` empty with several texts; `shownFont` the first text's.
    // The size and the box start at the shared fixed text size.
    CDlgModifyText(std::u16string shownText, const LogFont& shownFont);

    LogFont font;
    std::u16string text;
    double size = 0;
    bool fixedSize = false;
    bool textEnabled = true;
    bool fontChanged = false;

    // Whether the user touched the size, the fixed-size box or the font
    // since the dialog opened (one flag for the process).
    static bool& Changed();

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgModifyText>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override { return button != "font"; }
    bool OnOK() override;
};
