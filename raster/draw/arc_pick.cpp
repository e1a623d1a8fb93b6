// Arc picking.
//
// Angles for the mask are taken with rows growing downward, so that the
// arc, counterclockwise on the screen from p1 to p3, runs from the larger
// angle to the smaller; lengthening it by e pixels at each end adds e / r
// radians on either side.
#include "raster/draw/arc_pick.h"

#include "platform/math_constants.h"
#include "raster/draw/arc_points.h"
#include "raster/draw/circle.h"
#include "raster/draw/polygon_fill.h"
#include "raster/draw/run_trace_fit.h"
#include "raster/picture/mirror.h"
#include "raster/picture/picture_boolean.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/sline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float TWO_PI = 2.0f * kPiFloat;

float screenAngle(PickPoint p, PickPoint c)
{
    float a = std::atan2(float(p.y - c.y), float(p.x - c.x));
    if (a < 0)
        a += TWO_PI;
    return a;
}

PickPoint scaleArcPoint(PickPoint p, PickPoint c, int32_t k, int32_t r)
{
    return {c.x + static_cast<int32_t>(int64_t(p.x - c.x) * k / r),
            c.y + static_cast<int32_t>(int64_t(p.y - c.y) * k / r)};
}

// Both ends in one quadrant with the arc going the short way between them.
bool shortWithinQuadrant(PickPoint p1, PickPoint p3, PickPoint c)
{
    const int32_t q1 = PointQuadrant(p1, c);
    if (q1 != PointQuadrant(p3, c))
        return false;
    switch (q1) {
    case 0: return !(p1.x < p3.x || p3.y < p1.y);
    case 1: return !(p3.x < p1.x || p3.y < p1.y);
    case 2: return !(p1.x < p3.x || p1.y < p3.y);
    default: return !(p3.x < p1.x || p1.y < p3.y);
    }
}

} // namespace

int ArcTurnsClockwise(PickPoint p1, PickPoint p2, PickPoint p3)
{
    return int64_t(p3.x - p1.x) * (p2.y - p1.y) - int64_t(p3.y - p1.y) * (p2.x - p1.x) < 0;
}

