// What a TIFF file says about its pages, against libtiff reading the same
// files, and the appending of a page to chains that would change under the
// new link. The files are also the seeds of the reader's fuzz target.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "raster/io/tiff_page_info.h"
#include "tests/support/fuzz_seeds.h"

namespace {

std::string tempPath(const std::string& name)
{
    return testing::TempDir() + "tiff_page_info_" + name;
}

std::string fileBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

void putBytes(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

struct PageSpec {
    uint32_t width, height;
    uint16_t bits, samples, photometric, unit;
    float xRes, yRes;
};

// libtiff writes the pages, uncompressed, one strip each.
void libtiffWrite(const std::string& path, bool bigEndian, const std::vector<PageSpec>& pages)
{
    TIFF* t = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
    ASSERT_NE(t, nullptr);
    for (const PageSpec& p : pages) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.samples);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.height);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, p.unit);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, p.xRes);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, p.yRes);
        std::vector<uint8_t> row(size_t(TIFFScanlineSize(t)), 0x5A);
        for (uint32_t y = 0; y < p.height; ++y)
            ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
        ASSERT_EQ(TIFFWriteDirectory(t), 1);
    }
    TIFFClose(t);
}

// The page description as libtiff reads it.
TiffPageInfo libtiffPage(const std::string& path, int page, int* count)
{
    TiffPageInfo info;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t)
        return info;
    *count = TIFFNumberOfDirectories(t);
    if (TIFFSetDirectory(t, tdir_t(page - 1))) {
        uint16_t unit = RESUNIT_INCH;
        float x = 0, y = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &info.width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &info.height);
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &info.bitsPerSample);
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &info.samplesPerPixel);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &info.photometric);
        TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
        TIFFGetField(t, TIFFTAG_XRESOLUTION, &x);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &y);
        const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        info.xDpi = x * perInch;
        info.yDpi = y * perInch;
    }
    TIFFClose(t);
    return info;
}

#pragma pack(push, 1)
struct PageHeader {
    BitmapInfoHeader header;
    RgbQuad palette[2];
};
#pragma pack(pop)

// A 21 x 5 page of our own writer.
int appendSmallPage(FILE* f)
{
    PageHeader page{};
    page.palette[0] = {255, 255, 255, 0};
    page.header.size = sizeof page.header;
    page.header.width = 21;
    page.header.height = 5;
    page.header.planes = 1;
    page.header.bitCount = 1;
    page.header.sizeImage = 20;
    const std::vector<uint8_t> bits(20, 0x81);
    return AppendTiffPage(f, &page.header, bits.data(), 300, 300);
}

std::string le16(uint32_t v)
{
    return {char(v & 0xff), char(v >> 8 & 0xff)};
}
std::string le32(uint32_t v)
{
    return le16(v & 0xffff) + le16(v >> 16);
}

} // namespace

TEST(TiffPageInfo, EveryPageAsLibtiffReadsIt)
{
    const std::vector<PageSpec> pages = {
        {37, 9, 1, 1, PHOTOMETRIC_MINISWHITE, RESUNIT_INCH, 400, 300},
        {1, 1, 1, 1, PHOTOMETRIC_MINISBLACK, RESUNIT_CENTIMETER, 118.0f, 47.25f},
        {300, 2, 8, 1, PHOTOMETRIC_MINISBLACK, RESUNIT_NONE, 72, 72},
        {5, 17, 8, 3, PHOTOMETRIC_RGB, RESUNIT_INCH, 200, 200},
    };
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const std::string path = tempPath(big ? "mm.tif" : "ii.tif");
        libtiffWrite(path, big, pages);
        writeFuzzSeed("tiff_page_info", big ? "four_pages_mm.tif" : "four_pages_ii.tif",
                      fileBytes(path));
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        TiffPageInfo count;
        ASSERT_EQ(ReadTiffPageInfo(f, 0, &count), 1);
        EXPECT_EQ(count.pageCount, 4);
        for (int p = 1; p <= 4; ++p) {
            SCOPED_TRACE(p);
            int libtiffCount = 0;
            const TiffPageInfo want = libtiffPage(path, p, &libtiffCount);
            TiffPageInfo got;
            ASSERT_EQ(ReadTiffPageInfo(f, p, &got), 1);
            EXPECT_EQ(got.pageCount, libtiffCount);
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.height, want.height);
            // One value per sample: the reader gives their sum.
            EXPECT_EQ(got.bitsPerSample, want.bitsPerSample * want.samplesPerPixel);
            EXPECT_EQ(got.samplesPerPixel, want.samplesPerPixel);
            EXPECT_EQ(got.photometric, want.photometric);
            EXPECT_NEAR(got.xDpi, want.xDpi, 1e-3);
            EXPECT_NEAR(got.yDpi, want.yDpi, 1e-3);
            EXPECT_TRUE(got.dataInside);
        }
        TiffPageInfo none;
        EXPECT_EQ(ReadTiffPageInfo(f, 5, &none), 0);
        std::fclose(f);
    }
}

