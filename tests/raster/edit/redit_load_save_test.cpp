// Load, save, cut, paste and the scaled selection, with libtiff writing
// the files the interpreter reads and reading the files it writes.
#include "tests/raster/edit/redit_test_support.h"

#include "platform/heap.h"

#include <cmath>

namespace {

using ReditLoadSave = ReditTest;

// The save callback's answer: the name of the file open in the application.
std::string gOpenName;
int reportOpenName(int request, char** name)
{
    if (request == 0)
        *name = gOpenName.empty() ? nullptr : gOpenName.data();
    return 0;
}

TEST_F(ReditLoadSave, LoadAndSaveRoundTripAgainstLibtiff)
{
    std::mt19937 rng(11);
    const struct {
        uint32_t rows, columns;
        double xdpi, ydpi;
        uint16_t compression;
    } cases[] = {
        {40, 70, 300, 300, COMPRESSION_NONE},
        {97, 33, 400, 200, COMPRESSION_CCITTFAX4},
        {64, 64, 0, 0, COMPRESSION_CCITTFAX4}, // no resolution: the defaults
    };
    ASSERT_EQ(setLayer(0), REDIT_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        const BitModel model = randomModel(c.rows, c.columns, rng);
        const std::string in = path("in.tif"), out = path("out.tif");
        writeTiff(in, model, c.xdpi, c.ydpi, c.compression);
        ASSERT_EQ(load(in), REDIT_OK);
        EXPECT_EQ(current(), model);
        const reditStatus s = status();
        EXPECT_EQ(s.width, c.columns);
        EXPECT_EQ(s.height, c.rows);
        EXPECT_EQ(s.rowDpi, c.ydpi ? c.ydpi : 200);
        EXPECT_EQ(s.columnDpi, c.xdpi ? c.xdpi : 200);
        EXPECT_NE(s.format, 0);
        ASSERT_EQ(save(out, 10), REDIT_OK);
        const TiffRead r = readTiff(out);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.model, model);
        EXPECT_FLOAT_EQ(r.xdpi, c.xdpi ? c.xdpi : 200);
        EXPECT_FLOAT_EQ(r.ydpi, c.ydpi ? c.ydpi : 200);
    }
}

// A load that fails for any reason keeps the layer's raster.
TEST_F(ReditLoadSave, FailedLoadKeepsTheCurrentRaster)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    const BitModel model = patternModel(50, 60);
    writeTiff(path("good.tif"), model, 300, 300);
    ASSERT_EQ(load(path("good.tif")), REDIT_OK);
    {
        std::ofstream junk(path("junk.tif"), std::ios::binary);
        junk << "this is not a raster file at all, only text";
    }
    std::ofstream(path("empty.tif"), std::ios::binary).close();
    const struct {
        std::string name;
        int expected;
    } cases[] = {
        {path("junk.tif"), REDIT_E_NOT_RASTER},
        {path("empty.tif"), REDIT_E_NOT_RASTER},
        {path("missing.tif"), REDIT_E_FILE},
        {"", REDIT_E_FILE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load(c.name), c.expected) << c.name;
        EXPECT_EQ(current(), model) << c.name;
        EXPECT_EQ(status().rowDpi, 300);
        EXPECT_NE(reditState().selImage, nullptr);
    }
}

// Running out of memory at any step of a load leaves the raster as it was.
TEST_F(ReditLoadSave, LoadOutOfMemoryAtEveryStepKeepsTheRaster)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    const BitModel first = patternModel(40, 45);
    std::mt19937 rng(3);
    const BitModel second = randomModel(70, 90, rng);
    writeTiff(path("first.tif"), first, 200, 200);
    writeTiff(path("second.tif"), second, 200, 200, COMPRESSION_CCITTFAX4);
    ASSERT_EQ(load(path("first.tif")), REDIT_OK);
    bool loaded = false;
    for (long n = 1; n < 400 && !loaded; ++n) {
        heapFailNthAllocation(n);
        const int result = load(path("second.tif"));
        heapFailNthAllocation(0);
        if (result == REDIT_OK) {
            loaded = true;
            EXPECT_EQ(current(), second);
        } else {
            ASSERT_EQ(result, REDIT_E_MEMORY) << n;
            ASSERT_EQ(current(), first) << n;
            ASSERT_NE(reditState().selImage, nullptr) << n;
        }
    }
    EXPECT_TRUE(loaded);
}

