// A Qt surface for ghost tests: neighbouring pixels differ in every
// channel, so a drawing that does not undo itself shows in any of them.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <cstddef>
#include <vector>

#include "platform/qt_raster_dc.h"

namespace mottled {

inline constexpr int kWidth = 400, kHeight = 300; // the bench's client area

inline QImage Surface()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y,
                           qRgb((x * 37 + y * 11) & 255, (y * 53 + x * 7) & 255, (x * y) & 255));
    return image;
}

inline std::vector<Color> Pixels(const QtRasterDC& dc)
{
    std::vector<Color> out(size_t(kWidth) * kHeight);
    EXPECT_TRUE(dc.readPixels({0, 0, kWidth, kHeight}, out));
    return out;
}

inline size_t Differing(const std::vector<Color>& a, const std::vector<Color>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

} // namespace mottled
