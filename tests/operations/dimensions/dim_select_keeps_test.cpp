// Selecting dimensions changes nothing stored: linear dimensions placed
// by the free command and the run, then clicked with object selection
// (a click that selects, a press on the selection that arms its drag and
// a click beside), leave the file's bytes as they were and add no undo
// step, so undo and redo of the placements still give their states back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "document/undo_mgr.h"
#include "entities/dimensions/dim_kinds.h"
#include "operations/dimensions/op_dim.h"
#include "operations/select/op_sel_obj.h"
#include "resources/command_ids.h"
#include "tests/operations/dimensions/sel_dim_bench.h"
#include "tests/operations/saved_bytes.h"
#include "tests/support/bench_rows.h"

namespace {

using DimSelectKeeps = SelDimBench;

// Points whose dimensions, laid out again from their defining points,
// came out a few units in the last place off (6.0415229867972862 and the
// like): the stored values are those of the placement, not of a layout.
TEST_F(DimSelectKeeps, ClicksOfObjectSelectionLeaveDimensionsAsStored)
{
    struct Case {
        uint32_t command;
        tagDVT2D first, second, placement;
    } const cases[] = {
        {ID_INPUT_DIM_LENGTH_F, {47.25, 6}, {49.75, 11.5}, {45.5, 62.875}},
        {ID_INPUT_DIM_RUN, {13.25, 38.375}, {38.5, 53}, {108, 64.125}},
        {ID_INPUT_DIM_LENGTH_F, {148, 5.375}, {46.25, 55.5}, {122.5, 51.75}},
    };
    bench->Frame().optionLists[kDimChainCombo] = 1;
    std::vector<std::vector<uint8_t>> states{SavedDocumentBytes(Doc(), scratch / "0.tmd")};
    for (const Case& c : cases) {
        ASSERT_EQ(bench->Manager().CreateOperation(c.command, 0), 1);
        bench->Run(std::vector<BenchRow>{Click(c.first.x, c.first.y),
                                         Click(c.second.x, c.second.y),
                                         Move(c.placement.x, c.placement.y),
                                         Click(c.placement.x, c.placement.y),
                                         {.input = BenchInput::RightDown},
                                         {.input = BenchInput::RightUp}});
        ASSERT_EQ(Root().Count(), int32_t(states.size()));
        states.push_back(SavedDocumentBytes(Doc(), scratch / "placed.tmd"));
    }
    const int32_t records = Doc().UndoManager().RecordCount();

    ASSERT_EQ(bench->Install(MakeSelObj(0), ID_SELECT_OBJECT), 1);
    for (int32_t i = 0; i < Root().Count(); ++i) {
        SCOPED_TRACE(i);
        // Points of the dimension line away from its grips.
        const auto& d = static_cast<const CKRVDiml&>(*Root().At(i));
        const tagDVT2D on = d.m_ptLine1 + 0.3 * (d.m_ptLine2 - d.m_ptLine1),
                       near = d.m_ptLine1 + 0.32 * (d.m_ptLine2 - d.m_ptLine1);
        std::vector<BenchRow> clicks;
        for (const tagDVT2D& at : {on, on, near}) {
            clicks.push_back({.input = BenchInput::LeftDown, .at = Mm(at.x, at.y)});
            clicks.push_back({.input = BenchInput::LeftUp, .at = Mm(at.x, at.y)});
        }
        bench->Run(clicks);
        EXPECT_TRUE(Root().At(i)->IsSelected());
        EXPECT_TRUE(SavedDocumentBytes(Doc(), scratch / "clicked.tmd") == states.back());
    }
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records);

    // Everything undone and redone gives each state back.
    for (size_t k = states.size() - 1; k > 0; --k) {
        ASSERT_EQ(Doc().UndoManager().Undo(), 1);
        EXPECT_TRUE(SavedDocumentBytes(Doc(), scratch / "undone.tmd") == states[k - 1]) << k;
    }
    for (size_t k = 1; k < states.size(); ++k) {
        ASSERT_EQ(Doc().UndoManager().Redo(), 1);
        EXPECT_TRUE(SavedDocumentBytes(Doc(), scratch / "redone.tmd") == states[k]) << k;
    }
}

} // namespace
