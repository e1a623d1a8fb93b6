// Layer operations of the image-layer record against the naive bit model:
// engine layer ownership, the blank rule, load, save, invert, turn,
// resize and the reported sizes.
#include "tests/raster/edit/img_layer_support.h"

#include <cmath>
#include <random>

using ImgLayer = ImgLayerTest;

// Re-creating or re-loading a layer gives it a new, greater engine layer
// number and frees the old one: only one image stays in the engine.
TEST_F(ImgLayer, NewImagesTakeNewNumbersAndFreeTheOldLayer)
{
    CKImgLayer layer;
    ASSERT_EQ(layer.CreateBlankImage(64, 40, 200, 200), 1);
    const int32_t first = layer.engineLayer;
    const auto firstGuid = layer.guid;
    ASSERT_EQ(layer.CreateBlankImage(80, 50, 200, 200), 1);
    EXPECT_GT(layer.engineLayer, first);
    EXPECT_NE(layer.guid, firstGuid);
    EXPECT_EQ(imagesHeld(), 1);
    EXPECT_EQ(reditFindLayer(first), nullptr) << "the old engine layer is closed";
    EXPECT_EQ(status().width, 80);

    loadModel(layer, patternModel(30, 70));
    EXPECT_EQ(imagesHeld(), 1);
    EXPECT_EQ(current(), patternModel(30, 70));

    // A second record keeps its own image beside the first.
    CKImgLayer other;
    ASSERT_EQ(other.CreateBlankImage(10, 10, 200, 200), 1);
    EXPECT_EQ(imagesHeld(), 2);
    EXPECT_GT(other.engineLayer, layer.engineLayer);
}

// A load that fails keeps the record's old layer and its image.
TEST_F(ImgLayer, FailedLoadKeepsTheOldImage)
{
    CKImgLayer layer;
    const BitModel m = patternModel(40, 90);
    loadModel(layer, m);
    const int32_t before = layer.engineLayer;
    const auto guid = layer.guid;
    layer.blank = 0;
    EXPECT_EQ(layer.LoadImageFile(u16("missing.tif"), -1), 0);
    EXPECT_EQ(layer.engineLayer, before);
    EXPECT_EQ(layer.guid, guid);
    EXPECT_EQ(imagesHeld(), 1);
    EXPECT_EQ(saved(layer), m);
}

