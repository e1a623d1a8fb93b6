// Every allocation of a cloud's or a free curve's commit failing in turn
// (the counting operator new of this executable): the new entities go in
// whole, under a record, and mark the drawing, or the drawing, its
// draw-order lists, its selection and its modified mark stay exactly as
// they were. Entities not kept show as leaks under the address sanitizer.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_input_rect.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/arc.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/draw/draw_input.h"
#include "operations/draw/draw_makers.h"
#include "operations/draw/op_in_cloud.h"
#include "operations/draw/op_in_spline.h"
#include "platform/profile.h"
#include "resources/command_ids.h"
#include "tests/support/bench_rows.h"
#include "tests/support/counting_new.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

// A bench with layers, the drawing factory and a line already drawn and
// selected, as a selection the commit must leave alone.
struct Drawing {
    // Each Drawing owns a bench of its own, so nothing a failed commit leaves behind reaches the
    // next turn of the loop.
    std::unique_ptr<OperationBench> bench = std::make_unique<OperationBench>();

    Drawing()
    {
        bench->Manager().UseFactoryTable(DrawFactoryTable());
        bench->Frame().optionLists[kOpenClosedList] = 0;
        CFsDoc& doc = bench->Document();
        // The layer table must exist before Layer(0) is written.
        EXPECT_TRUE(doc.AllocLayerTable());
        doc.layerCount = 1;
        doc.Layer(0).visible = 1;
    }
    CFsDoc& Doc() { return bench->Document(); }
    CKRsVtGrp& Root() { return *Doc().RootGroup(); }
    void AddSelectedLine()
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = {5, 5};
        line->end = {7, 9};
        EXPECT_GT(Root().AppendEntity(std::move(line), 1), 0);
        // The status bit goes on before the selection is collected, so the line's own flag and the
        // document's selection agree.
        Root().At(Root().Count() - 1)->OrStatus(kStatusSelected);
        Root().CollectSelection(Doc().selection);
        // Appending counts as setup, so the mark is cleared last and a later mark can only come
        // from the commit.
        Doc().SetModifiedFlag(0);
    }
};

// Holds the state that outlives a single test: option values, the settings folder and the scripted
// answers to the pitch dialog. The constructor sets them and the destructor puts them back.
class RectsAllocation : public ::testing::Test {
protected:
    RectsAllocation()
    {
        ResetOptionValues();
        setSettingsFolder(settings.path());
        Options().PointMode.on = 0;
        scriptedDialogHost().Always(DialogKind::InputPitch, {{}});
    }
    ~RectsAllocation() override
    {
        scriptedDialogHost().Never(DialogKind::InputPitch);
        scriptedDialogHost().shown.clear();
        // The folder setting is cleared here, while the scratch folder still exists, because
        // members are destroyed only after this body ends.
        setSettingsFolder({});
        ResetOptionValues();
    }
    ScratchFolder settings;
};

} // namespace

