// Measuring, scan-line access, snapping, deskew and warping.
//
// REDIT_WIDTH measures a stroke from the runs around the black pixel
// nearest the point: the shorter of the horizontal and the vertical run
// through it is the stroke's cross-section, followed five rows each way to
// see how far it leans; a leaning run is longer than the stroke is wide by
// the factor hypot(dx, dy) / dy. Any step that finds no stroke is a
// failure, never a width.
//
// REDIT_SNAP cuts a square of side 2h, h = trunc(aperture + 20), around
// the point out of the selection image and every visible layer (each
// layer's point found through its own canvas), ORed together at one pixel
// per layer pixel, and snaps in it (rastSnapToVector). The query keeps the
// point's fraction of a pixel, so the displacement returned is exact: the
// snapped point is the source plus the result, in layer pixels. A layer
// whose box reaches over the image border gives only its part inside the
// image, in its place in the square. Squares wider than the vectorizer's
// 16-bit coordinates are refused (nothing found).
//
// REDIT_DESKEW turns the selection about a point by the smallest turn that
// brings a line of the given direction to the nearest axis. Everything the
// result needs (the turned picture, fresh work images, its undo
// protection) is made before anything is given up, so a failure leaves
// image and selection as they were: for lack of memory the selection goes
// back into the image, which stays whole, and the interpreter is released;
// for any other failure the selection stays.
#include "r2vtool/r2v_snap_vector.h"
#include "raster/draw/rast_select.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_commands.h"
#include "raster/edit/redit_selection.h"
#include "raster/edit/redit_state.h"
#include "raster/picture/rast_error.h"
#include "raster/picture/rast_image.h"
#include "raster/picture/rast_transform.h"
#include "raster/picture/sline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct Run {
    int32_t start, end; // end exclusive
};

// The measuring box of the image, one byte per pixel, readable along rows
// or (transposed) along columns.
struct Box {
    int32_t columns = 0, rows = 0;
    std::vector<uint8_t> px;
    bool transposed = false;

    int32_t lineCount() const { return transposed ? columns : rows; }
    int32_t lineLength() const { return transposed ? rows : columns; }
    bool black(int32_t line, int32_t i) const
    {
        return transposed ? px[size_t(i) * columns + line] : px[size_t(line) * columns + i];
    }
    std::vector<Run> runs(int32_t line) const
    {
        std::vector<Run> out;
        const int32_t n = lineLength();
        for (int32_t i = 0; i < n;) {
            if (!black(line, i)) {
                ++i;
                continue;
            }
            const int32_t s = i;
            while (i < n && black(line, i))
                ++i;
            out.push_back({s, i});
        }
        return out;
    }
};

// The first run with start <= at <= end.
const Run* runHolding(const std::vector<Run>& runs, int32_t at)
{
    for (const Run& r : runs)
        if (r.start <= at && at <= r.end)
            return &r;
    return nullptr;
}

struct Extent {
    int32_t minStart, maxStart, minLine, maxLine;
};

// Follows the stroke from `line` up to five lines in direction `step`.
void follow(const Box& box, int32_t line, Run run, int32_t step, Extent& ext)
{
    const int32_t n = run.end - run.start;
    Run prev = run;
    for (int32_t k = 1; k <= 5; ++k) {
        const int32_t l = line + k * step;
        if (l < 0 || l >= box.lineCount())
            return;
        const int32_t from = std::max(prev.start - 1, 0), to = prev.end;
        const Run* next = nullptr;
        const std::vector<Run> runs = box.runs(l);
        for (const Run& r : runs)
            if (r.start <= to && r.end - 1 >= from) {
                next = &r;
                break;
            }
        if (!next || std::abs((next->end - next->start) - n) > 4)
            return;
        ext.minStart = std::min(ext.minStart, next->start);
        ext.maxStart = std::max(ext.maxStart, next->start);
        ext.minLine = std::min(ext.minLine, l);
        ext.maxLine = std::max(ext.maxLine, l);
        prev = *next;
    }
}

