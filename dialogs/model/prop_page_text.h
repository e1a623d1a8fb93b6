// The sheet's text page ("文字"): the string, the font and the character
// height of every selected text; each changed text is measured again so
// that its stored width fits its string, font and height.
//
// Fields: "text.string" (lines broken by CR LF; the entities keep U+E084),
// "text.size" (millimetres, 0 to 10000), each with its apply box, and the
// box "text.font.apply". Buttons "text.font" (the font dialog; its OK
// turns the font box on) and "text.edit" (the multi-line text editor).
// Where the selected texts differ the string and the size show empty
// until the user gives them.
#pragma once

#include <string>

#include "dialogs/model/prop_sheet.h"
#include "platform/font.h"

class CDlgPropText : public CDlgPropPageBase {
public:
    static constexpr double kMaxSize = 10000;

    CDlgPropText();
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropText>(*this);
    }

    std::u16string string; // CR LF breaks
    double size = 0;
    LogFont font;
    bool severalStrings = false, severalSizes = false;
    PropShown applyString, applySize, applyFont;

    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Applies() const override;
    int OnApply() override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override;

private:
    std::u16string shownString_;
};
