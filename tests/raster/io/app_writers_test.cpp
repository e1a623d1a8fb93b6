// The application's TIFF, G4 strip and BMP writers against libtiff and
// against hand-computed layouts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <vector>

#include "platform/ui.h"
#include "raster/io/app_writers/bmp_writer.h"
#include "raster/io/app_writers/g4_strip_encoder.h"
#include "raster/io/app_writers/imaging_control.h"
#include "raster/io/app_writers/tiff_page_writer.h"
#include "rio_test_support.h"

using namespace riotest;

namespace {

// A 1-bit DIB: header, two palette entries, bottom-up rows. Pixel value 1
// (black in the picture) is stored as `blackBit`.
struct Dib {
    // 48 bytes: the 40-byte header and two palette entries of 4 bytes, in one block because the
    // writers find the palette right behind the header.
    std::vector<uint8_t> head; // header and palette
    std::vector<uint8_t> pixels;
    const BitmapInfoHeader* header() const
    {
        return reinterpret_cast<const BitmapInfoHeader*>(head.data());
    }

    // Builds the same visible picture under either palette. With entry 0 white a black pixel is
    // stored as 1, with entry 0 black it is stored as 0, so the writers must consult the palette
    // to get the colours right.
    Dib(const Picture& p, bool paletteZeroWhite)
    {
        head.assign(48, 0);
        auto* h = reinterpret_cast<BitmapInfoHeader*>(head.data());
        h->size = 40;
        h->width = p.width;
        h->height = p.height;
        h->planes = 1;
        h->bitCount = 1;
        // Rows are padded to whole groups of four bytes, so a width of 61 takes 8 bytes and a
        // width of 100 takes 16.
        uint32_t stride = dibStride(h);
        h->sizeImage = stride * static_cast<uint32_t>(p.height);
        auto* palette = reinterpret_cast<RgbQuad*>(head.data() + 40);
        uint8_t light = 255, dark = 0;
        palette[0] =
            paletteZeroWhite ? RgbQuad{light, light, light, 0} : RgbQuad{dark, dark, dark, 0};
        palette[1] =
            paletteZeroWhite ? RgbQuad{dark, dark, dark, 0} : RgbQuad{light, light, light, 0};
        pixels.assign(h->sizeImage, 0);
        uint8_t blackBit = paletteZeroWhite ? 1 : 0;
        for (int y = 0; y < p.height; ++y) {
            // The top row of the picture goes last in memory, as a bottom-up DIB has it.
            uint8_t* row = pixels.data() + static_cast<size_t>(p.height - 1 - y) * stride;
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. The padding bits
            // stay 0 whichever colour 0 stands for.
            for (int x = 0; x < p.width; ++x)
                if ((p.at(x, y) ? blackBit : blackBit ^ 1) != 0)
                    row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
};

// Works on its own copy, so the caller's picture stays as it was for further comparisons.
Picture inverted(Picture p)
{
    for (auto& px : p.pixels)
        px ^= 1;
    return p;
}

class AppWriters : public ::testing::Test {
protected:
    TempDir dir;
    // The messages are kept in one object shared by the tests; without the reset, those of an
    // earlier test would be counted here.
    void SetUp() override { headlessUi().reset(); }
};

} // namespace

// Each picture is read back by libtiff and by the project's reader, so an error that one of them
// tolerates still shows. The sizes take in widths that end inside a byte, single rows, a very wide
// row and a tall page.
TEST_F(AppWriters, TiffFilesShowThePictureInLibtiffAndHere)
{
    struct {
        int width, height;
        bool paletteZeroWhite;
        int reverse;
    } const cases[] = {{61, 45, true, 0},  {61, 45, false, 0},   {61, 45, true, 1},
                       {61, 45, false, 1}, {1000, 70, true, 0},  {3000, 1, true, 0},
                       {9, 1, false, 0},   {300000, 1, true, 0}, {17, 2000, true, 0}};
    uint32_t seed = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The seed moves on with each case, which gives every case its own picture and, through
        // the file name below, its own file.
        Picture p = randomPicture(c.width, c.height, seed++);
        Dib dib(p, c.paletteZeroWhite);
        std::string file = dir.path("app" + std::to_string(seed) + ".tif");
        ASSERT_EQ(WriteTiffFile(file, dib.header(), dib.pixels.data(), 400, 300, c.reverse), 1);
        EXPECT_EQ(tiffinfoErrors(file), "");
        // Reversing swaps black and white in what a reader sees, whichever palette the DIB came
        // with.
        Picture want = c.reverse ? inverted(p) : p;
        Picture theirs, ours;
        ASSERT_TRUE(libtiffRead(file, 1, theirs));
        EXPECT_TRUE(theirs == want);
        EXPECT_EQ(theirs.xDpi, 400);
        // RIO_EOP is the result expected of a page read to its end, not a failure.
        ASSERT_EQ(rioRead(file, ours), RIO_EOP);
        EXPECT_TRUE(ours == want);
        if (c.width == 61)
            saveFuzzSeed(file, "app" + std::to_string(seed) + ".tif");
    }
    EXPECT_TRUE(headlessUi().messages().empty());
}

TEST_F(AppWriters, ResolutionsBeyondAWholeNumeratorArePinned)
{
    // A page read from a file may carry any resolution; the written one is
    // whole dots per inch over 1, within what 32 bits hold.
    struct {
        // The fraction is dropped, not rounded, so 400.7 gives 400. Values above 4294967295 are
        // held to it, and negative numbers and NaN become 0.
        double dpi;
        double written;
    } const cases[] = {{400.7, 400},
                       {1, 1},
                       {5e9, 4294967295.0},
                       {4294967296.5, 4294967295.0},
                       {1e300, 4294967295.0},
                       {-3, 0},
                       {std::numeric_limits<double>::quiet_NaN(), 0}};
    Picture p = randomPicture(20, 10, 9);
    Dib dib(p, true);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        std::string file = dir.path("dpi" + std::to_string(n++) + ".tif");
        ASSERT_EQ(WriteTiffFile(file, dib.header(), dib.pixels.data(), c.dpi, c.dpi, 0), 1);
        Picture theirs;
        ASSERT_TRUE(libtiffRead(file, 1, theirs));
        EXPECT_TRUE(theirs == p);
        // A float cannot hold 4294967295 and rounds it to 4294967296; the cast puts the expected
        // value through the same rounding.
        EXPECT_EQ(theirs.xDpi, static_cast<float>(c.written)); // libtiff reads a float
        EXPECT_EQ(theirs.yDpi, static_cast<float>(c.written));
    }
}

