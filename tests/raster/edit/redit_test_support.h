// Helpers of the raster interpreter tests: a fixture that starts every test
// from a fresh interpreter in a scratch folder, commands by value, and
// TIFF files written and read by libtiff, the independent oracle.
#pragma once

#include "raster/edit/redit.h"
#include "raster/edit/redit_state.h"
#include "tests/raster/picture/bit_model.h"
#include "tests/raster/picture/picture_handle.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// The interpreter keeps its state per process, so SetUp and TearDown both reset it and no test
// sees another's images. The command helpers go through RasterEdit and hand back its status, while
// paint, current and pickWindow reach into reditState() directly.
class ReditTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        unsetenv("QOVTRACE");
        reditResetState();
        // The process id keeps parallel runs apart and the test name keeps tests of one run apart.
        dir = fs::temp_directory_path() /
              ("redit_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        reditResetState();
        fs::remove_all(dir);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    static int setLayer(int32_t n)
    {
        reditCurRastLayer h{n};
        return RasterEdit(REDIT_SET_CUR_RAST_LAYER, &h);
    }
    // Width comes first here but BitModel takes rows first: create(850, 1100) matches
    // BitModel(1100, 850).
    static int create(double width, double height, double rowDpi = 200, double colDpi = 200)
    {
        reditCreate h{width, height, rowDpi, colDpi};
        return RasterEdit(REDIT_CREATE, &h);
    }
    static int load(const std::string& name, int32_t fmt = 0, double angle = 0)
    {
        reditLoad h{};
        // The handle starts zeroed and the copy stops one byte short, so the name stays
        // terminated; a longer name is cut silently.
        std::strncpy(h.fn, name.c_str(), sizeof h.fn - 1);
        h.fmt = fmt;
        h.angle = angle;
        return RasterEdit(REDIT_LOAD, &h);
    }
    static int save(const std::string& name, int32_t fmt = 10)
    {
        reditSave h{};
        std::strncpy(h.fn, name.c_str(), sizeof h.fn - 1);
        h.fmt = fmt;
        return RasterEdit(REDIT_SAVE, &h);
    }
    static reditStatus status()
    {
        reditStatus s{};
        // EXPECT, because ASSERT can only return from a void function; after a failure the caller
        // still gets a struct.
        EXPECT_EQ(RasterEdit(REDIT_STATUS, &s), REDIT_OK);
        return s;
    }
    // ORs the model's black pixels into the current image.
    static void paint(const BitModel& m)
    {
        PictureHandle p(pictureFromModel(m));
        ASSERT_TRUE(rastOrImage(reditState().curImage, p.get(), 0));
        reditNotePicturesChanged(); // past the commands: the display's runs go
    }
    static BitModel current() { return modelFromPicture(reditState().curImage); }

    // Simulates a finished window pick of kind `kind` (0 select, 1 cut) in
    // ADD mode: the window's black pixels leave the image for the selection.
    static void pickWindow(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, int32_t kind)
    {
        RasterEditState& st = reditState();
        BitModel img = modelFromPicture(st.curImage), sel(img.rows, img.columns);
        // Both corners are included and must be ordered and inside the image. As sel starts blank,
        // each swap moves a pixel and leaves white behind: columns 2 to 4 give up three pixels per
        // row.
        for (uint32_t y = y0; y <= y1; ++y)
            for (uint32_t x = x0; x <= x1; ++x)
                std::swap(sel.at(x, y), img.at(x, y));
        // paint only ORs, so without this clearing the picked pixels would stay in the image as
        // well.
        rastClearImage(st.curImage);
        paint(img);
        PictureHandle p(pictureFromModel(sel));
        ASSERT_TRUE(rastOrImage(st.selImage, p.get(), 0));
        reditNotePicturesChanged();
        st.picking = 1;
        st.pickCount = 1;
        st.selMode = st.selModeAtPick = REDIT_SELMODE_ADD;
        st.lastPick = REDIT_WINDOW;
        st.pickKind = kind;
    }
};

inline std::string fileText(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the model as a one-strip bilevel TIFF with libtiff (black = 1).
inline void writeTiff(const std::string& path, const BitModel& m, double xdpi, double ydpi,
                      uint16_t compression = COMPRESSION_NONE)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, m.columns);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, m.rows);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, m.rows);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // With xdpi at 0 or below no resolution tags are written at all, whatever ydpi holds.
    if (xdpi > 0) {
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(xdpi));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(ydpi));
    }
    std::vector<uint8_t> row((m.columns + 7) / 8);
    for (uint32_t y = 0; y < m.rows; ++y) {
        // The bits are ORed in, so black left over from the row above would otherwise show
        // through.
        std::fill(row.begin(), row.end(), 0);
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        for (uint32_t x = 0; x < m.columns; ++x)
            if (m.at(x, y))
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
        ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
    }
    TIFFClose(t);
}

// ok is true only when every row was read; a resolution of 0 means the file has no such tag.
struct TiffRead {
    BitModel model;
    float xdpi = 0, ydpi = 0;
    bool ok = false;
};

// Reads a bilevel TIFF with libtiff into a model (black = 1 whatever the
// photometric interpretation).
inline TiffRead readTiff(const std::string& path)
{
    TiffRead r;
    TIFFSetErrorHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t)
        return r;
    uint32_t w = 0, h = 0;
    // TIFFGetField leaves its target alone when a tag is missing, so these values act as defaults.
    uint16_t photometric = PHOTOMETRIC_MINISWHITE, bps = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &r.xdpi);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &r.ydpi);
    r.model = BitModel(h, w);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(t)));
    // Any other depth skips the loop, leaving a blank model of the file's size and ok false.
    bool ok = bps == 1;
    for (uint32_t y = 0; ok && y < h; ++y) {
        ok = TIFFReadScanline(t, row.data(), y, 0) == 1;
        for (uint32_t x = 0; ok && x < w; ++x) {
            const bool bit = row[x / 8] & (0x80 >> (x % 8));
            r.model.at(x, y) = photometric == PHOTOMETRIC_MINISWHITE ? bit : !bit;
        }
    }
    TIFFClose(t);
    r.ok = ok;
    return r;
}

// A drawing-like pattern: a frame, a diagonal and a filled block.
inline BitModel patternModel(uint32_t rows, uint32_t columns)
{
    BitModel m(rows, columns);
    for (uint32_t x = 0; x < columns; ++x) {
        m.at(x, 0) = 1;
        m.at(x, rows - 1) = 1;
    }
    for (uint32_t y = 0; y < rows; ++y) {
        m.at(0, y) = 1;
        m.at(columns - 1, y) = 1;
        // Runs from corner to corner with one pixel per row: with 5 rows and 9 columns, y = 2
        // gives x = 2 * 8 / 4 = 4.
        m.at(y * (columns - 1) / (rows - 1), y) = 1;
    }
    // The block lies off centre, so a mirrored or turned image differs: 100 rows by 80 columns
    // fill rows 25 to 49, columns 40 to 59.
    for (uint32_t y = rows / 4; y < rows / 2; ++y)
        for (uint32_t x = columns / 2; x < columns * 3 / 4; ++x)
            m.at(x, y) = 1;
    return m;
}
