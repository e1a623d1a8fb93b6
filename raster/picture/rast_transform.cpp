// Transform and display entry points of the rast interface.
//
//   rastTranslateImageData, rastTranslateImage, rastScaleImageWindow,
//   rastScaleImageData, rastScaleImage
//   rastRotateImageData, rastRotateImage, rastMirrorImageData,
//   rastMirrorImage, rastDiagonalMirrorImage, rastHorizontalMirrorImage,
//   rastVerticalMirrorImage, rastShearImage
//   rastDisplayImageAsBitmap, rastDisplayImageAsLineDraw, rastDisplayImage
//
// Every transform works on pictures of its own (a tile-bounded copy of the
// content, a rotated or sheared result) and touches the caller's image only
// once the result stands: with copy flag 0 the image is then freed and the
// result returned in its place. So a failure, at whatever step, leaves the
// caller with the image exactly as it was.
//
// The "Data" transforms about a centre: the content is cut to the tiles
// that hold black (CropCopyTPicture), turned with the toolbox rotation, and
// moved so that the pixel at the centre lands where the transform takes it,
// then cut to the image's size. The centre is held to half a pixel (the
// centre of an even-sized selection lies between pixels), so that a mirror
// or a half turn about a selection's centre leaves it in place and a
// mirror about the line x = c maps column x to 2c - x. A mirror in the line
// through the centre at angle a is a top-bottom flip followed by a turn by
// 2a.
#include "raster/picture/rast_transform.h"

#include "raster/picture/mirror.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rotate.h"
#include "raster/picture/sline.h"
#include "raster/picture/translate.h"

#include <algorithm>
#include <cmath>

namespace {

TPicture* missing(int32_t code, const char* context)
{
    rastReportError(code, context);
    return nullptr;
}

// 19 replaces the code of the inner failure.
TPicture* giveUp(const char* context)
{
    rastClearLastError();
    rastReportError(RAST_COMPOUND_FAILED, context);
    return nullptr;
}

// The result replaces the caller's image when the copy flag is 0.
TPicture* handOver(TPicture* image, TPicture* result, int32_t copy)
{
    if (!copy && result != image)
        FreeTPicture(image);
    return result;
}

int32_t* storeRow(void* sink)
{
    return StoreScaledRow(static_cast<RastRowSink*>(sink));
}

bool windowInside(const TPicture* image, const gExtents* w)
{
    return w->ymin >= 0 && w->xmin >= 0 && w->ymax <= image->rows && w->xmax <= image->columns;
}

// Floor of v / 2 for a whole number v of either sign.
int64_t halfDown(int64_t v)
{
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}

// cos and sin of the toolbox angle t, exact for the quarter turns.
void turnCosSin(double t, double* c, double* s)
{
    *c = std::cos(t);
    *s = std::sin(t);
    for (double* v : {c, s})
        if (std::fabs(*v) < 1e-12)
            *v = 0;
        else if (std::fabs(std::fabs(*v) - 1) < 1e-12)
            *v = *v > 0 ? 1 : -1;
}

// The centre of a transform about a point, held to half a pixel: the
// centre of a selection of an even size lies between two pixels, and the
// transform must turn or mirror about that line, not the pixel before it
// (that would move the selection). 2 x centre is rounded to a whole
// number m, so a centre a rounding error off a whole or half pixel is
// read as that; the anchor is the pixel at or just before m / 2, and the
// transform takes it to its own image `target`, rounded half up.
struct TransformCentre {
    int64_t mx, my; // 2 x centre
    int64_t ax, ay; // anchor pixel
    int64_t targetX, targetY;
};

// The anchor's offset from the centre (0 or -1/2 on each axis) is mapped
// by the linear part of the transform: a c, s turn after an optional
// top-bottom flip (the toolbox's own convention, y downwards).
TransformCentre centreOf(const gPoint& centre, double t, bool flip)
{
    TransformCentre k{};
    k.mx = int64_t(std::floor(2 * centre.x + 0.5));
    k.my = int64_t(std::floor(2 * centre.y + 0.5));
    k.ax = halfDown(k.mx);
    k.ay = halfDown(k.my);
    const double dx = double(k.ax) - 0.5 * double(k.mx);
    const double dy = (double(k.ay) - 0.5 * double(k.my)) * (flip ? -1 : 1);
    double c, s;
    turnCosSin(t, &c, &s);
    const double tx = 0.5 * double(k.mx) + dx * c - dy * s;
    const double ty = 0.5 * double(k.my) + dx * s + dy * c;
    k.targetX = int64_t(std::floor(tx + 0.5));
    k.targetY = int64_t(std::floor(ty + 0.5));
    return k;
}

// Turns q (a cut of `image` with its top-left tile at ox, oy) by the
// toolbox angle t and places it so that the pixel (qx, qy) of q comes to
// (cx, cy), in a picture of the image's size. Takes q over.
TPicture* placeTurned(TPicture* image, TPicture* q, int32_t qx, int32_t qy, int64_t cx, int64_t cy,
                      double t, int32_t copy)
{
    const uint32_t H = image->rows, W = image->columns;
    int32_t px = qx, py = qy;
    RotatePointTPicture(q, &px, &py, t);
    TPicture* r = RotateTPicture(q, t, 0);
    if (!r) {
        FreeTPicture(q);
        return nullptr;
    }
    const int64_t dx = cx - px, dy = cy - py;
    if (dx > 0 || dy > 0) {
        const uint64_t rows = uint64_t(r->rows) + uint64_t(std::max<int64_t>(dy, 0));
        const uint64_t columns = uint64_t(r->columns) + uint64_t(std::max<int64_t>(dx, 0));
        TPicture* grown = rows <= TPICTURE_MAX_SIDE && columns <= TPICTURE_MAX_SIDE
                              ? ResizeTPicture(r, uint32_t(rows), uint32_t(columns))
                              : r;
        if (grown == r) {
            FreeTPicture(r);
            return nullptr;
        }
        r = grown;
    }
    if (dx < -int64_t(r->columns) || dy < -int64_t(r->rows)) {
        ClearTPicture(r); // the content went off the top or left
    } else if (!TranslateTPicture(r, int32_t(dx), int32_t(dy))) {
        FreeTPicture(r);
        return nullptr;
    }
    TPicture* fitted = ResizeTPicture(r, H, W);
    if (fitted == r) {
        FreeTPicture(r);
        return nullptr;
    }
    return handOver(image, fitted, copy);
}

} // namespace

