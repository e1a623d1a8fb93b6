/*
 * Holds the rows of a check list, reads the checked values back from them, and formats the numbers
 * and sizes that go with the list. Fill replaces the rows; clicks, selections and bulk changes
 * then work on two separate flags of each row, the check mark and the selection. CheckedValues and
 * Active read the check marks alone, so a change of selection by itself leaves the result as it
 * was.
 */
#include "dialogs/model/filter_check_list.h"

#include <algorithm>

void FilterCheckList::Fill(const std::vector<int32_t>& values,
                           std::u16string (*text)(int32_t value))
{
    rows.clear();
    rows.reserve(values.size());
    for (int32_t v : values)
        rows.push_back({v, text(v), false, false});
}

void FilterCheckList::ClickCheck(size_t row, bool checked)
{
    // A mark that is already set returns before the selection is touched, so repeating a call has
    // no effect.
    if (row >= rows.size() || rows[row].checked == checked)
        return;
    rows[row].checked = checked;
    if (rows[row].selected) {
        for (FilterCheckRow& r : rows)
            if (r.selected)
                r.checked = checked;
        return;
    }
    for (FilterCheckRow& r : rows)
        r.selected = false;
    rows[row].selected = true;
}

void FilterCheckList::Select(const std::vector<size_t>& selected)
{
    for (FilterCheckRow& r : rows)
        r.selected = false;
    for (size_t i : selected)
        if (i < rows.size())
            rows[i].selected = true;
}

std::vector<size_t> FilterCheckList::SelectedRows() const
{
    std::vector<size_t> out;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].selected)
            out.push_back(i);
    return out;
}

void FilterCheckList::SetAll(bool checked)
{
    for (FilterCheckRow& r : rows)
        r.checked = checked;
}

void FilterCheckList::CheckValues(const std::vector<int32_t>& values)
{
    for (FilterCheckRow& r : rows)
        if (std::ranges::find(values, r.value) != values.end())
            r.checked = true;
}

std::vector<int32_t> FilterCheckList::CheckedValues() const
{
    std::vector<int32_t> out;
    for (const FilterCheckRow& r : rows)
        if (r.checked)
            out.push_back(r.value);
    return out;
}

bool FilterCheckList::Active() const
{
    // An empty list, no marks and all marks count as inactive; of 4 rows, 1 to 3 checked ones make
    // it active.
    const auto checked = std::ranges::count_if(rows, [](const auto& r) { return r.checked; });
    return checked > 0 && static_cast<size_t>(checked) < rows.size();
}

namespace {

// "%02d".
std::u16string twoDigits(int32_t value)
{
    std::string s = std::to_string(value);
    if (value >= 0 && s.size() < 2)
        s.insert(0, "0");
    return {s.begin(), s.end()};
}

// k × (dpi / 96 − 1), truncated towards zero.
int32_t growth(int32_t k, int32_t dpi)
{
    // Multiplying first keeps the fraction until the end: 7 at 144 dpi gives 336 / 96 = 3, where
    // 48 / 96 alone would already be 0.
    return k * (dpi - 96) / 96;
}

} // namespace

std::u16string FilterNumberText(int32_t value)
{
    return twoDigits(value);
}

std::u16string FilterWidthText(int32_t widthClass)
{
    // Classes count from 0, so class 0 reads "W01".
    return u"W" + twoDigits(widthClass + 1);
}

int32_t FilterRowButtonSide(int32_t dpi)
{
    return 18 + growth(7, dpi);
}

int32_t FilterListWidth(int32_t dpi, bool widthsList)
{
    return widthsList ? 80 + growth(40, dpi) : 140 + growth(60, dpi);
}
