// A scanned technical drawing drawn at a known skew: a frame inside the
// sheet's edges, a title block of cells with rows of letters, a part
// outline with centre lines and a circle, dimension figures and a few rows
// of notes; every shape turned about the page centre by the skew, then the
// strokes' edges made ragged as a scanner leaves them (each pixel on an
// edge flipped with probability 1/4). Sizes are in millimetres.
#pragma once

#include "cleantool/skewed_page.h"
#include "raster/picture/sline.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

struct DrawingPage {
    double widthMm = 297, heightMm = 210;
    double dpi = 300;
    double skew = 0; // radians, rows descending to the right positive
    bool ragged = true;
    uint32_t seed = 1;
};

namespace drawing_page_detail {

struct Sheet {
    TPicture* p;
    SkewedPage turn; // the turn about the page centre, in pixels
    double ppm;      // pixels per millimetre
};

inline bool stroke(const Sheet& s, double x0, double y0, double x1, double y1, double penMm)
{
    const gPoint a = skewed_page_detail::turn(s.turn, x0 * s.ppm, y0 * s.ppm);
    const gPoint b = skewed_page_detail::turn(s.turn, x1 * s.ppm, y1 * s.ppm);
    const gLine line{a.x, a.y, b.x, b.y};
    const rastGC pen{1, std::max(1, int32_t(std::lround(penMm * s.ppm)))};
    return rastLine(s.p, &line, &pen) != 0;
}

inline bool circle(const Sheet& s, double cx, double cy, double r, double penMm)
{
    std::vector<gPoint> v;
    for (int i = 0; i <= 180; ++i) {
        const double a = 2 * M_PI * i / 180;
        v.push_back(skewed_page_detail::turn(s.turn, (cx + r * std::cos(a)) * s.ppm,
                                             (cy + r * std::sin(a)) * s.ppm));
    }
    const gPgon line{{}, int32_t(v.size()), 0, v.data()};
    const rastGC pen{1, std::max(1, int32_t(std::lround(penMm * s.ppm)))};
    return rastDrawPline(s.p, &line, &pen) != 0;
}

// A row of words of letter blocks from (x, y), letters `h` high, up to
// `length` millimetres long.
inline bool letters(const Sheet& s, std::mt19937& rng, double x, double y, double h, double length)
{
    const double end = x + length;
    while (x < end - h) {
        const int count = 2 + int(rng() % 5);
        for (int k = 0; k < count && x < end - h; ++k) {
            const double w = h * (0.5 + 0.04 * double(rng() % 8));
            if (!skewed_page_detail::block(s.p, s.turn, x * s.ppm, y * s.ppm, (x + w) * s.ppm,
                                           (y + h) * s.ppm))
                return false;
            x += w + 0.25 * h;
        }
        x += 0.8 * h;
    }
    return true;
}

// Flips each pixel whose 4-neighbours differ from it with probability 1/4.
inline bool roughen(TPicture* p, uint32_t seed)
{
    const int64_t w = p->columns, h = p->rows;
    std::vector<uint8_t> bits(size_t(w * h), 0);
    std::vector<int32_t> sline(size_t(w) + 5);
    for (int64_t y = 0; y < h; ++y) {
        ReadSlineTPicture(p, uint32_t(y), sline.data(), 0, uint32_t(w - 1), nullptr);
        for (const int32_t* r = sline.data(); r[0] >= 0; r += 2)
            for (int32_t x = r[0]; x < r[1]; ++x)
                bits[size_t(y * w + x)] = 1;
    }
    std::mt19937 rng(seed);
    for (int64_t y = 1; y + 1 < h; ++y)
        for (int64_t x = 1; x + 1 < w; ++x) {
            const uint8_t b = bits[size_t(y * w + x)];
            const size_t at = size_t(y * w + x);
            const bool edge = bits[at - 1] != b || bits[at + 1] != b || bits[at - size_t(w)] != b ||
                              bits[at + size_t(w)] != b;
            if (edge && rng() % 4 == 0 &&
                !FillSpanTPicture(p, uint32_t(y), uint32_t(x), uint32_t(x), b ? 0 : 1))
                return false;
        }
    return true;
}

} // namespace drawing_page_detail

