// Picture import and export through TIFF files: pictures of random content
// against a plain bit array, libtiff as the independent reader and writer
// of the files, and the failure paths (truncated and unknown files, no
// memory, a stream that cannot take the bytes, cancelling). Files whose
// headers claim more than their data holds are assembled byte by byte, and
// what their import allocates is measured by the address sanitizer's
// allocation hooks, not by our own heaps.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/heap.h"
#include "raster/io/rast_file.h"
#include "raster/io/tileio.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/sline.h"
#include "rio_test_support.h"
#include "support/fuzz_seeds.h"
#include "tests/raster/picture/bit_model.h"
#include "tests/raster/picture/picture_handle.h"
#include "tests/raster/picture/toolbox_fixture.h"

using namespace riotest;

// The address sanitizer's allocation hooks; absent (null) in a build
// without it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*))
    __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* p) __attribute__((weak));
}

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

// Peak of the bytes held while it counts, from every allocation of the
// process: what an import takes, whatever heap it takes it from.
class AllocationPeak {
public:
    static bool available() { return __sanitizer_install_malloc_and_free_hooks != nullptr; }
    void start()
    {
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
        ASSERT_TRUE(installed);
        held = peak = 0;
        counting = true;
    }
    int64_t stop()
    {
        counting = false;
        return peak;
    }

private:
    static inline bool counting = false;
    static inline int64_t held = 0, peak = 0;
    static void onMalloc(const volatile void*, size_t size)
    {
        if (counting) {
            held += int64_t(size);
            peak = std::max(peak, held);
        }
    }
    static void onFree(const volatile void* p)
    {
        if (counting && p)
            held -= int64_t(__sanitizer_get_allocated_size(p));
    }
};

// A little-endian bilevel TIFF assembled byte by byte, as an unusual or a
// hostile writer may make it: every strip names one of the data blocks
// (several may name the same), with that block's size as its byte count
// unless `counts` says otherwise.
struct TiffFile {
    uint32_t width = 0, rows = 0, rowsPerStrip = 0;
    uint32_t tileWidth = 0, tileLength = 0; // tiled: stripBlock and counts are per tile
    uint16_t compression = 1;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint32_t> stripBlock; // block of each strip
    std::vector<uint32_t> counts;     // declared byte counts; empty: the blocks' sizes
    uint32_t xdpi = 0, ydpi = 0;      // written after the blocks when non-zero
    uint32_t xdpiDenominator = 1, ydpiDenominator = 1;

    std::vector<uint8_t> bytes() const
    {
        const uint32_t strips = uint32_t(stripBlock.size());
        std::map<uint16_t, std::pair<uint16_t, uint32_t>> entries; // tag: type, value
        entries[256] = {4, width};
        entries[257] = {4, rows};
        entries[258] = {3, 1};
        entries[259] = {3, compression};
        entries[262] = {3, 0};
        entries[277] = {3, 1};
        const uint16_t offsetsTag = tileWidth ? 324 : 273, countsTag = tileWidth ? 325 : 279;
        if (tileWidth) {
            entries[322] = {4, tileWidth};
            entries[323] = {4, tileLength};
        } else {
            entries[278] = {4, rowsPerStrip ? rowsPerStrip : rows};
        }
        if (xdpi) {
            entries[282] = {5, 0};
            entries[283] = {5, 0};
        }
        const uint32_t ifdSize = 2 + 12 * (uint32_t(entries.size()) + 2) + 4;
        const uint32_t arrays = 8 + ifdSize, data = arrays + (strips > 1 ? 8 * strips : 0);
        std::vector<uint32_t> blockAt;
        uint32_t at = data;
        for (const auto& b : blocks) {
            blockAt.push_back(at);
            at += uint32_t(b.size());
        }
        if (xdpi) {
            entries[282].second = at;
            entries[283].second = at + 8;
        }
        std::vector<uint32_t> offsets, sizes;
        for (uint32_t i = 0; i < strips; ++i) {
            offsets.push_back(blockAt[stripBlock[i]]);
            sizes.push_back(counts.empty() ? uint32_t(blocks[stripBlock[i]].size()) : counts[i]);
        }
        entries[offsetsTag] = {4, strips > 1 ? arrays : offsets[0]};
        entries[countsTag] = {4, strips > 1 ? arrays + 4 * strips : sizes[0]};
        std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
        auto put = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                out.push_back(uint8_t(v >> (8 * i)));
        };
        put(uint32_t(entries.size()), 2);
        for (const auto& [tag, e] : entries) {
            put(tag, 2);
            put(e.first, 2);
            put(tag == offsetsTag || tag == countsTag ? strips : 1, 4);
            put(e.second, e.first == 3 ? 2 : 4);
            if (e.first == 3)
                put(0, 2);
        }
        put(0, 4);
        if (strips > 1) {
            for (uint32_t v : offsets)
                put(v, 4);
            for (uint32_t v : sizes)
                put(v, 4);
        }
        for (const auto& b : blocks)
            out.insert(out.end(), b.begin(), b.end());
        if (xdpi)
            for (uint32_t v : {xdpi, xdpiDenominator, ydpi, ydpiDenominator})
                put(v, 4);
        return out;
    }
};

// CCITT coding of the few row shapes the tests need, written against the
// code tables of the coding standard, not our coder.
struct CcittWriter {
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;

    void put(uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            if (bits % 8 == 0)
                bytes.push_back(0);
            if (code >> i & 1)
                bytes.back() |= uint8_t(0x80 >> (bits % 8));
            ++bits;
        }
    }
    // A white row after a white row: V0 at the row end.
    void whiteRow() { put(1, 1); }
    // After a white row: one black pixel at every multiple of 32 below the
    // width, each in horizontal mode (white run 0 or 31, black run 1),
    // then V0 at the row end.
    void dottedRow(uint32_t width)
    {
        for (uint32_t x = 0; x < width; x += 32) {
            put(1, 3);                            // horizontal
            x == 0 ? put(0x35, 8) : put(0x1A, 8); // white 0: 00110101, white 31: 00011010
            put(2, 3);                            // black 1: 010
        }
        put(1, 1);
    }
    // A white row after a dotted row: a pass for every dot, then V0.
    void whiteAfterDots(uint32_t width)
    {
        for (uint32_t x = 0; x < width; x += 32)
            put(1, 4);
        put(1, 1);
    }
};

// PackBits of one row: runs of two or more equal bytes repeated, the rest
// literal, no op over 128 bytes.
std::vector<uint8_t> packBits(const std::vector<uint8_t>& row)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < row.size();) {
        size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(1 - int(run)));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t n = 1;
        while (i + n < row.size() && n < 128 &&
               (i + n + 1 >= row.size() || row[i + n] != row[i + n + 1]))
            ++n;
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + n));
        i += n;
    }
    return out;
}

// A FILE over bytes in memory. Read unbuffered, every read the raster
// stream makes reaches the counts as made; written, it stops taking bytes
// once `full` is set.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    uint64_t bytesRead = 0, reads = 0, seeks = 0;
    bool full = false;

    static ssize_t read(void* cookie, char* data, size_t n)
    {
        auto* m = static_cast<MemoryFile*>(cookie);
        const size_t k =
            m->position < m->bytes.size() ? std::min(n, m->bytes.size() - m->position) : 0;
        std::memcpy(data, m->bytes.data() + m->position, k);
        m->position += k;
        m->bytesRead += k;
        ++m->reads;
        return ssize_t(k);
    }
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
        const off64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? off64_t(m->position)
                                                  : off64_t(m->bytes.size());
        m->position = size_t(base + *offset);
        *offset = off64_t(m->position);
        ++m->seeks;
        return 0;
    }
    FILE* openForReading()
    {
        FILE* f = fopencookie(this, "r", {read, nullptr, seek, nullptr});
        std::setvbuf(f, nullptr, _IONBF, 0);
        return f;
    }
    FILE* openForWriting() { return fopencookie(this, "w", {nullptr, write, seek, nullptr}); }
};

struct TileioTest : ToolboxTest {
    TempDir dir;
    std::mt19937 rng{20261212};

    void TearDown() override
    {
        SetTileioLogFolder(nullptr);
        ToolboxTest::TearDown();
    }