int32_t measureWidth(reditPoint* h)
{
    RasterEditState& st = reditState();
    TPicture* image = st.curImage;
    gPoint q{};
    if (!rastFindClosestBlackPixel(image, &h->source, &q))
        return rastTestLastError(RAST_OUT_OF_MEMORY) ? REDIT_E_MEMORY : REDIT_E_NO_IMAGE;
    const int32_t a = static_cast<int32_t>(rastGetImageRowDPI(image));
    const double lastColumn = rastGetImageWidth(image) - 1, lastRow = rastGetImageHeight(image) - 1;
    // About one inch around the pixel, inside the viewport and the image.
    const double bx0 = std::round(std::max(st.viewport.xmin, q.x - a / 2 + 1));
    const double by0 = std::round(std::max(st.viewport.ymin, q.y - a / 2 + 1));
    const double bx1 = std::round(std::min(st.viewport.xmax, bx0 + a));
    const double by1 = std::round(std::min(st.viewport.ymax, by0 + a));
    const int32_t x0 = static_cast<int32_t>(std::clamp(bx0, 0.0, lastColumn));
    const int32_t y0 = static_cast<int32_t>(std::clamp(by0, 0.0, lastRow));
    const int32_t x1 = static_cast<int32_t>(std::clamp(bx1, 0.0, lastColumn));
    const int32_t y1 = static_cast<int32_t>(std::clamp(by1, 0.0, lastRow));
    const int32_t qx = static_cast<int32_t>(q.x) - x0, qy = static_cast<int32_t>(q.y) - y0;
    if (x1 < x0 || y1 < y0 || qx < 0 || qy < 0 || qx > x1 - x0 || qy > y1 - y0)
        return REDIT_E_NOTHING; // the nearest pixel lies outside the viewport
    Box box;
    box.columns = x1 - x0 + 1;
    box.rows = y1 - y0 + 1;
    box.px.assign(size_t(box.columns) * box.rows, 0);
    for (int32_t y = 0; y < box.rows; ++y)
        for (int32_t x = 0; x < box.columns; ++x)
            box.px[size_t(y) * box.columns + x] =
                TPicturePixelIsWhite(image, uint32_t(x0 + x), uint32_t(y0 + y)) ? 0 : 1;

    const std::vector<Run> rowRuns = box.runs(qy);
    const Run* across = runHolding(rowRuns, qx);
    if (!across)
        return REDIT_E_NOTHING;
    Run run = *across;
    int32_t line = qy;
    box.transposed = true;
    const std::vector<Run> columnRuns = box.runs(qx);
    const Run* down = runHolding(columnRuns, qy);
    if (down && across->end - across->start >= down->end - down->start) {
        run = *down;
        line = qx;
    } else {
        box.transposed = false;
    }
    const int32_t n = run.end - run.start;
    Extent ext{run.start, run.start, line, line};
    follow(box, line, run, -1, ext);
    follow(box, line, run, +1, ext);
    const int32_t dx = ext.maxStart - ext.minStart, dy = ext.maxLine - ext.minLine;
    int32_t width = n;
    if (dx != 0) {
        const int32_t hyp =
            static_cast<int32_t>(std::lround(std::sqrt(double(dy) * dy + double(dx) * dx)));
        int32_t w10 = n * 10 * dy / hyp;
        if (w10 % 10 > 4)
            w10 += 10;
        width = w10 / 10;
    }
    h->width = std::max(width, 1);
    return REDIT_OK;
}

int32_t measureSpeckle(reditPoint* h)
{
    RasterEditState& st = reditState();
    TPicture* P = st.pickImage;
    rastClearImage(P);
    const gExtents window = reditClampWindow(st.viewport);
    if (!rastSelectSegment(st.curImage, P, &h->source, &window)) {
        const bool memory = rastTestLastError(RAST_OUT_OF_MEMORY) != 0;
        rastClearImage(P);
        return memory ? REDIT_E_MEMORY : REDIT_E_NOTHING;
    }
    const int32_t rows = static_cast<int32_t>(rastGetImageHeight(P));
    const int32_t columns = static_cast<int32_t>(rastGetImageWidth(P));
    int32_t* sline = alloc_sline(columns);
    if (!sline) {
        rastClearImage(P);
        return REDIT_E_MEMORY;
    }
    int32_t minRow = -1, maxRow = -1, minStart = 0, maxEnd = 0;
    for (int32_t y = 0; y < rows; ++y) {
        ReadSlineTPicture(P, uint32_t(y), sline, 0, uint32_t(columns - 1), nullptr);
        for (const int32_t* r = sline; r[0] >= 0; r += 2) {
            if (minRow < 0) {
                minRow = y;
                minStart = r[0];
                maxEnd = r[1];
            }
            maxRow = y;
            minStart = std::min(minStart, r[0]);
            maxEnd = std::max(maxEnd, r[1]);
        }
    }
    free_sline(sline);
    if (minRow < 0)
        return REDIT_E_NOTHING;
    h->width = std::max(maxRow - minRow + 1, maxEnd - minStart);
    return REDIT_OK;
}

// The largest half side of the snap square.
constexpr int32_t kSnapMaxHalf = 32767;

