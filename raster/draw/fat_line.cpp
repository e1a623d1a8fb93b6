// Fat lines: see fat_line.h.
#include "raster/draw/fat_line.h"

#include "raster/draw/rectangle_fill.h"
#include "raster/picture/mirror.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/sline.h"
#include "raster/picture/tile_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

void setEdge(int32_t dx, int32_t dy, int32_t& edgeDx, int32_t& edgeDy, int32_t& step,
             int32_t& remainder, int32_t& error)
{
    edgeDx = dx;
    edgeDy = dy;
    step = dx / dy;
    remainder = dx % dy;
    error = dx < 0 ? -(dy / 2) : dy / 2;
}

void setLeftEdge(Slab& s, int32_t dx, int32_t dy)
{
    setEdge(dx, dy, s.leftDx, s.leftDy, s.leftStep, s.leftRemainder, s.leftError);
}

void setRightEdge(Slab& s, int32_t dx, int32_t dy)
{
    setEdge(dx, dy, s.rightDx, s.rightDy, s.rightStep, s.rightRemainder, s.rightError);
}

// One row down an edge. The error sum is 64-bit: near the 32-bit limits of
// dy the remainder added to the error would not fit.
inline void stepEdge(int32_t& column, int32_t& error, int32_t dx, int32_t dy, int32_t step,
                     int32_t remainder)
{
    column += step;
    int64_t e = int64_t(error) + remainder;
    if (dx < 0) {
        if (e <= -int64_t(dy)) {
            --column;
            e += dy;
        }
    } else if (e >= dy) {
        ++column;
        e -= dy;
    }
    error = int32_t(e);
}

// Clipped painting: each row is tested and cut, then painted through the
// engine's span call.
int paintClipped(TPicture* p, int64_t y, int32_t x0, int32_t x1, int32_t colour)
{
    if (y < 0 || y >= int64_t(p->rows) || x1 < x0 || x1 < 0 || int64_t(x0) >= int64_t(p->columns))
        return 1;
    const uint32_t a = uint32_t(std::max(x0, 0));
    const uint32_t b = uint32_t(std::min<int64_t>(x1, int64_t(p->columns) - 1));
    return FillSpanTPicture(p, uint32_t(y), a, b, colour);
}

// Direct painting: run masks ORed into (or their complement ANDed into) the
// row words of the tiles. The slab tests of DrawFatLineTPicture keep spans
// inside the picture; the cut here only guards against a corner rounded a
// pixel outward, and never changes what is painted otherwise.
int paintDirect(TPicture* p, int64_t y, int32_t x0, int32_t x1, int32_t colour)
{
    if (y < 0 || y >= int64_t(p->rows) || x1 < x0 || x1 < 0 || int64_t(x0) >= int64_t(p->columns))
        return 1;
    uint32_t s = uint32_t(std::max(x0, 0));
    const uint32_t e = uint32_t(std::min<int64_t>(x1, int64_t(p->columns) - 1)) + 1;
    uint64_t* row = p->rowTable[uint32_t(y) >> 5];
    const uint32_t k = uint32_t(y) & 31;
    NoteTPictureRows(p, uint32_t(y), uint32_t(y));
    const bool black = colour == 1;
    while (s < e) {
        const uint32_t c = s >> 5;
        const uint32_t stop = uint32_t(std::min<uint64_t>(e, (uint64_t(c) + 1) * 32));
        uint64_t& entry = row[c];
        if (!TileEntryTile(entry)) {
            if (black ? TileEntryBlack(entry) : TileEntryWhite(entry)) {
                s = stop;
                continue;
            }
            uint32_t* tile = AllocTPictureTile(p, black ? 0 : -1);
            if (!tile)
                return 0;
            entry = TileEntryFromPointer(tile) | (entry & 1); // a recorded entry stays recorded
        }
        uint32_t* tile = TileEntryPointer(entry);
        const uint32_t mask = RunMask(s & 31, stop - s);
        if (black)
            tile[k] |= mask;
        else
            tile[k] &= ~mask;
        s = stop;
    }
    return 1;
}

using PaintRow = int (*)(TPicture*, int64_t, int32_t, int32_t, int32_t);

// The slab walk: paint the row, then step both columns. A parallelogram
// walks its right column with the left edge's slope.
int walkSlab(TPicture* p, Slab* s, int32_t colour, bool parallelogram, PaintRow paint,
             const char* context)
{
    if (TPictureRecordsUndo(p))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, context);
    const int32_t rdx = parallelogram ? s->leftDx : s->rightDx;
    const int32_t rdy = parallelogram ? s->leftDy : s->rightDy;
    const int32_t rstep = parallelogram ? s->leftStep : s->rightStep;
    const int32_t rrem = parallelogram ? s->leftRemainder : s->rightRemainder;
    for (int64_t y = s->y0; y <= s->y1; ++y) {
        if (!paint(p, y, s->x0, s->x1, colour))
            return 0;
        stepEdge(s->x0, s->leftError, s->leftDx, s->leftDy, s->leftStep, s->leftRemainder);
        stepEdge(s->x1, s->rightError, rdx, rdy, rstep, rrem);
    }
    s->y0 = s->y1 + 1;
    return 1;
}

