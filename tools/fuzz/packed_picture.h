// What the conversion's fuzz targets share: a private folder for the
// vectorizer's error log, and a picture from rows packed 8 pixels a byte
// from the high bit, 1 black, running on from row to row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"

// A folder of its own under the temporary folder, named from `prefix`
// (which ends in XXXXXX), made once.
inline std::filesystem::path fuzzLogFolder(const char* prefix)
{
    std::string templ = (std::filesystem::temp_directory_path() / prefix).string();
    if (!::mkdtemp(templ.data()))
        std::abort();
    return std::filesystem::path(templ);
}

// The bits as a picture of `columns` and at most `maxRows` rows; null when
// the input holds no whole row.
inline TPicture* packedPicture(const uint8_t* bits, size_t size, int32_t columns, int32_t maxRows,
                               double dpi)
{
    const int32_t rows = static_cast<int32_t>(
        std::min<size_t>(size * 8 / static_cast<size_t>(columns), size_t(maxRows)));
    if (rows == 0)
        return nullptr;
    TPicture* p = rastAllocImage(rows, columns);
    if (!p)
        std::abort();
    (void)rastSetImageDPI(p, dpi, dpi);
    const auto black = [&](int32_t x, int32_t y) {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(columns) + size_t(x);
        return (bits[i / 8] >> (7 - i % 8)) & 1;
    };
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns;) {
            if (!black(x, y)) {
                ++x;
                continue;
            }
            int32_t end = x;
            while (end + 1 < columns && black(end + 1, y))
                ++end;
            if (FillSpanTPicture(p, uint32_t(y), uint32_t(x), uint32_t(end), 1) != 1)
                std::abort();
            x = end + 1;
        }
    return p;
}
