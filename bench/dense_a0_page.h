// A dense A0 drawing at 400 dpi (13244 x 18724 pixels) for the benchmarks
// of the analysis stages: a 2 mm grid of thin lines, thick frame lines
// every 50 mm, letter-like marks in the cells, rings and diagonal strokes.
// Made once per process, inside a toolbox heap that lasts as long as the
// process.
#pragma once

#include "raster/picture/sline.h"
#include "raster/picture/toolbox_memory.h"
#include "raster/picture/tpicture.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dense_a0 {

constexpr uint32_t kColumns = 13244, kRows = 18724; // A0 portrait at 400 dpi

inline double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

inline void paint(TPicture* p, int64_t x0, int64_t x1, int64_t y, int64_t columns = kColumns,
                  int64_t rows = kRows)
{
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, columns - 1);
    if (y < 0 || y >= rows || x1 < x0)
        return;
    if (!FillSpanTPicture(p, uint32_t(y), uint32_t(x0), uint32_t(x1), 1))
        std::abort();
}

// The same drawing on a page of another size (the view's A3 row).
inline TPicture* densePage(uint32_t rows = kRows, uint32_t columns = kColumns)
{
    TPicture* p = AllocTPicture(rows, columns);
    const auto paint = [rows, columns](TPicture* q, int64_t x0, int64_t x1, int64_t y) {
        dense_a0::paint(q, x0, x1, y, columns, rows);
    };
    if (!p)
        std::abort();
    const int64_t grid = 31, frame = 787; // 2 mm and 50 mm at 400 dpi
    for (int64_t y = 0; y < rows; ++y) {
        if (y % grid < 2 || y % frame < 6) {
            paint(p, 0, columns - 1, y);
            continue;
        }
        for (int64_t x = 0; x < columns; x += grid) {
            paint(p, x, x + (x % frame < grid ? 5 : 1), y);
            // A small letter-like mark in two cells of three.
            const int64_t inCell = y % grid, cell = x / grid + y / grid;
            if (cell % 3 != 0 && inCell >= 12 && inCell <= 20)
                paint(p, x + 12, x + (inCell == 20 || inCell == 12 ? 19 : 13), y);
        }
    }
    // Rings and diagonal strokes over the grid.
    for (int64_t cy = 400; cy < rows; cy += 900)
        for (int64_t cx = 400; cx < columns; cx += 900)
            for (int64_t dy = -300; dy <= 300; ++dy) {
                const double outer = std::sqrt(300.0 * 300 - double(dy * dy));
                const double inner =
                    std::abs(dy) < 290 ? std::sqrt(290.0 * 290 - double(dy * dy)) : 0;
                paint(p, cx - int64_t(outer), cx - int64_t(inner), cy + dy);
                paint(p, cx + int64_t(inner), cx + int64_t(outer), cy + dy);
                paint(p, cx + dy - 3, cx + dy + 3, cy + dy + 200);
            }
    return p;
}

struct Page {
    TPicture* picture = nullptr;
    Page(uint32_t rows = kRows, uint32_t columns = kColumns)
    {
        if (ToolboxHeapBegin() != 1)
            std::abort();
        picture = densePage(rows, columns);
    }
};

inline Page& page()
{
    static Page p;
    return p;
}

} // namespace dense_a0