// The numbers fit strips of up to 32768 bytes. A row of 1000 pixels takes 125 bytes, so 262 rows
// fit, and 1000 rows make three full strips and one of 214. A page that would fit one strip is
// split in two, the larger half first: 7 rows give 4 and 3. A single row stays one strip, even at
// 300000 pixels, which is 37500 bytes.
TEST_F(AppWriters, StripRules)
{
    struct {
        int width, height;
        uint32_t rowsPerStrip, strips, lastRows;
    } const cases[] = {{8, 32769, 32768, 2, 1},   {8, 32768, 16384, 2, 16384},
                       {1000, 1000, 262, 4, 214}, {10, 7, 4, 2, 3},
                       {10, 1, 1, 1, 1},          {300000, 1, 1, 1, 1}};
    for (const auto& c : cases) {
        BitmapInfoHeader h{};
        h.width = c.width;
        h.height = c.height;
        h.bitCount = 1;
        // The header overwrites the first 40 bytes only. The palette keeps its 255s, so entry 0 is
        // white and the photometric value checked below is 0.
        std::vector<uint8_t> block(48, 255);
        memcpy(block.data(), &h, sizeof h);
        TiffImageInfo info;
        FillTiffImageInfo(reinterpret_cast<BitmapInfoHeader*>(block.data()), 300, 300, &info, 0);
        // The unary plus passes a promoted value to the macro instead of a reference to the
        // member.
        EXPECT_EQ(+info.rowsPerStrip, +c.rowsPerStrip) << c.width << "x" << c.height;
        EXPECT_EQ(+info.stripCount, c.strips) << c.width << "x" << c.height;
        EXPECT_EQ(+info.lastStripRows, c.lastRows) << c.width << "x" << c.height;
        EXPECT_EQ(+info.photometric, 0);
    }
}

