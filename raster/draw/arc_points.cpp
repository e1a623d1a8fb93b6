// Arcs given by three points, and the box of an arc: see arc_points.h.
//
// The circle through three points: with u = P1 - P3 and v = P2 - P3 the
// centre is P3 + (uy |v|^2 - vy |u|^2, vx |u|^2 - ux |v|^2) / D, where
// D = 2 (vx uy - ux vy) is zero exactly for collinear points. D and the
// squared lengths are exact integers; the rest is single precision.
//
// Arc boxes go by quadrants about the centre (left: x < cx, upper:
// y < cy), taken counter-clockwise on screen: upper right, upper left,
// lower left, lower right. Passing from one to the next crosses the top,
// the left, the bottom and the right of the circle in turn.
#include "raster/draw/arc_points.h"

#include "platform/math_constants.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 2 * kPi;

void pointAt(const gArc* arc, double angle, int32_t* x, int32_t* y)
{
    *x = int32_t(arc->xcenter + std::cos(angle) * arc->radius);
    *y = int32_t(arc->ycenter - std::sin(angle) * arc->radius);
}

enum Quadrant { UpperRight, UpperLeft, LowerLeft, LowerRight };

Quadrant quadrantOf(int32_t x, int32_t y, int32_t cx, int32_t cy)
{
    if (y < cy)
        return x < cx ? UpperLeft : UpperRight;
    return x < cx ? LowerLeft : LowerRight;
}

} // namespace

int ArcThreePoints(const gArc* arc, int32_t* startX, int32_t* startY, int32_t* middleX,
                   int32_t* middleY, int32_t* endX, int32_t* endY)
{
    const double s = arc->startAngle, e = arc->endAngle;
    double middle = e > s ? s + (e - s) / 2 : s + (e - s + kTwoPi) / 2;
    if (middle >= kTwoPi)
        middle -= kTwoPi;
    pointAt(arc, e, endX, endY);
    pointAt(arc, middle, middleX, middleY);
    pointAt(arc, s, startX, startY);
    return 1;
}

int CircleFromThreePoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                          int32_t* centreX, int32_t* centreY, int32_t* radius)
{
    const int64_t ux = int64_t(x1) - x3, uy = int64_t(y1) - y3;
    const int64_t vx = int64_t(x2) - x3, vy = int64_t(y2) - y3;
    const int64_t d = 2 * (vx * uy - ux * vy);
    if (d == 0) {
        *centreX = *centreY = *radius = 0;
        return 0;
    }
    const float uu = float(ux * ux + uy * uy), vv = float(vx * vx + vy * vy), fd = float(d);
    const int32_t cx = int32_t(float(x3) + (float(uy) * vv - float(vy) * uu) / fd);
    const int32_t cy = int32_t(float(y3) + (float(vx) * uu - float(ux) * vv) / fd);
    const float dx = float(x3 - cx), dy = float(y3 - cy);
    const float squares = dx * dx + dy * dy;
    *centreX = cx;
    *centreY = cy;
    *radius = int32_t(std::sqrt(double(squares)));
    return 1;
}

void ArcEndsBoundingBox(int32_t startX, int32_t startY, int32_t endX, int32_t endY, int32_t centreX,
                        int32_t centreY, int32_t* minX, int32_t* minY, int32_t* maxX, int32_t* maxY,
                        int32_t radius)
{
    const int32_t left = centreX - radius, top = centreY - radius;
    const int32_t right = centreX + radius, bottom = centreY + radius;
    auto wholeCircle = [&] {
        *minX = left;
        *minY = top;
        *maxX = right;
        *maxY = bottom;
    };
    if (startX == endX && startY == endY)
        return wholeCircle();
    *minX = std::min(startX, endX);
    *minY = std::min(startY, endY);
    *maxX = std::max(startX, endX);
    *maxY = std::max(startY, endY);

    const Quadrant qs = quadrantOf(startX, startY, centreX, centreY);
    const Quadrant qe = quadrantOf(endX, endY, centreX, centreY);
    if (qs == qe) {
        // Within one quadrant the arc either stays there or goes all round.
        bool endFollows = false;
        switch (qs) {
        case UpperRight: endFollows = endX <= startX && endY <= startY; break;
        case UpperLeft: endFollows = endX <= startX && endY >= startY; break;
        case LowerLeft: endFollows = endX >= startX && endY >= startY; break;
        case LowerRight: endFollows = endX >= startX && endY <= startY; break;
        }
        if (!endFollows)
            wholeCircle();
        return;
    }
    for (int q = qs; q != qe; q = (q + 1) % 4) {
        switch (Quadrant(q)) {
        case UpperRight: *minY = top; break;
        case UpperLeft: *minX = left; break;
        case LowerLeft: *maxY = bottom; break;
        case LowerRight: *maxX = right; break;
        }
    }
}
