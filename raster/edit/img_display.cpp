#include "raster/edit/img_display.h"

#include "environment/option_values.h"
#include "platform/heap.h"
#include "platform/math_constants.h"
#include "raster/edit/redit.h"
#include "raster/edit/redit_state.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kEntryBackgroundIndex = 303; // holds a pen number (14)
constexpr int32_t kBackgroundPen = 14;

RasterDisplayState gDisplay;
HeapHandle gSegmentHeap = nullptr;

Color tableEntry(int32_t index)
{
    const auto& table = Options().PenColorTable;
    if (index < 0 || index >= static_cast<int32_t>(table.size()))
        return rgb(0, 0, 0);
    return table[static_cast<size_t>(index)];
}

int32_t tableIndex(int entry)
{
    return static_cast<int32_t>(Options().PenColorTable[static_cast<size_t>(entry)]);
}

bool plotsLikeScreen()
{
    return Options().General.standardPrinting != 0;
}

// (c − b) × 0.2 + b per channel, truncated: a fifth of the colour's
// distance from the background remains.
Color dimmed(Color c, Color background)
{
    auto channel = [](uint8_t v, uint8_t b) {
        return static_cast<uint8_t>((double(v) - double(b)) * 0.2 + double(b));
    };
    return rgb(channel(redOf(c), redOf(background)), channel(greenOf(c), greenOf(background)),
               channel(blueOf(c), blueOf(background)));
}

bool growSegments(RasterSegmentList& list, int32_t needed)
{
    if (list.start && needed < list.capacity)
        return true;
    if (!gSegmentHeap) {
        gSegmentHeap = heapCreate(0);
        if (!gSegmentHeap)
            return false;
    }
    const int32_t capacity =
        list.start ? list.capacity + RasterSegmentList::kGrowth : list.capacity;
    const size_t n = static_cast<size_t>(capacity);
    // Each array keeps its old block until all three have their new one, so
    // a failure leaves the list as it was.
    auto* start = static_cast<DcPoint*>(heapAlloc(gSegmentHeap, n * sizeof(DcPoint)));
    auto* end =
        start ? static_cast<DcPoint*>(heapAlloc(gSegmentHeap, n * sizeof(DcPoint))) : nullptr;
    auto* colors = end ? static_cast<Color*>(heapAlloc(gSegmentHeap, n * sizeof(Color))) : nullptr;
    if (!colors) {
        if (start)
            heapFree(gSegmentHeap, start);
        if (end)
            heapFree(gSegmentHeap, end);
        return false;
    }
    if (list.start) {
        const size_t used = static_cast<size_t>(list.count);
        std::copy_n(list.start, used, start);
        std::copy_n(list.end, used, end);
        std::copy_n(list.colors, used, colors);
        heapFree(gSegmentHeap, list.start);
        heapFree(gSegmentHeap, list.end);
        heapFree(gSegmentHeap, list.colors);
    }
    list.start = start;
    list.end = end;
    list.colors = colors;
    list.capacity = capacity;
    return true;
}

void recordRun(int32_t x1, int32_t x2, int32_t y)
{
    RasterDisplayState& st = gDisplay;
    RasterSegmentList& list = st.segments;
    if (!(list.start && list.count + 1 < list.capacity) && !growSegments(list, list.count + 1)) {
        st.segmentsLost = true;
        return;
    }
    const auto i = static_cast<size_t>(list.count++);
    list.start[i] = {x1, y};
    list.end[i] = {x2, y};
    list.colors[i] = st.segmentDc->pen().color;
}

// The runs of one row gathered for one device context call: the engine
// hands them over one at a time, and a call per run costs about as much
// as writing its pixels. Drawn when the row, the pen or the drawing ends.
struct PendingRow {
    static constexpr size_t kCapacity = 256;
    int32_t y = 0;
    size_t count = 0;
    std::array<DcRun, kCapacity> runs;
};
PendingRow gRow;

