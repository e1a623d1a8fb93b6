// The ink that a conversion's results are measured against: the page's
// picture, or one object's pixels in a picture of the object's own box.
#pragma once

#include "raster/picture/tile_ops.h"
#include "raster/picture/tpicture.h"

#include <cmath>
#include <cstdint>

struct R2vInk {
    using Row = unsigned __int128; // 128 pixels of a row, the first at the top bit
    const TPicture* picture = nullptr;
    int32_t x0 = 0, y0 = 0; // the page column and row of the picture's first pixel

    explicit operator bool() const { return picture != nullptr; }

    // Whether the pixel whose square holds the page point (x, y) is black.
    // Read here from the tile directory: the passes that measure strokes
    // ask this millions of times a page.
    bool Black(double x, double y) const
    {
        // The pixel is column floor(x + 0.5) - x0, the floor taken in
        // integers: points beyond any page (and NaN) are turned away first,
        // then the bounds are tested on the column and row.
        const double fx = x + 0.5, fy = y + 0.5;
        if (!picture || !(std::fabs(fx) < kFar && std::fabs(fy) < kFar))
            return false;
        const auto ix = int64_t(fx), iy = int64_t(fy);
        const uint64_t cx = uint64_t(ix - (fx < double(ix)) - x0);
        const uint64_t cy = uint64_t(iy - (fy < double(iy)) - y0);
        return cx < picture->columns && cy < picture->rows && inPicture(uint32_t(cx), uint32_t(cy));
    }

    // Black for points that mostly fall in the pixel asked before, as a
    // walk along a ray a fraction of a pixel a step does: the last pixel's
    // square and answer are kept, and a point inside that square is
    // answered without the picture.
    class Probe {
    public:
        explicit Probe(const R2vInk& ink) : ink_(ink) {}
        bool Black(double x, double y)
        {
            // The same x + 0.5 as R2vInk::Black, whose floor names the pixel.
            const double fx = x + 0.5, fy = y + 0.5;
            if (fx >= left_ && fx < right_ && fy >= top_ && fy < bottom_)
                return black_;
            // Off any page (or NaN): white, and nothing kept.
            if (!(std::fabs(fx) < kFar && std::fabs(fy) < kFar)) {
                left_ = right_ = top_ = bottom_ = NAN;
                return false;
            }
            const auto ix = int64_t(fx), iy = int64_t(fy);
            const int64_t column = ix - (fx < double(ix)), row = iy - (fy < double(iy));
            left_ = double(column);
            right_ = left_ + 1;
            top_ = double(row);
            bottom_ = top_ + 1;
            black_ = ink_.BlackPixel(column, row);
            return black_;
        }

    private:
        const R2vInk& ink_;
        double left_ = NAN, right_ = NAN, top_ = NAN, bottom_ = NAN; // none yet
        bool black_ = false;
    };

    // Whether the page pixel (column, row) is black: Black at its centre.
    bool BlackPixel(int64_t column, int64_t row) const
    {
        // A column or row before the picture's wraps round to beyond it.
        const auto cx = uint64_t(column - x0), cy = uint64_t(row - y0);
        return picture && cx < picture->columns && cy < picture->rows &&
               inPicture(uint32_t(cx), uint32_t(cy));
    }

    // The pixels (column + k, row) for k < 128 as BlackPixel reads them,
    // pixel k at bit 127 - k: a row of a neighbourhood read a tile word at
    // a time.
    Row Row128(int64_t column, int64_t row) const
    {
        const auto cy = uint64_t(row - y0);
        if (!picture || cy >= picture->rows)
            return 0;
        // Five tile words hold the 128 pixels from `shift` on.
        const int64_t first = column - x0;
        const int64_t tile = first >= 0 ? first / 32 : -((31 - first) / 32);
        const auto shift = int(first - tile * 32);
        uint32_t words[5];
        for (int k = 0; k < 5; ++k)
            words[k] = tileWord(tile + k, uint32_t(cy));
        Row out = 0;
        for (int k = 0; k < 4; ++k)
            out = (out << 32) | words[k];
        if (shift > 0)
            out = (out << shift) | (words[4] >> (32 - shift));
        return out;
    }

private:
    // The pixels of tile column `tile` in page row y, pixel 0 at bit 31,
    // none beyond the picture's last column.
    uint32_t tileWord(int64_t tile, uint32_t y) const
    {
        if (tile < 0 || uint64_t(tile) >= picture->tileColumns)
            return 0;
        const uint64_t e = picture->rowTable[y >> 5][tile];
        uint32_t word = TileEntryWhite(e)   ? 0u
                        : TileEntryBlack(e) ? 0xFFFFFFFFu
                                            : SwapBytes32(TileEntryPointer(e)[y & 31]);
        const int64_t inside = int64_t(picture->columns) - tile * 32;
        if (inside < 32)
            word &= 0xFFFFFFFFu << (32 - inside);
        return word;
    }
    static constexpr double kFar = 1e15; // beyond any page, and whole in an int64_t
    bool inPicture(uint32_t x, uint32_t y) const
    {
        const uint64_t e = picture->rowTable[y >> 5][x >> 5];
        if (TileEntryWhite(e))
            return false;
        if (TileEntryBlack(e))
            return true;
        return (TileEntryPointer(e)[y & 31] & RunMask(x & 31, 1)) != 0;
    }
};
