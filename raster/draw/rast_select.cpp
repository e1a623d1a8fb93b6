// Selection entry points: see rast_select.h.
#include "raster/draw/rast_select.h"

#include "raster/draw/rast_coordinates.h"

#include "platform/math_constants.h"
#include "raster/draw/arc_pick.h"
#include "raster/draw/arc_points.h"
#include "raster/draw/circle_pick.h"
#include "raster/draw/component_selection.h"
#include "raster/draw/line_pick.h"
#include "raster/draw/object_selection.h"
#include "raster/draw/segment_selection.h"
#include "raster/picture/rast_error.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Window {
    int32_t x0, y0, x1, y1;
};

bool Finite(const gExtents& w)
{
    return std::isfinite(w.xmin) && std::isfinite(w.ymin) && std::isfinite(w.xmax) &&
           std::isfinite(w.ymax);
}

Window Truncated(const gExtents& w)
{
    return {RastTruncated(w.xmin), RastTruncated(w.ymin), RastTruncated(w.xmax),
            RastTruncated(w.ymax)};
}

int Images(const TPicture* image, const TPicture* selection, const char* context)
{
    if (!image || !selection)
        return rastReportError(RAST_IMAGE_MISSING, context);
    return 1;
}

// Seeds from points, truncated; not-finite points are refused.
bool Seeds(const gPoint* points, int32_t count, std::vector<SeedPoint>& seeds)
{
    seeds.clear();
    for (int32_t i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
        seeds.push_back({RastTruncated(points[i].x), RastTruncated(points[i].y)});
    }
    return true;
}

using ObjectSelection = int (*)(TPicture*, TPicture*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                SeedPointList*);

int SelectFromPoints(TPicture* image, TPicture* selection, const gPgon* points,
                     const gExtents* window, const rastGC* gc, ObjectSelection select,
                     const char* context)
{
    if (!Images(image, selection, context))
        return 0;
    if (!points || !window || (points->vertexCount > 0 && !points->vertices))
        return rastReportError(RAST_ARGUMENT_MISSING, context);
    if (!gc)
        return rastReportError(RAST_NO_GRAPHICS_CONTEXT, context);
    std::vector<SeedPoint> seeds;
    if (!Finite(*window) || !Seeds(points->vertices, std::max(points->vertexCount, 0), seeds))
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, context);
    SeedPointList list{0, 0, 0, 0, int32_t(seeds.size()), seeds.data()};
    const Window w = Truncated(*window);
    return select(image, selection, w.x0, w.y0, w.x1, w.y1, gc->color, &list);
}

} // namespace

int rastSelectObject(TPicture* image, TPicture* selection, const gPoint* point,
                     const gExtents* window, const rastGC* gc)
{
    if (!Images(image, selection, "rastSelectObject"))
        return 0;
    if (!point)
        return rastReportError(RAST_ARGUMENT_MISSING, "rastSelectObject");
    gPoint one = *point;
    const gPgon points{{}, 1, 0, &one};
    return SelectFromPoints(image, selection, &points, window, gc, SelectObjectTPicture,
                            "rastSelectObject");
}

int rastSelectObjectPoints(TPicture* image, TPicture* selection, const gPgon* points,
                           const gExtents* window, const rastGC* gc)
{
    return SelectFromPoints(image, selection, points, window, gc, SelectObjectTPicture,
                            "rastSelectObjectPoints");
}

int rastSelectObjectPolyLines(TPicture* image, TPicture* selection, const gPgon* polyline,
                              const gExtents* window, const rastGC* gc)
{
    return SelectFromPoints(image, selection, polyline, window, gc, SelectObjectPolyLinesTPicture,
                            "rastSelectObjectPolyLines");
}

int rastSelectSegment(TPicture* image, TPicture* selection, const gPoint* point,
                      const gExtents* window)
{
    if (!Images(image, selection, "rastSelectSegment"))
        return 0;
    if (!point || !window)
        return rastReportError(RAST_ARGUMENT_MISSING, "rastSelectSegment");
    if (!Finite(*window) || !std::isfinite(point->x) || !std::isfinite(point->y))
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, "rastSelectSegment");
    const Window w = Truncated(*window);
    return SelectSegmentTPicture(image, selection, w.x0, w.y0, w.x1, w.y1, RastTruncated(point->x),
                                 RastTruncated(point->y));
}

int rastSelectWindowObjects(TPicture* image, TPicture* selection, const gExtents* window, int32_t a,
                            double b, double c, int32_t d)
{
    if (!Images(image, selection, "rastSelectWindowObjects"))
        return 0;
    if (!window)
        return rastReportError(RAST_ARGUMENT_MISSING, "rastSelectWindowObjects");
    if (!Finite(*window) || !std::isfinite(b) || !std::isfinite(c))
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, "rastSelectWindowObjects");
    const Window w = Truncated(*window);
    return SelectWindowObjectsTPicture(image, selection, w.x0, w.y0, w.x1, w.y1, a,
                                       RastTruncated(b), RastTruncated(c), d) != 0;
}

