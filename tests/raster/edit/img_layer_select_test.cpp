// Selection operations of the image-layer record: the window clamping, the
// mode bracket, and hasSelection, which follows the pixels (one selected
// pixel is a selection).
#include "tests/raster/edit/img_layer_support.h"

using ImgLayerSelect = ImgLayerTest;

TEST_F(ImgLayerSelect, OneSelectedPixelIsASelection)
{
    struct Case {
        const char* name;
        uint32_t px, py; // the only black pixel
        gPoint a, b;     // the window
        int has;
    } cases[] = {
        {"pixel at the origin", 0, 0, {0, 0}, {3, 3}, 1},
        {"pixel inside", 12, 7, {10, 5}, {14, 9}, 1},
        {"window beside the pixel", 12, 7, {20, 5}, {30, 9}, 0},
        {"window beside the origin pixel", 0, 0, {20, 5}, {30, 9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitModel m(20, 40);
        m.at(c.px, c.py) = 1;
        CKImgLayer layer;
        loadModel(layer, m);
        EXPECT_EQ(layer.SelectWindow(&c.a, &c.b, 0), 1);
        EXPECT_EQ(layer.hasSelection, c.has);
        EXPECT_EQ(layer.ClearSelection(), c.has);
        EXPECT_EQ(layer.hasSelection, 0);
    }
}

// Corners beyond the image are clamped to it: the whole image is selected.
TEST_F(ImgLayerSelect, WindowIsOrderedAndClamped)
{
    const BitModel m = patternModel(40, 100);
    CKImgLayer layer;
    loadModel(layer, m);
    const gPoint a{5000, 5000}, b{-10, -10};
    ASSERT_EQ(layer.SelectWindow(&a, &b, 0), 1);
    EXPECT_EQ(layer.hasSelection, 1);
    EXPECT_EQ(selection(), m);

    // Removing a window takes its pixels out of the selection again and
    // leaves the engine adding.
    const gPoint r0{0, 0}, r1{49, 39};
    ASSERT_EQ(layer.SelectWindow(&r0, &r1, 1), 1);
    EXPECT_EQ(reditState().selMode, REDIT_SELMODE_ADD);
    EXPECT_EQ(layer.CancelSelection(), 1);
    EXPECT_EQ(saved(layer), m) << "cancelling keeps every pixel";
}

// Removing when nothing has been picked skips the pick and fails; the
// engine is left adding.
TEST_F(ImgLayerSelect, RemoveWithoutAPickFails)
{
    CKImgLayer layer;
    loadModel(layer, patternModel(30, 60));
    const gPoint a{0, 0}, b{20, 20};
    EXPECT_EQ(layer.SelectWindow(&a, &b, 1), 0);
    EXPECT_EQ(reditState().selMode, REDIT_SELMODE_ADD);
    EXPECT_EQ(layer.hasSelection, 0);
    EXPECT_EQ(layer.ClearSelection(), 0);
}

// Whole-image selection: refused on a hidden layer; the remove form needs
// a selection (or a refresh that finds one).
TEST_F(ImgLayerSelect, WholeImage)
{
    const BitModel m = patternModel(30, 60);
    CKImgLayer layer;
    loadModel(layer, m);
    layer.visible = 0;
    EXPECT_EQ(layer.SelectWholeImage(0, 0), 0);
    layer.visible = 1;
    EXPECT_EQ(layer.SelectWholeImage(1, 1), 0);
    ASSERT_EQ(layer.SelectWholeImage(0, 0), 1);
    EXPECT_EQ(selection(), m);
    layer.hasSelection = 0;
    EXPECT_EQ(layer.SelectWholeImage(1, 0), 0) << "without refresh the flag decides";
    EXPECT_EQ(layer.SelectWholeImage(1, 1), 1);
    EXPECT_EQ(layer.hasSelection, 0);
}

TEST_F(ImgLayerSelect, EraseRemovesTheSelectedPixels)
{
    const BitModel m = patternModel(40, 80);
    CKImgLayer layer;
    loadModel(layer, m);
    const gPoint a{10, 10}, b{50, 30};
    ASSERT_EQ(layer.SelectWindow(&a, &b, 0), 1);
    ASSERT_EQ(layer.EraseSelection(), 1);
    EXPECT_EQ(saved(layer), andNotModels(m, windowOf(m, 10, 10, 50, 30)));
}

TEST_F(ImgLayerSelect, PolygonSelectsItsInside)
{
    BitModel m(40, 80);
    fillRect(m, 10, 10, 20, 20);
    fillRect(m, 50, 10, 60, 20);
    CKImgLayer layer;
    loadModel(layer, m);
    const gPoint square[] = {{5, 5}, {30, 5}, {30, 30}, {5, 30}};
    ASSERT_EQ(layer.SelectPolygon(4, square, 1, 0), 1);
    EXPECT_EQ(layer.hasSelection, 1);
    EXPECT_EQ(selection(), windowOf(m, 0, 0, 30, 30));
}
