// Picture import and export through TIFF files: pictures of random content
// against a plain bit array, libtiff as the independent reader and writer
// of the files, and the failure paths (truncated and unknown files, no
// memory, a stream that cannot take the bytes, cancelling).
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/heap.h"
#include "raster/io/rast_file.h"
#include "raster/io/tileio.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/sline.h"
#include "rio_test_support.h"
#include "tests/raster/picture/bit_model.h"
#include "tests/raster/picture/toolbox_fixture.h"

using namespace riotest;

namespace {

constexpr int TIFF_G4 = 10;
constexpr int TIFF_PLAIN = 22;

Picture toPicture(const BitModel& m, double xDpi = 300, double yDpi = 300)
{
    Picture p(int(m.columns), int(m.rows));
    for (uint32_t y = 0; y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x)
            p.at(int(x), int(y)) = m.at(x, y);
    p.xDpi = xDpi;
    p.yDpi = yDpi;
    return p;
}

BitModel toModel(const Picture& p)
{
    BitModel m(uint32_t(p.height), uint32_t(p.width));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            m.at(uint32_t(x), uint32_t(y)) = p.at(x, y);
    return m;
}

// The window y0..y1, x0..x1 of a model, optionally kept in place.
BitModel window(const BitModel& m, uint32_t y0, uint32_t x0, uint32_t y1, uint32_t x1, bool inPlace)
{
    const uint32_t dy = inPlace ? 0 : y0, dx = inPlace ? 0 : x0;
    BitModel w(y1 - dy + 1, x1 - dx + 1);
    for (uint32_t y = y0; y <= y1; ++y)
        for (uint32_t x = x0; x <= x1; ++x)
            w.at(x - dx, y - dy) = m.at(x, y);
    return w;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TileioTest : ToolboxTest {
    TempDir dir;
    std::mt19937 rng{20261212};

    void TearDown() override
    {
        SetTileioLogFolder(nullptr);
        ToolboxTest::TearDown();
    }

    // Exports with the FILE opened and closed here; the export's result.
    int exportFile(const std::string& path, const TPicture* p, int format, uint8_t* extension = nullptr,
                   TileioProgress progress = nullptr)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        const int r = ExportTPicture(f, p, format, extension, progress, nullptr);
        std::fclose(f);
        return r;
    }
    TPicture* importFile(const std::string& path, int32_t* formatRead = nullptr,
                         uint8_t** extension = nullptr, TileioProgress progress = nullptr)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        TPicture* p = ImportTPicture(f, 0, progress, formatRead, extension, nullptr);
        std::fclose(f);
        return p;
    }
    TPicture* importScaled(const std::string& path, double rowDPI, double columnDPI)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        TPicture* p = ImportScaleTPicture(f, 0, nullptr, nullptr, nullptr, 0, rowDPI, columnDPI, 0, 0,
                                          nullptr);
        std::fclose(f);
        return p;
    }
};

// ---------------------------------------------------------------------------
// Round trips

TEST_F(TileioTest, ExportedFilesDecodeInLibtiffAndImportBack)
{
    const struct {
        uint32_t rows, columns;
    } sizes[] = {{1, 1}, {33, 31}, {70, 100}, {65, 257}, {3, 1000}, {300, 64}};
    for (const int format : {TIFF_G4, TIFF_PLAIN})
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::to_string(format) + ": " + std::to_string(size.rows) + " x " +
                         std::to_string(size.columns));
            const BitModel model = randomModel(size.rows, size.columns, rng);
            TPicture* p = pictureFromModel(model);
            p->columnDPI = 400;
            p->rowDPI = 200;
            const std::string path = dir.path("out.tif");
            ASSERT_EQ(exportFile(path, p, format), 1);
            EXPECT_EQ(modelFromPicture(p), model); // the picture is only read

            Picture decoded;
            ASSERT_TRUE(libtiffRead(path, 1, decoded));
            EXPECT_EQ(toModel(decoded), model);
            EXPECT_EQ(decoded.xDpi, 400);
            EXPECT_EQ(decoded.yDpi, 200);

            int32_t formatRead = -1;
            TPicture* q = importFile(path, &formatRead);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(formatRead, TIFF_G4); // detection names TIFF by its first format
            EXPECT_EQ(modelFromPicture(q), model);
            EXPECT_EQ(blackOutsidePixels(q), 0u);
            EXPECT_EQ(q->columnDPI, 400);
            EXPECT_EQ(q->rowDPI, 200);
            FreeTPicture(p);
            FreeTPicture(q);
        }
    EXPECT_EQ(rastGetLastError(), RAST_NO_ERROR);
}

