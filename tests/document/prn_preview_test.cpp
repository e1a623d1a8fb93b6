// The actual-size preview's layout against cells worked out by hand: the
// unprintable margins shared out in millimetres, the part of the drawing a
// page shows and its edge flags, and drags that keep 2 mm of the drawing
// on the paper.
//
// The printer: 10 pixels per mm (254 dpi) on a 297 × 210 mm paper of
// 2970 × 2100 pixels, printable 2850 × 2000 pixels (285 × 200 mm) from
// (50, 40): unprintable margins 5, 4, 7 and 6 mm, so the printable span is
// 285 mm across and 200 mm down.
#include <gtest/gtest.h>

#include "document/prn_preview.h"

namespace {

DeviceCaps printer()
{
    DeviceCaps c;
    c.technology = Technology::RasterPrinter;
    c.logPixelsX = c.logPixelsY = 254;
    c.physicalWidth = 2970;
    c.physicalHeight = 2100;
    c.physicalOffsetX = 50;
    c.physicalOffsetY = 40;
    c.horzRes = 2850;
    c.vertRes = 2000;
    c.horzSizeMm = 285;
    c.vertSizeMm = 200;
    return c;
}

void expectCell(const PreviewPageCell& got, const PreviewPageCell& want)
{
    EXPECT_EQ(got.flags, want.flags) << std::hex << got.flags;
    const double g[] = {got.startX,      got.startY,     got.endX,         got.endY,
                        got.left,        got.top,        got.right,        got.bottom,
                        got.drawingLeft, got.drawingTop, got.drawingRight, got.drawingBottom};
    const double w[] = {want.startX,      want.startY,     want.endX,         want.endY,
                        want.left,        want.top,        want.right,        want.bottom,
                        want.drawingLeft, want.drawingTop, want.drawingRight, want.drawingBottom};
    for (size_t i = 0; i < std::size(g); ++i)
        EXPECT_NEAR(g[i], w[i], 1e-9) << "field " << i;
}

void expectMarks(const std::vector<PreviewMarkLine>& got, const std::vector<PreviewMarkLine>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x0, want[i].x0, 1e-6);
        EXPECT_NEAR(got[i].y0, want[i].y0, 1e-6);
        EXPECT_NEAR(got[i].x1, want[i].x1, 1e-6);
        EXPECT_NEAR(got[i].y1, want[i].y1, 1e-6);
    }
}

} // namespace

TEST(PrnPreview, PrinterPageInMillimetres)
{
    CkPrnPreviewView preview;
    preview.SetPrintView(printer(), 100, 50);
    EXPECT_DOUBLE_EQ(preview.pixelsPerMmX, 10);
    EXPECT_DOUBLE_EQ(preview.paperWidth, 297);
    EXPECT_DOUBLE_EQ(preview.paperHeight, 210);
    const int32_t pixels[4] = {50, 40, 70, 60};
    const double mm[4] = {5, 4, 7, 6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(preview.marginPixels[i], pixels[i]) << i;
        EXPECT_NEAR(preview.marginMm[i], mm[i], 1e-9) << i;
    }
    // A printer that prints to the paper's edge has no margins at all.
    DeviceCaps edge = printer();
    edge.physicalOffsetX = edge.physicalOffsetY = 0;
    edge.horzRes = 2970;
    edge.vertRes = 2100;
    edge.horzSizeMm = 297;
    edge.vertSizeMm = 210;
    preview.SetPrintView(edge, 100, 50);
    for (const double m : preview.marginMm)
        EXPECT_EQ(m, 0);
}