void drawPendingRow()
{
    if (gRow.count == 0 || !gDisplay.segmentDc)
        return;
    // A run clipped away is no failure.
    (void)gDisplay.segmentDc->rowRuns(gRow.y, std::span(gRow.runs.data(), gRow.count));
    if (!gDisplay.recordingOff)
        for (size_t i = 0; i < gRow.count; ++i)
            recordRun(gRow.runs[i].from, gRow.runs[i].to - 1, gRow.y);
    gRow.count = 0;
}

// Mode 1 starts a new list, a negative mode stops recording, 0 keeps both.
void startRecording(bool on)
{
    RasterDisplayState& st = gDisplay;
    st.recordingOff = !on;
    if (!on)
        return;
    st.segments.count = 0;
    // Without memory now the first run tries again and counts as lost.
    (void)growSegments(st.segments, 0);
}

void clearDisplayFunctions()
{
    reditFunction none{};
    (void)RasterEdit(REDIT_FUNCTION, &none); // installing null functions cannot fail
}

reditFunction lineFunction()
{
    reditFunction f{};
    f.address = LayerLineCallback;
    return f;
}

} // namespace

void DrawGatheredLayerRuns()
{
    drawPendingRow();
}

RasterDisplayState& rasterDisplayState()
{
    return gDisplay;
}

void FreeRasterSegmentList()
{
    RasterSegmentList& list = gDisplay.segments;
    if (gSegmentHeap) {
        for (void* block : {static_cast<void*>(list.start), static_cast<void*>(list.end),
                            static_cast<void*>(list.colors)})
            if (block)
                heapFree(gSegmentHeap, block);
    }
    list.start = list.end = nullptr;
    list.colors = nullptr;
    list.count = 0;
}

CBit::CBit()
{
    const RasterSegmentList& list = gDisplay.segments;
    runs_.reserve(static_cast<size_t>(list.count));
    for (int32_t i = 0; i < list.count; ++i)
        runs_.push_back({list.start[i], list.end[i].x, list.colors[i]});
}

DcPoint RotateDevicePoint(int32_t x, int32_t y, double angle)
{
    constexpr double kHalfPi = kPi / 2;
    if (std::abs(angle - kHalfPi) < 1e-10)
        return {-y, x};
    if (std::abs(angle + kHalfPi) < 1e-10)
        return {y, -x};
    const double c = std::cos(angle), s = std::sin(angle);
    return {static_cast<int32_t>(x * c - y * s), static_cast<int32_t>(x * s + y * c)};
}

void LayerColorCallback(uint32_t index, uint32_t)
{
    RasterDisplayState& st = gDisplay;
    if (!st.segmentDc)
        return;
    drawPendingRow();
    const auto signedIndex = static_cast<int32_t>(index);
    Color color;
    if (st.notPrinter || plotsLikeScreen()) {
        if (signedIndex < 0) {
            st.currentColorIndex = -signedIndex;
            color = dimmed(tableEntry(-signedIndex), tableEntry(kEntryBackground));
        } else {
            st.currentColorIndex = signedIndex;
            color = tableEntry(signedIndex);
        }
    } else {
        st.currentColorIndex = 0;
        color = tableEntry(0);
    }
    st.runPen = Pen::solid(color, 1);
    st.segmentDc->selectPen(st.runPen);
}

namespace {

// Every run but a screen's run that joins the gathered row.
[[gnu::noinline]] void layerLine(int32_t x1, int32_t x2, int32_t y)
{
    RasterDisplayState& st = gDisplay;
    DeviceContext* dc = st.segmentDc;
    if (!dc)
        return;
    y -= st.segmentRowOffset;
    if (st.rasterGhostMode) {
        drawPendingRow();
        const RasterGhostTransform& t = st.ghost;
        const auto place = [&](int32_t x, int32_t row) {
            const auto sx = static_cast<int32_t>((x - t.originX) * t.scaleX);
            const auto sy = static_cast<int32_t>((row - t.originY) * t.scaleY);
            const DcPoint p = RotateDevicePoint(sx, sy, t.angle);
            return DcPoint{p.x + t.translationX, p.y + t.translationY};
        };
        const DcPoint p1 = place(x1, y), p2 = place(x2, y);
        (void)dc->setRop2(t.rop);
        (void)dc->moveTo(p1.x, p1.y);
        (void)dc->lineTo(p2.x + 1, p2.y); // a clipped-away run is no failure
        return;
    }
    if (st.notPrinter || plotsLikeScreen()) {
        drawPendingRow();
        gRow.y = y;
        gRow.runs[gRow.count++] = {x1, x2 + 1};
        return; // recorded when drawn
    }
    (void)dc->fillRect({x1, y, x2 + 1, y + 1},
                       Brush::solid(tableEntry(st.currentColorIndex))); // as above
    if (!st.recordingOff)
        recordRun(x1, x2, y);
}

} // namespace

