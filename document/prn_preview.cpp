/*
 * Works out, one axis at a time, which part of the drawing falls inside the printable span and
 * where it lands, then derives marks and corner squares in printer pixels from that. SetPrintView
 * must come first, since the layout reads the margins and scales it sets. Each pan change goes
 * through Layout, which pulls the drawing back onto the paper, rebuilds the cells and then the
 * squares. A mouse drag runs BeginDrag, DragTo, EndDrag; the pan changes at its end, and until
 * then DragOutline shifts a box.
 */
#include "document/prn_preview.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps 2 mm of the drawing inside the printable span [0, m] when its far
// edge lies before the span or its near edge after it.
constexpr double kKeptOnPaper = 2.0;

// One axis of a page cell. `near` and `far` are the drawing's edges in mm,
// `margin` the unprintable margin before the span, `m` the span.
struct Axis {
    double start = 0, end = 0, position = 0, finish = 0, drawingNear = 0, drawingFar = 0;
    uint16_t flags = 0;
    bool shows = false;
};

// Both edges are placed relative to the span, 0 being its beginning. Near 0, far 210, origin 0,
// scale 1, pan 0, margin 5 and m 200 give u = -5 and o = 205: both sides are cut, start is 5 at
// position 0, end is 205 and finish 200. The scale must be above 0, which layoutCell checks.
Axis layoutAxis(double near, double far, double origin, double scale, double pan, double margin,
                double m, uint16_t edge, uint16_t cut, uint16_t farEdge, uint16_t farCut)
{
    Axis a;
    const double u = (near - origin) * scale + (pan - margin);
    const double o = (far - origin) * scale + (pan - margin);
    // An edge up to 0.5 mm outside still counts as on the page: u = -0.3 gives the edge flag, u =
    // -0.6 the cut flag.
    if (u >= -0.5 && u - m < 0.5)
        a.flags |= edge;
    else if (u < 0.5 && o > -0.5)
        a.flags |= cut;
    if (u >= 0 && u < m) {
        a.start = near;
        a.position = u;
    } else if (u < 0 && o > 0) {
        // The overhang is in paper mm; dividing by the scale gives drawing mm, so u = -5 at scale
        // 0.5 skips 10 mm of the drawing.
        a.start = (0 - u) / scale + near;
        a.position = 0;
    } else {
        // The near edge's flag may already be set here, for an edge just past the span's end, so
        // flags alone do not prove that something shows.
        return a;
    }
    a.flags |= o - m <= 0.5 ? farEdge : farCut;
    a.end = m >= o ? far : (m - a.position) / scale + a.start;
    a.finish = a.position + (a.end - a.start) * scale;
    // The whole drawing's ends, not clipped: they may lie outside 0 to m.
    a.drawingNear = u;
    a.drawingFar = (far - near) * scale + u;
    a.shows = true;
    return a;
}

// The pan that keeps an axis of the drawing on the span.
double keptPan(double near, double far, double origin, double scale, double pan, double margin,
               double m)
{
    const double u = (near - origin) * scale + (pan - margin);
    const double o = (far - origin) * scale + (pan - margin);
    // Solved so that the far edge lands at 2: with far 100, origin 0, scale 1, margin 5 and pan
    // -120 it lies at -25, and the new pan of -93 brings it to 2.
    if (o < 0)
        return kKeptOnPaper + margin - (far - origin) * scale;
    if (u > m)
        return m - kKeptOnPaper + margin - (near - origin) * scale;
    return pan;
}

} // namespace

