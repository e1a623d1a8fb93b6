#include "app/print_job.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTransform>

#include "document/doc_file.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "environment/paper_sizes.h"
#include "platform/file.h"
#include "platform/qt_painter_dc.h"
#include "platform/qt_raster_dc.h"
#include "platform/recording_dc.h"

namespace {

// A raster page with a printer's capabilities: the view prints on it as on
// a raster printer, in bands when the options say so.
class PrinterPageDC : public QtRasterDC {
public:
    explicit PrinterPageDC(const DeviceCaps& page)
        : QtRasterDC(page.horzRes, page.vertRes, rgb(255, 255, 255), page.logPixelsX,
                     Technology::RasterPrinter)
    {
        if (!image().isNull())
            setCaps(page);
        setPrinting(true);
    }
};

// The PDF engine's output device: every byte through a C file, and a
// write that does not take them all remembered with its reason, since the
// engine itself never looks at what its writes return.
class CheckedFileDevice : public QIODevice {
public:
    explicit CheckedFileDevice(FILE* file) : file_(file) {}
    bool isSequential() const override { return true; }
    bool failed() const { return failed_; }
    int error() const { return error_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (failed_)
            return -1;
        errno = 0;
        if (std::fwrite(data, 1, size_t(size), file_) != size_t(size)) {
            failed_ = true;
            error_ = errno;
            return -1;
        }
        return size;
    }

private:
    FILE* file_;
    bool failed_ = false;
    int error_ = 0;
};

// The page drawn on `device`, at the printer's resolution and layout.
bool drawOn(CFsView& view, QPagedPaintDevice& device, const QPrinter& printer, int32_t deviceDpi)
{
    const int32_t dpi = PrintResolution(view, printer);
    const DeviceCaps page = PrinterPageCaps(printer.pageLayout(), dpi);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double k = double(deviceDpi) / dpi;
    DrawPrintPage(view, painter, page, QTransform::fromScale(k, k));
    return painter.end();
}

// Printing to a PDF file: the page goes into a new file beside the file
// named (through a link, beside the file it leads to), and only a file
// whose every write reached the disk is renamed over it, as every save
// replaces its target. Until then the old file stays as it was; a failure
// leaves nothing behind. A read-only file is refused as the document save
// refuses it.
PrintOutcome printPdfFile(CFsView& view, QPrinter& printer)
{
    const std::filesystem::path named = printer.outputFileName().toStdU16String();
    errno = 0;
    const std::filesystem::path target = saveTarget(named);
    if (target.empty())
        return {PrintResult::NotStarted, errno ? errno : ELOOP};
    if (IsReadOnlyTarget(target))
        return {PrintResult::ReadOnly};
    std::filesystem::path temporary;
    errno = 0;
    FileHandle file = createReplacementFile(target, &temporary);
    if (!file)
        return {PrintResult::NotStarted, errno};
    bool written = false;
    int error = 0;
    {
        CheckedFileDevice device(file.get());
        (void)device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        QPdfWriter writer(&device);
        writer.setPdfVersion(printer.pdfVersion());
        writer.setCreator(printer.creator());
        writer.setTitle(printer.docName());
        writer.setResolution(printer.resolution());
        written = writer.setPageLayout(printer.pageLayout()) &&
                  drawOn(view, writer, printer, writer.resolution()) && !device.failed();
        error = device.error();
    }
    if (!written) {
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return {PrintResult::NotWritten, error};
    }
    errno = 0;
    if (!commitReplacementFile(std::move(file), temporary, target))
        return {PrintResult::NotWritten, errno};
    return {};
}

} // namespace

