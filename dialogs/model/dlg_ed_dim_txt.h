// The dimension value editor ("寸法値編集", template 389): one value text
// with buttons that insert dimension symbols and markup codes at the
// caret, a small tolerance composer, and the history of earlier texts
// ("スタック", section "TextStack" of the option settings file).
//
//   CDlgEdDimTxt      the model
//   kEdDimTxtButtons  its insert buttons
//   EditDimValueText  the entry other dialogs open it through: the value
//                     in, the edited value out on OK
//
// Fields: "value" (3128), "selStart" and "selEnd" (the value's selection
// as the face reports it, -1 none), "tolValue", "tolUpper", "tolLower"
// (3559 … 3561), "history" (the entry chosen, -1 none). Buttons: each
// insert button by its name, "clearHistory", "tolerance", "pickHistory"
// (a double click or Enter on the chosen entry).
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/dim_value_text.h"
#include "dialogs/model/jx_dialog.h"

inline constexpr std::array<ValueInsertButton, 23> kEdDimTxtButtons{{
    {3594, "radius", u"Ｒ", u"Ｒ", u"Ｒ", true},
    {3588, "diameter", u"φ", u"φ", u"φ", true},
    {3595, "chamfer", u"Ｃ", u"Ｃ", u"Ｃ", true},
    {3596, "square", u"□", u"□", u"□", true},
    {3591, "degree", u"°", u"°", u"°", true},
    {3592, "prime", u"′", u"′", u"′", true},
    {3593, "doublePrime", u"″", u"″", u"″", true},
    {3589, "plusMinus", u"±", u"±", u"±", true},
    {3590, "times", u"×", u"×", u"×", true},
    {3597, "openParen", u"（", u"（", u"（", true},
    {3598, "closeParen", u"）", u"）", u"）", true},
    {3586, "reserved80", u"\uE080", u"\uE080", u"\uE080", false},
    {3587, "reserved81", u"\uE081", u"\uE081", u"\uE081", false},
    {3576, "superscript", u"上付(&U)", u"\uE082", u"\uE082", true},
    {3577, "subscript", u"下付(&D)", u"\uE083", u"\uE083", true},
    {3585, "lineBreak", u"改行(&N)", u"\uE084", u"\uE084", true},
    {3578, "stacked", u"重書(&L)", u"\uE085", u"\uE085", true},
    {3579, "normalPosition", u"通常(&Q)", u"\uE086", u"\uE086", true},
    {3581, "reduced", u"縮小(&S)", u"\uE087", u"\uE087", true},
    {3583, "normalSize", u"通常(&T)", u"\uE088", u"\uE088", true},
    {3580, "overline", u"上線(&P)", u"\uE089", u"\uE089", true},
    {3582, "underline", u"下線(&O)", u"\uE08A", u"\uE08A", true},
    {3584, "decorationEnd", u"末端(&E)", u"\uE08C", u"\uE08C", true},
}};

class CDlgEdDimTxt : public CjxDialog {
public:
    // Reads the history from the option settings file `iniPath`, which is
    // created when missing.
    CDlgEdDimTxt(std::u16string_view value, std::filesystem::path iniPath);
    // The option settings file of the settings folder.
    explicit CDlgEdDimTxt(std::u16string_view value);

    std::u16string value; // in: the text to edit; out after OK: the edited one
    std::u16string edit;  // the value field
    std::u16string tolValue, tolUpper, tolLower;
    std::vector<std::u16string> history;
    int32_t chosen = -1;
    int32_t selStart = -1, selEnd = -1;
    int32_t caret = -1; // where an insert left the caret
    std::filesystem::path ini;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgEdDimTxt>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view) const override { return true; }
    // Adds the text to the history unless known, then writes the history.
    bool OnOK() override;

    // Replaces the value field's selection by `inserted`.
    void InsertText(std::u16string_view inserted);
};

// Shows the editor over `value`; true and the edited text on OK.
bool EditDimValueText(std::u16string& value);
