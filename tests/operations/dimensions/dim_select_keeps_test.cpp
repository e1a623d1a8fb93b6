// Selecting dimensions changes nothing stored: dimensions placed by their
// commands, then clicked with object selection (a click that selects, a
// press on the selection that arms its drag and a click beside) and
// painted as the view paints after each step, leave the file's bytes as
// they were and add no undo step, so undo and redo of the placements
// still give their states back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "document/undo_mgr.h"
#include "entities/circle.h"
#include "entities/dimensions/dim_kinds.h"
#include "entities/line.h"
#include "operations/dimensions/op_dim.h"
#include "operations/dimensions/op_in_ann_dim_a.h"
#include "operations/select/op_sel_obj.h"
#include "platform/recording_dc.h"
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

BenchRow Press(double x, double y)
{
    return {.input = BenchInput::LeftDown, .at = Mm(x, y)};
}
BenchRow Release(double x, double y)
{
    return {.input = BenchInput::LeftUp, .at = Mm(x, y)};
}
// A move, a press and a release at one place.
std::vector<BenchRow> Tap(double x, double y)
{
    return {Move(x, y), Press(x, y), Release(x, y)};
}
// A move to each point and a press there.
std::vector<BenchRow> Clicks(std::initializer_list<tagDVT2D> points)
{
    std::vector<BenchRow> rows;
    for (const tagDVT2D& p : points) {
        rows.push_back(Move(p.x, p.y));
        rows.push_back(Click(p.x, p.y));
    }
    return rows;
}
std::vector<BenchRow> Joined(std::initializer_list<std::vector<BenchRow>> parts)
{
    std::vector<BenchRow> rows;
    for (const auto& part : parts)
        rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// Every kind of dimension, placed by its command over crossing lines and a
// circle (where a paint that laid the dimensions out again from their
// defining points and the arms it found moved points of the run and the
// angles), then clicked twice with object selection on its text (a
// click that selects it, a press on the selection that arms a drag and is
// let go) and once beside it, the view painted after each step as the
// program paints it: the file's bytes stay those of the placement, no undo
// step is added, and undo and redo of the placements give their states
// back.
TEST_F(DimSelectKeeps, EveryKindStaysAsStoredWhenClickedAndPainted)
{
    // The whole sheet shows in the bench's client area: a full redraw.
    auto run = [&](const std::vector<BenchRow>& rows) {
        bench->Run(rows);
        RecordingDC dc(bench->Window().ScreenCaps());
        bench->View().OnPrepareDC(dc);
        bench->View().OnDraw(dc);
    };
    const double h = 10 * std::sqrt(2.0); // the circle's rim at 45°
    struct Case {
        const char* name;
        uint32_t command;
        int32_t pickMode;
        std::vector<BenchRow> rows;
    } const cases[] = {
        {"horizontal", ID_INPUT_DIM_LENGTH_H, 0, Clicks({{13.25, 8.375}, {38.5, 23}, {27, 4.125}})},
        {"vertical", ID_INPUT_DIM_LENGTH_V, 0,
         Clicks({{95.25, 6}, {109.75, 41.5}, {121.5, 25.875}})},
        {"free", ID_INPUT_DIM_LENGTH_F, 0, Clicks({{12.25, 92}, {40.75, 70.5}, {30.5, 96.875}})},
        {"run", ID_INPUT_DIM_RUN, 0,
         Clicks({{190.041, 40.406}, {141.781, 9.878}, {107.277, 74.534}})},
        {"radius", ID_INPUT_DIM_RADIUS, 0,
         Joined({Tap(170, 50), Tap(150 + h, 50 - h), Tap(171, 29)})},
        {"diameter", ID_INPUT_DIM_DIAMETER, 0,
         Joined({Tap(130, 50), {Move(150, 90)}, Tap(150 - h, 50 + h)})},
        {"angle between crossing lines", ID_INPUT_DIM_ANGLE, 0,
         Clicks({{57.091, 50}, {50, 63.931}, {27.705, 48.092}})},
        {"angle between slanted lines", ID_INPUT_DIM_ANGLE, 0,
         Clicks({{157.482, 52.127}, {133.524, 70.340}, {132.034, 76.784}})},
        {"angle by three points", ID_INPUT_DIM_ANGLE, 1,
         Clicks({{77.124, 6.665}, {49.441, 13.1}, {187.875, 33.692}, {90.576, 15.476}})},
    };
    auto addLine = [&](tagDVT2D a, tagDVT2D b) {
        auto line = std::make_unique<CKRVLine>();
        line->start = a;
        line->end = b;
        (void)Add(std::move(line));
    };
    addLine({10, 50}, {90, 50});
    addLine({50, 10}, {50, 90});
    addLine({120, 20}, {190, 80});
    addLine({120, 80}, {190, 30});
    auto circle = std::make_unique<CKRVCircle>();
    circle->centre = {150, 50};
    circle->radius = 20;
    (void)Add(std::move(circle));
    const int32_t drawn = Root().Count();

    bench->Frame().optionLists[kDimChainCombo] = 1;
    std::vector<std::vector<uint8_t>> states{SavedDocumentBytes(Doc(), scratch / "0.tmd")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench->Frame().optionLists[kDimPickModeCombo] = c.pickMode;
        ASSERT_EQ(bench->Manager().CreateOperation(c.command, 0), 1);
        bench->Run(c.rows);
        bench->Run(RightButton());
        // Saved before the first paint, which must not change it either.
        ASSERT_EQ(Root().Count(), drawn + int32_t(states.size()));
        ASSERT_TRUE(Root().At(Root().Count() - 1)->IsDimension());
        states.push_back(SavedDocumentBytes(Doc(), scratch / "placed.tmd"));
        run({});
        EXPECT_TRUE(SavedDocumentBytes(Doc(), scratch / "painted.tmd") == states.back());
    }
    const int32_t records = Doc().UndoManager().RecordCount();

    ASSERT_EQ(bench->Install(MakeSelObj(0), ID_SELECT_OBJECT), 1);
    for (int32_t i = drawn; i < Root().Count(); ++i) {
        SCOPED_TRACE(cases[i - drawn].name);
        // Inside its text box (a third along, half up), then a point beside
        // every dimension.
        const tagDVT2D* box = static_cast<const CKRVDim&>(*Root().At(i)).m_ptTextBox;
        const tagDVT2D on = box[0] + 0.3 * (box[1] - box[0]) + 0.5 * (box[3] - box[0]);
        run(Tap(on.x, on.y));
        run(Tap(on.x, on.y));
        EXPECT_TRUE(Root().At(i)->IsSelected()) << on.x << "," << on.y;
        run(Tap(2, 2));
        EXPECT_TRUE(SavedDocumentBytes(Doc(), scratch / "clicked.tmd") == states.back());
    }
    EXPECT_EQ(Doc().UndoManager().RecordCount(), records);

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