void ComputeArcPickMask(PickPoint c, PickPoint p1, PickPoint p3, int32_t e, int32_t r,
                        int32_t columns, int32_t rows, ArcPickMask* mask)
{
    const float a1 = screenAngle(p1, c), a3 = screenAngle(p3, c);
    const float span = a1 > a3 ? a1 - a3 : a1 - a3 + TWO_PI;
    const float m = float(e) / float(r);
    const int32_t R = r + e;
    auto clip = [&] {
        mask->minX = std::max(mask->minX, 0);
        mask->minY = std::max(mask->minY, 0);
        mask->maxX = std::min(mask->maxX, columns - 1);
        mask->maxY = std::min(mask->maxY, rows - 1);
    };
    if (span + 2 * m >= TWO_PI) {
        mask->count = 4;
        mask->vertices[0] = {c.x - R, c.y - R};
        mask->vertices[1] = {c.x + R, c.y - R};
        mask->vertices[2] = {c.x + R, c.y + R};
        mask->vertices[3] = {c.x - R, c.y + R};
        mask->minX = c.x - R;
        mask->minY = c.y - R;
        mask->maxX = c.x + R;
        mask->maxY = c.y + R;
        clip();
        return;
    }
    const PickPoint A{c.x + static_cast<int32_t>(float(r) * std::cos(a1 + m)),
                      c.y + static_cast<int32_t>(float(r) * std::sin(a1 + m))};
    const PickPoint B{c.x + static_cast<int32_t>(float(r) * std::cos(a3 - m)),
                      c.y + static_cast<int32_t>(float(r) * std::sin(a3 - m))};
    const PickPoint C1 = scaleArcPoint(A, c, R, r), C3 = scaleArcPoint(B, c, R, r);
    const PickPoint Ai = e >= r ? c : scaleArcPoint(A, c, r - e, r);
    const PickPoint Bi = e >= r ? c : scaleArcPoint(B, c, r - e, r);

    int32_t x0, y0, x1, y1;
    ArcEndsBoundingBox(C1.x, C1.y, C3.x, C3.y, c.x, c.y, &x0, &y0, &x1, &y1, R);
    int32_t ix0 = c.x, iy0 = c.y, ix1 = c.x, iy1 = c.y;
    if (e < r)
        ArcEndsBoundingBox(Ai.x, Ai.y, Bi.x, Bi.y, c.x, c.y, &ix0, &iy0, &ix1, &iy1, r - e);
    mask->minX = std::min(x0, ix0);
    mask->minY = std::min(y0, iy0);
    mask->maxX = std::max(x1, ix1);
    mask->maxY = std::max(y1, iy1);
    clip();

    // C3, around the outside clockwise on the screen, C1, then inside.
    int n = 0;
    PickPoint* v = mask->vertices;
    v[n++] = C3;
    const int32_t q3 = PointQuadrant(C3, c), q1 = PointQuadrant(C1, c);
    if (shortWithinQuadrant(C1, C3, c)) {
        // Where the line leaving C3 meets the line entering C1.
        v[n++] = (q3 == 0 || q3 == 3) ? PickPoint{C3.x, C1.y} : PickPoint{C1.x, C3.y};
    } else {
        // Square edges in clockwise order: 0 top, 1 right, 2 bottom, 3 left,
        // each ending at its corner.
        static const int exitEdge[4] = {0, 3, 1, 2};  // by quadrant of C3
        static const int entryEdge[4] = {3, 2, 0, 1}; // by quadrant of C1
        const PickPoint corner[4] = {
            {c.x + R, c.y - R}, {c.x + R, c.y + R}, {c.x - R, c.y + R}, {c.x - R, c.y - R}};
        auto onEdge = [&](int edge, PickPoint p) {
            switch (edge) {
            case 0: return PickPoint{p.x, c.y - R};
            case 1: return PickPoint{c.x + R, p.y};
            case 2: return PickPoint{p.x, c.y + R};
            default: return PickPoint{c.x - R, p.y};
            }
        };
        v[n++] = onEdge(exitEdge[q3], C3);
        for (int edge = exitEdge[q3]; edge != entryEdge[q1]; edge = (edge + 1) % 4)
            v[n++] = corner[edge];
        v[n++] = onEdge(entryEdge[q1], C1);
    }
    v[n++] = C1;
    v[n++] = Ai;
    v[n++] = Bi;
    mask->count = n;
}

PickPoint ProjectOntoCircle(PickPoint p, PickPoint c, int32_t r, PickPoint start, PickPoint end)
{
    const double dx = p.x - c.x, dy = p.y - c.y, d = std::hypot(dx, dy);
    if (d == 0) {
        // Halfway along the counterclockwise arc (screen) from start to end.
        const double as = std::atan2(double(c.y - start.y), double(start.x - c.x));
        double ae = std::atan2(double(c.y - end.y), double(end.x - c.x));
        if (ae <= as)
            ae += 2 * kPi;
        const double am = (as + ae) / 2;
        return {c.x + int32_t(std::lround(r * std::cos(am))),
                c.y - int32_t(std::lround(r * std::sin(am)))};
    }
    return {c.x + int32_t(std::lround(dx * r / d)), c.y + int32_t(std::lround(dy * r / d))};
}