    // Exports with the FILE opened and closed here; the export's result.
    int exportFile(const std::string& path, const TPicture* p, int format,
                   uint8_t* extension = nullptr, TileioProgress progress = nullptr)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        const int r = ExportTPicture(f, p, format, extension, progress, nullptr);
        std::fclose(f);
        return r;
    }
    PictureHandle importFile(const std::string& path, int32_t* formatRead = nullptr,
                             uint8_t** extension = nullptr, TileioProgress progress = nullptr)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        PictureHandle p(ImportTPicture(f, 0, progress, formatRead, extension, nullptr));
        std::fclose(f);
        return p;
    }
    // Imports a file made here; its bytes also seed the import's fuzzer.
    PictureHandle importBytes(const std::vector<uint8_t>& bytes, bool scaled,
                              TileioProgress progress = nullptr)
    {
        static int built = 0;
        writeFuzzSeed("picture_import", "built-" + std::to_string(++built),
                      std::string(bytes.begin(), bytes.end()));
        const std::string path = dir.path("bytes.tif");
        writeFile(path, bytes);
        FILE* f = std::fopen(path.c_str(), "rb");
        PictureHandle p(scaled ? ImportScaleTPicture(f, 0, progress, nullptr, nullptr, 0, 300, 300,
                                                     0, 0, nullptr)
                               : ImportTPicture(f, 0, progress, nullptr, nullptr, nullptr));
        std::fclose(f);
        return p;
    }
    PictureHandle importScaled(const std::string& path, double rowDPI, double columnDPI)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        PictureHandle p(ImportScaleTPicture(f, 0, nullptr, nullptr, nullptr, 0, rowDPI, columnDPI,
                                            0, 0, nullptr));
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
            PictureHandle p(pictureFromModel(model));
            p->columnDPI = 400;
            p->rowDPI = 200;
            const std::string path = dir.path("out.tif");
            ASSERT_EQ(exportFile(path, p.get(), format), 1);
            EXPECT_EQ(modelFromPicture(p.get()), model); // the picture is only read

            Picture decoded;
            ASSERT_TRUE(libtiffRead(path, 1, decoded));
            EXPECT_EQ(toModel(decoded), model);
            EXPECT_EQ(decoded.xDpi, 400);
            EXPECT_EQ(decoded.yDpi, 200);

            int32_t formatRead = -1;
            PictureHandle q(importFile(path, &formatRead));
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(formatRead, TIFF_G4); // detection names TIFF by its first format
            EXPECT_EQ(modelFromPicture(q.get()), model);
            EXPECT_EQ(blackOutsidePixels(q.get()), 0u);
            EXPECT_EQ(q->columnDPI, 400);
            EXPECT_EQ(q->rowDPI, 200);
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
        PictureHandle p(importFile(path));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(modelFromPicture(p.get()), model);
        EXPECT_EQ(p->columnDPI, 150);
        EXPECT_EQ(p->rowDPI, 75);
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
    PictureHandle p(ImportTPicture(f, 0, nullptr, nullptr, nullptr,
                                   [](int count) { return count == 0 ? 2 : count; }));
    std::fclose(f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(modelFromPicture(p.get()), second);
}

TEST_F(TileioTest, WindowExportsAloneOrInPlace)
{
    const BitModel model = randomModel(50, 90, rng);
    PictureHandle p(pictureFromModel(model));
    const struct {
        uint32_t y0, x0, y1, x1;
    } windows[] = {
        {10, 40, 19, 71}, {0, 0, 49, 89}, {49, 89, 49, 89}, {3, 5, 40, 6}, {0, 33, 0, 88}};
    for (const auto& w : windows)
        for (const int inPlace : {0, 1}) {
            SCOPED_TRACE(std::to_string(w.y0) + "," + std::to_string(w.x0) + " .. " +
                         std::to_string(w.y1) + "," + std::to_string(w.x1) +
                         (inPlace ? " in place" : " alone"));
            const std::string path = dir.path("window.tif");
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_EQ(ExportTPictureWindow(f, p.get(), TIFF_G4, nullptr, nullptr, nullptr, w.y0,
                                           w.x0, w.y1, w.x1, inPlace),
                      1);
            std::fclose(f);
            Picture decoded;
            ASSERT_TRUE(libtiffRead(path, 1, decoded));
            EXPECT_EQ(toModel(decoded), window(model, w.y0, w.x0, w.y1, w.x1, inPlace));
        }
}

TEST_F(TileioTest, ExtensionBlockCarriesDocumentNameThrough)
{
    static const char block[] = "Tiff\0scan\0sheet 2\0"
                                "2\0"
                                "5";
    auto* extension = static_cast<uint8_t*>(std::malloc(sizeof block));
    std::memcpy(extension, block, sizeof block);
    PictureHandle p(pictureFromModel(randomModel(20, 20, rng)));
    const std::string path = dir.path("named.tif");
    ASSERT_EQ(exportFile(path, p.get(), TIFF_G4, extension), 1);
    std::free(extension);

    TIFF* t = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(t, nullptr);
    const char* name = nullptr;
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_DOCUMENTNAME, &name));
    EXPECT_STREQ(name, "scan");
    TIFFClose(t);

    uint8_t* back = nullptr;
    PictureHandle q(importFile(path, nullptr, &back));
    ASSERT_NE(q, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back, "Tiff\0scan\0sheet 2\0", 18), 0);
    std::free(back);
}

TEST_F(TileioTest, ReadHeaderGivesSizeAndResolution)
{
    PictureHandle p(AllocTPicture(77, 123));
    p->columnDPI = 600;
    p->rowDPI = 300;
    const std::string path = dir.path("header.tif");
    ASSERT_EQ(exportFile(path, p.get(), TIFF_PLAIN), 1);
    FILE* f = std::fopen(path.c_str(), "rb");
    int32_t format = 0, status = -1;
    double rows = 0, columns = 0, columnDPI = 0, rowDPI = 0;
    EXPECT_EQ(
        rastReadHeaderFromImageFile(f, 0, &format, &rows, &columns, &columnDPI, &rowDPI, &status),
        1);
    std::fclose(f);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(format, TIFF_G4);
    EXPECT_EQ(rows, 77);
    EXPECT_EQ(columns, 123);
    EXPECT_EQ(columnDPI, 600);
    EXPECT_EQ(rowDPI, 300);
}

// ---------------------------------------------------------------------------
// Scaled import

TEST_F(TileioTest, ScaledImportKeepsSizeAtTheFilesResolutionOrWithoutOne)
{
    const BitModel model = randomModel(40, 70, rng);
    const std::string path = dir.path("scale.tif");
    TiffVariant plain;
    ASSERT_TRUE(libtiffWrite(path, {toPicture(model, 300, 200)}, plain));
    PictureHandle same(importScaled(path, 200, 300));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(modelFromPicture(same.get()), model);
    same.reset();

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
    PictureHandle undescribed(importScaled(path, 123, 456));
    ASSERT_NE(undescribed, nullptr);
    EXPECT_EQ(modelFromPicture(undescribed.get()), model);
    EXPECT_EQ(undescribed->rowDPI, 123);
    EXPECT_EQ(undescribed->columnDPI, 456);
}

TEST_F(TileioTest, HalvedRowResolutionOrsRowsTogether)
{
    const BitModel model = randomModel(100, 40, rng);
    const std::string path = dir.path("half.tif");
    ASSERT_TRUE(libtiffWrite(path, {toPicture(model, 300, 300)}, TiffVariant{}));
    PictureHandle p(importScaled(path, 150, 300));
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
    EXPECT_EQ(modelFromPicture(p.get()), expected);
}

TEST_F(TileioTest, DoubledResolutionRepeatsRowsAndStretchesRuns)
{
    const BitModel model = randomModel(30, 50, rng);
    const std::string path = dir.path("double.tif");
    ASSERT_TRUE(libtiffWrite(path, {toPicture(model, 100, 100)}, TiffVariant{}));
    PictureHandle p(importScaled(path, 200, 200));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->rows, 60u);
    ASSERT_EQ(p->columns, 100u);
    BitModel expected(60, 100);
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 100; ++x)
            expected.at(x, y) = model.at(x / 2, y / 2);
    EXPECT_EQ(modelFromPicture(p.get()), expected);
}