void CkPrnPreviewView::SetPrintView(const DeviceCaps& printer, double sheetWidth,
                                    double sheetHeight)
{
    pixelsPerMmX = printer.horzSizeMm > 0 ? double(printer.horzRes) / printer.horzSizeMm : 0;
    pixelsPerMmY = printer.vertSizeMm > 0 ? double(printer.vertRes) / printer.vertSizeMm : 0;
    printableMm[0] = printer.horzSizeMm;
    printableMm[1] = printer.vertSizeMm;
    paperWidth = printer.logPixelsX > 0 ? 25.4 / printer.logPixelsX * printer.physicalWidth : 0;
    paperHeight = printer.logPixelsY > 0 ? 25.4 / printer.logPixelsY * printer.physicalHeight : 0;
    marginPixels[0] = printer.physicalOffsetX;
    marginPixels[1] = printer.physicalOffsetY;
    marginPixels[2] = printer.physicalWidth - printer.physicalOffsetX - printer.horzRes;
    marginPixels[3] = printer.physicalHeight - printer.vertRes - printer.physicalOffsetY;
    // What the paper has beyond the printable size goes to the two sides
    // in the ratio of their pixel margins.
    const auto split = [](double spare, int32_t a, int32_t b, double& ma, double& mb) {
        // A spare of 10 mm with pixel margins of 100 and 150 gives 4 and 6 mm. Without pixel
        // margins both are 0, and layoutCell's span is then the full paper size.
        const int32_t sum = a + b;
        ma = sum != 0 ? spare * a / sum : 0;
        mb = sum != 0 ? spare * b / sum : 0;
    };
    split(paperWidth - printer.horzSizeMm, marginPixels[0], marginPixels[2], marginMm[0],
          marginMm[2]);
    split(paperHeight - printer.vertSizeMm, marginPixels[1], marginPixels[3], marginMm[1],
          marginMm[3]);
    extent[0] = 0;
    extent[1] = 0;
    extent[2] = sheetWidth;
    extent[3] = sheetHeight;
    Layout(LayoutMode::First);
}

void CkPrnPreviewView::layoutCell(PreviewPageCell& cell) const
{
    // Reset first, so that the early returns leave nothing from an earlier layout.
    cell = PreviewPageCell{};
    const double mx = paperWidth - marginMm[0] - marginMm[2];
    const double my = paperHeight - marginMm[1] - marginMm[3];
    if (printScale <= 0)
        return;
    const Axis x = layoutAxis(extent[0], extent[2], originX, printScale, panX, marginMm[0], mx,
                              kCellLeftEdge, kCellLeftCut, kCellRightEdge, kCellRightCut);
    cell.flags = x.flags;
    if (!x.shows)
        return;
    const Axis y = layoutAxis(extent[1], extent[3], originY, printScale, panY, marginMm[1], my,
                              kCellTopEdge, kCellTopCut, kCellBottomEdge, kCellBottomCut);
    cell.flags |= y.flags;
    cell.startX = x.start;
    cell.endX = x.end;
    cell.left = x.position;
    cell.right = x.finish;
    cell.drawingLeft = x.drawingNear;
    cell.drawingRight = x.drawingFar;
    // The horizontal values stay filled in although nothing shows, so readers must test
    // kCellShows, which needs both axes.
    if (!y.shows)
        return;
    cell.startY = y.start;
    cell.endY = y.end;
    cell.top = y.position;
    cell.bottom = y.finish;
    cell.drawingTop = y.drawingNear;
    cell.drawingBottom = y.drawingFar;
    cell.flags |= kCellShows;
}

void CkPrnPreviewView::keepOnPaper()
{
    const double mx = paperWidth - marginMm[0] - marginMm[2];
    const double my = paperHeight - marginMm[1] - marginMm[3];
    panX = keptPan(extent[0], extent[2], originX, printScale, panX, marginMm[0], mx);
    panY = keptPan(extent[1], extent[3], originY, printScale, panY, marginMm[1], my);
}

void CkPrnPreviewView::Layout(LayoutMode mode)
{
    if (mode == LayoutMode::First) {
        columns = 1;
        rows = 1;
        panX = 0;
        panY = 0;
    } else {
        // Must precede layoutCell, which reads the corrected pan.
        keepOnPaper();
    }
    cells.assign(size_t(columns) * size_t(rows), PreviewPageCell{});
    for (PreviewPageCell& cell : cells)
        layoutCell(cell);
    // Reads the first cell, so it has to follow the loop.
    ComputeCornerSquares();
}