// Appending writes the new page's offset into the last directory's link:
// where that link lies on the header or on another directory, writing it
// would change those, so the file is refused and left as it was.
TEST(TiffPageInfo, AppendRefusesALinkLyingOnTheHeaderOrAnotherDirectory)
{
    const std::string header = "II*" + std::string(1, '\0');
    const std::string cleanPath = tempPath("append_clean.tif");
    libtiffWrite(cleanPath, false,
                 {{8, 3, 1, 1, PHOTOMETRIC_MINISWHITE, RESUNIT_INCH, 200, 200},
                  {9, 2, 1, 1, PHOTOMETRIC_MINISWHITE, RESUNIT_INCH, 200, 200}});
    const std::string clean = fileBytes(cleanPath);
    struct Case {
        const char* name;
        std::string bytes;
        int pagesBefore;
        bool appends;
    } cases[] = {
        {"clean", clean, 2, true},
        // A directory at 5 without entries: its link (7 … 10) holds the
        // header's last byte of the first offset.
        {"on_header", header + le32(5) + std::string(3, '\0') + std::string(16, '\x11'), 1, false},
        // Directory A at 8 holds one entry (10 … 21) and links to B at 12,
        // inside that entry: B's count is the entry's type (0) and B's link
        // (14 … 17) is the entry's count, 0, so the chain ends there.
        {"in_directory",
         header + le32(8) + le16(1) + le16(256) + le16(0) + le32(0) + le32(7) + le32(12) +
             std::string(8, '\0'),
         2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFuzzSeed("tiff_page_info", std::string("append_") + c.name, c.bytes);
        const std::string path = tempPath(std::string("append_") + c.name);
        putBytes(path, c.bytes);
        FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        TiffPageInfo before;
        ASSERT_EQ(ReadTiffPageInfo(f, 0, &before), 1);
        ASSERT_EQ(before.pageCount, c.pagesBefore);
        EXPECT_EQ(appendSmallPage(f), c.appends ? 1 : 0);
        std::fclose(f);
        if (!c.appends) {
            EXPECT_EQ(fileBytes(path), c.bytes);
            continue;
        }
        int libtiffCount = 0;
        const TiffPageInfo added = libtiffPage(path, c.pagesBefore + 1, &libtiffCount);
        EXPECT_EQ(libtiffCount, c.pagesBefore + 1);
        EXPECT_EQ(added.width, 21u);
        EXPECT_EQ(added.height, 5u);
    }
}

namespace {

// A file in memory, unbuffered, that counts the bytes read from it.
struct CountingFile {
    std::string bytes;
    size_t at = 0;
    size_t delivered = 0;
};

FILE* openCounting(CountingFile* c)
{
    cookie_io_functions_t io{};
    io.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
        auto* f = static_cast<CountingFile*>(cookie);
        const size_t n = std::min(size, f->bytes.size() - std::min(f->at, f->bytes.size()));
        std::memcpy(buffer, f->bytes.data() + f->at, n);
        f->at += n;
        f->delivered += n;
        return ssize_t(n);
    };
    io.seek = [](void* cookie, off64_t* offset, int whence) -> int {
        auto* f = static_cast<CountingFile*>(cookie);
        const off64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? off64_t(f->at)
                                                  : off64_t(f->bytes.size());
        if (base + *offset < 0)
            return -1;
        f->at = size_t(base + *offset);
        *offset = off64_t(f->at);
        return 0;
    };
    FILE* f = fopencookie(c, "rb", io);
    if (f)
        std::setvbuf(f, nullptr, _IONBF, 0); // every byte the reader asks for, once
    return f;
}

} // namespace

// A page's directory may repeat its strip tables: the reader reads each
// table once, the last one given, so the bytes it reads stay a small
// multiple of the file whatever the repeats.
TEST(TiffPageInfo, RepeatedStripTablesAreReadOnce)
{
    // One page at 8: `repeats` entries of StripOffsets and StripByteCounts,
    // all pointing at one table of `strips` LONGs after the directory.
    struct Case {
        int repeats, strips;
        bool brokenFirst; // the first StripOffsets entry points past the end
    } cases[] = {{1, 4, false}, {200, 600, false}, {600, 200, false}, {50, 50, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.repeats) + " repeats of " + std::to_string(c.strips));
        const uint32_t entries = 2 + 2 * uint32_t(c.repeats);
        const uint32_t table = 8 + 2 + 12 * entries + 4;
        auto entry = [](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
            return le16(tag) + le16(type) + le32(count) + le32(value);
        };
        std::string file = "II*" + std::string(1, '\0') + le32(8) + le16(entries);
        file += entry(256, 3, 1, 64) + entry(257, 3, 1, 1);
        for (int i = 0; i < c.repeats; ++i) {
            const bool broken = c.brokenFirst && i == 0;
            file += entry(273, 4, uint32_t(c.strips), broken ? 0x7ffffff0 : table);
            file += entry(279, 4, uint32_t(c.strips), table);
        }
        file += le32(0);
        for (int s = 0; s < c.strips; ++s)
            file += le32(1); // each strip one byte at offset 1
        writeFuzzSeed("tiff_page_info", "repeats" + std::to_string(&c - cases), file);

        CountingFile counting{file};
        FILE* f = openCounting(&counting);
        ASSERT_NE(f, nullptr);
        TiffPageInfo info;
        ASSERT_EQ(ReadTiffPageInfo(f, 1, &info), 1);
        EXPECT_EQ(info.width, 64u);
        EXPECT_TRUE(info.dataInside);
        // The chain, the directory and the two tables: at most the file
        // twice over.
        EXPECT_LE(counting.delivered, 2 * file.size());
        std::fclose(f);
    }
}
