// Every allocation of a dimension's commit failing in turn (the counting
// operator new of this executable): the dimension goes in under a record
// and counts as committed, or the drawing stays as it was and the input
// does not count it. Entities not kept show as leaks under the address
// sanitizer.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "operations/dimensions/dimension_makers.h"
#include "operations/dimensions/op_in_ann_dim_ln.h"
#include "platform/profile.h"
#include "resources/command_ids.h"
#include "tests/support/bench_rows.h"
#include "tests/support/counting_new.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(DimCommitAllocation, CommittedCountFollowsTheDrawing)
{
    ResetOptionValues();
    ScratchFolder settings;
    setSettingsFolder(settings.path());
    Options().PointMode.on = 0;
    bool passedTheLast = false;
    int kept = 0, refused = 0;
    for (long n = 1; n < 4000 && !passedTheLast; ++n) {
        SCOPED_TRACE(n);
        OperationBench bench;
        bench.Manager().UseFactoryTable(DimensionFactoryTable());
        bench.Frame().optionLists[kDimChainCombo] = 0; // continuous: the count goes on
        ASSERT_EQ(bench.Manager().CreateOperation(ID_INPUT_DIM_LENGTH_H, 0), 1);
        auto* op = dynamic_cast<VCKOpInAnnDimLn*>(bench.Manager().MainOperation());
        ASSERT_NE(op, nullptr);
        const BenchRow rows[] = {Click(20, 60), Click(80, 40), Move(50, 20)};
        bench.Run(rows);
        ASSERT_EQ(op->GetStep(), 5);
        const int32_t recordsBefore = bench.Document().UndoManager().RecordCount();

        const long seen = armed(n, [&] {
            try {
                (void)op->Commit();
            } catch (const std::bad_alloc&) {
                // Text layout and the views' repaint may fail on the way.
            }
        });
        passedTheLast = seen < n;

        const int32_t count = bench.Document().RootGroup()->Count();
        ASSERT_TRUE(count == 0 || count == 1);
        EXPECT_EQ(op->m_committed, count) << "counted only when appended";
        EXPECT_FALSE(op->IsBusy());
        if (count == 0) {
            ++refused;
            EXPECT_EQ(bench.Document().IsModified(), 0);
            const CKUndoCmd* record = bench.Document().UndoManager().Current();
            EXPECT_TRUE(bench.Document().UndoManager().RecordCount() == recordsBefore ||
                        (record && !record->hasAfter));
        } else {
            ++kept;
            EXPECT_EQ(bench.Document().IsModified(), 1);
            const CKUndoCmd* record = bench.Document().UndoManager().Current();
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->GetType(), kDimCommitUndo);
        }
    }
    EXPECT_TRUE(passedTheLast);
    EXPECT_GT(refused, 0);
    EXPECT_GT(kept, 0);
    setSettingsFolder({});
    ResetOptionValues();
}

} // namespace
