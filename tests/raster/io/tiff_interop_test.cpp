// TIFF against libtiff, the independent reader and writer: every bilevel
// variant libtiff writes decodes here to the pixels libtiff decodes, and
// every file we write decodes in libtiff to the pixels we wrote.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <unistd.h>

#include "raster/io/rio.h"
#include "raster/io/tileio.h"
#include "raster/picture/tpicture.h"
#include "rio_device_support.h"
#include "rio_test_support.h"
#include "tests/raster/picture/bit_model.h"
#include "tests/raster/picture/picture_handle.h"

using namespace riotest;

namespace {

std::vector<TiffVariant> libtiffVariants()
{
    std::vector<TiffVariant> all;
    const uint16_t compressions[] = {1, 32773, 2, 3, 4};
    for (uint16_t c : compressions)
        for (int layout = 0; layout < 3; ++layout)
            for (int order = 0; order < 2; ++order)
                for (int fill = 1; fill <= 2; ++fill)
                    for (int photometric = 0; photometric < 2; ++photometric) {
                        TiffVariant v;
                        v.compression = c;
                        v.bigEndian = order == 1;
                        v.fillOrder = fill;
                        v.photometric = photometric;
                        if (layout == 1)
                            v.rowsPerStrip = 7; // several strips
                        if (layout == 2) {
                            v.tiled = true;
                            v.tileWidth = 48;
                            v.tileLength = 32;
                        }
                        all.push_back(v);
                        if (c == 3) { // two-dimensional coding and fill bits too
                            v.group3Options = 1;
                            all.push_back(v);
                            v.group3Options = 5;
                            all.push_back(v);
                            v.group3Options = 4;
                            all.push_back(v);
                        }
                    }
    return all;
}

// A one-page palette TIFF in strips of 8 rows: pixel value 1 of `samples`
// is stored as sample 1, which shows colour entry 1 of `map` (16-bit red,
// green and blue of entries 0 and 1).
bool libtiffWritePalette(const std::string& file, const Picture& samples,
                         const uint16_t (&map)[3][2], uint16_t compression)
{
    TIFF* t = TIFFOpen(file.c_str(), "wl");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, samples.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, samples.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(t, TIFFTAG_COLORMAP, map[0], map[1], map[2]);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
    std::vector<uint8_t> row(static_cast<size_t>((samples.width + 7) / 8));
    bool ok = true;
    for (int y = 0; y < samples.height && ok; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < samples.width; ++x)
            if (samples.at(x, y))
                row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) >= 0;
    }
    TIFFClose(t);
    return ok;
}

// The colours libtiff shows for a page, as ink and paper: a pixel is black
// when its colour is darker than the middle of the darkest and lightest.
bool libtiffInk(const std::string& file, Picture& out)
{
    TIFF* t = TIFFOpen(file.c_str(), "r");
    if (!t)
        return false;
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> rgba(static_cast<size_t>(w) * h);
    bool ok = TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0) != 0;
    TIFFClose(t);
    if (!ok)
        return false;
    std::vector<int> luma(rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i)
        luma[i] = 299 * static_cast<int>(TIFFGetR(rgba[i])) +
                  587 * static_cast<int>(TIFFGetG(rgba[i])) +
                  114 * static_cast<int>(TIFFGetB(rgba[i]));
    auto [lo, hi] = std::minmax_element(luma.begin(), luma.end());
    int middle = (*lo + *hi) / 2;
    out = Picture(static_cast<int>(w), static_cast<int>(h));
    for (size_t i = 0; i < luma.size(); ++i)
        out.pixels[i] = luma[i] < middle ? 1 : 0;
    return true;
}

