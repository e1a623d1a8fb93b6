// The wide-pen rule as a test model, independent of the scan conversion.
#pragma once

#include "platform/dc.h"

#include <cstdint>
#include <vector>

// The wide-pen rule pixel by pixel in plain 128-bit integers: the nearest
// point of the segment is a, b or the foot of the perpendicular; the pixel
// is covered when four times its squared distance is below w^2, or equal
// with the pixel above the nearest point (or level with it and to its left).
inline bool modelWideCovers(DcPoint a, DcPoint b, int64_t w, int64_t x, int64_t y)
{
    using I = __int128;
    const I vx = I(b.x) - a.x, vy = I(b.y) - a.y, ux = I(x) - a.x, uy = I(y) - a.y;
    const I vv = vx * vx + vy * vy, dot = ux * vx + uy * vy;
    // distance^2 = num / den, the offset from the nearest point = (ox, oy) / den
    I num, den, ox, oy;
    if (vv == 0 || dot <= 0) {
        num = ux * ux + uy * uy, den = 1, ox = ux, oy = uy;
    } else if (dot >= vv) {
        const I px = I(x) - b.x, py = I(y) - b.y;
        num = px * px + py * py, den = 1, ox = px, oy = py;
    } else {
        const I cross = ux * vy - uy * vx;
        num = cross * cross, den = vv, ox = ux * vv - dot * vx, oy = uy * vv - dot * vy;
    }
    const I w2 = I(w) * w;
    if (4 * num != w2 * den)
        return 4 * num < w2 * den;
    return oy < 0 || (oy == 0 && ox < 0);
}

// Pixel (x, y) lies under the pen along the polyline (one point: a dot).
inline bool modelWidePolylineCovers(const std::vector<DcPoint>& pts, int64_t w, int64_t x,
                                    int64_t y)
{
    for (size_t i = 0; i + 1 < pts.size() || i == 0; ++i)
        if (modelWideCovers(pts[i], pts.size() == 1 ? pts[i] : pts[i + 1], w, x, y))
            return true;
    return false;
}