void CkPrnPreviewView::DragBy(double dx, double dy)
{
    panX += dx;
    panY += dy;
    Layout(LayoutMode::Dragged);
}

// ------------------------------------------------------------ pages and zoom

PViewBarState CkPrnPreviewView::BarState() const
{
    PViewBarState bar;
    // The last page in view is currentPage + pagesShown - 1: on page 1 with two shown and maxPage
    // 2 the button is off.
    bar.nextPage = currentPage + pagesShown - 1 < maxPage;
    bar.previousPage = currentPage > minPage;
    // pagesShown > 1 keeps the button live with a single page, so that a two-page view can be
    // switched back.
    bar.twoPages = !zoomedIn && (maxPage > 1 || pagesShown > 1);
    bar.zoomIn = !zoomedIn;
    bar.zoomOut = zoomedIn;
    return bar;
}

void CkPrnPreviewView::NextPage()
{
    if (BarState().nextPage)
        ++currentPage;
}

void CkPrnPreviewView::PreviousPage()
{
    if (BarState().previousPage)
        --currentPage;
}

void CkPrnPreviewView::TogglePages()
{
    if (BarState().twoPages)
        pagesShown = pagesShown == 1 ? 2 : 1;
}

void CkPrnPreviewView::ZoomIn()
{
    zoomedIn = true;
}

void CkPrnPreviewView::ZoomOut()
{
    // Zoomed out, the first page shows again.
    zoomedIn = false;
    currentPage = minPage;
}

// ------------------------------------------------------------ dragging

void CkPrnPreviewView::BeginDrag(DcPoint p, const DcRect& pageArea)
{
    dragBounds = pageArea;
    dragStart = p;
    dragPoint = p;
    dragging = true;
}

void CkPrnPreviewView::DragTo(DcPoint p)
{
    if (!dragging)
        return;
    // Right and bottom are exclusive, hence the -1. An empty area is skipped because std::clamp
    // requires a low bound not above the high one.
    if (!zoomedIn && !dragBounds.isEmpty())
        p = {std::clamp(p.x, dragBounds.left, dragBounds.right - 1),
             std::clamp(p.y, dragBounds.top, dragBounds.bottom - 1)};
    dragPoint = p;
}

bool CkPrnPreviewView::EndDrag(DcPoint p, double ratioX, double ratioY)
{
    if (!dragging)
        return false;
    // Comes before the flag is cleared, since DragTo ignores points outside a drag.
    DragTo(p);
    dragging = false;
    // A move of 60 window pixels at ratio 0.1 is 600 printer pixels, at 24 pixels per mm a pan of
    // 25 mm.
    const int32_t dx = dragPoint.x - dragStart.x, dy = dragPoint.y - dragStart.y;
    if ((dx == 0 && dy == 0) || !(ratioX > 0) || !(ratioY > 0) || !(pixelsPerMmX > 0))
        return false;
    // The printer's pixels per mm across serve both directions.
    panX += dx / ratioX / pixelsPerMmX;
    panY += dy / ratioY / pixelsPerMmX;
    Layout(LayoutMode::Dragged);
    // True even when keepOnPaper took back part of the move.
    return true;
}