TEST(PrnPreview, CellsShowWhatLiesOnThePaper)
{
    struct Case {
        const char* what;
        double sheetW, sheetH, originX;
        double dragX, dragY; // applied after the first layout
        PreviewPageCell want;
    };
    const Case cases[] = {
        // Larger than the paper: cut on all four sides; the page shows 5 …
        // 290 and 4 … 204 of it, the unprintable margins hiding the rest.
        {"A3 on A4", 420, 297, 0, 0, 0, {5, 4, 290, 204, 0, 0, 285, 200, -5, -4, 415, 293, 0x1FF}},
        // Small, at its place: cut only where the margins hide its top-left.
        {"small", 100, 50, 0, 0, 0, {5, 4, 100, 50, 0, 0, 95, 46, -5, -4, 95, 46, 0x15F}},
        // Dragged 10 mm right and down: all four edges on the page.
        {"small moved", 100, 50, 0, 10, 10, {0, 0, 100, 50, 5, 6, 105, 56, 5, 6, 105, 56, 0x10F}},
        // Dragged far left off the paper: back so that 2 mm remain.
        {"off left", 100, 50, 0, -200, 0, {98, 4, 100, 50, 0, 0, 2, 46, -98, -4, 2, 46, 0x15F}},
        // Far right: its left edge 2 mm inside the printable width.
        {"off right", 100, 50, 0, 400, 0, {0, 4, 2, 50, 283, 0, 285, 46, 283, -4, 383, 46, 0x16F}},
        // Far down: its top edge 2 mm inside the printable height.
        {"off bottom",
         100,
         50,
         0,
         10,
         300,
         {0, 0, 100, 2, 5, 198, 105, 200, 5, 198, 105, 248, 0x18F}},
        // A drawing whose origin puts it wholly left of the page, without a
        // drag to bring it back: the page shows nothing.
        {"nothing", 420, 297, 500, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CkPrnPreviewView preview;
        preview.originX = c.originX;
        preview.SetPrintView(printer(), c.sheetW, c.sheetH);
        if (c.dragX != 0 || c.dragY != 0)
            preview.DragBy(c.dragX, c.dragY);
        ASSERT_EQ(preview.cells.size(), 1u);
        expectCell(preview.cells[0], c.want);
    }
}

// The pan offsets the print takes: what the drags left, back to 0 when
// the print view is set again.
TEST(PrnPreview, PanOffsetsFollowDragsAndResetWithThePrintView)
{
    CkPrnPreviewView preview;
    preview.SetPrintView(printer(), 100, 50);
    preview.DragBy(12.5, -3);
    preview.DragBy(2.5, 1);
    EXPECT_DOUBLE_EQ(preview.panX, 15);
    EXPECT_DOUBLE_EQ(preview.panY, -2);
    preview.DragBy(-500, 0);
    EXPECT_DOUBLE_EQ(preview.panX, 2 + 5 - 100) << "kept on the paper";
    preview.SetPrintView(printer(), 100, 50);
    EXPECT_EQ(preview.panX, 0);
    EXPECT_EQ(preview.panY, 0);
}

// The page marks and corner squares of a drawing dragged 20 mm right and
// 10 mm down: 15 and 6 mm into the printable area, every edge on the page
// (four lines, four squares of 28 pixels: 3 mm of an A4 sheet scaled to
// the 285 mm across, truncated); a drawing wider than the paper loses its
// right edge's line and squares, and its drag outline is the part shown.
TEST(PrnPreview, PageMarksAndCornerSquares)
{
    CkPrnPreviewView preview;
    preview.SetPrintView(printer(), 100, 50);
    preview.DragBy(20, 10);
    expectMarks(
        preview.PageMarks(),
        {{150, 60, 150, 560}, {150, 60, 1150, 60}, {1150, 60, 1150, 560}, {150, 560, 1150, 560}});
    const std::array<DcRect, 4> squares{DcRect{150, 60, 178, 88}, DcRect{1122, 60, 1150, 88},
                                        DcRect{150, 532, 178, 560}, DcRect{1122, 532, 1150, 560}};
    EXPECT_EQ(preview.cornerSquares, squares);
    EXPECT_EQ(preview.DragOutline(), (DcRect{150, 60, 1150, 560}));

    preview.SetPrintView(printer(), 400, 50);
    preview.DragBy(20, 10);
    expectMarks(preview.PageMarks(),
                {{150, 60, 150, 560}, {150, 60, 2850, 60}, {150, 560, 2850, 560}});
    EXPECT_FALSE(preview.cornerSquares[CkPrnPreviewView::TopLeft].isEmpty());
    EXPECT_TRUE(preview.cornerSquares[CkPrnPreviewView::TopRight].isEmpty());
    EXPECT_TRUE(preview.cornerSquares[CkPrnPreviewView::BottomRight].isEmpty());
    EXPECT_EQ(preview.DragOutline(), (DcRect{150, 60, 2850, 560}));

    // Dragged off the paper, nothing is shown and nothing is marked.
    preview.cells[0].flags = 0;
    EXPECT_TRUE(preview.PageMarks().empty());
}

// A drag in window pixels: kept on the page while zoomed out, moving the
// outline with it, and ending as a pan of the distance in paper mm (at
// 0.1 window pixels per printer pixel and 10 printer pixels per mm, a
// window pixel is a millimetre). A click that does not move pans nothing.
TEST(PrnPreview, DragMovesTheDrawingOnThePaper)
{
    CkPrnPreviewView preview;
    preview.SetPrintView(printer(), 100, 50);
    preview.BeginDrag({100, 100}, {50, 50, 250, 200});
    EXPECT_TRUE(preview.dragging);
    preview.DragTo({400, 120});
    EXPECT_EQ(preview.dragPoint, (DcPoint{249, 120})) << "kept on the page";
    preview.DragTo({110, 105});
    const DcRect still = preview.DragOutline();
    const DcRect moved = preview.DragOutline(0.1, 0.1);
    EXPECT_EQ(moved.left - still.left, 100);
    EXPECT_EQ(moved.top - still.top, 50);
    EXPECT_TRUE(preview.EndDrag({130, 110}, 0.1, 0.1));
    EXPECT_FALSE(preview.dragging);
    EXPECT_NEAR(preview.panX, 30, 1e-9);
    EXPECT_NEAR(preview.panY, 10, 1e-9);
    EXPECT_NEAR(preview.cells[0].drawingLeft, 25, 1e-9) << "30 mm less the 5 mm margin";

    preview.BeginDrag({10, 10}, {0, 0, 100, 100});
    EXPECT_FALSE(preview.EndDrag({10, 10}, 0.1, 0.1));
    EXPECT_NEAR(preview.panX, 30, 1e-9);
    EXPECT_FALSE(preview.EndDrag({50, 50}, 0.1, 0.1)) << "no drag under way";

    // Zoomed in, the page is larger than the window: no bounds.
    preview.ZoomIn();
    preview.BeginDrag({100, 100}, {50, 50, 250, 200});
    preview.DragTo({400, 120});
    EXPECT_EQ(preview.dragPoint, (DcPoint{400, 120}));
}

// The bar's buttons: one sheet gives no next, previous or second page;
// zooming in and out enable each other; a document of two pages would
// page forward and back.
TEST(PrnPreview, BarButtonsFollowPagesAndZoom)
{
    CkPrnPreviewView preview;
    preview.SetPrintView(printer(), 100, 50);
    PViewBarState bar;
    bar.nextPage = bar.previousPage = bar.twoPages = false;
    bar.zoomIn = true;
    bar.zoomOut = false;
    EXPECT_EQ(preview.BarState(), bar);
    preview.NextPage();
    preview.TogglePages();
    EXPECT_EQ(preview.currentPage, 1);
    EXPECT_EQ(preview.pagesShown, 1);

    preview.ZoomIn();
    bar.zoomIn = false;
    bar.zoomOut = true;
    EXPECT_EQ(preview.BarState(), bar);
    preview.ZoomOut();
    EXPECT_TRUE(preview.BarState().zoomIn);

    preview.maxPage = 2;
    EXPECT_TRUE(preview.BarState().nextPage);
    EXPECT_TRUE(preview.BarState().twoPages);
    preview.NextPage();
    EXPECT_EQ(preview.currentPage, 2);
    EXPECT_TRUE(preview.BarState().previousPage);
    EXPECT_FALSE(preview.BarState().nextPage);
    preview.ZoomIn();
    preview.ZoomOut();
    EXPECT_EQ(preview.currentPage, 1) << "zoomed out, the first page shows";
}
