// Public raster interface.
//
//   rastAllocImage, rastImageSize, rastAllocRegisterImage, rastFreeImage, rastClearImage,
//   rastCopyImage, rastResizeImage, rastPackBlackImage, rastPackWhiteImage,
//   rastImageIsAllBlack, rastImageIsAllWhite, rastGetImageHeight,
//   rastGetImageWidth, rastGetImageRowDPI, rastGetImageColumnDPI,
//   rastSetImageDPI, rastGetImageBounds
//   rastSetGCLineWidth, rastSetGCColor, rastGetGCColor
//   rastOrImage, rastAndImage, rastXorImage, rastAndNotImage, rastNotImage,
//   rastImageAndImage, rastOrImageTwice
//   rastUndoProtectImage, rastUndoDisableImage, rastUndoEnableImage,
//   rastUndoAbandonImage, rastUndoResetImage, rastUndoToggleImage,
//   rastUndoInquireImage
//   rastPixelIsBlack, rastPixelIsWhite, rastFindClosestBlackPixel
//   getRastPointsBuffer, rastPointsBuffer, rastPointsCapacity,
//   CopyOrSameImage, StoreScaledRow
//
// Each entry point reports at most one code, in the order of its checks;
// an inner failure leaves the inner code. Outputs are written only on
// success.
#include "raster/picture/rast_image.h"

#include "raster/picture/picture_boolean.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/sline.h"
#include "raster/picture/tpicture_undo.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// Puts a checked interface in front of the TPicture routines: sizes and coordinates arrive as
// doubles, the helpers below bring them into 32-bit range, and the work then passes to a TPicture
// function. A 0 from a query can be a real answer or a refused argument, and the rast last error
// tells the two apart. The state kept here is this point buffer: a caller first runs
// getRastPointsBuffer, then takes the address from rastPointsBuffer, because growing the buffer
// replaces its storage. The transform code builds on CopyOrSameImage to choose its target and on
// StoreScaledRow to store scaled rows.
std::vector<int32_t> gPoints; // x, y pairs; kept between calls

// floor(v + 0.5) as a picture side, or false when it is not 1 .. 2^31 - 1.
bool roundSide(double v, uint32_t* out)
{
    const double r = std::floor(v + 0.5);
    // The test is negated so that NaN, which fails both comparisons, is refused as well. 0.5
    // rounds to 1 and passes, 0.4 rounds to 0 and is refused, and 2147483647.5 rounds to 2^31 and
    // is refused.
    if (!(r >= 1 && r <= double(TPICTURE_MAX_SIDE)))
        return false;
    *out = static_cast<uint32_t>(r);
    return true;
}

