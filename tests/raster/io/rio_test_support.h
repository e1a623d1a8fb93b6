// Test helpers for the raster file library: bilevel pictures as plain bit
// arrays (the naive model), conversions to and from slines, reading and
// writing through rio, and libtiff as the independent reader and writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "raster/io/rio.h"

namespace riotest {

// One byte per pixel, 1 = black, row-major.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    double xDpi = 300, yDpi = 300;

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Picture& o) const
    {
        return width == o.width && height == o.height && pixels == o.pixels;
    }
};

// A drawing-like random picture: rectangles, long lines, speckle; run
// lengths from 1 pixel to the full width.
Picture randomPicture(int width, int height, uint32_t seed, double speckle = 0.02);

// The runs of one row as an sline (ints, ended by -1, -1).
std::vector<int32_t> rowSline(const Picture& p, int y);
// Paints an sline into a row; false when it is malformed (not ascending,
// empty runs, outside the row).
bool paintSline(Picture& p, int y, const int32_t* sline);

// One raster command's toolbox heap, as the raster edit layer provides it.
struct ToolboxScope {
    ToolboxScope();
    ~ToolboxScope();
};

// A file in a fresh temporary folder, removed with the fixture.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// Reads page `page` (1 = first, 0: no callback) with rio, format 0. Returns
// the final status: -1 after a complete read; `out` holds what was read.
int rioRead(const std::string& file, Picture& out, int page = 0, int format = 0);
// Writes with rio in `format`; result 0 or the first failure.
int rioWrite(const std::string& file, const Picture& p, int format,
             const uint8_t* extension = nullptr, uint64_t extensionSize = 0,
             const char* replacePath = nullptr, int replacePage = 0);

struct TiffVariant {
    uint16_t compression = 1; // 1, 2, 3, 4, 32773
    uint32_t group3Options = 0;
    bool tiled = false;
    int tileWidth = 32, tileLength = 32;
    bool bigEndian = false;
    int fillOrder = 1;
    int photometric = 0;
    int rowsPerStrip = 0;        // 0: libtiff's default
    bool whitePoint = false;     // WhitePoint (318), as writers leave it
    bool chromaticities = false; // PrimaryChromaticities (319)
    std::string name() const;
};

// libtiff writes and reads (pixels, black = 1, honouring PhotometricInterpretation).
bool libtiffWrite(const std::string& file, const std::vector<Picture>& pages, const TiffVariant& v);
bool libtiffRead(const std::string& file, int page, Picture& out);
// Runs tiffinfo -D on the file; its standard error output, "" when clean.
std::string tiffinfoErrors(const std::string& file);

// Copies a fixture into $TM_FUZZ_SEEDS/<target>/ when that is set.
void saveFuzzSeed(const std::string& file, const std::string& name,
                  const std::string& target = "raster_read");

// Coded data written bit by bit from texts such as "001 0111" (the last
// byte padded with zero bits).
std::vector<uint8_t> bits(const std::string& text);

std::vector<uint8_t> readFile(const std::string& file);
void writeFile(const std::string& file, const std::vector<uint8_t>& bytes);

} // namespace riotest
