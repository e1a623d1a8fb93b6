// Transform and display entry points of the rast interface.
//
// Translation and scaling
//   rastTranslateImageData, rastTranslateImage, rastScaleImageWindow,
//   rastScaleImageData, rastScaleImage
// Rotation, mirroring and shear
//   rastRotateImageData, rastRotateImage, rastMirrorImageData,
//   rastMirrorImage, rastDiagonalMirrorImage, rastHorizontalMirrorImage,
//   rastVerticalMirrorImage, rastShearImage
// Display
//   rastDisplayImageAsBitmap, rastDisplayImageAsLineDraw, rastDisplayImage
//
// The "Data" forms keep the image's size and transform its content about a
// point; the plain forms return a new image sized to hold the whole result.
// The rotation and mirror centres are read to half a pixel (twice the
// centre rounded to a whole number): a mirror about x = c maps column x to
// 2c - x, so (W - 1) / 2 is the centre line of an image W wide.
// Copy flag 1 leaves the caller's image alone; 0 hands it over: on success
// it may be replaced by (and freed for) the image returned, and the caller
// must continue with the returned pointer. On failure the caller's image is
// never freed and never half changed. Angles are radians, counter-clockwise
// on the screen (the toolbox turns clockwise for a positive angle, so these
// entry points negate them).
//
// Errors: 7 a null image, 6 a null argument, 8 a value out of range, 10 an
// entry point that is not available, 19 a transform that gave up before
// changing anything the caller sees; 1 or 3 from the steps below otherwise.
#pragma once

#include "raster/picture/rast_geometry.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/scale.h"
#include "raster/picture/tile_ops.h"
#include "raster/picture/tpicture.h"

#include <cstdint>

[[nodiscard]] TPicture* rastTranslateImageData(TPicture* image, double dx, double dy, int32_t copy);
[[nodiscard]] TPicture* rastTranslateImage(TPicture* image);
[[nodiscard]] TPicture* rastScaleImageWindow(const TPicture* image, double width, double height,
                                             const gExtents* window);
[[nodiscard]] TPicture* rastScaleImageData(TPicture* image, const gPoint* centre, double fy,
                                           double fx, int32_t copy);
[[nodiscard]] TPicture* rastScaleImage(TPicture* image, double fy, double fx, int32_t copy);

[[nodiscard]] TPicture* rastRotateImageData(TPicture* image, const gPoint* centre, double angle,
                                            int32_t copy);
[[nodiscard]] TPicture* rastRotateImage(TPicture* image, double angle, gPoint* outPoint,
                                        int32_t copy);
[[nodiscard]] TPicture* rastMirrorImageData(TPicture* image, const gPoint* centre, double axisAngle,
                                            int32_t copy);
[[nodiscard]] TPicture* rastMirrorImage(TPicture* image, const void* axis, double angle);
[[nodiscard]] TPicture* rastDiagonalMirrorImage(TPicture* image, const void* second, int32_t copy);
[[nodiscard]] TPicture* rastHorizontalMirrorImage(TPicture* image, const void* second,
                                                  int32_t copy);
[[nodiscard]] TPicture* rastVerticalMirrorImage(TPicture* image, const void* second, int32_t copy);
[[nodiscard]] TPicture* rastShearImage(TPicture* image, double a, double b, int32_t copy);

// Display: the begin callback gets (context, target row, target column,
// target rows, target columns) and the end callback the context; 0 from
// either ends the call with 0.
using RastDisplayBegin = int (*)(void* context, int32_t row, int32_t column, int32_t rows,
                                 int32_t columns);
using RastDisplayEnd = int (*)(void* context);

int rastDisplayImageAsBitmap(const TPicture* image, const void*, const void*, const void*,
                             const void* fifth);
// With a filter, rows it declines are left to the caller (DisplayRowFilter).
int rastDisplayImageAsLineDraw(const TPicture* image, LineSegmentCallback segmentCallback,
                               int32_t b, int32_t c, int32_t d, int32_t e, const gExtents* window,
                               DisplayRowFilter filter = nullptr, void* filterContext = nullptr,
                               const ReducedRows* reduced = nullptr);
int rastDisplayImage(const TPicture* image, void* context, RastDisplayBegin begin,
                     RastDisplayEnd end, int32_t* slineBuffer, ScaleSlineCallback rowSink,
                     uint32_t* wordBuffer, ScaleWordCallback wordSink, int32_t b, int32_t c,
                     int32_t d, int32_t e, const gExtents* window);
