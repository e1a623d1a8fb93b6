#include "app/prn_preview_dialog.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPalette>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/print_job.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "platform/recording_dc.h"

namespace {

// Window pixels around the paper, and its shadow.
constexpr int kGap = 16;
constexpr int kShadow = 3;
// The most pixels the paper is drawn on before it is shrunk to the window.
constexpr double kMaxPreviewPixels = 24e6;

QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

QColor markColour()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

} // namespace

// ------------------------------------------------------------ the bar

CkPViewBar::CkPViewBar(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    const auto button = [this, row](const char16_t* label, const char* name) {
        auto* b = new QPushButton(text(label), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    print = button(kPreviewPrint, "print");
    printSetup = button(kPreviewPrintSetup, "printSetup");
    nextPage = button(kPreviewNextPage, "nextPage");
    previousPage = button(kPreviewPreviousPage, "previousPage");
    twoPages = button(kPreviewTwoPages, "twoPages");
    zoomIn = button(kPreviewZoomIn, "zoomIn");
    zoomOut = button(kPreviewZoomOut, "zoomOut");
    close = button(kPreviewClose, "close");
    row->addStretch(1);
}

void CkPViewBar::Update(const PViewBarState& state)
{
    print->setEnabled(state.print);
    printSetup->setEnabled(state.printSetup);
    nextPage->setEnabled(state.nextPage);
    previousPage->setEnabled(state.previousPage);
    twoPages->setEnabled(state.twoPages);
    zoomIn->setEnabled(state.zoomIn);
    zoomOut->setEnabled(state.zoomOut);
    close->setEnabled(state.close);
}

// ------------------------------------------------------------ the page

PrnPreviewPage::PrnPreviewPage(CkPrnPreviewView& layout, CFsView& view, QWidget* parent)
    : QWidget(parent), layout_(layout), view_(view)
{
    setCursor(Qt::OpenHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PrnPreviewPage::SetPage(const DeviceCaps& page, double ratio)
{
    page_ = page;
    ratio_ = ratio;
    const QRect paper = PaperRect();
    setFixedSize(paper.width() + 2 * kGap + kShadow, paper.height() + 2 * kGap + kShadow);
    Redraw();
}

QRect PrnPreviewPage::PaperRect() const
{
    return {kGap, kGap, std::max(1, int(std::lround(page_.physicalWidth * ratio_))),
            std::max(1, int(std::lround(page_.physicalHeight * ratio_)))};
}

QTransform PrnPreviewPage::ToWidget() const
{
    const QRect paper = PaperRect();
    QTransform t;
    t.translate(paper.left() + page_.physicalOffsetX * ratio_,
                paper.top() + page_.physicalOffsetY * ratio_);
    t.scale(ratio_, ratio_);
    return t;
}

void PrnPreviewPage::Redraw()
{
    paper_ = QImage();
    update();
}

const QImage& PrnPreviewPage::PaperImage()
{
    if (!paper_.isNull() || !(ratio_ > 0))
        return paper_;
    const QRect rect = PaperRect();
    // Drawn as fine as the page's own pixels (within kMaxPreviewPixels)
    // and averaged down, so that thin lines and the scan's fine strokes
    // stay on the screen as grey rather than dropping out.
    const double areaPixels = double(rect.width()) * rect.height();
    const int fine = std::clamp(int(std::ceil(1.0 / ratio_)), 1,
                                std::max(1, int(std::sqrt(kMaxPreviewPixels / areaPixels))));
    QImage page(rect.size() * fine, QImage::Format_RGB32);
    if (page.isNull())
        return paper_;
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // The page as the printer gets it, with the drawing where it was
        // dragged; the view keeps the offsets until the preview ends.
        view_.printOffsetX = layout_.panX;
        view_.printOffsetY = layout_.panY;
        DrawPrintPage(view_, painter, page_,
                      ToWidget() * QTransform::fromTranslate(-rect.left(), -rect.top()) *
                          QTransform::fromScale(fine, fine));
    }
    paper_ = fine == 1 ? page
                       : page.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return paper_;
}

void PrnPreviewPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QRect paper = PaperRect();
    painter.fillRect(paper.translated(kShadow, kShadow), Qt::black);
    const QImage& image = PaperImage();
    if (image.isNull())
        painter.fillRect(paper, Qt::white);
    else
        painter.drawImage(paper.topLeft(), image);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.drawRect(paper.adjusted(0, 0, -1, -1));

    // The drawing's edges on the page and its corners.
    const QTransform t = ToWidget();
    painter.setPen(QPen(markColour(), 2, Qt::SolidLine, Qt::FlatCap));
    for (const PreviewMarkLine& m : layout_.PageMarks())
        painter.drawLine(t.map(QLineF(m.x0, m.y0, m.x1, m.y1)));
    for (const DcRect& square : layout_.cornerSquares)
        if (!square.isEmpty())
            painter.drawRect(
                t.mapRect(QRectF(square.left, square.top, square.width(), square.height())));
    if (layout_.dragging) {
        const DcRect o = layout_.DragOutline(ratio_, ratio_);
        painter.setPen(QPen(markColour(), 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(t.mapRect(QRectF(o.left, o.top, o.width(), o.height())));
    }
}

void PrnPreviewPage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QRect paper = PaperRect();
    const QPoint p = event->position().toPoint();
    layout_.BeginDrag({p.x(), p.y()},
                      {paper.left(), paper.top(), paper.right() + 1, paper.bottom() + 1});
    setCursor(Qt::ClosedHandCursor);
    update();
}

void PrnPreviewPage::mouseMoveEvent(QMouseEvent* event)
{
    if (!layout_.dragging)
        return;
    const QPoint p = event->position().toPoint();
    layout_.DragTo({p.x(), p.y()});
    update();
}

void PrnPreviewPage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !layout_.dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    setCursor(Qt::OpenHandCursor);
    if (layout_.EndDrag({p.x(), p.y()}, ratio_, ratio_))
        Redraw();
    else
        update();
}

// ------------------------------------------------------------ the window

PrnPreviewDialog::PrnPreviewDialog(CFsView& view, QPrinter& printer, QWidget* parent)
    : QDialog(parent), view_(view), printer_(printer)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = new CkPViewBar(this);
    column->addWidget(bar_);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    page_ = new PrnPreviewPage(layout_, view_, scroll_);
    scroll_->setWidget(page_);
    column->addWidget(scroll_, 1);
    scroll_->installEventFilter(this);

    connect(bar_->print, &QPushButton::clicked, this, [this] {
        // The page prints where the drawing was dragged.
        viewApp().savedPrintOffsetX = view_.printOffsetX = layout_.panX;
        viewApp().savedPrintOffsetY = view_.printOffsetY = layout_.panY;
        printRequested_ = true;
        accept();
    });
    connect(bar_->printSetup, &QPushButton::clicked, this, [this] {
        if (!runPrintSetup)
            return;
        const QPageLayout before = printer_.pageLayout();
        runPrintSetup(printer_);
        // Cancelled, or the same paper: the drawing stays where it is.
        if (printer_.pageLayout().isEquivalentTo(before))
            return;
        setPrintView();
        fitPage();
    });
    connect(bar_->nextPage, &QPushButton::clicked, this, [this] {
        layout_.NextPage();
        refreshBar();
    });
    connect(bar_->previousPage, &QPushButton::clicked, this, [this] {
        layout_.PreviousPage();
        refreshBar();
    });
    connect(bar_->twoPages, &QPushButton::clicked, this, [this] {
        layout_.TogglePages();
        refreshBar();
    });
    connect(bar_->zoomIn, &QPushButton::clicked, this, [this] {
        layout_.ZoomIn();
        fitPage();
    });
    connect(bar_->zoomOut, &QPushButton::clicked, this, [this] {
        layout_.ZoomOut();
        fitPage();
    });
    connect(bar_->close, &QPushButton::clicked, this, [] {
        viewApp().savedPrintOffsetX = 0;
        viewApp().savedPrintOffsetY = 0;
    });
    connect(bar_->close, &QPushButton::clicked, this, &QDialog::reject);

    setPrintView();
    refreshBar();
}

void PrnPreviewDialog::setPrintView()
{
    const int32_t dpi = PrintResolution(view_, printer_);
    caps_ = PrinterPageCaps(printer_.pageLayout(), dpi);
    int32_t w = 0, h = 0;
    view_.Document().GetSheetSize(w, h);
    layout_.SetPrintView(caps_, w, h);
    // The view puts the sheet past the drawing's own page margins: the
    // layout's origin takes them, so that its marks and the drawing's
    // edges agree (mm from the paper's edge, as the layout counts).
    RecordingDC trial(caps_);
    trial.setPrinting(true);
    const double savedX = view_.printOffsetX, savedY = view_.printOffsetY;
    view_.printOffsetX = view_.printOffsetY = 0;
    CKDrawContext ctx;
    (void)view_.BuildDrawContext(trial, ctx);
    view_.printOffsetX = savedX;
    view_.printOffsetY = savedY;
    if (ctx.scaleX > 0 && ctx.scaleY > 0) {
        layout_.originX = -(ctx.page.left / ctx.scaleX + layout_.marginMm[0]);
        layout_.originY = -(ctx.page.top / ctx.scaleY + layout_.marginMm[1]);
        layout_.Layout(CkPrnPreviewView::LayoutMode::First);
    }
    refreshBar();
}

void PrnPreviewDialog::fitPage()
{
    // The scroll area's whole inside, scroll bars or not: the paper's
    // size does not depend on the bars it brings.
    const QSize room =
        scroll_->contentsRect().size() - QSize(2 * kGap + kShadow, 2 * kGap + kShadow);
    double ratio = 0;
    if (caps_.physicalWidth > 0 && caps_.physicalHeight > 0)
        ratio = std::max(0.01, std::min(double(room.width()) / caps_.physicalWidth,
                                        double(room.height()) / caps_.physicalHeight));
    if (layout_.zoomedIn)
        ratio *= 2;
    page_->SetPage(caps_, ratio);
    refreshBar();
}

void PrnPreviewDialog::refreshBar()
{
    bar_->Update(layout_.BarState());
}

bool PrnPreviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_ && event->type() == QEvent::Resize)
        fitPage();
    return QDialog::eventFilter(watched, event);
}

