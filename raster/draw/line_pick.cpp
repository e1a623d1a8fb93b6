// Straight line picking.
//
// Method: fill the mask into the output and AND the source in; cut the box
// out into a run picture (mirrored about the diagonal for a flat line);
// seed with runs that the picked line crosses, take the stroke width from
// their histogram, fit a line to their middles, sort runs onto it, refit,
// clean up pieces, forks, blobs and crossings, and paint the result back.
// The run pictures hand row lists to one another, so they are freed
// together when the pick ends.
#include "raster/draw/line_pick.h"

#include "raster/draw/crossing_repair.h"
#include "raster/draw/polygon_fill.h"
#include "raster/draw/run_trace_fit.h"
#include "raster/picture/mirror.h"
#include "raster/picture/picture_boolean.h"
#include "raster/picture/sline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr int32_t ROW_UNSET = 32767;

bool hasRun(const PPicture* p, int32_t row)
{
    return FirstRunInRow(p, row) != nullptr;
}

void clearRow(PPicture* p, int32_t row)
{
    if (row >= 0 && row < p->rows)
        ClearRowList(p, row);
}

// Kind 0: blocks of result rows touching a pick's row and shorter than
// maxWidth rows are end stubs of other strokes.
void TrimShortEndPieces(PPicture* result, int32_t y0, int32_t y1, int32_t maxWidth)
{
    if (y0 + maxWidth >= y1)
        return;
    if (hasRun(result, y0)) {
        int32_t e = y0;
        while (e + 1 <= y1 && hasRun(result, e + 1))
            ++e;
        if (e - y0 + 1 < maxWidth)
            for (int32_t row = y0; row <= e; ++row)
                clearRow(result, row);
    }
    if (hasRun(result, y1)) {
        int32_t s = y1;
        while (s - 1 >= y0 && hasRun(result, s - 1))
            --s;
        if (y1 - s + 1 < maxWidth)
            for (int32_t row = s; row <= y1; ++row)
                clearRow(result, row);
    }
}

// Kind 1: the blocks touching the picks' rows go whatever their length.
int DropEndPieces(PPicture* result, int32_t y0, int32_t y1)
{
    for (int32_t row = y0; row <= y1 && hasRun(result, row); ++row)
        clearRow(result, row);
    for (int32_t row = y1; row >= y0 && hasRun(result, row); --row)
        clearRow(result, row);
    for (int32_t row = y0; row <= y1; ++row)
        if (hasRun(result, row))
            return 1;
    return 0;
}

// Kind 1: each end carried on through the rejected material next to it.
int ExtendEndsThroughBlobs(const PPicture* work, const PPicture* result, int32_t y0, int32_t y1,
                           int32_t* startRow, int32_t* endRow)
{
    int32_t f = y0, l = y1;
    while (f <= y1 && !hasRun(result, f))
        ++f;
    if (f > y1)
        return 0;
    while (!hasRun(result, l))
        --l;
    int32_t s = f - 1;
    while (s >= y0 && hasRun(work, s))
        --s;
    *startRow = s >= y0 ? s : y0 - 1;
    int32_t e = l + 1;
    while (e <= y1 && hasRun(work, e))
        ++e;
    *endRow = e <= y1 ? e : y1 + 1;
    return 1;
}

// Kind 2: pieces at the picks' rows are cut, and the ends read from the
// rejected material there.
int CutEndPieces(const PPicture* work, PPicture* result, int32_t y0, int32_t y1, int32_t w,
                 int32_t* startRow, int32_t* endRow)
{
    if (!hasRun(result, y0)) {
        *startRow = hasRun(work, y0) ? y0 : ROW_UNSET;
    } else {
        int32_t i = y0;
        for (; i <= y1 && hasRun(result, i); ++i)
            clearRow(result, i);
        if (i >= y1)
            return 0;
        *startRow = hasRun(work, i) ? i : i - w;
    }
    if (!hasRun(result, y1)) {
        *endRow = hasRun(work, y1) ? y1 : ROW_UNSET;
    } else {
        int32_t i = y1;
        for (; i >= y0 && hasRun(result, i); --i)
            clearRow(result, i);
        if (i <= y0)
            return 0;
        *endRow = hasRun(work, i) ? i : i + w;
    }
    return 1;
}

