// The print preview at actual size: where the sheet lies on the paper,
// how dragging it moves it there, and the state of the preview's buttons.
// The Qt face (app/prn_preview_dialog.h) shows the page and passes on the
// mouse; this model keeps the layout.
//
//   PreviewPageCell    what one page shows of the drawing, and its edges
//   PViewBarState      which buttons of the preview's bar are enabled
//   PreviewMarkLine    a page mark: an edge of the drawing on the page
//   CkPrnPreviewView   the preview's state: the drawing's extent, the
//                      paper, the printer's unprintable margins, the pan
//                      offsets and the page cells, the page shown, the
//                      zoom, the drag, the page marks and corner squares
//
// Paper positions are millimetres from the printable area's top-left; the
// pan offsets move the drawing on the paper and are what the print started
// from the preview takes as its print offsets. One page, one column and
// one row: the drawing prints at 1:1 on one sheet. Marks and corner
// squares are in printer pixels from the printable area's top-left; drags
// in window pixels.
//
// Builds without a display.
#pragma once

#include <array>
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

// The buttons of the preview's bar (CkPViewBar) that can be pressed.
struct PViewBarState {
    bool print = true;
    bool printSetup = true;
    bool nextPage = false;
    bool previousPage = false;
    bool twoPages = false;
    bool zoomIn = true;
    bool zoomOut = false;
    bool close = true;
    friend bool operator==(const PViewBarState&, const PViewBarState&) = default;
};

// From (x0, y0) to (x1, y1), printer pixels.
struct PreviewMarkLine {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const PreviewMarkLine&, const PreviewMarkLine&) = default;
};

class CkPrnPreviewView {
public:
    enum Corner { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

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

    // --- Pages and zoom, as the framework's preview keeps them.
    PViewBarState BarState() const;
    void NextPage();
    void PreviousPage();
    // One page or two side by side; a drawing of one sheet keeps one.
    void TogglePages();
    void ZoomIn();
    void ZoomOut();

    // --- Dragging the drawing; points in window pixels.
    // Starts at `p` within `pageArea` (the pages shown, window pixels).
    void BeginDrag(DcPoint p, const DcRect& pageArea);
    // While zoomed out the point stays on the page.
    void DragTo(DcPoint p);
    // Ends the drag at `p`; `ratioX` and `ratioY` are window pixels per
    // printer pixel. The pan moves by the distance in paper millimetres
    // and the layout keeps the drawing on the paper. True when it moved.
    bool EndDrag(DcPoint p, double ratioX, double ratioY);
    // The outline dragged with the mouse: the corner squares' box (the
    // shown part's where they are missing), printer pixels, moved by the
    // drag so far when given window pixels per printer pixel.
    DcRect DragOutline(double ratioX = 0, double ratioY = 0) const;

    // --- Page marks: the drawing's edges on the page, and the squares
    // at its corners whose two edges are on the page (empty elsewhere),
    // 3 mm on an A4 sheet.
    std::vector<PreviewMarkLine> PageMarks(size_t cell = 0) const;
    void ComputeCornerSquares(size_t cell = 0);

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
    int32_t printableMm[2] = {}; // the printer's horizontal and vertical size
    std::array<DcRect, 4> cornerSquares{};

    int32_t currentPage = 1;
    int32_t minPage = 1, maxPage = 1;
    int32_t pagesShown = 1; // one page or two
    bool zoomedIn = false;

    bool dragging = false;
    DcPoint dragStart, dragPoint;
    DcRect dragBounds;

private:
    void layoutCell(PreviewPageCell& cell) const;
    void keepOnPaper();
};