int SelectArcTPicture(TPicture* source, TPicture* output, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, int32_t x3, int32_t y3, int32_t kind, int32_t close,
                      int32_t tolerance, int32_t* sx, int32_t* sy, int32_t* mx, int32_t* my,
                      int32_t* ex, int32_t* ey, int16_t* width)
{
    *sx = *sy = *mx = *my = *ex = *ey = 0;
    *width = 0;
    constexpr int32_t e = CIRCLE_PICK_BAND;
    int32_t ccx, ccy, r;
    if (!CircleFromThreePoints(x1, y1, x2, y2, x3, y3, &ccx, &ccy, &r) || r < 1) {
        rastReportError(RAST_DEGENERATE_GEOMETRY, "SelectArcTPicture");
        return 0;
    }
    PickPoint p1{x1, y1}, p2{x2, y2}, p3{x3, y3};
    if (ArcTurnsClockwise(p1, p2, p3))
        std::swap(p1, p3);
    tolerance = PickTolerance(tolerance);

    TPicture* scratch = nullptr;
    PPicture* pictures[10] = {}; // source, transposed, work[4], result[4]
    int32_t* sline = nullptr;
    bool mirrored = false;
    auto fail = [&] {
        *width = 0;
        if (scratch)
            FreeTPicture(scratch);
        return AbandonPick(output, pictures, 10, sline, mirrored);
    };
    if (!(scratch = AllocSameTPicture(source)) ||
        !DrawFilledCircleTPicture(scratch, ccx, ccy, r + e, 1) ||
        (r - e >= 1 && !DrawFilledCircleTPicture(scratch, ccx, ccy, r - e, 0)))
        return fail();
    const PickPoint c{ccx, ccy};
    ArcPickMask mask;
    ComputeArcPickMask(c, p1, p3, e, r, int32_t(output->columns), int32_t(output->rows), &mask);
    PolygonVertex polygon[10];
    for (int k = 0; k < mask.count; ++k)
        polygon[k] = PolygonVertex{mask.vertices[k].y, mask.vertices[k].x};
    if (!FillPolygonTPicture(output, polygon, mask.count, 1) ||
        !TPictureAndTPicture(output, scratch, 1) || !TPictureAndTPicture(output, source, 0))
        return fail();
    FreeTPicture(scratch);
    scratch = nullptr;
    const int32_t bw = mask.maxX - mask.minX + 1, bh = mask.maxY - mask.minY + 1;
    if (!(mask.minX < mask.maxX && mask.minY < mask.maxY) || bw > PPICTURE_MAX_SIDE ||
        bh > PPICTURE_MAX_SIDE)
        return fail();

    const int32_t h = r / 2;
    const bool need[4] = {mask.minX < c.x - h, c.x + h < mask.maxX, mask.minY < c.y - h,
                          c.y + h < mask.maxY};
    const int32_t bx = mask.minX, by = mask.minY;
    const PickPoint rc{c.x - bx, c.y - by};
    const PickPoint r1{p1.x - bx, p1.y - by}, r2{p2.x - bx, p2.y - by}, r3{p3.x - bx, p3.y - by};

    if (!(pictures[0] = AllocPPicture(bh, bw)) ||
        !(sline = alloc_sline(static_cast<int32_t>(output->columns))))
        return fail();
    for (int32_t y = mask.minY; y <= mask.maxY; ++y) {
        ReadSlineTPicture(output, uint32_t(y), sline, uint32_t(mask.minX), uint32_t(mask.maxX),
                          nullptr);
        for (const int32_t* s = sline; s[0] >= 0; s += 2)
            if (!BlackPSlice(pictures[0], s[0] - bx, y - by, s[1] - s[0]))
                return fail();
    }
    ClearTPicture(output);
    for (int k = 0; k < 4; ++k) {
        if (!need[k])
            continue;
        const int32_t pr = k < 2 ? bh : bw, pc = k < 2 ? bw : bh;
        if (!(pictures[2 + k] = AllocPPicture(pr, pc)) ||
            !(pictures[6 + k] = AllocPPicture(pr, pc)))
            return fail();
    }
    if (need[2] || need[3]) {
        if (!(pictures[1] = AllocPPicture(bw, bh)) || !MirrorPPicture(pictures[0], pictures[1]))
            return fail();
    }
    CircleQuarters q{pictures[0],
                     pictures[1],
                     {pictures[2], pictures[3], pictures[4], pictures[5]},
                     {pictures[6], pictures[7], pictures[8], pictures[9]}};
    // The tracer sets the ends only for kinds 0 and 1: any other kind
    // reports the guide's own ends.
    PickPoint start = r1, end = r3, fc{};
    int32_t fr = 0, w = 0;
    if (!TraceCirclePPicture(&q, r1, r2, r3, rc, 0, e, tolerance, kind, close, &start, &end, &fc,
                             &fr, &w))
        return fail();
    const PickPoint middle = ProjectOntoCircle(r2, fc, fr, start, end);
    if ((start.x == middle.x && start.y == middle.y) || (end.x == middle.x && end.y == middle.y))
        return fail();
    if (!PaintQuarterResults(output, q.result, bx, by, &mirrored))
        return fail();
    for (PPicture*& p : pictures) {
        FreePPicture(p);
        p = nullptr;
    }
    free_sline(sline);
    *sx = start.x + bx;
    *sy = start.y + by;
    *mx = middle.x + bx;
    *my = middle.y + by;
    *ex = end.x + bx;
    *ey = end.y + by;
    *width = static_cast<int16_t>(w);
    return 1;
}
