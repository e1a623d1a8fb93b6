// The text input and replace dialog ("文字入力と置換", template 356) of the
// text placement: the text of the new entity, typed while the operation
// previews it in its box, and the fixed text size.
//
//   CDlgMText  the model. It ends with kInput ("入力(&I)"), kReplace
//              ("置換(&R)") or Cancel; every change of the text, the
//              fixed-size box, the size or the font calls `preview`, which
//              the operation points at its own refresh (command 33100
//              through the frame).
//
// Fields: "text" (lines broken by CR LF), "fixedSize" (check), "size" (mm,
// 0 to 10000, checked only while the box is set; -1 when it does not
// evaluate). The face reports its notices as buttons: "text" (the text
// changed), "fixedSize" (the box clicked), "size" (the size box left);
// the push buttons are "input", "replace", "font" and "edit".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dialogs/model/jx_dialog.h"

class CDlgMText : public CjxDialog {
public:
    static constexpr int kInput = 3608, kReplace = 3607;
    static constexpr double kMaxSizeMm = 10000;

    // `defaultFont` is the font new texts take: the font button puts the
    // chosen face and style into it. The fixed-size box starts at the
    // shared start state, the size at the size last typed.
    CDlgMText(std::u16string startText, LogFont& defaultFont, std::function<void()> preview);

    std::u16string text;
    bool fixedSize = false;
    double size = 0;

    std::unique_ptr<CjxDialog> Clone() const override { return std::make_unique<CDlgMText>(*this); }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view) const override { return true; }
    // Enter in the text makes a new line; nothing ends the dialog with OK.
    bool OnOK() override { return false; }
    // The start state of the fixed-size box and the size last typed go
    // back to what they were; the fixed text size stays as switched.
    void OnCancel() override;

private:
    void Preview() const;
    void ChooseFont();
    void EditText();

    bool recognitionBefore_;
    double lastTypedBefore_;
    LogFont* defaultFont_;
    std::function<void()> preview_;
};