TEST_F(TileioTest, NarrowedRowsKeepEveryRunAndWideRowsScaleExactly)
{
    // 200,000 columns at 400 DPI read at 360: positions past 145,636 would
    // overflow a 32-bit product.
    const uint32_t columns = 200000;
    PictureHandle p(AllocTPicture(2, columns));
    p->columnDPI = p->rowDPI = 400;
    ASSERT_TRUE(FillSpanTPicture(p.get(), 0, 180000, 180099, 1));
    ASSERT_TRUE(FillSpanTPicture(p.get(), 1, 9, 9, 1));
    ASSERT_TRUE(FillSpanTPicture(p.get(), 1, 11, 11, 1));
    const std::string path = dir.path("wide.tif");
    ASSERT_EQ(exportFile(path, p.get(), TIFF_G4), 1);
    PictureHandle q(importScaled(path, 400, 360));
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(q->columns, 180000u);
    const BitModel m = modelFromPicture(q.get());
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
    PictureHandle p(AllocTPicture(5, 5));
    ASSERT_EQ(exportFile(path, p.get(), TIFF_G4), 1);
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(ImportScaleTPicture(f, 0, nullptr, nullptr, nullptr, 1, 300, 300, 0, 0, nullptr),
              nullptr);
    std::fclose(f);
    EXPECT_EQ(rastGetLastError(), RAST_NOT_AVAILABLE);
    EXPECT_STREQ(rastLastErrorContext(), "ImportScaleTPicture");
    rastClearLastError();
    EXPECT_EQ(ImportRotateTPicture(nullptr, nullptr), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_NOT_AVAILABLE);
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(TileioTest, CancelledTransfersStopAfterTheFirstRow)
{
    static int calls;
    auto stopAfterOne = [](uint32_t, uint32_t) { return ++calls < 1 ? 1 : 0; };
    const BitModel model = randomModel(40, 40, rng);
    PictureHandle p(pictureFromModel(model));
    const std::string path = dir.path("cancel.tif");
    ASSERT_EQ(exportFile(path, p.get(), TIFF_G4), 1);

    calls = 0;
    PictureHandle q(importFile(path, nullptr, nullptr, stopAfterOne));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_CANCELLED);
    BitModel firstRow(40, 40);
    for (uint32_t x = 0; x < 40; ++x)
        firstRow.at(x, 0) = model.at(x, 0);
    EXPECT_EQ(modelFromPicture(q.get()), firstRow);
    q.reset();

    rastClearLastError();
    SetTileioLogFolder(dir.path("").c_str());
    calls = 0;
    EXPECT_EQ(exportFile(dir.path("cancelled.tif"), p.get(), TIFF_G4, nullptr, stopAfterOne), 0);
    EXPECT_EQ(rastGetLastError(), RAST_CANCELLED);
    EXPECT_STREQ(rastLastErrorContext(), "ExportTPictureWindow");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(readText(dir.path("debug.out")), "Failed in tileio line 677\n");
    EXPECT_EQ(modelFromPicture(p.get()), model);
}

// Writes a one-strip Group 4 file of `model` with libtiff, then makes its
// header claim `rows` rows (ImageLength and RowsPerStrip, both SHORT).
void writeG4ClaimingRows(const std::string& path, const BitModel& model, uint32_t rows)
{
    TiffVariant g4;
    g4.compression = 4;
    g4.rowsPerStrip = static_cast<int>(model.rows);
    ASSERT_TRUE(libtiffWrite(path, {toPicture(model)}, g4));
    std::vector<uint8_t> bytes = readFile(path);
    const uint32_t ifd = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24;
    const uint32_t entries = bytes[ifd] | bytes[ifd + 1] << 8;
    bool patched = false;
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t* e = &bytes[ifd + 2 + 12 * i];
        const uint32_t tag = e[0] | e[1] << 8;
        if (tag == 257 || tag == 278) {
            e[8] = static_cast<uint8_t>(rows & 0xFF);
            e[9] = static_cast<uint8_t>(rows >> 8);
            patched = patched || tag == 257;
        }
    }
    ASSERT_TRUE(patched);
    writeFile(path, bytes);
}

TEST_F(TileioTest, FileShorterThanItsHeaderGivesTheRowsRead)
{
    // A Group 4 file of 60 rows (its data ends with the end-of-block code)
    // whose header claims 100.
    const BitModel model = randomModel(60, 48, rng);
    const std::string path = dir.path("short.tif");
    ASSERT_NO_FATAL_FAILURE(writeG4ClaimingRows(path, model, 100));

    PictureHandle p(importFile(path));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE);
    EXPECT_STREQ(rastLastErrorContext(), "ImportTPicture");
    ASSERT_EQ(p->rows, 100u);
    BitModel expected(100, 48);
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 48; ++x)
            expected.at(x, y) = model.at(x, y);
    EXPECT_EQ(modelFromPicture(p.get()), expected);
}

TEST_F(TileioTest, TruncatedFilesGiveARowPrefixAndAnError)
{
    const BitModel model = randomModel(120, 100, rng);
    PictureHandle p(pictureFromModel(model));
    const std::string path = dir.path("cut.tif");
    ASSERT_EQ(exportFile(path, p.get(), TIFF_G4), 1);
    const std::vector<uint8_t> whole = readFile(path);
    for (const size_t keep : {size_t(4), size_t(60), whole.size() / 2, whole.size() - 3}) {
        SCOPED_TRACE(keep);
        writeFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + long(keep)));
        rastClearLastError();
        PictureHandle q(importFile(path));
        EXPECT_NE(rastGetLastError(), RAST_OUT_OF_MEMORY);
        if (!q) {
            EXPECT_NE(rastGetLastError(), RAST_NO_ERROR); // the header itself is cut
            continue;
        }
        if (rastGetLastError() == RAST_NO_ERROR) { // only the end-of-block code was lost
            EXPECT_EQ(modelFromPicture(q.get()), model);
        }
        // The rows read agree with the picture; the rest is white.
        const BitModel m = modelFromPicture(q.get());
        ASSERT_EQ(m.rows, model.rows);
        uint32_t y = 0;
        while (y < m.rows && modelRuns(m, y, 0, 99) == modelRuns(model, y, 0, 99))
            ++y;
        for (; y < m.rows; ++y)
            EXPECT_EQ(modelRuns(m, y, 0, 99).size(), 2u) << "row " << y;
    }
}

TEST_F(TileioTest, UnknownFormatIsRefused)
{
    const std::string path = dir.path("notes.txt");
    writeFile(path, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    PictureHandle p(importFile(path));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_BAD_FILE_HEADER);
    EXPECT_STREQ(rastLastErrorContext(), "ImportTPicture");

    // The header reader reports through its status alone.
    rastReportError(RAST_CANCELLED, "earlier");
    FILE* f = std::fopen(path.c_str(), "rb");
    int32_t status = 0;
    double rows = 0, columns = 0, columnDPI = 0, rowDPI = 0;
    EXPECT_EQ(
        rastReadHeaderFromImageFile(f, 0, nullptr, &rows, &columns, &columnDPI, &rowDPI, &status),
        0);
    std::fclose(f);
    EXPECT_EQ(status, 11);
    EXPECT_EQ(rastGetLastError(), RAST_CANCELLED);
}