// The page; null when it cannot be made.
inline TPicture* makeDrawingPage(const DrawingPage& d)
{
    using namespace drawing_page_detail;
    const double ppm = d.dpi / 25.4;
    const auto rows = uint32_t(std::lround(d.heightMm * ppm));
    const auto columns = uint32_t(std::lround(d.widthMm * ppm));
    TPicture* p = AllocTPicture(rows, columns);
    if (!p)
        return nullptr;
    (void)rastSetImageDPI(p, d.dpi, d.dpi);
    SkewedPage turn{rows, columns, d.dpi, d.skew, 1};
    const Sheet s{p, turn, ppm};
    std::mt19937 rng(d.seed);
    const double W = d.widthMm, H = d.heightMm;
    bool ok = true;
    // Frame 10 mm inside the sheet's edges.
    ok = ok && stroke(s, 10, 10, W - 10, 10, 0.7) && stroke(s, W - 10, 10, W - 10, H - 10, 0.7) &&
         stroke(s, W - 10, H - 10, 10, H - 10, 0.7) && stroke(s, 10, H - 10, 10, 10, 0.7);
    // Title block in the lower right corner: three rows of cells.
    const double tx = W - 10 - 120, ty = H - 10 - 32;
    ok = ok && stroke(s, tx, ty, W - 10, ty, 0.5) && stroke(s, tx, ty, tx, H - 10, 0.5);
    for (int r = 1; r < 4; ++r)
        ok = ok && stroke(s, tx, ty + 8 * r, W - 10, ty + 8 * r, 0.25);
    ok = ok && stroke(s, tx + 40, ty, tx + 40, H - 10, 0.25) &&
         stroke(s, tx + 85, ty + 8, tx + 85, H - 10, 0.25);
    for (int r = 0; r < 4; ++r) {
        const double h = r == 0 ? 5 : 2.5;
        ok = ok && letters(s, rng, tx + 3, ty + 8 * r + (8 - h) / 2, h, r == 0 ? 110 : 34);
        if (r > 0)
            ok = ok && letters(s, rng, tx + 43, ty + 8 * r + 2.75, 2.5, 38);
    }
    // A part: outline, a bore and centre lines, with dimension figures.
    const double px = 40 + double(rng() % 20), py = 40 + double(rng() % 15);
    const double pw = W * 0.4, ph = H * 0.35;
    ok = ok && stroke(s, px, py, px + pw, py, 0.5) &&
         stroke(s, px + pw, py, px + pw, py + ph, 0.5) &&
         stroke(s, px + pw, py + ph, px, py + ph, 0.5) && stroke(s, px, py + ph, px, py, 0.5);
    ok = ok && circle(s, px + pw / 2, py + ph / 2, ph / 4, 0.5) &&
         stroke(s, px - 5, py + ph / 2, px + pw + 5, py + ph / 2, 0.18) &&
         stroke(s, px + pw / 2, py - 5, px + pw / 2, py + ph + 5, 0.18);
    ok = ok && stroke(s, px, py + ph + 8, px + pw, py + ph + 8, 0.18) &&
         letters(s, rng, px + pw / 2 - 6, py + ph + 3.5, 3.5, 12) &&
         letters(s, rng, px + pw + 4, py + ph / 2 - 8, 3.5, 10);
    // Notes above the title block.
    for (int r = 0; r < 3; ++r)
        ok = ok && letters(s, rng, tx, ty - 30 + 6 * r, 3, 80 + double(rng() % 30));
    if (ok && d.ragged)
        ok = roughen(p, d.seed * 7 + 3);
    if (!ok) {
        FreeTPicture(p);
        return nullptr;
    }
    return p;
}
