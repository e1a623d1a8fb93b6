// Thin lines: see thin_line.h.
#include "raster/draw/thin_line.h"

#include "raster/picture/rast_error.h"
#include "raster/picture/sline.h"
#include "raster/picture/tile_ops.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Positions p(k) = floor((k m + floor(d / 2)) / d), k = 0, 1, ...: the
// column offset of a steep line (m = a, d = dy) or the run starts of a
// shallow one (m = n, d = h).
struct LineWalk {
    int64_t quotient, remainder, divisor;
    int64_t position, error; // p(k) and (k m + floor(d / 2)) mod d

    // Starts at row k, which a clipped line may need far from its end.
    LineWalk(int64_t m, int64_t d, uint64_t k) : quotient(m / d), remainder(m % d), divisor(d)
    {
        const unsigned __int128 t = (unsigned __int128)k * uint64_t(m) + uint64_t(d / 2);
        position = int64_t(t / uint64_t(d));
        error = int64_t(t % uint64_t(d));
    }
    void next()
    {
        position += quotient;
        error += remainder;
        if (error >= divisor) {
            ++position;
            error -= divisor;
        }
    }
};

// The end points ordered top down, and the line's shape.
struct Line {
    int64_t x0, y0, dy, a, s;
    bool steep;
    Line(int32_t ax, int32_t ay, int32_t bx, int32_t by)
    {
        if (by < ay) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        x0 = ax;
        y0 = ay;
        dy = int64_t(by) - ay;
        const int64_t dx = int64_t(bx) - ax;
        s = dx < 0 ? -1 : 1;
        a = std::abs(dx);
        steep = dy > 0 && a <= dy;
    }
    LineWalk walk(uint64_t k) const
    {
        return steep ? LineWalk(a, dy, k) : LineWalk(a + 1, dy + 1, k);
    }
    // Columns of row y0 + k, from the walk at k (first <= last).
    void run(const LineWalk& w, int64_t& first, int64_t& last) const
    {
        if (steep) {
            first = last = x0 + s * w.position;
            return;
        }
        LineWalk after = w;
        after.next();
        const int64_t p = x0 + s * w.position, q = x0 + s * (after.position - 1);
        first = std::min(p, q);
        last = std::max(p, q);
    }
};

// ORs (black) or ANDs out (white) columns first..last of row y, inside the
// picture, straight into the tile words. A uniform entry of the colour
// needs nothing; one of the other colour becomes a tile of that colour.
int paintRun(TPicture* picture, uint32_t y, uint32_t first, uint32_t last, bool black)
{
    uint64_t* entries = picture->rowTable[y >> 5];
    const uint32_t k = y & 31;
    NoteTPictureRows(picture, y, y);
    for (uint32_t x = first; x <= last;) {
        const uint32_t c = x >> 5;
        const uint32_t stop = std::min(last, c * 32 + 31);
        uint64_t& e = entries[c];
        if (!TileEntryTile(e)) {
            if (black ? TileEntryBlack(e) : TileEntryWhite(e)) {
                x = stop + 1;
                continue;
            }
            uint32_t* tile = AllocTPictureTile(picture, black ? 0 : -1);
            if (!tile)
                return 0;
            e = TileEntryFromPointer(tile) | (e & TILE_ENTRY_SAVED);
        }
        const uint32_t mask = RunMask(x & 31, stop - x + 1);
        uint32_t& word = TileEntryPointer(e)[k];
        word = black ? word | mask : word & ~mask;
        x = stop + 1;
    }
    return 1;
}

bool inside(const TPicture* picture, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && uint32_t(x) < picture->columns && uint32_t(y) < picture->rows;
}

} // namespace

int DrawThinLineTPicture(TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         int32_t colour)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "DrawThinLineTPicture");
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y0 == y1) {
        const int32_t lo = std::min(x0, x1), hi = std::max(x0, x1);
        if (y0 < 0 || uint32_t(y0) >= picture->rows || hi < 0 ||
            int64_t(lo) >= int64_t(picture->columns))
            return 1;
        return FillSpanTPicture(picture, uint32_t(y0), uint32_t(std::max(lo, 0)),
                                std::min(uint32_t(hi), picture->columns - 1), colour);
    }
    if (!inside(picture, x0, y0) || !inside(picture, x1, y1))
        return ClipAndDrawThinLineTPicture(picture, x0, y0, x1, y1, colour);

    const Line line(x0, y0, x1, y1);
    const bool black = colour == 1;
    LineWalk w = line.walk(0);
    for (int64_t k = 0; k <= line.dy; ++k, w.next()) {
        int64_t first, last;
        line.run(w, first, last);
        if (!paintRun(picture, uint32_t(line.y0 + k), uint32_t(first), uint32_t(last), black))
            return 0;
    }
    return 1;
}

int ClipAndDrawThinLineTPicture(TPicture* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                int32_t colour)
{
    if (TPictureRecordsUndo(picture))
        return rastReportError(RAST_PICTURE_RECORDS_UNDO, "ClipAndDrawThinLineTPicture");
    const Line line(x0, y0, x1, y1);
    // Only the rows inside the picture are walked; the walk starts on the
    // first of them.
    const int64_t firstK = std::max<int64_t>(0, -line.y0);
    const int64_t lastK = std::min<int64_t>(line.dy, int64_t(picture->rows) - 1 - line.y0);
    if (firstK > lastK)
        return 1;
    const int64_t lastColumn = int64_t(picture->columns) - 1;
    LineWalk w = line.walk(uint64_t(firstK));
    for (int64_t k = firstK; k <= lastK; ++k, w.next()) {
        int64_t first, last;
        line.run(w, first, last);
        if (last < 0 || first > lastColumn)
            continue;
        if (!FillSpanTPicture(picture, uint32_t(line.y0 + k), uint32_t(std::max<int64_t>(first, 0)),
                              uint32_t(std::min(last, lastColumn)), colour))
            return 0;
    }
    return 1;
}