TEST_F(ReditLoadSave, RunLengthNamesReadTheRunLengthFormat)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    const BitModel model = patternModel(30, 41);
    ASSERT_EQ(create(41, 30), REDIT_OK);
    paint(model);
    ASSERT_EQ(save(path("a.RLC"), 7), REDIT_OK);
    ASSERT_EQ(create(5, 5), REDIT_OK);
    ASSERT_EQ(load(path("a.RLC")), REDIT_OK);
    EXPECT_EQ(current(), model);
    EXPECT_EQ(status().format, 7);
}

// Saving over the file open in the application writes a '$' file and
// renames it over the target only when it is complete.
TEST_F(ReditLoadSave, SaveOverTheOpenFileReplacesItWhole)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    const BitModel oldModel = patternModel(30, 40);
    const std::string target = path("open.tif");
    writeTiff(target, oldModel, 200, 200);
    ASSERT_EQ(load(target), REDIT_OK);
    BitModel newModel = oldModel;
    for (uint32_t x = 5; x < 20; ++x)
        newModel.at(x, 10) = 1;
    paint(newModel);

    gOpenName = target;
    reditSave h{};
    std::strcpy(h.fn, target.c_str());
    h.fmt = 10;
    h.callback = reportOpenName;
    ASSERT_EQ(RasterEdit(REDIT_SAVE, &h), REDIT_OK);
    const std::string dollar = target.substr(0, target.size() - 1) + "$";
    EXPECT_EQ(std::string(h.fn), dollar);
    EXPECT_FALSE(fs::exists(dollar));
    TiffRead r = readTiff(target);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.model, newModel);

    // A write that fails (a format number that does not exist) leaves the
    // target as it was and no '$' file behind.
    const std::string before = fileText(target);
    std::strcpy(h.fn, target.c_str());
    h.fmt = 9999;
    EXPECT_EQ(RasterEdit(REDIT_SAVE, &h), REDIT_E_WRITE);
    EXPECT_EQ(fileText(target), before);
    EXPECT_FALSE(fs::exists(dollar));
    gOpenName.clear();
}

TEST_F(ReditLoadSave, SaveWithAnAngleWritesATurnedCopy)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    const BitModel model = patternModel(20, 50);
    ASSERT_EQ(create(50, 20), REDIT_OK);
    paint(model);
    reditSave h{};
    std::strcpy(h.fn, path("turned.tif").c_str());
    h.fmt = 10;
    h.angle = M_PI / 2;
    ASSERT_EQ(RasterEdit(REDIT_SAVE, &h), REDIT_OK);
    const TiffRead r = readTiff(path("turned.tif"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.model.rows, 50u);
    EXPECT_EQ(r.model.columns, 20u);
    EXPECT_EQ(current(), model);      // the image itself is not turned
    ASSERT_EQ(setLayer(1), REDIT_OK); // a layer without an image
    EXPECT_EQ(save(path("none.tif")), REDIT_E_NO_IMAGE);
    EXPECT_FALSE(fs::exists(path("none.tif")));
}

// Names are data: an overlong one is refused, never cut, and characters a
// shell would act on reach the file system as they are.
TEST_F(ReditLoadSave, FileNamesAreCheckedAndTakenLiterally)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(16, 16), REDIT_OK);
    const BitModel model = patternModel(16, 16);
    paint(model);

    const std::string odd = path("a b;touch pwned $(x) `y` |z&.tif");
    ASSERT_EQ(save(odd), REDIT_OK);
    EXPECT_TRUE(fs::exists(odd));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    ASSERT_EQ(load(odd), REDIT_OK);
    EXPECT_EQ(current(), model);

    // A field without its terminating zero: 256 name bytes.
    reditLoad l{};
    std::memset(l.fn, 'a', sizeof l.fn);
    EXPECT_EQ(RasterEdit(REDIT_LOAD, &l), REDIT_E_FILE);
    reditSave s{};
    std::memset(s.fn, 'a', sizeof s.fn);
    s.fmt = 10;
    EXPECT_EQ(RasterEdit(REDIT_SAVE, &s), REDIT_E_FILE);
    reditPaste p{};
    std::memset(p.fn, 'a', sizeof p.fn);
    EXPECT_EQ(RasterEdit(REDIT_PASTE, &p), REDIT_E_FILE);
    reditSaveSelection ss{};
    std::memset(ss.fn, 'a', sizeof ss.fn);
    EXPECT_EQ(RasterEdit(REDIT_SAVE_SELECTION, &ss), REDIT_E_FILE);
    pickWindow(0, 0, 15, 15, 0);
    reditCut c{};
    std::memset(c.fn, 'a', sizeof c.fn);
    c.window = {0, 0, 15, 15};
    EXPECT_EQ(RasterEdit(REDIT_CUT, &c), REDIT_E_FILE);
    // Nothing named by a cut-off prefix was made.
    EXPECT_FALSE(fs::exists(std::string(255, 'a')));
}

