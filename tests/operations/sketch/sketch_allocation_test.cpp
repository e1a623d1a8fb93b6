// Committing a stroke with each allocation failing in turn (the counting
// operator new of this executable): the sketch goes in whole under one
// undo record, or the drawing, its modified mark and the undo records stay
// as they were. Copies not kept show as leaks under the address sanitizer.
#include <gtest/gtest.h>

#include <new>

#include "tests/operations/sketch/sketch_fixture.h"
#include "tests/support/counting_new.h"

namespace {

TEST_F(SketchTest, CommitIsWholeOrNothingWhenMemoryRunsOut)
{
    AddLine({10, 20}, {90, 20});
    bool passedTheLast = false;
    int whole = 0, none = 0;
    for (long n = 1; !passedTheLast && n < 400; ++n) {
        SCOPED_TRACE(n);
        while (Root().Count() > 1)
            (void)Root().RemoveAt(1);
        Undo().Clear();
        Doc().SetModifiedFlag(0);
        VCKOpInPenSketch& op = Start();
        Run({Down(20, 60), Held(40, 60), Held(60, 70)});
        ASSERT_EQ(op.Strokes().size(), size_t(1));
        int made = -1;
        const long seen = armed(n, [&] {
            try {
                made = op.CommitStrokes();
            } catch (const std::bad_alloc&) {
                made = -1;
            }
        });
        passedTheLast = seen < n;
        EXPECT_FALSE(op.IsBusy());
        if (made == 1) {
            ++whole;
            ASSERT_EQ(Types(), (std::vector<int32_t>{kTypeLine, kTypePenSketch}));
            EXPECT_EQ(SketchAt(1)->strokes[0].size(), size_t(3));
            EXPECT_EQ(Doc().IsModified(), 1);
            ASSERT_NE(Undo().Current(), nullptr);
            EXPECT_EQ(Undo().Current()->GetType(), VCKOpInPenSketch::kUndoNewSketch);
            continue;
        }
        ++none;
        EXPECT_EQ(Types(), (std::vector<int32_t>{kTypeLine}));
        EXPECT_EQ(Doc().IsModified(), 0);
        // A record that was opened is closed as failed: it holds no state
        // after, and undo leaves the drawing as it is.
        if (const CKUndoCmd* record = Undo().Current()) {
            EXPECT_FALSE(record->hasAfter);
            (void)Undo().Undo();
            EXPECT_EQ(Types(), (std::vector<int32_t>{kTypeLine}));
        }
    }
    EXPECT_TRUE(passedTheLast);
    EXPECT_GT(whole, 0);
    EXPECT_GT(none, 0);
}

} // namespace
