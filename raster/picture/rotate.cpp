// Rotation by any angle.
//
//   RotateTPicture, RotatePointTPicture
//   RotateSmallCwTPicture, RotateSmallCcwTPicture
//   RotateSmallCwPoint, RotateSmallCcwPoint
//   ShearDownTPicture, ShearUpTPicture
//
// Method: an angle t in [0, 2 pi) is split into the nearest quarter turn
// (Rotate90/180/270TPicture, exact and cheap) and a rest r of at most
// pi / 4, done as three shears (Paeth): with T = tan(r / 2), S = sin(r),
//   clockwise      shear up by T, transpose, shear down by S, transpose,
//                  shear up by T
//   anticlockwise  shear down by T, transpose, shear up by S, transpose,
//                  shear down by T.
// A shear moves row i sideways by a whole number of pixels, so every pixel
// lands on exactly one pixel; the error against the exact rotation is at
// most about 1.5 pixels per shear.
//
// Cost: one read and one write per row word per shear (the row is read
// already moved by the shift mod 32 into the words from tile column
// shift / 32 of a buffer of 32 rows, which is stored a tile at a time);
// uniform areas become uniform entries. Each shear widens the picture by the
// largest shift plus one tile column for the word-aligned write; the result
// holds the content somewhere inside, and RotatePointTPicture says where.
//
// The shift of row i is computed as rnd(i x) directly (not accumulated), so
// the picture operations and the point mappings agree exactly.
#include "raster/picture/rotate.h"

#include "raster/picture/mirror.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/sline.h"
#include "raster/picture/tile_row_writer.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

inline int64_t rnd(double v)
{
    return static_cast<int64_t>(v + 0.5);
}

double normalizedAngle(double t)
{
    t = std::fmod(t, 2 * kPi);
    return t < 0 ? t + 2 * kPi : t;
}

// down: row i moves by rnd(i x); up: by rnd((rows - 1 - i) x).
TPicture* shear(TPicture* p, double x, int32_t keep, bool down)
{
    const uint32_t H = p->rows, W = p->columns;
    const uint64_t columns = uint64_t(W) + uint64_t(rnd(double(H - 1) * x)) + 32;
    if (columns > TPICTURE_MAX_SIDE) {
        rastReportError(RAST_SIZE_OUT_OF_RANGE, down ? "ShearDownTPicture" : "ShearUpTPicture");
        return nullptr;
    }
    TPicture* q = AllocTPicture(H, uint32_t(columns));
    if (!q)
        return nullptr;
    q->columnDPI = p->columnDPI;
    q->rowDPI = p->rowDPI;
    TileRowWriter writer;
    if (!BeginTileRowWriter(&writer, q)) {
        FreeTPicture(q);
        return nullptr;
    }
    bool ok = true;
    for (uint32_t y = 0; y < H && ok; ++y) {
        const auto s = uint32_t(rnd(double(down ? y : H - 1 - y) * x));
        uint32_t* row = TileRowWriterRow(&writer, y);
        if (!(ok = row != nullptr))
            break;
        // At most BitmapStringWords(W) + 1 words from tile column s / 32:
        // the 32 extra columns of q leave room for them.
        GetRowWordsShiftedTPicture(p, y, 0, W - 1, nullptr, row + (s >> 5), int32_t(s & 31));
    }
    ok = EndTileRowWriter(&writer) && ok;
    if (!ok) {
        FreeTPicture(q);
        return nullptr;
    }
    if (!keep)
        FreeTPicture(p);
    return q;
}

bool noPixelMoves(uint32_t rows, uint32_t columns, double T, double S)
{
    return double(rows - 1) * T + 0.5 < 1 && double(columns - 1) * S + 0.5 < 1;
}

// The three shears; first and last by T in direction `outer`, the middle
// one by S in the other direction.
TPicture* rotateSmall(TPicture* p, double t, int32_t keep, bool clockwise)
{
    const double T = std::tan(t / 2), S = std::sin(t);
    if (noPixelMoves(p->rows, p->columns, T, S))
        return p;
    const bool outerDown = !clockwise;
    TPicture* a = shear(p, T, 1, outerDown);
    if (!a)
        return nullptr;
    if (!MirrorDiagonalTPicture(a)) {
        FreeTPicture(a);
        return nullptr;
    }
    TPicture* b = shear(a, S, 0, !outerDown);
    if (!b) {
        FreeTPicture(a);
        return nullptr;
    }
    if (!MirrorDiagonalTPicture(b)) {
        FreeTPicture(b);
        return nullptr;
    }
    TPicture* c = shear(b, T, 0, outerDown);
    if (!c) {
        FreeTPicture(b);
        return nullptr;
    }
    if (!keep)
        FreeTPicture(p);
    return c;
}

void rotateSmallPoint(int32_t* x, int32_t* y, uint32_t R, uint32_t C, double t, bool clockwise)
{
    const double T = std::tan(t / 2), S = std::sin(t);
    if (noPixelMoves(R, C, T, S))
        return;
    const double f = double(R - 1) * T;
    const int64_t W1 = int64_t(C) + int64_t(f + 32.5);
    int64_t X = *x, Y = *y;
    if (clockwise) {
        const int64_t x1 = X + rnd(double(int64_t(R) - 1 - Y) * T);
        const int64_t y1 = Y + rnd(double(x1) * S);
        const int64_t H2 = int64_t(R) + int64_t(double(W1 - 1) * S + 32.5);
        X = x1 + rnd(double(H2 - 1 - y1) * T);
        Y = y1;
    } else {
        const int64_t x1 = X + rnd(double(Y) * T);
        const int64_t y1 = Y + rnd(double(W1 - 1 - x1) * S);
        X = x1 + rnd(double(y1) * T);
        Y = y1;
    }
    *x = int32_t(X);
    *y = int32_t(Y);
}

} // namespace