TEST_F(TileioTest, ExportToAFormatThatCannotWriteFails)
{
    SetTileioLogFolder(dir.path("").c_str());
    PictureHandle p(AllocTPicture(8, 8));
    const struct {
        int format;
        int32_t error;
    } cases[] = {{0, RAST_BAD_FILE_HEADER}, {36, RAST_BAD_FILE_HEADER}, {30, RAST_NOT_AVAILABLE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::remove(dir.path("debug.out").c_str());
        EXPECT_EQ(exportFile(dir.path("none"), p.get(), c.format), 0);
        EXPECT_EQ(rastGetLastError(), c.error);
        EXPECT_EQ(readText(dir.path("debug.out")), "Failed in tileio line 609\n");
    }
}

TEST_F(TileioTest, ImportOutOfMemoryGivesNothingAndLeaksNothing)
{
    const BitModel model = randomModel(70, 90, rng);
    PictureHandle p(pictureFromModel(model));
    p->columnDPI = p->rowDPI = 300;
    const std::string path = dir.path("mem.tif");
    ASSERT_EQ(exportFile(path, p.get(), TIFF_G4), 1);
    p.reset();
    for (const bool scaled : {false, true}) {
        for (long n = 1;; ++n) {
            SCOPED_TRACE(std::to_string(n) + (scaled ? " scaled" : ""));
            rastClearLastError();
            heapFailNthAllocation(n);
            uint8_t* extension = nullptr;
            FILE* f = std::fopen(path.c_str(), "rb");
            PictureHandle q(scaled ? ImportScaleTPicture(f, 0, nullptr, nullptr, &extension, 0, 150,
                                                         150, 0, 0, nullptr)
                                   : ImportTPicture(f, 0, nullptr, nullptr, &extension, nullptr));
            std::fclose(f);
            heapFailNthAllocation(0);
            std::free(extension);
            if (q && rastGetLastError() == RAST_NO_ERROR) {
                EXPECT_EQ(q->rows, scaled ? 35u : 70u);
                if (!scaled) {
                    EXPECT_EQ(modelFromPicture(q.get()), model);
                }
                q.reset();
                EXPECT_GT(n, 3);
                break;
            }
            EXPECT_EQ(q, nullptr);
            EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
            q.reset();
            ASSERT_LT(n, 10000);
        }
    }

    // The header alone: no stream, status 1.
    heapFailNthAllocation(1);
    FILE* f = std::fopen(path.c_str(), "rb");
    int32_t status = 0;
    double rows = 0, columns = 0, columnDPI = 0, rowDPI = 0;
    EXPECT_EQ(
        rastReadHeaderFromImageFile(f, 0, nullptr, &rows, &columns, &columnDPI, &rowDPI, &status),
        0);
    std::fclose(f);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
}

// Memory that runs out at any allocation of an import, the opening of the
// file included, leaves the working heap holding what it held before.
TEST_F(TileioTest, ImportOutOfMemoryAtAnyAllocationLeavesTheWorkingHeap)
{
    const BitModel model = randomModel(70, 90, rng);
    const std::string path = dir.path("open.tif");
    TiffVariant g4;
    g4.compression = 4;
    ASSERT_TRUE(libtiffWrite(path, {toPicture(model)}, g4));
    for (const bool scaled : {false, true}) {
        for (long n = 1;; ++n) {
            SCOPED_TRACE(std::to_string(n) + (scaled ? " scaled" : ""));
            rastClearLastError();
            const size_t toolboxBlocks = heapBlockCount(ToolboxHeapHandle());
            heapFailNthAllocation(n);
            FILE* f = std::fopen(path.c_str(), "rb");
            PictureHandle p(scaled ? ImportScaleTPicture(f, 0, nullptr, nullptr, nullptr, 0, 300,
                                                         300, 0, 0, nullptr)
                                   : ImportTPicture(f, 0, nullptr, nullptr, nullptr, nullptr));
            std::fclose(f);
            heapFailNthAllocation(0);
            EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), toolboxBlocks);
            if (p) {
                EXPECT_EQ(rastGetLastError(), RAST_NO_ERROR);
                EXPECT_EQ(modelFromPicture(p.get()), model);
                break;
            }
            EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
            ASSERT_LT(n, 10000);
        }
    }
}

TEST_F(TileioTest, ExportOutOfMemoryFailsAndLeavesThePicture)
{
    const BitModel model = randomModel(70, 90, rng);
    PictureHandle p(pictureFromModel(model));
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        rastClearLastError();
        heapFailNthAllocation(n);
        const int r = exportFile(dir.path("mem.tif"), p.get(), TIFF_G4);
        heapFailNthAllocation(0);
        EXPECT_EQ(modelFromPicture(p.get()), model);
        if (r == 1) {
            Picture decoded;
            ASSERT_TRUE(libtiffRead(dir.path("mem.tif"), 1, decoded));
            EXPECT_EQ(toModel(decoded), model);
            break;
        }
        EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
        ASSERT_LT(n, 10000);
    }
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
    const std::string rowFailure =
        "Failed in tileio line 658\nrioWriteRasterSline status = -8 expected 0\n";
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
        PictureHandle p(pictureFromModel(*c.model));
        const std::string readOnly = dir.path("readonly.tif");
        writeFile(readOnly, {});
        FILE* f = std::fopen(c.path ? c.path : readOnly.c_str(), c.mode);
        ASSERT_NE(f, nullptr);
        std::remove(dir.path("debug.out").c_str());
        rastClearLastError();
        EXPECT_EQ(ExportTPicture(f, p.get(), TIFF_G4, nullptr, nullptr, nullptr), 0);
        std::fclose(f);
        EXPECT_EQ(rastGetLastError(), c.error);
        EXPECT_STREQ(rastLastErrorContext(), "ExportTPictureWindow");
        EXPECT_EQ(readText(dir.path("debug.out")), c.log);
        EXPECT_EQ(modelFromPicture(p.get()), *c.model);
    }
}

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
    PictureHandle p(pictureFromModel(model));
    MemoryFile m;
    memory = &m;
    FILE* f = m.openForWriting();
    EXPECT_EQ(ExportTPicture(f, p.get(), TIFF_G4, nullptr, fillAtLastRow, nullptr), 0);
    std::fclose(f);
    EXPECT_TRUE(rastGetLastError() == RAST_FILE_IO_FAILED ||
                rastGetLastError() == RAST_FILE_INCOMPLETE)
        << rastGetLastError();
    EXPECT_EQ(readText(dir.path("debug.out")), "Failed in tileio line 674\n");
    EXPECT_EQ(modelFromPicture(p.get()), model);

    // The same file left open takes the whole export.
    MemoryFile open;
    memory = &open;
    f = open.openForWriting();
    std::setvbuf(f, nullptr, _IONBF, 0);
    EXPECT_EQ(ExportTPicture(
                  f, p.get(), TIFF_G4, nullptr, [](uint32_t, uint32_t) { return 1; }, nullptr),
              1);
    std::fclose(f);
    const std::string path = dir.path("memory.tif");
    writeFile(path, open.bytes);
    Picture decoded;
    ASSERT_TRUE(libtiffRead(path, 1, decoded));
    EXPECT_EQ(toModel(decoded), model);
}

TEST_F(TileioTest, NothingIsLoggedUntilTheApplicationNamesAFolder)
{
    PictureHandle p(AllocTPicture(8, 8));
    FILE* f = std::fopen("/dev/full", "wb");
    const std::string cwdLog = "debug.out";
    const bool existed = std::ifstream(cwdLog).good();
    EXPECT_EQ(ExportTPicture(f, p.get(), TIFF_G4, nullptr, nullptr, nullptr), 0);
    std::fclose(f);
    EXPECT_EQ(std::ifstream(cwdLog).good(), existed);
}

// ---------------------------------------------------------------------------
// What a file can make an import take

