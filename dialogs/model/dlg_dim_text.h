// The dimension value text dialog ("寸法値編集", template 1056) of the
// dimension selection: the value text of the selected dimensions with
// symbol and markup buttons, a tolerance text composed from deviations
// (plain, or in degrees, minutes and seconds for angles), the number
// format of the measured value and the history of texts entered before
// (section "DimTextStack" of the option settings file).
//
//   CDlgDimText      the model
//   kDimTextButtons  its insert buttons (full-width and half-width forms)
//   DimFormatField   one number-format field with its several-values state
//
// Fields: "value" (3128), "selStart", "selEnd", "number" (3559), "upper",
// "lower" (3560, 3561), the use marks "useNumber", "useUpper", "useLower",
// "decimals" (0 … 6), "zeroDisplay" (0 "非表示", 1 "表示"), "grouping"
// (0 "非表示", 1 "カンマ", 2 "スペース"); in angle mode "upperSign",
// "upperDeg", "upperMin", "upperSec", "useUpperAngle" and the same for
// "lower…"; "history" (the entry chosen). Buttons: each insert button by
// its name, "clearHistory", "tolerance", "pickHistory".
//
// A field in the several-values state leaves it once its content changes;
// OK writes back only the fields that left it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/dim_value_text.h"
#include "dialogs/model/jx_dialog.h"

inline constexpr std::array<ValueInsertButton, 25> kDimTextButtons{{
    {3594, "radius", u"Ｒ", u"Ｒ", u"R", true},
    {3588, "diameter", u"φ", u"φ", u"φ", true},
    {3595, "chamfer", u"Ｃ", u"Ｃ", u"C", true},
    {3596, "square", u"□", u"□", u"□", true},
    {3591, "degree", u"°", u"°", u"°", true},
    {3592, "prime", u"′", u"′", u"′", true},
    {3593, "doublePrime", u"″", u"″", u"″", true},
    {3589, "plusMinus", u"±", u"±", u"±", true},
    {3590, "times", u"×", u"×", u"×", true},
    {3597, "openParen", u"（", u"（", u"(", true},
    {3598, "closeParen", u"）", u"）", u")", true},
    {3576, "superscript", u"上付(&U)", u"\uE082", u"\uE082", true},
    {3577, "subscript", u"下付(&D)", u"\uE083", u"\uE083", true},
    {3644, "centred", u"中央(&M)", u"\uE090", u"\uE090", true},
    {3578, "stacked", u"重書(&L)", u"\uE085", u"\uE085", true},
    {3579, "normalPosition", u"通常(&N)", u"\uE086", u"\uE086", true},
    {3580, "overline", u"上線(&P)", u"\uE089", u"\uE089", true},
    {3582, "underline", u"下線(&O)", u"\uE08A", u"\uE08A", true},
    {3645, "exact", u"正確(&V)", u"\uE08F", u"\uE08F", true},
    {3584, "decorationEnd", u"末端(&E)", u"\uE08C", u"\uE08C", true},
    {3581, "reduced", u"縮小(&S)", u"\uE087", u"\uE087", true},
    {3585, "lineBreak", u"改行(&R)", u"\uE084", u"\uE084", true},
    {3583, "normalSize", u"通常(&T)", u"\uE088", u"\uE088", false},
    {3586, "reserved80", u"\uE080", u"\uE080", u"\uE080", false},
    {3587, "reserved81", u"\uE081", u"\uE081", u"\uE081", false},
}};

struct DimFormatField {
    int32_t value = 0;
    bool several = false; // the selected dimensions differ in it
    bool applies = true;  // off: disabled, and its value is not shown
    bool changed = false; // set by OK: the value is to be written
    // As Start found it: OK writes a field that left the several-values
    // state or whose value moved.
    int32_t start = 0;
    bool startSeveral = false;
};

class CDlgDimText : public CjxDialog {
public:
    // Reads the history from `iniPath` (created when missing); the
    // tolerance fields start from the tolerance defaults and the insert
    // buttons follow the full-width text option.
    explicit CDlgDimText(std::filesystem::path iniPath);
    CDlgDimText();

    // In: the working text and the text shown (the result text); out
    // after OK: the result.
    std::u16string workingText, resultText;
    std::u16string valueString; // the value field
    double number = 0, upper = 0.1, lower = -0.1;
    std::u16string upperText = u"0.1", lowerText = u"-0.1";
    bool useNumber = false, useUpper = false, useLower = false;
    DimFormatField decimals, zeroDisplay, grouping;
    int32_t angleMode = 0;
    AngleDeviation upperAngle, lowerAngle;
    // Bit 7 in: the texts differ; bit 0 out: the value field holds one
    // text for all.
    uint8_t textState = 0;
    bool fullWidth = false;
    bool documentActive = true; // without one OK does nothing
    std::vector<std::u16string> history;
    int32_t chosen = -1;
    int32_t selStart = -1, selEnd = -1;
    int32_t caret = -1;
    std::filesystem::path ini;

    // The selection used when the face reports none, shared by every
    // showing; -1 when none was seen yet.
    static int32_t& LastSelectionStart();
    static int32_t& LastSelectionEnd();

    // Takes the working and result texts into the value field and
    // remembers the format fields as they start.
    void Start();
    bool ValueSeveral() const { return valueSeveral_; }

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgDimText>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view) const override { return true; }
    // Enter in a tolerance field sets its use mark.
    void OnEditEnter(std::string_view field) override;
    bool TakesEditEnter(std::string_view field) const override
    {
        return field == "upper" || field == "lower" || field == "number";
    }
    bool OnOK() override;

    void InsertText(std::u16string_view inserted);
    // Whether the tolerance button takes input.
    bool ToleranceEnabled() const;

private:
    void Mark(bool& mark, bool on, std::u16string& text);
    void ComposeTolerance();

    bool valueSeveral_ = false;
};