TPicture* ShearDownTPicture(TPicture* picture, double factor, int32_t keep)
{
    return shear(picture, factor, keep, true);
}

TPicture* ShearUpTPicture(TPicture* picture, double factor, int32_t keep)
{
    return shear(picture, factor, keep, false);
}

TPicture* RotateSmallCwTPicture(TPicture* picture, double angle, int32_t keep)
{
    return rotateSmall(picture, angle, keep, true);
}

TPicture* RotateSmallCcwTPicture(TPicture* picture, double angle, int32_t keep)
{
    return rotateSmall(picture, angle, keep, false);
}

void RotateSmallCwPoint(int32_t* x, int32_t* y, uint32_t rows, uint32_t columns, double angle)
{
    rotateSmallPoint(x, y, rows, columns, angle, true);
}

void RotateSmallCcwPoint(int32_t* x, int32_t* y, uint32_t rows, uint32_t columns, double angle)
{
    rotateSmallPoint(x, y, rows, columns, angle, false);
}

TPicture* RotateTPicture(TPicture* picture, double angle, int32_t keep)
{
    const double t = normalizedAngle(angle);
    const double q = kPi / 4;
    if (!keep && TPictureRecordsUndo(picture)) {
        rastReportError(RAST_PICTURE_RECORDS_UNDO, "RotateTPicture");
        return nullptr;
    }
    if (t <= q)
        return RotateSmallCwTPicture(picture, t, keep);
    if (t >= 7 * q)
        return RotateSmallCcwTPicture(picture, 2 * kPi - t, keep);

    TPicture* w = picture;
    if (keep) {
        w = CopyTPicture(picture);
        if (!w)
            return nullptr;
    }
    const uint32_t rows = w->rows, columns = w->columns;
    int turned;
    int (*turnBack)(TPicture*);
    double rest;
    bool clockwise;
    if (t <= 3 * q) {
        turned = Rotate90TPicture(w);
        turnBack = Rotate270TPicture;
        clockwise = t > 2 * q;
        rest = clockwise ? t - 2 * q : 2 * q - t;
    } else if (t <= 5 * q) {
        turned = Rotate180TPicture(w);
        turnBack = Rotate180TPicture;
        clockwise = t > 4 * q;
        rest = clockwise ? t - 4 * q : 4 * q - t;
    } else {
        turned = Rotate270TPicture(w);
        turnBack = Rotate90TPicture;
        clockwise = t > 6 * q;
        rest = clockwise ? t - 6 * q : 6 * q - t;
    }
    if (!turned) {
        if (w != picture)
            FreeTPicture(w);
        return nullptr;
    }
    TPicture* r = clockwise ? RotateSmallCwTPicture(w, rest, 0) : RotateSmallCcwTPicture(w, rest, 0);
    if (r)
        return r;
    if (w != picture) {
        FreeTPicture(w);
    } else {
        // The caller's picture: turn it back. The turns grow it to whole
        // tiles and the pixels beyond its old size are white, so the old
        // size is simply restored.
        const int32_t error = rastGetLastError();
        if (turnBack(w)) {
            w->rows = rows;
            w->columns = columns;
        }
        rastClearLastError();
        rastReportError(error, "RotateTPicture");
    }
    return nullptr;
}

void RotatePointTPicture(const TPicture* picture, int32_t* x, int32_t* y, double angle)
{
    const double t = normalizedAngle(angle);
    const double q = kPi / 4;
    const uint32_t H = picture->rows, W = picture->columns;
    const int32_t Hp = int32_t(picture->tileRows * 32), Wp = int32_t(picture->tileColumns * 32);
    const int32_t X = *x, Y = *y;
    if (t <= q) {
        RotateSmallCwPoint(x, y, H, W, t);
    } else if (t <= 3 * q) {
        *x = Hp - 1 - Y;
        *y = X;
        if (t <= 2 * q)
            RotateSmallCcwPoint(x, y, W, uint32_t(Hp), 2 * q - t);
        else
            RotateSmallCwPoint(x, y, W, uint32_t(Hp), t - 2 * q);
    } else if (t <= 5 * q) {
        *x = Wp - 1 - X;
        *y = Hp - 1 - Y;
        if (t <= 4 * q)
            RotateSmallCcwPoint(x, y, uint32_t(Hp), uint32_t(Wp), 4 * q - t);
        else
            RotateSmallCwPoint(x, y, uint32_t(Hp), uint32_t(Wp), t - 4 * q);
    } else if (t < 7 * q) {
        *x = Y;
        *y = Wp - 1 - X;
        if (t <= 6 * q)
            RotateSmallCcwPoint(x, y, uint32_t(Wp), H, 6 * q - t);
        else
            RotateSmallCwPoint(x, y, uint32_t(Wp), H, t - 6 * q);
    } else {
        RotateSmallCcwPoint(x, y, H, W, 2 * kPi - t);
    }
}