TEST_F(TileioTest, LibtiffFilesImport)
{
    TiffVariant g4, plain, g3;
    g4.compression = 4;
    g3.compression = 3;
    g4.fillOrder = 2;
    plain.rowsPerStrip = 7;
    for (const TiffVariant& v : {g4, plain, g3}) {
        SCOPED_TRACE(v.name());
        const BitModel model = randomModel(45, 77, rng);
        const std::string path = dir.path("in.tif");
        ASSERT_TRUE(libtiffWrite(path, {toPicture(model, 150, 75)}, v));
        TPicture* p = importFile(path);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(modelFromPicture(p), model);
        EXPECT_EQ(p->columnDPI, 150);
        EXPECT_EQ(p->rowDPI, 75);
        FreeTPicture(p);
    }
}

TEST_F(TileioTest, DriverCallbackChoosesThePage)
{
    const BitModel first = randomModel(20, 30, rng), second = randomModel(25, 35, rng);
    const std::string path = dir.path("pages.tif");
    TiffVariant g4;
    g4.compression = 4;
    ASSERT_TRUE(libtiffWrite(path, {toPicture(first), toPicture(second)}, g4));
    FILE* f = std::fopen(path.c_str(), "rb");
    TPicture* p = ImportTPicture(f, 0, nullptr, nullptr, nullptr, [](int count) { return count == 0 ? 2 : count; });
    std::fclose(f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(modelFromPicture(p), second);
    FreeTPicture(p);
}

TEST_F(TileioTest, WindowExportsAloneOrInPlace)
{
    const BitModel model = randomModel(50, 90, rng);
    TPicture* p = pictureFromModel(model);
    const struct {
        uint32_t y0, x0, y1, x1;
    } windows[] = {{10, 40, 19, 71}, {0, 0, 49, 89}, {49, 89, 49, 89}, {3, 5, 40, 6}, {0, 33, 0, 88}};
    for (const auto& w : windows)
        for (const int inPlace : {0, 1}) {
            SCOPED_TRACE(std::to_string(w.y0) + "," + std::to_string(w.x0) + " .. " + std::to_string(w.y1) +
                         "," + std::to_string(w.x1) + (inPlace ? " in place" : " alone"));
            const std::string path = dir.path("window.tif");
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_EQ(ExportTPictureWindow(f, p, TIFF_G4, nullptr, nullptr, nullptr, w.y0, w.x0, w.y1, w.x1,
                                           inPlace),
                      1);
            std::fclose(f);
            Picture decoded;
            ASSERT_TRUE(libtiffRead(path, 1, decoded));
            EXPECT_EQ(toModel(decoded), window(model, w.y0, w.x0, w.y1, w.x1, inPlace));
        }
    FreeTPicture(p);
}

TEST_F(TileioTest, ExtensionBlockCarriesDocumentNameThrough)
{
    static const char block[] = "Tiff\0scan\0sheet 2\0" "2\0" "5";
    auto* extension = static_cast<uint8_t*>(std::malloc(sizeof block));
    std::memcpy(extension, block, sizeof block);
    TPicture* p = pictureFromModel(randomModel(20, 20, rng));
    const std::string path = dir.path("named.tif");
    ASSERT_EQ(exportFile(path, p, TIFF_G4, extension), 1);
    std::free(extension);

    TIFF* t = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(t, nullptr);
    const char* name = nullptr;
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_DOCUMENTNAME, &name));
    EXPECT_STREQ(name, "scan");
    TIFFClose(t);

    uint8_t* back = nullptr;
    TPicture* q = importFile(path, nullptr, &back);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back, "Tiff\0scan\0sheet 2\0", 18), 0);
    std::free(back);
    FreeTPicture(p);
    FreeTPicture(q);
}

