// Synthetic pages for the raster benchmarks, made as Leptonica pixes (1 bpp,
// 32-bit words, first pixel in the most significant bit, pad bits clear) and
// copied into tiled pictures.
//
//   makeDrawing     a technical drawing at 400 dpi. Dense: a frame, a title
//                   block, a few thousand thin lines, text-like blobs and
//                   some solid fills; sparse: a frame, a few lines and a
//                   little text. Counts scale with the area, so that an A4
//                   page is an A0 page's sixteenth of the same kind.
//   makeNoisyScan   the dense drawing as a poor scan gives it: run edges
//                   jagged by a pixel, salt specks on the white and pepper
//                   holes in the black. Nearly every tile is mixed.
//   pictureFromPix, pixFromPicture   the same pixels in the other form;
//                   a picture is painted row by row, then its tiles are laid
//                   out in directory order (LayOutTPictureTiles), as the
//                   file reader lays out the pages it reads
//   rowRuns         a packed row's black runs as an sline, 64 pixels a step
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

// A0 at 400 dpi, trimmed to round numbers; A2 and A4 are its halves.
inline constexpr int kA0Width = 13200;
inline constexpr int kA0Height = 18700;

// Sets pixels x0..x1 of row y, clipped to the pix.
inline void span(PIX* pix, int y, int x0, int x1)
{
    const int w = int(pixGetWidth(pix)), h = int(pixGetHeight(pix));
    if (y < 0 || y >= h)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, w - 1);
    l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
    for (int x = x0; x <= x1; ++x)
        line[x >> 5] |= 0x80000000u >> (x & 31);
}

inline void box(PIX* pix, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        span(pix, y, x0, x1);
}