// Truncates a coordinate toward zero into 32 bits, saturating.
int32_t truncCoordinate(double v)
{
    // Range tests come before the cast because converting an out-of-range double to int32_t is
    // undefined. NaN also lands in this branch and becomes 0; -3.7 passes both tests and becomes
    // -3.
    if (!(v > -2147483648.0))
        return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

// Tests the untruncated coordinates, so -0.5 is outside although it would truncate to column 0.
// With 100 columns, 99.7 is inside and belongs to column 99, while 100.0 is outside. NaN fails the
// comparisons and counts as outside.
bool insideImage(const TPicture* image, const gPoint* p)
{
    return p->x >= 0 && p->y >= 0 && p->x < double(image->columns) && p->y < double(image->rows);
}

// Shared gate of the two-picture operations: answers 1 when they may go on, or 0 with the error
// already reported under the caller's name. Missing pictures are tested before the mode, so a call
// wrong in both ways reports RAST_IMAGE_MISSING.
int checkCombination(const TPicture* target, const TPicture* source, int32_t mode,
                     const char* context)
{
    if (!target || !source)
        return rastReportError(RAST_IMAGE_MISSING, context);
    if (mode != 0 && mode != 1)
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, context);
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Images

TPicture* rastAllocImage(double height, double width)
{
    // Height gives the rows and comes first; width gives the columns. A height of 10.5 and a width
    // of 20.4 make 11 rows by 20 columns.
    uint32_t rows, columns;
    if (!roundSide(height, &rows) || !roundSide(width, &columns)) {
        rastReportError(RAST_SIZE_OUT_OF_RANGE, "rastAllocImage");
        return nullptr;
    }
    return AllocTPicture(rows, columns);
}

// Uses the same rounding as rastAllocImage, so the two must change together. The results stay in
// locals until the size is known to fit, which leaves the caller's variables alone on refusal.
int rastImageSize(double height, double width, uint32_t* rows, uint32_t* columns)
{
    uint32_t r, c;
    if (!roundSide(height, &r) || !roundSide(width, &c)) {
        rastReportError(RAST_SIZE_OUT_OF_RANGE, "rastAllocImage");
        return 0;
    }
    if (!TPictureSizeFits(r, c))
        return 0;
    *rows = r;
    *columns = c;
    return 1;
}

// Takes its size from the given image, not its content: rastTranslateImageData returns such a
// picture as the white result when nothing stays visible.
TPicture* rastAllocRegisterImage(const TPicture* image)
{
    if (!image) {
        rastReportError(RAST_IMAGE_MISSING, "rastAllocRegisterImage");
        return nullptr;
    }
    return AllocSameTPicture(image);
}

int rastFreeImage(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastFreeImage");
    FreeTPicture(image);
    return 1;
}

int rastClearImage(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastClearImage");
    ClearTPicture(image);
    return 1;
}

TPicture* rastCopyImage(const TPicture* image)
{
    if (!image) {
        rastReportError(RAST_IMAGE_MISSING, "rastCopyImage");
        return nullptr;
    }
    return CopyTPicture(image);
}

// On success the returned picture takes the place of the one passed in, whose pointer must no
// longer be used. On null the caller still owns the original and must free it.
TPicture* rastResizeImage(TPicture* image, double height, double width)
{
    if (!image) {
        rastReportError(RAST_IMAGE_MISSING, "rastResizeImage");
        return nullptr;
    }
    uint32_t rows, columns;
    if (!roundSide(height, &rows) || !roundSide(width, &columns)) {
        rastReportError(RAST_SIZE_OUT_OF_RANGE, "rastResizeImage");
        return nullptr;
    }
    TPicture* resized = ResizeTPicture(image, rows, columns);
    // ResizeTPicture signals failure by handing back the picture it was given, which is turned
    // into null here.
    return resized == image ? nullptr : resized;
}

int rastPackBlackImage(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastPackBlackImage");
    PackBlackTPicture(image);
    return 1;
}

int rastPackWhiteImage(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastPackWhiteImage");
    PackWhiteTPicture(image);
    return 1;
}

// A missing image also answers 0, the same as an image that is not all black.
int rastImageIsAllBlack(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastImageIsAllBlack");
    return TPictureIsAllBlack(image);
}

int rastImageIsAllWhite(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastImageIsAllWhite");
    return TPictureIsAllWhite(image);
}

double rastGetImageHeight(const TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastGetImageHeight");
    return image->rows;
}

double rastGetImageWidth(const TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastGetImageWidth");
    return image->columns;
}

double rastGetImageRowDPI(const TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastGetImageRowDPI");
    return image->rowDPI;
}

double rastGetImageColumnDPI(const TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastGetImageColumnDPI");
    return image->columnDPI;
}

int rastSetImageDPI(TPicture* image, double rowDPI, double columnDPI)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastSetImageDPI");
    // The values are narrowed to float, so the getters may return a slightly different number than
    // was set: 0.1 does not read back as exactly 0.1.
    image->rowDPI = static_cast<float>(rowDPI);
    image->columnDPI = static_cast<float>(columnDPI);
    return 1;
}

// Bounds are those of the tiles that hold black, not of the black pixels themselves, so they may
// be wider than the drawing. The maxima are inclusive: they name the last column and row, not the
// one after.
int rastGetImageBounds(const TPicture* image, double* xmin, double* ymin, double* xmax,
                       double* ymax)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastGetImageBounds");
    if (!xmin || !ymin || !xmax || !ymax)
        return rastReportError(RAST_ARGUMENT_MISSING, "rastGetImageBounds");
    uint32_t x0, y0, x1, y1;
    // The last tiles can reach past the image's edge, hence the clamp below: if the tile bounds
    // end at column 127 in an image of 100 columns, xmax is 99.
    TPictureTileBounds(image, &x0, &y0, &x1, &y1);
    *xmin = x0;
    *ymin = y0;
    *xmax = std::min(x1, image->columns - 1);
    *ymax = std::min(y1, image->rows - 1);
    return 1;
}

// ---------------------------------------------------------------------------
// Graphics context