TEST_F(TileioTest, ReadHeaderGivesSizeAndResolution)
{
    TPicture* p = AllocTPicture(77, 123);
    p->columnDPI = 600;
    p->rowDPI = 300;
    const std::string path = dir.path("header.tif");
    ASSERT_EQ(exportFile(path, p, TIFF_PLAIN), 1);
    FILE* f = std::fopen(path.c_str(), "rb");
    int32_t format = 0, status = -1;
    double rows = 0, columns = 0, columnDPI = 0, rowDPI = 0;
    EXPECT_EQ(rastReadHeaderFromImageFile(f, 0, &format, &rows, &columns, &columnDPI, &rowDPI, &status), 1);
    std::fclose(f);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(format, TIFF_G4);
    EXPECT_EQ(rows, 77);
    EXPECT_EQ(columns, 123);
    EXPECT_EQ(columnDPI, 600);
    EXPECT_EQ(rowDPI, 300);
    FreeTPicture(p);
}

// ---------------------------------------------------------------------------
// Scaled import

TEST_F(TileioTest, ScaledImportKeepsSizeAtTheFilesResolutionOrWithoutOne)
{
    const BitModel model = randomModel(40, 70, rng);
    const std::string path = dir.path("scale.tif");
    TiffVariant plain;
    ASSERT_TRUE(libtiffWrite(path, {toPicture(model, 300, 200)}, plain));
    TPicture* same = importScaled(path, 200, 300);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(modelFromPicture(same), model);
    FreeTPicture(same);

    // A file without resolution is taken at its size, with the target DPIs.
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 70);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 40);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 0);
    std::vector<uint8_t> row(9);
    for (uint32_t y = 0; y < 40; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (uint32_t x = 0; x < 70; ++x)
            if (model.at(x, y))
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
    TPicture* undescribed = importScaled(path, 123, 456);
    ASSERT_NE(undescribed, nullptr);
    EXPECT_EQ(modelFromPicture(undescribed), model);
    EXPECT_EQ(undescribed->rowDPI, 123);
    EXPECT_EQ(undescribed->columnDPI, 456);
    FreeTPicture(undescribed);
}

TEST_F(TileioTest, HalvedRowResolutionOrsRowsTogether)
{
    const BitModel model = randomModel(100, 40, rng);
    const std::string path = dir.path("half.tif");
    ASSERT_TRUE(libtiffWrite(path, {toPicture(model, 300, 300)}, TiffVariant{}));
    TPicture* p = importScaled(path, 150, 300);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->rows, 50u);
    ASSERT_EQ(p->columns, 40u);
    EXPECT_EQ(p->rowDPI, 150);
    // Target row 0 holds source rows 0-2, row k rows 2k + 1 and 2k + 2.
    BitModel expected(50, 40);
    for (uint32_t y = 0; y < 100; ++y) {
        const uint32_t target = y <= 2 ? 0 : (y - 1) / 2;
        for (uint32_t x = 0; x < 40; ++x)
            expected.at(x, target) |= model.at(x, y);
    }
    EXPECT_EQ(modelFromPicture(p), expected);
    FreeTPicture(p);
}

TEST_F(TileioTest, DoubledResolutionRepeatsRowsAndStretchesRuns)
{
    const BitModel model = randomModel(30, 50, rng);
    const std::string path = dir.path("double.tif");
    ASSERT_TRUE(libtiffWrite(path, {toPicture(model, 100, 100)}, TiffVariant{}));
    TPicture* p = importScaled(path, 200, 200);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->rows, 60u);
    ASSERT_EQ(p->columns, 100u);
    BitModel expected(60, 100);
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 100; ++x)
            expected.at(x, y) = model.at(x / 2, y / 2);
    EXPECT_EQ(modelFromPicture(p), expected);
    FreeTPicture(p);
}

