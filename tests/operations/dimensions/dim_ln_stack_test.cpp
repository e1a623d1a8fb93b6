// Chained linear dimensions on the operation bench: where the next one
// starts, and whether it goes on along the chain's line or stands one
// spacing farther out (or in), checked against definition points worked
// out by hand (y runs down the sheet; the spacing is 10 mm, the text
// height 5 mm).
//
// Every case starts with the same first dimension: from H = (20, 60) to
// I = (60, 50), horizontal, its line at y = 20 with the text above it, so
// the text side of the chain is up (−y) and the text hint lies at
// (40, 19).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/undo_mgr.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "operations/dimensions/dimension_makers.h"
#include "operations/dimensions/op_in_ann_dim_ln.h"
#include "platform/profile.h"
#include "resources/command_ids.h"
#include "tests/operations/saved_bytes.h"
#include "tests/support/bench_rows.h"
#include "tests/support/operation_bench.h"
#include "tests/support/scratch_folder.h"

namespace {

const BenchRow kRight[] = {{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}};

class DimLnStackTest : public ::testing::Test {
protected:
    DimLnStackTest()
    {
        ResetOptionValues();
        setSettingsFolder(settings.path());
        Options().PointMode.on = 0;
        Options().DimComm.span = 10;
        Options().DimText.height = 5;
        NewBench();
    }
    // An empty drawing on a bench of its own.
    void NewBench()
    {
        bench.reset();
        bench = std::make_unique<OperationBench>();
        bench->Manager().UseFactoryTable(DimensionFactoryTable());
        bench->Frame().optionLists[kDimChainCombo] = 0; // continuous
        EXPECT_TRUE(doc().AllocLayerTable());
        doc().layerCount = 1;
        doc().Layer(0).visible = 1;
    }
    ~DimLnStackTest() override
    {
        bench.reset();
        setSettingsFolder({});
        ResetOptionValues();
    }

    CFsDoc& doc() { return bench->Document(); }
    CKRsVtGrp& root() { return *doc().RootGroup(); }
    VCKOpInAnnDimLn& StartChain()
    {
        EXPECT_EQ(bench->Manager().CreateOperation(ID_INPUT_DIM_LENGTH_H, 0), 1);
        auto* op = dynamic_cast<VCKOpInAnnDimLn*>(bench->Manager().MainOperation());
        EXPECT_NE(op, nullptr);
        bench->Run(
            std::vector<BenchRow>{Click(20, 60), Click(60, 50), Move(40, 20), Click(40, 20)});
        EXPECT_EQ(root().Count(), 1);
        EXPECT_EQ(op->GetStep(), 3);
        return *op;
    }
    const CKRVDiml& Dim(int32_t i)
    {
        const auto* d = dynamic_cast<const CKRVDiml*>(root().At(i));
        EXPECT_NE(d, nullptr);
        return *d;
    }

