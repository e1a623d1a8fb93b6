// The check lists of the element filter dialog, without a window: one row
// per value with its check mark and its selection, and the rule the four
// lists share for several selected rows.
//
//   FilterCheckList       the rows; ClickCheck applies the shared rule,
//                         SetAll, CheckedValues, Active for the dialog
//   FilterRowButtonSide   the side of a row's check button for a dpi
//   FilterListWidth       the width of a list's one column for a dpi
//
// The rule: a row's check mark changed by the user on a selected row
// gives every selected row that mark; on a row outside the selection it
// makes that row the whole selection. The colour and line-type lists draw
// their rows as pictures (dialogs/filter_check_lists.h); their rows hold
// the same values and follow the same rule.
//
// Sizes grow with the screen's dpi in whole steps: the growth term
// k × (dpi / 96 − 1) is truncated towards zero, so 144 dpi adds k / 2
// rounded down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FilterCheckRow {
    int32_t value = 0;
    std::u16string text;
    bool checked = false;
    bool selected = false;
};

class FilterCheckList {
public:
    std::vector<FilterCheckRow> rows;

    // One unchecked, unselected row per value, with its text.
    void Fill(const std::vector<int32_t>& values, std::u16string (*text)(int32_t value));

    // The user set row `row`'s check mark to `checked`; nothing for a row
    // out of range or a mark that did not change.
    void ClickCheck(size_t row, bool checked);
    // The selection as the face shows it (rows outside the list ignored).
    void Select(const std::vector<size_t>& selected);
    std::vector<size_t> SelectedRows() const;
    void SetAll(bool checked);
    // Checks the rows whose value `values` holds; the others keep theirs.
    void CheckValues(const std::vector<int32_t>& values);

    // The values of the checked rows, in row order.
    std::vector<int32_t> CheckedValues() const;
    // The list takes part in the filter: some rows checked, not all.
    bool Active() const;
};

// "%02d" of a colour or line-type number; "W%02d" of a width class + 1.
std::u16string FilterNumberText(int32_t value);
std::u16string FilterWidthText(int32_t widthClass);

// 18 + 7 × (dpi / 96 − 1), the growth truncated: the row button is this
// high and two pixels narrower.
int32_t FilterRowButtonSide(int32_t dpi);
// 140 + 60 × (dpi / 96 − 1), the widths list 80 + 40 × (dpi / 96 − 1),
// the growth truncated.
int32_t FilterListWidth(int32_t dpi, bool widthsList);