TEST_F(TileioTest, NarrowedRowsKeepEveryRunAndWideRowsScaleExactly)
{
    // 200,000 columns at 400 DPI read at 360: positions past 145,636 would
    // overflow a 32-bit product.
    const uint32_t columns = 200000;
    TPicture* p = AllocTPicture(2, columns);
    p->columnDPI = p->rowDPI = 400;
    ASSERT_TRUE(FillSpanTPicture(p, 0, 180000, 180099, 1));
    ASSERT_TRUE(FillSpanTPicture(p, 1, 9, 9, 1));
    ASSERT_TRUE(FillSpanTPicture(p, 1, 11, 11, 1));
    const std::string path = dir.path("wide.tif");
    ASSERT_EQ(exportFile(path, p, TIFF_G4), 1);
    TPicture* q = importScaled(path, 400, 360);
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->columns, 180000u);
    const BitModel m = modelFromPicture(q);
    std::vector<uint32_t> black;
    for (uint32_t x = 0; x < q->columns; ++x)
        if (m.at(x, 0))
            black.push_back(x);
    ASSERT_EQ(black.size(), 90u);
    EXPECT_GE(black.front(), 161995u); // 180000 x 0.9, less the truncated factor
    EXPECT_LE(black.front(), 162000u);
    EXPECT_EQ(black.back(), black.front() + 89);
    // Row 1: pixels 10 and 12 land on 9 and 10, each kept.
    // Row 1: pixel 9 shrinks to nothing but keeps one pixel, 8, which
    // touches the one pixel 11 becomes.
    EXPECT_EQ(modelRuns(m, 1, 0, q->columns - 1), (std::vector<int32_t>{8, 10, -1, -1}));
    FreeTPicture(p);
    FreeTPicture(q);
}

TEST_F(TileioTest, ScaledImportRefusesSizesNoPictureCanHave)
{
    // Resolutions from the file are outside input: a file of 0.001 DPI
    // read at 300 would be 300,000 times larger.
    const BitModel model = randomModel(10, 10, rng);
    const std::string path = dir.path("tiny-dpi.tif");
    ASSERT_TRUE(libtiffWrite(path, {toPicture(model, 0.001, 0.001)}, TiffVariant{}));
    const double nan = std::nan("");
    const struct {
        double rowDPI, columnDPI;
    } targets[] = {{300, 300}, {0, 300}, {300, -1}, {nan, 300}};
    for (const auto& t : targets) {
        SCOPED_TRACE(std::to_string(t.rowDPI) + " x " + std::to_string(t.columnDPI));
        rastClearLastError();
        EXPECT_EQ(importScaled(path, t.rowDPI, t.columnDPI), nullptr);
        EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE);
        EXPECT_STREQ(rastLastErrorContext(), "ImportScaleTPicture");
    }
}

TEST_F(TileioTest, RotationOnImportIsNotAvailable)
{
    const std::string path = dir.path("rot.tif");
    TPicture* p = AllocTPicture(5, 5);
    ASSERT_EQ(exportFile(path, p, TIFF_G4), 1);
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(ImportScaleTPicture(f, 0, nullptr, nullptr, nullptr, 1, 300, 300, 0, 0, nullptr), nullptr);
    std::fclose(f);
    EXPECT_EQ(rastGetLastError(), RAST_NOT_AVAILABLE);
    EXPECT_STREQ(rastLastErrorContext(), "ImportScaleTPicture");
    rastClearLastError();
    EXPECT_EQ(ImportRotateTPicture(nullptr, nullptr), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_NOT_AVAILABLE);
    FreeTPicture(p);
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(TileioTest, CancelledTransfersStopAfterTheFirstRow)
{
    static int calls;
    auto stopAfterOne = [](uint32_t, uint32_t) { return ++calls < 1 ? 1 : 0; };
    const BitModel model = randomModel(40, 40, rng);
    TPicture* p = pictureFromModel(model);
    const std::string path = dir.path("cancel.tif");
    ASSERT_EQ(exportFile(path, p, TIFF_G4), 1);

    calls = 0;
    TPicture* q = importFile(path, nullptr, nullptr, stopAfterOne);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_CANCELLED);
    BitModel firstRow(40, 40);
    for (uint32_t x = 0; x < 40; ++x)
        firstRow.at(x, 0) = model.at(x, 0);
    EXPECT_EQ(modelFromPicture(q), firstRow);
    FreeTPicture(q);

    rastClearLastError();
    SetTileioLogFolder(dir.path("").c_str());
    calls = 0;
    EXPECT_EQ(exportFile(dir.path("cancelled.tif"), p, TIFF_G4, nullptr, stopAfterOne), 0);
    EXPECT_EQ(rastGetLastError(), RAST_CANCELLED);
    EXPECT_STREQ(rastLastErrorContext(), "ExportTPictureWindow");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(readText(dir.path("debug.out")), "Failed in tileio line 677\n");
    EXPECT_EQ(modelFromPicture(p), model);
    FreeTPicture(p);
}

