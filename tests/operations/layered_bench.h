// The operation bench over a document with a layer table: layer 0 holds
// the bench's sheet, 200 × 100 mm, as its image at 10 pixels a
// millimetre, four layers are in use and shown, and the operation given
// is installed. The raster interpreter and the options start afresh and
// are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "environment/option_values.h"
#include "raster/edit/img_layer.h"
#include "raster/edit/redit_state.h"
#include "tests/support/operation_bench.h"

class LayeredBench {
public:
    static constexpr uint32_t kCommand = 33521;

    explicit LayeredBench(std::unique_ptr<VCKOperate> operation)
    {
        reditResetState();
        currentRasterLayerNumber = 0;
        engineCurrentLayerNumber = -1;
        nextRasterLayerNumber = 0;
        ResetOptionValues();
        bench = std::make_unique<OperationBench>();
        CFsDoc& doc = bench->Document();
        doc.pixelsPerMmX = doc.pixelsPerMmY = 10;
        EXPECT_TRUE(doc.AllocLayerTable());
        EXPECT_EQ(doc.Layer(0).CreateBlankImage(2000, 1000, 254, 254), 1);
        doc.MakeEngineLayerCurrent(0);
        doc.layerCount = 4;
        for (int32_t i = 0; i < 4; ++i)
            doc.Layer(i).visible = 1;
        EXPECT_EQ(bench->Install(std::move(operation), kCommand), 1);
    }
    ~LayeredBench()
    {
        bench.reset();
        reditResetState();
        ResetOptionValues();
    }
    LayeredBench(const LayeredBench&) = delete;
    LayeredBench& operator=(const LayeredBench&) = delete;

    CFsDoc& Doc() { return bench->Document(); }
    HeadlessDocumentFrame& Frame() { return bench->Frame(); }
    CKRsVtGrp& Root() { return *Doc().RootGroup(); }
    // Appends the entity; its root-group index.
    int32_t Add(std::unique_ptr<CKRsVt> e)
    {
        const int32_t count = Root().AppendEntity(std::move(e), 1);
        EXPECT_GT(count, 0);
        return count - 1;
    }

    std::unique_ptr<OperationBench> bench;
};