void ApplyPageSetup(QPrinter& printer, const CFsDoc& doc)
{
    int32_t longMm = 0, shortMm = 0;
    if (doc.paperIndex >= 0 && doc.paperIndex < kPaperUser) {
        longMm = kPaperSizes[doc.paperIndex][0];
        shortMm = kPaperSizes[doc.paperIndex][1];
    } else {
        longMm = std::max(doc.userWidth, doc.userHeight);
        shortMm = std::min(doc.userWidth, doc.userHeight);
    }
    // The table's own roundings (A1 840 × 594) still name the ISO papers,
    // which the printer knows by name.
    if (shortMm > 0)
        (void)printer.setPageSize(QPageSize(QSizeF(shortMm, longMm), QPageSize::Millimeter,
                                            QString(), QPageSize::FuzzyMatch));
    (void)printer.setPageOrientation(doc.orientation == 1 ? QPageLayout::Landscape
                                                          : QPageLayout::Portrait);
    printer.setFullPage(false);
    const QPageLayout layout = printer.pageLayout();
    (void)printer.setPageMargins(layout.minimumMargins(), layout.units());
}

DeviceCaps PrinterPageCaps(const QPageLayout& layout, int32_t dpi)
{
    const QRect paper = layout.fullRectPixels(dpi);
    const QRect page = layout.paintRectPixels(dpi);
    const QRectF pageMm = layout.paintRect(QPageLayout::Millimeter);
    DeviceCaps caps;
    caps.technology = Technology::RasterPrinter;
    caps.horzRes = page.width();
    caps.vertRes = page.height();
    caps.logPixelsX = dpi;
    caps.logPixelsY = dpi;
    caps.horzSizeMm = int32_t(std::lround(pageMm.width()));
    caps.vertSizeMm = int32_t(std::lround(pageMm.height()));
    caps.physicalWidth = paper.width();
    caps.physicalHeight = paper.height();
    caps.physicalOffsetX = page.left() - paper.left();
    caps.physicalOffsetY = page.top() - paper.top();
    return caps;
}

QImage RenderPrintPage(CFsView& view, const DeviceCaps& page)
{
    PrinterPageDC dc(page);
    if (dc.image().isNull())
        return {};
    view.OnDraw(dc);
    return dc.image();
}

int32_t PrintResolution(CFsView& view, const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    int32_t dpi = std::clamp(printer.resolution(), kMinPrintDpi, kMaxVectorDpi);
    const CFsDoc& doc = view.Document();
    bool raster = false;
    for (int32_t i = 0; doc.HasLayerTable() && i < std::min(doc.layerCount, IMG_LAYER_COUNT); ++i)
        raster = raster || (!doc.Layer(i).blank && (doc.Layer(i).visible & 1));
    if (raster && doc.pixelsPerMmX > 0) {
        // The scale is linear in the resolution: one trial at a known one
        // gives the resolution of one device pixel per image pixel.
        constexpr int32_t kTrial = 600;
        RecordingDC trial(PrinterPageCaps(layout, kTrial));
        trial.setPrinting(true);
        CKDrawContext ctx;
        (void)view.BuildDrawContext(trial, ctx);
        if (ctx.scaleX > 0)
            dpi = std::max(kMinPrintDpi,
                           int32_t(std::lround(kTrial * doc.pixelsPerMmX / ctx.scaleX)));
    }
    const QSizeF paper = layout.fullRectPoints().size() / 72.0; // inches
    const double area = paper.width() * paper.height();
    if (area > 0)
        dpi = std::min(dpi, std::max(kMinPrintDpi, int32_t(std::sqrt(kMaxPrintPixels / area))));
    return dpi;
}

void DrawPrintPage(CFsView& view, QPainter& painter, const DeviceCaps& page,
                   const QTransform& toPainter)
{
    QtPainterDC dc(painter, page, toPainter);
    view.OnDraw(dc);
    dc.finish();
}

bool IsPreviewPrinter(const QPrinter& printer)
{
    // The preview lends the printer its own engine, which records pictures.
    const QPaintEngine* engine = printer.paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
}

PrintOutcome PrintView(CFsView& view, QPrinter& printer)
{
    // Only the PDF engine itself writes the file; a preview's does not.
    const QPaintEngine* engine = printer.paintEngine();
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
        engine && engine->type() == QPaintEngine::Pdf)
        return printPdfFile(view, printer);
    if (drawOn(view, printer, printer, printer.resolution()))
        return {};
    return {PrintResult::NotStarted};
}