TEST_F(TileioTest, FileShorterThanItsHeaderGivesTheRowsRead)
{
    // A Group 4 file of 60 rows (its data ends with the end-of-block code)
    // whose header claims 100.
    const BitModel model = randomModel(60, 48, rng);
    const std::string path = dir.path("short.tif");
    TiffVariant g4;
    g4.compression = 4;
    g4.rowsPerStrip = 60;
    ASSERT_TRUE(libtiffWrite(path, {toPicture(model)}, g4));
    std::vector<uint8_t> bytes = readFile(path);
    const uint32_t ifd = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24;
    const uint32_t entries = bytes[ifd] | bytes[ifd + 1] << 8;
    bool patched = false;
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t* e = &bytes[ifd + 2 + 12 * i];
        const uint32_t tag = e[0] | e[1] << 8;
        if (tag == 257 || tag == 278) { // ImageLength, RowsPerStrip
            e[8] = 100;
            e[9] = 0;
            patched = patched || tag == 257;
        }
    }
    ASSERT_TRUE(patched);
    writeFile(path, bytes);

    TPicture* p = importFile(path);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE);
    EXPECT_STREQ(rastLastErrorContext(), "ImportTPicture");
    ASSERT_EQ(p->rows, 100u);
    BitModel expected(100, 48);
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 48; ++x)
            expected.at(x, y) = model.at(x, y);
    EXPECT_EQ(modelFromPicture(p), expected);
    FreeTPicture(p);
}

TEST_F(TileioTest, TruncatedFilesGiveARowPrefixAndAnError)
{
    const BitModel model = randomModel(120, 100, rng);
    TPicture* p = pictureFromModel(model);
    const std::string path = dir.path("cut.tif");
    ASSERT_EQ(exportFile(path, p, TIFF_G4), 1);
    const std::vector<uint8_t> whole = readFile(path);
    for (const size_t keep : {size_t(4), size_t(60), whole.size() / 2, whole.size() - 3}) {
        SCOPED_TRACE(keep);
        writeFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(keep)));
        rastClearLastError();
        TPicture* q = importFile(path);
        EXPECT_NE(rastGetLastError(), RAST_OUT_OF_MEMORY);
        if (!q) {
            EXPECT_NE(rastGetLastError(), RAST_NO_ERROR); // the header itself is cut
            continue;
        }
        if (rastGetLastError() == RAST_NO_ERROR) { // only the end-of-block code was lost
            EXPECT_EQ(modelFromPicture(q), model);
        }
        // The rows read agree with the picture; the rest is white.
        const BitModel m = modelFromPicture(q);
        ASSERT_EQ(m.rows, model.rows);
        uint32_t y = 0;
        while (y < m.rows && modelRuns(m, y, 0, 99) == modelRuns(model, y, 0, 99))
            ++y;
        for (; y < m.rows; ++y)
            EXPECT_EQ(modelRuns(m, y, 0, 99).size(), 2u) << "row " << y;
        FreeTPicture(q);
    }
    FreeTPicture(p);
}

TEST_F(TileioTest, UnknownFormatIsRefused)
{
    const std::string path = dir.path("notes.txt");
    writeFile(path, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    TPicture* p = importFile(path);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_BAD_FILE_HEADER);
    EXPECT_STREQ(rastLastErrorContext(), "ImportTPicture");

    // The header reader reports through its status alone.
    rastReportError(RAST_CANCELLED, "earlier");
    FILE* f = std::fopen(path.c_str(), "rb");
    int32_t status = 0;
    double rows = 0, columns = 0, columnDPI = 0, rowDPI = 0;
    EXPECT_EQ(rastReadHeaderFromImageFile(f, 0, nullptr, &rows, &columns, &columnDPI, &rowDPI, &status), 0);
    std::fclose(f);
    EXPECT_EQ(status, 11);
    EXPECT_EQ(rastGetLastError(), RAST_CANCELLED);
}