DcRect CkPrnPreviewView::DragOutline(double ratioX, double ratioY) const
{
    const auto& sq = cornerSquares;
    DcRect box;
    // Three squares fix all four sides of the box.
    if (!sq[BottomLeft].isEmpty() && !sq[TopLeft].isEmpty() && !sq[BottomRight].isEmpty()) {
        box = {sq[BottomLeft].left, sq[TopLeft].top, sq[BottomRight].right, sq[BottomRight].bottom};
    } else if (!cells.empty() && (cells[0].flags & kCellShows)) {
        const PreviewPageCell& c = cells[0];
        const double px = pixelsPerMmX;
        box = {int32_t(c.left * px), int32_t(c.top * px), int32_t(c.right * px),
               int32_t(c.bottom * px)};
    }
    if (dragging && ratioX > 0 && ratioY > 0) {
        const auto dx = int32_t(std::lround((dragPoint.x - dragStart.x) / ratioX));
        const auto dy = int32_t(std::lround((dragPoint.y - dragStart.y) / ratioY));
        box = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
    }
    return box;
}

// ------------------------------------------------------------ marks

namespace {

// The edge's own bit without the bit that says the drawing is cut there.
bool edgeOnPage(uint16_t flags, uint16_t edge, uint16_t cut)
{
    // A cut value contains its edge bit: 0x11 passes the test for 0x01, so the second test is
    // needed to turn it away.
    return (flags & edge) != 0 && (flags & cut) != cut;
}

} // namespace

std::vector<PreviewMarkLine> CkPrnPreviewView::PageMarks(size_t cell) const
{
    std::vector<PreviewMarkLine> marks;
    if (cell >= cells.size() || !(cells[cell].flags & kCellShows))
        return marks;
    const PreviewPageCell& c = cells[cell];
    const double px = pixelsPerMmX; // across for both directions
    const double l = c.left * px, t = c.top * px, r = c.right * px, b = c.bottom * px;
    if (edgeOnPage(c.flags, kCellLeftEdge, kCellLeftCut))
        marks.push_back({l, t, l, b});
    if (edgeOnPage(c.flags, kCellTopEdge, kCellTopCut))
        marks.push_back({l, t, r, t});
    if (edgeOnPage(c.flags, kCellRightEdge, kCellRightCut))
        marks.push_back({r, t, r, b});
    if (edgeOnPage(c.flags, kCellBottomEdge, kCellBottomCut))
        marks.push_back({l, b, r, b});
    return marks;
}

void CkPrnPreviewView::ComputeCornerSquares(size_t cell)
{
    // Cleared before the early return, so that a page showing nothing leaves four empty squares.
    cornerSquares = {};
    if (cell >= cells.size() || !(cells[cell].flags & kCellShows))
        return;
    const PreviewPageCell& c = cells[cell];
    const double px = pixelsPerMmX;
    // 3 mm of an A4 sheet, as large again on larger printable areas.
    const bool upright = printableMm[0] < printableMm[1];
    // At 24 pixels per mm a printable area of 210 by 297 gives 72 both ways, one of 297 by 420
    // about 101.8, truncated to 101. The larger result becomes the side.
    const double across = printableMm[0] * 3.0 * px / (upright ? 210.0 : 297.0) * columns;
    const double down = printableMm[1] * 3.0 * px / (upright ? 297.0 : 210.0) * rows;
    const auto side = int32_t(std::max(across, down));
    const auto l = int32_t(c.left * px), t = int32_t(c.top * px);
    const auto r = int32_t(c.right * px), b = int32_t(c.bottom * px);
    const bool left = edgeOnPage(c.flags, kCellLeftEdge, kCellLeftCut);
    const bool top = edgeOnPage(c.flags, kCellTopEdge, kCellTopCut);
    const bool right = edgeOnPage(c.flags, kCellRightEdge, kCellRightCut);
    const bool bottom = edgeOnPage(c.flags, kCellBottomEdge, kCellBottomCut);
    if (left && top)
        cornerSquares[TopLeft] = {l, t, l + side, t + side};
    if (right && top)
        cornerSquares[TopRight] = {r - side, t, r, t + side};
    if (left && bottom)
        cornerSquares[BottomLeft] = {l, b - side, l + side, b};
    if (right && bottom)
        cornerSquares[BottomRight] = {r - side, b - side, r, b};
}