// A file imported into a tiled picture, as plain pixels.
bool importPicture(const std::string& file, Picture& out)
{
    ToolboxScope scope;
    FILE* f = fopen(file.c_str(), "rb");
    if (!f)
        return false;
    PictureHandle picture(ImportTPicture(f, 0, nullptr, nullptr, nullptr, nullptr));
    fclose(f);
    if (!picture)
        return false;
    BitModel m = modelFromPicture(picture.get());
    picture.reset();
    out = Picture(static_cast<int>(m.columns), static_cast<int>(m.rows));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.at(x, y) = m.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return true;
}

} // namespace

TEST(TiffInterop, EveryLibtiffVariantDecodesLikeLibtiff)
{
    TempDir dir;
    uint32_t seed = 1;
    for (const TiffVariant& v : libtiffVariants()) {
        SCOPED_TRACE(v.name());
        // Widths that are not multiples of 8, 16 or the tile width; one wide
        // enough for the extended makeup codes.
        const int widths[] = {61, 2717};
        for (int width : widths) {
            Picture p = randomPicture(width, 45, seed++);
            std::string file = dir.path(v.name() + "_" + std::to_string(width) + ".tif");
            ASSERT_TRUE(libtiffWrite(file, {p}, v));
            Picture expected, got;
            ASSERT_TRUE(libtiffRead(file, 1, expected));
            ASSERT_EQ(expected, p); // the oracle agrees with itself
            ASSERT_EQ(rioRead(file, got), RIO_EOP);
            EXPECT_TRUE(got == expected);
            if (width == 61)
                saveFuzzSeed(file, v.name() + ".tif");
        }
    }
}

TEST(TiffInterop, MultiPageLibtiffFilesReadAnyPage)
{
    TempDir dir;
    const uint16_t compressions[] = {1, 4, 3};
    for (uint16_t c : compressions) {
        TiffVariant v;
        v.compression = c;
        v.rowsPerStrip = 16;
        std::vector<Picture> pages = {randomPicture(100, 40, 10 + c), randomPicture(77, 33, 20 + c),
                                      randomPicture(130, 20, 30 + c)};
        std::string file = dir.path("pages" + std::to_string(c) + ".tif");
        ASSERT_TRUE(libtiffWrite(file, pages, v));
        saveFuzzSeed(file, "pages" + std::to_string(c) + ".tif");
        for (int k = 1; k <= 3; ++k) {
            Picture got;
            ASSERT_EQ(rioRead(file, got, k), RIO_EOP) << "page " << k;
            EXPECT_TRUE(got == pages[static_cast<size_t>(k - 1)]) << "page " << k;
        }
        Picture none;
        EXPECT_EQ(rioRead(file, none, 4), RIO_EHEADER);
    }
}

TEST(TiffInterop, EveryFileWeWriteDecodesInLibtiff)
{
    TempDir dir;
    const int formats[] = {10, 15, 17, 22, 23, 27};
    const int sizes[][2] = {{61, 45}, {600, 300}, {2717, 13}, {1, 1}, {513, 530}};
    setenv("QOV_STRIPS", "0x10", 1);
    uint32_t seed = 100;
    for (int format : formats)
        for (const auto& size : sizes) {
            SCOPED_TRACE("format " + std::to_string(format) + " " + std::to_string(size[0]) + "x" +
                         std::to_string(size[1]));
            Picture p = randomPicture(size[0], size[1], seed++);
            p.xDpi = 400;
            p.yDpi = 300.5;
            std::string file =
                dir.path("ours" + std::to_string(format) + "_" + std::to_string(size[0]) + ".tif");
            ASSERT_EQ(rioWrite(file, p, format), 0);
            EXPECT_EQ(tiffinfoErrors(file), "");
            Picture theirs, ours;
            ASSERT_TRUE(libtiffRead(file, 1, theirs));
            EXPECT_TRUE(theirs == p);
            EXPECT_NEAR(theirs.yDpi, 300.5, 1e-4);
            ASSERT_EQ(rioRead(file, ours), RIO_EOP);
            EXPECT_TRUE(ours == p);
            EXPECT_NEAR(ours.yDpi, 300.5, 1e-6); // a quotient of doubles, not of integers
            if (size[0] == 61)
                saveFuzzSeed(file, "ours" + std::to_string(format) + ".tif");
        }
    unsetenv("QOV_STRIPS");
    // The check itself sees a damaged file.
    Picture p = randomPicture(200, 100, 1);
    std::string good = dir.path("good.tif"), bad = dir.path("bad.tif");
    ASSERT_EQ(rioWrite(good, p, 10), 0);
    std::vector<uint8_t> bytes = readFile(good);
    for (size_t i = bytes.size() / 2; i < bytes.size(); ++i)
        bytes[i] = 0x55;
    writeFile(bad, bytes);
    EXPECT_NE(tiffinfoErrors(bad), "");
}