int EndRowsFromWork(const PPicture* work, const PPicture* result, int32_t y0, int32_t y1,
                    int32_t* startRow, int32_t* endRow)
{
    const bool bothUnset = *startRow == ROW_UNSET && *endRow == ROW_UNSET;
    if (*startRow == ROW_UNSET) {
        int32_t row = y0;
        while (row < y1 && !hasRun(work, row))
            ++row;
        if (row >= y1)
            return 0;
        *startRow = row;
    }
    if (*endRow == ROW_UNSET) {
        int32_t row = y1;
        while (row > y0 && !hasRun(work, row))
            --row;
        if (row > y0)
            *endRow = row;
    }
    if (bothUnset) {
        bool gap = false;
        for (int32_t row = *startRow; row <= std::min(*endRow, y1) && !gap; ++row)
            gap = !hasRun(work, row);
        if (!gap || *endRow == ROW_UNSET)
            return 0;
    }
    // No rejected material at the end either: the end is the last traced
    // row, or the pick's own row, never the unset marker.
    if (*endRow == ROW_UNSET) {
        int32_t row = y1;
        while (row > *startRow && !hasRun(result, row))
            --row;
        *endRow = row > *startRow ? row : y1;
    }
    return 1;
}

} // namespace

int ComputeLinePickMask(int32_t x1, int32_t y1, int32_t x2, int32_t y2, LinePickMask* mask)
{
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    if (dx == 0 && dy == 0)
        return 0;
    const int64_t L = static_cast<int64_t>(std::sqrt(double(dx * dx + dy * dy)));
    const int64_t e = LINE_PICK_BAND;
    auto set = [&](int k, int64_t x, int64_t y) {
        mask->corners[k][0] = static_cast<int32_t>(x);
        mask->corners[k][1] = static_cast<int32_t>(y);
    };
    mask->mirror = std::llabs(dy) < std::llabs(dx);
    if (mask->mirror) {
        int64_t xl = x1, yl = y1, xr = x2, yr = y2;
        if (x2 < x1)
            std::swap(xl, xr), std::swap(yl, yr);
        const int64_t s = e * (yr - yl) / (xr - xl), h = e * L / (xr - xl);
        set(0, xl - e, yl - s + h);
        set(1, xl - e, yl - s - h);
        set(2, xr + e, yr + s - h);
        set(3, xr + e, yr + s + h);
    } else {
        int64_t xt = x1, yt = y1, xb = x2, yb = y2;
        if (y2 < y1)
            std::swap(xt, xb), std::swap(yt, yb);
        const int64_t s = e * (xb - xt) / (yb - yt), h = e * L / (yb - yt);
        set(0, xt - s - h, yt - e);
        set(1, xt - s + h, yt - e);
        set(2, xb + s + h, yb + e);
        set(3, xb + s - h, yb + e);
    }
    int32_t minX = mask->corners[0][0], maxX = minX, minY = mask->corners[0][1], maxY = minY;
    for (auto& c : mask->corners) {
        minX = std::min(minX, c[0]);
        maxX = std::max(maxX, c[0]);
        minY = std::min(minY, c[1]);
        maxY = std::max(maxY, c[1]);
    }
    mask->x0 = minX;
    mask->y0 = minY;
    mask->width = maxX - minX + 1;
    mask->height = maxY - minY + 1;
    return 1;
}