int rastSetGCLineWidth(rastGC* gc, double width)
{
    if (!gc)
        return rastReportError(RAST_NO_GRAPHICS_CONTEXT, "rastSetGCLineWidth");
    const double w = std::floor(width + 0.5);
    // Clamps before casting, since the cast is only defined within int32_t. 2.5 gives 3, while
    // 0.4, negative widths and NaN give 0, because each fails w > 0.
    gc->lineWidth = w >= 2147483647.0 ? INT32_MAX : w > 0 ? static_cast<int32_t>(w) : 0;
    return 1;
}

int rastSetGCColor(rastGC* gc, int32_t color)
{
    if (!gc)
        return rastReportError(RAST_NO_GRAPHICS_CONTEXT, "rastSetGCColor");
    if (color != 0 && color != 1)
        return rastReportError(RAST_VALUE_OUT_OF_RANGE, "rastSetGCColor");
    gc->color = color;
    return 1;
}

// A missing context answers 0, which is also the value for white.
int32_t rastGetGCColor(const rastGC* gc)
{
    if (!gc)
        return rastReportError(RAST_NO_GRAPHICS_CONTEXT, "rastGetGCColor");
    return gc->color;
}

// ---------------------------------------------------------------------------
// Combination

int rastOrImage(TPicture* target, TPicture* source, int32_t mode)
{
    if (!checkCombination(target, source, mode, "rastOrImage"))
        return 0;
    return TPictureOrTPicture(target, source, mode);
}

// The operation has no mode, so a constant 0 passes that check and only the pointers matter. The
// || stops at the first refusal, so a missing source is reported once, not once for each target.
int rastOrImageTwice(TPicture* first, TPicture* second, TPicture* source)
{
    if (!checkCombination(first, source, 0, "rastOrImageTwice") ||
        !checkCombination(second, source, 0, "rastOrImageTwice"))
        return 0;
    return TPictureOrTPictureTwice(first, second, source);
}

int rastAndImage(TPicture* target, TPicture* source, int32_t mode)
{
    if (!checkCombination(target, source, mode, "rastAndImage"))
        return 0;
    return TPictureAndTPicture(target, source, mode);
}

int rastXorImage(TPicture* target, TPicture* source, int32_t mode)
{
    if (!checkCombination(target, source, mode, "rastXorImage"))
        return 0;
    return TPictureXorTPicture(target, source, mode);
}

int rastAndNotImage(TPicture* target, TPicture* source, int32_t mode)
{
    if (!checkCombination(target, source, mode, "rastAndNotImage"))
        return 0;
    return TPictureAndNotTPicture(target, source, mode);
}

int rastNotImage(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastNotImage");
    if (NotTPicture(image))
        return 1;
    // The inversion changed nothing; the compound failure replaces the
    // inner code.
    rastClearLastError();
    return rastReportError(RAST_COMPOUND_FAILED, "rastNotImage");
}

int rastImageAndImage(TPicture* result, const TPicture* a, const TPicture* b)
{
    if (!a || !b || !result)
        return rastReportError(RAST_IMAGE_MISSING, "rastImageAndImage");
    // The result is cleared before a and b are read, so it must be a different picture from both.
    rastClearImage(result);
    return TPictureEqualsTPictureAndTPicture(result, a, b);
}

// ---------------------------------------------------------------------------
// Undo

int rastUndoProtectImage(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastUndoProtectImage");
    // Unlike the disable, enable, abandon, reset and toggle calls, which answer 1 for any image
    // given, protecting can fail, and that result is passed on.
    return UndoProtectTPicture(image);
}

int rastUndoDisableImage(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastUndoDisableImage");
    UndoDisableTPicture(image);
    return 1;
}

int rastUndoEnableImage(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastUndoEnableImage");
    UndoEnableTPicture(image);
    return 1;
}

int rastUndoAbandonImage(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastUndoAbandonImage");
    UndoAbandonTPicture(image);
    return 1;
}

int rastUndoResetImage(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastUndoResetImage");
    UndoResetTPicture(image);
    return 1;
}

int rastUndoToggleImage(TPicture* image)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastUndoToggleImage");
    UndoToggleTPicture(image);
    return 1;
}

int rastUndoInquireImage(TPicture* image, TPicture* difference)
{
    // The difference is itself a picture, so its absence is reported as a missing image and not as
    // a missing argument.
    if (!image || !difference)
        return rastReportError(RAST_IMAGE_MISSING, "rastUndoInquireImage");
    return UndoDiffTPicture(image, difference);
}

