// Control ids of the row check boxes of the element filter's picture
// lists: one id range per list, so that a click maps back to its list and
// row whatever the number of rows.
//
//   CheckListRowId   the id of a row's check box; none for a row beyond
//                    the list's range
//   CheckListRowOf   the list and row of an id; none outside both ranges
//
// Colours take 5100 onwards and line types 5500 onwards. The colour range
// holds 400 rows, more than the pen table has, and ends where the line
// types begin: a long colour list never reaches a line-type id, and every
// colour row's id stays inside the range the list answers.
#pragma once

#include <cstdint>
#include <optional>

enum class CheckList { Colour, LineType };

inline constexpr uint32_t kColourRowIdFirst = 5100;
inline constexpr uint32_t kColourRowIds = 400;
inline constexpr uint32_t kLineTypeRowIdFirst = 5500;
inline constexpr uint32_t kLineTypeRowIds = 33;
static_assert(kColourRowIdFirst + kColourRowIds <= kLineTypeRowIdFirst,
              "the colour rows must end before the line-type rows begin");

struct CheckListRow {
    CheckList list;
    uint32_t row;
    friend bool operator==(const CheckListRow&, const CheckListRow&) = default;
};

constexpr std::optional<uint32_t> CheckListRowId(CheckList list, uint32_t row)
{
    if (list == CheckList::Colour)
        return row < kColourRowIds ? std::optional<uint32_t>(kColourRowIdFirst + row)
                                   : std::nullopt;
    return row < kLineTypeRowIds ? std::optional<uint32_t>(kLineTypeRowIdFirst + row)
                                 : std::nullopt;
}

constexpr std::optional<CheckListRow> CheckListRowOf(uint32_t id)
{
    if (id >= kColourRowIdFirst && id < kColourRowIdFirst + kColourRowIds)
        return CheckListRow{CheckList::Colour, id - kColourRowIdFirst};
    if (id >= kLineTypeRowIdFirst && id < kLineTypeRowIdFirst + kLineTypeRowIds)
        return CheckListRow{CheckList::LineType, id - kLineTypeRowIdFirst};
    return std::nullopt;
}
