// The mark made with each allocation failing in turn (the counting operator
// new of this executable): either the mark went in and the dialog showed,
// or the operation is back at its first point with no mark in the drawing,
// nothing measured and no dialog. Marks not freed show as leaks under the
// address sanitizer.
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_param.h"
#include "document/undo_mgr.h"
#include "entities/line.h"
#include "environment/option_values.h"
#include "operations/param/op_mparam.h"
#include "operations/param/param_makers.h"
#include "resources/command_ids.h"
#include "tests/support/counting_new.h"
#include "tests/support/operation_bench.h"

namespace {

int32_t marksIn(const CKRsVtGrp& root)
{
    int32_t n = 0;
    for (int32_t i = 0; i < root.Count(); ++i)
        n += root.At(i)->GetType() == kTypeMparam;
    return n;
}

TEST(MParamAllocation, MarkGoesInWholeOrTheOperationStartsAgain)
{
    ResetOptionValues();
    ScriptedDialogHost& host = scriptedDialogHost();
    host.Never(DialogKind::Param); // every showing ends with "終了"
    bool passedTheLast = false;
    int made = 0, refused = 0;
    for (long n = 1; n < 5000 && !passedTheLast; ++n) {
        SCOPED_TRACE(n);
        auto bench = std::make_unique<OperationBench>();
        bench->Manager().UseFactoryTable(ParamFactoryTable());
        CFsDoc& doc = bench->Document();
        ASSERT_TRUE(doc.AllocLayerTable());
        doc.layerCount = 1;
        doc.Layer(0).visible = 1;
        doc.vectorMode = 1;
        auto line = std::make_unique<CKRVLine>();
        line->start = {40, 40};
        line->end = {60, 50};
        ASSERT_GT(doc.RootGroup()->AppendEntity(std::move(line), 1), 0);
        ASSERT_EQ(bench->Manager().CreateOperation(ID_MODIFY_PARAM, 0), 1);
        auto* op = dynamic_cast<VCKOpMParam*>(bench->Manager().MainOperation());
        ASSERT_NE(op, nullptr);
        (void)op->OnPoint(0, {0, 0}, {10, 10}, {10, 10});
        (void)op->OnPoint(0, {0, 0}, {20, 10}, {20, 10});
        host.shown.clear();

        bool escaped = false;
        const long seen = armed(n, [&] {
            try {
                (void)op->OnPoint(0, {0, 0}, {15, 0}, {15, 0});
            } catch (const std::bad_alloc&) {
                escaped = true;
            }
        });
        passedTheLast = seen < n;

        if (host.ShownCount(DialogKind::Param) == 1) {
            ++made;
            EXPECT_DOUBLE_EQ(host.Shown<CDlgParam>(DialogKind::Param).value, 10);
        } else if (!escaped) {
            ++refused;
            EXPECT_EQ(op->GetStep(), 0);
            EXPECT_EQ(op->Mark(), nullptr);
        }
        EXPECT_EQ(op->Mark() != nullptr, marksIn(*doc.RootGroup()) == 1);
        EXPECT_EQ(doc.UndoManager().RecordCount(), 0);
        bench.reset(); // the operation goes with its mark
    }
    EXPECT_TRUE(passedTheLast);
    EXPECT_GT(made, 0);
    EXPECT_GT(refused, 0);
    host.shown.clear();
}

} // namespace