// A cut of a select-kind selection to the paste buffer keeps the image;
// the paste puts an unscaled copy with its last row on row y - 1.
TEST_F(ReditLoadSave, CutToPasteBufferThenPasteAtAPoint)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(80, 60), REDIT_OK);
    const BitModel model = patternModel(60, 80);
    paint(model);

    reditPaste early{};
    std::strcpy(early.fn, REDIT_PASTE_BUFFER_NAME);
    EXPECT_EQ(RasterEdit(REDIT_PASTE, &early), REDIT_E_NOTHING);

    pickWindow(40, 10, 62, 29, 0);
    reditCut cut{};
    std::strcpy(cut.fn, REDIT_PASTE_BUFFER_NAME);
    cut.window = {62.4, 29.5, 39.6, 9.5}; // rounded and ordered in place
    ASSERT_EQ(RasterEdit(REDIT_CUT, &cut), REDIT_OK);
    EXPECT_EQ(cut.window.xmin, 40);
    EXPECT_EQ(cut.window.ymin, 10);
    EXPECT_EQ(cut.window.xmax, 62);
    EXPECT_EQ(cut.window.ymax, 30);
    EXPECT_EQ(current(), model); // select kind: merged back
    ASSERT_NE(reditState().pasteBuffer, nullptr);
    const BitModel buffer = modelFromPicture(reditState().pasteBuffer);
    ASSERT_EQ(buffer.columns, 23u);
    ASSERT_EQ(buffer.rows, 21u);
    for (uint32_t y = 0; y < buffer.rows; ++y)
        for (uint32_t x = 0; x < buffer.columns; ++x)
            ASSERT_EQ(buffer.at(x, y), y + 10 <= 29 ? model.at(x + 40, y + 10) : 0)
                << x << "," << y;

    // Paste with the insert point near the top-left corner: rows above the
    // image are lost, the rest lands with its last row on row 15 - 1.
    reditPaste paste{};
    std::strcpy(paste.fn, REDIT_PASTE_BUFFER_NAME);
    paste.insert = {3, 15};
    ASSERT_EQ(RasterEdit(REDIT_PASTE, &paste), REDIT_OK);
    BitModel expected = model, pasted(60, 80);
    for (uint32_t y = 0; y < buffer.rows; ++y)
        for (uint32_t x = 0; x < buffer.columns; ++x) {
            const int64_t ty = int64_t(y) + 15 - int64_t(buffer.rows), tx = int64_t(x) + 3;
            if (ty >= 0 && buffer.at(x, y)) {
                expected.at(uint32_t(tx), uint32_t(ty)) = 1;
                pasted.at(uint32_t(tx), uint32_t(ty)) = 1;
            }
        }
    EXPECT_EQ(current(), expected);
    EXPECT_EQ(modelFromPicture(reditState().selImage), pasted);
    EXPECT_EQ(reditState().picking, 0);
}

// A cut-kind cut to a file writes the window (libtiff reads it) and
// erases the selection from the image.
TEST_F(ReditLoadSave, CutToAFileErasesACutKindSelection)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(70, 50), REDIT_OK);
    const BitModel model = patternModel(50, 70);
    paint(model);
    pickWindow(10, 5, 44, 30, 1);
    reditCut cut{};
    std::strcpy(cut.fn, path("cut.tif").c_str());
    cut.window = {10, 5, 44, 30};
    cut.fmt = 10;
    ASSERT_EQ(RasterEdit(REDIT_CUT, &cut), REDIT_OK);
    BitModel erased = model, window(26, 35);
    for (uint32_t y = 5; y <= 30; ++y)
        for (uint32_t x = 10; x <= 44; ++x) {
            window.at(x - 10, y - 5) = model.at(x, y);
            erased.at(x, y) = 0;
        }
    EXPECT_EQ(current(), erased);
    const TiffRead r = readTiff(path("cut.tif"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.model, window);

    // A cut whose file cannot be made leaves the selection open.
    pickWindow(0, 0, 69, 49, 1);
    std::strcpy(cut.fn, path("no/such/folder/cut.tif").c_str());
    EXPECT_EQ(RasterEdit(REDIT_CUT, &cut), REDIT_E_FILE);
}