int rastSelectSpeckles(TPicture* image, TPicture* selection, const gExtents* window,
                       const rastGC* gc, double sizeLimit)
{
    if (!Images(image, selection, "rastSelectSpeckles"))
        return 0;
    if (!window)
        return rastReportError(RAST_ARGUMENT_MISSING, "rastSelectSpeckles");
    if (!gc)
        return rastReportError(RAST_NO_GRAPHICS_CONTEXT, "rastSelectSpeckles");
    if (!Finite(*window) || !std::isfinite(sizeLimit))
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, "rastSelectSpeckles");
    const Window w = Truncated(*window);
    return SelectSpecklesTPicture(image, selection, w.x0, w.y0, w.x1, w.y1, gc->color,
                                  RastTruncated(sizeLimit)) != 0;
}

namespace {

double IntoOneTurn(double a)
{
    constexpr double turn = 2 * kPi;
    if (a >= 0 && a <= turn)
        return a;
    a = std::fmod(a, turn);
    return a < 0 ? a + turn : a;
}

double AngleOnScreen(int32_t x, int32_t y, int32_t cx, int32_t cy)
{
    const double a = std::atan2(double(cy - y), double(x - cx));
    return a < 0 ? a + 2 * kPi : a;
}

} // namespace

int rastSelectLine(TPicture* image, TPicture* selection, const gLine* line, int32_t kind,
                   int32_t mode, int32_t parameter, gLine* found, double* measure)
{
    static const char* const context = "rastSelectLine";
    if (!Images(image, selection, context))
        return 0;
    if (!line || !found || !measure)
        return rastReportError(RAST_ARGUMENT_MISSING, context);
    if (kind < 0 || kind > 2 || (mode != 0 && mode != 1) || !std::isfinite(line->x1) ||
        !std::isfinite(line->y1) || !std::isfinite(line->x2) || !std::isfinite(line->y2))
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, context);
    const int32_t x1 = RastTruncated(line->x1), y1 = RastTruncated(line->y1);
    const int32_t x2 = RastTruncated(line->x2), y2 = RastTruncated(line->y2);
    if (x1 == x2 && y1 == y2)
        return 0;
    int32_t sx, sy, ex, ey;
    int16_t width;
    if (!SelectLineTPicture(image, selection, x1, y1, x2, y2, kind, mode, parameter, &sx, &sy, &ex,
                            &ey, &width))
        return 0;
    *found = gLine{double(sx), double(sy), double(ex), double(ey)};
    *measure = width;
    return 1;
}

int rastSelectCircle(TPicture* image, TPicture* selection, const gCirc* circle, int32_t mode,
                     int32_t parameter, gCirc* found, double* measure)
{
    static const char* const context = "rastSelectCircle";
    if (!Images(image, selection, context))
        return 0;
    if (!circle || !found || !measure)
        return rastReportError(RAST_ARGUMENT_MISSING, context);
    if ((mode != 0 && mode != 1) || !std::isfinite(circle->xcenter) ||
        !std::isfinite(circle->ycenter) || !std::isfinite(circle->radius))
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, context);
    if (!(circle->radius > 1))
        return rastReportError(RAST_DEGENERATE_GEOMETRY, context);
    const int32_t radius = RastRounded(circle->radius);
    if (radius == 0)
        return 0;
    int32_t fx, fy;
    int16_t fr, width;
    if (!SelectCircleTPicture(image, selection, RastRounded(circle->xcenter),
                              RastRounded(circle->ycenter), radius, mode, parameter, &fx, &fy, &fr,
                              &width))
        return 0;
    *found = gCirc{double(fx), double(fy), double(fr)};
    *measure = width;
    return 1;
}

int rastSelectArc(TPicture* image, TPicture* selection, const gArc* arc, int32_t kind, int32_t mode,
                  int32_t parameter, gArc* found, double* measure)
{
    static const char* const context = "rastSelectArc";
    if (!Images(image, selection, context))
        return 0;
    if (!arc || !found || !measure)
        return rastReportError(RAST_ARGUMENT_MISSING, context);
    if (kind < 0 || kind > 2 || (mode != 0 && mode != 1) || !std::isfinite(arc->xcenter) ||
        !std::isfinite(arc->ycenter) || !std::isfinite(arc->radius) ||
        !std::isfinite(arc->startAngle) || !std::isfinite(arc->endAngle))
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, context);
    gArc turn = *arc;
    turn.startAngle = IntoOneTurn(arc->startAngle);
    turn.endAngle = IntoOneTurn(arc->endAngle);
    int32_t x1, y1, x2, y2, x3, y3;
    ArcThreePoints(&turn, &x1, &y1, &x2, &y2, &x3, &y3);
    if ((x1 == x2 && y1 == y2) || (x2 == x3 && y2 == y3) || (x1 == x3 && y1 == y3))
        return 0;
    int32_t sx, sy, mx, my, ex, ey;
    int16_t width;
    if (!SelectArcTPicture(image, selection, x1, y1, x2, y2, x3, y3, kind, mode, parameter, &sx,
                           &sy, &mx, &my, &ex, &ey, &width))
        return 0;
    int32_t cx, cy, r;
    if (!CircleFromThreePoints(sx, sy, mx, my, ex, ey, &cx, &cy, &r))
        return rastReportError(RAST_DEGENERATE_GEOMETRY, context);
    *found = gArc{double(cx), double(cy), double(r), AngleOnScreen(sx, sy, cx, cy),
                  AngleOnScreen(ex, ey, cx, cy)};
    *measure = width;
    return 1;
}