namespace {

// The zoom the preview's pages were drawn for, and the least zoom that
// shows them at the resolution they were drawn at.
struct DrawnZoom {
    double zoom = 0;
    double least = 0;
};

// Draws the preview's pages again once it shows them at a zoom other
// than the one they were drawn for: by more than 1 %, or by any less that
// shows them below the resolution they were drawn at, which the showing
// would sample down.
class ZoomWatch : public QObject {
public:
    ZoomWatch(QPrintPreviewWidget& preview, std::shared_ptr<DrawnZoom> drawn)
        : QObject(&preview), preview_(preview), drawn_(std::move(drawn))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !pending_ && stale(preview_.zoomFactor())) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                preview_.updatePreview();
            });
        }
        return QObject::eventFilter(watched, e);
    }

private:
    bool stale(double zoom) const
    {
        return std::abs(zoom - drawn_->zoom) > 0.01 * drawn_->zoom ||
               (zoom < drawn_->zoom && zoom < drawn_->least);
    }

    QPrintPreviewWidget& preview_;
    std::shared_ptr<DrawnZoom> drawn_;
    bool pending_ = false;
};

} // namespace

// Qt shows a preview page by scaling what was drawn on the printer; a 1-bit
// scan drawn at the printer's resolution and scaled down by sampling loses
// the thin strokes that fall between the samples. Drawn at the resolution
// the page is shown at (or just below, so that the showing only enlarges),
// the scan goes through the view's own reduction instead, which ORs every
// source pixel into the one it lands on. Just above, the showing would
// sample down after all and drop a page row in every hundred or so: a
// stroke rising across loses the few columns it spends on that row. So
// the pages are drawn at as little as 1 dpi for the smallest zooms.
void DrawFittedPreview(QPrintPreviewDialog& dialog, CFsView& view,
                       const std::function<void()>& failed,
                       const std::function<void()>& printRequested)
{
    QPrintPreviewWidget* widget = dialog.findChild<QPrintPreviewWidget*>();
    auto drawnZoom = std::make_shared<DrawnZoom>();
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&view, widget, drawnZoom, failed, printRequested](QPrinter* target) {
                         // The print button: the pages reduced for the
                         // screen must not reach the printer.
                         if (!IsPreviewPrinter(*target)) {
                             if (printRequested)
                                 printRequested();
                             return;
                         }
                         const double zoom = widget ? widget->zoomFactor() : 1;
                         const double screenDpi = widget ? widget->logicalDpiY() : 96;
                         const int32_t full = PrintResolution(view, *target);
                         const int32_t dpi = std::clamp(
                             int32_t(std::floor(zoom * screenDpi + 1e-6)), int32_t(1), full);
                         *drawnZoom = {zoom, (dpi - 1e-6) / screenDpi};
                         const DeviceCaps page = PrinterPageCaps(target->pageLayout(), dpi);
                         QPainter painter;
                         if (!painter.begin(target)) {
                             if (failed)
                                 failed();
                             return;
                         }
                         const double k = double(target->resolution()) / dpi;
                         DrawPrintPage(view, painter, page, QTransform::fromScale(k, k));
                         painter.end();
                     });
    if (!widget)
        return;
    // A zoom other than the one drawn (the fit found once the window has
    // its size, or the user's) draws the pages again; the preview says
    // nothing of a new zoom but shows it, so its painting is watched.
    auto* watch = new ZoomWatch(*widget, std::move(drawnZoom));
    if (auto* pages = widget->findChild<QGraphicsView*>())
        pages->viewport()->installEventFilter(watch);
}
