// Scanned pages drawn at a known skew with the raster drawing primitives:
// rows of letter-sized blocks (words of three to six letters) and long
// ruled lines, laid out straight and then turned by the skew about the
// page centre. A positive skew makes rows descend to the right (y down).
// Text may run across the page or down it (columns of letters).
//
// Also a plain reader of a picture into a Leptonica PIX for the outside
// skew oracle, when the test tree has Leptonica.
#pragma once

#include "raster/draw/rast_draw.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/sline.h"
#include "raster/picture/tpicture.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

struct SkewedPage {
    uint32_t rows, columns;
    double dpi;
    double skew;       // radians
    int32_t letter;    // letter height in pixels
    bool text = true;  // rows of letters
    bool down = false; // text columns read down the page
    int32_t lines = 0; // long ruled lines (alternately across and down)
    uint32_t seed = 1;
};

namespace skewed_page_detail {

inline gPoint turn(const SkewedPage& s, double x, double y)
{
    const double cx = s.columns / 2.0, cy = s.rows / 2.0;
    const double c = std::cos(s.skew), sn = std::sin(s.skew);
    return {cx + (x - cx) * c - (y - cy) * sn, cy + (x - cx) * sn + (y - cy) * c};
}

// A block given in the straight layout (u along the text, v across it).
inline bool block(TPicture* p, const SkewedPage& s, double u0, double v0, double u1, double v1)
{
    const rastGC gc{1, 1};
    gPoint corners[4];
    const double us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    gPgon poly{};
    for (int i = 0; i < 4; ++i) {
        corners[i] = s.down ? turn(s, vs[i], us[i]) : turn(s, us[i], vs[i]);
        if (i == 0)
            poly.extents = {corners[i].x, corners[i].y, corners[i].x, corners[i].y};
        poly.extents.xmin = std::min(poly.extents.xmin, corners[i].x);
        poly.extents.ymin = std::min(poly.extents.ymin, corners[i].y);
        poly.extents.xmax = std::max(poly.extents.xmax, corners[i].x);
        poly.extents.ymax = std::max(poly.extents.ymax, corners[i].y);
    }
    poly.vertexCount = 4;
    poly.flags = 1;
    poly.vertices = corners;
    return rastDrawFilledPolygonDbl(p, &poly, &gc) != 0;
}

} // namespace skewed_page_detail

// Draws the page's content into `p` (of the page's size); false when a
// drawing call fails.
inline bool drawSkewedPage(TPicture* p, const SkewedPage& s)
{
    using skewed_page_detail::block;
    std::mt19937 rng(s.seed);
    const double h = s.letter;
    const double margin = s.dpi * 0.8;
    // The straight layout's extent along the text and across it.
    const double along = s.down ? s.rows : s.columns, across = s.down ? s.columns : s.rows;
    if (s.text)
        for (double v = margin; v + h < across - margin; v += 2.2 * h) {
            double u = margin;
            while (u < along - margin - 2 * h) {
                const int letters = 3 + int(rng() % 4);
                for (int k = 0; k < letters && u < along - margin - h; ++k) {
                    const double w = h * (0.55 + 0.05 * double(rng() % 10));
                    if (!block(p, s, u, v, u + w, v + h))
                        return false;
                    u += w + 0.3 * h;
                }
                u += 0.9 * h;
            }
        }
    const rastGC pen{1, 3};
    for (int32_t i = 0; i < s.lines; ++i) {
        // Across lines between the text rows' margins, down lines beside them.
        const double t = (i / 2 + 1) / double(s.lines / 2 + 2);
        gPoint a, b;
        if (i % 2 == 0) {
            a = skewed_page_detail::turn(s, s.columns * 0.15, s.rows * t);
            b = skewed_page_detail::turn(s, s.columns * 0.85, s.rows * t);
        } else {
            a = skewed_page_detail::turn(s, s.columns * t, s.rows * 0.15);
            b = skewed_page_detail::turn(s, s.columns * t, s.rows * 0.85);
        }
        const gLine line{a.x, a.y, b.x, b.y};
        if (!rastLine(p, &line, &pen))
            return false;
    }
    return true;
}

inline TPicture* makeSkewedPage(const SkewedPage& s)
{
    TPicture* p = AllocTPicture(s.rows, s.columns);
    if (!p)
        return nullptr;
    (void)rastSetImageDPI(p, s.dpi, s.dpi);
    if (!drawSkewedPage(p, s)) {
        FreeTPicture(p);
        return nullptr;
    }
    return p;
}

// Every black run of the picture, row by row: (row, start, end exclusive).
inline std::vector<int32_t> pictureRuns(const TPicture* p)
{
    std::vector<int32_t> out;
    std::vector<int32_t> sline(size_t(p->columns) + 5);
    for (uint32_t y = 0; y < p->rows; ++y) {
        ReadSlineTPicture(p, y, sline.data(), 0, p->columns - 1, nullptr);
        for (const int32_t* r = sline.data(); r[0] >= 0; r += 2) {
            out.push_back(int32_t(y));
            out.push_back(r[0]);
            out.push_back(r[1]);
        }
    }
    return out;
}

#if defined(TM_HAVE_LEPTONICA)
#include <leptonica/allheaders.h>

// The picture as a 1 bpp PIX (black = 1), read run by run.
inline PIX* pixFromPicture(const TPicture* p)
{
    PIX* pix = pixCreate(int(p->columns), int(p->rows), 1);
    if (!pix)
        return nullptr;
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    const std::vector<int32_t> runs = pictureRuns(p);
    for (size_t i = 0; i < runs.size(); i += 3) {
        l_uint32* line = data + size_t(runs[i]) * size_t(wpl);
        for (int32_t x = runs[i + 1]; x < runs[i + 2]; ++x)
            SET_DATA_BIT(line, x);
    }
    return pix;
}

// Leptonica's skew in our convention (radians, rows descending to the
// right positive); false when it finds none.
inline bool leptonicaSkew(const TPicture* p, double* radians, double* confidence)
{
    PIX* pix = pixFromPicture(p);
    if (!pix)
        return false;
    l_float32 angle = 0, conf = 0;
    const l_ok failed = pixFindSkew(pix, &angle, &conf);
    pixDestroy(&pix);
    if (failed)
        return false;
    // Leptonica's degrees are positive for rows rising to the right.
    *radians = -double(angle) * M_PI / 180.0;
    *confidence = conf;
    return true;
}
#endif