inline PIX* makeDrawing(unsigned seed, bool sparse, int w = kA0Width, int h = kA0Height)
{
    PIX* pix = pixCreate(w, h, 1);
    std::mt19937 rng(seed);
    auto rnd = [&](int n) { return int(rng() % unsigned(std::max(n, 1))); };
    const double area = double(w) * h / (double(kA0Width) * kA0Height);
    auto scaled = [&](int n) { return std::max(1, int(n * area + 0.5)); };
    // Frame and title block.
    const int m = 200;
    box(pix, m, m, w - m, m + 5);
    box(pix, m, h - m - 5, w - m, h - m);
    box(pix, m, m, m + 5, h - m);
    box(pix, w - m - 5, m, w - m, h - m);
    const int titleWidth = 4200 * w / kA0Width;
    for (int i = 0; i < 6; ++i)
        box(pix, w - titleWidth, h - 1700 + i * 250, w - m, h - 1698 + i * 250);
    const int lines = scaled(sparse ? 60 : 2500);
    for (int i = 0; i < lines; ++i) {
        const int t = 2 + rnd(4);
        const int x = m + rnd(w - 2 * m), y = m + rnd(h - 2 * m), len = 100 + rnd(4000);
        switch (rnd(3)) {
        case 0: box(pix, x, y, x + len, y + t); break;
        case 1: box(pix, x, y, x + t, y + len); break;
        default: // a diagonal
            for (int k = 0; k < len; ++k)
                span(pix, y + k, x + k / 2, x + k / 2 + t);
        }
    }
    // Text: rows of character-sized blobs made of strokes.
    const int words = scaled(sparse ? 40 : 1500);
    for (int i = 0; i < words; ++i) {
        int x = m + rnd(w - 3000 * w / kA0Width), y = m + rnd(h - 400);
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
        for (int i = 0, n = scaled(8); i < n; ++i) { // solid fills
            const int x = m + rnd(w - 2000), y = m + rnd(h - 2000);
            box(pix, x, y, x + 300 + rnd(1200), y + 300 + rnd(1200));
        }
    return pix;
}

// Black runs of a packed row (pad bits clear) as an sline: pairs of start
// and end (exclusive), then -1, -1. Two pix words make one 64-bit step;
// a step without an edge costs one compare. Returns the end marker.
inline int32_t* rowRuns(const l_uint32* line, int wpl, int width, int32_t* out)
{
    bool open = false; // a black run goes on into the next step
    int k = 0;
    auto edges = [&](uint64_t v, int bits, int32_t x) {
        const uint64_t all = bits == 64 ? ~uint64_t(0) : ((uint64_t(1) << bits) - 1) << (64 - bits);
        if (v == (open ? all : 0))
            return;
        uint64_t e = (v ^ ((v >> 1) | (open ? uint64_t(1) << 63 : 0))) & all;
        while (e) {
            const int b = __builtin_clzll(e);
            *out++ = x + b;
            e &= ~(uint64_t(1) << 63 >> b);
        }
        open = (v >> (64 - bits)) & 1;
    };
    for (; k + 1 < wpl; k += 2)
        edges(uint64_t(line[k]) << 32 | line[k + 1], 64, 32 * k);
    if (k < wpl)
        edges(uint64_t(line[k]) << 32, 32, 32 * k);
    if (open)
        *out++ = width;
    out[0] = out[1] = -1;
    return out;
}

inline TPicture* pictureFromPix(PIX* pix)
{
    const int w = int(pixGetWidth(pix)), h = int(pixGetHeight(pix)), wpl = pixGetWpl(pix);
    TPicture* p = AllocTPicture(uint32_t(h), uint32_t(w));
    if (!p)
        std::abort();
    std::vector<uint32_t> row(static_cast<size_t>(wpl));
    for (int y = 0; y < h; ++y) {
        const l_uint32* line = pixGetData(pix) + size_t(y) * wpl;
        for (int k = 0; k < wpl; ++k)
            row[size_t(k)] = SwapBytes32(line[k]);
        if (!PutRowWordsTPicture(p, uint32_t(y), 0, row.data(), uint32_t(wpl)))
            std::abort();
    }
    PackBlackTPicture(p);
    PackWhiteTPicture(p);
    if (!LayOutTPictureTiles(p))
        std::abort();
    return p;
}

// Read straight from the tile directory, so that it shares no code with the
// row readers it is used to check.
inline PIX* pixFromPicture(const TPicture* p)
{
    PIX* pix = pixCreate(int(p->columns), int(p->rows), 1);
    const int wpl = pixGetWpl(pix);
    for (uint32_t r = 0; r < p->tileRows; ++r)
        for (uint32_t c = 0; c < p->tileColumns; ++c) {
            const uint64_t e = p->rowTable[r][c];
            if (TileEntryWhite(e))
                continue;
            for (uint32_t k = 0; k < 32 && 32 * r + k < p->rows; ++k) {
                const uint32_t word = TileEntryBlack(e) ? 0xFFFFFFFFu : TileEntryPointer(e)[k];
                pixGetData(pix)[size_t(32 * r + k) * wpl + c] = SwapBytes32(word);
            }
        }
    pixSetPadBits(pix, 0);
    return pix;
}

inline PIX* makeNoisyScan(unsigned seed, int w = kA0Width, int h = kA0Height)
{
    PIX* pix = makeDrawing(seed, false, w, h);
    std::mt19937_64 rng(seed * 7919u + 13);
    const int wpl = pixGetWpl(pix);
    l_uint32* data = pixGetData(pix);
    auto set = [&](int x, int y, bool black) {
        if (x < 0 || x >= w || y < 0 || y >= h)
            return;
        l_uint32& word = data[size_t(y) * wpl + (x >> 5)];
        const l_uint32 bit = 0x80000000u >> (x & 31);
        word = black ? word | bit : word & ~bit;
    };
    auto black = [&](int x, int y) { return (data[size_t(y) * wpl + (x >> 5)] << (x & 31)) >> 31; };
    // Jagged edges: each end of each run moves out or in by a pixel, or
    // stays, at random.
    std::vector<int32_t> runs(size_t(w) + 5);
    for (int y = 0; y < h; ++y) {
        rowRuns(data + size_t(y) * wpl, wpl, w, runs.data());
        for (const int32_t* r = runs.data(); r[0] != -1; r += 2) {
            const int s = r[0], e = r[1];
            const unsigned pick = unsigned(rng() % 9);
            if (pick % 3 == 1)
                set(s - 1, y, true);
            else if (pick % 3 == 2 && e - s > 2)
                set(s, y, false);
            if (pick / 3 == 1)
                set(e, y, true);
            else if (pick / 3 == 2 && e - s > 2)
                set(e - 1, y, false);
        }
    }
    // Salt: one pixel in a thousand starts a speck of one to four pixels;
    // pepper: one black pixel in fifty turns white.
    const int64_t pixels = int64_t(w) * h;
    std::geometric_distribution<int64_t> salt(0.001), pepper(0.02);
    for (int64_t i = salt(rng); i < pixels; i += 1 + salt(rng)) {
        const int x = int(i % w), y = int(i / w);
        const unsigned size = unsigned(rng() % 4);
        set(x, y, true);
        if (size >= 1)
            set(x + 1, y, true);
        if (size >= 2)
            set(x, y + 1, true);
        if (size >= 3)
            set(x + 1, y + 1, true);
    }
    for (int64_t i = pepper(rng); i < pixels; i += 1 + pepper(rng)) {
        const int x = int(i % w), y = int(i / w);
        if (black(x, y))
            set(x, y, false);
    }
    return pix;
}