TEST(TiffInterop, PalettePagesTakeTheirInkFromTheColourMap)
{
    struct {
        const char* name;
        uint16_t map[3][2]; // red, green, blue of entries 0 and 1
    } const maps[] = {
        {"entry 0 black", {{0, 65535}, {0, 65535}, {0, 65535}}},
        {"entry 0 white", {{65535, 0}, {65535, 0}, {65535, 0}}},
        {"dark blue and yellow", {{0, 65535}, {0, 65535}, {32768, 0}}},
        {"light grey and dark red", {{49152, 32768}, {49152, 0}, {49152, 0}}},
    };
    TempDir dir;
    uint32_t seed = 70;
    for (const auto& m : maps)
        for (uint16_t compression : {1, 32773, 3, 4}) {
            SCOPED_TRACE(std::string(m.name) + ", compression " + std::to_string(compression));
            Picture samples = randomPicture(61, 30, seed++);
            std::string file = dir.path("palette.tif");
            ASSERT_TRUE(libtiffWritePalette(file, samples, m.map, compression));
            Picture want, ours;
            ASSERT_TRUE(libtiffInk(file, want));
            ASSERT_EQ(rioRead(file, ours), RIO_EOP);
            EXPECT_TRUE(ours == want);
            if (compression == 4)
                saveFuzzSeed(file, std::string("palette_") + std::to_string(seed) + ".tif");
        }
}

TEST(TiffInterop, BlackIsZeroCodedPagesAreInvertedOnce)
{
    // The decoded samples of a coded page follow PhotometricInterpretation
    // in the reader; the import into a picture must not turn them again.
    std::vector<TiffVariant> variants(4);
    variants[0].compression = 4;
    variants[1].compression = 4;
    variants[1].tiled = true;
    variants[2].compression = 3;
    variants[2].group3Options = 1;
    variants[2].rowsPerStrip = 9;
    variants[3].compression = 2;
    TempDir dir;
    uint32_t seed = 80;
    for (TiffVariant v : variants) {
        v.photometric = 1;
        SCOPED_TRACE(v.name());
        Picture p = randomPicture(77, 45, seed++);
        std::string file = dir.path("minblack.tif");
        ASSERT_TRUE(libtiffWrite(file, {p}, v));
        Picture theirs, ours, imported;
        ASSERT_TRUE(libtiffRead(file, 1, theirs));
        ASSERT_TRUE(theirs == p);
        ASSERT_EQ(rioRead(file, ours), RIO_EOP);
        EXPECT_TRUE(ours == theirs);
        ASSERT_TRUE(importPicture(file, imported));
        EXPECT_TRUE(imported == theirs);
    }
    // A palette page whose entry 0 is black, imported the same way.
    const uint16_t map[3][2] = {{0, 65535}, {0, 65535}, {0, 65535}};
    Picture samples = randomPicture(77, 45, seed);
    std::string file = dir.path("palette.tif");
    ASSERT_TRUE(libtiffWritePalette(file, samples, map, 4));
    Picture want, imported;
    ASSERT_TRUE(libtiffInk(file, want));
    ASSERT_TRUE(importPicture(file, imported));
    EXPECT_TRUE(imported == want);
}

