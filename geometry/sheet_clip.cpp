#include "geometry/sheet_clip.h"

#include <cmath>

namespace {

constexpr double kAxisTolerance = 1e-6;

} // namespace

int ClipLineToSheet(int32_t w, int32_t h, tagDVT2D p, tagDVT2D d, tagDVT2D& a, tagDVT2D& b)
{
    const double width = w, height = h;
    if (std::fabs(d.y) <= kAxisTolerance) {
        if (p.y < 0 || p.y > height)
            return 0;
        a = {0, p.y};
        b = {width, p.y};
        return 1;
    }
    if (std::fabs(d.x) <= kAxisTolerance) {
        if (p.x < 0 || p.x > width)
            return 0;
        a = {p.x, 0};
        b = {p.x, height};
        return 1;
    }
    // The line's crossings with the four edge lines: x on the top and the
    // bottom edge, y on the left and the right edge.
    const double xTop = p.x + (0 - p.y) * d.x / d.y;
    const double xBottom = p.x + (height - p.y) * d.x / d.y;
    const double yLeft = p.y + (0 - p.x) * d.y / d.x;
    const double yRight = p.y + (width - p.x) * d.y / d.x;
    tagDVT2D first{}, second{};
    if (d.x * d.y < 0) {
        // Falling: x shrinks as y grows, so the top crossing lies right.
        first = xTop > width ? tagDVT2D{width, yRight} : tagDVT2D{xTop, 0};
        second = xBottom < 0 ? tagDVT2D{0, yLeft} : tagDVT2D{xBottom, height};
    } else {
        first = xTop < 0 ? tagDVT2D{0, yLeft} : tagDVT2D{xTop, 0};
        second = xBottom > width ? tagDVT2D{width, yRight} : tagDVT2D{xBottom, height};
    }
    if (first.y < 0 || first.y > height || second.y < 0 || second.y > height)
        return 0;
    if (first.x == second.x && first.y == second.y)
        return 0; // a corner touched, no line across
    a = first;
    b = second;
    return 1;
}
