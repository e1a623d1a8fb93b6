// The drawing the vector selection tests pick from: two horizontal lines
// one above the other and a tall vertical one apart, on a one-layer
// vector document of the bench with the selection makers; the selection
// read back as bits by root-group index.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "entities/line.h"
#include "operations/select/select_makers.h"
#include "tests/support/operation_bench.h"

constexpr std::array<std::array<tagDVT2D, 2>, 3> kLines{{
    {{{20, 20}, {60, 20}}},
    {{{20, 40}, {60, 40}}},
    {{{120, 20}, {120, 80}}},
}};

// The document in vector mode with one layer shown, the three lines in it.
inline void DrawThreeLines(OperationBench& bench)
{
    CFsDoc& doc = bench.Document();
    doc.vectorMode = 1;
    ASSERT_TRUE(doc.AllocLayerTable());
    doc.layerCount = 1;
    doc.Layer(0).visible = 1;
    CKRsVtGrp& root = *doc.RootGroup();
    for (const auto& ends : kLines) {
        auto line = std::make_unique<CKRVLine>();
        line->start = ends[0];
        line->end = ends[1];
        ASSERT_GT(root.AppendEntity(std::move(line), 1), 0);
    }
}

// Bit i set for each selected entity i of the root group.
inline uint32_t SelectedBits(OperationBench& bench)
{
    const CKRsVtGrp& root = *bench.Document().RootGroup();
    uint32_t bits = 0;
    for (int32_t i = 0; i < root.Count(); ++i)
        if (root.At(i)->IsSelected())
            bits |= 1u << i;
    return bits;
}
