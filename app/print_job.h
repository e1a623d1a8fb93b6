// Printing a drawing on a QPrinter (a CUPS printer or a PDF file) and its
// print preview.
//
//   ApplyPageSetup     the drawing's paper, orientation and the printer's
//                      own minimum margins onto the printer
//   PrinterPageCaps    the capabilities of a printed page at a resolution:
//                      its printable area and the unprintable margins
//   RenderPrintPage    the page as the view prints it on a raster printer
//                      (in bands), as pixels
//   PrintView          the page onto the printer
//   InstallPreviewDrag the actual-size preview's drag: the drawing moves
//                      on the paper, and the view prints it there until
//                      the preview ends
//
// The page is drawn by the view's own printing into a raster page at the
// printer's resolution, at most kMaxPrintDpi, and handed to the printer
// as one lossless image: the paper then shows exactly the band printer's
// pixels, whatever the printer driver would make of our device rules.
// The drawing's page margins are the view's (its display transform keeps
// them on the paper); the printer gets only its own unprintable margins,
// so that printing starts at the printable area as on any printer.
#pragma once

#include <cstdint>

#include <QImage>
#include <QLineF>
#include <QList>

#include "platform/dc.h"

class CFsDoc;
class CFsView;
class QPageLayout;
class QPrintPreviewDialog;
class QPrinter;

// A 300 dpi page of A3 is 70 MB of pixels; finer resolutions add nothing
// a scan of a drawing holds. Larger papers print coarser, so that no page
// needs more than kMaxPrintPixels.
inline constexpr int32_t kMaxPrintDpi = 300;
inline constexpr double kMaxPrintPixels = 64e6;

void ApplyPageSetup(QPrinter& printer, const CFsDoc& doc);

DeviceCaps PrinterPageCaps(const QPageLayout& layout, int32_t dpi);

// Null when the page cannot be allocated.
QImage RenderPrintPage(CFsView& view, const DeviceCaps& page);

// The resolution the page is drawn at for `printer`.
int32_t PrintResolution(const QPrinter& printer);

// False when the printer cannot start (no printer, a file that cannot be
// written) or the page cannot be drawn. A preview at actual size marks
// the drawing's edges that lie on the page (lines in the active highlight
// colour, 1 mm wide); the paper never shows them.
bool PrintView(CFsView& view, QPrinter& printer);

// The page marks: the edges of `drawing` (device pixels of `page`) that
// lie on the page, as lines.
QList<QLineF> PageMarks(const QRect& drawing, const QSize& page);

// Lets the user drag the drawing on the preview's page, kept on the paper
// as CkPrnPreviewView keeps it; the offsets go to `view`'s print offsets
// and the page is drawn again. Lives as long as the dialog.
void InstallPreviewDrag(QPrintPreviewDialog& dialog, CFsView& view, QPrinter& printer);
