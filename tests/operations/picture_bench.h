// An image-layer test whose picture the operation bench shows: layer 0
// reads it back from a TIFF file at 127 dpi, 5 pixels a millimetre, so
// that a 1000 × 500 picture covers the bench's 200 × 100 mm sheet, with
// the document in raster mode. The bench goes before the image layers it
// shows, and the options are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "environment/option_values.h"
#include "tests/raster/edit/img_layer_support.h"
#include "tests/support/operation_bench.h"

class PictureBenchTest : public ImgLayerTest {
protected:
    static constexpr double kBenchPpm = 5, kBenchDpi = 127;

    void TearDown() override
    {
        bench.reset();
        ImgLayerTest::TearDown();
        ResetOptionValues();
    }

    // A bench in raster mode with the first `layers` layers in use and
    // shown, `shown` in layer 0.
    void OpenBench(const BitModel& shown, const std::string& file, int32_t layers)
    {
        bench = std::make_unique<OperationBench>();
        CFsDoc& doc = Doc();
        doc.vectorMode = 0;
        ASSERT_TRUE(doc.AllocLayerTable());
        doc.layerCount = layers;
        for (int32_t i = 0; i < layers; ++i)
            doc.Layer(i).visible = 1;
        ShowPicture(shown, file);
    }
    // Layer 0 reads `shown` back from `file`; the view reads the pixels a
    // millimetre again.
    void ShowPicture(const BitModel& shown, const std::string& file)
    {
        CFsDoc& doc = Doc();
        doc.pixelsPerMmX = doc.pixelsPerMmY = kBenchPpm;
        writeTiff(path(file), shown, kBenchDpi, kBenchDpi);
        ASSERT_EQ(doc.Layer(0).LoadImageFile(u16(file), -1), 1);
        doc.Layer(0).blank = 0;
        ASSERT_EQ(bench->View().UpdateScrollSizes(), 1);
    }

    CFsDoc& Doc() { return bench->Document(); }
    CKImgLayer& Layer() { return Doc().Layer(0); }

    std::unique_ptr<OperationBench> bench;
};
