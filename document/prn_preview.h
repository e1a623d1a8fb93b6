// The print preview at actual size: where the sheet lies on the paper and
// how dragging it moves it there. The Qt face (app/print_job.h) shows the
// page and turns drags into millimetres; this model keeps the layout.
//
//   PreviewPageCell    what one page shows of the drawing, and its edges
//   CkPrnPreviewView   the preview's layout state: the drawing's extent,
//                      the paper, the printer's unprintable margins, the
//                      pan offsets and the page cells
//
// Paper positions are millimetres from the printable area's top-left; the
// pan offsets move the drawing on the paper and are what the print started
// from the preview takes as its print offsets. One page, one column and
// one row: the drawing prints at 1:1 on one sheet.
//
// Builds without a display.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dc.h"

// Page-cell flags: an edge of the drawing on the page, or the drawing cut
// at that side of the page.
enum PreviewCellFlag : uint16_t {
    kCellLeftEdge = 0x01,
    kCellLeftCut = 0x11,
    kCellRightEdge = 0x02,
    kCellRightCut = 0x22,
    kCellTopEdge = 0x04,
    kCellTopCut = 0x44,
    kCellBottomEdge = 0x08,
    kCellBottomCut = 0x88,
    kCellShows = 0x100,
};

struct PreviewPageCell {
    double startX = 0, startY = 0; // first drawing x and y (mm) shown
    double endX = 0, endY = 0;     // last ones
    double left = 0, top = 0;      // paper position where the shown part begins
    double right = 0, bottom = 0;  // and ends
    double drawingLeft = 0, drawingTop = 0, drawingRight = 0, drawingBottom = 0;
    uint16_t flags = 0;
};

class CkPrnPreviewView {
public:
    // How the layout runs: from setting the print view (pan offsets back
    // to 0), after the number of pages changed, after a drag (the pan
    // offsets then keep part of the drawing on the paper).
    enum class LayoutMode { First = 1, PagesChanged = 2, Dragged = 3 };

    // Takes the printer's page and the drawing's sheet (mm) and lays out in
    // the first mode. A printer without a size leaves nothing shown.
    void SetPrintView(const DeviceCaps& printer, double sheetWidth, double sheetHeight);
    void Layout(LayoutMode mode);
    // The user dragged the drawing by (dx, dy) mm on the paper.
    void DragBy(double dx, double dy);

    int32_t columns = 1, rows = 1;
    double extent[4] = {}; // x0, y0, x1, y1 in mm
    double originX = 0, originY = 0;
    double printScale = 1.0;
    double pixelsPerMmX = 0, pixelsPerMmY = 0; // only x is used, for both axes
    double paperWidth = 0, paperHeight = 0;    // mm
    int32_t marginPixels[4] = {};              // unprintable: left, top, right, bottom
    double marginMm[4] = {};
    double panX = 0, panY = 0;
    std::vector<PreviewPageCell> cells;

private:
    void layoutCell(PreviewPageCell& cell) const;
    void keepOnPaper();
};
