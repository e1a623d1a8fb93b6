// The sheet's fill and hatch page ("ハッチング"): the pattern of the
// selected fills and up to five of its values.
//
// Fields: "fill.pattern", a choice of the fifteen patterns (HatchPatternName
// 0 … 14; -1 for a fill without boundaries), with its box
// "fill.pattern.apply"; "fill.value1" … "fill.value5", the values of the
// pattern on display in the order of the hatch parameter dialog, each with
// its box "fill.valueN.apply". A slot the pattern does not use is hidden
// and labelled "未定義".
//
// The page keeps the values of every pattern in a record taken from the
// options, the first fill's pattern holding that fill's values; the pattern
// box is on when every fill shares that pattern (a stored solid 0 counts as
// 15 with transparency 100). Choosing another pattern keeps what was typed
// for the one left and shows the kept values of the chosen one, its boxes
// on. Only what the user typed is checked: a value outside its limits, or
// text that is no number, is refused with the range message.
//
// Applying: with the pattern box on every fill takes the pattern, a
// boundary that changes pattern starting from the options' values for it;
// with the box off only the fills already of the page's pattern are
// written. Then each value whose box is on goes to its place in every
// written boundary. Nothing typed or chosen: nothing applies.
#pragma once

#include <array>

#include "dialogs/model/hatch_values.h"
#include "dialogs/model/prop_sheet.h"

class CDlgPropFill : public CDlgPropPageBase {
public:
    static constexpr int kSlots = 5;
    static constexpr std::u16string_view kUndefined = u"未定義";

    CDlgPropFill() : CDlgPropPageBase("fill", u"ハッチング") {}
    std::unique_ptr<CDlgPropPageBase> ClonePage() const override
    {
        return std::make_unique<CDlgPropFill>(*this);
    }

    int32_t pattern = -1; // the pattern on display, 0 … 14
    PropShown choice;     // the pattern field
    PropShown applyPattern;
    std::array<double, kSlots> values{}; // V1 … V5
    std::array<PropShown, kSlots> applyValue{};
    HatchValues kept{}; // the values of every pattern

    // Slot 0 … 4 of the pattern on display: its label and whether it shows.
    std::u16string_view LabelText(int slot) const;
    bool SlotShown(int slot) const;

    void OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool Applies() const override;
    int OnApply() override;

private:
    // The kept values of the pattern on display into V1 … V5, and back.
    void ShowKept();
    void Keep();

    bool patternTouched_ = false; // the user chose a pattern or set its box
};
