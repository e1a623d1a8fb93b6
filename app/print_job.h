// Printing a drawing on a QPrinter (a CUPS printer or a PDF file) and its
// print preview.
//
//   ApplyPageSetup     the drawing's paper, orientation and the printer's
//                      own minimum margins onto the printer
//   PrinterPageCaps    the capabilities of a printed page at a resolution:
//                      its printable area and the unprintable margins
//   PrintResolution    the resolution the page is drawn at
//   RenderPrintPage    the page as the view prints it on a raster printer
//                      (in bands), as pixels
//   DrawPrintPage      the page onto any painter, as the printer gets it
//   IsPreviewPrinter   whether a printer is lent to Qt's print preview,
//                      which records the pages to show them
//   PrintView          the page onto the printer; to a PDF file, into a
//                      new file renamed over the old one only when every
//                      write reached the disk, never over a read-only one
//
// The view prints on the printer's painter as on a printer device
// (platform/qt_painter_dc.h): its vectors stay vectors and its raster goes
// as 1-bit images, so that a PDF is sharp at any zoom. The device
// resolution is the raster's own on the paper, so that each scanned pixel
// is one pixel of those images. The drawing's page margins are the view's
// (its display transform keeps them on the paper); the printer gets only
// its own unprintable margins, so that printing starts at the printable
// area as on any printer.
#pragma once

#include <cstdint>

#include <QImage>

#include "platform/dc.h"

class CFsDoc;
class CFsView;
class QPageLayout;
class QPainter;
class QPrinter;
class QTransform;

// Limits of the device resolution: vectors need no finer grid than
// kMaxVectorDpi; no page's 1-bit raster passes kMaxPrintPixels (64 MB).
inline constexpr int32_t kMinPrintDpi = 72;
inline constexpr int32_t kMaxVectorDpi = 600;
inline constexpr double kMaxPrintPixels = 512e6;

void ApplyPageSetup(QPrinter& printer, const CFsDoc& doc);

DeviceCaps PrinterPageCaps(const QPageLayout& layout, int32_t dpi);

// Null when the page cannot be allocated.
QImage RenderPrintPage(CFsView& view, const DeviceCaps& page);

// The resolution `view` draws its page at for `printer`: one device pixel
// per image pixel when the drawing shows raster, else the printer's up to
// kMaxVectorDpi; at least kMinPrintDpi, and coarser on papers so large
// that the page would pass kMaxPrintPixels.
int32_t PrintResolution(CFsView& view, const QPrinter& printer);

// Draws the view's page of `page`'s capabilities on `painter`, whose
// coordinates are `toPainter` of the page's device pixels.
void DrawPrintPage(CFsView& view, QPainter& painter, const DeviceCaps& page,
                   const QTransform& toPainter);

// True while Qt's print preview draws its pages on `printer`: what is drawn
// then is only shown, never printed.
bool IsPreviewPrinter(const QPrinter& printer);

enum class PrintResult {
    Printed,
    NotStarted, // no printer, or no file can be made where the PDF goes
    NotWritten, // the PDF could not be written whole: the old file stays
    ReadOnly,   // the PDF would replace a read-only file, which stays
};
struct PrintOutcome {
    PrintResult result = PrintResult::Printed;
    int error = 0; // the system's error number of the step that failed, 0 if none is known
};
PrintOutcome PrintView(CFsView& view, QPrinter& printer);