TEST_F(ReditLoadSave, PasteFromAFileScaledToTheLayerResolution)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(60, 60), REDIT_OK);
    BitModel block(10, 10);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            block.at(x, y) = 1;
    writeTiff(path("block.tif"), block, 100, 100);
    reditPaste paste{};
    std::strcpy(paste.fn, path("block.tif").c_str());
    paste.insert = {5, 40};
    paste.rowDpi = 200;
    paste.columnDpi = 200;
    ASSERT_EQ(RasterEdit(REDIT_PASTE, &paste), REDIT_OK);
    BitModel expected(60, 60);
    for (uint32_t y = 20; y < 40; ++y)
        for (uint32_t x = 5; x < 25; ++x)
            expected.at(x, y) = 1;
    EXPECT_EQ(current(), expected);
}

TEST_F(ReditLoadSave, ScaledSelectionAtAQuarterTurnExchangesRowsAndColumns)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(64, 64), REDIT_OK);
    paint(patternModel(64, 64));
    pickWindow(0, 0, 63, 63, 0);
    const struct {
        double angle;
        uint32_t rows, columns;
        bool swap;
    } cases[] = {{0, 30, 50, false}, {1.5707963267948966, 50, 30, true}, {1.5, 30, 50, false}};
    for (const auto& c : cases) {
        reditScaleSelection h{};
        h.window = {0, 0, 63, 63};
        h.nrows = 30;
        h.ncols = 50;
        h.fit = 1;
        h.rowDpi = h.colDpi = 100;
        h.angle = c.angle;
        ASSERT_EQ(RasterEdit(REDIT_SCALE_SELECTION, &h), REDIT_OK) << c.angle;
        const RasterEditState& st = reditState();
        EXPECT_TRUE(st.scaled);
        EXPECT_EQ(st.scaleAxisSwap, c.swap);
        EXPECT_EQ(st.pickImage->rows, c.rows) << c.angle;
        EXPECT_EQ(st.pickImage->columns, c.columns) << c.angle;
    }
    reditScaleSelection zero{};
    zero.window = {5, 5, 5, 5};
    zero.fit = 1;
    zero.nrows = zero.ncols = 10;
    EXPECT_EQ(RasterEdit(REDIT_SCALE_SELECTION, &zero), REDIT_E_BAD_SCALE);
}

TEST_F(ReditLoadSave, SaveSelectionWritesTheScaledSelection)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(40, 40), REDIT_OK);
    BitModel m(40, 40);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 20; ++x)
            m.at(x, y) = 1;
    paint(m);
    pickWindow(0, 0, 39, 39, 0);
    reditScaleSelection h{};
    h.window = {0, 0, 40, 40};
    h.nrows = 20;
    h.ncols = 20;
    h.fit = 1;
    h.rowDpi = h.colDpi = 100;
    ASSERT_EQ(RasterEdit(REDIT_SCALE_SELECTION, &h), REDIT_OK);
    EXPECT_EQ(current(), m); // the selection stays in the image
    reditSaveSelection s{};
    std::strcpy(s.fn, path("half.tif").c_str());
    s.fmt = 10;
    ASSERT_EQ(RasterEdit(REDIT_SAVE_SELECTION, &s), REDIT_OK);
    const TiffRead r = readTiff(path("half.tif"));
    ASSERT_TRUE(r.ok);
    BitModel expected(20, 20);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            expected.at(x, y) = 1;
    EXPECT_EQ(r.model, expected);
    EXPECT_FALSE(reditState().scaled);
    EXPECT_EQ(reditState().pickImage->rows, 40u);
}

struct ZoomRun {
    int32_t first, last, row;
    bool operator==(const ZoomRun&) const = default;
};
std::vector<ZoomRun> gZoomRuns;
void recordZoomRun(int32_t first, int32_t last, int32_t row)
{
    gZoomRuns.push_back({first, last, row});
}

// The selection drawn at twice the image's resolution, then merged back.
TEST_F(ReditLoadSave, ZoomSelectionDrawsTheSelectionEnlargedAndMergesIt)
{
    ASSERT_EQ(setLayer(0), REDIT_OK);
    ASSERT_EQ(create(20, 10), REDIT_OK);
    BitModel m(10, 20);
    for (uint32_t x = 3; x <= 9; ++x)
        m.at(x, 2) = 1;
    m.at(15, 7) = 1;
    paint(m);
    pickWindow(0, 0, 12, 5, 0); // takes the run, leaves the dot
    gZoomRuns.clear();
    reditZoomSelection z{400, 400, recordZoomRun};
    ASSERT_EQ(RasterEdit(REDIT_ZOOM_SELECTION, &z), REDIT_OK);
    const std::vector<ZoomRun> expected{{6, 19, 4}, {6, 19, 5}};
    EXPECT_EQ(gZoomRuns, expected);
    EXPECT_EQ(current(), m);
    EXPECT_EQ(reditState().picking, 0);
}

} // namespace
