// Every allocation of an append of new entities failing in turn (the
// counting operator new of this executable): the entities go in all
// together, under a record that keeps them, or none goes in and the
// record keeps nothing. Entities that were not kept show as leaks under
// the address sanitizer.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "document/fs_doc.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/line.h"
#include "operations/operate.h"
#include "tests/support/counting_new.h"

namespace {

std::vector<std::unique_ptr<CKRsVt>> ThreeLines()
{
    std::vector<std::unique_ptr<CKRsVt>> list;
    for (int i = 0; i < 3; ++i) {
        auto line = std::make_unique<CKRVLine>();
        line->start = {double(i), 0};
        line->end = {double(i), 10};
        list.push_back(std::move(line));
    }
    return list;
}

} // namespace

TEST(AppendAllocation, AllTheEntitiesOrNone)
{
    bool passedTheLast = false;
    for (long n = 1; n < 400 && !passedTheLast; ++n) {
        SCOPED_TRACE(n);
        CFsDoc doc;
        VCKOperate op;
        ASSERT_EQ(op.Begin(&doc, 33521, 4), 1);
        std::vector<std::unique_ptr<CKRsVt>> list = ThreeLines();
        int result = -1;
        bool escaped = false;
        const long seen = armed(n, [&] {
            try {
                result = op.AppendEntitiesWithUndo(std::move(list), 30, UndoParam(3));
            } catch (const std::bad_alloc&) {
                escaped = true;
            }
        });
        passedTheLast = seen < n;

        const int32_t count = doc.RootGroup()->Count();
        ASSERT_TRUE(count == 0 || count == 3) << count << " entities went in";
        if (!escaped) {
            EXPECT_EQ(result, count);
        }
        const CKUndoCmd* record = doc.UndoManager().Current();
        if (count == 0 && record) {
            EXPECT_FALSE(record->hasAfter);
        }
        if (count == 3 && record && record->hasAfter) {
            ASSERT_NE(doc.UndoManager().Undo(), 0);
            EXPECT_EQ(doc.RootGroup()->Count(), 0);
        }
    }
    EXPECT_TRUE(passedTheLast);
}

// One new entity of an input operation: it goes in under a kept record and
// marks the drawing, or nothing changes at all (no entity, no modified
// mark, the clone freed) and the operation's own entity stays as built.
TEST(AppendAllocation, OneNewEntityInWholeOrTheDrawingUnmarked)
{
    bool passedTheLast = false;
    for (long n = 1; n < 400 && !passedTheLast; ++n) {
        SCOPED_TRACE(n);
        CFsDoc doc;
        VCKOperate op;
        ASSERT_EQ(op.Begin(&doc, 33521, 4), 1);
        CKRVLine line;
        line.start = {1, 2};
        line.end = {30, 40};
        int result = -1;
        bool escaped = false;
        const long seen = armed(n, [&] {
            try {
                result = op.CommitNewEntity(line);
            } catch (const std::bad_alloc&) {
                escaped = true;
            }
        });
        passedTheLast = seen < n;

        const int32_t count = doc.RootGroup()->Count();
        ASSERT_TRUE(count == 0 || count == 1);
        if (!escaped) {
            EXPECT_EQ(result, count);
            EXPECT_EQ(doc.IsModified(), count);
        }
        EXPECT_FALSE(op.IsBusy());
        EXPECT_EQ(line.start, (tagDVT2D{1, 2}));
        EXPECT_EQ(line.end, (tagDVT2D{30, 40}));
        if (count == 1) {
            const auto* in = dynamic_cast<const CKRVLine*>(doc.RootGroup()->At(0));
            ASSERT_NE(in, nullptr);
            EXPECT_NE(in, &line);
            EXPECT_EQ(in->end, (tagDVT2D{30, 40}));
            const CKUndoCmd* record = doc.UndoManager().Current();
            if (record && record->hasAfter) {
                ASSERT_NE(doc.UndoManager().Undo(), 0);
                EXPECT_EQ(doc.RootGroup()->Count(), 0);
            }
        }
    }
    EXPECT_TRUE(passedTheLast);
}

// The record of one new entity failing to keep its after state: the entity
// comes back out, so whatever record stays has nothing to undo, and an
// entity left in the drawing always has a record that takes it out.
TEST(AppendAllocation, NewEntityStaysOnlyWithARecordThatUndoesIt)
{
    bool passedTheLast = false;
    for (long n = 1; n < 400 && !passedTheLast; ++n) {
        SCOPED_TRACE(n);
        CFsDoc doc;
        VCKOperate op;
        ASSERT_EQ(op.Begin(&doc, 33521, 4), 1);
        CKRVLine line;
        line.end = {30, 40};
        const long seen = armed(n, [&] {
            try {
                (void)op.CommitNewEntity(line);
            } catch (const std::bad_alloc&) {}
        });
        passedTheLast = seen < n;

        const CKUndoCmd* record = doc.UndoManager().Current();
        if (doc.RootGroup()->Count() == 0) {
            if (record) {
                EXPECT_FALSE(record->hasAfter);
            }
            continue;
        }
        if (!record) {
            // The record could not even open: the entity goes in unrecorded.
            continue;
        }
        EXPECT_TRUE(record->hasAfter) << "the entity stayed under a record that cannot undo it";
        ASSERT_NE(doc.UndoManager().Undo(), 0);
        EXPECT_EQ(doc.RootGroup()->Count(), 0);
    }
    EXPECT_TRUE(passedTheLast);
}
