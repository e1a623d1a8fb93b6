#include "app/print_job.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "document/prn_preview.h"
#include "environment/paper_sizes.h"
#include "platform/qt_raster_dc.h"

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

// The preview's drag: a press on the page starts it, the release moves
// the drawing by the distance in paper millimetres (the page view's scale
// is screen pixels per printer pixel).
class PreviewDrag : public QObject {
public:
    PreviewDrag(QPrintPreviewWidget& preview, QGraphicsView& pages, CFsView& view,
                QPrinter& printer)
        : QObject(&preview), preview_(preview), pages_(pages), surface_(pages.viewport()),
          view_(view), printer_(printer)
    {
        setPrintView();
        surface_->setCursor(Qt::OpenHandCursor);
        surface_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The page view may be going: only its surface's own mouse
        // events touch it.
        if (watched != surface_)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            dragging_ = true;
            start_ = mouse->position();
            surface_->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        case QEvent::MouseMove: return dragging_;
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!dragging_ || mouse->button() != Qt::LeftButton)
                return false;
            dragging_ = false;
            surface_->setCursor(Qt::OpenHandCursor);
            const QPointF moved = mouse->position() - start_;
            const double perMm = pages_.transform().m11() * printer_.resolution() / 25.4;
            if (moved.isNull() || perMm <= 0)
                return true;
            // A paper chosen in the preview's page setup starts the layout
            // again, as a new printer does.
            const DeviceCaps page =
                PrinterPageCaps(printer_.pageLayout(), PrintResolution(printer_));
            if (QSize(page.physicalWidth, page.physicalHeight) != paper_)
                setPrintView();
            layout_.DragBy(moved.x() / perMm, moved.y() / perMm);
            view_.printOffsetX = layout_.panX;
            view_.printOffsetY = layout_.panY;
            preview_.updatePreview();
            return true;
        }
        default: return false;
        }
    }

private:
    void setPrintView()
    {
        int32_t w = 0, h = 0;
        view_.Document().GetSheetSize(w, h);
        const DeviceCaps page = PrinterPageCaps(printer_.pageLayout(), PrintResolution(printer_));
        paper_ = QSize(page.physicalWidth, page.physicalHeight);
        layout_.SetPrintView(page, w, h);
    }

    QPrintPreviewWidget& preview_;
    QGraphicsView& pages_;
    QWidget* surface_;
    CFsView& view_;
    QPrinter& printer_;
    CkPrnPreviewView layout_;
    QSize paper_; // pixels, as the layout was set for
    bool dragging_ = false;
    QPointF start_;
};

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

int32_t PrintResolution(const QPrinter& printer)
{
    int32_t dpi = std::clamp(printer.resolution(), 1, kMaxPrintDpi);
    const QSizeF paper = printer.pageLayout().fullRectPoints().size() / 72.0; // inches
    const double area = paper.width() * paper.height();
    if (area > 0)
        dpi = std::min(dpi, std::max(1, int32_t(std::sqrt(kMaxPrintPixels / area))));
    return dpi;
}

QList<QLineF> PageMarks(const QRect& drawing, const QSize& page)
{
    QList<QLineF> marks;
    const QRect shown = drawing.intersected(QRect(QPoint(0, 0), page));
    if (shown.isEmpty())
        return marks;
    const auto on = [](int edge, int extent) { return edge >= 0 && edge <= extent; };
    const QPointF a = shown.topLeft(), b(shown.right() + 1, shown.top()),
                  c(shown.right() + 1, shown.bottom() + 1), d(shown.left(), shown.bottom() + 1);
    if (on(drawing.left(), page.width()))
        marks.append(QLineF(a, d));
    if (on(drawing.top(), page.height()))
        marks.append(QLineF(a, b));
    if (on(drawing.right() + 1, page.width()))
        marks.append(QLineF(b, c));
    if (on(drawing.bottom() + 1, page.height()))
        marks.append(QLineF(d, c));
    return marks;
}

bool PrintView(CFsView& view, QPrinter& printer)
{
    // The preview draws through its own engine, which records pictures.
    const QPaintEngine* engine = printer.paintEngine();
    const bool marked = viewApp().actualSize && engine && engine->type() == QPaintEngine::Picture;
    const int32_t dpi = PrintResolution(printer);
    QImage page = RenderPrintPage(view, PrinterPageCaps(printer.pageLayout(), dpi));
    if (page.isNull())
        return false;
    if (marked) {
        const DcRect& sheet = view.Context().page;
        QPainter onPage(&page);
        // Two pixels of a 50 dpi page: thinner marks vanish when the
        // preview shrinks a fine page onto the screen.
        onPage.setPen(QPen(QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight),
                           std::max(2, dpi / 25), Qt::SolidLine, Qt::FlatCap));
        onPage.drawLines(PageMarks(
            QRect(QPoint(sheet.left, sheet.top), QPoint(sheet.right - 1, sheet.bottom - 1)),
            page.size()));
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // JPEG would blur the hairlines and speckle the scan.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const double k = double(printer.resolution()) / dpi;
    painter.drawImage(QRectF(0, 0, page.width() * k, page.height() * k), page);
    return painter.end();
}

void InstallPreviewDrag(QPrintPreviewDialog& dialog, CFsView& view, QPrinter& printer)
{
    auto* preview = dialog.findChild<QPrintPreviewWidget*>();
    QGraphicsView* pages = preview ? preview->findChild<QGraphicsView*>() : nullptr;
    if (pages)
        new PreviewDrag(*preview, *pages, view, printer); // owned by the preview
}
