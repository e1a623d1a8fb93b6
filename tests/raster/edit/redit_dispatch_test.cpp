// The call frame and the command table: codes without a name, commands
// without effect, the released state and the families whose engines are
// not part of the build.
#include "tests/raster/edit/redit_test_support.h"

#include "platform/heap.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/toolbox_memory.h"

namespace {

using ReditDispatch = ReditTest;

TEST_F(ReditDispatch, CodesWithoutANameAndCommandsWithoutEffectChangeNothing)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(40, 30), REDIT_OK);
    const BitModel before = patternModel(30, 40);
    paint(before);
    reditCanvas canvas{10, 10};
    reditRotateAll rotateAll{0.5, {3, 3}};
    struct Case {
        int code;
        void* handle;
    } cases[] = {{0, nullptr},
                 {1, nullptr},
                 {18, nullptr},
                 {20, nullptr},
                 {40, nullptr},
                 {43, nullptr},
                 {65, nullptr},
                 {83, nullptr},
                 {-7, nullptr},
                 {114, nullptr},
                 {100000, nullptr},
                 {REDIT_CANVAS, &canvas},
                 {REDIT_REPLACE, nullptr},
                 {REDIT_ROTATE_ALL, &rotateAll}};
    for (const Case& c : cases) {
        EXPECT_EQ(RasterEdit(c.code, c.handle), REDIT_OK) << c.code;
        EXPECT_EQ(current(), before) << c.code;
        const reditStatus s = status();
        EXPECT_EQ(s.width, 40);
        EXPECT_EQ(s.height, 30);
    }
}

// The engine frame's toolbox heap lives for the outermost call only.
TEST_F(ReditDispatch, ToolboxHeapExistsOnlyDuringEngineCommands)
{
    EXPECT_EQ(ToolboxHeapHandle(), nullptr);
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(8, 8), REDIT_OK);
    EXPECT_EQ(ToolboxHeapHandle(), nullptr);
    EXPECT_EQ(reditState().callDepth, 0);
}

TEST_F(ReditDispatch, FrameReportsMemoryWhenTheToolboxHeapCannotBeMade)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    heapFailNthAllocation(1);
    reditCreate h{8, 8, 200, 200};
    EXPECT_EQ(RasterEdit(REDIT_CREATE, &h), REDIT_E_MEMORY);
    heapFailNthAllocation(0);
    EXPECT_EQ(reditState().curImage, nullptr);
    EXPECT_EQ(reditState().callDepth, 0);
    EXPECT_EQ(RasterEdit(REDIT_CREATE, &h), REDIT_OK);
}

// After REDIT_RELEASE an engine command that no longer acts must say so:
// REDIT_RELEASED, never success with nothing done. The commands that keep
// acting still do their work.
TEST_F(ReditDispatch, ReleasedInterpreterRefusesEngineCommandsWithAFailureStatus)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(64, 48), REDIT_OK);
    const BitModel model = patternModel(48, 64);
    paint(model);
    ASSERT_EQ(RasterEdit(REDIT_RELEASE, nullptr), REDIT_RELEASED);
    EXPECT_TRUE(reditState().released);
    EXPECT_EQ(reditState().selImage, nullptr);

    reditLoad loadHandle{};
    std::strcpy(loadHandle.fn, path("x.tif").c_str());
    reditCreate createHandle{10, 10, 200, 200};
    reditWindow window{{0, 0, 10, 10}};
    reditTurn turn{1.0};
    reditFlip flip{1};
    reditPaste paste{};
    std::strcpy(paste.fn, REDIT_PASTE_BUFFER_NAME);
    const struct {
        int code;
        void* handle;
    } refused[] = {
        {REDIT_LOAD, &loadHandle},     {REDIT_ERASE, nullptr},     {REDIT_WINDOW, &window},
        {REDIT_CREATE, &createHandle}, {REDIT_TURN, &turn},        {REDIT_FLIP, &flip},
        {REDIT_PASTE, &paste},         {REDIT_INVERT, nullptr},    {REDIT_CLEAR, nullptr},
        {REDIT_APPLY, nullptr},        {REDIT_UNDO, nullptr},      {REDIT_LAYER, nullptr},
        {REDIT_CANVAS, nullptr},       {REDIT_AUTODESKEW, nullptr}};
    for (const auto& c : refused) {
        EXPECT_EQ(RasterEdit(c.code, c.handle), REDIT_RELEASED) << c.code;
        EXPECT_EQ(current(), model) << c.code;
    }
    // Still acting: save, status, layer switch, bounds, zoom, redraw, close.
    ASSERT_EQ(save(path("kept.tif")), REDIT_OK);
    const TiffRead r = readTiff(path("kept.tif"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.model, model);
    EXPECT_EQ(status().width, 64);
    reditZoom zoom{{0, 0, 63, 47}, 48, 64, 0, 0};
    EXPECT_EQ(RasterEdit(REDIT_ZOOM, &zoom), REDIT_OK);
    EXPECT_EQ(reditState().ncols, 64);
    reditBounds bounds{};
    EXPECT_EQ(RasterEdit(REDIT_BOUNDS, &bounds), REDIT_OK);
    EXPECT_EQ(bounds.image.xmax, 63);
    EXPECT_EQ(RasterEdit(REDIT_REDRAW, nullptr), REDIT_OK);
    EXPECT_EQ(setLayer(3), REDIT_OK);
    EXPECT_EQ(reditState().curImage, nullptr);
    EXPECT_EQ(setLayer(0), REDIT_OK);
    EXPECT_EQ(current(), model);
    EXPECT_EQ(RasterEdit(REDIT_CLOSE, nullptr), REDIT_OK);
    EXPECT_EQ(reditState().curImage, nullptr);
    EXPECT_TRUE(reditState().released);
}

// A conversion that fails (here contour mode with a units letter it does
// not know) still ends picking and puts the selection back, so the image
// is whole, erase asked or not.
TEST_F(ReditDispatch, FailedConversionMergesTheSelectionBack)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(48, 40), REDIT_OK);
    const BitModel model = patternModel(40, 48);
    paint(model);
    pickWindow(5, 5, 30, 30, 0);
    ASSERT_NE(current(), model);
    double widths[8] = {};
    reditContour contour{};
    contour.lineWidths = widths;
    contour.erase = 1;
    contour.units = 'X';
    EXPECT_EQ(RasterEdit(REDIT_CONTOUR, &contour), 24);
    EXPECT_EQ(current(), model);
    EXPECT_EQ(reditState().picking, 0);
}

TEST_F(ReditDispatch, NullHandleWhereOneIsReadIsRefused)
{
    for (int code : {REDIT_LOAD, REDIT_SAVE, REDIT_CREATE, REDIT_STATUS, REDIT_SET_CUR_RAST_LAYER,
                     REDIT_LAYER_STATUS, REDIT_CUT, REDIT_PASTE})
        EXPECT_EQ(RasterEdit(code, nullptr), REDIT_E_NOTHING) << code;
}

} // namespace
