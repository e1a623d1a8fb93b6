// Raster display into the view: the engine renders a layer's image as
// horizontal runs of black pixels through the zoom function, and the
// callbacks here draw each run as one line into the view's device context.
//
//   DrawLayerVisiblePart    the part of a layer inside the clip box
//   DrawLayerInRect         a window of the image into a device rectangle
//   DrawLayerWhole          the whole image at one device unit per pixel
//   DrawLayerWholeInRect    its worker; returns the pen selected before
//   LayerColorCallback      the colour callback (REDIT_COLOR_FN)
//   LayerLineCallback       the zoom function (REDIT_FUNCTION_ADDRESS)
//   DrawGatheredLayerRuns   draws the runs the zoom function has gathered
//   RotateDevicePoint       the ghost transform's turn
//   RasterSegmentList, CBit the drawn runs that fills paint over again
//   RasterGhostTransform    where a dragged selection's runs are drawn
//   rasterDisplayState      the module state the callbacks share
//   FreeRasterSegmentList   releases the run arrays (layer records do)
//
// The screen's runs of one row are gathered and drawn in one device
// context call when the row or the colour changes and when a drawing entry
// point finishes; a caller that installs LayerLineCallback itself calls
// DrawGatheredLayerRuns before it lets go of the context.
//
// A run from x1 to x2 covers x2 − x1 + 1 pixels, so its line goes to
// x2 + 1 (lines exclude their end point). Negative colour indexes draw the
// layer dimmed: each channel moves four fifths of the way to the matching
// channel of the background entry.
//
// Recording the runs grows the arrays by 500,000 entries at a time; when
// memory runs out the run is drawn but not recorded, and the drawing
// entry point answers false so that its caller reports the loss once.
//
// The callbacks run inside RasterEdit and must not issue raster commands.
// User-interface thread only; the state is process-wide.
#pragma once

#include "raster/edit/img_layer.h"

#include "entities/draw/draw_context.h"
#include "platform/dc.h"
#include "raster/picture/rast_geometry.h"

#include <cstdint>
#include <span>
#include <vector>

// What the display reads of an image layer record.
struct ImgLayerView {
    int32_t engineLayer = -1;
    int32_t colorIndex = 0;
    bool visible = true;
    bool hasSelection = false;
    bool blank = false;
    bool recognizing = false; // character recognition runs on it
};

// What the display reads of a document layer.
inline ImgLayerView ViewOf(const CKImgLayer& layer)
{
    return {layer.engineLayer,       layer.colorIndex, (layer.visible & 1) != 0,
            layer.hasSelection != 0, layer.blank != 0, layer.recognizing != 0};
}

// What the display reads of the document's draw context.
struct RasterDrawContext {
    DeviceContext* dc = nullptr;
    DcRect sheet;                // device units
    double pixelsPerDeviceX = 1; // image pixels per device unit
    double pixelsPerDeviceY = 1;
    int32_t bandOffset = 0;
    int32_t rasterBand = 0;
    int32_t vectorPass = 0;
};

struct RasterGhostTransform {
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t translationX = 0;
    int32_t translationY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double angle = 0; // radians
    Rop2 rop = Rop2::NotXorPen;
};

// The runs recorded by the last drawing, in three arrays of `capacity`
// entries of which the first `count` are used (start, end, pen colour).
struct RasterSegmentList {
    static constexpr int32_t kInitialCapacity = 1'000'000;
    static constexpr int32_t kGrowth = 500'000;
    int32_t count = 0;
    int32_t capacity = kInitialCapacity;
    DcPoint* start = nullptr;
    DcPoint* end = nullptr;
    Color* colors = nullptr;
};

// A picture of the view shown instead of a layer while it is recognized.
struct CapturedViewBitmap {
    const DeviceContext* bitmap = nullptr;
    DcPoint scroll; // the view's scroll position
    DcSize client;  // the view's client area
};

struct RasterDisplayState {
    DeviceContext* segmentDc = nullptr;
    bool notPrinter = true;
    int32_t segmentRowOffset = 0;
    int32_t currentColorIndex = -1;
    Pen runPen;
    bool recordingOff = false;
    RasterSegmentList segments;
    // Runs that could not be recorded since the last drawing began.
    bool segmentsLost = false;
    CapturedViewBitmap captured;
    uint8_t rasterGhostMode = 0;
    RasterGhostTransform ghost;
    // The interpreter's status of the last whole-layer drawing: a page
    // writer must not take a layer that could not be drawn for a blank one.
    int32_t wholeRedrawStatus = 0;
};

RasterDisplayState& rasterDisplayState();
void FreeRasterSegmentList();

// A copy of the recorded runs as they stand.
class CBit {
public:
    CBit();
    virtual ~CBit() = default;
    std::span<const RasterRun> runs() const { return runs_; }

private:
    std::vector<RasterRun> runs_;
};

// Mode 1 starts a new run list, a negative mode draws without recording,
// 0 appends. Each answers false when runs were drawn but could not be
// recorded for lack of memory (the caller tells the user once).
[[nodiscard]] bool DrawLayerVisiblePart(const ImgLayerView* layer, const RasterDrawContext& ctx,
                                        int mode);
[[nodiscard]] bool DrawLayerInRect(const ImgLayerView& layer, DeviceContext& dc,
                                   const gExtents& window, const DcRect& dest, int mode);
// Mode: 2 and 1 swap the colour and the highlight between 0 and 14; -1
// starts a new run list, below -1 draws without recording.
[[nodiscard]] bool DrawLayerWhole(const ImgLayerView* layer, DeviceContext& dc, int mode);
Pen DrawLayerWholeInRect(const ImgLayerView& layer, DeviceContext& dc, const gExtents& window,
                         const DcRect& dest, int mode);

void LayerColorCallback(uint32_t index, uint32_t ignored);
void LayerLineCallback(int32_t x1, int32_t x2, int32_t y);
void DrawGatheredLayerRuns();
DcPoint RotateDevicePoint(int32_t x, int32_t y, double angle);