// Where the point falls in a layer: the layer pixel position through the
// canvas (offset, size) and the viewport.
struct Canvas {
    int32_t offsx, offsy, ncols, nrows;
    gExtents viewport;

    bool usable() const { return ncols > 0 && nrows > 0; }
    gPoint layerPoint(const reditSnap* h) const
    {
        return {(h->source.x - offsx) * (viewport.xmax - viewport.xmin) / ncols + viewport.xmin,
                (h->source.y - h->tolerance - offsy) * (viewport.ymax - viewport.ymin) / nrows +
                    viewport.ymin};
    }
};

// ORs the box of `image` around the point into the square S of side 2h:
// layer pixel (m - h + i, o - h + j) goes to pixel (i, j). False when S
// could not take the pixels.
bool drawSnapBox(TPicture* S, const TPicture* image, const Canvas& canvas, const reditSnap* h,
                 int32_t half)
{
    if (!image || !canvas.usable())
        return true;
    const gPoint at = canvas.layerPoint(h);
    if (!(std::fabs(at.x) < 1e9 && std::fabs(at.y) < 1e9))
        return true; // nowhere near the image
    const auto m = static_cast<int64_t>(at.x), o = static_cast<int64_t>(at.y);
    const auto width = static_cast<int64_t>(rastGetImageWidth(image));
    const auto height = static_cast<int64_t>(rastGetImageHeight(image));
    const int64_t x0 = std::max<int64_t>(m - half, 0), x1 = std::min<int64_t>(m + half, width) - 1;
    const int64_t y0 = std::max<int64_t>(o - half, 0), y1 = std::min<int64_t>(o + half, height) - 1;
    if (x1 < x0 || y1 < y0)
        return true;
    int32_t* sline = alloc_sline(int32_t(x1 - x0 + 1));
    if (!sline)
        return false;
    bool ok = true;
    for (int64_t y = y0; ok && y <= y1; ++y) {
        ReadSlineTPicture(image, uint32_t(y), sline, uint32_t(x0), uint32_t(x1), nullptr);
        if (sline[0] == -1)
            continue;
        OffsetSline(sline, int32_t(half - m));
        ok = WriteSlineTPicture(S, uint32_t(y - (o - half)), sline, 1) != 0;
    }
    free_sline(sline);
    return ok;
}

int32_t snapToRaster(reditSnap* h)
{
    const RasterEditState& st = reditState();
    const double d = std::trunc(h->aperture + 20);
    if (!(d >= 1 && d <= kSnapMaxHalf))
        return REDIT_E_NOTHING;
    const auto half = static_cast<int32_t>(d);
    TPicture* S = rastAllocImage(2 * half, 2 * half);
    if (!S)
        return REDIT_E_NOTHING;
    if (st.curImage)
        (void)rastSetImageDPI(S, rastGetImageRowDPI(st.curImage),
                              rastGetImageColumnDPI(st.curImage));
    else
        (void)rastSetImageDPI(S, st.defaultRowDpi, st.defaultColumnDpi);

    // The current layer is shown through the interpreter's canvas, the
    // others through their records'.
    const Canvas current{st.offsx, st.offsy, st.ncols, st.nrows, st.viewport};
    bool ok = drawSnapBox(S, st.selImage, current, h, half);
    for (int32_t i = 0; ok && i < st.layerEntries; ++i) {
        const auto [n, rec] = st.layers[i];
        if (!rec->visible)
            continue;
        const bool isCurrent = n == st.curLayer && rec == st.curLayerRec;
        const Canvas canvas =
            isCurrent ? current
                      : Canvas{rec->offsx, rec->offsy, rec->ncols, rec->nrows, rec->viewport};
        ok = drawSnapBox(S, isCurrent ? st.curImage : rec->image, canvas, h, half);
    }

    gPoint query{double(half), double(half)};
    if (current.usable()) {
        const gPoint at = current.layerPoint(h);
        if (std::fabs(at.x) < 1e9 && std::fabs(at.y) < 1e9)
            query = {half + at.x - std::trunc(at.x), half + at.y - std::trunc(at.y)};
    }
    gPoint found{};
    int32_t type = 0;
    if (ok)
        ok = rastSnapToVector(S, &query, h->aperture, h->mode & 15, &found, &type) != 0;
    (void)rastFreeImage(S);
    if (!ok || (type != SNAP_END_POINT && type != SNAP_JUNCTION && type != SNAP_CURVE &&
                type != SNAP_EDGE))
        return REDIT_E_NOTHING;
    h->result = {found.x - query.x, found.y - query.y};
    h->type = static_cast<uint32_t>(type);
    return REDIT_OK;
}