// Files whose headers claim pictures their data cannot fill, or that their
// memory would not hold. Each import must fail before it takes the memory
// the header asks for: what the process holds at any moment of it stays
// within a few megabytes of line buffers and file bytes.
TEST_F(TileioTest, HostileHeadersFailBeforeTakingMemory)
{
    if (!AllocationPeak::available())
        GTEST_SKIP() << "needs the address sanitizer's allocation hooks";
    constexpr uint32_t WIDEST = 524280;           // 16,384 tile columns
    const std::vector<uint8_t> whiteG4(16, 0xFF); // 128 white rows of V0

    // 2^31 - 1 rows of 8 pixels: directory and row table of 512 MiB each.
    TiffFile tall;
    tall.width = 8;
    tall.rows = 0x7FFFFFFF;
    tall.compression = 4;
    tall.blocks = {whiteG4};
    tall.stripBlock = {0};
    TiffFile tallClaimed = tall; // the same with a byte count the file lacks
    tallClaimed.counts = {0xFFFFFFFF};

    // The largest picture there may be: 2^26 tiles, a 512 MiB directory.
    TiffFile cap;
    cap.width = WIDEST;
    cap.rows = 131072;
    cap.compression = 4;
    cap.blocks = {whiteG4};
    cap.stripBlock = {0};
    TiffFile capClaimed = cap;
    capClaimed.counts = {0xFFFFFFFF};

    // 1200 strips of 32 rows naming one PackBits block whose first row has a
    // black pixel every 32 columns: every tile of the page would be a tile.
    TiffFile shared;
    shared.width = WIDEST;
    shared.rows = 1200 * 32;
    shared.rowsPerStrip = 32;
    shared.compression = 32773;
    {
        std::vector<uint8_t> row(WIDEST / 8, 0), block;
        for (size_t i = 0; i < row.size(); i += 4)
            row[i] = 0x80;
        block = packBits(row);
        const std::vector<uint8_t> white = packBits(std::vector<uint8_t>(WIDEST / 8, 0));
        for (int y = 1; y < 32; ++y)
            block.insert(block.end(), white.begin(), white.end());
        shared.blocks = {block};
        shared.stripBlock.assign(1200, 0);
    }
    TiffFile sharedClaimed = shared; // one strip claims bytes past the end of the file
    sharedClaimed.counts.assign(1200, uint32_t(shared.blocks[0].size()));
    sharedClaimed.counts[0] = 0xFFFFFFFF;

    // Real Group 4 data for 140,000 white rows: a directory of 573 MB.
    TiffFile deep;
    deep.width = WIDEST;
    deep.rows = 140000;
    deep.compression = 4;
    deep.blocks = {std::vector<uint8_t>(140000 / 8, 0xFF)};
    deep.stripBlock = {0};

    // A directory that fits, with 3 tile rows whose first rows make a tile
    // in every column: the tiles reach the ceiling by the third tile row.
    TiffFile dense;
    dense.width = WIDEST;
    dense.rows = 2024 * 32;
    dense.compression = 4;
    {
        CcittWriter g4;
        for (uint32_t y = 0; y < dense.rows; ++y) {
            if (y < 96 && y % 32 == 0)
                g4.dottedRow(WIDEST);
            else if (y < 96 && y % 32 == 1)
                g4.whiteAfterDots(WIDEST);
            else
                g4.whiteRow();
        }
        dense.blocks = {g4.bytes};
        dense.stripBlock = {0};
    }

    const struct {
        const char* name;
        const TiffFile* file;
        int32_t error;
        uint32_t rowsBeforeFailing; // at least
    } cases[] = {
        {"8 x 2^31 - 1", &tall, RAST_SIZE_OUT_OF_RANGE, 0},
        {"8 x 2^31 - 1 with a byte count the file lacks", &tallClaimed, RAST_SIZE_OUT_OF_RANGE, 0},
        {"2^26 tiles", &cap, RAST_SIZE_OUT_OF_RANGE, 0},
        {"2^26 tiles with a byte count the file lacks", &capClaimed, RAST_SIZE_OUT_OF_RANGE, 0},
        {"strips sharing one PackBits block", &shared, RAST_SIZE_OUT_OF_RANGE, 0},
        {"strips sharing one PackBits block, one claiming more", &sharedClaimed,
         RAST_SIZE_OUT_OF_RANGE, 0},
        {"a directory beyond the ceiling", &deep, RAST_OUT_OF_MEMORY, 0},
        {"tiles beyond the ceiling", &dense, RAST_OUT_OF_MEMORY, 32},
    };
    static uint32_t rowsRead;
    for (const auto& c : cases)
        for (const bool scaled : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (scaled ? ", scaled" : ""));
            const std::vector<uint8_t> bytes = c.file->bytes();
            rastClearLastError();
            rowsRead = 0;
            AllocationPeak peak;
            peak.start();
            PictureHandle p(importBytes(bytes, scaled, [](uint32_t, uint32_t done) {
                rowsRead = done;
                return 1;
            }));
            const int64_t taken = peak.stop();
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(rastGetLastError(), c.error);
            EXPECT_STREQ(rastLastErrorContext(), scaled ? "ImportScaleTPicture" : "ImportTPicture");
            EXPECT_GE(rowsRead, c.rowsBeforeFailing);
            EXPECT_LT(taken, int64_t(24) << 20) << bytes.size() << "-byte file";
        }
}

// The least each decoder consumes per row bounds the rows a header may
// claim for its data: a picture of exactly that many rows reads, one row
// more is refused before anything is allocated for the picture.
TEST_F(TileioTest, RowsAreBoundedByWhatTheDataCanHold)
{
    constexpr uint32_t R = 40; // rows held exactly
    // PackBits: 128 white bytes per repeat (81 00), 8 of them per row.
    std::vector<uint8_t> packed;
    for (uint32_t i = 0; i < 8 * R; ++i)
        packed.insert(packed.end(), {0x81, 0x00});
    // Modified Huffman: white run 2 (0111), one byte-aligned code per row.
    const std::vector<uint8_t> huffman(R, 0x70);
    // T.4: an EOL, then R one-dimensional rows of white run 2 (0111) and
    // fill to the byte: (12 + 4 R) / 8 bytes, holding 4 rows a byte.
    CcittWriter t4;
    t4.put(1, 12);
    for (uint32_t y = 0; y < R; ++y)
        t4.put(7, 4);
    const uint32_t t4Rows = 4 * uint32_t(t4.bytes.size());
    // T.6: V0 white rows, 8 to a byte.
    const std::vector<uint8_t> g6(R / 8, 0xFF);
    const struct {
        const char* name;
        uint16_t compression;
        uint32_t width, tileWidth, pieces;
        std::vector<uint8_t> block;
        uint32_t rowsHeld; // by the declared bytes
        uint32_t rowsDecoded;
    } cases[] = {
        // Uncompressed rows are held to half their bytes or PackBits' 2
        // bytes, the lesser, so that a file cut short still reads to its
        // cut: rows of 3 bytes to 1.5, so 3 R bytes hold 2 R rows; rows of
        // 500 bytes to 8 (PackBits' 2 for each 128); tile rows of 2 bytes
        // to 1.
        {"uncompressed", 1, 20, 0, 1, std::vector<uint8_t>(3 * R, 0), 2 * R, R},
        {"uncompressed wide", 1, 4000, 0, 1, std::vector<uint8_t>(500 * R, 0), 125 * R / 2, R},
        {"uncompressed tiles", 1, 40, 16, 3, std::vector<uint8_t>(2 * R, 0), 2 * R, R},
        {"PackBits", 32773, 8192, 0, 1, packed, R, R},
        {"Modified Huffman", 2, 2, 0, 1, huffman, R, R},
        {"T.4", 3, 2, 0, 1, t4.bytes, t4Rows, R},
        {"T.6", 4, 1000, 0, 1, g6, R, R},
    };
    for (const auto& c : cases)
        for (const uint32_t extra : {0u, 1u}) {
            SCOPED_TRACE(std::string(c.name) + (extra ? ", one row more" : ""));
            TiffFile f;
            f.width = c.width;
            f.compression = c.compression;
            f.blocks = {c.block};
            f.stripBlock = {0};
            if (c.tileWidth) { // one row of tiles, each with a block of its own
                f.tileWidth = c.tileWidth;
                f.tileLength = c.rowsHeld + extra;
                f.blocks.assign(c.pieces, c.block);
                f.stripBlock = {0, 1, 2};
            }
            f.rows = c.rowsHeld + extra;
            rastClearLastError();
            PictureHandle p(importBytes(f.bytes(), false));
            if (extra) {
                EXPECT_EQ(p, nullptr);
                EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE);
                continue;
            }
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->rows, c.rowsHeld);
            // Every row the data codes is white. T.4's header claims the
            // rows its bytes could hold, more than they code: the rows
            // after them stay white, with the error of the broken-off data.
            if (c.rowsDecoded == c.rowsHeld) {
                EXPECT_EQ(rastGetLastError(), RAST_NO_ERROR);
            }
            EXPECT_EQ(modelFromPicture(p.get()), BitModel(c.rowsHeld, c.width));
        }
}