    ScratchFolder settings;
    std::unique_ptr<OperationBench> bench;
};

struct Want {
    tagDVT2D p0, p1, foot1, foot2, line1, line2;
    double value;
    int chainState, chainKey;
};

void ExpectDim(const CKRVDiml& d, const Want& w)
{
    const std::pair<tagDVT2D, tagDVT2D> points[] = {
        {d.m_ptDef1, w.p0},     {d.m_ptDef2, w.p1},     {d.m_ptFoot1, w.foot1},
        {d.m_ptFoot2, w.foot2}, {d.m_ptLine1, w.line1}, {d.m_ptLine2, w.line2},
    };
    for (size_t k = 0; k < std::size(points); ++k) {
        EXPECT_NEAR(points[k].first.x, points[k].second.x, 1e-9) << "P" << k;
        EXPECT_NEAR(points[k].first.y, points[k].second.y, 1e-9) << "P" << k;
    }
    EXPECT_NEAR(d.GetMeasuredValue(0), w.value, 1e-9);
    EXPECT_EQ(d.m_nChainState, w.chainState);
    EXPECT_EQ(d.m_nChainKey, w.chainKey);
}

// Each path after the first dimension, and the dimensions it appends. The
// confirming move decides: beyond the last dimension's text band (its line
// less one text height) a stack outward, between the measured point and
// the band the chain's own line, short of the measured point a stack
// inward. A stack measures from the chain's origin (20, 60) with its feet
// kept on the first line and its line one spacing out.
TEST_F(DimLnStackTest, ConfirmingMoveChoosesSerialOrStacked)
{
    struct Case {
        const char* name;
        std::vector<BenchRow> rows;
        std::vector<Want> appended;
        int stacksOut, stacksIn;
    };
    const Case cases[] = {
        {"serial between point and band",
         {Move(100, 70), Click(100, 70), Move(100, 30), Click(100, 30)},
         {{{60, 50}, {100, 70}, {60, 20}, {100, 20}, {60, 20}, {100, 20}, 40, 1, 1}},
         0,
         0},
        {"stacked out beyond the band",
         {Move(100, 70), Click(100, 70), Move(100, 0), Click(100, 0)},
         {{{20, 60}, {100, 70}, {20, 20}, {100, 20}, {20, 10}, {100, 10}, 80, 3, 2}},
         1,
         0},
        {"stacked in short of the measured point",
         {Move(100, 70), Click(100, 70), Move(100, 80), Click(100, 80)},
         {{{20, 60}, {100, 70}, {20, 20}, {100, 20}, {20, 30}, {100, 30}, 80, 3, 2}},
         0,
         1},
        {"serial on the stacked line, then a second stack",
         {Move(100, 70), Click(100, 70), Move(100, 0), Click(100, 0), Move(140, 65), Click(140, 65),
          Move(140, 40), Click(140, 40), Move(170, 62), Click(170, 62), Move(170, -5),
          Click(170, -5)},
         {{{20, 60}, {100, 70}, {20, 20}, {100, 20}, {20, 10}, {100, 10}, 80, 3, 2},
          {{100, 70}, {140, 65}, {100, 20}, {140, 20}, {100, 10}, {140, 10}, 40, 1, 2},
          {{20, 60}, {170, 62}, {20, 20}, {170, 20}, {20, 0}, {170, 0}, 150, 3, 3}},
         2,
         0},
        {"left of the chain starts at its first point",
         {Move(5, 70), Click(5, 70), Move(5, 40), Click(5, 40)},
         {{{20, 60}, {5, 70}, {20, 20}, {5, 20}, {20, 20}, {5, 20}, 15, 1, 1}},
         0,
         0},
        // The near end shares the new point's extension line: the far end
        // starts it, and a move between the lines stacks it outward.
        {"on the previous point's extension line",
         {Move(60, 80), Click(60, 80), Move(60, 40), Click(60, 40)},
         {{{20, 60}, {60, 80}, {20, 20}, {60, 20}, {20, 10}, {60, 10}, 40, 3, 2}},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBench();
        VCKOpInAnnDimLn& op = StartChain();
        bench->Run(c.rows);
        ASSERT_EQ(root().Count(), static_cast<int32_t>(1 + c.appended.size()));
        for (size_t k = 0; k < c.appended.size(); ++k) {
            SCOPED_TRACE(k);
            ExpectDim(Dim(static_cast<int32_t>(1 + k)), c.appended[k]);
        }
        EXPECT_EQ(op.StackCount(1), c.stacksOut);
        EXPECT_EQ(op.StackCount(0), c.stacksIn);
        EXPECT_EQ(op.GetStep(), 3);
    }
}

// A right click while a stack is shown puts the serial dimension back
// and returns to the step the confirmation came from.
TEST_F(DimLnStackTest, StepBackUndoesTheStack)
{
    VCKOpInAnnDimLn& op = StartChain();
    bench->Run(std::vector<BenchRow>{Move(100, 70), Click(100, 70), Move(100, 0)});
    ASSERT_EQ(op.GetStep(), 11);
    EXPECT_EQ(op.StackSwitch(), 1);
    EXPECT_EQ(op.StackCount(1), 1);
    EXPECT_NEAR(op.Dimension().m_ptLine1.y, 10, 1e-9);
    bench->Run(kRight);
    EXPECT_EQ(op.GetStep(), 3);
    EXPECT_EQ(op.StackSwitch(), 0);
    EXPECT_EQ(op.StackCount(1), 0);
    bench->Run(std::vector<BenchRow>{Move(100, 70), Click(100, 70), Click(100, 70)});
    ASSERT_EQ(root().Count(), 2);
    ExpectDim(Dim(1), {{60, 50}, {100, 70}, {60, 20}, {100, 20}, {60, 20}, {100, 20}, 40, 1, 1});
}

// No spacing, no stacks: the chain stays on its line wherever the mouse
// goes.
TEST_F(DimLnStackTest, NoSpacingKeepsTheChainSerial)
{
    Options().DimComm.span = 0;
    VCKOpInAnnDimLn& op = StartChain();
    bench->Run(std::vector<BenchRow>{Move(100, 70), Click(100, 70), Move(100, 0), Click(100, 0)});
    ASSERT_EQ(root().Count(), 2);
    EXPECT_EQ(op.StackCount(1), 0);
    ExpectDim(Dim(1), {{60, 50}, {100, 70}, {60, 20}, {100, 20}, {60, 20}, {100, 20}, 40, 1, 1});
}

// Undo and redo of a stacked dimension give the saved files before and
// after it.
TEST_F(DimLnStackTest, UndoAndRedoOfAStackAreByteIdentical)
{
    (void)StartChain();
    const std::vector<uint8_t> before = SavedDocumentBytes(doc(), settings / "before.tm");
    bench->Run(std::vector<BenchRow>{Move(100, 70), Click(100, 70), Move(100, 0), Click(100, 0)});
    ASSERT_EQ(root().Count(), 2);
    ExpectUndoRedoBytes(doc(), settings / "after.tm", before);
}

} // namespace