TEST_F(TileioTest, ExportToAFormatThatCannotWriteFails)
{
    SetTileioLogFolder(dir.path("").c_str());
    TPicture* p = AllocTPicture(8, 8);
    const struct {
        int format;
        int32_t error;
    } cases[] = {{0, RAST_BAD_FILE_HEADER}, {36, RAST_BAD_FILE_HEADER}, {6, RAST_NOT_AVAILABLE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::remove(dir.path("debug.out").c_str());
        EXPECT_EQ(exportFile(dir.path("none"), p, c.format), 0);
        EXPECT_EQ(rastGetLastError(), c.error);
        EXPECT_EQ(readText(dir.path("debug.out")), "Failed in tileio line 609\n");
    }
    FreeTPicture(p);
}

TEST_F(TileioTest, ImportOutOfMemoryGivesNothingAndLeaksNothing)
{
    const BitModel model = randomModel(70, 90, rng);
    TPicture* p = pictureFromModel(model);
    p->columnDPI = p->rowDPI = 300;
    const std::string path = dir.path("mem.tif");
    ASSERT_EQ(exportFile(path, p, TIFF_G4), 1);
    FreeTPicture(p);
    for (const bool scaled : {false, true}) {
        for (long n = 1;; ++n) {
            SCOPED_TRACE(std::to_string(n) + (scaled ? " scaled" : ""));
            rastClearLastError();
            heapFailNthAllocation(n);
            uint8_t* extension = nullptr;
            FILE* f = std::fopen(path.c_str(), "rb");
            TPicture* q = scaled ? ImportScaleTPicture(f, 0, nullptr, nullptr, &extension, 0, 150, 150, 0, 0,
                                                       nullptr)
                                 : ImportTPicture(f, 0, nullptr, nullptr, &extension, nullptr);
            std::fclose(f);
            heapFailNthAllocation(0);
            std::free(extension);
            if (q && rastGetLastError() == RAST_NO_ERROR) {
                EXPECT_EQ(q->rows, scaled ? 35u : 70u);
                if (!scaled) {
                    EXPECT_EQ(modelFromPicture(q), model);
                }
                FreeTPicture(q);
                EXPECT_GT(n, 3);
                break;
            }
            EXPECT_EQ(q, nullptr);
            EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
            FreeTPicture(q);
            ASSERT_LT(n, 10000);
        }
    }

    // The header alone: no stream, status 1.
    heapFailNthAllocation(1);
    FILE* f = std::fopen(path.c_str(), "rb");
    int32_t status = 0;
    double rows = 0, columns = 0, columnDPI = 0, rowDPI = 0;
    EXPECT_EQ(rastReadHeaderFromImageFile(f, 0, nullptr, &rows, &columns, &columnDPI, &rowDPI, &status), 0);
    std::fclose(f);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
}

TEST_F(TileioTest, ExportOutOfMemoryFailsAndLeavesThePicture)
{
    const BitModel model = randomModel(70, 90, rng);
    TPicture* p = pictureFromModel(model);
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        rastClearLastError();
        heapFailNthAllocation(n);
        const int r = exportFile(dir.path("mem.tif"), p, TIFF_G4);
        heapFailNthAllocation(0);
        EXPECT_EQ(modelFromPicture(p), model);
        if (r == 1) {
            Picture decoded;
            ASSERT_TRUE(libtiffRead(dir.path("mem.tif"), 1, decoded));
            EXPECT_EQ(toModel(decoded), model);
            break;
        }
        EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
        ASSERT_LT(n, 10000);
    }
    FreeTPicture(p);
}

TEST_F(TileioTest, StreamsThatCannotTakeTheBytesFailTheExport)
{
    SetTileioLogFolder(dir.path("").c_str());
    const BitModel small = randomModel(40, 40, rng);
    std::mt19937 noise(7);
    BitModel noisy(1500, 1500); // speckle: far more than one stream buffer of G4
    for (uint8_t& px : noisy.px)
        px = noise() % 3 == 0;
    const BitModel& large = noisy;
    const std::string rowFailure = "Failed in tileio line 658\nrioWriteRasterSline status = -8 expected 0\n";
    const struct {
        const char* name;
        const char* path;
        const char* mode;
        const BitModel* model;
        int32_t error;
        std::string log;
    } cases[] = {
        {"full disk", "/dev/full", "wb", &small, RAST_FILE_IO_FAILED, rowFailure},
        {"full disk", "/dev/full", "wb", &large, RAST_FILE_IO_FAILED, rowFailure},
        {"read-only file", nullptr, "rb", &small, RAST_FILE_IO_FAILED, rowFailure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.model->rows) + " rows");
        TPicture* p = pictureFromModel(*c.model);
        const std::string readOnly = dir.path("readonly.tif");
        writeFile(readOnly, {});
        FILE* f = std::fopen(c.path ? c.path : readOnly.c_str(), c.mode);
        ASSERT_NE(f, nullptr);
        std::remove(dir.path("debug.out").c_str());
        rastClearLastError();
        EXPECT_EQ(ExportTPicture(f, p, TIFF_G4, nullptr, nullptr, nullptr), 0);
        std::fclose(f);
        EXPECT_EQ(rastGetLastError(), c.error);
        EXPECT_STREQ(rastLastErrorContext(), "ExportTPictureWindow");
        EXPECT_EQ(readText(dir.path("debug.out")), c.log);
        EXPECT_EQ(modelFromPicture(p), *c.model);
        FreeTPicture(p);
    }
}