// An uncompressed page cut short, in one strip or in several: the rows its
// bytes hold are the source's, the rest of the page is white, and the
// import says the data broke off.
TEST_F(TileioTest, UncompressedPagesCutShortGiveTheRowsTheirBytesHold)
{
    // Narrow pages too, whose rows are shorter than a packed row's least.
    for (const uint32_t W : {45u, 12u, 4u}) {
        SCOPED_TRACE("width " + std::to_string(W));
        const uint32_t H = 30, ROW = (W + 7) / 8;
        const BitModel model = randomModel(H, W, rng);
        std::vector<uint8_t> data(size_t(H) * ROW, 0);
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
                if (model.at(x, y))
                    data[size_t(y) * ROW + x / 8] |= uint8_t(0x80 >> (x % 8));
        {
            TiffFile whole;
            whole.width = W;
            whole.rows = H;
            whole.rowsPerStrip = H;
            whole.blocks.push_back(data);
            whole.stripBlock.push_back(0);
            rastClearLastError();
            PictureHandle p(importBytes(whole.bytes(), false));
            ASSERT_NE(p, nullptr) << "the whole page";
            EXPECT_EQ(rastGetLastError(), RAST_NO_ERROR);
            EXPECT_EQ(modelFromPicture(p.get()), model);
        }
        const struct {
            uint32_t rowsPerStrip;
            size_t cut; // bytes missing from the end of the data
        } cases[] = {{H, ROW}, {H, 1},       {H, 3 * ROW + 2}, {H, 10 * ROW},
                     {8, ROW}, {8, 9 * ROW}, {8, 12 * ROW + 1}};
        for (const auto& c : cases)
            for (const bool scaled : {false, true}) {
                SCOPED_TRACE("rows per strip " + std::to_string(c.rowsPerStrip) + ", " +
                             std::to_string(c.cut) + " bytes missing" + (scaled ? ", scaled" : ""));
                TiffFile f;
                f.width = W;
                f.rows = H;
                f.rowsPerStrip = c.rowsPerStrip;
                const uint32_t strips = (H + c.rowsPerStrip - 1) / c.rowsPerStrip;
                for (uint32_t i = 0; i < strips; ++i) {
                    const size_t from = size_t(i) * c.rowsPerStrip * ROW;
                    const size_t to = std::min(data.size(), from + size_t(c.rowsPerStrip) * ROW);
                    f.blocks.emplace_back(data.begin() + long(from), data.begin() + long(to));
                    f.stripBlock.push_back(i);
                }
                std::vector<uint8_t> bytes = f.bytes();
                bytes.resize(bytes.size() - c.cut);
                rastClearLastError();
                PictureHandle p(importBytes(bytes, scaled));
                ASSERT_NE(p, nullptr);
                EXPECT_NE(rastGetLastError(), RAST_NO_ERROR);
                EXPECT_NE(rastGetLastError(), RAST_OUT_OF_MEMORY);
                ASSERT_EQ(p->rows, H);
                ASSERT_EQ(p->columns, W);
                const uint32_t whole = uint32_t((data.size() - c.cut) / ROW);
                BitModel expected(H, W);
                for (uint32_t y = 0; y < whole; ++y)
                    for (uint32_t x = 0; x < W; ++x)
                        expected.at(x, y) = model.at(x, y);
                EXPECT_EQ(modelFromPicture(p.get()), expected);
            }
    }
}

// A one-row page whose row resolution is far finer than the target's
// keeps its one row: the side rounds back up to itself and takes no step.
// The bytes seed the import's fuzzer, where a step of 32768 / sy once
// overflowed.
TEST_F(TileioTest, OneRowFarFinerThanTheTargetKeepsItsRow)
{
    TiffFile f;
    f.width = 16;
    f.rows = 1;
    f.blocks = {{0xF0, 0x0F}};
    f.stripBlock = {0};
    f.xdpi = 150;
    f.ydpi = 500000000;
    const std::vector<uint8_t> bytes = f.bytes();
    writeFuzzSeed("picture_import", "one-row-far-finer", std::string(bytes.begin(), bytes.end()));
    const std::string path = dir.path("row.tif");
    writeFile(path, bytes);
    PictureHandle p = importScaled(path, 150, 150);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rows, 1u);
    EXPECT_EQ(p->columns, 16u);
    BitModel expected(1, 16);
    for (uint32_t x : {0u, 1u, 2u, 3u, 12u, 13u, 14u, 15u})
        expected.at(x, 0) = true;
    EXPECT_EQ(modelFromPicture(p.get()), expected);
}