void LayerLineCallback(int32_t x1, int32_t x2, int32_t y)
{
    // Most runs join the row gathered before them: no call on their way.
    const RasterDisplayState& st = gDisplay;
    if (st.segmentDc && !st.rasterGhostMode && st.notPrinter && gRow.count > 0 &&
        gRow.count < PendingRow::kCapacity && gRow.y == y - st.segmentRowOffset) {
        gRow.runs[gRow.count++] = {x1, x2 + 1};
        return;
    }
    layerLine(x1, x2, y);
}

bool DrawLayerVisiblePart(const ImgLayerView* layer, const RasterDrawContext& ctx, int mode)
{
    RasterDisplayState& st = gDisplay;
    if (ctx.rasterBand && ctx.vectorPass)
        return true;
    if (mode != 0)
        st.segments.count = 0;
    if (!layer || layer->blank || !ctx.dc)
        return true;
    DcRect clip;
    (void)ctx.dc->clipBox(clip); // an empty box gives an empty rectangle below
    clip.top += ctx.bandOffset;
    clip.bottom += ctx.bandOffset;
    const DcRect r = clip.inflated(1, 1).intersected(ctx.sheet);
    if (r.isEmpty())
        return true;
    reditLayerStatus status{};
    status.layernum = layer->engineLayer;
    (void)RasterEdit(REDIT_LAYER_STATUS, &status); // a layer without an image reports 0 x 0
    const double w = status.imageWidth, h = status.imageHeight;
    double x0, y0, x1, y1;
    DcRect dest;
    if (st.rasterGhostMode) {
        x0 = y0 = 0;
        x1 = static_cast<int32_t>(w);
        y1 = static_cast<int32_t>(h);
        dest = ctx.sheet;
    } else {
        const DcRect& s = ctx.sheet;
        x0 = static_cast<int32_t>((r.left - s.left) * ctx.pixelsPerDeviceX);
        x1 = static_cast<int32_t>((r.right - s.left) * ctx.pixelsPerDeviceX);
        y0 = static_cast<int32_t>((r.top - s.top) * ctx.pixelsPerDeviceY);
        y1 = static_cast<int32_t>((r.bottom - s.top) * ctx.pixelsPerDeviceY);
        x1 = std::min(x1, w);
        y1 = std::min(y1, h);
        dest = r;
    }
    if (!(x1 > x0 && y1 > y0))
        return true;
    st.segmentRowOffset = ctx.bandOffset;
    dest.left = std::max(dest.left, 0);
    dest.top = std::max(dest.top, 0);
    return DrawLayerInRect(*layer, *ctx.dc, gExtents{x0, y0, x1, y1}, dest, mode);
}