// Rounds sixteenths of a pixel to whole pixels, halves away from zero.
int32_t wholePixels(int64_t v)
{
    return int32_t(v < 0 ? (v - 8) / 16 : (v + 8) / 16);
}

} // namespace

int FillRhombusTPicture(TPicture* picture, Slab* slab, int32_t colour)
{
    return walkSlab(picture, slab, colour, false, paintDirect, "FillRhombusTPicture");
}

int ClipAndFillRhombusTPicture(TPicture* picture, Slab* slab, int32_t colour)
{
    return walkSlab(picture, slab, colour, false, paintClipped, "ClipAndFillRhombusTPicture");
}

int FillParallelogramTPicture(TPicture* picture, Slab* slab, int32_t colour)
{
    return walkSlab(picture, slab, colour, true, paintDirect, "FillParallelogramTPicture");
}

int ClipAndFillParallelogramTPicture(TPicture* picture, Slab* slab, int32_t colour)
{
    return walkSlab(picture, slab, colour, true, paintClipped, "ClipAndFillParallelogramTPicture");
}

void FatLineOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t dx,
                    int32_t dy, int32_t* topX, int32_t* topY, int32_t* bottomX, int32_t* bottomY,
                    int32_t* upperRow, int32_t* upperLeft, int32_t* upperRight, int32_t* lowerRow,
                    int32_t* lowerLeft, int32_t* lowerRight, int32_t* slopeX, int32_t* slopeY)
{
    // Products are 64-bit: dx x dy passes 2^31 from 46,341 pixels on each
    // side (an A0 sheet scanned at 1200 dpi), and 16 x width x length soon
    // after.
    const int64_t w = width, ldx = dx, ldy = dy;
    const double sumOfSquares = double(ldx) * double(ldx) + double(ldy) * double(ldy);
    int64_t len;
    if (std::abs(dx) < 32767 && std::abs(dy) < 32767)
        len = RoundedISqrt(dx * dx + dy * dy);
    else
        len = int64_t(std::sqrt(sumOfSquares));
    const int64_t u = 8 * w * ldy / len;
    const int64_t v = 8 * w * ldx / len;
    const int64_t k1x = 16 * int64_t(x0) - u, k1y = 16 * int64_t(y0) + v;
    const int64_t k2x = 16 * int64_t(x0) + u, k2y = 16 * int64_t(y0) - v;
    const int64_t k3x = 16 * int64_t(x1) - u, k3y = 16 * int64_t(y1) + v;
    const int64_t k4x = 16 * int64_t(x1) + u, k4y = 16 * int64_t(y1) - v;
    const int64_t wa = 16 * w * len / ldy;
    const int64_t wb = int64_t(double(16 * ldy) * (sumOfSquares / double(ldx * ldy)));

    int64_t tx, ty, bx, by, ur, ul, uh, lr, ll, lh;
    int32_t sx = dx, sy = dy;
    if (dx > 0) {
        tx = k2x, ty = k2y, bx = k3x, by = k3y;
        if (k1y < k4y) {
            ur = k1y, ul = k1x, uh = k1x + wa;
            lr = k4y, ll = k4x - wa, lh = k4x;
        } else if (k1y > k4y) {
            ur = k4y, ul = k4x - wb, uh = k4x;
            lr = k1y, ll = k1x, lh = k1x + wb;
            sx = -dy, sy = dx;
        } else {
            ur = lr = k1y, ul = ll = k1x, uh = lh = k4x;
        }
    } else {
        tx = k1x, ty = k1y, bx = k4x, by = k4y;
        if (k3y > k2y) {
            ur = k2y, ul = k2x - wa, uh = k2x;
            lr = k3y, ll = k3x, lh = k3x + wa;
        } else if (k3y < k2y) {
            ur = k3y, ul = k3x, uh = k3x - wb;
            lr = k2y, ll = k2x + wb, lh = k2x;
            sx = dy, sy = -dx;
        } else {
            ur = lr = k3y, ul = ll = k3x, uh = lh = k2x;
        }
    }
    *topX = wholePixels(tx), *topY = wholePixels(ty);
    *bottomX = wholePixels(bx), *bottomY = wholePixels(by);
    *upperRow = wholePixels(ur), *upperLeft = wholePixels(ul), *upperRight = wholePixels(uh);
    *lowerRow = wholePixels(lr), *lowerLeft = wholePixels(ll), *lowerRight = wholePixels(lh);
    *slopeX = sx, *slopeY = sy;
}