// A scale enlarges a page to at most the largest sheet at the highest
// resolution, either way round; beyond it the import refuses before it
// makes anything. The first page is 37 x 23 pixels whose resolutions
// (4/3 and 16777216/3355443200 dpi) would make it 16,650 x 690,000 pixels
// at 600 x 150 dpi, seconds and hundreds of MB out of a few bytes.
TEST_F(TileioTest, ScaledImportsStayWithinTheLargestSheet)
{
    struct Case {
        const char* name;
        uint32_t width, rows;
        uint32_t xdpi, xdpiDenominator, ydpi, ydpiDenominator;
        double rowDPI, columnDPI;
        uint32_t wantRows, wantColumns; // 0: refused
    };
    const Case cases[] = {
        {"tiny page, tiny resolutions", 37, 23, 4, 3, 16777216, 3355443200u, 150, 600, 0, 0},
        {"wide, at the bound", 10, 10, 1, 1, 1, 1, 2870, 4059, 28700, 40590},
        {"tall, at the bound", 10, 10, 1, 1, 1, 1, 4059, 2870, 40590, 28700},
        {"long side one step beyond", 10, 10, 1, 1, 1, 1, 2870, 4060, 0, 0},
        {"short side one step beyond", 10, 10, 1, 1, 1, 1, 2871, 2871, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffFile f;
        f.width = c.width;
        f.rows = c.rows;
        // Black pixels along the first and last rows, so that the enlarged
        // rows carry runs to paint.
        const uint32_t rowBytes = (c.width + 7) / 8;
        std::vector<uint8_t> data(size_t(rowBytes) * c.rows, 0);
        for (uint32_t x = 0; x < c.width; ++x) {
            data[x / 8] |= uint8_t(0x80 >> (x % 8));
            data[size_t(c.rows - 1) * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        f.blocks = {data};
        f.stripBlock = {0};
        f.xdpi = c.xdpi;
        f.xdpiDenominator = c.xdpiDenominator;
        f.ydpi = c.ydpi;
        f.ydpiDenominator = c.ydpiDenominator;
        const std::vector<uint8_t> bytes = f.bytes();
        if (c.wantRows == 0)
            writeFuzzSeed("picture_import",
                          std::string("beyond-the-largest-sheet-") + std::to_string(&c - cases),
                          std::string(bytes.begin(), bytes.end()));
        const std::string path = dir.path("tiny.tif");
        writeFile(path, bytes);
        rastClearLastError();
        PictureHandle p = importScaled(path, c.rowDPI, c.columnDPI);
        if (c.wantRows == 0) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE);
            EXPECT_STREQ(rastLastErrorContext(), "ImportScaleTPicture");
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->rows, c.wantRows);
        EXPECT_EQ(p->columns, c.wantColumns);
    }
}

// An A0 sheet at 400 dpi (840 x 1188 mm) in which no tile is uniform: every
// tile holds a short stroke, under a grid of lines. It must import whole,
// well within the memory an import may take.
TEST_F(TileioTest, AnA0PageAt400DpiWithEveryTileInUseImports)
{
    constexpr uint32_t W = 13228, H = 18709, ROW_BYTES = (W + 7) / 8;
    auto black = [](uint32_t x, uint32_t y) {
        return (y % 32 == (x / 32 + y / 32) % 16 && x % 32 < 5) || y % 200 < 3 || x % 300 < 2;
    };
    std::vector<uint8_t> page(size_t(ROW_BYTES) * H, 0);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            if (black(x, y))
                page[size_t(y) * ROW_BYTES + x / 8] |= uint8_t(0x80 >> (x % 8));
    const std::string path = dir.path("a0.tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, W);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, H);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 256);
    for (uint32_t y = 0; y < H; ++y)
        ASSERT_EQ(TIFFWriteScanline(t, &page[size_t(y) * ROW_BYTES], y, 0), 1);
    TIFFClose(t);

    PictureHandle p(importFile(path));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_NO_ERROR);
    ASSERT_EQ(p->rows, H);
    ASSERT_EQ(p->columns, W);
    std::vector<int32_t> sline(W + 4);
    std::vector<uint8_t> row(ROW_BYTES);
    uint32_t wrongRows = 0;
    for (uint32_t y = 0; y < H; ++y) {
        ReadSlineTPicture(p.get(), y, sline.data(), 0, W - 1, nullptr);
        std::fill(row.begin(), row.end(), 0);
        for (const int32_t* r = sline.data(); r[0] != -1; r += 2)
            for (int32_t x = r[0]; x < r[1]; ++x)
                row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
        wrongRows += !std::equal(row.begin(), row.end(), page.begin() + long(y) * ROW_BYTES);
    }
    EXPECT_EQ(wrongRows, 0u);
    uint32_t uniform = 0;
    for (uint32_t i = 0; i < p->tileCount; ++i)
        uniform += !TileEntryTile(TPictureDirectory(p.get())[i]);
    EXPECT_EQ(uniform, 0u);
}

// The directory grows with the rows: pages whose heights cross its
// doublings (and tile rows cut short) import as the model, in strips and
// tiles, through both imports.
TEST_F(TileioTest, PagesOfAwkwardSizesImportAsTheModel)
{
    const struct {
        uint32_t rows, columns;
    } sizes[] = {{1, 700}, {32, 1},   {33, 33},   {65, 40},
                 {129, 7}, {257, 95}, {1025, 33}, {700, 129}};
    TiffVariant g4, packBits, tiled, plain, packBitsMinBlack, plainTiled;
    g4.compression = 4;
    g4.rowsPerStrip = 40;
    packBits.compression = 32773;
    tiled.compression = 4;
    tiled.tiled = true;
    tiled.tileWidth = 48;
    tiled.tileLength = 80;
    // Byte rows of strips come to the picture as bitmaps, of tiles as runs.
    plain.rowsPerStrip = 3;
    plain.fillOrder = 2;
    packBitsMinBlack.compression = 32773;
    packBitsMinBlack.photometric = 1;
    plainTiled.tiled = true;
    plainTiled.photometric = 1;
    for (const auto& size : sizes)
        for (const TiffVariant& v : {g4, packBits, tiled, plain, packBitsMinBlack, plainTiled})
            for (const bool scaled : {false, true}) {
                SCOPED_TRACE(std::to_string(size.rows) + " x " + std::to_string(size.columns) +
                             " " + v.name() + (scaled ? " scaled" : ""));
                const BitModel model = randomModel(size.rows, size.columns, rng);
                const std::string path = dir.path("awkward.tif");
                ASSERT_TRUE(libtiffWrite(path, {toPicture(model)}, v));
                if (!scaled && size.rows * size.columns < 40000) {
                    const std::vector<uint8_t> bytes = readFile(path);
                    writeFuzzSeed("picture_import",
                                  "awkward-" + std::to_string(size.rows) + "-" + v.name(),
                                  std::string(bytes.begin(), bytes.end()));
                }
                PictureHandle p(scaled ? importScaled(path, 300, 300) : importFile(path));
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(rastGetLastError(), RAST_NO_ERROR);
                EXPECT_EQ(p->magic, TPICTURE_MAGIC);
                EXPECT_EQ(modelFromPicture(p.get()), model);
                EXPECT_EQ(blackOutsidePixels(p.get()), 0u);
            }
}

// Rows are gathered a tile row at a time: pages of odd heights and widths
// whose tile rows are all white, all black, black with one hole, black in
// every other column or random, read whole or cut short by a cancel, must
// give the model's pixels and the model's entries - a white or black entry
// exactly where the tile inside the picture is uniform (a black edge tile
// is a tile, white beyond the picture), a tile everywhere else.
TEST_F(TileioTest, TileRowsStoreUniformTilesAsEntries)
{
    const struct {
        uint32_t rows, columns, stopAfter; // 0: read to the end
    } cases[] = {{1, 1, 0},    {31, 33, 0}, {64, 64, 0},   {97, 95, 0},   {160, 1000, 0},
                 {100, 32, 0}, {33, 65, 0}, {161, 96, 45}, {200, 70, 64}, {96, 64, 1}};
    TiffVariant g4, packBits;
    g4.compression = 4;
    g4.rowsPerStrip = 7;
    packBits.compression = 32773;
    static uint32_t stopAfter;
    const TileioProgress progress = [](uint32_t, uint32_t done) {
        return done < stopAfter ? 1 : 0;
    };
    for (const auto& c : cases) {
        BitModel model(c.rows, c.columns);
        for (uint32_t y = 0; y < c.rows; ++y)
            for (uint32_t x = 0; x < c.columns; ++x) {
                const uint32_t tr = y / 32, tc = x / 32;
                switch (tr % 5) {
                case 0: // white
                    break;
                case 1: // black
                    model.at(x, y) = 1;
                    break;
                case 2: // black but for one pixel of tile column 1
                    model.at(x, y) = !(tc == 1 && x % 32 == 31 && y % 32 == 5);
                    break;
                case 3: // black in even tile columns
                    model.at(x, y) = tc % 2 == 0;
                    break;
                default: model.at(x, y) = rng() % 3 == 0;
                }
            }
        BitModel expected = model;
        if (c.stopAfter)
            for (uint32_t y = c.stopAfter; y < c.rows; ++y)
                for (uint32_t x = 0; x < c.columns; ++x)
                    expected.at(x, y) = 0;
        PictureHandle entries(pictureFromModel(expected));
        ASSERT_NE(entries, nullptr);
        for (const TiffVariant& v : {g4, packBits})
            for (const bool scaled : {false, true}) {
                SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns) + " stop " +
                             std::to_string(c.stopAfter) + " " + v.name() +
                             (scaled ? " scaled" : ""));
                const std::string path = dir.path("bands.tif");
                ASSERT_TRUE(libtiffWrite(path, {toPicture(model)}, v));
                stopAfter = c.stopAfter ? c.stopAfter : UINT32_MAX;
                rastClearLastError();
                FILE* f = std::fopen(path.c_str(), "rb");
                PictureHandle p(scaled ? ImportScaleTPicture(f, 0, progress, nullptr, nullptr, 0,
                                                             300, 300, 0, 0, nullptr)
                                       : ImportTPicture(f, 0, progress, nullptr, nullptr, nullptr));
                std::fclose(f);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(rastGetLastError(), c.stopAfter ? RAST_CANCELLED : RAST_NO_ERROR);
                EXPECT_EQ(modelFromPicture(p.get()), expected);
                EXPECT_EQ(blackOutsidePixels(p.get()), 0u);
                uint32_t wrongEntries = 0;
                for (uint32_t i = 0; i < p->tileCount; ++i) {
                    const uint64_t ours = TPictureDirectory(p.get())[i],
                                   wanted = TPictureDirectory(entries.get())[i];
                    wrongEntries += TileEntryWhite(ours) != TileEntryWhite(wanted) ||
                                    TileEntryBlack(ours) != TileEntryBlack(wanted);
                }
                EXPECT_EQ(wrongEntries, 0u);
            }
    }
}

// Memory that runs out at any allocation of an import whose rows fill
// several tile rows (a directory that grows, tiles, black and white
// entries) gives nothing but rast error 1, or the whole page; once a row
// has been read, the import's working memory (line buffers, band) is
// given back whether it succeeds or fails.
TEST_F(TileioTest, ImportOutOfMemoryAtAnyTileRowLeavesNothing)
{
    BitModel model = randomModel(133, 101, rng);
    for (uint32_t y = 32; y < 64; ++y) // a tile row black but for the edge column
        for (uint32_t x = 0; x < 101; ++x)
            model.at(x, y) = 1;
    Picture file = toPicture(model, 300, 300);
    const std::string path = dir.path("tile-rows.tif");
    TiffVariant g4;
    g4.compression = 4;
    ASSERT_TRUE(libtiffWrite(path, {file}, g4));
    static bool rowRead;
    const TileioProgress progress = [](uint32_t, uint32_t) {
        rowRead = true;
        return 1;
    };
    for (const bool scaled : {false, true}) {
        uint32_t failures = 0;
        for (long n = 1;; ++n) {
            SCOPED_TRACE(std::to_string(n) + (scaled ? " scaled" : ""));
            rastClearLastError();
            rowRead = false;
            const size_t toolboxBlocks = heapBlockCount(ToolboxHeapHandle());
            heapFailNthAllocation(n);
            FILE* f = std::fopen(path.c_str(), "rb");
            PictureHandle p(scaled ? ImportScaleTPicture(f, 0, progress, nullptr, nullptr, 0, 300,
                                                         300, 0, 0, nullptr)
                                   : ImportTPicture(f, 0, progress, nullptr, nullptr, nullptr));
            std::fclose(f);
            heapFailNthAllocation(0);
            if (rowRead) {
                EXPECT_EQ(heapBlockCount(ToolboxHeapHandle()), toolboxBlocks);
            }
            if (p) {
                EXPECT_EQ(rastGetLastError(), RAST_NO_ERROR);
                EXPECT_EQ(modelFromPicture(p.get()), model);
                break;
            }
            EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
            failures += rowRead;
            ASSERT_LT(n, 10000);
        }
        EXPECT_GE(failures, 4u); // a tile in each of the 5 tile rows but the black one
    }
}