TEST_F(RectsAllocation, CloudGoesInWholeOrNotAtAll)
{
    bool passedTheLast = false;
    int whole = 0, none = 0;
    // Turn n makes the n-th allocation fail. If the commit made 40 allocations, turns 1 to 40
    // would each fail one, and turn 41 would see only 40, run without a failure and end the loop.
    // The limit of 2000 stops a loop that never gets there.
    for (long n = 1; n < 2000 && !passedTheLast; ++n) {
        SCOPED_TRACE(n);
        Drawing d;
        ASSERT_EQ(d.bench->Manager().CreateOperation(ID_INPUT_CLOUD, 0), 1);
        auto* op = dynamic_cast<VCKOpInCloud*>(d.bench->Manager().MainOperation());
        ASSERT_NE(op, nullptr);
        d.bench->Run(std::vector<BenchRow>{Click(10, 10), Click(110, 60)});
        // Added after the clicks and before the snapshots below, so both the list and the record
        // count include the line.
        d.AddSelectedLine();
        const std::vector<EntityId> orderBefore = d.Root().drawOrder[2];
        const int32_t recordsBefore = d.Doc().UndoManager().RecordCount();

        const long seen = armed(n, [&] {
            // The exception is caught inside the armed call, so the allocation count still comes
            // back after a failure.
            try {
                (void)op->OnOptionCommand(kFinishButton);
            } catch (const std::bad_alloc&) {
                // The views' repaint may fail after the drawing changed.
            }
        });
        passedTheLast = seen < n;

        const int32_t count = d.Root().Count();
        // Either the line alone or the line plus 16 arcs; any number between means a cloud that
        // went in partly.
        ASSERT_TRUE(count == 1 || count == 17) << count << " entities";
        if (count == 1) {
            ++none;
            EXPECT_EQ(d.Root().drawOrder[2], orderBefore);
            EXPECT_EQ(d.Doc().IsModified(), 0);
            EXPECT_TRUE(d.Root().At(0)->IsSelected()) << "the selection as before";
            EXPECT_EQ(d.Doc().selection.total, 1);
            const CKUndoCmd* record = d.Doc().UndoManager().Current();
            // A record may have been opened before the failure, but then it must lack its after
            // state.
            EXPECT_TRUE(d.Doc().UndoManager().RecordCount() == recordsBefore ||
                        (record && !record->hasAfter));
        } else {
            ++whole;
            EXPECT_EQ(d.Doc().IsModified(), 1);
            const std::vector<EntityId>& order = d.Root().drawOrder[2];
            EXPECT_EQ(order.size(), 17u) << "every arc in its list once";
            // Index 0 is the line drawn beforehand, so the arcs start at 1.
            for (int32_t i = 1; i < count; ++i) {
                EXPECT_EQ(std::count(order.begin(), order.end(), d.Root().At(i)->id), 1);
                // Either flag is enough: an arc is the head of the group or a member of it.
                EXPECT_NE(d.Root().At(i)->GetStatus() & (kStatusGroupHead | kStatusGroupMember),
                          0u);
            }
            const CKUndoCmd* record = d.Doc().UndoManager().Current();
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->GetType(), kCloudUndo);
            // Undo is tried only on a record that has its after state; it must leave the line
            // alone with its old draw order.
            if (record->hasAfter) {
                ASSERT_NE(d.Doc().UndoManager().Undo(), 0);
                EXPECT_EQ(d.Root().Count(), 1);
                EXPECT_EQ(d.Root().drawOrder[2], orderBefore);
            }
        }
    }
    EXPECT_TRUE(passedTheLast);
    // Both outcomes must have occurred, or one branch above would have passed without ever being
    // run.
    EXPECT_GT(whole, 0);
    EXPECT_GT(none, 0);
}

TEST_F(RectsAllocation, FreeCurveGoesInOrTheDrawingStaysUnmarked)
{
    bool passedTheLast = false;
    for (long n = 1; n < 2000 && !passedTheLast; ++n) {
        SCOPED_TRACE(n);
        Drawing d;
        ASSERT_EQ(d.bench->Manager().CreateOperation(ID_INPUT_SPLINE, 0), 1);
        auto* op = dynamic_cast<VCKOpInSpline*>(d.bench->Manager().MainOperation());
        ASSERT_NE(op, nullptr);
        d.bench->Run(std::vector<BenchRow>{Click(20, 20), Click(60, 50), Click(100, 30)});
        // No line is added here, so the drawing starts empty and unmarked, and any mark found
        // later comes from the commit.
        d.Doc().SetModifiedFlag(0);
        bool escaped = false;
        const long seen = armed(n, [&] {
            try {
                (void)op->OnOptionCommand(kFinishButton);
            } catch (const std::bad_alloc&) {
                escaped = true;
            }
        });
        passedTheLast = seen < n;
        const int32_t count = d.Root().Count();
        ASSERT_TRUE(count == 0 || count == 1);
        if (!escaped) {
            // Count is 0 or 1 here, so it doubles as the expected mark: a curve that went in marks
            // the drawing, none leaves it unmarked.
            EXPECT_EQ(d.Doc().IsModified(), count);
        }
        // Holds after an escaped exception too; only a curve that went in before the exception
        // escaped leaves the mark unchecked.
        if (count == 0) {
            EXPECT_EQ(d.Doc().IsModified(), 0);
        }
        EXPECT_FALSE(op->IsBusy());
    }
    EXPECT_TRUE(passedTheLast);
}
