// Public raster interface: the plain functions through which the command
// layer and the raster-to-vector and cleaning code use the toolbox. An image
// is a TPicture pointer; every entry point checks its arguments once,
// reports a failure through the rast last error and answers 0 or null.
//
// Images
//   rastAllocImage, rastImageSize, rastAllocRegisterImage, rastFreeImage, rastClearImage,
//   rastCopyImage, rastResizeImage, rastPackBlackImage, rastPackWhiteImage,
//   rastImageIsAllBlack, rastImageIsAllWhite, rastGetImageHeight,
//   rastGetImageWidth, rastGetImageRowDPI, rastGetImageColumnDPI,
//   rastSetImageDPI, rastGetImageBounds
// Graphics context
//   rastSetGCLineWidth, rastSetGCColor, rastGetGCColor
// Combination
//   rastOrImage, rastAndImage, rastXorImage, rastAndNotImage, rastNotImage,
//   rastImageAndImage, rastOrImageTwice
// Undo
//   rastUndoProtectImage, rastUndoDisableImage, rastUndoEnableImage,
//   rastUndoAbandonImage, rastUndoResetImage, rastUndoToggleImage,
//   rastUndoInquireImage
// Pixels
//   rastPixelIsBlack, rastPixelIsWhite, rastFindClosestBlackPixel
// Helpers of the drawing and transform entry points
//   getRastPointsBuffer, rastPointsBuffer, CopyOrSameImage, StoreScaledRow
//
// Sizes are rounded with floor(v + 0.5); sizes below 1, above 2147483647 or
// not numbers are refused with rast error 9.
#pragma once

#include "raster/picture/tile_ops.h"
#include "raster/picture/tpicture.h"

#include <cstdint>

struct rastGC {
    int32_t color;     // 0 white, 1 black
    int32_t lineWidth; // whole pixels
};

[[nodiscard]] TPicture* rastAllocImage(double height, double width);
// The rows and columns rastAllocImage gives a picture of this height and
// width; 0 (rast error 9) for a size it refuses. Allocates nothing.
[[nodiscard]] int rastImageSize(double height, double width, uint32_t* rows, uint32_t* columns);
[[nodiscard]] TPicture* rastAllocRegisterImage(const TPicture* image);
int rastFreeImage(TPicture* image);
int rastClearImage(TPicture* image);
[[nodiscard]] TPicture* rastCopyImage(const TPicture* image);
[[nodiscard]] TPicture* rastResizeImage(TPicture* image, double height, double width);
int rastPackBlackImage(TPicture* image);
int rastPackWhiteImage(TPicture* image);
int rastImageIsAllBlack(TPicture* image);
int rastImageIsAllWhite(TPicture* image);
double rastGetImageHeight(const TPicture* image);
double rastGetImageWidth(const TPicture* image);
double rastGetImageRowDPI(const TPicture* image);
double rastGetImageColumnDPI(const TPicture* image);
int rastSetImageDPI(TPicture* image, double rowDPI, double columnDPI);
int rastGetImageBounds(const TPicture* image, double* xmin, double* ymin, double* xmax,
                       double* ymax);

int rastSetGCLineWidth(rastGC* gc, double width);
int rastSetGCColor(rastGC* gc, int32_t color);
int32_t rastGetGCColor(const rastGC* gc);

[[nodiscard]] int rastOrImage(TPicture* target, TPicture* source, int32_t mode);
[[nodiscard]] int rastAndImage(TPicture* target, TPicture* source, int32_t mode);
// The source ORed into both targets, reading it once (TPictureOrTPictureTwice).
[[nodiscard]] int rastOrImageTwice(TPicture* first, TPicture* second, TPicture* source);
[[nodiscard]] int rastXorImage(TPicture* target, TPicture* source, int32_t mode);
[[nodiscard]] int rastAndNotImage(TPicture* target, TPicture* source, int32_t mode);
[[nodiscard]] int rastNotImage(TPicture* image);
[[nodiscard]] int rastImageAndImage(TPicture* result, const TPicture* a, const TPicture* b);

[[nodiscard]] int rastUndoProtectImage(TPicture* image);
int rastUndoDisableImage(TPicture* image);
int rastUndoEnableImage(TPicture* image);
int rastUndoAbandonImage(TPicture* image);
int rastUndoResetImage(TPicture* image);
int rastUndoToggleImage(TPicture* image);
[[nodiscard]] int rastUndoInquireImage(TPicture* image, TPicture* difference);

int rastPixelIsBlack(const TPicture* image, const gPoint* point);
int rastPixelIsWhite(const TPicture* image, const gPoint* point);
[[nodiscard]] int rastFindClosestBlackPixel(const TPicture* image, const gPoint* point,
                                            gPoint* out);

// The process-wide point buffer: pairs of 32-bit integers, reused by the
// polygon and polyline entry points.
[[nodiscard]] int getRastPointsBuffer(int32_t vertexCount);
int32_t* rastPointsBuffer();
int32_t rastPointsCapacity();

[[nodiscard]] TPicture* CopyOrSameImage(int32_t copyFlag, TPicture* image);

// Where scaled rows go: each call paints the scan line black into row `row`
// of the picture and moves on to the next row.
struct RastRowSink {
    TPicture* picture;
    int32_t* sline;
    uint32_t row;
};
int32_t* StoreScaledRow(RastRowSink* sink);