int TraceLinePPicture(PPicture* source, PPicture* work, PPicture* result, int32_t x1, int32_t y1,
                      int32_t x2, int32_t y2, int32_t band, int32_t tolerance, int32_t kind,
                      int32_t close, int32_t ends[4], int16_t* width)
{
    fitState.circleX = fitState.circleY = 0;
    fitState.radius = 0;
    const int32_t y0 = std::min(y1, y2), yEnd = std::max(y1, y2);
    if (y0 == yEnd)
        return 0;
    if (close == 1) {
        if (!DilatePPicture(source, work))
            return 0;
        ClearPPicture(source);
        if (!ErodePPicture(work, source))
            return 0;
        ClearPPicture(work);
    }

    // Seed: runs that the picked line crosses, within the tolerance.
    int32_t histogram[WIDTH_HISTOGRAM_SIZE];
    ClearWidthHistogram(histogram);
    for (int32_t row = std::max(y0, 0); row <= yEnd && row < source->rows; ++row)
        for (const PSlice* r = source->rowHeads[row]; r; r = r->next) {
            const int32_t c = static_cast<int32_t>(
                (int64_t(x1) * (y2 - y1) + int64_t(x1 - x2) * (y1 - row)) / (y2 - y1));
            const int32_t length = r->end - r->start + 1;
            if (r->start - tolerance <= c && c <= r->end + tolerance) {
                if (!BlackPSlice(work, r->start, row, length))
                    return 0;
                if (length < WIDTH_HISTOGRAM_SIZE)
                    ++histogram[length];
            }
        }
    int32_t w = WidthHistogramPeak(histogram);
    if (w > band * 3 / 2)
        return 0;
    int32_t maxW = w + 4;

    auto fit = [](const PPicture* p, int32_t from, int32_t to, int32_t maxWidth, bool firstOnly,
                  int32_t tol) {
        LsqReset(LSQ_LINE_MODE);
        if (firstOnly)
            AddFirstRunMiddlesToFit(p, from, to, maxWidth, 0);
        else
            AddRunMiddlesToFit(p, maxWidth, 0);
        LsqFitLine();
        if (fitState.lineDy == 0)
            return false;
        fitState.lineConstant =
            int32_t(fitState.lineX) * fitState.lineDy - int32_t(fitState.lineY) * fitState.lineDx;
        fitState.lineTolerance = tol;
        return true;
    };
    if (!fit(work, 0, 0, maxW, false, 4))
        return 0;
    if (!FilterCurveRuns(work, result, y0, yEnd, maxW, RunNearLine))
        return 0;
    ClearWidthHistogram(histogram);
    fitState.lineTolerance = 0;
    if (!GatherCurveRuns(source, work, result, y0, yEnd, maxW, RunNearLine, histogram))
        return 0;
    w = WidthHistogramPeak(histogram);
    maxW = w + 4;
    if (!fit(result, y0, yEnd, w, true, 3))
        return 0;
    if (!RecheckCurveRuns(source, work, result, y0, yEnd, maxW, RunNearLine) ||
        !BridgeCurveGaps(source, work, result, y0, yEnd, w, maxW))
        return 0;
    TrimTaperedRuns(work, result, y0, yEnd, w);

    int32_t startRow = ROW_UNSET, endRow = ROW_UNSET;
    if (kind == 1) {
        if (!DropEndPieces(result, y0, yEnd))
            return 0;
        PruneCurveBranches(source, work, result, y0, yEnd, LineColumnAtRow, maxW);
        if (!ExtendEndsThroughBlobs(work, result, y0, yEnd, &startRow, &endRow))
            return 0;
    } else if (kind == 2) {
        if (!CutEndPieces(work, result, y0, yEnd, w, &startRow, &endRow))
            return 0;
        PruneCurveBranches(source, work, result, y0, yEnd, LineColumnAtRow, maxW);
        if (!EndRowsFromWork(work, result, y0, yEnd, &startRow, &endRow))
            return 0;
    } else {
        TrimShortEndPieces(result, y0, yEnd, maxW);
        PruneCurveBranches(source, work, result, y0, yEnd, LineColumnAtRow, maxW);
    }
    if (!RepairCrossings(source, work, result, y0, yEnd, maxW, LineColumnAtRow))
        return 0;
    if (kind != 1 && kind != 2) {
        startRow = y0;
        while (startRow <= yEnd && !hasRun(result, startRow))
            ++startRow;
        if (startRow > yEnd)
            return 0;
        endRow = yEnd;
        while (!hasRun(result, endRow))
            --endRow;
    }

    // Width across the line, in tenths of a pixel: the traced pixels over
    // the length they span along the line, that is their mean run width
    // times the cosine of the slant. (The histogram's peak, one more than
    // the most frequent run, only bounds the runs accepted above.) The
    // ends are pulled in by half of it.
    const int32_t ady = std::abs(int32_t(fitState.lineDy));
    const int32_t D = RoundedISqrt(int32_t(fitState.lineDy) * fitState.lineDy +
                                   int32_t(fitState.lineDx) * fitState.lineDx);
    int64_t area = 0, tracedRows = 0;
    for (int32_t row = std::max(y0, 0); row <= yEnd && row < result->rows; ++row) {
        const PSlice* r = FirstRunInRow(result, row);
        tracedRows += r != nullptr;
        for (; r; r = r->next)
            area += r->end - r->start + 1;
    }
    if (tracedRows == 0) { // nothing between the picks' rows: the most frequent run
        area = w - 1;
        tracedRows = 1;
    }
    const int32_t v = static_cast<int32_t>(area * 10 * ady / (tracedRows * D));
    *width = static_cast<int16_t>(v / 10 + (v % 10 >= 5 ? 1 : 0));
    const int32_t pull = static_cast<int32_t>(int64_t(v) * ady / D) / 20;
    startRow += pull;
    endRow -= pull;
    ends[0] = LineColumnAtRow(startRow);
    ends[1] = startRow;
    ends[2] = LineColumnAtRow(endRow);
    ends[3] = endRow;
    return 1;
}