// The blank rule: a layer is blank only when its image has no black
// pixel. One pixel is content, also at the origin where the black-pixel
// bounds read like those of an empty image.
TEST_F(ImgLayer, BlankOnlyWithoutBlackPixels)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> pixels;
        int blank;
    } cases[] = {
        {"empty", {}, 1},
        {"one pixel at the origin", {{0, 0}}, 0},
        {"one pixel inside", {{17, 9}}, 0},
        {"one pixel at the far corner", {{69, 29}}, 0},
        {"two pixels", {{3, 4}, {40, 20}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitModel m(30, 70);
        for (auto [x, y] : c.pixels)
            m.at(x, y) = 1;
        CKImgLayer layer;
        layer.hasSelection = 1;
        loadModel(layer, m);
        EXPECT_EQ(layer.blank, c.blank);
        EXPECT_EQ(layer.hasSelection, 0);
        EXPECT_EQ(current(), m);
    }
}

// Whole-image operations against the model; each leaves the record's
// engine layer current.
TEST_F(ImgLayer, InvertTurnAndResizeMatchTheModel)
{
    std::mt19937 rng(5);
    const BitModel m = randomModel(45, 77, rng);
    CKImgLayer layer;
    loadModel(layer, m);

    ASSERT_EQ(layer.InvertImage(), 1);
    BitModel inverted = m;
    for (auto& p : inverted.px)
        p ^= 1;
    EXPECT_EQ(saved(layer), inverted);
    ASSERT_EQ(layer.InvertImage(), 1);

    // A half turn, whichever way the engine turns, is the point reflection.
    ASSERT_EQ(layer.TurnImage(M_PI), 1);
    BitModel half(m.rows, m.columns);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            half.at(m.columns - 1 - x, m.rows - 1 - y) = m.at(x, y);
    EXPECT_EQ(saved(layer), half);
    ASSERT_EQ(layer.TurnImage(M_PI), 1);

    gPoint origin{5, 3};
    ASSERT_EQ(layer.ResizeCanvas(90, 60, &origin), 1);
    BitModel larger(60, 90);
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            larger.at(x + 5, y + 3) = m.at(x, y);
    EXPECT_EQ(saved(layer), larger);
    EXPECT_EQ(currentRasterLayerNumber, layer.engineLayer);
}

// Operations on one record while another is current act on their own.
TEST_F(ImgLayer, OperationsActOnTheirOwnLayer)
{
    const BitModel a = patternModel(30, 40), b = patternModel(50, 60);
    CKImgLayer first, second;
    loadModel(first, a, "a.tif");
    loadModel(second, b, "b.tif");
    ASSERT_EQ(first.InvertImage(), 1);
    EXPECT_EQ(engineCurrentLayerNumber, first.engineLayer);
    EXPECT_EQ(saved(second), b);
    BitModel inverted = a;
    for (auto& p : inverted.px)
        p ^= 1;
    EXPECT_EQ(saved(first), inverted);
}

// Mode 0 writes the whole image; mode 1 the selected pixels at the full
// size, keeping the selection; libtiff reads both.
TEST_F(ImgLayer, SaveWritesTheImageOrTheSelection)
{
    const BitModel m = patternModel(40, 100);
    CKImgLayer layer;
    loadModel(layer, m);
    EXPECT_EQ(saved(layer), m);

    const gPoint a{10, 5}, b{60, 30};
    ASSERT_EQ(layer.SelectWindow(&a, &b, 0), 1);
    layer.Preamble();
    ASSERT_EQ(SaveRasterToFile(u16("sel.tif"), 0, 1), 1);
    const TiffRead r = readTiff(path("sel.tif"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.model, windowOf(m, 10, 5, 60, 30));
    EXPECT_EQ(selection(), windowOf(m, 10, 5, 60, 30)) << "the selection is kept";
}

TEST_F(ImgLayer, SizesInPixelsAndMillimetres)
{
    struct Case {
        double width, height, dpi;
        int32_t mmWidth, mmHeight, result;
    } cases[] = {
        {100, 100, 200, 13, 13, 13}, // 12.7 rounds up
        {1, 1, 200, 1, 1, 0},        // never 0 mm, the result before that
        {2000, 800, 400, 127, 51, 127},
    };
    for (const Case& c : cases) {
        CKImgLayer layer;
        ASSERT_EQ(layer.CreateBlankImage(c.width, c.height, c.dpi, c.dpi), 1);
        double w = 0, h = 0;
        EXPECT_EQ(GetCurrentLayerImageSize(&w, &h), REDIT_LAYER_IS_CURRENT);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        int32_t mm[2] = {};
        EXPECT_EQ(GetLayerImageSizeMm(0, mm), c.result);
        EXPECT_EQ(mm[0], c.mmWidth);
        EXPECT_EQ(mm[1], c.mmHeight);
    }
}

// The work files lie in the work folder that is named.
TEST_F(ImgLayer, WorkFilesLieInTheWorkFolder)
{
    EXPECT_EQ(CutWorkFilePath(), dir / "_C_U_T.$$$");
    EXPECT_EQ(SecondWorkFilePath(), dir / "_M_B_K.$$$");
    EXPECT_EQ(EraserWorkFilePath(), dir / "_E_R_S.tif");
    Options().WorkFolder.clear();
    const fs::path own = CutWorkFilePath().parent_path();
    EXPECT_NE(own, fs::current_path());
    EXPECT_NE(own, fs::temp_directory_path());
    EXPECT_TRUE(fs::is_directory(own));
}
