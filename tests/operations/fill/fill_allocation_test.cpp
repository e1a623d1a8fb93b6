// Placing a fill with each allocation failing in turn (the counting
// operator new of this executable): the fill goes in with the document
// marked modified and its pattern's values written back, or the drawing,
// its modified mark and the hatch values stay as they were and no record
// keeps a state after. A fill that did not go in shows as a leak under the
// address sanitizer.
#include <new>

#include "document/undo_cmd.h"
#include "tests/operations/fill/fill_fixture.h"
#include "tests/support/counting_new.h"

TEST_F(FillTest, PlacedWholeOrNotAtAll)
{
    bool passedTheLast = false;
    int placed = 0, refused = 0;
    for (long n = 1; n < 5000 && !passedTheLast; ++n) {
        SCOPED_TRACE(n);
        Root().Clear();
        for (auto& list : Root().drawOrder)
            list.clear();
        Undo().Clear();
        Doc().SetModifiedFlag(0);
        AddPolygon({{20, 20}, {80, 20}, {80, 60}, {20, 60}});
        const HatchValues values = Doc().hatchValues;
        VCKOpInFill& op = StartFill(0, 1);
        op.PatternValues()[0] = 30;
        Run({Click(50, 40)});
        ASSERT_NE(op.PreviewFill(), nullptr);
        Bench().Frame().lastOption = VCKOpInFill::kPlaceButton;

        const long seen = armed(n, [&] {
            try {
                (void)Doc().OnCmdMsg(CMD_COMMAND_BAR_OPTION);
            } catch (const std::bad_alloc&) {}
        });
        passedTheLast = seen < n;

        EXPECT_FALSE(op.IsBusy());
        if (Root().Count() == 5) {
            ++placed;
            EXPECT_NE(Doc().IsModified(), 0);
            EXPECT_EQ(Doc().hatchValues[0], 30);
            // A record that could keep its after state takes the fill out.
            const CKUndoCmd* record = Undo().Current();
            ASSERT_NE(record, nullptr);
            if (record->hasAfter) {
                ASSERT_NE(Undo().Undo(), 0);
                EXPECT_EQ(Root().Count(), 4);
            }
            continue;
        }
        ++refused;
        ASSERT_EQ(Root().Count(), 4);
        EXPECT_EQ(Doc().IsModified(), 0);
        if (const CKUndoCmd* record = Undo().Current())
            EXPECT_FALSE(record->hasAfter);
        EXPECT_EQ(Doc().hatchValues, values);
    }
    EXPECT_TRUE(passedTheLast);
    EXPECT_GT(placed, 0);
    EXPECT_GT(refused, 0);
}