namespace {

// An axis-parallel line: the rectangle of columns xa..xb and rows ya..yb,
// clipped to the picture.
int fillClippedRectangle(TPicture* p, int64_t xa, int64_t ya, int64_t xb, int64_t yb,
                         int32_t colour)
{
    const int64_t lastColumn = int64_t(p->columns) - 1, lastRow = int64_t(p->rows) - 1;
    if (xb < 0 || yb < 0 || xa > lastColumn || ya > lastRow || xb < xa || yb < ya)
        return 1;
    return FillRectangleTPicture(
        p, uint32_t(std::max<int64_t>(xa, 0)), uint32_t(std::max<int64_t>(ya, 0)),
        uint32_t(std::min(xb, lastColumn)), uint32_t(std::min(yb, lastRow)), colour);
}

} // namespace

int DrawFatLineTPicture(TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        int32_t width, int32_t colour)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "DrawFatLineTPicture");
    // One colour rule for the whole line: the span painters take 1 as
    // black and anything else as white, and so must the rectangle fill.
    colour = colour == 1 ? 1 : 0;
    if (width < 1)
        return 1;
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64_t w = width;
    if (x0 == x1) {
        const int64_t xa = int64_t(x0) - w / 2;
        return fillClippedRectangle(picture, xa, y0, xa + w - 1, y1, colour);
    }
    if (y0 == y1) {
        const int64_t ya = int64_t(y0) - w / 2;
        return fillClippedRectangle(picture, std::min(x0, x1), ya, std::max(x0, x1), ya + w - 1,
                                    colour);
    }

    int32_t topX, topY, bottomX, bottomY, upperRow, upperLeft, upperRight, lowerRow, lowerLeft,
        lowerRight, sx, sy;
    FatLineOutline(x0, y0, x1, y1, width, x1 - x0, y1 - y0, &topX, &topY, &bottomX, &bottomY,
                   &upperRow, &upperLeft, &upperRight, &lowerRow, &lowerLeft, &lowerRight, &sx,
                   &sy);
    const int32_t lastColumn = int32_t(picture->columns - 1), lastRow = int32_t(picture->rows - 1);
    if ((upperRight < 0 && lowerRight < 0) || (upperLeft > lastColumn && lowerLeft > lastColumn) ||
        bottomY < 0 || topY > lastRow)
        return 1;

    // Top triangle: from the top vertex down to the row above the upper row.
    Slab s;
    s.x0 = s.x1 = topX;
    s.y0 = topY;
    s.y1 = upperRow - 1;
    if (sx < 0) {
        setLeftEdge(s, sx, sy);
        setRightEdge(s, sy, -sx);
    } else {
        setLeftEdge(s, -sy, sx);
        setRightEdge(s, sx, sy);
    }
    if (s.y1 < s.y0) {
        s.x0 = upperLeft;
        s.x1 = upperRight;
        s.y0 = s.y1 + 1;
    } else if (upperLeft >= 0 && upperRight <= lastColumn && s.y0 >= 0 && s.y1 <= lastRow) {
        if (!FillRhombusTPicture(picture, &s, colour))
            return 0;
    } else {
        if (!ClipAndFillRhombusTPicture(picture, &s, colour))
            return 0;
        s.x0 = upperLeft;
        s.x1 = upperRight;
    }

    // Middle band: both edges take the band's slope; the edge that already
    // had it goes on with its column and error term.
    s.y1 = lowerRow - 1;
    if (sx < 0) {
        setRightEdge(s, s.leftDx, s.leftDy);
        s.x1 = upperRight;
    } else {
        setLeftEdge(s, s.rightDx, s.rightDy);
        s.x0 = upperLeft;
    }
    if (s.y1 >= s.y0) {
        const bool inside = s.x0 >= 0 && s.x1 <= lastColumn && lowerLeft >= 0 &&
                            lowerRight <= lastColumn && s.y0 >= 0 && s.y1 <= lastRow;
        if (!(inside ? FillParallelogramTPicture : ClipAndFillParallelogramTPicture)(picture, &s,
                                                                                     colour))
            return 0;
    }

    // Bottom triangle: down to the bottom vertex.
    s.y1 = bottomY;
    if (sx < 0) {
        setLeftEdge(s, sy, -sx);
        s.x0 = lowerLeft;
    } else {
        setRightEdge(s, -sy, sx);
        s.x1 = lowerRight;
    }
    if (s.y1 >= s.y0) {
        const bool inside = s.x0 >= 0 && s.x1 <= lastColumn && s.y0 >= 0 && s.y1 <= lastRow;
        if (!(inside ? FillRhombusTPicture : ClipAndFillRhombusTPicture)(picture, &s, colour))
            return 0;
    }
    return 1;
}
