// The row check-box ids of the element filter's colour and line-type
// lists: 300 colours (more than the 281 rows a range of 5100 … 5380
// holds) and the 33 line types each get an id of their own that maps back
// to their own list and row.
#include <gtest/gtest.h>

#include <set>

#include "dialogs/model/check_list_ids.h"

TEST(CheckListIds, ThreeHundredColoursKeepClearOfTheLineTypes)
{
    std::set<uint32_t> taken;
    const auto give = [&](CheckList list, uint32_t rows) {
        for (uint32_t row = 0; row < rows; ++row) {
            const std::optional<uint32_t> id = CheckListRowId(list, row);
            ASSERT_TRUE(id) << row;
            EXPECT_TRUE(taken.insert(*id).second) << "id " << *id << " given twice";
            EXPECT_EQ(CheckListRowOf(*id), (CheckListRow{list, row}));
        }
    };
    give(CheckList::Colour, 300);
    give(CheckList::LineType, 33);
    // Hand-picked ends: the first and the 300th colour, the first and
    // last line type.
    EXPECT_EQ(CheckListRowId(CheckList::Colour, 0), 5100u);
    EXPECT_EQ(CheckListRowId(CheckList::Colour, 299), 5399u);
    EXPECT_EQ(CheckListRowId(CheckList::LineType, 0), 5500u);
    EXPECT_EQ(CheckListRowId(CheckList::LineType, 32), 5532u);
    // Rows beyond a range get no id rather than a neighbour's.
    EXPECT_FALSE(CheckListRowId(CheckList::Colour, 400));
    EXPECT_FALSE(CheckListRowId(CheckList::LineType, 33));
    for (const uint32_t outside : {5099u, 5533u, 0u})
        EXPECT_FALSE(CheckListRowOf(outside)) << outside;
}