// ---------------------------------------------------------------------------
// Translation and scaling

TPicture* rastTranslateImageData(TPicture* image, double dx, double dy, int32_t copy)
{
    const char* context = "rastTranslateImageData";
    if (!image)
        return missing(RAST_IMAGE_MISSING, context);
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return missing(RAST_VALUE_OUT_OF_RANGE, context);
    const double W = image->columns, H = image->rows;
    if (dx < -W || dx > W || dy < -H || dy > H) { // nothing stays visible
        if (copy) {
            TPicture* white = rastAllocRegisterImage(image);
            return white ? white : giveUp(context);
        }
        rastClearImage(image);
        return image;
    }
    TPicture* target = CopyOrSameImage(copy, image);
    if (!target)
        return giveUp(context);
    if (TranslateTPicture(target, int32_t(dx), int32_t(dy)))
        return target;
    if (target != image) {
        FreeTPicture(target);
        return giveUp(context);
    }
    return nullptr; // the translation changes nothing when it fails
}

TPicture* rastTranslateImage(TPicture* image)
{
    return missing(image ? RAST_NOT_AVAILABLE : RAST_IMAGE_MISSING, "rastTranslateImage");
}

TPicture* rastScaleImageWindow(const TPicture* image, double width, double height,
                               const gExtents* window)
{
    const char* context = "rastScaleImageWindow";
    if (!image)
        return missing(RAST_IMAGE_MISSING, context);
    if (!window)
        return missing(RAST_ARGUMENT_MISSING, context);
    const double rows = std::floor(height + 0.5), columns = std::floor(width + 0.5);
    if (!(rows >= 1 && rows <= TPICTURE_MAX_SIDE && columns >= 1 && columns <= TPICTURE_MAX_SIDE))
        return missing(RAST_VALUE_OUT_OF_RANGE, context);
    TPicture* q = AllocTPicture(uint32_t(rows), uint32_t(columns));
    if (!q)
        return nullptr;
    q->columnDPI = image->columnDPI;
    q->rowDPI = image->rowDPI;
    int32_t* sline = alloc_sline(int32_t(columns));
    if (!sline) {
        FreeTPicture(q);
        return nullptr;
    }
    RastRowSink sink{q, sline, 0};
    const int ok = ScaleTPictureWindow(image, &sink, sline, storeRow, nullptr, nullptr, 0, 0,
                                       int32_t(rows), int32_t(columns), window->ymin, window->xmin,
                                       window->ymax, window->xmax);
    free_sline(sline);
    if (!ok) {
        FreeTPicture(q);
        return nullptr;
    }
    return q;
}