// ---------------------------------------------------------------------------
// Pixels

int rastPixelIsBlack(const TPicture* image, const gPoint* point)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastPixelIsBlack");
    if (!point)
        return rastReportError(RAST_ARGUMENT_MISSING, "rastPixelIsBlack");
    // Beyond the edges the plane counts as white: this answers 0 there and rastPixelIsWhite
    // answers 1, without an error.
    if (!insideImage(image, point))
        return 0;
    return TPicturePixelIsBlack(image, *point);
}

int rastPixelIsWhite(const TPicture* image, const gPoint* point)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastPixelIsWhite");
    if (!point)
        return rastReportError(RAST_ARGUMENT_MISSING, "rastPixelIsWhite");
    if (!insideImage(image, point))
        return 1;
    // The casts to unsigned are defined only because insideImage has already ruled out negative,
    // NaN and too large coordinates.
    return TPicturePixelIsWhite(image, static_cast<uint32_t>(point->x),
                                static_cast<uint32_t>(point->y));
}

int rastFindClosestBlackPixel(const TPicture* image, const gPoint* point, gPoint* out)
{
    if (!image)
        return rastReportError(RAST_IMAGE_MISSING, "rastFindClosestBlackPixel");
    if (!point || !out)
        return rastReportError(RAST_ARGUMENT_MISSING, "rastFindClosestBlackPixel");
    int32_t x, y;
    // There is no inside test here, so the search may start from a point off the image, with far
    // coordinates saturated to the 32-bit limits. Both coordinates are read before out is written,
    // so point and out may be the same object.
    if (!FindClosestBlackPixelTPicture(image, truncCoordinate(point->x), truncCoordinate(point->y),
                                       &x, &y))
        return 0;
    out->x = x;
    out->y = y;
    return 1;
}

// ---------------------------------------------------------------------------
// Helpers

int getRastPointsBuffer(int32_t vertexCount)
{
    // One pair more than the vertex count is reserved: 4 vertices ask for 5 pairs, that is 10
    // integers, and a negative count asks for 1 pair. The sum is done in 64 bits because INT32_MAX
    // + 1 would overflow; that count is refused below.
    const int64_t pairs = int64_t(vertexCount < 0 ? 0 : vertexCount) + 1;
    if (pairs <= rastPointsCapacity())
        return 1;
    // Swapping with an empty vector releases the old storage before the larger block is requested,
    // so the two never coexist. It also means that addresses obtained earlier are dead, and that
    // after a failure the capacity is 0 and rastPointsBuffer answers null.
    std::vector<int32_t>().swap(gPoints); // the old points are not kept
    if (pairs > INT32_MAX)
        return rastReportError(RAST_OUT_OF_MEMORY, "getRastPointsBuffer");
    try {
        gPoints.resize(size_t(pairs) * 2);
    } catch (const std::bad_alloc&) {
        return rastReportError(RAST_OUT_OF_MEMORY, "getRastPointsBuffer");
    }
    return 1;
}

int32_t* rastPointsBuffer()
{
    return gPoints.empty() ? nullptr : gPoints.data();
}

int32_t rastPointsCapacity()
{
    // Counts pairs, not integers. The cast fits because getRastPointsBuffer refuses more than
    // INT32_MAX pairs.
    return static_cast<int32_t>(gPoints.size() / 2);
}

// With flag 0 the caller's own picture comes back, so code that cleans up after a failure must
// compare the pointers and free only a real copy, as mirrorImage does.
TPicture* CopyOrSameImage(int32_t copyFlag, TPicture* image)
{
    return copyFlag ? rastCopyImage(image) : image;
}

// Returns the buffer for the next row, which is the same scan line again, or null when the row
// could not be stored. The sink may start below the top: in a picture of 3 rows, starting at row
// 1, two calls store rows 1 and 2 and a third answers null.
int32_t* StoreScaledRow(RastRowSink* sink)
{
    if (sink->row >= sink->picture->rows)
        return nullptr;
    if (!WriteSlineTPicture(sink->picture, sink->row, sink->sline, 1))
        return nullptr;
    // Advances only after the write succeeded, so on failure the sink still names the row that was
    // not stored.
    ++sink->row;
    return sink->sline;
}