bool DrawLayerInRect(const ImgLayerView& layer, DeviceContext& dc, const gExtents& window,
                     const DcRect& dest, int mode)
{
    RasterDisplayState& st = gDisplay;
    st.segmentDc = &dc;
    st.notPrinter = dc.deviceCaps(DeviceCap::Technology) != Technology::RasterPrinter;
    st.segmentsLost = false;
    const int32_t selection = tableIndex(kEntrySelectionIndex);
    const int32_t color = st.rasterGhostMode ? selection : layer.colorIndex;
    reditColor colors{color, tableIndex(kEntryBackgroundIndex), selection, LayerColorCallback};
    reditFunction function = lineFunction();
    // The interpreter's statuses are not checked: a layer it cannot display
    // draws nothing.
    if (!layer.recognizing) {
        reditLayerZoom zoom{window,    dest.height(), dest.width(),
                            dest.left, dest.top,      layer.engineLayer};
        (void)RasterEdit(REDIT_LAYER_ZOOM, &zoom);
        (void)RasterEdit(REDIT_COLOR, &colors);
        (void)RasterEdit(REDIT_FUNCTION, &function);
        reditLayerColor byLayer{color, selection, layer.engineLayer};
        (void)RasterEdit(REDIT_SET_COLOR_BY_LAYER, &byLayer);
        if (st.rasterGhostMode) {
            (void)RasterEdit(REDIT_HIGHLIGHT_REDRAW, nullptr);
        } else {
            if (mode < 0)
                startRecording(false);
            else if (mode == 1)
                startRecording(true);
            dc.beginRasterRuns();
            (void)RasterEdit(REDIT_REDRAW, nullptr);
            DrawGatheredLayerRuns();
            dc.endRasterRuns();
        }
    } else if (st.captured.bitmap) {
        (void)dc.bitBlt(st.captured.scroll.x, st.captured.scroll.y, st.captured.client.cx,
                        st.captured.client.cy, st.captured.bitmap, 0, 0,
                        RasterOp::SrcCopy); // nothing to report if the copy is clipped away
    }
    (void)dc.selectPen(Pen::black());
    st.segmentDc = nullptr;
    clearDisplayFunctions();
    return !st.segmentsLost;
}

bool DrawLayerWhole(const ImgLayerView* layer, DeviceContext& dc, int mode)
{
    if (!layer || layer->blank)
        return true;
    reditLayerStatus status{};
    status.layernum = layer->engineLayer;
    (void)RasterEdit(REDIT_LAYER_STATUS, &status); // a layer without an image reports 0 x 0
    const auto w = static_cast<int32_t>(status.imageWidth);
    const auto h = static_cast<int32_t>(status.imageHeight);
    gDisplay.segmentsLost = false;
    (void)DrawLayerWholeInRect(*layer, dc, gExtents{0, 0, double(w), double(h)}, DcRect{0, 0, w, h},
                               mode); // the replaced pen only matters to callers that restore it
    return !gDisplay.segmentsLost;
}

Pen DrawLayerWholeInRect(const ImgLayerView& layer, DeviceContext& dc, const gExtents& window,
                         const DcRect& dest, int mode)
{
    RasterDisplayState& st = gDisplay;
    st.segmentDc = &dc;
    reditFunction function = lineFunction();
    // The first failing status is kept for page writers; the display
    // itself draws what it can.
    st.wholeRedrawStatus = REDIT_OK;
    const auto keep = [&](int32_t status) {
        if (st.wholeRedrawStatus == REDIT_OK)
            st.wholeRedrawStatus = status;
    };
    if (reditState().curLayer != layer.engineLayer) {
        reditCurRastLayer current{layer.engineLayer};
        keep(RasterEdit(REDIT_SET_CUR_RAST_LAYER, &current));
    }
    int32_t value = 0, highlight = 0;
    if (Options().DrawColors.printColorMode != 0)
        value = highlight = kBackgroundPen;
    if (mode == 2)
        value = kBackgroundPen - value;
    else if (mode == 1)
        highlight = kBackgroundPen - highlight;
    reditLayerColor byLayer{value, highlight, layer.engineLayer};
    keep(RasterEdit(REDIT_SET_COLOR_BY_LAYER, &byLayer));
    reditLayerZoom zoom{window,    dest.height(), dest.width(),
                        dest.left, dest.top,      layer.engineLayer};
    keep(RasterEdit(REDIT_LAYER_ZOOM, &zoom));
    keep(RasterEdit(REDIT_FUNCTION, &function));
    if (mode < -1)
        startRecording(false);
    else if (mode == -1)
        startRecording(true);
    keep(RasterEdit(REDIT_REDRAW, nullptr));
    drawPendingRow();
    const Pen previous = dc.selectPen(Pen::null());
    st.segmentDc = nullptr;
    return previous;
}