TPicture* rastScaleImageData(TPicture* image, const gPoint* centre, double fy, double fx,
                             int32_t copy)
{
    const char* context = "rastScaleImageData";
    if (!image)
        return missing(RAST_IMAGE_MISSING, context);
    if (!centre)
        return missing(RAST_ARGUMENT_MISSING, context);
    if (!(fy > 0 && fx > 0 && std::isfinite(fy) && std::isfinite(fx) && std::isfinite(centre->x) &&
          std::isfinite(centre->y)))
        return missing(RAST_VALUE_OUT_OF_RANGE, context);
    if (!copy && image->undoArray) // a protected image is not handed over
        return giveUp(context);
    const double W = image->columns, H = image->rows;
    TPicture* result = AllocSameTPicture(image);
    if (!result)
        return giveUp(context);

    // The content box: the tiles that hold black, within the image. It is
    // scaled straight from the image, so nothing of the image is touched.
    uint32_t bx0, by0, bx1, by1;
    TPictureTileBounds(image, &bx0, &by0, &bx1, &by1);
    const double ox = bx0, oy = by0;
    const double w = std::min<double>(bx1 + 1.0, W) - ox, h = std::min<double>(by1 + 1.0, H) - oy;
    const double cx = centre->x, cy = centre->y;
    const double cxr = cx - ox, cyr = cy - oy;
    const double x0 = cx - cxr * fx, x1 = cx + (w - cxr) * fx;
    const double y0 = cy - cyr * fy, y1 = cy + (h - cyr) * fy;
    if (x0 >= W || x1 <= 0 || y0 >= H || y1 <= 0)
        return handOver(image, result, copy);
    const double sx0 = x0 < 0 ? -x0 / fx : 0, sx1 = x1 > W ? w - (x1 - W) / fx : w;
    const double sy0 = y0 < 0 ? -y0 / fy : 0, sy1 = y1 > H ? h - (y1 - H) / fy : h;
    const auto column = int32_t(std::max(x0, 0.0)), row = int32_t(std::max(y0, 0.0));
    const auto columns = int32_t(std::min(x1, W) - std::max(x0, 0.0));
    const auto rows = int32_t(std::min(y1, H) - std::max(y0, 0.0));
    if (columns < 1 || rows < 1)
        return handOver(image, result, copy);

    int32_t* sline = alloc_sline(int32_t(W));
    if (!sline) {
        FreeTPicture(result);
        return nullptr;
    }
    RastRowSink sink{result, sline, uint32_t(row)};
    const int ok = ScaleTPictureWindow(image, &sink, sline, storeRow, nullptr, nullptr, row, column,
                                       std::min<int32_t>(rows, int32_t(H) - row),
                                       std::min<int32_t>(columns, int32_t(W) - column), oy + sy0,
                                       ox + sx0, std::min(oy + sy1, H), std::min(ox + sx1, W));
    free_sline(sline);
    if (!ok) {
        FreeTPicture(result);
        return nullptr;
    }
    return handOver(image, result, copy);
}