int SelectLineTPicture(TPicture* source, TPicture* output, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, int32_t kind, int32_t close, int32_t tolerance, int32_t* sx,
                       int32_t* sy, int32_t* ex, int32_t* ey, int16_t* width)
{
    *sx = *sy = *ex = *ey = 0;
    *width = 0;
    LinePickMask mask;
    if (!ComputeLinePickMask(x1, y1, x2, y2, &mask))
        return 0;
    int32_t bx0 = mask.x0, by0 = mask.y0;
    int32_t cx0 = std::max(bx0, 0), cy0 = std::max(by0, 0);
    int32_t cx1 = static_cast<int32_t>(
        std::min<int64_t>(int64_t(bx0) + mask.width - 1, int64_t(output->columns) - 1));
    int32_t cy1 = static_cast<int32_t>(
        std::min<int64_t>(int64_t(by0) + mask.height - 1, int64_t(output->rows) - 1));
    if (cx0 >= cx1 || cy0 >= cy1 || mask.width > PPICTURE_MAX_SIDE ||
        mask.height > PPICTURE_MAX_SIDE)
        return 0;
    tolerance = PickTolerance(tolerance);

    bool mirrored = false;
    PPicture* runs[3] = {};
    int32_t* sline = nullptr;
    auto fail = [&] {
        *width = 0;
        return AbandonPick(output, runs, 3, sline, mirrored);
    };

    PolygonVertex corners[4];
    for (int k = 0; k < 4; ++k)
        corners[k] = PolygonVertex{mask.corners[k][1], mask.corners[k][0]};
    if (!FillPolygonTPicture(output, corners, 4, 1) || !TPictureAndTPicture(output, source, 0))
        return fail();

    int32_t px1 = x1 - bx0, py1 = y1 - by0, px2 = x2 - bx0, py2 = y2 - by0;
    int32_t boxW = mask.width, boxH = mask.height;
    if (mask.mirror) {
        if (!MirrorDiagonalTPicture(output))
            return fail();
        mirrored = true;
        std::swap(bx0, by0);
        std::swap(cx0, cy0);
        std::swap(cx1, cy1);
        std::swap(boxW, boxH);
        std::swap(px1, py1);
        std::swap(px2, py2);
    }

    for (PPicture*& p : runs)
        if (!(p = AllocPPicture(boxH, boxW)))
            return fail();
    PPicture* src = runs[0];
    if (!(sline = alloc_sline(static_cast<int32_t>(output->columns))))
        return fail();
    for (int32_t y = cy0; y <= cy1; ++y) {
        ReadSlineTPicture(output, uint32_t(y), sline, uint32_t(cx0), uint32_t(cx1), nullptr);
        for (const int32_t* s = sline; s[0] >= 0; s += 2)
            if (!BlackPSlice(src, s[0] - bx0, y - by0, s[1] - s[0]))
                return fail();
    }
    ClearTPicture(output);

    int32_t ends[4];
    if (!TraceLinePPicture(src, runs[1], runs[2], px1, py1, px2, py2, LINE_PICK_BAND, tolerance,
                           kind, close, ends, width))
        return fail();

    const PPicture* result = runs[2];
    for (int32_t row = 0; row < result->rows; ++row)
        for (const PSlice* r = result->rowHeads[row]; r; r = r->next)
            if (!FillSpanTPicture(output, uint32_t(row + by0), uint32_t(r->start + bx0),
                                  uint32_t(r->end + bx0), 1))
                return fail();
    for (PPicture*& p : runs) {
        FreePPicture(p);
        p = nullptr;
    }
    free_sline(sline);
    sline = nullptr;

    int32_t s0 = ends[0] + bx0, s1 = ends[1] + by0, e0 = ends[2] + bx0, e1 = ends[3] + by0;
    if (mirrored) {
        std::swap(s0, s1);
        std::swap(e0, e1);
        if (!MirrorDiagonalTPicture(output))
            return fail();
        mirrored = false;
    }
    *sx = s0;
    *sy = s1;
    *ex = e0;
    *ey = e1;
    return 1;
}