// WhitePoint and PrimaryChromaticities on a one-bit page (writers leave
// them on any page that passed through a grey or colour stage) describe
// no colour of it: the page reads, imported too, as libtiff decodes it.
// Under another colour model they still refuse the page.
TEST(TiffInterop, ColourTagsOnABilevelPageAreIgnored)
{
    TempDir dir;
    uint32_t seed = 90;
    for (const uint16_t compression : {1, 4, 3})
        for (const int photometric : {0, 1})
            for (const int tags : {1, 2, 3}) {
                TiffVariant v;
                v.compression = compression;
                v.photometric = photometric;
                v.rowsPerStrip = 16;
                v.whitePoint = (tags & 1) != 0;
                v.chromaticities = (tags & 2) != 0;
                SCOPED_TRACE(v.name());
                const Picture p = randomPicture(61, 45, seed++);
                const std::string file = dir.path(v.name() + ".tif");
                ASSERT_TRUE(libtiffWrite(file, {p}, v));
                Picture theirs, ours, imported;
                ASSERT_TRUE(libtiffRead(file, 1, theirs));
                ASSERT_TRUE(theirs == p);
                ASSERT_EQ(rioRead(file, ours), RIO_EOP);
                EXPECT_TRUE(ours == theirs);
                ASSERT_TRUE(importPicture(file, imported));
                EXPECT_TRUE(imported == theirs);
                if (compression == 4 && tags == 3)
                    saveFuzzSeed(file, v.name() + ".tif");
            }
    // A separated (CMYK) page with a white point stays refused, in either
    // order of the two tags in the directory.
    TiffVariant separated;
    separated.compression = 4;
    separated.photometric = 5;
    separated.whitePoint = true;
    const std::string file = dir.path("separated.tif");
    ASSERT_TRUE(libtiffWrite(file, {randomPicture(61, 45, seed)}, separated));
    Picture none;
    EXPECT_EQ(rioRead(file, none), RIO_ENOTIMPL);
}

// The same through ImageMagick, as a page drawn in colour and made
// bilevel reaches the user: it keeps the colour tags of its first stage.
TEST(TiffInterop, ImageMagicksBilevelPageWithColourTagsReadsLikeLibtiff)
{
    const char* const convert = "/usr/bin/convert";
    if (::access(convert, X_OK) != 0)
        GTEST_SKIP() << "no ImageMagick";
    TempDir dir;
    const std::string png = dir.path("drawn.png"), tif = dir.path("drawn.tif");
    ProgramRun draw =
        runCaptured({convert, "-size", "203x67", "xc:white", "-fill", "black", "-draw",
                     "rectangle 5,5 60,40", "-draw", "circle 140,33 160,50", png},
                    dir.path("convert.log"));
    ASSERT_TRUE(draw.result.exitedWith(0)) << describe(draw.result) << draw.output;
    ProgramRun bilevel = runCaptured({convert, png, "-monochrome", "-compress", "Group4", tif},
                                     dir.path("convert.log"));
    ASSERT_TRUE(bilevel.result.exitedWith(0)) << describe(bilevel.result) << bilevel.output;

    TIFF* t = TIFFOpen(tif.c_str(), "r");
    ASSERT_NE(t, nullptr);
    float* white = nullptr;
    uint16_t bits = 0;
    const bool hasWhite = TIFFGetField(t, TIFFTAG_WHITEPOINT, &white) != 0;
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFClose(t);
    ASSERT_TRUE(hasWhite) << "ImageMagick no longer writes the tag this test is about";
    ASSERT_EQ(bits, 1);

    Picture theirs, ours, imported;
    ASSERT_TRUE(libtiffRead(tif, 1, theirs));
    ASSERT_EQ(rioRead(tif, ours), RIO_EOP);
    EXPECT_TRUE(ours == theirs);
    ASSERT_TRUE(importPicture(tif, imported));
    EXPECT_TRUE(imported == theirs);
    saveFuzzSeed(tif, "imagemagick_white_point.tif");
}