TPicture* rastScaleImage(TPicture* image, double fy, double fx, int32_t copy)
{
    const char* context = "rastScaleImage";
    if (!image)
        return missing(RAST_IMAGE_MISSING, context);
    const double w = fx * image->columns, h = fy * image->rows;
    if (!(w >= 1 && w <= TPICTURE_MAX_SIDE && h >= 1 && h <= TPICTURE_MAX_SIDE))
        return missing(RAST_VALUE_OUT_OF_RANGE, context);
    return ScaleTPicture(image, fy, fx, copy ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Rotation, mirroring and shear

TPicture* rastRotateImageData(TPicture* image, const gPoint* centre, double angle, int32_t copy)
{
    const char* context = "rastRotateImageData";
    if (!image)
        return missing(RAST_IMAGE_MISSING, context);
    if (!centre)
        return missing(RAST_ARGUMENT_MISSING, context);
    if (!std::isfinite(angle) || !std::isfinite(centre->x) || !std::isfinite(centre->y))
        return missing(RAST_VALUE_OUT_OF_RANGE, context);
    if (!copy && image->undoArray)
        return giveUp(context);
    const double t = NormalizedRotationAngle(-angle);
    const TransformCentre k = centreOf(*centre, t, false);
    uint32_t ox, oy;
    TPicture* q = CropCopyTPicture(image, &ox, &oy);
    if (!q)
        return giveUp(context);
    return placeTurned(image, q, int32_t(k.ax - ox), int32_t(k.ay - oy), k.targetX, k.targetY, t,
                       copy);
}

TPicture* rastMirrorImageData(TPicture* image, const gPoint* centre, double axisAngle, int32_t copy)
{
    const char* context = "rastMirrorImageData";
    if (!image)
        return missing(RAST_IMAGE_MISSING, context);
    if (!centre)
        return missing(RAST_ARGUMENT_MISSING, context);
    if (!std::isfinite(axisAngle) || !std::isfinite(centre->x) || !std::isfinite(centre->y))
        return missing(RAST_VALUE_OUT_OF_RANGE, context);
    if (!copy && image->undoArray)
        return giveUp(context);
    const double t = NormalizedRotationAngle(-2 * axisAngle);
    const TransformCentre k = centreOf(*centre, t, true);
    uint32_t ox, oy;
    TPicture* q = CropCopyTPicture(image, &ox, &oy);
    if (!q)
        return giveUp(context);
    (void)MirrorHorizontalTPicture(q); // q is ours and records no undo: cannot fail
    const int64_t qy = int64_t(q->rows) - (k.ay - oy) - 1;
    return placeTurned(image, q, int32_t(k.ax - ox), int32_t(qy), k.targetX, k.targetY, t, copy);
}

TPicture* rastRotateImage(TPicture* image, double angle, gPoint* outPoint, int32_t copy)
{
    const char* context = "rastRotateImage";
    if (!image)
        return missing(RAST_IMAGE_MISSING, context);
    if (!std::isfinite(angle))
        return missing(RAST_VALUE_OUT_OF_RANGE, context);
    if (!copy && TPictureRecordsUndo(image))
        return missing(RAST_PICTURE_RECORDS_UNDO, "RotateTPicture");
    const double t = NormalizedRotationAngle(-angle);
    const int32_t W = int32_t(image->columns), H = int32_t(image->rows);
    const int32_t corners[4][2] = {{0, 0}, {W - 1, 0}, {W - 1, H - 1}, {0, H - 1}};
    int32_t xmin = INT32_MAX, ymin = INT32_MAX, xmax = INT32_MIN, ymax = INT32_MIN, ox = 0, oy = 0;
    for (int k = 0; k < 4; ++k) {
        int32_t x = corners[k][0], y = corners[k][1];
        RotatePointTPicture(image, &x, &y, t);
        if (k == 0) {
            ox = x;
            oy = y;
        }
        xmin = std::min(xmin, x);
        ymin = std::min(ymin, y);
        xmax = std::max(xmax, x);
        ymax = std::max(ymax, y);
    }
    TPicture* r = RotateTPicture(image, t, 1); // the image stays until the result stands
    if (!r)
        return nullptr;
    if (r == image) { // no pixel moves
        TPicture* same = copy ? CopyTPicture(image) : image;
        if (same && outPoint)
            *outPoint = {0, 0};
        return same;
    }
    if (!TranslateTPicture(r, -xmin, -ymin)) {
        FreeTPicture(r);
        return nullptr;
    }
    TPicture* fitted = ResizeTPicture(r, uint32_t(ymax - ymin + 1), uint32_t(xmax - xmin + 1));
    if (fitted == r) {
        FreeTPicture(r);
        return nullptr;
    }
    if (outPoint)
        *outPoint = {double(ox - xmin), double(oy - ymin)};
    return handOver(image, fitted, copy);
}

TPicture* rastMirrorImage(TPicture* image, const void* axis, double)
{
    if (!image)
        return missing(RAST_IMAGE_MISSING, "rastMirrorImage");
    return missing(axis ? RAST_NOT_AVAILABLE : RAST_ARGUMENT_MISSING, "rastMirrorImage");
}

// The mirrors fail only while undo records or, for the transpose, without
// memory; the failure is reported, with a copy freed and the image as it was.
static TPicture* mirrorImage(TPicture* image, int32_t copy, int (*mirror)(TPicture*))
{
    TPicture* p = CopyOrSameImage(copy, image);
    if (!p)
        return nullptr;
    if (mirror(p))
        return p;
    if (p != image)
        FreeTPicture(p);
    return nullptr;
}

TPicture* rastDiagonalMirrorImage(TPicture* image, const void* second, int32_t copy)
{
    if (!image)
        return missing(RAST_IMAGE_MISSING, "rastDiagonalMirrorImage");
    if (!second)
        return missing(RAST_ARGUMENT_MISSING, "rastDiagonalMirrorImage");
    return mirrorImage(image, copy, MirrorDiagonalTPicture);
}

TPicture* rastHorizontalMirrorImage(TPicture* image, const void*, int32_t copy)
{
    if (!image)
        return missing(RAST_IMAGE_MISSING, "rastHorizontalMirrorImage");
    return mirrorImage(image, copy, MirrorHorizontalTPicture);
}

TPicture* rastVerticalMirrorImage(TPicture* image, const void*, int32_t copy)
{
    if (!image)
        return missing(RAST_IMAGE_MISSING, "rastVerticalMirrorImage");
    return mirrorImage(image, copy, MirrorVerticalTPicture);
}

TPicture* rastShearImage(TPicture* image, double a, double b, int32_t copy)
{
    const char* context = "rastShearImage";
    if (!image)
        return missing(RAST_IMAGE_MISSING, context);
    if (!std::isfinite(a) || !std::isfinite(b))
        return missing(RAST_VALUE_OUT_OF_RANGE, context);
    if (double(image->rows - 1) * std::fabs(a) + 0.5 < 1 &&
        double(image->columns - 1) * std::fabs(b) + 0.5 < 1)
        return image; // no row or column moves by a pixel
    // Row shear; with a row factor of 0 the column shear starts from a copy,
    // since it transposes the picture in hand.
    TPicture* s = a > 0   ? ShearUpTPicture(image, a, 1)
                  : a < 0 ? ShearDownTPicture(image, -a, 1)
                          : CopyTPicture(image);
    if (!s)
        return nullptr;
    if (b != 0) {
        if (!MirrorDiagonalTPicture(s)) {
            FreeTPicture(s);
            return nullptr;
        }
        TPicture* t = b > 0 ? ShearUpTPicture(s, b, 0) : ShearDownTPicture(s, -b, 0);
        if (!t) {
            FreeTPicture(s);
            return nullptr;
        }
        if (!MirrorDiagonalTPicture(t)) {
            FreeTPicture(t);
            return nullptr;
        }
        s = t;
    }
    return handOver(image, s, copy);
}

// ---------------------------------------------------------------------------
// Display

int rastDisplayImageAsBitmap(const TPicture* image, const void*, const void*, const void*,
                             const void* fifth)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastDisplayImageAsBitmap");
    return rastReportError(fifth ? RAST_NOT_AVAILABLE : RAST_ARGUMENT_MISSING,
                           "rastDisplayImageAsBitmap");
}

int rastDisplayImageAsLineDraw(const TPicture* image, LineSegmentCallback segmentCallback,
                               int32_t b, int32_t c, int32_t d, int32_t e, const gExtents* window,
                               DisplayRowFilter filter, void* filterContext,
                               const ReducedRows* reduced)
{
    const char* context = "rastDisplayImageAsLineDraw";
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, context);
    if (!window || !segmentCallback)
        return rastReportError(RAST_ARGUMENT_MISSING, context);
    if (!windowInside(image, window))
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, context);
    return DisplayTPictureAsLines(image, segmentCallback, c, b, e, d, window->ymin, window->xmin,
                                  window->ymax, window->xmax, filter, filterContext, reduced);
}

int rastDisplayImage(const TPicture* image, void* context, RastDisplayBegin begin,
                     RastDisplayEnd end, int32_t* slineBuffer, ScaleSlineCallback rowSink,
                     uint32_t* wordBuffer, ScaleWordCallback wordSink, int32_t b, int32_t c,
                     int32_t d, int32_t e, const gExtents* window)
{
    const char* name = "rastDisplayImage";
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, name);
    if (!window || (!rowSink && !wordSink) || (rowSink && !slineBuffer) ||
        (wordSink && !wordBuffer))
        return rastReportError(RAST_ARGUMENT_MISSING, name);
    if (!windowInside(image, window))
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, name);
    if (begin && !begin(context, c, b, e, d))
        return 0;
    const int result =
        ScaleTPictureWindow(image, context, slineBuffer, rowSink, wordBuffer, wordSink, c, b, e, d,
                            window->ymin, window->xmin, window->ymax, window->xmax);
    if (end && !end(context))
        return 0;
    return result;
}