// A FILE in memory that stops taking bytes once `full` is set.
struct MemoryFile {
    std::vector<char> bytes;
    size_t position = 0;
    bool full = false;

    static ssize_t write(void* cookie, const char* data, size_t n)
    {
        auto* m = static_cast<MemoryFile*>(cookie);
        if (m->full)
            return -1;
        if (m->bytes.size() < m->position + n)
            m->bytes.resize(m->position + n);
        std::memcpy(m->bytes.data() + m->position, data, n);
        m->position += n;
        return ssize_t(n);
    }
    static int seek(void* cookie, off64_t* offset, int whence)
    {
        auto* m = static_cast<MemoryFile*>(cookie);
        const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off64_t(m->position)
                                                                         : off64_t(m->bytes.size());
        m->position = size_t(base + *offset);
        *offset = off64_t(m->position);
        return 0;
    }
    FILE* open() { return fopencookie(this, "w", {nullptr, write, seek, nullptr}); }
};

TEST_F(TileioTest, ByteLossWhileClosingFailsTheExport)
{
    // The file fills up after the last row: what the writer still has to
    // put (trailer, buffered bytes) is lost, so the file is not whole.
    SetTileioLogFolder(dir.path("").c_str());
    static MemoryFile* memory;
    auto fillAtLastRow = [](uint32_t total, uint32_t done) {
        memory->full = done == total;
        return 1;
    };
    const BitModel model = randomModel(40, 40, rng);
    TPicture* p = pictureFromModel(model);
    MemoryFile m;
    memory = &m;
    FILE* f = m.open();
    EXPECT_EQ(ExportTPicture(f, p, TIFF_G4, nullptr, fillAtLastRow, nullptr), 0);
    std::fclose(f);
    EXPECT_TRUE(rastGetLastError() == RAST_FILE_IO_FAILED || rastGetLastError() == RAST_FILE_INCOMPLETE)
        << rastGetLastError();
    EXPECT_EQ(readText(dir.path("debug.out")), "Failed in tileio line 674\n");
    EXPECT_EQ(modelFromPicture(p), model);

    // The same file left open takes the whole export.
    MemoryFile open;
    memory = &open;
    f = open.open();
    std::setvbuf(f, nullptr, _IONBF, 0);
    EXPECT_EQ(ExportTPicture(f, p, TIFF_G4, nullptr, [](uint32_t, uint32_t) { return 1; }, nullptr), 1);
    std::fclose(f);
    const std::string path = dir.path("memory.tif");
    writeFile(path, std::vector<uint8_t>(open.bytes.begin(), open.bytes.end()));
    Picture decoded;
    ASSERT_TRUE(libtiffRead(path, 1, decoded));
    EXPECT_EQ(toModel(decoded), model);
    FreeTPicture(p);
}

TEST_F(TileioTest, NothingIsLoggedUntilTheApplicationNamesAFolder)
{
    TPicture* p = AllocTPicture(8, 8);
    FILE* f = std::fopen("/dev/full", "wb");
    const std::string cwdLog = "debug.out";
    const bool existed = std::ifstream(cwdLog).good();
    EXPECT_EQ(ExportTPicture(f, p, TIFF_G4, nullptr, nullptr, nullptr), 0);
    std::fclose(f);
    EXPECT_EQ(std::ifstream(cwdLog).good(), existed);
    FreeTPicture(p);
}