// The image and its row for the scan-line commands, or the failure.
int32_t slineCheck(const reditSline* h)
{
    const RasterEditState& st = reditState();
    if (!st.curImage)
        return REDIT_E_NO_IMAGE;
    if (!h->buffer || h->row < 0 || h->row >= rastGetImageHeight(st.curImage))
        return REDIT_E_NOTHING;
    return REDIT_OK;
}

} // namespace

int32_t reditCmdSnap(int32_t, void* handle)
{
    return snapToRaster(static_cast<reditSnap*>(handle));
}

int32_t reditCmdMeasure(int32_t command, void* handle)
{
    if (!reditState().curImage)
        return REDIT_E_NO_IMAGE;
    auto* h = static_cast<reditPoint*>(handle);
    return command == REDIT_WIDTH ? measureWidth(h) : measureSpeckle(h);
}

namespace {

// The turn that brings a line of direction `angle` to the nearest axis.
double deskewTurn(double angle)
{
    if (std::isfinite(angle) && angle >= M_PI)
        angle = std::fmod(angle, M_PI);
    if (angle <= M_PI / 4)
        return -angle;
    if (angle >= 3 * M_PI / 4)
        return M_PI - angle;
    return M_PI / 2 - angle;
}

} // namespace

int32_t reditCmdDeskew(int32_t, void* handle)
{
    RasterEditState& st = reditState();
    if (!reditEndPicking())
        return REDIT_OK; // nothing picked
    const auto* h = static_cast<const reditDeskew*>(handle);
    TPicture* image = st.curImage;
    TPicture* selection = st.selImage;
    rastUndoResetImage(selection);
    (void)rastPackWhiteImage(selection); // packing only saves memory
    (void)rastPackBlackImage(selection); // as above
    rastClearLastError();
    TPicture* turned = rastRotateImageData(selection, &h->point, deskewTurn(h->angle), 1);
    // The turned pixels on a picture of the work images' kind, with the
    // selection's undo protection; and the two other work images anew.
    TPicture* held = turned ? rastAllocRegisterImage(image) : nullptr;
    TPicture* pick = held ? rastAllocRegisterImage(image) : nullptr;
    TPicture* added = pick ? rastAllocRegisterImage(image) : nullptr;
    const bool made = added && rastOrImage(held, turned, 0) && rastUndoProtectImage(held) &&
                      rastUndoProtectImage(image);
    if (turned)
        rastFreeImage(turned);
    if (!made) {
        for (TPicture* p : {held, pick, added})
            if (p)
                rastFreeImage(p);
        // The turn gives up (19) only for lack of memory.
        if (!rastTestLastError(RAST_OUT_OF_MEMORY) && !rastTestLastError(RAST_COMPOUND_FAILED))
            return REDIT_E_MEMORY;
        (void)rastOrImage(image, selection, 1);   // the image is whole again
        (void)RasterEdit(REDIT_RELEASE, nullptr); // the status says it all
        return REDIT_E_SHIFT_MEMORY;
    }
    rastUndoDisableImage(held);
    rastUndoDisableImage(image);
    // The old selection is wiped off the screen before it is let go.
    reditDisplayInColor(selection, st.bgColor);
    rastFreeImage(selection);
    rastFreeImage(st.pickImage);
    rastFreeImage(st.addedImage);
    st.selImage = held;
    st.pickImage = pick;
    st.addedImage = added;
    reditDisplayInColor(held, st.hlColor);
    reditAnnounceColor(st.fgColor);
    return REDIT_OK;
}

int32_t reditCmdGetSline(int32_t, void* handle)
{
    const auto* h = static_cast<const reditSline*>(handle);
    const int32_t status = slineCheck(h);
    if (status != REDIT_OK)
        return status;
    const TPicture* image = reditState().curImage;
    const uint32_t width = static_cast<uint32_t>(rastGetImageWidth(image));
    std::fill(h->buffer, h->buffer + (width + 31) / 32, 0u);
    GetRowWordsTPicture(image, uint32_t(h->row), 0, width - 1, nullptr, h->buffer);
    return REDIT_OK;
}

int32_t reditCmdPutSline(int32_t, void* handle)
{
    const auto* h = static_cast<const reditSline*>(handle);
    const int32_t status = slineCheck(h);
    if (status != REDIT_OK)
        return status;
    TPicture* image = reditState().curImage;
    const uint32_t width = static_cast<uint32_t>(rastGetImageWidth(image));
    if (!PutRowWordsTPicture(image, uint32_t(h->row), 0, h->buffer, (width + 31) / 32))
        return REDIT_E_MEMORY;
    return REDIT_OK;
}
