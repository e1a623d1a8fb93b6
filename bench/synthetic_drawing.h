// The synthetic A0 drawing at 400 dpi (13,200 x 18,700 pixels) that the
// raster benchmarks share, made in a Leptonica Pix and copied into a tiled
// picture.
//
//   makeDrawing       "drawing" (sparse = false): a frame, a title block, a
//                     few thousand thin lines, text-like blobs and some solid
//                     fills; "sparse": a frame, a few lines and a little text
//   pictureFromPix    the same pixels as a packed tiled picture
//   syntheticDrawing  one drawing of each density, made once per process
#pragma once

#include "raster/picture/picture_boolean.h"
#include "raster/picture/sline.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/tpicture.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

inline constexpr int kWidth = 13200;
inline constexpr int kHeight = 18700;

// Sets pixels x0..x1 of row y in a 1-bit Pix.
inline void span(PIX* pix, int y, int x0, int x1)
{
    if (y < 0 || y >= kHeight)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, kWidth - 1);
    l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
    for (int x = x0; x <= x1; ++x)
        line[x >> 5] |= 0x80000000u >> (x & 31);
}

inline void box(PIX* pix, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        span(pix, y, x0, x1);
}

inline PIX* makeDrawing(unsigned seed, bool sparse)
{
    PIX* pix = pixCreate(kWidth, kHeight, 1);
    std::mt19937 rng(seed);
    auto rnd = [&](int n) { return int(rng() % unsigned(n)); };
    // Frame and title block.
    const int m = 200;
    box(pix, m, m, kWidth - m, m + 5);
    box(pix, m, kHeight - m - 5, kWidth - m, kHeight - m);
    box(pix, m, m, m + 5, kHeight - m);
    box(pix, kWidth - m - 5, m, kWidth - m, kHeight - m);
    for (int i = 0; i < 6; ++i)
        box(pix, kWidth - 4200, kHeight - 1700 + i * 250, kWidth - m, kHeight - 1698 + i * 250);
    const int lines = sparse ? 60 : 2500;
    for (int i = 0; i < lines; ++i) {
        const int t = 2 + rnd(4);
        const int x = m + rnd(kWidth - 2 * m), y = m + rnd(kHeight - 2 * m), len = 100 + rnd(4000);
        switch (rnd(3)) {
        case 0: box(pix, x, y, x + len, y + t); break;
        case 1: box(pix, x, y, x + t, y + len); break;
        default: // a diagonal
            for (int k = 0; k < len; ++k)
                span(pix, y + k, x + k / 2, x + k / 2 + t);
        }
    }
    // Text: rows of character-sized blobs made of strokes.
    const int words = sparse ? 40 : 1500;
    for (int w = 0; w < words; ++w) {
        int x = m + rnd(kWidth - 3000), y = m + rnd(kHeight - 400);
        const int letters = 3 + rnd(10);
        for (int c = 0; c < letters; ++c, x += 34) {
            for (int s = 0; s < 3; ++s) {
                if (rnd(2))
                    box(pix, x + rnd(20), y, x + rnd(20) + 3, y + 40);
                else
                    box(pix, x, y + rnd(40), x + 24, y + rnd(40) + 3);
            }
        }
    }
    if (!sparse)
        for (int i = 0; i < 8; ++i) { // solid fills
            const int x = m + rnd(kWidth - 2000), y = m + rnd(kHeight - 2000);
            box(pix, x, y, x + 300 + rnd(1200), y + 300 + rnd(1200));
        }
    return pix;
}

inline TPicture* pictureFromPix(PIX* pix)
{
    TPicture* p = AllocTPicture(kHeight, kWidth);
    const int wpl = pixGetWpl(pix);
    std::vector<uint32_t> row(static_cast<size_t>(wpl));
    for (int y = 0; y < kHeight; ++y) {
        const l_uint32* line = pixGetData(pix) + size_t(y) * wpl;
        for (int k = 0; k < wpl; ++k)
            row[size_t(k)] = SwapBytes32(line[k]);
        if (!PutRowWordsTPicture(p, uint32_t(y), 0, row.data(), uint32_t(wpl)))
            std::abort();
    }
    PackBlackTPicture(p);
    PackWhiteTPicture(p);
    return p;
}

struct SyntheticDrawing {
    PIX* pix;
    TPicture* picture;
};

inline const SyntheticDrawing& syntheticDrawing(bool sparse)
{
    static SyntheticDrawing drawings[2] = {};
    SyntheticDrawing& d = drawings[sparse];
    if (!d.pix) {
        d.pix = makeDrawing(sparse ? 11 : 1, sparse);
        d.picture = pictureFromPix(d.pix);
    }
    return d;
}
