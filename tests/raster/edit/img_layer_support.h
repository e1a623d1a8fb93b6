// Helpers of the image-layer tests: a fresh interpreter with the layer
// numbers and the work folder of the test, and layers loaded from models
// written by libtiff.
#pragma once

#include "environment/option_values.h"
#include "raster/edit/img_layer.h"
#include "tests/raster/edit/redit_edit_support.h"

class ImgLayerTest : public ReditEditTest {
protected:
    void SetUp() override
    {
        ReditEditTest::SetUp();
        // The interpreter starts afresh; so do the numbers that mirror it.
        currentRasterLayerNumber = 0;
        engineCurrentLayerNumber = -1;
        nextRasterLayerNumber = 0;
        Options().WorkFolder = dir;
    }
    void TearDown() override
    {
        Options().WorkFolder.clear();
        ReditEditTest::TearDown();
    }

    std::u16string u16(const std::string& name) const { return (dir / name).u16string(); }

    // Gives the layer a new engine layer holding the model.
    void loadModel(CKImgLayer& layer, const BitModel& m, const std::string& name = "in.tif")
    {
        writeTiff(path(name), m, 200, 200);
        ASSERT_EQ(layer.LoadImageFile(u16(name), -1), 1);
    }
    // How many engine layers hold an image, made or deferred.
    static int imagesHeld()
    {
        const RasterEditState& st = reditState();
        int n = 0;
        for (int32_t i = 0; i < st.layerEntries; ++i) {
            const RasterLayerRecord* rec = st.layers[i].record;
            if ((rec->deferred.pending ||
                 (rec == st.curLayerRec ? st.curImage != nullptr : rec->image != nullptr)))
                ++n;
        }
        return n;
    }
    // The layer's picture without an open selection, read back by libtiff
    // from a save.
    BitModel saved(CKImgLayer& layer)
    {
        layer.Preamble();
        EXPECT_EQ(SaveRasterToFile(u16("whole.tif"), 0, 0), 1);
        const TiffRead r = readTiff(path("whole.tif"));
        EXPECT_TRUE(r.ok);
        return r.model;
    }
    // The layer's whole picture: the image and its open selection.
    static BitModel whole(CKImgLayer& layer)
    {
        layer.Preamble();
        // Read as any command reading pixels would: a deferred blank
        // picture is made first.
        EXPECT_EQ(reditMakeDeferredImage(), REDIT_OK);
        return orModels(current(), selection());
    }
};