// Memory that runs out anywhere in an import of a page that breaks off -
// the directory growing with the rows, or completed for the rows that never
// came - gives nothing but rast error 1; otherwise the rows read.
TEST_F(TileioTest, ImportOutOfMemoryWhileTheDirectoryGrowsGivesNothing)
{
    const BitModel model = randomModel(300, 50, rng);
    const std::string path = dir.path("broken.tif");
    ASSERT_NO_FATAL_FAILURE(writeG4ClaimingRows(path, model, 1000));
    BitModel expected(1000, 50);
    for (uint32_t y = 0; y < 300; ++y)
        for (uint32_t x = 0; x < 50; ++x)
            expected.at(x, y) = model.at(x, y);
    uint32_t failures = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        rastClearLastError();
        heapFailNthAllocation(n);
        PictureHandle p(importFile(path));
        heapFailNthAllocation(0);
        if (p) {
            EXPECT_EQ(rastGetLastError(), RAST_SIZE_OUT_OF_RANGE); // the rows that never came
            EXPECT_EQ(modelFromPicture(p.get()), expected);
            break;
        }
        EXPECT_EQ(rastGetLastError(), RAST_OUT_OF_MEMORY);
        ++failures;
        ASSERT_LT(n, 10000);
    }
    EXPECT_GT(failures, 6u); // stream, transfer, picture, 4 growths, completion
}

// Rows reached by a jump - strips stored back to front, a new row of tiles -
// cost reading in proportion to their bytes, not a buffer each. A piece of
// n bytes costs at most 2n + 64 bytes of reading and every strip has 8
// bytes of offset and count in the file, so the bytes read stay within 10
// times the file, and they double with the rows. (Every strip or row of
// tiles used to read 16 KB: 200,000 one-row strips of 8 bytes read 3 GB.)
TEST_F(TileioTest, RowReadingIsLinearInTheData)
{
    struct Layout {
        const char* name;
        bool tiled;
    };
    for (const Layout layout :
         {Layout{"one-row strips back to front", false}, Layout{"one-row tiles", true}}) {
        uint64_t bytesRead[2] = {}, seeks[2] = {};
        for (const uint32_t rows : {4000u, 8000u}) {
            SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(rows) + " rows");
            BitModel model(rows, 64);
            TiffFile f;
            f.width = 64;
            f.rows = rows;
            f.rowsPerStrip = 1;
            if (layout.tiled) {
                f.tileWidth = 64;
                f.tileLength = 1;
            }
            for (uint32_t y = 0; y < rows; ++y) {
                std::vector<uint8_t> row(8);
                for (uint32_t x = 0; x < 64; ++x)
                    if ((model.at(x, y) = rng() % 3 == 0))
                        row[x / 8] |= uint8_t(0x80 >> (x % 8));
                f.blocks.push_back(row);
            }
            f.stripBlock.resize(rows);
            for (uint32_t y = 0; y < rows; ++y)
                f.stripBlock[y] = layout.tiled ? y : rows - 1 - y;
            if (!layout.tiled)
                std::reverse(f.blocks.begin(), f.blocks.end());
            MemoryFile counting;
            counting.bytes = f.bytes();
            FILE* file = counting.openForReading();
            PictureHandle p(ImportTPicture(file, 0, nullptr, nullptr, nullptr, nullptr));
            std::fclose(file);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(modelFromPicture(p.get()), model);
            p.reset();
            const int k = rows == 4000 ? 0 : 1;
            bytesRead[k] = counting.bytesRead;
            seeks[k] = counting.seeks;
            EXPECT_LE(counting.bytesRead, 10 * counting.bytes.size());
        }
        SCOPED_TRACE(layout.name);
        EXPECT_LE(bytesRead[1], 2 * bytesRead[0] + 65536);
        EXPECT_LE(seeks[1], 2 * seeks[0] + 16);
    }
}

// Strips reached by jumps to just before the bytes read last - stored back
// to front, as some scanners write them - are read a buffer at a time: the
// reads stay a few per 16 KB of file instead of one per strip. Pieces in
// other orders read the same pixels.
TEST_F(TileioTest, StripsStoredBackToFrontAreReadABufferAtATime)
{
    const struct {
        const char* name;
        uint32_t width, rows, rowsPerStrip;
        int order; // 0 back to front, 1 pairs swapped, 2 front to back
    } layouts[] = {
        {"one-row strips back to front", 64, 8000, 1, 0},
        {"three-row strips of 203 pixels back to front", 203, 3000, 3, 0},
        {"one-row strips in swapped pairs", 64, 4000, 1, 1},
        {"one-row strips in order", 64, 4000, 1, 2},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        BitModel model(l.rows, l.width);
        TiffFile f;
        f.width = l.width;
        f.rows = l.rows;
        f.rowsPerStrip = l.rowsPerStrip;
        const uint32_t strips = (l.rows + l.rowsPerStrip - 1) / l.rowsPerStrip;
        const uint32_t rowBytes = (l.width + 7) / 8;
        std::vector<std::vector<uint8_t>> data(strips);
        for (uint32_t y = 0; y < l.rows; ++y) {
            std::vector<uint8_t>& strip = data[y / l.rowsPerStrip];
            strip.resize(strip.size() + rowBytes);
            uint8_t* row = strip.data() + strip.size() - rowBytes;
            for (uint32_t x = 0; x < l.width; ++x)
                if ((model.at(x, y) = rng() % 3 == 0))
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        f.stripBlock.resize(strips);
        f.blocks.resize(strips);
        for (uint32_t i = 0; i < strips; ++i) {
            const uint32_t b = l.order == 0                       ? strips - 1 - i
                               : l.order == 1 && (i ^ 1) < strips ? i ^ 1
                                                                  : i;
            f.stripBlock[i] = b;
            f.blocks[b] = data[i];
        }
        MemoryFile counting;
        counting.bytes = f.bytes();
        FILE* file = counting.openForReading();
        PictureHandle p(ImportTPicture(file, 0, nullptr, nullptr, nullptr, nullptr));
        std::fclose(file);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(modelFromPicture(p.get()), model);
        EXPECT_LE(counting.bytesRead, 10 * counting.bytes.size());
        if (l.order != 1) {
            EXPECT_LE(counting.seeks, counting.bytes.size() / 4096 + 64) << counting.reads;
        }
    }
}

// ---------------------------------------------------------------------------
// The rast entry points' checks

TEST_F(TileioTest, RastEntryPointsCheckTheirArguments)
{
    PictureHandle p(AllocTPicture(4, 4));
    EXPECT_EQ(rastImportImage(nullptr, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    EXPECT_STREQ(rastLastErrorContext(), "rastImportImage");
    rastClearLastError();
    EXPECT_EQ(rastImportScaleImage(nullptr, 0, nullptr, nullptr, nullptr, 300, 300, nullptr),
              nullptr);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    EXPECT_STREQ(rastLastErrorContext(), "rastImportImage");
    FILE* f = std::fopen(dir.path("x.tif").c_str(), "wb");
    EXPECT_EQ(rastExportImage(f, nullptr, TIFF_G4, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(rastGetLastError(), RAST_IMAGE_MISSING);
    EXPECT_EQ(rastExportImage(nullptr, p.get(), TIFF_G4, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    EXPECT_EQ(rastExportImage(f, p.get(), TIFF_G4, nullptr, nullptr, nullptr), 1);
    std::fclose(f);
}

TEST_F(TileioTest, RastWindowExportChecksTheWindow)
{
    const BitModel model = randomModel(30, 50, rng);
    PictureHandle p(pictureFromModel(model));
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
            SCOPED_TRACE(std::to_string(w.xmin) + "," + std::to_string(w.ymin) + " .. " +
                         std::to_string(w.xmax) + "," + std::to_string(w.ymax) +
                         (inPlace ? " in place" : ""));
            rastClearLastError();
            FILE* f = std::fopen(path.c_str(), "wb");
            const int r =
                rastExportImageWindow(f, p.get(), TIFF_G4, nullptr, nullptr, nullptr, &w, inPlace);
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
            EXPECT_EQ(toModel(decoded), window(model, uint32_t(w.ymin), uint32_t(w.xmin),
                                               uint32_t(w.ymax), uint32_t(w.xmax), inPlace));
        }
    const gExtents whole{0, 0, 49, 29};
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_EQ(rastExportImageWindow(f, nullptr, TIFF_G4, nullptr, nullptr, nullptr, &whole, 0), 0);
    EXPECT_EQ(rastGetLastError(), RAST_IMAGE_MISSING);
    EXPECT_EQ(
        rastExportImageWindow(nullptr, p.get(), TIFF_G4, nullptr, nullptr, nullptr, &whole, 0), 0);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    EXPECT_EQ(rastExportImageWindow(f, p.get(), TIFF_G4, nullptr, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(rastGetLastError(), RAST_ARGUMENT_MISSING);
    std::fclose(f);
}

} // namespace
