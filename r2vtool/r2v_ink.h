// The ink that a conversion's results are measured against: the page's
// picture, or one object's pixels in a picture of the object's own box.
#pragma once

#include "raster/picture/sline.h"
#include "raster/picture/tpicture.h"

#include <cmath>
#include <cstdint>

struct R2vInk {
    const TPicture* picture = nullptr;
    int32_t x0 = 0, y0 = 0; // the page column and row of the picture's first pixel

    explicit operator bool() const { return picture != nullptr; }

    // Whether the pixel whose square holds the page point (x, y) is black.
    bool Black(double x, double y) const
    {
        const double cx = std::floor(x + 0.5) - x0, cy = std::floor(y + 0.5) - y0;
        return picture && cx >= 0 && cy >= 0 && cx < picture->columns && cy < picture->rows &&
               !TPicturePixelIsWhite(picture, uint32_t(cx), uint32_t(cy));
    }
};