// Entry 0 counts as white at 129 in all three channels, but no longer when red or blue alone falls
// to 128. White gives 0, which in TIFF means that zero is white, and reversing flips the answer.
TEST_F(AppWriters, PhotometricFromPaletteEntryZero)
{
    struct {
        uint8_t r, g, b;
        int reverse;
        uint16_t photometric;
    } const cases[] = {{255, 255, 255, 0, 0}, {129, 129, 129, 0, 0}, {128, 255, 255, 0, 1},
                       {255, 255, 128, 0, 1}, {255, 255, 255, 1, 1}, {0, 0, 0, 1, 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> block(48, 0);
        auto* h = reinterpret_cast<BitmapInfoHeader*>(block.data());
        h->width = 8;
        h->height = 8;
        h->bitCount = 1;
        // A palette entry is stored blue, green, red, from byte 40 on, right behind the header.
        block[40] = c.b;
        block[41] = c.g;
        block[42] = c.r;
        TiffImageInfo info;
        FillTiffImageInfo(h, 300, 300, &info, c.reverse);
        EXPECT_EQ(+info.photometric, +c.photometric)
            << int(c.r) << " " << int(c.g) << " " << int(c.b);
    }
}

TEST_F(AppWriters, HorizontalModeCodes)
{
    // An all-white row of 2560 pixels: 001, the white 2560 makeup, white 0,
    // black 0; then EOFB and a whole zero byte of fill.
    std::vector<uint8_t> row(320, 0);
    CG4Encode encoder;
    ASSERT_TRUE(encoder.Reserve(0));
    // The encoder is given the end of the pixels, not their start: in a bottom-up DIB the top row
    // lies last, so it reads backwards from there.
    uint32_t bytes = encoder.EncodeStrip(row.data() + row.size(), 2560, 1);
    std::string bits;
    // Spells the bytes out highest bit first, the order in which the codes are packed, so they can
    // be compared as text.
    for (uint32_t i = 0; i < bytes; ++i)
        for (int b = 7; b >= 0; --b)
            bits += ((encoder.buffer[i] >> b) & 1) ? '1' : '0';
    std::string want = std::string("001") + "000000011111" + "00110101" + "0000110111" +
                       "000000000001" + "000000000001";
    ASSERT_EQ(bits.substr(0, want.size()), want);
    // The codes take 57 bits, which leaves 7 bits of fill to reach 64. Had they ended on a byte
    // boundary, the formula would ask for 8.
    EXPECT_EQ(bits.size() - want.size(), 8 - want.size() % 8);
    // A row starting black: white 0 first; 2561 white pixels: 2560 + 1.
    std::vector<uint8_t> black(4, 0xFF);
    ASSERT_EQ(encoder.EncodeStrip(black.data() + 4, 8, 1) > 0, true);
    EXPECT_EQ(encoder.buffer[0] >> 5, 1);             // 001
    EXPECT_EQ((encoder.buffer[0] >> 0) & 0x1F, 0x06); // 00110 of 00110101 (white 0)
}

TEST_F(AppWriters, PagesChainedByTheCallerAndTheFileStaysOpen)
{
    Picture a = randomPicture(90, 50, 1), b = randomPicture(200, 33, 2);
    Dib da(a, true), db(b, true);
    std::string file = dir.path("doc.tif");
    FILE* f = fopen(file.c_str(), "w+b");
    // A little-endian TIFF header: the byte order mark, 42, and the first directory at byte 8,
    // directly behind the header.
    const uint8_t header[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    fwrite(header, 1, 8, f);
    int32_t position = 8;
    ASSERT_EQ(WriteTiffPage(f, &position, da.header(), da.pixels.data(), 300, 300), 1);
    // The position goes in as the start of the page's directory and comes back as the place of its
    // link to the next one. The 158 bytes between are a 2-byte count and 13 entries of 12 bytes.
    EXPECT_EQ(position, 8 + 158);
    int32_t link = position;
    // Relies on the writer leaving the file at the end of the page it wrote, so the second page
    // starts behind the first one's data.
    int32_t next = static_cast<int32_t>(ftell(f));
    ASSERT_EQ(WriteTiffPage(f, &next, db.header(), db.pixels.data(), 200, 200), 1);
    fseek(f, link, SEEK_SET);
    uint8_t at[4];
    // By now next has moved on to the second page's link field; taking 158 off gives back the
    // start of its directory, which the first page must point to.
    uint32_t second = static_cast<uint32_t>(next - 158);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(second >> (8 * i));
    fwrite(at, 1, 4, f);
    EXPECT_EQ(fclose(f), 0); // still open: ours to close
    EXPECT_EQ(tiffinfoErrors(file), "");
    Picture p1, p2;
    ASSERT_TRUE(libtiffRead(file, 1, p1));
    ASSERT_TRUE(libtiffRead(file, 2, p2));
    EXPECT_TRUE(p1 == a);
    EXPECT_TRUE(p2 == b);
}

TEST_F(AppWriters, FailuresShowTheirMessage)
{
    Picture p = randomPicture(30, 30, 3);
    Dib dib(p, true);
    // The bit depth is changed in a copy, so the two calls further down still get a valid header
    // and can fail only on their folder.
    std::vector<uint8_t> head = dib.head;
    reinterpret_cast<BitmapInfoHeader*>(head.data())->bitCount = 8;
    EXPECT_EQ(WriteTiffFile(dir.path("x.tif"), reinterpret_cast<BitmapInfoHeader*>(head.data()),
                            dib.pixels.data(), 300, 300, 0),
              0);
    EXPECT_EQ(WriteTiffFile(dir.path("no/such/folder/x.tif"), dib.header(), dib.pixels.data(), 300,
                            300, 0),
              0);
    EXPECT_EQ(WriteBmpFile(dir.path("no/such/folder/x.bmp"), dib.header(), dib.pixels.data()), 0);
    const auto& shown = headlessUi().messages();
    // Stops here when the count is wrong, since the lines below index the messages. Their order is
    // that of the three calls.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, u"サポートされていないラスターデータです");
    EXPECT_EQ(shown[1].text, u"ファイルを保存することができません");
    EXPECT_EQ(shown[2].text, u"ファイルを保存することができません");
    EXPECT_EQ(shown[1].icon, MessageIcon::Error);
}

TEST_F(AppWriters, AFileThatCannotBeCompletedIsRemoved)
{
    Picture p = randomPicture(2000, 2000, 4, 0.3);
    Dib dib(p, true);
    std::string file = dir.path("big.tif");
    // The size limit set below applies to a whole process and could not be raised again without
    // privileges, so it is confined to a child.
    pid_t child = fork();
    if (child == 0) {
        // The default action of this signal would kill the child at the limit. Ignored, it lets
        // the write fail with an error that the writer can handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        int result = WriteTiffFile(file, dib.header(), dib.pixels.data(), 300, 300, 0);
        // Success needs both a reported failure and no file left. _exit ends the child without
        // running the test program's own exit handlers; the parent gets the verdict through the
        // exit status.
        _exit(result == 0 && access(file.c_str(), F_OK) != 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(AppWriters, BmpLayout)
{
    Picture p = randomPicture(100, 10, 5);
    Dib dib(p, true);
    std::string file = dir.path("a.bmp");
    ASSERT_EQ(WriteBmpFile(file, dib.header(), dib.pixels.data()), 1);
    std::vector<uint8_t> bytes = readFile(file);
    // 14 bytes of file header, 48 of DIB header and palette, and 10 rows of 16 bytes make 222. The
    // pixels therefore start at 62, the value checked at byte 10.
    ASSERT_EQ(bytes.size(), 222u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 222);
    EXPECT_EQ(bytes[10], 62);
    EXPECT_TRUE(std::equal(dib.head.begin(), dib.head.end(), bytes.begin() + 14));
    EXPECT_TRUE(std::equal(dib.pixels.begin(), dib.pixels.end(), bytes.begin() + 62));

    std::vector<uint8_t> head = dib.head;
    // The writer takes the pixel byte count from this field, so zero leaves just the 62 bytes in
    // front of the pixels. The same path is used again, which also shows that the longer file is
    // replaced.
    reinterpret_cast<BitmapInfoHeader*>(head.data())->sizeImage = 0;
    ASSERT_EQ(
        WriteBmpFile(file, reinterpret_cast<BitmapInfoHeader*>(head.data()), dib.pixels.data()), 1);
    EXPECT_EQ(readFile(file).size(), 62u);
}

TEST_F(AppWriters, WorkTiffResolutionIsReallySet)
{
    // Both library handles stay null after this call, so the resolution change below has to work
    // without them.
    LoadImagingKitLibraries();
    EXPECT_EQ(imagingKitLibraries.common, nullptr);
    EXPECT_EQ(imagingKitLibraries.file, nullptr);
    Picture p = randomPicture(120, 80, 6);
    Dib dib(p, true);
    eraserScratchTiffPath = dir.path("_E_R_S.tif");
    // Written at 200 by 200, so the values read back later can only have come from
    // SetWorkTiffResolution.
    ASSERT_EQ(WriteTiffFile(eraserScratchTiffPath, dib.header(), dib.pixels.data(), 200, 200, 0),
              1);
    EXPECT_EQ(SetWorkTiffResolution(300, 400.5), 1);
    Picture theirs;
    ASSERT_TRUE(libtiffRead(eraserScratchTiffPath, 1, theirs));
    EXPECT_TRUE(theirs == p);
    EXPECT_NEAR(theirs.xDpi, 300, 1e-4);
    // Here the fraction survives, unlike in WriteTiffFile, which keeps whole dots. The tolerance
    // allows for the value being stored as a fraction and read as a float.
    EXPECT_NEAR(theirs.yDpi, 400.5, 1e-4);
    eraserScratchTiffPath = dir.path("missing.tif");
    EXPECT_EQ(SetWorkTiffResolution(300, 300), 0);
    writeFile(eraserScratchTiffPath, {'n', 'o', 't', ' ', 'a', ' ', 't', 'i', 'f', 'f'});
    EXPECT_EQ(SetWorkTiffResolution(300, 300), 0);
    EXPECT_EQ(readFile(eraserScratchTiffPath).size(), 10u); // left as it was
    // The path is a global that outlives the test and would go on naming a file in this test's
    // folder.
    eraserScratchTiffPath.clear();
}

TEST_F(AppWriters, PageReplacementInMultiPageFilesReadsBackEverywhere)
{
    // Existing multi-page files: Group 3 files written by libtiff (data
    // before each directory) and a document of pages chained by the
    // application's writer. One page is replaced by a page of every TIFF
    // layout our writer makes; every page of the result must read back in
    // libtiff and here.
    std::vector<Picture> pages = {randomPicture(90, 40, 31), randomPicture(61, 33, 32),
                                  randomPicture(120, 25, 33)};
    struct Existing {
        std::string name;
        TiffVariant variant; // compression 0: the application's document
    };
    std::vector<Existing> existing(3);
    existing[0].name = "g3_strips";
    existing[0].variant.compression = 3;
    existing[0].variant.rowsPerStrip = 7;
    existing[1].name = "g3_2d_fill";
    existing[1].variant.compression = 3;
    // In the TIFF options for Group 3, 1 is two-dimensional coding and 4 is fill bits before the
    // end-of-line codes; 5 asks for both.
    existing[1].variant.group3Options = 5;
    existing[2].name = "document";
    existing[2].variant.compression = 0;
    setenv("QOV_STRIPS", "0x10", 1);
    Picture newPage = randomPicture(70, 50, 34);
    for (const Existing& e : existing) {
        std::string file = dir.path(e.name + ".tif");
        if (e.variant.compression) {
            ASSERT_TRUE(libtiffWrite(file, pages, e.variant));
        } else {
            FILE* f = fopen(file.c_str(), "w+b");
            const uint8_t header[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
            fwrite(header, 1, 8, f);
            int32_t link = 4; // where the next directory's position goes
            for (const Picture& p : pages) {
                Dib dib(p, true);
                // A page starts with its directory and its data follows, so the end of the file
                // before the call is the value the previous link needs.
                const int32_t directory = static_cast<int32_t>(ftell(f));
                int32_t at = directory;
                ASSERT_EQ(WriteTiffPage(f, &at, dib.header(), dib.pixels.data(), 300, 300), 1);
                fseek(f, link, SEEK_SET);
                uint8_t bytes[4];
                for (int i = 0; i < 4; ++i)
                    bytes[i] = static_cast<uint8_t>(directory >> (8 * i));
                fwrite(bytes, 1, 4, f);
                // Writing the link left the file position near the start of the file or inside an
                // earlier page. Without this step the next page would overwrite what is there.
                fseek(f, 0, SEEK_END);
                link = at;
            }
            fclose(f);
        }
        saveFuzzSeed(file, e.name + ".tif", "page_replace");
        for (int replace = 1; replace <= 3; ++replace)
            for (int format : {10, 15, 17, 22, 23, 27}) {
                SCOPED_TRACE(e.name + ", page " + std::to_string(replace) + " in format " +
                             std::to_string(format));
                std::string out = dir.path("replaced.tif");
                // The existing file is only the source and the result goes to another path, so all
                // 18 combinations of page and format start from the same three pages.
                ASSERT_EQ(rioWrite(out, newPage, format, nullptr, 0, file.c_str(), replace), 0);
                EXPECT_EQ(tiffinfoErrors(out), "");
                for (int k = 1; k <= 3; ++k) {
                    // Besides the new page, the two untouched ones must come back unchanged and in
                    // their old places.
                    const Picture& want =
                        k == replace ? newPage : pages[static_cast<size_t>(k - 1)];
                    Picture theirs, ours;
                    ASSERT_TRUE(libtiffRead(out, k, theirs)) << k;
                    EXPECT_TRUE(theirs == want) << k;
                    ASSERT_EQ(rioRead(out, ours, k), RIO_EOP) << k;
                    EXPECT_TRUE(ours == want) << k;
                }
            }
    }
    unsetenv("QOV_STRIPS");
}