// ---------------------------------------------------------------------------
// The rast entry points' checks

TEST_F(TileioTest, RastEntryPointsCheckTheirArguments)
{
    TPicture* p = AllocTPicture(4, 4);
    EXPECT_EQ(rastImportImage(nullptr, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    EXPECT_STREQ(rastLastErrorContext(), "rastImportImage");
    rastClearLastError();
    EXPECT_EQ(rastImportScaleImage(nullptr, 0, nullptr, nullptr, nullptr, 300, 300, nullptr), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    EXPECT_STREQ(rastLastErrorContext(), "rastImportImage");
    FILE* f = std::fopen(dir.path("x.tif").c_str(), "wb");
    EXPECT_EQ(rastExportImage(f, nullptr, TIFF_G4, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(rastGetLastError(), RAST_IMAGE_MISSING);
    EXPECT_EQ(rastExportImage(nullptr, p, TIFF_G4, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    EXPECT_EQ(rastExportImage(f, p, TIFF_G4, nullptr, nullptr, nullptr), 1);
    std::fclose(f);
    FreeTPicture(p);
}

TEST_F(TileioTest, RastWindowExportChecksTheWindow)
{
    const BitModel model = randomModel(30, 50, rng);
    TPicture* p = pictureFromModel(model);
    const std::string path = dir.path("window.tif");
    const double nan = std::nan("");
    const struct {
        gExtents window;
        int32_t error; // 0: written
    } cases[] = {
        {{40.9, 10.2, 48.7, 28.5}, 0}, // truncated: columns 40..48, rows 10..28
        {{0, 0, 49, 29}, 0},
        {{0, 0, 49.5, 29}, RAST_VALUE_OUT_OF_RANGE},
        {{0, 0, 50, 29}, RAST_VALUE_OUT_OF_RANGE}, // the bound is width - 1
        {{0, 0, 49, 30}, RAST_VALUE_OUT_OF_RANGE},
        {{-0.5, 0, 10, 10}, RAST_VALUE_OUT_OF_RANGE},
        {{0, -1, 10, 10}, RAST_VALUE_OUT_OF_RANGE},
        {{20, 0, 10, 10}, RAST_VALUE_OUT_OF_RANGE}, // upside down
        {{0, 12, 10, 11}, RAST_VALUE_OUT_OF_RANGE},
        {{nan, 0, 10, 10}, RAST_VALUE_OUT_OF_RANGE},
    };
    for (const auto& c : cases)
        for (const int inPlace : {0, 1}) {
            const gExtents& w = c.window;
            SCOPED_TRACE(std::to_string(w.xmin) + "," + std::to_string(w.ymin) + " .. " + std::to_string(w.xmax) +
                         "," + std::to_string(w.ymax) + (inPlace ? " in place" : ""));
            rastClearLastError();
            FILE* f = std::fopen(path.c_str(), "wb");
            const int r = rastExportImageWindow(f, p, TIFF_G4, nullptr, nullptr, nullptr, &w, inPlace);
            std::fclose(f);
            EXPECT_EQ(rastGetLastError(), c.error);
            if (c.error) {
                EXPECT_EQ(r, 0);
                EXPECT_STREQ(rastLastErrorContext(), "rastExportImageWindow");
                continue;
            }
            ASSERT_EQ(r, 1);
            Picture decoded;
            ASSERT_TRUE(libtiffRead(path, 1, decoded));
            EXPECT_EQ(toModel(decoded), window(model, uint32_t(w.ymin), uint32_t(w.xmin), uint32_t(w.ymax),
                                               uint32_t(w.xmax), inPlace));
        }
    const gExtents whole{0, 0, 49, 29};
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_EQ(rastExportImageWindow(f, nullptr, TIFF_G4, nullptr, nullptr, nullptr, &whole, 0), 0);
    EXPECT_EQ(rastGetLastError(), RAST_IMAGE_MISSING);
    EXPECT_EQ(rastExportImageWindow(nullptr, p, TIFF_G4, nullptr, nullptr, nullptr, &whole, 0), 0);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    EXPECT_EQ(rastExportImageWindow(f, p, TIFF_G4, nullptr, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    std::fclose(f);
    FreeTPicture(p);
}

} // namespace
